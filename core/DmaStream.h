#pragma once
// DMA streams and the paths to the graphics synthesiser.
//
// Everything drawn reaches the GS as DMA chains: through VIF1 (paths 1 and 2,
// with vector unit 1) and through the GIF (path 3). DmaStream is the cursor
// that writes those chains into the packet heap or the scratchpad; the free
// functions start chains, wait for the paths and reset them.
//
// Addresses handed to the senders are in DMA form (platform/DmaAddress.h): an
// arena offset, or bit 31 and a scratchpad offset.
#include <cstdint>

#include "platform/DmaAddress.h"

// DMA tag words.
constexpr uint32_t kDmaTagCnt = 0x10000000u;  // + quadword count: data follows the tag
constexpr uint32_t kDmaTagRef = 0x30000000u;  // + quadword count, address word: data elsewhere
constexpr uint32_t kDmaTagEnd = 0x70000000u;

// DMA form of a pointer: a scratchpad address gets bit 31 and its offset,
// anything else its arena offset (which stops the program when the pointer
// lies outside the arena).
inline uint32_t DmaAddress(const void* p) { return platform::DmaAddressOf(p); }

class DmaStream {
public:
    // Called on close with the bytes used (a multiple of 16); returns where
    // the heap now stands (the packet heap's advance), which Close returns.
    using AdvanceFunc = uint8_t* (*)(uint32_t bytesUsed);

    DmaStream() = default;
    DmaStream(uint8_t* start, uint8_t* end, AdvanceFunc advance = nullptr) { Open(start, end, advance); }
    void Open(uint8_t* start, uint8_t* end, AdvanceFunc advance = nullptr);

    // Copies count bytes; the cursor moves by count rounded down to a word.
    // Every write is checked against the end: one that would run past it
    // stops the program at once, before it overwrites what lies behind.
    void Write(const void* bytes, uint32_t count);
    // Moves the cursor over count bytes (a multiple of 4) that the caller
    // fills in place, and returns where they start; checked like a write.
    uint8_t* Reserve(uint32_t count);
    void AppendQuad(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
    void AppendWord(uint32_t w);

    // Zero words (VIF no-operations) up to a multiple of 16; up to 12 past a
    // multiple of 16, so that one 32-bit VIF code ends the quadword; up to a
    // multiple of 64.
    void Align16();
    void AlignTo12();
    void Align64();

    // Hands the bytes used (rounded down to 16) to the advance function and
    // empties the stream. Returns the advance's result, or null without one.
    uint8_t* Close();
    // Closes and returns the start in DMA form.
    uint32_t GetDmaAddress();
    // Appends an end tag, closes and returns the start in DMA form.
    uint32_t CloseAsDmaChain();
    // Appends an end tag whose address word holds the start in DMA form,
    // closes, and returns the end tag: lists are linked through it.
    uint8_t* CloseAsDmaList();

    uint32_t BytesLeft() const { return m_cursor <= m_end ? static_cast<uint32_t>(m_end - m_cursor) : 0; }
    uint32_t BytesUsed() const { return static_cast<uint32_t>(m_cursor - m_start); }

    uint8_t* m_start = nullptr;
    uint8_t* m_cursor = nullptr;
    uint8_t* m_end = nullptr;
    uint8_t* m_openTag = nullptr;        // the tag being filled, whose count is patched when it ends
    uint8_t* m_pendingDirect = nullptr;  // a DIRECT code whose count is patched likewise
    uint32_t m_user[2] = {};             // two words for the stream's owner
    AdvanceFunc m_advance = nullptr;
    uint32_t m_flags = 0;
    uint32_t m_closedQuadwords = 0;      // quadwords of the last close

private:
    void CheckRoom(uint32_t count) const {
        if (count > static_cast<uint64_t>(m_end - m_cursor) || m_cursor > m_end) Overrun(count);
    }
    [[noreturn]] void Overrun(uint32_t count) const;
};

// Starting chains. The VIF1 and GIF senders remember the last chain sent.
void SendDmaChain(uint32_t chain);
void SendDmaChain(uint32_t addr, uint32_t quadwords);  // normal transfer
void SendGifChain(uint32_t chain);
void SendGifChain(uint32_t addr, uint32_t quadwords);  // normal transfer
void StartGifChainDirect(uint32_t tagAddr, bool wait);
uint32_t LastVif1Chain();
uint32_t LastGifChain();

// Waits. The host finishes every transfer before its send returns, so these
// return at once; they keep the game's order of waits.
void WaitForDmaIdle();
void SynchroniseGsPaths();
void WaitForVif1Chain();
void WaitForGraphicsIdle();

// Resets.
void ResetDmaController();
void ResetVif();
void ResetDisplay(int mode, int interlaced, int videoMode, int fieldFrame);

// The VIF1 interrupt: installed as the handler of the VIF1 cause at start-up.
int Vif1InterruptHandler(int cause);
void InstallVif1InterruptHandler();
