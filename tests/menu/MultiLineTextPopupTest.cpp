// The multi-line text popup: word wrap in a box (long words split, line
// feeds, the spaces after a wrap), the cursor by line and the edit buttons,
// in a font whose every character is 10 pixels wide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Controller.h"
#include "menu/MultiLineEditableTextPopupMenu.h"
#include "menu/graphics/MenuAnim.h"
#include "menu/text/Fonts.h"
#include "tests/menu/BoxFont.h"
#include "tests/menu/MenuPads.h"

namespace multi_line_text_popup_test {

class MultiLineTextPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::SetBoxFontScreen();
        font = test::BoxFont();
        FontManager::m_fm.LoadFontData(2, "box.fnt", font.data(), font.size(), kFontColour, false);
        popup.m_textFormat.m_font = 2;
        popup.m_state = Menu::kOpen;
        popup.m_processDelay = 0;
    }
    void TearDown() override {
        FontManager::m_fm.Reset();
        Menu::mStaticAnimManager.KillAll();
    }
    // A box `chars` characters wide (and a half, so that `chars` fit).
    void Box(float chars) {
        MenuString measured(Ascii("aaaaaaaaaa"));
        measured.Format(popup.m_textFormat);
        measured.Setup();
        popup.m_boxWidth = measured.Width() / 10.0f * (chars + 0.5f);
    }
    static UnicodeString Ascii(const char* s) {
        UnicodeString u;
        u.BuildFromAsciiString(s);
        return u;
    }
    std::vector<std::string> Lines() {
        popup.FormatString();
        std::vector<std::string> out;
        for (auto& line : popup.m_lines) out.push_back(line->m_text.ToAscii());
        return out;
    }
    void Press(uint32_t key) {
        popup.ProcessMenu(pads.Frame(key));
        popup.ProcessMenu(pads.Frame(0));
    }
    std::vector<uint8_t> font;
    test::MenuPads pads;
    MenuControl control;
    MultiLineEditableTextPopupMenuWithCursor popup{TextID{1303}, &control, TrueFunc, nullptr, nullptr};
};

TEST_F(MultiLineTextPopupTest, WordsWrapAndLongWordsSplit) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one two three", {"one ", "two ", "three"}},
        {"ab cd ef", {"ab cd ", "ef"}},
        // Wider than the box: split at the last character that fits.
        {"abcdefghijklm xy", {"abcdef", "ghijkl", "m xy"}},
        // A line feed ends a line; two leave an empty one.
        {"ab\n\ncd", {"ab\n", "\n", "cd"}},
    };
    Box(6);
    for (const Case& c : cases) {
        popup.SetString(Ascii(c.text));
        EXPECT_EQ(Lines(), c.lines) << c.text;
        EXPECT_EQ(popup.m_lineStarts.back(), int(popup.Text().GetLength()));
    }
}

TEST_F(MultiLineTextPopupTest, TheCursorMovesByLine) {
    Box(6);
    popup.SetString(Ascii("abcd efgh ij"));
    popup.SetLinearCursorPos(12);
    popup.DisplayMenu();
    EXPECT_EQ(popup.LineCount(), 3);
    EXPECT_EQ(popup.m_cursorLine, 2);
    popup.CursorDown();
    EXPECT_EQ(popup.m_cursorPos, 12) << "down on the last line stays at the end";
    popup.m_cursorX = popup.m_cursorPlaceX;
    popup.CursorUp();
    EXPECT_EQ(popup.m_cursorLine, 1);
    EXPECT_EQ(popup.m_cursorPos, 7) << "two characters in, as on the line below";
    popup.CursorUp();
    popup.CursorUp();
    EXPECT_EQ(popup.m_cursorPos, 2);
}

TEST_F(MultiLineTextPopupTest, ButtonsEditTheText) {
    Box(6);
    popup.SetString(UnicodeString());
    for (int i = 0; i < 3; ++i) Press(kPadCross);
    EXPECT_EQ(popup.Text().ToAscii(), "xxx");
    EXPECT_EQ(popup.m_cursorPos, 3);
    Press(MenuItemControl::MenuKeyLeft);
    Press(kPadSquare);
    EXPECT_EQ(popup.Text().ToAscii(), "xx\nx");
    Press(kPadCircle);
    Press(kPadCircle);
    EXPECT_EQ(popup.Text().ToAscii(), "xx");
    EXPECT_EQ(popup.m_cursorPos, 1);
    Press(MenuItemControl::MenuKeyPageSearchUp);
    EXPECT_EQ(popup.Text().ToAscii(), "x x");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"x x"}));
}

TEST_F(MultiLineTextPopupTest, VeryLongTextsStopAtAThousandLines) {
    Box(6);
    std::string text;
    for (int i = 0; i < 2100; ++i) text += "word ";  // past the word search's reach
    popup.SetString(Ascii(text.c_str()));
    popup.FormatString();
    EXPECT_EQ(popup.LineCount(), MultiLineEditableTextPopupMenuWithCursor::kMaxLines);
}

}  // namespace multi_line_text_popup_test
