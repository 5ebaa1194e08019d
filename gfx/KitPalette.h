#pragma once
// Palette helpers of the kit code: the commonest index of a block of 8-bit
// texels, and shifting a whole colour table towards a reference colour.
#include <cstdint>

// The most frequent texel of the block columns x rows at (x, y) of 8-bit
// texels rowWidth wide (the lowest value wins a tie), in the colour table's
// storage order (within each 32 entries, 8-15 and 16-23 change places).
// -1 for an empty block.
int ObtainModa(const uint8_t* texels, uint32_t rowWidth, uint32_t unused, uint32_t x, uint32_t y, uint32_t columns,
               uint32_t rows);

// The storage-order index of a linear colour-table index (its own inverse).
constexpr uint32_t Csm1Index(uint32_t i) { return (i & ~0x18u) | ((i & 0x8u) << 1) | ((i & 0x10u) >> 1); }

// Adds source[sourceIndex] - target[targetIndex] (25 less when darker) to R,
// G and B of all 256 target entries (RGBA bytes), each clamped to 0-255.
void ProcessClut(const uint32_t* source, int sourceIndex, uint32_t* target, int targetIndex, bool darker);
