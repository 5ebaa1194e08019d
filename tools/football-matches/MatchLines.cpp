/*
 * Turns the text a finished match prints into figures and judges those figures, one run at a time
 * or over a whole series. ParseMatchLines fills one record per run and marks it complete only if
 * all the statistics lines read in full and agree; CheckRun tests that mark. For a series,
 * JudgeBands adds up what each entry of the Bands table measures and gives one verdict per band,
 * which BandTable prints and CheckBands turns into fault texts. Values and Summarise give the
 * spread of a single figure instead. Neither they nor JudgeBands look at the complete mark, so the
 * caller decides which runs to pass in.
 */
#include "tools/football-matches/MatchLines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace matches {

// The order is a contract: it is the order of the kinds in the restarts line and the index into
// MatchFigures::restarts, where the throw-in band reads index 1. ReadRestarts compares these names
// letter by letter, so rewording one here makes the line unreadable.
const char* const kRestartNames[kRestartKinds] = {"kick-offs", "throw-ins", "goal kicks",
                                                  "corners",   "free kicks", "penalties"};

namespace {

// The text of the first line that starts with `prefix`, after the prefix;
// empty when there is none.
bool FindLine(const std::string& output, const std::string& prefix, std::string& rest) {
    size_t at = 0;
    while ((at = output.find(prefix, at)) != std::string::npos) {
        // A hit counts only at the very start or right after a line break; the same words in the
        // middle of another line are passed over.
        if (at == 0 || output[at - 1] == '\n') {
            // A last line without a line break runs to the end of the output.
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
    const int read = std::sscanf(
        text.c_str(),
        "goals %d (own goals %d); shots %d (on target %d, blocked %d, from outside the area %d); passes %d of %d; "
        "crosses %d; fouls %d; yellow cards %d; red cards %d; corners %d; offsides %d; possession %lf %%; saves %d; "
        "penalties %d (scored %d, saved %d)%n",
        &s.goals, &s.ownGoals, &s.shots, &s.onTarget, &s.blocked, &s.fromOutside, &s.passesCompleted,
        &s.passesTried, &s.crosses, &s.fouls, &s.yellowCards, &s.redCards, &s.corners, &s.offsides, &s.possession,
        &s.saves, &s.penalties, &s.penaltiesScored, &s.penaltiesSaved, &n);
    // Two tests are needed. The 19 counts the numbers read, and %n, which sscanf does not count,
    // gives the length matched. A line cut off just after the last number, before its bracket,
    // would still read 19 but leaves n at 0; extra text at the end makes n too small.
    return read == 19 && size_t(n) == text.size();
}

// Walks the line with a cursor, expecting every kind in table order, for example "kick-offs 3;
// throw-ins 41; " and so on. The cursor moves only over text already matched, so it never passes
// the end and compare cannot throw.
bool ReadRestarts(const std::string& text, int32_t* restarts) {
    size_t at = 0;
    for (int kind = 0; kind < kRestartKinds; ++kind) {
        const std::string name = std::string(kRestartNames[kind]) + " ";
        if (text.compare(at, name.size(), name) != 0) return false;
        at += name.size();
        int n = 0;
        // Negative counts are refused here, since %d would accept them.
        if (std::sscanf(text.c_str() + at, "%d%n", &restarts[kind], &n) != 1 || restarts[kind] < 0) return false;
        at += size_t(n);
        if (kind + 1 < kRestartKinds) {
            if (text.compare(at, 2, "; ") != 0) return false;
            at += 2;
        }
    }
    // No separator follows the last kind, so anything left over means the line is not the expected
    // one.
    return at == text.size();
}

bool ReadEnd(const std::string& text, MatchFigures& m) {
    // Room for 32 hex digits and the terminating zero; the width in the format keeps sscanf inside
    // it.
    char digest[33] = {};
    int n = 0;
    const int read = std::sscanf(text.c_str(),
                                 "digest %32[0-9a-f]; AI heap high-water %u of %u bytes; blocks at most %d of %d, "
                                 "%d live at the end%n",
                                 digest, &m.heapHighWater, &m.heapSize, &m.blocksAtMost, &m.maxBlocks, &m.liveBlocks,
                                 &n);
    // The format also accepts a digest shorter than 32 digits, so the length is tested separately.
    // The digest is stored only on success, but the numbers may already have been written when
    // this returns false.
    if (read != 6 || size_t(n) != text.size() || std::strlen(digest) != 32) return false;
    m.digest = digest;
    return true;
}

double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return values.empty() ? 0.0 : sum / double(values.size());
}

// Starting value for a running minimum, and negated for a maximum, so that the first run always
// replaces it.
constexpr double kNone = std::numeric_limits<double>::infinity();

}  // namespace

MatchFigures ParseMatchLines(const std::string& output) {
    MatchFigures m;
    std::string text;
    // Each step runs only if those before it succeeded. After a failure the remaining lines are
    // not read and their fields keep their defaults, while fields read earlier stay filled.
    bool ok = FindLine(output, "Match stats: score ", text) &&
              std::sscanf(text.c_str(), "%d-%d", &m.score[0], &m.score[1]) == 2;
    for (int side = 0; side < 2 && ok; ++side)
        ok = FindLine(output, "Match stats side " + std::to_string(side) + ": ", text) && ReadSide(text, m.sides[side]);
    ok = ok && FindLine(output, "Match stats restarts: ", text) && ReadRestarts(text, m.restarts);
    ok = ok && FindLine(output, "Match stats end: ", text) && ReadEnd(text, m);
    // The score and the sides' goals are two readings of one record.
    ok = ok && m.score[0] == m.sides[0].goals && m.score[1] == m.sides[1].goals;
    m.complete = ok;
    // Refusals and stalls are counted whether or not the statistics were readable. They are
    // matched anywhere in a line, and moving on by one character keeps the search from finding the
    // same hit again.
    for (size_t at = 0; (at = output.find(" refused for team ", at)) != std::string::npos; ++at) ++m.refusals;
    for (size_t at = 0; (at = output.find("AI: ball untouched in play ", at)) != std::string::npos; ++at) ++m.stalls;
    return m;
}

const char* FigureName(int32_t figure) {
    // Indexed by figure number, so the order must follow the figure constants. The array's size is
    // fixed: a missing name would compile and leave a null pointer at the end.
    static const char* const kNames[kFigureCount] = {
        "goals per match", "cards per match", "goals",       "shots",        "shots on target",
        "passes completed", "passes tried",   "pass completion %", "fouls",   "yellow cards",
        "red cards",       "corners",         "offsides",    "possession %", "saves",
        "own goals",       "shots blocked",   "shots from outside the area", "crosses", "penalties",
        "penalties saved"};
    return figure >= 0 && figure < kFigureCount ? kNames[figure] : "";
}

// These two figures give one value per match, the others one per side; Values makes the same split
// and the two must stay in step.
bool IsPerMatch(int32_t figure) { return figure == kGoalsPerMatch || figure == kCardsPerMatch; }

// Ten runs give ten values for goals per match but twenty for shots, because each side counts by
// itself. Pass completion may give fewer, and an unknown figure gives an empty list.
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
                    // Multiplying by 100.0 first makes the division a floating one: 8 of 10 gives
                    // 80, where whole numbers would have lost the fraction.
                    if (s.passesTried > 0) out.push_back(100.0 * s.passesCompleted / s.passesTried);
                    break;
                case kFouls: out.push_back(s.fouls); break;
                case kYellowCards: out.push_back(s.yellowCards); break;
                case kRedCards: out.push_back(s.redCards); break;
                case kCorners: out.push_back(s.corners); break;
                case kOffsides: out.push_back(s.offsides); break;
                case kPossession: out.push_back(s.possession); break;
                case kSaves: out.push_back(s.saves); break;
                case kOwnGoals: out.push_back(s.ownGoals); break;
                case kBlocked: out.push_back(s.blocked); break;
                case kFromOutside: out.push_back(s.fromOutside); break;
                case kCrosses: out.push_back(s.crosses); break;
                case kPenalties: out.push_back(s.penalties); break;
                case kPenaltiesSaved: out.push_back(s.penaltiesSaved); break;
                default: break;
            }
        }
    }
    return out;
}

Summary Summarise(const std::vector<double>& values) {
    Summary s;
    // An empty list returns the default summary, since min_element would give the end iterator,
    // which must not be dereferenced.
    if (values.empty()) return s;
    s.min = *std::min_element(values.begin(), values.end());
    s.max = *std::max_element(values.begin(), values.end());
    s.mean = Mean(values);
    return s;
}

namespace {

// The member pointer lets one function add any whole-number field of the two sides. Possession is
// a double and does not fit, so its band reads the sides directly.
double Both(const MatchFigures& m, int32_t SideFigures::*field) { return double(m.sides[0].*field + m.sides[1].*field); }

void Set(double& first, double& second, double a, double b) {
    first = a;
    second = b;
}

// All three numbers are always passed, and snprintf ignores those the format does not use. They
// are doubles, so formats must use %g or %f and never %d. Text beyond 119 characters is cut.
std::string Format(const char* format, double a, double b = 0, double c = 0) {
    char text[120];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// log of n choose k.
double LogChoose(int32_t n, int32_t k) {
    // Works through lgamma(n + 1), the logarithm of n factorial, because the factorial itself
    // overflows a double from 171 upwards.
    return std::lgamma(double(n) + 1.0) - std::lgamma(double(k) + 1.0) - std::lgamma(double(n - k) + 1.0);
}

}  // namespace

// What a measure's two results mean depends on the band's kind. A per-match band uses the first
// and sets the second to 1, a share gives part and whole, and the every-match band gives the lower
// and the higher side.
const std::vector<Band>& Bands() {
    using B = Band;
    // The table is static because each Verdict keeps a pointer into it. The two numbers are the
    // allowed range, except for kRareShare, where the first is the expected rate in percent and
    // the second is not read.
    static const std::vector<Band> kBands = {
        {"goals per match", "about 2.7", B::kPerMatch, 2.0, 3.4,
         [](const MatchFigures& m, double& a, double& b) { Set(a, b, m.score[0] + m.score[1], 1); }},
        {"own goals, % of goals", "about 3 %", B::kRareShare, 3, 0,
         [](const MatchFigures& m, double& a, double& b) {
             Set(a, b, Both(m, &SideFigures::ownGoals), Both(m, &SideFigures::goals));
         }},
        {"shots per match, blocked included", "24 to 26", B::kPerMatch, 20, 30,
         [](const MatchFigures& m, double& a, double& b) { Set(a, b, Both(m, &SideFigures::shots), 1); }},
        {"shots from outside the area, %", "35 to 40 %", B::kShare, 30, 45,
         [](const MatchFigures& m, double& a, double& b) {
             Set(a, b, Both(m, &SideFigures::fromOutside), Both(m, &SideFigures::shots));
         }},
        {"on-target shots saved, %", "about 70 %", B::kShare, 62, 78,
         [](const MatchFigures& m, double& a, double& b) {
             Set(a, b, Both(m, &SideFigures::saves), Both(m, &SideFigures::onTarget));
         }},
        {"penalties saved, %", "about 1 in 4 or 5", B::kRareShare, 22, 0,
         [](const MatchFigures& m, double& a, double& b) {
             Set(a, b, Both(m, &SideFigures::penaltiesSaved), Both(m, &SideFigures::penalties));
         }},
        {"pass completion, %", "about 80 %", B::kShare, 75, 85,
         [](const MatchFigures& m, double& a, double& b) {
             Set(a, b, Both(m, &SideFigures::passesCompleted), Both(m, &SideFigures::passesTried));
         }},
        {"crosses per match", "35 to 45", B::kPerMatch, 30, 50,
         [](const MatchFigures& m, double& a, double& b) { Set(a, b, Both(m, &SideFigures::crosses), 1); }},
        {"fouls per match", "about 22", B::kPerMatch, 18, 26,
         [](const MatchFigures& m, double& a, double& b) { Set(a, b, Both(m, &SideFigures::fouls), 1); }},
        {"yellow cards per match", "about 4", B::kPerMatch, 3, 5,
         [](const MatchFigures& m, double& a, double& b) { Set(a, b, Both(m, &SideFigures::yellowCards), 1); }},
        {"corners per match", "about 10", B::kPerMatch, 8, 12,
         [](const MatchFigures& m, double& a, double& b) { Set(a, b, Both(m, &SideFigures::corners), 1); }},
        {"offsides per match", "about 4", B::kPerMatch, 3, 5,
         [](const MatchFigures& m, double& a, double& b) { Set(a, b, Both(m, &SideFigures::offsides), 1); }},
        {"throw-ins per match", "40 to 45", B::kPerMatch, 36, 50,
         [](const MatchFigures& m, double& a, double& b) { Set(a, b, m.restarts[1], 1); }},
        {"possession, % of every side", "35 to 65 %", B::kEveryMatch, 30, 70,
         [](const MatchFigures& m, double& a, double& b) {
             // Both extremes are taken from the same match, so one lopsided match cannot be evened
             // out by the others.
             Set(a, b, std::min(m.sides[0].possession, m.sides[1].possession),
                 std::max(m.sides[0].possession, m.sides[1].possession));
         }},
    };
    return kBands;
}

// Finds the range of counts to accept when n events each happen with the given rate, leaving out
// the unlikely ends. With 10 penalties and a rate of 0.22, no save at all has a chance of 8.3 %,
// so low is 0. Six or more has about 1 % and five or more 4.8 %, so high is 5.
void BinomialBand(int32_t n, double rate, int32_t& low, int32_t& high) {
    constexpr double kTail = 0.025;
    low = 0;
    high = n;
    // With no events the range is 0 to 0, which a count of 0 meets.
    if (n <= 0) return;
    // A rate of 0 or 1 would put the logarithm of zero into the formula below, so the one possible
    // count is returned directly.
    if (rate <= 0.0 || rate >= 1.0) {
        low = high = rate <= 0.0 ? 0 : n;
        return;
    }
    // Each probability is built as a sum of logarithms and raised at the end, so large binomial
    // coefficients and tiny powers never appear on their own.
    std::vector<double> pmf(size_t(n) + 1);
    for (int32_t k = 0; k <= n; ++k)
        pmf[size_t(k)] = std::exp(LogChoose(n, k) + k * std::log(rate) + (n - k) * std::log1p(-rate));
    // The lowest count whose lower tail P(X <= k) reaches 2.5 %, the highest
    // whose upper tail P(X >= k) does.
    double tail = 0.0;
    for (low = 0; low < n; ++low) {
        tail += pmf[size_t(low)];
        if (tail >= kTail) break;
    }
    tail = 0.0;
    // Runs down from n, adding up the upper tail. The loop variable is the result itself: it stops
    // at the count that reaches the limit, or at 0.
    for (high = n; high > 0; --high) {
        tail += pmf[size_t(high)];
        if (tail >= kTail) break;
    }
}

std::vector<Verdict> JudgeBands(const std::vector<MatchFigures>& runs) {
    std::vector<Verdict> out;
    for (const Band& band : Bands()) {
        Verdict v;
        v.band = &band;
        // One pass over the runs gathers what all four kinds need: sums for the mean and the
        // shares, extremes for the ranges.
        double sumFirst = 0, sumSecond = 0, least = kNone, most = -kNone;
        for (const MatchFigures& m : runs) {
            double first = 0, second = 0;
            band.measure(m, first, second);
            sumFirst += first;
            sumSecond += second;
            least = std::min(least, first);
            // For the every-match kind the second result is the higher side, so the maximum comes
            // from it; the other kinds take it from the first.
            most = std::max(most, band.kind == Band::kEveryMatch ? second : first);
        }
        const double count = double(runs.size());
        switch (band.kind) {
            case Band::kPerMatch: {
                // Only the mean is judged; the range is shown for information. Matches with 1, 2
                // and 6 goals give "3.00 (1 to 6)" and hold in a band of 2 to 3.4. With no runs
                // the infinite extremes are shown as 0 and the band fails.
                const double mean = runs.empty() ? 0.0 : sumFirst / count;
                v.measured = Format("%.2f (%g to %g)", mean, runs.empty() ? 0 : least, runs.empty() ? 0 : most);
                v.allowed = Format("%g to %g", band.low, band.high);
                v.holds = !runs.empty() && mean >= band.low && mean <= band.high;
                break;
            }
            case Band::kShare: {
                // The share is taken from the totals, not averaged over matches. 8 of 10 passes
                // and 30 of 60 make 38 of 70, or 54.3 %, not the 65 % a mean of the two would
                // give.
                const double share = sumSecond > 0 ? 100.0 * sumFirst / sumSecond : 0.0;
                v.measured = Format("%.1f %% (%g of %g)", share, sumFirst, sumSecond);
                v.allowed = Format("%g to %g %%", band.low, band.high);
                v.holds = sumSecond > 0 && share >= band.low && share <= band.high;
                break;
            }
            case Band::kRareShare: {
                const int32_t n = int32_t(sumSecond), k = int32_t(sumFirst);
                int32_t lo = 0, hi = 0;
                // The allowed range grows with the number of events seen, so a few penalties are
                // not held to a narrow percentage. If there were none, the range is 0 to 0 and the
                // band holds.
                BinomialBand(n, band.low / 100.0, lo, hi);
                v.measured = Format("%.1f %% (%g of %g)", n > 0 ? 100.0 * k / n : 0.0, k, n);
                v.allowed = Format("%g to %g of %g", lo, hi, n);
                v.holds = k >= lo && k <= hi;
                break;
            }
            case Band::kEveryMatch: {
                v.measured = runs.empty() ? "none" : Format("%.1f to %.1f %%", least, most);
                v.allowed = Format("%g to %g %%", band.low, band.high);
                // Every match has to lie inside the band: a single one with a side at 28 % fails a
                // band of 30 to 70, whatever the rest show.
                v.holds = !runs.empty() && least >= band.low && most <= band.high;
                break;
            }
        }
        out.push_back(v);
    }
    return out;
}

std::string BandTable(const std::vector<Verdict>& verdicts) {
    std::string out;
    char line[300];
    std::snprintf(line, sizeof line, "%-36s %-26s %-18s %-18s %s\n", "per match", "measured", "usual", "band",
                  "verdict");
    out += line;
    for (const Verdict& v : verdicts) {
        // The widths must match those of the heading line. A text longer than its column is not
        // cut but pushes the later columns to the right.
        std::snprintf(line, sizeof line, "%-36s %-26s %-18s %-18s %s\n", v.band->name, v.measured.c_str(),
                      v.band->usual, v.allowed.c_str(), v.holds ? "holds" : "OUTSIDE");
        out += line;
    }
    return out;
}

// An empty result means that all is well. Besides the bands, each kind of restart must occur at
// least once in the whole series, not in each match; an empty series therefore reports every kind.
std::vector<std::string> CheckBands(const std::vector<MatchFigures>& runs) {
    std::vector<std::string> faults;
    for (const Verdict& v : JudgeBands(runs))
        if (!v.holds) faults.push_back(std::string(v.band->name) + ": " + v.measured + ", outside " + v.allowed);
    for (int kind = 0; kind < kRestartKinds; ++kind) {
        int32_t seen = 0;
        for (const MatchFigures& m : runs) seen += m.restarts[kind];
        if (seen == 0) faults.push_back(std::string("no ") + kRestartNames[kind] + " in any match");
    }
    return faults;
}

std::vector<std::string> CheckRun(const MatchFigures& run, int status) {
    std::vector<std::string> faults;
    // A run is expected to end with status 5; any other, 0 included, is reported, and the
    // remaining checks still go on.
    if (status != 5) faults.push_back("left with status " + std::to_string(status) + ", not 5");
    if (!run.complete) {
        faults.push_back("the statistics lines are missing or do not read");
        // Stops here because unread fields hold defaults, and checking them would add faults that
        // merely follow from this one.
        return faults;
    }
    // A heap size of 0 counts as a fault in itself, so a run that reports no heap cannot pass with
    // a high-water mark of 0.
    if (run.heapSize == 0 || run.heapHighWater > run.heapSize)
        faults.push_back("AI heap high-water " + std::to_string(run.heapHighWater) + " bytes beyond its " +
                         std::to_string(run.heapSize));
    if (run.blocksAtMost > run.maxBlocks)
        faults.push_back("AI heap " + std::to_string(run.blocksAtMost) + " blocks beyond its " +
                         std::to_string(run.maxBlocks));
    if (run.refusals > 0) faults.push_back(std::to_string(run.refusals) + " refused preconditions logged");
    if (run.stalls > 0) faults.push_back(std::to_string(run.stalls) + " spells of a ball left untouched in play");
    return faults;
}

std::string MatchLine(const MatchFigures& run) {
    char text[500];
    const SideFigures& a = run.sides[0];
    const SideFigures& b = run.sides[1];
    // The arguments must follow the format exactly, the first side before the second in each pair.
    // Shots read as "14(5)-9(3)", total with those on target in brackets; cards are yellow+red;
    // penalties are taken/scored/saved; restarts follow kRestartNames.
    std::snprintf(text, sizeof text,
                  "%d-%d (own %d-%d)  shots %d(%d)-%d(%d) blocked %d-%d outside %d-%d  passes %d/%d-%d/%d  "
                  "crosses %d-%d  fouls %d-%d  cards %d+%d-%d+%d  corners %d-%d  offsides %d-%d  "
                  "possession %.1f-%.1f  saves %d-%d  penalties %d/%d/%d-%d/%d/%d  restarts %d/%d/%d/%d/%d/%d  %s",
                  run.score[0], run.score[1], a.ownGoals, b.ownGoals, a.shots, a.onTarget, b.shots, b.onTarget,
                  a.blocked, b.blocked, a.fromOutside, b.fromOutside, a.passesCompleted, a.passesTried,
                  b.passesCompleted, b.passesTried, a.crosses, b.crosses, a.fouls, b.fouls, a.yellowCards,
                  a.redCards, b.yellowCards, b.redCards, a.corners, b.corners, a.offsides, b.offsides, a.possession,
                  b.possession, a.saves, b.saves, a.penalties, a.penaltiesScored, a.penaltiesSaved, b.penalties,
                  b.penaltiesScored, b.penaltiesSaved, run.restarts[0], run.restarts[1], run.restarts[2],
                  run.restarts[3], run.restarts[4], run.restarts[5], run.digest.c_str());
    return text;
}

// Gives each run its own clock text, one day and one minute after the run before. Index 40 asks
// for day 41 of January at minute 40, which timegm carries over to the tenth of February at 12:40,
// so the index needs no limit at the month's end.
std::string ClockOfRun(int32_t index) {
    std::tm day = {};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 0;
    day.tm_mday = 1 + index;
    day.tm_hour = 12;
    day.tm_min = index;
    // timegm reads the fields as UTC and gmtime_r turns them back the same way, so the machine's
    // time zone and summer time have no effect on the text.
    const time_t t = timegm(&day);
    std::tm out = {};
    gmtime_r(&t, &out);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &out);
    return text;
}

}  // namespace matches
