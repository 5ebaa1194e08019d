// The match's frames drawn by our own graphics chip: the disc's "short"
// match started with every frame drawn (the stadium, the grass, 22 players
// and 3 officials with their shadows, the ball and its shadow, at the
// screen's 640 x 448 main area) through the vector-unit programs and the
// rasteriser, as a run with frame shots draws them; it plays its opening
// cut-scene and kick-off as the demo does, and once live play runs (a
// live frame leaves the grass layers to cut-scenes), frame-loop passes are
// timed drawing, then as many with the null sink.
// Prints frames per second and the multiple of real time at 50 Hz for
// both. The environment's FOOTBALL_BENCH_MATCH_SECONDS sets how many match
// seconds each part times (default 20; the ctest smoke run plays a few).
// FOOTBALL_BENCH_MATCH_OPENING=headless plays the opening cut-scene and
// kick-off with the null sink and draws from the warm-up passes on: the
// ctest smoke run's, whose sanitized build spent most of its time drawing
// an opening that the drawn end-to-end runs draw too.
// Then one frame's GIF packets, recorded as the chip took them, are drawn
// again by our chip and by the reference chip of tests/common from the
// frame's starting state: both times and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include "ai/framework/AiGame.h"
#include "bench/MatchGame.h"
#include "bench/RatioReporter.h"
#include "camera/CutsceneManager.h"
#include "camera/GrassSuppression.h"
#include "platform/DmaRecording.h"
#include "platform/Gs.h"
#include "screens/ScreenWipe.h"
#include "tests/common/ReferenceGs.h"

namespace {

constexpr int kFramesPerSecond = 50;
// Passes the opening cut-scene and the kick-off may take before live play.
constexpr int kMaxPassesToPlay = 3000;
// Passes into live play before timing.
constexpr int kWarmUpPasses = 50;

// Live play: the match in normal play with no cut-scene loading or playing.
bool InLivePlay() {
    const Ai::Game* game = Ai::Game::m_pInstance;
    return game != nullptr && game->GetStateId() == Ai::CLASS_GSNORMALPLAY &&
           CutsceneManager::Instance().GetState() == CutsceneManager::kIdle;
}

// The drawing threads draw a pass's picture while the next pass sets its
// own up, as the console's chip draws beside its main processor; the last
// picture is drawn to its end inside the timing, so that no drawing runs on
// into what follows.
void Frames(benchmark::State& state) {
    benchmark::IterationCount pass = 0;
    for (auto _ : state) {
        if (!bench::MatchRunning()) {
            state.SkipWithError("the match ended before its frames were played");
            break;
        }
        FramePass();
        if (++pass == state.max_iterations) platform::Gs().FinishDrawing();
    }
    platform::Gs().FinishDrawing();
}

void BM_MatchFramesDrawn(benchmark::State& state) {
    platform::SetDmaSink(&platform::GsSink());
    Frames(state);
}

void BM_MatchFramesHeadless(benchmark::State& state) {
    platform::SetDmaSink(nullptr);
    Frames(state);
}

// Seconds of wall time since `from` (the drawing threads' processor time is
// not the frame's).
using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Processor time of each of the process's threads so far, in
// milliseconds, by thread id: on a shared machine the drawing threads'
// wall time says little, their processor time more.
std::vector<std::pair<int, double>> ThreadTimes() {
    std::vector<std::pair<int, double>> times;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return times;
    while (const dirent* e = readdir(tasks)) {
        if (e->d_name[0] == '.') continue;
        const std::string path = std::string("/proc/self/task/") + e->d_name + "/schedstat";
        if (FILE* f = std::fopen(path.c_str(), "r")) {
            unsigned long long ns = 0;
            if (std::fscanf(f, "%llu", &ns) == 1) times.push_back({std::atoi(e->d_name), double(ns) * 1e-6});
            std::fclose(f);
        }
    }
    closedir(tasks);
    return times;
}

// What each thread spent from `before` to `after`, divided by `frames`: the
// calling thread's (the process's first) and the busiest other's.
void PrintThreadTimes(const std::vector<std::pair<int, double>>& before,
                      const std::vector<std::pair<int, double>>& after, int frames) {
    double caller = 0, busiest = 0, all = 0;
    for (const auto& [tid, ms] : after) {
        for (const auto& [was, then] : before) {
            if (was != tid) continue;
            const double spent = (ms - then) / frames;
            if (tid == int(getpid())) caller = spent;
            else busiest = std::max(busiest, spent);
            all += spent;
        }
    }
    std::printf("  processor time a frame: the caller %.1f ms, the busiest drawing thread %.1f ms, all threads "
                "%.1f ms\n",
                caller, busiest, all);
}

// How many times the recorded frame is drawn again:
// FOOTBALL_BENCH_MATCH_REDRAWS, default 3.
int Redraws() {
    const char* redraws = std::getenv("FOOTBALL_BENCH_MATCH_REDRAWS");
    const int n = redraws != nullptr ? std::atoi(redraws) : 0;
    return n > 0 ? std::min(n, 1000) : 3;
}

// The calling thread's processor time so far, in milliseconds.
double CallerProcessorMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// The next frame recorded as the chip takes its GIF packets, then drawn
// again from them by our chip (best of three, or of
// FOOTBALL_BENCH_MATCH_REDRAWS) and once by the reference,
// which starts from the chip's memory and registers as the frame began.
void CompareWithTheReference() {
    auto reference = std::make_unique<test::ReferenceGs>();
    reference->SyncFrom(platform::Gs());
    platform::GifPacketRecorderSink recorder;
    platform::TeeDmaSink both(platform::GsSink(), recorder);
    platform::SetDmaSink(&both);
    FramePass();
    platform::SetDmaSink(nullptr);
    const platform::DmaRecording frame = recorder.Take();
    size_t bytes = 0;
    for (const platform::DmaSegment& segment : frame.segments) bytes += segment.bytes.size();
    double ours = 1e9;
    const int redraws = Redraws();
    std::vector<double> callerMs;
    const auto before = ThreadTimes();
    for (int i = 0; i < redraws; ++i) {
        const Clock::time_point start = Clock::now();
        const double callerBefore = CallerProcessorMs();
        platform::ReplayDmaRecording(frame, platform::GsSink());
        platform::Gs().FinishDrawing();
        ours = std::min(ours, SecondsSince(start));
        callerMs.push_back(CallerProcessorMs() - callerBefore);
    }
    const auto after = ThreadTimes();
    const Clock::time_point start = Clock::now();
    test::ReplayIntoReference(frame, *reference);
    const double theirs = SecondsSince(start);
    std::printf("Recorded frame's GIF packets (%zu bytes): our chip %.1f ms, the reference %.1f ms of wall "
                "time, %.1f times the reference's speed\n",
                bytes, ours * 1e3, theirs * 1e3, ours > 0 ? theirs / ours : 0.0);
    if (!before.empty()) PrintThreadTimes(before, after, redraws);
    if (platform::Gs().DrawThreads() == 0 && redraws > 3) {
        // Without drawing threads the caller draws every pixel: its best and
        // middle redraws say more than a mean on a shared machine.
        std::sort(callerMs.begin(), callerMs.end());
        std::printf("  the caller's processor time over %d redraws: best %.2f ms, median %.2f ms\n", redraws,
                    callerMs.front(), callerMs[callerMs.size() / 2]);
    }
}

// The next frame recorded as the chip takes it, then drawn again by our
// chip from its packets: the best of three, in milliseconds of wall
// time.
double RecordedFrameMs() {
    platform::GifPacketRecorderSink recorder;
    platform::TeeDmaSink both(platform::GsSink(), recorder);
    platform::SetDmaSink(&both);
    FramePass();
    platform::SetDmaSink(&platform::GsSink());
    const platform::DmaRecording frame = recorder.Take();
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const Clock::time_point start = Clock::now();
        platform::ReplayDmaRecording(frame, platform::GsSink());
        platform::Gs().FinishDrawing();
        best = std::min(best, SecondsSince(start));
    }
    return best * 1e3;
}

// A plain match frame, one in the middle of a running wipe (over the
// grabbed picture) and one with the depth blur of the match flow's state
// (four passes at level 6), each drawn by our chip.
void CompareWipeAndBlur() {
    ScreenWipe& wipe = ScreenWipe::Instance();
    platform::SetDmaSink(&platform::GsSink());
    const double plain = RecordedFrameMs();
    wipe.Start(0);
    for (int i = 0; i < 4 && bench::MatchRunning(); ++i) FramePass();
    if (!wipe.IsRunning()) {
        std::printf("Screen wipe: wipe 0 did not run; no wipe or blur figures\n");
        return;
    }
    const double wiping = RecordedFrameMs();
    for (int i = 0; i < 100 && !wipe.IsOver() && bench::MatchRunning(); ++i) FramePass();
    wipe.SetBlurPasses(4);
    wipe.SetBlurLevel(6);
    wipe.SetDepthBlur(true);
    const double blurred = RecordedFrameMs();
    wipe.SetDepthBlur(false);
    wipe.SetBlurPasses(1);
    wipe.SetBlurLevel(5);
    platform::SetDmaSink(nullptr);
    std::printf("Match frame drawn by our chip: plain %.1f ms, with a running wipe %.1f ms (%.2f times), with the "
                "depth blur %.1f ms (%.2f times)\n",
                plain, wiping, plain > 0 ? wiping / plain : 0.0, blurred, plain > 0 ? blurred / plain : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* seconds = std::getenv("FOOTBALL_BENCH_MATCH_SECONDS");
    const int frames = (seconds != nullptr && std::atoi(seconds) > 0 ? std::atoi(seconds) : 20) * kFramesPerSecond;
    platform::Gs().SetDrawThreads(platform::GsDefaultDrawThreads());
    std::printf("Drawing threads: %d beside the caller's (FOOTBALL_DRAW_THREADS)\n", platform::Gs().DrawThreads());
    const char* opening = std::getenv("FOOTBALL_BENCH_MATCH_OPENING");
    const bool openingDrawn = opening == nullptr || std::string(opening) != "headless";
    if (!bench::StartMatchGame("short", openingDrawn)) {
        std::fprintf(stderr, "bench_match_frame: the match did not start within %d frame-loop passes\n",
                     bench::kMatchStartPasses);
        return 1;
    }
    int passes = 0;
    for (; passes < kMaxPassesToPlay && bench::MatchRunning() && !InLivePlay(); ++passes) FramePass();
    if (!InLivePlay()) {
        std::fprintf(stderr, "bench_match_frame: no live play within %d frame-loop passes of the match's start\n",
                     kMaxPassesToPlay);
        return 1;
    }
    std::printf("Live play after %d frame-loop passes (opening cut-scene and kick-off%s); grass layers %s\n", passes,
                openingDrawn ? "" : " with the null sink", g_bSuppressLayeredGrass ? "off" : "drawn");
    platform::SetDmaSink(&platform::GsSink());
    // Out before the timed passes, so that a profiler watching the output
    // can start counting at live play.
    std::fflush(stdout);
    for (int i = 0; i < kWarmUpPasses && bench::MatchRunning(); ++i) FramePass();
    benchmark::RegisterBenchmark("BM_MatchFramesDrawn", BM_MatchFramesDrawn)->Iterations(frames);
    benchmark::RegisterBenchmark("BM_MatchFramesHeadless", BM_MatchFramesHeadless)->Iterations(frames);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string suffix = "/iterations:" + std::to_string(frames);
    const double drawn = reporter.Time("BM_MatchFramesDrawn" + suffix) * 1e-9;
    const double headless = reporter.Time("BM_MatchFramesHeadless" + suffix) * 1e-9;
    if (drawn > 0.0 && headless > 0.0)
        std::printf("Match frames: drawn %.0f frames per second, %.1fx real time at %d Hz; with the null sink "
                    "%.0f frames per second, %.1fx real time; drawing costs %.1f ms a frame\n",
                    1.0 / drawn, 1.0 / (drawn * kFramesPerSecond), kFramesPerSecond, 1.0 / headless,
                    1.0 / (headless * kFramesPerSecond), (drawn - headless) * 1e3);
    if (bench::MatchRunning()) CompareWithTheReference();
    if (bench::MatchRunning()) CompareWipeAndBlur();
    benchmark::Shutdown();
    std::fflush(nullptr);
    // The game is left as it stands: it ends only by leaving to the launcher.
    std::_Exit(0);
}
