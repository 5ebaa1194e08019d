#pragma once
// The one reader of every DMA transfer the game starts. It follows source
// chains (CNT, NEXT, REF, REFS, REFE, CALL, RET, END), checks every address it
// is given against the arena or the scratchpad, runs the VIF codes of the two
// vector-unit channels (the tag's upper half goes to the VIF first, as with
// tag transfer on) and cuts the GIF packets of paths 1, 2 and 3 (PACKED,
// REGLIST, IMAGE), telling its sink about each step. A bad address or a
// malformed chain stops the program with a message naming the tag.
//
// The host moves data synchronously: when a send returns, the transfer, the
// VIF codes, the micro programs they start and the GIF packets are all done.
#include <cstdint>

#include "platform/DmaSink.h"
#include "platform/Vu.h"

namespace platform {

// VIF command bytes (bits 24-30 of a code).
enum VifCmd : uint8_t {
    kVifNop = 0x00, kVifStcycl = 0x01, kVifOffset = 0x02, kVifBase = 0x03, kVifItop = 0x04,
    kVifStmod = 0x05, kVifMskpath3 = 0x06, kVifMark = 0x07, kVifFlushe = 0x10, kVifFlush = 0x11,
    kVifFlusha = 0x13, kVifMscal = 0x14, kVifMscalf = 0x15, kVifMscnt = 0x17, kVifStmask = 0x20,
    kVifStrow = 0x30, kVifStcol = 0x31, kVifMpg = 0x4A, kVifDirect = 0x50, kVifDirecthl = 0x51,
    kVifUnpack = 0x60,  // 0x60 … 0x7F
};
constexpr uint32_t kVifInterruptBit = 0x80000000u;

inline uint32_t VifCode(uint8_t cmd, uint8_t num, uint16_t imm) {
    return (static_cast<uint32_t>(cmd) << 24) | (static_cast<uint32_t>(num) << 16) | imm;
}

// Bytes of data that follow a VIF code, given the unit's write cycle.
uint32_t VifDataBytes(uint32_t code, uint8_t cl, uint8_t wl);

struct VifState {
    uint8_t cl = 0, wl = 0;
    uint32_t mask = 0, mode = 0;
    uint32_t row[4] = {}, col[4] = {};
    uint32_t base = 0, offset = 0, tops = 0, itop = 0;
    bool dbf = false;
    uint32_t mark = 0;
    uint32_t code = 0;  // the code that raised the last interrupt
    uint32_t stat = 0;
    bool path3Masked = false;
    bool errorsMasked = false;

    // The code being decoded and how much of its data is still to come.
    uint32_t current = 0;
    uint32_t pending = 0;
    uint32_t done = 0;         // data bytes taken so far
    uint8_t partial[16] = {};  // a vector or register value split across pieces
    uint32_t partialBytes = 0;
};

struct GifPathState {
    GifTagInfo tag;
    uint32_t remaining = 0;  // data bytes of the current tag still to come
    uint32_t offset = 0;
    bool inPacket = false;   // a tag without EOP was read
    uint64_t packets = 0;    // packets ended on this path
};

class ChainWalker {
public:
    ChainWalker(VuUnit& vu0, VuUnit& vu1);

    void SetSink(DmaSink* sink);  // null: a null sink of the walker's own
    // Where DMA addresses lead: the arena and the scratchpad (DmaMemory) by
    // default; a replay of a recording gives its own. Null when the range is
    // not there.
    using Memory = uint8_t* (*)(void* context, uint32_t addr, uint32_t bytes);
    void SetMemory(Memory memory, void* context);
    DmaSink& Sink() { return *m_sink; }

    // A source chain starting at the tag's DMA address.
    void Chain(DmaChannel channel, uint32_t tagAddr);
    // A normal transfer of qwc quadwords.
    void Normal(DmaChannel channel, uint32_t addr, uint32_t qwc);
    // Words written straight into a VIF FIFO (the data lies anywhere).
    void Fifo(DmaChannel channel, const uint8_t* data, uint32_t bytes);
    // XGKICK: a GIF packet from the unit's data memory down path 1.
    void Kick(VuUnit& unit, uint32_t qwAddress);

    // Called after a VIF1 code with the interrupt bit has run.
    void SetVif1InterruptHook(void (*hook)()) { m_vif1Interrupt = hook; }

    VifState& Vif(int unit) { return m_vif[unit]; }
    GifPathState& GifPath(int path) { return m_gif[path - 1]; }
    void ResetVif(int unit);
    void ResetGif();
    uint64_t TagsWalked() const { return m_tagsWalked; }

    // The most tags one chain may have before it counts as a loop.
    static constexpr uint32_t kMaxChainTags = 1u << 22;

private:
    const uint8_t* Resolve(DmaChannel channel, uint32_t addr, uint32_t bytes, const char* what, uint32_t tagAt);
    void Transfer(DmaChannel channel, uint32_t addr, uint32_t qwc, uint32_t tagAt);
    void FeedVif(int unit, const uint8_t* p, uint32_t bytes, uint32_t startPos);
    void StartCode(int unit, uint32_t code, uint32_t pos);
    void TakeData(int unit, const uint8_t* p, uint32_t n);
    void FinishCode(int unit);
    void Unpack(int unit, const uint8_t* p, uint32_t n);
    void UnpackVector(int unit, uint32_t index, const uint8_t* in);
    void UnpackRun(int unit, const uint8_t* in, uint32_t first, uint32_t count);
    void CallMicro(int unit, uint32_t address);
    // Bytes taken: all of them, or with `toPacketEnd` those up to the end of
    // the first packet that ends.
    uint32_t FeedGif(int path, const uint8_t* p, uint32_t bytes, bool toPacketEnd = false);
    // Tells the sink of a step: the walker's own null sink directly (most
    // of a headless frame's steps), any other through its virtual calls.
    template <typename F>
    void Tell(F&& f) {
        if (m_sink == &m_null) f(m_null);
        else f(*m_sink);
    }

    VuUnit* m_vu[2];
    DmaSink* m_sink;
    Memory m_memory;
    void* m_memoryContext = nullptr;
    NullDmaSink m_null;
    // Whether what a code unpacks into vector unit 1 is kept: only its micro
    // programs read it, and a sink that runs none (nothing drawn) has it
    // taken and checked but not written. Asked of the sink as it is set and
    // as each transfer starts.
    bool m_storeVu1 = false;
    VifState m_vif[2];
    GifPathState m_gif[3];
    void (*m_vif1Interrupt)() = nullptr;
    uint64_t m_tagsWalked = 0;
};

}  // namespace platform
