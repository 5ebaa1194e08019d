#pragma once
// Scene entities as the scene graph drives them (stand-in until the scene
// subsystem lands): a flags word, a per-frame update, a cull hook that files
// the entity's render instances in their render-graph nodes, and the three
// kinds of entity list the scene graph keeps.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Vector3.h"

class CameraGraphics;
class ViewPort;

class ZelEntity {
public:
    // Bit 0: updated every frame; bit 2: kept out of scene-graph leaves.
    static constexpr uint32_t kUpdateEveryFrame = 1, kKeepOutOfLeaves = 4;

    explicit ZelEntity(uint32_t flags = 0) : m_flags(flags) {}
    virtual ~ZelEntity() = default;
    ZelEntity(const ZelEntity&) = delete;
    ZelEntity& operator=(const ZelEntity&) = delete;

    uint32_t Flags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    const std::string& Label() const { return m_label; }
    void SetLabel(const char* label) { m_label = label; }

    virtual void Update() { ++m_updates; }
    // The cull hooks: the entity is in view; visible stamps it, then the
    // entity files its render instances for this frame.
    void Cull(bool visible);
    // A world box around the entity for the dynamic list's test; false: the
    // entity has none and is never culled away.
    virtual bool GetBounds(Vector3* low, Vector3* high) const {
        (void)low;
        (void)high;
        return false;
    }
    // Refreshes the cached values of the entity's render instances.
    void UpdateCachedValues() {
        ++m_cacheRefreshes;
        RefreshCachedValues();
    }

    uint32_t Updates() const { return m_updates; }
    uint32_t Culls() const { return m_culls; }
    uint32_t VisibleStamps() const { return m_visibleStamps; }
    uint32_t CacheRefreshes() const { return m_cacheRefreshes; }

protected:
    virtual void FileRenderInstances() {}
    virtual void RefreshCachedValues() {}

private:
    uint32_t m_flags;
    std::string m_label;
    uint32_t m_updates = 0;
    uint32_t m_culls = 0;
    uint32_t m_visibleStamps = 0;
    uint32_t m_cacheRefreshes = 0;
};

// Entities in priority order (lower first; equal priorities keep their
// order), each at most once. The list does not own its entities unless told
// to delete them.
class ZelEntityList {
public:
    // False when the entity is already in the list.
    bool AddEntity(ZelEntity* entity, int32_t priority);
    // False when it was not.
    bool RemoveEntity(ZelEntity* entity);
    bool Contains(const ZelEntity* entity) const;
    // Each entity's update, in list order.
    void Update();
    void DeleteAllEntities();
    void Clear() { m_entries.clear(); }
    size_t Count() const { return m_entries.size(); }
    ZelEntity* At(size_t i) const { return m_entries[i].second; }

protected:
    std::vector<std::pair<int32_t, ZelEntity*>> m_entries;
};

// The scene's dynamic entities, each tested against the camera's clip planes
// (render/Volume.h) on its own.
class DynamicEntityList : public ZelEntityList {
public:
    void Cull(ViewPort& viewport, CameraGraphics& camera);
    void CullNoVisibleUpdate(ViewPort& viewport, CameraGraphics& camera);
    void UpdateCachedValues();

private:
    void CullEntities(CameraGraphics& camera, bool visible);
};

// The entities of a scene-graph leaf: the leaf's volume stands for them all.
class SceneGraphEntityList : public ZelEntityList {
public:
    // Also puts an entity with flag bit 0 in the current scene graph's leaf
    // update list.
    bool AddEntity(ZelEntity* entity, int32_t priority);
    void Cull(ViewPort& viewport, CameraGraphics& camera);
    void CullNoVisibleUpdate(ViewPort& viewport, CameraGraphics& camera);
    void UpdateCachedValues();
};
