/*
 * Keeps entities in priority order and walks them for updates, culling and cached values.
 * Additions go through Insert, which sets the order and refuses duplicates; Update and the culls
 * go through ForEach, which copes with entities changing the list from inside their own calls. The
 * leaf list compares the entities' stamps with gFrameNum, so several leaves share one frame's
 * work; the dynamic list tests each entity on each call and only writes the stamps.
 */
#include "scene/entity/ZelEntityList.h"

#include <algorithm>

#include "core/FrameCount.h"
#include "core/VuProgramManager.h"
#include "scene/SceneGraph.h"
#include "scene/entity/ZelEntity.h"

// ---- ZelEntityList ----

bool ZelEntityList::Contains(const ZelEntity* entity) const {
    return std::any_of(m_items.begin(), m_items.end(), [&](const Item& i) { return i.entity == entity; });
}

// A nonzero priority goes before the first item of equal or lower priority: adding 3 to 5, 3, 0
// puts it in front of the old 3. Zero skips the search and goes last.
void ZelEntityList::Insert(ZelEntity* entity, uint32_t priority) {
    if (Contains(entity)) return;
    auto at = m_items.end();
    if (priority != 0)
        at = std::find_if(m_items.begin(), m_items.end(), [&](const Item& i) { return i.priority <= priority; });
    m_items.insert(at, {entity, priority});
}

void ZelEntityList::AddEntity(ZelEntity* entity, uint32_t priority) { Insert(entity, priority); }

void ZelEntityList::RemoveEntity(ZelEntity* entity) {
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const Item& i) { return i.entity == entity; });
    if (it != m_items.end()) m_items.erase(it);
}

// The index is repaired after each visit, with the entity pointer only compared, not followed.
// While B of A, B, C is visited, removing B leaves the index at 1, now C; inserting D in front
// moves B to 2 and the walk goes on at 3.
template <typename Visit>
void ZelEntityList::ForEach(Visit visit) {
    size_t i = 0;
    while (i < m_items.size()) {
        ZelEntity* entity = m_items[i].entity;
        if (entity == nullptr) {
            m_items.erase(m_items.begin() + static_cast<long>(i));
            continue;
        }
        visit(entity);
        // The visit may have added or removed items: carry on after the
        // entity wherever it now stands, or at its old place when it went.
        if (i < m_items.size() && m_items[i].entity == entity) {
            ++i;
            continue;
        }
        auto it = std::find_if(m_items.begin(), m_items.end(), [&](const Item& item) { return item.entity == entity; });
        if (it != m_items.end()) i = size_t(it - m_items.begin()) + 1;
    }
}

void ZelEntityList::Update() {
    ForEach([](ZelEntity* entity) { entity->Update(); });
}

// The items are swapped out first, so a destructor that calls RemoveEntity here searches an empty
// list instead of changing the vector being walked.
void ZelEntityList::DeleteAllEntities() {
    std::vector<Item> items;
    items.swap(m_items);
    for (const Item& item : items) delete item.entity;
}

namespace {

uint32_t ListPriority(const ZelEntity* entity, uint32_t priority) {
    return entity != nullptr && entity->HasFlag(ZelEntity::kListFirst) ? priority | ZelEntityList::kFirstPriority
                                                                         : priority;
}

}  // namespace

// ---- SceneGraphEntityList ----

void SceneGraphEntityList::AddEntity(ZelEntity* entity, uint32_t priority) {
    if (entity != nullptr && entity->HasFlag(ZelEntity::kUpdateEveryFrame) && SceneGraph::m_pInstance != nullptr)
        SceneGraph::m_pInstance->AddLeafEntity(entity, priority);
    Insert(entity, ListPriority(entity, priority));
}

// Stamps are written after the calls, so an entity must still exist when its VisibleUpdate and
// SubmitRenderInstances return.
void SceneGraphEntityList::Cull(ViewPort&, CameraGraphics&) {
    ForEach([](ZelEntity* entity) {
        if (entity->m_visibleUpdateStamp != gFrameNum) {
            entity->VisibleUpdate();
            entity->m_visibleUpdateStamp = gFrameNum;
        }
        if (entity->m_renderStamp != gFrameNum) {
            entity->SubmitRenderInstances();
            entity->m_renderStamp = gFrameNum;
        }
    });
}

// The visible stamp stays untouched: a later Cull in the same frame still runs VisibleUpdate but
// does not submit again.
void SceneGraphEntityList::CullNoVisibleUpdate(ViewPort&, CameraGraphics&) {
    ForEach([](ZelEntity* entity) {
        if (entity->m_renderStamp != gFrameNum) {
            entity->SubmitRenderInstances();
            entity->m_renderStamp = gFrameNum;
        }
    });
}

// Null items are skipped but stay listed, and the index is not repaired if a call changes the
// list.
void SceneGraphEntityList::UpdateCachedValues() {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].entity != nullptr) m_items[i].entity->UpdateCachedValues();
}

// ---- DynamicEntityList ----

void DynamicEntityList::AddEntity(ZelEntity* entity, uint32_t priority) {
    Insert(entity, ListPriority(entity, priority));
}

// Neither stamp is checked, so a second call in the same frame updates and submits a visible
// entity again.
void DynamicEntityList::Cull(ViewPort& viewport, CameraGraphics& camera) {
    if (gVu0MicroCode != nullptr) gVu0MicroCode->ResetCache();
    ForEach([&](ZelEntity* entity) {
        const int r = entity->CullTest(viewport, camera);
        if (r == ZelEntity::kCulled) return;
        if (r != ZelEntity::kVisible) {
            entity->VisibleUpdate();
            entity->m_visibleUpdateStamp = gFrameNum;
        }
        entity->SubmitRenderInstances();
        entity->m_renderStamp = gFrameNum;
    });
    if (gVu0MicroCode != nullptr) gVu0MicroCode->ClearCache();
}

void DynamicEntityList::CullNoVisibleUpdate(ViewPort& viewport, CameraGraphics& camera) {
    ForEach([&](ZelEntity* entity) {
        if (entity->CullTest(viewport, camera) == ZelEntity::kCulled) return;
        entity->SubmitRenderInstances();
        entity->m_renderStamp = gFrameNum;
    });
}

void DynamicEntityList::UpdateCachedValues() {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].entity != nullptr) m_items[i].entity->UpdateCachedValues();
}
