/*
 * Checks the predicted path that Launch stores as an array of samples, and the lookups and edits
 * made on it. The expected path is rebuilt by a second ball stepped by hand, two frames at a time,
 * or found by plain search over the samples. Samples are one frame apart except at a bounce, which
 * is inserted as an extra sample, so frame numbers and sample indices differ from there on.
 * Further tests cover a ball at rest, a path that fills the array, and changes that bend the path
 * to a wanted height or target.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BallTestEnv.h"
#include "ball/BallPhysics.h"

namespace ball_trajectory_test {

constexpr float kR = BallPhysics::kRadius;
constexpr float kDt = 1.0f / 60.0f;

TEST(BallTrajectoryTest, TwoFrameStepsWithMidpointsReproduceTheSamples) {
    BallPhysics ball;
    const BallVec start(0, 1, 0), velocity(20, 8, 3), spin(0, 0, -10);
    ball.Launch(DirectLaunch(start, velocity, kBallFlying, spin));
    ASSERT_GE(ball.BounceCount(), 1);
    const int firstBounce = ball.BounceList()[0];
    // Ensures that the loop below compares a useful number of steps before the bounce.
    ASSERT_GT(firstBounce, 20);

    BallPhysics ref;
    ref.m_state = kBallFlying;
    ref.m_surface = nullptr;
    ref.m_position = WithW(start, 1.0f);
    ref.m_velocity = velocity;
    ref.m_angularVelocity = spin;
    ASSERT_TRUE(SameXyz(ball.Samples()[0], start));
    int sample = 1;
    // Stops short of the first bounce, because the step containing it is split at the contact and
    // no longer follows the plain pattern.
    while (sample + 1 < firstBounce - 1) {
        // Position moves in a straight line through a step, with one velocity for both frames.
        // From height 1 at 8 m/s upwards, the midpoint is at 1.133 and the end at 1.267.
        BallVec mid = ref.m_position + ref.m_velocity * kDt;
        BallVec end = ref.m_position + ref.m_velocity * (2 * kDt);
        // The comparison is exact, so the reference computes both points from the start of the
        // step instead of adding one frame twice.
        ASSERT_TRUE(SameXyz(ball.Samples()[sample], mid)) << sample;
        ASSERT_TRUE(SameXyz(ball.Samples()[sample + 1], end)) << sample;
        EXPECT_EQ(ball.Samples()[sample].w, 0.0f);
        EXPECT_EQ(ball.SpinSamples()[sample].surface, nullptr);
        ref.m_position = end;
        ref.m_stepTime = 2 * kDt;
        // Velocity is updated after both positions are taken, and for the full two frames; doing
        // it earlier would shift the whole path.
        ref.StepVelocity();
        sample += 2;
    }
}

TEST(BallTrajectoryTest, BallAtRestHasTwoIdenticalSamples) {
    BallPhysics ball;
    ball.Launch(DirectLaunch(BallVec(3, kR, -2), BallVec(), kBallAtRest));
    EXPECT_TRUE(ball.EndsAtRest());
    // Index 1 is the last valid one, so even a motionless path has a pair of samples.
    EXPECT_EQ(ball.LastValidSample(), 1);
    EXPECT_TRUE(SameXyz(ball.Samples()[0], ball.Samples()[1]));
    EXPECT_EQ(ball.m_state, kBallAtRest);
    ball.Update(false);
    EXPECT_EQ(ball.m_position.x, 3.0f);
}

TEST(BallTrajectoryTest, BounceSamplesMapFramesAndTimes) {
    bool sawFirstFrame = false, sawSecondFrame = false;
    // The heights are spread so that the contact falls in the first frame of a step for some and
    // in the second for others. The two flags confirm at the end that both cases occurred.
    for (float height : {0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f}) {
        BallPhysics ball;
        ball.Launch(DirectLaunch(BallVec(0, height, 0), BallVec(2, 0, 0)));
        ASSERT_GE(ball.BounceCount(), 1) << height;
        const int b = ball.BounceList()[0];

        // Replay the steps to find the exact contact time of the segment.
        BallPhysics ref;
        ref.m_state = kBallFlying;
        ref.m_surface = nullptr;
        ref.m_position = BallVec(0, height, 0, 1);
        ref.m_velocity = BallVec(2, 0, 0);
        float stepStart = 0, contact = -1;
        while (contact < 0) {
            BallVec end = ref.m_position + ref.m_velocity * (2 * kDt);
            if (end.y < kR) {
                // The fall is a straight line within the step, so the time is distance over speed.
                // Both terms are negative, which makes the result positive.
                contact = stepStart + (kR - ref.m_position.y) / ref.m_velocity.y;
                break;
            }
            ref.m_position = end;
            ref.m_stepTime = 2 * kDt;
            ref.StepVelocity();
            stepStart += 2 * kDt;
        }
        // For a bounce, w holds the time since the sample before it; its neighbours have zero.
        float w = ball.Samples()[b].w;
        ASSERT_GT(w, 0.0f) << height;
        EXPECT_EQ(ball.Samples()[b - 1].w, 0.0f);
        EXPECT_EQ(ball.Samples()[b + 1].w, 0.0f);
        if (contact - stepStart > kDt) {
            sawSecondFrame = true;  // midpoint, bounce (w = t - dt), end point
            // A contact 0.025 s into the step comes after the midpoint at 0.0167 s, so w is the
            // remaining 0.0083 s.
            EXPECT_NEAR(w, contact - stepStart - kDt, 1e-6f) << height;
        } else {
            sawFirstFrame = true;
            EXPECT_NEAR(w, contact - stepStart, 1e-6f) << height;
        }
        EXPECT_NEAR(ball.GetTimeOfSample(b), contact, 1e-5f) << height;
        // The bounce takes up index b without using a frame, so from there on an index is one
        // higher than its frame.
        EXPECT_EQ(ball.SampleToFrame(b + 1), b);
        EXPECT_EQ(ball.FrameToSample(b - 1), b - 1);
        EXPECT_EQ(ball.FrameToSample(b), b + 1);
        EXPECT_EQ(ball.FrameToSample(b + 5), b + 6);
        EXPECT_NEAR(ball.GetTimeOfSample(b + 1), b * kDt, 1e-6f);
        // Times go to the nearest frame: 1.5 frames becomes frame 2, while b + 0.4 frames becomes
        // frame b, stored at index b + 1.
        EXPECT_EQ(ball.GetSampleAtTime(1.5f * kDt), ball.FrameToSample(2));
        EXPECT_EQ(ball.GetSampleAtTime((b + 0.4f) * kDt), b + 1);

        // The replay passes the bounce point inside its frame and lands on the
        // regular sample at the frame's end.
        for (int frame = 0; frame < b; ++frame) ball.Update(false);
        // After b frames the replay stands at index b + 1, never having stopped on the bounce
        // itself.
        EXPECT_EQ(ball.CurrentSample(), b + 1);
        EXPECT_TRUE(SameXyz(ball.m_position, ball.Samples()[b + 1]));
        // A bounce that was already predicted needs no new prediction, unlike a contact with a
        // body.
        EXPECT_FALSE(ball.TrajectoryRebuilt());
    }
    EXPECT_TRUE(sawFirstFrame);
    EXPECT_TRUE(sawSecondFrame);
}

TEST(BallTrajectoryTest, PathLongerThanTheArraysEndsAtRestOnTheLastSample) {
    // State 5 is integrated as flight and never meets the ground.
    BallPhysics ball;
    ball.Launch(DirectLaunch(BallVec(0, 5, 0), BallVec(1, 0, 0), kBallStateUnused));
    EXPECT_TRUE(ball.EndsAtRest());
    // A step writes two samples, so the path may end on either of the last two places in the
    // array.
    EXPECT_GE(ball.LastValidSample(), BallPhysics::kSampleCount - 2);
    EXPECT_LE(ball.LastValidSample(), BallPhysics::kSampleCount - 1);
    // The final sample is placed at ground height, whatever height the path had reached.
    EXPECT_EQ(ball.Samples()[ball.LastValidSample()].y, kR);
    EXPECT_EQ(ball.BounceCount(), 0);
}

TEST(BallTrajectoryTest, ClosestSampleIsExactBetweenCoarseSamples) {
    BallPhysics ball;
    ball.Launch(DirectLaunch(BallVec(0, kR, 0), BallVec(9, 0, 0), kBallRolling));
    const int last = ball.LastValidSample();
    ASSERT_GT(last, 100);
    // Reference answer that looks at each sample in turn. The strict comparison keeps the earliest
    // one on a tie.
    auto bruteForce = [&](const BallVec& p, bool ground) {
        int best = -1;
        float bestD = 3e20f;
        for (int i = 0; i <= last; ++i) {
            BallVec d = ball.Samples()[i] - p;
            // With ground set, height is ignored, so a point 4 m up is compared by its horizontal
            // distance alone.
            if (ground) d.y = 0;
            if (Length(d) < bestD) bestD = Length(d), best = i;
        }
        return best;
    };
    // The indices include both ends of the path and places in between, where a search that skips
    // samples could settle on a neighbour.
    struct Case {
        int near;
        float dz, y;
        bool ground;
    } cases[] = {{37, 1.0f, kR, false}, {0, 0.5f, kR, false}, {last, 0.3f, kR, false}, {54, 0.0f, 4.0f, true},
                 {13, 2.0f, kR, false}};
    for (const Case& k : cases) {
        // The path runs along x with z at zero, so dz is the sideways distance from the chosen
        // sample.
        BallVec p(ball.Samples()[k.near].x, k.y, k.dz);
        int index;
        float distance;
        ball.FindClosestSample(p, &index, &distance, k.ground);
        EXPECT_EQ(index, bruteForce(p, k.ground)) << k.near;
        float time;
        // This point lies on the path itself, so the time returned must be that of the sample it
        // was taken from.
        ball.GetTimeToClosestPoint(BallVec(ball.Samples()[k.near].x, kR, 0), &time);
        EXPECT_NEAR(time, ball.GetTimeOfSample(k.near), 1e-6f);
    }
}

TEST(BallTrajectoryTest, HeightBandSearchChoice) {
    // The third and fourth rows differ only in the apex: 3.0 is above the band's top of 2.0 and
    // 1.5 is below it, and that alone changes the search.
    struct Case {
        bool direction, bounced;
        float apex, bandMax;
        HeightBandSearch expected;
    } cases[] = {
        {true, true, 0.5f, 2.0f, HeightBandSearch::kLastAtOrBelowMin},
        {true, false, 5.0f, 2.0f, HeightBandSearch::kLastAtOrAboveMax},
        {false, true, 3.0f, 2.0f, HeightBandSearch::kLastAtOrAboveMax},  // came down into the band
        {false, true, 1.5f, 2.0f, HeightBandSearch::kLastAtOrBelowMin},  // never rose above it
        {false, false, 1.5f, 2.0f, HeightBandSearch::kLastAtOrAboveMax},
    };
    for (const Case& k : cases)
        EXPECT_EQ(BallPhysics::ChooseHeightBandSearch(k.direction, k.bounced, k.apex, k.bandMax), k.expected);
}

TEST(BallTrajectoryTest, SetHeightRampsUpToTheSampleAndDownToTheNextBounce) {
    // Flight that never meets the ground: only the ramp up to the sample.
    BallPhysics high;
    high.Launch(DirectLaunch(BallVec(0, 5, 0), BallVec(3, 0, 0), kBallStateUnused));
    ASSERT_EQ(high.BounceCount(), 0);
    // The heights are copied first because the call changes the samples in place.
    std::vector<BallVec> before(high.Samples(), high.Samples() + 40);
    high.SetTrajectoryHeightAt(10, 7.0f);
    const float delta = 7.0f - before[10].y;
    // The rise grows evenly with the index, so sample 5 gains half of the difference and the start
    // stays where it was.
    for (int k = 1; k < 10; ++k) EXPECT_NEAR(high.Samples()[k].y, before[k].y + delta * k / 10.0f, 1e-5f) << k;
    for (int k = 10; k < 40; ++k) EXPECT_EQ(high.Samples()[k].y, before[k].y) << k;

    // With a bounce after the sample the height falls back to it.
    BallPhysics ball;
    ball.Launch(DirectLaunch(BallVec(0, 1, 0), BallVec(20, 8, 3)));
    ASSERT_GE(ball.BounceCount(), 1);
    const int b = ball.BounceList()[0];
    // Halfway to the bounce leaves samples on both sides of the raised one.
    const int s = b / 2;
    before.assign(ball.Samples(), ball.Samples() + b + 1);
    ball.SetTrajectoryHeightAt(s, before[s].y + 1.0f);
    // The raise is 1.0 at s and shrinks evenly to nearly the radius just before b. The bounce
    // sample is left out because it keeps its own height, as checked below.
    for (int k = s; k < b; ++k)
        EXPECT_NEAR(ball.Samples()[k].y, before[k].y + 1.0f - (k - s) * (1.0f - kR) / (b - s), 1e-4f) << k;
    EXPECT_EQ(ball.Samples()[b].y, before[b].y);
}

TEST(BallTrajectoryTest, GroundLaunchBendsUpToItsArrivalFrame) {
    // A chipped ground pass aimed above the ground is judged at its first
    // bounce but arrives on its frame count: moving the target moves that
    // frame's sample by the whole difference.
    BallVec atArrival[2];
    int arrival = 0;
    for (int run = 0; run < 2; ++run) {
        BallLaunch l = DirectLaunch(BallVec(0, kR, 0), BallVec(8, 3, 0));
        l.type = kLaunchGroundPass;
        l.start = BallVec(0, kR, 0);
        l.offset = BallVec(run == 0 ? 6.0f : 6.5f, 0.4f, 0);
        BallPhysics probe;
        // A plain launch with the same start and velocity shows where the first bounce falls,
        // before any bending towards a target.
        probe.Launch(DirectLaunch(BallVec(0, kR, 0), BallVec(8, 3, 0)));
        ASSERT_GE(probe.BounceCount(), 1);
        // Half of the bounce index puts the arrival clearly before the bounce, so the arrival
        // frame and the judged sample are different ones.
        arrival = probe.BounceList()[0] / 2;
        l.frames = arrival;
        BallPhysics ball;
        ball.Launch(l);
        ASSERT_GE(ball.TargetSample(), arrival);
        atArrival[run] = ball.Samples()[arrival];
    }
    // The two targets are 6.0 and 6.5 m away, and the arrival sample moves by the full 0.5 m, not
    // by a share of it.
    EXPECT_NEAR(atArrival[1].x - atArrival[0].x, 0.5f, 1e-4f);
    EXPECT_NEAR(atArrival[1].z - atArrival[0].z, 0.0f, 1e-6f);
}

}  // namespace ball_trajectory_test
