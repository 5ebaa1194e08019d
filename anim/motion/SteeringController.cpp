/*
 * Works out one frame of steering for a character: how much his speed and heading may change.
 * ChooseSteeringOperations turns the steering flags into a set of functions that share one
 * SteeringRecord and build on each other's results. The target update fills the desired vector,
 * the speed solver derives the target speed from it and may adjust the limits, and the speed and
 * heading steps cut the difference down to what one frame allows. The record's reference pointers
 * must be set before any of this, because the functions read through them unchecked.
 */
#include "anim/motion/SteeringController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionTemplates.h"

namespace MotionUnit {

namespace {

constexpr float kHalfPi = 1.5707964f;

float FramesPerSecond() { return static_cast<float>(gMotionFramesPerSecond); }

float Speed(const MotionVector& v) { return v.HasPolar() ? v.length : std::sqrt(v.x * v.x + v.y * v.y); }

float Heading(const MotionVector& v) { return Resolved(v).angle; }

// The remaining distance and the desired heading, completing the polar form
// when only the Cartesian one is known.
MotionVector& DesiredPolar(SteeringRecord& record) {
    // Completed in the record itself, so later steps of the same frame find the polar form ready.
    if (!record.desired.HasPolar() && record.desired.HasXY()) record.desired.UpdatePolar();
    return record.desired;
}

float EndSpeed(const SteeringRecord& record) { return Speed(Resolved(*record.targetVectorRef)); }

}  // namespace

MotionVector Resolved(const MotionVector& v) {
    MotionVector copy = v;
    copy.Resolve();
    return copy;
}

float ResolvedLength(const MotionVector& v) {
    const MotionVector r = Resolved(v);
    return r.HasPolar() ? r.length : 0.0f;
}

float ResolvedAngleOr(const MotionVector& v, float fallback) {
    const MotionVector r = Resolved(v);
    // A zero vector has no direction, so its angle is not used and the caller's fallback stands.
    return r.HasPolar() && r.length > 0.0f ? r.angle : fallback;
}

MotionVector GroundVectorOf(const float* p) {
    // Ground vectors are in (z, x) order and the height p[1] is dropped: the point (1, 5, 2)
    // becomes (2, 1).
    MotionVector g = MotionVector::Cartesian(p[2], p[0]);
    g.UpdatePolar();
    return g;
}

SteeringOperations ChooseSteeringOperations(uint32_t flags) {
    SteeringOperations ops;
    ops.targetUpdate = (flags & kSteerToPoint) != 0 ? &TargetFromPoint : &TargetFromVector;
    const bool point = (flags & kSteerToPoint) != 0;
    const bool timed = (flags & kSteerTimedArrival) != 0;
    const bool fit = (flags & kSteerArrivalFit) != 0;
    const bool stop = (flags & kSteerStopDistance) != 0;
    // Order matters: fixed time beats every other flag, and the timed cases run from the most
    // specific combination to the least. Arrival fit counts only together with both a point and
    // timed arrival; a point with fit alone ends at the cruise solver.
    if ((flags & kSteerFixedTime) != 0)
        ops.speedSolver = &FixedTimeSolver;
    else if (timed && point && fit && stop)
        ops.speedSolver = &ArrivalProfileSolver;
    else if (timed && point && fit)
        ops.speedSolver = &ArrivalFitSolver;
    else if (timed && point && stop)
        ops.speedSolver = &StopDistanceSolver;
    else if (timed && point)
        ops.speedSolver = &CruiseSolver;
    else if (timed)
        ops.speedSolver = &EndSpeedLimitSolver;
    else if (point && (stop || (flags & kSteerEarliestFinish) != 0))
        ops.speedSolver = &StopDistanceSolver;
    else if (point)
        ops.speedSolver = &CruiseSolver;
    else
        ops.speedSolver = &EndSpeedSolver;
    ops.speedStep = &SpeedStep;
    ops.headingStep = &HeadingStep;
    return ops;
}

void PointAtOwnVectors(SteeringRecord& record) {
    record.targetPointRef = &record.targetPoint;
    record.targetVectorRef = &record.targetVector;
    record.thirdVectorRef = &record.thirdVector;
}

void TargetFromPoint(SteeringRecord& record) {
    // Target minus position, so the length is the distance still to go and the angle the heading
    // to take.
    MotionVector d = Resolved(*record.targetPointRef);
    d.Subtract(Resolved(*record.position));
    d.UpdatePolar();
    record.desired = d;
}

void TargetFromVector(SteeringRecord& record) { record.desired = *record.targetVectorRef; }

void CruiseSolver(SteeringRecord& record) { record.targetSpeed = record.cruiseSpeed; }

void EndSpeedSolver(SteeringRecord& record) { record.targetSpeed = EndSpeed(record); }

void EndSpeedLimitSolver(SteeringRecord& record) {
    const float b = EndSpeed(record);
    const float s = Speed(*record.velocity);
    record.targetSpeed = b;
    // Starts at the end speed and is capped below by the profile while speeding up, so the smaller
    // of the two wins: end speed 3 with profile acceleration 5 gives 3.
    record.accelerationLimit = b;
    if (s < b) {
        if (b > record.profile->acceleration) record.accelerationLimit = record.profile->acceleration;
    } else if (record.decelerationLimit > record.profile->deceleration) {
        // Decelerations are negative, so this replaces a milder limit by the profile's harder one:
        // -2 against -5 becomes -5.
        record.decelerationLimit = record.profile->deceleration;
    }
}

void ArrivalFitSolver(SteeringRecord& record) {
    const float s = Speed(*record.velocity);
    const float f = gMotionSecondsPerFrame;
    const float t = record.timeLeft;
    // The distance left once this frame has been covered at the present speed. With 10 to go,
    // speed 4 and a frame of 0.05 s it is 9.8; with 2 s left that needs 4.9, so the solver answers
    // with the cruise speed. A character who would arrive early gets 0 instead.
    const float c = DesiredPolar(record).length - s * f;
    if (std::fabs(s * t - c) < 0.01f)
        record.targetSpeed = s;
    else if (t > 0.0f ? s < c / t : c > 0.0f)  // out of time: hurry while there is ground to cover
        record.targetSpeed = record.cruiseSpeed;
    else
        record.targetSpeed = 0.0f;
}

void StopDistanceSolver(SteeringRecord& record) {
    const float s = Speed(*record.velocity);
    const float f = gMotionSecondsPerFrame;
    const float e = EndSpeed(record);
    const float m = record.minSpeed;
    const float v = std::max(s, m);
    const float g = std::max(e, m);
    float target = record.cruiseSpeed;
    if (s > e) {
        const float a = record.decelerationLimit;
        // Whole frames needed to brake from v to g. A limit that is not negative counts as no
        // braking, which also avoids dividing by zero.
        const float n = a < 0.0f ? std::trunc((v - g) / -a * FramesPerSecond()) : 0.0f;
        // Sums the distance of n frames in which the speed drops before each move. From 5 to 1 at
        // -4 with 0.05 s frames, n is 20 and d is -2.1 + 5 = 2.9. Cruising goes on while the
        // distance left after this frame exceeds d.
        const float d = a * (n + 1.0f) * n / 2.0f * f * f + n * v * f;
        record.stopDistance = d;
        target = d < DesiredPolar(record).length - s * f ? record.cruiseSpeed : g;
    }
    // A target under the minimum speed becomes a full stop, so no creeping speed is ever
    // requested.
    record.targetSpeed = target < m ? 0.0f : target;
}

void ArrivalProfileSolver(SteeringRecord& record) {
    const float s = Speed(*record.velocity);
    const float f = gMotionSecondsPerFrame;
    const float fps = FramesPerSecond();
    const float e = EndSpeed(record);
    // The limit must match the direction of the change, so that the time h below comes out
    // positive.
    const float r = e < s ? record.decelerationLimit : record.accelerationLimit;
    const float h = r != 0.0f ? std::trunc((e - s) / r * fps) * f : 0.0f;
    const float k = h * fps;
    const float l = r * (k + 1.0f) * k / 2.0f * f * f + k * s * f;
    record.stopDistance = l;
    const MotionVector& desired = DesiredPolar(record);
    // With the target a quarter turn or more off the direction of travel, the distance sums below
    // do not apply, so the character is told to stop.
    if (std::fabs(WrapAngle(desired.angle - Heading(*record.velocity))) >= kHalfPi) {
        record.targetSpeed = 0.0f;
        return;
    }
    const float distance = desired.length;
    const float t = record.timeLeft;
    // Out of time: make for the target as fast as the cruise allows rather
    // than dividing by a time that is gone.
    const float hurry = record.cruiseSpeed;
    // The speed change takes longer than a frame: w and a are the distance and time left for the
    // steady stretch before it. Braking from 5 to 1 at -4 takes 1 s and 2.9; with 9.15 to go in
    // 3.05 s and 0.05 s frames, 6 remain for 2 s, so the target is 3.
    if (h > f && s * f < l) {
        const float w = distance - l - s * f;
        const float a = t - h - f;
        if (w > 0.0f && a > 0.0f && std::fabs(s * a - w) < 0.05f)
            record.targetSpeed = s;
        else if (w > 0.0f && a > 0.0f)
            record.targetSpeed = w / a;
        else
            record.targetSpeed = t > 0.0f ? distance / t : hurry;
    } else {
        record.targetSpeed = t > 0.0f ? (distance - s * f) / t : hurry;
    }
}

void FixedTimeSolver(SteeringRecord& record) { record.targetSpeed = record.cruiseSpeed; }

// Needs the solver's target speed and limits. The deceleration limit is negative, hence max: going
// from 5 to 6 at limit 4 with 0.05 s frames changes the speed by 0.2, not 1.
void SpeedStep(SteeringRecord& record) {
    const float f = gMotionSecondsPerFrame;
    const float difference = record.targetSpeed - Speed(*record.velocity);
    if (difference > 0.0f)
        record.speedChange = std::min(difference, record.accelerationLimit * f);
    else if (difference < 0.0f)
        record.speedChange = std::max(difference, record.decelerationLimit * f);
    else
        record.speedChange = 0.0f;
}

void AccelerationStep(SteeringRecord& record) {
    SpeedStep(record);
    const MotionVector v = Resolved(*record.velocity);
    if (v.length > 0.0f) {
        record.acceleration = MotionVector::Cartesian(v.x / v.length * record.speedChange,
                                                      v.y / v.length * record.speedChange);
        record.acceleration.UpdatePolar();
        return;
    }
    // At rest there is no direction of travel to accelerate along, so the desired one serves as a
    // unit vector; without either the acceleration is zero.
    MotionVector d = Resolved(record.desired);
    if (d.HasPolar() && d.length > 0.0f) {
        d.Normalise();
        record.acceleration = d;
    } else {
        record.acceleration = MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void HeadingStep(SteeringRecord& record) {
    // The cross product below needs the Cartesian form, which a desired vector copied from the
    // target vector may lack.
    if (!record.desired.HasXY()) record.desired.Resolve();
    const MotionVector& d = DesiredPolar(record);
    const MotionVector v = Resolved(*record.velocity);
    const float e = WrapAngle(v.angle - d.angle);
    const float s = v.length;
    // The largest turn in one frame shrinks as speed grows. At rest it is infinite, so the
    // character faces the desired heading at once.
    const float m = s > 0.0f ? std::fabs(record.profile->turnValue / (FramesPerSecond() * s))
                             : std::numeric_limits<float>::infinity();
    if (m >= std::fabs(e)) {
        record.headingChange = -e;
        return;
    }
    // The sign tells which side the velocity lies on: desired (0, 1) against velocity (1, 0) gives
    // -1 and a positive turn. Exactly opposite headings give about 0, where rounding may pick the
    // side.
    const float cross = d.x * v.y - d.y * v.x;
    record.headingChange = cross < 0.0f ? m : -m;
}

bool HeadingAligned(const SteeringRecord& record) {
    const MotionStep* step = record.CurrentStep();
    const float u = step != nullptr ? step->minMovingSpeed : record.minSpeed;
    const MotionVector v = Resolved(*record.velocity);
    // At or below the moving speed the heading is not compared at all and counts as aligned.
    if (!(v.length > u)) return true;
    const MotionVector d = Resolved(record.desired);
    return std::fabs(WrapAngle(d.angle - v.angle)) < record.alignTolerance;
}

void TemplateSpeedRange(float& low, float& high, const CMotionTemplate* motionTemplate) {
    low = high = 0.0f;
    if (motionTemplate == nullptr) return;
    switch (motionTemplate->GetKind()) {
        case CMotionTemplate::kSpeedSet: {
            const auto* set = static_cast<const CSpeedSetTemplate*>(motionTemplate);
            if (set->GetCount() > 0) {
                // Taking the first and last entries as the range relies on the set's speeds being
                // in ascending order.
                low = set->speed[0];
                high = set->speed[set->GetCount() - 1];
            }
            break;
        }
        case CMotionTemplate::kDynamic: {
            const auto* dynamic = static_cast<const CDynamicTemplate*>(motionTemplate);
            low = dynamic->GetSpeedLow();
            high = dynamic->GetSpeedHigh();
            break;
        }
        case CMotionTemplate::kBlend: {
            const auto* blend = static_cast<const CBlendTemplate*>(motionTemplate);
            low = blend->rangeLow;
            high = blend->rangeHigh;
            break;
        }
        default:
            break;
    }
}

// Tests whether the target lies inside the circle of radius r that touches the direction of travel
// on the target's side. Travelling along (1, 0) with r 2, the centre for offset (0, 1) is (0, 2),
// at distance 1, so the answer is true; offset (3, 1) lies outside and gives false.
bool CanTurnWithin(const MotionVector& velocity, uint32_t flags, const MotionVector& offset, float r) {
    if ((flags & kSteerToPoint) == 0) return false;
    const MotionVector o = Resolved(offset);
    // No point of that circle is farther than its diameter from the character, so distant targets
    // are ruled out early.
    if (!(o.length < 2.0f * r + 0.01f)) return false;
    const MotionVector v = Resolved(velocity);
    if (!(v.length > 0.0f)) return false;
    const float ux = v.x / v.length, uy = v.y / v.length;
    // The centre lies r to the target's side of the direction of travel.
    const float side = ux * o.y - uy * o.x >= 0.0f ? 1.0f : -1.0f;
    const float cx = -uy * r * side, cy = ux * r * side;
    const float dx = o.x - cx, dy = o.y - cy;
    return dx * dx + dy * dy < r * r;
}

void BendAroundContact(MotionVector& out, const MotionVector& v, const MotionVector& position,
                       const MotionVector& contact) {
    const MotionVector p = Resolved(position), c = Resolved(contact), w = Resolved(v);
    const float nx0 = c.x - p.x, ny0 = c.y - p.y;
    const float n = std::sqrt(nx0 * nx0 + ny0 * ny0);
    const float along = n > 0.0f ? (w.x * nx0 + w.y * ny0) / n : 0.0f;
    // Motion towards the contact or abreast of it passes unchanged. Coinciding positions also
    // leave here, so n is above 0 in the divisions below.
    if (!(along < 0.0f)) {
        out = v;
        return;
    }
    const float nx = nx0 / n, ny = ny0 / n;
    // Removes the part leading away, then restores the full length so the character circles at his
    // old speed. With the contact at (1, 0) from him, (-3, 4) becomes (0, 4) and is scaled to (0,
    // 5).
    float x = w.x - along * nx, y = w.y - along * ny;
    const float rest = std::sqrt(x * x + y * y);
    // Straight away from the contact nothing is left to keep: the character
    // stops rather than leave.
    const float scale = rest > 0.0f ? w.length / rest : 0.0f;
    x *= scale;
    y *= scale;
    out = MotionVector::Cartesian(x, y);
    out.UpdatePolar();
}

}  // namespace MotionUnit
