#pragma once
// Ratings, values and ageing of the database's players: the weightings that
// turn 26 abilities into a rating, the ageing curves that move abilities to
// a player's current age, and a player's market value.
#include <cstdint>
#include <vector>

#include "data/StatsRecords.h"

class StatsFileSource;

// Ability keys of the data files, and the display names of the AI tuning.
namespace AbilityKeys {
// The weightings file's key of ability i (0-25).
const char* WeightingKey(int ability);
// The ageing files' key.
const char* AgeingKey(int ability);
// The form file's key.
const char* FormKey(int ability);
// "Stamina" … "CrossCatching".
const char* DisplayName(int ability);
// The index 0-25 of a display name, or -1.
int FindDisplayName(const char* name);
// The menu text id of an ability; 0 for any other index.
int MenuTextId(int ability);
}  // namespace AbilityKeys

// One WEIGHTINGSET: a weight for each of the 26 abilities (0 for an ability
// the set does not name).
struct StatsWeightingSet {
    enum Kind : int32_t { kPosition = 0, kRole = 1 };
    int32_t kind = kPosition;
    int32_t index = 0;
    std::vector<int32_t> weights;

    // The i-th weight; 0 past the list.
    int32_t GetWeight(int i) const { return i >= 0 && static_cast<size_t>(i) < weights.size() ? weights[i] : 0; }
};

namespace StatsWeightings {
// Reads "stats\\StatsWeightings.xml" (the file layer without a source),
// replacing any sets read before.
void Load();
void Load(StatsFileSource& files);
// The sets of a document already read (tests, tools).
void LoadFromDocument(const uint8_t* bytes, size_t size, const char* name);
void Clear();
// The first set of the kind and index, or null.
const StatsWeightingSet* Find(int kind, int index);
const std::vector<StatsWeightingSet>& Sets();
}  // namespace StatsWeightings

// The six ageing curves: the factor of each ability at each age 14-48.
namespace AgeingStats {
inline constexpr int kCurves = 6;
inline constexpr int kFirstAge = 14;
inline constexpr int kLastAge = 48;
// Reads "Stats\\AgeingStats1.xml" to "…6.xml" unless already read. A
// missing ability or age, or a factor that is not positive, stops the
// program naming the file.
void Load(StatsFileSource& files);
bool IsLoaded();
// Back to no ageing (every factor 1) and not loaded.
void Unload();
float Factor(int curve, int ability, int age);
void SetFactor(int curve, int ability, int age, float factor);
}  // namespace AgeingStats

namespace StatsRatings {
// Weighted sum of the abilities with the weights of the set's position; 0
// for a position without a set.
uint16_t CalculateRating(const AbilityStats& stats);
// Ages the set to `newAge` along `curve` (-1: the values hold for the
// record's age, curve 0; else they hold for 25, curve `curve` mod 6) and
// recomputes the rating.
void AdjustStats(AbilityStats& stats, int newAge, int curve);
// A player's market value in the game currency on `day`. `headIndexByte`
// is the player's head-index byte (0 without an original index).
uint32_t PlayerValue(const AbilityStats& stats, const PlayerStats& player, uint16_t day, uint8_t headIndexByte);
// The percentage the age step of the value adds (negative: takes).
float AgePercentage(int position, int age);
// The career-length factor (percent) of a position at a real age.
float CareerFactor(int position, float years);
}  // namespace StatsRatings
