#pragma once
// The next match's settings. Stand-in until the match data lands: only the
// controllers' sides, and no controller plays.
#include <cstdint>

class MatchData {
public:
    static constexpr int kSideHome = 0;
    static constexpr int kSideNotPlaying = 1;
    static constexpr int kSideAway = 2;

    // Side code of controller 0..7 (1 for anything above 7).
    int GetControllerSide(int controller) const {
        (void)controller;
        return kSideNotPlaying;
    }
};

inline MatchData gMatchData;
