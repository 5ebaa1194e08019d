#pragma once
// What a match draws through: its light sets, its three render graphs (the
// match's, the special one drawn after it, the shadow map's) and the
// stadium's scene graph, built with the match and released in reverse; and
// the three steps of a frame: both graphs cleared as the in-game update
// begins, the scene culled into them by the scene pass, and the graphs drawn
// into one draw list queued on the main-area viewport after the update.
#include <cstdint>

#include "render/RenderGraph.h"
#include "render/SkinnedBatches.h"

class BallShadowEntity;
class CharacterWardrobe;
class SceneGraph;
class ViewPort;
struct LightingConditions;

// Per-frame figures over a match, for its end.
struct InGameSceneCounts {
    uint64_t frames = 0;      // frames drawn
    uint64_t skipped = 0;     // frames left undrawn for want of packet heap
    uint64_t culls = 0;       // scene-graph culls (with or without the visible update)
    uint64_t listBytes = 0;   // draw-list bytes queued
    uint64_t markers = 0;     // player markers drawn
    uint64_t skidMarks = 0;   // skid marks drawn (each frame's marks summed)
    uint64_t shaded = 0;      // characters filed in the stadium's shadow (each frame's summed)
    RenderGraphCounts graphs; // both drawn graphs
};

class InGameScene {
public:
    // The packet heap a frame's list is given at least (a live match frame
    // takes about 10 KB; close shots with every head and hair near take far
    // more, so the largest list drawn so far, with some room, counts too).
    static constexpr uint32_t kDrawReserve = 0x20000;
    static constexpr uint32_t kDrawMargin = 0x4000;

    // Loads the light sets, the render graphs from "resources\", then the
    // scene graph from the stadium folder's "Entity.xml" and its props from
    // "Props.xml", and the characters' wardrobe.
    InGameScene(const char* stadiumFolder, const LightingConditions& lighting);
    ~InGameScene();
    InGameScene(const InGameScene&) = delete;
    InGameScene& operator=(const InGameScene&) = delete;

    // After the shader ids are made: the graphs' and the entities' cached
    // sort keys and pass flags.
    void UpdateCachedValues();
    // Both graphs emptied of the last frame's instances.
    void ClearInstances();
    // The scene culled against the current camera through the main-area
    // viewport (updateVisible clear: the frozen picture's cull, which leaves
    // the entities' visible stamps alone); its entities file their
    // instances. Without a camera or a viewport nothing is culled.
    void Cull(bool updateVisible);
    // The draw list opened on the packet heap with the camera, clip and fog
    // blocks, the main area cleared to the sky's colour and the far depth
    // (until a sky is drawn, nothing else covers the last picture), the
    // normal and then the special graph drawn, the list queued on the
    // target viewport (the main area's until one is set). Without a camera,
    // a viewport or a packet heap nothing is drawn.
    void Draw();
    // The viewport the frame's list is queued on: one of the main area's
    // size (the camera and the cull keep the main area's).
    void SetTarget(ViewPort* viewPort) { m_target = viewPort; }

    InGameSceneCounts Counts() const;
    // The clear colour of the conditions (R in the low byte).
    static uint32_t SkyColour(const LightingConditions& lighting);
    RenderGraph& Normal() { return m_normal; }
    RenderGraph& Special() { return m_special; }
    SceneGraph& Scene() { return *m_scene; }
    // The frame's skinned-model batches, filed in the normal graph's
    // "EntityNode": cleared with the instances, prepared before the draw.
    HardSkinnedBatch& HardBatch() { return m_hardBatch; }
    SoftSkinnedBatch& SoftBatch() { return m_softBatch; }
    // The players and officials dressed and filed into the batches (after
    // the characters' cull); returns those on screen.
    int32_t FileCharacters();
    const CharacterWardrobe& Wardrobe() const { return *m_wardrobe; }
    // The match's mowing-stripe pattern (-1: none), drawn over the grass on
    // the AI's pitch.

private:
    RenderGraph m_normal;
    RenderGraph m_special;
    SceneGraph* m_scene = nullptr;
    uint32_t m_skyColour;
    InGameSceneCounts m_counts;
    uint32_t m_largestList = 0;  // bytes of the largest frame list drawn
    HardSkinnedBatch m_hardBatch;
    SoftSkinnedBatch m_softBatch;
    CharacterWardrobe* m_wardrobe = nullptr;
    BallShadowEntity* m_ballShadow = nullptr;
    ViewPort* m_target = nullptr;
};
