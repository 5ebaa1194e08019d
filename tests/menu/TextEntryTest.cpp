// Text entry: one field's edits in the caller's array, the on-screen
// keyboard's grid moves and pages, the characters a USB keyboard may type,
// cancel, validation, and the keyboard pages of the layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Keyboard.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"
#include "menu/TextEntry.h"
#include "menu/graphics/MenuAnim.h"
#include "platform/UsbKeyboard.h"
#include "tests/menu/MenuPads.h"

namespace text_entry_test {

// Reads up to the closing zero and narrows each unit to a char, so it suits plain ASCII texts;
// codes such as 0xE9 are compared in the array itself.
std::string Ascii(const uint16_t* text) {
    std::string s;
    for (; *text != 0; ++text) s.push_back(char(*text));
    return s;
}

// The caller's array needs room for the text and its closing zero. The step through uint8_t keeps
// a char above 127 from being sign-extended into a different 16-bit code.
void Set(uint16_t* target, const char* text) {
    for (; *text != 0; ++text) *target++ = uint16_t(uint8_t(*text));
    *target = 0;
}

// The sounds queued since the last call.
std::vector<int> Sounds() {
    // Reading empties the queue: KillAll drops every waiting animation, not only the sounds, so a
    // second call reports just what was queued in between.
    std::vector<int> out;
    for (MenuAnim* anim : Menu::mStaticAnimManager.Anims())
        if (auto* sound = dynamic_cast<MenuSFX*>(anim)) out.push_back(sound->Type());
    Menu::mStaticAnimManager.KillAll();
    return out;
}

TEST(TextEntry, AFieldHoldsOneCharacterLessThanItsRoom) {
    uint16_t target[9] = {};
    TextEntry field;
    field.SetMaxLength(9);
    field.SetString(target);
    // Room for 9 means eight characters and the closing zero: "a" to "h" fit and "i" is refused.
    // The field edits the caller's array in place and keeps its own displayed text in step.
    for (char c = 'a'; c < 'i'; ++c) EXPECT_TRUE(field.AddChar(uint8_t(c), 0));
    EXPECT_FALSE(field.AddChar('i', 0));
    EXPECT_EQ(Ascii(target), "abcdefgh");
    EXPECT_EQ(field.m_text.m_text.ToAscii(), "abcdefgh");
    // Never set: every character refused.
    uint16_t other[4] = {};
    TextEntry unset;
    unset.SetString(other);
    EXPECT_FALSE(unset.AddChar('a', 0));
}

TEST(TextEntry, DeleteTakesTheCharacterBeforeTheCursor) {
    uint16_t target[16];
    Set(target, "Orla");
    TextEntry field;
    field.SetMaxLength(16);
    field.SetString(target);
    // SetString takes over the text already in the array and puts the cursor after its last
    // character.
    EXPECT_EQ(field.m_cursor, 4);
    field.m_cursor = 0;
    EXPECT_FALSE(field.DelChar());
    // Between "r" and "l": deleting takes the "r" and moves the cursor back to 1, so the next
    // character goes in after the "O" and the length is 4 again.
    field.m_cursor = 2;
    EXPECT_TRUE(field.DelChar());
    EXPECT_EQ(Ascii(target), "Ola");
    EXPECT_EQ(field.m_cursor, 1);
    EXPECT_TRUE(field.AddChar(0xE9, 0));  // é in the middle
    EXPECT_EQ(target[1], 0xE9);
    EXPECT_EQ(field.m_length, 4);
}

TEST(TextEntry, TheLayoutsGiveTheirPages) {
    UnicodeString pages[TextEntryPopupMenu::kPages];
    TextEntryPopupMenu::LayoutPages(6, pages);
    EXPECT_EQ(pages[0].ToAscii(), "1234567890AZERTYUIOPQSDFGHJKLMWXCVBN?,.@");
    TextEntryPopupMenu::LayoutPages(7, pages);
    EXPECT_EQ(pages[1].ToAscii(), "1234567890qwertzuiopasdfghjkl@yxcvbnm,.?");
    TextEntryPopupMenu::LayoutPages(4, pages);
    EXPECT_EQ(pages[0].ToAscii(), "1234567890QWERTYUIOPASDFGHJKL@ZXCVBNM,.?");
    // Forty characters fill four rows of ten keys. The grid finds a key by row x 10 + column, so a
    // shorter page would leave keys without a character.
    for (int p = 0; p < TextEntryPopupMenu::kPages; ++p) EXPECT_EQ(pages[p].GetLength(), 40) << p;
    // Kept: 0xDF and 0xDE sit just before each accented page's last key.
    EXPECT_EQ(pages[2].At(38), 0xDF);
    EXPECT_EQ(pages[2].At(39), 0xDD);
    EXPECT_EQ(pages[3].At(38), 0xDE);
    EXPECT_EQ(pages[4].At(2), 0xA3);
}

// Drives a keyboard popup directly, without opening it through the menu streams. The popup edits
// the fixture's two arrays in place and reports its outcome through status; each test chooses the
// pages and fields with Build.
class TextEntryPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        Menu::mStaticAnimManager.KillAll();
        Set(first, "Mira");
        Set(second, "Quill");
    }
    void TearDown() override {
        for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
        Menu::mStaticAnimManager.KillAll();
    }
    // A keyboard set up with one or two fields, as its screen would.
    void Build(bool lower, bool accents, bool symbols, bool twoFields = false) {
        // Replaces the popup of an earlier round, so a loop can build one for each case. The
        // fields and the allowed pages are given before Setup, and the texts the arrays hold at
        // this point are the ones a cancel puts back.
        popup = std::make_unique<TextEntryPopupMenu>(TextID{1303}, &control, TrueFunc, &status);
        popup->SetString(first, 0);
        popup->SetStringLen(16, 0);
        if (twoFields) {
            popup->SetString(second, 1);
            popup->SetStringLen(16, 1);
        }
        popup->SetAllowedPages(lower, accents, symbols);
        popup->Setup();
        // Nothing opens the popup here, so it is marked open by hand and its delay cleared;
        // otherwise the first key frames might not be handled.
        popup->m_state = Menu::kOpen;
        popup->m_processDelay = 0;
        // Drops the sounds queued during setup, so a test sees only those of its own presses.
        Sounds();
    }
    // Goes straight to the popup's own processing, so keys reach it whatever menu is current. The
    // second frame lets the key go.
    void Press(uint32_t key) {
        popup->ProcessMenu(pads.Frame(key));
        popup->ProcessMenu(pads.Frame(0));
    }
    test::MenuPads pads;
    TextEntryKeyControl control;
    std::unique_ptr<TextEntryPopupMenu> popup;
    int32_t status = 0;
    uint16_t first[16] = {};
    uint16_t second[16] = {};
};

TEST_F(TextEntryPopupTest, TheGridMovesAroundTheSpecialKeys) {
    Build(true, true, true);
    const auto focus = [&] { return popup->GetSelected(); };
    EXPECT_EQ(focus(), popup->m_keys[0][10]) << "row 1, column 0";
    // The special key is a pointer to member because the keys belong to the popup built for the
    // test; null stands for an ordinary key, looked up by row and column.
    struct Step {
        uint32_t key;
        DumbItem* TextEntryPopupMenu::*special;
        int row, column;
    };
    popup->m_row = 0;
    popup->m_column = 0;
    // Rows 0 to 3 and columns 0 to 9 are characters, column 10 holds delete and done, and row 4 is
    // the space key. Done covers rows 1 and 2: it is entered at row 1 from the left and at row 2
    // from the space key, and up from it leads to delete at row 0. The space row keeps the column,
    // so up returns to the column it was entered from.
    const Step steps[] = {
        {MenuItemControl::MenuKeyLeft, &TextEntryPopupMenu::m_deleteKey, 0, 10},
        {MenuItemControl::MenuKeyRight, nullptr, 0, 0},
        {MenuItemControl::MenuKeyUp, &TextEntryPopupMenu::m_spaceKey, 4, 0},
        {MenuItemControl::MenuKeyDown, nullptr, 0, 0},
        {MenuItemControl::MenuKeyUp, &TextEntryPopupMenu::m_spaceKey, 4, 0},
        {MenuItemControl::MenuKeyUp, nullptr, 3, 0},
        {MenuItemControl::MenuKeyDown, &TextEntryPopupMenu::m_spaceKey, 4, 0},
        {MenuItemControl::MenuKeyLeft, &TextEntryPopupMenu::m_spaceKey, 4, 0},  // refused
        {MenuItemControl::MenuKeyDown, nullptr, 0, 0},
        {MenuItemControl::MenuKeyDown, nullptr, 1, 0},
        {MenuItemControl::MenuKeyLeft, &TextEntryPopupMenu::m_doneKey, 1, 10},
        {MenuItemControl::MenuKeyDown, &TextEntryPopupMenu::m_spaceKey, 4, 10},
        {MenuItemControl::MenuKeyUp, &TextEntryPopupMenu::m_doneKey, 2, 10},
        {MenuItemControl::MenuKeyUp, &TextEntryPopupMenu::m_deleteKey, 0, 10},
        {MenuItemControl::MenuKeyDown, &TextEntryPopupMenu::m_doneKey, 2, 10},
    };
    int n = 0;
    for (const Step& s : steps) {
        Press(s.key);
        EXPECT_EQ(popup->m_row, s.row) << "step " << n;
        EXPECT_EQ(popup->m_column, s.column) << "step " << n;
        MenuItem* expected = s.special != nullptr ? popup.get()->*s.special
                                                  : popup->m_keys[0][s.row * 10 + s.column];
        EXPECT_EQ(focus(), expected) << "step " << n;
        ++n;
    }
    const std::vector<int> sounds = Sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), 3), sounds.end()) << "left on the space row";
}

TEST_F(TextEntryPopupTest, PagesCycleOverTheAllowedOnes) {
    // The page is its fixed number; the frame is its place among the allowed pages. With symbols
    // alone page 4 has frame 1. Page 3 needs lower case as well as accents, so accents alone go
    // from page 2 back to 0.
    struct Case {
        bool lower, accents, symbols;
        std::vector<int> pages, frames;
    };
    const Case cases[] = {
        {false, false, false, {0, 0}, {0, 0}},
        {false, false, true, {4, 0, 4}, {1, 0, 1}},
        {true, true, true, {1, 2, 3, 4, 0}, {1, 2, 3, 4, 0}},
        {false, true, false, {2, 0}, {1, 0}},
    };
    for (const Case& c : cases) {
        Build(c.lower, c.accents, c.symbols);
        for (size_t i = 0; i < c.pages.size(); ++i) {
            Press(MenuItemControl::MenuKeyCycleAlphabet);
            EXPECT_EQ(popup->m_page, c.pages[i]) << i;
            EXPECT_EQ(popup->m_tabFrame, c.frames[i]) << i;
        }
    }
}

TEST_F(TextEntryPopupTest, KeysTypeIntoTheFieldAndCancelPutsTheTextBack) {
    for (bool clear : {false, true}) {
        // The round before left the arrays restored or emptied, so both are filled again before
        // Build saves them.
        Set(first, "Mira");
        Set(second, "Quill");
        Build(true, false, false, true);
        popup->SetClearOnCancel(clear);
        // Row 1 column 0 is Q on a QWERTY page: select it, then square adds a
        // space and circle deletes it; R1 goes to the second field.
        Press(MenuItemControl::MenuKeySelect);
        EXPECT_EQ(Ascii(first), "MiraQ");
        Press(MenuItemControl::MenuKeySpecialFunction2);
        Press(MenuItemControl::MenuKeySpecialFunction);
        EXPECT_EQ(Ascii(first), "MiraQ");
        Press(MenuItemControl::MenuKeyCycleName);
        Press(MenuItemControl::MenuKeySpecialFunction);
        EXPECT_EQ(Ascii(second), "Quil");
        Press(MenuItemControl::MenuKeyBack);
        EXPECT_EQ(status, TextEntryPopupMenu::kCancelled);
        // Cancel acts on both fields, though only the second was being edited at the end: each
        // gets its saved text back, or is emptied when clearing is asked for.
        EXPECT_EQ(Ascii(first), clear ? "" : "Mira");
        EXPECT_EQ(Ascii(second), clear ? "" : "Quill");
    }
}

TEST_F(TextEntryPopupTest, ARejectedNameShowsTheValidationText) {
    Build(true, false, false);
    static int calls = 0;
    calls = 0;
    popup->SetValidation([](TextEntryPopupMenu*, int field, uint16_t*) -> TextID {
        ++calls;
        // A text id refuses the name and is the message shown; -1 accepts it.
        return field == 0 ? 1000 : -1;
    });
    // The refusal's message appears on the parent, so the popup needs one. The host is a local
    // that goes before the popup does, which is why the parent is set back to null at the end.
    Menu host(TextID{1}, &control, TrueFunc, nullptr);
    popup->SetParent(&host);
    // Row 1, column 0: left to the done key.
    Press(MenuItemControl::MenuKeyLeft);
    ASSERT_EQ(popup->GetSelected(), popup->m_doneKey);
    Press(MenuItemControl::MenuKeySelect);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(status, TextEntryPopupMenu::kEditing);
    ASSERT_NE(host.GetMessagePopup(), nullptr);
    EXPECT_EQ(host.GetMessagePopup()->Message().ToAscii(), GetText(1000).ToAscii());
    popup->SetValidation(nullptr);
    Press(MenuItemControl::MenuKeySelect);
    EXPECT_EQ(status, TextEntryPopupMenu::kDone);
    popup->SetParent(nullptr);
    Menu::mStaticAnimManager.KillAll();
}

TEST_F(TextEntryPopupTest, TheUsbKeyboardTypesOnlyAllowedCharacters) {
    USBKeyboard keyboard;
    platform::HostKeyboard& k = platform::GetHostKeyboard();
    k.Reset();
    k.SetPlugged(true);
    Set(first, "");
    Build(false, false, false);
    bool edited = false;
    popup->SetEditedFlag(&edited);
    // Typed keys wait until Update. The "a" and "b" become capitals and the tilde is dropped,
    // giving "AB"; left puts the cursor between them and backspace takes the "A".
    k.TypeText("a~b");
    k.PressKey(kKbdUsageLeft, 0);
    k.PressKey(kKbdUsageBackspace, 0);
    keyboard.Update();
    EXPECT_EQ(Ascii(first), "B") << "capitals only, no tilde; the A deleted from before the cursor";
    EXPECT_TRUE(edited);
    k.PressKey(kKbdUsageEnter, 0);
    keyboard.Update();
    EXPECT_EQ(status, TextEntryPopupMenu::kDone);
    // Reset by hand, so the cancelled result below can only come from the Escape key.
    status = 0;
    k.PressKey(kKbdUsageEscape, 0);
    keyboard.Update();
    EXPECT_EQ(status, TextEntryPopupMenu::kCancelled);
    EXPECT_EQ(Ascii(first), "") << "the saved text";
    // Keys that reach no keyboard popup are dropped.
    popup.reset();
    k.TypeText("zz");
    keyboard.Update();
    EXPECT_EQ(k.Pending(), 0u);
    k.Reset();
}

TEST_F(TextEntryPopupTest, TheAllowedCharactersFollowThePages) {
    struct Case {
        bool lower, accents, symbols;
        size_t count;
    };
    // Each with the space.
    const Case cases[] = {{true, true, true, 155},  {false, true, true, 101}, {true, false, true, 85},
                          {false, false, true, 59}, {true, false, false, 67}, {false, false, false, 41}};
    // Each character counts once, however many pages show it. The capitals page has 40, and the
    // space makes 41. Lower case adds 26 letters for 67, since digits and signs are already in;
    // symbols add 18 for 59, and both together give 85.
    for (const Case& c : cases) {
        Build(c.lower, c.accents, c.symbols);
        EXPECT_EQ(popup->m_allowedChars.GetLength(), c.count) << c.lower << c.accents << c.symbols;
    }
}

TEST_F(TextEntryPopupTest, ExitTellsWhetherASavedTextChanged) {
    struct Case {
        const char* before;
        const char* after;
        bool changed;
    };
    // Only Mira to Mora counts as a change. Cutting the name to "Mi", filling a field that was
    // empty and leaving it alone all keep the flag at 0.
    const Case cases[] = {{"Mira", "Mora", true}, {"Mira", "Mi", false}, {"", "New", false}, {"Mira", "Mira", false}};
    for (const Case& c : cases) {
        Set(first, c.before);
        Build(true, false, false);
        uint8_t changed = 0;
        popup->SetChangedFlag(&changed);
        // Written into the array behind the popup's back: Exit compares what the array holds now
        // with the text saved earlier, not the keys that were typed.
        Set(first, c.after);
        popup->Exit();
        EXPECT_EQ(changed != 0, c.changed) << c.before << " -> " << c.after;
    }
}

}  // namespace text_entry_test
