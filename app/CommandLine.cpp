/*
 * Reads two kinds of argument list: the game's own, scanned as loose name and value pairs where
 * unknown words are passed over, and the host program's, where an unknown option or a bad value
 * ends the parse with a message. The host parser stops at "--" and gathers what follows as the
 * game's arguments, or supplies a default set when there are none. The small checkers for clock,
 * frame count, log level and match name each report plain success or failure, and the host parser
 * words the message. The help text repeats the options and defaults by hand, so it has to be
 * changed along with the parser.
 */
#include "app/CommandLine.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/Utils.h"
#include "platform/GsShots.h"
#include "platform/HostWindow.h"
#include "platform/Trace.h"

// Returns whether the camera-face type was asked for, and leaves *language at -1 when no -Language
// has a value. Option names and the game type are compared without regard to case. The scan moves
// one word at a time, so a word taken as a value is also looked at as a possible option, and a
// later -Language replaces an earlier one.
bool ParseCommandLine(int argc, const char* const* argv, int* language) {
    *language = -1;
    bool cameraFace = false;
    // The value of an option is the next argument; an option in last place
    // has none.
    for (int i = 0; i + 1 < argc; ++i) {
        const char* arg = argv[i];
        const char* value = argv[i + 1];
        if (arg == nullptr || value == nullptr) continue;
        if (strcasecmp(arg, "-GameType") == 0) {
            // Any other game type ends the scan at once, so a -Language standing after it is not
            // read.
            if (strcasecmp(value, "OptiqFace") != 0) return false;
            cameraFace = true;
        } else if (strcasecmp(arg, "-Language") == 0) {
            *language = std::atoi(value);
        }
    }
    return cameraFace;
}

namespace {

bool ParseFrames(const char* text, long* out) {
    long long value = 0;
    // The LONG_MAX limit keeps the cast below from losing digits where long is narrower than long
    // long. On failure *out is left as it was.
    if (!Utils::ParseWholeNumber(text, 0, LONG_MAX, &value)) return false;
    *out = static_cast<long>(value);
    return true;
}

// The position in kNames is the level itself: quiet is 0, info 1, steps 2. The order of the names
// must therefore not change. The match is exact, including case.
bool ParseLogLevel(const char* text, int* out) {
    static const char* const kNames[] = {"quiet", "info", "steps"};
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(text, kNames[i]) == 0) {
            *out = i;
            return true;
        }
    return false;
}

}  // namespace

// Checks the form first, then the ranges, and writes the record only when everything has passed,
// so a refused text leaves it untouched. "2004-02-29T13:45:07" gives the hex bytes 00 07 45 13 00
// 29 02 04: seconds, minutes and hours from byte 1, then day, month and two-digit year from byte
// 5.
bool ParseClockValue(const char* text, unsigned char record[8]) {
    // Exactly "YYYY-MM-DDTHH:MM:SS": every field its full width, digits only.
    static const char kForm[] = "dddd-dd-ddTdd:dd:dd";
    // The exact length makes the fixed offsets used below valid; the form is 19 characters without
    // its terminator.
    if (text == nullptr || std::strlen(text) != sizeof kForm - 1) return false;
    for (size_t i = 0; i + 1 < sizeof kForm; ++i) {
        if (kForm[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != kForm[i]) return false;
    }
    auto field = [text](int at, int width) {
        int v = 0;
        for (int i = 0; i < width; ++i) v = v * 10 + (text[at + i] - '0');
        return v;
    };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    // The month has to be checked before the day, because it indexes kDays below.
    if (year < 2000 || year > 2099 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    // February gets one more day in a leap year: 2004-02-29 passes, 2003-02-29 does not.
    if (day < 1 || day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
    // One decimal digit goes in each half of the byte, so 45 becomes 0x45. This holds for 0 to 99,
    // which the range checks and the year's remainder ensure.
    auto bcd = [](int v) { return static_cast<unsigned char>((v / 10) << 4 | (v % 10)); };
    record[0] = 0;
    record[1] = bcd(second);
    record[2] = bcd(minute);
    record[3] = bcd(hour);
    record[4] = 0;
    record[5] = bcd(day);
    record[6] = bcd(month);
    record[7] = bcd(year % 100);
    return true;
}

// Starts from fresh defaults and reads from left to right, so a repeated option takes its last
// value. On false, *error is to be shown and *out may be partly filled.
bool ParseHostOptions(int argc, const char* const* argv, HostOptions* out, std::string* error) {
    *out = HostOptions();
    // The program name takes the first place, as in an argv, so the game's arguments start at
    // index 1.
    out->gameArguments.push_back(argc > 0 && argv[0] != nullptr ? argv[0] : "football");
    bool sawSeparator = false;
    int i = 1;
    for (; i < argc; ++i) {
        std::string opt = argv[i];
        if (opt == "--") {
            sawSeparator = true;
            // The break skips the loop's own increment; without this step "--" itself would become
            // a game argument.
            ++i;
            break;
        }
        if (opt == "--help" || opt == "-h") {
            // Parsing goes on after --help, so a bad option later on the line still fails.
            out->help = true;
            continue;
        }
        if (opt == "--sound") {
            out->sound = true;
            continue;
        }
        if (opt == "--no-launcher") {
            out->noLauncher = true;
            continue;
        }
        if (opt == "--window") {
            // The scale is optional: a next word that is no scale is the
            // next option.
            out->windowScale = 1;
            // The next word is used up only when it parses as a scale; otherwise the loop reads it
            // as an option.
            if (i + 1 < argc && platform::ParseWindowScale(argv[i + 1], &out->windowScale)) ++i;
            continue;
        }
        // This form has to be caught before the general split at "=", since --window is not among
        // the names handled after it. The 9 is the length of "--window=".
        if (opt.rfind("--window=", 0) == 0) {
            if (!platform::ParseWindowScale(opt.c_str() + 9, &out->windowScale)) {
                *error = "--window wants a scale of 1 to 4, not " + opt.substr(9);
                return false;
            }
            continue;
        }
        std::string value;
        size_t eq = opt.find('=');
        // Only the first "=" splits, so "--disc=a=b" gives the value "a=b". A new option that
        // takes a value must be added both to the list of names here and to the chain below; in
        // the chain alone, it would work only when written with "=".
        if (opt.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = opt.substr(eq + 1);
            opt = opt.substr(0, eq);
        } else if (opt == "--disc" || opt == "--pads" || opt == "--clock" || opt == "--frames" || opt == "--log" ||
                   opt == "--shots" || opt == "--match" || opt == "--trace" ||
                   opt == "--memcard" || opt == "--wav") {
            if (i + 1 >= argc) {
                *error = opt + " needs a value";
                return false;
            }
            // The next word is taken whatever it looks like: "--disc --sound" sets the directory
            // to "--sound" and does not turn on sound.
            value = argv[++i];
        } else {
            *error = "unknown option " + opt + " (game arguments go after --)";
            return false;
        }
        // Scratch space for checking --clock: the text is what gets stored, and these bytes are
        // dropped.
        unsigned char record[8];
        if (opt == "--disc") {
            out->disc = value;
        } else if (opt == "--pads") {
            out->pads = value;
        } else if (opt == "--memcard") {
            if (value.empty()) {
                *error = "--memcard wants a directory";
                return false;
            }
            out->memcard = value;
        } else if (opt == "--match") {
            if (!IsMatchName(value)) {
                *error = "--match wants a name of 1 to 32 letters, digits, - or _, not " + value;
                return false;
            }
            out->match = value;
        } else if (opt == "--clock") {
            if (!ParseClockValue(value.c_str(), record)) {
                *error = "--clock wants YYYY-MM-DDTHH:MM:SS (years 2000 to 2099), not " + value;
                return false;
            }
            out->clock = value;
        } else if (opt == "--frames") {
            if (!ParseFrames(value.c_str(), &out->frames)) {
                *error = "--frames wants a count of frames, not " + value;
                return false;
            }
        } else if (opt == "--log") {
            if (!ParseLogLevel(value.c_str(), &out->logLevel)) {
                *error = "--log wants quiet, info or steps, not " + value;
                return false;
            }
        } else if (opt == "--trace") {
            // ParseTraceTopics is handed the error string, so no message is set here.
            if (!platform::ParseTraceTopics(value.c_str(), &out->traceTopics, error)) return false;
        } else if (opt == "--wav") {
            if (value.empty()) {
                *error = "--wav wants a file name";
                return false;
            }
            out->wav = value;
        } else if (opt == "--shots") {
            if (!platform::ParseFrameShots(value.c_str(), out->shotsDir, out->shotsEvery)) {
                *error = "--shots wants DIR:EVERY (EVERY a whole number from 1), not " + value;
                return false;
            }
        } else {
            *error = "unknown option " + opt + " (game arguments go after --)";
            // Only the "--name=value" form gets this far, either with an unknown name or with a
            // switch that takes no value, such as "--sound=1".
            return false;
        }
    }
    for (; i < argc; ++i) out->gameArguments.push_back(argv[i]);
    // A "--" with nothing after it counts as no game arguments and gets the defaults too. If even
    // one argument is given, nothing is filled in for the rest.
    if (!sawSeparator || out->gameArguments.size() == 1) {
        // No launcher: language 0, aspect 0, play mode 0, an idle time-out
        // long enough to play, second time-out 0.
        for (const char* v : {"0", "0", "0"}) out->gameArguments.push_back(v);
        // HostOptionsHelp spells these defaults out as plain text, so a change here or to the
        // constant must be repeated there.
        out->gameArguments.push_back(std::to_string(kDefaultIdleTimeoutSeconds));
        out->gameArguments.push_back("0");
    }
    return true;
}

// Per the help text the name becomes part of a path, menus/matches/NAME.xml. With dots and slashes
// refused, it stays a single file name in that folder. The ranges are written out, so the result
// does not depend on the locale.
bool IsMatchName(const std::string& name) {
    if (name.empty() || name.size() > 32) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

const char* HostOptionsHelp() {
    // Built on the first call and kept in a static, so the returned pointer stays valid after the
    // function returns. The 20 passed for the trace topics is the column where the option
    // descriptions begin.
    static const std::string help = std::string(
           "usage: football [host options] [-- game arguments]\n"
           "\n"
           "host options:\n"
           "  --disc DIR        the disc directory (default: $FOOTBALL_DISC, else build/disc,\n"
           "                    else the disc beside this program)\n"
           "  --pads FILE       pad script (a text file): frame-stamped button and stick changes\n"
           "  --clock TIME      fixed real-time clock, YYYY-MM-DDTHH:MM:SS (a real date, years\n"
           "                    2000 to 2099); without it the host's clock is used\n"
           "  --memcard DIR     the memory card directory (default: $XDG_DATA_HOME/football/memcard,\n"
           "                    else ~/.local/share/football/memcard)\n"
           "  --frames N        stop after N frames and print the frame rate\n"
           "  --match NAME      play this match at once, without the menus: demo or a document\n"
           "                    menus/matches/NAME.xml on the disc (full: two 45-minute halves);\n"
           "                    without it the title and the menus come first\n"
           "  --no-launcher     a home console: the end of a match goes back to the menus, which\n"
           "                    never leave for being idle (implied by --window)\n"
           "  --log LEVEL       quiet, info (default) or steps (start-up steps and the match's\n"
           "                    state changes)\n"
           "  --trace TOPIC[,TOPIC...]\n"
           "                    prints the topics' detailed lines too, whatever the log level:\n") +
           platform::TraceTopicHelp(20) + std::string(
           "  --shots DIR:EVERY write every EVERY-th displayed frame as DIR/frame_NNNNNN.png\n"
           "                    (NNNNNN the count of vertical blanks); a shot showing the same\n"
           "                    picture as the last one written is not written again\n"
           "  --wav FILE        write the sound as a 48 kHz 16-bit stereo WAV file (960 sample\n"
           "                    pairs a frame at 50 Hz); without it the sound is mixed and dropped\n"
           "  --window [SCALE]  play in a window (SCALE 1 to 4: 640x480 times SCALE), in real\n"
           "                    time; the keyboard is pads 0 and 1 (see platform/README.md)\n"
           "  --sound           play the sound through the host's speakers (with --window: in\n"
           "                    real time; headless, frames that come too fast are dropped)\n"
           "  --help            this text\n"
           "\n"
           "game arguments (what the launcher passes):\n"
           "  LANGUAGE ASPECT PLAYMODE IDLESECONDS SECONDTIMEOUT [more...]\n"
           "  -GameType NAME, -Language N\n"
           "without game arguments the launcher vector is 0 0 0 1092 0\n"
           "\n"
           "settings (environment):\n"
           "  FOOTBALL_DISC      the disc directory when --disc is not given\n"
           "  FOOTBALL_ARENA_MB  the arena (the console's memory) in MiB, 24 to 256 (default 192)\n"
           "  FOOTBALL_SUBSTITUTE SIDE:MINUTE\n"
           "                     side 0 or 1 asks to bring on its first substitute at that match\n"
           "                     minute (0 to 120), for tests of a substitution's flow\n"
           "\n"
           "exit status:\n"
           "  2 or 5   the end code on return to the launcher\n"
           "  0        after --frames, or --help\n"
           "  1        a fatal stop or a crash (the message is on standard error)\n"
           "  64       a bad host option or setting\n"
           "  128+N    stopped by signal N (SIGINT, SIGTERM)\n"
           "memory card, disc, frame-shot and WAV errors go to standard error at every log level.\n");
    return help.c_str();
}
