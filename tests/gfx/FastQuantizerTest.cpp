/*
 * Builds a palette from RGB pixels with CFastQuantizer and maps pixels back to its indices.
 * ProcessImage has to come first, then GetColorTable gives the palette and ReduceColours the
 * indices, which works only when it is passed the current colour count.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "gfx/FastQuantizer.h"

namespace fast_quantizer_test {

TEST(FastQuantizer, FewColoursAreKeptExactly) {
    const std::vector<uint8_t> rgb = {10, 20, 30, 200, 100, 0, 10, 20, 30, 0, 0, 0, 255, 255, 255, 200, 100, 0};
    CFastQuantizer q(256, 8);
    q.ProcessImage(rgb.data(), 3, 2);
    ASSERT_EQ(q.GetColorCount(), 4);
    Rgba32 palette[256];
    q.GetColorTable(palette);
    // 99 is no valid index here, so a pixel left unmapped shows up.
    std::vector<uint8_t> indices(6, 99);
    EXPECT_EQ(q.ReduceColours(rgb.data(), 6, indices.data(), 4), 4);
    for (int i = 0; i < 6; ++i) {
        const Rgba32& c = palette[indices[i]];
        EXPECT_EQ(c.r, rgb[3 * i]);
        EXPECT_EQ(c.g, rgb[3 * i + 1]);
        EXPECT_EQ(c.b, rgb[3 * i + 2]);
        EXPECT_EQ(c.a, 128);
    }
    EXPECT_EQ(indices[0], indices[2]);
    // A colour the tree never met (its path ends at a missing child) maps to 0.
    const uint8_t stranger[3] = {130, 5, 250};
    uint8_t index = 99;
    q.ReduceColours(stranger, 1, &index, 4);
    EXPECT_EQ(index, 0);
    // Another count maps nothing.
    std::vector<uint8_t> untouched(6, 99);
    // The palette has 4 colours, so passing 256 leaves the indices alone, yet the return value is
    // still 4.
    EXPECT_EQ(q.ReduceColours(rgb.data(), 6, untouched.data(), 256), 4);
    EXPECT_EQ(untouched, std::vector<uint8_t>(6, 99));
}

TEST(FastQuantizer, ManyColoursReduceToTheMaximumAndShareCacheEntries) {
    // A 64 x 64 gradient of 4096 colours.
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) rgb.insert(rgb.end(), {uint8_t(x * 4), uint8_t(y * 4), uint8_t((x + y) * 2)});
    for (unsigned maxColours : {256u, 255u}) {
        CFastQuantizer q(maxColours, 8);
        q.ProcessImage(rgb.data(), 64, 64);
        ASSERT_LE(q.GetColorCount(), int(maxColours));
        // A lower bound as well, so that merging far more colours than the limit requires also
        // fails.
        ASSERT_GT(q.GetColorCount(), 64);
        Rgba32 palette[256];
        q.GetColorTable(palette);
        std::vector<uint8_t> indices(64 * 64);
        q.ReduceColours(rgb.data(), 64 * 64, indices.data(), q.GetColorCount());
        double error = 0;
        for (int i = 0; i < 64 * 64; ++i) {
            ASSERT_LT(indices[i], q.GetColorCount());
            // Only red and green are summed, so 12 bounds their combined mean error per pixel.
            error += std::abs(palette[indices[i]].r - rgb[3 * i]) + std::abs(palette[indices[i]].g - rgb[3 * i + 1]);
        }
        EXPECT_LT(error / (64 * 64), 12.0);
        // Equal in 5:5:5, different in full: one index.
        const uint8_t near[6] = {rgb[0], rgb[1], rgb[2], uint8_t(rgb[0] | 3), uint8_t(rgb[1] | 5), uint8_t(rgb[2] | 7)};
        uint8_t two[2];
        q.ReduceColours(near, 2, two, q.GetColorCount());
        EXPECT_EQ(two[0], two[1]);
    }
}

}  // namespace fast_quantizer_test
