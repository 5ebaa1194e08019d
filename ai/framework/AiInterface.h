#pragma once
// The match AI's read-only facade. Stand-in until the match AI lands: with no
// match running, no player has a pad.
#include <cstdint>

namespace Ai {

class Interface {
public:
    // Pad index of the controller driving the player of the team, -1 when none.
    static int GetControllingPad(int16_t playerId, int team) {
        (void)playerId;
        (void)team;
        return -1;
    }
};

}  // namespace Ai
