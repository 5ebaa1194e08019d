/*
 * Wraps the lens flares made at one locator in render instances and presents them as a single
 * scene entity. The constructor looks up the locator and the render node by label once, so both
 * must be registered before the entity is made.
 */
#include "scene/FloodlightEntity.h"

#include "render/LensFlare.h"
#include "render/Locator.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "scene/SceneGraph.h"

namespace {
constexpr int32_t kFloodlightPriority = 25;
}

FloodlightEntity::FloodlightEntity() : ZelEntity(kDynamic) {
    const auto* locator = static_cast<const Locator*>(
        References::ResolvePossiblyNullReference("STADIUM_FLOODLIGHT", References::kLocator));
    if (locator != nullptr) CreateLensFlares(*locator, &m_flares);
    auto* node = static_cast<RenderGraphNode*>(
        References::ResolvePossiblyNullReference("EntityNode", References::kRenderGraphNode));
    // Without the node the flares exist but get no instances, and CullTest then reports the entity
    // culled.
    if (node != nullptr)
        for (LensFlare* f : m_flares) m_instances.push_back(std::make_unique<RenderInstance>(this, node, f, nullptr));
    if (SceneGraph* graph = SceneGraph::m_pInstance) {
        graph->AddEntity(this, kFloodlightPriority);
        m_inGraph = true;
    }
}

FloodlightEntity::~FloodlightEntity() {
    // The graph may be gone before the entity, so its pointer is tested again here.
    if (m_inGraph && SceneGraph::m_pInstance != nullptr) SceneGraph::m_pInstance->RemoveEntity(this);
}

// The elements cull themselves against the clip volume as they are drawn.
int FloodlightEntity::CullTest(ViewPort&, CameraGraphics&) { return m_instances.empty() ? kCulled : kVisible; }

void FloodlightEntity::SubmitRenderInstances() {
    for (auto& instance : m_instances) instance->AddToRenderGraph();
}

void FloodlightEntity::UpdateCachedValues() {
    for (auto& instance : m_instances) instance->UpdateCachedValues();
}
