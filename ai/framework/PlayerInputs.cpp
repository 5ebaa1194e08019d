// The input events every player role binds, and the player switch they share
// with the actions that bind it.
#include "ai/framework/PlayerInputs.h"

#include "ai/framework/AiController.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"

namespace Ai {

int32_t SwitchToAnotherPlayer(Player* current, InputTrigger* trigger) {
    Controller* controller = trigger ? trigger->GetController() : nullptr;
    Team* team = current ? current->GetTeam() : nullptr;
    // A controller that has already moved on to someone else is left where it is, so a stale
    // trigger cannot move it again.
    if (!controller || !team || controller->GetPlayer() != current) return 0;
    const float* d = trigger->GetDirectionRecorded();
    // Passes on the x and z of the recorded direction; element 1 is not used.
    team->AttachControllerToSelectedPlayer(controller, 0, d[0], d[2]);
    // Whether the controller moved is told by comparing its player after the call.
    return controller->GetPlayer() != current ? 1 : 0;
}

void PlayerRole::RegisterInputHandlers(InputSet& set) {
    set.Bind("SPRINT", this, &PlayerRole::OnSprintInput);
    set.Bind("SWITCHPLAYER", this, &PlayerRole::OnSwitchPlayerInput);
}

int32_t PlayerRole::OnSprintInput(InputTrigger* trigger) {
    (void)trigger;
    return RequestSprint();
}

int32_t PlayerRole::OnSwitchPlayerInput(InputTrigger* trigger) { return SwitchToAnotherPlayer(GetPlayer(), trigger); }

}  // namespace Ai
