// The end of a season: whether a career goes on, the prize money for the
// final league positions, the retirement rule and the announcement days,
// the award histories and the report built from the honours list.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "data/Currency.h"
#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "manage/competitions/Competition.h"
#include "manage/season/EndOfSeasonAwards.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/season/TeamMover.h"
#include "manage/transfers/TransfersMarket.h"
#include "menu/text/TextTable.h"
#include "tests/common/TextFixture.h"
#include "tests/common/SampleDisc.h"
#include "tests/manage/ManageFixture.h"

namespace {

using test::Document;

class EndOfSeasonTest : public test::SeasonTest {
protected:
    void SetUp() override {
        test::SeasonTest::SetUp();
        test::LoadSampleWorld();
        m_texts = std::make_unique<Document>(
            "<TEXTS><TEXT><ID>90</ID><VALUE>Premier</VALUE></TEXT>"
            "<TEXT><ID>503</ID><VALUE>Scorer</VALUE></TEXT><TEXT><ID>509</ID><VALUE>Awards</VALUE></TEXT>"
            "<TEXT><ID>827</ID><VALUE>Special %comp</VALUE></TEXT><TEXT><ID>829</ID><VALUE>Up from %comp</VALUE></TEXT>"
            "<TEXT><ID>832</ID><VALUE>%comp winners</VALUE></TEXT><TEXT><ID>833</ID><VALUE>Place %position</VALUE></TEXT>"
            "<TEXT><ID>775</ID><VALUE>third</VALUE></TEXT></TEXTS>");
        test::InstallTexts(m_texts->Root());
        gSeasonStatistics.GetSeasonHonours().Clear();
        TransfersMarket::m_transfersMarketState = 2;
    }
    void TearDown() override {
        gSeason.RemoveAllCompetitions();
        for (CompHuman* c : m_owned) {
            c->DeleteDescription();
            delete c;
        }
        EndOfSeasonReportItemManager::DeleteAllEndOfSeasonReportItems();
        NewsManager::DeleteAllNewsStories();
        gSeasonStatistics.GetSeasonHonours().Clear();
        CurrencyLogic::m_GameVersion = 0;
        TransfersMarket::m_transfersMarketState = 2;
        gSeason.Clear();
        gStatsDatabase.UnloadData();
        TextTable::Clear();
        test::SeasonTest::TearDown();
    }

    CompHuman& Add(const std::string& text, const TeamIdList& teams) {
        m_docs.push_back(std::make_unique<Document>(text));
        auto* c = new CompHuman();
        c->Load(m_docs.back()->Root(), "test.xml");
        c->PlaceTeams(teams, 0, 0);
        m_owned.push_back(c);
        gSeason.AddCompetition(c);
        return *c;
    }

    static std::vector<std::string> ReportLines() {
        std::vector<std::string> lines;
        for (EndOfSeasonReportItem* item : EndOfSeasonReportItemManager::GetEndOfSeasonReportItems())
            lines.push_back(item->GetText().ToAscii());
        return lines;
    }

    static std::string Name(uint16_t team) { return gStatsDatabase.GetTeamTeamName(static_cast<int16_t>(team)).Ascii(); }

    std::unique_ptr<Document> m_texts;
    std::vector<std::unique_ptr<Document>> m_docs;
    std::vector<CompHuman*> m_owned;
};

TEST_F(EndOfSeasonTest, WhetherACareerGoesOn) {
    struct Case {
        uint32_t mode;
        unsigned year;
        bool next;
        uint32_t state;
    } cases[] = {
        {1, 2068, false, 1},  // the calendar's end
        {1, 2067, true, 2},   // no league rule takes the club out
        {2, 2004, false, 1},
        {4, 2002, true, 2},  // before 2004 the semi-professional league goes on
        {5, 2004, false, 0},  // not decided
    };
    for (const Case& c : cases) {
        gSeason.Clear();
        gSeason.SetMode(c.mode);
        gSeason.SetYear(c.year);
        NewsManager::DeleteAllNewsStories();
        EXPECT_EQ(gSeason.HasNextSeason(), c.next) << c.mode << " " << c.year;
        EXPECT_EQ(gSeason.nextSeasonState, c.state) << c.mode << " " << c.year;
        // The end of the calendar is told once, in a story of its own.
        EXPECT_EQ(NewsManager::GetNumCompetitionBigNewsStories(), c.year == 2068 ? 1 : 0);
        EXPECT_EQ(gSeason.HasNextSeason(), c.next);
        EXPECT_EQ(NewsManager::GetNumCompetitionBigNewsStories(), c.year == 2068 ? 1 : 0);
    }
}

TEST_F(EndOfSeasonTest, PrizeMoneyForTheFinalPositions) {
    TeamIdList top, second;
    for (uint16_t t = 0; t < 20; ++t) top.push_back(t);
    for (uint16_t t = 20; t < 30; ++t) second.push_back(t);
    CompHuman& first = Add(test::LeagueDocument(150, 20, 1, 20, 0, 100), top);
    Add(test::LeagueDocument(151, 10, 1, 10, 0, 100) , second);
    // The second division's champion goes up into the first (type 11).
    gSeason.GetCompetition(151)->GetDescription()->GetRound(0)->promotionRules.push_back(new PromotionParams(1, 150, 0, 11, 1, -1));
    gSeason.SetMode(1);
    gSeason.SetHumanTeams({25});
    TransfersMarket::m_transfersMarketState = 0;

    auto award = [&](std::vector<uint32_t>& gains) {
        std::vector<uint32_t> before;
        for (uint16_t t = 0; t < 30; ++t) before.push_back(gStatsDatabase.GetTeamBankBalance(static_cast<int16_t>(t)));
        gSeason.AwardFinalLeaguePositionMoney();
        gains.clear();
        for (uint16_t t = 0; t < 30; ++t) gains.push_back(gStatsDatabase.GetTeamBankBalance(static_cast<int16_t>(t)) - before[t]);
    };
    TeamIdList firstOrder, secondOrder;
    first.GetLeagueOrder(firstOrder);
    gSeason.GetCompetition(151)->GetLeagueOrder(secondOrder);
    std::vector<uint32_t> gains;
    award(gains);
    EXPECT_EQ(gains[firstOrder[0]], CurrencyLogic::ConvertToGameCurrency(10000000, true));
    EXPECT_EQ(gains[firstOrder[1]], CurrencyLogic::ConvertToGameCurrency(9000000, true));
    EXPECT_EQ(gains[secondOrder[0]], CurrencyLogic::ConvertToGameCurrency(7100000, true));  // 20 teams above
    // The human club's prize is news.
    EXPECT_EQ(NewsManager::GetNumCompetitionBigNewsStories(), 1);

    // A rule back down into a division already counted stops the climb.
    first.GetDescription()->GetRound(0)->promotionRules.push_back(new PromotionParams(1, 151, 0, 1, 1, -1));
    award(gains);
    EXPECT_EQ(gains[firstOrder[0]], CurrencyLogic::ConvertToGameCurrency(8100000, true));  // 10 teams above
    // While the market is open nothing is paid.
    TransfersMarket::m_transfersMarketState = 1;
    award(gains);
    EXPECT_EQ(gains[firstOrder[0]], 0u);
}

TEST_F(EndOfSeasonTest, RetirementRuleAndAnnouncementDays) {
    struct Case {
        int age, stamina;
        bool retires;
    } cases[] = {{29, 0, false}, {35, 42, true}, {35, 43, false}, {30, 7, true}, {36, 49, true},
                 {36, 50, false}, {48, 73, true}, {49, 100, true}};
    for (const Case& c : cases) EXPECT_EQ(SeasonAdmin::MeetsRetirementRule(c.age, c.stamina), c.retires) << c.age << " " << c.stamina;

    gSeason.SetHumanTeams({5});
    gSeason.ClearPlayersToRetire();
    EXPECT_EQ(gSeason.retirementDays[0], -1);  // no human fixtures: nobody announces
    EXPECT_EQ(gSeason.retirementDays[1], -1);

    // Fixtures a day apart leave one candidate day.
    gSeason.DayFixtures(20).push_back(CreateMatch(20, 5, 6, 150, 0, 0)->Index());
    gSeason.DayFixtures(21).push_back(CreateMatch(21, 7, 5, 150, 0, 0)->Index());
    gSeason.ClearPlayersToRetire();
    EXPECT_EQ(gSeason.retirementDays[0], 19);
    EXPECT_EQ(gSeason.retirementDays[1], -1);

    gSeason.DayFixtures(200).push_back(CreateMatch(200, 5, 8, 150, 0, 0)->Index());
    gSeason.ClearPlayersToRetire();
    EXPECT_GE(gSeason.retirementDays[0], 19);
    EXPECT_LE(gSeason.retirementDays[0], 198);
    EXPECT_GE(gSeason.retirementDays[1], 19);
    EXPECT_NE(gSeason.retirementDays[1], gSeason.retirementDays[0]);

    gSeason.AddPlayerToRetire(300);
    gSeason.AddPlayerToRetire(301);
    gSeason.AddPlayerToRetire(302);  // both slots taken: nothing stored
    EXPECT_TRUE(gSeason.IsPlayerToRetire(301));
    EXPECT_FALSE(gSeason.IsPlayerToRetire(302));
    EXPECT_FALSE(gSeason.IsPlayerToRetire(-1));
}

TEST_F(EndOfSeasonTest, AwardHistoriesRunFiftySeasons) {
    EXPECT_EQ(gSeasonStatistics.GetEndOfSeasonAwards(7), gSeasonStatistics.GetEndOfSeasonAwards(MostGoals));
    gSeason.SetMode(2);
    gSeasonStatistics.GetEndOfSeasonAwards(MostAssists)[0].team = 777;
    for (int season = 1; season <= 50; ++season) {
        gSeasonStatistics.ProcessEndOfSeasonAwards();
        if (season < 50) {
            EXPECT_EQ(gSeasonStatistics.GetEndOfSeasonAwards(MostAssists)[season].team, 777) << season;
        }
    }
    // After the fifty-first season the first winner is gone.
    for (int i = 0; i < SeasonStatistics::kAwardHistoryLength; ++i)
        EXPECT_NE(gSeasonStatistics.GetEndOfSeasonAwards(MostAssists)[i].team, 777) << i;
    EXPECT_TRUE(EndOfSeasonReportItemManager::GetEndOfSeasonReportItems().empty());  // no report outside a career
}

TEST_F(EndOfSeasonTest, TheReportFromTheHonours) {
    Add(test::LeagueDocument(160, 4, 1, 4, 0, 100), {1, 2, 3, 4});
    Add(test::LeagueDocument(161, 4, 1, 4, 0, 100, "", "<COMPETITIONTYPE>12</COMPETITIONTYPE>"), {5, 6, 7, 8});
    gSeason.SetHumanTeams({3});
    for (int type = 0; type < SeasonStatistics::kNumAwardTypes; ++type) gSeasonStatistics.GetEndOfSeasonAwards(type)[0].team = 0xFFFF;
    SeasonHonours& honours = gSeasonStatistics.GetSeasonHonours();
    honours.Add(3, 160, 1);
    honours.Add(1, 161, 5);
    honours.Add(3, 160, 2);  // shares the line of team 1
    honours.Add(7, kNoCompetition, 6);
    honours.BuildEndOfSeasonReport();
    const std::vector<std::string> expected = {
        "Special %comp - " + Name(6),  // priority 90; kind 7 keeps its token
        "",
        "Premier winners 2004/5 - " + Name(5),  // a type-12 competition: 70
        "",
        "Up from Premier - " + Name(1) + ", " + Name(2),  // a league: 40
        "",
        "Premier - Place third",  // no award, no awards line; the market is open
    };
    EXPECT_EQ(ReportLines(), expected);

    // Game versions 10 and 11 separate names by two spaces; calendar kind 2
    // names the season by its year.
    EndOfSeasonReportItemManager::DeleteAllEndOfSeasonReportItems();
    CurrencyLogic::m_GameVersion = 10;
    gSeason.SetCalendarKind(2);
    honours.BuildEndOfSeasonReport();
    const std::vector<std::string> lines = ReportLines();
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_EQ(lines[2], "Premier winners 2004 - " + Name(5));
    EXPECT_EQ(lines[4], "Up from Premier - " + Name(1) + "  " + Name(2));
}

TEST_F(EndOfSeasonTest, WhatAMoveMeansByPromotionType) {
    CompHuman& league = Add(test::LeagueDocument(160, 4, 1, 4, 0, 100), {1, 2, 3, 4});
    CompHuman& cup = Add(R"(<COMPETITION><COMPID>162</COMPID><COMPNAMEID>1</COMPNAMEID><COMPETITIONTYPE>3</COMPETITIONTYPE>
      <NUMPOINTSFORBAN>3</NUMPOINTSFORBAN><ROUND><ROUNDTYPE>2</ROUNDTYPE><ROUNDID>0</ROUNDID><PRIORITY>1</PRIORITY>
      <STARTDAYNUM>0</STARTDAYNUM><ENDDAYNUM>10</ENDDAYNUM><NUMTEAMS>2</NUMTEAMS><KNOCKOUT><NUMLEGS>1</NUMLEGS></KNOCKOUT></ROUND>
    </COMPETITION>)",
                         {3, 5});
    CompHuman& target = Add(test::LeagueDocument(161, 4, 1, 4, 200, 300), {});
    league.GetDescription()->winMoney = 7;
    cup.GetDescription()->winMoney = 7;
    target.GetDescription()->entryMoney = 5;
    gSeason.SetHumanTeams({3});
    gSeason.SetMode(1);
    TeamMover& mover = gSeason.GetTeamMover();
    struct Case {
        int type;
        unsigned source;
        uint16_t team;
        int news;          // competition stories
        uint32_t money;    // base amount in thousands
    } cases[] = {
        {7, 160, 3, 1, 7},  // a league title: the story and the win money
        {7, 162, 3, 0, 0},  // a cup won by a human team: neither
        {3, 160, 3, 1, 0},  // before the season's end: the round text, no entry money
        {3, 162, 3, 0, 0},
        {8, 160, 3, 0, 0},  // entry money never for a human team
        {21, 160, 3, 0, 0},
        {21, 160, 4, 0, 5},
        {6, 160, 3, 0, 0},  // silent
    };
    for (const Case& c : cases) {
        NewsManager::DeleteAllNewsStories();
        const uint32_t before = gStatsDatabase.GetTeamBankBalance(static_cast<int16_t>(c.team));
        const PromotionParams rule(1, 161, 0, c.type, 1, -1);
        if (gSeason.IsHumanTeam(c.team)) mover.AddMoveNews(rule, c.source, 0, c.team);
        mover.PayMoveMoney(rule, c.source, 0, c.team);
        const uint32_t paid = gStatsDatabase.GetTeamBankBalance(static_cast<int16_t>(c.team)) - before;
        EXPECT_EQ(NewsManager::GetNumCompetitionBigNewsStories(), c.news) << c.type << " from " << c.source;
        EXPECT_EQ(paid, c.money != 0 ? CurrencyLogic::ConvertToGameCurrency(c.money * 1000, true) : 0u) << c.type;
        // A human club's money is also told in a financial story.
        EXPECT_EQ(NewsManager::GetNumFinancialNewsStories(), c.money != 0 && c.team == 3 ? 1 : 0) << c.type;
    }
}

TEST_F(EndOfSeasonTest, RetirementsOfTheSeasonsEnd) {
    std::vector<PlayerToRetire> first;
    gSeason.RetirePlayers(&first, -1);
    ASSERT_FALSE(first.empty());
    std::map<int16_t, int> perTeam;
    for (const PlayerToRetire& r : first) ++perTeam[r.team];
    for (const auto& [team, count] : perTeam) EXPECT_LE(count, 2) << team;  // two a team at most

    // An announced player who also meets the rule is listed once.
    const int16_t announced = first.front().player;
    gSeason.AddPlayerToRetire(announced);
    std::vector<PlayerToRetire> second;
    gSeason.RetirePlayers(&second, -1);
    EXPECT_EQ(std::count_if(second.begin(), second.end(), [&](const PlayerToRetire& r) { return r.player == announced; }), 1);
    std::map<int16_t, int> listed;
    for (const PlayerToRetire& r : second) EXPECT_EQ(++listed[r.player], 1) << r.player;  // nobody twice
    EXPECT_FALSE(gSeason.IsPlayerToRetire(announced));  // the slot is free again

    // The announcement days: a club with an old player announces one (with
    // a story), a club without uses its day up in silence.
    auto qualifies = [](int16_t team) {
        const TeamStats stats = gStatsDatabase.GetTeamStats(team);
        for (int16_t player : stats.squad) {
            if (player == -1 || player == 0x7FFF) continue;
            if (SeasonAdmin::MeetsRetirementRule(gStatsDatabase.GetPlayerStats(player).GetAge(gSeason.GetCurrentDate()),
                                                 gStatsDatabase.GetPlayerAbilityStats(player).abilities[0]))
                return true;
        }
        return false;
    };
    int16_t young = -1;
    for (int16_t t = 0; t < 200 && young < 0; ++t)
        if (!qualifies(t)) young = t;
    ASSERT_GE(young, 0);
    for (int16_t team : {young, first.front().team}) {
        NewsManager::DeleteAllNewsStories();
        gSeason.announcedRetirements[0] = gSeason.announcedRetirements[1] = -1;
        gSeason.SetHumanTeams({static_cast<uint16_t>(team)});
        gSeason.retirementDays[0] = 50;
        gSeason.retirementDays[1] = 80;
        gSeason.CheckRetirementDay(50);
        EXPECT_EQ(gSeason.retirementDays[0], -1);
        EXPECT_EQ(gSeason.retirementDays[1], 80);
        const bool announces = team != young;
        EXPECT_EQ(gSeason.announcedRetirements[0] != -1, announces) << team;
        EXPECT_EQ(NewsManager::GetNumTeamAndCompetitionNewsStories(), announces ? 1 : 0) << team;
    }

    // A new career starts with nobody announced and no announcement day.
    gSeason.AddPlayerToRetire(announced);
    gSeason.Clear();
    EXPECT_FALSE(gSeason.IsPlayerToRetire(announced));
    EXPECT_EQ(gSeason.retirementDays[0], -1);
    EXPECT_EQ(gSeason.retirementDays[1], -1);
}

TEST(EndOfSeasonReportItems, DeletingAllLeavesAnEmptyListWithoutStorage) {
    EndOfSeasonReportItemManager::DeleteAllEndOfSeasonReportItems();
    EXPECT_TRUE(EndOfSeasonReportItemManager::GetEndOfSeasonReportItems().empty());
    EXPECT_EQ(EndOfSeasonReportItemManager::GetEndOfSeasonReportItems().capacity(), 0u);
    EndOfSeasonReportItemManager::AddEndOfSeasonReportItem(nullptr);
    EndOfSeasonReportItemManager::AddEndOfSeasonReportItem(new EndOfSeasonReportItem());
    EndOfSeasonReportItemManager::AddEndOfSeasonReportItem(new EndOfSeasonReportItem());
    EXPECT_EQ(EndOfSeasonReportItemManager::GetEndOfSeasonReportItems().size(), 2u) << "a null item is not kept";
    EndOfSeasonReportItemManager::DeleteAllEndOfSeasonReportItems();
    EXPECT_TRUE(EndOfSeasonReportItemManager::GetEndOfSeasonReportItems().empty());
    EXPECT_EQ(EndOfSeasonReportItemManager::GetEndOfSeasonReportItems().capacity(), 0u);
}

}  // namespace
