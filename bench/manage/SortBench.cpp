// Sorting every player of the sample world by rating with the sortable
// table's comparator against std::sort of (rating, surname index) pairs
// read once, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "bench/RatioReporter.h"
#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "menu/TablePopupMenuWithScrollBar.h"
#include "tests/common/SampleDisc.h"

namespace {

// Times two ways of ordering the same player ids: one hands SortStats to std::sort, the other
// first reads each player's keys into an array and compares those. Both call LoadSample, whose
// static flag lets the loading happen once. Both also copy the unsorted ids in every iteration,
// since sorting the last result again would time ordered input. Reading the keys counts in the
// reference's time.
void LoadSample() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    test::SampleDisc::Mount();
    StatsWeightings::Load();
    gStatsDatabase.SelectDataSet(0, 1);
    gStatsDatabase.LoadAgeingStats();
    gStatsDatabase.LoadDataForOutgame();
    std::printf("players: %d\n", gStatsDatabase.NumPlayers());
}

std::vector<short> AllPlayers() {
    std::vector<short> ids(size_t(gStatsDatabase.NumPlayers()));
    // The ids run without gaps from 0, which lets BM_SortedPairs use an id as an index.
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = short(i);
    return ids;
}

void BM_SortStatsByRating(benchmark::State& state) {
    LoadSample();
    const std::vector<short> all = AllPlayers();
    const SortableTablePopupMenu::SortStats byRating(&gStatsDatabase, SortableTablePopupMenu::kStatRating, true);
    for (auto _ : state) {
        std::vector<short> ids = all;
        std::sort(ids.begin(), ids.end(), byRating);
        benchmark::DoNotOptimize(ids.data());
    }
}
BENCHMARK(BM_SortStatsByRating)->Unit(benchmark::kMillisecond);

void BM_SortedPairs(benchmark::State& state) {
    LoadSample();
    const std::vector<short> all = AllPlayers();
    for (auto _ : state) {
        std::vector<std::pair<int, int>> keys(all.size());
        std::vector<short> ids = all;
        for (short id : ids)
            keys[size_t(id)] = {-int(gStatsDatabase.GetPlayerAbilityStats(id).rating),
                                int(gStatsDatabase.GetPlayerStats(id).surnameId)};
        std::sort(ids.begin(), ids.end(), [&](short a, short b) { return keys[size_t(a)] < keys[size_t(b)]; });
        benchmark::DoNotOptimize(ids.data());
    }
}
BENCHMARK(BM_SortedPairs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_SortStatsByRating", "BM_SortedPairs", "ms");
    return 0;
}
