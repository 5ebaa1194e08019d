/*
 * Reads a compiled menu looks document, adds its strings to a graphic list and checks the drawing
 * at two levels. The first test sends the finished DMA chain to ChipLog, which turns register
 * writes into text lines, and compares their exact order. The second renders the same document to
 * an image, passes it through a PNG file and measures the red in boxes around the text. Both use a
 * fixture that loads a box font, creates the heaps and texture manager and registers a one-glyph
 * symbol; this state is global and is taken down after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "core/FrameHeaps.h"
#include "core/Xml.h"
#include "gfx/TexManager.h"
#include "menu/Menu.h"
#include "menu/graphics/MenuGraphicList.h"
#include "menu/graphics/MenuString.h"
#include "menu/text/Fonts.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaSink.h"
#include "platform/Gs.h"
#include "platform/GsMemory.h"
#include "platform/Png.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "tests/menu/BoxFont.h"
#include "tests/common/GsCompare.h"
#include "tests/menu/MenuShot.h"
#include "tests/common/ViewSetUp.h"
#include "tests/common/TestPaths.h"
#include "tests/core/ArenaScratch.h"
#include "tools/xmlc/XmlCompiler.h"

namespace menu_looks_test {

// Every glyph 8 x 8 pixels with an advance of 10 pixels.
// What reaches the graphics chip: TEST_1 writes, colours set with A+D, and
// each sprite with its top-left corner in pixels.
class ChipLog : public platform::DmaSink {
public:
    // A tag may carry a primitive type of its own; otherwise the last one set stays in force. The
    // vertex count restarts here so that the pairing of sprite corners begins afresh with each
    // tag.
    void GifTag(int, const platform::GifTagInfo& tag) override {
        if (tag.pre) prim = tag.prim;
        vertex = 0;
    }
    // Data may arrive in pieces, so the register of each item is worked out from its offset within
    // the tag's data, not from its place in this piece. Register lists use 8 bytes an item and
    // packed data 16; other formats are skipped.
    void GifData(int, const platform::GifTagInfo& tag, uint32_t offset, const uint8_t* data, uint32_t bytes) override {
        if (tag.format == platform::kGifReglist) {
            for (uint32_t at = 0; at + 8 <= bytes; at += 8) {
                // Items go round the tag's registers in turn: with three registers, the item at
                // byte 32 is number 4 and belongs to register 1.
                const uint32_t i = ((offset + at) / 8) % tag.nreg;
                if (i < tag.nreg && tag.Reg(i) == 0x5)
                    Vertex(platform::ReadU32LE(data + at) & 0xFFFF, platform::ReadU32LE(data + at) >> 16);
            }
            return;
        }
        if (tag.format != platform::kGifPacked) return;
        for (uint32_t at = 0; at + 16 <= bytes; at += 16) {
            const uint8_t reg = tag.Reg(((offset + at) / 16) % tag.nreg);
            const uint8_t* q = data + at;
            // Address and data: the low eight bytes hold the value and the word after them names
            // the register it goes to.
            if (reg == 0xE) {
                const uint32_t address = platform::ReadU32LE(q + 8);
                const uint64_t value = platform::ReadU64LE(q);
                if (address == 0x47) lines.push_back(Hex("test1 ", uint32_t(value)));
                if (address == 0x00) prim = uint32_t(value);
                if (address == 0x01) lines.push_back(Hex("colour ", uint32_t(value)));
                if (address == 0x05) Vertex(uint32_t(value) & 0xFFFF, uint32_t(value >> 16) & 0xFFFF);
            } else if (reg == 0x0) {
                prim = platform::ReadU32LE(q);
            } else if (reg == 0x1) {
                // Packed colours have one component in each word. They are joined with red lowest,
                // the same form as a colour written by address, so both kinds log alike.
                lines.push_back(Hex("colour ", platform::ReadU32LE(q) | platform::ReadU32LE(q + 4) << 8 |
                                                   platform::ReadU32LE(q + 8) << 16 | platform::ReadU32LE(q + 12) << 24));
            } else if (reg == 0x5) {
                Vertex(platform::ReadU32LE(q), platform::ReadU32LE(q + 4));
            }
        }
    }
    // Takes note of sprites alone, primitive type 6, and of the first of their two corners.
    // Coordinates are in sixteenths of a pixel around a centre of 2048, with the 640 by 512
    // screen's middle at 320, 256. For example, 28928 / 16 is 1808, and 1808 - 2048 + 320 gives x
    // = 80.
    void Vertex(uint32_t x16, uint32_t y16) {
        if ((prim & 7) != 6 || vertex++ % 2 != 0) return;
        char text[48];
        std::snprintf(text, sizeof text, "sprite %d,%d", int(x16 & 0xFFFF) / 16 - 2048 + 320,
                      int(y16 & 0xFFFF) / 16 - 2048 + 256);
        lines.push_back(text);
    }
    static std::string Hex(const char* head, uint32_t v) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%x", head, v);
        return text;
    }
    std::vector<std::string> lines;
    uint32_t prim = 0;
    uint32_t vertex = 0;
};

class MenuLooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::SetBoxFontScreen();
        font = test::BoxFont();
        // Slots 2 and 5 get the same font, so strings in either look alike and differ in drawing
        // order alone.
        for (int slot : {2, 5}) FontManager::m_fm.LoadFontData(slot, "box.fnt", font.data(), font.size(), kFontColour, false);
        SetDisplaySettings(DisplaySettings{});
        CreatePHeap(0x10000);
        THeap::Create(true);
        TexManager::Init(0x300000, 0, 0);
        TexManager::SetVramMode(0);
        symbol.Append("o");
        symbol.Setup();
        Menu::mMenuReferences.AddLabel("dot", &symbol);
        // The running edition is static and one test changes it, so it is kept here and put back
        // in TearDown.
        savedSku = MenuGraphicList::ms_runningSku;
    }
    // Runs while the fixture's members still exist: the label table lets go of the symbol and the
    // font manager is reset before the symbol and the font bytes are destroyed. The heaps go in
    // the reverse of the order they were created.
    void TearDown() override {
        MenuGraphicList::ms_runningSku = savedSku;
        Menu::mMenuReferences.ClearLabels();
        THeap::Free();
        FreePHeap();
        FontManager::m_fm.Reset();
    }
    // A member and not a local, so that the bytes last as long as the font manager may use them.
    std::vector<uint8_t> font;
    MenuString symbol;
    int savedSku = 0;
};

TEST_F(MenuLooksTest, ALooksDocumentDrawsItsShapesThenItsStringsFontByFont) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(xmlc::CompileFile(test::SourceDir() + "/tests/menu/data/looks.xml", bytes, error)) << error;
    ArenaScratch buffer(bytes);
    XmlFile file;
    file.Attach(buffer.data(), uint32_t(bytes.size()), "looks.cml");

    FrameBuffer screen(0, 640, 512, platform::kPsmCt32, platform::kPsmZ24, 2, true, false);
    ViewPort vp(&screen, 0, 0, 640, 512);
    MenuGraphicList::ms_runningSku = 3;
    MenuGraphicList looks;
    looks.Read(file.RootNode());
    XmlNode* strings = file.RootNode()->SelectSingleNode("STRINGS");
    ASSERT_NE(strings, nullptr);
    for (XmlNode* node = strings->FirstChild(); node != nullptr; node = node->NextSibling()) {
        auto* s = new MenuString();
        s->Read(node);
        // Room for 15 characters and the terminator; a longer text would be cut.
        char text[16] = "";
        MenuGraphic::ReadValue(node, "TEXT", text, sizeof text);
        s->Append(text);
        s->Setup();
        // The string is handed to the list and is not deleted here.
        looks.Add(s);
    }
    // Builds the drawing in the view port's pending frame. Nothing reaches the sink until the
    // chain is sent below.
    looks.DrawGraphics(&vp);
    ChipLog log;
    // The sink is set just for this one chain and removed again before the log goes out of scope.
    platform::SetDmaSink(&log);
    SendDmaChain(vp.m_pendingFrame.Head());
    platform::SetDmaSink(nullptr);
    vp.ResetPendingLists();
    // The frame's TEST_1; each instance's own before its symbol's glyph
    // (the group's two at the group's place, then edition 3's alternative);
    // then the font-2 strings in list order and the font-5 one after them.
    const std::vector<std::string> expect = {
        "test1 30002",
        "test1 30002", "test1 30000", "colour 800000db", "sprite 160,56",
        "test1 30002", "test1 30000", "colour 800000db", "sprite 240,56",
        "test1 30002", "test1 30000", "colour 800000db", "sprite 320,184",
        "test1 30000", "colour 8000000f", "sprite 80,248", "sprite 90,248", "sprite 100,248",
        "test1 30000", "colour 8000002f", "sprite 80,376", "sprite 90,376", "sprite 100,376",
        "test1 30000", "colour 8000001f", "sprite 80,312", "sprite 90,312", "sprite 100,312", "sprite 110,312",
    };
    // Compares the whole sequence, so a missing, extra or reordered write fails. The strings come
    // at y 248, 376 and then 312, which shows the grouping by font; glyphs step by the advance of
    // 10, so four of them run from 80 to 110.
    EXPECT_EQ(log.lines, expect);
}

// The same document drawn by the software graphics chip into a frame, which
// is written as a PNG and read back: each string's glyph boxes hold its
// colour, the space between the strings stays clear.
TEST_F(MenuLooksTest, TheLooksFramesPictureShowsItsText) {
    test::InitView();
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(xmlc::CompileFile(test::SourceDir() + "/tests/menu/data/looks.xml", bytes, error)) << error;
    ArenaScratch buffer(bytes);
    XmlFile file;
    file.Attach(buffer.data(), uint32_t(bytes.size()), "looks.cml");
    FrameBuffer screen(0, 640, 512, platform::kPsmCt32, platform::kPsmZ24, 2, true, false);
    ViewPort vp(&screen, 0, 0, 640, 512);
    MenuGraphicList looks;
    looks.Read(file.RootNode());
    for (XmlNode* node = file.RootNode()->SelectSingleNode("STRINGS")->FirstChild(); node != nullptr;
         node = node->NextSibling()) {
        auto* s = new MenuString();
        s->Read(node);
        char text[16] = "";
        MenuGraphic::ReadValue(node, "TEXT", text, sizeof text);
        s->Append(text);
        s->Setup();
        looks.Add(s);
    }
    const platform::RgbaImage shot = test::ShootMenuLooks(screen, vp, looks);
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's picture.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("looks-frame-" + std::to_string(getpid()) + ".png")).string();
    ASSERT_TRUE(platform::WritePngRgba(path.c_str(), shot.pixels.data(), shot.width, shot.height, &error)) << error;
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(platform::ReadPngRgba(path.c_str(), rgba, width, height, &error)) << error;
    std::filesystem::remove(path);
    // The boxes below are given in screen pixels, so they hold only for a picture of exactly this
    // size.
    ASSERT_EQ(width, 640u);
    ASSERT_EQ(height, 512u);
    // The red of the pixels in a box: {pixels lit, brightest red}.
    auto lit = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        std::array<int, 2> r{0, 0};
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
                // A pixel counts as lit when its red is not zero, which works because each string
                // has some red and the background has none.
                if (p[0] != 0) r = {r[0] + 1, std::max(r[1], int(p[0]))};
            }
        return r;
    };
    // "ONE" at (80, 256), "FIVE" at (80, 320), "TWO" at (80, 384): three or
    // four glyphs of 8 x 8 pixels, 10 apart, each string its own red.
    const struct {
        // The top row of the glyphs, 8 pixels above the string's position: 256 gives 248.
        uint32_t y, glyphs;
        int red;
    } strings[] = {{248, 3, 16}, {312, 4, 32}, {376, 3, 48}};
    for (const auto& s : strings) {
        // The box is one advance wide for each glyph and includes the two empty columns after it.
        // The count must therefore be exactly 64 a glyph, 192 for three and 256 for four; a
        // smeared or shifted glyph would change it.
        const std::array<int, 2> r = lit(80, s.y, 80 + 10 * s.glyphs, s.y + 8);
        EXPECT_EQ(r[0], int(64 * s.glyphs)) << s.y;
        // The glyphs' texels carry the string's red at a little under full
        // strength.
        EXPECT_GT(r[1], s.red * 3 / 4) << s.y;
        // With the line above this leaves a narrow band: for a red of 16 the brightest pixel must
        // be 13 to 15.
        EXPECT_LT(r[1], s.red) << s.y;
        // Starts four rows below the glyphs and ends before the next string, for example rows 260
        // to 303 between 248 and 312. Its 60 columns cover the longest string, and the symbols,
        // from x = 160 on, stay outside.
        EXPECT_EQ(lit(80, s.y + 12, 140, s.y + 56)[0], 0) << s.y;
    }
}

}  // namespace menu_looks_test
