#include "scene/stadium/ShadowMap.h"

#include <algorithm>
#include <cmath>

#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/FrameHeaps.h"
#include "core/Xml.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/GsMemory.h"
#include "platform/GsRegs.h"
#include "platform/Print.h"
#include "render/FrameBuffer.h"
#include "render/MeshData.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/Resource.h"
#include "render/RigidMesh.h"
#include "render/ViewPort.h"
#include "scene/MeshRenderers.h"
#include "scene/SceneryXml.h"

ShadowMap2D* ShadowMap2D::m_pInstance = nullptr;
StadiumShadowEntity* StadiumShadowEntity::m_pInstance = nullptr;

ShadowMap2D::ShadowMap2D(int width, int height, int mode)
    : m_width(width), m_height(height), m_mode(mode), m_map(size_t(width) * size_t(height), 255) {
    if (m_pInstance == nullptr) m_pInstance = this;
}

ShadowMap2D::~ShadowMap2D() {
    if (m_pInstance == this) m_pInstance = nullptr;
}

void ShadowMap2D::SetupGeneration(float minX, float minZ, float maxX, float maxZ) {
    m_min[0] = minX, m_min[1] = minZ;
    m_max[0] = maxX, m_max[1] = maxZ;
    m_centre[0] = (minX + maxX) * 0.5f, m_centre[1] = (minZ + maxZ) * 0.5f;
    // A flat rectangle would divide by zero: it maps to the first pixel.
    const float sx = maxX - minX, sz = maxZ - minZ;
    m_scale[0] = sx > 0.0f ? float(m_width) / sx : 0.0f;
    m_scale[1] = sz > 0.0f ? float(m_height) / sz : 0.0f;
}

void ShadowMap2D::ToScreen(float x, float z, float* sx, float* sy) const {
    *sx = (x - m_centre[0]) * m_scale[0] + float(kOffset);
    *sy = (z - m_centre[1]) * m_scale[1] + float(kOffset);
}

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

constexpr uint32_t kVifNop = 0, kVifDirect = 0x50000000u;
constexpr int kOrigin = 8;  // the generation rectangle's corner in the frame buffer
constexpr uint64_t kPrimGouraudTriangle = 3 | 1 << 3, kPrimSprite = 6;
constexpr uint64_t kTestDepthAlways = uint64_t(1) << 16 | uint64_t(1) << 17;
constexpr uint32_t kMaxTriangles = 5000;  // one GIF tag's loops

uint64_t Rgbaq(uint8_t level) {
    return uint64_t(level) | uint64_t(level) << 8 | uint64_t(level) << 16 | uint64_t(128) << 24 |
           uint64_t(0x3F800000u) << 32;
}

// A map pixel as a primitive coordinate: the rectangle's corner at 2048.
uint64_t Xyz(float u, float v) {
    const auto fixed = [](float p) { return uint64_t(std::clamp(p + 2048.0f, 0.0f, 4095.9375f) * 16.0f) & 0xFFFF; };
    return fixed(u) | fixed(v) << 16;
}

uint32_t BytesPerPixel(uint8_t psm) { return psm == platform::kPsmCt32 ? 4 : psm == platform::kPsmCt24 ? 3 : 2; }

}  // namespace

bool ShadowMap2D::Draw(FrameBuffer& target) {
    if (PHeapHalfEnd() == nullptr || !platform::CurrentDmaSink().RunsMicroPrograms()) return false;
    if (m_triangles.size() > kMaxTriangles)
        FatalErrorf("Stadium shadow map: %zu triangles, more than %u", m_triangles.size(), kMaxTriangles);
    using namespace platform;
    constexpr uint32_t kSetUp = 9, kClear = 4, kTrianglePrim = 1;
    const uint32_t registers = kSetUp + kClear + kTrianglePrim + 6 * uint32_t(m_triangles.size());
    DmaStream stream(gPHeap, PHeapHalfEnd(), &AdvancePHeap);
    uint8_t* start = stream.m_cursor;
    stream.AppendQuad(kVifNop, kVifNop, kVifNop, kVifDirect | (registers + 1));
    uint8_t* r = stream.Reserve((registers + 1) * 16);
    gsword::PutAdTag(r, registers);
    const auto put = [&r](uint8_t reg, uint64_t value) {
        r += 16;
        gsword::PutAd(r, reg, value);
    };
    // The rectangle at (8, 8) of the current buffer, no depth, no dither.
    const uint64_t x1 = kOrigin + m_width - 1, y1 = kOrigin + m_height - 1;
    put(kGsRegFrame_1, target.Frame(target.CurrentBuffer()) & 0xFFFFFFFFull);
    put(kGsRegZbuf_1, target.Zbuf() | gsword::kZbufZmsk);
    put(kGsRegXyoffset_1, uint64_t((2048 - kOrigin) * 16) | uint64_t((2048 - kOrigin) * 16) << 32);
    put(kGsRegScissor_1, uint64_t(kOrigin) | x1 << 16 | uint64_t(kOrigin) << 32 | y1 << 48);
    put(kGsRegTest_1, kTestDepthAlways);
    put(kGsRegPrmodecont, 1);
    put(kGsRegDthe, 0);
    put(kGsRegColclamp, 1);
    put(kGsRegFba_1, 0);
    // Full light, then each triangle in its own light.
    put(kGsRegPrim, kPrimSprite);
    put(kGsRegRgbaq, Rgbaq(255));
    put(kGsRegXyz2, Xyz(0.0f, 0.0f));
    put(kGsRegXyz2, Xyz(float(m_width), float(m_height)));
    put(kGsRegPrim, kPrimGouraudTriangle);
    for (const Triangle& t : m_triangles)
        for (int i = 0; i < 3; ++i) {
            put(kGsRegRgbaq, Rgbaq(t.light));
            put(kGsRegXyz2, Xyz(t.u[i], t.v[i]));
        }
    stream.Close();
    DmaSendNormal(DmaChannel::Vif1, DmaAddress(start), registers + 2);
    // The first byte of every pixel read back is the map's.
    const uint32_t pixel = BytesPerPixel(target.m_pixelFormat);
    const uint32_t bytes = (uint32_t(m_width) * uint32_t(m_height) * pixel + 15) & ~15u;
    std::vector<uint8_t> buffer(bytes + 16);
    uint8_t* aligned = buffer.data() + ((16 - reinterpret_cast<uintptr_t>(buffer.data()) % 16) % 16);
    ViewPort rectangle(&target, kOrigin, kOrigin, uint16_t(m_width), uint16_t(m_height));
    rectangle.ReadBack(aligned, bytes);
    for (size_t i = 0; i < m_map.size(); ++i) m_map[i] = aligned[i * pixel];
    return true;
}

void ShadowMap2D::Generate(FrameBuffer* target) {
    const bool drawn = target != nullptr && Draw(*target);
    if (!drawn)
        platform::Printf("Scene: stadium shadow map %d x %d over (%.1f, %.1f)-(%.1f, %.1f) m not drawn: full light\n",
                         m_width, m_height, double(m_min[0]), double(m_min[1]), double(m_max[0]),
                         double(m_max[1]));
    m_darkest = *std::min_element(m_map.begin(), m_map.end());
    m_needsGeneration = false;
}

void ShadowMap2D::SetMap(const std::vector<uint8_t>& bytes) {
    if (bytes.size() != m_map.size()) return;
    m_map = bytes;
    m_darkest = *std::min_element(m_map.begin(), m_map.end());
    m_needsGeneration = false;
}

float ShadowMap2D::SampleLight(float x, float z, bool bilinear) const {
    if (!(x >= m_min[0] && x <= m_max[0] && z >= m_min[1] && z <= m_max[1])) return 1.0f;
    float sx = 0, sy = 0;
    ToScreen(x, z, &sx, &sy);
    const float u = std::min(sx + float(m_width) / 2 - float(kOffset), float(m_width - 1));
    const float v = std::min(sy + float(m_height) / 2 - float(kOffset), float(m_height - 1));
    if (!bilinear) return float(Texel(std::max(0, int(u)), std::max(0, int(v)))) / 255.0f;
    const float bu = std::max(u - 0.5f, 0.0f), bv = std::max(v - 0.5f, 0.0f);
    const int iu = int(bu), iv = int(bv);
    const float fu = bu - float(iu), fv = bv - float(iv);
    // The neighbour past the last column or row is the texel itself.
    const int nu = std::min(iu + 1, m_width - 1), nv = std::min(iv + 1, m_height - 1);
    const float sum = float(Texel(iu, iv)) * (1 - fu) * (1 - fv) + float(Texel(nu, iv)) * fu * (1 - fv) +
                      float(Texel(iu, nv)) * (1 - fu) * fv + float(Texel(nu, nv)) * fu * fv;
    return sum / 255.0f;
}

// ---- StadiumShadowEntity ----

StadiumShadowEntity::StadiumShadowEntity(const XmlNode* element, const char* document) : ZelEntity(0) {
    if (m_pInstance == nullptr) m_pInstance = this;
    const char* label = scenery::Text(element, "RESOURCES");
    if (label == nullptr) label = scenery::Text(element, "MESH");
    m_mesh = label != nullptr ? dynamic_cast<RigidMesh*>(GetRigidMesh(label)) : nullptr;
    if (m_mesh == nullptr)
        FatalErrorf("%s: STADIUM_SHADOW %s: %s is no rigid mesh of the stadium's resources", document,
                    scenery::LabelOf(element), label != nullptr ? label : "(no RESOURCES)");
    const Vector3& scale = m_mesh->Rescale();
    m_world.m[0][0] = scale.x;
    m_world.m[1][1] = scale.y;
    m_world.m[2][2] = scale.z;
    m_data.owner = this;
    m_data.world = &m_world;
    auto* node = static_cast<RenderGraphNode*>(
        References::ResolvePossiblyNullReference("StadiumShadowNode", References::REF_RENDER_NODE));
    if (node != nullptr)
        for (Renderer* r : m_mesh->Renderers())
            m_instances.push_back(std::make_unique<RenderInstance>(this, node, r, &m_data));
    m_map = std::make_unique<ShadowMap2D>(ShadowMap2D::kWidth, ShadowMap2D::kHeight, ShadowMap2D::kModeLight);
}

StadiumShadowEntity::~StadiumShadowEntity() {
    if (m_pInstance == this) m_pInstance = nullptr;
}

void StadiumShadowEntity::GroundBounds(float out[4]) const {
    float lo[4] = {0, 0, 0, 1}, hi[4] = {0, 0, 0, 1};
    m_mesh->GetBounds(lo, hi);
    const Vector3& scale = m_mesh->Rescale();
    out[0] = lo[0] * scale.x, out[1] = lo[2] * scale.z;
    out[2] = hi[0] * scale.x, out[3] = hi[2] * scale.z;
}

void StadiumShadowEntity::SubmitRenderInstances() {
    for (const auto& instance : m_instances) instance->AddToRenderGraph();
}

void StadiumShadowEntity::UpdateCachedValues() {
    for (const auto& instance : m_instances) instance->UpdateCachedValues();
}

void StadiumShadowEntity::SetupMap() {
    float bounds[4];
    GroundBounds(bounds);
    m_map->SetupGeneration(bounds[0], bounds[1], bounds[2], bounds[3]);
    const Vector3& scale = m_mesh->Rescale();
    for (Renderer* r : m_mesh->Renderers()) {
        const auto* shadow = dynamic_cast<const ShadowRsm*>(r);
        if (shadow == nullptr) continue;
        const uint8_t* packets = shadow->ShadowPackets();
        const uint8_t* positions = nullptr;
        uint32_t count = 0;
        for (uint32_t at = 0; at < shadow->ShadowPacketBytes();) {
            const uint32_t code = platform::ReadU32LE(packets + at);
            const uint32_t stride = mesh::CodeStride(code);
            if (stride == 0) break;
            if (mesh::CodeCommand(code) == mesh::kPositions) {
                positions = packets + at + 4;
                count = mesh::CodeNum(code);
            } else if (mesh::CodeCommand(code) == mesh::kColours && positions != nullptr) {
                // A batch is one strip: each vertex from the third closes a
                // triangle, lit by its last vertex's red.
                const uint8_t* colours = packets + at + 4;
                for (uint32_t v = 2; v < std::min<uint32_t>(count, mesh::CodeNum(code)); ++v) {
                    float x[3], z[3];
                    for (int k = 0; k < 3; ++k) {
                        const uint8_t* p = positions + 6 * (v - 2 + uint32_t(k));
                        x[k] = float(platform::ReadS16LE(p)) * scale.x;
                        z[k] = float(platform::ReadS16LE(p + 4)) * scale.z;
                    }
                    m_map->AddTriangle(x, z, colours[4 * v]);
                }
                positions = nullptr;
            }
            at += stride;
        }
    }
}
