#include <gtest/gtest.h>

#include <cmath>

#include "anim/motion/ContactGeometry.h"

namespace {

using namespace MotionUnit;

// The own area of a side defending the negative end: across -20.16..20.16,
// along -52.5 (goal line) .. -36 (edge towards halfway).
constexpr float kAcrossA = 20.16f, kAcrossB = -20.16f, kAlongA = -52.5f, kAlongB = -36.0f;

TEST(ContactGeometryTest, KeeperPassStepsBackInsideTheEdgeTowardsHalfway) {
    const float margin = KeeperPassMargin(0.5f, 1.0f);
    EXPECT_FLOAT_EQ(margin, 2.55f);
    struct Case {
        GroundPoint handOver;
        GroundPoint expected;
        bool step;
    };
    const Case cases[] = {
        // 1 m inside the edge: back to M inside it.
        {{0.0f, -37.0f}, {0.0f, -36.0f - margin}, true},
        // Beyond the edge (outside the area): the same.
        {{3.0f, -30.0f}, {3.0f, -36.0f - margin}, true},
        // Near the goal line: not moved along the pitch.
        {{0.0f, -52.0f}, {0.0f, -52.0f}, false},
        // Near a side of the area: moved across only, and no step.
        {{19.5f, -45.0f}, {20.16f - margin, -45.0f}, false},
        {{-19.5f, -45.0f}, {-20.16f + margin, -45.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.handOver.x << ", " << c.handOver.y);
        const KeeperPassRelease r = KeeperPassReleasePoint(c.handOver, kAcrossA, kAcrossB, kAlongA, kAlongB, margin);
        EXPECT_NEAR(r.point.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(r.point.y, c.expected.y, 1e-5f);
        EXPECT_EQ(r.step, c.step);
    }
    // The other end's area (bounds in the other order) steps the other way.
    const KeeperPassRelease r = KeeperPassReleasePoint({0.0f, 37.0f}, -20.16f, 20.16f, 36.0f, 52.5f, margin);
    EXPECT_TRUE(r.step);
    EXPECT_NEAR(r.point.y, 36.0f + margin, 1e-5f);
}

KeeperSaveInput SaveInput() {
    KeeperSaveInput in;
    in.angleValue = 0.0f;
    in.angleMin = -0.5f;
    in.angleMax = 0.5f;
    in.reachValue = 2.0f;
    in.reachMin = 1.0f;
    in.reachMax = 3.0f;
    in.contactOffset = {2.0f, 0.0f};
    in.handOver = {0.0f, -50.0f};  // a keeper on the negative end: base facing +pi/2
    return in;
}

TEST(ContactGeometryTest, KeeperSaveTurnsTowardsTheBallWithinTheEntrysArc) {
    KeeperSaveInput in = SaveInput();
    // Straight ahead at 2 m: within the arc and between near and far reach.
    in.target = {0.0f, -48.0f};
    KeeperSaveResult r = KeeperSaveGeometry(in);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.facing, 1.5707964f, 1e-5f);  // base + (heading of G - base - heading of C0)
    EXPECT_NEAR(r.offset.x, 0.0f, 1e-5f);
    EXPECT_NEAR(r.offset.y, -2.0f, 1e-5f);  // H - target
    EXPECT_TRUE(r.withinRanges);
    // Far out: the far offset turned by the facing, negated.
    in.target = {0.0f, -40.0f};
    r = KeeperSaveGeometry(in);
    EXPECT_NEAR(r.offset.x, 0.0f, 1e-5f);
    EXPECT_NEAR(r.offset.y, -3.0f, 1e-5f);
    EXPECT_FALSE(r.withinRanges);  // met at a stretch
    // Close in: the near offset.
    in.target = {0.0f, -49.5f};
    r = KeeperSaveGeometry(in);
    EXPECT_NEAR(r.offset.y, -1.0f, 1e-5f);
    EXPECT_FALSE(r.withinRanges);
    // A ball outside the arc: the nearer end of it.
    in.target = {-2.0f, -48.0f};
    r = KeeperSaveGeometry(in);
    EXPECT_NEAR(r.facing, 1.5707964f + 0.5f, 1e-5f);  // the error pi/4 is past the upper end
    EXPECT_FALSE(r.withinRanges);  // within reach, but only at a turn past the arc
    in.mirrored = true;
    in.angleMin = -0.2f;
    in.angleMax = 0.6f;
    r = KeeperSaveGeometry(in);
    EXPECT_NEAR(r.facing, 1.5707964f + 0.2f, 1e-5f);  // mirrored: the upper end is 0.2
}

TEST(ContactGeometryTest, ASaveEntryWithoutAnArcFailsTheCheck) {
    KeeperSaveInput in = SaveInput();
    in.target = {0.0f, -48.0f};
    in.angleMin = in.angleMax = 0.3f;
    EXPECT_FALSE(KeeperSaveGeometry(in).ok);
    in = SaveInput();
    in.reachValue = 0.0f;
    EXPECT_FALSE(KeeperSaveGeometry(in).ok);
}

TEST(ContactGeometryTest, TheNoContactOffsetStopsAtTheTarget) {
    // Offsets (1, 0) turned by 0 + pi: (-1, 0).
    GroundPoint o = NoContactOffset({1.0f, 0.0f}, 0.0f, {0.0f, 0.0f}, {3.0f, 0.0f});
    EXPECT_NEAR(o.x, -1.0f, 1e-5f);
    EXPECT_NEAR(o.y, 0.0f, 1e-5f);
    // An offset that would carry the character past the target becomes -G.
    o = NoContactOffset({1.0f, 0.0f}, 3.1415927f, {0.0f, 0.0f}, {-0.5f, 0.0f});
    EXPECT_NEAR(o.x, 0.5f, 1e-5f);
}

TEST(ContactGeometryTest, ContactTimingFitsTheRateBetweenItsBounds) {
    const float fps = 50.0f;
    struct Case {
        float c, timeLeft, distance, approach, T;
        bool fitted;
        float rate;
    };
    // The action's share of the time left is the contact vector's share of
    // the approach: timeLeft x (1 - distance / approach).
    const Case cases[] = {
        // No contact vector: no time for the action, no fit.
        {0.4f, 1.0f, 1.0f, 1.0f, 0.6f, false, 1.0f},
        // r = 0.6 / 0.75 = 0.8.
        {0.6f, 1.5f, 1.0f, 2.0f, 1.1f, true, 0.8f},
        // r = 0.4 / 0.1 = 4 > 1.3: no fit.
        {0.4f, 2.0f, 3.8f, 4.0f, 1.6f, false, 1.0f},
        // r = 0.2 / 1 = 0.2 < 0.78: held at 0.78.
        {0.2f, 2.0f, 1.0f, 2.0f, 1.8f, true, 0.78f},
        // The same fit would move T 3 frames below 0: not made.
        {0.2f, 2.0f, 1.0f, 2.0f, 0.02f, false, 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.c << " " << k.timeLeft << " " << k.distance);
        const ContactRateFit f = FitContactRate(k.c, k.timeLeft, k.distance, k.approach, k.T, fps);
        EXPECT_EQ(f.fitted, k.fitted);
        EXPECT_NEAR(f.rate, k.rate, 1e-5f);
        if (f.fitted) {
            EXPECT_NEAR(f.timeToContact, k.c / k.rate, 1e-5f);
            const int32_t moved = RoundToFrames(k.c, fps) - RoundToFrames(k.c / k.rate, fps);
            EXPECT_NEAR(f.contactTime, k.T + moved / fps, 1e-5f);
        } else {
            EXPECT_FLOAT_EQ(f.contactTime, k.T);
        }
    }
    // No time left at all: nothing moves.
    EXPECT_FALSE(FitContactRate(0.4f, 0.0f, 1.0f, 1.0f, 0.5f, fps).fitted);
}

TEST(ContactGeometryTest, SideValuesAndTheLinesmansDirection) {
    // Sides 1 and 2 swap in a mirrored entry; 0 (no side) stays.
    const int32_t mirrored[3] = {0, 2, 1};
    for (int32_t v = 0; v < 3; ++v) {
        EXPECT_EQ(MirroredSideValue(v, false), v);
        EXPECT_EQ(MirroredSideValue(v, true), mirrored[v]);
    }
    EXPECT_FLOAT_EQ(LinesmanSignalDirection({-3.0f, 10.0f}).x, 1.0f);
    EXPECT_FLOAT_EQ(LinesmanSignalDirection({3.0f, 10.0f}).x, -1.0f);
}

}  // namespace
