/*
 * Moves the players who support the ball holder, from taking a planner entry to giving it back.
 * The planner makes a role by class id, BindToEntry stores the slot and entry and asks CanStart,
 * Enter claims the entry and Exit frees it, so binding must come before Enter. The close and
 * transitionary roles ask the planner for a new place at intervals set by the team's strategy,
 * while the running and one-two runs go on until they are over. Each role hands its target to
 * UpdateMovement, which picks walking, running or facing the ball and limits how often requests go
 * out.
 */
#include "ai/teamplay/SupportRoles.h"

#include <cmath>

#include "ai/framework/ActionList.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MotionHistory.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/teamplay/FormationQueries.h"
#include "ai/teamplay/SupportPlanner.h"
#include "ai/teamplay/TeamMateAvoid.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamMateAvoid.h"
#include "anim/motion/ServerSidePlan.h"
#include "platform/Print.h"

namespace Ai {

namespace {

// Re-decision delays by strategy level 0 to 5.
constexpr float kReconsiderDelays[6] = {1.0f, 0.75f, 0.5f, 0.25f, 0.1f, 1.0f};
// Where the holder was this long ago anchors the close spot.
constexpr float kHolderSampleAgo = 0.1f;
// A player standing still carries on along his facing.
constexpr float kMovingDirection = 0.99f;
// What the base values of the support roles say to the role base: the
// avoidance priority and what the role is worth to the player rotation.
constexpr int32_t kSupportAvoidancePriority = 3;
constexpr float kSupportRotationValue = 0.7f;

// Drops the height so that distances and angles are measured on the ground. The fourth component
// is 0 here, while the target points built below carry 1.
Vector3 Flat(const Vector3& v) { return Vector3(v.x, 0.0f, v.z, 0.0f); }

// Null while there is no game instance, so the callers test it before use.
const Ball* TheBall() { return Game::m_pInstance ? &Game::m_pInstance->GetBall() : nullptr; }

// The ball's second holder, else its holder.
Character* BallController() {
    const Ball* ball = TheBall();
    if (!ball) return nullptr;
    return ball->GetSecondHolder() ? ball->GetSecondHolder() : ball->GetHolder();
}

// Without a ball the answer is false, so a missing game does not end a run by this test.
bool BallOutOfPlay() {
    const Ball* ball = TheBall();
    return ball && ball->IsOutOfPlay();
}

SupportPlanner* PlannerOf(const Player* player) {
    Team* team = player ? player->GetTeam() : nullptr;
    return team ? team->GetSupportPlanner() : nullptr;
}

const char* RoleName(const PlayerRole& role) {
    switch (role.GetClassRecord().GetId()) {
        case CLASS_PRCLOSESUPPORT: return "close support";
        case CLASS_PRRUNNINGSUPPORT: return "running support";
        case CLASS_PRONETWOSUPPORT: return "one-two run";
        case CLASS_PRTRANSITIONARYSUPPORT: return "transitionary support";
        default: return "support";
    }
}

// Whether the player is giving way to a team-mate: his requests are then
// renewed at once.
bool IsEvading(const Player& player) {
    const TeamMateAvoid* avoid = player.GetTeamMateAvoid();
    return avoid && avoid->GetEvadeState() != TeamMateAvoid::kNone;
}

// The planner hands its made roles their entry through this.
struct BinderRegistration {
    // Runs during static initialisation. The planner reaches the support roles only through this
    // function pointer and needs to know nothing of their classes.
    BinderRegistration() { SupportPlanner::SetRoleBinder(&PrSupportInfo::BindToEntry); }
} gBinderRegistration;

}  // namespace

// ---- Wander ----

Wander::Wander(float squaredAmplitude, float stepFactor)
    : m_amplitude(std::sqrt(squaredAmplitude > 0.0f ? squaredAmplitude : 0.0f)),
      m_step(stepFactor * GameServices::Program().GetSecondsPerFrame()) {
    // The start offset is drawn at random, so players given similar spots do not all begin at the
    // same place. The amplitude is the root of the argument: 3.0 gives about 1.73.
    m_x = Random::FloatGenerator().GetFloat(m_amplitude);
    m_z = Random::FloatGenerator().GetFloat(m_amplitude);
}

// Moves each axis by at most one step a call and tests the bound before stepping, so a step never
// carries an offset past the amplitude. For x, a draw of 0 goes up, 2 goes down and 1 stays.
void Wander::Step() {
    const int32_t i = Random::IntGenerator().GetInt(3);
    if (i == 0 && m_x + m_step < m_amplitude)
        m_x += m_step;
    else if (i == 2 && m_x - m_step > -m_amplitude)
        m_x -= m_step;
    // The z offset leans upwards: it steps down only when it cannot go up.
    const int32_t j = Random::IntGenerator().GetInt(3);
    // The draw in j matters only once z is within a step of the upper bound. Until then z climbs
    // on every call.
    if (m_z + m_step < m_amplitude)
        m_z += m_step;
    else if (j != 2 && m_z - m_step > -m_amplitude)
        m_z -= m_step;
}

// ---- The support role base ----

PrSupportInfo::PrSupportInfo(Player* player, int32_t classId) : PlayerRole(player) {
    // Without a record for the id the role keeps the class record its base gave it.
    if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
    // Default for the support roles; the transitionary support sets its own suggestion back to 0
    // in its constructor.
    SetSuggestedRoleId(CLASS_PRTRANSITIONARYSUPPORT);
    SetAvoidancePriority(kSupportAvoidancePriority);
    SetRotationValue(kSupportRotationValue);
}

// Only remembers the entry. It is not occupied until Enter calls AddMember, so a role whose
// CanStart says no leaves it free. The index is kept in 8 bits and must stay below 128.
void PrSupportInfo::Bind(SupportSlot* slot, int32_t entry) {
    m_pSlot = slot;
    m_nEntry = int8_t(entry);
}

// The class test comes first because the static_cast checks nothing at run time. Bind comes before
// CanStart, so a role's start test may already look at its entry.
bool PrSupportInfo::BindToEntry(PlayerRole* role, SupportSlot* slot, int32_t entry) {
    if (!role || !role->IsA(CLASS_PRSUPPORTINFO)) return false;
    auto* support = static_cast<PrSupportInfo*>(role);
    support->Bind(slot, entry);
    return support->CanStart();
}

void PrSupportInfo::Enter() {
    PlayerRole::Enter();
    if (m_pSlot)
        if (SupportPlanner* planner = m_pSlot->GetPlanner()) {
            planner->AddMember(m_pSlot, m_nEntry, GetPlayer());
            // The holder is taken once and kept for the role's life. HasPossessionChanged compares
            // against him, so later changes of the planner's reference do not move the anchor.
            m_pHolder = planner->GetReference();
        }
}

void PrSupportInfo::Exit() {
    // A planner reset may have freed the entry, and somebody else may hold
    // it since.
    if (m_pSlot && m_nEntry >= 0 && m_nEntry < m_pSlot->GetEntryCount() &&
        m_pSlot->GetEntry(m_nEntry).occupant == GetPlayer())
        if (SupportPlanner* planner = m_pSlot->GetPlanner()) planner->RemoveMember(m_pSlot, m_nEntry, GetPlayer());
    // Cleared only after RemoveMember has used it. From here on GetEntrySpot answers null and a
    // second Exit removes nobody.
    m_pSlot = nullptr;
    PlayerRole::Exit();
}

// A player under user control asks for the team role's default role instead of carrying on with
// the support. Without a team role he makes no request.
int32_t PrSupportInfo::UpdateUserControlled() {
    Player* player = GetPlayer();
    if (TeamRole* teamRole = player->GetTeamRole()) player->RequestRole(teamRole->GetDefaultPlayerRoleId());
    return 1;
}

// Answers 0 only while the team's front role is a normal-play role and the formation's phase mode
// is neither 2 nor 3. The class asked for and the hand-over time play no part, and a missing team
// or front role answers 1.
int32_t PrSupportInfo::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    (void)classId, (void)handOverTime;
    Team* team = GetPlayer()->GetTeam();
    const TeamFormation* formation = team ? team->GetFormation() : nullptr;
    const int32_t mode = formation ? formation->GetPhaseMode() : -1;
    if (mode == 2 || mode == 3) return 1;
    const TeamRole* current = team ? team->GetFrontRole() : nullptr;
    return current && current->IsA(CLASS_TRNORMALPLAY) ? 0 : 1;
}

// Answers 1 only for the attacking normal-play role; a null team role answers 0.
int32_t PrSupportInfo::OnTeamRoleChange(TeamRole* teamRole) {
    return teamRole && teamRole->IsA(CLASS_TRNORMALPLAYATT) ? 1 : 0;
}

// Null when the role has no slot, its index is out of range or the entry has no position. The
// callers cope in their own ways: close support gives up, a running support uses fraction and
// spread 0, and the one-two run falls back on kRunLength.
const SupportSpot* PrSupportInfo::GetEntrySpot() const {
    if (!m_pSlot || m_nEntry < 0 || m_nEntry >= m_pSlot->GetEntryCount()) return nullptr;
    const SupportEntry& entry = m_pSlot->GetEntry(m_nEntry);
    return entry.position ? &entry.position->spot : nullptr;
}

// Ends the role by having the player's role chosen again. Callers do nothing more with the role in
// that update, and a new caller should keep to this.
void PrSupportInfo::GiveUp(const char* why) {
    Player* player = GetPlayer();
    if (GameServices::Program().IsLoggingSteps())
        platform::Printf("AI support: team %d player %d leaves %s (%s)\n", int(player->GetTeamIndex()),
                         int(player->GetIndex()), RoleName(*this), why);
    player->RefreshRole();
}

// Levels outside 0 to 5 are clamped: -1 gives 1.0 s like level 0, and 7 gives 1.0 s like level 5.
// Level 4 is the quickest at 0.1 s.
float PrSupportInfo::GetReconsiderDelay(int32_t strategy) {
    return kReconsiderDelays[strategy < 0 ? 0 : strategy > 5 ? 5 : strategy];
}

// True means the planner has given the player another role, so the caller must return at once and
// not steer with this one.
bool PrSupportInfo::ThrottledReconsider() {
    const float now = formation::MatchNow();
    if (!(now > m_fNextReconsiderTime)) return false;
    const Team* team = GetPlayer()->GetTeam();
    // Set before the attempt, so a failed one also waits out the full delay instead of trying
    // again every frame.
    m_fNextReconsiderTime = now + GetReconsiderDelay(team ? team->GetStrategy() : 0);
    return Reconsider();
}

// Used throughout as the direction of attack along x: the one-two run aims at the goal lying at
// this sign times half the pitch length. A player without a team gets 1.
float PrSupportInfo::GetAttackingSign() const {
    const Team* team = GetPlayer()->GetTeam();
    return team ? team->GetDefendingSign() : 1.0f;
}

// The opponents' offside line, shifted by the offset in the attacking direction. With the line at
// 30 and an offset of 5, sign 1 gives 35 and sign -1 gives 25. Without opponents the line counts
// as x = 0.
float PrSupportInfo::GetLineX(float offset) const {
    Team* team = GetPlayer()->GetTeam();
    Team* opponents = team ? team->GetOpponent() : nullptr;
    const float line = opponents ? opponents->GetAttackingness().GetOffsideLine(nullptr) : 0.0f;
    return line + offset * GetAttackingSign();
}

bool PrSupportInfo::HasStoppedRunning() const {
    // A player given the run while standing has not started it yet.
    return m_nMoveState != kMoveUnset && !GetPlayer()->IsOnTheMove();
}

// A ball nobody holds has a null controller, which also differs from a remembered holder and so
// counts as a change.
bool PrSupportInfo::HasPossessionChanged() const { return BallController() != m_pHolder; }

// Looks only at the newest touch, and only a pass, special pass, shot or control by the other team
// counts. Other touches of theirs do not end the support.
bool PrSupportInfo::IsOpponentPlaying() const {
    const Ball* ball = TheBall();
    if (!ball || ball->GetLastTouchers().GetCount() == 0) return false;
    const PlayerAction* newest = ball->GetLastTouchers().GetAt(0);
    const Player* by = newest ? newest->GetPlayer() : nullptr;
    if (!by || by->GetTeam() == GetPlayer()->GetTeam()) return false;
    return newest->IsA(CLASS_PAPASS) || newest->IsA(CLASS_PASPECIALPASS) || newest->IsA(CLASS_PASHOT) ||
           newest->IsA(CLASS_PACONTROL);
}

// The radius depends on whether he is running now, so the point where a run turns into a walk can
// differ from the one where a walk turns into a run. A distance equal to the radius means walking.
int32_t PrSupportInfo::ChooseMoveState(const Vector3& target) const {
    const float radius = m_nMoveState == kRunning ? kWalkRadiusRunning : kWalkRadius;
    return Flat(target - GetPlayer()->GetPosition()).LengthSquared() <= radius * radius ? kWalking : kRunning;
}

// A moved target has the gait chosen again at once, a one-off motion with an unmoved target leads
// to facing the ball, and otherwise the gait is looked at again after the interval. The state
// itself is written by RequestWalk, RequestRun and FaceBall, not here.
void PrSupportInfo::UpdateMovement(const Vector3& target) {
    Player* player = GetPlayer();
    const float now = formation::MatchNow();
    // 1.
    const bool changed = player->SetTargetPosition(target, kTargetTolerance) != 0;
    // 2.
    bool due = false;
    int32_t next = m_nMoveState;
    if (changed) {
        next = ChooseMoveState(player->GetTargetPosition());
        due = true;
    } else if (player->GetPlanType() == MotionUnit::kPlanOneOffMotion) {
        next = kFaceBall;
        due = true;
    } else if (now - m_fLastStateTime > GetReconsiderInterval() || m_nMoveState == kMoveUnset) {
        // The state time moves only on a change, so once the interval has passed the gait is
        // chosen anew on every call until it differs.
        next = ChooseMoveState(player->GetTargetPosition());
    }
    // 3.
    if (next != m_nMoveState) {
        m_fLastStateTime = now;
        due = true;
    }
    // 4.
    if (!due) return;
    if (next == kFaceBall)
        FaceBall();
    else if (next == kWalking)
        RequestWalk();
    else
        RequestRun();
}

// Called each time the target moves, so it holds back repeats: a player already walking gets a new
// request only after kRepeatInterval, or at once while he gives way to a team-mate.
void PrSupportInfo::RequestWalk() {
    const float now = formation::MatchNow();
    const bool evading = IsEvading(*GetPlayer());
    if (m_nMoveState != kWalking || evading || now - m_fLastMoveRequestTime > kRepeatInterval) {
        m_fLastMoveRequestTime = now;
        m_nMoveState = kWalking;
        Walk();
    }
}

// The same limit as for walking. Time and state are recorded before the request goes out, and a
// set state is what lets HasStoppedRunning tell a finished run from one not yet begun.
void PrSupportInfo::RequestRun() {
    const float now = formation::MatchNow();
    const bool evading = IsEvading(*GetPlayer());
    if (m_nMoveState != kRunning || evading || now - m_fLastMoveRequestTime > kRepeatInterval) {
        m_fLastMoveRequestTime = now;
        m_nMoveState = kRunning;
        Run();
    }
}

namespace {
// Faces the character as he moves, else (none, or the walker himself) the ball.
void FaceCharacterOrBall(MovementRequest& request, Character* character, const Player* walker) {
    if (character && character != walker) {
        request.facingMode = MovementRequest::kFaceCharacter;
        request.facingCharacter = character;
    } else {
        request.facingMode = MovementRequest::kFaceBall;
    }
}
}  // namespace

void PrSupportInfo::Walk() {
    Player* player = GetPlayer();
    MovementRequest request;
    request.target = player->GetTargetPosition();
    request.speedFactor = kWalkSpeed;
    // Turned towards the holder, wherever he takes the ball meanwhile.
    FaceCharacterOrBall(request, m_pHolder, player);
    request.motionId = kIdleMotion;
    request.key = 1;
    request.gait = m_nMoveOption;
    request.moveFlag = 1;
    player->RequestMovement(request);
}

// Sets no facing mode, motion or key, so those keep the request's defaults, unlike in Walk.
void PrSupportInfo::Run() {
    Player* player = GetPlayer();
    MovementRequest request;
    request.target = player->GetTargetPosition();
    request.speedFactor = kRunSpeed;
    request.gait = m_nMoveOption;
    request.moveFlag = 1;
    player->RequestMovement(request);
}

// Turns the player on the spot towards the reception's winner, or towards the ball when there is
// none.
void PrSupportInfo::FaceBall() {
    Player* player = GetPlayer();
    const float now = formation::MatchNow();
    // 1.
    Character* winner = GameServices::BallPlay().GetReceptionWinner();
    const Vector3 look = winner ? winner->GetPosition() : formation::BallPosition();
    const Vector3 d = Flat(look - player->GetPosition()).Normalised();
    // 2.
    if (player->GetPlanType() == MotionUnit::kPlanOneOffMotion && player->IsPlayingMotion(GetIdleMotion())) {
        // While the idle motion plays, a new turn waits for kIdleTurnWait and is then asked for
        // only if he no longer faces the right way. These returns leave the move state alone, so
        // UpdateMovement tries again on its next call.
        if (now - m_fLastMoveRequestTime <= kIdleTurnWait) return;
        if (Flat(player->GetOrientation()).Dot(d) > kFacingCosine) return;
    }
    // 3.
    player->RequestFacingMotion(GetIdleMotion(), d, m_nMoveOption);
    m_fLastMoveRequestTime = now;
    m_nMoveState = kFaceBall;
}

// ---- Close support ----

PrCloseSupport::PrCloseSupport(Player* player) : PrSupportInfo(player, CLASS_PRCLOSESUPPORT), m_Wander(3.0f, 0.5f) {}

// The base must run first; the spot is then read from the entry bound before Enter and kept for
// the role's life.
void PrCloseSupport::Enter() {
    PrSupportInfo::Enter();
    m_pSpot = GetEntrySpot();
}

// Tries the other entries of his own slot. The entry he holds is occupied and so not among the
// free ones.
bool PrCloseSupport::Reconsider() {
    SupportPlanner* planner = m_pSlot ? m_pSlot->GetPlanner() : nullptr;
    return planner && planner->TryPlayer(*m_pSlot, GetPlayer());
}

// The sign multiplies both axes, so for a team attacking the other way the pattern is turned by
// half a circle, not mirrored. At distance 10 and angle 0, sign 1 gives a point 10 further along x
// and sign -1 one 10 back.
Vector3 PrCloseSupport::SpotPoint(const Player& holder, float distance, float angle, float sign) {
    const MotionHistory* history = holder.GetMotionHistory();
    const Vector3 at = history ? history->GetPositionAgo(kHolderSampleAgo, GetAiTime()) : holder.GetPosition();
    return Vector3(at.x + sign * distance * std::cos(angle), 0.0f, at.z + sign * distance * std::sin(angle), 1.0f);
}

// The first reason found wins, and null means carry on. The target passed in is the bare spot
// without the wander, so the drift alone cannot end the support.
const char* PrCloseSupport::FindStopReason(const Vector3& target) const {
    const Player* player = GetPlayer();
    const float distance = m_pSpot ? m_pSpot->distance : 0.0f;
    const float far = kGiveUpSpotFactor * distance;
    // Elapsed time is on the AI clock, while the throttles above run on match time; the two must
    // not be mixed. A player gets kGiveUpTime to come near before his distance counts.
    if (GetElapsedTime(GetAiTime()) > kGiveUpTime && Flat(target - player->GetPosition()).LengthSquared() > far * far)
        return "too slow to his spot";
    if (const FormationPosition* position = player->GetFormationPos()) {
        const Vector3& home = position->GetTarget();
        // An x of -1e20 or less marks a formation place that is not set. Without this test the
        // distance to it would be huge and he would leave at once.
        if (home.x > -1e20f && Flat(target - home).LengthSquared() > kMaxFromFormation * kMaxFromFormation)
            return "too far from his place";
    }
    if (IsBeyond(target.x, GetLineX(0.0f))) return "spot offside";
    if (HasPossessionChanged()) return "possession changed";
    if (BallOutOfPlay()) return "ball out of play";
    if (IsOpponentPlaying()) return "opponents play the ball";
    return nullptr;
}

// The spot is worked out afresh on each call and so follows the holder. The stop tests come before
// any movement, so no request goes out for a spot already given up.
void PrCloseSupport::Update() {
    // 1.
    if (ThrottledReconsider()) return;
    if (!m_pHolder || !m_pSpot) {
        GiveUp("no holder");
        return;
    }
    // 2.
    m_vTarget = SpotPoint(*m_pHolder, m_pSpot->distance, m_pSpot->angle, GetAttackingSign());
    // 3.
    if (const char* why = FindStopReason(m_vTarget)) {
        GiveUp(why);
        return;
    }
    // 4.
    m_Wander.Step();
    UpdateMovement(m_vTarget + m_Wander.GetOffset());
}

// ---- Running support ----

PrRunningSupport::PrRunningSupport(Player* player) : PrSupportInfo(player, CLASS_PRRUNNINGSUPPORT) {}

// Asked through BindToEntry before Enter, so the spot and lateral place are not set yet and only x
// counts. A player this close to the line would have hardly any run to make.
bool PrRunningSupport::CanStart() {
    return std::fabs(GetPlayer()->GetPosition().x - GetLineX(m_fRunOffset)) > kMinLineDistance;
}

void PrRunningSupport::Enter() {
    PrSupportInfo::Enter();
    m_pSpot = GetEntrySpot();
    const float fraction = m_pSpot ? m_pSpot->fraction : 0.0f;
    const float spread = m_pSpot ? m_pSpot->spread : 0.0f;
    // Drawn once, so he keeps his lane for the whole run. With fraction 0.5 and spread 0.1, a draw
    // of 0.05 gives 0.45.
    m_fLateral = fraction + Random::FloatGenerator().GetFloat(2.0f * spread) - spread;
}

// Turns a fraction of half the line's width into a z. With width 40 and lateral 0.5 the result is
// 10, or -10 for a team attacking towards negative x, so the lane stays on the same side as seen
// by the attackers.
float PrRunningSupport::LateralFor(float lineWidth, float lateral, float attackingSign) {
    const float z = 0.5f * lineWidth * lateral;
    return attackingSign < 0.0f ? -z : z;
}

// Without a formation, a place or a third the width is 0, which puts the run on the middle line of
// the pitch.
float PrRunningSupport::GetLineWidth() const {
    const Player* player = GetPlayer();
    const Team* team = player->GetTeam();
    const TeamFormation* formation = team ? team->GetFormation() : nullptr;
    const FormationPosition* position = player->GetFormationPos();
    if (!formation || !position) return 0.0f;
    // Not seated in a line: his default line's width.
    int32_t third = position->GetCurrentThird();
    if (third < 0) third = position->GetDefaultThird();
    if (third < 0) return 0.0f;
    return formation->GetLine(third).GetWidth(position->GetShape());
}

// Worked out on each update from the current offside line, so the target moves with the defence
// while the lateral fraction stays fixed.
Vector3 PrRunningSupport::GetRunTarget() const {
    return Vector3(GetLineX(m_fRunOffset), 0.0f, LateralFor(GetLineWidth(), m_fLateral, GetAttackingSign()), 1.0f);
}

bool PrRunningSupport::IsRunOver() const {
    const Player* player = GetPlayer();
    return IsBeyond(player->GetPosition().x, GetLineX(m_fRunOffset)) || HasStoppedRunning() || IsOpponentPlaying();
}

// The finished state is tested last, so a run that ends in either step above is given up in the
// same call with no further movement request.
void PrRunningSupport::Update() {
    // 1.
    if (BallOutOfPlay()) m_nRunState = kRunStateFinished;
    // 2.
    if (m_nRunState == kRunStateRunning) {
        if (IsRunOver())
            m_nRunState = kRunStateFinished;
        else
            UpdateMovement(GetRunTarget());
    }
    // 3.
    if (m_nRunState == kRunStateFinished) GiveUp("run over");
}

// ---- One-two run ----

PrOneTwoSupport::PrOneTwoSupport(Player* player) : PrSupportInfo(player, CLASS_PRONETWOSUPPORT) {}

bool PrOneTwoSupport::CanStart() {
    return std::fabs(GetPlayer()->GetPosition().x - GetLineX(0.0f)) > kMinLineDistance;
}

// The target is fixed here for the whole run: a point the entry's distance away, straight towards
// the opponents' goal. On a pitch 100 long, attacking positive x from (10, 20) with distance 20,
// it lies at about (27.9, 11.1).
void PrOneTwoSupport::Enter() {
    PrSupportInfo::Enter();
    const Player* player = GetPlayer();
    const SupportSpot* spot = GetEntrySpot();
    const float length = spot && spot->distance > 0.0f ? spot->distance : kRunLength;
    const Vector3 goal(GetAttackingSign() * 0.5f * formation::PitchLength(), 0.0f, 0.0f, 1.0f);
    const Vector3 at = player->GetPosition();
    const Vector3 d = Flat(goal - at).Normalised();
    m_vTarget = Vector3(at.x + length * d.x, 0.0f, at.z + length * d.z, 1.0f);
}

// Unlike close support there is no possession test, since the run goes on while the pass is on its
// way. Arrival is tested before standing still, so a player who stops at his target is logged as
// arrived.
const char* PrOneTwoSupport::FindStopReason() const {
    const Player* player = GetPlayer();
    if (Flat(m_vTarget - player->GetPosition()).LengthSquared() <= kArrivalRadius * kArrivalRadius) return "arrived";
    if (HasStoppedRunning()) return "stopped";
    if (IsBeyond(player->GetPosition().x, GetLineX(0.0f))) return "offside";
    if (BallOutOfPlay()) return "ball out of play";
    if (IsOpponentPlaying()) return "opponents play the ball";
    return nullptr;
}

void PrOneTwoSupport::Update() {
    if (const char* why = FindStopReason()) {
        GiveUp(why);
        return;
    }
    UpdateMovement(m_vTarget);
}

// ---- Transitionary support ----

PrTransitionarySupport::PrTransitionarySupport(Player* player) : PrSupportInfo(player, CLASS_PRTRANSITIONARYSUPPORT) {
    // The team role chooses what comes after.
    SetSuggestedRoleId(0);
}

// Calls PlayerRole::Enter and not the support base's, so no planner entry is claimed and no holder
// remembered.
void PrTransitionarySupport::Enter() {
    PlayerRole::Enter();
    Player* player = GetPlayer();
    Vector3 direction = Flat(player->GetDirection());
    // A direction clearly shorter than a unit vector means he is not moving, and his facing is
    // used instead. Otherwise he carries on kCarryOn ahead the way he was going.
    if (direction.LengthSquared() < kMovingDirection || player->IsStationary()) direction = Flat(player->GetOrientation());
    direction = direction.Normalised();
    const Vector3 at = player->GetPosition();
    m_vTarget = Vector3(at.x + kCarryOn * direction.x, 0.0f, at.z + kCarryOn * direction.z, 1.0f);
    const ClassRecord* previous = Ai::GetClassRecord(player->GetLastRoleId());
    const bool fromSupport =
        previous && (previous->IsA(CLASS_PRMARKER) || previous->IsA(CLASS_PRATTACKINGSUPPORTINFO));
    // Chosen once from the role he had before and read by this class's Walk.
    m_nMotionId = fromSupport ? kIdleMotion : 0;
    m_nMoveOption = 1;
}

// After his own pass he is tried for the Running slot alone, and a failure there does not fall
// through to the other kinds. In all other cases the planner's fill sequence decides.
bool PrTransitionarySupport::Reconsider() {
    Player* player = GetPlayer();
    SupportPlanner* planner = PlannerOf(player);
    if (!planner) return false;
    const Ball* ball = TheBall();
    const PlayerAction* newest =
        ball && ball->GetLastTouchers().GetCount() > 0 ? ball->GetLastTouchers().GetAt(0) : nullptr;
    // Just passed: the one-two run is among the running places.
    if (newest && newest->GetPlayer() == player && newest->IsA(CLASS_PAPASS))
        return planner->TryPlayer(planner->GetSlot(SupportSlot::kRunning), player);
    return planner->FillSlots(player);
}

// A new place is looked for before the drop test, so a player whose support is spent may still be
// given a role in the same call.
void PrTransitionarySupport::Update() {
    if (ThrottledReconsider()) return;
    Player* player = GetPlayer();
    if (player->ShouldDropSupport()) {
        GiveUp("support spent");
        return;
    }
    UpdateMovement(m_vTarget);
}

// A tenth of his present speed, kept between kMinSpeed and 1, so he goes on at about his pace: 6
// gives 0.6 and 12 gives 1.
float PrTransitionarySupport::WalkSpeedFor(float speed) {
    const float s = speed * 0.1f;
    return s < kMinSpeed ? kMinSpeed : s > 1.0f ? 1.0f : s;
}

// Faces the reception's winner, because this role's Enter remembers no holder.
void PrTransitionarySupport::Walk() {
    Player* player = GetPlayer();
    MovementRequest request;
    request.target = player->GetTargetPosition();
    request.speedFactor = WalkSpeedFor(player->GetSpeed());
    FaceCharacterOrBall(request, GameServices::BallPlay().GetReceptionWinner(), player);
    request.motionId = m_nMotionId;
    request.key = 1;
    request.gait = m_nMoveOption;
    request.moveFlag = 0;
    player->RequestMovement(request);
}

// ---- Registration ----

namespace {

// The owner arrives as a void pointer and is cast unchecked, so whoever makes these roles must
// pass exactly a Player pointer.
Object* MakeCloseSupport(void* owner) { return new PrCloseSupport(static_cast<Player*>(owner)); }
Object* MakeRunningSupport(void* owner) { return new PrRunningSupport(static_cast<Player*>(owner)); }
Object* MakeOneTwoSupport(void* owner) { return new PrOneTwoSupport(static_cast<Player*>(owner)); }
Object* MakeTransitionarySupport(void* owner) { return new PrTransitionarySupport(static_cast<Player*>(owner)); }

// Each record ties a class id to its maker, which is how the planner gets a role from the id in a
// support position. A new support role needs a maker and a record here too.
ClassRecord gCloseSupportRecord(CLASS_PRCLOSESUPPORT, &MakeCloseSupport);
ClassRecord gRunningSupportRecord(CLASS_PRRUNNINGSUPPORT, &MakeRunningSupport);
ClassRecord gOneTwoSupportRecord(CLASS_PRONETWOSUPPORT, &MakeOneTwoSupport);
ClassRecord gTransitionarySupportRecord(CLASS_PRTRANSITIONARYSUPPORT, &MakeTransitionarySupport);

}  // namespace

}  // namespace Ai
