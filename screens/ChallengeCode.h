#pragma once
// The challenge code: twelve symbols that carry the sound driver's challenge
// value, scrambled under a 12-bit nonce and signed by six symbols of a
// DES-and-MD5 digest, so that an outside high-score table can check a
// result. The values below (key, rounds, interleave, exchanges, alphabet,
// look-alikes, value range) are the game's own: the outside table must use
// the same, which is why the checker lives here beside the maker.
#include <cstdint>

namespace challenge_code {

constexpr int kCodeLength = 12;
constexpr int kNonceBits = 12;
constexpr uint32_t kNonceRange = 1u << kNonceBits;
// The driver's value: whatever lies outside [0, kValueRange) counts as 0.
constexpr int kValueBits = 32 - kNonceBits;
constexpr uint32_t kValueRange = 1u << kValueBits;
constexpr int kScrambleRounds = 3;
// The four symbols a reader mixes up, and what the code shows instead.
constexpr char kLookAlikes[4] = {'0', 'O', 'I', 'S'};
constexpr char kReplacements[4] = {'#', '*', '+', '='};

// The value clipped to the driver's valid range.
constexpr uint32_t ValidValue(uint32_t value) { return value < kValueRange ? value : 0; }

// The code of a nonce (below kNonceRange) and a driver value (already
// valid) into out (12 symbols and a terminator). Draws from the game's fast
// random generator, seeded with the nonce; the caller keeps its state.
void MakeCode(uint32_t nonce, uint32_t value, char out[kCodeLength + 1]);

// Checks a code as the outside table does: recovers the nonce and the value,
// repeats the draws and compares the six signed symbols. The generator's
// state is kept. False for a code of the wrong length, an unknown symbol or
// a signature that does not match; nonce and value are written only when
// true.
bool CheckCode(const char* code, uint32_t* nonce, uint32_t* value);

}  // namespace challenge_code
