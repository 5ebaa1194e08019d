// The penalty meter and the power bars: the meter's key frame from the
// accurate zone, the bars' states and key frames, a bar that closes itself
// after a full charge, the display's entries when a new bar replaces one, and
// the power gauge's height from the bars that charge.
#include <gtest/gtest.h>

#include <cstdint>

#include "ai/framework/MatchEvents.h"
#include "core/EventManager.h"
#include "screens/GaugePanels.h"
#include "screens/OnScreenDisplay.h"
#include "screens/OsdResources.h"

namespace gauge_panels_test {

class GaugePanels : public ::testing::Test {
protected:
    void SetUp() override {
        OSD::CreateInstance();
        OSD::m_instance->Setup();
    }
    void TearDown() override {
        if (OSD::m_instance != nullptr) OSD::m_instance->Exit();
        OsdPanelCount(true, true);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) OSD::Update();
    }
};

TEST_F(GaugePanels, TheMetersFrameShowsTheAccurateZone) {
    struct Case {
        float zone;
        unsigned frames, frame;
    } cases[] = {
        {0.07f, 10, 0},  {0.25f, 10, 9}, {0.16f, 10, 4}, {0.16f, 19, 9},
        // A zone outside 7 to 25 % shows the first or the last frame.
        {0.05f, 10, 0},  {0.0f, 10, 0},  {0.40f, 10, 9}, {0.10f, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PenaltyShotPanel::ZoneFrame(c.zone, c.frames), c.frame) << c.zone;
}

TEST_F(GaugePanels, TheBarsFrameFollowsTheCharge) {
    EXPECT_EQ(PowerPanel::ChargeFrame(0.5f, 16), 7u);
    EXPECT_EQ(PowerPanel::ChargeFrame(1.0f, 16), 15u);
    // Below one frame's worth: the largest number, the bar's last frame.
    EXPECT_EQ(PowerPanel::ChargeFrame(0.01f, 16), 0xFFFFFFFFu);
    EXPECT_EQ(PowerPanel::ChargeFrame(0.0f, 16), 0xFFFFFFFFu);
}

TEST_F(GaugePanels, PowerBarStatesFollowTheirTable) {
    ShootingPanel bar(150, 0);
    // From each state, each request: the state after it.
    const int32_t table[5][5] = {
        // to 0  1  2  3  4
        {0, 1, 2, 0, 0},  // closed
        {1, 1, 2, 1, 4},  // shown
        {2, 2, 2, 3, 4},  // charging
        {3, 3, 2, 3, 4},  // released
        {0, 4, 4, 4, 4},  // closing
    };
    const int32_t path[5][2] = {{0, 0}, {0, 1}, {0, 2}, {2, 3}, {1, 4}};
    for (int from = 0; from < 5; ++from)
        for (int to = 0; to < 5; ++to) {
            ShootingPanel panel(150, 1);
            panel.SetState(path[from][0]);
            panel.SetState(path[from][1]);
            ASSERT_EQ(panel.GetState(), from);
            panel.SetState(to);
            EXPECT_EQ(panel.GetState(), table[from][to]) << from << " -> " << to;
        }
    // A new charge starts again at 0.
    bar.SetState(PowerPanel::kCharging);
    bar.SetCharge(0.6f);
    bar.SetState(PowerPanel::kReleased);
    bar.SetState(PowerPanel::kCharging);
    EXPECT_EQ(bar.GetCharge(), 0.0f);
}

TEST_F(GaugePanels, AFullChargeReleasesTheBarWhichThenClosesItself) {
    // A charge request for a side without a bar opens one first.
    EventManager::ms_instance.Emit(PowerBarEvent{2, 1});
    ShootingPanel* bar = OSD::m_pShootingPanels[1];
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetState(), PowerPanel::kCharging);
    Frames(1);
    bar->SetCharge(1.0f);  // no match AI here: the charge stays as set
    Frames(1);
    EXPECT_EQ(bar->GetState(), PowerPanel::kReleased);
    // No DELAY_BEFORE_CLOSE without a look: it closes on the next frame and
    // is gone once its 8-frame fade is over, its entry with it.
    Frames(1 + bar->GetDelayBeforeClose());
    EXPECT_EQ(bar->GetState(), PowerPanel::kClosed);
    Frames(8);
    EXPECT_EQ(OSD::m_pShootingPanels[1], nullptr);
}

TEST_F(GaugePanels, ANewBarReplacesTheOldOneWhichLeavesTheEntryAlone) {
    EventManager::ms_instance.Emit(SecondPowerBarEvent{0, 0});
    PassingPanel* first = OSD::m_pPassingPanels[0];
    ASSERT_NE(first, nullptr);
    EventManager::ms_instance.Emit(SecondPowerBarEvent{0, 0});
    PassingPanel* second = OSD::m_pPassingPanels[0];
    ASSERT_NE(second, first);
    EXPECT_EQ(first->GetState(), PowerPanel::kClosed);
    // The first goes after its fade; the second keeps its entry.
    Frames(10);
    EXPECT_EQ(OSD::m_pPassingPanels[0], second);
    EXPECT_EQ(OSD::mGraphics.Count(), 1);
    // Released only while charging; closed on request.
    EventManager::ms_instance.Emit(SecondPowerBarEvent{3, 0});
    EXPECT_EQ(second->GetState(), PowerPanel::kShown);
    EventManager::ms_instance.Emit(SecondPowerBarEvent{1, 0});
    EXPECT_EQ(second->GetState(), PowerPanel::kClosed);
    Frames(10);
    EXPECT_EQ(OSD::m_pPassingPanels[0], nullptr);
}

TEST_F(GaugePanels, TheGaugeStandsAsHighAsTheLargestChargeOfTheBarsThatCharge) {
    EXPECT_EQ(OSD::GaugeHeight(), 0.0f);
    EventManager::ms_instance.Emit(PowerBarEvent{2, 0});         // home shot: charging
    EventManager::ms_instance.Emit(SecondPowerBarEvent{2, 1});   // away pass: charging
    ShootingPanel* shot = OSD::m_pShootingPanels[0];
    PassingPanel* pass = OSD::m_pPassingPanels[1];
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(pass, nullptr);
    shot->SetCharge(0.25f);
    pass->SetCharge(0.5f);
    EXPECT_FLOAT_EQ(OSD::GaugeHeight(), 0.5f * OSD::kGaugeFullHeight);
    // Released, the bar still counts until it closes; shown only, it does
    // not; a charge past full stands at full.
    pass->SetState(PowerPanel::kReleased);
    pass->SetCharge(1.5f);
    EXPECT_FLOAT_EQ(OSD::GaugeHeight(), OSD::kGaugeFullHeight);
    EventManager::ms_instance.Emit(SecondPowerBarEvent{1, 1});  // closed by the display
    EXPECT_FLOAT_EQ(OSD::GaugeHeight(), 0.25f * OSD::kGaugeFullHeight);
    EventManager::ms_instance.Emit(PowerBarEvent{1, 0});
    EXPECT_EQ(OSD::GaugeHeight(), 0.0f);
    Frames(10);
}

}  // namespace gauge_panels_test
