/*
 * Draws pseudo-random numbers from one shared seed and supplies trigonometry, range and rotation
 * helpers. A draw advances gLastSeed and shapes its bits into a result; the two rejection loops
 * take a varying number of steps, so an extra draw anywhere shifts the later ones. The seeding
 * functions overwrite that same state, while the geometry helpers keep none.
 */
#include "core/MathUtil.h"

#include <cmath>
#include <cstring>

#include "core/Clock.h"
#include "core/ZelLibm.h"

namespace MathUtil {

uint32_t gLastSeed = 0;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// The vector unit's own fit of sin(2 pi t), a little coarser than the
// library's.
constexpr float kVuSinPoly[5] = {6.283185f, -41.3417f, 81.6022f, -76.575f, 39.7107f};

int FromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

float Atan2Fit(float d) {
    float d2 = d * d;
    return (d + 0.43157974f * d2 * d) / (1.0f + 0.76443946f * d2 + 0.05831938f * d2 * d2);
}

}  // namespace

float UniformFromSeed(uint32_t state) {
    // The exponent bits are those of 1.0, so state 0x00400000 gives 1.5 and returns 0.5; the top
    // nine bits are dropped.
    uint32_t bits = 0x3F800000u | (state & 0x007FFFFFu);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f - 1.0f;
}

void SeedIntFastRand(uint32_t seed) { gLastSeed = seed; }

void SeedIntFastRandFromClock() { gLastSeed = Clock::m_Instance.GetFrameCount(); }

uint32_t SeedFromRtcRecord(const uint8_t (&record)[8]) {
    // A month counts as 28 days and a year as 365.25, so this is no calendar time, just a number
    // that varies with the clock.
    return static_cast<uint32_t>(FromBcd(record[1])) + static_cast<uint32_t>(FromBcd(record[2])) * 60u +
           static_cast<uint32_t>(FromBcd(record[3])) * 3600u + static_cast<uint32_t>(FromBcd(record[5])) * 86400u +
           static_cast<uint32_t>(FromBcd(record[6])) * 2419200u +
           static_cast<uint32_t>(FromBcd(record[7])) * 31557600u;
}

bool SeedIntFastRandFromRtc(RtcReader readClock) {
    uint8_t record[8] = {};
    if (readClock == nullptr || !readClock(record)) return false;
    gLastSeed = SeedFromRtcRecord(record);
    return true;
}

unsigned IntFastRand(unsigned n) {
    if (n < 2) return 0;
    gLastSeed = NextSeed(gLastSeed);
    // The low bits of such a generator repeat with short periods, so the halves are swapped to put
    // the better-mixed upper bits where a small power-of-two n looks.
    uint32_t swapped = (gLastSeed >> 16) | (gLastSeed << 16);
    return swapped % n;
}

float FastGaussRand(float mean, float deviation) {
    for (;;) {
        uint32_t first = NextSeed(gLastSeed);
        uint32_t second = NextSeed(first);
        gLastSeed = second;
        float u = UniformFromSeed(first);
        float x = 6.0f * UniformFromSeed(second) - 3.0f;
        // e^(-x^2/2) as 1 / p^4 with p a quartic fit of e^(x^2/8).
        float g = -x * x * 0.5f;
        float p = 1.0f - 0.2499987f * g + 0.03125758f * g * g - 0.002591371f * g * g * g +
                  0.000171562f * g * g * g * g;
        float p2 = p * p;
        if (u <= 1.0f / (p2 * p2)) return mean + x * deviation;
    }
}

void RandomInUnitDisc(float* x, float* y) {
    for (;;) {
        uint32_t first = NextSeed(gLastSeed);
        uint32_t second = NextSeed(first);
        gLastSeed = second;
        float px = 2.0f * UniformFromSeed(first) - 1.0f;
        float py = 2.0f * UniformFromSeed(second) - 1.0f;
        if (px * px + py * py <= 1.0f) {
            *x = px;
            *y = py;
            return;
        }
    }
}

bool IntersectRanges(float a, float b, float c, float d, float* low, float* high) {
    // Sorting each pair first lets [5, 1] and [3, 9] give 3 to 5; ranges that just touch give a
    // single point and count as overlapping.
    float lo = std::fmax(std::fmin(a, b), std::fmin(c, d));
    float hi = std::fmin(std::fmax(a, b), std::fmax(c, d));
    if (lo > hi) return false;
    *low = lo;
    *high = hi;
    return true;
}

float Atan2f(float y, float x) {
    if (x == 0.0f) return y > 0.0f ? kHalfPi : -kHalfPi;
    float d = y / x;
    float r;
    if (std::fabs(d) <= 1.0f)
        r = Atan2Fit(d);
    else if (d > 1.0f)
        r = kHalfPi - Atan2Fit(1.0f / d);
    else
        r = -kHalfPi - Atan2Fit(1.0f / d);
    // The quotient loses which side of the y axis the point is on: x = -1, y = 1 gives -pi/4, and
    // adding pi yields 3pi/4.
    if (x < 0.0f) r = y >= 0.0f ? r + kPi : r - kPi;
    return r;
}

Vector3 VuSinCos(const Vector3& v) {
    // sin(a) = cos(a - pi/2), folded to a quarter turn as the cosine is.
    return {ZelLibm::SinTurnPoly(ZelLibm::CosTurn(v.x), kVuSinPoly),
            ZelLibm::SinTurnPoly(ZelLibm::CosTurn(std::fabs(v.y - 1.570796f)), kVuSinPoly),
            ZelLibm::SinTurnPoly(ZelLibm::CosTurn(v.z), kVuSinPoly),
            ZelLibm::SinTurnPoly(ZelLibm::CosTurn(std::fabs(v.w - 1.570796f)), kVuSinPoly)};
}

void EulerToQuaternion(Vector3* out, float x, float y, float z) {
    // Half angles, since a quaternion turns by twice the angle it stores: x = pi gives about (1,
    // 0, 0, 0).
    const Vector3 qx(std::sin(x * 0.5f), 0.0f, 0.0f, std::cos(x * 0.5f));
    const Vector3 qy(0.0f, std::sin(y * 0.5f), 0.0f, std::cos(y * 0.5f));
    const Vector3 qz(0.0f, 0.0f, std::sin(z * 0.5f), std::cos(z * 0.5f));
    *out = QuaternionMultiply(QuaternionMultiply(qz, qy), qx);
}

}  // namespace MathUtil
