#pragma once
// What team play asks about a team in the current frame: its players ranked
// by distance from the ball, its deepest and most advanced players, its
// offside line and how defensively it should play (`TeamAttackingness`, one
// per team), and the distances between the two sides' players
// (`OpponentDistanceTable`, one for the match). Both are computed on their
// first use in a frame; their entries come from the AI heap and are freed and
// made again every frame.
#include <cstddef>
#include <cstdint>

#include "ai/teamplay/TeamAssessments.h"
#include "core/Vector3.h"

namespace Ai {

class Player;
class Team;

// A list of {value, player} entries computed on first use. A keyed lookup
// answers the value of the first entry of that player, 9e20 for none.
class LazyTable {
public:
    static constexpr float kAbsent = 9.0e20f;
    static constexpr int32_t kMaxEntries = 22;

    struct Entry {
        float value;
        Player* player;
    };

    LazyTable() = default;
    virtual ~LazyTable();
    LazyTable(const LazyTable&) = delete;
    LazyTable& operator=(const LazyTable&) = delete;

    float GetValue(const Player* player);
    int32_t GetCount();
    // The player of entry i in the table's order, null past the end.
    Player* GetEntry(int32_t index);
    float GetEntryValue(int32_t index);
    bool IsComputed() const { return m_computed; }
    // The next question computes afresh.
    void MarkStale() { m_computed = false; }

protected:
    virtual void Compute() = 0;
    void EnsureComputed();
    void FreeEntries();
    // Entries beyond kMaxEntries are dropped.
    void AddEntry(float value, Player* player);
    // Nearest (smallest value) first; equal values keep their order.
    void SortEntries();
    void SetComputed() { m_computed = true; }
    int32_t GetEntryCountNoCompute() const { return m_count; }
    Entry* GetEntryRecord(int32_t index) const { return m_pEntries[index]; }

private:
    Entry* m_pEntries[kMaxEntries] = {};
    int32_t m_count = 0;
    bool m_computed = false;
};

class TeamAttackingness : public LazyTable {
public:
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    explicit TeamAttackingness(Team* team);
    ~TeamAttackingness() override = default;

    // Once a frame (the team's pre-update): every player gets a fresh entry
    // and the next question recomputes.
    void Rebuild();

    // The team's offside line: its own goal line in a corner, throw-in or
    // goal kick; otherwise the second-deepest player's x, or the ball's when
    // the ball is deeper, clamped to the pitch and never beyond halfway.
    // Asked for the second-deepest player it is the line the third-deepest
    // holds; for the deepest the cached line.
    float GetOffsideLine(const Player* excluded = nullptr);
    float GetSecondDeepestX();
    float GetMostAdvancedX();
    // 0 the deepest, 1 the second, 2 the third; null when there is none.
    Player* GetDeepest(int32_t rank);
    Player* GetMostAdvanced();
    // In ball-distance order: the first player neither human-controlled nor
    // a goalkeeper (for a computer side simply the nearest); the first
    // human-controlled player (null for a computer side).
    Player* GetFirstCpuPlayer();
    Player* GetFirstUserPlayer();
    // 0..1: how defensively the team should play.
    float GetDefensiveRating();
    // The last rating worked out, without working out a new one.
    float GetRatedDefensiveRating() const { return m_defensiveRating; }
    float GetLastRatingTime() const { return m_ratingTime; }
    Team* GetTeam() const { return m_pTeam; }

    AttackingAttackingnessAssessment& GetAttackingAssessment() { return m_attacking; }
    DefensiveAttackingnessAssessment& GetDefensiveAssessment() { return m_defensive; }

    // The line worked out for the given exclusion, without the cache.
    float ComputeOffsideLine(const Player* excluded);

protected:
    void Compute() override;

private:
    void Rate();

    Team* m_pTeam;
    Player* m_pDeepest[3] = {nullptr, nullptr, nullptr};
    Player* m_pMostAdvanced = nullptr;
    float m_offsideLine = 0.0f;
    float m_defensiveRating = 0.5f;
    DefensiveAttackingnessAssessment m_defensive;
    AttackingAttackingnessAssessment m_attacking;
    float m_ratingTime = -9.0e20f;
    int32_t m_ratedGoals = 0;
    int32_t m_ratedMissing = 0;
};

// The players of both sides ranked by distance from the ball, and the
// distance between every home and away player.
class OpponentDistanceTable : public LazyTable {
public:
    static OpponentDistanceTable* m_pInstance;
    static void Create();
    static void Destroy();
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    static constexpr int32_t kSide = 11;

    OpponentDistanceTable() = default;
    ~OpponentDistanceTable() override = default;

    // Per frame and on line-up changes: the table is cleared and the list
    // made again at the next question.
    void Reset();
    // A player's distance from the ball (9e20 for one not listed).
    float GetBallDistance(const Player* player) { return GetValue(player); }
    // The nearest player of the other side and his distance (9e20 and null
    // without one). Scans the other side from its last player to its first;
    // a tie keeps the later player.
    Player* FindNearestOpponent(const Player* player, float* distance = nullptr);
    // The distance between home player i and away player j (indices in
    // their teams); 9e20 out of range.
    float GetDistance(int32_t homeIndex, int32_t awayIndex);
    int32_t GetResetCount() const { return m_resets; }

protected:
    void Compute() override;

private:
    float m_table[kSide][kSide] = {};
    int32_t m_resets = 0;
};

// The player of the team (by index) nearest to the point on the ground,
// optionally only among those free for a duty (neither a goalkeeper nor
// human-controlled); null for an empty team.
Player* FindNearestTeamPlayer(int32_t teamIndex, const Vector3& point, bool availableOnly);
// The players of the team within the radius of the point (on the ground),
// in team order, with their positions; answers how many (at most max).
int32_t FindTeamPlayersWithin(int32_t teamIndex, const Vector3& point, float radius, Player** players,
                              Vector3* positions, int32_t max);

}  // namespace Ai
