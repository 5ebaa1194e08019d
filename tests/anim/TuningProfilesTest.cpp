/*
 * Checks how a person's tuning inputs become a set of motion profiles, and the small rules that
 * decide when profiles are refreshed and how a planned move gets its speed, turn and travel time.
 * The profile tests fill an array through ComputeTuningProfiles, compare fields with worked
 * values, then release the entries, since each arrives holding one reference. The death test fills
 * a local profile through FillTuningProfile instead, so nothing is released there. The plan rules
 * are plain functions, fed numbers on both sides of their thresholds.
 */
#include <gtest/gtest.h>

#include "anim/motion/MotionProfile.h"
#include "anim/motion/PlanPreparation.h"
#include "anim/motion/TuningProfiles.h"

using namespace MotionUnit;

namespace {

// The four abilities all differ, so weights swapped between them would change the result. The
// speeds add up to a top speed of 8.5, inside the permitted 5 to 13.
TuningInputs APlayer() {
    TuningInputs in;
    in.hasPlayerData = true;
    in.abilities[0] = 50, in.abilities[1] = 60, in.abilities[2] = 70, in.abilities[3] = 80;
    in.heightCm = 190;
    in.varianceUpper = 0.25f;
    in.varianceLower = -0.2f;
    in.speeds[0] = 5.5f, in.speeds[1] = 3.0f;
    return in;
}

// Gives back the one reference each profile is created with. Call it before filling the same array
// again, or the old pointers are lost.
void ReleaseAll(MotionProfile* p[kTuningProfileCount]) {
    for (int32_t i = 0; i < kTuningProfileCount; ++i) MotionProfile::Release(p[i]);
}

TEST(TuningProfiles, OfficialsHaveFixedValuesScaledByIndex) {
    MotionProfile* p[kTuningProfileCount];
    ComputeTuningProfiles(TuningInputs{}, 1234, p);
    // Index 4 multiplies by 1; index 2 by 0.2, 0.7, 0.4, 1.
    EXPECT_FLOAT_EQ(p[4]->turnValue, 9.0f * 1.4f);
    EXPECT_FLOAT_EQ(p[4]->acceleration, 8.0f);
    EXPECT_FLOAT_EQ(p[4]->deceleration, -8.0f);
    EXPECT_FLOAT_EQ(p[4]->topSpeed, 8.0f);
    EXPECT_FLOAT_EQ(p[4]->bodyScale, 1.0f);
    // Turn is 9 x 0.2 x 1.4 = 2.52, acceleration 5.6, deceleration -3.2; top speed keeps its full
    // 8 at this index.
    EXPECT_FLOAT_EQ(p[2]->turnValue, 9.0f * 0.2f * 1.4f);
    EXPECT_FLOAT_EQ(p[2]->acceleration, 8.0f * 0.7f);
    EXPECT_FLOAT_EQ(p[2]->deceleration, -8.0f * 0.4f);
    EXPECT_FLOAT_EQ(p[2]->topSpeed, 8.0f);
    EXPECT_FLOAT_EQ(p[5]->acceleration, 8.0f * 0.2f);
    for (int32_t i = 0; i < kTuningProfileCount; ++i) {
        EXPECT_EQ(p[i]->frame, 1234u);
        EXPECT_EQ(p[i]->references, 1);
        EXPECT_FLOAT_EQ(p[i]->accelerationAgain, p[i]->acceleration);
    }
    ReleaseAll(p);
}

TEST(TuningProfiles, PlayersFromAbilitiesVariancesSpeedsAndHeight) {
    MotionProfile* p[kTuningProfileCount];
    const TuningInputs in = APlayer();
    ComputeTuningProfiles(in, 7, p);
    // S = 500 + 300 + 210 + 160 = 1170: base 25 - (6 - 3.51) = 22.51.
    EXPECT_NEAR(ProfileBaseValue(in.abilities), 22.51f, 1e-4f);
    EXPECT_NEAR(p[1]->turnValue, 22.51f * 1.4f, 1e-4f);
    EXPECT_NEAR(p[3]->turnValue, 22.51f * 0.4f * 1.4f, 1e-4f);
    // With player data the variances take the place of the fixed 8 and -8: 0.25 x 0.7 = 0.175 and
    // -0.2 x 0.9 = -0.18.
    EXPECT_FLOAT_EQ(p[3]->acceleration, 0.25f * 0.7f);
    EXPECT_FLOAT_EQ(p[3]->deceleration, -0.2f * 0.9f);
    EXPECT_FLOAT_EQ(p[3]->topSpeed, 8.5f);
    EXPECT_FLOAT_EQ(p[0]->bodyScale, 190.0f / 177.8f);
    ReleaseAll(p);

    TuningInputs flat = in;
    flat.heightScaling = false;
    ComputeTuningProfiles(flat, 7, p);
    EXPECT_FLOAT_EQ(p[0]->bodyScale, 1.0f);
    ReleaseAll(p);
}

TEST(TuningProfiles, GaitSelectsProfile) {
    const int32_t expected[] = {5, 0, 1, 2, 3, 4};
    // Gait 0 takes the last profile and gaits 1 to 5 the one numbered one lower; a gait outside 0
    // to 5 falls back to profile 1.
    for (int32_t g = 0; g < 6; ++g) EXPECT_EQ(GetProfileIndexForGait(g), expected[g]);
    EXPECT_EQ(GetProfileIndexForGait(-1), 1);
    EXPECT_EQ(GetProfileIndexForGait(9), 1);
}

TEST(TuningProfilesDeathTest, TopSpeedOutsideFiveToThirteenStops) {
    // The pairs add up to 4.9 and 13.1, just past either bound.
    const float sums[][2] = {{2.0f, 2.9f}, {9.0f, 4.1f}};
    for (const auto& s : sums) {
        TuningInputs in = APlayer();
        in.speeds[0] = s[0], in.speeds[1] = s[1];
        MotionProfile profile;
        EXPECT_DEATH(FillTuningProfile(profile, in, 4, 0), "outside 5 to 13");
    }
    // The bounds themselves are allowed.
    TuningInputs in = APlayer();
    in.speeds[0] = 3.0f, in.speeds[1] = 2.0f;
    MotionProfile profile;
    FillTuningProfile(profile, in, 4, 0);
    EXPECT_FLOAT_EQ(profile.topSpeed, 5.0f);
}

TEST(PlanPreparationRules, TurnAngleByPlanType) {
    EXPECT_NEAR(GetTurnAngle(12), 0.942478f, 1e-5f);
    EXPECT_NEAR(GetTurnAngle(4), 0.314159f, 1e-5f);
    EXPECT_NEAR(GetTurnAngle(5), 0.314159f, 1e-5f);
}

TEST(PlanPreparationRules, TargetSpeedIsSteppedByParameter52) {
    EXPECT_FLOAT_EQ(TargetSpeedFor(0.5f, 8.0f, false), 4.0f);
    // A value on a threshold belongs to the lower step: exactly 1.0 gives 8.0 and only more gives
    // 8.24, while 0.65 drops to 5.0 and 0.15 to a stop.
    const float steps[][2] = {{1.01f, 8.24f}, {1.0f, 8.0f}, {0.66f, 8.0f}, {0.65f, 5.0f}, {0.16f, 5.0f},
                              {0.15f, 0.0f}};
    for (const auto& s : steps) EXPECT_FLOAT_EQ(TargetSpeedFor(s[0], 8.0f, true), s[1]) << s[0];
}

TEST(PlanPreparationRules, ProfilesRefreshInTheFirst60FramesOfEvery500) {
    // The period starts at frame 1000, so a profile stamped 999 is stale at 1059 and one stamped
    // 1000 is already this period's.
    EXPECT_TRUE(ProfilesNeedRefresh(1059, 999));
    EXPECT_FALSE(ProfilesNeedRefresh(1059, 1000));
    // Frame 1061 lies outside the period's first 60 frames: shared.
    EXPECT_FALSE(ProfilesNeedRefresh(1061, 999));
    EXPECT_FALSE(ProfilesNeedRefresh(1060, 10));
    EXPECT_TRUE(ProfilesNeedRefresh(1000, 999));
    EXPECT_FALSE(ProfilesNeedRefresh(1000, 1000));
}

TEST(PlanPreparationRules, SameTargetsWithinATenthOfASquareMetre) {
    // Squared ground distance decides: 0.3 m off gives 0.09, under 0.1; 0.4 m off gives 0.16, over
    // it.
    const float a[4] = {10.0f, 0.0f, 5.0f, 1.0f};
    const float near[4] = {10.3f, 4.0f, 5.0f, 1.0f};  // height does not count
    const float far[4] = {10.0f, 0.0f, 5.4f, 1.0f};
    EXPECT_TRUE(AreSameTargets(a, near));
    EXPECT_FALSE(AreSameTargets(a, far));
}

TEST(PlanPreparationRules, TimingFitKeepsTheNeededSpeedInRange) {
    // 10 m at a 5 m/s motion: a needed speed of 3.9 to 6.5 m/s keeps its time.
    EXPECT_FLOAT_EQ(FitTravelTime(10.0f, 2.0f, 5.0f), 2.0f);
    // Ten seconds would need only 1 m/s, so the time is cut to 10 / 3.9 = 2.56 s; one second would
    // need 10 m/s and is stretched to 10 / 6.5 = 1.54 s. A zero distance or negative time comes
    // back unchanged.
    EXPECT_FLOAT_EQ(FitTravelTime(10.0f, 10.0f, 5.0f), 10.0f / (0.78f * 5.0f));
    EXPECT_FLOAT_EQ(FitTravelTime(10.0f, 1.0f, 5.0f), 10.0f / (1.3f * 5.0f));
    EXPECT_FLOAT_EQ(FitTravelTime(0.0f, 3.0f, 5.0f), 3.0f);
    EXPECT_FLOAT_EQ(FitTravelTime(10.0f, -1.0f, 5.0f), -1.0f);
    // The tolerance differs by side: the second argument may exceed the first by about a
    // thousandth, the third by about two hundredths.
    EXPECT_TRUE(IsTimingReachable(2.0f, 2.0005f, 1.0f));
    EXPECT_FALSE(IsTimingReachable(2.0f, 2.002f, 1.0f));
    EXPECT_TRUE(IsTimingReachable(2.0f, 1.0f, 2.019f));
    EXPECT_FALSE(IsTimingReachable(2.0f, 1.0f, 2.021f));
}

}  // namespace
