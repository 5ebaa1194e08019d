/*
 * Turns small RGBA pictures into PIM bytes, loads those bytes into a BitMap and compares its
 * texels with the source. Expected32 works out the wanted colour from the source and Loaded
 * decodes the bitmap's own storage; both give 0xAABBGGRR, so one mask per format can drop the bits
 * it loses. The second test looks at mip levels and refusals in the PimImage and the error text,
 * without loading.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MemPool.h"
#include "gfx/BitMap.h"
#include "gfx/PimWriter.h"
#include "platform/ByteOrder.h"
#include "tools/mkpim/MkPim.h"

namespace {

// A 16 x 8 picture of eight colours in vertical stripes, with one clear and
// one half-transparent colour.
std::vector<uint8_t> Stripes() {
    static const uint8_t kColours[8][4] = {{255, 0, 0, 255},   {0, 255, 0, 255}, {0, 0, 255, 255},
                                           {255, 255, 0, 255}, {8, 16, 24, 255}, {200, 100, 50, 255},
                                           {0, 0, 0, 0},       {90, 90, 90, 128}};
    std::vector<uint8_t> rgba(16 * 8 * 4);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x) std::memcpy(&rgba[(y * 16 + x) * 4], kColours[(x / 2) % 8], 4);
    return rgba;
}

// Alpha goes from 0..255 to the 0..128 scale, rounded to nearest: 255 gives 128, 128 gives 64 and
// 0 stays 0.
uint32_t Expected32(const std::vector<uint8_t>& rgba, uint32_t i) {
    const uint32_t a = (rgba[4 * i + 3] * 128 + 127) / 255;
    return rgba[4 * i] | (uint32_t(rgba[4 * i + 1]) << 8) | (uint32_t(rgba[4 * i + 2]) << 16) | (a << 24);
}

// The colour a loaded bitmap gives texel i, as 0xAABBGGRR (16-bit colours
// widened by shifting).
uint32_t Loaded(const BitMap& b, uint32_t i) {
    // Each five-bit channel moves to the top of its byte with zeros below, so 100, stored as 12,
    // comes back as 96; bit 15 becomes alpha 0x80.
    auto widen16 = [](uint32_t c) {
        return ((c & 0x1F) << 3) | (((c >> 5) & 0x1F) << 11) | (((c >> 10) & 0x1F) << 19) | ((c & 0x8000) ? 0x80u << 24 : 0);
    };
    switch (b.m_pixelFormat) {
    case kPsmCt32: return platform::ReadU32LE(b.m_texels + 4 * i);
    case kPsmCt24: return b.m_texels[3 * i] | (b.m_texels[3 * i + 1] << 8) | (b.m_texels[3 * i + 2] << 16);
    case kPsmCt16: return widen16(platform::ReadU16LE(b.m_texels + 2 * i));
    default: {
        uint32_t index = b.m_pixelFormat == kPsmT8 ? b.m_texels[i] : (b.m_texels[i / 2] >> (4 * (i % 2))) & 0xF;
        // An eight-bit CLUT is stored with entries 8 to 15 and 16 to 23 of each 32 swapped, so
        // bits 3 and 4 of the index trade places: index 8 reads entry 16.
        if (b.m_pixelFormat == kPsmT8) index = (index & ~0x18u) | ((index & 0x08) << 1) | ((index & 0x10) >> 1);
        if (b.m_clutFormat == kPsmCt16)
            return widen16(platform::ReadU16LE(reinterpret_cast<const uint8_t*>(b.m_clut) + 2 * index));
        return b.m_clut[index];
    }
    }
}

TEST(MkPimTest, PicturesRoundTripThroughEveryFormat) {
    const std::vector<uint8_t> rgba = Stripes();
    struct Case {
        const char* format;
        bool clut16;
        uint32_t mask;  // the bits the format keeps
    };
    for (const Case& c : {Case{"ct32", false, 0xFFFFFFFF}, Case{"ct24", false, 0x00FFFFFF},
                          Case{"ct16", false, 0x80F8F8F8}, Case{"t8", false, 0xFFFFFFFF},
                          Case{"t8", true, 0x80F8F8F8}, Case{"t4", false, 0xFFFFFFFF}}) {
        MkPimOptions o;
        o.formatCode = static_cast<uint8_t>(PimFormatCode(c.format));
        o.clut16 = c.clut16;
        PimImage image;
        std::string error;
        ASSERT_TRUE(MakePim(rgba, 16, 8, o, image, error)) << error;
        EXPECT_EQ(image.translucency, 1 | 2 | 4);
        const std::vector<uint8_t> bytes = WritePim(image);
        uint8_t* memory = static_cast<uint8_t*>(MallocAligned(64, static_cast<unsigned>(bytes.size())));
        std::memcpy(memory, bytes.data(), bytes.size());
        {
            // The inner block ends the bitmap's life before Free releases the bytes it was loaded
            // from.
            BitMap b;
            b.InitPim(memory, static_cast<uint32_t>(bytes.size()), "stripes.pim");
            for (uint32_t i = 0; i < 16 * 8; ++i) {
                uint32_t want = Expected32(rgba, i) & c.mask;
                // One bit of alpha is left, set from 64 upwards on the 0..128 scale; the
                // half-transparent stripe, at 64, just reaches it.
                if (c.mask == 0x80F8F8F8) want = (want & 0x00F8F8F8) | ((rgba[4 * i + 3] * 128 + 127) / 255 >= 64 ? 0x80000000u : 0);
                ASSERT_EQ(Loaded(b, i), want) << c.format << " texel " << i;
            }
        }
        Free(memory);
    }
}

TEST(MkPimTest, MipLevelsAndRefusals) {
    std::vector<uint8_t> rgba(4 * 4 * 4, 0);
    for (uint32_t i = 0; i < 16; ++i) rgba[4 * i] = static_cast<uint8_t>(i * 16), rgba[4 * i + 3] = 255;
    MkPimOptions o;
    o.mipLevels = 2;
    PimImage image;
    std::string error;
    ASSERT_TRUE(MakePim(rgba, 4, 4, o, image, error)) << error;
    ASSERT_EQ(image.levels.size(), 3u);
    // Level 1 averages 2 x 2 blocks: the first takes texels 0, 1, 4 and 5, whose reds give 160 / 4
    // = 40.
    EXPECT_EQ(image.levels[1][0], (0 + 16 + 64 + 80) / 4);
    EXPECT_EQ(image.levels[2].size(), 4u);

    o.mipLevels = 3;  // 4 >> 3 is 0
    EXPECT_FALSE(MakePim(rgba, 4, 4, o, image, error));
    o.mipLevels = 0;
    o.formatCode = 4;  // sixteen colours fit; seventeen do not
    EXPECT_TRUE(MakePim(rgba, 4, 4, o, image, error));
    // Keeps the sixteen distinct reds and adds one white pixel, the seventeenth colour.
    rgba.resize(17 * 4, 255);
    EXPECT_FALSE(MakePim(rgba, 17, 1, o, image, error));
    EXPECT_EQ(error, "the picture has more than 16 colours");
    EXPECT_EQ(PimFormatCode("t8"), 3);
    EXPECT_EQ(PimFormatCode("p8"), -1);
}

}  // namespace
