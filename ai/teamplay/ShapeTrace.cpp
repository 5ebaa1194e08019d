/*
 * Condenses a team's width into one trace line, comparing where the men stand with where the
 * formation sends them. TraceTeamShape gathers both sets of z values in one pass and gives each to
 * MeasureLateralSpread, so the two results cover the same men. Nothing in the game state is
 * changed.
 */
#include "ai/teamplay/ShapeTrace.h"

#include <cmath>

#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/FormationQueries.h"
#include "ai/teamplay/TeamFormation.h"
#include "platform/Trace.h"

namespace Ai {

LateralSpread MeasureLateralSpread(const float* z, int32_t count, float halfWidth) {
    LateralSpread out;
    // Returns zeros for an empty set, which also avoids dividing by zero.
    if (count <= 0) return out;
    float mean = 0.0f;
    for (int32_t i = 0; i < count; ++i) mean += z[i];
    mean /= float(count);
    float variance = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        variance += (z[i] - mean) * (z[i] - mean);
        const float away = std::fabs(z[i]);
        if (away > out.widest) out.widest = away;
        // Measured from the centre line, not the mean: with a half width of 34 m, a man at z 27 or
        // -27 counts, one at 26 does not.
        if (halfWidth - away < 8.0f) ++out.nearTouchLine;
    }
    // For z of -10, 0 and 10 the squares sum to 200, and the root of 200 / 3 gives about 8.2 m.
    out.spread = std::sqrt(variance / float(count));
    return out;
}

void TraceTeamShape(const TeamFormation& teamFormation) {
    if (!platform::IsTracing(platform::kTraceShape)) return;
    const Team* team = teamFormation.GetTeam();
    if (!team) return;
    float men[Team::kMaxPlayers], targets[Team::kMaxPlayers];
    float widestTarget[TeamFormation::kLines] = {0.0f, 0.0f, 0.0f};
    int32_t n = 0;
    for (int32_t i = 0; i < team->GetPlayerCount() && n < Team::kMaxPlayers; ++i) {
        Player* player = team->GetPlayer(i);
        const FormationPosition* position = player ? player->GetFormationPos() : nullptr;
        // Drops keepers and men without a set target from both arrays, so n can be lower than the
        // player count and index n is no player index.
        if (!player || player->IsKeeper() || !position || position->GetTarget().x <= kFormationUnset) continue;
        men[n] = player->GetPosition().z;
        targets[n] = position->GetTarget().z;
        const int32_t third = position->GetCurrentThird();
        // A negative third leaves the man out of the widths by line, though he still counts in
        // both spreads.
        if (third >= 0 && std::fabs(targets[n]) > widestTarget[third]) widestTarget[third] = std::fabs(targets[n]);
        ++n;
    }
    const float halfWidth = formation::PitchWidth() * 0.5f;
    const LateralSpread standing = MeasureLateralSpread(men, n, halfWidth);
    const LateralSpread sent = MeasureLateralSpread(targets, n, halfWidth);
    const int32_t state = team->GetPossessionState();
    const char* possession = state == Team::kInPossession ? "in possession"
                             : state == Team::kDefending  ? "defending"
                                                          : "contested";
    platform::Tracef(platform::kTraceShape,
                     "AI shape: team %d strategy %d phase %d %s, ball z %.1f: men spread %.1f m, widest %.1f m, %d "
                     "within 8 m of a touch line; targets spread %.1f m, widest %.1f m, %d within 8 m, widest by "
                     "line %.1f %.1f %.1f m\n",
                     team->GetIndex(), team->GetStrategy(), teamFormation.GetPhaseMode(), possession,
                     double(formation::BallPosition().z), double(standing.spread), double(standing.widest),
                     int(standing.nearTouchLine), double(sent.spread), double(sent.widest), int(sent.nearTouchLine),
                     double(widestTarget[0]), double(widestTarget[1]), double(widestTarget[2]));
}

}  // namespace Ai
