#pragma once
// The mesh renderer: draws one mesh data block (render/MeshData.h) with one
// shader through vector unit 1's mesh programs (render/MeshPrograms.h).
//
// At construction it patches the block's packets once, in place (every
// code's VU address one up, leaving address 0 of a buffer for the batch
// header; USN on the colours), and builds a DMA chain that references the
// vertex data where it lies: per batch a header unpack, a REF of the batch,
// its bounding sphere and an MSCAL of the pass's batch program. A draw then
// costs a texture packet, the transform (at most 12 quadwords), the pass's
// state and one CALL of that chain, whatever the mesh's size.
//
// The block belongs to the caller (the rigid mesh) and must outlive the
// renderer, and lie in the arena: the chain reads it by DMA. It must have
// passed mesh::Validate.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Matrix44.h"
#include "render/Renderer.h"

class LightSet;
class Shader;
class ShaderPass;
class Texture;
class XmlNode;
struct UpdateLightingInitData;

// What a mesh renderer's instance data points at; the first word is its
// owner's and not read here. One-pass renderers accept null data or a null
// world matrix (drawn with the identity); the lit and two-pass renderers
// need the record.
struct MeshInstanceData {
    void* owner = nullptr;
    const Matrix44* world = nullptr;
    const Matrix44* lightSpace = nullptr;
    const LightSet* lights = nullptr;
};

class Rsm : public Renderer {
public:
    // The shader from the element's "SHADER_REF" (textures named there make
    // an instance with ObtainShader, else the shader is looked up by name;
    // "Default" takes the block's own texture name); a non-null shaderName
    // replaces the name read. The block's texture id becomes 0.
    Rsm(const XmlNode* element, const char* directory, char* meshData, bool opaqueAlpha,
        UpdateLightingInitData* colours);
    Rsm(const XmlNode* element, const char* directory, char* meshData, const char* shaderName, bool opaqueAlpha);
    // The shader by name (obtained for the textures when `obtain`), the
    // block's texture id from the texture manager.
    Rsm(const char* shaderName, const std::vector<std::string>& textures, char* meshData, const char* directory,
        UpdateLightingInitData* colours, int group, bool obtain, bool opaqueAlpha, int mode);
    ~Rsm() override;
    Rsm(const Rsm&) = delete;
    Rsm& operator=(const Rsm&) = delete;

    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
    int16_t GetShaderId() const override;
    uint32_t GetInstanceId() const override { return m_instanceId; }
    bool IsFirstPass() const override;
    bool IsSecondPass() const override;

    // Builds (and returns) the chain for the shader's first pass: mode 0, or
    // mode 1 where every vertex takes two unpack cycles (two colour sets).
    // With a reader holding a colour block, each batch's colours are
    // registered with it as palettes.
    virtual uint8_t* BuildChain(UpdateLightingInitData* reader, int mode);
    // The transform: M, M x the camera's drawing matrix and M x its clip
    // matrix to VU1 1-12, or the list's identity block without M.
    void AddTransform(CameraGraphics& camera, DrawList& list, const void* data);
    // The box of every batch's positions, w = 1.
    void GetBounds(float min[4], float max[4]) const;

    Shader* GetShader() const { return m_shader; }
    const uint8_t* Chain() const { return m_chain; }
    uint32_t ChainBytes() const { return m_chainBytes; }
    int StreamCount() const { return m_streamCount; }
    const uint8_t* StreamFormats() const { return m_streamFormats; }
    void SetOverrideTexture(Texture* texture) { m_overrideTexture = texture; }

protected:
    // Fields only: the derived renderers that patch and build themselves.
    Rsm(char* meshData);
    // Patches every batch (address + 1, USN on colours when `usn`) and
    // records the first batch's streams.
    void PatchPackets(bool usn);
    void SetOpaqueAlpha();
    void ShaderFromElement(const XmlNode* element, const char* directory, const char* shaderName);
    // The first pass of the current stage, the cursor reset to it.
    ShaderPass* FirstPass() const;
    // Stops when the pass's renderer is none the mesh programs know.
    void CheckRenderer(const ShaderPass& pass) const;
    void StoreChain(const std::vector<uint8_t>& chain);
    void FreeChain();
    // Steps 2 (with `texture`), 4 to 7 of a one-pass draw around the CALL.
    void DrawPass(DrawList& list, Texture* texture);
    uint32_t PacketBytes() const;

    char* m_meshData;
    Shader* m_shader = nullptr;
    uint8_t* m_packets;
    uint8_t* m_chain = nullptr;
    uint32_t m_chainBytes = 0;
    int32_t m_streamCount = 0;
    uint8_t m_streamFormats[16] = {};
    uint32_t m_instanceId;
    Texture* m_overrideTexture = nullptr;
    float m_scale = 1.0f;
};

// Prelit meshes without or with a texture.
class PreLitRsm : public Rsm {
public:
    PreLitRsm(const XmlNode* element, const char* directory, char* meshData);
};

// Drawn with the camera's super-sampling offsets in VU1 24 (XYOFFSET's
// values) and zero there after.
class PreLitTexSuperSample4Rsm : public Rsm {
public:
    PreLitTexSuperSample4Rsm(const XmlNode* element, const char* directory, char* meshData);
    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
};

// Specular prelit meshes: drawn by nothing yet.
class PreLitSpecTexRsm : public Rsm {
public:
    PreLitSpecTexRsm(const XmlNode* element, const char* directory, char* meshData);
    void Draw(CameraGraphics&, DrawList&, TextureList*, void*) override {}
};

// Lit by the instance's light set: the lighting block (VU1 27-35) in the
// mesh's own space.
class LitTexRsm : public Rsm {
public:
    LitTexRsm(const XmlNode* element, const char* directory, char* meshData);
    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
};

// Two shader passes in one run of the mesh program: both passes' GS state
// in VU memory (436 on, and 629 or, lit, 822 on), the buffers 50-242 and
// 243-435.
class PreLitTex2PassRsm : public Rsm {
public:
    PreLitTex2PassRsm(const XmlNode* element, const char* directory, char* meshData);
    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
    // Replaces the shader and builds the chain again.
    void SetShader(Shader* shader);
    uint8_t* BuildChain(UpdateLightingInitData* reader, int mode) override;

protected:
    void DrawTwoPass(CameraGraphics& camera, DrawList& list, const MeshInstanceData* data, bool lit);
};

class LitTex2PassRsm : public PreLitTex2PassRsm {
public:
    LitTex2PassRsm(const XmlNode* element, const char* directory, char* meshData);
    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
};

// VU1 addresses of the mesh renderers.
namespace rsm_vu {
constexpr uint32_t kTransform = 1;        // 1-12
constexpr uint32_t kFog = 13;
constexpr uint32_t kTwoPassStarts = 14;   // {init1, batch1} start addresses
constexpr uint32_t kClip = 15;            // the draw list's clip block, 15-23
constexpr uint32_t kSuperSample = 24;
constexpr uint32_t kTemplate = 27;        // one-pass untextured GIF template
constexpr uint32_t kLighting = 27;        // 27-35
constexpr uint32_t kPreLitTwoPassLightSpace = 27, kPreLitTwoPassParams = 31;
constexpr uint32_t kLitTwoPassLightSpace = 36, kLitTwoPassParams = 40;
constexpr uint32_t kFirstPassState = 436, kPreLitSecondState = 629, kLitSecondState = 822;
constexpr uint32_t kBase = 50, kOnePassOffset = 241, kTwoPassOffset = 193;
}  // namespace rsm_vu

// The rendering library's init and batch entries of a pass renderer (0 to
// 16).
struct RsmProgramEntries {
    uint32_t init, batch;
};
RsmProgramEntries RsmEntries(uint8_t renderer);
