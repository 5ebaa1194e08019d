#pragma once
// The pose program's arithmetic for four joints at once, one joint a lane.
// Each lane goes through the same IEEE operations in the same order as the
// scalar forms of PoseMath and ZelLibm (no contraction, no reordering; a
// branch becomes a choice between both sides), so a lane's result is the
// scalar result bit for bit. The blend's arc cosine and sines are a long
// chain of dependent operations: four of them side by side cost little more
// than one.
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "anim/layer/PoseMath.h"

namespace PoseLanes {

typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

// A quaternion (or a translation or scale) in each lane.
struct Quat4 {
    F4 x, y, z, w;
};

inline F4 Splat(float v) { return F4{v, v, v, v}; }
inline I4 Bits(F4 v) {
    I4 r;
    std::memcpy(&r, &v, 16);
    return r;
}
inline F4 Floats(I4 v) {
    F4 r;
    std::memcpy(&r, &v, 16);
    return r;
}
// a where the mask is set, b elsewhere.
inline F4 Select(I4 mask, F4 a, F4 b) { return Floats((Bits(a) & mask) | (Bits(b) & ~mask)); }
// Whether any lane of a mask is set.
inline bool AnyLane(I4 mask) {
#if defined(__SSE__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) != 0;
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}
// v negated where the mask is set: its sign bit flipped, as negation does.
inline F4 NegateWhere(I4 mask, F4 v) {
    return Floats(Bits(v) ^ (mask & I4{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}));
}
inline F4 Abs(F4 v) { return Floats(Bits(v) & I4{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}); }
inline F4 CopySign(F4 magnitude, F4 sign) {
    const I4 s = I4{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    return Floats((Bits(magnitude) & ~s) | (Bits(sign) & s));
}
// Correctly rounded either way, so lane by lane it is the scalar root.
inline F4 Sqrt(F4 v) {
#if defined(__SSE__)
    return reinterpret_cast<F4>(_mm_sqrt_ps(reinterpret_cast<__m128>(v)));
#else
    return F4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

inline Vector3 Lane(const Quat4& q, int l) { return Vector3(q.x[l], q.y[l], q.z[l], q.w[l]); }
inline void SetLane(Quat4& q, int l, const Vector3& v) {
    q.x[l] = v.x;
    q.y[l] = v.y;
    q.z[l] = v.z;
    q.w[l] = v.w;
}
// Four quaternions, one a lane: x of each in x, and so on (a 4 x 4 turn by
// shuffles, no value changed).
inline Quat4 Transpose(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    F4 r0, r1, r2, r3;
    std::memcpy(&r0, &a, 16);
    std::memcpy(&r1, &b, 16);
    std::memcpy(&r2, &c, 16);
    std::memcpy(&r3, &d, 16);
    const F4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5), t1 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
    const F4 t2 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7), t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
    return {__builtin_shufflevector(t0, t1, 0, 1, 4, 5), __builtin_shufflevector(t0, t1, 2, 3, 6, 7),
            __builtin_shufflevector(t2, t3, 0, 1, 4, 5), __builtin_shufflevector(t2, t3, 2, 3, 6, 7)};
}
inline Quat4 Splat(const Vector3& v) { return {Splat(v.x), Splat(v.y), Splat(v.z), Splat(v.w)}; }

// ZelLibm::RoundToNearest.
inline F4 RoundToNearest(F4 x) {
    const F4 a = Abs(x);
    const F4 c = Splat(8388608.0f);
    return Select(a < c, CopySign((a + c) - c, x), x);
}

// ZelLibm::SinTurnPoly with the pose program's polynomial.
inline F4 SinTurnPoly(F4 t) {
    const float(&c)[5] = PoseMath::detail::kPosePoly;
    const F4 t2 = t * t;
    return t * (Splat(c[0]) + t2 * (Splat(c[1]) + t2 * (Splat(c[2]) + t2 * (Splat(c[3]) + t2 * Splat(c[4])))));
}

// PoseMath::Sin.
inline F4 Sin(F4 radians) {
    F4 t = radians * Splat(0.15915494f);
    t = t - RoundToNearest(t);
    t = Select(t > Splat(0.25f), Splat(0.5f) - t, t);
    t = Select(t < Splat(-0.25f), Splat(-0.5f) - t, t);
    return SinTurnPoly(t);
}

// ZelLibm::Atanf.
inline F4 Atan(F4 x) {
    const F4 ax = Abs(x);
    const F4 one = Splat(1.0f);
    const F4 a = Select(ax == Splat(INFINITY), one, (ax - one) / (ax + one));
    const F4 a2 = a * a;
    F4 p = Splat(-0.004054f);
    p = p * a2 + Splat(0.0218612f);
    p = p * a2 - Splat(0.0559098f);
    p = p * a2 + Splat(0.09642f);
    p = p * a2 - Splat(0.1390853f);
    p = p * a2 + Splat(0.1994653f);
    p = p * a2 - Splat(0.3332985f);
    p = p * a2 + Splat(0.9999993f);
    const F4 r = Splat(0.7853981f) + a * p;
    return Select(x < Splat(0.0f), -r, r);
}

// ZelLibm::Acosf.
inline F4 Acos(F4 x) {
    x = Select(x > Splat(-1.0f), x, Splat(-1.0f));
    x = Select(x > Splat(1.0f), Splat(1.0f), x);
    const F4 r = Atan(Sqrt(Splat(1.0f) - x * x) / x);
    return Select(x == Splat(0.0f), Splat(1.5707964f), Select(x < Splat(0.0f), r + Splat(3.1415927f), r));
}

// PoseMath::Slerp, the weight the same in every lane.
inline Quat4 Slerp(const Quat4& a, const Quat4& bIn, float t, float linearAbove) {
    Quat4 b = bIn;
    F4 dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const I4 flip = dot < Splat(0.0f);
    b = {Select(flip, -b.x, b.x), Select(flip, -b.y, b.y), Select(flip, -b.z, b.z), Select(flip, -b.w, b.w)};
    dot = Select(flip, -dot, dot);
    F4 wa = Splat(1.0f - t), wb = Splat(t);
    const I4 curved = ~(dot > Splat(linearAbove));
    // Every test false (the common case of close rotations): nothing else to do.
    bool any = false;
    for (int l = 0; l < 4; ++l) any |= curved[l] != 0;
    if (any) {
        const F4 theta = Acos(dot);
        const F4 s = Sin(theta);
        const I4 use = curved & (s > Splat(0.0f));
        wa = Select(use, Sin(Splat(1.0f - t) * theta) / s, wa);
        wb = Select(use, Sin(Splat(t) * theta) / s, wb);
    }
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// PoseMath::detail::SlerpWeight.
inline F4 SlerpWeight(F4 t, F4 xMinusOne) {
    const float(&u)[8] = PoseMath::detail::kSlerpU;
    const float(&v)[8] = PoseMath::detail::kSlerpV;
    const F4 tt = t * t, one = Splat(1.0f);
    F4 r = one;
    for (int i = 7; i >= 0; --i) r = one + ((Splat(u[i]) * tt - Splat(v[i])) * xMinusOne) * r;
    return t * r;
}

// The factors of SlerpWeight's series that hang on the weight alone
// (u_i t^2 - v_i): every joint of a blend step shares them, so they are
// worked out once a step rather than in every walk.
// (Kept in every lane already: the walks read them as whole vectors.)
struct SlerpSeries {
    F4 t;
    F4 c[8];
};
inline SlerpSeries MakeSlerpSeries(float t) {
    const float(&u)[8] = PoseMath::detail::kSlerpU;
    const float(&v)[8] = PoseMath::detail::kSlerpV;
    SlerpSeries s;
    s.t = Splat(t);
    const float tt = t * t;
    for (int i = 0; i < 8; ++i) s.c[i] = Splat(u[i] * tt - v[i]);
    return s;
}
// SlerpWeight from its factors, the same operations on the same values.
inline F4 SlerpWeight(const SlerpSeries& s, F4 xMinusOne) {
    const F4 one = Splat(1.0f);
    F4 r = one;
    for (int i = 7; i >= 0; --i) r = one + (s.c[i] * xMinusOne) * r;
    return s.t * r;
}
// The two weights' series of a blend by t: 1 - t for A, t for B.
struct BlendSeries {
    SlerpSeries a, b;
};
inline BlendSeries MakeBlendSeries(float t) { return {MakeSlerpSeries(1.0f - t), MakeSlerpSeries(t)}; }

// BlendSlerp with the weight's series made beforehand.
inline Quat4 BlendSlerp(const Quat4& a, const Quat4& bIn, const BlendSeries& series, float linearAbove) {
    Quat4 b = bIn;
    F4 dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const I4 flip = dot < Splat(0.0f);
    b = {NegateWhere(flip, b.x), NegateWhere(flip, b.y), NegateWhere(flip, b.z), NegateWhere(flip, b.w)};
    dot = NegateWhere(flip, dot);
    F4 wa = series.a.t, wb = series.b.t;
    const I4 curved = ~(dot > Splat(linearAbove));
    if (AnyLane(curved)) {
        const F4 xm1 = dot - Splat(1.0f);
        wa = Select(curved, SlerpWeight(series.a, xm1), wa);
        wb = Select(curved, SlerpWeight(series.b, xm1), wb);
    }
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// PoseMath::BlendSlerp, the weight the same in every lane.
inline Quat4 BlendSlerp(const Quat4& a, const Quat4& bIn, float t, float linearAbove) {
    Quat4 b = bIn;
    F4 dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const I4 flip = dot < Splat(0.0f);
    b = {Select(flip, -b.x, b.x), Select(flip, -b.y, b.y), Select(flip, -b.z, b.z), Select(flip, -b.w, b.w)};
    dot = Select(flip, -dot, dot);
    F4 wa = Splat(1.0f - t), wb = Splat(t);
    const I4 curved = ~(dot > Splat(linearAbove));
    bool any = false;
    for (int l = 0; l < 4; ++l) any |= curved[l] != 0;
    if (any) {
        const F4 xm1 = dot - Splat(1.0f);
        wa = Select(curved, SlerpWeight(Splat(1.0f - t), xm1), wa);
        wb = Select(curved, SlerpWeight(Splat(t), xm1), wb);
    }
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// MathUtil::QuaternionMultiply.
inline Quat4 Multiply(const Quat4& a, const Quat4& b) {
    return {a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
            a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z)};
}

// PoseMath::detail::UnitW.
inline F4 UnitW(F4 x, F4 y, F4 z) {
    const F4 r = Splat(1.0f) - (x * x + y * y + z * z);
    return Select(r > Splat(0.0f), Sqrt(r), Splat(0.0f));
}

// PoseMath::InterpolatePackedKeys of each lane's two key words, or the
// identity in a lane whose `present` is clear. The tables are read lane by
// lane, the arithmetic done four wide.
inline Quat4 InterpolatePackedKeys(const uint32_t wordA[4], const uint32_t wordB[4], const I4 present, float h) {
    const PoseMath::detail::KeyTables& tab = PoseMath::detail::gKeyTables;
    auto vectors = [&tab](const uint32_t w[4], F4& x, F4& y, F4& z) {
        float sb[4], cg[4], ca[4], sa[4], sg[4];
        for (int l = 0; l < 4; ++l) {
            const uint32_t zf = w[l] & 0x3FFu, xf = (w[l] >> 10) & 0x7FFu, yf = w[l] >> 21;
            sb[l] = tab.sinBeta[yf];
            cg[l] = tab.cosGamma[zf];
            sg[l] = tab.sinGamma[zf];
            ca[l] = tab.cosAlpha[xf];
            sa[l] = tab.sinAlpha[xf];
        }
        const F4 b = F4{sb[0], sb[1], sb[2], sb[3]};
        const F4 bg = b * F4{cg[0], cg[1], cg[2], cg[3]};
        x = bg * F4{ca[0], ca[1], ca[2], ca[3]};
        y = bg * F4{sa[0], sa[1], sa[2], sa[3]};
        z = b * F4{sg[0], sg[1], sg[2], sg[3]};
    };
    F4 ax, ay, az, bx, by, bz;
    vectors(wordA, ax, ay, az);
    vectors(wordB, bx, by, bz);
    const float gs = 1.0f - h;
    const F4 g = Splat(gs), hh = Splat(h);
    const F4 x = ax * g + bx * hh, y = ay * g + by * hh, z = az * g + bz * hh;
    F4 w = UnitW(x, y, z);
    // With both w's non-negative and both weights in [0, 1] the sign needs
    // nothing more; otherwise it is the sign of the keys' own w interpolated.
    const I4 signA = I4{int32_t(wordA[0]), int32_t(wordA[1]), int32_t(wordA[2]), int32_t(wordA[3])} < 0;
    const I4 signB = I4{int32_t(wordB[0]), int32_t(wordB[1]), int32_t(wordB[2]), int32_t(wordB[3])} < 0;
    const bool weightsInRange = gs >= 0.0f && h >= 0.0f;
    const I4 check = weightsInRange ? (signA | signB) : I4{-1, -1, -1, -1};
    bool any = false;
    for (int l = 0; l < 4; ++l) any |= (check[l] & present[l]) != 0;
    if (any) {
        const F4 wa = UnitW(ax, ay, az), wb = UnitW(bx, by, bz);
        const F4 ka = Select(signA, -wa, wa), kb = Select(signB, -wb, wb);
        w = Select(check & ((ka * g + kb * hh) < Splat(0.0f)), -w, w);
    }
    return {Select(present, x, Splat(0.0f)), Select(present, y, Splat(0.0f)), Select(present, z, Splat(0.0f)),
            Select(present, w, Splat(1.0f))};
}

// MathUtil::QuaternionToRows of each lane: rows[i][j] is row i's component j.
inline void QuaternionToRows(const Quat4& q, F4 rows[3][3]) {
    const F4 x = q.x, y = q.y, z = q.z, w = q.w, one = Splat(1.0f), two = Splat(2.0f);
    rows[0][0] = one - two * (y * y + z * z);
    rows[0][1] = two * (x * y - z * w);
    rows[0][2] = two * (x * z + y * w);
    rows[1][0] = two * (x * y + z * w);
    rows[1][1] = one - two * (x * x + z * z);
    rows[1][2] = two * (y * z - x * w);
    rows[2][0] = two * (x * z - y * w);
    rows[2][1] = two * (y * z + x * w);
    rows[2][2] = one - two * (x * x + y * y);
}

// x, y and z from a towards b by h; w 1.
inline Quat4 Lerp3(const Quat4& a, const Quat4& b, float h) {
    const F4 g = Splat(1.0f - h), hh = Splat(h);
    return {a.x * g + b.x * hh, a.y * g + b.y * hh, a.z * g + b.z * hh, Splat(1.0f)};
}

}  // namespace PoseLanes
