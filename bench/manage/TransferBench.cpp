// The transfer market on the sample world: one transfer day (the batch day
// the driven season runs every fourth day), and a three-season career with
// its transfer days against the same career without them, in the same run.
// Prints both and the ratio (goals: a day in at most 20 ms, the career with
// transfers at most 3 times the one without, in a release build).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/RatioReporter.h"
#include "core/Clock.h"
#include "core/MathUtil.h"
#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "manage/match/MatchSimulation.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonDriver.h"
#include "manage/season/SeasonLink.h"
#include "manage/transfers/TransfersManager.h"
#include "tests/common/SampleDisc.h"

namespace {

void LoadSample() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    test::SampleDisc::Mount();
    StatsWeightings::Load();
    gStatsDatabase.SetManagementLink(&SeasonLink::Instance());
    TransfersMarket::m_transfersMarketState = 0;
    gStatsDatabase.SelectDataSet(0, 1);
    gStatsDatabase.LoadAgeingStats();
    gStatsDatabase.LoadDataForOutgame();
    MatchSimulator::Create();
}

void StartCareer() {
    // Each run starts from the disc's squads.
    gStatsDatabase.ClearCustomisations();
    gStatsDatabase.UnloadData();
    gStatsDatabase.LoadDataForOutgame();
    MathUtil::SeedIntFastRand(7);
    SeasonDriver::CareerSettings settings;
    settings.humans = {4, 14};
    settings.seed = 7;
    SeasonDriver::StartCareer(settings);
}

void BM_TransferDay(benchmark::State& state) {
    LoadSample();
    StartCareer();
    uint32_t day = 0;
    for (auto _ : state) {
        Clock::m_Instance.SetFrameCount(++day);
        TransfersMarket::m_manager->LookForTransfers(true);
        benchmark::DoNotOptimize(TransfersMarket::m_manager->Bids().size());
    }
}
BENCHMARK(BM_TransferDay)->Unit(benchmark::kMillisecond);

void Career(bool transfers) {
    StartCareer();
    // Without a manager the driven season has no transfer days.
    if (!transfers) TransfersMarket::DestroyManager();
    for (int season = 0; season < 3; ++season) {
        SeasonDriver::PlaySeason([](int) { Clock::m_Instance.SetFrameCount(7u * 40503u + gSeason.GetCurrentDate()); },
                                 nullptr);
        const SeasonDriver::EndOfSeasonOutcome outcome = SeasonDriver::EndSeason();
        if (season == 2 || !outcome.hasNextSeason) break;
        SeasonDriver::ChangeSeason();
    }
}

void BM_CareerWithTransfers(benchmark::State& state) {
    LoadSample();
    for (auto _ : state) Career(true);
}
BENCHMARK(BM_CareerWithTransfers)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CareerWithoutTransfers(benchmark::State& state) {
    LoadSample();
    for (auto _ : state) Career(false);
}
BENCHMARK(BM_CareerWithoutTransfers)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double day = reporter.Time("BM_TransferDay");
    const double with = reporter.Time("BM_CareerWithTransfers/iterations:2");
    const double without = reporter.Time("BM_CareerWithoutTransfers/iterations:2");
    if (day > 0) std::printf("transfer day %.2f ms (goal: at most 20 ms)\n", day);
    if (with > 0 && without > 0)
        std::printf("three seasons with transfers %.1f ms, without %.1f ms, ratio %.2f (goal: at most 3)\n", with,
                    without, with / without);
    benchmark::Shutdown();
    return 0;
}
