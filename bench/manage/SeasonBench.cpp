// One whole sample season, set-up and every day simulated through the
// season driver, against a reference in the same run: a plain double round
// robin of the same twenty clubs with scores drawn from their ratings and
// the two tables sorted. Prints both times and the ratio (goal: a season in
// at most 0.5 s in a release build).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/RatioReporter.h"
#include "bench/manage/SampleWorld.h"
#include "core/MathUtil.h"
#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"
#include "manage/match/MatchSimulation.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonDriver.h"
#include "manage/season/SeasonLink.h"
#include "tests/common/SampleDisc.h"

namespace {

void LoadSample() { bench::LoadSampleWorld(); }

void BM_SampleSeason(benchmark::State& state) {
    LoadSample();
    for (auto _ : state) {
        MathUtil::SeedIntFastRand(7);
        SeasonDriver::CareerSettings settings;
        settings.humans = {4, 14};
        SeasonDriver::StartCareer(settings);
        SeasonDriver::PlaySeason(nullptr, nullptr);
        benchmark::DoNotOptimize(gAllMatches.used);
    }
}
BENCHMARK(BM_SampleSeason)->Unit(benchmark::kMillisecond);

// The reference: the two divisions' clubs, each pair twice, goals drawn
// from the ratings, tables sorted by points and goal difference.
void BM_PlainRoundRobin(benchmark::State& state) {
    LoadSample();
    struct Row {
        int team, points, goalDifference;
    };
    for (auto _ : state) {
        MathUtil::SeedIntFastRand(7);
        for (int division = 0; division < 2; ++division) {
            std::vector<Row> rows;
            for (int t = 0; t < 10; ++t) rows.push_back({division * 10 + t, 0, 0});
            for (Row& home : rows)
                for (Row& away : rows) {
                    if (&home == &away) continue;
                    const int h = int(MathUtil::IntFastRand(unsigned(gStatsDatabase.GetTeamRating(int16_t(home.team)) / 25 + 2)));
                    const int a = int(MathUtil::IntFastRand(unsigned(gStatsDatabase.GetTeamRating(int16_t(away.team)) / 25 + 1)));
                    home.goalDifference += h - a;
                    away.goalDifference += a - h;
                    home.points += h > a ? 3 : h == a ? 1 : 0;
                    away.points += a > h ? 3 : h == a ? 1 : 0;
                }
            std::sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) {
                return x.points != y.points ? x.points > y.points : x.goalDifference > y.goalDifference;
            });
            benchmark::DoNotOptimize(rows.data());
        }
    }
}
BENCHMARK(BM_PlainRoundRobin)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double season = reporter.Time("BM_SampleSeason");
    const double plain = reporter.Time("BM_PlainRoundRobin");
    if (season > 0 && plain > 0)
        std::printf("sample season %.1f ms, plain round robin %.3f ms, ratio %.0f (goal: a season in at most 500 ms)\n",
                    season, plain, season / plain);
    benchmark::Shutdown();
    return 0;
}
