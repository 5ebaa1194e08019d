/*
 * Keeps match geometry that is worked out only when somebody asks for it: each team's players
 * sorted by distance to the ball with its deepest men, offside line and defensive rating, and the
 * distances between opponents. Getters call EnsureComputed, which runs Compute once and serves
 * stored values until the table is marked stale. The opponent table builds its list from both
 * teams' rankings, so computing it brings those up to date first. The free functions at the end
 * measure directly and store nothing.
 */
#include "ai/teamplay/TeamSituation.h"

#include <cmath>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"

namespace Ai {

namespace {

// s: +1 when the team's own goal lies at the positive end of the length.
float OwnGoalSign(const Team& team) { return team.GetPitchEnd() == 1 ? 1.0f : -1.0f; }

float PitchLength() { return Pitch::m_pInstance ? Pitch::m_pInstance->GetLength() : 103.8037f; }

// Returns false and leaves the output untouched when there is no game, so callers must test the
// result before using the point.
bool BallPosition(Vector3& out) {
    const Game* game = Game::m_pInstance;
    if (!game) return false;
    const BallVec b = game->GetBall().GetPhysics().GetPosition();
    out = Vector3(b.x, b.y, b.z, 1.0f);
    return true;
}

// Height is left out: a ball 3 m above a player's position is at distance 0 from him.
float GroundDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

int32_t CurrentStateId() { return Game::m_pInstance ? Game::m_pInstance->GetStateId() : 0; }

}  // namespace

// ---- Lazy table ----

LazyTable::~LazyTable() { FreeEntries(); }

// Frees the entry records, not the players they point to. It does not touch the computed flag, so
// outside Compute it is followed by MarkStale.
void LazyTable::FreeEntries() {
    for (int32_t i = 0; i < m_count; ++i) {
        FreeOnAiHeap(m_pEntries[i]);
        m_pEntries[i] = nullptr;
    }
    m_count = 0;
}

void LazyTable::AddEntry(float value, Player* player) {
    // A full table silently drops further players, which keeps the write below inside the array.
    if (m_count >= kMaxEntries) return;
    Entry* entry = static_cast<Entry*>(AllocateOnAiHeap(sizeof(Entry)));
    entry->value = value;
    entry->player = player;
    m_pEntries[m_count++] = entry;
}

void LazyTable::SortEntries() {
    // Insertion sort: at most 22 entries, and stable.
    for (int32_t i = 1; i < m_count; ++i) {
        Entry* entry = m_pEntries[i];
        int32_t at = i;
        // The strict comparison leaves equal values in their earlier order. For 5, 3, 4 the 3
        // moves before the 5, then the 4 passes the 5 and stops at the 3.
        while (at > 0 && m_pEntries[at - 1]->value > entry->value) {
            m_pEntries[at] = m_pEntries[at - 1];
            --at;
        }
        m_pEntries[at] = entry;
    }
}

void LazyTable::EnsureComputed() {
    if (m_computed) return;
    // The flag is set only after Compute returns, so Compute must not use this table's own
    // computing getters: they would come back here and recurse without end. That is why the
    // NoCompute accessors are used inside it.
    Compute();
    m_computed = true;
}

float LazyTable::GetValue(const Player* player) {
    EnsureComputed();
    for (int32_t i = 0; i < m_count; ++i)
        if (m_pEntries[i]->player == player) return m_pEntries[i]->value;
    return kAbsent;
}

int32_t LazyTable::GetCount() {
    EnsureComputed();
    return m_count;
}

Player* LazyTable::GetEntry(int32_t index) {
    EnsureComputed();
    // The index is a place in the sorted list, not a player's number in his team. For a team's
    // ranking, 0 is the player nearest the ball.
    return index >= 0 && index < m_count ? m_pEntries[index]->player : nullptr;
}

float LazyTable::GetEntryValue(int32_t index) {
    EnsureComputed();
    return index >= 0 && index < m_count ? m_pEntries[index]->value : kAbsent;
}

// ---- Team attackingness ----

void* TeamAttackingness::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void TeamAttackingness::operator delete(void* p) { FreeOnAiHeap(p); }

TeamAttackingness::TeamAttackingness(Team* team) : m_pTeam(team) {}

// Lists the current players with placeholder values of 0 and drops the stored player pointers,
// which may name men no longer in the line-up. The next getter does the real computation.
void TeamAttackingness::Rebuild() {
    FreeEntries();
    if (m_pTeam)
        for (int32_t i = 0; i < m_pTeam->GetPlayerCount(); ++i) AddEntry(0.0f, m_pTeam->GetPlayer(i));
    m_pDeepest[0] = m_pDeepest[1] = m_pDeepest[2] = nullptr;
    m_pMostAdvanced = nullptr;
    MarkStale();
}

void TeamAttackingness::Compute() {
    // A table not rebuilt since the line-up changed lists the players anew.
    if (m_pTeam && GetEntryCountNoCompute() != m_pTeam->GetPlayerCount()) {
        // Only the counts are compared, so a swap that leaves the number of players equal does not
        // get here and needs a Rebuild.
        FreeEntries();
        for (int32_t i = 0; i < m_pTeam->GetPlayerCount(); ++i) AddEntry(0.0f, m_pTeam->GetPlayer(i));
    }
    m_pDeepest[0] = m_pDeepest[1] = m_pDeepest[2] = nullptr;
    m_pMostAdvanced = nullptr;
    if (!m_pTeam) {
        SetComputed();
        return;
    }
    const float s = OwnGoalSign(*m_pTeam);
    Vector3 ball;
    const bool haveBall = BallPosition(ball);
    // 1.
    float deepest[3] = {-9.0e20f, -9.0e20f, -9.0e20f};
    // Starts at the own goal line, so a player standing on or behind that line is never the most
    // advanced; if all do, the pointer stays null.
    float advanced = PitchLength() / 2.0f;
    for (int32_t i = 0; i < GetEntryCountNoCompute(); ++i) {
        Entry* entry = GetEntryRecord(i);
        Player* player = entry->player;
        const Vector3& at = player->GetPosition();
        // Without a ball all values are 0, and the stable sort then keeps the entries in the order
        // they had.
        entry->value = haveBall ? GroundDistance(at, ball) : 0.0f;
        // Depth grows towards the own goal whichever end that is: with s = -1, a player at x = -40
        // has depth 40.
        const float depth = s * at.x;
        for (int32_t rank = 0; rank < 3; ++rank) {
            // Keeps the three deepest in order. Depths 50, 30, 40 arriving in turn give 50, then
            // 50 and 30; the 40 passes over rank 0, pushes the 30 to rank 2 and takes rank 1. On
            // equal depth the earlier player stays ahead, and an empty rank is taken at once.
            if (m_pDeepest[rank] && depth <= deepest[rank]) continue;
            for (int32_t k = 2; k > rank; --k) {
                deepest[k] = deepest[k - 1];
                m_pDeepest[k] = m_pDeepest[k - 1];
            }
            deepest[rank] = depth;
            m_pDeepest[rank] = player;
            break;
        }
        if (depth < advanced) {
            advanced = depth;
            m_pMostAdvanced = player;
        }
    }
    // 2.
    SortEntries();
    // 3.
    ManagementServices& admin = GameServices::Management();
    // Goals of both sides are summed, so a goal at either end raises the figure.
    const int32_t goals = admin.GetGoals(0) + admin.GetGoals(1);
    int32_t missing = 0;
    if (const Game* game = Game::m_pInstance)
        for (int32_t side = 0; side < 2; ++side)
            if (const Team* team = game->GetTeam(side)) missing += team->GetStartingPlayerCount() - team->GetPlayerCount();
    const float now = GetAiTime();
    // The rating is renewed at most about once a second, except that a new goal or a further
    // missing player forces it at once. If one of 11 starters leaves, missing goes from 0 to 1 and
    // Rate runs in this computation.
    if (now - m_ratingTime > 1.0f || goals > m_ratedGoals || missing > m_ratedMissing) {
        m_ratedGoals = goals;
        m_ratedMissing = missing;
        m_ratingTime = now;
        Rate();
    }
    // 4.
    m_offsideLine = ComputeOffsideLine(nullptr);
    SetComputed();
}

void TeamAttackingness::Rate() {
    const Team* opponent = m_pTeam->GetOpponent();
    const float score = m_pTeam->GetFactor() - (opponent ? opponent->GetFactor() : 0.0f);
    const int32_t aggregate = GameServices::Management().GetAggregateGoalDifference(m_pTeam->GetIndex());
    const int32_t mark = Interface::GetPeriodMinuteMark();
    const float minutes = Clock::m_pInstance ? Clock::m_pInstance->GetMinutesFloat() : 0.0f;
    // The share of the period's minute mark already played: 30 minutes of a mark of 45 give 0.67.
    // A mark of 0 gives 0 instead of a division by zero.
    const float elapsed = mark > 0 ? minutes / float(mark) : 0.0f;
    const float difficulty = float(GetMatchSkillLevel()) / 3.0f;
    m_defensiveRating = m_defensive.Rate(score, aggregate, elapsed, difficulty);
}

// Works from the deepest players as already ranked and does not call EnsureComputed, because
// Compute itself calls it. Outside Compute the ranking must be up to date first, as GetOffsideLine
// sees to.
float TeamAttackingness::ComputeOffsideLine(const Player* excluded) {
    if (!m_pTeam) return 0.0f;
    const float s = OwnGoalSign(*m_pTeam);
    const float half = PitchLength() / 2.0f;
    // 1.
    const int32_t state = CurrentStateId();
    // There is no offside directly from these restarts, so the line is put on the own goal line.
    if (state == CLASS_GSCORNER || state == CLASS_GSTHROWIN || state == CLASS_GSGOALKICK) return s * half;
    // 2.
    const Player* second = m_pDeepest[1];
    // If the excluded player is himself the second deepest, the third deepest sets the line in his
    // place.
    const Player* reference = excluded && excluded == second ? m_pDeepest[2] : second;
    float line = reference ? reference->GetPosition().x : 0.0f;
    // 3.
    Vector3 ball;
    // A ball nearer the own goal than the reference player moves the line back to itself: with s =
    // +1, a player at 20 and a ball at 30 give 30.
    if (BallPosition(ball) && s * ball.x > s * line) line = ball.x;
    // 4.
    if (line > half) line = half;
    if (line < -half) line = -half;
    // 5.
    if (line != 0.0f && (line > 0.0f) != (s > 0.0f)) line = 0.0f;
    return line;
}

float TeamAttackingness::GetOffsideLine(const Player* excluded) {
    EnsureComputed();
    // An excluded player outside the two deepest cannot change the line, so the stored value
    // serves for him.
    if (excluded && (excluded == m_pDeepest[0] || excluded == m_pDeepest[1])) return ComputeOffsideLine(excluded);
    return m_offsideLine;
}

float TeamAttackingness::GetSecondDeepestX() {
    EnsureComputed();
    // This is the plain pitch coordinate, not the depth, so its sign depends on the team's end.
    // The huge negative value means there is no such player.
    return m_pDeepest[1] ? m_pDeepest[1]->GetPosition().x : -9.0e20f;
}

float TeamAttackingness::GetMostAdvancedX() {
    EnsureComputed();
    return m_pMostAdvanced ? m_pMostAdvanced->GetPosition().x : -9.0e20f;
}

Player* TeamAttackingness::GetDeepest(int32_t rank) {
    EnsureComputed();
    return rank >= 0 && rank < 3 ? m_pDeepest[rank] : nullptr;
}

Player* TeamAttackingness::GetMostAdvanced() {
    EnsureComputed();
    return m_pMostAdvanced;
}

Player* TeamAttackingness::GetFirstCpuPlayer() {
    EnsureComputed();
    const bool human = m_pTeam && m_pTeam->HasHumanControllers();
    for (int32_t i = 0; i < GetEntryCountNoCompute(); ++i) {
        Player* player = GetEntryRecord(i)->player;
        // The list is sorted by ball distance, so the first match is the nearest. A team without
        // human controllers may return its keeper; otherwise the keeper and controlled players are
        // passed over.
        if (!human) return player;
        if (!player->GetController() && !player->IsKeeper()) return player;
    }
    return nullptr;
}

Player* TeamAttackingness::GetFirstUserPlayer() {
    EnsureComputed();
    if (!m_pTeam || !m_pTeam->HasHumanControllers()) return nullptr;
    for (int32_t i = 0; i < GetEntryCountNoCompute(); ++i) {
        Player* player = GetEntryRecord(i)->player;
        if (player->GetController()) return player;
    }
    return nullptr;
}

float TeamAttackingness::GetDefensiveRating() {
    EnsureComputed();
    return m_defensiveRating;
}

// ---- Opponent distance table ----

OpponentDistanceTable* OpponentDistanceTable::m_pInstance = nullptr;
void* OpponentDistanceTable::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void OpponentDistanceTable::operator delete(void* p) { FreeOnAiHeap(p); }

void OpponentDistanceTable::Create() {
    // Destroying first keeps a second Create from leaking the old table.
    Destroy();
    m_pInstance = new OpponentDistanceTable;
}

void OpponentDistanceTable::Destroy() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

// Empties the list and the distances at once instead of waiting for the next Compute, so no
// pointer to an earlier player remains in the entries.
void OpponentDistanceTable::Reset() {
    FreeEntries();
    for (auto& row : m_table)
        for (float& d : row) d = kAbsent;
    MarkStale();
    ++m_resets;
}

void OpponentDistanceTable::Compute() {
    FreeEntries();
    const Game* game = Game::m_pInstance;
    Team* home = game ? game->GetTeam(0) : nullptr;
    Team* away = game ? game->GetTeam(1) : nullptr;
    // The two sides' ball-distance lists, merged.
    for (Team* team : {home, away}) {
        if (!team) continue;
        // GetCount makes the team's ranking compute itself if it is stale, so the values copied
        // here are current.
        TeamAttackingness& ranking = team->GetAttackingness();
        for (int32_t i = 0; i < ranking.GetCount(); ++i) AddEntry(ranking.GetEntryValue(i), ranking.GetEntry(i));
    }
    SortEntries();
    for (auto& row : m_table)
        for (float& d : row) d = kAbsent;
    // With one side missing the merged list still holds the other side's players, while the
    // distances stay absent.
    if (!home || !away) return;
    // Rows are team 0 and columns team 1, each cut off at kSide; players beyond that have no
    // stored distance.
    const int32_t rows = home->GetPlayerCount() < kSide ? home->GetPlayerCount() : kSide;
    const int32_t columns = away->GetPlayerCount() < kSide ? away->GetPlayerCount() : kSide;
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j)
            m_table[i][j] = GroundDistance(home->GetPlayer(i)->GetPosition(), away->GetPlayer(j)->GetPosition());
}

float OpponentDistanceTable::GetDistance(int32_t homeIndex, int32_t awayIndex) {
    EnsureComputed();
    if (homeIndex < 0 || homeIndex >= kSide || awayIndex < 0 || awayIndex >= kSide) return kAbsent;
    return m_table[homeIndex][awayIndex];
}

Player* OpponentDistanceTable::FindNearestOpponent(const Player* player, float* distance) {
    // Written before the early return, so the caller's variable has a defined value even when no
    // opponent is found.
    if (distance) *distance = kAbsent;
    const Team* team = player ? player->GetTeam() : nullptr;
    const Team* opponents = team ? team->GetOpponent() : nullptr;
    if (!opponents) return nullptr;
    EnsureComputed();
    const bool home = team->GetIndex() == 0;
    // The table was filled by place in the team, so a player's index must equal that place for the
    // right row or column to be read.
    const int32_t own = player->GetIndex();
    Player* nearest = nullptr;
    float best = kAbsent;
    // The search runs from the last player down and replaces only on a smaller distance, so of two
    // equally near opponents the one with the higher index wins.
    for (int32_t j = opponents->GetPlayerCount() - 1; j >= 0; --j) {
        float d = home ? GetDistance(own, j) : GetDistance(j, own);
        // Players past the table's size are measured directly.
        if (d >= kAbsent) d = GroundDistance(player->GetPosition(), opponents->GetPlayer(j)->GetPosition());
        if (!nearest || d < best) {
            nearest = opponents->GetPlayer(j);
            best = d;
        }
    }
    if (distance) *distance = best;
    return nearest;
}

// ---- Team queries ----

namespace {
const Team* TeamByIndex(int32_t index) {
    return Game::m_pInstance && (index == 0 || index == 1) ? Game::m_pInstance->GetTeam(index) : nullptr;
}
}  // namespace

Player* FindNearestTeamPlayer(int32_t teamIndex, const Vector3& point, bool availableOnly) {
    const Team* team = TeamByIndex(teamIndex);
    if (!team) return nullptr;
    Player* nearest = nullptr;
    float best = 0.0f;
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
        Player* player = team->GetPlayer(i);
        // Available means neither the keeper nor under a controller. If that leaves nobody, the
        // result is null.
        if (availableOnly && (player->IsKeeper() || player->GetController())) continue;
        const float d = GroundDistance(player->GetPosition(), point);
        if (!nearest || d < best) nearest = player, best = d;
    }
    return nearest;
}

// Collects players in team order, not by distance, and stops at max, so the nearest may be left
// out when more are in range. A player exactly on the radius counts. Either output array may be
// null; one that is given needs room for max elements.
int32_t FindTeamPlayersWithin(int32_t teamIndex, const Vector3& point, float radius, Player** players,
                              Vector3* positions, int32_t max) {
    const Team* team = TeamByIndex(teamIndex);
    if (!team) return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < team->GetPlayerCount() && count < max; ++i) {
        Player* player = team->GetPlayer(i);
        if (GroundDistance(player->GetPosition(), point) > radius) continue;
        if (players) players[count] = player;
        if (positions) positions[count] = player->GetPosition();
        ++count;
    }
    return count;
}

}  // namespace Ai
