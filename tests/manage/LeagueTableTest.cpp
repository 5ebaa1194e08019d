// League tables: points by kind of win, shoot-outs, tie-break codes,
// head-to-head runs, carried points and the play-off of a tie-break round.
#include <gtest/gtest.h>

#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"
#include "tests/manage/ManageFixture.h"

namespace {

using test::Document;

// Builds small leagues from XML text, plays chosen results into them and checks the table that
// comes out. Load has to come first, since Play and the table queries work on the competition and
// teams it set up. Play puts a finished match into the global pool and hands its index to m_comp.
// Order and Row ask m_comp for the table afresh on each call, so a result or setting changed in
// between shows in the next answer. The tie-break test calls GetLeagueTable itself, because there
// a false answer is part of what it checks.
class LeagueTableTest : public test::SeasonTest {
protected:
    // m_comp is not added to gSeason in these tests, so the base class does not reach it and its
    // description is deleted here first.
    void TearDown() override {
        m_comp.DeleteDescription();
        test::SeasonTest::TearDown();
    }
    // The order of teams matters: teams that no rule separates are expected to stay in the order
    // they were placed.
    void Load(const std::string& text, const TeamIdList& teams) {
        m_doc = std::make_unique<Document>(text);
        m_comp.Load(m_doc->Root(), "league.xml");
        m_comp.PlaceTeams(teams, 0, 0);
    }
    // Registers the match as played on day 1 and returns it, so that a caller can still add extra
    // time or a shoot-out score. That is early enough because the table is worked out later, when
    // Order or Row asks for it.
    Match& Play(uint16_t home, uint16_t away, int hg, int ag, unsigned round = 0) {
        Match* m = CreateMatch(1, home, away, static_cast<uint8_t>(m_comp.GetCompId()), static_cast<uint8_t>(round), 31);
        m->SetHomeGoals(static_cast<uint8_t>(hg));
        m->SetAwayGoals(static_cast<uint8_t>(ag));
        m->SetPlayed(true);
        m_comp.AddMatch(m->Index());
        return *m;
    }
    TeamIdList Order() {
        std::vector<TableTeam> rows;
        // A table that is not final fails the test here but does not stop it.
        EXPECT_TRUE(m_comp.GetLeagueTable(rows, 0));
        TeamIdList ids;
        for (const TableTeam& row : rows) ids.push_back(row.teamId);
        return ids;
    }
    const TableTeam Row(uint16_t team) {
        std::vector<TableTeam> rows;
        m_comp.GetLeagueTable(rows, 0);
        for (const TableTeam& row : rows)
            if (row.teamId == team) return row;
        // A team missing from the table gives a value-initialised row instead of an error.
        return TableTeam{};
    }

    // Declared before m_comp, so it is destroyed after the competition that was loaded from it.
    std::unique_ptr<Document> m_doc;
    CompHuman m_comp;
};

TEST_F(LeagueTableTest, PointsByKindOfWinAndShootouts) {
    Load(test::LeagueDocument(120, 4, 1, 4, 0, 300, "", "<ETORGGWINPOINTS>2</ETORGGWINPOINTS>"), {1, 2, 3, 4});
    Play(1, 2, 2, 1).SetExtraTime(true);         // 1: win after extra time
    Play(3, 4, 1, 1).SetShootoutScore(3, 4);     // 4: win on penalties, never a draw
    Play(2, 3, 0, 0);                            // a draw
    Play(4, 99, 3, 0);                           // 99 is not listed: counts for 4 only
    const TableTeam one = Row(1), two = Row(2), three = Row(3), four = Row(4);
    EXPECT_EQ(one.winsAfterExtraTime, 1);
    EXPECT_EQ(one.points, 2);
    EXPECT_EQ(four.winsOnPenalties, 1);
    EXPECT_EQ(four.awayWinsOnPenalties, 1);
    EXPECT_EQ(four.points, 2 + 3);  // PENALTIESWINPOINTS follows ETORGGWINPOINTS
    EXPECT_EQ(four.goalsFor, 4);   // shoot-out goals never count
    EXPECT_EQ(four.awayPoints, 2);
    EXPECT_EQ(three.losses, 1);
    EXPECT_EQ(three.draws, 1);
    EXPECT_EQ(three.draws + three.wins, 1);
    EXPECT_EQ(two.awayLosses, 1);
    EXPECT_EQ(two.points, 1);
    // Teams 2 and 3 both have 1 point. The document has no POSITIONRULE, so 2 stays ahead as
    // placed, although its goal difference is -1 and that of 3 is 0.
    EXPECT_EQ(Order(), (TeamIdList{4, 1, 2, 3}));
}

TEST_F(LeagueTableTest, HeadToHeadRunThenGoalDifference) {
    const uint16_t A = 10, B = 11, C = 12, D = 13, E = 14;
    // The teams are placed in the reverse of the alphabet, so the expected order cannot come from
    // the placing.
    Load(test::LeagueDocument(121, 5, 1, 5, 0, 300, "<POSITIONRULE>5</POSITIONRULE><POSITIONRULE>1</POSITIONRULE>"),
         {E, D, C, B, A});
    Play(A, B, 1, 0);
    Play(A, C, 1, 0);
    Play(B, C, 0, 0);
    // This defeat takes A's overall goal difference to -3, against +2 for B and 0 for C.
    Play(D, A, 5, 0);
    Play(B, D, 3, 0);
    Play(C, D, 1, 0);
    // The four draws with E lift B and C to 6 points without separating them, and leave E on 4,
    // above D's 3.
    Play(B, E, 0, 0);
    Play(E, B, 0, 0);
    Play(C, E, 0, 0);
    Play(E, C, 0, 0);
    // A, B and C have 6 points; among them A has 6, B and C 1 each; then B
    // before C by goal difference though A's is the worst of all.
    EXPECT_EQ(Order(), (TeamIdList{A, B, C, E, D}));
}

TEST_F(LeagueTableTest, HeadToHeadGoalDifference) {
    Load(test::LeagueDocument(122, 4, 1, 4, 0, 300, "<POSITIONRULE>6</POSITIONRULE>"), {1, 2, 3, 4});
    // Team 1 ends at +4 overall and team 2 at 0, so the two measures disagree about who is better.
    Play(1, 2, 2, 3);  // 2 is +1 against 1, 1 is -1 against 2
    Play(1, 3, 5, 0);
    Play(3, 2, 1, 0);
    Play(3, 4, 0, 0);
    // 1 and 2 have 3 points; 1's overall goal difference is the better, the
    // head-to-head one puts 2 first.
    EXPECT_EQ(Order(), (TeamIdList{3, 2, 1, 4}));
}

TEST_F(LeagueTableTest, HumanTeamsAndTeamIds) {
    struct Case {
        const char* rules;
        TeamIdList expected;
    } cases[] = {
        {"<POSITIONRULE>25</POSITIONRULE>", {7, 5, 6, 8}},          // human 7 first; the others stay level
        {"<POSITIONRULE>26</POSITIONRULE>", {8, 7, 6, 5}},          // higher id first
        {"<POSITIONRULE>27</POSITIONRULE>", {8, 7, 6, 5}},
        {"<POSITIONRULE>25</POSITIONRULE><POSITIONRULE>27</POSITIONRULE>", {7, 8, 6, 5}},
        {"<POSITIONRULE>99</POSITIONRULE><POSITIONRULE>26</POSITIONRULE>", {5, 6, 7, 8}},  // an unknown code ends it
    };
    // No match is played, so the teams are level on points and the rules alone make the order. The
    // old description goes before Load replaces the document.
    for (const Case& c : cases) {
        gAllMatches.Clear();
        m_comp.DeleteDescription();
        m_comp.Reset();
        gSeason.SetHumanTeams({7});
        Load(test::LeagueDocument(123, 4, 1, 4, 0, 300, c.rules), {5, 6, 7, 8});
        EXPECT_EQ(Order(), c.expected) << c.rules;
    }
}

TEST_F(LeagueTableTest, CarriedPointsCountInRoundsThatAskForThem) {
    Load(test::LeagueDocument(124, 3, 1, 3, 0, 300), {1, 2, 3});
    gSeason.SetCarriedPoints(2, 5);
    EXPECT_EQ(Row(2).points, 0);
    // The carried points were stored before this flag was set and did not count; the next table
    // takes them in without a reload.
    m_comp.GetRound(0).GetDesc()->hasCarriedPoints = true;
    EXPECT_EQ(Row(2).points, 5);
    EXPECT_EQ(Order().front(), 2);
}

// Round 0 is a league of four whose second tie-break code, 23, turns to a play-off; round 1 is
// that play-off, marked by ISTIEBREAKROUND, with three places and days after round 0 has ended.
const char* kTieBreakLeague = R"(<COMPETITION><COMPID>125</COMPID><COMPNAMEID>1</COMPNAMEID><COMPETITIONTYPE>1</COMPETITIONTYPE>
  <NUMPOINTSFORBAN>3</NUMPOINTSFORBAN>
  <ROUND><ROUNDTYPE>1</ROUNDTYPE><ROUNDID>0</ROUNDID><PRIORITY>1</PRIORITY><STARTDAYNUM>0</STARTDAYNUM><ENDDAYNUM>100</ENDDAYNUM>
    <NUMTEAMS>4</NUMTEAMS><LEAGUE><TEAMSPERGROUP>4</TEAMSPERGROUP><PLAYOWNGROUP>1</PLAYOWNGROUP><POSITIONRULE>1</POSITIONRULE>
    <POSITIONRULE>23</POSITIONRULE></LEAGUE></ROUND>
  <ROUND><ROUNDTYPE>1</ROUNDTYPE><ROUNDID>1</ROUNDID><PRIORITY>1</PRIORITY><STARTDAYNUM>101</STARTDAYNUM><ENDDAYNUM>120</ENDDAYNUM>
    <NUMTEAMS>3</NUMTEAMS><LEAGUE><TEAMSPERGROUP>3</TEAMSPERGROUP><PLAYOWNGROUP>1</PLAYOWNGROUP><ISTIEBREAKROUND>1</ISTIEBREAKROUND>
    <POSITIONRULE>1</POSITIONRULE></LEAGUE></ROUND></COMPETITION>)";

TEST_F(LeagueTableTest, TieBreakRoundIsCreatedOnceAndThenDecides) {
    Load(kTieBreakLeague, {1, 2, 3, 4});
    // Team 4 wins three times for 9 points. Teams 1, 2 and 3 each have two draws and a 0-1 defeat,
    // so 2 points and a goal difference of -1, which code 1 cannot separate.
    Match& open = Play(1, 2, 0, 0);
    Play(1, 3, 0, 0);
    Play(2, 3, 0, 0);
    Play(4, 1, 1, 0);
    Play(4, 2, 1, 0);
    Play(4, 3, 1, 0);
    open.SetPlayed(false);
    std::vector<TableTeam> rows;
    EXPECT_FALSE(m_comp.GetLeagueTable(rows, 0));  // round 0 not complete
    EXPECT_TRUE(m_comp.GetRound(1).Fixtures().empty());
    open.SetPlayed(true);
    EXPECT_FALSE(m_comp.GetLeagueTable(rows, 0));  // creates the play-off
    // Three level teams meeting once each make three matches. The size is asserted because the
    // results below are filled in from this list.
    const std::vector<uint16_t> playOff = m_comp.GetRound(1).Fixtures();
    ASSERT_EQ(playOff.size(), 3u);
    EXPECT_FALSE(m_comp.GetLeagueTable(rows, 0));  // waits for it, creating nothing more
    EXPECT_EQ(m_comp.GetRound(1).Fixtures().size(), 3u);
    TeamIdSet entered;
    m_comp.GetRoundTeams(entered, 1);
    EXPECT_EQ(entered, (TeamIdSet{1, 2, 3}));
    // 3 wins the play-off, 1 is second.
    for (uint16_t index : playOff) {
        Match& m = gAllMatches[index];
        // The test does not assume who is at home: team 3 gets 2-0 or 0-2 accordingly, and team 1
        // at home to team 2 gets 1-0.
        const bool homeIs3 = m.GetHomeTeam() == 3, awayIs3 = m.GetAwayTeam() == 3;
        const bool homeIs1 = m.GetHomeTeam() == 1;
        m.SetHomeGoals(static_cast<uint8_t>(homeIs3 ? 2 : awayIs3 ? 0 : homeIs1 ? 1 : 0));
        m.SetAwayGoals(static_cast<uint8_t>(awayIs3 ? 2 : 0));
        m.SetPlayed(true);
    }
    EXPECT_TRUE(m_comp.GetLeagueTable(rows, 0));
    TeamIdList order;
    for (const TableTeam& row : rows) order.push_back(row.teamId);
    // The play-off orders just the teams that were level; team 4 stays first on its round 0
    // points.
    EXPECT_EQ(order, (TeamIdList{4, 3, 1, 2}));
    // Positions count from 0, so third place is 2. A team outside the round gets 99.
    EXPECT_EQ(m_comp.GetLeaguePosition(1), 2u);
    EXPECT_EQ(m_comp.GetRound(0).GetTeamPosition(3, m_comp), 1u);
    EXPECT_EQ(m_comp.GetRound(0).GetTeamPosition(77, m_comp), 99u);
}

}  // namespace
