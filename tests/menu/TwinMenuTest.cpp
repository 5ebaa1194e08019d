// Twin menus: each half takes the first pad of its side, a side without a
// pad counts as confirmed, and Back on a confirmed half opens it again.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Controller.h"
#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "manage/match/MatchManager.h"
#include "manage/season/SeasonStatistics.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"
#include "menu/PopupMenu.h"
#include "menu/TwinMenu.h"
#include "screens/TeamManagementMenu.h"

namespace twin_menu_test {

// The control is declared first because the menus take its address while they are constructed. The
// halves are linked in the constructor body, when both exist.
struct Twins {
    MenuControl control;
    TwinMenu twin{TextID{7}, &control, TrueFunc, nullptr};
    Menu left{TextID{0}, &control, TrueFunc, nullptr};
    Menu right{TextID{0}, &control, TrueFunc, nullptr};
    Twins() { twin.SetTwins(&left, &right); }
};

// Pad sides, menu streams and the animation manager are static state shared by all tests. Side 0
// feeds the left half and side 2 the right; side 1 belongs to neither, so both SetUp and TearDown
// park every pad there.
class TwinMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int pad = 0; pad < kControllerCount; ++pad) gMatchData.SetControllerSide(pad, 1);
        Menu::m_IsOutGame = true;
    }
    void TearDown() override {
        for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
        Menu::mStaticAnimManager.KillAll();
        for (int pad = 0; pad < kControllerCount; ++pad) gMatchData.SetControllerSide(pad, 1);
    }
};

TEST_F(TwinMenuTest, EachHalfTakesTheFirstPadOfItsSide) {
    // Pads that a case doesn't list stay on side 1. The second case crosses the pads, so the pad
    // number alone cannot decide the half; the third leaves the right half without one.
    struct Case {
        std::vector<std::pair<int, int>> sides;  // pad, side
        int leftPad, rightPad;                   // -1: not editable
    };
    const std::vector<Case> cases = {
        {{{0, 0}, {1, 2}}, 0, 1},
        {{{0, 2}, {3, 0}}, 3, 0},
        {{{0, 0}}, 0, -1},
    };
    for (const Case& c : cases) {
        for (int pad = 0; pad < kControllerCount; ++pad) gMatchData.SetControllerSide(pad, 1);
        for (auto [pad, side] : c.sides) gMatchData.SetControllerSide(pad, side);
        // Built anew for each case, so no confirmation carries over. The sides are set before
        // Reset, which gives the halves their pads.
        Twins t;
        t.twin.Reset();
        EXPECT_EQ(t.left.m_stream, 1);
        EXPECT_EQ(t.right.m_stream, 2);
        for (int half = 0; half < 2; ++half) {
            Menu& m = half == 0 ? t.left : t.right;
            const int pad = half == 0 ? c.leftPad : c.rightPad;
            EXPECT_EQ(m.IsEditable(), pad >= 0) << half;
            if (pad >= 0) {
                EXPECT_EQ(m.GetControllerID(), pad) << half;
            }
            // A side without a pad has nobody to confirm.
            EXPECT_EQ(t.twin.IsOkConfirmed(unsigned(half)), pad < 0) << half;
        }
    }
}

TEST_F(TwinMenuTest, BackOnAConfirmedHalfOpensItAgain) {
    gMatchData.SetControllerSide(0, 0);
    gMatchData.SetControllerSide(1, 2);
    Twins t;
    Menu::SetRootMenu(&t.twin);
    t.twin.Reset();
    // Sets by hand what a confirmation leaves behind: the flag set and the half locked. It comes
    // after Reset so that Reset cannot undo it.
    t.twin.SetOkConfirmed(0, true);
    t.left.SetEditable(false);
    Controller pads[kControllerCount];
    Controller* slots[kControllerCount];
    for (int i = 0; i < kControllerCount; ++i) {
        pads[i].Reset();
        pads[i].SetMode(kControllerModeDigital);
        slots[i] = &pads[i];
    }
    // The held keys are set between BeginFrame and EndFrame. Only pad 0, the left half's pad,
    // holds Back.
    for (Controller& pad : pads) {
        pad.BeginFrame();
        pad.SetHeld(&pad == &pads[0] ? uint16_t(MenuItemControl::MenuKeyBack) : 0);
        pad.EndFrame();
    }
    // Puts the menu straight into its open state with no delay left, so the single ProcessMenu
    // call below acts on the press.
    t.twin.m_processDelay = 0;
    t.twin.m_state = Menu::kOpen;
    t.twin.ProcessMenu(slots);
    EXPECT_FALSE(t.twin.IsOkConfirmed(0));
    EXPECT_TRUE(t.left.IsEditable());
}

// The ready line of a team-management half whose starter is injured opens
// the half's invalid-team message and leaves the side unconfirmed; once the
// starter is fit the same press confirms the side and locks the half.
TEST_F(TwinMenuTest, TheReadyLineOfATeamThatCannotPlayOpensItsMessage) {
    gMatchData.SetControllerSide(0, 0);
    // Kept for the last line of the test, since the fixture does not restore this global.
    const int32_t starters = gMatchData.startingPlayers;
    gMatchData.startingPlayers = 11;
    auto data = std::make_unique<StaticTeamData>();
    // Slots 0 to 15 hold players 500 to 515 and the rest are empty (-1). Player 503 is therefore
    // in slot 3, among the 11 starters.
    for (int i = 0; i < kNumSquadSlots; ++i) data->players[i].playerId = int16_t(i < 16 ? 500 + i : -1);
    TeamManager team(0);
    // The manager gets a plain pointer; data keeps ownership and, being declared first, outlives
    // the team.
    team.SetTeam(data.get());

    MenuControl control;
    TwinMenu twin(TextID{7}, &control, TrueFunc, nullptr);
    TeamManagementMenu left(TextID{0}, &control, TrueFunc), right(TextID{0}, &control, TrueFunc);
    twin.SetTwins(&left, &right);
    left.SetTeamManager(&team);
    UnicodeString label;
    label.BuildFromAsciiString("Ready");
    auto* ready = new TwinConfirmItem(label, &control, TrueFunc, nullptr, 0, &twin);
    left.AddItem(ready);
    twin.Reset();
    // The presses below come from pad 0, so the test makes sense only if the left half listens to
    // it.
    ASSERT_EQ(left.GetControllerID(), 0);

    Controller pads[kControllerCount];
    Controller* slots[kControllerCount];
    for (int i = 0; i < kControllerCount; ++i) {
        pads[i].Reset();
        pads[i].SetMode(kControllerModeDigital);
        slots[i] = &pads[i];
    }
    // Plays one frame of pad 0 and runs the item directly, without going through the twin menu's
    // ProcessMenu.
    auto press = [&](uint16_t held) {
        pads[0].BeginFrame();
        pads[0].SetHeld(held);
        pads[0].EndFrame();
        ready->Execute(slots);
    };
    // Injures the starter in slot 3, which is enough to make the team unable to play.
    gSeasonStatistics.AddInjury(503, 1);
    press(uint16_t(MenuItemControl::MenuKeySelect));
    EXPECT_FALSE(twin.IsOkConfirmed(0));
    EXPECT_TRUE(left.IsEditable());
    ASSERT_NE(left.InvalidTeamPopup(), nullptr);
    EXPECT_TRUE(IsKindOf(left.InvalidTeamPopup(), NonconfirmBoxPopup::m_Info));
    EXPECT_EQ(left.InvalidTeamPopup()->m_titleId, TeamManagementMenu::kInvalidTeamText);

    // Makes the starter fit again and also takes the entry out of the global statistics for later
    // tests.
    gSeasonStatistics.RemoveInjury(503);
    // A frame with nothing held, so that the next Select is a new press and not the earlier one
    // still held down.
    press(0);
    press(uint16_t(MenuItemControl::MenuKeySelect));
    EXPECT_TRUE(twin.IsOkConfirmed(0));
    EXPECT_FALSE(left.IsEditable());

    // Runs while the menus still exist; TearDown comes only after these locals are destroyed.
    Menu::mStaticAnimManager.KillAll();
    gMatchData.startingPlayers = starters;
}

}  // namespace twin_menu_test
