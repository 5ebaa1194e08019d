#include "data/StatsRatings.h"

namespace StatsRatings {

uint16_t CalculateRating(const AbilityStats& stats) { return stats.rating; }

void AdjustStats(AbilityStats& stats, int /*newAge*/, int /*curve*/) { stats.rating = CalculateRating(stats); }

uint32_t PlayerValue(const AbilityStats& stats, const PlayerStats& /*player*/, uint16_t /*day*/) {
    return static_cast<uint32_t>(stats.rating) * 1000u;
}

void GetValueRange(int band, uint32_t* minimum, uint32_t* maximum) {
    static constexpr uint32_t kEdges[9] = {0, 1000000, 2000000, 3000000, 4500000,
                                           6000000, 8000000, 9000000, 0xFFFFFFFFu};
    if (band < 0) band = 0;
    if (band > 7) band = 7;
    *minimum = kEdges[band];
    *maximum = kEdges[band + 1] - (band < 7 ? 1 : 0);
}

uint32_t DefaultStartingBalance() { return 10000000; }
uint32_t StartingBalanceForRating(int /*teamRating*/) { return DefaultStartingBalance(); }
uint32_t ConvertFromBaseUnits(uint32_t amount) { return amount; }

}  // namespace StatsRatings

namespace StatsForm {
void ApplyFormToPlayer(AbilityStats& /*stats*/, int16_t /*player*/) {}
}
