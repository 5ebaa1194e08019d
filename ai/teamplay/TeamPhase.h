#pragma once
// A team's phase of play and how many players each formation line holds.
// The phase tracker moves the team between normal and full attack and
// normal and full defend; the "FormationThird" tables give the players per
// line for the all-out strategies and the full phases; the line balancer
// moves one player at a time between lines to meet those numbers. Both live
// in the team formation, which runs them first in its update.
#include <cstdint>

class XmlNode;

namespace Ai {

class Player;
class Team;
class TeamFormation;

enum : int32_t {
    kPhaseNone = -1,
    kPhaseNormalAttack = 0,
    kPhaseFullAttack = 1,
    kPhaseNormalDefend = 2,
    kPhaseFullDefend = 3,
};

inline bool IsAttackingPhase(int32_t mode) { return mode == kPhaseNormalAttack || mode == kPhaseFullAttack; }

// The section reader of "FormationThird": six tables of three integers
// (defence, midfield, attack).
void ReadFormationThird(XmlNode* section, const char* name);
// The players a line (0 defence, 1 midfield, 2 attack) should hold for the
// strategy (0..5) and phase mode; `managementCount` where no table applies.
int32_t GetWantedPlayersInLine(int32_t strategy, int32_t mode, int32_t line, int32_t managementCount);
// Table t (0..5 in the section's order: all-out attack full and normal
// attack, all-out defend full and normal defend, normal strategy full attack
// and full defend), line 0..2; -1 until read.
int32_t GetFormationThirdValue(int32_t table, int32_t line);
// The key of table t and line l, e.g. "NumInLine_AllOutAttack_FullAttack_Defence".
const char* GetFormationThirdKey(int32_t table, int32_t line);
constexpr int32_t kFormationThirdTables = 6;

class PhaseTracker {
public:
    // Transition times of a group change.
    static constexpr float kImmediate = 1.0f;
    static constexpr float kDelayedToAttack = 2.0f;
    static constexpr float kDelayedToDefence = 2.5f;

    void Bind(Team* team) { m_pTeam = team; }
    // Mode -1 (nothing happens in normal play until a routine sets it).
    void Reset();
    // First in every formation update, at its set-up and on entering a
    // routine team role.
    void Update();

    int32_t GetMode() const { return m_mode; }
    bool IsAttacking() const { return IsAttackingPhase(m_mode); }
    float GetDecisionTime() const { return m_decisionTime; }
    float GetGroupChangeTime() const { return m_groupChangeTime; }
    float GetTransitionTime() const { return m_transitionTime; }

    // The two switch tests (for a team in or out of possession).
    bool TestSwitchToAttack() const;
    bool TestSwitchToDefence() const;
    static float GetDelayBeforeAttacking(int32_t strategy);
    static float GetDelayBeforeDefending(int32_t strategy);

private:
    void ChangeGroup(int32_t mode, float transition, float now);
    void UpdateFullOrNormal(float now);
    // The ball's distance from the team's own goal line.
    float GetBallDistanceFromOwnGoal() const;

    Team* m_pTeam = nullptr;
    int32_t m_mode = kPhaseNone;
    float m_decisionTime = -9.0e20f;
    float m_groupChangeTime = -9.0e20f;
    float m_transitionTime = kImmediate;
};

class LineBalancer {
public:
    // Switched on; tests turn it off.
    static bool ms_enabled;

    void Bind(TeamFormation* formation) { m_pFormation = formation; }
    // Second in every formation update.
    void Step();
    float GetNextStepTime() const { return m_nextStepTime; }

    // The player line `line` gives up to the line in front (up) or behind;
    // null when nobody is bound to formation duty there.
    Player* ChoosePlayerToMoveUp(int32_t line) const;
    Player* ChoosePlayerToMoveBack(int32_t line) const;

private:
    void BalanceAttackLine();
    void BalanceDefenceLine();

    TeamFormation* m_pFormation = nullptr;
    float m_nextStepTime = 0.0f;
};

}  // namespace Ai
