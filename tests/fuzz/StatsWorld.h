#pragma once
// The sample disc's stats files and tuning documents in memory, and a
// database loaded from them as the front end loads it, for the targets of
// the stats files and the customisation overlay.
#include <memory>
#include <string>
#include <vector>

#include "data/StatsDatabase.h"
#include "data/StatsFiles.h"
#include "data/StatsRatings.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fuzz {

// Every staged file under stats/ and Countries/, by its disc name.
inline const std::vector<std::string>& StatsFileNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const std::string& path : DiscFiles(""))
            if (path.rfind("stats/", 0) == 0 || path.rfind("Countries/", 0) == 0) out.push_back(path);
        return out;
    }();
    return names;
}

inline MemoryFileSource SampleStatsFiles() {
    MemoryFileSource source;
    for (const std::string& name : StatsFileNames()) source.files[name] = ReadDiscFile(name);
    return source;
}

// Loads the database from the source: the weightings and ageing curves read
// afresh, the first data set, the front end's load.
inline void LoadStats(StatsDatabase& db, MemoryFileSource& source) {
    db.SetFileSource(&source);
    StatsWeightings::Load(source);
    AgeingStats::Unload();
    db.LoadAgeingStats();
    db.SelectDataSet(0, 1);
    db.LoadDataForOutgame();
}

// Reads what the front end reads of every team and some players.
inline void ReadBack(const StatsDatabase& db) {
    volatile size_t sink = 0;
    for (int t = 0; t < db.NumTeams(); ++t) {
        const TeamStats team = db.GetTeamStats(static_cast<int16_t>(t));
        sink = sink + (db.GetTeamTeamName(static_cast<int16_t>(t)).Ascii().size());
        sink = sink + (db.GetTeamFlagData(static_cast<int16_t>(t)).colours[0].r);
        sink = sink + (db.GetTeamOutfieldHomeKit(static_cast<int16_t>(t)).colours[0].r);
        for (int16_t player : team.squad) {
            if (player < 0 || player >= db.NumPlayers()) continue;
            sink = sink + (db.GetPlayerSurname(player).Ascii().size() + db.GetPlayerFirstName(player).Ascii().size());
        }
    }
    (void)sink;
}

}  // namespace fuzz
