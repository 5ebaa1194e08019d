// The stats database's full load of the invented world and a search over
// every professional player, against a plain scan of the same records.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>

#include <strings.h>

#include "data/StatsDatabase.h"
#include "data/StatsFiles.h"
#include "data/StatsRatings.h"
#include "tools/mkworld/World.h"
#include "tools/xmlc/XmlCompiler.h"

namespace {


// Times a full database load, a search and a plain scan on one generated world. The world's files
// and one loaded database are each built on first use, kept in function-local statics and never
// freed, so every benchmark reuses them. The search and the scan read that same database and apply
// the same tests, so their "found" counters can be compared. Any failure to build the world aborts
// the program, so no timing is taken on partial data.
MemoryFileSource& World() {
    static MemoryFileSource* source = [] {
        auto* s = new MemoryFileSource;
        std::ifstream in(std::string(FOOTBALL_SOURCE_DIR) + "/content/stats/world.txt");
        std::stringstream text;
        text << in.rdbuf();
        WorldDescription world;
        std::string error;
        if (!ParseWorld(text.str(), world, error) || !GenerateWorld(world, s->files, error)) std::abort();
        // The weightings, ageing curves and form rules of the sample disc.
        for (const char* name : {"StatsWeightings", "AgeingStats1", "AgeingStats2", "AgeingStats3", "AgeingStats4",
                                 "AgeingStats5", "AgeingStats6", "FormStats"}) {
            std::vector<uint8_t> bytes;
            const std::string path = std::string(FOOTBALL_SOURCE_DIR) + "/content/stats/" + name + ".xml";
            if (!xmlc::CompileFile(path, bytes, error)) std::abort();
            s->files[std::string("stats/") + name + ".cml"] = std::move(bytes);
        }
        StatsWeightings::Load(*s);
        AgeingStats::Load(*s);
        return s;
    }();
    return *source;
}

// The file source and data set must be chosen before the load, which reads through them. Search
// and scan share this instance, so a change made by one benchmark is seen by the next.
StatsDatabase& Loaded() {
    static StatsDatabase* db = [] {
        auto* d = new StatsDatabase;
        d->SetFileSource(&World());
        d->SelectDataSet(0, 1);
        d->LoadDataForOutgame();
        return d;
    }();
    return *db;
}

// Midfielders aged 21-25 rated 7000-8499, of any value and nationality, not
// in the searching club.
void TypicalCriteria(StatsDatabase& db) {
    // The criteria live in the shared database, so they are reset first to drop anything set
    // earlier.
    db.ResetSearchCriteria();
    SearchCriteria& c = db.Criteria();
    // BM_LinearScan repeats these values as literals (group 2, rating band 3, age band 1, team 0).
    // Change both places together or the two timings stop describing the same query.
    c.positionGroup = 2;
    c.ageBand = 1;
    c.ratingBand = 3;
    c.excludedTeam = 0;
}

void BM_FullLoad(benchmark::State& state) {
    // Fetched before the loop so that generating the world is not timed. Building and destroying
    // the database is timed, because it is local to each iteration.
    MemoryFileSource& files = World();
    for (auto _ : state) {
        StatsDatabase db;
        db.SetFileSource(&files);
        db.SelectDataSet(0, 1);
        db.LoadDataForOutgame();
        benchmark::DoNotOptimize(db.NumPlayers());
    }
}
BENCHMARK(BM_FullLoad)->Unit(benchmark::kMillisecond);

void BM_Search(benchmark::State& state) {
    StatsDatabase& db = Loaded();
    TypicalCriteria(db);
    for (auto _ : state) {
        db.Search();
        benchmark::DoNotOptimize(db.SearchResult().data());
    }
    state.counters["found"] = static_cast<double>(db.SearchResult().size());
}
BENCHMARK(BM_Search)->Unit(benchmark::kMicrosecond);

// The same test over plain copies of the records.
void BM_LinearScan(benchmark::State& state) {
    StatsDatabase& db = Loaded();
    const int count = db.Header()[StatsHeader::NUM_PROFESSIONAL_PLAYERS];
    std::vector<PlayerStats> players;
    std::vector<AbilityStats> abilities;
    // Professional players are taken to have the ids 0 to count - 1, and count must fit in an
    // int16_t for the loop to end.
    for (int16_t id = 0; id < count; ++id) {
        players.push_back(db.GetPlayerStats(id));
        // Abilities are found through abilityId but stored in player order, so abilities[i]
        // belongs to players[i].
        abilities.push_back(db.GetAbilityStats(players.back().abilityId));
    }
    const TeamStats excluded = db.GetTeamStats(0);
    const uint16_t today = ManagementLink().CurrentDay();
    std::vector<int16_t> found;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so later iterations push without allocating.
        found.clear();
        for (int i = 0; i < count; ++i) {
            const AbilityStats& a = abilities[i];
            if (StatsDatabase::PositionGroup(a.position) != 2) continue;
            if (StatsDatabase::RatingBand(a.rating) != 3) continue;
            if (StatsDatabase::AgeBand(players[i].GetAge(today)) != 1) continue;
            bool inExcluded = false;
            // Runs last because it walks the whole squad; players who fail a band test never reach
            // it.
            for (int16_t s : excluded.squad) inExcluded |= s == players[i].playerId;
            if (!inExcluded) found.push_back(players[i].playerId);
        }
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["found"] = static_cast<double>(found.size());
}
BENCHMARK(BM_LinearScan)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
