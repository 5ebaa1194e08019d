#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/MatchEvents.h"
#include "core/EventManager.h"
#include "core/ReplayEvent.h"
#include "scene/stadium/StadiumScreenEntity.h"

namespace stadium_screen_entity_test {

using Screen = StadiumScreenEntity;

// The match the screen reads: a clock, the camera's open-play state and the
// score.
struct FakeMatch {
    int32_t minutes = 0, seconds = 0;
    bool openPlay = false;
    int32_t goals[2] = {0, 0};
};
FakeMatch gMatch;

class StadiumScreenTest : public testing::Test {
protected:
    void SetUp() override {
        gMatch = FakeMatch();
        Screen::Sources s;
        s.matchTime = [](int32_t* m, int32_t* sec) {
            *m = gMatch.minutes;
            *sec = gMatch.seconds;
            return true;
        };
        s.openPlay = [] { return gMatch.openPlay; };
        s.goals = [](int side) { return gMatch.goals[side]; };
        Screen::SetSources(s);
        screen = std::make_unique<Screen>(nullptr, u"Home", u"Away");
    }
    void TearDown() override {
        screen.reset();
        Screen::SetSources(Screen::Sources());
    }
    void Goal(int side) {
        ++gMatch.goals[side];
        RefereeIncidentEvent e{};
        e.outcome = 10;
        EventManager::ms_instance.Emit(e);
    }
    // Updates until the current content becomes `id` (at most `limit`); the
    // updates it took, or -1.
    int UpdatesUntil(Screen::ScreenContentId id, int limit) {
        for (int i = 1; i <= limit; ++i) {
            screen->Update();
            if (screen->Current() == id) return i;
        }
        return -1;
    }
    std::unique_ptr<Screen> screen;
};

TEST_F(StadiumScreenTest, StartsOnTheMatchInformation) {
    EXPECT_EQ(screen->Current(), Screen::SCREEN_CONTENT_MATCH);
    EXPECT_EQ(screen->Pending(), Screen::SCREEN_CONTENT_NONE);
    EXPECT_EQ(screen->FlashCount(), 10);
    EXPECT_EQ(screen->ShownHome(), 0);
    EXPECT_EQ(screen->ShownAway(), 0);
    EXPECT_EQ(screen->ShownMinutes(), -1);
    EXPECT_EQ(screen->Panel(Screen::kHomeName).Text(), u"HOME");
    EXPECT_EQ(screen->Panel(Screen::kAwayScore).Text(), u"0");
    // A request for the content already pending changes nothing.
    EXPECT_EQ(screen->SetNewScreenContent(Screen::SCREEN_CONTENT_LIVE, 2), Screen::SCREEN_CONTENT_NONE);
    screen->Update();
    EXPECT_EQ(screen->SetNewScreenContent(Screen::SCREEN_CONTENT_LIVE, 8), Screen::SCREEN_CONTENT_LIVE);
    EXPECT_EQ(screen->Step(), 2u);
    EXPECT_EQ(screen->Progress(), 2u);
    // At step 2 a fade takes 65 updates.
    EXPECT_EQ(UpdatesUntil(Screen::SCREEN_CONTENT_LIVE, 100), 64);
}

// A goal flashes the goal picture until the kick-off; the kick-off cuts the
// rest to ten flashes of 17 updates, then the screen fades back to the
// match information over 33 updates.
TEST_F(StadiumScreenTest, AGoalFlashesUntilTheKickOffCutsTheFlashesToTen) {
    Goal(0);
    EXPECT_TRUE(screen->GoalFlag());
    EXPECT_EQ(screen->ShownHome(), 1);
    EXPECT_EQ(screen->Panel(Screen::kHomeScore).Text(), u"1");
    EXPECT_EQ(screen->FlashCount(), 255);
    EXPECT_EQ(UpdatesUntil(Screen::SCREEN_CONTENT_GOAL, 100), 17);
    for (int flash = 0; flash < 40; ++flash) {
        screen->Update();
        ASSERT_EQ(screen->Current(), Screen::SCREEN_CONTENT_FRAME);
        ASSERT_EQ(UpdatesUntil(Screen::SCREEN_CONTENT_GOAL, 100), 16) << flash;
    }
    EXPECT_EQ(screen->FlashCount(), 255 - 40);
    EventManager::ms_instance.Emit(KickOffEvent{});
    EXPECT_FALSE(screen->GoalFlag());
    EXPECT_EQ(screen->FlashCount(), 10);
    int updates = 0;
    while (screen->Current() != Screen::SCREEN_CONTENT_MATCH && updates < 1000) {
        screen->Update();
        ++updates;
    }
    // Ten flashes (the goal picture the kick-off asks for is the first),
    // then the fade to the match information.
    EXPECT_EQ(updates, 10 * 17 + 33);
    EXPECT_EQ(screen->FlashCount(), 0);
    // A kick-off without a goal changes nothing.
    EventManager::ms_instance.Emit(KickOffEvent{});
    EXPECT_EQ(screen->Pending(), Screen::SCREEN_CONTENT_NONE);
}

TEST_F(StadiumScreenTest, ASecondGoalWhileTheGoalPictureIsPending) {
    Goal(0);
    for (int i = 0; i < 5; ++i) screen->Update();
    const uint32_t progress = screen->Progress();
    screen->OnKickOff(KickOffEvent{});
    EXPECT_EQ(screen->FlashCount(), 10);
    Goal(1);
    EXPECT_EQ(screen->Pending(), Screen::SCREEN_CONTENT_GOAL);
    EXPECT_EQ(screen->Progress(), progress);
    EXPECT_EQ(screen->FlashCount(), 255);
    EXPECT_EQ(screen->ShownAway(), 1);
}

// The events' other kinds and conditions.
TEST_F(StadiumScreenTest, EventsRequestTheirContents) {
    const struct {
        int outcome;
        Screen::ScreenContentId pending;
    } incidents[] = {{2, Screen::SCREEN_CONTENT_LIVE}, {8, Screen::SCREEN_CONTENT_LIVE}, {3, Screen::SCREEN_CONTENT_NONE}};
    for (const auto& c : incidents) {
        screen = std::make_unique<Screen>(nullptr, u"Home", u"Away");
        RefereeIncidentEvent e{};
        e.outcome = c.outcome;
        EventManager::ms_instance.Emit(e);
        EXPECT_EQ(screen->Pending(), c.pending) << c.outcome;
    }
    for (const int kind : {4, 6, 5}) {
        screen = std::make_unique<Screen>(nullptr, u"Home", u"Away");
        screen->SetNewScreenContent(Screen::SCREEN_CONTENT_LIVE, 4);
        BallKickedEvent e;
        e.kickKind = kind;
        EventManager::ms_instance.Emit(e);
        EXPECT_EQ(screen->Pending(), kind == 5 ? Screen::SCREEN_CONTENT_LIVE : Screen::SCREEN_CONTENT_MATCH) << kind;
    }
    screen->SetNewScreenContent(Screen::SCREEN_CONTENT_MATCH, 4);
    EventManager::ms_instance.Emit(MatchPhaseEvent{8});
    EXPECT_EQ(screen->Pending(), Screen::SCREEN_CONTENT_LIVE);
}

// Stoppage time: the clock is no longer read and the stoppage panel shows
// until the next period starts.
TEST_F(StadiumScreenTest, StoppageStopsTheClockUntilTheNextPeriod) {
    gMatch.minutes = 44;
    gMatch.seconds = 59;
    screen->Update();
    EXPECT_EQ(screen->Panel(Screen::kClock).Text(), u"44:59");
    EventManager::ms_instance.Emit(MatchPhaseEvent{12});
    EXPECT_TRUE(screen->Stoppage());
    gMatch.minutes = 45;
    gMatch.seconds = 30;
    screen->Update();
    EXPECT_EQ(screen->ShownMinutes(), 44);
    EXPECT_EQ(screen->Panel(Screen::kInjury).Text(), u"+");
    EventManager::ms_instance.Emit(MatchPhaseEvent{2});
    EXPECT_FALSE(screen->Stoppage());
    screen->Update();
    EXPECT_EQ(screen->Panel(Screen::kClock).Text(), u"45:30");
}

// A clock change in open play is drawn at the first update outside it, even
// when the time has not changed again; panels are redrawn only when their
// text changes (a match minute of updates, mostly in open play).
TEST_F(StadiumScreenTest, TheClockIsDrawnOutsideOpenPlayOnly) {
    gMatch.openPlay = true;
    gMatch.minutes = 10;
    gMatch.seconds = 5;
    screen->Update();
    EXPECT_TRUE(screen->ClockPending());
    EXPECT_EQ(screen->Panel(Screen::kClock).Redraws(), 0);
    gMatch.openPlay = false;
    screen->Update();
    EXPECT_FALSE(screen->ClockPending());
    EXPECT_EQ(screen->Panel(Screen::kClock).Text(), u"10:05");

    int redraws[Screen::kPanels];
    for (int p = 0; p < Screen::kPanels; ++p) redraws[p] = screen->Panel(p).Redraws();
    int outside = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        gMatch.seconds = frame / 50;
        // Two breaks in play of a second each, across a second's change.
        gMatch.openPlay = !(frame >= 1025 && frame < 1075) && !(frame >= 2025 && frame < 2075);
        const std::u16string before = screen->Panel(Screen::kClock).Text();
        screen->Update();
        outside += screen->Panel(Screen::kClock).Text() != before;
    }
    EXPECT_EQ(screen->Panel(Screen::kClock).Redraws() - redraws[Screen::kClock], outside);
    EXPECT_EQ(outside, 4);  // each break: the pending time, then one second's change
    for (int p : {Screen::kHomeName, Screen::kAwayName, Screen::kHomeScore, Screen::kAwayScore, Screen::kInjury})
        EXPECT_EQ(screen->Panel(p).Redraws(), redraws[p]) << p;
}

// A replay that ends in the middle of a fade: the first update after it
// brings back both contents and the progress saved at its start.
TEST_F(StadiumScreenTest, AReplayEndingMidFadeRestoresTheLiveState) {
    gMatch.minutes = 30;
    screen->SetNewScreenContent(Screen::SCREEN_CONTENT_LIVE, 4);
    for (int i = 0; i < 10; ++i) screen->Update();
    const uint32_t progress = screen->Progress();
    EventManager::ms_instance.Emit(ReplayEvent{0, 0, 1});
    // The replay plays an earlier frame's record: a goal flashing, 0-0.
    const uint32_t earlier[Screen::kRecordWords] = {Screen::SCREEN_CONTENT_GOAL, Screen::SCREEN_CONTENT_FRAME, 64, 0,
                                                   12, 7, 0, 0};
    const uint32_t before[Screen::kRecordWords] = {Screen::SCREEN_CONTENT_GOAL, Screen::SCREEN_CONTENT_FRAME, 32, 0,
                                                   12, 6, 0, 0};
    screen->PlaybackState(before, earlier, 0.5f, 0.02f);
    EXPECT_EQ(screen->Current(), Screen::SCREEN_CONTENT_GOAL);
    EXPECT_EQ(screen->Progress(), 48u);
    EXPECT_EQ(screen->Panel(Screen::kClock).Text(), u"12:07");
    // A second start while the save is pending keeps the first save.
    EventManager::ms_instance.Emit(ReplayEvent{0, 0, 0});
    EventManager::ms_instance.Emit(ReplayEvent{0, 1, 1});
    screen->Update();
    EXPECT_EQ(screen->Current(), Screen::SCREEN_CONTENT_MATCH);
    EXPECT_EQ(screen->Pending(), Screen::SCREEN_CONTENT_LIVE);
    EXPECT_EQ(screen->Progress(), progress + 4);
    EXPECT_EQ(screen->Panel(Screen::kClock).Text(), u"30:00");
    uint32_t record[Screen::kRecordWords] = {};
    screen->RecordState(record);
    EXPECT_EQ(record[4], 30u);
}

// Eight pixels a character.
int Measure(const std::u16string& text, unsigned) { return int(text.size()) * 8 * 16; }

TEST(StadiumScreenFit, NamesAreCutWordByWordThenLetterByLetter) {
    const struct {
        const char16_t* in;
        int width;
        const char16_t* out;
    } cases[] = {
        {u"ATHLETIC", 128, u"ATHLETIC"},
        {u"PORTMERE ATHLETIC", 96, u"PORTMERE A"},
        {u"NORTH VALE ROVERS UNITED", 96, u"NORTH VALE R"},
        {u"NORTH VALE ROVERS UNITED", 64, u"NORTH V"},
        {u"ST. KILDARE", 40, u"ST. K"},
        {u"AB CDEFGHIJ", 48, u"AB CDE"},  // the word cut leaves "AB C": letters instead
        {u"FC-", 8, u"F"},
        {u"ABCD", 0, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Screen::FitTextToWidth(c.in, 2, c.width, &Measure), std::u16string(c.out)) << c.width;
}

}  // namespace stadium_screen_entity_test

namespace stadium_screen_entity_test {

// Without the stadium's "scoreboard.pim" there is no screen; with one made
// already, no second.
TEST(StadiumScreenCreate, NoneWithoutTheScoreboardAndNeverTwo) {
    ASSERT_EQ(Screen::Instance(), nullptr);
    EXPECT_EQ(Screen::Create(u"Home", u"Away"), nullptr);
    {
        Screen first(nullptr, u"Home", u"Away");
        EXPECT_EQ(Screen::Instance(), &first);
        EXPECT_EQ(Screen::Create(u"Home", u"Away"), nullptr);
    }
    EXPECT_EQ(Screen::Instance(), nullptr);
}

}  // namespace stadium_screen_entity_test

#include "gfx/BitMap.h"
#include "gfx/RenderedTexture.h"
#include "gfx/TexManager.h"
#include "platform/ByteOrder.h"
#include "menu/text/Fonts.h"
#include "render/DrawList.h"
#include "tests/common/SampleDisc.h"
#include "tests/common/ViewSetUp.h"
#include "tests/gfx/TexChipFixture.h"

namespace stadium_screen_entity_test {

// The screen drawn by the host chip into its rendered texture: the
// background of the match information, then the goal picture after a goal.
class StadiumScreenDrawTest : public TexChipTest {
protected:
    static void Picture(const char* name, uint32_t colour) {
        auto* b = new BitMap(false);
        b->m_width = 128, b->m_height = 64;
        b->m_pixelFormat = kPsmCt32;
        b->m_clutFormat = kNoClut;
        b->AllocateTextureData();
        for (uint32_t i = 0; i < 128u * 64u; ++i) platform::WriteU32LE(b->m_texels + 4 * i, colour);
        b->RebuildUploadPackets();
        Screen::UseScreenRing(TexManager::AddTex(b, name, Texture::kPath3, Texture::kPath3, nullptr, true));
    }
    static void Draw(Texture* t) {
        DrawList list;
        list.OpenOnPacketHeap();
        t->Draw(list);
        SendRenderLists(list.Close(), nullptr, true);
    }
    static uint32_t Pixel(const RenderedTexture& rt, uint32_t x, uint32_t y) {
        const TexLevelLayout& lv = rt.Env().Layout().level[0];
        return platform::Gs().Memory().ReadPixel(kPsmCt32, rt.TexelAddress() / 256, lv.tbw, x, y);
    }
};

TEST_F(StadiumScreenDrawTest, TheGoalPictureReplacesTheMatchInformation) {
    RenderedTexture rt("scoreboard", 64, 128, kPsmCt32, 0, false);
    Picture("ScrnBackground", 0x80402010u);
    Picture("ScrnGoal", 0x800000F0u);
    Screen screen(&rt, u"Home", u"Away");
    Texture* t = TexManager::GetTexture(rt.TextureId());
    ASSERT_NE(t, nullptr);
    Draw(t);
    ASSERT_TRUE(rt.Drawn());
    EXPECT_EQ(Pixel(rt, 5, 60) & 0xFFFFFF, 0x402010u);
    rt.RequestRedraw();
    Draw(t);
    EXPECT_EQ(Pixel(rt, 5, 60) & 0xFFFFFF, 0x402010u) << "again";
    screen.OnRefereeIncident(RefereeIncidentEvent{0, 0, 7, 10, 0, 0});
    for (int i = 0; i < 17; ++i) screen.Update();
    ASSERT_EQ(screen.Current(), Screen::SCREEN_CONTENT_GOAL);
    EXPECT_FALSE(rt.Drawn());  // asked to draw again
    Draw(t);
    EXPECT_EQ(Pixel(rt, 5, 60) & 0xFFFFFF, 0x0000F0u);
}

// The live content shows the picture the television showed last (the
// view's other buffer, here a red left half and a blue right half) inside
// the screen's border (2 pixels, 7 at the bottom), over the background.
TEST_F(StadiumScreenDrawTest, TheLiveContentShowsTheLastTelevisionPicture) {
    test::InitView();
    View::ms_doubleBufferIndex = 0;
    const View& view = View::m_instance;
    const uint32_t shownBlock = (view.m_page + view.GetSizeInPages()) * 32;
    const uint32_t bw = (view.m_width + 63) / 64;
    for (uint32_t y = 0; y < view.m_height; ++y)
        for (uint32_t x = 0; x < view.m_width; ++x)
            platform::Gs().Memory().WritePixel(kPsmCt32, shownBlock, bw, x, y,
                                               x < view.m_width / 2 ? 0x800000C0u : 0x80C00000u);
    RenderedTexture rt("scoreboard", 64, 128, kPsmCt32, 0, false);
    Picture("ScrnBackground", 0x80102030u);
    Screen screen(&rt, u"Home", u"Away");
    screen.SetNewScreenContent(Screen::SCREEN_CONTENT_LIVE, 8);
    for (int i = 0; i < 17; ++i) screen.Update();
    ASSERT_EQ(screen.Current(), Screen::SCREEN_CONTENT_LIVE);
    Draw(TexManager::GetTexture(rt.TextureId()));
    EXPECT_GT(screen.LastPictureDraws(), 0);
    EXPECT_EQ(Pixel(rt, 10, 20) & 0xFFFFFF, 0x0000C0u);
    EXPECT_EQ(Pixel(rt, 110, 20) & 0xFFFFFF, 0xC00000u);
    EXPECT_EQ(Pixel(rt, 0, 20) & 0xFFFFFF, 0x102030u) << "border";
    EXPECT_EQ(Pixel(rt, 60, 62) & 0xFFFFFF, 0x102030u) << "bottom border";
    // Every frame it is asked again, so the screen keeps up with the picture.
    EXPECT_TRUE(rt.Drawn());
    screen.Update();
    EXPECT_FALSE(rt.Drawn());
}

// With the disc's fonts the panels' text lands inside their bitmaps: the
// home score's white digit shows on the background after a goal (the pen
// and baseline were once given in sixteenths and the text fell outside).
TEST_F(StadiumScreenDrawTest, TheScoreShowsInTheDiscsFont) {
    test::SampleDisc::Mount();
    LoadMenuFonts(0);
    ASSERT_FALSE(FontManager::m_fm.Slot(Screen::kFont).IsEmpty());
    RenderedTexture rt("scoreboard", 64, 128, kPsmCt32, 0, false);
    Picture("ScrnBackground", 0x80102030u);
    Screen screen(&rt, u"Home", u"Away");
    gMatch = FakeMatch();
    gMatch.goals[0] = 1;
    Screen::Sources s;
    s.goals = [](int side) { return gMatch.goals[side]; };
    Screen::SetSources(s);
    screen.OnRefereeIncident(RefereeIncidentEvent{0, 0, 7, 10, 0, 0});
    // The match information again, as a replay's record would put it.
    screen.PlaybackState(nullptr, std::array<uint32_t, 8>{2, 0, 0, 0, 1, 0, 1, 0}.data(), 1.0f, 0.0f);
    EXPECT_EQ(screen.ShownHome(), 1);
    rt.RequestRedraw();
    Draw(TexManager::GetTexture(rt.TextureId()));
    // The home score's panel: (0, 16) to (42, 48); its digit is white.
    int bright = 0;
    for (uint32_t y = 16; y < 48; ++y)
        for (uint32_t x = 0; x < 42; ++x) {
            const uint32_t p = Pixel(rt, x, y);
            if ((p & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && ((p >> 16) & 0xFF) > 0xC0) ++bright;
        }
    EXPECT_GT(bright, 10);
    // The team names' yellow shows along the top.
    int yellow = 0;
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 128; ++x) {
            const uint32_t p = Pixel(rt, x, y);
            if ((p & 0xFF) > 0xA0 && ((p >> 8) & 0xFF) > 0xA0 && ((p >> 16) & 0xFF) < 0x60) ++yellow;
        }
    EXPECT_GT(yellow, 10);
    Screen::SetSources(Screen::Sources());
    FontManager::m_fm.Reset();
}

}  // namespace stadium_screen_entity_test
