#pragma once
// Fast single-precision trigonometry and exponential: polynomial and rational
// fits that trade a few units in the sixth decimal for speed. Game state
// depends on their exact results, so they are used wherever the game asks for
// them, never the C library's functions.

#include <cmath>

namespace ZelLibm {

float Cosf(float x);
float Sinf(float x);
// Arc tangent, -pi/2..pi/2.
inline float Atanf(float x);
// Arc cosine, 0..pi. Arguments are clamped into [-1, 1].
inline float Acosf(float x);
float Expf(float x);

// sin(2 pi t) for t in [-0.25, 0.25] with the given odd polynomial's
// coefficients (x, x^3, x^5, x^7, x^9); shared with the vector-unit form.
inline float SinTurnPoly(float t, const float (&c)[5]);
// Reduces an angle in radians to t in [-0.25, 0.25] such that
// sin(2 pi t) = cos(x).
float CosTurn(float x);

// The nearest integer, ties to even, as std::nearbyint gives it in the
// default rounding mode, without the library call: below 2^23 in size, adding
// 2^23 leaves no fraction bits, so the addition rounds; larger values are
// already whole (or not numbers).
inline float RoundToNearest(float x) {
    const float a = std::fabs(x);
    if (!(a < 8388608.0f)) return x;
    return std::copysign((a + 8388608.0f) - 8388608.0f, x);
}

// Inline: the pose program's blends call these for every joint.
inline float SinTurnPoly(float t, const float (&c)[5]) {
    float t2 = t * t;
    return t * (c[0] + t2 * (c[1] + t2 * (c[2] + t2 * (c[3] + t2 * c[4]))));
}

inline float Atanf(float x) {
    float ax = std::fabs(x);
    // An infinite argument (the arc cosine of 0 divides by 0) gives a = 1,
    // as the finite limit does.
    float a = std::isinf(ax) ? 1.0f : (ax - 1.0f) / (ax + 1.0f);
    float a2 = a * a;
    float p = -0.004054f;
    p = p * a2 + 0.0218612f;
    p = p * a2 - 0.0559098f;
    p = p * a2 + 0.09642f;
    p = p * a2 - 0.1390853f;
    p = p * a2 + 0.1994653f;
    p = p * a2 - 0.3332985f;
    p = p * a2 + 0.9999993f;
    float r = 0.7853981f + a * p;
    return x < 0.0f ? -r : r;
}

inline float Acosf(float x) {
    constexpr float kPi = 3.1415927f;
    constexpr float kHalfPi = 1.5707964f;
    // Dot products of unit vectors overshoot 1 by a rounding step; clamped
    // they give 0 or pi instead of NaN.
    if (!(x > -1.0f)) x = -1.0f;
    if (x > 1.0f) x = 1.0f;
    // sqrt(1 - x^2) / x is infinite at 0 with the sign of the zero; the arc
    // cosine of either zero is pi/2.
    if (x == 0.0f) return kHalfPi;
    float r = Atanf(std::sqrt(1.0f - x * x) / x);
    return x < 0.0f ? r + kPi : r;
}

}  // namespace ZelLibm
