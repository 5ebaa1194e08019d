/*
 * Checks the truncating percentage, the hair colour count for each race, and how a boxed string
 * fits its background to its text. The fixture builds a font in memory and loads it into the
 * shared FontManager, so the layout tests need no font from disc. They put text into the string,
 * call Setup, and only then read the box, because Setup works out the box from the text and its
 * alignment.
 */
#include <gtest/gtest.h>

#include <vector>

#include "menu/MenuFunctions.h"
#include "menu/graphics/BoxedMenuString.h"
#include "menu/text/Fonts.h"
#include "tools/mkfont/MkFont.h"

namespace boxed_menu_string_test {

TEST(GetPercentage, TruncatesAndGuardsOnlyTheZeroDivisor) {
    struct Case {
        unsigned first, second;
        // 2 of 3 is 66.67 percent and is cut to 66. A first number above the second is not capped,
        // so 3 of 2 gives 150, and a zero divisor gives 0.
        int percent;
    } cases[] = {{1, 3, 33}, {5, 0, 0}, {3, 2, 150}, {2, 3, 66}, {0, 7, 0}};
    for (const Case& c : cases) EXPECT_EQ(GetPercentage(c.first, c.second), c.percent) << c.first << "/" << c.second;
}

// Every race's heads offer five hair colours; a value outside the race
// table has no hair kind.
TEST(GetNumHairColours, FiveForEveryRaceAndNoneOutsideTheTable) {
    for (int32_t race = 0; race < GenericHeadTables::kRaces; ++race)
        EXPECT_EQ(GetNumHairColours(static_cast<Race>(race)), 5) << race;
    EXPECT_EQ(GetNumHairColours(static_cast<Race>(9)), -1);
    EXPECT_EQ(GetNumHairColours(static_cast<Race>(-1)), -1);
    EXPECT_EQ(GenericHeadTables::GetHairKind(kRaceDB), 1);
    EXPECT_EQ(GenericHeadTables::GetHairKind(kRaceJ), 2);
}

class BoxedMenuStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        FontManager::SetScreenSize(640, 512);
        FontManager::PAL_SCALER = 1.0f;
        MenuGraphic::ms_displayWidth = 640;
        MenuGraphic::ms_displayHeight = 512;
        // Every glyph 8 x 8 pixels with an advance of 10 pixels.
        std::vector<mkfont::Glyph> glyphs(256);
        // The 64 bytes are the 8 x 8 pixels. Characters below 33 have no pixels, and the space
        // gets only its advance.
        for (int c = 33; c < 256; ++c) glyphs[size_t(c)] = {8, 8, 0, 8, 10, std::vector<uint8_t>(64, 15)};
        glyphs[32].advance = 10;
        font = mkfont::BuildFontFile(glyphs, 64, 0x1234, false, {});
        FontManager::m_fm.LoadFontData(2, "box.fnt", font.data(), font.size(), kFontColour, false);
    }
    void TearDown() override { FontManager::m_fm.Reset(); }
    // Kept as a member so that the bytes handed to LoadFontData live until after TearDown has
    // reset the manager.
    std::vector<uint8_t> font;
};

TEST_F(BoxedMenuStringTest, TheBoxLiesUnderTheTextByItsJustificationOrKeepsItsFixedSize) {
    struct Case {
        int alignment;
        float left;  // of the box, in text widths from the anchor
    } cases[] = {{MenuString::kLeft, 0.0f}, {MenuString::kCentre, -0.5f}, {MenuString::kRight, -1.0f}};
    for (const Case& c : cases) {
        BoxedMenuString boxed;
        ASSERT_EQ(boxed.Count(), 2);
        EXPECT_EQ(boxed.Front(), boxed.GetBox());  // drawn first, under the text
        boxed.GetString()->Append("ABCD");
        boxed.GetString()->m_alignment = c.alignment;
        boxed.Setup();
        const float w = boxed.GetString()->Width();
        // With a width of 0, all three alignments would expect the box at 0 and prove nothing.
        ASSERT_GT(w, 0.0f);
        // A text 40 wide puts the left edge of its box at 0, -20 or -40.
        EXPECT_FLOAT_EQ(boxed.GetBox()->m_position.x, c.left * w) << c.alignment;
        EXPECT_FLOAT_EQ(boxed.GetBox()->m_position.y, 0.0f);
        EXPECT_FLOAT_EQ(boxed.GetBox()->Width(), w);
        EXPECT_FLOAT_EQ(boxed.GetBox()->Height(), boxed.GetString()->Height());
    }
    BoxedMenuString fixed;
    fixed.SetBackgroundWH(100.0f, 20.0f);
    fixed.SetBackgroundColour({1, 2, 3, 128});
    // The same object is set up twice, and the box must not grow with the longer text. Where the
    // text is lower than the box, y is negative: a height of 8 gives (8 - 20) / 2 = -6.
    for (const char* text : {"A", "A MUCH LONGER TEXT"}) {
        fixed.GetString()->Append(text);
        fixed.Setup();
        EXPECT_FLOAT_EQ(fixed.GetBox()->Width(), 100.0f);
        EXPECT_FLOAT_EQ(fixed.GetBox()->Height(), 20.0f);
        // Centred on the text's height.
        EXPECT_FLOAT_EQ(fixed.GetBox()->m_position.y, (fixed.GetString()->Height() - 20.0f) / 2.0f);
    }
    // Checked after both Setup calls, so neither may reset the colour.
    EXPECT_EQ(fixed.GetBox()->m_colour, (RGBA32{1, 2, 3, 128}));
}

}  // namespace boxed_menu_string_test
