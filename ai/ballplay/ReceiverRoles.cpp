/*
 * Drives a player who is about to receive the ball, plus a second role that keeps a reception
 * entry while a motion plays out. Each receiver update first tests whether the role should end,
 * then may attach a human controller or apply a tactics choice, and finally works through the
 * entry's flags and the current and previous requests. Stick input becomes movement requests, and
 * a charging power bar freezes the last of them until the button fires. In both roles the fourth
 * flag locks the player against role changes, so setting or dropping an entry has to keep that
 * flag in step. Both destructors tell ReceiverCore to forget the role.
 */
#include "ai/ballplay/ReceiverRoles.h"

#include <cmath>

#include "ai/ballplay/BallUseRequest.h"
#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/Receiver.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/framework/TimedActivity.h"
#include "ai/teamplay/TeamTactics.h"

namespace Ai {

namespace {

// A movement request this strong stamps the last move time.
constexpr float kMovePowerStamp = 0.2f;
// While a button is held the movement is kept at this power and turn.
constexpr float kHeldMovePower = 0.65f;
// Between unit directions a dot product of 0.95 is an angle of about 18 degrees.
constexpr float kHeldMoveDot = 0.95f;
// A new movement request repeats a pending one within this turn and power.
constexpr float kRepeatDot = 0.95f;
constexpr float kRepeatPower = 0.2f;
// A held stick is one pushed this far (squared) when the inputs were bound.
constexpr float kBindStickHeld2 = 0.05f;
// The AI time stamp is new when it moved this far.
constexpr float kTimeStampEpsilon = 1e-5f;
// The held button fires this many frames after reaching full power.
constexpr int32_t kHeldFireFrames = 2;
// The goalkeeper's emergency clearance: after the last touch, between these.
constexpr float kKeeperClearFrom = 0.2f;
constexpr float kKeeperClearTo = 0.3f;
// A dead ball or cut-scene takes the player away after this long in the role.
constexpr float kDeadBallGrace = 0.5f;
// The predicted exit kind that means the ball goes into the team's own goal.
constexpr int32_t kOwnGoalExit = 4;

Ball* TheBall() { return Game::m_pInstance ? &Game::m_pInstance->GetBall() : nullptr; }

// With no game or no current state the answer is false, so callers treat that as live play.
bool InDeadBallOrCutscene() {
    const GameState* state = Game::m_pInstance ? Game::m_pInstance->GetCurrentState() : nullptr;
    return state && (state->IsA(CLASS_GSDEADBALL) || state->IsA(CLASS_GSCUTSCENE));
}

float FrameTime() { return GameServices::Program().GetSecondsPerFrame(); }

bool IsMovementRequest(const ReceiverRequest* request) { return request && request->m_movement != 0; }

// The player goes back to the default role his team role gives him, once
// his current activity's update is over.
void ReturnToDefaultRole(Player& player) {
    TeamRole* teamRole = player.GetTeamRole();
    player.RequestRole(teamRole ? teamRole->GetDefaultPlayerRoleId() : player.GetDefaultRoleId());
}

}  // namespace

PrReceiver::PrReceiver(Player* player, int32_t classId) : PrBallUser(player, classId) {
    SetRoleMotionId(kMotionId);
    SetSuggestedRoleId(kSuccessorRole);
}

PrReceiver::~PrReceiver() {
    // The core may already be gone when roles are destroyed, hence the test.
    if (ReceiverCore* core = ReceiverCore::Instance()) core->ForgetRole(this);
}

// Targets are compared as unit directions, and turn, power and sprint must all match. With the
// same direction and sprint, powers 0.5 and 0.65 count as a repeat, while 0.5 and 0.8 do not. A
// change of sprint alone makes the request fresh.
bool PrReceiver::IsRepeatMove(const BallUseRequest& pending, const BallUseRequest& fresh) {
    return pending.m_target.Dot(fresh.m_target) > kRepeatDot &&
           std::fabs(pending.m_power - fresh.m_power) < kRepeatPower && pending.m_sprint == fresh.m_sprint;
}

void PrReceiver::SetReceiverEntry(ReceiverEntry* entry) {
    m_pEntry = entry;
    SetForceSprint(0);
    // Tactics are activated only when the flag goes from clear to set; a later entry just replaces
    // the pointer. The flag also makes CanChangeRole refuse, so an entry is dropped through
    // ClearReceiverEntry, which clears both together.
    if (GetFourthFlag()) return;
    SetFourthFlag(true);
    if (BallUserContext* context = GetPlayer() ? GetPlayer()->GetBallUserContext() : nullptr)
        static_cast<BallUserTactics*>(context)->SetActive(true);
}

void PrReceiver::ClearReceiverEntry() {
    m_pEntry = nullptr;
    SetFourthFlag(false);
}

void PrReceiver::ResetReceiveState() {
    for (int32_t& count : m_interceptCounts) count = 0;
}

int32_t PrReceiver::HistoryHasNoKnockAhead() const {
    // Index 0 is left out and at most three records are examined. A count of 6 gives last = 3 and
    // checks 1, 2 and 3; a count of 0 or 1 skips the loop and reports no knock-ahead.
    const int32_t last = (m_History.GetCount() < 4 ? m_History.GetCount() : 4) - 1;
    for (int32_t n = 1; n <= last; ++n)
        if (const TimedRecordRing::Record* record = m_History.GetRecent(n); record && record->kind == kHistoryKnockAhead)
            return 0;
    return 1;
}

void PrReceiver::SetBindStick(const Vector3& stick) {
    // Height is ignored. A stick at (0.3, 0, 0) squares to 0.09 and counts as held, while (0.2, 0,
    // 0) gives 0.04 and does not. The direction is stored in either case.
    m_bBindStickHeld = stick.x * stick.x + stick.z * stick.z > kBindStickHeld2 ? 1 : 0;
    m_vBindStick = Vector3(stick.x, 0.0f, stick.z, 0.0f).Normalised();
}

bool PrReceiver::IsOneTwoPending() const {
    Player* player = GetPlayer();
    return player && player->GetTeam() && player->GetTeam()->GetOneTwoTracker().IsActive();
}

float PrReceiver::GetLastTouchTime() const {
    const Ball* ball = TheBall();
    // A time far in the past makes every "time since last touch" test see a very long gap when
    // there is no ball.
    if (!ball) return -9e20f;
    // A ball that met the goal frame counts from that contact.
    return ball->GetLastContactKind() == 6 ? ball->GetGoalFrameContactTime() : ball->GetLastEventTime();
}

bool PrReceiver::GetEntryView(BallUserEntryView& out) const {
    const Receiver* entry = m_pEntry;
    // On false the caller's view is left untouched. Likewise actionClass keeps its earlier value
    // when the entry has no current action.
    if (!entry) return false;
    out.ground = entry->HasFlag(Receiver::kGround);
    out.ownAction = entry->HasFlag(Receiver::kOwnAction);
    out.specialMove = entry->HasFlag(Receiver::kSpecialMove);
    out.quick = entry->HasFlag(Receiver::kQuick);
    out.runDirection = entry->HasFlag(Receiver::kRunDirection);
    out.lost = entry->HasFlag(Receiver::kLost);
    out.freeRequest = entry->HasFlag(Receiver::kFreeRequest);
    out.actionTime = entry->m_arrival;
    if (PlayerAction* action = const_cast<Receiver*>(entry)->GetCurrAction())
        out.actionClass = action->GetClassRecord().GetId();
    return true;
}

int32_t PrReceiver::GiveUpReception() {
    // An entry about to meet the ball is not given up.
    if (!m_pEntry || m_pEntry->HasFlag(Receiver::kArrived)) return 0;
    // The entry itself stays attached to the role; only its control action and the intercept
    // counts are reset.
    ResetReceiveState();
    m_pEntry->SetControlAction(nullptr);
    return 1;
}

// ---- Entry and the frame ----

void PrReceiver::Enter() {
    PrBallUser::Enter();
    // An entry may be set before the role is entered, so both cases are handled here; with one,
    // the role starts out locked.
    if (!m_pEntry) {
        SetUserControlEnabled(false);
        SetSecondFlag(false);
    } else {
        SetFourthFlag(true);
    }
    Player* player = GetPlayer();
    Team* team = player->GetTeam();
    const OneTwoTracker& oneTwo = team->GetOneTwoTracker();
    // Neither partner of a running one-two may switch control. Otherwise switching needs the
    // controllers to number fewer than the players minus one: in a team of 11, nine controllers
    // still allow it and ten do not.
    if (oneTwo.IsActive() && (oneTwo.GetRunner() == player || oneTwo.GetReturnPasser() == player))
        m_bMaySwitchControl = 0;
    else
        m_bMaySwitchControl = team->GetControllerCount() < team->GetPlayerCount() - 1 ? 1 : 0;
}

int32_t PrReceiver::ReturnToDefaultIfIdle() {
    // An entry or a running one-two keeps the role however long it lasts. Without them, both the
    // time in the role and the time since the last touch must exceed their limits. A result of 1
    // tells the caller to skip the rest of the update.
    if (m_pEntry || IsOneTwoPending()) return 0;
    const float now = GetAiTime();
    if (GetElapsedTime(now) <= kIdleRoleTime || now - GetLastTouchTime() <= kAfterTouchTime) return 0;
    ReturnToDefaultRole(*GetPlayer());
    return 1;
}

int32_t PrReceiver::DropForDive() {
    const ReceiverRequest* request = GetCurrentRequest();
    if (!request || !request->m_dive) return 0;
    if (ReceiverCore* core = ReceiverCore::Instance()) core->Release(GetPlayer(), 0);
    // The update stops for a dive request even if there was no core to release the player from.
    return 1;
}

int32_t PrReceiver::HandOverToHuman() {
    Player* player = GetPlayer();
    // A result of 1 means a human has the player, which makes Update skip the tactics choice in
    // the same frame, also when the controller was attached just now.
    if (player->GetController()) return 1;
    Team* team = player->GetTeam();
    if (!m_pEntry || !team->HasHumanControllers() || IsOneTwoPending()) return 0;
    // The last toucher is passed on only if the team has several controllers and he belongs to
    // this team; otherwise the pick is made with null.
    Player* toucher = nullptr;
    if (team->GetControllerCount() > 1)
        if (const Ball* ball = TheBall(); ball && ball->GetLastPlayedBy() &&
                                          ball->GetLastPlayedBy()->GetTeamIndex() == team->GetIndex())
            toucher = static_cast<Player*>(ball->GetLastPlayedBy());
    Controller* controller = team->PickControllerFor(player, 1, toucher, 0);
    if (!controller) return 0;
    player->AttachController(controller);
    return 1;
}

int32_t PrReceiver::UpdateUserControlled() {
    // Same path as Update, but without the hand-over and the tactics choice, since the human makes
    // the decisions.
    if (ReturnToDefaultIfIdle() || DropForDive()) return 1;
    ProcessReception();
    return 1;
}

void PrReceiver::Update() {
    if (ReturnToDefaultIfIdle() || DropForDive()) return;
    // The hand-over is tried first, so tactics choose only for a player left without a controller,
    // and only while he has an entry and no action is running.
    if (!HandOverToHuman() && m_pEntry && !IsActionRunning()) ApplyTacticsChoice();
    ProcessReception();
}

void PrReceiver::ProcessReception() {
    Player* player = GetPlayer();
    Ball* ball = TheBall();
    if (!ball) return;
    // The prediction must be brought up to date before the exit kind and exit point are read
    // below.
    ball->EnsurePrediction();
    // The exit kind is converted to this team's point of view, so one constant stands for its own
    // goal on either side.
    const int32_t sector = Ball::ExitKindForTeam(ball->GetPredictedExitKind(), player->GetTeamIndex());
    const bool intoOwnGoal = ball->IsExitPredicted() && sector == kOwnGoalExit;
    Receiver* entry = m_pEntry;
    if (intoOwnGoal && (!entry || entry->HasFlag(Receiver::kClaimed)))
        player->SetTimer(-1.0f);
    else
        player->ResetTimer(-1.0f);
    if (player->GetController()) m_bOneShot = 0;
    const ReceiverRequest* current = GetCurrentRequest();
    const float sinceTouch = GetAiTime() - GetLastTouchTime();
    // The clearance needs a waiting movement and no previous request, so it does not cut into one
    // already in progress.
    if (player->IsKeeper() && entry && !GetPreviousRequest() && IsMovementRequest(current) &&
        sinceTouch >= kKeeperClearFrom && sinceTouch <= kKeeperClearTo && intoOwnGoal) {
        // The pass goes sideways, toward the side where the ball is predicted to cross. An exit at
        // z = 1.2 gives direction (0, 0, 1); zero or a negative z gives (0, 0, -1).
        const float side = ball->GetPredictedExitPoint().z > 0.0f ? 1.0f : -1.0f;
        BallUseRequest clearance(CLASS_PAAIRPASS, Vector3(0.0f, 0.0f, side, 0.0f), 1.0f);
        RequestPass(clearance, true);
        return;
    }
    if (!IsMovementRequest(GetCurrentRequest()) || !entry || !entry->HasFlag(Receiver::kArrived)) return;
    if (!IsOneTwoPending()) {
        // Clearing the flag makes this step run once per arrival. In a one-two the flag stays set,
        // so the steps below are considered again on later updates.
        entry->SetFlag(Receiver::kArrived, false);
        if (PlayerAction* action = entry->GetCurrAction(); action && action->IsA(CLASS_PAPASS))
            static_cast<PaPass*>(action)->SetReceiver(player);
        return;
    }
    const ReceiverRequest* previous = GetPreviousRequest();
    // The return pass is requested only if the previous request is not already a pass and enough
    // time is left before the ball arrives.
    if (!(previous && previous->m_pass) && entry->m_arrival - GetAiTime() >= kReturnLeadTime) {
        RequestOneTwoReturn();
        return;
    }
    // A movement already in the previous slot is left to run; otherwise the player is asked to
    // turn toward the runner, with zero power and the height difference removed.
    if (IsMovementRequest(previous)) return;
    if (Player* runner = player->GetTeam()->GetOneTwoTracker().GetRunner()) {
        Vector3 d = runner->GetPosition() - player->GetPosition();
        BallUseRequest turn(Vector3(d.x, 0.0f, d.z, 0.0f).Normalised(), 0.0f, false);
        SetRequestTarget(turn);
    }
}

void PrReceiver::UpdateReception() {
    // Both slots must hold movements; a pass, shot or special move in either one leaves the
    // requests alone.
    if (!IsMovementRequest(GetCurrentRequest()) || !IsMovementRequest(GetPreviousRequest())) return;
    WatchHeldButtons();
    if (GetPowerBar(kShotPowerBar)->IsRunning() || GetPowerBar(kPassPowerBar)->IsRunning())
        KeepHeldMovement();
    else
        RefreshMovement();
}

void PrReceiver::WatchHeldButtons() {
    const TimedActivity* bar = nullptr;
    // The shot bar wins if both bars are running.
    if (GetPowerBar(kShotPowerBar)->IsRunning())
        bar = GetPowerBar(kShotPowerBar);
    else if (GetPowerBar(kPassPowerBar)->IsRunning())
        bar = GetPowerBar(kPassPowerBar);
    if (!bar || !m_bMovedByStick) {
        // A negative value means that full power has not been reached in this hold.
        m_fHeldFullSince = -1.0f;
        return;
    }
    const float now = GetAiTime();
    if (bar->GetDuration() / kPowerBarFullTime < 1.0f) return;
    if (m_fHeldFullSince < 0.0f) m_fHeldFullSince = now;
    // The epsilon stops float rounding from costing an extra frame. At 60 frames per second the
    // wait is about 0.033 s: full at 10.000, still waiting at 10.017, fired at 10.033. The stamp
    // is reset before firing so that the next hold starts afresh.
    if (now - m_fHeldFullSince >= kHeldFireFrames * FrameTime() - kTimeStampEpsilon) {
        m_fHeldFullSince = -1.0f;
        FlushHeldButtons();
    }
}

void PrReceiver::KeepHeldMovement() {
    // The current request is judged first, and the previous one only if the current is not a
    // movement.
    const ReceiverRequest* kept = IsMovementRequest(GetCurrentRequest()) ? GetCurrentRequest() : GetPreviousRequest();
    if (kept && kept->m_movement && kept->m_power >= kHeldMovePower && kept->m_sprint == m_bLastMoveSprint &&
        kept->m_target.Dot(m_vLastMoveTarget) >= kHeldMoveDot)
        return;
    ClearCurrentRequest();
    // Full power lies above the held minimum, so this replacement passes the check above on the
    // next call and is not issued again.
    SetRequestTarget(BallUseRequest(m_vLastMoveTarget, 1.0f, m_bLastMoveSprint != 0));
}

void PrReceiver::RefreshMovement() {
    const float now = GetAiTime();
    // At most one strong movement is accepted per AI time stamp. Moves below the stamp power
    // return before the time is recorded, so they do not block another in the same step.
    if (std::fabs(m_fLastMoveTime - now) <= kTimeStampEpsilon || !IsRequestAllowed()) return;
    BallUseRequest move;
    if (!GetMoveRequest(move)) return;
    const ReceiverRequest* pending = GetCurrentRequest() ? GetCurrentRequest() : GetPreviousRequest();
    if (pending && IsRepeatMove(*pending, move)) return;
    ClearCurrentRequest();
    SetRequestTarget(move);
    m_bMovedByStick = 1;
    m_vLastMoveTarget = move.m_target;
    m_bLastMoveSprint = move.m_sprint;
    if (move.m_power < kMovePowerStamp) return;
    m_fLastMoveTime = now;
    Player* player = GetPlayer();
    Receiver* entry = m_pEntry;
    // The direction held at binding time stays in force until a human turns more than about 18
    // degrees from it while the entry is unclaimed. From (1, 0, 0), a move to (0.8, 0, 0.6) gives
    // a dot of 0.8 and ends the hold.
    if (player->GetController() && m_bBindStickHeld && !(entry && entry->HasFlag(Receiver::kClaimed)) &&
        move.m_target.Dot(m_vBindStick) < kRepeatDot)
        m_bBindStickHeld = 0;
    // Once the hold has ended, the stored direction follows each strong move.
    if (!m_bBindStickHeld) {
        m_bTurnedFromStick = 1;
        m_vBindStick = move.m_target;
    }
}

// ---- Notices ----

void PrReceiver::OnActionStarted() {
    PrBallUser::OnActionStarted();
    const ReceiverRequest* previous = GetPreviousRequest();
    if (!previous || !(previous->m_movement || previous->m_specialMove)) return;
    TimedRecordRing::Record record;
    // Knock-aheads get their own kind because HistoryHasNoKnockAhead searches for it. The movement
    // flag is tested first and wins over the class.
    record.kind = previous->m_movement              ? kHistoryMovement
                  : previous->m_classId == CLASS_PAKNOCKAHEAD ? kHistoryKnockAhead
                                                             : kHistorySpecialMove;
    // Record layout: the target's x, y and z, then the AI time at which the action started.
    record.values[0] = previous->m_target.x;
    record.values[1] = previous->m_target.y;
    record.values[2] = previous->m_target.z;
    record.values[3] = GetAiTime();
    record.flag = previous->m_sprint;
    m_History.Push(record);
}

void PrReceiver::OnActionFinished() {
    PrBallUser::OnActionFinished();
    Receiver* entry = m_pEntry;
    // While the entry still has its own action, the one-shot and turned marks must outlive the
    // action that just ended.
    if (!entry || !entry->HasFlag(Receiver::kOwnAction)) {
        m_bOneShot = 0;
        m_bTurnedFromStick = 0;
    }
    m_bBindStickHeld = 0;
    if (ReceiverRequest* current = GetCurrentRequest()) {
        // A request still waiting is put back to active and untaken, with its one-two marks
        // cleared, so nothing from the finished action carries over.
        current->m_signed[0] = current->m_signed[1] = -1;
        current->m_active = 1;
        current->m_taken = 0;
        current->m_oneTwo = 0;
        current->m_secondOneTwo = 0;
    }
}

int32_t PrReceiver::OnCharacterCollision(Character* other) {
    const ReceiverCore* core = ReceiverCore::Instance();
    // Only the player the core names as winner pushes others aside.
    if (!core || core->GetWinner() != GetPlayer() || !other) return 0;
    // Colliding with something other than a player still returns 1, but nobody is pushed.
    if (!other->IsA(CLASS_PLAYER)) return 1;
    auto* player = static_cast<Player*>(other);
    // One already pushed aside is not pushed again while the two still
    // touch: each new push finished the running one, so he was pushed anew
    // every frame and his push never played (and a receiver among them had
    // his entry released and made again every frame).
    if (const PlayerAction* current = player->GetCurrentAction(); current && current->IsA(CLASS_PAPUSHEDASIDE)) return 1;
    Player::PushAside(GetPlayer(), player, (other->GetPosition() - GetPlayer()->GetPosition()).Normalised());
    return 1;
}

int32_t PrReceiver::OnMotionEnded() {
    const ReceiverCore* core = ReceiverCore::Instance();
    // With a request and a pass in flight the core plans the receiver again.
    if (GetCurrentRequest() && core && core->HasPassInFlight()) return 1;
    GetPlayer()->RequestMotion(0, 0);
    return 1;
}

void PrReceiver::OnPossessionChanged(bool gained) {
    if (gained) {
        PrBallUser::OnPossessionChanged(true);
        return;
    }
    // A loss of possession is not passed to the base class; the player simply leaves for his
    // default role.
    ReturnToDefaultRole(*GetPlayer());
}

void PrReceiver::CheckReception() {
    ClearCurrentRequest();
    Receiver* entry = m_pEntry;
    if (!entry) return;
    PlayerAction* action = entry->GetCurrAction();
    const ReceiverCore* core = ReceiverCore::Instance();
    // The player counts as ready if the core lists him as a receiver, or if his one-time action
    // will lock within zero to kAfterTouchTime from now. A negative prediction counts as not
    // ready.
    bool ready = core && core->IsReceiver(GetPlayer());
    if (!ready && action && action->IsA(CLASS_PAONETIME)) {
        const float toLock = static_cast<PaOneTime*>(action)->GetPredictedTimeToLock();
        ready = toLock >= 0.0f && toLock <= kAfterTouchTime;
    }
    if (ready) return;
    // Without a reception to come, the claim and the previous request are dropped too; the current
    // request was already cleared above.
    entry->SetFlag(Receiver::kClaimed, false);
    ClearPreviousRequest();
}

int32_t PrReceiver::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    (void)classId, (void)handOverTime;
    if (!InDeadBallOrCutscene()) return 1;
    // Asking this question has side effects. In live play the answer is yes and nothing changes;
    // in a dead ball or cut-scene the first half second refuses, and after that the entry is
    // released and the role unlocked before agreeing.
    if (GetElapsedTime(GetAiTime()) < kDeadBallGrace) return 0;
    if (ReceiverCore* core = ReceiverCore::Instance()) core->Release(GetPlayer(), 0);
    m_pEntry = nullptr;
    SetFourthFlag(false);
    return 1;
}

int32_t PrReceiver::CanChangeRole(int32_t roleId) {
    (void)roleId;
    return GetFourthFlag() ? 0 : 1;
}

int32_t PrReceiver::OnTeamRoleChange(TeamRole* teamRole) {
    // The team roles carry no flag word yet: none keeps the receiver.
    (void)teamRole;
    return 0;
}

// ---- The effect role ----

PrEffect::PrEffect(Player* player) : PlayerRole(player) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_PREFFECT)) SetClassRecord(*record);
    // The role is locked from construction, so an ordinary role change is refused until a set
    // piece, cut-scene or dead ball clears the flag.
    SetFourthFlag(true);
}

PrEffect::~PrEffect() {
    if (ReceiverCore* core = ReceiverCore::Instance()) core->ForgetRole(this);
}

void PrEffect::ReleaseEntry() {
    if (!m_pEntry) return;
    // The pointer is cleared before the core is called, so a nested or repeated call finds no
    // entry and returns at once.
    m_pEntry = nullptr;
    if (ReceiverCore* core = ReceiverCore::Instance()) core->Release(GetPlayer(), 0);
}

int32_t PrEffect::CanChangeRole(int32_t roleId) {
    const ClassRecord* record = Ai::GetClassRecord(roleId);
    // Classes derived from the set-piece or cut-scene role count as well. An id without a class
    // record is treated as an ordinary role and must wait for the flag.
    const bool setPiece = record && (record->IsA(CLASS_PRSETPIECE) || record->IsA(CLASS_PRCUTSCENE));
    if (setPiece) {
        SetFourthFlag(false);
        ReleaseEntry();
    }
    return setPiece || !GetFourthFlag() ? 1 : 0;
}

int32_t PrEffect::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    (void)classId, (void)handOverTime;
    // The answer is yes in any state; only a dead ball or cut-scene also gives up the entry and
    // the lock.
    if (InDeadBallOrCutscene()) {
        ReleaseEntry();
        SetFourthFlag(false);
    }
    return 1;
}

int32_t PrEffect::OnMotionEnded() {
    Player* player = GetPlayer();
    player->RequestMotion(0, 0);
    // With an entry, only the entry is released and the role is kept; without one, the player is
    // sent to his default role.
    if (m_pEntry)
        ReleaseEntry();
    else
        ReturnToDefaultRole(*player);
    return 1;
}

void PrEffect::OnControllerAttached() {
    PlayerRole::OnControllerAttached();
    // A human taking over ends the reception this role was holding.
    ReleaseEntry();
}

int32_t PrEffect::OnTeamRoleChange(TeamRole* teamRole) {
    (void)teamRole;
    return 0;
}

namespace {

template <typename T>
Object* Make(void* owner) {
    // The cast from void* is unchecked, so the owner handed to a record's factory has to be a
    // Player.
    return new T(static_cast<Player*>(owner));
}

// Each record ties a class id to the function that builds its role; the PrEffect constructor looks
// its own record up by that id.
ClassRecord gReceiverRecord(CLASS_PRRECEIVER, &Make<PrReceiver>);
ClassRecord gEffectRecord(CLASS_PREFFECT, &Make<PrEffect>);

}  // namespace

}  // namespace Ai
