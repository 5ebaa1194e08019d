#include <gtest/gtest.h>

#include "app/MatchKits.h"
#include "data/StaticTeamData.h"
#include "gfx/BitMap.h"
#include "gfx/KitClash.h"
#include "gfx/KitPalette.h"
#include "platform/ByteOrder.h"
#include "data/StatsRecords.h"
#include "gfx/LayerTemplate.h"

#include <cstring>
#include <vector>

namespace match_kits_test {

TEST(MatchKits, SlotsTakeTheirTeamsStripsAndTheOfficialsTheirs) {
    StaticTeamData home, away;
    SingleKitData officials;
    struct Case {
        int slot;
        const StaticTeamData* team;
        const SingleKitData* first;
        const SingleKitData* second;
        int partType;
    } cases[] = {
        {0, &home, &home.kits[0], &home.kits[2], 0}, {1, &home, &home.kits[1], &home.kits[3], 1},
        {2, &away, &away.kits[0], &away.kits[2], 0}, {3, &away, &away.kits[1], &away.kits[3], 1},
        {4, nullptr, &officials, &officials, 2},
    };
    for (const Case& c : cases) {
        const MatchKits::SlotKits k = MatchKits::KitsOfSlot(c.slot, home, away, officials);
        EXPECT_EQ(k.team, c.team) << c.slot;
        EXPECT_EQ(k.first, c.first) << c.slot;
        EXPECT_EQ(k.second, c.second) << c.slot;
        EXPECT_EQ(k.partType, c.partType) << c.slot;
    }
}

TEST(MatchKits, ComposedPartsBecomeSmallEightBitBitmaps) {
    SingleKitData red, blue;
    for (RawColour& c : red.colours) c = {0, 220, 20, 20};
    for (RawColour& c : blue.colours) c = {0, 20, 20, 220};
    Rgba32 shirts[2];
    uint32_t modal[2] = {};
    const SingleKitData* kits[2] = {&red, &blue};
    for (int k = 0; k < 2; ++k) {
        Kit::KitPartParams p;
        p.firstKit = kits[k];
        p.templ = &Kit::PlainKitTemplate(0);
        LayerTexture* part = Kit::CreateKitPart(p);
        ASSERT_NE(part, nullptr);
        BitMap* bitmap = MatchKits::KitBitmap(*part, MatchKits::kTextureSide);
        EXPECT_EQ(bitmap->m_width, MatchKits::kTextureSide);
        EXPECT_EQ(bitmap->m_pixelFormat, kPsmT8);
        EXPECT_EQ(bitmap->m_clutSize, 1024u);
        // A shirt texel's colour, through the CLUT's storage order.
        const uint8_t index = bitmap->m_texels[20 * MatchKits::kTextureSide + 30];
        const uint8_t* e = reinterpret_cast<const uint8_t*>(bitmap->m_clut) + 4 * Csm1Index(index);
        shirts[k] = {e[0], e[1], e[2], e[3]};
        EXPECT_EQ(e[3], 128);
        modal[k] = MatchKits::ShirtColour(*bitmap);
        delete bitmap;
        delete part;
    }
    EXPECT_GT(shirts[0].r, 140);
    EXPECT_LT(shirts[0].b, 40);
    EXPECT_GT(shirts[1].b, 140);
    EXPECT_LT(shirts[1].r, 40);
    // The shirt's commonest colour, as the match's log names it.
    EXPECT_GT(modal[0] >> 16, 140u) << std::hex << modal[0];
    EXPECT_LT(modal[0] & 0xFF, 40u) << std::hex << modal[0];
    EXPECT_GT(modal[1] & 0xFF, 140u) << std::hex << modal[1];
    EXPECT_LT(modal[1] >> 16, 40u) << std::hex << modal[1];
    // Kits of one colour clash; red and blue do not.
    EXPECT_GT(Kit::KitsDistance(red, red), 22000);
    EXPECT_EQ(Kit::KitsDistance(red, blue), 0);
}

// The 4 x 4 picture of a character seen from afar: the shirt's four
// quarters, skin and boots, the socks' first row and its rearranged halves.
TEST(MatchKits, TheLowKitTextureTakesQuartersOfTheShirtAndTheSocksRows) {
    Rgba32 clut[256] = {};
    const Rgba32 colours[6] = {{200, 0, 0, 128}, {0, 200, 0, 128}, {0, 0, 200, 128},
                               {100, 100, 100, 128}, {10, 20, 30, 128}, {250, 250, 0, 128}};
    for (int i = 0; i < 6; ++i) clut[i] = colours[i];
    // An 8 x 8 shirt in quarters 0 1 / 2 3, its top-left quarter's two
    // columns alternating 0 and 4 (averaged as halving goes).
    std::vector<uint8_t> shirt(64), socks(8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) shirt[y * 8 + x] = uint8_t((y >= 4 ? 2 : 0) + (x >= 4 ? 1 : 0));
    for (int y = 0; y < 4; ++y) shirt[y * 8 + 1] = shirt[y * 8 + 3] = 4;
    // 8 x 4 socks: columns by pairs 0, 1, 2, 5 on top, 3 below.
    const uint8_t top[4] = {0, 1, 2, 5};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) socks[y * 8 + x] = y < 2 ? top[x / 2] : 3;
    BitMap* shirtMap = MatchKits::IndexedBitmap(8, 8, shirt.data(), clut);
    BitMap* socksMap = MatchKits::IndexedBitmap(8, 4, socks.data(), clut);
    BitMap* low = MatchKits::LowKitBitmap(*shirtMap, *socksMap, 0xC08060, 0x101010);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->m_width, 4);
    EXPECT_EQ(low->m_pixelFormat, kPsmCt32);
    auto at = [&](int x, int y) {
        const uint8_t* t = low->m_texels + (y * 4 + x) * 4;
        EXPECT_EQ(t[3], 0x80) << x << " " << y;
        return uint32_t(t[0]) << 16 | uint32_t(t[1]) << 8 | t[2];
    };
    EXPECT_EQ(at(0, 0), 0x690A0Fu);  // red and (10, 20, 30) half and half
    EXPECT_EQ(at(1, 0), 0x00C800u);
    EXPECT_EQ(at(0, 1), 0x0000C8u);
    EXPECT_EQ(at(1, 1), 0x646464u);
    EXPECT_EQ(at(2, 0), 0xC08060u);
    EXPECT_EQ(at(2, 1), 0x101010u);
    const uint32_t row2[4] = {0xC80000, 0x00C800, 0x0000C8, 0xFAFA00};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(at(x, 2), row2[x]) << x;
    // Row 3: texels 2 and 3 of the first row, then the second row's 0 and 1.
    EXPECT_EQ(at(0, 3), 0x0000C8u);
    EXPECT_EQ(at(1, 3), 0xFAFA00u);
    EXPECT_EQ(at(2, 3), 0x646464u);
    EXPECT_EQ(at(3, 3), 0x646464u);
    // A picture without texels gives none.
    BitMap empty(false);
    EXPECT_EQ(MatchKits::LowKitBitmap(empty, *socksMap, 0, 0), nullptr);
    delete low;
    delete shirtMap;
    delete socksMap;
}

// A crowd flag in its team's colours on the flag template's pattern: each
// layer id in the record's colour of that code, the design taken modulo the
// template's.
TEST(MatchKits, AFlagIsComposedInItsColoursOnTheTemplatesPattern) {
    LayerTemplateSource source;
    source.width = 8;
    source.height = 4;
    source.shading.assign(8 * 4 * 3, 128);
    std::vector<uint8_t> field(32, 255), right(32, 0), top(32, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x) right[y * 8 + x] = 255;
    for (int x = 0; x < 8; ++x) top[x] = 255;
    source.designs = {{field, right}, {field, top}};
    const std::vector<uint8_t> bytes = WriteLayerTemplate(source);
    std::vector<uint32_t> aligned((bytes.size() + 3) / 4);
    std::memcpy(aligned.data(), bytes.data(), bytes.size());
    const LayerTemplate templ = LayerTemplate::Read(aligned.data(), uint32_t(bytes.size()), "flag test");
    LayerData flag;
    for (int i = 0; i < 8; ++i) flag.colours[i] = i == 1 ? RawColour{1, 0, 0, 250} : RawColour{uint8_t(i), 250, 0, 0};
    for (int design : {0, 2}) {
        BitMap* bitmap = MatchKits::ComposeFlag(templ, flag, design);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->m_width, 8);
        EXPECT_EQ(bitmap->m_height, 4);
        const std::vector<uint8_t> rgba = MatchKits::BitmapRgba(*bitmap);
        ASSERT_EQ(rgba.size(), 8u * 4 * 4);
        auto blue = [&](int x, int y) { return rgba[(y * 8 + x) * 4 + 2] > 80 && rgba[(y * 8 + x) * 4] < 20; };
        auto red = [&](int x, int y) { return rgba[(y * 8 + x) * 4] > 80 && rgba[(y * 8 + x) * 4 + 2] < 20; };
        // Design 0 (and 2, taken modulo 2): the right half in the second colour.
        EXPECT_TRUE(red(1, 2));
        EXPECT_TRUE(blue(6, 2));
        EXPECT_EQ(rgba[3], 0x80);
        delete bitmap;
    }
    BitMap* hoisted = MatchKits::ComposeFlag(templ, flag, 1);
    const std::vector<uint8_t> rgba = MatchKits::BitmapRgba(*hoisted);
    EXPECT_GT(rgba[(0 * 8 + 6) * 4 + 2], 80);  // design 1: the top row
    EXPECT_GT(rgba[(2 * 8 + 6) * 4], 80);
    delete hoisted;
}

}  // namespace match_kits_test
