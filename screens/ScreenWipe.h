#pragma once
// The screen wipe between the match's scenes: wipe 1 before a restart, 2
// before an automatic replay, 6 armed around a replay. Stand-in until the
// in-game display lands: a started wipe is over after its frames, which the
// frame steps; the state word, the pending word and the armed flag are kept
// for whoever reads them.
#include <cstdint>

class ScreenWipe {
public:
    // Frames a wipe runs.
    static constexpr int32_t kFrames = 20;

    static ScreenWipe& Instance();

    void Start(int32_t wipe);
    // The frame's step.
    void Update();
    bool IsOver() const { return m_framesLeft <= 0; }
    int32_t GetCurrentWipe() const { return m_wipe; }
    int32_t GetStartCount() const { return m_starts; }

    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    int32_t GetPending() const { return m_pending; }
    void SetPending(int32_t pending) { m_pending = pending; }
    bool IsArmed() const { return m_armed; }
    // Arms the wipe shown when the armed state ends (6 around a replay).
    void Arm(int32_t wipe) {
        m_armed = true;
        m_armedWipe = wipe;
    }
    void Disarm() { m_armed = false; }
    int32_t GetArmedWipe() const { return m_armedWipe; }
    void Reset() { *this = ScreenWipe(); }

private:
    int32_t m_wipe = 0;
    int32_t m_framesLeft = 0;
    int32_t m_starts = 0;
    int32_t m_state = 0;
    int32_t m_pending = 0;
    bool m_armed = false;
    int32_t m_armedWipe = 0;
};
