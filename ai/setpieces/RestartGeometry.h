#pragma once
// Ground-plane helpers the restarts share: where the ball lies, directions
// between points and turns about the vertical axis.
#include <cmath>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiGame.h"
#include "core/Vector3.h"

namespace Ai::Restart {

// The ball on the ground (y 0), or the centre spot without a game.
inline Vector3 BallOnGround() {
    const Game* game = Game::m_pInstance;
    if (!game) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const BallVec b = game->GetBall().GetPhysics().GetPosition();
    return Vector3(b.x, 0.0f, b.z, 1.0f);
}

inline float GroundDistanceSquared(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The ball where it is, height included.
inline Vector3 BallPosition() {
    const Game* game = Game::m_pInstance;
    if (!game) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const BallVec b = game->GetBall().GetPhysics().GetPosition();
    return Vector3(b.x, b.y, b.z, 1.0f);
}

inline float GroundDistance(const Vector3& a, const Vector3& b) { return std::sqrt(GroundDistanceSquared(a, b)); }

// The vector's unit ground direction; +x for a vector without one.
inline Vector3 GroundUnit(const Vector3& v) {
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    return length > 1e-6f ? Vector3(v.x / length, 0.0f, v.z / length, 0.0f) : Vector3(1.0f, 0.0f, 0.0f, 0.0f);
}

// The unit ground direction from one point to another; +x when they meet.
inline Vector3 GroundDirection(const Vector3& from, const Vector3& to) {
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    return length > 1e-4f ? Vector3(dx / length, 0.0f, dz / length, 0.0f) : Vector3(1.0f, 0.0f, 0.0f, 0.0f);
}

// (x, z) turned by a: (x cos a - z sin a, x sin a + z cos a).
inline Vector3 TurnAboutVertical(const Vector3& v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return Vector3(v.x * c - v.z * s, v.y, v.x * s + v.z * c, v.w);
}

}  // namespace Ai::Restart

namespace Ai {
class Player;
}

namespace Ai::Restart {

// A taker's run-up: he walks to his striking place, kReach behind the ball
// against the kick's direction; placed there (place) when he has not
// reached it by the time he kicks. Answers whether he stands there.
constexpr float kStrikeBehind = 0.6f;
constexpr float kStrikeReach = 1.0f;
bool RunUpToBall(Player& taker, const Vector3& kickDirection, bool place);

}  // namespace Ai::Restart
