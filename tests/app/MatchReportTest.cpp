// The end-of-match statistics: each side's figures as the administration
// keeps them, and the restarts counted from the state changes.
#include <gtest/gtest.h>

#include "ai/framework/AiGame.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/PassTally.h"
#include "ai/framework/Player.h"
#include "ai/framework/ShotTally.h"
#include "ai/framework/Team.h"
#include "ai/framework/MatchEvents.h"
#include "app/MatchReport.h"
#include "core/EventManager.h"
#include "manage/match/MatchAdmin.h"
#include "tests/common/MatchHarness.h"

namespace {

class MatchReportTest : public testing::Test {
protected:
    void SetUp() override {
        m_saved = new MatchAdmin(gMatchAdmin);
        gMatchAdmin.ResetMatchState();
    }
    void TearDown() override {
        gMatchAdmin = *m_saved;
        delete m_saved;
    }
    void Bump(int16_t player, int32_t side, int32_t stat, int32_t times) {
        PlayerMatchStats* record = gMatchAdmin.FindPlayerMatchStats(player, side);
        if (!record) record = gMatchAdmin.AddPlayerMatchStats(player, side);
        ASSERT_NE(record, nullptr);
        for (int32_t i = 0; i < times; ++i) record->IncrementStat(stat);
    }
    MatchAdmin* m_saved = nullptr;
};

TEST_F(MatchReportTest, ReadsEachSideFromTheRecords) {
    gMatchAdmin.m_homeGoals = 2;
    gMatchAdmin.m_awayGoals = 1;
    Bump(10, 0, PlayerMatchStats::kShotsOnTarget, 3);
    Bump(11, 0, PlayerMatchStats::kShotsOffTarget, 4);
    Bump(10, 0, PlayerMatchStats::kGoodPasses, 20);
    Bump(11, 0, PlayerMatchStats::kBadPasses, 6);
    Bump(11, 0, PlayerMatchStats::kGoodCrosses, 2);
    Bump(12, 0, PlayerMatchStats::kBadCrosses, 2);
    Bump(12, 0, PlayerMatchStats::kFouls, 5);
    Bump(12, 0, PlayerMatchStats::kYellows, 2);
    Bump(12, 0, PlayerMatchStats::kSecondYellowReds, 1);
    Bump(13, 0, PlayerMatchStats::kReds, 1);
    Bump(13, 0, PlayerMatchStats::kOffsides, 3);
    Bump(20, 1, PlayerMatchStats::kSaves, 2);
    Bump(20, 1, PlayerMatchStats::kGoodPasses, 7);
    // A side's corner counter holds the corners it gave away.
    gMatchAdmin.m_corners[0] = 1;
    gMatchAdmin.m_corners[1] = 6;
    // More frames than 16 bits hold, as a whole match has.
    gMatchAdmin.m_possessionFrames[0] = 120000;
    gMatchAdmin.m_possessionFrames[1] = 80000;

    const MatchReport::Side home = MatchReport::ReadSide(gMatchAdmin, 0);
    const MatchReport::Side away = MatchReport::ReadSide(gMatchAdmin, 1);
    EXPECT_EQ(home.goals, 2);
    EXPECT_EQ(away.goals, 1);
    EXPECT_EQ(home.shotsOnTarget, 3);
    EXPECT_EQ(home.shots, 7);
    EXPECT_EQ(home.passesCompleted, 22);
    EXPECT_EQ(home.passesTried, 30);
    EXPECT_EQ(home.fouls, 5);
    EXPECT_EQ(home.yellowCards, 2);
    EXPECT_EQ(home.redCards, 2);
    EXPECT_EQ(home.offsides, 3);
    EXPECT_EQ(home.corners, 6);
    EXPECT_EQ(away.corners, 1);
    EXPECT_EQ(away.saves, 2);
    EXPECT_EQ(away.passesCompleted, 7);
    EXPECT_EQ(away.passesTried, 7);
    EXPECT_DOUBLE_EQ(home.possession, 60.0);
    EXPECT_DOUBLE_EQ(away.possession, 40.0);
}

// A set piece counts once, when it hands over to normal play: not when it is
// set up, given again behind a dead ball, or cut short.
TEST_F(MatchReportTest, CountsRestartsTakenFromTheStateChanges) {
    MatchReport report;
    const struct {
        int32_t from, to;
    } changes[] = {
        {Ai::CLASS_GSSTARTOFMATCH, Ai::CLASS_GSKICKOFF}, {Ai::CLASS_GSKICKOFF, Ai::CLASS_GSNORMALPLAY},
        {Ai::CLASS_GSNORMALPLAY, Ai::CLASS_GSDEADBALL},  {Ai::CLASS_GSDEADBALL, Ai::CLASS_GSCORNER},
        {Ai::CLASS_GSCORNER, Ai::CLASS_GSDEADBALL},      {Ai::CLASS_GSDEADBALL, Ai::CLASS_GSCORNER},
        {Ai::CLASS_GSCORNER, Ai::CLASS_GSNORMALPLAY},    {Ai::CLASS_GSTHROWIN, Ai::CLASS_GSNORMALPLAY},
        {Ai::CLASS_GSTHROWIN, Ai::CLASS_GSNORMALPLAY},   {Ai::CLASS_GSFREEKICK, Ai::CLASS_GSENDOFPERIOD},
        {Ai::CLASS_GSPENALTY, Ai::CLASS_GSNORMALPLAY},   {Ai::CLASS_GSGOALKICK, Ai::CLASS_GSNORMALPLAY},
    };
    for (const auto& c : changes) EventManager::ms_instance.Emit(GameStateChangedEvent{c.from, c.to});
    const int32_t expected[MatchReport::kRestartKinds] = {1, 2, 1, 1, 0, 1};
    for (int32_t kind = 0; kind < MatchReport::kRestartKinds; ++kind)
        EXPECT_EQ(report.GetRestarts(kind), expected[kind]) << MatchReport::RestartName(kind);
    report.Reset();
    EXPECT_EQ(report.GetRestarts(MatchReport::kThrowIn), 0);
}

// The goal records tell the own goals and the penalties scored among a
// side's goals.
TEST_F(MatchReportTest, ReadsOwnGoalsAndPenaltiesFromTheGoalRecords) {
    gMatchAdmin.AddHomeGoal(10, 12, false, false);
    gMatchAdmin.AddHomeGoal(21, 30, true, false);  // an away player's own goal
    gMatchAdmin.AddHomeGoal(11, 70, false, true);
    gMatchAdmin.AddAwayGoal(20, 80, false, false);
    const MatchReport::Side home = MatchReport::ReadSide(gMatchAdmin, 0);
    const MatchReport::Side away = MatchReport::ReadSide(gMatchAdmin, 1);
    EXPECT_EQ(home.goals, 3);
    EXPECT_EQ(home.ownGoals, 1);
    EXPECT_EQ(home.penaltiesScored, 1);
    EXPECT_EQ(away.ownGoals, 0);
    EXPECT_EQ(away.penaltiesScored, 0);
}

// The statistics line counts shots as the professional game does: every
// shot struck, the blocked ones too; on target the goals and the saves; the
// saves are the other side's shots its keeper stopped.
TEST_F(MatchReportTest, CountsEveryShotStruckFromTheBallsTallies) {
    test::MatchHarness match;
    match.StartMatchWithoutState();
    Ai::Game& game = match.GameRef();
    Ai::Player* striker = game.GetTeam(0)->GetPlayer(9);
    Ai::Player* winger = game.GetTeam(0)->GetPlayer(7);
    Ai::Player* defender = game.GetTeam(1)->GetPlayer(4);
    Ai::Player* keeper = game.GetTeam(1)->GetKeeper();
    Ai::ShotTally shots;
    const struct {
        Ai::Player* settledBy;  // null: a report settles it
        int32_t report;
    } struck[] = {{keeper, 0}, {defender, 0}, {defender, 0}, {nullptr, 9}, {nullptr, 3}, {nullptr, 10}};
    for (const auto& s : struck) {
        striker->SetPosition(Vector3(40.0f, 0.0f, 0.0f, 1.0f));
        shots.OnShotStruck(striker, 14.0f, 25.0f);
        if (s.settledBy)
            shots.OnTouched(s.settledBy);
        else
            shots.OnReport(s.report);
    }
    shots.OnOutOfPlay();  // the ball off the post went out: wide
    // The away side: one shot, saved.
    shots.OnShotStruck(defender, 30.0f, 25.0f);
    shots.OnTouched(game.GetTeam(0)->GetKeeper());
    Ai::PassTally passes;
    passes.OnPassStruck(Ai::CLASS_PACROSS, winger, striker, 1.2f);
    passes.OnOutOfPlay();
    passes.OnPassStruck(Ai::CLASS_PACROSS, winger, striker, 1.2f);
    passes.OnTouched(defender);
    passes.OnPassStruck(Ai::CLASS_PAGROUNDPASS, winger, striker, 0.8f);
    passes.OnTouched(striker);

    const MatchReport::Play home = MatchReport::ReadPlay(shots, passes, 0);
    const MatchReport::Play away = MatchReport::ReadPlay(shots, passes, 1);
    EXPECT_EQ(home.shots, 6);
    EXPECT_EQ(home.shotsOnTarget, 2);
    EXPECT_EQ(home.shotsBlocked, 2);
    EXPECT_EQ(home.crosses, 2);
    EXPECT_EQ(home.saves, 1);
    EXPECT_EQ(away.shots, 1);
    EXPECT_EQ(away.shotsOnTarget, 1);
    EXPECT_EQ(away.saves, 1);
    EXPECT_EQ(away.crosses, 0);

    // The tallies' figures stand in the line in place of the records'.
    MatchReport::Side side = MatchReport::ReadSide(gMatchAdmin, 0);
    MatchReport::ApplyPlay(home, side);
    EXPECT_EQ(side.shots, 6);
    EXPECT_EQ(side.shotsOnTarget, 2);
    EXPECT_EQ(side.shotsBlocked, 2);
    EXPECT_EQ(side.saves, 1);
    // Three goals: the tallied shot's, an own goal and a pass that went in,
    // which was an attempt on target all the same.
    gMatchAdmin.AddHomeGoal(10, 20, false, false);
    gMatchAdmin.AddHomeGoal(21, 40, true, false);
    gMatchAdmin.AddHomeGoal(11, 60, false, false);
    side = MatchReport::ReadSide(gMatchAdmin, 0);
    MatchReport::ApplyPlay(home, side);
    EXPECT_EQ(side.shots, 7);
    EXPECT_EQ(side.shotsOnTarget, 3);
    EXPECT_EQ(side.shotsBlocked, 2);
}

}  // namespace
