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

// A colour of four channels 0-255.
inline uint32_t GsPackRgba(int r, int g, int b, int a) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}

}  // namespace platform
