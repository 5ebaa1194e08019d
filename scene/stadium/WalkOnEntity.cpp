#include "scene/stadium/WalkOnEntity.h"

#include "render/RigidMesh.h"

WalkOnEntity::WalkOnEntity(const Matrix44& world, int32_t group, RigidMesh* high, RigidMesh* low, RenderGraphNode* node,
                           const LightSet* lights)
    : ZelEntity(0), m_world(world), m_group(group), m_high(high), m_low(low) {
    Build(low, node, lights, m_models[0]);
    Build(high, node, lights, m_models[1]);
}

void WalkOnEntity::Build(RigidMesh* mesh, RenderGraphNode* node, const LightSet* lights, Model& model) {
    // The figures are stored in the mesh's own units (centimetres for a
    // SCALE of 100): without the rescale a figure stands a hundred times its
    // height and the camera finds itself inside it.
    Matrix44 rescale;
    float lo[4] = {0, 0, 0, 1}, hi[4] = {0, 0, 0, 1};
    if (mesh != nullptr) {
        const Vector3& s = mesh->Rescale();
        rescale.m[0][0] = s.x;
        rescale.m[1][1] = s.y;
        rescale.m[2][2] = s.z;
        mesh->GetBounds(lo, hi);
    }
    model.world = rescale * m_world;
    model.data.owner = this;
    model.data.world = &model.world;
    model.data.lights = lights;
    // The model's box placed by its world matrix.
    for (int i = 0; i < ::Box::kCorners; ++i) {
        const Vector3 local(((i >> 2) & 1) ? hi[0] : lo[0], ((i >> 1) & 1) ? hi[1] : lo[1], (i & 1) ? hi[2] : lo[2],
                            1.0f);
        model.box.Corner(i) = model.world.TransformPoint(local);
    }
    if (mesh == nullptr || node == nullptr) return;
    for (Renderer* r : mesh->Renderers())
        model.instances.push_back(std::make_unique<RenderInstance>(this, node, r, &model.data));
}

void WalkOnEntity::SubmitRenderInstances() {
    if (m_level != kLow && m_level != kHigh) return;
    for (const auto& instance : Instances(m_level)) instance->AddToRenderGraph();
    ++m_submissions;
}

void WalkOnEntity::UpdateCachedValues() {
    for (const Model& model : m_models)
        for (const auto& instance : model.instances) instance->UpdateCachedValues();
}
