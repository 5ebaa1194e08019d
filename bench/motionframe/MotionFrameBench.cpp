// The motion unit in a headless match: its part of a frame (the plan
// manager's update and every animated entity's evaluation, blend-tree limiter
// included) in microseconds, and the match's multiple of real time against
// the same run with the motion unit skipped; prints both and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/RatioReporter.h"
#include "scene/AiAnimEntity.h"
#include "tests/common/MatchHarness.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// A match is restarted after this many frames so that every run sees
// kick-offs, walks to places and play alike.
constexpr int kMatchFrames = 1800;

struct Match {
    Match() {
        harness = std::make_unique<test::MatchHarness>(kFrame);
        harness->StartMatch();
    }
    std::unique_ptr<test::MatchHarness> harness;
    int frames = 0;
};

// One match frame; a fresh match every kMatchFrames (outside the timing).
void Frame(benchmark::State& state, std::unique_ptr<Match>& match, bool motion, double* motionSeconds) {
    if (!match || match->frames++ >= kMatchFrames) {
        state.PauseTiming();
        match.reset();
        match = std::make_unique<Match>();
        state.ResumeTiming();
    }
    match->harness->RunFrame(motion, motionSeconds);
}

int gEntities = 0;

void BM_MotionUnitFrame(benchmark::State& state) {
    std::unique_ptr<Match> match;
    for (auto _ : state) {
        double seconds = 0.0;
        Frame(state, match, true, &seconds);
        state.SetIterationTime(seconds);
    }
    gEntities = AiAnimEntity::GetLiveCount();
}
BENCHMARK(BM_MotionUnitFrame)->UseManualTime()->Iterations(3000);

void BM_MatchFrame(benchmark::State& state) {
    std::unique_ptr<Match> match;
    for (auto _ : state) Frame(state, match, true, nullptr);
}
BENCHMARK(BM_MatchFrame)->Iterations(3000);

void BM_MatchFrameWithoutMotion(benchmark::State& state) {
    std::unique_ptr<Match> match;
    for (auto _ : state) Frame(state, match, false, nullptr);
}
BENCHMARK(BM_MatchFrameWithoutMotion)->Iterations(3000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double motion = reporter.Time("BM_MotionUnitFrame/iterations:3000/manual_time") / 1000.0;
    const double with = reporter.Time("BM_MatchFrame/iterations:3000") / 1000.0;
    const double without = reporter.Time("BM_MatchFrameWithoutMotion/iterations:3000") / 1000.0;
    const double realTime = kFrame * 1e6;
    if (with > 0.0 && without > 0.0)
        std::printf("Motion unit %.2f us a frame (%d animated entities); headless match %.1fx real time, "
                    "%.1fx without the motion unit, ratio %.2f\n",
                    motion, gEntities, realTime / with, realTime / without, with / without);
    benchmark::Shutdown();
    return 0;
}
