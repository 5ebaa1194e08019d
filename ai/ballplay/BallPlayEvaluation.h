#pragma once
// One look at a side's ball play for the action-chooser module "ac": what
// the ball user could do from where he uses the ball, measured by ball
// play's own code (the pass target assessment, the shot opening, the
// interval list, the clearance's target, the crossing zone). The module
// links against no game library: this header holds plain words only, and
// the executable exports EvaluateBallPlay for it beside the other queries
// the module may ask.
#include <cstdint>

namespace Ai {

// A pass's answer for one receiver: where the ball meets him, how much room
// the solved target disc leaves him (its radius) and the ball's flight.
struct BallPlayPassOption {
    int32_t valid = 0;
    float x = 0.0f, z = 0.0f;
    float margin = 0.0f;      // m
    float flightTime = 0.0f;  // s
    // The least time an opponent is behind the ball anywhere on its way
    // (negative: one gets there first), as the passer sees them.
    float lead = 0.0f;  // s
    // How far from the target the receiver will be when the ball gets there
    // if he runs on as he runs now (from where the passer sees him): a pass
    // he cannot run onto in time runs on past him.
    float reach = 0.0f;  // m
    // How far beyond the opponents' offside line the receiver stands when
    // the pass is weighed (0: onside). Whether a passer sees it is the
    // chooser's to say.
    float offsideBy = 0.0f;  // m
};

struct BallPlayEvaluation {
    static constexpr int32_t kMaxPlayers = 11;
    enum : int32_t { kGround = 0, kThrough = 1, kAir = 2, kPassKinds = 3 };
    static constexpr int32_t kArcs = 3;

    // The ball user: his index in the side's player list; on the ball
    // (possessor) or the receiver core's receiver at his intercept point.
    int32_t side = -1;
    int32_t userIndex = -1;
    int32_t possessor = 0;
    // A goalkeeper with the ball in his hands.
    int32_t keeperHolding = 0;
    // Where he uses the ball (AI ground plane: x along the pitch, z across),
    // and how far the ball is from his feet now.
    float x = 0.0f, z = 0.0f;
    float ballDistance = 0.0f;
    // +1 when the side attacks the positive-x goal, -1 otherwise.
    float attackSign = 1.0f;
    float halfLength = 0.0f, halfWidth = 0.0f, halfGoalWidth = 0.0f;
    // The penalty spot of the goal the side attacks.
    float penaltySpotX = 0.0f;

    // By team-mate index, ground, through and air; the user's own row empty.
    int32_t playerCount = 0;
    BallPlayPassOption passes[kMaxPlayers][kPassKinds];

    // The shot: the open share of the goal arc (0 beyond 35 m of the goal),
    // the share the outfield opponents leave open (the keeper left out: a
    // well-struck shot still beats him at times), the distance to the
    // goal's centre and two danger factors (each 0..1: distance, pressure).
    float shotOpenShare = 0.0f;
    float shotClearShare = 0.0f;
    float shotDistance = 9e20f;
    float shotDistanceFactor = 1.0f;
    float shotPressureFactor = 1.0f;
    // The largest power of a shot from here that comes under the bar with
    // the user's skills (1 where any does): however badly he strikes it
    // (shotPower), and when he strikes it cleanly, with his skills' full
    // accuracy (shotPowerClean, at least shotPower): between the two a
    // poorer strike may rise over the bar. shotPowerTop (at least
    // shotPowerClean) is the power whose strike comes under the bar only
    // when it is struck without any error: beyond the clean one, even a
    // clean strike may rise over.
    float shotPower = 1.0f;
    float shotPowerClean = 1.0f;
    float shotPowerTop = 1.0f;
    // The opponents' keeper as the user sees him (hasKeeper 0: none), and
    // how far across the goal a computer's shot goes for an aim turned by
    // a radian from the goal's centre (the strike's own spread of its aim).
    int32_t hasKeeper = 0;
    float keeperX = 0.0f, keeperZ = 0.0f;
    float shotAimSpread = 0.0f;

    // The widest free directions from the ball-use point, widest first:
    // middle heading (radians, atan2(z, x)) and width (radians).
    int32_t arcCount = 0;
    float arcHeading[kArcs] = {};
    float arcWidth[kArcs] = {};
    // The nearest opponent as the user perceives him (9e20 when none).
    float nearestOpponent = 9e20f;
    float nearestOpponentX = 0.0f, nearestOpponentZ = 0.0f;

    // The clearance's target without its random parts.
    float clearanceX = 0.0f, clearanceZ = 0.0f;

    // In the pitch's crossing zone; team-mates in the opponents' penalty
    // area (counted wherever the ball user stands: the chooser may cross
    // from beyond the zone).
    int32_t inCrossingZone = 0;
    int32_t matesInArea = 0;
};

// Fills out for the side's ball user and answers 1; 0 (out cleared) when
// there is no match or the side has no ball user. With userOnly only the
// ball user's words are filled (side to the ball-use point): the cheap look
// that tells whether the ball user changed.
int32_t EvaluateBallPlay(int32_t side, BallPlayEvaluation& out, int32_t userOnly = 0);

}  // namespace Ai
