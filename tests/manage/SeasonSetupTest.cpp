// Season set-up: which competitions become CompAi, placing a human team,
// the fixture-file name maps.
#include <gtest/gtest.h>

#include "manage/competitions/Competition.h"
#include "manage/season/SeasonAdmin.h"
#include "tests/manage/ManageFixture.h"

namespace {

using test::Document;

class SeasonSetupTest : public test::SeasonTest {
protected:
    void TearDown() override {
        gSeason.Clear();
        test::SeasonTest::TearDown();
    }
    // A heap competition of the season, as the first set-up step makes them.
    CompHuman* Add(const std::string& text, const TeamIdList& teams) {
        m_docs.push_back(std::make_unique<Document>(text));
        auto* c = new CompHuman();
        c->Load(m_docs.back()->Root(), "setup.xml");
        c->PlaceTeams(teams, 0, 0);
        gSeason.AddCompetition(c);
        return c;
    }
    std::vector<std::unique_ptr<Document>> m_docs;
};

// A league whose round 0 ends on `end` and may send teams to `target`'s
// round 0.
std::string League(int id, int start, int end, int target = 255) {
    const std::string rule = target == 255 ? "" :
        "<PROMOTIONRULE><RULE>1</RULE><COMPID>" + std::to_string(target) + "</COMPID><ROUNDID>0</ROUNDID><X>1</X></PROMOTIONRULE>";
    return "<COMPETITION><COMPID>" + std::to_string(id) +
           "</COMPID><COMPNAMEID>1</COMPNAMEID><COMPETITIONTYPE>1</COMPETITIONTYPE><NUMPOINTSFORBAN>3</NUMPOINTSFORBAN>"
           "<ROUND><ROUNDTYPE>1</ROUNDTYPE><ROUNDID>0</ROUNDID><PRIORITY>1</PRIORITY><STARTDAYNUM>" + std::to_string(start) +
           "</STARTDAYNUM><ENDDAYNUM>" + std::to_string(end) + "</ENDDAYNUM><NUMTEAMS>4</NUMTEAMS><LEAGUE><TEAMSPERGROUP>4</TEAMSPERGROUP></LEAGUE>" +
           rule + "</ROUND></COMPETITION>";
}

TEST_F(SeasonSetupTest, CareerModeRanksWhatNoHumanTeamCanReach) {
    gSeason.SetMode(1);
    gSeason.SetHumanTeams({1});
    Add(League(100, 0, 100, 101), {1, 2, 3, 4});  // the human league, feeding 101 after it ends
    Add(League(101, 150, 200), {5, 6, 7, 8});      // reachable this season
    Add(League(102, 50, 200), {9, 10, 11, 12});    // reached by no rule
    Add(League(103, 0, 300, 102), {13, 14, 15, 16});
    gSeason.MoveCompetitionsToPools();
    EXPECT_EQ(gSeason.NumUsedCompHumans(), 2u);
    EXPECT_EQ(gSeason.NumUsedCompAis(), 2u);
    EXPECT_TRUE(gSeason.GetCompetition(100)->HasFixtures());
    EXPECT_TRUE(gSeason.GetCompetition(101)->HasFixtures());
    EXPECT_FALSE(gSeason.GetCompetition(102)->HasFixtures());
    EXPECT_FALSE(gSeason.GetCompetition(103)->HasFixtures());
    TeamIdSet teams;
    gSeason.GetCompetition(103)->GetAllTeams(teams);
    EXPECT_EQ(teams.count(13), 1u);
}

TEST_F(SeasonSetupTest, CustomModesPlayEverythingOut) {
    gSeason.SetMode(5);
    Add(League(100, 0, 100), {1, 2, 3, 4});
    Add(League(101, 0, 100), {5, 6, 7, 8});
    gSeason.MoveCompetitionsToPools();
    EXPECT_EQ(gSeason.NumUsedCompHumans(), 2u);
    EXPECT_EQ(gSeason.NumUsedCompAis(), 0u);
}

TEST_F(SeasonSetupTest, PlacingAHumanTeam) {
    // In no type-6 competition: nothing moves.
    gSeason.SetHumanTeams({30});
    CompHuman* league = Add(League(100, 0, 100), {1, 2, 30, 4});
    gSeason.placementLeague = 100;
    gSeason.PlaceHumanTeam();
    EXPECT_EQ(league->GetRound(0).Slot(2), 30);

    // In a type-6 competition: the human team takes the placement league's
    // weakest team's place, which takes the human team's place.
    gSeason.ClearNonStaticSeason();
    gSeason.SetHumanTeams({30});
    CompHuman* placement = Add(League(100, 0, 100), {1, 2, 3, 4});
    CompHuman* outside = Add("<COMPETITION><COMPID>101</COMPID><COMPNAMEID>1</COMPNAMEID><COMPETITIONTYPE>6</COMPETITIONTYPE>"
                             "<NUMPOINTSFORBAN>3</NUMPOINTSFORBAN><ROUND><ROUNDTYPE>1</ROUNDTYPE><ROUNDID>0</ROUNDID><PRIORITY>1</PRIORITY>"
                             "<STARTDAYNUM>0</STARTDAYNUM><ENDDAYNUM>9</ENDDAYNUM><NUMTEAMS>2</NUMTEAMS></ROUND></COMPETITION>",
                             {30, 40});
    gSeason.placementLeague = 100;
    gSeason.PlaceHumanTeam();
    // Without ratings every team rates 0: the lowest id is the weakest.
    EXPECT_EQ(placement->GetRound(0).Slot(0), 30);
    EXPECT_EQ(outside->GetRound(0).Slot(0), 1);
    gSeason.ClearNonStaticSeason();
}

TEST_F(SeasonSetupTest, FixtureFileNameMaps) {
    gSeason.SetMode(3);
    EXPECT_EQ(gSeason.GetCompIdFileNameMap(), (CompIdFileNameMap{{20, "SchoolLeague"}}));
    gSeason.SetMode(4);
    EXPECT_EQ(gSeason.GetCompIdFileNameMap(), (CompIdFileNameMap{{21, "SemiProLeague"}}));
    gSeason.SetMode(0);
    EXPECT_TRUE(gSeason.GetCompIdFileNameMap().empty());
}

}  // namespace
