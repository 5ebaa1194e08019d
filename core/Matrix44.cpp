/*
 * Builds, applies, decomposes and inverts row-vector matrices, with the axes in rows 0 to 2 and
 * the translation in row 3. A product applies its left factor first, and GetEuler depends on the
 * terms that FromEuler's order of factors produces. TransformPoint and TransformVector differ in
 * the w they feed to Transform, which decides whether row 3 is added.
 */
#include "core/Matrix44.h"

#include <cmath>

#include "core/MathUtil.h"
#include "core/RigidInverse.h"
#include "core/ZelLibm.h"

Matrix44 Matrix44::RotX(float angle) {
    // Row i is where axis i ends up: a quarter turn makes row 1 about (0, 0, 1), y onto z.
    float s = ZelLibm::Sinf(angle), c = ZelLibm::Cosf(angle);
    Matrix44 r;
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

Matrix44 Matrix44::RotY(float angle) {
    float s = ZelLibm::Sinf(angle), c = ZelLibm::Cosf(angle);
    Matrix44 r;
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Matrix44 Matrix44::RotZ(float angle) {
    float s = ZelLibm::Sinf(angle), c = ZelLibm::Cosf(angle);
    Matrix44 r;
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

Matrix44 Matrix44::FromEuler(float x, float y, float z) { return RotX(x) * RotY(y) * RotZ(z); }

Vector3 Matrix44::Transform(const Vector3& v) const {
    float out[4];
    for (int j = 0; j < 4; ++j) out[j] = v.x * m[0][j] + v.y * m[1][j] + v.z * m[2][j] + v.w * m[3][j];
    return {out[0], out[1], out[2], out[3]};
}

Vector3 Matrix44::TransformPoint(const Vector3& p) const {
    Vector3 r = Transform({p.x, p.y, p.z, 1.0f});
    r.w = p.w;
    return r;
}

Vector3 Matrix44::TransformVector(const Vector3& d) const {
    Vector3 r = Transform({d.x, d.y, d.z, 0.0f});
    r.w = d.w;
    return r;
}

bool Matrix44::SetBasis(const Vector3& direction, const Vector3& up) {
    Vector3 z = direction.Normalised();
    Vector3 x = up.Cross(z).Normalised();
    // Reset before the test, so a failed call leaves the identity and a successful one drops any
    // old translation.
    SetIdentity();
    if (z.LengthSquared() == 0.0f || x.LengthSquared() == 0.0f) return false;
    Vector3 y = z.Cross(x);
    SetRow(0, {x.x, x.y, x.z, 0.0f});
    SetRow(1, {y.x, y.y, y.z, 0.0f});
    SetRow(2, {z.x, z.y, z.z, 0.0f});
    return true;
}

void Matrix44::GetEuler(float* x, float* y, float* z) const {
    // FromEuler gives row 0 = (cy cz, cy sz, -sy), m12 = sx cy, m22 = cx cy.
    float cy = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]);
    *y = MathUtil::Atan2f(-m[0][2], cy);
    if (cy > 1e-6f) {
        *x = MathUtil::Atan2f(m[1][2], m[2][2]);
        *z = MathUtil::Atan2f(m[0][1], m[0][0]);
    } else {
        // Gimbal lock: only x + z (or x - z) is defined; put it all in x.
        *x = MathUtil::Atan2f(-m[2][1], m[1][1]);
        *z = 0.0f;
    }
}

namespace MathUtil {
// The product is complete before it is assigned, so dst may be a or b.
void MultiplyMatrices(Matrix44* dst, const Matrix44& a, const Matrix44& b) { *dst = b * a; }

Matrix44 RigidInverse(const Matrix44& m) {
    Matrix44 r;
    // The transpose is the inverse only while the three rows are orthonormal, so scale is not
    // undone.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[j][i];
    // Reads the transposed rotation, so it must come second; with no rotation, a translation of
    // (1, 2, 3) becomes (-1, -2, -3).
    for (int j = 0; j < 3; ++j)
        r.m[3][j] = -(m.m[3][0] * r.m[0][j] + m.m[3][1] * r.m[1][j] + m.m[3][2] * r.m[2][j]);
    return r;
}

}  // namespace MathUtil
