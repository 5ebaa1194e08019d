#pragma once
// The passes: the pass base on the one-shot action, the ground, through and
// knock-down passes, the air pass and the clearance, the cross and the
// set-piece passes. The base sets a pass up (along a direction, to a point
// or to a receiver), keeps the receiver told and moving while the passer
// prepares, fixes the target at the strike, turns target and flight time
// into the ball's launch, and reports the kick; each class brings its
// flight-time rules and its kind of launch.
#include <cstdint>

#include "ai/ballplay/PaOneTime.h"
#include "ball/BallLaunch.h"
#include "core/Vector3.h"

namespace Ai {

class PassAssessment;
class Random;

// A distance range in metres.
struct DistanceRange {
    float min = 0.0f;
    float max = 0.0f;
};

// Headed contacts: the kinds the launch and range set-ups treat as headers.
bool IsHeaderContact(int32_t contactKind);

// ---- Flight times and launches, from their inputs ----------------------------

// Whole frames: floor(fps x T + 0.5) frames, plus 1e-6 s.
float RoundToFrames(float seconds, float framesPerSecond);
// The ground passes' curve: shape 0 fast .. 1 slow over the distance, never
// below the minimum time unless that passes the slow point.
float GroundPassFlightTime(float shape, float distance, float minimum, float framesPerSecond);
// The passer's pace (18 + 9 x "KickPower", 0.5 without a passer) bounds the
// minimum time; shape 1 with the slow flag, else 0.
float GroundPassTime(float kickPower, bool slow, float distance, float minimum, float framesPerSecond);
// The lane's openness from the nearest opponent's distance to the pass
// segment: 0 within 3 m, 1 beyond 10 m.
float LaneOpenness(float nearestDistance);
// Squared ground distance from the point to the segment start..end.
float SquaredDistanceToSegment(const Vector3& point, const Vector3& start, const Vector3& end);
// The air passes' curve: short passes are pushed to shape 1.
float AirPassFlightTime(float shape, float distance, float framesPerSecond);
// Volleys, headers and knock-downs: the low or the high row, 5..50 m.
float FlightTimeFromTable(float distance, bool lowRow);
// The air pass's range tailoring: the class range narrowed by the skill,
// then placed and sized by the strength.
DistanceRange TailorAirRange(DistanceRange range, float strength, float skill);
// The strength limit for a pass turned by the angle between its direction
// and the passer's run: 0.77 straight back .. 1.0 straight on.
float TurnedStrengthLimit(float angleToRun);
// Throw-ins: above head height d^2/450 + 0.35 s, else d^2/500 + 0.45 s.
float ThrowInFlightTime(float distance, bool high);
// A direct set-piece launch: elevation and speed from strength and lift,
// along the unit ground direction.
Vector3 DirectLaunchVelocity(const Vector3& groundDirection, float strength, float lift, bool driven);
// x - 0.1438055 x|x| - 0.07079637 x^3 for |x| <= 1, mirrored beyond.
float FastArcTangent(float x);
// The launch velocity that reaches the target after the time: d / T along
// the ground, lifted for an air pass so that it lands after T. A time below
// a frame counts as a frame, a distance below 1 cm as 1 cm.
Vector3 LaunchVelocity(const Vector3& start, const Vector3& target, float time, bool air, float frameTime);
// The natural spin of a launch: 0.004 x the velocity turned by minus its
// heading.
Vector3 NaturalSpin(const Vector3& velocity);
// The class's spin pulled to within factor x ability of the natural spin,
// the deviation then scaled by 1 + (1 - ability) r.
Vector3 LimitSpinDeviation(const Vector3& spin, const Vector3& natural, float factor, float ability, float r);
// The angle a pass must turn to reach the nearest free direction: 0 when
// the pass angle is free, or when that direction lies more than maxTurn
// away (the pass keeps its line). Blocked arcs are (centre, half-width) pairs.
float TurnToFreeLane(float passAngle, const float* centres, const float* halfWidths, int32_t count,
                     float maxTurn = 3.14159265f);

// ---- Crosses ----
// Kind of delivery: 0 (near-post whip), 1 (standard), 2 (long, high).
int32_t CrossTypeFor(bool setPiece, float strength, bool homeKnown, float lateral);
// The kicked kind of a kind-16 cross by the target's lateral coordinate
// towards the far side: below -5 m 21, above 12 m 1, else 16.
int32_t CrossKickedKind(float lateral);
// The flight time of a cross of the type for the skill row pair and
// fraction; header (to a high target) or grid table. -9e20 where the type
// cannot be played.
float CrossFlightTime(int32_t type, int32_t row, float fraction, float distance, bool header, float framesPerSecond);
// Skill rows: below 0.5 rows 0 and 1 at 2s, else rows 1 and 2 at 2(s - 0.5).
void CrossSkillRows(float skill, int32_t& row, float& fraction);

// ---- The pass base --------------------------------------------------------------

class PaPass : public PaOneTime {
public:
    static constexpr int32_t kNoEvent = -1;
    // s a pass may run without its strike before it is given up.
    static constexpr float kUnstruckLimit = 4.0f;
    // m_targetFlags bits.
    enum : int32_t {
        kTargetAssessed = 2,
        kTargetAimed = 4,
        kTargetNotAir = 8,
        kTargetFailedAssessment = 10,
        kTargetAlongDirection = 16,
        kTargetNamed = 12,
    };

    explicit PaPass(Player* player, int32_t classId = CLASS_PAPASS);
    ~PaPass() override;

    void Enter() override;
    void Exit() override;
    int32_t UpdateUserControlled() override;
    void Update() override;
    void UpdateAfterRole() override;
    void Reposition(int32_t mode) override;
    void Interrupt(int32_t value) override;
    void MakeTrajectory() override;
    void OnInterruptedStrike() override;
    int32_t OnBallStrikeFrame(float first, float second) override;
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override;
    void Strike() override;
    void EmitBallKicked() override;

    // ---- The pass's own operations ----
    // Along a direction with a power, with or without a receiver.
    virtual int32_t SetUpTowards(const Vector3& direction, float power);
    // The pass motion with the ball at the feet: 1 when a plan is kept.
    virtual int32_t StartPassMotion();
    virtual int32_t IsAirPass() const { return IsA(CLASS_PAAIRPASS) ? 1 : 0; }
    // The first distance range.
    virtual DistanceRange GetSpeedRange() const { return m_ranges[0]; }
    virtual void SetAngleTolerance();
    // Chooses the target again (towards the receiver, or from the direction).
    virtual void Retarget();
    virtual void CheckPassLane();
    // The class's spin into m_vSpin.
    virtual void ComputeLaunch() {}
    // The contact plan of a follow-up: 1 when kept.
    virtual int32_t PlanContact();
    // Takes a strike plan the motion unit accepts as the pass's own, then
    // drops the set-up's reference: 1 when kept.
    int32_t AdoptIfValid(MotionUnit::CServerSidePlan* plan);
    virtual void OnRoleUpdated() { UpdatePass(); }
    // The class's launch of the ball at the strike.
    virtual void OnStrike();
    // The target from the direction (m_direction) into out.
    virtual void ChooseTarget(Vector3& out);
    // 1 ground, 0 air, 2 lofted (the pass type the motion is told).
    virtual int32_t GetLoftKind() const { return 1; }
    // Plans the strike for the distance: the flight time.
    virtual float SetUpLaunch(float distance);
    // 1 when the pass is meant to drop short of its receiver.
    virtual int32_t AimsShortOfReceiver() const { return 0; }
    // The receiver's target from the assessment: false when it fails.
    virtual bool CreateAssessment();

    // ---- Set-ups and the receiver ----
    // To a point (w 1) with no receiver, or along a direction (w 0).
    virtual int32_t SetUpToPoint(const Vector3& point, float power);
    int32_t SetUpToReceiver(Player* receiver, float power);
    // To a named receiver into the space ahead of him: the target lies the
    // lead along his run from where he stands, and follows him there until
    // the strike. Refused without a receiver or a run.
    int32_t SetUpToReceiverAlong(Player* receiver, const Vector3& run, float lead, float power);
    bool IsAlongRun() const { return m_fRunLead >= 0.0f; }
    virtual int32_t PassTo(Player* receiver);
    Player* GetReceiver() const;
    void SetReceiver(Player* receiver);
    void ReleaseReceiver();
    void ForceLock();
    // The pass is to start a one-two whose return is of the kind (0 a
    // through ground pass, 1 an air pass): its set-up asks the team's
    // one-two tracker (CheckOneTwo), its entry starts the pair.
    void AskForOneTwo(int32_t returnKind) { m_nOneTwoKind = returnKind; }
    // False when the pass is to start a one-two with its receiver and the
    // tracker does not allow it (the set-up then fails).
    bool CheckOneTwo();
    bool IsOneTwoStarted() const { return m_bOneTwoStarted != 0; }
    bool IsOneTwoPass() const { return m_bOneTwoPass != 0; }
    bool GetAimPoint(Vector3& out) const;
    void SetAimPoint(const Vector3& point);
    // Chains a pass onto a touch: set up along the direction and struck at
    // once. 1 when struck.
    int32_t StrikeNow(const Vector3& direction, PaOneTime* source);
    void RequestRetarget(int32_t index, int32_t mode);
    void UpdatePass();
    void AimAtStrike();
    // The launch velocity for the target and flight time; answers the
    // natural spin.
    Vector3 LaunchTowards();
    // ComputeLaunch, then the spin pulled towards the natural one.
    void Launch();
    void LimitSpin(const Vector3& natural);
    void SetReceiverTarget();
    void MoveReceiverToTarget();
    // A through ground pass from the return passer of his team's running
    // one-two to its runner.
    bool LeadsOneTwoRunner() const;
    // Where the ball, struck at the contact, meets the receiver going on
    // along his run at his own pace: a runner at support pace is not
    // sent after a ball aimed for a sprinter.
    Vector3 RunnerLeadPoint();
    // The distance a pass without a receiver goes: 14.5 m for a ground pass,
    // else the middle of the speed range.
    float GetGroundPassDistance() const;
    // The pass's strike point and direction.
    void TakeStart();

    // The built accessors.
    void SetTarget(const Vector3& target) { m_target = target; }
    DistanceRange GetRange(int32_t index) const { return m_ranges[index]; }
    void SetRanges(DistanceRange first, DistanceRange second) { m_ranges[0] = first, m_ranges[1] = second; }
    int32_t GetKnockDownFlag() const { return m_knockDown; }
    int32_t GetEventKind() const { return m_eventKind; }
    int32_t GetStrikeKind() const { return m_strikeKind; }
    float GetPower() const { return m_fPower; }
    float GetAngleTolerance() const { return m_fAngleTolerance; }
    float GetSkill() const { return m_fSkill; }
    const Vector3& GetSpin() const { return m_vSpin; }
    const BallLaunch& GetLaunch() const { return m_launch; }
    bool IsLaunched() const { return m_bLaunched != 0; }
    bool IsReceiverTold() const { return m_bReceiverTold != 0; }
    float GetLastRetargetTime() const { return m_fLastRetargetTime; }
    void SetCallerFlag(bool on) { m_bCallerFlag = on ? 1 : 0; }

    // The headed launch (the flight-time table) and what it was given.
    float SetUpHeaderLaunch(float skill, float distance);
    // What the last launch set-up was given: 1 header, 2 kick, 0 none.
    int32_t GetLaunchKind() const { return m_launchKind; }
    float GetLaunchSkill() const { return m_launchSkill; }
    float GetLaunchDistance() const { return m_launchDistance; }

    // What the pass tells its receiver: the flight time its launch was
    // solved for (-1 unknown), its target flags (8 not an air pass, 2 a
    // receiver chosen and assessed, 4 aimed), its two aim flags, the air
    // pass's run value and a throw-in's throw value.
    float m_fFlightTime = -1.0f;
    int32_t m_targetFlags = -1;
    uint8_t m_aimFlags[2] = {0, 0};
    int32_t m_runValue = 0;
    int32_t m_throwValue = 0;

protected:
    void RecordLaunch(int32_t kind, float skill, float distance);
    // The contact motion after a set-up: the pass motion with the ball at
    // the feet, else a contact request on the coming ball.
    void StartContactMotion();
    // Tells the receiver he is to receive (his receiving role).
    void TellReceiver();
    bool MayTellReceiver() const;
    // A team-mate inside the direction's cone, or null.
    Player* FindReceiverInCone(const Vector3& direction) const;
    // The ball's position now.
    static Vector3 BallPoint();
    float FramesPerSecond() const;
    // The strike when the motion gave no frame event: once the contact time
    // has passed with the ball at the feet.
    void CheckMissedStrike();
    // A pass given up unstruck lets its passer's ball go (not a keeper's).
    static void LetGoOfUnstruckBall(Player* passer);
    bool IsSetPieceVariant() const;
    // The target the lead along the receiver's run from him.
    void PlaceAlongRun();

    Player* m_pReceiver = nullptr;
    DistanceRange m_ranges[2];
    int32_t m_knockDown = 0;
    int32_t m_eventKind = kNoEvent;
    int32_t m_strikeKind = 10;
    int32_t m_launchKind = 0;
    float m_launchSkill = 0.0f;
    float m_launchDistance = 0.0f;

    int32_t m_nOneTwoKind = -1;
    uint8_t m_bOneTwoStarted = 0;
    uint8_t m_bCallerFlag = 0;
    uint8_t m_bRetargetRequested = 0;
    uint8_t m_bOneTwoPass = 0;
    uint8_t m_bReceiverMoving = 0;
    uint8_t m_bReceiverTold = 0;
    uint8_t m_bReceiverReleased = 0;
    uint8_t m_bHasAimPoint = 0;
    uint8_t m_bReceiverFixed = 0;
    uint8_t m_bLaunched = 0;
    uint8_t m_bStartedWithBall = 0;
    uint8_t m_bTallied = 0;
    float m_fReceiverSkill = kNever;
    float m_fLastRetargetTime = kNever;
    Vector3 m_vAimPoint{kUnset, kUnset, kUnset, 1.0f};
    float m_fPower = 0.0f;
    BallLaunch m_launch;
    Vector3 m_vSpin{0.0f, 0.0f, 0.0f, 1.0f};
    PassAssessment* m_pAssessment = nullptr;
    Vector3 m_vHome{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_nReceiverIndex = -1;
    int32_t m_nRetargetMode = 0;
    float m_fReceiverTime = -1.0f;
    Vector3 m_vBallPosA{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_vBallPosB{0.0f, 0.0f, 0.0f, 1.0f};
    float m_fAngleTolerance = 3.14159265f;
    float m_fSkill = kUnset;
    float m_fTimeToContact = 0.0f;
    // A pass into the receiver's run: its direction and lead (-1 none).
    Vector3 m_vRun{0.0f, 0.0f, 0.0f, 0.0f};
    float m_fRunLead = -1.0f;
};

// ---- Ground passes ----

class PaGroundPass : public PaPass {
public:
    explicit PaGroundPass(Player* player, int32_t classId = CLASS_PAGROUNDPASS);
    void SetAngleTolerance() override;
    void CheckPassLane() override;
    void ComputeLaunch() override;
    void OnStrike() override;
    float SetUpLaunch(float distance) override;
    // The flight time for a target and a lower bound, by the lane's
    // openness and the passer's turn.
    float PlanGroundStrike(float minimumTime);
};
class PaThroughGroundPass : public PaGroundPass {
public:
    explicit PaThroughGroundPass(Player* player);
};
class PaKnockDown : public PaGroundPass {
public:
    explicit PaKnockDown(Player* player);
    void SetAngleTolerance() override;
    void CheckPassLane() override;
    void OnStrike() override;
    float SetUpLaunch(float distance) override;
    int32_t PlanContact() override;

private:
    int32_t m_bAirContact = 1;
};
class PaSetPieceGroundPass : public PaGroundPass {
public:
    explicit PaSetPieceGroundPass(Player* player, int32_t classId = CLASS_PASETPIECEGROUNDPASS);
    void OnPossessionChanged(bool gained) override { (void)gained; }
};
// The kick-off taker's pass: to his kick-off receiver, into the space at a
// point the kick-off names.
class PaKickOffPass : public PaSetPieceGroundPass {
public:
    // Its point lies nearer than a set-piece pass's shortest: it keeps it.
    explicit PaKickOffPass(Player* player);
    // The receiver is told the pass and the target is the point (at the
    // ball's height); without a receiver, a pass to the point.
    int32_t SetUpToReceiverAt(Player* receiver, const Vector3& point, float power);
    // The point stays the target: the receiver runs onto it.
    void Retarget() override;
    // The taker stands beside the ball, not at it: a pass strike at the
    // ball towards the point, timed after his step to it (the pass's own
    // plan leaves him no time and its motion brings no strike frame).
    int32_t StartPassMotion() override;
};

// ---- Air passes ----

class PaAirPass : public PaPass {
public:
    explicit PaAirPass(Player* player, int32_t classId = CLASS_PAAIRPASS);

    int32_t SetContactKind(int32_t kind) override;
    void MoveToAndWait(const Vector3& position, float time, bool exact) override;
    // 2 (lofted) for 30 m or more, or a knock-down; else 0.
    int32_t GetLoftKind() const override;
    // Puts the origin on the ball, settles the target's height, clamps the
    // distance into the first range and calls the header or the kick launch
    // set-up by the contact kind.
    float SetUpLaunch(float distance) override;
    int32_t AimsShortOfReceiver() const override { return m_knockDown; }
    DistanceRange GetSpeedRange() const override;
    void ComputeLaunch() override;
    void OnStrike() override;
    // The kicked launch: the air-pass curve for the shape.
    virtual float SetUpKickLaunch(float skill, float distance);
    void SetAngleTolerance() override;
    // The ranges and kicked kind for the contact kind.
    virtual void SetRanges();
    // The range narrowed and placed by the strength and the passer's skill.
    virtual void TailorRange(float strength);

protected:
    // The timed launch to the target (low along the ground when the target
    // is at ball height).
    void LaunchTimed(bool allowLow);
};

class PaDefensiveClearance : public PaAirPass {
public:
    explicit PaDefensiveClearance(Player* player);
    // A flight time that grows with the distance; nothing is set up.
    float SetUpLaunch(float distance) override { return 1.0f + 0.044f * distance; }
    // Upfield, away from the touchline, within reach of the facing.
    void ChooseTarget(Vector3& out) override;
    // Short ranges for contact kind 0 (event kind 14), long ones otherwise.
    void SetRanges() override;
};

// The clearance's choice from its inputs, drawing from the generator.
struct ClearanceSetting {
    Vector3 origin;
    float facing = 0.0f;
    bool defendsPositiveEnd = false;
    float halfWidth = 0.0f;
    DistanceRange range;
};
Vector3 ChooseClearancePoint(const ClearanceSetting& setting, Random& random);
// The same from the two draws in [0, 1) (side, then length); 0 and 0.5
// give the point without its chance.
Vector3 ChooseClearancePoint(const ClearanceSetting& setting, float sideDraw, float lengthDraw);

class PaCross : public PaAirPass {
public:
    explicit PaCross(Player* player, int32_t classId = CLASS_PACROSS);
    int32_t SetUpTowards(const Vector3& direction, float power) override;
    int32_t GetLoftKind() const override { return 2; }
    void SetAngleTolerance() override { m_fAngleTolerance = 0.17f; }
    void SetRanges() override;
    void TailorRange(float strength) override;
    float SetUpLaunch(float distance) override;
    void ComputeLaunch() override;
    int32_t GetCrossType() const { return m_nCrossType; }
    void ChooseCrossType(float strength);

protected:
    // The sign of the lateral spin: 0 for a set-piece cross.
    virtual float GetSideSign(float sideValue) const;

    int32_t m_nCrossType = -1;
    int32_t m_nSkillRow = 0;
    float m_fSkillFraction = 0.0f;
};
class PaSetPieceCross : public PaCross {
public:
    explicit PaSetPieceCross(Player* player);
    int32_t StartPassMotion() override;
    void OnPossessionChanged(bool gained) override { (void)gained; }

protected:
    float GetSideSign(float sideValue) const override {
        (void)sideValue;
        return 0.0f;
    }
};

class PaSetPieceAirPass : public PaAirPass {
public:
    explicit PaSetPieceAirPass(Player* player, int32_t classId = CLASS_PASETPIECEAIRPASS);
    int32_t StartPassMotion() override;
    void OnStrike() override;
    void OnPossessionChanged(bool gained) override { (void)gained; }
    void SetDirectLaunch(bool on) { m_bDirectLaunch = on ? 1 : 0; }
    void SetDriven(bool on) { m_bDriven = on ? 1 : 0; }
    void SetLift(float lift) { m_fLift = lift; }
    // The spin of a directly launched pass (the arrow's air pass).
    void SetSpin(const Vector3& spin) { m_vSpin = spin; }
    void SetRanges() override;

protected:
    int32_t m_bDirectLaunch = 0;
    int32_t m_bDriven = 0;
    float m_fLift = 0.0f;
};
class PaThrowIn : public PaAirPass {
public:
    explicit PaThrowIn(Player* player);
    float SetUpLaunch(float distance) override;
    float SetUpKickLaunch(float skill, float distance) override;
    void ComputeLaunch() override;
    void SetRanges() override;
    void Update() override;
    void OnPossessionChanged(bool gained) override { (void)gained; }
    void SetAimFar(bool on) { m_bAimFar = on ? 1 : 0; }
    // A team-mate within 12 m of the thrower standing within 1.5 m of the
    // throw line.
    bool IsThrowLaneBlocked() const;

private:
    int32_t m_bAimFar = 0;
};
class PaGoalKick : public PaSetPieceAirPass {
public:
    explicit PaGoalKick(Player* player) : PaSetPieceAirPass(player, CLASS_PAGOALKICK) {}
};
class PaCornerKick : public PaAirPass {
public:
    explicit PaCornerKick(Player* player) : PaAirPass(player, CLASS_PACORNERKICK) {}
};

}  // namespace Ai
