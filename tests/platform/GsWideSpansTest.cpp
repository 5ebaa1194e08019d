// The common drawing state's spans go eight fragments at a time on a
// processor with AVX2 and four at a time elsewhere (GsChip::SetWideSpans
// chooses between them). Both must leave local memory byte for byte the
// same: each state here is drawn both ways on fresh chips over the same
// noise, with triangles and sprites of every width (so that spans start and
// end anywhere in a group of eight), slivers, and depths about the
// buffer's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/Gs.h"
#include "platform/GsLanesWide.h"
#include "platform/GsRegs.h"
#include "tests/common/GifPackets.h"
#include "tests/common/GsRandomScenes.h"

// Named apart: the folder's tests compile a few to a unit.
namespace {
namespace wide_spans {

using namespace platform;
using namespace test;

constexpr uint32_t kFbw = 2;  // 128 pixels
constexpr uint32_t kRows = 96;
constexpr uint32_t kDepthPage = 16, kTexturePage = 40;

struct State {
    std::string name;
    bool textured = true, gouraud = true, linear = true, fog = true, blend = false;
    uint8_t ztst = kZtstGequal;
    uint8_t zpsm = kPsmZ32;
    bool zwrite = true;
    uint32_t fbmsk = 0;
    uint8_t tfx = kTfxModulate;
    bool tcc = true;
    bool ate = false;
    uint8_t atst = kAtstAlways, afail = kAfailKeep;
    uint32_t aref = 0;
    uint64_t alpha = GsAlphaValue(0, 1, 0, 1);
    bool pabe = false;
    uint8_t prim = kPrimTriangle;
    bool uv = false;  // texel coordinates as U and V rather than S, T and Q
};

struct Drawn {
    std::vector<uint8_t> memory;
    uint64_t pixels;
};

Drawn Draw(const State& st, bool wide) {
    auto chip = std::make_unique<GsChip>();
    chip->SetWideSpans(wide);
    GsMemory& memory = chip->Memory();
    for (uint32_t y = 0; y < kRows; ++y)
        for (uint32_t x = 0; x < 64 * kFbw; ++x) {
            memory.WritePixel(kPsmCt32, 0, kFbw, x, y, Noise(x, y, 1));
            // Depths about the triangles' own, so that some fragments pass.
            memory.WritePixel(kPsmZ32, kDepthPage * 32, kFbw, x, y, 0x600000 + (Noise(x, y, 2) & 0x3FFFFF));
        }
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            memory.WritePixel(kPsmCt32, kTexturePage * 32, 1, x, y,
                              (Noise(x, y, 3) & 0x00FFFFFFu) | ((y * 16 + x) << 24));
    auto reg = [&](uint8_t address, uint64_t value) { chip->WriteRegister(address, value); };
    reg(kGsFrame_1, GsFrameValue(0, kFbw, kPsmCt32, st.fbmsk));
    reg(kGsZbuf_1, GsZbufValue(kDepthPage, st.zpsm, !st.zwrite));
    reg(kGsScissor_1, GsScissorValue(0, 64 * kFbw - 1, 0, kRows - 1));
    reg(kGsXyoffset_1, 0);
    reg(kGsPrmodecont, 1);
    reg(kGsColclamp, 1);
    reg(kGsPabe, st.pabe ? 1 : 0);
    reg(kGsFogcol, 0x203040);
    reg(kGsAlpha_1, st.alpha);
    reg(kGsTest_1, GsTestValue(st.ate, st.atst, st.aref, st.afail, false, false, true, st.ztst));
    reg(kGsTex0_1, GsTex0Value(kTexturePage * 32, 1, kPsmCt32, 4, 4, st.tcc, st.tfx));
    reg(kGsTex1_1, GsTex1Value(false, 0, st.linear, st.linear ? 1 : 0));
    reg(kGsClamp_1, GsClampValue(kWrapRepeat, kWrapClamp));
    reg(kGsTexflush, 0);
    reg(kGsPrim, GsPrimValue(st.prim, (st.gouraud ? kPrimIip : 0) | (st.textured ? kPrimTme : 0) |
                                          (st.fog ? kPrimFge : 0) | (st.blend ? kPrimAbe : 0) |
                                          (st.uv ? kPrimFst : 0)));
    // Triangles of widths 1 to about 120 pixels, a sliver among them, each
    // corner with its own colour, depth, fog and perspective.
    const uint32_t corners[][2] = {{0, 0},    {127, 3},  {5, 95},   {40, 10},  {47, 12},  {41, 60},  {60, 20},
                                   {127, 90}, {70, 95},  {2, 40},   {120, 41}, {3, 43},   {80, 0},   {81, 90},
                                   {82, 5},   {10, 70},  {100, 70}, {11, 71},  {30, 30},  {37, 31},  {33, 38}};
    int k = 0;
    for (const auto& c : corners) {
        const uint32_t n = Noise(c[0], c[1], 4 + k);
        const float q = 0.2f + float(n & 0xFF) / 128.0f;
        reg(kGsRgbaq, GsRgbaqValue(n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF, n >> 24, q));
        if (st.uv) reg(kGsUv, GsUvValue(c[0] * 5 + (n & 31), c[1] * 3 + ((n >> 5) & 31)));
        else reg(kGsSt, GsStValue(float(c[0]) / 40.0f * q, float(c[1]) / 30.0f * q));
        reg(kGsXyzf2, GsXyzfValue(c[0] * 16 + (n & 15), c[1] * 16 + ((n >> 4) & 15), 0x500000 + (n & 0x7FFFFF),
                                  (n >> 12) & 0xFF));
        ++k;
    }
    chip->FinishDrawing();
    const uint8_t* bytes = memory.Bytes();
    return {std::vector<uint8_t>(bytes, bytes + kGsMemoryBytes), chip->PixelsWritten()};
}

TEST(GsWideSpansTest, EightAtATimeLeavesWhatFourAtATimeLeaves) {
#if defined(GS_WIDE_LANES)
    if (!GsWideLanesAvailable()) GTEST_SKIP() << "this processor has no AVX2: only the four-pixel spans run";
#else
    GTEST_SKIP() << "no eight-pixel spans on this processor";
#endif
    auto state = [](std::string name, auto change) {
        State s;
        s.name = std::move(name);
        change(s);
        return s;
    };
    const State states[] = {
        state("bilinear, fog, depth written", [](State&) {}),
        state("bilinear blended, no depth write", [](State& s) {
            s.blend = true;
            s.zwrite = false;
        }),
        state("bilinear under a frame mask, 24-bit depth", [](State& s) {
            s.fbmsk = 0xFF000000u;
            s.zpsm = kPsmZ24;
            s.blend = true;
        }),
        state("nearest, greater", [](State& s) {
            s.linear = false;
            s.ztst = kZtstGreater;
        }),
        state("flat colour, decal, no fog", [](State& s) {
            s.gouraud = false;
            s.tfx = kTfxDecal;
            s.fog = false;
        }),
        state("highlight without the texture's alpha", [](State& s) {
            s.tfx = kTfxHighlight;
            s.tcc = false;
        }),
        state("alpha test dropping failures", [](State& s) {
            s.ate = true;
            s.atst = kAtstGequal;
            s.aref = 0x80;
        }),
        state("alpha test keeping the frame only", [](State& s) {
            s.ate = true;
            s.atst = kAtstLess;
            s.aref = 0x60;
            s.afail = kAfailFbOnly;
            s.blend = true;
        }),
        state("alpha test keeping the depth only", [](State& s) {
            s.ate = true;
            s.atst = kAtstNotequal;
            s.aref = 0x40;
            s.afail = kAfailZbOnly;
        }),
        state("additive blend by FIX, PABE", [](State& s) {
            s.blend = true;
            s.alpha = GsAlphaValue(0, 2, 2, 1, 0x50);
            s.pabe = true;
        }),
        state("untextured Gouraud, depth tested", [](State& s) { s.textured = false; }),
        state("untextured Gouraud blended, greater, fogged", [](State& s) {
            s.textured = false;
            s.blend = true;
            s.ztst = kZtstGreater;
        }),
        state("untextured flat, every depth passing", [](State& s) {
            s.textured = false;
            s.gouraud = false;
            s.ztst = kZtstAlways;
        }),
        state("untextured, no depth passing", [](State& s) {
            s.textured = false;
            s.ztst = kZtstNever;
        }),
        state("nearest, greater, blended, highlight 2", [](State& s) {
            s.linear = false;
            s.ztst = kZtstGreater;
            s.blend = true;
            s.tfx = kTfxHighlight2;
        }),
        state("highlight with the texture's alpha, blended", [](State& s) {
            s.tfx = kTfxHighlight;
            s.blend = true;
        }),
        state("decal with the texture's alpha", [](State& s) { s.tfx = kTfxDecal; }),
        state("UV bilinear, fog, depth written", [](State& s) { s.uv = true; }),
        state("UV nearest, greater, blended", [](State& s) {
            s.uv = true;
            s.linear = false;
            s.ztst = kZtstGreater;
            s.blend = true;
        }),
        state("sprites, ST bilinear, under a frame mask", [](State& s) {
            s.prim = kPrimSprite;
            s.fbmsk = 0xFF000000u;
        }),
        state("sprites, UV bilinear, alpha test dropping failures", [](State& s) {
            s.prim = kPrimSprite;
            s.uv = true;
            s.ate = true;
            s.atst = kAtstGequal;
            s.aref = 0x80;
        }),
        state("sprites, UV nearest, additive", [](State& s) {
            s.prim = kPrimSprite;
            s.uv = true;
            s.linear = false;
            s.blend = true;
            s.alpha = GsAlphaValue(0, 2, 2, 1, 0x50);
        }),
        state("sprites, untextured, fogged and blended", [](State& s) {
            s.prim = kPrimSprite;
            s.textured = false;
            s.blend = true;
        }),
    };
    for (const State& s : states) {
        const Drawn four = Draw(s, false), eight = Draw(s, true);
        size_t first = 0;
        while (first < four.memory.size() && four.memory[first] == eight.memory[first]) ++first;
        EXPECT_EQ(first, four.memory.size()) << s.name << ": first difference at byte " << first;
        EXPECT_EQ(four.pixels, eight.pixels) << s.name;
        // Something drawn, but (the depth test or alpha test holding some
        // back) not every covered pixel, except where every depth passes.
        if (s.ztst == kZtstNever) {
            EXPECT_EQ(eight.pixels, 0u) << s.name;
        } else {
            EXPECT_GT(eight.pixels, 1000u) << s.name;
        }
    }
}

#if defined(GS_WIDE_LANES)
// A row's eight words read and written through the block's column, at
// every row of a page and group of eight of its width.
__attribute__((target("avx2"))) void ColumnRowRoundTrip(GsMemory& memory, uint32_t at, uint32_t* read,
                                                        const uint32_t* written) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(read), GsColumnRowWide(memory.Bytes(), at));
    GsStoreColumnRowWide(memory.Bytes(), at,
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(written)));
}
#endif

// The eight words that the spans read and write at once are the eight
// pixels the layout puts there, for the frame's and the depth buffers'
// 32-bit formats, on even and odd rows, and nothing else is written: the
// pixels beside them in memory (the other row of the column) keep their
// words.
TEST(GsWideSpansTest, AGroupOfEightIsOneRowOfABlocksColumn) {
#if defined(GS_WIDE_LANES)
    if (!GsWideLanesAvailable()) GTEST_SKIP() << "this processor has no AVX2";
    const uint8_t formats[] = {kPsmCt32, kPsmZ32, kPsmZ24};
    constexpr uint32_t kBase = 64, kWidth = 2;  // 128 pixels across
    for (const uint8_t psm : formats) {
        auto chip = std::make_unique<GsChip>();
        GsMemory& memory = chip->Memory();
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64 * kWidth; ++x)
                memory.WritePixel(kPsmCt32, kBase, kWidth, x, y, Noise(x, y, psm));
        const std::vector<uint8_t> before(memory.Bytes(), memory.Bytes() + kGsMemoryBytes);
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64 * kWidth; x += 8) {
                const uint32_t at = GsNibbleAddress(psm, kBase, kWidth, x, y) / 2;
                uint32_t read[8], written[8];
                for (int k = 0; k < 8; ++k) {
                    ASSERT_EQ(GsNibbleAddress(psm, kBase, kWidth, x + k, y) / 2, at + kGsColumnRowBytes[k]);
                    written[k] = ~Noise(x + k, y, 99);
                }
                ColumnRowRoundTrip(memory, at, read, written);
                for (int k = 0; k < 8; ++k) {
                    ASSERT_EQ(read[k], ReadU32LE(before.data() + at + kGsColumnRowBytes[k]))
                        << "format " << int(psm) << " pixel " << x + k << ", " << y;
                    ASSERT_EQ(ReadU32LE(memory.Bytes() + at + kGsColumnRowBytes[k]), written[k]);
                    // Put back, so that only the words checked differ.
                    WriteU32LE(memory.Bytes() + at + kGsColumnRowBytes[k], read[k]);
                }
                // The buffer's four pages.
                const size_t first = size_t(kBase) * kGsBlockBytes, last = first + 4 * kGsPageBytes;
                ASSERT_TRUE(std::equal(before.begin() + first, before.begin() + last, memory.Bytes() + first))
                    << "format " << int(psm) << ": a word beside row " << y << ", pixels " << x << "-" << x + 7
                    << " was written";
            }
        EXPECT_TRUE(std::equal(before.begin(), before.end(), memory.Bytes())) << "format " << int(psm);
    }
#else
    GTEST_SKIP() << "no eight-pixel spans on this processor";
#endif
}

// The random scenes' every state and primitive kind: the same digest both
// ways.
TEST(GsWideSpansTest, RandomScenesAreTheSameEitherWay) {
    EXPECT_EQ(test::RandomScenesDigest(0, 400, 0, false), test::RandomScenesDigest(0, 400, 0, true));
}

}  // namespace wide_spans
}  // namespace
