// The host chip's perspective spans take one of two paths: four fragments
// at a time when no write can reach the other buffer (the frame and depth
// buffers lie apart), else one at a time. The same triangles drawn both ways,
// over the same frame and depth pixels, must leave the same frame and depth
// pixels, whatever the alpha test lets through and keeps of a failing
// fragment and however they blend.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Gs.h"
#include "platform/GsRegs.h"
#include "tests/common/GifPackets.h"
#include "tests/common/GsRandomScenes.h"

namespace {

using namespace platform;
using namespace test;

struct Layout {
    uint32_t fbw;       // frame width in 64-pixel units
    uint32_t zbp;       // depth buffer page
};
// Apart: the depth pages follow the frame's. Interleaved: on a 128-pixel
// wide buffer the depth's first page sits beside the frame's, so the pages
// the scissor spans overlap (the pixels drawn, in the left 64 columns,
// still never meet).
constexpr Layout kApart{1, 16}, kInterleaved{2, 1};
constexpr uint32_t kTexturePage = 40;

// The blend's terms (A, B, C, D, FIX), PABE, COLCLAMP and FBA.
struct Blend {
    uint8_t a = 0, b = 1, c = 0, d = 1, fix = 0;
    bool pabe = false, clamp = true, fba = false;
};

struct Case {
    uint8_t atst;
    uint32_t aref;
    uint8_t afail;
    bool zwrite, blend;
    Blend mode = {};
};

// Draws the case's triangles on a fresh chip in the layout; answers the
// 64 x 64 frame and depth pixels, and how many frame pixels changed.
std::vector<uint32_t> Draw(const Case& c, const Layout& l, int* changed) {
    auto chip = std::make_unique<GsChip>();
    GsMemory& memory = chip->Memory();
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            memory.WritePixel(kPsmCt32, 0, l.fbw, x, y, Noise(x, y, 1));
            // Depths about the triangles' own, so that some fragments pass.
            memory.WritePixel(kPsmZ32, l.zbp * 32, l.fbw, x, y, 0x6000 + (Noise(x, y, 2) & 0x3FFF));
        }
    // A 16 x 16 texture whose alpha runs through every value.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            memory.WritePixel(kPsmCt32, kTexturePage * 32, 1, x, y, (Noise(x, y, 3) & 0x00FFFFFFu) | ((y * 16 + x) << 24));
    auto reg = [&](uint8_t address, uint64_t value) { chip->WriteRegister(address, value); };
    reg(kGsFrame_1, GsFrameValue(0, l.fbw, kPsmCt32));
    reg(kGsZbuf_1, GsZbufValue(l.zbp, kPsmZ32, !c.zwrite));
    reg(kGsScissor_1, GsScissorValue(0, 63, 0, 63));
    reg(kGsXyoffset_1, 0);
    reg(kGsPrmodecont, 1);
    reg(kGsColclamp, c.mode.clamp ? 1 : 0);
    reg(kGsPabe, c.mode.pabe ? 1 : 0);
    reg(kGsFba_1, c.mode.fba ? 1 : 0);
    reg(kGsFogcol, 0x203040);
    reg(kGsAlpha_1, GsAlphaValue(c.mode.a, c.mode.b, c.mode.c, c.mode.d, c.mode.fix));
    reg(kGsTest_1, GsTestValue(true, c.atst, c.aref, c.afail, false, false, true, kZtstGequal));
    reg(kGsTex0_1, GsTex0Value(kTexturePage * 32, 1, kPsmCt32, 4, 4, true, kTfxModulate));
    // One level, bilinear both ways: the level of detail changes nothing.
    reg(kGsTex1_1, GsTex1Value(false, 0, true, 1));
    reg(kGsClamp_1, GsClampValue(kWrapRepeat, kWrapRepeat));
    reg(kGsTexflush, 0);
    reg(kGsPrim, GsPrimValue(kPrimTriangle, kPrimIip | kPrimTme | kPrimFge | (c.blend ? kPrimAbe : 0)));
    struct V {
        uint32_t x, y, z, fog;
        float s, t, q;
        uint32_t r, g, b, a;
    };
    // Two triangles over the square, each with its own perspective.
    const V triangles[2][3] = {
        {{0, 0, 0x9000, 255, 0.0f, 0.0f, 1.0f, 255, 128, 64, 128},
         {64, 2, 0x7000, 40, 2.5f, 0.2f, 0.4f, 64, 255, 128, 100},
         {3, 64, 0x8000, 160, 0.1f, 1.9f, 0.7f, 128, 64, 255, 160}},
        {{64, 2, 0x5000, 200, 1.3f, 0.0f, 1.6f, 200, 200, 40, 90},
         {64, 64, 0xA000, 10, 3.0f, 3.0f, 0.3f, 30, 90, 250, 255},
         {3, 64, 0x7800, 120, 0.2f, 2.2f, 0.9f, 255, 255, 255, 128}},
    };
    for (const auto& triangle : triangles)
        for (const V& v : triangle) {
            reg(kGsRgbaq, GsRgbaqValue(v.r, v.g, v.b, v.a, v.q));
            reg(kGsSt, GsStValue(v.s * v.q, v.t * v.q));
            reg(kGsXyzf2, GsXyzfValue(v.x * 16, v.y * 16, v.z, v.fog));
        }
    std::vector<uint32_t> out;
    *changed = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const uint32_t colour = memory.ReadPixel(kPsmCt32, 0, l.fbw, x, y);
            *changed += colour != Noise(x, y, 1);
            out.push_back(colour);
            out.push_back(memory.ReadPixel(kPsmZ32, l.zbp * 32, l.fbw, x, y));
        }
    return out;
}

// Each case drawn with the buffers apart (four at a time) and interleaved
// (one at a time) must leave the same frame and depth pixels.
template <typename Cases>
void ExpectBothPathsAlike(const Cases& cases) {
    for (const Case& c : cases) {
        const std::string what = "alpha test " + std::to_string(c.atst) + " ref " + std::to_string(c.aref) +
                                 " fail " + std::to_string(c.afail) + (c.zwrite ? " depth written" : "") +
                                 (c.blend ? " blended" : "") + " blend " + std::to_string(c.mode.a) +
                                 std::to_string(c.mode.b) + std::to_string(c.mode.c) + std::to_string(c.mode.d) +
                                 (c.mode.pabe ? " PABE" : "") + (c.mode.clamp ? "" : " wrapped") +
                                 (c.mode.fba ? " FBA" : "");
        int changedApart = 0, changedInterleaved = 0;
        const std::vector<uint32_t> apart = Draw(c, kApart, &changedApart);
        const std::vector<uint32_t> interleaved = Draw(c, kInterleaved, &changedInterleaved);
        ASSERT_EQ(apart.size(), interleaved.size());
        size_t first = 0;
        while (first < apart.size() && apart[first] == interleaved[first]) ++first;
        EXPECT_EQ(first, apart.size()) << what << ": first difference at pixel " << first / 2 << " ("
                                       << (first % 2 ? "depth" : "frame") << ")";
        EXPECT_EQ(changedApart, changedInterleaved) << what;
        // Something is drawn, but not everything: depth or alpha held some back.
        EXPECT_GT(changedApart, 0) << what;
        EXPECT_LT(changedApart, 64 * 64) << what;
    }
}

TEST(GsSpanPathsTest, FourAtATimeLeavesWhatOneAtATimeLeavesUnderEveryAlphaTest) {
    const Case cases[] = {
        {kAtstGequal, 0x40, kAfailKeep, true, false},
        {kAtstGequal, 0x40, kAfailKeep, false, true},
        {kAtstLess, 0x80, kAfailFbOnly, true, true},
        {kAtstNever, 0, kAfailFbOnly, true, false},
        {kAtstGreater, 0xC0, kAfailZbOnly, true, false},
        {kAtstNotequal, 0x80, kAfailZbOnly, true, true},
        {kAtstEqual, 0x33, kAfailKeep, true, false},
        {kAtstLequal, 0x90, kAfailRgbOnly, true, false},
    };
    ExpectBothPathsAlike(cases);
}

// Every blend, not only the usual one, goes four at a time: additive and
// subtractive blends, the destination's alpha or FIX as C, PABE leaving
// fragments of low alpha unblended, sums wrapped without COLCLAMP, FBA.
TEST(GsSpanPathsTest, FourAtATimeBlendsAsOneAtATimeUnderEveryBlend) {
    // The texture's alphas run through every value; the frame's noise gives
    // the destination's alpha.
    const Blend blends[] = {
        {.a = 0, .b = 2, .c = 0, .d = 1},                 // Cs x As + Cd: additive, clamped
        {.a = 0, .b = 2, .c = 0, .d = 1, .clamp = false},  // the same sums wrapped
        {.a = 2, .b = 0, .c = 0, .d = 1},                 // Cd - Cs x As: subtractive
        {.a = 2, .b = 0, .c = 2, .d = 1, .fix = 0x60, .clamp = false},
        {.a = 1, .b = 0, .c = 1, .d = 0},                 // by the destination's alpha
        {.a = 0, .b = 1, .c = 2, .d = 1, .fix = 0x50},    // the usual blend by FIX
        {.a = 0, .b = 1, .c = 0, .d = 1, .pabe = true},   // the usual blend, low alphas not blended
        {.a = 1, .b = 2, .c = 0, .d = 2, .pabe = true, .fba = true},
        {.a = 0, .b = 0, .c = 0, .d = 0, .fba = true},    // Cs alone
    };
    std::vector<Case> cases;
    for (const Blend& b : blends) {
        cases.push_back({kAtstGequal, 0x20, kAfailKeep, true, true, b});
        cases.push_back({kAtstLess, 0xA0, kAfailFbOnly, false, true, b});
    }
    ExpectBothPathsAlike(cases);
}

}  // namespace
