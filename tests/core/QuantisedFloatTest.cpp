/*
 * Checks a float stored as an integer code of 1 to 32 bits spread evenly over a range. Init fixes
 * width and range and sets a first value; Set clamps and truncates to a code, and Get turns the
 * code back into a float. Write and Read move whole bytes through a cursor that they advance,
 * while WriteBits and ReadBits pack exactly the code's bits into a bit stream.
 */
#include "core/QuantisedFloat.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/BitStream.h"

namespace {

TEST(QuantisedFloatTest, EightBitsOverTheUnitRange) {
    QuantisedFloat q;
    q.Init(8, 0.0f, 1.0f, 0.5f);
    uint8_t byte[2] = {0, 0x77};
    uint8_t* cursor = byte;
    // 0.5 * 255 = 127.5 is truncated to 127, so the value comes back as 127 / 255, about 0.498.
    // The 0x77 behind it must survive, which shows that 8 bits write a single byte.
    q.Write(cursor);
    EXPECT_EQ(cursor, byte + 1);
    EXPECT_EQ(byte[0], 127);
    EXPECT_EQ(byte[1], 0x77);
    const uint8_t* in = byte;
    q.Read(in);
    EXPECT_EQ(in, byte + 1);
    EXPECT_FLOAT_EQ(q.Get(), 127.0f / 255.0f);
}

TEST(QuantisedFloatTest, EndsAndRoundTripsAtEveryWidth) {
    for (int bits : {1, 2, 8, 10, 16, 23, 24, 25, 31, 32}) {
        QuantisedFloat q;
        q.Init(bits, -1000.0f, 1000.0f, 1000.0f);
        // Shifting a 32-bit value by 32 is undefined, hence the separate case. From 25 bits on a
        // float cannot hold this number exactly and rounds up to the next power of two, which
        // would wrap the code to 0.
        uint32_t all = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        EXPECT_EQ(q.Code(), all) << bits;  // the maximum never wraps to 0
        q.Set(-1000.0f);
        EXPECT_EQ(q.Code(), 0u) << bits;

        float step = 2000.0f / float(all);
        for (float v : {-1000.0f, -333.3f, 0.0f, 0.1f, 999.9f, 1000.0f}) {
            q.Set(v);
            uint8_t bytes[4] = {};
            uint8_t* out = bytes;
            q.Write(out);
            // Widths round up to whole bytes: 10 bits take 2, 25 bits take 4.
            ASSERT_EQ(out - bytes, (bits + 7) / 8);
            QuantisedFloat r;
            r.Init(bits, -1000.0f, 1000.0f, 0.0f);
            const uint8_t* in = bytes;
            r.Read(in);
            EXPECT_LE(r.Get(), v + 1e-3f) << bits << " " << v;  // truncation never rounds up
            // Truncation loses up to one step. At 32 bits the step is far smaller than the float
            // spacing near 1000, so the fixed 0.05 covers the rounding.
            EXPECT_GE(r.Get(), v - step - 0.05f) << bits << " " << v;
        }
    }
}

TEST(QuantisedFloatTest, ClampsAndWritesLittleEndian) {
    QuantisedFloat q;
    q.Init(10, -1000.0f, 1000.0f, 5000.0f);
    EXPECT_EQ(q.Get(), 1000.0f);
    uint8_t bytes[2];
    uint8_t* out = bytes;
    q.Write(out);
    // The clamped maximum is code 1023 = 0x3FF, low byte first.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0x03);
    q.Set(NAN);
    EXPECT_EQ(q.Get(), -1000.0f);
    q.Set(-2000.0f);
    EXPECT_EQ(q.Get(), -1000.0f);

    // A stored code with bits above the width reads as its low bits.
    const uint8_t wide[2] = {0x00, 0xFC};
    const uint8_t* in = wide;
    q.Read(in);
    EXPECT_EQ(q.Get(), -1000.0f);

    QuantisedFloat one;
    // With equal ends there is no span to divide by: the code stays 0, and whatever code is read
    // gives 7.
    one.Init(12, 7.0f, 7.0f, 3.0f);  // a range of one value
    EXPECT_EQ(one.Get(), 7.0f);
    EXPECT_EQ(one.Code(), 0u);
    const uint8_t ff[2] = {0xFF, 0x0F};
    in = ff;
    one.Read(in);
    EXPECT_EQ(one.Get(), 7.0f);
}

TEST(QuantisedFloatTest, BitStreamRoundTrip) {
    QuantisedFloat a, b, c;
    a.Init(10, -1000.0f, 1000.0f, 123.0f);
    b.Init(3, 0.0f, 7.0f, 5.0f);
    c.Init(17, -1.0f, 1.0f, -0.25f);
    uint8_t buffer[4] = {};
    BitStream out(buffer, sizeof buffer);
    ASSERT_TRUE(a.WriteBits(out));
    ASSERT_TRUE(b.WriteBits(out));
    ASSERT_TRUE(c.WriteBits(out));
    // 10 + 3 + 17 bits with no padding and no stored widths, so the reader needs the same widths
    // in the same order. The copies below supply them.
    EXPECT_EQ(out.BitPosition(), 30u);

    BitStreamReader in(buffer, sizeof buffer);
    QuantisedFloat ra = a, rb = b, rc = c;
    ra.Set(0), rb.Set(0), rc.Set(0);
    ASSERT_TRUE(ra.ReadBits(in));
    ASSERT_TRUE(rb.ReadBits(in));
    ASSERT_TRUE(rc.ReadBits(in));
    EXPECT_NEAR(ra.Get(), 123.0f, 2000.0f / 1023.0f);
    // Three bits over 0 to 7 make a step of exactly 1, so 5 returns unchanged; the others may be
    // off by one step.
    EXPECT_EQ(rb.Get(), 5.0f);
    EXPECT_NEAR(rc.Get(), -0.25f, 2.0f / 131071.0f);
}

TEST(QuantisedFloatDeathTest, BadWidthOrRangeStops) {
    // Each Init runs in a child process that exits with code 1, so q is never set up in this one.
    QuantisedFloat q;
    EXPECT_EXIT(q.Init(0, 0, 1, 0), testing::ExitedWithCode(1), "QuantisedFloat: 0 bits \\(1 to 32\\)");
    EXPECT_EXIT(q.Init(33, 0, 1, 0), testing::ExitedWithCode(1), "QuantisedFloat: 33 bits \\(1 to 32\\)");
    EXPECT_EXIT(q.Init(8, 1, 0, 0), testing::ExitedWithCode(1), "QuantisedFloat: range 1 to 0");
}

}  // namespace
