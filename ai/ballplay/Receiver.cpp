/*
 * Keeps one player's part in a race for the ball: where and when he is due to meet it, the action
 * that is to play it, the pressure on him and how quickly he may react. RequestContact,
 * CopyRequest and SetControlAction write the intercept point and time, and UpdateEntry is the
 * per-frame step that refreshes the pressure and waits on the control action until its second flag
 * lets it start. The control action, the kept motion plan and the followed action are reference
 * counted, so each pointer set here is paired with a release. The free functions do the arithmetic
 * on plain values and know nothing of an entry.
 */
#include "ai/ballplay/Receiver.h"

#include <cmath>

#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceiverRoles.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "anim/motion/ServerSidePlan.h"

namespace Ai {

namespace {

// The reaction table by the match-kind index.
constexpr float kMatchKindReaction[11] = {0.0f, 0.1f, 0.1f, 0.1f, 0.15f, 0.17f, 0.2f, 0.2f, 0.24f, 0.3f, 0.4f};

// The downcast is unchecked, so the instance has to be a ReceiverPrivateCore or null. Null passes
// through the cast, which is why SetTimingWindow tests the result.
ReceiverPrivateCore* Core() { return static_cast<ReceiverPrivateCore*>(ReceiverCore::m_pInstance); }

}  // namespace

// With a top speed of 8 and a point 7.2 away the run takes 7.2 / (0.9 * 8) = 1 s. The whole
// estimate is then 1.25 s when he faces the point, 1.40 s side on and 1.55 s with his back to it.
float EstimateArrivalTime(const Player& player, const Vector3& point) {
    const Vector3 position = player.GetPosition();
    const float d = reception::GroundDistance(position, point);
    const Vector3 to = reception::GroundUnit(point - position);
    const Vector3 facing = reception::GroundUnit(player.GetOrientation());
    // Maps the cosine between facing and the way to the point from -1..1 onto 0..1. Standing on
    // the point gives no direction to compare, so that case counts as facing it.
    const float a = d > 1e-6f ? (facing.x * to.x + facing.z * to.z + 1.0f) * 0.5f : 1.0f;
    const float v = player.GetMaxSpeed();
    // A player without a top speed gets a huge time unless he is already there. This avoids a
    // division by zero and makes a timed try in JudgeReceptionTry come out as too early.
    const float run = v > 0.0f ? d / (0.9f * v) : (d > 0.0f ? 9e20f : 0.0f);
    return run + 0.3f * (1.0f - a) + 0.25f;
}

void PrimeReceptionPlan(MotionUnit::CServerSidePlan& plan, int32_t motionKind, int32_t contactKind, bool loser) {
    SetPlanValue(plan, kPlanValueType, motionKind);
    SetPlanValue(plan, kPlanValueSelection, contactKind);
    SetPlanValue(plan, kPlanValueFlag, 0);
    SetPlanValue(plan, kPlanValueMotionId, 6);
    // The one-time value is written for a loser only; otherwise the plan keeps whatever value it
    // already holds.
    if (loser) SetPlanValue(plan, kPlanValueOneTime, 1);
}

int32_t JudgeReceptionTry(Player* player, MotionUnit::CServerSidePlan& plan, const ContactClient::Try& attempt,
                          MotionUnit::CServerSidePlan*& out) {
    // The out pointer stays null unless the try fits, so the return code and the pointer agree on
    // every path.
    out = nullptr;
    if (!player) return ContactClient::kGiveUp;
    // A negative try time means that no moment is set: the ball's time to rest stands in for it,
    // and the arrival test below is skipped.
    const float time = attempt.time < 0.0f ? GetBallTimeToRest() : attempt.time;
    SetPlanTargetCharacter(plan, player);
    SetPlanPoint(plan, attempt.point);
    SetPlanContactTime(plan, time);
    // The ball is there before he is: a later entry may do.
    if (attempt.time >= 0.0f && EstimateArrivalTime(*player, attempt.point) > time) return ContactClient::kTooEarly;
    // A plan that fails validation gives the same answer as a player who comes too late; kGiveUp
    // is kept for a missing player.
    if (!ValidatePlan(plan)) return ContactClient::kTooEarly;
    out = &plan;
    return ContactClient::kFits;
}

// Narrow scores and a two-goal deficit raise the factor, wide ones lower it. A lead of 2 gives
// 1.0, of 5 gives 0.94, of -2 gives 1.1 and of -5 gives 0.91.
float ReactionLeadScale(int32_t lead) {
    if (lead == 1 || lead == -1) return 1.05f;
    if (lead == -2) return 1.1f;
    if (lead >= 2) return 1.0f - float(lead - 2) * 0.02f;
    if (lead <= -3) return 1.0f - float(-lead - 2) * 0.03f;
    return 1.0f;
}

// Option 2 with match kind 4 and a lead of -2 gives (0.3 + 0.15) * 1.1 = 0.495. An option outside
// 1 to 4 starts from zero and leaves the table value alone.
float ReactionFactorFor(int32_t option, int32_t matchKind, int32_t lead) {
    float f = 0.0f;
    switch (option) {
        case 1: f = 0.1f; break;
        case 2: f = 0.3f; break;
        case 3: f = 0.2f; break;
        case 4: f = 0.4f; break;
        default: break;
    }
    // Option 1 takes nothing from the table, so its base of 0.1 is the same for every match kind.
    if (option != 1) {
        // The index comes from the match administration unchecked; the table
        // has eleven values.
        const int32_t i = matchKind < 0 ? 0 : matchKind > 10 ? 10 : matchKind;
        f += kMatchKindReaction[i];
    }
    f *= ReactionLeadScale(lead);
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

// ---- Life ------------------------------------------------------------------------------

void* Receiver::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void Receiver::operator delete(void* p) { FreeOnAiHeap(p); }

Receiver::Receiver() = default;

// The role that points at this entry is not told here. The core cuts that link before it deletes
// an entry.
Receiver::~Receiver() {
    DropMotionPlan();
    if (m_pControlAction) {
        m_pControlAction->ReleaseReference();
        m_pControlAction = nullptr;
    }
    delete m_pRequest;
}

uint32_t* Receiver::Flags() { return m_flagWords; }

PlayerAction* Receiver::GetCurrAction() { return m_pControlAction; }

// Exactly kFlagBytes bytes are read, so the source must hold both flag blocks.
void Receiver::CopyFlags(const uint8_t* bytes) {
    for (int32_t i = 0; i < kFlagBytes; ++i) FlagBytes()[i] = bytes[i];
}

PrReceiver* Receiver::GetRole() const {
    if (!m_pRole || !m_pPlayer) return nullptr;
    const PlayerRole* current = m_pPlayer->GetCurrentRole();
    const PlayerRole* waiting = m_pPlayer->GetPendingRole();
    // The stored role is compared by address until it is found among the player's own roles, so a
    // role already deleted is not read. The type test then runs on the pointer the player holds.
    const PlayerRole* held = HoldsRole(current) ? current : HoldsRole(waiting) ? waiting : nullptr;
    return held && held->IsA(CLASS_PRRECEIVER) ? m_pRole : nullptr;
}

bool Receiver::HoldsRole(const PlayerRole* role) const { return role && m_pRole && role == m_pRole; }

void Receiver::SetPlayer(Player* player) {
    m_pPlayer = player;
    // The start position is taken at the moment of the call, and the core's GetRunDirection
    // measures from it. Setting a null player keeps the former position.
    if (player) m_startPosition = player->GetPosition();
    if (m_pRequest) m_pRequest->SetPlayer(player);
}

void Receiver::CopyRequest(const ActionRequest& request) {
    // The old copy goes first, so the argument must not be the request this entry already owns.
    delete m_pRequest;
    m_pRequest = new ActionRequest(&request);
    m_pRequest->SetPlayer(m_pPlayer ? m_pPlayer : request.GetPlayer());
    m_pRequest->SetClient(this);
    // Without a found plan the earlier intercept stands. The request counts in seconds from now,
    // while the entry stores game time, hence the sum.
    if (request.GetFoundPlan()) {
        m_interceptPoint = request.GetContactPoint();
        m_interceptPoint.w = 1.0f;
        m_interceptTime = GetAiTime() + request.GetTimeToContact();
    }
}

// ---- The contact client -------------------------------------------------------------------

void Receiver::FillRequest(ActionRequest& request) {
    request.m_target = m_interceptPoint;
    // Turns the stored game time back into seconds from now. kNever means that no intercept is
    // known, and the request then keeps its own target time.
    request.m_targetTime = m_interceptTime < kNever ? m_interceptTime - GetAiTime() : request.m_targetTime;
}

void Receiver::PrimePlan(MotionUnit::CServerSidePlan& plan) {
    PrimeReceptionPlan(plan, m_motionKind, m_contactKind, m_loser != 0);
}

int32_t Receiver::FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt, MotionUnit::CServerSidePlan*& out) {
    return JudgeReceptionTry(m_pPlayer, plan, attempt, out);
}

// True only when the request was solved afresh. On every other path the ball's present position
// becomes the intercept point, with a time guessed from a run at 0.65 of top speed: 5.2 away at a
// top speed of 8 is 1 s from now.
bool Receiver::RequestContact(bool move) {
    m_updated = 1;
    if (m_pRequest && m_pRequest->m_hasTarget) {
        if (m_pRequest->Solve() && m_pRequest->GetFoundPlan()) {
            m_interceptPoint = m_pRequest->GetContactPoint();
            m_interceptPoint.w = 1.0f;
            m_interceptTime = GetAiTime() + m_pRequest->GetTimeToContact();
            return true;
        }
    }
    m_interceptPoint = reception::BallPosition();
    if (!m_pPlayer) return false;
    m_pPlayer->SetTargetPosition(m_interceptPoint, 0.66f);
    if (move) m_pPlayer->RequestMovement(1.0f, 0, 0, 0);
    const float speed = 0.65f * m_pPlayer->GetMaxSpeed();
    const float d = reception::GroundDistance(m_pPlayer->GetPosition(), m_interceptPoint);
    m_interceptTime = GetAiTime() + (speed > 0.0f ? d / speed : 0.0f);
    return false;
}

// ---- Per frame ------------------------------------------------------------------------------

bool Receiver::UpdateEntry() {
    const float frame = reception::FrameTime();
    // kNever marks a timer that is not running, so time is added only once something has started
    // it.
    if (m_contactTimer < kNever) m_contactTimer += frame;
    // The followed motion has just been swapped for a challenge and the new plan taken; the rest
    // of the step is left out for this call.
    if (CheckMotionPlan()) return false;
    const Clock* clock = Clock::m_pInstance;
    // Pressure walks through the opposing team, so it is worked out on even frames and keeps its
    // value on odd ones. Without a clock it is done on every call.
    if (!clock || (clock->GetFrameCount() & 1) == 0) UpdatePressure();
    if (PaOneTime* action = m_pControlAction) {
        if (!action->GetSecondFlag()) {
            action->RefreshContactMotion(0);
            // The action's contact motion runs only once the action starts:
            // until then a computer player gets himself to where it meets
            // the ball (a human's pad moves his).
            if (m_pPlayer && !m_pPlayer->GetController() && !m_pPlayer->GetCurrentAction()) {
                m_pPlayer->SetTargetPosition(action->GetContactPoint(), 0.66f);
                m_pPlayer->RequestMovement(1.0f, 0, 0, 0);
            }
        } else {
            // The second flag is the signal to start, which the core's LockWinner sets for a
            // waiting touch. The entry is then done: the action is started unless it already runs,
            // and the role forgets its earlier request.
            SetFlag(kDone);
            if (m_pPlayer && m_pPlayer->GetCurrentAction() != action) m_pPlayer->StartAction(action);
            if (PrReceiver* role = GetRole()) role->ClearPreviousRequest();
        }
    } else if (HasFlag(kRunDirection) && m_interceptTime < GetAiTime()) {
        // Left in the past, this time would make the core's DropOverdueEntries release the entry,
        // and CompareEntries would rank it as the earliest.
        m_interceptTime = kNever;
    }
    return true;
}

void Receiver::UpdatePressure() {
    m_pressure = m_pairedPressure = 0.0f;
    const PaOneTime* action = m_pControlAction;
    const float now = GetAiTime();
    if (!action || !action->GetRequest() || !action->IsContactMotionPending()) return;
    if (m_interceptTime < 0.0f || m_interceptTime - now > 1.5f || HasFlag(kKeeperEntry) || !m_pPlayer) return;
    // A rival due before him means full pressure at once, with no need to look at single
    // opponents.
    if (m_pPaired && m_pPaired->m_interceptTime < m_interceptTime) {
        m_pressure = m_pairedPressure = 1.0f;
        return;
    }
    const Vector3 point = HasFlag(kQuick) ? reception::BallPosition() : m_interceptPoint;
    const Team* opponents = m_pPlayer->GetTeam() ? m_pPlayer->GetTeam()->GetOpponent() : nullptr;
    if (!opponents) return;
    const Ball* ball = reception::GetBall();
    const Vector3 ballDirection = ball ? ball->GetDirection() : Vector3();
    float sum = 0.0f;
    for (int32_t i = 0; i < opponents->GetPlayerCount(); ++i) {
        const Player* other = opponents->GetPlayer(i);
        if (!other) continue;
        const float d = reception::GroundDistance(other->GetPosition(), point);
        if (d > 5.0f) continue;
        if (const PlayerAction* current = other->GetCurrentAction(); current && current->IsA(CLASS_PATACKLE)) {
            const auto* tackle = static_cast<const PaOneTime*>(current);
            const float contact = tackle->GetContactTime();
            // A running tackle aimed at him fills the pressure if its contact falls near his own.
            // For an intercept at 10.0 s that is after 9.75 s and before 10.15 s.
            if (tackle->GetTargetCharacter() == m_pPlayer && !tackle->IsInterrupted() &&
                contact > m_interceptTime - 0.25f && contact < m_interceptTime + 0.15f) {
                m_pressure = 1.0f;
                return;
            }
        }
        const Vector3 to = reception::GroundUnit(point - other->GetPosition());
        const Vector3 heading = reception::GroundUnit(other->GetDirection());
        float towards = (heading.x * to.x + heading.z * to.z) * other->GetSpeed();
        // An opponent running away from the point must not take pressure off, so his negative
        // share is cut to zero.
        if (towards < 0.0f) towards = 0.0f;
        // A negative value means that the opponent comes to the point against the ball's travel.
        // Only then does its square add to his term.
        const float alignment = to.x * ballDirection.x + to.z * ballDirection.z;
        const float term = 0.2f * towards + (alignment < 0.0f ? alignment * alignment : 0.0f);
        sum += term * (0.5f * d * d / 25.0f + 0.05f);
    }
    m_pressure = sum < 0.0f ? 0.0f : sum > 1.0f ? 1.0f : sum;
}

// ---- Control action and motion plan --------------------------------------------------------

void Receiver::SetControlAction(PaOneTime* action) {
    // Setting the same action again changes nothing, not even the intercept. A null action drops
    // the reference but leaves the last point and time in place.
    if (action == m_pControlAction) return;
    if (action) action->AddReference();
    if (m_pControlAction) m_pControlAction->ReleaseReference();
    m_pControlAction = action;
    if (!action) return;
    m_interceptTime = action->GetContactTime();
    m_interceptPoint = action->GetContactPoint();
    m_interceptPoint.w = 1.0f;
    if (m_pPlayer) m_pPlayer->SetTargetPosition(m_interceptPoint, 0.66f);
}

void Receiver::ReleaseControlAction() {
    if (!m_pControlAction) {
        // Stops a player who is moving for the reception; one blocking a
        // shot keeps his lunge: the stand would replace it in the motion
        // unit the frame after it started.
        const PlayerAction* action = m_pPlayer ? m_pPlayer->GetCurrentAction() : nullptr;
        if (m_pPlayer && !(action && action->IsA(CLASS_PASHOTBLOCK))) m_pPlayer->RequestMovement(0.0f, 0, 0, 0);
        return;
    }
    // Dropping an action that is held does not stop the player; the core's Commit and GiveUp ask
    // for his next movement themselves.
    m_pControlAction->ReleaseReference();
    m_pControlAction = nullptr;
}

void Receiver::TakeMotionPlan() {
    MotionUnit::CServerSidePlan* plan = m_pPlayer ? m_pPlayer->GetMotionHandle() : nullptr;
    if (plan == m_pKeptPlan) return;
    DropMotionPlan();
    if (!plan) return;
    plan->AddReference();
    m_pKeptPlan = plan;
    m_pFollowedAction = m_pPlayer->GetCurrentAction();
    if (m_pFollowedAction) m_pFollowedAction->AddReference();
    // CheckMotionPlan compares later types with this one to notice a change. The flag set below
    // stands for the kept plan and is cleared with it in DropMotionPlan.
    m_keptMotionType = m_pPlayer->GetPlanType();
    m_planCheckDone = 0;
    SetFlag(kOwnMotion);
}

void Receiver::DropMotionPlan() {
    if (!m_pKeptPlan) return;
    m_pKeptPlan->Release();
    m_pKeptPlan = nullptr;
    if (m_pFollowedAction) m_pFollowedAction->ReleaseReference();
    m_pFollowedAction = nullptr;
    m_keptMotionType = -1;
    SetFlag(kOwnMotion, false);
}

bool Receiver::CheckMotionPlan() {
    if (!m_pKeptPlan || !m_pPlayer) return false;
    const int32_t type = m_pPlayer->GetPlanType();
    // Only a change into type 15 or 10 counts. A motion that already had that type when it was
    // taken does not.
    const bool toChallenge = (type == 15 && m_keptMotionType != 15) || (type == 10 && m_keptMotionType != 10);
    if (toChallenge && reception::IsTackledOrBlockingShot(m_pPlayer)) {
        // The drop has to come first: TakeMotionPlan returns early for a handle it already keeps,
        // and the remembered type would stay the old one.
        DropMotionPlan();
        TakeMotionPlan();
        return true;
    }
    m_planCheckDone = 1;
    return false;
}

// ---- Timing ----------------------------------------------------------------------------------

bool Receiver::IsArriving() const {
    const PaOneTime* action = m_pControlAction;
    if (!action) return false;
    if (action->GetSecondFlag()) return true;
    // A timed action's count of frames was compared with a frame's length in
    // seconds, which never held: such an entry never counts as arriving.
    if (action->IsTimedMode()) return false;
    // A loser counts as arriving two frames ahead of his lock, others one. With frames of 0.02 s
    // that is 0.04 s against 0.02 s.
    const float frames = m_loser ? 2.0f : 1.0f;
    const float t = action->GetPredictedTimeToLock();
    return t >= -1e-5f && t <= frames * reception::FrameTime() + 1e-5f;
}

bool Receiver::IsHumanSide() const {
    if (!m_pPlayer) return false;
    if (m_pPlayer->GetController()) return true;
    const Team* team = m_pPlayer->GetTeam();
    // A team-mate of a human counts as the human side too, apart from a one-two runner and a
    // keeper's entry. GetKeepInFactor leaves out its reaction scaling for that side.
    return team && team->HasHumanController() && !HasFlag(kOneTwoRunner) && !HasFlag(kKeeperEntry);
}

float Receiver::ComputeReactionFactor() {
    // Kept after the first call, so a goal scored later does not change the factor of this entry.
    if (m_reactionFactor != kUnset) return m_reactionFactor;
    int32_t lead = 0;
    if (m_pPlayer) {
        const int32_t side = m_pPlayer->GetTeamIndex() & 1;
        ManagementServices& management = GameServices::Management();
        lead = management.GetGoals(side) - management.GetGoals(1 - side);
    }
    ManagementServices& management = GameServices::Management();
    m_reactionFactor = ReactionFactorFor(management.GetReactionOption(), management.GetMatchKindIndex(), lead);
    return m_reactionFactor;
}

void Receiver::SetTimingWindow(int32_t stage, float start, float end, float spread) {
    // A start and end of 1.0 with a spread of 0.25 become 0.775 and 1.275. Zero spread leaves
    // kUnset and kNever unscaled, and the floors below turn them into a window open from 0.2
    // onwards.
    if (spread != 0.0f) {
        end = end + end * spread * 1.1f;
        start = start - start * spread * 0.9f;
    }
    if (start < 0.2f) start = 0.2f;
    const ReceiverPrivateCore* core = Core();
    const float clear = core ? core->GetRestartClearTime() : -1.0f;
    // After a restart the window may not open before the ball is clear. With a clear time of 0.4,
    // a window of 0.2 to 0.31 becomes 0.4 to 0.6.
    if (clear > start) {
        start = clear;
        if (end < clear + 0.1f) end = clear + 0.2f;
    }
    if (end < 0.31f) end = 0.31f;
    m_windowStart = start;
    m_windowEnd = end;
    m_reactionStage = stage;
}

void Receiver::UpdateReactionStage() {
    // Stage 0 means undecided. Every path below ends in SetTimingWindow with stage 1, 2 or 3, so
    // the choice is made once.
    if (m_reactionStage != 0) return;
    const PlayerAction* touch = reception::NewestTouch();
    const PaPass* pass = touch && touch->IsA(CLASS_PAPASS) ? static_cast<const PaPass*>(touch) : nullptr;
    if (HasFlag(kRunDirection)) {
        // Without a pass the flight time is -1, and the floors in SetTimingWindow raise the window
        // to 0.2 to 0.31 or later.
        const float flight = pass ? pass->m_fFlightTime : -1.0f;
        SetTimingWindow(2, flight, flight, 0.05f);
        return;
    }
    if (HasFlag(kSpecialMove) || HasFlag(kOwnAction) || HasFlag(kOneTwoRunner)) {
        SetTimingWindow(1, kUnset, kNever, 0.0f);
        return;
    }
    const Ball* ball = reception::GetBall();
    const Game* game = Game::m_pInstance;
    bool afterKickOff = false;
    if (game && game->GetPreviousStateId() == CLASS_GSKICKOFF && game->GetCurrentState()) {
        const float age = game->GetCurrentState()->GetElapsedTime(GetAiTime());
        afterKickOff = age >= 0.0f && age <= 1.0f;
    }
    if (pass && ball && ball->GetReleaseKind() == Ball::kReleaseKicked && !afterKickOff && m_pPlayer) {
        float t = m_interceptTime - GetAiTime();
        t = t < 0.2f ? 0.2f : t > 2.0f ? 2.0f : t;
        // The room he needs grows with the time left: 10 at 0.2 s, 15 at 1.1 s and 20 at 2 s. With
        // an opponent closer than that he gets the open window instead.
        const float needed = (t - 0.2f) / (2.0f - 0.2f) * 10.0f + 10.0f;
        const Player* nearest = reception::FindNearestOpponent(m_pPlayer);
        const float d = nearest ? reception::GroundDistance(nearest->GetPosition(), m_pPlayer->GetPosition()) : 9e20f;
        if (d >= needed) {
            SetTimingWindow(3, pass->m_fFlightTime, pass->m_fFlightTime, 0.25f);
            return;
        }
    }
    SetTimingWindow(1, kUnset, kNever, 0.0f);
}

float Receiver::GetKeepInFactor() {
    if (m_keepInFactor != kUnset) return m_keepInFactor;
    const Ball* ball = reception::GetBall();
    // The answer -1 is not stored, so the question is asked afresh on the next call. A real factor
    // is stored, which also keeps its random part from changing.
    if (!ball || !ball->WillGoOut() || !ball->GetLastPlayedBy() || !m_pPlayer) return -1.0f;
    Random& random = Random::FloatGenerator();
    float f = -1.0f;
    switch (Ball::ExitKindForTeam(ball->GetPredictedExitKind(), m_pPlayer->GetTeamIndex())) {
        case 4: f = 1.0f; break;
        case 5: f = 0.6f + random.GetFloat(0.2f); break;
        case 6: f = 0.1f; break;
        case 7: f = 0.1f + random.GetFloat(0.1f); break;
        default: return -1.0f;
    }
    if (!IsHumanSide()) {
        // A reaction factor of 0.495 scales by 0.495 * 0.66 + 0.33 = 0.657, so even the slowest
        // side keeps about a third.
        f *= ComputeReactionFactor() * 0.66f + 0.33f;
        f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
    }
    m_keepInFactor = f;
    return f;
}

}  // namespace Ai
