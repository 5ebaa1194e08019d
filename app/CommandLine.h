#pragma once
// The game's own command line ("-GameType", "-Language") and the host's
// options that come before "--".
#include <cstdint>
#include <string>
#include <vector>

// True when "-GameType" is followed by "OptiqFace" (the camera-face game
// type). The language is set to -1 first and to the number after "-Language".
// Every argument is tested, values included; comparisons ignore case; the
// walk ends with false at the first "-GameType" followed by anything else.
// An option that is the last argument has no value and is ignored.
bool ParseCommandLine(int argc, const char* const* argv, int* language);

// Log levels of --log: each level prints what the ones below it print.
// Per-frame detail is not a level: --trace names the topics it wants
// (platform/Trace.h).
enum LogLevel : int {
    kLogQuiet = 0,  // the end code and fatal messages only
    kLogInfo = 1,   // phases, modules and the frame-rate report (default)
    kLogSteps = 2,  // every start-up step and the match's state changes
};

// The idle time-out, in seconds, of the launcher vector that the host
// supplies when none is given: at 60 frames a second it stays within the
// 16-bit count of frames.
constexpr int kDefaultIdleTimeoutSeconds = 1092;

struct HostOptions {
    std::string disc;         // empty: the default disc
    std::string pads;         // pad script file, empty for none
    std::string clock;        // fixed real-time clock "YYYY-MM-DDTHH:MM:SS", empty for the host's
    std::string memcard;      // memory card directory, empty for the default
    std::string match;        // --match: the match set-up document's name, empty for the demo
    long frames = -1;         // hard stop after this many frame-loop passes; -1 none
    int logLevel = kLogInfo;
    uint32_t traceTopics = 0;  // --trace: bit N for platform::TraceTopic N
    std::string shotsDir;      // --shots: frame shots into this directory
    uint32_t shotsEvery = 0;   // every this many displayed frames; 0 none
    std::string wav;           // --wav: the mixed sound into this WAV file, empty for none
    int windowScale = 0;       // --window [SCALE]: the game in a window, 0 headless
    bool sound = false;        // --sound: the mix through the host's speakers
    bool noLauncher = false;   // --no-launcher (or --window): nothing to go back to after a match
    bool help = false;
    // What the game sees: the program's name, then what followed "--" (or a
    // default launcher vector when nothing did).
    std::vector<std::string> gameArguments;
};

// Reads the host options. False with a message for an unknown option, a
// missing or malformed value.
bool ParseHostOptions(int argc, const char* const* argv, HostOptions* out, std::string* error);

// Whether NAME may name a match set-up document: 1 to 32 letters, digits,
// '-' or '_' (it becomes part of a disc path).
bool IsMatchName(const std::string& name);

// The --help text.
const char* HostOptionsHelp();

// Checks a --clock value and turns it into the real-time clock's record:
// status, seconds, minutes, hours, spare, day, month, year (two digits), the
// time fields in binary-coded decimal.
bool ParseClockValue(const char* text, unsigned char record[8]);
