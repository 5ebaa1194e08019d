/*
 * Builds small font files in memory, loads them into slots of the one shared FontManager, and
 * checks what comes out as glyph tables, measured widths and draw packets. BoxFont makes files
 * through the mkfont builder, while one test writes the bytes by hand so that the loader is also
 * checked apart from that builder. Widths are in sixteenths of a pixel at scale 1. The manager is
 * static, so the fixture sets its screen and scale before a test and empties its slots afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "menu/text/Fonts.h"
#include "menu/text/UnicodeString.h"
#include "platform/ByteOrder.h"
#include "tools/mkfont/MkFont.h"

namespace {

// A font whose every glyph is w x h pixels with an advance of `advance`.
std::vector<uint8_t> BoxFont(int w, int h, int advance, bool kerning, std::vector<mkfont::Description::Pair> pairs = {}) {
    std::vector<mkfont::Glyph> glyphs(256);
    // Codes below 33 keep an empty glyph, so the space has no pixels and gets only an advance.
    for (int c = 33; c < 256; ++c) {
        glyphs[size_t(c)] = {w, h, 0, h, advance, std::vector<uint8_t>(size_t(w * h), 15)};
    }
    // The letter n is made two pixels wider than the rest because a space takes its width from n.
    // With glyph 32 at the common advance, a loader that read the space's own record would give 5
    // pixels instead of 7 and be noticed.
    glyphs['n'].advance = advance + 2;
    glyphs[32].advance = advance;
    return mkfont::BuildFontFile(glyphs, 64, 0x1234, kerning, pairs);
}

// Screen size, scale and game version are static and affect measuring, so each test starts from
// the same values. Reset in TearDown keeps a font loaded by one test from serving as the fallback
// in the next.
class FontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FontManager::SetScreenSize(640, 512);
        FontManager::PAL_SCALER = 1.0f;
        FontManager::ms_gameVersion = 0;
    }
    void TearDown() override { FontManager::m_fm.Reset(); }
    // The kerning flag here is the loader's and is separate from the one given to BoxFont. Pairs
    // take effect only when the file holds the matrix and the loader is told to read it.
    void Load(int slot, const std::vector<uint8_t>& file, bool kerning = false) {
        FontManager::m_fm.LoadFontData(slot, "test.fnt", file.data(), file.size(), kFontColour, kerning);
    }
    static int Width(const char* text, unsigned slot) {
        UnicodeString s;
        s.BuildFromAsciiString(text);
        int width = 0, top = 0;
        s.GetDimensions(slot, 1.0f, 1.0f, &width, &top);
        return width;
    }
};

// Bytes of a font file by hand: a 2 x 2 texture, glyph 'A' over its left
// column, no kerning.
TEST_F(FontsTest, HandMadeFontFileLoads) {
    // The layout is a 16-byte header, the texels, a 4-byte block size and the glyph block. Four
    // texels at four bits each take 2 bytes, so the block size lies at 18 and the first glyph
    // record at 22.
    std::vector<uint8_t> file(16 + 2 + 4 + kGlyphBlockBytes, 0);
    platform::WriteU32LE(&file[0], 2);
    platform::WriteU32LE(&file[4], 2);
    platform::WriteU32LE(&file[8], 77);
    platform::WriteU32LE(&file[12], 2);
    file[16] = 0x0F;  // row 0: texel 0 is 15, texel 1 is 0
    file[17] = 0xF0;  // row 1: texel 1 is 15
    platform::WriteU32LE(&file[18], kGlyphBlockBytes);
    uint8_t* a = &file[22 + 'A' * kGlyphRecordBytes];
    // Offsets count from the start of the glyph's record and values are in sixteenths, so 16 by 32
    // covers one texel across and two down. Offset 10 is read back as the top and offset 24 as the
    // advance.
    platform::WriteU16LE(a + 4, 16);
    platform::WriteU16LE(a + 6, 32);
    platform::WriteS16LE(a + 10, -40);
    platform::WriteS16LE(a + 12, 16);
    platform::WriteS16LE(a + 24, 160);
    // The slot's space advance is taken from this record, that of n.
    platform::WriteS16LE(&file[22 + 'n' * kGlyphRecordBytes + 24], 96);
    Load(2, file);
    const FontSlot& slot = FontManager::m_fm.Slot(2);
    EXPECT_EQ(slot.KeptValue(), 77u);
    EXPECT_EQ(slot.SpaceAdvance(), 96);
    EXPECT_EQ(slot.Glyphs()->glyphs['A'].advance, 160);
    EXPECT_EQ(slot.Glyphs()->glyphs['A'].top, -40);
    EXPECT_EQ(slot.Texel(0, 0), 15);
    EXPECT_EQ(slot.Texel(1, 0), 0);
    EXPECT_EQ(slot.Texel(1, 1), 15);
    EXPECT_EQ(slot.Glyphs()->Last(), -1);  // no kerning
    // The width is a fraction of the 640-pixel screen: 160 sixteenths are 10 pixels, from the
    // advance of A and not the 6 pixels of n.
    EXPECT_FLOAT_EQ(FontManager::m_fm.GetLetterWidth(2), 10.0f / 640.0f);
}

TEST_F(FontsTest, UnloadedSlotsFallBackToTheMainFont) {
    Load(2, BoxFont(3, 4, 5, false));
    Load(9, BoxFont(6, 4, 9, false));
    const int main = Width("Abc d", 2);
    EXPECT_GT(main, 0);
    for (unsigned slot : {0u, 1u, 3u, 8u, 16u, 40u}) EXPECT_EQ(Width("Abc d", slot), main) << slot;
    // In slot 2 the text measures 4 * 80 + 96 = 416, and in slot 9 it measures 4 * 144 + 160 =
    // 736, so the two fonts cannot be confused.
    EXPECT_NE(Width("Abc d", 9), main);
    // Slot 9 is the one this empties, after which it falls back to slot 2 like the others.
    FontManager::m_fm.UnloadLedFont();
    EXPECT_EQ(Width("Abc d", 9), main);
    EXPECT_EQ(Width("", 2), 0);
    // Each character adds its advance + 16 sixteenths; a space the advance of n.
    EXPECT_EQ(Width("AA", 2), 2 * (5 * 16 - 16 + 16));
    // The stored advance is 16 less than the pixels times 16. A letter of 5 pixels is stored as 64
    // and gets the 16 back, making 80, but the space uses the 96 stored for n as it is. The total
    // is 160 + 96 = 256.
    EXPECT_EQ(Width("A A", 2), 2 * (5 * 16) + (7 * 16 - 16));
}

TEST_F(FontsTest, KerningOfAPairFromItsStoredByte) {
    // Stored bytes: 0xFF is -2 pixels, 1 is none, 2 is +1.
    struct Case {
        int value;  // as mkfont writes it: the byte is value + 1
        int shift;
    } cases[] = {{-2, -32}, {0, 0}, {1, 16}};
    for (const Case& c : cases) {
        std::vector<mkfont::Description::Pair> pairs;
        // Zero is left out of the list so that the case also checks what the builder writes for a
        // pair nobody named.
        if (c.value != 0) pairs.push_back({'A', 'V', c.value});
        Load(2, BoxFont(3, 4, 5, true, pairs), true);
        // All letters share one advance, so the difference between the two strings is the kerning
        // alone. For -2 the stored byte is -1, read back as -2 pixels, or -32 sixteenths.
        EXPECT_EQ(Width("AV", 2) - Width("AA", 2), c.shift) << c.value;
        EXPECT_EQ(Width("VA", 2), Width("AA", 2));  // the pair is ordered
    }
    // A glyph block too short for the matrix gives no kerning.
    Load(2, BoxFont(3, 4, 5, false), true);
    EXPECT_EQ(FontManager::m_fm.Slot(2).Glyphs()->Last(), -1);
}

// The full matrix is cut down to the stretch between the first and last pairs that have kerning,
// and each pair there becomes a small code. 0xFF becomes 2 and the byte 2 becomes 1, while 7, 0
// and 1 all become 0, the code for no kerning.
TEST_F(FontsTest, PackedKerningKeepsEveryPairOfTheStretch) {
    std::vector<uint8_t> matrix(kKerningMatrixBytes, 0);
    const int first = 1000, last = 1006;
    const uint8_t bytes[] = {0xFF, 2, 7, 0, 1, 2, 0xFF};
    for (int i = first; i <= last; ++i) matrix[size_t(i)] = bytes[i - first];
    FontGlyphTable table;
    table.ReadKerning(matrix.data());
    EXPECT_EQ(table.First(), first);
    EXPECT_EQ(table.Last(), last);
    // Seven codes of two bits make 14 bits, rounded up to 2 bytes.
    EXPECT_EQ(table.KerningBytes(), 2u);
    const int codes[] = {2, 1, 0, 0, 0, 1, 2};
    // The matrix has 224 columns and both characters count from 32, so index 1000 is 4 * 224 +
    // 104, the pair 36 and 136.
    for (int i = first; i <= last; ++i)
        EXPECT_EQ(table.KerningCode(uint16_t(32 + i / 224), uint16_t(32 + i % 224)), codes[i - first]) << i;
    // The pair just before the stretch has no stored code and must read as 0.
    EXPECT_EQ(table.KerningCode(uint16_t(32 + 999 / 224), uint16_t(32 + 999 % 224)), 0);
}

TEST_F(FontsTest, DoubleByteGlyphsAlphabetAndRamps) {
    int slot = 0, glyph = 0;
    // The low byte comes first, so this is U+30A2. While slot 10 is empty the glyph number is kept
    // but the main font in slot 2 is named.
    FontManager::m_fm.GetDoubleByteGlyph(0xA2, 0x30, &slot, &glyph);
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(glyph, 0xA2);
    Load(10, BoxFont(3, 4, 5, false));
    FontManager::m_fm.GetDoubleByteGlyph(0xA2, 0x30, &slot, &glyph);
    EXPECT_EQ(slot, 10);
    // U+4E00 has no glyph here and becomes a space of the main font, even with slot 10 loaded.
    FontManager::m_fm.GetDoubleByteGlyph(0x00, 0x4E, &slot, &glyph);
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(glyph, 32);
    // U+2122, the trademark sign, is found at its code page 1252 place, 153.
    FontManager::m_fm.GetDoubleByteGlyph(0x22, 0x21, &slot, &glyph);
    EXPECT_EQ(glyph, 153);

    // Called twice on purpose: the second call must give the same 26 letters, not add another 26.
    FontManager::m_fm.GetUnicodeAlphabet();
    const auto& letters = FontManager::m_fm.GetUnicodeAlphabet();
    ASSERT_EQ(letters.size(), 26u);
    EXPECT_EQ(letters[25].ToAscii(), "Z");

    uint32_t clut[16];
    MakeAlphaRampClut(clut, 0x7F7F7F);
    // The last entry stops at fifteen sixteenths of the full value: 127 * 15 / 16 gives 119, which
    // is 0x77, and in the colour ramp 255 * 15 / 16 gives 239, which is 0xEF.
    EXPECT_EQ(clut[15], 0x777F7F7Fu);
    EXPECT_EQ(clut[0], 0x007F7F7Fu);
    MakeColourRampClut(clut, 255, 0, 0);
    EXPECT_EQ(clut[15], 0x7F0000EFu);
}

TEST_F(FontsTest, PacketHoldsTheRegisterBlockThenTwoVerticesAGlyph) {
    Load(2, BoxFont(3, 4, 5, false));
    UnicodeString s;
    s.BuildFromAsciiString("A B");
    std::vector<uint64_t> packet(64, 0);
    int end = 0;
    const uint32_t units = s.DrawToPacket(packet.data(), 2, 0x8000, 0x8000, 0x80FFFFFF, 1.0f, 1.0f, &end);
    // A unit is 16 bytes, two words of the packet. The fixed 6 are a tag, four registers and a
    // second tag, and each glyph adds four 8-byte values, which is 2 units.
    EXPECT_EQ(units, 6u + 2 * 2);  // the space draws nothing
    // The low 15 bits of a tag hold its loop count.
    EXPECT_EQ(packet[0] & 0x7FFF, 4u);  // A+D block of four registers
    // Each register takes two words, the value and then the register's number, so packet[3] says
    // where packet[2] goes.
    EXPECT_EQ(packet[2], 0x30000u);
    EXPECT_EQ(packet[3], 0x47u);
    EXPECT_EQ(packet[4], 0x44u);
    EXPECT_EQ(packet[6], 0x156u);
    EXPECT_EQ(packet[8], 0x80FFFFFFu);
    EXPECT_EQ(packet[10] & 0x7FFF, 2u);  // two glyphs
    EXPECT_EQ(packet[11], 0x5353u);      // UV, XYZ2, UV, XYZ2
    int width = 0, top = 0;
    s.GetDimensions(2, 1.0f, 1.0f, &width, &top);
    // Drawing and measuring must advance alike, the undrawn space included, or text laid out by
    // its measured width would not fit.
    EXPECT_EQ(end - 0x8000, width);
    // A double-byte character waits for the flush.
    const uint16_t wide[] = {'A', 0x30A2, 0};
    UnicodeString w;
    w.BuildFromZelString(wide);
    EXPECT_EQ(w.DrawToPacket(packet.data(), 2, 0x8000, 0x8000, 0x80FFFFFF, 1.0f, 1.0f), 6u + 2);
    // The waiting glyphs are counted in a static queue, not in the string, so this also relies on
    // nothing having been left there before.
    EXPECT_EQ(UnicodeString::DeferredGlyphCount(), 1u);
}

TEST_F(FontsTest, BadFontFilesStopNamingTheFile) {
    const std::vector<uint8_t> good = BoxFont(3, 4, 5, true);
    // Loads only the first size bytes of a good file. Each call runs inside EXPECT_DEATH, in a
    // child process, so a load that stops the program leaves this one's slots as they were.
    auto cut = [&](size_t size) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + long(size));
        FontManager::m_fm.LoadFontData(2, "bad.fnt", bytes.data(), bytes.size(), kFontColour, true);
    };
    EXPECT_DEATH(cut(10), "bad.fnt: a font file of 10 bytes has no header");
    EXPECT_DEATH(cut(100), "bad.fnt: the texels \\([0-9]+ bytes\\) pass the end of the font file");
    EXPECT_DEATH(cut(good.size() - 1), "bad.fnt: the glyph block \\([0-9]+ bytes\\) passes the end");
    std::vector<uint8_t> shortBlock = good;
    const uint32_t texels = platform::ReadU32LE(&shortBlock[12]);
    // The file keeps its full length and only the size field after the texels is lowered, so the
    // check that fires is the one on the smallest block and not the one on the file's end.
    platform::WriteU32LE(&shortBlock[16 + texels], 8000);
    EXPECT_DEATH(FontManager::m_fm.LoadFontData(2, "bad.fnt", shortBlock.data(), shortBlock.size(), kFontColour, true),
                 "bad.fnt: a glyph block of 8000 bytes, less than 8192");
}

}  // namespace
