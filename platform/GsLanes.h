#pragma once
// A fragment's four colour channels worked at once: stepped red, green, blue
// and alpha in 32-bit lanes (16 fraction bits), each held to 0-255 and
// packed as 0xAABBGGRR, and the texture function's product of a texel and a
// colour; the floors of a texel's two coordinates; the bilinear blend of
// four texels; the usual blend of a source over a destination; and fog.
// With SSE2 each is a few vector instructions; elsewhere the same
// arithmetic lane by lane. Either way every result is the one the scalar
// forms give, bit for bit.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

// Two whole texel coordinates.
struct GsIntPair {
    int u, v;
};

#if defined(__SSE2__)
struct GsLanes4 {
    __m128i v;
};

inline GsLanes4 GsLanesSet(int32_t r, int32_t g, int32_t b, int32_t a) { return {_mm_setr_epi32(r, g, b, a)}; }

// Lane by lane, wrapping: a caller steps past its last fragment and never
// packs that sum.
inline GsLanes4 GsLanesAdd(GsLanes4 x, GsLanes4 y) { return {_mm_add_epi32(x.v, y.v)}; }

// Each lane's integer part (an arithmetic shift) held to 0-255: the two
// saturating packs do the holding.
inline uint32_t GsLanesPack(GsLanes4 x) {
    const __m128i whole = _mm_srai_epi32(x.v, 16);
    const __m128i halves = _mm_packs_epi32(whole, whole);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(halves, halves)));
}

// Each channel (t x c) >> 7 held to 255; the product of two bytes fits 16
// bits, and the pack holds the quotient. Alpha is the texel's product with
// tcc, the colour's own alpha without.
inline uint32_t GsModulatePacked(uint32_t texel, uint32_t colour, bool tcc) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i t = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(texel)), zero);
    const __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(colour)), zero);
    const __m128i product = _mm_srli_epi16(_mm_mullo_epi16(t, c), 7);
    const uint32_t out = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(product, product)));
    return tcc ? out : (out & 0x00FFFFFFu) | (colour & 0xFF000000u);
}
// GsFloor of a and of b: not a number is 0, the rest held to +-1e9 (max
// and min take their second operand unless the first passes it, as the
// scalar choices do) and floored.
inline GsIntPair GsFloorPair(double a, double b) {
    __m128d x = _mm_setr_pd(a, b);
    x = _mm_and_pd(x, _mm_cmpord_pd(x, x));
    x = _mm_min_pd(_mm_max_pd(x, _mm_set1_pd(-1e9)), _mm_set1_pd(1e9));
    const __m128i whole = _mm_cvttpd_epi32(x);
    // All ones in a lane that truncation rounded up, moved beside its
    // integer and added as -1.
    const __m128i up = _mm_castpd_si128(_mm_cmplt_pd(x, _mm_cvtepi32_pd(whole)));
    const __m128i floor = _mm_add_epi32(whole, _mm_shuffle_epi32(up, _MM_SHUFFLE(3, 1, 2, 0)));
    return {_mm_cvtsi128_si32(floor), _mm_cvtsi128_si32(_mm_shuffle_epi32(floor, 1))};
}
// Each channel (t00 w00 + t10 w10 + t01 w01 + t11 w11) >> 8 for weights that
// sum to 256: every product and sum fits 16 bits unsigned, so the lanes
// never carry into one another.
inline uint32_t GsBlend4(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t w00, uint32_t w10,
                         uint32_t w01, uint32_t w11) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i texels = _mm_setr_epi32(int(t00), int(t10), int(t01), int(t11));
    const __m128i top = _mm_unpacklo_epi8(texels, zero), bottom = _mm_unpackhi_epi8(texels, zero);
    // The four weights in one word, each doubled and then each pair
    // doubled: w00 four times beside w10 four times, w01 beside w11 (a
    // few shuffles where eight inserts each would cost more).
    const __m128i w = _mm_set_epi64x(0, int64_t(uint64_t(w00) | uint64_t(w10) << 16 | uint64_t(w01) << 32 |
                                                uint64_t(w11) << 48));
    const __m128i pairs = _mm_unpacklo_epi16(w, w);
    const __m128i wTop = _mm_unpacklo_epi32(pairs, pairs), wBottom = _mm_unpackhi_epi32(pairs, pairs);
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(top, wTop), _mm_mullo_epi16(bottom, wBottom));
    const __m128i total = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_si128(sum, 8)), 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(total, total)));
}
// Red, green and blue of (Cs - Cd) x a >> 7 + Cd, each held to 0-255, alpha
// 0: each difference times a is worked in 32 bits (a pair's multiply-add
// with a zero partner), shifted arithmetically as the scalar form is.
inline uint32_t GsBlendOver(uint32_t src, uint32_t dst, int a) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i s16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(src)), zero);
    const __m128i d16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(dst)), zero);
    const __m128i diff = _mm_unpacklo_epi16(_mm_sub_epi16(s16, d16), zero);
    const __m128i scaled = _mm_srai_epi32(_mm_madd_epi16(diff, _mm_set1_epi32(a)), 7);
    const __m128i sum = _mm_add_epi32(scaled, _mm_unpacklo_epi16(d16, zero));
    const __m128i halves = _mm_packs_epi32(sum, sum);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(halves, halves))) & 0x00FFFFFFu;
}
// Fog over red, green and blue, (f x C + (255 - f) x fog) >> 8, alpha
// kept: both products and their sum stay below 65536, so 16-bit lanes
// hold them unsigned.
inline uint32_t GsFogPacked(uint32_t rgba, int f, uint32_t fog) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(rgba)), zero);
    const __m128i k = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(fog)), zero);
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(short(f))),
                                      _mm_mullo_epi16(k, _mm_set1_epi16(short(255 - f))));
    const __m128i v = _mm_srli_epi16(sum, 8);
    const uint32_t out = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
    return (out & 0x00FFFFFFu) | (rgba & 0xFF000000u);
}
#else
struct GsLanes4 {
    uint32_t v[4];
};

inline GsLanes4 GsLanesSet(int32_t r, int32_t g, int32_t b, int32_t a) {
    return {{uint32_t(r), uint32_t(g), uint32_t(b), uint32_t(a)}};
}

inline GsLanes4 GsLanesAdd(GsLanes4 x, GsLanes4 y) {
    for (int k = 0; k < 4; ++k) x.v[k] += y.v[k];
    return x;
}

inline uint32_t GsLanesPack(GsLanes4 x) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const int32_t whole = int32_t(x.v[k]) >> 16;
        out |= uint32_t(whole < 0 ? 0 : (whole > 255 ? 255 : whole)) << (8 * k);
    }
    return out;
}

inline uint32_t GsModulatePacked(uint32_t texel, uint32_t colour, bool tcc) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const uint32_t v = (((texel >> (8 * k)) & 0xFF) * ((colour >> (8 * k)) & 0xFF)) >> 7;
        out |= (v > 255 ? 255 : v) << (8 * k);
    }
    return tcc ? out : (out & 0x00FFFFFFu) | (colour & 0xFF000000u);
}
#endif

#if !defined(__SSE2__)
inline uint32_t GsBlendOver(uint32_t src, uint32_t dst, int a) {
    uint32_t out = 0;
    for (int k = 0; k < 24; k += 8) {
        const int cs = int((src >> k) & 0xFF), cd = int((dst >> k) & 0xFF);
        const int v = (((cs - cd) * a) >> 7) + cd;
        out |= uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v)) << k;
    }
    return out;
}

inline uint32_t GsBlend4(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t w00, uint32_t w10,
                         uint32_t w01, uint32_t w11) {
    // Two channels at a time, each sum below 65536.
    const uint32_t rb = ((t00 & 0xFF00FF) * w00 + (t10 & 0xFF00FF) * w10 + (t01 & 0xFF00FF) * w01 +
                         (t11 & 0xFF00FF) * w11) >> 8;
    const uint32_t ga = (((t00 >> 8) & 0xFF00FF) * w00 + ((t10 >> 8) & 0xFF00FF) * w10 +
                         ((t01 >> 8) & 0xFF00FF) * w01 + ((t11 >> 8) & 0xFF00FF) * w11) >> 8;
    return (rb & 0xFF00FF) | ((ga & 0xFF00FF) << 8);
}

inline uint32_t GsFogPacked(uint32_t rgba, int f, uint32_t fog) {
    uint32_t out = rgba & 0xFF000000u;
    for (int k = 0; k < 24; k += 8)
        out |= ((uint32_t(f) * ((rgba >> k) & 0xFF) + uint32_t(255 - f) * ((fog >> k) & 0xFF)) >> 8) << k;
    return out;
}

inline GsIntPair GsFloorPair(double a, double b) {
    auto floor = [](double v) {
        v = v == v ? v : 0.0;
        v = v > -1e9 ? v : -1e9;
        v = v < 1e9 ? v : 1e9;
        const int i = int(v);
        return i - (v < double(i) ? 1 : 0);
    };
    return {floor(a), floor(b)};
}
#endif

// Four pixels side by side, one 32-bit lane each (red, green, blue and
// alpha packed, or a coordinate).
struct GsQuad {
    uint32_t v[4];
};

// A quad of four values, put together in a vector register and written
// whole: written lane by lane (or two lanes at a time, as the compiler
// joined them), the next whole read of it waited for the pieces to reach
// memory.
inline void GsQuadSet(GsQuad& q, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q.v), _mm_setr_epi32(int(a), int(b), int(c), int(d)));
#else
    q.v[0] = a;
    q.v[1] = b;
    q.v[2] = c;
    q.v[3] = d;
#endif
}

// What four fragments write over their frame words dst: the blended
// colour (red, green and blue; alpha 0) where `blend`, else the source's
// own (and with pabe a source of alpha below 0x80 keeps its own too), the
// source's alpha ORed with fba above it, and the bits of `mask` kept from
// dst.
inline void GsQuadFrameWords(const GsQuad& src, const GsQuad& blended, const GsQuad& dst, bool blend, bool pabe,
                             uint32_t fba, uint32_t mask, GsQuad& out) {
#if defined(__SSE2__)
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.v));
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    const __m128i own = _mm_and_si128(s, rgb);
    const __m128i a = _mm_srli_epi32(s, 24);
    __m128i colour = own;
    if (blend) {
        colour = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blended.v));
        if (pabe) {
            const __m128i low = _mm_cmplt_epi32(a, _mm_set1_epi32(0x80));
            colour = _mm_or_si128(_mm_and_si128(low, own), _mm_andnot_si128(low, colour));
        }
    }
    __m128i w = _mm_or_si128(colour, _mm_slli_epi32(_mm_or_si128(a, _mm_set1_epi32(int(fba))), 24));
    if (mask != 0) {
        const __m128i m = _mm_set1_epi32(int(mask));
        w = _mm_or_si128(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst.v)), m),
                         _mm_andnot_si128(m, w));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.v), w);
#else
    for (int k = 0; k < 4; ++k) {
        const uint32_t a = src.v[k] >> 24;
        const uint32_t colour = blend && !(pabe && a < 0x80) ? blended.v[k] : src.v[k] & 0x00FFFFFFu;
        out.v[k] = (dst.v[k] & mask) | ((colour | ((a | fba) << 24)) & ~mask);
    }
#endif
}

// The texel coordinates of four pixels from their S, T and Q: 1/Q (0 for a
// Q of 0), then S x 1/Q x w16 and T x 1/Q x h16 floored as GsFloorPair
// floors them. Two pixels a vector; each lane's arithmetic is the scalar
// form's, so the results are its own, bit for bit.
inline void GsPerspectiveQuad(const double* s, const double* t, const double* q, double w16, double h16, GsQuad& u,
                              GsQuad& v) {
#if defined(__SSE2__)
    const __m128d one = _mm_set1_pd(1.0), zero = _mm_setzero_pd(), lo = _mm_set1_pd(-1e9), hi = _mm_set1_pd(1e9);
    auto floor2 = [&](__m128d x) __attribute__((always_inline)) {
        x = _mm_and_pd(x, _mm_cmpord_pd(x, x));
        x = _mm_min_pd(_mm_max_pd(x, lo), hi);
        const __m128i whole = _mm_cvttpd_epi32(x);
        const __m128i up = _mm_castpd_si128(_mm_cmplt_pd(x, _mm_cvtepi32_pd(whole)));
        return _mm_add_epi32(whole, _mm_shuffle_epi32(up, _MM_SHUFFLE(3, 1, 2, 0)));
    };
    __m128i us[2], vs[2];
    for (int k = 0; k < 2; ++k) {
        const __m128d qq = _mm_loadu_pd(q + 2 * k);
        const __m128d iq = _mm_and_pd(_mm_div_pd(one, qq), _mm_cmpneq_pd(qq, zero));
        us[k] = floor2(_mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(s + 2 * k), iq), _mm_set1_pd(w16)));
        vs[k] = floor2(_mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(t + 2 * k), iq), _mm_set1_pd(h16)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u.v), _mm_unpacklo_epi64(us[0], us[1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v.v), _mm_unpacklo_epi64(vs[0], vs[1]));
#else
    for (int k = 0; k < 4; ++k) {
        const double iq = q[k] != 0.0 ? 1.0 / q[k] : 0.0;
        const GsIntPair uv = GsFloorPair(s[k] * iq * w16, t[k] * iq * h16);
        u.v[k] = uint32_t(uv.u);
        v.v[k] = uint32_t(uv.v);
    }
#endif
}

// How a texel coordinate is held inside its level (see GsPixelPipe::Wrap):
// clamp, or the repeat form ((c & lo) | hi) & last.
struct GsWrapLanes {
    bool clamp;
    int lo, hi, last;
};

// The bilinear texels of four pixels of a level (number level) whose rows
// are 1 << wShift texels apart; u and v in sixteenths of a level-0 texel,
// as GsPixelPipe::SampleView takes them. The same coordinates, weights and
// sums as SampleView and GsBlend4, each pixel on its own.
inline void GsBilinearQuad(const uint32_t* texels, int level, uint32_t wShift, const GsWrapLanes& ws,
                           const GsWrapLanes& wt, const GsQuad& u, const GsQuad& v, GsQuad& out) {
#if defined(__SSE2__)
    const __m128i levelShift = _mm_cvtsi32_si128(level), half = _mm_set1_epi32(8);
    const __m128i uu =
        _mm_sub_epi32(_mm_sra_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u.v)), levelShift), half);
    const __m128i vv =
        _mm_sub_epi32(_mm_sra_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v.v)), levelShift), half);
    const __m128i fifteen = _mm_set1_epi32(15), sixteen = _mm_set1_epi32(16), one = _mm_set1_epi32(1);
    const __m128i x0 = _mm_srai_epi32(uu, 4), y0 = _mm_srai_epi32(vv, 4);
    const __m128i fu = _mm_and_si128(uu, fifteen), fv = _mm_and_si128(vv, fifteen);
    auto select = [](__m128i m, __m128i a, __m128i b) __attribute__((always_inline)) {
        return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
    };
    auto wrap = [&](__m128i c, const GsWrapLanes& w) __attribute__((always_inline)) {
        const __m128i lo = _mm_set1_epi32(w.lo), hi = _mm_set1_epi32(w.hi), last = _mm_set1_epi32(w.last);
        if (!w.clamp) return _mm_and_si128(_mm_or_si128(_mm_and_si128(c, lo), hi), last);
        __m128i m = select(_mm_cmpgt_epi32(c, hi), hi, c);
        m = select(_mm_cmplt_epi32(c, lo), lo, m);
        m = select(_mm_cmpgt_epi32(m, last), last, m);
        return _mm_andnot_si128(_mm_cmplt_epi32(m, _mm_setzero_si128()), m);
    };
    const __m128i shift = _mm_cvtsi32_si128(int(wShift));
    const __m128i tx0 = wrap(x0, ws), tx1 = wrap(_mm_add_epi32(x0, one), ws);
    const __m128i r0 = _mm_sll_epi32(wrap(y0, wt), shift), r1 = _mm_sll_epi32(wrap(_mm_add_epi32(y0, one), wt), shift);
    alignas(16) uint32_t at[4][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at[0]), _mm_add_epi32(r0, tx0));
    _mm_store_si128(reinterpret_cast<__m128i*>(at[1]), _mm_add_epi32(r0, tx1));
    _mm_store_si128(reinterpret_cast<__m128i*>(at[2]), _mm_add_epi32(r1, tx0));
    _mm_store_si128(reinterpret_cast<__m128i*>(at[3]), _mm_add_epi32(r1, tx1));
    // Weights in 256ths, each below 2^16, so the 16-bit products of the low
    // halves are the whole products.
    const __m128i gu = _mm_sub_epi32(sixteen, fu), gv = _mm_sub_epi32(sixteen, fv);
    const __m128i w[4] = {_mm_mullo_epi16(gu, gv), _mm_mullo_epi16(fu, gv), _mm_mullo_epi16(gu, fv),
                          _mm_mullo_epi16(fu, fv)};
    const __m128i zero = _mm_setzero_si128();
    __m128i sumLo = zero, sumHi = zero;
    for (int k = 0; k < 4; ++k) {
        const __m128i t = _mm_setr_epi32(int(texels[at[k][0]]), int(texels[at[k][1]]), int(texels[at[k][2]]),
                                         int(texels[at[k][3]]));
        // Each pixel's weight beside its four channels.
        const __m128i w16 = _mm_packs_epi32(w[k], w[k]);
        const __m128i pairs = _mm_unpacklo_epi16(w16, w16);
        sumLo = _mm_add_epi16(sumLo, _mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi32(pairs, pairs)));
        sumHi = _mm_add_epi16(sumHi, _mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi32(pairs, pairs)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.v),
                     _mm_packus_epi16(_mm_srli_epi16(sumLo, 8), _mm_srli_epi16(sumHi, 8)));
#else
    auto wrap = [](int c, const GsWrapLanes& w) {
        if (w.clamp) {
            const int m = c < w.lo ? w.lo : (c > w.hi ? w.hi : c);
            return m < 0 ? 0 : (m > w.last ? w.last : m);
        }
        return ((c & w.lo) | w.hi) & w.last;
    };
    for (int k = 0; k < 4; ++k) {
        const int uk = (int(u.v[k]) >> level) - 8, vk = (int(v.v[k]) >> level) - 8;
        const int x0 = uk >> 4, y0 = vk >> 4, fu = uk & 15, fv = vk & 15;
        const uint32_t tx0 = uint32_t(wrap(x0, ws)), tx1 = uint32_t(wrap(x0 + 1, ws));
        const uint32_t* row0 = texels + (uint32_t(wrap(y0, wt)) << wShift);
        const uint32_t* row1 = texels + (uint32_t(wrap(y0 + 1, wt)) << wShift);
        out.v[k] = GsBlend4(row0[tx0], row0[tx1], row1[tx0], row1[tx1], uint32_t((16 - fu) * (16 - fv)),
                            uint32_t(fu * (16 - fv)), uint32_t((16 - fu) * fv), uint32_t(fu * fv));
    }
#endif
}

// GsModulatePacked of four pixels.
inline void GsModulateQuad(const GsQuad& texels, const GsQuad& colours, bool tcc, GsQuad& out) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels.v));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours.v));
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(c, zero)), 7);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(c, zero)), 7);
    __m128i m = _mm_packus_epi16(lo, hi);
    if (!tcc) {
        const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
        m = _mm_or_si128(_mm_andnot_si128(alpha, m), _mm_and_si128(alpha, c));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.v), m);
#else
    for (int k = 0; k < 4; ++k) out.v[k] = GsModulatePacked(texels.v[k], colours.v[k], tcc);
#endif
}

// GsFogPacked of four pixels, each with its own coefficient f.
inline void GsFogQuad(const GsQuad& rgba, const GsQuad& f, uint32_t fog, GsQuad& out) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba.v));
    // Each pixel's f and 255 - f beside its four channels.
    const __m128i ff = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.v));
    const __m128i f16 = _mm_packs_epi32(ff, ff);
    const __m128i fPairs = _mm_unpacklo_epi16(f16, f16);
    const __m128i fLo = _mm_unpacklo_epi32(fPairs, fPairs), fHi = _mm_unpackhi_epi32(fPairs, fPairs);
    const __m128i full = _mm_set1_epi16(255);
    const __m128i k = _mm_unpacklo_epi8(_mm_set1_epi32(int(fog)), zero);
    const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), fLo),
                                     _mm_mullo_epi16(k, _mm_sub_epi16(full, fLo)));
    const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), fHi),
                                     _mm_mullo_epi16(k, _mm_sub_epi16(full, fHi)));
    const __m128i m = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.v), _mm_or_si128(_mm_andnot_si128(alpha, m), _mm_and_si128(alpha, c)));
#else
    for (int k = 0; k < 4; ++k) out.v[k] = GsFogPacked(rgba.v[k], int(f.v[k]), fog);
#endif
}

// GsBlendOver of four pixels, each over its own destination with its own
// source alpha (the source's alpha byte): red, green and blue, alpha 0.
inline void GsBlendOverQuad(const GsQuad& src, const GsQuad& dst, GsQuad& out) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.v));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst.v));
    // Each pixel's alpha in every 16-bit lane of its channels.
    const __m128i a32 = _mm_srli_epi32(s, 24);
    const __m128i a16 = _mm_packs_epi32(a32, a32);
    const __m128i aPairs = _mm_unpacklo_epi16(a16, a16);
    __m128i half[2];
    for (int h = 0; h < 2; ++h) {
        const __m128i a = h == 0 ? _mm_unpacklo_epi32(aPairs, aPairs) : _mm_unpackhi_epi32(aPairs, aPairs);
        const __m128i s16 = h == 0 ? _mm_unpacklo_epi8(s, zero) : _mm_unpackhi_epi8(s, zero);
        const __m128i d16 = h == 0 ? _mm_unpacklo_epi8(d, zero) : _mm_unpackhi_epi8(d, zero);
        const __m128i diff = _mm_sub_epi16(s16, d16);
        // The whole 32-bit products from their low and high halves.
        const __m128i pl = _mm_mullo_epi16(diff, a), ph = _mm_mulhi_epi16(diff, a);
        const __m128i p0 = _mm_srai_epi32(_mm_unpacklo_epi16(pl, ph), 7);
        const __m128i p1 = _mm_srai_epi32(_mm_unpackhi_epi16(pl, ph), 7);
        const __m128i sum0 = _mm_add_epi32(p0, _mm_unpacklo_epi16(d16, zero));
        const __m128i sum1 = _mm_add_epi32(p1, _mm_unpackhi_epi16(d16, zero));
        half[h] = _mm_packs_epi32(sum0, sum1);
    }
    const __m128i m = _mm_packus_epi16(half[0], half[1]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.v), _mm_and_si128(m, _mm_set1_epi32(0x00FFFFFF)));
#else
    for (int k = 0; k < 4; ++k) out.v[k] = GsBlendOver(src.v[k], dst.v[k], int(src.v[k] >> 24));
#endif
}

// The four colours of pixels stepped from c by step (c, c + step, ...),
// each lane held and packed as GsLanesPack does.
inline void GsLanesPackQuad(GsLanes4 c, GsLanes4 step, GsQuad& out) {
#if defined(__SSE2__)
    const __m128i c1 = _mm_add_epi32(c.v, step.v), c2 = _mm_add_epi32(c1, step.v), c3 = _mm_add_epi32(c2, step.v);
    const __m128i lo = _mm_packs_epi32(_mm_srai_epi32(c.v, 16), _mm_srai_epi32(c1, 16));
    const __m128i hi = _mm_packs_epi32(_mm_srai_epi32(c2, 16), _mm_srai_epi32(c3, 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.v), _mm_packus_epi16(lo, hi));
#else
    for (int k = 0; k < 4; ++k) {
        out.v[k] = GsLanesPack(c);
        c = GsLanesAdd(c, step);
    }
#endif
}

// Which of four colours' alphas (their top bytes) pass the alpha test
// atst (0 never, 1 always, 2 less, 3 less or equal, 4 equal, 5 greater or
// equal, 6 greater, 7 not equal) against aref: bit k for pixel k.
inline int GsAlphaPassesQuad(const GsQuad& rgba, int atst, uint32_t aref) {
    if (atst == 0) return 0;
    if (atst == 1) return 15;
#if defined(__SSE2__)
    const __m128i a = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba.v)), 24);
    const __m128i r = _mm_set1_epi32(int(aref));
    __m128i m;
    switch (atst) {
    case 2: m = _mm_cmplt_epi32(a, r); break;
    case 3: m = _mm_or_si128(_mm_cmplt_epi32(a, r), _mm_cmpeq_epi32(a, r)); break;
    case 4: m = _mm_cmpeq_epi32(a, r); break;
    case 5: m = _mm_or_si128(_mm_cmpgt_epi32(a, r), _mm_cmpeq_epi32(a, r)); break;
    case 6: m = _mm_cmpgt_epi32(a, r); break;
    default: m = _mm_xor_si128(_mm_cmpeq_epi32(a, r), _mm_set1_epi32(-1)); break;
    }
    return _mm_movemask_ps(_mm_castsi128_ps(m));
#else
    int passed = 0;
    for (int k = 0; k < 4; ++k) {
        const uint32_t a = rgba.v[k] >> 24;
        const bool pass = atst == 2 ? a < aref : atst == 3 ? a <= aref : atst == 4 ? a == aref
                        : atst == 5 ? a >= aref : atst == 6 ? a > aref : a != aref;
        passed |= pass ? 1 << k : 0;
    }
    return passed;
#endif
}

// The terms of the blend (A - B) x C >> 7 + D: A, B and D each pick the
// source's colour, the destination's or 0 (a mask of all bits or none over
// each), C the source's alpha, the destination's or FIX; clamp: the sums
// held to 0-255, else their low eight bits kept.
struct GsBlendTerms {
    int aSrc = 0, aDst = 0, bSrc = 0, bDst = 0, dSrc = 0, dDst = 0;
    int cSrc = 0, cDst = 0, cFix = 0;
    bool clamp = true;
};

// The blend of four pixels, each over its own destination with its own
// alphas: red, green and blue, alpha 0. Each difference times C is worked
// in 32 bits and shifted arithmetically, as the scalar form is; the sums
// (-509 to 763) fit 16-bit lanes.
inline void GsBlendQuad(const GsQuad& src, const GsQuad& dst, const GsBlendTerms& t, GsQuad& out) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.v));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst.v));
    const __m128i c32 = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(s, 24), _mm_set1_epi32(t.cSrc)),
                                                  _mm_and_si128(_mm_srli_epi32(d, 24), _mm_set1_epi32(t.cDst))),
                                     _mm_set1_epi32(t.cFix));
    const __m128i c16 = _mm_packs_epi32(c32, c32);
    const __m128i cPairs = _mm_unpacklo_epi16(c16, c16);
    const __m128i aS = _mm_set1_epi16(short(t.aSrc)), aD = _mm_set1_epi16(short(t.aDst));
    const __m128i bS = _mm_set1_epi16(short(t.bSrc)), bD = _mm_set1_epi16(short(t.bDst));
    const __m128i dS = _mm_set1_epi16(short(t.dSrc)), dD = _mm_set1_epi16(short(t.dDst));
    auto pick = [](__m128i x, __m128i mx, __m128i y, __m128i my) __attribute__((always_inline)) {
        return _mm_or_si128(_mm_and_si128(x, mx), _mm_and_si128(y, my));
    };
    __m128i half[2];
    for (int h = 0; h < 2; ++h) {
        const __m128i c = h == 0 ? _mm_unpacklo_epi32(cPairs, cPairs) : _mm_unpackhi_epi32(cPairs, cPairs);
        const __m128i s16 = h == 0 ? _mm_unpacklo_epi8(s, zero) : _mm_unpackhi_epi8(s, zero);
        const __m128i d16 = h == 0 ? _mm_unpacklo_epi8(d, zero) : _mm_unpackhi_epi8(d, zero);
        const __m128i diff = _mm_sub_epi16(pick(s16, aS, d16, aD), pick(s16, bS, d16, bD));
        const __m128i dd = pick(s16, dS, d16, dD);
        const __m128i pl = _mm_mullo_epi16(diff, c), ph = _mm_mulhi_epi16(diff, c);
        const __m128i sum0 = _mm_add_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(pl, ph), 7), _mm_unpacklo_epi16(dd, zero));
        const __m128i sum1 = _mm_add_epi32(_mm_srai_epi32(_mm_unpackhi_epi16(pl, ph), 7), _mm_unpackhi_epi16(dd, zero));
        half[h] = _mm_packs_epi32(sum0, sum1);
        if (!t.clamp) half[h] = _mm_and_si128(half[h], _mm_set1_epi16(0xFF));
    }
    const __m128i m = _mm_packus_epi16(half[0], half[1]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.v), _mm_and_si128(m, _mm_set1_epi32(0x00FFFFFF)));
#else
    for (int k = 0; k < 4; ++k) {
        const uint32_t sv = src.v[k], dv = dst.v[k];
        const int c = (int(sv >> 24) & t.cSrc) | (int(dv >> 24) & t.cDst) | t.cFix;
        uint32_t o = 0;
        for (int j = 0; j < 24; j += 8) {
            const int cs = int((sv >> j) & 0xFF), cd = int((dv >> j) & 0xFF);
            const int a = (cs & t.aSrc) | (cd & t.aDst), b = (cs & t.bSrc) | (cd & t.bDst);
            const int v = (((a - b) * c) >> 7) + ((cs & t.dSrc) | (cd & t.dDst));
            o |= uint32_t(t.clamp ? (v < 0 ? 0 : (v > 255 ? 255 : v)) : (v & 0xFF)) << j;
        }
        out.v[k] = o;
    }
#endif
}

// A colour of four channels 0-255.
inline uint32_t GsPackRgba(int r, int g, int b, int a) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}

}  // namespace platform
