// The text box: texts word-wrapped into its width, line feeds, words wider
// than the box, the shown lines' window and the vertical alignment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Xml.h"
#include "menu/graphics/MenuString.h"
#include "menu/text/Fonts.h"
#include "screens/TextBox.h"
#include "tests/menu/BoxFont.h"
#include "tests/core/ArenaScratch.h"
#include "tools/xmlc/XmlCompiler.h"

namespace text_box_test {

// Every glyph 8 x 8 pixels a 10-pixel step apart.
UnicodeString Text(const char* s) {
    UnicodeString u;
    u.BuildFromAsciiString(s);
    return u;
}

class TextBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::SetBoxFontScreen();
        font = test::BoxFont();
        FontManager::m_fm.LoadFontData(2, "box.fnt", font.data(), font.size(), kFontColour, false);
    }
    void TearDown() override { FontManager::m_fm.Reset(); }
    // A box `pixels` wide from x 0.1, lines 0.05 apart, aligned at the top.
    void Shape(TextBox& box, float pixels) {
        box.SetDocument(nullptr);
        box.m_template.SetPosition(0.1f, 0.2f);
        box.m_end = {0.1f + pixels / 640.0f, 0.6f, 0.5f, 1.0f};
        box.m_spacing = 0.05f;
        box.m_verticalAlignment = TextBox::kTop;
    }
    static std::vector<std::string> Lines(const TextBox& box) {
        std::vector<std::string> lines;
        for (int i = 0; i < box.LineCount(); ++i) lines.push_back(box.Line(i).m_text.ToAscii());
        return lines;
    }
    std::vector<uint8_t> font;
};

TEST_F(TextBoxTest, TextsWrapAtWordsAndLineFeedsAndEndWithAnEmptyLine) {
    struct Case {
        const char* text;
        float pixels;
        std::vector<std::string> lines;
    } cases[] = {
        {"Hello", 300.0f, {"Hello", ""}},
        // Two words a line.
        {"aa bb cc", 60.0f, {"aa bb", "cc", ""}},
        {"ab\ncd", 300.0f, {"ab", "cd", ""}},
        // A word wider than the box is broken at the longest part that fits.
        {"abcdefghij", 45.0f, {"abcd", "efgh", "ij", ""}},
        // A box narrower than one character: each goes alone on its line.
        {"ab c", 5.0f, {"a", "b", "c", ""}},
    };
    for (const Case& c : cases) {
        TextBox box;
        Shape(box, c.pixels);
        const UnicodeString text = Text(c.text);
        box.AddString(text);
        box.Setup();
        EXPECT_EQ(Lines(box), c.lines) << c.text;
    }
}

TEST_F(TextBoxTest, TwoTextsAndATextPastTheBufferAreLaidOut) {
    TextBox box;
    Shape(box, 300.0f);
    const UnicodeString first = Text("one"), second = Text("two");
    box.AddString(first);
    box.AddString(second);
    box.Setup();
    EXPECT_EQ(Lines(box), (std::vector<std::string>{"one", "", "two", ""}));
    // Longer than the buffer: cut, never written past it.
    box.Reset();
    Shape(box, 300.0f);
    std::string longText;
    for (int i = 0; i < 300; ++i) longText += "word ";
    const UnicodeString big = Text(longText.c_str());
    box.AddString(big);
    box.Setup();
    EXPECT_GT(box.LineCount(), 10);
}

TEST_F(TextBoxTest, TheWindowOfLinesAndTheVerticalAlignment) {
    TextBox box;
    Shape(box, 60.0f);
    const UnicodeString text = Text("aa bb cc");
    box.AddString(text);
    box.m_firstLine = 1;
    box.m_lineLimit = 2;
    box.Setup();
    // Lines 2 and 3 ("cc" and the empty one) at rows 0 and 1.
    ASSERT_EQ(box.AlphaList().Count(), 2);
    EXPECT_FLOAT_EQ(box.Line(1).m_position.y, 0.2f);
    EXPECT_FLOAT_EQ(box.Line(2).m_position.y, 0.25f);
    // Three lines centred in a box 0.4 high: down by (0.4 - 2 x 0.05) / 2.
    box.Reset();
    Shape(box, 60.0f);
    box.m_verticalAlignment = TextBox::kCentre;
    box.AddString(text);
    box.m_firstLine = 0;
    box.m_lineLimit = -1;
    box.Setup();
    ASSERT_EQ(box.LineCount(), 3);
    EXPECT_NEAR(box.Line(0).m_position.y, 0.2f + 0.15f, 1e-6f);
    EXPECT_NEAR(box.Line(2).m_position.y, 0.3f + 0.15f, 1e-6f);
}

TEST_F(TextBoxTest, TheLookPlacesTheBoxAndCentresWithoutVerticalJust) {
    for (const char* just : {"", "<VERTICAL_JUST><CUSTOM>T</CUSTOM></VERTICAL_JUST>",
                             "<VERTICAL_JUST><CUSTOM>B</CUSTOM></VERTICAL_JUST>", "<VERTICAL_JUST/>"}) {
        const std::string source = std::string("<DEFAULTVALUES><POSITION>0.1,0.1</POSITION>") +
                                   "<START><POSITION>0.2,0.3</POSITION><JUST>L</JUST></START>"
                                   "<END><POSITION>0.8,0.7</POSITION></END>"
                                   "<SPACING><POSITION>0.2,0.34</POSITION></SPACING>" +
                                   just + "</DEFAULTVALUES>";
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(xmlc::CompileText(source, "box.xml", ".", bytes, error)) << error;
        ArenaScratch buffer(bytes);
        XmlFile file;
        file.Attach(buffer.data(), uint32_t(bytes.size()), "box.cml");
        TextBox box;
        box.ReadDefaultValues(file.RootNode());
        EXPECT_NEAR(box.m_spacing, 0.04f, 1e-6f);
        // Relative to the box's own place.
        EXPECT_NEAR(box.m_template.m_position.x, 0.1f, 1e-6f);
        EXPECT_NEAR(box.m_end.x, 0.7f, 1e-6f);
        EXPECT_NEAR(box.AvailableWidth(), 0.6f, 1e-6f);
        const int expected = std::string(just).find(">T<") != std::string::npos   ? TextBox::kTop
                             : std::string(just).find(">B<") != std::string::npos ? TextBox::kBottom
                                                                                   : TextBox::kCentre;
        EXPECT_EQ(box.m_verticalAlignment, expected) << just;
    }
}

}  // namespace text_box_test
