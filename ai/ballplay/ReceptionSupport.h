#pragma once
// What the reception code asks of the match around it: the AI ball and its
// prediction, the newest touch, the frame's length, and the few questions
// for team play and goalkeeping.
#include <cstdint>

#include "core/Vector3.h"

namespace Ai {

class Ball;
class Player;
class PlayerAction;
class PrReceiver;

namespace reception {

Ball* GetBall();
Vector3 BallPosition();
// A predicted sample as a point (w 1).
Vector3 SamplePoint(int32_t sample);
// The newest action of the ball's touch history, or null.
PlayerAction* NewestTouch();
float FrameTime();
inline Vector3 Ground(Vector3 v) {
    v.y = 0.0f;
    v.w = 0.0f;
    return v;
}
// The ground-plane unit vector, zero for a zero vector.
Vector3 GroundUnit(const Vector3& v);
float GroundDistance(const Vector3& a, const Vector3& b);
// Whether the role holds a previous request.
bool RoleHasPreviousRequest(const PrReceiver* role);
// The player's nearest opponent, from team play.
Player* FindNearestOpponent(const Player* player);
// Tied up by a tackle or blocking a shot, from team play.
bool IsTackledOrBlockingShot(const Player* player);

}  // namespace reception
}  // namespace Ai
