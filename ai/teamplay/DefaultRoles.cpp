// The default open-play roles (DefaultRoles.h).
#include "ai/teamplay/DefaultRoles.h"

#include <cmath>

#include "ai/ballplay/BallUseRequest.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerSwitcher.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/teamplay/DefensiveCover.h"
#include "ai/teamplay/ShotReactions.h"
#include "ai/teamplay/SupportPlanner.h"
#include "ai/teamplay/TackleBrain.h"
#include "ai/teamplay/Tackles.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamMateAvoid.h"
#include "ai/teamplay/TeamSituation.h"
#include "anim/motion/ServerSidePlan.h"

namespace Ai {

namespace {

constexpr int32_t kStandMotion = 0;
// The running motion a sprint asks for.
constexpr int32_t kSprintMotion = 7;
// A target that moved farther than this (metres) is renewed; a target
// behind the player sooner.
constexpr float kMovedDistance = 3.0f;
// Squared before use, so a target behind him counts as moved beyond 0.5625 square metres instead
// of 9.
constexpr float kMovedBehindDistance = 0.75f;
// The character's target follows a new one beyond 3 m (squared).
constexpr float kTargetTolerance = 9.0f;
constexpr float kMaxRenewalWait = 0.5f;
constexpr float kRestartInterval = 0.5f;
// The formation position code whose player turns back at once.
constexpr int32_t kTurnBackCode = 2;
// The contested possession state of a team.
constexpr int32_t kContested = 2;

float FrameSeconds() { return GameServices::Program().GetSecondsPerFrame(); }

// +1 when the team plays towards positive x.
float PlaySign(const Player* player) {
    const Team* team = player ? player->GetTeam() : nullptr;
    return team ? team->GetDefendingSign() : 1.0f;
}

float GroundDistanceSq(const Vector3& a, const Vector3& b) {
    // Height is left out and no root is taken, so callers compare with squared limits: 3 m is 9.
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// Less advanced in his team's direction of play than the opponents'
// offside line.
bool IsBehindOffsideLine(Player* player) {
    Team* team = player->GetTeam();
    Team* opponents = team ? team->GetOpponent() : nullptr;
    if (!opponents) return false;
    const float line = opponents->GetAttackingness().GetOffsideLine();
    // Multiplying both sides by the sign lets one comparison serve both directions: with sign -1,
    // a player at x = -20 and a line at -30 give 20 < 30, so he is behind it.
    const float sign = PlaySign(player);
    return player->GetPosition().x * sign < line * sign;
}

bool SomebodyOnTheBall(const Ball& ball) {
    if (ball.GetHolder() || ball.GetSecondHolder()) return true;
    return ball.GetBallUserCount() > 0 && ball.GetBallUser(0)->IsA(CLASS_PASPECIALPASS);
}

// The human tackles wait for a ball on the ground, or for a first touch of
// the air ball brought down (a ball control of kind 4).
bool MayRequestTackle() {
    if (ReceiverRequest::CalculateIsGroundRequest()) return true;
    const Ball* ball = reception::GetBall();
    if (!ball || ball->GetBallUserCount() == 0) return false;
    const PlayerAction* first = ball->GetBallUser(0);
    // The class test has to come first, because the cast to PaOneTime is unchecked.
    return first->IsA(CLASS_PACONTROL) && static_cast<const PaOneTime*>(first)->GetContactKind() == 4;
}

void LockSwitcher(Player* player, InputTrigger* trigger) {
    Team* team = player ? player->GetTeam() : nullptr;
    PlayerSwitcher* switcher = team ? team->GetPlayerSwitcher() : nullptr;
    if (switcher && trigger) switcher->LockTo(trigger->GetController());
}

// The support planner's running support (slot kind 2) for a player fresh
// from the kick-off. The planner fills it in once it hands out entries.
bool TryRunningSupport(Player* player) {
    Team* team = player ? player->GetTeam() : nullptr;
    SupportPlanner* planner = team ? team->GetSupportPlanner() : nullptr;
    return planner && planner->TryPlayer(planner->GetSlot(SupportSlot::kRunning), player);
}

}  // namespace

// ---- PrDefault ---------------------------------------------------------------------

PrDefault::PrDefault(Player* player, int32_t classId) : PlayerRole(player) {
    if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
    SetRoleMotionId(kStandMotion);
}

void PrDefault::Enter() {
    PlayerRole::Enter();
    m_movementDue = 1;
    // A negative stamp switches off the request gap in GrantMovementRequest, so a new stay in the
    // role is not held back by a request from the last one.
    m_lastRequestTime = -1.0f;
}

int32_t PrDefault::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    (void)classId, (void)handOverTime;
    const Team* team = GetPlayer()->GetTeam();
    // A player without a team may go at once, while in the contested state a missing game instance
    // keeps him.
    if (!team || team->GetPossessionState() != kContested) return 1;
    const Game* game = Game::m_pInstance;
    return game && (game->IsStateFlagSet(0) || game->IsStateFlagSet(1)) ? 1 : 0;
}

Vector3 PrDefault::ClampToPitch(const Vector3& point) {
    Vector3 clamped = point;
    if (Pitch::m_pInstance) Pitch::m_pInstance->ClampInside(clamped, 0.0f);
    return clamped;
}

float PrDefault::SpeedTowards(float distance, bool behindOffsideLine) {
    if (behindOffsideLine) return 1.0f;
    const float d = distance < 3.0f ? 3.0f : distance > 7.0f ? 7.0f : distance;
    // Clamping the distance first keeps the ramp between 0.4 and 1.0; 5 m gives 0.4 + 0.6 * 2 / 4
    // = 0.7.
    return 0.4f + 0.6f * (d - 3.0f) / 4.0f;
}

bool PrDefault::GrantMovementRequest() {
    // The small extra keeps rounding from letting a request through at exactly two frames: at 60
    // frames per second the gap is about 0.0333 s, so the third frame is the first that passes.
    const float gap = 2.0f * FrameSeconds() + 1e-5f;
    const float now = GetAiTime();
    if (const Ball* ball = reception::GetBall(); ball && ball->GetTimeSinceHolderChange() <= gap) return false;
    if (m_lastRequestTime >= 0.0f && now - m_lastRequestTime <= gap) return false;
    m_lastRequestTime = now;
    m_movementDue = 1;
    return true;
}

void PrDefault::Update() {
    Player* player = GetPlayer();
    // While something else is the player's activity, or his motion is locked, the role must not
    // steer him; returning before the throttle also leaves its stamp unused.
    if (player->GetActivity() != this || player->IsMotionLocked()) return;
    if (!GrantMovementRequest()) return;
    MoveToFormationTarget();
}

void PrDefault::MoveToFormationTarget() {
    m_movementDue = 0;
    Player* player = GetPlayer();
    const FormationPosition* position = player->GetFormationPos();
    const Vector3 target = ClampToPitch(GetHoldPoint());
    const Vector3 here = player->GetPosition();
    // 1.
    const bool behind = position && position->GetCurrentCode() == kTurnBackCode &&
                        (target.x - here.x) * PlaySign(player) < 0.0f;
    // 2.
    const float limit = behind ? kMovedBehindDistance : kMovedDistance;
    // While his avoidance holds him the request is renewed all the same, so
    // that it looks again: standing aside is a one-off motion, which would
    // otherwise read as standing at his place, and he stood for good behind
    // a team-mate long gone.
    const TeamMateAvoid* avoid = player->GetTeamMateAvoid();
    const bool evading = avoid && avoid->GetEvadeState() != TeamMateAvoid::kNone;
    // This has to be worked out before SetTargetPosition below, which may replace the stored
    // position it is measured against.
    const bool moved = evading || GroundDistanceSq(target, player->GetTargetPosition()) > limit * limit;
    const float now = GetAiTime();
    // 3. and 4.
    if (player->GetPlanType() == MotionUnit::kPlanOneOffMotion) {
        if (!moved) {
            // Drawn while the target rests, so once it moves the player may still wait up to half
            // a second, and team-mates whose targets shift together tend to set off at different
            // moments.
            m_nextRenewalTime = now + Random::FloatGenerator().GetFloat(kMaxRenewalWait);
            CheckMovement();
            return;
        }
        if (!behind && now < m_nextRenewalTime) return;
    }
    // 5.
    player->SetTargetPosition(Vector3(target.x, 0.0f, target.z, 1.0f), kTargetTolerance);
    RequestMovementTo(target, moved);
}

void PrDefault::CheckMovement() {
    // A one-off motion with an unmoved target counts as having arrived, so the wider 6 m keep
    // distance applies to the next movement decision.
    m_nearTarget = 1;
    Player* player = GetPlayer();
    const MotionUnit::CServerSidePlan* plan = player->GetMotionHandle();
    int32_t motion = -1;
    const bool standing = plan && plan->GetParam(MotionUnit::kParamMotionId, motion) && motion == kStandMotion;
    const float now = GetAiTime();
    if (!standing || now - m_lastRestartTime > kRestartInterval) {
        player->RequestMotion(kStandMotion, 0);
        m_lastRestartTime = now;
    }
}

// Near the target, sprinting, or slower than 0.5, which the ramp gives below about 3.67 m, he is
// made to face the ball; otherwise the plan's facing is left as it is.
void PrDefault::RequestMovementTo(const Vector3& target, bool moved) {
    Player* player = GetPlayer();
    const float distanceSq = GroundDistanceSq(player->GetPosition(), target);
    // 1.
    const bool wasNear = m_nearTarget != 0;
    // At 4 m the squared distance is 16: a player who was near stays near, while one coming from
    // outside is not near until he is under 3 m. One shared limit would let the flag flicker.
    m_nearTarget = (wasNear ? distanceSq < kNearKeepSq : distanceSq < kNearSetSq) ? 1 : 0;
    const bool justNear = !wasNear && m_nearTarget;
    const bool sprint = WantsSprint();
    // A running plan whose sprint disagrees with the decision is renewed.
    int32_t motion = -1;
    const MotionUnit::CServerSidePlan* plan = player->GetMotionHandle();
    const bool running = player->GetPlanType() == MotionUnit::kPlanMovement && plan &&
                         plan->GetParam(MotionUnit::kParamMotionId, motion);
    // Works both ways: a sprint no longer wanted and a run that should become a sprint each force
    // a new request, even with the target at rest.
    const bool sprintDiffers = running && (motion == kSprintMotion) != sprint;
    // 2.
    if (!moved && !justNear && !sprintDiffers) return;
    // 3.
    const float speed = sprint ? 1.0f : SpeedTowards(std::sqrt(distanceSq), IsBehindOffsideLine(player));
    // 4.
    m_planFacingMode = sprint || m_nearTarget || speed < 0.5f ? MotionUnit::kFaceBall : -1;
    // The two plan fields serve one request: OnMovementPlan copies them into the plan, so they are
    // set before RequestMovement and reset after it, or a later plan would inherit them.
    m_planSprint = sprint ? 1 : 0;
    // 5.
    ++m_requestCount;
    m_lastSpeed = speed;
    player->RequestMovement(speed, sprint ? kSprintMotion : kStandMotion, 0, 0);
    m_planFacingMode = -1;
    m_planSprint = 0;
}

void PrDefault::OnMovementPlan(MotionUnit::CServerSidePlan& plan) {
    if (m_planFacingMode >= 0) plan.SetParam(MotionUnit::kParamFacingMode, m_planFacingMode);
    if (m_planSprint) plan.SetParam(MotionUnit::kParamActionFacingMode, MotionUnit::kFaceBall);
}

// ---- PrDefaultDef ------------------------------------------------------------------

PrDefaultDef::PrDefaultDef(Player* player) : PrDefault(player, CLASS_PRDEFAULTDEF) {
    // Computer defenders decide their own tackles.
    SetTackleBrainMode(0);
}

void PrDefaultDef::Enter() {
    PrDefault::Enter();
    // Forgets the cached answer and the sprint itself, so WantsSprint decides afresh and with the
    // tighter starting limits.
    m_sprintTime = -1.0f;
    m_sprint = 0;
}

void PrDefaultDef::Update() {
    Player* player = GetPlayer();
    // True means the cover changed the player's duty in this update; steering him to the formation
    // target as well would work against it.
    if (DefensiveCover* cover = player->GetDefensiveCover(); cover && cover->Update()) return;
    PrDefault::Update();
}

int32_t PrDefaultDef::OnTeamRoleChange(TeamRole* teamRole) {
    return teamRole && teamRole->IsA(CLASS_TRNORMALPLAYDEF) ? 1 : 0;
}

bool PrDefaultDef::WantsSprint() {
    const float now = GetAiTime();
    // The answer is kept per AI time because the limits below depend on the previous answer: a
    // second evaluation at the same time would take its own result for the earlier sprint.
    if (now == m_sprintTime) return m_sprint != 0;
    m_sprintTime = now;
    const bool wasSprinting = m_sprint != 0;
    // Cleared before the tests, so an early return leaves the player not sprinting.
    m_sprint = 0;
    Player* player = GetPlayer();
    const Ball* ball = reception::GetBall();
    if (player->IsSprintFlagSet() || !ball || !SomebodyOnTheBall(*ball)) return false;
    const Vector3 at = reception::BallPosition();
    const Vector3 here = player->GetPosition();
    // A sprint starts within 7.5 m of the ball and is kept up to 10 m.
    const float reach = wasSprinting ? 10.0f : 7.5f;
    if (GroundDistanceSq(at, here) > reach * reach) return false;
    const Team* team = player->GetTeam();
    const PitchPenaltyArea* area = team ? team->GetOwnPenaltyArea() : nullptr;
    // A ball in his own penalty area is enough by itself: neither its direction nor the sideways
    // band is looked at.
    if (area && area->Contains(at, 0.0f, true)) {
        m_sprint = 1;
        return true;
    }
    const float sign = PlaySign(player);
    const float along = (at.x - here.x) * sign;
    if (along < 0.0f) return false;
    // With the ball 1 m ahead he starts for up to 6.5 m to the side and keeps going up to 7.5 m.
    const float band = (wasSprinting ? 6.0f : 5.0f) + 1.5f * along;
    m_sprint = std::fabs(at.z - here.z) <= band ? 1 : 0;
    return m_sprint != 0;
}

void PrDefaultDef::RegisterInputHandlers(InputSet& set) {
    PlayerRole::RegisterInputHandlers(set);
    set.Bind("BLOCKTACKLE", this, &PrDefaultDef::OnBlockTackleInput);
    set.Bind("SLIDETACKLE", this, &PrDefaultDef::OnSlideTackleInput);
    set.Bind("HOOKTACKLE", this, &PrDefaultDef::OnHookTackleInput);
    set.Bind("DELIBERATEFOUL", this, &PrDefaultDef::OnDeliberateFoulInput);
    // The injury is looked at once, at registration, so one suffered later does not reach this
    // group from here.
    if (GetPlayer()->IsHurt())
        if (InputGroup* group = set.FindGroup("DEFENSE")) group->SetOwnEnabled(false);
}

int32_t PrDefaultDef::OnBlockTackleInput(InputTrigger* trigger) {
    Player* player = GetPlayer();
    // The lock comes before any test, so it holds even when no tackle comes of the input.
    LockSwitcher(player, trigger);
    // A shot block starts directly, without MayRequestTackle or the TackleBrain check; if the
    // geometry does not fit, the input falls back to an ordinary block tackle.
    if (CpuShotReaction::CheckGeometry(player, kShotReactionBlock)) {
        PaTackle* block = CpuShotReaction::Create(kShotReactionBlock, player);
        block->SetCountsForStatistics(false);
        block->Start();
        return 1;
    }
    return RequestTackle(CLASS_PABLOCKTACKLE, trigger);
}

int32_t PrDefaultDef::OnSlideTackleInput(InputTrigger* trigger) {
    LockSwitcher(GetPlayer(), trigger);
    return RequestTackle(CLASS_PASLIDETACKLE, trigger);
}

int32_t PrDefaultDef::OnHookTackleInput(InputTrigger* trigger) {
    LockSwitcher(GetPlayer(), trigger);
    return RequestTackle(CLASS_PAHOOKTACKLE, trigger);
}

int32_t PrDefaultDef::OnDeliberateFoulInput(InputTrigger* trigger) {
    LockSwitcher(GetPlayer(), trigger);
    return RequestTackle(CLASS_PADELIBERATEFOUL, trigger);
}

int32_t PrDefaultDef::RequestTackle(int32_t classId, InputTrigger* trigger) {
    if (!MayRequestTackle()) return 0;
    Player* player = GetPlayer();
    Object* made = CreateById(classId, player);
    if (!made) return 0;
    auto* tackle = static_cast<PaTackle*>(made);
    const float* stick = trigger ? trigger->GetDirectionRecorded() : nullptr;
    Vector3 aim = stick ? Vector3(stick[0], 0.0f, stick[2], 0.0f) : Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    // A stick at rest has no direction to normalise, so the tackle goes the way the player faces.
    aim = aim.LengthSquared() > 0.0f ? aim.Normalised() : reception::GroundUnit(player->GetOrientation());
    tackle->SetUserAim(aim);
    if (!TackleBrain::CheckTackle(tackle, TackleBrain::kCheckApproachOrFree)) {
        // A refused tackle was not started, so it is still this method's to delete; after Start it
        // is no longer touched here.
        delete tackle;
        return 0;
    }
    tackle->CountAttempt();
    tackle->Start();
    return 1;
}

// ---- PrDefaultAtt ------------------------------------------------------------------

PrDefaultAtt::PrDefaultAtt(Player* player) : PrDefault(player, CLASS_PRDEFAULTATT) {}

void PrDefaultAtt::Enter() {
    PrDefault::Enter();
    m_supportHandOver = GetPlayer()->GetLastRoleId() == CLASS_PRKICKOFFTAKER ? 1 : 0;
}

void PrDefaultAtt::Update() {
    if (m_movementDue && m_supportHandOver) {
        // Cleared before the attempt, so a refusal is not tried again during this stay and the
        // ordinary movement takes over.
        m_supportHandOver = 0;
        if (TryRunningSupport(GetPlayer())) return;
    }
    PrDefault::Update();
}

int32_t PrDefaultAtt::OnTeamRoleChange(TeamRole* teamRole) {
    return teamRole && teamRole->IsA(CLASS_TRNORMALPLAYATT) ? 1 : 0;
}

namespace {

// The owner must point to a Player: the cast from void cannot check it.
Object* MakeDefaultDef(void* owner) { return new PrDefaultDef(static_cast<Player*>(owner)); }
Object* MakeDefaultAtt(void* owner) { return new PrDefaultAtt(static_cast<Player*>(owner)); }

ClassRecord gDefaultDefRecord(CLASS_PRDEFAULTDEF, &MakeDefaultDef);
ClassRecord gDefaultAttRecord(CLASS_PRDEFAULTATT, &MakeDefaultAtt);

}  // namespace

}  // namespace Ai
