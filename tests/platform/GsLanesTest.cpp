#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/GsLanes.h"
#include "platform/GsLanesWide.h"
#include "platform/GsPixelPipe.h"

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

namespace gs_lanes_test {

// A small generator, so the cases are the same on every run.
struct Lcg {
    uint64_t s;
    uint32_t Next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(s >> 33);
    }
};

// One of the 162 blend cases: A, B and D each the source, the destination
// or 0, C the source alpha, the destination alpha or FIX (drawn from the
// byte's ends), with the colour clamp and without.
// Alphas and coefficients at their ends and middles, where a product
// passes 16 bits or a sum passes 255.
constexpr uint32_t kEnds[] = {0, 1, 127, 128, 129, 254, 255};

struct BlendCase {
    GsPixelPipe p;
    GsBlendTerms t;
    int a, b, c, d;
};
BlendCase BlendCaseOf(int terms, Lcg& r) {
    auto picks = [](int term, int& src, int& dst) {
        src = term == 0 ? -1 : 0;
        dst = term == 1 ? -1 : 0;
    };
    BlendCase out{};
    GsPixelPipe& p = out.p;
    out.a = terms % 3, out.b = terms / 3 % 3, out.c = terms / 9 % 3, out.d = terms / 27 % 3;
    picks(out.a, p.aSrc, p.aDst);
    picks(out.b, p.bSrc, p.bDst);
    picks(out.d, p.dSrc, p.dDst);
    picks(out.c, p.cSrc, p.cDst);
    p.cFix = out.c == 2 ? int(kEnds[r.Next() % 7]) : 0;
    p.colclamp = terms / 81 == 0;
    out.t = GsBlendTerms{p.aSrc, p.aDst, p.bSrc, p.bDst, p.dSrc, p.dDst, p.cSrc, p.cDst, p.cFix, p.colclamp};
    return out;
}
// The pipe's own one-pixel blend of a source over a destination word.
uint32_t PipeBlend(const GsPixelPipe& p, uint32_t src, uint32_t dst) {
    const int cc = p.BlendC(int(src >> 24), int(dst >> 24));
    uint32_t expected = 0;
    for (int j = 0; j < 24; j += 8)
        expected |= uint32_t(p.ColourClamp(p.BlendRaw(int((src >> j) & 0xFF), int((dst >> j) & 0xFF), cc))) << j;
    return expected;
}

// The single-pixel forms the four-pixel ones must give, bit for bit.
int WrapOne(int c, const GsWrapLanes& w) {
    if (w.clamp) {
        const int m = c < w.lo ? w.lo : (c > w.hi ? w.hi : c);
        return m < 0 ? 0 : (m > w.last ? w.last : m);
    }
    return ((c & w.lo) | w.hi) & w.last;
}
uint32_t BilinearOne(const uint32_t* texels, int level, uint32_t wShift, const GsWrapLanes& ws,
                     const GsWrapLanes& wt, int u, int v) {
    u = (u >> level) - 8;
    v = (v >> level) - 8;
    const int x0 = u >> 4, y0 = v >> 4, fu = u & 15, fv = v & 15;
    const uint32_t tx0 = uint32_t(WrapOne(x0, ws)), tx1 = uint32_t(WrapOne(x0 + 1, ws));
    const uint32_t* row0 = texels + uint32_t(WrapOne(y0, wt)) * (1u << wShift);
    const uint32_t* row1 = texels + uint32_t(WrapOne(y0 + 1, wt)) * (1u << wShift);
    return GsBlend4(row0[tx0], row0[tx1], row1[tx0], row1[tx1], uint32_t((16 - fu) * (16 - fv)),
                    uint32_t(fu * (16 - fv)), uint32_t((16 - fu) * fv), uint32_t(fu * fv));
}

// Four pixels' bilinear texels against one pixel at a time, over repeat,
// clamp, region repeat and region clamp (a region turned round included),
// coordinates far off the texture on both sides, and two levels.
TEST(GsLanes, BilinearQuadMatchesOnePixelAtATime) {
    Lcg r{7};
    std::vector<uint32_t> texels(64 * 32);
    for (uint32_t& t : texels) t = r.Next() * 2654435761u;
    const GsWrapLanes wraps[] = {
        {false, 63, 0, 63}, {true, 0, 63, 63}, {false, 12, 33, 63}, {true, 9, 40, 63}, {true, 40, 9, 63},
        {false, 31, 0, 31}, {true, 0, 31, 31}, {true, 30, 2, 31},
    };
    for (int level = 0; level < 2; ++level)
        for (const GsWrapLanes& ws : wraps)
            for (const GsWrapLanes& wt : wraps) {
                GsWrapLanes s = ws, t = wt;
                // Level 1 of a 64 x 32 texture is 32 x 16.
                s.last = (64 >> level) - 1;
                t.last = (32 >> level) - 1;
                if (!s.clamp) s.lo &= s.last;
                if (!t.clamp) t.lo &= t.last;
                const uint32_t wShift = 6 - uint32_t(level);
                for (int round = 0; round < 40; ++round) {
                    GsQuad u, v, out;
                    for (int k = 0; k < 4; ++k) {
                        u.v[k] = r.Next() % 4000 - 2000;
                        v.v[k] = r.Next() % 4000 - 2000;
                    }
                    if (round == 0) u.v[0] = uint32_t(-1000000000), v.v[1] = 1000000000;
                    GsBilinearQuad(texels.data(), level, wShift, s, t, u, v, out);
                    for (int k = 0; k < 4; ++k)
                        ASSERT_EQ(out.v[k], BilinearOne(texels.data(), level, wShift, s, t, int(u.v[k]), int(v.v[k])))
                            << level << " " << int(u.v[k]) << " " << int(v.v[k]);
                }
            }
}

// Four pixels' perspective coordinates against GsFloorPair of each: Q of 0
// (either sign), not a number, and quotients far beyond the integers.
TEST(GsLanes, PerspectiveQuadMatchesOnePixelAtATime) {
    const double nan = std::nan("");
    const double qs[] = {1.0, 0.37, -2.5, 0.0, -0.0, nan, 1e-300, 3.0e-12};
    const double ss[] = {0.5, -0.25, 1e9, nan, 7.75, -3.0, 0.001, 1.0};
    Lcg r{11};
    for (int round = 0; round < 200; ++round) {
        double s[4], t[4], q[4];
        for (int k = 0; k < 4; ++k) {
            q[k] = qs[r.Next() % 8];
            s[k] = ss[r.Next() % 8];
            t[k] = ss[r.Next() % 8] * double(r.Next() % 100) / 7.0;
        }
        GsQuad u, v;
        GsPerspectiveQuad(s, t, q, 1024.0, 512.0, u, v);
        for (int k = 0; k < 4; ++k) {
            const double iq = q[k] != 0.0 ? 1.0 / q[k] : 0.0;
            const GsIntPair one = GsFloorPair(s[k] * iq * 1024.0, t[k] * iq * 512.0);
            ASSERT_EQ(int(u.v[k]), one.u) << s[k] << " " << q[k];
            ASSERT_EQ(int(v.v[k]), one.v) << t[k] << " " << q[k];
        }
    }
}

// The texture function of four pixels, with and without the texel's alpha.
TEST(GsLanes, ModulateQuadMatchesOnePixelAtATime) {
    Lcg r{3};
    for (int round = 0; round < 100; ++round) {
        GsQuad t, c, out;
        for (int k = 0; k < 4; ++k) {
            t.v[k] = r.Next() * 2654435761u;
            c.v[k] = r.Next() * 40503u;
        }
        for (const bool tcc : {false, true}) {
            GsModulateQuad(t, c, tcc, out);
            for (int k = 0; k < 4; ++k) ASSERT_EQ(out.v[k], GsModulatePacked(t.v[k], c.v[k], tcc));
        }
    }
}

// Fog and the usual blend of four pixels, each with its own coefficient or
// alpha, against one pixel at a time; the coefficients and alphas at their
// ends and middles, where a product passes 16 bits.
TEST(GsLanes, FogAndBlendQuadsMatchOnePixelAtATime) {
    Lcg r{5};
    for (int round = 0; round < 400; ++round) {
        GsQuad c, d, f, fogged, blended;
        for (int k = 0; k < 4; ++k) {
            c.v[k] = r.Next() * 2654435761u;
            if (round % 2 == 0) c.v[k] = (c.v[k] & 0x00FFFFFFu) | kEnds[r.Next() % 7] << 24;
            d.v[k] = r.Next() * 40503u;
            f.v[k] = round % 3 == 0 ? kEnds[r.Next() % 7] : r.Next() % 256;
        }
        const uint32_t fog = r.Next() & 0xFFFFFF;
        GsFogQuad(c, f, fog, fogged);
        GsBlendOverQuad(c, d, blended);
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(fogged.v[k], GsFogPacked(c.v[k], int(f.v[k]), fog)) << f.v[k];
            ASSERT_EQ(blended.v[k], GsBlendOver(c.v[k], d.v[k], int(c.v[k] >> 24))) << std::hex << c.v[k];
        }
    }
}

// Four pixels' blend against the pipe's own one-pixel blend, for every
// choice of A, B and D (source, destination, 0) and C (source alpha,
// destination alpha, FIX), with the colour clamp and without (the low eight
// bits kept, where sums pass 255 or fall below 0).
TEST(GsLanes, BlendQuadMatchesThePipesBlendUnderEveryTerm) {
    Lcg r{11};
    for (int terms = 0; terms < 3 * 3 * 3 * 3 * 2; ++terms) {
        const BlendCase bc = BlendCaseOf(terms, r);
        const GsPixelPipe& p = bc.p;
        for (int round = 0; round < 20; ++round) {
            GsQuad src, dst, out;
            for (int k = 0; k < 4; ++k) {
                src.v[k] = r.Next() * 2654435761u;
                dst.v[k] = r.Next() * 40503u;
                if (round % 2 == 0) src.v[k] = (src.v[k] & 0x00FFFFFFu) | kEnds[r.Next() % 7] << 24;
            }
            GsBlendQuad(src, dst, bc.t, out);
            for (int k = 0; k < 4; ++k) {
                ASSERT_EQ(out.v[k], PipeBlend(p, src.v[k], dst.v[k]))
                    << "terms " << bc.a << bc.b << bc.c << bc.d << " clamp " << p.colclamp << " " << std::hex << src.v[k]
                    << " over " << dst.v[k];
            }
        }
    }
}

// Four pixels' alpha tests against the pipe's, every test at the ends and
// middle of the reference; four colours stepped and packed against one at
// a time, channels passing 0 and 255 included.
TEST(GsLanes, AlphaTestAndColourQuadsMatchOnePixelAtATime) {
    Lcg r{13};
    for (int atst = 0; atst < 8; ++atst)
        for (const uint32_t aref : {0u, 1u, 0x7Fu, 0x80u, 0xFEu, 0xFFu}) {
            GsPixelPipe p;
            p.atst = atst;
            p.aref = aref;
            for (int round = 0; round < 30; ++round) {
                GsQuad rgba;
                for (int k = 0; k < 4; ++k) rgba.v[k] = round < 4 ? (aref + uint32_t(k) - 1) << 24 : r.Next() * 2654435761u;
                int expected = 0;
                for (int k = 0; k < 4; ++k) expected |= p.AlphaPasses(int(rgba.v[k] >> 24)) ? 1 << k : 0;
                ASSERT_EQ(GsAlphaPassesQuad(rgba, atst, aref), expected) << "test " << atst << " ref " << aref;
            }
        }
    for (int round = 0; round < 200; ++round) {
        auto lane = [&] { return int32_t(r.Next() % (400 << 16)) - (72 << 16); };
        auto step = [&] { return int32_t(r.Next() % (80 << 16)) - (40 << 16); };
        const GsLanes4 c = GsLanesSet(lane(), lane(), lane(), lane()), d = GsLanesSet(step(), step(), step(), step());
        GsQuad packed;
        GsLanesPackQuad(c, d, packed);
        GsLanes4 one = c;
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(packed.v[k], GsLanesPack(one)) << round << " pixel " << k;
            one = GsLanesAdd(one, d);
        }
    }
}

// The words four fragments leave in the frame, against one fragment at a
// time: blended or their own colour (PABE keeping a low alpha's own), their
// alpha with FBA's bit, the frame mask's bits kept from the frame; the
// alphas at PABE's edge. Values set together land in their own lanes.
TEST(GsLanes, FrameWordsOfFourMatchOneAtATime) {
    Lcg r{17};
    const uint32_t alphas[] = {0x00, 0x7F, 0x80, 0xFF};
    struct Case {
        bool blend, pabe;
        uint32_t fba, mask;
    };
    const Case cases[] = {
        {false, false, 0, 0},          {false, false, 1, 0},         {true, false, 0, 0},
        {true, true, 0, 0},            {true, true, 1, 0xFF000000u}, {false, false, 0, 0xFF000000u},
        {true, false, 0, 0x00F0F0F0u}, {true, true, 1, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 50; ++round) {
            uint32_t src[4], blended[4], dst[4];
            for (int k = 0; k < 4; ++k) {
                src[k] = (r.Next() & 0x00FFFFFFu) | alphas[(round + k) % 4] << 24;
                blended[k] = r.Next() & 0x00FFFFFFu;
                dst[k] = r.Next() * 2654435761u;
            }
            GsQuad s, b, d, out;
            GsQuadSet(s, src[0], src[1], src[2], src[3]);
            GsQuadSet(b, blended[0], blended[1], blended[2], blended[3]);
            GsQuadSet(d, dst[0], dst[1], dst[2], dst[3]);
            GsQuadFrameWords(s, b, d, c.blend, c.pabe, c.fba, c.mask, out);
            for (int k = 0; k < 4; ++k) {
                const uint32_t a = src[k] >> 24;
                const bool blends = c.blend && !(c.pabe && a < 0x80);
                const uint32_t word = (blends ? blended[k] : src[k] & 0x00FFFFFFu) | ((a | c.fba) << 24);
                ASSERT_EQ(out.v[k], (dst[k] & c.mask) | (word & ~c.mask))
                    << "blend " << c.blend << " pabe " << c.pabe << " fba " << c.fba << " mask " << std::hex << c.mask
                    << " alpha " << a << " lane " << k;
            }
        }
    }
}

}  // namespace gs_lanes_test

#if defined(GS_WIDE_LANES)
namespace gs_lanes_test {

// Eight pixels' bilinear texels, blends and texture functions against one
// pixel at a time: the regrouped sums and 16-bit blend products must give
// the scalar forms' results bit for bit. Texel pairs that wrap and pairs
// that do not, both blends at the alphas where a product passes 16 bits,
// every texture function with and without the texel's alpha.
__attribute__((target("avx2"))) void CheckWideLanes() {
    Lcg r{23};
    std::vector<uint32_t> texels(64 * 32);
    for (uint32_t& t : texels) t = r.Next() * 2654435761u;
    const GsWrapLanes wraps[] = {{false, 63, 0, 63}, {true, 0, 63, 63}, {false, 12, 33, 63}, {true, 40, 9, 63}};
    for (const GsWrapLanes& ws : wraps)
        for (const GsWrapLanes& wt0 : wraps) {
            GsWrapLanes wt = wt0;
            wt.last = 31;
            if (!wt.clamp) wt.lo &= 31;
            for (int round = 0; round < 60; ++round) {
                alignas(32) int u[8], v[8];
                alignas(32) uint32_t out[8];
                for (int k = 0; k < 8; ++k) {
                    // Half the rounds inside the texture, where no pair wraps.
                    u[k] = round % 2 == 0 ? int(r.Next() % 900) + 8 : int(r.Next() % 4000) - 2000;
                    v[k] = int(r.Next() % 4000) - 2000;
                }
                _mm256_store_si256(reinterpret_cast<__m256i*>(out),
                                   GsBilinearWide(texels.data(), 0, 6, ws, wt,
                                                  _mm256_load_si256(reinterpret_cast<const __m256i*>(u)),
                                                  _mm256_load_si256(reinterpret_cast<const __m256i*>(v))));
                for (int k = 0; k < 8; ++k)
                    ASSERT_EQ(out[k], BilinearOne(texels.data(), 0, 6, ws, wt, u[k], v[k])) << u[k] << " " << v[k];
            }
        }
    for (int terms = 0; terms < 3 * 3 * 3 * 3 * 2; ++terms) {
        const BlendCase bc = BlendCaseOf(terms, r);
        const GsPixelPipe& p = bc.p;
        for (int round = 0; round < 20; ++round) {
            alignas(32) uint32_t src[8], dst[8], any[8], over[8];
            for (int k = 0; k < 8; ++k) {
                src[k] = (r.Next() * 2654435761u & 0x00FFFFFFu) | kEnds[(round + k) % 7] << 24;
                dst[k] = r.Next() * 40503u;
            }
            const __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(src));
            const __m256i ds = _mm256_load_si256(reinterpret_cast<const __m256i*>(dst));
            _mm256_store_si256(reinterpret_cast<__m256i*>(any), GsBlendWide(s, ds, bc.t));
            _mm256_store_si256(reinterpret_cast<__m256i*>(over), GsBlendOverWide(s, ds));
            for (int k = 0; k < 8; ++k) {
                ASSERT_EQ(any[k], PipeBlend(p, src[k], dst[k]))
                    << "terms " << bc.a << bc.b << bc.c << bc.d << " clamp " << p.colclamp;
                ASSERT_EQ(over[k], GsBlendOver(src[k], dst[k], int(src[k] >> 24))) << std::hex << src[k];
            }
        }
    }
    for (int tfx = 0; tfx < 4; ++tfx)
        for (const bool tcc : {false, true}) {
            GsPixelPipe p;
            p.tfx = tfx;
            p.tcc = tcc;
            for (int round = 0; round < 50; ++round) {
                alignas(32) uint32_t tex[8], col[8], out[8];
                for (int k = 0; k < 8; ++k) {
                    tex[k] = r.Next() * 2654435761u;
                    col[k] = (r.Next() * 40503u & 0x00FFFFFFu) | kEnds[(round + k) % 7] << 24;
                }
                _mm256_store_si256(reinterpret_cast<__m256i*>(out),
                                   GsTextureFunctionWide(_mm256_load_si256(reinterpret_cast<const __m256i*>(tex)),
                                                         _mm256_load_si256(reinterpret_cast<const __m256i*>(col)), tfx,
                                                         tcc));
                for (int k = 0; k < 8; ++k)
                    ASSERT_EQ(out[k], p.ModulatePacked(tex[k], col[k])) << "tfx " << tfx << " tcc " << tcc;
            }
        }
}

TEST(GsLanes, EightPixelTexelsBlendsAndTextureFunctionsMatchOnePixelAtATime) {
    if (!GsWideLanesAvailable()) GTEST_SKIP() << "this processor has no AVX2";
    CheckWideLanes();
}

}  // namespace gs_lanes_test
#endif
