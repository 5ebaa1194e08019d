#pragma once
// What a kit record says about the writing on its shirts: the colours of
// the shirt name, the numbers and the shorts number, kept in the kit's
// option bytes (1-3, 4-6 and 7-9, r g b each; byte 0 is the shirt's
// pattern, 12 the collar type), and the stats database's list of the teams
// whose shirts carry the number on the front as well.
#include <cstdint>

#include "data/StatsRecords.h"

namespace ShirtOptions {

constexpr int kNameColour = 1, kNumberColour = 4, kShortsNumberColour = 7;

// A colour of the kit's option bytes from `at`, as 0xRRGGBB.
inline uint32_t Colour(const SingleKitData& kit, int at) {
    return uint32_t(kit.options[at]) << 16 | uint32_t(kit.options[at + 1]) << 8 | kit.options[at + 2];
}

// Whether the team's shirts carry a front number: the invented world's
// list (a few clubs and some national sides).
bool HasFrontShirtNumber(int16_t teamId);

}  // namespace ShirtOptions
