/*
 * Answers small questions about the match for the reception and shot code: where the ball is or
 * will be, who touched it last, and distances on the ground plane with height ignored. The ball
 * queries go through GetBall and fall back to the zero point or null when there is no game; team
 * play answers the last two.
 */
#include "ai/ballplay/ReceptionSupport.h"

#include <cmath>

#include "ai/ballplay/ReceiverRoles.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Player.h"

namespace Ai::reception {

Ball* GetBall() { return Game::m_pInstance ? &Game::m_pInstance->GetBall() : nullptr; }

Vector3 BallPosition() {
    const Ball* ball = GetBall();
    if (!ball) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const BallVec p = ball->GetPhysics().GetPosition();
    return Vector3(p.x, p.y, p.z, 1.0f);
}

Vector3 SamplePoint(int32_t sample) {
    const Ball* ball = GetBall();
    // A negative sample means no prediction, so the ball's present position is used; the upper
    // bound is the caller's to keep.
    if (!ball || sample < 0) return BallPosition();
    const BallVec& p = ball->GetPhysics().Samples()[sample];
    return Vector3(p.x, p.y, p.z, 1.0f);
}

PlayerAction* NewestTouch() {
    const Ball* ball = GetBall();
    if (!ball) return nullptr;
    const BallTouchList& touches = ball->GetLastTouchers();
    return touches.GetCount() > 0 ? touches.GetAt(0) : nullptr;
}

float FrameTime() { return GameServices::Program().GetSecondsPerFrame(); }

Vector3 GroundUnit(const Vector3& v) {
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    // Lengths up to 1e-6 give the zero vector, which avoids a division by zero.
    if (length <= 1e-6f) return Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    return Vector3(v.x / length, 0.0f, v.z / length, 0.0f);
}

float GroundDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool RoleHasPreviousRequest(const PrReceiver* role) { return role && role->GetPreviousRequest(); }

Player* FindNearestOpponent(const Player* player) { return GameServices::TeamPlay().FindNearestOpponent(player); }

bool IsTackledOrBlockingShot(const Player* player) { return GameServices::TeamPlay().IsTackledOrBlockingShot(player); }

}  // namespace Ai::reception
