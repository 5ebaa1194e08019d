#pragma once
// A team's phase of play and how many players each formation line holds.
// The phase tracker moves the team between normal and full attack and
// normal and full defend; the "FormationThird" tables give the players per
// line for the all-out strategies and the full phases; the line balancer
// moves one player at a time between lines to meet those numbers. Both live
// in the team formation, which runs them first in its update.
#include <cstddef>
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

// The phase tracker of a team formation.
class TeamPhase {
public:
    // Transition times of a group change.
    static constexpr float kImmediate = 1.0f;
    static constexpr float kDelayedToAttack = 2.0f;
    static constexpr float kDelayedToDefence = 2.5f;

    explicit TeamPhase(TeamFormation* owner = nullptr) : m_pOwner(owner) {}
    // The team whose phase this is: the owner formation's, else the one
    // bound here (a tracker without a formation, for tests).
    Team* GetTeam() const;
    void BindTeam(Team* team) { m_pTeam = team; }
    // Mode -1 (nothing happens in normal play until a routine sets it).
    void Reset();
    // First in every formation update, at its set-up and on entering a
    // routine team role.
    void Update();

    int32_t GetPhaseMode() const { return m_mode; }
    bool IsAttacking() const { return IsAttackingPhase(m_mode); }
    float GetDecisionTime() const { return m_decisionTime; }
    float GetGroupChangeTime() const { return m_groupChangeTime; }
    // The last group change's transition time D.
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

    TeamFormation* m_pOwner;
    Team* m_pTeam = nullptr;
    int32_t m_mode = kPhaseNone;
    float m_decisionTime = -9.0e20f;
    float m_groupChangeTime = -9.0e20f;
    float m_transitionTime = kImmediate;
};

// Moves one player at a time between the lines of a team formation to meet
// the players-per-line numbers (switched by
// `FormationPosition::ms_lineBalancing`).
class LineBalancer {
public:
    explicit LineBalancer(TeamFormation* owner) : m_pOwner(owner) {}
    // Second in every formation update.
    void Step();
    TeamFormation* GetOwner() const { return m_pOwner; }
    float GetNextStepTime() const { return m_nextStepTime; }

    // The player line `line` gives up to the line in front (up) or behind;
    // null when nobody there is bound to formation duty.
    Player* ChoosePlayerToMoveUp(int32_t line) const;
    Player* ChoosePlayerToMoveBack(int32_t line) const;

private:
    void BalanceAttackLine();
    void BalanceDefenceLine();

    TeamFormation* m_pOwner;
    float m_nextStepTime = 0.0f;
};

// At a kick-off: one line with the team's formation (players per line),
// phase mode and the six line depths (attacking then defending shape,
// defence to attack).
void LogKickOffShape(Team& team);

}  // namespace Ai
