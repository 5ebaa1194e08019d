#include "core/ZelLibm.h"

#include <cmath>

namespace ZelLibm {

namespace {

constexpr float kCosPoly[5] = {6.283185f, -41.341675f, 81.60223f, -76.57496f, 39.71066f};

}  // namespace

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
