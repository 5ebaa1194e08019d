#pragma once
// The crowd's short mood swings: an envelope rises to its level, holds and
// falls away again, counted in frames of the game clock; a mood channel
// combines up to four running envelopes into one clamped value.
#include <cstdint>

class CrowdEnvelope {
public:
    // Times in frames; a zero attack or release jumps.
    void Start(int level, int attack, int hold, int release, uint32_t startFrame);
    // The value at `frame`, truncated; 0 once it has ended (it then stops).
    int Value(uint32_t frame);
    void Stop() { m_active = 0; }
    bool IsActive() const { return m_active != 0; }

private:
    int32_t m_level = 0;
    int32_t m_attack = 0;
    int32_t m_hold = 0;
    int32_t m_release = 0;
    float m_riseSlope = 0.0f;
    float m_fallSlope = 0.0f;
    uint32_t m_startFrame = 0;
    int32_t m_active = 0;
};

class CrowdMoodChannel {
public:
    static constexpr int kSlots = 4;
    // Mode 1 averages the running envelopes, 2 adds them, 3 adds the
    // smallest and the largest; any other mode gives 0.
    enum Mode : int32_t { kAverage = 1, kSum = 2, kExtremes = 3 };

    CrowdMoodChannel(int mode, int maximum, int minimum) : m_mode(mode), m_maximum(maximum), m_minimum(minimum) {}

    // In the first free slot; false (dropped) when all four run.
    bool Start(int level, int attack, int hold, int release, uint32_t frame);
    // 0 with nothing running, else the combination clamped to the range.
    int Value(uint32_t frame);
    void Clear();
    int ActiveCount() const;

private:
    CrowdEnvelope m_envelopes[kSlots];
    int32_t m_mode;
    int32_t m_maximum;
    int32_t m_minimum;
};
