#pragma once
// The shooter's view of the goal mouth: where the shot starts from, which
// angles of the goal are open past the opponents, how a shot's speed turns
// into the speed the opponents must beat, and the normalised factors the
// shot scales its power by. Beside it, the shot's danger factors and the
// shot reports: how a finished shot is described to the rest of the game.
#include <cstddef>
#include <cstdint>

#include "ai/ballplay/IntervalList.h"
#include "core/Vector3.h"

namespace Ai {

class BallUserTactics;
class PaShot;
class Player;
class PlayerAction;

class ShotOpening {
public:
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    // The goal line x of the goal the player attacks, half the goal's width
    // and its bar height.
    static constexpr float kHalfGoalWidth = 3.66f;
    static constexpr float kBarHeight = 2.44f;

    ShotOpening(BallUserTactics* motion, PaShot* shot);
    ShotOpening(const ShotOpening&) = delete;
    ShotOpening& operator=(const ShotOpening&) = delete;

    // The origin: the attached shot's ball start, else the ball-use point.
    void SetOrigin();
    // The goal arc, the speed the opponents must beat, and the open arcs.
    void Update();
    void ComputeGoalArc();
    // The point on the goal line in the middle of the open arc holding the
    // target's heading (the first open arc when none holds it); the target
    // itself with no open arc.
    Vector3 ChooseOpenAim(const Vector3& target) const;
    // The shooter's run toward the goal, 0..1.
    float GetRunFactor() const;
    // The incoming ball's speed across the line to goal over 30 m/s, 0..1.
    float GetBallCrossFactor() const;
    // The share of the goal arc left open, 0..1 (0 before Update).
    float GetOpenShare() const;

    // How fast a shot of speed v is for the opponents who must reach it.
    static float EffectiveSpeed(float v);
    // The launch speed that reaches the point from the origin at 30 degrees;
    // 15 when none does.
    static float SpeedToReach(const Vector3& origin, const Vector3& point);

    void SetGround(bool on) { m_bGround = on ? 1 : 0; }
    // An opponent left out of the open arcs (none by default): the chooser
    // reads the goal left open by the outfield players alone.
    void SetExcluded(const Player* player) { m_pExcluded = player; }
    bool IsGround() const { return m_bGround != 0; }
    const Vector3& GetOrigin() const { return m_vOrigin; }
    const Vector3& GetGoal() const { return m_vGoal; }
    const Vector3& GetToGoal() const { return m_vToGoal; }
    float GetDistance() const { return m_fDistance; }
    float GetGoalArcStart() const { return m_fGoalArcStart; }
    float GetGoalArcEnd() const { return m_fGoalArcEnd; }
    const IntervalList& GetIntervals() const { return m_Intervals; }
    BallUserTactics* GetMotion() const { return m_pMotion; }

private:
    Player* GetPlayer() const;

    BallUserTactics* m_pMotion = nullptr;
    int32_t m_bGround = 0;
    IntervalList m_Intervals;
    float m_fGoalArcStart = 0.0f;
    float m_fGoalArcEnd = 6.28318531f;
    Vector3 m_vOrigin{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_vGoal{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_vToGoal{0.0f, 0.0f, 0.0f, 0.0f};
    float m_fDistance = 0.0f;
    PaShot* m_pShot = nullptr;
    const Player* m_pExcluded = nullptr;
    uint8_t m_bUpdated = 0;
};

// The four danger factors of a shot, each 0..1.
struct ShotDanger {
    float distance = 0.0f;
    float angle = 0.0f;
    float block = 0.0f;
    float pressure = 0.0f;
    float Product() const { return distance * angle * block * pressure; }
};

// The danger factors of a shot by the player from the ball toward the aim
// (the goal centre when the aim is the goal's): distance over 52 m, the
// angle off the pitch's long axis, players of both sides on the line
// nearer than the aim, opponents within 2 m of the ball.
ShotDanger RateShotDanger(const Player* shooter, const Vector3& ball, const Vector3& aim);

// The report's shot type: the contact kind and the distance decide, a pass
// found on the ball counts as a shot from it, nothing found is type 1.
int32_t ClassifyShot(const PlayerAction* action, float distance);
// The height zone of a reported point: 1 below 0.5 m, 2 up to 1.6 m, else 0.
int32_t ShotZoneForHeight(float height);

// The shot reports: the goal decision names the shooter; contacts, the
// out-of-play decision and the keeper report the ball's last shooter.
void EmitShotReport(int32_t outcome, Player* shooter, float value, const Vector3& point);
void EmitShotReportAt(int32_t outcome, float value, const Vector3& point);

}  // namespace Ai
