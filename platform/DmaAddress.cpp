/*
 * Converts between host pointers and 32-bit DMA addresses, and holds the scratchpad buffer itself.
 * DmaAddressOf and DmaMemory undo each other for the scratchpad and for arena offsets above 0;
 * offset 0 has the same value as null, so DmaMemory refuses it.
 */
#include "platform/DmaAddress.h"

#include "platform/Arena.h"
#include "platform/Fatal.h"

namespace platform {
namespace {
alignas(64) uint8_t gScratchpad[kScratchpadBytes];
}

uint8_t* ScratchpadBase() { return gScratchpad; }

bool InScratchpad(const void* p, size_t bytes) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    if (b < gScratchpad || b >= gScratchpad + kScratchpadBytes) return false;
    return bytes <= static_cast<size_t>(gScratchpad + kScratchpadBytes - b);
}

uint32_t DmaAddressOf(const void* p) {
    if (p == nullptr) return 0;
    if (InScratchpad(p)) return kDmaScratchpadBit | static_cast<uint32_t>(static_cast<const uint8_t*>(p) - gScratchpad);
    if (!InArena(p)) FatalStopf("DMA address: %p lies neither in the arena nor in the scratchpad", p);
    return ArenaOffset(p) & kDmaAddressMask;
}

uint8_t* DmaMemory(uint32_t addr, size_t bytes) {
    if (addr & kDmaScratchpadBit) {
        uint32_t off = addr & kDmaAddressMask;
        // Subtracting from the size, rather than adding to the offset, keeps a huge byte count
        // from wrapping past the check.
        if (off > kScratchpadBytes || bytes > kScratchpadBytes - off) return nullptr;
        return gScratchpad + off;
    }
    if (addr == 0 || addr >= ArenaSize() || bytes > ArenaSize() - addr) return nullptr;
    return ArenaBase() + addr;
}

}  // namespace platform
