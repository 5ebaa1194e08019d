#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaAddress.h"
#include "platform/Gs.h"
#include "tests/common/TestHeapBlocks.h"

namespace {

using namespace platform;

// Every expected pixel below is worked out by hand from the chip's rules:
// pixel (x, y) is covered when (16x, 16y) lies inside, left and top edges in,
// right and bottom edges out.
class GsRasterTest : public testing::Test {
protected:
    static constexpr uint32_t kZbp = 32;  // depth buffer: page 32 (blocks 1024 on)

    void SetUp() override {
        Gs().Reset();
        Gs().Memory().Clear();
        Reg(kGsRegFrame_1, 0 | (uint64_t(1) << 16));                  // page 0, 64 wide, 32-bit
        Reg(kGsRegZbuf_1, kZbp | (uint64_t(0) << 24) | (uint64_t(1) << 32));  // Z32, masked
        Reg(kGsRegXyoffset_1, 0);
        Reg(kGsRegScissor_1, (63u << 16) | (uint64_t(63) << 48));
        Reg(kGsRegTest_1, 1u << 16 | 1u << 17);                      // depth always
        Reg(kGsRegPrmodecont, 1);
        Reg(kGsRegColclamp, 1);
    }
    static void Reg(uint8_t r, uint64_t v) { Gs().WriteRegister(r, v); }
    static void Prim(uint32_t prim) { Reg(kGsRegPrim, prim); }
    static void Colour(uint32_t rgba, float q = 1.0f) {
        uint32_t qb;
        std::memcpy(&qb, &q, 4);
        Reg(kGsRegRgbaq, rgba | (uint64_t(qb) << 32));
    }
    // A vertex at (x, y) in sixteenths of a pixel.
    static void Xyz(uint32_t x, uint32_t y, uint32_t z = 0, bool kick = true) {
        Reg(kick ? kGsRegXyz2 : kGsRegXyz3, x | (y << 16) | (uint64_t(z) << 32));
    }
    static void Uv(uint32_t u, uint32_t v) { Reg(kGsRegUv, u | (v << 16)); }
    static uint32_t Px(uint32_t x, uint32_t y) { return Gs().Memory().ReadPixel(kPsmCt32, 0, 1, x, y); }
    static uint32_t Z(uint32_t x, uint32_t y) { return Gs().Memory().ReadPixel(kPsmZ32, kZbp * 32, 1, x, y); }
    static void Fill(uint32_t rgba) {
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x) Gs().Memory().WritePixel(kPsmCt32, 0, 1, x, y, rgba);
    }
    // A 4 x 4 32-bit texture at block 2048 (a page of its own).
    static constexpr uint32_t kTbp = 2048;
    static void Texture(const uint32_t* texels, uint32_t w = 4, uint32_t h = 4) {
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) Gs().Memory().WritePixel(kPsmCt32, kTbp, 1, x, y, texels[y * w + x]);
        Reg(kGsRegTexflush, 0);
    }
    static uint64_t Tex0(uint32_t tfx, bool tcc, uint32_t psm = kPsmCt32, uint32_t lw = 2, uint32_t lh = 2) {
        return kTbp | (uint64_t(1) << 14) | (uint64_t(psm) << 20) | (uint64_t(lw) << 26) | (uint64_t(lh) << 30) |
               (uint64_t(tcc) << 34) | (uint64_t(tfx) << 35);
    }
    // A textured sprite over pixels [x0, x1) x [y0, y1) with UV at its corners.
    static void UvSprite(uint32_t x0, uint32_t y0, uint32_t u0, uint32_t v0, uint32_t x1, uint32_t y1, uint32_t u1,
                         uint32_t v1) {
        Prim(kGsSprite | kGsPrimTme | kGsPrimFst);
        Uv(u0, v0);
        Xyz(x0 * 16, y0 * 16);
        Uv(u1, v1);
        Xyz(x1 * 16, y1 * 16);
    }
    int Count(uint32_t rgba) const {
        int n = 0;
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x) n += Px(x, y) == rgba;
        return n;
    }
};

TEST_F(GsRasterTest, SpriteFillRuleTakesLeftAndTopEdgesOnly) {
    // (1.5, 2.0) to (4.0, 5.5): columns 2-3 (1.5 <= x < 4), rows 2-5.
    Prim(kGsSprite);
    Colour(0x800000FF);
    Xyz(24, 32, 0, false);
    Xyz(64, 88);
    EXPECT_EQ(Count(0x800000FF), 2 * 4);
    for (auto [x, y] : {std::pair{2, 2}, {3, 2}, {2, 5}, {3, 5}}) EXPECT_EQ(Px(x, y), 0x800000FFu) << x << "," << y;
    for (auto [x, y] : {std::pair{1, 2}, {4, 2}, {2, 1}, {2, 6}}) EXPECT_EQ(Px(x, y), 0u) << x << "," << y;
}

TEST_F(GsRasterTest, TrianglesSharingAnEdgeDrawEachPixelOnce) {
    // Additive blending: (Cs - 0) * FIX 0x80 >> 7 + Cd, so a pixel drawn twice
    // shows 2.
    Reg(kGsRegAlpha_1, 0 | (2u << 2) | (2u << 4) | (1u << 6) | (uint64_t(0x80) << 32));
    Prim(kGsTriangle | kGsPrimAbe);
    Colour(1);
    const uint32_t p[4][2] = {{8, 8}, {150, 16}, {16, 140}, {136, 152}};  // a skewed quad
    for (int i : {0, 1, 2}) Xyz(p[i][0], p[i][1]);
    for (int i : {1, 3, 2}) Xyz(p[i][0], p[i][1]);
    int ones = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            ASSERT_LE(Px(x, y) & 0xFF, 1u) << x << "," << y;
            ones += (Px(x, y) & 0xFF) == 1;
        }
    // Every pixel well inside the quad (away from its outer edges) is drawn:
    // the diagonal leaves no gap.
    for (uint32_t y = 2; y < 8; ++y)
        for (uint32_t x = 2; x < 8; ++x) EXPECT_EQ(Px(x, y) & 0xFF, 1u) << x << "," << y;
    EXPECT_GT(ones, 50);
}

TEST_F(GsRasterTest, GouraudIsExactAtVerticesAndMidpointsFlatTakesTheLastVertex) {
    Prim(kGsTriangle | kGsPrimIip);
    Colour(0x80000000);
    Xyz(0, 0);
    Colour(0x800000C8);  // red 200
    Xyz(320, 0);
    Colour(0x80C80000);  // blue 200
    Xyz(0, 320);
    EXPECT_EQ(Px(0, 0), 0x80000000u);
    EXPECT_EQ(Px(10, 0), 0x80000064u);
    EXPECT_EQ(Px(0, 10), 0x80640000u);
    EXPECT_EQ(Px(5, 5), 0x80320032u);
    Prim(kGsTriangle);
    Colour(0x10);
    Xyz(0, 0);
    Colour(0x20);
    Xyz(320, 0);
    Colour(0x30);
    Xyz(0, 320);
    EXPECT_EQ(Px(0, 0), 0x30u);
    EXPECT_EQ(Px(9, 9), 0x30u);
}

TEST_F(GsRasterTest, TextureFunctions) {
    const uint32_t texel = 0x40FF8040;  // r 0x40, g 0x80, b 0xFF, a 0x40
    std::vector<uint32_t> tex(16, texel);
    Texture(tex.data());
    struct Case {
        uint32_t tfx;
        bool tcc;
        uint32_t expect;
    };
    // Fragment r 0x80, g 0x40, b 0x20, a 0x60.
    const Case cases[] = {
        {0, true, 0x303F4040},  {0, false, 0x603F4040},  // modulate: T x F >> 7
        {1, true, 0x40FF8040},  {1, false, 0x60FF8040},  // decal
        {2, true, 0xA09FA0A0},  {2, false, 0x609FA0A0},  // highlight: + Af, At + Af
        {3, true, 0x409FA0A0},  {3, false, 0x609FA0A0},  // highlight 2: At
    };
    for (const Case& c : cases) {
        Reg(kGsRegTex0_1, Tex0(c.tfx, c.tcc));
        Colour(0x60204080);
        UvSprite(0, 0, 0, 0, 4, 4, 64, 64);
        EXPECT_EQ(Px(1, 1), c.expect) << "tfx " << c.tfx << " tcc " << c.tcc;
    }
}

TEST_F(GsRasterTest, BilinearIsExactAtTexelCentresAndAveragesBetween) {
    uint32_t tex[16];
    for (uint32_t i = 0; i < 16; ++i) tex[i] = 0x80000000u | (i * 16);
    Texture(tex);
    Reg(kGsRegTex0_1, Tex0(1, false));
    Reg(kGsRegTex1_1, 1 | (1u << 5) | (1u << 6));  // fixed level 0, linear both ways
    Reg(kGsRegClamp_1, 1 | (1u << 2));            // clamp
    Colour(0x80808080);
    // Pixel x samples u = 16x + 8: the centre of texel x.
    UvSprite(0, 0, 8, 8, 4, 4, 72, 72);
    for (uint32_t x = 0; x < 4; ++x)
        for (uint32_t y = 0; y < 4; ++y) EXPECT_EQ(Px(x, y) & 0xFF, (y * 4 + x) * 16) << x << "," << y;
    // Half a texel on: the mean of two neighbours (row 0: 0x00 and 0x10).
    UvSprite(0, 8, 16, 8, 4, 12, 80, 72);
    EXPECT_EQ(Px(0, 8) & 0xFF, 0x08u);
}

TEST_F(GsRasterTest, FourBitTextureThroughItsColourTable) {
    // The 16-entry table: an 8 x 2 32-bit rectangle at block 3000.
    for (uint32_t i = 0; i < 16; ++i) Gs().Memory().WritePixel(kPsmCt32, 3000, 1, i & 7, i >> 3, 0x80000000u | i * 0x10101);
    // Texel (x, y) = index (x + y) & 15 in a 4-bit texture at kTbp.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) Gs().Memory().WritePixel(kPsmT4, kTbp, 2, x, y, (x + 3 * y + 9) & 15);
    Reg(kGsRegTex0_1, (Tex0(1, true, kPsmT4) & ~(uint64_t(0x3F) << 14)) | (uint64_t(2) << 14) |
                          (uint64_t(3000) << 37) | (uint64_t(1) << 61));
    UvSprite(0, 0, 0, 0, 4, 4, 64, 64);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(Px(x, y), 0x80000000u | ((x + 3 * y + 9) & 15) * 0x10101) << x << "," << y;
}

TEST_F(GsRasterTest, RegionClampHoldsTheCoordinatesInsideTheRegion) {
    uint32_t tex[16];
    for (uint32_t i = 0; i < 16; ++i) tex[i] = 0x80000000u | i;
    Texture(tex);
    Reg(kGsRegTex0_1, Tex0(1, false));
    // u in [1, 2], v in [2, 3].
    Reg(kGsRegClamp_1, 2 | (2u << 2) | (1u << 4) | (2u << 14) | (uint64_t(2) << 24) | (uint64_t(3) << 34));
    UvSprite(0, 0, 0, 0, 4, 4, 64, 64);
    const uint32_t expect[4][4] = {{9, 9, 10, 10}, {9, 9, 10, 10}, {9, 9, 10, 10}, {13, 13, 14, 14}};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(Px(x, y) & 0xFF, expect[y][x]) << x << "," << y;
}

TEST_F(GsRasterTest, AlphaTestModesAndFailActions) {
    struct Case {
        uint32_t atst, afail;
        uint32_t colour, z;  // what pixel (0, 0) and its depth hold afterwards
    };
    // Fragment alpha 0x40 against AREF 0x40; the frame holds 0x11223344, the
    // depth 5; the fragment is 0x40AABBCC at depth 9 with depth writes on.
    const uint32_t before = 0x11223344, frag = 0x40AABBCC;
    const Case cases[] = {
        {0, 0, before, 5},                // never, keep
        {1, 0, frag, 9},                  // always
        {2, 0, before, 5},                // less
        {3, 0, frag, 9},                  // lequal
        {4, 0, frag, 9},                  // equal
        {5, 0, frag, 9},                  // gequal
        {6, 0, before, 5},                // greater
        {7, 0, before, 5},                // notequal
        {0, 1, frag, 5},                  // frame only
        {0, 2, before, 9},                // depth only
        {0, 3, 0x11AABBCC, 5},            // RGB only
    };
    // A point and a one-pixel sprite: the sprite takes the 32-bit frame's
    // own fragment path, which must agree.
    for (const bool sprite : {false, true})
        for (const Case& c : cases) {
            Fill(before);
            Gs().Memory().WritePixel(kPsmZ32, kZbp * 32, 1, 0, 0, 5);
            Reg(kGsRegZbuf_1, kZbp);  // Z32, writes on
            Reg(kGsRegTest_1, 1 | (c.atst << 1) | (0x40u << 4) | (c.afail << 12) | (1u << 16) | (1u << 17));
            Prim(sprite ? kGsSprite : kGsPoint);
            Colour(frag);
            Xyz(0, 0, 9);
            if (sprite) Xyz(16, 16, 9);
            EXPECT_EQ(Px(0, 0), c.colour) << "atst " << c.atst << " afail " << c.afail << " sprite " << sprite;
            EXPECT_EQ(Z(0, 0), c.z) << "atst " << c.atst << " afail " << c.afail << " sprite " << sprite;
        }
}

TEST_F(GsRasterTest, DestinationAlphaTestReadsTheFramesTopBit) {
    Fill(0x80000000);
    Gs().Memory().WritePixel(kPsmCt32, 0, 1, 1, 0, 0x7F000000);
    Reg(kGsRegTest_1, (1u << 14) | (1u << 15) | (1u << 16) | (1u << 17));  // pass where the bit is 1
    Prim(kGsSprite);
    Colour(0x12);
    Xyz(0, 0, 0, false);
    Xyz(32, 16);
    EXPECT_EQ(Px(0, 0), 0x12u);
    EXPECT_EQ(Px(1, 0), 0x7F000000u);
}

TEST_F(GsRasterTest, BlendWithFixedAlpha) {
    struct Case {
        uint32_t fix, src, dst, expect;
    };
    // (Cs - Cd) x FIX >> 7 + Cd on each channel; the alpha is the source's.
    const Case cases[] = {
        {0x80, 200, 100, 200},
        {0x40, 200, 100, 150},
        {0x40, 0, 100, 50},
        {0x40, 255, 0, 127},
    };
    for (const Case& c : cases) {
        Fill(0x80000000u | c.dst);
        Reg(kGsRegAlpha_1, 0 | (1u << 2) | (2u << 4) | (1u << 6) | (uint64_t(c.fix) << 32));
        Prim(kGsPoint | kGsPrimAbe);
        Colour(0x20000000u | c.src);
        Xyz(16, 16);
        EXPECT_EQ(Px(1, 1), 0x20000000u | c.expect) << "fix " << c.fix << " src " << c.src;
    }
    // Without COLCLAMP the sum wraps: (0 - 0) + 2 x 200 over Cd with
    // A = Cs, B = 0, C = FIX 0x80, D = Cd: 200 + 100 = 300 & 0xFF.
    Reg(kGsRegColclamp, 0);
    Fill(100);
    Reg(kGsRegAlpha_1, 0 | (2u << 2) | (2u << 4) | (1u << 6) | (uint64_t(0x80) << 32));
    Prim(kGsPoint | kGsPrimAbe);
    Colour(200);
    Xyz(16, 16);
    EXPECT_EQ(Px(1, 1) & 0xFF, 300u & 0xFF);
}

TEST_F(GsRasterTest, DepthGequalAndTheWriteMask) {
    struct Case {
        uint32_t z;
        bool zmsk;
        bool drawn;
        uint32_t depthAfter;
    };
    const Case cases[] = {{999, false, false, 1000}, {1000, false, true, 1000}, {1001, false, true, 1001},
                          {1001, true, true, 1000}};
    for (const Case& c : cases) {
        Fill(0);
        Gs().Memory().WritePixel(kPsmZ32, kZbp * 32, 1, 2, 2, 1000);
        Reg(kGsRegZbuf_1, kZbp | (uint64_t(c.zmsk) << 32));
        Reg(kGsRegTest_1, (1u << 16) | (2u << 17));  // GEQUAL
        Prim(kGsPoint);
        Colour(0x7F);
        Xyz(32, 32, c.z);
        EXPECT_EQ(Px(2, 2) == 0x7F, c.drawn) << c.z;
        EXPECT_EQ(Z(2, 2), c.depthAfter) << c.z;
    }
}

TEST_F(GsRasterTest, FrameMaskKeepsTheMaskedBits) {
    Reg(kGsRegFrame_1, 0 | (uint64_t(1) << 16) | (uint64_t(0x00FF00FF) << 32));
    // Alone, and under the usual blend at alpha 0x40 over 0x11223344: green
    // blended half way from 0x33 to 0xBB, alpha the fragment's.
    Reg(kGsRegAlpha_1, 0 | (1u << 2) | (0u << 4) | (1u << 6));
    struct Case {
        uint32_t prim, colour, expect;
    };
    const Case cases[] = {
        {kGsPoint, 0xAABBCCDD, 0xAA22CC44u},
        {kGsSprite, 0xAABBCCDD, 0xAA22CC44u},
        {kGsPoint | kGsPrimAbe, 0x40AABBCC, 0x40227744u},
        {kGsSprite | kGsPrimAbe, 0x40AABBCC, 0x40227744u},
    };
    for (const Case& c : cases) {
        Fill(0x11223344);
        Prim(c.prim);
        Colour(c.colour);
        Xyz(0, 0);
        if ((c.prim & 7) == kGsSprite) Xyz(16, 16);
        EXPECT_EQ(Px(0, 0), c.expect) << std::hex << c.prim;
    }
    // A clear of whole rows, filled a row at a time, keeps them too.
    Fill(0x11223344);
    Prim(kGsSprite);
    Colour(0xAABBCCDD);
    Xyz(0, 0);
    Xyz(64 * 16, 8 * 16);
    EXPECT_EQ(Count(0xAA22CC44u), 64 * 8);
}

TEST_F(GsRasterTest, FogAtBothEnds) {
    Reg(kGsRegFogcol, 100 | (100u << 8) | (100u << 16));
    struct Case {
        uint32_t f, expect;
    };
    // (F x C + (255 - F) x FOGCOL) >> 8 with C = 200.
    // A point, and a one-pixel sprite through the 32-bit frame's own path.
    for (const uint32_t prim : {kGsPoint, kGsSprite})
        for (const Case& c :
             {Case{0, (100 * 255) >> 8}, Case{255, (200 * 255) >> 8}, Case{64, (64 * 200 + 191 * 100) >> 8}}) {
            Prim(prim | kGsPrimFge);
            Colour(0x80C8C8C8);
            Reg(kGsRegXyzf2, 0 | (uint64_t(c.f) << 56));
            if (prim == kGsSprite) Reg(kGsRegXyzf2, 16 | (16u << 16) | (uint64_t(c.f) << 56));
            EXPECT_EQ(Px(0, 0), 0x80000000u | c.expect * 0x10101) << c.f << " prim " << prim;
        }
}

TEST_F(GsRasterTest, DitherAddsTheMatrixEntryBeforeTheClampOnASixteenBitFrameOnly) {
    // DIMX rows 0 and 1 (rows 2 and 3 are 0): -4 -1 0 3 and 3 0 -1 -4.
    const int dm[2][4] = {{-4, -1, 0, 3}, {3, 0, -1, -4}};
    uint64_t dimx = 0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) dimx |= uint64_t(dm[y][x] & 7) << (y * 16 + x * 4);
    Reg(kGsRegDimx, dimx);
    Reg(kGsRegDthe, 1);
    // Colour (104, 1, 250): red crosses 104 / 8, green goes below 0, blue
    // stays below 256. Five bits per channel: (c + d) >> 3 after the clamp.
    struct Case {
        bool clamp;
        uint32_t r[2][4], g[2][4], b[2][4];
    };
    const Case cases[] = {
        {true, {{12, 12, 13, 13}, {13, 13, 12, 12}}, {{0, 0, 0, 0}, {0, 0, 0, 0}}, {{30, 31, 31, 31}, {31, 31, 31, 30}}},
        // Without the clamp the low eight bits wrap: 1 - 4 = -3 is 253.
        {false, {{12, 12, 13, 13}, {13, 13, 12, 12}}, {{31, 0, 0, 0}, {0, 0, 0, 31}}, {{30, 31, 31, 31}, {31, 31, 31, 30}}},
    };
    for (const Case& c : cases) {
        Reg(kGsRegColclamp, c.clamp);
        Reg(kGsRegFrame_1, 64 | (uint64_t(1) << 16) | (uint64_t(kPsmCt16) << 24));
        Prim(kGsSprite);
        Colour(0x80FA0168);
        Xyz(0, 0, 0, false);
        Xyz(4 * 16, 4 * 16);
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                EXPECT_EQ(Gs().Memory().ReadPixel(kPsmCt16, 64 * 32, 1, x, y),
                          0x8000u | c.r[y][x] | c.g[y][x] << 5 | c.b[y][x] << 10)
                    << "clamp " << c.clamp << " at " << x << "," << y;
        // Rows 2 and 3 add 0.
        EXPECT_EQ(Gs().Memory().ReadPixel(kPsmCt16, 64 * 32, 1, 1, 2), 0x8000u | 13 | 0u << 5 | 31u << 10);
    }
    // A 32-bit frame keeps the colour as it is.
    Reg(kGsRegColclamp, 1);
    Reg(kGsRegFrame_1, 0 | (uint64_t(1) << 16));
    Prim(kGsSprite);
    Xyz(0, 0, 0, false);
    Xyz(4 * 16, 4 * 16);
    EXPECT_EQ(Count(0x80FA0168), 16);
}

TEST_F(GsRasterTest, ScanMaskLeavesOutTheEvenOrTheOddRows) {
    struct Case {
        uint32_t scanmsk;
        bool even, odd;  // rows drawn
    };
    for (const Case& c : {Case{0, true, true}, Case{1, true, true}, Case{2, false, true}, Case{3, true, false}}) {
        // A plain sprite (filled a row at a time) and a Gouraud triangle
        // (fragment by fragment).
        for (const bool sprite : {true, false}) {
            Fill(0);
            Reg(kGsRegScanmsk, c.scanmsk);
            if (sprite) {
                Prim(kGsSprite);
                Colour(0x80102030);
                Xyz(0, 0, 0, false);
                Xyz(8 * 16, 8 * 16);
            } else {
                Prim(kGsTriangle | kGsPrimIip);
                Colour(0x80102030);
                Xyz(0, 0);
                Xyz(16 * 16, 0);
                Xyz(0, 16 * 16);
            }
            for (uint32_t y = 0; y < 4; ++y)
                EXPECT_EQ(Px(1, y) == 0x80102030u, (y & 1) ? c.odd : c.even)
                    << "SCANMSK " << c.scanmsk << (sprite ? " sprite" : " triangle") << " row " << y;
        }
    }
    Reg(kGsRegScanmsk, 0);
}

TEST_F(GsRasterTest, ScissorAndOffsetPlaceTheWindow) {
    Reg(kGsRegXyoffset_1, (uint64_t(2048 * 16) << 0) | (uint64_t(2048 * 16) << 32));
    Reg(kGsRegScissor_1, 2 | (5u << 16) | (uint64_t(1) << 32) | (uint64_t(3) << 48));
    Prim(kGsSprite);
    Colour(0x55);
    Xyz(2048 * 16, 2048 * 16, 0, false);
    Xyz((2048 + 10) * 16, (2048 + 10) * 16);
    EXPECT_EQ(Count(0x55), 4 * 3);  // columns 2-5, rows 1-3
    EXPECT_EQ(Px(2, 1), 0x55u);
    EXPECT_EQ(Px(5, 3), 0x55u);
}

TEST_F(GsRasterTest, LinesStepAlongTheMajorAxisAndLeaveTheirEnd) {
    // (0, 0) to (6, 3): x-major, columns 0-5, rows rounded from the exact line.
    Prim(kGsLine | kGsPrimIip);
    Colour(0x80000000);
    Xyz(0, 0);
    Colour(0x80000060);
    Xyz(96, 48);
    const uint32_t rows[6] = {0, 1, 1, 2, 2, 3};  // y = x / 2 rounded half up
    for (uint32_t x = 0; x < 6; ++x) {
        EXPECT_EQ(Px(x, rows[x]) & 0xFF, x * 16) << x;  // red steps 0x60 / 6 a pixel
    }
    EXPECT_EQ(Count(0), 64 * 64 - 6);  // the end pixel (6, 3) is not drawn
    // A strip shares its vertices: two segments, each pixel once.
    Fill(0);
    Reg(kGsRegAlpha_1, 0 | (2u << 2) | (2u << 4) | (1u << 6) | (uint64_t(0x80) << 32));
    Prim(kGsLineStrip | kGsPrimAbe);
    Colour(1);
    Xyz(0, 160);
    Xyz(80, 160);
    Xyz(80, 240);
    EXPECT_EQ(Count(1), 10);
    EXPECT_EQ(Count(2), 0);
}

TEST_F(GsRasterTest, StripsAndFansShareTheirVertices) {
    Reg(kGsRegAlpha_1, 0 | (2u << 2) | (2u << 4) | (1u << 6) | (uint64_t(0x80) << 32));
    Prim(kGsTriangleFan | kGsPrimAbe);
    Colour(1);
    // A fan round (160, 160) over a square of 10 x 10 pixels: 100 pixels once.
    const uint32_t pts[5][2] = {{80, 80}, {240, 80}, {240, 240}, {80, 240}, {80, 80}};
    Xyz(160, 160);
    for (const auto& pt : pts) Xyz(pt[0], pt[1]);
    EXPECT_EQ(Count(1), 100);
    EXPECT_EQ(Count(2), 0);
    Fill(0);
    Prim(kGsTriangleStrip | kGsPrimAbe);
    Xyz(0, 0);
    Xyz(0, 160);
    Xyz(160, 0);
    Xyz(160, 160);
    Xyz(320, 0, 0, false);  // XYZ3: queued, nothing drawn
    EXPECT_EQ(Count(1), 100);
    // Draws with the last two: the half of the next square right of its
    // diagonal x + y = 20, which is a left edge and so drawn: 0 + 1 + … + 9.
    Xyz(320, 160);
    EXPECT_EQ(Count(1), 145);
    EXPECT_EQ(Count(2), 0);
}

TEST_F(GsRasterTest, SixteenBitFrameAndTheSecondContextWithPrmode) {
    // Context 2: a 16-bit frame at page 64, attributes from PRMODE.
    Reg(kGsRegFrame_2, 64 | (uint64_t(1) << 16) | (uint64_t(kPsmCt16) << 24));
    Reg(kGsRegZbuf_2, kZbp | (uint64_t(1) << 32));
    Reg(kGsRegXyoffset_2, 0);
    Reg(kGsRegScissor_2, (63u << 16) | (uint64_t(63) << 48));
    Reg(kGsRegTest_2, (1u << 16) | (1u << 17));
    Reg(kGsRegPrmodecont, 0);
    Reg(kGsRegPrmode, kGsPrimCtxt);
    Prim(kGsPoint);
    Colour(0x80F8F808);  // r 8, g 0xF8, b 0xF8, a 0x80
    Xyz(32, 16);
    EXPECT_EQ(Gs().Memory().ReadPixel(kPsmCt16, 64 * 32, 1, 2, 1), 0x8000u | 1 | (31u << 5) | (31u << 10));
    EXPECT_EQ(Px(2, 1), 0u);  // context 1's frame untouched
}

TEST_F(GsRasterTest, MipLevelsFollowTheLevelOfDetail) {
    // Level 0 (4 x 4) all 0x10, level 1 (2 x 2) at block 2100 all 0x20.
    std::vector<uint32_t> l0(16, 0x80000010);
    Texture(l0.data());
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x) Gs().Memory().WritePixel(kPsmCt32, 2100, 1, x, y, 0x80000020);
    Reg(kGsRegTexflush, 0);
    Reg(kGsRegTex0_1, Tex0(1, false));
    Reg(kGsRegMiptbp1_1, 2100 | (uint64_t(1) << 14));
    struct Case {
        uint32_t k;  // fixed level of detail, 7.4
        uint32_t expect;
    };
    // Nearest level, nearest texel; MXL 1.
    for (const Case& c : {Case{0, 0x10}, Case{16, 0x20}, Case{7, 0x10}, Case{8, 0x20}, Case{48, 0x20}}) {
        Reg(kGsRegTex1_1, 1 | (1u << 2) | (2u << 6) | (uint64_t(c.k) << 32));
        UvSprite(0, 0, 0, 0, 4, 4, 64, 64);
        EXPECT_EQ(Px(1, 1) & 0xFF, c.expect) << "K " << c.k;
    }
}

TEST_F(GsRasterTest, ColourTableLoadsFollowCld) {
    // Two 4-bit tables at blocks 3000 and 3100: entry 0 is 0x11 and 0x22.
    Gs().Memory().WritePixel(kPsmCt32, 3000, 1, 0, 0, 0x80000011);
    Gs().Memory().WritePixel(kPsmCt32, 3100, 1, 0, 0, 0x80000022);
    const uint64_t base = (Tex0(1, true, kPsmT4) & ~(uint64_t(0x3F) << 14)) | (uint64_t(2) << 14);
    auto tex0 = [&](uint32_t cbp, uint32_t cld) { return base | (uint64_t(cbp) << 37) | (uint64_t(cld) << 61); };
    struct Case {
        uint32_t cbp, cld, expect;
    };
    // 2 loads and keeps CBP0; 4 loads only for another CBP0; 0 never loads.
    const Case cases[] = {{3000, 2, 0x11}, {3100, 0, 0x11}, {3100, 4, 0x22}, {3000, 5, 0x11}, {3100, 4, 0x11},
                          {3100, 1, 0x22}};
    for (const Case& c : cases) {
        Reg(kGsRegTex0_1, tex0(c.cbp, c.cld));
        UvSprite(0, 0, 0, 0, 1, 1, 16, 16);
        EXPECT_EQ(Px(0, 0) & 0xFF, c.expect) << "cbp " << c.cbp << " cld " << c.cld;
    }
}

TEST_F(GsRasterTest, DrawingIntoATextureInUseRefreshesItsTexels) {
    std::vector<uint32_t> tex(16, 0x80000040);
    Texture(tex.data());
    Reg(kGsRegTex0_1, Tex0(1, false));
    UvSprite(0, 0, 0, 0, 1, 1, 16, 16);
    EXPECT_EQ(Px(0, 0) & 0xFF, 0x40u);
    // Draw into the texture's page through context 2, then sample again.
    Reg(kGsRegFrame_2, (kTbp / 32) | (uint64_t(1) << 16));
    Reg(kGsRegXyoffset_2, 0);
    Reg(kGsRegScissor_2, (63u << 16) | (uint64_t(63) << 48));
    Reg(kGsRegTest_2, (1u << 16) | (1u << 17));
    Reg(kGsRegZbuf_2, kZbp | (uint64_t(1) << 32));
    Prim(kGsPoint | kGsPrimCtxt);
    Colour(0x80000077);
    Xyz(0, 0);
    UvSprite(0, 0, 0, 0, 1, 1, 16, 16);
    EXPECT_EQ(Px(0, 0) & 0xFF, 0x77u);
}

// An upload drops the decoded texels of the blocks it writes, those of a
// texture wider than its buffer (whose right half lies in the next page)
// included, and keeps the others.
TEST_F(GsRasterTest, UploadsRefreshTheTexelsOfTheBlocksTheyWrite) {
    // 128 x 4 texels on a 64-wide buffer: columns 64 on lie in page 1.
    const uint64_t wide = kTbp | (uint64_t(1) << 14) | (uint64_t(kPsmCt32) << 20) | (uint64_t(7) << 26) |
                          (uint64_t(2) << 30) | (uint64_t(1) << 35);
    for (uint32_t x = 0; x < 128; ++x) Gs().Memory().WritePixel(kPsmCt32, kTbp, 1, x, 0, x < 64 ? 0x11 : 0x22);
    Reg(kGsRegTexflush, 0);
    const auto sample = [](uint64_t tex0, uint32_t u) {
        Reg(kGsRegTex0_1, tex0);
        UvSprite(0, 0, u * 16, 0, 1, 1, u * 16 + 16, 16);
        return Px(0, 0) & 0xFF;
    };
    const uint64_t narrow = Tex0(1, false);  // 4 x 4 at kTbp
    EXPECT_EQ(sample(wide, 70), 0x22u);
    EXPECT_EQ(sample(narrow, 1), 0x11u);
    const auto upload = [](uint32_t bp, uint32_t x, uint32_t value) {
        Reg(kGsRegBitbltbuf, (uint64_t(bp) << 32) | (uint64_t(1) << 48) | (uint64_t(kPsmCt32) << 56));
        Reg(kGsRegTrxpos, uint64_t(x) << 32);
        Reg(kGsRegTrxreg, 1 | (uint64_t(1) << 32));
        Reg(kGsRegTrxdir, 0);
        uint8_t bytes[4];
        WriteU32LE(bytes, value);
        Gs().ImageData(bytes, 4);
    };
    // Into page 1 (the wide texture's right half), then into page 0.
    upload(kTbp + 32, 6, 0x33);
    EXPECT_EQ(sample(wide, 70), 0x33u);
    EXPECT_EQ(sample(narrow, 1), 0x11u);
    upload(kTbp, 1, 0x44);
    EXPECT_EQ(sample(narrow, 1), 0x44u);
    EXPECT_EQ(sample(wide, 1), 0x44u);
    // Far from both: both keep their texels.
    upload(kTbp + 4 * 32, 0, 0x55);
    EXPECT_EQ(sample(wide, 70), 0x33u);
    EXPECT_EQ(sample(narrow, 1), 0x44u);
}

// Decoded texels outlive TEXFLUSH and uploads only while local memory still
// holds what they came from, and an indexed texture's through the colour
// table loaded now, whether a table was loaded again alike or changed.
TEST_F(GsRasterTest, DecodedTexelsFollowLocalMemoryAndTheColourTableInUse) {
    const auto sample = [](uint64_t tex0) {
        Reg(kGsRegTex0_1, tex0);
        UvSprite(0, 0, 16, 0, 1, 1, 32, 16);  // texel (1, 0)
        return Px(0, 0) & 0xFF;
    };
    const auto poke = [](uint32_t bp, uint32_t value) { Gs().Memory().WritePixel(kPsmCt32, bp, 1, 1, 0, value); };
    const auto upload = [](uint32_t value) {
        Reg(kGsRegBitbltbuf, (uint64_t(kTbp) << 32) | (uint64_t(1) << 48) | (uint64_t(kPsmCt32) << 56));
        Reg(kGsRegTrxpos, uint64_t(1) << 32);
        Reg(kGsRegTrxreg, 1 | (uint64_t(1) << 32));
        Reg(kGsRegTrxdir, 0);
        uint8_t bytes[4];
        WriteU32LE(bytes, value);
        Gs().ImageData(bytes, 4);
        Reg(kGsRegTexflush, 0);
    };
    std::vector<uint32_t> tex(16, 0x80000011);
    Texture(tex.data());
    const uint64_t direct = Tex0(1, false);
    EXPECT_EQ(sample(direct), 0x11u);
    upload(0x80000011);  // the same bytes again
    EXPECT_EQ(sample(direct), 0x11u);
    upload(0x80000033);
    EXPECT_EQ(sample(direct), 0x33u);
    // Written behind the chip's back, then flushed.
    poke(kTbp, 0x80000044);
    Reg(kGsRegTexflush, 0);
    EXPECT_EQ(sample(direct), 0x44u);

    // A 4-bit texture at block 2200 whose texel (1, 0) is index 1, through
    // tables at blocks 3000 and 3100 (entry 1 is the second column).
    Gs().Memory().WritePixel(kPsmT4, 2200, 1, 1, 0, 1);
    poke(3000, 0x80000055);
    poke(3100, 0x80000066);
    const uint64_t indexed = (Tex0(1, true, kPsmT4) & ~uint64_t(0x3FFF)) | 2200;
    const auto table = [&](uint32_t cbp) { return indexed | (uint64_t(cbp) << 37) | (uint64_t(1) << 61); };
    struct Case {
        uint32_t cbp, value, expect;  // value: written into the table first, 0 for none
    };
    const Case cases[] = {{3000, 0, 0x55}, {3100, 0, 0x66}, {3000, 0, 0x55}, {3000, 0x80000077, 0x77},
                          {3100, 0, 0x66}, {3000, 0, 0x77}};
    for (const Case& c : cases) {
        if (c.value != 0) poke(c.cbp, c.value);
        EXPECT_EQ(sample(table(c.cbp)), c.expect) << "table at " << c.cbp;
    }
}

// A texture placed again elsewhere with the same bytes (as streamed ones
// are) samples as it did; one that differs from it in a texel, or an
// indexed one through another colour table, samples its own texels.
TEST_F(GsRasterTest, ATexturePlacedAgainElsewhereSamplesItsOwnBytes) {
    const auto sample = [](uint64_t tex0, uint32_t u) {
        Reg(kGsRegTex0_1, tex0);
        UvSprite(0, 0, u * 16, 0, 1, 1, u * 16 + 16, 16);
        return Px(0, 0) & 0xFF;
    };
    const auto at = [](uint64_t tex0, uint32_t tbp) { return (tex0 & ~uint64_t(0x3FFF)) | tbp; };
    const auto table = [](uint64_t tex0, uint32_t cbp) { return tex0 | (uint64_t(cbp) << 37) | (uint64_t(1) << 61); };
    std::vector<uint32_t> tex(16);
    for (uint32_t i = 0; i < 16; ++i) tex[i] = 0x80000010 + i;
    Texture(tex.data());
    // The 4-bit texture's texel (1, 0) is index 1, (2, 0) index 2; tables
    // at blocks 3000 and 3100.
    Gs().Memory().WritePixel(kPsmT4, 2200, 1, 1, 0, 1);
    Gs().Memory().WritePixel(kPsmT4, 2200, 1, 2, 0, 2);
    for (uint32_t x = 1; x <= 2; ++x) {
        Gs().Memory().WritePixel(kPsmCt32, 3000, 1, x, 0, 0x80000050 + x);
        Gs().Memory().WritePixel(kPsmCt32, 3100, 1, x, 0, 0x80000060 + x);
    }
    const uint64_t direct = Tex0(1, false), indexed = at(Tex0(1, true, kPsmT4), 2200);
    EXPECT_EQ(sample(direct, 1), 0x11u);
    EXPECT_EQ(sample(direct, 2), 0x12u);
    EXPECT_EQ(sample(table(indexed, 3000), 1), 0x51u);
    // Copies of both pages' bytes a page on.
    uint8_t* memory = Gs().Memory().Bytes();
    std::memcpy(memory + (kTbp + 32) * 256, memory + kTbp * 256, 32 * 256);
    std::memcpy(memory + 2232 * 256, memory + 2200 * 256, 32 * 256);
    Reg(kGsRegTexflush, 0);
    struct Case {
        uint64_t tex0;
        uint32_t u, poke, expect;  // poke: a new value for texel (u, 0) of the copy first, 0 for none
    };
    const Case cases[] = {
        {at(direct, kTbp + 32), 1, 0, 0x11},
        {at(direct, kTbp + 32), 2, 0, 0x12},
        {table(at(indexed, 2232), 3000), 1, 0, 0x51},
        {table(at(indexed, 2232), 3100), 2, 0, 0x62},
        {at(direct, kTbp + 32), 1, 0x80000077, 0x77},
        {direct, 1, 0, 0x11},
    };
    for (const Case& c : cases) {
        if (c.poke != 0) {
            Gs().Memory().WritePixel(kPsmCt32, kTbp + 32, 1, c.u, 0, c.poke);
            Reg(kGsRegTexflush, 0);
        }
        EXPECT_EQ(sample(c.tex0, c.u), c.expect) << "texture at " << (c.tex0 & 0x3FFF) << ", texel " << c.u;
    }
}

// The PACKED forms through the DMA sink: PRE's PRIM, RGBAQ, XYZF2 with the
// no-draw bit, and the drawing vertex.
// A 16-bit frame's pages are 64 rows high, a 32-bit depth buffer's 32: depth
// written on rows 32-35 lands in the buffer's second page, which a texture
// read as Z32 may hold.
TEST_F(GsRasterTest, DepthWrittenUnderASixteenBitFrameRefreshesATextureOnItsPage) {
    constexpr uint32_t kDepthPage = 16;
    Reg(kGsRegFrame_1, 0 | (uint64_t(1) << 16) | (uint64_t(kPsmCt16) << 24));
    Reg(kGsRegZbuf_1, kDepthPage);  // Z32, written
    // The texture: 4 x 4 depth values on the depth buffer's second page.
    const uint64_t tex0 = (kDepthPage + 1) * 32 | (uint64_t(1) << 14) | (uint64_t(kPsmZ32) << 20) |
                          (uint64_t(2) << 26) | (uint64_t(2) << 30) | (uint64_t(1) << 34) | (uint64_t(1) << 35);
    Reg(kGsRegTex0_1, tex0);
    const auto sample = [] {
        UvSprite(0, 0, 0, 0, 1, 1, 16, 16);
        return Gs().Memory().ReadPixel(kPsmCt16, 0, 1, 0, 0);
    };
    EXPECT_EQ(sample(), 0u);  // the memory is clear
    Prim(kGsSprite);
    Colour(0x80000000);
    Xyz(0, 32 * 16, 0x11223344, false);
    Xyz(4 * 16, 36 * 16, 0x11223344);
    // The texel is the depth 0x11223344: red 0x44, green 0x33, blue 0x22,
    // alpha 0x11, in five bits each and one.
    EXPECT_EQ(sample(), (0x44u >> 3) | (0x33u >> 3) << 5 | (0x22u >> 3) << 10);
}

TEST_F(GsRasterTest, PackedVerticesFromAGifPacket) {
    test::TestHeapBlocks memory;
    uint8_t* p = memory.Alloc(16 * 8, 16);
    auto quad = [&](uint32_t i, uint64_t lo, uint64_t hi) {
        WriteU64LE(p + 16 * i, lo);
        WriteU64LE(p + 16 * i + 8, hi);
    };
    quad(0, 0x70000000u | 5, 0);  // END tag, five quadwords
    // NLOOP 1, EOP, PRE with a sprite, PACKED, NREG 3: RGBAQ, XYZF2, XYZF2.
    quad(1, 1 | 0x8000 | (uint64_t(1) << 46) | (uint64_t(kGsSprite) << 47) | (uint64_t(3) << 60), 0x441);
    quad(2, 0x21 | (uint64_t(0x22) << 32), 0x23 | (uint64_t(0x80) << 32));
    quad(3, 16 | (uint64_t(16) << 32), uint64_t(1) << 47);  // (1, 1), no draw
    quad(4, 48 | (uint64_t(32) << 32), 0);                  // (3, 2): draws
    SetDmaSink(&GsSink());
    DmaSendChain(DmaChannel::Gif, DmaAddressOf(p));
    SetDmaSink(nullptr);
    EXPECT_EQ(Count(0x80232221), 2);
    EXPECT_EQ(Px(1, 1), 0x80232221u);
    EXPECT_EQ(Px(2, 1), 0x80232221u);
}

TEST_F(GsRasterTest, LocalToHostTransferReadsARectangle) {
    for (uint32_t x = 0; x < 3; ++x) Gs().Memory().WritePixel(kPsmCt32, 64, 1, 4 + x, 5, 0xA0 + x);
    Reg(kGsRegBitbltbuf, 64 | (uint64_t(1) << 16));
    Reg(kGsRegTrxpos, 4 | (uint64_t(5) << 16));
    Reg(kGsRegTrxreg, 3 | (uint64_t(1) << 32));
    Reg(kGsRegTrxdir, 1);
    uint8_t out[16] = {};
    EXPECT_EQ(Gs().ReadImage(out, sizeof out), 12u);
    EXPECT_EQ(ReadU32LE(out), 0xA0u);
    EXPECT_EQ(ReadU32LE(out + 8), 0xA2u);
}

}  // namespace
