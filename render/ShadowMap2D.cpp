/*
 * Turns ground triangles into a light map and answers light queries from it. SetupGeneration fixes
 * the world-to-pixel scale and must come before AddTriangle, which converts to pixels at once.
 * Generate then draws the triangles into a corner of the target, either through the manager's
 * graph, which calls back into Draw, or by calling Draw directly, and copies the pixels into the
 * map. SampleLight reads that map by world position, and StadiumLightAt does so for the first live
 * instance.
 */
#include "render/ShadowMap2D.h"

#include <algorithm>
#include <cmath>

#include "camera/camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/FrameHeaps.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/GsMemory.h"
#include "platform/GsRegs.h"
#include "platform/Print.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/ShaderPass.h"
#include "render/ShaderState.h"
#include "render/ViewPort.h"

// ---------------------------------------------------------------- manager

bool ShadowMapManager::ms_setUp = false;
std::unique_ptr<RenderGraph> ShadowMapManager::ms_graph;
// Looked up by name and not owned here.
RenderGraphNode* ShadowMapManager::ms_node = nullptr;
std::unique_ptr<CameraGraphics> ShadowMapManager::ms_camera;

// Closes any earlier set-up first, so it can be called again. The node lookup follows the graph's
// loading because the node belongs to it.
void ShadowMapManager::Init(const char* fileName, const char* directory, const ViewPort* viewport) {
    Close();
    ms_setUp = true;
    ms_graph = std::make_unique<RenderGraph>(fileName, directory);
    ms_node = static_cast<RenderGraphNode*>(
        References::ResolvePossiblyNullReference("InitShadowMapNode", References::REF_RENDER_NODE));
    const uint32_t width = viewport != nullptr ? viewport->m_width : uint32_t(ShadowMap2D::kWidth);
    const uint32_t height = viewport != nullptr ? viewport->m_height : uint32_t(ShadowMap2D::kHeight);
    ms_camera = std::make_unique<CameraGraphics>(nullptr, width, height, CameraGraphics::kDepth24);
    PlaceCamera(0.0f, 0.0f, 100.0f);
}

void ShadowMapManager::Close() {
    ms_setUp = false;
    ms_node = nullptr;
    ms_graph.reset();
    ms_camera.reset();
}

// Without a camera this does nothing, so a map can be set up before or without Init.
void ShadowMapManager::PlaceCamera(float x, float z, float height) {
    if (ms_camera == nullptr) return;
    ms_camera->SetPosition(Vector3(x, height, z, 1.0f));
    ms_camera->SetRotation(-90.0f, 0.0f, 0.0f);
    ms_camera->Update();
}

// ---------------------------------------------------------------- the map

ShadowMap2D* ShadowMap2D::m_pInstance = nullptr;

ShadowMap2D::ShadowMap2D(int width, int height, int mode)
    : m_width(width), m_height(height), m_mode(mode), m_map(size_t(width) * size_t(height), 255) {
    // The first map becomes the shared instance; later ones do not replace it.
    if (m_pInstance == nullptr) m_pInstance = this;
}

ShadowMap2D::~ShadowMap2D() {
    // Only the registered map clears the pointer, and no other map takes its place.
    if (m_pInstance == this) m_pInstance = nullptr;
}

void ShadowMap2D::SetupGeneration(float minX, float minZ, float maxX, float maxZ) {
    m_min[0] = minX, m_min[1] = minZ;
    m_max[0] = maxX, m_max[1] = maxZ;
    m_centre[0] = (minX + maxX) * 0.5f, m_centre[1] = (minZ + maxZ) * 0.5f;
    // A flat rectangle would divide by zero: it maps to the first pixel.
    const float sx = maxX - minX, sz = maxZ - minZ;
    // Pixels per metre: 256 pixels over 128 m give 2.
    m_scale[0] = sx > 0.0f ? float(m_width) / sx : 0.0f;
    m_scale[1] = sz > 0.0f ? float(m_height) / sz : 0.0f;
    ShadowMapManager::PlaceCamera(m_centre[0], m_centre[1], 100.0f);
}

// The rectangle's centre lands on (2048, 2048); on a 256-pixel-wide map its left edge is at 1920.
void ShadowMap2D::ToScreen(float x, float z, float* sx, float* sy) const {
    *sx = (x - m_centre[0]) * m_scale[0] + float(kOffset);
    *sy = (z - m_centre[1]) * m_scale[1] + float(kOffset);
}

// Pixels are counted from the minimum corner: with a minimum of -64 and 2 pixels per metre, x = 0
// gives u = 128. A later SetupGeneration does not move triangles already added.
void ShadowMap2D::AddTriangle(const float (&x)[3], const float (&z)[3], uint8_t light) {
    Triangle t;
    for (int i = 0; i < 3; ++i) {
        t.u[i] = (x[i] - m_min[0]) * m_scale[0];
        t.v[i] = (z[i] - m_min[1]) * m_scale[1];
    }
    t.light = light;
    m_triangles.push_back(t);
}

namespace {

constexpr int kOrigin = 8;  // the generation rectangle's corner in the frame buffer
constexpr uint64_t kPrimGouraudTriangle = 3 | 1 << 3, kPrimSprite = 6;
// Depth test enabled with the method ALWAYS, so every pixel passes.
constexpr uint64_t kTestDepthAlways = uint64_t(1) << 16 | uint64_t(1) << 17;
// NLOOP has 15 bits, at most 32767; 5000 triangles need 2 + 6 * 5000 = 30002 writes.
constexpr uint32_t kMaxTriangles = 5000;  // one GIF tag's loops

// Grey at the given level, alpha 128 and Q = 1.0.
uint64_t Rgbaq(uint8_t level) {
    return uint64_t(level) | uint64_t(level) << 8 | uint64_t(level) << 16 | uint64_t(128) << 24 |
           uint64_t(0x3F800000u) << 32;
}

// A map pixel as a primitive coordinate: the rectangle's corner at 2048.
uint64_t Xyz(float u, float v) {
    // 12.4 fixed point: p = 0 gives 2048 * 16 = 32768. The clamp's upper end is 65535 / 16, the
    // largest value 16 bits hold.
    const auto fixed = [](float p) { return uint64_t(std::clamp(p + 2048.0f, 0.0f, 4095.9375f) * 16.0f) & 0xFFFF; };
    return fixed(u) | fixed(v) << 16;
}

uint32_t BytesPerPixel(uint8_t psm) { return psm == platform::kPsmCt32 ? 4 : psm == platform::kPsmCt24 ? 3 : 2; }

// Registers as one A+D GIF transfer on path 2.
class AdBlock {
public:
    // The tag announces count writes, so exactly that many Put calls must follow; the extra
    // quadword is the tag.
    AdBlock(DrawList& list, uint32_t count) : m_list(list) {
        list.OpenDirect();
        m_r = list.Reserve((count + 1) * 16);
        gsword::PutAdTag(m_r, count);
    }
    // The end of the scope closes the transfer, so nothing else may be appended to the list while
    // a block lives.
    ~AdBlock() { m_list.CloseDirect(); }
    void Put(uint8_t reg, uint64_t value) {
        // Steps first, because m_r starts on the tag.
        m_r += 16;
        gsword::PutAd(m_r, reg, value);
    }

private:
    DrawList& m_list;
    uint8_t* m_r;
};

void AddPassState(const Shader* shader, DrawList& list) {
    const ShaderPass* pass = shader != nullptr ? shader->FirstPass() : nullptr;
    if (pass != nullptr) AddShaderRegisterBlock(*pass, list);
}

}  // namespace

// Found shaders are kept; one still null is looked up again at the next generation.
void ShadowMap2D::ResolveShaders() {
    if (m_shader == nullptr) m_shader = ShaderManager::ResolveShaderRef("ShadowMap2D");
    if (m_tileShader == nullptr) m_tileShader = ShaderManager::ResolveShaderRef("ShadowMap2DHiresTile");
}

int16_t ShadowMap2D::GetShaderId() const { return m_shader != nullptr ? m_shader->sortId : 0; }

void ShadowMap2D::Draw(CameraGraphics&, DrawList& list, TextureList*, void*) {
    // The target is set only while Generate runs, so a render at another time draws nothing.
    if (m_target == nullptr) return;
    if (m_triangles.size() > kMaxTriangles)
        FatalErrorf("Stadium shadow map: %zu triangles, more than %u", m_triangles.size(), kMaxTriangles);
    using namespace platform;
    // The tile shader's state, then the rectangle at (8, 8) of the current
    // buffer (no depth, no dither) cleared to full light.
    AddPassState(m_tileShader, list);
    {
        // SCISSOR's limits are inclusive: a 256 x 128 map covers 8-263 by 8-135.
        const uint64_t x1 = kOrigin + m_width - 1, y1 = kOrigin + m_height - 1;
        AdBlock r(list, 13);
        // Dropping the upper half clears the write mask, so all colour bits reach the buffer.
        r.Put(kGsRegFrame_1, m_target->Frame(m_target->CurrentBuffer()) & 0xFFFFFFFFull);
        r.Put(kGsRegZbuf_1, m_target->Zbuf() | gsword::kZbufZmsk);
        // The offset is 2040 in 1/16 pixels, which puts primitive coordinate 2048 on pixel 8.
        r.Put(kGsRegXyoffset_1, uint64_t((2048 - kOrigin) * 16) | uint64_t((2048 - kOrigin) * 16) << 32);
        r.Put(kGsRegScissor_1, uint64_t(kOrigin) | x1 << 16 | uint64_t(kOrigin) << 32 | y1 << 48);
        r.Put(kGsRegTest_1, kTestDepthAlways);
        // Primitive attributes are taken from PRIM, not PRMODE.
        r.Put(kGsRegPrmodecont, 1);
        r.Put(kGsRegDthe, 0);
        r.Put(kGsRegColclamp, 1);
        r.Put(kGsRegFba_1, 0);
        r.Put(kGsRegPrim, kPrimSprite);
        r.Put(kGsRegRgbaq, Rgbaq(255));
        r.Put(kGsRegXyz2, Xyz(0.0f, 0.0f));
        r.Put(kGsRegXyz2, Xyz(float(m_width), float(m_height)));
    }
    // The map shader's state, then each triangle in its own light; the
    // pass's state cannot turn the depth test back on.
    AddPassState(m_shader, list);
    // Two set-up writes, then a colour and a position for each of three vertices. The count must
    // match the loop below.
    AdBlock r(list, 2 + 6 * uint32_t(m_triangles.size()));
    r.Put(kGsRegTest_1, kTestDepthAlways);
    r.Put(kGsRegPrim, kPrimGouraudTriangle);
    for (const Triangle& t : m_triangles)
        for (int i = 0; i < 3; ++i) {
            r.Put(kGsRegRgbaq, Rgbaq(t.light));
            r.Put(kGsRegXyz2, Xyz(t.u[i], t.v[i]));
        }
}

void ShadowMap2D::Generate(FrameBuffer* target) {
    const bool draws = target != nullptr && PHeapHalfEnd() != nullptr && platform::CurrentDmaSink().RunsMicroPrograms();
    m_throughGraph = false;
    if (draws) {
        ResolveShaders();
        m_target = target;
        DrawList list;
        list.OpenOnPacketHeap();
        RenderGraphNode* node = ShadowMapManager::Node();
        if (ShadowMapManager::IsSetUp() && node != nullptr) {
            // Emptied before filing so that the node draws this map alone, and again after
            // rendering so that the local instance is not left filed.
            node->ClearInstances();
            RenderInstance instance(nullptr, node, this, nullptr);
            instance.AddToRenderGraph();
            ShadowMapManager::Graph()->Render(*ShadowMapManager::Camera(), list, nullptr);
            node->ClearInstances();
            m_throughGraph = true;
        } else {
            CameraGraphics camera;
            // Draw does not use its camera, so a default one will do.
            Draw(camera, list, nullptr, nullptr);
        }
        // The drawing has to be sent before the rectangle is read back.
        SendRenderLists(list.Close(), nullptr, true);
        m_target = nullptr;
        // The first byte of every pixel read back is the map's.
        const uint32_t pixel = BytesPerPixel(target->m_pixelFormat);
        // Rounded up to whole quadwords; the buffer's 16 spare bytes leave room to align its
        // start.
        const uint32_t bytes = (uint32_t(m_width) * uint32_t(m_height) * pixel + 15) & ~15u;
        std::vector<uint8_t> buffer(bytes + 16);
        // An address ending in 8 skips 8 bytes; an aligned one skips none.
        uint8_t* aligned = buffer.data() + ((16 - reinterpret_cast<uintptr_t>(buffer.data()) % 16) % 16);
        ViewPort rectangle(target, kOrigin, kOrigin, uint16_t(m_width), uint16_t(m_height));
        rectangle.ReadBack(aligned, bytes);
        for (size_t i = 0; i < m_map.size(); ++i) m_map[i] = aligned[i * pixel];
    } else {
        platform::Printf("Scene: stadium shadow map %d x %d over (%.1f, %.1f)-(%.1f, %.1f) m not drawn: full light\n",
                         m_width, m_height, double(m_min[0]), double(m_min[1]), double(m_max[0]),
                         double(m_max[1]));
    }
    // Needs a map of at least one pixel, since the minimum is dereferenced.
    m_darkest = *std::min_element(m_map.begin(), m_map.end());
    m_needsGeneration = false;
}

// A map of the wrong size is ignored, and generation stays pending if it was.
void ShadowMap2D::SetMap(const std::vector<uint8_t>& bytes) {
    if (bytes.size() != m_map.size()) return;
    m_map = bytes;
    m_darkest = *std::min_element(m_map.begin(), m_map.end());
    m_needsGeneration = false;
}

float ShadowMap2D::SampleLight(float x, float z, bool bilinear) const {
    // Written as a negated test so that a NaN coordinate also gets full light.
    if (!(x >= m_min[0] && x <= m_max[0] && z >= m_min[1] && z <= m_max[1])) return 1.0f;
    float sx = 0, sy = 0;
    ToScreen(x, z, &sx, &sy);
    // Undoes the centring to count from the left edge. At the maximum x this is the full width,
    // 256, which the cap brings back to the last column, 255.
    const float u = std::min(sx + float(m_width) / 2 - float(kOffset), float(m_width - 1));
    const float v = std::min(sy + float(m_height) / 2 - float(kOffset), float(m_height - 1));
    if (!bilinear) return float(Texel(std::max(0, int(u)), std::max(0, int(v)))) / 255.0f;
    // Texel centres lie at half pixels: u = 10.75 becomes 10.25, blending columns 10 and 11 at
    // 0.75 and 0.25. Within the first half pixel the edge texel is used alone.
    const float bu = std::max(u - 0.5f, 0.0f), bv = std::max(v - 0.5f, 0.0f);
    const int iu = int(bu), iv = int(bv);
    const float fu = bu - float(iu), fv = bv - float(iv);
    // The neighbour past the last column or row is the texel itself.
    const int nu = std::min(iu + 1, m_width - 1), nv = std::min(iv + 1, m_height - 1);
    // The four weights add up to 1, so equal neighbours give back their own level.
    const float sum = float(Texel(iu, iv)) * (1 - fu) * (1 - fv) + float(Texel(nu, iv)) * fu * (1 - fv) +
                      float(Texel(iu, nv)) * (1 - fu) * fv + float(Texel(nu, nv)) * fu * fv;
    return sum / 255.0f;
}

float StadiumLightAt(float x, float z) {
    return ShadowMap2D::m_pInstance != nullptr ? ShadowMap2D::m_pInstance->SampleLight(x, z, true) : 1.0f;
}
