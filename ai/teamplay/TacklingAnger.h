#pragma once
// Two small pieces beside the tackle logic. The tackling-anger assessment
// gives every player with a tackle brain an anger value from how hard the
// opposing side has been tackling and fouling, scaled by his composure and
// the match length; each team keeps the list of those players. The contest
// pair (TacklingAnger) makes two opponents who run into each other at close
// range contest with a dedicated motion, aimed at each other, while the
// first of them stays the ball's winner.
#include <cstdint>

#include "ai/framework/Assessment.h"
#include "core/Vector3.h"

class XmlNode;

namespace Ai {

class Player;

// Rated over five curves: the opponents' block, hook, slide and deliberate
// foul attempts and their fouls.
class TacklingAngerAssessment : public Assessment {
public:
    static constexpr int32_t kCurveCount = 5;
    ResponseCurve* const* GetCurves() const override;
    // The opposing side's match statistics by type (0 block, 1 hook, 2 slide
    // attempts, 3 deliberate-foul attempts, 4 fouls); 0 for any other type
    // or without a player.
    float GetInput(int32_t type) const override;
    float GetVarianceFactor(int32_t index) const override {
        (void)index;
        return 0.0f;
    }
    // (1 + Composure / 100) x (the match-length option x 0.2).
    float GetScale() const;
    // The anger of the player: the curves' combined rating times the scale.
    float Assess(Player* player);
    Player* GetPlayer() const { return m_pPlayer; }

private:
    Player* m_pPlayer = nullptr;
};
void ReadTacklingAnger(XmlNode* section, const char* name, const char* file = nullptr);

// The team's players registered by their tackle brains, in creation order.
class TeamTacklingAnger {
public:
    TeamTacklingAnger() = default;
    ~TeamTacklingAnger() { Clear(); }
    TeamTacklingAnger(const TeamTacklingAnger&) = delete;
    TeamTacklingAnger& operator=(const TeamTacklingAnger&) = delete;

    // Room for count players (the array grows past it when needed).
    void Reserve(int32_t count);
    // Appends the player and assesses him: the result is his anger value.
    void Add(Player* player);
    // Takes him out, keeping the order, and sets his anger value to 0.
    void Remove(Player* player);
    // Forgets every player and frees the array.
    void Clear();
    int32_t GetCount() const { return m_count; }
    Player* GetPlayer(int32_t index) const { return index >= 0 && index < m_count ? m_pPlayers[index] : nullptr; }
    TacklingAngerAssessment& GetAssessment() { return m_assessment; }

private:
    Player** m_pPlayers = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    TacklingAngerAssessment m_assessment;
};

// The contest of two opponents who ran into each other.
class TacklingAnger {
public:
    static TacklingAnger& GetInstance();
    TacklingAnger() { Reset(); }
    // No players, inactive.
    void Reset();
    // 1 when (first, second) is the pair: while active exactly the recorded
    // pair in that order; when inactive two opponents that pass the
    // contest's start test become the pair (their motion plans contest,
    // each aimed at the other).
    int32_t TryStart(Player* first, Player* second);
    // Once a frame: keeps the pair while the first player is the
    // reception's winner and the keep test holds, else stops it.
    void Update();
    // Both players' plans end the contest; the pair is cleared.
    void Stop();
    Player* GetFirst() const { return m_pFirst; }
    Player* GetSecond() const { return m_pSecond; }
    bool IsActive() const { return m_active != 0; }
    // Whether the two are the active pair, in either order.
    bool IsPair(const Player* a, const Player* b) const;

    // The contest test: within 0.84 m (start) or 1.1 m (keep), both moving
    // and heading more than 60 degrees apart.
    static bool TestContest(const Player* a, const Player* b, bool keep);
    // The same on positions and ground velocities.
    static bool TestContestMotion(const Vector3& positionA, const Vector3& velocityA, const Vector3& positionB,
                                  const Vector3& velocityB, bool keep);

private:
    Player* m_pFirst = nullptr;
    Player* m_pSecond = nullptr;
    int32_t m_active = 0;
};

}  // namespace Ai
