/*
 * Picks the opponent a defender without a human controller marks, and works out where he stands,
 * how far off and how fast he moves. The covers of a team share one TeamMarking; each keeps an
 * entry per opponent, which Assess fills in and Scan reads, highest need first. SetMarkTarget
 * carries out a choice: it refreshes the marking point, has the team's covers reassess and changes
 * the role to suit the mode, while Release returns the player to a role his team role selects.
 * Update needs Start first, and in the defending shape it acts when the player's turn comes.
 */
#include "ai/teamplay/DefensiveCover.h"

#include <cmath>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MotionHistory.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/teamplay/FormationQueries.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamMarking.h"
#include "platform/Print.h"

namespace Ai {

namespace {

// Besides half of the skill in the cover rating, this sets how late the marker sees his target and
// how close he stands.
constexpr int32_t kAbilityDefensivePositioning = 17;
constexpr int32_t kAbilityTackling = 11;
// A defender re-decides this often on his own.
constexpr float kOffsetRedraw = 3.0f;
constexpr float kContinuityWindow = 0.5f;
constexpr float kMaxPerceivedSpeed = 10.0f;
constexpr float kInjuredFactor = 0.33f;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

float GroundDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

Vector3 Flat(const Vector3& v) { return Vector3(v.x, 0.0f, v.z, 0.0f); }

bool ActivityIs(const Player* player, int32_t classId) {
    const PlayerBehaviour* activity = player ? player->GetActivity() : nullptr;
    return activity && activity->IsA(classId);
}

// The centre of the player's own goal line.
Vector3 OwnGoal(const Player* player) {
    const float s = formation::SideSign(player ? player->GetTeam() : nullptr);
    return Vector3(s * 0.5f * formation::PitchLength(), 0.0f, 0.0f, 1.0f);
}

// Asks about the whole team, not this player: a computer-run team-mate of a human counts as well.
bool IsHumanTeam(const Player* player) {
    const Team* team = player ? player->GetTeam() : nullptr;
    return team && team->HasHumanControllers();
}

float Ability(const Player* player, int32_t index) { return GetBaseAbility(player, index, 0.5f); }

// (1 + u · w) / 2: 1 when the player stands straight between the opponent
// and the player's own goal.
float GoalSideFactor(const Player* player, const Vector3& opponent) {
    // Square beside the opponent, u and w are at right angles and the factor is 0.5; with the
    // opponent straight between him and the goal it is 0.
    const Vector3 u = Flat(OwnGoal(player) - opponent).Normalised();
    const Vector3 w = Flat(player->GetPosition() - opponent).Normalised();
    return 0.5f * (1.0f + u.Dot(w));
}

const char* ModeName(int32_t mode) {
    switch (mode) {
        case DefensiveCover::kModeClosePwb: return "close on the ball";
        case DefensiveCover::kModeKey: return "key attacker";
        case DefensiveCover::kModeOther: return "man";
        case DefensiveCover::kModeSetPiece: return "set piece";
        case DefensiveCover::kModeAssist: return "assist";
        default: return "none";
    }
}

}  // namespace

DefensiveCover::DefensiveCover(Player* player) : m_pPlayer(player), m_showASide(player) {}

TeamMarking* DefensiveCover::GetTeamMarking() const {
    const Team* team = m_pPlayer ? m_pPlayer->GetTeam() : nullptr;
    return team ? team->GetMarking() : nullptr;
}

// ---- Lifecycle ----

void DefensiveCover::Start() {
    if (m_started) return;
    ClearTarget();
    m_started = 1;
}

void DefensiveCover::Stop() {
    ClearTarget();
    m_started = 0;
}

void DefensiveCover::ClearTarget() {
    // Stored only when there is a target, so clearing twice does not lose the previous one that
    // RestoreMarkTarget needs.
    if (m_pTarget) m_pPrevious = m_pTarget;
    m_pTarget = nullptr;
    m_mode = kModeNone;
}

void DefensiveCover::OnRoleChange(const PlayerBehaviour* role) {
    // Marker roles keep their target through the change; any other role, or none, ends the duty.
    if (role && (role->IsA(CLASS_PRMARKER) || role->IsA(CLASS_PRSETPEICEMARKER))) return;
    ClearTarget();
}

void DefensiveCover::OnActionStart(const PlayerBehaviour* action) {
    if (!m_pTarget) return;
    if (action && (action->IsA(CLASS_PABLOCKTACKLE) || action->IsA(CLASS_PAPUSHEDASIDE))) return;
    // The action is already under way, so the role stays until it ends;
    // the duty itself goes now.
    DropTarget();
}

void DefensiveCover::RestoreMarkTarget() {
    if (!ActivityIs(m_pPlayer, CLASS_PRRECEIVER) || !m_pPrevious) return;
    m_pTarget = m_pPrevious;
    // ClearTarget left no mode, and without one RefreshMarkingParameters would do nothing for the
    // restored target.
    if (m_mode == kModeNone) m_mode = kModeOther;
}

void DefensiveCover::ResetTimer() { m_decisionTime = GetAiTime(); }

// ---- Assessments ----

const DefensiveCover::Entry& DefensiveCover::GetEntry(int32_t opponentIndex) const {
    // An opponent unknown to the marking has a negative index and reads this shared empty entry,
    // so callers need no bounds test.
    static const Entry kNone{};
    return opponentIndex >= 0 && opponentIndex < kMaxOpponents ? m_entries[opponentIndex] : kNone;
}

void DefensiveCover::Forget(int32_t opponentIndex) {
    if (opponentIndex >= 0 && opponentIndex < kMaxOpponents) m_entries[opponentIndex].fresh = 0;
}

bool DefensiveCover::IsFresh(const Player* opponent) const {
    const TeamMarking* marking = GetTeamMarking();
    return marking && GetEntry(marking->GetOpponentIndex(opponent)).fresh;
}

float DefensiveCover::GetCoverRating(const Player* opponent) const {
    const TeamMarking* marking = GetTeamMarking();
    return marking ? GetEntry(marking->GetOpponentIndex(opponent)).cover : 0.0f;
}

float DefensiveCover::GetNeed(const Player* opponent) const {
    const TeamMarking* marking = GetTeamMarking();
    return marking ? GetEntry(marking->GetOpponentIndex(opponent)).need : 0.0f;
}

// Closeness 0.8, goal side 1, skill 0.5, both matches 1 and continuity 1 give 0.87 * 0.9 + 0.1 =
// 0.883. The matches scale the first part alone, so continuity still adds its 0.1 when nothing
// else matches.
float DefensiveCover::ComputeCoverRating(float closeness, float goalSide, float skill, float thirdMatch,
                                         float slotMatch, float continuity, bool injured) {
    const float rating =
        (0.4f * closeness + 0.5f * goalSide + 0.1f * skill) * thirdMatch * slotMatch * 0.9f + 0.1f * continuity;
    return injured ? rating * kInjuredFactor : rating;
}

// The last term grows with how badly the opponent is covered, as Assess passes 1 - covered. Danger
// 0.5, closeness 0.8, continuity 1 and 0.4 for that term give 0.3 + 0.04 + 0.05 + 0.12 = 0.51. The
// injury meant here is the opponent's.
float DefensiveCover::ComputeNeed(float danger, float closeness, float continuity, float coveredByOthers,
                                  bool injured) {
    const float need = 0.6f * danger + 0.05f * closeness + 0.05f * continuity + 0.3f * coveredByOthers;
    return injured ? need * kInjuredFactor : need;
}

void DefensiveCover::Assess(Player* opponent, float* need, float* coverRating) {
    TeamMarking* marking = GetTeamMarking();
    const int32_t index = marking ? marking->GetOpponentIndex(opponent) : -1;
    if (index < 0) return;
    const Vector3 at = opponent->GetPosition();
    const float reach = GroundDistance(m_pPlayer->GetPosition(), marking->GetMarkingPoint(opponent));
    // The distance is taken to the marking point, not to the opponent himself; 10 m gives 0.6 and
    // 25 m gives 0.
    const float closeness = reach > 25.0f ? 0.0f : 1.0f - 0.04f * reach;
    const float now = GetAiTime();
    const float continuity = opponent == m_pTarget || now - m_decisionTime < kContinuityWindow ? 1.0f : 0.0f;
    const float goalSide = GoalSideFactor(m_pPlayer, at);
    const float skill = 0.5f * (Ability(m_pPlayer, kAbilityDefensivePositioning) + Ability(m_pPlayer, kAbilityTackling));
    const float danger = Clamp(marking->GetDanger(opponent), 0.0f, 1.0f);
    float thirdMatch = 0.5f, slotMatch = 0.5f;
    if (!opponent->IsKeeper()) {
        const FormationPosition* mine = m_pPlayer->GetFormationPos();
        const FormationPosition* theirs = opponent->GetFormationPos();
        // Without a position, or with a negative value, third 1 and slot 4 stand in, the middle of
        // the two scales below.
        const int32_t tp = mine && mine->GetCurrentThird() >= 0 ? mine->GetCurrentThird() : 1;
        const int32_t to = theirs && theirs->GetCurrentThird() >= 0 ? theirs->GetCurrentThird() : 1;
        const int32_t jp = mine && mine->GetCurrentSlot() >= 0 ? mine->GetCurrentSlot() : 4;
        const int32_t jo = theirs && theirs->GetCurrentSlot() >= 0 ? theirs->GetCurrentSlot() : 4;
        // The sides face each other, so thirds that add up to 2 match fully: 0 against 2 gives 1,
        // 1 against 2 gives 0.5 and 0 against 0 gives 0, before the danger scales the result.
        thirdMatch = (1.0f - std::fabs(float(2 - tp - to)) / 2.0f) * danger;
        // Slots mirror in the same way around a sum of 8: 1 against 7 gives 1, 1 against 3 gives
        // 0.5.
        slotMatch = (1.0f - std::fabs(float(8 - jp - jo)) / 8.0f) * danger;
    }
    // How well a team-mate already covers him: the one marking him, else
    // the best-rated other cover.
    float covered = 1.0f;
    Player* mate = nullptr;
    bool mateMarks = false;
    Team* team = m_pPlayer->GetTeam();
    for (int32_t i = 0; team && i < team->GetPlayerCount() && !mate; ++i) {
        Player* other = team->GetPlayer(i);
        const DefensiveCover* cover = other->GetDefensiveCover();
        if (other != m_pPlayer && cover && cover->GetMarkTarget() == opponent) mate = other, mateMarks = true;
    }
    if (!mate) mate = marking->FindBestCover(opponent, m_pPlayer, false);
    if (mate) {
        const float d = GroundDistance(mate->GetPosition(), at);
        // The distance factor is 1 up to 5 m, 0.5 at 12.5 m and 0 from 20 m on.
        const float withDistance = GoalSideFactor(mate, at) * (1.0f - (Clamp(d, 5.0f, 20.0f) - 5.0f) / 15.0f);
        // A team-mate who really marks him can reach 1; one who merely rates well stops at 0.85.
        covered = 0.85f * withDistance + (mateMarks ? 0.15f : 0.0f);
    }
    Entry& entry = m_entries[index];
    entry.cover = ComputeCoverRating(closeness, goalSide, skill, thirdMatch, slotMatch, continuity, m_pPlayer->IsHurt());
    entry.need = ComputeNeed(marking->GetDanger(opponent), closeness, continuity, 1.0f - covered, opponent->IsHurt());
    entry.fresh = 1;
    if (need) *need = entry.need;
    if (coverRating) *coverRating = entry.cover;
}

void DefensiveCover::ReassessEverywhere(TeamMarking& marking, Player* opponent) {
    const int32_t index = marking.GetOpponentIndex(opponent);
    Team* team = marking.GetTeam();
    if (index < 0 || !team) return;
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
        DefensiveCover* cover = team->GetPlayer(i)->GetDefensiveCover();
        // Entries that are not fresh are left alone, because Assess would mark them fresh and
        // bring a forgotten opponent back into Scan.
        if (cover && cover->GetEntry(index).fresh) cover->Assess(opponent);
    }
}

// ---- Targets ----

bool DefensiveCover::MayMark(const Player* opponent) const {
    if (!m_pPlayer || GameServices::BallPlay().IsReceiver(m_pPlayer) || m_pPlayer->GetCurrentAction()) return false;
    const TeamMarking* marking = GetTeamMarking();
    const FormationPosition* position = m_pPlayer->GetFormationPos();
    // A defender in attacking shape may still take the key attacker, and for the key and close
    // modes SetMarkTarget then puts him in defending shape.
    if (position && position->GetShape() == kShapeAttacking && !(marking && opponent == marking->GetKeyAttacker()))
        return false;
    return ActivityIs(m_pPlayer, CLASS_PRDEFAULTDEF) || ActivityIs(m_pPlayer, CLASS_PRMARKER) ||
           ActivityIs(m_pPlayer, CLASS_PRSETPEICEMARKER) || ActivityIs(m_pPlayer, CLASS_PABLOCKTACKLE) ||
           ActivityIs(m_pPlayer, CLASS_PRTRANSITIONARYSUPPORT);
}

bool DefensiveCover::IsMarkingKeyAttacker() const {
    const TeamMarking* marking = GetTeamMarking();
    return m_pTarget && marking && m_pTarget == marking->GetKeyAttacker();
}

// Key and man marking share a role, so moving between them changes the mode and the parameters
// without a role change.
int32_t DefensiveCover::GetRoleForMode(int32_t mode, int32_t defaultRoleId) {
    switch (mode) {
        case kModeClosePwb: return CLASS_PRPWBMARKER;
        case kModeKey:
        case kModeOther: return CLASS_PRMARKER;
        case kModeSetPiece: return defaultRoleId;
        case kModeAssist: return CLASS_PRDEFENSIVEASSISTER;
        default: return CLASS_PRDEFAULTDEF;
    }
}

void DefensiveCover::LogRefusal(const char* what) const {
    if (m_refusalLogged) return;
    m_refusalLogged = 1;
    const PlayerRole* role = m_pPlayer->GetCurrentRole();
    const PlayerAction* action = m_pPlayer->GetCurrentAction();
    platform::Printf("AI marking: %s refused for team %d player %d (role %d, action %d)\n", what,
                     int(m_pPlayer->GetTeamIndex()), int(m_pPlayer->GetIndex()),
                     role ? int(role->GetClassRecord().GetId()) : 0,
                     action ? int(action->GetClassRecord().GetId()) : 0);
}

void DefensiveCover::SetMarkTarget(Player* opponent, int32_t mode) {
    if (!m_pPlayer || m_pPlayer->GetController() || !opponent) return;
    if (opponent == m_pTarget && mode == m_mode) return;
    TeamMarking* marking = GetTeamMarking();
    if (!marking || !MayMark(opponent)) {
        LogRefusal("a mark target the player may not take");
        return;
    }
    Player* old = m_pTarget;
    // Target, mode and danger must be in place before RefreshMarkingParameters, which builds the
    // distance and the point from all three.
    m_pTarget = opponent;
    m_mode = mode;
    marking->RefreshDanger(opponent);
    RefreshMarkingParameters();
    // In attacking shape the next Update would take its attacking branch and could release the new
    // target.
    if (mode == kModeClosePwb || mode == kModeKey)
        if (FormationPosition* position = m_pPlayer->GetFormationPos()) position->SetShape(kShapeDefending);
    // With the target switched, the cover has changed for both opponents, and so have the needs
    // the other defenders hold for them.
    if (old && old != opponent) ReassessEverywhere(*marking, old);
    ReassessEverywhere(*marking, opponent);
    if (GameServices::Program().IsLoggingSteps())
        platform::Printf("AI marking: team %d player %d marks opponent %d (%s)\n", int(m_pPlayer->GetTeamIndex()),
                         int(m_pPlayer->GetIndex()), int(opponent->GetIndex()), ModeName(mode));
    if (mode == kModeSetPiece) return;
    const int32_t roleId = GetRoleForMode(mode, m_pPlayer->GetDefaultRoleId());
    const PlayerRole* current = m_pPlayer->GetCurrentRole();
    const PlayerRole* pending = m_pPlayer->GetPendingRole();
    if (pending && pending->GetClassRecord().GetId() == roleId) return;
    if (current && current->GetClassRecord().GetId() == roleId) return;
    // The role's entry keeps a marker's target.
    if (m_pPlayer->ChangeRole(roleId)) m_changed = 1;
    // OnRoleChange clears the target for a role it does not list; if that happened, target and
    // mode are put back.
    if (m_pTarget != opponent) {
        m_pTarget = opponent;
        m_mode = mode;
    }
}

void DefensiveCover::DropTarget() {
    Player* old = m_pTarget;
    m_pPrevious = old;
    // The target goes before the reassessment, or the team-mates would still count this player as
    // marking him.
    m_pTarget = nullptr;
    m_mode = kModeNone;
    m_releaseTime = GetAiTime();
    if (TeamMarking* marking = GetTeamMarking())
        if (old) ReassessEverywhere(*marking, old);
}

void DefensiveCover::Release(Player* opponent) {
    if (!opponent || opponent != m_pTarget) {
        LogRefusal("releasing an opponent who is not the target");
        return;
    }
    // An action under way keeps both the target and the role, so nothing is released until it has
    // ended.
    if (m_pPlayer->GetCurrentAction()) return;
    if (GameServices::Program().IsLoggingSteps())
        platform::Printf("AI marking: team %d player %d releases opponent %d\n", int(m_pPlayer->GetTeamIndex()),
                         int(m_pPlayer->GetIndex()), int(opponent->GetIndex()));
    TeamRole* teamRole = m_pPlayer->GetTeamRole();
    if (!teamRole && m_pPlayer->GetTeam()) teamRole = m_pPlayer->GetTeam()->GetFrontRole();
    const int32_t roleId = teamRole ? teamRole->SelectPlayerRole(m_pPlayer) : CLASS_PRDEFAULTDEF;
    // The new role is selected before the drop and entered after it, so it begins without a
    // target.
    DropTarget();
    m_pPlayer->ChangeRole(roleId);
    m_pPrevious = opponent;
    m_changed = 1;
}

int32_t DefensiveCover::AllowedMarkers(const Player* opponent, bool existing) const {
    if (IsHumanTeam(m_pPlayer)) return 1;
    const TeamMarking* marking = GetTeamMarking();
    if (!marking) return 1;
    // With a second value and a danger of 0.6, the newcomer's bar is 0.65 and one marker is
    // allowed, while the bar for existing markers is 0.55 and allows two. The gap keeps a second
    // marker from coming and going.
    const float bar = marking->GetSecondValue() + (existing ? -0.05f : 0.05f);
    return bar <= marking->GetDanger(opponent) && GetMatchSkillLevel() != 0 ? 2 : 1;
}

bool DefensiveCover::TakeByComputerRule(Player* opponent) {
    TeamMarking* marking = GetTeamMarking();
    if (!marking) return false;
    // With a free place TakeOver is not asked at all; with none, it decides whether this player
    // may still have the opponent.
    if (marking->CountMarkers(opponent) >= AllowedMarkers(opponent, false) && !marking->TakeOver(*this, opponent))
        return false;
    SetMarkTarget(opponent, marking->TestPwbShape(*this, opponent) ? kModeKey : kModeClosePwb);
    // SetMarkTarget may refuse, so the answer is read from the target itself.
    return m_pTarget == opponent;
}

bool DefensiveCover::TakeByOtherRule(Player* opponent, int32_t mode) {
    TeamMarking* marking = GetTeamMarking();
    if (!marking) return false;
    if (marking->CountMarkers(opponent) > 0 && !marking->TakeOver(*this, opponent)) return false;
    SetMarkTarget(opponent, mode);
    return m_pTarget == opponent;
}

// ---- The decision ----

bool DefensiveCover::Update() {
    m_changed = 0;
    TeamMarking* marking = GetTeamMarking();
    if (!TeamMarking::ms_enabled || !m_started || !marking || !m_pPlayer) return false;
    FormationPosition* position = m_pPlayer->GetFormationPos();
    const float now = GetAiTime();
    if (position && position->GetShape() == kShapeAttacking) {
        if (!ActivityIs(m_pPlayer, CLASS_PRMARKER)) return false;
        const TeamFormation* formation = m_pPlayer->GetTeam()->GetFormation();
        if (formation && formation->IsAttackingPhase()) {
            // A marker caught by the change to attack holds on for five frames, about 0.083 s at
            // 60 frames per second, before letting go.
            const float frames = 5.0f * GameServices::Program().GetSecondsPerFrame();
            if (m_pTarget && now - position->GetLastShapeTime() > frames) Release(m_pTarget);
        } else {
            position->SetShape(kShapeDefending);
        }
        return m_changed != 0;
    }
    // The key attacker's marker and the assister decide at each update; the others wait until the
    // team marking's counter stands at their index.
    const bool due = IsMarkingKeyAttacker() || marking->GetAssister() == m_pPlayer ||
                     marking->GetCounter() == m_pPlayer->GetIndex();
    if (!due) return false;
    // Holding one offset for 3 s keeps the marking point steady; it comes into play in man marking
    // at the defence line.
    if (now - m_lateralOffsetTime >= kOffsetRedraw || m_lateralOffsetTime <= kUnset) {
        m_lateralOffset = Random::FloatGenerator().GetFloat(3.0f) - 1.5f;
        m_lateralOffsetTime = now;
    }
    m_decisionTime = kUnset;
    if (ActivityIs(m_pPlayer, CLASS_PRSETPEICEMARKER)) {
        // A set-piece marker with a target keeps it and just updates his point; without one he
        // goes on to look for a man if the normal defending team role is in charge.
        if (m_pTarget) {
            RefreshMarkingParameters();
            return false;
        }
        const TeamRole* teamRole = m_pPlayer->GetTeamRole();
        if (!(teamRole && teamRole->IsA(CLASS_TRNORMALPLAYDEF))) {
            LogRefusal("a set-piece marker without a target");
            return false;
        }
    }
    if (marking->GetAssister() == m_pPlayer) {
        Player* carrier = marking->GetAssistedCarrier();
        if (carrier && carrier == m_pTarget && m_mode == kModeAssist)
            RefreshMarkingParameters();
        else if (carrier && MayMark(carrier))
            SetMarkTarget(carrier, kModeAssist);
        return m_changed != 0;
    }
    // Still in the assisting role though the marking no longer names him assister, he lets go
    // instead of scanning for a new man in the same update.
    if (ActivityIs(m_pPlayer, CLASS_PRDEFENSIVEASSISTER)) {
        if (m_pTarget) Release(m_pTarget);
        return m_changed != 0;
    }
    Scan();
    return m_changed != 0;
}

void DefensiveCover::Scan() {
    TeamMarking* marking = GetTeamMarking();
    const int32_t count = marking->GetOpponentCount();
    int32_t order[kMaxOpponents];
    int32_t n = 0;
    for (int32_t i = 0; i < count && i < kMaxOpponents; ++i) {
        if (!m_entries[i].fresh) continue;
        int32_t at = n++;
        // Insertion by falling need: needs of 0.4, 0.7 and 0.5 give the order 1, 2, 0. The strict
        // comparison keeps equal needs in index order.
        while (at > 0 && m_entries[order[at - 1]].need < m_entries[i].need) {
            order[at] = order[at - 1];
            --at;
        }
        order[at] = i;
    }
    const bool human = IsHumanTeam(m_pPlayer);
    for (int32_t k = 0; k < n; ++k) {
        Player* opponent = marking->GetOpponent(order[k]);
        if (!opponent) continue;
        if (opponent == m_pTarget) {
            ReExamine();
            return;
        }
        // This matters for a target whose entry is no longer fresh and so missing from the order:
        // his stored need still keeps out opponents with an equal or lower one.
        if (m_pTarget && !(GetNeed(m_pTarget) < m_entries[order[k]].need)) continue;
        if (!MayMark(opponent)) continue;
        bool taken;
        if (opponent == marking->GetKeyAttacker())
            taken = human ? TakeByOtherRule(opponent, kModeKey) : TakeByComputerRule(opponent);
        else
            taken = TakeByOtherRule(opponent, kModeOther);
        if (taken) return;
    }
    // A target with a fresh entry ends the loop above, so one still held here has dropped out of
    // the assessment.
    if (m_pTarget) Release(m_pTarget);
}

void DefensiveCover::ReExamine() {
    TeamMarking* marking = GetTeamMarking();
    Player* target = m_pTarget;
    const bool key = target == marking->GetKeyAttacker();
    const bool human = IsHumanTeam(m_pPlayer);
    // Out of a marking activity he only keeps his point up to date.
    if (!MayMark(target)) {
        RefreshMarkingParameters();
        return;
    }
    // A target who has become the key attacker is moved up from man, set-piece or assist marking;
    // otherwise the duty simply goes on.
    if (m_mode == kModeOther || m_mode == kModeSetPiece || m_mode == kModeAssist) {
        if (!key) {
            RefreshMarkingParameters();
            return;
        }
        if (human) {
            SetMarkTarget(target, kModeKey);
            return;
        }
        // One close marker is enough: if a team-mate already holds that mode on the target, this
        // player takes the looser key marking.
        bool closelyMarked = false;
        Team* team = m_pPlayer->GetTeam();
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            const DefensiveCover* other = team->GetPlayer(i)->GetDefensiveCover();
            if (other && other != this && other->GetMarkTarget() == target && other->GetMarkingMode() == kModeClosePwb)
                closelyMarked = true;
        }
        SetMarkTarget(target, closelyMarked ? kModeKey : kModeClosePwb);
        return;
    }
    if (key) {
        if (!human && m_mode == kModeKey) {
            const int32_t markers = marking->CountMarkers(target);
            if (markers > AllowedMarkers(target, true)) {
                Release(target);
                return;
            }
            if (markers == 1) {
                SetMarkTarget(target, kModeClosePwb);
                return;
            }
        } else if (human && m_mode == kModeClosePwb) {
            // Teams with human controllers mark the key attacker at the looser key distance, so a
            // close duty left over is ended.
            Release(target);
            return;
        }
        RefreshMarkingParameters();
        return;
    }
    // The target is no longer the key attacker: a key marker is released, while a close one stays
    // on him as man marker.
    if (m_mode == kModeKey)
        Release(target);
    else
        SetMarkTarget(target, kModeOther);
}

// ---- Marking parameters ----

void DefensiveCover::GetDistanceRange(int32_t mode, bool humanTeam, float& nearDistance, float& farDistance) {
    switch (mode) {
        case kModeClosePwb: nearDistance = 1.0f, farDistance = 4.5f; break;
        case kModeKey:
            if (humanTeam)
                nearDistance = 6.0f, farDistance = 10.0f;
            else
                nearDistance = 2.5f, farDistance = 5.5f;
            break;
        case kModeOther: nearDistance = 3.0f, farDistance = 7.0f; break;
        case kModeSetPiece: nearDistance = 1.0f, farDistance = 2.0f; break;
        case kModeAssist: nearDistance = 0.25f, farDistance = 0.5f; break;
        default: nearDistance = farDistance = 0.0f; break;
    }
}

float DefensiveCover::ComputeMarkingSpeed(float c1, float c2) {
    // The cap is the cosine of 45 degrees, so a run within 45 degrees of either direction goes at
    // full speed; one at right angles to both gives about 0.75, and straight away from both 0.4.
    const float c = Clamp(c1 > c2 ? c1 : c2, -1.0f, 0.707107f);
    return 0.4f + 0.6f * (c + 1.0f) / 1.707107f;
}

Vector3 DefensiveCover::ComputeMarkingPoint(float distance) {
    Player* target = m_pTarget;
    const bool human = IsHumanTeam(m_pPlayer);
    const Vector3 goal = OwnGoal(m_pPlayer);
    const Vector3 at = target->GetPosition();
    // The target as the marker perceives him: a moment late and carried on.
    float k = Ability(m_pPlayer, kAbilityDefensivePositioning);
    const float delay = (1.0f - k) * 0.3f;
    // Halved after the delay is taken, so this shortens the lead without making him see later.
    if (m_mode == kModeKey && human) k *= 0.5f;
    const float lead = 0.4f + 0.3f * k;
    Vector3 predicted = at;
    if (const MotionHistory* history = target->GetMotionHistory()) {
        const int32_t sample = history->GetSampleAgo(delay, GetAiTime());
        if (sample >= 0) {
            Vector3 velocity = Flat(history->GetVelocity(sample));
            const float speed = velocity.Length();
            if (speed > kMaxPerceivedSpeed) velocity = velocity * (kMaxPerceivedSpeed / speed);
            // The delay brings the old sample up to now and the lead carries it on: ability 0.5
            // and a target at 6 m/s give (0.15 + 0.55) * 6 = 4.2 m.
            predicted = history->GetPosition(sample) + velocity * (delay + lead);
        }
    }
    predicted.y = 0.0f;
    Vector3 point;
    if (m_mode == kModeSetPiece || m_mode == kModeAssist) {
        point = predicted + Flat(goal - predicted).Normalised() * distance;
    } else {
        const Vector3 line = Flat(at - goal);
        const float lineLength = line.Length();
        const Vector3 axis = line.Normalised();
        Vector3 base = predicted;
        const float along = Flat(predicted - goal).Dot(axis);
        // A target moving away from the goal does not draw the marker out past the target's
        // present depth: a prediction 25 m along a 20 m line is scaled by 0.8.
        if (along > lineLength && along > 0.0f) base = goal + Flat(predicted - goal) * (lineLength / along);
        // Off the line he has further to come across.
        const Vector3 mine = Flat(m_pPlayer->GetPosition() - goal);
        const float off = (mine - axis * mine.Dot(axis)).Length();
        // A marker 4 m off the line gets 2 m added to the distance, so he comes across nearer his
        // goal.
        point = base + Flat(goal - base).Normalised() * (distance + 0.5f * off);
        if (m_mode == kModeKey) {
            point += m_showASide.GetOffset(target, true);
        } else if (m_mode == kModeClosePwb) {
            point += m_showASide.GetOffset(target, false);
            if (!(GetMatchSkillLevel() == 0 && !human)) {
                // Closing in the longer the target keeps the ball.
                float held = 0.0f;
                if (Game* game = Game::m_pInstance) {
                    const Ball& ball = game->GetBall();
                    if (ball.GetSecondHolder() == target || ball.GetHolder() == target)
                        held = ball.GetTimeSinceHolderChange();
                }
                const float q = Ability(m_pPlayer, kAbilityTackling);
                // With ability 0.5 the closing in runs from 10 s to 30 s of possession: after 20 s
                // a distance of 4 m has shrunk to 2 + 0.5 * 2 = 3 m, and it ends at 2 m.
                const float lo = 5.0f + 10.0f * (1.0f - q), hi = 20.0f + 20.0f * (1.0f - q);
                const float f = (Clamp(held, lo, hi) - lo) / (hi - lo);
                const Vector3 away = Flat(point - at);
                const float d = away.Length();
                point = at + away.Normalised() * (2.0f + (1.0f - f) * (d - 2.0f));
            }
        } else if (m_mode == kModeOther) {
            // In his own half he holds the defence line (or the ball when it
            // is deeper).
            const float s = formation::SideSign(m_pPlayer->GetTeam());
            const TeamFormation* formation = m_pPlayer->GetTeam()->GetFormation();
            if (s * point.x > 0.0f && formation) {
                float limit = formation->GetCurrentLineDepth(0);
                const float ballX = formation::BallPosition().x;
                if (limit > -1e20f) {
                    if (s * ballX > s * limit) limit = ballX;
                    // With s = 1, a line at 30 and the ball at 35, the limit is 35; a point at 40
                    // with an offset of 0.5 then becomes 34.5.
                    if (s * point.x > s * limit) point.x = limit - s * m_lateralOffset;
                }
            }
        }
    }
    const float halfLength = 0.5f * formation::PitchLength() - 0.5f;
    const float halfWidth = 0.5f * formation::PitchWidth() - 1.0f;
    point.x = Clamp(point.x, -halfLength, halfLength);
    point.z = Clamp(point.z, -halfWidth, halfWidth);
    point.y = 0.0f;
    point.w = 1.0f;
    return point;
}

void DefensiveCover::RefreshMarkingParameters() {
    if (!m_pTarget || m_mode == kModeNone) return;
    const TeamMarking* marking = GetTeamMarking();
    const bool human = IsHumanTeam(m_pPlayer);
    float nearDistance, farDistance;
    GetDistanceRange(m_mode, human, nearDistance, farDistance);
    float c = marking ? marking->GetDanger(m_pTarget) : 0.0f;
    // A danger of 0.6 becomes 0.8 at skill level 3 and 0.3 at level 0; teams with human
    // controllers use the danger as it is.
    if (!human) c = Clamp((c + float(GetMatchSkillLevel()) / 3.0f) * 0.5f, 0.0f, 1.0f);
    const float k = Ability(m_pPlayer, kAbilityDefensivePositioning);
    // The higher danger and ability together, the closer he stands: man marking with c = 0.8 and k
    // = 0.5 gives 3 + 0.6 * 4 = 5.4 m.
    m_markingDistance = nearDistance + (1.0f - c * k) * (farDistance - nearDistance);
    m_markingPoint = ComputeMarkingPoint(m_markingDistance);
    m_targetDistance = GroundDistance(m_markingPoint, m_pTarget->GetPosition());
    if (m_mode == kModeAssist) {
        m_markingSpeed = 1.0f;
        return;
    }
    const Vector3 here = m_pPlayer->GetPosition();
    const Vector3 w = Flat(m_markingPoint - here).Normalised();
    const float s = formation::SideSign(m_pPlayer->GetTeam());
    // c1 tells how far the way leads back towards his own end and c2 how directly it leads to the
    // goal; the larger one sets the speed.
    const float c1 = w.x * s;
    const float c2 = w.Dot(Flat(OwnGoal(m_pPlayer) - here).Normalised());
    m_markingSpeed = ComputeMarkingSpeed(c1, c2);
}

}  // namespace Ai
