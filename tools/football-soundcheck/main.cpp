// football-soundcheck: judges how a match run sounded, from the run's output
// (printed with --trace cues) and its WAV. Exit status 0 only when every
// check holds.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/ToolArgs.h"
#include "tools/ToolFiles.h"
#include "tools/football-soundcheck/SoundCheck.h"

namespace {

const char* const kUsage =
    "usage: football-soundcheck --log FILE --wav FILE [--fps N]\n"
    "       football-soundcheck --help\n"
    "  --log FILE   the game's output of the run, played with --trace cues\n"
    "  --wav FILE   the run's --wav file\n"
    "  --fps N      the run's frames a second (default 50): a frame of the WAV\n"
    "               is 48,000 / N sample pairs\n"
    "checks: every whistle not swallowed starts within one frame and the WAV\n"
    "grows louder there; every kick sounds within one frame; the walla is heard\n"
    "(loudness 250 to 16000) in at least 95 % of live-play frames; each goal has\n"
    "the scoring row's goal walla, a crowd reaction asked and a phrase within\n"
    "2 s; no crowd reaction starts during an automatic replay; every automatic\n"
    "replay ends at the live end; the WAV holds every frame the run mixed.\n"
    "exit status: 0 every check holds, 1 a check failed or a file is unreadable,\n"
    "2 a bad option\n";

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    std::string logPath, wavPath;
    soundcheck::Settings settings;
    for (int i = 1; i < argc; ++i) {
        // An option given as the last argument has no value, so it matches none of the branches
        // below and ends in the final else as a bad option.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--log") == 0 && hasValue) {
            logPath = argv[++i];
        } else if (std::strcmp(argv[i], "--wav") == 0 && hasValue) {
            wavPath = argv[++i];
        } else if (std::strcmp(argv[i], "--fps") == 0 && hasValue) {
            char* end = nullptr;
            const long fps = std::strtol(argv[++i], &end, 10);
            // An empty argument leaves end at the terminator with fps 0, so the range test has to
            // refuse it. Only 50 and 60 get through, and both divide 48,000 without a remainder.
            if (*end != '\0' || (fps != 50 && fps != 60)) return tools::BadUsage(kUsage, 2);
            settings.framesPerSecond = int(fps);
        } else {
            return tools::BadUsage(kUsage, 2);
        }
    }
    if (logPath.empty() || wavPath.empty()) return tools::BadUsage(kUsage, 2);

    std::string output, error;
    struct stat st {};
    // The test for a regular file comes before the read, so a directory or a pipe named by mistake
    // is refused with a message and never opened.
    if (stat(logPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !tools::ReadWhole(logPath, &output)) {
        std::fprintf(stderr, "football-soundcheck: the log %s is not a regular file that can be read\n", logPath.c_str());
        return 1;
    }
    soundcheck::Cues cues;
    if (!soundcheck::ParseCues(output, &cues, &error)) {
        std::fprintf(stderr, "football-soundcheck: %s: %s\n", logPath.c_str(), error.c_str());
        return 1;
    }
    std::vector<double> rms;
    // The second argument is the length of one frame in sample pairs: 48000 / 50 = 960, or 48000 /
    // 60 = 800. It has to match the rate the run was played at, or the loudness values drift away
    // from the frames of the cues.
    if (!soundcheck::ReadFrameLoudness(wavPath, 48000 / settings.framesPerSecond, &rms, &error)) {
        std::fprintf(stderr, "football-soundcheck: %s\n", error.c_str());
        return 1;
    }
    bool ok = true;
    // A failed result does not end the loop, so one run prints the outcome of all the checks. The
    // flag can only go from true to false, and it decides the exit status.
    for (const soundcheck::CheckResult& result : soundcheck::Check(cues, rms, settings)) {
        std::printf("%-13s %s: %s\n", result.name.c_str(), result.ok ? "ok" : "FAILED", result.detail.c_str());
        ok = ok && result.ok;
    }
    std::printf("football-soundcheck: %s\n", ok ? "every check holds" : "a check failed");
    return ok ? 0 : 1;
}
