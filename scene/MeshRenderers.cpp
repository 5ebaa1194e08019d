/*
 * Makes and draws the pitch and ground meshes, changing what a plain mesh renderer does with
 * vertex colours, texture or shader. The stripes, markings and reflection rewrite the colours in
 * m_packets once, at construction; the worn turf rescales its alphas when its intensity changes.
 * The grass and the ground act at draw time, on the pitch manager's level of detail and the shared
 * weather. The factories at the end give the constructors one signature, for rigid meshes to call
 * by kind number.
 */
#include "scene/MeshRenderers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/CrashScreen.h"
#include "core/MathUtil.h"
#include "core/MemPool.h"
#include "gfx/Texture.h"
#include "platform/ByteOrder.h"
#include "render/MeshData.h"
#include "render/RigidMesh.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/ShaderPass.h"
#include "scene/MeshRendererSetUp.h"
#include "scene/stadium/PitchManager.h"

namespace {

// Calls f(colour bytes) for every vertex colour of a mesh block's packets.
template <class F>
void ForEachColour(uint8_t* packets, uint32_t bytes, F f) {
    // A block is a 4-byte code and its data, and the code's stride leads to the next one, so the
    // walk meets the colours in the same order every time.
    for (uint32_t at = 0; at < bytes;) {
        const uint32_t code = platform::ReadU32LE(packets + at);
        if (mesh::CodeCommand(code) == mesh::kColours)
            for (uint32_t i = 0; i < mesh::CodeNum(code); ++i) f(packets + at + 4 + 4 * i);
        at += mesh::CodeStride(code);
    }
}

}  // namespace

PitchGrassRsm::PitchGrassRsm(const XmlNode* element, const char* directory, char* meshData,
                             UpdateLightingInitData* colours)
    : Rsm(element, directory, meshData, false, colours) {
    const uint32_t bytes = mesh::PacketBytes(meshData);
    // The grass chain refers to this copy, so it must live as long as m_grass; the destructor
    // frees the chain first.
    m_strips = static_cast<uint8_t*>(MallocAligned(16, bytes));
    std::memcpy(m_strips, mesh::Packets(meshData), bytes);
    if (!PrepareGrassStrips(m_strips, bytes))
        FatalErrorf("Pitch grass: the mesh of texture \"%s\" is not strips of positions, texture coordinates and colours",
                    meshData);
    BuildGrassLayerChain(m_grass, m_strips, bytes);
}

PitchGrassRsm::~PitchGrassRsm() {
    FreeGrassChain(m_grass);
    Free(m_strips);
}

void PitchGrassRsm::Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) {
    if (const ShaderPass* pass = FirstPass(); pass != nullptr && pass->texture != nullptr) {
        Texture* t = pass->texture;
        // Set before Rsm::Draw, so that the mesh is drawn with it. L takes 2 bits of TEX1 and K 12
        // bits in two's complement: a K of -16 goes in as 0xFF0.
        t->m_l = uint8_t(PitchManager::GrassLodL());
        t->m_k = int16_t(PitchManager::GrassLodK16());
        uint64_t tex1 = texreg::Put(t->Tex1(), uint64_t(t->m_l), texreg::kL, 2);
        t->SetTex1(texreg::Put(tex1, uint64_t(int64_t(t->m_k)) & 0xFFF, texreg::kK, 12));
    }
    Rsm::Draw(camera, list, textures, data);
    m_grass.world = data != nullptr ? static_cast<const MeshInstanceData*>(data)->world : nullptr;
    DrawGrassLayers(m_grass, list, textures, camera);
}

PitchGrassPatternRsm::PitchGrassPatternRsm(const XmlNode* element, const char* directory, char* meshData)
    : Rsm(element, directory, meshData, false, nullptr) {
    // The sum is an int, so it can't wrap before the division: 200, 100 and 30 give an alpha of
    // 110.
    ForEachColour(m_packets, PacketBytes(), [](uint8_t* c) { c[3] = uint8_t((c[0] + c[1] + c[2]) / 3); });
}

PitchMarkingsRsm::PitchMarkingsRsm(const XmlNode* element, const char* directory, char* meshData)
    : Rsm(element, directory, meshData, false, nullptr) {
    ForEachColour(m_packets, PacketBytes(), [](uint8_t* c) {
        const uint32_t old = platform::ReadU32LE(c);
        // The two bits kept are the lowest of the second and third colour bytes: 0x40332211
        // becomes 0x80818080.
        platform::WriteU32LE(c, 0x80808080u | (old & 0x00010100u));
    });
}

PitchWearRsm::PitchWearRsm(const XmlNode* element, const char* directory, char* meshData)
    : Rsm(element, directory, meshData, false, nullptr) {
    // Kept in the order of the walk, which Draw repeats to match each alpha with its vertex.
    ForEachColour(m_packets, PacketBytes(), [this](uint8_t* c) { m_alphas.push_back(c[3]); });
}

void PitchWearRsm::Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) {
    int32_t intensity = data != nullptr ? static_cast<const PitchWearInstanceData*>(data)->intensity : 128;
    intensity = intensity < 0 ? 0 : intensity > 128 ? 128 : intensity;
    // The vertices are read where they lie when the list is sent: they
    // change only when the intensity does.
    if (intensity != m_intensity) {
        // The starting value of -1 lies outside the clamped range, so the first draw writes the
        // alphas at any intensity.
        m_intensity = intensity;
        // Scaled from the kept alphas, not from those in the packets, so repeated changes lose
        // nothing: 200 at intensity 64 gives 12800 >> 7 = 100, and 200 again at 128.
        size_t i = 0;
        ForEachColour(m_packets, PacketBytes(),
                      [&](uint8_t* c) { c[3] = uint8_t((uint32_t(m_alphas[i++]) * uint32_t(intensity)) >> 7); });
    }
    Rsm::Draw(camera, list, textures, data);
}

GroundReflectionRsm::GroundReflectionRsm(const XmlNode* element, const char* directory, char* meshData,
                                         const char* shaderName)
    : Rsm(element, directory, meshData, false, nullptr), m_kindShader(shaderName ? shaderName : "") {
    // Each batch's positions come before its colours, vertex for vertex.
    std::vector<int16_t> heights;
    for (uint32_t at = 0; at < PacketBytes();) {
        uint8_t* block = m_packets + at;
        const uint32_t code = platform::ReadU32LE(block);
        const uint32_t count = mesh::CodeNum(code);
        if (mesh::CodeCommand(code) == mesh::kPositions) {
            // A new position block replaces the heights of the one before; y is the second of a
            // vertex's three 16-bit values.
            heights.clear();
            for (uint32_t i = 0; i < count; ++i) heights.push_back(platform::ReadS16LE(block + 4 + 6 * i + 2));
        } else if (mesh::CodeCommand(code) == mesh::kColours) {
            for (uint32_t i = 0; i < count; ++i) {
                uint8_t* c = block + 4 + 4 * i;
                const uint8_t v = FadedColour(i < heights.size() ? heights[i] : 0, MathUtil::IntFastRand(1000));
                c[0] = v;
                c[1] = uint8_t((v & ~1u) | (c[1] & 1u));
                c[2] = uint8_t((v & ~1u) | (c[2] & 1u));
            }
        }
        at += mesh::CodeStride(code);
    }
}

// With the default limits and distance, height 0 gives 76, height 46 (h about 0.5) gives 38, and
// from 92 up h is held at 1 and the result is 0. A distance of 0 or less skips the division and
// counts as h 1.
uint8_t GroundReflectionRsm::FadedColour(int16_t height, int32_t random) {
    const float d = m_refFadeDist + float(random) / 1000.0f * m_refFadeDistRandOff;
    const float h = d > 0.0f ? (std::fabs(float(height)) * 0.01f + 0.001f) / d : 1.0f;
    const float near = 1.0f - m_refFadeMin, far = 1.0f - m_refFadeMax;
    const float v = (near + (far - near) * std::min(h, 1.0f)) * 128.0f;
    return uint8_t(std::clamp(v, 0.0f, 255.0f));
}

GroundRsm::GroundRsm(const XmlNode* element, const char* directory, char* meshData, UpdateLightingInitData* colours)
    : Rsm(element, directory, meshData, false, colours),
      m_opaque(ShaderManager::ResolveShaderRef(kOpaqueShader)) {}

// Draw makes the same test; the two must change together for this to name the shader drawn.
const Shader* GroundRsm::DrawnShader() const {
    return ms_weather == kRain || m_opaque == nullptr ? m_shader : m_opaque;
}

void GroundRsm::Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) {
    if (ms_weather == kRain || m_opaque == nullptr) {
        Rsm::Draw(camera, list, textures, data);
        return;
    }
    // The ground's own picture under the opaque shader's state.
    const ShaderPass* own = FirstPass();
    if (own == nullptr) return;
    Texture* texture = m_overrideTexture != nullptr ? m_overrideTexture : own->texture;
    if (texture != nullptr) texture->Draw(list, 0);
    AddTransform(camera, list, data);
    // The opaque shader is lent to DrawPass for one call. If the own one weren't put back, it
    // would be lost to the next draw in the rain.
    Shader* kept = m_shader;
    m_shader = m_opaque;
    DrawPass(list, nullptr);
    m_shader = kept;
}

namespace {

using E = const XmlNode*;
using R = UpdateLightingInitData*;

template <class T>
Renderer* WithColours(E e, const char* d, char* m, R r, const char*) {
    return new T(e, d, m, r);
}
// For the classes that hand Rsm no colour block and work on the packets' colours themselves.
template <class T>
Renderer* Plain(E e, const char* d, char* m, R, const char*) {
    return new T(e, d, m);
}
Renderer* Reflection(E e, const char* d, char* m, R, const char* name) { return new GroundReflectionRsm(e, d, m, name); }

}  // namespace

// Has to run before a rigid mesh of one of these kinds is made, since that is when the factory is
// called.
void RegisterSceneMeshRenderers() {
    RigidMesh::SetSceneRenderer(9, WithColours<PitchGrassRsm>);
    RigidMesh::SetSceneRenderer(10, Plain<PitchGrassPatternRsm>);
    RigidMesh::SetSceneRenderer(11, Plain<PitchMarkingsRsm>);
    RigidMesh::SetSceneRenderer(12, Plain<PitchWearRsm>);
    RigidMesh::SetSceneRenderer(13, Reflection);
    RigidMesh::SetSceneRenderer(14, WithColours<GroundRsm>);
    RigidMesh::SetSceneRenderer(16, WithColours<CloudShadowRsm>);
    RigidMesh::SetSceneRenderer(17, WithColours<ShadowRsm>);
    RigidMesh::SetSceneRenderer(18, WithColours<PreLitTexGoalNetRsm>);
}
