// Competitions and rounds: slots and groups, the current round, entrants,
// CompAi rankings, swaps and copies into the season's pools.
#include <gtest/gtest.h>

#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/FixtureScheduler.h"
#include "tests/data/StatsWorldFixture.h"
#include "tests/manage/ManageFixture.h"

namespace {

using test::Document;

// The tests build small competitions from XML held in memory, run them through CompHuman or CompAi
// and compare the resulting slots, orders and fixtures with values worked out by hand. The usual
// path is Load, then teams put in by PlaceTeams, AddTeams or SelectEntrants, then, where matches
// matter, fixture generation and the start of the round. Competitions, season and matches meet in
// globals such as gSeason, gpSeason and gAllMatches, so a test that changes one puts it back or
// relies on the fixture to do so. A loaded description is released by an explicit
// DeleteDescription, once, even when copies share it.
class CompetitionTest : public test::SeasonTest {};

TEST_F(CompetitionTest, GroupsOfARound) {
    Document doc(test::LeagueDocument(100, 10, 3, 4, 0, 100));
    CompHuman comp;
    comp.Load(doc.Root(), "league.xml");
    CompRoundBase& round = comp.GetRound(0);
    ASSERT_EQ(round.NumSlots(), 10u);
    // Ten teams do not divide evenly by three, so the spare team goes to the first group: 4, 3, 3.
    // The last slot is inclusive, which gives the ranges 0-3, 4-6 and 7-9.
    const unsigned sizes[3] = {4, 3, 3}, firsts[3] = {0, 4, 7};
    for (unsigned g = 0; g < 3; ++g) {
        unsigned first, last;
        round.GetGroupSlots(g, first, last);
        EXPECT_EQ(round.GetNumTeamsInGroup(g), sizes[g]) << g;
        EXPECT_EQ(first, firsts[g]) << g;
        EXPECT_EQ(last, firsts[g] + sizes[g] - 1) << g;
    }
    for (unsigned s = 0; s < 10; ++s) EXPECT_EQ(round.Slot(s), kNoTeam);
    comp.DeleteDescription();
}

TEST_F(CompetitionTest, CurrentRoundAndRoundDates) {
    Document doc(R"(<COMPETITION><COMPID>101</COMPID><COMPNAMEID>1</COMPNAMEID><NUMPOINTSFORBAN>3</NUMPOINTSFORBAN>
      <ROUND><ROUNDTYPE>2</ROUNDTYPE><ROUNDID>0</ROUNDID><PRIORITY>1</PRIORITY><STARTDAYNUM>10</STARTDAYNUM><ENDDAYNUM>20</ENDDAYNUM>
        <NUMTEAMS>4</NUMTEAMS><KNOCKOUT><NUMLEGS>1</NUMLEGS></KNOCKOUT></ROUND>
      <ROUND><ROUNDTYPE>2</ROUNDTYPE><ROUNDID>1</ROUNDID><PRIORITY>1</PRIORITY><STARTDAYNUM>30</STARTDAYNUM><ENDDAYNUM>40</ENDDAYNUM>
        <ENDSEASON>1</ENDSEASON><NUMTEAMS>2</NUMTEAMS><KNOCKOUT><NUMLEGS>1</NUMLEGS></KNOCKOUT></ROUND></COMPETITION>)");
    CompHuman comp;
    comp.Load(doc.Root(), "cup.xml");
    struct Case {
        int day;
        unsigned current;
    } cases[] = {{0, kNoRound}, {10, 0}, {20, 0}, {25, kNoRound}, {30, 1}, {300, 1}};
    // A round's start and end days both belong to it, so 10 and 20 give round 0, while day 25
    // falls in the gap and gives none. Day 300 is past day 40 but still gives round 1, because its
    // ENDSEASON of 1 puts that end in the following season.
    for (const Case& c : cases) {
        gSeason.SetCurrentDayIndex(c.day);
        EXPECT_EQ(comp.GetCurrentRound(), c.current) << "day " << c.day;
    }
    // Round 1 ends a season later: in the next cycle season everything is over.
    comp.GetDescription()->GetRound(1)->endSeason = 0;
    gSeason.SetCurrentDayIndex(41);
    EXPECT_EQ(comp.GetCurrentRound(), 1u);  // the last round, finished
    EXPECT_EQ(comp.GetCurrentRoundIdToDisplay(), kNoRound);  // nothing shown yet

    // The end season has to be back at 1 before the dates are registered, otherwise round 1's end
    // would count for this season too and the check on the round ends would find two.
    comp.GetDescription()->GetRound(1)->endSeason = 1;
    comp.RegisterRoundDates();
    const auto& starts = gSeason.GetRoundStarts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts.begin()->first, 10);
    EXPECT_EQ(gSeason.GetRoundEnds().size(), 1u);  // round 1 ends in the next season
    comp.DeleteDescription();
}

TEST_F(CompetitionTest, PlacingAndAddingTeamsStayInsideTheSlots) {
    Document doc(test::LeagueDocument(102, 4, 1, 4, 0, 100));
    CompHuman comp;
    comp.Load(doc.Root(), "league.xml");
    // The return value counts the teams that were not placed. Teams 5 and 6 go into slots 1 and 2,
    // which leaves 0 and 3 free.
    EXPECT_EQ(comp.PlaceTeams({5, 6}, 0, 1), 0);
    // A team already present uses up no slot: 6 is skipped, 7 still gets slot 3, and 8 and 9 have
    // nowhere to go. AddTeams then fills the hole at slot 0 with 10.
    EXPECT_EQ(comp.PlaceTeams({6, 7, 8, 9}, 0, 3), 3);  // 6 present, 8 and 9 past the last slot
    EXPECT_EQ(comp.AddTeams({7, 10, 11}, 0), 2);        // 7 present, 11 finds no free slot
    const uint16_t expected[4] = {10, 5, 6, 7};
    for (unsigned s = 0; s < 4; ++s) EXPECT_EQ(comp.GetRound(0).Slot(s), expected[s]);
    TeamIdSet all;
    comp.GetAllTeams(all);
    EXPECT_EQ(all, (TeamIdSet{5, 6, 7, 10}));
    comp.DeleteDescription();
}

TEST_F(CompetitionTest, SwapTeamsWithAndWithoutTheFixtures) {
    Document doc(test::LeagueDocument(103, 4, 1, 4, 0, 100));
    CompHuman comp;
    comp.Load(doc.Root(), "league.xml");
    comp.PlaceTeams({1, 2, 3, 4}, 0, 0);
    FixtureScheduler::GenerateLeagueGroup(comp, 0, 0, 4);
    // Generated fixtures carry slot numbers until their round starts, so the home and away teams
    // are read only after this call.
    comp.StartFirstRound();
    const Match& first = gAllMatches[comp.GetRound(0).Fixtures()[0]];
    const uint16_t home = first.GetHomeTeam(), away = first.GetAwayTeam();
    // Team 9 is not in the round, so the swap acts as a replacement in slot 0. The last argument,
    // true, leaves the matches as they are.
    comp.SwapTeams(1, 9, true);
    EXPECT_EQ(comp.GetRound(0).Slot(0), 9);
    EXPECT_EQ(first.GetHomeTeam(), home);
    EXPECT_EQ(first.GetAwayTeam(), away);
    // Undoing the replacement makes slots and fixtures agree again before the swap that changes
    // both.
    comp.SwapTeams(9, 1, true);
    comp.SwapTeams(home, away, false);  // day 0 is the round's start: the fixtures follow
    EXPECT_EQ(first.GetHomeTeam(), away);
    EXPECT_EQ(first.GetAwayTeam(), home);
    comp.DeleteDescription();
}

TEST_F(CompetitionTest, EntrantMethods) {
    Document doc(test::LeagueDocument(104, 3, 1, 3, 0, 100));
    gSeason.SetHumanTeams({40, 41});
    struct Case {
        const char* entrants;
        TeamIdList expected;
    } cases[] = {
        {"<teamselectionmethod>0</teamselectionmethod><teams><t>12</t><t>7</t><t>30</t><t>40</t></teams>", {12, 7, 30}},
        {"<teamselectionmethod>1</teamselectionmethod><teams><t>12</t><t>7</t><t>30</t><t>40</t></teams>", {40, 12, 30}},
        {"<teamselectionmethod>2</teamselectionmethod><teams><t>12</t><t>40</t><t>30</t><t>41</t><t>8</t></teams>",
         {12, 8, 30}},
        // No computer team left: the human team keeps its place.
        {"<teamselectionmethod>2</teamselectionmethod><teams><t>12</t><t>40</t><t>30</t><t>41</t></teams>", {12, 40, 30}},
        {"<teamselectionmethod>3</teamselectionmethod><teams><t>12</t></teams>", {}},
        {"<teamselectionmethod>4</teamselectionmethod><autoqualifier>9</autoqualifier><teams><t>12</t></teams>", {9}},
        {"<teamselectionmethod>5</teamselectionmethod><numteamstoget>2</numteamstoget><teams><t>9</t><t>5</t></teams>",
         {5}},
        {"<teamselectionmethod>4</teamselectionmethod><autoqualifier>40</autoqualifier><teams><t>41</t></teams>", {0xFFFF}},
    };
    for (const Case& c : cases) {
        Document entrants(std::string("<ENTRANTS>") + c.entrants + "</ENTRANTS>");
        CompHuman comp;
        comp.Load(doc.Root(), "league.xml");
        comp.SelectEntrants(entrants.Root());
        TeamIdList got;
        // Empty slots are left out, so a case that fills one slot compares with a list of one
        // team. An empty slot is kept only where the case itself expects kNoTeam at that position.
        for (unsigned s = 0; s < 3; ++s)
            if (comp.GetRound(0).Slot(s) != kNoTeam || (c.expected.size() > s && c.expected[s] == kNoTeam))
                got.push_back(comp.GetRound(0).Slot(s));
        EXPECT_EQ(got, c.expected) << c.entrants;
        comp.DeleteDescription();
    }
    // An auto-qualifier named in the XML, such as 9, is not recorded in the season; one picked by
    // rating is, as the CompAi test checks.
    EXPECT_EQ(gSeason.GetLastAutoQualifier(), -1);
}

TEST_F(CompetitionTest, ExclusiveSetEntrantsAreReplaced) {
    Document taken(test::LeagueDocument(105, 3, 1, 3, 0, 100, "", "<EXCLUSIVESET>2</EXCLUSIVESET>"));
    Document open(test::LeagueDocument(106, 3, 1, 3, 0, 100, "",
                                       "<EXCLUSIVESET>2</EXCLUSIVESET><COMPETITIONTYPE>6</COMPETITIONTYPE>"));
    CompHuman a, b;
    a.Load(taken.Root(), "a.xml");
    b.Load(open.Root(), "b.xml");
    a.PlaceTeams({1, 2, 3}, 0, 0);
    // The competitions can see each other's teams only through the season, so both are added
    // before the second one selects its entrants.
    gSeason.AddCompetition(&a);
    gSeason.AddCompetition(&b);
    Document entrants("<E><teams><t>4</t><t>2</t><t>5</t><t>3</t><t>6</t><t>7</t></teams></E>");
    b.SelectEntrants(entrants.Root());
    EXPECT_EQ(b.GetRound(0).Slot(0), 4);
    EXPECT_EQ(b.GetRound(0).Slot(1), 6);  // 2 is taken: the next listed untaken team
    EXPECT_EQ(b.GetRound(0).Slot(2), 5);
    EXPECT_EQ(gSeason.GetCompetition(106), &b);
    // Id 255 matches neither competition yet returns the first one added, whereas the equally
    // unmatched 107 returns null.
    EXPECT_EQ(gSeason.GetCompetition(255), &a);
    EXPECT_EQ(gSeason.GetCompetition(107), nullptr);
    // The season was given the addresses of two local objects, so they are taken out before the
    // test returns.
    gSeason.RemoveAllCompetitions();
    a.DeleteDescription();
    b.DeleteDescription();
}

// The small generated world in the global database, for team ratings.
class RankedWorld : public test::SeasonTest {
protected:
    void SetUp() override {
        test::SeasonTest::SetUp();
        m_source.files = GenerateSmallWorld();
        LoadIntoGameDatabase(m_source);
    }
    void TearDown() override {
        gStatsDatabase.UnloadData();
        // The database goes back to the shared file layer before m_source is destroyed along with
        // the fixture.
        gStatsDatabase.SetFileSource(&test::FileLayer());
        test::SeasonTest::TearDown();
    }
    MemoryFileSource m_source;
};

TEST_F(RankedWorld, CompAiRanksOnceAndReadsEveryOrderOffTheRanking) {
    Document doc(test::LeagueDocument(107, 8, 2, 4, 0, 100));
    CompAi comp;
    comp.Load(doc.Root(), "ai.xml");
    // Nine ids are offered for eight slots, and the 1 returned is the repeated 3.
    EXPECT_EQ(comp.AddTeams({0, 1, 2, 3, 4, 5, 6, 7, 3}, 0), 1);
    EXPECT_EQ(comp.GetNumEnteredTeams(), 8u);
    TeamIdList order;
    comp.GetLeagueOrder(order);
    ASSERT_EQ(order.size(), 8u);
    ASSERT_TRUE(comp.IsRanked());
    // Every team once; a strong rating gap survives the random factor.
    EXPECT_EQ(TeamIdSet(order.begin(), order.end()), (TeamIdSet{0, 1, 2, 3, 4, 5, 6, 7}));
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        // The random factor can raise a rating by 8% or lower it by 8%, so two teams may change
        // places only within that margin. A team rated 80 reaches at most 86.4, which can beat a
        // 93 lowered to 85.56 but not a 94 lowered to 86.48.
        const float better = gStatsDatabase.GetTeamRating(static_cast<int16_t>(order[i])) * 1.08f;
        EXPECT_GE(better, gStatsDatabase.GetTeamRating(static_cast<int16_t>(order[i + 1])) * 0.92f);
    }
    TeamIdList winners, losers, again;
    comp.GetRoundWinners(winners, 0);
    comp.GetRoundLosers(losers, 0);
    comp.GetRoundOrder(again, 0);
    EXPECT_EQ(again, order);  // ranked once: no new draw
    EXPECT_EQ(winners, TeamIdList(order.begin(), order.begin() + 4));
    EXPECT_EQ(losers, TeamIdList(order.begin() + 4, order.end()));
    std::vector<TeamIdList> groups;
    EXPECT_TRUE(comp.GetGroupOrders(groups, 0));
    ASSERT_EQ(groups.size(), 2u);
    // The ranking is dealt out to the groups in turn: position i goes to group i % 2, so order[5]
    // is third in group 1.
    EXPECT_EQ(groups[0], (TeamIdList{order[0], order[2], order[4], order[6]}));
    EXPECT_EQ(groups[1], (TeamIdList{order[1], order[3], order[5], order[7]}));

    // Method 4 without an auto-qualifier takes the best-rated computer team.
    Document entrants("<E><teamselectionmethod>4</teamselectionmethod><teams><t>0</t><t>1</t><t>2</t></teams></E>");
    Document one(test::LeagueDocument(108, 3, 1, 3, 0, 100));
    CompAi auto4;
    auto4.Load(one.Root(), "one.xml");
    auto4.SelectEntrants(entrants.Root());
    int best = 0;
    for (int16_t t : {0, 1, 2}) best = std::max<int>(best, gStatsDatabase.GetTeamRating(t));
    // Ratings are compared instead of ids, so the check also holds when two teams share the best
    // rating.
    EXPECT_EQ(gStatsDatabase.GetTeamRating(static_cast<int16_t>(auto4.Slot(0))), best);
    EXPECT_EQ(gSeason.GetLastAutoQualifier(), auto4.Slot(0));
    gSeason.SetLastAutoQualifier(-1);
    comp.DeleteDescription();
    auto4.DeleteDescription();
}

TEST_F(CompetitionTest, CopiesTakeTheSeasonsPools) {
    Document doc(test::LeagueDocument(109, 4, 1, 4, 0, 100));
    CompHuman original;
    original.Load(doc.Root(), "league.xml");
    original.PlaceTeams({3, 1, 2, 0}, 0, 0);
    FixtureScheduler::GenerateLeagueGroup(original, 0, 0, 4);
    SeasonAdmin other(2004);
    SeasonAdmin* saved = gpSeason;
    // A copy takes its slots from the season that gpSeason points to during CopyFrom, so the
    // pointer is switched around the copying alone and then restored.
    gpSeason = &other;
    CompHuman copy;
    copy.CopyFrom(original);
    CompAi ranked;
    ranked.CopyFrom(original);
    gpSeason = saved;
    EXPECT_EQ(copy.GetCompId(), 109);
    // The description is shared, not duplicated, which is why only the original deletes it.
    EXPECT_EQ(copy.GetDescription(), original.GetDescription());
    EXPECT_EQ(copy.GetRound(0).Fixtures(), original.GetRound(0).Fixtures());
    EXPECT_EQ(copy.GetRound(0).Slot(0), 3);
    EXPECT_TRUE(other.OwnsTeamIds(&copy.GetRound(0).Slots()[0]));
    // The CompAi copy does not keep the slot order: 3, 1, 2, 0 becomes 0, 1, 2, 3.
    EXPECT_EQ(ranked.Slot(0), 0);  // ascending ids
    EXPECT_EQ(ranked.Slot(3), 3);
    copy.SwapTeams(3, 7, true);
    EXPECT_EQ(original.GetRound(0).Slot(0), 3);  // the copy has its own slots
    // Both copies are reset while the description they share still exists.
    copy.Reset();
    ranked.Reset();
    original.DeleteDescription();
}

}  // namespace
