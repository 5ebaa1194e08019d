#include "platform/GsRaster.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/GsLanesWide.h"
#include "platform/GsRegs.h"

namespace platform {
namespace {

// The Gouraud colour's four channels where a span starts, `dx` pixels along
// its row from the triangle's set-up.
GsLanes4 SpanStartColour(const int64_t* a, const int64_t* stepX, int64_t dx) {
    return GsLanesSet(int32_t(a[0] + stepX[0] * dx), int32_t(a[1] + stepX[1] * dx), int32_t(a[2] + stepX[2] * dx),
                      int32_t(a[3] + stepX[3] * dx));
}

using i128 = __int128;

int64_t FloorDiv(i128 num, i128 den) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    i128 q = num / den;
    if ((num % den) != 0 && num < 0) --q;
    return static_cast<int64_t>(q);
}

int CeilDiv(int64_t num, int64_t den) {
    // den > 0
    int64_t q = num / den;
    if (num % den != 0 && num > 0) ++q;
    return static_cast<int>(q);
}

// The first pixel at or after a 12.4 coordinate.
GS_INLINE int CeilPixel(int64_t v) { return int((v + 15) >> 4); }

// floor(num / den) for den > 0 and both well inside 2^52, from an
// approximate reciprocal of den: the truncated product is within two of the
// quotient, and the remainder corrects it to the exact floor however the
// product rounds (an integer division costs several times a small
// triangle's other set-up work).
GS_INLINE int64_t FloorDivRecip(int64_t num, int64_t den, double recip, int64_t& rem) {
    int64_t q = int64_t(double(num) * recip);
    rem = num - q * den;
    while (rem < 0) {
        --q;
        rem += den;
    }
    while (rem >= den) {
        ++q;
        rem -= den;
    }
    return q;
}

// A double in fixed point, held inside 2^50 (a sliver triangle's gradients
// can be enormous; its few pixels may then be off, never undefined). The
// floor is worked in integers: the library call cost more than the rest of a
// small triangle's set-up.
GS_INLINE int64_t ToFixed(double v) {
    constexpr double kLimit = 1125899906842624.0;  // 2^50: 2048 steps stay inside 2^63
#if defined(__SSE2__)
    // The same holding as below without a branch: max and min take their
    // second operand unless the first passes it.
    __m128d x = _mm_set_sd(v);
    x = _mm_and_pd(x, _mm_cmpord_sd(x, x));
    x = _mm_min_sd(_mm_max_sd(x, _mm_set_sd(-kLimit)), _mm_set_sd(kLimit));
    v = _mm_cvtsd_f64(x);
#else
    // Not a number is 0; written so that each step is one select.
    v = v == v ? v : 0.0;
    v = v > -kLimit ? v : -kLimit;
    v = v < kLimit ? v : kLimit;
#endif
    const int64_t i = int64_t(v);
    return i - (v < double(i) ? 1 : 0);
}

// A colour or fog value of a fixed-point attribute, held to 0-255 (only a
// sliver's clamped gradients can step outside).
GS_INLINE int Channel(int64_t fixed) {
    const int64_t v = fixed >> 16;
    return int(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Integer attributes carried across a primitive: red, green, blue, alpha,
// depth, fog, U, V; fixed point with 16 fraction bits plus a half for
// rounding.
constexpr int kAttrs = 8;
constexpr int kFrac = 16;

struct Corner {
    int64_t x, y;  // window coordinates, 12.4
    int64_t a[kAttrs];
    double s, t, q;
};

Corner MakeCorner(const GsVertex& v, const GsPixelPipe& p) {
    Corner c;
    c.x = int64_t(v.x) - p.ofx;
    c.y = int64_t(v.y) - p.ofy;
    c.a[0] = v.r;
    c.a[1] = v.g;
    c.a[2] = v.b;
    c.a[3] = v.a;
    c.a[4] = v.z;
    c.a[5] = v.f;
    c.a[6] = v.u;
    c.a[7] = v.v;
    c.s = v.s;
    c.t = v.t;
    c.q = v.q;
    return c;
}

// A fragment's texturing and plot. u, v in sixteenths of a texel.
inline void Fragment(GsPixelPipe& p, int x, int y, const int64_t* a, double s, double t, double q, bool flatColour,
                     const int* flat) {
    int r, g, b, al;
    if (flatColour) {
        r = flat[0];
        g = flat[1];
        b = flat[2];
        al = flat[3];
    } else {
        r = int(a[0] >> kFrac);
        g = int(a[1] >> kFrac);
        b = int(a[2] >> kFrac);
        al = int(a[3] >> kFrac);
    }
    if (p.tme) {
        int u, v;
        float qq = 1.0f;
        if (p.fst) {
            u = int(a[6] >> kFrac);
            v = int(a[7] >> kFrac);
        } else {
            qq = float(q);
            const double iq = q != 0.0 ? 1.0 / q : 0.0;
            u = GsFloor(s * iq * p.texW16);
            v = GsFloor(t * iq * p.texH16);
        }
        p.Modulate(p.Sample(u, v, qq), r, g, b, al);
    }
    p.Plot(x, y, uint32_t(a[4] >> kFrac), r, g, b, al, int(a[5] >> kFrac));
}

// Triangle kinds by texturing: none, UV, ST/Q, and ST with one Q over the
// whole triangle (a flat plane, the common case of screen-facing models),
// whose reciprocal is taken once.
enum TexKind { kNoTex = 0, kTexUv = 1, kTexStq = 2, kTexStFlatQ = 3 };

// How a primitive's fragments find their texels: through the pipe (any
// level of detail), or straight from the one level a fixed level of detail
// picks, nearest or bilinear (the usual case), with no choice per fragment.
enum SamplerKind { kSampleAny = 0, kSampleNearest = 1, kSampleLinear = 2 };

int SamplerOf(const GsPixelPipe& p) {
    if (!p.tme || !p.lodFixed) return kSampleAny;
    return p.fixedLinear ? kSampleLinear : kSampleNearest;
}

template <int kSampler>
GS_INLINE uint32_t SampleWith(const GsPixelPipe& p, const GsPixelPipe::LevelView& view, int u, int v, float q) {
    if constexpr (kSampler == kSampleAny) return p.Sample(u, v, q);
    else return GsPixelPipe::SampleView<kSampler == kSampleLinear>(view, u, v);
}

// Whether a triangle of a kind carries attribute k (red, green, blue, alpha,
// depth, fog, U, V); the others are neither set up nor stepped.
constexpr bool Carries(bool flat, int tex, int k) {
    return k < 4 ? !flat : (k < 6 ? true : tex == kTexUv);
}

// f(k) for each attribute k a kind carries, unrolled.
template <bool kFlat, int kTex, typename F, int... K>
GS_INLINE void ForCarriedIn(F&& f, std::integer_sequence<int, K...>) {
    ((Carries(kFlat, kTex, K) ? f(K) : void()), ...);
}
template <bool kFlat, int kTex, typename F>
GS_INLINE void ForCarried(F&& f) {
    ForCarriedIn<kFlat, kTex>(f, std::make_integer_sequence<int, kAttrs>{});
}

// TriangleSpan of a simple pipe's perspective triangle (S, T and Q at each
// pixel) sampling a fixed level: four pixels at a time. S, T and Q step
// from pixel to pixel as the single-pixel loop steps them, and each group's
// texels are worked side by side, once a fragment of it has passed the
// depth test. A quad pipe (GsPixelPipe::quad) tests the group's depths
// first and plots the fragments that passed at once, a span's short last
// group and groups a player's depth partly hides included; otherwise the
// tests and plots stay in pixel order. Either way the frame and depth buffers end as
// the single-pixel loop leaves them.
template <bool kFlat, int kSampler, int kTest>
GS_INLINE void PerspectiveSpan(GsPixelPipe& p, const GsPixelPipe::LevelView& view, int x0, int x1, int y,
                               const int64_t* a, int64_t dx, const int64_t* stepX, double s, double t, double q,
                               double ds, double dt, double dq, uint32_t flat, bool lanes, GsLanes4 laneStep) {
    const GsPixelPipe::Row row = p.RowAt(y);
    int64_t z = a[4] + stepX[4] * dx;
    GsLanes4 colour{};
    if (!kFlat && lanes)
        colour = SpanStartColour(a, stepX, dx);
    const GsLanes4 laneStep2 = GsLanesAdd(laneStep, laneStep), laneStep4 = GsLanesAdd(laneStep2, laneStep2);
    for (int x = x0; x <= x1; x += 4) {
        const int n = std::min(4, x1 - x + 1);
        // The lines of the group after next (four pixels may straddle
        // two): a group's work is shorter than a read from memory, and the
        // row's first groups were asked for with the row before.
        if (x + 8 <= x1) {
            p.Prefetch(row, x + 8);
            p.Prefetch(row, std::min(x + 11, x1));
        }
        double ss[4], tt[4], qq[4];
        for (int k = 0; k < 4; ++k) {
            ss[k] = s;
            tt[k] = t;
            qq[k] = q;
            s += ds;
            t += dt;
            q += dq;
        }
        const GsLanes4 groupColour = colour;
        if (!kFlat) colour = GsLanesAdd(colour, laneStep4);
        const int64_t n0 = dx + (x - x0);  // the group's first pixel from the triangle's left
        // The group's four colours after texturing.
        auto texture = [&](GsQuad& rgba) __attribute__((always_inline)) {
            GsQuad colours;
            if (kFlat) {
                colours = {{flat, flat, flat, flat}};
            } else if (lanes) {
                GsLanesPackQuad(groupColour, laneStep, colours);
            } else {
                for (int j = 0; j < 4; ++j) {
                    const int64_t m = n0 + j;
                    colours.v[j] = GsPackRgba(Channel(a[0] + stepX[0] * m), Channel(a[1] + stepX[1] * m),
                                              Channel(a[2] + stepX[2] * m), Channel(a[3] + stepX[3] * m));
                }
            }
            GsQuad u, v, texels;
            GsPerspectiveQuad(ss, tt, qq, p.texW16, p.texH16, u, v);
            GsPixelPipe::SampleViewQuad<kSampler == kSampleLinear>(view, u, v, texels);
            if (p.tfx == 0) {
                GsModulateQuad(texels, colours, p.tcc, rgba);
            } else {
                for (int j = 0; j < 4; ++j) rgba.v[j] = p.ModulatePacked(texels.v[j], colours.v[j]);
            }
        };
        // The fog coefficients step from the group's first (the same sums
        // the products give, in integers).
        const int64_t fog0 = p.fge ? a[5] + stepX[5] * n0 : 0;
        auto fog = [&](int k) __attribute__((always_inline)) {
            return p.fge ? Channel(fog0 + stepX[5] * k) : 0;
        };
        GsQuad rgba;
        if (p.quad) {
            // Every depth test first (they read no pixel the group writes),
            // then the fragments that passed at once; a short group's
            // missing pixels count as failed.
            GsPixelPipe::Spot at[4];
            uint32_t zs[4] = {};
            int passed = 0;
            for (int k = 0; k < 4; ++k) {
                if (k >= n) {
                    at[k] = at[0];
                    continue;
                }
                at[k] = p.At<true>(row, x + k);
                zs[k] = uint32_t(z >> kFrac);
                z += stepX[4];
                if (kTest ? p.DepthPassesSimple<kTest>(at[k], zs[k]) : p.DepthMayPass<true>(at[k], zs[k]))
                    passed |= 1 << k;
            }
            if (passed == 0) continue;
            texture(rgba);
            // The alpha test (fog leaves alpha as it is) decides, by its
            // failing mode, which of the fragments that passed their depth
            // tests write their depths and which their colours.
            int plotted = passed, depthWritten = passed;
            if (p.ate) {
                const int alphaPassed = GsAlphaPassesQuad(rgba, p.atst, p.aref);
                if (p.afail == 0) plotted = depthWritten = passed & alphaPassed;
                else if (p.afail == 1) depthWritten = passed & alphaPassed;
                else plotted = passed & alphaPassed;
            }
            if (p.zwrite)
                for (int k = 0; k < 4; ++k)
                    if (depthWritten & (1 << k)) p.WriteSimpleDepth(at[k], zs[k]);
            if (plotted == 0) continue;
            GsQuad f;
            GsQuadSet(f, uint32_t(fog(0)), uint32_t(fog(1)), uint32_t(fog(2)), uint32_t(fog(3)));
            p.PlotQuad(at, rgba, f, plotted);
            continue;
        }
        bool textured = false;
        for (int k = 0; k < n; ++k) {
            const GsPixelPipe::Spot at = p.At<true>(row, x + k);
            const uint32_t zk = uint32_t(z >> kFrac);
            z += stepX[4];
            if (!(kTest ? p.DepthPassesSimple<kTest>(at, zk) : p.DepthMayPass<true>(at, zk))) continue;
            if (!textured) {
                textured = true;
                texture(rgba);
            }
            p.PlotSimple(at, zk, rgba.v[k], fog(k));
        }
    }
}

// How far ahead, in pixels, an eight-pixel span asks for its frame and
// depth lines.
constexpr int kWideAhead = 32;

#if defined(GS_WIDE_LANES)
// Four of S, T or Q from v, stepped one pixel at a time as the single-pixel
// loop steps them (each sum rounded in turn), and v moved past them.
__attribute__((target("avx2"), always_inline)) inline __m256d SteppedFour(double& v, double d) {
    const double v0 = v, v1 = v0 + d, v2 = v1 + d, v3 = v2 + d;
    v = v3 + d;
    return _mm256_setr_pd(v0, v1, v2, v3);
}

// WideSpan's texels for a texturing kind and sampler.
constexpr int WideTexels(int tex, int sampler) {
    if (tex == kNoTex) return 0;
    const bool linear = sampler == kSampleLinear;
    return tex == kTexUv ? (linear ? 4 : 3) : (linear ? 2 : 1);
}

// A fixed-point attribute at eight pixels from v, a step apart, as two
// fours of 64-bit lanes.
__attribute__((target("avx2"), always_inline)) inline void SteppedEight(int64_t v, int64_t step, __m256i& first,
                                                                       __m256i& second) {
    first = _mm256_setr_epi64x(v, v + step, v + 2 * step, v + 3 * step);
    second = _mm256_add_epi64(first, _mm256_set1_epi64x(4 * step));
}

// The span of a quad pipe (GsPixelPipe::quad) eight pixels at a time, for
// processors with AVX2: the group's depths read and tested together, and
// for the fragments that passed, the texels (kTexels: 0 none, 1 nearest, 2
// bilinear, from a fixed level and S, T and Q at each pixel; 3 nearest, 4
// bilinear, from a fixed level at U and V, attributes 6 and 7), texture
// function, alpha test, fog and blend worked side by side. Groups start at
// a multiple of eight pixels (the first may begin inside its group), so
// that a group's frame words, and its depth words, are one row of a
// block's column, read with two loads rather than gathered, and a whole
// group's words are written two at a time. The group's pixels are distinct
// words, and a quad pipe's frame and depth buffers lie apart, so reading
// all of them before writing any leaves what the single-pixel loop leaves.
// Lanes outside the span write nothing (their words are read with the
// row's and left alone).
//
// A stretch of up to kWideStretch groups goes in three passes: the depth
// tests and texel coordinates of every group, then the texels of those
// with a fragment that passed, then their colours and words. Each pass is
// short, so the processor works several groups of it at once: in one pass
// a group waited on its own division, texel reads and blend in turn. No
// group reads what another writes (their words are distinct, the texels
// the host's own), so the words written are the same.
constexpr int kWideStretch = 16;

template <bool kFlat, int kTexels, int kTest>
__attribute__((target("avx2"), noinline)) void WideSpan(GsPixelPipe& pipe, const GsPixelPipe::LevelView& view,
                                                        int x0, int x1, int y, const int64_t* a, int64_t dx,
                                                        const int64_t* stepX, double s, double t, double q, double ds,
                                                        double dt, double dq, uint32_t flat, bool lanes,
                                                        GsLanes4 laneStep) {
    // The pipe's settings in locals: the frame's bytes could otherwise
    // alias them, and each write would read them again.
    const GsPixelPipe& p = pipe;
    uint8_t* const mem = p.mem;
    const GsPixelPipe::Row row = p.RowAt(y);
    const uint32_t zmax = p.zmax, zKeep = p.zKeep, fogPacked = p.fogPacked, fba = p.fba, fbmsk = p.fbmsk;
    const bool fge = p.fge, ate = p.ate, zwrite = p.zwrite, abe = p.abe, pabe = p.pabe, tcc = p.tcc;
    const bool over = p.blendOver && !pabe, readFrame = abe || fbmsk != 0;
    const bool readDepth = kTest != 0 || p.ztst >= 2 || zwrite;
    const int atst = p.atst, afail = p.afail, ztst = p.ztst, tfx = p.tfx;
    const uint32_t aref = p.aref;
    const GsBlendTerms terms = p.blendTerms;
    const double w16 = p.texW16, h16 = p.texH16;
    uint64_t pixels = 0;

    constexpr uint32_t kNibbles = kGsMemoryBytes * 2 - 1;
    const __m256i ramp = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i zLimit = _mm256_set1_epi32(int(zmax)), zKept = _mm256_set1_epi32(int(zKeep));

    // Every value at a group's first lane (the first group's may lie left
    // of the span: its lanes there are worked but neither tested nor
    // written). Depth, colour and fog are sums of whole numbers, so they
    // come out the same from any pixel; S, T and Q step pixel by pixel from
    // the span's first.
    const int first = x0 & ~7;
    // Depth and fog in fixed point, a group's pixels 0-3 and 4-7 as 64-bit
    // lanes, stepped a group at a time.
    const int64_t firstPixel = dx - (x0 - first);
    __m256i zLo, zHi, fogLo = _mm256_setzero_si256(), fogHi = _mm256_setzero_si256();
    SteppedEight(a[4] + stepX[4] * firstPixel, stepX[4], zLo, zHi);
    if (fge) SteppedEight(a[5] + stepX[5] * firstPixel, stepX[5], fogLo, fogHi);
    const __m256i zStep = _mm256_set1_epi64x(stepX[4] * 8), fogStep = _mm256_set1_epi64x(stepX[5] * 8);
    constexpr bool kSt = kTexels == 1 || kTexels == 2, kUv = kTexels == 3 || kTexels == 4;
    __m256i uLo = _mm256_setzero_si256(), uHi = uLo, vLo = uLo, vHi = uLo;
    if (kUv) {
        SteppedEight(a[6] + stepX[6] * firstPixel, stepX[6], uLo, uHi);
        SteppedEight(a[7] + stepX[7] * firstPixel, stepX[7], vLo, vHi);
    }
    const __m256i uStep = _mm256_set1_epi64x(stepX[6] * 8), vStep = _mm256_set1_epi64x(stepX[7] * 8);
    GsLanes4 colour{};
    if (!kFlat && lanes)
        colour = SpanStartColour(a, stepX, firstPixel);
    const GsLanes4 laneStep2 = GsLanesAdd(laneStep, laneStep), laneStep4 = GsLanesAdd(laneStep2, laneStep2);
    const GsLanes4 laneStep8 = GsLanesAdd(laneStep4, laneStep4);

    // A stretch's groups: their depths (held to the buffer's range), the
    // depth words read, the fragments that passed (bit k for lane k), the
    // texel coordinates and then the texels.
    alignas(32) __m256i zsOf[kWideStretch], zWordsOf[kWideStretch], uOf[kWideStretch], vOf[kWideStretch];
    alignas(32) __m256i texelsOf[kWideStretch];
    int passedOf[kWideStretch];
    for (int stretch = first; stretch <= x1; stretch += 8 * kWideStretch) {
        const int groups = std::min(kWideStretch, (x1 - stretch) / 8 + 1);
        bool any = false;
        // The depth tests and texel coordinates.
        for (int g = 0; g < groups; ++g) {
            const int x = stretch + 8 * g;
            const int lead = x0 - x;  // lanes before the span's first pixel (the first group only)
            const int n = x1 - x + 1;  // lanes up to the span's last, eight or more for all
            // The lines of the group kWideAhead pixels on (the triangle
            // asked for those before it as it drew the row above).
            if (x + kWideAhead <= x1) p.Prefetch(row, x + kWideAhead);
            __m256d ss[2], tt[2], qq[2];
            __m256i uv[2] = {};
            if (kUv) {
                // Texel coordinates in sixteenths (a 64-bit lane's shift leaves
                // the same low word whatever its sign).
                uv[0] = GsLowWordsWide(_mm256_srli_epi64(uLo, kFrac), _mm256_srli_epi64(uHi, kFrac));
                uv[1] = GsLowWordsWide(_mm256_srli_epi64(vLo, kFrac), _mm256_srli_epi64(vHi, kFrac));
                uLo = _mm256_add_epi64(uLo, uStep);
                uHi = _mm256_add_epi64(uHi, uStep);
                vLo = _mm256_add_epi64(vLo, vStep);
                vHi = _mm256_add_epi64(vHi, vStep);
            }
            if (kSt) {
                if (lead <= 0) {
                    for (int h = 0; h < 2; ++h) {
                        ss[h] = SteppedFour(s, ds);
                        tt[h] = SteppedFour(t, dt);
                        qq[h] = SteppedFour(q, dq);
                    }
                } else {
                    alignas(32) double sv[8], tv[8], qv[8];
                    for (int k = 0; k < 8; ++k) {
                        sv[k] = s;
                        tv[k] = t;
                        qv[k] = q;
                        if (k >= lead) {
                            s += ds;
                            t += dt;
                            q += dq;
                        }
                    }
                    for (int h = 0; h < 2; ++h) {
                        ss[h] = _mm256_load_pd(sv + 4 * h);
                        tt[h] = _mm256_load_pd(tv + 4 * h);
                        qq[h] = _mm256_load_pd(qv + 4 * h);
                    }
                }
            }
            // The group's row of its block's column in the depth buffer
            // (GsPixelPipe::At of a simple pipe, whose depth buffer, when
            // used, shares the frame's layout).
            const uint32_t fx = uint32_t(x) & 2047;
            const uint32_t pageOffset = (fx >> row.wShift) << 14;
            const uint32_t in = row.table[fx & row.wMask];
            const uint32_t zAt = ((row.zBase + pageOffset + (in ^ GsPixelPipe::kDepthBlockTurn)) & kNibbles) >> 1;
            const __m256i valid = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(lead), ramp),
                                                      _mm256_cmpgt_epi32(_mm256_set1_epi32(n), ramp));
            const int validBits = _mm256_movemask_ps(_mm256_castsi256_ps(valid));
            // Their depths, held to the buffer's range (a 64-bit lane's shift
            // leaves the same low word whatever its sign).
            const __m256i zs = _mm256_min_epu32(
                GsLowWordsWide(_mm256_srli_epi64(zLo, kFrac), _mm256_srli_epi64(zHi, kFrac)), zLimit);
            zLo = _mm256_add_epi64(zLo, zStep);
            zHi = _mm256_add_epi64(zHi, zStep);
            __m256i zWords = _mm256_setzero_si256(), pass;
            if (readDepth) zWords = GsColumnRowWide(mem, zAt);
            if (kTest == 2 || (kTest == 0 && ztst == 2)) {
                pass = _mm256_cmpeq_epi32(_mm256_max_epu32(zs, _mm256_and_si256(zWords, zLimit)), zs);
            } else if (kTest == 3 || (kTest == 0 && ztst == 3)) {
                pass = _mm256_xor_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(zs, _mm256_and_si256(zWords, zLimit)), zs),
                                        _mm256_set1_epi32(-1));
            } else {
                pass = _mm256_set1_epi32(ztst == 1 ? -1 : 0);
            }
            const int passed = _mm256_movemask_ps(_mm256_castsi256_ps(pass)) & validBits;
            passedOf[g] = passed;
            zsOf[g] = zs;
            zWordsOf[g] = zWords;
            any = any || passed != 0;
            // A group none of whose fragments passed needs no texel.
            if (kTexels == 0 || passed == 0) continue;
            __m256i u = uv[0], v = uv[1];
            if (kSt) GsPerspectiveWide(ss, tt, qq, w16, h16, u, v);
            uOf[g] = u;
            vOf[g] = v;
        }
        if (!any) {
            // Colours and fog still step over the stretch.
            if (!kFlat) {
                for (int g = 0; g < groups; ++g) colour = GsLanesAdd(colour, laneStep8);
            }
            for (int g = 0; g < groups; ++g) {
                fogLo = _mm256_add_epi64(fogLo, fogStep);
                fogHi = _mm256_add_epi64(fogHi, fogStep);
            }
            continue;
        }
        // The texels.
        if (kTexels != 0) {
            for (int g = 0; g < groups; ++g) {
                if (passedOf[g] == 0) continue;
                texelsOf[g] = kTexels == 2 || kTexels == 4
                                  ? GsBilinearWide(view.texels, view.level, view.wShift, view.s, view.t, uOf[g], vOf[g])
                                  : GsNearestWide(view.texels, view.level, view.wShift, view.s, view.t, uOf[g], vOf[g]);
            }
        }
        // The colours and words.
        for (int g = 0; g < groups; ++g) {
            const int x = stretch + 8 * g;
            const GsLanes4 groupColour = colour;
            if (!kFlat) colour = GsLanesAdd(colour, laneStep8);
            const __m256i groupFogLo = fogLo, groupFogHi = fogHi;
            fogLo = _mm256_add_epi64(fogLo, fogStep);
            fogHi = _mm256_add_epi64(fogHi, fogStep);
            const int passed = passedOf[g];
            if (passed == 0) continue;
            const int64_t n0 = dx + (x - x0);  // the group's first pixel from the triangle's left
            const uint32_t fx = uint32_t(x) & 2047;
            const uint32_t pageOffset = (fx >> row.wShift) << 14;
            const uint32_t in = row.table[fx & row.wMask];
            const uint32_t fbAt = ((row.fbBase + pageOffset + in) & kNibbles) >> 1;
            const uint32_t zAt = ((row.zBase + pageOffset + (in ^ GsPixelPipe::kDepthBlockTurn)) & kNibbles) >> 1;

            // The group's colours, then textured.
            __m256i rgba;
            if (kFlat) {
                rgba = _mm256_set1_epi32(int(flat));
            } else if (lanes) {
                GsQuad c0, c1;
                GsLanesPackQuad(groupColour, laneStep, c0);
                GsLanesPackQuad(GsLanesAdd(groupColour, laneStep4), laneStep, c1);
                rgba = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c1.v)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(c0.v)));
            } else {
                alignas(32) uint32_t c[8];
                for (int j = 0; j < 8; ++j) {
                    const int64_t m = n0 + j;
                    c[j] = GsPackRgba(Channel(a[0] + stepX[0] * m), Channel(a[1] + stepX[1] * m),
                                      Channel(a[2] + stepX[2] * m), Channel(a[3] + stepX[3] * m));
                }
                rgba = _mm256_load_si256(reinterpret_cast<const __m256i*>(c));
            }
            if (kTexels != 0) rgba = GsTextureFunctionWide(texelsOf[g], rgba, tfx, tcc);
            // The alpha test (fog leaves alpha as it is) decides, by its
            // failing mode, which of the fragments that passed their depth
            // tests write their depths and which their colours.
            int plotted = passed, depthWritten = passed;
            if (ate) {
                const int alphaPassed = GsAlphaPassesWide(rgba, atst, aref);
                if (afail == 0) plotted = depthWritten = passed & alphaPassed;
                else if (afail == 1) depthWritten = passed & alphaPassed;
                else plotted = passed & alphaPassed;
            }
            if (zwrite && depthWritten != 0) {
                const __m256i depths = _mm256_or_si256(_mm256_and_si256(zWordsOf[g], zKept), zsOf[g]);
                if (depthWritten == 255) {
                    GsStoreColumnRowWide(mem, zAt, depths);
                } else {
                    alignas(32) uint32_t d[8];
                    _mm256_store_si256(reinterpret_cast<__m256i*>(d), depths);
                    for (int k = 0; k < 8; ++k)
                        if (depthWritten & (1 << k)) WriteU32LE(mem + zAt + kGsColumnRowBytes[k], d[k]);
                }
            }
            if (plotted == 0) continue;
            if (fge)
                rgba = GsFogWide(rgba, GsLowWordsWide(GsHoldChannelWide(groupFogLo), GsHoldChannelWide(groupFogHi)),
                                 fogPacked);
            __m256i dst = _mm256_setzero_si256(), blended = _mm256_setzero_si256();
            if (readFrame) {
                dst = GsColumnRowWide(mem, fbAt);
                if (abe) blended = over ? GsBlendOverWide(rgba, dst) : GsBlendWide(rgba, dst, terms);
            }
            const __m256i words = GsFrameWordsWide(rgba, blended, dst, abe, pabe, fba, fbmsk);
            if (plotted == 255) {
                GsStoreColumnRowWide(mem, fbAt, words);
                pixels += 8;
                continue;
            }
            alignas(32) uint32_t out[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(out), words);
            for (int k = 0; k < 8; ++k)
                if (plotted & (1 << k)) {
                    WriteU32LE(mem + fbAt + kGsColumnRowBytes[k], out[k]);
                    ++pixels;
                }
        }
    }
    pipe.pixels += pixels;
}
#endif

// One row of a triangle from x0, where the attributes are a + stepX * dx;
// depth and S, T, Q step from pixel to pixel, and the others are worked out
// only for a fragment that is drawn.
// kTest: a simple pipe's depth test that compares, GEQUAL (2) or GREATER (3),
// so the span asks nothing else of its mode; 0 otherwise.
template <bool kFlat, int kTex, bool kSimple, int kSampler, int kTest>
GS_INLINE void TriangleSpan(GsPixelPipe& p, const GsPixelPipe::LevelView& view, int x0, int x1, int y, const int64_t* a,
                            int64_t dx, const int64_t* stepX, double s, double t, double q, double ds, double dt,
                            double dq, double iqFlatW, double iqFlatH, uint32_t flat, bool lanes,
                            GsLanes4 laneStep) {
#if defined(GS_WIDE_LANES)
    if constexpr (kSimple && (kTex == kNoTex || ((kTex == kTexStq || kTex == kTexUv) && kSampler != kSampleAny))) {
        if (p.wide && p.quad)
            return WideSpan<kFlat, WideTexels(kTex, kSampler), kTest>(p, view, x0, x1, y, a, dx, stepX, s, t, q, ds,
                                                                       dt, dq, flat, lanes, laneStep);
    }
#endif
    if constexpr (kTex == kTexStq && kSimple && kSampler != kSampleAny) {
        return PerspectiveSpan<kFlat, kSampler, kTest>(p, view, x0, x1, y, a, dx, stepX, s, t, q, ds, dt, dq, flat,
                                                       lanes, laneStep);
    }
    const GsPixelPipe::Row row = p.RowAt(y);
    int64_t z = a[4] + stepX[4] * dx;
    // With lanes the colour channels at every pixel of the triangle fit 32
    // bits, so they step side by side from the span's first pixel.
    GsLanes4 colour{};
    if (!kFlat && lanes)
        colour = SpanStartColour(a, stepX, dx);
    for (int x = x0; x <= x1; ++x) {
        if (kSimple && ((x - x0) & 3) == 0 && x + 4 <= x1) p.Prefetch(row, x + 4);
        const GsPixelPipe::Spot at = p.At<kSimple>(row, x);
        // A textured fragment that fails the depth test skips its texel.
        if ((kTex == kNoTex && !kSimple) ||
            (kTest ? p.DepthPassesSimple<kTest>(at, uint32_t(z >> kFrac))
                     : p.DepthMayPass<kSimple>(at, uint32_t(z >> kFrac)))) {
            const int64_t n = dx + (x - x0);
            auto value = [&](int k) __attribute__((always_inline)) { return a[k] + stepX[k] * n; };
            uint32_t rgba;
            if (kFlat) rgba = flat;
            else if (lanes) rgba = GsLanesPack(colour);
            else rgba = GsPackRgba(Channel(value(0)), Channel(value(1)), Channel(value(2)), Channel(value(3)));
            if (kTex == kTexUv) {
                rgba = p.ModulatePacked(
                    SampleWith<kSampler>(p, view, int(value(6) >> kFrac), int(value(7) >> kFrac), 1.0f), rgba);
            } else if (kTex == kTexStq) {
                const double iq = q != 0.0 ? 1.0 / q : 0.0;
                const GsIntPair uv = GsFloorPair(s * iq * p.texW16, t * iq * p.texH16);
                rgba = p.ModulatePacked(SampleWith<kSampler>(p, view, uv.u, uv.v, float(q)), rgba);
            } else if (kTex == kTexStFlatQ) {
                // iqFlatW and iqFlatH are 1/Q scaled by the texture's sizes,
                // powers of two, so each product is the one the chip's
                // (S / Q) x size gives, bit for bit.
                const GsIntPair uv = GsFloorPair(s * iqFlatW, t * iqFlatH);
                rgba = p.ModulatePacked(SampleWith<kSampler>(p, view, uv.u, uv.v, float(q)), rgba);
            }
            if (kSimple) {
                p.PlotSimple(at, uint32_t(z >> kFrac), rgba, p.fge ? Channel(value(5)) : 0);
            } else {
                p.PlotAt<kTex != kNoTex>(row, at, uint32_t(z >> kFrac), int(rgba & 0xFF), int((rgba >> 8) & 0xFF),
                                         int((rgba >> 16) & 0xFF), int(rgba >> 24), p.fge ? Channel(value(5)) : 0);
            }
        }
        z += stepX[4];
        if (!kFlat) colour = GsLanesAdd(colour, laneStep);
        if (kTex == kTexStq || kTex == kTexStFlatQ) {
            s += ds;
            t += dt;
        }
        if (kTex == kTexStq) q += dq;
    }
}

// Where one edge of a triangle crosses each pixel row, ceil(num / den) with
// num growing by step from row to row, kept exactly as a quotient and
// remainder so that no row divides.
struct EdgeWalk {
    int64_t q = 0, r = 0;  // num = q * den - r, 0 <= r < den
    int64_t den = 1, stepQ = 0, stepR = 0;

    GS_INLINE void Start(int64_t num, int64_t d, int64_t step) {
        den = d;
        // ceil(num / d) = -floor(-num / d); one reciprocal serves both
        // quotients, each corrected to the exact floor by its remainder.
        const double rd = 1.0 / double(d);
        int64_t rem;
        q = -FloorDivRecip(-num, d, rd, rem);
        r = rem;
        stepQ = FloorDivRecip(step, d, rd, stepR);
    }
    GS_INLINE void Next() {
        // Without a branch: which way it goes changes from row to row.
        r -= stepR;
        const int64_t borrow = r >> 63;  // -1 when the remainder went below 0
        r += den & borrow;
        q += stepQ - borrow;
    }
};

// The edge P-Q (P above Q) started at row Y: x = ceil((P.x (Q.y - P.y) +
// (Y - P.y)(Q.x - P.x)) / (16 (Q.y - P.y))).
template <typename C>
GS_INLINE EdgeWalk StartEdge(const C& P, const C& Q, int64_t Y) {
    EdgeWalk e;
    const int64_t dy = Q.y - P.y, dx = Q.x - P.x;
    e.Start(P.x * dy + (Y - P.y) * dx, dy * 16, 16 * dx);
    return e;
}

// A triangle of one kind (flat or Gouraud; untextured, UV or ST). The pipe
// is reached through nothing else while it draws (the frame's bytes are not
// the pipe's), so its settings stay in registers through the spans.
template <bool kFlat, int kTex, bool kSimple, int kSampler, int kTest>
void DrawTriangleT(GsPixelPipe& __restrict p, const GsVertex& v0, const GsVertex& v1, const GsVertex& v2, int& drawnY0,
                   int& drawnY1) {
    struct Pt {
        int64_t x, y;  // window coordinates, 12.4
        const GsVertex* v;
    };
    const int64_t ofx = p.ofx, ofy = p.ofy;
    Pt c[3] = {{int64_t(v0.x) - ofx, int64_t(v0.y) - ofy, &v0},
               {int64_t(v1.x) - ofx, int64_t(v1.y) - ofy, &v1},
               {int64_t(v2.x) - ofx, int64_t(v2.y) - ofy, &v2}};
    // Top to bottom, equal rows kept in their order.
    if (c[1].y < c[0].y) std::swap(c[0], c[1]);
    if (c[2].y < c[1].y) {
        std::swap(c[1], c[2]);
        if (c[1].y < c[0].y) std::swap(c[0], c[1]);
    }
    const Pt &A = c[0], &B = c[1], &C = c[2];
    const int64_t cross = (B.x - A.x) * (C.y - A.y) - (C.x - A.x) * (B.y - A.y);
    if (cross == 0) return;
    const int y0 = std::max(CeilPixel(A.y), p.scy0), y1 = std::min(CeilPixel(C.y) - 1, p.scy1);
    if (y0 > y1) return;
    const int xr = std::max(CeilPixel(std::min({A.x, B.x, C.x})), p.scx0);
    const int xEnd = std::min(CeilPixel(std::max({A.x, B.x, C.x})) - 1, p.scx1);
    drawnY0 = y0;
    drawnY1 = y1;
    if (xr > xEnd) return;  // wholly left or right of the scissor
    const uint32_t flat = GsPackRgba(v2.r, v2.g, v2.b, v2.a);
    const GsPixelPipe::LevelView view = kSampler == kSampleAny ? GsPixelPipe::LevelView{} : p.FixedView();

    // Attribute planes: value(X, Y) = a0 + (nx (X - Ax) + ny (Y - Ay)) / cross,
    // set up in doubles (exact enough that the half added for rounding keeps
    // every value at a vertex), stepped in 16-bit fixed point.
    const double inv = 1.0 / double(cross);
    const int64_t Yr = int64_t(y0) * 16;
    const int64_t Xr = int64_t(xr) * 16;
    const double bdy = double(B.y - A.y), cdy = double(C.y - A.y), bdx = double(B.x - A.x), cdx = double(C.x - A.x);
    const double xa = double(Xr - A.x), ya = double(Yr - A.y);
    int64_t base[kAttrs] = {}, stepX[kAttrs] = {}, stepY[kAttrs] = {};
    auto attr = [](const GsVertex& v, int k) -> int64_t {
        switch (k) {
        case 0: return v.r;
        case 1: return v.g;
        case 2: return v.b;
        case 3: return v.a;
        case 4: return v.z;
        case 5: return v.f;
        case 6: return v.u;
        default: return v.v;
        }
    };
    ForCarried<kFlat, kTex>([&](int k) {
        if (k == 5 && !p.fge) return;
        const int64_t ak = attr(*A.v, k);
        const int64_t db = attr(*B.v, k) - ak, dc = attr(*C.v, k) - ak;
        if (db == 0 && dc == 0) {
            // One value at all three corners (the plane's gradients are
            // zeros, and the sums below give the value itself).
            base[k] = (ak << kFrac) + (1 << (kFrac - 1));
            stepX[k] = stepY[k] = 0;
            return;
        }
        const double nx = double(db) * cdy - double(dc) * bdy;
        const double ny = double(dc) * bdx - double(db) * cdx;
        const double gx = nx * inv, gy = ny * inv;
        const double at = double(ak) + gx * xa + gy * ya;
        base[k] = ToFixed(at * 65536.0) + (1 << (kFrac - 1));
        stepX[k] = ToFixed(gx * 16.0 * 65536.0);
        stepY[k] = ToFixed(gy * 16.0 * 65536.0);
    });
    // Whether the colour channels fit 32 bits at every pixel of the bounding
    // box (the planes are linear, so their corners bound them): nearly
    // always, but a sliver's gradients can be enormous.
    bool lanes = false;
    GsLanes4 laneStep{};
    if (!kFlat) {
        const int64_t w = xEnd - xr, h = y1 - y0;
        lanes = true;
        for (int k = 0; k < 4; ++k) {
            const int64_t across = stepX[k] * w, down = stepY[k] * h;
            const int64_t lo = base[k] + std::min<int64_t>(across, 0) + std::min<int64_t>(down, 0);
            const int64_t hi = base[k] + std::max<int64_t>(across, 0) + std::max<int64_t>(down, 0);
            lanes = lanes && lo >= INT32_MIN && hi <= INT32_MAX;
        }
        if (lanes) laneStep = GsLanesSet(int32_t(stepX[0]), int32_t(stepX[1]), int32_t(stepX[2]), int32_t(stepX[3]));
    }
    constexpr bool kSt = kTex == kTexStq || kTex == kTexStFlatQ;
    double fnx[3] = {}, fny[3] = {}, fa[3] = {};
    if (kSt) {
        const double fb[3] = {B.v->s, B.v->t, B.v->q}, fc[3] = {C.v->s, C.v->t, C.v->q};
        fa[0] = A.v->s;
        fa[1] = A.v->t;
        fa[2] = A.v->q;
        for (int k = 0; k < 3; ++k) {
            const double db = fb[k] - fa[k], dc = fc[k] - fa[k];
            fnx[k] = (db * cdy - dc * bdy) * inv;
            fny[k] = (dc * bdx - db * cdx) * inv;
        }
    }
    const double ds = fnx[0] * 16, dt = fnx[1] * 16, dq = fnx[2] * 16;
    const double iqFlat = fa[2] != 0.0 ? 1.0 / fa[2] : 0.0;
    const double iqFlatW = iqFlat * p.texW16, iqFlatH = iqFlat * p.texH16;
    const bool longLeft = cross > 0;
    EdgeWalk longEdge = StartEdge(A, C, Yr);
    // The short edge A-B serves the rows above B, B-C the rest; one loop
    // walks both, so the span's code is laid down once.
    const int yB = std::max(CeilPixel(B.y), y0);
    EdgeWalk shortEdge = yB > y0 ? StartEdge(A, B, Yr) : StartEdge(B, C, int64_t(yB) * 16);
    for (int y = y0; y <= y1; ++y) {
        if (y == yB && y > y0) shortEdge = StartEdge(B, C, int64_t(yB) * 16);
        const int64_t Y = int64_t(y) * 16;
        const int lx = int(longLeft ? longEdge.q : shortEdge.q);
        const int rx = int(longLeft ? shortEdge.q : longEdge.q) - 1;
        const int x0 = std::max(lx, xr), x1 = std::min(rx, p.scx1);
        if (x0 <= x1 && p.RowDrawn(y)) {
            const int64_t X = int64_t(x0) * 16, dxr = x0 - xr;
            double s = 0, t = 0, q = fa[2];
            if (kSt) {
                s = fa[0] + fnx[0] * double(X - A.x) + fny[0] * double(Y - A.y);
                t = fa[1] + fnx[1] * double(X - A.x) + fny[1] * double(Y - A.y);
            }
            if (kTex == kTexStq) q = fa[2] + fnx[2] * double(X - A.x) + fny[2] * double(Y - A.y);
            // The next row's first pixels (its span starts near this
            // one's) while this row is drawn; not another drawing thread's
            // row, whose lines it would take from that thread.
            if (kSimple && y < y1 && p.RowDrawn(y + 1)) {
                const GsPixelPipe::Row next = p.RowAt(y + 1);
                if (p.wide && p.quad) {
                    // The eight-pixel spans test a stretch's depths in a
                    // pass too short for its reads ahead: the next row's
                    // groups up to kWideAhead pixels are asked for now.
                    for (int x = x0 & ~7; x <= std::min(x1, x0 + kWideAhead - 1); x += 8) p.Prefetch(next, x);
                } else {
                    p.Prefetch(next, x0);
                    p.Prefetch(next, std::min(x0 + 4, x1));
                }
            }
            TriangleSpan<kFlat, kTex, kSimple, kSampler, kTest>(p, view, x0, x1, y, base, dxr, stepX, s, t, q, ds, dt, dq,
                                                         iqFlatW, iqFlatH, flat, lanes, laneStep);
        }
        ForCarried<kFlat, kTex>([&](int k) { base[k] += stepY[k]; });
        longEdge.Next();
        shortEdge.Next();
    }
}

// A sprite clipped to the scissor: its pixels, colour, depth and fog, and
// how its texture coordinates run.
struct SpriteRows {
    int x0, x1, y0, y1;
    int flat[4];
    uint32_t z;
    int f;
    int64_t u0, du;            // U of the first column and its step, 16 fraction bits
    int64_t v0, dv16, wy, y16;  // V: corner value, span, height and top edge (12.4)
    double s0, ds, t0, dt, q;
};

// The rows of a sprite of one texturing kind (none, UV or ST; Q is the
// second vertex's throughout), on a copy of the pipe that nothing else can
// reach, so its settings stay in registers through the rows (a sprite has
// enough pixels to pay for the copy).
template <int kTex, bool kSimple, int kSampler>
void DrawSpriteRowsT(GsPixelPipe& pipe, const SpriteRows& r) {
    GsPixelPipe p = pipe;
    const GsPixelPipe::LevelView view = kSampler == kSampleAny ? GsPixelPipe::LevelView{} : p.FixedView();
    const float qq = kTex == kTexUv ? 1.0f : float(r.q);
    const double iq = r.q != 0.0 ? 1.0 / r.q : 0.0;
    const uint32_t flat = GsPackRgba(r.flat[0], r.flat[1], r.flat[2], r.flat[3]);
    for (int y = r.y0; y <= r.y1; ++y) {
        if (kTex == kNoTex && p.plain) {
            p.FillSpan(r.x0, r.x1, y, r.z, r.flat[0], r.flat[1], r.flat[2], r.flat[3]);
            continue;
        }
        // Rows another drawing thread owns cost no division.
        if (!p.RowDrawn(y)) continue;
        const int64_t v = r.v0 + FloorDiv(i128(r.dv16) * (int64_t(y) * 16 - r.y16) << kFrac, r.wy);
        const double t = r.t0 + r.dt * double(int64_t(y) * 16 - r.y16) / 16.0;
        const GsPixelPipe::Row row = p.RowAt(y);
        // Nearest texels of a UV sprite come from one row of texels a row.
        const uint32_t* texRow = nullptr;
        if constexpr (kTex == kTexUv && kSampler == kSampleNearest) texRow = GsPixelPipe::NearestRow(view, int(v >> kFrac));
        if (kSimple && y < r.y1 && p.RowDrawn(y + 1)) p.Prefetch(p.RowAt(y + 1), r.x0);
#if defined(GS_WIDE_LANES)
        if constexpr (kSimple && (kTex == kNoTex || kSampler != kSampleAny)) {
            if (p.wide && p.quad) {
                // The row as a span of one colour, depth and fog, with U
                // stepping and V held (UV), or S stepping and T and Q held.
                int64_t a[kAttrs] = {}, stepX[kAttrs] = {};
                a[4] = int64_t(r.z) << kFrac;
                a[5] = int64_t(r.f) << kFrac;
                a[6] = r.u0;
                stepX[6] = r.du;
                a[7] = v;
                WideSpan<true, WideTexels(kTex, kSampler), 0>(p, view, r.x0, r.x1, y, a, 0, stepX, r.s0, t, r.q, r.ds,
                                                              0.0, 0.0, flat, false, GsLanes4{});
                continue;
            }
        }
#endif
        int64_t u = r.u0;
        double s = r.s0;
        for (int x = r.x0; x <= r.x1; ++x) {
            if (kSimple && ((x - r.x0) & 3) == 0 && x + 4 <= r.x1) p.Prefetch(row, x + 4);
            const GsPixelPipe::Spot at = p.At<kSimple>(row, x);
            if ((kTex == kNoTex && !kSimple) || p.DepthMayPass<kSimple>(at, r.z)) {
                uint32_t rgba = flat;
                if (kTex == kTexUv && kSampler == kSampleNearest) {
                    rgba = p.ModulatePacked(GsPixelPipe::NearestIn(texRow, view, int(u >> kFrac)), rgba);
                } else if (kTex == kTexUv) {
                    rgba = p.ModulatePacked(SampleWith<kSampler>(p, view, int(u >> kFrac), int(v >> kFrac), qq), rgba);
                } else if (kTex == kTexStq) {
                    const GsIntPair uv = GsFloorPair(s * iq * p.texW16, t * iq * p.texH16);
                    rgba = p.ModulatePacked(SampleWith<kSampler>(p, view, uv.u, uv.v, qq), rgba);
                }
                if (kSimple) {
                    p.PlotSimple(at, r.z, rgba, r.f);
                } else {
                    p.PlotAt<kTex != kNoTex>(row, at, r.z, int(rgba & 0xFF), int((rgba >> 8) & 0xFF),
                                             int((rgba >> 16) & 0xFF), int(rgba >> 24), r.f);
                }
            }
            u += r.du;
            s += r.ds;
        }
    }
    pipe.pixels = p.pixels;
}

// The drawing function of each kind. Only a simple pipe's textured kinds
// sample a fixed level straight; the others go through the pipe.
template <bool kSimple>
struct TriangleKinds {
    template <bool kFlat, int kTex, int kSampler>
    static void DrawTest(GsPixelPipe& p, const GsVertex& a, const GsVertex& b, const GsVertex& c, int& y0, int& y1) {
        if constexpr (kSimple) {
            if (p.ztst == 2) return DrawTriangleT<kFlat, kTex, kSimple, kSampler, 2>(p, a, b, c, y0, y1);
            if (p.ztst == 3) return DrawTriangleT<kFlat, kTex, kSimple, kSampler, 3>(p, a, b, c, y0, y1);
        }
        DrawTriangleT<kFlat, kTex, kSimple, kSampler, 0>(p, a, b, c, y0, y1);
    }
    template <bool kFlat, int kTex>
    static void DrawTex(int sampler, GsPixelPipe& p, const GsVertex& a, const GsVertex& b, const GsVertex& c, int& y0,
                        int& y1) {
        if constexpr (kSimple && kTex != kNoTex) {
            if (sampler == kSampleNearest) return DrawTest<kFlat, kTex, kSampleNearest>(p, a, b, c, y0, y1);
            if (sampler == kSampleLinear) return DrawTest<kFlat, kTex, kSampleLinear>(p, a, b, c, y0, y1);
        }
        DrawTest<kFlat, kTex, kSampleAny>(p, a, b, c, y0, y1);
    }
    template <bool kFlat>
    static void DrawFlat(int tex, int sampler, GsPixelPipe& p, const GsVertex& a, const GsVertex& b, const GsVertex& c,
                         int& y0, int& y1) {
        switch (tex) {
        case kNoTex: return DrawTex<kFlat, kNoTex>(sampler, p, a, b, c, y0, y1);
        case kTexUv: return DrawTex<kFlat, kTexUv>(sampler, p, a, b, c, y0, y1);
        case kTexStq: return DrawTex<kFlat, kTexStq>(sampler, p, a, b, c, y0, y1);
        default: return DrawTex<kFlat, kTexStFlatQ>(sampler, p, a, b, c, y0, y1);
        }
    }
    static void Draw(bool flat, int tex, int sampler, GsPixelPipe& p, const GsVertex& a, const GsVertex& b,
                     const GsVertex& c, int& y0, int& y1) {
        if (flat) DrawFlat<true>(tex, sampler, p, a, b, c, y0, y1);
        else DrawFlat<false>(tex, sampler, p, a, b, c, y0, y1);
    }
};

template <bool kSimple>
struct SpriteKinds {
    template <int kTex>
    static void DrawTex(int sampler, GsPixelPipe& p, const SpriteRows& r) {
        if constexpr (kSimple && kTex != kNoTex) {
            if (sampler == kSampleNearest) return DrawSpriteRowsT<kTex, kSimple, kSampleNearest>(p, r);
            if (sampler == kSampleLinear) return DrawSpriteRowsT<kTex, kSimple, kSampleLinear>(p, r);
        }
        DrawSpriteRowsT<kTex, kSimple, kSampleAny>(p, r);
    }
    static void Draw(int tex, int sampler, GsPixelPipe& p, const SpriteRows& r) {
        switch (tex) {
        case kNoTex: return DrawTex<kNoTex>(sampler, p, r);
        case kTexUv: return DrawTex<kTexUv>(sampler, p, r);
        default: return DrawTex<kTexStq>(sampler, p, r);
        }
    }
};


void DrawPointOn(GsPixelPipe& p, const GsVertex& v, int& drawnY0, int& drawnY1) {
    const Corner c = MakeCorner(v, p);
    const int x = int((c.x + 8) >> 4), y = int((c.y + 8) >> 4);
    if (x < p.scx0 || x > p.scx1 || y < p.scy0 || y > p.scy1) return;
    int64_t a[kAttrs];
    for (int k = 0; k < kAttrs; ++k) a[k] = c.a[k] << kFrac;
    Fragment(p, x, y, a, c.s, c.t, c.q, false, nullptr);
    drawnY0 = drawnY1 = y;
}

void DrawLineOn(GsPixelPipe& p, uint32_t prim, const GsVertex& v0, const GsVertex& v1, int& drawnY0, int& drawnY1) {
    const Corner c0 = MakeCorner(v0, p), c1 = MakeCorner(v1, p);
    const bool gouraud = (prim & kGsPrimIip) != 0;
    const int flat[4] = {v1.r, v1.g, v1.b, v1.a};
    const int64_t dx = c1.x - c0.x, dy = c1.y - c0.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t major0 = xMajor ? c0.x : c0.y, dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
    const int64_t minor0 = xMajor ? c0.y : c0.x;
    if (dMajor == 0) return;
    const int64_t lo = std::min(major0, major0 + dMajor), hi = std::max(major0, major0 + dMajor);
    int first = CeilDiv(lo, 16), end = CeilDiv(hi, 16);
    int minY = 1 << 30, maxY = -(1 << 30);
    for (int m = first; m < end; ++m) {
        const int64_t step = int64_t(m) * 16 - major0;  // distance along the major axis
        const int64_t minor = minor0 + FloorDiv(i128(step) * dMinor * 2 + dMajor, i128(2) * dMajor);
        const int n = int((minor + 8) >> 4);
        const int x = xMajor ? m : n, y = xMajor ? n : m;
        if (x < p.scx0 || x > p.scx1 || y < p.scy0 || y > p.scy1) continue;
        int64_t a[kAttrs];
        for (int k = 0; k < kAttrs; ++k)
            a[k] = (c0.a[k] << kFrac) + FloorDiv(i128(c1.a[k] - c0.a[k]) * step << kFrac, dMajor) + (1 << (kFrac - 1));
        const double f = double(step) / double(dMajor);
        Fragment(p, x, y, a, c0.s + (c1.s - c0.s) * f, c0.t + (c1.t - c0.t) * f, c0.q + (c1.q - c0.q) * f, !gouraud,
                 flat);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    drawnY0 = minY;
    drawnY1 = maxY;
}

void DrawSpriteOn(GsPixelPipe& p, const GsVertex& v0, const GsVertex& v1, int& drawnY0, int& drawnY1) {
    Corner c0 = MakeCorner(v0, p), c1 = MakeCorner(v1, p);
    // The second vertex gives colour, depth and fog; the corners give the
    // texture coordinates.
    if (c0.x > c1.x) {
        std::swap(c0.x, c1.x);
        std::swap(c0.a[6], c1.a[6]);
        std::swap(c0.s, c1.s);
    }
    if (c0.y > c1.y) {
        std::swap(c0.y, c1.y);
        std::swap(c0.a[7], c1.a[7]);
        std::swap(c0.t, c1.t);
    }
    const int x0 = std::max(CeilDiv(c0.x, 16), p.scx0), x1 = std::min(CeilDiv(c1.x, 16) - 1, p.scx1);
    const int y0 = std::max(CeilDiv(c0.y, 16), p.scy0), y1 = std::min(CeilDiv(c1.y, 16) - 1, p.scy1);
    if (x0 > x1 || y0 > y1) return;
    const int64_t wx = c1.x - c0.x, wy = c1.y - c0.y;
    SpriteRows r;
    r.x0 = x0;
    r.x1 = x1;
    r.y0 = y0;
    r.y1 = y1;
    r.flat[0] = v1.r;
    r.flat[1] = v1.g;
    r.flat[2] = v1.b;
    r.flat[3] = v1.a;
    r.z = v1.z;
    r.f = v1.f;
    // U steps per pixel (16 fraction bits); V is worked out per row.
    r.du = FloorDiv(i128(c1.a[6] - c0.a[6]) * 16 << kFrac, wx);
    r.u0 = (c0.a[6] << kFrac) + FloorDiv(i128(c1.a[6] - c0.a[6]) * (int64_t(x0) * 16 - c0.x) << kFrac, wx);
    r.v0 = c0.a[7] << kFrac;
    r.dv16 = c1.a[7] - c0.a[7];
    r.wy = wy;
    r.y16 = c0.y;
    r.ds = (c1.s - c0.s) * 16.0 / double(wx);
    r.dt = (c1.t - c0.t) * 16.0 / double(wy);
    r.s0 = c0.s + (c1.s - c0.s) * double(int64_t(x0) * 16 - c0.x) / double(wx);
    r.t0 = c0.t;
    r.q = v1.q;
    const int tex = !p.tme ? kNoTex : (p.fst ? kTexUv : kTexStq);
    if (!p.simple) SpriteKinds<false>::Draw(tex, kSampleAny, p, r);
    else SpriteKinds<true>::Draw(tex, SamplerOf(p), p, r);
    drawnY0 = y0;
    drawnY1 = y1;
}

void DrawTriangleOn(GsPixelPipe& p, uint32_t prim, const GsVertex& v0, const GsVertex& v1, const GsVertex& v2,
                    int& drawnY0, int& drawnY1) {
    const bool gouraud = (prim & kGsPrimIip) != 0;
    int tex = kNoTex;
    if (p.tme) {
        // Q is one plane over the triangle; equal at the corners, it is the
        // same at every pixel.
        const bool flatQ = v0.q == v1.q && v1.q == v2.q && std::isfinite(v0.q);
        tex = p.fst ? kTexUv : (flatQ ? kTexStFlatQ : kTexStq);
    }
    if (!p.simple) TriangleKinds<false>::Draw(!gouraud, tex, kSampleAny, p, v0, v1, v2, drawnY0, drawnY1);
    else TriangleKinds<true>::Draw(!gouraud, tex, SamplerOf(p), p, v0, v1, v2, drawnY0, drawnY1);
}

// A primitive of PRIM's type `type` from the queue's vertices; the rows it
// drew come back in drawnY0 to drawnY1 (none: drawnY0 > drawnY1).
void DrawOn(GsPixelPipe& p, uint32_t prim, uint32_t type, const GsVertex* q, int& drawnY0, int& drawnY1) {
    drawnY0 = 0;
    drawnY1 = -1;
    switch (type) {
    case kGsPoint: DrawPointOn(p, q[0], drawnY0, drawnY1); break;
    case kGsLine: case kGsLineStrip: DrawLineOn(p, prim, q[0], q[1], drawnY0, drawnY1); break;
    case kGsSprite: DrawSpriteOn(p, q[0], q[1], drawnY0, drawnY1); break;
    default: DrawTriangleOn(p, prim, q[0], q[1], q[2], drawnY0, drawnY1); break;
    }
}

// The rows a primitive may draw, worked out before it is drawn: at least
// the rows DrawOn reports, inside the scissor.
void RowsOf(const GsPixelPipe& p, uint32_t type, const GsVertex* q, int& y0, int& y1) {
    const int n = type == kGsPoint ? 1 : (type == kGsLine || type == kGsLineStrip || type == kGsSprite ? 2 : 3);
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (int i = 0; i < n; ++i) {
        const int64_t y = int64_t(q[i].y) - p.ofy;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    if (type == kGsSprite || n == 3) {
        // Rows whose sample points lie inside the corners' span.
        y0 = CeilPixel(lo);
        y1 = CeilPixel(hi) - 1;
    } else {
        // A point's or line's pixel rows round its coordinates either way.
        y0 = int(lo >> 4);
        y1 = int((hi + 15) >> 4);
    }
    y0 = std::max(y0, p.scy0);
    y1 = std::min(y1, p.scy1);
}

// The blocks of local memory a drawing state's frame or depth buffer may
// reach inside the scissor, with the buffer's layout. `aliased` when a row
// inside the scissor is not its own bytes: columns past the buffer's width
// run on into the next row of pages (other rows' pixels), and rows past the
// end of memory wrap round to its start.
struct Region {
    uint32_t first = 0, last = 0;
    uint32_t bp = 0, pagesAcross = 0;
    const uint32_t* table = nullptr;
    bool aliased = false;
    // Given to the drawing threads: the primitives before this draw into it.
    uint64_t drawnBefore = 0;

    bool Overlaps(const Region& o) const { return !(last < o.first || o.last < first); }
    // The same buffer: every row of one is the same row of the other.
    bool SameLayout(const Region& o) const { return bp == o.bp && pagesAcross == o.pagesAcross && table == o.table; }
};

Region RegionOf(const GsBuffer& b, const GsPixelPipe& p) {
    Region r;
    r.bp = b.bp;
    r.pagesAcross = b.pagesAcross;
    r.table = b.table;
    const uint64_t rowBlocks = uint64_t(b.pagesAcross) * 32;
    const uint64_t across = uint64_t(uint32_t(p.scx1) >> b.wShift) + 1;
    const uint64_t first = b.bp + (uint64_t(uint32_t(p.scy0)) >> b.hShift) * rowBlocks;
    const uint64_t last = b.bp + ((uint64_t(uint32_t(p.scy1)) >> b.hShift) + 1) * rowBlocks - 1;
    r.aliased = across > b.pagesAcross || last >= kGsBlocks;
    r.first = uint32_t(std::min<uint64_t>(first, kGsBlocks - 1));
    r.last = uint32_t(std::min<uint64_t>(last, kGsBlocks - 1));
    return r;
}

// A picture small enough for the caller to draw itself while the threads
// draw the frame: the match films its crowd, eight supporters at a time,
// into such pictures (128 x 64) and samples each straight after, hundreds
// of primitives of few pixels. Given to the threads, every thread would look at each of them in
// turn, and the read of the picture as a texture would wait until they had
// drawn all they held before it, the frame included, several times a frame.
constexpr int64_t kCallerDrawsPixels = 128 * 64;

bool SmallTarget(const GsPixelPipe& p) {
    return int64_t(std::max(p.scx1 - p.scx0 + 1, 0)) * std::max(p.scy1 - p.scy0 + 1, 0) <= kCallerDrawsPixels;
}

// Drawing threads keep their counters on lines of their own.
struct alignas(64) Progress {
    std::atomic<uint64_t> done{0};    // primitives looked at
    std::atomic<uint64_t> pixels{0};  // pixels drawn
};

}  // namespace

// The drawing threads and what they are given: the primitives in order, each
// with its drawing state, in two rings the caller fills and the threads read.
class GsRasterizer::Bands {
public:
    // The rings live in the host's memory, as the texture cache's texels do.
    static void* operator new(size_t bytes) {
        void* p = std::malloc(bytes);
        if (p == nullptr) std::abort();
        return p;
    }
    static void operator delete(void* p) { std::free(p); }

    explicit Bands(int threads) : m_progress(size_t(threads)) {
        m_commands.resize(kCommands);
        m_states.resize(kStates);
        m_stateFirst.resize(kStates, 0);
        for (int i = 0; i < threads; ++i) m_threads.emplace_back([this, i] { Run(i); });
    }
    ~Bands() {
        Finish();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads) t.join();
    }
    int Threads() const { return int(m_threads.size()); }
    // Whether this is the thread that made the drawing threads, the one that
    // gives them primitives.
    bool Caller() const { return std::this_thread::get_id() == m_caller; }

    // A drawing state for the primitives that follow. False when the
    // threads cannot draw it: its buffers' rows are not their own bytes.
    bool AddState(const GsPixelPipe& pipe, uint32_t prim) {
        Region regions[2];
        const int count = RegionsOf(pipe, regions);
        if (count == 0) return false;
        // A buffer laid over another that the threads may still be drawing
        // maps its rows to other rows' bytes: they finish first.
        bool clash = false;
        for (int i = 0; i < count; ++i)
            for (const Region& r : m_pending)
                clash = clash || (regions[i].Overlaps(r) && !regions[i].SameLayout(r));
        if (clash) Finish();
        m_stateRegions = count;
        for (int i = 0; i < count; ++i) {
            const Region& n = regions[i];
            const auto known = std::find_if(m_pending.begin(), m_pending.end(), [&](const Region& r) {
                return r.SameLayout(n) && r.first == n.first && r.last == n.last;
            });
            m_stateRegion[i] = size_t(known - m_pending.begin());
            if (known == m_pending.end()) m_pending.push_back(n);
        }
        // The slot's last user must be done with it (nearly always long
        // since: asking costs no wake-up).
        if (m_stateCount >= kStates) {
            const uint64_t used = m_stateFirst[(m_stateCount + 1) & (kStates - 1)];
            if (m_oldestDone < used) m_oldestDone = OldestDone();
            if (m_oldestDone < used) WaitAllDone(used);
        }
        State& s = m_states[m_stateCount & (kStates - 1)];
        s.pipe = pipe;
        s.prim = prim;
        m_stateFirst[m_stateCount & (kStates - 1)] = m_written;
        ++m_stateCount;
        return true;
    }

    // A drawing state the caller draws itself while the threads go on:
    // waits only for the primitives given that draw into its buffers. False
    // when its buffers' rows are not their own bytes.
    bool ClearForCaller(const GsPixelPipe& pipe) {
        Region regions[2];
        const int count = RegionsOf(pipe, regions);
        for (int i = 0; i < count; ++i) BeforeAccess(regions[i].first, regions[i].last);
        return count > 0;
    }

    // A primitive of the last state over rows y0 to y1.
    void Add(uint32_t type, const GsVertex* q, int y0, int y1) {
        if (m_written - m_oldestDone >= kCommands) {
            m_oldestDone = OldestDone();
            if (m_written - m_oldestDone >= kCommands) WaitAllDone(m_written - kCommands + 1);
        }
        Command& c = m_commands[m_written & (kCommands - 1)];
        c.state = m_stateCount - 1;
        c.type = type;
        c.y0 = y0;
        c.y1 = y1;
        const int n = type == kGsPoint ? 1 : (type == kGsLine || type == kGsLineStrip || type == kGsSprite ? 2 : 3);
        for (int i = 0; i < n; ++i) c.v[i] = q[i];
        ++m_written;
        for (int i = 0; i < m_stateRegions; ++i) m_pending[m_stateRegion[i]].drawnBefore = m_written;
        if (m_written - m_published.load(std::memory_order_relaxed) >= kBatch) Publish();
    }

    void Finish() {
        if (m_written == m_finished) return;
        WaitAllDone(m_written);
        m_finished = m_written;
        m_pending.clear();
        m_released.clear();
        m_releasedBytes = 0;
    }

    // Texels the primitives given so far may sample, kept until the threads
    // have drawn them: the streamed textures let go of a hundred a frame,
    // and waiting for each would leave the threads idle while the caller
    // works.
    void Release(GsSharedTexels texels) {
        // Texels another entry still shares come back when it lets go of
        // them, after whatever was given before now.
        if (m_written == m_finished || texels.use_count() > 1) return;
        m_oldestDone = OldestDone();
        const auto drawn = std::find_if(m_released.begin(), m_released.end(),
                                        [&](const Released& r) { return r.written > m_oldestDone; });
        for (auto r = m_released.begin(); r != drawn; ++r) m_releasedBytes -= r->texels->size() * sizeof(uint32_t);
        m_released.erase(m_released.begin(), drawn);
        if (m_oldestDone >= m_written) return;
        m_releasedBytes += texels->size() * sizeof(uint32_t);
        m_released.push_back({m_written, std::move(texels)});
        // A bound on what waits: the threads catch up first.
        if (m_releasedBytes > kMaxReleasedBytes) Finish();
    }

    // Blocks [first, last] about to be read or written by the caller: only
    // the primitives drawing into them are waited for (a texture drawn early
    // in the frame is long done while the threads draw the rest).
    void BeforeAccess(uint32_t first, uint32_t last) {
        if (m_written == m_finished) return;
        const Region asked{first, last};
        uint64_t target = 0;
        for (const Region& r : m_pending)
            if (r.Overlaps(asked)) target = std::max(target, r.drawnBefore);
        if (target > m_oldestDone) m_oldestDone = OldestDone();
        if (target > m_oldestDone) WaitAllDone(target);
    }

    uint64_t Pixels() {
        Finish();
        uint64_t sum = 0;
        for (const Progress& p : m_progress) sum += p.pixels.load(std::memory_order_acquire);
        return sum;
    }

private:
    struct Command {
        uint64_t state;
        uint32_t type;
        int y0, y1;
        GsVertex v[3];
    };
    struct State {
        GsPixelPipe pipe;
        uint32_t prim = 0;
    };
    // Texels let go of once the primitives before `written` are drawn.
    struct Released {
        uint64_t written;
        GsSharedTexels texels;
    };
    static constexpr size_t kMaxReleasedBytes = size_t(64) << 20;
    static constexpr uint64_t kCommands = 1u << 16;
    static constexpr uint64_t kStates = 1u << 12;
    // Primitives handed over at a time: waking a sleeping thread costs more
    // than drawing a few.
    static constexpr uint64_t kBatch = 128;
    // Pauses a thread spends looking for work, or the caller for the
    // threads, before it sleeps: short, as on a busy machine a spinning
    // thread takes the processor from the one it waits for.
    static constexpr int kSpins = 256;

    // The frame's and (when used) the depth buffer's blocks of a drawing
    // state, or none when a row of either is not its own bytes or they
    // overlap.
    static int RegionsOf(const GsPixelPipe& pipe, Region* regions) {
        int count = 0;
        regions[count++] = RegionOf(pipe.fb, pipe);
        if (pipe.ztst != 1 || pipe.zwrite) regions[count++] = RegionOf(pipe.zb, pipe);
        if (regions[0].aliased || (count == 2 && (regions[1].aliased || regions[0].Overlaps(regions[1])))) return 0;
        return count;
    }

    void Publish() {
        m_published.store(m_written, std::memory_order_seq_cst);
        if (m_sleeping.load(std::memory_order_seq_cst) > 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_wake.notify_all();
        }
    }

    uint64_t OldestDone() const {
        uint64_t oldest = m_written;
        for (const Progress& p : m_progress) oldest = std::min(oldest, p.done.load(std::memory_order_acquire));
        return oldest;
    }

    // Waits until every thread has looked at the primitives before `target`.
    void WaitAllDone(uint64_t target) {
        Publish();
        for (int spin = 0; spin < kSpins; ++spin) {
            if (OldestDone() >= target) break;
            Pause();
        }
        if (OldestDone() < target) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_waiting.store(true, std::memory_order_seq_cst);
            m_doneCv.wait(lock, [&] { return OldestDone() >= target; });
            m_waiting.store(false, std::memory_order_relaxed);
        }
        m_oldestDone = OldestDone();
    }

    static void Pause() {
#if defined(__SSE2__)
        _mm_pause();
#endif
    }

    // Bands b with b % threads == index are this thread's.
    void Run(int index) {
        const int threads = int(m_progress.size());
        uint64_t mine[kGsBands / 64] = {};
        for (uint32_t b = 0; b < kGsBands; ++b)
            if (int(b % uint32_t(threads)) == index) mine[b >> 6] |= uint64_t(1) << (b & 63);
        auto owns = [&](int y0, int y1) {
            const uint32_t b0 = uint32_t(y0) >> kGsBandShift, b1 = uint32_t(y1) >> kGsBandShift;
            if (b1 - b0 + 1 >= uint32_t(threads)) return true;
            for (uint32_t b = b0; b <= b1; ++b)
                if ((mine[(b >> 6) & 1] >> (b & 63)) & 1) return true;
            return false;
        };
        Progress& progress = m_progress[size_t(index)];
        GsPixelPipe pipe;
        uint32_t prim = 0;
        uint64_t loaded = UINT64_MAX, pixels = 0, next = 0;
        for (;;) {
            uint64_t available = m_published.load(std::memory_order_acquire);
            for (int spin = 0; spin < kSpins && available == next; ++spin) {
                Pause();
                available = m_published.load(std::memory_order_acquire);
            }
            if (available == next) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_sleeping.fetch_add(1, std::memory_order_seq_cst);
                m_wake.wait(lock, [&] {
                    return m_stop || m_published.load(std::memory_order_seq_cst) != next;
                });
                m_sleeping.fetch_sub(1, std::memory_order_relaxed);
                available = m_published.load(std::memory_order_acquire);
                if (available == next && m_stop) return;
            }
            for (; next < available; ++next) {
                const Command& c = m_commands[next & (kCommands - 1)];
                if (c.y0 > c.y1 || !owns(c.y0, c.y1)) continue;
                if (c.state != loaded) {
                    pixels += pipe.pixels;
                    const State& s = m_states[c.state & (kStates - 1)];
                    pipe = s.pipe;
                    prim = s.prim;
                    pipe.pixels = 0;
                    std::copy(std::begin(mine), std::end(mine), pipe.bands);
                    loaded = c.state;
                }
                int y0, y1;
                DrawOn(pipe, prim, c.type, c.v, y0, y1);
            }
            progress.pixels.store(pixels + pipe.pixels, std::memory_order_relaxed);
            progress.done.store(next, std::memory_order_seq_cst);
            if (m_waiting.load(std::memory_order_seq_cst)) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_doneCv.notify_all();
            }
        }
    }

    std::vector<Command, HostAllocator<Command>> m_commands;
    std::vector<State, HostAllocator<State>> m_states;
    // The first primitive of each state in its slot.
    std::vector<uint64_t, HostAllocator<uint64_t>> m_stateFirst;
    std::vector<Progress, HostAllocator<Progress>> m_progress;
    std::vector<std::thread> m_threads;
    const std::thread::id m_caller = std::this_thread::get_id();
    // The caller's side: primitives written, states given, primitives known
    // drawn, the last point every thread had reached, and the buffers the
    // threads may still be drawing into.
    uint64_t m_written = 0, m_stateCount = 0, m_finished = 0, m_oldestDone = 0;
    std::vector<Region, HostAllocator<Region>> m_pending;
    // The drawing state's buffers among them.
    size_t m_stateRegion[2] = {};
    int m_stateRegions = 0;
    std::vector<Released, HostAllocator<Released>> m_released;
    size_t m_releasedBytes = 0;
    std::atomic<uint64_t> m_published{0};
    std::atomic<int> m_sleeping{0};
    std::atomic<bool> m_waiting{false};
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_doneCv;
};

#if defined(GS_WIDE_LANES)
bool GsWideLanesAvailable() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}
#endif

GsRasterizer::GsRasterizer(const uint64_t* regs, GsMemory& memory, GsClutBuffer& clut, GsTextureCache& textures)
    : m_regs(regs), m_memory(memory), m_clut(clut), m_textures(textures) {
    m_textures.SetFence(this);
    // FOOTBALL_WIDE_SPANS=0 keeps the four-pixel spans (to compare the two).
    const char* wide = std::getenv("FOOTBALL_WIDE_SPANS");
    SetWideSpans(wide == nullptr || wide[0] != '0');
}

GsRasterizer::~GsRasterizer() { m_textures.SetFence(nullptr); }

void GsRasterizer::SetDrawThreads(int threads) {
    m_bands.reset();
    if (threads > 0) m_bands.reset(new Bands(threads));
    m_stateValid = false;
}

int GsRasterizer::DrawThreads() const { return m_bands ? m_bands->Threads() : 0; }

void GsRasterizer::SetWideSpans(bool wide) {
#if defined(GS_WIDE_LANES)
    m_wideSpans = wide && GsWideLanesAvailable();
#else
    (void)wide;
#endif
    m_stateValid = false;
}

// Only the thread that made the drawing threads waits for all they draw:
// the window copies the displayed frame off the game's thread while the
// game draws, and reads it as it stands, as it did when the game's thread
// drew every pixel.
void GsRasterizer::Finish() const {
    if (m_bands && m_bands->Caller()) m_bands->Finish();
}

// Any thread that gives primitives (under the hardware lock, one at a time)
// waits before it reads or writes blocks they draw into and hands over the
// texels it lets go of: in real time a movie's fields are uploaded and
// drawn by the blank's thread, and texels freed under the drawing threads'
// feet crashed them.
void GsRasterizer::BeforeAccess(uint32_t first, uint32_t last) const {
    if (m_bands) m_bands->BeforeAccess(first, last);
}

void GsRasterizer::Release(GsSharedTexels texels) {
    if (m_bands) m_bands->Release(std::move(texels));
}

uint64_t GsRasterizer::PixelsWritten() const { return m_pipe.pixels + (m_bands ? m_bands->Pixels() : 0); }

void GsRasterizer::Prepare() {
    if (m_stateValid) return;
    const uint64_t prim = m_regs[kGsRegPrim];
    // PRMODECONT clear: the attributes come from PRMODE, the type from PRIM.
    const uint64_t attrs = GsBits(m_regs[kGsRegPrmodecont], 0, 1) ? prim : m_regs[kGsRegPrmode];
    m_prim = (uint32_t(attrs) & 0x7F8) | (uint32_t(prim) & 7);
    m_pipe.Configure(m_regs, m_prim, m_memory, m_clut, m_textures);
    m_pipe.wide = m_wideSpans;
    const Blocks all = BlocksOf(m_pipe.scy0, m_pipe.scy1);
    // Asked once a state rather than over every entry for each primitive:
    // a frame's textures are spread over memory, so their bounds take in
    // the frame buffer even when no texture lies in it.
    m_mayDrawOverTextures = m_textures.WriteMatters(all.first, all.last) ||
                            (m_pipe.zwrite && m_textures.WriteMatters(all.zFirst, all.zLast));
    m_stateBanded = m_stateCleared = false;
    if (m_bands) {
        if (SmallTarget(m_pipe)) m_stateCleared = m_bands->ClearForCaller(m_pipe);
        else m_stateBanded = m_bands->AddState(m_pipe, m_prim);
    }
    m_stateValid = true;
}

GsVertex* GsRasterizer::VertexSlot() {
    if (m_need == 0) {
        // PRIM changes only through a register write, which resets the queue.
        m_type = GsBits(m_regs[kGsRegPrim], 0, 3);
        switch (m_type) {
        case kGsPoint: m_need = 1; break;
        case kGsLine: case kGsLineStrip: case kGsSprite: m_need = 2; break;
        case kGsTriangle: case kGsTriangleStrip: case kGsTriangleFan: m_need = 3; break;
        default: return nullptr;
        }
    }
    const uint32_t need = m_need;
    if (m_count < need) return &m_queue[m_count++];
    // The strips keep their last vertices, the fan its first.
    if (m_type == kGsTriangleFan) {
        m_queue[1] = m_queue[2];
    } else {
        for (uint32_t i = 0; i + 1 < need; ++i) m_queue[i] = m_queue[i + 1];
    }
    return &m_queue[need - 1];
}

void GsRasterizer::VertexWritten(bool kick) {
    const uint32_t type = m_type, need = m_need;
    if (m_count < need) return;
    const bool strip = type == kGsLineStrip || type == kGsTriangleStrip || type == kGsTriangleFan;
    if (kick) {
        Prepare();
        Draw(type);
    }
    if (!strip) m_count = 0;
}

void GsRasterizer::Draw(uint32_t type) {
    int y0, y1;
    if (m_stateBanded) {
        RowsOf(m_pipe, type, m_queue, y0, y1);
        if (y0 <= y1) m_bands->Add(type, m_queue, y0, y1);
    } else {
        // Drawn here, after whatever the threads still hold that may draw
        // into the state's buffers.
        if (!m_stateCleared) Finish();
        DrawOn(m_pipe, m_prim, type, m_queue, y0, y1);
    }
    Drawn(y0, y1);
}

GsRasterizer::Blocks GsRasterizer::BlocksOf(int minY, int maxY) const {
    const GsBuffer& fb = m_pipe.fb;
    // The depth buffer by its own page height and width, which differ from
    // the frame's when one is 16-bit and the other 32-bit.
    const GsBuffer& zb = m_pipe.zb;
    return {fb.bp + (uint32_t(minY) >> fb.hShift) * fb.pagesAcross * 32,
            fb.bp + ((uint32_t(maxY) >> fb.hShift) + 1) * fb.pagesAcross * 32 - 1, zb.bp,
            zb.bp + ((uint32_t(maxY) >> zb.hShift) + 1) * zb.pagesAcross * 32 - 1};
}

void GsRasterizer::Drawn(int minY, int maxY) {
    if (!m_mayDrawOverTextures || m_textures.Empty() || minY > maxY) return;
    // Drawing over a texture in use makes its texels stale.
    const Blocks b = BlocksOf(minY, maxY);
    bool dropped = m_textures.Invalidate(b.first, b.last);
    if (m_pipe.zwrite) dropped |= m_textures.Invalidate(b.zFirst, b.zLast);
    if (dropped) m_stateValid = false;
}

}  // namespace platform
