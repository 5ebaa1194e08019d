#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/TestHeapBlocks.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaAddress.h"
#include "platform/Gs.h"
#include "platform/GsShots.h"
#include "platform/GsTexture.h"
#include "platform/Png.h"
#include "platform/VBlank.h"

namespace {

using namespace platform;

// Every byte of local memory from a seeded sequence, so that each format's
// pixels and a colour table's entries differ from their neighbours.
void FillWithNoise(GsMemory& memory, uint32_t seed) {
    for (uint32_t i = 0; i < kGsMemoryBytes; ++i) {
        seed = seed * 1103515245u + 12345u;
        memory.Bytes()[i] = uint8_t(seed >> 16);
    }
}

// A texture's decoded texels are its pixels as the per-pixel reader finds
// them (through the colour table for the indexed formats, given TEXA's
// alpha for 24 and 16 bits), for every format, over several pages, in a
// buffer wider than the texture and in one narrower (the texture runs on
// into the next row's pages), and at the end of memory, where it wraps.
TEST(GsTextureCacheTest, DecodedTexelsAreThePixelsOfEveryFormat) {
    static GsMemory memory;
    FillWithNoise(memory, 12345);
    const uint64_t texa = 0x60ull | (0x90ull << 32) | (1ull << 15);
    constexpr uint32_t kClutBlock = 3000;
    struct Case {
        uint8_t psm;
        uint32_t tbp, tbw, w, h;
    };
    const uint8_t formats[] = {kPsmCt32, kPsmCt24, kPsmCt16, kPsmCt16s, kPsmZ32, kPsmZ24, kPsmZ16,
                               kPsmZ16s, kPsmT8,   kPsmT8h,  kPsmT4,    kPsmT4hl, kPsmT4hh};
    for (const uint8_t psm : formats) {
        const Case cases[] = {
            {psm, 1024, 4, 128, 96},  // a buffer wider than the texture
            {psm, 2048, 1, 256, 64},  // narrower: the rows run on into the next row's pages
            {psm, kGsBlocks - 64, 2, 128, 128},  // past the end of memory
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "format " << int(c.psm) << ", " << c.w << " x " << c.h << " at block "
                                            << c.tbp << ", width " << c.tbw);
            const uint64_t tex0 = uint64_t(c.tbp) | uint64_t(c.tbw) << 14 | uint64_t(c.psm) << 20 |
                                  uint64_t(kClutBlock) << 37 | uint64_t(kPsmCt32) << 51 | 1ull << 61;
            GsClutBuffer clut;
            clut.OnTex0(memory, tex0, 0);
            GsTextureCache cache;
            const GsTexLevel level = cache.Level(memory, clut, tex0, c.tbp, c.tbw, c.w, c.h, texa);
            ASSERT_NE(level.texels, nullptr);
            int wrong = 0;
            for (uint32_t y = 0; y < c.h; ++y) {
                for (uint32_t x = 0; x < c.w; ++x) {
                    const uint32_t raw = memory.ReadPixel(c.psm, c.tbp, c.tbw, x, y);
                    uint32_t expect;
                    if (GsPsmIndexed(c.psm)) expect = clut.Entry(kPsmCt32, 0, raw);
                    else if (c.psm == kPsmCt24 || c.psm == kPsmZ24) expect = GsExpand24(raw, texa);
                    else if (GsTransferBits(c.psm) == 16) expect = GsExpand16(raw, texa);
                    else expect = raw;
                    if (level.texels[y * c.w + x] != expect && ++wrong <= 3)
                        ADD_FAILURE() << "texel (" << x << ", " << y << ") " << std::hex << level.texels[y * c.w + x]
                                      << ", the pixel gives " << expect;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// A colour table's entries are the pixels of its buffer: in CSM1 an 8-bit
// texture's 256 entries in groups of 32 (entries 8-15 below 0-7, 16-23
// beside them) and a 4-bit texture's 16 as two rows of eight, stored at CSA;
// in CSM2 one row from TEXCLUT's column and row in a buffer of its width.
TEST(GsTextureCacheTest, ColourTableEntriesAreThePixelsOfTheirBuffer) {
    static GsMemory memory;
    FillWithNoise(memory, 777);
    struct Case {
        uint8_t psm, cpsm;
        bool csm2;
        uint32_t csa, cbp;
        uint64_t texclut;  // width in 64-pixel units, then column (16 pixels) and row
    };
    const uint64_t texclut = 4 | 5 << 6 | 100 << 12;  // on the second row of pages, the second page across
    const Case cases[] = {
        {kPsmT8, kPsmCt32, false, 0, 3000, 0},   {kPsmT4, kPsmCt32, false, 5, 3040, 0},
        {kPsmT8, kPsmCt16, false, 0, 3100, 0},   {kPsmT4, kPsmCt16s, false, 20, 3132, 0},
        {kPsmT8h, kPsmCt16, true, 0, 2000, texclut}, {kPsmT4, kPsmCt16, true, 7, 2000, texclut},
        {kPsmT8, kPsmCt32, false, 0, kGsBlocks - 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "texture format " << int(c.psm) << ", table format " << int(c.cpsm)
                                        << (c.csm2 ? ", CSM2" : ", CSM1") << ", CSA " << c.csa << ", block " << c.cbp);
        const uint64_t tex0 = uint64_t(c.psm) << 20 | uint64_t(c.cbp) << 37 | uint64_t(c.cpsm) << 51 |
                              uint64_t(c.csm2) << 55 | uint64_t(c.csa) << 56 | 1ull << 61;
        GsClutBuffer clut;
        clut.OnTex0(memory, tex0, c.texclut);
        const bool eight = c.psm == kPsmT8 || c.psm == kPsmT8h;
        for (uint32_t i = 0; i < (eight ? 256u : 16u); ++i) {
            uint32_t x, y, bw = 1;
            if (c.csm2) {
                x = uint32_t(c.texclut >> 6 & 63) * 16 + i;
                y = uint32_t(c.texclut >> 12 & 1023);
                bw = uint32_t(c.texclut & 63);
            } else if (eight) {
                x = (i & 7) | (i & 16) >> 1;
                y = (i >> 5) * 2 + (i >> 3 & 1);
            } else {
                x = i & 7;
                y = i >> 3;
            }
            ASSERT_EQ(clut.Entry(c.cpsm, c.csa, i), memory.ReadPixel(c.cpsm, c.cbp, bw, x, y)) << "entry " << i;
        }
    }
}

// Byte addresses worked out by hand from the chip's page, block and column
// arrangements.
TEST(GsMemoryTest, PixelAddressesFollowThePublicLayouts) {
    struct Case {
        uint8_t psm;
        uint32_t bp, bw, x, y, nibble;
    };
    const Case cases[] = {
        // 32-bit: 8 x 8 blocks of four 2-row columns; blocks 0 1 4 5 … across.
        {kPsmCt32, 0, 1, 0, 0, 0 * 2},
        {kPsmCt32, 0, 1, 1, 0, 4 * 2},
        {kPsmCt32, 0, 1, 2, 0, 16 * 2},
        {kPsmCt32, 0, 1, 0, 1, 8 * 2},
        {kPsmCt32, 0, 1, 7, 1, 60 * 2},
        {kPsmCt32, 0, 1, 0, 2, 64 * 2},
        {kPsmCt32, 0, 1, 8, 0, 256 * 2},    // block 1
        {kPsmCt32, 0, 1, 16, 0, 1024 * 2},  // block 4
        {kPsmCt32, 0, 1, 0, 8, 512 * 2},    // block 2
        {kPsmCt32, 0, 1, 0, 32, 8192 * 2},  // next page down
        {kPsmCt32, 0, 2, 64, 0, 8192 * 2},  // next page across
        {kPsmCt32, 32, 2, 64, 32, 4 * 8192 * 2},  // base page 1, then 3 on
        {kPsmCt24, 0, 1, 1, 0, 4 * 2},
        {kPsmT8h, 0, 1, 1, 0, 7 * 2},
        {kPsmT4hh, 0, 1, 1, 0, 7 * 2 + 1},
        // 16-bit: 16 x 8 blocks, two pixels a word.
        {kPsmCt16, 0, 1, 1, 0, 4 * 2},
        {kPsmCt16, 0, 1, 8, 0, 2 * 2},
        {kPsmCt16, 0, 1, 16, 0, 512 * 2},   // block 2
        {kPsmCt16, 0, 1, 0, 8, 256 * 2},    // block 1
        {kPsmCt16s, 0, 1, 0, 16, 2048 * 2},  // block 8 in the S order
        // 8-bit: 16 x 16 blocks of four 4-row columns.
        {kPsmT8, 0, 2, 0, 0, 0},
        {kPsmT8, 0, 2, 1, 0, 4 * 2},
        {kPsmT8, 0, 2, 8, 0, 2 * 2},
        {kPsmT8, 0, 2, 0, 1, 8 * 2},
        {kPsmT8, 0, 2, 0, 2, 33 * 2},
        {kPsmT8, 0, 2, 4, 2, 1 * 2},
        {kPsmT8, 0, 2, 12, 3, 11 * 2},
        {kPsmT8, 0, 2, 0, 4, (64 + 33) * 2},  // odd column: rows start two on
        {kPsmT8, 0, 2, 0, 6, (64 + 0) * 2},
        {kPsmT8, 0, 2, 16, 0, 256 * 2},
        {kPsmT8, 0, 2, 0, 16, 512 * 2},
        {kPsmT8, 0, 2, 128, 0, 8192 * 2},
        // 4-bit: 32 x 16 blocks, eight pixels a word.
        {kPsmT4, 0, 2, 1, 0, 8},
        {kPsmT4, 0, 2, 8, 0, 2},
        {kPsmT4, 0, 2, 0, 2, 65},
        {kPsmT4, 0, 2, 32, 0, 512 * 2},  // block 2
    };
    for (const Case& c : cases)
        EXPECT_EQ(GsNibbleAddress(c.psm, c.bp, c.bw, c.x, c.y), c.nibble)
            << int(c.psm) << " (" << c.x << "," << c.y << ") bw " << c.bw;
}

TEST(GsMemoryTest, EveryPixelOfAPageHasItsOwnPlace) {
    for (uint8_t psm : {kPsmCt32, kPsmCt16, kPsmCt16s, kPsmT8, kPsmT4, kPsmZ32, kPsmZ16}) {
        const uint32_t w = GsPageWidth(psm), h = GsPageHeight(psm);
        std::vector<bool> seen(kGsPageBytes * 2, false);
        const uint32_t step = GsTransferBits(psm) / 4;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t n = GsNibbleAddress(psm, 0, w / 64, x, y);
                ASSERT_LT(n, seen.size());
                ASSERT_FALSE(seen[n]) << int(psm) << " (" << x << "," << y << ")";
                for (uint32_t k = 0; k < step; ++k) seen[n + k] = true;
            }
    }
}

// A GIF chain: A+D transfer set-up, then one IMAGE packet of the data.
uint32_t BuildUpload(test::TestHeapBlocks& memory, uint8_t psm, uint32_t bp, uint32_t bw, uint32_t dx, uint32_t dy, uint32_t w, uint32_t h,
                     const std::vector<uint8_t>& data) {
    const uint32_t dataQw = static_cast<uint32_t>((data.size() + 15) / 16);
    uint8_t* p = memory.Alloc(16 * (8 + dataQw), 16);
    auto quad = [&](uint32_t i, uint64_t lo, uint64_t hi) {
        WriteU64LE(p + 16 * i, lo);
        WriteU64LE(p + 16 * i + 8, hi);
    };
    quad(0, 0x70000000u | (6 + 1 + dataQw), 0);                // END tag, the packet follows
    quad(1, 4 | (uint64_t(1) << 60), 0xE);                     // PACKED A+D x 4
    quad(2, (uint64_t(bp) << 32) | (uint64_t(bw) << 48) | (uint64_t(psm) << 56), 0x50);
    quad(3, (uint64_t(dx) << 32) | (uint64_t(dy) << 48), 0x51);
    quad(4, w | (uint64_t(h) << 32), 0x52);
    quad(5, 0, 0x53);
    quad(6, dataQw | (uint64_t(2) << 58) | 0x8000, 0);         // IMAGE, EOP
    std::copy(data.begin(), data.end(), p + 7 * 16);
    return DmaAddressOf(p);
}

class GsTransferTest : public testing::Test {
protected:
    void SetUp() override {
        Gs().Reset();
        Gs().Memory().Clear();
        SetDmaSink(&GsSink());
    }
    void TearDown() override { SetDmaSink(nullptr); }
    test::TestHeapBlocks memory;
};

TEST_F(GsTransferTest, ImageTransferLandsAtTheLayoutsAddresses) {
    // 32-bit: a 16 x 8 rectangle at (8, 0) of a 128-wide buffer at block 64.
    std::vector<uint8_t> ct32(16 * 8 * 4);
    for (uint32_t i = 0; i < 16 * 8; ++i) WriteU32LE(&ct32[4 * i], 0xAB000000u | i);
    DmaSendChain(DmaChannel::Gif, BuildUpload(memory, kPsmCt32, 64, 2, 8, 0, 16, 8, ct32));
    const uint8_t* mem = Gs().Memory().Bytes();
    // (8, 0) is the first pixel of block 1 of the page at block 64.
    EXPECT_EQ(ReadU32LE(mem + 65 * 256), 0xAB000000u);
    // (9, 1): column word 3 of block 1.
    EXPECT_EQ(ReadU32LE(mem + 65 * 256 + 3 * 4), 0xAB000000u | (1 * 16 + 1));
    // (16, 2): block 4, column 1, word 0.
    EXPECT_EQ(ReadU32LE(mem + 68 * 256 + 64), 0xAB000000u | (2 * 16 + 8));
    EXPECT_FALSE(Gs().TransferActive());
    EXPECT_EQ(Gs().DroppedImageBytes(), 0u);

    // 8-bit: a 16 x 4 rectangle at block 32 (the second page), width 128.
    std::vector<uint8_t> t8(16 * 4);
    for (uint32_t i = 0; i < t8.size(); ++i) t8[i] = static_cast<uint8_t>(i + 1);
    DmaSendChain(DmaChannel::Gif, BuildUpload(memory, kPsmT8, 32, 2, 0, 0, 16, 4, t8));
    const uint8_t* page = mem + 32 * 256;
    EXPECT_EQ(page[0], 1);             // (0, 0)
    EXPECT_EQ(page[4], 2);             // (1, 0)
    EXPECT_EQ(page[2], 9);             // (8, 0)
    EXPECT_EQ(page[33], 2 * 16 + 1);   // (0, 2)
    EXPECT_EQ(page[1], 2 * 16 + 5);    // (4, 2)
    EXPECT_EQ(page[11], 3 * 16 + 13);  // (12, 3)
}

TEST_F(GsTransferTest, PackedFormatsAndExcessData) {
    // 24-bit pixels come three bytes each and keep the word's top byte.
    WriteU32LE(Gs().Memory().Bytes() + 4, 0x77000000u);
    DmaSendChain(DmaChannel::Gif, BuildUpload(memory, kPsmCt24, 0, 1, 0, 0, 2, 1, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Gs().Memory().ReadPixel(kPsmCt32, 0, 1, 0, 0), 0x030201u);
    EXPECT_EQ(Gs().Memory().ReadPixel(kPsmCt32, 0, 1, 1, 0), 0x77060504u);
    // 4-bit pixels: the low nibble first; the rest of the quadword is dropped.
    DmaSendChain(DmaChannel::Gif, BuildUpload(memory, kPsmT4, 64, 2, 0, 0, 4, 1, {0x21, 0x43}));
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(Gs().Memory().ReadPixel(kPsmT4, 64, 2, x, 0), x + 1);
    EXPECT_EQ(Gs().DroppedImageBytes(), 10u + 14u);
}

// An upload cut into pieces of any size, a pixel split between two of them
// included, puts every pixel where the layout says, in each format.
TEST_F(GsTransferTest, UploadsInPiecesOfAnySizeLandWhereTheLayoutSays) {
    for (const uint8_t psm : {kPsmCt32, kPsmCt24, kPsmCt16, kPsmCt16s, kPsmT8, kPsmT8h, kPsmT4}) {
        Gs().Memory().Clear();
        constexpr uint32_t kBp = 64, kBw = 2, kX0 = 5, kY0 = 3, kW = 37, kH = 9;
        const uint32_t bits = GsTransferBits(psm);
        std::vector<uint8_t> data((kW * kH * bits + 7) / 8);
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 37 + 11);
        Gs().WriteRegister(kGsRegBitbltbuf, (uint64_t(kBp) << 32) | (uint64_t(kBw) << 48) | (uint64_t(psm) << 56));
        Gs().WriteRegister(kGsRegTrxpos, (uint64_t(kX0) << 32) | (uint64_t(kY0) << 48));
        Gs().WriteRegister(kGsRegTrxreg, kW | (uint64_t(kH) << 32));
        Gs().WriteRegister(kGsRegTrxdir, 0);
        const uint32_t pieces[] = {1, 3, 7, 16, 5, 2};
        for (size_t at = 0, k = 0; at < data.size(); ++k) {
            const uint32_t n = std::min<uint32_t>(pieces[k % 6], uint32_t(data.size() - at));
            Gs().ImageData(data.data() + at, n);
            at += n;
        }
        EXPECT_FALSE(Gs().TransferActive()) << int(psm);
        for (uint32_t i = 0; i < kW * kH; ++i) {
            uint32_t want = 0;
            if (bits == 4) {
                want = (data[i / 2] >> (4 * (i & 1))) & 0xF;
            } else {
                for (uint32_t b = 0; b < bits / 8; ++b) want |= uint32_t(data[i * bits / 8 + b]) << (8 * b);
            }
            ASSERT_EQ(Gs().Memory().ReadPixel(psm, kBp, kBw, kX0 + i % kW, kY0 + i / kW), want)
                << int(psm) << " pixel " << i;
        }
    }
}

TEST_F(GsTransferTest, LocalCopyMovesARectangle) {
    for (uint32_t x = 0; x < 4; ++x) Gs().Memory().WritePixel(kPsmCt32, 0, 1, x, 0, 0x100 + x);
    Gs().WriteRegister(kGsRegBitbltbuf, 0 | (uint64_t(1) << 16) | (uint64_t(32) << 32) | (uint64_t(1) << 48));
    Gs().WriteRegister(kGsRegTrxpos, (uint64_t(2) << 32) | (uint64_t(3) << 48));
    Gs().WriteRegister(kGsRegTrxreg, 4 | (uint64_t(1) << 32));
    Gs().WriteRegister(kGsRegTrxdir, 2);
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(Gs().Memory().ReadPixel(kPsmCt32, 32, 1, 2 + x, 3), 0x100 + x);
}

// The read circuits over a 640-wide 32-bit frame buffer at page 0.
class GsDisplayTest : public testing::Test {
protected:
    static constexpr uint64_t kDisplay640 = 636 | (50u << 12) | (3u << 23) | (uint64_t(2559) << 32) |
                                            (uint64_t(99) << 44);  // 100 lines
    void SetUp() override {
        Gs().Reset();
        Gs().Memory().Clear();
        for (uint32_t y = 0; y < 100; ++y)
            for (uint32_t x = 0; x < 640; ++x) Gs().Memory().WritePixel(kPsmCt32, 0, 10, x, y, Picture(x, y));
        GsWritePrivileged(GsPriv::Dispfb1, 10u << 9);
        GsWritePrivileged(GsPriv::Display1, kDisplay640);
        GsWritePrivileged(GsPriv::Bgcolor, 0x203040);
    }
    static uint32_t Picture(uint32_t x, uint32_t y) { return 0x40000000u | ((y * 2) << 16) | ((x / 4) << 8) | 200; }
    static uint32_t At(const RgbaImage& im, uint32_t x, uint32_t y) {
        return ReadU32LE(&im.pixels[(size_t(y) * im.width + x) * 4]);
    }
};

TEST_F(GsDisplayTest, MergeOfPictureAndBackground) {
    struct Case {
        uint64_t pmode;
        uint32_t expectAt10x20;
    };
    const uint32_t pic = Picture(10, 20) | 0xFF000000u, bg = 0xFF203040u;
    auto mix = [](uint32_t f, uint32_t b, uint32_t a) {
        uint32_t r = 0xFF000000u;
        for (int k = 0; k < 3; ++k)
            r |= ((((f >> (8 * k)) & 0xFF) * a + ((b >> (8 * k)) & 0xFF) * (255 - a) + 127) / 255) << (8 * k);
        return r;
    };
    const Case cases[] = {
        {0xA5 | (255u << 8), pic},                 // fixed alpha 255 over the background
        {0xA5 | (0u << 8), bg},                    // fixed alpha 0: background only
        {0xA5 | (128u << 8), mix(pic, bg, 128)},   // half way
        {0x85, mix(pic, bg, 0x40)},                // MMOD 0: the pixel's own alpha
        {0xA4 | (255u << 8), bg},                  // circuit 1 off
    };
    for (const Case& c : cases) {
        GsWritePrivileged(GsPriv::Pmode, c.pmode);
        RgbaImage im;
        Gs().ReadDisplay(im);
        ASSERT_EQ(im.width, 640u);
        EXPECT_EQ(At(im, 10, 20), c.expectAt10x20) << std::hex << c.pmode;
        EXPECT_EQ(At(im, 10, 150), bg) << "below the display area";
    }
}

TEST_F(GsDisplayTest, SecondCircuitIsTheBackgroundWithoutSlbg) {
    // Circuit 2 shows the same buffer one line lower; circuit 1 at 0xa1.
    GsWritePrivileged(GsPriv::Dispfb2, 10u << 9);
    GsWritePrivileged(GsPriv::Display2, kDisplay640 + (1u << 12));
    GsWritePrivileged(GsPriv::Pmode, 0xa123);
    RgbaImage im;
    Gs().ReadDisplay(im);
    const uint32_t f = Picture(10, 20), b = Picture(10, 19);
    const uint32_t blue = ((((f >> 16) & 0xFF) * 0xa1 + ((b >> 16) & 0xFF) * (255 - 0xa1) + 127) / 255);
    EXPECT_EQ((At(im, 10, 20) >> 16) & 0xFF, blue);
    EXPECT_EQ(At(im, 10, 20) & 0xFFFF, f & 0xFFFF);
}

TEST(PngTest, WriteReadRoundTripAndErrors) {
    const std::string dir = ::testing::TempDir();
    const std::string path = dir + "/gs_png_round_trip.png";
    const std::vector<uint8_t> rgba = {1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 0, 10, 11, 12, 255, 13, 14, 15, 1, 16, 17, 18, 2};
    std::string error;
    ASSERT_TRUE(WritePngRgba(path.c_str(), rgba.data(), 3, 2, &error)) << error;
    std::vector<uint8_t> back;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(ReadPngRgba(path.c_str(), back, w, h, &error)) << error;
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(back, rgba);

    const std::string junk = dir + "/gs_png_junk.png";
    FILE* f = std::fopen(junk.c_str(), "wb");
    std::fputs("not a picture", f);
    std::fclose(f);
    EXPECT_FALSE(ReadPngRgba(junk.c_str(), back, w, h, &error));
    EXPECT_NE(error.find(junk), std::string::npos);
    EXPECT_FALSE(ReadPngRgba((dir + "/gs_png_missing.png").c_str(), back, w, h, &error));
    EXPECT_FALSE(WritePngRgba((dir + "/no/such/dir/x.png").c_str(), rgba.data(), 3, 2, &error));
}

TEST(FrameShotsTest, OptionValues) {
    struct Case {
        const char* text;
        bool ok;
        const char* dir;
        uint32_t every;
    };
    for (const Case& c : {Case{"shots:10", true, "shots", 10}, Case{"a:b:2", true, "a:b", 2},
                          Case{"shots:0", false, "", 0}, Case{":5", false, "", 0}, Case{"shots:", false, "", 0},
                          Case{"shots", false, "", 0}, Case{"shots:1x", false, "", 0},
                          Case{"shots:99999999999", false, "", 0}}) {
        std::string dir;
        uint32_t every = 0;
        EXPECT_EQ(ParseFrameShots(c.text, dir, every), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(dir, c.dir);
            EXPECT_EQ(every, c.every);
        }
    }
}

TEST(FrameShotsTest, EveryNthBlankWritesTheDisplayedFrame) {
    const std::string dir = ::testing::TempDir() + "/gs_shots";
    std::filesystem::remove_all(dir);
    Gs().Reset();
    GsWritePrivileged(GsPriv::Bgcolor, 0x00FF00);
    GsWritePrivileged(GsPriv::Pmode, 0xA4);
    ResetVBlankCount();
    ASSERT_TRUE(SetFrameShots(dir, 2));
    for (int i = 0; i < 5; ++i) {
        // A new picture for the second shot: an unchanged one is not written.
        if (i == 2) GsWritePrivileged(GsPriv::Bgcolor, 0x0000FF);
        WaitVBlank();
    }
    ASSERT_TRUE(SetFrameShots("", 0));
    WaitVBlank();
    EXPECT_TRUE(std::filesystem::exists(dir + "/frame_000002.png"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/frame_000004.png"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/frame_000003.png"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/frame_000006.png"));
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(ReadPngRgba((dir + "/frame_000004.png").c_str(), rgba, w, h, nullptr));
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, Gs().RasterHeight());
    EXPECT_EQ(rgba[0], 0xFF);
    EXPECT_EQ(rgba[1], 0);
    std::filesystem::remove_all(dir);
}

TEST(FrameShotsTest, AShotShowingTheLastPictureIsNotWrittenAgain) {
    const std::string dir = ::testing::TempDir() + "/gs_shots_unchanged";
    std::filesystem::remove_all(dir);
    Gs().Reset();
    GsWritePrivileged(GsPriv::Bgcolor, 0x0000FF);
    GsWritePrivileged(GsPriv::Pmode, 0xA4);
    ResetVBlankCount();
    ASSERT_TRUE(SetFrameShots(dir, 1));
    testing::internal::CaptureStdout();
    // Blanks 1-3 one picture, 4 another, 5 the first again: it differs from
    // the last one written, so it is written.
    for (uint32_t colour : {0x0000FFu, 0x0000FFu, 0x0000FFu, 0x00FF00u, 0x0000FFu}) {
        GsWritePrivileged(GsPriv::Bgcolor, colour);
        WaitVBlank();
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(FrameShotsWritten(), 3u);
    ASSERT_TRUE(SetFrameShots("", 0));
    for (const char* name : {"frame_000001.png", "frame_000004.png", "frame_000005.png"})
        EXPECT_TRUE(std::filesystem::exists(dir + "/" + name)) << name;
    for (const char* name : {"frame_000002.png", "frame_000003.png"})
        EXPECT_FALSE(std::filesystem::exists(dir + "/" + name)) << name;
    EXPECT_NE(log.find("shot frame 2: unchanged since frame 1\nshot frame 3: unchanged since frame 1\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("unchanged since frame 4"), std::string::npos) << log;
    std::filesystem::remove_all(dir);
}

}  // namespace
