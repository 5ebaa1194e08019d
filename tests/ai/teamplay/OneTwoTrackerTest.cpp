// The one-two tracker in a harness match: repeat counting and its undo, the
// touch sequence that completes a pair or ends it, the human hand-over of an
// interrupted pair and the sides that never start one.
#include <gtest/gtest.h>

#include <memory>

#include "ai/ballplay/PaPass.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/teamplay/OneTwoTracker.h"
#include "ball/BallLaunch.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::OneTwoTracker;

class OneTwoInMatch : public testing::Test {
protected:
    void SetUp() override {
        m_match = std::make_unique<test::MatchHarness>();
        m_match->StartMatchWithoutState();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()))->Activate();
        m_runner = Home().GetPlayer(6);
        m_passer = Home().GetPlayer(8);
        m_third = Home().GetPlayer(9);
    }
    Ai::Game& Game() { return m_match->GameRef(); }
    Ai::Team& Home() { return *Game().GetTeam(0); }
    // The ball leaves the runner's foot with a pass of his: the touches that
    // follow come after a kick.
    void KickFromRunner() { KickFrom(m_runner, Ai::CLASS_PAGROUNDPASS); }
    void KickFrom(Ai::Player* kicker, int32_t passClass) {
        Ai::Ball& ball = Game().GetBall();
        ball.PlaceAt(kicker->GetPosition() + Vector3(0.5f, 0.11f, 0.0f, 0.0f));
        auto* pass = static_cast<Ai::PlayerAction*>(Ai::CreateById(passClass, kicker));
        BallLaunch launch;
        launch.SetupFromVelocity(ball.GetPhysics(), BallVec(6.0f, 0.0f, 0.0f, 0.0f), BallVec());
        ball.Kick(pass, launch);
        m_match->Run(1);
        ASSERT_EQ(ball.GetReleaseKind(), Ai::Ball::kReleaseKicked);
    }

    // Receiving the return is the runner's business: his role counts as on
    // the ball, so his first touch (his own) does not count.
    void GiveRunnerTheReturn() {
        if (m_runner->GetCurrentRoleId() != Ai::CLASS_PRRECEIVER) {
            ASSERT_TRUE(m_runner->ChangeRole(Ai::CLASS_PRRECEIVER));
        }
    }
    void Enter(int32_t stateId) {
        auto* state = static_cast<Ai::GameState*>(Ai::CreateById(stateId, &Game()));
        ASSERT_NE(state, nullptr);
        if (stateId >= Ai::CLASS_GSKICKOFF && stateId <= Ai::CLASS_GSPENALTYSHOOTOUT)
            static_cast<Ai::GsSetPiece*>(state)->SetIncident(&Home());
        state->Activate();
        ASSERT_TRUE(Game().GetCurrentState()->IsA(stateId));
    }

    std::unique_ptr<test::MatchHarness> m_match;
    Ai::Player* m_runner = nullptr;
    Ai::Player* m_passer = nullptr;
    Ai::Player* m_third = nullptr;
};

TEST_F(OneTwoInMatch, RepeatsWithinFiveSecondsCountAndAStopUndoesTheStart) {
    // A tracker of its own: the match's touches do not reach it.
    OneTwoTracker tracker(&Home());
    EXPECT_TRUE(tracker.Start(0, m_runner, m_passer));
    const float first = tracker.GetStartTime();
    m_match->Run(60);
    EXPECT_TRUE(tracker.Start(0, m_runner, m_passer));
    const float second = tracker.GetStartTime();
    m_match->Run(60);
    EXPECT_FALSE(tracker.Start(1, m_runner, m_passer)) << "a third start within 5 s is over the limit";
    EXPECT_EQ(tracker.GetRepeatCount(), 3);
    EXPECT_EQ(tracker.GetKind(), 1);

    EXPECT_EQ(tracker.Stop(1), -1);
    EXPECT_EQ(tracker.GetRepeatCount(), 2);
    EXPECT_FLOAT_EQ(tracker.GetStartTime(), second);
    EXPECT_FALSE(tracker.IsActive());
    EXPECT_EQ(tracker.GetRunner(), nullptr);
    EXPECT_EQ(tracker.Stop(1), -1) << "nothing to stop";
    EXPECT_EQ(tracker.GetRepeatCount(), 2);
    EXPECT_GT(second, first);

    // More than 5 s after the last start the count starts again.
    m_match->Run(5 * 60 + 30);
    EXPECT_TRUE(tracker.Start(0, m_runner, m_passer));
    EXPECT_EQ(tracker.GetRepeatCount(), 1);
}

TEST_F(OneTwoInMatch, TouchesCompleteThePairOrEndIt) {
    ASSERT_NO_FATAL_FAILURE(KickFromRunner());
    struct Case {
        const char* what;
        int32_t touches[3];  // 0 runner, 1 return passer, 2 third player, 3 none; -1 ends
        bool active;
        int32_t state;
        int32_t count;
    };
    const Case cases[] = {
        {"own touch, return, runner again: complete", {0, 1, 0}, false, OneTwoTracker::kCompleted, 1},
        {"own touch, then the return passer", {0, 1, -1}, true, OneTwoTracker::kReturnPasserHasBall, 1},
        {"the runner before the return", {0, 0, -1}, false, OneTwoTracker::kStarted, 0},
        {"a third player", {0, 2, -1}, false, OneTwoTracker::kStarted, 0},
        {"an unnamed toucher", {0, 3, -1}, false, OneTwoTracker::kStarted, 0},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(GiveRunnerTheReturn());
        OneTwoTracker tracker(&Home());
        ASSERT_TRUE(tracker.CanStart(m_runner, m_passer)) << c.what;
        tracker.Start(0, m_runner, m_passer);
        ASSERT_TRUE(tracker.IsIgnoringRunnerTouch()) << c.what;
        Ai::Player* who[4] = {m_runner, m_passer, m_third, nullptr};
        for (int32_t touch : c.touches)
            if (touch >= 0) tracker.Update(who[touch]);
        EXPECT_EQ(tracker.IsActive(), c.active) << c.what;
        EXPECT_EQ(tracker.GetState(), c.state) << c.what;
        EXPECT_EQ(tracker.GetRepeatCount(), c.count) << c.what;
        if (c.state == OneTwoTracker::kCompleted) {
            EXPECT_EQ(tracker.GetRunner(), nullptr);
            EXPECT_EQ(tracker.GetReturnPasser(), nullptr);
        }
    }
}

TEST_F(OneTwoInMatch, ABodyCollisionEndsThePair) {
    OneTwoTracker tracker(&Home());
    tracker.Start(0, m_runner, m_passer);
    // The ball has not been kicked in this match: its release is no kick.
    ASSERT_NE(Game().GetBall().GetReleaseKind(), Ai::Ball::kReleaseKicked);
    tracker.Update(m_passer);
    EXPECT_FALSE(tracker.IsActive());
}

// A ball that reaches the return passer off his body after the runner's pass
// is the pass arriving: the pair goes on. Anybody else's such touch ends it.
TEST_F(OneTwoInMatch, TheFirstPassMetWithTheBodyKeepsThePair) {
    ASSERT_NO_FATAL_FAILURE(KickFromRunner());
    const struct {
        const char* what;
        int32_t toucher;  // 0 runner, 1 return passer, 2 third player
        bool active;
    } cases[] = {
        {"the return passer", 1, true},
        {"the runner", 0, false},
        {"a third player", 2, false},
    };
    Ai::Player* who[3] = {m_runner, m_passer, m_third};
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(GiveRunnerTheReturn());
        OneTwoTracker tracker(&Home());
        tracker.Start(0, m_runner, m_passer);
        tracker.Update(m_runner);  // his own strike
        Game().GetBall().SetLoose(0.0f);
        ASSERT_NE(Game().GetBall().GetReleaseKind(), Ai::Ball::kReleaseKicked);
        tracker.Update(who[c.toucher]);
        EXPECT_EQ(tracker.IsActive(), c.active) << c.what;
        EXPECT_EQ(tracker.GetState(), OneTwoTracker::kStarted) << c.what;
    }
}

// The return met with the runner's body has reached him: the pair is
// complete. Met so by anybody else, it is lost.
TEST_F(OneTwoInMatch, TheReturnMetWithTheRunnersBodyCompletesThePair) {
    const struct {
        const char* what;
        int32_t toucher;  // 0 runner, 1 return passer, 2 third player
        int32_t state;
    } cases[] = {
        {"the runner", 0, OneTwoTracker::kCompleted},
        {"the return passer", 1, OneTwoTracker::kReturnPasserHasBall},
        {"a third player", 2, OneTwoTracker::kReturnPasserHasBall},
    };
    Ai::Player* who[3] = {m_runner, m_passer, m_third};
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(GiveRunnerTheReturn());
        ASSERT_NO_FATAL_FAILURE(KickFromRunner());
        OneTwoTracker tracker(&Home());
        tracker.Start(0, m_runner, m_passer);
        tracker.Update(m_runner);  // his own strike
        ASSERT_NO_FATAL_FAILURE(KickFrom(m_passer, Ai::CLASS_PATHROUGHGROUNDPASS));
        tracker.Update(m_passer);
        ASSERT_EQ(tracker.GetState(), OneTwoTracker::kReturnPasserHasBall) << c.what;
        Game().GetBall().SetLoose(0.0f);
        ASSERT_NE(Game().GetBall().GetReleaseKind(), Ai::Ball::kReleaseKicked);
        tracker.Update(who[c.toucher]);
        EXPECT_FALSE(tracker.IsActive()) << c.what;
        EXPECT_EQ(tracker.GetState(), c.state) << c.what;
        EXPECT_EQ(tracker.GetRepeatCount(), c.state == OneTwoTracker::kCompleted ? 1 : 0) << c.what;
    }
}

TEST_F(OneTwoInMatch, HumanSidesHandTheControlOverAndStartFewerPairs) {
    ASSERT_NO_FATAL_FAILURE(GiveRunnerTheReturn());
    auto* pad = new Ai::Controller(0);
    Home().AddController(pad);
    m_runner->AttachController(pad);
    ASSERT_EQ(pad->GetPlayer(), m_runner);
    EXPECT_TRUE(OneTwoTracker(&Home()).CanStart(m_runner, m_passer));
    // The return passer under human control, or a second controller on the
    // side: no one-two.
    m_passer->AttachController(pad);
    EXPECT_FALSE(OneTwoTracker(&Home()).CanStart(m_runner, m_passer));
    m_runner->AttachController(pad);
    auto* second = new Ai::Controller(1);
    Home().AddController(second);
    m_third->AttachController(second);
    EXPECT_FALSE(OneTwoTracker(&Home()).CanStart(m_runner, m_passer));
    Home().RemoveController(second);
    delete second;

    // An interrupted pair still in its first state gives the return passer
    // the controller, unless the receiver is kept.
    for (const int32_t keepReceiver : {1, 0}) {
        m_runner->AttachController(pad);
        OneTwoTracker tracker(&Home());
        tracker.Start(0, m_runner, m_passer);
        tracker.Stop(keepReceiver);
        EXPECT_EQ(pad->GetPlayer(), keepReceiver ? m_runner : m_passer) << keepReceiver;
    }
    Home().RemoveController(pad);
    delete pad;
}

TEST_F(OneTwoInMatch, BreaksInPlayStopThePairAndSetPiecesStartNone) {
    OneTwoTracker& tracker = Home().GetOneTwoTracker();
    tracker.Start(0, m_runner, m_passer);
    Home().Pause();
    EXPECT_FALSE(tracker.IsActive());
    Home().Resume();
    tracker.Start(0, m_runner, m_passer);
    ASSERT_NO_FATAL_FAILURE(Enter(Ai::CLASS_GSDEADBALL));
    m_match->Run(1);
    EXPECT_FALSE(tracker.IsActive());

    ASSERT_NO_FATAL_FAILURE(Enter(Ai::CLASS_GSKICKOFF));
    m_match->Run(1);
    ASSERT_TRUE(Home().GetFrontRole() && Home().GetFrontRole()->IsA(Ai::CLASS_TRSETPIECE));
    ASSERT_NO_FATAL_FAILURE(GiveRunnerTheReturn());
    EXPECT_FALSE(tracker.CanStart(m_runner, m_passer));
}

}  // namespace
