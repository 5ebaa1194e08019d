#include "ai/setpieces/KeeperPasses.h"

#include <cmath>

#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/RestartGeometry.h"
#include "anim/motion/ServerSidePlan.h"

namespace Ai {

namespace {

// The release motion's plan: a pass motion (type 1) whose motion id 4 makes
// it the keeper's, facing the other goal. Its detail is the release's style:
// the ground release is always underarm; the air release is underarm too for
// a keeper whose footedness flag is set (the same flag that gives a field
// player's kicks their foot code), overarm otherwise.
constexpr int32_t kReleaseMotionId = 4;
constexpr int32_t kOverarmRelease = 10;
constexpr int32_t kUnderarmRelease = 11;
// The plan's keeper value that carries the release's spin (the motion
// choice reads its sign).
constexpr int32_t kParamReleaseSpin = 44;
constexpr int32_t kAirSelection = 1;
constexpr int32_t kGroundSelection = 2;
constexpr int32_t kFacePoint = 1;
// The air releases are thrown or kicked from the hands: contact kind 4.
constexpr int32_t kHandsContact = 4;

Ball* TheBall() { return Game::m_pInstance ? &Game::m_pInstance->GetBall() : nullptr; }

// The centre of the goal the keeper's team attacks, on the ground.
Vector3 OtherGoalCentre(const Player* keeper) {
    const Pitch* pitch = Pitch::m_pInstance;
    const Team* team = keeper ? keeper->GetTeam() : nullptr;
    if (!pitch || !team) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    return Vector3(pitch->GetGoal(1 - team->GetPitchEnd()).GetGoalLineX(), 0.0f, 0.0f, 1.0f);
}

// The release motion for the keeper: false when the motion unit cannot play
// it (the plan is then let go).
// The strike is where the ball is (on the ground under it), the release's
// line runs from there to the target, and the contact comes at the time the
// pass gave.
MotionUnit::CServerSidePlan* MakeReleasePlan(Player* keeper, int32_t detail, int32_t selection, int32_t passType,
                                             const Vector3& target, float toContact, const float* spin) {
    MotionUnit::CServerSidePlan* plan = CreatePlan(keeper);
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, kBallPlayPlanStrike);
    SetPlanValue(*plan, kPlanValueDetail, detail);
    const Vector3 ball = Restart::BallPosition();
    SetPlanPoint(*plan, Vector3(ball.x, 0.0f, ball.z, 1.0f));
    plan->SetVectorParam(MotionUnit::kParamBallSecond, target);
    SetPlanContactTime(*plan, toContact > 0.0f ? toContact : 0.0f);
    SetPlanValue(*plan, kPlanValueStrikeDetail, passType);
    SetPlanValue(*plan, kPlanValueMotionId, kReleaseMotionId);
    SetPlanValue(*plan, kPlanValueSelection, selection);
    SetPlanValue(*plan, kPlanValueApproach, kFacePoint);
    SetPlanFacingPoint(*plan, OtherGoalCentre(keeper));
    if (spin) plan->SetFloatParam(kParamReleaseSpin, *spin);
    if (ValidatePlan(*plan)) return plan;
    plan->Release();
    return nullptr;
}

}  // namespace

float KeeperReleaseFlightTime(float distance) {
    if (distance >= 40.0f) return 2.5f;
    if (distance >= 20.0f) return distance / 25.0f + 0.4f;
    return distance / 25.0f + 0.6f;
}

// ---- What both releases share ---------------------------------------------------

template <class Pass>
PaKeeperRelease<Pass>::PaKeeperRelease(Player* player, int32_t classId) : Pass(player, classId) {
    this->m_bStartedWithoutBall = 0;
    this->m_bApproachFirst = 0;
    this->m_mayKnockOn = 0;
}

template <class Pass>
void PaKeeperRelease<Pass>::SetDistribution(int32_t kind, DistanceRange range) {
    this->m_ranges[0] = this->m_ranges[1] = range;
    this->m_eventKind = kind;
}

template <class Pass>
void PaKeeperRelease<Pass>::KeepBallInHands() {
    if (this->m_bStruck) return;
    Player* keeper = this->GetPlayer();
    const Ball* ball = TheBall();
    if (keeper && ball && ball->GetHolder() == keeper) keeper->HoldBall();
}

template <class Pass>
void PaKeeperRelease<Pass>::Enter() {
    Pass::Enter();
    this->m_mayKnockOn = 0;
}

template <class Pass>
int32_t PaKeeperRelease<Pass>::UpdateUserControlled() {
    KeepBallInHands();
    return Pass::UpdateUserControlled();
}

template <class Pass>
void PaKeeperRelease<Pass>::Update() {
    KeepBallInHands();
    Pass::Update();
}

template <class Pass>
int32_t PaKeeperRelease<Pass>::StartReleaseMotion(int32_t detail, int32_t selection, const float* spin) {
    Player* keeper = this->GetPlayer();
    if (!keeper) return 0;
    const float toContact = this->m_fContactTime - GetAiTime();
    MotionUnit::CServerSidePlan* plan =
        MakeReleasePlan(keeper, detail, selection, this->GetLoftKind(), this->m_target, toContact, spin);
    if (!plan) return 0;
    this->AdoptStrikePlan(plan);
    plan->Release();
    return 1;
}

template class PaKeeperRelease<PaAirPass>;
template class PaKeeperRelease<PaSetPieceGroundPass>;

// ---- The air release ---------------------------------------------------------

PaKeeperAirPass::PaKeeperAirPass(Player* player) : PaKeeperRelease(player, CLASS_PAKEEPERAIRPASS) {
    SetContactKind(kHandsContact);
    PaAirPass::SetRanges();
}

float KeeperRelease::DropFallTime(float height) {
    constexpr float kBallRadius = 0.108f;
    const float fall = height > kBallRadius ? height - kBallRadius : 0.0f;
    return std::sqrt(2.0f * fall / kGravity);
}

int32_t PaKeeperAirPass::ReleaseDetail(const Player* keeper) {
    return keeper && keeper->GetFootFlag() ? kUnderarmRelease : kOverarmRelease;
}

int32_t PaKeeperAirPass::StartPassMotion() {
    if (!GetPlayer()) return 0;
    if (IsDrop()) {
        m_target = m_vStartPoint;
        m_target.y = KeeperRelease::kDropDepth;
    }
    // The spin the strike will give the ball, so that the motion matches
    // it; the strike works it out again (and limits it) from its own origin.
    ComputeLaunch();
    const float spin = m_vSpin.y;
    return StartReleaseMotion(ReleaseDetail(GetPlayer()), kAirSelection, &spin);
}

float PaKeeperAirPass::SetUpLaunch(float distance) {
    m_origin = Restart::BallPosition();
    if (IsDrop()) return KeeperRelease::kDropTime;
    const DistanceRange range = m_ranges[0];
    if (distance < range.min) distance = range.min;
    if (distance > range.max) distance = range.max;
    RecordLaunch(2, 1.0f, distance);
    return KeeperReleaseFlightTime(distance);
}

void PaKeeperAirPass::CheckPassLane() {
    m_vStartPoint = Restart::BallPosition();
    if (!IsDrop()) {
        PaAirPass::CheckPassLane();
        return;
    }
    const Player* keeper = GetPlayer();
    const Vector3 facing = keeper ? reception::Ground(keeper->GetOrientation()) : Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    m_target = m_vStartPoint + facing * 0.0001f;
    m_target.y = KeeperRelease::kDropDepth;
    m_target.w = 1.0f;
}

void PaKeeperAirPass::OnStrike() {
    Ball* ball = TheBall();
    if (!ball) return;
    if (IsDrop()) {
        // The ball falls at his feet and is his to play on: where it is as
        // he lets it go, not where it was when the drop was set up (he may
        // have walked on since, and a ball sent back there flies off).
        // It falls from his hands just in front of his feet: the timed air
        // launch's solver, asked for a 0.1 s flight straight down, threw it
        // at the ground at 10 m/s and 5 m/s along the pitch any way, so it
        // bounced over his head and ran on out for a corner, or from his
        // line into his own goal.
        const BallVec now = ball->GetPhysics().GetPosition();
        const Player* keeper = GetPlayer();
        const Vector3 feet = keeper ? keeper->GetPosition() : Vector3(now.x, 0.0f, now.z, 1.0f);
        const Vector3 ahead = keeper ? reception::GroundUnit(keeper->GetOrientation()) : Vector3();
        const Vector3 spot = feet + ahead * KeeperRelease::kDropAhead;
        m_target = Vector3(spot.x, KeeperRelease::kDropDepth, spot.z, 1.0f);
        SetReceiver(GetPlayer());
        m_targetFlags = kTargetAimed;
        m_fFlightTime = KeeperRelease::DropFallTime(now.y);
        const float t = m_fFlightTime > 0.05f ? m_fFlightTime : 0.05f;
        m_launch.SetupFromVelocity(ball->GetPhysics(), BallVec((spot.x - now.x) / t, 0.0f, (spot.z - now.z) / t, 0.0f),
                                   BallVec(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    Launch();
    LaunchTimed(true);
}

// ---- The ground release ------------------------------------------------------

PaKeeperGroundPass::PaKeeperGroundPass(Player* player) : PaKeeperRelease(player, CLASS_PAKEEPERGROUNDPASS) {
    m_eventKind = kDistributionGroundThrow;
}

int32_t PaKeeperGroundPass::StartPassMotion() {
    return StartReleaseMotion(kUnderarmRelease, kGroundSelection, nullptr);
}

float PaKeeperGroundPass::SetUpLaunch(float distance) {
    (void)distance;
    m_origin = Restart::BallPosition();
    return kRollTime;
}

void PaKeeperGroundPass::CheckPassLane() {
    m_vStartPoint = Restart::BallPosition();
    if (!IsDrop()) {
        PaSetPieceGroundPass::CheckPassLane();
        return;
    }
    m_target = m_vStartPoint;
    m_target.y = 0.0f;
    SetReceiver(GetPlayer());
}

void PaKeeperGroundPass::OnStrike() {
    Ball* ball = TheBall();
    if (!ball) return;
    Launch();
    m_fFlightTime = kRollTime;
    m_launch.SetupGroundPass(ball->GetPhysics(), BallVec(m_target.x, m_target.y, m_target.z, 1.0f), kRollTime,
                             BallVec(m_vSpin.x, m_vSpin.y, m_vSpin.z, 0.0f), 0);
}

namespace {

template <typename T>
Object* Make(void* owner) {
    return new T(static_cast<Player*>(owner));
}

// Made by id they are the keeper's own classes, as his distribution makes
// them.
ClassRecord gKeeperAirPassRecord(CLASS_PAKEEPERAIRPASS, &Make<PaKeeperAirPass>);
ClassRecord gKeeperGroundPassRecord(CLASS_PAKEEPERGROUNDPASS, &Make<PaKeeperGroundPass>);

}  // namespace

}  // namespace Ai
