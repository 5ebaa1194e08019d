#pragma once
// The screen wipe between the match's scenes: wipe 1 before a restart, 2
// before an automatic replay, 6 armed around a replay. Stand-in until the
// in-game display lands: a started wipe is over after its frames, which the
// frame steps; the state word, the pending word and the armed flag are kept
// for whoever reads them. The manager's entry count and its four slots, each
// a wipe file and a frame count, are set by the match overlay.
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

    static constexpr int kSlots = 4;
    struct Slot {
        const char* file = nullptr;
        int32_t frames = 0;
    };
    void SetEntryCount(int32_t entries) { m_entries = entries; }
    int32_t GetEntryCount() const { return m_entries; }
    void SetSlot(int slot, const char* file, int32_t frames) {
        if (slot >= 0 && slot < kSlots) m_slots[slot] = Slot{file, frames};
    }
    const Slot& GetSlot(int slot) const { return m_slots[slot & 3]; }
    void SetUp() { m_setUp = true; }
    bool IsSetUp() const { return m_setUp; }

private:
    int32_t m_wipe = 0;
    int32_t m_framesLeft = 0;
    int32_t m_starts = 0;
    int32_t m_state = 0;
    int32_t m_pending = 0;
    bool m_armed = false;
    int32_t m_armedWipe = 0;
    int32_t m_entries = 0;
    Slot m_slots[kSlots];
    bool m_setUp = false;
};
