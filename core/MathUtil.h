#pragma once
// The game's fast random numbers and small maths helpers. One generator state
// is shared by the whole program (and some callers step it themselves with
// NextSeed), so a run's sequence of draws is part of its determinism.
#include <cstdint>

#include "core/Vector3.h"

namespace MathUtil {

// The one random-number generator's state.
extern uint32_t gLastSeed;

// One step of the linear congruential generator.
constexpr uint32_t NextSeed(uint32_t state) { return state * 1664525u + 1013904223u; }
// A float in [0, 1) from a state: the low 23 bits as the mantissa of a value
// in [1, 2), minus 1.
float UniformFromSeed(uint32_t state);

void SeedIntFastRand(uint32_t seed);
// Seeds with the game clock's frame count.
void SeedIntFastRandFromClock();
// The seed made from a real-time clock record: 8 bytes of status, seconds,
// minutes, hours, a spare byte, day, month and year (two digits), each of the
// time fields binary-coded decimal.
uint32_t SeedFromRtcRecord(const uint8_t (&record)[8]);
// Reads the real-time clock through `readClock` (true when the read worked)
// and seeds from it; a failed read keeps the state and answers false.
using RtcReader = bool (*)(uint8_t (&record)[8]);
bool SeedIntFastRandFromRtc(RtcReader readClock);

// A whole number in [0, n); for n below 2, 0 without a draw.
unsigned IntFastRand(unsigned n);
// A normal value mean + g x deviation with g drawn in [-3, 3) by rejection.
float FastGaussRand(float mean = 0.0f, float deviation = 1.0f);
// A uniform point in the unit disc, by rejection from the square.
void RandomInUnitDisc(float* x, float* y);

// The overlap of [a, b] and [c, d], each given in either direction. False,
// leaving the outputs alone, when they do not overlap.
bool IntersectRanges(float a, float b, float c, float d, float* low, float* high);

// The angle of (x, y) in -pi..pi by a rational fit; pi/2 for x = 0 and y > 0,
// -pi/2 for x = 0 otherwise.
float Atan2f(float y, float x);

// (cos v.x, sin v.y, cos v.z, sin v.w): the vector unit's four-lane form.
Vector3 VuSinCos(const Vector3& v);
// cos and sin of one angle in the first two lanes (and again in the last two).
inline Vector3 VuSinCos(float angle) { return VuSinCos(Vector3(angle, angle, angle, angle)); }

// Quaternions are (x, y, z, w) in a Vector3's four lanes; products are
// Hamilton products. A quaternion's rotation rows are
//   R0 = (1 - 2(y^2 + z^2), 2(xy - zw), 2(xz + yw))
//   R1 = (2(xy + zw), 1 - 2(x^2 + z^2), 2(yz - xw))
//   R2 = (2(xz - yw), 2(yz + xw), 1 - 2(x^2 + y^2)).
// a x b (Hamilton): b's rotation is applied first.
inline Vector3 QuaternionMultiply(const Vector3& a, const Vector3& b) {
    return {a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
            a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z)};
}
// qz x qy x qx, each factor the axis-angle quaternion of its angle (radians):
// the rotation about x is applied first.
void EulerToQuaternion(Vector3* out, float x, float y, float z);
// The unit quaternion of three orthonormal rotation rows (rows[i] = Ri).
Vector3 MatrixToQuaternion(const Vector3 rows[3]);
// Writes the three rotation rows (w of each 0).
inline void QuaternionToRows(Vector3 out[3], const Vector3& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out[0] = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - z * w), 2.0f * (x * z + y * w), 0.0f};
    out[1] = {2.0f * (x * y + z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - x * w), 0.0f};
    out[2] = {2.0f * (x * z - y * w), 2.0f * (y * z + x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f};
}

}  // namespace MathUtil
