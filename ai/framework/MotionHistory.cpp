/*
 * Keeps a fixed ring of recent positions, velocities and orientations of one owner and answers
 * questions about its recent past. Update runs first in a frame: it marks the derived values stale
 * and may call Record, which moves m_newest on by one slot. The look-back getters turn a time into
 * a ring slot through GetSampleAgo, while the velocity getters compute on first request and reuse
 * the result until the next Update.
 */
#include "ai/framework/MotionHistory.h"

namespace Ai {

void MotionHistory::Update(float aiTime) {
    m_latestVelocityValid = false;
    m_latestSpeedValid = false;
    m_averageVelocityValid = false;
    if (m_count == 0 || aiTime - m_lastSampleTime >= kSampleInterval) Record(aiTime);
}

void MotionHistory::Record(float aiTime) {
    m_newest = (m_newest + 1) % kSampleCount;
    m_positions[m_newest] = m_pOwner->GetPosition();
    m_velocities[m_newest] = PresentVelocity();
    m_orientations[m_newest] = m_pOwner->GetOrientation();
    if (m_count < kSampleCount) ++m_count;
    // For the first sample this is no real interval, as there is no predecessor. GetLatestVelocity
    // does not divide by it until two samples exist, and by then it is at least 0.08.
    m_interval = aiTime - m_lastSampleTime;
    m_lastSampleTime = aiTime;
}

int32_t MotionHistory::GetSampleAgo(float seconds, float aiTime) const {
    if (m_count == 0) return -1;
    const float beforeNewest = seconds - (aiTime - m_lastSampleTime);
    int32_t steps = 0;
    if (beforeNewest > 0.0f) {
        // Rounds towards the older sample: 0.15 s back with the newest sample 0.05 s old leaves
        // 0.10 s, and 0.10 / 0.08 cut to 1, plus 1, gives 2 steps.
        steps = int32_t(beforeNewest / kSampleInterval) + 1;
        if (steps > m_count - 1) steps = m_count - 1;
    }
    const int32_t index = m_newest - steps;
    return index < 0 ? index + kSampleCount : index;
}

Vector3 MotionHistory::GetPositionAgo(float seconds, float aiTime) const {
    const int32_t index = GetSampleAgo(seconds, aiTime);
    return index < 0 ? m_pOwner->GetPosition() : m_positions[index];
}

Vector3 MotionHistory::GetOrientationAgo(float seconds, float aiTime) const {
    const int32_t index = GetSampleAgo(seconds, aiTime);
    return index < 0 ? m_pOwner->GetOrientation() : m_orientations[index];
}

const Vector3& MotionHistory::GetAverageVelocity() const {
    if (!m_averageVelocityValid) {
        if (m_count == 0) {
            m_averageVelocity = PresentVelocity();
        } else {
            Vector3 sum;
            for (int32_t i = 0; i < m_count; ++i) {
                const int32_t index = (m_newest - i + kSampleCount) % kSampleCount;
                sum += m_velocities[index];
            }
            m_averageVelocity = sum * (1.0f / float(m_count));
        }
        m_averageVelocityValid = true;
    }
    return m_averageVelocity;
}

const Vector3& MotionHistory::GetLatestVelocity() const {
    if (!m_latestVelocityValid) {
        if (m_count < 2) {
            m_latestVelocity = PresentVelocity();
        } else {
            const int32_t previous = (m_newest + kSampleCount - 1) % kSampleCount;
            const Vector3 moved = m_positions[m_newest] - m_positions[previous];
            m_latestVelocity = Vector3(moved.x / m_interval, moved.y / m_interval, moved.z / m_interval);
        }
        m_latestVelocityValid = true;
    }
    return m_latestVelocity;
}

float MotionHistory::GetLatestSpeedValue() const {
    if (!m_latestSpeedValid) {
        m_latestSpeed = GetLatestVelocity().Length();
        m_latestSpeedValid = true;
    }
    return m_latestSpeed;
}

}  // namespace Ai
