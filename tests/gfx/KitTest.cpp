/*
 * Covers the path from a layered kit template to a finished texture: templates are written in
 * memory, read back, their layer masks decoded and then blended with kit colours over grey
 * shading. The same masks feed both the direct layer tests and the composed kit parts, whose
 * pixels are finally compared for colour clashes. Some tests patch the template's bytes at offsets
 * taken from the file itself, so they depend on the layout the writer produces. Damaged templates
 * are expected to end the process with the file's name in the message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/StaticTeamData.h"
#include "gfx/Kit.h"
#include "gfx/LayerTemplate.h"
#include "platform/ByteOrder.h"

namespace kit_test {

// A template of side x side pixels of one grey, with the given designs.
std::vector<uint8_t> Template(uint16_t side, uint8_t grey, const std::vector<std::vector<std::vector<uint8_t>>>& designs,
                              bool transposed = false) {
    LayerTemplateSource s;
    s.width = s.height = side;
    s.shading.assign(size_t(side) * side * 3, grey);
    // Nested as design, then layer, then one mask byte for each pixel.
    s.designs = designs;
    s.transposed = transposed;
    return WriteLayerTemplate(s);
}

TEST(KitLayers, LayerColourFollowsTheShadingAndBrightShadingLightens) {
    struct Case {
        uint8_t colour[3];
        int grey;
        uint8_t expected[3];
    } cases[] = {
        {{200, 100, 0}, 128, {100, 50, 0}},    // scaled by the grey
        {{200, 100, 0}, 192, {150, 75, 0}},    // the last grey that only scales
        {{200, 100, 0}, 224, {181, 106, 31}},  // lightened towards white
        {{0, 0, 0}, 255, {62, 62, 62}},
    };
    for (const Case& c : cases) {
        uint8_t out[3];
        // Up to grey 192 a channel is colour x grey / 256. Above that the expected values equal
        // the result at 192 plus a share of white: for 224 that is 150 + 255 x 32 / 256 = 181, and
        // black at 255 gets 255 x 63 / 256 = 62.
        Kit::ShadeLayerColour(c.colour, c.grey, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 3), std::vector<uint8_t>(c.expected, c.expected + 3)) << c.grey;
    }
}

TEST(KitLayers, LayersBlendByTheirMaskAndNeverLeavePureBlack) {
    // Design 0: layer 0 covers pixel 0 fully and pixel 1 half; layer 1 is a
    // black layer over pixels 2 and 3.
    const std::vector<uint8_t> full = {255, 128, 0, 0}, dark = {0, 0, 255, 255};
    std::vector<uint8_t> file = Template(2, 128, {{full, dark}});
    const LayerTemplate t = LayerTemplate::Read(file.data(), uint32_t(file.size()), "two.lyr2");
    ASSERT_EQ(NumberIdsInTemplate(t, 0), 2);
    EXPECT_EQ(NumberIdsInTemplate(t, 1), 0);
    // The layers form a list linked through the last field, so black has to exist before red can
    // point to it.
    LayerInfoType black{0, 1, 0, 0, 0, nullptr};
    LayerInfoType red{0, 0, 200, 0, 0, &black};
    LayerTexture texture(t, &red, 8, nullptr);
    const uint8_t* p = texture.m_output;
    // Pixel 1 is half covered, so it mixes the shading 128 with the shaded red 100: (16,256 +
    // 12,800) / 256 = 113. Pixels 2 and 3 come out as 0, 0, 0 and are lifted to 1, 1, 1. Pixel 0
    // keeps its zeros in green and blue, because it is not black as a whole.
    EXPECT_EQ(std::vector<uint8_t>(p, p + 12),
              (std::vector<uint8_t>{100, 0, 0, (128 * 127 + 128 * 100) / 256, 63, 63, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(texture.m_clut[77].r, 77);
    EXPECT_EQ(texture.m_clut[77].a, 128);
}

TEST(KitLayers, MaskStreamsDecodeEveryCode) {
    // 4 x 4, stored by columns: single values, a run, a run of zeros, then
    // the end code; the last value 0 becomes 1.
    std::vector<uint8_t> file = Template(4, 100, {{std::vector<uint8_t>(16, 0)}});
    // Follows two offsets: the word at byte 16 leads to the first design, and the second word
    // there leads to the mask of its first layer.
    const uint32_t mask = platform::ReadU32LE(file.data() + platform::ReadU32LE(file.data() + 16) + 4);
    // After the leading 1, a non-zero byte is a single value. A zero opens a run, followed by the
    // value and a 16-bit count, low byte first: 0 7 3 0 is three sevens and 0 0 11 0 eleven zeros.
    // A count of FFFF ends the stream. Together 2 + 3 + 11 = 16 values.
    const std::vector<uint8_t> stream = {1, 9, 8, 0, 7, 3, 0, 0, 0, 11, 0, 0, 0, 0xFF, 0xFF};
    std::vector<uint8_t> patched(file.begin(), file.begin() + mask);
    patched.insert(patched.end(), stream.begin(), stream.end());
    const uint32_t shading = uint32_t(patched.size());
    patched.insert(patched.end(), 48, 100);
    // The new stream differs in length from the old one, so the shading now starts elsewhere and
    // the header word at byte 8 has to follow it. The 48 bytes are 4 x 4 pixels of three channels.
    platform::WriteU32LE(patched.data() + 8, shading);
    const LayerTemplate t = LayerTemplate::Read(patched.data(), uint32_t(patched.size()), "codes.lyr2");
    uint8_t out[16];
    ASSERT_TRUE(DecodeLayerMask(t, 0, 0, out));
    // Column-major 9, 8, 7, 7, 7, 0 x 11 -> rows.
    const uint8_t expected[16] = {9, 7, 0, 0, 8, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 1};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), std::vector<uint8_t>(expected, expected + 16));
    // A layer or design the template does not have is an ordinary false, unlike damaged data,
    // which stops the process.
    EXPECT_FALSE(DecodeLayerMask(t, 0, 1, out));
    EXPECT_FALSE(DecodeLayerMask(t, 3, 0, out));
}

TEST(KitLayers, TemplatesRoundTripThroughTheWriter) {
    std::vector<uint8_t> a(64), b(64);
    for (int i = 0; i < 64; ++i) {
        // A run of 255, ten differing values and a run of zeros exercise both kinds of code. The
        // other mask changes at each pixel, so it holds no runs.
        a[i] = uint8_t(i < 20 ? 255 : i < 30 ? i : 0);
        b[i] = uint8_t((i * 37) & 0xFF);
    }
    // The storage order must not show: both settings have to decode to the same rows.
    for (bool transposed : {false, true}) {
        std::vector<uint8_t> file = Template(8, 50, {{a, b}, {b}}, transposed);
        const LayerTemplate t = LayerTemplate::Read(file.data(), uint32_t(file.size()), "rt.lyr2");
        EXPECT_EQ(t.designs, 2u);
        uint8_t out[64];
        ASSERT_TRUE(DecodeLayerMask(t, 0, 0, out));
        std::vector<uint8_t> lastIsOne = a;
        // The mask ends in 0, which decodes as 1. The other one ends in 63 x 37 & 255 = 27 and
        // comes back unchanged.
        lastIsOne[63] = 1;
        EXPECT_EQ(std::vector<uint8_t>(out, out + 64), lastIsOne) << transposed;
        ASSERT_TRUE(DecodeLayerMask(t, 1, 0, out));
        EXPECT_EQ(std::vector<uint8_t>(out, out + 64), b) << transposed;
    }
}

TEST(KitLayersDeathTest, MasksThatOverrunStopNamingTheFile) {
    std::vector<uint8_t> file = Template(2, 100, {{std::vector<uint8_t>(4, 0)}});
    const uint32_t mask = platform::ReadU32LE(file.data() + platform::ReadU32LE(file.data() + 16) + 4);
    std::vector<uint8_t> tooLong = file;
    tooLong[mask + 3] = 5;  // 0, 0, count 5 over four values
    EXPECT_DEATH(
        {
            const LayerTemplate t = LayerTemplate::Read(tooLong.data(), uint32_t(tooLong.size()), "long.lyr2");
            uint8_t out[4];
            DecodeLayerMask(t, 0, 0, out);
        },
        "long.lyr2");
    // Ends the file inside the first mask. Reading alone has to stop here, before any mask is
    // decoded.
    std::vector<uint8_t> cut(file.begin(), file.begin() + mask + 3);
    EXPECT_DEATH(LayerTemplate::Read(cut.data(), uint32_t(cut.size()), "cut.lyr2"), "cut.lyr2");
}

TEST(KitParts, CollarTypes) {
    struct Case {
        unsigned char type;
        unsigned short id;
        bool available;
    } cases[] = {{4, 15, false}, {4, 16, true}, {0, 16, false}, {0, 15, true}, {1, 15, true}, {1, 16, false},
                 {2, 16, true},  {2, 17, false}, {3, 17, false}, {5, 16, false}, {5, 17, true}, {6, 1, false}};
    // Types 0, 1, 2, 4 and 5 are each tried on both sides of a limit, so moving one by a single id
    // fails a case.
    for (const Case& c : cases) EXPECT_EQ(Kit::CollarTypeIsAvailable(c.type, c.id), c.available) << int(c.type) << " " << c.id;
}

// A 256 x 256 template: design 0 covers the top half, design 1 the bottom
// half, design 2 is empty.
std::vector<uint8_t> KitTemplate() {
    std::vector<uint8_t> top(256 * 256, 0), bottom(256 * 256, 0), none(256 * 256, 0);
    std::fill(top.begin(), top.begin() + 128 * 256, 255);
    std::fill(bottom.begin() + 128 * 256, bottom.end(), 255);
    // Grey 160 is below the point where shading starts to lighten, so the kit tests can expect
    // plain colour x 160 / 256.
    return Template(256, 160, {{top}, {bottom}, {none}});
}

SingleKitData KitOf(uint8_t shirt[3], uint8_t shorts[3]) {
    SingleKitData kit;
    kit.colours[0] = {0, shirt[0], shirt[1], shirt[2]};   // group 0, layer 0
    kit.colours[24] = {0, shorts[0], shorts[1], shorts[2]};  // group 1 (stored fourth)
    return kit;
}

TEST(KitParts, ComposedPartsQuantiseAndTheirClashFollowsTheirColours) {
    std::vector<uint8_t> file = KitTemplate();
    const LayerTemplate t = LayerTemplate::Read(file.data(), uint32_t(file.size()), "kit.lyr2");
    uint8_t red[3] = {220, 20, 20}, white[3] = {250, 250, 250}, blue[3] = {20, 40, 200}, green[3] = {10, 160, 30};
    const SingleKitData redWhite = KitOf(red, white), blueGreen = KitOf(blue, green);
    StaticTeamData team;
    team.teamId = 12;
    team.fileNameFlags = TeamFileName::kUniqueKit | TeamFileName::kUniqueBadge;
    std::strcpy(team.fileName, "NO_SUCH_TEAM");  // no sponsor or badge files: none applied
    for (int i = 0; i < 6; ++i) team.kitSelection[i] = 1;

    Kit::KitPartParams p;
    p.team = &team;
    p.teamId = 12;
    p.firstKit = &redWhite;
    p.templ = &t;
    LayerTexture* indexed = Kit::CreateKitPart(p);
    ASSERT_NE(indexed, nullptr);
    ASSERT_TRUE(indexed->m_indexed);
    // Without keepColours the part holds palette indices, so a colour takes two lookups. Index 10
    // lies in the top row and 200 x 256 starts row 200, in the bottom half. Quantising may shift a
    // channel slightly, hence the tolerance of 3 around 137, 12 and 156.
    const Rgba32 top = indexed->m_clut[indexed->m_output[10]], bottom = indexed->m_clut[indexed->m_output[200 * 256]];
    EXPECT_NEAR(top.r, 220 * 160 / 256, 3);
    EXPECT_NEAR(top.g, 20 * 160 / 256, 3);
    EXPECT_NEAR(bottom.b, 250 * 160 / 256, 3);
    EXPECT_EQ(top.a, 128);
    delete indexed;

    // The clash test reads colours straight from m_output, so these parts have to stay
    // unquantised. That is also why the value below is exactly 137.
    p.keepColours = true;
    LayerTexture* a1 = Kit::CreateKitPart(p);
    p.part = 1;  // no sleeve or sock layers in this template: the shading
    LayerTexture* a2 = Kit::CreateKitPart(p);
    // The same parameters are reused, so the part number has to go back to 0 before the second kit
    // is built; otherwise a sleeve would be compared with a shirt.
    p.part = 0;
    p.firstKit = &blueGreen;
    LayerTexture* b1 = Kit::CreateKitPart(p);
    ASSERT_TRUE(a1 && a2 && b1);
    EXPECT_FALSE(a1->m_indexed);
    EXPECT_EQ(a1->m_output[0], 220 * 160 / 256);
    // Despite its name, the result grows with likeness: a kit against itself scores above 22,000,
    // while red against blue scores 0. A high value therefore means a clash.
    const int self = Kit::KitsDistance(a1->m_output, a2->m_output, a1->m_output, a2->m_output, Kit::kClashShirts, false);
    const int apart = Kit::KitsDistance(a1->m_output, nullptr, b1->m_output, nullptr, Kit::kClashShirts, false);
    EXPECT_GT(self, 22000);
    EXPECT_EQ(apart, 0);
    // The sock test reads only the right of the split column of the second parts.
    EXPECT_EQ(Kit::KitsDistance(a1->m_output, nullptr, b1->m_output, nullptr, Kit::kClashSocks, false), 0);
    EXPECT_GT(Kit::KitsDistance(nullptr, a2->m_output, nullptr, a2->m_output, Kit::kClashSocks, false), 0);
    delete a1;
    delete a2;
    delete b1;
    // An unknown part type gives a null pointer instead of stopping, so callers have to check the
    // result.
    p.partType = 3;
    EXPECT_EQ(Kit::CreateKitPart(p), nullptr);
}

}  // namespace kit_test
