// Popups: the question and message dialogs opened from a menu and answered
// with the pad, the window placed under the parent, always-display, and the
// menu's message popup.
#include <gtest/gtest.h>

#include "core/Controller.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"
#include "menu/PopupMenu.h"
#include "menu/graphics/MenuAnim.h"
#include "tests/menu/MenuPads.h"

namespace popup_menu_test {

using Pads = test::MenuPads;

// Menu keeps its streams and queued animations in static members that outlive this fixture's root
// and control. Clear therefore runs on both sides of every test, so that no test starts with menus
// or sounds left over from the one before.
class PopupMenuTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
        Menu::mStaticAnimManager.KillAll();
        MenuCommandSeam::Instance().SetHandler(nullptr);
        MenuCommandSeam::Instance().Clear();
    }
    // A press, then idle frames.
    void Press(uint32_t key, int idle = 4) {
        // The key is down for one frame only. The empty frames after it release the key, so that
        // the same key counts as a new press next time, and give a menu time to finish opening or
        // closing.
        Menu::Process(pads.Frame(key));
        for (int i = 0; i < idle; ++i) Menu::Process(pads.Frame(0));
    }
    Pads pads;
    MenuControl control;
    Menu root{TextID{1}, &control, TrueFunc, nullptr};
};

TEST_F(PopupMenuTest, AQuestionIsAnsweredYesOrNoAndBackDoesNothing) {
    auto* question = new ConfirmPopup(TextID{477}, &control, TrueFunc);
    root.AddItem(question);
    root.SetSelected(question);
    Menu::SetRootMenu(&root);
    // The same popup is opened twice, first to be answered Yes (1) and then No (0). The order
    // matters to the keys below: right moves the choice to 1, and left brings it back to 0 in the
    // second round.
    for (int answer = 1; answer >= 0; --answer) {
        Press(MenuItemControl::MenuKeySelect);
        ASSERT_EQ(Menu::CurrentMenu[0], question);
        // In the second round this shows that reopening has dropped the Yes of the first round,
        // although m_choice still holds it.
        EXPECT_FALSE(question->YesSelected() || question->NoSelected());
        // No back: the question must be answered.
        Press(MenuItemControl::MenuKeyBack);
        EXPECT_EQ(Menu::CurrentMenu[0], question);
        // The choice is kept from the last answer: right to Yes, left back.
        Press(answer == 1 ? MenuItemControl::MenuKeyRight : MenuItemControl::MenuKeyLeft);
        EXPECT_EQ(question->m_choice, answer);
        Press(MenuItemControl::MenuKeyGotoNextMenu);
        EXPECT_EQ(Menu::CurrentMenu[0], &root);
        // The answer is read after the popup has closed and the root is current again, so closing
        // must not clear it.
        EXPECT_EQ(question->YesSelected(), answer == 1);
        EXPECT_EQ(question->NoSelected(), answer == 0);
        EXPECT_EQ(question->m_state, Menu::kClosed);
    }
}

TEST_F(PopupMenuTest, AMessageBoxClosesOnSelectAndOnBack) {
    NonconfirmBoxPopup* box = root.CreateMessagePopup(UnicodeString(), true, false);
    root.AddItem(new DumbItem(TextID{2}, &control, TrueFunc, 0));
    Menu::SetRootMenu(&root);
    ASSERT_EQ(root.GetMessagePopup(), box);
    EXPECT_EQ(box->m_parent, &root);
    // The box hangs under the root without an AddItem call. With m_reposition at 0 it is not moved
    // by its parent's window, unlike the plain popup in
    // EachOpeningAddsTheParentsWindowWhileRepositioning.
    EXPECT_EQ(box->m_reposition, 0);
    for (uint32_t key : {MenuItemControl::MenuKeySelect, MenuItemControl::MenuKeyBack}) {
        root.PostOpen(box, false, false);
        // Key 0 with two idle frames makes three empty frames, which carry out the posted open
        // before the box is expected to be current.
        Press(0, 2);
        ASSERT_EQ(Menu::CurrentMenu[0], box) << key;
        Press(key);
        EXPECT_EQ(Menu::CurrentMenu[0], &root) << key;
        EXPECT_EQ(box->m_state, Menu::kClosed);
    }
}

TEST_F(PopupMenuTest, AMixedCaseMessageIsInCapitalsButTheConsolesName) {
    UnicodeString text;
    text.BuildFromAsciiString("Insert a memory card into your zorvex");
    // The last argument selects the mixed-case treatment, which changes both the stored text and
    // the document name. The console's name is written in small letters in the input and still
    // comes out with a capital first letter.
    NonconfirmBoxPopup* box = root.CreateMessagePopup(text, true, true);
    EXPECT_EQ(box->Message().ToAscii(), "INSERT A MEMORY CARD INTO YOUR Zorvex");
    EXPECT_STREQ(box->m_documentName, "ConfirmPopupWithMixedCase");
    // A plain one keeps the text as it is; the old box goes.
    box = root.CreateMessagePopup(text, true, false);
    EXPECT_EQ(box->Message().ToAscii(), "Insert a memory card into your zorvex");
    EXPECT_STREQ(box->m_documentName, "ConfirmPopup");
}

TEST_F(PopupMenuTest, APopupWithoutPredicateNeverOpens) {
    auto* popup = new PopupMenu(TextID{2}, &control, nullptr);
    root.AddItem(popup);
    root.SetSelected(popup);
    Menu::SetRootMenu(&root);
    Press(MenuItemControl::MenuKeySelect);
    EXPECT_EQ(Menu::CurrentMenu[0], &root);
    // An empty animation list means that no sound was queued either. A null predicate is thus
    // ignored silently, while an item whose predicate returns false answers with the refused
    // sound.
    EXPECT_EQ(Menu::mStaticAnimManager.Count(), 0);
}

TEST_F(PopupMenuTest, EachOpeningAddsTheParentsWindowWhileRepositioning) {
    root.SetWindowXY(0.1f, 0.2f);
    auto* popup = new PopupMenu(TextID{2}, &control, TrueFunc);
    root.AddItem(popup);
    Menu::SetRootMenu(&root);
    for (int opening = 1; opening <= 2; ++opening) {
        // The parent's offset is added to the popup's own position and closing does not take it
        // off again. From 0.125, 0.375 the first opening gives 0.225, 0.575 and the second 0.325,
        // 0.775.
        popup->PrepareToOpen(true);
        EXPECT_NEAR(popup->m_windowX, 0.125f + 0.1f * float(opening), 1e-6f);
        EXPECT_NEAR(popup->m_windowY, 0.375f + 0.2f * float(opening), 1e-6f);
        popup->FinishClose();
    }
}

TEST_F(PopupMenuTest, AlwaysDisplayStaysDrawnUntilItsDelayEnds) {
    auto* popup = new PopupMenu(TextID{2}, &control, TrueFunc);
    root.AddItem(popup);
    Menu::SetRootMenu(&root);
    popup->SetAlwaysDisplay(true);
    popup->SetAlwaysDisplay(true);  // already on: nothing
    EXPECT_EQ(popup->m_reposition, 0);
    // The two entries are the root and the popup. The second SetAlwaysDisplay call must not add
    // the popup again, or the count would be 3.
    EXPECT_EQ(Menu::DisplayListCount(0), 2);
    // Drawn without taking input: the root stays current.
    EXPECT_EQ(Menu::CurrentMenu[0], &root);
    popup->SetAlwaysDisplayOff(30);
    // With a delay of 30 the popup must still be drawn after 29 frames. The three frames that
    // follow bring the total to 32, past the end of the delay, and only then is repositioning
    // switched back on.
    for (int i = 0; i < 29; ++i) Menu::Process(pads.Frame(0));
    EXPECT_TRUE(popup->IsAlwaysDisplayed());
    for (int i = 0; i < 3; ++i) Menu::Process(pads.Frame(0));
    EXPECT_FALSE(popup->IsAlwaysDisplayed());
    EXPECT_EQ(popup->m_reposition, 1);
    EXPECT_EQ(Menu::DisplayListCount(0), 1);
}

}  // namespace popup_menu_test

namespace popup_menu_test {

TEST_F(PopupMenuTest, AnEmbeddedPopupIsDrawnWithItsMenuUntilTheMenuExits) {
    auto* embedded = new PopupMenu(TextID{2}, &control, TrueFunc);
    // This has to be set before AddItem, because adding the popup to its menu is what puts an
    // embedded one on display. The other popup keeps the default and stays hidden.
    embedded->m_detached = 0;
    auto* detached = new PopupMenu(TextID{3}, &control, TrueFunc);
    root.AddItem(embedded);
    root.AddItem(detached);
    EXPECT_TRUE(embedded->IsAlwaysDisplayed());
    EXPECT_FALSE(detached->IsAlwaysDisplayed());
    root.Exit();
    EXPECT_FALSE(embedded->IsAlwaysDisplayed());
}

TEST_F(PopupMenuTest, AnUnavailableSpacerRefusesSelect) {
    DumbItem spacer(TextID{2}, &control, FalseFunc, 0);
    root.AddItem(&spacer);
    // The empty frame comes first so that SELECT in the next one is a new press.
    pads.Frame(0);
    spacer.Execute(pads.Frame(MenuItemControl::MenuKeySelect));
    ASSERT_EQ(Menu::mStaticAnimManager.Count(), 1);
    EXPECT_EQ(dynamic_cast<MenuSFX*>(Menu::mStaticAnimManager.Anims().front())->Type(), MenuItem::kSfxRefused);
    // The spacer is a local variable and the root outlives it, so the root must let go of it
    // before the test returns.
    root.RemoveAllItems();
}

}  // namespace popup_menu_test
