#include "platform/Gs.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include <sched.h>

#include "platform/ByteOrder.h"
#include "platform/Print.h"
#include "platform/VBlank.h"

namespace platform {
namespace {

uint32_t Bits(uint64_t value, int low, int count) { return GsBits(value, low, count); }

float FloatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// TEX2 writes these fields of TEX0: PSM and the colour-table fields.
constexpr uint64_t kTex2Fields = (uint64_t(0x3F) << 20) | (~uint64_t(0) << 37);

// A frame-buffer pixel as 0xAABBGGRR.
uint32_t DisplayColour(uint8_t psm, uint32_t v) {
    switch (psm) {
    case kPsmCt32: return v;
    case kPsmCt24: return v | 0xFF000000u;
    default: {  // 16-bit: 5:5:5:1
        const uint32_t r = (v & 0x1F) << 3, g = ((v >> 5) & 0x1F) << 3, b = ((v >> 10) & 0x1F) << 3;
        const uint32_t a = (v & 0x8000) ? 0x80 : 0;
        return r | (g << 8) | (b << 16) | (a << 24);
    }
    }
}

}  // namespace

GsChip::GsChip() { Reset(); }

void GsChip::Reset() {
    m_raster.Finish();
    std::fill(std::begin(m_priv), std::end(m_priv), 0);
    std::fill(std::begin(m_regs), std::end(m_regs), 0);
    m_xfer = Transfer{};
    m_dropped = 0;
    m_reading = false;
    m_packedQ = 1.0f;
    m_clut.Reset();
    m_textures.Flush();
    m_raster.ResetQueue();
    m_raster.StateChanged();
}

void GsChip::WritePrivileged(GsPriv reg, uint64_t value) {
    if (reg == GsPriv::Csr) {
        // Event bits are cleared by writing 1; RESET clears the general state.
        uint64_t& csr = m_priv[static_cast<int>(GsPriv::Csr)];
        csr &= ~(value & (kGsCsrSignal | kGsCsrFinish));
        if (value & kGsCsrReset) {
            std::fill(std::begin(m_regs), std::end(m_regs), 0);
            m_xfer = Transfer{};
            m_reading = false;
            m_raster.ResetQueue();
            m_raster.StateChanged();
        }
        return;
    }
    m_priv[static_cast<int>(reg)] = value;
}

uint64_t GsChip::ReadPrivileged(GsPriv reg) const {
    uint64_t v = m_priv[static_cast<int>(reg)];
    if (reg == GsPriv::Csr) {
        v &= ~kGsCsrField;
        if (VBlankField()) v |= kGsCsrField;
    }
    return v;
}

// A vertex register written: the vertex with the colour, texture and fog
// registers in force goes to the rasteriser.
inline __attribute__((always_inline)) void GsChip::Vertex(uint64_t xyz, bool withFog, bool kick) {
    GsVertex* slot = m_raster.VertexSlot();
    if (slot == nullptr) return;
    GsVertex& v = *slot;
    v.x = Bits(xyz, 0, 16);
    v.y = Bits(xyz, 16, 16);
    v.z = withFog ? Bits(xyz, 32, 24) : Bits(xyz, 32, 32);
    v.f = static_cast<uint8_t>(withFog ? Bits(xyz, 56, 8) : Bits(m_regs[kGsRegFog], 56, 8));
    const uint64_t rgbaq = m_regs[kGsRegRgbaq], st = m_regs[kGsRegSt], uv = m_regs[kGsRegUv];
    v.r = static_cast<uint8_t>(Bits(rgbaq, 0, 8));
    v.g = static_cast<uint8_t>(Bits(rgbaq, 8, 8));
    v.b = static_cast<uint8_t>(Bits(rgbaq, 16, 8));
    v.a = static_cast<uint8_t>(Bits(rgbaq, 24, 8));
    v.q = FloatOf(Bits(rgbaq, 32, 32));
    v.s = FloatOf(Bits(st, 0, 32));
    v.t = FloatOf(Bits(st, 32, 32));
    v.u = Bits(uv, 0, 14);
    v.v = Bits(uv, 16, 14);
    m_raster.VertexWritten(kick);
}

void GsChip::WriteRegister(uint8_t address, uint64_t value) {
    address &= 0x7F;
    switch (address) {
    case kGsRegHwreg: {
        uint8_t bytes[8];
        WriteU64LE(bytes, value);
        ImageData(bytes, 8);
        return;
    }
    case kGsRegFinish: m_priv[static_cast<int>(GsPriv::Csr)] |= kGsCsrFinish; break;
    case kGsRegSignal: m_priv[static_cast<int>(GsPriv::Csr)] |= kGsCsrSignal; break;
    case kGsRegXyz2: case kGsRegXyzf2: case kGsRegXyz3: case kGsRegXyzf3:
        m_regs[address] = value;
        Vertex(value, address == kGsRegXyzf2 || address == kGsRegXyzf3,
               address == kGsRegXyz2 || address == kGsRegXyzf2);
        return;
    case kGsRegRgbaq: case kGsRegSt: case kGsRegUv: case kGsRegFog:
        m_regs[address] = value;
        return;
    case kGsRegPrim: m_raster.ResetQueue(); break;
    case kGsRegTex2_1: case kGsRegTex2_2: {
        const uint8_t tex0 = address == kGsRegTex2_1 ? kGsRegTex0_1 : kGsRegTex0_2;
        WriteRegister(tex0, (m_regs[tex0] & ~kTex2Fields) | (value & kTex2Fields));
        break;
    }
    case kGsRegTex0_1: case kGsRegTex0_2:
        BeforeClutLoad(value);
        m_clut.OnTex0(m_memory, value, m_regs[kGsRegTexclut]);
        break;
    case kGsRegTexflush: m_textures.Flush(); break;
    default: break;
    }
    m_regs[address] = value;
    m_raster.StateChanged();
    if (address == kGsRegTrxdir) StartTransfer(Bits(value, 0, 2));
}

void GsChip::WritePacked(uint8_t desc, uint64_t lo, uint64_t hi) { WritePackedWord(desc, lo, hi); }

inline __attribute__((always_inline)) void GsChip::WritePackedWord(uint8_t desc, uint64_t lo, uint64_t hi) {
    // The vertex registers, most of a packet's words, are written here
    // without WriteRegister's dispatch: they change no drawing state.
    switch (desc) {
    case 0x0: WriteRegister(kGsRegPrim, lo & 0x7FF); return;
    case 0x1:
        m_regs[kGsRegRgbaq] = Bits(lo, 0, 8) | (uint64_t(Bits(lo, 32, 8)) << 8) | (uint64_t(Bits(hi, 0, 8)) << 16) |
                              (uint64_t(Bits(hi, 32, 8)) << 24) | (uint64_t(std::bit_cast<uint32_t>(m_packedQ)) << 32);
        return;
    case 0x2:
        m_packedQ = FloatOf(Bits(hi, 0, 32));
        m_regs[kGsRegSt] = lo;
        return;
    case 0x3: m_regs[kGsRegUv] = Bits(lo, 0, 14) | (uint64_t(Bits(lo, 32, 14)) << 16); return;
    case 0x4: {
        const uint64_t v = Bits(lo, 0, 16) | (uint64_t(Bits(lo, 32, 16)) << 16) | (uint64_t(Bits(hi, 4, 24)) << 32) |
                           (uint64_t(Bits(hi, 36, 8)) << 56);
        const bool kick = !Bits(hi, 47, 1);
        m_regs[kick ? kGsRegXyzf2 : kGsRegXyzf3] = v;
        Vertex(v, true, kick);
        return;
    }
    case 0x5: {
        const uint64_t v = Bits(lo, 0, 16) | (uint64_t(Bits(lo, 32, 16)) << 16) | (uint64_t(Bits(hi, 0, 32)) << 32);
        const bool kick = !Bits(hi, 47, 1);
        m_regs[kick ? kGsRegXyz2 : kGsRegXyz3] = v;
        Vertex(v, false, kick);
        return;
    }
    case 0xA: WriteRegister(kGsRegFog, uint64_t(Bits(hi, 36, 8)) << 56); return;
    case 0xC: {
        const uint64_t v = Bits(lo, 0, 16) | (uint64_t(Bits(lo, 32, 16)) << 16) | (uint64_t(Bits(hi, 4, 24)) << 32) |
                           (uint64_t(Bits(hi, 36, 8)) << 56);
        WriteRegister(kGsRegXyzf3, v);
        return;
    }
    case 0xD: {
        const uint64_t v = Bits(lo, 0, 16) | (uint64_t(Bits(lo, 32, 16)) << 16) | (uint64_t(Bits(hi, 0, 32)) << 32);
        WriteRegister(kGsRegXyz3, v);
        return;
    }
    case 0xE: WriteRegister(static_cast<uint8_t>(hi & 0xFF), lo); return;
    case 0xF: return;
    default: WriteRegister(desc, lo); return;  // TEX0, CLAMP: the whole word
    }
}

void GsChip::StartTransfer(uint32_t dir) {
    m_xfer = Transfer{};
    m_reading = false;
    if (dir == 2) {
        m_raster.Finish();
        LocalToLocal();
        return;
    }
    if (dir == 3) return;
    const uint64_t buf = m_regs[kGsRegBitbltbuf], pos = m_regs[kGsRegTrxpos], reg = m_regs[kGsRegTrxreg];
    Transfer& t = m_xfer;
    // Host to local writes the destination; local to host reads the source.
    const bool read = dir == 1;
    t.psm = static_cast<uint8_t>(read ? Bits(buf, 24, 6) : Bits(buf, 56, 6));
    t.bp = read ? Bits(buf, 0, 14) : Bits(buf, 32, 14);
    t.bw = read ? Bits(buf, 16, 6) : Bits(buf, 48, 6);
    t.x0 = read ? Bits(pos, 0, 11) : Bits(pos, 32, 11);
    t.y0 = read ? Bits(pos, 16, 11) : Bits(pos, 48, 11);
    t.w = Bits(reg, 0, 12);
    t.h = Bits(reg, 32, 12);
    t.bits = GsTransferBits(t.psm);
    if (t.bits == 0) {
        Printf("GS: transfer in unknown pixel format %u ignored\n", t.psm);
        return;
    }
    if (!read) t.buffer = GsBuffer(t.psm, t.bp, t.bw);
    t.active = t.w > 0 && t.h > 0;
    m_reading = read;
    // The drawing threads finish what may touch the rectangle first.
    const GsBuffer b = read ? GsBuffer(t.psm, t.bp, t.bw) : t.buffer;
    const uint32_t rowBlocks = b.pagesAcross * 32;
    const uint32_t pageW = 1u << b.wShift;
    t.firstBlock = b.bp + (t.y0 >> b.hShift) * rowBlocks;
    t.lastBlock = b.bp + ((t.y0 + t.h - 1) >> b.hShift) * rowBlocks + rowBlocks - 1;
    t.inside = t.x0 + t.w <= b.pagesAcross * pageW && t.y0 + t.h <= 2048 && t.lastBlock < kGsBlocks;
    if (t.active) BeforeTransfer();
}

void GsChip::BeforeTransfer() const {
    if (m_xfer.inside) m_raster.BeforeAccess(m_xfer.firstBlock, m_xfer.lastBlock);
    else m_raster.Finish();
}

void GsChip::BeforeClutLoad(uint64_t tex0) const {
    if (!GsPsmIndexed(static_cast<uint8_t>(Bits(tex0, 20, 6)))) return;
    const uint32_t cld = Bits(tex0, 61, 3);
    if (cld == 0 || cld > 5) return;
    // CSM1's table lies in one page from CBP; CSM2's row may lie anywhere.
    const uint32_t cbp = Bits(tex0, 37, 14);
    if (Bits(tex0, 55, 1) != 0 || cbp + 32 > kGsBlocks) m_raster.Finish();
    else m_raster.BeforeAccess(cbp, cbp + 31);
}

void GsChip::LocalToLocal() {
    const uint64_t buf = m_regs[kGsRegBitbltbuf], pos = m_regs[kGsRegTrxpos], reg = m_regs[kGsRegTrxreg];
    const uint8_t spsm = static_cast<uint8_t>(Bits(buf, 24, 6)), dpsm = static_cast<uint8_t>(Bits(buf, 56, 6));
    if (!GsPsmKnown(spsm) || !GsPsmKnown(dpsm)) {
        Printf("GS: local copy between pixel formats %u and %u ignored\n", spsm, dpsm);
        return;
    }
    const uint32_t sbp = Bits(buf, 0, 14), sbw = Bits(buf, 16, 6), dbp = Bits(buf, 32, 14), dbw = Bits(buf, 48, 6);
    const uint32_t sx = Bits(pos, 0, 11), sy = Bits(pos, 16, 11), dx = Bits(pos, 32, 11), dy = Bits(pos, 48, 11);
    const uint32_t w = Bits(reg, 0, 12), h = Bits(reg, 32, 12);
    m_textures.Flush();
    m_raster.StateChanged();
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            m_memory.WritePixel(dpsm, dbp, dbw, (dx + x) & 2047, (dy + y) & 2047,
                                m_memory.ReadPixel(spsm, sbp, sbw, (sx + x) & 2047, (sy + y) & 2047));
}

void GsChip::PutPixel(uint32_t value) {
    Transfer& t = m_xfer;
    // The buffer's page table gives the address GsNibbleAddress would.
    m_memory.WriteAt(t.bits, t.buffer.Nibble(t.x0 + t.x, t.y0 + t.y), value);
    if (++t.x == t.w) {
        t.x = 0;
        if (++t.y == t.h) t.active = false;
    }
}

uint32_t GsChip::GetPixel() {
    Transfer& t = m_xfer;
    const uint32_t v = m_memory.ReadPixel(t.psm, t.bp, t.bw, (t.x0 + t.x) & 2047, (t.y0 + t.y) & 2047);
    if (++t.x == t.w) {
        t.x = 0;
        if (++t.y == t.h) t.active = false;
    }
    return v;
}

uint32_t GsChip::ReadImage(uint8_t* out, uint32_t bytes) {
    Transfer& t = m_xfer;
    if (t.active && m_reading) BeforeTransfer();
    uint32_t i = 0;
    while (i < bytes && t.active && m_reading) {
        if (t.bits == 4) {
            uint32_t b = GetPixel();
            if (t.active) b |= GetPixel() << 4;
            out[i++] = static_cast<uint8_t>(b);
            continue;
        }
        const uint32_t v = GetPixel();
        for (uint32_t k = 0; k < t.bits / 8 && i < bytes; ++k) out[i++] = static_cast<uint8_t>(v >> (8 * k));
    }
    return i;
}

void GsChip::ImageData(const uint8_t* data, uint32_t bytes) {
    Transfer& t = m_xfer;
    uint32_t i = 0;
    if (t.active && !m_reading) BeforeTransfer();
    if (t.active && !m_reading && !m_textures.Empty()) {
        // Only the texels decoded from the blocks the transfer writes go
        // stale: a frame uploads into a few places many times, and the
        // others' texels (the pitch's, the stadium's) stay good. The blocks
        // are counted in whole rows of pages; a rectangle that wraps round
        // the buffer or memory drops them all.
        if (!t.inside) {
            m_textures.Flush();
            m_raster.StateChanged();
        } else if (m_textures.Invalidate(t.firstBlock, t.lastBlock)) {
            m_raster.StateChanged();
        }
    }
    if (m_reading) {
        m_dropped += bytes;
        return;
    }
    // n whole pixels of the row, packed as the transfer takes them: what
    // PutPixel would write one by one.
    auto putRow = [&t, this](const uint8_t* from, uint32_t n) {
        uint8_t* mem = m_memory.Bytes();
        const uint32_t y = (t.y0 + t.y) & 2047, x = t.x0 + t.x;
        // The row's pixels a page's stretch at a time: within a page only
        // the offsets from its table row differ (the buffer's Nibble, worked
        // once a stretch).
        const GsBuffer& b = t.buffer;
        const uint32_t wMask = (1u << b.wShift) - 1;
        const uint32_t rowPage = (y >> b.hShift) * b.pagesAcross;
        const uint32_t* rowTable = b.table + ((y & ((1u << b.hShift) - 1)) << b.wShift);
        auto each = [&](auto put) __attribute__((always_inline)) {
            for (uint32_t k = 0; k < n;) {
                const uint32_t xk = (x + k) & 2047;
                const uint32_t base = (b.bp + (rowPage + (xk >> b.wShift)) * 32) << 9;
                const uint32_t* in = rowTable + (xk & wMask);
                const uint32_t end = k + std::min(n - k, wMask + 1 - (xk & wMask));
                for (; k < end; ++k, ++in) put((base + *in) & (kGsMemoryBytes * 2 - 1), k);
            }
        };
        switch (t.bits) {
        case 32:
            each([&](uint32_t nibble, uint32_t k) { WriteU32LE(mem + (nibble >> 1), ReadU32LE(from + 4 * k)); });
            break;
        case 24:
            each([&](uint32_t nibble, uint32_t k) {
                uint8_t* p = mem + (nibble >> 1);
                const uint8_t* d = from + 3 * k;
                WriteU32LE(p, (ReadU32LE(p) & 0xFF000000u) | uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16);
            });
            break;
        case 16:
            each([&](uint32_t nibble, uint32_t k) { WriteU16LE(mem + (nibble >> 1), ReadU16LE(from + 2 * k)); });
            break;
        case 8: each([&](uint32_t nibble, uint32_t k) { mem[nibble >> 1] = from[k]; }); break;
        default:
            // 4 bits: n pixels from n / 2 bytes, the low nibble first.
            each([&](uint32_t nibble, uint32_t k) {
                uint8_t& m = mem[nibble >> 1];
                const uint32_t v = (from[k >> 1] >> (4 * (k & 1))) & 0xF;
                m = (nibble & 1) ? uint8_t((m & 0x0F) | (v << 4)) : uint8_t((m & 0xF0) | v);
            });
            break;
        }
        t.x += n;
        if (t.x == t.w) {
            t.x = 0;
            if (++t.y == t.h) t.active = false;
        }
    };
    while (i < bytes && t.active) {
        if (t.bits == 4) {
            // Whole bytes of the row's pixels; a byte split between two rows
            // goes pixel by pixel.
            const uint32_t n = std::min(bytes - i, (t.w - t.x) / 2);
            if (n > 0) {
                putRow(data + i, 2 * n);
                i += n;
                continue;
            }
            const uint8_t b = data[i++];
            PutPixel(b & 0xF);
            if (t.active) PutPixel(b >> 4);
            continue;
        }
        if (t.pendingBytes == 0) {
            // The whole pixels left in this row go straight in: a texture
            // upload is mostly whole rows, and byte by byte each pixel cost
            // a gathering loop and a call.
            const uint32_t size = t.bits / 8;
            const uint32_t n = std::min((bytes - i) / size, t.w - t.x);
            if (n > 0) {
                putRow(data + i, n);
                i += n * size;
                continue;
            }
        }
        t.pending[t.pendingBytes++] = data[i++];
        if (t.pendingBytes * 8 < t.bits) continue;
        uint32_t v = 0;
        for (uint32_t k = 0; k < t.pendingBytes; ++k) v |= uint32_t(t.pending[k]) << (8 * k);
        t.pendingBytes = 0;
        PutPixel(v);
    }
    m_dropped += bytes - i;
}

uint32_t GsChip::RasterHeight() const { return CurrentDisplayMode().mode == 2 ? 448 : 512; }

namespace {

// A read circuit's registers, decoded once a frame: its display area in
// raster clocks and lines, its magnification and the frame buffer it shows,
// with the buffer's addressing and the buffer column under each raster
// column worked out once.
struct DisplayCircuit {
    bool shown = false;  // off, or a format the display does not read
    uint32_t dx = 0, dy = 0, dw = 0, dh = 0, magh = 1, magv = 1;
    uint8_t psm = 0;
    uint32_t fbx = 0, fby = 0, bp = 0, bw = 0;
    GsBuffer buffer;
    // The raster columns inside the area (clocks rise along a line, so they
    // run on from `first` to `last`; none when first > last) and the
    // buffer's column under each.
    uint32_t first = 1, last = 0;
    uint32_t column[kGsRasterWidth] = {};

    DisplayCircuit(bool enabled, uint64_t fb, uint64_t disp) {
        psm = static_cast<uint8_t>(Bits(fb, 15, 5));
        shown = enabled && (psm == kPsmCt32 || psm == kPsmCt24 || psm == kPsmCt16 || psm == kPsmCt16s);
        dx = Bits(disp, 0, 12), dy = Bits(disp, 12, 11);
        magh = Bits(disp, 23, 4) + 1, magv = Bits(disp, 27, 2) + 1;
        dw = Bits(disp, 32, 12), dh = Bits(disp, 44, 11);
        fbx = Bits(fb, 32, 11), fby = Bits(fb, 43, 11);
        bp = Bits(fb, 0, 9) * 32, bw = Bits(fb, 9, 6);
        if (!shown) return;
        buffer = GsBuffer(psm, bp, bw);
        for (uint32_t col = 0; col < kGsRasterWidth; ++col) {
            const uint32_t clock = kGsDisplayOriginX + col * kGsClocksPerColumn;
            if (clock < dx || clock - dx > dw) continue;
            if (first > last) first = col;
            last = col;
            column[col] = (fbx + (clock - dx) / magh) & 2047;
        }
    }
    // The frame buffer's row shown on a raster line; false outside the area.
    bool Row(uint32_t line, uint32_t& y) const {
        if (!shown || line < dy || line - dy > dh) return false;
        y = (fby + (line - dy) / magv) & 2047;
        return true;
    }
    // Row y's colours at the raster columns inside the area into
    // colours[column], as 0xAABBGGRR; the others are left as they are.
    void ReadRow(const uint8_t* bytes, uint32_t y, uint32_t* colours) const {
        if (first > last) return;
        switch (psm) {
        case kPsmCt32:
            for (uint32_t col = first; col <= last; ++col) colours[col] = ReadU32LE(bytes + buffer.Byte(column[col], y));
            break;
        case kPsmCt24:
            for (uint32_t col = first; col <= last; ++col)
                colours[col] = ReadU32LE(bytes + buffer.Byte(column[col], y)) | 0xFF000000u;
            break;
        default:
            for (uint32_t col = first; col <= last; ++col)
                colours[col] = DisplayColour(psm, ReadU16LE(bytes + buffer.Byte(column[col], y)));
            break;
        }
    }
};

}  // namespace

void GsChip::ReadDisplay(RgbaImage& out) const {
    m_raster.Finish();
    const uint64_t pmode = m_priv[static_cast<int>(GsPriv::Pmode)];
    const bool en1 = pmode & 1, en2 = (pmode >> 1) & 1, mmod = (pmode >> 5) & 1, slbg = (pmode >> 7) & 1;
    const uint32_t alp = Bits(pmode, 8, 8);
    const uint32_t bg = static_cast<uint32_t>(m_priv[static_cast<int>(GsPriv::Bgcolor)] & 0xFFFFFF);
    // The registers are decoded once, not for each of the frame's pixels,
    // and each circuit's row is read on its own: a window copies the
    // displayed frame at its blanks.
    const DisplayCircuit front(en1, m_priv[static_cast<int>(GsPriv::Dispfb1)], m_priv[static_cast<int>(GsPriv::Display1)]);
    const DisplayCircuit back(!slbg && en2, m_priv[static_cast<int>(GsPriv::Dispfb2)],
                              m_priv[static_cast<int>(GsPriv::Display2)]);
    const uint8_t* bytes = m_memory.Bytes();
    out.width = kGsRasterWidth;
    out.height = RasterHeight();
    out.pixels.resize(size_t(out.width) * out.height * 4);
    uint32_t under[kGsRasterWidth], over[kGsRasterWidth];
    for (uint32_t row = 0; row < out.height; ++row) {
        const uint32_t line = kGsDisplayOriginY + row;
        uint32_t frontY = 0, backY = 0;
        const bool frontRow = front.Row(line, frontY), backRow = back.Row(line, backY);
        std::fill(std::begin(under), std::end(under), bg);
        if (backRow) back.ReadRow(bytes, backY, under);
        uint32_t overFirst = 1, overLast = 0;
        if (frontRow) {
            front.ReadRow(bytes, frontY, over);
            overFirst = front.first;
            overLast = front.last;
        }
        uint8_t* p = &out.pixels[size_t(row) * out.width * 4];
        for (uint32_t col = 0; col < out.width; ++col, p += 4) {
            uint32_t result = under[col];
            if (col >= overFirst && col <= overLast) {
                const uint32_t c = over[col];
                const uint32_t a = mmod ? alp : (c >> 24);
                // Alpha 255 and 0 give one side exactly: (c * 255 + 127) / 255 is c.
                if (a == 255) {
                    result = c;
                } else if (a != 0) {
                    const uint32_t u = result;
                    result = 0;
                    for (int k = 0; k < 3; ++k) {
                        const uint32_t f = (c >> (8 * k)) & 0xFF, b = (u >> (8 * k)) & 0xFF;
                        result |= ((f * a + b * (255 - a) + 127) / 255) << (8 * k);
                    }
                }
            }
            p[0] = static_cast<uint8_t>(result);
            p[1] = static_cast<uint8_t>(result >> 8);
            p[2] = static_cast<uint8_t>(result >> 16);
            p[3] = 0xFF;
        }
    }
}

GsChip& Gs() {
    static GsChip chip;
    return chip;
}

void GsDmaSink::GifTag(int, const GifTagInfo& tag) {
    if (tag.pre && tag.format == kGifPacked) m_chip.WriteRegister(kGsRegPrim, tag.prim);
}

void GsDmaSink::GifData(int, const GifTagInfo& tag, uint32_t offset, const uint8_t* data, uint32_t bytes) {
    if (tag.format >= kGifImage) {
        m_chip.ImageData(data, bytes);
        return;
    }
    const uint32_t unit = tag.format == kGifPacked ? 16 : 8;
    const uint32_t total = tag.nloop * tag.nreg;
    // The register of each word follows on from the offset's without a
    // division per word.
    const uint32_t n = offset / unit;
    if (n >= total) return;  // REGLIST padding
    uint32_t reg = n % tag.nreg;
    // The words of the tag's loops that this piece holds, and the register
    // of each place in a loop, worked out once.
    const uint32_t words = std::min(bytes / unit, total - n);
    uint8_t descs[16];
    for (uint32_t i = 0; i < 16; ++i) descs[i] = tag.Reg(i);
    const uint32_t nreg = tag.nreg;
    if (unit == 16) {
        for (uint32_t w = 0; w < words; ++w, data += 16) {
            const uint8_t desc = descs[reg];
            if (++reg == nreg) reg = 0;
            m_chip.WritePackedWord(desc, ReadU64LE(data), ReadU64LE(data + 8));
        }
        return;
    }
    for (uint32_t w = 0; w < words; ++w, data += 8) {
        const uint8_t desc = descs[reg];
        if (++reg == nreg) reg = 0;
        if (desc <= 0xD && desc != 0xB) m_chip.WriteRegister(desc, ReadU64LE(data));
    }
}

int GsDefaultDrawThreads() {
    if (const char* text = std::getenv("FOOTBALL_DRAW_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && n >= 0 && n <= 16) return int(n);
        Printf("FOOTBALL_DRAW_THREADS=%s is not a count from 0 to 16; the default is used\n", text);
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(cpus - 1, 0, 4);
}

GsDmaSink& GsSink() {
    static GsDmaSink sink(Gs());
    return sink;
}

}  // namespace platform
