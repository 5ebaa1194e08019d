// Fixture generation: round robins by the circle method with venue balance,
// knockout ties and matchday dates.
#include <gtest/gtest.h>

#include <cstdlib>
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
    // Two days found in the window, kept apart by the widest rest.
    EXPECT_EQ(gAllMatches[f[0]].GetDay(), 10);
    EXPECT_EQ(gAllMatches[f[1]].GetDay(), 13);
    EXPECT_EQ(gAllMatches[f[0]].GetLink(), f[1]);
    EXPECT_EQ(gAllMatches[f[1]].GetLeg(), 2);
    EXPECT_EQ(gAllMatches[f[2]].GetHomeTeam(), 2);
    comp.DeleteDescription();
}

std::string CupDocument(int compId, int priority, int start, int end, int legs, int teams = 4) {
    return "<COMPETITION><COMPID>" + std::to_string(compId) +
           "</COMPID><COMPNAMEID>1</COMPNAMEID><NUMPOINTSFORBAN>3</NUMPOINTSFORBAN><ROUND><ROUNDTYPE>2</ROUNDTYPE>"
           "<ROUNDID>0</ROUNDID><PRIORITY>" + std::to_string(priority) + "</PRIORITY><STARTDAYNUM>" + std::to_string(start) +
           "</STARTDAYNUM><ENDDAYNUM>" + std::to_string(end) + "</ENDDAYNUM><NUMTEAMS>" + std::to_string(teams) +
           "</NUMTEAMS><KNOCKOUT><NUMLEGS>" + std::to_string(legs) +
           "</NUMLEGS><MULTILEGWINNER>1</MULTILEGWINNER><MULTILEGDRAW>1</MULTILEGDRAW></KNOCKOUT></ROUND></COMPETITION>";
}

// A competition of the season, freed with its description.
struct SeasonComp {
    explicit SeasonComp(const std::string& text) : doc(text) {
        comp.Load(doc.Root(), "comp.xml");
        gSeason.AddCompetition(&comp);
    }
    ~SeasonComp() {
        gSeason.RemoveAllCompetitions();
        comp.DeleteDescription();
    }
    Document doc;
    CompHuman comp;
};

// A fixture of the competition with known teams, listed under its day.
uint16_t Listed(CompHuman& comp, uint16_t day, uint16_t home, uint16_t away) {
    Match* m = CreateMatch(day, home, away, static_cast<uint8_t>(comp.GetCompId()), 0, kNoGroup);
    comp.AddMatch(m->Index());
    gSeason.DayFixtures(day).push_back(m->Index());
    return m->Index();
}

int ListedOn(uint16_t fixture) {
    for (int d = 0; d < SeasonAdmin::kDays; ++d)
        for (uint16_t f : gSeason.DayFixtures(d))
            if (f == fixture) return d;
    return -1;
}

TEST_F(SchedulerTest, BothLegsOnTheOnlyDay) {
    SeasonComp cup(CupDocument(131, 1, 10, 10, 2));
    FixtureScheduler::GenerateKnockoutRound(cup.comp, 0);
    const std::vector<uint16_t>& f = cup.comp.GetRound(0).Fixtures();
    ASSERT_EQ(f.size(), 4u);
    for (uint16_t index : f) EXPECT_EQ(gAllMatches[index].GetDay(), 10);
}

// What keeps a day from being chosen: another competition's exclusive span
// holding one of the teams, the competition's break, a preferred weekday,
// a fixed day, and the days already past.
TEST_F(SchedulerTest, DayTrials) {
    SeasonComp exclusive(CupDocument(140, 1, 50, 60, 1, 2));
    exclusive.comp.PlaceTeams({5, 6}, 0, 0);
    struct Case {
        const char* name;
        std::string extra, roundExtra;
        bool span;
        int fixedDay, today, expected;
    } cases[] = {
        {"free", "", "", false, -1, 0, 50},
        {"span", "", "", true, -1, 0, 61},
        {"break", "<COMPETITIONBREAK><BREAKSTARTDAYNUM>61</BREAKSTARTDAYNUM><RESTARTDAYNUM>65</RESTARTDAYNUM></COMPETITIONBREAK>",
         "", true, -1, 0, 65},
        // Day 0 is a Saturday, so day 65 is a Monday and 67 a Wednesday.
        {"weekday", "<COMPETITIONBREAK><BREAKSTARTDAYNUM>61</BREAKSTARTDAYNUM><RESTARTDAYNUM>65</RESTARTDAYNUM></COMPETITIONBREAK>",
         "<RESCHEDULEDAYOFWEEK>3</RESCHEDULEDAYOFWEEK>", true, -1, 0, 67},
        {"fixed", "", "", false, 58, 0, 58},
        {"fixed in span", "", "", true, 58, 0, 61},
        // Not within two days of today.
        {"today", "", "", false, -1, 50, 53},
    };
    for (const Case& c : cases) {
        gSeason.ExclusiveSpans().clear();
        if (c.span) FixtureScheduler::RegisterExclusiveSpan(exclusive.comp);
        gSeason.SetCurrentDayIndex(c.today);
        std::string text = test::LeagueDocument(141, 4, 1, 4, 50, 90, "", c.extra);
        text.insert(text.find("<NUMTEAMS>"), c.roundExtra);
        Document doc(text);
        CompHuman league;
        league.Load(doc.Root(), "league.xml");
        std::vector<uint16_t> days;
        std::set<uint16_t> displaced;
        FixtureScheduler::FindMatchDays(days, displaced, {5, 9}, c.fixedDay, league, 0, 1);
        ASSERT_EQ(days.size(), 1u) << c.name;
        EXPECT_EQ(days[0], c.expected) << c.name;
        league.DeleteDescription();
    }
    gSeason.ExclusiveSpans().clear();
    gSeason.SetCurrentDayIndex(0);
}

TEST_F(SchedulerTest, LegsExchangeWhenTheSecondMovesFirst) {
    SeasonComp cup(CupDocument(132, 3, 5, 60, 2));
    const uint16_t first = Listed(cup.comp, 20, 1, 2);
    const uint16_t second = Listed(cup.comp, 30, 2, 1);
    gAllMatches[first].SetLegLink(second, 1);
    gAllMatches[second].SetLegLink(first, 2);
    FixtureScheduler::RescheduleMatch(second, cup.comp, false, 12);
    EXPECT_EQ(gAllMatches[second].GetDay(), 12);
    EXPECT_EQ(gAllMatches[second].GetLeg(), 1);
    EXPECT_EQ(gAllMatches[first].GetLeg(), 2);
    EXPECT_EQ(gAllMatches[second].GetLink(), first);
    EXPECT_EQ(ListedOn(second), 12);
    EXPECT_TRUE(gSeason.DayFixtures(30).empty());
}

TEST_F(SchedulerTest, CupTieMovesALeagueFixtureOutOfItsWay) {
    SeasonComp league(test::LeagueDocument(133, 4, 1, 4, 5, 60));  // PRIORITY 1
    SeasonComp cup(CupDocument(134, 5, 5, 60, 1));
    const uint16_t leagueFixture = Listed(league.comp, 21, 3, 4);
    const uint16_t other = Listed(league.comp, 5, 8, 9);  // other teams: untouched
    Match* tie = CreateMatch(20, 0, 1, 134, 0, kNoGroup);
    cup.comp.AddMatch(tie->Index());
    FixtureScheduler::SetMatchTeams(tie->Index(), 3, 7, cup.comp);
    EXPECT_EQ(tie->GetDay(), 20);
    EXPECT_EQ(ListedOn(tie->Index()), 20);
    const int moved = gAllMatches[leagueFixture].GetDay();
    EXPECT_GT(std::abs(moved - 20), 2);
    EXPECT_EQ(ListedOn(leagueFixture), moved);
    EXPECT_EQ(gAllMatches[other].GetDay(), 5);

    // The league fixture cannot push the cup tie back: its round is the
    // less important one, so it finds another day.
    FixtureScheduler::RescheduleMatch(leagueFixture, league.comp, false, 20);
    EXPECT_EQ(tie->GetDay(), 20);
    EXPECT_GT(std::abs(gAllMatches[leagueFixture].GetDay() - 20), 1);
}

TEST_F(SchedulerTest, ReplayJoinsItsRoundOnAFreeDay) {
    SeasonComp cup(CupDocument(135, 3, 5, 60, 1));
    Listed(cup.comp, 20, 1, 2);
    gSeason.SetCurrentDayIndex(20);  // the drawn tie is being played
    Match* replay = CreateMatch(20, 2, 1, 135, 0, kNoGroup);
    FixtureScheduler::AddAndScheduleMatch(replay->Index(), cup.comp);
    const std::vector<uint16_t>& f = cup.comp.GetRound(0).Fixtures();
    EXPECT_EQ(f.back(), replay->Index());
    EXPECT_EQ(replay->GetDay(), 23);  // the first day clear of today by the widest rest
    gSeason.SetCurrentDayIndex(0);
}

}  // namespace
