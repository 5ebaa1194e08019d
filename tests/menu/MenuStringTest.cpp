/*
 * Checks how menu strings read their layout keys, measure, shorten, wrap and colour their text,
 * and in what order they reach the chip. The fixture loads a box font into slot 2, the font a new
 * MenuString uses, so widths follow from its fixed advance. A string is filled with Append and
 * measured after Setup; Glyphs does just that to work out the limits for shortening and wrapping.
 * The font manager is global, so TearDown resets it, and tests that need a second font load the
 * same bytes into slot 5.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/FrameHeaps.h"
#include "gfx/TexManager.h"
#include "core/Xml.h"
#include "core/XmlWriter.h"
#include "menu/graphics/MenuGraphicList.h"
#include "menu/graphics/MenuString.h"
#include "menu/text/Fonts.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaSink.h"
#include "platform/GsMemory.h"
#include "render/DisplaySettings.h"
#include "render/FrameBuffer.h"
#include "render/ViewPort.h"
#include "render/DrawList.h"
#include "tests/menu/BoxFont.h"
#include "tests/core/ArenaScratch.h"

namespace menu_string_test {

// Every glyph 8 x 8 pixels with an advance of 10 pixels.
std::string Ascii(const UnicodeString& s) {
    // GetAsciiString is given no size, so the text and its terminator must fit in 256 characters.
    char text[256];
    s.GetAsciiString(text);
    return text;
}

class MenuStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::SetBoxFontScreen();
        font = test::BoxFont();
        Load(2);
    }
    void TearDown() override { FontManager::m_fm.Reset(); }
    void Load(int slot) {
        FontManager::m_fm.LoadFontData(slot, "box.fnt", font.data(), font.size(), kFontColour, false);
    }
    // The width of n glyphs in display widths.
    float Glyphs(const char* text) {
        MenuString s;
        s.Append(text);
        s.Setup();
        return s.Width();
    }
    std::vector<uint8_t> font;
};

struct Document {
    explicit Document(const XmlWriterNode& root) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(XmlWriteDocument(root, bytes, error)) << error;
        buffer = std::make_unique<ArenaScratch>(bytes);
        file.Attach(buffer->data(), uint32_t(bytes.size()), "looks.cml");
    }
    // Declared before the file and so destroyed after it. The nodes are to be used only while the
    // Document lives.
    std::unique_ptr<ArenaScratch> buffer;
    XmlFile file;
};

TEST_F(MenuStringTest, ReadsTheLayoutKeys) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> keys;
        int alignment, font;
        float scale, maxWidth;
        uint32_t caseFlags;
    };
    // Each string starts right-aligned in font 3 at scale 2, max width 0.5, capitals.
    const Case cases[] = {
        {{{"JUST", "Centre"}}, MenuString::kCentre, 3, 1.0f, 0.5f, 0},
        {{{"JUST", "L"}, {"FONT", "5"}, {"SCALE", "0.75"}}, MenuString::kLeft, 5, 0.75f, 0.5f, 0},
        {{{"JUST", "Justified"}, {"FONT", "big"}, {"MAXWIDTH", "0.25"}}, MenuString::kRight, 0, 1.0f, 0.25f, 0},
        {{{"CASE", "Lower"}}, MenuString::kRight, 3, 1.0f, 0.5f, MenuString::kSmallLetters},
        {{{"CASE", "U"}}, MenuString::kRight, 3, 1.0f, 0.5f, MenuString::kCapitals},
        {{{"CASE", "M"}}, MenuString::kRight, 3, 1.0f, 0.5f, 0},
    };
    // Read keeps the alignment, font and maximum width when their keys are absent, but sets the
    // scale back to 1 and clears the case flags, so the 2.0 and the capitals set below do not
    // survive. One letter is enough for a value, as with L, U and M. An unknown JUST keeps the
    // alignment, and a FONT that is no number becomes 0.
    for (const Case& c : cases) {
        XmlWriterNode root = XmlWriterNode::Element("STRING");
        for (const auto& [key, text] : c.keys) root.Child(XmlWriterNode::Text(key, text));
        Document doc(root);
        MenuString s;
        s.m_alignment = MenuString::kRight;
        s.m_font = 3;
        s.m_textScale = 2.0f;
        s.m_maxWidth = 0.5f;
        s.SetFlag(MenuString::kCapitals);
        s.Read(doc.file.RootNode());
        EXPECT_EQ(s.m_alignment, c.alignment) << c.keys[0].second;
        EXPECT_EQ(s.m_font, c.font) << c.keys[0].second;
        EXPECT_EQ(s.m_textScale, c.scale) << c.keys[0].second;
        EXPECT_EQ(s.m_maxWidth, c.maxWidth) << c.keys[0].second;
        EXPECT_EQ(s.Flags() & (MenuString::kCapitals | MenuString::kSmallLetters), c.caseFlags) << c.keys[0].second;
    }
}

TEST_F(MenuStringTest, ShortensWithAFullStopDownToTheStopAlone) {
    struct Case {
        float maxWidth;
        const char* expect;
    };
    // Three glyphs of 10 pixels on a 640 display are 30 / 640 = 0.046875. A fourth needs about
    // 0.0156 more, so the extra 0.001 in one case gains nothing, and a limit of exactly this width
    // still fits.
    const float twoAndStop = Glyphs("ab.");
    const Case cases[] = {
        {0.0f, "abcdefg"}, {1.0f, "abcdefg"}, {twoAndStop, "ab."}, {twoAndStop + 0.001f, "ab."}, {0.0001f, "."},
    };
    for (const Case& c : cases) {
        MenuString s;
        s.Append("abcdefg");
        // A width of 0 means no limit, which is why that case keeps its whole text.
        s.m_maxWidth = c.maxWidth;
        s.Setup();
        EXPECT_EQ(Ascii(s.m_text), c.expect) << c.maxWidth;
        if (std::string(c.expect) == "ab.") {
            EXPECT_LE(s.Width(), c.maxWidth);
        }
    }
    EXPECT_GT(Glyphs("abc."), twoAndStop);
    // Heights run upwards: zero or negative.
    MenuString s;
    s.Append("A");
    s.Setup();
    EXPECT_LT(s.Height(), 0.0f);
    EXPECT_FLOAT_EQ(s.Width(), 10.0f / 640.0f);
}

TEST_F(MenuStringTest, DefaultsAppendAndCase) {
    MenuString made;
    EXPECT_EQ(made.m_colour, (RGBA32{220, 0, 0, 128}));
    EXPECT_EQ(made.m_font, 2);
    EXPECT_EQ(made.m_alignment, MenuString::kLeft);
    EXPECT_TRUE(made.Is(menu_graphic_id::kMenuString));
    made.Append("word");
    // Append replaces the text already there, so 12 is left and not word12.
    made.Append("12");
    EXPECT_EQ(Ascii(made.m_text), "12");
    made.SetPosition(0.5f, 0.5f);
    // Reset does not bring back the constructed state: colour, font and alignment get different
    // values, and the text and position are cleared.
    made.Reset();
    EXPECT_EQ(made.m_colour, (RGBA32{230, 230, 230, 128}));
    EXPECT_EQ(made.m_font, 0);
    EXPECT_EQ(made.m_alignment, MenuString::kRight);
    EXPECT_EQ(made.m_text.Length(), 0u);
    EXPECT_EQ(made.m_position.x, 0.0f);
    MenuString caps;
    caps.Append("Mixed");
    // With both flags set, the capitals win.
    caps.SetFlag(MenuString::kCapitals | MenuString::kSmallLetters);
    caps.Setup();
    EXPECT_EQ(Ascii(caps.m_text), "MIXED");
    MenuString copy;
    copy.Append("Other");
    // Format takes over the case flags but not the text, and applies them at once, without a
    // Setup.
    copy.Format(caps);
    EXPECT_EQ(Ascii(copy.m_text), "OTHER");
}

TEST_F(MenuStringTest, ColourRuleDividesBy256) {
    struct Case {
        RGBA32 colour;
        CXFORM cxform;
        uint32_t expect;
    };
    // Unlike the other graphics, strings divide by 256, so an identity
    // transform darkens by a step; an alpha landing on 127 counts as opaque.
    const Case cases[] = {
        {{255, 128, 0, 128}, CXFORM::Identity(), 0x80007FFEu},
        {{230, 230, 230, 100}, {255, 0, 128, 20, 255, 0, 255, 0}, 0x63E5E587u},
        {{10, 10, 10, 128}, {255, 0, 255, 250, 255, 0, 255, 0}, 0x800909FFu},
    };
    // A channel is multiplied, divided by 256, then has its addend put on and is cut at 255. In
    // the second case red is 230 * 128 / 256 + 20 = 135, or 0x87, and alpha is 100 * 255 / 256 =
    // 99, or 0x63. In the third, red reaches 9 + 250 = 259 and stops at 0xFF, while alpha 128
    // gives 127 and is raised to 0x80.
    for (const Case& c : cases) {
        MenuString s;
        s.m_colour = c.colour;
        s.m_cxform = c.cxform;
        EXPECT_EQ(s.StringColour(), c.expect) << std::hex << c.expect;
    }
}

// The colours the chip is given (RGBAQ through A+D), in order.
class ColourLog : public platform::DmaSink {
public:
    void GifData(int, const platform::GifTagInfo& tag, uint32_t offset, const uint8_t* data, uint32_t bytes) override {
        if (tag.format != platform::kGifPacked) return;
        for (uint32_t at = 0; at + 16 <= bytes; at += 16) {
            // In an A+D quadword the value comes first and the register's address 8 bytes in;
            // address 0x01 is RGBAQ.
            if (tag.Reg(((offset + at) / 16) % tag.nreg) == 0xE && platform::ReadU32LE(data + at + 8) == 0x01)
                colours.push_back(platform::ReadU32LE(data + at));
        }
    }
    std::vector<uint32_t> colours;
};

TEST_F(MenuStringTest, OtherLoadedFontsDrawAfterTheMainFontsStrings) {
    SetDisplaySettings(DisplaySettings{});
    CreatePHeap(0x10000);
    THeap::Create(true);
    TexManager::Init(0x300000, 0, 0);
    TexManager::SetVramMode(0);
    FrameBuffer screen(0, 640, 512, platform::kPsmCt32, platform::kPsmZ24, 2, true, false);
    ViewPort vp(&screen, 0, 0, 640, 512);
    // The Reset at the end of a round removes font 5, so the second round has font 2 alone.
    for (bool font5Loaded : {true, false}) {
        if (font5Loaded) Load(5);
        MenuGraphicList looks;
        const int fonts[] = {2, 5, 2};
        for (int i = 0; i < 3; ++i) {
            auto* s = new MenuString();
            s->Append("Hi");
            s->m_font = fonts[i];
            // Each string gets its own red, so the log shows the order in which they were drawn.
            s->m_colour = {uint8_t(0x10 * (i + 1)), 0, 0, 128};
            s->SetPosition(0.1f, 0.1f * float(i + 1));
            s->Setup();
            looks.Add(s);
        }
        looks.DrawGraphics(&vp);
        ColourLog log;
        platform::SetDmaSink(&log);
        SendDmaChain(vp.m_pendingFrame.Head());
        platform::SetDmaSink(nullptr);
        vp.ResetPendingLists();
        // Strings held back for the second pass are drawn and released within DrawGraphics, so
        // none is left for the next frame.
        EXPECT_EQ(MenuString::StoredStringCount(), 0u);
        // Colours through the strings' rule: 0x10 -> 0x0F and so on.
        const std::vector<uint32_t> expect = font5Loaded ? std::vector<uint32_t>{0x8000000F, 0x8000002F, 0x8000001F}
                                                         : std::vector<uint32_t>{0x8000000F, 0x8000001F, 0x8000002F};
        // With font 5 loaded the middle string comes last. Without it nothing is held back, and
        // the string is still drawn at its place in the list.
        EXPECT_EQ(log.colours, expect) << font5Loaded;
        FontManager::m_fm.Reset();
        Load(2);
    }
    // The checks above do not return early, so the heaps are freed even when one of them fails.
    THeap::Free();
    FreePHeap();
}

}  // namespace menu_string_test

namespace menu_string_test {

TEST_F(MenuStringTest, MultiLineStringsLayOutALineABreak) {
    struct Case {
        std::vector<uint16_t> text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{'a', 'b', 10, 'c', 10, 'd', 'e', 'f'}, {"ab", "c", "def"}},
        {{'a', 13, 10, 'b'}, {"a", "", "b"}},
        {{}, {""}},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> z = c.text;
        // No length is passed along with the text, so it needs a closing zero.
        z.push_back(0);
        MultiLineString m;
        m.m_text.BuildFromZelString(z.data());
        m.Setup();
        std::vector<std::string> lines;
        for (MenuString* line : m.Lines()) lines.push_back(Ascii(line->m_text));
        // 10 and 13 each break a line, so the pair 13, 10 leaves an empty line between. An empty
        // text still makes one empty line.
        EXPECT_EQ(lines, c.lines);
    }
    MultiLineString m;
    m.Append("ab\ncc\ndef");
    m.Setup();
    ASSERT_EQ(m.Lines().size(), 3u);
    // Each line takes one and a half times its height, the last one included. The width is that of
    // the widest line, def.
    EXPECT_FLOAT_EQ(m.Height(), 3 * 1.5f * m.Lines()[0]->Height());
    EXPECT_FLOAT_EQ(m.Width(), m.Lines()[2]->Width());
    EXPECT_TRUE(m.Is(menu_graphic_id::kMenuString));
    EXPECT_EQ(m.GetGraphicInfo()->GetId(), menu_graphic_id::kMenuString);
}

TEST_F(MenuStringTest, AMultiLineStringInAnotherFontKeepsItsLinesApart) {
    Load(5);
    MenuGraphicList looks;
    auto* m = new MultiLineString();
    m->m_font = 5;
    m->Append("ab\ncd");
    m->SetPosition(0.25f, 0.5f);
    m->Setup();
    looks.Add(m);
    alignas(16) std::array<uint8_t, 4096> bytes{};
    DrawList list;
    list.DmaStream::Open(bytes.data(), bytes.data() + bytes.size());
    looks.Draw(nullptr, list, nullptr);
    // Held back whole, then drawn in the second pass with each line at its place.
    EXPECT_EQ(MenuString::StoredStringCount(), 0u);
    std::vector<uint32_t> rows;
    for (const uint8_t* p = bytes.data(); p + 16 <= list.m_cursor; p += 16) {
        // The first glyph's XYZ2 after each register block: y in the high half.
        if (platform::ReadU64LE(p + 8) == 0x5353u) rows.push_back(platform::ReadU32LE(p + 24) >> 16);
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_GT(rows[1], rows[0]);
    // The line's offset is applied for the drawing alone and is not left behind in its position.
    EXPECT_EQ(m->Lines()[1]->m_position.y, 0.0f);
}

}  // namespace menu_string_test

namespace menu_string_test {

TEST_F(MenuStringTest, SplitStringWrapsWordsAndBreaksLongOnes) {
    struct Case {
        const char* text;
        float limit;
        std::vector<std::string> lines;
    };
    // A wrapped line must be narrower than the limit, not equal to it, hence the added 0.001,
    // which is far less than a glyph's 0.0156.
    const float sevenGlyphs = Glyphs("one two") + 0.001f;  // fits "one two", not "one two three"
    const float threeGlyphs = Glyphs("abc") + 0.001f;
    const Case cases[] = {
        {"one two three", sevenGlyphs, {"one two", "three"}},
        {"one\ntwo three", 1.0f, {"one", "two three"}},
        {"one\n\ntwo", 1.0f, {"one", "", "two"}},
        {"  lead", 1.0f, {"lead"}},
        {"abcdefgh ab", threeGlyphs, {"abc", "def", "gh", "ab"}},
        {"anything", 0.0f, {}},
        {"", 1.0f, {}},
        {"ab", 0.0001f, {}},  // not one character fits: nothing made
    };
    for (const Case& c : cases) {
        MenuString s;
        s.Append(c.text);
        MenuString::Lines lines;
        // Spaces at the start and at a break are dropped, and an empty line between two breaks is
        // kept. A word too long for the limit is cut wherever it fills a line: abcdefgh gives abc,
        // def, gh.
        s.SplitString(c.limit, lines);
        std::vector<std::string> got;
        for (MenuString* line : lines) {
            got.push_back(Ascii(line->m_text));
            EXPECT_LT(line->Width(), c.limit) << c.text;
            // The caller owns the lines SplitString makes and has to delete them.
            delete line;
        }
        EXPECT_EQ(got, c.lines) << c.text;
    }
}

}  // namespace menu_string_test
