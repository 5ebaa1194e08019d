#include <gtest/gtest.h>

#include "ai/framework/AiGame.h"
#include "ai/framework/GameState.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/MatchStartOptions.h"
#include "tests/ai/framework/TestStates.h"
#include "tests/common/MatchHarness.h"

namespace {

using test::MatchHarness;
using test::TestSetPiece;
using test::TestState;

// Factories for the start states, in this test program only; the other
// classes keep none.
Ai::Object* MakeNormalPlay(void* owner) { return new TestState(static_cast<Ai::Game*>(owner), Ai::CLASS_GSNORMALPLAY); }
// Has to make a set piece rather than a plain TestState, because the first test casts the dead
// ball's next state to GsSetPiece.
Ai::Object* MakeFreeKick(void* owner) { return new TestSetPiece(static_cast<Ai::Game*>(owner), Ai::CLASS_GSFREEKICK); }
Ai::Object* MakeDeadBall(void* owner) { return new TestState(static_cast<Ai::Game*>(owner), Ai::CLASS_GSDEADBALL); }
Ai::ClassRecord gNormalPlayRecord(Ai::CLASS_GSNORMALPLAY, MakeNormalPlay);
Ai::ClassRecord gFreeKickRecord(Ai::CLASS_GSFREEKICK, MakeFreeKick);
Ai::ClassRecord gDeadBallRecord(Ai::CLASS_GSDEADBALL, MakeDeadBall);

class StartStateTest : public testing::Test {
protected:
    MatchHarness match;
    Ai::Game& game() { return match.GameRef(); }
};

TEST_F(StartStateTest, AMatchStartedInASetPieceOpensWithADeadBall) {
    // The options must be set before StartMatch, since the opening state is checked straight after
    // it with no frame run in between.
    Ai::MatchStartOptions::m_pInstance->SetStateId(Ai::CLASS_GSFREEKICK);
    Ai::MatchStartOptions::m_pInstance->SetStartingSide(1);
    match.StartMatch();
    Ai::GameState* state = game().GetCurrentState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetClassRecord().GetId(), Ai::CLASS_GSDEADBALL);
    EXPECT_TRUE(state->HoldsClock());
    // Fatal on a mismatch, because the static_cast below checks nothing itself.
    ASSERT_EQ(state->GetNextStateId(), Ai::CLASS_GSFREEKICK);
    auto* freeKick = static_cast<Ai::GsSetPiece*>(state->GetNextState());
    // Starting side 1 comes back three ways: as the free kick's incident team, the starting side
    // and the last controlling side.
    EXPECT_EQ(freeKick->GetIncident(), game().GetTeam(1));
    EXPECT_EQ(game().GetStartingSide(), 1);
    EXPECT_EQ(game().GetLastControllingSide(), 1);
}

TEST_F(StartStateTest, AMatchStartedInOpenPlayTakesTheOptionsBallAndFlag) {
    Ai::MatchStartOptions::m_pInstance->SetStateId(Ai::CLASS_GSNORMALPLAY);
    Ai::MatchStartOptions::m_pInstance->SetNormalPlayStart(0);
    Ai::MatchStartOptions::m_pInstance->SetBallPosition(Vector3(-3.0f, 0.0f, 4.0f, 1.0f));
    match.StartMatch();
    EXPECT_EQ(game().GetStateId(), Ai::CLASS_GSNORMALPLAY);
    EXPECT_FALSE(game().IsStateFlagSet(2));
    const BallVec ball = game().GetBall().GetPhysics().GetPosition();
    // Exact comparison works because -3 and 4 have exact float values; the height is left
    // unchecked.
    EXPECT_EQ(ball.x, -3.0f);
    EXPECT_EQ(ball.z, 4.0f);
    EXPECT_EQ(game().GetBall().GetPossessionState(), Ai::Ball::kLoose);
}

}  // namespace
