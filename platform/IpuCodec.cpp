/*
 * Decodes MPEG intra pictures into macroblocks of luminance and half-size chrominance, converts
 * those to RGB, and encodes matching pictures from RGBA. DecodePicture reads macroblock headers
 * from a BitSource, has DecodeBlock rebuild six blocks of coefficients, transforms them into
 * samples and hands the finished macroblock to a sink. The DC predictors live in the decoder and
 * carry over from block to block, so blocks must be read in stream order. The encoder shares the
 * code tables, scan orders and default matrix with the decoder, so a change to one of these
 * changes both. Decoding errors come back as text, with nullptr for success.
 */
#include "platform/IpuCodec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace platform::ipu {

namespace {

// A variable-length code: its length, its value and what it stands for.
struct RunLevelCode {
    // Counts the leading zeros of the code but not the sign bit: {6, 0x4} is the bit pattern
    // 000100.
    uint8_t length;
    uint16_t code;
    uint8_t run;
    uint8_t level;
};

// Real runs are at most 63, even when escaped in six bits, so 64 and 65 are free to mark the two
// special codes in the run field.
constexpr uint8_t kEndOfBlock = 64;
constexpr uint8_t kEscape = 65;

// DCT coefficient table zero (the sign bit follows every run/level code).
constexpr RunLevelCode kTableZero[] = {
    {2, 0x2, kEndOfBlock, 0}, {2, 0x3, 0, 1},   {3, 0x3, 1, 1},   {4, 0x4, 0, 2},   {4, 0x5, 2, 1},
    {5, 0x5, 0, 3},   {5, 0x6, 4, 1},   {5, 0x7, 3, 1},   {6, 0x4, 7, 1},   {6, 0x5, 6, 1},
    {6, 0x6, 1, 2},   {6, 0x7, 5, 1},   {6, 0x1, kEscape, 0}, {7, 0x4, 2, 2}, {7, 0x5, 9, 1},
    {7, 0x6, 0, 4},   {7, 0x7, 8, 1},   {8, 0x20, 13, 1}, {8, 0x21, 0, 6},  {8, 0x22, 12, 1},
    {8, 0x23, 11, 1}, {8, 0x24, 3, 2},  {8, 0x25, 1, 3},  {8, 0x26, 0, 5},  {8, 0x27, 10, 1},
    {10, 0x8, 16, 1}, {10, 0x9, 5, 2},  {10, 0xA, 0, 7},  {10, 0xB, 2, 3},  {10, 0xC, 1, 4},
    {10, 0xD, 15, 1}, {10, 0xE, 14, 1}, {10, 0xF, 4, 2},  {12, 0x10, 0, 11}, {12, 0x11, 8, 2},
    {12, 0x12, 4, 3}, {12, 0x13, 0, 10}, {12, 0x14, 2, 4}, {12, 0x15, 7, 2}, {12, 0x16, 21, 1},
    {12, 0x17, 20, 1}, {12, 0x18, 0, 9}, {12, 0x19, 19, 1}, {12, 0x1A, 18, 1}, {12, 0x1B, 1, 5},
    {12, 0x1C, 3, 3}, {12, 0x1D, 0, 8}, {12, 0x1E, 6, 2}, {12, 0x1F, 17, 1}, {13, 0x10, 10, 2},
    {13, 0x11, 9, 2}, {13, 0x12, 5, 3}, {13, 0x13, 3, 4}, {13, 0x14, 2, 5}, {13, 0x15, 1, 7},
    {13, 0x16, 1, 6}, {13, 0x17, 0, 15}, {13, 0x18, 0, 14}, {13, 0x19, 0, 13}, {13, 0x1A, 0, 12},
    {13, 0x1B, 26, 1}, {13, 0x1C, 25, 1}, {13, 0x1D, 24, 1}, {13, 0x1E, 23, 1}, {13, 0x1F, 22, 1},
    {14, 0x10, 0, 31}, {14, 0x11, 0, 30}, {14, 0x12, 0, 29}, {14, 0x13, 0, 28}, {14, 0x14, 0, 27},
    {14, 0x15, 0, 26}, {14, 0x16, 0, 25}, {14, 0x17, 0, 24}, {14, 0x18, 0, 23}, {14, 0x19, 0, 22},
    {14, 0x1A, 0, 21}, {14, 0x1B, 0, 20}, {14, 0x1C, 0, 19}, {14, 0x1D, 0, 18}, {14, 0x1E, 0, 17},
    {14, 0x1F, 0, 16}, {15, 0x10, 0, 40}, {15, 0x11, 0, 39}, {15, 0x12, 0, 38}, {15, 0x13, 0, 37},
    {15, 0x14, 0, 36}, {15, 0x15, 0, 35}, {15, 0x16, 0, 34}, {15, 0x17, 0, 33}, {15, 0x18, 0, 32},
    {15, 0x19, 1, 14}, {15, 0x1A, 1, 13}, {15, 0x1B, 1, 12}, {15, 0x1C, 1, 11}, {15, 0x1D, 1, 10},
    {15, 0x1E, 1, 9}, {15, 0x1F, 1, 8}, {16, 0x10, 1, 18}, {16, 0x11, 1, 17}, {16, 0x12, 1, 16},
    {16, 0x13, 1, 15}, {16, 0x14, 6, 3}, {16, 0x15, 16, 2}, {16, 0x16, 15, 2}, {16, 0x17, 14, 2},
    {16, 0x18, 13, 2}, {16, 0x19, 12, 2}, {16, 0x1A, 11, 2}, {16, 0x1B, 31, 1}, {16, 0x1C, 30, 1},
    {16, 0x1D, 29, 1}, {16, 0x1E, 28, 1}, {16, 0x1F, 27, 1},
};

// DCT coefficient table one (intra VLC format 1): the short codes differ,
// the long ones are table zero's.
constexpr RunLevelCode kTableOneShort[] = {
    {2, 0x2, 0, 1},   {3, 0x2, 1, 1},   {3, 0x6, 0, 2},   {4, 0x6, kEndOfBlock, 0}, {4, 0x7, 0, 3},
    {5, 0x5, 2, 1},   {5, 0x6, 1, 2},   {5, 0x7, 3, 1},   {5, 0x1C, 0, 4},  {5, 0x1D, 0, 5},
    {6, 0x4, 0, 7},   {6, 0x5, 0, 6},   {6, 0x6, 4, 1},   {6, 0x7, 5, 1},   {6, 0x1, kEscape, 0},
    {7, 0x4, 7, 1},   {7, 0x5, 8, 1},   {7, 0x6, 6, 1},   {7, 0x7, 2, 2},   {7, 0x78, 9, 1},
    {7, 0x79, 1, 3},  {7, 0x7A, 10, 1}, {7, 0x7B, 0, 8},  {7, 0x7C, 0, 9},  {8, 0x20, 1, 5},
    {8, 0x21, 11, 1}, {8, 0x22, 0, 11}, {8, 0x23, 0, 10}, {8, 0x24, 13, 1}, {8, 0x25, 12, 1},
    {8, 0x26, 3, 2},  {8, 0x27, 1, 4},  {8, 0xFA, 0, 12}, {8, 0xFB, 0, 13}, {8, 0xFC, 2, 3},
    {8, 0xFD, 4, 2},  {8, 0xFE, 0, 14}, {8, 0xFF, 0, 15}, {9, 0x4, 5, 2},   {9, 0x5, 14, 1},
    {9, 0x7, 15, 1},  {10, 0xC, 2, 4},  {10, 0xD, 16, 1}, {12, 0x11, 8, 2}, {12, 0x12, 4, 3},
    {12, 0x15, 7, 2}, {12, 0x16, 21, 1}, {12, 0x17, 20, 1}, {12, 0x19, 19, 1}, {12, 0x1A, 18, 1},
    {12, 0x1C, 3, 3}, {12, 0x1E, 6, 2}, {12, 0x1F, 17, 1},
};

// dct_dc_size codes, by size 0..11: {length, code}.
constexpr uint16_t kDcLuminance[12][2] = {{3, 0x4}, {2, 0x0},  {2, 0x1},  {3, 0x5},   {3, 0x6},   {4, 0xE},
                                         {5, 0x1E}, {6, 0x3E}, {7, 0x7E}, {8, 0xFE}, {9, 0x1FE}, {9, 0x1FF}};
// No code is the start of another, so a linear search finds at most one match whatever the order.
// Bits 110 mean size 3.
constexpr uint16_t kDcChrominance[12][2] = {{2, 0x0},  {2, 0x1},  {2, 0x2},   {3, 0x6},   {4, 0xE},    {5, 0x1E},
                                            {6, 0x3E}, {7, 0x7E}, {8, 0xFE}, {9, 0x1FE}, {10, 0x3FE}, {10, 0x3FF}};

// Indexed by the five-bit quantiser code: fine steps at the low end, coarse ones at the top. Code
// 9 gives 10, where the linear rule gives 18; code 31 gives 112 instead of 62.
constexpr uint8_t kNonLinearScale[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18, 20,  22,
                                         24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

// A 16-bit look-up per table: the entry whose code prefixes the peeked bits.
// Static storage, not the game's heap, where 192 KB held for good in the
// middle of it would leave a small arena short.
struct VlcLookup {
    struct Entry {
        uint8_t length = 0;  // 0: no code
        uint8_t run = 0;
        uint8_t level = 0;
    };
    std::array<Entry, 65536> entries{};

    // Fills every 16-bit pattern that begins with the code. Length 6, code 0x5 has shift 10, so it
    // fills the 1024 entries 0x1400 to 0x17FF. A later Add overwrites an earlier one where they
    // overlap.
    void Add(const RunLevelCode& c) {
        const unsigned shift = 16 - c.length;
        const uint32_t first = uint32_t(c.code) << shift;
        for (uint32_t i = 0; i < (1u << shift); ++i) entries[first | i] = {c.length, c.run, c.level};
    }
};

// Empty until TableZeroLookup or TableOneLookup first runs, so reach both tables through those
// functions.
VlcLookup gTableZero;
VlcLookup gTableOne;

const VlcLookup& TableZeroLookup() {
    // The static's initialiser runs once, on the first call, even if several threads arrive
    // together.
    static const bool built = [] {
        for (const auto& c : kTableZero) gTableZero.Add(c);
        return true;
    }();
    (void)built;
    return gTableZero;
}

const VlcLookup& TableOneLookup() {
    static const bool built = [] {
        for (const auto& c : kTableZero)
            if (c.length >= 12) gTableOne.Add(c);
        for (const auto& c : kTableOneShort) gTableOne.Add(c);
        return true;
    }();
    (void)built;
    return gTableOne;
}

// For the encoder: the code of (run, level) in a table, length 0 for none.
struct CodeOf {
    uint8_t length = 0;
    uint16_t code = 0;
};
using RunLevelCodes = std::array<std::array<CodeOf, 41>, 32>;

// Codes of run 32 and up are filtered out, which drops the end-of-block and escape markers and
// keeps the index inside the array. A length left at 0 tells EncodeBlock to use an escape.
const RunLevelCodes& EncoderCodes(bool tableOne) {
    static const auto build = [](bool one) {
        RunLevelCodes codes{};
        auto add = [&](const RunLevelCode& c) {
            if (c.run < 32 && c.level <= 40) codes[c.run][c.level] = {c.length, c.code};
        };
        for (const auto& c : kTableZero)
            if (!one || c.length >= 12) add(c);
        // Added last so that the short code wins where both lists have the pair: run 0, level 11
        // is first the 12-bit 0x10 and then becomes the 8-bit 0x22.
        if (one)
            for (const auto& c : kTableOneShort) add(c);
        return codes;
    };
    static const RunLevelCodes zero = build(false);
    static const RunLevelCodes one = build(true);
    return tableOne ? one : zero;
}

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

uint8_t AlphaOf(int r, int g, int b, const AlphaThresholds& th) {
    const uint32_t ur = uint32_t(r), ug = uint32_t(g), ub = uint32_t(b);
    // All three components must lie below a threshold. With th0 16 and th1 64, (10, 10, 10) gives
    // 0, (10, 40, 10) gives 0x40 and (10, 70, 10) gives 0x80. A th0 of 0 turns the first case off.
    if (ur < th.th0 && ug < th.th0 && ub < th.th0) return 0;
    if (ur < th.th1 && ug < th.th1 && ub < th.th1) return 0x40;
    return 0x80;
}

void PixelRgb(const YCbCrMacroblock& mb, int i, int* r, int* g, int* b) {
    const int x = i & 15, y = i >> 4;
    // Four pixels share one chrominance sample. Pixel 35 is x 3, y 2 and uses sample 1 * 8 + 1 =
    // 9.
    const int c = (y >> 1) * 8 + (x >> 1);
    // Fixed point with 8 fractional bits; the 128 added below rounds. With neutral chrominance,
    // luminance 16 gives 0 and 235 gives 65390 >> 8 = 255. Values outside that range are clamped.
    const int yy = 298 * (mb.y[i] - 16);
    const int cb = mb.cb[c] - 128, cr = mb.cr[c] - 128;
    *r = Clamp255((yy + 409 * cr + 128) >> 8);
    *g = Clamp255((yy - 100 * cb - 208 * cr + 128) >> 8);
    *b = Clamp255((yy + 516 * cb + 128) >> 8);
}

// Row is the sample, column the frequency. Entries are cosines times 16384 with the transform's
// factor of one half included, and column 0 also carries the square root of one half: 16384 / 2 *
// 0.7071 = 5793.
constexpr int32_t kIdctCos[8][8] = {
    {5793, 8035, 7568, 6811, 5793, 4551, 3135, 1598},    {5793, 6811, 3135, -1598, -5793, -8035, -7568, -4551},
    {5793, 4551, -3135, -8035, -5793, 1598, 7568, 6811}, {5793, 1598, -7568, -4551, 5793, 6811, -3135, -8035},
    {5793, -1598, -7568, 4551, 5793, -6811, -3135, 8035}, {5793, -4551, -3135, 8035, -5793, -1598, 7568, -6811},
    {5793, -6811, 3135, 1598, -5793, 8035, -7568, 4551}, {5793, -8035, 7568, -6811, 5793, -4551, 3135, -1598},
};

// Rounds halves away from zero, the same way for both signs: 3 shifted by 1 gives 2 and -3 gives
// -2, where adding the half and shifting would give -1. The shift must be at least 1.
int64_t RoundShift(int64_t v, unsigned shift) {
    const int64_t half = int64_t(1) << (shift - 1);
    return v >= 0 ? (v + half) >> shift : -((-v + half) >> shift);
}

}  // namespace

// Stored in raster order, row by row, unlike the zigzag order in which a stream sends a matrix.
const uint8_t kDefaultIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83,
};

// Maps a coefficient's place in the stream to its raster position: entry 2 is 8, the start of the
// second row.
const uint8_t kZigZagScan[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// Goes down the columns sooner than the zigzag: the first coefficient after the DC lands on
// position 8 rather than 1.
const uint8_t kAlternateScan[64] = {
    0,  8,  16, 24, 1,  9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49, 41, 33, 26, 18, 3,  11,
    4,  12, 19, 27, 34, 42, 50, 58, 35, 43, 51, 59, 20, 28, 5,  13, 6,  14, 21, 29, 36, 44,
    52, 60, 37, 45, 53, 61, 22, 30, 7,  15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63,
};

// Byte 0x25 gives DC precision 1, a DCT type bit in the macroblocks and coefficient table one. Bit
// 3 is ignored, so ControlByteOf does not give it back.
CodingFields ControlByteFields(uint8_t byte, bool* dctTypePresent) {
    CodingFields f;
    f.dcPrecision = byte & 3;
    f.alternateScan = (byte >> 4) & 1;
    f.intraVlcTableOne = (byte >> 5) & 1;
    f.nonLinearQuantiser = (byte >> 6) & 1;
    f.mpeg1 = (byte >> 7) & 1;
    if (dctTypePresent) *dctTypePresent = (byte >> 2) & 1;
    return f;
}

uint8_t ControlByteOf(const CodingFields& f, bool dctTypePresent) {
    return uint8_t((f.dcPrecision & 3) | (dctTypePresent ? 4 : 0) | (f.alternateScan ? 0x10 : 0) |
                   (f.intraVlcTableOne ? 0x20 : 0) | (f.nonLinearQuantiser ? 0x40 : 0) | (f.mpeg1 ? 0x80 : 0));
}

// ---------------------------------------------------------------- bits

void BitSource::Append(const uint8_t* bytes, size_t count) {
    // Drop what has been read once it is most of the buffer, so a long
    // stream does not grow the buffer without end.
    const size_t readBytes = m_bitPos / 8;
    // With 100000 of 150000 bytes read, the 100000 go. Waiting until the read part is over half
    // keeps the bytes moved by the erase fewer than the bytes removed.
    if (readBytes > 65536 && readBytes * 2 > m_bytes.size()) {
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + long(readBytes));
        // Takes off whole bytes, so the position within the current byte survives. m_bitsRead is
        // untouched and goes on counting from the last Clear.
        m_bitPos -= readBytes * 8;
    }
    m_bytes.insert(m_bytes.end(), bytes, bytes + count);
}

void BitSource::Clear() {
    // The memory goes back too: the buffer comes from the game's heap, where
    // a held movie's worth of bytes would be missed.
    std::vector<uint8_t>().swap(m_bytes);
    m_bitPos = 0;
    m_bitsRead = 0;
}

// Loops because one block may hold too few bits. A refill must add bytes whenever it returns true;
// otherwise this does not end.
bool BitSource::Ensure(unsigned bits) {
    while (BufferedBits() < bits) {
        if (!m_refill || !m_refill(m_refillContext)) return BufferedBits() >= bits;
    }
    return true;
}

uint32_t BitSource::Peek(unsigned bits) {
    if (bits == 0) return 0;
    Ensure(bits);
    uint64_t v = 0;
    size_t byte = m_bitPos / 8;
    const unsigned skip = m_bitPos % 8;
    // Five bytes hold 32 bits at an offset of up to 7. Bytes past the end count as zero, so
    // callers that must tell missing input from real zeros ask Ensure first.
    for (int i = 0; i < 5; ++i, ++byte) v = v << 8 | (byte < m_bytes.size() ? m_bytes[byte] : 0);
    // The mask removes the skipped bits, which the shift left above bit 40. Byte 0xB6 (10110110)
    // at offset 3, four bits wanted, gives 1011, or 11. Width 32 has its own mask because shifting
    // a 32-bit one by 32 is undefined.
    return uint32_t((v << skip) >> (40 - bits)) & (bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1));
}

void BitSource::Skip(unsigned bits) {
    Ensure(bits);
    const size_t avail = BufferedBits();
    // At the end of the input the skip stops at the last buffered bit and reports nothing: asked
    // for 6 with 4 left, it moves 4.
    const size_t n = bits < avail ? bits : avail;
    m_bitPos += n;
    m_bitsRead += n;
}

// Writes the highest of the chosen bits first and ignores value bits above them. Bits wait in
// m_acc until a byte is full, so PadToByte must run before the last bits are taken.
void BitWriter::Put(uint32_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) {
        m_acc = m_acc << 1 | ((value >> i) & 1);
        if (++m_accBits == 8) {
            m_bytes.push_back(uint8_t(m_acc));
            m_acc = 0;
            m_accBits = 0;
        }
    }
}

void BitWriter::PadToByte() {
    if (m_accBits) Put(0, 8 - m_accBits);
}

void BitWriter::PutStartCode(uint32_t code) {
    PadToByte();
    Put(code, 32);
}

// ---------------------------------------------------------------- transform

void InverseDct(const int32_t in[64], int32_t out[64]) {
    // Rows: 14-bit cosines, kept at 11 fractional bits.
    int64_t rows[64];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // 64 bits are needed: a lone DC of 1024 becomes 1024 * 5793 / 8 = 741504 after the
            // rows, and its product in the column pass is already past 32 bits.
            int64_t s = 0;
            for (int u = 0; u < 8; ++u) s += int64_t(kIdctCos[x][u]) * in[y * 8 + u];
            rows[y * 8 + x] = RoundShift(s, 3);
        }
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            int64_t s = 0;
            for (int v = 0; v < 8; ++v) s += int64_t(kIdctCos[y][v]) * rows[v * 8 + x];
            // Drops the 11 fractional bits of the rows and the 14 of the cosines. The DC of 1024
            // ends as 128 in all 64 samples. Samples are not clamped here; DecodePicture does
            // that.
            out[y * 8 + x] = int32_t(RoundShift(s, 25));
        }
}

// Sums all 64 terms per sample in floating point, as a slow measure for InverseDct, and takes its
// place when m_referenceIdct is set. Halves round upwards, so an exact -2.5 gives -2 here and -3
// there.
void ReferenceInverseDct(const int32_t in[64], int32_t out[64]) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double s = 0;
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u) {
                    const double cu = u == 0 ? std::sqrt(0.5) : 1.0, cv = v == 0 ? std::sqrt(0.5) : 1.0;
                    s += cu * cv / 4 * in[v * 8 + u] * std::cos((2 * x + 1) * u * M_PI / 16) *
                         std::cos((2 * y + 1) * v * M_PI / 16);
                }
            out[y * 8 + x] = int32_t(std::floor(s + 0.5));
        }
}

// Scaled to be the inverse of the transforms above: a flat block of 128 gives a DC of 1024 and
// zeros elsewhere, up to rounding.
void ForwardDct(const double in[64], double out[64]) {
    double rows[64];
    for (int y = 0; y < 8; ++y)
        for (int u = 0; u < 8; ++u) {
            double s = 0;
            for (int x = 0; x < 8; ++x) s += in[y * 8 + x] * std::cos((2 * x + 1) * u * M_PI / 16);
            rows[y * 8 + u] = s * (u == 0 ? std::sqrt(0.5) : 1.0) / 2;
        }
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
            double s = 0;
            for (int y = 0; y < 8; ++y) s += rows[y * 8 + u] * std::cos((2 * y + 1) * v * M_PI / 16);
            out[v * 8 + u] = s * (v == 0 ? std::sqrt(0.5) : 1.0) / 2;
        }
}

// ---------------------------------------------------------------- colour

void MacroblockToRgba32(const YCbCrMacroblock& mb, const AlphaThresholds& th, uint8_t out[1024]) {
    for (int i = 0; i < 256; ++i) {
        int r, g, b;
        PixelRgb(mb, i, &r, &g, &b);
        out[i * 4] = uint8_t(r);
        out[i * 4 + 1] = uint8_t(g);
        out[i * 4 + 2] = uint8_t(b);
        out[i * 4 + 3] = AlphaOf(r, g, b, th);
    }
}

uint16_t Rgba32ToRgb16(const uint8_t* p, const AlphaThresholds& th) {
    // Both 0x40 and 0x80 set the top bit, so th1 has no effect on 16-bit pixels. (255, 128, 8)
    // packs to 31 + (16 << 5) + (1 << 10) = 0x061F, or 0x861F when opaque. Reads three bytes, not
    // the alpha.
    const bool opaque = AlphaOf(p[0], p[1], p[2], th) != 0;
    return uint16_t((p[0] >> 3) | (p[1] >> 3) << 5 | (p[2] >> 3) << 10 | (opaque ? 0x8000 : 0));
}

void MacroblockToRgb16(const YCbCrMacroblock& mb, const AlphaThresholds& th, uint8_t out[512]) {
    for (int i = 0; i < 256; ++i) {
        uint8_t p[3];
        int r, g, b;
        PixelRgb(mb, i, &r, &g, &b);
        p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b);
        const uint16_t v = Rgba32ToRgb16(p, th);
        out[i * 2] = uint8_t(v);
        out[i * 2 + 1] = uint8_t(v >> 8);
    }
}

// ---------------------------------------------------------------- decoder

IntraDecoder::IntraDecoder() { UseDefaultMatrix(); }

void IntraDecoder::UseDefaultMatrix() { std::memcpy(m_intraMatrix, kDefaultIntraMatrix, 64); }

void IntraDecoder::LoadIntraMatrix(const uint8_t zigzagOrder[64]) {
    // The matrix arrives in zigzag order even when the picture uses the alternate scan. Its third
    // byte goes to raster position 8.
    for (int k = 0; k < 64; ++k) m_intraMatrix[kZigZagScan[k]] = zigzagOrder[k];
}

// Leaves dequantised coefficients in raster order. On an error they are partly filled and the
// predictor may already have moved, so the picture cannot be resumed.
const char* IntraDecoder::DecodeBlock(BitSource& bits, const CodingFields& f, int component, int quantiserScale,
                                      int32_t coefficients[64]) {
    std::memset(coefficients, 0, 64 * sizeof(int32_t));
    // A start code always follows the last block, so a real block never
    // meets the end of the input.
    if (!bits.Ensure(12)) return "stream ends inside a picture";
    // DC: its size, then the difference from the component's predictor.
    int size = -1;
    if (component == 0) {
        for (int s = 0; s < 12; ++s)
            if (bits.Peek(kDcLuminance[s][0]) == kDcLuminance[s][1]) {
                bits.Skip(kDcLuminance[s][0]);
                size = s;
                break;
            }
    } else {
        for (int s = 0; s < 12; ++s)
            if (bits.Peek(kDcChrominance[s][0]) == kDcChrominance[s][1]) {
                bits.Skip(kDcChrominance[s][0]);
                size = s;
                break;
            }
    }
    if (size < 0) return bits.Ensure(10) ? "bad DC size code" : "stream ends inside a picture";
    int diff = 0;
    if (size > 0) {
        const int v = int(bits.Get(unsigned(size)));
        // A leading 1 bit means a positive difference, a leading 0 a negative one. At size 3, 101
        // is 5 and 010 is 2 - 8 + 1 = -5, which covers -7 to -4 and 4 to 7.
        diff = (v & (1 << (size - 1))) ? v : v - (1 << size) + 1;
    }
    m_dcPredictor[component] += diff;
    // Precision 0 to 3 gives a step of 8, 4, 2 or 1, so the coefficient has the same scale
    // whatever the precision.
    const int dcMult = f.mpeg1 ? 8 : (8 >> f.dcPrecision);
    coefficients[0] = m_dcPredictor[component] * dcMult;

    const VlcLookup& table = f.intraVlcTableOne ? TableOneLookup() : TableZeroLookup();
    const uint8_t* scan = f.alternateScan ? kAlternateScan : kZigZagScan;
    int32_t sum = coefficients[0];
    for (int k = 1;;) {
        // Asks for just two bits, the length of the shortest codes. Peek fills the rest with
        // zeros, so a short code at the very end still decodes.
        if (!bits.Ensure(2)) return "stream ends inside a picture";
        const VlcLookup::Entry& e = table.entries[bits.Peek(16)];
        // With fewer than 16 bits left, the unknown pattern may come from that zero padding, so
        // the end of the stream is blamed instead of the code.
        if (e.length == 0) return bits.Ensure(16) ? "bad coefficient code" : "stream ends inside a picture";
        bits.Skip(e.length);
        if (e.run == kEndOfBlock) break;
        int run, level;
        if (e.run == kEscape) {
            run = int(bits.Get(6));
            if (f.mpeg1) {
                // One signed byte, with 0 and -128 announcing a second byte for larger levels:
                // 0x00 0xC8 is 200 and 0x80 0x38 is 56 - 256 = -200.
                level = int(int8_t(bits.Get(8)));
                if (level == 0) level = int(bits.Get(8));
                else if (level == -128) level = int(bits.Get(8)) - 256;
            } else {
                // Twelve bits in two's complement: 0xF38 is 3896 - 4096 = -200.
                level = int(bits.Get(12));
                if (level & 0x800) level -= 0x1000;
                if (level == 0 || level == -2048) return "bad escaped level";
            }
        } else {
            run = e.run;
            level = bits.Get(1) ? -int(e.level) : int(e.level);
        }
        // A full block leaves k at 64, which is valid as long as the end-of-block code comes next;
        // any further coefficient fails the test below.
        k += run;
        if (k > 63) return "coefficients past the end of a block";
        const int pos = scan[k];
        int32_t value;
        if (f.mpeg1) {
            value = (2 * level * quantiserScale * m_intraMatrix[pos]) / 16;
            // Even values move one step towards zero, which makes them odd. Level 3, scale 8 and
            // matrix entry 16 give 48, stored as 47; -48 becomes -47.
            if ((value & 1) == 0 && value != 0) value += value > 0 ? -1 : 1;
        } else {
            // The division truncates towards zero. Level 3, matrix entry 16 and scale 16 give 1536
            // / 32 = 48.
            value = (level * m_intraMatrix[pos] * quantiserScale * 2) / 32;
        }
        value = std::clamp<int32_t>(value, -2048, 2047);
        coefficients[pos] = value;
        // Adds the clamped value, since the parity test at the end concerns the coefficients as
        // stored.
        sum += value;
        ++k;
    }
    coefficients[0] = std::clamp<int32_t>(coefficients[0], -2048, 2047);
    // Mismatch control: an even sum toggles the last coefficient's low bit.
    if (!f.mpeg1 && (sum & 1) == 0) coefficients[63] ^= 1;
    return nullptr;
}

const char* IntraDecoder::DecodePicture(BitSource& bits, const CodingFields& f, bool dctTypePresent,
                                        int quantiserScaleCode, MacroblockSink sink, void* context) {
    // The predictors start at mid-grey: 128 at precision 0 and 256 at precision 1, both 1024 once
    // multiplied, which transforms to samples of 128.
    const int reset = 1 << (7 + (f.mpeg1 ? 0 : f.dcPrecision));
    for (int& p : m_dcPredictor) p = f.mpeg1 ? 128 : reset;
    m_macroblocks = 0;
    // Stays in force until a macroblock brings its own code, so it lives outside the loop.
    int code = quantiserScaleCode & 31;
    YCbCrMacroblock mb;
    int32_t coeffs[64], pixels[64];
    for (;;) {
        if (!bits.Ensure(8)) return m_macroblocks == 0 ? "stream ends before a picture" : "stream ends inside a picture";
        // Macroblock address increment: intra pictures code every macroblock.
        if (bits.Get(1) != 1) return "macroblock skipped or bad address increment";
        const uint32_t type = bits.Peek(2);
        // A first bit of 1 is a plain intra macroblock, 01 one with a new quantiser code, and 00
        // is refused.
        if (type & 2) {
            bits.Skip(1);
        } else if (type == 1) {
            bits.Skip(2);
            code = int(bits.Get(5));
            if (code == 0) return "quantiser scale code 0";
        } else {
            return "bad macroblock type";
        }
        // The bit is read only when the picture carries it; reading it otherwise would shift
        // everything after it.
        const bool fieldDct = dctTypePresent && bits.Get(1);
        // Code 10 gives a scale of 10 for MPEG-1, 20 with the linear rule and 12 from the table.
        const int scale = f.mpeg1 ? code : (f.nonLinearQuantiser ? kNonLinearScale[code] : code * 2);
        for (int b = 0; b < 6; ++b) {
            const int component = b < 4 ? 0 : b - 3;
            // Returns before the sink is called, so a macroblock cut short is not emitted, though
            // earlier ones have been.
            if (const char* err = DecodeBlock(bits, f, component, scale, coeffs)) return err;
            if (m_referenceIdct) ReferenceInverseDct(coeffs, pixels);
            else InverseDct(coeffs, pixels);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const uint8_t v = uint8_t(Clamp255(pixels[y * 8 + x]));
                    if (b == 4) {
                        mb.cb[y * 8 + x] = v;
                    } else if (b == 5) {
                        mb.cr[y * 8 + x] = v;
                    } else {
                        const int bx = (b & 1) * 8;
                        const int line = fieldDct ? (b >> 1) + 2 * y : (b >> 1) * 8 + y;
                        mb.y[line * 16 + bx + x] = v;
                    }
                }
        }
        ++m_macroblocks;
        sink(mb, context);
        // Another macroblock would begin with a 1 bit, so 23 zeros mean a start code follows. Peek
        // also shows zeros when the input has run out, hence the Ensure. The start code itself is
        // left unread.
        if (bits.Peek(23) == 0) {
            if (!bits.Ensure(32)) return "stream ends without a picture end code";
            bits.AlignToByte();
            return nullptr;
        }
    }
}

// ---------------------------------------------------------------- encoder

namespace {

// Mirrors the DC part of DecodeBlock. The size is the bit length of the difference: -5 has size 3
// and is written as -5 + 8 - 1 = 2, or 010. A difference of 0 is its size code alone. The tables
// end at size 11, so the difference must stay within 2047.
void PutDc(BitWriter& out, int component, int diff) {
    int size = 0;
    for (int a = diff < 0 ? -diff : diff; a; a >>= 1) ++size;
    if (component == 0) out.Put(kDcLuminance[size][1], kDcLuminance[size][0]);
    else out.Put(kDcChrominance[size][1], kDcChrominance[size][0]);
    if (size) out.Put(uint32_t(diff > 0 ? diff : diff + (1 << size) - 1), unsigned(size));
}

void EncodeBlock(BitWriter& out, const double samples[64], int component, int* predictor, int scale,
                 const EncoderSettings& s) {
    double f[64];
    ForwardDct(samples, f);
    const int dcMult = 8 >> s.dcPrecision;
    // 255 at precision 0 and 2047 at precision 3, which keeps differences inside PutDc's tables.
    const int maxDc = (1 << (8 + s.dcPrecision)) - 1;
    const int dc = std::clamp(int(std::lround(f[0] / dcMult)), 0, maxDc);
    // The difference is taken between quantised values, the ones the decoder rebuilds, so rounding
    // errors do not add up along the picture.
    PutDc(out, component, dc - *predictor);
    *predictor = dc;
    const uint8_t* scan = s.alternateScan ? kAlternateScan : kZigZagScan;
    const RunLevelCodes& codes = EncoderCodes(s.intraVlcTableOne);
    int run = 0;
    for (int k = 1; k < 64; ++k) {
        // Divides by the default matrix, so the decoder must have that matrix loaded. A
        // coefficient of 48 with matrix entry 16 and scale 16 gives level 3, which the decoder
        // turns back into 48.
        const int pos = scan[k];
        // The decoder multiplies by matrix x scale x 2 / 32.
        const int level =
            std::clamp(int(std::lround(f[pos] * 16.0 / (kDefaultIntraMatrix[pos] * scale))), -2047, 2047);
        if (level == 0) {
            // Zeros are just counted. Those after the last nonzero coefficient are not written, as
            // the end-of-block code stands for them.
            ++run;
            continue;
        }
        const int a = level < 0 ? -level : level;
        // The two range tests come first because they guard the array index.
        if (run < 32 && a <= 40 && codes[run][a].length) {
            out.Put(codes[run][a].code, codes[run][a].length);
            out.Put(level < 0 ? 1 : 0, 1);
        } else {
            // The escape code, then a six-bit run and a 12-bit level, as DecodeBlock reads them
            // for MPEG-2. Level 0 is skipped above and the clamp excludes -2048, the two values
            // the decoder refuses.
            out.Put(0x1, 6);
            out.Put(uint32_t(run), 6);
            out.Put(uint32_t(level) & 0xFFF, 12);
        }
        run = 0;
    }
    if (s.intraVlcTableOne) out.Put(0x6, 4);
    else out.Put(0x2, 2);
}

}  // namespace

void EncodeIntraPicture(const uint8_t* rgba, int width, int height, const EncoderSettings& s, BitWriter& out) {
    CodingFields f;
    f.dcPrecision = s.dcPrecision;
    f.alternateScan = s.alternateScan;
    f.intraVlcTableOne = s.intraVlcTableOne;
    // Precedes the picture's macroblocks. DecodePicture does not expect it, so a reader takes it
    // off first and passes it to ControlByteFields.
    out.Put(ControlByteOf(f, false), 8);
    int predictor[3];
    for (int& p : predictor) p = 1 << (7 + s.dcPrecision);
    // The linear rule of DecodePicture. The code must be 1 to 31: EncodeBlock divides by the
    // scale, the decoder refuses 0 and the field is five bits wide.
    const int scale = s.quantiserScaleCode * 2;
    bool first = true;
    // Whole macroblocks only: a width of 100 encodes 96 columns, while the full width still serves
    // as the row stride. The decoder has to know the dimensions, as the stream does not carry
    // them.
    for (int my = 0; my < height / 16; ++my)
        for (int mx = 0; mx < width / 16; ++mx) {
            double y[256], cb[64] = {}, cr[64] = {};
            for (int py = 0; py < 16; ++py)
                for (int px = 0; px < 16; ++px) {
                    const uint8_t* p = rgba + ((my * 16 + py) * width + mx * 16 + px) * 4;
                    const int r = p[0], g = p[1], b = p[2];
                    y[py * 16 + px] = 16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256;
                    const int c = (py >> 1) * 8 + (px >> 1);
                    // Each of the four pixels sharing a sample adds a quarter of its value, so the
                    // sums must start from zero for every macroblock.
                    cb[c] += (128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256) / 4;
                    cr[c] += (128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256) / 4;
                }
            out.Put(1, 1);  // address increment 1
            // The quantiser code is sent once; the decoder keeps it for the rest of the picture.
            if (first) {
                out.Put(1, 2);  // intra with quantiser
                out.Put(uint32_t(s.quantiserScaleCode), 5);
                first = false;
            } else {
                out.Put(1, 1);
            }
            for (int b = 0; b < 4; ++b) {
                double block[64];
                for (int i = 0; i < 64; ++i) block[i] = y[((b >> 1) * 8 + i / 8) * 16 + (b & 1) * 8 + i % 8];
                EncodeBlock(out, block, 0, &predictor[0], scale, s);
            }
            double block[64];
            std::copy(cb, cb + 64, block);
            EncodeBlock(out, block, 1, &predictor[1], scale, s);
            std::copy(cr, cr + 64, block);
            EncodeBlock(out, block, 2, &predictor[2], scale, s);
        }
    // Ends the macroblock loop in DecodePicture, which needs 32 bits beyond the last macroblock to
    // accept the end.
    out.PutStartCode(kPictureEndCode);
}

std::vector<uint8_t> EncodeIntraStream(const std::vector<const uint8_t*>& pictures, int width, int height,
                                       const EncoderSettings& settings) {
    BitWriter out;
    // Each picture starts its predictors and quantiser afresh, so it decodes without the others.
    // All must share the given width and height. An empty list yields the stream end code alone.
    for (const uint8_t* p : pictures) EncodeIntraPicture(p, width, height, settings, out);
    out.PutStartCode(kStreamEndCode);
    return out.Take();
}

// Compares red, green and blue and ignores alpha. Pictures that differ by 1 in every component
// have a mean square error of 1 and score about 48.1 dB. Equal ones return 99, since the ratio
// would divide by zero. Width and height must be above zero.
double RgbPsnr(const uint8_t* a, const uint8_t* b, int width, int height) {
    double sum = 0;
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 3; ++c) {
            const double d = double(a[i * 4 + c]) - double(b[i * 4 + c]);
            sum += d * d;
        }
    const double mse = sum / (double(width) * height * 3);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace platform::ipu
