#pragma once
// The per-player receiver of a reception.
#include <cstdint>

namespace Ai {

class PlayerAction;

// The per-player receiver: its flags and the action it runs.
class Receiver {
public:
    uint32_t* Flags();
    PlayerAction* GetCurrAction();

    void SetCurrAction(PlayerAction* action) { m_pAction = action; }

private:
    uint32_t m_flags = 0;
    PlayerAction* m_pAction = nullptr;
};

}  // namespace Ai
