#pragma once
// What every tool does with its command line: "--help" (or "-h") prints the
// usage, every form and option, on standard output and succeeds; a mistake
// prints the same text on standard error and fails with the tool's status
// for a bad command line. Numbers are read with Utils::ParseWholeNumber, so
// one out of range is a mistake too.
#include <cstdio>
#include <cstring>

namespace tools {

// True when an argument before any "--" is "--help" or "-h".
inline bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

inline int ShowHelp(const char* usage) {
    std::fputs(usage, stdout);
    return 0;
}

inline int BadUsage(const char* usage, int status) {
    std::fputs(usage, stderr);
    return status;
}

}  // namespace tools
