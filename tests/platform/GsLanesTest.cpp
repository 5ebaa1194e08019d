#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/GsLanes.h"

namespace gs_lanes_test {

using namespace platform;

// Each lane's integer part held to 0-255, red in the low byte.
TEST(GsLanes, PackHoldsEachChannelToAByte) {
    struct Case {
        int32_t r, g, b, a;
        uint32_t packed;
    };
    const Case cases[] = {
        {-1, 0x00FF8000, 0x01000000, 0x00804000, 0x80FFFF00u},
        {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0x0000FFFF, 0x00010000,
         0x0100FF00u},
        {0x00120000, 0x00348000, 0x0056FFFF, 0x00780001, 0x78563412u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GsLanesPack(GsLanesSet(c.r, c.g, c.b, c.a)), c.packed) << c.r;
    }
    // Stepping is lane by lane: two steps of one and a half from 254 reach
    // 257, held to 255, while the other lanes move on their own.
    GsLanes4 v = GsLanesSet(254 << 16, 0, 10 << 16, 0);
    const GsLanes4 step = GsLanesSet(0x18000, 1 << 16, -(3 << 16), 0);
    v = GsLanesAdd(GsLanesAdd(v, step), step);
    EXPECT_EQ(GsLanesPack(v), 0x000402FFu);
}

// MODULATE: (t x c) >> 7 held to 255; alpha the texel's product with tcc,
// the colour's own without.
TEST(GsLanes, ModulateMatchesTheTextureFunction) {
    struct Case {
        uint32_t texel, colour;
        bool tcc;
        uint32_t out;
    };
    const Case cases[] = {
        {0xFF808040u, 0x80FF8000u, true, 0xFFFF8000u},
        {0xFF808040u, 0x80FF8000u, false, 0x80FF8000u},
        {0xFFFFFFFFu, 0xFFFFFFFFu, true, 0xFFFFFFFFu},
        {0x10203040u, 0x80808080u, true, 0x10203040u},
    };
    for (const Case& c : cases) EXPECT_EQ(GsModulatePacked(c.texel, c.colour, c.tcc), c.out) << std::hex << c.texel;
}

// Not a number is 0, far values held to +-1e9, the rest floored.
TEST(GsLanes, FloorPairFloorsAndHoldsBoth) {
    struct Case {
        double a, b;
        int u, v;
    };
    const Case cases[] = {
        {-0.5, 2.999, -1, 2},
        {std::nan(""), 1e12, 0, 1000000000},
        {-1e12, -3.0, -1000000000, -3},
        {-0.0, 7.0, 0, 7},
    };
    for (const Case& c : cases) {
        const GsIntPair p = GsFloorPair(c.a, c.b);
        EXPECT_EQ(p.u, c.u) << c.a;
        EXPECT_EQ(p.v, c.v) << c.b;
    }
}

// The weights sum to 256; a full texel with all the weight stays 255 in
// every channel, and the channels never carry into one another.
TEST(GsLanes, BilinearBlendKeepsChannelsApart) {
    EXPECT_EQ(GsBlend4(0xFFFFFFFFu, 0, 0, 0, 256, 0, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GsBlend4(0x000000FFu, 0, 0, 0, 64, 64, 64, 64), 0x0000003Fu);
    // The weights of fu 4, fv 12: 48, 16, 144, 48.
    EXPECT_EQ(GsBlend4(0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 48, 16, 144, 48), 0xFF0000FFu);
    EXPECT_EQ(GsBlend4(0x00FF0000u, 0x0000FF00u, 0, 0xFF000000u, 48, 16, 144, 48), 0x2F2F0F00u);
}

// (Cs - Cd) x a >> 7 + Cd held to 0-255, alpha 0: the product of a
// difference and an alpha above 128 passes 16 bits and must not wrap.
TEST(GsLanes, BlendOverMatchesTheUsualBlend) {
    EXPECT_EQ(GsBlendOver(0x000000FFu, 0x00FF0000u, 0x80), 0x000000FFu);
    EXPECT_EQ(GsBlendOver(0x000000FFu, 0x00FF0000u, 0xFF), 0x000000FFu);
    EXPECT_EQ(GsBlendOver(0xFF000AC8u, 0x00001464u, 0x40), 0x00000F96u);
    for (const int a : {0, 1, 127, 128, 129, 200, 255})
        for (const int cs : {0, 1, 128, 255})
            for (const int cd : {0, 1, 128, 255}) {
                const int v = (((cs - cd) * a) >> 7) + cd;
                const uint32_t expected = uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
                EXPECT_EQ(GsBlendOver(uint32_t(cs) << 8, uint32_t(cd) << 8, a), expected << 8) << a << " " << cs;
            }
}

// Fog: (f x C + (255 - f) x fog) >> 8 in each colour channel, alpha kept;
// the largest sums reach 65025 and must not wrap.
TEST(GsLanes, FogMatchesTheScalarBlend) {
    for (const int f : {0, 1, 127, 128, 254, 255})
        for (const int c : {0, 1, 128, 255})
            for (const int fog : {0, 1, 200, 255}) {
                const uint32_t expected = uint32_t((f * c + (255 - f) * fog) >> 8);
                const uint32_t out = GsFogPacked(0xA5000000u | uint32_t(c) << 8 | uint32_t(255 - c),
                                                 f, uint32_t(fog) << 16 | uint32_t(fog) << 8 | 7);
                EXPECT_EQ(out >> 24, 0xA5u);
                EXPECT_EQ((out >> 8) & 0xFF, expected) << f << " " << c << " " << fog;
                EXPECT_EQ((out >> 16) & 0xFF, uint32_t((255 - f) * fog) >> 8) << f << " " << fog;
                EXPECT_EQ(out & 0xFF, uint32_t((f * (255 - c) + (255 - f) * 7) >> 8)) << f << " " << c;
            }
}

}  // namespace gs_lanes_test
