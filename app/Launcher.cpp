#include "app/Launcher.h"

#include <cstdio>
#include <cstdlib>

#include "app/ApplicationSettings.h"
#include "app/CommandLine.h"
#include "app/FrontEndScreens.h"
#include "app/GameSettings.h"
#include "app/InGameProgram.h"
#include "app/Log.h"
#include "app/ProgramManager.h"
#include "platform/VBlank.h"

uint16_t gLauncherPlayMode = 0;
uint16_t gLauncherIdleTimeout = 0;
int gQuitToLauncher = 0;

namespace {

int gLauncherArgc = 0;
char** gLauncherArgv = nullptr;
LauncherExitHook gExitHook = nullptr;
bool gLauncherAbsent = false;

uint16_t ReadDecimal16(const char* text) {
    return static_cast<uint16_t>(std::strtoul(text != nullptr ? text : "0", nullptr, 10));
}

// Leaves the process.
[[noreturn]] void Leave(int status) {
    if (gExitHook != nullptr) gExitHook();
    std::fflush(nullptr);
    // No static destructors: the program never ended on the console, and
    // nothing of its state is to be torn down in order.
    std::_Exit(status);
}

}  // namespace

void SetLauncherAbsent(bool absent) { gLauncherAbsent = absent; }
bool LauncherAbsent() { return gLauncherAbsent; }

void ReadLauncherArguments(int argc, char** argv, uint16_t* language, uint16_t* aspect, uint16_t* playMode,
                           uint16_t* idleTimeout, uint16_t* secondTimeout) {
    gLauncherArgc = argc;
    gLauncherArgv = argv;
    if (argc < 6) return;
    *language = ReadDecimal16(argv[1]);
    *aspect = ReadDecimal16(argv[2]);
    *playMode = ReadDecimal16(argv[3]);
    *idleTimeout = ReadDecimal16(argv[4]);
    *secondTimeout = ReadDecimal16(argv[5]);
}

std::vector<std::string> LauncherReturnArguments(int argc, const char* const* argv, int endCode) {
    std::vector<std::string> out;
    for (int i = 0; i < argc; ++i) out.push_back(argv[i] != nullptr ? argv[i] : "");
    if (argc >= 10) out[9] = std::string(1, static_cast<char>('0' + endCode % 10));
    return out;
}

int LauncherEndCode() { return gLauncherPlayMode == 1 ? kEndCodePlayMode1 : kEndCodeNormal; }

int GetExitDelayUnits() { return ApplicationSettings::ms_framesPerSecond; }

void SetLauncherExitHook(LauncherExitHook hook) { gExitHook = hook; }

void ExitToLauncher() {
    if (InGameProgram* match = gProgramManager.GetInGameProgram()) {
        // Not taken out of the list: nothing runs after this.
        delete match;
    }
    volatile int shown = 0;
    ShowFeaturesScreen(&shown);
    while (shown == 0) platform::WaitVBlank();
    RemoveLoadingCallback();
    for (int i = 0; i < 15 * GetExitDelayUnits(); ++i) platform::WaitVBlank();
    ReturnToLauncher(LauncherEndCode());
}

void ReturnToLauncher(int endCode) {
    // The graphics registers BGCOLOR and PMODE would be cleared here; the
    // host has no display yet.
    std::vector<std::string> args = LauncherReturnArguments(gLauncherArgc, gLauncherArgv, endCode);
    std::string line;
    for (size_t i = 1; i < args.size(); ++i) line += (i > 1 ? " " : "") + args[i];
    LogPrintf(kLogQuiet, "ReturnToLauncher: end code %d, launcher arguments: %s\n", endCode, line.c_str());
    Leave(endCode);
}

void ExitToExecutable(const char* path, int argc, const char* const* argv) {
    // The console would stop the other threads, reset the graphics, the
    // interrupts, the DMA channels and the I/O processor's calls here, then
    // load the executable.
    std::string line = path != nullptr ? path : "";
    for (int i = 0; i < argc; ++i) line += std::string(" ") + (argv[i] != nullptr ? argv[i] : "");
    LogPrintf(kLogQuiet, "ExitToExecutable: %s\n", line.c_str());
    Leave(0);
}

void LoadElf::RunLaunchPad(unsigned char language) {
    char languageText[8];
    std::snprintf(languageText, sizeof languageText, "%i", language);
    const std::string self = std::string("cdrom0:\\") + DiscExecutableName() + ";1";
    const char* const args[] = {"-Language", languageText, "-GameType", "ZEL", "-ElfFilename", self.c_str()};
    ExitToExecutable("cdrom0:\\KVXP_914.27;1", 6, args);
}
