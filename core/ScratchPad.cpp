/*
 * Gives out checked pointers into the scratchpad and copies quadwords between it and main memory.
 * Both go through platform::DmaMemory, whose null result for a bad range stops the program. The
 * shared cursor is moved by its users, not here.
 */
#include "core/ScratchPad.h"

#include <cstring>

#include "core/CrashScreen.h"

// The same value as Start(): offset 0, with nothing taken.
uint32_t ScratchPad::m_uiCurrentAddress = platform::kDmaScratchpadBit;

uint8_t* ScratchPad::Pointer(uint32_t address, size_t bytes, const char* user) {
    // DmaMemory serves main memory too, so an address without the scratchpad bit has to be caught
    // here.
    if ((address & platform::kDmaScratchpadBit) == 0)
        FatalErrorf("%s: address 0x%08X is not in the scratchpad", user, address);
    uint8_t* p = platform::DmaMemory(address, bytes);
    if (p == nullptr)
        FatalErrorf("%s: %zu bytes at scratchpad offset 0x%X pass the scratchpad's end", user, bytes,
                    address & platform::kDmaAddressMask);
    return p;
}

namespace {

void Copy(uint32_t to, uint32_t from, uint32_t quadwords) {
    // Widened before the multiplication, so a large count cannot wrap to a small size that passes
    // the checks.
    const size_t bytes = size_t(quadwords) * 16;
    uint8_t* dst = platform::DmaMemory(to, bytes);
    const uint8_t* src = platform::DmaMemory(from, bytes);
    if (dst == nullptr || src == nullptr)
        FatalErrorf("scratchpad transfer of %u quadwords from 0x%08X to 0x%08X leaves its memory", quadwords, from, to);
    std::memmove(dst, src, bytes);
}

}  // namespace

void ScratchPadToMemory(uint32_t memoryAddress, uint32_t scratchAddress, uint32_t quadwords) {
    Copy(memoryAddress, scratchAddress, quadwords);
}

void MemoryToScratchPad(uint32_t scratchAddress, uint32_t memoryAddress, uint32_t quadwords) {
    Copy(scratchAddress, memoryAddress, quadwords);
}
