/*
 * Checks the answers of the Ai::Interface singleton about possession, set pieces, the camera-like
 * focus point, and players' entities and pads. The fixture starts a match in a harness, enters
 * normal play and runs it briefly, so its tests begin from live play. They then force another game
 * state or move the ball, and compare the singleton's answers with fixed values or with the Game's
 * own teams and players.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "scene/PlayerEntity.h"
#include "tests/common/MatchHarness.h"

namespace {

using test::MatchHarness;

class AiInterfaceTest : public testing::Test {
protected:
    void SetUp() override {
        m_match = std::make_unique<MatchHarness>(1.0f / 60.0f);
        m_match->StartMatch();
        Enter(Ai::CLASS_GSNORMALPLAY);
        m_match->Run(2);
    }
    Ai::Game& Game() { return m_match->GameRef(); }
    Ai::Interface& Facade() { return *Ai::Interface::m_pInstance; }
    // Creates a state from its class id and activates it at once. For a set piece the incident is
    // set before Activate, so the awarded team is known when the state starts; for other states
    // the awarded index is ignored.
    Ai::GameState* Enter(int32_t id, int32_t awarded = 0) {
        auto* state = static_cast<Ai::GameState*>(Ai::CreateById(id, &Game()));
        if (state->IsA(Ai::CLASS_GSSETPIECE)) static_cast<Ai::GsSetPiece*>(state)->SetIncident(Game().GetTeam(awarded));
        state->Activate();
        return state;
    }

    std::unique_ptr<MatchHarness> m_match;
};

// This is a plain TEST without the fixture, so no harness has created the singleton; the static
// pad query has to answer without an instance.
TEST(AiInterfaceOutsideAMatch, ThePadQueryAnswersMinusOne) {
    EXPECT_EQ(Ai::Interface::m_pInstance, nullptr);
    EXPECT_EQ(Ai::Interface::GetControllingPad(5, 0), -1);
}

TEST_F(AiInterfaceTest, PossessionIsMinusOneWhileContested) {
    // Both sides are set, so neither keeps possession left over from the fixture's run.
    for (int32_t side = 0; side < 2; ++side) Game().GetTeam(side)->SetPossessionState(Ai::Team::kContested, false);
    EXPECT_EQ(Facade().GetTeamInPossession(), -1);
    Game().GetTeam(1)->SetPossessionState(Ai::Team::kInPossession, false);
    EXPECT_EQ(Facade().GetTeamInPossession(), 1);
    EXPECT_EQ(Facade().GetPossessingTeam(), 1);
}

// The taker's pad: 8 for a computer taker, -1 outside set pieces; the
// defending side and the taker's entity are remembered after the set piece.
TEST_F(AiInterfaceTest, SetPieceValuesAndTheirCache) {
    EXPECT_EQ(Facade().GetSetPieceTakerPad(), -1);
    EXPECT_EQ(Facade().GetSetPieceTeamId(), -1);
    Enter(Ai::CLASS_GSFREEKICK, 1);
    m_match->Run(1);
    EXPECT_EQ(Facade().GetSetPieceTeamId(), 1);
    EXPECT_EQ(Facade().GetSetPieceTakerPad(), 8);
    const int32_t defending = Facade().GetSetPieceDefendingSide();
    // The defending side is given as a pitch end, not as a team index: team 1 takes the kick, so
    // the answer is team 0's end.
    EXPECT_EQ(defending, Game().GetTeam(0)->GetPitchEnd());
    PlayerEntity* taker = nullptr;
    Facade().GetSetPieceTakerEntity(taker);
    ASSERT_NE(taker, nullptr);
    Enter(Ai::CLASS_GSNORMALPLAY);
    m_match->Run(1);
    EXPECT_EQ(Facade().GetSetPieceTakerPad(), -1);
    EXPECT_EQ(Facade().GetSetPieceDefendingSide(), defending);
    PlayerEntity* remembered = nullptr;
    Facade().GetSetPieceTakerEntity(remembered);
    EXPECT_EQ(remembered, taker);
}

TEST_F(AiInterfaceTest, AFreeKickIsThreateningWithin35Metres) {
    Enter(Ai::CLASS_GSFREEKICK, 0);
    m_match->Run(1);
    const float goalX = Game().GetTeam(1)->GetOwnGoal()->GetGoalLineX();
    // The goal line can lie at either end, so the step into the pitch goes towards x = 0. With the
    // line at x = 45, the two cases would put the ball at 9 and 11.
    const float inwards = goalX > 0.0f ? -1.0f : 1.0f;
    const struct {
        float distance;
        int32_t threatening;
    } cases[] = {{36.0f, 0}, {34.0f, 1}};
    for (const auto& c : cases) {
        // No update runs between placing the ball and asking, so the answer has to follow the
        // ball's current position.
        Game().GetBall().PlaceAt(Vector3(goalX + inwards * c.distance, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(Facade().IsThreateningFreeKick(), c.threatening) << c.distance;
    }
}

// Around a shoot-out kick the dead ball looks at (-45, 0, 0); other dead
// balls keep the last point of interest.
TEST_F(AiInterfaceTest, TheFocusPointDuringDeadBalls) {
    Game().GetBall().PlaceAt(Vector3(10.0f, 0.0f, 4.0f, 1.0f));
    const Vector3 live = Facade().GetFocusPoint(0);
    EXPECT_NEAR(live.x, 10.0f, 1e-3f);
    Ai::GameState* dead = Enter(Ai::CLASS_GSDEADBALL);
    // The ball moves to x = -20 while dead; a focus point that still followed it would no longer
    // match the earlier x = 10.
    Game().GetBall().PlaceAt(Vector3(-20.0f, 0.0f, 0.0f, 1.0f));
    const Vector3 kept = Facade().GetFocusPoint(0);
    EXPECT_EQ(kept.x, live.x);
    EXPECT_EQ(kept.z, live.z);
    // The shoot-out is only attached as the next state and nothing runs afterwards, so the pending
    // state alone must switch the focus point.
    dead->AttachNextState(static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSPENALTYSHOOTOUT, &Game())));
    const Vector3 shootout = Facade().GetFocusPoint(0);
    EXPECT_EQ(shootout.x, -45.0f);
    EXPECT_EQ(shootout.z, 0.0f);
}

TEST_F(AiInterfaceTest, EntitiesAndPadsOfPlayers) {
    // An index equal to the player count is one past the last player. Like team 4 and index -1
    // below, it must give null.
    EXPECT_EQ(Facade().GetCharacterEntity(0, Game().GetTeam(0)->GetPlayerCount()), nullptr);
    EXPECT_EQ(Facade().GetCharacterEntity(4, 0), nullptr);
    EXPECT_EQ(Facade().GetCharacterEntity(1, -1), nullptr);
    Ai::Player& player = *Game().GetTeam(1)->GetPlayer(2);
    EXPECT_EQ(Facade().GetCharacterEntity(1, 2), player.GetEntity());
    EXPECT_EQ(Facade().GetPlayerEntity(player.GetPlayerId(), 1), player.GetEntity());
    EXPECT_EQ(Ai::Interface::GetControllingPad(player.GetPlayerId(), 1), -1);
    EXPECT_EQ(Facade().GetPlayerDefaultThird(-1, 3), 0);
    EXPECT_EQ(Facade().GetPlayerDefaultThird(1, -5), 1);
}

}  // namespace
