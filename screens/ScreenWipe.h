#pragma once
// The screen wipe over the cuts of the match. Stand-in: a started wipe is
// over after a few frames; its state word and armed flag are kept.
#include <cstdint>

class ScreenWipe {
public:
    static ScreenWipe& Instance();
    void Start(int32_t wipe) { m_wipe = wipe, m_frames = 10; }
    void Update() {
        if (m_frames > 0) --m_frames;
    }
    bool IsOver() const { return m_frames == 0; }
    void SetState(int32_t state) { m_state = state; }
    int32_t GetState() const { return m_state; }
    void Arm(int32_t wipe) { m_armedWipe = wipe, m_armed = 1; }
    void Disarm() { m_armed = 0; }
    bool IsArmed() const { return m_armed != 0; }
    void ClearPending() { m_pending = 0; }

private:
    int32_t m_wipe = 0;
    int32_t m_frames = 0;
    int32_t m_state = 0;
    int32_t m_armedWipe = 0;
    int32_t m_armed = 0;
    int32_t m_pending = 0;
};
