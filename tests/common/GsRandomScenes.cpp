/*
 * Draws reproducible random scenes on a GsChip and hashes its local memory, so that two ways of
 * drawing can be compared by one number. DrawRandomScene seeds a generator from the scene's index,
 * fills memory, sets both contexts and the shared registers, sends the primitives and digests the
 * result. RandomScenesDigest runs a range of scenes on one chip with the chosen thread and span
 * settings and folds their digests together. Adding, removing or moving a random draw changes the
 * rest of the scene and so its digest.
 */
#include "tests/common/GsRandomScenes.h"

#include <bit>
#include <cstring>
#include <memory>

#include "platform/ByteOrder.h"
#include "platform/Gs.h"
#include "tests/common/GifPackets.h"

namespace test {
namespace {

using namespace platform;

// A 64-bit linear congruential generator: the same scene on every machine.
struct Rng {
    uint64_t s;
    // Keeps the top 31 of 64 bits, the better mixed ones, so bit 31 of the result is always 0.
    uint32_t Next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(s >> 33);
    }
    // n must not be 0, since it is the divisor.
    uint32_t Below(uint32_t n) { return Next() % n; }
    float Range(float lo, float hi) { return lo + (hi - lo) * float(Next() & 0xFFFFFF) / 16777216.0f; }
    bool Chance(int percent) { return Below(100) < uint32_t(percent); }
};

// Repeated entries are weights: half the picks here are 32-bit colour. The Below(6) and Below(5)
// that index this table and the next must follow their lengths.
constexpr uint8_t kFrames[] = {kPsmCt32, kPsmCt32, kPsmCt32, kPsmCt24, kPsmCt16, kPsmCt16s};
constexpr uint8_t kZs[] = {kPsmZ32, kPsmZ24, kPsmZ24, kPsmZ16, kPsmZ16s};
constexpr uint8_t kTex[] = {kPsmCt32, kPsmCt32, kPsmCt24, kPsmCt16, kPsmCt16s, kPsmT8, kPsmT8, kPsmT4, kPsmT4,
                               kPsmT8h, kPsmT4hl, kPsmT4hh, kPsmZ32, kPsmZ24, kPsmZ16, kPsmZ16s};

}  // namespace

uint64_t DrawRandomScene(GsChip& chip, uint32_t index) {
    Rng r{uint64_t(index) * 0x9E3779B97F4A7C15ull + 12345};
    chip.Reset();
    uint8_t* mem = chip.Memory().Bytes();
    // Noise over the first 160 pages.
    for (uint32_t i = 0; i < 160 * 8192; i += 4) WriteU32LE(mem + i, r.Next() * 2654435761u);
    // The remaining memory is zeroed too, so nothing an earlier scene drew there can reach this
    // digest.
    std::memset(mem + 160 * 8192, 0, kGsMemoryBytes - 160 * 8192);
    auto W = [&](uint8_t reg, uint64_t v) { chip.WriteRegister(reg, v); };
    const int w = 64 << r.Below(3);  // 64, 128, 256
    const int h = 64 + int(r.Below(128));
    // Half the scenes keep to 32-bit frames without write mask, alpha test, destination alpha
    // test, fog in PRIM or dithering, so the plain paths get as much drawing as the rare mixes.
    const bool mostlySimple = r.Chance(50);
    // The second context's registers directly follow the first's, so adding ctx picks the right
    // one.
    for (int ctx = 0; ctx < 2; ++ctx) {
        const uint8_t fpsm = mostlySimple ? uint8_t(kPsmCt32) : kFrames[r.Below(6)];
        const uint8_t zpsm = mostlySimple ? uint8_t(r.Chance(50) ? kPsmZ24 : kPsmZ32) : kZs[r.Below(5)];
        const uint32_t fbmsk = (!mostlySimple && r.Chance(15)) ? r.Next() : 0;
        // Both contexts draw at page 0, perhaps in different formats, and so over each other's
        // pixels. A 256 x 191 frame of 32 bits takes 4 * 6 = 24 pages, short of the depth buffer
        // at page 40.
        W(kGsFrame_1 + ctx, GsFrameValue(0 + ctx * 0, w / 64, fpsm, fbmsk));
        // ZBUF has a four-bit format field, so only the low bits of the depth format go in.
        W(kGsZbuf_1 + ctx, GsZbufValue(40, zpsm & 0xF, r.Chance(20)));
        const int sx0 = r.Chance(70) ? 0 : int(r.Below(32)), sy0 = r.Chance(70) ? 0 : int(r.Below(32));
        // The right and bottom edges are never less than the left and top: w - 1 and h - 1 are at
        // least 63 and the starts at most 31. They may pass the frame's own width or height.
        const int sx1 = r.Chance(70) ? w - 1 : sx0 + int(r.Below(w)),
                  sy1 = r.Chance(70) ? h - 1 : sy0 + int(r.Below(h));
        W(kGsScissor_1 + ctx, GsScissorValue(sx0, sx1, sy0, sy1));
        W(kGsXyoffset_1 + ctx,
          GsXyoffsetValue((2048 - r.Below(64)) * 16 + r.Below(16), (2048 - r.Below(64)) * 16 + r.Below(16)));
        const bool ate = !mostlySimple && r.Chance(25);
        const bool date = !mostlySimple && r.Chance(10);
        const bool zte = r.Chance(90);
        W(kGsTest_1 + ctx, GsTestValue(ate, r.Below(8), r.Below(256), r.Below(4), date, r.Chance(50), zte,
                                       r.Chance(70) ? uint32_t(kZtstGequal) : r.Below(4)));
        W(kGsAlpha_1 + ctx, GsAlphaValue(r.Below(3), r.Below(3), r.Below(3), r.Below(3), r.Below(256)));
        W(kGsFba_1 + ctx, r.Chance(15));
        // sizeof equals the number of entries because each is one byte.
        const int tpsm = kTex[r.Below(sizeof kTex)];
        const int tw = int(r.Below(8)), th = int(r.Below(8));
        W(kGsTex0_1 + ctx,
          GsTex0Value(100 * 32 + r.Below(4) * 32, 1 + r.Below(4), tpsm, tw, th, r.Chance(60), r.Below(4),
                                       150 * 32, r.Chance(70) ? kPsmCt32 : (r.Chance(50) ? kPsmCt16 : kPsmCt16s),
                                       r.Below(4), 1));
        W(kGsTex1_1 + ctx, GsTex1Value(r.Chance(60), r.Below(7), r.Chance(50), r.Below(6), r.Below(4),
                                       int32_t(r.Below(128)) - 48));
        // The region bounds are drawn below the larger side for both axes, so they can pass the
        // smaller one: an 8 x 64 texture may get a horizontal bound of 63. A minimum above its
        // maximum can occur as well.
        const uint32_t ext = 1u << (tw > th ? tw : th);
        W(kGsClamp_1 + ctx,
          GsClampValue(r.Below(4), r.Below(4), r.Below(ext), r.Below(ext), r.Below(ext), r.Below(ext)));
        // Each mip level takes 20 bits, a 14-bit base in blocks and a 6-bit width. Levels 1 to 3
        // lie at pages 110, 120 and 130, within the noise, so a wrong level shows up in the
        // picture.
        W(kGsMiptbp1_1 + ctx, (uint64_t(110 * 32) | uint64_t(1) << 14) | (uint64_t(120 * 32 | 1 << 14) << 20) |
                                  (uint64_t(130 * 32 | 1 << 14) << 40));
        W(kGsMiptbp2_1 + ctx, (uint64_t(135 * 32) | uint64_t(1) << 14) | (uint64_t(140 * 32 | 1 << 14) << 20) |
                                  (uint64_t(145 * 32 | 1 << 14) << 40));
    }
    W(kGsPrmodecont, r.Chance(80));
    // The mask keeps the attribute bits 3 to 10 and leaves out the primitive type. They take
    // effect in the scenes where PRMODECONT was set to 0.
    W(kGsPrmode, r.Next() & 0x7F8);
    W(kGsColclamp, r.Chance(80));
    W(kGsPabe, r.Chance(20));
    W(kGsDthe, !mostlySimple && r.Chance(30));
    W(kGsDimx, uint64_t(r.Next()) << 32 | r.Next());
    W(kGsRegScanmsk, r.Chance(85) ? 0 : r.Below(4));
    W(kGsFogcol, r.Next() & 0xFFFFFF);
    W(kGsTexa, GsTexaValue(r.Below(256), r.Chance(50), r.Below(256)));
    const int prims = 10 + int(r.Below(40));
    for (int p = 0; p < prims; ++p) {
        if (r.Chance(3)) W(kGsTexflush, 0);
        uint64_t attrs = 0;
        if (r.Chance(60)) attrs |= kPrimIip;
        if (r.Chance(70)) attrs |= kPrimTme;
        if (!mostlySimple && r.Chance(20)) attrs |= kPrimFge;
        if (r.Chance(30)) attrs |= kPrimAbe;
        if (r.Chance(40)) attrs |= kPrimFst;
        if (r.Chance(30)) attrs |= kPrimCtxt;
        const uint8_t type = uint8_t(r.Chance(50) ? uint32_t(r.Chance(50) ? kPrimTriangle : kPrimSprite) : r.Below(7));
        W(kGsPrim, GsPrimValue(type, attrs));
        // Two to nine vertices need not make whole primitives: eight sent as triangles draw two
        // and leave two waiting when the next PRIM arrives.
        const int verts = 2 + int(r.Below(8));
        const bool flatQ = r.Chance(50);
        const float q0 = r.Chance(50) ? 1.0f : r.Range(0.05f, 2.0f);
        const float cx = r.Range(-20.0f, float(w) + 20.0f), cy = r.Range(-20.0f, float(h) + 20.0f);
        const float size = r.Chance(70) ? r.Range(1.0f, 24.0f) : r.Range(20.0f, 200.0f);
        const bool packed = r.Chance(50);
        for (int v = 0; v < verts; ++v) {
            const float q = flatQ ? q0 : r.Range(0.05f, 2.0f);
            // Multiplied by q so that the chip's division gives back -0.5 to 1.5, half a texture
            // past either side, which exercises the wrap modes.
            const float s = r.Range(-0.5f, 1.5f) * q, t = r.Range(-0.5f, 1.5f) * q;
            const uint32_t rgba[4] = {r.Below(256), r.Below(256), r.Below(256), r.Below(256)};
            // Based on 2016, while the offsets run from 1985 to just under 2049, so a context
            // shifts the picture by about -33 to +31 pixels. Even at the extremes, -220 and 476,
            // the value stays positive and within 16 bits.
            const uint32_t x16 = uint32_t(int((cx + r.Range(-size, size)) * 16.0f) + int(2048 * 16 - 32 * 16));
            const uint32_t y16 = uint32_t(int((cy + r.Range(-size, size)) * 16.0f) + int(2048 * 16 - 32 * 16));
            const uint32_t z = r.Chance(50) ? r.Next() : (r.Next() & 0xFFFFFF);
            const uint32_t f = r.Below(256);
            const uint32_t u = r.Below(16384), vv = r.Below(16384);
            const bool fog = r.Chance(50);
            // One vertex in twenty is queued without drawing: bit 47 of the packed upper half, or
            // the XYZ3 and XYZF3 registers, suppresses the kick.
            const bool kick = !r.Chance(5);
            // Both branches send the same vertex by different routes. Without fog the packed one
            // writes no fog value, so the chip keeps the last one it was given.
            if (packed) {
                // Q travels with ST and is picked up by the colour write that follows, so these
                // two must keep their order.
                chip.WritePacked(0x2, GsStValue(s, t), std::bit_cast<uint32_t>(q));
                chip.WritePacked(0x1, uint64_t(rgba[0]) | uint64_t(rgba[1]) << 32,
                                 uint64_t(rgba[2]) | uint64_t(rgba[3]) << 32);
                chip.WritePacked(0x3, uint64_t(u) | uint64_t(vv) << 32, 0);
                if (fog)
                    chip.WritePacked(0x4, uint64_t(x16 & 0xFFFF) | uint64_t(y16 & 0xFFFF) << 32,
                                      uint64_t(z & 0xFFFFFF) << 4 | uint64_t(f) << 36 | uint64_t(!kick) << 47);
                else
                    chip.WritePacked(0x5, uint64_t(x16 & 0xFFFF) | uint64_t(y16 & 0xFFFF) << 32,
                                      uint64_t(z) | uint64_t(!kick) << 47);
            } else {
                W(kGsSt, GsStValue(s, t));
                W(kGsRgbaq, GsRgbaqValue(rgba[0], rgba[1], rgba[2], rgba[3], q));
                W(kGsUv, GsUvValue(u, vv));
                W(kGsFog, uint64_t(f) << 56);
                if (fog) W(kick ? kGsXyzf2 : kGsXyzf3, GsXyzfValue(x16, y16, z, f));
                else W(kick ? kGsXyz2 : kGsXyz3, GsXyzValue(x16, y16, z));
            }
        }
    }
    // Must come before the digest, which reads the memory bytes directly and would otherwise miss
    // drawing not yet finished.
    chip.FinishDrawing();
    // FNV-1a taken over 64-bit words instead of bytes. Reading them as little-endian makes the
    // digest independent of the host's byte order.
    uint64_t digest = 14695981039346656037ull;
    for (uint32_t i = 0; i < kGsMemoryBytes; i += 8) digest = (digest ^ ReadU64LE(mem + i)) * 1099511628211ull;
    return digest;
}

// The settings are made once, while every scene resets the chip. The fold depends on order, and a
// count of 0 returns the starting value.
uint64_t RandomScenesDigest(uint32_t first, uint32_t count, int drawThreads, bool wideSpans) {
    auto chip = std::make_unique<GsChip>();
    chip->SetDrawThreads(drawThreads);
    chip->SetWideSpans(wideSpans);
    uint64_t digest = 14695981039346656037ull;
    for (uint32_t i = first; i < first + count; ++i) digest = (digest ^ DrawRandomScene(*chip, i)) * 1099511628211ull;
    return digest;
}

}  // namespace test
