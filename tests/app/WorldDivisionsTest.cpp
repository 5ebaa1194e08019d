// The world's divisions the friendly's team select offers: the disc's list
// read over the stats database, and a clear message for a malformed line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/WorldDivisions.h"
#include "data/StatsDatabase.h"
#include "tests/common/SampleDisc.h"

namespace world_divisions_test {

TEST(WorldDivisions, TheDiscListsTheSampleLeaguesOverTeamsOfTheWorld) {
    test::SampleDisc::Mount();
    // The database is global and may already be filled by an earlier test, so the data set is
    // selected and loaded only when it holds no teams.
    if (gStatsDatabase.NumTeams() == 0) {
        gStatsDatabase.SelectDataSet(0, 1);
        gStatsDatabase.LoadDataForOutgame();
    }
    const std::vector<WorldDivision> divisions = LoadWorldDivisions();
    ASSERT_EQ(divisions.size(), 4u);
    EXPECT_EQ(divisions[0].name, "Valdorian First Division");
    EXPECT_EQ(divisions[0].teams.size(), 12u);
    EXPECT_EQ(divisions[0].teams.front(), 0);
    EXPECT_EQ(divisions[3].name, "International Sides");
    for (const WorldDivision& d : divisions)
        for (int team : d.teams) EXPECT_FALSE(gStatsDatabase.GetTeamTeamName(int16_t(team)).Empty()) << team;
}

TEST(WorldDivisions, ParsesNamesAndTeamsAndRefusesWhatIsNotADivision) {
    std::vector<WorldDivision> out;
    std::string error;
    // The text mixes a comment, a CRLF ending, an empty line, a line of blanks and a '|' with no
    // space after it. Ten teams are passed as the limit, so 9 is the highest number accepted.
    ASSERT_TRUE(ParseWorldDivisions("# a comment\nFirst | 0 1 2\r\n\n  \nSecond League  |9\n", 10, &out, &error))
        << error;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].name, "First");
    EXPECT_EQ(out[0].teams, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(out[1].name, "Second League");
    EXPECT_EQ(out[1].teams, (std::vector<int>{9}));

    // Messages are matched as substrings, so the last two rows leave out the line number. With a
    // limit of 10, team 10 is the first one refused.
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"First 0 1 2\n", "line 1: no '|'"},
        {"A | 0\n | 1 2\n", "line 2: a division without a name"},
        {"Empty |\n", "line 1: division \"Empty\" has no teams"},
        {"A | 0 10\n", "line 1: team \"10\" is not one of 0 to 9"},
        {"A | 0 -1\n", "team \"-1\""},
        {"A | 3x\n", "team \"3x\""},
    };
    for (const auto& c : bad) {
        // Starting from one stale entry makes the emptiness check below meaningful: a refused text
        // has to clear the list, not just leave it unfilled.
        out.assign(1, WorldDivision{});
        EXPECT_FALSE(ParseWorldDivisions(c.text, 10, &out, &error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
        EXPECT_TRUE(out.empty()) << c.text;
    }
}

}  // namespace world_divisions_test
