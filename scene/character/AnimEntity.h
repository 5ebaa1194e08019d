#pragma once
// The level-of-detail side of a skinned, skeleton-animated character: its
// levels (each with the descriptor that says which type of level it is and
// at what distances it may be shown), the minimum level, the distance
// measure written when it is submitted, the visible flag of its last cull
// (also whether its level counts against the type's budget), the hidden
// flag the cut-scenes set, and whether its models are ready to draw.
// AiAnimEntity derives from it; the level the LOD manager chose this frame
// is kept for the drawing.
#include <cstdint>
#include <vector>

#include "core/Vector3.h"

class XmlNode;

// One row of the descriptor table: the LOD type (the manager's budget
// index) and the distance range, in squared scene centimetres times the
// camera's zoom squared, both ends inclusive.
struct LodDescriptor {
    int32_t type;
    float greatest;
    float least;
};

class AnimEntity;

struct AnimLodLevel {
    AnimEntity* owner = nullptr;
    const LodDescriptor* descriptor = nullptr;
};

class AnimEntity {
public:
    // By the LOD element's ID; any other ID takes the last row.
    static constexpr LodDescriptor kLodDescriptors[4] = {
        {0, 490000.0f, 0.0f},     // 700 cm
        {1, 6250000.0f, 0.0f},    // 2500 cm
        {2, 56250000.0f, 0.0f},   // 7500 cm
        {3, 1.0e10f, 0.0f},
    };
    static const LodDescriptor& DescriptorForId(int32_t id);
    // A character's four levels, most detailed first.
    static constexpr int32_t kCharacterLodIds[4] = {0, 1, 2, 3};
    // Below this camera height (cm) a camera nearer than kLowCameraReach on
    // the ground sees through the body: the body is not drawn.
    static constexpr float kLowCameraHeight = 200.0f;
    static constexpr float kLowCameraReach = 80.0f;

    // One level per ID, in order.
    explicit AnimEntity(const std::vector<int32_t>& lodIds);
    // One level per "LOD" element of the description, by its "ID"; null
    // gives a character's four levels.
    explicit AnimEntity(const XmlNode* description);
    // Leaves the LOD manager's users when it goes between its submission
    // and the frame's levels.
    virtual ~AnimEntity();
    AnimEntity(const AnimEntity&) = delete;
    AnimEntity& operator=(const AnimEntity&) = delete;

    int32_t GetLodCount() const { return int32_t(m_levels.size()); }
    const AnimLodLevel& GetLodLevel(int32_t level) const { return m_levels[size_t(level)]; }
    // -1: the manager chooses by distance; n >= 0: it starts at level n and
    // ignores distances.
    int32_t GetMinimumLodLevel() const { return m_minimumLodLevel; }
    void SetMinimumLodLevel(int32_t level) { m_minimumLodLevel = level; }
    float GetLodDistance() const { return m_lodDistance; }
    bool IsVisible() const { return m_visible != 0; }
    void SetVisible(bool visible) { m_visible = visible ? 1 : 0; }

    // Cut-scenes hide an entity: it is neither updated nor drawn.
    void SetHidden(bool hidden) { m_hidden = hidden ? 1 : 0; }
    bool IsHiddenFlagSet() const { return m_hidden != 0; }

    // The models are ready: the entity may be submitted. A mesh added (or a
    // new dressing) clears it until InitialiseModels runs again.
    void InitialiseModels() { m_modelsInitialised = 1; }
    void MeshAdded() { m_modelsInitialised = 0; }
    bool AreModelsInitialised() const { return m_modelsInitialised != 0; }

    // Only with its models ready: the distance measure from the camera
    // (scene centimetres, zoom factor), the low-camera rule (the body is
    // not drawn), then the entity registers with the LOD manager. The level
    // of the last frame is forgotten first.
    void SubmitRenderInstances(const Vector3& cameraCm, float zoom);
    // The manager's choice for this frame.
    virtual void DrawLevel(int32_t level) { m_drawnLevel = level; }
    // The level given this frame; -1 when none (not submitted, or no level
    // had room).
    int32_t GetDrawnLevel() const { return m_drawnLevel; }
    void ForgetLevel() { m_drawnLevel = -1; }

    // The manager's order: the greater minimum level first, then the smaller
    // distance.
    static bool CompareForLod(const AnimEntity* a, const AnimEntity* b);

protected:
    // Where the entity stands, in scene centimetres.
    virtual Vector3 GetScenePositionCm() const = 0;

private:
    std::vector<AnimLodLevel> m_levels;
    int32_t m_minimumLodLevel = -1;
    float m_lodDistance = 0.0f;
    int32_t m_visible = 1;
    int32_t m_drawnLevel = -1;
    uint8_t m_hidden = 0;
    uint8_t m_modelsInitialised = 0;
};
