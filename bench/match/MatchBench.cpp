// The headless match through the game's own frame loop. The game starts on the
// build's disc with a fixed clock (so the match's draws are seeded) and the
// disc's "short" match, computer against computer; once the match runs, ten
// match minutes of frame-loop passes are timed, then as many passes with the
// match component inactive. Prints frames per second and the multiple of real
// time at the disc's 50 Hz for both, and their ratio. The environment's
// FOOTBALL_BENCH_MATCH_SECONDS shortens the match (the ctest smoke run).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/MatchGame.h"
#include "bench/RatioReporter.h"

namespace {

using bench::MatchRunning;
constexpr int kFramesPerSecond = 50;

void BM_MatchFrames(benchmark::State& state) {
    for (auto _ : state) {
        if (!MatchRunning()) {
            state.SkipWithError("the match ended before its frames were played");
            break;
        }
        FramePass();
    }
    state.counters["match frames"] = gProgramManager.GetInGameProgram()->GetMatchFrameCount();
}

void BM_FramesWithoutMatch(benchmark::State& state) {
    gProgramManager.GetInGameProgram()->GetMatchProgram()->Deactivate();
    for (auto _ : state) FramePass();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* seconds = std::getenv("FOOTBALL_BENCH_MATCH_SECONDS");
    const int frames = (seconds != nullptr && std::atoi(seconds) > 0 ? std::atoi(seconds) : 600) * kFramesPerSecond;
    if (!bench::StartMatchGame("short")) {
        std::fprintf(stderr, "bench_match: the match did not start within %d frame-loop passes\n",
                     bench::kMatchStartPasses);
        return 1;
    }
    benchmark::RegisterBenchmark("BM_MatchFrames", BM_MatchFrames)->Iterations(frames);
    benchmark::RegisterBenchmark("BM_FramesWithoutMatch", BM_FramesWithoutMatch)->Iterations(frames);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string suffix = "/iterations:" + std::to_string(frames);
    // Seconds a pass, wall and processor time.
    const double with = reporter.Time("BM_MatchFrames" + suffix) * 1e-9;
    const double without = reporter.Time("BM_FramesWithoutMatch" + suffix) * 1e-9;
    const double withCpu = reporter.CpuTime("BM_MatchFrames" + suffix) * 1e-9;
    if (with > 0.0 && without > 0.0 && withCpu > 0.0)
        std::printf("Match: %d frames, %.0f frames per second, %.1fx real time at %d Hz (%.1fx by processor time); "
                    "without the match component %.0f frames per second, %.1fx real time; ratio %.1f\n",
                    frames, 1.0 / with, 1.0 / (with * kFramesPerSecond), kFramesPerSecond,
                    1.0 / (withCpu * kFramesPerSecond), 1.0 / without, 1.0 / (without * kFramesPerSecond),
                    with / without);
    benchmark::Shutdown();
    std::fflush(nullptr);
    // The game is left as it stands: it ends only by leaving to the launcher.
    std::_Exit(0);
}
