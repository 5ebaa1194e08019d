/*
 * Tracks whether a team is in its attacking or defending group, and in the normal or full form of
 * it, and looks up how many players a line should hold in that mode. Update settles the group
 * first, from possession outside normal play and from switch tests or a delay during it, and then
 * lets UpdateFullOrNormal refine the mode by the ball's distance. Lengths and speeds are turned by
 * OwnGoalSign, so one set of rules serves both ends of the pitch. Until ReadFormationThird has
 * run, the management's numbers apply.
 */
#include "ai/teamplay/TeamPhase.h"

#include <cmath>
#include <cstdio>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamSituation.h"
#include "core/Xml.h"
#include "platform/Print.h"

namespace Ai {

namespace {

// ---- "FormationThird" ----

constexpr const char* kTableNames[kFormationThirdTables] = {
    "AllOutAttack_FullAttack", "AllOutAttack_NormalAttack",  "AllOutDefend_FullDefend",
    "AllOutDefend_NormalDefend", "NormalStrategy_FullAttack", "NormalStrategy_FullDefend",
};
constexpr const char* kLineNames[3] = {"Defence", "Midfield", "Attack"};

int32_t gThirdTables[kFormationThirdTables][3] = {
    {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1},
};
// Keys are built at the first request and kept here, so the pointers handed out stay valid. The
// longest, such as NumInLine_AllOutDefend_NormalDefend_Midfield, has 44 characters and a
// terminator, within the 48.
char gKeys[kFormationThirdTables][3][48];

// The table for the strategy and mode, -1 for none (the management's
// numbers apply).
int32_t TableFor(int32_t strategy, int32_t mode) {
    // Strategies 4 and 5 have tables for their own direction only: strategy 4 in full defend gives
    // -1, not table 5, which strategy 0 would get.
    if (strategy == 4) return mode == kPhaseFullAttack ? 0 : mode == kPhaseNormalAttack ? 1 : -1;
    if (strategy == 5) return mode == kPhaseFullDefend ? 2 : mode == kPhaseNormalDefend ? 3 : -1;
    return mode == kPhaseFullAttack ? 4 : mode == kPhaseFullDefend ? 5 : -1;
}

float Now() { return GetAiTime(); }

float PitchLength() { return Pitch::m_pInstance ? Pitch::m_pInstance->GetLength() : 103.8037f; }

Player* AsPlayer(Character* character) {
    return character && character->IsA(CLASS_PLAYER) ? static_cast<Player*>(character) : nullptr;
}

// The ball's second holder, else its holder, else the reception winner.
Player* BallPlayer(const Ball& ball) {
    Character* character = ball.GetSecondHolder();
    if (!character) character = ball.GetHolder();
    if (!character) character = GameServices::BallPlay().GetReceptionWinner();
    return AsPlayer(character);
}

float NearestOpponentDistance(const Player* player) {
    float distance = LazyTable::kAbsent;
    if (OpponentDistanceTable* table = OpponentDistanceTable::m_pInstance)
        table->FindNearestOpponent(player, &distance);
    return distance;
}

// s: +1 when the team's own goal lies at the positive end of the length.
float OwnGoalSign(const Team& team) { return team.GetPitchEnd() == 1 ? 1.0f : -1.0f; }

}  // namespace

const char* GetFormationThirdKey(int32_t table, int32_t line) {
    if (table < 0 || table >= kFormationThirdTables || line < 0 || line > 2) return "";
    char* key = gKeys[table][line];
    if (!key[0]) std::snprintf(key, sizeof gKeys[0][0], "NumInLine_%s_%s", kTableNames[table], kLineNames[line]);
    return key;
}

void ReadFormationThird(XmlNode* section, const char* name) {
    for (int32_t t = 0; t < kFormationThirdTables; ++t)
        for (int32_t l = 0; l < 3; ++l) {
            const char* key = GetFormationThirdKey(t, l);
            // Without a section every number goes back to -1 and no message is printed.
            XmlNode* node = section ? section->SelectSingleNode(key) : nullptr;
            gThirdTables[t][l] = node ? node->NodeIntValue() : -1;
            if (!node && section)
                platform::Printf("AI tuning: \"%s\" has no \"%s\"; the line keeps the management's number\n",
                                 name ? name : "FormationThird", key);
            // Only 0 to 9 is taken as a number of players; a 12 becomes -1 and leaves the line to
            // the management.
            if (gThirdTables[t][l] < 0 || gThirdTables[t][l] > 9) gThirdTables[t][l] = -1;
        }
}

int32_t GetFormationThirdValue(int32_t table, int32_t line) {
    if (table < 0 || table >= kFormationThirdTables || line < 0 || line > 2) return -1;
    return gThirdTables[table][line];
}

int32_t GetWantedPlayersInLine(int32_t strategy, int32_t mode, int32_t line, int32_t managementCount) {
    // A table of -1 fails the range check in GetFormationThirdValue and comes back as -1, just
    // like an unread number. A 0 from a table is a real count and is used.
    const int32_t value = GetFormationThirdValue(TableFor(strategy, mode), line);
    return value >= 0 ? value : managementCount;
}

// ---- Phase tracker ----

Team* TeamPhase::GetTeam() const { return m_pOwner ? m_pOwner->GetTeam() : m_pTeam; }

void TeamPhase::Reset() {
    m_mode = kPhaseNone;
    // Restarts the delay clock, so time from before the reset does not count towards a delayed
    // switch.
    m_decisionTime = Now();
    m_groupChangeTime = -9.0e20f;
    m_transitionTime = kImmediate;
}

float TeamPhase::GetDelayBeforeAttacking(int32_t strategy) {
    switch (strategy) {
        case 3:
        case 4: return 1.0f;
        case 5: return 5.0f;
        default: return 3.0f;
    }
}

float TeamPhase::GetDelayBeforeDefending(int32_t strategy) {
    switch (strategy) {
        case 3: return 1.0f;
        case 4: return 3.0f;
        case 5: return 0.5f;
        default: return 1.5f;
    }
}

float TeamPhase::GetBallDistanceFromOwnGoal() const {
    const Team* team = GetTeam();
    const Game* game = Game::m_pInstance;
    if (!game || !team) return 0.0f;
    const float goalLine = OwnGoalSign(*team) * PitchLength() / 2.0f;
    // With the own goal at the positive end and a length of 100, a ball at x = -20 is |50 + 20| =
    // 70 away.
    return std::fabs(goalLine - game->GetBall().GetPhysics().GetPosition().x);
}

bool TeamPhase::TestSwitchToAttack() const {
    const Team* team = GetTeam();
    const Game* game = Game::m_pInstance;
    if (!game || !team) return false;
    const Ball& ball = game->GetBall();
    // 1.
    const Player* holder = AsPlayer(ball.GetHolder());
    if (holder && holder->GetTeam() == team && holder->IsKeeper()) return true;
    // 2.
    const float s = OwnGoalSign(*team);
    // Minus s times the velocity is the ball's speed away from the own goal: with s = +1 and a
    // velocity of -7 it is 7, above 6, and the group switches.
    if (-s * ball.GetPhysics().GetVelocity().x > 6.0f) return true;
    // 3.
    const float f = GetBallDistanceFromOwnGoal() / PitchLength();
    // On a length of 100 the ball blocks the switch below 25 m and forces it from 75 m. Between
    // them the team's man on the ball needs more than 7.5 m of room.
    if (f < 0.25f) return false;
    if (f >= 0.75f) return true;
    const Player* h = BallPlayer(ball);
    return h && h->GetTeam() == team && NearestOpponentDistance(h) > 7.5f;
}

bool TeamPhase::TestSwitchToDefence() const {
    const Team* team = GetTeam();
    const Game* game = Game::m_pInstance;
    if (!game || !team) return false;
    const Ball& ball = game->GetBall();
    // 1.
    const Player* holder = AsPlayer(ball.GetHolder());
    if (holder && holder->GetTeam() != team && holder->IsKeeper()) return true;
    // 2.
    const float s = OwnGoalSign(*team);
    if (s * ball.GetPhysics().GetVelocity().x > 6.0f) return true;
    // 3.
    const float f = GetBallDistanceFromOwnGoal() / PitchLength();
    // The bands differ from the attacking test: anywhere in the own half is enough, and from three
    // quarters of the length on this test never asks for defence. Update's delay can still bring
    // the switch there.
    if (f < 0.5f) return true;
    if (f >= 0.75f) return false;
    const Player* h = BallPlayer(ball);
    return h && h->GetTeam() != team && NearestOpponentDistance(h) > 10.0f;
}

// Both times restart together: the group change time records the switch, and the decision time
// keeps the next delay from counting time spent in the old group.
void TeamPhase::ChangeGroup(int32_t mode, float transition, float now) {
    m_mode = mode;
    m_transitionTime = transition;
    m_groupChangeTime = now;
    m_decisionTime = now;
}

void TeamPhase::Update() {
    const Team* team = GetTeam();
    if (!team) return;
    const Game* game = Game::m_pInstance;
    const float now = Now();
    const int32_t possession = team->GetPossessionState();
    if (!game || game->GetStateId() != CLASS_GSNORMALPLAY) {
        // 1. Outside normal play the group follows possession at once.
        const int32_t mode = possession == Team::kInPossession ? kPhaseNormalAttack : kPhaseNormalDefend;
        // Only a change of group counts. A team in full attack that still has possession keeps
        // that mode here instead of falling back to normal attack.
        const bool changed = m_mode == kPhaseNone || IsAttackingPhase(m_mode) != IsAttackingPhase(mode);
        if (changed) {
            m_mode = mode;
            m_groupChangeTime = now;
            m_transitionTime = kImmediate;
        }
        // Refreshed in each update outside normal play, so the delays start from zero when normal
        // play begins.
        m_decisionTime = now;
    } else {
        // 2.
        if (m_mode == kPhaseNone) return;
        // A delayed switch needs the ball in somebody's hold; while it runs free, only the switch
        // tests can change the group.
        const bool held = game->GetBall().GetHolder() != nullptr;
        const int32_t strategy = team->GetStrategy();
        if (!IsAttackingPhase(m_mode)) {
            if (possession == Team::kInPossession) {
                if (TestSwitchToAttack())
                    ChangeGroup(kPhaseNormalAttack, kImmediate, now);
                else if (held && now - m_decisionTime > GetDelayBeforeAttacking(strategy))
                    ChangeGroup(kPhaseNormalAttack, kDelayedToAttack, now);
            } else if (possession == Team::kDefending) {
                // While possession agrees with the group the clock is kept at now, so the delay
                // runs from the moment it stops agreeing. With strategy 0, a ball won at 10 s and
                // held brings the delayed attack once 13 s have passed. A possession state that is
                // neither of the two leaves the clock running.
                m_decisionTime = now;
            }
        } else {
            if (possession == Team::kDefending) {
                if (TestSwitchToDefence())
                    ChangeGroup(kPhaseNormalDefend, kImmediate, now);
                else if (held && now - m_decisionTime > GetDelayBeforeDefending(strategy))
                    ChangeGroup(kPhaseNormalDefend, kDelayedToDefence, now);
            } else if (possession == Team::kInPossession) {
                m_decisionTime = now;
            }
        }
    }
    // 3.
    UpdateFullOrNormal(now);
}

void TeamPhase::UpdateFullOrNormal(float now) {
    const float a = GetBallDistanceFromOwnGoal();
    const float length = PitchLength();
    int32_t mode = m_mode;
    // The thresholds to enter and to leave a full mode lie apart, so a ball moving around one line
    // does not flip the mode. On a length of 100, full attack starts above 50 m and ends below 40
    // m; full defend starts below 50 m and ends above 60 m.
    if (m_mode == kPhaseNormalAttack && a > 0.5f * length) mode = kPhaseFullAttack;
    else if (m_mode == kPhaseFullAttack && a < 0.4f * length) mode = kPhaseNormalAttack;
    else if (m_mode == kPhaseNormalDefend && a < 0.5f * length) mode = kPhaseFullDefend;
    else if (m_mode == kPhaseFullDefend && a > 0.6f * length) mode = kPhaseNormalDefend;
    if (mode == m_mode) return;
    m_mode = mode;
    // The delay clock restarts here too, so a change between normal and full postpones a pending
    // delayed switch. The group change time and transition time stay, because the group is the
    // same.
    m_decisionTime = now;
}

}  // namespace Ai
