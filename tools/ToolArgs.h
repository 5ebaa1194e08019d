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

// Runs `run` once for each job of a command line whose jobs are separated
// by "--then" ("mkprim a.txt a.prim --then b.txt b.prim"), each with the
// program's name and its own arguments, as if run alone; stops at the first
// job that fails, with its status. The disc's build gives a tool many small
// jobs at once: starting and stopping a sanitized process cost more than
// most jobs themselves.
inline int RunJobs(int argc, char** argv, int (*run)(int, char**)) {
    char* job[256];
    int count = 0;
    job[count++] = argv[0];
    for (int i = 1; i <= argc; ++i) {
        if (i < argc && std::strcmp(argv[i], "--then") != 0) {
            if (count + 1 >= static_cast<int>(sizeof job / sizeof job[0])) {
                std::fprintf(stderr, "%s: a job has too many arguments\n", argv[0]);
                return 2;
            }
            job[count++] = argv[i];
            continue;
        }
        job[count] = nullptr;
        if (const int status = run(count, job)) return status;
        count = 1;
    }
    return 0;
}

}  // namespace tools
