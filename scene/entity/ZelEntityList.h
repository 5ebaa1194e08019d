#pragma once
// Entity lists: the scene graph's two update lists, its dynamic list and one
// list per scene-graph leaf. Items with a nonzero priority are in descending
// unsigned order, a new item before those of equal priority; items added
// with priority 0 follow in order of addition. An entity is held at most
// once. A list does not own its entities: DeleteAllEntities deletes them
// when the owner says so. An item whose entity is null is dropped when
// Update or a cull passes it.
#include <cstddef>
#include <cstdint>
#include <vector>

class CameraGraphics;
class ViewPort;
class ZelEntity;

class ZelEntityList {
public:
    // Priority bit of an entity with ZelEntity::kListFirst.
    static constexpr uint32_t kFirstPriority = 0x80000000u;

    ZelEntityList() = default;
    virtual ~ZelEntityList() = default;
    ZelEntityList(const ZelEntityList&) = delete;
    ZelEntityList& operator=(const ZelEntityList&) = delete;

    // A second add of a listed entity is ignored, its new priority too.
    virtual void AddEntity(ZelEntity* entity, uint32_t priority);
    // Each entity's Update, in list order.
    virtual void Update();
    // Removes the entity's item; nothing when it is absent.
    void RemoveEntity(ZelEntity* entity);
    // Deletes every entity and empties the list.
    void DeleteAllEntities();
    // Empties the list, deleting nothing.
    void Clear() { m_items.clear(); }

    size_t Count() const { return m_items.size(); }
    ZelEntity* At(size_t i) const { return m_items[i].entity; }
    uint32_t PriorityAt(size_t i) const { return m_items[i].priority; }
    bool Contains(const ZelEntity* entity) const;

protected:
    struct Item {
        ZelEntity* entity;
        uint32_t priority;
    };
    void Insert(ZelEntity* entity, uint32_t priority);
    // Calls visit(entity) for each item, dropping null items; safe against
    // visits that add or remove items.
    template <typename Visit>
    void ForEach(Visit visit);

    std::vector<Item> m_items;
};

// The entities of a scene-graph leaf: the leaf's volume was tested for them
// all, so every entity is visible.
class SceneGraphEntityList : public ZelEntityList {
public:
    // An entity with kUpdateEveryFrame also joins the current scene graph's
    // update list of leaf entities.
    void AddEntity(ZelEntity* entity, uint32_t priority) override;
    // VisibleUpdate and SubmitRenderInstances, each at most once a frame.
    virtual void Cull(ViewPort& viewport, CameraGraphics& camera);
    virtual void CullNoVisibleUpdate(ViewPort& viewport, CameraGraphics& camera);
    void UpdateCachedValues();
};

// The scene graph's run-time entities, each tested by its own CullTest.
class DynamicEntityList : public ZelEntityList {
public:
    void AddEntity(ZelEntity* entity, uint32_t priority) override;
    virtual void Cull(ViewPort& viewport, CameraGraphics& camera);
    virtual void CullNoVisibleUpdate(ViewPort& viewport, CameraGraphics& camera);
    void UpdateCachedValues();
};
