// The reference graphics chip the graphics tests draw their expected pictures
// with: its memory arrangement against the host chip's (two independent
// readings of the public layouts), transfers both ways, and pixels worked out
// by hand for each stage of its pipeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/Gs.h"
#include "platform/GsMemory.h"
#include "tests/common/GifPackets.h"
#include "tests/common/GsCompare.h"
#include "tests/common/GsMatchFrame.h"
#include "tests/common/ReferenceGs.h"

namespace {

using namespace test;

constexpr uint8_t kCt32 = platform::kPsmCt32, kCt16 = platform::kPsmCt16, kT4 = platform::kPsmT4,
                  kT8 = platform::kPsmT8;

uint32_t Rng(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

// Two readings of the public arrangements, written apart, must agree on
// every format, base and position.
TEST(ReferenceGsMemory, AddressesAgreeWithTheHostChipForEveryFormat) {
    const uint8_t formats[] = {platform::kPsmCt32, platform::kPsmCt24, platform::kPsmCt16, platform::kPsmCt16s,
                               platform::kPsmT8,   platform::kPsmT4,   platform::kPsmT8h,  platform::kPsmT4hl,
                               platform::kPsmT4hh, platform::kPsmZ32,  platform::kPsmZ24,  platform::kPsmZ16,
                               platform::kPsmZ16s};
    uint32_t seed = 7;
    for (uint8_t psm : formats)
        for (int i = 0; i < 4000; ++i) {
            const uint32_t bp = (i < 2000) ? (Rng(seed) % 512) * 32 : Rng(seed) % 16384;
            const uint32_t bw = 2 * (1 + Rng(seed) % 8);
            const uint32_t x = Rng(seed) % 1024, y = Rng(seed) % 1024;
            ASSERT_EQ(ReferenceNibbleAddress(psm, bp, bw, x, y), platform::GsNibbleAddress(psm, bp, bw, x, y))
                << "psm " << int(psm) << " bp " << bp << " bw " << bw << " at " << x << "," << y;
        }
    // A few worked by hand: an 8-bit odd column starts two rows on; 4-bit
    // likewise; depth pages take their blocks mirrored.
    EXPECT_EQ(ReferenceNibbleAddress(kT8, 0, 2, 0, 4), 97u * 2);
    EXPECT_EQ(ReferenceNibbleAddress(kT4, 0, 2, 0, 4), 128u + 65);
    EXPECT_EQ(ReferenceNibbleAddress(platform::kPsmZ32, 0, 1, 0, 0), 24u * 512);
}

// Every transfer width goes up by IMAGE and comes back by a local-to-host
// transfer unchanged; the host chip given the same packets holds the same
// bytes in the same places.
TEST(ReferenceGsMemory, ImageUploadsRoundTripAndMatchTheHostChip) {
    struct Case {
        uint8_t psm;
        uint32_t bits;
    };
    const Case cases[] = {{platform::kPsmCt32, 32}, {platform::kPsmCt24, 24}, {platform::kPsmCt16, 16},
                          {platform::kPsmCt16s, 16}, {platform::kPsmT8, 8},   {platform::kPsmT4, 4},
                          {platform::kPsmT8h, 8},   {platform::kPsmT4hh, 4}, {platform::kPsmZ16, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.psm));
        const uint32_t w = 40, h = 22, x = 13, y = 9;
        std::vector<uint8_t> data(w * h * c.bits / 8);
        uint32_t seed = c.psm;
        for (uint8_t& b : data) b = uint8_t(Rng(seed));
        GifPacketWriter up, down;
        up.Upload(64, 4, c.psm, x, y, w, h, data.data(), data.size());
        down.SetRegisters({{kGsBitbltbuf, GsBitbltbufValue(64, 4, c.psm, 0, 0, 0)},
                           {kGsTrxpos, GsTrxposValue(x, y, 0, 0)},
                           {kGsTrxreg, GsTrxregValue(w, h)},
                           {kGsTrxdir, 1}});
        const platform::DmaRecording upload = GifChainRecording(up.Bytes());
        ReferenceGs ref;
        ReplayIntoReference(upload, ref);
        ReplayIntoReference(GifChainRecording(down.Bytes()), ref);
        EXPECT_EQ(ref.HostTransferBytes(), data);
        EXPECT_EQ(ref.DroppedImageBytes(), (16 - data.size() % 16) % 16);  // the last quadword's padding

        platform::GsChip chip;
        platform::GsDmaSink sink(chip);
        platform::ReplayDmaRecording(upload, sink);
        EXPECT_EQ(std::memcmp(chip.Memory().Bytes(), ref.Memory(), ReferenceGs::kMemoryBytes), 0);
    }
}

// A 64 x 64 32-bit frame at page 0, a 32-bit depth buffer at page 8, the
// whole frame scissored in, depth always passing, blending off.
class ReferenceGsDraw : public ::testing::Test {
protected:
    void SetUp() override {
        gs.WriteRegister(kGsFrame_1, GsFrameValue(0, 1, kCt32));
        gs.WriteRegister(kGsZbuf_1, GsZbufValue(8, 0, false));
        gs.WriteRegister(kGsScissor_1, GsScissorValue(0, 63, 0, 63));
        gs.WriteRegister(kGsTest_1, GsTestValue(false, 0, 0, 0, false, false, true, kZtstAlways));
        gs.WriteRegister(kGsColclamp, 1);
    }
    uint32_t At(uint32_t x, uint32_t y) const { return gs.ReadPixel(kCt32, 0, 1, x, y); }
    uint32_t ZAt(uint32_t x, uint32_t y) const { return gs.ReadPixel(platform::kPsmZ32, 8 * 32, 1, x, y); }
    void Fill(uint32_t value) {
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x) gs.WritePixel(kCt32, 0, 1, x, y, value);
    }
    void Colour(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { gs.WriteRegister(kGsRgbaq, GsRgbaqValue(r, g, b, a)); }
    void Xyz(uint32_t x16, uint32_t y16, uint32_t z = 0) { gs.WriteRegister(kGsXyz2, GsXyzValue(x16, y16, z)); }
    void Sprite(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint64_t attr = 0) {
        gs.WriteRegister(kGsPrim, GsPrimValue(kPrimSprite, attr));
        Xyz(x0, y0);
        Xyz(x1, y1);
    }
    // Covered pixels, row by row, as '#' and '.'.
    std::string Coverage(uint32_t w, uint32_t h) const {
        std::string s;
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) s += At(x, y) ? '#' : '.';
            s += '\n';
        }
        return s;
    }
    // A 32-bit texture of w x h texels at block 0x1000 (width 64).
    void Texture(uint32_t tw, uint32_t th, const std::vector<uint32_t>& texels, uint8_t tfx = kTfxDecal,
                 bool tcc = true) {
        const uint32_t w = 1u << tw, h = 1u << th;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) gs.WritePixel(kCt32, 0x1000, 1, x, y, texels[y * w + x]);
        gs.WriteRegister(kGsTex0_1, GsTex0Value(0x1000, 1, kCt32, tw, th, tcc, tfx));
    }
    void UvSprite(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t u0, uint32_t v0, uint32_t u1,
                  uint32_t v1) {
        gs.WriteRegister(kGsPrim, GsPrimValue(kPrimSprite, kPrimTme | kPrimFst));
        gs.WriteRegister(kGsUv, GsUvValue(u0, v0));
        Xyz(x0, y0);
        gs.WriteRegister(kGsUv, GsUvValue(u1, v1));
        Xyz(x1, y1);
    }
    ReferenceGs gs;
};

TEST_F(ReferenceGsDraw, SpritesCoverTheirHalfOpenRectangle) {
    Colour(255, 255, 255, 128);
    Sprite(1 * 16, 1 * 16, 4 * 16, 3 * 16);          // whole pixels: x 1…3, y 1…2
    Sprite(5 * 16 + 8, 1 * 16 + 1, 7 * 16 + 8, 2 * 16);  // rows from 1.06 to 2.0: none
    Sprite(5 * 16 + 8, 3 * 16 + 15, 7 * 16 + 1, 5 * 16);  // x 6…7, y 4
    EXPECT_EQ(Coverage(9, 6),
              ".........\n"
              ".###.....\n"
              ".###.....\n"
              ".........\n"
              "......##.\n"
              ".........\n");
}

TEST_F(ReferenceGsDraw, TrianglesFollowTheTopLeftRuleAndShareEdgesOnce) {
    // Adding 100 twice would show as 200: a square of two triangles (both
    // windings) lights each pixel once and none outside it.
    gs.WriteRegister(kGsAlpha_1, GsAlphaValue(0, 2, 2, 1, 0x80));
    Colour(100, 100, 100, 128);
    gs.WriteRegister(kGsPrim, GsPrimValue(kPrimTriangle, kPrimAbe));
    Xyz(0, 0); Xyz(8 * 16, 0); Xyz(0, 8 * 16);
    Xyz(8 * 16, 0); Xyz(0, 8 * 16); Xyz(8 * 16, 8 * 16);
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 10; ++x)
            ASSERT_EQ(At(x, y) & 0xFF, (x < 8 && y < 8) ? 100u : 0u) << x << "," << y;

    // Half-pixel corners: samples with x >= 1, y >= 1 and x + y < 5 (the
    // slanted edge is a bottom-right one and owns nothing).
    Fill(0);
    gs.WriteRegister(kGsPrim, GsPrimValue(kPrimTriangle));
    Xyz(8, 8); Xyz(4 * 16 + 8, 8); Xyz(8, 4 * 16 + 8);
    EXPECT_EQ(Coverage(6, 6),
              "......\n"
              ".###..\n"
              ".##...\n"
              ".#....\n"
              "......\n"
              "......\n");
}

TEST_F(ReferenceGsDraw, GouraudGivesTheVertexColoursAtTheVertices) {
    gs.WriteRegister(kGsPrim, GsPrimValue(kPrimTriangle, kPrimIip));
    Colour(200, 0, 0, 128); Xyz(0, 0);
    Colour(0, 200, 0, 64); Xyz(16 * 16, 0);
    Colour(0, 0, 200, 0); Xyz(0, 16 * 16);
    EXPECT_EQ(At(0, 0), 0x800000C8u);
    EXPECT_EQ(At(8, 0), 0x60006464u);   // halfway along the top edge
    EXPECT_EQ(At(0, 8), 0x40640064u);   // halfway down the left edge
    EXPECT_EQ(At(15, 0), 0x4400BB0Cu);  // 15/16 of the way: 12.5, 187.5 floored, alpha 68
    // Flat shading takes the last vertex's colour.
    gs.WriteRegister(kGsPrim, GsPrimValue(kPrimTriangle));
    Colour(200, 0, 0, 128); Xyz(32 * 16, 0);
    Colour(0, 200, 0, 64); Xyz(48 * 16, 0);
    Colour(1, 2, 3, 4); Xyz(32 * 16, 16 * 16);
    EXPECT_EQ(At(32, 0), 0x04030201u);
}

TEST_F(ReferenceGsDraw, EachTextureFunctionWithAndWithoutTextureAlpha) {
    struct Case {
        uint8_t tfx;
        bool tcc;
        uint32_t expect;
    };
    // Texel (200, 100, 40, 64) on vertex colour (128, 64, 255, 96).
    const Case cases[] = {
        {kTfxModulate, true, 0x304F32C8u},    // 200, 50, 79 (10200 >> 7), 48
        {kTfxModulate, false, 0x604F32C8u},
        {kTfxDecal, true, 0x402864C8u},
        {kTfxDecal, false, 0x602864C8u},
        {kTfxHighlight, true, 0xA0AF92FFu},   // 296 clamps, 146, 175; 64 + 96
        {kTfxHighlight, false, 0x60AF92FFu},
        {kTfxHighlight2, true, 0x40AF92FFu},
        {kTfxHighlight2, false, 0x60AF92FFu},
    };
    for (const Case& c : cases) {
        Texture(0, 0, {0x402864C8u}, c.tfx, c.tcc);
        Colour(128, 64, 255, 96);
        UvSprite(0, 0, 16, 16, 8, 8, 8, 8);
        EXPECT_EQ(At(0, 0), c.expect) << "tfx " << int(c.tfx) << " tcc " << c.tcc;
    }
}

TEST_F(ReferenceGsDraw, BilinearAtTexelCentresGivesTheTexels) {
    std::vector<uint32_t> texels(16);
    for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (i * 16) << 16 | (255 - i * 16) << 8 | i * 10;
    Texture(2, 2, texels);
    gs.WriteRegister(kGsTex1_1, GsTex1Value(false, 0, true, 1));
    gs.WriteRegister(kGsClamp_1, GsClampValue(kWrapClamp, kWrapClamp));
    Colour(128, 128, 128, 128);
    UvSprite(0, 0, 4 * 16, 4 * 16, 8, 8, 4 * 16 + 8, 4 * 16 + 8);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(At(x, y), texels[y * 4 + x]) << x << "," << y;
    // Without the half-texel offset pixel (1, 0) sits on the border of texels
    // 0 and 1 (in both axes, clamped at the top): their mean, floored.
    UvSprite(0, 8 * 16, 4 * 16, 12 * 16, 0, 0, 4 * 16, 4 * 16);
    const uint32_t blended = At(1, 8);
    EXPECT_EQ(blended & 0xFF, (0u + 10u) / 2);
    EXPECT_EQ((blended >> 8) & 0xFF, (255u + 239u) / 2);
    EXPECT_EQ((blended >> 16) & 0xFF, (0u + 16u) / 2);
}

TEST_F(ReferenceGsDraw, AlphaTestModesAndWhatAFailingPixelStillWrites) {
    struct Case {
        uint8_t atst;
        uint8_t afail;
        bool frame, alpha, depth;
    };
    // Fragment alpha 0x40 against AREF 0x40.
    const Case cases[] = {
        {kAtstNever, kAfailKeep, false, false, false},   {kAtstAlways, kAfailKeep, true, true, true},
        {kAtstLess, kAfailKeep, false, false, false},    {kAtstLequal, kAfailKeep, true, true, true},
        {kAtstEqual, kAfailKeep, true, true, true},      {kAtstGequal, kAfailKeep, true, true, true},
        {kAtstGreater, kAfailKeep, false, false, false}, {kAtstNotequal, kAfailKeep, false, false, false},
        {kAtstNever, kAfailFbOnly, true, true, false},   {kAtstNever, kAfailZbOnly, false, false, true},
        {kAtstNever, kAfailRgbOnly, true, false, false},
    };
    for (const Case& c : cases) {
        Fill(0xEE000000u);
        gs.WritePixel(platform::kPsmZ32, 8 * 32, 1, 0, 0, 5);
        gs.WriteRegister(kGsTest_1, GsTestValue(true, c.atst, 0x40, c.afail, false, false, true, kZtstAlways));
        Colour(10, 20, 30, 0x40);
        gs.WriteRegister(kGsPrim, GsPrimValue(kPrimSprite));
        Xyz(0, 0, 77);
        Xyz(16, 16, 77);
        SCOPED_TRACE(testing::Message() << "atst " << int(c.atst) << " afail " << int(c.afail));
        EXPECT_EQ(At(0, 0) & 0xFFFFFF, c.frame ? 0x1E140Au : 0u);
        EXPECT_EQ(At(0, 0) >> 24, c.alpha ? 0x40u : 0xEEu);
        EXPECT_EQ(ZAt(0, 0), c.depth ? 77u : 5u);
    }
}

TEST_F(ReferenceGsDraw, BlendingWithFixedAlphaClampAndPerPixelEnable) {
    struct Case {
        uint64_t alpha;
        bool colclamp, pabe;
        uint32_t src, dst, srcAlpha, expect;
    };
    const Case cases[] = {
        {GsAlphaValue(0, 1, 2, 1, 0x80), true, false, 200, 100, 0x80, 200},  // (200 - 100) x 1 + 100
        {GsAlphaValue(0, 1, 2, 1, 0x40), true, false, 200, 100, 0x80, 150},  // half way
        {GsAlphaValue(0, 1, 2, 1, 0x40), true, false, 50, 100, 0x80, 75},    // -3200 >> 7 = -25
        {GsAlphaValue(0, 2, 2, 1, 0x80), true, false, 200, 100, 0x80, 255},  // 300 clamps
        {GsAlphaValue(0, 2, 2, 1, 0x80), false, false, 200, 100, 0x80, 44},  // 300 wraps
        {GsAlphaValue(0, 1, 0, 1), true, false, 200, 100, 0x40, 150},        // source alpha 0x40
        {GsAlphaValue(0, 1, 0, 1), true, true, 200, 100, 0x40, 200},         // PABE: below 0x80 not blended
    };
    for (const Case& c : cases) {
        Fill(0x80000000u | c.dst * 0x010101u);
        gs.WriteRegister(kGsAlpha_1, c.alpha);
        gs.WriteRegister(kGsColclamp, c.colclamp);
        gs.WriteRegister(kGsPabe, c.pabe);
        Colour(c.src, c.src, c.src, c.srcAlpha);
        Sprite(0, 0, 16, 16, kPrimAbe);
        EXPECT_EQ(At(0, 0), c.srcAlpha << 24 | c.expect * 0x010101u) << "alpha " << std::hex << c.alpha;
    }
}

TEST_F(ReferenceGsDraw, DepthGreaterOrEqualWithAndWithoutTheDepthMask) {
    struct Case {
        uint32_t z;
        bool zmsk;
        bool drawn;
        uint32_t zAfter;
    };
    const Case cases[] = {{999, false, false, 1000}, {1000, false, true, 1000}, {2000, false, true, 2000},
                          {2000, true, true, 1000},  {999, true, false, 1000}};
    for (const Case& c : cases) {
        Fill(0);
        gs.WritePixel(platform::kPsmZ32, 8 * 32, 1, 0, 0, 1000);
        gs.WriteRegister(kGsZbuf_1, GsZbufValue(8, 0, c.zmsk));
        gs.WriteRegister(kGsTest_1, GsTestValue(false, 0, 0, 0, false, false, true, kZtstGequal));
        Colour(9, 9, 9, 9);
        gs.WriteRegister(kGsPrim, GsPrimValue(kPrimSprite));
        Xyz(0, 0, c.z);
        Xyz(16, 16, c.z);
        EXPECT_EQ(At(0, 0), c.drawn ? 0x09090909u : 0u) << c.z << " zmsk " << c.zmsk;
        EXPECT_EQ(ZAt(0, 0), c.zAfter) << c.z << " zmsk " << c.zmsk;
    }
}

TEST_F(ReferenceGsDraw, FrameMaskKeepsTheMaskedBits) {
    Fill(0x11223344u);
    gs.WriteRegister(kGsFrame_1, GsFrameValue(0, 1, kCt32, 0xFF00FF00u));
    Colour(0xDD, 0xCC, 0xBB, 0xAA);
    Sprite(0, 0, 16, 16);
    EXPECT_EQ(At(0, 0), 0x11BB33DDu);
    // 16-bit: the mask's top five bits of red keep red; green and blue land.
    gs.WriteRegister(kGsFrame_1, GsFrameValue(0, 1, kCt16, 0x000000F8u));
    gs.WritePixel(kCt16, 0, 1, 0, 0, 0x7FFF);
    Colour(0, 0x80, 0x40, 0x80);
    Sprite(0, 0, 16, 16);
    EXPECT_EQ(gs.ReadPixel(kCt16, 0, 1, 0, 0), 0x8000u | 8u << 10 | 16u << 5 | 31u);
}

TEST_F(ReferenceGsDraw, FogCoefficientsNoneAndFull) {
    gs.WriteRegister(kGsFogcol, 10 | 20 << 8 | 30 << 16);
    struct Case {
        uint32_t f, expect;
    };
    const Case cases[] = {{255, 0x800063C7u},  // 200 x 255 >> 8 = 199, 99, 0: no fog colour
                          {0, 0x801D1309u}};   // 255 x (10, 20, 30) >> 8 = 9, 19, 29
    for (const Case& c : cases) {
        Colour(200, 100, 0, 0x80);
        gs.WriteRegister(kGsPrim, GsPrimValue(kPrimSprite, kPrimFge));
        gs.WriteRegister(kGsXyzf2, GsXyzfValue(0, 0, 0, c.f));
        gs.WriteRegister(kGsXyzf2, GsXyzfValue(16, 16, 0, c.f));
        EXPECT_EQ(At(0, 0), c.expect) << "fog " << c.f;
    }
}

TEST_F(ReferenceGsDraw, FourBitTextureThroughItsClut) {
    // The CLUT as 8 x 2 32-bit pixels at block 0x2000; an 8 x 2 texture of
    // indices 15 … 0 at block 0x1000; both uploaded by IMAGE.
    std::vector<uint8_t> clut(16 * 4);
    for (uint32_t i = 0; i < 16; ++i) platform::WriteU32LE(&clut[i * 4], 0x80000000u | i * 0x000F0F0Bu);
    std::vector<uint8_t> indices(8);  // 16 nibbles, low first
    for (uint32_t i = 0; i < 16; i += 2) indices[i / 2] = uint8_t((15 - i) | (15 - (i + 1)) << 4);
    GifPacketWriter p;
    p.Upload(0x2000, 1, kCt32, 0, 0, 8, 2, clut.data(), clut.size());
    p.Upload(0x1000, 2, kT4, 0, 0, 8, 2, indices.data(), indices.size());
    p.SetRegisters({{kGsTex0_1, GsTex0Value(0x1000, 2, kT4, 3, 1, true, kTfxDecal, 0x2000, kCt32, 0, 1)}});
    ReplayIntoReference(GifChainRecording(p.Bytes()), gs);
    Colour(128, 128, 128, 128);
    UvSprite(0, 0, 8 * 16, 2 * 16, 0, 0, 8 * 16, 2 * 16);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(At(x, y), 0x80000000u | (15 - (y * 8 + x)) * 0x000F0F0Bu);

    // An 8-bit texture's 16-bit CLUT keeps its entries in 16 x 16 with bits 3
    // and 4 of the index exchanged: entry 8 lies at (0, 1), alpha from TEXA.
    gs.WritePixel(kCt16, 0x2100, 1, 0, 1, 31u | 0x8000u);  // red, alpha bit set
    gs.WritePixel(kT8, 0x1100, 2, 0, 0, 8);
    gs.WriteRegister(kGsTexa, GsTexaValue(0x11, false, 0x77));
    gs.WriteRegister(kGsTex0_1, GsTex0Value(0x1100, 2, kT8, 0, 0, true, kTfxDecal, 0x2100, kCt16, 0, 1));
    UvSprite(0, 4 * 16, 16, 5 * 16, 0, 0, 16, 16);
    EXPECT_EQ(At(0, 4), 0x770000F8u);
}

TEST_F(ReferenceGsDraw, RegionClampAndRegionRepeat) {
    std::vector<uint32_t> texels(64);
    for (uint32_t i = 0; i < 64; ++i) texels[i] = i;
    Texture(3, 3, texels);
    struct Case {
        uint64_t clamp;
        uint32_t expect[8];  // texel column for pixel columns 0 … 7 of row 0
    };
    const Case cases[] = {
        {GsClampValue(kWrapRegionClamp, kWrapClamp, 2, 4), {2, 2, 2, 3, 4, 4, 4, 4}},
        {GsClampValue(kWrapRegionRepeat, kWrapClamp, 1, 4), {4, 5, 4, 5, 4, 5, 4, 5}},
        {GsClampValue(kWrapRepeat, kWrapClamp), {4, 5, 6, 7, 0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        gs.WriteRegister(kGsClamp_1, c.clamp);
        const uint32_t u0 = (c.clamp & 3) == kWrapRepeat ? 4 * 16 : 0;
        UvSprite(0, 0, 8 * 16, 16, u0, 0, u0 + 8 * 16, 0);
        for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(At(x, 0), c.expect[x]) << "clamp " << c.clamp << " x " << x;
    }
}

TEST_F(ReferenceGsDraw, LinesPointsOffsetsAndScissor) {
    Colour(1, 1, 1, 1);
    gs.WriteRegister(kGsPrim, GsPrimValue(kPrimLineStrip));
    Xyz(0, 0);
    Xyz(4 * 16, 0);       // x 0…3: a segment leaves out its end
    Xyz(4 * 16, 2 * 16);  // y 0…1 at x 4
    gs.WriteRegister(kGsPrim, GsPrimValue(kPrimPoint));
    Xyz(7 * 16 + 7, 1 * 16 + 9);  // nearest pixel (7, 2)
    // Offset by (100, 100) and scissored to x <= 5: a sprite from 98 to 108
    // covers window x -2 … 7, cut to 0 … 5.
    gs.WriteRegister(kGsXyoffset_1, GsXyoffsetValue(100 * 16, 100 * 16));
    gs.WriteRegister(kGsScissor_1, GsScissorValue(0, 5, 0, 63));
    Sprite(98 * 16, 104 * 16, 108 * 16, 105 * 16);
    EXPECT_EQ(Coverage(9, 5),
              "#####....\n"
              "....#....\n"
              ".......#.\n"
              ".........\n"
              "######...\n");
}

TEST_F(ReferenceGsDraw, MipLevelFromAFixedLod) {
    // Level 0 all 1s, level 1 (at block 0x1800) all 2s; K = 1.0 picks level 1.
    Texture(2, 2, std::vector<uint32_t>(16, 1));
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x) gs.WritePixel(kCt32, 0x1800, 1, x, y, 2);
    gs.WriteRegister(kGsMiptbp1_1, 0x1800 | uint64_t(1) << 14);
    Colour(128, 128, 128, 128);
    gs.WriteRegister(kGsTex1_1, GsTex1Value(true, 1, false, 2, 0, 16));
    UvSprite(0, 0, 16, 16, 8, 8, 8, 8);
    EXPECT_EQ(At(0, 0), 2u);
    gs.WriteRegister(kGsTex1_1, GsTex1Value(true, 1, false, 2, 0, 0));
    UvSprite(0, 0, 16, 16, 8, 8, 8, 8);
    EXPECT_EQ(At(0, 0), 1u);
}

TEST_F(ReferenceGsDraw, DestinationAlphaTestPassesOnTheStoredTopBit) {
    struct Case {
        uint32_t stored;
        bool datm, drawn;
    };
    const Case cases[] = {{0x00000000u, false, true}, {0x80000000u, false, false},
                          {0x80000000u, true, true},  {0x7F000000u, true, false}};
    for (const Case& c : cases) {
        Fill(c.stored);
        gs.WriteRegister(kGsTest_1, GsTestValue(false, 0, 0, 0, true, c.datm, true, kZtstAlways));
        Colour(1, 2, 3, 4);
        Sprite(0, 0, 16, 16);
        EXPECT_EQ(At(0, 0), c.drawn ? 0x04030201u : c.stored) << std::hex << c.stored << " datm " << c.datm;
    }
}

// The same primitives by PACKED vertices (with a no-kick vertex and the Q an
// ST descriptor leaves for RGBAQ) and by REGLIST draw what register writes
// draw.
TEST(ReferenceGsPackets, PackedAndReglistDrawAsRegisterWritesDo) {
    const uint64_t setup[][2] = {{kGsFrame_1, GsFrameValue(0, 1, kCt32)},
                                 {kGsScissor_1, GsScissorValue(0, 63, 0, 63)},
                                 {kGsTest_1, GsTestValue(false, 0, 0, 0, false, false, true, kZtstAlways)}};
    ReferenceGs direct;
    for (const auto& w : setup) direct.WriteRegister(uint8_t(w[0]), w[1]);
    // A strip whose first vertex goes in without a kick, Gouraud.
    direct.WriteRegister(kGsPrim, GsPrimValue(kPrimTriStrip, kPrimIip));
    const uint32_t xs[4] = {0, 320, 0, 320}, ys[4] = {0, 0, 320, 320};
    for (int i = 0; i < 4; ++i) {
        direct.WriteRegister(kGsRgbaq, GsRgbaqValue(60 * i, 255 - 60 * i, 7, 0x80, 0.5f));
        direct.WriteRegister(i == 0 ? kGsXyzf3 : kGsXyzf2, GsXyzfValue(xs[i], ys[i], 100 + i, 9));
    }
    // A sprite by REGLIST: PRIM, RGBAQ, XYZ2, XYZ2 (and the padding word).
    direct.WriteRegister(kGsPrim, GsPrimValue(kPrimSprite));
    direct.WriteRegister(kGsRgbaq, GsRgbaqValue(9, 8, 7, 6));
    direct.WriteRegister(kGsXyz2, GsXyzValue(400, 400, 5));
    direct.WriteRegister(kGsXyz2, GsXyzValue(600, 500, 5));

    GifPacketWriter p;
    p.Tag(3, false, platform::kGifPacked, 1, 0xE);
    for (const auto& w : setup) p.Ad(uint8_t(w[0]), w[1]);
    p.PackedTag(4, 3, 0x412, GsPrimValue(kPrimTriStrip, kPrimIip));  // ST, RGBAQ, XYZF2
    for (int i = 0; i < 4; ++i) {
        p.PackedSt(0, 0, 0.5f);
        p.PackedRgba(60 * i, 255 - 60 * i, 7, 0x80);
        p.PackedXyzf2(xs[i], ys[i], 100 + i, 9, i == 0);
    }
    p.Tag(1, true, platform::kGifReglist, 4, 0x5510);
    p.Quad(GsPrimValue(kPrimSprite), GsRgbaqValue(9, 8, 7, 6));
    p.Quad(GsXyzValue(400, 400, 5), GsXyzValue(600, 500, 5));
    ReferenceGs packed;
    ReplayIntoReference(GifChainRecording(p.Bytes()), packed);

    EXPECT_GT(direct.PixelsWritten(), 400u);
    EXPECT_EQ(packed.PixelsWritten(), direct.PixelsWritten());
    EXPECT_EQ(packed.Register(kGsRgbaq), direct.Register(kGsRgbaq));
    const ImageDifference d = CompareRgba(packed.ReadFrame(0, 0, 0, 64, 64), direct.ReadFrame(0, 0, 0, 64, 64), 0, true);
    EXPECT_EQ(d.maxChannel, 0) << DescribeDifference(d);
}

// The generated frame is the same bytes every time and draws the same
// picture every time; every part of it lands in the frame.
TEST(ReferenceGsPackets, MatchFrameIsDeterministic) {
    MatchFrameOptions small;
    small.triangles = 2000;
    small.sprites = 20;
    const platform::DmaRecording a = BuildMatchFrame(small), b = BuildMatchFrame(small);
    ASSERT_EQ(a.segments.size(), 1u);
    EXPECT_EQ(a.segments[0].bytes, b.segments[0].bytes);
    ReferenceGs first, second;
    ReplayIntoReference(a, first);
    ReplayIntoReference(b, second);
    EXPECT_EQ(std::memcmp(first.Memory(), second.Memory(), ReferenceGs::kMemoryBytes), 0);
    EXPECT_EQ(first.DroppedImageBytes(), 0u);
    // Clear, 8 x 16 strip quads, triangles, sprites.
    EXPECT_EQ(first.Primitives(), 1u + 8 * 32 + small.triangles + small.sprites);
    EXPECT_GT(first.PixelsWritten(), uint64_t(kMatchFrameWidth) * kMatchFrameHeight);
}

// The formats the other tests leave out, drawn by both chips over the same
// noisy memory: textures in 24, 16 and 16S bits with TEXA (both AEM
// settings), the H index formats, the depth formats read as textures, and
// colour tables in 16 bits; frames of 24, 16 and 16S bits with depth
// buffers of 24, 16 and 16S bits under a depth test. A textured sprite
// leaves local memory byte for byte the same; a Gouraud triangle over it
// may round its colours apart by one step of the format.
TEST(ReferenceGsFormats, EveryTextureFrameAndDepthFormatDrawsAsTheReferenceDoes) {
    using namespace platform;
    struct TexCase {
        uint8_t psm, cpsm;
        bool aem;
    };
    const TexCase textures[] = {
        {kPsmCt24, 0, false},       {kPsmCt24, 0, true},         {kPsmCt16, 0, false},
        {kPsmCt16s, 0, true},       {kPsmT8h, kPsmCt32, false},  {kPsmT4hl, kPsmCt32, false},
        {kPsmT4hh, kPsmCt32, false}, {kPsmT8, kPsmCt16, true},   {kPsmT4, kPsmCt16s, false},
        {kPsmZ32, 0, false},        {kPsmZ24, 0, true},          {kPsmZ16, 0, false},
        {kPsmZ16s, 0, true},
    };
    struct FrameCase {
        uint8_t fpsm, zpsm;
    };
    const FrameCase frames[] = {{kPsmCt24, kPsmZ24}, {kPsmCt16, kPsmZ16}, {kPsmCt16s, kPsmZ16s},
                                {kPsmCt32, kPsmZ16}, {kPsmCt16, kPsmZ32}};
    // Each texture over a 24-bit frame, each frame under a 16-bit texture.
    std::vector<std::pair<FrameCase, TexCase>> cases;
    for (const TexCase& t : textures) cases.push_back({frames[0], t});
    for (const FrameCase& f : frames) cases.push_back({f, textures[2]});
    for (const auto& [f, t] : cases) {
        auto chip = std::make_unique<platform::GsChip>();
        uint32_t seed = f.fpsm * 131u + t.psm * 7u + t.cpsm + t.aem;
        // Noise over the pages in use (0 to 63).
        for (uint32_t i = 0; i < 64 * kGsPageBytes; i += 4)
            WriteU32LE(chip->Memory().Bytes() + i, Rng(seed) * 2654435761u);
        auto ref = std::make_unique<ReferenceGs>();
        ref->SyncFrom(*chip);
        const auto both = [&](uint8_t reg, uint64_t value) {
            chip->WriteRegister(reg, value);
            ref->WriteRegister(reg, value);
        };
        // Frame at page 0 and depth at page 16, 64 wide; the texture at
        // page 40, its colour table at page 60.
        both(kGsFrame_1, GsFrameValue(0, 1, f.fpsm));
        both(kGsZbuf_1, GsZbufValue(16, f.zpsm & 0xF, false));
        both(kGsScissor_1, GsScissorValue(0, 63, 0, 63));
        both(kGsXyoffset_1, 0);
        both(kGsPrmodecont, 1);
        both(kGsColclamp, 1);
        both(kGsTest_1, GsTestValue(false, 0, 0, 0, false, false, true, kZtstGequal));
        both(kGsTexa, GsTexaValue(0x20, t.aem, 0x60));
        both(kGsTex0_1, GsTex0Value(40 * 32, 1, t.psm, 4, 4, true, kTfxDecal, 60 * 32, t.cpsm, 0, 1));
        both(kGsTex1_1, GsTex1Value(true, 0, false, 0));
        both(kGsClamp_1, GsClampValue(kWrapRepeat, kWrapRepeat));
        // A textured sprite of one texel a pixel, then a Gouraud triangle
        // over it, both tested against the noisy depth.
        both(kGsPrim, GsPrimValue(kPrimSprite, kPrimTme | kPrimFst));
        both(kGsUv, GsUvValue(0, 0));
        both(kGsXyz2, GsXyzValue(0, 0, 0x8000));
        both(kGsUv, GsUvValue(32 * 16, 32 * 16));
        both(kGsXyz2, GsXyzValue(32 * 16, 32 * 16, 0x8000));
        const std::string what = "frame " + std::to_string(f.fpsm) + " depth " + std::to_string(f.zpsm) +
                                 " texture " + std::to_string(t.psm) + " table " + std::to_string(t.cpsm) +
                                 " AEM " + std::to_string(t.aem);
        // Texels, the depth test and the frame and depth writes have
        // one right answer: every byte of memory agrees.
        const uint8_t* a = chip->Memory().Bytes();
        const uint8_t* b = ref->Memory();
        const uint8_t* diff = std::mismatch(a, a + kGsMemoryBytes, b).first;
        EXPECT_EQ(diff - a, kGsMemoryBytes) << what << ": first differing byte";
        // Interpolated colours may round apart by one step of the format.
        both(kGsPrim, GsPrimValue(kPrimTriangle, kPrimIip));
        // Alpha stays at or above 0x80, so that a 16-bit frame's one
        // alpha bit cannot round apart.
        both(kGsRgbaq, GsRgbaqValue(250, 10, 128, 0x80));
        both(kGsXyz2, GsXyzValue(8 * 16, 4 * 16, 0x4000));
        both(kGsRgbaq, GsRgbaqValue(10, 250, 64, 0x90));
        both(kGsXyz2, GsXyzValue(60 * 16, 20 * 16, 0xC000));
        both(kGsRgbaq, GsRgbaqValue(128, 128, 250, 0xFF));
        both(kGsXyz2, GsXyzValue(20 * 16, 60 * 16, 0x2000));
        const ImageDifference d = CompareRgba(ReadChipFrame(*chip, 0, 0, 0, 64, 64), ref->ReadFrame(0, 0, 0, 64, 64),
                                              8, true);
        EXPECT_EQ(d.overTolerance, 0u) << what << ": " << DescribeDifference(d);
    }
}

// Taking over the host chip's memory and registers mid-run: the next
// primitive draws into the buffer the chip's registers name, with the
// colour the chip last had.
TEST(ReferenceGsPackets, SyncFromTheHostChipCarriesMemoryAndRegisters) {
    platform::GsChip chip;
    chip.Memory().WritePixel(kCt32, 0, 1, 5, 5, 0xCAFEF00Du);
    chip.WriteRegister(kGsFrame_1, GsFrameValue(0, 1, kCt32));
    chip.WriteRegister(kGsScissor_1, GsScissorValue(0, 63, 0, 63));
    chip.WriteRegister(kGsTest_1, GsTestValue(false, 0, 0, 0, false, false, true, kZtstAlways));
    chip.WriteRegister(kGsPrmodecont, 1);
    chip.WriteRegister(kGsRgbaq, GsRgbaqValue(1, 2, 3, 4));
    ReferenceGs ref;
    ref.SyncFrom(chip);
    EXPECT_EQ(ref.ReadPixel(kCt32, 0, 1, 5, 5), 0xCAFEF00Du);
    EXPECT_EQ(ref.Register(kGsFrame_1), chip.Register(kGsFrame_1));
    ref.WriteRegister(kGsPrim, GsPrimValue(kPrimSprite));
    ref.WriteRegister(kGsXyz2, GsXyzValue(0, 0, 0));
    ref.WriteRegister(kGsXyz2, GsXyzValue(16, 16, 0));
    EXPECT_EQ(ref.ReadPixel(kCt32, 0, 1, 0, 0), 0x04030201u);
    EXPECT_EQ(ref.ReadPixel(kCt32, 0, 1, 5, 5), 0xCAFEF00Du);
}

// ST mode divides by Q before scaling by the texture size; with LCM 0 the
// level of detail is log2(1/Q) << L plus K.
TEST_F(ReferenceGsDraw, StqCoordinatesAndTheLevelFromQ) {
    std::vector<uint32_t> texels(16);
    for (uint32_t i = 0; i < 16; ++i) texels[i] = i;
    Texture(2, 2, texels);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x) gs.WritePixel(kCt32, 0x1800, 1, x, y, 100 + y * 2 + x);
    gs.WriteRegister(kGsMiptbp1_1, 0x1800 | uint64_t(1) << 14);
    struct Case {
        float s, t, q;
        uint32_t l;
        uint32_t expect;
    };
    const Case cases[] = {
        {0.5f, 0.25f, 1.0f, 0, 1 * 4 + 2},   // (2, 1) at level 0
        {0.25f, 0.375f, 0.5f, 0, 100 + 2 + 1},  // (2, 3) at level 0 is (1, 1) at level 1, which Q 1/2 picks
        {0.125f, 0.0625f, 0.25f, 0, 100 + 1},   // Q 1/4 asks for level 2, MXL stops at 1: (2, 1) is (1, 0)
    };
    for (const Case& c : cases) {
        gs.WriteRegister(kGsTex1_1, GsTex1Value(false, 1, false, 2, c.l, 0));
        gs.WriteRegister(kGsPrim, GsPrimValue(kPrimSprite, kPrimTme));
        gs.WriteRegister(kGsSt, GsStValue(c.s, c.t));
        gs.WriteRegister(kGsRgbaq, GsRgbaqValue(128, 128, 128, 128, c.q));
        Xyz(0, 0);
        Xyz(16, 16);
        EXPECT_EQ(At(0, 0), c.expect) << c.s << "," << c.t << " q " << c.q;
    }
}

TEST(ReferenceGsCompare, CountsDifferencesOverTheTolerance) {
    platform::RgbaImage a, b;
    a.width = b.width = 2;
    a.height = b.height = 1;
    a.pixels = {10, 20, 30, 255, 0, 0, 0, 0};
    b.pixels = {12, 20, 30, 0, 0, 9, 0, 0};
    const ImageDifference d = CompareRgba(a, b, 3);
    EXPECT_EQ(d.pixels, 2u);
    EXPECT_EQ(d.maxChannel, 9);
    EXPECT_EQ(d.overTolerance, 1u);
    EXPECT_EQ(d.firstX, 1);
    EXPECT_DOUBLE_EQ(d.meanChannel, 11.0 / 6.0);
    EXPECT_EQ(CompareRgba(a, b, 3, true).maxChannel, 255);
    b.width = 1;
    EXPECT_FALSE(CompareRgba(a, b, 3).sameSize);
}

// Both chips given an upload and no primitives hold the same picture.
TEST(ReferenceGsCompare, DrawBothAndCompareReadsTheNamedFrame) {
    std::vector<uint8_t> picture(16 * 8 * 4);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i * 7);
    GifPacketWriter p;
    p.SetRegisters({{kGsFrame_2, GsFrameValue(4, 1, kCt32)}});
    p.Upload(4 * 32, 1, kCt32, 0, 0, 16, 8, picture.data(), picture.size());
    const ChipAgainstReference both = DrawBothAndCompare(GifChainRecording(p.Bytes()), 1, 0, 0, 16, 8, 0, true);
    EXPECT_EQ(std::vector<uint8_t>(both.reference.pixels.begin(), both.reference.pixels.end()), picture);
    EXPECT_EQ(both.difference.maxChannel, 0) << DescribeDifference(both.difference);
}

}  // namespace
