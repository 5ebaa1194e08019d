/*
 * Plans where a texture's mip levels, palette and depth buffer lie within one block of video
 * memory, and builds the DMA packet that loads the GS texture registers. Each constructor runs
 * Build, BuildPacket and the two address setters in that order: the packet needs the layout, and
 * the setters patch registers the packet already holds. The register values live only in m_packet,
 * so the getters and setters read and write it directly.
 */
#include "gfx/TexEnv.h"

#include <cstring>

#include "core/DmaStream.h"
#include "platform/ByteOrder.h"
#include "platform/GsRegs.h"
#include "render/FrameBuffer.h"
#include "render/IPURGBBlockImage.h"

using namespace texreg;

namespace {

// FLUSH makes the VIF wait for the running VU1 program and GIF transfers before the registers
// change; DIRECT carries its quadword count in the low bits.
constexpr uint32_t kVifFlush = 0x11000000u;
constexpr uint32_t kVifDirect = 0x50000000u;
constexpr uint64_t kGifEop = uint64_t(1) << 15;
constexpr uint64_t kGifOneAd = uint64_t(1) << 60;  // NREG 1, PACKED
// The A+D descriptor: each data quadword holds a value in its low half and the register's address
// in its high half.
constexpr uint64_t kRegAd = 0xE;

uint32_t Ceil(uint32_t a, uint32_t b) { return (a + b - 1) / b; }

// Sizes that are not powers of two round up, so 640 gives 10. The cap is the 1024-texel limit of
// the GS.
uint32_t Log2Up(uint32_t v) {
    uint32_t n = 0;
    while ((1u << n) < v && n < 10) ++n;
    return n;
}

bool IsHighBits(uint8_t psm) { return psm == kPsmT8h || psm == kPsmT4hl || psm == kPsmT4hh; }

// Whether a texel format (with that CLUT format) is sampled through TEXA.
bool NeedsTexa(uint8_t psm, uint8_t clutFormat) {
    // These formats store no full alpha value, so the GS makes one from TEXA. An indexed texture
    // depends on its palette's format instead.
    if (psm == kPsmCt24 || psm == kPsmCt16 || psm == kPsmCt16s) return true;
    return (psm == kPsmT8 || psm == kPsmT4) && (clutFormat == kPsmCt16 || clutFormat == kPsmCt16s);
}

}  // namespace

ShaderTexEnvAttribs DefaultTexEnvAttribs() {
    ShaderTexEnvAttribs a;
    // K is a signed 12-bit field with 4 fraction bits: -176 is a bias of -11 levels, and the mask
    // keeps its two's complement form, 0xF50.
    a.tex1 = Put(0, 0, kLcm, 1) | Put(0, 1, kMmag, 1) | Put(0, 4, kMmin, 3) | Put(0, 0, kL, 2) |
             Put(0, uint64_t(-176) & 0xFFF, kK, 12);
    a.tex0 = Put(0, 1, kTcc, 1) | Put(0, 0, kTfx, 2);
    return a;
}

GsFormatGeometry FormatGeometry(uint8_t psm) {
    // Whatever the format, a page comes to 32 blocks of 256 bytes, 8192 bytes in all; only the
    // arrangement of the blocks differs.
    switch (psm) {
    case kPsmCt16: case kPsmCt16s: case 50: case 58: return {64, 64, 16, 8};
    case kPsmT8: return {128, 64, 16, 16};
    case kPsmT4: return {128, 128, 32, 16};
    default: return {64, 32, 8, 8};
    }
}

TexLayout TexLayout::Build(uint32_t width, uint32_t height, uint8_t psm, uint32_t levelsBelow, bool hasClut,
                           uint8_t clutFormat, uint8_t depthFormat, bool levelsOnPages) {
    TexLayout l;
    const GsFormatGeometry g = FormatGeometry(psm);
    const uint32_t bx = g.BlocksAcross(), by = g.BlocksDown();
    if (levelsBelow > kMaxMipLevels) levelsBelow = kMaxMipLevels;
    l.levels = levelsBelow + 1;

    // The page group last started and its free block rows (below the level,
    // in the group's last page row) and columns (right of it, in its last
    // page column).
    uint32_t rowsPage = 0, colsPage = 0, freeRows = 0, freeCols = 0;
    auto newGroup = [&](uint32_t w, uint32_t h) {
        // Takes whole pages and notes the unused strips at the bottom and right edges, which later
        // levels may fill. Pages run row by row, so the last page row starts (down - 1) * across
        // pages in, and the last page of the first row is across - 1 pages in.
        const uint32_t across = Ceil(w, g.pageW), down = Ceil(h, g.pageH);
        const uint32_t base = l.pages;
        l.pages += across * down;
        rowsPage = base + (down - 1) * across;
        colsPage = base + across - 1;
        freeCols = across * bx - Ceil(w, g.blockW);
        freeRows = down * by - Ceil(h, g.blockH);
        return base;
    };

    for (uint32_t k = 0; k < l.levels; ++k) {
        // A side that would shrink to 0 stays at 1 texel.
        const uint32_t w = width >> k ? width >> k : 1, h = height >> k ? height >> k : 1;
        TexLevelLayout& lv = l.level[k];
        lv.tbw = Ceil(w, 64);
        const uint32_t cols = Ceil(w, g.blockW), rows = Ceil(h, g.blockH);
        if (levelsOnPages) {
            lv.pageBase = newGroup(w, h) * 8192;
        } else if (k > 0 && w > h && rows <= freeRows && cols <= bx) {
            // A wide level goes under the earlier ones. With a 64 x 16 PSMCT32 top level in block
            // rows 0 and 1, the 32 x 8 level lands in row 2 at y 16 and the 16 x 4 level in row 3
            // at y 24.
            const uint32_t row = by - freeRows;
            lv.pageBase = rowsPage * 8192;
            lv.blockOffset = GetGsBlockOffset(psm, 0, row);
            lv.x = 0;
            lv.y = row * g.blockH;
            freeRows -= rows;
        } else if (k > 0 && w <= h && cols <= freeCols && rows <= by) {
            // A square or tall level goes to the right. After a 32 x 32 PSMCT32 top level, the 16
            // x 16 level starts at block column 4, x 32, and the 8 x 8 level at column 6, x 48.
            const uint32_t col = bx - freeCols;
            lv.pageBase = colsPage * 8192;
            lv.blockOffset = GetGsBlockOffset(psm, col, 0);
            lv.x = col * g.blockW;
            lv.y = 0;
            freeCols -= cols;
        } else {
            // Level 0, and a level that fits neither strip, start new pages; the strips of the
            // previous group are then given up.
            lv.pageBase = newGroup(w, h) * 8192;
        }
    }

    if (hasClut) {
        const bool wide = clutFormat == kPsmCt32 || clutFormat == kPsmCt24;
        // The free rows and columns are counted in texel blocks, so they serve the palette only if
        // both formats arrange blocks alike. PSMT8 has 8 x 4 blocks a page as 32-bit colour does,
        // and PSMT4 has 4 x 8 as 16-bit does; the other pairings take a page of their own.
        if (IsHighBits(psm) || (psm == kPsmT8 && !wide) || (psm == kPsmT4 && wide)) {
            l.clutOffset = l.pages++ * 8192;
        } else if (psm == kPsmT8 || psm == kPsmT4) {
            // In blocks of the CLUT's own format: a 16 x 16 32-bit CLUT is
            // 2 x 2 blocks, an 8 x 2 16-bit one a single block.
            const uint32_t need = wide ? 2 : 1;
            // Rounding down to even starts the 2 x 2 block palette on an even row or column, where
            // its four blocks are consecutive in memory: 3 free rows count as 2, so it starts at
            // row 2.
            if (wide) {
                freeRows &= ~1u;
                freeCols &= ~1u;
            }
            if (freeRows >= need) {
                l.clutOffset = rowsPage * 8192 + GetGsBlockOffset(clutFormat, 0, by - freeRows);
            } else if (freeCols >= need) {
                l.clutOffset = colsPage * 8192 + GetGsBlockOffset(clutFormat, bx - freeCols, 0);
            } else {
                l.clutOffset = l.pages++ * 8192;
            }
        }
    }

    if (depthFormat != 0xFF) {
        const GsFormatGeometry d = FormatGeometry(depthFormat);
        // Depth begins on a fresh page and is measured in its own format's pages: 128 x 128 at 32
        // bits takes 2 x 4 = 8.
        l.depthOffset = l.pages * 8192;
        l.pages += Ceil(width, d.pageW) * Ceil(height, d.pageH);
    }
    return l;
}

TexEnv::TexEnv(uint32_t width, uint32_t height, uint32_t texelAddress, uint8_t psm, uint32_t clutAddress,
               uint8_t clutFormat, uint32_t context)
    : m_context(context & 1) {
    Build(width, height, psm, 0, clutFormat, 0xFF);
    // A 24-bit texel takes its alpha from TA0, so 128, the GS value for 1.0, makes it opaque. For
    // 16-bit texels the pair 0 and 128 turns the alpha bit into clear or opaque.
    BuildPacket(psm == kPsmCt24 ? 128 : 0, 0, 128, false, DefaultTexEnvAttribs());
    SetVramAddress(texelAddress);
    SetClutVramAddress(clutAddress);
}

TexEnv::TexEnv(uint32_t width, uint32_t height, uint8_t psm, uint32_t levelsBelow, uint8_t depthFormat) {
    // The GS draws each level through a frame buffer: levels start on pages.
    Build(width, height, psm, levelsBelow, 0xFF, depthFormat, true);
    BuildPacket(psm == kPsmCt24 ? 128 : 0, 0, 128, false, DefaultTexEnvAttribs());
    // No address is known yet, so the registers hold 0 until a later SetVramAddress fills in all
    // the levels at once.
    SetVramAddress(kNotResident);
    SetClutVramAddress(kNotResident);
}

TexEnv::TexEnv(const BitMap& b, const ShaderTexEnvAttribs* attribs, uint32_t context) : m_context(context & 1) {
    Build(b.m_width, b.m_height, b.m_pixelFormat, b.m_mipLevels, b.m_clut != nullptr ? b.m_clutFormat : 0xFF, 0xFF);
    BuildPacket(b.m_ta0, (b.m_alphaFlags >> 1) & 1, b.m_ta1, false, attribs ? *attribs : DefaultTexEnvAttribs());
    SetVramAddress(b.m_vramTexelAddress);
    SetClutVramAddress(b.m_clut != nullptr ? b.m_vramClutAddress : kNotResident);
}

TexEnv::TexEnv(const IPURGBBlockImage& image, const ShaderTexEnvAttribs* attribs) {
    const bool indexed = image.m_pixelFormat == kPsmT4;
    Build(uint32_t(image.m_widthBlocks) * 16, uint32_t(image.m_heightBlocks) * 16, uint8_t(image.m_pixelFormat), 0,
          indexed ? kPsmCt16 : 0xFF, 0xFF);
    // With AEM set, a black texel whose alpha bit is clear gets alpha 0; other texels get 128 with
    // the bit clear and 64 with it set.
    BuildPacket(128, 1, 64, false, attribs ? *attribs : DefaultTexEnvAttribs());
    SetVramAddress(image.m_imageAddress);
    SetClutVramAddress(indexed ? image.m_paletteAddress : kNotResident);
}

void TexEnv::Build(uint32_t width, uint32_t height, uint8_t psm, uint32_t levelsBelow, uint8_t clutFormat,
                   uint8_t depthFormat, bool levelsOnPages) {
    m_width = static_cast<uint16_t>(width);
    m_height = static_cast<uint16_t>(height);
    m_psm = psm;
    m_clutFormat = clutFormat;
    m_layout = TexLayout::Build(width, height, psm, levelsBelow, clutFormat != 0xFF, clutFormat, depthFormat,
                                levelsOnPages);
}

// The first 32 bytes hold the DMA tag, the VIF codes and the GIF tag; each register then takes 16,
// value first.
uint64_t TexEnv::Reg(int index) const { return platform::ReadU64LE(m_packet + 32 + index * 16); }
void TexEnv::SetReg(int index, uint64_t v) { platform::WriteU64LE(m_packet + 32 + index * 16, v); }

void TexEnv::BuildPacket(uint8_t ta0, uint8_t aem, uint8_t ta1, bool forceTexa, const ShaderTexEnvAttribs& attribs) {
    std::memset(m_packet, 0, sizeof m_packet);
    const uint8_t ctx = static_cast<uint8_t>(m_context);
    int n = 0;
    auto add = [&](uint64_t reg, uint64_t value) {
        platform::WriteU64LE(m_packet + 32 + n * 16, value);
        platform::WriteU64LE(m_packet + 32 + n * 16 + 8, reg);
        return n++;
    };
    const uint32_t below = m_layout.levels - 1;
    m_tex1 = add(platform::kGsRegTex1_1 + ctx, Put(0, below, kMxl, 3));
    // CLD 1 reloads the palette each time this register is written. Width and height go in as
    // powers of two.
    uint64_t tex0 = Put(0, m_layout.level[0].tbw, kTbw, 6) | Put(0, m_psm, kPsm, 6) | Put(0, Log2Up(m_width), kTw, 4) |
                    Put(0, Log2Up(m_height), kTh, 4) | Put(0, 1, kCld, 3);
    if (m_clutFormat != 0xFF) tex0 = Put(tex0, m_clutFormat, kCpsm, 4);
    m_tex0 = add(platform::kGsRegTex0_1 + ctx, tex0);
    // -1 marks a register that this packet leaves out.
    m_miptbp1 = m_miptbp2 = m_texa = -1;
    if (below > 0) {
        m_miptbp1 = add(platform::kGsRegMiptbp1_1 + ctx, 0);
        m_miptbp2 = add(platform::kGsRegMiptbp2_1 + ctx, 0);
    }
    if (forceTexa || NeedsTexa(m_psm, m_clutFormat))
        m_texa = add(platform::kGsRegTexa, uint64_t(ta0) | (uint64_t(aem & 1) << 15) | (uint64_t(ta1) << 32));
    m_registers = static_cast<uint32_t>(n);
    // Counts the GIF tag and the registers but not the DMA tag's own quadword: two registers give
    // 3.
    const uint32_t qwc = m_registers + 1;
    platform::WriteU32LE(m_packet, kDmaTagCnt | qwc);
    platform::WriteU32LE(m_packet + 8, kVifFlush);
    platform::WriteU32LE(m_packet + 12, kVifDirect | qwc);
    platform::WriteU64LE(m_packet + 16, m_registers | kGifEop | kGifOneAd);
    platform::WriteU64LE(m_packet + 24, kRegAd);
    // Has to come after both add calls, because it finds TEX1 and TEX0 through the indices they
    // returned.
    ApplyAttribs(attribs);
}

void TexEnv::ApplyAttribs(const ShaderTexEnvAttribs& a) {
    // Only the filter and blend fields are taken over; the level count, formats and addresses
    // already in the registers are kept.
    uint64_t t1 = Tex1();
    t1 = Put(t1, Field(a.tex1, kLcm, 1), kLcm, 1);
    t1 = Put(t1, Field(a.tex1, kMmag, 1), kMmag, 1);
    t1 = Put(t1, Field(a.tex1, kMmin, 3), kMmin, 3);
    t1 = Put(t1, Field(a.tex1, kL, 2), kL, 2);
    t1 = Put(t1, Field(a.tex1, kK, 12), kK, 12);
    SetTex1(t1);
    uint64_t t0 = Tex0();
    t0 = Put(t0, Field(a.tex0, kTcc, 1), kTcc, 1);
    t0 = Put(t0, Field(a.tex0, kTfx, 2), kTfx, 2);
    SetTex0(t0);
}

void TexEnv::SetVramAddress(uint32_t byteAddress) {
    // Catches the marker itself and also an address whose 256-byte block number is the block
    // marker.
    const bool resident = byteAddress != kNotResident && (byteAddress >> 8) != kNotResidentBlock;
    m_texelBlock = resident ? byteAddress / 256 : kNotResidentBlock;
    // A marker never reaches a register: cut to 14 bits it would name live
    // video memory.
    const uint32_t base = resident ? byteAddress / 256 : 0;
    SetTex0(Put(Tex0(), base, kTbp0, 14));
    if (!HasMipRegisters()) return;
    uint64_t mip[2] = {0, 0};
    for (uint32_t k = 1; k < m_layout.levels; ++k) {
        const uint64_t bp = resident ? (byteAddress + m_layout.level[k].Offset()) / 256 : 0;
        // Each register holds three levels of 20 bits, a 14-bit block address and a 6-bit width.
        // Level 2 sits at bit 20 of the first, and level 4 at bit 0 of the second.
        const uint32_t slot = (k - 1) % 3, word = (k - 1) / 3;
        mip[word] |= (bp & 0x3FFF) << (slot * 20) | uint64_t(m_layout.level[k].tbw & 63) << (slot * 20 + 14);
    }
    SetReg(m_miptbp1, mip[0]);
    SetReg(m_miptbp2, mip[1]);
}

void TexEnv::SetClutVramAddress(uint32_t byteAddress) {
    const bool resident = byteAddress != kNotResident && (byteAddress >> 8) != kNotResidentBlock;
    // The member remembers that the palette is not resident, while the register gets block 0 in
    // place of a cut-down marker.
    m_clutBlock = resident ? byteAddress / 256 : kNotResidentBlock;
    SetTex0(Put(Tex0(), resident ? byteAddress / 256 : 0, kCbp, 14));
}

void TexEnv::AppendPacket(DmaStream& stream) const { stream.Write(m_packet, PacketQuadwords() * 16); }

uint64_t TexEnv::Tex0() const { return Reg(m_tex0); }
uint64_t TexEnv::Tex1() const { return Reg(m_tex1); }
// A register left out of the packet reads as 0, so callers need not test for it.
uint64_t TexEnv::Miptbp1() const { return m_miptbp1 >= 0 ? Reg(m_miptbp1) : 0; }
uint64_t TexEnv::Miptbp2() const { return m_miptbp2 >= 0 ? Reg(m_miptbp2) : 0; }
uint64_t TexEnv::Texa() const { return m_texa >= 0 ? Reg(m_texa) : 0; }
void TexEnv::SetTex0(uint64_t v) { SetReg(m_tex0, v); }
void TexEnv::SetTex1(uint64_t v) { SetReg(m_tex1, v); }
