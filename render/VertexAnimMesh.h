#pragma once
// Vertex-animated meshes: props (flags, banners) animated by key frames of
// whole meshes. The file (render/VamFile.h) holds every key frame of every
// sub-mesh as ready-to-send VIF strips; at load each consecutive pair of
// frames becomes a small chain per sub-mesh that puts both frames' strips
// into vector unit 1 by reference, and a draw picks the pair for the time,
// sends the blend weights and transforms and calls the chains. The
// vertex-animation program (entry 43 of the unit's library, the library's
// program 44) blends the two frames.
//
// Even frames go to the buffer's first area (addresses + 1, address 0 being
// the strip's GIF tag), odd frames to a second area 160 quadwords higher
// (+ 161), so the pair (f - 1, f) and the pair (f, f + 1) share frame f's
// strips where they lie; the weight is flipped for odd frames to match.
// With an odd frame count the last frame is copied once more with the odd
// parity so that the closing pair back to frame 0 has both areas.
//
// A mesh of "VertAnimMesh" type (files ".VAM") of a mesh group: the
// "PRIM_MESH" element's "SUB_MESH" children in order, each with its
// "SHADER_REF", give the n-th "tic" record of every frame its shader. A file
// that is cut short or malformed, frames of different sub-mesh or strip
// counts, or more sub-meshes than SUB_MESH elements stop the program naming
// the file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Matrix44.h"
#include "render/Resource.h"

class Shader;
class Texture;

// What the owner hands each draw. The draw adds the frame count to `time`
// when time x rate is negative.
struct VertexAnimInstance {
    const Matrix44* world = nullptr;  // by reference
    float time = 0.0f;                // key frames
    float fade = 0.0f;                // 0 as drawn, 1 gone
    float rate = 1.0f;
    Texture* const* overrides = nullptr;  // one per chain in order, or none
    bool looping = true;
};

class VertexAnimSubMesh : public Renderer {
public:
    // One "tic" body of one frame; its blocks' addresses are moved for the
    // parity in place.
    VertexAnimSubMesh(const XmlNode* subMesh, const char* directory, uint8_t* body, uint32_t bytes, int parity,
                      const char* file);
    void Draw(CameraGraphics&, DrawList&, TextureList*, void*) override {}
    int16_t GetShaderId() const override;
    uint32_t GetInstanceId() const override { return m_instanceId; }
    bool IsFirstPass() const override;
    bool IsSecondPass() const override;

    Shader* GetShader() const { return m_shader; }
    uint32_t Vertices(size_t strip) const;
    const std::vector<uint8_t*>& Strips() const { return m_strips; }
    const std::vector<uint32_t>& StripQwords() const { return m_stripQwords; }
    int BlockCount() const { return m_blockCount; }

private:
    uint8_t* m_header;
    Shader* m_shader = nullptr;
    int m_blockCount = 0;
    uint8_t m_blockCommands[16] = {};
    uint32_t m_instanceId;
    std::vector<uint8_t*> m_strips;
    std::vector<uint32_t> m_stripQwords;
};

struct VertexAnimChain {
    VertexAnimChain(const VertexAnimSubMesh& to, const VertexAnimSubMesh& from, const char* file);
    ~VertexAnimChain();
    VertexAnimChain(const VertexAnimChain&) = delete;
    VertexAnimChain& operator=(const VertexAnimChain&) = delete;

    const VertexAnimSubMesh* to;
    const VertexAnimSubMesh* from;
    uint8_t* chain = nullptr;
    uint32_t chainQwords = 0;
};

class VertexAnimMesh : public Resource {
public:
    struct FrameEntry {
        std::vector<std::unique_ptr<VertexAnimChain>> chains;  // to the next frame
        std::vector<VertexAnimSubMesh*> subMeshes;
    };
    // Which chains a time draws, and the second frame's weight.
    struct FrameChoice {
        const FrameEntry* entry;
        uint32_t frame;
        bool extra;
        float u;
    };

    // The element, the file's path (read through LoadResourceData), the
    // directory its shaders' textures come from, the document for messages.
    VertexAnimMesh(const XmlNode* element, const char* file, const char* directory, const char* document);
    ~VertexAnimMesh() override;

    // Draws the instance's frame pair; null draws frame 0 unscaled.
    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
    int16_t GetShaderId() const override { return 0; }
    uint32_t GetInstanceId() const override { return 0; }
    bool IsFirstPass() const override { return (m_translucency & 1) != 0; }
    bool IsSecondPass() const override { return (m_translucency & 2) != 0; }

    // Steps 3 and 4 of a draw: may move the instance's time up by the frame
    // count.
    FrameChoice ChooseFrame(VertexAnimInstance* instance) const;

    uint32_t FrameCount() const { return m_frameCount; }
    uint32_t SubMeshCount() const { return m_subMeshCount; }
    float FramesPerTick() const { return m_framesPerTick; }
    float Scale() const { return m_scale; }
    uint8_t Translucency() const { return m_translucency; }
    const std::vector<VertexAnimSubMesh*>& Renderers() const { return m_renderers; }
    const FrameEntry& Frame(uint32_t f) const { return m_frames[f]; }
    const FrameEntry& ExtraFrame() const { return m_extraFrame; }
    bool NonLooping() const { return m_nonLooping; }

private:
    void AddFrame(FrameEntry& entry, uint8_t* block, uint32_t bytes, int parity, const std::vector<const XmlNode*>& subs,
                  const char* directory);

    std::string m_file;
    std::vector<VertexAnimSubMesh*> m_renderers;  // owned
    uint8_t m_translucency = 0;
    uint8_t* m_ownedData = nullptr;
    uint32_t m_frameCount = 0;
    uint32_t m_subMeshCount = 0;
    uint32_t m_duration = 0;
    float m_scale = 1.0f;
    float m_framesPerTick = 0.0f;
    std::vector<FrameEntry> m_frames;
    FrameEntry m_extraFrame;
    uint8_t* m_lastFrameCopy = nullptr;
    bool m_nonLooping = false;
};

// VU1 addresses and entries of the vertex-animation program (its routines
// are registered with the mesh programs, render/MeshPrograms.h).
namespace vam_vu {
constexpr uint32_t kEntry = 43;  // start +0, set-up +1, second entry +2, strip +3
constexpr uint32_t kScreen = 5, kClip = 9;
constexpr uint32_t kFade = 0x23, kWeights = 0x24, kContinuation = 0x0e;
constexpr uint32_t kFog = 145;
constexpr uint32_t kBase = 0x28, kOffset = 0x1e0;
constexpr uint32_t kOddArea = 161;
constexpr uint32_t kMaxStripVertices = 53;  // 3n + 1 below the odd area
}  // namespace vam_vu
