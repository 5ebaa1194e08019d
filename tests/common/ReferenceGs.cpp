/*
 * Models the Graphics Synthesizer in plain software: it takes GIF packets, keeps the registers and
 * 4 MB of local memory, and draws pixel by pixel with integer coverage tests. GifTag and GifData
 * turn packets into WriteRegister calls or raw image bytes; a vertex register write completes the
 * pending vertex, and a full queue goes to a rasteriser that hands fragments to Pixel. Pixel, the
 * transfers, the CLUT load and the read-back reach memory through ReadPixel and WritePixel, which
 * share one address function. Drawing reads the registers when a vertex completes a primitive, so
 * state has to be written before that vertex.
 */
#include "tests/common/ReferenceGs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/ByteOrder.h"

namespace test {

namespace {

// ---------------------------------------------------------------------------
// Local memory arrangement. Memory is 16384 blocks of 256 bytes; 32 blocks
// make a page. Each format has a page size in pixels, a block size in pixels,
// an order of the 32 blocks inside the page and an order of the pixels inside
// a block (four columns, each 64 bytes).

enum Psm : uint8_t {
    // The two 0x30 bits together mark the depth formats, which lets Pixel rebuild a depth format
    // from the four bits its register holds.
    kCt32 = 0x00, kCt24 = 0x01, kCt16 = 0x02, kCt16s = 0x0A, kT8 = 0x13, kT4 = 0x14, kT8h = 0x1B, kT4hl = 0x24,
    kT4hh = 0x2C, kZ32 = 0x30, kZ24 = 0x31, kZ16 = 0x32, kZ16s = 0x3A,
};

// 16384 blocks of 256 bytes make 4 MB; block numbers wrap at this count, so a buffer that runs
// past the end goes on at block 0.
constexpr uint32_t kBlocks = 16384;

// Block order inside a page, [block row][block column].
constexpr uint8_t kBlocks32[4][8] = {
    {0, 1, 4, 5, 16, 17, 20, 21},
    {2, 3, 6, 7, 18, 19, 22, 23},
    {8, 9, 12, 13, 24, 25, 28, 29},
    {10, 11, 14, 15, 26, 27, 30, 31},
};
// Eight rows of four, because a 64 x 64 page holds 16 x 8 blocks. The 4-bit format uses the table
// too: 32 x 16 blocks in a 128 x 128 page give the same 4 x 8 grid.
constexpr uint8_t kBlocks16[8][4] = {
    {0, 2, 8, 10}, {1, 3, 9, 11}, {4, 6, 12, 14}, {5, 7, 13, 15},
    {16, 18, 24, 26}, {17, 19, 25, 27}, {20, 22, 28, 30}, {21, 23, 29, 31},
};
// The same grid for the S formats, with rows 2 and 3 starting at block 8 where the plain 16-bit
// order starts them at 4, so a buffer written in one format reads scrambled in the other.
constexpr uint8_t kBlocks16s[8][4] = {
    {0, 2, 16, 18}, {1, 3, 17, 19}, {8, 10, 24, 26}, {9, 11, 25, 27},
    {4, 6, 20, 22}, {5, 7, 21, 23}, {12, 14, 28, 30}, {13, 15, 29, 31},
};

// Pixel order inside one column: a 32-bit column is 8 x 2 words, a 16-bit one
// 16 x 2 halfwords, an 8-bit one 16 x 4 bytes, a 4-bit one 32 x 4 nibbles.
constexpr uint8_t kColumn32[2][8] = {
    {0, 1, 4, 5, 8, 9, 12, 13},
    {2, 3, 6, 7, 10, 11, 14, 15},
};
// Entries count halfwords from the column's start, 0 to 31.
constexpr uint8_t kColumn16[2][16] = {
    {0, 2, 8, 10, 16, 18, 24, 26, 1, 3, 9, 11, 17, 19, 25, 27},
    {4, 6, 12, 14, 20, 22, 28, 30, 5, 7, 13, 15, 21, 23, 29, 31},
};
// Entries count bytes, 0 to 63. These four rows are those of an even column;
// ReferenceNibbleAddress swaps the row pairs for an odd one.
constexpr uint8_t kColumn8[4][16] = {
    {0, 4, 16, 20, 32, 36, 48, 52, 2, 6, 18, 22, 34, 38, 50, 54},
    {8, 12, 24, 28, 40, 44, 56, 60, 10, 14, 26, 30, 42, 46, 58, 62},
    {33, 37, 49, 53, 1, 5, 17, 21, 35, 39, 51, 55, 3, 7, 19, 23},
    {41, 45, 57, 61, 9, 13, 25, 29, 43, 47, 59, 63, 11, 15, 27, 31},
};
// Entries count nibbles, 0 to 127, so they need no scaling when the address is formed.
constexpr uint8_t kColumn4[4][32] = {
    {0, 8, 32, 40, 64, 72, 96, 104, 2, 10, 34, 42, 66, 74, 98, 106,
     4, 12, 36, 44, 68, 76, 100, 108, 6, 14, 38, 46, 70, 78, 102, 110},
    {16, 24, 48, 56, 80, 88, 112, 120, 18, 26, 50, 58, 82, 90, 114, 122,
     20, 28, 52, 60, 84, 92, 116, 124, 22, 30, 54, 62, 86, 94, 118, 126},
    {65, 73, 97, 105, 1, 9, 33, 41, 67, 75, 99, 107, 3, 11, 35, 43,
     69, 77, 101, 109, 5, 13, 37, 45, 71, 79, 103, 111, 7, 15, 39, 47},
    {81, 89, 113, 121, 17, 25, 49, 57, 83, 91, 115, 123, 19, 27, 51, 59,
     85, 93, 117, 125, 21, 29, 53, 61, 87, 95, 119, 127, 23, 31, 55, 63},
};

// Both bits must be set: kT8h (0x1B) has only 0x10 of them and kT4hl (0x24) only 0x20, so neither
// passes as a depth format.
bool IsZ(uint8_t psm) { return (psm & 0x30) == 0x30; }

// Bits a pixel takes in memory's arrangement: 32 (with 24 and the H
// formats), 16, 8 or 4.
int Layout(uint8_t psm) {
    // Pixel and ReadRgba also use this result, to choose between 8-bit and 5-bit colour channels.
    switch (psm) {
    case kCt16: case kCt16s: case kZ16: case kZ16s: return 16;
    case kT8: return 8;
    case kT4: return 4;
    default: return 32;
    }
}

// Bits one pixel takes in a transfer.
uint32_t TransferBits(uint8_t psm) {
    // This differs from Layout where a format shares a 32-bit word: a kT8h pixel sits in a word of
    // its own in memory but travels as 8 bits, and a 24-bit one travels as three bytes with no
    // padding.
    switch (psm) {
    case kCt32: case kZ32: return 32;
    case kCt24: case kZ24: return 24;
    case kCt16: case kCt16s: case kZ16: case kZ16s: return 16;
    case kT8: case kT8h: return 8;
    case kT4: case kT4hl: case kT4hh: return 4;
    default: return 32;
    }
}

}  // namespace

// Finds page, then block, then place in the block, and returns the result in nibbles so that 4-bit
// pixels have addresses too; callers halve it for the byte. For kCt32 with bp 0, bw 10, x 70, y
// 40: page 1 * 10 + 1 = 11, block row 1 and column 0 give block 2, so block 11 * 32 + 2 = 354;
// pixel (6, 0) is word 12, and the address is 354 * 512 + 96 = 181344, byte 90672.
uint32_t ReferenceNibbleAddress(uint8_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y) {
    const int layout = Layout(psm);
    uint32_t pageW, pageH, blockW, blockH, pagesAcross;
    switch (layout) {
    case 16: pageW = 64; pageH = 64; blockW = 16; blockH = 8; pagesAcross = bw; break;
    // The buffer width counts units of 64 pixels, so pages 128 pixels wide need half as many
    // across.
    case 8: pageW = 128; pageH = 64; blockW = 16; blockH = 16; pagesAcross = bw / 2; break;
    case 4: pageW = 128; pageH = 128; blockW = 32; blockH = 16; pagesAcross = bw / 2; break;
    default: pageW = 64; pageH = 32; blockW = 8; blockH = 8; pagesAcross = bw; break;
    }
    // Nothing limits x to the buffer's width: an x beyond it lands in the page that starts the
    // next page row.
    const uint32_t page = (y / pageH) * pagesAcross + x / pageW;
    const uint32_t bx = (x % pageW) / blockW, by = (y % pageH) / blockH;
    uint32_t blockInPage;
    // An 8-bit page of 128 x 64 holds 16 x 16 blocks, the same 8 x 4 grid as a 32-bit page, so the
    // two share a table.
    if (layout == 32 || layout == 8) blockInPage = kBlocks32[by][bx];
    else if (psm == kCt16s || psm == kZ16s) blockInPage = kBlocks16s[by][bx];
    else blockInPage = kBlocks16[by][bx];
    // The XOR flips bits 3 and 4: blocks 0 to 7 trade places with 24 to 31, and 8 to 15 with 16 to
    // 23.
    if (IsZ(psm)) blockInPage ^= 24;  // depth buffers take the page's blocks in a mirrored order
    const uint32_t block = (bp + page * 32 + blockInPage) % kBlocks;

    // Pixel inside the block: four columns stacked downwards.
    const uint32_t px = x % blockW, py = y % blockH;
    uint32_t nibble;
    switch (layout) {
    case 16: {
        // A 16-bit column is two pixel rows holding 32 halfwords; the factor 4 turns halfwords
        // into nibbles.
        const uint32_t column = py / 2;
        nibble = (column * 32 + kColumn16[py % 2][px]) * 4;
        break;
    }
    case 8: {
        // Odd columns take the column's row pairs the other way round.
        const uint32_t column = py / 4;
        // For py = 4 the column is 1 and the row 0 ^ 2 = 2, so px = 0 takes entry 33: byte 64 + 33
        // = 97 of the block, nibble 194.
        const uint32_t row = (py % 4) ^ ((column & 1) ? 2 : 0);
        nibble = (column * 64 + kColumn8[row][px]) * 2;
        break;
    }
    case 4: {
        const uint32_t column = py / 4;
        const uint32_t row = (py % 4) ^ ((column & 1) ? 2 : 0);
        nibble = column * 128 + kColumn4[row][px];
        break;
    }
    default: {
        const uint32_t column = py / 2;
        // A column holds 16 words of 8 nibbles. A 24-bit pixel gets the address of its whole word.
        nibble = (column * 16 + kColumn32[py % 2][px]) * 8;
        // The H formats live in the word's top byte, which 24-bit colour leaves free: nibble 6
        // begins at bit 24 and nibble 7 at bit 28.
        if (psm == kT8h) nibble += 6;
        else if (psm == kT4hl) nibble += 6;
        else if (psm == kT4hh) nibble += 7;
        break;
    }
    }
    // A block of 256 bytes is 512 nibbles.
    return block * 512 + nibble;
}

ReferenceGs::ReferenceGs() : m_mem(kMemoryBytes, 0) {
    // Without this bit Attributes would take the drawing flags from register 0x1B, which starts at
    // zero here, until the first write to 0x1A.
    m_regs[0x1A] = 1;  // PRMODECONT: attributes from PRIM
}

// Returns the raw stored bits, with no widening of channels; Decode, Pixel and ReadRgba interpret
// them. Coordinates wrap at 2048.
uint32_t ReferenceGs::ReadPixel(uint8_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y) const {
    const uint32_t a = ReferenceNibbleAddress(psm, bp, bw, x % 2048, y % 2048);
    const uint8_t* p = &m_mem[a / 2];
    switch (psm) {
    case kCt32: case kZ32: return platform::ReadU32LE(p);
    case kCt24: case kZ24: return platform::ReadU32LE(p) & 0xFFFFFF;
    case kCt16: case kCt16s: case kZ16: case kZ16s: return platform::ReadU16LE(p);
    case kT8: case kT8h: return *p;
    // An odd nibble address is the high half of its byte.
    default: return (a & 1) ? (*p >> 4) : (*p & 0xF);
    }
}

// The counterpart of ReadPixel: it uses the same address function and the same wrap at 2048, and
// drops the bits of value that the format has no room for.
void ReferenceGs::WritePixel(uint8_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t value) {
    const uint32_t a = ReferenceNibbleAddress(psm, bp, bw, x % 2048, y % 2048);
    uint8_t* p = &m_mem[a / 2];
    switch (psm) {
    case kCt32: case kZ32: platform::WriteU32LE(p, value); break;
    // The word's top byte is kept, because an 8-bit or 4-bit H texture may be stored there beside
    // the 24-bit pixels.
    case kCt24: case kZ24: platform::WriteU32LE(p, (platform::ReadU32LE(p) & 0xFF000000u) | (value & 0xFFFFFF)); break;
    case kCt16: case kCt16s: case kZ16: case kZ16s: platform::WriteU16LE(p, uint16_t(value)); break;
    // For kT8h the address already points at the word's fourth byte, so a plain byte write leaves
    // the colour beneath it alone.
    case kT8: case kT8h: *p = uint8_t(value); break;
    default:
        // The neighbouring pixel shares this byte and has to survive the write.
        if (a & 1) *p = uint8_t((*p & 0x0F) | (value & 0xF) << 4);
        else *p = uint8_t((*p & 0xF0) | (value & 0xF));
        break;
    }
}

// ---------------------------------------------------------------------------
// GIF packets.

void ReferenceGs::GifTag(int, const platform::GifTagInfo& tag) {
    // A packed colour takes its Q from the last packed ST; with none yet under this tag it gets 1.
    m_packedQ = 1.0f;
    // The tag's own PRIM goes through WriteRegister, so it also empties the vertex queue, as a
    // PRIM in the data would.
    if (tag.pre && tag.format == platform::kGifPacked) WriteRegister(0x00, tag.prim);
}

// The byte offset keeps the register cycle in step when a tag's data arrives in several pieces.
// Only whole quadwords are taken in the register formats; image data may have any length.
void ReferenceGs::GifData(int, const platform::GifTagInfo& tag, uint32_t offset, const uint8_t* data,
                          uint32_t bytes) {
    if (tag.format >= platform::kGifImage) {
        ImageData(data, bytes);
        return;
    }
    for (uint32_t at = 0; at + 16 <= bytes; at += 16) {
        const uint64_t lo = platform::ReadU64LE(data + at), hi = platform::ReadU64LE(data + at + 8);
        const uint32_t quad = (offset + at) / 16;
        if (tag.format == platform::kGifPacked) {
            // The descriptors repeat every nreg quadwords: with three registers, quadword 4 uses
            // descriptor 1.
            PackedWord(tag, tag.Reg(quad % tag.nreg), lo, hi);
            continue;
        }
        // REGLIST: two registers a quadword; the padding after the last is
        // not a register.
        const uint64_t words[2] = {lo, hi};
        for (uint32_t half = 0; half < 2; ++half) {
            const uint32_t index = quad * 2 + half;
            // With nloop 1 and nreg 3 there are three registers in two quadwords, and index 3, the
            // second half of the last one, is padding.
            if (index >= tag.nloop * tag.nreg) break;
            const uint32_t reg = tag.Reg(index % tag.nreg);
            // Descriptors 0xE and 0xF name no register in this format, so their words are passed
            // over while the index still moves on.
            if (reg < 0xE) WriteRegister(uint8_t(reg), words[half]);
        }
    }
}

// Rearranges a packed quadword, whose fields are spread over four 32-bit words, into the 64-bit
// form the register takes, then writes it through WriteRegister so that both routes have the same
// effects.
void ReferenceGs::PackedWord(const platform::GifTagInfo&, uint32_t reg, uint64_t lo, uint64_t hi) {
    const uint32_t w0 = uint32_t(lo), w1 = uint32_t(lo >> 32), w2 = uint32_t(hi), w3 = uint32_t(hi >> 32);
    switch (reg) {
    case 0x0: WriteRegister(0x00, lo & 0x7FF); break;
    case 0x1:
        // One byte is taken from each word, and Q comes from the last packed ST. A vertex
        // therefore has to list ST before its colour for its own Q to be used.
        WriteRegister(0x01, uint64_t(w0 & 0xFF) | uint64_t(w1 & 0xFF) << 8 | uint64_t(w2 & 0xFF) << 16 |
                                uint64_t(w3 & 0xFF) << 24 | uint64_t(std::bit_cast<uint32_t>(m_packedQ)) << 32);
        break;
    case 0x2:
        // The ST register has no room for Q, so it waits here for the next packed colour.
        m_packedQ = std::bit_cast<float>(w2);
        WriteRegister(0x02, uint64_t(w0) | uint64_t(w1) << 32);
        break;
    case 0x3: WriteRegister(0x03, uint64_t(w0 & 0x3FFF) | uint64_t(w1 & 0x3FFF) << 16); break;
    case 0x4: {
        // Depth is 24 bits from bit 4 of the third word, and fog 8 bits from bit 4 of the fourth.
        const uint64_t v = uint64_t(w0 & 0xFFFF) | uint64_t(w1 & 0xFFFF) << 16 | uint64_t((w2 >> 4) & 0xFFFFFF) << 32 |
                           uint64_t((w3 >> 4) & 0xFF) << 56;
        // Bit 111 of the quadword asks for a vertex without drawing, which is what registers 0x0C
        // and 0x0D do. The strip still moves on, so one triangle can be left out.
        WriteRegister(((hi >> 47) & 1) ? 0x0C : 0x04, v);
        break;
    }
    case 0x5: {
        // With no fog field the depth has its full 32 bits; the fog value then comes from the last
        // write to 0x0A.
        const uint64_t v = uint64_t(w0 & 0xFFFF) | uint64_t(w1 & 0xFFFF) << 16 | uint64_t(w2) << 32;
        WriteRegister(((hi >> 47) & 1) ? 0x0D : 0x05, v);
        break;
    }
    case 0xA: WriteRegister(0x0A, uint64_t((w3 >> 4) & 0xFF) << 56); break;
    // The address travels in the high half, so this descriptor reaches any register, including
    // those that start a transfer or load the CLUT.
    case 0xE: WriteRegister(uint8_t(hi & 0x7F), lo); break;
    case 0xF: break;
    default: WriteRegister(uint8_t(reg), lo); break;  // TEX0, CLAMP, XYZF3 and XYZ3 as they stand
    }
}

// ---------------------------------------------------------------------------
// Registers.

void ReferenceGs::WriteRegister(uint8_t address, uint64_t value) {
    // Seven bits keep the index within the 128 registers.
    address &= 0x7F;
    switch (address) {
    case 0x00:  // PRIM starts a new primitive
        m_regs[0] = value & 0x7FF;
        // Vertices waiting for an incomplete primitive are dropped, so a strip or fan ends here
        // even if the same type is written again.
        m_queued = 0;
        return;
    // Colour, texture coordinates and fog are latched in m_pending and stay until overwritten, so
    // later vertices inherit whatever they don't set themselves. Q belongs to this register, not
    // to the one with S and T.
    case 0x01:
        m_regs[1] = value;
        m_pending.r = int32_t(value & 0xFF);
        m_pending.g = int32_t((value >> 8) & 0xFF);
        m_pending.b = int32_t((value >> 16) & 0xFF);
        m_pending.a = int32_t((value >> 24) & 0xFF);
        m_pending.q = std::bit_cast<float>(uint32_t(value >> 32));
        return;
    case 0x02:
        m_regs[2] = value;
        m_pending.s = std::bit_cast<float>(uint32_t(value));
        m_pending.t = std::bit_cast<float>(uint32_t(value >> 32));
        return;
    case 0x03:
        m_regs[3] = value;
        m_pending.u = int32_t(value & 0x3FFF);
        m_pending.v = int32_t((value >> 16) & 0x3FFF);
        return;
    case 0x0A:
        m_regs[0x0A] = value;
        m_pending.f = int32_t(value >> 56);
        return;
    // The first flag says whether the value carries fog in its top byte, the second whether a
    // completed primitive is drawn.
    case 0x04: VertexKick(value, true, true); return;
    case 0x05: VertexKick(value, false, true); return;
    case 0x0C: VertexKick(value, true, false); return;
    case 0x0D: VertexKick(value, false, false); return;
    // The palette is read from memory at this moment, so its upload has to come before this write.
    case 0x06: case 0x07:
        m_regs[address] = value;
        LoadClut(value);
        return;
    case 0x16: case 0x17: {
        // TEX2 replaces TEX0's format and CLUT fields.
        constexpr uint64_t kFields = (uint64_t(0x3F) << 20) | (~uint64_t(0) << 37);
        const uint8_t tex0 = uint8_t(address - 0x10);
        // Bits 20 to 25 and 37 to 63 are replaced; the texture's address, width, size and function
        // stay as TEX0 left them.
        m_regs[tex0] = (m_regs[tex0] & ~kFields) | (value & kFields);
        m_regs[address] = value;
        // The merged value is passed on, so the load sees the new format and CLUT fields together.
        LoadClut(m_regs[tex0]);
        return;
    }
    // Writing here starts the transfer with what 0x50, 0x51 and 0x52 hold now, so those three have
    // to be set first.
    case 0x53:
        m_regs[address] = value;
        StartTransfer(uint32_t(value & 3));
        return;
    case 0x54: {  // HWREG: transfer data by register
        uint8_t b[8];
        // Low byte first, the order in which ImageData builds its pixels.
        platform::WriteU64LE(b, value);
        ImageData(b, 8);
        return;
    }
    // The rest is plain state, read when something is drawn or transferred; a change leaves
    // earlier primitives as they are.
    default: m_regs[address] = value; return;
    }
}

int ReferenceGs::Context() const { return ((Attributes() >> 9) & 1) ? 1 : 0; }

// The primitive type in the low three bits comes from PRIM in either case; bits 3 to 10, the
// flags, come from PRIM or from 0x1B, as bit 0 of 0x1A says.
uint64_t ReferenceGs::Attributes() const {
    const uint64_t source = (m_regs[0x1A] & 1) ? m_regs[0x00] : m_regs[0x1B];
    return (source & 0x7F8) | (m_regs[0x00] & 7);
}

void ReferenceGs::VertexKick(uint64_t value, bool hasFog, bool drawing) {
    // A copy, so position and depth don't linger in the pending vertex and a fog value given here
    // applies to this vertex alone.
    Vertex v = m_pending;
    v.x = int32_t(value & 0xFFFF);
    v.y = int32_t((value >> 16) & 0xFFFF);
    if (hasFog) {
        v.z = uint32_t((value >> 32) & 0xFFFFFF);
        v.f = int32_t(value >> 56);
    } else {
        v.z = uint32_t(value >> 32);
    }
    const uint32_t type = m_regs[0] & 7;
    // Vertices needed by type: point, line, line strip, triangle, triangle strip, fan, sprite, and
    // type 7, which draws nothing.
    static constexpr int kNeeded[8] = {1, 2, 2, 3, 3, 3, 2, 1};
    // The queue can't pass three entries: a completed primitive leaves at most two behind, and a
    // change of type through PRIM empties it.
    m_queue[m_queued++] = v;
    if (m_queued < kNeeded[type]) return;
    // A vertex without drawing still goes on to the queue step below, so the next one continues
    // the strip from the right neighbours.
    if (drawing && type != 7) DrawQueued();
    // What the queue keeps for the next vertex.
    switch (type) {
    case 2: m_queue[0] = m_queue[1]; m_queued = 1; break;                       // line strip
    // Vertices A, B, C, D give the triangles ABC and BCD in a strip, but ABC and ACD in a fan.
    case 4: m_queue[0] = m_queue[1]; m_queue[1] = m_queue[2]; m_queued = 2; break;  // triangle strip
    case 5: m_queue[1] = m_queue[2]; m_queued = 2; break;                       // fan keeps its centre
    default: m_queued = 0; break;
    }
}

void ReferenceGs::DrawQueued() {
    // Counted before any coverage test, so primitives with no area or wholly outside the scissor
    // count too.
    ++m_primitives;
    switch (m_regs[0] & 7) {
    case 0: DrawPoint(m_queue[0]); break;
    case 1: case 2: DrawLine(m_queue[0], m_queue[1]); break;
    case 3: case 4: case 5: DrawTriangle(m_queue[0], m_queue[1], m_queue[2]); break;
    case 6: DrawSprite(m_queue[0], m_queue[1]); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Rasterising. Coordinates are 12.4 window coordinates (after XYOFFSET); a
// pixel (px, py) is sampled at (16 px, 16 py).

namespace {

// Positions relative to the window offset can be negative. The 64-bit fields leave room for the
// products in the edge functions.
struct Window {
    int64_t x, y;
};

// floor(n / d) for d > 0.
int64_t FloorDiv(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
// CeilDiv(1, 16) is 1 and CeilDiv(16, 16) is 1: the first pixel whose sample lies at or after the
// coordinate.
int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

// sum(w[i] * value[i]) / total, floored; w >= 0, total > 0.
int64_t Blend3(const int64_t w[3], int64_t a, int64_t b, int64_t c, int64_t total) {
    // A triangle's weights sum to an area that can come near 2^32, and times a 32-bit depth that
    // passes 64 signed bits.
    const __int128 sum = __int128(w[0]) * a + __int128(w[1]) * b + __int128(w[2]) * c;
    __int128 q = sum / total;
    // The quotient is rounded towards zero, so a negative sum with a remainder needs one less: -5
    // / 4 gives -1 and becomes -2.
    if (sum % total != 0 && sum < 0) --q;
    return int64_t(q);
}

}  // namespace

void ReferenceGs::DrawPoint(const Vertex& v) {
    // The window offset holds X in bits 0 to 15 and Y in bits 32 to 47, in the same sixteenths as
    // the vertices.
    const uint64_t off = Ctx(0x18);
    const int64_t x = int64_t(v.x) - int64_t(off & 0xFFFF), y = int64_t(v.y) - int64_t((off >> 32) & 0xFFFF);
    Fragment f;
    f.r = v.r; f.g = v.g; f.b = v.b; f.a = v.a; f.f = v.f;
    f.z = v.z;
    f.s = v.s; f.t = v.t; f.q = v.q;
    f.u = v.u; f.v = v.v;
    // Rounds to the nearest pixel, halves upwards: 23 sixteenths go to pixel 1 and 24 to pixel 2.
    // The scissor is left to Pixel.
    Pixel(FloorDiv(x + 8, 16), FloorDiv(y + 8, 16), f);
}

void ReferenceGs::DrawLine(const Vertex& a, const Vertex& b) {
    const uint64_t off = Ctx(0x18);
    const int64_t ox = int64_t(off & 0xFFFF), oy = int64_t((off >> 32) & 0xFFFF);
    const int64_t ax = a.x - ox, ay = a.y - oy, bx = b.x - ox, by = b.y - oy;
    const bool gouraud = (Attributes() & 8) != 0;
    const int64_t dx = bx - ax, dy = by - ay;
    // A line without length draws nothing, and total below is then never zero.
    if (dx == 0 && dy == 0) return;
    // Stepping along the longer axis gives one pixel a step without gaps; a tie goes to x.
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t major0 = xMajor ? ax : ay, major1 = xMajor ? bx : by;
    const int64_t dMajor = major1 - major0;
    // Pixels whose sample lies in [major0, major1) (or (major1, major0] when
    // the line runs backwards), so joined lines of a strip share no pixel.
    int64_t first, last;
    if (dMajor > 0) {
        // From 16 to 48 this gives pixels 1 and 2. The same line run backwards takes the other
        // branch and gives 2 and 3: the start is drawn and the end is left out both ways.
        first = CeilDiv(major0, 16);
        last = CeilDiv(major1, 16) - 1;
    } else {
        first = FloorDiv(major1, 16) + 1;
        last = FloorDiv(major0, 16);
    }
    const int64_t total = std::llabs(dMajor);
    for (int64_t p = first; p <= last; ++p) {
        const int64_t along = std::llabs(p * 16 - major0);  // 0 … total
        // The third weight is zero so that Blend3 serves two points as well as three.
        const int64_t w[3] = {total - along, along, 0};
        const int64_t minor = Blend3(w, xMajor ? ay : ax, xMajor ? by : bx, 0, total);
        const int64_t q = FloorDiv(minor + 8, 16);
        Fragment f;
        if (gouraud) {
            f.r = int32_t(Blend3(w, a.r, b.r, 0, total));
            f.g = int32_t(Blend3(w, a.g, b.g, 0, total));
            f.b = int32_t(Blend3(w, a.b, b.b, 0, total));
            f.a = int32_t(Blend3(w, a.a, b.a, 0, total));
        } else {
            // A flat line has the colour of its second vertex; fog and depth are interpolated
            // regardless.
            f.r = b.r; f.g = b.g; f.b = b.b; f.a = b.a;
        }
        f.f = int32_t(Blend3(w, a.f, b.f, 0, total));
        f.z = uint64_t(Blend3(w, a.z, b.z, 0, total));
        // S, T and Q are interpolated separately and divided for each pixel in SampleTexture,
        // which keeps the perspective right along the line.
        const double t = double(along) / double(total);
        f.s = a.s + (b.s - a.s) * t;
        f.t = a.t + (b.t - a.t) * t;
        f.q = a.q + (b.q - a.q) * t;
        f.u = Blend3(w, a.u, b.u, 0, total);
        f.v = Blend3(w, a.v, b.v, 0, total);
        // The two axes go back into their places when the line was stepped along y.
        if (xMajor) Pixel(p, q, f);
        else Pixel(q, p, f);
    }
}

void ReferenceGs::DrawTriangle(const Vertex& v0, const Vertex& v1, const Vertex& v2) {
    const uint64_t off = Ctx(0x18);
    const int64_t ox = int64_t(off & 0xFFFF), oy = int64_t((off >> 32) & 0xFFFF);
    const Vertex* v[3] = {&v0, &v1, &v2};
    Window p[3];
    for (int i = 0; i < 3; ++i) p[i] = {v[i]->x - ox, v[i]->y - oy};
    // Twice the signed area of a, b and the point: zero on the line through a and b, with opposite
    // signs on its two sides.
    auto edge = [](const Window& a, const Window& b, int64_t x, int64_t y) {
        return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    };
    int64_t area = edge(p[0], p[1], p[2].x, p[2].y);
    // Three points on one line cover nothing, and a zero area would be the divisor of the weights.
    if (area == 0) return;
    if (area < 0) {  // make the winding one where the inside is positive
        // Positions and vertices are swapped together, so that each weight still belongs to its
        // vertex.
        std::swap(p[1], p[2]);
        std::swap(v[1], v[2]);
        area = -area;
    }
    // An edge whose inside lies below (horizontal) or to its right owns the
    // pixels exactly on it: the top-left rule.
    bool owns[3];
    // Two triangles that share an edge run along it in opposite directions, so exactly one of them
    // owns it. Pixels on the seam are then drawn once, with neither a gap nor a double blend.
    for (int i = 0; i < 3; ++i) {
        const Window& a = p[(i + 1) % 3];
        const Window& b = p[(i + 2) % 3];
        const int64_t dx = b.x - a.x, dy = b.y - a.y;
        owns[i] = dy < 0 || (dy == 0 && dx > 0);
    }
    const bool gouraud = (Attributes() & 8) != 0;
    // A reference to the parameter itself, so the swap above can't change which colour is taken.
    const Vertex& flat = v2;  // the last vertex given colours a flat triangle

    const uint64_t sc = Ctx(0x40);
    const int64_t scx0 = sc & 0x7FF, scx1 = (sc >> 16) & 0x7FF, scy0 = (sc >> 32) & 0x7FF, scy1 = (sc >> 48) & 0x7FF;
    // Limiting the box to the scissor only saves work, since Pixel tests it again.
    const int64_t minX = std::max(CeilDiv(std::min({p[0].x, p[1].x, p[2].x}), 16), scx0);
    const int64_t maxX = std::min(FloorDiv(std::max({p[0].x, p[1].x, p[2].x}), 16), scx1);
    const int64_t minY = std::max(CeilDiv(std::min({p[0].y, p[1].y, p[2].y}), 16), scy0);
    const int64_t maxY = std::min(FloorDiv(std::max({p[0].y, p[1].y, p[2].y}), 16), scy1);
    for (int64_t py = minY; py <= maxY; ++py) {
        for (int64_t px = minX; px <= maxX; ++px) {
            // w[i] is the weight of vertex i: the edge opposite it.
            int64_t w[3];
            bool inside = true;
            for (int i = 0; i < 3 && inside; ++i) {
                // The loop stops at the first edge that fails, so all three weights are set only
                // for an inside pixel; there they sum to area.
                w[i] = edge(p[(i + 1) % 3], p[(i + 2) % 3], px * 16, py * 16);
                inside = w[i] > 0 || (w[i] == 0 && owns[i]);
            }
            if (!inside) continue;
            Fragment f;
            if (gouraud) {
                f.r = int32_t(Blend3(w, v[0]->r, v[1]->r, v[2]->r, area));
                f.g = int32_t(Blend3(w, v[0]->g, v[1]->g, v[2]->g, area));
                f.b = int32_t(Blend3(w, v[0]->b, v[1]->b, v[2]->b, area));
                f.a = int32_t(Blend3(w, v[0]->a, v[1]->a, v[2]->a, area));
            } else {
                f.r = flat.r; f.g = flat.g; f.b = flat.b; f.a = flat.a;
            }
            f.f = int32_t(Blend3(w, v[0]->f, v[1]->f, v[2]->f, area));
            // Depth goes through the exact integer blend, as doubtful last bits would change the
            // result of depth tests between equal surfaces.
            f.z = uint64_t(Blend3(w, v[0]->z, v[1]->z, v[2]->z, area));
            const double b0 = double(w[0]) / double(area), b1 = double(w[1]) / double(area),
                         b2 = double(w[2]) / double(area);
            f.s = b0 * v[0]->s + b1 * v[1]->s + b2 * v[2]->s;
            f.t = b0 * v[0]->t + b1 * v[1]->t + b2 * v[2]->t;
            f.q = b0 * v[0]->q + b1 * v[1]->q + b2 * v[2]->q;
            f.u = Blend3(w, v[0]->u, v[1]->u, v[2]->u, area);
            f.v = Blend3(w, v[0]->v, v[1]->v, v[2]->v, area);
            Pixel(px, py, f);
        }
    }
}

void ReferenceGs::DrawSprite(const Vertex& a, const Vertex& b) {
    const uint64_t off = Ctx(0x18);
    const int64_t ox = int64_t(off & 0xFFFF), oy = int64_t((off >> 32) & 0xFFFF);
    const Vertex* left = &a;
    const Vertex* right = &b;
    // The corners are sorted on each axis by itself, so any two opposite corners work. Texture
    // coordinates follow their own vertex: if the first vertex is on the right, its U stays on the
    // right and the image is mirrored.
    if (b.x < a.x) std::swap(left, right);
    const Vertex* top = &a;
    const Vertex* bottom = &b;
    if (b.y < a.y) std::swap(top, bottom);
    const int64_t x0 = left->x - ox, x1 = right->x - ox, y0 = top->y - oy, y1 = bottom->y - oy;
    // Either side without length covers nothing and would be a divisor of zero below.
    if (x0 == x1 || y0 == y1) return;
    const uint64_t sc = Ctx(0x40);
    const int64_t minX = std::max(CeilDiv(x0, 16), int64_t(sc & 0x7FF));
    // The right and bottom edges are left out: from 0 to 32 sixteenths covers pixels 0 and 1, so
    // sprites laid side by side share no pixel.
    const int64_t maxX = std::min(CeilDiv(x1, 16) - 1, int64_t((sc >> 16) & 0x7FF));
    const int64_t minY = std::max(CeilDiv(y0, 16), int64_t((sc >> 32) & 0x7FF));
    const int64_t maxY = std::min(CeilDiv(y1, 16) - 1, int64_t((sc >> 48) & 0x7FF));
    // Colour, depth and fog come from the second vertex; texture coordinates
    // run linearly from each vertex's corner to the other's.
    for (int64_t py = minY; py <= maxY; ++py) {
        const int64_t wy[3] = {y1 - py * 16, py * 16 - y0, 0};
        for (int64_t px = minX; px <= maxX; ++px) {
            const int64_t wx[3] = {x1 - px * 16, px * 16 - x0, 0};
            Fragment f;
            f.r = b.r; f.g = b.g; f.b = b.b; f.a = b.a; f.f = b.f;
            f.z = b.z;
            // U depends on x alone and V on y alone.
            f.u = Blend3(wx, left->u, right->u, 0, x1 - x0);
            f.v = Blend3(wy, top->v, bottom->v, 0, y1 - y0);
            const double tx = double(wx[1]) / double(x1 - x0), ty = double(wy[1]) / double(y1 - y0);
            f.s = left->s + (right->s - left->s) * tx;
            f.t = top->t + (bottom->t - top->t) * ty;
            // Q is constant over the sprite, so S and T get no perspective.
            f.q = b.q;
            Pixel(px, py, f);
        }
    }
}

// ---------------------------------------------------------------------------
// Texturing.

ReferenceGs::Texel ReferenceGs::Decode(uint8_t psm, uint32_t value) const {
    // Turns a raw stored value into 8-bit channels. Direct formats are unpacked at once; for the
    // others the value is an index into the CLUT buffer. TEXA supplies alpha where the format has
    // less than eight bits of it.
    const uint64_t texa = m_regs[0x3B];
    const int32_t ta0 = int32_t(texa & 0xFF), ta1 = int32_t((texa >> 32) & 0xFF);
    const bool aem = (texa >> 15) & 1;
    auto expand16 = [&](uint32_t c) {
        Texel t;
        t.r = int32_t((c & 0x1F) << 3);
        t.g = int32_t(((c >> 5) & 0x1F) << 3);
        t.b = int32_t(((c >> 10) & 0x1F) << 3);
        // The alpha bit is tested first: a set bit gives TA1 even for black. With the bit clear,
        // black becomes fully transparent if AEM is on, and the rest gets TA0.
        t.a = (c & 0x8000) ? ta1 : (aem && (c & 0x7FFF) == 0) ? 0 : ta0;
        return t;
    };
    switch (psm) {
    case kCt32: case kZ32:
        return {int32_t(value & 0xFF), int32_t((value >> 8) & 0xFF), int32_t((value >> 16) & 0xFF),
                int32_t(value >> 24)};
    case kCt24: case kZ24:
        return {int32_t(value & 0xFF), int32_t((value >> 8) & 0xFF), int32_t((value >> 16) & 0xFF),
                (aem && (value & 0xFFFFFF) == 0) ? 0 : ta0};
    case kCt16: case kCt16s: case kZ16: case kZ16s: return expand16(value);
    default: break;
    }
    // Indexed: the CLUT buffer holds 32-bit entries as two 16-bit halves, the
    // low halves in its first 256 slots and the high ones in the last 256.
    const uint64_t tex0 = Ctx(0x06);
    const uint32_t cpsm = uint32_t((tex0 >> 51) & 0xF);
    const uint32_t csa = uint32_t((tex0 >> 56) & 0x1F);
    if (cpsm == kCt32 || cpsm == kCt24) {
        // With csa 1 and index 5 the slot is 21, so the low half is in slot 21 and the high half
        // in slot 277.
        const uint32_t slot = (csa * 16 + value) & 0xFF;
        const uint32_t c = uint32_t(m_clut[slot]) | uint32_t(m_clut[slot + 256]) << 16;
        // The recursion ends after one step, because both formats that reach it are direct colour.
        return Decode(uint8_t(cpsm), cpsm == kCt24 ? (c & 0xFFFFFF) : c);
    }
    // 16-bit entries may use the whole buffer of 512 slots, so the wrap is twice as wide as for
    // 32-bit ones.
    return expand16(m_clut[(csa * 16 + value) & 0x1FF]);
}

void ReferenceGs::LoadClut(uint64_t tex0) {
    // Copies a palette from memory into the CLUT buffer. Later changes to that memory have no
    // effect on drawing until another load.
    const uint32_t cld = uint32_t(tex0 >> 61);
    const uint32_t cbp = uint32_t((tex0 >> 37) & 0x3FFF);
    bool load = false;
    switch (cld) {
    case 1: load = true; break;
    case 2: load = true; m_cbp0 = cbp; break;
    case 3: load = true; m_cbp1 = cbp; break;
    // Modes 4 and 5 load only if the palette's address differs from the remembered one, so
    // repeating the same TEX0 costs nothing and leaves the buffer as it was. Modes 2 and 3 load in
    // any case and set the address compared against.
    case 4: load = cbp != m_cbp0; m_cbp0 = cbp; break;
    case 5: load = cbp != m_cbp1; m_cbp1 = cbp; break;
    default: break;
    }
    if (!load) return;
    // The texture's format decides how many entries are read; a direct colour texture has no
    // palette to load.
    const uint8_t psm = uint8_t((tex0 >> 20) & 0x3F);
    uint32_t entries;
    if (psm == kT8 || psm == kT8h) entries = 256;
    else if (psm == kT4 || psm == kT4hl || psm == kT4hh) entries = 16;
    else return;
    const uint8_t cpsm = uint8_t((tex0 >> 51) & 0xF);
    const uint32_t csa = uint32_t((tex0 >> 56) & 0x1F);
    for (uint32_t i = 0; i < entries; ++i) {
        // Storage mode 1: a 16-entry CLUT is 8 x 2 pixels; a 256-entry one is
        // 16 x 16 with bits 3 and 4 of the index exchanged.
        uint32_t x, y;
        if (entries == 16) {
            x = i & 7;
            y = i >> 3;
        } else {
            // Index 8 becomes 16, pixel (0, 1), and index 16 becomes 8, pixel (8, 0).
            const uint32_t j = (i & ~0x18u) | ((i & 0x08) << 1) | ((i & 0x10) >> 1);
            x = j & 15;
            y = j >> 4;
        }
        if (cpsm == kCt32 || cpsm == kCt24) {
            // A 24-bit palette is read as full words too; Decode masks the top byte off when the
            // entry is used.
            const uint32_t c = ReadPixel(kCt32, cbp, 1, x, y);
            const uint32_t slot = (csa * 16 + i) & 0xFF;
            // The halves go to the slots where Decode looks for them, so both places have to keep
            // the same arrangement.
            m_clut[slot] = uint16_t(c);
            m_clut[slot + 256] = uint16_t(c >> 16);
        } else {
            m_clut[(csa * 16 + i) & 0x1FF] = uint16_t(ReadPixel(cpsm, cbp, 1, x, y));
        }
    }
}

ReferenceGs::Texel ReferenceGs::FetchTexel(int level, int64_t u, int64_t v) const {
    const uint64_t tex0 = Ctx(0x06);
    const uint64_t clamp = Ctx(0x08);
    uint32_t tbp, tbw;
    if (level == 0) {
        tbp = uint32_t(tex0 & 0x3FFF);
        tbw = uint32_t((tex0 >> 14) & 0x3F);
    } else {
        // Each register describes three levels in 20 bits apiece, 14 of address and 6 of width.
        // Level 5 is the second of 0x36: address from bit 20, width from bit 34.
        const uint64_t mip = Ctx(level <= 3 ? 0x34 : 0x36);
        const int i = (level - 1) % 3;
        tbp = uint32_t((mip >> (20 * i)) & 0x3FFF);
        tbw = uint32_t((mip >> (20 * i + 14)) & 0x3F);
    }
    // Each level halves the size, down to one texel and no further.
    const int tw = std::max(0, int((tex0 >> 26) & 0xF) - level);
    const int th = std::max(0, int((tex0 >> 30) & 0xF) - level);
    auto wrap = [&](int64_t c, uint32_t mode, int size, uint32_t lo, uint32_t hi) -> int64_t {
        switch (mode) {
        // The mask also wraps negative coordinates the right way: -1 in a texture 16 wide is texel
        // 15. Bilinear relies on this at the left and top edges.
        case 0: return c & ((int64_t(1) << size) - 1);
        case 1: return std::clamp<int64_t>(c, 0, (int64_t(1) << size) - 1);
        // The region's limits are given for level 0 and shrink with the level.
        case 2: return std::clamp<int64_t>(c, int64_t(lo >> level), int64_t(hi >> level));
        // With mask 0x0F and fixed bits 0x40, coordinate 0x23 becomes 0x43: a 16-texel tile
        // repeated from 0x40.
        default: return (c & int64_t(lo)) | int64_t(hi);  // lo is the mask, hi the fixed bits
        }
    };
    const uint32_t minu = uint32_t((clamp >> 4) & 0x3FF), maxu = uint32_t((clamp >> 14) & 0x3FF);
    const uint32_t minv = uint32_t((clamp >> 24) & 0x3FF), maxv = uint32_t((clamp >> 34) & 0x3FF);
    const int64_t x = wrap(u, uint32_t(clamp & 3), tw, minu, maxu);
    const int64_t y = wrap(v, uint32_t((clamp >> 2) & 3), th, minv, maxv);
    const uint8_t psm = uint8_t((tex0 >> 20) & 0x3F);
    return Decode(psm, ReadPixel(psm, tbp, tbw, uint32_t(x) & 2047, uint32_t(y) & 2047));
}

ReferenceGs::Texel ReferenceGs::Bilinear(int level, int64_t u16, int64_t v16, bool linear) const {
    // Coordinates come in sixteenths of a level 0 texel, and each level halves them.
    u16 >>= level;
    v16 >>= level;
    if (!linear) return FetchTexel(level, u16 >> 4, v16 >> 4);
    // Texel centres lie half a texel in: the four around the sample, weighted
    // by its 4-bit fractions.
    const int64_t u = u16 - 8, v = v16 - 8;
    // A sample at 24 sixteenths is the centre of texel 1: less 8 it is 16, so iu is 1 and fu 0,
    // and texel 1 is taken pure. The shift rounds down, so samples left of the first centre start
    // from texel -1 and go through the wrap.
    const int64_t iu = u >> 4, iv = v >> 4;
    const int32_t fu = int32_t(u & 15), fv = int32_t(v & 15);
    const Texel t00 = FetchTexel(level, iu, iv), t10 = FetchTexel(level, iu + 1, iv);
    const Texel t01 = FetchTexel(level, iu, iv + 1), t11 = FetchTexel(level, iu + 1, iv + 1);
    auto mix = [&](int32_t c00, int32_t c10, int32_t c01, int32_t c11) {
        // The four weights sum to 16 * 16 = 256, which the shift by 8 takes out.
        return ((c00 * (16 - fu) + c10 * fu) * (16 - fv) + (c01 * (16 - fu) + c11 * fu) * fv) >> 8;
    };
    return {mix(t00.r, t10.r, t01.r, t11.r), mix(t00.g, t10.g, t01.g, t11.g), mix(t00.b, t10.b, t01.b, t11.b),
            mix(t00.a, t10.a, t01.a, t11.a)};
}

ReferenceGs::Texel ReferenceGs::SampleTexture(const Fragment& f) const {
    const uint64_t tex0 = Ctx(0x06);
    const uint64_t tex1 = Ctx(0x14);
    const bool fst = (Attributes() >> 8) & 1;
    int64_t u16, v16;
    // U and V are already texel coordinates with four fraction bits; S and T are fractions of the
    // texture and need the division by Q and its size.
    if (fst) {
        u16 = f.u;
        v16 = f.v;
    } else {
        const double w = double(1u << ((tex0 >> 26) & 0xF)), h = double(1u << ((tex0 >> 30) & 0xF));
        const double su = f.s / f.q * w * 16.0, tv = f.t / f.q * h * 16.0;
        // Converting a double beyond the integer's range is undefined, so the value is limited
        // first, and a division by a zero Q that isn't finite becomes 0.
        constexpr double kLimit = double(1 << 24);
        u16 = std::isfinite(su) ? int64_t(std::floor(std::clamp(su, -kLimit, kLimit))) : 0;
        v16 = std::isfinite(tv) ? int64_t(std::floor(std::clamp(tv, -kLimit, kLimit))) : 0;
    }
    // Level of detail: K alone, or log2(1/|Q|) scaled by 2^L plus K.
    const bool lcm = tex1 & 1;
    const int mxl = std::min(int((tex1 >> 2) & 7), 6);  // seven levels at most
    const bool mmag = (tex1 >> 5) & 1;
    const uint32_t mmin = uint32_t((tex1 >> 6) & 7);
    const int32_t l = int32_t((tex1 >> 19) & 3);
    int32_t k16 = int32_t((tex1 >> 32) & 0xFFF);
    // K is a signed 12-bit number with four fraction bits: 0xFF0 becomes -16, a level of -1.0.
    if (k16 & 0x800) k16 -= 0x1000;
    double lod = k16 / 16.0;
    if (!lcm) {
        const double q = std::fabs(f.q);
        // A Q of 0.25 with L and K at 0 gives level 2. A zero Q has no logarithm, and 64 stands
        // for as far away as the levels reach.
        const double lg = q > 0 ? std::log2(1.0 / q) : 64.0;
        lod += (std::isfinite(lg) ? lg : 64.0) * double(1 << l);
    }
    // At or below zero the texture is magnified: level 0, with the magnifying filter instead of
    // the minifying one.
    if (lod <= 0.0) return Bilinear(0, u16, v16, mmag);
    switch (mmin) {
    case 0: return Bilinear(0, u16, v16, false);
    case 1: return Bilinear(0, u16, v16, true);
    case 2: case 4: {
        // The nearest level, halves upwards: 1.5 takes level 2, limited to the last level.
        const int level = int(std::clamp(std::floor(lod + 0.5), 0.0, double(mxl)));
        return Bilinear(level, u16, v16, mmin == 4);
    }
    default: {
        // Between two levels, weighted by the fraction in sixteenths.
        const bool linear = mmin == 5;
        const double base = std::floor(lod);
        const int l0 = int(std::clamp(base, 0.0, double(mxl)));
        const int l1 = std::min(l0 + 1, mxl);
        // A level of 1.25 gives 4 sixteenths: 12 parts of level 1 and 4 of level 2. From the last
        // level on there is nothing to mix towards.
        const int32_t frac = base >= mxl ? 0 : int32_t((lod - base) * 16.0);
        const Texel a = Bilinear(l0, u16, v16, linear), b = Bilinear(l1, u16, v16, linear);
        auto mix = [&](int32_t x, int32_t y) { return (x * (16 - frac) + y * frac) >> 4; };
        return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
    }
    }
}

// ---------------------------------------------------------------------------
// The pixel pipeline: texture function, fog, alpha test, destination alpha
// test, depth test, blending, colour clamp, FBA, frame mask.

void ReferenceGs::Pixel(int64_t x, int64_t y, const Fragment& in) {
    // The scissor is tested for every fragment because points and lines arrive unclipped. Its
    // limits can't be negative, so the later casts of x and y to unsigned are exact. The tests
    // below return before anything is stored.
    const uint64_t sc = Ctx(0x40);
    if (x < int64_t(sc & 0x7FF) || x > int64_t((sc >> 16) & 0x7FF) || y < int64_t((sc >> 32) & 0x7FF) ||
        y > int64_t((sc >> 48) & 0x7FF))
        return;
    const uint64_t attr = Attributes();
    int32_t r = in.r, g = in.g, b = in.b, a = in.a;

    if (attr & 0x10) {  // TME
        const uint64_t tex0 = Ctx(0x06);
        const bool tcc = (tex0 >> 34) & 1;
        const uint32_t tfx = uint32_t((tex0 >> 35) & 3);
        const Texel t = SampleTexture(in);
        auto sat = [](int32_t c) { return std::min(c, 255); };
        switch (tfx) {
        case 0:  // modulate
            // 0x80 stands for one: a texel of 200 with vertex colour 0x80 stays 200, while 255
            // would give 398 and is held at 255.
            r = sat(t.r * r >> 7); g = sat(t.g * g >> 7); b = sat(t.b * b >> 7);
            // Without TCC the texture's alpha is ignored and the vertex's goes on to the tests and
            // the blend.
            a = tcc ? sat(t.a * a >> 7) : a;
            break;
        case 1:  // decal
            r = t.r; g = t.g; b = t.b;
            a = tcc ? t.a : a;
            break;
        case 2:  // highlight
            // The vertex alpha is added to the colour, so the three channels have to be worked out
            // before the next line replaces a.
            r = sat((t.r * r >> 7) + a); g = sat((t.g * g >> 7) + a); b = sat((t.b * b >> 7) + a);
            a = tcc ? sat(t.a + a) : a;
            break;
        default:  // highlight 2
            r = sat((t.r * r >> 7) + a); g = sat((t.g * g >> 7) + a); b = sat((t.b * b >> 7) + a);
            a = tcc ? t.a : a;
            break;
        }
    }
    if (attr & 0x20) {  // FGE: C = (F C + (255 - F) FOGCOL) >> 8
        const uint64_t fc = m_regs[0x3D];
        // The divisor is 256 while F ends at 255, so even a full F turns 255 into 254.
        const int32_t f = std::clamp(in.f, 0, 255);
        r = (f * r + (255 - f) * int32_t(fc & 0xFF)) >> 8;
        g = (f * g + (255 - f) * int32_t((fc >> 8) & 0xFF)) >> 8;
        b = (f * b + (255 - f) * int32_t((fc >> 16) & 0xFF)) >> 8;
    }

    const uint64_t frame = Ctx(0x4C);
    // The buffer's address counts pages, and 32 blocks make a page.
    const uint32_t fbp = uint32_t(frame & 0x1FF) * 32, fbw = uint32_t((frame >> 16) & 0x3F);
    const uint8_t fpsm = uint8_t((frame >> 24) & 0x3F);
    uint32_t fbmsk = uint32_t(frame >> 32);
    const uint64_t zbuf = Ctx(0x4E);
    const uint32_t zbp = uint32_t(zbuf & 0x1FF) * 32;
    // The register keeps only the low four bits of the depth format: 0xA becomes 0x3A, kZ16s.
    const uint8_t zpsm = uint8_t(0x30 | ((zbuf >> 24) & 0xF));
    const bool zmsk = (zbuf >> 32) & 1;
    const uint64_t test = Ctx(0x47);

    bool writeFrame = true, writeZ = !zmsk;
    if (test & 1) {  // alpha test
        const int32_t aref = int32_t((test >> 4) & 0xFF);
        bool pass;
        switch ((test >> 1) & 7) {
        case 0: pass = false; break;
        case 1: pass = true; break;
        case 2: pass = a < aref; break;
        case 3: pass = a <= aref; break;
        case 4: pass = a == aref; break;
        case 5: pass = a >= aref; break;
        case 6: pass = a > aref; break;
        default: pass = a != aref; break;
        }
        // A failed test need not drop the pixel: it may still write only the colour, only the
        // depth, or the colour without alpha. The depth test below still applies in those cases.
        if (!pass) {
            switch ((test >> 12) & 3) {
            case 0: return;                                        // KEEP
            case 1: writeZ = false; break;                         // FB_ONLY
            case 2: writeFrame = false; break;                     // ZB_ONLY
            default: writeZ = false; fbmsk |= 0xFF000000u; break;  // RGB_ONLY
            }
        }
    }

    const bool wide = Layout(fpsm) == 32;
    // Read once here for the destination alpha test, the blend and the frame mask.
    const uint32_t stored = ReadPixel(fpsm, fbp, fbw, uint32_t(x), uint32_t(y));
    // The destination as colour: 16-bit channels widened, alpha 0x80 for a
    // 24-bit buffer and for a set 16-bit alpha bit.
    int32_t dr, dg, db, da;
    if (wide) {
        dr = int32_t(stored & 0xFF); dg = int32_t((stored >> 8) & 0xFF); db = int32_t((stored >> 16) & 0xFF);
        da = (fpsm == kCt24 || fpsm == kZ24) ? 0x80 : int32_t(stored >> 24);
    } else {
        dr = int32_t((stored & 0x1F) << 3); dg = int32_t(((stored >> 5) & 0x1F) << 3);
        db = int32_t(((stored >> 10) & 0x1F) << 3);
        da = (stored & 0x8000) ? 0x80 : 0;
    }

    if ((test >> 14) & 1) {  // destination alpha test on the stored alpha's top bit
        const bool datm = (test >> 15) & 1;
        const bool bit = wide ? ((stored >> 31) & 1) : ((stored >> 15) & 1);
        // A 24-bit buffer has no stored alpha, so the test lets its pixels through.
        if (fpsm != kCt24 && fpsm != kZ24 && bit != datm) return;
    }

    // A depth too large for the buffer is held at its maximum: 0x12345 in a 16-bit buffer becomes
    // 0xFFFF, where cutting bits off would give a far smaller 0x2345.
    uint32_t z = uint32_t(std::min<uint64_t>(in.z, zpsm == kZ32 ? 0xFFFFFFFFull
                                                   : zpsm == kZ24 ? 0xFFFFFFull : 0xFFFFull));
    // The greater depth wins. The value compared is the limited one, so it has the same range as
    // what the buffer holds.
    if ((test >> 16) & 1) {
        const uint32_t zd = ReadPixel(zpsm, zbp, fbw, uint32_t(x), uint32_t(y));
        bool pass;
        switch ((test >> 17) & 3) {
        case 0: pass = false; break;
        case 1: pass = true; break;
        case 2: pass = z >= zd; break;
        default: pass = z > zd; break;
        }
        if (!pass) return;
    }

    // PABE makes the choice pixel by pixel: a source alpha below 0x80 skips the blend and stores
    // the colour as it is.
    if ((attr & 0x40) && !((m_regs[0x49] & 1) && a < 0x80)) {  // ABE, unless PABE leaves it out
        const uint64_t alpha = Ctx(0x42);
        const int32_t fix = int32_t((alpha >> 32) & 0xFF);
        auto colour = [](uint32_t sel, int32_t s, int32_t d) { return sel == 0 ? s : sel == 1 ? d : 0; };
        const uint32_t sa = uint32_t(alpha & 3), sb = uint32_t((alpha >> 2) & 3), sc2 = uint32_t((alpha >> 4) & 3),
                       sd = uint32_t((alpha >> 6) & 3);
        const int32_t c = sc2 == 0 ? a : sc2 == 1 ? da : fix;
        auto blend = [&](int32_t s, int32_t d) {
            // The formula is (A - B) * C / 128 + D. With source 200, destination 100, C = 0x40 and
            // D the destination it is 100 * 64 / 128 + 100 = 150. The result may fall below 0 or
            // above 255, which the next step settles.
            return ((colour(sa, s, d) - colour(sb, s, d)) * c >> 7) + colour(sd, s, d);
        };
        r = blend(r, dr);
        g = blend(g, dg);
        b = blend(b, db);
    }
    // A channel of 300 is held at 255 with clamping on and wraps to 44 with it off.
    if (m_regs[0x46] & 1) {
        r = std::clamp(r, 0, 255); g = std::clamp(g, 0, 255); b = std::clamp(b, 0, 255);
    } else {
        r &= 0xFF; g &= 0xFF; b &= 0xFF;
    }
    a &= 0xFF;
    // Set after the tests and the blend, so it changes only the alpha that is stored.
    if (Ctx(0x4A) & 1) a |= 0x80;  // FBA

    if (writeFrame) {
        uint32_t value, mask;
        if (wide) {
            value = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
            mask = fbmsk;
        } else {
            value = uint32_t(r >> 3) | uint32_t(g >> 3) << 5 | uint32_t(b >> 3) << 10 | uint32_t(a >> 7) << 15;
            // The mask is laid out for 32-bit colour, so a 16-bit buffer takes the top five bits
            // of each channel's mask and the top bit of alpha's.
            mask = ((fbmsk >> 3) & 0x1F) | ((fbmsk >> 11) & 0x1F) << 5 | ((fbmsk >> 19) & 0x1F) << 10 |
                   ((fbmsk >> 31) & 1) << 15;
        }
        // A set mask bit keeps the stored bit.
        WritePixel(fpsm, fbp, fbw, uint32_t(x), uint32_t(y), (value & ~mask) | (stored & mask));
        ++m_pixelsWritten;
    }
    // Depth has no width of its own and uses the frame's.
    if (writeZ) WritePixel(zpsm, zbp, fbw, uint32_t(x), uint32_t(y), z);
}

// ---------------------------------------------------------------------------
// Transfers.

void ReferenceGs::StartTransfer(uint32_t dir) {
    const uint64_t blt = m_regs[0x50], pos = m_regs[0x51], reg = m_regs[0x52];
    // Forgets an unfinished transfer together with the bits left over from it.
    m_xfer = Transfer{};
    const uint32_t w = uint32_t(reg & 0xFFF), h = uint32_t((reg >> 32) & 0xFFF);
    if (dir == 0) {
        // An upload is only prepared here; its pixels arrive through ImageData. An empty rectangle
        // stays inactive, which also keeps TransferPixel from dividing by a zero width.
        m_xfer.active = w > 0 && h > 0;
        m_xfer.bp = uint32_t((blt >> 32) & 0x3FFF);
        m_xfer.bw = uint32_t((blt >> 48) & 0x3F);
        m_xfer.psm = uint8_t((blt >> 56) & 0x3F);
        m_xfer.x0 = uint32_t((pos >> 32) & 0x7FF);
        m_xfer.y0 = uint32_t((pos >> 48) & 0x7FF);
        m_xfer.w = w;
        m_xfer.h = h;
    } else if (dir == 1) {
        // Local to host: the rectangle packed as IMAGE data would pack it.
        const uint32_t sbp = uint32_t(blt & 0x3FFF), sbw = uint32_t((blt >> 16) & 0x3F);
        const uint8_t spsm = uint8_t((blt >> 24) & 0x3F);
        const uint32_t sx = uint32_t(pos & 0x7FF), sy = uint32_t((pos >> 16) & 0x7FF);
        const uint32_t bits = TransferBits(spsm);
        // Rounded up to whole bytes: three 4-bit pixels take 12 bits and so 2 bytes.
        m_toHost.assign((uint64_t(w) * h * bits + 7) / 8, 0);
        uint64_t bit = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x, bit += bits) {
                const uint32_t value = ReadPixel(spsm, sbp, sbw, sx + x, sy + y);
                // Bits go in lowest first and pixels follow one another without padding, even from
                // row to row.
                for (uint32_t i = 0; i < bits; ++i)
                    if ((value >> i) & 1) m_toHost[(bit + i) / 8] |= uint8_t(1u << ((bit + i) % 8));
            }
    } else if (dir == 2) {
        LocalToLocal();
    }
}

void ReferenceGs::LocalToLocal() {
    const uint64_t blt = m_regs[0x50], pos = m_regs[0x51], reg = m_regs[0x52];
    const uint32_t w = uint32_t(reg & 0xFFF), h = uint32_t((reg >> 32) & 0xFFF);
    const uint32_t sbp = uint32_t(blt & 0x3FFF), sbw = uint32_t((blt >> 16) & 0x3F);
    const uint8_t spsm = uint8_t((blt >> 24) & 0x3F);
    const uint32_t dbp = uint32_t((blt >> 32) & 0x3FFF), dbw = uint32_t((blt >> 48) & 0x3F);
    const uint8_t dpsm = uint8_t((blt >> 56) & 0x3F);
    const uint32_t sx = uint32_t(pos & 0x7FF), sy = uint32_t((pos >> 16) & 0x7FF);
    const uint32_t dx = uint32_t((pos >> 32) & 0x7FF), dy = uint32_t((pos >> 48) & 0x7FF);
    // The whole source is read before the first write, so overlapping rectangles copy correctly in
    // any direction. Values move as raw bits, without conversion between formats.
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) pixels[size_t(y) * w + x] = ReadPixel(spsm, sbp, sbw, sx + x, sy + y);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) WritePixel(dpsm, dbp, dbw, dx + x, dy + y, pixels[size_t(y) * w + x]);
}

void ReferenceGs::TransferPixel(uint32_t value) {
    // Pixels fill the rectangle row by row from its top left corner.
    const uint32_t x = m_xfer.n % m_xfer.w, y = m_xfer.n / m_xfer.w;
    uint8_t psm = m_xfer.psm;
    WritePixel(psm, m_xfer.bp, m_xfer.bw, m_xfer.x0 + x, m_xfer.y0 + y, value);
    // The last pixel closes the transfer, and ImageData counts whatever still comes as dropped.
    if (++m_xfer.n == m_xfer.w * m_xfer.h) m_xfer.active = false;
}

void ReferenceGs::ImageData(const uint8_t* data, uint32_t bytes) {
    // Bytes gather in a bit buffer until a pixel is complete: three for a 24-bit pixel, while one
    // byte gives two 4-bit pixels, the low half first. The remainder stays in m_xfer, so a pixel
    // may be split between two calls.
    for (uint32_t i = 0; i < bytes; ++i) {
        if (!m_xfer.active) {
            m_dropped += bytes - i;
            return;
        }
        m_xfer.bits |= uint64_t(data[i]) << m_xfer.bitCount;
        m_xfer.bitCount += 8;
        const uint32_t need = TransferBits(m_xfer.psm);
        // The active test ends the loop when the rectangle is full in the middle of a byte.
        while (m_xfer.active && m_xfer.bitCount >= need) {
            // The mask is built in 64 bits because a shift by 32 has to work for 32-bit pixels.
            TransferPixel(uint32_t(m_xfer.bits & ((uint64_t(1) << need) - 1)));
            m_xfer.bits >>= need;
            m_xfer.bitCount -= need;
        }
    }
}

// ---------------------------------------------------------------------------
// Reading frames back.

platform::RgbaImage ReferenceGs::ReadRgba(uint32_t fbp, uint32_t fbw, uint8_t psm, uint32_t x0, uint32_t y0,
                                          uint32_t width, uint32_t height) const {
    platform::RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // fbp counts pages, as in the frame register, while ReadPixel wants blocks.
            const uint32_t v = ReadPixel(psm, fbp * 32, fbw, x0 + x, y0 + y);
            uint8_t* out = &image.pixels[(size_t(y) * width + x) * 4];
            if (Layout(psm) == 16) {
                // Widened by three zero bits as in Pixel, so the brightest channel reads 248 and
                // not 255.
                out[0] = uint8_t((v & 0x1F) << 3);
                out[1] = uint8_t(((v >> 5) & 0x1F) << 3);
                out[2] = uint8_t(((v >> 10) & 0x1F) << 3);
                out[3] = (v & 0x8000) ? 0x80 : 0;
            } else {
                out[0] = uint8_t(v);
                out[1] = uint8_t(v >> 8);
                out[2] = uint8_t(v >> 16);
                out[3] = (psm == kCt24 || psm == kZ24) ? 0x80 : uint8_t(v >> 24);
            }
        }
    return image;
}

platform::RgbaImage ReferenceGs::ReadFrame(int context, uint32_t x, uint32_t y, uint32_t width,
                                           uint32_t height) const {
    // Reads the buffer the context's frame register points at now, which after a buffer flip need
    // not be the one last drawn to.
    const uint64_t frame = m_regs[0x4C + (context ? 1 : 0)];
    return ReadRgba(uint32_t(frame & 0x1FF), uint32_t((frame >> 16) & 0x3F), uint8_t((frame >> 24) & 0x3F), x, y,
                    width, height);
}

void ReferenceGs::SyncFrom(const platform::GsChip& chip) {
    std::memcpy(m_mem.data(), chip.Memory().Bytes(), kMemoryBytes);
    // The registers are copied directly and not through WriteRegister, which would start
    // transfers, load palettes and queue vertices.
    for (uint32_t a = 0; a < 0x80; ++a) m_regs[a] = chip.Register(uint8_t(a));
    // The pending vertex is rebuilt from the copied registers, since vertices to come inherit
    // colour, coordinates and fog from it; the shifts have to match those in WriteRegister.
    m_pending.r = int32_t(m_regs[1] & 0xFF);
    m_pending.g = int32_t((m_regs[1] >> 8) & 0xFF);
    m_pending.b = int32_t((m_regs[1] >> 16) & 0xFF);
    m_pending.a = int32_t((m_regs[1] >> 24) & 0xFF);
    m_pending.q = std::bit_cast<float>(uint32_t(m_regs[1] >> 32));
    m_pending.s = std::bit_cast<float>(uint32_t(m_regs[2]));
    m_pending.t = std::bit_cast<float>(uint32_t(m_regs[2] >> 32));
    m_pending.u = int32_t(m_regs[3] & 0x3FFF);
    m_pending.v = int32_t((m_regs[3] >> 16) & 0x3FFF);
    m_pending.f = int32_t(m_regs[0x0A] >> 56);
    // Drawing and uploads start afresh: no half-built primitive or transfer is carried over.
    m_queued = 0;
    m_xfer = Transfer{};
}

void ReplayIntoReference(const platform::DmaRecording& recording, ReferenceGs& gs) {
    // Nothing is reset first, so the recording plays on top of whatever gs holds; call SyncFrom
    // beforehand if it has to start from a chip's state.
    platform::ReplayDmaRecording(recording, gs);
}

}  // namespace test
