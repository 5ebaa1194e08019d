// The sample season "Valdoria" played with scripted results (the lower
// team id always wins 1-0; rounds started and ended in date order), ended
// and promoted through the season driver: next season's divisions, cup and
// shield, the honours, the prize money and the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/Currency.h"
#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "manage/competitions/Competition.h"
#include "manage/season/EndOfSeasonAwards.h"
#include "manage/season/SeasonDriver.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/season/TeamMover.h"
#include "manage/transfers/TransfersManager.h"
#include "menu/text/TextTable.h"
#include "tests/common/SampleDisc.h"
#include "tests/manage/ManageFixture.h"

namespace {

class SeasonDriverTest : public test::SeasonTest {
protected:
    void SetUp() override {
        test::SeasonTest::SetUp();
        test::LoadSampleWorld();
    }
    void TearDown() override {
        gSeason.Clear();
        gStatsDatabase.UnloadData();
        TextTable::Clear();
        TransfersMarket::m_transfersMarketState = 2;
        test::SeasonTest::TearDown();
    }

    // Today's fixtures: the lower team id wins 1-0 (both legs of a tie).
    static void PlayToday() {
        for (uint16_t f : gSeason.DayFixtures(gSeason.GetCurrentDayIndex())) {
            Match& m = gAllMatches[f];
            const bool homeWins = m.GetHomeTeam() < m.GetAwayTeam();
            m.SetHomeGoals(homeWins ? 1 : 0);
            m.SetAwayGoals(homeWins ? 0 : 1);
            m.SetPlayed(true);
            if (m.GetLeg() == 2) m.SetTieToAwaySide(!homeWins);
        }
    }

    static void PlaySeason() {
        for (int day = 0; day <= gSeason.GetLastDayIndex(); ++day) {
            gSeason.SetCurrentDayIndex(day);
            if (day != 0) SeasonDriver::StartTodaysRounds();
            PlayToday();
            SeasonDriver::EndTodaysRounds();
        }
    }

    static TeamIdSet Teams(unsigned compId, unsigned round = 0) {
        TeamIdSet teams;
        gSeason.GetCompetition(compId)->GetRoundTeams(teams, round);
        teams.erase(kNoTeam);
        return teams;
    }

    static std::string Name(uint16_t team) { return gStatsDatabase.GetTeamTeamName(static_cast<int16_t>(team)).Ascii(); }
};

TEST_F(SeasonDriverTest, ASampleSeasonIsPlayedEndedAndPromoted) {
    SeasonDriver::CareerSettings settings;
    settings.humans = {4, 14};
    SeasonDriver::StartCareer(settings);
    ASSERT_EQ(gSeason.GetCompetitions().size(), 5u);
    EXPECT_NE(gSeason.retirementDays[0], -1);
    PlaySeason();
    // The titles were applied when the rounds ended; the moves wait.
    const uint32_t humanBalance = gStatsDatabase.GetTeamBankBalance(4);
    const SeasonDriver::EndOfSeasonOutcome outcome = SeasonDriver::EndSeason();
    EXPECT_TRUE(outcome.hasNextSeason);

    // The human club finished fifth of the first division: 9,100,000 less
    // 4 x 100,000.
    EXPECT_EQ(gStatsDatabase.GetTeamBankBalance(4) - humanBalance, CurrencyLogic::ConvertToGameCurrency(8700000, true));
    EXPECT_EQ(gSeasonStatistics.GetSeasonIncomings(), CurrencyLogic::ConvertToGameCurrency(8700000, true));
    EXPECT_EQ(TransfersManager::m_financialInfo.fields[FinancialInfo::kLatestPrizeMoney],
              CurrencyLogic::ConvertToGameCurrency(8700000, true));

    // The honours: shield and cup first (priority 50), then the leagues.
    ASSERT_GE(outcome.report.size(), 14u);
    const std::string separator = ", ";
    EXPECT_EQ(outcome.report[0].rfind("Qualified for the Valdorian Shield 2005/6", 0), 0u) << outcome.report[0];
    EXPECT_NE(outcome.report[0].find("2005/6 - " + Name(0) + separator + Name(1)), std::string::npos) << outcome.report[0];
    EXPECT_NE(outcome.report[1].find("2004/5 - "), std::string::npos) << outcome.report[1];
    EXPECT_EQ(outcome.report[2], "");
    EXPECT_NE(outcome.report[3].find("Valdorian Cup"), std::string::npos) << outcome.report[3];
    EXPECT_NE(outcome.report[3].find(" - " + Name(0)), std::string::npos);
    EXPECT_EQ(outcome.report[4], "");
    EXPECT_NE(outcome.report[5].find(" - " + Name(9) + separator + Name(8)), std::string::npos) << outcome.report[5];
    EXPECT_NE(outcome.report[7].find(" - " + Name(10) + separator + Name(11)), std::string::npos) << outcome.report[7];
    EXPECT_NE(outcome.report[9].find("Valdorian First Division"), std::string::npos) << outcome.report[9];
    EXPECT_NE(outcome.report[9].find(" - " + Name(0)), std::string::npos);
    EXPECT_NE(outcome.report[11].find(" - " + Name(10)), std::string::npos) << outcome.report[11];
    EXPECT_EQ(outcome.report[12], "");
    EXPECT_NE(outcome.report[13].find(GetText(777).ToAscii()), std::string::npos) << outcome.report[13];  // fifth
    // No player statistics were kept: every ranking is level at nothing, and
    // the human club's players take the awards.
    EXPECT_EQ(outcome.report[15].rfind(GetText(509).ToAscii() + " - " + GetText(503).ToAscii() + ", ", 0), 0u)
        << outcome.report[15];
    ASSERT_EQ(outcome.report.size(), 19u);
    EXPECT_NE(outcome.report[17].find("8,700,000"), std::string::npos) << outcome.report[17];
    // The currency's sign is text, not a font code shown as '?'.
    EXPECT_EQ(outcome.report[17].find('?'), std::string::npos) << outcome.report[17];
    // Besides the draws of the cup rounds the human clubs play in, the prize
    // money is their only news: the moves of the first division's fifth and
    // the second's fifth are silent.
    std::vector<std::string> others;
    for (const std::string& story : outcome.news)
        if (story.rfind("The draw for ", 0) != 0) others.push_back(story);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_NE(others[0].find("8,700,000"), std::string::npos) << others[0];
    EXPECT_TRUE(EndOfSeasonReportItemManager::GetEndOfSeasonReportItems().empty());

    SeasonDriver::ChangeSeason();
    EXPECT_EQ(gSeason.GetSeasonStartYear(), 2005u);
    EXPECT_EQ(Teams(0), (TeamIdSet{0, 1, 2, 3, 4, 5, 6, 7, 10, 11}));
    EXPECT_EQ(Teams(1), (TeamIdSet{8, 9, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_EQ(Teams(2), (TeamIdSet{0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    // The double winner's second place went to the runner-up.
    EXPECT_EQ(Teams(3), (TeamIdSet{0, 1}));
    EXPECT_EQ(Teams(100), (TeamIdSet{40, 41, 42, 43, 44, 45, 46, 47}));
    EXPECT_EQ(gSeason.GetTeamMover().NumDeferredRules(), 0u);
    // The new season's leagues are played out again: their fixtures lie
    // in the new season's days.
    std::vector<uint16_t> fixtures;
    static_cast<CompHuman*>(gSeason.GetCompetition(0))->GetAllMatches(fixtures);
    EXPECT_EQ(fixtures.size(), 90u);
    EXPECT_EQ(gSeason.GetAllHumanMatches().size(), 18u + 18u);
    EXPECT_FALSE(gSeason.GetRoundEnds().empty());

    // The second season sends the same clubs back.
    PlaySeason();
    EXPECT_TRUE(SeasonDriver::EndSeason().hasNextSeason);
    SeasonDriver::ChangeSeason();
    EXPECT_EQ(gSeason.GetSeasonStartYear(), 2006u);
    EXPECT_EQ(Teams(0), (TeamIdSet{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Teams(1), (TeamIdSet{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_EQ(Teams(3), (TeamIdSet{0, 1}));
}

}  // namespace
