#pragma once
// The players other than the taker at a free kick: the plain free-kick role
// (also the wall's members'), the involved role on a play-file spot, the
// marker on an attacker's spot and the goalkeeper's free-kick role. They are
// the set-piece roles with the wall taken into account and their own rule
// for returning to open play.
#include <cstdint>

#include "ai/setpieces/SetPieceRoles.h"

namespace Ai {

class TrFreeKick;

class PrFreeKick : public PrSetPiece {
public:
    // A wall member may leave this long after the ball's last launch
    // (longer for a lofted one).
    static constexpr float kWallRelease = 0.3f;
    static constexpr float kWallReleaseLofted = 0.4f;

    explicit PrFreeKick(Player* player);
    void Enter() override;
    void Exit() override;
    int32_t UpdateUserControlled() override;
    void Update() override;
    int32_t OnCharacterCollision(Character* other) override {
        (void)other;
        return 0;
    }
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override;
    // A wall member cannot be switched to.
    int32_t CanChangeRole(int32_t roleId) override;

    // The in-wall flag is the behaviour's fourth flag, which the player's
    // collision priority, controllability, reception and deflection read.
    bool IsInWall() const { return GetFourthFlag(); }
    void SetInWall(bool on) { SetFourthFlag(on); }
    // Whether the wall has been released: in phase 2 once the ball's last
    // launch is more than 0.3 s (0.4 s lofted) old; before, only while the
    // state is at most one frame old.
    static bool IsWallReleased();
};

class PrFreeKickInvolved : public PrSetPieceInvolved {
public:
    explicit PrFreeKickInvolved(Player* player);
    void Update() override;
    int32_t OnCharacterCollision(Character* other) override {
        (void)other;
        return 0;
    }
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override;
};

class PrFreeKickMarker : public PrSetPieceMarker {
public:
    explicit PrFreeKickMarker(Player* player);
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override;
};

class PrFreeKickKeeper : public PrSetPieceKeeper {
public:
    explicit PrFreeKickKeeper(Player* player);
    // Placed on his line by the ball's angle; the last step direction is
    // forgotten, so that the first step of this free kick counts.
    void Enter() override;
    int32_t UpdateUserControlled() override;
    void Update() override;
    // The wall's stepping: he steps the other way along his line.
    void Step(int32_t direction);

    // His place for a ball: 1 m off his line; straight on, 0.08 of the goal
    // width times f away from the ball's side; wide, half the goal width
    // less 1.7 m on the ball's side.
    static Vector3 KeeperPlace(const Vector3& ball, float goalLineX, float otherGoalX, float goalWidth);
    const Vector3& GetPlace() const { return m_place; }
    float GetStepTimer() const { return m_stepTimer; }
    static int32_t GetLastStepDirection();
    static void ResetLastStepDirection();

private:
    Vector3 m_place{0.0f, 0.0f, 0.0f, 1.0f};
    float m_stepTimer = 9e20f;
};

}  // namespace Ai
