#pragma once
// The graphics chip's 4 MiB of local memory and where each pixel of a buffer
// lives in it. Memory is 512 pages of 8 KiB; a page is 32 blocks of 256
// bytes; a block is four columns of 64 bytes. Each pixel format arranges its
// page (its width and height in pixels), the blocks inside the page and the
// pixels inside a block's columns in its own way. A buffer starts at a block
// number (base pointer) and is a whole number of pages wide (its width is
// given in units of 64 pixels); pixel (x, y) lies in the page at
// (x / page width, y / page height), and a block number past the end of
// memory wraps round, as on the chip.
//
// The 24-bit formats share the 32-bit arrangement and leave the top byte of
// each word alone; the "H" indexed formats keep their index in the top byte
// (8H) or one of the top two nibbles (4HL, 4HH) of a 32-bit arrangement.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

constexpr uint32_t kGsMemoryBytes = 4u << 20;
constexpr uint32_t kGsPageBytes = 8192;
constexpr uint32_t kGsBlockBytes = 256;
constexpr uint32_t kGsBlocks = kGsMemoryBytes / kGsBlockBytes;

// Pixel formats, in the chip's numbering.
enum GsPsm : uint8_t {
    kPsmCt32 = 0, kPsmCt24 = 1, kPsmCt16 = 2, kPsmCt16s = 10,
    kPsmT8 = 19, kPsmT4 = 20, kPsmT8h = 27, kPsmT4hl = 36, kPsmT4hh = 44,
    kPsmZ32 = 48, kPsmZ24 = 49, kPsmZ16 = 50, kPsmZ16s = 58,
};

// True for the thirteen formats above.
bool GsPsmKnown(uint8_t psm);
// Bits one pixel takes in a transfer (32, 24, 16, 8 or 4); 0 when unknown.
uint32_t GsTransferBits(uint8_t psm);
// Page size in pixels.
uint32_t GsPageWidth(uint8_t psm);
uint32_t GsPageHeight(uint8_t psm);

// The block number inside a page of the block at (column, row) of the
// page's block grid: the 32-bit arrangement (8 x 4 blocks), the 16-bit one
// (4 x 8), the 16-bit "S" one, and for the depth formats the same turned
// round. 0 for an unknown format.
uint32_t GsBlockInPage(uint8_t psm, uint32_t column, uint32_t row);

// Address of pixel (x, y) of a buffer in 4-bit units (byte address x 2, plus 1
// for a high nibble), for formats of 8 bits or more the address of the
// pixel's lowest byte. bp is the base block number, bw the width in units of
// 64 pixels. The format must be known.
uint32_t GsNibbleAddress(uint8_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y);

// Eight pixels x to x + 7 of a row, x a multiple of eight, of a buffer in
// the 32-bit arrangement (the 32- and 24-bit frame and depth formats) lie
// in one 64-byte column of a block: its sixteen words hold the row and its
// neighbour two by two (words 0, 1, 4, 5, 8, 9, 12, 13 the even row, the
// others the odd). From the byte of the row's first word there (the
// column's start, eight bytes on for the odd row), each word's place in
// bytes.
constexpr uint32_t kGsColumnRowBytes[8] = {0, 4, 16, 20, 32, 36, 48, 52};

// A buffer's pixel addressing resolved once (the rasteriser's per-pixel form
// of GsNibbleAddress): each format's page is a table of nibble offsets built
// from the layout above, so an address costs two shifts and a look-up.
struct GsBuffer {
    const uint32_t* table = nullptr;  // page height x page width offsets
    uint32_t wShift = 0, hShift = 0;  // page size as powers of two
    uint32_t pagesAcross = 1;
    uint32_t bp = 0;

    GsBuffer() = default;
    // The format must be known.
    GsBuffer(uint8_t psm, uint32_t bp, uint32_t bw);
    __attribute__((always_inline)) uint32_t Nibble(uint32_t x, uint32_t y) const {
        x &= 2047;
        y &= 2047;
        const uint32_t page = (y >> hShift) * pagesAcross + (x >> wShift);
        const uint32_t in = table[((y & ((1u << hShift) - 1)) << wShift) | (x & ((1u << wShift) - 1))];
        return (((bp + page * 32) << 9) + in) & (kGsMemoryBytes * 2 - 1);
    }
    __attribute__((always_inline)) uint32_t Byte(uint32_t x, uint32_t y) const { return Nibble(x, y) >> 1; }

    // The address in two parts, the page (counted from bp) and the offset
    // inside it, for a second buffer of the same page arrangement to share.
    struct Spot {
        uint32_t page, in;
    };
    __attribute__((always_inline)) Spot At(uint32_t x, uint32_t y) const {
        x &= 2047;
        y &= 2047;
        return {(y >> hShift) * pagesAcross + (x >> wShift),
                table[((y & ((1u << hShift) - 1)) << wShift) | (x & ((1u << wShift) - 1))]};
    }
    // The byte at a spot, the offset inside the page turned by inXor.
    __attribute__((always_inline)) uint32_t ByteAt(Spot s, uint32_t inXor = 0) const {
        return ((((bp + s.page * 32) << 9) + (s.in ^ inXor)) & (kGsMemoryBytes * 2 - 1)) >> 1;
    }
};

class GsMemory {
public:
    GsMemory();
    GsMemory(const GsMemory&) = delete;
    GsMemory& operator=(const GsMemory&) = delete;

    // The pixel's stored value: 32 bits, 24 bits (top byte 0), 16 bits, an
    // 8-bit or 4-bit index.
    uint32_t ReadPixel(uint8_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y) const;
    // Writes the bits the format owns and keeps the others.
    void WritePixel(uint8_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t value);
    // The same at a nibble address already worked out, for a format of
    // `bits` bits a pixel (GsTransferBits).
    void WriteAt(uint32_t bits, uint32_t nibble, uint32_t value);

    uint8_t* Bytes() { return m_bytes.get(); }
    const uint8_t* Bytes() const { return m_bytes.get(); }
    void Clear();

    // The bytes start on a page, so that a block's 64-byte columns are the
    // processor's cache lines (a row's eight pixels of a 32-bit block one
    // line, not two).
    static constexpr size_t kAlignment = 4096;

private:
    struct Free {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t[], Free> m_bytes;
};

}  // namespace platform
