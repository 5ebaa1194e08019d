/*
 * Assembles integers from single bytes with shifts, so the results depend on neither the host's
 * byte order nor the pointer's alignment. The 64-bit, signed and float forms all go through the
 * unsigned 16- and 32-bit ones, which alone fix the byte order. No length is checked: the caller
 * must own every byte the width covers.
 */
#pragma once
// Explicit little-endian access to file and packet bytes. Every fixed-size
// record of the game's formats goes through these, never a struct cast.
#include <cstdint>
#include <cstring>

namespace platform {

inline uint8_t ReadU8(const void* p) { return *static_cast<const uint8_t*>(p); }
inline uint16_t ReadU16LE(const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t ReadU32LE(const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    // Each byte is widened before its shift: as a promoted int, a top byte of 0x80 or more shifted
    // by 24 would not fit.
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
// Big-endian, for the few outside formats that are (the run streams' control
// words, X window dumps).
inline uint32_t ReadU32BE(const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | static_cast<uint32_t>(b[3]);
}
inline uint64_t ReadU64LE(const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return static_cast<uint64_t>(ReadU32LE(b)) | (static_cast<uint64_t>(ReadU32LE(b + 4)) << 32);
}
// The cast brings back the sign: bytes FE FF read as 0xFFFE, giving -2.
inline int16_t ReadS16LE(const void* p) { return static_cast<int16_t>(ReadU16LE(p)); }
inline int32_t ReadS32LE(const void* p) { return static_cast<int32_t>(ReadU32LE(p)); }
inline float ReadF32LE(const void* p) {
    uint32_t u = ReadU32LE(p);
    float f;
    // Copies the bit pattern without converting the value, and without the aliasing breach of a
    // pointer cast: 00 00 80 3F gives 1.0.
    std::memcpy(&f, &u, sizeof f);
    return f;
}

inline void WriteU8(void* p, uint8_t v) { *static_cast<uint8_t*>(p) = v; }
inline void WriteU16LE(void* p, uint16_t v) {
    uint8_t* b = static_cast<uint8_t*>(p);
    // The cast keeps the low eight bits, so 0x1234 is stored as 34 12.
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteU32LE(void* p, uint32_t v) {
    uint8_t* b = static_cast<uint8_t*>(p);
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
    b[2] = static_cast<uint8_t>(v >> 16);
    b[3] = static_cast<uint8_t>(v >> 24);
}
inline void WriteU64LE(void* p, uint64_t v) {
    uint8_t* b = static_cast<uint8_t*>(p);
    WriteU32LE(b, static_cast<uint32_t>(v));
    WriteU32LE(b + 4, static_cast<uint32_t>(v >> 32));
}
inline void WriteS16LE(void* p, int16_t v) { WriteU16LE(p, static_cast<uint16_t>(v)); }
inline void WriteS32LE(void* p, int32_t v) { WriteU32LE(p, static_cast<uint32_t>(v)); }
inline void WriteF32LE(void* p, float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    WriteU32LE(p, u);
}

}  // namespace platform
