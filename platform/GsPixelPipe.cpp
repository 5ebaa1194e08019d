/*
 * Turns the drawing registers into ready settings that the inline pixel functions read for each
 * fragment. Configure picks one of the two register contexts, resolves the frame and depth
 * buffers, the tests, blending and fog, and from these decides which of the faster paths (plain,
 * simple, quad) the state allows. For a textured primitive it then fetches the texels of each
 * reachable mip level and fixes the level of detail where it can. The pixel functions never look
 * at the registers, so a register change reaches them only through another Configure.
 */
#include "platform/GsPixelPipe.h"

#include <algorithm>

#include "platform/GsRegs.h"

namespace platform {
namespace {

// Builds the form that Wrap applies: a clamp to lo and hi, or ((c & lo) | hi) & last. The size
// must be a power of two, since last serves as a mask. Repeat over 64 texels turns -1 into 63 and
// 70 into 6; region repeat with lo 15 and hi 32 turns 50 into 2 | 32 = 34.
GsPixelPipe::WrapAxis MakeWrapAxis(int mode, int lo, int hi, int size) {
    switch (mode) {
    case 0: return {false, size - 1, 0, size - 1};
    case 1: return {true, 0, size - 1, size - 1};
    case 2: return {true, lo, hi, size - 1};
    default: return {false, lo, hi, size - 1};
    }
}

}  // namespace

// Later settings are derived from earlier ones, so the order of the blocks matters. The fields
// pixels, bands and wide are left as they were.
void GsPixelPipe::Configure(const uint64_t* regs, uint32_t prim, GsMemory& memory, GsClutBuffer& clut,
                            GsTextureCache& textures) {
    const int c = (prim & kGsPrimCtxt) ? 1 : 0;
    mem = memory.Bytes();

    const uint64_t xyoffset = regs[kGsRegXyoffset_1 + c];
    ofx = int(GsBits(xyoffset, 0, 16));
    ofy = int(GsBits(xyoffset, 32, 16));
    const uint64_t scissor = regs[kGsRegScissor_1 + c];
    scx0 = int(GsBits(scissor, 0, 11));
    scx1 = int(GsBits(scissor, 16, 11));
    scy0 = int(GsBits(scissor, 32, 11));
    scy1 = int(GsBits(scissor, 48, 11));

    const uint64_t frame = regs[kGsRegFrame_1 + c];
    fpsm = static_cast<uint8_t>(GsBits(frame, 24, 6));
    // Any other format is drawn as 32-bit, because GsBuffer needs a known one.
    if (fpsm != kPsmCt32 && fpsm != kPsmCt24 && fpsm != kPsmCt16 && fpsm != kPsmCt16s) fpsm = kPsmCt32;
    // The base is given in pages of 32 blocks: a field of 70 means block 2240.
    fb = GsBuffer(fpsm, GsBits(frame, 0, 9) * 32, GsBits(frame, 16, 6));
    fbmsk = GsBits(frame, 32, 32);
    fbWrite = fbmsk != 0xFFFFFFFFu;

    const uint64_t zbuf = regs[kGsRegZbuf_1 + c];
    // The register holds only the low four bits of the format; 0x30 completes them, so 10 becomes
    // 58, kPsmZ16s.
    zpsm = static_cast<uint8_t>(0x30 | GsBits(zbuf, 24, 4));
    if (zpsm != kPsmZ32 && zpsm != kPsmZ24 && zpsm != kPsmZ16 && zpsm != kPsmZ16s) zpsm = kPsmZ32;
    // The depth buffer has no width of its own and takes the frame's, which lets one rowNibbles
    // serve both.
    zb = GsBuffer(zpsm, GsBits(zbuf, 0, 9) * 32, GsBits(frame, 16, 6));
    const bool fb32 = fpsm == kPsmCt32 || fpsm == kPsmCt24, z32 = zpsm == kPsmZ32 || zpsm == kPsmZ24;
    zSharesFb = (fb32 && z32) || (fpsm == kPsmCt16 && zpsm == kPsmZ16) || (fpsm == kPsmCt16s && zpsm == kPsmZ16s);
    fbNibble = fb.bp << 9;
    zbNibble = zb.bp << 9;
    rowNibbles = (fb.pagesAcross * 32) << 9;
    rowMask = (1u << fb.hShift) - 1;
    columnMask = (1u << fb.wShift) - 1;
    // Deeper values are held to this limit rather than cut to their low bits.
    zmax = zpsm == kPsmZ32 ? 0xFFFFFFFFu : (zpsm == kPsmZ24 ? 0xFFFFFFu : 0xFFFFu);

    const uint64_t test = regs[kGsRegTest_1 + c];
    ate = GsBits(test, 0, 1);
    atst = int(GsBits(test, 1, 3));
    aref = GsBits(test, 4, 8);
    afail = int(GsBits(test, 12, 2));
    date = GsBits(test, 14, 1);
    datm = GsBits(test, 15, 1);
    // A depth test switched off draws as if every depth passed.
    ztst = GsBits(test, 16, 1) ? int(GsBits(test, 17, 2)) : 1;
    // Switching the test off stops depth writes too, so ztst 1 without zwrite means the depth
    // buffer is not used at all.
    zwrite = GsBits(zbuf, 32, 1) == 0 && GsBits(test, 16, 1) != 0;

    abe = (prim & kGsPrimAbe) != 0;
    const uint64_t alpha = regs[kGsRegAlpha_1 + c];
    ba = int(GsBits(alpha, 0, 2));
    bb = int(GsBits(alpha, 2, 2));
    bc = int(GsBits(alpha, 4, 2));
    bd = int(GsBits(alpha, 6, 2));
    fix = int(GsBits(alpha, 32, 8));
    // -1 has all bits set and passes its colour whole. A selector of 2 or 3 sets neither mask of
    // A, B or D, which makes that term 0; for C it picks FIX.
    aSrc = ba == 0 ? -1 : 0;
    aDst = ba == 1 ? -1 : 0;
    bSrc = bb == 0 ? -1 : 0;
    bDst = bb == 1 ? -1 : 0;
    dSrc = bd == 0 ? -1 : 0;
    dDst = bd == 1 ? -1 : 0;
    cSrc = bc == 0 ? -1 : 0;
    cDst = bc == 1 ? -1 : 0;
    cFix = bc >= 2 ? fix : 0;
    pabe = GsBits(regs[kGsRegPabe], 0, 1);
    colclamp = GsBits(regs[kGsRegColclamp], 0, 1);
    blendOver = ba == 0 && bb == 1 && bc == 0 && bd == 1 && colclamp;
    // A copy of the masks, so it has to come after all of them are set.
    blendTerms = {aSrc, aDst, bSrc, bDst, dSrc, dDst, cSrc, cDst, cFix, colclamp};
    fba = GsBits(regs[kGsRegFba_1 + c], 0, 1) ? 0x80 : 0;
    dither = GsBits(regs[kGsRegDthe], 0, 1) && (fpsm == kPsmCt16 || fpsm == kPsmCt16s);
    // Entries are three bits wide, four bits apart; the two shifts carry the sign down, so 7
    // becomes -1 and 4 becomes -4.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            dimx[row][column] = int8_t(int32_t(GsBits(regs[kGsRegDimx], row * 16 + column * 4, 3) << 29) >> 29);
    // 0 and 1 draw every row; 2 leaves out the even rows, 3 the odd ones.
    const uint32_t scanmsk = GsBits(regs[kGsRegScanmsk], 0, 2);
    scanSkip = scanmsk >= 2 ? int(scanmsk - 2) : -1;

    fge = (prim & kGsPrimFge) != 0;
    const uint64_t fogcol = regs[kGsRegFogcol];
    fogR = int(GsBits(fogcol, 0, 8));
    fogG = int(GsBits(fogcol, 8, 8));
    fogB = int(GsBits(fogcol, 16, 8));

    // Depth writes do not rule this out, as FillSpan does them itself.
    plain = !fge && !ate && !date && ztst == 1 && !abe && fbWrite && fpsm == kPsmCt32;
    simple = !date && fpsm == kPsmCt32 && (zSharesFb || (ztst == 1 && !zwrite));
    fogPacked = uint32_t(fogR) | (uint32_t(fogG) << 8) | (uint32_t(fogB) << 16);
    // Four fragments at once need their depth tests read before any of
    // them is written, so a frame write must not reach the depth buffer,
    // nor a depth write the frame: the nibbles the scissor's pixels can
    // reach in each, apart.
    bool apart = ztst == 1 && !zwrite;
    if (!apart && zSharesFb) {
        // Whole pages are compared. A 32-bit frame ten pages wide with a scissor of 640 x 448 ends
        // at 13 x 163840 + 10 x 16384 = 2293760 nibbles, 140 pages, so with the frame at page 0 a
        // depth buffer from page 140 on is apart.
        const uint64_t rows = uint64_t(uint32_t(scy1) >> fb.hShift) * rowNibbles;
        const uint64_t first = uint64_t(uint32_t(scy0) >> fb.hShift) * rowNibbles;
        const uint64_t end = rows + (uint64_t((uint32_t(scx1) >> fb.wShift) + 1) << 14);
        const uint64_t f0 = fbNibble + first, f1 = fbNibble + end, z0 = zbNibble + first, z1 = zbNibble + end;
        const uint64_t limit = uint64_t(kGsMemoryBytes) * 2;
        // A range running past the end of memory would wrap to its start, where these comparisons
        // no longer hold, so it counts as not apart.
        apart = f1 <= limit && z1 <= limit && (f1 <= z0 || z1 <= f0);
    }
    // An alpha test that keeps the alpha bits of a failing fragment alone
    // (RGB_ONLY) would want a mask of its own for each fragment.
    quad = simple && apart && (!ate || afail <= 2) && fbWrite;
    zKeep = zpsm == kPsmZ24 ? 0xFF000000u : 0;

    tme = (prim & kGsPrimTme) != 0;
    fst = (prim & kGsPrimFst) != 0;
    // Without texturing the fields below keep their earlier values, so they mean something only
    // while tme is set.
    if (!tme) return;
    const uint64_t tex0 = regs[kGsRegTex0_1 + c], tex1 = regs[kGsRegTex1_1 + c], clamp = regs[kGsRegClamp_1 + c];
    tfx = int(GsBits(tex0, 35, 2));
    tcc = GsBits(tex0, 34, 1);
    texW = 1u << std::min<uint32_t>(GsBits(tex0, 26, 4), 10);
    texH = 1u << std::min<uint32_t>(GsBits(tex0, 30, 4), 10);
    texW16 = double(texW) * 16.0;
    texH16 = double(texH) * 16.0;
    wms = int(GsBits(clamp, 0, 2));
    wmt = int(GsBits(clamp, 2, 2));
    minu = int(GsBits(clamp, 4, 10));
    maxu = int(GsBits(clamp, 14, 10));
    minv = int(GsBits(clamp, 24, 10));
    maxv = int(GsBits(clamp, 34, 10));
    lcm = GsBits(tex1, 0, 1);
    // Held to 6, the last index of levels, wrapS and wrapT.
    mxl = int(std::min<uint32_t>(GsBits(tex1, 2, 3), 6));
    magLinear = GsBits(tex1, 5, 1);
    mmin = int(GsBits(tex1, 6, 3));
    lodL = int(GsBits(tex1, 19, 2));
    // A signed number with four fraction bits: 0x018 gives 1.5 and 0xFF8 gives -0.5.
    lodK = float(int32_t(GsBits(tex1, 32, 12) << 20) >> 20) / 16.0f;
    const uint64_t texa = regs[kGsRegTexa];
    const uint64_t mip1 = regs[kGsRegMiptbp1_1 + c], mip2 = regs[kGsRegMiptbp2_1 + c];
    // Levels the mip filters may reach; a single level otherwise.
    const int top = mmin >= 2 ? mxl : 0;
    for (int level = 0; level <= top; ++level) {
        uint32_t tbp, tbw;
        if (level == 0) {
            tbp = GsBits(tex0, 0, 14);
            tbw = GsBits(tex0, 14, 6);
        } else {
            // Each register describes three levels in 20 bits apiece, a 14-bit base and a 6-bit
            // width. Level 5 is the second in mip2: base at bit 20, width at bit 34.
            const uint64_t m = level <= 3 ? mip1 : mip2;
            const int k = (level - 1) % 3;
            tbp = GsBits(m, 20 * k, 14);
            tbw = GsBits(m, 20 * k + 14, 6);
        }
        // A side stops shrinking at one texel: 64 x 8 at level 4 is 4 x 1.
        const uint32_t w = std::max<uint32_t>(1, texW >> level), h = std::max<uint32_t>(1, texH >> level);
        levels[level] = textures.Level(memory, clut, tex0, tbp, tbw, w, h, texa);
        // The region's bounds shrink with the level, so a maximum of 63 is 15 at level 2.
        wrapS[level] = MakeWrapAxis(wms, minu >> level, maxu >> level, int(w));
        wrapT[level] = MakeWrapAxis(wmt, minv >> level, maxv >> level, int(h));
    }
    // Keeps Sample from reaching a level that was not loaded, and must come before the choices
    // below, which cap their level at mxl.
    if (top < mxl) mxl = top;
    // The choices Sample makes from a fixed level of detail, made once.
    lodFixed = false;
    // With LCM set, Lod gives K for every pixel, so these branches mirror Sample's and must change
    // along with them.
    if (lcm) {
        const float lod = lodK;
        const bool linear = mmin == 1 || mmin == 4 || mmin == 5;
        lodFixed = true;
        if (lod <= 0.0f) {
            fixedLevel = 0;
            fixedLinear = magLinear;
        } else if (mmin <= 1) {
            fixedLevel = 0;
            fixedLinear = linear;
        } else if (mmin == 2 || mmin == 4) {
            // Rounds to the nearest level: K of 1.25 picks 1, 1.5 picks 2.
            fixedLevel = std::min(int(lod + 0.5f), mxl);
            fixedLinear = linear;
        } else if (int(lod) >= mxl) {
            fixedLevel = mxl;
            fixedLinear = linear;
        } else {
            lodFixed = false;  // between two levels
        }
    }
    // One level (every filter reaches only level 0) whose magnifying and
    // minifying filters agree: the level of detail changes nothing.
    const bool minLinear = mmin == 1 || mmin == 4 || mmin == 5;
    if (!lodFixed && mxl == 0 && magLinear == minLinear) {
        lodFixed = true;
        fixedLevel = 0;
        fixedLinear = magLinear;
    }
}

}  // namespace platform
