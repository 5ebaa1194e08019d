#pragma once
// The game clock: frames shown and game time, advanced once a frame by the
// frame loop after the vertical-blank wait.
#include <cstdint>

class Clock {
public:
    // One frame more, and 1 / framesPerSecond seconds more of game time
    // (integer 16.16 step, so 50 and 60 frames a second both drift a little
    // below real time). framesPerSecond is the frame-rate setting.
    void Tick(int framesPerSecond);
    void Reset() {
        m_frameCount = 0;
        m_gameTime = 0;
    }

    uint32_t GetFrameCount() const { return m_frameCount; }
    // Tools without a frame loop give the count the clock seeds take.
    void SetFrameCount(uint32_t count) { m_frameCount = count; }
    // Seconds in 16.16 fixed point; wraps after about 18 hours.
    uint32_t GetGameTimeFixed() const { return m_gameTime; }
    float GetGameTimeSeconds() const { return static_cast<float>(m_gameTime) / 65536.0f; }

    static Clock m_Instance;

private:
    uint32_t m_frameCount = 0;
    uint32_t m_gameTime = 0;
};
