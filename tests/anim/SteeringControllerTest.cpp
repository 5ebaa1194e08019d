/*
 * Checks the steering calculations against figures worked out by hand. The fixture's record points
 * at a profile, position, velocity and facing that live beside it, so a test changes those members
 * and the next call on the record sees the change. The functions are called directly, with no
 * state or track: desired vector and velocity go in, and target speed, speed change, heading
 * change or acceleration is read back. Tests without the fixture cover the choice of solver and
 * the geometry helpers. Record fields keep their values between calls within a test, so the order
 * of its blocks matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/SteeringController.h"
#include "tests/anim/MotionFixture.h"

using namespace MotionUnit;

namespace {

constexpr float kPi = 3.1415927f;

// A record over its own motion vectors at 50 frames a second.
struct Steering : ::testing::Test {
    // The limits are per second and a frame lasts 0.02 s, so 3 and -4 allow a speed change of
    // +0.06 or -0.08 a frame. Many expected values below rest on these figures.
    Steering() {
        SetMotionFrameRate(50, 0.02f);
        profile.turnValue = 5.0f;
        profile.acceleration = 3.0f;
        profile.deceleration = -4.0f;
        profile.topSpeed = 8.0f;
        PointAtOwnVectors(record);
        record.profile = &profile;
        record.position = &position;
        record.velocity = &velocity;
        record.facing = &facing;
        record.accelerationLimit = 3.0f;
        record.decelerationLimit = -4.0f;
        record.cruiseSpeed = 6.0f;
    }
    // Only speed and heading are given; x and y stay unset, so the code under test has to work
    // from the polar half.
    void Moving(float speed, float heading) { velocity = MotionVector(kUnsetFloat, kUnsetFloat, speed, heading); }
    void Desired(float distance, float heading) {
        record.desired = MotionVector(kUnsetFloat, kUnsetFloat, distance, heading);
    }

    MotionProfile profile;
    MotionVector position{0.0f, 0.0f, 0.0f, 0.0f};
    MotionVector velocity{0.0f, 0.0f, 0.0f, 0.0f};
    MotionVector facing{1.0f, 0.0f, 1.0f, 0.0f};
    SteeringRecord record;
};

TEST(SteeringChoice, OptionFlagsChooseTheSolver) {
    struct Case {
        uint32_t flags;
        SteeringOperation solver;
    };
    // 0x08 | 0x14 sets bits 2, 3 and 4 without bit 0 and gives the limit solver. Without bit 3,
    // 0x14 gives the same solver as no flags at all.
    const Case cases[] = {
        {0x40 | 0x1D, &FixedTimeSolver},  // bit 6 wins over everything
        {0x1D, &ArrivalProfileSolver},    // 3, 0, 4, 2
        {0x19, &ArrivalFitSolver},        // 3, 0, 4
        {0x0D, &StopDistanceSolver},      // 3, 0, 2
        {0x09, &CruiseSolver},            // 3, 0
        {0x08 | 0x14, &EndSpeedLimitSolver},
        {0x05, &StopDistanceSolver},  // no bit 3: point with bit 2
        {0x81, &StopDistanceSolver},  // ... or bit 7
        {0x01, &CruiseSolver},
        {0x00, &EndSpeedSolver},
        {0x14, &EndSpeedSolver},
    };
    for (const Case& c : cases) {
        const SteeringOperations ops = ChooseSteeringOperations(c.flags);
        EXPECT_EQ(ops.speedSolver, c.solver) << std::hex << c.flags;
        // Bit 0 alone decides between point and vector, whichever solver was chosen.
        EXPECT_EQ(ops.targetUpdate, (c.flags & 1) != 0 ? &TargetFromPoint : &TargetFromVector);
        EXPECT_EQ(ops.speedStep, &SpeedStep);
        EXPECT_EQ(ops.headingStep, &HeadingStep);
    }
}

TEST_F(Steering, HeadingAlignsAtRestAndTurnsLessAtSpeed) {
    Desired(5.0f, 2.5f);
    Moving(0.0f, -1.0f);
    HeadingStep(record);
    // The raw difference of 3.5 rad is more than half a turn, so a full turn comes off: 3.5 -
    // 6.283 = -2.783. At rest no turn rate limits it, and the whole change comes in one frame.
    EXPECT_NEAR(record.headingChange, 2.5f - (-1.0f) - 2.0f * kPi, 1e-5f);  // the short way round

    // 10 m/s, turn rate 5, 50 fps: 0.01 rad a frame, towards the desired
    // direction on either side.
    Moving(10.0f, 0.0f);
    Desired(5.0f, 1.0f);
    HeadingStep(record);
    // The allowed turn is the turn value over the speed, times the frame time: 5 / 10 * 0.02 =
    // 0.01. The 1 rad wanted is far more, so the limit applies.
    EXPECT_NEAR(record.headingChange, 0.01f, 1e-6f);
    Desired(5.0f, -1.0f);
    HeadingStep(record);
    EXPECT_NEAR(record.headingChange, -0.01f, 1e-6f);
    // Within the frame's turn the heading lands on the desired one exactly.
    Desired(5.0f, 0.004f);
    HeadingStep(record);
    EXPECT_NEAR(record.headingChange, 0.004f, 1e-6f);
    // A negative turn rate limits alike; a desired vector known only in
    // Cartesian form is completed.
    profile.turnValue = -5.0f;
    // (0, 3) lies a quarter turn to the positive side of heading 0. The result stays positive, so
    // the sign comes from the side to turn to, not from the turn value.
    record.desired = MotionVector::Cartesian(0.0f, 3.0f);
    HeadingStep(record);
    EXPECT_NEAR(record.headingChange, 0.01f, 1e-6f);
}

TEST_F(Steering, SpeedStepKeepsToTheLimits) {
    struct Case {
        float target, speed, change;
    };
    // A gap smaller than the frame's allowance is closed exactly, so the target is not overshot: 5
    // to 5.01 takes 0.01 out of a possible 0.06. From 5 to 0 the change is cut to -0.08.
    for (const Case& c : {Case{6.0f, 5.0f, 0.06f}, Case{5.01f, 5.0f, 0.01f}, Case{0.0f, 5.0f, -0.08f},
                          Case{4.95f, 5.0f, -0.05f}, Case{5.0f, 5.0f, 0.0f}}) {
        Moving(c.speed, 0.0f);
        record.targetSpeed = c.target;
        SpeedStep(record);
        EXPECT_NEAR(record.speedChange, c.change, 1e-5f) << c.target << " from " << c.speed;
    }
    // The acceleration vector follows the velocity, or the desired direction
    // at rest.
    Moving(5.0f, kPi / 2.0f);
    record.targetSpeed = 6.0f;
    AccelerationStep(record);
    EXPECT_NEAR(record.acceleration.x, 0.0f, 1e-6f);
    EXPECT_NEAR(record.acceleration.y, 0.06f, 1e-6f);
    Moving(0.0f, 0.0f);
    Desired(4.0f, kPi);
    AccelerationStep(record);
    // Heading kPi points along -x. At rest the expected vector has length 1, not the 0.06 of the
    // moving case.
    EXPECT_NEAR(record.acceleration.x, -1.0f, 1e-6f);
    EXPECT_NEAR(record.acceleration.length, 1.0f, 1e-6f);
}

TEST_F(Steering, StopDistanceBrakesInTimeAndNeverCreeps) {
    // 6 m/s braking at -4 to the minimum speed 0.1 takes 73 frames.
    Moving(6.0f, 0.0f);
    record.targetVector = MotionVector::Polar(0.0f, 0.0f);
    Desired(20.0f, 0.0f);
    StopDistanceSolver(record);
    // (6 - 0.1) / 0.08 is 73.75, hence 73 whole frames. The distance adds up the speeds after each
    // frame's cut: 73 * 0.12 less 0.0016 * (1 + 2 + ... + 73), that is 8.76 - 4.3216 = 4.4384 m.
    const float n = 73.0f;
    const float d = -4.0f * (n + 1.0f) * n / 2.0f * 0.0004f + n * 6.0f * 0.02f;
    EXPECT_NEAR(record.stopDistance, d, 1e-4f);
    EXPECT_FLOAT_EQ(record.targetSpeed, 6.0f);  // far enough: cruise
    // Having exactly the stop distance left already means braking.
    Desired(d, 0.0f);
    StopDistanceSolver(record);
    EXPECT_FLOAT_EQ(record.targetSpeed, 0.1f);  // brakes to the minimum speed, never below it
    // With an end speed of 2 in the target vector, 1 m is too short to go on cruising, so the
    // target drops to that end speed instead of the minimum.
    record.targetVector = MotionVector::Polar(2.0f, 0.0f);
    Desired(1.0f, 0.0f);
    StopDistanceSolver(record);
    EXPECT_FLOAT_EQ(record.targetSpeed, 2.0f);
    // A cruise speed below the minimum is no target either.
    record.cruiseSpeed = 0.05f;
    Moving(0.0f, 0.0f);
    StopDistanceSolver(record);
    EXPECT_FLOAT_EQ(record.targetSpeed, 0.0f);
}

TEST_F(Steering, ArrivalSolversFitTheTimeLeft) {
    // Arrival fit: on time keeps the speed, late cruises, early stops.
    Moving(4.0f, 0.0f);
    record.timeLeft = 2.0f;
    // 4 m/s for 2 s covers 8 m; the extra 0.08 is one frame's travel, which the solver allows for.
    // 12 m would need about 6 m/s, so it cruises. 4 m would need about 2 m/s, and there it stops
    // instead of slowing to match.
    Desired(8.0f + 0.08f, 0.0f);
    ArrivalFitSolver(record);
    EXPECT_FLOAT_EQ(record.targetSpeed, 4.0f);
    Desired(12.0f, 0.0f);
    ArrivalFitSolver(record);
    EXPECT_FLOAT_EQ(record.targetSpeed, 6.0f);
    Desired(4.0f, 0.0f);
    ArrivalFitSolver(record);
    EXPECT_FLOAT_EQ(record.targetSpeed, 0.0f);
    // With the time gone it hurries rather than divide by nothing.
    record.timeLeft = 0.0f;
    ArrivalFitSolver(record);
    EXPECT_FLOAT_EQ(record.targetSpeed, 6.0f);

    // Arrival profile: more than a quarter turn off stops; without a ramp the
    // distance left over the time left.
    record.targetVector = MotionVector::Polar(4.0f, 0.0f);
    record.timeLeft = 2.0f;
    Desired(10.0f, 2.0f);
    ArrivalProfileSolver(record);
    EXPECT_FLOAT_EQ(record.targetSpeed, 0.0f);
    // The end speed equals the current 4 m/s, so there is no ramp to allow for: 9.92 / 2 = 4.96.
    Desired(10.0f, 0.3f);
    ArrivalProfileSolver(record);
    EXPECT_NEAR(record.targetSpeed, (10.0f - 0.08f) / 2.0f, 1e-5f);
    record.timeLeft = -0.5f;
    ArrivalProfileSolver(record);
    EXPECT_TRUE(std::isfinite(record.targetSpeed));
}

TEST_F(Steering, EndSpeedLimitTakesTheProfilesLimits) {
    record.targetVector = MotionVector::Polar(5.0f, 0.0f);
    Moving(2.0f, 0.0f);
    EndSpeedLimitSolver(record);
    EXPECT_FLOAT_EQ(record.targetSpeed, 5.0f);
    EXPECT_FLOAT_EQ(record.accelerationLimit, 3.0f);  // 5 exceeds the profile's 3
    // The record's -1 is weaker than the profile's -4, and slowing from 7 to 5 replaces it.
    record.decelerationLimit = -1.0f;
    Moving(7.0f, 0.0f);
    EndSpeedLimitSolver(record);
    EXPECT_FLOAT_EQ(record.decelerationLimit, -4.0f);
}

TEST_F(Steering, HeadingAlignedOnlyMattersWhenMoving) {
    record.alignTolerance = 0.3f;
    record.stepCount = 1;
    record.steps[0].minMovingSpeed = 1.0f;
    Desired(5.0f, 1.0f);
    // A speed equal to the minimum still counts as not moving, so a heading 1 rad off passes.
    // Above it the tolerance of 0.3 applies: 1.0 off fails, 1.0 - 0.8 = 0.2 passes.
    Moving(1.0f, 0.0f);
    EXPECT_TRUE(HeadingAligned(record));
    Moving(1.5f, 0.0f);
    EXPECT_FALSE(HeadingAligned(record));
    Moving(1.5f, 0.8f);
    EXPECT_TRUE(HeadingAligned(record));
}

TEST_F(Steering, TargetFromPointMeasuresFromThePosition) {
    position = MotionVector::Cartesian(1.0f, 1.0f);
    // From (1, 1) the point is (3, 4) away, length 5; measured from the origin it would be about
    // 6.4.
    record.targetPoint = MotionVector::Cartesian(4.0f, 5.0f);
    TargetFromPoint(record);
    EXPECT_FLOAT_EQ(record.desired.length, 5.0f);
    EXPECT_NEAR(record.desired.angle, std::atan2(4.0f, 3.0f), 1e-6f);
    record.targetVector = MotionVector::Polar(2.0f, 0.5f);
    TargetFromVector(record);
    EXPECT_FLOAT_EQ(record.desired.length, 2.0f);
}

TEST(SteeringGeometry, TurningCircleAndContactBend) {
    const MotionVector north = MotionVector::Cartesian(3.0f, 0.0f);
    struct Case {
        float ox, oy;
        uint32_t flags;
        bool inside;
    };
    // Radius 1 touching +x: the circles are centred on (0, 1) and (0, -1).
    for (const Case& c : {Case{0.0f, 1.0f, 1, true}, Case{0.2f, -1.2f, 1, true}, Case{0.0f, 1.0f, 0, false},
                          Case{2.0f, 0.0f, 1, false}, Case{0.0f, 2.05f, 1, false}, Case{-0.5f, 0.3f, 1, true}}) {
        // Inside means within the radius of either centre: (0.2, -1.2) is 0.28 from (0, -1) and
        // (-0.5, 0.3) is 0.86 from (0, 1), but (0, 2.05) is 1.05 away. With flag bit 0 clear even
        // a centre is not inside.
        EXPECT_EQ(CanTurnWithin(north, c.flags, MotionVector::Cartesian(c.ox, c.oy), 1.0f), c.inside)
            << c.ox << "," << c.oy;
    }
    // Without a velocity there is no direction to place the circles by, so the answer is false.
    EXPECT_FALSE(CanTurnWithin(MotionVector::Cartesian(0.0f, 0.0f), 1, MotionVector::Cartesian(0.0f, 1.0f), 1.0f));

    // Away from the contact: the radial part goes, the length stays.
    const MotionVector position = MotionVector::Cartesian(0.0f, 0.0f);
    const MotionVector contact = MotionVector::Cartesian(1.0f, 0.0f);
    MotionVector out;
    // The contact lies along +x, so -3 is the part leading away. Removing it leaves (0, 4), which
    // is stretched back to the old length of 5.
    BendAroundContact(out, MotionVector::Cartesian(-3.0f, 4.0f), position, contact);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 5.0f, 1e-5f);
    BendAroundContact(out, MotionVector::Cartesian(1.0f, 1.0f), position, contact);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    // A purely radial vector leaves nothing to stretch, so the result is zero.
    BendAroundContact(out, MotionVector::Cartesian(-2.0f, 0.0f), position, contact);
    EXPECT_FLOAT_EQ(out.length, 0.0f);
}

TEST(SteeringGeometry, TemplateSpeedRangeByKind) {
    test::ClipSet clips({1.0f, 0.8f, 0.6f});
    CSpeedSetTemplate* set = clips.SpeedSet({2.0f, 4.0f, 4.2f});
    float low = -1.0f, high = -1.0f;
    TemplateSpeedRange(low, high, set);
    EXPECT_FLOAT_EQ(low, set->speed[0]);
    EXPECT_FLOAT_EQ(high, set->speed[2]);
    EXPECT_LT(low, high);
    CDynamicTemplate dynamic;
    dynamic.speedLow = 2.0f;
    dynamic.speedHigh = 7.0f;
    TemplateSpeedRange(low, high, &dynamic);
    EXPECT_FLOAT_EQ(low, 2.0f);
    EXPECT_FLOAT_EQ(high, 7.0f);
    CBlendTemplate blend;
    blend.rangeLow = 1.5f;
    blend.rangeHigh = 3.5f;
    TemplateSpeedRange(low, high, &blend);
    EXPECT_FLOAT_EQ(high, 3.5f);
    // A single clip has no speed range. The values left by the blend must be cleared, not kept,
    // and the same goes for a null template.
    TemplateSpeedRange(low, high, clips.clips[0]);
    EXPECT_EQ(low + high, 0.0f);
    TemplateSpeedRange(low, high, nullptr);
    EXPECT_EQ(low + high, 0.0f);
}

}  // namespace
