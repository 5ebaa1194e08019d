#pragma once
// The roles of the player who has the ball: the possessor and the
// goalkeeper's possessor.
#include "ai/ballplay/BallUserRoles.h"

namespace Ai {

class PrPossessor : public PrBallUser {
public:
    explicit PrPossessor(Player* player, int32_t classId = CLASS_PRPOSSESSOR) : PrBallUser(player, classId) {}
};

class PrKeeperPossessor : public PrPossessor {
public:
    explicit PrKeeperPossessor(Player* player) : PrPossessor(player, CLASS_PRKEEPERPOSSESSOR) {}
};

}  // namespace Ai
