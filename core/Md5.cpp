/*
 * Computes an MD5 digest over data supplied in pieces of any size. Init sets the starting state,
 * Update gathers bytes into a 64-byte buffer and runs Compress whenever it fills, and Final pads,
 * appends the length and writes the digest. The bit count also tells how full the buffer is, so it
 * must stay in step with the bytes passed through Update.
 */
#include "core/Md5.h"

#include <cstring>

#include "platform/ByteOrder.h"

namespace {

// The sine-derived constants, one a step.
const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Rotation amounts, four a round.
const uint8_t kRotations[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must be 1 to 31, since a shift by 32 is undefined; the table holds 4 to 23.
uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void Compress(Md5Digest& context, const uint8_t* block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = platform::ReadU32LE(block + 4 * i);
    uint32_t a = context.A, b = context.B, c = context.C, d = context.D;
    for (int step = 0; step < 64; ++step) {
        const int round = step / 16;
        uint32_t f;
        int word;
        switch (round) {
            case 0:
                f = (b & c) | (~b & d);
                word = step;
                break;
            case 1:
                f = (b & d) | (c & ~d);
                // The multiplier is odd here and in the next two rounds, so each round reads all
                // 16 words once, in its own order: steps 16, 17 and 18 read words 1, 6 and 11.
                word = (5 * step + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                word = (3 * step + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                word = (7 * step) % 16;
                break;
        }
        const uint32_t rotated = RotateLeft(a + f + x[word] + kSine[step], kRotations[round][step % 4]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    context.A += a;
    context.B += b;
    context.C += c;
    context.D += d;
}

}  // namespace

void Md5Digest::Init() {
    A = 0x67452301;
    B = 0xefcdab89;
    C = 0x98badcfe;
    D = 0x10325476;
    bitCount[0] = bitCount[1] = 0;
    std::memset(buffer, 0, sizeof buffer);
    std::memset(digest, 0, sizeof digest);
    finalised = 0;
}

void Md5Digest::Update(const void* data, uint32_t length) {
    const uint8_t* input = static_cast<const uint8_t*>(data);
    uint32_t used = (bitCount[0] >> 3) & 63;
    const uint32_t low = bitCount[0] + (length << 3);
    // A wrapped sum is smaller than the old value and carries into the high word: 0xFFFFFFF8 plus
    // 64 bits gives 0x38.
    if (low < bitCount[0]) ++bitCount[1];
    bitCount[0] = low;
    // Adds the three bits that the shift by 3 pushed out.
    bitCount[1] += length >> 29;

    while (length > 0) {
        // With 60 bytes held and 10 supplied, 4 complete the block and 6 start the next.
        const uint32_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(buffer + used, input, take);
        used += take;
        input += take;
        length -= take;
        if (used == 64) {
            Compress(*this, buffer);
            used = 0;
        }
    }
}

void Md5Digest::Final() {
    if (finalised) return;
    uint8_t lengthBytes[8];
    // Saved before padding, because the Update calls below advance bitCount.
    platform::WriteU32LE(lengthBytes, bitCount[0]);
    platform::WriteU32LE(lengthBytes + 4, bitCount[1]);

    const uint32_t used = (bitCount[0] >> 3) & 63;
    // Fills to 56 bytes modulo 64, leaving room for the length: 10 held bytes take 46, while 60
    // take 60 and run into a second block. The result is 1 to 64, so the 0x80 byte always goes in
    // and pad is never overrun.
    const uint32_t padding = used < 56 ? 56 - used : 120 - used;
    uint8_t pad[64] = {0x80};
    Update(pad, padding);
    Update(lengthBytes, 8);

    platform::WriteU32LE(digest, A);
    platform::WriteU32LE(digest + 4, B);
    platform::WriteU32LE(digest + 8, C);
    platform::WriteU32LE(digest + 12, D);
    finalised = 1;
}

Md5Digest* Md5Digest::DigestOfText(Md5Digest* context, const char* text) {
    context->Init();
    context->Update(text, static_cast<uint32_t>(std::strlen(text)));
    context->Final();
    return context;
}

uint8_t* Md5Digest::CopyDigest(const Md5Digest* context) {
    // The caller owns the copy and must release it with delete[].
    uint8_t* copy = new uint8_t[16];
    std::memcpy(copy, context->digest, 16);
    return copy;
}
