/*
 * Checks the AI's maths helpers on their own, without a heap or a match: angle wrapping and
 * headings, the random generator, launch ballistics, and the geometry of lines, circles and
 * wedges. The geometry lies in the ground plane of x and z, with y as height and headings turning
 * from x towards z. Tables of cases hold worked answers, and several tests preset an output to
 * show that a call without a result leaves it alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ai/framework/AiMaths.h"

namespace {

using Ai::kPi;
using Ai::kTwoPi;

// Add and sub answer in 0 to 2pi, diff in -pi to pi, and a value exactly on either end stays as it
// is. For diff, 0.1 - 6.2 = -6.1 lies below -pi, so a turn is added and 0.1832 comes out.
TEST(AiAnglesTest, WrapOnceIntoTheirRanges) {
    struct Case {
        float (*wrap)(float, float);
        const char* name;
        float a, b, expected;
    };
    const Case cases[] = {
        {Ai::WrapAngleAdd, "add", 6.0f, 1.0f, 7.0f - kTwoPi},
        {Ai::WrapAngleAdd, "add", 0.5f, -1.0f, kTwoPi - 0.5f},
        {Ai::WrapAngleAdd, "add", kTwoPi, 0.0f, kTwoPi},  // 2pi itself stays
        {Ai::WrapAngleDiff, "diff", 0.1f, 6.2f, 0.1f - 6.2f + kTwoPi},
        {Ai::WrapAngleDiff, "diff", 6.2f, 0.1f, 6.1f - kTwoPi},
        {Ai::WrapAngleDiff, "diff", kPi, 0.0f, kPi},      // +pi is in range
        {Ai::WrapAngleDiff, "diff", -kPi, 0.0f, -kPi},    // so is -pi
        {Ai::WrapAngleDiff, "diff", kPi + 0.01f, 0.0f, kPi + 0.01f - kTwoPi},
        {Ai::WrapAngleSub, "sub", 0.5f, 6.0f, 0.5f - 6.0f + kTwoPi},
        {Ai::WrapAngleSub, "sub", 0.0f, 0.0f, 0.0f},
        {Ai::WrapAngleSub, "sub", kTwoPi, 0.0f, kTwoPi},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.wrap(c.a, c.b), c.expected) << c.name << " " << c.a << " " << c.b;
    // Literal answers, so that a wrong kTwoPi, which the table uses in its own expectations, would
    // still show.
    EXPECT_NEAR(Ai::WrapAngleAdd(6.0f, 1.0f), 0.7168f, 1e-4f);
    EXPECT_NEAR(Ai::WrapAngleDiff(0.1f, 6.2f), 0.1832f, 1e-4f);
}

TEST(AiAnglesTest, HeadingsRunFromXTowardsZInZeroToTwoPi) {
    EXPECT_NEAR(Ai::GetHeading(Vector3(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(Ai::GetHeading(Vector3(0, 0, 1)), kPi / 2, 1e-5f);
    EXPECT_NEAR(Ai::GetHeading(Vector3(-1, 0, 0)), kPi, 1e-5f);
    // Height plays no part and the vector need not have unit length. The answer is 1.5 pi rather
    // than -pi/2, since headings are not negative.
    EXPECT_NEAR(Ai::GetHeading(Vector3(0, 5, -1)), 1.5f * kPi, 1e-5f);
}

// Each draw is the sum of the two values before it. The first adds the seed 1 to 0xB78D0945, the
// second adds 1 to that sum, and the third adds the first two sums. Only the returned value loses
// its top bit; the sums carry on with all 32 bits.
TEST(AiRandomTest, SeededOneGivesItsSequence) {
    Ai::Random random;
    random.Seed(1);
    EXPECT_EQ(random.Next(), (0xB78D0945u + 1u) & 0x7FFFFFFFu);
    EXPECT_EQ(random.Next(), (0xB78D0945u + 2u) & 0x7FFFFFFFu);
    // 0xB78D0947 + 0xB78D0946 overflows: the carry comes back in as 1.
    EXPECT_EQ(random.Next(), ((0xB78D0947u + 0xB78D0946u) + 1u) & 0x7FFFFFFFu);
    // After three draws the second word holds the whole second sum, top bit included.
    EXPECT_EQ(random.GetSecond(), 0xB78D0947u);
}

TEST(AiRandomTest, GeneratorsStartSeededWithOneAndReseedOnlyTheirFirstWords) {
    Ai::Random fresh;
    EXPECT_EQ(fresh.GetFirst(), 1u);
    EXPECT_EQ(fresh.GetSecond(), Ai::Random::kSecondSeed);

    Ai::Random& ints = Ai::Random::IntGenerator();
    Ai::Random& floats = Ai::Random::FloatGenerator();
    ASSERT_NE(&ints, &floats);
    // A draw moves the second word off its starting value, so the last check can tell a kept word
    // from one that was reset.
    ints.Next();
    const uint32_t second = ints.GetSecond();
    Ai::Random::ReseedFirstWords(1234);
    EXPECT_EQ(ints.GetFirst(), 1234u);
    EXPECT_EQ(floats.GetFirst(), 1234u);
    EXPECT_EQ(ints.GetSecond(), second);
}

TEST(AiRandomTest, DrawsStayInTheirRanges) {
    Ai::Random random;
    // 300000 is a multiple of three larger than the modulus 60001 used in the next test, and its
    // draws must stay in range too.
    for (int32_t n : {1, 3, 7, 10, 30, 300000}) {
        for (int i = 0; i < 200; ++i) {
            const int32_t v = random.GetInt(n);
            ASSERT_GE(v, 0);
            ASSERT_LT(v, n) << n;
        }
    }
    // A zero or negative limit gives 0 rather than a division by zero.
    EXPECT_EQ(random.GetInt(0), 0);
    EXPECT_EQ(random.GetInt(-5), 0);
    for (int i = 0; i < 200; ++i) {
        const float f = random.GetFloat(2.0f);
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 2.0f);
    }
}

// Equal seeds let b supply the raw draws that a turns into numbers. A limit of 6 first reduces the
// draw modulo 60001, while 10 is applied directly: a draw of 60007 gives 6 and then 0, where a
// plain % 6 would give 1. Both generators draw twice in each pass, which keeps them in step.
TEST(AiRandomTest, MultiplesOfThreeGoThroughTheWiderModulus) {
    Ai::Random a, b;
    a.Seed(77);
    b.Seed(77);
    for (int i = 0; i < 20; ++i) {
        const uint32_t v = b.Next();
        EXPECT_EQ(a.GetInt(6), int32_t((v % 60001u) % 6u));
        EXPECT_EQ(a.GetInt(10), int32_t(b.Next() % 10u));
    }
}

TEST(AiRandomTest, TheLargestDrawStaysBelowOne) {
    Ai::Random random;
    // first + second = 0x7FFFFFFF: the draw is 2^31 - 1.
    random.SetFirst(0x7FFFFFFFu - Ai::Random::kSecondSeed + 0x80000000u);
    // The draw is tried on a copy, so random itself still has it ahead for the next line.
    ASSERT_EQ(Ai::Random(random).Next(), 0x7FFFFFFFu);
    // As a float, 2^31 - 1 rounds up to 2^31, so a plain division by 2^31 would give exactly 1.
    EXPECT_LT(random.GetFloat01(), 1.0f);
}

TEST(AiBallisticsTest, LaunchSpeedForAngle) {
    float v = 0.0f;
    ASSERT_TRUE(Ai::GetLaunchSpeedForAngle(Vector3(0, 0, 0), Vector3(6, 0, 8), kPi / 4, &v));
    // The target is 10 m away on the level, since 6 and 8 are the short sides of a right triangle.
    // At 45 degrees the squared speed is 9.81 * 10 / sin(90 degrees) = 98.1.
    EXPECT_NEAR(v, std::sqrt(98.1f), 1e-3f);
    EXPECT_NEAR(v, 9.905f, 1e-3f);
    // Aimed below the target's elevation: no speed reaches it.
    v = -1.0f;
    // At 45 degrees even a straight path is only 10 up after 10 across, and the target is 20 up.
    EXPECT_FALSE(Ai::GetLaunchSpeedForAngle(Vector3(0, 0, 0), Vector3(10, 20, 0), kPi / 4, &v));
    EXPECT_EQ(v, -1.0f);
    // Straight overhead, and the launch point itself: no finite speed.
    EXPECT_FALSE(Ai::GetLaunchSpeedForAngle(Vector3(0, 0, 0), Vector3(0, 5, 0), kPi / 4, &v));
    EXPECT_FALSE(Ai::GetLaunchSpeedForAngle(Vector3(1, 0, 1), Vector3(1, 0, 1), kPi / 4, &v));
    EXPECT_EQ(v, -1.0f);
}

TEST(AiBallisticsTest, DistancesAtHeight) {
    float d[2];
    // 10 m/s across and 9.81 up: 2 s of flight, 20 m to land, apex 4.905 m.
    ASSERT_TRUE(Ai::GetDistancesAtHeight(10.0f, 9.81f, 0.0f, d));
    // The first distance is the crossing on the way up, the second the one on the way down.
    EXPECT_NEAR(d[0], 0.0f, 1e-4f);
    EXPECT_NEAR(d[1], 20.0f, 1e-4f);
    ASSERT_TRUE(Ai::GetDistancesAtHeight(10.0f, 9.81f, 4.905f - 0.01f, d));
    // One centimetre below the apex, the two crossings lie close on either side of it, and the
    // apex is 10 m out after 1 s.
    EXPECT_LT(d[0], 10.0f);
    EXPECT_GT(d[1], 10.0f);
    EXPECT_FALSE(Ai::GetDistancesAtHeight(10.0f, 9.81f, 5.0f, d));
    EXPECT_FALSE(Ai::GetDistancesAtHeight(10.0f, -1.0f, 0.0f, d));

    // The launch that lands 20 m away in 2 s, launched from 1 m up.
    ASSERT_TRUE(Ai::GetDistancesAtHeightForFlightTime(Vector3(0, 1, 0), Vector3(20, 1, 0), 2.0f, 1.0f, d));
    // The height counts from y = 0, not from the launch point. Measured from the launch, a height
    // of 1 would be passed on the way down at about 18.9 m instead of 20.
    EXPECT_NEAR(d[1], 20.0f, 1e-3f);
    EXPECT_FALSE(Ai::GetDistancesAtHeightForFlightTime(Vector3(0, 1, 0), Vector3(20, 1, 0), 0.0f, 1.0f, d));

    ASSERT_TRUE(Ai::GetDistancesAtHeightForLaunch(Vector3(0, 0, 0), std::sqrt(98.1f), kPi / 4, 0.0f, d));
    // The speed worked out for a 10 m shot in the launch speed test lands at 10 m again, so the
    // two calculations agree.
    EXPECT_NEAR(d[1], 10.0f, 1e-3f);
}

TEST(AiLinesTest, ClosestPointAndDistance) {
    const Ai::Line line(Vector3(1, 0, 1), Vector3(2, 0, 0));
    // A direction of length 2 goes in and comes out with length 1.
    EXPECT_FLOAT_EQ(line.GetDirection().x, 1.0f);
    const Vector3 p = line.ClosestPoint(Vector3(5, 0, 4));
    EXPECT_FLOAT_EQ(p.x, 5.0f);
    EXPECT_FLOAT_EQ(p.z, 1.0f);
    // The offset runs from the point to the line, from z = 4 to z = 1, hence the minus sign.
    EXPECT_FLOAT_EQ(line.OffsetTo(Vector3(5, 0, 4)).z, -3.0f);
    // The point lies behind the origin, and the line still extends to it: the nearest point is
    // (-5, 0, 1). Measured from the origin the distance would be larger than 3.
    EXPECT_FLOAT_EQ(line.DistanceTo(Vector3(-5, 0, -2)), 3.0f);
}

TEST(AiLinesTest, CirclesCrossLinesOnlyWithinTheirBounds) {
    const Ai::Circle circle{Vector3(10, 0, 0), 2.0f};
    Vector3 points[2];
    const Ai::Line line(Vector3(0, 0, 0), Vector3(1, 0, 0));
    ASSERT_EQ(line.IntersectCircle(circle, points), 2);
    EXPECT_FLOAT_EQ(points[0].x, 8.0f);
    EXPECT_FLOAT_EQ(points[1].x, 12.0f);
    EXPECT_EQ(Ai::Line(Vector3(0, 0, 5), Vector3(1, 0, 0)).IntersectCircle(circle, points), 0);

    struct Case {
        Ai::Line line;
        int32_t count;
        float firstX;
    };
    // Only crossings between the origin and the line's length count, and a line given no length
    // runs on without end. When just one counts, it moves to the front of the array: a start
    // inside the circle reports 12 first.
    const Case cases[] = {
        {Ai::Line(Vector3(0, 0, 0), Vector3(1, 0, 0)), 2, 8.0f},        // unbounded ray
        {Ai::Line(Vector3(0, 0, 0), Vector3(1, 0, 0), 9.0f), 1, 8.0f},  // ends inside
        {Ai::Line(Vector3(0, 0, 0), Vector3(1, 0, 0), 7.0f), 0, 0.0f},  // stops short
        {Ai::Line(Vector3(10, 0, 0), Vector3(1, 0, 0)), 1, 12.0f},      // starts inside
        {Ai::Line(Vector3(20, 0, 0), Vector3(1, 0, 0)), 0, 0.0f},       // points away
    };
    for (const Case& c : cases) {
        const int32_t count = c.line.IntersectCircleWithin(circle, points);
        EXPECT_EQ(count, c.count) << c.line.GetOrigin().x << " " << c.line.GetLength();
        // Rows without a crossing have no meaningful firstX, so the point is compared only where
        // one was found.
        if (count > 0 && c.count > 0) {
            EXPECT_FLOAT_EQ(points[0].x, c.firstX);
        }
    }
}

TEST(AiLinesTest, LinesAndRaysCross) {
    const Ai::Line across(Vector3(0, 0, 0), Vector3(1, 0, 0));
    const Ai::Line up(Vector3(5, 0, -3), Vector3(0, 0, 1), 2.0f);
    Vector3 p(-1, -1, -1);
    // IntersectLine takes both lines as endless, so the crossing counts although up, with its
    // length of 2, stops short of it.
    ASSERT_TRUE(across.IntersectLine(up, &p));
    EXPECT_FLOAT_EQ(p.x, 5.0f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
    // The segment up ends at z = -1, before it reaches the other.
    EXPECT_FALSE(across.IntersectRay(up, &p));
    // From z = -3, a length of 4 reaches z = 1 and so passes the crossing at z = 0.
    EXPECT_TRUE(across.IntersectRay(Ai::Line(Vector3(5, 0, -3), Vector3(0, 0, 1), 4.0f), &p));
    // Behind the origin.
    EXPECT_FALSE(Ai::Line(Vector3(6, 0, 0), Vector3(1, 0, 0)).IntersectRay(Ai::Line(Vector3(5, 0, -3), Vector3(0, 0, 1)), &p));
    // Parallel lines do not cross and leave the point alone.
    p = Vector3(7, 7, 7);
    EXPECT_FALSE(across.IntersectLine(Ai::Line(Vector3(0, 0, 1), Vector3(-1, 0, 0)), &p));
    EXPECT_EQ(p.x, 7.0f);
}

TEST(AiLinesTest, PointsOnCirclesAndCircleCrossings) {
    const Ai::Circle c{Vector3(1, 0, 1), 2.0f};
    const Vector3 p = Ai::GetPointOnCircle(c, kPi / 2);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.z, 3.0f, 1e-5f);

    Ai::CircleCrossing crossing;
    // The centres are 8 apart, so the crossings lie at x = 4, and sqrt(25 - 16) = 3 to either
    // side. The one towards positive z comes first.
    ASSERT_EQ(Ai::IntersectCircles({Vector3(0, 0, 0), 5.0f}, {Vector3(8, 0, 0), 5.0f}, &crossing), 2);
    EXPECT_FLOAT_EQ(crossing.points[0].x, 4.0f);
    EXPECT_FLOAT_EQ(crossing.points[0].z, 3.0f);
    EXPECT_FLOAT_EQ(crossing.points[1].z, -3.0f);
    EXPECT_FLOAT_EQ(crossing.circles[1].centre.x, 8.0f);

    // The preset 9 has to survive all three calls below, which find no crossings.
    crossing.points[0] = Vector3(9, 9, 9);
    EXPECT_EQ(Ai::IntersectCircles({Vector3(0, 0, 0), 1.0f}, {Vector3(8, 0, 0), 1.0f}, &crossing), 0);  // apart
    EXPECT_EQ(Ai::IntersectCircles({Vector3(0, 0, 0), 5.0f}, {Vector3(1, 0, 0), 1.0f}, &crossing), 0);  // within
    EXPECT_EQ(Ai::IntersectCircles({Vector3(0, 0, 0), 2.0f}, {Vector3(0, 0, 0), 2.0f}, &crossing), 0);  // same
    EXPECT_EQ(crossing.points[0].x, 9.0f);
}

// A wedge runs from its start heading up to its end heading, past 0 if need be. On the line x = 10
// a heading cuts at z = 10 * tan(heading), so 45 degrees cuts at z = 10 and 315 degrees at z =
// -10. The answer is 1 when the segment was changed, which includes being cut to length 0, and 0
// when it was left whole.
TEST(AiLinesTest, SegmentsClipToWedges) {
    const Vector3 apex(0, 0, 0);
    // A segment across x = 10 from z = -20 to z = 20.
    auto segment = [] { return Ai::Line(Vector3(10, 0, -20), Vector3(0, 0, 1), 40.0f); };
    struct Case {
        const char* name;
        float start, end;
        int32_t answer;
        float fromZ, length;
    };
    const Case cases[] = {
        // Both edges cross it: 0 to 45 degrees keeps z 0..10.
        {"both", 0.0f, kPi / 4, 1, 0.0f, 10.0f},
        // Across heading 0, 315 to 45 degrees.
        {"across zero", 1.75f * kPi, kPi / 4, 1, -10.0f, 20.0f},
        // The origin lies inside; the end edge cuts at z = 0.
        {"origin inside", 1.5f * kPi, 0.0f, 1, -20.0f, 20.0f},
        // The origin lies outside; the start edge cuts at z = 0 and the far end is inside.
        {"far end inside", 0.0f, kPi / 2, 1, 0.0f, 20.0f},
        // Wholly inside: unchanged.
        {"inside", kPi * 1.5f, kPi / 2, 0, -20.0f, 40.0f},
        // Wholly outside: nothing left.
        {"outside", kPi / 2, kPi, 1, -20.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Clipping changes the line in place, so each case starts from a fresh segment.
        Ai::Line line = segment();
        EXPECT_EQ(line.ClipToWedge(apex, c.start, c.end), c.answer) << c.name;
        EXPECT_NEAR(line.GetOrigin().z, c.fromZ, 1e-3f) << c.name;
        EXPECT_NEAR(line.GetLength(), c.length, 1e-3f) << c.name;
    }
}

}  // namespace
