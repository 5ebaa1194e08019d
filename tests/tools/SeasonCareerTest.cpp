// football-season plays whole seasons of the sample career headless: the same
// seed gives the same run, promotion and relegation carry clubs between the
// divisions from one season to the next, and the transfer days move players
// between the clubs every season.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/common/TestPaths.h"
#include "tests/tools/ToolRun.h"

namespace season_career_test {

std::string Career(const char* seed, const std::string& out, const std::string& options = "--seasons 3") {
    std::string err;
    const std::string command = std::string(FOOTBALL_SEASON_PATH) + " --disc " + test::DiscDir() + " " + options +
                                " --seed " + seed + " >" + out;
    EXPECT_EQ(RunTool(command, err), 0) << err;
    return ReadFile(out);
}

std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The clubs of one competition in one season's block, in their printed order
// (a played league's table, or a ranked competition's list).
std::vector<std::string> Clubs(const std::string& season, const std::string& competition) {
    std::vector<std::string> clubs;
    std::istringstream in(season);
    bool inside = false, ranked = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Competition ", 0) == 0 || line.rfind("  ", 0) != 0) {
            inside = line.rfind(competition, 0) == 0;
            ranked = false;
            continue;
        }
        if (!inside) continue;
        if (line == "  ranked, not played:") {
            ranked = true;
        } else if (ranked) {
            // A ranked club's row holds its place and name, no match figures.
            EXPECT_TRUE(line.size() > 5 && line[3] >= '0' && line[3] <= '9') << line;
            clubs.push_back(line.substr(5));
        } else if (line.size() > 30 && line[3] >= '0' && line[3] <= '9' && line.rfind("  table", 0) != 0) {
            clubs.push_back(Trim(line.substr(5, 24)));
        }
    }
    return clubs;
}

std::vector<std::string> Seasons(const std::string& text) {
    std::vector<std::string> seasons;
    for (size_t at = text.find("\nSeason "); at != std::string::npos;) {
        const size_t next = text.find("\nSeason ", at + 1);
        seasons.push_back(text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next;
    }
    return seasons;
}

bool Holds(const std::vector<std::string>& clubs, const std::string& club) {
    for (const std::string& c : clubs)
        if (c == club) return true;
    return false;
}

std::string Digest(const std::string& text) {
    const size_t at = text.rfind("Digest: ");
    return at == std::string::npos ? "" : text.substr(at + 8, 32);
}

TEST(SeasonCareerTest, ThreeSeasonsRepeatAndCarryClubsBetweenTheDivisions) {
    const std::string first = Career("7", TempPath("career7a.out"));
    const std::string again = Career("7", TempPath("career7b.out"));
    const std::string other = Career("8", TempPath("career8.out"));
    ASSERT_EQ(Digest(first).size(), 32u) << first;
    EXPECT_EQ(first, again);
    EXPECT_NE(Digest(first), Digest(other));

    const std::vector<std::string> seasons = Seasons("\n" + first);
    ASSERT_EQ(seasons.size(), 3u) << first;
    for (size_t s = 0; s + 1 < seasons.size(); ++s) {
        const auto top = Clubs(seasons[s], "Competition 0:");
        const auto second = Clubs(seasons[s], "Competition 1:");
        ASSERT_EQ(top.size(), 10u) << seasons[s];
        ASSERT_EQ(second.size(), 10u) << seasons[s];
        const auto nextTop = Clubs(seasons[s + 1], "Competition 0:");
        const auto nextSecond = Clubs(seasons[s + 1], "Competition 1:");
        EXPECT_TRUE(Holds(nextTop, second[0])) << "season " << s << ": champion " << second[0];
        EXPECT_TRUE(Holds(nextSecond, top[8])) << "season " << s << ": " << top[8];
        EXPECT_TRUE(Holds(nextSecond, top[9])) << "season " << s << ": " << top[9];
    }
    // Every season has its transfer days: dozens of moves, their count and
    // fees, the listings and the human club's finances.
    for (const std::string& season : seasons) {
        const size_t at = season.find("Transfers:\n");
        ASSERT_NE(at, std::string::npos) << season;
        int lines = 0;
        std::istringstream in(season.substr(at + 11));
        std::string line;
        while (std::getline(in, line) && line.rfind("  day ", 0) == 0) ++lines;
        EXPECT_GE(lines, 24);
        EXPECT_EQ(line.rfind("  " + std::to_string(lines) + " transfers, ", 0), 0u) << line;
        EXPECT_NE(season.find("\nListed players: "), std::string::npos);
        EXPECT_NE(season.find("\nFinances of "), std::string::npos);
        // Every side of every simulated fixture fielded eleven players fit
        // and free to play.
        const size_t lineups = season.find("\nLine-ups: ");
        ASSERT_NE(lineups, std::string::npos) << season;
        const std::string check = season.substr(lineups + 1, season.find('\n', lineups + 1) - lineups - 1);
        EXPECT_GT(std::stoi(check.substr(10)), 200) << check;
        EXPECT_NE(check.find(", 0 empty starting slots, 0 unavailable players fielded"), std::string::npos) << check;
        // Money in the report is text a terminal shows.
        EXPECT_EQ(season.find('?'), std::string::npos) << season;
    }
}

TEST(SeasonCareerTest, ACompetitionWithoutAHumanClubIsRankedNotPlayed) {
    // Only a club of the top division is human: the second division is
    // ranked by rating, with no match behind its order.
    const std::string text = Career("3", TempPath("ranked.out"), "--seasons 1 --human 4");
    const std::vector<std::string> seasons = Seasons("\n" + text);
    ASSERT_EQ(seasons.size(), 1u) << text;
    const size_t at = text.find("Competition 1: ");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.compare(text.find('\n', at) + 1, 22, "  ranked, not played:\n"), 0) << text.substr(at, 200);
    EXPECT_EQ(Clubs(seasons[0], "Competition 1:").size(), 10u);
    EXPECT_EQ(Clubs(seasons[0], "Competition 0:").size(), 10u);
}

TEST(SeasonCareerTest, BadInputsAndABidThatMeetsItsShareOfTheValue) {
    const std::string tool = std::string(FOOTBALL_SEASON_PATH) + " --disc " + test::DiscDir();
    std::string err;
    for (const char* human : {"999", "-1", "4x"}) {
        EXPECT_EQ(RunTool(tool + " --seasons 1 --human " + human + " >/dev/null", err), 64) << human;
        EXPECT_NE(err.find(std::string("--human ") + human + ": no such club (clubs 0-"), std::string::npos) << err;
    }
    // 70 % of the value, rounded up to a whole unit.
    const std::string out = TempPath("bid.out");
    ASSERT_EQ(RunTool(tool + " --bid 48 7 70% >" + out, err), 0) << err;
    const std::string text = ReadFile(out);
    const size_t bid = text.find("Bid of "), value = text.find(", value ");
    ASSERT_NE(bid, std::string::npos) << text;
    ASSERT_NE(value, std::string::npos) << text;
    const unsigned long long amount = std::stoull(text.substr(bid + 7)), worth = std::stoull(text.substr(value + 8));
    EXPECT_NE(worth * 70 % 100, 0u) << "choose a player whose value has no exact 70 %";
    EXPECT_GE(amount * 100, worth * 70) << text;
    EXPECT_LT((amount - 1) * 100, worth * 70) << text;
}

}  // namespace season_career_test
