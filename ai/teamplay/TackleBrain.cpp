/*
 * Works out, update by update, whether one player should tackle the opponent on the ball, and
 * returns the tackle action or null. Update finds the target, refreshes a desire value and applies
 * the eligibility tests; a refusal there throws away a consideration in progress. An armed
 * intercept is tried next, then the chooser, a state machine that draws whether to consider a
 * tackle, scores the allowed types over several updates and picks one. Intercepts are armed from
 * outside by ArmInterceptTackle, which leaves the touch in two file-level vectors that
 * RunIntercept reads. RunTackleAssist is a separate path that needs only the player and his own
 * counter.
 */
#include "ai/teamplay/TackleBrain.h"

#include <cmath>

#include "ai/ballplay/PaControl.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/RefereeSupport.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/Tackles.h"
#include "ai/teamplay/TacklingAnger.h"
#include "ai/teamplay/TeamMarking.h"
#include "ai/teamplay/TeamSituation.h"
#include "anim/motion/ServerSidePlan.h"

namespace Ai {

namespace {

// The allowed types by row, in type order (foul, block, hook, slide, grab,
// knock-away).
constexpr int8_t kRows[TackleBrain::kRowCount][kTackleTypeCount] = {
    {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 1, 1}, {1, 1, 1, 1, 0, 0},
    {0, 1, 1, 1, 0, 0}, {0, 1, 1, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1},
};
// Each pair is the willingness at tackling 0 and at tackling 1, in the type order of the rows
// above. The table and kRows are both indexed by type, so a change of that order must be made in
// both.
constexpr float kWillingness[kTackleTypeCount][2] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.2f, 1.0f},
                                                     {0.4f, 1.0f}, {0.5f, 1.0f}, {0.5f, 1.0f}};

// The intercept tackle's and the assist's types: lead beyond the touch
// point, reach, the frame window ahead and the contact-time entry.
struct QuickType {
    float lead;
    float reach;
    int32_t firstSample;
    int32_t lastSample;
    // Picks the TackleConfig entry whose latest contact time RunIntercept adds to the requested
    // contact.
    int32_t variant;
};
// Null for the types without quick data; RunIntercept then skips the type and RunTackleAssist
// gives up. The entries are static, so the returned pointer stays valid.
const QuickType* GetQuickType(int32_t type) {
    static constexpr QuickType kBlock{0.75f, 1.1f, 2, 8, kVariantBlockLunging};
    static constexpr QuickType kSlide{1.5f, 2.5f, 8, 14, kVariantSlide};
    static constexpr QuickType kKnockAway{1.0f, 1.5f, 2, 12, kVariantKeeperKnockAway};
    switch (type) {
        case kTackleBlock: return &kBlock;
        case kTackleSlide: return &kSlide;
        case kTackleKeeperKnockAway: return &kKnockAway;
        default: return nullptr;
    }
}

// The kept touch of the last arming: where and which way it went.
Vector3 gTouchPoint{0.0f, 0.0f, 0.0f, 1.0f};
// Both vectors are shared by every brain and are written before an opponent is looked for, so they
// change even when nobody ends up armed.
Vector3 gTouchDirection{1.0f, 0.0f, 0.0f, 0.0f};

DueShotReactionHook gShotReactionHook = nullptr;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
float Draw(float scale) { return Random::FloatGenerator().GetFloat(scale); }
float Now() { return GetAiTime(); }
// Without a clock every stamp is 0, so the age test in PickTackle then never finds a score stale.
int32_t FrameStamp() { return Clock::m_pInstance ? Clock::m_pInstance->GetFrameCount() : 0; }
float Tackling(const Player* player) { return GetBaseAbility(player, kTackling, 0.5f); }

// A null player or one without an activity answers false, so callers need no null test of their
// own. RoleIs follows the same rule.
bool ActivityIs(const Player* player, int32_t classId) {
    const PlayerBehaviour* activity = player ? player->GetActivity() : nullptr;
    return activity && activity->IsA(classId);
}

bool RoleIs(const Player* player, int32_t classId) {
    const PlayerRole* role = player ? player->GetCurrentRole() : nullptr;
    return role && role->IsA(classId);
}

PlayerAction* FirstBallUser() {
    const Ball* ball = reception::GetBall();
    return ball && ball->GetBallUserCount() > 0 ? ball->GetBallUser(0) : nullptr;
}

bool IsKeeperOnBall(const Player* target) {
    return ActivityIs(target, CLASS_PRKEEPERPOSSESSOR) || ActivityIs(target, CLASS_PAKEEPERAIRPASS) ||
           ActivityIs(target, CLASS_PAKEEPERGROUNDPASS) || ActivityIs(target, CLASS_PAKEEPERCROSSCATCH);
}

// The target sprints: for the holder whose first ball user is a control,
// when that control is a fast touch; otherwise his sprint flag.
bool IsSprinting(const Player* target) {
    if (!target) return false;
    const Ball* ball = reception::GetBall();
    const PlayerAction* first = FirstBallUser();
    if (ball && ball->GetHolder() == target && first && first->IsA(CLASS_PACONTROL))
        return static_cast<const PaControl*>(first)->GetTouchKind() == 4;
    return target->IsSprintFlagSet();
}

bool IsHumanSide(const Player* player) {
    const Team* team = player ? player->GetTeam() : nullptr;
    return team && team->HasHumanControllers();
}

// The later of the two moments. Without a config the result lies so far back that the time since
// then fills any ramp in ComputeDesire.
float HolderOrCatchTime() {
    const TackleConfig* config = TackleConfig::m_pInstance;
    if (!config) return -9e20f;
    return std::fmax(config->GetHolderSince(), config->GetKeeperCatchTime());
}

// Without a ball this is 0, which brings the desire of an outfield player to 0, because
// ComputeDesire multiplies by a factor that grows from it.
float SinceHolderChange() {
    const Ball* ball = reception::GetBall();
    return ball ? ball->GetTimeSinceHolderChange() : 0.0f;
}


}  // namespace

bool TackleBrain::ms_enabled = true;

void SetDueShotReactionHook(DueShotReactionHook hook) { gShotReactionHook = hook; }
DueShotReactionHook GetDueShotReactionHook() { return gShotReactionHook; }

// ---- Tables --------------------------------------------------------------------------

bool TackleBrain::IsTypeAllowed(int32_t row, int32_t type) {
    // Rows and types out of range are simply not allowed, which keeps the table lookup within its
    // bounds.
    if (row < 0 || row >= kRowCount || type < 0 || type >= kTackleTypeCount) return false;
    return kRows[row][type] != 0;
}

int32_t TackleBrain::GetAllowedCount(int32_t row) {
    int32_t count = 0;
    for (int32_t t = 0; t < kTackleTypeCount; ++t) count += IsTypeAllowed(row, t) ? 1 : 0;
    return count;
}

float TackleBrain::GetTypeWillingness(int32_t type, float tackling) {
    if (type < 0 || type >= kTackleTypeCount) return 0.0f;
    // Linear between the pair. A hook at tackling 0.5 gives 0.2 + 0.8 * 0.5 = 0.6.
    return kWillingness[type][0] + (kWillingness[type][1] - kWillingness[type][0]) * tackling;
}

// The outfield value is in effect no limit. An unknown mode gets 0, though CheckEligibility has
// already refused such a mode before it asks.
float TackleBrain::GetMaxBallDistance(int32_t mode) {
    switch (mode) {
        case kModeOutfield: return 99999.0f;
        case kModeKeeper: return 15.0f;
        case kModeComputerOnly: return 6.5f;
        default: return 0.0f;
    }
}

// True for a side with human controllers at any skill level, and for a computer side at any level
// but 0. It shortens the waits in Update and IsGoAhead and changes how ComputeDesire combines its
// terms.
bool TackleBrain::IsSharpMode(const Player* player) { return IsHumanSide(player) || GetMatchSkillLevel() != 0; }

float TackleBrain::Ramp(float t, float span) {
    // A span of 0 does occur: ComputeDesire passes 1 - tackling, which is 0 at tackling 1. The
    // ramp then becomes a step and the division is avoided. Otherwise t = 0.25 over a span of 0.5
    // gives 0.5.
    if (span <= 0.0f) return t >= 0.0f ? 1.0f : 0.0f;
    return Clamp(t, 0.0f, span) / span;
}

// ---- Life ----------------------------------------------------------------------------

TackleBrain::TackleBrain(Player* player, int32_t mode) : m_pPlayer(player) {
    // The chooser, intercept and desire parts keep pointers back to this brain, so it has to stay
    // at its address while they are in use.
    m_chooser.brain = this;
    m_intercept.brain = this;
    m_desire.player = player;
    m_desire.owner = this;
    m_chooser.state = kChooserIdle;
    SetMode(mode);
    if (Team* team = player ? player->GetTeam() : nullptr) team->GetTacklingAnger().Add(player);
}

TackleBrain::~TackleBrain() {
    // The team is looked up through the player again, so the player must still exist when his
    // brain is destroyed.
    if (Team* team = m_pPlayer ? m_pPlayer->GetTeam() : nullptr) team->GetTacklingAnger().Remove(m_pPlayer);
}

void TackleBrain::SetMode(int32_t mode) {
    m_mode = mode;
    // A starting row only. ChooseRow replaces it for the outfield and keeper modes, but has no
    // branch for the computer-only mode, which therefore stays on row 4: block, hook and slide.
    m_row = mode == kModeKeeper ? 6 : 4;
}

// Also rewinds the scoring cursor. A cleared urgent score of 0 cannot be picked, because
// PickTackle wants a score strictly above a threshold that is 0 for keepers.
void TackleBrain::ClearScores() {
    for (int32_t i = 0; i < kTackleTypeCount; ++i) {
        m_chooser.scores[i] = m_chooser.urgentScores[i] = 0.0f;
        m_chooser.stamps[i] = 0;
    }
    m_chooser.nextType = 0;
    m_chooser.scoredCount = 0;
}

void TackleBrain::Reset() {
    m_chooser.state = kChooserWaiting;
    ClearScores();
    // A counter of 2 makes RunTackleAssist let its next two calls pass.
    if (m_pPlayer) m_pPlayer->SetTackleAssistCounter(2);
    // Any other intercept state goes back to idle, so an arming that was not acted on is dropped
    // as soon as the player is found ineligible.
    if (m_intercept.state != kInterceptStarted) m_intercept.state = kInterceptIdle;
}

void TackleBrain::OnTargetChanged(Player* player) {
    const float now = Now();
    if (m_lastTargetNotice == now) return;
    // The time is noted before the player is compared, so only the first notice at a given match
    // time is looked at, whichever player it names.
    m_lastTargetNotice = now;
    if (!player || player != m_pTarget) return;
    // Computed at once, past the 0.1 s limit of RefreshDesire, because the wait that Update
    // derives for the changed target depends on it.
    m_desire.desire = ComputeDesire();
    m_desire.refreshTime = now;
    m_chooser.state = kChooserTargetChanged;
}

bool TackleBrain::IsDefensiveAssister() const { return RoleIs(m_pPlayer, CLASS_PRDEFENSIVEASSISTER); }

// ---- Target and eligibility ----------------------------------------------------------

Player* TackleBrain::FindTarget(const Player* player) {
    // Candidates in order: the holder, the second holder, the winner of an active reception, the
    // player of the first ball user. The first one found decides. If he is no Player or belongs to
    // the same team the answer is null, and later candidates are not tried.
    if (!player) return nullptr;
    const Ball* ball = reception::GetBall();
    Character* on = ball ? (ball->GetHolder() ? ball->GetHolder() : ball->GetSecondHolder()) : nullptr;
    if (!on)
        if (const ReceiverCore* core = ReceiverCore::m_pInstance; core && core->IsActive()) on = core->GetWinner();
    if (!on)
        if (const PlayerAction* first = FirstBallUser()) on = first->GetPlayer();
    if (!on || !on->IsA(CLASS_PLAYER)) return nullptr;
    Player* target = static_cast<Player*>(on);
    return target->GetTeamIndex() != player->GetTeamIndex() ? target : nullptr;
}

// Returns the first reason that applies, so the order matters: the tests after the target test use
// m_pTarget without checking it again. Update must have set both the current and the previous
// target, and m_pPlayer must not be null.
int32_t TackleBrain::CheckEligibility() {
    Player* player = m_pPlayer;
    // a.
    if (m_mode < kModeOutfield || m_mode > kModeComputerOnly) return kNoTarget;
    // b.
    if (player->GetCurrentAction()) return kBusy;
    if (player->IsHurt()) return kInjured;
    if (!m_pTarget) return kNoTarget;
    // The target has to be the same on two updates running, so a change of target costs at least
    // one update and resets the chooser.
    if (m_pTarget != m_pPreviousTarget) return kNewTarget;
    const Vector3 ball = reception::BallPosition();
    if (ball.y > 0.5f) return kBallHigh;
    if (reception::GroundDistance(ball, player->GetPosition()) > GetMaxBallDistance(m_mode)) return kBallTooFar;
    const Team* team = player->GetTeam();
    if (team && team->GetPossessionState() == Team::kInPossession) return kOwnPossession;
    // c.
    if (!player->IsKeeper()) {
        const TackleTracker* tracker = TackleTracker::m_pInstance;
        const PaTackle* tracked = tracker ? tracker->GetTackle() : nullptr;
        const Player* by = tracked ? tracked->GetPlayer() : nullptr;
        if (by && by->GetTeamIndex() == player->GetTeamIndex() && !by->IsKeeper()) return kTrackedTackleTeamMate;
        if (GetComputerTackleCount(player->GetTeamIndex()) != 0) return kTeamMateTackling;
        if (player->GetTacklePause() > Now()) return kPaused;
    }
    // A tackle plan still held by the motion side counts as busy even when the player has no
    // current action.
    if (const MotionUnit::CServerSidePlan* plan = player->GetMotionHandle()) {
        const int32_t kind = GetPlanType(*plan);
        if (kind == kBallPlayPlanTackle || kind == kBallPlayPlanFreeTackle) return kBusy;
    }
    // d.
    if (const Ball* aiBall = reception::GetBall()) {
        // Only the first three ball users are looked at, and the first tackle among them settles
        // the question, whoever its target is.
        const int32_t users = aiBall->GetBallUserCount() < 3 ? aiBall->GetBallUserCount() : 3;
        for (int32_t i = 0; i < users; ++i) {
            const PlayerAction* user = aiBall->GetBallUser(i);
            if (!user || !user->IsA(CLASS_PATACKLE)) continue;
            if (static_cast<const PaTackle*>(user)->GetTarget() == player) return kBeingTackled;
            break;
        }
    }
    // e.
    if (IsKeeperOnBall(m_pTarget)) return kKeeperOnBall;
    // f.
    if (const PlayerAction* first = FirstBallUser(); first && first->IsA(CLASS_PAPASS)) {
        // A defensive assister stays out for the whole time a pass is the first ball user,
        // wherever he stands.
        if (IsDefensiveAssister()) return kAssisterPassPending;
        const auto* pass = static_cast<const PaOneTime*>(first);
        const Vector3 start = reception::Ground(pass->GetOrigin());
        const Vector3 end = reception::Ground(pass->GetTarget());
        Vector3 line = end - start;
        line.w = 0.0f;
        const float length = line.Length();
        if (length > 1e-5f) {
            Vector3 to = reception::Ground(player->GetPosition()) - start;
            to.w = 0.0f;
            // The player's position projected onto the pass line, in metres from its start; his
            // sideways distance plays no part. On a 10 m pass, 8 along leaves 2 and means near the
            // end, 2 along means near the start, and 5 along is eligible. A pass shorter than 6 m
            // refuses every position, since one of the two tests then always holds.
            const float along = to.Dot(line) / length;
            if (length - along < 3.0f) return kNearPassEnd;
            if (along < 3.0f) return kNearPassStart;
        }
    }
    return kEligible;
}

// ---- Desire --------------------------------------------------------------------------

float TackleBrain::ComputeDesire() const {
    const Player* player = m_pPlayer;
    if (!player) return 0.0f;
    // Keepers want every tackle; their restraint comes from the row that ChooseRow gives them.
    if (player->IsKeeper() || m_mode == kModeKeeper) return 1.0f;
    const float now = Now();
    const float sinceHolder = SinceHolderChange();
    const float sinceHold = now - HolderOrCatchTime();
    if (IsDefensiveAssister()) {
        const TeamMarking* marking = player->GetTeam() ? player->GetTeam()->GetMarking() : nullptr;
        // An assist time at or below -9e19 means none was set. The assist then counts as 0 s old,
        // which makes the whole product 0.
        const float assistFor = marking && marking->GetAssistTime() > -9e19f ? now - marking->GetAssistTime() : 0.0f;
        // A product, so each of the three times can hold the desire down alone. 0.25 s since the
        // hold, 1 s since the holder change and 1 s of assisting give 0.5 * 0.5 * 0.5 = 0.125.
        return Ramp(sinceHold, 0.5f) * Ramp(sinceHolder, 2.0f) * std::fmin(std::fmax(assistFor, 0.0f), 2.0f) / 2.0f;
    }
    const float tackling = Tackling(player);
    // Spreads tackling around 0.5 by a factor of 1.5: 0.7 becomes 0.8, and values above about 0.83
    // are capped at 1.
    const float a = Clamp((tackling - 0.5f) * 1.5f + 0.5f, 0.0f, 1.0f);
    float b = 0.5f;
    if (Team* opponents = player->GetTeam() ? player->GetTeam()->GetOpponent() : nullptr)
        b = opponents->GetAttackingness().GetDefensiveRating();
    // The goal term: distance times the pitch's scale, nothing beyond 1 m.
    float e = 0.0f;
    if (const Pitch* pitch = Pitch::m_pInstance; pitch && player->GetTeam()) {
        const int32_t end = referee::EndOf(player->GetTeam());
        const Vector3 goal((end == 0 ? -0.5f : 0.5f) * pitch->GetLength(), 0.0f, 0.0f, 1.0f);
        const float distance = reception::GroundDistance(reception::BallPosition(), goal) * pitch->GetScale();
        e = 1.0f - std::fmin(1.0f, distance);
    }
    const float c = Ramp(sinceHold, 1.0f - tackling);
    // Better tacklers become keen sooner. At tackling 0.8 this ramp is full 0.2 s after the hold,
    // and the next one 6 s after the holder change.
    const float d = Ramp(sinceHolder, 30.0f * (1.0f - tackling));
    const float f = std::fmin(std::fmax(sinceHolder, 0.0f), 1.0f);
    // When the goal term e is 0 this is 0 too, and only the slow ramp d is left to raise the
    // desire.
    const float aa = (0.7f * a + 0.15f * b) * e;
    // x + (1 - x) * d lets d fill up what x leaves open, so the result does not exceed 1 while its
    // inputs do not. With aa = 0.4, c = 0.5 and d = 0.5 the sharp form gives 0.2 + 0.8 * 0.5 = 0.6
    // and the other (0.4 + 0.6 * 0.5) * 0.5 = 0.35: the sharp form lets d work before c has risen.
    const float g = IsSharpMode(player) ? aa * c + (1.0f - aa * c) * d : (aa + (1.0f - aa) * d) * c;
    // f holds everything down during the first second after a holder change.
    return g * f;
}

void TackleBrain::RefreshDesire() {
    const float now = Now();
    // Recomputed at most every 0.1 s. A recomputation in OnTargetChanged moves the same time stamp
    // and so puts off the next one here.
    if (now - m_desire.refreshTime <= 0.1f) return;
    m_desire.desire = ComputeDesire();
    m_desire.refreshTime = now;
}

// ---- Update --------------------------------------------------------------------------

PlayerAction* TackleBrain::Update() {
    Player* player = m_pPlayer;
    if (!player) return nullptr;
    // 1.
    m_pPreviousTarget = m_pTarget;
    m_pTarget = FindTarget(player);
    // 2.
    RefreshDesire();
    // 3.
    m_reason = CheckEligibility();
    // Past this point m_pTarget is known to be set, which the code below relies on.
    if (m_reason != kEligible) {
        Reset();
        return nullptr;
    }
    // 4.
    if (PlayerAction* quick = RunIntercept()) return quick;
    // 5.
    const float now = Now();
    if (m_chooser.state == kChooserTargetChanged) {
        // Between 0.5 and 1 s as the desire falls from 1 to 0, but at least 2 s while the touch
        // count is below two. It is measured against how long the target has had his current role,
        // not against the notice.
        float wait = 1.0f - m_desire.desire * 0.5f;
        if (TackleConfig::m_pInstance && TackleConfig::m_pInstance->GetTouchCount() < 2) wait = std::fmax(wait, 2.0f);
        const PlayerRole* role = m_pTarget->GetCurrentRole();
        const float roleTime = role ? now - role->GetStartTime() : 0.0f;
        if (roleTime > wait)
            StartConsideration();
        else
            m_chooser.state = kChooserWaited;
    }
    // Relies on the enum order: countdown, situation, scoring and picking must stay a contiguous
    // range, with every resting or finished state outside it.
    if (m_chooser.state < kChooserCountdown || m_chooser.state > kChooserPicking) {
        // The start time moves only when a consideration really gets under way. A refused
        // willingness draw in StartConsideration leaves it alone, so the draw can be repeated on
        // the next update without a new wait.
        const float since = now - m_chooser.startTime;
        const float tackling = Tackling(player);
        bool start = referee::InNormalPlay() && since > 2.0f;
        // At tackling 0.6 the sharp side waits 0.4 * 0.75 + 0.5 = 0.8 s, and it does not need
        // normal play.
        if (IsSharpMode(player) && since > (1.0f - tackling) * 0.75f + 0.5f) start = true;
        if (start) StartConsideration();
    }
    // 6.
    if (m_chooser.state >= kChooserCountdown && m_chooser.state <= kChooserPicking)
        if (PlayerAction* tackle = RunChooser()) return tackle;
    return nullptr;
}

// ---- The considered tackle -------------------------------------------------------------

void TackleBrain::StartConsideration() {
    Player* player = m_pPlayer;
    const bool assister = IsDefensiveAssister();
    const bool keeper = player->IsKeeper() || m_mode == kModeKeeper;
    const float tackling = Tackling(player);
    const float desire = m_desire.desire;
    m_chooser.typesPerFrame = 1;
    // 1.
    m_chooser.willingness = assister ? desire : tackling + (1.0f - tackling) * desire;
    if (Draw(1.0f) >= m_chooser.willingness) {
        m_chooser.state = kChooserWaiting;
        return;
    }
    // 2. and 3.
    ChooseRow();
    // State and start time stay as they were when no type is available.
    if (!ChooseTypes()) return;
    // 4.
    m_chooser.countdown = 0;
    // The delay, counted in updates, applies only to outfield tacklers facing a sprinting target.
    // At desire 0.5 the span drawn from is 15; at desire 1 it is 0.
    if (!keeper && !assister && IsSprinting(m_pTarget)) {
        const int32_t span = int32_t((1.0f - desire) * 30.0f);
        m_chooser.countdown = Random::FloatGenerator().GetInt(span);
    }
    // The urgent score a tackle must exceed: 0.4 at desire 0.5. A keeper takes anything above 0.
    m_chooser.commitThreshold = keeper ? 0.0f : (1.0f - desire) * 0.8f;
    m_chooser.foulThreshold = assister ? 0.4f : tackling * 0.4f + 0.5f;
    // How often PickTackle may try. The cast cuts off the fraction: desire 0.3 gives 1 pass, 0.5
    // gives 1.45, so 2 passes, and 1.0 gives 3.
    m_chooser.passesLeft = keeper ? 3 : int32_t(desire * 2.9f) + 1;
    m_chooser.startTime = Now();
    ClearScores();
    m_chooser.state = m_chooser.countdown > 0 ? kChooserCountdown : kChooserSituation;
}

// The row narrows the types by situation. Outfield: row 4 leaves out the foul for an assister, row
// 5 also leaves out the slide against a knock-ahead, and row 3 is the normal case. Keeper:
// everything but the foul outside his own penalty area, and at most grab and knock-away inside it.
void TackleBrain::ChooseRow() {
    if (m_mode == kModeOutfield) {
        const PlayerAction* first = FirstBallUser();
        m_row = IsDefensiveAssister() ? 4 : first && first->IsA(CLASS_PAKNOCKAHEAD) ? 5 : 3;
    } else if (m_mode == kModeKeeper) {
        const Team* team = m_pPlayer->GetTeam();
        if (!referee::InOwnPenaltyArea(team, reception::BallPosition())) {
            m_row = 7;
        } else if (!m_pTarget) {
            m_row = 1;
        } else if (!IsHumanSide(m_pPlayer) && GetMatchSkillLevel() == 0) {
            // This row allows nothing, so ChooseTypes fails and a computer keeper at skill level 0
            // starts no consideration in his own area.
            m_row = 0;
        } else {
            // The knock-away is open only in the first 0.75 s after a holder change; after that
            // the grab alone remains.
            m_row = SinceHolderChange() > 0.75f ? 1 : 2;
        }
    }
}

bool TackleBrain::ChooseTypes() {
    const bool everyType = m_pPlayer->IsKeeper() || m_mode == kModeKeeper || IsDefensiveAssister();
    const float tackling = Tackling(m_pPlayer);
    int32_t available[kTackleTypeCount] = {};
    int32_t count = 0;
    for (int32_t t = 0; t < kTackleTypeCount; ++t) {
        if (!IsTypeAllowed(m_row, t)) continue;
        // The comparison is strict and the draw is scaled to 0.99, so the block, with willingness
        // 1, gets through, while a willingness of 0 cannot beat a draw of 0 or more. No draw is
        // made for keepers and assisters.
        if (everyType || GetTypeWillingness(t, tackling) > Draw(0.99f)) available[t] = 1, ++count;
    }
    // m_available is written only on success, so a failed draw leaves the previous set in place.
    if (count == 0) return false;
    for (int32_t t = 0; t < kTackleTypeCount; ++t) m_available[t] = available[t];
    m_availableCount = count;
    return true;
}

// Asked on every chooser step, so a false answer freezes the consideration where it stands instead
// of ending it. A defensive assister gets no further through the chooser; his tackles come from
// the intercept and from RunTackleAssist.
bool TackleBrain::IsGoAhead() const {
    if (IsDefensiveAssister()) return false;
    if (IsSharpMode(m_pPlayer)) return true;
    const Ball* ball = reception::GetBall();
    if (!ball) return false;
    if (SinceHolderChange() > 30.0f && (ball->GetHolder() || ball->GetSecondHolder())) return true;
    // A computer side at skill level 0 leaves the ball's user alone until the last release is more
    // than 3 s old, or the holder change more than 30 s as tested above.
    return (ball->GetHolder() || ball->GetSecondHolder()) && Now() - ball->GetReleaseTime() > 3.0f;
}

// Takes one step per call, which spreads the cost of filling the situation and scoring over
// several updates. Only the picking step can return an action.
PlayerAction* TackleBrain::RunChooser() {
    if (!IsGoAhead()) return nullptr;
    switch (m_chooser.state) {
        case kChooserCountdown:
            if (--m_chooser.countdown <= 0) m_chooser.state = kChooserSituation;
            return nullptr;
        case kChooserSituation:
            // A blocked line ends the consideration rather than holding it, and Update has to
            // start a new one.
            if (m_availableCount > 0 && !IsLineBlocked(m_pPlayer, m_pTarget)) {
                FillTackleSituation(m_pPlayer, m_pTarget, m_chooser.situation);
                m_chooser.nextType = 0;
                m_chooser.scoredCount = 0;
                m_chooser.state = kChooserScoring;
            } else {
                m_chooser.state = kChooserWaiting;
            }
            return nullptr;
        case kChooserScoring: {
            int32_t scored = 0;
            // Types that are not available cost nothing, but the end is noticed only when the
            // cursor has passed the last type. With block and slide available, the first call
            // scores the block, the second the slide, and the third finds no more and moves on to
            // picking.
            while (scored < m_chooser.typesPerFrame && m_chooser.nextType < kTackleTypeCount) {
                const int32_t t = m_chooser.nextType++;
                if (!m_available[t]) continue;
                const TackleScoreResult r = ScoreTackle(m_chooser.situation, t);
                m_chooser.scores[t] = r.score;
                m_chooser.urgentScores[t] = r.urgentScore;
                m_chooser.stamps[t] = FrameStamp();
                ++m_chooser.scoredCount;
                ++scored;
            }
            if (m_chooser.nextType >= kTackleTypeCount) m_chooser.state = kChooserPicking;
            return nullptr;
        }
        case kChooserPicking: return PickTackle();
        default: return nullptr;
    }
}

// One pass per call. The state stays at picking while passes are left, so a refused type can be
// followed by the next best on the next update.
PlayerAction* TackleBrain::PickTackle() {
    Player* player = m_pPlayer;
    if (m_chooser.passesLeft <= 0) {
        m_chooser.state = kChooserWaiting;
        return nullptr;
    }
    --m_chooser.passesLeft;
    int32_t best = -1;
    for (int32_t t = 0; t < kTackleTypeCount; ++t) {
        if (!m_available[t] || m_chooser.urgentScores[t] <= m_chooser.commitThreshold) continue;
        if (best < 0 || m_chooser.urgentScores[t] > m_chooser.urgentScores[best]) best = t;
    }
    PlayerAction* made = nullptr;
    if (best >= 0) {
        bool accepted = true;
        // Scoring takes several updates, so the best type may have been judged on an old
        // situation. A score two or more frames old is worked out again, for that type only, and
        // must still exceed the threshold.
        if (FrameStamp() - m_chooser.stamps[best] >= 2) {
            FillTackleSituation(player, m_pTarget, m_chooser.situation);
            const TackleScoreResult r = ScoreTackle(m_chooser.situation, best);
            m_chooser.scores[best] = r.score;
            m_chooser.urgentScores[best] = r.urgentScore;
            m_chooser.stamps[best] = FrameStamp();
            accepted = r.urgentScore > m_chooser.commitThreshold;
        }
        // Taken before the signs are turned below, since the foul test needs the score as it was
        // given.
        const float plain = m_chooser.scores[best];
        // Not picked again.
        m_chooser.scores[best] = -m_chooser.scores[best];
        m_chooser.urgentScores[best] = -m_chooser.urgentScores[best];
        if (accepted) {
            const Ball* ball = reception::GetBall();
            const bool held = ball && (ball->GetHolder() || ball->GetSecondHolder());
            // Does not change the type that is made; it only decides which started state the
            // chooser records. It needs a held ball and never applies to a block or a keeper.
            const bool foul = best != kTackleBlock && !player->IsKeeper() && plain > m_chooser.foulThreshold && held;
            if (PaTackle* tackle = CreateTackle(player, m_pTarget, best, kCheckApproach)) {
                m_chooser.state = foul ? kChooserStartedFoul : kChooserStarted;
                made = tackle;
            }
        }
    }
    if (!made && m_chooser.passesLeft <= 0) m_chooser.state = kChooserWaiting;
    return made;
}

// Whether another player of the target's team stands in the way to the ball. With the ball 5 m
// straight ahead, one 3 m forward and 0.8 m to the side blocks it, and one 1.5 m to the side does
// not. The target himself and the tackler's own team-mates are not counted.
bool TackleBrain::IsLineBlocked(const Player* tackler, const Player* target) {
    if (!tackler || !target) return false;
    const Team* team = target->GetTeam();
    if (!team) return false;
    const Vector3 from = reception::Ground(tackler->GetPosition());
    Vector3 toBall = reception::Ground(reception::BallPosition()) - from;
    toBall.w = 0.0f;
    const float ballDistance = toBall.Length();
    // Standing on the ball leaves no line to block, and the division below would have no
    // direction.
    if (ballDistance <= 1e-5f) return false;
    const Vector3 unit = toBall * (1.0f / ballDistance);
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
        const Player* other = team->GetPlayer(i);
        if (!other || other == target) continue;
        Vector3 to = reception::Ground(other->GetPosition()) - from;
        to.w = 0.0f;
        if (to.Length() >= ballDistance) continue;
        const float along = to.Dot(unit);
        Vector3 side = to - unit * along;
        side.w = 0.0f;
        if (side.Length() <= 1.0f) return true;
    }
    return false;
}

// ---- Making and checking a tackle ------------------------------------------------------

bool TackleBrain::CheckTackle(PaTackle* tackle, int32_t checkMode) {
    if (!tackle) return false;
    switch (checkMode) {
        case kCheckApproach: return tackle->TestApproach();
        case kCheckFree: return tackle->RequestFreeTackle();
        // The free tackle is requested only when the approach test has failed.
        case kCheckApproachOrFree: return tackle->TestApproach() || tackle->RequestFreeTackle();
        default: return false;
    }
}

// Makes, checks and books a tackle. One that fails its check is deleted here; one that passes is
// handed to the caller. The attempt and the pause are booked only after the check, so a refused
// type costs the player nothing.
PaTackle* TackleBrain::CreateTackle(Player* player, Player* target, int32_t type, int32_t checkMode) {
    if (!player) return nullptr;
    // The Ai:: prefix is needed: inside the class the plain name finds this member instead of the
    // free function.
    PaTackle* tackle = Ai::CreateTackle(type, player, target);
    if (!tackle) return nullptr;
    if (!CheckTackle(tackle, checkMode)) {
        delete tackle;
        return nullptr;
    }
    if (tackle->CountsForStatistics()) tackle->CountAttempt();
    player->ExtendTacklePause(Now() + kTacklePause);
    return tackle;
}

// ---- The intercept tackle ------------------------------------------------------------

void TackleBrain::ArmInterceptTackle(PaOneTime* action) {
    Player* toucher = action ? action->GetPlayer() : nullptr;
    if (!toucher || !action->IsContactMotionPending()) return;
    if (const PlayerAction* first = FirstBallUser(); first && (first->IsA(CLASS_PAPASS) || first->IsA(CLASS_PASHOT)))
        return;
    const Ball* ball = reception::GetBall();
    if (!ball) return;
    Vector3 touch = action->IsA(CLASS_PACONTROL) ? static_cast<PaControl*>(action)->GetTouchDirection()
                                                 : action->GetDirection();
    touch = reception::GroundUnit(touch);
    const Vector3 travel = reception::GroundUnit(ball->GetDirection());
    // Without a touch direction or ball travel there is no angle to compare.
    if (touch.LengthSquared() <= 0.0f || travel.LengthSquared() <= 0.0f) return;
    // 0.866025 is the cosine of 30 degrees: a touch that turns the ball by no more than that is
    // not worth an intercept.
    if (travel.Dot(touch) >= 0.866025f) return;
    gTouchPoint = reception::Ground(action->GetContactPoint());
    gTouchPoint.w = 1.0f;
    gTouchDirection = touch;
    Team* team = toucher->GetTeam();
    Team* opponents = team ? team->GetOpponent() : nullptr;
    if (!opponents) return;
    Player* nearest = nullptr;
    // The search radius in metres, narrowed to each nearer player found. Only players whose brain
    // already has a target count.
    float best = 4.0f;
    for (int32_t i = 0; i < opponents->GetPlayerCount(); ++i) {
        Player* p = opponents->GetPlayer(i);
        const TackleBrain* brain = p ? p->GetTackleBrain() : nullptr;
        if (!brain || !brain->GetTarget()) continue;
        const float d = reception::GroundDistance(p->GetPosition(), gTouchPoint);
        if (d <= best) best = d, nearest = p;
    }
    // If the nearest one is a keeper or paused the chance lapses; the second nearest is not asked.
    if (!nearest || nearest->IsKeeper() || nearest->GetTacklePause() > Now()) return;
    nearest->GetTackleBrain()->ArmIntercept(Now());
}

void TackleBrain::ArmIntercept(float now) {
    // A second arming keeps the first time, so repeated touches cannot stretch the short window in
    // RunIntercept.
    if (m_intercept.state == kInterceptArmed) return;
    m_intercept.state = kInterceptArmed;
    m_intercept.stateTime = now;
}

namespace {

// Whether two ground segments cross.
bool SegmentsCross(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    // The sign tells on which side of a line a point lies. The segments cross when each has its
    // ends on different sides of the other: (0,0)-(2,0) and (1,-1)-(1,1) give -2 and 2, then 2 and
    // -2. Segments on one common line give only zeros and count as not crossing.
    auto cross = [](float ux, float uz, float vx, float vz) { return ux * vz - uz * vx; };
    const float d1 = cross(b.x - a.x, b.z - a.z, c.x - a.x, c.z - a.z);
    const float d2 = cross(b.x - a.x, b.z - a.z, d.x - a.x, d.z - a.z);
    const float d3 = cross(d.x - c.x, d.z - c.z, a.x - c.x, a.z - c.z);
    const float d4 = cross(d.x - c.x, d.z - c.z, b.x - c.x, b.z - c.z);
    return ((d1 > 0.0f) != (d2 > 0.0f)) && ((d3 > 0.0f) != (d4 > 0.0f));
}

}  // namespace

// An arming is used up in a single call: it is refused, or both types are tried in turn until one
// starts, the way proves blocked or none is left.
PlayerAction* TackleBrain::RunIntercept() {
    Player* player = m_pPlayer;
    const float now = Now();
    if (m_intercept.state == kInterceptArmed) {
        // The arming holds for two frame times; the small addition absorbs rounding in the time
        // difference.
        if (now - m_intercept.stateTime > 2.0f * reception::FrameTime() + 1e-5f) {
            m_intercept.state = kInterceptRefused;
            m_intercept.stateTime = now;
            return nullptr;
        }
        if (!IsDefensiveAssister()) {
            const float b = IsSprinting(m_pTarget) ? 1.0f : 0.8f;
            // The chance falls as tackling rises. Against a target who does not sprint, tackling
            // 0.5 gives (0.8 - 0.35 - 0.5) * 1.5 + 0.5 = 0.425 and tackling 1 gives 0; a sprinting
            // target raises the first to 0.725. An assister skips this draw.
            const float chance = Clamp((b - 0.7f * Tackling(player) - 0.5f) * 1.5f + 0.5f, 0.0f, 1.0f);
            if (Draw(1.0f) > chance) {
                m_intercept.state = kInterceptRefused;
                m_intercept.stateTime = now;
                return nullptr;
            }
        }
        // Decides only the order; the other type follows if the first cannot be started. At
        // tackling 0.5 the block comes first with a chance of 0.6.
        const bool blockFirst = Draw(1.0f) < 0.4f * Tackling(player) + 0.4f;
        m_intercept.tries[0] = blockFirst ? kTackleBlock : kTackleSlide;
        m_intercept.tries[1] = blockFirst ? kTackleSlide : kTackleBlock;
        m_intercept.next = 0;
        m_intercept.state = kInterceptTrying;
        m_intercept.stateTime = now;
    }
    if (m_intercept.state != kInterceptTrying) return nullptr;
    while (m_intercept.next < 2) {
        const int32_t type = m_intercept.tries[m_intercept.next++];
        const QuickType* quick = GetQuickType(type);
        if (!quick) continue;
        const Vector3 ballNow = reception::Ground(reception::BallPosition());
        // The aim lies past the touch point along the ball's way there, by the type's lead.
        Vector3 along = reception::GroundUnit(gTouchPoint - ballNow);
        const Vector3 beyond = gTouchPoint + along * quick->lead;
        const Vector3 from = reception::Ground(player->GetPosition());
        // Only three quarters of the way is asked for: with the aim 4 m off, the requested point
        // is 3 m away.
        Vector3 point = from + (beyond - from) * 0.75f;
        point.w = 1.0f;
        // The point is clear when neither side line of the run crosses the
        // ball's way from the touch.
        Vector3 run = point - from;
        run.w = 0.0f;
        const Vector3 runUnit = reception::GroundUnit(run);
        // Shifts the run by 0.3 m to each side, which gives the player a width in the crossing
        // test.
        const Vector3 side(-runUnit.z * 0.3f, 0.0f, runUnit.x * 0.3f, 0.0f);
        const Vector3 ballEnd = gTouchPoint + gTouchDirection * 3.0f;
        if (SegmentsCross(from + side, point + side, gTouchPoint, ballEnd) ||
            SegmentsCross(from - side, point - side, gTouchPoint, ballEnd)) {
            // Ends the whole intercept; the other type is not tried.
            m_intercept.state = kInterceptNotFeasible;
            m_intercept.stateTime = now;
            return nullptr;
        }
        // The requested contact is two frames ahead plus the latest contact time of the type's
        // entry. Without a config or times only the two frames remain.
        float contact = 2.0f * reception::FrameTime();
        if (const TackleConfig* config = TackleConfig::m_pInstance) {
            const TackleContactEntry& entry = config->GetEntry(quick->variant);
            if (entry.timeCount > 0) contact += entry.latest;
        }
        PaTackle* tackle = Ai::CreateTackle(type, player, m_pTarget);
        if (!tackle) continue;
        // A started tackle passes to the caller; a refused one is deleted below before the next
        // type is tried.
        if (tackle->RequestDirectTackle(point, point, contact)) {
            player->ExtendTacklePause(now + kInterceptPause);
            m_intercept.state = kInterceptStarted;
            m_intercept.stateTime = now;
            return tackle;
        }
        delete tackle;
    }
    m_intercept.state = kInterceptGivenUp;
    m_intercept.stateTime = now;
    return nullptr;
}

// ---- The tackle assist ---------------------------------------------------------------

PlayerAction* TackleBrain::RunTackleAssist(Player* player) {
    if (!player) return nullptr;
    // The counter lets only every third call do the work: 2 becomes 1, 1 becomes 0, and the next
    // call finds 0, sets 2 again and goes on.
    int32_t counter = player->GetTackleAssistCounter();
    if (counter > 0) {
        player->SetTackleAssistCounter(counter - 1);
        return nullptr;
    }
    player->SetTackleAssistCounter(2);
    const Ball* ball = reception::GetBall();
    if (!ball) return nullptr;
    const Vector3 ballNow = reception::BallPosition();
    const bool assister = RoleIs(player, CLASS_PRDEFENSIVEASSISTER);
    // The first test that applies sets the reason. Distance, a current action and the ball's
    // height bind everybody; the remaining tests are skipped for a defensive assister.
    int32_t reason = kAssistEligible;
    Player* target = FindTarget(player);
    const Vector3 toBall = reception::GroundUnit(ballNow - player->GetPosition());
    if (reception::GroundDistance(ballNow, player->GetPosition()) > 10.0f)
        reason = kAssistBallFar;
    else if (player->GetCurrentAction())
        reason = kAssistBusy;
    else if (ballNow.y > 1.5f)
        reason = kAssistBallHigh;
    else if (!assister) {
        const PlayerRole* role = player->GetCurrentRole();
        if (!target)
            reason = kAssistNoTarget;
        else if (role && Now() - role->GetStartTime() < 0.5f && !role->IsA(CLASS_PRMARKER))
            reason = kAssistRoleNew;
        else if (ActivityIs(target, CLASS_PAPASS) || ActivityIs(target, CLASS_PASHOT))
            reason = kAssistTargetStriking;
        else if (IsKeeperOnBall(target))
            reason = kAssistKeeperOnBall;
        else if (player->IsLyingDown())
            reason = kAssistLyingDown;
        else {
            // A high value means the target looks the same way as the tackler looks towards the
            // ball, so he has his back to him. The limits are 60 degrees in normal play and 105
            // degrees otherwise. The player himself must face the ball within 70 degrees, the
            // cosine being 0.34202.
            const float facing = reception::GroundUnit(target->GetOrientation()).Dot(toBall);
            if (facing > (referee::InNormalPlay() ? 0.5f : -0.258819f))
                reason = kAssistTargetFacingAway;
            else if (reception::GroundUnit(player->GetOrientation()).Dot(toBall) < 0.34202f)
                reason = kAssistNotFacingBall;
        }
    }
    if (reason != kAssistEligible) return nullptr;
    // The knock-away replaces this choice only for a keeper without a controller inside his own
    // penalty area.
    int32_t type = assister ? kTackleSlide : kTackleBlock;
    if (player->IsKeeper() && !player->GetController() &&
        referee::InOwnPenaltyArea(player->GetTeam(), player->GetPosition()))
        type = kTackleKeeperKnockAway;
    const QuickType* quick = GetQuickType(type);
    if (!quick) return nullptr;
    // The ball's predicted path within the type's window: the first sample
    // that comes within reach.
    const BallPhysics& physics = ball->GetPhysics();
    const float frame = reception::FrameTime();
    const Vector3 velocity(physics.GetVelocity().x, 0.0f, physics.GetVelocity().z, 0.0f);
    const bool held = ball->GetHolder() != nullptr;
    // The cap limits how far the run is projected for the block test below.
    const float speed = std::fmin(player->GetSpeed(), 7.0f);
    const Vector3 runDirection = reception::GroundUnit(player->GetOrientation());
    bool found = false;
    for (int32_t ahead = quick->firstSample; ahead <= quick->lastSample && !found; ++ahead) {
        Vector3 sample;
        if (held) {
            // A held ball is carried on in a straight line at its present ground velocity; a free
            // one uses the predicted samples instead.
            sample = ballNow + velocity * (ahead * frame);
        } else {
            const int32_t index = physics.CurrentSample() + ahead;
            // The prediction ends here, and later samples would lie beyond it as well.
            if (index > physics.LastValidSample()) break;
            sample = reception::SamplePoint(index);
        }
        Vector3 from = player->GetPosition();
        // Only the block counts on the player running on: at 6 m/s, 5 frames ahead with a frame
        // time of 0.02 s, he is taken 0.6 m forward. The other types are measured from where he
        // stands now.
        if (type == kTackleBlock) from = from + runDirection * (speed * ahead * frame);
        found = reception::GroundDistance(from, sample) <= quick->reach;
    }
    if (!found) return nullptr;
    PaTackle* tackle = Ai::CreateTackle(type, player, target);
    if (!tackle) return nullptr;
    // Must come before the count below, which asks this flag: an assisted block does not enter the
    // statistics.
    if (type == kTackleBlock) tackle->SetCountsForStatistics(false);
    // An assister goes straight to the free tackle, while others try the approach first. A refused
    // tackle is still owned here and has to be deleted.
    if (!CheckTackle(tackle, assister ? kCheckFree : kCheckApproachOrFree)) {
        delete tackle;
        return nullptr;
    }
    if (tackle->CountsForStatistics()) tackle->CountAttempt();
    return tackle;
}

}  // namespace Ai
