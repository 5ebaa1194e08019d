/*
 * Computes the angle wraps and converts ground vectors between their Cartesian and polar forms.
 * Resolve fills in whichever form is missing from the known one; the operations that change a
 * vector then either keep both known forms in step or, in Add and Subtract, mark the polar form
 * unknown so that it is worked out again when needed.
 */
#include "anim/motion/MotionVector.h"

#include <cmath>

#include "core/MathUtil.h"

namespace MotionUnit {

namespace {

float Frac(float t) { return t - std::trunc(t); }

}  // namespace

// 9 pi is taken off as pi and then 8 pi, and the turns are counted by a
// division: that keeps -pi, 3 pi and 2 pi exact where a single 9 pi constant
// or a multiplication by 1 / (2 pi) would land one rounding step off.
float WrapAngle(float angle) {
    // For angles up to 9 pi the quotient is not positive, so Frac gives a value in (-1, 0] and the
    // sum lands in (-pi, pi]: 0 gives -4.5, then -0.5, then 0.
    return Frac(((angle - kMotionPi) - kMotionEightPi) / kMotionTwoPi) * kMotionTwoPi + kMotionPi;
}

float WrapAngle2Pi(float angle) { return Frac((angle + kMotionEightPi) / kMotionTwoPi) * kMotionTwoPi; }

float InterpolateHalfAngle(float t, float a, float b) {
    const float ca = std::cos(a), sa = std::sin(a);
    float cb = std::cos(b), sb = std::sin(b);
    float dot = ca * cb + sa * sb;
    // A half-angle's cosine and sine describe the same rotation when both are negated, so b is
    // flipped when that is the shorter way: half of the way from 0 to 3 gives about -0.07, not
    // 1.5.
    if (dot < 0.0f) {
        cb = -cb;
        sb = -sb;
        dot = -dot;
    }
    float wa = 1.0f - t, wb = t;
    // Nearly equal angles keep the linear weights, as the sine divided by below would be close to
    // zero.
    if (dot < 0.999999f) {
        const float theta = std::acos(dot);
        const float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    const float c = wa * ca + wb * cb;
    const float s = wa * sa + wb * sb;
    const float half = std::acos(c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c);
    return s < 0.0f ? -half : half;
}

bool ClampAngleToArc(float& angle, float low, float high) {
    // The comparison is strict, so an angle equal to high stays high but is answered with false.
    if (WrapAngle2Pi(angle - low) < WrapAngle2Pi(high - low)) return true;
    angle = std::fabs(WrapAngle(angle - low)) < std::fabs(WrapAngle(high - angle)) ? low : high;
    return false;
}

void MotionVector::PolarFromXY(float x, float y, float& length, float& angle) {
    length = std::sqrt(x * x + y * y);
    if (length == 0.0f) {
        angle = 0.0f;
        return;
    }
    const float c = x / length;
    if (c >= 1.0f) {
        angle = 0.0f;
    } else if (c <= -1.0f) {
        angle = -kMotionPi;
    } else {
        angle = std::acos(c);
        if (y < 0.0f) angle = -angle;
    }
}

void MotionVector::UpdateLength() { length = std::sqrt(x * x + y * y); }

void MotionVector::UpdateXY() {
    const Vector3 cs = MathUtil::VuSinCos(angle);
    x = length * cs.x;
    y = length * cs.y;
}

void MotionVector::UpdatePolar() { PolarFromXY(x, y, length, angle); }

void MotionVector::Resolve() {
    if (HasXY() && !HasPolar())
        UpdatePolar();
    else if (HasPolar() && !HasXY())
        UpdateXY();
}

void MotionVector::Scale(float s) {
    // Only known forms are scaled: a scaled marker would change its bits and pass for a real
    // value.
    if (HasXY()) {
        x *= s;
        y *= s;
    }
    if (HasPolar()) length *= s;
}

void MotionVector::Reverse() {
    if (HasXY()) {
        x = -x;
        y = -y;
    }
    if (HasPolar()) angle += kMotionPi;
}

void MotionVector::Mirror() {
    if (HasXY()) y = -y;
    if (!IsUnset(angle)) angle = -angle;
}

void MotionVector::Add(const MotionVector& v) {
    if (!HasXY()) Resolve();
    x += v.x;
    y += v.y;
    length = angle = kUnsetFloat;
}

void MotionVector::Subtract(const MotionVector& v) {
    if (!HasXY()) Resolve();
    x -= v.x;
    y -= v.y;
    length = angle = kUnsetFloat;
}

void MotionVector::Normalise() {
    const float inverse = 1.0f / length;
    x *= inverse;
    y *= inverse;
    length = 1.0f;
}

}  // namespace MotionUnit
