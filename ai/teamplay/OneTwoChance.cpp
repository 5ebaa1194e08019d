/*
 * Runs a chain of tests on a possible one-two and returns the verdict of the first that fails, so
 * kOpen means that all were passed. Identity and pass class come first, then geometry on the
 * ground plane, then the planner and the tracker. The answer rests on current positions and
 * tracker state, so it holds only for the moment of asking. The passer judged here takes the
 * tracker's runner part, the mate its return passer part.
 */
#include "ai/teamplay/OneTwoChance.h"

#include <cmath>

#include "ai/framework/AiClock.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/FormationQueries.h"
#include "ai/teamplay/OneTwoTracker.h"
#include "ai/teamplay/SupportPlanner.h"

namespace Ai {

namespace {

// Squared ground distance from (px, pz) to the segment a-b.
float SegmentDistance2(float px, float pz, float ax, float az, float bx, float bz) {
    const float dx = bx - ax, dz = bz - az;
    const float length2 = dx * dx + dz * dz;
    // Clamped to 0..1 below, so a point beyond either end is measured to that end; a segment of no
    // length is measured as the point a.
    float t = length2 > 0.0f ? ((px - ax) * dx + (pz - az) * dz) / length2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float ex = ax + t * dx - px, ez = az + t * dz - pz;
    return ex * ex + ez * ez;
}

bool IsHumanPlayed(const Player* player) {
    const Team* team = player->GetTeam();
    return player->GetController() || (team && team->HasHumanControllers());
}

}  // namespace

OneTwoChance::Verdict OneTwoChance::Judge(Player* passer, Player* mate, int32_t passClassId) {
    if (!passer || !mate || mate == passer || mate->GetTeam() != passer->GetTeam() || mate->IsKeeper() ||
        passer->IsKeeper())
        return kNotTeamMate;
    Team* team = passer->GetTeam();
    // Two players without a team pass the equality test above, so the missing team is caught here.
    if (!team) return kNotTeamMate;
    if (IsHumanPlayed(passer) || IsHumanPlayed(mate)) return kNotComputer;
    if (passClassId != CLASS_PAGROUNDPASS && passClassId != CLASS_PATHROUGHGROUNDPASS) return kNotGroundPass;

    const Vector3 at = passer->GetPosition();
    const Vector3 to = mate->GetPosition();
    const float apart = std::hypot(to.x - at.x, to.z - at.z);
    if (apart < kMinDistance || apart > kMaxDistance) return kDistance;

    // The side attacks the goal at sign * half the length.
    const float sign = team->GetDefendingSign();
    const float halfLength = 0.5f * formation::PitchLength();
    // With a 105 m pitch the bound is -17.5 m, counted towards the attacked goal whichever way the
    // side plays.
    if (sign * at.x < -halfLength / 3.0f) return kOwnThird;
    if (Team* opponents = team->GetOpponent())
        if (sign * at.x > sign * formation::OffsideLine(opponents) - kOnsideMargin) return kOffside;

    // The run goes towards the centre of the attacked goal.
    const float gx = sign * halfLength - at.x, gz = -at.z;
    const float g = std::hypot(gx, gz);
    // Keeps the lane's end short of the goal's centre, and keeps the division below away from
    // zero.
    if (g <= kLaneTo) return kNoRoom;
    const float ux = gx / g, uz = gz / g;
    const float ax = at.x + kLaneFrom * ux, az = at.z + kLaneFrom * uz;
    const float bx = at.x + kLaneTo * ux, bz = at.z + kLaneTo * uz;
    if (const Team* opponents = team->GetOpponent())
        for (int32_t i = 0; i < opponents->GetPlayerCount(); ++i) {
            const Player* o = opponents->GetPlayer(i);
            if (!o) continue;
            const Vector3 p = o->GetPosition();
            if (SegmentDistance2(p.x, p.z, ax, az, bx, bz) < kLaneClearance * kLaneClearance) return kNoRoom;
        }

    SupportPlanner* planner = team->GetSupportPlanner();
    if (!planner || !planner->CanGiveOneTwoRun(*passer)) return kNoRun;

    OneTwoTracker& tracker = team->GetOneTwoTracker();
    // A running pair is not broken off for a new one, and a start past the
    // repeat limit would not be fresh.
    if (tracker.IsActive()) return kTrackerBusy;
    // With two starts counted and the last at most 5 s ago, a third would make Start return false.
    if (GetAiTime() - tracker.GetStartTime() <= OneTwoTracker::kRepeatWindow &&
        tracker.GetRepeatCount() >= OneTwoTracker::kRepeatLimit)
        return kTrackerBusy;
    if (!tracker.CanStart(passer, mate)) return kTrackerBusy;
    return kOpen;
}

}  // namespace Ai
