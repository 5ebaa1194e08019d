// Fixture generation: round robins by the circle method with venue balance,
// knockout ties and matchday dates.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "manage/competitions/Competition.h"
#include "manage/competitions/FixtureScheduler.h"
#include "tests/manage/ManageFixture.h"

namespace {

using test::Document;

class SchedulerTest : public test::SeasonTest {};

TEST_F(SchedulerTest, MatchdayDates) {
    EXPECT_EQ(FixtureScheduler::GetMatchdayDates(4, 10, 40), (std::vector<uint16_t>{10, 20, 30, 40}));
    EXPECT_EQ(FixtureScheduler::GetMatchdayDates(1, 10, 41), (std::vector<uint16_t>{25}));
    // Fewer days than matchdays: never past the last day, first and last kept.
    const std::vector<uint16_t> tight = FixtureScheduler::GetMatchdayDates(6, 0, 3);
    EXPECT_EQ(tight.front(), 0);
    EXPECT_EQ(tight.back(), 3);
    EXPECT_TRUE(std::is_sorted(tight.begin(), tight.end()));
}

TEST_F(SchedulerTest, RoundRobins) {
    struct Case {
        int teams, meetings;
        size_t fixtures, matchdays;
    } cases[] = {{4, 2, 12, 6}, {5, 1, 10, 5}, {6, 2, 30, 10}};
    for (const Case& c : cases) {
        gAllMatches.Clear();
        Document doc(test::LeagueDocument(130, c.teams, 1, c.teams, 0, 200, "<PLAYOWNGROUP>" + std::to_string(c.meetings) + "</PLAYOWNGROUP>"));
        CompHuman comp;
        comp.Load(doc.Root(), "league.xml");
        FixtureScheduler::GenerateLeagueGroup(comp, 0, 0, static_cast<unsigned>(c.teams));
        const std::vector<uint16_t>& fixtures = comp.GetRound(0).Fixtures();
        ASSERT_EQ(fixtures.size(), c.fixtures) << c.teams;
        std::set<uint16_t> days;
        std::map<std::pair<int, int>, int> meetings;
        std::map<uint16_t, std::set<int>> playingOn;
        for (uint16_t f : fixtures) {
            const Match& m = gAllMatches[f];
            days.insert(m.GetDay());
            const int a = std::min(m.GetHomeTeam(), m.GetAwayTeam()), b = std::max(m.GetHomeTeam(), m.GetAwayTeam());
            ++meetings[{a, b}];
            // Nobody plays twice on a matchday.
            EXPECT_TRUE(playingOn[m.GetDay()].insert(m.GetHomeTeam()).second);
            EXPECT_TRUE(playingOn[m.GetDay()].insert(m.GetAwayTeam()).second);
        }
        EXPECT_EQ(days.size(), c.matchdays) << c.teams;
        for (const auto& pair : meetings) EXPECT_EQ(pair.second, c.meetings);
        // Team 0 meets the last team first, at home (with an odd count the
        // last is the dummy, so team 0 rests).
        if (c.teams % 2 == 0) {
            EXPECT_EQ(gAllMatches[fixtures[0]].GetHomeTeam(), 0);
        }
        comp.DeleteDescription();
    }
}

TEST_F(SchedulerTest, TwoLeggedKnockoutTies) {
    Document doc(R"(<COMPETITION><COMPID>131</COMPID><COMPNAMEID>1</COMPNAMEID><NUMPOINTSFORBAN>3</NUMPOINTSFORBAN>
      <ROUND><ROUNDTYPE>2</ROUNDTYPE><ROUNDID>0</ROUNDID><PRIORITY>1</PRIORITY><STARTDAYNUM>10</STARTDAYNUM><ENDDAYNUM>24</ENDDAYNUM>
        <NUMTEAMS>4</NUMTEAMS><KNOCKOUT><NUMLEGS>2</NUMLEGS><MULTILEGWINNER>1</MULTILEGWINNER><MULTILEGDRAW>1</MULTILEGDRAW></KNOCKOUT></ROUND>
    </COMPETITION>)");
    CompHuman comp;
    comp.Load(doc.Root(), "cup.xml");
    FixtureScheduler::GenerateKnockoutRound(comp, 0);
    const std::vector<uint16_t>& f = comp.GetRound(0).Fixtures();
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(gAllMatches[f[0]].GetHomeTeam(), 0);
    EXPECT_EQ(gAllMatches[f[1]].GetHomeTeam(), 1);
    EXPECT_EQ(gAllMatches[f[0]].GetDay(), 10);
    EXPECT_EQ(gAllMatches[f[1]].GetDay(), 24);
    EXPECT_EQ(gAllMatches[f[0]].GetLink(), f[1]);
    EXPECT_EQ(gAllMatches[f[1]].GetLeg(), 2);
    EXPECT_EQ(gAllMatches[f[2]].GetHomeTeam(), 2);
    comp.DeleteDescription();
}

}  // namespace
