// The sample disc's world loaded once for the management benchmarks: the
// statistics database's out-of-game data with the season's link, and the
// match simulator.
#pragma once

#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "manage/match/MatchSimulation.h"
#include "manage/season/SeasonLink.h"
#include "tests/common/SampleDisc.h"

namespace bench {

// Answers true on the first call, which did the loading.
inline bool LoadSampleWorld() {
    static bool loaded = false;
    if (loaded) return false;
    loaded = true;
    test::SampleDisc::Mount();
    StatsWeightings::Load();
    gStatsDatabase.SetManagementLink(&SeasonLink::Instance());
    gStatsDatabase.SelectDataSet(0, 1);
    gStatsDatabase.LoadAgeingStats();
    gStatsDatabase.LoadDataForOutgame();
    MatchSimulator::Create();
    return true;
}

}  // namespace bench
