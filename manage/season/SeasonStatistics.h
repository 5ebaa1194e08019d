#pragma once
// The season's statistics. So far only what the tables ask: a team's card
// points, 0 until bookings are recorded.
#include <cstdint>

class SeasonStatistics {
public:
    static int GetTeamCardPoints(uint16_t /*team*/) { return 0; }
};
