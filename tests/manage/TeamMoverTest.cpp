// The team mover: the teams a promotion rule selects from a finished league
// or knockout round, entering them (with carried points), a cup winner's
// place passing on, round ends (tie-break rounds, deferral) and the queue of
// deferred rules with its season-change order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "manage/competitions/Competition.h"
#include "manage/season/TeamMover.h"
#include "tests/manage/ManageFixture.h"

namespace {

using test::Document;

class TeamMoverTest : public test::SeasonTest {
protected:
    void TearDown() override {
        for (CompHuman* c : m_owned) {
            c->DeleteDescription();
            delete c;
        }
        test::SeasonTest::TearDown();
    }

    // A competition loaded from the document and added to gSeason.
    CompHuman& Add(const std::string& text) {
        m_docs.push_back(std::make_unique<Document>(text));
        auto* c = new CompHuman();
        c->Load(m_docs.back()->Root(), "test.xml");
        m_owned.push_back(c);
        gSeason.AddCompetition(c);
        return *c;
    }

    // A one-group league whose table ends in the given order: every team
    // beats those after it, `wins` times over.
    CompHuman& PlayedLeague(int id, const TeamIdList& order, int wins = 1, const std::string& extra = "") {
        CompHuman& league = Add(test::LeagueDocument(id, static_cast<int>(order.size()), 1,
                                                     static_cast<int>(order.size()), 0, 100, "", extra));
        league.PlaceTeams(order, 0, 0);
        for (size_t a = 0; a < order.size(); ++a)
            for (size_t b = a + 1; b < order.size(); ++b)
                for (int n = 0; n < wins; ++n) Play(league, order[a], order[b], 1, 0, 0);
        return league;
    }

    static void Play(CompHuman& c, uint16_t home, uint16_t away, int homeGoals, int awayGoals, int round) {
        Match* m = CreateMatch(10, home, away, static_cast<uint8_t>(c.GetCompId()), static_cast<uint8_t>(round), 0);
        m->SetHomeGoals(static_cast<uint8_t>(homeGoals));
        m->SetAwayGoals(static_cast<uint8_t>(awayGoals));
        m->SetPlayed(true);
        c.AddMatch(m->Index());
    }

    static std::string KnockoutDocument(int id, int teams, int start = 0, int priority = 1) {
        return "<COMPETITION><COMPID>" + std::to_string(id) +
               "</COMPID><COMPNAMEID>1</COMPNAMEID><COMPETITIONTYPE>3</COMPETITIONTYPE><NUMPOINTSFORBAN>3</NUMPOINTSFORBAN>"
               "<ROUND><ROUNDTYPE>2</ROUNDTYPE><ROUNDID>0</ROUNDID><PRIORITY>" +
               std::to_string(priority) + "</PRIORITY><STARTDAYNUM>" + std::to_string(start) +
               "</STARTDAYNUM><ENDDAYNUM>" + std::to_string(start + 10) + "</ENDDAYNUM><NUMTEAMS>" + std::to_string(teams) +
               "</NUMTEAMS><KNOCKOUT><NUMLEGS>1</NUMLEGS></KNOCKOUT></ROUND></COMPETITION>";
    }

    static TeamIdSet RoundTeams(Competition& c, unsigned round = 0) {
        TeamIdSet teams;
        c.GetRoundTeams(teams, round);
        teams.erase(kNoTeam);
        return teams;
    }

    TeamMover m_mover;
    std::vector<std::unique_ptr<Document>> m_docs;
    std::vector<CompHuman*> m_owned;
};

TEST_F(TeamMoverTest, LeagueRuleSelections) {
    CompHuman& source = PlayedLeague(110, {1, 2, 3, 4});
    const std::vector<TeamIdList> groups = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    struct Case {
        int rule, x, y;
        TeamIdSet excluded;
        TeamIdList expected;
    } cases[] = {
        {1, 2, -1, {}, {1, 2, 5, 6, 9, 10}},            // the leaders of each group, group 0 first
        {2, 3, -1, {}, {4, 3, 2, 8, 7, 6, 12, 11, 10}},  // bottom up
        {5, 2, -1, {3}, {4, 7, 11}},                     // position 2 taken: position 3
        {3, 2, 1, {}, {5, 6}},
        {4, 1, 2, {}, {12}},
        {6, 1, -1, {7}, {3, 6, 11}},  // upwards from second-last
        {7, 10, 0, {}, {}},           // past the group's end
        {9, 2, 1, {}, {2, 3, 6, 7, 10, 11}},
        {10, 5, -1, {2}, {1, 3, 4, 5, 6}},
        {12, -1, -1, {}, {}},  // no human team
        {15, -1, -1, {1}, {1}},  // the excluded set is not looked at
        {19, 2, -1, {}, {3, 4}},
        {20, 3, -1, {}, {3, 2, 1}},
        {33, 3, 0, {4}, {5}},  // continues into the next group
        {0, 1, 1, {}, {}},     // an absent RULE selects nothing
    };
    for (const Case& c : cases) {
        TeamIdList teams;
        const PromotionParams rule(c.rule, kNoCompetition, kNoRound, 6, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y));
        m_mover.GetLeagueRoundPromotionRuleTeams(teams, groups, c.excluded, nullptr, source, 0, rule);
        EXPECT_EQ(teams, c.expected) << "RULE " << c.rule;
    }
    // RULE 25 waits for the year offset: Y 3 selects nothing in 2004-2006.
    const PromotionParams late(25, kNoCompetition, kNoRound, 6, 2, 3);
    for (unsigned year : {2004u, 2006u, 2007u}) {
        gSeason.SetYear(year);
        TeamIdList teams;
        m_mover.GetLeagueRoundPromotionRuleTeams(teams, groups, {}, nullptr, source, 0, late);
        EXPECT_EQ(teams, year < 2007 ? TeamIdList{} : TeamIdList({3, 4, 7, 8, 11, 12})) << year;
    }
    // RULE 27 draws untaken teams of group Y at random.
    TeamIdList drawn;
    m_mover.GetLeagueRoundPromotionRuleTeams(drawn, groups, {5, 6}, nullptr, source, 0,
                                             PromotionParams(27, kNoCompetition, kNoRound, 27, 2, 1));
    EXPECT_EQ(TeamIdSet(drawn.begin(), drawn.end()), (TeamIdSet{7, 8}));
}

TEST_F(TeamMoverTest, Rule18AndCarriedPoints) {
    // The winner already in the target round: the runner-up goes, except
    // with promotion type 14.
    CompHuman& source = PlayedLeague(110, {1, 2, 3, 4});
    CompHuman& target = Add(test::LeagueDocument(111, 4, 1, 4, 0, 100));
    target.PlaceTeams({1}, 0, 0);
    std::vector<TeamIdList> orders;
    source.GetGroupOrders(orders, 0);
    for (int type : {4, 14}) {
        TeamIdList teams;
        m_mover.GetLeagueRoundPromotionRuleTeams(teams, orders, {}, &target, source, 0, PromotionParams(18, 111, 0, type, 1, 0));
        EXPECT_EQ(teams, TeamIdList{static_cast<uint16_t>(type == 14 ? 1 : 2)}) << type;
    }

    // RULE 36 carries half the points of group 0: 51 points give 25.
    CompHuman& big = PlayedLeague(112, {20, 21}, 17);
    CompHuman& next = Add(test::LeagueDocument(113, 4, 1, 4, 0, 100));
    const PromotionParams rule(36, 113, 0, 6, 1, -1);
    m_mover.ApplyLeagueRules(gSeason, big, 0, {&rule});
    EXPECT_EQ(RoundTeams(next), TeamIdSet{20});
    EXPECT_EQ(gSeason.GetCarriedPoints(20), 25);
    // RULE 37 carries Y.
    m_mover.EnterRuleTeams(gSeason, {21}, PromotionParams(37, 113, 0, 6, 1, 7), &big, 0);
    EXPECT_EQ(gSeason.GetCarriedPoints(21), 7);

    // A target the season lacks enters nobody.
    m_mover.EnterRuleTeams(gSeason, {22}, PromotionParams(1, 200, 0, 6, 1, 0), &big, 0);
    TeamIdSet all;
    gSeason.GetAllTeamIds(all);
    EXPECT_EQ(all.count(22), 0u);
}

TEST_F(TeamMoverTest, ACupWinnersPlacePassesToTheLeague) {
    CompHuman& league = PlayedLeague(110, {7, 1, 2, 3});
    CompHuman& cup = Add(KnockoutDocument(120, 2));
    cup.PlaceTeams({7, 8}, 0, 0);
    Play(cup, 7, 8, 2, 0, 0);
    CompHuman& shield = Add(KnockoutDocument(121, 2));
    // The league's champion is in already: the cup winner's place goes to
    // the league's best untaken team.
    shield.PlaceTeams({7}, 0, 0);
    const PromotionParams rule(13, 121, 0, 4, 110, 0);
    m_mover.ApplyKnockoutRules(gSeason, cup, 0, {&rule});
    EXPECT_EQ(RoundTeams(shield), (TeamIdSet{1, 7}));

    // Losers (code 14) and a winner not yet in: no replacement.
    CompHuman& plate = Add(KnockoutDocument(122, 2));
    const PromotionParams losers(14, 122, 0, 4, 110, 0), winners(13, 122, 0, 4, 110, 0);
    m_mover.ApplyKnockoutRules(gSeason, cup, 0, {&losers, &winners});
    EXPECT_EQ(RoundTeams(plate), (TeamIdSet{7, 8}));
    (void)league;
}

TEST_F(TeamMoverTest, RoundEndsApplyDeferOrWaitForTheTieBreak) {
    // Round 1 settles round 0's table: round 0's end applies nothing.
    CompHuman& split = Add(R"(<COMPETITION><COMPID>130</COMPID><COMPNAMEID>1</COMPNAMEID><COMPETITIONTYPE>1</COMPETITIONTYPE>
      <NUMPOINTSFORBAN>3</NUMPOINTSFORBAN>
      <ROUND><ROUNDTYPE>1</ROUNDTYPE><ROUNDID>0</ROUNDID><PRIORITY>5</PRIORITY><STARTDAYNUM>0</STARTDAYNUM><ENDDAYNUM>50</ENDDAYNUM>
        <NUMTEAMS>4</NUMTEAMS><LEAGUE><TEAMSPERGROUP>4</TEAMSPERGROUP></LEAGUE>
        <PROMOTIONRULE><RULE>1</RULE><COMPID>131</COMPID><ROUNDID>0</ROUNDID><PROMOTIONTYPE>6</PROMOTIONTYPE><X>1</X></PROMOTIONRULE>
        <PROMOTIONRULE><RULE>2</RULE><COMPID>132</COMPID><ROUNDID>0</ROUNDID><PROMOTIONTYPE>6</PROMOTIONTYPE><X>1</X></PROMOTIONRULE>
        <PROMOTIONRULE><RULE>1</RULE><COMPID>131</COMPID><ROUNDID>0</ROUNDID><PROMOTIONTYPE>27</PROMOTIONTYPE><X>1</X></PROMOTIONRULE>
      </ROUND>
      <ROUND><ROUNDTYPE>1</ROUNDTYPE><ROUNDID>1</ROUNDID><PRIORITY>5</PRIORITY><STARTDAYNUM>51</STARTDAYNUM><ENDDAYNUM>60</ENDDAYNUM>
        <NUMTEAMS>4</NUMTEAMS><LEAGUE><TEAMSPERGROUP>4</TEAMSPERGROUP><ISTIEBREAKROUND>1</ISTIEBREAKROUND></LEAGUE></ROUND>
    </COMPETITION>)");
    split.PlaceTeams({1, 2, 3, 4}, 0, 0);
    Play(split, 1, 2, 1, 0, 0);
    CompHuman& later = Add(test::LeagueDocument(131, 4, 1, 4, 200, 300));  // starts after today
    CompHuman& started = Add(test::LeagueDocument(132, 4, 1, 4, 0, 300));  // has started
    gSeason.SetCurrentDayIndex(60);
    m_mover.ProcessRoundEnd(split, 0);
    EXPECT_TRUE(RoundTeams(later).empty());
    EXPECT_EQ(m_mover.NumDeferredRules(), 0u);

    m_mover.ProcessRoundEnd(split, 1);
    EXPECT_EQ(RoundTeams(later), TeamIdSet{1});  // applied at once
    EXPECT_TRUE(RoundTeams(started).empty());    // deferred
    ASSERT_EQ(m_mover.NumDeferredRules(), 2u);
    EXPECT_EQ(m_mover.GetDeferredRule(0).rule.compId, 132);
    EXPECT_EQ(m_mover.GetDeferredRule(0).roundIndex, 0);
    EXPECT_EQ(m_mover.GetDeferredRule(1).rule.promotionType, 27);  // type 27 always waits
}

TEST_F(TeamMoverTest, TheDeferredQueueAndItsOrder) {
    for (int i = 0; i < TeamMover::kMaxDeferredRules + 1; ++i) {
        DeferredRule entry;
        entry.compId = static_cast<uint16_t>(i % 200);
        m_mover.PushDeferredRule(entry);
    }
    EXPECT_EQ(m_mover.NumDeferredRules(), 450u);
    EXPECT_EQ(m_mover.GetDeferredRule(449).compId, 450 % 200);  // the 451st replaced the 450th
    m_mover.ResetDeferredRules();
    EXPECT_EQ(m_mover.NumDeferredRules(), 0u);

    // Target priority first (no target counts 1), then the own round's.
    Add(test::LeagueDocument(140, 4, 1, 4, 0, 100));                            // priority 1
    Add(KnockoutDocument(141, 2, 0, 30));
    Add(KnockoutDocument(142, 2, 0, 20));
    auto entry = [](uint16_t from, uint16_t to) {
        DeferredRule e;
        e.compId = from;
        e.roundIndex = 0;
        e.rule.compId = to;
        e.rule.roundId = to == kNoCompetition ? kNoRound : 0;
        return e;
    };
    std::vector<DeferredRule> queue = {entry(140, kNoCompetition), entry(140, 142), entry(142, 141), entry(140, 141),
                                       entry(141, 142)};
    std::stable_sort(queue.begin(), queue.end(), TeamMover::DeferredRuleBefore);
    const std::pair<int, int> expected[] = {{142, 141}, {140, 141}, {141, 142}, {140, 142}, {140, kNoCompetition}};
    for (size_t i = 0; i < queue.size(); ++i) {
        EXPECT_EQ(queue[i].compId, expected[i].first) << i;
        EXPECT_EQ(queue[i].rule.compId, expected[i].second) << i;
    }
}

}  // namespace
