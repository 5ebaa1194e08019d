/*
 * Plays match administration by hand, with no match running: a MatchAdmin gets a game-end rule,
 * goals are added directly, and each AdvanceMatchPeriod call closes one period and returns the
 * code of what comes next. The codes, minutes, packed goal records and shoot-out counters are then
 * checked. The last test covers MatchManager's event connection and its line-ups, which come from
 * the global gMatchData.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ai/framework/MatchEvents.h"
#include "core/EventManager.h"
#include "data/MatchData.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"

namespace {

// A friendly between two teams with the given game-end rule and score.
MatchAdmin Friendly(int32_t rule) {
    MatchAdmin admin;
    const int32_t saved = gMatchData.matchOption;
    // Initialise takes the rule from the global match option, so it is swapped for this one call
    // and put back for later tests.
    gMatchData.matchOption = rule;
    admin.Initialise(MatchAdmin::kFriendlyFixture);
    gMatchData.matchOption = saved;
    return admin;
}

std::vector<int32_t> PlayOut(MatchAdmin& admin) {
    std::vector<int32_t> codes;
    // The longest expected run is five codes; the limit of ten makes a match that never ends fail
    // the comparison instead of hanging.
    for (int i = 0; i < 10; ++i) {
        codes.push_back(admin.AdvanceMatchPeriod());
        if (codes.back() == kPeriodMatchOver) break;
    }
    return codes;
}

TEST(MatchAdmin, DrawnPeriodsByGameEndRule) {
    const struct {
        int32_t rule;
        std::vector<int32_t> codes;
        int32_t minutes;
    } cases[] = {
        {1, {2, 8}, 90},          {2, {2, 9, 8}, 90},          {5, {2, 4, 5, 8}, 120},
        {6, {2, 4, 5, 9, 8}, 120}, {9, {2, 3, 8}, 105},         {12, {2, 8}, 90},  // an unknown rule is rule 1
    };
    for (const auto& c : cases) {
        MatchAdmin admin = Friendly(c.rule);
        EXPECT_EQ(PlayOut(admin), c.codes) << c.rule;
        EXPECT_EQ(admin.m_minutesPlayed, c.minutes) << c.rule;
        EXPECT_EQ(admin.m_replayNeeded, 0) << "a friendly is never replayed";
    }
}

TEST(MatchAdmin, ALeadEndsTheMatchOrGoldenGoalExtraTime) {
    MatchAdmin admin = Friendly(6);
    admin.AddHomeGoal(5, 30, false, false);
    EXPECT_EQ(PlayOut(admin), (std::vector<int32_t>{2, 8}));

    MatchAdmin golden = Friendly(3);
    EXPECT_EQ(golden.AdvanceMatchPeriod(), 2);
    EXPECT_EQ(golden.AdvanceMatchPeriod(), 4);
    EXPECT_TRUE(golden.IsGoldenGoalPeriod());
    // Without this goal period 4 would lead on to 5. The 98th-minute goal ends the match, yet the
    // whole 15 minutes count: 90 + 15 = 105.
    golden.AddAwayGoal(7, 98, false, false);
    EXPECT_EQ(golden.AdvanceMatchPeriod(), 8);
    EXPECT_EQ(golden.m_minutesPlayed, 105);
    EXPECT_EQ(golden.GetWinningTeamId(), golden.m_awayTeamId);
}

TEST(MatchAdmin, GoalRecordsClampAndStopAtTheirEnd) {
    MatchAdmin admin = Friendly(1);
    admin.AddHomeGoal(12, 0, false, true);
    // A record packs the player id in the low bits, the minute from bit 16 and the two flags at
    // bits 24 and 28. Minute 0 is stored as 1, and 97 in the second half as 90.
    EXPECT_EQ(admin.m_homeGoalRecords[0], 12u | (1u << 16) | (1u << 28));
    admin.AdvanceMatchPeriod();  // the second half
    admin.AddHomeGoal(13, 97, true, false);
    EXPECT_EQ(admin.m_homeGoalRecords[1], 13u | (90u << 16) | (1u << 24));
    // Ids 2 to 250 make 249 goals. The next fills the last record, index 249; the one after
    // overwrites it with minute 51 while the count stays at 250.
    for (int i = 2; i < 251; ++i) admin.AddAwayGoal(int16_t(i), 50, false, false);
    EXPECT_EQ(admin.m_awayGoals, 249);
    admin.AddAwayGoal(1, 50, false, false);
    admin.AddAwayGoal(2, 51, false, false);
    EXPECT_EQ(admin.m_awayGoals, 250);
    EXPECT_EQ(admin.m_awayGoalRecords[249] >> 16 & 0xFF, 51u);
}

TEST(MatchAdmin, ShootoutBestOfFiveThenSuddenDeath) {
    MatchAdmin admin = Friendly(2);
    admin.m_shootoutFirstSide = 0;
    admin.m_kickingSide = 1;
    // Side 1 and round -1 make the first call give side 0, round 0.
    admin.m_shootoutRound = -1;
    int32_t side = -1, round = -1;
    // Home scores every kick, away misses: open after home's third kick,
    // decided after away's third.
    for (int kick = 0; kick < 5; ++kick) {
        admin.NextShootoutKick(side, round, false);
        if (side == 0) ++admin.m_shootoutGoals[0];
    }
    EXPECT_EQ(round, 2);
    // Home leads 3-0, but away has kicked twice and can still score three.
    EXPECT_EQ(admin.GetShootoutWinner(), -1);
    admin.NextShootoutKick(side, round, false);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(admin.GetShootoutWinner(), 0);
    // A peek leaves the counters.
    admin.NextShootoutKick(side, round, true);
    EXPECT_EQ(admin.m_kickingSide, 1);
    EXPECT_EQ(admin.m_shootoutRound, 2);
    EXPECT_FALSE(admin.IsShootoutDecided(5, 5));
}

TEST(MatchManager, SquadChangesConnectOnceAndLineUpsComeFromTheMatchData) {
    MatchManager manager;
    manager.ConnectEvents(false);
    // A second connection must not count the event twice.
    manager.ConnectEvents(false);
    EventManager::ms_instance.Emit(SquadChangeEvent{4, 1, 1});
    EXPECT_EQ(manager.GetSquadChangeCount(), 1);
    manager.ConnectEvents(true);
    EventManager::ms_instance.Emit(SquadChangeEvent{4, 1, 1});
    EXPECT_EQ(manager.GetSquadChangeCount(), 1);

    gMatchData.AwayTeam().players[3].playerId = 321;
    EXPECT_EQ(manager.GetTeamManager(1).GetPlayer(3), 321);
    EXPECT_EQ(manager.GetTeamManager(1).GetPlayer(26), -1);
    EXPECT_EQ(manager.GetTeamManager(0).GetPlayer(-1), -1);
}

}  // namespace
