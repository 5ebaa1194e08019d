#pragma once
// A team's 26 stored squad slots as the season reads them: the player in a
// slot (-1 for an empty slot, or when the stats database does not hold the
// team) and the team's own id from its record.
#include <cstdint>

namespace SquadSlots {

inline constexpr int kSlots = 26;

int16_t Player(uint16_t team, int slot);
// The first field of the team's record (the team itself when the database
// does not hold it).
int16_t TeamRecordId(uint16_t team);

}  // namespace SquadSlots
