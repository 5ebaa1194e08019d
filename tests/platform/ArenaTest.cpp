/*
 * Checks the conversions between arena pointers and 32-bit offsets, the arena's bounds, the
 * parsing of its size setting and the little-endian byte helpers.
 */
#include <gtest/gtest.h>

#include "platform/Arena.h"
#include "platform/ByteOrder.h"

namespace {

TEST(Arena, OffsetsRoundTripAndZeroIsNull) {
    uint8_t* base = platform::ArenaBase();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(platform::ArenaSize(), platform::kArenaDefaultBytes);
    EXPECT_EQ(platform::ArenaOffset(nullptr), 0u);
    EXPECT_EQ(platform::ArenaPtr(0), nullptr);
    EXPECT_EQ(platform::ArenaOffset(base + 4096), 4096u);
    EXPECT_EQ(platform::ArenaPtr(4096), base + 4096);
    // The last four bytes end exactly at the arena's end and count as inside; a fifth byte would
    // cross it.
    EXPECT_TRUE(platform::InArena(base + platform::ArenaSize() - 4, 4));
    EXPECT_FALSE(platform::InArena(base + platform::ArenaSize() - 4, 5));
}

TEST(ArenaDeathTest, ForeignAddressesAndOffsetsStop) {
    int onStack = 0;
    EXPECT_DEATH(platform::ArenaOffset(&onStack), "outside the arena");
    // The size itself is one past the last byte's offset, so it already stops the program.
    EXPECT_DEATH(platform::ArenaPtr(static_cast<uint32_t>(platform::ArenaSize())), "beyond the arena");
}

TEST(Arena, SizeSettingParsing) {
    struct Case { const char* text; size_t mb; };
    // 24 and 256 pass while 23 and 257 do not; a refused text, a partly numeric one included,
    // gives 0.
    const Case cases[] = {{nullptr, 0}, {"", 0}, {"64", 64}, {"256", 256}, {"257", 0}, {"0", 0}, {"12x", 0},
                        {"24", 24}, {"23", 0}, {"-5", 0}, {"abc", 0}, {"64abc", 0}, {" 64", 0}};
    for (const Case& c : cases) EXPECT_EQ(platform::ParseArenaMegabytes(c.text), c.mb) << (c.text ? c.text : "null");
}

TEST(ByteOrder, LittleEndianHelpers) {
    uint8_t b[8] = {0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A};
    EXPECT_EQ(platform::ReadU16LE(b), 0x5678u);
    EXPECT_EQ(platform::ReadU32LE(b), 0x12345678u);
    EXPECT_EQ(platform::ReadU64LE(b), 0x9ABCDEF012345678ull);
    EXPECT_EQ(platform::ReadS16LE(b + 4), static_cast<int16_t>(0xDEF0));
    uint8_t w[4];
    platform::WriteF32LE(w, 1.0f);
    EXPECT_EQ(platform::ReadU32LE(w), 0x3F800000u);
    EXPECT_EQ(platform::ReadF32LE(w), 1.0f);
}

}  // namespace
