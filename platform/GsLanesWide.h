#pragma once
// Eight pixels side by side in the 256-bit registers of processors with
// AVX2, for the spans of the common drawing state: their texel coordinates
// from S, T and Q, nearest and bilinear texels (gathered), the modulate
// texture function, fog, the alpha test, the usual blend and the blend of
// any terms, and the words they leave in the frame. Each is the four-pixel
// form of GsLanes.h worked on two groups of four at once: every unpack and
// pack stays inside its 128-bit half, so pixels 0-3 and 4-7 keep their
// places and each result is the four-pixel form's, bit for bit.
// Where fewer steps give the same whole numbers (the bilinear sums
// regrouped, a blend's product taken from one high multiply) they are
// taken instead.
//
// Every function here is compiled for AVX2 and may be called only from a
// function that is (itself chosen when GsWideLanesAvailable() holds); the
// rest of the program is built for the base instruction set.
#include <cstdint>

#include "platform/GsLanes.h"
#include "platform/GsMemory.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define GS_WIDE_LANES 1
#include <immintrin.h>

namespace platform {

// Whether this processor has AVX2 (asked once).
bool GsWideLanesAvailable();

#define GS_WIDE __attribute__((target("avx2"), always_inline)) inline

// GsFloor of four doubles (not a number 0, held to +-1e9): the floor of a
// whole-valued double truncates to itself, so this is GsFloorPair's floor.
GS_WIDE __m128i GsWideFloor4(__m256d x) {
    x = _mm256_and_pd(x, _mm256_cmp_pd(x, x, _CMP_ORD_Q));
    x = _mm256_min_pd(_mm256_max_pd(x, _mm256_set1_pd(-1e9)), _mm256_set1_pd(1e9));
    return _mm256_cvttpd_epi32(_mm256_floor_pd(x));
}

// GsPerspectiveQuad of eight pixels whose S, T and Q come in two fours.
GS_WIDE void GsPerspectiveWide(const __m256d* s, const __m256d* t, const __m256d* q, double w16, double h16,
                               __m256i& u, __m256i& v) {
    const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
    const __m256d w = _mm256_set1_pd(w16), h = _mm256_set1_pd(h16);
    __m128i us[2], vs[2];
    for (int k = 0; k < 2; ++k) {
        // 1/Q, 0 for a Q of 0 (a Q that is not a number stays so).
        const __m256d iq = _mm256_and_pd(_mm256_div_pd(one, q[k]), _mm256_cmp_pd(q[k], zero, _CMP_NEQ_UQ));
        us[k] = GsWideFloor4(_mm256_mul_pd(_mm256_mul_pd(s[k], iq), w));
        vs[k] = GsWideFloor4(_mm256_mul_pd(_mm256_mul_pd(t[k], iq), h));
    }
    u = _mm256_set_m128i(us[1], us[0]);
    v = _mm256_set_m128i(vs[1], vs[0]);
}

GS_WIDE __m256i GsWideSelect(__m256i m, __m256i a, __m256i b) {
    return _mm256_or_si256(_mm256_and_si256(m, a), _mm256_andnot_si256(m, b));
}

// GsPixelPipe::Wrap of eight coordinates.
GS_WIDE __m256i GsWrapWide(__m256i c, const GsWrapLanes& w) {
    const __m256i lo = _mm256_set1_epi32(w.lo), hi = _mm256_set1_epi32(w.hi), last = _mm256_set1_epi32(w.last);
    if (!w.clamp) return _mm256_and_si256(_mm256_or_si256(_mm256_and_si256(c, lo), hi), last);
    __m256i m = GsWideSelect(_mm256_cmpgt_epi32(c, hi), hi, c);
    m = GsWideSelect(_mm256_cmpgt_epi32(lo, c), lo, m);
    m = GsWideSelect(_mm256_cmpgt_epi32(m, last), last, m);
    return _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), m), m);
}

// The nearest texels of eight pixels (GsPixelPipe::SampleView<false>).
GS_WIDE __m256i GsNearestWide(const uint32_t* texels, int level, uint32_t wShift, const GsWrapLanes& ws,
                              const GsWrapLanes& wt, __m256i u, __m256i v) {
    const __m128i levelShift = _mm_cvtsi32_si128(level);
    const __m256i x = _mm256_srai_epi32(_mm256_sra_epi32(u, levelShift), 4);
    const __m256i y = _mm256_srai_epi32(_mm256_sra_epi32(v, levelShift), 4);
    const __m256i at = _mm256_add_epi32(_mm256_sll_epi32(GsWrapWide(y, wt), _mm_cvtsi32_si128(int(wShift))),
                                        GsWrapWide(x, ws));
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(texels), at, 4);
}

// The low words of eight 64-bit values given as two fours, in order.
GS_WIDE __m256i GsLowWordsWide(__m256i first, __m256i second) {
    const __m256 a = _mm256_castsi256_ps(first), b = _mm256_castsi256_ps(second);
    // Values 0, 1, 4, 5 | 2, 3, 6, 7, then in order.
    return _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                                    _MM_SHUFFLE(3, 1, 2, 0));
}

// The high words alike.
GS_WIDE __m256i GsHighWordsWide(__m256i first, __m256i second) {
    const __m256 a = _mm256_castsi256_ps(first), b = _mm256_castsi256_ps(second);
    return _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))),
                                    _MM_SHUFFLE(3, 1, 2, 0));
}

// Four values of a fixed-point attribute (16 fraction bits) held to a
// channel's 0-255 before their fractions go: below 0 is 0, past 255 255.
GS_WIDE __m256i GsHoldChannelWide(__m256i v) {
    const __m256i top = _mm256_set1_epi64x(0xFFFFFF);
    v = _mm256_andnot_si256(_mm256_cmpgt_epi64(_mm256_setzero_si256(), v), v);
    return _mm256_srli_epi64(_mm256_blendv_epi8(v, top, _mm256_cmpgt_epi64(v, top)), 16);
}

// A 32-bit lane's low word (kLowWords) or byte (kLowBytes) repeated over
// the four channels of each of two pixels: kPixels01 picks dwords 0 and 1
// of each 128-bit half, kPixels23 dwords 2 and 3. With pshufb these spread
// a pixel's weight or alpha over its channels' 16-bit words.
#define GS_WIDE_WORDS_OF(a, b) a, b, a, b, a, b, a, b
#define GS_WIDE_SPREAD(x, y) GS_WIDE_WORDS_OF(x, x + 1), GS_WIDE_WORDS_OF(y, y + 1)
GS_WIDE __m256i GsSpreadWordsWide(__m256i v, bool second) {
    const __m256i pixels01 = _mm256_setr_epi8(GS_WIDE_SPREAD(0, 4), GS_WIDE_SPREAD(0, 4));
    const __m256i pixels23 = _mm256_setr_epi8(GS_WIDE_SPREAD(8, 12), GS_WIDE_SPREAD(8, 12));
    return _mm256_shuffle_epi8(v, second ? pixels23 : pixels01);
}
#undef GS_WIDE_SPREAD
#undef GS_WIDE_WORDS_OF

// Two texels of each of four pixels (a and b, byte by byte: a.r, b.r, a.g,
// b.g, ...: the first two pixels of each half) worked into (16 - f) x a + f
// x b per channel as 16-bit words, f (0-16) the pixels' weight pairs from
// GsWeightPairsWide.
GS_WIDE __m256i GsLerpBytesWide(__m256i interleaved, __m256i weightPairs) {
    return _mm256_maddubs_epi16(interleaved, weightPairs);
}

// Each pixel's byte pair (16 - f, f) spread over its four channels, for the
// pixels that GsSpreadWordsWide's `second` picks.
GS_WIDE __m256i GsWeightPairsWide(__m256i f, bool second) {
    const __m256i pairs = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(16), f), _mm256_slli_epi32(f, 8));
    return GsSpreadWordsWide(pairs, second);
}

// GsBilinearQuad of eight pixels.
// The four texels' weighted sum (t00 w00 + t10 w10 + t01 w01 + t11 w11) >> 8
// is worked as ((16 - fv) x row0 + fv x row1) >> 8, each row (16 - fu) x
// left + fu x right: the same whole numbers regrouped, so the same result;
// every sum fits 16 bits unsigned. A pixel's two texels of a row go in as
// interleaved bytes, pixels 0, 1, 4 and 5 in one register and 2, 3, 6 and 7
// in the other, which the last pack puts back in order.
GS_WIDE __m256i GsBilinearWide(const uint32_t* texels, int level, uint32_t wShift, const GsWrapLanes& ws,
                               const GsWrapLanes& wt, __m256i u, __m256i v) {
    const __m128i levelShift = _mm_cvtsi32_si128(level);
    const __m256i half = _mm256_set1_epi32(8);
    const __m256i uu = _mm256_sub_epi32(_mm256_sra_epi32(u, levelShift), half);
    const __m256i vv = _mm256_sub_epi32(_mm256_sra_epi32(v, levelShift), half);
    const __m256i fifteen = _mm256_set1_epi32(15), one = _mm256_set1_epi32(1);
    const __m256i x0 = _mm256_srai_epi32(uu, 4), y0 = _mm256_srai_epi32(vv, 4);
    const __m256i fu = _mm256_and_si256(uu, fifteen), fv = _mm256_and_si256(vv, fifteen);
    const __m128i shift = _mm_cvtsi32_si128(int(wShift));
    const __m256i tx0 = GsWrapWide(x0, ws), tx1 = GsWrapWide(_mm256_add_epi32(x0, one), ws);
    const __m256i r0 = _mm256_sll_epi32(GsWrapWide(y0, wt), shift);
    const __m256i r1 = _mm256_sll_epi32(GsWrapWide(_mm256_add_epi32(y0, one), wt), shift);
    const __m256i at0 = _mm256_add_epi32(r0, tx0), at1 = _mm256_add_epi32(r1, tx0);
    // Rows 0 and 1, pixels 0, 1, 4, 5 (first) and 2, 3, 6, 7 (second).
    __m256i first[2], second[2];
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(tx1, _mm256_add_epi32(tx0, one))) == -1) {
        // No pixel's texel pair wraps: each pair is two neighbouring words,
        // gathered as one (half the reads), then its bytes interleaved.
        const long long* base = reinterpret_cast<const long long*>(texels);
        const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1,
                                                    5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
        const __m256i at[2] = {at0, at1};
        for (int r = 0; r < 2; ++r) {
            // Places of pixels 0, 1, 4, 5 in the low half, 2, 3, 6, 7 in the
            // high.
            const __m256i places = _mm256_permute4x64_epi64(at[r], _MM_SHUFFLE(3, 1, 2, 0));
            first[r] = _mm256_shuffle_epi8(_mm256_i32gather_epi64(base, _mm256_castsi256_si128(places), 4), interleave);
            second[r] =
                _mm256_shuffle_epi8(_mm256_i32gather_epi64(base, _mm256_extracti128_si256(places, 1), 4), interleave);
        }
    } else {
        const int* base = reinterpret_cast<const int*>(texels);
        const __m256i t00 = _mm256_i32gather_epi32(base, at0, 4);
        const __m256i t10 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r0, tx1), 4);
        const __m256i t01 = _mm256_i32gather_epi32(base, at1, 4);
        const __m256i t11 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r1, tx1), 4);
        first[0] = _mm256_unpacklo_epi8(t00, t10);
        second[0] = _mm256_unpackhi_epi8(t00, t10);
        first[1] = _mm256_unpacklo_epi8(t01, t11);
        second[1] = _mm256_unpackhi_epi8(t01, t11);
    }
    const __m256i gv = _mm256_sub_epi32(_mm256_set1_epi32(16), fv);
    __m256i sums[2];
    for (int h = 0; h < 2; ++h) {
        const bool pixels23 = h == 1;
        const __m256i across = GsWeightPairsWide(fu, pixels23);
        const __m256i row0 = GsLerpBytesWide(pixels23 ? second[0] : first[0], across);
        const __m256i row1 = GsLerpBytesWide(pixels23 ? second[1] : first[1], across);
        const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(row0, GsSpreadWordsWide(gv, pixels23)),
                                             _mm256_mullo_epi16(row1, GsSpreadWordsWide(fv, pixels23)));
        sums[h] = _mm256_srli_epi16(sum, 8);
    }
    return _mm256_packus_epi16(sums[0], sums[1]);
}

// GsModulateQuad of eight pixels.
GS_WIDE __m256i GsModulateWide(__m256i t, __m256i c, bool tcc) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo =
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), _mm256_unpacklo_epi8(c, zero)), 7);
    const __m256i hi =
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), _mm256_unpackhi_epi8(c, zero)), 7);
    const __m256i m = _mm256_packus_epi16(lo, hi);
    if (tcc) return m;
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    return _mm256_or_si256(_mm256_andnot_si256(alpha, m), _mm256_and_si256(alpha, c));
}

// The texture function of eight pixels for any TFX (GsPixelPipe::Modulate):
// modulate; decal, the texel's colour (and with TCC its alpha); highlight
// and highlight 2, the modulated colour plus the fragment's alpha, held to
// 255, and with TCC the alpha the texel's plus the fragment's, held to 255
// (highlight), or the texel's (highlight 2).
GS_WIDE __m256i GsTextureFunctionWide(__m256i t, __m256i c, int tfx, bool tcc) {
    if (tfx == 0) return GsModulateWide(t, c, tcc);
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    if (tfx == 1) return tcc ? t : _mm256_or_si256(_mm256_andnot_si256(alpha, t), _mm256_and_si256(alpha, c));
    const __m256i zero = _mm256_setzero_si256();
    // The fragment's alpha in each 16-bit lane of its channels.
    const __m256i a = _mm256_srli_epi32(c, 24);
    const __m256i lo = _mm256_add_epi16(
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), _mm256_unpacklo_epi8(c, zero)), 7),
        GsSpreadWordsWide(a, false));
    const __m256i hi = _mm256_add_epi16(
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), _mm256_unpackhi_epi8(c, zero)), 7),
        GsSpreadWordsWide(a, true));
    const __m256i m = _mm256_packus_epi16(lo, hi);
    const __m256i a2 = !tcc ? c : tfx == 2 ? _mm256_adds_epu8(t, c) : t;
    return _mm256_or_si256(_mm256_andnot_si256(alpha, m), _mm256_and_si256(alpha, a2));
}

// GsFogQuad of eight pixels, each with its own coefficient (0-255).
GS_WIDE __m256i GsFogWide(__m256i c, __m256i f, uint32_t fog) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i f16 = _mm256_packs_epi32(f, f);
    const __m256i fPairs = _mm256_unpacklo_epi16(f16, f16);
    const __m256i fLo = _mm256_unpacklo_epi32(fPairs, fPairs), fHi = _mm256_unpackhi_epi32(fPairs, fPairs);
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i k = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(fog)), zero);
    const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(c, zero), fLo),
                                        _mm256_mullo_epi16(k, _mm256_sub_epi16(full, fLo)));
    const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(c, zero), fHi),
                                        _mm256_mullo_epi16(k, _mm256_sub_epi16(full, fHi)));
    const __m256i m = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    return _mm256_or_si256(_mm256_andnot_si256(alpha, m), _mm256_and_si256(alpha, c));
}

// floor(x c / 128) of 16-bit lanes, x a channel difference (-255 to 255)
// and c a blend factor (0-255) given as c x 4: the product x 128 x c x 4
// fits 32 bits and its high half is x c / 512 x 512 / 128 floored, the same
// as the 32-bit product shifted right by 7 (the four-pixel form's).
GS_WIDE __m256i GsScaledDifferenceWide(__m256i x, __m256i c4) {
    return _mm256_mulhi_epi16(_mm256_slli_epi16(x, 7), c4);
}

// GsBlendOverQuad of eight pixels: red, green and blue, alpha 0.
GS_WIDE __m256i GsBlendOverWide(__m256i s, __m256i d) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a4 = _mm256_slli_epi32(_mm256_srli_epi32(s, 24), 2);
    __m256i half[2];
    for (int h = 0; h < 2; ++h) {
        const __m256i s16 = h == 0 ? _mm256_unpacklo_epi8(s, zero) : _mm256_unpackhi_epi8(s, zero);
        const __m256i d16 = h == 0 ? _mm256_unpacklo_epi8(d, zero) : _mm256_unpackhi_epi8(d, zero);
        // (Cs - Cd) x As >> 7 + Cd, from -509 to 763: 16 bits hold it, and
        // the last pack holds it to 0-255.
        half[h] = _mm256_add_epi16(GsScaledDifferenceWide(_mm256_sub_epi16(s16, d16), GsSpreadWordsWide(a4, h == 1)),
                                   d16);
    }
    const __m256i m = _mm256_packus_epi16(half[0], half[1]);
    return _mm256_and_si256(m, _mm256_set1_epi32(0x00FFFFFF));
}

// GsBlendQuad of eight pixels: red, green and blue, alpha 0.
GS_WIDE __m256i GsBlendWide(__m256i s, __m256i d, const GsBlendTerms& t) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c32 =
        _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(s, 24), _mm256_set1_epi32(t.cSrc)),
                                        _mm256_and_si256(_mm256_srli_epi32(d, 24), _mm256_set1_epi32(t.cDst))),
                        _mm256_set1_epi32(t.cFix));
    const __m256i c4 = _mm256_slli_epi32(c32, 2);
    const __m256i aS = _mm256_set1_epi16(short(t.aSrc)), aD = _mm256_set1_epi16(short(t.aDst));
    const __m256i bS = _mm256_set1_epi16(short(t.bSrc)), bD = _mm256_set1_epi16(short(t.bDst));
    const __m256i dS = _mm256_set1_epi16(short(t.dSrc)), dD = _mm256_set1_epi16(short(t.dDst));
    __m256i half[2];
    for (int h = 0; h < 2; ++h) {
        const __m256i s16 = h == 0 ? _mm256_unpacklo_epi8(s, zero) : _mm256_unpackhi_epi8(s, zero);
        const __m256i d16 = h == 0 ? _mm256_unpacklo_epi8(d, zero) : _mm256_unpackhi_epi8(d, zero);
        const __m256i av = _mm256_or_si256(_mm256_and_si256(s16, aS), _mm256_and_si256(d16, aD));
        const __m256i bv = _mm256_or_si256(_mm256_and_si256(s16, bS), _mm256_and_si256(d16, bD));
        const __m256i dd = _mm256_or_si256(_mm256_and_si256(s16, dS), _mm256_and_si256(d16, dD));
        // From -509 to 763, held in 16 bits.
        half[h] = _mm256_add_epi16(GsScaledDifferenceWide(_mm256_sub_epi16(av, bv), GsSpreadWordsWide(c4, h == 1)), dd);
        if (!t.clamp) half[h] = _mm256_and_si256(half[h], _mm256_set1_epi16(0xFF));
    }
    const __m256i m = _mm256_packus_epi16(half[0], half[1]);
    return _mm256_and_si256(m, _mm256_set1_epi32(0x00FFFFFF));
}

// GsQuadFrameWords of eight pixels.
GS_WIDE __m256i GsFrameWordsWide(__m256i src, __m256i blended, __m256i dst, bool blend, bool pabe, uint32_t fba,
                                 uint32_t mask) {
    const __m256i own = _mm256_and_si256(src, _mm256_set1_epi32(0x00FFFFFF));
    const __m256i a = _mm256_srli_epi32(src, 24);
    __m256i colour = own;
    if (blend) {
        colour = blended;
        if (pabe) colour = GsWideSelect(_mm256_cmpgt_epi32(_mm256_set1_epi32(0x80), a), own, colour);
    }
    const __m256i w = _mm256_or_si256(colour, _mm256_slli_epi32(_mm256_or_si256(a, _mm256_set1_epi32(int(fba))), 24));
    if (mask == 0) return w;
    const __m256i m = _mm256_set1_epi32(int(mask));
    return _mm256_or_si256(_mm256_and_si256(dst, m), _mm256_andnot_si256(m, w));
}

// The eight words of a row of a block's column (kGsColumnRowBytes), in pixel order: the column read whole
// (it holds the row) rather than gathered.
// `at` is the byte of the row's first word.
GS_WIDE __m256i GsColumnRowWide(const uint8_t* mem, uint32_t at) {
    const bool odd = (at & 8) != 0;
    const uint8_t* column = mem + (at & ~8u);
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + 32));
    // Pairs of the row's words: the first and third of each half, then in
    // pixel order.
    const __m256i pairs = odd ? _mm256_unpackhi_epi64(lo, hi) : _mm256_unpacklo_epi64(lo, hi);
    return _mm256_permute4x64_epi64(pairs, _MM_SHUFFLE(3, 1, 2, 0));
}

// The eight words of such a row written, two at a time; the other row's
// words are not touched.
GS_WIDE void GsStoreColumnRowWide(uint8_t* mem, uint32_t row, __m256i words) {
    uint8_t* at = mem + row;
    const __m256i pairs = _mm256_permute4x64_epi64(words, _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i first = _mm256_castsi256_si128(pairs), second = _mm256_extracti128_si256(pairs, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), first);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 16), second);
    _mm_storeh_pd(reinterpret_cast<double*>(at + 32), _mm_castsi128_pd(first));
    _mm_storeh_pd(reinterpret_cast<double*>(at + 48), _mm_castsi128_pd(second));
}

// GsAlphaPassesQuad of eight colours: bit k for pixel k.
GS_WIDE int GsAlphaPassesWide(__m256i rgba, int atst, uint32_t aref) {
    if (atst == 0) return 0;
    if (atst == 1) return 255;
    const __m256i a = _mm256_srli_epi32(rgba, 24);
    const __m256i r = _mm256_set1_epi32(int(aref));
    __m256i m;
    switch (atst) {
    case 2: m = _mm256_cmpgt_epi32(r, a); break;
    case 3: m = _mm256_cmpeq_epi32(_mm256_min_epu32(a, r), a); break;
    case 4: m = _mm256_cmpeq_epi32(a, r); break;
    case 5: m = _mm256_cmpeq_epi32(_mm256_max_epu32(a, r), a); break;
    case 6: m = _mm256_cmpgt_epi32(a, r); break;
    default: m = _mm256_xor_si256(_mm256_cmpeq_epi32(a, r), _mm256_set1_epi32(-1)); break;
    }
    return _mm256_movemask_ps(_mm256_castsi256_ps(m));
}

}  // namespace platform
#endif
