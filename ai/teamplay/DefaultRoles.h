#pragma once
// Normal play's stand-in roles until team play's and goalkeeping's own land:
// the player makes for his place, running while it is far and walking the
// last metres, and stands there; a new team role gives him his role afresh.
// The defending and attacking default roles (PRDEFAULTDEF, PRDEFAULTATT) are
// made here by class id; the keeper's (PRKEEPER) gives its own place.
#include <cstdint>

#include "ai/framework/PlayerRole.h"

namespace Ai {

class Player;

class PrPlaceRole : public PlayerRole {
public:
    PrPlaceRole(Player* player, int32_t classId);
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;
    void Update() override;

private:
    // The pace of the movement he was last asked for (0: standing).
    float m_pace = 0.0f;
};

}  // namespace Ai
