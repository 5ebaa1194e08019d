// The season object: dates, its random numbers, carried points, pools,
// copies, the fixture pool's compaction and forced results.
#include <gtest/gtest.h>

#include "manage/competitions/Competition.h"
#include "manage/competitions/FixtureScheduler.h"
#include "manage/season/SeasonAdmin.h"
#include "tests/manage/ManageFixture.h"

namespace {

using test::Document;

// Exercises the season object's calendar, seeded random numbers, carried points, forced results,
// fixed-size pools, copying and round dates. Tests of plain values build a local SeasonAdmin,
// while those that create or copy fixtures work on the globals gSeason and gAllMatches, which they
// share. Competitions and the stats link find the current season through gpSeason, so a test that
// switches this pointer puts it back before it ends.
class SeasonAdminTest : public test::SeasonTest {};

TEST_F(SeasonAdminTest, StartDatesAndSettings) {
    SeasonAdmin season(2004);
    EXPECT_EQ(static_cast<unsigned>(season.GetStartDate()), 38177u);
    EXPECT_EQ(season.GetStartDate().GetDayOfWeek(), 6u);
    EXPECT_EQ(season.GetCurrentDayIndex(), 0);
    // The start moves to another Saturday, 9 July, while the offset counts from the year the
    // object was built with: 2005 - 2004 = 1.
    season.SetYear(2005);
    EXPECT_EQ(static_cast<unsigned>(season.GetStartDate()), static_cast<unsigned>(Date(2005, 7, 9)));
    EXPECT_EQ(season.GetYearOffset(), 1);

    SeasonAdmin chosen(2004);
    chosen.SetCalendarKind(2);
    chosen.SetMode(5);
    chosen.customLegs = 2;
    chosen.SetSeasonName("Valdoria");
    // Back to 2004, so that the move from July to 10 January below comes from the calendar kind
    // alone.
    season.SetYear(2004);
    season.SetSettings(chosen);
    EXPECT_EQ(static_cast<unsigned>(season.GetStartDate()), static_cast<unsigned>(Date(2004, 1, 10)));
    EXPECT_EQ(season.GetCurrentDate(), season.GetStartDate());
    EXPECT_EQ(season.GetMode(), 5u);
    EXPECT_EQ(season.customLegs, 2);
    EXPECT_STREQ(season.GetSeasonName(), "Valdoria");

    season.simulatedCount = 3;
    season.Clear();
    EXPECT_EQ(season.GetMode(), 0u);
    EXPECT_EQ(season.customLegs, 0);
    // A second career in one run starts with no forced human defeats.
    EXPECT_EQ(season.simulatedCount, 0);
    EXPECT_EQ(season.GetCalendarKind(), 2u);  // kept
    EXPECT_STREQ(season.GetSeasonName(), "Valdoria");
    std::string longName(100, 'x');
    // A longer name is cut and not refused: of the 100 characters 63 remain.
    season.SetSeasonName(longName.c_str());
    EXPECT_EQ(std::string(season.GetSeasonName()).size(), 63u);
}

TEST_F(SeasonAdminTest, RandomNumbersAndCarriedPoints) {
    // The four values match the sample generator of the C standard for seed 1: 1 * 1103515245 +
    // 12345 = 1103527590, and divided by 65536 that gives 16838. Another generator would change
    // every seeded draw of a season.
    SeedSeasonRand(1);
    EXPECT_EQ(SeasonRand(), 16838);
    EXPECT_EQ(SeasonRand(), 5758);
    EXPECT_EQ(SeasonRand(), 10113);
    EXPECT_EQ(SeasonRand(), 17515);
    SeedSeasonRand(99);
    const int positive = SeasonRand(10);
    SeedSeasonRand(99);
    // Only the size of the bound counts, so the same seed gives the same draw for 10 and -10.
    EXPECT_EQ(SeasonRand(-10), positive);
    for (int i = 0; i < 1000; ++i) EXPECT_LE(SeasonRand(161), 160);

    SeasonAdmin season(2004);
    // Teams 0 to 16 get 1 to 17 points. Team 40 lies outside the table: the write below is dropped
    // and reading it gives 0, as for team 99.
    for (int16_t t = 0; t < 17; ++t) season.SetCarriedPoints(t, static_cast<uint8_t>(t + 1));
    season.SetCarriedPoints(40, 9);
    EXPECT_EQ(season.GetCarriedPoints(16), 17);
    EXPECT_EQ(season.GetCarriedPoints(40), 0);
    EXPECT_EQ(season.GetCarriedPoints(99), 0);
}

TEST_F(SeasonAdminTest, ForcedResultListsRefuseWhenFull) {
    SeasonAdmin season(2004);
    // Adding does not look for duplicates, so the same id fills all 50 places and the next id is
    // refused.
    for (int i = 0; i < SeasonAdmin::kForcedCompetitions; ++i) EXPECT_TRUE(season.AddCompToWinEachMatchOf(100));
    EXPECT_FALSE(season.AddCompToWinEachMatchOf(101));
    EXPECT_EQ(season.NumCompetitionsToWin(), 50u);
    season.RemoveCompToWinEachMatchOf(7);  // absent: the duplicates merge
    EXPECT_EQ(season.NumCompetitionsToWin(), 1u);
    // The list now holds 100, 100 and 90; one removal takes out both entries of 100.
    season.AddCompToWinEachMatchOf(100);
    season.AddCompToWinEachMatchOf(90);
    season.RemoveCompToWinEachMatchOf(100);
    EXPECT_EQ(season.GetCompsToWinEachMatchOf(), (std::set<uint16_t>{90}));
    for (uint16_t t = 0; t < SeasonAdmin::kForcedScores; ++t) EXPECT_TRUE(season.AddTeamScore(t, 2));
    EXPECT_FALSE(season.AddTeamScore(500, 2));
    // A full list still accepts a team it already holds, because the score is overwritten in place
    // and needs no new entry.
    EXPECT_TRUE(season.AddTeamScore(12, 1));  // replaces
    EXPECT_EQ(season.GetTeamScores().at(12), 1);
    season.RemoveTeamScore(12);
    EXPECT_EQ(season.GetTeamScores().count(12), 0u);
}

void FillHumanPool() {
    SeasonAdmin season(2004);
    // The bound is inclusive, so the loop asks for one competition more than the pool holds and
    // the last request stops the program.
    for (int i = 0; i <= SeasonAdmin::kHumanPoolSize; ++i) season.AllocCompHuman();
}

void FillTeamIdPool() {
    SeasonAdmin season(2004);
    // 3999 ids leave room for one more; the request for 2 would need 4001 of the 4000 places.
    season.AllocTeamIds(3999);
    season.AllocTeamIds(2);
}

TEST_F(SeasonAdminTest, PoolsStopWhenFull) {
    // A death test runs its statement in a child process, so the stop does not end the test run
    // and the filled pool does not reach later tests.
    EXPECT_DEATH(FillHumanPool(), "The season's pool of 15 played-out competitions is full");
    EXPECT_DEATH(FillTeamIdPool(), "The season's team id pool of 4000 is full");
}

TEST_F(SeasonAdminTest, CopiesHoldEqualTablesAndFixtures) {
    Document doc(test::LeagueDocument(150, 4, 1, 4, 0, 100, "<POSITIONRULE>1</POSITIONRULE>"));
    CompHuman* league = gSeason.AllocCompHuman();
    league->Load(doc.Root(), "league.xml");
    // The clubs have to be in their places before the scheduler can pair them, and the fixtures
    // have to exist before the round starts.
    league->PlaceTeams({5, 6, 7, 8}, 0, 0);
    FixtureScheduler::GenerateLeagueGroup(*league, 0, 0, 4);
    league->StartFirstRound();
    int goals = 0;
    for (uint16_t f : league->GetRound(0).Fixtures()) {
        // Home goals run 0, 1, 2, 0 and so on, which gives the clubs different results and makes
        // the order compared below meaningful.
        gAllMatches[f].SetHomeGoals(static_cast<uint8_t>(goals++ % 3));
        gAllMatches[f].SetPlayed(true);
    }
    gSeason.RebuildCompetitionList();
    gSeason.SetHumanTeams({6});
    gSeason.SetCarriedPoints(7, 3);

    // Built for 2010 on purpose: the offset of 0 after the assignment shows that the year data
    // came from the source.
    auto copy = std::make_unique<SeasonAdmin>(2010);
    *copy = gSeason;
    EXPECT_EQ(copy->GetYearOffset(), 0);
    EXPECT_EQ(copy->NumUsedCompHumans(), 1u);
    ASSERT_EQ(copy->GetCompetitions().size(), 1u);
    auto* copied = static_cast<CompHuman*>(copy->GetCompetition(150));
    ASSERT_NE(copied, nullptr);
    // The copy holds its own competition object, and the round's slots point into the copy's team
    // id pool. Pointers left on the original's pool would dangle or change with it.
    EXPECT_NE(copied, league);
    EXPECT_EQ(copied->GetRound(0).Fixtures(), league->GetRound(0).Fixtures());
    EXPECT_TRUE(copy->OwnsTeamIds(copied->GetRound(0).Slots()));
    EXPECT_TRUE(copy->IsHumanTeam(6));
    EXPECT_EQ(copy->GetCarriedPoints(7), 3);

    TeamIdList original, inCopy;
    league->GetLeagueOrder(original);
    // The copied league works out its order with gpSeason on the copy; the pointer goes back
    // before the check, as the copy dies with this test.
    SeasonAdmin* reading = gpSeason;
    gpSeason = copy.get();
    copied->GetLeagueOrder(inCopy);
    gpSeason = reading;
    EXPECT_EQ(inCopy, original);
    // The copy shares the descriptions; the original season owns them.
    copy->RemoveAllCompetitions();
    gSeason.Clear();
}

TEST_F(SeasonAdminTest, CompactingTheFixturePool) {
    Match* other = CreateMatch(1, 1, 2, 101, 0, 31);
    Match* leg1 = CreateMatch(2, 3, 4, 100, 0, 31);
    CreateMatch(3, 5, 6, 101, 0, 31);
    Match* leg2 = CreateMatch(4, 4, 3, 100, 0, 31);
    // The legs sit at indices 1 and 3. Dropping competition 101 moves them to 0 and 1, so each
    // link has to be rewritten to its partner's new index.
    leg1->SetLegLink(leg2->Index(), 1);
    leg2->SetLegLink(leg1->Index(), 2);
    leg2->SetSeasonsAgo(3);
    // A dropped fixture that refers to a kept one must leave the kept one's own link alone.
    other->SetReplayOf(leg1->Index());
    gSeason.CompactMatchPool({100});
    ASSERT_EQ(gAllMatches.used, 2);
    EXPECT_EQ(gAllMatches[0].GetDay(), 2);
    EXPECT_EQ(gAllMatches[0].GetLink(), 1);
    EXPECT_EQ(gAllMatches[0].GetLeg(), 1);
    EXPECT_EQ(gAllMatches[1].GetLink(), 0);
    EXPECT_EQ(gAllMatches[1].GetLeg(), 2);
    // Compaction also ages each kept fixture by one season: 0 becomes 1, and 3 becomes (3 + 1) % 4
    // = 0.
    EXPECT_EQ(gAllMatches[0].GetSeasonsAgo(), 1);
    EXPECT_EQ(gAllMatches[1].GetSeasonsAgo(), 0);  // modulo 4
    // The places behind the kept fixtures are reset, and 255 is the competition id of such a free
    // place.
    EXPECT_EQ(gAllMatches[2].GetCompId(), 255);

    SeasonAdmin next(2005);
    gSeason.PromoteToNextSeason(next);
    EXPECT_EQ(gAllMatches.used, 0);
}

TEST_F(SeasonAdminTest, RoundDatesKeepTheirOrderOnEqualDays) {
    SeasonAdmin season(2004);
    EXPECT_TRUE(season.GetRoundStarts().empty());
    season.RegisterRoundStart(20, {101, 0});
    season.RegisterRoundStart(10, {102, 1});
    // The third entry shares day 20 with the first. Entries of one day keep the order they were
    // registered in, so 101 stays ahead of 100 although its id is higher.
    season.RegisterRoundStart(20, {100, 2});
    std::vector<int> order;
    for (const auto& entry : season.GetRoundStarts()) order.push_back(entry.second.compId);
    EXPECT_EQ(order, (std::vector<int>{102, 101, 100}));
    season.PrepareForInGame();
    EXPECT_TRUE(season.GetRoundStarts().empty());
}

}  // namespace

#include "manage/season/SeasonLink.h"

namespace {

TEST_F(SeasonAdminTest, TheStatsDatabaseReadsTheSeasonThroughItsLink) {
    // The link holds no values of its own: each call reads the season anew, so the changes below
    // show through the same reference.
    const ManagementLink& link = SeasonLink::Instance();
    EXPECT_EQ(link.CurrentDay(), 38177);  // 10 July 2004 before any set-up
    EXPECT_EQ(link.HumanTeamId(), -1);
    gSeason.SetCurrentDayIndex(3);
    // Given as 12 and 7, the link reports 7, the lower id; with no human club it reports -1.
    gSeason.SetHumanTeams({12, 7});
    gSeason.SetMode(1);
    EXPECT_EQ(link.CurrentDay(), 38180);
    EXPECT_EQ(link.HumanTeamId(), 7);
    EXPECT_EQ(link.SeasonState(), 1);
    SeasonAdmin other(2005);
    SeasonAdmin* reading = gpSeason;
    // The link follows gpSeason and not gSeason. The pointer must be restored before the local
    // season goes out of scope.
    gpSeason = &other;
    EXPECT_EQ(link.CurrentDay(), static_cast<unsigned>(Date(2005, 7, 9)));
    gpSeason = reading;
}

}  // namespace
