/*
 * Keeps the head counts of a formation's attack and defence lines at what its strategy and phase
 * mode want, moving at most one player per step. A step picks one of the two lines at random,
 * compares its count with the wanted one and passes a chosen player to the formation's reseater;
 * the midfield gives or takes the difference. Movers are picked by default third first, then by a
 * score of position, stacking and attribute. A separate function logs the player counts, strategy
 * and line depths of the shape in use.
 */
#include <cmath>
#include <cstdio>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/FormationAccess.h"
#include "ai/teamplay/FormationReseater.h"
#include "ai/teamplay/TeamPhase.h"
#include "platform/Print.h"

namespace Ai {

namespace {

using seating::OwnGoalSign;

float Now() { return GetAiTime(); }

float PitchLength() { return Pitch::m_pInstance ? Pitch::m_pInstance->GetLength() : 103.8037f; }

// 1 - how far e lies beyond d towards L, as a fraction of L - d.
float Nearness(float e, float d, float length) {
    // Guards the division below: with d at or beyond the length there is no range left to scale
    // by, so the answer is all or nothing.
    if (d >= length) return e < d ? 1.0f : 0.0f;
    // Holding e within d..length gives a player already past the target line a full 1 and one
    // beyond the length 0. With d = 40, length = 100 and e = 55 the result is 1 - 15 / 60 = 0.75.
    const float c = e < d ? d : e > length ? length : e;
    return 1.0f - (c - d) / (length - d);
}

}  // namespace

// ---- Line balancer ----

void LineBalancer::Step() {
    if (!m_pOwner) return;
    const float now = Now();
    if (now < m_nextStepTime) return;
    // Set before any balancing, so a step that finds nobody to move uses up its turn as well.
    m_nextStepTime = now + Random::FloatGenerator().GetFloat(0.3f);
    if (Random::IntGenerator().GetInt(2) == 0)
        BalanceAttackLine();
    else
        BalanceDefenceLine();
}

void LineBalancer::BalanceAttackLine() {
    TeamFormation& formation = *m_pOwner;
    Team* team = formation.GetTeam();
    if (!team) return;
    const int32_t n = seating::PlayerCount(formation, 2);
    const int32_t w = GetWantedPlayersInLine(team->GetStrategy(), formation.GetPhaseMode(), 2,
                                             seating::ManagementCount(formation, 2));
    if (n < w) {
        if (Player* player = ChoosePlayerToMoveUp(1)) formation.GetReseater()->MoveToLine(player, 2);
    } else if (n > w) {
        if (Player* player = ChoosePlayerToMoveBack(2)) formation.GetReseater()->MoveToLine(player, 1);
    }
}

void LineBalancer::BalanceDefenceLine() {
    TeamFormation& formation = *m_pOwner;
    Team* team = formation.GetTeam();
    if (!team) return;
    const int32_t n = seating::PlayerCount(formation, 0);
    const int32_t w = GetWantedPlayersInLine(team->GetStrategy(), formation.GetPhaseMode(), 0,
                                             seating::ManagementCount(formation, 0));
    // The directions are reversed from the attack line: here a surplus moves up and a shortage
    // brings a midfielder back.
    if (n > w) {
        if (Player* player = ChoosePlayerToMoveUp(0)) formation.GetReseater()->MoveToLine(player, 1);
    } else if (n < w) {
        if (Player* player = ChoosePlayerToMoveBack(1)) formation.GetReseater()->MoveToLine(player, 0);
    }
}

namespace {

// The candidate of line `line` moving to `target`: formation-bound players
// only; `up` prefers the highest default third, otherwise the lowest; then
// the highest score; ties keep the first in slot order.
Player* ChooseMover(TeamFormation& formation, int32_t line, int32_t target, bool up) {
    Team* team = formation.GetTeam();
    if (!team || line < 0 || line > 2 || target < 0 || target > 2) return nullptr;
    const float s = OwnGoalSign(*team);
    const float length = PitchLength();
    // Up: distances from the attacked goal line; back: from the own one.
    const float goalLine = (up ? -s : s) * length / 2.0f;
    // Measured from the same goal line as each player's e below, so that Nearness can compare the
    // two.
    const float d = std::fabs(seating::LineDepth(formation, target, seating::CurrentShape(formation)) - goalLine);
    Player* best = nullptr;
    int32_t bestThird = 0;
    float bestScore = 0.0f;
    for (int32_t k = 0; k < 9; ++k) {
        Player* player = seating::Occupant(formation, line, k);
        FormationPosition* position = player ? player->GetFormationPos() : nullptr;
        if (!position || !seating::IsBound(*position, false)) continue;
        const int32_t third = seating::DefaultThird(*position);
        const int32_t stacking = seating::ChosenStacking(*position);
        const uint8_t* raw = player->GetRawAttributes();
        // A player without attributes counts as middling, so the term neither helps nor harms him
        // much.
        const float attribute = raw ? float(raw[kAttackingMindedness]) / 100.0f : 0.5f;
        const Vector3& at = player->GetPosition();
        float score;
        if (up) {
            const float ahead = stacking == 0 ? 1.0f : stacking == 2 ? 0.0f : 0.5f;
            // Width helps a player going up: 20 m out from the centre axis he counts as 5 m nearer
            // the attacked goal.
            const float e = std::fabs(at.x - goalLine) - 0.25f * std::fabs(at.z);
            // The weights add up to 1 and position dominates: stacking 0, attribute 0.6 and
            // nearness 0.75 give 0.15 + 0.09 + 0.525 = 0.765.
            score = 0.15f * ahead + 0.15f * attribute + 0.7f * Nearness(e, d, length);
        } else {
            const float behind = stacking == 2 ? 1.0f : stacking == 1 ? 0.5f : 0.0f;
            // Going back, width counts against him: 20 m out adds 10 m to his distance, which
            // favours central players.
            const float e = std::fabs(at.x - goalLine) + 0.5f * std::fabs(at.z);
            score = 0.1f * behind + 0.1f * (1.0f - attribute) + 0.8f * Nearness(e, d, length);
        }
        // The third outranks the score: going up, a player of third 2 scoring 0.2 beats one of
        // third 1 scoring 0.9.
        const bool betterThird = best && (up ? third > bestThird : third < bestThird);
        const bool sameThird = best && third == bestThird;
        if (!best || betterThird || (sameThird && score > bestScore)) {
            best = player;
            bestThird = third;
            bestScore = score;
        }
    }
    return best;
}

}  // namespace

Player* LineBalancer::ChoosePlayerToMoveUp(int32_t line) const {
    return m_pOwner ? ChooseMover(*m_pOwner, line, line + 1, true) : nullptr;
}

Player* LineBalancer::ChoosePlayerToMoveBack(int32_t line) const {
    return m_pOwner ? ChooseMover(*m_pOwner, line, line - 1, false) : nullptr;
}

// ---- Kick-off log ----

namespace {
// A depth for the log: metres, or "unset".
const char* DepthText(float depth, char* buffer, size_t size) {
    if (depth <= -1.0e20f || depth >= 1.0e20f) return "unset";
    std::snprintf(buffer, size, "%.1f", double(depth));
    return buffer;
}
}  // namespace

void LogKickOffShape(Team& team) {
    TeamFormation* formation = team.GetFormation();
    if (!formation) return;
    // Only the shape in use: the other one's depths are unset or left over
    // from open play.
    const int32_t shape = formation->GetCurrentShape();
    // One buffer per line, because all three texts must still exist when the single Printf reads
    // them.
    char text[3][16];
    const char* depths[3];
    for (int32_t i = 0; i < 3; ++i)
        depths[i] = DepthText(seating::LineDepth(*formation, i, shape), text[i], sizeof text[i]);
    platform::Printf("AI: kick-off shape, team %d: formation %d-%d-%d, strategy %d, phase mode %d, %s depths %s %s %s\n",
                     team.GetIndex(), seating::PlayerCount(*formation, 0), seating::PlayerCount(*formation, 1),
                     seating::PlayerCount(*formation, 2), team.GetStrategy(), formation->GetPhaseMode(),
                     shape == kShapeAttacking ? "attacking" : "defending", depths[0], depths[1], depths[2]);
}

}  // namespace Ai
