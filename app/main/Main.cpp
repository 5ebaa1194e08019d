// The game's entry point: the host's options, then start-up and the frame
// loop, which ends only by leaving to the launcher (or at --frames).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppInit.h"
#include "app/CommandLine.h"
#include "app/FrameLoop.h"
#include "app/InGameProgram.h"
#include "app/Launcher.h"
#include "app/Log.h"
#include "app/MatchProgram.h"
#include "app/ProfileCard.h"
#include "app/ProgramManager.h"
#include "app/NextMatch.h"
#include "core/DllManager.h"
#include "platform/Dma.h"
#include "platform/Print.h"
#include "platform/Disc.h"
#include "platform/GsShots.h"
#include "platform/HostAudio.h"
#include "platform/HostKeyMap.h"
#include "platform/HostWindow.h"
#include "platform/VBlank.h"
#include "platform/MemCard.h"
#include "platform/Pad.h"
#include "core/Clock.h"
#include "core/MathUtil.h"
#include "platform/CycleCounter.h"
#include "platform/RealTimeClock.h"
#include "platform/Signals.h"
#include "platform/SoundHost.h"
#include "platform/Trace.h"

namespace {

std::chrono::steady_clock::time_point gLoopStart;
unsigned long gLoopStartPass = 0;
uint64_t gLoopStartBlank = 0;
uint64_t gLoopStartGameBlank = 0;
bool gLoopStarted = false;

// The frame loop's cost: frames per second of wall time since it started.
void ReportFrameRate() {
    if (!gLoopStarted) return;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - gLoopStart).count();
    unsigned long frames = gFramePasses - gLoopStartPass;
    LogPrintf(kLogQuiet, "Frames: %lu in %.3f s of wall time, %.0f frames per second\n", frames, seconds,
              seconds > 0 ? static_cast<double>(frames) / seconds : 0.0);
    if (platform::HostWindowIsOpen()) {
        LogPrintf(kLogQuiet, "Window: %s\n",
                  platform::DescribePresentTimes(platform::GetHostWindowPresentTimes()).c_str());
        // Without a window a frame is a blank; a frame loop slower than the
        // blanks falls behind them: the blanks beyond the game's own count
        // (the window names its pictures by that count, the blank a run
        // without a window shows them at).
        const uint64_t blanks = platform::VBlankCount() - gLoopStartBlank;
        const double hz = seconds > 0 ? double(blanks) / seconds : 0.0;
        const long behind = static_cast<long>(blanks) - static_cast<long>(platform::GameBlankCount() - gLoopStartGameBlank);
        LogPrintf(kLogQuiet,
                  "Window: %lu frames in %llu blanks, %ld blanks (%.1f s) behind real time; keeping up takes "
                  "%.1f ms a frame, the loop took %.1f\n",
                  frames, static_cast<unsigned long long>(blanks), behind, hz > 0 ? double(behind) / hz : 0.0,
                  hz > 0 ? 1000.0 / hz : 0.0,
                  frames > 0 ? 1000.0 * seconds / double(frames) : 0.0);
    }
}

// Every orderly way out: the frame rate, then the WAV file's header.
void FinishRun() {
    ReportFrameRate();
    if (platform::WavOutputActive()) {
        platform::FinishWavOutput();
        LogPrintf(kLogInfo, "Sound: %llu frames mixed, %llu bytes written to the WAV file\n",
                  static_cast<unsigned long long>(platform::HostSoundFrames()),
                  static_cast<unsigned long long>(platform::WavOutputBytes()));
    }
}

// SIGINT or SIGTERM, at the next vertical-blank wait or frame pass (a frame
// shot being written is finished first).
void OnStopSignal(int signal) {
    LogPrintf(kLogQuiet, "Stopped by signal %d (%s)\n", signal, signal == SIGINT ? "SIGINT" : "SIGTERM");
    if (gLoopStarted)
        ReportFrameRate();
    else
        LogPrintf(kLogQuiet, "Frames: 0 (stopped during start-up)\n");
    platform::FinishWavOutput();
}

// The window, its keys (the defaults, or the user's map file for the pads it
// names) and the real-time blank at the video mode's rate.
bool OpenWindow(const HostOptions& options, std::string* error) {
    platform::HostWindowOptions window;
    window.scale = options.windowScale;
    window.widescreen = options.gameArguments.size() > 2 && options.gameArguments[2] == "1";
    if (!options.shotsDir.empty()) window.shotDir = options.shotsDir;
    window.keys = platform::DefaultKeyMap();
    const std::string mapPath = platform::DefaultKeyMapPath();
    std::vector<platform::KeyBinding> fromFile;
    bool present = false;
    if (!mapPath.empty()) {
        if (!platform::LoadKeyMapFile(mapPath, platform::HostWindowKnowsKey, &fromFile, &present, error)) return false;
        if (present) {
            window.keys = platform::MergeKeyMaps(window.keys, fromFile);
            LogPrintf(kLogInfo, "Window keys from %s\n", mapPath.c_str());
        }
    }
    if (!platform::OpenHostWindow(window, error)) return false;
    platform::StartRealTimeVBlank(0);
    LogPrintf(kLogInfo, "Window at scale %d, real-time blanks\n", options.windowScale);
    return true;
}

// A stop in the middle of a match prints its digest so far: two runs that
// stop on one frame (with and without frame shots, say) can be compared.
void ReportMatchDigestSoFar() {
    const InGameProgram* game = gProgramManager.GetInGameProgram();
    const MatchProgram* match = game != nullptr ? game->GetMatchProgram() : nullptr;
    if (match == nullptr) return;
    LogPrintf(kLogQuiet, "Match digest so far: %s (%d entries)\n", match->GetDigest().Hex().c_str(),
              match->GetDigest().GetEntryCount());
}

}  // namespace

int main(int argc, char** argv) {
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "football: %s\n%s", error.c_str(), HostOptionsHelp());
        return 64;
    }
    if (options.help) {
        std::fputs(HostOptionsHelp(), stdout);
        return 0;
    }
    gLogLevel = options.logLevel;
    SetNextMatchName(options.match);
    // A window is someone playing at home: no launcher waits behind the game.
    SetLauncherAbsent(options.noLauncher || options.windowScale != 0);
    platform::SetPrintEnabled(gLogLevel != kLogQuiet);
    platform::SetTraceTopics(options.traceTopics);
    if (!options.disc.empty()) platform::SetDiscDirectory(options.disc.c_str());
    SetMemCardDirectory(options.memcard.empty() ? platform::DefaultMemCardDirectory() : options.memcard);
    if (!options.clock.empty()) {
        uint8_t record[8];
        ParseClockValue(options.clock.c_str(), record);
        platform::SetFixedRealTimeClock(record);
        // The draws seeded from the cycle counter repeat under one clock too.
        platform::SetFixedCycleCounter(MathUtil::SeedFromRtcRecord(record));
    }
    // A console has counted frames since it was switched on, and a person
    // spends a while in the menus, so no two sessions start a match on the
    // same frame count, from which the match AI's draws are seeded. Headless
    // nothing varies, so the count starts from the real-time clock: one
    // --clock always plays one match, another clock another. It counts from
    // noon on 1 January 2026, the clock the tests run at, which so plays
    // the match it always played.
    if (uint8_t now[8], reference[8]; platform::ReadRealTimeClock(now)) {
        ParseClockValue("2026-01-01T12:00:00", reference);
        Clock::m_Instance.SetFrameCount(MathUtil::SeedFromRtcRecord(now) - MathUtil::SeedFromRtcRecord(reference));
    }
    if (options.shotsEvery != 0) {
        if (!platform::SetFrameShots(options.shotsDir, options.shotsEvery)) {
            std::fprintf(stderr, "football: cannot make the shots directory %s\n", options.shotsDir.c_str());
            return 64;
        }
        LogPrintf(kLogQuiet, "Frame shots every %u frames into %s\n", options.shotsEvery, options.shotsDir.c_str());
    }
    if (!options.wav.empty()) {
        if (!platform::StartWavOutput(options.wav, &error)) {
            std::fprintf(stderr, "football: %s\n", error.c_str());
            return 64;
        }
        LogPrintf(kLogInfo, "Sound into the WAV file %s\n", options.wav.c_str());
    }
    if (!options.pads.empty() && !platform::GetPadHost().LoadScriptFile(options.pads.c_str(), &error)) {
        std::fprintf(stderr, "football: %s\n", error.c_str());
        return 64;
    }
    if (options.sound) {
        if (!platform::OpenHostAudio(&error)) {
            std::fprintf(stderr, "football: %s\n", error.c_str());
            return 64;
        }
        LogPrintf(kLogInfo, "Sound through the host's speakers\n");
    }
    if (options.windowScale != 0 && !OpenWindow(options, &error)) {
        std::fprintf(stderr, "football: %s\n", error.c_str());
        return 64;
    }

    // The game's own argument vector: the program's name, then what followed "--".
    std::vector<char*> gameArgv;
    for (std::string& arg : options.gameArguments) gameArgv.push_back(arg.data());
    gameArgv.push_back(nullptr);
    int gameArgc = static_cast<int>(gameArgv.size()) - 1;

    platform::CatchStopSignals(OnStopSignal);
    SetLauncherExitHook(FinishRun);
    AppInit(gameArgc, gameArgv.data());
    DiscardSection(0);
    // Start-up has uploaded what vector unit 1 keeps; a run that shows
    // nothing (start-up left the null sink) need not walk a frame's draw
    // lists from here on.
    platform::DropUnreadDma();

    gLoopStart = std::chrono::steady_clock::now();
    gLoopStartBlank = platform::VBlankCount();
    gLoopStartGameBlank = platform::GameBlankCount();
    gLoopStarted = true;
    for (;;) {
        if (options.frames >= 0 && static_cast<long>(gFramePasses) >= options.frames) {
            LogPrintf(kLogQuiet, "Stopped after %ld frames (--frames)\n", options.frames);
            ReportMatchDigestSoFar();
            FinishRun();
            std::fflush(nullptr);
            std::_Exit(0);
        }
        platform::LeaveIfStopSignalled();
        FramePass();
    }
}
