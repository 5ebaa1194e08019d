#pragma once
// A character's six tuning profiles: how fast he turns, speeds up and slows
// down, and his top speed and body scale, each for one gait (index 0-5). An
// official's are fixed; a player's come from four ability bytes, his two
// skill variances, his speed pair and his height. Plans compute them when a
// character starts moving and share them from then on, refreshed at most once
// every 500 frames (PlanPreparation.h).
#include <cstdint>

namespace MotionUnit {

class MotionProfile;

// What a profile is made of, as the character gives it.
struct TuningInputs {
    // False for officials: the fixed values below apply.
    bool hasPlayerData = false;
    // Abilities A to D of the player's data (0-100 each): agility,
    // acceleration, speed and dribbling.
    uint8_t abilities[4] = {0, 0, 0, 0};
    // Centimetres; 0 when the data has no height.
    uint8_t heightCm = 0;
    // Off: body scale 1 whatever the height.
    bool heightScaling = true;
    // The skill variances: acceleration (upper) and deceleration (lower).
    float varianceUpper = 0.0f;
    float varianceLower = 0.0f;
    // The character's two speed values; their sum is the top speed.
    float speeds[2] = {0.0f, 0.0f};
};

constexpr int32_t kTuningProfileCount = 6;
// Officials' values.
constexpr float kOfficialBase = 9.0f;
constexpr float kOfficialAcceleration = 8.0f;
constexpr float kOfficialTopSpeed = 8.0f;
constexpr float kOfficialDeceleration = -8.0f;
// The top speed a player may have; outside it the program stops.
constexpr float kLowestTopSpeed = 5.0f;
constexpr float kHighestTopSpeed = 13.0f;
// The height the body scale is measured against (the skeleton's).
constexpr float kReferenceHeightCm = 177.8f;
// The turn value is the base times this.
constexpr float kTurnFactor = 1.4f;

// The base value from the four ability bytes: 25 - (6 - 6 S / 2000) with
// S = 10 A + 5 B + 3 C + 2 D.
float ProfileBaseValue(const uint8_t abilities[4]);
// The multipliers of profile `index` (base, acceleration, deceleration, top
// speed); indices 0 and 1 multiply by 1.
void ProfileMultipliers(int32_t index, float out[4]);
// Fills a profile of the index from the inputs, stamped with the frame. A
// player's top speed outside [5, 13] stops the program.
void FillTuningProfile(MotionProfile& profile, const TuningInputs& in, int32_t index, uint32_t frame);
// Six fresh profiles, each holding one reference for `out`.
void ComputeTuningProfiles(const TuningInputs& in, uint32_t frame, MotionProfile* out[kTuningProfileCount]);
// The profile index of a gait class (0-5; anything else counts as 2):
// [5, 0, 1, 2, 3, 4].
int32_t GetProfileIndexForGait(int32_t gait);

}  // namespace MotionUnit
