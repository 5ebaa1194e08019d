/*
 * Turns what a ball user wants, from pad buttons, CPU tactics or the team's chosen action, into a
 * pending ReceiverRequest. The input handlers, ApplyChosenAction and ApplyDecision end in the
 * Request builders, which claim a record through NewRequest and stamp it with kind, class and
 * time. Two records alternate, so that a retired request stays readable as the previous one and
 * can be reinstated. Held buttons run on the team's power bars, while m_nHeldKind,
 * m_bShotButtonDown and m_nHeldShotAutoFired carry a press from its start to its release.
 */
#include "ai/ballplay/BallUserRoles.h"

#include <cmath>

#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/Tricks.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/ChosenActionRecord.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/framework/TimedActivity.h"
#include "core/EventManager.h"

namespace Ai {

// The start time is taken with the first record only. Once the ring is full the count stays at
// kCapacity and each push overwrites the oldest record.
void TimedRecordRing::Push(const Record& record) {
    if (m_count == 0) m_startTime = GetAiTime();
    m_records[m_next] = record;
    m_next = uint8_t((m_next + 1) % kCapacity);
    if (m_count < kCapacity) ++m_count;
}

const TimedRecordRing::Record* TimedRecordRing::GetRecent(int32_t n) const {
    // Slots beyond the count were never written.
    if (n < 0 || n >= m_count) return nullptr;
    // An n of 0 is the newest record. Adding twice the capacity keeps the sum positive before the
    // remainder: with m_next 0 and n 0, -1 becomes kCapacity - 1, the last slot.
    return &m_records[(m_next - 1 - n + 2 * kCapacity) % kCapacity];
}

namespace {

constexpr float kUnset = BallUseRequest::kUnset;

// Only x is tested, so a vector counts as unset through its x alone.
bool IsSet(const Vector3& v) { return v.x > kUnset; }

bool ClassIsA(int32_t classId, int32_t ancestor) {
    const ClassRecord* record = GetClassRecord(classId);
    return record && record->IsA(ancestor);
}

// Stages are bits, so a caller may join several and get true when one of them is present.
bool HasStage(const InputTrigger* trigger, int32_t stage) {
    return trigger && (trigger->GetCurrentStage() & stage) != 0;
}

// The side a team attacks from, as the pitch's zone tests count it.
int32_t AttackSide(const Team* team) { return team ? team->GetPitchEnd() : 0; }

bool InCrossingZone(const Vector3& position, const Team* team) {
    const Pitch* pitch = Pitch::m_pInstance;
    return pitch && pitch->IsInCrossingZone(position, AttackSide(team));
}

float FrameSeconds() { return GameServices::Program().GetSecondsPerFrame(); }

// The power of a held button: the share of the full bar, at most 1; 0 for a
// bar that never started.
float HeldPower(const TimedActivity* bar) {
    if (!bar || bar->GetStartTime() < 0.0f) return 0.0f;
    const float power = bar->GetDuration() / PrBallUser::kPowerBarFullTime;
    return power > 1.0f ? 1.0f : (power < 0.0f ? 0.0f : power);
}

bool IsOneTwoRequest(const ReceiverRequest* r) { return r && r->m_oneTwo && r->m_secondOneTwo; }

}  // namespace

PrBallUser::PrBallUser(Player* player, int32_t classId) : PlayerRole(player) {
    if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
    // The destructor gives this claim back, so the two calls must stay paired.
    if (player) player->AcquireBallUserContext();
}

PrBallUser::~PrBallUser() {
    if (Player* player = GetPlayer()) player->ReleaseBallUserContext();
}

// ---- Slots ----

void PrBallUser::Enter() {
    PlayerRole::Enter();
    // The context was taken at construction; a rebuilt one is the player's.
    m_bShotButtonDown = 0;
}

void PrBallUser::OnInputReset() {
    PlayerRole::OnInputReset();
    Player* player = GetPlayer();
    const int32_t side = player ? player->GetTeamIndex() : -1;
    // Both bars are announced as stopped even when there is no team to hold them; side is then -1.
    EventManager::ms_instance.Emit(PowerBarEvent{TimedActivity::kStopped, side});
    EventManager::ms_instance.Emit(SecondPowerBarEvent{TimedActivity::kStopped, side});
    // With the mark cleared, a later repeat of the same press cannot fire the shot by itself.
    m_bShotButtonDown = 0;
    if (TimedActivity* bar = GetPowerBar(kShotPowerBar)) bar->Cancel(player);
    if (TimedActivity* bar = GetPowerBar(kPassPowerBar)) bar->Cancel(player);
}

int32_t PrBallUser::CanChangeRole(int32_t roleId) {
    const ClassRecord* record = Ai::GetClassRecord(roleId);
    if (!record) return 0;
    return record->IsA(CLASS_PRDEADBALL) || record->IsA(CLASS_PRCUTSCENE) || record->IsA(CLASS_PRAUTOREPLAY) ||
                   record->IsA(CLASS_PRSETPIECE)
               ? 1
               : 0;
}

// The request is copied into this role's own record, because the old role's records go when that
// role does. With no previous request set, the next NewRequest takes record 0.
void PrBallUser::InheritFrom(PlayerRole* old) {
    if (!old || !old->IsA(CLASS_PRBALLUSER) || old->IsA(CLASS_PRKEEPERPOSSESSOR)) return;
    const PrBallUser* user = static_cast<const PrBallUser*>(old);
    if (const ReceiverRequest* current = user->GetCurrentRequest()) {
        m_aRequests[1].CopyFrom(*current);
        m_pCurrentRequest = &m_aRequests[1];
        m_pPreviousRequest = nullptr;
    }
    m_nHeldKind = user->m_nHeldKind;
    PlayerRole::InheritFrom(old);
}

// Clearing the mark leaves the pending request open to be taken again.
void PrBallUser::OnActionStarted() {
    PlayerRole::OnActionStarted();
    if (m_pCurrentRequest) m_pCurrentRequest->m_taken = 0;
}

// The exact class id is compared, so a role derived from the normal attack does not count.
int32_t PrBallUser::OnTeamRoleChange(TeamRole* teamRole) {
    return teamRole && teamRole->GetClassRecord().GetId() == CLASS_TRNORMALPLAYATT ? 1 : 0;
}

int32_t PrBallUser::WantsToInheritFrom(PlayerRole* old) {
    if (!old || !old->IsA(CLASS_PRBALLUSER)) return 0;
    return old->GetClassRecord().GetId() != CLASS_PRKEEPERPOSSESSOR ? 1 : 0;
}

void PrBallUser::RegisterInputHandlers(InputSet& set) {
    // The bindings name no stage; a handler that cares about press, hold or release tests for it
    // with HasStage.
    PlayerRole::RegisterInputHandlers(set);
    set.Bind("GROUNDPASS", this, &PrBallUser::OnGroundPassInput);
    set.Bind("AIRPASS", this, &PrBallUser::OnAirPassInput);
    set.Bind("THROUGHBALL", this, &PrBallUser::OnThroughBallInput);
    set.Bind("SHOT", this, &PrBallUser::OnShotInput);
    set.Bind("KNOCKAHEAD", this, &PrBallUser::OnKnockAheadInput);
    set.Bind("SPINFEINTSTEPOVER", this, &PrBallUser::OnSpinFeintStepOverInput);
    set.Bind("SHIMMYDOUBLE", this, &PrBallUser::OnShimmyInput);
    set.Bind("DELIBERATEDIVE", this, &PrBallUser::OnDeliberateDiveInput);
    set.Bind("CANCELREQUEST", this, &PrBallUser::OnCancelRequestInput);
}

// ---- Requests ----

ReceiverRequest& PrBallUser::NewRequest() {
    // Takes the record that the previous request does not occupy. A current request that was not
    // retired first is lost: its record may be the one cleared here, so anything needed from it
    // must be read before this call.
    ReceiverRequest* record = m_pPreviousRequest == &m_aRequests[0] ? &m_aRequests[1] : &m_aRequests[0];
    record->Clear();
    record->m_active = 1;
    m_pCurrentRequest = record;
    return *record;
}

// The record keeps its contents, so ReinstateRequest can bring it back. The request that was
// previous until now is forgotten and its record becomes free for NewRequest.
void PrBallUser::RetireCurrentRequest() {
    if (!m_pCurrentRequest) return;
    m_pCurrentRequest->m_active = 0;
    m_pPreviousRequest = m_pCurrentRequest;
    m_pCurrentRequest = nullptr;
}

// Unlike retiring, this leaves the previous request as it was, and the dropped one cannot be
// reinstated.
void PrBallUser::ClearCurrentRequest() {
    if (m_pCurrentRequest) m_pCurrentRequest->m_active = 0;
    m_pCurrentRequest = nullptr;
}

void PrBallUser::ClearPreviousRequest() { m_pPreviousRequest = nullptr; }

// Undoes a retirement. With a current request still pending the previous one is left alone, so a
// newer wish is not replaced by an older one.
void PrBallUser::ReinstateRequest() {
    if (m_pCurrentRequest) {
        m_pCurrentRequest->m_taken = 0;
        return;
    }
    if (!m_pPreviousRequest) return;
    m_pCurrentRequest = m_pPreviousRequest;
    m_pCurrentRequest->Reinstate();
    m_pPreviousRequest = nullptr;
}

// ---- Queries ----

Vector3 PrBallUser::GetDesiredDirection() const {
    const Player* player = GetPlayer();
    const Controller* controller = player ? player->GetController() : nullptr;
    if (controller) {
        // The stick's second axis becomes world z and y stays 0, so the direction lies in the
        // plane of the pitch.
        const float x = controller->m_adjustedLeft[0];
        const float z = controller->m_adjustedLeft[1];
        // Only an exactly centred stick falls back on the facing.
        if (x != 0.0f || z != 0.0f) return Vector3(x, 0.0f, z, 0.0f).Normalised();
    }
    // The facing serves a player without a controller too; without a player the answer is the x
    // axis.
    return player ? player->GetOrientation() : Vector3(1.0f, 0.0f, 0.0f, 0.0f);
}

Vector3 PrBallUser::GetStickDirection(InputTrigger* trigger) const {
    (void)trigger;
    return GetDesiredDirection();
}

// A locked request refuses all others until it is retired or cleared. A missing game blocks
// nothing.
bool PrBallUser::IsRequestAllowed() const {
    if (m_pCurrentRequest && m_pCurrentRequest->m_locked) return false;
    const Game* game = Game::m_pInstance;
    return !(game && game->IsRequestBlocked());
}

// Tests run from the most general release to the narrowest: a team without human controllers is
// free apart from the lock, and the waiting rules at the end concern only a ground request after
// an opponent's touch.
bool PrBallUser::MayRequestNow(bool groundRequest) const {
    if (m_pCurrentRequest && m_pCurrentRequest->m_locked) return false;
    const Player* player = GetPlayer();
    Team* team = player ? player->GetTeam() : nullptr;
    if (!team || !team->HasHumanControllers()) return true;
    BallUserEntryView entry;
    const bool hasEntry = GetEntryView(entry);
    if (hasEntry && entry.freeRequest) return true;
    const float now = GetAiTime();
    if (groundRequest) {
        // Right after a team-role change only a kick-off may be played.
        const TeamRole* teamRole = team->GetRole();
        // For example, 0.1 s after the change only a kick-off role lets the request through, while
        // at 0.3 s the tests below decide.
        if (teamRole && teamRole->GetElapsedTime(now) >= 0.0f && teamRole->GetElapsedTime(now) < 0.2f)
            return teamRole->GetClassRecord().GetId() == CLASS_TRKICKOFF;
    }
    const Game* game = Game::m_pInstance;
    const Player* last = game ? game->GetLastToucher() : nullptr;
    // With no last toucher, a touch by the own team or a raised ball, there is nothing to wait
    // for.
    if (!last || last->GetTeam() == team || !groundRequest) return true;
    // A touch by an opponent whose default role is keeper starts no waiting time.
    if (last->GetDefaultRoleId() == CLASS_PRKEEPER) return true;
    if (now - game->GetBall().GetLastEventTime() < kOpponentTouchBlock) return false;
    if (!hasEntry || entry.actionClass == 0) return true;
    const Ball& ball = game->GetBall();
    // Only the first registered ball user is looked at. A one-time action that meets the ball
    // above 0.3 frees the request.
    if (ball.GetBallUserCount() > 0) {
        const PlayerAction* user = ball.GetBallUser(0);
        if (user && user->IsA(CLASS_PAONETIME) &&
            static_cast<const PaOneTime*>(user)->GetContactPoint().y > 0.3f)
            return true;
    }
    // With an entry time of 10.0, an action time of 10.7 passes and one of 10.5 is refused.
    return entry.actionTime >= entry.entryTime + 0.6f;
}

// The runner of an active one-two may not ask for anything until the one-two is in state 1 and the
// receiver core names him as receiver. Everyone else is free.
bool PrBallUser::IsOneTwoLockFree() const {
    Player* player = GetPlayer();
    Team* team = player ? player->GetTeam() : nullptr;
    if (!team) return true;
    const OneTwoTracker& oneTwo = team->GetOneTwoTracker();
    if (!oneTwo.IsActive() || oneTwo.GetRunner() != player) return true;
    const ReceiverCore* core = ReceiverCore::m_pInstance;
    return oneTwo.GetState() == 1 && core && core->IsReceiver(player);
}

bool PrBallUser::IsEqualPassPending(const BallUseRequest& request, bool groundRequest) const {
    const float now = GetAiTime();
    for (const ReceiverRequest* r : {m_pCurrentRequest, m_pPreviousRequest}) {
        if (!r || r->m_classId != request.m_classId || (r->m_ground != 0) != groundRequest) continue;
        // For unit directions a product above 0.9 means less than about 26 degrees apart.
        if (r->m_target.Dot(request.m_target) <= 0.9f) continue;
        // Powers 0.5 and 0.6 count as equal, 0.5 and 0.8 as different.
        if (std::fabs(r->m_power - request.m_power) >= 0.2f) continue;
        // A raised ball is asked for again once twenty frames have gone.
        if (groundRequest || now - r->m_timeStamp <= 20.0f * FrameSeconds()) return true;
    }
    return false;
}

// The previous request counts too, so a move that was just retired still blocks the next one while
// its record is remembered.
bool PrBallUser::IsSpecialMoveActive() const {
    const Player* player = GetPlayer();
    const PlayerBehaviour* activity = player ? player->GetActivity() : nullptr;
    if (activity && activity->IsA(CLASS_PASPECIALPASS)) return true;
    for (const ReceiverRequest* r : {m_pCurrentRequest, m_pPreviousRequest})
        if (r && r->m_classId >= CLASS_PASPECIALPASS && r->m_classId <= CLASS_PASHIMMY) return true;
    return false;
}

// Sources are asked in order: the team's chosen action, the stick, the CPU tactics and last the
// entry's predicted point. The caller must go by the result, as out can be filled even when the
// answer is false.
bool PrBallUser::GetMoveRequest(BallUseRequest& out) {
    Player* player = GetPlayer();
    Team* team = player ? player->GetTeam() : nullptr;
    if (!team) return false;
    // The action chooser's run or walk.
    if (const ChosenActionRecord* chosen = GetChosenRecord(); chosen && chosen->GetKind() > kActionIdle) {
        const int32_t kind = chosen->GetKind();
        const bool sprint = chosen->GetSpeedFactor() >= 1.0f;
        // Kind 61 carries power 0; kind 17 carries 1.0 when the speed factor reaches 1.0 and 0.65
        // below that. Other kinds fall through to the sources below.
        if (kind == 17 || kind == 61) {
            out = BallUseRequest(chosen->GetTargetPosition(), kind == 61 ? 0.0f : (sprint ? 1.0f : 0.65f),
                                 m_nForceSprint != 0 || sprint);
            return true;
        }
    }
    BallUserEntryView entry;
    const bool hasEntry = GetEntryView(entry);
    if (player->GetController()) {
        const Controller* controller = player->GetController();
        const float x = controller->m_adjustedLeft[0];
        const float z = controller->m_adjustedLeft[1];
        if (x != 0.0f || z != 0.0f) {
            // The target is a direction (w 0) at full power, however far the stick is pushed.
            out = BallUseRequest(Vector3(x, 0.0f, z, 0.0f).Normalised(), 1.0f,
                                 m_nForceSprint != 0 || player->IsSprintFlagSet());
            return true;
        }
        // A controlled player with a centred stick takes the predicted point at power 0 and never
        // reaches the CPU tactics.
        if (!hasEntry) return false;
        out = BallUseRequest(entry.predicted, 0.0f, false);
        return true;
    }
    // An uncontrolled player in a team with human controllers skips the tactics and falls to the
    // entry below.
    if (!team->HasHumanControllers()) {
        BallUseRequest decision;
        BallUserContext* context = player->GetBallUserContext();
        BallUserTactics* tactics = static_cast<BallUserTactics*>(context);
        if (tactics && tactics->IsCpu() &&
            static_cast<CpuBallUserTacticsBase*>(tactics)->ChooseAction(decision, false) && decision.m_classId == 0) {
            // Class id 0 marks a movement decision. One whose target exactly equals that of a
            // movement request already held is not asked for again.
            for (const ReceiverRequest* r : {m_pCurrentRequest, m_pPreviousRequest})
                if (r && r->m_movement && r->m_target.x == decision.m_target.x && r->m_target.y == decision.m_target.y &&
                    r->m_target.z == decision.m_target.z)
                    return false;
            out = decision;
            if (m_nForceSprint) out.m_sprint = 1;
            return true;
        }
    }
    if (!hasEntry) return false;
    out = BallUseRequest(entry.predicted, 0.0f, m_nForceSprint != 0);
    // The predicted point is only a fallback, so a pending or remembered request outranks it.
    return !m_pCurrentRequest && !m_pPreviousRequest;
}

// The builders call this after filling the record, so a control action that reacts at once finds
// the kind, target and time in place.
void PrBallUser::NotifyControl() {
    Player* player = GetPlayer();
    PlayerBehaviour* activity = player ? player->GetActivity() : nullptr;
    if (activity && activity->IsA(CLASS_PACONTROL)) activity->OnBallUseRequestArrived();
}

bool PrBallUser::IsBringingBallDown() const {
    BallUserEntryView entry;
    if (!GetEntryView(entry) || entry.ground) return false;
    const Player* player = GetPlayer();
    const PlayerBehaviour* activity = player ? player->GetActivity() : nullptr;
    if (!activity || !activity->IsA(CLASS_PACONTROL)) return false;
    // The cast relies on control actions being derived from PaOneTime, which the class test above
    // stands for.
    const PaOneTime* control = static_cast<const PaOneTime*>(activity);
    // The contact must still lie ahead; at the contact time itself the answer is already false.
    return control->GetContactKind() == 4 && control->GetContactTime() - GetAiTime() > 0.0f &&
           control->IsTimedMode();
}

// ---- Builders ----

int32_t PrBallUser::RequestPass(const BallUseRequest& request, bool forced) {
    // Whether the request is for the ground is settled first, because the waiting rules, the
    // comparison with pending passes and the timing all depend on it.
    bool ground = ReceiverRequest::CalculateIsGroundRequest();
    BallUserEntryView entry;
    // A ground pass asked for under a ground entry counts as grounded even while the ball flies.
    if (request.m_classId == CLASS_PAGROUNDPASS && GetEntryView(entry) && entry.ground) ground = true;
    // A forced pass skips all four tests, the lock of a pending shot included.
    if (!forced && (!IsRequestAllowed() || !IsOneTwoLockFree() || !MayRequestNow(ground) ||
                    IsEqualPassPending(request, ground)))
        return 0;
    const float now = GetAiTime();
    ReceiverRequest& r = NewRequest();
    r.m_pass = 1;
    r.m_classId = request.m_classId;
    r.m_target = request.m_target;
    r.m_power = request.m_power;
    r.m_ground = ground ? 1 : 0;
    r.m_sprint = 1;
    if (const Game* game = Game::m_pInstance) r.m_ballHeight = game->GetBall().GetPhysics().GetPosition().y;
    if (IsSet(request.m_aimPoint)) r.m_aimPoint = request.m_aimPoint;
    r.m_timeStamp = now;
    // Must follow m_ground: a ground pass gets no fraction, a raised one gets its place in the
    // reception window.
    r.CalculateTiming();
    m_fLastRequestTime = now;
    NotifyControl();
    return 1;
}

// Shots are not compared with pending ones as passes are. A ground shot keeps later requests out
// by its lock, while a raised one gives way to a newer request.
int32_t PrBallUser::RequestShot(const BallUseRequest& request) {
    const bool ground = ReceiverRequest::CalculateIsGroundRequest();
    if (!IsRequestAllowed() || !IsOneTwoLockFree() || !MayRequestNow(ground)) return 0;
    const float now = GetAiTime();
    ReceiverRequest& r = NewRequest();
    r.m_shot = 1;
    r.m_classId = request.m_classId;
    r.m_target = request.m_target;
    r.m_aimPoint = request.m_aimPoint;
    r.m_power = request.m_power;
    r.m_sprint = 1;
    r.m_ground = ground ? 1 : 0;
    r.m_human = GetPlayer() && GetPlayer()->GetController() ? 1 : 0;
    r.m_timeStamp = now;
    r.CalculateTiming();
    // A shot at a ball on the ground is not replaced.
    r.m_locked = ground ? 1 : 0;
    m_fLastRequestTime = now;
    NotifyControl();
    return 1;
}

int32_t PrBallUser::RequestSpecialMove(const BallUseRequest& request) {
    const bool ground = ReceiverRequest::CalculateIsGroundRequest();
    if (!IsRequestAllowed() || !IsOneTwoLockFree() || !MayRequestNow(ground) || IsSpecialMoveActive()) return 0;
    Player* player = GetPlayer();
    const Game* game = Game::m_pInstance;
    const Player* last = game ? game->GetLastToucher() : nullptr;
    // The own team must have touched the ball last; with no known toucher the move is refused.
    if (!player || !last || last->GetTeam() != player->GetTeam()) return 0;
    BallUserEntryView entry;
    if (!(GetEntryView(entry) && entry.ground) && !ground) return 0;
    const float now = GetAiTime();
    ReceiverRequest& r = NewRequest();
    r.m_specialMove = 1;
    // The class recorded can differ from the one asked for, since AdjustMoveClass has the last
    // word for this player.
    r.m_classId = PaSpecialPass::AdjustMoveClass(player, request.m_classId);
    r.m_sprint = 1;
    r.m_target = request.m_target;
    r.m_power = request.m_power;
    // Either the ball or the entry was found grounded above, so the mark is fixed. No timing is
    // worked out, as a ground request would have none.
    r.m_ground = 1;
    r.m_timeStamp = now;
    m_fLastRequestTime = now;
    NotifyControl();
    return 1;
}

int32_t PrBallUser::RequestDeliberateDive() {
    // No permission is tested here, so even a locked request is dropped; callers decide whether a
    // dive is in order. Clearing first marks the old record inactive, which NewRequest would not
    // do when it picks the other record.
    ClearCurrentRequest();
    ReceiverRequest& r = NewRequest();
    r.m_dive = 1;
    r.m_classId = CLASS_PADELIBERATEDIVE;
    r.m_ground = 1;
    r.m_timeStamp = GetAiTime();
    m_fLastRequestTime = r.m_timeStamp;
    return 1;
}

int32_t PrBallUser::RequestOneTwoPass(const Vector3& target, int32_t receiverIndex, int32_t flag) {
    Player* player = GetPlayer();
    Team* team = player ? player->GetTeam() : nullptr;
    // The runner of a one-two cannot open another while it is active.
    if (team && team->GetOneTwoTracker().IsActive() && team->GetOneTwoTracker().GetRunner() == player) return 0;
    if (!MayRequestNow(true)) return 0;
    const float now = GetAiTime();
    // Worked out before NewRequest, which sets the current request and would make this false. With
    // a one-two asked for at 10.0 and since retired, a repeat at 10.4 is quick and one at 10.6 is
    // not.
    const bool quick = !m_pCurrentRequest && m_pPreviousRequest && m_pPreviousRequest->m_ground == 1 &&
                       m_pPreviousRequest->m_oneTwo && now - m_pPreviousRequest->m_timeStamp <= 0.5f;
    ReceiverRequest& r = NewRequest();
    r.m_pass = 1;
    r.m_classId = CLASS_PAGROUNDPASS;
    r.m_power = 0.5f;
    r.m_target = target;
    r.m_oneTwoReceiver = receiverIndex;
    r.m_oneTwo = 1;
    r.m_secondOneTwo = flag ? 1 : 0;
    r.m_ground = 1;
    r.m_sprint = 1;
    r.m_quickRepeat = quick ? 1 : 0;
    r.m_timeStamp = now;
    m_fLastRequestTime = now;
    NotifyControl();
    return 1;
}

int32_t PrBallUser::RequestOneTwoReturn() {
    if (!IsRequestAllowed()) return 0;
    Player* player = GetPlayer();
    Team* team = player ? player->GetTeam() : nullptr;
    if (!team) return 0;
    const OneTwoTracker& oneTwo = team->GetOneTwoTracker();
    Player* runner = oneTwo.GetRunner();
    if (!runner) return 0;
    ReceiverRequest& r = NewRequest();
    // Kind 0 is returned along the ground and any other kind in the air, in line with
    // ApplyOneTwoModifier, where the through ball button passes 0 and the air pass button 1.
    r.m_classId = oneTwo.GetKind() != 0 ? CLASS_PAAIRPASS : CLASS_PATHROUGHGROUNDPASS;
    r.m_pass = 1;
    r.m_power = 1.0f;
    r.m_ground = 1;
    r.m_sprint = 1;
    r.m_pTargetPlayer = runner;
    Vector3 d = player->GetPosition() - runner->GetPosition();
    d.w = 0.0f;
    r.m_target = d.Normalised();
    r.m_timeStamp = GetAiTime();
    m_fLastRequestTime = r.m_timeStamp;
    return 1;
}

// Movement is recorded without a permission test. It leaves m_fLastRequestTime alone and does not
// notify a control action, so it does not count as a ball action there.
int32_t PrBallUser::SetRequestTarget(const BallUseRequest& request) {
    BallUserEntryView entry;
    const bool hasEntry = GetEntryView(entry);
    const bool ground = (hasEntry && entry.ground) || ReceiverRequest::CalculateIsGroundRequest();
    const bool entryRuns = hasEntry && !entry.ownAction && (entry.runDirection || entry.loser || entry.lost);
    ReceiverRequest& r = NewRequest();
    r.m_movement = 1;
    r.m_target = request.m_target;
    r.m_aimPoint = request.m_aimPoint;
    r.m_ground = ground ? 1 : 0;
    // A raised ball is enough to make the player sprint; on the ground one of the other grounds is
    // needed.
    r.m_sprint = (!ground || m_nForceSprint == 1 || entryRuns || request.m_sprint) ? 1 : 0;
    // Power is held to 0..1: 1.4 becomes 1 and -0.2 becomes 0.
    r.m_power = request.m_power < 0.0f ? 0.0f : (request.m_power > 1.0f ? 1.0f : request.m_power);
    r.m_timeStamp = GetAiTime();
    return 1;
}

// An answer of 0 means the kind has no action on the ball, and callers must test for it before
// building a request.
int32_t PrBallUser::GetChosenActionClass(int32_t kind) {
    switch (kind) {
        case 4:
        case 15: return CLASS_PAAIRPASS;
        case 5: return CLASS_PAGROUNDPASS;
        case 13: return CLASS_PATHROUGHGROUNDPASS;
        case 14: return CLASS_PAKNOCKDOWN;
        case 16: return CLASS_PADEFENSIVECLEARANCE;
        case 18: return CLASS_PAKNOCKAHEAD;
        case 20:
        case 21:
        case 22: return CLASS_PASHOT;
        case 27: return CLASS_PASPINFEINT;
        case 28: return CLASS_PASTEPOVER;
        case 29: return CLASS_PASHIMMY;
        case 32: return CLASS_PADELIBERATEDIVE;
        case 62:
        case 63:
        case 64: return CLASS_PACROSS;
        default: return 0;
    }
}

ChosenActionRecord* PrBallUser::GetChosenRecord() const {
    const Player* player = GetPlayer();
    const Team* team = player ? player->GetTeam() : nullptr;
    return team ? team->GetChosenActionRecord() : nullptr;
}

// The result tells whether the team's chooser has a say, not whether a request was made: a refused
// request still answers 1, and only an idle or absent choice gives 0.
int32_t PrBallUser::ApplyChosenAction() {
    ChosenActionRecord* chosen = GetChosenRecord();
    // Idle (or nothing chosen): no action to carry out.
    if (!chosen || chosen->GetKind() <= kActionIdle) return 0;
    // An action already runs for it.
    if (chosen->GetRunningActionClass() != 0) return 1;
    const int32_t classId = GetChosenActionClass(chosen->GetKind());
    // A kind without an on-ball action (a run, a walk) asks for nothing
    // here; taking it for a dive would throw the player down.
    if (classId == 0) return 1;
    // A cross carries no target position: its direction stands in, as a
    // direction (w 0), not as a point near the centre spot.
    const Vector3 d = chosen->GetDirection();
    const Vector3 target = IsSet(chosen->GetTargetPosition()) ? chosen->GetTargetPosition() : Vector3(d.x, d.y, d.z, 0.0f);
    BallUseRequest request(classId, target, chosen->GetStrength());
    int32_t made = 0;
    // Sorting goes by ancestor class, so a whole family of passes takes one branch. Whatever is
    // neither pass, shot nor special move ends as a dive, which is why class 0 has to leave above.
    if (ClassIsA(classId, CLASS_PAPASS)) {
        request.m_pTargetPlayer = chosen->GetTargetPlayer();
        if (Player* receiver = chosen->GetTargetPlayer()) request.m_aimPoint = receiver->GetPosition();
        made = RequestPass(request);
        // RequestPass does not copy the target player, so he is set on the new record afterwards.
        if (made) m_pCurrentRequest->m_pTargetPlayer = chosen->GetTargetPlayer();
    } else if (ClassIsA(classId, CLASS_PASHOT)) {
        made = RequestShot(request);
    } else if (ClassIsA(classId, CLASS_PASPECIALPASS)) {
        made = RequestSpecialMove(request);
    } else {
        made = RequestDeliberateDive();
    }
    if (made && m_pCurrentRequest) {
        // The builders mark a sprint by default; the chooser's speed replaces that here.
        m_pCurrentRequest->m_sprint = chosen->GetSpeedFactor() >= 1.0f ? 1 : 0;
        m_pCurrentRequest->m_filled = 1;
    }
    return 1;
}

int32_t PrBallUser::ApplyTacticsChoice() {
    if (!IsRequestAllowed()) return 0;
    Player* player = GetPlayer();
    BallUserTactics* tactics = player ? static_cast<BallUserTactics*>(player->GetBallUserContext()) : nullptr;
    // The test must precede the cast below, which holds only for CPU tactics.
    if (!tactics || !tactics->IsCpu()) return 0;
    BallUseRequest decision;
    if (!static_cast<CpuBallUserTacticsBase*>(tactics)->ChooseAction(decision, false)) return 0;
    return ApplyDecision(decision);
}

// Maps a decision to the builder for its class. The result is 1 only when a request was really
// made, unlike in ApplyChosenAction.
int32_t PrBallUser::ApplyDecision(const BallUseRequest& decision) {
    Player* player = GetPlayer();
    if (!player) return 0;
    BallUserTactics* tactics = static_cast<BallUserTactics*>(player->GetBallUserContext());
    const int32_t classId = decision.m_classId;
    switch (classId) {
        case CLASS_PAKNOCKAHEAD:
        case CLASS_PASPINFEINT:
        case CLASS_PASTEPOVER:
        case CLASS_PASHIMMY:
            // Set before the request is tried, so the mark stands even when the builder refuses.
            if (tactics) tactics->SetSpecialMoveAsked(true);
            return RequestSpecialMove(decision);
        case CLASS_PAAIRPASS:
        case CLASS_PAKNOCKDOWN:
        case CLASS_PACROSS:
        case CLASS_PAGROUNDPASS:
        case CLASS_PATHROUGHGROUNDPASS: {
            BallUseRequest request = decision;
            const Vector3 at = player->GetPosition();
            // With a receiver named, the decision's own target gives way to the level direction
            // from the player to him.
            if (Player* receiver = decision.m_pTargetPlayer) {
                Vector3 d = receiver->GetPosition() - at;
                d.w = 0.0f;
                request.m_target = d.Normalised();
            }
            const Team* team = player->GetTeam();
            // The zone is tested at the player's target position, not where he stands now.
            if (classId == CLASS_PACROSS && !InCrossingZone(player->GetTargetPosition(), team)) {
                // Outside the crossing zone the cross goes in the air
                // towards the opponents' penalty spot.
                const Pitch* pitch = Pitch::m_pInstance;
                const Team* opponents = team ? team->GetOpponent() : nullptr;
                // The spot lies at z 0; without a pitch or opponents x is 0 too, so the ball goes
                // towards the centre.
                const float spotX = pitch && opponents
                                        ? pitch->GetPenaltyArea(opponents->GetPitchEnd()).GetPenaltySpotX()
                                        : 0.0f;
                Vector3 d = Vector3(spotX, 0.0f, 0.0f, 1.0f) - at;
                d.w = 0.0f;
                request.m_classId = CLASS_PAAIRPASS;
                request.m_target = d.Normalised();
            }
            const int32_t made = RequestPass(request);
            if (made) m_pCurrentRequest->m_pTargetPlayer = decision.m_pTargetPlayer;
            return made;
        }
        case CLASS_PADEFENSIVECLEARANCE: return RequestPass(decision);
        case CLASS_PASHOT: return RequestShot(decision);
        case CLASS_PADELIBERATEDIVE: {
            BallUserEntryView entry;
            // A dive is refused only while an entry exists that is neither the player's own
            // action, a special move nor quick.
            if (!GetEntryView(entry) || entry.ownAction || entry.specialMove || entry.quick)
                return RequestDeliberateDive();
            return 0;
        }
        default: return 0;
    }
}

// ---- Held buttons ----

TimedActivity* PrBallUser::GetPowerBar(int32_t index) const {
    // The bars belong to the team, not to the role, so they outlast a change of role. Without a
    // team there is none, and callers must allow for null.
    Player* player = GetPlayer();
    Team* team = player ? player->GetTeam() : nullptr;
    return team ? &team->GetPowerBar(index) : nullptr;
}

void PrBallUser::FireAirPass() {
    TimedActivity* bar = GetPowerBar(kPassPowerBar);
    if (bar) bar->Stop();
    const float power = HeldPower(bar);
    Player* player = GetPlayer();
    if (!player) return;
    const Team* team = player->GetTeam();
    const Game* game = Game::m_pInstance;
    const bool lastTouched = game && game->GetLastToucher() == player;
    // The player's present position counts only if he touched the ball last; otherwise only his
    // target position can make it a cross.
    const bool cross = InCrossingZone(player->GetTargetPosition(), team) ||
                       (lastTouched && InCrossingZone(player->GetPosition(), team));
    RequestPass(BallUseRequest(cross ? CLASS_PACROSS : CLASS_PAAIRPASS, GetDesiredDirection(), power));
    // Forgets the last ground pass press, which ApplyOneTwoModifier measures its window from.
    m_fLastGroundPassPress = kUnsetTime;
}

void PrBallUser::FireHeldShotButton() {
    TimedActivity* bar = GetPowerBar(kShotPowerBar);
    if (bar && bar->IsRunning()) bar->Stop();
    BallUseRequest request(CLASS_PASHOT, GetDesiredDirection(), 1.0f);
    // Only a shot takes its power from the bar. A clearance never started one and goes at the full
    // 1.0 set above.
    if (m_nHeldKind == kHeldShot) {
        request.m_power = HeldPower(bar);
        RequestShot(request);
    } else if (m_nHeldKind == kHeldClearance) {
        request.m_classId = CLASS_PADEFENSIVECLEARANCE;
        // The mark tells this clearance, made with the shot button, from a clearance asked for by
        // other means.
        if (RequestPass(request)) m_pCurrentRequest->m_shotButton = 1;
    }
    m_fLastGroundPassPress = kUnsetTime;
}

// Ends held presses early. The bars stop even when requests are refused; if allowed, the held
// cross, air pass or shot goes off at full power whatever its bar had reached. A held clearance is
// not sent.
void PrBallUser::FlushHeldButtons() {
    for (int32_t index : {kPassPowerBar, kShotPowerBar})
        if (TimedActivity* bar = GetPowerBar(index); bar && bar->IsRunning()) bar->Stop();
    if (IsRequestAllowed()) {
        const Vector3 direction = GetDesiredDirection();
        if (m_nHeldKind == kHeldCross) RequestPass(BallUseRequest(CLASS_PACROSS, direction, 1.0f));
        else if (m_nHeldKind == kHeldAirPass) RequestPass(BallUseRequest(CLASS_PAAIRPASS, direction, 1.0f));
        else if (m_nHeldKind == kHeldShot) RequestShot(BallUseRequest(CLASS_PASHOT, direction, 1.0f));
    }
    m_fLastGroundPassPress = kUnsetTime;
}

// ---- Input handlers ----

void PrBallUser::RequestGroundPassFromButton(InputTrigger* trigger, int32_t classId) {
    BallUseRequest request(classId, GetStickDirection(trigger), 1.0f);
    const bool ground = ReceiverRequest::CalculateIsGroundRequest();
    // Matters only for a raised ball: a control action about to bring it down lets the pass or
    // through ball be asked for as if the ball were already on the ground.
    const bool bringingDown = !ground && IsBringingBallDown();
    if (!ground && !bringingDown) {
        // A raised ball: the ground pass becomes a knock-down, the through
        // ball is dropped.
        if (classId != CLASS_PAGROUNDPASS) return;
        request.m_classId = CLASS_PAKNOCKDOWN;
    }
    if (!RequestPass(request)) return;
    // RequestPass judged by the flying ball and recorded 0, so the mark is corrected once the
    // record exists.
    if (bringingDown) m_pCurrentRequest->m_ground = 1;
    // A knock-down is left out, so only a real ground pass opens the one-two window.
    if (request.m_classId == CLASS_PAGROUNDPASS) m_fLastGroundPassPress = GetAiTime();
}

int32_t PrBallUser::OnGroundPassInput(InputTrigger* trigger) {
    if (!IsRequestAllowed() || !HasStage(trigger, kStageOnStart)) return 0;
    RequestGroundPassFromButton(trigger, CLASS_PAGROUNDPASS);
    return 0;
}

int32_t PrBallUser::OnThroughBallInput(InputTrigger* trigger) {
    // The one-two is tried first: shortly after a ground pass this button asks for a return pass,
    // and only a press it does not claim becomes a through ball.
    if (!IsRequestAllowed() || ApplyOneTwoModifier(trigger, 0)) return 0;
    if (!HasStage(trigger, kStageOnStart)) return 0;
    RequestGroundPassFromButton(trigger, CLASS_PATHROUGHGROUNDPASS);
    m_fLastGroundPassPress = kUnsetTime;
    return 0;
}

int32_t PrBallUser::OnAirPassInput(InputTrigger* trigger) {
    // The release of a press that fired by itself ends it even while
    // requests are refused, so the next press is not swallowed.
    if (HasStage(trigger, kStageOnStop) && m_nHeldShotAutoFired) {
        m_nHeldShotAutoFired = 0;
        return 0;
    }
    if (!IsRequestAllowed() || ApplyOneTwoModifier(trigger, 1)) return 0;
    TimedActivity* bar = GetPowerBar(kPassPowerBar);
    Player* player = GetPlayer();
    if (!bar || !player) return 0;
    if (HasStage(trigger, kStageOnStart)) {
        bar->Start(player);
        // The kind noted at the press serves FlushHeldButtons; a normal release tests the crossing
        // zone again in FireAirPass.
        m_nHeldKind = InCrossingZone(player->GetTargetPosition(), player->GetTeam()) ? kHeldCross : kHeldAirPass;
    } else if (HasStage(trigger, kStageOnRepeat)) {
        if (bar->IsRunning() && bar->GetDuration() >= kPowerBarFullTime) {
            // A full bar fires without waiting for the release. The mark makes that later release
            // do nothing, and the stopped bar keeps further repeats from firing again.
            m_nHeldShotAutoFired = 1;
            FireAirPass();
        }
    } else if (HasStage(trigger, kStageOnStop)) {
        if (bar->IsRunning()) FireAirPass();
    }
    return 0;
}

int32_t PrBallUser::OnShotInput(InputTrigger* trigger) {
    // As the air pass: a self-fired press ends at its release even while
    // the shot it made is locked in.
    if (HasStage(trigger, kStageOnStop) && m_nHeldShotAutoFired) {
        m_nHeldShotAutoFired = 0;
        m_bShotButtonDown = 0;
        return 0;
    }
    if (!IsRequestAllowed()) return 0;
    TimedActivity* bar = GetPowerBar(kShotPowerBar);
    Player* player = GetPlayer();
    if (!bar || !player) return 0;
    if (HasStage(trigger, kStageOnStart)) {
        const Pitch* pitch = Pitch::m_pInstance;
        // Third 0 turns the button into a clearance. Without a pitch the value 1 stands in, which
        // gives a shot.
        const int32_t third = pitch ? pitch->GetThird(player->GetPosition(), AttackSide(player->GetTeam())) : 1;
        if (third != 0) {
            m_nHeldKind = kHeldShot;
            bar->Start(player);
        } else {
            // No bar is started for a clearance, so it waits for the release instead of firing by
            // itself at a full bar.
            m_nHeldKind = kHeldClearance;
        }
        m_bShotButtonDown = 1;
    } else if (HasStage(trigger, kStageOnRepeat)) {
        if (m_bShotButtonDown && bar->IsRunning() && bar->GetDuration() >= kPowerBarFullTime) {
            m_nHeldShotAutoFired = 1;
            FireHeldShotButton();
        }
    } else if (HasStage(trigger, kStageOnStop)) {
        if (m_bShotButtonDown) m_bShotButtonDown = 0;
        FireHeldShotButton();
    }
    return 0;
}

int32_t PrBallUser::RequestSpecialFromButton(InputTrigger* trigger, int32_t classId) {
    const float now = GetAiTime();
    // A knock-ahead asked for at 5.0 swallows a press at 5.3 and lets one at 5.5 through, whether
    // its record is still current or already retired.
    for (const ReceiverRequest* r : {m_pCurrentRequest, m_pPreviousRequest})
        if (r && r->m_classId == CLASS_PAKNOCKAHEAD && now - r->m_timeStamp < 0.4f) return 0;
    BallUserEntryView entry;
    if (!ReceiverRequest::CalculateIsGroundRequest() && !(GetEntryView(entry) && entry.ground)) return 0;
    return RequestSpecialMove(BallUseRequest(classId, GetStickDirection(trigger), 1.0f));
}

int32_t PrBallUser::OnKnockAheadInput(InputTrigger* trigger) {
    if (IsRequestAllowed() && HasStage(trigger, kStageOnTap)) RequestSpecialFromButton(trigger, CLASS_PAKNOCKAHEAD);
    return 0;
}

int32_t PrBallUser::OnSpinFeintStepOverInput(InputTrigger* trigger) {
    if (!IsRequestAllowed()) return 0;
    // One button serves two moves: a tap gives the spin feint and a hold the step-over.
    if (HasStage(trigger, kStageOnTap)) RequestSpecialFromButton(trigger, CLASS_PASPINFEINT);
    else if (HasStage(trigger, kStageOnHold)) RequestSpecialFromButton(trigger, CLASS_PASTEPOVER);
    return 0;
}

int32_t PrBallUser::OnShimmyInput(InputTrigger* trigger) {
    // The sample pads play it as a two-button combination.
    if (IsRequestAllowed() && HasStage(trigger, kStageOnTap | kStageOnHold | kStageOnCombo))
        RequestSpecialFromButton(trigger, CLASS_PASHIMMY);
    return 0;
}

int32_t PrBallUser::OnDeliberateDiveInput(InputTrigger* trigger) {
    if (!IsRequestAllowed() || !HasStage(trigger, kStageOnStart)) return 0;
    BallUserEntryView entry;
    // The same condition as for a dive decided by the tactics in ApplyDecision.
    if (!GetEntryView(entry) || entry.ownAction || entry.specialMove || entry.quick) RequestDeliberateDive();
    return 0;
}

int32_t PrBallUser::OnCancelRequestInput(InputTrigger* trigger) {
    (void)trigger;
    // A possessor's requests cannot be cancelled with this button.
    if (IsA(CLASS_PRPOSSESSOR)) return 0;
    // Movement requests are kept, so cancelling drops the ball action but does not stop the
    // player's run.
    if (m_pCurrentRequest && !m_pCurrentRequest->m_movement) ClearCurrentRequest();
    if (!HasEntry() || (m_pPreviousRequest && m_pPreviousRequest->m_movement)) return 0;
    // The previous request is forgotten only if the reception was really given up; otherwise it
    // may still be reinstated.
    if (GiveUpReception()) ClearPreviousRequest();
    return 0;
}

// Answers true when the one-two claims this stage of the press, and the calling handler then does
// nothing more. False lets the press act as an ordinary through ball or air pass.
bool PrBallUser::ApplyOneTwoModifier(InputTrigger* trigger, int32_t index) {
    Player* player = GetPlayer();
    Team* team = player ? player->GetTeam() : nullptr;
    if (!trigger || !team) return false;
    const float now = GetAiTime();
    float held = trigger->GetHeldTime(now);
    if (held < 0.0f) held = 0.0f;
    // The held time is added so that the moment of pressing counts, not the present one: with a
    // ground pass at 10.0 and this button down since 10.4, at 10.7 the gap of 0.7 is still within
    // 0.3 + 0.5.
    const bool window = ReceiverRequest::CalculateIsGroundRequest() && team->GetControllerCount() < 2 &&
                        now - m_fLastGroundPassPress <= held + 0.5f;
    if (!window) {
        m_nOneTwoPress = 0;
        return false;
    }
    OneTwoTracker& oneTwo = team->GetOneTwoTracker();
    // For the runner himself, the button of the same kind triggers the running one-two at its
    // release; its other stages are claimed without effect.
    if (oneTwo.IsActive() && oneTwo.GetRunner() == player && oneTwo.GetKind() == index) {
        if (HasStage(trigger, kStageOnStop)) oneTwo.SetTrigger(1);
        return true;
    }
    const Vector3 direction = GetStickDirection(trigger);
    if (HasStage(trigger, kStageOnStart)) {
        // The press only arms the one-two; a repeat or the release decides which form it takes.
        m_nOneTwoPress = 1;
        return true;
    }
    if (HasStage(trigger, kStageOnRepeat)) {
        // The first repeat spends the armed press, so holding on makes no second request. The last
        // argument 1 sets m_secondOneTwo on it.
        if (m_nOneTwoPress) {
            const PlayerBehaviour* activity = player->GetActivity();
            // A ground pass under way plans its own return once passing
            // lands; until then only a fresh request serves.
            if (!activity || !activity->IsA(CLASS_PAGROUNDPASS)) RequestOneTwoPass(direction, -1, 1);
            m_nOneTwoPress = 0;
            return true;
        }
        // Later repeats are claimed only while a request with both one-two marks stands, the
        // current one being looked at before the previous.
        return IsOneTwoRequest(m_pCurrentRequest ? m_pCurrentRequest : m_pPreviousRequest);
    }
    if (HasStage(trigger, kStageOnStop)) {
        // A short tap that no repeat has spent asks for the one-two without the second mark.
        if (m_nOneTwoPress && held <= kOneTwoTapTime) {
            RequestOneTwoPass(direction, -1, 0);
            m_nOneTwoPress = 0;
            return true;
        }
        if (oneTwo.IsActive()) {
            oneTwo.SetTrigger(1);
            return true;
        }
        if (m_pCurrentRequest && m_pCurrentRequest->m_oneTwo) {
            // Releasing the button takes back the second mark; the pass stays a one-two.
            m_pCurrentRequest->m_secondOneTwo = 0;
            return true;
        }
        BallUserEntryView entry;
        if (GetEntryView(entry)) {
            // A ground pass already under the entry needs no new request, but the release is
            // claimed all the same.
            if (entry.actionClass != CLASS_PAGROUNDPASS) RequestOneTwoPass(direction, -1, 0);
            return true;
        }
        if (m_pPreviousRequest && m_pPreviousRequest->m_oneTwo) {
            m_pPreviousRequest->m_secondOneTwo = 0;
            return true;
        }
    }
    // Nothing claimed the stage, so the press is disarmed and handed back to the ordinary handler.
    m_nOneTwoPress = 0;
    return false;
}

}  // namespace Ai
