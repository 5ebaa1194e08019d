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
// (Inline: root motion turns matrices back into quaternions several times a
// character a frame.)
inline Vector3 MatrixToQuaternion(const Vector3 rows[3]) {
    // m[i][j] = row i, component j; the largest of w, x, y, z is found from the
    // diagonal first, so the division is never by a small number.
    const float m00 = rows[0].x, m01 = rows[0].y, m02 = rows[0].z;
    const float m10 = rows[1].x, m11 = rows[1].y, m12 = rows[1].z;
    const float m20 = rows[2].x, m21 = rows[2].y, m22 = rows[2].z;
    const float trace = m00 + m11 + m22;
    Vector3 q;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;  // 4w
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;  // 4x
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;  // 4y
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;  // 4z
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return len > 0.0f ? Vector3(q.x / len, q.y / len, q.z / len, q.w / len) : Vector3(0, 0, 0, 1);
}
// Writes the three rotation rows (w of each 0).
inline void QuaternionToRows(Vector3 out[3], const Vector3& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out[0] = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - z * w), 2.0f * (x * z + y * w), 0.0f};
    out[1] = {2.0f * (x * y + z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - x * w), 0.0f};
    out[2] = {2.0f * (x * z - y * w), 2.0f * (y * z + x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f};
}

}  // namespace MathUtil
