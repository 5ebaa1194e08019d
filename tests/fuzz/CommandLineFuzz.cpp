// The command line: the input's lines (or NUL-separated words) as arguments,
// read as the host's options, the game's own options and the launcher's
// vector. A bad option is answered with a message; any fatal stop is a fault.
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Launcher.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Joins words into the input format, ending each with a newline, so "--help" becomes 7 bytes.
std::vector<uint8_t> Lines(std::initializer_list<const char*> words) {
    std::vector<uint8_t> out;
    for (const char* w : words) {
        out.insert(out.end(), w, w + std::string(w).size());
        out.push_back('\n');
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Seeds seeds;
    seeds.push_back({"host", Lines({"--disc", "build/disc", "--pads", "content/pads/demo.pads", "--clock",
                                    "2026-12-12T21:58:49", "--frames", "100", "--log", "steps", "--shots",
                                    "/tmp/shots:25", "--", "0", "0", "0", "900", "0"})});
    seeds.push_back({"game", Lines({"--", "1", "0", "1", "60", "0", "-GameType", "OptiqFace", "-Language", "3"})});
    seeds.push_back({"help", Lines({"--help"})});
    // A fatal stop now aborts instead of throwing a refusal. This target calls the parsers without
    // fuzz::Run, so nothing here would catch the exception.
    fuzz::SetStopIsFault(true);
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first word stands in for the program name, as in a real argv, and counts towards the
    // limit of 64 words.
    std::vector<std::string> words = {"football"};
    std::string word;
    for (size_t i = 0; i < size && words.size() < 64; ++i) {
        // Two separators in a row give an empty argument: "a\n\nb" is read as "a", "" and "b"
        // after the program name. A last word with no separator is added after the loop.
        if (data[i] == '\n' || data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty()) words.push_back(word);
    // These pointers refer into the strings of words, so words must not change from here on. The
    // closing null is not part of the count passed to the parser.
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);

    HostOptions options;
    std::string error;
    if (ParseHostOptions(static_cast<int>(words.size()), argv.data(), &options, &error)) {
        std::vector<char*> game;
        // The game's parsers take writable arguments, so they get the option strings' own buffers,
        // which stay alive as long as options does. As above, the null entry is left out of count.
        for (std::string& w : options.gameArguments) game.push_back(w.data());
        game.push_back(nullptr);
        const int count = static_cast<int>(options.gameArguments.size());
        int language = 0;
        ParseCommandLine(count, game.data(), &language);
        uint16_t values[5] = {};
        ReadLauncherArguments(count, game.data(), &values[0], &values[1], &values[2], &values[3], &values[4]);
        volatile size_t returned = LauncherReturnArguments(count, game.data(), 5).size();
        (void)returned;
        unsigned char record[8];
        if (!options.clock.empty()) ParseClockValue(options.clock.c_str(), record);
    }
    return 0;
}
