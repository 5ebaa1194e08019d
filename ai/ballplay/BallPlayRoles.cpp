// The ball-collision action, made by class id when the ball strikes a player.
// Stand-in until ball play lands.
#include "ai/ballplay/PaBallCollision.h"
#include "ai/framework/Player.h"

namespace Ai {

namespace {

Object* MakeBallCollision(void* owner) { return new PaBallCollision(static_cast<Player*>(owner)); }

ClassRecord gBallCollisionRecord(CLASS_PABALLCOLLISION, &MakeBallCollision);

}  // namespace

}  // namespace Ai
