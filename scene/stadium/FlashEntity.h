#pragma once
// The crowd's camera flashes: points taken from the crowd sections, each
// with a flash state in its fourth float (1.0 dark; lower values lit, the
// brightness falling as the value rises back to 1). A burst over a share of
// the points ramps up two points a frame, each point fading and, one time
// in ten, firing again; the burst's timer ends it with a fade. Flashes fade
// at the replay's speed. One instance; a stadium with no flash points makes
// none. Listed first and dynamic: the scene graph culls it every frame (it
// is always seen), its visible update runs the animation and the flash
// renderer (scene/stadium/FlashRenderer.h) draws the lit points.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Vector3.h"
#include "scene/entity/ZelEntity.h"

class FlashRenderer;
class RenderGraphNode;
class RenderInstance;

class FlashEntity : public ZelEntity {
public:
    static inline FlashEntity* m_pInstance = nullptr;
    static constexpr float kRampStep = 2.0f;
    static constexpr float kFadeStep = 0.2f;
    static constexpr float kDark = 1.0f;
    // The scene's type id of "FLASH", its priority in the scene graph.
    static constexpr uint32_t kPriority = 15;
    // The burst the crowd's kick-off and the cut-scenes ask for.
    static constexpr uint32_t kEventFrames = 800;
    // Metres between neighbouring points of a crowd section.
    static constexpr float kPointSpacing = 3.0f;

    // The one flash entity of the points (metres; null when there are none,
    // or one exists already: the second is refused and logged).
    static FlashEntity* Create(const std::vector<Vector3>& points);
    ~FlashEntity() override;

    // How fast the replay now playing runs (1 live); installed by the match,
    // 1 without one.
    using TimeScale = float (*)();
    static void SetTimeScale(TimeScale scale) { ms_timeScale = scale; }

    // Points over the pitch-facing slopes of crowd-section boxes (metres):
    // rows every kPointSpacing along the section and up from its pitch-side
    // foot to its top at the back, each nudged a little off the lattice;
    // taken from every section in turn.
    static std::vector<Vector3> PointsOverSections(const std::vector<Vector3>& lows, const std::vector<Vector3>& highs);
    // The points over the crowd sections loaded now (scene/CrowdFlares.h).
    static std::vector<Vector3> PointsOverCrowdSections();

    // A burst lasting `frames` over `share` of the points.
    void SetEvent(uint32_t frames, float share);
    void Stop();
    // One frame of the animation at the replay's time scale (1 live).
    void Animate(float timeScale);

    // The renderer that draws the lit points (null: none); its instance
    // goes to the render node (null: nothing is filed).
    void SetRenderer(FlashRenderer* renderer, RenderGraphNode* node);
    // Lit points (state below 1) now.
    int32_t CountLit() const;

    int32_t GetPointCount() const { return int32_t(m_points.size()); }
    const Vector3& GetPoint(int32_t i) const { return m_points[size_t(i)]; }
    float GetState(int32_t i) const { return m_points[size_t(i)].w; }
    int32_t GetTarget() const { return m_target; }
    int32_t GetActive() const { return m_active; }
    float GetRamp() const { return m_ramp; }
    bool IsFading() const { return m_fading != 0; }
    bool IsRamping() const { return m_ramping != 0; }
    int32_t GetBursts() const { return m_bursts; }

    // The animation at the replay's speed.
    void VisibleUpdate() override;
    int CullTest(ViewPort&, CameraGraphics&) override { return kVisibleNeedsUpdate; }
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;

private:
    explicit FlashEntity(const std::vector<Vector3>& points);

    static inline TimeScale ms_timeScale = nullptr;
    std::vector<Vector3> m_points;
    int32_t m_timer = -1;
    int32_t m_target = 0, m_active = 0;
    float m_ramp = 0.0f;
    int32_t m_fading = 0, m_ramping = 0;
    int32_t m_visible = 1;
    int32_t m_bursts = 0;
    std::unique_ptr<RenderInstance> m_instance;
};
