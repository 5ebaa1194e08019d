// Ball play's roles and actions that the AI's core makes by class id: the
// possessor role and the ball-collision action. Stand-ins until ball play
// lands.
#include "ai/ballplay/PaBallCollision.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"

namespace Ai {

namespace {

// The player who has the ball: stands with it until ball play decides more.
class PrPossessor : public PlayerRole {
public:
    explicit PrPossessor(Player* player) : PlayerRole(player) {
        if (const ClassRecord* record = Ai::GetClassRecord(CLASS_PRPOSSESSOR)) SetClassRecord(*record);
    }
    int32_t OnTeamRoleChange(TeamRole* teamRole) override {
        (void)teamRole;
        return 0;
    }
};

Object* MakePossessor(void* owner) { return new PrPossessor(static_cast<Player*>(owner)); }
Object* MakeBallCollision(void* owner) { return new PaBallCollision(static_cast<Player*>(owner)); }

ClassRecord gPossessorRecord(CLASS_PRPOSSESSOR, &MakePossessor);
ClassRecord gBallCollisionRecord(CLASS_PABALLCOLLISION, &MakeBallCollision);

}  // namespace

}  // namespace Ai
