#include "ai/ballplay/PossessorRoles.h"

#include <cmath>

#include "ai/ballplay/BallUseRequest.h"
#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaControl.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/Tricks.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/MatchBallStats.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/ChosenActionRecord.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/framework/TimedActivity.h"
#include "ai/teamplay/OneTwoChance.h"
#include "ai/teamplay/TeamTactics.h"

#include "platform/Print.h"

namespace Ai {

namespace {

constexpr float kUnset = BallUseRequest::kUnset;
// The chosen action that dribbles to its target.
constexpr int32_t kChosenDribbleKind = 17;
// The stick counts as unchanged within this length and this turn.
constexpr float kStickLengthChange = 0.2f;
constexpr float kStickTurnDot = 0.85f;
// A runner slower than this (squared speed) is aimed at by his stick or
// facing instead of his velocity; a stick this far (squared) is held.
constexpr float kRunnerStillSpeed2 = 0.1f;
constexpr float kRunnerStickHeld2 = 0.1f;
// Dribbling: the touch is asked for (1), not forced (0), by the ball user
// with the ball at his feet (source 2), in the normal mode (1).
constexpr bool kTouchRequested = true;
constexpr bool kTouchNotForced = false;
constexpr int32_t kTouchSourceAtFeet = 2;
constexpr int32_t kTouchModeNormal = 1;
// The run after a dribbled ball is asked for again this often, or when its
// target moved this far; he is there within the tolerance (square metres).
constexpr float kChaseRequestInterval = 0.25f;
constexpr float kChaseRetarget = 0.5f;
constexpr float kChaseTolerance = 0.05f;
// A ball faster than this (m/s) has just left his foot: not touched yet.
constexpr float kTouchableBallSpeed = 4.0f;
constexpr float kChaseRunDistance = 3.0f;
// He stops this far short of the ball, where the touch's motion meets it.
constexpr float kChaseShortOfBall = 0.3f;
constexpr int32_t kChaseMotion = 0;

Ball* TheBall() { return Game::m_pInstance ? &Game::m_pInstance->GetBall() : nullptr; }

Vector3 Flat(const Vector3& v) { return Vector3(v.x, 0.0f, v.z, 0.0f); }

bool IsUnset(const Vector3& v) { return v.x <= kUnset && v.y <= kUnset && v.z <= kUnset; }

// The unit vector from the player to the point, his facing when they meet.
Vector3 DirectionTo(const Player& player, const Vector3& point) {
    const Vector3 d = Flat(point - player.GetPosition());
    if (d.x * d.x + d.z * d.z < 1e-10f) return Flat(player.GetOrientation()).Normalised();
    return d.Normalised();
}

}  // namespace

PrPossessor::PrPossessor(Player* player, int32_t classId) : PrBallUser(player, classId) {
    SetRoleMotionId(kMotionId);
    SetSuggestedRoleId(kSuccessorRole);
    SetFourthFlag(false);
}

float PrPossessor::BarFraction(float elapsed, float maximum, bool started) {
    if (!started || maximum <= 0.0f) return 0.0f;
    const float fraction = elapsed / maximum;
    return fraction < 1.0f ? fraction : 1.0f;
}

float PrPossessor::StepStick(StickState& state, float x, float y, bool sprint, float now, Vector3& direction) {
    const float magnitude = std::sqrt(x * x + y * y);
    const Vector3 d = Vector3(x, 0.0f, y, 0.0f).Normalised();
    const bool unchanged = state.steadySince >= 0.0f && state.sprint == (sprint ? 1 : 0) &&
                           std::fabs(magnitude - state.magnitude) < kStickLengthChange &&
                           d.Dot(state.direction) >= kStickTurnDot;
    if (!unchanged) {
        state.direction = d;
        state.sprint = sprint ? 1 : 0;
        state.magnitude = magnitude;
        state.steadySince = now;
        return 0.0f;
    }
    if (now - state.steadySince < kSteadyTime) return 0.0f;
    direction = d;
    return kStickPower * magnitude;
}

// ---- Entry and the frame ----

void PrPossessor::Enter() {
    SetFourthFlag(true);
    PrBallUser::Enter();
    Player* player = GetPlayer();
    OneTwoTracker& oneTwo = player->GetTeam()->GetOneTwoTracker();
    if (oneTwo.IsActive() && oneTwo.GetReturnPasser() == player) m_bOneTwoReturnPending = 1;
    // The side's chosen action was chosen for the last ball user: a team-mate's
    // touch does not clear it, so the passer's pass to this very player was
    // played by him, at himself (into his own goal from the keeper's feet).
    // A new possessor is decided for afresh.
    if (ChosenActionRecord* record = GetChosenRecord()) record->Reset();
    player->RequestMotion(kMotionId, 0);
    if (Ball* ball = TheBall(); ball && ball->GetHolder() != player) ball->SetHolder(player);
    platform::Printf("AI: possessor %d has the ball\n", int(player->GetPlayerId()));
}

int32_t PrPossessor::UpdateUserControlled() {
    if (!KeepsTheBall()) return 1;
    const float overrun = kOverrunFrames * GameServices::Program().GetSecondsPerFrame();
    const TimedActivity& shot = *GetPowerBar(kShotPowerBar);
    const TimedActivity& pass = *GetPowerBar(kPassPowerBar);
    if ((shot.IsRunning() && shot.GetDuration() > kPowerBarFullTime + overrun) ||
        (pass.IsRunning() && pass.GetDuration() > kPowerBarFullTime + overrun))
        FlushHeldButtons();
    StartRequestedAction();
    return 1;
}

bool PrPossessor::KeepsTheBall() {
    const Ball* ball = TheBall();
    const Player* player = GetPlayer();
    if (!ball || ball->GetHolder() == player || ball->GetSecondHolder() == player) return true;
    // His touch missed the ball, or it went to somebody else.
    GetPlayer()->RefreshRole();
    return false;
}

void PrPossessor::Update() {
    if (!KeepsTheBall()) return;
    if (m_bOneTwoReturnPending) {
        // The return is tried once: one that cannot be played (the pair
        // stopped, the ball gone from his feet) was tried again every frame
        // and held him, and the ball with him, for the rest of the half.
        m_bOneTwoReturnPending = 0;
        PlayOneTwoReturn();
        if (GetPlayer()->GetCurrentAction()) return;
    }
    if (GetPlayer()->GetTeam()->HasHumanControllers()) {
        ClaimController();
        return;
    }
    // Whatever he chooses next, a ball his last touch left beyond his feet is
    // fetched first; a ball left lying would hold every reception off.
    const PlayerAction* current = GetPlayer()->GetCurrentAction();
    if (!(current && current->IsA(CLASS_PAONETIME)) && FollowDribbledBall(false)) return;
    ApplyTacticsChoice();
}

void PrPossessor::OnPossessionChanged(bool gained) {
    if (gained) return;
    SetFourthFlag(false);
    GetPlayer()->ResetTimer(kLostBallTime);
    PrBallUser::OnPossessionChanged(false);
}

int32_t PrPossessor::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    (void)classId, (void)handOverTime;
    const GameState* state = Game::m_pInstance ? Game::m_pInstance->GetCurrentState() : nullptr;
    if (!state || !(state->IsA(CLASS_GSDEADBALL) || state->IsA(CLASS_GSCUTSCENE))) return 0;
    SetFourthFlag(false);
    if (Ball* ball = TheBall()) ball->SetHolder(nullptr);
    return 1;
}

void PrPossessor::ReleaseBall() {
    SetFourthFlag(false);
    GetPlayer()->ResetTimer(kLostBallTime);
    if (Ball* ball = TheBall()) ball->SetLoose(kReleaseDelay);
}

void PrPossessor::ClearOneTwo() {
    m_bOneTwoReturnPending = 0;
    m_word = 0;
}

// ---- Starting actions ----

void PrPossessor::StartOwnAction(PlayerAction* action, bool forChosenAction) {
    SetFourthFlag(false);
    if (forChosenAction && !action->IsA(CLASS_PACONTROL))
        if (ChosenActionRecord* record = GetPlayer()->GetTeam()->GetChosenActionRecord())
            record->SetRunningActionClass(action->GetClassRecord().GetId());
    action->Start();
}

void PrPossessor::DestroyRefused(PlayerAction* action) { delete action; }

namespace {

// A new action of the class for the player, given contact kind 2; null when
// the class makes no player action.
PlayerAction* MakeAction(int32_t classId, Player* player) {
    Object* made = CreateById(classId, player);
    if (!made) return nullptr;
    if (!made->IsA(CLASS_PLAYERACTION)) {
        delete made;
        return nullptr;
    }
    if (made->IsA(CLASS_PAONETIME)) static_cast<PaOneTime*>(made)->SetContactKind(2);
    return static_cast<PlayerAction*>(made);
}

// A computer passer's ground pass to a close team-mate with room ahead of
// him asks for a one-two: its return comes as a through ground pass.
void OfferOneTwo(PaPass* pass, Player* passer, Player* mate) {
    if (mate && OneTwoChance::Offers(passer, mate, pass->GetClassRecord().GetId()))
        pass->AskForOneTwo(OneTwoTracker::kThroughGroundPass);
}

}  // namespace

void PrPossessor::StartRequestedAction() {
    ReceiverRequest* request = GetCurrentRequest();
    if (!request) return;
    if (request->m_classId == 0) {
        ClearCurrentRequest();
        return;
    }
    Player* player = GetPlayer();
    PlayerAction* action = MakeAction(request->m_classId, player);
    if (action && action->IsA(CLASS_PASPECIALPASS)) {
        if (static_cast<PaSpecialPass*>(action)->SetUpTowards(request->m_target))
            StartOwnAction(action, false);
        else
            DestroyRefused(action);
    } else if (action && action->IsA(CLASS_PAPASS)) {
        float power = 1.0f;
        if (action->IsA(CLASS_PAAIRPASS) && !action->IsA(CLASS_PADEFENSIVECLEARANCE)) {
            const TimedActivity& bar = *GetPowerBar(kPassPowerBar);
            power = BarFraction(bar.GetDuration(), kPowerBarFullTime, bar.GetStartTime() >= 0.0f);
        }
        auto* pass = static_cast<PaPass*>(action);
        // A one-two request's pass starts the pair; its return is a through
        // ground pass.
        if (request->m_oneTwo) pass->AskForOneTwo(0);
        const int32_t accepted = request->m_pTargetPlayer ? pass->PassTo(request->m_pTargetPlayer)
                                                          : pass->SetUpToPoint(request->m_target, power);
        if (accepted) {
            StartOwnAction(action, false);
        } else {
            DestroyRefused(action);
            ClearCurrentRequest();
            return;
        }
    } else if (action && action->IsA(CLASS_PASHOT)) {
        const TimedActivity& bar = *GetPowerBar(kShotPowerBar);
        const float power = BarFraction(bar.GetDuration(), kPowerBarFullTime, bar.GetStartTime() >= 0.0f);
        if (static_cast<PaShot*>(action)->SetTarget(request->m_target, power, request->m_human))
            StartOwnAction(action, false);
        else
            DestroyRefused(action);
    } else if (action && action->IsA(CLASS_PADELIBERATEDIVE)) {
        // The dive is aimed where the stick points.
        if (action->IsA(CLASS_PAONETIME)) static_cast<PaOneTime*>(action)->SetDirection(GetDesiredDirection());
        ReleaseBall();
        StartOwnAction(action, false);
    } else if (action) {
        DestroyRefused(action);
    }
    RetireCurrentRequest();
    ClearPreviousRequest();
}

int32_t PrPossessor::StartPass(PaPass* pass, const BallUseRequest& request) {
    pass->SetContactKind(2);
    OfferOneTwo(pass, GetPlayer(), request.m_pTargetPlayer);
    const int32_t accepted = request.m_pTargetPlayer ? pass->PassTo(request.m_pTargetPlayer)
                                                     : pass->SetUpToPoint(request.m_target, request.m_power);
    if (!accepted) {
        DestroyRefused(pass);
        return 0;
    }
    StartOwnAction(pass, false);
    return 1;
}

int32_t PrPossessor::ApplyTacticsChoice() {
    if (ApplyChosenAction() != 0) return 1;
    // An idle record whose last ask gave an action (the chooser's "nothing
    // yet", or a new possessor before this frame's ask) waits for the next
    // ask; the tactics decide only when the chooser gave nothing.
    if (const ChosenActionRecord* record = GetChosenRecord(); record && record->GetNoActionFlag() == 0) return 1;
    Player* player = GetPlayer();
    auto* tactics = static_cast<BallUserTactics*>(player->GetBallUserContext());
    if (!tactics || !tactics->IsCpu()) return 0;
    BallUseRequest decision;
    static_cast<CpuBallUserTacticsBase*>(tactics)->ChooseAction(decision, false);
    const int32_t classId = decision.m_classId;
    if (classId == CLASS_PASHOT) {
        auto* shot = new PaShot(player);
        shot->SetContactKind(2);
        const int32_t accepted = !IsUnset(decision.m_aimPoint)
                                     ? shot->SetTargetPoint(decision.m_aimPoint, IsUnset(decision.m_target))
                                     : shot->SetTarget(decision.m_target, decision.m_power, 0);
        if (accepted)
            StartOwnAction(shot, false);
        else
            DestroyRefused(shot);
    } else if (classId == CLASS_PADEFENSIVECLEARANCE) {
        auto* clearance = new PaDefensiveClearance(player);
        clearance->SetContactKind(2);
        if (clearance->SetUpToPoint(Vector3(1.0f, 0.0f, 0.0f, 0.0f), 1.0f))
            StartOwnAction(clearance, false);
        else
            DestroyRefused(clearance);
    } else if (classId >= CLASS_PAKNOCKAHEAD && classId <= CLASS_PASHIMMY) {
        PlayerAction* action = MakeAction(classId, player);
        if (action && action->IsA(CLASS_PASPECIALPASS) &&
            static_cast<PaSpecialPass*>(action)->SetUpTowards(decision.m_target))
            StartOwnAction(action, false);
        else if (action)
            DestroyRefused(action);
    } else if (classId == CLASS_PAGROUNDPASS || classId == CLASS_PATHROUGHGROUNDPASS || classId == CLASS_PAAIRPASS) {
        PlayerAction* action = MakeAction(classId, player);
        if (action && action->IsA(CLASS_PAPASS))
            StartPass(static_cast<PaPass*>(action), decision);
        else if (action)
            DestroyRefused(action);
    } else if (classId == CLASS_PACROSS) {
        auto* cross = new PaCross(player);
        cross->SetContactKind(2);
        if (cross->SetUpToPoint(Vector3(kUnset, kUnset, kUnset, 1.0f), decision.m_power))
            StartOwnAction(cross, false);
        else
            DestroyRefused(cross);
    } else if (decision.m_power > 0.0f) {
        // Any other decision, a knock-down among them, keeps the ball at the
        // feet.
        Dribble(decision.m_target, decision.m_sprint != 0, decision.m_power);
    }
    return 1;
}

int32_t PrPossessor::ApplyChosenAction() {
    Player* player = GetPlayer();
    ChosenActionRecord* record = player->GetTeam()->GetChosenActionRecord();
    if (!record || record->GetKind() <= kActionIdle) return 0;
    const int32_t kind = record->GetKind();
    const int32_t classId = GetChosenActionClass(kind);
    const bool sprint = record->GetSpeedFactor() >= 1.0f;
    const Vector3& target = record->GetTargetPosition();
    if (classId == 0) {
        if (kind == kChosenDribbleKind) {
            const Vector3 direction = IsUnset(target) ? record->GetDirection() : DirectionTo(*player, target);
            Dribble(direction, sprint, 1.0f);
        }
        return 1;
    }
    // A pass to himself was chosen for somebody else (the choice was made
    // before he had the ball): it waits for the chooser's next ask.
    if (record->GetTargetPlayer() == player) {
        record->Reset();
        return 1;
    }
    const ClassRecord* info = Ai::GetClassRecord(classId);
    if (!info || !(info->IsA(CLASS_PAPASS) || info->IsA(CLASS_PASHOT) || info->IsA(CLASS_PASPECIALPASS))) {
        RequestDeliberateDive();
        return 1;
    }
    PlayerAction* action = MakeAction(classId, player);
    if (!action) return 1;
    const float power = record->GetStrength();
    int32_t accepted = 0;
    if (action->IsA(CLASS_PAPASS)) {
        auto* pass = static_cast<PaPass*>(action);
        OfferOneTwo(pass, player, record->GetTargetPlayer());
        // A cross carries no target position: it is struck along the chosen
        // direction (a point with w 0 is a direction to the set-up), not
        // along the way the crosser happens to face, which on the wing is
        // mostly down the line and out of play.
        const Vector3 direction = record->GetDirection();
        const Vector3 aim = IsUnset(target) ? Vector3(direction.x, direction.y, direction.z, 0.0f) : target;
        accepted = record->GetTargetPlayer() ? pass->PassTo(record->GetTargetPlayer()) : pass->SetUpToPoint(aim, power);
    } else if (action->IsA(CLASS_PASHOT)) {
        accepted = static_cast<PaShot*>(action)->SetTarget(target, power, 0);
    } else {
        const Vector3 direction = IsUnset(target) ? record->GetDirection() : DirectionTo(*player, target);
        accepted = static_cast<PaSpecialPass*>(action)->SetUpTowards(direction) ? 1 : 0;
    }
    if (accepted) {
        StartOwnAction(action, true);
        return 1;
    }
    // A choice that cannot be played (a trick with no motion, a shot whose
    // set-up refuses) keeps the ball moving towards its target rather than
    // holding it; the chooser drops the choice after its next asks. The
    // tactics' decision would be stale: the chooser drove the side.
    DestroyRefused(action);
    Dribble(IsUnset(target) ? record->GetDirection() : DirectionTo(*player, target), sprint, 1.0f);
    return 1;
}

bool PrPossessor::FollowDribbledBall(bool sprint) {
    Player* player = GetPlayer();
    Ball* ball = TheBall();
    // The touch that kept the ball makes him its holder, a dribble touch its
    // second holder: either way a ball out of his reach is to be chased.
    if (!ball || (ball->GetSecondHolder() != player && ball->GetHolder() != player) ||
        ball->GetPossessionState() != Ball::kLoose) {
        m_fChaseStart = -1.0f;
        return false;
    }
    const BallPhysics& physics = ball->GetPhysics();
    const BallVec now = physics.GetPosition();
    const Vector3 here = player->GetPosition();
    const float dx = now.x - here.x, dz = now.z - here.z;
    const BallVec velocity = physics.GetVelocity();
    const float speed2 = velocity.x * velocity.x + velocity.z * velocity.z;
    const float distance2 = dx * dx + dz * dz;
    if (distance2 <= kDribbleReach * kDribbleReach && speed2 <= kTouchableBallSpeed * kTouchableBallSpeed) {
        m_fChaseStart = -1.0f;
        return false;
    }
    const float time = GetAiTime();
    if (m_fChaseStart < 0.0f) m_fChaseStart = time;
    if (time - m_fChaseStart > kChaseLimit) {
        // He cannot get back to it: the ball is anybody's.
        m_fChaseStart = -1.0f;
        ReleaseBall();
        player->RefreshRole();
        return true;
    }
    // Where the ball comes to rest, met from behind so that he does not run
    // into it on the way.
    const int32_t last = physics.LastValidSample();
    const BallVec rest = last > physics.CurrentSample() ? physics.Samples()[last] : now;
    Vector3 target(rest.x, 0.0f, rest.z, 1.0f);
    const Vector3 back = Flat(here - target);
    if (back.x * back.x + back.z * back.z > kDribbleReach * kDribbleReach)
        target = target + back.Normalised() * kChaseShortOfBall;
    const Vector3 moved = Flat(target - m_vChaseTarget);
    if (m_fChaseRequestTime >= 0.0f && time - m_fChaseRequestTime < kChaseRequestInterval &&
        moved.x * moved.x + moved.z * moved.z < kChaseRetarget * kChaseRetarget)
        return true;
    m_fChaseRequestTime = time;
    m_vChaseTarget = target;
    player->SetTargetPosition(target, kChaseTolerance);
    // Well behind the ball he runs; close to it at the touch's pace.
    const bool far = distance2 > kChaseRunDistance * kChaseRunDistance;
    player->RequestMovement(sprint || far ? 1.0f : kStickPower, kChaseMotion, 0, 0);
    return true;
}

void PrPossessor::Dribble(const Vector3& direction, bool sprint, float power) {
    if (!(power > 0.0f)) return;
    if (FollowDribbledBall(sprint)) return;
    if (!m_bDribbleLogged) {
        m_bDribbleLogged = 1;
        platform::Printf("AI: possessor %d dribbles\n", int(GetPlayer()->GetPlayerId()));
        if (MatchBallStats::m_pInstance) MatchBallStats::m_pInstance->NoteDribble(GetPlayer()->GetTeamIndex());
    }
    auto* control = new PaControl(GetPlayer());
    control->SetTouch(direction, sprint, power);
    control->Configure(kTouchRequested, kTouchNotForced, kTouchSourceAtFeet, kTouchModeNormal);
    StartOwnAction(control, false);
}

void PrPossessor::PlayOneTwoReturn() {
    Player* player = GetPlayer();
    OneTwoTracker& oneTwo = player->GetTeam()->GetOneTwoTracker();
    Player* runner = oneTwo.GetRunner();
    if (!oneTwo.IsActive() || !runner) return;
    const int32_t classId = oneTwo.GetKind() == 1 ? CLASS_PAAIRPASS : CLASS_PATHROUGHGROUNDPASS;
    Vector3 aim = Flat(runner->GetDirection()) * runner->GetSpeed();
    if (aim.x * aim.x + aim.z * aim.z < kRunnerStillSpeed2) {
        const Controller* pad = runner->GetController();
        const float x = pad ? pad->m_adjustedLeft[0] : 0.0f;
        const float y = pad ? pad->m_adjustedLeft[1] : 0.0f;
        aim = x * x + y * y >= kRunnerStickHeld2 ? Vector3(x, 0.0f, y, 0.0f) : Flat(runner->GetOrientation());
    }
    PlayerAction* action = MakeAction(classId, player);
    if (!action || !action->IsA(CLASS_PAPASS)) {
        if (action) DestroyRefused(action);
        return;
    }
    BallUseRequest request(classId, aim.Normalised(), 1.0f);
    request.m_pTargetPlayer = runner;
    StartPass(static_cast<PaPass*>(action), request);
}

void PrPossessor::ApplyUserControl() {
    Player* player = GetPlayer();
    const Controller* pad = player->GetController();
    const bool barsIdle = !GetPowerBar(kPassPowerBar)->IsRunning() && !GetPowerBar(kShotPowerBar)->IsRunning();
    const float x = pad ? pad->m_adjustedLeft[0] : 0.0f;
    const float y = pad ? pad->m_adjustedLeft[1] : 0.0f;
    if (!IsUserControlEnabled() || !barsIdle || !pad || (x == 0.0f && y == 0.0f)) {
        m_stick.steadySince = -1.0f;
        return;
    }
    Vector3 direction;
    const float power = StepStick(m_stick, x, y, player->IsSprintFlagSet(), GetAiTime(), direction);
    if (power > 0.0f) Dribble(direction, player->IsSprintFlagSet(), power);
}

namespace {

template <typename T>
Object* Make(void* owner) {
    return new T(static_cast<Player*>(owner));
}

ClassRecord gPossessorRecord(CLASS_PRPOSSESSOR, &Make<PrPossessor>);

}  // namespace

}  // namespace Ai
