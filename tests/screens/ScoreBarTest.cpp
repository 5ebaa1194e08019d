// The score bar's short-lived strategy and formation icons and its reset
// when the match restarts, without a match or the disc's looks.
#include <gtest/gtest.h>

#include <string>

#include "menu/graphics/MenuGraphicList.h"
#include "screens/OnScreenDisplay.h"
#include "screens/OsdResources.h"
#include "screens/ScoreBar.h"

namespace score_bar_test {

// A list that does not own what the icons put in it.
struct Frame {
    MenuGraphicList list;
    Frame() { list.RemoveFlag(MenuGraphic::kOwnsMembers); }
    ~Frame() { list.Reset(); }
};

TEST(ScoreIconBar, AStrategyOrFormationShowsForTwoSecondsOnItsSide) {
    MenuAnimManager anims;
    ScoreIconBar strategies("special_strategy", false);
    const struct {
        int32_t strategy;
        const char* glyph;
    } glyphs[] = {{0, "ss5"}, {1, "ss3"}, {2, "ss6"}, {3, "ss4"}, {4, "ss1"}, {5, "ss2"}};
    for (const auto& g : glyphs) {
        strategies.ShowStrategy(1, g.strategy, anims, 100);
        EXPECT_STREQ(strategies.Glyph(1).GetLabel(), g.glyph);
    }
    // A strategy outside the six keeps the glyph but still shows.
    strategies.ShowStrategy(1, 9, anims, 100);
    EXPECT_STREQ(strategies.Glyph(1).GetLabel(), "ss2");
    EXPECT_TRUE(strategies.IsShown(1));
    EXPECT_FALSE(strategies.IsShown(0));
    const int32_t fps = 50;
    {
        Frame frame;
        strategies.AddLive(frame.list, 100 + 2 * fps, fps);
        EXPECT_EQ(frame.list.Count(), 2);  // backdrop and glyph
    }
    {
        Frame frame;
        strategies.AddLive(frame.list, 100 + 2 * fps + 1, fps);
        EXPECT_EQ(frame.list.Count(), 0);
        EXPECT_FALSE(strategies.IsShown(1));
    }
    ScoreIconBar formations("formation_bar", true);
    formations.ShowFormation(0, 4, 4, 2, anims, 7);
    EXPECT_EQ(formations.Text(0).m_text.ToAscii(), "4-4-2");
    formations.ShowFormation(0, 3, 5, 2, anims, 8);
    EXPECT_EQ(formations.Text(0).m_text.ToAscii(), "3-5-2");
    formations.ShowFormation(2, 4, 3, 3, anims, 8);  // no such side
    EXPECT_FALSE(formations.IsShown(1));
    anims.KillAll();
}

TEST(ScoreBarRestart, ARestartForgetsInjuriesTheShootoutAndThePanels) {
    ScoreBar bar;
    bar.Setup();
    bar.ChangeInjuredCount(0, true);
    bar.ChangeInjuredCount(1, true);
    bar.StartPenaltyShootout();
    OsdPanelCount(false, false);
    OsdPanelCount(false, false);
    ASSERT_TRUE(bar.IsInShootout());
    bar.RestartMatchReset();
    EXPECT_EQ(bar.GetInjuredCount(0), 0);
    EXPECT_EQ(bar.GetInjuredCount(1), 0);
    EXPECT_FALSE(bar.IsInShootout());
    EXPECT_EQ(OsdPanelsOnScreen(), 0);
    EXPECT_TRUE(OSD::mAnimManager.Anims().empty());
}

}  // namespace score_bar_test
