#pragma once
// GIF packets built by hand for graphics tests and benchmarks: register
// values packed from their fields, PACKED A+D and vertex packets, IMAGE
// uploads, and a GIF-channel chain recording that carries the packets to any
// sink through the real chain walker (platform::ReplayDmaRecording).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/DmaRecording.h"

namespace test {

// General register addresses.
enum GsAddr : uint8_t {
    kGsPrim = 0x00, kGsRgbaq = 0x01, kGsSt = 0x02, kGsUv = 0x03, kGsXyzf2 = 0x04, kGsXyz2 = 0x05,
    kGsTex0_1 = 0x06, kGsTex0_2 = 0x07, kGsClamp_1 = 0x08, kGsClamp_2 = 0x09, kGsFog = 0x0A,
    kGsXyzf3 = 0x0C, kGsXyz3 = 0x0D, kGsTex1_1 = 0x14, kGsTex1_2 = 0x15, kGsTex2_1 = 0x16, kGsTex2_2 = 0x17,
    kGsXyoffset_1 = 0x18, kGsXyoffset_2 = 0x19, kGsPrmodecont = 0x1A, kGsPrmode = 0x1B, kGsTexclut = 0x1C,
    kGsMiptbp1_1 = 0x34, kGsMiptbp1_2 = 0x35, kGsMiptbp2_1 = 0x36, kGsMiptbp2_2 = 0x37, kGsTexa = 0x3B,
    kGsFogcol = 0x3D, kGsTexflush = 0x3F, kGsScissor_1 = 0x40, kGsScissor_2 = 0x41, kGsAlpha_1 = 0x42,
    kGsAlpha_2 = 0x43, kGsDimx = 0x44, kGsDthe = 0x45, kGsColclamp = 0x46, kGsTest_1 = 0x47, kGsTest_2 = 0x48,
    kGsPabe = 0x49, kGsFba_1 = 0x4A, kGsFba_2 = 0x4B, kGsFrame_1 = 0x4C, kGsFrame_2 = 0x4D, kGsZbuf_1 = 0x4E,
    kGsZbuf_2 = 0x4F, kGsBitbltbuf = 0x50, kGsTrxpos = 0x51, kGsTrxreg = 0x52, kGsTrxdir = 0x53,
};

// Primitive types and PRIM attribute bits.
enum GsPrimType : uint8_t {
    kPrimPoint = 0, kPrimLine = 1, kPrimLineStrip = 2, kPrimTriangle = 3, kPrimTriStrip = 4, kPrimTriFan = 5,
    kPrimSprite = 6,
};
constexpr uint64_t kPrimIip = 1u << 3, kPrimTme = 1u << 4, kPrimFge = 1u << 5, kPrimAbe = 1u << 6,
                   kPrimAa1 = 1u << 7, kPrimFst = 1u << 8, kPrimCtxt = 1u << 9, kPrimFix = 1u << 10;

// Alpha-test, depth-test and blend selectors.
enum GsAtst : uint8_t { kAtstNever, kAtstAlways, kAtstLess, kAtstLequal, kAtstEqual, kAtstGequal, kAtstGreater,
                        kAtstNotequal };
enum GsAfail : uint8_t { kAfailKeep, kAfailFbOnly, kAfailZbOnly, kAfailRgbOnly };
enum GsZtst : uint8_t { kZtstNever, kZtstAlways, kZtstGequal, kZtstGreater };
enum GsTfx : uint8_t { kTfxModulate, kTfxDecal, kTfxHighlight, kTfxHighlight2 };
enum GsWrap : uint8_t { kWrapRepeat, kWrapClamp, kWrapRegionClamp, kWrapRegionRepeat };

constexpr uint64_t GsPrimValue(uint8_t type, uint64_t attributes = 0) { return type | attributes; }
constexpr uint64_t GsRgbaqValue(uint32_t r, uint32_t g, uint32_t b, uint32_t a, float q = 1.0f) {
    return uint64_t(r & 0xFF) | uint64_t(g & 0xFF) << 8 | uint64_t(b & 0xFF) << 16 | uint64_t(a & 0xFF) << 24 |
           uint64_t(std::bit_cast<uint32_t>(q)) << 32;
}
constexpr uint64_t GsStValue(float s, float t) {
    return uint64_t(std::bit_cast<uint32_t>(s)) | uint64_t(std::bit_cast<uint32_t>(t)) << 32;
}
// u and v in 1/16 texels.
constexpr uint64_t GsUvValue(uint32_t u16, uint32_t v16) { return (u16 & 0x3FFF) | uint64_t(v16 & 0x3FFF) << 16; }
// x and y in 1/16 pixels (12.4).
constexpr uint64_t GsXyzValue(uint32_t x16, uint32_t y16, uint32_t z) {
    return (x16 & 0xFFFF) | uint64_t(y16 & 0xFFFF) << 16 | uint64_t(z) << 32;
}
constexpr uint64_t GsXyzfValue(uint32_t x16, uint32_t y16, uint32_t z24, uint32_t f) {
    return (x16 & 0xFFFF) | uint64_t(y16 & 0xFFFF) << 16 | uint64_t(z24 & 0xFFFFFF) << 32 | uint64_t(f & 0xFF) << 56;
}
constexpr uint64_t GsTex0Value(uint32_t tbp, uint32_t tbw, uint8_t psm, uint32_t tw, uint32_t th, bool tcc,
                               uint8_t tfx, uint32_t cbp = 0, uint8_t cpsm = 0, uint32_t csa = 0, uint32_t cld = 0) {
    return (tbp & 0x3FFF) | uint64_t(tbw & 0x3F) << 14 | uint64_t(psm & 0x3F) << 20 | uint64_t(tw & 0xF) << 26 |
           uint64_t(th & 0xF) << 30 | uint64_t(tcc) << 34 | uint64_t(tfx & 3) << 35 | uint64_t(cbp & 0x3FFF) << 37 |
           uint64_t(cpsm & 0xF) << 51 | uint64_t(csa & 0x1F) << 56 | uint64_t(cld & 7) << 61;
}
constexpr uint64_t GsClampValue(uint8_t wms, uint8_t wmt, uint32_t minu = 0, uint32_t maxu = 0, uint32_t minv = 0,
                                uint32_t maxv = 0) {
    return (wms & 3) | uint64_t(wmt & 3) << 2 | uint64_t(minu & 0x3FF) << 4 | uint64_t(maxu & 0x3FF) << 14 |
           uint64_t(minv & 0x3FF) << 24 | uint64_t(maxv & 0x3FF) << 34;
}
// k in 1/16 (signed 7.4).
constexpr uint64_t GsTex1Value(bool lcm, uint32_t mxl, bool mmag, uint32_t mmin, uint32_t l = 0, int32_t k16 = 0) {
    return uint64_t(lcm) | uint64_t(mxl & 7) << 2 | uint64_t(mmag) << 5 | uint64_t(mmin & 7) << 6 |
           uint64_t(l & 3) << 19 | uint64_t(uint32_t(k16) & 0xFFF) << 32;
}
constexpr uint64_t GsFrameValue(uint32_t fbp, uint32_t fbw, uint8_t psm, uint32_t fbmsk = 0) {
    return (fbp & 0x1FF) | uint64_t(fbw & 0x3F) << 16 | uint64_t(psm & 0x3F) << 24 | uint64_t(fbmsk) << 32;
}
// zpsm is the Z format (0x30 … 0x3A) or its low four bits.
constexpr uint64_t GsZbufValue(uint32_t zbp, uint8_t zpsm, bool zmsk) {
    return (zbp & 0x1FF) | uint64_t(zpsm & 0xF) << 24 | uint64_t(zmsk) << 32;
}
constexpr uint64_t GsScissorValue(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
    return (x0 & 0x7FF) | uint64_t(x1 & 0x7FF) << 16 | uint64_t(y0 & 0x7FF) << 32 | uint64_t(y1 & 0x7FF) << 48;
}
constexpr uint64_t GsXyoffsetValue(uint32_t ofx16, uint32_t ofy16) {
    return (ofx16 & 0xFFFF) | uint64_t(ofy16 & 0xFFFF) << 32;
}
// a, b, d: 0 source colour, 1 destination colour, 2 zero; c: 0 source alpha,
// 1 destination alpha, 2 FIX.
constexpr uint64_t GsAlphaValue(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fix = 0) {
    return (a & 3) | uint64_t(b & 3) << 2 | uint64_t(c & 3) << 4 | uint64_t(d & 3) << 6 | uint64_t(fix & 0xFF) << 32;
}
constexpr uint64_t GsTestValue(bool ate, uint8_t atst, uint32_t aref, uint8_t afail, bool date, bool datm, bool zte,
                               uint8_t ztst) {
    return uint64_t(ate) | uint64_t(atst & 7) << 1 | uint64_t(aref & 0xFF) << 4 | uint64_t(afail & 3) << 12 |
           uint64_t(date) << 14 | uint64_t(datm) << 15 | uint64_t(zte) << 16 | uint64_t(ztst & 3) << 17;
}
constexpr uint64_t GsTexaValue(uint32_t ta0, bool aem, uint32_t ta1) {
    return (ta0 & 0xFF) | uint64_t(aem) << 15 | uint64_t(ta1 & 0xFF) << 32;
}
constexpr uint64_t GsBitbltbufValue(uint32_t sbp, uint32_t sbw, uint8_t spsm, uint32_t dbp, uint32_t dbw,
                                    uint8_t dpsm) {
    return (sbp & 0x3FFF) | uint64_t(sbw & 0x3F) << 16 | uint64_t(spsm & 0x3F) << 24 | uint64_t(dbp & 0x3FFF) << 32 |
           uint64_t(dbw & 0x3F) << 48 | uint64_t(dpsm & 0x3F) << 56;
}
constexpr uint64_t GsTrxposValue(uint32_t ssax, uint32_t ssay, uint32_t dsax, uint32_t dsay) {
    return (ssax & 0x7FF) | uint64_t(ssay & 0x7FF) << 16 | uint64_t(dsax & 0x7FF) << 32 | uint64_t(dsay & 0x7FF) << 48;
}
constexpr uint64_t GsTrxregValue(uint32_t w, uint32_t h) { return (w & 0xFFF) | uint64_t(h & 0xFFF) << 32; }

// Builds a stream of GIF packets, quadword by quadword.
class GifPacketWriter {
public:
    void Quad(uint64_t lo, uint64_t hi) {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + 16);
        platform::WriteU64LE(m_bytes.data() + at, lo);
        platform::WriteU64LE(m_bytes.data() + at + 8, hi);
    }
    // A GIF tag. regs holds the register descriptors, first in the low nibble.
    void Tag(uint32_t nloop, bool eop, uint8_t format, uint32_t nreg, uint64_t regs, bool pre = false,
             uint32_t prim = 0) {
        Quad((nloop & 0x7FFF) | uint64_t(eop) << 15 | uint64_t(pre) << 46 | uint64_t(prim & 0x7FF) << 47 |
                 uint64_t(format & 3) << 58 | uint64_t(nreg & 0xF) << 60,
             regs);
    }
    // One PACKED A+D tag setting the registers in order.
    void SetRegisters(std::initializer_list<std::pair<uint8_t, uint64_t>> writes) {
        Tag(uint32_t(writes.size()), false, platform::kGifPacked, 1, 0xE);
        for (const auto& w : writes) Quad(w.second, w.first);
    }
    // A host-to-local upload of a rectangle: the transfer registers, then the
    // data by IMAGE (padded to whole quadwords).
    void Upload(uint32_t dbp, uint32_t dbw, uint8_t dpsm, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                const uint8_t* data, size_t bytes) {
        SetRegisters({{0x50, GsBitbltbufValue(0, 0, 0, dbp, dbw, dpsm)},
                      {0x51, GsTrxposValue(0, 0, x, y)},
                      {0x52, GsTrxregValue(w, h)},
                      {0x53, 0}});
        Image(data, bytes);
    }
    void Image(const uint8_t* data, size_t bytes) {
        size_t quads = (bytes + 15) / 16;
        size_t done = 0;
        while (quads > 0) {
            const uint32_t n = uint32_t(std::min<size_t>(quads, 0x7FFF));
            Tag(n, false, platform::kGifImage, 0, 0);
            const size_t at = m_bytes.size();
            m_bytes.resize(at + size_t(n) * 16, 0);
            const size_t take = std::min(bytes - done, size_t(n) * 16);
            std::memcpy(m_bytes.data() + at, data + done, take);
            done += take;
            quads -= n;
        }
    }
    // PACKED vertices: one tag of `count` loops over the descriptors (RGBAQ
    // 1, ST 2, UV 3, XYZF2 4, XYZ2 5 …); the caller adds count x nreg quads.
    void PackedTag(uint32_t count, uint32_t nreg, uint64_t regs, uint64_t prim) {
        Tag(count, false, platform::kGifPacked, nreg, regs, true, uint32_t(prim));
    }
    // A+D quad for use after a PackedTag with descriptor 0xE.
    void Ad(uint8_t address, uint64_t value) { Quad(value, address); }
    // Packed descriptor values.
    void PackedRgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        Quad(uint64_t(r) | uint64_t(g) << 32, uint64_t(b) | uint64_t(a) << 32);
    }
    void PackedSt(float s, float t, float q) {
        Quad(uint64_t(std::bit_cast<uint32_t>(s)) | uint64_t(std::bit_cast<uint32_t>(t)) << 32,
             std::bit_cast<uint32_t>(q));
    }
    void PackedUv(uint32_t u16, uint32_t v16) { Quad((u16 & 0x3FFF) | uint64_t(v16 & 0x3FFF) << 32, 0); }
    void PackedXyz2(uint32_t x16, uint32_t y16, uint32_t z, bool noKick = false) {
        Quad((x16 & 0xFFFF) | uint64_t(y16 & 0xFFFF) << 32, z | uint64_t(noKick) << 47);
    }
    void PackedXyzf2(uint32_t x16, uint32_t y16, uint32_t z24, uint32_t f, bool noKick = false) {
        Quad((x16 & 0xFFFF) | uint64_t(y16 & 0xFFFF) << 32,
             uint64_t(z24 & 0xFFFFFF) << 4 | uint64_t(f & 0xFF) << 36 | uint64_t(noKick) << 47);
    }
    // Marks the last tag written as the end of the packet.
    void EndPacket(size_t tagOffset) { m_bytes[tagOffset + 1] |= 0x80; }
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    void Clear() { m_bytes.clear(); }

private:
    std::vector<uint8_t> m_bytes;
};

// The packets as a recorded GIF-channel chain: CNT tags of at most 0xFFFF
// quadwords carrying them, then an END tag. Replaying it feeds every sink the
// same GIF tags and data.
inline platform::DmaRecording GifChainRecording(const std::vector<uint8_t>& packets) {
    return platform::GifPacketsAsRecording(packets);
}

}  // namespace test
