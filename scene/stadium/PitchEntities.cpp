/*
 * Turns the pitch's rigid meshes into render instances and files them with the render graph. The
 * derived constructors pick mesh and node and pass them to AddMesh, which makes one instance for
 * each renderer of the mesh. Instances hold pointers to records inside the entity, so the entity
 * must stay at its address while they exist. The destructors tell PitchManager to drop its
 * pointer.
 */
#include "scene/stadium/PitchEntities.h"

#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/RigidMesh.h"
#include "scene/stadium/PitchManager.h"

namespace {

RenderGraphNode* Node(const char* name) {
    return static_cast<RenderGraphNode*>(References::ResolvePossiblyNullReference(name, References::REF_RENDER_NODE));
}

}  // namespace

PitchMeshEntity::PitchMeshEntity() : ZelEntity(0) {
    m_data.owner = this;
    // Points at the entity's own matrix, so a scale written later by AddMesh is seen through this
    // record.
    m_data.world = &m_world;
    m_data.lights = static_cast<const LightSet*>(
        References::ResolvePossiblyNullReference("DefaultLightSet", References::REF_LIGHT_SET));
}

void PitchMeshEntity::AddMesh(RigidMesh* mesh, RenderGraphNode* node, void* data) {
    if (mesh == nullptr || node == nullptr) return;
    // The pitch's meshes share one placement: their rescale (file units to
    // metres).
    const Vector3& scale = mesh->Rescale();
    // Each mesh added overwrites the scale, so the last one decides it for all instances of the
    // entity.
    m_world.m[0][0] = scale.x;
    m_world.m[1][1] = scale.y;
    m_world.m[2][2] = scale.z;
    for (Renderer* r : mesh->Renderers())
        m_instances.push_back(std::make_unique<RenderInstance>(this, node, r, data != nullptr ? data : &m_data));
}

void PitchMeshEntity::SubmitRenderInstances() {
    for (const auto& instance : m_instances) instance->AddToRenderGraph();
    ++m_submissions;
}

void PitchMeshEntity::UpdateCachedValues() {
    for (const auto& instance : m_instances) instance->UpdateCachedValues();
}

PitchGrassEntity::PitchGrassEntity(RigidMesh* grass, RigidMesh* const stripes[3]) {
    AddMesh(grass, Node("GrassNode"));
    // Patterns with fewer than three stripe meshes pass null here, and AddMesh ignores them.
    for (int i = 0; i < 3; ++i) AddMesh(stripes[i], Node("GrassPatternNode"));
}

PitchGrassEntity::~PitchGrassEntity() { PitchManager::Forget(this); }

void PitchGrassEntity::SubmitRenderInstances() {
    // The level of detail is set before the instances are filed, so it belongs to this submission.
    PitchManager::UpdateGrassLod();
    PitchMeshEntity::SubmitRenderInstances();
}

PitchMarkingsEntity::PitchMarkingsEntity(RigidMesh* markings) { AddMesh(markings, Node("MarkingsNode")); }

PitchMarkingsEntity::~PitchMarkingsEntity() { PitchManager::Forget(this); }

PitchWearEntity::PitchWearEntity(RigidMesh* wear) {
    // The copied record still points at m_world, so it follows the scale that AddMesh sets.
    m_wearData.mesh = m_data;
    AddMesh(wear, Node("PitchWearNode"), &m_wearData);
    m_wearData.mesh = m_data;
}

PitchWearEntity::~PitchWearEntity() { PitchManager::Forget(this); }
