#include "scene/stadium/ShadowMap.h"

#include <algorithm>
#include <cmath>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "platform/Print.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/Resource.h"
#include "render/RigidMesh.h"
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

void ShadowMap2D::Generate() {
    // The host chip's frame is not read back into main memory: the stadium
    // casts no shadow on the players yet.
    platform::Printf("Scene: stadium shadow map %d x %d over (%.1f, %.1f)-(%.1f, %.1f) m not drawn: full light\n",
                     m_width, m_height, double(m_min[0]), double(m_min[1]), double(m_max[0]), double(m_max[1]));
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
