#pragma once
// Ratings, values and ageing of the database's players.
// TODO(ratings): stand-ins until the weightings, ageing tables and value
// tables are in: a rating is what the file holds, ageing changes nothing,
// and a player's value is his rating times 1000.
#include <cstdint>

#include "data/StatsRecords.h"

namespace StatsRatings {

// The rating of an ability set (stand-in: the stored rating).
uint16_t CalculateRating(const AbilityStats& stats);
// Ages the set to `newAge` along `curve` (-1: the disc's own curve);
// recomputes the rating (stand-in: no change to the abilities).
void AdjustStats(AbilityStats& stats, int newAge, int curve);
// A player's market value in the game currency (stand-in).
uint32_t PlayerValue(const AbilityStats& stats, const PlayerStats& player, uint16_t day);

// Currency: a value band's range, and the starting balances.
// TODO(currency): stand-ins until the currencies are in.
void GetValueRange(int band, uint32_t* minimum, uint32_t* maximum);
uint32_t DefaultStartingBalance();
uint32_t StartingBalanceForRating(int teamRating);
uint32_t ConvertFromBaseUnits(uint32_t amount);

}  // namespace StatsRatings

// Form applied on a full load.
// TODO(form): stand-in until the form model is in: no change.
namespace StatsForm {
void ApplyFormToPlayer(AbilityStats& stats, int16_t player);
}
