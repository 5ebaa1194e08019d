#pragma once
// What draws a crowd section's people: for one of the side's pictures, each
// row the picture covers as upright strips standing on the row, textured
// from the picture ("crowdh%d.pim" or "crowda%d.pim") with the row's
// vertex colours. A row of c people runs over c eighths of the picture
// from its start column, repeating it (the shader repeats the picture
// across): one quad for each run of up to 32 people, so that a stand's rows
// stay a few hundred bytes of the frame's list. The strips take the picture's height in
// proportion to a person's width in the row (the picture's 80 cm slots
// over 200 cm, a person 0.6 m wide: 1.5 m). Quads reaching behind the
// camera or wholly off the picture are left out. Drawn through
// "Crowd_PreLit_Tex" (alpha-tested, so the seats show between people).
#include <cstdint>
#include <string>

#include "render/Renderer.h"

class CrowdSectionEntity;
class Shader;

class CrowdRsm : public Renderer {
public:
    static constexpr const char* kShaderName = "Crowd_PreLit_Tex";
    // The leaf of a side's picture ("CrowdRenderNode%i%s": the index from 0,
    // "Home" or "Away"), made by the crowd manager; a graph without it
    // takes the one crowd leaf, "CrowdNode", where it has that.
    static constexpr const char* kNodeName = "CrowdNode";
    static std::string LeafName(int32_t picture, int32_t side);
    static constexpr float kStripHeight = 1.5f;  // metres
    static constexpr int32_t kRunPeople = 32;

    struct Run {
        int32_t first;   // the row's first person of the run
        int32_t people;  // how many
        int32_t column;  // the picture's column of the first
    };
    // The runs of a row of `people` from `startColumn` (0-7), each of at
    // most kRunPeople, starting at its own column; at most `max` written,
    // the count returned.
    static int Runs(int32_t people, int32_t startColumn, Run* out, int max);

    CrowdRsm(const CrowdSectionEntity* section, int32_t picture, int32_t side, Shader* shader);
    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
    int16_t GetShaderId() const override;
    uint32_t GetInstanceId() const override { return m_instanceId; }
    bool IsFirstPass() const override { return true; }
    bool IsSecondPass() const override { return false; }

    int32_t Picture() const { return m_picture; }
    int32_t Side() const { return m_side; }
    // Quads drawn since it was made.
    int64_t GetDrawn() const { return m_drawn; }
    // Quads every crowd renderer drew since start-up.
    static int64_t TotalDrawn();

private:
    const CrowdSectionEntity* m_section;
    int32_t m_picture, m_side;
    Shader* m_shader;
    uint32_t m_instanceId;
    int64_t m_drawn = 0;
};
