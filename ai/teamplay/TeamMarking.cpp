/*
 * Rates how dangerous the opposing players are and hands out markers, and one assisting presser,
 * against them. SyncPlayers gives an opponent his index, which also addresses his entry in the
 * DefensiveCover of this team's players. BeginFrame opens a frame; Update then measures goal
 * distances, picks the key attacker, sets the danger threshold and refreshes one record in turn. A
 * record above the threshold band has the covers rated for it and, if nobody marks the man, a
 * marker allocated. TakeOver, TestPwbShape and RequestDefensiveAssist change marks on request.
 * Update does nothing before Start or after Stop.
 */
#include "ai/teamplay/TeamMarking.h"

#include <cmath>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerBehaviour.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/DefensiveCover.h"
#include "ai/teamplay/FormationQueries.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamSituation.h"
#include "platform/Print.h"

namespace Ai {

// Read here only by AllocateMarker: when off, dangers and covers are still refreshed but no new
// marker is chosen there.
bool TeamMarking::ms_enabled = true;

namespace {

// Phase modes in which markers are handed out: normal and full defend.
constexpr int32_t kNormalDefend = 2;
constexpr int32_t kFullDefend = 3;
// The assister stands within 75 degrees of the way from the press point to
// his own goal.
constexpr float kAssistCone = 0.258819f;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

float GroundDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

Player* AsPlayer(Character* character) {
    return character && character->IsA(CLASS_PLAYER) ? static_cast<Player*>(character) : nullptr;
}

// The ball's second holder, else its holder.
Player* BallOwner() {
    Game* game = Game::m_pInstance;
    if (!game) return nullptr;
    const Ball& ball = game->GetBall();
    if (Player* second = AsPlayer(ball.GetSecondHolder())) return second;
    return AsPlayer(ball.GetHolder());
}

// Tests the class of the player's current activity, not of the player himself; no player or no
// activity counts as false.
bool IsA(const Player* player, int32_t classId) {
    const PlayerBehaviour* activity = player ? player->GetActivity() : nullptr;
    return activity && activity->IsA(classId);
}

}  // namespace

TeamMarking::TeamMarking(Team* team) : m_pTeam(team) { ResetRecords(); }

// Clears the ratings but keeps the player pointers, m_count, the threshold and the last possession
// time, so the indices stay valid across Start and Stop.
void TeamMarking::ResetRecords() {
    for (OpponentRecord& record : m_records) {
        record.danger = -1.0f;
        record.markingPointTime = kUnset;
    }
    m_pKeyAttacker = nullptr;
    m_counter = 0;
    m_roundRobin = 0;
    m_pAssister = nullptr;
    m_pAssistCarrier = nullptr;
    m_assistTime = kUnset;
    m_updated = 0;
}

// Mirrors the opposing team's player list by index, cut off at kMaxPlayers; entries past the count
// become null.
void TeamMarking::SyncPlayers() {
    Team* opponents = m_pTeam ? m_pTeam->GetOpponent() : nullptr;
    const int32_t count = opponents ? opponents->GetPlayerCount() : 0;
    m_count = count < kMaxPlayers ? count : kMaxPlayers;
    for (int32_t i = 0; i < kMaxPlayers; ++i) {
        Player* player = i < m_count ? opponents->GetPlayer(i) : nullptr;
        // Only an index whose player changed loses its danger and cached marking point; the others
        // keep theirs.
        if (m_records[i].player != player) {
            m_records[i].player = player;
            m_records[i].danger = -1.0f;
            m_records[i].markingPointTime = kUnset;
        }
    }
    // These two pointers are held outside the records, so they are dropped once the man is no
    // longer listed among the opponents.
    if (m_pKeyAttacker && GetOpponentIndex(m_pKeyAttacker) < 0) m_pKeyAttacker = nullptr;
    if (m_pAssistCarrier && GetOpponentIndex(m_pAssistCarrier) < 0) m_pAssistCarrier = nullptr;
}

void TeamMarking::Start(bool setPiece) {
    SyncPlayers();
    if (m_pTeam)
        for (int32_t i = 0; i < m_pTeam->GetPlayerCount(); ++i)
            if (DefensiveCover* cover = m_pTeam->GetPlayer(i)->GetDefensiveCover()) cover->Start();
    ResetRecords();
    m_setPiece = setPiece ? 1 : 0;
    m_started = 1;
}

void TeamMarking::Stop() {
    if (m_pTeam)
        for (int32_t i = 0; i < m_pTeam->GetPlayerCount(); ++i)
            if (DefensiveCover* cover = m_pTeam->GetPlayer(i)->GetDefensiveCover()) cover->Stop();
    ResetRecords();
    m_started = 0;
}

// Reopens Update, which otherwise returns at once after its first full run. Stamping the time
// while this team has the ball is what lets the threshold fall as the spell without it grows.
void TeamMarking::BeginFrame() {
    m_updated = 0;
    Player* owner = BallOwner();
    if (owner && owner->GetTeam() == m_pTeam) m_lastPossessionTime = GetAiTime();
}

int32_t TeamMarking::GetOpponentIndex(const Player* opponent) const {
    if (!opponent) return -1;
    for (int32_t i = 0; i < m_count; ++i)
        if (m_records[i].player == opponent) return i;
    return -1;
}

Player* TeamMarking::GetOpponent(int32_t index) const {
    return index >= 0 && index < m_count ? m_records[index].player : nullptr;
}

const TeamMarking::OpponentRecord* TeamMarking::GetRecord(int32_t index) const {
    return index >= 0 && index < m_count ? &m_records[index] : nullptr;
}

// An unknown opponent gives -1, the same value as a keeper who is not rated or a record not yet
// refreshed.
float TeamMarking::GetDanger(const Player* opponent) const {
    const int32_t i = GetOpponentIndex(opponent);
    return i < 0 ? -1.0f : m_records[i].danger;
}

float TeamMarking::GetGoalDistance(const Player* opponent) const {
    const int32_t i = GetOpponentIndex(opponent);
    return i < 0 ? 0.0f : m_records[i].goalDistance;
}

// The point is worked out at most once per AI time for an opponent and then served from his
// record. An unlisted opponent yields his own position, a null one the origin.
Vector3 TeamMarking::GetMarkingPoint(const Player* opponent) {
    const int32_t i = GetOpponentIndex(opponent);
    if (i < 0) return opponent ? opponent->GetPosition() : Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    OpponentRecord& record = m_records[i];
    const float now = GetAiTime();
    if (record.markingPointTime != now) {
        const Vector3 at = opponent->GetPosition();
        // The goal he attacks is the one this team defends.
        const float s = formation::SideSign(m_pTeam);
        const Vector3 goal(s * 0.5f * formation::PitchLength(), 0.0f, 0.0f, 1.0f);
        const Vector3 toGoal = Vector3(goal.x - at.x, 0.0f, goal.z - at.z, 0.0f).Normalised();
        const MotionHistory* history = opponent->GetMotionHistory();
        const Vector3 velocity = history ? history->GetLatestVelocity() : Vector3();
        // Goal side of him by 3.5, plus 0.3 of his velocity as lead. With the goal far along +x, a
        // man at x = 20 running at 5 towards it gives 20 + 3.5 + 1.5 = 25.
        record.markingPoint = Vector3(at.x + 3.5f * toGoal.x + 0.3f * velocity.x, 0.0f,
                                      at.z + 3.5f * toGoal.z + 0.3f * velocity.z, 1.0f);
        record.markingPointTime = now;
    }
    return record.markingPoint;
}

int32_t TeamMarking::CountMarkers(const Player* opponent) const {
    if (!opponent || !m_pTeam) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < m_pTeam->GetPlayerCount(); ++i) {
        const DefensiveCover* cover = m_pTeam->GetPlayer(i)->GetDefensiveCover();
        if (cover && cover->GetMarkTarget() == opponent) ++n;
    }
    return n;
}

// The mark is stored only on the marker's side, so it is found by searching the covers. With
// several markers the first in team order is returned.
Player* TeamMarking::FindMarker(const Player* opponent) const {
    if (!opponent || !m_pTeam) return nullptr;
    for (int32_t i = 0; i < m_pTeam->GetPlayerCount(); ++i) {
        Player* player = m_pTeam->GetPlayer(i);
        const DefensiveCover* cover = player->GetDefensiveCover();
        if (cover && cover->GetMarkTarget() == opponent) return player;
    }
    return nullptr;
}

// Picks the highest cover rating among fresh entries only, so the answer depends on which covers
// RefreshRecord last kept. freeOnly leaves out players who already mark somebody.
Player* TeamMarking::FindBestCover(const Player* opponent, const Player* exclude, bool freeOnly) const {
    const int32_t index = GetOpponentIndex(opponent);
    if (index < 0 || !m_pTeam) return nullptr;
    Player* best = nullptr;
    float bestRating = 0.0f;
    for (int32_t i = 0; i < m_pTeam->GetPlayerCount(); ++i) {
        Player* player = m_pTeam->GetPlayer(i);
        const DefensiveCover* cover = player->GetDefensiveCover();
        if (player == exclude || !cover || (freeOnly && cover->GetMarkTarget())) continue;
        const DefensiveCover::Entry& entry = cover->GetEntry(index);
        if (!entry.fresh) continue;
        // The first candidate is taken whatever his rating, so the starting 0 is never a minimum;
        // on a tie the earlier player stays.
        if (!best || entry.cover > bestRating) best = player, bestRating = entry.cover;
    }
    return best;
}

// The danger a man must exceed, falling as the time t without the ball grows from c to b. With a =
// 0, r = 0.4 and t = 45: d = 15 / 30 = 0.5, the bracket is 0.4 + 0.6 * 0.5 = 0.7, and the result
// 0.7 - 0.525 = 0.175. A higher a starts the fall sooner; at r = 1 time has no effect.
float TeamMarking::ComputeThreshold(float a, float t, float r) {
    const float c = 30.0f - 10.0f * a;
    const float b = 60.0f - 20.0f * a;
    float d;
    if (b - c <= 1e-5f)
        d = t < c ? 0.0f : 1.0f;
    else
        d = (Clamp(t, c, b) - c) / (b - c);
    return 0.7f - (r + (1.0f - r) * d) * 0.75f;
}

// The weights add up to 1. Goal distance 34 and a gap of 14 short of the line both score 0.8; with
// skill 0.5 that is 0.16 + 0.32 + 0.05 = 0.53, or 0.83 for the key attacker. Being beyond the line
// scores the full 0.4 however large the gap.
float TeamMarking::ComputeDanger(float goalDistance, float offsideGap, bool beyondLine, float skill, bool key) {
    const float goal = 1.0f - (Clamp(goalDistance, 25.0f, 70.0f) - 25.0f) / 45.0f;
    const float line = beyondLine ? 1.0f : 1.0f - (Clamp(std::fabs(offsideGap), 5.0f, 50.0f) - 5.0f) / 45.0f;
    return 0.2f * goal + 0.4f * line + 0.1f * skill + 0.3f * (key ? 1.0f : 0.0f);
}

float TeamMarking::ComputeDanger(const Player* opponent) const {
    const bool key = opponent == m_pKeyAttacker;
    // A keeper in his possession activity is never rated, even as key attacker; any other keeper
    // is rated only while he is the key attacker.
    if (IsA(opponent, CLASS_PRKEEPERPOSSESSOR) || (opponent->IsKeeper() && !key)) return -1.0f;
    const int32_t i = GetOpponentIndex(opponent);
    // The distance comes from the record, so RefreshGeometry must have run first for it to be
    // current.
    const float goalDistance = i < 0 ? 0.0f : m_records[i].goalDistance;
    // Beyond the line means nearer this team's goal than the line.
    const float line = m_pTeam->GetAttackingness().GetOffsideLine();
    const float s = formation::SideSign(m_pTeam);
    const float gap = opponent->GetPosition().x - line;
    static constexpr int32_t kSkills[5] = {15, 9, 16, 10, 5};
    float skill = 0.0f;
    for (int32_t ability : kSkills) skill += GetBaseAbility(opponent, ability, 0.5f);
    return ComputeDanger(goalDistance, gap, s * gap > 0.0f, skill / 5.0f, key);
}

// Updates the danger alone; covers and markers are left as they are, unlike RefreshRecord.
void TeamMarking::RefreshDanger(const Player* opponent) {
    const int32_t i = GetOpponentIndex(opponent);
    if (i >= 0) m_records[i].danger = ComputeDanger(opponent);
}

void TeamMarking::RefreshGeometry() {
    const float s = formation::SideSign(m_pTeam);
    const Vector3 goal(s * 0.5f * formation::PitchLength(), 0.0f, 0.0f, 1.0f);
    for (int32_t i = 0; i < m_count; ++i) {
        OpponentRecord& record = m_records[i];
        const Vector3 at = record.player->GetPosition();
        const Vector3 toGoal(goal.x - at.x, 0.0f, goal.z - at.z, 0.0f);
        record.goalDistance = toGoal.Length();
        record.toGoal = toGoal.Normalised();
    }
}

// The opponents' ball player if they have one, otherwise their nearest man to the ball.
Player* TeamMarking::ChooseKeyAttacker() const {
    Team* opponents = m_pTeam->GetOpponent();
    if (!opponents) return nullptr;
    if (Player* onBall = opponents->GetBallPlayer()) return onBall;
    return FindNearestTeamPlayer(opponents->GetIndex(), formation::BallPosition(), false);
}

// Runs once per BeginFrame. The geometry is refreshed for all opponents, but covers are reassessed
// for just one of them per frame, plus a new key attacker.
void TeamMarking::Update() {
    if (!m_started || m_updated || !m_pTeam) return;
    Team* opponents = m_pTeam->GetOpponent();
    if (opponents && opponents->GetPlayerCount() != m_count) SyncPlayers();
    if (m_count <= 0 || m_pTeam->GetPlayerCount() <= 0) return;
    RefreshGeometry();
    // During a set piece only the geometry and the counters move on; threshold, key attacker and
    // markers are left alone.
    if (!m_setPiece) {
        Player* previous = m_pKeyAttacker;
        m_pKeyAttacker = ChooseKeyAttacker();
        // With human controllers a is fixed at 0.67, so the threshold starts to fall at t = 23.3
        // and is lowest from 46.6.
        const float a = m_pTeam->HasHumanControllers() ? 0.67f : float(GetMatchSkillLevel()) / 3.0f;
        const float t = GetAiTime() - m_lastPossessionTime;
        m_threshold = ComputeThreshold(a, t, m_pTeam->GetAttackingness().GetDefensiveRating());
        m_secondValue = 0.8f;
        // A new key attacker is refreshed at once rather than waiting for his turn, since the key
        // share adds 0.3 to his danger.
        if (m_pKeyAttacker != previous) {
            const int32_t key = GetOpponentIndex(m_pKeyAttacker);
            if (key >= 0) RefreshRecord(key);
        }
        // SyncPlayers may have shortened the list since the last turn, so the index is checked
        // before use.
        if (m_roundRobin >= m_count) m_roundRobin = 0;
        RefreshRecord(m_roundRobin);
        m_roundRobin = (m_roundRobin + 1) % m_count;
    }
    m_counter = (m_counter + 1) % 11;
    m_updated = 1;
}

// Rebuilds one opponent's danger and decides which covers hold a fresh assessment of him. Those
// entries are what FindBestCover and AllocateMarker choose from.
void TeamMarking::RefreshRecord(int32_t index) {
    if (index < 0 || index >= m_count || !m_pTeam) return;
    Player* opponent = m_records[index].player;
    const float danger = ComputeDanger(opponent);
    m_records[index].danger = danger;
    const int32_t own = m_pTeam->GetPlayerCount();
    for (int32_t i = 0; i < own; ++i)
        if (DefensiveCover* cover = m_pTeam->GetPlayer(i)->GetDefensiveCover()) cover->Forget(index);
    bool assessed[kMaxPlayers] = {};
    // Players already marking him are reassessed down to threshold - kBand, while new covers need
    // threshold + kBand. The gap keeps a danger hovering near the threshold from switching markers
    // on and off.
    if (danger > m_threshold - kBand)
        for (int32_t i = 0; i < own; ++i) {
            DefensiveCover* cover = m_pTeam->GetPlayer(i)->GetDefensiveCover();
            if (cover && cover->GetMarkTarget() == opponent) {
                cover->Assess(opponent);
                assessed[i] = true;
            }
        }
    if (danger <= m_threshold + kBand) return;
    // Everyone with a cover is rated for him; the best three (all but one
    // in a team of fewer than four) keep a fresh assessment.
    int32_t order[kMaxPlayers];
    float rating[kMaxPlayers] = {};
    int32_t n = 0;
    for (int32_t i = 0; i < own; ++i) {
        DefensiveCover* cover = m_pTeam->GetPlayer(i)->GetDefensiveCover();
        if (!cover) continue;
        float value = 0.0f;
        const bool keep = assessed[i];
        // Assess is called here just for the rating; the entry is forgotten again unless the
        // player is a current marker, so that only the chosen few end up fresh.
        cover->Assess(opponent, nullptr, &value);
        if (!keep) cover->Forget(index);
        rating[i] = value;
        int32_t at = n++;
        // Insertion sort, best rating first. Ratings 0.4, 0.9, 0.4 give the order 1, 0, 2: equal
        // ratings stay in team order.
        while (at > 0 && rating[order[at - 1]] < value) {
            order[at] = order[at - 1];
            --at;
        }
        order[at] = i;
    }
    const int32_t best = own < 4 ? own - 1 : 3;
    for (int32_t k = 0; k < n && k < best; ++k)
        if (!assessed[order[k]]) m_pTeam->GetPlayer(order[k])->GetDefensiveCover()->Assess(opponent);
    if (!FindMarker(opponent)) AllocateMarker(index);
}

// Gives the opponent a marker from the fresh covers, in the two defending phase modes only.
// Players with a controller are passed over, so this never assigns a mark to them.
void TeamMarking::AllocateMarker(int32_t index) {
    if (!ms_enabled) return;
    TeamFormation* formation = m_pTeam->GetFormation();
    const int32_t mode = formation ? formation->GetPhaseMode() : -1;
    if (mode != kNormalDefend && mode != kFullDefend) return;
    Player* opponent = m_records[index].player;
    const bool key = opponent == m_pKeyAttacker;
    DefensiveCover* chosen = nullptr;
    float best = 0.0f;
    for (int32_t i = 0; i < m_pTeam->GetPlayerCount(); ++i) {
        Player* player = m_pTeam->GetPlayer(i);
        DefensiveCover* cover = player->GetDefensiveCover();
        if (!cover || player->GetController()) continue;
        const DefensiveCover::Entry& entry = cover->GetEntry(index);
        if (!entry.fresh || !cover->MayMark(opponent)) continue;
        // A player in this activity may be taken off it only for the key attacker.
        if (!key && IsA(player, CLASS_PRPWBMARKER)) continue;
        // A player who already marks someone is switched only if his need for the new man is
        // strictly greater than for the present one.
        if (Player* target = cover->GetMarkTarget())
            if (target == opponent || cover->GetNeed(target) >= entry.need) continue;
        if (!chosen || entry.cover > best) chosen = cover, best = entry.cover;
    }
    if (!chosen) return;
    if (key)
        chosen->TakeByComputerRule(opponent);
    else
        chosen->TakeByOtherRule(opponent, DefensiveCover::kModeOther);
}

// Frees the opponent for the asking cover by releasing the current marker with the least need. It
// sets no mark for the asker; true only tells the caller that the release happened.
bool TeamMarking::TakeOver(DefensiveCover& cover, Player* opponent) {
    DefensiveCover* weakest = nullptr;
    float weakestNeed = 0.0f;
    for (int32_t i = 0; i < m_pTeam->GetPlayerCount(); ++i) {
        DefensiveCover* other = m_pTeam->GetPlayer(i)->GetDefensiveCover();
        if (!other || other == &cover || other->GetMarkTarget() != opponent || !other->MayMark(opponent)) continue;
        const float need = other->GetNeed(opponent);
        if (!weakest || need < weakestNeed) weakest = other, weakestNeed = need;
    }
    // Equal needs leave the present marker in place, which stops two players from trading the same
    // man back and forth.
    if (!weakest || !(cover.GetNeed(opponent) > weakestNeed)) return false;
    weakest->Release(opponent);
    return true;
}

// Compares the asking cover with the neediest other marker of this opponent who is in the
// defending shape, fresh and allowed to mark. True means that the other marker holds the closer
// role; false means there is none or the asker's need is greater.
bool TeamMarking::TestPwbShape(DefensiveCover& cover, Player* opponent) {
    DefensiveCover* strongest = nullptr;
    float strongestNeed = 0.0f;
    for (int32_t i = 0; i < m_pTeam->GetPlayerCount(); ++i) {
        Player* player = m_pTeam->GetPlayer(i);
        DefensiveCover* other = player->GetDefensiveCover();
        const FormationPosition* position = player->GetFormationPos();
        if (!other || other == &cover || other->GetMarkTarget() != opponent) continue;
        if (!position || position->GetShape() != kShapeDefending) continue;
        if (!other->IsFresh(opponent) || !other->MayMark(opponent)) continue;
        const float need = other->GetNeed(opponent);
        if (!strongest || need > strongestNeed) strongest = other, strongestNeed = need;
    }
    if (!strongest) return false;
    // A tie goes to the other marker. The mode is checked first so that an unchanged mark is not
    // set again.
    if (!(strongestNeed < cover.GetNeed(opponent))) {
        if (strongest->GetMarkingMode() != DefensiveCover::kModeClosePwb)
            strongest->SetMarkTarget(opponent, DefensiveCover::kModeClosePwb);
        return true;
    }
    if (strongest->GetMarkingMode() != DefensiveCover::kModeKey)
        strongest->SetMarkTarget(opponent, DefensiveCover::kModeKey);
    return false;
}

// Returns the opponent on the ball or, with no owner, the one due to receive it. When this team
// owns the ball the receiver is not consulted, and keepers holding or releasing it are excluded.
Player* TeamMarking::FindPressableCarrier() const {
    Player* carrier = BallOwner();
    if (!carrier) carrier = AsPlayer(GameServices::BallPlay().GetReceptionWinner());
    if (!carrier || carrier->GetTeam() == m_pTeam) return nullptr;
    if (IsA(carrier, CLASS_PRKEEPERPOSSESSOR) || IsA(carrier, CLASS_PAKEEPERAIRPASS) ||
        IsA(carrier, CLASS_PAKEEPERGROUNDPASS) || IsA(carrier, CLASS_PAKEEPERCROSSCATCH))
        return nullptr;
    return carrier;
}

// Keeps one teammate pressing the carrier while the request is held. The choice sticks as long as
// the carrier is the same; letting go or losing the carrier clears it.
void TeamMarking::RequestDefensiveAssist(bool held) {
    Player* carrier = held ? FindPressableCarrier() : nullptr;
    if (!carrier) {
        m_pAssister = nullptr;
        m_pAssistCarrier = nullptr;
        return;
    }
    if (carrier != m_pAssistCarrier) m_pAssister = nullptr;
    m_pAssistCarrier = carrier;
    if (!m_pAssister) {
        Player* winner = AsPlayer(GameServices::BallPlay().GetReceptionWinner());
        // An opposing receiver is pressed where he stands, not where the ball still is.
        const Vector3 press = winner && winner->GetTeam() != m_pTeam ? winner->GetPosition() : formation::BallPosition();
        const float s = formation::SideSign(m_pTeam);
        const Vector3 goal(s * 0.5f * formation::PitchLength(), 0.0f, 0.0f, 1.0f);
        const Vector3 way = Vector3(goal.x - press.x, 0.0f, goal.z - press.z, 0.0f).Normalised();
        float best = 0.0f;
        for (int32_t i = 0; i < m_pTeam->GetPlayerCount(); ++i) {
            Player* player = m_pTeam->GetPlayer(i);
            if (!player->IsFreeForDuty()) continue;
            const Vector3 at = player->GetPosition();
            const Vector3 to = Vector3(at.x - press.x, 0.0f, at.z - press.z, 0.0f).Normalised();
            // Both vectors have unit length, so the dot product is the cosine of the angle. With
            // the press point at the origin and the goal along +x, a man at (3, 10) scores 0.29
            // and qualifies; one at (2, 10) scores 0.20 and does not.
            if (!(to.Dot(way) > kAssistCone)) continue;
            const float d = GroundDistance(at, press);
            if (!m_pAssister || d < best) m_pAssister = player, best = d;
        }
        if (!m_pAssister) return;
        m_assistTime = GetAiTime();
    }
    // A player with a controller is not given the mark; clearing him makes the next held request
    // choose again.
    if (m_pAssister->GetController()) {
        m_pAssister = nullptr;
        return;
    }
    DefensiveCover* cover = m_pAssister->GetDefensiveCover();
    // The mark is set only when target or mode differs, so repeated requests do not restart it.
    if (cover && cover->MayMark(carrier) &&
        (cover->GetMarkTarget() != carrier || cover->GetMarkingMode() != DefensiveCover::kModeAssist))
        cover->SetMarkTarget(carrier, DefensiveCover::kModeAssist);
}

}  // namespace Ai
