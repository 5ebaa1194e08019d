// The sample season "Valdoria" set up from the sample disc's documents as a
// career season.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "manage/competitions/Competition.h"
#include "menu/text/TextTable.h"
#include "tests/common/SampleDisc.h"
#include "tests/manage/ManageFixture.h"

namespace {

class SampleSeasonTest : public test::SeasonTest {
protected:
    // The base fixture is set up before the sample world is loaded. TearDown goes the other way,
    // with the season cleared before the database is unloaded.
    void SetUp() override {
        test::SeasonTest::SetUp();
        test::LoadSampleWorld();
    }
    void TearDown() override {
        gSeason.Clear();
        gStatsDatabase.UnloadData();
        TextTable::Clear();
        test::SeasonTest::TearDown();
    }
};

TEST_F(SampleSeasonTest, CareerSeasonFromTheSeasonDocuments) {
    gSeason.SetMode(1);
    gSeason.SetSeasonName("Valdoria");
    // Mode and name are set first, then the season is built for the two human clubs, 4 and 14, and
    // finished by a separate call.
    gSeason.InitialiseSeason({4, 14});
    gSeason.FinishInitialisingFirstSeason();
    ASSERT_EQ(gSeason.GetCompetitions().size(), 5u);
    for (unsigned id : {0u, 1u, 2u}) EXPECT_TRUE(gSeason.GetCompetition(id)->HasFixtures()) << id;
    for (unsigned id : {3u, 100u}) EXPECT_FALSE(gSeason.GetCompetition(id)->HasFixtures()) << id;
    EXPECT_EQ(gSeason.GetCompetition(0)->GetDescription()->GetName().ToAscii(), "Valdorian First Division");

    auto& cup = static_cast<CompHuman&>(*gSeason.GetCompetition(2));
    TeamIdSet entrants;
    cup.GetRoundTeams(entrants, 0);
    EXPECT_EQ(entrants.size(), 16u);
    EXPECT_EQ(entrants.count(kNoTeam), 0u);
    std::vector<uint16_t> cupFixtures;
    cup.GetAllMatches(cupFixtures);
    // A cup of 16 played in single ties would need 8 + 4 + 2 + 1 = 15 fixtures; this one has two
    // more.
    EXPECT_EQ(cupFixtures.size(), 17u);

    // The first rounds start: the leagues in entry order, the cup drawn.
    for (Competition* c : gSeason.GetCompetitions()) {
        if (!c->HasFixtures()) continue;
        // Leagues and cups are started through different calls, and competitions without fixtures
        // have been skipped before this.
        if (c->GetDescription()->IsLeagueKind()) c->StartFirstRound();
        else c->StartRound(0);
    }
    // Maps each day to the teams playing on it. An insert that reports false means a team is down
    // twice for one day. Both leagues and the cup share the map, so clashes between competitions
    // are caught as well.
    std::map<unsigned, std::set<uint16_t>> playing;
    for (unsigned id : {0u, 1u}) {
        std::vector<uint16_t> fixtures;
        static_cast<CompHuman*>(gSeason.GetCompetition(id))->GetAllMatches(fixtures);
        // Ten clubs that each meet the other nine twice give 10 x 9 = 90 fixtures, five on each of
        // 18 matchdays.
        EXPECT_EQ(fixtures.size(), 90u) << id;
        for (uint16_t f : fixtures) {
            EXPECT_TRUE(playing[gAllMatches[f].GetDay()].insert(gAllMatches[f].GetHomeTeam()).second);
            EXPECT_TRUE(playing[gAllMatches[f].GetDay()].insert(gAllMatches[f].GetAwayTeam()).second);
        }
    }
    for (uint16_t f : cup.GetRound(0).Fixtures()) {
        EXPECT_TRUE(entrants.count(gAllMatches[f].GetHomeTeam()));
        EXPECT_TRUE(playing[gAllMatches[f].GetDay()].insert(gAllMatches[f].GetHomeTeam()).second);
        EXPECT_TRUE(playing[gAllMatches[f].GetDay()].insert(gAllMatches[f].GetAwayTeam()).second);
    }
    // The started fixtures are listed by day: 18 matchdays of each human
    // club's league and its cup tie.
    EXPECT_EQ(gSeason.GetAllHumanMatches().size(), 18u + 18u + 2u);
    // The round dates: the shield starts on day 0, the leagues end on 300.
    EXPECT_EQ(gSeason.GetRoundStarts().begin()->first, 0);
    EXPECT_EQ(gSeason.GetRoundEnds().rbegin()->first, 300);
}

// The single competitions of the sample disc: the schools' league of mode 3
// and a tournament of mode 7, each from its own documents.
TEST_F(SampleSeasonTest, SingleCompetitions) {
    struct Case {
        uint32_t mode;
        unsigned id;
        size_t fixtures;
    } cases[] = {{3, 20, 28}, {7, 56, 7}};
    for (const Case& c : cases) {
        gSeason.SetMode(c.mode);
        if (c.mode == 3) {
            gSeason.InitialiseCareerMode({870});
        } else {
            // Mode 7 is set up in two steps: the first fills the field up from the one given team
            // to 8, and the second needs that list back.
            const TeamIdList teams = gSeason.PreInitialiseSingleComp(c.id, {690});
            EXPECT_EQ(teams.size(), 8u);
            gSeason.FinishInitialisingSingleComp(c.id, teams);
        }
        ASSERT_EQ(gSeason.GetCompetitions().size(), 1u) << c.mode;
        auto& comp = static_cast<CompHuman&>(*gSeason.GetCompetition(c.id));
        EXPECT_EQ(comp.GetCompId(), c.id);
        TeamIdSet entrants;
        comp.GetRoundTeams(entrants, 0);
        EXPECT_EQ(entrants.size(), 8u) << c.mode;
        EXPECT_EQ(entrants.count(kNoTeam), 0u);
        std::vector<uint16_t> fixtures;
        comp.GetAllMatches(fixtures);
        EXPECT_EQ(fixtures.size(), c.fixtures) << c.mode;
        comp.StartFirstRound();
        // Starts empty for each case, since the two competitions have nothing to do with each
        // other.
        std::map<unsigned, std::set<uint16_t>> playing;
        for (uint16_t f : comp.GetRound(0).Fixtures()) {
            EXPECT_TRUE(entrants.count(gAllMatches[f].GetHomeTeam())) << c.mode;
            EXPECT_TRUE(playing[gAllMatches[f].GetDay()].insert(gAllMatches[f].GetHomeTeam()).second);
            EXPECT_TRUE(playing[gAllMatches[f].GetDay()].insert(gAllMatches[f].GetAwayTeam()).second);
        }
        // Empties the global season and match list for the next case, which expects to find
        // exactly one competition.
        gSeason.Clear();
        gSeason.RemoveAllCompetitions();
        gAllMatches.Clear();
    }
}

}  // namespace
