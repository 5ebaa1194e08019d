#pragma once
// Whether a computer passer's ground pass to a team-mate is worth playing as
// a one-two: the team-mate is close, the passer stands outside his own third
// and well onside, no opponent stands in the lane he would run into towards
// the goal, he may take the team's one-two run, and the team's tracker is
// free and would take the pair. The pass that asks starts the pair (its
// return a through ground pass); the planner then gives the passer his run.
#include <cstdint>

namespace Ai {

class Player;

class OneTwoChance {
public:
    // The verdicts, the first failing test's.
    enum Verdict : int32_t {
        kOpen = 0,
        kNotComputer,    // a human plays either player, or the side
        kNotGroundPass,  // only ground and through ground passes
        kNotTeamMate,    // none, himself, another side, a keeper
        kDistance,       // the team-mate is not close
        kOwnThird,       // the passer is in his own third
        kOffside,        // his run would start at the opponents' offside line
        kNoRoom,         // an opponent stands in his run's lane
        kNoRun,          // the planner would not give him the run
        kTrackerBusy,    // a pair runs, or the repeats are used up
    };

    // Team-mates between these distances count as close (the ground pass's
    // shortest is 5 m).
    static constexpr float kMinDistance = 5.0f;
    static constexpr float kMaxDistance = 15.0f;
    // The lane of the run: from kLaneFrom to kLaneTo metres ahead of the
    // passer towards the centre of the goal he attacks, free of opponents
    // within kLaneClearance.
    static constexpr float kLaneFrom = 3.0f;
    static constexpr float kLaneTo = 12.0f;
    static constexpr float kLaneClearance = 2.5f;
    // The passer stands at least this far behind the opponents' offside line.
    static constexpr float kOnsideMargin = 5.0f;

    // The verdict for passer's pass of the class (a registry id) to mate.
    static Verdict Judge(Player* passer, Player* mate, int32_t passClassId);
    static bool Offers(Player* passer, Player* mate, int32_t passClassId) {
        return Judge(passer, mate, passClassId) == kOpen;
    }
};

}  // namespace Ai
