/*
 * Carries a player's timed contact with the ball from the search for a motion to the strike.
 * RequestContactMotion searches the ball's trajectory, and the plan it finds, with its point and
 * absolute time, is held on the action until Enter submits it. Step then runs each frame, enables
 * the animation events and finishes the action once it is struck and locked; the release frame
 * calls the subclass's Strike, or the interrupted path if somebody else got there first. In timed
 * mode the action instead waits at a point until its contact time, with an optional run-up. Plans,
 * trajectory and follow-up are counted references, replaced through their setters and dropped in
 * Exit or the destructor.
 */
#include "ai/ballplay/PaOneTime.h"

#include <cmath>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Arc.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/ballplay/BallTrajectory.h"
#include "ai/ballplay/BallTrajectoryCache.h"
#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/ChosenActionRecord.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/PlayerRole.h"
#include "anim/motion/ServerSidePlan.h"
#include "core/MathUtil.h"

namespace Ai {

namespace {

// The heel strike's arc of target angles off the facing: 165 to 195 degrees.
constexpr float kHeelArcStart = 2.87980f;
constexpr float kHeelArcEnd = 3.40338f;
constexpr float kShotHeelFinishing = 0.86f;
constexpr float kShotHeelReach = 4.0f;

// The ground angle of a direction in 0 to two pi, so that differences of two headings can be
// wrapped and compared with the heel arc, which lies across pi.
float Heading(const Vector3& v) {
    float a = MathUtil::Atan2f(v.z, v.x);
    if (a < 0.0f) a += kTwoPi;
    return a;
}

float Ability(const Player* player, int32_t id) { return GetBaseAbility(player, id, 0.0f); }

}  // namespace

// ---- The strike kind --------------------------------------------------------

int32_t StrikeKindFor(float relativeAngle, bool footFlag, float finishing, float otherFoot, float groundDistance,
                      int32_t mode) {
    // The heel is tested first because its arc lies across the split at 165 degrees. Mode 0 takes
    // the heel for every target in the arc; other modes need finishing above 0.86 and a target
    // nearer than 4.
    const Arc heel(kHeelArcStart, kHeelArcEnd);
    if (heel.Contains(relativeAngle)) {
        const bool heelStrike = mode == 0 || (finishing > kShotHeelFinishing && groundDistance < kShotHeelReach);
        if (heelStrike) return footFlag ? 9 : 8;
    }
    // The split between the two sides lies at 165 degrees, not at 180.
    const float side = (relativeAngle - kHeelArcStart) / kHeelArcStart;
    // A weak other foot widens the range of angles kept on the preferred side. At 90 degrees the
    // side value is about -0.45; with otherFoot 0.4 the bias is 0.6, so the flag set gives +0.15
    // and kind 11, and the flag clear gives -1.05 and kind 10. In mode 1 the bias shrinks to
    // 0.048, and both give kind 10.
    float bias = 1.0f - otherFoot;
    if (mode == 1) bias *= 0.08f;
    const float v = footFlag ? side + bias : side - bias;
    if (v < 0.0f) return 10;
    if (v > 0.0f) return 11;
    return footFlag ? 11 : 10;
}

// Angle and distance are measured from the player and not from the ball, and the height of the
// target plays no part in either.
int32_t ChooseStrikeKind(Player* player, const Vector3& target, int32_t mode) {
    const Vector3 position = player->GetPosition();
    const Vector3 d = target - position;
    const float relative = WrapAngleAdd(Heading(d), -Heading(player->GetOrientation()));
    const float ground = std::sqrt(d.x * d.x + d.z * d.z);
    return StrikeKindFor(relative, player->GetFootFlag(), Ability(player, kFinishing),
                         Ability(player, kAbilityWithOtherFoot), ground, mode);
}

// ---- The timed action -------------------------------------------------------

namespace {

constexpr float kExitTimer = 0.3f;
constexpr float kWaitOffset = 0.7f;
constexpr float kWaitTolerance = 0.66f;
constexpr float kSlowScale = 0.65f;
constexpr float kFastScale = 1.03f;
constexpr float kNearPoint = 1.0f;
// Compared with squared distances: 0.15 is a radius of about 0.39, and kReachNearSq below is a
// radius of 0.4.
constexpr float kStandingNearSq = 0.15f;
constexpr float kReachFactor = 0.4f;
constexpr float kReachNearSq = 0.16f;
constexpr float kLiftAboveGround = 0.2f;
constexpr float kStrikeLift = 0.002f;
constexpr int32_t kRunUpStance = 6;
constexpr int32_t kFaceBall = 2;
// What a contact with a ball at rest allows beyond the run to it: a start
// and the contact motion up to its strike.
constexpr float kRestContactLead = 0.6f;

float FrameTime() { return GameServices::Program().GetSecondsPerFrame(); }

Ball* AiBall() { return Game::m_pInstance ? &Game::m_pInstance->GetBall() : nullptr; }

Vector3 Ground(Vector3 v) {
    v.y = 0.0f;
    return v;
}

}  // namespace

// A null player counts as being without the ball. Both flags start equal: the first delays the
// second flag in Step, the second makes Enter and RefreshContactMotion prepare the plan before it
// is submitted.
PaOneTime::PaOneTime(Player* player) : PlayerAction(player) {
    UseClass(CLASS_PAONETIME);
    const bool hasBall = player && player->HasBall();
    m_bStartedWithoutBall = hasBall ? 0 : 1;
    m_bApproachFirst = hasBall ? 0 : 1;
}

// Covers an action deleted without Exit. After Exit these calls find null members and do nothing
// more.
PaOneTime::~PaOneTime() {
    ReleaseRequests();
    KeepPlanRef(nullptr);
    SetFollowUp(nullptr, 0);
}

void PaOneTime::UseClass(int32_t classId) {
    if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
}

// The new plan is counted before the old one is released, so passing the plan already held cannot
// free it in between. Null just drops the held plan.
void PaOneTime::KeepPlanRef(MotionUnit::CServerSidePlan* plan) {
    if (plan) plan->AddReference();
    if (m_pPlan) m_pPlan->Release();
    m_pPlan = plan;
}

// Clearing the submitted flag makes the next Enter submit this plan. The plan gives its contact
// time relative to now, while the member is absolute; a plan without a positive time leaves the
// earlier contact time standing.
void PaOneTime::AdoptStrikePlan(MotionUnit::CServerSidePlan* plan) {
    KeepPlanRef(plan);
    m_bPlanSubmitted = 0;
    float toContact = 0.0f;
    if (GetPlanValue(*plan, kPlanValueContactTime, toContact) && toContact > 0.0f)
        m_fContactTime = GetAiTime() + toContact;
}

void PaOneTime::ReleaseRequests() {
    SetTrajectory(nullptr);
    delete m_pRequest;
    m_pRequest = nullptr;
}

// Every change clears the held mark, so a caller who wants RequestContactMotion to use this
// trajectory instead of calling MakeTrajectory must set the mark after this call.
void PaOneTime::SetTrajectory(Trajectory* trajectory) {
    if (trajectory) trajectory->AddReference();
    if (m_pTrajectory) m_pTrajectory->ReleaseReference();
    m_pTrajectory = trajectory;
    m_bTrajectoryHeld = 0;
}

// The value is kept in one byte, so just its low eight bits survive. Enter and OnBallReleaseFrame
// test the flag and not the pointer.
void PaOneTime::SetFollowUp(PlayerAction* followUp, int32_t value) {
    if (followUp) followUp->AddReference();
    if (m_pFollowUp) m_pFollowUp->ReleaseReference();
    m_pFollowUp = followUp;
    m_followUpFlag = followUp ? 1 : 0;
    m_followUpValue = uint8_t(value);
}

// ---- Entering and leaving ----------------------------------------------------

void PaOneTime::Enter() {
    PlayerAction::Enter();
    // Trajectory and request belong to the search that came before. The plan found by it lives on
    // through the reference held in m_pPlan.
    ReleaseRequests();
    Player* owner = GetPlayer();
    // The action uses the ball from now on: team play reads the list first
    // entry first.
    if (Ball* ball = AiBall()) ball->AddBallUser(this);
    // A plan already handed over, as after MoveToAndWait, is not submitted a second time.
    if (!m_bPlanSubmitted && m_pPlan) {
        if (m_bApproachFirst) PreparePlan(*m_pPlan);
        m_bPlanSubmitted = SubmitPlan(*m_pPlan) ? 1 : 0;
    }
    if (!m_bInterrupted && owner) {
        owner->ResetTimer(-1.0f);
        owner->SetNearestContact(nullptr);
        if (Team* team = owner->GetTeam())
            if (ChosenActionRecord* record = team->GetChosenActionRecord()) record->Reset();
    }
    // The ball's prediction is bent just for a contact found by a search while the player was
    // without the ball. With a follow-up, an interruption or a tackle it keeps its own heights.
    if (IsA(CLASS_PATACKLE) || m_bInterrupted || m_followUpFlag || !m_bStartedWithoutBall || !m_bContactMotionPending)
        return;
    BendPredictionToContact();
}

void PaOneTime::BendPredictionToContact() {
    Ball* ball = AiBall();
    if (!ball) return;
    BallPhysics& physics = ball->GetPhysics();
    // The contact time is absolute, while the samples count from the ball's release, hence the
    // subtraction.
    const int32_t sample = physics.GetSampleAtTime(m_fContactTime - GetBallReleaseTime());
    if (m_nContactKind == 2 || m_nContactKind == kNoContactRequest) {
        // For these kinds the prediction is set 0.2 below the contact point, so a contact at 1.0
        // puts the sample at 0.8. Points at or below 0.2 are left alone, as the height would reach
        // the ground or go under it.
        if (m_vContactPoint.y > kLiftAboveGround)
            physics.SetTrajectoryHeightAt(sample, m_vContactPoint.y - kLiftAboveGround);
        return;
    }
    // For the remaining kinds the height comes from the motion's own contact point, so that the
    // ball passes where the foot or head will be. A tolerance of kNever turns this off.
    if (IsA(CLASS_PASPECIALPASS) || m_fHeightTolerance == kNever || !m_pPlan) return;
    Vector3 contact;
    if (GetPlanPoint(*m_pPlan, kPlanValueContactPoint, contact)) physics.SetTrajectoryHeightAt(sample, contact.y);
}

void PaOneTime::Exit() {
    Player* owner = GetPlayer();
    if (owner) owner->SetTimer(kExitTimer);
    PlayerAction::Exit();
    ReleaseRequests();
    // Events are disabled just when Step enabled them for this action, so that a setting made
    // elsewhere is left alone.
    if (m_bAnimEventsOn && owner) owner->DisableAnimEvents();
    m_bAnimEventsOn = 0;
    KeepPlanRef(nullptr);
    SetFollowUp(nullptr, 0);
    if (Ball* ball = AiBall()) ball->RemoveBallUser(this);
}

// ---- The per-frame step -------------------------------------------------------

int32_t PaOneTime::UpdateUserControlled() {
    Step();
    return 1;
}

void PaOneTime::Update() { Step(); }

// With a plan the lock comes four frames ahead, about 0.067 s at 60 frames per second, and an
// unknown time of -1 does not lock. Without a plan it comes two frames before the contact time,
// about 0.033 s.
bool PaOneTime::ShouldLockTimed(bool hasPlan, float timeToLock, float now, float contactTime, float frameTime) {
    if (hasPlan) return timeToLock != -1.0f && timeToLock <= 4.0f * frameTime;
    return now >= contactTime - 2.0f * frameTime;
}

void PaOneTime::Step() {
    const float frame = FrameTime();
    // A start time of -1 means that the action has not started yet.
    const bool started = std::fabs(GetStartTime() + 1.0f) > 1e-5f;
    if (m_bTimedMode) {
        if (ShouldLockTimed(m_pPlan != nullptr, GetPredictedTimeToLock(), GetAiTime(), m_fContactTime, frame))
            m_bLocked = 1;
        // The lock may fall before the action has started. It stays set, and the finish follows in
        // the first step after the start.
        if (m_bLocked && started) {
            SetSecondFlag(false);
            Finish();
        }
        return;
    }
    float status = 0.0f;
    if (m_pPlan && GetPlanValue(*m_pPlan, kPlanValueContactPoint, status)) m_nPlanStatus = int32_t(status);
    // Counts down one per step whatever the plan's status. A delay of 0 lets the events on in the
    // first step, a delay of 3 in the fourth, and in both cases not before the status is 1.
    --m_nEventDelay;
    Player* owner = GetPlayer();
    if (!m_bAnimEventsOn && m_nPlanStatus == 1 && m_nEventDelay < 0 && owner) {
        owner->EnableAnimEvents();
        m_bAnimEventsOn = 1;
    }
    // A lock alone does not end the action: the ball must have been struck too. A tackle may end
    // without a strike, so the lock is enough for it.
    if ((m_bStruck || IsA(CLASS_PATACKLE)) && m_bLocked) {
        SetSecondFlag(false);
        Finish();
        return;
    }
    // An action begun without the ball waits here until its plan reports a status other than 0;
    // one begun with the ball raises the flag in its first step.
    if (!GetSecondFlag() && !(m_bStartedWithoutBall && m_nPlanStatus == 0)) SetSecondFlag(true);
}

// The seconds left until the motion can no longer be changed. The answer 0 means locked now or
// nothing to wait for, and -1 means unknown, which ShouldLockTimed relies on.
float PaOneTime::GetPredictedTimeToLock() const {
    const float now = GetAiTime();
    if (m_bTimedMode && !m_pPlan) return m_fContactTime - (now + 0.1f);
    if (GetSecondFlag() || !m_pPlan) return 0.0f;
    if (IsPlanRunning(*m_pPlan)) {
        float toLock = 0.0f;
        if (!GetPlanValue(*m_pPlan, kPlanValueTimeToLock, toLock)) return -1.0f;
        if (toLock >= 0.0f) return toLock;
        // A running plan that reports a negative time has passed its lock. Exactly -1 means it
        // gives none, so the estimate below is used.
        if (toLock != -1.0f) return 0.0f;
    }
    float duration = -1.0f;
    GetPlanValue(*m_pPlan, kPlanValueLockDuration, duration);
    if (duration == -1.0f) return -1.0f;
    float answer;
    if (m_fContactTime != -1.0f) {
        // With contact at 10.0, now 9.2 and a lock duration of 0.5 the answer is 0.3.
        answer = m_fContactTime - now - duration;
    } else {
        float toContact = -1.0f;
        GetPlanValue(*m_pPlan, kPlanValueContactTime, toContact);
        // No absolute contact time is known here, so half of the plan's own margin is taken: a
        // contact in 0.8 with a duration of 0.5 gives 0.15.
        answer = (toContact - duration) * 0.5f;
    }
    if (answer > -1e-5f && answer < 0.0f) return 0.0f;
    if (answer == -1.0f) return -1.0f;
    return answer < 0.0f ? 0.0f : answer;
}

// ---- Contact kinds, interruptions, touches ------------------------------------

int32_t PaOneTime::SetContactKind(int32_t kind) {
    // Kinds 3 to 6 answer kNoContactRequest and bar the fallback search at the ball. Kinds 0 and 1
    // bar it as well but answer 1, so the return value alone does not tell whether
    // TryContactRequest may run.
    m_nContactKind = kind;
    if (kind >= 3 && kind <= 6) {
        m_bMayRequestContact = 0;
        return kNoContactRequest;
    }
    m_bMayRequestContact = (kind == 0 || kind == 1) ? 0 : 1;
    return 1;
}

void PaOneTime::DropChainedFollowUp() {
    PlayerAction* followUp = GetFollowUp();
    if (!followUp) return;
    // Unhooked first, so that the action no longer points at the follow-up when the count below
    // frees it.
    PlayerAction::SetFollowUp(nullptr);
    // Nobody else may hold it: counting it up and down frees it then.
    followUp->AddReference();
    followUp->ReleaseReference();
}

// Interrupt(0) clears the flag but still drops the follow-up and asks for motion 0, so it is no
// plain reset.
void PaOneTime::Interrupt(int32_t value) {
    m_bInterrupted = uint8_t(value);
    DropChainedFollowUp();
    if (Player* owner = GetPlayer()) owner->RequestMotion(0, 0);
}

void PaOneTime::OnBallTouched(Character* toucher) {
    // A touch nobody is named for is not another character's.
    if (!toucher || toucher == GetPlayer()) return;
    // After the strike another character's touch is the normal course of play, so the action does
    // not count as interrupted; the chained follow-up is dropped all the same.
    if (!m_bStruck) m_bInterrupted = 1;
    DropChainedFollowUp();
    if (Player* owner = GetPlayer()) owner->RequestMotion(0, 0);
}

void PaOneTime::OnPossessionChanged(bool gained) {
    if (gained) return;
    PlayerAction::OnPossessionChanged(gained);
}

int32_t PaOneTime::OnCharacterCollision(Character* other) {
    Player* owner = GetPlayer();
    const ReceiverCore* core = ReceiverCore::m_pInstance;
    // Just the player the receiver core has chosen as winner is checked for running into others.
    // Officials are ruled out before the cast, which needs the other character to be a Player.
    if (owner && other && core && core->GetWinner() == owner && !other->IsOfficial())
        Player::CheckRunIntoPlayer(owner, static_cast<Player*>(other));
    return 0;
}

bool PaOneTime::IsForcedAccept() const { return Game::m_pInstance && Game::m_pInstance->IsForcedAccept(); }

// The action owns the result: PrepareRequest stores it and ReleaseRequests deletes it, so an
// override must return an object made with new.
ActionRequest* PaOneTime::CreateRequest() { return new ActionRequest(GetPlayer(), m_nRequestKind); }

// A target or direction missing from the plan leaves the value read earlier in place.
void PaOneTime::ReadPlanTargets() {
    if (!m_pPlan) return;
    Vector3 v;
    if (GetPlanTarget(*m_pPlan, v)) m_vPlanTarget = v;
    if (GetPlanDirection(*m_pPlan, v)) m_vPlanDirection = v;
}

// ---- Frame events ---------------------------------------------------------------

namespace {

bool IsReceiverRole(const PlayerBehaviour* role) { return role && role->IsA(CLASS_PRRECEIVER); }

}  // namespace

void PaOneTime::OnBallReleaseFrame() {
    // A strike happens once: a release frame that arrives after StrikeIfFrameMissed has already
    // struck does nothing.
    if (m_bStruck) return;
    if (m_bInterrupted)
        OnInterruptedStrike();
    else
        Strike();
    Player* owner = GetPlayer();
    if (m_followUpFlag && owner && IsReceiverRole(owner->GetCurrentRole()) &&
        !IsReceiverRole(owner->GetPendingRole()) && !IsA(CLASS_PACONTROL) && !IsA(CLASS_PASPECIALPASS))
        owner->RefreshRole();
    // Set after Strike, which therefore still sees the action as not struck. An interrupted action
    // is marked as well, and with the lock from OnInterruptedStrike the next Step can finish it.
    m_bStruck = 1;
    m_postContact = 1;
}

int32_t PaOneTime::OnBallStrikeFrame(float first, float second) {
    (void)first, (void)second;
    if (m_bInterrupted) OnInterruptedStrike();
    return 1;
}

void PaOneTime::OnInterruptedStrike() {
    Player* owner = GetPlayer();
    const ReceiverCore* core = ReceiverCore::m_pInstance;
    // The role is refreshed just when the core no longer counts the player as receiver but he
    // still has the receiver role. The pending role stands in when there is no current one.
    if (owner && !(core && core->IsReceiver(owner))) {
        PlayerBehaviour* role = owner->GetCurrentRole();
        if (!role) role = owner->GetPendingRole();
        if (IsReceiverRole(role)) owner->RefreshRole();
    }
    m_bLocked = 1;
}

// Knocks the ball on along the given velocity, if the action permits it and was not interrupted.
void PaOneTime::OnBallContact(const Vector3& velocity) {
    if (!m_mayKnockOn || m_bInterrupted) return;
    Player* owner = GetPlayer();
    Ball* ball = AiBall();
    if (!owner || !ball) return;
    owner->ClearBallExclusion();
    BallPhysics& physics = ball->GetPhysics();
    Vector3 v = velocity;
    if (v.y < 0.0f) v.y = 0.0f;
    const BallVec from = physics.GetPosition();
    BallLaunch launch;
    // The target lies on the ground one velocity away from the ball: from x 10 with a velocity of
    // 3 along x it is x 13.
    launch.SetupGroundPass(physics, BallVec(from.x + v.x, 0.0f, from.z + v.z, 1.0f), 1.0f, BallVec(), 0);
    physics.Launch(launch);
}

// ---- Contact-motion requests ----------------------------------------------------

ActionRequest& PaOneTime::PrepareRequest() {
    // One request object serves every search of the action. Its earlier plans are released here,
    // so a plan that must outlive the next search needs a reference of its own, as
    // AdoptRequestResult takes.
    if (!m_pRequest) {
        m_pRequest = CreateRequest();
        m_pRequest->SetClient(this);
    } else {
        m_pRequest->ReleasePlans();
    }
    return *m_pRequest;
}

// Needs a request that has just found a plan. The time to contact is turned into an absolute time,
// since the search may run frames before the plan is submitted.
void PaOneTime::AdoptRequestResult() {
    KeepPlanRef(m_pRequest->GetFoundPlan());
    m_vContactPoint = m_pRequest->GetContactPoint();
    m_fContactTime = GetAiTime() + m_pRequest->GetTimeToContact();
    m_bContactMotionPending = 1;
}

// The fallback search at the ball itself, without a trajectory. It clears the pending mark first,
// so a failure leaves no contact pending, but the plan held before stays until somebody replaces
// it.
bool PaOneTime::TryContactRequest() {
    if (!m_bMayRequestContact) return false;
    m_bContactMotionPending = 0;
    ActionRequest& request = PrepareRequest();
    request.m_options = 0;
    request.m_earliestTime = m_fRequestTimeB;
    if (!request.SolveAtBall() || !request.GetFoundPlan()) return false;
    AdoptRequestResult();
    return true;
}

bool PaOneTime::TryContactRequestInTime() {
    // The fallback is allowed just for an open-ended trajectory, and below just when the ball's
    // prediction ends within the window.
    if (!m_pTrajectory || m_pTrajectory->GetEndTime() < Trajectory::kNever) return false;
    const Ball* ball = AiBall();
    if (!ball) return false;
    const BallPhysics& physics = ball->GetPhysics();
    if (physics.GetTimeOfSample(physics.LastValidSample()) > m_fWindowEnd) return false;
    return TryContactRequest();
}

// Finds a contact motion and adopts its plan, point and time. A forced or fixed contact goes
// straight to the ball; a speed waiver keeps the point and time already set and solves for them;
// otherwise the trajectory is searched, with TryContactRequestInTime as the second chance. On
// false no contact is pending.
bool PaOneTime::RequestContactMotion() {
    ClearContactRequest();
    if (IsForcedAccept() || m_bFixedContact) return TryContactRequest();
    m_bContactMotionPending = 0;
    if (!m_speedWaiver) {
        m_vApproachDirection = Vector3(1.0f, 0.0f, 0.0f, 0.0f);
        if (!m_bTrajectoryHeld) MakeTrajectory();
        if (!m_pTrajectory || m_pTrajectory->GetCount() == 0) {
            CountContactRefusal(kRefusalNoTrajectory);
            return TryContactRequestInTime();
        }
    }
    ActionRequest& request = PrepareRequest();
    request.m_latestTime = m_fRequestTimeA;
    request.m_earliestTime = m_fRequestTimeB;
    if (!m_speedWaiver) {
        request.SetTrajectory(m_pTrajectory);
        if (m_nRequestKind == ActionRequest::kSearchAroundTime) request.m_targetTime = m_fTargetTime;
    }
    request.m_option = m_bRequestOption;
    request.m_options = m_nRequestOptions;
    if (m_speedWaiver) {
        // The solver takes a time from now, so the absolute contact time is turned back. There is
        // no fallback here, because the point was given and another one would not do.
        if (!request.SolveAtPoint(m_vContactPoint, m_fContactTime - GetAiTime())) return false;
    } else if (!request.Solve()) {
        return TryContactRequestInTime();
    }
    if (!request.GetFoundPlan()) return TryContactRequestInTime();
    AdoptRequestResult();
    ClearContactRequest();
    if (!m_speedWaiver) {
        Vector3 direction;
        if (GetPlanDirection(*m_pPlan, direction)) {
            m_vApproachDirection = direction;
        } else if (const Ball* ball = AiBall()) {
            const BallPhysics& physics = ball->GetPhysics();
            int32_t sample = -1;
            float distance = 0.0f;
            const BallVec point(m_vContactPoint.x, m_vContactPoint.y, m_vContactPoint.z, 1.0f);
            // The plan names no direction, so the ball's flight at the sample closest to the
            // contact is used. If the ball is still there, the direction stays at the x axis set
            // above.
            physics.FindClosestSample(point, &sample, &distance, false);
            if (sample >= 0) {
                const BallVec v = physics.GetVelocityAtSample(sample);
                const Vector3 velocity(v.x, v.y, v.z, 0.0f);
                if (velocity.LengthSquared() > 0.0f) m_vApproachDirection = velocity.Normalised();
            }
        }
    }
    float value57 = 0.0f;
    // Kept just when the adopted plan really carries the value, so that later plans are not marked
    // for a motion that was not chosen.
    if (!(GetPlanValue(*m_pPlan, kPlanValueSubclass57, value57) && value57 != 0.0f)) m_add57 = 0;
    return true;
}

int32_t PaOneTime::RefreshContactMotion(int32_t accept) {
    // With no running plan, or with a fixed contact, there is nothing to search again and the
    // answer is 1, even if no plan is held.
    if (!m_pPlan || !IsPlanRunning(*m_pPlan) || m_bFixedContact) return 1;
    MotionUnit::CServerSidePlan* old = m_pPlan;
    // The search may replace m_pPlan and release the old plan, so it is held here until the choice
    // between the two is made.
    old->AddReference();
    m_reRequest = 1;
    const bool found = RequestContactMotion();
    m_reRequest = 0;
    if (found && m_pPlan && m_pPlan != old) {
        if (m_bApproachFirst && !PreparePlan(*m_pPlan)) {
            if (accept == 1) {
                KeepPlanRef(old);
                m_bContactMotionPending = 1;
                m_bPlanSubmitted = 1;
            } else {
                KeepPlanRef(nullptr);
                m_bContactMotionPending = 0;
            }
        } else {
            SubmitPlan(*m_pPlan);
            m_bPlanSubmitted = 1;
            m_vContactPoint = m_pRequest->GetContactPoint();
            m_fContactTime = GetAiTime() + m_pRequest->GetTimeToContact();
            m_bContactMotionPending = 1;
        }
    } else if (!found) {
        if (accept == 1) {
            // With accept 1 the old plan goes on running. The failed search has cleared the
            // pending mark, so it must be set again; any other accept value gives up the contact.
            KeepPlanRef(old);
            m_bContactMotionPending = 1;
        } else {
            KeepPlanRef(nullptr);
            m_bContactMotionPending = 0;
        }
    }
    old->Release();
    return m_pPlan ? 1 : 0;
}

// ---- The contact client ------------------------------------------------------------

void PaOneTime::FillRequest(ActionRequest& request) {
    request.m_latestTime = m_fRequestTimeA;
    request.m_earliestTime = m_fRequestTimeB;
    request.m_option = m_bRequestOption;
    request.m_options = m_nRequestOptions;
}

void PaOneTime::PrimePlan(MotionUnit::CServerSidePlan& plan) {
    SetPlanValue(plan, kPlanValueType, kBallPlayPlanContact);
}

int32_t PaOneTime::FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                            MotionUnit::CServerSidePlan*& out) {
    // Out stays null for a plan that fails validation, and every such failure is reported to the
    // search as kTooLate.
    out = nullptr;
    FillContactPlan(plan, attempt.point, attempt.time);
    if (!ValidatePlan(plan)) return kTooLate;
    out = &plan;
    return kFits;
}

void PaOneTime::FillMotionPlan(MotionUnit::CServerSidePlan& plan) {
    SetPlanTargetCharacter(plan, GetPlayer());
    SetPlanValue(plan, kPlanValueActionFacing, kFaceBall);
    SetPlanValue(plan, kPlanValueMotionId, m_nMotionId);
    // The scale is -1 until a run-up chose one; the motion unit multiplies
    // the speed by the factor, so an unchosen scale is left out.
    if (m_fSpeedScale > 0.0f) SetPlanSpeed(plan, m_fSpeedScale);
    if (m_fPlanTimeLimit > 0.0f) SetPlanContactTime(plan, m_fPlanTimeLimit);
    if (m_bInterrupted) SetPlanValue(plan, kPlanValueOneTime, 1);
    if (m_add52) SetPlanValue(plan, kPlanValueSubclass52, 1);
    // Written last on purpose: a contact target replaces the player set as target character above.
    if (m_pContactTarget) SetPlanTargetCharacter(plan, m_pContactTarget);
}

void PaOneTime::FillContactPlan(MotionUnit::CServerSidePlan& plan, const Vector3& point, float time) {
    FillMotionPlan(plan);
    SetPlanPoint(plan, point);
    SetPlanBallPoint(plan, point);
    float contactTime = time == -1.0f ? GetBallTimeToRest() : time;
    // A ball already at rest keeps no time of its own: the contact is timed
    // by the run to it at top speed and the contact motion's lead, so the
    // motion unit fits the strike to a time the action knows.
    if (time == -1.0f && contactTime < 0.0f) contactTime = RestContactTime(point);
    // Replaces the time limit that FillMotionPlan may have written, so the order of the two
    // matters.
    SetPlanContactTime(plan, contactTime);
    if (!m_reachTestWaived) {
        // Both outcomes write the flag, and a plan that fails is still filled in and merely marked
        // out of reach. With the test waived none of these values is written.
        if (CanReachInTime(point, contactTime)) {
            SetPlanValue(plan, kPlanValueApproach, m_nApproachSpeedId);
            SetPlanValue(plan, kPlanValueFlag, 1);
            if (m_nApproachSpeedId == 1) SetPlanFacingPoint(plan, m_vArrivePoint);
        } else {
            SetPlanValue(plan, kPlanValueOutOfReach, 1);
            SetPlanValue(plan, kPlanValueFlag, 0);
        }
    }
    if (m_add57) SetPlanValue(plan, kPlanValueSubclass57, 1);
}

float PaOneTime::RestContactTime(const Vector3& point) const {
    const Player* owner = GetPlayer();
    const float speed = owner ? owner->GetMaxSpeed() : 0.0f;
    const float run = speed > 0.0f ? Ground(point - owner->GetPosition()).Length() / speed : 0.0f;
    return run + kRestContactLead;
}

// ---- Waiting, moving and the run-up -------------------------------------------------

void PaOneTime::MoveToAndWait(const Vector3& position, float time, bool exact) {
    Player* owner = GetPlayer();
    Vector3 wait = position;
    if (owner && owner->GetTeam() && Pitch::m_pInstance) {
        // The waiting point is moved 0.7 from the given position towards the goal line of the
        // pitch end named by the team. A position exactly at that goal's centre has no direction
        // and is used as it is.
        const float goalX = owner->GetTeam()->GetPitchEnd() == 1 ? Pitch::m_pInstance->GetLength() * 0.5f
                                                                : -Pitch::m_pInstance->GetLength() * 0.5f;
        Vector3 towards = Ground(Vector3(goalX, 0.0f, 0.0f, 1.0f) - position);
        if (towards.LengthSquared() > 0.0f) wait = position + towards.Normalised() * kWaitOffset;
    }
    wait.w = 1.0f;
    // Without a plan Step locks by the contact time alone, which is what timed mode needs here.
    KeepPlanRef(nullptr);
    Interrupt(1);
    m_fContactTime = time;
    m_vContactPoint = wait;
    m_bTimedMode = 1;
    m_bRunUpAtPoint = exact ? 1 : 0;
    m_bContactMotionPending = 1;
    m_bInterrupted = 1;
    if (owner) {
        owner->SetTargetPosition(wait, kWaitTolerance);
        // Brought into 0.65 to 1: an unchosen scale of -1 becomes 0.65 and the fast 1.03 becomes
        // 1.
        if (m_fSpeedScale < kSlowScale) m_fSpeedScale = kSlowScale;
        if (m_fSpeedScale > 1.0f) m_fSpeedScale = 1.0f;
        MotionUnit::CServerSidePlan* plan = CreatePlan(owner);
        // This reference keeps the plan alive through validation and submission, and the Release
        // at the end gives it back.
        plan->AddReference();
        SetPlanValue(*plan, kPlanValueType, kBallPlayPlanMovement);
        SetPlanValue(*plan, kPlanValueMotionId, kRunUpStance);
        SetPlanSpeed(*plan, m_fSpeedScale);
        SetPlanValue(*plan, kPlanValueActionFacing, kFaceBall);
        SetPlanPoint(*plan, wait);
        // The movement is the owner's; the action waits for its time
        // without a plan of its own.
        if (ValidatePlan(*plan)) {
            m_bPlanSubmitted = SubmitPlan(*plan) ? 1 : 0;
        } else {
            owner->RequestMovement(m_fSpeedScale > kSlowScale ? 1.0f : kSlowScale, kRunUpStance, 0, 0);
        }
        plan->Release();
    }
    m_bLocked = 0;
}

void PaOneTime::MoveToPoint(const Vector3& position) {
    m_vContactPoint = position;
    m_bLocked = 0;
    Player* owner = GetPlayer();
    if (!owner) return;
    const Vector3 offset = Ground(owner->GetPosition() - position);
    // Within about 0.39 on the ground the player is taken to be there and gets a one-off motion
    // facing the ball. Farther away he is sent off at one of two paces: 1 for any scale above
    // 0.65, else 0.65.
    if (offset.LengthSquared() <= kStandingNearSq) {
        m_bNearContactPoint = 1;
        MotionUnit::CServerSidePlan* plan = CreatePlan(owner);
        plan->AddReference();
        SetPlanValue(*plan, kPlanValueType, kBallPlayPlanOneOff);
        SetPlanValue(*plan, kPlanValueMotionId, kRunUpStance);
        SetPlanValue(*plan, kPlanValueApproach, kFaceBall);
        SetPlanValue(*plan, kPlanValueActionFacing, kFaceBall);
        if (m_pContactTarget) SetPlanTargetCharacter(*plan, m_pContactTarget);
        if (ValidatePlan(*plan))
            SubmitPlan(*plan);
        else
            owner->RequestMotion(kRunUpStance, 0);
        plan->Release();
        return;
    }
    m_bNearContactPoint = 0;
    owner->RequestMovement(m_fSpeedScale > kSlowScale ? 1.0f : kSlowScale, kRunUpStance, 0, 0);
}

// The ratio counts just in mode 1: 1.2 gives 1.03, 0.9 gives 1. IsRequiredSpeedAcceptable
// recognises the value 1.03 and allows more speed for it.
void PaOneTime::SetSpeedScale(int32_t mode, float ratio) {
    if (mode == 1)
        m_fSpeedScale = ratio > 1.0f ? kFastScale : 1.0f;
    else
        m_fSpeedScale = kSlowScale;
}

int32_t PaOneTime::OnMotionEnded() {
    if (!m_bTimedMode) return 0;
    // The first motion to end is the movement to the waiting point, and a one-off motion follows
    // it. When a further one ends there is nothing left to wait for, so the action locks. The
    // answer is 1 just when a new motion was submitted.
    if (m_motionEnds++ > 0) {
        m_bLocked = 1;
        return 0;
    }
    m_bNearContactPoint = 1;
    Player* owner = GetPlayer();
    if (!owner) return 0;
    MotionUnit::CServerSidePlan* plan = CreatePlan(owner);
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, kBallPlayPlanOneOff);
    SetPlanValue(*plan, kPlanValueMotionId, kRunUpStance);
    SetPlanValue(*plan, kPlanValueApproach, kFaceBall);
    SetPlanValue(*plan, kPlanValueActionFacing, kFaceBall);
    if (m_pContactTarget) SetPlanTargetCharacter(*plan, m_pContactTarget);
    int32_t answer = 0;
    if (ValidatePlan(*plan)) {
        SubmitPlan(*plan);
        answer = 1;
    }
    plan->Release();
    return answer;
}

// Once near, the player stays near even if he drifts away again, until MoveToPoint clears the
// mark. The radius is 1 on the ground.
bool PaOneTime::IsNearContactPoint() {
    if (!m_bTimedMode) return false;
    if (m_bNearContactPoint) return true;
    Player* owner = GetPlayer();
    if (owner && Ground(owner->GetPosition() - m_vContactPoint).LengthSquared() < kNearPoint * kNearPoint)
        m_bNearContactPoint = 1;
    return m_bNearContactPoint != 0;
}

void PaOneTime::OnRunUpRequested(int32_t on) {
    if (on != 1) return;
    // The request is remembered even when the run-up cannot start yet.
    m_bRunUpRequested = 1;
    if (m_bRunUpAtPoint && m_pContactTarget && IsNearContactPoint()) StartRunUp();
}

// The contact target must not be null; OnRunUpRequested checks it before the call.
bool PaOneTime::StartRunUp() {
    Player* owner = GetPlayer();
    if (!owner) return false;
    Vector3 facing(1.0f, 0.0f, 0.0f, 0.0f);
    bool haveFacing = false;
    // The facing comes from the target's own plan, else from the ball's travel over the ground,
    // else it stays the x axis.
    if (MotionUnit::CServerSidePlan* targetPlan = m_pContactTarget->GetMotionHandle())
        haveFacing = GetPlanDirection(*targetPlan, facing);
    if (!haveFacing) {
        if (const Ball* ball = AiBall()) {
            const BallVec v = ball->GetPhysics().GetVelocity();
            const Vector3 travel = Ground(Vector3(v.x, v.y, v.z, 0.0f));
            if (travel.LengthSquared() > 0.0f) facing = travel.Normalised();
        }
    }
    MotionUnit::CServerSidePlan* plan = CreatePlan(owner);
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, kBallPlayPlanStrike);
    SetPlanValue(*plan, kPlanValueSelection, 0);
    SetPlanValue(*plan, kPlanValueMotionId, kRunUpStance);
    SetPlanValue(*plan, kPlanValueStrikeDetail, 2);
    SetPlanValue(*plan, kPlanValueOneTime, 1);
    SetPlanValue(*plan, kPlanValueRunUp, 1);
    SetPlanValue(*plan, kPlanValueApproach, kFaceBall);
    SetPlanValue(*plan, kPlanValueActionFacing, kFaceBall);
    SetPlanTargetCharacter(*plan, m_pContactTarget);
    // The point lies one unit behind the player, against the facing: at x 10 facing along x it is
    // x 9.
    SetPlanFacingPoint(*plan, owner->GetPosition() - facing);
    bool submitted = false;
    if (ValidatePlan(*plan)) {
        submitted = SubmitPlan(*plan);
        m_bPlanSubmitted = 1;
        m_bLocked = 0;
    }
    plan->Release();
    return submitted;
}

// ---- Tests for the subclasses ---------------------------------------------------------

bool PaOneTime::IsRequiredSpeedAcceptable(float speed) {
    if (IsForcedAccept() || speed == kNever || m_speedWaiver) return true;
    if ((m_nContactKind == 1 || m_nContactKind == 3) && m_strictContact) return true;
    const Player* owner = GetPlayer();
    const float top = owner ? owner->GetMaxSpeed() : 0.0f;
    // The margin is 2 percent, or 5 percent at the fast scale: a top speed of 8 allows 8.16 or
    // 8.4. Without an owner the limit is 0 and any positive speed is refused. A negative speed is
    // refused too, but not counted.
    const float limit = top * (std::fabs(m_fSpeedScale - kFastScale) <= 1e-5f ? 1.05f : 1.02f);
    if (speed > limit) {
        CountContactRefusal(kRefusalSpeed);
        return false;
    }
    return speed >= 0.0f;
}

bool PaOneTime::CanReachInTime(const Vector3& point, float time) const {
    if (m_reachTestWaived || !m_reachPermission) return false;
    const Player* owner = GetPlayer();
    if (!owner) return false;
    const Vector3 offset = point - owner->GetPosition();
    if (offset.LengthSquared() <= kReachNearSq) return true;
    // Reckons with 0.4 of the scaled top speed, which leaves room for starting and turning. At
    // scale 1 and a top speed of 8 that is 3.2, so a point 4 away needs more than 1.25 s. An
    // unchosen scale of -1 fails for every point beyond 0.4.
    const float speed = m_fSpeedScale * owner->GetMaxSpeed() * kReachFactor;
    return speed > 0.0f && offset.Length() / speed < time;
}

// Seen from the ball, the plan's facing point and the player must lie less than about 84 degrees
// apart. The test binds just strict contacts of kind 1 or 3 whose plan has a one-time value and a
// target; everything else passes.
bool PaOneTime::IsFacingContact(const Vector3& ballPoint, const MotionUnit::CServerSidePlan& plan) const {
    if (!m_strictContact || !(m_nContactKind == 1 || m_nContactKind == 3)) return true;
    Vector3 facingPoint;
    if (!HasPlanValue(plan, kPlanValueOneTime) || !GetPlanTarget(plan, facingPoint)) return true;
    const Player* owner = GetPlayer();
    if (!owner) return true;
    const Vector3 a = Ground(ballPoint - facingPoint), b = Ground(ballPoint - owner->GetPosition());
    if (a.LengthSquared() == 0.0f || b.LengthSquared() == 0.0f) return true;
    return a.Normalised().Dot(b.Normalised()) > 0.1f;
}

bool PaOneTime::CheckContactHeight(const Vector3& ballPoint, const MotionUnit::CServerSidePlan& plan,
                                   float& difference) {
    if (GetContactRequestState() == 1) return false;
    if (m_nContactKind == 2 || m_nContactKind >= 7) return true;
    Vector3 contact;
    if (!GetPlanPoint(plan, kPlanValueContactPoint, contact)) return true;
    difference = std::fabs(ballPoint.y - contact.y);
    // The tolerance is capped at 0.5, so a tolerance of 0.8 still refuses a difference of 0.6. The
    // difference is written just when the heights were really compared.
    if (difference <= m_fHeightTolerance && difference <= 0.5f) return true;
    // The first refusal tells the request the height this motion strikes at, so that the search
    // can look for the ball there. A height already set is not overwritten.
    if (!m_strictContact && m_pRequest && m_pRequest->m_targetHeight == ActionRequest::kUnset)
        m_pRequest->m_targetHeight = contact.y;
    return false;
}

// True when ball and target lie within about 78 degrees of each other as seen from the character
// and the ball is at most 8 away on the ground. A zero distance to either gives no direction and
// answers false.
bool PaOneTime::IsBallOnTargetSide(const Character& character, const Vector3& target, const Vector3& point) {
    const Vector3 toBall = point - character.GetPosition(), toTarget = target - character.GetPosition();
    if (toBall.LengthSquared() == 0.0f || toTarget.LengthSquared() == 0.0f) return false;
    if (toBall.Normalised().Dot(toTarget.Normalised()) < 0.2f) return false;
    return Ground(toBall).LengthSquared() <= 64.0f;
}

// Looks at the motion the player is running now, which need not be the plan held here. A cosine of
// 0.96 is about 16 degrees; a plan of another type or without a direction is not off.
bool PaOneTime::IsPlanOffDirection() const {
    const Player* owner = GetPlayer();
    MotionUnit::CServerSidePlan* plan = owner ? owner->GetMotionHandle() : nullptr;
    if (!plan || GetPlanType(*plan) != kBallPlayPlanContact) return false;
    Vector3 direction;
    if (!GetPlanDirection(*plan, direction)) return false;
    return direction.Dot(m_vDesiredDirection) <= 0.96f;
}

void PaOneTime::GetWindowSpacing(int32_t samples, float frameTime, float& distance, float& time) {
    if (samples < 128) {
        distance = 0.015f;
        time = 0.01f;
        return;
    }
    int32_t n = samples / 128;
    // The time step grows by a frame for every 128 samples, and a remainder of up to 8 is let
    // through: 264 samples give 2 frames, 300 give 3. This bounds the number of points however
    // long the window is.
    if (samples % 128 >= 9) ++n;
    distance = 0.2f;
    time = float(n) * frameTime;
}

Trajectory* PaOneTime::GetTrajectoryWindow(float from, float to) {
    Ball* ball = AiBall();
    if (!ball || !BallTrajectoryCache::m_pInstance) return nullptr;
    // The prediction is brought up to date before its samples and exit are read.
    ball->CalculatePrediction();
    const BallPhysics& physics = ball->GetPhysics();
    int32_t last = physics.LastValidSample();
    // Past the predicted exit five more samples are kept, and the rest of the flight is cut off.
    if (ball->WillGoOut() && ball->GetPredictedExitSample() >= 0 && ball->GetPredictedExitSample() + 5 < last)
        last = ball->GetPredictedExitSample() + 5;
    const float end = last > 0 ? physics.GetTimeOfSample(last) : 0.0f;
    auto clamp = [end](float t) { return t < 0.0f ? 0.0f : (t > end ? end : t); };
    from = clamp(from);
    to = clamp(to);
    float distance = 0.0f, time = 0.0f;
    // Measured after both ends are clamped, so the spacing fits the part of the window that really
    // has samples.
    GetWindowSpacing(physics.GetSampleAtTime(to) - physics.GetSampleAtTime(from), FrameTime(), distance, time);
    return BallTrajectoryCache::m_pInstance->GetTrajectory(distance, time, from, to, 0.0f, 0.4f);
}

bool PaOneTime::GetStrikeData(const Vector3& contactOffset, float frameTime, Vector3& point, float& time) const {
    if (!m_pPlan) return false;
    Vector3 position, facing;
    if (!GetPlanTransform(*m_pPlan, position, facing)) return false;
    // The offset is the motion's own: z along its facing, x to its side.
    const Vector3 side(-facing.z, 0.0f, facing.x, 0.0f);
    point = position + facing * contactOffset.z + side * contactOffset.x;
    // The height is taken from the position and the offset alone, so a tilt in the facing has no
    // effect on it.
    point.y = position.y + contactOffset.y;
    point.y += kStrikeLift;
    point.w = 1.0f;
    time = frameTime;
    return true;
}

Vector3 PaOneTime::GetDirection() const { return m_direction; }

int32_t PaOneTime::IsPostContactFrame() const { return m_postContact ? 1 : 0; }

// Plays a strike whose animation frame did not come. It waits two frames past the contact time,
// strikes if the ball is within 1.2 on the ground, and otherwise keeps trying until it is more
// than one second late, when the action is interrupted and locked.
void PaOneTime::StrikeIfFrameMissed(const Vector3& ball) {
    constexpr float kFeetReach = 1.2f;
    constexpr float kGiveUpAfter = 1.0f;
    if (m_bStruck || m_bInterrupted || m_fContactTime < 0.0f) return;
    const float late = GetAiTime() - m_fContactTime;
    const Player* owner = GetPlayer();
    if (late < 2.0f * GameServices::Program().GetSecondsPerFrame() || !owner) return;
    if (Ground(ball - owner->GetPosition()).LengthSquared() <= kFeetReach * kFeetReach) {
        Strike();
        // The same marks as after a release frame, plus the lock, so that Step finishes the action
        // and a late frame event cannot strike again.
        m_bStruck = 1;
        m_postContact = 1;
        m_bLocked = 1;
    } else if (late > kGiveUpAfter) {
        m_bInterrupted = 1;
        m_bLocked = 1;
    }
}

}  // namespace Ai
