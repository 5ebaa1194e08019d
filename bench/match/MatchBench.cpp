// The headless match through the game's own frame loop, in two parts played
// one after the other by this same program started again (a match is played
// once a process):
// - "all": the disc's full match (two 45-minute halves, automatic replays
//   on) with everything on: scene, cameras, cut-scenes, replays and the
//   sound mixed every frame into a listener that drops it (as writing a WAV
//   does, without the file), from its start to the way out after it;
// - "ai": the AI-only match frame: the disc's short match with the match
//   component alone (AI, motion, poses, cut-scene manager), every other
//   component of the match inactive, for ten match minutes.
// Both start the game with a fixed clock, so the matches' draws are seeded.
// Prints each part's frames a second and multiple of real time at the disc's
// 50 Hz, and their ratio. FOOTBALL_BENCH_MATCH_SECONDS limits both parts to
// as many seconds of frame-loop passes (the ctest smoke run).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "app/InGameProgram.h"
#include "app/Launcher.h"
#include "app/MatchProgram.h"
#include "bench/MatchGame.h"
#include "platform/Dma.h"
#include "platform/SoundHost.h"

namespace {

using bench::MatchRunning;
constexpr int kFramesPerSecond = 50;
constexpr const char* kPartVariable = "FOOTBALL_BENCH_MATCH_PART";

int LimitSeconds() {
    const char* seconds = std::getenv("FOOTBALL_BENCH_MATCH_SECONDS");
    return seconds != nullptr && std::atoi(seconds) > 0 ? std::atoi(seconds) : 0;
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void DropSound(const int16_t*, size_t) {}

// The part's passes so far, reported when it ends: the AI-only part at its
// count of passes, the whole match when the game leaves to the launcher
// after it (the match program itself rests while a replay plays).
struct Played {
    std::string part;
    long passes = 0;
    int frames = 0;
    double cpuBefore = 0.0;
    std::chrono::steady_clock::time_point wallBefore;
};
Played gPlayed;

// Prints "part NAME: PASSES passes, FRAMES match frames, WALL s, CPU s".
[[noreturn]] void ReportPart() {
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - gPlayed.wallBefore).count();
    std::printf("part %s: %ld passes, %d match frames, %.3f s, %.3f s\n", gPlayed.part.c_str(), gPlayed.passes,
                gPlayed.frames, wall, CpuSeconds() - gPlayed.cpuBefore);
    std::fflush(nullptr);
    // The game is left as it stands: it ends only by leaving to the launcher.
    std::_Exit(0);
}

// One part in this process.
int PlayPart(const std::string& part) {
    const bool all = part == "all";
    if (!bench::StartMatchGame(all ? "full" : "short")) {
        std::fprintf(stderr, "bench_match: the match did not start within %d frame-loop passes\n",
                     bench::kMatchStartPasses);
        return 1;
    }
    // As the headless game does once started: the draw lists go unwalked.
    platform::DropUnreadDma();
    InGameProgram* game = gProgramManager.GetInGameProgram();
    if (all) {
        platform::SetSoundFrameListener(&DropSound);
    } else {
        for (int i = 0; i < game->Count(); ++i)
            if (game->At(i) != game->GetMatchProgram()) game->At(i)->Deactivate();
    }
    const int limit = LimitSeconds();
    const long passes = limit > 0 ? long(limit) * kFramesPerSecond : all ? 0 : 600L * kFramesPerSecond;
    const int framesBefore = game->GetMatchFrameCount();
    gPlayed.part = part;
    SetLauncherExitHook([] { ReportPart(); });
    gPlayed.cpuBefore = CpuSeconds();
    gPlayed.wallBefore = std::chrono::steady_clock::now();
    while (passes == 0 || gPlayed.passes < passes) {
        const InGameProgram* now = gProgramManager.GetInGameProgram();
        if (now == nullptr || (!all && !MatchRunning())) break;
        gPlayed.frames = now->GetMatchFrameCount() - framesBefore;
        FramePass();
        ++gPlayed.passes;
    }
    ReportPart();
}

struct Part {
    long passes = 0;
    int frames = 0;
    double wall = 0.0, cpu = 0.0;
};

bool RunPart(const char* self, const char* part, Part* out) {
    const std::string command = std::string(kPartVariable) + "=" + part + " '" + self + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    char line[256];
    bool read = false;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        char name[16] = {};
        if (std::sscanf(line, "part %15[a-z]: %ld passes, %d match frames, %lf s, %lf s", name, &out->passes,
                        &out->frames, &out->wall, &out->cpu) == 5)
            read = true;
    }
    return pclose(pipe) == 0 && read && out->passes > 0 && out->wall > 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (const char* part = std::getenv(kPartVariable)) return PlayPart(part);
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 1;
    self[length] = '\0';
    Part ai, all;
    if (!RunPart(self, "ai", &ai) || !RunPart(self, "all", &all)) {
        std::fprintf(stderr, "bench_match: a part did not run to its end\n");
        return 1;
    }
    auto report = [](const char* what, const Part& p) {
        const double rate = double(p.passes) / p.wall;
        std::printf("%s: %ld frame-loop passes (%d match frames) in %.2f s: %.0f frames per second, %.1fx real time "
                    "at %d Hz (%.1fx by processor time)\n",
                    what, p.passes, p.frames, p.wall, rate, rate / kFramesPerSecond, kFramesPerSecond,
                    double(p.passes) / p.cpu / kFramesPerSecond);
    };
    report("Full match, everything on", all);
    report("AI-only match frame (short match, the match component alone)", ai);
    std::printf("Ratio: a full match's frame costs %.1f AI-only match frames\n",
                (all.wall / double(all.passes)) / (ai.wall / double(ai.passes)));
    benchmark::Shutdown();
    return 0;
}
