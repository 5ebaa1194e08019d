/*
 * Turns crowd mood triggers into levels that rise, hold and fall over frames, and combines the
 * overlapping ones of a channel into one clamped value. Asking for a value is also what retires a
 * finished envelope, and Start can only take a retired or stopped one.
 */
#include "scene/crowd/CrowdEnvelope.h"

#include <algorithm>

void CrowdEnvelope::Start(int level, int attack, int hold, int release, uint32_t startFrame) {
    m_level = level;
    m_attack = attack;
    m_hold = hold;
    m_release = release;
    // The test avoids dividing by zero when a stage has no frames.
    m_riseSlope = attack != 0 ? static_cast<float>(level) / static_cast<float>(attack) : static_cast<float>(level);
    m_fallSlope = release != 0 ? static_cast<float>(level) / static_cast<float>(release) : static_cast<float>(level);
    m_startFrame = startFrame;
    m_active = 1;
}

int CrowdEnvelope::Value(uint32_t frame) {
    if (!m_active) return 0;
    const int64_t a = static_cast<int64_t>(frame) - static_cast<int64_t>(m_startFrame);
    // Level 40 with attack 10, hold 20 and release 40 gives 20 at frame 5, 40 from 10 to 29, 20 at
    // 50, and ends at 70.
    if (a < m_attack) return static_cast<int>(static_cast<float>(a) * m_riseSlope);
    if (a < int64_t{m_attack} + m_hold) return m_level;
    const int64_t end = int64_t{m_attack} + m_hold + m_release;
    if (a < end) return static_cast<int>(static_cast<float>(end - a) * m_fallSlope);
    m_active = 0;
    return 0;
}

// Returns false and drops the trigger when all envelopes are busy.
bool CrowdMoodChannel::Start(int level, int attack, int hold, int release, uint32_t frame) {
    for (CrowdEnvelope& e : m_envelopes)
        if (!e.IsActive()) {
            e.Start(level, attack, hold, release, frame);
            return true;
        }
    return false;
}

int CrowdMoodChannel::Value(uint32_t frame) {
    int count = 0, sum = 0, smallest = 0, largest = 0;
    for (CrowdEnvelope& e : m_envelopes) {
        if (!e.IsActive()) continue;
        const int v = e.Value(frame);
        if (!e.IsActive()) continue;  // ended at this frame
        smallest = count == 0 ? v : std::min(smallest, v);
        largest = count == 0 ? v : std::max(largest, v);
        sum += v;
        ++count;
    }
    // Returns 0 unclamped, even if m_minimum is higher.
    if (count == 0) return 0;
    int value = 0;
    switch (m_mode) {
        case kAverage: value = sum / count; break;
        case kSum: value = sum; break;
        // Values -10, 5 and 30 give 20; those in between don't count.
        case kExtremes: value = smallest + largest; break;
        default: value = 0; break;
    }
    return std::clamp(value, m_minimum, m_maximum);
}

void CrowdMoodChannel::Clear() {
    for (CrowdEnvelope& e : m_envelopes) e.Stop();
}

// Includes envelopes whose time is up until Value is next called.
int CrowdMoodChannel::ActiveCount() const {
    int count = 0;
    for (const CrowdEnvelope& e : m_envelopes) count += e.IsActive() ? 1 : 0;
    return count;
}
