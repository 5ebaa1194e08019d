#pragma once
// The roles that carry out a marking duty handed out by the defensive
// cover: the marker (PRMARKER), the close marker of the player with the ball
// (PRPWBMARKER) and the defensive assister (PRDEFENSIVEASSISTER) who presses
// the carrier for a human defender. Each keeps the player moving to his
// cover's marking point and chooses between following and goal-side
// shadowing movements.
#include <cstdint>

#include "ai/framework/PlayerRole.h"
#include "core/Vector3.h"

namespace Ai {

class DefensiveCover;

class PrMarker : public PlayerRole {
public:
    // States.
    enum : int32_t { kUndecided = -1, kFollowing = 0, kPlain = 1, kGoalSide = 2 };

    explicit PrMarker(Player* player);
    int32_t UpdateUserControlled() override;
    void Update() override;
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override;
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;

    int32_t GetState() const { return m_state; }
    bool IsClose() const { return m_close != 0; }
    bool IsNear() const { return m_near != 0; }

    // Whether the marking point counts as close to the ball: within 15 m
    // (20 m when it already was) of the point 7.5 m goal-side of the ball.
    static bool TestClose(const Vector3& markingPoint, const Vector3& goalSidePoint, bool wasClose);
    // The goal-side test from the opponent through the marking point for the
    // state the marker is in.
    static bool TestGoalSide(const Vector3& opponent, const Vector3& markingPoint, const Vector3& player,
                             int32_t state);
    // The squared target tolerance.
    static float TargetTolerance(bool close, int32_t mode);
    // The radius within which he is near his marking point.
    static float NearRadius(bool close, bool nearBefore);

protected:
    PrMarker(Player* player, int32_t classId);
    void Decide(DefensiveCover& cover, bool targetChanged);
    void RequestMovementForState(DefensiveCover& cover);
    // Shadowing on the spot: the one-off shadow motion again, keeping the
    // ball in view while he marks the key attacker; the next decision starts
    // afresh.
    void RepeatShadowMotion(bool key);

    int32_t m_state = kUndecided;
    uint8_t m_key = 0;
    uint8_t m_close = 1;
    uint8_t m_near = 0;
    int32_t m_movementOption = 1;
    float m_decisionTime = -9e20f;
    float m_motionTime = -9e20f;
};

class PrPwbMarker : public PrMarker {
public:
    explicit PrPwbMarker(Player* player);
    void Enter() override;

protected:
    PrPwbMarker(Player* player, int32_t classId);
};

class PrDefensiveAssister : public PrPwbMarker {
public:
    explicit PrDefensiveAssister(Player* player);
};

}  // namespace Ai
