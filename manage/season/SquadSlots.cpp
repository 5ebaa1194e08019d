/*
 * Answers squad-slot and team-id lookups from the stats database, after one shared check that the
 * database is loaded and holds the team.
 */
#include "manage/season/SquadSlots.h"

#include "data/StatsDatabase.h"

namespace SquadSlots {

namespace {
bool Held(uint16_t team) { return gStatsDatabase.IsLoaded() && team < uint16_t(gStatsDatabase.NumTeams()); }
}  // namespace

int16_t Player(uint16_t team, int slot) {
    if (slot < 0 || slot >= kSlots || !Held(team)) return -1;
    // The stored squad marks an empty slot with 0x7FFF.
    const int16_t player = gStatsDatabase.GetTeamStats(int16_t(team)).squad[slot];
    return player == 0x7FFF ? int16_t(-1) : player;
}

int16_t TeamRecordId(uint16_t team) {
    return Held(team) ? gStatsDatabase.GetTeamStats(int16_t(team)).teamId : int16_t(team);
}

}  // namespace SquadSlots
