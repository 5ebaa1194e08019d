#pragma once
// The DMA form of an address. A 32-bit DMA address word holds either an
// arena offset (bit 31 clear; the arena is at most 256 MiB, so 28 bits reach
// all of it) or, with bit 31 set, an offset into the 16 KiB scratchpad, which
// is a separate buffer of its own. Nothing else can be addressed by DMA.
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr uint32_t kScratchpadBytes = 16 * 1024;
constexpr uint32_t kDmaScratchpadBit = 0x80000000u;
constexpr uint32_t kDmaAddressMask = 0x0FFFFFFFu;

// The scratchpad: 16 KiB, 64-byte aligned.
uint8_t* ScratchpadBase();
bool InScratchpad(const void* p, size_t bytes = 1);

// DMA form of a pointer into the arena or the scratchpad; a pointer anywhere
// else stops the program. Null gives 0.
uint32_t DmaAddressOf(const void* p);

// The memory behind a DMA address, when [addr, addr + bytes) lies wholly in the
// arena (not at offset 0) or the scratchpad; otherwise null.
uint8_t* DmaMemory(uint32_t addr, size_t bytes);

}  // namespace platform
