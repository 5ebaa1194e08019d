// A career saved to the memory card and restored from it (its journal
// written, read, checked and replayed) against reading the user profile
// from the same card, in the same run. Prints both and the ratio.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "bench/manage/SampleWorld.h"
#include "bench/RatioReporter.h"
#include "core/Clock.h"
#include "core/MathUtil.h"
#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "data/UserProfile.h"
#include "manage/match/MatchSimulation.h"
#include "manage/season/Career.h"
#include "manage/season/CareerCard.h"
#include "manage/season/SeasonLink.h"
#include "platform/MemCard.h"
#include "tests/common/SampleDisc.h"

namespace {

// Days into the season the saved career has gone.
constexpr int kDays = 30;

const std::string& Card() {
    static std::string directory;
    if (directory.empty()) {
        std::string templ = "/tmp/career-bench.XXXXXX";
        if (mkdtemp(templ.data())) directory = templ;
    }
    return directory;
}

void LoadSample() {
    if (!bench::LoadSampleWorld()) return;
    MathUtil::SeedIntFastRand(7);
    Clock::m_Instance.SetFrameCount(100);
    SeasonDriver::CareerSettings settings;
    settings.humans = {4};
    settings.seed = 7;
    gCareer.Start(settings);
    for (int day = 0; day < kDays; ++day) gCareer.SimulateDay();
    gUserProfile.Save(platform::MemCard(Card()));
}

void BM_CareerSaveAndRestore(benchmark::State& state) {
    LoadSample();
    CareerCard card(Card());
    for (auto _ : state) {
        card.Save(gCareer);
        benchmark::DoNotOptimize(card.Restore(gCareer));
    }
}
BENCHMARK(BM_CareerSaveAndRestore)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProfileRead(benchmark::State& state) {
    LoadSample();
    const platform::MemCard card(Card());
    for (auto _ : state) benchmark::DoNotOptimize(gUserProfile.Load(card));
}
BENCHMARK(BM_ProfileRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double career = reporter.Time("BM_CareerSaveAndRestore/iterations:3");
    const double profile = reporter.Time("BM_ProfileRead");
    if (career > 0 && profile > 0)
        std::printf("career of %d days saved and restored %.2f ms, profile read %.3f ms, ratio %.0f\n", kDays, career,
                    profile, career / profile);
    benchmark::Shutdown();
    return 0;
}
