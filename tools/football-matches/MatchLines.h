#pragma once
// What football-matches reads from one run of the game (its "Match stats"
// lines) and what it makes of many: each figure's minimum, mean and
// maximum, and the figures of the professional game judged against their
// bands.
#include <cstdint>
#include <string>
#include <vector>

namespace matches {

constexpr int kRestartKinds = 6;
extern const char* const kRestartNames[kRestartKinds];

struct SideFigures {
    int32_t goals = 0, ownGoals = 0, shots = 0, onTarget = 0, blocked = 0, fromOutside = 0, passesCompleted = 0,
            passesTried = 0, crosses = 0, fouls = 0, yellowCards = 0, redCards = 0, corners = 0, offsides = 0,
            saves = 0, penalties = 0, penaltiesScored = 0, penaltiesSaved = 0;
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
    // Lines telling of a ball left untouched in normal play (a stalled
    // match, whose possession and figures count the stall).
    int32_t stalls = 0;
};

// Reads the lines from a run's whole output.
MatchFigures ParseMatchLines(const std::string& output);

// The figures that are summarised: a side's (one value per side of each
// match) or a match's (one value per match).
enum Figure : int32_t {
    kGoalsPerMatch, kCardsPerMatch, kGoals, kShots, kOnTarget, kPassesCompleted, kPassesTried, kPassCompletion,
    kFouls, kYellowCards, kRedCards, kCorners, kOffsides, kPossession, kSaves, kOwnGoals, kBlocked, kFromOutside,
    kCrosses, kPenalties, kPenaltiesSaved, kFigureCount
};
const char* FigureName(int32_t figure);
bool IsPerMatch(int32_t figure);
// The figure's values over the matches, in match order (side 0 then 1).
std::vector<double> Values(const std::vector<MatchFigures>& runs, int32_t figure);

struct Summary {
    double min = 0, mean = 0, max = 0;
};
Summary Summarise(const std::vector<double>& values);

// A figure of the professional game per match and the band its value over
// the matches must keep to, wide enough for the noise of 20 matches:
// - kPerMatch: the mean over the matches within [low, high];
// - kShare: the figure's count as a percentage of its whole, over all the
//   matches, within [low, high];
// - kRareShare: a share of few events (own goals, penalties saved) whose
//   count must be one the usual rate (low, in per cent) gives with at least
//   2.5 % chance in either tail, over as many events as were seen;
// - kEveryMatch: every side of every match within [low, high].
struct Band {
    enum Kind : int32_t { kPerMatch, kShare, kRareShare, kEveryMatch };
    const char* name;
    const char* usual;
    Kind kind;
    double low, high;
    // Per match: the figure (kPerMatch), its count and whole (the shares),
    // or its lowest and highest side (kEveryMatch).
    void (*measure)(const MatchFigures& match, double& first, double& second);
};
const std::vector<Band>& Bands();

// One band judged over the matches.
struct Verdict {
    const Band* band = nullptr;
    std::string measured;  // "2.45 (0 to 6)", "38.0 % (190 of 500)"
    std::string allowed;   // "2 to 3.4", "2 to 11 of 27"
    bool holds = false;
};
std::vector<Verdict> JudgeBands(const std::vector<MatchFigures>& runs);
// The counts k of n events the rate (0 to 1) gives with at least 2.5 %
// chance in either tail.
void BinomialBand(int32_t n, double rate, int32_t& low, int32_t& high);

// The bands as a table: figure, measured, usual, band, verdict.
std::string BandTable(const std::vector<Verdict>& verdicts);

// The bands broken, one sentence each; also every restart kind not seen
// once over all the matches.
std::vector<std::string> CheckBands(const std::vector<MatchFigures>& runs);

// The checks of one run that hold whatever the ranges: its lines complete,
// the status the game leaves with, the AI heap within its size and blocks,
// no refusal. One sentence per fault.
std::vector<std::string> CheckRun(const MatchFigures& run, int status);

// One line for a match.
std::string MatchLine(const MatchFigures& run);

// The clock of run i: noon on 1 January 2026 plus i days and i minutes (the
// minutes keep two runs from seeding the same draws).
std::string ClockOfRun(int32_t index);

}  // namespace matches
