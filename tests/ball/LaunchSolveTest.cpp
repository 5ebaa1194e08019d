#include <gtest/gtest.h>

#include <cmath>

#include "tests/common/SampleDisc.h"
#include "tests/common/TestPaths.h"
#include "ball/BallLaunchCategory.h"
#include "ball/BallPhysics.h"

namespace launch_solve_test {

constexpr float kR = BallPhysics::kRadius;
const BallTiming kDisc{50.0f, 1.0f / 50.0f};  // the sample disc's frame rate

TEST(LaunchSolveTest, GroundPassCategoryAndClamp) {
    struct Case {
        float distance;
        int category;
        float clamped;
    };
    for (const Case& c : {Case{0.1f, 0, 0.1f}, Case{20.0f, 4, 20.0f}, Case{19.0f, 3, 19.0f}, Case{80.0f, 5, 65.0f}}) {
        EXPECT_EQ(BallLaunch::GroundPassCategory(c.distance), c.category) << c.distance;
        BallPhysics ball(nullptr, kDisc);
        BallLaunch l;
        LaunchSolverEntry* e = FindLaunchSolver(LaunchSolverSets::ms_instance.ground, 6, c.category);
        l.PrepareGroundPass(ball, BallVec(0.0f, 3.0f, c.distance), 2.0f, BallVec(1, 1, 1), 0, e);
        EXPECT_NEAR(l.distance, c.clamped, 1e-4f) << c.distance;
        EXPECT_NEAR(l.offset.z, c.clamped, 1e-4f);
        EXPECT_EQ(l.offset.y, 0.0f);  // a ground pass aims along the ground
        EXPECT_EQ(l.aim.x, 0.0f);
    }
    EXPECT_EQ(FindLaunchSolver(LaunchSolverSets::ms_instance.air, 4, 42)->category->id, 6);
}

TEST(LaunchSolveTest, AirPassTimeClampAndSpinBox) {
    struct Case {
        float time, kept;
    };
    for (const Case& c : {Case{10.0f, 5.0f}, Case{7.0f, 7.0f}, Case{0.1f, 0.3f}}) {
        BallPhysics ball(nullptr, kDisc);
        BallLaunch l;
        l.PrepareAirPass(ball, BallVec(30, 1, 0), c.time, BallVec(1, 1, 1),
                         FindLaunchSolver(LaunchSolverSets::ms_instance.air, 4, 6));
        EXPECT_FLOAT_EQ(l.time, c.kept);
        EXPECT_EQ(l.frames, static_cast<int>(c.kept * 50.0f) + 1);
        EXPECT_TRUE(SameXyz(l.spin, GetLaunchCategory(6).spinMax));
    }
}

TEST(LaunchSolveTest, ShotsNeverLeaveBelowTheStraightLine) {
    struct Case {
        int category;
        BallVec target;
        float raw;
    };
    // Raw elevations far too low, also where the line is steeper than the
    // category's maximum (0.7 rad for category 11).
    for (const Case& c : {Case{10, BallVec(5, 6, 0), -1.0f}, Case{11, BallVec(1, 5, 0), -1.0f},
                          Case{11, BallVec(30, 2, 0), -0.5f}, Case{10, BallVec(25, 0.5f, 3), 2.0f}}) {
        BallPhysics ball(nullptr, kDisc);
        ball.m_position = BallVec(0, kR, 0, 1);
        BallLaunch l;
        l.PrepareShot(ball, c.target, BallVec(), c.category == 10, LaunchHeightBand(), 25.0f,
                      FindLaunchSolver(LaunchSolverSets::ms_instance.shots, 2, c.category));
        l.FinishShot(ball, c.raw);
        const BallVec v = l.initialState.m_velocity;
        float elevation = std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z));
        float line = std::atan2(l.offset.y, l.distance);
        EXPECT_GE(elevation, line - 1e-3f) << c.category << " " << c.target.x;
        if (line < GetLaunchCategory(c.category).elevationMax) {
            EXPECT_LE(elevation, GetLaunchCategory(c.category).elevationMax + 1e-5f);
        }
        EXPECT_NEAR(Length(v), 25.0f, 1e-3f);
    }
}

TEST(LaunchSolveTest, FixedDurationPassArrivesOnItsFrame) {
    for (float fraction : {0.0f, 0.5f}) {
        BallPhysics ball(nullptr, kDisc);
        ball.m_position = BallVec(0, kR, 0, 1);
        BallLaunch l;
        l.SetupFixedGroundPass(ball, BallVec(6, 0, 8), 1.0f, fraction);
        ball.Launch(l);
        const int n = l.frames;
        EXPECT_NEAR(ball.Samples()[n].x, 6.0f, 1e-3f);
        EXPECT_NEAR(ball.Samples()[n].z, 8.0f, 1e-3f);
        EXPECT_EQ(ball.EndsAtRest() && ball.LastValidSample() == n, fraction == 0.0f);
    }
}

// A touch's timed run goes along the grass: a ball touched a metre up
// drops to it and ends the run there, never lower on the way; played frame
// by frame it comes to rest on the ground (kept at its height, it rolled on
// and rested a metre up, where nobody could reach it).
TEST(LaunchSolveTest, FixedDurationPassFromTheAirEndsOnTheGrass) {
    for (const float fraction : {0.0f, 0.5f})
        for (const float time : {0.2f, 1.0f}) {
            BallPhysics ball(nullptr, kDisc);
            ball.m_position = BallVec(0, 1.0f, 0, 1);
            BallLaunch l;
            l.SetupFixedGroundPass(ball, BallVec(6, 0, 8), time, fraction);
            ball.Launch(l);
            const int n = l.frames;
            EXPECT_NEAR(ball.Samples()[n].x, 6.0f, 1e-3f) << time;
            EXPECT_NEAR(ball.Samples()[n].y, kR, 1e-4f) << time << " " << fraction;
            for (int j = 1; j <= n; ++j) {
                EXPECT_LE(ball.Samples()[j].y, ball.Samples()[j - 1].y + 1e-5f) << j;
                EXPECT_GE(ball.Samples()[j].y, kR - 1e-5f) << j;
            }
            for (int f = 0; f < 600 && ball.m_state != kBallAtRest; ++f) ball.Update(false, BallVec());
            EXPECT_EQ(ball.m_state, kBallAtRest) << time << " " << fraction;
            EXPECT_NEAR(ball.m_position.y, kR, 1e-4f) << time << " " << fraction;
        }
}

// The trained networks of the sample disc: the path before correction must
// already arrive near the target. Tolerances follow what the physics and the
// stop rules allow: a pass is judged at the end of a two-frame step, so up
// to two frames of travel are part of its miss.
class TrainedLaunchTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        test::SampleDisc::Mount();
        LaunchSolverSets::ms_instance.Load();
    }
    static void TearDownTestSuite() { LaunchSolverSets::ms_instance.Release(); }
};

TEST_F(TrainedLaunchTest, SolvedLaunchesArriveNearTheirTargets) {
    enum Kind { kGround, kAir6, kAirByHeight, kShot };
    struct Case {
        const char* name;
        Kind kind;
        BallVec start, target;
        float timeOrSpeed;
        float tolerance;      // metres, miss before correction
        float timeTolerance;  // seconds, for passes
    };
    const Case cases[] = {
        {"ground pass 3 m", kGround, {0, kR, 0}, {3, 0, 0}, 1.0f, 0.3f, 0.05f},
        {"ground pass 8 m", kGround, {0, kR, 0}, {0, 0, 8}, 1.2f, 0.3f, 0.05f},
        {"ground pass 15 m", kGround, {0, kR, 0}, {10, 0, 11}, 1.6f, 0.4f, 0.05f},
        {"ground pass 25 m", kGround, {0, kR, 0}, {25, 0, 0}, 2.0f, 1.0f, 0.05f},
        {"ground pass 45 m", kGround, {0, kR, 0}, {45, 0, 0}, 3.0f, 3.0f, 0.05f},
        // A pass to the ground lands just short and is judged after its bounce.
        {"lofted pass 30 m", kAir6, {0, kR, 0}, {30, 0, 0}, 1.6f, 1.5f, 0.25f},
        {"cross to the head", kAirByHeight, {0, kR, 0}, {25, 1.8f, 10}, 1.3f, 1.5f, 0.08f},
        {"knock-down", kAirByHeight, {0, 1.5f, 0}, {4, kR, 0}, 0.6f, 0.6f, 0.08f},
        {"driven shot", kShot, {30, kR, 0}, {51.9f, 1.0f, 2}, 28.0f, 1.5f, 0},
        {"placed shot", kShot, {40, kR, -5}, {51.9f, 0.5f, 3}, 22.0f, 1.5f, 0},
    };
    for (const Case& c : cases) {
        BallPhysics ball(nullptr, kDisc);
        ball.m_position = WithW(c.start, 1.0f);
        BallLaunch l;
        switch (c.kind) {
            case kGround: l.SetupGroundPass(ball, c.target, c.timeOrSpeed, BallVec(), 0); break;
            case kAir6: l.SetupAirPass(ball, c.target, c.timeOrSpeed, BallVec()); break;
            case kAirByHeight: l.SetupAirPassByHeight(ball, c.target, c.timeOrSpeed, BallVec()); break;
            case kShot: l.SetupShot(ball, c.target, BallVec(), true, LaunchHeightBand(), c.timeOrSpeed); break;
        }
        ball.Launch(l);
        ASSERT_GE(ball.TargetSample(), 0) << c.name;
        float miss = Length(ball.MissVector());
        EXPECT_LT(miss, c.tolerance) << c.name;
        if (c.kind != kShot) {
            EXPECT_NEAR(ball.TargetTime(), l.time, c.timeTolerance + 2.0f * kDisc.secondsPerFrame) << c.name;
        }
        // After correction the path meets the target.
        const BallVec at = ball.Samples()[ball.TargetSample()];
        EXPECT_LT(Length(at - (l.start + l.offset)), 0.05f) << c.name;
    }
}

TEST_F(TrainedLaunchTest, PassesThatStopShortStopNearTheirTarget) {
    for (float d : {2.0f, 6.0f, 16.0f}) {
        BallPhysics ball(nullptr, kDisc);
        ball.m_position = BallVec(0, kR, 0, 1);
        BallLaunch l;
        // More time than the roll takes, still below the clamp.
        const BallLaunchCategory& c = GetLaunchCategory(BallLaunch::GroundPassCategory(d));
        l.SetupGroundPass(ball, BallVec(d, 0, 0), 1.45f * c.timeMax, BallVec(), 0);
        ball.Launch(l);
        EXPECT_LT(ball.TargetSample(), 0) << d;
        ASSERT_TRUE(ball.EndsAtRest());
        float stop = ball.Samples()[ball.LastValidSample()].x;
        EXPECT_NEAR(stop, d, 0.05f * d) << d;
    }
}

}  // namespace launch_solve_test
