// The menus of a match: which root each type makes, the pause menu's entries
// and keys, quitting and restarting, driven by pad frames without a match.
#include <gtest/gtest.h>

#include "core/Controller.h"
#include "data/MatchData.h"
#include "manage/match/MatchAdmin.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"
#include "menu/MenuSetup.h"
#include "menu/PopupMenu.h"
#include "menu/graphics/MenuAnim.h"
#include "screens/InGameMenuManager.h"
#include "screens/InGameMenus.h"
#include "tests/menu/MenuPads.h"

namespace in_game_menus_test {

// Counts what the in-game menus ask of the program around them, so they can be tested with no
// match running. The fixture installs a host whose callbacks only add to gCalls. A test makes a
// root with InGameMenuManager::CreateMenus, runs frames with keys held through Frames, then reads
// the counts, the manager's state and Menu::CurrentMenu. The manager, the current menus and the
// match data are shared globals, so tests that loop over cases also have to clear or replace what
// the last case left.
struct Calls {
    int closes = 0, plays = 0, frontEnds = 0;
};
Calls gCalls;

class InGameMenusTest : public ::testing::Test {
protected:
    // Match type 1 is the kind whose pause menu has a restart entry, which several tests rely on.
    // The old type is kept for TearDown, since gMatchData is shared with other tests.
    void SetUp() override {
        gCalls = Calls{};
        InGameMenuManager::Host host;
        host.closeMenu = [] { ++gCalls.closes; };
        // Only a request for mode 1 counts as a return to play; for another mode the comparison
        // adds 0.
        host.requestMode = [](int32_t mode) { gCalls.plays += mode == 1; };
        host.requestMenus = [] { ++gCalls.frontEnds; };
        InGameMenuManager::SetHost(host);
        Menu::m_IsOutGame = false;
        m_matchType = gMatchData.matchType;
        gMatchData.matchType = 1;
        PauseMenu::m_HasQuitExhibition = 0;
    }
    // The menus go first, while the host is still in place; then the host is emptied and the saved
    // match type put back. Callbacks left behind would go on counting into gCalls during other
    // tests.
    void TearDown() override {
        gMenuSetup.SetInGameMenu(nullptr);
        InGameMenuManager::Destroy();
        InGameMenuManager::SetHost({});
        Menu::mStaticAnimManager.KillAll();
        MenuCommandSeam::Instance().SetHandler(nullptr);
        gMatchData.matchType = m_matchType;
        Menu::m_IsOutGame = true;
    }
    // Frames as the in-game menus component runs them.
    void Frames(uint32_t held, int idle = 4) {
        Menu::Process(pads.Frame(held));
        // Each Process is followed by FinishFrame, the manager's turn once the menus are done with
        // the frame. A test that left it out would not run the menus as a match does.
        InGameMenuManager::FinishFrame();
        for (int i = 0; i < idle; ++i) {
            Menu::Process(pads.Frame(0));
            InGameMenuManager::FinishFrame();
        }
    }
    // Counts entries from 1, as the list in the pause menu test does, and gives nullptr when the
    // menu has fewer than n.
    static MenuItem* Item(Menu* menu, int n) {
        MenuItem* item = menu->FirstItem();
        for (int i = 1; i < n && item != nullptr; ++i) item = item->m_next;
        return item;
    }
    test::MenuPads pads;
    int32_t m_matchType = 1;
};

TEST_F(InGameMenusTest, EachTypeMakesItsRootAndThePauseMenuIsNotMadeTwice) {
    InGameMenuManager::CreateMenus(InGameMenuManager::kPauseMenu);
    Menu* pause = InGameMenuManager::GetRootMenu();
    ASSERT_NE(pause, nullptr);
    EXPECT_TRUE(IsKindOf(pause, menu_records::PauseMenu));
    InGameMenuManager::CreateMenus(InGameMenuManager::kPauseMenu);
    EXPECT_EQ(InGameMenuManager::GetRootMenu(), pause);
    EXPECT_EQ(Menu::GetRootMenu(), pause);
    const struct {
        int32_t type, made;
        // Type 7 does not keep its own number: the manager reports type 1 afterwards, though with
        // title 1581. It is listed twice, first to replace the root of type 23 and then to find
        // its own root still there.
        TextID title;
    } cases[] = {{3, 3, 651}, {10, 10, 332}, {23, 23, 3}, {7, 1, 1581}, {7, 1, 1581}};
    // Only compared, never followed, so it does not matter whether the menu it points to still
    // exists.
    Menu* last = pause;
    for (const auto& c : cases) {
        InGameMenuManager::CreateMenus(c.type);
        Menu* root = InGameMenuManager::GetRootMenu();
        ASSERT_NE(root, nullptr) << c.type;
        EXPECT_EQ(InGameMenuManager::GetMenuType(), c.made) << c.type;
        EXPECT_EQ(root->m_titleId, c.title) << c.type;
        EXPECT_EQ(Menu::CurrentMenu[0], root) << c.type;
        // The second 7 finds the pause menu current and keeps it.
        if (&c == &cases[4]) {
            EXPECT_EQ(root, last);
        }
        last = root;
    }
}

TEST_F(InGameMenusTest, ThePauseMenusEntriesInOrderWithTheNeverAvailableOnes) {
    for (int32_t kind : {1, 2, 4}) {
        gMatchData.matchType = kind;
        // A pause menu that is already current would be kept, with the entries of the previous
        // kind. Making another type first forces a new one for this match type.
        InGameMenuManager::CreateMenus(InGameMenuManager::kStatsMenu);
        InGameMenuManager::CreateMenus(InGameMenuManager::kPauseMenu);
        auto* pause = static_cast<PauseMenu*>(InGameMenuManager::GetRootMenu());
        // 1 resume, 2 replay, 3 statistics, 4 team management, 5 spacer,
        // 6 controllers, 7 camera, 8 visual, 9 audio, 10 spacer, 11 restart,
        // 12 quit (no restart in kinds 2 to 4).
        const bool restart = kind == 1;
        ASSERT_EQ(pause->ItemCount(), restart ? 12 : 11) << kind;
        const TextID titles[12] = {331, 69, 651, 7, 0, 3, 328, 327, 326, 0, 332, 333};
        // Team management is offered on the running match.
        const bool available[12] = {true, false, false, true, false, true, true, true, false, false, false, true};
        // n counts the menu's entries and t the titles. Without a restart entry t skips index 10,
        // so entry 11 is compared with titles[11], which is 333 for quit.
        for (int n = 1, t = 0; n <= pause->ItemCount(); ++n, ++t) {
            if (!restart && t == 10) ++t;
            MenuItem* item = Item(pause, n);
            // Title 0 marks a spacer, so its place in available is never compared.
            if (titles[t] == 0) continue;
            EXPECT_EQ(item->m_titleId, titles[t]) << kind << " entry " << n;
            EXPECT_EQ(item->IsAvailable(), available[t]) << kind << " entry " << n;
        }
        EXPECT_EQ(pause->m_restartQuestion != nullptr, restart);
        EXPECT_EQ(pause->m_controllerMenu, Item(pause, 6));
        EXPECT_TRUE(IsKindOf(Item(pause, 4), menu_records::TeamManagementTwinMenu));
        EXPECT_TRUE(IsKindOf(Item(pause, 6), menu_records::PadMenu));
        EXPECT_EQ(pause->GetSelected(), pause->FirstItem());
        // The legend is made again on every opening: one Select entry, at
        // the legend's start, however often the menu opens.
        pause->TriggerOpenTransition(true);
        pause->TriggerOpenTransition(true);
        ASSERT_EQ(pause->m_legend.Count(), 1) << kind;
        const MenuGraphic* select = pause->m_legend.FindItem(348);
        ASSERT_NE(select, nullptr);
        EXPECT_EQ(select->m_position.x, MenuGraphicLegend::m_LegendFormat.m_position.x);
        EXPECT_EQ(select->m_position.y, MenuGraphicLegend::m_LegendFormat.m_position.y);
    }
}

// The team-management screen opened from the pause menu closes when the
// pads that played are all gone, and the controller screen follows.
TEST_F(InGameMenusTest, TeamManagementLosingEveryPadOpensTheControllerScreen) {
    // The fixture does not restore the pad's mode or its side, so this test keeps both and puts
    // them back at its end.
    const int32_t mode = gController[0]->Mode();
    gController[0]->SetMode(kControllerModeDigital);
    const int32_t side = gMatchData.GetControllerSide(0);
    // Pad 0 has to belong to a side to count as one that played; otherwise there would be no
    // playing pad to lose.
    gMatchData.SetControllerSide(0, MatchData::kSideHome);
    InGameMenuManager::CreateMenus(InGameMenuManager::kPauseMenu);
    auto* pause = static_cast<PauseMenu*>(InGameMenuManager::GetRootMenu());
    Frames(0);
    pause->SetSelected(Item(pause, 4));
    Frames(MenuItemControl::MenuKeySelect, 30);
    ASSERT_EQ(Menu::CurrentMenu[0], Item(pause, 4));
    // The pad is removed in both places: in the test's own pads, which make the frames, and in
    // gController, which the program reads directly.
    pads.pads[0].SetMode(kControllerModeNone);
    gController[0]->SetMode(kControllerModeNone);
    Frames(0, 30);
    EXPECT_EQ(Menu::CurrentMenu[0], pause->m_controllerMenu);
    // Losing the pad also took it off its side, which is why the saved side has to be written back
    // below.
    EXPECT_EQ(gMatchData.GetControllerSide(0), MatchData::kSideNotPlaying);
    // Empties every stream, so no menu opened here stays current while the pad is put back.
    for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
    gController[0]->SetMode(mode);
    gMatchData.SetControllerSide(0, side);
}

TEST_F(InGameMenusTest, StartResumesWhateverIsSelectedAndSelectOnlyOnResume) {
    InGameMenuManager::CreateMenus(InGameMenuManager::kPauseMenu);
    auto* pause = static_cast<PauseMenu*>(InGameMenuManager::GetRootMenu());
    Frames(0);
    // The first entry, one in the middle and the last, which is quit in match type 1. The host
    // only counts the close request, so the same pause menu serves all three.
    for (int n : {1, 7, 12}) {
        gCalls = Calls{};
        pause->SetSelected(Item(pause, n));
        Frames(MenuItemControl::MenuKeyStart);
        EXPECT_EQ(gCalls.closes, 1) << n;
        EXPECT_EQ(gCalls.plays, 1) << n;
    }
    // Select on the first entry resumes too; on the camera entry it opens
    // the camera screen instead.
    gCalls = Calls{};
    pause->SetSelected(Item(pause, 1));
    Frames(MenuItemControl::MenuKeySelect);
    EXPECT_EQ(gCalls.plays, 1);
    gCalls = Calls{};
    pause->SetSelected(Item(pause, 7));
    Frames(MenuItemControl::MenuKeySelect, 30);
    EXPECT_EQ(gCalls.plays, 0);
    EXPECT_EQ(Menu::CurrentMenu[0], Item(pause, 7));
}

TEST_F(InGameMenusTest, QuittingAskedYesDecidesTheMatchInTheKindsThatNeedItAndLeaves) {
    // Both kinds leave for the front end, but only kind 3 also ends the match: its period becomes
    // kPeriodMatchOver, while kind 1 stays in the first half.
    for (int32_t kind : {1, 3}) {
        gCalls = Calls{};
        gMatchData.matchType = kind;
        // Set on each pass, so a match ended by one kind cannot pass for the result of the next.
        gMatchAdmin.m_periodCode = kPeriodFirstHalf;
        InGameMenuManager::CreateMenus(InGameMenuManager::kStatsMenu);
        InGameMenuManager::CreateMenus(InGameMenuManager::kPauseMenu);
        auto* pause = static_cast<PauseMenu*>(InGameMenuManager::GetRootMenu());
        Frames(0);
        // The answer is written straight into the question instead of being keyed in, and the
        // pause menu acts on it in the single frame that follows.
        pause->m_quitQuestion->m_answered = 1;
        pause->m_quitQuestion->m_choice = 1;
        Frames(0, 0);
        EXPECT_EQ(PauseMenu::m_HasQuitExhibition, 1);
        EXPECT_EQ(gCalls.frontEnds, 1) << kind;
        EXPECT_EQ(gCalls.closes, 1) << kind;
        // The yes must be used up once acted on, or the next frame could quit a second time.
        EXPECT_FALSE(pause->m_quitQuestion->YesSelected());
        EXPECT_EQ(gMatchAdmin.m_periodCode == kPeriodMatchOver, kind == 3) << kind;
    }
}

TEST_F(InGameMenusTest, TheRestartMessageAsksAtOnceAndItsOldRootGoesAfterTheFrame) {
    InGameMenuManager::CreateMenus(InGameMenuManager::kPauseMenu);
    auto* pause = static_cast<PauseMenu*>(InGameMenuManager::GetRootMenu());
    Frames(0);
    ASSERT_NE(pause->m_restartQuestion, nullptr);
    pause->m_restartQuestion->m_answered = 1;
    pause->m_restartQuestion->m_choice = 1;
    // No key is pressed: the message opens, runs its delay and asks.
    for (int i = 0; i < 40 && !InGameMenuManager::IsRestartRequested(); ++i) Frames(0, 0);
    EXPECT_TRUE(InGameMenuManager::IsRestartRequested());
    // With the request made, nothing may still refer to the old menus: no type, no root and no
    // current menu.
    EXPECT_EQ(InGameMenuManager::GetMenuType(), InGameMenuManager::kNoMenu);
    EXPECT_EQ(InGameMenuManager::GetRootMenu(), nullptr);
    EXPECT_EQ(Menu::CurrentMenu[0], nullptr);
    // The request is kept in the manager and would otherwise still stand when the next test
    // begins.
    InGameMenuManager::SetRestartRequested(false);
}

TEST_F(InGameMenusTest, TheEndOfASeasonMatchAsksToPlayAgainOrLeaves) {
    for (int answer : {0, 1}) {
        gCalls = Calls{};
        InGameMenuManager::CreateMenus(InGameMenuManager::kRestartQuestion);
        auto* menu = static_cast<InGameRestartMenu*>(InGameMenuManager::GetRootMenu());
        Frames(0, 30);
        ASSERT_NE(menu->Question(), nullptr);
        // The question has become the current menu without a key being pressed.
        EXPECT_EQ(Menu::CurrentMenu[0], menu->Question());
        // The question starts on no, so answer 0 confirms at once and leaves for the front end,
        // while answer 1 first moves right to yes and asks for a restart.
        if (answer == 1) Frames(MenuItemControl::MenuKeyRight);
        Frames(MenuItemControl::MenuKeyGotoNextMenu, 0);
        // Stops at whichever request comes first, or after 40 frames. The checks below then demand
        // one outcome and the absence of the other.
        for (int i = 0; i < 40 && !InGameMenuManager::IsRestartRequested() && gCalls.frontEnds == 0; ++i)
            Frames(0, 0);
        EXPECT_EQ(gCalls.frontEnds, answer == 0 ? 1 : 0) << answer;
        EXPECT_EQ(InGameMenuManager::IsRestartRequested(), answer == 1) << answer;
        InGameMenuManager::SetRestartRequested(false);
    }
}

}  // namespace in_game_menus_test
