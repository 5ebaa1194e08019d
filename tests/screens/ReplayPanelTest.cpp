// The instant replay's legend: its captions, the camera's name by the
// replay camera's kind, refreshed on the next update, and its exit.
#include <gtest/gtest.h>

#include <vector>

#include "menu/text/TextTable.h"
#include "screens/ReplayPanel.h"

namespace replay_panel_test {

struct ReplayPanelTexts : ::testing::Test {
    std::vector<uint16_t> text;
    void SetUp() override {
        for (int id = 0; id < kTextCount; ++id) {
            text.push_back(uint16_t('A' + id % 26));
            text.push_back(0);
        }
        text.push_back(kTextEndMarker);
        TextTable::LoadBytes(text.data(), text.size() * 2, "test.dat");
    }
    void TearDown() override { TextTable::Clear(); }
};

TEST(ReplayPanelCameraNames, KindsOneToFourNameTheirCamerasAndAnyOtherTheFreeCamera) {
    const struct {
        int32_t kind;
        TextID text;
    } cases[] = {{1, 871}, {2, 869}, {3, 868}, {4, 870}, {0, 489}, {5, 489}, {-1, 489}};
    for (const auto& c : cases) EXPECT_EQ(ReplayPanel::CameraNameText(c.kind), c.text) << c.kind;
}

TEST_F(ReplayPanelTexts, SetupGivesTheCaptionsTheirTextsWithoutATimeline) {
    ReplayPanel panel(1);
    EXPECT_EQ(panel.GetDuration(), 0u);
    EXPECT_STREQ(panel.GetDocumentName(), "ReplayPanel");
    panel.Setup();
    // CAMNAME, PLAY, RWDFF, ROAM, ZOOMIN, ZOOMOUT, EXIT, CAMERA, SWIVEL.
    const TextID expected[9] = {489, 1590, 1591, 1597, 1594, 1595, 1592, 1593, 1596};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(panel.String(i).m_textId, expected[i]) << i;
    // The name and the eight captions fade with the panel.
    EXPECT_EQ(panel.AlphaList().Count(), 9);
    EXPECT_EQ(panel.Anims().Count(), 0);
}

TEST_F(ReplayPanelTexts, ACameraChangeShowsOnTheNextUpdate) {
    ReplayPanel panel(1);
    panel.Setup();
    const int32_t kinds[] = {1, 1, 3, 9, 4};
    const TextID names[] = {871, 871, 868, 489, 870};
    for (int i = 0; i < 5; ++i) {
        panel.Update(kinds[i]);
        EXPECT_EQ(panel.CameraName().m_textId, names[i]) << i;
    }
    EXPECT_EQ(panel.GetUpdates(), 5);
    panel.Exit();
    EXPECT_EQ(panel.AlphaList().Count(), 0);
    EXPECT_EQ(panel.Count(), 0);
}

}  // namespace replay_panel_test
