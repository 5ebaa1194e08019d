// The image-data kinds: the run-length kind's codes byte by byte, its
// refusals of small buffers and damaged data, the coded kind's decode
// through the unit, and the plain kind.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/MemPool.h"
#include "gfx/IPUImageData.h"
#include "platform/IpuCodec.h"
#include "render/IPUManager.h"
#include "render/IPURGBBlockImage.h"

namespace {

// Traces the code on a short head: 05 stands for itself, the pair 06 06 becomes FF 02 06, and a
// lone FF has to be written as FF FF because FF is the escape. For that reason a run stops at 254:
// a count of 255 would read as the escaped FF. The zeros split as 4 x 254 + 3 = 1,019, and the
// whole image takes 22 bytes.
TEST(IPUImageData, RunLengthCodesAndTheirRefusals) {
    // 16 x 16 at 32 bits: 1,024 bytes.
    IPURGBBlockImage image(16, 16, 0);
    std::memset(image.m_pixels, 0, 1024);
    const uint8_t head[] = {0x05, 0x06, 0x06, 0xFF, 0x07};
    std::memcpy(image.m_pixels, head, sizeof head);
    IPURunLengthImageData rle;
    EXPECT_EQ(rle.Encode(image), 1);
    // The 1,019 zeros: four runs of 254 and one of 3.
    const std::vector<uint8_t> expected = {0x05, 0xFF, 0x02, 0x06, 0xFF, 0xFF, 0x07, 0xFF, 0xFE, 0x00, 0xFF, 0xFE,
                                           0x00, 0xFF, 0xFE, 0x00, 0xFF, 0xFE, 0x00, 0xFF, 0x03, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(rle.m_data, rle.m_data + rle.m_length), expected);
    EXPECT_EQ(rle.m_imageBytes, 1024u);

    IPURGBBlockImage copy(16, 16, 0);
    // Filled with a value the image does not start from, so that zeros the decoder failed to write
    // would show up in the comparison.
    std::memset(copy.m_pixels, 0xAA, 1024);
    EXPECT_EQ(rle.Decode(copy), 1);
    EXPECT_EQ(std::memcmp(copy.m_pixels, image.m_pixels, 1024), 0);

    // A buffer smaller than the image, and damaged data: refused, and
    // nothing written past the image's 1,024 bytes.
    std::vector<uint8_t> buffer(1100, 0xAA);
    // One byte short of the image is enough for a refusal.
    EXPECT_EQ(rle.Decode(buffer.data(), 1023), -1);
    // The third entry expands to 4 x 254 + 16 = 1,032 bytes. That fits the buffer of 1,100, so the
    // refusal has to come from the image's own size and not from the buffer's.
    const struct {
        std::vector<uint8_t> data;
        const char* what;
    } damaged[] = {
        {{0x01, 0xFF}, "an escape at the end"},
        {{0x01, 0xFF, 0x05}, "a run without its byte"},
        {{0xFF, 0xFE, 0x01, 0xFF, 0xFE, 0x01, 0xFF, 0xFE, 0x01, 0xFF, 0xFE, 0x01, 0xFF, 0x10, 0x01}, "1,032 bytes"},
    };
    for (const auto& d : damaged) {
        IPURunLengthImageData bad;
        bad.m_data = static_cast<uint8_t*>(MallocAligned(16, d.data.size()));
        std::memcpy(bad.m_data, d.data.data(), d.data.size());
        // Length and image size are set by hand, since no Encode ran on this object to fill them.
        bad.m_length = uint32_t(d.data.size());
        bad.m_imageBytes = 1024;
        // Refilled for each case, because a refused decode may already have written part of the
        // image. The check below covers bytes 1,024 to 1,099 and allows such partial output before
        // them.
        std::fill(buffer.begin(), buffer.end(), 0xAA);
        EXPECT_EQ(bad.Decode(buffer.data(), uint32_t(buffer.size())), -1) << d.what;
        for (size_t i = 1024; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAA) << d.what << " " << i;
    }
    // An object that holds no data reports success rather than damage.
    IPURunLengthImageData empty;
    EXPECT_EQ(empty.Decode(buffer.data(), uint32_t(buffer.size())), 1);
}

TEST(IPUImageData, TheCodedKindDecodesThroughTheUnitAndThePlainKindDoesNothing) {
    IPUManager::Initialise();
    IPUManager::Reset();
    constexpr int kW = 32, kH = 16;
    std::vector<uint8_t> picture(kW * kH * 4);
    // Gentle ramps that stay inside a byte: red runs from 40 to 195 and green from 200 down to 80.
    // Smooth content survives the lossy coding well enough for the limit of 35 dB below.
    for (int i = 0; i < kW * kH; ++i) {
        picture[size_t(i) * 4] = uint8_t(40 + (i % kW) * 5);
        picture[size_t(i) * 4 + 1] = uint8_t(200 - (i / kW) * 8);
        picture[size_t(i) * 4 + 2] = 90;
        picture[size_t(i) * 4 + 3] = 0x80;
    }
    const std::vector<uint8_t> stream = platform::ipu::EncodeIntraStream({picture.data()}, kW, kH, {});
    auto* input = static_cast<uint8_t*>(MallocAligned(128, (stream.size() + 15) & ~size_t(15)));
    std::memcpy(input, stream.data(), stream.size());
    IPUCodedImageData coded(input, uint32_t(stream.size()), kW, kH);
    auto* out = static_cast<uint8_t*>(MallocAligned(64, kW * kH * 4));
    // The picture needs 32 x 16 x 4 = 2,048 bytes, so 2,047 is refused and the exact size is
    // accepted.
    EXPECT_EQ(coded.Decode(out, kW * kH * 4 - 1), -1);
    EXPECT_EQ(coded.Decode(out, kW * kH * 4), 1);
    EXPECT_GE(platform::ipu::RgbPsnr(out, picture.data(), kW, kH), 35.0);
    // An image of other dimensions is refused, not cropped or partly filled.
    IPURGBBlockImage wrong(16, 16, 0);
    EXPECT_EQ(coded.Decode(wrong), -1);
    IPURGBBlockImage right(kW, kH, 0);
    EXPECT_EQ(coded.Decode(right), 1);
    EXPECT_EQ(right.m_ready, 1);
    // Block order: the second block's first line is the picture's 16 to 31.
    EXPECT_EQ(std::memcmp(right.m_pixels + 1024, out + 16 * 4, 16 * 4), 0);
    EXPECT_EQ(coded.Encode(right), 1);

    IPUImageData plain;
    EXPECT_EQ(plain.Encode(right), 1);
    // A size of 0 still returns 1, so success from this kind does not tell the caller that pixels
    // were written.
    EXPECT_EQ(plain.Decode(out, 0), 1);
    EXPECT_EQ(plain.Decode(right), 1);
    Free(out);
    Free(input);
    IPUManager::Reset();
}

}  // namespace

#include "core/FrameHeaps.h"
#include "gfx/Texture.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaSink.h"
#include "platform/Gs.h"

namespace {

// The cursor is rounded up to a page of 8,192 bytes before the image is placed, so 100 becomes
// 8,192 and ends at 16,384. In the last case the end, 16,384, is one past the limit: the image is
// marked not resident, yet the cursor still moves on.
TEST(IPURGBBlockImagePlacement, CursorsPagesAndLimits) {
    // 32 x 32 pixels: one 64 x 32 page at 32 bits (8,192 bytes); one
    // 128 x 128 page at 4 bits (8,192 bytes); 64 x 64 at 16 bits (8,192).
    const struct {
        int format;
        uint32_t cursor, limit;
        uint32_t address, cursorAfter;
    } cases[] = {
        {0, 100, 1u << 20, 8192, 16384},
        {20, 0, 1u << 20, 0, 8192},
        {2, 8192, 1u << 20, 8192, 16384},
        {0, 8192, 16383, kIpuImageNotResident, 16384},  // passes the limit
    };
    for (const auto& c : cases) {
        auto image = std::make_unique<IPURGBBlockImage>(32, 32, c.format);
        uint32_t cursor = c.cursor;
        const uint32_t upload = image->AllocateVram(cursor, c.limit);
        EXPECT_EQ(image->m_imageAddress, c.address) << c.format << " " << c.cursor;
        EXPECT_EQ(cursor, c.cursorAfter) << c.format << " " << c.cursor;
        // The returned upload is non-zero exactly when the image found a place, so callers can
        // test either.
        EXPECT_EQ(upload != 0, c.address != kIpuImageNotResident);
    }
    auto indexed = std::make_unique<IPURGBBlockImage>(32, 32, 20);
    uint32_t cursor = 0, palette = 10;
    // The palette has its own cursor and a finer alignment of 256 bytes: 10 rounds up to 256, and
    // its 32 bytes end at 288.
    indexed->AllocateVramWithPalette(cursor, 1u << 20, palette, 1u << 20);
    EXPECT_EQ(indexed->m_paletteAddress, 256u);
    EXPECT_EQ(palette, 288u);
    palette = 1190;  // 1,280 to 1,312: past 1,200
    indexed->AllocateVramWithPalette(cursor, 1u << 20, palette, 1200);
    EXPECT_EQ(indexed->m_paletteAddress, kIpuImageNotResident);
    // The image and its palette are placed independently: the image gets the next page although
    // its palette found no room.
    EXPECT_EQ(indexed->m_imageAddress, 8192u);

    const struct {
        IPURGBBlockImage::PageAllocator before;
        uint32_t pages;
        uint32_t address, cursorAfter;
    } pages[] = {
        {{0, 0, 1u << 20, 0}, 2, 0, 16384},
        {{8000, 12000, 1u << 20, 0}, 2, 16384, 32768},  // over the start mark
        {{1u << 20, 0, (1u << 20) + 8192, 100}, 2, 8192, 24576},  // wraps to the base
    };
    // In the second case 8,000 rounds up to 8,192, and two pages from there would cover the mark
    // at 12,000, so the image moves to the next page after it, 16,384. In the third, two pages
    // pass the limit, so placement restarts from the base of 100, rounded up to 8,192.
    for (const auto& p : pages) {
        auto image = std::make_unique<IPURGBBlockImage>(32, 32, 0);
        IPURGBBlockImage::PageAllocator a = p.before;
        image->PlaceInPage(a, p.pages);
        EXPECT_EQ(image->m_imageAddress, p.address) << p.before.cursor;
        EXPECT_EQ(a.cursor, p.cursorAfter) << p.before.cursor;
    }
}

TEST(IPURGBBlockImageTexture, ATextureOverAUnitPictureUploadsItsBlocksWhereItPlacedItself) {
    THeap::Create(true);
    platform::SetDmaSink(&platform::GsSink());
    platform::Gs().Memory().Clear();
    auto owned = std::make_unique<IPURGBBlockImage>(32, 32, 0);
    IPURGBBlockImage& image = *owned;
    // i * 7 alone repeats every 256 bytes and would make all four 1,024-byte blocks equal. Adding
    // the block number makes them start with 0, 1, 2 and 3, so swapped blocks are caught.
    for (uint32_t i = 0; i < image.DataBytes(); ++i) image.m_pixels[i] = uint8_t(i * 7 + i / 1024);
    {
        Texture t("IpuPicture", image);
        EXPECT_EQ(t.Source().translucency, 5);
        EXPECT_EQ(t.m_width, 32);
        EXPECT_FALSE(t.HasTexa());
        BitMap::VramAllocator a;
        a.next = 100;
        a.limit = 1u << 20;
        t.AllocVram(a);
        EXPECT_EQ(image.m_imageAddress, 8192u);
        // The texture gives the address in units of 256 bytes: 8,192 / 256 = 32.
        EXPECT_EQ(t.TexelBlockAddress(), 8192u / 256);
        t.SendToVramImmediately();
        // Block (c, r) holds pixels (16c.., 16r..) in raster order.
        const platform::GsMemory& mem = platform::Gs().Memory();
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x) {
                // Finds the pixel in block order, two blocks to a row. Pixel (20, 5) lies in block
                // 1 at (5 x 16 + 4) x 4 = 336, which is byte 1,360.
                const size_t block = (y / 16) * 2 + x / 16;
                const uint8_t* p = image.m_pixels + block * 1024 + ((y % 16) * 16 + x % 16) * 4;
                ASSERT_EQ(mem.ReadPixel(platform::kPsmCt32, 8192 / 256, 1, x, y), platform::ReadU32LE(p)) << x << "," << y;
            }
    }
    auto rgb16 = std::make_unique<IPURGBBlockImage>(32, 16, 2);
    Texture t16("IpuPicture16", *rgb16);
    ASSERT_TRUE(t16.HasTexa());
    // 16-bit pixels carry one alpha bit, and the GS register TEXA expands it: 128 in the low byte
    // for a clear bit, 64 from bit 32 for a set one, while bit 15 makes black with a clear bit
    // transparent. The 32-bit picture above has its own alpha and needs none.
    EXPECT_EQ(t16.Texa(), 128u | 1u << 15 | uint64_t(64) << 32);
    platform::SetDmaSink(nullptr);
    THeap::Free();
}

}  // namespace
