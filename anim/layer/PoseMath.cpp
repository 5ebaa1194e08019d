/*
 * Decodes quaternions packed into 32-bit keys and interpolates between decoded ones. Sines and
 * cosines for each value of the three bit fields are worked out once into a global table, which
 * the root decoding reads directly.
 */
#include "anim/layer/PoseMath.h"

#include <cmath>

#include "core/ZelLibm.h"

namespace PoseMath {
using namespace detail;

namespace {

constexpr float kLongitudeStep = 0.0030694604f;  // 2 pi / 2047
constexpr float kHalfAngleStep = -0.0015347302f;  // -pi / 2047
constexpr float kLatitudeStep = 0.0030709607f;    // pi / 1023
constexpr float kPi = 3.14159265f;

}  // namespace

detail::KeyTables::KeyTables() {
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
        // Index 511 gives exactly 0 here, whereas the root angle below gives about -0.0015 there,
        // so the two sets of tables are not interchangeable.
        const float gamma = static_cast<float>(i - 511) * kLatitudeStep;
        cosGamma[i] = Cos(gamma);
        sinGamma[i] = Sin(gamma);
        const float rootGamma = (static_cast<float>(i) / 1023.0f - 0.5f) * kPi;
        rootCosGamma[i] = Cos(rootGamma);
        rootSinGamma[i] = Sin(rootGamma);
    }
}

const KeyTables detail::gKeyTables;

float Acos(float x) { return ZelLibm::Acosf(x); }

Vector3 DecodeKey(uint32_t word) {
    Vector3 q = KeyVector(word);
    q.w = KeyW(q, word);
    return q;
}

Vector3 DecodeRootKey(uint32_t word) {
    const KeyTables& t = gKeyTables;
    const uint32_t z = word & 0x3FFu, x = (word >> 10) & 0x7FFu, y = word >> 21;
    const float sb = t.rootSinBeta[y];
    // Unit length by construction, with w read from the table: y = 0 gives w = 1, and w turns
    // negative from y = 1024.
    return {sb * t.rootCosGamma[z] * t.cosAlpha[x], sb * t.rootCosGamma[z] * t.sinAlpha[x], sb * t.rootSinGamma[z],
            t.rootCosBeta[y]};
}

Vector3 InterpolateKeys(const Vector3& a, const Vector3& b, float h) {
    const float g = 1.0f - h;
    // Only the sign of the interpolated w is used, its size coming from unit length: 0.8 and -0.4
    // at h = 0.5 give 0.2, so not negative.
    return WithUnitW(LerpV(a, b, g, h), (a.w * g + b.w * h) < 0.0f);
}

}  // namespace PoseMath
