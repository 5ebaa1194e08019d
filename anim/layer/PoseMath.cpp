#include "anim/layer/PoseMath.h"

#include <cmath>

#include "core/ZelLibm.h"

namespace PoseMath {
namespace {

constexpr float kPosePoly[5] = {6.283185f, -41.34167f, 81.60223f, -76.57496f, 39.71066f};
constexpr float kLongitudeStep = 0.0030694604f;  // 2 pi / 2047
constexpr float kHalfAngleStep = -0.0015347302f;  // -pi / 2047
constexpr float kLatitudeStep = 0.0030709607f;    // pi / 1023
constexpr float kPi = 3.14159265f;

struct KeyTables {
    float cosAlpha[2048], sinAlpha[2048];
    float sinBeta[2048];
    float cosGamma[1024], sinGamma[1024];  // by the biased field
    float rootCosGamma[1024], rootSinGamma[1024];
    float rootSinBeta[2048], rootCosBeta[2048];
    KeyTables() {
        for (int i = 0; i < 2048; ++i) {
            const float alpha = static_cast<float>(i) * kLongitudeStep;
            cosAlpha[i] = Cos(alpha);
            sinAlpha[i] = Sin(alpha);
            sinBeta[i] = Sin(static_cast<float>(i) * kHalfAngleStep);
            const float rootBeta = -static_cast<float>(i) / 2047.0f * kPi;
            rootSinBeta[i] = Sin(rootBeta);
            rootCosBeta[i] = Cos(rootBeta);
        }
        for (int i = 0; i < 1024; ++i) {
            const float gamma = static_cast<float>(i - 511) * kLatitudeStep;
            cosGamma[i] = Cos(gamma);
            sinGamma[i] = Sin(gamma);
            const float rootGamma = (static_cast<float>(i) / 1023.0f - 0.5f) * kPi;
            rootCosGamma[i] = Cos(rootGamma);
            rootSinGamma[i] = Sin(rootGamma);
        }
    }
};

// Built before main: every key of every skeleton goes through them, and a
// guarded local would be checked on each one. Nothing decodes keys while
// statics are built.
const KeyTables gTables;
const KeyTables& Tables() { return gTables; }

float UnitW(const Vector3& v) {
    // The polynomials overshoot 1 by a rounding step now and then; the root
    // of a tiny negative number is 0, not NaN.
    const float r = 1.0f - (v.x * v.x + v.y * v.y + v.z * v.z);
    return r > 0.0f ? std::sqrt(r) : 0.0f;
}

// A packed key's v, w left 0.
Vector3 KeyVector(uint32_t word) {
    const KeyTables& t = Tables();
    const uint32_t z = word & 0x3FFu, x = (word >> 10) & 0x7FFu, y = word >> 21;
    const float sb = t.sinBeta[y];
    return {sb * t.cosGamma[z] * t.cosAlpha[x], sb * t.cosGamma[z] * t.sinAlpha[x], sb * t.sinGamma[z], 0.0f};
}

float KeyW(const Vector3& v, uint32_t word) {
    const float w = UnitW(v);
    return (word & 0x80000000u) ? -w : w;
}

// v interpolated linearly (g = 1 - h), w left 0.
Vector3 Lerp(const Vector3& a, const Vector3& b, float g, float h) {
    return {a.x * g + b.x * h, a.y * g + b.y * h, a.z * g + b.z * h, 0.0f};
}

Vector3 WithUnitW(Vector3 q, bool negative) {
    const float w = UnitW(q);
    q.w = negative ? -w : w;
    return q;
}

}  // namespace

// sin(2 pi t) with t folded into the quarter turn around 0, so that sin 0 is
// exactly 0 (a zero half angle decodes to the identity).
float Sin(float radians) {
    float t = radians * 0.15915494f;  // turns
    t -= std::nearbyint(t);           // [-0.5, 0.5]
    if (t > 0.25f) t = 0.5f - t;
    if (t < -0.25f) t = -0.5f - t;
    return ZelLibm::SinTurnPoly(t, kPosePoly);
}
float Cos(float radians) { return Sin(radians + 1.5707963f); }
float Acos(float x) { return ZelLibm::Acosf(x); }

Vector3 DecodeKey(uint32_t word) {
    Vector3 q = KeyVector(word);
    q.w = KeyW(q, word);
    return q;
}

Vector3 DecodeRootKey(uint32_t word) {
    const KeyTables& t = Tables();
    const uint32_t z = word & 0x3FFu, x = (word >> 10) & 0x7FFu, y = word >> 21;
    const float sb = t.rootSinBeta[y];
    return {sb * t.rootCosGamma[z] * t.cosAlpha[x], sb * t.rootCosGamma[z] * t.sinAlpha[x], sb * t.rootSinGamma[z],
            t.rootCosBeta[y]};
}

Vector3 InterpolateKeys(const Vector3& a, const Vector3& b, float h) {
    const float g = 1.0f - h;
    return WithUnitW(Lerp(a, b, g, h), (a.w * g + b.w * h) < 0.0f);
}

Vector3 InterpolatePackedKeys(uint32_t wordA, uint32_t wordB, float h) {
    const Vector3 a = KeyVector(wordA), b = KeyVector(wordB);
    const float g = 1.0f - h;
    // With both w's non-negative and both weights in [0, 1], the weighted
    // sum of the w's cannot be below 0 whatever their sizes, so the keys'
    // own square roots are not needed.
    const bool bothPositive = ((wordA | wordB) & 0x80000000u) == 0 && g >= 0.0f && h >= 0.0f;
    const bool negative = !bothPositive && (KeyW(a, wordA) * g + KeyW(b, wordB) * h) < 0.0f;
    return WithUnitW(Lerp(a, b, g, h), negative);
}

Vector3 Slerp(const Vector3& a, const Vector3& bIn, float t, float linearAbove) {
    Vector3 b = bIn;
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (dot < 0.0f) {
        b = Vector3(-b.x, -b.y, -b.z, -b.w);
        dot = -dot;
    }
    float wa = 1.0f - t, wb = t;
    if (!(dot > linearAbove)) {
        const float theta = Acos(dot);
        const float s = Sin(theta);
        if (s > 0.0f) {
            wa = Sin((1.0f - t) * theta) / s;
            wb = Sin(t * theta) / s;
        }
    }
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

}  // namespace PoseMath
