#pragma once
// Where a pass's line runs on to when nobody meets the ball.
#include "core/Vector3.h"

namespace Ai {

class PitchGoal;

// Whether a ball played from `from` through `to` along the ground would run
// on into the goal (between its posts, or within `margin` beside them).
bool PassLineRunsIntoGoal(const Vector3& from, const Vector3& to, const PitchGoal& goal, float margin);

// The slowest a ground pass whose line runs on into the passer's own goal is
// played at least (a shape of the ground passes' curve, 0 fast .. 1 slow).
constexpr float kOwnGoalLinePassShape = 0.75f;

}  // namespace Ai
