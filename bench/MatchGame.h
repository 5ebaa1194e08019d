#pragma once
// The game started headless on the build's disc for the match benchmarks:
// a fixed clock (so the match's draws are seeded), a fresh memory card, the
// disc's named match computer against computer, frame-loop passes until the
// match runs (its frames drawn or not). Needs FOOTBALL_BUILD_DIR and the app library linked whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppInit.h"
#include "app/CommandLine.h"
#include "app/FrameLoop.h"
#include "app/InGameProgram.h"
#include "app/Log.h"
#include "app/MatchProgram.h"
#include "app/ProfileCard.h"
#include "app/ProgramManager.h"
#include "app/NextMatch.h"
#include "core/MathUtil.h"
#include "platform/CycleCounter.h"
#include "platform/Disc.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "platform/Print.h"
#include "platform/RealTimeClock.h"

namespace bench {

// Passes the front end may take to start the match.
constexpr int kMatchStartPasses = 20000;

inline bool MatchRunning() {
    const InGameProgram* game = gProgramManager.GetInGameProgram();
    return game != nullptr && game->GetMatchProgram() != nullptr && game->GetMatchProgram()->IsActive();
}

// With `drawn` every frame is drawn by the host's graphics chip from the
// start, as a run with frame shots does; otherwise the null sink keeps
// the headless speed.
inline bool StartMatchGame(const char* match, bool drawn = false) {
    platform::SetDiscDirectory(FOOTBALL_BUILD_DIR "/disc");
    char memcard[] = "/tmp/bench_match_XXXXXX";
    if (mkdtemp(memcard) == nullptr) return false;
    SetMemCardDirectory(memcard);
    uint8_t record[8];
    ParseClockValue("2026-01-01T12:00:00", record);
    platform::SetFixedRealTimeClock(record);
    platform::SetFixedCycleCounter(MathUtil::SeedFromRtcRecord(record));
    SetNextMatchName(match);
    gLogLevel = kLogQuiet;
    platform::SetPrintEnabled(false);
    // The game arguments of the host's football without "--": no launcher.
    // The game keeps the vector for its way out.
    static HostOptions options;
    static std::vector<char*> argv;
    const char* hostArgv[] = {"bench_match", nullptr};
    std::string error;
    if (!ParseHostOptions(1, hostArgv, &options, &error)) return false;
    for (std::string& arg : options.gameArguments) argv.push_back(arg.data());
    argv.push_back(nullptr);
    AppInit(static_cast<int>(argv.size()) - 1, argv.data());
    if (drawn) platform::SetDmaSink(&platform::GsSink());
    for (int i = 0; i < kMatchStartPasses && !MatchRunning(); ++i) FramePass();
    return MatchRunning();
}

}  // namespace bench
