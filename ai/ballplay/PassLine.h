#pragma once
// Where a pass's line runs on to when nobody meets the ball.
#include "core/Vector3.h"

class BallPhysics;

namespace Ai {

class PitchGoal;

// Whether a ball played from `from` through `to` along the ground would run
// on into the goal (between its posts, or within `margin` beside them).
bool PassLineRunsIntoGoal(const Vector3& from, const Vector3& to, const PitchGoal& goal, float margin);

// The slowest a ground pass whose line runs on into the passer's own goal is
// played at least (a shape of the ground passes' curve, 0 fast .. 1 slow).
constexpr float kOwnGoalLinePassShape = 0.75f;

// The ground speed a ground pass of `distance` leaves the foot at to arrive
// in `time` (the ball's own launch solve, from where the ball lies).
float GroundPassLaunchSpeed(const BallPhysics& ball, float distance, float time);
// The shortest flight time from `time` on, in whole frames and no longer
// than `longest`, whose launch is no faster than `topSpeed`; `longest` when
// none is. A flight time read off the passes' curve alone can ask for far
// more than any kick gives over a long pass (25 m in 0.95 s leaves the foot
// at 39 m/s, the ball slowing as it rolls).
float GroundPassTimeWithinSpeed(const BallPhysics& ball, float distance, float time, float longest, float topSpeed,
                                float framesPerSecond);

}  // namespace Ai
