#pragma once
// Where the sample disc and the game executable of this build lie.
#include <cstdlib>
#include <string>

inline std::string BuildDir() {
    const char* dir = std::getenv("FOOTBALL_BUILD_DIR");
    return dir != nullptr ? dir : "build-test";
}

inline std::string SampleDisc() { return BuildDir() + "/disc"; }
