#pragma once
#include <cstdint>

namespace Ai {

class InputTrigger;
class Player;

// "SWITCHPLAYER": the controller that fired moves from the player it drives
// to the one the team's roles offer; 1 when it moved.
int32_t SwitchToAnotherPlayer(Player* current, InputTrigger* trigger);

}  // namespace Ai
