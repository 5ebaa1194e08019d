#pragma once
// Where a player was, how he moved and how he faced over the last half
// second or so: a ring of 8 samples taken every 0.08 s of AI time. The
// derived velocities are computed at most once a frame and cached.
#include <cstdint>

#include "core/Vector3.h"

namespace Ai {

// What the history samples from its character.
class MotionOwner {
public:
    virtual ~MotionOwner() = default;
    virtual Vector3 GetPosition() const = 0;
    // The unit facing direction of the movement.
    virtual Vector3 GetDirection() const = 0;
    virtual Vector3 GetOrientation() const = 0;
    virtual float GetSpeed() const = 0;
};

class MotionHistory {
public:
    static constexpr int32_t kSampleCount = 8;
    static constexpr float kSampleInterval = 0.08f;

    explicit MotionHistory(const MotionOwner* owner) : m_pOwner(owner) {}

    // Once a frame, with the AI time: forgets the cached values and records a
    // sample when none exists yet or 0.08 s have passed since the last.
    void Update(float aiTime);

    // Ring index of the sample taken about that long ago (the newest for 0 or
    // less than has passed since it, the oldest for longer than the history
    // holds); -1 with no samples.
    int32_t GetSampleAgo(float seconds, float aiTime) const;
    // With no samples, the character's present position or orientation.
    Vector3 GetPositionAgo(float seconds, float aiTime) const;
    Vector3 GetOrientationAgo(float seconds, float aiTime) const;

    // The mean of the stored velocities.
    const Vector3& GetAverageVelocity() const;
    // Between the two newest positions.
    const Vector3& GetLatestVelocity() const;
    float GetLatestSpeedValue() const;

    int32_t GetCount() const { return m_count; }
    int32_t GetNewest() const { return m_newest; }
    float GetLastSampleTime() const { return m_lastSampleTime; }
    float GetInterval() const { return m_interval; }
    const Vector3& GetPosition(int32_t index) const { return m_positions[index]; }
    const Vector3& GetVelocity(int32_t index) const { return m_velocities[index]; }
    const Vector3& GetOrientation(int32_t index) const { return m_orientations[index]; }

private:
    Vector3 PresentVelocity() const { return m_pOwner->GetDirection() * m_pOwner->GetSpeed(); }
    void Record(float aiTime);

    Vector3 m_positions[kSampleCount];
    Vector3 m_velocities[kSampleCount];
    Vector3 m_orientations[kSampleCount];
    const MotionOwner* m_pOwner;
    int32_t m_count = 0;
    int32_t m_newest = 0;
    float m_lastSampleTime = 0.0f;
    float m_interval = 0.0f;
    mutable Vector3 m_latestVelocity;
    mutable bool m_latestVelocityValid = false;
    mutable float m_latestSpeed = 0.0f;
    mutable bool m_latestSpeedValid = false;
    mutable Vector3 m_averageVelocity;
    mutable bool m_averageVelocityValid = false;
};

}  // namespace Ai
