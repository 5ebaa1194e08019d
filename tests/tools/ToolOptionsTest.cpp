// Every tool's command line: --help prints the usage, every option in it, on
// standard output and succeeds; a number out of range is a bad option; and
// football-stats reads the disc through its pack as the game does.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/TestPaths.h"
#include "tests/tools/ToolRun.h"

namespace {

// The game's executable comes from a path the build defines. Other tools sit in a folder of their
// own name under the build directory, so "mkpack" gives tools/mkpack/mkpack there, and a tool laid
// out that way needs no case of its own.
std::string ToolPath(const std::string& name) {
    if (name == "football") return FOOTBALL_GAME_PATH;
    return test::BuildDir() + "/tools/" + name + "/" + name;
}

// The usage lines: "usage: ..." and the lines indented under it, up to the
// option table ("  --...") or the first other line.
std::string Synopsis(const std::string& help) {
    std::istringstream in(help);
    std::string synopsis;
    // rfind with position 0 can match only at the start of the line, so it is a "starts with"
    // test. The seven spaces are as wide as "usage: ", which takes in continuation lines aligned
    // under the first one, while a table row indented by two spaces ends the loop. Help that opens
    // with some other line gives an empty synopsis, and then no option is found in it.
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("usage: ", 0) != 0 && line.rfind("       ", 0) != 0) break;
        synopsis += line + "\n";
    }
    return synopsis;
}

// Whether the text holds the option as a word of its own ("[--timeout S]",
// "--help", "-o OUT").
bool HoldsWord(const std::string& text, const std::string& word) {
    // A hit inside a longer word does not end the search. Looking for "--season" in "[--seasons N]
    // [--season FILE]" first lands on "--seasons", where the next character is "s", and goes on
    // from one character further to the second option.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        // Both ends of the text count as blanks, so a word that opens or closes it still matches.
        const char before = at == 0 ? ' ' : text[at - 1];
        const char after = at + word.size() < text.size() ? text[at + word.size()] : ' ';
        // The two sets differ: a newline may follow the word but not come before it, so a word at
        // the very start of a later line does not count. The usage lines are indented, which puts
        // a blank there.
        if (std::string(" [|").find(before) != std::string::npos &&
            std::string(" ]|\n").find(after) != std::string::npos)
            return true;
    }
    return false;
}

// The table says what each tool's help must hold at least. An option that is in the help but not
// in its row goes unnoticed, so a new option is checked only once it is added here.
TEST(ToolOptions, HelpSucceedsAndListsEveryOption) {
    const struct {
        const char* tool;
        bool hostStyle;  // the game: "[host options]" in the synopsis, the options in a table below
        std::vector<const char*> options;
    } cases[] = {
        {"football", true,
         {"--disc", "--pads", "--clock", "--memcard", "--frames", "--match", "--log", "--trace", "--shots", "--help"}},
        {"animtool", false, {"hir", "taf", "dump", "--clip", "--help"}},
        {"dmatrace", false, {"--help"}},
        {"football-ball", false, {"DISC_DIR", "--help"}},
        {"football-ballplay", false, {"--scene", "--help"}},
        {"football-matches", false,
         {"--runs", "--jobs", "--match", "--football", "--disc", "--timeout", "--no-bands", "--help"}},
        {"football-motion", false, {"SCRIPT", "--help"}},
        {"football-season", false,
         {"--disc", "--season", "--year", "--human", "--seed", "--setup-only", "--bid", "--listed",
          "--scripted-career", "--seasons", "--days", "--help"}},
        {"football-stats", false, {"DISC_DIR", "DIVISION", "--help"}},
        {"grouptool", false, {"build", "dump", "--help"}},
        {"mkart", false, {"--then", "--help"}},
        {"mkchunk", false, {"--help"}},
        {"mkcoll", false, {"--help"}},
        {"mkcommentary", false, {"--tones", "--force", "--help"}},
        {"mkknow", false, {"--help"}},
        {"mkmovie", false, {"--help"}},
        {"mkpss", false, {"--help"}},
        {"mkpack", false, {"--iop", "--prefix1", "--prefix2", "--short-entries", "--list", "-o", "--help"}},
        {"mkprim", false, {"--texture", "--then", "--help"}},
        {"mksym", false, {"dump", "--then", "--help"}},
        {"mkvam", false, {"--dump", "--then", "--help"}},
        {"mkcurves", false, {"--dump", "--then", "--help"}},
        {"mkact", false, {"--colours", "--strip", "--list", "--help"}},
        {"mkbmp", false, {"--bits", "--plain", "--indexed", "--palette", "--list", "--help"}},
        {"mkheads", false, {"WORKDIR", "MANAGERDIR", "--meshes", "--help"}},
        {"mkssm", false, {"--list", "--then", "--help"}},
        {"mkhsm", false, {"--list", "--then", "--help"}},
        {"mklyr", false, {"--help"}},
        {"mkpim", false, {"--format", "--clut16", "--mips", "--ta0", "--ta1", "--then", "--help"}},
        {"mkworld", false, {"--help"}},
        {"soundbank", false, {"build", "fill", "--force", "--packs", "--map", "--help"}},
        {"nnfit", false, {"--disc", "--fps", "--seed", "--force", "--help"}},
        {"rsc", false, {"--help"}},
        {"xmlc", false, {"--then", "--help"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        const std::string out = TempPath(std::string(c.tool) + "-help.txt");
        std::string err;
        EXPECT_EQ(RunTool(ToolPath(c.tool) + " --help >" + out, err), 0);
        // Help that was asked for is output and not an error, so standard error must stay empty.
        EXPECT_EQ(err, "");
        const std::string help = ReadFile(out);
        // The name must follow "usage: " at the very start of the help. The blank after it keeps a
        // longer name with the same beginning from passing.
        EXPECT_EQ(help.rfind(std::string("usage: ") + c.tool + " ", 0), 0u) << help;
        // For the tools an option described only in the table below the usage lines is a failure;
        // the game may list its options in either place.
        const std::string listed = c.hostStyle ? help : Synopsis(help);
        for (const char* option : c.options)
            EXPECT_TRUE(HoldsWord(listed, option)) << option << " in\n" << listed;
    }
}

// The limits are tried just past their edge as well as far beyond it: 9223372036854775808 is 2^63,
// one more than a signed 64-bit number holds, and 4294967296 is 2^32, one more than an unsigned
// 32-bit seed holds. Values such as "3x" and "50x" start with a good number, so a reader that
// stops at the first bad character and accepts the rest would fail here.
TEST(ToolOptions, NumbersOutOfRangeAreBadOptions) {
    // Too large for 64 bits, so the conversion itself overflows before any range can be compared.
    const std::string huge = "99999999999999999999999";
    const struct {
        std::string command;
        // The game and football-season report a bad option with 64, the other tools in the table
        // with 2.
        int status;
        // Looked for anywhere in standard error, so the text around it may change without breaking
        // the test.
        std::string message;
    } cases[] = {
        {ToolPath("football") + " --frames " + huge, 64, "--frames wants a count of frames, not " },
        {ToolPath("football") + " --frames=9223372036854775808", 64, "--frames wants a count of frames"},
        {ToolPath("football-matches") + " --runs " + huge, 2, "usage: football-matches"},
        {ToolPath("football-matches") + " --timeout 0", 2, "usage: football-matches"},
        {ToolPath("football-stats") + " " + test::DiscDir() + " " + huge, 2, "DIVISION is a division's number"},
        {ToolPath("football-season") + " --seasons " + huge, 64, "--seasons " + huge + ": not a whole number from 1 to 200"},
        {ToolPath("football-season") + " --seasons 3x", 64, "--seasons 3x: not a whole number"},
        {ToolPath("football-season") + " --seasons 0", 64, "--seasons 0: not a whole number from 1 to 200"},
        {ToolPath("football-season") + " --seed 4294967296 --seasons 1", 64, "--seed 4294967296: not a whole number"},
        {ToolPath("football-season") + " --year 2070 --seasons 1", 64, "--year 2070: not a whole number from 1901 to 2069"},
        {ToolPath("football-season") + " --scripted-career " + huge, 64, "--scripted-career"},
        {ToolPath("football-season") + " --bid 70000 3 100", 64, "--bid PLAYER 70000"},
        {ToolPath("football-season") + " --bid 5 3 70x%", 64, "--bid AMOUNT% 70x"},
        {ToolPath("football-season") + " --bid 5 3 " + huge, 64, "--bid AMOUNT " + huge},
        {ToolPath("mkpim") + " --mips " + huge + " in.png out.pim", 2, "usage: mkpim"},
        {ToolPath("mkbmp") + " --indexed 300 in.png out.bmp", 2, "usage: mkbmp"},
        {ToolPath("mkbmp") + " --bits 4 --indexed 17 in.png out.bmp", 2, "usage: mkbmp"},
        {ToolPath("nnfit") + " --disc /nonexistent --seed 4294967296", 2, "usage: nnfit"},
        {ToolPath("nnfit") + " --disc /nonexistent --fps 50x", 2, "usage: nnfit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::string err;
        // RunTool adds its own redirection of standard error to the end of the command, so only
        // standard output is sent away here.
        EXPECT_EQ(RunTool(c.command + " >/dev/null", err), c.status) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

TEST(ToolOptions, StatsToolReadsTheDiscThroughItsPack) {
    // The disc holds its stats files only inside the pack.
    ASSERT_FALSE(std::filesystem::exists(test::DiscDir() + "/stats/divisions.txt"));
    const std::string stats = ToolPath("football-stats");
    // Both successful runs write to this one file, so the first listing has to be read into a
    // string before the second run replaces it.
    const std::string out = TempPath("stats.txt");
    std::string err;
    ASSERT_EQ(RunTool(stats + " " + test::DiscDir() + " >" + out, err), 0) << err;
    const std::string divisions = ReadFile(out);
    // A line of the listing is the division's number, two blanks, its name and then the count of
    // teams in brackets. The name is cut out by these positions further down.
    EXPECT_NE(divisions.find("0  "), std::string::npos) << divisions;
    EXPECT_NE(divisions.find("1  "), std::string::npos) << divisions;
    EXPECT_NE(divisions.find(" teams)\n"), std::string::npos) << divisions;

    ASSERT_EQ(RunTool(stats + " " + test::DiscDir() + " 0 >" + out, err), 0) << err;
    const std::string division = ReadFile(out);
    // The expected heading is the name of the first division listed: skip the three characters of
    // "0  " and stop before " (". From "0  North (20 teams)" the bracket is found at 8, so five
    // characters are taken and the output must begin with "North" on a line of its own. This holds
    // only while division 0 is listed first.
    EXPECT_EQ(division.rfind(divisions.substr(3, divisions.find(" (") - 3) + "\n", 0), 0u) << division;
    EXPECT_NE(division.find(" rating "), std::string::npos);
    EXPECT_NE(division.find("#1  GK "), std::string::npos) << division;

    // 99 is a readable number with no division behind it, so the status is 1, unlike the 2 given
    // for a number that cannot be read.
    EXPECT_EQ(RunTool(stats + " " + test::DiscDir() + " 99 >/dev/null", err), 1);
    EXPECT_NE(err.find("football-stats: no division 99"), std::string::npos) << err;

    // A directory that is no disc: the stop names the pack it looked for.
    const std::string empty = TempPath("no-disc");
    // The directory has to exist and be empty, so that the missing pack is what stops the tool.
    std::filesystem::create_directories(empty);
    EXPECT_EQ(RunTool(stats + " " + empty + " >/dev/null", err), 1);
    EXPECT_NE(err.find("pack_ee.pak"), std::string::npos) << err;
    // The name holds the process id, so later runs would not reuse the directory and each would
    // leave one behind.
    std::filesystem::remove_all(empty);
}

}  // namespace
