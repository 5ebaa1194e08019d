// The score bar's short-lived strategy, formation and time-out icons, its
// notification popup and its reset when the match restarts, without a
// match or the disc's looks.
#include <gtest/gtest.h>

#include <string>

#include "menu/graphics/MenuGraphicList.h"
#include "screens/OnScreenDisplay.h"
#include "screens/OsdResources.h"
#include "screens/ScoreBar.h"

namespace score_bar_test {

constexpr int32_t kStandingOutOfRange = ScoreNotifications::kStanding;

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

TEST(ScoreIconBar, TheTimeoutBarShowsATimeoutOrAnAutomaticSubstitution) {
    ScoreBar bar;
    const char* const glyphs[4] = {"timeout", "auto_sub1", "auto_sub2", "auto_sub3"};
    for (int32_t kind = 0; kind < 4; ++kind) {
        bar.ShowTimeout(0, kind);
        EXPECT_STREQ(bar.TimeoutIcons().Glyph(0).GetLabel(), glyphs[kind]);
    }
    bar.ShowTimeout(1, 4);  // no such kind
    bar.ShowTimeout(1, -1);
    EXPECT_FALSE(bar.TimeoutIcons().IsShown(1));
    EXPECT_TRUE(bar.TimeoutIcons().IsShown(0));
    bar.Anims().KillAll();
}

UnicodeString Text(const std::string& text) {
    UnicodeString s;
    s.BuildFromAsciiString(text.c_str());
    return s;
}

// What the popup shows on a frame: its first line, or "" when hidden.
std::string Shown(ScoreNotifications& n, uint32_t frame) {
    Frame f;
    n.AddLive(f.list, frame, 50);
    if (!n.IsShown()) {
        EXPECT_EQ(f.list.Count(), 0);
        return "";
    }
    EXPECT_EQ(f.list.Count(), 3);  // the panel and its two lines
    return n.Line(0).m_text.ToAscii();
}

TEST(ScoreNotifications, QueuedOnesShowEightSecondsASecondApartAndTheStandingOneBetween) {
    ScoreNotifications n;
    EXPECT_EQ(Shown(n, 0), "");
    n.SetNotification(3, RGBA32{0x73, 0x73, 0x00, 0xC8}, Text("WAIT"), Text("the other side"));
    EXPECT_EQ(Shown(n, 1), "");  // filled but not selected
    n.Select(3);
    EXPECT_EQ(Shown(n, 2), "WAIT");
    EXPECT_EQ(n.Popup().GetColourCXF().rMul, 0x73);
    EXPECT_FALSE(n.Popup().IsSimpleInGameMenu());

    ASSERT_TRUE(n.Queue(Text("FIRST"), Text("one")));
    ASSERT_TRUE(n.Queue(Text("SECOND"), Text(std::string(80, 'x'))));
    EXPECT_EQ(Shown(n, 10), "FIRST");  // at once: no gap before the first
    EXPECT_EQ(n.Popup().GetColourCXF().aMul, 200);
    EXPECT_EQ(n.Popup().GetColourCXF().rMul, 64);
    EXPECT_EQ(Shown(n, 10 + 8 * 50 - 1), "FIRST");
    // Dropped after eight seconds; the standing one fills the second's gap.
    EXPECT_EQ(Shown(n, 10 + 8 * 50), "WAIT");
    EXPECT_EQ(n.QueuedCount(), 1);
    EXPECT_EQ(Shown(n, 10 + 9 * 50 - 1), "WAIT");
    EXPECT_EQ(Shown(n, 10 + 9 * 50), "SECOND");
    EXPECT_EQ(n.Line(1).m_text.Length(), 64u);  // a line holds 64 characters
    n.Select(-1);
    EXPECT_EQ(Shown(n, 10 + 17 * 50), "");
    EXPECT_TRUE(n.Popup().IsSimpleInGameMenu());
    EXPECT_EQ(n.QueuedCount(), 0);

    // Seven wait at most; new texts of the selected record show at once.
    for (int i = 0; i < ScoreNotifications::kQueued; ++i) EXPECT_TRUE(n.Queue(Text("Q"), Text("")));
    EXPECT_FALSE(n.Queue(Text("EIGHTH"), Text("")));
    ScoreNotifications standing;
    standing.Select(0);
    standing.SetNotification(0, RGBA32{0x73, 0, 0, 0xC8}, Text("LOST"), Text(""));
    EXPECT_EQ(Shown(standing, 1), "LOST");
    standing.SetNotification(0, RGBA32{0x73, 0, 0, 0xC8}, Text("FOUND"), Text(""));
    EXPECT_EQ(Shown(standing, 2), "FOUND");
    standing.SetNotification(kStandingOutOfRange, RGBA32{}, Text("NO"), Text(""));
    standing.Select(10);
    EXPECT_EQ(standing.Selected(), -1);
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
