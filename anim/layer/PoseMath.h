#pragma once
// The arithmetic of the pose program: packed rotation keys, their
// interpolation, the blend's spherical interpolation, and the sines and
// cosines the vector unit computes with an odd polynomial over a quarter
// turn. Every user of these (the pose program, root motion, the animation
// tool's encoder) goes through here, so their results agree bit for bit.
#include <cmath>
#include <cstdint>

#include "core/Vector3.h"
#include "core/ZelLibm.h"

namespace PoseMath {

// sin and cos by the pose program's polynomial.
inline float Sin(float radians);
inline float Cos(float radians);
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
inline Vector3 InterpolatePackedKeys(uint32_t wordA, uint32_t wordB, float h);
// The pose program's blend: B negated when dot(A, B) < 0; plain linear
// interpolation (not normalised) when the dot exceeds `linearAbove`.
inline Vector3 Slerp(const Vector3& a, const Vector3& b, float t, float linearAbove);
// The pose program's blend as the skeletons play it: Slerp with the two
// spherical weights from a polynomial in (dot - 1) instead of an arc cosine,
// three sines and two divisions. Each weight is within 2e-5 of the exact
// one over the whole half sphere (the largest error at rotations half a turn
// apart; far less at the small angles blends meet), and each is a short
// chain of products and sums that four lanes run side by side.
inline Vector3 BlendSlerp(const Vector3& a, const Vector3& b, float t, float linearAbove);

// Packs the fields (Z biased, 0-1023; X and Y 0-2047).
constexpr uint32_t PackKey(uint32_t zBiased, uint32_t x, uint32_t y) {
    return (zBiased & 0x3FFu) | (x & 0x7FFu) << 10 | (y & 0x7FFu) << 21;
}

// Inline below: the pose program calls them for every joint, and a quaternion
// returned from a call comes back in two halves that the caller's next use
// of it as one quadword waits for.
namespace detail {

constexpr float kPosePoly[5] = {6.283185f, -41.34167f, 81.60223f, -76.57496f, 39.71066f};

// sin(t theta) / sin(theta) as a product series in x - 1 (x = cos theta):
// t (1 + b1 (1 + b2 (1 + ...))), b_i = (u_i t^2 - v_i)(x - 1) with
// u_i = 1 / (i (2i + 1)), v_i = i / (2i + 1); the eighth term is scaled by
// 1.85298109 to stand for the series' rest.
constexpr float kSlerpU[8] = {1.0f / 3.0f,  1.0f / 10.0f, 1.0f / 21.0f, 1.0f / 36.0f,
                              1.0f / 55.0f, 1.0f / 78.0f, 1.0f / 105.0f, 1.85298109f / 136.0f};
constexpr float kSlerpV[8] = {1.0f / 3.0f,  2.0f / 5.0f,  3.0f / 7.0f,  4.0f / 9.0f,
                              5.0f / 11.0f, 6.0f / 13.0f, 7.0f / 15.0f, 1.85298109f * 8.0f / 17.0f};

inline float SlerpWeight(float t, float xMinusOne) {
    const float tt = t * t;
    float r = 1.0f;
    for (int i = 7; i >= 0; --i) r = 1.0f + ((kSlerpU[i] * tt - kSlerpV[i]) * xMinusOne) * r;
    return t * r;
}

// The sines and cosines of every field value of a packed key.
struct KeyTables {
    float cosAlpha[2048], sinAlpha[2048];
    float sinBeta[2048];
    float cosGamma[1024], sinGamma[1024];  // by the biased field
    float rootCosGamma[1024], rootSinGamma[1024];
    float rootSinBeta[2048], rootCosBeta[2048];
    KeyTables();
};
// Built before main: every key of every skeleton goes through them, and a
// guarded local would be checked on each one. Nothing decodes keys while
// statics are built.
extern const KeyTables gKeyTables;

inline float UnitW(const Vector3& v) {
    // The polynomials overshoot 1 by a rounding step now and then; the root
    // of a tiny negative number is 0, not NaN.
    const float r = 1.0f - (v.x * v.x + v.y * v.y + v.z * v.z);
    return r > 0.0f ? std::sqrt(r) : 0.0f;
}

// A packed key's v, w left 0.
inline Vector3 KeyVector(uint32_t word) {
    const KeyTables& t = gKeyTables;
    const uint32_t z = word & 0x3FFu, x = (word >> 10) & 0x7FFu, y = word >> 21;
    const float sb = t.sinBeta[y];
    return {sb * t.cosGamma[z] * t.cosAlpha[x], sb * t.cosGamma[z] * t.sinAlpha[x], sb * t.sinGamma[z], 0.0f};
}

inline float KeyW(const Vector3& v, uint32_t word) {
    const float w = UnitW(v);
    return (word & 0x80000000u) ? -w : w;
}

// v interpolated linearly (g = 1 - h), w left 0.
inline Vector3 LerpV(const Vector3& a, const Vector3& b, float g, float h) {
    return {a.x * g + b.x * h, a.y * g + b.y * h, a.z * g + b.z * h, 0.0f};
}

inline Vector3 WithUnitW(Vector3 q, bool negative) {
    const float w = UnitW(q);
    q.w = negative ? -w : w;
    return q;
}

}  // namespace detail

// sin(2 pi t) with t folded into the quarter turn around 0, so that sin 0 is
// exactly 0 (a zero half angle decodes to the identity).
inline float Sin(float radians) {
    float t = radians * 0.15915494f;     // turns
    t -= ZelLibm::RoundToNearest(t);     // [-0.5, 0.5]
    if (t > 0.25f) t = 0.5f - t;
    if (t < -0.25f) t = -0.5f - t;
    return ZelLibm::SinTurnPoly(t, detail::kPosePoly);
}
inline float Cos(float radians) { return Sin(radians + 1.5707963f); }

inline Vector3 InterpolatePackedKeys(uint32_t wordA, uint32_t wordB, float h) {
    using namespace detail;
    const Vector3 a = KeyVector(wordA), b = KeyVector(wordB);
    const float g = 1.0f - h;
    // With both w's non-negative and both weights in [0, 1], the weighted
    // sum of the w's cannot be below 0 whatever their sizes, so the keys'
    // own square roots are not needed.
    const bool bothPositive = ((wordA | wordB) & 0x80000000u) == 0 && g >= 0.0f && h >= 0.0f;
    const bool negative = !bothPositive && (KeyW(a, wordA) * g + KeyW(b, wordB) * h) < 0.0f;
    return WithUnitW(LerpV(a, b, g, h), negative);
}

inline Vector3 Slerp(const Vector3& a, const Vector3& bIn, float t, float linearAbove) {
    Vector3 b = bIn;
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (dot < 0.0f) {
        b = Vector3(-b.x, -b.y, -b.z, -b.w);
        dot = -dot;
    }
    float wa = 1.0f - t, wb = t;
    if (!(dot > linearAbove)) {
        const float theta = ZelLibm::Acosf(dot);
        const float s = Sin(theta);
        if (s > 0.0f) {
            wa = Sin((1.0f - t) * theta) / s;
            wb = Sin(t * theta) / s;
        }
    }
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

inline Vector3 BlendSlerp(const Vector3& a, const Vector3& bIn, float t, float linearAbove) {
    Vector3 b = bIn;
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (dot < 0.0f) {
        b = Vector3(-b.x, -b.y, -b.z, -b.w);
        dot = -dot;
    }
    float wa = 1.0f - t, wb = t;
    if (!(dot > linearAbove)) {
        const float xm1 = dot - 1.0f;
        wa = detail::SlerpWeight(1.0f - t, xm1);
        wb = detail::SlerpWeight(t, xm1);
    }
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

}  // namespace PoseMath
