#include <gtest/gtest.h>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiMaths.h"
#include "core/Clock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/Player.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/AiController.h"
#include "ai/framework/MatchPoints.h"
#include "ai/framework/OfficialGroup.h"
#include "manage/match/MatchServices.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TackleSupport.h"
#include "tests/ai/framework/OffTable.h"
#include "tests/ai/framework/TestStates.h"
#include "tests/common/MatchHarness.h"

namespace {

using test::MatchHarness;
using test::TestAction;
using test::TestState;

// A player beside the match's 22, kept out of the motion unit's table.
class TestPlayer : private test::OffTable, public Ai::Player {
public:
    explicit TestPlayer(int32_t side) : Ai::Player(Ai::Game::m_pInstance->GetTeam(side)) { Restore(); }
};

TEST(AiGameMatch, TeamOrderFollowsPossession) {
    MatchHarness match;
    Ai::Game& game = match.GameRef();
    struct Case {
        int32_t home, away, homePrevious, awayPrevious;
        int32_t first;
    };
    // Possession now, then possession before, then home.
    const Case cases[] = {
        {0, 1, 2, 2, 0}, {1, 0, 2, 2, 1}, {2, 2, 0, 2, 0}, {2, 2, 2, 0, 1}, {2, 2, 1, 1, 0}, {2, 2, 2, 2, 0},
    };
    for (const Case& c : cases) {
        Ai::Team& home = *game.GetTeam(0);
        Ai::Team& away = *game.GetTeam(1);
        home.SetPossessionState(c.homePrevious == 2 ? 1 : 2);
        home.SetPossessionState(c.homePrevious);
        home.SetPossessionState(c.home);
        away.SetPossessionState(c.awayPrevious == 2 ? 1 : 2);
        away.SetPossessionState(c.awayPrevious);
        away.SetPossessionState(c.away);
        int32_t first = -1, second = -1;
        game.GetTeamOrder(first, second);
        EXPECT_EQ(first, c.first) << c.home << c.away << c.homePrevious << c.awayPrevious;
        EXPECT_EQ(second, 1 - c.first);
    }
}

// The administration's answer decides the outcome code; the code decides
// the winning side.
class FixedAdmin : public Ai::ManagementServices {
public:
    int32_t AdvanceMatchPeriod() override { return next; }
    Ai::MatchResultFacts GetResultFacts() override { return facts; }
    int32_t next = 8;
    Ai::MatchResultFacts facts;
};

TEST(AiGameMatch, OutcomeAndWinningSide) {
    MatchHarness match;
    Ai::Game& game = match.GameRef();
    FixedAdmin admin;
    Ai::GameServices::Register(&admin);
    struct Case {
        bool preset;
        int32_t presetWinner, lastPeriod, shootoutWinner, home, away;
        int32_t outcome, side;
    };
    const Case cases[] = {
        {false, -1, 2, -1, 1, 1, 0, 2},  {false, -1, 2, -1, 2, 1, 1, 0}, {false, -1, 5, -1, 0, 3, 2, 1},
        {false, -1, 9, 0, 1, 1, 3, 0},   {false, -1, 9, 1, 1, 1, 4, 1},  {true, 7, 9, 0, 1, 1, 5, 2},
        {true, 7, 2, -1, 0, 0, 6, 0},    {true, 9, 2, -1, 5, 0, 7, 1},
    };
    EXPECT_EQ(game.GetWinningSide(), -1);
    for (const Case& c : cases) {
        admin.facts = {c.preset, c.presetWinner, 7, c.lastPeriod, c.shootoutWinner, c.home, c.away};
        EXPECT_EQ(game.DecideMatchOutcome(), c.outcome);
        EXPECT_EQ(game.GetWinningSide(), c.side) << c.outcome;
    }
    // A period still to play is returned and nothing is stored.
    admin.next = 2;
    EXPECT_EQ(game.DecideMatchOutcome(), 2);
    EXPECT_EQ(game.GetMatchOutcome(), 7);
    RegisterManagementLink();
}

TEST(AiGameMatch, CanEndPeriodNowByBallAndPlay) {
    MatchHarness match(0.25f);
    match.StartMatch();
    Ai::Game& game = match.GameRef();
    Ai::Ball& ball = game.GetBall();
    TestPlayer holder(0);
    (new TestState(&game, Ai::CLASS_GSNORMALPLAY))->Activate();

    // In the middle zone only the ball's users matter.
    ball.PlaceAt(Vector3(15.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(game.CanEndPeriodNow());
    // Outside it a loose ball must have lain for 8 s since it was let go.
    ball.PlaceAt(Vector3(16.0f, 0.0f, 0.0f, 1.0f));
    ball.SetHolder(&holder);
    ball.LosePossession(&holder);
    match.Run(32);
    EXPECT_FALSE(game.CanEndPeriodNow());
    match.Run(1);
    EXPECT_TRUE(game.CanEndPeriodNow());
    // A held ball must have been held for 15 s.
    ball.SetHolder(&holder);
    match.Run(59);
    EXPECT_FALSE(game.CanEndPeriodNow());
    match.Run(2);
    EXPECT_TRUE(game.CanEndPeriodNow());
    ball.LosePossession(&holder);

    // With a ball user the whistle waits for open play to be 0.5 s old.
    ball.PlaceAt(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    ball.AddBallUser(new TestAction(Ai::CLASS_PAPASS));
    (new TestState(&game, Ai::CLASS_GSNORMALPLAY))->Activate();
    match.Run(2);
    EXPECT_FALSE(game.CanEndPeriodNow());
    match.Run(1);
    EXPECT_TRUE(game.CanEndPeriodNow());
    (new TestState(&game, Ai::CLASS_GSFREEKICK))->Activate();
    match.Run(10);
    EXPECT_FALSE(game.CanEndPeriodNow());
    ball.ReleaseBallUsers();
}

TEST(AiGameMatch, PossessionOnlyInOpenPlay) {
    MatchHarness match;
    match.StartMatch();
    Ai::Game& game = match.GameRef();
    TestPlayer away(1);
    (new TestState(&game, Ai::CLASS_GSFREEKICK))->Activate();
    // The match started with the home side in possession.
    const int32_t before = game.GetTeam(1)->GetPossessionState();
    EXPECT_EQ(before, Ai::Team::kDefending);
    game.GetBall().SetHolder(&away);
    EXPECT_EQ(game.GetTeam(1)->GetPossessionState(), before);
    EXPECT_EQ(game.GetLastControllingSide(), 1);

    (new TestState(&game, Ai::CLASS_GSNORMALPLAY))->Activate();
    game.GetBall().SetHolder(&away);
    game.UpdateTeamPossession(nullptr);
    EXPECT_EQ(game.GetTeam(1)->GetPossessionState(), Ai::Team::kInPossession);
    EXPECT_EQ(game.GetTeam(0)->GetPossessionState(), Ai::Team::kDefending);
    int32_t first = -1, second = -1;
    game.GetTeamOrder(first, second);
    EXPECT_EQ(first, 1);
    // A loose ball after a pass belongs to the passer's side.
    game.GetBall().LosePossession(&away);
    game.GetBall().AddBallUser(new TestAction(Ai::CLASS_PAPASS));
    game.UpdateTeamPossession(nullptr);
    EXPECT_EQ(game.GetTeam(1)->GetPossessionState(), Ai::Team::kInPossession);
    game.GetBall().ReleaseBallUsers();
    game.UpdateTeamPossession(nullptr);
    EXPECT_EQ(game.GetTeam(0)->GetPossessionState(), Ai::Team::kContested);
    EXPECT_EQ(game.GetTeam(1)->GetPossessionState(), Ai::Team::kContested);
}

// With the half-rate switch on the challenge check runs on even frames, the
// officials on odd ones; the per-frame parts run every frame.
TEST(AiGameMatch, HalfRateSteps) {
    MatchHarness match;
    match.StartMatch();
    Ai::Game& game = match.GameRef();
    ASSERT_NE(game.GetOfficials(), nullptr);
    match.Run(9);
    EXPECT_EQ(Ai::TackleTracker::m_pInstance->GetCheckCount(), 5);
    EXPECT_EQ(game.GetOfficials()->GetUpdateCount(), 4);
    EXPECT_EQ(game.GetOfficials()->GetPreUpdateCount(), 9);
    EXPECT_EQ(game.GetOfficials()->GetPostUpdateCount(), 9);
    EXPECT_EQ(game.GetOfficials()->GetStartCount(), 1);
    EXPECT_EQ(Ai::MatchPoints::m_pInstance->GetUpdateCount(), 9);
    EXPECT_EQ(Ai::ControllerManager::m_pInstance->GetUpdateCount(), 9);
}

TEST(AiGameMatch, NoOfficialsWhenTheMatchDataSaysSo) {
    const int32_t saved = gMatchData.lastSwitch;
    gMatchData.lastSwitch = 0;
    {
        MatchHarness match;
        match.StartMatch();
        EXPECT_EQ(match.GameRef().GetOfficials(), nullptr);
        match.Run(4);
    }
    gMatchData.lastSwitch = saved;
}

TEST(AiGameMatch, PauseAndResume) {
    MatchHarness match;
    match.StartMatch();
    Ai::Pause(match.GameRef());
    EXPECT_TRUE(Ai::IsPaused());
    EXPECT_TRUE(match.GameRef().GetTeam(1)->IsPaused());
    EXPECT_TRUE(Ai::ControllerManager::m_pInstance->IsPaused());
    Ai::Resume(match.GameRef());
    EXPECT_FALSE(Ai::IsPaused());
    EXPECT_FALSE(match.GameRef().GetTeam(0)->IsPaused());
}

// A restart keeps the action chooser going: its start and stop are skipped.
int gChooserStarts = 0, gChooserStops = 0;
TEST(AiGameMatch, ARestartSkipsTheActionChooser) {
    Ai::gActionChooserHooks.startChooser = [](Ai::Game&) { ++gChooserStarts; };
    Ai::gActionChooserHooks.stopChooser = [] { ++gChooserStops; };
    {
        MatchHarness match;
        match.StartMatch();
        EXPECT_EQ(gChooserStarts, 1);
        Ai::EndMatch(match.GameRef(), 1);
        EXPECT_TRUE(Ai::IsMatchEnded());
        EXPECT_TRUE(Ai::IsSetUpRestart());
        Ai::ShutDown();
        Ai::StartUp();
        match.StartMatch();
        EXPECT_EQ(gChooserStarts, 1);
        EXPECT_EQ(gChooserStops, 0);
        EXPECT_FALSE(Ai::IsSetUpRestart());
    }
    EXPECT_EQ(gChooserStops, 1);
    Ai::gActionChooserHooks = Ai::ActionChooserHooks();
}

// The AI ball takes its timing from the program and its goals from the
// pitch, and a ball over the goal line becomes one goal decision.
TEST(AiGameMatch, TheBallTakesTheMatchTimingAndNoticesGoals) {
    MatchHarness match(0.02f);
    match.StartMatch();
    Ai::Ball& ball = match.GameRef().GetBall();
    EXPECT_EQ(ball.GetRadius(), 0.108f);
    EXPECT_EQ(ball.GetPhysics().Timing().secondsPerFrame, 0.02f);
    EXPECT_FLOAT_EQ(ball.GetPhysics().Timing().framesPerSecond, 50.0f);
    EXPECT_EQ(ball.GetPhysics().Goals().goalLineX, 51.90185f);
    EXPECT_EQ(ball.GetPhysics().Goals().width, 7.32f);
    const BallVec start = ball.GetPhysics().GetPosition();
    EXPECT_EQ(start.x, 10.0f);
    EXPECT_EQ(ball.GetPossessionState(), Ai::Ball::kLoose);
    // The notices only mark the goal-mouth entry; the ball out beyond the
    // line in normal play makes the one decision.
    (new TestState(&match.GameRef(), Ai::CLASS_GSNORMALPLAY))->Activate();
    ball.OnGoalLineCrossed(1);
    ball.OnGoalLineCrossed(1);
    EXPECT_EQ(ball.GetGoalNoticeCount(), 2);
    EXPECT_EQ(Ai::DecisionList::m_pInstance->GetCount(), 0);
    ball.GetPhysics().SetPosition(BallVec(53.0f, 0.5f, 0.0f, 1.0f));
    match.Run(1);
    EXPECT_EQ(Ai::DecisionList::m_pInstance->GetCount(), 1);
    EXPECT_TRUE(Ai::DecisionList::m_pInstance->HasPending(Ai::RefereeDecision::kGoal));
    // The newest touch comes first and the list keeps its last eight.
    for (int i = 0; i < 10; ++i) ball.AddTouch(Ai::GetClassRecord(Ai::CLASS_PASHOT + (i & 1)), nullptr);
    EXPECT_EQ(ball.GetTouchCount(), Ai::Ball::kTouchListSize);
    EXPECT_EQ(ball.GetTouch(0).action->GetId(), Ai::CLASS_PASHOT + 1);
}

// The AI's generators start from the engine clock's frame count, so two
// matches started at the same frame run alike.
TEST(AiGameMatch, GeneratorsAreSeededFromTheFrameCount) {
    ::Clock::m_Instance.Reset();
    for (int i = 0; i < 7; ++i) ::Clock::m_Instance.Tick(60);
    uint32_t draws[2][3];
    for (auto& run : draws) {
        MatchHarness match;
        EXPECT_EQ(Ai::Random::IntGenerator().GetFirst(), 7u);
        EXPECT_EQ(Ai::Random::FloatGenerator().GetFirst(), 7u);
        match.StartMatch();
        match.Run(5);
        for (uint32_t& draw : run) draw = Ai::Random::IntGenerator().Next();
        Ai::Random::IntGenerator().Seed(1);
        Ai::Random::FloatGenerator().Seed(1);
    }
    EXPECT_EQ(draws[0][0], draws[1][0]);
    EXPECT_EQ(draws[0][2], draws[1][2]);
    ::Clock::m_Instance.Reset();
}

// The whole match in order leaves the AI heap empty.
TEST(AiGameMatch, HarnessRunLeavesNoBlock) {
    {
        MatchHarness match;
        match.StartMatch();
        match.Run(60);
        EXPECT_NEAR(Ai::Clock::m_pInstance->GetAiTime(), 1.0f, 1e-5f);
        EXPECT_EQ(Ai::Clock::m_pInstance->GetFrameCount(), 60);
        EXPECT_GT(Ai::MemMngr::m_pInstance->GetHighWaterBytes(), 0u);
        Ai::EndMatch(match.GameRef(), 0);
        Ai::ShutDown();
        EXPECT_EQ(Ai::MemMngr::m_pInstance->GetLiveBlockCount(), 0);
        EXPECT_EQ(Ai::MemMngr::m_pInstance->GetUsedBytes(), 0u);
    }
}

}  // namespace
