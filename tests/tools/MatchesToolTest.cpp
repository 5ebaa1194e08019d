// football-matches: reading the game's end-of-match lines, the plausible
// ranges and a run's own checks, and the tool itself on a few quick matches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/TestPaths.h"
#include "tests/tools/ToolRun.h"
#include "tools/football-matches/MatchLines.h"

namespace {

using matches::MatchFigures;

const char* const kOutput =
    "AI: state GSNORMALPLAY -> GSENDOFMATCH\n"
    "Match digest: 0123456789abcdef0123456789abcdef\n"
    "Match stats: score 2-1\n"
    "Match stats side 0: goals 2; shots 11 (on target 5); passes 210 of 280; fouls 9; yellow cards 2; "
    "red cards 0; corners 4; offsides 3; possession 52.5 %; saves 2\n"
    "Match stats side 1: goals 1; shots 7 (on target 4); passes 150 of 220; fouls 12; yellow cards 1; "
    "red cards 1; corners 6; offsides 1; possession 47.5 %; saves 3\n"
    "Match stats restarts: kick-offs 5; throw-ins 40; goal kicks 14; corners 10; free kicks 21; penalties 1\n"
    "Match stats end: digest 0123456789abcdef0123456789abcdef; AI heap high-water 150000 of 512000 bytes; "
    "blocks at most 300 of 767, 90 live at the end\n";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(MatchesTool, ReadsTheLines) {
    const MatchFigures m = matches::ParseMatchLines(kOutput);
    ASSERT_TRUE(m.complete);
    EXPECT_EQ(m.score[0], 2);
    EXPECT_EQ(m.score[1], 1);
    EXPECT_EQ(m.sides[0].shots, 11);
    EXPECT_EQ(m.sides[0].onTarget, 5);
    EXPECT_EQ(m.sides[0].passesCompleted, 210);
    EXPECT_EQ(m.sides[0].passesTried, 280);
    EXPECT_EQ(m.sides[1].fouls, 12);
    EXPECT_EQ(m.sides[1].redCards, 1);
    EXPECT_EQ(m.sides[1].corners, 6);
    EXPECT_DOUBLE_EQ(m.sides[1].possession, 47.5);
    EXPECT_EQ(m.sides[1].saves, 3);
    EXPECT_EQ(m.restarts[0], 5);
    EXPECT_EQ(m.restarts[5], 1);
    EXPECT_EQ(m.digest, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(m.heapHighWater, 150000u);
    EXPECT_EQ(m.heapSize, 512000u);
    EXPECT_EQ(m.blocksAtMost, 300);
    EXPECT_EQ(m.maxBlocks, 767);
    EXPECT_EQ(m.liveBlocks, 90);
    EXPECT_EQ(m.refusals, 0);
}

// A line missing, cut short or changed is no statistics at all, never a
// half-read match.
TEST(MatchesTool, RefusesBrokenLines) {
    const struct {
        const char* from;
        const char* to;
    } cases[] = {
        {"Match stats: score 2-1\n", ""},
        {"Match stats side 1: goals 1;", "Match stats side 1: goals 1"},
        {"; saves 3\n", "; saves\n"},
        {"; saves 2\n", "; saves 2; extra 4\n"},
        {"penalties 1\n", "\n"},
        {"kick-offs 5; throw-ins", "throw-ins 5; kick-offs"},
        {"digest 0123456789abcdef0123456789abcdef;", "digest 0123;"},
        {", 90 live at the end\n", "\n"},
        {"score 2-1", "score 3-1"},  // the score and the side's goals disagree
    };
    for (const auto& c : cases) EXPECT_FALSE(matches::ParseMatchLines(Replace(kOutput, c.from, c.to)).complete) << c.from;
}

// Twenty matches just like the sample: every range holds.
std::vector<MatchFigures> Plausible() {
    return std::vector<MatchFigures>(20, matches::ParseMatchLines(kOutput));
}

TEST(MatchesTool, RangesHoldForPlausibleMatches) {
    EXPECT_TRUE(matches::CheckRanges(Plausible()).empty());
}

// Each broken range is told, on the mean or on a single match.
TEST(MatchesTool, RangesCatchImplausibleFigures) {
    const struct {
        const char* name;
        void (*spoil)(std::vector<MatchFigures>&);
        const char* fault;
    } cases[] = {
        {"no goals", [](std::vector<MatchFigures>& r) { for (auto& m : r) m.score[0] = m.score[1] = 0; },
         "goals per match: mean"},
        {"14 goals once", [](std::vector<MatchFigures>& r) { r[3].score[0] = 13; }, "goals per match: a match at 14"},
        {"few shots", [](std::vector<MatchFigures>& r) { for (auto& m : r) m.sides[0].shots = m.sides[1].shots = 3; },
         "shots: mean"},
        {"poor passing",
         [](std::vector<MatchFigures>& r) { for (auto& m : r) for (auto& s : m.sides) s.passesTried = 2 * s.passesCompleted; },
         "pass completion %: mean"},
        {"no fouls", [](std::vector<MatchFigures>& r) { for (auto& m : r) for (auto& s : m.sides) s.fouls = 0; },
         "fouls: mean"},
        {"no cards",
         [](std::vector<MatchFigures>& r) { for (auto& m : r) for (auto& s : m.sides) s.yellowCards = s.redCards = 0; },
         "cards per match: mean"},
        {"possession 80 % once",
         [](std::vector<MatchFigures>& r) {
             r[0].sides[0].possession = 80;
             r[0].sides[1].possession = 20;
         },
         "possession %: a match at 20"},
        {"no penalties", [](std::vector<MatchFigures>& r) { for (auto& m : r) m.restarts[5] = 0; },
         "no penalties in any match"},
    };
    for (const auto& c : cases) {
        std::vector<MatchFigures> runs = Plausible();
        c.spoil(runs);
        const std::vector<std::string> faults = matches::CheckRanges(runs);
        ASSERT_EQ(faults.size(), 1u) << c.name;
        EXPECT_EQ(faults[0].rfind(c.fault, 0), 0u) << c.name << ": " << faults[0];
    }
    // A side that tried no pass has no completion, rather than 0 %.
    std::vector<MatchFigures> runs = Plausible();
    runs[0].sides[0].passesCompleted = runs[0].sides[0].passesTried = 0;
    EXPECT_EQ(matches::Values(runs, matches::kPassCompletion).size(), 39u);
}

TEST(MatchesTool, ChecksEachRun) {
    const MatchFigures good = matches::ParseMatchLines(kOutput);
    EXPECT_TRUE(matches::CheckRun(good, 5).empty());
    EXPECT_EQ(matches::CheckRun(good, 1).size(), 1u);
    EXPECT_EQ(matches::CheckRun(MatchFigures(), 5).size(), 1u);
    MatchFigures heavy = good;
    heavy.heapHighWater = 512001;
    EXPECT_EQ(matches::CheckRun(heavy, 5).size(), 1u);
    MatchFigures many = good;
    many.blocksAtMost = 768;
    EXPECT_EQ(matches::CheckRun(many, 5).size(), 1u);
    const MatchFigures refused = matches::ParseMatchLines(
        std::string(kOutput) + "AI marking: a set-piece marker without a target refused for team 1 player 4\n");
    EXPECT_EQ(matches::CheckRun(refused, 5).size(), 1u);
}

TEST(MatchesTool, GivesEachRunItsOwnDay) {
    EXPECT_EQ(matches::ClockOfRun(0), "2026-01-01T12:00:00");
    EXPECT_EQ(matches::ClockOfRun(1), "2026-01-02T12:00:00");
    EXPECT_EQ(matches::ClockOfRun(31), "2026-02-01T12:00:00");
}

// Two quick matches and the first again: their lines read, the first clock
// gives its digest again and the other clock another.
TEST(MatchesTool, PlaysQuickMatches) {
    const std::string out = TempPath("matches-tool.txt");
    std::string err;
    const int status = RunTool(std::string(FOOTBALL_MATCHES_PATH) + " --disc " + test::DiscDir() +
                                   " --match quick --runs 2 --jobs 2 --no-ranges >" + out,
                               err);
    const std::string text = ReadFile(out);
    EXPECT_EQ(status, 0) << text << err;
    EXPECT_NE(text.find("all checks hold"), std::string::npos) << text;
    EXPECT_NE(text.find("again  2026-01-01T12:00:00"), std::string::npos) << text;
    EXPECT_NE(text.find("possession %"), std::string::npos) << text;
}

}  // namespace
