/*
 * Turns a character's abilities, variances, speeds and height into six movement profiles that
 * differ only by a row of multipliers. ComputeTuningProfiles creates each profile and has
 * FillTuningProfile choose the fixed or the player's raw values, then scale them by that index's
 * row. GetProfileIndexForGait stands apart and tells which of the six a gait uses. No state is
 * kept between calls.
 */
#include "anim/motion/TuningProfiles.h"

#include "anim/motion/MotionProfile.h"
#include "core/CrashScreen.h"

namespace MotionUnit {

namespace {
// Base, acceleration, deceleration and top speed, by profile index.
constexpr float kMultipliers[kTuningProfileCount][4] = {
    {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.2f, 0.7f, 0.4f, 1.0f},
    {0.4f, 0.7f, 0.9f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.1f, 0.2f, 0.2f, 1.0f},
};
// Shifted by one: gait 3 reads row 2, whose base multiplier is 0.2.
constexpr int32_t kGaitToProfile[kTuningProfileCount] = {5, 0, 1, 2, 3, 4};
}  // namespace

float ProfileBaseValue(const uint8_t abilities[4]) {
    const float s = 10.0f * float(abilities[0]) + 5.0f * float(abilities[1]) + 3.0f * float(abilities[2]) +
                    2.0f * float(abilities[3]);
    // Abilities all 0 give 19 and all 100 give 25; four 50s make s 1000 and the result 22.
    return 25.0f - (6.0f - 6.0f * s / 2000.0f);
}

void ProfileMultipliers(int32_t index, float out[4]) {
    const int32_t i = index >= 0 && index < kTuningProfileCount ? index : 0;
    for (int32_t k = 0; k < 4; ++k) out[k] = kMultipliers[i][k];
}

void FillTuningProfile(MotionProfile& profile, const TuningInputs& in, int32_t index, uint32_t frame) {
    float base = kOfficialBase, acceleration = kOfficialAcceleration, top = kOfficialTopSpeed;
    float deceleration = kOfficialDeceleration, scale = 1.0f;
    if (in.hasPlayerData) {
        base = ProfileBaseValue(in.abilities);
        acceleration = in.varianceUpper;
        deceleration = in.varianceLower;
        top = in.speeds[0] + in.speeds[1];
        // Also catches a NaN speed: no comparison holds for it.
        if (!(top >= kLowestTopSpeed && top <= kHighestTopSpeed))
            FatalErrorf("MotionProfile: a player's speeds sum to %.3f m/s, outside %.0f to %.0f", double(top),
                        double(kLowestTopSpeed), double(kHighestTopSpeed));
        // A height of 0 keeps scale 1; dividing it would give a body scale of 0.
        if (in.heightScaling && in.heightCm != 0) scale = float(in.heightCm) / kReferenceHeightCm;
    }
    float m[4];
    ProfileMultipliers(index, m);
    base *= m[0];
    profile.turnValue = base * kTurnFactor;
    profile.acceleration = acceleration * m[1];
    profile.topSpeed = top * m[3];
    // The input's sign is kept: an official's profile 5 gets -8 * 0.2 = -1.6.
    profile.deceleration = deceleration * m[2];
    profile.accelerationAgain = profile.acceleration;
    profile.bodyScale = scale;
    profile.frame = frame;
}

void ComputeTuningProfiles(const TuningInputs& in, uint32_t frame, MotionProfile* out[kTuningProfileCount]) {
    for (int32_t i = 0; i < kTuningProfileCount; ++i) {
        MotionProfile* profile = MotionProfile::Create();
        FillTuningProfile(*profile, in, i, frame);
        profile->AddReference();
        // Overwrites the old pointer without releasing it, so the caller must drop earlier
        // references first.
        out[i] = profile;
    }
}

int32_t GetProfileIndexForGait(int32_t gait) {
    return kGaitToProfile[gait >= 0 && gait < kTuningProfileCount ? gait : 2];
}

}  // namespace MotionUnit
