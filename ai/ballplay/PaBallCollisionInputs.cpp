/*
 * Binds the SWITCHPLAYER input to a handler that hands the struck player and the trigger to
 * SwitchToAnotherPlayer, returning its result.
 */
#include "ai/ballplay/PaBallCollision.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/PlayerInputs.h"

namespace Ai {

void PaBallCollision::RegisterInputHandlers(InputSet& set) {
    set.Bind("SWITCHPLAYER", this, &PaBallCollision::OnSwitchPlayerInput);
}

int32_t PaBallCollision::OnSwitchPlayerInput(InputTrigger* trigger) { return SwitchToAnotherPlayer(GetPlayer(), trigger); }

}  // namespace Ai
