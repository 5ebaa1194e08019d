#pragma once
// The per-pixel work of the host chip, set up once per drawing state: texel
// look-up (wrap modes, nearest or bilinear, mip levels), the texture
// function, fog, the alpha test, the destination alpha test, the depth test,
// blending and the frame and depth writes with their masks. Everything here
// is integer and inline; the rasteriser calls it for each covered pixel.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/ByteOrder.h"
#include "platform/GsLanes.h"
#include "platform/GsMemory.h"
#include "platform/GsTexture.h"

namespace platform {

struct GsVertex {
    uint32_t x = 0, y = 0;  // primitive coordinates, 12.4
    uint32_t z = 0;
    uint8_t r = 0, g = 0, b = 0, a = 0;
    float q = 1.0f, s = 0.0f, t = 0.0f;
    uint32_t u = 0, v = 0;  // texel coordinates, 10.4
    uint8_t f = 0;          // fog coefficient
};

// The per-pixel functions are inlined into each span loop, so that the
// pipe's settings stay in registers across a span.
#define GS_INLINE __attribute__((always_inline)) inline

// floor() without a library call; far-off values (a Q near 0) are held
// inside the integers.
inline int GsFloor(double v) {
    v = v == v ? v : 0.0;
    v = v > -1e9 ? v : -1e9;
    v = v < 1e9 ? v : 1e9;
    const int i = int(v);
    return i - (v < double(i) ? 1 : 0);
}

// The frame's rows in bands of 16 (2048 rows, 128 bands), the unit in which
// the drawing threads share a frame out: a band's pixels, and so the bytes
// of every buffer row in it, belong to one thread.
constexpr uint32_t kGsBandShift = 4;
constexpr uint32_t kGsBands = 2048u >> kGsBandShift;

struct GsPixelPipe {
    // Reads the registers of the primitive's context. prim holds the
    // attribute bits in force.
    void Configure(const uint64_t* regs, uint32_t prim, GsMemory& memory, GsClutBuffer& clut,
                   GsTextureCache& textures);

    // Scissor, window pixels, inclusive.
    int scx0 = 0, scx1 = 0, scy0 = 0, scy1 = 0;
    int ofx = 0, ofy = 0;

    uint8_t* mem = nullptr;
    uint64_t pixels = 0;

    // Frame.
    GsBuffer fb;
    uint8_t fpsm = 0;
    uint32_t fbmsk = 0;
    bool fbWrite = true;  // some bit of the frame may change
    // Depth.
    GsBuffer zb;
    uint8_t zpsm = 0;
    uint32_t zmax = 0;
    // A depth buffer laid out as the frame (32 or 24 bits over 32 or 24, 16
    // over 16 of the same kind) finds its pixel from the frame's: the same
    // page, and the offset inside it with the block number turned round.
    bool zSharesFb = false;

    GS_INLINE uint32_t DepthByte(GsBuffer::Spot spot, uint32_t fx, uint32_t fy) const {
        return zSharesFb ? zb.ByteAt(spot, kDepthBlockTurn) : zb.Byte(fx, fy);
    }
    static constexpr uint32_t kDepthBlockTurn = 24u << 9;
    int ztst = 1;  // 0 never, 1 always, 2 GEQUAL, 3 GREATER
    bool zwrite = false;
    // Alpha tests.
    bool ate = false;
    int atst = 1;
    uint32_t aref = 0;
    int afail = 0;
    bool date = false, datm = false;
    // Blending.
    bool abe = false, pabe = false, colclamp = true;
    int ba = 0, bb = 0, bc = 0, bd = 0;
    int fix = 0;
    // A, B and D of the blend as masks over the source and destination
    // colours (all bits or none; neither for 0), and C's over the source
    // alpha, the destination alpha and FIX, so that a fragment's blend
    // picks its terms without a branch.
    int aSrc = 0, aDst = 0, bSrc = 0, bDst = 0, dSrc = 0, dDst = 0;
    int cSrc = 0, cDst = 0, cFix = 0;
    // The usual blend, (Cs - Cd) x As >> 7 + Cd with the colour clamp.
    bool blendOver = false;
    // The same terms for four fragments at a time (GsBlendQuad).
    GsBlendTerms blendTerms;
    uint32_t fba = 0;
    // Dithering: a 16-bit frame with DTHE set adds DIMX's entry for the
    // pixel's place in its 4 x 4 square (row y & 3, column x & 3; -4 to 3) to
    // red, green and blue after blending, before the colour clamp. A 32-bit
    // frame keeps every bit of the colour and is not dithered.
    bool dither = false;
    int8_t dimx[4][4] = {};
    // SCANMSK: rows of this parity (0 even, 1 odd) are not drawn; -1 none.
    int scanSkip = -1;
    // Fog.
    bool fge = false;
    int fogR = 0, fogG = 0, fogB = 0;
    // Texture.
    bool tme = false, fst = false;
    int tfx = 0;
    bool tcc = false;
    GsTexLevel levels[7];
    int mxl = 0;
    int wms = 0, wmt = 0, minu = 0, maxu = 0, minv = 0, maxv = 0;
    bool magLinear = false;
    int mmin = 0;
    bool lcm = false;
    int lodL = 0;
    float lodK = 0.0f;
    // When the level of detail cannot change the texel (LCM set and K alone
    // picking a single level, or one level whose two filters agree), the
    // level's number and filter.
    bool lodFixed = false;
    int fixedLevel = 0;
    bool fixedLinear = false;
    uint32_t texW = 1, texH = 1;
    double texW16 = 16.0, texH16 = 16.0;  // the sizes in sixteenths of a texel

    // How a texel coordinate of a level is held inside it, resolved from
    // CLAMP once per drawing state. Repeat and region repeat are one form,
    // ((c & lo) | hi) & last; clamp and region clamp the other, c held to
    // lo and hi and then to the level (a region whose minimum passes its
    // maximum gives the minimum below it and the maximum above).
    using WrapAxis = GsWrapLanes;
    WrapAxis wrapS[7] = {}, wrapT[7] = {};

    static GS_INLINE int Wrap(int c, const WrapAxis& w) {
        if (w.clamp) {
            const int m = c < w.lo ? w.lo : (c > w.hi ? w.hi : c);
            return m < 0 ? 0 : (m > w.last ? w.last : m);
        }
        return ((c & w.lo) | w.hi) & w.last;
    }

    // One level as a span samples it: its texels, its number (u and v are
    // in sixteenths of a level-0 texel) and how its coordinates wrap.
    struct LevelView {
        const uint32_t* texels;
        uint32_t w;
        int level;
        WrapAxis s, t;
        uint32_t wShift;  // w is 1 << wShift
    };
    GS_INLINE LevelView ViewOf(int level) const {
        const uint32_t w = levels[level].w;
        return {levels[level].texels, w, level, wrapS[level], wrapT[level], w != 0 ? uint32_t(__builtin_ctz(w)) : 0};
    }
    // The level a fixed level of detail picks (lodFixed).
    GS_INLINE LevelView FixedView() const { return ViewOf(fixedLevel); }

    // The nearest texel in two steps, for a caller whose v holds along a
    // run of texels: the row of texels at v, then the texel at u in it.
    static GS_INLINE const uint32_t* NearestRow(const LevelView& l, int v) {
        return l.texels + uint32_t(Wrap((v >> l.level) >> 4, l.t)) * l.w;
    }
    static GS_INLINE uint32_t NearestIn(const uint32_t* row, const LevelView& l, int u) {
        return row[uint32_t(Wrap((u >> l.level) >> 4, l.s))];
    }

    // The texel of a level at (u, v), nearest or bilinear.
    template <bool kLinear>
    static GS_INLINE uint32_t SampleView(const LevelView& l, int u, int v) {
        if (!kLinear) return NearestIn(NearestRow(l, v), l, u);
        u >>= l.level;
        v >>= l.level;
        u -= 8;
        v -= 8;
        const int x0 = u >> 4, y0 = v >> 4, fu = u & 15, fv = v & 15;
        const uint32_t tx0 = uint32_t(Wrap(x0, l.s)), tx1 = uint32_t(Wrap(x0 + 1, l.s));
        const uint32_t* row0 = l.texels + uint32_t(Wrap(y0, l.t)) * l.w;
        const uint32_t* row1 = l.texels + uint32_t(Wrap(y0 + 1, l.t)) * l.w;
        // Weights in 256ths.
        const uint32_t w00 = uint32_t((16 - fu) * (16 - fv)), w10 = uint32_t(fu * (16 - fv));
        const uint32_t w01 = uint32_t((16 - fu) * fv), w11 = uint32_t(fu * fv);
        return GsBlend4(row0[tx0], row0[tx1], row1[tx0], row1[tx1], w00, w10, w01, w11);
    }

    // SampleView of four pixels side by side.
    template <bool kLinear>
    static GS_INLINE void SampleViewQuad(const LevelView& l, const GsQuad& u, const GsQuad& v, GsQuad& out) {
        if (kLinear) {
            GsBilinearQuad(l.texels, l.level, l.wShift, l.s, l.t, u, v, out);
        } else {
            for (int k = 0; k < 4; ++k) out.v[k] = SampleView<false>(l, int(u.v[k]), int(v.v[k]));
        }
    }

    // u, v in sixteenths of a level-0 texel.
    GS_INLINE uint32_t SampleLevel(int u, int v, int level, bool linear) const {
        const LevelView l = ViewOf(level);
        return linear ? SampleView<true>(l, u, v) : SampleView<false>(l, u, v);
    }

    // The texel at (u, v); q is the pixel's Q (for the level of detail).
    GS_INLINE uint32_t Sample(int u, int v, float q) const {
        if (lodFixed) return SampleLevel(u, v, fixedLevel, fixedLinear);
        // One level whose filters agree is fixed (its logarithm cost more
        // than a nearest texel); otherwise the level of detail picks.
        if (mmin <= 1) return SampleLevel(u, v, 0, Lod(q) <= 0.0f ? magLinear : mmin == 1);
        const float lod = Lod(q);
        if (lod <= 0.0f) return SampleLevel(u, v, 0, magLinear);
        const bool linear = mmin == 4 || mmin == 5;
        if (mmin == 2 || mmin == 4) {
            int level = int(lod + 0.5f);
            level = level > mxl ? mxl : level;
            return SampleLevel(u, v, level, linear);
        }
        // Between two levels.
        int level = int(lod);
        if (level >= mxl) return SampleLevel(u, v, mxl, linear);
        const int w = int((lod - float(level)) * 16.0f);
        const uint32_t a = SampleLevel(u, v, level, linear), b = SampleLevel(u, v, level + 1, linear);
        uint32_t out = 0;
        for (int k = 0; k < 32; k += 8)
            out |= uint32_t((int((a >> k) & 0xFF) * (16 - w) + int((b >> k) & 0xFF) * w) >> 4) << k;
        return out;
    }

    GS_INLINE float Lod(float q) const {
        if (lcm) return lodK;
        const float aq = std::fabs(q);
        return std::log2(1.0f / (aq > 0.0f ? aq : 1e-30f)) * float(1 << lodL) + lodK;
    }

    // Nothing between a flat colour and the frame but the frame mask: no
    // fog, no tests, no blending, a 32-bit frame. A span of such fragments
    // is a fill.
    bool plain = false;

    // A pixel row's part of every address in it: the nibble address of its
    // first page in the frame and, when it shares the frame's layout, in the
    // depth buffer, and the row of the page's offset table.
    struct Row {
        uint32_t fy;
        uint32_t fbBase, zBase;
        const uint32_t* table;
        uint32_t wShift, wMask;
    };
    // A pixel's frame and depth bytes.
    struct Spot {
        uint32_t fbByte, zByte, fx;
    };

    // Whether row y is drawn at all: SCANMSK, and for a pipe of one of the
    // drawing threads, whether the row lies in one of its bands.
    GS_INLINE bool RowDrawn(int y) const {
        const uint32_t band = (uint32_t(y) >> kGsBandShift) & (kGsBands - 1);
        return int(uint32_t(y) & 1) != scanSkip && ((bands[band >> 6] >> (band & 63)) & 1) != 0;
    }
    // The bands of rows this pipe draws (bit b: rows b x 16 to b x 16 + 15);
    // every one but on a drawing thread's copy.
    uint64_t bands[kGsBands / 64] = {~uint64_t(0), ~uint64_t(0)};
    GS_INLINE Row RowAt(int y) const {
        const uint32_t fy = uint32_t(y) & 2047;
        const uint32_t pageRow = (fy >> fb.hShift) * rowNibbles;
        return {fy, fbNibble + pageRow, zbNibble + pageRow, fb.table + ((fy & rowMask) << fb.wShift), fb.wShift,
                columnMask};
    }
    // RowAt's parts that depend only on the buffers: their first nibbles,
    // the nibbles a row of pages spans, and the masks of a pixel's row and
    // column inside its page.
    uint32_t fbNibble = 0, zbNibble = 0, rowNibbles = 0, rowMask = 0, columnMask = 0;
    // kSimple: the pipe is simple (below), so the depth buffer, when it is
    // used, shares the frame's layout.
    template <bool kSimple = false>
    GS_INLINE Spot At(const Row& row, int x) const {
        constexpr uint32_t kNibbles = kGsMemoryBytes * 2 - 1;
        const uint32_t fx = uint32_t(x) & 2047;
        const uint32_t pageOffset = (fx >> row.wShift) << 14;  // 32 blocks of 512 nibbles a page
        const uint32_t in = row.table[fx & row.wMask];
        const uint32_t zByte = kSimple || zSharesFb ? ((row.zBase + pageOffset + (in ^ kDepthBlockTurn)) & kNibbles) >> 1
                                                    : zb.Byte(fx, row.fy);
        return {((row.fbBase + pageOffset + in) & kNibbles) >> 1, zByte, fx};
    }

    // Asks for the frame's and depth buffer's lines of pixel x of a row of
    // a simple pipe before they are needed: a page's blocks scatter a row's
    // pixels, so the processor does not foresee them, and a span otherwise
    // waits for each line it reaches. Changes nothing in memory.
    GS_INLINE void Prefetch(const Row& row, int x) const {
        const Spot s = At<true>(row, x);
        __builtin_prefetch(mem + s.fbByte, 1);
        __builtin_prefetch(mem + s.zByte, 1);
    }

    GS_INLINE uint32_t ReadDepth(const uint8_t* zp) const {
        return zpsm == kPsmZ32 ? ReadU32LE(zp) : zpsm == kPsmZ24 ? (ReadU32LE(zp) & 0xFFFFFF) : ReadU16LE(zp);
    }
    GS_INLINE void WriteDepth(uint8_t* zp, uint32_t z) const {
        if (zpsm == kPsmZ32) WriteU32LE(zp, z);
        else if (zpsm == kPsmZ24) WriteU32LE(zp, (ReadU32LE(zp) & 0xFF000000u) | z);
        else WriteU16LE(zp, static_cast<uint16_t>(z));
    }

    // Fragments x0 to x1 of row y at depth z in one colour, for a plain pipe.
    GS_INLINE void FillSpan(int x0, int x1, int y, uint32_t z, int r, int g, int b, int a) {
        if (!RowDrawn(y)) return;
        const uint32_t colour =
            uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | ((uint32_t(a) | fba) << 24);
        if (z > zmax) z = zmax;
        const Row row = RowAt(y);
        // The frame mask keeps the bits it covers (the match's clears keep
        // the frame's alpha).
        const uint32_t mask = fbmsk, masked = colour & ~mask;
        auto put = [mask, masked, colour](uint8_t* fp) __attribute__((always_inline)) {
            WriteU32LE(fp, mask == 0 ? colour : (ReadU32LE(fp) & mask) | masked);
        };
        if (zSharesFb && zpsm != kPsmZ16 && zpsm != kPsmZ16s) {
            // Page by page: a page's stretch of the row differs only in the
            // offsets from its table row.
            constexpr uint32_t kNibbles = kGsMemoryBytes * 2 - 1;
            const uint32_t keep = zpsm == kPsmZ24 ? 0xFF000000u : 0;
            // A 32-bit depth word is written whole: reading it first waited
            // on memory for nothing (the clear's hottest place).
            const bool depthWhole = zwrite && keep == 0, depthKept = zwrite && keep != 0;
            // Only what is read waits: the frame under a mask, a 24-bit
            // depth word's top byte.
            const bool readsAhead = mask != 0 || depthKept;
            // Two neighbouring pixels' words at once.
            auto twice = [](uint32_t w) { return uint64_t(w) | (uint64_t(w) << 32); };
            const uint64_t z2 = twice(z), keep2 = twice(keep), colour2 = twice(colour), mask2 = twice(mask),
                           masked2 = twice(masked);
            for (int x = x0; x <= x1;) {
                const uint32_t fx = uint32_t(x) & 2047;
                const uint32_t pageOffset = (fx >> row.wShift) << 14;
                const uint32_t fbPage = row.fbBase + pageOffset, zPage = row.zBase + pageOffset;
                const int end = std::min(x1, x + int(row.wMask - (fx & row.wMask)));
                const uint32_t* in = row.table + (fx & row.wMask);
                for (int k = x; k <= end;) {
                    const uint32_t fbAt = ((fbPage + *in) & kNibbles) >> 1;
                    const uint32_t zAt = ((zPage + (*in ^ kDepthBlockTurn)) & kNibbles) >> 1;
                    if ((k & 7) != 0 || k + 7 > end) {
                        if (depthWhole) WriteU32LE(mem + zAt, z);
                        else if (depthKept) WriteU32LE(mem + zAt, (ReadU32LE(mem + zAt) & keep) | z);
                        put(mem + fbAt);
                        ++k;
                        ++in;
                        continue;
                    }
                    // Eight pixels from a multiple of eight: one row of a
                    // block's column, its words two by two. The lines of
                    // the pixels 32 on (a line holds eight of a row) are
                    // asked for first, four lines ahead of the reads.
                    if (readsAhead && k + 32 <= x1) Prefetch(row, k + 32);
                    for (int pair = 0; pair < 8; pair += 2) {
                        uint8_t* zp = mem + zAt + kGsColumnRowBytes[pair];
                        if (depthWhole) WriteU64LE(zp, z2);
                        else if (depthKept) WriteU64LE(zp, (ReadU64LE(zp) & keep2) | z2);
                        uint8_t* fp = mem + fbAt + kGsColumnRowBytes[pair];
                        WriteU64LE(fp, mask == 0 ? colour2 : (ReadU64LE(fp) & mask2) | masked2);
                    }
                    k += 8;
                    in += 8;
                }
                x = end + 1;
            }
            pixels += uint64_t(x1 - x0 + 1);
            return;
        }
        for (int x = x0; x <= x1; ++x) {
            const Spot at = At(row, x);
            if (zwrite) WriteDepth(mem + at.zByte, z);
            put(mem + at.fbByte);
        }
        pixels += uint64_t(x1 - x0 + 1);
    }

    // Whether a fragment at depth z can pass the depth test; one that cannot
    // writes nothing whatever its colour, so its texel need not be fetched.
    // kSimple: the pipe is simple (below), so the depth is a 32-bit word.
    template <bool kSimple = false>
    GS_INLINE bool DepthMayPass(const Spot& at, uint32_t z) const {
        if (ztst == 1) return true;
        if (ztst == 0) return false;
        if (z > zmax) z = zmax;
        const uint32_t zd = kSimple ? ReadU32LE(mem + at.zByte) & zmax : ReadDepth(mem + at.zByte);
        return ztst == 2 ? z >= zd : z > zd;
    }

    // DepthMayPass for a simple pipe whose test compares: kTest 2 GEQUAL,
    // 3 GREATER.
    template <int kTest>
    GS_INLINE bool DepthPassesSimple(const Spot& at, uint32_t z) const {
        if (z > zmax) z = zmax;
        const uint32_t zd = ReadU32LE(mem + at.zByte) & zmax;
        return kTest == 2 ? z >= zd : z > zd;
    }

    // The common drawing state: a 32-bit frame, with no destination alpha
    // test, over a depth buffer laid out as the frame (32 or 24 bits) or
    // not used at all. Its fragments need only fog, the alpha test, the
    // depth write, blending and the frame mask, which PlotSimple does; a
    // pixel's addresses and depth come straight from the row.
    bool simple = false;
    uint32_t zKeep = 0;  // the bits of a depth word that a depth write keeps
    uint32_t fogPacked = 0;  // FOGCOL as 0x00BBGGRR

    // A fragment of a simple pipe that has passed the depth test, its colour
    // packed as 0xAABBGGRR, its fog coefficient f (read only with fog on).
    GS_INLINE void PlotSimple(const Spot& at, uint32_t z, uint32_t rgba, int f) {
        if (fge) rgba = GsFogPacked(rgba, f, fogPacked);
        const int a = int(rgba >> 24);
        bool writeZ = zwrite;
        uint32_t mask = fbmsk;
        if (ate && !AlphaPasses(a)) {
            switch (afail) {
            case 0: return;
            case 1: writeZ = false; break;
            case 2:
                // The depth alone.
                if (zwrite) WriteSimpleDepth(at, z);
                return;
            default:
                writeZ = false;
                mask |= 0xFF000000u;
                break;
            }
        }
        if (writeZ) WriteSimpleDepth(at, z);
        if (!fbWrite) return;
        uint8_t* fp = mem + at.fbByte;
        if ((!abe || (pabe && a < 0x80)) && mask == 0) {
            WriteU32LE(fp, rgba | (fba << 24));
            ++pixels;
            return;
        }
        const uint32_t dst = ReadU32LE(fp);
        uint32_t out;
        if (!abe || (pabe && a < 0x80)) {
            out = rgba | (fba << 24);
        } else if (blendOver) {
            // (Cs - Cd) x As >> 7 + Cd, held to 0-255.
            out = GsBlendOver(rgba, dst, a) | ((uint32_t(a) | fba) << 24);
        } else {
            const int dr = dst & 0xFF, dg = (dst >> 8) & 0xFF, db = (dst >> 16) & 0xFF, da = int(dst >> 24);
            const int c = BlendC(a, da);
            const int r = ColourClamp(BlendRaw(int(rgba & 0xFF), dr, c));
            const int g = ColourClamp(BlendRaw(int((rgba >> 8) & 0xFF), dg, c));
            const int b = ColourClamp(BlendRaw(int((rgba >> 16) & 0xFF), db, c));
            out = uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | ((uint32_t(a) | fba) << 24);
        }
        WriteU32LE(fp, (dst & mask) | (out & ~mask));
        ++pixels;
    }
    // A simple pipe whose alpha test, if any, drops a failing fragment
    // whole or keeps only its colour or only its depth, over a frame that
    // no write can carry into the depth buffer (nor a depth write into the
    // frame): four fragments that have passed their depth tests are plotted
    // at once (PlotQuad), blended by any rule, their depths written, as
    // each fragment's depth word is its own.
    bool quad = false;
    // A quad pipe's spans (untextured, or perspective from a fixed level)
    // go eight fragments at a time (AVX2), set by the rasteriser.
    bool wide = false;

    // PlotSimple of the fragments of a quad pipe that `passed` names (bit k
    // for fragment k), each with its fog coefficient; the others' spots are
    // read but not written.
    GS_INLINE void PlotQuad(const Spot* at, const GsQuad& colours, const GsQuad& f, int passed) {
        GsQuad rgba = colours;
        if (fge) GsFogQuad(colours, f, fogPacked, rgba);
        uint8_t* fp[4];
        for (int k = 0; k < 4; ++k) fp[k] = mem + at[k].fbByte;
        // The count from a table: without the processor's own instruction
        // (not in the base instruction set) the builtin is a library call.
        static constexpr uint8_t kPassedCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
        pixels += kPassedCount[passed & 15];
        GsQuad out, dst = {}, blended = {};
        if (abe || fbmsk != 0) {
            GsQuadSet(dst, ReadU32LE(fp[0]), ReadU32LE(fp[1]), ReadU32LE(fp[2]), ReadU32LE(fp[3]));
            if (abe) {
                if (blendOver && !pabe) GsBlendOverQuad(rgba, dst, blended);
                else GsBlendQuad(rgba, dst, blendTerms, blended);
            }
        }
        // PABE: a fragment of alpha below 0x80 is not blended.
        GsQuadFrameWords(rgba, blended, dst, abe, pabe, fba, fbmsk, out);
        if (passed == 15) {
            for (int k = 0; k < 4; ++k) WriteU32LE(fp[k], out.v[k]);
            return;
        }
        for (int k = 0; k < 4; ++k)
            if (passed & (1 << k)) WriteU32LE(fp[k], out.v[k]);
    }

    GS_INLINE void WriteSimpleDepth(const Spot& at, uint32_t z) {
        uint8_t* zp = mem + at.zByte;
        WriteU32LE(zp, (ReadU32LE(zp) & zKeep) | (z > zmax ? zmax : z));
    }

    // A fragment: window pixel, depth, colour (after texturing) and fog.
    // kDepthPassed: the caller has seen DepthMayPass hold.
    template <bool kDepthPassed = false>
    GS_INLINE void Plot(int x, int y, uint32_t z, int r, int g, int b, int a, int f) {
        if (!RowDrawn(y)) return;
        const Row row = RowAt(y);
        PlotAt<kDepthPassed>(row, At(row, x), z, r, g, b, a, f);
    }

    // A fragment of a row that is drawn, at a located pixel.
    template <bool kDepthPassed = false>
    GS_INLINE void PlotAt(const Row& row, const Spot& at, uint32_t z, int r, int g, int b, int a, int f) {
        if (fge) {
            r = (f * r + (255 - f) * fogR) >> 8;
            g = (f * g + (255 - f) * fogG) >> 8;
            b = (f * b + (255 - f) * fogB) >> 8;
        }
        bool writeFb = true, writeZ = zwrite;
        uint32_t mask = fbmsk;
        if (ate && !AlphaPasses(a)) {
            switch (afail) {
            case 0: return;
            case 1: writeZ = false; break;
            case 2: writeFb = false; break;
            default:
                writeZ = false;
                mask |= 0xFF000000u;
                break;
            }
        }
        const uint32_t fx = at.fx, fy = row.fy;
        if (ztst != 1 || writeZ) {
            uint8_t* zp = mem + at.zByte;
            if (z > zmax) z = zmax;
            if (ztst != 1 && !kDepthPassed) {
                const uint32_t zd = ReadDepth(zp);
                if (ztst == 0 || (ztst == 2 && z < zd) || (ztst == 3 && z <= zd)) return;
            }
            if (date && !DestinationAlphaPasses(at.fbByte)) return;
            if (writeZ) WriteDepth(zp, z);
        } else if (date && !DestinationAlphaPasses(at.fbByte)) {
            return;
        }
        if (!writeFb || !fbWrite) return;
        uint8_t* fp = mem + at.fbByte;
        const bool blend = abe && !(pabe && a < 0x80);
        if (fpsm == kPsmCt32 && !blend && mask == 0) {
            // The common case needs nothing of the frame.
            WriteU32LE(fp, uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | ((uint32_t(a) | fba) << 24));
            ++pixels;
            return;
        }
        const bool f16 = fpsm == kPsmCt16 || fpsm == kPsmCt16s;
        const uint32_t dst = f16 ? ReadU16LE(fp) : ReadU32LE(fp);
        if (blend) {
            int dr, dg, db, da;
            if (f16) {
                dr = (dst & 0x1F) << 3;
                dg = ((dst >> 5) & 0x1F) << 3;
                db = ((dst >> 10) & 0x1F) << 3;
                da = (dst & 0x8000) ? 0x80 : 0;
            } else {
                dr = dst & 0xFF;
                dg = (dst >> 8) & 0xFF;
                db = (dst >> 16) & 0xFF;
                da = fpsm == kPsmCt24 ? 0x80 : int(dst >> 24);
            }
            const int c = BlendC(a, da);
            r = BlendRaw(r, dr, c);
            g = BlendRaw(g, dg, c);
            b = BlendRaw(b, db, c);
        }
        if (dither) {
            const int d = dimx[fy & 3][fx & 3];
            r += d;
            g += d;
            b += d;
        }
        if (blend || dither) {
            r = ColourClamp(r);
            g = ColourClamp(g);
            b = ColourClamp(b);
        }
        const uint32_t oa = uint32_t(a) | fba;
        uint32_t out;
        if (f16) {
            out = (uint32_t(r) >> 3) | ((uint32_t(g) >> 3) << 5) | ((uint32_t(b) >> 3) << 10) | ((oa >> 7) & 1) << 15;
            const uint32_t m16 = ((mask >> 3) & 0x1F) | (((mask >> 11) & 0x1F) << 5) | (((mask >> 19) & 0x1F) << 10) |
                                 ((mask >> 31) << 15);
            WriteU16LE(fp, static_cast<uint16_t>((dst & m16) | (out & ~m16)));
        } else {
            out = uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | ((oa & 0xFF) << 24);
            if (fpsm == kPsmCt24) mask |= 0xFF000000u;
            WriteU32LE(fp, (dst & mask) | (out & ~mask));
        }
        ++pixels;
    }

    GS_INLINE bool DestinationAlphaPasses(uint32_t fbByte) const {
        if (fpsm == kPsmCt24) return true;
        const uint8_t* fp = mem + fbByte;
        const bool bit = (fpsm == kPsmCt32) ? (ReadU32LE(fp) & 0x80000000u) != 0 : (ReadU16LE(fp) & 0x8000) != 0;
        return bit == datm;
    }

    GS_INLINE bool AlphaPasses(int a) const {
        switch (atst) {
        case 0: return false;
        case 1: return true;
        case 2: return uint32_t(a) < aref;
        case 3: return uint32_t(a) <= aref;
        case 4: return uint32_t(a) == aref;
        case 5: return uint32_t(a) >= aref;
        case 6: return uint32_t(a) > aref;
        default: return uint32_t(a) != aref;
        }
    }

    // (A - B) x C >> 7 + D before the colour clamp.
    GS_INLINE int BlendRaw(int cs, int cd, int c) const {
        const int a = (cs & aSrc) | (cd & aDst);
        const int b = (cs & bSrc) | (cd & bDst);
        const int d = (cs & dSrc) | (cd & dDst);
        return (((a - b) * c) >> 7) + d;
    }
    // C: the source alpha, the destination's or FIX.
    GS_INLINE int BlendC(int as, int ad) const { return (as & cSrc) | (ad & cDst) | cFix; }
    // COLCLAMP: held to 0-255, or the low eight bits kept.
    GS_INLINE int ColourClamp(int v) const {
        if (colclamp) return v < 0 ? 0 : (v > 255 ? 255 : v);
        return v & 0xFF;
    }

    // The texture function over a colour packed as 0xAABBGGRR.
    GS_INLINE uint32_t ModulatePacked(uint32_t texel, uint32_t rgba) const {
        if (tfx == 0) return GsModulatePacked(texel, rgba, tcc);
        int r = int(rgba & 0xFF), g = int((rgba >> 8) & 0xFF), b = int((rgba >> 16) & 0xFF), a = int(rgba >> 24);
        Modulate(texel, r, g, b, a);
        return GsPackRgba(r, g, b, a);
    }

    // The texture function over the fragment colour (r, g, b, a).
    GS_INLINE void Modulate(uint32_t texel, int& r, int& g, int& b, int& a) const {
        const int tr = texel & 0xFF, tg = (texel >> 8) & 0xFF, tb = (texel >> 16) & 0xFF, ta = texel >> 24;
        auto sat = [](int v) { return v > 255 ? 255 : v; };
        switch (tfx) {
        case 0:
            r = sat((tr * r) >> 7);
            g = sat((tg * g) >> 7);
            b = sat((tb * b) >> 7);
            if (tcc) a = sat((ta * a) >> 7);
            break;
        case 1:
            r = tr;
            g = tg;
            b = tb;
            if (tcc) a = ta;
            break;
        default: {
            r = sat(((tr * r) >> 7) + a);
            g = sat(((tg * g) >> 7) + a);
            b = sat(((tb * b) >> 7) + a);
            if (tcc) a = tfx == 2 ? sat(ta + a) : ta;
            break;
        }
        }
    }
};

}  // namespace platform
