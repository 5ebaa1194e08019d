/*
 * Checks the vibration code frame by frame against a simulated pad that records motor values and
 * counts sends. A pattern reaches the motors after the pad has been enabled, has become analogue
 * and has had its motors set up, which is why many tests take two steps before playing. The tests
 * then compare interpolated samples, the raw pattern tables and the moment sending stops. The rest
 * covers pads that never become ready, and pausing, stopping and disabling.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Controller.h"
#include "core/InputDevice.h"
#include "core/PadDevice.h"
#include "core/Vibration.h"
#include "platform/Pad.h"
#include "tests/core/PadFixture.h"

namespace {

using platform::GetPadHost;

class VibrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPadsForTest();
        InitVibration();
    }
    void TearDown() override { ReleasePadsAfterTest(); }

    // A failed ASSERT in a helper returns from the helper alone, so the test would carry on after
    // a bad script, with the failure already recorded.
    void Play(const char* text) {
        std::string error;
        ASSERT_TRUE(GetPadHost().LoadScriptText(text, "test.pads", &error)) << error;
    }
    // One game frame: pads in, then vibration out.
    void Step() {
        // The order matters: the host's pad state for this frame comes first, the controllers then
        // read it, and the vibration update works from the controllers' current mode.
        GetPadHost().StartFrame(m_frame++);
        UpdateInputDevices();
        UpdateVibration();
    }
    const platform::PadHost::Pad& Pad0() { return GetPadHost().GetPad(0, 0); }

    uint32_t m_frame = 0;
};

TEST_F(VibrationTest, ControlPatternSamplesAndWhenSendingStops) {
    SetPadVibrationEnabled(0, true);
    Step();  // digital mode: not yet
    EXPECT_EQ(GetVibrationRecord(0)->setup, 0);
    Step();  // analogue: motors set up
    ASSERT_EQ(GetVibrationRecord(0)->setup, kVibrationReady);
    EXPECT_EQ(Pad0().motorSends, 0u);

    PlayVibrationPattern(0, VibrationPatternId::Control);
    // The fifth value is halfway between 85 and 0, truncated from 42.5. The zeros after it are
    // still sent, so the send count rises on all nine frames.
    const int expected[] = {85, 85, 85, 85, 42, 0, 0, 0, 0};  // frames 1 to 9
    for (int frame = 0; frame < 9; ++frame) {
        Step();
        EXPECT_EQ(Pad0().motorSends, static_cast<uint32_t>(frame + 1)) << frame + 1;
        EXPECT_EQ(Pad0().motors[1], expected[frame]) << frame + 1;
        EXPECT_EQ(Pad0().motors[0], 0) << frame + 1;
    }
    for (int frame = 0; frame < 3; ++frame) Step();  // from frame 10 on nothing is sent
    EXPECT_EQ(Pad0().motorSends, 9u);
}

TEST_F(VibrationTest, MatchPatternInterpolatesBothMotors) {
    SetPadVibrationEnabled(0, true);
    Step();
    Step();
    PlayVibrationPattern(0, VibrationPatternId::Match);
    std::vector<int> small, large;
    // One frame more than the 65 sends expected below, so the last step also shows that sending
    // has ended.
    for (int frame = 0; frame < 66; ++frame) {
        Step();
        small.push_back(Pad0().motors[0]);
        large.push_back(Pad0().motors[1]);
    }
    // Large: 255 through sample 51, then 238 down to 51; each frame reads
    // halfway between two samples.
    EXPECT_EQ(large[51], 255);
    EXPECT_EQ(large[52], 246);  // (255 + 238) / 2, truncated
    // The samples fall by 17, so this is (238 + 221) / 2 = 229.5, truncated.
    EXPECT_EQ(large[53], 229);
    EXPECT_EQ(large[63], 59);   // (68 + 51) / 2
    // After the last sample the motor goes straight to 0, not to half of 51.
    EXPECT_EQ(large[64], 0);
    // Small: on/off samples average to 0 at each edge; 0.5 truncates.
    EXPECT_EQ(small[15], 1);
    EXPECT_EQ(small[16], 0);
    EXPECT_EQ(small[24], 0);
    EXPECT_EQ(small[25], 1);
    EXPECT_EQ(Pad0().motorSends, 65u);
}

TEST_F(VibrationTest, PatternTables) {
    struct Case {
        VibrationPatternId id;
        std::vector<int> small, large;
    };
    const Case cases[] = {
        {VibrationPatternId::Confirm, {1, 1, 1, 1, 1, 1, 1, 1}, {255, 255, 255, 255, 255, 255, 255, 255}},
        {VibrationPatternId::Kick13, {1, 0, 0, 0, 0, 0, 0, 0}, {255, 255, 238, 238, 221, 221, 0, 0}},
        {VibrationPatternId::TackleGSecond, {0, 0, 0, 0, 0, 0, 0, 0}, {221, 221, 221, 221, 204, 187, 0, 0}},
        {VibrationPatternId::Strike5, {1, 1, 1, 1, 0, 0, 0, 0}, {221, 221, 221, 221, 204, 187, 170, 153}},
        {VibrationPatternId::Direct, {2, 2, 2, 2}, {255, 255, 255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        const uint8_t* p = GetVibrationPattern(c.id);
        ASSERT_EQ(p[0], c.small.size());
        std::vector<int> small(p + 1, p + 1 + p[0]);
        // Steps over the first count and its samples to the second count. Direct has 4 small
        // samples, so its second count, 6, is at p + 5; the two motors' lists may differ in
        // length.
        const uint8_t* l = p + 1 + p[0];
        ASSERT_EQ(l[0], c.large.size());
        std::vector<int> large(l + 1, l + 1 + l[0]);
        EXPECT_EQ(small, c.small) << static_cast<int>(c.id);
        EXPECT_EQ(large, c.large) << static_cast<int>(c.id);
    }
    const uint8_t* match = GetVibrationPattern(VibrationPatternId::Match);
    EXPECT_EQ(match[0], 64);
    // The second count follows one count byte and 64 samples, at index 65; the last large sample
    // is then at 65 + 64.
    EXPECT_EQ(match[65], 64);
    EXPECT_EQ(match[65 + 64], 51);
    EXPECT_EQ(GetVibrationPattern(VibrationPatternId::Count), nullptr);
}

TEST_F(VibrationTest, DigitalPadNeverVibratesUntilSwappedForAnalogue) {
    // The pad is unplugged for frames 10 and 11 so that the vibration code sees the digital pad
    // leave before the analogue one arrives.
    Play("0 plug 0 digital\n10 unplug 0\n12 plug 0 analogue\n");
    SetPadVibrationEnabled(0, true);
    for (int i = 0; i < 10; ++i) {
        Step();
        // A pattern is requested on every frame, so the zero send count below comes from the
        // missing motor setup and not from a lack of requests.
        PlayVibrationPattern(0, VibrationPatternId::Confirm);
        EXPECT_EQ(GetVibrationRecord(0)->setup, 0);
    }
    EXPECT_EQ(Pad0().motorSends, 0u);
    while (m_frame < 14) Step();  // replugged at 12, analogue from 13
    EXPECT_EQ(GetVibrationRecord(0)->setup, kVibrationReady);
    PlayVibrationPattern(0, VibrationPatternId::Confirm);
    Step();
    EXPECT_EQ(Pad0().motors[0], 1);
    EXPECT_EQ(Pad0().motors[1], 255);
}

TEST_F(VibrationTest, SetupIsAbandonedAfterThirtyOneAttempts) {
    // An analogue controller whose pad never answers (nothing in the slot).
    gController[3]->SetMode(kControllerModeAnalogue);
    SetPadVibrationEnabled(3, true);
    // Each update counts one attempt in the setup field. The loop stops one short of the limit, so
    // the next update is the one that gives up, and the update after that must not start again.
    for (int i = 0; i < kVibrationSetupAttempts - 1; ++i) UpdateVibration();
    EXPECT_EQ(GetVibrationRecord(3)->setup, kVibrationSetupAttempts - 1);
    UpdateVibration();
    EXPECT_EQ(GetVibrationRecord(3)->setup, kVibrationAbandoned);
    UpdateVibration();
    EXPECT_EQ(GetVibrationRecord(3)->setup, kVibrationAbandoned);
    gController[3]->SetMode(kControllerModeNone);  // stops being analogue: set-up starts over
    UpdateVibration();
    EXPECT_EQ(GetVibrationRecord(3)->setup, 0);
}

TEST_F(VibrationTest, DisablingPausingAndStopping) {
    SetPadVibrationEnabled(0, true);
    Step();
    Step();
    PlayVibrationPattern(0, VibrationPatternId::KickFirm3);
    Step();
    EXPECT_EQ(Pad0().motors[1], 204);

    SetVibrationPaused(true);
    // Taken after pausing, so the two steps that follow must add no sends at all.
    uint32_t sends = Pad0().motorSends;
    Step();
    Step();
    EXPECT_EQ(Pad0().motorSends, sends);
    SetVibrationPaused(false);
    Step();
    // One step ran before the pause and one after it; the two paused steps did not move the
    // position.
    EXPECT_EQ(GetVibrationRecord(0)->position, 2.0f);  // held its place while paused

    StopAllPatterns();
    // There is no Step in between, so the motors must be silenced by the call itself.
    EXPECT_EQ(Pad0().motors[1], 0);
    Step();
    EXPECT_EQ(GetVibrationRecord(0)->length[1], 0);

    PlayVibrationPattern(0, VibrationPatternId::KickFirm3);
    Step();
    EXPECT_EQ(Pad0().motors[1], 204);
    SetPadVibrationEnabled(0, false);  // stops the motors at once
    EXPECT_EQ(Pad0().motors[1], 0);
    sends = Pad0().motorSends;
    // Playing on a disabled pad must send nothing, even when a frame passes.
    PlayVibrationPattern(0, VibrationPatternId::KickFirm3);
    Step();
    EXPECT_EQ(Pad0().motorSends, sends);

    SetPadVibrationEnabled(0, true);
    // The pad is already analogue, so a single step is enough before playing, where the start of
    // the test took two.
    Step();
    PlayVibrationPattern(0, VibrationPatternId::Control);
    Step();
    StopAllVibration();
    // Stopping all vibration silences the motors but keeps the pad set up, so no new setup is
    // needed afterwards.
    EXPECT_EQ(GetVibrationRecord(0)->setup, kVibrationReady);
    EXPECT_EQ(Pad0().motors[1], 0);
}

}  // namespace
