// The motion unit in a headless match on the sample disc's animations: its
// part of a frame (the plan manager's update and every animated entity's
// evaluation, blend-tree limiter included) in microseconds, and the match's
// multiple of real time against the same run with the motion unit skipped;
// prints both, their ratio and how many of the timed frames were in play.
// Each match plays its opening cut-scene, as the program does, and is run to
// the kick-off's play outside the timing.
//   bench_motionframe [benchmark flags] [--watch=FRAMES]
// --watch plays one match of that many frames (after the kick-off) and prints
// the worst step and the worst standing or walking turn a player made in one
// frame (the long form of the match-motion test).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ai/framework/AiGame.h"
#include "bench/RatioReporter.h"
#include "camera/CutsceneManager.h"
#include "scene/AiAnimEntity.h"
#include "tests/ai/ballplay/AnimationLayerUp.h"
#include "tests/common/MatchHarness.h"
#include "tests/common/MotionWatch.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// A match is restarted after this many frames so that every run sees
// kick-offs, walks to places and play alike.
constexpr int kMatchFrames = 1800;
// The opening cut-scene and the kick-off take well under this.
constexpr int kMaxFramesToPlay = 1800;

struct Match {
    Match() {
        harness = std::make_unique<test::MatchHarness>(kFrame);
        harness->StartMatch();
        // The program plays the opening cut-scene as the match appears.
        CutsceneManager::Instance().Play();
        Ai::Game& game = harness->GameRef();
        for (int i = 0; i < kMaxFramesToPlay && game.GetStateId() != Ai::CLASS_GSNORMALPLAY; ++i)
            harness->RunFrame(true, nullptr);
        if (game.GetStateId() != Ai::CLASS_GSNORMALPLAY) {
            std::fprintf(stderr, "motion frame benchmark: the match never reached play\n");
            std::exit(1);
        }
    }
    bool InPlay() { return harness->GameRef().GetStateId() == Ai::CLASS_GSNORMALPLAY; }
    std::unique_ptr<test::MatchHarness> harness;
    int frames = 0;
};

// The timed frames and those of them in play, over every benchmark.
long gFrames = 0, gFramesInPlay = 0;

// One match frame; a fresh match every kMatchFrames (outside the timing).
void Frame(benchmark::State& state, std::unique_ptr<Match>& match, bool motion, double* motionSeconds) {
    if (!match || match->frames++ >= kMatchFrames) {
        state.PauseTiming();
        match.reset();
        match = std::make_unique<Match>();
        state.ResumeTiming();
    }
    match->harness->RunFrame(motion, motionSeconds);
    if (motion) {
        ++gFrames;
        if (match->InPlay()) ++gFramesInPlay;
    }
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

// The long watch: one match of `frames` frames after the kick-off.
int Watch(int frames) {
    Match match;
    test::MotionWatch watch(*match.harness, kFrame);
    long inPlay = 0;
    for (int i = 0; i < frames; ++i) {
        match.harness->RunFrame(true, nullptr);
        inPlay += match.InPlay() ? 1 : 0;
    }
    watch.Print("Watched match");
    std::printf("Watched match: %ld of %d frames in play\n", inPlay, frames);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The layer and the disc's motions, before any match makes its players.
    test::AnimationLayerUp animations;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--watch=", 8) == 0) return Watch(std::atoi(argv[i] + 8));
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double motion = reporter.Time("BM_MotionUnitFrame/iterations:3000/manual_time") / 1000.0;
    const double with = reporter.Time("BM_MatchFrame/iterations:3000") / 1000.0;
    const double without = reporter.Time("BM_MatchFrameWithoutMotion/iterations:3000") / 1000.0;
    const double realTime = kFrame * 1e6;
    if (with > 0.0 && without > 0.0)
        std::printf("Motion unit %.2f us a frame (%d animated entities); headless match %.1fx real time, "
                    "%.1fx without the motion unit, ratio %.2f; %ld of %ld frames with the motion unit in play\n",
                    motion, gEntities, realTime / with, realTime / without, with / without, gFramesInPlay,
                    gFrames);
    benchmark::Shutdown();
    return 0;
}
