/*
 * Builds DMA chains in memory the caller supplies and starts them on the VIF1 and GIF channels. A
 * stream is opened over a buffer, filled through the append calls and closed, which passes the
 * used size to the advance function and leaves the stream empty until the next Open. The resulting
 * address goes to one of the senders, and the wait functions poll the hardware until the paths
 * have drained. The VIF1 interrupt handler links the two channels by starting a GIF chain from
 * inside a VIF1 stream.
 */
#include "core/DmaStream.h"

#include <cstring>

#include "core/CrashScreen.h"
#include "core/VSyncInts.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/Interrupts.h"
#include "platform/Print.h"
#include "platform/VBlank.h"

namespace {

// Holds the address last given to either form of SendDmaChain, so it may be a chain's first tag or
// the start of plain data.
uint32_t gLastVif1Chain = 0;
uint32_t gLastGifChain = 0;
// Negative until the handler is registered, which keeps repeated installs from adding it twice.
int gVif1HandlerId = -1;

uintptr_t Address(const uint8_t* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

// The owner's words, the flags and the quadword count of the last close are left as they were, so
// they carry over when a stream is reopened.
void DmaStream::Open(uint8_t* start, uint8_t* end, AdvanceFunc advance) {
    m_start = m_cursor = start;
    m_end = end;
    m_openTag = nullptr;
    m_pendingDirect = nullptr;
    m_advance = advance;
}

void DmaStream::Overrun(uint32_t count) const {
    FatalErrorf("DmaStream: a write of %u bytes at byte %u runs past the end of a %u-byte stream", count,
                static_cast<uint32_t>(m_cursor - m_start), static_cast<uint32_t>(m_end - m_start));
}

void DmaStream::Write(const void* bytes, uint32_t count) {
    CheckRoom(count);
    std::memcpy(m_cursor, bytes, count);
    // All count bytes are copied but the cursor stays on a word: a count of 10 copies 10 bytes and
    // moves 8, so the next write covers the last two.
    m_cursor += count & ~3u;
}

uint8_t* DmaStream::Reserve(uint32_t count) {
    CheckRoom(count);
    uint8_t* at = m_cursor;
    // A count that is not a multiple of 4 would take the cursor off its word boundary, and the
    // align functions, which step by 4, would then never meet their target and would run into the
    // end check.
    m_cursor += count;
    return at;
}

void DmaStream::AppendWord(uint32_t w) {
    CheckRoom(4);
    platform::WriteU32LE(m_cursor, w);
    m_cursor += 4;
}

void DmaStream::AppendQuad(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
    CheckRoom(16);
    platform::WriteU32LE(m_cursor, w0);
    platform::WriteU32LE(m_cursor + 4, w1);
    platform::WriteU32LE(m_cursor + 8, w2);
    platform::WriteU32LE(m_cursor + 12, w3);
    m_cursor += 16;
}

// Alignment is judged on the memory address, not on the offset from the start. An address ending
// in 4 gets three zero words, and an aligned one gets none.
void DmaStream::Align16() {
    while (Address(m_cursor) & 15) AppendWord(0);
}

void DmaStream::AlignTo12() {
    while ((Address(m_cursor) & 15) != 12) AppendWord(0);
}

// Zero words rather than zero quadwords: the same bytes when the cursor is on
// a quadword, and no endless padding when it is not.
void DmaStream::Align64() {
    while (Address(m_cursor) & 63) AppendWord(0);
}

uint8_t* DmaStream::Close() {
    // Writes are not bounds-checked one by one; an overrun is caught here,
    // before the chain is sent over whatever it overwrote.
    if (m_cursor > m_end)
        FatalErrorf("DmaStream: %u bytes written past the end of a %u-byte stream",
                    static_cast<uint32_t>(m_cursor - m_end), static_cast<uint32_t>(m_end - m_start));
    // A partial last quadword is dropped from the count: 40 bytes used are reported as 32, or 2
    // quadwords. Pad with Align16 before closing if the tail matters.
    const uint32_t used = BytesUsed() & ~15u;
    m_closedQuadwords = used / 16;
    uint8_t* result = m_advance ? m_advance(used) : nullptr;
    // With all three pointers null there is no room left, so a non-empty write after closing stops
    // in the overrun check.
    m_start = m_cursor = m_end = nullptr;
    return result;
}

uint32_t DmaStream::GetDmaAddress() {
    // Taken before Close, which clears m_start.
    const uint32_t addr = DmaAddress(m_start);
    Close();
    return addr;
}

uint32_t DmaStream::CloseAsDmaChain() {
    // The tag must begin a whole number of quadwords after the start. After 8 bytes of data the
    // total would be 24, which Close rounds to 16, cutting the tag in half.
    AppendQuad(kDmaTagEnd, 0, 0, 0);
    return GetDmaAddress();
}

uint8_t* DmaStream::CloseAsDmaList() {
    // Remembered before the append moves the cursor past it and Close clears the cursor.
    uint8_t* tag = m_cursor;
    AppendQuad(kDmaTagEnd, DmaAddress(m_start), 0, 0);
    Close();
    return tag;
}

void SendDmaChain(uint32_t chain) {
    gLastVif1Chain = chain;
    platform::DmaSendChain(platform::DmaChannel::Vif1, chain);
}

void SendDmaChain(uint32_t addr, uint32_t quadwords) {
    gLastVif1Chain = addr;
    platform::DmaSendNormal(platform::DmaChannel::Vif1, addr, quadwords);
}

void SendGifChain(uint32_t chain) {
    gLastGifChain = chain;
    platform::DmaSendChain(platform::DmaChannel::Gif, chain);
}

void SendGifChain(uint32_t addr, uint32_t quadwords) {
    gLastGifChain = addr;
    platform::DmaSendNormal(platform::DmaChannel::Gif, addr, quadwords);
}

void StartGifChainDirect(uint32_t tagAddr, bool wait) {
    // Does not touch the remembered GIF address, so LastGifChain still answers with the last
    // SendGifChain.
    platform::DmaSendChain(platform::DmaChannel::Gif, tagAddr);
    if (wait)
        while (platform::DmaChannelBusy(platform::DmaChannel::Gif) && platform::GifPathActive()) {
        }
}

uint32_t LastVif1Chain() { return gLastVif1Chain; }
uint32_t LastGifChain() { return gLastGifChain; }

void WaitForDmaIdle() {
    using platform::DmaChannel;
    // All five conditions must be quiet in the same pass, because a channel can finish its
    // transfer while VIF1, vector unit 1 or the GIF path is still working on what it delivered.
    while (platform::DmaChannelBusy(DmaChannel::Vif1) || platform::DmaChannelBusy(DmaChannel::Gif) ||
           platform::Vif1Transferring() || platform::Vu1Running() || platform::GifPathActive()) {
    }
}

void SynchroniseGsPaths() {
    while (platform::DmaChannelBusy(platform::DmaChannel::Gif) || platform::DmaChannelBusy(platform::DmaChannel::Vif1)) {
    }
    WaitForDmaIdle();
}

void WaitForVif1Chain() {
    // Narrower than WaitForDmaIdle: vector unit 1 and the GIF path may still be busy on return.
    while (platform::DmaChannelBusy(platform::DmaChannel::Vif1) || platform::Vif1Transferring()) {
    }
}

void WaitForGraphicsIdle() { WaitForDmaIdle(); }

void ResetDmaController() { platform::ResetDmaControllerHw(); }

void ResetVif() {
    platform::ResetVifHw(1);
    platform::ResetVuHw(1);
    while (platform::Vu1Running()) {
    }
    platform::ResetVuHw(0);
    // The known VIF1 state: write cycle 4/4, no mask, no addition, path 3
    // open, base, offset and ITOP 0.
    uint8_t init[32];
    // The third word is the mask value that the 0x20000000 code before it takes as data, so the
    // two must stay adjacent. The eight words fill exactly two quadwords.
    const uint32_t words[8] = {0x01000404, 0x20000000, 0, 0x05000000, 0x06000000, 0x03000000, 0x02000000, 0x04000000};
    for (int i = 0; i < 8; ++i) platform::WriteU32LE(init + 4 * i, words[i]);
    platform::DmaFifoWrite(platform::DmaChannel::Vif1, init, sizeof init);
    platform::ResetGifHw();
    platform::MaskVifErrors(0);
    platform::MaskVifErrors(1);
}

void ResetDisplay(int mode, int interlaced, int videoMode, int fieldFrame) {
    platform::ResetGsDisplay({mode, interlaced, videoMode, fieldFrame});
    VSyncInts::Reinstall();
}

int Vif1InterruptHandler(int) {
    const uint32_t stat = platform::Vif1Status();
    const uint32_t code = platform::Vif1Code();
    const uint32_t mark = platform::Vif1Mark();
    if (stat & platform::kVifStatError) platform::Printf("Error interrupt\n");
    if (!(stat & platform::kVifStatInterrupt)) platform::Printf("i-bit not detected on interrupt callback\n");
    const uint32_t command = code >> 24;
    // The address is split because a VIF code carries only 16 immediate bits: the mark register
    // gives the upper half and this code the lower. Mark 0x0012 with code 0x93003450 starts the
    // chain at 0x00123450. The mark must therefore be set earlier in the stream. The handler does
    // not wait for the chain.
    if (command == 0x93) {
        // FLUSHA with the interrupt bit: paths 1 and 2 have drained, so the
        // VIF1 stream hands over to a path-3 chain whose address it carries.
        StartGifChainDirect(((mark & 0xFFFF) << 16) | (code & 0xFFFF), false);
    } else if (command == 0x80 && (code & 0xFFFFFF) == 0x1234) {
        // A marker: only acknowledged.
    } else {
        platform::Printf("Interrupt on invalid instruction\n");
    }
    // Reached on every branch, unknown codes included: VIF1 stays stalled on an interrupt code
    // until this is done, and the rest of its stream would never run.
    platform::Vif1CancelStall();
    return 0;
}

void InstallVif1InterruptHandler() {
    // Registration happens once, while the cause is enabled again on every call.
    if (gVif1HandlerId < 0) gVif1HandlerId = platform::AddInterruptHandler(platform::kIntcVif1, Vif1InterruptHandler);
    platform::EnableInterrupt(platform::kIntcVif1);
}
