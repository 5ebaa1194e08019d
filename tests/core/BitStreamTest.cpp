/*
 * Writes bit fields of odd widths into small buffers and reads them back, checking bit order,
 * limits and which bytes stay untouched. The stream stores no widths, so in the round trip the
 * reader has to ask for the same widths in the same order as the writer.
 */
#include "core/BitStream.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/ByteOrder.h"

namespace {

TEST(BitStreamTest, PacksFromBitZeroUpwardsIntoACleanBuffer) {
    uint8_t buffer[4];
    std::memset(buffer, 0xAA, sizeof buffer);  // what was there must not show through
    BitStream s(buffer, sizeof buffer);
    const uint8_t five = 0x05, sixtySix = 0x66, ones = 0x3F, zero = 0;
    ASSERT_TRUE(s.WriteBits(&five, 3));
    ASSERT_TRUE(s.WriteBits(&sixtySix, 7));
    ASSERT_TRUE(s.WriteBits(&ones, 6));
    ASSERT_TRUE(s.WriteBits(&zero, 1));
    EXPECT_EQ(s.BitPosition(), 17u);
    EXPECT_EQ(s.BytesWritten(), 3u);
    // bits 0-2: 101; bits 3-9: 0110011 (0x66 from its bit 0); bits 10-15: 111111
    EXPECT_EQ(buffer[0], 0x35);
    EXPECT_EQ(buffer[1], 0xFF);
    // The single zero bit, number 16, clears the whole of byte 2, while byte 3, which no bit
    // reached, keeps its 0xAA.
    EXPECT_EQ(buffer[2], 0x00);
    EXPECT_EQ(buffer[3], 0xAA);
}

TEST(BitStreamTest, RoundTripAtOddWidths) {
    struct Field {
        uint32_t value;
        size_t bits;
    };
    const Field fields[] = {{1, 1},       {5, 3},          {0x1F, 5},          {0x55, 7},        {0x1A5, 9},
                            {0x1ABC, 13}, {0x1FFFF, 17},   {0x7FFFFFFF, 31},   {0xDEADBEEF, 32}, {0, 2},
                            {0xABC, 12},  {0x12345, 19}};
    uint8_t buffer[32] = {};
    BitStream out(buffer, sizeof buffer);
    size_t total = 0;
    for (const Field& f : fields) {
        uint8_t bytes[4];
        platform::WriteU32LE(bytes, f.value);
        ASSERT_TRUE(out.WriteBits(bytes, f.bits));
        total += f.bits;
    }
    // The widths add up to 151 bits: 19 bytes with one padding bit left over, too few for the
    // 8-bit read at the end.
    EXPECT_EQ(out.BitPosition(), total);
    EXPECT_EQ(out.BytesWritten(), (total + 7) / 8);

    BitStreamReader in(buffer, out.BytesWritten());
    for (const Field& f : fields) {
        uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        ASSERT_TRUE(in.ReadBits(bytes, f.bits));
        uint32_t mask = f.bits == 32 ? 0xFFFFFFFFu : (1u << f.bits) - 1;
        uint32_t got = platform::ReadU32LE(bytes);
        // A 9-bit field fills two bytes: the mask 0xFFFF drops the two 0xEE bytes above but keeps
        // bits 9 to 15, which the reader must have cleared.
        if (f.bits <= 24) got &= (1u << ((f.bits + 7) / 8 * 8)) - 1;  // bytes beyond the field were not written
        EXPECT_EQ(got, f.value & mask) << f.bits;
    }
    uint8_t spare;
    EXPECT_FALSE(in.ReadBits(&spare, 8));  // only the padding of the last byte is left
}

TEST(BitStreamTest, RefusesToPassTheEndAndRewritesSavedPositions) {
    uint8_t buffer[2] = {};
    BitStream s(buffer, sizeof buffer);
    const uint8_t bits[2] = {0xFF, 0xFF};
    ASSERT_TRUE(s.WriteBits(bits, 10));
    // 10 + 7 bits would pass the 16 there are: the write is refused whole and the position stays
    // at 10, so 6 bits still fit.
    EXPECT_FALSE(s.WriteBits(bits, 7));
    EXPECT_EQ(s.BitPosition(), 10u);
    EXPECT_TRUE(s.WriteBits(bits, 6));
    EXPECT_FALSE(s.WriteBits(bits, 1));

    const uint8_t zero = 0;
    EXPECT_TRUE(s.WriteBitsAt(6, &zero, 4));  // bits 6-9
    EXPECT_EQ(buffer[0], 0x3F);
    EXPECT_EQ(buffer[1], 0xFC);
    EXPECT_FALSE(s.WriteBitsAt(14, &zero, 3));  // beyond what was written
    EXPECT_EQ(s.BitPosition(), 16u);
}

}  // namespace
