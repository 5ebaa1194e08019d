#pragma once
// The disc launcher starts the program with its settings as arguments and is
// started again, with an end code, when the program leaves. On the host,
// leaving ends the process with the end code as its exit status.
#include <cstdint>
#include <string>
#include <vector>

extern uint16_t gLauncherPlayMode;
extern uint16_t gLauncherIdleTimeout;  // frames
// Raised by the front end once the idle time-out has been counted out.
extern int gQuitToLauncher;

// The host's --no-launcher (a home console, which has no launcher to go back
// to): the end of a match builds the front end again instead of leaving, the
// front end never leaves for being idle, and what a kiosk's demo hides
// (NotAvailableInDemo) is offered.
void SetLauncherAbsent(bool absent);
bool LauncherAbsent();

constexpr int kEndCodePlayMode1 = 2;
constexpr int kEndCodeNormal = 5;

// Keeps the vector for the way out; with at least six arguments reads
// arguments 1 to 5 as decimal numbers cut to 16 bits into the outputs, in
// order; with fewer writes nothing.
void ReadLauncherArguments(int argc, char** argv, uint16_t* language, uint16_t* aspect, uint16_t* playMode,
                           uint16_t* idleTimeout, uint16_t* secondTimeout);

// The launcher's idle time-out in frames, cut to 16 bits as it is kept.
inline uint16_t IdleTimeoutInFrames(uint16_t seconds, int framesPerSecond) {
    return static_cast<uint16_t>(seconds * framesPerSecond);
}

// The arguments handed back to the launcher: a copy of the kept vector in
// which argument 9, when there is one, is the end code's single digit.
std::vector<std::string> LauncherReturnArguments(int argc, const char* const* argv, int endCode);

// The end code of any way out: 2 with play mode 1, else 5.
int LauncherEndCode();

// Destroys a running match, shows the features screen, waits 15 seconds
// (counted in vertical blanks) and returns to the launcher.
[[noreturn]] void ExitToLauncher();
// Starts the launcher again with the end code; on the host, prints the code
// and the arguments and exits with the code.
[[noreturn]] void ReturnToLauncher(int endCode);
int GetExitDelayUnits();

// Shuts the program down and starts another executable with its arguments;
// on the host, prints the path and the arguments and leaves with status 0.
[[noreturn]] void ExitToExecutable(const char* path, int argc, const char* const* argv);

class LoadElf {
public:
    // Starts the disc's main executable, telling it the language, this game's
    // type and this executable's path to come back to. For the menu module.
    [[noreturn]] static void RunLaunchPad(unsigned char language);
};

// Called just before the process ends (the frame-rate report of --frames).
using LauncherExitHook = void (*)();
void SetLauncherExitHook(LauncherExitHook hook);
