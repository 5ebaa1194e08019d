#pragma once
// What football-matches reads from one run of the game (its "Match stats"
// lines) and what it makes of many: each figure's minimum, mean and
// maximum, and the one table of plausible ranges that the means (and some
// single matches) must keep to.
#include <cstdint>
#include <string>
#include <vector>

namespace matches {

constexpr int kRestartKinds = 6;
extern const char* const kRestartNames[kRestartKinds];

struct SideFigures {
    int32_t goals = 0, shots = 0, onTarget = 0, passesCompleted = 0, passesTried = 0, fouls = 0, yellowCards = 0,
            redCards = 0, corners = 0, offsides = 0, saves = 0;
    double possession = 0.0;
};

struct MatchFigures {
    // Every line was found and read.
    bool complete = false;
    int32_t score[2] = {0, 0};
    SideFigures sides[2];
    int32_t restarts[kRestartKinds] = {};
    std::string digest;
    uint32_t heapHighWater = 0, heapSize = 0;
    int32_t blocksAtMost = 0, maxBlocks = 0, liveBlocks = 0;
    // Lines telling of a refused precondition (a marking refusal).
    int32_t refusals = 0;
};

// Reads the lines from a run's whole output.
MatchFigures ParseMatchLines(const std::string& output);

// The figures that are summarised: a side's (one value per side of each
// match) or a match's (one value per match).
enum Figure : int32_t {
    kGoalsPerMatch, kCardsPerMatch, kGoals, kShots, kOnTarget, kPassesCompleted, kPassesTried, kPassCompletion,
    kFouls, kYellowCards, kRedCards, kCorners, kOffsides, kPossession, kSaves, kFigureCount
};
const char* FigureName(int32_t figure);
bool IsPerMatch(int32_t figure);
// The figure's values over the matches, in match order (side 0 then 1).
std::vector<double> Values(const std::vector<MatchFigures>& runs, int32_t figure);

struct Summary {
    double min = 0, mean = 0, max = 0;
};
Summary Summarise(const std::vector<double>& values);

// A plausible range: the mean within [meanLow, meanHigh] and every single
// value within [eachLow, eachHigh].
struct Range {
    int32_t figure;
    double meanLow, meanHigh, eachLow, eachHigh;
};
const std::vector<Range>& PlausibleRanges();

// The broken ranges, one sentence each; also every restart kind not seen
// once over all the matches.
std::vector<std::string> CheckRanges(const std::vector<MatchFigures>& runs);

// The checks of one run that hold whatever the ranges: its lines complete,
// the status the game leaves with, the AI heap within its size and blocks,
// no refusal. One sentence per fault.
std::vector<std::string> CheckRun(const MatchFigures& run, int status);

// One line for a match.
std::string MatchLine(const MatchFigures& run);

// The clock of run i: noon on 1 January 2026 plus i days.
std::string ClockOfRun(int32_t index);

}  // namespace matches
