// Controller 0 drives a home defender in the defending default role through
// a pad script: "SLIDETACKLE" (CROSS in the pads' default configuration)
// pressed near the away player on the ball makes the defender slide.
#include <gtest/gtest.h>

#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/PlayerSwitcher.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/DefaultRoles.h"
#include "core/Controller.h"
#include "platform/Pad.h"
#include "tests/common/MatchHarness.h"
#include "tests/core/PadFixture.h"

namespace {

// Checks the path from a scripted pad press to a player action in a running match. SetUp loads the
// pad script and starts the match, the test places both players and the ball by hand, then steps
// frame by frame until the slide shows up. Controller sides live in the global gMatchData, so the
// fixture saves them first and TearDown puts them back.
class DefenderPadTest : public testing::Test {
protected:
    void SetUp() override {
        ResetPadsForTest();
        for (int i = 0; i < 8; ++i) {
            m_sides[i] = gMatchData.GetControllerSide(i);
            gMatchData.SetControllerSide(i, i == 0 ? MatchData::kSideHome : MatchData::kSideNotPlaying);
        }
        std::string error;
        ASSERT_TRUE(platform::GetPadHost().LoadScriptText(
            "0 plug 0 analogue\n150 press 0 CROSS\n152 release 0 CROSS\n", "slide.pads", &error))
            << error;
        m_match = new test::MatchHarness;
        // Steps only the pads until controller 0 reports a mode, giving up after 120 frames, so
        // that the match starts with the pad already recognised.
        for (int frame = 0; frame < 120 && gController[0]->Mode() == kControllerModeNone; ++frame)
            m_match->RunPadsOnly(1);
        m_match->RunPadsOnly(2);
        m_match->StartMatchWithoutState();
        m_match->Run(2);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an ASSERT in SetUp fails; m_match is then still null
        // and the delete does nothing.
        delete m_match;
        for (int i = 0; i < 8; ++i) gMatchData.SetControllerSide(i, m_sides[i]);
        ReleasePadsAfterTest();
    }

    test::MatchHarness* m_match = nullptr;
    int m_sides[8];
};

TEST_F(DefenderPadTest, SlideTackleFromThePadMakesHisPlayerSlide) {
    Ai::Game& game = m_match->GameRef();
    Ai::Team& home = *game.GetTeam(0);
    // SetUp gave the home side controller 0 alone, hence exactly one.
    ASSERT_EQ(home.GetControllerCount(), 1);
    Ai::Controller* pad = home.GetController(0);
    Ai::Player* defender = home.GetPlayer(4);
    Ai::Player* carrier = game.GetTeam(1)->GetPlayer(9);
    defender->AttachController(pad);
    // The carrier stands a metre and a half in front of the defender, the
    // ball at his feet between them.
    defender->SetPosition(Vector3(0.0f, 0.0f, 10.0f, 1.0f));
    defender->SetOrientation(Vector3(1.0f, 0.0f, 0.0f, 0.0f));
    carrier->SetPosition(Vector3(1.8f, 0.0f, 10.0f, 1.0f));
    carrier->SetOrientation(Vector3(-1.0f, 0.0f, 0.0f, 0.0f));
    game.GetBall().PlaceAt(Vector3(1.2f, 0.0f, 10.0f, 1.0f));
    game.GetBall().SetHolder(carrier);
    auto* role = new Ai::PrDefaultDef(defender);
    role->Assign();
    ASSERT_EQ(defender->GetCurrentRole(), role);

    bool slid = false, lockedWhileSliding = false;
    // The limit of 200 exceeds the script's last entry at 152, and the loop ends early on the
    // first sliding frame.
    for (int frame = 0; frame < 200 && !slid; ++frame) {
        m_match->Run(1);
        const Ai::PlayerAction* action = defender->GetCurrentAction();
        slid = action && action->IsA(Ai::CLASS_PASLIDETACKLE);
        // Sampled on that first sliding frame only; a null switcher counts as not locked.
        lockedWhileSliding = slid && home.GetPlayerSwitcher() && home.GetPlayerSwitcher()->IsLocked(pad);
    }
    EXPECT_TRUE(slid);
    EXPECT_TRUE(lockedWhileSliding);
    EXPECT_EQ(pad->GetPlayer(), defender);
}

}  // namespace
