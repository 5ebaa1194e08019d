#include "core/ZelLibm.h"

#include <cmath>

namespace ZelLibm {

namespace {

constexpr float kCosPoly[5] = {6.283185f, -41.341675f, 81.60223f, -76.57496f, 39.71066f};
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

}  // namespace

float SinTurnPoly(float t, const float (&c)[5]) {
    float t2 = t * t;
    return t * (c[0] + t2 * (c[1] + t2 * (c[2] + t2 * (c[3] + t2 * c[4]))));
}

float CosTurn(float x) {
    // x in turns, negated so that it is never positive. The original rounded
    // to an integer by adding and subtracting 1.5 * 2^23 on a processor that
    // truncates; for a value that is never positive that is the floor, which
    // is what keeps t - round(t) in [0, 1) here under IEEE rounding.
    float t = std::fabs(x) * -0.159155f;
    t = t - std::floor(t);
    return std::fabs(t - 0.5f) - 0.25f;
}

float Cosf(float x) { return SinTurnPoly(CosTurn(x), kCosPoly); }

float Sinf(float x) { return Cosf(std::fabs(x - 1.570796f)); }

float Atanf(float x) {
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

float Acosf(float x) {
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

float Expf(float x) {
    if (std::isnan(x)) return x;
    // Beyond these the result is 0 or infinite; the clamp keeps the integer
    // conversion below defined.
    if (x > 100.0f) x = 100.0f;
    if (x < -110.0f) x = -110.0f;
    int n = static_cast<int>(std::nearbyint(x * 1.442695f));
    float r = x - static_cast<float>(n) * 0.6931472f;
    float r2 = r * r;
    float c = r * (0.25f + 0.0041602887f * r2);
    float half = c / (0.5f + 0.04998718f * r2 - c) + 0.5f;  // e^r / 2
    // Scaling by 2^(n + 1) was an add to the exponent field; ldexp does the
    // same for normal results and saturates to 0 or infinity instead of
    // wrapping into the sign bit.
    return std::ldexp(half, n + 1);
}

}  // namespace ZelLibm
