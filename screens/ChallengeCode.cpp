/*
 * Makes and checks twelve-symbol codes that carry a nonce and a value. The maker masks the value
 * with random words, interleaves it with the nonce into one 32-bit word, adds six symbols drawn
 * from a digest of that word, then exchanges positions and replaces look-alikes. The checker
 * undoes these steps in reverse and repeats the draws. Both share the global fast generator, so
 * seeding, scrambling and signing must keep this order and number of draws.
 */
#include "screens/ChallengeCode.h"

#include <cstring>

#include "core/Des.h"
#include "core/MathUtil.h"
#include "core/Md5.h"
#include "core/Utils.h"

namespace challenge_code {
namespace {

// The 62 symbols in the code's order; the first is the padding zero.
constexpr char kSymbols[63] = "0k6sQEtOL3i4he1vBjcApxXbTRrMSCzNuH5KIyJ7qUZdGoFP8Wng29fmwalDYV";
// For each bit of the mixed word from bit 0 up: 1 takes the nonce's next
// bit, 0 the scrambled value's next bit.
constexpr uint8_t kInterleave[32] = {0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0,
                                     0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0};
// Position pairs swapped one after another. They overlap, so order counts: the symbol at 7 goes to
// 0 and then, by {0, 3}, to 3.
constexpr uint8_t kExchanges[9][2] = {{0, 7}, {1, 10}, {2, 5}, {3, 11}, {4, 8}, {6, 9}, {0, 3}, {5, 10}, {1, 8}};
// The 56 key bits, C then D, from bit 7 of the first byte down.
constexpr uint8_t kKey[7] = {0x5A, 0x3C, 0x96, 0xE1, 0x2B, 0xD4, 0x78};
constexpr int kSignedSymbols = 6;
// Four 32-bit words of the MD5 digest at six symbols each.
constexpr int kDigestSymbols = 24;

constexpr int CountNonceBits() {
    int n = 0;
    for (uint8_t b : kInterleave) n += b;
    return n;
}
// With 12 ones, the 20 zeros left over match kValueBits; changing the table must keep that split.
static_assert(CountNonceBits() == kNonceBits, "the interleave takes every nonce bit once");

bool IsLookAlike(char symbol) {
    for (char look : kLookAlikes)
        if (symbol == look) return true;
    return false;
}

char Symbol(int digit) { return kSymbols[digit]; }

// Accepts both forms of a look-alike: '*' becomes 'O' and gives 7, as 'O' itself does. The
// terminator is excluded because strchr would find it at the end of kSymbols.
int DigitOf(char symbol) {
    for (int i = 0; i < 4; ++i)
        if (symbol == kReplacements[i]) symbol = kLookAlikes[i];
    const char* at = std::strchr(kSymbols, symbol);
    return symbol != '\0' && at != nullptr ? int(at - kSymbols) : -1;
}

// Six symbols of a word, most significant first.
void Base62(uint32_t word, char* out) {
    char text[8];
    Utils::FormatNumber(text, sizeof text, word, 62, 6, Symbol);
    std::memcpy(out, text, 6);
}

// Takes 32 draws a round, 96 in all, and leaves the generator where Sign goes on drawing.
uint32_t ScrambleWords() {
    uint32_t mask = 0;
    for (int r = 0; r < kScrambleRounds; ++r) {
        uint32_t word = 0;
        for (int j = 0; j < 32; ++j)
            if (MathUtil::IntFastRand(2) == 1) word |= 1u << j;
        mask ^= word;
    }
    return mask;
}

// Only the low 12 bits of the nonce and the low 20 of the scrambled value fit; higher bits are
// dropped. Nonce 1 lands on bit 2 and scrambled 4 on bit 3, giving 12.
uint32_t Interleave(uint32_t nonce, uint32_t scrambled) {
    uint32_t mixed = 0;
    int n = 0, v = 0;
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t from = kInterleave[bit] ? (nonce >> n++) & 1 : (scrambled >> v++) & 1;
        mixed |= from << bit;
    }
    return mixed;
}

void Deinterleave(uint32_t mixed, uint32_t* nonce, uint32_t* scrambled) {
    *nonce = *scrambled = 0;
    int n = 0, v = 0;
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t b = (mixed >> bit) & 1;
        if (kInterleave[bit])
            *nonce |= b << n++;
        else
            *scrambled |= b << v++;
    }
}

// Text B: the DES of the mixed word doubled, in base 62, digested by MD5.
void Digest(uint32_t mixed, char out[kDigestSymbols]) {
    uint8_t key[56];
    for (int i = 0; i < 56; ++i) key[i] = (kKey[i / 8] >> (7 - i % 8)) & 1;
    uint8_t block[64];
    // Both halves of the 64-bit block hold the same word, lowest bit first; the result is gathered
    // in that order too.
    for (int i = 0; i < 32; ++i) block[i] = block[32 + i] = (mixed >> i) & 1;
    des cipher;
    cipher.initialize(key);
    cipher.perform_magic(block, 1);
    uint32_t words[2] = {};
    for (int i = 0; i < 64; ++i) words[i / 32] |= uint32_t(block[i] & 1) << (i % 32);
    char text[13];
    Base62(words[0], text);
    Base62(words[1], text + 6);
    text[12] = '\0';
    Md5Digest md5;
    Md5Digest::DigestOfText(&md5, text);
    for (int w = 0; w < 4; ++w) {
        const uint8_t* d = md5.digest + 4 * w;
        // Bytes are joined lowest first by shifts, so the host's byte order does not change the
        // code.
        Base62(uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24, out + 6 * w);
    }
}

// Each draw picks one of the 24 positions, and a position may come up more than once.
void Sign(uint32_t mixed, char out[kSignedSymbols]) {
    char b[kDigestSymbols];
    Digest(mixed, b);
    for (int i = 0; i < kSignedSymbols; ++i) out[i] = b[MathUtil::IntFastRand(kDigestSymbols)];
}

}  // namespace

// The nonce must be below kNonceRange: 4096 would seed the generator with 4096 but travel as 0,
// and the checker would then repeat other draws.
void MakeCode(uint32_t nonce, uint32_t value, char out[kCodeLength + 1]) {
    MathUtil::SeedIntFastRand(nonce);
    const uint32_t scrambled = ValidValue(value) ^ ScrambleWords();
    const uint32_t mixed = Interleave(nonce, scrambled);
    char code[kCodeLength];
    Sign(mixed, code);
    Base62(mixed, code + kSignedSymbols);
    for (const auto& x : kExchanges) {
        const char t = code[x[0]];
        code[x[0]] = code[x[1]];
        code[x[1]] = t;
    }
    for (int i = 0; i < kCodeLength; ++i) {
        out[i] = code[i];
        for (int k = 0; k < 4; ++k)
            if (code[i] == kLookAlikes[k]) out[i] = kReplacements[k];
    }
    out[kCodeLength] = '\0';
}

bool CheckCode(const char* code, uint32_t* nonce, uint32_t* value) {
    if (code == nullptr || std::strlen(code) != size_t(kCodeLength)) return false;
    char plain[kCodeLength];
    for (int i = 0; i < kCodeLength; ++i) {
        const int digit = DigitOf(code[i]);
        // A look-alike itself never appears in a code.
        if (digit < 0 || IsLookAlike(code[i])) return false;
        plain[i] = kSymbols[digit];
    }
    // Last exchange first, since the pairs overlap.
    for (int x = 8; x >= 0; --x) {
        const char t = plain[kExchanges[x][0]];
        plain[kExchanges[x][0]] = plain[kExchanges[x][1]];
        plain[kExchanges[x][1]] = t;
    }
    uint64_t mixed = 0;
    for (int i = kSignedSymbols; i < kCodeLength; ++i) mixed = mixed * 62 + uint64_t(DigitOf(plain[i]));
    // Six base-62 digits reach 62^6 - 1, about 56.8 billion, so they can exceed 32 bits; such a
    // code is refused rather than cut short.
    if (mixed > 0xFFFFFFFFull) return false;
    const uint32_t saved = MathUtil::gLastSeed;
    uint32_t n = 0, scrambled = 0;
    Deinterleave(uint32_t(mixed), &n, &scrambled);
    MathUtil::SeedIntFastRand(n);
    // The mask covers 32 bits but only 20 travelled, so the upper bits are noise and are cut off.
    // This call must also precede Sign, which continues the same draws.
    const uint32_t v = (scrambled ^ ScrambleWords()) & (kValueRange - 1);
    char signature[kSignedSymbols];
    Sign(uint32_t(mixed), signature);
    // Restored before the comparison, so a mismatch leaves the generator as it was too; the
    // earlier returns come before it is seeded.
    MathUtil::gLastSeed = saved;
    if (std::memcmp(signature, plain, kSignedSymbols) != 0) return false;
    *nonce = n;
    *value = v;
    return true;
}

}  // namespace challenge_code
