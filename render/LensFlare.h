#pragma once
// Lens flares: the floodlights glaring into the camera. A catalogue of flare
// templates ("resources/global/lensflare/LensFlareTemplates.xml", at most
// 255) is read once a match; a set of floodlight locators (records of a
// position and a direction whose fourth word names the template) becomes
// one LensFlare per template used. Each draws, for every light, a row of
// camera-facing textured elements through vector unit 1's flare program,
// faded by the angle between the light's direction and the view.
//
// The flare program (entry 41) as a host routine: c is the dot product of
// the light's direction with the unit vector from the light to the camera,
// taken at least 0 and squared `SHARPNESS` times (at least once); the
// strength is F + (1 - F) c with F the template's minimum flare, so that a
// minimum of 0 lets the flare vanish when the light faces away. Element k
// of L lies distance x k (k + 1) / 2 along the direction from the light,
// its size the width-and-height plus the growth x k / L, its colour the
// start plus the change x (1 - (1 - k / L) ^ 2^fade), its alpha times the
// strength and at most 127. An element with a corner outside the clip
// volume is left out.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Vector3.h"
#include "render/Renderer.h"

class Locator;
class XmlNode;
class Shader;

struct LensFlareTemplate {
    static constexpr uint32_t kMaxTemplates = 255;

    float startColour[4] = {};
    float colourChange[4] = {};  // end minus start
    float size[4] = {0.0f, 0.0f, 0.0f, 127.0f};  // width and height, growth, 0, 127
    float distance = 0.0f;
    float minimumFlare = 0.0f;
    float sharpness = 0.0f;
    uint16_t levelCount = 1;
    int32_t fadeFactor = 0;
    char texture[29] = {};
};

class LensFlare : public Renderer {
public:
    // One source a locator entry: the position with the template's
    // sharpness, the normalised direction with its distance.
    LensFlare(const std::vector<Vector3>& positions, const std::vector<Vector3>& directions,
              const LensFlareTemplate& recipe, int templateIndex);
    ~LensFlare() override;
    LensFlare(const LensFlare&) = delete;
    LensFlare& operator=(const LensFlare&) = delete;

    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
    int16_t GetShaderId() const override;
    uint32_t GetInstanceId() const override { return 0; }
    bool IsFirstPass() const override { return false; }
    bool IsSecondPass() const override { return true; }

    uint16_t SourceCount() const { return m_sourceCount; }
    int TemplateIndex() const { return m_templateIndex; }
    // Position (w sharpness) and direction (w distance) of source i.
    const Vector3& SourcePosition(uint32_t i) const { return m_sources[2 * i]; }
    const Vector3& SourceDirection(uint32_t i) const { return m_sources[2 * i + 1]; }
    float StrengthFloor() const { return m_strengthFloor; }
    Shader* GetShader() const { return m_shader; }

private:
    Shader* m_shader = nullptr;
    std::vector<Vector3> m_sources;
    uint16_t m_sourceCount = 0;
    float m_strengthFloor = 1.0f;  // 1 - minimum flare
    LensFlareTemplate m_template;
    int m_templateIndex = 0;
    // The prebuilt upload of every source's header, position and direction.
    uint8_t* m_packet = nullptr;
    uint32_t m_packetQwords = 0;
};

// Reads the catalogue (the default path when null); an element missing one
// of its keys, or a malformed value, stops the program naming the file; a
// template past the 255th is refused with a message naming it. Returns the
// count.
int32_t LoadLensFlareTemplates(const char* path = nullptr);
// The same from a parsed document's root; the name is for messages.
int32_t LoadLensFlareTemplates(const XmlNode* root, const char* document);
// The template at index; -1 gives the first; null when none.
const LensFlareTemplate* GetLensFlareTemplate(int32_t index);
int32_t LensFlareTemplateCount();
// The template a locator's fourth direction word names: truncated; one
// outside the table takes template 0.
int32_t LensFlareTemplateFor(float word, int32_t count);
// One LensFlare per template that any of the locator's records name, in
// template order, appended to the global list and to `out`. Records whose
// direction is unset, and plain points, face straight down.
void CreateLensFlares(const Locator& locators, std::vector<LensFlare*>* out);
// The templates and every LensFlare.
void UnloadLensFlares();
int32_t LensFlareCount();

namespace lens_flare_vu {
constexpr uint32_t kEntry = 41;
// Data memory: camera constants, then one source at a time (header,
// position, direction), the output packet after.
constexpr uint32_t kConstants = 0, kSource = 20, kOutput = 40;
// Elements a source draws at most (the output's room).
constexpr uint32_t kMaxLevels = 180;
}  // namespace lens_flare_vu
void RegisterLensFlareProgram();
