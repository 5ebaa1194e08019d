#pragma once
// Random drawing states and primitives for the host chip: each scene fills
// local memory with noise, sets both contexts' frame, depth, tests, blend,
// texture, clamp and mip registers and the shared ones at random (every
// frame, depth and texture format, every primitive kind, flat and Gouraud,
// ST and UV, fog, packed and register-written vertices, strips left open),
// draws a few dozen primitives and answers a digest of the whole memory.
// Speed work on the rasteriser must leave every scene's digest as it was.
#include <cstdint>

namespace platform {
class GsChip;
}

namespace test {

// A texel's or pixel's pattern from its place and a salt: well spread bits
// that differ from neighbour to neighbour, so a path that reads or writes
// the wrong place shows.
inline uint32_t Noise(uint32_t x, uint32_t y, uint32_t salt) {
    uint32_t v = (x * 73856093u) ^ (y * 19349663u) ^ (salt * 83492791u);
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return v ^ (v >> 15);
}

// Draws scene `index` on the chip (reset first) and answers its digest.
uint64_t DrawRandomScene(platform::GsChip& chip, uint32_t index);

// The digests of scenes first … first + count - 1 folded into one, drawn
// on a chip with drawThreads drawing threads, its spans eight pixels at a
// time where the processor can or (wideSpans false) four.
uint64_t RandomScenesDigest(uint32_t first, uint32_t count, int drawThreads = 0, bool wideSpans = true);

}  // namespace test
