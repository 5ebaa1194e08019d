#include "scene/stadium/WalkOnEntity.h"

#include "render/RigidMesh.h"

WalkOnEntity::WalkOnEntity(const Matrix44& world, int32_t group, RigidMesh* high, RigidMesh* low, RenderGraphNode* node,
                           const LightSet* lights)
    : ZelEntity(0), m_world(world), m_group(group), m_high(high), m_low(low) {
    m_data.owner = this;
    m_data.world = &m_world;
    m_data.lights = lights;
    Build(low, node, m_boxes[0], m_lowInstances);
    Build(high, node, m_boxes[1], m_highInstances);
}

void WalkOnEntity::Build(RigidMesh* mesh, RenderGraphNode* node, ::Box& box,
                         std::vector<std::unique_ptr<RenderInstance>>& out) {
    float lo[4] = {0, 0, 0, 1}, hi[4] = {0, 0, 0, 1};
    if (mesh != nullptr) mesh->GetBounds(lo, hi);
    // The model's box placed by the world matrix.
    for (int i = 0; i < ::Box::kCorners; ++i) {
        const Vector3 local(((i >> 2) & 1) ? hi[0] : lo[0], ((i >> 1) & 1) ? hi[1] : lo[1], (i & 1) ? hi[2] : lo[2],
                            1.0f);
        box.Corner(i) = m_world.TransformPoint(local);
    }
    if (mesh == nullptr || node == nullptr) return;
    for (Renderer* r : mesh->Renderers()) out.push_back(std::make_unique<RenderInstance>(this, node, r, &m_data));
}

void WalkOnEntity::SubmitRenderInstances() {
    if (m_level != kLow && m_level != kHigh) return;
    for (const auto& instance : Instances(m_level)) instance->AddToRenderGraph();
    ++m_submissions;
}

void WalkOnEntity::UpdateCachedValues() {
    for (const auto& instance : m_highInstances) instance->UpdateCachedValues();
    for (const auto& instance : m_lowInstances) instance->UpdateCachedValues();
}
