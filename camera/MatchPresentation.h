#pragma once
// How much the match shows before its kick-off: the presentation setting
// with its two overrides, and whether the stadium shows either team's own
// walk-on. Stand-in until the camera subsystem's presentation data lands:
// the full presentation (setting 2), no overrides, neither team shown.
struct MatchPresentation {
    int setting = 2;  // 0 none, 1 short, 2 full
    bool firstOverride = false;
    bool secondOverride = false;
    bool homeTeamShown = false;
    bool awayTeamShown = false;
};

MatchPresentation GetMatchPresentation();
