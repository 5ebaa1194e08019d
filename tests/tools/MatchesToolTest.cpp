// football-matches: reading the game's end-of-match lines, the bands of the
// professional game's figures and a run's own checks, and the tool itself on
// a few quick matches.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/MathUtil.h"
#include "tests/common/TestPaths.h"
#include "tests/tools/ToolRun.h"
#include "tools/football-matches/MatchLines.h"

namespace {

using matches::MatchFigures;

// Checks how match statistics are read from a game's output, judged against bands over many
// matches and checked for each run, then runs the football-matches program itself. The sample text
// here feeds most of this: it is parsed as it stands, broken piece by piece to see it refused, and
// copied into twenty matches that are spoiled one figure at a time. Changing a number in it
// therefore shifts expected values in several tests. The clock test needs no sample, and the last
// two tests start the program, the final one with the game's disc data.
const char* const kOutput =
    "AI: state GSNORMALPLAY -> GSENDOFMATCH\n"
    "Match digest: 0123456789abcdef0123456789abcdef\n"
    "Match stats: score 2-1\n"
    "Match stats side 0: goals 2 (own goals 0); shots 13 (on target 6, blocked 3, from outside the area 5); "
    "passes 340 of 420; crosses 20; fouls 9; yellow cards 2; red cards 0; corners 4; offsides 3; "
    "possession 52.5 %; saves 4; penalties 1 (scored 1, saved 0)\n"
    "Match stats side 1: goals 1 (own goals 0); shots 12 (on target 5, blocked 2, from outside the area 4); "
    "passes 300 of 380; crosses 18; fouls 12; yellow cards 2; red cards 1; corners 6; offsides 1; "
    "possession 47.5 %; saves 4; penalties 0 (scored 0, saved 0)\n"
    "Match stats restarts: kick-offs 5; throw-ins 40; goal kicks 14; corners 10; free kicks 21; penalties 1\n"
    "Match stats end: digest 0123456789abcdef0123456789abcdef; AI heap high-water 150000 of 512000 bytes; "
    "blocks at most 300 of 767, 90 live at the end\n";

// Changes the first occurrence only, so the text sought must be long enough to pick the right
// line. A text that is not found fails the test and comes back unchanged, which shows a case that
// no longer fits the sample.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(MatchesTool, ReadsTheLines) {
    const MatchFigures m = matches::ParseMatchLines(kOutput);
    // Stops here if the lines were not read whole, as the figures below would then say nothing
    // about the parsing.
    ASSERT_TRUE(m.complete);
    EXPECT_EQ(m.score[0], 2);
    EXPECT_EQ(m.score[1], 1);
    EXPECT_EQ(m.sides[0].ownGoals, 0);
    EXPECT_EQ(m.sides[0].shots, 13);
    EXPECT_EQ(m.sides[0].onTarget, 6);
    EXPECT_EQ(m.sides[0].blocked, 3);
    EXPECT_EQ(m.sides[0].fromOutside, 5);
    EXPECT_EQ(m.sides[0].passesCompleted, 340);
    EXPECT_EQ(m.sides[0].passesTried, 420);
    EXPECT_EQ(m.sides[0].crosses, 20);
    EXPECT_EQ(m.sides[0].penalties, 1);
    EXPECT_EQ(m.sides[0].penaltiesScored, 1);
    EXPECT_EQ(m.sides[0].penaltiesSaved, 0);
    EXPECT_EQ(m.sides[1].fouls, 12);
    EXPECT_EQ(m.sides[1].redCards, 1);
    EXPECT_EQ(m.sides[1].corners, 6);
    EXPECT_DOUBLE_EQ(m.sides[1].possession, 47.5);
    EXPECT_EQ(m.sides[1].saves, 4);
    // Restarts are indexed in the order of their line: 0 is kick-offs, 1 is throw-ins and 5 is
    // penalties. The band tests below rely on the same places.
    EXPECT_EQ(m.restarts[0], 5);
    EXPECT_EQ(m.restarts[5], 1);
    EXPECT_EQ(m.digest, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(m.heapHighWater, 150000u);
    EXPECT_EQ(m.heapSize, 512000u);
    EXPECT_EQ(m.blocksAtMost, 300);
    EXPECT_EQ(m.maxBlocks, 767);
    EXPECT_EQ(m.liveBlocks, 90);
    // Refusals come from a separate kind of line that the sample lacks, so the count has to stay
    // at zero.
    EXPECT_EQ(m.refusals, 0);
}

// A line missing, cut short or changed is no statistics at all, never a
// half-read match.
TEST(MatchesTool, RefusesBrokenLines) {
    // Each case makes one change to a sample that is otherwise whole. The swapped kick-offs and
    // throw-ins keep every word and number, so the order of the fields counts, and the added
    // "extra 4" shows that text after the last field is refused too. Some search texts carry a
    // line end or a semicolon to reach the right place: "penalties 1" followed by a line end is
    // found only in the restarts line, not in that of side 0.
    const struct {
        const char* from;
        const char* to;
    } cases[] = {
        {"Match stats: score 2-1\n", ""},
        {"Match stats side 1: goals 1 (own goals 0);", "Match stats side 1: goals 1;"},
        {"(on target 6, blocked 3, from outside the area 5)", "(on target 6)"},
        {"saved 0)\nMatch stats side 1", "saved)\nMatch stats side 1"},
        {"(scored 1, saved 0)\n", "(scored 1, saved 0); extra 4\n"},
        {"crosses 18; ", ""},
        {"penalties 1\n", "\n"},
        {"kick-offs 5; throw-ins", "throw-ins 5; kick-offs"},
        {"digest 0123456789abcdef0123456789abcdef;", "digest 0123;"},
        {", 90 live at the end\n", "\n"},
        {"score 2-1", "score 3-1"},  // the score and the side's goals disagree
    };
    for (const auto& c : cases) EXPECT_FALSE(matches::ParseMatchLines(Replace(kOutput, c.from, c.to)).complete) << c.from;
}

// Twenty matches like the sample, a quarter of their penalties saved: every
// band holds.
std::vector<MatchFigures> Usual() {
    // The copies are identical before the loop. It changes matches 0, 4, 8, 12 and 16, which makes
    // 5 saved penalties out of 20, or 25 %. Scored and saved are changed together so that they
    // still add up to the one penalty taken.
    std::vector<MatchFigures> runs(20, matches::ParseMatchLines(kOutput));
    for (size_t i = 0; i < runs.size(); i += 4) {
        runs[i].sides[0].penaltiesScored = 0;
        runs[i].sides[0].penaltiesSaved = 1;
    }
    return runs;
}

TEST(MatchesTool, BandsHoldForUsualMatches) {
    const std::vector<std::string> faults = matches::CheckBands(Usual());
    // The message is evaluated only when the check fails, so faults[0] is not read from an empty
    // list.
    EXPECT_TRUE(faults.empty()) << faults[0];
    const std::vector<matches::Verdict> verdicts = matches::JudgeBands(Usual());
    ASSERT_EQ(verdicts.size(), matches::Bands().size());
    // The table prints each figure measured, the usual value and the band.
    const std::string table = matches::BandTable(verdicts);
    // The rows follow from the sample: 5 and 4 shots from outside out of 13 and 12, over twenty
    // matches, give 180 of 500, or 36.0 %. Means show their lowest and highest match in brackets,
    // shares show their counts. The spaces are part of the text sought, so a change to the column
    // widths must be made here as well.
    for (const char* row : {"goals per match                      3.00 (3 to 3)",
                            "shots from outside the area, %       36.0 % (180 of 500)",
                            "penalties saved, %                   25.0 % (5 of 20)",
                            "throw-ins per match                  40.00 (40 to 40)"})
        EXPECT_NE(table.find(row), std::string::npos) << row << "\n" << table;
    EXPECT_EQ(table.find("OUTSIDE"), std::string::npos) << table;
}

// A rare event's count is judged against the counts its usual rate gives
// with 2.5 % chance in either tail.
TEST(MatchesTool, RareSharesKeepToTheBinomialTails) {
    // With 5 trials at 0.22, no event at all has a chance of about 29 %, so the low end is 0; four
    // or more have about 1 % and three or more about 7 %, so the high end is 3. With 20 trials,
    // none has only about 0.7 %, which lifts the low end to 1. No trials leave 0 to 0.
    const struct {
        int32_t n;
        double rate;
        int32_t low, high;
    } cases[] = {{27, 0.22, 2, 10}, {20, 0.22, 1, 8}, {5, 0.22, 0, 3}, {60, 0.03, 0, 5}, {0, 0.22, 0, 0}};
    for (const auto& c : cases) {
        // No expected bound is negative, so a bound that BinomialBand left unset would show up as
        // -1.
        int32_t low = -1, high = -1;
        matches::BinomialBand(c.n, c.rate, low, high);
        EXPECT_EQ(low, c.low) << c.n << " at " << c.rate;
        EXPECT_EQ(high, c.high) << c.n << " at " << c.rate;
    }
}

// Each figure outside its band is told, once.
TEST(MatchesTool, BandsCatchFiguresOfAnotherGame) {
    using Runs = std::vector<MatchFigures>;
    // A case must push one figure out of its band and leave the others inside, so related fields
    // move together. Cutting the shots to 3 a side also sets those from outside to 1, which keeps
    // that share at 33.3 %. One save a side gives 2 of 11 shots on target, or 18.2 %. The case
    // without penalties clears only the restart count and leaves the sides' own penalties at 1, so
    // its fault has to come from the restarts.
    const struct {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything; all they
        // may change is the list passed in.
        void (*spoil)(Runs&);
        const char* fault;
    } cases[] = {
        {"no goals", [](Runs& r) { for (auto& m : r) for (auto& s : m.sides) s.goals = 0, m.score[0] = m.score[1] = 0; },
         "goals per match: 0.00"},
        {"own goals in 8 of 20", [](Runs& r) { for (int i = 0; i < 8; ++i) r[size_t(i)].sides[1].ownGoals = 1; },
         "own goals, % of goals: 13.3 % (8 of 60)"},
        {"blocked shots left out",
         [](Runs& r) { for (auto& m : r) for (auto& s : m.sides) s.shots = 3, s.fromOutside = 1; },
         "shots per match, blocked included: 6.00"},
        {"none from distance", [](Runs& r) { for (auto& m : r) for (auto& s : m.sides) s.fromOutside = 0; },
         "shots from outside the area, %: 0.0 %"},
        {"keepers let them in", [](Runs& r) { for (auto& m : r) for (auto& s : m.sides) s.saves = 1; },
         "on-target shots saved, %: 18.2 %"},
        {"no penalty saved", [](Runs& r) { for (auto& m : r) m.sides[0].penaltiesSaved = 0; },
         "penalties saved, %: 0.0 % (0 of 20)"},
        {"poor passing", [](Runs& r) { for (auto& m : r) for (auto& s : m.sides) s.passesTried = 2 * s.passesCompleted; },
         "pass completion, %: 50.0 %"},
        {"few crosses", [](Runs& r) { for (auto& m : r) for (auto& s : m.sides) s.crosses = 8; },
         "crosses per match: 16.00"},
        {"few fouls", [](Runs& r) { for (auto& m : r) for (auto& s : m.sides) s.fouls = 3; }, "fouls per match: 6.00"},
        {"no bookings", [](Runs& r) { for (auto& m : r) for (auto& s : m.sides) s.yellowCards = 0; },
         "yellow cards per match: 0.00"},
        {"few corners", [](Runs& r) { for (auto& m : r) for (auto& s : m.sides) s.corners = 2; },
         "corners per match: 4.00"},
        {"no offsides", [](Runs& r) { for (auto& m : r) for (auto& s : m.sides) s.offsides = 0; },
         "offsides per match: 0.00"},
        {"the ball out all the time", [](Runs& r) { for (auto& m : r) m.restarts[1] = 76; },
         "throw-ins per match: 76.00"},
        {"possession 80 % once",
         [](Runs& r) {
             // Both sides are set so that the match still adds up to 100 %. One match in twenty is
             // enough, because this band looks at every side's value and not at the mean.
             r[0].sides[0].possession = 80;
             r[0].sides[1].possession = 20;
         },
         "possession, % of every side: 20.0 to 80.0 %"},
        {"no penalties", [](Runs& r) { for (auto& m : r) m.restarts[5] = 0; }, "no penalties in any match"},
    };
    for (const auto& c : cases) {
        // Each case starts from fresh matches, otherwise the damage of one would add faults to the
        // next.
        Runs runs = Usual();
        c.spoil(runs);
        const std::vector<std::string> faults = matches::CheckBands(runs);
        // Exactly one fault shows that the other bands still hold. The message guards against an
        // empty list, since a case that raises no fault fails here too.
        ASSERT_EQ(faults.size(), 1u) << c.name << ": " << (faults.empty() ? "" : faults[0]);
        // Searching backwards from position 0 can match only at the very start, so the fault must
        // begin with the figure's name and value; what follows is left free.
        EXPECT_EQ(faults[0].rfind(c.fault, 0), 0u) << c.name << ": " << faults[0];
    }
    // A side that tried no pass has no completion, rather than 0 %.
    Runs runs = Usual();
    runs[0].sides[0].passesCompleted = runs[0].sides[0].passesTried = 0;
    // Twenty matches with two sides give 40 values, and the side without passes drops out, leaving
    // 39. Counting it as 0 % would pull the mean down.
    EXPECT_EQ(matches::Values(runs, matches::kPassCompletion).size(), 39u);
}

TEST(MatchesTool, ChecksEachRun) {
    const MatchFigures good = matches::ParseMatchLines(kOutput);
    EXPECT_TRUE(matches::CheckRun(good, 5).empty());
    // The same match that passes with 5 gets one fault with 1, so the result depends on the second
    // argument as well as on the figures.
    EXPECT_EQ(matches::CheckRun(good, 1).size(), 1u);
    // Figures that were never read give a single fault, not one for each empty field.
    EXPECT_EQ(matches::CheckRun(MatchFigures(), 5).size(), 1u);
    MatchFigures heavy = good;
    // One byte more than the 512000 the sample states as the heap's size, the smallest value that
    // is over the limit.
    heavy.heapHighWater = 512001;
    EXPECT_EQ(matches::CheckRun(heavy, 5).size(), 1u);
    MatchFigures many = good;
    // Likewise one block above the sample's limit of 767.
    many.blocksAtMost = 768;
    EXPECT_EQ(matches::CheckRun(many, 5).size(), 1u);
    // The refusal line is added after complete statistics, so the one fault expected below comes
    // from that line and not from a failed reading.
    const MatchFigures refused = matches::ParseMatchLines(
        std::string(kOutput) + "AI marking: a set-piece marker without a target refused for team 1 player 4\n");
    EXPECT_EQ(matches::CheckRun(refused, 5).size(), 1u);
    // A match that stalled (nobody went for a loose ball) fails, however
    // its figures read.
    const MatchFigures stalled =
        matches::ParseMatchLines(std::string(kOutput) + "AI: ball untouched in play for 30 s at (20.5, 28.8)\n");
    EXPECT_EQ(stalled.stalls, 1);
    EXPECT_EQ(matches::CheckRun(stalled, 5).size(), 1u);
}

// Each run has its own day, and a minute more than the run before: the game
// seeds its draws from the clock's fields with a 28-day month, so the 29th
// of January and the 1st of February would otherwise play one match.
TEST(MatchesTool, GivesEachRunItsOwnDayAndItsOwnDraws) {
    EXPECT_EQ(matches::ClockOfRun(0), "2026-01-01T12:00:00");
    EXPECT_EQ(matches::ClockOfRun(1), "2026-01-02T12:01:00");
    // Thirty-one days after the 1st of January is the 1st of February, and 31 minutes after 12:00
    // is 12:31. With 28-day months the 29th of January and the 1st of February both count as day
    // 29, so it is the minutes, 12:28 against 12:31, that keep these two runs apart.
    EXPECT_EQ(matches::ClockOfRun(31), "2026-02-01T12:31:00");
    std::set<uint32_t> seeds;
    // At a day for each run, a thousand runs reach into a third year, so the ends of months and
    // years are covered as well.
    for (int32_t run = 0; run < 1000; ++run) {
        const std::string clock = matches::ClockOfRun(run);
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        // All six fields must be read; fields left at zero would build a wrong record and make the
        // seeds compared below meaningless.
        ASSERT_EQ(std::sscanf(clock.c_str(), "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour, &minute, &second), 6);
        // Puts the tens in the upper four bits and the units in the lower four, so 26 becomes
        // 0x26. This holds for 0 to 99, which is why the year is cut to its last two digits.
        auto bcd = [](int v) { return uint8_t((v / 10) << 4 | (v % 10)); };
        // The clock's fields go in from seconds up to year, with bytes 0 and 4 left at zero. The
        // order matters, as the seed is drawn from this record.
        const uint8_t record[8] = {0, bcd(second), bcd(minute), bcd(hour), 0, bcd(day), bcd(month), bcd(year % 100)};
        // Inserting a seed that is already in the set reports false, so a repeat fails at the
        // later of the two runs.
        EXPECT_TRUE(seeds.insert(MathUtil::SeedFromRtcRecord(record)).second) << "run " << run << " at " << clock;
    }
}

// The help states every band.
TEST(MatchesTool, HelpStatesTheBands) {
    const std::string out = TempPath("matches-help.txt");
    std::string err;
    ASSERT_EQ(RunTool(std::string(FOOTBALL_MATCHES_PATH) + " --help >" + out, err), 0) << err;
    const std::string help = ReadFile(out);
    // The names come from the band list itself, so a band added there without a help text fails
    // here with no change to the test.
    for (const matches::Band& band : matches::Bands())
        EXPECT_NE(help.find(band.name), std::string::npos) << band.name << " in\n" << help;
    const size_t fouls = help.find("fouls per match");
    ASSERT_NE(fouls, std::string::npos);
    // Cuts out the fouls row alone, so the figures sought below cannot be found in another band's
    // row. If no line end follows, the length is far too large and substr stops at the end of the
    // text.
    const std::string line = help.substr(fouls, help.find('\n', fouls) - fouls);
    EXPECT_NE(line.find("usual about 22"), std::string::npos) << line;
    EXPECT_NE(line.find("band mean 18 to 26"), std::string::npos) << line;
}

// Two quick matches and the first again: their lines read, the first clock
// gives its digest again and the other clock another.
TEST(MatchesTool, PlaysQuickMatches) {
    const std::string out = TempPath("matches-tool.txt");
    std::string err;
    // The status is kept and judged only after the output is read, so that a failure can show what
    // the tool printed as well as its errors.
    const int status = RunTool(std::string(FOOTBALL_MATCHES_PATH) + " --disc " + test::DiscDir() +
                                   " --match quick --runs 2 --jobs 2 --no-bands >" + out,
                               err);
    const std::string text = ReadFile(out);
    EXPECT_EQ(status, 0) << text << err;
    EXPECT_NE(text.find("all checks hold"), std::string::npos) << text;
    // The repeated match carries the clock of run 0, the same one ClockOfRun gives for it above.
    EXPECT_NE(text.find("again  2026-01-01T12:00:00"), std::string::npos) << text;
    EXPECT_NE(text.find("possession %"), std::string::npos) << text;
    // Two short matches judge the tool, not the football: the bands are
    // printed but not enforced.
    EXPECT_NE(text.find("fouls per match"), std::string::npos) << text;
    EXPECT_NE(text.find("(not enforced)"), std::string::npos) << text;
}

}  // namespace
