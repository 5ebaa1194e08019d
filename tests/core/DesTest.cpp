#include <gtest/gtest.h>

#include <cstring>

#include "core/Des.h"

// The cipher leaves out the parity-bit removal with permuted choice 1 and the
// initial and final permutations. The published vectors are for the whole
// cipher, so the test applies those three around it.

namespace {

const uint8_t kInitialPermutation[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                         62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                         57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                         61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

const uint8_t kPermutedChoice1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                      10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                      63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                      14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Bit 1 of the standard is the most significant bit of the 64-bit value.
void ToBits(uint64_t value, uint8_t bits[64]) {
    for (int i = 0; i < 64; ++i) bits[i] = (value >> (63 - i)) & 1;
}

uint64_t FromBits(const uint8_t bits[64]) {
    uint64_t value = 0;
    for (int i = 0; i < 64; ++i) value = (value << 1) | bits[i];
    return value;
}

void Schedule(des& cipher, uint64_t key) {
    uint8_t keyBits[64];
    ToBits(key, keyBits);
    uint8_t chosen[56];
    for (int i = 0; i < 56; ++i) chosen[i] = keyBits[kPermutedChoice1[i] - 1];
    ASSERT_EQ(cipher.initialize(chosen), 0);
}

// The whole standard cipher: initial permutation, the rounds, its inverse.
uint64_t FullCipher(des& cipher, uint64_t input, int encrypt) {
    uint8_t bits[64];
    ToBits(input, bits);
    uint8_t block[64];
    for (int i = 0; i < 64; ++i) block[i] = bits[kInitialPermutation[i] - 1];
    EXPECT_EQ(cipher.perform_magic(block, encrypt), 0);
    for (int i = 0; i < 64; ++i) bits[kInitialPermutation[i] - 1] = block[i];  // the inverse
    return FromBits(bits);
}

struct Vector {
    uint64_t key;
    uint64_t plain;
    uint64_t cipher;
};

const Vector kVectors[] = {
    {0x133457799BBCDFF1ull, 0x0123456789ABCDEFull, 0x85E813540F0AB405ull},
    {0x0E329232EA6D0D73ull, 0x8787878787878787ull, 0x0000000000000000ull},
    {0x0123456789ABCDEFull, 0x4E6F772069732074ull, 0x3FA40E8A984D4815ull},  // "Now is t"
    {0x0101010101010101ull, 0x8000000000000000ull, 0x95F8A5E5DD31D900ull},  // variable-plaintext table
    {0x8001010101010101ull, 0x0000000000000000ull, 0x95A8D72813DAA94Dull},  // variable-key table
};

TEST(DesTest, AgreesWithPublishedVectorsInBothDirections) {
    for (const Vector& v : kVectors) {
        des cipher;
        Schedule(cipher, v.key);
        EXPECT_EQ(FullCipher(cipher, v.plain, 1), v.cipher) << std::hex << v.key;
        EXPECT_EQ(FullCipher(cipher, v.cipher, 0), v.plain) << std::hex << v.key;
    }
}

// A chain of sixteen steps, each with a new key, reaches far more S-box
// entries than a few single vectors: X(i+1) is X(i) enciphered (even i) or
// deciphered (odd i) under the key X(i).
TEST(DesTest, SixteenKeyChainReachesThePublishedValue) {
    uint64_t x = 0x9474B8E8C73BCA7Dull;
    for (int i = 0; i < 16; ++i) {
        des cipher;
        Schedule(cipher, x);
        x = FullCipher(cipher, x, i % 2 == 0 ? 1 : 0);
    }
    EXPECT_EQ(x, 0x1B1A2DDB4C642438ull);
}

TEST(DesTest, DecipheringUndoesEncipheringOfTheRawBlock) {
    uint8_t key[56];
    for (int i = 0; i < 56; ++i) key[i] = (i * 7 + 3) % 5 == 0;
    des cipher;
    cipher.initialize(key);
    uint8_t block[64];
    for (int i = 0; i < 64; ++i) block[i] = (i * 13) % 3 == 1;
    uint8_t original[64];
    std::memcpy(original, block, sizeof block);

    cipher.perform_magic(block, 1);
    EXPECT_NE(std::memcmp(block, original, sizeof block), 0);
    for (uint8_t bit : block) EXPECT_LE(bit, 1);
    cipher.perform_magic(block, 0);
    EXPECT_EQ(std::memcmp(block, original, sizeof block), 0);
}

}  // namespace
