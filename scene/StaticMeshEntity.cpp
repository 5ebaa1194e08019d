/*
 * Builds scenery from a loaded rigid mesh: the mesh's rescale becomes the world matrix and also
 * scales its bounds into the cull box. The render instances, one per renderer, share a single data
 * record that points back at the entity's own matrix, so the two must stay together for the
 * entity's lifetime.
 */
#include "scene/StaticMeshEntity.h"

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "render/RenderGraph.h"
#include "render/Resource.h"
#include "render/RigidMesh.h"
#include "scene/SceneryXml.h"

namespace {

// RESOURCES wins over MESH when both are given. A missing label and a mesh of another type both
// end as null here and stop the program, so the constructor can use the result unchecked.
RigidMesh* ReadMesh(const XmlNode* element, const char* document) {
    const char* label = scenery::Text(element, "RESOURCES");
    if (label == nullptr) label = scenery::Text(element, "MESH");
    auto* mesh = label != nullptr ? dynamic_cast<RigidMesh*>(GetRigidMesh(label)) : nullptr;
    if (mesh == nullptr)
        FatalErrorf("%s: %s %s: MESH %s is no rigid mesh of the stadium's resources", document, element->NodeName(),
                    scenery::LabelOf(element), label != nullptr ? label : "(missing)");
    return mesh;
}

}  // namespace

StaticMeshEntity::StaticMeshEntity(const XmlNode* element, const char* document)
    : ZelEntity(scenery::ReadFlags(element)), m_mesh(ReadMesh(element, document)) {
    RenderGraphNode* node = scenery::ReadNode(element, document);
    const Vector3& scale = m_mesh->Rescale();
    m_world.m[0][0] = scale.x;
    m_world.m[1][1] = scale.y;
    m_world.m[2][2] = scale.z;
    m_data.owner = this;
    m_data.world = &m_world;
    m_data.lights = scenery::ReadLightSet(element);
    float lo[4] = {0, 0, 0, 1}, hi[4] = {0, 0, 0, 1};
    m_mesh->GetBounds(lo, hi);
    // The bounds come in the mesh's file units and need the same scale as the matrix: a low x of
    // -200 at scale 0.01 becomes -2.
    const float corners[2][3] = {{lo[0] * scale.x, lo[1] * scale.y, lo[2] * scale.z},
                                 {hi[0] * scale.x, hi[1] * scale.y, hi[2] * scale.z}};
    for (int i = 0; i < ::Box::kCorners; ++i)
        m_volume.Corner(i) = Vector3(corners[(i >> 2) & 1][0], corners[(i >> 1) & 1][1], corners[i & 1][2], 1.0f);
    for (Renderer* r : m_mesh->Renderers()) m_instances.push_back(std::make_unique<RenderInstance>(this, node, r, &m_data));
}

int StaticMeshEntity::CullTest(ViewPort&, CameraGraphics&) {
    return m_volume.CullTest() != Volume::kCulled ? kVisible : kCulled;
}

void StaticMeshEntity::SubmitRenderInstances() {
    for (const auto& instance : m_instances) instance->AddToRenderGraph();
    // Counts one per call, however many instances the mesh has.
    ++m_submissions;
}

void StaticMeshEntity::UpdateCachedValues() {
    for (const auto& instance : m_instances) instance->UpdateCachedValues();
}
