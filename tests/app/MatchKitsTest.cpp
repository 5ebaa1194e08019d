#include <gtest/gtest.h>

#include "app/MatchKits.h"
#include "data/StaticTeamData.h"
#include "gfx/BitMap.h"
#include "gfx/KitClash.h"
#include "gfx/KitPalette.h"
#include "platform/ByteOrder.h"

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

}  // namespace match_kits_test
