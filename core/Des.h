#pragma once
// The Data Encryption Standard's 16 rounds over bit-per-byte arrays: every
// permutation is a lookup of one byte. The key schedule starts from the 56
// key bits as permuted choice 1 leaves them (the caller drops the parity bits
// and applies that choice), and the block goes in as the standard's permuted
// input and comes out as its pre-output: a caller that needs the full cipher
// applies the initial permutation and its inverse around perform_magic.
#include <cstdint>

class des {
public:
    // key: 56 bytes of one bit each, C (bytes 0-27) then D (bytes 28-55).
    // Returns 0.
    int initialize(const uint8_t key[56]);

    // block: 64 bytes of one bit each, L (bytes 0-31) then R (bytes 32-63),
    // run through the rounds in place: subkeys 1 to 16 when encrypt is
    // non-zero, 16 to 1 when it is 0. Returns 0.
    int perform_magic(uint8_t block[64], int encrypt);

private:
    uint8_t subkeys_[16][48] = {};
};
