// The season statistics store, the management records, the availability
// lists and the news stories; at the end ten scripted matches of a sample
// club through the result path.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/MathUtil.h"
#include "data/MatchData.h"
#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "data/UserProfile.h"
#include "manage/competitions/Competition.h"
#include "manage/match/MatchManager.h"
#include "manage/season/News.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/season/SquadSlots.h"
#include "menu/Menu.h"
#include "menu/text/TextTable.h"
#include "tests/common/TextFixture.h"
#include "tests/common/SampleDisc.h"
#include "tests/manage/ManageFixture.h"

namespace {

// Exercises the season's record keeping from single counters up to whole fixtures. The first tests
// need no loaded world: they check management records and their stored bytes, then the wording,
// filing and collapsing of news. The SeasonStatisticsTest cases load the sample world, start a
// season with one human club and feed hand-made match records to gSeasonStatistics, then read back
// totals, rankings, bans, injuries and stories. ProcessFixture fixes the order of those calls for
// the ten-match script. The statistics store, season, news lists and text table are global, so the
// fixtures empty them around each test.
std::string Ascii(const UnicodeString& text) { return text.ToAscii(); }

// ---- Management records ----

TEST(ManagementStatTest, BiggestWinWorstDefeatAndResultCodes) {
    ManagementStat stat;
    stat.Start(7);
    // The arguments are goals for, goals against, result code, yellow cards and sendings-off. Code
    // 0 is a win and code 1 a defeat.
    stat.AddResult(2, 0, 0, 1, 0);
    EXPECT_EQ(stat.GetBiggestWinFor(), 2);
    EXPECT_EQ(stat.GetBiggestWinAgainst(), 0);
    stat.AddResult(3, 1, 0, 0, 0);  // same margin, more goals
    EXPECT_EQ(stat.GetBiggestWinFor(), 3);
    // A margin of 1 is below the stored 2, so the 3-1 win stays.
    stat.AddResult(1, 0, 0, 0, 0);
    EXPECT_EQ(stat.GetBiggestWinFor(), 3);
    EXPECT_EQ(stat.GetBiggestWinAgainst(), 1);

    stat.AddResult(0, 1, 1, 0, 1);
    EXPECT_EQ(stat.GetWorstDefeatFor(), 0);
    EXPECT_EQ(stat.GetWorstDefeatAgainst(), 1);
    // Again the margin is equal, 1 goal, and the defeat with more goals replaces 0-1.
    stat.AddResult(1, 2, 1, 0, 0);
    EXPECT_EQ(stat.GetWorstDefeatFor(), 1);
    EXPECT_EQ(stat.GetWorstDefeatAgainst(), 2);

    // Code 3 adds goals and cards but no result.
    stat.AddResult(4, 4, 3, 2, 1);
    // Three wins and two defeats were counted before this call, and the sum must stay at 5.
    EXPECT_EQ(stat.GetWins() + stat.GetDefeats() + stat.GetDraws(), 5);
    EXPECT_EQ(stat.GetGoalsFor(), 2u + 3 + 1 + 0 + 1 + 4);
    EXPECT_EQ(stat.GetYellowCards(), 3u);
    EXPECT_EQ(stat.GetSendingsOff(), 2u);

    ManagementStat other;
    other.Start(8);
    // Neither of two equally old records is older than the other, so the comparison must be
    // strict.
    EXPECT_FALSE(stat.IsOlderThan(other));
    EXPECT_FALSE(other.IsOlderThan(stat));
}

TEST(ManagementStatTest, StoredBytesAndTheUserRecordsReuseRule) {
    ManagementStat stat;
    stat.Start(0x1234);
    stat.AddResult(5, 1, 0, 3, 1);
    stat.AddTrophy();
    // This value is 2 to the power 32, so it is lost if the fee is held or stored in 32 bits.
    stat.AddFeePaid(0x100000000ll);
    stat.AddFeeReceived(-2);
    ManagementStatRecord record;
    stat.Store(record);
    const uint8_t* b = record.bytes;
    // Numbers are stored low byte first: 0x1234 becomes 0x34, 0x12.
    EXPECT_EQ(b[0], 0x34);
    EXPECT_EQ(b[1], 0x12);
    EXPECT_EQ(b[2], 1);   // wins
    EXPECT_EQ(b[8], 3);   // yellow cards
    EXPECT_EQ(b[12], 1);  // sendings-off
    EXPECT_EQ(b[16], 5);  // biggest win
    EXPECT_EQ(b[17], 1);
    EXPECT_EQ(b[20], 1);  // trophies
    EXPECT_EQ(b[24], 5);  // goals for
    EXPECT_EQ(b[28], 1);
    // The fee field starts at byte 32, so bit 32 of the value lands in its fifth byte, 36.
    EXPECT_EQ(b[36], 1);  // fees paid, bit 32
    // The fee received, -2, is stored in two's complement over eight bytes: 0xFE at byte 40, then
    // 0xFF up to byte 47.
    EXPECT_EQ(b[40], 0xFE);
    EXPECT_EQ(b[47], 0xFF);
    ManagementStat back;
    back.Load(record);
    EXPECT_EQ(back.GetFeesPaid(), 0x100000000ll);
    EXPECT_EQ(back.GetFeesReceived(), -2);
    EXPECT_EQ(back.GetTeamId(), 0x1234);

    // A full user record hands its first entry back.
    UserRecord user;
    // These calls use up every entry, so the next one has to reuse one. The rule for choosing it
    // is passed in as a member function.
    for (int i = 0; i < kMaxManagementStats; ++i) user.AddTotalManagementStat(&ManagementStat::IsOlderThan);
    EXPECT_EQ(user.AddTotalManagementStat(&ManagementStat::IsOlderThan), &user.managementStats[0]);
}

// ---- News ----

class NewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The document is static, so it is parsed once and kept for later tests. Its texts are
        // installed before each test because TearDown clears the table.
        static test::Document texts(R"(<TEXTS>
  <TEXT><ID>764</ID><VALUE>%player is back, %player!</VALUE></TEXT>
  <TEXT><ID>930</ID><VALUE>Gate %amount bonus %amount2</VALUE></TEXT>
  <TEXT><ID>931</ID><VALUE>Gate %amount</VALUE></TEXT>
  <TEXT><ID>900</ID><VALUE>Prize %money</VALUE></TEXT>
  <TEXT><ID>901</ID><VALUE>then %money</VALUE></TEXT>
  <TEXT><ID>1463</ID><VALUE>Out %numWeeks.</VALUE></TEXT>
  <TEXT><ID>1450</ID><VALUE>%player: toe.</VALUE></TEXT>
  <TEXT><ID>1466</ID><VALUE>%minimum-%maximum weeks</VALUE></TEXT>
</TEXTS>)");
        test::InstallTexts(texts.Root());
        NewsManager::DeleteAllNewsStories();
    }
    void TearDown() override {
        NewsManager::DeleteAllNewsStories();
        TextTable::Clear();
    }
};

TEST_F(NewsTest, TokensAreReplacedOnceAndStoriesFiledByClass) {
    UnicodeString text;
    text.BuildFromAsciiString("%team v %team");
    UnicodeString name;
    name.BuildFromAsciiString("Rovers");
    text.Replace("%team", name);
    EXPECT_EQ(Ascii(text), "Rovers v %team");
    // A token that does not occur leaves the text as it was.
    text.Replace("%absent", name);
    EXPECT_EQ(Ascii(text), "Rovers v %team");

    // Post hands the new story to the callback to be worded, and the template argument decides
    // which list it joins.
    NewsManager::Post<TeamAndCompNewsStory>([](NewsStory& s) { s.SetRecoveryText(3); });
    // Player 3 with an injury of kind 9.
    NewsManager::Post<TeamAndCompNewsStory>([](NewsStory& s) { s.SetInjuryText(3, 9); });
    NewsManager::Post<CompetitionBigNewsStory>([](NewsStory& s) { s.SetMoneyText(900, 0, 5); });
    // Stories stay in posting order, so index 0 is the recovery and index 1 the injury.
    ASSERT_EQ(NewsManager::GetNumTeamAndCompetitionNewsStories(), 2);
    EXPECT_EQ(NewsManager::GetNumCompetitionBigNewsStories(), 1);
    // No database: the surname is empty, and only the first token goes.
    EXPECT_EQ(Ascii(NewsManager::GetTeamAndCompNews()[0]->GetText()), " is back, %player!");
    // Three texts are joined here: 1450 opens the story, 1466 turns into "2-4 weeks", and that
    // fills %numWeeks in 1463.
    EXPECT_EQ(Ascii(NewsManager::GetTeamAndCompNews()[1]->GetText()), ": toe. Out 2-4 weeks.");
    // Without a second text "%money" stays.
    EXPECT_EQ(Ascii(NewsManager::GetCompetitionBigNews()[0]->GetText()), "Prize %money");
    CompetitionBigNewsStory two;
    two.SetMoneyText(900, 901, 0);
    EXPECT_NE(Ascii(two.GetText()).find("Prize "), std::string::npos);
    // The separator looked for is a backslash followed by the letter n, two characters, not a line
    // break.
    EXPECT_NE(Ascii(two.GetText()).find("\\nthen "), std::string::npos);
    // The first "%money" left in the story must be the one five characters into "then %money",
    // which shows that the one after "Prize" was replaced.
    EXPECT_EQ(Ascii(two.GetText()).find("%money"), Ascii(two.GetText()).find("then %money") + 5);  // first only

    EXPECT_TRUE(NewsClass::Info(NewsClass::kFinancialNewsStory).IsDerivedFrom(NewsClass::kNewsStory));
    // A class does not count as derived from itself.
    EXPECT_FALSE(NewsClass::Info(NewsClass::kNewsStory).IsDerivedFrom(NewsClass::kNewsStory));
}

TEST_F(NewsTest, CollapsingTheFinancialNewsKeepsTheTotals) {
    // Collapsing an empty list still leaves one story, with both totals at zero.
    NewsManager::CollapseFinancialNewsStories();
    ASSERT_EQ(NewsManager::GetNumFinancialNewsStories(), 1);
    EXPECT_EQ(NewsManager::GetGateMoneyTotal(), 0);
    EXPECT_EQ(NewsManager::GetBonusMoneyTotal(), 0);
    NewsManager::DeleteAllNewsStories();

    // Totals beyond 32 bits stay exact.
    NewsManager::Post<FinancialNewsStory>([](NewsStory& s) { s.SetGateMoneyText(3000000000ll); });
    // Each amount is already above the signed 32-bit limit, and the sum, 6000000000, is above the
    // unsigned one of 4294967295.
    NewsManager::Post<FinancialNewsStory>([](NewsStory& s) { s.SetGateAndBonusText(3000000000ll, 7); });
    EXPECT_EQ(NewsManager::GetGateMoneyTotal(), 6000000000ll);
    NewsManager::CollapseFinancialNewsStories();
    // Two stories become one that carries both totals, so the amounts read the same before and
    // after.
    EXPECT_EQ(NewsManager::GetNumFinancialNewsStories(), 1);
    EXPECT_EQ(NewsManager::GetGateMoneyTotal(), 6000000000ll);
    EXPECT_EQ(NewsManager::GetBonusMoneyTotal(), 7);
}

// ---- The store and availability on the sample disc ----

class SeasonStatisticsTest : public test::SeasonTest {
protected:
    // kClub is the season's only human team and kRival is run by the computer. Several checks rest
    // on this difference, such as the absence of news about kRival.
    static constexpr uint16_t kClub = 4;
    static constexpr uint16_t kRival = 14;
    static constexpr uint16_t kLeague = 0;

    void SetUp() override {
        test::SeasonTest::SetUp();
        test::LoadSampleWorld();
        gSeason.SetMode(1);
        gSeason.SetSeasonName("Valdoria");
        gSeason.InitialiseSeason({kClub});
        gSeason.FinishInitialisingFirstSeason();
        // The stores are emptied after the season has been set up, so that only what a test adds
        // is counted.
        gSeasonStatistics.Clear();
        gSeasonStatistics.ClearGameManagementStats();
        NewsManager::DeleteAllNewsStories();
        // Injury kinds and durations are drawn at random; a fixed seed makes each run draw the
        // same ones.
        MathUtil::SeedIntFastRand(1);
        Menu::m_IsOutGame = true;
    }
    void TearDown() override {
        gSeasonStatistics.Clear();
        gSeasonStatistics.ClearGameManagementStats();
        NewsManager::DeleteAllNewsStories();
        gSeason.Clear();
        gStatsDatabase.UnloadData();
        TextTable::Clear();
        test::SeasonTest::TearDown();
    }

    // Players are named by squad slot, so the tests need no fixed player ids from the sample
    // world.
    static int16_t Player(uint16_t team, int slot) { return SquadSlots::Player(team, slot); }

    // A side's 26 records in squad order, the first `played` with 90 minutes.
    static std::vector<PlayerMatchStats> Records(uint16_t team, int played = 14) {
        std::vector<PlayerMatchStats> records(26);
        for (int i = 0; i < 26; ++i) {
            records[i] = PlayerMatchStats(Player(team, i));
            // The team id matters: a tracked player's record for another team is ignored by
            // AddMatchStats.
            records[i].SetTeamId(team);
            if (i < played) records[i].SetStat(PlayerMatchStats::kMinutes, 90);
        }
        return records;
    }
};

TEST_F(SeasonStatisticsTest, TrackedRecordsLatestMatchAndRankings) {
    gSeasonStatistics.InitialisePlayerMatchStats();
    const int16_t tracked = Player(kClub, 9);
    ASSERT_NE(gSeasonStatistics.GetPlayerMatchStatsPtr(tracked, kClub), nullptr);
    // Team 0xFFFF matches whatever team the player is tracked for, so both calls must find the
    // same record.
    EXPECT_EQ(gSeasonStatistics.GetPlayerMatchStatsPtr(tracked, 0xFFFF),
              gSeasonStatistics.GetPlayerMatchStatsPtr(tracked, kClub));

    // A tracked player's match for another team counts nothing; an
    // untracked player's compact counters saturate.
    PlayerMatchStats elsewhere(tracked);
    elsewhere.SetTeamId(kRival + 100);
    elsewhere.SetStat(PlayerMatchStats::kGoals, 3);
    gSeasonStatistics.AddMatchStats(elsewhere);
    EXPECT_EQ(gSeasonStatistics.GetPlayerMatchStats(tracked, 0xFFFF).GetGoals(), 0u);
    PlayerMatchStats mine = elsewhere;
    mine.SetTeamId(kClub);
    // The same record counts once its team is the tracked one. These 3 goals are used again in the
    // ranking below.
    gSeasonStatistics.AddMatchStats(mine);
    EXPECT_EQ(gSeasonStatistics.GetPlayerMatchStats(tracked, kClub).GetGoals(), 3u);

    const int16_t untracked = 20000;
    ASSERT_FALSE(gSeasonStatistics.GetBasicPlayerMatchStats(untracked)->IsTracked());
    PlayerMatchStats big(untracked);
    big.SetStat(PlayerMatchStats::kMinutes, PlayerMatchStats::GetMaximum(PlayerMatchStats::kMinutes));
    big.SetStat(PlayerMatchStats::kYellows, 40);
    big.SetStat(PlayerMatchStats::kReds, 9);
    // Forty rounds push all three counters past their limits: yellows go 40, then 63 instead of
    // 80, and reds 9, then 15 instead of 18.
    for (int i = 0; i < 40; ++i) gSeasonStatistics.AddMatchStats(big);
    const BasicPlayerMatchStats* basic = gSeasonStatistics.GetBasicPlayerMatchStats(untracked);
    EXPECT_EQ(basic->GetMinutes(), 16383u);
    EXPECT_EQ(basic->GetYellowCardCount(), 63u);
    EXPECT_EQ(basic->GetRedCardCount(), 15u);
    // The limits are those of 14, 6 and 4 bits. A counter that wrapped or carried over could
    // disturb the tracked flag.
    EXPECT_FALSE(basic->IsTracked());

    // 26 records with minutes: the first 14 are kept; a new team's 16.
    std::vector<PlayerMatchStats> records = Records(kClub, 26);
    gSeasonStatistics.StoreLastMatchStats(kClub, records.data());
    EXPECT_NE(gSeasonStatistics.FindPlayerLastMatchStats(Player(kClub, 13), kClub), nullptr);
    // Slot 13 holds the fourteenth record, the last one kept; slot 14 is the first left out.
    EXPECT_EQ(gSeasonStatistics.FindPlayerLastMatchStats(Player(kClub, 14), kClub), nullptr);
    // The lookup by value still answers for a player with no kept record, and the result carries
    // the id that was asked for.
    EXPECT_EQ(gSeasonStatistics.GetPlayerLastMatchStats(Player(kClub, 14), 0xFFFF).GetPlayerId(), Player(kClub, 14));
    // Sixty-four more teams, 100 to 163, use up the store, so the last one gets no place.
    for (uint16_t team = 100; team < 164; ++team) gSeasonStatistics.StoreLastMatchStats(team, records.data());
    EXPECT_EQ(gSeasonStatistics.FindPlayerLastMatchStats(Player(kClub, 0), 163), nullptr);  // no record left

    // Ranking with one place: a later player of the human club with the
    // same value takes it.
    const int16_t first = Player(kClub, 9), second = Player(kClub, 10);
    PlayerMatchStats goals(second);
    goals.SetTeamId(kClub);
    goals.SetStat(PlayerMatchStats::kGoals, 3);
    // The player in slot 9 already has 3 goals from the record added earlier, so the two are now
    // level.
    gSeasonStatistics.AddMatchStats(goals);
    std::vector<SeasonStatistics::TopPlayerEntry> top =
        gSeasonStatistics.GetTopPlayers(1, SeasonStatistics::kRankGoals, SeasonStatistics::kHumanTeams, kClub);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].player, second);
    EXPECT_EQ(top[0].value, 3);
    (void)first;
    top = gSeasonStatistics.GetTopPlayers(3, SeasonStatistics::kRankGoals, SeasonStatistics::kHumanTeams, kClub);
    // Only two players of the club have scored, so the third place goes to one without a goal.
    ASSERT_EQ(top.size(), 3u);
    EXPECT_GE(top[0].value, top[1].value);

    // A transfer into a type-2 league after minutes elsewhere hides the
    // player from the type-2 rankings of computer teams.
    const std::set<uint16_t> type2 = gSeasonStatistics.GetTeamSet(SeasonStatistics::kType2Competitions);
    // The sample world may have no type-2 competition, in which case there is no team to transfer
    // to.
    if (!type2.empty()) {
        // This player has minutes from the forty records added above, which the transfer rule
        // depends on.
        BasicPlayerMatchStats* moved = gSeasonStatistics.GetBasicPlayerMatchStats(untracked);
        gSeasonStatistics.UpdateWithTransfer(untracked, 0xFFFE, *type2.begin(), 1000);
        EXPECT_TRUE(moved->IsTransferred());
        EXPECT_TRUE(moved->HasJoinedType2League());
    }
}

// Bans by scope, the points before the match and the match's points.
TEST_F(SeasonStatisticsTest, BanLengths) {
    // Each case gives a player a card history, adds one match's points in a booking scope and
    // states the ban expected.
    struct Case {
        const char* what;
        int scope;
        uint32_t yellows, reds, cupYellows, cupReds;  // season counters include the cup's
        // Points for the cards of the match itself: the cases use 1 for a booking and 2 for a
        // sending-off.
        int points;
        int ban;  // 0: none
    };
    // In the league the cup's cards are taken off the season counters first. With 4 yellows and
    // none from the cup, 4 + 1 = 5 reaches the step and costs one match; with all 4 from the cup,
    // 0 + 1 crosses nothing. In the cup the step is 2, so 1 + 1 is enough.
    const Case cases[] = {
        {"two yellows in a match", 1, 0, 0, 0, 0, 2, 1},
        {"the fifth point crosses the step", 1, 4, 0, 0, 0, 1, 1},
        {"no step crossed", 1, 2, 0, 0, 0, 1, 0},
        {"a straight red after an earlier sending-off", 1, 0, 1, 0, 0, 2, 2},
        {"cup cards do not count in the league", 1, 4, 0, 4, 0, 1, 0},
        {"the cup's step is 2", 3, 1, 0, 1, 0, 1, 1},
        {"the cup's cap is 2", 3, 3, 3, 3, 3, 2, 2},
        {"scope 4 is always one match", 4, 3, 2, 0, 0, 2, 1},
        {"another scope bans only a sending-off", 5, 9, 0, 0, 0, 1, 0},
        {"another scope's sending-off", 5, 9, 0, 0, 0, 2, 1},
    };
    // The sample cup stands in for a competition of booking scope 3.
    const uint16_t cup = 2;
    CompDesc* cupDesc = gSeason.GetCompetition(cup)->GetDescription();
    // The description belongs to the loaded season, so the old scope is kept and put back once the
    // cup checks are done.
    const int32_t oldScope = cupDesc->bookingScope;
    cupDesc->bookingScope = 3;
    int16_t player = 100;
    for (const Case& c : cases) {
        // A new player for each case keeps earlier cards and bans out of it.
        ++player;
        std::vector<PlayerMatchStats> records(26);
        records[0] = PlayerMatchStats(player);
        // Cup counters are built up through ProcessBookings, one match per card, as in play.
        for (uint32_t i = 0; i < c.cupYellows; ++i) {
            records[0].SetStat(PlayerMatchStats::kYellows, 1);
            gSeasonStatistics.ProcessBookings(records.data(), cup, 0);
        }
        // A fresh record drops the yellow set above, which would otherwise be counted again with
        // each red.
        records[0] = PlayerMatchStats(player);
        for (uint32_t i = 0; i < c.cupReds; ++i) {
            records[0].SetStat(PlayerMatchStats::kReds, 1);
            gSeasonStatistics.ProcessBookings(records.data(), cup, 0);
        }
        uint32_t cy = 0, cr = 0;
        gSeasonStatistics.GetCupCardCounts(player, cy, cr);
        EXPECT_EQ(cy, c.cupYellows) << c.what;
        EXPECT_EQ(cr, c.cupReds) << c.what;
        // The cards just processed may themselves have brought cup bans. They are removed until
        // none is left, so that only the ban under test can be found.
        while (gSeasonStatistics.GetSuspension(player, kCupSuspensionList))
            gSeasonStatistics.RemoveSuspension(player, kCupSuspensionList);
        BasicPlayerMatchStats* basic = gSeasonStatistics.GetBasicPlayerMatchStats(player);
        // The season counters are set outright to the case's figures, whatever the calls above
        // left in them.
        basic->SetYellowCardCount(c.yellows);
        basic->SetRedCardCount(c.reds);

        gSeasonStatistics.AddSuspension(player, c.points, c.scope, false);
        // Bans of scope 3 are kept in the cup list and those of the other scopes in the season
        // list, so the lookup has to follow the scope.
        const SuspensionList list = c.scope == 3 ? kCupSuspensionList : kSeasonSuspensionList;
        const SuspensionEntry* ban = gSeasonStatistics.GetSuspension(player, list);
        if (c.ban == 0) {
            EXPECT_EQ(ban, nullptr) << c.what;
        } else if (ban == nullptr) {
            // This records the failure and goes on. A fatal assertion would leave the test here,
            // skipping the other cases and leaving the cup's changed scope in place.
            ADD_FAILURE() << c.what;
        } else {
            EXPECT_EQ(ban->matches, c.ban) << c.what;
        }
    }
    // Two yellows: a ban, the sendings-off counter raised, not the yellows.
    std::vector<PlayerMatchStats> records(26);
    records[0] = PlayerMatchStats(200);
    records[0].SetStat(PlayerMatchStats::kYellows, 2);
    records[0].SetStat(PlayerMatchStats::kSecondYellowReds, 1);
    // One match with two yellows counts as a single sending-off worth a one-match league ban.
    gSeasonStatistics.ProcessBookings(records.data(), kLeague, 0);
    EXPECT_EQ(gSeasonStatistics.GetBasicPlayerMatchStats(200)->GetYellowCardCount(), 0u);
    EXPECT_EQ(gSeasonStatistics.GetBasicPlayerMatchStats(200)->GetRedCardCount(), 1u);
    EXPECT_TRUE(gSeasonStatistics.IsPlayerSuspended(200, kLeague));
    EXPECT_FALSE(gSeasonStatistics.IsPlayerSuspended(200, cup));  // the cup keeps its own list
    cupDesc->bookingScope = oldScope;

    // A full list drops its last entry to take a ban.
    for (int i = 0; i < SeasonStatistics::kMaxCupSuspensions + 5; ++i)
        gSeasonStatistics.AddSuspension(int16_t(1000 + i), 2, 3, false);
    // More bans were added than the list can hold, so its size stays at the limit, and the player
    // added last must still be in it.
    EXPECT_EQ(gSeasonStatistics.GetNumSuspensions(kCupSuspensionList), SeasonStatistics::kMaxCupSuspensions);
    EXPECT_NE(gSeasonStatistics.GetSuspension(int16_t(1000 + SeasonStatistics::kMaxCupSuspensions + 4), kCupSuspensionList),
              nullptr);
}

TEST_F(SeasonStatisticsTest, InjuriesLimitsKindsAndTheSquadCheck) {
    // Kind 9 lasts 9 to 17 days.
    int32_t low = 0, high = 0;
    Injury::GetDurationRange(9, low, high);
    EXPECT_EQ(low, 9);
    EXPECT_EQ(high, 17);
    // The duration is random, so many draws are checked against the range, both ends included.
    for (int i = 0; i < 200; ++i) {
        Injury injury(5, 9);
        injury.CalculateReturnDate();
        const int days = injury.GetReturnDate().DaysSince(gSeason.GetCurrentDate());
        ASSERT_GE(days, 9);
        ASSERT_LE(days, 17);
    }
    // Limits by resistance: a human team's one less below 80.
    EXPECT_EQ(SeasonStatistics::GetInjuryLimit(10, false), 4);
    EXPECT_EQ(SeasonStatistics::GetInjuryLimit(10, true), 3);
    EXPECT_EQ(SeasonStatistics::GetInjuryLimit(79, false), 2);
    EXPECT_EQ(SeasonStatistics::GetInjuryLimit(80, true), 1);

    // A side whose first injured player is over his limit records nothing.
    gSeasonStatistics.InitialisePlayerMatchStats();
    // The rival is loaded as the home side to match side 0 in the ProcessInjuries calls below.
    gMatchData.LoadHomeTeamBasicData(int16_t(kRival));
    std::vector<PlayerMatchStats> records = Records(kRival);
    const int16_t worn = Player(kRival, 2);
    // The rival is a computer team and may have no tracked record for this player; the check is
    // then left out.
    if (PlayerMatchStats* season = gSeasonStatistics.GetPlayerMatchStatsPtr(worn, kRival)) {
        season->SetStat(PlayerMatchStats::kInjury, 4);
        // Slot 2 comes before slot 5 and his season total is already 4, so the injury in slot 5
        // must be dropped along with his.
        records[2].SetStat(PlayerMatchStats::kInjury, 1);
        records[5].SetStat(PlayerMatchStats::kInjury, 2);
        gSeasonStatistics.ProcessInjuries(records.data(), 0);
        EXPECT_EQ(gSeasonStatistics.GetNumInjuredPlayers(kRival), 0);
        // The total is put back to zero, so the limit does not stop the next part as well.
        season->SetStat(PlayerMatchStats::kInjury, 0);
    }
    // Otherwise every injury is recorded once, with its kind's range.
    records = Records(kRival);
    records[5].SetStat(PlayerMatchStats::kInjury, 2);
    records[6].SetStat(PlayerMatchStats::kInjury, 8);
    gSeasonStatistics.ProcessInjuries(records.data(), 0);
    EXPECT_EQ(gSeasonStatistics.GetNumInjuredPlayers(kRival), 2);
    // On the way in the value tells how bad the injury is; ProcessInjuries overwrites it with 1,
    // so that adding the record to the season counts injuries.
    EXPECT_EQ(records[5].GetStat(PlayerMatchStats::kInjury), 1u);
    const Injury* heavy = gSeasonStatistics.GetPlayerInjury(Player(kRival, 6));
    ASSERT_NE(heavy, nullptr);
    // The value 8 only sets the range from which the kind is drawn, here 7 to 9.
    EXPECT_GE(heavy->GetKind(), 7);
    EXPECT_LE(heavy->GetKind(), 9);

    // The squad check heals the earliest return first.
    const int16_t early = Player(kRival, 5), late = Player(kRival, 6);
    const Date today = gSeason.GetCurrentDate();
    // Both drawn injuries are replaced by ones of known kind, so that the order of return is
    // certain.
    gSeasonStatistics.RemoveInjury(early);
    gSeasonStatistics.RemoveInjury(late);
    // Kind 1 goes to late and kind 9 to early, so late has the nearer return date and must be
    // healed first.
    gSeasonStatistics.AddInjury(late, 1);
    gSeasonStatistics.AddInjury(early, 9);
    EXPECT_EQ(gSeasonStatistics.GetPlayerWithEarliestReturn(kRival), late);
    // With this ban three of the rival's players are unavailable, two injured and one suspended.
    gSeasonStatistics.AddSuspension(Player(kRival, 7), 2, 1, false);
    const int needed = gMatchData.squadSize;
    EXPECT_FALSE(gSeasonStatistics.MakePlayersAvailable(kRival, kLeague, needed));
    // After the calls with needed and needed - 1, both returning false, just one player has been
    // healed, the one due back first.
    EXPECT_FALSE(gSeasonStatistics.MakePlayersAvailable(kRival, kLeague, needed - 1));
    EXPECT_FALSE(gSeasonStatistics.IsPlayerInjured(late));
    EXPECT_TRUE(gSeasonStatistics.IsPlayerInjured(early));
    // With three fewer the call returns true, and both the remaining injury and the ban are gone.
    EXPECT_TRUE(gSeasonStatistics.MakePlayersAvailable(kRival, kLeague, needed - 3));
    EXPECT_EQ(gSeasonStatistics.GetNumInjuredPlayers(kRival), 0);
    EXPECT_EQ(gSeasonStatistics.GetNumSuspendedPlayers(kRival, kLeague), 0);
    // With nobody injured the answer is player 0.
    EXPECT_EQ(gSeasonStatistics.GetPlayerWithEarliestReturn(kRival), 0);
    (void)today;
    // A computer team's news stays out of the lists.
    EXPECT_EQ(NewsManager::GetNumTeamAndCompetitionNewsStories(), 0);
}

// One fixture's availability and statistics in the result path's order.
void ProcessFixture(std::vector<PlayerMatchStats>& home, std::vector<PlayerMatchStats>& away, uint16_t homeTeam,
                    uint16_t awayTeam, uint16_t competition, int homeGoals, int awayGoals,
                    const std::function<void()>& beforeNotices) {
    SeasonStatistics& s = gSeasonStatistics;
    // Recoveries and served bans come before this match's injuries and bookings. The other way
    // round, a one-match ban would be served in the match that caused it.
    s.ProcessRecoveries(homeTeam);
    s.ProcessRecoveries(awayTeam);
    s.ServeSuspensions(homeTeam, competition);
    s.ServeSuspensions(awayTeam, competition);
    // The callback runs between the recoveries, which post notices, and the expiry, which counts
    // them down, so a new notice is still seen with its full countdown.
    beforeNotices();
    s.ExpirePlayerNotices(0, competition);
    s.ExpirePlayerNotices(1, competition);
    // Injuries must come before AddMatchStats, because they replace the injury value in the record
    // with 1. Otherwise the season record would add up severities, such as 3, instead of one
    // injury.
    s.ProcessInjuries(home.data(), 0);
    s.ProcessInjuries(away.data(), 1);
    for (const PlayerMatchStats& r : home) s.AddMatchStats(r);
    for (const PlayerMatchStats& r : away) s.AddMatchStats(r);
    s.ProcessBookings(home.data(), competition, 0);
    s.ProcessBookings(away.data(), competition, 1);
    s.StoreLastMatchStats(homeTeam, home.data());
    s.StoreLastMatchStats(awayTeam, away.data());
    // Result codes are seen from the home side: 0 for a win, 1 for a defeat, 2 for a draw.
    const int result = homeGoals > awayGoals ? 0 : homeGoals < awayGoals ? 1 : 2;
    // A result is recorded for the home team alone, which is the human club in the script, and
    // with no cards.
    s.RecordResult(homeTeam, unsigned(homeGoals), unsigned(awayGoals), result, 0, 0);
}

std::vector<std::string> StoryTexts() {
    std::vector<std::string> out;
    for (NewsStory* story : NewsManager::GetTeamAndCompNews()) out.push_back(story->GetText().ToAscii());
    return out;
}

bool HasStory(const std::string& text) {
    // The whole text has to match, so a story that only contains the phrase does not count.
    for (const std::string& story : StoryTexts())
        if (story == text) return true;
    return false;
}

// Ten matches of the sample club: a defender booked in each of the first
// five, a midfielder sent off in match 2, a striker injured in match 1; a
// week between matches.
TEST_F(SeasonStatisticsTest, TenScriptedMatchesOfASampleClub) {
    // Tracked records must exist before the first match, as the season totals at the end are read
    // from them.
    gSeasonStatistics.InitialisePlayerMatchStats();
    gMatchData.LoadHomeTeamFullData(int16_t(kClub));
    gMatchData.LoadAwayTeamFullData(int16_t(kRival));
    gMatchManager.InitHomeTeam(int32_t(kClub), false, false);
    // The slots match the indices into the home records, so home[3], home[6] and home[9] are these
    // three players.
    const int16_t booked = Player(kClub, 3), sentOff = Player(kClub, 6), injured = Player(kClub, 9);
    const std::string bookedName = NewsStory::PlayerSurname(booked).ToAscii();
    const std::string sentOffName = NewsStory::PlayerSurname(sentOff).ToAscii();
    const std::string injuredName = NewsStory::PlayerSurname(injured).ToAscii();
    // With an empty surname the story checks below would look for the bare phrases and say nothing
    // about the player.
    ASSERT_FALSE(bookedName.empty());

    int injuryKind = 0;
    // These are set inside the loop and checked after it, since the week of the recovery depends
    // on the injury drawn.
    bool recovered = false, banServed = false, noticeSeen = false;
    for (int match = 1; match <= 10; ++match) {
        gSeason.SetCurrentDayIndex(7 * match);
        std::vector<PlayerMatchStats> home = Records(kClub), away = Records(kRival);
        // A banned or injured player sits the match out.
        for (PlayerMatchStats& r : home)
            if (gSeasonStatistics.IsPlayerInjured(r.GetPlayerId()) ||
                gSeasonStatistics.IsPlayerSuspended(r.GetPlayerId(), kLeague))
                r.SetStat(PlayerMatchStats::kMinutes, 0);
        if (match <= 5) home[3].SetStat(PlayerMatchStats::kYellows, 1);
        if (match == 2) {
            // A sending-off for two bookings is entered both as two yellows and as a second-yellow
            // red.
            home[6].SetStat(PlayerMatchStats::kYellows, 2);
            home[6].SetStat(PlayerMatchStats::kSecondYellowReds, 1);
        }
        if (match == 1) home[9].SetStat(PlayerMatchStats::kInjury, 3);
        home[9].SetStat(PlayerMatchStats::kGoals, match == 1 ? 1 : 0);
        // Home goals run 1, 2, 0 and repeat, against 1 each time: draws in matches 1, 4, 7 and 10,
        // wins in 2, 5 and 8, defeats in 3, 6 and 9.
        ProcessFixture(home, away, kClub, kRival, kLeague, match % 3, 1, [&] {
            for (int i = 0; i < gSeasonStatistics.GetNumPlayerNotices(); ++i) {
                const PlayerNotice& notice = gSeasonStatistics.GetPlayerNotice(i);
                if (notice.player == injured && notice.kind == PlayerNotice::kBackFromInjury)
                    noticeSeen = notice.value == injuryKind && notice.countdown == 3;
            }
        });

        if (match == 1) {
            const Injury* injury = gSeasonStatistics.GetPlayerInjury(injured);
            ASSERT_NE(injury, nullptr);
            // The kind is drawn at random from 3 to 6, so it is kept for comparison with the
            // notice and the story text.
            injuryKind = injury->GetKind();
            EXPECT_GE(injuryKind, 3);
            EXPECT_LE(injuryKind, 6);
            EXPECT_EQ(home[9].GetStat(PlayerMatchStats::kInjury), 1u);
        }
        if (match == 2) {
            // The ban is given, not served in its own match.
            const SuspensionEntry* ban = gSeasonStatistics.GetSuspension(sentOff, kSeasonSuspensionList);
            ASSERT_NE(ban, nullptr);
            EXPECT_EQ(ban->matches, 1);
            EXPECT_TRUE(HasStory(sentOffName + " has been suspended for 1 match(es)."));
        }
        if (match == 3) {
            // The ban from match 2 is served at the start of this fixture, so by now the player is
            // free, although he sat this match out.
            EXPECT_FALSE(gSeasonStatistics.IsPlayerSuspended(sentOff, kLeague));
            banServed = HasStory(sentOffName + " has served his suspension.");
        }
        // Match 1 is left out because the injury happens in it; a later week without the injury
        // counts as the recovery.
        if (!gSeasonStatistics.IsPlayerInjured(injured) && match > 1) recovered = true;
        if (match == 5) {
            // One yellow in each of five matches makes 5 points, which reaches the league step.
            EXPECT_TRUE(gSeasonStatistics.IsPlayerSuspended(booked, kLeague)) << "five yellow cards";
        }
        if (match == 6) {
            // The ban was served in this match, which is why his minutes come to nine matches, not
            // ten.
            EXPECT_FALSE(gSeasonStatistics.IsPlayerSuspended(booked, kLeague));
        }
    }
    EXPECT_TRUE(banServed);
    EXPECT_TRUE(recovered);
    EXPECT_TRUE(noticeSeen);
    EXPECT_TRUE(HasStory(injuredName + " has recovered from injury."));
    EXPECT_TRUE(HasStory(bookedName + " has been suspended for 1 match(es)."));
    // The injury story with its duration text as the document words it.
    const std::string duration = Injury::GetInjuryDurationText(injuryKind).ToAscii();
    bool injuryStory = false;
    // The story must open with the player's name and contain the duration text that belongs to the
    // kind drawn.
    for (const std::string& story : StoryTexts())
        if (story.rfind(injuredName, 0) == 0 && story.find("He is expected to be out for " + duration + ".") != std::string::npos)
            injuryStory = true;
    EXPECT_TRUE(injuryStory);

    // Accumulated records and counters.
    EXPECT_EQ(gSeasonStatistics.GetBasicPlayerMatchStats(booked)->GetYellowCardCount(), 5u);
    // Five single bookings at one point each.
    EXPECT_EQ(gSeasonStatistics.GetPlayerCardPoints(booked), 5);
    EXPECT_EQ(gSeasonStatistics.GetBasicPlayerMatchStats(sentOff)->GetRedCardCount(), 1u);
    // Five points from the booked player and two from the sending-off make at least 7 for the
    // team.
    EXPECT_GE(gSeasonStatistics.GetTeamCardPoints(kClub), 7);
    const PlayerMatchStats* bookedRecord = gSeasonStatistics.GetPlayerMatchStatsPtr(booked, kClub);
    ASSERT_NE(bookedRecord, nullptr);
    EXPECT_EQ(bookedRecord->GetYellowCards(), 5u);
    EXPECT_EQ(bookedRecord->GetStat(PlayerMatchStats::kMinutes), 90u * 9);  // banned in match 6
    const PlayerMatchStats* injuredRecord = gSeasonStatistics.GetPlayerMatchStatsPtr(injured, kClub);
    ASSERT_NE(injuredRecord, nullptr);
    // This is the number of injuries, 1, although the match record went in with the value 3.
    EXPECT_EQ(injuredRecord->GetStat(PlayerMatchStats::kInjury), 1u);
    EXPECT_EQ(injuredRecord->GetGoals(), 1u);
    // The latest match is the tenth, which he played in full after serving his ban.
    EXPECT_EQ(gSeasonStatistics.GetPlayerLastMatchStats(booked, kClub).GetStat(PlayerMatchStats::kMinutes), 90u);
    const ManagementStat* club = gSeasonStatistics.GetGameManagementStat(kClub);
    ASSERT_NE(club, nullptr);
    EXPECT_EQ(club->GetWins() + club->GetDefeats() + club->GetDraws(), 10);
    EXPECT_EQ(club->GetDraws(), 4);  // matches 1, 4, 7 and 10: one goal each
    // Results were recorded for the human club alone, so the rival has no management record.
    EXPECT_EQ(gSeasonStatistics.GetGameManagementStat(kRival), nullptr);
}

}  // namespace
