/*
 * Keeps entities in lists sorted by priority and drives them through update, cull and cache
 * refresh in that order of priority. The dynamic list tests each entity's own bounds before
 * culling it, while the leaf list passes all of its entities on untested. Both end in the entity's
 * Cull, which files its render instances for the frame.
 */
#include "scene/ZelEntity.h"

#include <algorithm>

#include "scene/SceneGraph.h"
#include "render/Volume.h"

// Filing happens either way; visible only decides whether the stamp count rises too.
void ZelEntity::Cull(bool visible) {
    ++m_culls;
    if (visible) ++m_visibleStamps;
    FileRenderInstances();
}

// ---- ZelEntityList ----

bool ZelEntityList::Contains(const ZelEntity* entity) const {
    // Compares pointers only, so an entity already listed is refused even under another priority.
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.second == entity; });
}

bool ZelEntityList::AddEntity(ZelEntity* entity, int32_t priority) {
    if (entity == nullptr || Contains(entity)) return false;
    // Finds the first entry with a greater priority, which puts equals in order of arrival: adding
    // 2 to 1, 2, 2, 5 inserts just before the 5.
    auto at = std::upper_bound(m_entries.begin(), m_entries.end(), priority,
                               [](int32_t p, const auto& e) { return p < e.first; });
    m_entries.insert(at, {priority, entity});
    return true;
}

bool ZelEntityList::RemoveEntity(ZelEntity* entity) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.second == entity; });
    if (it == m_entries.end()) return false;
    m_entries.erase(it);
    return true;
}

void ZelEntityList::Update() {
    // An entity's Update must not add to or remove from this list, as that would invalidate the
    // running loop.
    for (auto& [priority, entity] : m_entries) entity->Update();
}

void ZelEntityList::DeleteAllEntities() {
    // Entities must come from new and must not be used through another list afterwards.
    for (auto& [priority, entity] : m_entries) delete entity;
    m_entries.clear();
}

// ---- DynamicEntityList ----

void DynamicEntityList::CullEntities(CameraGraphics& camera, bool visible) {
    (void)camera;
    for (auto& [priority, entity] : m_entries) {
        Vector3 low, high;
        // The corners are read only when GetBounds returns true; an entity without bounds goes
        // straight to Cull.
        if (entity->GetBounds(&low, &high) && !Volume::IsBoxInClipPlanes(low, high)) continue;
        entity->Cull(visible);
    }
}

void DynamicEntityList::Cull(ViewPort&, CameraGraphics& camera) { CullEntities(camera, true); }

void DynamicEntityList::CullNoVisibleUpdate(ViewPort&, CameraGraphics& camera) { CullEntities(camera, false); }

void DynamicEntityList::UpdateCachedValues() {
    for (auto& [priority, entity] : m_entries) entity->UpdateCachedValues();
}

// ---- SceneGraphEntityList ----

bool SceneGraphEntityList::AddEntity(ZelEntity* entity, int32_t priority) {
    // The base call rejects null and duplicates first, so the flags are read from a valid entity
    // and a repeat is not registered twice. AddEntity is not virtual: a call through the base type
    // skips the registration.
    if (!ZelEntityList::AddEntity(entity, priority)) return false;
    if ((entity->Flags() & ZelEntity::kUpdateEveryFrame) != 0 && SceneGraph::m_pInstance != nullptr)
        SceneGraph::m_pInstance->AddLeafEntity(entity, priority);
    return true;
}

void SceneGraphEntityList::Cull(ViewPort&, CameraGraphics&) {
    for (auto& [priority, entity] : m_entries) entity->Cull(true);
}

void SceneGraphEntityList::CullNoVisibleUpdate(ViewPort&, CameraGraphics&) {
    for (auto& [priority, entity] : m_entries) entity->Cull(false);
}

void SceneGraphEntityList::UpdateCachedValues() {
    for (auto& [priority, entity] : m_entries) entity->UpdateCachedValues();
}
