#pragma once
// The shot: the one-shot action that strikes the ball at the goal. It works
// out where in the goal the player really aims, how hard, how high and with
// how much spin, how far off the execution goes for his skill, foot, body
// angle, the incoming ball and pressure; it plans the kicking motion and at
// the contact launches the ball, tells the defenders and reports the kick.
// The set-piece shot is the same strike from a dead ball with its own aim.
#include <cstdint>

#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/ShotOpening.h"
#include "ball/BallLaunch.h"
#include "core/Vector3.h"

namespace Ai {

class Player;

// What the opposing keeper can reach of a shot: eight heights (r0..r7,
// rising) and whether he gets there at all.
struct KeeperReach {
    bool canReach = false;
    float r[8] = {};
};
// The keeper's reach for a shot at the speed (-1: any speed), from his
// distances to his goal and to the ball and his body scale.
KeeperReach GetKeeperReach(const Player* keeper, const Vector3& ball, const Vector3& aim, float speed);

// Whether the aim-at-centre switch is on: kind 0 shots then measure their
// angle from the attacking direction rather than from the goal centre.
// Off from start-up.
bool IsAimAtCentre();
void SetAimAtCentre(bool on);

class PaShot : public PaOneTime {
public:
    static constexpr float kReverseAngle = 2.181662f;  // 125 degrees
    static constexpr float kReverseElevation = 0.5235988f;

    explicit PaShot(Player* player, int32_t classId = CLASS_PASHOT);
    ~PaShot() override;

    // ---- Set-ups (1 when the shot can be struck) ----
    // A shot at the target with a power 0..1 (0.25 and below is placed); a
    // non-zero kind (a human's aim) adds aim spread.
    int32_t SetTarget(const Vector3& target, float power, int32_t kind = 0);
    // A shot at an explicit point (a volley, a turned shot from a cross).
    int32_t SetTargetPoint(const Vector3& target, bool groundRequest);

    // ---- The action ----
    void Enter() override;
    void Exit() override;
    int32_t UpdateUserControlled() override;
    void Update() override;
    int32_t SetContactKind(int32_t kind) override;
    void MakeTrajectory() override;
    int32_t OnBallStrikeFrame(float first, float second) override;
    void Strike() override;
    void EmitBallKicked() override;
    virtual int32_t BuildPlan();
    virtual BallLaunch& GetLaunch() { return m_launch; }
    virtual int32_t BuildStandingPlan();
    virtual void PlanFlight();
    virtual int32_t GetHeightClass() const;

    // ---- Aim, accuracy, speed, height, spin ----
    void ChooseAimPoint();
    void ProjectAimOnGoalLine();
    void RateAccuracy();
    void SetPower(float power);
    void SetReverseSpeed();
    void ChooseHeight();
    void UpdateNoCurl();
    void ComputeSpin();
    void ComputeHeaderElevation();
    void ApplyDirectionError();
    void ClampToReachableArc();
    void LimitSpeedForContact();
    void ComputeExplicitTarget(const Vector3& target);
    int32_t PlanContact();
    float GetNormalisedKickSpeed() const;
    Vector3 LaunchVector() const;
    // The keeper-aware lob: true when it settled the flight.
    bool SolveLob(const Vector3& keeper, const Vector3& keeperVelocity, const KeeperReach& reach);

    // ---- Reports ----
    // The danger factors at the strike; their product.
    float RateDanger();
    float GetDangerFactors(ShotDanger& out) const;
    // Contact kind 6: 3.5 to 22 m from the goal centre; kind 5: 3 to 20 m;
    // any other kind anywhere.
    bool IsInShootingRange(const Vector3& point) const;
    static bool IsInShootingRange(int32_t contactKind, float distanceToGoal);

    // ---- The curves, for the set-ups and the opening ----
    // lo + KickPower x (hi - lo).
    static float KickPowerSpeed(float lo, float hi, float kickPower);
    // 24 m/s at 5 m up to the player's KickPowerSpeed (33, 40) at 35 m.
    static float DistanceSpeed(float distance, float kickPower);
    // The aim spread in half goal widths: 1.2 for a computer player, 1.2 to
    // 1.8 by the skill for a human one.
    static float AimSpread(float skill, bool human);
    // The lateral fraction -1..1 of an aim at the angle a off the reference.
    static float LateralFraction(float angle, bool reverse);
    // The elevation (degrees) and the speed factor of a shot of the power
    // with the low-elevation variance A (degrees).
    static float PowerElevation(float power, float lowElevation);
    static float PlacedSpeedFactor(float power);
    // The largest power (0..1) whose shot from the distance (m, on the
    // ground) still comes under the bar at the goal line when the striker's
    // accuracy lifts it as much as it can; 0 when none does.
    static float PowerUnderBar(float distance, float kickPower, float accuracy);
    // The two sideways error bounds (foot's side, other side) in radians.
    static void DirectionErrorBounds(float accuracy, float footSign, float turn, float goalSide, bool keeperOut,
                                     float& footSide, float& otherSide);
    // The elevation that carries a ball of the speed over the height at the
    // first distance and under the bar at the second, bisected from the
    // elevation up to 45 degrees; -1 when none does.
    static float BisectLobElevation(float speed, float elevation, float overDistance, float overHeight,
                                    float lineDistance, float underHeight);

    // ---- What other code reads ----
    int32_t GetStrikeKind() const { return m_iFoot; }
    int32_t GetKind() const { return m_iKind; }
    float GetPower() const { return m_fPower; }
    float GetSpeed() const { return m_fSpeed; }
    float GetElevation() const { return m_fElevation; }
    float GetAccuracy() const { return m_fAccuracy; }
    float GetPowerFactor() const { return m_fPowerFactor; }
    const Vector3& GetSpin() const { return m_vSpin; }
    const Vector3& GetAim() const { return m_vLaunchTarget; }
    const Vector3& GetRawAim() const { return m_vRawAim; }
    const Vector3& GetBallStart() const { return m_vBallStart; }
    bool IsReverse() const { return m_bReverse != 0; }
    bool IsNoCurl() const { return m_bNoCurl != 0; }
    bool IsWrongSide() const { return m_bWrongSide != 0; }
    int32_t GetKickCode() const { return m_iKickCode; }
    ShotOpening* GetOpening() const { return m_pOpening; }
    void SetAim(const Vector3& aim) { m_vLaunchTarget = aim; }
    void SetSpeed(float speed) { m_fSpeed = speed; }
    void SetElevation(float elevation) { m_fElevation = elevation; }
    void SetSpin(const Vector3& spin) { m_vSpin = spin; }
    void SetBallStart(const Vector3& start) { m_vBallStart = start; }
    void SetAccuracy(float accuracy) { m_fAccuracy = accuracy; }
    void SetFoot(int32_t foot) { m_iFoot = foot; }

protected:
    float Skill(int32_t ability, float fallback = 0.5f) const;
    bool IsHeaded() const { return m_nContactKind == 0 || m_nContactKind == 5; }
    Vector3 GoalCentre() const;
    float AngleFactor() const;
    float OpeningFactor() const;
    float HeaderOpeningFactor() const;
    float FootFactor() const;
    bool IsWeakFoot() const;
    Player* OpposingKeeper() const;
    // Plays the shot when its strike frame never comes.
    void CheckMissedStrike();
    void ReportStrike();
    // The strike's line at the steps log: the accuracy and what made it,
    // the aim before and after the direction error, speed and elevation.
    void LogStrike(const Vector3& aimed, const Vector3& erred) const;

    Vector3 m_vSpin{0.0f, 0.0f, 0.0f, 0.0f};
    float m_fSpeed = -1.0f;
    float m_fPowerFactor = 1.0f;
    float m_fElevation = -1.0f;
    Vector3 m_vAimDir{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_vRawAim{kUnset, kUnset, kUnset, 1.0f};
    int32_t m_bReverse = 0;
    int32_t m_bNoCurl = 0;
    int32_t m_iKind = 0;
    int32_t m_iFoot = 11;
    float m_fArcMiss = 0.0f;
    int32_t m_bWrongSide = 0;
    float m_fAccuracy = kUnset;
    float m_fDistanceFactor = 0.0f;
    float m_fAngleFactor = 0.0f;
    float m_fBlockFactor = 0.0f;
    float m_fPressureFactor = 0.0f;
    BallLaunch m_launch;
    ShotOpening* m_pOpening = nullptr;
    int32_t m_iKickCode = 11;
    int32_t m_reserved = 0;

    // Where the planning aims (on the goal line) and where the ball starts.
    Vector3 m_vLaunchTarget{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_vBallStart{0.0f, 0.0f, 0.0f, 1.0f};
    float m_fPower = 0.0f;
    uint8_t m_bHeldBall = 0;
    uint8_t m_bLaunchBuilt = 0;
    uint8_t m_bAimFlag = 0;
};

// The shot a set-piece role builds for a dead ball: set up with a velocity,
// aimed past the keeper at the strike.
class PaSetPieceShot : public PaShot {
public:
    explicit PaSetPieceShot(Player* player);

    void Enter() override;
    void OnPossessionChanged(bool gained) override { (void)gained; }
    void PlanFlight() override;
    void Strike() override;

    // The direction toward the offset lifted by the taker's lift angle times
    // the strength; the speed from his "KickPower" and the two skills.
    void SetUpShot(const Vector3& offset, float strength, float a, float b);
    int32_t StartShotMotion();
    // The launch at the strike.
    void ComputeShot();
    // The direct free kick's value and aim.
    void SetFlagValue(float value);
    void SetFlagValueWithExtra(float value);
    void SetAimPoint(const Vector3& point) { m_vShotVelocity = point; }

    // The set-up's shot speed: the larger of 26 and the top speed scaled by
    // the two skills.
    static float SetUpSpeed(float kickPowerAbility, float a, float b);
    // Whether the velocity heads away from the goal of the ball's half.
    static bool HeadsAwayFromGoal(const Vector3& ball, const Vector3& velocity);
    // The aim past a keeper who can reach the set-up's flight, for the ball,
    // the set-up velocity and the keeper's position.
    Vector3 AimPastKeeper(const Vector3& ball, const Vector3& velocity, const Vector3& keeper,
                          const KeeperReach& reach);

    const Vector3& GetShotVelocity() const { return m_vShotVelocity; }
    const Vector3& GetShotTarget() const { return m_vShotTarget; }

private:
    int32_t m_words[3] = {0, 0, 0};
    Vector3 m_vShotTarget{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_vShotVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_bDirect = 0;
    float m_fFlagValue = 0.0f;
};

}  // namespace Ai
