#include <gtest/gtest.h>

#include "ai/framework/GameServices.h"

#include <string>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerSwitcher.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "platform/Pad.h"
#include "tests/ai/framework/TestStates.h"
#include "tests/common/MatchHarness.h"

#include "tests/core/PadFixture.h"

namespace {

// Normal play whose team role gives the players the default role (which
// binds "SWITCHPLAYER") and lets the switcher choose.
class SwitchingRole : public test::TestTeamRole {
public:
    explicit SwitchingRole(Ai::Team* team) : test::TestTeamRole(team, Ai::CLASS_PRDEFAULT) {}
    Ai::Player* SelectPlayerToControl(Ai::Controller* controller, int32_t preference, float x, float z) override {
        return SelectThroughSwitcher(controller, preference, x, z);
    }
};

class SwitchingState : public test::TestState {
public:
    explicit SwitchingState(Ai::Game* game) : test::TestState(game, Ai::CLASS_GSNORMALPLAY) {}
    Ai::TeamRole* CreateTeamRole(Ai::Team* team) override { return new SwitchingRole(team); }
};

class PlayerSwitcherTest : public testing::Test {
protected:
    void SetUp() override {
        ResetPadsForTest();
        for (int i = 0; i < 8; ++i) {
            m_sides[i] = gMatchData.GetControllerSide(i);
            m_options[i] = gMatchData.GetControllerOption(i);
            gMatchData.SetControllerSide(i, MatchData::kSideNotPlaying);
        }
    }
    void TearDown() override {
        for (int i = 0; i < 8; ++i) {
            gMatchData.SetControllerSide(i, m_sides[i]);
            gMatchData.SetControllerOption(i, m_options[i]);
        }
        ReleasePadsAfterTest();
    }
    static void LoadPads(const std::string& text) {
        std::string error;
        ASSERT_TRUE(platform::GetPadHost().LoadScriptText(text.c_str(), "test.pads", &error)) << error;
    }
    // Lines the home side up along the x axis, player i at x = -5 i.
    static void LineUp(Ai::Team& team) {
        for (int32_t i = 0; i < team.GetPlayerCount(); ++i)
            team.GetPlayer(i)->SetPosition(Vector3(-5.0f * float(i), 0.0f, 3.0f, 1.0f));
    }
    int m_sides[8];
    int m_options[8];
};

// The target point: the ball, pulled 3.5 m towards a goal (the opponents'
// when the ball is the side's) and led along its movement.
TEST_F(PlayerSwitcherTest, TheTargetPointIsPulledTowardsAGoalAndLed) {
    test::MatchHarness match;
    match.StartMatch();
    Ai::Game& game = match.GameRef();
    Ai::PlayerSwitcher& switcher = *game.GetTeam(0)->GetPlayerSwitcher();
    const float ownGoal = game.GetTeam(0)->GetOwnGoal()->GetGoalLineX();
    const float theirGoal = game.GetTeam(1)->GetOwnGoal()->GetGoalLineX();
    game.GetBall().PlaceAt(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    const struct {
        bool ours;
        float goalX;
    } cases[] = {{true, theirGoal}, {false, ownGoal}};
    for (const auto& c : cases) {
        const Vector3 t = switcher.ComputeTargetPoint(c.ours);
        EXPECT_NEAR(t.x, c.goalX > 0.0f ? 3.5f : -3.5f, 1e-3f) << c.ours;
        EXPECT_NEAR(t.z, 0.0f, 1e-4f);
        EXPECT_EQ(t.y, 0.0f);
    }
}

// Keepers are never chosen; a controller that has just left a player gets
// him back only when nobody else can take control.
TEST_F(PlayerSwitcherTest, SelectPlayerSkipsKeepersAndRemembersWhomItLeft) {
    gMatchData.SetControllerSide(0, MatchData::kSideHome);
    LoadPads("0 plug 0 analogue\n");
    test::MatchHarness match;
    match.RunPadsOnly(2);
    match.StartMatch();
    (new SwitchingState(&match.GameRef()))->Activate();
    match.Run(2);
    Ai::Team& home = *match.GameRef().GetTeam(0);
    ASSERT_EQ(home.GetControllerCount(), 1);
    Ai::PlayerSwitcher& switcher = *home.GetPlayerSwitcher();
    EXPECT_FLOAT_EQ(switcher.GetMemoryTime(), 0.4f);
    Ai::Controller* pad = home.GetController(0);
    LineUp(home);
    match.GameRef().GetBall().PlaceAt(home.GetPlayer(0)->GetPosition());
    Ai::Player* first = pad->GetPlayer();
    ASSERT_NE(first, nullptr);
    Ai::Player* next = switcher.SelectPlayer(pad, Vector3(0.0f, 0.0f, 0.0f, 0.0f), true);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->IsKeeper());
    EXPECT_NE(next, first);
    EXPECT_FLOAT_EQ(switcher.GetIdleThreshold(), 1.5f);
    next->AttachController(pad);
    // Every other player but the one just left is out of reach: the memory
    // goes and he comes back.
    for (int32_t i = 0; i < home.GetPlayerCount(); ++i) {
        Ai::Player* p = home.GetPlayer(i);
        if (p != first && p != next) p->SetHurt(true);
    }
    EXPECT_EQ(switcher.SelectPlayer(pad, Vector3(0.0f, 0.0f, 0.0f, 0.0f), true), first);
    for (int32_t i = 0; i < home.GetPlayerCount(); ++i) home.GetPlayer(i)->SetHurt(false);
}

// In the harness, the pad's "SWITCHPLAYER" presses (L1) move controller 0
// between players as the switcher scores them, never to the keeper.
TEST_F(PlayerSwitcherTest, SwitchPlayerPressesFollowTheSwitchersScores) {
    gMatchData.SetControllerSide(0, MatchData::kSideHome);
    gMatchData.SetControllerOption(0, 0);  // no automatic switching
    std::string script = "0 plug 0 analogue\n";
    for (int press = 0; press < 5; ++press) {
        const int frame = 20 + press * 50;
        script += std::to_string(frame) + " press 0 L1\n" + std::to_string(frame + 2) + " release 0 L1\n";
    }
    LoadPads(script);
    test::MatchHarness match;
    match.RunPadsOnly(2);
    match.StartMatch();
    // The loose ball would start a reception whose receiver the controller
    // is given; only the switcher's own choices are followed here.
    Ai::GameServices::BallPlay().SetReceptionSuspension(Ai::GetAiTime() + 1000.0f);
    (new SwitchingState(&match.GameRef()))->Activate();
    match.Run(4);
    Ai::Team& home = *match.GameRef().GetTeam(0);
    ASSERT_EQ(home.GetControllerCount(), 1);
    Ai::Controller* pad = home.GetController(0);
    Ai::PlayerSwitcher& switcher = *home.GetPlayerSwitcher();
    LineUp(home);
    match.GameRef().GetBall().PlaceAt(Vector3(-20.0f, 0.0f, 0.0f, 1.0f));
    match.Run(10);  // frame 16
    int moves = 0;
    for (int press = 0; press < 5; ++press) {
        Ai::Player* before = pad->GetPlayer();
        ASSERT_NE(before, nullptr);
        match.Run(50);
        Ai::Player* after = pad->GetPlayer();
        ASSERT_NE(after, nullptr);
        EXPECT_FALSE(after->IsKeeper()) << press;
        if (after == before) continue;
        ++moves;
        // The chosen player is the best scored one that could take control
        // and that the controller had not just left.
        for (int32_t i = 0; i < switcher.GetCandidateCount(); ++i) {
            Ai::Player* candidate = switcher.GetCandidate(i);
            if (candidate == after) break;
            const bool left = Ai::GetAiTime() - switcher.GetLeftTime(0, candidate->GetIndex()) < 2.0f;
            EXPECT_TRUE(candidate->IsKeeper() || candidate == before || left) << press << " candidate " << i;
        }
    }
    EXPECT_GE(moves, 4);
}

// Automatic switching: an idle user is moved to a clearly better placed
// player after 1.5 s when his last switch was a selection (0.8 s after an
// automatic one).
TEST_F(PlayerSwitcherTest, AnIdleUserIsMovedToABetterPlacedPlayer) {
    gMatchData.SetControllerSide(0, MatchData::kSideHome);
    gMatchData.SetControllerOption(0, 1);
    LoadPads("0 plug 0 analogue\n");
    test::MatchHarness match;
    match.RunPadsOnly(2);
    match.StartMatch();
    // The loose ball would start a reception whose receiver the controller
    // is given; only the switcher's own choices are followed here.
    Ai::GameServices::BallPlay().SetReceptionSuspension(Ai::GetAiTime() + 1000.0f);
    (new SwitchingState(&match.GameRef()))->Activate();
    match.Run(2);
    Ai::Team& home = *match.GameRef().GetTeam(0);
    Ai::Controller* pad = home.GetController(0);
    LineUp(home);
    // The ball far from the controlled player and next to another.
    Ai::Player* driven = pad->GetPlayer();
    ASSERT_NE(driven, nullptr);
    Ai::Player* near = home.GetPlayer(driven->GetIndex() == 5 ? 6 : 5);
    driven->SetPosition(Vector3(-45.0f, 0.0f, -30.0f, 1.0f));
    match.GameRef().GetBall().PlaceAt(near->GetPosition());
    // The controller was given its player by a selection.
    EXPECT_FLOAT_EQ(home.GetPlayerSwitcher()->GetIdleThreshold(), 1.5f);
    match.Run(60);  // 1.0 s: not yet
    EXPECT_EQ(pad->GetPlayer(), driven);
    match.Run(40);
    EXPECT_NE(pad->GetPlayer(), driven);
    EXPECT_FALSE(pad->GetPlayer()->IsKeeper());
    EXPECT_FLOAT_EQ(home.GetPlayerSwitcher()->GetIdleThreshold(), 0.8f);
}

}  // namespace
