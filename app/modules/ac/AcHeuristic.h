#pragma once
// The module's own chooser ("mode heuristic"): every on-ball option of the
// ball play evaluation gets a chance c of coming off and an end point e, and
// scores
//     c * V(e) - (1 - c) * loss * V'(e)
// where V is the place value for the side (advance up the pitch and the
// angle of the goal mouth) and V' the same for the opponents: what a failed
// option hands them. The best score wins; ties go to the shot, then passes
// by team-mate index (ground, through, air), the cross, dribbles (widest
// arc first) and the clearance. No random numbers: the same picture gives
// the same choice. An option whose chance is 0 is not offered.
#include <cstdint>
#include <string>

#include "ai/ballplay/BallPlayEvaluation.h"
#include "ai/framework/AcModule.h"

namespace ac {

// The weights, settable by the knowledge file ("weight NAME VALUE").
struct Weights {
    double advance = 0.6;        // V: share of the advance (0 own goal line, 1 the other)
    double mouth = 0.4;          // V: share of the goal-mouth angle
    double mouthFull = 90.0;     // degrees of goal-mouth angle that count as 1
    double loss = 1.5;           // weight of the opponents' value when an option fails
    double passMargin = 2.0;     // m of target-disc radius that make a ground pass sure
    double throughMargin = 2.0;  // ... a through pass
    double airMargin = 2.0;      // ... an air pass (its disc grows with its flight)
    double passDecay = 0.95;     // a pass's chance per second of flight
    double leadFull = 0.0;       // s ahead of every opponent on its way that make a pass sure (0: not asked)
    double leadEdge = 0.0;       // a pass's lead share with an opponent only just behind the ball on its
                                 // way: the share grows from this to 1 at leadFull (0: in proportion)
    double runPace = 0.0;        // m/s the receiver surely covers to the target before the ball (0: not asked)
    double goalValue = 3.0;      // V of a shot's end
    double offsideSeen = 2.0;    // m beyond the offside line from which a passer sees a team-mate offside
    double shotRange = 25.0;     // m from the goal's centre: no shot from farther
    double shotFarFrom = 0.0;    // m from the goal's centre beyond which a shot needs a clear lane (0: never)
    double shotFarOpen = 0.0;    // ... the share of the goal the outfield players must leave open
    double keeperShare = 0.35;   // the share of the arc only the keeper covers that counts open
    double arcFull = 60.0;       // degrees of free arc that make a dribble sure
    double opponentFull = 6.0;   // m to the nearest opponent that make a dribble sure
    double dribbleLength = 5.0;  // m along the arc
    double dribbleEdge = 0.0;    // degrees a dribble whose free arc's middle leaves the pitch keeps inside
                                 // the arc's edges, taking the heading nearest straight up the pitch
                                 // whose end stays on it (0: no dribble along that arc)
    double clearance = 0.5;      // a clearance's chance
    double clearanceDepth = 0.0; // m from his own goal line within which he clears (0: anywhere)
    double clearanceNear = 0.0;  // m: ... with an opponent this near (0: whoever is near)
    double crossPerMate = 0.3;   // a cross's chance per team-mate in the area (or a pass finds there)
    double crossMax = 0.9;
    double crossFrom = 0.0;      // m from the goal line within which a wide player crosses too (0: the pitch's zone only)
    double crossWide = 0.0;      // m from the pitch's long axis beyond which he counts as wide
    double decideFrames = 10.0;  // frames between decisions for the same ball user
    double sprintFree = 6.0;     // m free to sprint
    double trickNear = 3.0;      // m: an opponent this near ahead asks for a trick
    double knockAheadFree = 15.0;
    double shotStrength = 0.8;   // a shot's power at most (less where it would clear the bar)
    double shotLift = 0.0;       // share of the way from the power that comes under the bar however
                                 // the shot is struck (0) to the one that does when struck cleanly (1),
                                 // and on to the one that does only when struck without error (2)
    double shotAim = 0.0;        // share of half the goal's width across from its centre a shot
                                 // aims at, on the side the keeper covers less (0: the centre)
    double throwShort = 20.0;    // m: a keeper's throw (35) ...
    double throwLong = 30.0;     // ... and his long throw (36)
    double dropFree = 15.0;      // m free for the keeper to drop the ball
    double dropFromLine = 0.0;   // m from his own goal line within which he never drops it (0: anywhere)
    double touchReach = 1.0;     // m: farther from his feet the ball is first run on to
};

// Sets the named weight; false for a name that is none.
bool SetWeight(Weights& weights, const std::string& name, double value);

// The action kinds the chooser hands out.
enum Kind : int32_t {
    kAirPass = 4,
    kGroundPass = 5,
    kThroughPass = 13,
    kClearance = 16,
    kRun = 17,
    kKnockAhead = 18,
    kShot = 20,
    kSpinFeint = 27,
    kStepOver = 28,
    kShimmy = 29,
    kKeeperDrop = 34,
    kKeeperThrow = 35,
    kKeeperLongThrow = 36,
    kKeeperPunt = 37,
    kCross = 62,
};

// What is carried between decisions of one side.
struct State {
    static constexpr int32_t kMaxExcluded = 16;
    int32_t trickTurn = 0;  // 0, 1, 2: the next trick's kind
    // Choices (kind, target index) the ball user could not carry out: not
    // offered to him again while he keeps the ball.
    int32_t excluded[kMaxExcluded][2] = {};
    int32_t excludedCount = 0;

    void Exclude(int32_t kind, int32_t target) {
        if (excludedCount < kMaxExcluded) {
            excluded[excludedCount][0] = kind;
            excluded[excludedCount][1] = target;
            ++excludedCount;
        }
    }
    bool IsExcluded(int32_t kind, int32_t target) const {
        for (int32_t i = 0; i < excludedCount; ++i)
            if (excluded[i][0] == kind && excluded[i][1] == target) return true;
        return false;
    }
};

// Whether a pass from the ball-use point to (x, z), left to run on along
// its line, goes into the side's own goal.
bool PassLineMeetsOwnGoal(const Ai::BallPlayEvaluation& e, double x, double z);

// The frames between decisions for one ball user, whole and within 1..3600.
constexpr int32_t kMaxDecideFrames = 3600;
int32_t DecideFrames(const Weights& w);

// The share of a pass's chance its lead leaves (the knowledge's leadEdge
// and leadFull): none when an opponent gets to the ball's way first, from
// leadEdge just after him up to 1 at leadFull; 1 when the lead is not asked.
double LeadShare(const Weights& w, double lead);

// Whether the kind is one action played once (a pass, shot, cross,
// clearance, trick or keeper's release), rather than a run.
bool IsOneTime(int32_t kind);

// The heading (radians, atan2(z, x)) a dribble takes within the free arc
// of that middle and width: the middle while its end dribbleLength away
// stays 1 m inside the pitch; otherwise, with dribbleEdge set, the heading
// nearest straight up the pitch that keeps the edge's angle (at most half
// the arc) from either side of the arc and its end on the pitch. Answers
// false when there is none.
bool DribbleHeading(const Ai::BallPlayEvaluation& e, const Weights& w, double middle, double width, double& heading);

// V at (x, z) for a side attacking attackSign's goal.
double PlaceValue(const Ai::BallPlayEvaluation& e, const Weights& w, double attackSign, double x, double z);

// The power a shot from the ball-use point may have before the bar stops
// it: the shotLift share of the way from the power under the bar however
// badly he strikes it to the power under the bar struck cleanly, and from
// 1 to 2 on from there to the power under the bar only when struck without
// error (the knowledge's shotStrength caps it).
double ShotPower(const Ai::BallPlayEvaluation& e, const Weights& w);

// Where across the goal line (z) a shot from the ball-use point aims: the
// shotAim share of the half width on the side the keeper leaves open as
// the shooter sees him, the far post's side when he covers the middle.
double ShotAimAcross(const Ai::BallPlayEvaluation& e, const Weights& w);

// Fills the record's kind, direction, target, speed and strength words (the
// others stay as given) for the evaluation's ball user. A possessor whose
// ball has run more than touchReach from his feet takes it on towards the
// chosen option first (a run, 17) rather than striking at a ball he cannot
// reach: answers true then, and the choice is made again at the next ask.
bool Choose(const Ai::BallPlayEvaluation& e, const Weights& w, State& state, ZELACHighLevelActionInfo& info);

}  // namespace ac
