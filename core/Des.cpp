/*
 * Runs the sixteen DES rounds on arrays that hold one bit per byte, so a permutation is a table
 * lookup and a copy. initialize turns the 56 key bits into sixteen 48-bit subkeys kept in the
 * object, and perform_magic reads them, so initialize has to come first. A round passes the right
 * half and one subkey to Feistel, then XORs the result into the left half. The permutation tables
 * count bits from 1, so lookups subtract 1. Input bytes must be 0 or 1.
 */
#include "core/Des.h"

#include <cstring>

namespace {

// Left rotations of C and D before each round.
const uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Permuted choice 2: which of the 56 bits of C then D make each subkey bit
// (counted from 1, as the standard writes them).
const uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                          26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                          51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Expansion of R to 48 bits.
const uint8_t kExpansion[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

// Permutation of the 32 S-box output bits.
const uint8_t kPermutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                  2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0, 6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4, 13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4, 2,  11, 6,  7,  12, 0, 5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4, 2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9, 8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7, 1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6, 8,  5,  3,  15, 13, 0,  14, 9,  14, 11, 2,  12, 4, 7,
     13, 1,  5,  0,  15, 10, 3,  9, 8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7, 1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1, 10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0, 5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Each S-box entry as its four output bits, most significant first, in four
// consecutive bytes: one copy puts them straight into the bit array.
struct SBoxBits {
    uint8_t bits[8][64][4];
    constexpr SBoxBits() : bits() {
        for (int box = 0; box < 8; ++box) {
            for (int entry = 0; entry < 64; ++entry) {
                // Shifting by 3, 2, 1 and 0 puts the high bit first: 14 is 1110 and becomes 1, 1,
                // 1, 0.
                for (int bit = 0; bit < 4; ++bit) bits[box][entry][bit] = (kSBoxes[box][entry] >> (3 - bit)) & 1;
            }
        }
    }
};
// Being constexpr, the table is built at compile time and is ready even for code that runs during
// static initialisation.
constexpr SBoxBits kSBoxBits;

void RotateLeft(uint8_t* half) {
    const uint8_t first = half[0];
    // Source and destination overlap, which rules out memcpy. The bit pushed off the front comes
    // back at index 27.
    std::memmove(half, half + 1, 27);
    half[27] = first;
}

// f(R, K) into out (32 bits).
void Feistel(const uint8_t* right, const uint8_t* subkey, uint8_t* out) {
    uint8_t mixed[48];
    // The expansion shares edge bits between neighbouring groups: the first group of six takes
    // bits 32, 1, 2, 3, 4 and 5 of R.
    for (int i = 0; i < 48; ++i) mixed[i] = right[kExpansion[i] - 1] ^ subkey[i];
    uint8_t substituted[32];
    for (int box = 0; box < 8; ++box) {
        const uint8_t* group = mixed + 6 * box;
        // The outer two bits pick one of four rows, the inner four a column of 16. Bits 1 0 1 1 0
        // 1 give row 3, column 6, so entry 54; in the first box that is 1, copied as 0, 0, 0, 1. A
        // byte above 1 could index past the table.
        const int row = (group[0] << 1) | group[5];
        const int column = (group[1] << 3) | (group[2] << 2) | (group[3] << 1) | group[4];
        std::memcpy(substituted + 4 * box, kSBoxBits.bits[box][row * 16 + column], 4);
    }
    for (int i = 0; i < 32; ++i) out[i] = substituted[kPermutation[i] - 1];
}

}  // namespace

int des::initialize(const uint8_t key[56]) {
    uint8_t cd[56];
    std::memcpy(cd, key, sizeof cd);
    for (int round = 0; round < 16; ++round) {
        // The two halves turn separately and the shifts add up from round to round; over all 16
        // rounds they come to 28, one full turn.
        for (int shift = 0; shift < kShifts[round]; ++shift) {
            RotateLeft(cd);
            RotateLeft(cd + 28);
        }
        for (int i = 0; i < 48; ++i) subkeys_[round][i] = cd[kPc2[i] - 1];
    }
    return 0;
}

int des::perform_magic(uint8_t block[64], int encrypt) {
    uint8_t* left = block;
    uint8_t* right = block + 32;
    for (int round = 0; round < 16; ++round) {
        const uint8_t* subkey = subkeys_[encrypt != 0 ? round : 15 - round];
        uint8_t f[32];
        Feistel(right, subkey, f);
        if (round < 15) {
            for (int i = 0; i < 32; ++i) {
                // f was worked out from the whole old right half before this loop, so the halves
                // can change places in the caller's block byte by byte.
                const uint8_t oldRight = right[i];
                right[i] = left[i] ^ f[i];
                left[i] = oldRight;
            }
        } else {
            // The last round does not swap the halves. That lets the same loop undo itself with
            // the subkeys reversed: the first XOR of the second run cancels this one.
            for (int i = 0; i < 32; ++i) left[i] ^= f[i];
        }
    }
    return 0;
}
