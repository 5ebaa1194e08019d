#pragma once
// The season's statistics. So far: a team's card points (0 until bookings
// are recorded), the player records of each team's latest match, and each
// team's results as the match administration hands them over.
#include <cstdint>
#include <vector>

#include "manage/match/PlayerMatchStats.h"

class SeasonStatistics {
public:
    static constexpr int kLastMatchTeams = 64;
    static constexpr int kLastMatchSlots = 14;
    static constexpr int kRecordsPerSide = 26;

    static int GetTeamCardPoints(uint16_t /*team*/) { return 0; }

    // The records of a team's latest match: those with minutes (the first
    // 16 of the 26 for a team seen the first time), sorted by player id.
    void StoreLastMatchStats(uint16_t team, const PlayerMatchStats* records);
    // The player's record of the team's latest match; team 0xFFFF: any
    // team. Null when there is none.
    const PlayerMatchStats* GetPlayerLastMatchStats(int16_t player, uint16_t team) const;

    // A team's results over the season: result 0 win, 1 defeat, 2 draw.
    struct TeamResults {
        uint16_t team = 0;
        uint16_t wins = 0, defeats = 0, draws = 0;
        uint32_t goalsFor = 0, goalsAgainst = 0;
        uint32_t yellowCards = 0, sendingsOff = 0;
    };
    void RecordResult(uint16_t team, unsigned goalsFor, unsigned goalsAgainst, int result, unsigned yellowCards,
                      unsigned sendingsOff);
    // Null for a team without results.
    const TeamResults* GetTeamResults(uint16_t team) const;

    void Clear();

private:
    struct LastMatchTeamStats {
        uint16_t team = 0;
        PlayerMatchStats slots[kLastMatchSlots];
    };
    std::vector<LastMatchTeamStats> m_lastMatches;
    std::vector<TeamResults> m_results;
};

extern SeasonStatistics gSeasonStatistics;
