#pragma once
// Texture environments: the small GS register packet that selects a texture
// (TEX1, TEX0, the mip base registers MIPTBP1/2 and TEXA) and that drawing
// code copies into its draw lists, with the texture's layout in video memory.
//
// The packet, built once and patched in place afterwards:
//   quadword 0  DMA cnt tag (QWC = registers + 1), VIF FLUSH and DIRECT
//   quadword 1  GIF tag, PACKED, EOP, NLOOP = registers, one A+D descriptor
//   then        TEX1, TEX0, [MIPTBP1, MIPTBP2 with levels], [TEXA when the
//               format needs it]
//
// Video-memory layout (GS pages are 8 KB): level 0 takes a page group; each
// smaller level goes in the free block rows below it (wider than high) or
// the free block columns right of it (otherwise) when they are free, else in
// a new page group; the CLUT goes in free blocks or a page of its own; a
// depth buffer (rendered textures) takes a page group after everything.
#include <cstdint>

#include "gfx/BitMap.h"

// Block address of a texture that is not in video memory (the byte marker
// kNotResident / 256).
constexpr uint32_t kNotResidentBlock = kNotResident >> 8;

// What a shader asks of its textures: LCM, MMAG, MMIN, L and K come from the
// TEX1 template, TCC and TFX from the TEX0 template.
struct ShaderTexEnvAttribs {
    uint64_t tex1 = 0;
    uint64_t tex0 = 0;
};
// LCM 0, MMAG linear, MMIN linear from the nearest level, L 0, K -11.0;
// TCC 1, TFX modulate.
ShaderTexEnvAttribs DefaultTexEnvAttribs();

// Register field helpers (GS bit positions).
namespace texreg {
constexpr uint64_t Field(uint64_t v, int shift, int bits) { return (v >> shift) & ((uint64_t(1) << bits) - 1); }
constexpr uint64_t Put(uint64_t word, uint64_t v, int shift, int bits) {
    const uint64_t mask = ((uint64_t(1) << bits) - 1) << shift;
    return (word & ~mask) | ((v << shift) & mask);
}
// TEX1
constexpr int kLcm = 0, kMxl = 2, kMmag = 5, kMmin = 6, kMtba = 9, kL = 19, kK = 32;
// TEX0
constexpr int kTbp0 = 0, kTbw = 14, kPsm = 20, kTw = 26, kTh = 30, kTcc = 34, kTfx = 35, kCbp = 37, kCpsm = 51,
              kCsm = 55, kCsa = 56, kCld = 61;
}  // namespace texreg

struct TexLevelLayout {
    uint32_t pageBase = 0;     // byte offset of the level's page group
    uint32_t blockOffset = 0;  // byte offset of its first block inside that group
    uint32_t x = 0, y = 0;     // where it lies in the page (pixels)
    uint32_t tbw = 1;          // buffer width, 64-pixel units
    uint32_t Offset() const { return pageBase + blockOffset; }
};

struct TexLayout {
    uint32_t pages = 0;
    uint32_t levels = 1;  // the top level and those below it
    TexLevelLayout level[kMaxMipLevels + 1];
    uint32_t clutOffset = 0;
    uint32_t depthOffset = 0;

    // depthFormat 0xFF: none. hasClut false: no CLUT placed. levelsOnPages:
    // every level starts a page group of its own (a level drawn into must
    // be a frame buffer, whose base counts whole pages).
    static TexLayout Build(uint32_t width, uint32_t height, uint8_t psm, uint32_t levelsBelow, bool hasClut,
                           uint8_t clutFormat, uint8_t depthFormat = 0xFF, bool levelsOnPages = false);
    uint32_t Bytes() const { return pages * 8192; }
};

// Page size in pixels and block size in pixels of a format (the 32-bit
// arrangement for anything unknown).
struct GsFormatGeometry {
    uint32_t pageW, pageH, blockW, blockH;
    uint32_t BlocksAcross() const { return pageW / blockW; }
    uint32_t BlocksDown() const { return pageH / blockH; }
};
GsFormatGeometry FormatGeometry(uint8_t psm);

class TexEnv {
public:
    static constexpr uint32_t kMaxPacketQuadwords = 7;

    // Raw values: a texture of that size and format at those byte addresses
    // (kNotResident for none); clutFormat 0xFF without a CLUT.
    TexEnv(uint32_t width, uint32_t height, uint32_t texelAddress, uint8_t psm, uint32_t clutAddress,
           uint8_t clutFormat, uint32_t context);
    // Over a frame buffer drawn at run time, with levels below the top and a
    // depth buffer after everything (depthFormat 0xFF: none); not resident.
    TexEnv(uint32_t width, uint32_t height, uint8_t psm, uint32_t levelsBelow, uint8_t depthFormat);
    // Over a bitmap: its size, format, levels, CLUT and TEXA values; placed
    // at the bitmap's stored addresses.
    TexEnv(const BitMap& bitmap, const ShaderTexEnvAttribs* attribs, uint32_t context = 0);
    // Over a picture of the image-processing unit: its size and format, no
    // levels, a 16-bit colour table for the 4-bit kind, TEXA of TA0 128,
    // AEM on, TA1 64; at the image's addresses.
    TexEnv(const class IPURGBBlockImage& image, const ShaderTexEnvAttribs* attribs);
    TexEnv(const TexEnv& other) = default;
    TexEnv& operator=(const TexEnv&) = default;
    virtual ~TexEnv() = default;

    void ApplyAttribs(const ShaderTexEnvAttribs& attribs);
    // TBP0 and the levels' MIPTBP entries from a byte address; kNotResident
    // marks the texture not resident (TBP0 and the mip bases 0).
    void SetVramAddress(uint32_t byteAddress);
    // CBP from a byte address; kNotResident: none (CBP 0).
    void SetClutVramAddress(uint32_t byteAddress);

    // Copies the packet into a stream (a draw list).
    void AppendPacket(class DmaStream& stream) const;

    uint64_t Tex0() const;
    uint64_t Tex1() const;
    uint64_t Miptbp1() const;
    uint64_t Miptbp2() const;
    // 0 when the packet has no TEXA.
    uint64_t Texa() const;
    void SetTex0(uint64_t v);
    void SetTex1(uint64_t v);
    bool HasMipRegisters() const { return m_miptbp1 >= 0; }
    bool HasTexa() const { return m_texa >= 0; }
    uint32_t Registers() const { return m_registers; }
    uint32_t PacketQuadwords() const { return m_registers + 2; }
    const uint8_t* Packet() const { return m_packet; }

    bool Resident() const { return m_texelBlock != kNotResidentBlock; }
    uint32_t TexelBlockAddress() const { return m_texelBlock; }
    uint32_t ClutBlockAddress() const { return m_clutBlock; }
    const TexLayout& Layout() const { return m_layout; }
    uint32_t Context() const { return m_context; }

    uint16_t m_width = 0, m_height = 0;
    uint8_t m_psm = 0;
    uint8_t m_clutFormat = 0xFF;

protected:
    void BuildPacket(uint8_t ta0, uint8_t aem, uint8_t ta1, bool forceTexa, const ShaderTexEnvAttribs& attribs);
    void Build(uint32_t width, uint32_t height, uint8_t psm, uint32_t levelsBelow, uint8_t clutFormat,
               uint8_t depthFormat, bool levelsOnPages = false);
    uint64_t Reg(int index) const;
    void SetReg(int index, uint64_t v);

    alignas(16) uint8_t m_packet[kMaxPacketQuadwords * 16] = {};
    uint32_t m_registers = 0;
    int m_tex1 = -1, m_tex0 = -1, m_miptbp1 = -1, m_miptbp2 = -1, m_texa = -1;
    uint32_t m_texelBlock = kNotResidentBlock;
    uint32_t m_clutBlock = kNotResidentBlock;
    uint32_t m_context = 0;
    TexLayout m_layout;
};
