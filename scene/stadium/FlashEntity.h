#pragma once
// The crowd's camera flashes: points taken from the crowd sections, each
// with a flash state in its fourth float (1.0 dark; lower values lit, the
// brightness falling as the value rises back to 1). A burst over a share of
// the points ramps up two points a frame, each point fading and, one time
// in ten, firing again; the burst's timer ends it with a fade. Flashes fade
// at the replay's speed. One instance; a stadium with no flash points makes
// none. The sprites' drawing is not built yet: the animation runs on its
// own.
#include <cstdint>
#include <vector>

#include "core/Vector3.h"

class FlashEntity {
public:
    static inline FlashEntity* m_pInstance = nullptr;
    static constexpr float kRampStep = 2.0f;
    static constexpr float kFadeStep = 0.2f;
    static constexpr float kDark = 1.0f;

    // The one flash entity of the points (null when there are none, or one
    // exists already: the second is refused and logged).
    static FlashEntity* Create(const std::vector<Vector3>& points);
    ~FlashEntity();
    FlashEntity(const FlashEntity&) = delete;
    FlashEntity& operator=(const FlashEntity&) = delete;

    // A burst lasting `frames` over `share` of the points.
    void SetEvent(uint32_t frames, float share);
    void Stop();
    // One frame of the animation at the replay's time scale (1 live).
    void Animate(float timeScale);

    int32_t GetPointCount() const { return int32_t(m_points.size()); }
    float GetState(int32_t i) const { return m_points[size_t(i)].w; }
    int32_t GetTarget() const { return m_target; }
    int32_t GetActive() const { return m_active; }
    float GetRamp() const { return m_ramp; }
    bool IsFading() const { return m_fading != 0; }
    bool IsRamping() const { return m_ramping != 0; }

private:
    explicit FlashEntity(const std::vector<Vector3>& points);

    std::vector<Vector3> m_points;
    int32_t m_timer = -1;
    int32_t m_target = 0, m_active = 0;
    float m_ramp = 0.0f;
    int32_t m_fading = 0, m_ramping = 0;
};
