#include "anim/motion/MovementPlanner.h"

#include <cmath>
#include <cstring>

#include "anim/motion/MotionVector.h"

namespace MotionUnit {

namespace {
constexpr float kQuarterPi = 0.785398163f;
}  // namespace

bool NeedsTurnEntry(float speed, float top, float heading, float targetHeading, const char* name) {
    const float turn = std::fabs(WrapAngle(targetHeading - heading));
    const bool fast = speed > kSharpTurnSpeedFraction * top && turn < kQuarterPi;
    const bool forwardRun = name != nullptr && std::strncmp(name, "mvF", 3) == 0;
    if (!fast && !forwardRun) return false;
    return turn > kSharpTurnAngle;
}

}  // namespace MotionUnit
