#pragma once
// The difference coding of the replay tape. A frame is stored as the
// word-by-word difference (modulo 2^32) between its record and the previous
// one, packed in groups of up to 64 values of one class: 0 (no bytes), a
// sign-extended byte, or a little-endian word. The stream is a u16 byte
// count and then the groups, carrying one value more than the record, which
// the decoder drops.
#include <cstddef>
#include <cstdint>

namespace ReplayCoding {

// Bytes an encoding of n values may take at most.
constexpr size_t MaxEncodedBytes(size_t n) { return 2 + (n + 1) * 4 + (n + 1 + 63) / 64; }

// Encodes d[0 .. n-1] (n >= 1) into out, which holds MaxEncodedBytes(n);
// returns the encoded length (the count field included), or 0 when it would
// not fit the count field.
size_t Encode(const uint32_t* d, size_t n, uint8_t* out);

// Decodes a stream of at most inBytes into out (room for outWords); returns
// the number of values, or -1 for a stream that is malformed or does not
// fit.
int32_t Decode(const uint8_t* in, size_t inBytes, uint32_t* out, size_t outWords);

}  // namespace ReplayCoding
