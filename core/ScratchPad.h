#pragma once
// The 16 KiB scratchpad as its users share it: a cursor to the first free
// byte. A user takes a window by advancing the cursor and gives it back by
// restoring the value it saved. The cursor holds the DMA form of the address
// (bit 31 and the offset, platform/DmaAddress.h), so a window's address can go
// straight into a DMA tag or a record that DMA reads.
#include <cstddef>
#include <cstdint>

#include "platform/DmaAddress.h"

class ScratchPad {
public:
    static uint32_t m_uiCurrentAddress;

    // The memory at a scratchpad address; a window that does not lie wholly in
    // the scratchpad stops the program, naming the user.
    static uint8_t* Pointer(uint32_t address, size_t bytes, const char* user);
    // The scratchpad address of a pointer into it.
    static uint32_t AddressOf(const void* p) { return platform::DmaAddressOf(p); }
    static uint32_t Start() { return platform::kDmaScratchpadBit; }
    static uint32_t End() { return platform::kDmaScratchpadBit + platform::kScratchpadBytes; }
};

// Copies quadwords between main memory and the scratchpad as the
// scratchpad's DMA channels do; both ranges are checked (platform::DmaMemory)
// and a bad one stops the program. The host transfer is complete on return.
void ScratchPadToMemory(uint32_t memoryAddress, uint32_t scratchAddress, uint32_t quadwords);
void MemoryToScratchPad(uint32_t scratchAddress, uint32_t memoryAddress, uint32_t quadwords);
