// LoadMotionDatabase from the sample disc (both packs read, the player
// skeleton, the whole build, the teardown) against reading the two packs
// alone in the same run; prints milliseconds, the ratio and the arena bytes.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "anim/layer/AnimPack.h"
#include "anim/motion/MotionDatabase.h"
#include "bench/RatioReporter.h"
#include "tests/common/SampleDisc.h"

namespace {

void BM_LoadMotionDatabase(benchmark::State& state) {
    for (auto _ : state) {
        LoadMotionDatabase();
        benchmark::DoNotOptimize(gMotionDatabase);
        UnloadMotionDatabase();
    }
}
BENCHMARK(BM_LoadMotionDatabase)->Unit(benchmark::kMillisecond);

void BM_ReadTwoPacks(benchmark::State& state) {
    for (auto _ : state) {
        AnimPack animations, groups;
        animations.Load(kMotionDatabasePackFile);
        groups.Load(kMotionGroupPackFile);
        benchmark::DoNotOptimize(groups.buffer);
    }
}
BENCHMARK(BM_ReadTwoPacks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    test::SampleDisc::Mount();
    SetMotionFrameRate(60, 1.0f / 60.0f);
    LoadMotionDatabase();
    const uint32_t used = gMotionDatabase->ArenaBytesUsed(), reserved = gMotionDatabase->ArenaBytes();
    UnloadMotionDatabase();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double load = reporter.Time("BM_LoadMotionDatabase"), read = reporter.Time("BM_ReadTwoPacks");
    if (load > 0 && read > 0)
        std::printf("LoadMotionDatabase %.3f ms, reading the two packs %.3f ms, ratio %.2f; arena %u of %u bytes\n",
                    load, read, load / read, used, reserved);
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
