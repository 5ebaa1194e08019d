// The image-data kinds: the run-length kind's codes byte by byte, its
// refusals of small buffers and damaged data, the coded kind's decode
// through the unit, and the plain kind.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/MemPool.h"
#include "gfx/IPUImageData.h"
#include "platform/IpuCodec.h"
#include "render/IPUManager.h"
#include "render/IPURGBBlockImage.h"

namespace {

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
    std::memset(copy.m_pixels, 0xAA, 1024);
    EXPECT_EQ(rle.Decode(copy), 1);
    EXPECT_EQ(std::memcmp(copy.m_pixels, image.m_pixels, 1024), 0);

    // A buffer smaller than the image, and damaged data: refused, and
    // nothing written past the image's 1,024 bytes.
    std::vector<uint8_t> buffer(1100, 0xAA);
    EXPECT_EQ(rle.Decode(buffer.data(), 1023), -1);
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
        bad.m_length = uint32_t(d.data.size());
        bad.m_imageBytes = 1024;
        std::fill(buffer.begin(), buffer.end(), 0xAA);
        EXPECT_EQ(bad.Decode(buffer.data(), uint32_t(buffer.size())), -1) << d.what;
        for (size_t i = 1024; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAA) << d.what << " " << i;
    }
    IPURunLengthImageData empty;
    EXPECT_EQ(empty.Decode(buffer.data(), uint32_t(buffer.size())), 1);
}

TEST(IPUImageData, TheCodedKindDecodesThroughTheUnitAndThePlainKindDoesNothing) {
    IPUManager::Initialise();
    IPUManager::Reset();
    constexpr int kW = 32, kH = 16;
    std::vector<uint8_t> picture(kW * kH * 4);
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
    EXPECT_EQ(coded.Decode(out, kW * kH * 4 - 1), -1);
    EXPECT_EQ(coded.Decode(out, kW * kH * 4), 1);
    EXPECT_GE(platform::ipu::RgbPsnr(out, picture.data(), kW, kH), 35.0);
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
    EXPECT_EQ(plain.Decode(out, 0), 1);
    EXPECT_EQ(plain.Decode(right), 1);
    Free(out);
    Free(input);
    IPUManager::Reset();
}

}  // namespace
