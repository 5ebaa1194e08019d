#pragma once
// The arithmetic of the pose program: packed rotation keys, their
// interpolation, the blend's spherical interpolation, and the sines and
// cosines the vector unit computes with an odd polynomial over a quarter
// turn. Every user of these (the pose program, root motion, the animation
// tool's encoder) goes through here, so their results agree bit for bit.
#include <cstdint>

#include "core/Vector3.h"

namespace PoseMath {

// sin and cos by the pose program's polynomial.
float Sin(float radians);
float Cos(float radians);
// Arc cosine by the arc-tangent series (result in [0, pi]).
float Acos(float x);

// A packed rotation word as the pose program decodes it: Z = bits 0-9 - 511,
// X = bits 10-20, Y = bits 21-31; alpha = X 2pi/2047, beta = -Y pi/2047,
// gamma = Z pi/1023; v = sin(beta) (cos g cos a, cos g sin a, sin g),
// w = +-sqrt(1 - |v|^2), negative when bit 31 is set. The sines and cosines
// are tabulated per field value, with the polynomial's own results.
Vector3 DecodeKey(uint32_t word);
// The same word as root motion decodes it: latitude (Z / 1023 - 0.5) pi with
// Z unbiased (0-1023), w = cos(beta).
Vector3 DecodeRootKey(uint32_t word);
// Two decoded keys at fraction h: v interpolated linearly, w's sign from the
// linear interpolation of the two w, |w| = sqrt(1 - |v|^2). No hemisphere
// correction.
Vector3 InterpolateKeys(const Vector3& a, const Vector3& b, float h);
// InterpolateKeys of the two words decoded, bit for bit; the keys' own w
// are worked out only when w's sign needs their sizes.
Vector3 InterpolatePackedKeys(uint32_t wordA, uint32_t wordB, float h);
// The pose program's blend: B negated when dot(A, B) < 0; plain linear
// interpolation (not normalised) when the dot exceeds `linearAbove`.
Vector3 Slerp(const Vector3& a, const Vector3& b, float t, float linearAbove);

// Packs the fields (Z biased, 0-1023; X and Y 0-2047).
constexpr uint32_t PackKey(uint32_t zBiased, uint32_t x, uint32_t y) {
    return (zBiased & 0x3FFu) | (x & 0x7FFu) << 10 | (y & 0x7FFu) << 21;
}

}  // namespace PoseMath
