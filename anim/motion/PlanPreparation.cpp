/*
 * Pure rules on plain numbers that turn a plan's speed factor, profile age, targets and timing
 * into the values and yes/no answers used in preparation; no state is kept and no plan is touched.
 */
#include "anim/motion/PlanPreparation.h"

#include <cmath>

namespace MotionUnit {

namespace {
constexpr float kPi = 3.14159265358979f;
}  // namespace

float GetTurnAngle(int32_t planType) { return planType == 12 ? 0.3f * kPi : kPi / 10.0f; }

float TargetSpeedFor(float factor, float topSpeed, bool stepped) {
    if (!stepped) return factor * topSpeed;
    if (factor >= 1.01f) return 1.03f * topSpeed;
    if (factor >= 0.66f) return topSpeed;
    if (factor >= 0.16f) return 5.0f;
    return 0.0f;
}

bool ProfilesNeedRefresh(uint32_t frame, uint32_t profileFrame) {
    const uint32_t r = frame % kProfilePeriod;
    // At frame 1030 r is 30, so profiles computed before frame 1000 are renewed; at frame 1234 r
    // is 234 and nothing is.
    return r < kProfileRefreshFrames && profileFrame < frame - r;
}

bool AreSameTargets(const float a[4], const float b[4]) {
    const float dx = a[0] - b[0], dz = a[2] - b[2];
    return dx * dx + dz * dz < kSameTargetDistanceSq;
}

float FitTravelTime(float distance, float timeLeft, float motionSpeed) {
    if (!(distance > 0.0f) || !(motionSpeed > 0.0f) || !(timeLeft > 0.0f)) return timeLeft;
    const float needed = distance / timeLeft;
    // 10 m in 5 s at motion speed 4 needs 2 m/s, below 3.12, so the time shrinks to about 3.2 s.
    if (needed < kFitSlowest * motionSpeed) return distance / (kFitSlowest * motionSpeed);
    if (needed > kFitFastest * motionSpeed) return distance / (kFitFastest * motionSpeed);
    return timeLeft;
}

bool IsTimingReachable(float askedTime, float reachableTime, float startTime) {
    return askedTime >= reachableTime - 0.001f && askedTime >= startTime - 0.02f;
}

}  // namespace MotionUnit
