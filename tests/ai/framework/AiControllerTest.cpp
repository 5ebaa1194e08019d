/*
 * Feeds scripted pad input, frame by frame, through the pad host and the core controllers into the
 * AI's controllers, and checks what comes out. The first group builds one AI controller by hand
 * and looks at its sticks, dead zones, button edges and camera turning. The second runs a match,
 * where the controller manager makes the controllers and ties them to teams and players, and
 * follows lost pads, strategy changes and player switching. Script lines take effect at absolute
 * frame numbers, so the number of frames a test runs before each check matters. Pads, current
 * camera and match data are global, so the fixtures put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/InputHandler.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "camera/GameCamera.h"
#include "core/Controller.h"
#include "core/InputDevice.h"
#include "data/MatchData.h"
#include "platform/Pad.h"
#include "screens/MatchNotices.h"
#include "tests/ai/framework/TestBehaviours.h"
#include "tests/ai/framework/TestStates.h"
#include "tests/common/MatchHarness.h"
#include "tests/core/PadFixture.h"

namespace {

// The assertion returns from this helper alone: a script that fails to load marks the test as
// failed, but the caller carries on.
void LoadPads(const char* text) {
    std::string error;
    ASSERT_TRUE(platform::GetPadHost().LoadScriptText(text, "test.pads", &error)) << error;
}

class AiControllerTest : public testing::Test {
protected:
    // Every pad starts unplugged; pad 0 is plugged in at frame 0.
    void SetUp() override {
        ResetPadsForTest();
        LoadPads("0 plug 0 analogue\n");
    }
    void TearDown() override {
        // One test makes a camera on its own stack current and then sets none at all; neither may
        // carry over into the next test.
        GameCamera::SetCurrent(m_savedCamera);
        ReleasePadsAfterTest();
    }
    // Pad frames, the controller updated after each.
    void Frames(Ai::Controller& c, int n) {
        // The order matters: the host moves to the frame, the core controllers take in its pads,
        // and then the AI controller reads the core controller. Updating it earlier would show it
        // the previous frame's input.
        for (int i = 0; i < n; ++i) {
            platform::GetPadHost().StartFrame(m_frame++);
            UpdateInputDevices();
            c.Update();
        }
    }
    // Runs on across calls to Frames(), so script frames count from the start of the test:
    // Frames(c, 3) covers frames 0 to 2 and the next call begins at 3.
    uint32_t m_frame = 0;
    // Taken when the fixture is constructed, before any test body can change the current camera.
    GameCamera* m_savedCamera = GameCamera::GetCurrent();
};

TEST_F(AiControllerTest, ADigitalPadDrivesTheLeftStickFromItsDpadOnly) {
    LoadPads("0 plug 4 digital\n3 press 4 UP LEFT R1\n");
    Ai::Controller c(4);
    Frames(c, 5);
    EXPECT_EQ(c.m_analogue, 0);
    EXPECT_FLOAT_EQ(c.m_physicalLeft[0], -1.0f);
    EXPECT_FLOAT_EQ(c.m_physicalLeft[1], -1.0f);
    EXPECT_EQ(c.m_adjustedRight[0], 0.0f);
    EXPECT_EQ(c.m_physicalRight[1], 0.0f);
    // The d-pad's move to the left stick leaves the other buttons alone.
    EXPECT_EQ(c.m_held & kPadR1, kPadR1);
    // Up-left from the broadcast view: away from the camera and to its left,
    // no longer than 1.
    EXPECT_NEAR(c.m_adjustedLeft[0], -std::sqrt(0.5f), 1e-5f);
    // The raw (-1, -1) has length 1.414, so each part is scaled to 0.7071. The second part also
    // changes sign, because up on the stick is negative while away from the camera is positive.
    EXPECT_NEAR(c.m_adjustedLeft[1], std::sqrt(0.5f), 1e-5f);
}

TEST_F(AiControllerTest, SquareDeadZonesApplyOnlyWhenBothAxesAreInside) {
    Ai::Controller c(0);
    Frames(c, 3);
    ASSERT_EQ(GetController(0)->Mode(), kControllerModeAnalogue);
    // The second row shows that one axis outside the zone lets both through unscaled: 0.19
    // survives because 0.21 is outside. The third shows the zone is a square and not a circle:
    // (0.2, 0.2) on the right stick is 0.283 long, more than the 0.26 that gets through on one
    // axis, yet it gives zero.
    const struct {
        float lx, ly, rx, ry;
        float outLx, outLy, outRx, outRy;
    } cases[] = {
        {0.19f, -0.19f, 0.24f, -0.24f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.19f, 0.21f, 0.24f, 0.26f, 0.19f, 0.21f, 0.24f, 0.26f},
        {0.0f, 0.0f, 0.2f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& k : cases) {
        ::Controller* pad = GetController(0);
        // The values go straight into the core controller and just the AI controller is updated.
        // Running Frames() here would bring in a new pad reading between the values and the check.
        pad->SetAnalogue(kAnalogueLeftX, k.lx);
        pad->SetAnalogue(kAnalogueLeftY, k.ly);
        pad->SetAnalogue(kAnalogueRightX, k.rx);
        pad->SetAnalogue(kAnalogueRightY, k.ry);
        c.Update();
        EXPECT_FLOAT_EQ(c.m_physicalLeft[0], k.outLx);
        EXPECT_FLOAT_EQ(c.m_physicalLeft[1], k.outLy);
        EXPECT_FLOAT_EQ(c.m_physicalRight[0], k.outRx);
        EXPECT_FLOAT_EQ(c.m_physicalRight[1], k.outRy);
        EXPECT_EQ(c.m_analogue, 1);
    }
}

TEST_F(AiControllerTest, AButtonHeldThroughAResumeCountsOnlyAfterRelease) {
    LoadPads("0 plug 0 analogue\n2 press 0 CROSS\n6 release 0 CROSS\n8 press 0 CROSS\n");
    Ai::Controller c(0);
    Frames(c, 3);
    // Frames 0 to 2 have run, so this looks at the very frame of the press.
    EXPECT_EQ(c.m_pressed, kPadCross);
    c.MaskHeldButtons();  // as the manager's resume does
    Frames(c, 3);
    // The script still holds the button through frames 3 to 5; the mask hides it from both the
    // held and the pressed bits.
    EXPECT_EQ(c.m_held, 0);
    EXPECT_EQ(c.m_pressed, 0);
    Frames(c, 3);  // released at 6, pressed again at 8
    EXPECT_EQ(c.m_pressed, kPadCross);
    // The release at frame 6 is what lifts the mask, so the press at frame 8 counts as a new one.
    EXPECT_EQ(c.m_masked, 0);
}

TEST_F(AiControllerTest, SticksTurnWithTheCamera) {
    LoadPads("0 plug 0 analogue\n1 stick 0 left 128 0\n");
    Ai::Controller c(0);
    Frames(c, 3);
    EXPECT_NEAR(c.m_adjustedLeft[0], 0.0f, 1e-6f);  // up is away from the broadcast camera (+z)
    EXPECT_NEAR(c.m_adjustedLeft[1], 1.0f, 1e-6f);
    EXPECT_EQ(c.m_leftNeutralBefore, 0);
    // This camera looks along +x and downwards. The downward part must not shorten the result: a
    // stick pushed fully up still gives 1.0 along x.
    GameCamera behindGoal(Vector3(1.0f, -0.5f, 0.0f));
    GameCamera::SetCurrent(&behindGoal);
    Frames(c, 1);
    EXPECT_NEAR(c.m_adjustedLeft[0], 1.0f, 1e-6f);
    EXPECT_NEAR(c.m_adjustedLeft[1], 0.0f, 1e-6f);
    // Without a camera the adjusted values stay as they were.
    GameCamera::SetCurrent(nullptr);
    Frames(c, 1);
    EXPECT_NEAR(c.m_adjustedLeft[0], 1.0f, 1e-6f);
}

// ---- In a match ----

class ControllerMatchTest : public testing::Test {
protected:
    // Saves the global sides and configurations, then takes all eight controllers out of play, so
    // that a test names just the ones it needs.
    void SetUp() override {
        ResetPadsForTest();
        for (int i = 0; i < 8; ++i) {
            m_sides[i] = gMatchData.GetControllerSide(i);
            m_configs[i] = gMatchData.GetControlConfig(i);
            gMatchData.SetControllerSide(i, MatchData::kSideNotPlaying);
            gMatchData.SetControlConfig(i, 0);
        }
    }
    void TearDown() override {
        for (int i = 0; i < 8; ++i) {
            gMatchData.SetControllerSide(i, m_sides[i]);
            gMatchData.SetControlConfig(i, m_configs[i]);
        }
        ReleasePadsAfterTest();
    }
    // Null when the slot has no controller, which the tests use to tell a destroyed controller
    // from one merely without a side.
    static Ai::Controller* Pad(int i) { return Ai::ControllerManager::m_controllers[i]; }
    static Ai::ControllerManager& Manager() { return *Ai::ControllerManager::m_pInstance; }
    void LosePadThree(bool computerOnly);

    int m_sides[8];
    int m_configs[8];
};

// Pad 3 is lost at frame 14.
void ControllerMatchTest::LosePadThree(bool computerOnly) {
    {
        LoadPads("0 multitap 0 on\n0 plug 3 analogue\n14 unplug 3\n");
        // With no sides set, the match is computer only. Plugged-in pads still get controllers
        // then, but without a team.
        if (!computerOnly) {
            gMatchData.SetControllerSide(0, MatchData::kSideHome);
            gMatchData.SetControllerSide(3, MatchData::kSideAway);
        }
        test::MatchHarness match;
        // Pad frames 0 to 5 pass before the match starts, so the pads are already in analogue mode
        // when the controllers are made. The later Run(10) covers frames 6 to 15 and so takes in
        // the unplugging at 14.
        match.RunPadsOnly(6);
        for (int i : {0, 3}) ASSERT_EQ(GetController(i)->Mode(), kControllerModeAnalogue) << i;
        match.StartMatchWithoutState();
        ASSERT_NE(Pad(0), nullptr);
        ASSERT_NE(Pad(3), nullptr);
        EXPECT_EQ(Pad(1), nullptr);
        EXPECT_EQ(Manager().IsComputerOnly(), computerOnly);
        EXPECT_STREQ(Pad(3)->GetInputConfig()->GetName(), "CONFIG_T");
        if (computerOnly) {
            EXPECT_EQ(Pad(0)->GetTeam(), nullptr);
            EXPECT_EQ(Pad(3)->GetTeam(), nullptr);
        } else {
            EXPECT_EQ(Pad(0)->GetTeam(), match.GameRef().GetTeam(0));
            EXPECT_EQ(Pad(3)->GetTeam(), match.GameRef().GetTeam(1));
        }
        // Nothing is lost yet, so the bits read after the run can come only from the unplugging.
        EXPECT_EQ(Manager().CheckConnections(), 0);
        match.Run(10);
        const int32_t bits = Manager().CheckConnections();
        if (computerOnly) {
            EXPECT_EQ(bits, Ai::ControllerManager::kDestroyed);
            EXPECT_EQ(Pad(3), nullptr);
        } else {
            // Unlike a pad without a side, a pad in use loses its side at once but keeps its
            // controller object until the rebuild.
            EXPECT_EQ(bits, Ai::ControllerManager::kPadInUseLost);
            EXPECT_EQ(gMatchData.GetControllerSide(3), MatchData::kSideNotPlaying);
            EXPECT_NE(Pad(3), nullptr);
            // The menu's rebuild lets it go.
            Ai::Interface::RebuildControllers();
            EXPECT_EQ(Pad(3), nullptr);
            EXPECT_EQ(match.GameRef().GetTeam(1)->GetControllerCount(), 0);
        }
    }
}

TEST_F(ControllerMatchTest, LosingAPadWithoutSidesDestroysItsController) { LosePadThree(true); }

TEST_F(ControllerMatchTest, LosingAPadInUseAsksForTheControllerMenu) { LosePadThree(false); }

// Pads 2 and 3 are pulled out at frame 14 and pad 3 plugged back at frame
// 20: when the controller menu closes (the pads resume) pad 3 plays for its
// side again, so the match is not left to the computer; pad 2, still out,
// gets its side back in the match data when the match ends.
TEST_F(ControllerMatchTest, APadPluggedBackPlaysForItsSideAgain) {
    // Frames 0 to 5 are pads only, 6 to 15 are the match with both pads lost at 14, and 16 to 21
    // are pads only again, with pad 3 back at 20.
    LoadPads("0 multitap 0 on\n0 plug 2 analogue\n0 plug 3 analogue\n14 unplug 2\n14 unplug 3\n"
             "20 plug 3 analogue\n");
    gMatchData.SetControllerSide(2, MatchData::kSideHome);
    gMatchData.SetControllerSide(3, MatchData::kSideAway);
    {
        test::MatchHarness match;
        match.RunPadsOnly(6);
        match.StartMatchWithoutState();
        match.Run(10);
        EXPECT_NE(Manager().CheckConnections() & Ai::ControllerManager::kPadInUseLost, 0);
        EXPECT_EQ(gMatchData.GetControllerSide(3), MatchData::kSideNotPlaying);
        Manager().Pause();
        match.RunPadsOnly(6);
        ASSERT_NE(GetController(3)->Mode(), kControllerModeNone);
        // Must come after the pad is seen as connected again: pad 3 gets its controller and side
        // back here, while pad 2, still unplugged, gets neither.
        Ai::Interface::RebuildControllers();
        EXPECT_FALSE(Manager().IsComputerOnly());
        EXPECT_EQ(gMatchData.GetControllerSide(3), MatchData::kSideAway);
        ASSERT_NE(Pad(3), nullptr);
        EXPECT_EQ(Pad(3)->GetTeam(), match.GameRef().GetTeam(1));
        EXPECT_EQ(Pad(2), nullptr);
        EXPECT_EQ(gMatchData.GetControllerSide(2), MatchData::kSideNotPlaying);
    }
    // The harness has gone out of scope, which ends the match. Pad 2's side was still "not
    // playing" just before that.
    EXPECT_EQ(gMatchData.GetControllerSide(2), MatchData::kSideHome);
    EXPECT_EQ(gMatchData.GetControllerSide(3), MatchData::kSideAway);
}

// A state whose team roles give every player the default role (made by the
// test role the team tests register for it).
class RoleState : public test::TestState {
public:
    RoleState(Ai::Game* game, int32_t id) : test::TestState(game, id) {}
    Ai::TeamRole* CreateTeamRole(Ai::Team* team) override { return new test::TestTeamRole(team, Ai::CLASS_PRDEFAULT); }
};

TEST_F(ControllerMatchTest, ThePadChangesTheStrategyAndSwitchesPlayer) {
    gMatchData.SetControllerSide(0, MatchData::kSideHome);
    gMatchData.SetControllerSide(4, MatchData::kSideHome);
    // The fixture does not save this option, so the test keeps it and restores it once the match
    // is gone.
    const int32_t savedOption = gMatchData.matchOption;
    gMatchData.matchOption = 5;
    LoadPads(
        "0 plug 0 analogue\n0 plug 4 analogue\n"
        "20 press 0 L2\n21 stick 0 right 255 128\n24 stick 0 right 128 128\n25 release 0 L2\n"
        "20 press 4 L2\n21 stick 4 right 255 128\n24 stick 4 right 128 128\n25 release 4 L2\n"
        "30 press 0 L1\n32 release 0 L1\n");
    {
        test::MatchHarness match;
        match.RunPadsOnly(4);
        match.StartMatchWithoutState();
        // The loose ball would start a reception whose receiver the pad is
        // given; only the pad's own switch is followed here.
        Ai::GameServices::BallPlay().SetReceptionSuspension(Ai::GetAiTime() + 1000.0f);
        (new RoleState(&match.GameRef(), Ai::CLASS_GSNORMALPLAY))->Activate();
        match.Run(4);
        Ai::Team& home = *match.GameRef().GetTeam(0);
        ASSERT_EQ(home.GetControllerCount(), 2);
        Ai::Controller* pad = Pad(0);
        ASSERT_NE(pad->GetPlayer(), nullptr);
        Ai::Player* first = pad->GetPlayer();
        // Both controllers drive the team role: one set each.
        Ai::InputHandler& handler = home.GetFrontRole()->GetInputHandler();
        ASSERT_EQ(handler.GetSetCount(), 2);
        EXPECT_EQ(handler.FindInputSet(Pad(4))->GetController(), Pad(4));
        // Never in the frame the sets were added.
        EXPECT_EQ(handler.Dispatch(handler.GetEnableTime()), 0);

        Ai::ManagementServices& admin = Ai::GameServices::Management();
        admin.SetStrategy(0, 2);
        const int32_t notices = GetStrategyNoticeCount();
        // Covers frames 8 to 23. Both right sticks are out at 21, 22 and 23, but a push counts
        // once and not once per frame, so the strategy goes from 2 to 3 to 4, with one notice for
        // each step.
        match.Run(16);  // to frame 24: both pads push right together
        // The strategy change never consumes the input, so each controller's
        // set steps it once.
        EXPECT_EQ(admin.GetStrategy(0), 4);
        EXPECT_EQ(GetStrategyNoticeCount(), notices + 2);

        match.Run(10);  // L1 at frame 30
        // Needed beside the next check, which a pad left with no player would also pass.
        EXPECT_NE(pad->GetPlayer(), nullptr);
        EXPECT_NE(pad->GetPlayer(), first);
        // The link runs both ways, so the old player must let go of the pad and the new one must
        // point back to it.
        EXPECT_EQ(first->GetController(), nullptr);
        EXPECT_EQ(pad->GetPlayer()->GetController(), pad);
    }
    gMatchData.matchOption = savedOption;
}

TEST_F(ControllerMatchTest, EightControllersStayWithinTheTriggerPools) {
    std::string script = "0 multitap 0 on\n0 multitap 1 on\n";
    for (int i = 0; i < 8; ++i) script += "0 plug " + std::to_string(i) + " analogue\n";
    LoadPads(script.c_str());
    for (int i = 0; i < 8; ++i) {
        // Pads 0 to 3 play at home and 4 to 7 away, with odd pads on configuration 1, so each team
        // uses both configurations at once.
        gMatchData.SetControllerSide(i, i < 4 ? MatchData::kSideHome : MatchData::kSideAway);
        gMatchData.SetControlConfig(i, i & 1);
    }
    {
        test::MatchHarness match;
        match.RunPadsOnly(4);
        match.StartMatchWithoutState();
        (new RoleState(&match.GameRef(), Ai::CLASS_GSNORMALPLAY))->Activate();
        match.Run(6);
        for (int i = 0; i < 8; ++i) {
            ASSERT_NE(Pad(i), nullptr) << i;
            EXPECT_STREQ(Pad(i)->GetInputConfig()->GetName(), (i & 1) ? "CONFIG_P" : "CONFIG_T");
            EXPECT_NE(Pad(i)->GetPlayer(), nullptr) << i;
        }
        // Read while all eight controllers are alive, when their triggers are in use. The limits
        // ask for a reserve, not merely for pools that have not run out.
        EXPECT_GT(Ai::InputTrigger::GetFreeButtonTriggers(), 64);
        EXPECT_GT(Ai::InputTrigger::GetFreeStickTriggers(), 128);
    }
}

}  // namespace
