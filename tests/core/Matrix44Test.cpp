/*
 * Fixes the conventions of the 4x4 matrix by transforming known vectors. Vectors are rows
 * multiplied from the left and row 3 holds the translation, so in a * b the matrix a acts first.
 * Euler angles, a basis built from a direction, and the rigid inverse are then checked by
 * rebuilding a matrix or by comparing its rows.
 */
#include "core/Matrix44.h"
#include "core/RigidInverse.h"

#include <gtest/gtest.h>

namespace {

constexpr float kHalfPi = 1.5707964f;

// Needs a tolerance because kHalfPi is a rounded value, so its cosine is a tiny number and not
// exactly 0.
void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

TEST(Matrix44Test, RotationsTurnTheAxesOneWay) {
    // A positive quarter turn leads y to z, z to x, and x to y, the same cyclic order for all
    // three axes.
    ExpectNear(Matrix44::RotX(kHalfPi).TransformVector({0, 1, 0}), {0, 0, 1});
    ExpectNear(Matrix44::RotY(kHalfPi).TransformVector({0, 0, 1}), {1, 0, 0});
    ExpectNear(Matrix44::RotZ(kHalfPi).TransformVector({1, 0, 0}), {0, 1, 0});
}

TEST(Matrix44Test, AppendAppliesAfterAndPrependBefore) {
    Matrix44 move;
    // Setting the last row alone is enough for a pure translation, as a new matrix starts as the
    // identity.
    move.SetRow(3, {5, 0, 0, 1});
    Matrix44 appended = move, prepended = move;
    appended.AppendRotZ(kHalfPi);   // move, then turn
    prepended.PrependRotZ(kHalfPi); // turn, then move
    // Appended: x = 1 is moved to 6 and then turned onto the y axis. Prepended: it is turned to
    // (0, 1, 0) first and then moved by 5.
    ExpectNear(appended.TransformPoint({1, 0, 0, 1}), {0, 6, 0, 1});
    ExpectNear(prepended.TransformPoint({1, 0, 0, 1}), {5, 1, 0, 1});

    Matrix44 product;
    // This function takes the later step first, the reverse of the order in operator*.
    MathUtil::MultiplyMatrices(&product, Matrix44::RotZ(kHalfPi), move);  // move first
    EXPECT_EQ(product, appended);
}

TEST(Matrix44Test, ProductAndTransformOfAllFourComponents) {
    Matrix44 a, b;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a.m[i][j] = float(i * 4 + j);
            b.m[i][j] = float((i + 1) * (j + 2) % 7);
        }
    Matrix44 ab = a * b;
    Vector3 v(1, -2, 3, 4);
    ExpectNear(ab.Transform(v), b.Transform(a.Transform(v)), 1e-3f);
    // All entries are small whole numbers, so the sum 16 + 5 + 30 + 14 = 65 is exact and needs no
    // tolerance.
    EXPECT_EQ(ab.m[1][2], 4 * 4 + 5 * 1 + 6 * 5 + 7 * 2);  // row 1 of a, (4 5 6 7), with column 2 of b, (4 1 5 2)
}

TEST(Matrix44Test, EulerRoundTrip) {
    // The middle angle stays within a quarter turn of 0. Beyond that a second set of angles
    // describes the same rotation, and GetEuler could not give back the first.
    const float angles[][3] = {{0.3f, -0.7f, 2.5f}, {-2.9f, 1.2f, -0.1f}, {1.0f, 0.0f, -3.0f}, {0, 0, 0}};
    for (const auto& a : angles) {
        float x, y, z;
        Matrix44::FromEuler(a[0], a[1], a[2]).GetEuler(&x, &y, &z);
        EXPECT_NEAR(x, a[0], 1e-4f);
        EXPECT_NEAR(y, a[1], 1e-4f);
        EXPECT_NEAR(z, a[2], 1e-4f);
    }
    // At y = pi/2 only x - z is defined: the angles must rebuild the matrix.
    Matrix44 locked = Matrix44::FromEuler(0.4f, kHalfPi, 0.3f);
    float x, y, z;
    locked.GetEuler(&x, &y, &z);
    Matrix44 rebuilt = Matrix44::FromEuler(x, y, z);
    for (int i = 0; i < 3; ++i) ExpectNear(rebuilt.Row(i), locked.Row(i), 1e-4f);
}

TEST(Matrix44Test, BasisFromDirectionAndUp) {
    Matrix44 m;
    ASSERT_TRUE(m.SetBasis({3, 0, 4}, {0, 1, 0}));
    // The direction becomes row 2 after division by its length: (3, 0, 4) / 5. Row 0 is up crossed
    // with it, (0.8, 0, -0.6).
    ExpectNear(m.Row(2), {0.6f, 0, 0.8f, 0});
    ExpectNear(m.Row(1), {0, 1, 0, 0});
    ExpectNear(m.Row(0), {0.8f, 0, -0.6f, 0});
    ASSERT_TRUE(m.SetBasis({1, 2, 3}, {0.2f, 1, 0}));
    // This up vector is not perpendicular to the direction, yet the rows must come out at right
    // angles and of length 1.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.Row(i).Dot(m.Row(j)), i == j ? 1.0f : 0.0f, 1e-5f);
    ExpectNear(m.Row(0).Cross(m.Row(1)), m.Row(2));

    EXPECT_FALSE(m.SetBasis({0, 2, 0}, {0, 1, 0}));  // parallel to up
    // A failed call resets the matrix to the identity and does not keep the basis set before.
    EXPECT_EQ(m, Matrix44::Identity());
    EXPECT_FALSE(m.SetBasis({0, 0, 0}, {0, 1, 0}));
}

// A rotation, a mirror and a translation undone by the rigid inverse; the
// inverse's column 3 is (0, 0, 0, 1) whatever the matrix held there.
TEST(Matrix44Test, RigidInverseUndoesRotationMirrorAndTranslation) {
    Matrix44 mirror;
    mirror.m[2][2] = -1.0f;
    // The second matrix reverses handedness, which no pure rotation does, so the inverse is also
    // tested with a determinant of -1.
    for (const Matrix44& rotation : {Matrix44::FromEuler(0.3f, -1.1f, 2.0f), mirror * Matrix44::RotY(0.7f)}) {
        Matrix44 m = rotation;
        m.SetRow(3, {4.0f, -2.5f, 9.0f, 1.0f});
        m.m[0][3] = 7.0f;
        const Matrix44 inverse = MathUtil::RigidInverse(m);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(inverse.m[i][3], i == 3 ? 1.0f : 0.0f);
        // The 7 was there to show that the inverse ignores column 3. It has to go before the
        // product, where it would spoil the comparison with the identity.
        m.m[0][3] = 0.0f;
        const Matrix44 product = m * inverse;
        for (int i = 0; i < 4; ++i) ExpectNear(product.Row(i), Matrix44::Identity().Row(i), 1e-5f);
    }
}

}  // namespace
