#pragma once
// The timed actions: every player action that meets the ball once at a
// planned moment (passes, clearances, shots, special moves, first touches).
// The timing itself, the motion requests and the strikes come with ball play;
// what is here is the class tree with the operations other code reads: the
// direction, the contact kind, the interruption and the post-contact flag,
// the passes' receiver, ranges and launch set-up, the clearance's target.
#include <cstdint>

#include "ai/ballplay/ActionRequest.h"
#include "ai/framework/PlayerAction.h"
#include "ball/BallLaunch.h"
#include "core/Vector3.h"

namespace Ai {

class Character;
class Random;
class Trajectory;

// The kick the player strikes the ball with towards the target: 8 or 9 a
// heel strike (foot flag clear or set), 10 or 11 the side of the foot that
// plays it. Mode 0 for the passes, 1 for the shot.
int32_t ChooseStrikeKind(Player* player, const Vector3& target, int32_t mode);
// The same from its inputs: the target's angle relative to the facing
// (0..2pi), the player's foot flag, his "Finishing" and
// "AbilityWithOtherFoot", and the ground distance to the target.
int32_t StrikeKindFor(float relativeAngle, bool footFlag, float finishing, float otherFoot, float groundDistance,
                      int32_t mode);

// The base of every action that meets the ball once at a planned moment. It
// owns the timing of that moment: it asks the motion unit, through its
// action request, for a contact motion whose strike frame meets the ball,
// predicts how long remains until it locks on, bends the ball's predicted
// path to the planned contact height, turns the animation's frame events
// into the subclass's strike, and finishes once struck and locked on.
class PaOneTime : public PlayerAction, public ContactClient {
public:
    static constexpr float kUnset = -9e20f;
    static constexpr float kNever = 9e20f;
    // SetContactKind's answer for the kinds that may not ask for a contact.
    static constexpr int32_t kNoContactRequest = 66;

    explicit PaOneTime(Player* player);
    // Drops the trajectory, the request, the plan and the follow-up.
    ~PaOneTime() override;

    void Enter() override;
    void Exit() override;
    int32_t UpdateUserControlled() override;
    void Update() override;
    int32_t OnCharacterCollision(Character* other) override;
    int32_t OnMotionEnded() override;
    void OnPossessionChanged(bool gained) override;
    int32_t ShouldHoldBall() override { return m_bInterrupted ? 0 : 1; }
    void OnBallReleaseFrame() override;
    int32_t OnBallStrikeFrame(float first, float second) override;
    // Another character touched the ball: before the strike the action is
    // interrupted; the follow-up goes and the owner's motion stops. The
    // owner's own touch, or one nobody is named for, does nothing.
    void OnBallTouched(Character* toucher) override;
    // The ball met the owner's body while the action may knock it on.
    virtual void OnBallContact(const Vector3& velocity);

    virtual void UpdateAfterRole() { Step(); }
    virtual void Reposition(int32_t mode) { (void)mode; }
    // Sends the owner to wait 0.7 m goal-side of the position for the time.
    virtual void MoveToAndWait(const Vector3& position, float time, bool exact);
    // 66 for kinds 3 to 6 (no contact request), else 1.
    virtual int32_t SetContactKind(int32_t kind);
    // Sets the interrupted flag to the value, drops the follow-up and stops
    // the owner's motion.
    virtual void Interrupt(int32_t value);
    // 1 at once when the plan no longer runs; else whether a plan is held.
    virtual int32_t RefreshContactMotion(int32_t accept);
    // Makes the trajectory the coming contact request searches; each kind
    // of action has its own (the base makes none, so its requests meet the
    // ball at rest).
    virtual void MakeTrajectory() {}
    virtual ActionRequest* CreateRequest();
    // Every contact time acceptable: the match's setting.
    virtual bool IsForcedAccept() const;
    virtual void ReadPlanTargets();
    virtual void OnInterruptedStrike();
    // What the strike does with the ball: each kind of action its own (the
    // base only marks the strike made).
    virtual void Strike() {}
    // The ball-kicked event; the passes and the shot report one.
    virtual void EmitBallKicked() {}

    // ---- The contact client ----
    void FillRequest(ActionRequest& request) override;
    void PrimePlan(MotionUnit::CServerSidePlan& plan) override;
    int32_t FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                     MotionUnit::CServerSidePlan*& out) override;
    bool RequestContact(bool move) override {
        (void)move;
        return RequestContactMotion();
    }

    // ---- Timing ----
    // The per-frame step in timed or plan mode.
    void Step();
    // Whether a timed action locks on: with a plan at a time to lock of at
    // most four frames (never at -1), without one two frames before the
    // contact time.
    static bool ShouldLockTimed(bool hasPlan, float timeToLock, float now, float contactTime, float frameTime);
    // Seconds until the action locks on; 0 in its contact phase; -1 when it
    // cannot tell.
    float GetPredictedTimeToLock() const;
    // The ball at rest; nothing while no contact request is allowed.
    bool TryContactRequest();
    // The same only when a trajectory without a fixed end is held and the
    // prediction ends inside the window.
    bool TryContactRequestInTime();
    // Searches the trajectory (or solves at the contact point under the
    // speed waiver) for the contact motion.
    bool RequestContactMotion();
    void MoveToPoint(const Vector3& position);
    // Mode 1: 1.03 above a ratio of 1, else 1.0; other modes 0.65.
    void SetSpeedScale(int32_t mode, float ratio);
    void SetTrajectory(Trajectory* trajectory);
    // The follow-up object the action holds, with its flag and value.
    using PlayerAction::SetFollowUp;
    void SetFollowUp(PlayerAction* followUp, int32_t value);
    void ReleaseRequests();
    // The run-up once the owner is near the contact point.
    void OnRunUpRequested(int32_t on);
    bool IsNearContactPoint();

    // ---- Plans ----
    void FillMotionPlan(MotionUnit::CServerSidePlan& plan);
    void FillContactPlan(MotionUnit::CServerSidePlan& plan, const Vector3& point, float time);
    // Seconds from now to meet a ball at rest at the point.
    float RestContactTime(const Vector3& point) const;

    // ---- Tests for the subclasses ----
    bool IsRequiredSpeedAcceptable(float speed);
    bool CanReachInTime(const Vector3& point, float time) const;
    bool IsFacingContact(const Vector3& ballPoint, const MotionUnit::CServerSidePlan& plan) const;
    bool CheckContactHeight(const Vector3& ballPoint, const MotionUnit::CServerSidePlan& plan, float& difference);
    static bool IsBallOnTargetSide(const Character& character, const Vector3& target, const Vector3& point);
    bool IsPlanOffDirection() const;
    // The spacing of a contact-candidate trajectory over a window of that
    // many samples: fine (0.015 m, 0.01 s) below 128 samples, else 0.2 m
    // and n frames, n the samples over 128, one more from a remainder of 9.
    static void GetWindowSpacing(int32_t samples, float frameTime, float& distance, float& time);
    // The contact-candidate trajectory between the two times (seconds into
    // the ball's flight), both clamped to the usable prediction: the last
    // sample, or five past the exit when the ball goes out before it. From
    // the trajectory cache, heights 0 to 0.4 m; null when it has none.
    Trajectory* GetTrajectoryWindow(float from, float to);
    // The animation's contact offset (z along the motion's facing, x to its
    // side) as a world point at the strike frame, and its time.
    bool GetStrikeData(const Vector3& contactOffset, float frameTime, Vector3& point, float& time) const;

    // ---- What other code reads ----
    Vector3 GetDirection() const;
    int32_t IsPostContactFrame() const;
    void SetDirection(const Vector3& direction) { m_direction = direction; }
    bool IsInterrupted() const { return m_bInterrupted != 0; }
    void SetPostContact(bool on) { m_postContact = on ? 1 : 0; }
    int32_t GetContactKind() const { return m_nContactKind; }
    // The action met a moving ball rather than one at the player's feet.
    bool StartedWithoutBall() const { return m_bStartedWithoutBall != 0; }
    const Vector3& GetOrigin() const { return m_origin; }
    const Vector3& GetTarget() const { return m_target; }
    void SetOrigin(const Vector3& origin) { m_origin = origin; }
    void SetTargetPoint(const Vector3& target) { m_target = target; }
    Character* GetTargetCharacter() const { return m_pContactTarget; }
    void SetTargetCharacter(Character* character) { m_pContactTarget = character; }
    bool IsTimedMode() const { return m_bTimedMode != 0; }
    void SetTimedMode(bool on) { m_bTimedMode = on ? 1 : 0; }
    bool IsLocked() const { return m_bLocked != 0; }
    bool IsStruck() const { return m_bStruck != 0; }
    bool IsContactMotionPending() const { return m_bContactMotionPending != 0; }
    float GetContactTime() const { return m_fContactTime; }
    void SetContactTime(float time) { m_fContactTime = time; }
    const Vector3& GetContactPoint() const { return m_vContactPoint; }
    void SetContactPoint(const Vector3& point) { m_vContactPoint = point; }
    MotionUnit::CServerSidePlan* GetPlan() const { return m_pPlan; }
    ActionRequest* GetRequest() const { return m_pRequest; }
    Trajectory* GetHeldTrajectory() const { return m_pTrajectory; }
    PlayerAction* GetFollowUpAction() const { return m_pFollowUp; }
    bool HasFollowUpFlag() const { return m_followUpFlag != 0; }
    float GetSpeedScale() const { return m_fSpeedScale; }
    bool MayRequestContact() const { return m_bMayRequestContact != 0; }
    bool IsHurried() const { return m_hurried != 0; }
    void SetHurried(bool on) { m_hurried = on ? 1 : 0; }

    // ---- What the receiver core hands a contact action it makes ----
    // The reception's view of the contact: who presses, who contests, how
    // long the player still reacts and which marks his entry carries.
    struct ReceptionHints {
        float pressure = 0.0f;
        Character* opponent = nullptr;
        // The contested winner's contact height (air receptions), -1 none.
        float handedHeight = -1.0f;
        // Seconds the player still reacts before the action may go.
        float delay = 0.0f;
        // Where a reception that is not quick sends the action.
        Vector3 towards{0.0f, 0.0f, 0.0f, 1.0f};
        uint8_t hasTowards = 0;
        uint8_t air = 0;
        uint8_t runDirection = 0;
        uint8_t ownAction = 0;
        uint8_t ground = 0;
        uint8_t freeRequest = 0;
        uint8_t timedStage = 0;
        // The approach runs at a sprint.
        uint8_t sprint = 0;
    };
    ReceptionHints& GetReceptionHints() { return m_receptionHints; }
    const ReceptionHints& GetReceptionHints() const { return m_receptionHints; }
    // The contact mode: the search kind of the action's contact request.
    int32_t GetRequestKind() const { return m_nRequestKind; }
    void SetRequestKind(int32_t kind) { m_nRequestKind = kind; }
    // The window of the ball's flight (seconds after the release) the
    // contact may use, and the time a timed search centres on.
    float GetWindowStart() const { return m_fWindowStart; }
    float GetWindowEnd() const { return m_fWindowEnd; }
    void SetWindow(float start, float end) { m_fWindowStart = start, m_fWindowEnd = end; }
    float GetTargetTime() const { return m_fTargetTime; }
    void SetTargetTime(float time) { m_fTargetTime = time; }
    const Vector3& GetStartPoint() const { return m_vStartPoint; }
    void SetStartPoint(const Vector3& point) { m_vStartPoint = point; }
    int32_t GetApproachSpeedId() const { return m_nApproachSpeedId; }
    void SetApproachSpeedId(int32_t id) { m_nApproachSpeedId = id; }
    bool HasSpeedWaiver() const { return m_speedWaiver != 0; }

protected:
    // Each class's constructor stores its own record.
    void UseClass(int32_t classId);
    // Takes one reference on the plan and drops the old one.
    void KeepPlanRef(MotionUnit::CServerSidePlan* plan);
    // A strike plan the motion unit accepted becomes the action's, to be
    // submitted afresh; the contact comes when the plan says, if it says.
    void AdoptStrikePlan(MotionUnit::CServerSidePlan* plan);
    // The request's plan and contact become the action's.
    void AdoptRequestResult();
    // The kept request with its plans dropped, or a new one linked back.
    ActionRequest& PrepareRequest();
    // Bends the ball's predicted path to the contact height.
    void BendPredictionToContact();
    // Lets the chained follow-up action go.
    void DropChainedFollowUp();
    void Lock() { m_bLocked = 1; }
    // The ball is his to keep (a catch): the action ends at its next step,
    // so the role waiting behind it takes over.
    void EndWithTheBallHeld() {
        m_bStruck = 1;
        m_bLocked = 1;
    }
    bool StartRunUp();
    // A kick whose motion brings no strike frame: struck two frames after
    // its contact time with the ball (at `ball`) at his feet, given up a
    // second late.
    void StrikeIfFrameMissed(const Vector3& ball);

    Vector3 m_direction{1.0f, 0.0f, 0.0f, 0.0f};
    uint8_t m_postContact = 0;
    Vector3 m_origin{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_target{0.0f, 0.0f, 0.0f, 1.0f};

    uint8_t m_bStartedWithoutBall = 1;
    uint8_t m_bFixedContact = 0;
    uint8_t m_bContactMotionPending = 0;
    uint8_t m_bInterrupted = 0;
    uint8_t m_bPlanSubmitted = 0;
    uint8_t m_bTrajectoryHeld = 0;
    uint8_t m_bStruck = 0;
    uint8_t m_bLocked = 1;
    uint8_t m_bAnimEventsOn = 0;
    uint8_t m_reRequest = 0;
    uint8_t m_mayKnockOn = 0;
    uint8_t m_bApproachFirst = 1;
    uint8_t m_add52 = 0;
    uint8_t m_add57 = 0;
    uint8_t m_reachTestWaived = 0;
    uint8_t m_bRequestOption = 1;
    uint8_t m_bTimedMode = 0;
    uint8_t m_bRunUpAtPoint = 0;
    uint8_t m_bNearContactPoint = 0;
    uint8_t m_bRunUpRequested = 0;
    uint8_t m_bMayRequestContact = 1;
    uint8_t m_speedWaiver = 0;
    uint8_t m_followUpFlag = 0;
    uint8_t m_followUpValue = 0;
    uint8_t m_reachPermission = 0;
    uint8_t m_strictContact = 0;
    uint8_t m_hurried = 0;
    uint8_t m_motionEnds = 0;
    Vector3 m_vContactPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float m_fContactTime = -1.0f;
    Trajectory* m_pTrajectory = nullptr;
    ActionRequest* m_pRequest = nullptr;
    MotionUnit::CServerSidePlan* m_pPlan = nullptr;
    int32_t m_nRequestOptions = 0;
    int32_t m_nPlanStatus = 0;
    int32_t m_nContactKind = 2;
    int32_t m_nApproachSpeedId = 3;
    int32_t m_nMotionId = 6;
    int32_t m_nEventDelay = 0;
    int32_t m_nRequestKind = 0;
    Vector3 m_vArrivePoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_vPlanTarget{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_vPlanDirection{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 m_vDesiredDirection{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 m_vApproachDirection{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 m_vStartPoint{0.0f, 0.0f, 0.0f, 1.0f};
    PlayerAction* m_pFollowUp = nullptr;
    float m_fWindowStart = kUnset;
    float m_fWindowEnd = kNever;
    float m_fTargetTime = kNever;
    float m_fSpeedScale = -1.0f;
    float m_fSpare = -1.0f;
    float m_fHeightTolerance = kNever;
    float m_fRequestTimeA = -1.0f;
    float m_fRequestTimeB = -1.0f;
    float m_fPlanTimeLimit = -1.0f;
    Character* m_pContactTarget = nullptr;
    ReceptionHints m_receptionHints;
};

// The passes: PaPass.h (included below).

// The special moves with the ball: Tricks.h.

// The shot and the set-piece shot: PaShot.h (included below).

// The first touch, PaControl: PaControl.h.

}  // namespace Ai

// Every file that knew the passes through this header still does.
#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/PaShot.h"
