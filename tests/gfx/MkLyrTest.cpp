#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/KitClash.h"
#include "gfx/LayerTemplate.h"
#include "gfx/PimWriter.h"
#include "tools/mklyr/MkLyr.h"

namespace mk_lyr_test {

TEST(MkLyr, ASmallDescriptionMakesTheseExactBytes) {
    const std::string text =
        "# two designs\n"
        "size 2 2\n"
        "shading grey 7\n"
        "design\n"
        "layer rect 0 0 1 2\n"
        "design\n"
        "layer empty\n";
    LayerTemplateSource source;
    std::string error;
    ASSERT_TRUE(ParseLayerDescription(text, "", "t.txt", &source, &error)) << error;
    std::vector<uint8_t> expected = {
        'L', 'Y', 'R', '2', 2, 0, 2, 0,  // width, height
        64, 0, 0, 0, 0, 0, 0, 0,         // the shading at 64; not used
        24, 0, 0, 0, 47, 0, 0, 0,        // the designs' layer tables
        1, 0, 0, 0, 32, 0, 0, 0,         // design 0: one layer, its mask at 32
        0, 255, 0, 0, 1, 0, 255, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF,  // 255, (0 x 1), 255, (0 x 1), end
        1, 0, 0, 0, 55, 0, 0, 0,                                // design 1: one layer at 55
        0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF,                        // (0 x 4), end
    };
    expected.insert(expected.end(), 12, 7);
    const std::vector<uint8_t> bytes = WriteLayerTemplate(source);
    EXPECT_EQ(bytes, expected);
    // Read back: the table, the mask (last value 0 made 1), the shading.
    const LayerTemplate t = LayerTemplate::Read(bytes.data(), uint32_t(bytes.size()), "t.lyr2");
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.designs, 2u);
    uint8_t mask[4];
    ASSERT_TRUE(DecodeLayerMask(t, 0, 0, mask));
    EXPECT_EQ(std::vector<uint8_t>(mask, mask + 4), (std::vector<uint8_t>{255, 0, 255, 1}));
    ASSERT_TRUE(DecodeLayerMask(t, 1, 0, mask));
    EXPECT_EQ(std::vector<uint8_t>(mask, mask + 4), (std::vector<uint8_t>{0, 0, 0, 1}));
    EXPECT_EQ(t.shading[11], 7);
}

TEST(MkLyr, MistakesNameTheLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"layer rect 0 0 1 1\n", "t.txt:1: the size comes first"},
        {"size 4 4\nlayer rect 0 0 1 1\n", "t.txt:2: a layer before any design"},
        {"size 4 4\ndesign\nlayer blob 1\n", "t.txt:3: unknown shape blob"},
        {"size 4 2\ntransposed\n", "t.txt:2: only a square template"},
        {"size 4 4\ndesign\nlayer rect 0 0 1\n", "t.txt:3: rect wants 4 numbers"},
        {"size 4 4\nshading png missing.png\n", "t.txt:2: "},
    };
    for (const auto& c : cases) {
        LayerTemplateSource source;
        std::string error;
        EXPECT_FALSE(ParseLayerDescription(c.text, "", "t.txt", &source, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

// The officials' kit pictures: a part composed in plain colours, sampled to
// the asked side as 8-bit texels whose CLUT holds the composed colours.
TEST(MkLyr, AKitPartComposedInPlainColoursIsAnEightBitPicture) {
    const uint8_t groups[5][3] = {{220, 20, 20}, {20, 20, 20}, {250, 250, 250}, {220, 20, 20}, {20, 20, 220}};
    for (int part : {0, 1}) {
        const PimImage pim = ComposeKitPicture(Kit::PlainKitTemplate(part), part, groups, 16);
        ASSERT_EQ(pim.levels.size(), 1u) << part;
        EXPECT_EQ(pim.formatCode, 3);
        EXPECT_EQ(pim.width, 16);
        EXPECT_EQ(pim.height, 16);
        ASSERT_EQ(pim.levels[0].size(), 256u);
        ASSERT_EQ(pim.clut.size(), 1024u);
        // The top left texel: the shirt on part 0, a sleeve on part 1; the
        // top right on part 1: a sock.
        auto colour = [&](int x, int y) { return &pim.clut[4 * pim.levels[0][y * 16 + x]]; };
        const uint8_t* topLeft = colour(0, 0);
        EXPECT_GT(topLeft[0], topLeft[2] + 40) << part;
        EXPECT_EQ(topLeft[3], 0x80);
        if (part == 1) {
            const uint8_t* sock = colour(15, 0);
            EXPECT_GT(sock[2], sock[0] + 40);
        }
    }
}

}  // namespace mk_lyr_test
