/*
 * Checks the angle helpers and MotionVector, which can hold a vector as x and y, as length and
 * angle, or as both. A form that is not known carries the unset marker until Resolve or
 * UpdatePolar derives it. The angle cases sit at interval ends, on the axes and across pi, where a
 * wrong branch or comparison shows.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "anim/motion/MotionVector.h"

using namespace MotionUnit;

namespace {

constexpr float kPi = 3.1415927f;

TEST(MotionVectorTest, WrapsAreExactAtTheEndsOfTheirIntervals) {
    struct Case {
        float in, wrapped;
    };
    // (-pi, pi]: both ends give pi; other values keep their place on the circle.
    for (const Case& c : {Case{-kPi, kPi}, Case{3.0f * kPi, kPi}, Case{kPi, kPi}, Case{0.0f, 0.0f},
                          Case{1.5f * kPi, -0.5f * kPi}, Case{-2.5f, -2.5f}}) {
        EXPECT_NEAR(WrapAngle(c.in), c.wrapped, 2e-6f) << c.in;
    }
    // Compared exactly, since -pi is the excluded end and must come back as the very constant for
    // pi.
    EXPECT_EQ(WrapAngle(-kPi), kMotionPi);
    EXPECT_EQ(WrapAngle(3.0f * kPi), kMotionPi);
    // This interval is [0, 2 pi): the upper end folds to 0, and -pi/2 becomes 3 pi/2.
    EXPECT_EQ(WrapAngle2Pi(2.0f * kPi), 0.0f);
    EXPECT_EQ(WrapAngle2Pi(0.0f), 0.0f);
    EXPECT_NEAR(WrapAngle2Pi(-0.5f * kPi), 1.5f * kPi, 2e-6f);
}

TEST(MotionVectorTest, PolarFromXYTakesTheEdgeBranches) {
    struct Case {
        float x, y, length, angle;
    };
    // The negative x axis gives -pi here, although WrapAngle turns -pi into pi. The zero vector
    // has angle 0.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{-1, 0, 1, -kPi}, Case{0, -2, 2, -kPi / 2}, Case{3, 4, 5, 0.9272952f},
                          Case{2, 0, 2, 0}}) {
        float length = -1, angle = -1;
        MotionVector::PolarFromXY(c.x, c.y, length, angle);
        EXPECT_FLOAT_EQ(length, c.length) << c.x << "," << c.y;
        EXPECT_NEAR(angle, c.angle, 1e-6f) << c.x << "," << c.y;
    }
}

TEST(MotionVectorTest, OperationsRespectTheUnknownForms) {
    MotionVector unknown;
    unknown.Resolve();
    EXPECT_TRUE(IsUnset(unknown.x) && IsUnset(unknown.length));

    MotionVector cartesian = MotionVector::Cartesian(3.0f, 4.0f);
    cartesian.Scale(0.0001f);
    EXPECT_FLOAT_EQ(cartesian.x, 0.0003f);
    // The marker's exact bits must survive: Scale changes only the form that is known.
    EXPECT_EQ(std::bit_cast<uint32_t>(cartesian.length), kUnsetBits);
    EXPECT_EQ(std::bit_cast<uint32_t>(cartesian.angle), kUnsetBits);
    cartesian.Resolve();
    EXPECT_FLOAT_EQ(cartesian.length, 0.0005f);

    MotionVector polar = MotionVector::Polar(2.0f, 3.0f);
    polar.Reverse();
    EXPECT_FLOAT_EQ(polar.angle, 6.1415927f);  // not wrapped
    EXPECT_TRUE(IsUnset(polar.x));
    polar.Mirror();
    EXPECT_FLOAT_EQ(polar.angle, -6.1415927f);

    // (2, pi/2) resolves to (0, 2), and adding (1, 0) gives (1, 2). The old length and angle no
    // longer fit, so they go back to unset.
    MotionVector v = MotionVector::Polar(2.0f, kPi / 2);
    v.Add(MotionVector::Cartesian(1.0f, 0.0f));  // resolves first
    EXPECT_NEAR(v.x, 1.0f, 1e-5f);
    EXPECT_NEAR(v.y, 2.0f, 1e-5f);
    EXPECT_TRUE(IsUnset(v.length) && IsUnset(v.angle));
    v.Subtract(MotionVector::Cartesian(1.0f, 0.0f));
    v.UpdatePolar();
    // The vector is (0, 2) again with length 2; normalising brings both forms to length 1.
    v.Normalise();
    EXPECT_NEAR(v.y, 1.0f, 1e-5f);
    EXPECT_EQ(v.length, 1.0f);
}

TEST(MotionVectorTest, ArcClampAndHalfAngleInterpolation) {
    struct Case {
        float angle, low, high;
        bool inside;
        float result;
    };
    // An angle outside moves to the nearer end: pi is pi/2 away from the high end and pi from the
    // low one, so it becomes pi/2. The last arc runs from 2.5 through pi to -2.5, so low may
    // exceed high.
    for (const Case& c : {Case{kPi, 0.0f, kPi / 2, false, kPi / 2}, Case{0.5f, 0.0f, kPi / 2, true, 0.5f},
                          Case{-0.2f, 0.0f, kPi / 2, false, 0.0f}, Case{3.0f, 2.5f, -2.5f, true, 3.0f}}) {
        float a = c.angle;
        EXPECT_EQ(ClampAngleToArc(a, c.low, c.high), c.inside) << c.angle;
        EXPECT_FLOAT_EQ(a, c.result) << c.angle;
    }
    EXPECT_NEAR(InterpolateHalfAngle(0.5f, 0.2f, 0.6f), 0.4f, 1e-5f);
    EXPECT_NEAR(InterpolateHalfAngle(0.0f, 0.2f, 0.6f), 0.2f, 1e-5f);
    // Across pi the short way: 3.0 and -3.0 meet at pi.
    EXPECT_NEAR(std::fabs(InterpolateHalfAngle(0.5f, 3.0f, -3.0f)), kPi, 1e-4f);
    EXPECT_NEAR(InterpolateHalfAngle(0.5f, -0.3f, 0.1f), -0.1f, 1e-5f);
}

}  // namespace
