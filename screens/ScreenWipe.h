#pragma once
// The screen-wipe manager as the match overlay sets it up. Stand-in until
// the in-game display lands: its entry count and four slots, each a wipe
// file and a frame count. No wipe is drawn.
#include <cstdint>

class ScreenWipe {
public:
    static constexpr int kSlots = 4;
    struct Slot {
        const char* file = nullptr;
        int32_t frames = 0;
    };

    explicit ScreenWipe(int32_t entries) : m_entries(entries) {}

    void SetSlot(int slot, const char* file, int32_t frames) {
        if (slot >= 0 && slot < kSlots) m_slots[slot] = Slot{file, frames};
    }
    const Slot& GetSlot(int slot) const { return m_slots[slot & 3]; }
    void SetUp() { m_setUp = true; }
    bool IsSetUp() const { return m_setUp; }
    int32_t GetEntryCount() const { return m_entries; }

private:
    int32_t m_entries;
    Slot m_slots[kSlots];
    bool m_setUp = false;
};
