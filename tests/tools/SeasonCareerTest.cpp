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

namespace {

std::string Career(const char* seed, const std::string& out) {
    std::string err;
    const std::string command = std::string(FOOTBALL_SEASON_PATH) + " --disc " + test::DiscDir() +
                                " --seasons 3 --seed " + seed + " >" + out;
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
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Competition ", 0) == 0) {
            inside = line.rfind(competition, 0) == 0;
            continue;
        }
        if (!inside) continue;
        if (line.rfind("  ranked:", 0) == 0) {
            std::istringstream items(line.substr(9));
            for (std::string item; std::getline(items, item, ';');) {
                item = Trim(item);
                if (item.empty()) continue;
                clubs.push_back(item.substr(item.find(' ') + 1));
            }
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
    }
}

}  // namespace
