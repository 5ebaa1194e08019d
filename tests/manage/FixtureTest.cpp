// Fixture records (the packed 14 bytes, winners, links) and fixture files
// (weekday alternatives, Easter, legs).
#include <gtest/gtest.h>

#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"
#include "tests/manage/ManageFixture.h"

namespace {

using test::Document;

class FixtureTest : public test::SeasonTest {};

TEST_F(FixtureTest, RecordBytesFollowTheLayout) {
    // competition 120; 3-1; round 2, shoot-out and replay bits; day 300,
    // seasons ago 2, group 5; home 600, leg 2, extra time, played; link 1234
    // with kept bits 0b10101; shoot-out 4 (away) and 5 (home); away 700,
    // simulated.
    const uint8_t bytes[14] = {120, 3, 0x01, 0x62, 0x2C, 0x2D, 0x58, 0x9A, 0xD2, 0xAC, 4, 5, 0xBC, 0x82};
    Match m;
    m.Decode(bytes);
    EXPECT_EQ(m.GetCompId(), 120);
    EXPECT_EQ(m.GetHomeGoals(), 3);
    EXPECT_EQ(m.GetAwayGoals(), 1);
    EXPECT_EQ(m.GetRound(), 2);
    EXPECT_TRUE(m.IsShootout());
    EXPECT_TRUE(m.IsReplay());
    EXPECT_FALSE(m.IsDecidedByLink());
    EXPECT_EQ(m.GetDay(), 300);
    EXPECT_EQ(m.GetSeasonsAgo(), 2);
    EXPECT_EQ(m.GetGroup(), 5);
    EXPECT_EQ(m.GetHomeTeam(), 600);
    EXPECT_EQ(m.GetLeg(), 2);
    EXPECT_TRUE(m.IsExtraTime());
    EXPECT_FALSE(m.IsTieToAwaySide());
    EXPECT_TRUE(m.IsPlayed());
    EXPECT_EQ(m.GetLink(), 1234);
    EXPECT_EQ(m.GetAwayShootoutGoals(), 4);
    EXPECT_EQ(m.GetHomeShootoutGoals(), 5);
    EXPECT_EQ(m.GetAwayTeam(), 700);
    EXPECT_TRUE(m.IsSimulated());
    uint8_t out[14];
    m.Encode(out);
    EXPECT_EQ(0, std::memcmp(out, bytes, 14));

    // Set keeps the goals, shoot-out goals, seasons ago, bit 14 of the home
    // word and the link's upper bits; Reset keeps the same.
    m.SetTieToAwaySide(true);
    m.Set(12, 40, 41, 7, 1, 31);
    EXPECT_EQ(m.GetHomeGoals(), 3);
    EXPECT_EQ(m.GetAwayGoals(), 1);
    EXPECT_FALSE(m.IsShootout() || m.IsReplay() || m.IsPlayed() || m.IsExtraTime() || m.IsSimulated());
    EXPECT_EQ(m.GetLeg(), 0);
    EXPECT_EQ(m.GetSeasonsAgo(), 2);
    EXPECT_TRUE(m.IsTieToAwaySide());
    EXPECT_EQ(m.GetLink(), kNoFixture);
    EXPECT_EQ(m.GetHomeShootoutGoals(), 5);
    m.Reset();
    m.Encode(out);
    const uint8_t reset[14] = {255, 3, 0x01, 0x1F, 0xFF, 0xFD, 0xFF, 0x43, 0xFF, 0xAF, 4, 5, 0xFF, 0x7F};
    EXPECT_EQ(0, std::memcmp(out, reset, 14));
}

TEST_F(FixtureTest, WinnersDrawsAndLinks) {
    Match* a = CreateMatch(5, 10, 11, 100, 0, 31);
    a->SetHomeGoals(2);
    a->SetAwayGoals(2);
    EXPECT_TRUE(a->IsDrawn());
    EXPECT_EQ(a->GetWinner(), 11);  // level: the away team (callers ask IsDrawn first)
    a->SetShootoutScore(4, 3);
    EXPECT_FALSE(a->IsDrawn());
    EXPECT_EQ(a->GetWinner(), 10);
    EXPECT_EQ(a->GetIndividualLegWinner(), 10);
    a->SetShootoutScore(300, 900);
    EXPECT_EQ(a->GetHomeShootoutGoals(), 255);
    EXPECT_EQ(a->GetAwayShootoutGoals(), 255);

    // A drawn fixture and its replay.
    Match* drawn = CreateMatch(6, 20, 21, 100, 0, 31);
    Match* replay = CreateMatch(6, 21, 20, 100, 0, 31);
    drawn->SetReplayedBy(replay->Index());
    replay->SetReplayOf(drawn->Index());
    replay->SetHomeGoals(0);
    replay->SetAwayGoals(1);
    EXPECT_TRUE(drawn->IsDecidedByLink());
    EXPECT_TRUE(replay->IsReplay());
    EXPECT_EQ(drawn->GetWinner(), 20);

    // Two legs: either answers from the second leg.
    Match* leg1 = CreateMatch(7, 30, 31, 100, 0, 31);
    Match* leg2 = CreateMatch(14, 31, 30, 100, 0, 31);
    leg1->SetLegLink(leg2->Index(), 1);
    leg2->SetLegLink(leg1->Index(), 2);
    leg1->SetHomeGoals(5);
    leg2->SetTieToAwaySide(true);
    EXPECT_EQ(leg1->GetWinner(), 30);
    EXPECT_EQ(leg2->GetWinner(), 30);
    EXPECT_FALSE(leg1->IsLaterLeg());
    EXPECT_TRUE(leg2->IsLaterLeg());
    EXPECT_EQ(leg1->GetIndividualLegWinner(), 30);

    // Each tie once, its fixtures together: a single fixture, a drawn one
    // with its replay, two legs.
    EXPECT_EQ(KnockoutTies({a->Index(), drawn->Index(), replay->Index(), leg1->Index(), leg2->Index()}),
              (std::vector<std::vector<uint16_t>>{
                  {a->Index()}, {drawn->Index(), replay->Index()}, {leg1->Index(), leg2->Index()}}));

    EXPECT_TRUE(FilterHumanFixtures({a->Index(), leg1->Index()}).empty());
    gSeason.SetHumanTeams({31});
    EXPECT_EQ(FilterHumanFixtures({a->Index(), leg1->Index(), leg2->Index()}),
              (std::vector<uint16_t>{leg1->Index(), leg2->Index()}));
}

const char* kTwoLegCup = R"(<COMPETITION><COMPID>110</COMPID><COMPNAMEID>1</COMPNAMEID><NUMPOINTSFORBAN>3</NUMPOINTSFORBAN>
  <ROUND><ROUNDTYPE>2</ROUNDTYPE><ROUNDID>0</ROUNDID><PRIORITY>1</PRIORITY><STARTDAYNUM>0</STARTDAYNUM><ENDDAYNUM>300</ENDDAYNUM>
    <NUMTEAMS>4</NUMTEAMS><KNOCKOUT><NUMLEGS>2</NUMLEGS><MULTILEGWINNER>1</MULTILEGWINNER><MULTILEGDRAW>1</MULTILEGDRAW></KNOCKOUT></ROUND>
  <ROUND><ROUNDTYPE>2</ROUNDTYPE><ROUNDID>1</ROUNDID><PRIORITY>1</PRIORITY><STARTDAYNUM>300</STARTDAYNUM><ENDDAYNUM>320</ENDDAYNUM>
    <NUMTEAMS>2</NUMTEAMS><KNOCKOUT><NUMLEGS>1</NUMLEGS></KNOCKOUT></ROUND></COMPETITION>)";

// Days: 28 (shifted by alternative 0 or 3), Easter Sunday and Monday of
// 2005 (days 260 and 261 of the season starting 10 July 2004), a day whose
// shift would leave the season.
const char* kFixtures = R"(<FIXTURES>
  <matches>
    <m><day>28</day><comp>110</comp><round>0</round><hometeam>0</hometeam><awayteam>1</awayteam><leg>1</leg></m>
    <m><day>260</day><comp>110</comp><round>0</round><hometeam>1</hometeam><awayteam>0</awayteam><leg>2</leg></m>
    <m><day>261</day><comp>110</comp><round>0</round><hometeam>2</hometeam><awayteam>3</awayteam><leg>1</leg></m>
    <m><day>362</day><comp>110</comp><round>0</round><hometeam>3</hometeam><awayteam>2</awayteam><leg>2</leg></m>
    <m><day>310</day><comp>110</comp><round>1</round><hometeam>0</hometeam><awayteam>1</awayteam></m>
  </matches>
  <alternatives>
    <alternative><id>0</id><daychanges><c><olddaynum>28</olddaynum><newdayoffset>1</newdayoffset></c>
      <c><olddaynum>28</olddaynum><newdayoffset>5</newdayoffset></c></daychanges></alternative>
    <alternative><id>3</id><daychanges><c><olddaynum>28</olddaynum><newdayoffset>-3</newdayoffset></c>
      <c><olddaynum>362</olddaynum><newdayoffset>4</newdayoffset></c></daychanges></alternative>
  </alternatives>
  <easterdayoffsettype>1</easterdayoffsettype>
</FIXTURES>)";

std::vector<uint16_t> LoadDays(unsigned year, uint32_t calendarKind) {
    gAllMatches.Clear();
    gSeason.SetCalendarKind(calendarKind);
    gSeason.SetYear(year);
    Document cup(kTwoLegCup);
    Document fixtures(kFixtures);
    CompHuman comp;
    comp.Load(cup.Root(), "cup.xml");
    comp.LoadFixturesFromDocument(fixtures.Root(), "cupFix.xml");
    std::vector<uint16_t> days;
    std::vector<uint16_t> all;
    comp.GetAllMatches(all);
    for (uint16_t f : all) days.push_back(gAllMatches[f].GetDay());
    comp.DeleteDescription();
    return days;
}

TEST_F(FixtureTest, FixtureFileWeekdayAlternativesAndEaster) {
    // 2004: 4 July is a Sunday (alternative 6, none in the file); Easter 2005
    // on days 260 and 261 moves back to the Saturday.
    EXPECT_EQ(LoadDays(2004, 1), (std::vector<uint16_t>{28, 259, 259, 362, 310}));
    // 2009: 4 July is a Saturday, alternative 0 (the first change of a day
    // stands).
    EXPECT_EQ(LoadDays(2009, 1)[0], 29);
    // 2007: a Wednesday, alternative 3; day 362 + 4 would leave the season.
    const std::vector<uint16_t> days2007 = LoadDays(2007, 1);
    EXPECT_EQ(days2007[0], 25);
    EXPECT_EQ(days2007[3], 362);
    // Calendar kind 2 looks at January and never at Easter: 4 January 2009
    // is a Sunday (alternative 6).
    EXPECT_EQ(LoadDays(2009, 2), (std::vector<uint16_t>{28, 260, 261, 362, 310}));
}

TEST_F(FixtureTest, FixtureFileLegsAndGroups) {
    Document cup(kTwoLegCup);
    Document fixtures(kFixtures);
    CompHuman comp;
    comp.Load(cup.Root(), "cup.xml");
    comp.LoadFixturesFromDocument(fixtures.Root(), "cupFix.xml");
    const std::vector<uint16_t>& round0 = comp.GetRound(0).Fixtures();
    ASSERT_EQ(round0.size(), 4u);
    ASSERT_EQ(comp.GetRound(1).Fixtures().size(), 1u);
    const Match& first = gAllMatches[round0[0]];
    const Match& second = gAllMatches[round0[1]];
    EXPECT_EQ(first.GetLeg(), 1);
    EXPECT_EQ(first.GetLink(), round0[1]);
    EXPECT_EQ(second.GetLeg(), 2);
    EXPECT_EQ(second.GetLink(), round0[0]);
    EXPECT_EQ(first.GetGroup(), kNoGroup);
    EXPECT_EQ(gAllMatches[comp.GetRound(1).Fixtures()[0]].GetLeg(), 0);

    // The teams are slot numbers until the round starts.
    comp.PlaceTeams({50, 51, 52, 53}, 0, 0);
    comp.StartFirstRound();
    EXPECT_EQ(first.GetHomeTeam(), 50);
    EXPECT_EQ(second.GetHomeTeam(), 51);

    // Winners and losers: one entry per tie, from the later leg.
    gAllMatches[round0[1]].SetTieToAwaySide(true);
    gAllMatches[round0[3]].SetPlayed(true);
    TeamIdList winners, losers;
    comp.GetRoundWinners(winners, 0);
    comp.GetRoundLosers(losers, 0);
    EXPECT_EQ(winners, (TeamIdList{50, 53}));
    EXPECT_EQ(losers, (TeamIdList{51, 52}));
    EXPECT_EQ(KnockoutTies(round0),
              (std::vector<std::vector<uint16_t>>{{round0[0], round0[1]}, {round0[2], round0[3]}}));
    comp.DeleteDescription();
}

TEST_F(FixtureTest, LeagueFixturesTakeTheirGroup) {
    Document league(test::LeagueDocument(111, 6, 2, 3, 0, 300));
    Document fixtures(R"(<F><matches>
      <m><day>1</day><comp>111</comp><round>0</round><hometeam>4</hometeam><awayteam>5</awayteam></m></matches></F>)");
    CompHuman comp;
    comp.Load(league.Root(), "league.xml");
    comp.LoadFixturesFromDocument(fixtures.Root(), "leagueFix.xml");
    EXPECT_EQ(gAllMatches[comp.GetRound(0).Fixtures()[0]].GetGroup(), 1);
    comp.DeleteDescription();
}

void LoadBroken(const char* text) {
    Document cup(kTwoLegCup);
    Document fixtures(text, "brokenFix.xml");
    CompHuman comp;
    comp.Load(cup.Root(), "cup.xml");
    comp.LoadFixturesFromDocument(fixtures.Root(), "brokenFix.xml");
}

void CreateTooMany() {
    for (int i = 0; i <= AllMatches::kCapacity; ++i) CreateMatch(0, 0, 1, 100, 0, 31);
}

// A full pool, then one more fixture from a fixture file (the "custom" kind
// has the scheduler make the description's instead).
void OneFixtureTooMany(const char* fixtures) {
    for (int i = 0; i < AllMatches::kCapacity; ++i) CreateMatch(0, 0, 1, 100, 0, 31);
    LoadBroken(fixtures);
}

TEST_F(FixtureTest, BrokenFixtureFilesAndAFullPoolStop) {
    EXPECT_DEATH(LoadBroken("<F><matches><m><day>1</day><comp>110</comp><round>0</round><hometeam>0</hometeam>"
                            "<awayteam>1</awayteam><leg>2</leg></m></matches></F>"),
                 "brokenFix.xml: a leg 2 before its leg 1");
    EXPECT_DEATH(LoadBroken("<F><matches><m><day>1</day><comp>110</comp><round>4</round><hometeam>0</hometeam>"
                            "<awayteam>1</awayteam></m></matches></F>"),
                 "brokenFix.xml: a fixture of round 4; competition 110 has 2 rounds");
    EXPECT_DEATH(LoadBroken("<F><matches><m><day>1</day><comp>110</comp><round>0</round></m></matches></F>"),
                 "brokenFix.xml: a fixture without hometeam");
    EXPECT_DEATH(CreateTooMany(), "More than 1400 fixtures in the season");
    EXPECT_DEATH(OneFixtureTooMany("<F><matches><m><day>1</day><comp>110</comp><round>0</round><hometeam>0</hometeam>"
                                   "<awayteam>1</awayteam></m></matches></F>"),
                 "brokenFix.xml: more than 1400 fixtures in the season \\(competition 110\\)");
    EXPECT_DEATH(OneFixtureTooMany("<F><custom/></F>"), "cup.xml: more than 1400 fixtures in the season");
}

}  // namespace
