#pragma once
// The per-player receiver of a reception.
#include <cstdint>

namespace Ai {

class PlayerAction;

// The per-player receiver: its flags and the action it runs.
class Receiver {
public:
    // The entry's marks, one bit of the flags each: the first block's bytes
    // 0-15, then the second block's.
    enum Mark : int32_t {
        kPrimary = 0,
        kRunDirection = 4,
        kSpecialMove = 5,
        kKnockAhead = 6,
        kOwnAction = 8,
        kOneTwoRunner = 9,
        kGround = 10,
        kClaimed = 11,
        kLost = 12,
        kAttached = 16,
        kDone = 18,
        kArrived = 19,
        kQuick = 20,
        kFreeRequest = 21,
    };

    uint32_t* Flags();
    PlayerAction* GetCurrAction();

    void SetCurrAction(PlayerAction* action) { m_pAction = action; }
    bool HasMark(int32_t mark) const { return (m_flags >> mark & 1u) != 0; }
    void SetMark(int32_t mark, bool on) { m_flags = on ? m_flags | 1u << mark : m_flags & ~(1u << mark); }
    // The AI time by which the player can be at the intercept point.
    float GetArrivalTime() const { return m_arrivalTime; }
    void SetArrivalTime(float time) { m_arrivalTime = time; }

private:
    uint32_t m_flags = 0;
    PlayerAction* m_pAction = nullptr;
    float m_arrivalTime = 9e20f;
};

}  // namespace Ai
