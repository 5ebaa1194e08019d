#include "tools/football-matches/MatchLines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace matches {

const char* const kRestartNames[kRestartKinds] = {"kick-offs", "throw-ins", "goal kicks",
                                                  "corners",   "free kicks", "penalties"};

namespace {

// The text of the first line that starts with `prefix`, after the prefix;
// empty when there is none.
bool FindLine(const std::string& output, const std::string& prefix, std::string& rest) {
    size_t at = 0;
    while ((at = output.find(prefix, at)) != std::string::npos) {
        if (at == 0 || output[at - 1] == '\n') {
            const size_t end = output.find('\n', at);
            rest = output.substr(at + prefix.size(), end == std::string::npos ? std::string::npos
                                                                               : end - at - prefix.size());
            return true;
        }
        at += prefix.size();
    }
    return false;
}

bool ReadSide(const std::string& text, SideFigures& s) {
    int n = 0;
    const int read = std::sscanf(text.c_str(),
                                 "goals %d; shots %d (on target %d); passes %d of %d; fouls %d; yellow cards %d; "
                                 "red cards %d; corners %d; offsides %d; possession %lf %%; saves %d%n",
                                 &s.goals, &s.shots, &s.onTarget, &s.passesCompleted, &s.passesTried, &s.fouls,
                                 &s.yellowCards, &s.redCards, &s.corners, &s.offsides, &s.possession, &s.saves, &n);
    return read == 12 && size_t(n) == text.size();
}

bool ReadRestarts(const std::string& text, int32_t* restarts) {
    size_t at = 0;
    for (int kind = 0; kind < kRestartKinds; ++kind) {
        const std::string name = std::string(kRestartNames[kind]) + " ";
        if (text.compare(at, name.size(), name) != 0) return false;
        at += name.size();
        int n = 0;
        if (std::sscanf(text.c_str() + at, "%d%n", &restarts[kind], &n) != 1 || restarts[kind] < 0) return false;
        at += size_t(n);
        if (kind + 1 < kRestartKinds) {
            if (text.compare(at, 2, "; ") != 0) return false;
            at += 2;
        }
    }
    return at == text.size();
}

bool ReadEnd(const std::string& text, MatchFigures& m) {
    char digest[33] = {};
    int n = 0;
    const int read = std::sscanf(text.c_str(),
                                 "digest %32[0-9a-f]; AI heap high-water %u of %u bytes; blocks at most %d of %d, "
                                 "%d live at the end%n",
                                 digest, &m.heapHighWater, &m.heapSize, &m.blocksAtMost, &m.maxBlocks, &m.liveBlocks,
                                 &n);
    if (read != 6 || size_t(n) != text.size() || std::strlen(digest) != 32) return false;
    m.digest = digest;
    return true;
}

double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return values.empty() ? 0.0 : sum / double(values.size());
}

constexpr double kNone = std::numeric_limits<double>::infinity();

}  // namespace

MatchFigures ParseMatchLines(const std::string& output) {
    MatchFigures m;
    std::string text;
    bool ok = FindLine(output, "Match stats: score ", text) &&
              std::sscanf(text.c_str(), "%d-%d", &m.score[0], &m.score[1]) == 2;
    for (int side = 0; side < 2 && ok; ++side)
        ok = FindLine(output, "Match stats side " + std::to_string(side) + ": ", text) && ReadSide(text, m.sides[side]);
    ok = ok && FindLine(output, "Match stats restarts: ", text) && ReadRestarts(text, m.restarts);
    ok = ok && FindLine(output, "Match stats end: ", text) && ReadEnd(text, m);
    // The score and the sides' goals are two readings of one record.
    ok = ok && m.score[0] == m.sides[0].goals && m.score[1] == m.sides[1].goals;
    m.complete = ok;
    for (size_t at = 0; (at = output.find(" refused for team ", at)) != std::string::npos; ++at) ++m.refusals;
    return m;
}

const char* FigureName(int32_t figure) {
    static const char* const kNames[kFigureCount] = {
        "goals per match", "cards per match", "goals",       "shots",        "shots on target",
        "passes completed", "passes tried",   "pass completion %", "fouls",   "yellow cards",
        "red cards",       "corners",         "offsides",    "possession %", "saves"};
    return figure >= 0 && figure < kFigureCount ? kNames[figure] : "";
}

bool IsPerMatch(int32_t figure) { return figure == kGoalsPerMatch || figure == kCardsPerMatch; }

std::vector<double> Values(const std::vector<MatchFigures>& runs, int32_t figure) {
    std::vector<double> out;
    for (const MatchFigures& m : runs) {
        if (figure == kGoalsPerMatch) {
            out.push_back(m.score[0] + m.score[1]);
            continue;
        }
        if (figure == kCardsPerMatch) {
            double cards = 0;
            for (const SideFigures& s : m.sides) cards += s.yellowCards + s.redCards;
            out.push_back(cards);
            continue;
        }
        for (const SideFigures& s : m.sides) {
            switch (figure) {
                case kGoals: out.push_back(s.goals); break;
                case kShots: out.push_back(s.shots); break;
                case kOnTarget: out.push_back(s.onTarget); break;
                case kPassesCompleted: out.push_back(s.passesCompleted); break;
                case kPassesTried: out.push_back(s.passesTried); break;
                // A side that tried no pass has no completion to count.
                case kPassCompletion:
                    if (s.passesTried > 0) out.push_back(100.0 * s.passesCompleted / s.passesTried);
                    break;
                case kFouls: out.push_back(s.fouls); break;
                case kYellowCards: out.push_back(s.yellowCards); break;
                case kRedCards: out.push_back(s.redCards); break;
                case kCorners: out.push_back(s.corners); break;
                case kOffsides: out.push_back(s.offsides); break;
                case kPossession: out.push_back(s.possession); break;
                case kSaves: out.push_back(s.saves); break;
                default: break;
            }
        }
    }
    return out;
}

Summary Summarise(const std::vector<double>& values) {
    Summary s;
    if (values.empty()) return s;
    s.min = *std::min_element(values.begin(), values.end());
    s.max = *std::max_element(values.begin(), values.end());
    s.mean = Mean(values);
    return s;
}

const std::vector<Range>& PlausibleRanges() {
    // Per side unless the figure is per match.
    static const std::vector<Range> kRanges = {
        {kGoalsPerMatch, 1, 5, -kNone, 12},  {kShots, 4, 20, -kNone, kNone},
        {kPassesCompleted, 80, 500, -kNone, kNone}, {kPassCompletion, 55, 90, -kNone, kNone},
        {kFouls, 3, 20, -kNone, kNone},      {kCardsPerMatch, 0.5, 6, -kNone, kNone},
        {kCorners, 1, 10, -kNone, kNone},    {kOffsides, 0.5, 8, -kNone, kNone},
        {kPossession, 35, 65, 25, 75},
    };
    return kRanges;
}

std::vector<std::string> CheckRanges(const std::vector<MatchFigures>& runs) {
    std::vector<std::string> faults;
    char text[200];
    for (const Range& r : PlausibleRanges()) {
        const std::vector<double> values = Values(runs, r.figure);
        const Summary s = Summarise(values);
        if (values.empty() || s.mean < r.meanLow || s.mean > r.meanHigh) {
            std::snprintf(text, sizeof text, "%s: mean %.2f outside %g to %g", FigureName(r.figure), s.mean, r.meanLow,
                          r.meanHigh);
            faults.push_back(text);
        }
        if (!values.empty() && (s.min < r.eachLow || s.max > r.eachHigh)) {
            std::snprintf(text, sizeof text, "%s: a match at %.2f, outside %g to %g", FigureName(r.figure),
                          s.min < r.eachLow ? s.min : s.max, r.eachLow, r.eachHigh);
            faults.push_back(text);
        }
    }
    for (int kind = 0; kind < kRestartKinds; ++kind) {
        int32_t seen = 0;
        for (const MatchFigures& m : runs) seen += m.restarts[kind];
        if (seen == 0) faults.push_back(std::string("no ") + kRestartNames[kind] + " in any match");
    }
    return faults;
}

std::vector<std::string> CheckRun(const MatchFigures& run, int status) {
    std::vector<std::string> faults;
    if (status != 5) faults.push_back("left with status " + std::to_string(status) + ", not 5");
    if (!run.complete) {
        faults.push_back("the statistics lines are missing or do not read");
        return faults;
    }
    if (run.heapSize == 0 || run.heapHighWater > run.heapSize)
        faults.push_back("AI heap high-water " + std::to_string(run.heapHighWater) + " bytes beyond its " +
                         std::to_string(run.heapSize));
    if (run.blocksAtMost > run.maxBlocks)
        faults.push_back("AI heap " + std::to_string(run.blocksAtMost) + " blocks beyond its " +
                         std::to_string(run.maxBlocks));
    if (run.refusals > 0) faults.push_back(std::to_string(run.refusals) + " refused preconditions logged");
    return faults;
}

std::string MatchLine(const MatchFigures& run) {
    char text[400];
    const SideFigures& a = run.sides[0];
    const SideFigures& b = run.sides[1];
    std::snprintf(text, sizeof text,
                  "%d-%d  shots %d(%d)-%d(%d)  passes %d/%d-%d/%d  fouls %d-%d  cards %d+%d-%d+%d  corners %d-%d  "
                  "offsides %d-%d  possession %.1f-%.1f  saves %d-%d  restarts %d/%d/%d/%d/%d/%d  %s",
                  run.score[0], run.score[1], a.shots, a.onTarget, b.shots, b.onTarget, a.passesCompleted,
                  a.passesTried, b.passesCompleted, b.passesTried, a.fouls, b.fouls, a.yellowCards, a.redCards,
                  b.yellowCards, b.redCards, a.corners, b.corners, a.offsides, b.offsides, a.possession, b.possession,
                  a.saves, b.saves, run.restarts[0], run.restarts[1], run.restarts[2], run.restarts[3],
                  run.restarts[4], run.restarts[5], run.digest.c_str());
    return text;
}

std::string ClockOfRun(int32_t index) {
    std::tm day = {};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 0;
    day.tm_mday = 1 + index;
    day.tm_hour = 12;
    const time_t t = timegm(&day);
    std::tm out = {};
    gmtime_r(&t, &out);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &out);
    return text;
}

}  // namespace matches
