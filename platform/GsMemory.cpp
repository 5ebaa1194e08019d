#include "platform/GsMemory.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/ByteOrder.h"

namespace platform {
namespace {

enum class Shape : uint8_t { Unknown, Word32, Half16, Byte8, Nibble4 };

struct Format {
    Shape shape;
    uint8_t pageW, pageH;  // pixels (page width 128 needs the byte)
    uint8_t blockW, blockH;
    uint8_t blockOrder;    // 0: 32-bit order, 1: 16-bit order, 2: 16-bit "S" order
    bool depth;            // depth formats turn their block order round
};

Format FormatOf(uint8_t psm) {
    switch (psm) {
    case kPsmCt32: case kPsmCt24: case kPsmT8h: case kPsmT4hl: case kPsmT4hh:
        return {Shape::Word32, 64, 32, 8, 8, 0, false};
    case kPsmZ32: case kPsmZ24: return {Shape::Word32, 64, 32, 8, 8, 0, true};
    case kPsmCt16: return {Shape::Half16, 64, 64, 16, 8, 1, false};
    case kPsmCt16s: return {Shape::Half16, 64, 64, 16, 8, 2, false};
    case kPsmZ16: return {Shape::Half16, 64, 64, 16, 8, 1, true};
    case kPsmZ16s: return {Shape::Half16, 64, 64, 16, 8, 2, true};
    case kPsmT8: return {Shape::Byte8, 128, 64, 16, 16, 0, false};
    case kPsmT4: return {Shape::Nibble4, 128, 128, 32, 16, 1, false};
    default: return {Shape::Unknown, 0, 0, 0, 0, 0, false};
    }
}

// Block number inside a page from the block's column and row in the page.
// The 32-bit order is 8 blocks across and 4 down, the 16-bit orders 4 across
// and 8 down; the bits of column and row interleave.
uint32_t BlockInPage(uint8_t order, uint32_t bx, uint32_t by) {
    switch (order) {
    case 0: return (bx & 1) | ((by & 1) << 1) | ((bx & 2) << 1) | ((by & 2) << 2) | ((bx & 4) << 2);
    case 1: return (by & 1) | ((bx & 1) << 1) | ((by & 2) << 1) | ((bx & 2) << 2) | ((by & 4) << 2);
    default: return (by & 1) | ((bx & 1) << 1) | (by & 4) | ((by & 2) << 2) | ((bx & 2) << 3);
    }
}

// Word of a 16-word column holding the 32-bit pixel (x, y), x 0-7, y 0-1.
uint32_t ColumnWord(uint32_t x, uint32_t y) { return (x & 1) | ((y & 1) << 1) | ((x & 6) << 1); }

// 4-bit offset of pixel (x, y) inside its block (x, y inside the block).
uint32_t NibbleInBlock(Shape shape, uint32_t x, uint32_t y) {
    switch (shape) {
    case Shape::Word32: {
        const uint32_t column = y >> 1;
        return (column * 16 + ColumnWord(x, y)) * 8;
    }
    case Shape::Half16: {
        const uint32_t column = y >> 1;
        return (column * 32 + 2 * ColumnWord(x & 7, y) + ((x >> 3) & 1)) * 4;
    }
    case Shape::Byte8:
    case Shape::Nibble4: {
        // Columns of four rows; odd columns take the rows of an even column
        // two rows on, and in rows 2-3 of that pattern the two groups of four
        // pixels change places and use the next byte (or nibble) of the word.
        const uint32_t column = y >> 2;
        const uint32_t r = (y & 3) ^ ((column & 1) << 1);
        const uint32_t swap = (r & 2) << 1;
        const uint32_t word = ColumnWord((x ^ swap) & 7, r & 1);
        if (shape == Shape::Byte8) return (column * 64 + word * 4 + 2 * ((x >> 3) & 1) + (r >> 1)) * 2;
        return column * 128 + word * 8 + 2 * ((x >> 3) & 3) + (r >> 1);
    }
    default: return 0;
    }
}

}  // namespace

bool GsPsmKnown(uint8_t psm) { return FormatOf(psm).shape != Shape::Unknown; }

uint32_t GsTransferBits(uint8_t psm) {
    switch (psm) {
    case kPsmCt32: case kPsmZ32: return 32;
    case kPsmCt24: case kPsmZ24: return 24;
    case kPsmCt16: case kPsmCt16s: case kPsmZ16: case kPsmZ16s: return 16;
    case kPsmT8: case kPsmT8h: return 8;
    case kPsmT4: case kPsmT4hl: case kPsmT4hh: return 4;
    default: return 0;
    }
}

uint32_t GsBlockInPage(uint8_t psm, uint32_t column, uint32_t row) {
    const Format f = FormatOf(psm);
    if (f.shape == Shape::Unknown) return 0;
    const uint32_t block = BlockInPage(f.blockOrder, column, row);
    return f.depth ? block ^ 24 : block;
}

uint32_t GsPageWidth(uint8_t psm) { return FormatOf(psm).pageW; }
uint32_t GsPageHeight(uint8_t psm) { return FormatOf(psm).pageH; }

uint32_t GsNibbleAddress(uint8_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y) {
    const Format f = FormatOf(psm);
    // A buffer narrower than one page of its format still has one page per row.
    const uint32_t pagesAcross = std::max<uint32_t>(1, bw * 64 / f.pageW);
    const uint32_t page = (y / f.pageH) * pagesAcross + x / f.pageW;
    const uint32_t px = x % f.pageW, py = y % f.pageH;
    const uint32_t block = GsBlockInPage(psm, px / f.blockW, py / f.blockH);
    const uint32_t blockNumber = (bp + page * 32 + block) % kGsBlocks;
    uint32_t nibble = blockNumber * kGsBlockBytes * 2 + NibbleInBlock(f.shape, px % f.blockW, py % f.blockH);
    if (psm == kPsmT8h || psm == kPsmT4hl) nibble += 6;  // the top byte; its low nibble
    else if (psm == kPsmT4hh) nibble += 7;
    return nibble;
}

namespace {

uint32_t Log2(uint32_t v) {
    uint32_t n = 0;
    while ((1u << n) < v) ++n;
    return n;
}

struct PageTable {
    std::vector<uint32_t> offsets;
};

const PageTable& PageTableOf(uint8_t psm) {
    static PageTable tables[64];
    static const bool built = [] {
        for (uint32_t p = 0; p < 64; ++p) {
            if (!GsPsmKnown(static_cast<uint8_t>(p))) continue;
            const uint32_t w = GsPageWidth(static_cast<uint8_t>(p)), h = GsPageHeight(static_cast<uint8_t>(p));
            tables[p].offsets.resize(size_t(w) * h);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    tables[p].offsets[size_t(y) * w + x] = GsNibbleAddress(static_cast<uint8_t>(p), 0, w / 64, x, y);
        }
        return true;
    }();
    (void)built;
    return tables[psm & 63];
}

}  // namespace

GsBuffer::GsBuffer(uint8_t psm, uint32_t base, uint32_t bw) {
    const uint32_t w = GsPageWidth(psm), h = GsPageHeight(psm);
    table = PageTableOf(psm).offsets.data();
    wShift = Log2(w);
    hShift = Log2(h);
    pagesAcross = std::max<uint32_t>(1, bw * 64 / w);
    bp = base;
}

uint32_t GsMemory::ReadPixel(uint8_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y) const {
    const uint32_t n = GsNibbleAddress(psm, bp, bw, x, y);
    const uint8_t* p = m_bytes.get() + n / 2;
    switch (GsTransferBits(psm)) {
    case 32: return ReadU32LE(p);
    case 24: return ReadU32LE(p) & 0xFFFFFF;
    case 16: return ReadU16LE(p);
    case 8: return *p;
    default: return (n & 1) ? (*p >> 4) : (*p & 0xF);
    }
}

void GsMemory::WritePixel(uint8_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t value) {
    WriteAt(GsTransferBits(psm), GsNibbleAddress(psm, bp, bw, x, y), value);
}

void GsMemory::WriteAt(uint32_t bits, uint32_t n, uint32_t value) {
    uint8_t* p = m_bytes.get() + n / 2;
    switch (bits) {
    case 32: WriteU32LE(p, value); break;
    case 24: WriteU32LE(p, (ReadU32LE(p) & 0xFF000000u) | (value & 0xFFFFFF)); break;
    case 16: WriteU16LE(p, static_cast<uint16_t>(value)); break;
    case 8: *p = static_cast<uint8_t>(value); break;
    default:
        if (n & 1) *p = static_cast<uint8_t>((*p & 0x0F) | ((value & 0xF) << 4));
        else *p = static_cast<uint8_t>((*p & 0xF0) | (value & 0xF));
        break;
    }
}

GsMemory::GsMemory() : m_bytes(static_cast<uint8_t*>(::operator new(kGsMemoryBytes, std::align_val_t(kAlignment)))) {
    Clear();
}

void GsMemory::Free::operator()(uint8_t* p) const { ::operator delete(p, std::align_val_t(kAlignment)); }

void GsMemory::Clear() { std::memset(m_bytes.get(), 0, kGsMemoryBytes); }

}  // namespace platform
