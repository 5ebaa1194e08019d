#pragma once
// The base of every object of the match scene. An entity is kept in entity
// lists (scene/entity/ZelEntityList.h), updated once a frame when it asks
// for it, and culled once per viewport: a visible entity does its
// once-a-frame visible work and hands its render instances to their
// render-graph nodes. The two frame stamps make each of those happen at most
// once a frame however many leaves or viewports see the entity.
#include <cstdint>

class CameraGraphics;
class ViewPort;

class ZelEntity {
public:
    // The flag byte.
    enum Flag : uint8_t {
        // Also put in one of the scene graph's update lists: the graph calls
        // Update every frame. Without it the entity's owner updates it.
        kUpdateEveryFrame = 1,
        // Listed before every entity without the bit (0x80000000 is ORed
        // into its priority).
        kListFirst = 2,
        // Kept out of scene-graph leaves; the entity stream adds it to the
        // scene graph's dynamic list instead.
        kDynamic = 4,
    };
    // CullTest's answers.
    enum Cull : int { kCulled = 0, kVisible = 1, kVisibleNeedsUpdate = 2 };

    virtual ~ZelEntity() = default;
    ZelEntity(const ZelEntity&) = delete;
    ZelEntity& operator=(const ZelEntity&) = delete;

    // Once-a-frame work of a visible entity.
    virtual void VisibleUpdate() {}
    // 0 culled, 1 visible, anything else visible and needing VisibleUpdate.
    virtual int CullTest(ViewPort& viewport, CameraGraphics& camera) {
        (void)viewport;
        (void)camera;
        return kCulled;
    }
    // Hands the entity's render instances to their nodes for this frame.
    virtual void SubmitRenderInstances() {}
    // Refreshes the cached values of the entity's render instances.
    virtual void UpdateCachedValues() = 0;
    virtual void Update() {}

    uint8_t Flags() const { return m_flags; }
    bool HasFlag(Flag flag) const { return (m_flags & flag) != 0; }
    // The frame numbers (gFrameNum) of the last VisibleUpdate and the last
    // SubmitRenderInstances made by a list; 0 until the first.
    uint32_t VisibleUpdateStamp() const { return m_visibleUpdateStamp; }
    uint32_t RenderStamp() const { return m_renderStamp; }

protected:
    explicit ZelEntity(uint8_t flags) : m_flags(flags) {}

private:
    friend class SceneGraphEntityList;
    friend class DynamicEntityList;

    uint8_t m_flags;
    uint32_t m_visibleUpdateStamp = 0;
    uint32_t m_renderStamp = 0;
};
