#include "platform/ChainWalker.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaAddress.h"
#include "platform/Fatal.h"

namespace platform {
namespace {

constexpr uint32_t kTagBytes = 16;

bool IsUnpack(uint8_t cmd) { return (cmd & 0x60) == 0x60; }

// Bits of one UNPACK input element; 0 for a format that does not exist.
uint32_t UnpackElementBits(uint8_t cmd) {
    const uint32_t vn = (cmd >> 2) & 3, vl = cmd & 3;
    if (vl == 3) return vn == 3 ? 16 : 0;  // V4-5 only
    return (32u >> vl) * (vn + 1);
}

uint32_t UnpackInputs(uint32_t num, uint8_t cl, uint8_t wl) {
    if (wl <= cl || cl == 0) return num;
    return cl * (num / wl) + std::min<uint32_t>(num % wl, cl);
}

uint32_t CodeNum(uint32_t code, uint32_t zeroMeans) {
    uint32_t n = (code >> 16) & 0xFF;
    return n == 0 ? zeroMeans : n;
}

}  // namespace

uint32_t VifDataBytes(uint32_t code, uint8_t cl, uint8_t wl) {
    const uint8_t cmd = static_cast<uint8_t>((code >> 24) & 0x7F);
    switch (cmd) {
    case kVifStmask: return 4;
    case kVifStrow:
    case kVifStcol: return 16;
    case kVifMpg: return CodeNum(code, 256) * kVuInstructionBytes;
    case kVifDirect:
    case kVifDirecthl: {
        uint32_t q = code & 0xFFFF;
        return (q == 0 ? 0x10000u : q) * 16;
    }
    default: break;
    }
    if (IsUnpack(cmd)) {
        uint64_t bits = uint64_t(UnpackElementBits(cmd)) * UnpackInputs(CodeNum(code, 256), cl, wl);
        return static_cast<uint32_t>((bits + 31) / 32 * 4);
    }
    return 0;
}

static uint8_t* ArenaMemory(void*, uint32_t addr, uint32_t bytes) { return DmaMemory(addr, bytes); }

ChainWalker::ChainWalker(VuUnit& vu0, VuUnit& vu1) : m_vu{&vu0, &vu1}, m_sink(&m_null), m_memory(ArenaMemory) {}

void ChainWalker::SetMemory(Memory memory, void* context) {
    m_memory = memory ? memory : ArenaMemory;
    m_memoryContext = context;
}

void ChainWalker::SetSink(DmaSink* sink) {
    m_sink = sink ? sink : &m_null;
    m_storeVu1 = m_sink->RunsMicroPrograms();
}

void ChainWalker::ResetVif(int unit) { m_vif[unit] = VifState{}; }

void ChainWalker::ResetGif() {
    for (GifPathState& g : m_gif) g = GifPathState{};
}

const uint8_t* ChainWalker::Resolve(DmaChannel channel, uint32_t addr, uint32_t bytes, const char* what,
                                    uint32_t tagAt) {
    const char* problem = nullptr;
    if ((addr & 0xF) != 0) problem = "is not quadword-aligned";
    else if (addr == 0) problem = "is null";
    uint8_t* p = problem ? nullptr : m_memory(m_memoryContext, addr, bytes);
    if (p == nullptr) {
        if (problem == nullptr)
            problem = (addr & kDmaScratchpadBit) ? "lies outside the scratchpad" : "lies outside the arena";
        FatalStopf("DMA %s: %s address 0x%08X (%u bytes, tag at 0x%08X) %s", DmaChannelName(channel), what, addr,
                   bytes, tagAt, problem);
    }
    Tell([&](auto& sink) { sink.Read(addr, bytes); });
    return p;
}

void ChainWalker::Chain(DmaChannel channel, uint32_t tagAddr) {
    m_storeVu1 = m_sink->RunsMicroPrograms();
    Tell([&](auto& sink) { sink.Begin(channel, tagAddr, true, 0); });
    uint32_t stack[2] = {};
    int depth = 0;
    uint32_t at = tagAddr;
    for (uint32_t count = 1;; ++count) {
        if (count > kMaxChainTags)
            FatalStopf("DMA %s: chain from 0x%08X has more than %u tags (a loop?)", DmaChannelName(channel), tagAddr,
                       kMaxChainTags);
        const uint8_t* t = Resolve(channel, at, kTagBytes, "tag", at);
        DmaTagInfo tag;
        tag.at = at;
        const uint32_t w0 = ReadU32LE(t);
        tag.qwc = w0 & 0xFFFF;
        tag.id = static_cast<uint8_t>((w0 >> 28) & 7);
        tag.irq = (w0 >> 31) != 0;
        tag.address = ReadU32LE(t + 4);
        tag.vif[0] = ReadU32LE(t + 8);
        tag.vif[1] = ReadU32LE(t + 12);
        ++m_tagsWalked;
        Tell([&](auto& sink) { sink.Tag(channel, tag); });
        if (channel != DmaChannel::Gif) FeedVif(channel == DmaChannel::Vif1 ? 1 : 0, t + 8, 8, 8);

        const uint32_t dataBytes = tag.qwc * 16;
        const uint32_t after = at + kTagBytes;  // the quadword after the tag
        bool last = false;
        uint32_t next = 0;
        switch (tag.id) {
        case kTagCnt:
            Transfer(channel, after, tag.qwc, at);
            next = after + dataBytes;
            break;
        case kTagNext:
            Transfer(channel, after, tag.qwc, at);
            next = tag.address;
            break;
        case kTagRef:
        case kTagRefs:
            Transfer(channel, tag.address, tag.qwc, at);
            next = after;
            break;
        case kTagRefe:
            Transfer(channel, tag.address, tag.qwc, at);
            last = true;
            break;
        case kTagCall:
            if (depth == 2)
                FatalStopf("DMA %s: CALL tag at 0x%08X nests deeper than two calls", DmaChannelName(channel), at);
            Transfer(channel, after, tag.qwc, at);
            stack[depth++] = after + dataBytes;
            next = tag.address;
            break;
        case kTagRet:
            Transfer(channel, after, tag.qwc, at);
            if (depth == 0) last = true;
            else next = stack[--depth];
            break;
        case kTagEnd:
            Transfer(channel, after, tag.qwc, at);
            last = true;
            break;
        }
        if (last) break;
        at = next;
    }
    Tell([&](auto& sink) { sink.End(channel); });
}

void ChainWalker::Normal(DmaChannel channel, uint32_t addr, uint32_t qwc) {
    m_storeVu1 = m_sink->RunsMicroPrograms();
    Tell([&](auto& sink) { sink.Begin(channel, addr, false, qwc); });
    Transfer(channel, addr, qwc, 0);
    Tell([&](auto& sink) { sink.End(channel); });
}

void ChainWalker::Fifo(DmaChannel channel, const uint8_t* data, uint32_t bytes) {
    m_storeVu1 = m_sink->RunsMicroPrograms();
    Tell([&](auto& sink) { sink.Begin(channel, 0, false, bytes / 16); });
    if (channel == DmaChannel::Gif) FeedGif(3, data, bytes);
    else FeedVif(channel == DmaChannel::Vif1 ? 1 : 0, data, bytes, 0);
    Tell([&](auto& sink) { sink.End(channel); });
}

void ChainWalker::Transfer(DmaChannel channel, uint32_t addr, uint32_t qwc, uint32_t tagAt) {
    if (qwc == 0) return;
    const uint8_t* p = Resolve(channel, addr, qwc * 16, "data", tagAt);
    if (channel == DmaChannel::Gif) FeedGif(3, p, qwc * 16);
    else FeedVif(channel == DmaChannel::Vif1 ? 1 : 0, p, qwc * 16, 0);
}

// The VIF reads words: a code, then its data, which may run on into the
// next piece of the transfer (or the next transfer).
void ChainWalker::FeedVif(int unit, const uint8_t* p, uint32_t bytes, uint32_t startPos) {
    VifState& v = m_vif[unit];
    uint32_t pos = startPos;
    while (bytes > 0) {
        if (v.pending > 0) {
            uint32_t n = std::min(v.pending, bytes);
            // An unpack into unit 1 that nothing keeps and whose data ends in
            // this piece has nothing left to track.
            if (n < v.pending || unit == 0 || m_storeVu1 || !IsUnpack(uint8_t((v.current >> 24) & 0x7F)))
                TakeData(unit, p, n);
            p += n;
            bytes -= n;
            pos += n;
            v.pending -= n;
            v.done += n;
            if (v.pending == 0) FinishCode(unit);
            continue;
        }
        uint32_t code = ReadU32LE(p);
        p += 4;
        bytes -= 4;
        pos += 4;
        if (code == 0) {
            // A NOP without its interrupt bit, most of the codes a frame
            // has (every tag's upper half that carries none): what StartCode
            // and FinishCode would do with it, without their calls.
            v.current = 0;
            v.done = 0;
            v.partialBytes = 0;
            Tell([&](auto& sink) { sink.VifCode(unit == 1 ? DmaChannel::Vif1 : DmaChannel::Vif0, 0, 0); });
            continue;
        }
        StartCode(unit, code, pos & 15);
        if (v.pending == 0) FinishCode(unit);
    }
}

void ChainWalker::StartCode(int unit, uint32_t code, uint32_t pos) {
    VifState& v = m_vif[unit];
    const uint8_t cmd = static_cast<uint8_t>((code >> 24) & 0x7F);
    const uint16_t imm = static_cast<uint16_t>(code & 0xFFFF);
    const char* name = unit == 1 ? "VIF1" : "VIF0";
    v.current = code;
    v.done = 0;
    v.partialBytes = 0;
    v.pending = VifDataBytes(code, v.cl, v.wl);
    bool known = true;
    switch (cmd) {
    case kVifNop:
    case kVifFlushe:
    case kVifStmask:
    case kVifStrow:
    case kVifStcol:
        break;
    case kVifStcycl:
        v.cl = static_cast<uint8_t>(imm & 0xFF);
        v.wl = static_cast<uint8_t>(imm >> 8);
        break;
    case kVifItop: v.itop = imm & 0x3FF; break;
    case kVifStmod: v.mode = imm & 3; break;
    case kVifMark: v.mark = imm; break;
    case kVifMscal:
    case kVifMscnt: break;
    case kVifMpg:
        if (pos % 8 != 0)
            FatalStopf("%s: MPG code 0x%08X is not followed by 8-byte-aligned code", name, code);
        break;
    case kVifOffset:
    case kVifBase:
    case kVifMskpath3:
    case kVifFlush:
    case kVifFlusha:
    case kVifMscalf:
    case kVifDirect:
    case kVifDirecthl:
        if (unit != 1) known = false;
        else if (cmd == kVifOffset) {
            v.offset = imm & 0x3FF;
            v.dbf = false;
            v.tops = v.base;
        } else if (cmd == kVifBase) {
            v.base = imm & 0x3FF;
        } else if (cmd == kVifMskpath3) {
            v.path3Masked = (imm & 0x8000) != 0;
        } else if ((cmd == kVifDirect || cmd == kVifDirecthl) && pos != 0) {
            FatalStopf("%s: DIRECT code 0x%08X does not end on a quadword boundary", name, code);
        }
        break;
    default:
        if (!IsUnpack(cmd)) known = false;
        else if (UnpackElementBits(cmd) == 0) FatalStopf("%s: UNPACK code 0x%08X has no such format", name, code);
        break;
    }
    if (!known) FatalStopf("%s: unknown VIF code 0x%08X", name, code);
    Tell([&](auto& sink) { sink.VifCode(unit == 1 ? DmaChannel::Vif1 : DmaChannel::Vif0, code, v.pending); });
}

void ChainWalker::TakeData(int unit, const uint8_t* p, uint32_t n) {
    VifState& v = m_vif[unit];
    VuUnit& vu = *m_vu[unit];
    const uint8_t cmd = static_cast<uint8_t>((v.current >> 24) & 0x7F);
    switch (cmd) {
    case kVifStmask:
    case kVifStrow:
    case kVifStcol:
        std::memcpy(v.partial + v.done, p, n);
        return;
    case kVifMpg: {
        const uint32_t microBytes = vu.microInstructions * kVuInstructionBytes;
        uint32_t dst = ((v.current & 0xFFFF) * kVuInstructionBytes + v.done) % microBytes;
        while (n > 0) {
            uint32_t k = std::min(n, microBytes - dst);
            std::memcpy(vu.micro + dst, p, k);
            p += k;
            n -= k;
            dst = 0;
        }
        return;
    }
    case kVifDirect:
    case kVifDirecthl:
        FeedGif(2, p, n);
        return;
    default:
        Unpack(unit, p, n);
        return;
    }
}

void ChainWalker::FinishCode(int unit) {
    VifState& v = m_vif[unit];
    VuUnit& vu = *m_vu[unit];
    const uint32_t code = v.current;
    const uint8_t cmd = static_cast<uint8_t>((code >> 24) & 0x7F);
    switch (cmd) {
    case kVifStmask: v.mask = ReadU32LE(v.partial); break;
    case kVifStrow:
        for (int i = 0; i < 4; ++i) v.row[i] = ReadU32LE(v.partial + 4 * i);
        break;
    case kVifStcol:
        for (int i = 0; i < 4; ++i) v.col[i] = ReadU32LE(v.partial + 4 * i);
        break;
    case kVifMscal:
    case kVifMscalf: CallMicro(unit, code & 0xFFFF); break;
    case kVifMscnt: CallMicro(unit, vu.tpc); break;
    default:
        // The fill vectors after the last input (none written when unit 1's
        // are not kept).
        if (IsUnpack(cmd) && (unit == 0 || m_storeVu1)) Unpack(unit, nullptr, 0);
        break;
    }
    v.pending = 0;
    if ((code & kVifInterruptBit) && unit == 1) {
        v.code = code;
        v.stat |= kVifStatInterrupt;
        if (m_vif1Interrupt) m_vif1Interrupt();
    }
}

void ChainWalker::CallMicro(int unit, uint32_t address) {
    VifState& v = m_vif[unit];
    VuUnit& vu = *m_vu[unit];
    vu.itop = v.itop;
    if (unit == 1) {
        vu.top = v.tops;
        v.dbf = !v.dbf;
        v.tops = v.base + (v.dbf ? v.offset : 0);
    }
    VuCall(vu, address, *m_sink);
}

// UNPACK: input elements are gathered whole (they may straddle pieces), then
// expanded to four 32-bit fields and written by the write cycle, the mask
// and the addition mode. Data after the last input element is word padding.
// With a filling write cycle (WL > CL) the vectors of each cycle past CL take
// no input and are filled from the row and column registers.
void ChainWalker::Unpack(int unit, const uint8_t* p, uint32_t n) {
    VifState& v = m_vif[unit];
    const uint32_t code = v.current;
    const uint8_t cmd = static_cast<uint8_t>((code >> 24) & 0x7F);
    const uint32_t elemBytes = UnpackElementBits(cmd) / 8;  // V3-8 is 3 bytes, S-8 one
    const uint32_t num = CodeNum(code, 256);
    const uint32_t inputs = UnpackInputs(num, v.cl, v.wl);
    const bool filling = v.wl > v.cl && v.cl != 0;
    // Only unit 1's micro programs read what an unpack writes there: for a
    // sink that runs none (headless, nothing drawn) the data is taken and
    // the code checked, but no vector is written. A mesh's vertices, sent
    // every frame, cost nothing more then.
    const bool store = unit == 0 || m_storeVu1;
    auto written = [&](uint32_t input) { return filling ? (input / v.cl) * v.wl + input % v.cl : input; };
    auto fill = [&](uint32_t from, uint32_t to) {
        if (!store) return;
        for (uint32_t i = from; i < to; ++i)
            if (i % v.wl >= v.cl) UnpackVector(unit, i, nullptr);
    };
    if (p == nullptr) {  // end of data: the fill vectors after the last input
        if (filling) fill(inputs == 0 ? 0 : written(inputs - 1) + 1, num);
        return;
    }
    uint32_t taken = v.done;  // input bytes taken before this piece
    if (!store) {
        // Nothing is written: the piece only moves the element boundary.
        const uint64_t end = std::min<uint64_t>(uint64_t(inputs) * elemBytes, uint64_t(taken) + n);
        if (end > taken) v.partialBytes = uint32_t(end % elemBytes);
        return;
    }
    if (!filling && v.partialBytes == 0 && (cmd & 0x10) == 0 && (cmd & 3) != 3) {
        // Whole unmasked elements read where they lie: a drawn frame's
        // vertices, most of what it unpacks.
        const uint32_t first = taken / elemBytes;
        if (first < inputs) {
            const uint32_t count = std::min(n / elemBytes, inputs - first);
            UnpackRun(unit, p, first, count);
            p += count * elemBytes;
            n -= count * elemBytes;
            taken += count * elemBytes;
        }
    }
    while (n > 0) {
        const uint32_t input = taken / elemBytes;
        if (input >= inputs) return;  // padding
        uint32_t k = std::min(elemBytes - v.partialBytes, n);
        std::memcpy(v.partial + v.partialBytes, p, k);
        v.partialBytes += k;
        p += k;
        n -= k;
        taken += k;
        if (v.partialBytes < elemBytes) continue;
        v.partialBytes = 0;
        if (filling && input > 0) fill(written(input - 1) + 1, written(input));
        if (store) UnpackVector(unit, written(input), v.partial);
    }
}

namespace {

// One input element of VN + 1 fields of WIDTH bits as four 32-bit fields.
template <uint32_t VN, uint32_t WIDTH, bool SIGNED>
inline void ReadElement(const uint8_t* in, uint32_t value[4]) {
    for (uint32_t c = 0; c <= VN; ++c) {
        if constexpr (WIDTH == 32) {
            value[c] = ReadU32LE(in + 4 * c);
        } else if constexpr (WIDTH == 16) {
            const uint32_t x = ReadU16LE(in + 2 * c);
            value[c] = SIGNED ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(x))) : x;
        } else {
            const uint32_t x = in[c];
            value[c] = SIGNED ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(x))) : x;
        }
    }
    if constexpr (VN == 0) {
        value[1] = value[2] = value[3] = value[0];  // a scalar fills the vector
    } else {
        for (uint32_t c = VN + 1; c < 4; ++c) value[c] = 0;
    }
}

// The run's vectors, each written where the write cycle puts it: cycles of
// WL vectors CL apart when skipping, one after another otherwise. The
// state's fields are read into locals first: the byte stores into the unit's
// memory could alias them, and the compiler would read them again for every
// vector.
template <uint32_t VN, uint32_t WIDTH, bool SIGNED, uint32_t MODE>
void WriteRunInMode(VifState& v, VuUnit& vu, const uint8_t* in, uint32_t base, uint32_t first, uint32_t count) {
    constexpr uint32_t kElementBytes = (VN + 1) * WIDTH / 8;
    const bool skipping = v.wl != 0 && v.cl != 0 && v.cl >= v.wl;
    const uint32_t wl = skipping ? v.wl : 1, cl = skipping ? v.cl : 1;
    uint8_t* const data = vu.data;
    const uint32_t wrap = vu.dataBytes - 1u;
    if constexpr (VN == 3 && WIDTH == 32 && MODE == 0) {
        // Whole quadwords as they lie (the unit's memory is little-endian,
        // as the host is): copied in stretches that end with a write cycle
        // or at the end of the unit's memory.
        static_assert(std::endian::native == std::endian::little);
        const bool together = !skipping || wl == cl;
        const uint32_t quads = vu.dataBytes / 16u;
        for (uint32_t i = first, left = count; left > 0;) {
            const uint32_t at = (base + (i / wl) * cl + i % wl) & (quads - 1u);
            const uint32_t n = std::min({left, together ? left : wl - i % wl, quads - at});
            std::memcpy(data + at * 16u, in, n * 16u);
            in += n * 16u;
            i += n;
            left -= n;
        }
        return;
    }
    uint32_t row[4] = {v.row[0], v.row[1], v.row[2], v.row[3]};
    uint32_t cycle = first / wl, within = first % wl;
    for (uint32_t k = 0; k < count; ++k, in += kElementBytes) {
        uint8_t* dst = data + (((base + cycle * cl + within) * 16u) & wrap);
        if (++within == wl) {
            within = 0;
            ++cycle;
        }
        if constexpr (WIDTH == 32 && MODE == 0 && VN > 0) {
            // 32-bit fields as they lie, the missing ones 0.
            std::memcpy(dst, in, kElementBytes);
            std::memset(dst + kElementBytes, 0, 16 - kElementBytes);
            continue;
        }
        uint32_t value[4];
        ReadElement<VN, WIDTH, SIGNED>(in, value);
        for (int c = 0; c < 4; ++c) {
            if constexpr (MODE == 1) value[c] += row[c];
            else if constexpr (MODE == 2) value[c] = row[c] = row[c] + value[c];
            WriteU32LE(dst + 4 * c, value[c]);
        }
    }
    if constexpr (MODE == 2)
        for (int c = 0; c < 4; ++c) v.row[c] = row[c];
}

template <uint32_t VN, uint32_t WIDTH, bool SIGNED>
void WriteRun(VifState& v, VuUnit& vu, const uint8_t* in, uint32_t base, uint32_t first, uint32_t count) {
    if (v.mode == 1) WriteRunInMode<VN, WIDTH, SIGNED, 1>(v, vu, in, base, first, count);
    else if (v.mode == 2) WriteRunInMode<VN, WIDTH, SIGNED, 2>(v, vu, in, base, first, count);
    else WriteRunInMode<VN, WIDTH, SIGNED, 0>(v, vu, in, base, first, count);
}

template <uint32_t VN>
void WriteRunOfWidth(uint32_t width, bool isSigned, VifState& v, VuUnit& vu, const uint8_t* in, uint32_t base,
                     uint32_t first, uint32_t count) {
    if (width == 32) WriteRun<VN, 32, false>(v, vu, in, base, first, count);
    else if (width == 16 && isSigned) WriteRun<VN, 16, true>(v, vu, in, base, first, count);
    else if (width == 16) WriteRun<VN, 16, false>(v, vu, in, base, first, count);
    else if (isSigned) WriteRun<VN, 8, true>(v, vu, in, base, first, count);
    else WriteRun<VN, 8, false>(v, vu, in, base, first, count);
}

}  // namespace

// `count` whole elements of an unmasked, non-filling UNPACK (not V4-5) from
// input `first` on: what UnpackVector writes for each, with the element's
// format and place worked out once for the run.
void ChainWalker::UnpackRun(int unit, const uint8_t* in, uint32_t first, uint32_t count) {
    VifState& v = m_vif[unit];
    VuUnit& vu = *m_vu[unit];
    const uint32_t code = v.current;
    const uint8_t cmd = static_cast<uint8_t>((code >> 24) & 0x7F);
    const uint32_t vn = (cmd >> 2) & 3, width = 32u >> (cmd & 3);
    const bool isSigned = (code & 0x4000) == 0;
    uint32_t base = code & 0x3FF;
    if (unit == 1 && (code & 0x8000)) base += v.tops;
    switch (vn) {
    case 0: WriteRunOfWidth<0>(width, isSigned, v, vu, in, base, first, count); break;
    case 1: WriteRunOfWidth<1>(width, isSigned, v, vu, in, base, first, count); break;
    case 2: WriteRunOfWidth<2>(width, isSigned, v, vu, in, base, first, count); break;
    default: WriteRunOfWidth<3>(width, isSigned, v, vu, in, base, first, count); break;
    }
}

void ChainWalker::UnpackVector(int unit, uint32_t i, const uint8_t* in) {
    VifState& v = m_vif[unit];
    VuUnit& vu = *m_vu[unit];
    const uint32_t code = v.current;
    const uint8_t cmd = static_cast<uint8_t>((code >> 24) & 0x7F);
    const uint32_t vn = (cmd >> 2) & 3, vl = cmd & 3;
    const bool masked = (cmd & 0x10) != 0;
    const bool unsignedData = (code & 0x4000) != 0;
    uint32_t addr = code & 0x3FF;
    if (unit == 1 && (code & 0x8000)) addr += v.tops;
    const bool skipping = v.wl != 0 && v.cl != 0 && v.cl >= v.wl;
    if (skipping) addr += (i / v.wl) * v.cl + i % v.wl;
    else addr += i;
    const uint32_t cycle = v.wl ? std::min<uint32_t>(i % v.wl, 3) : std::min<uint32_t>(i, 3);

    uint32_t value[4] = {};
    if (in != nullptr) {
        if (vl == 3) {  // V4-5: 5:5:5:1
            uint32_t c = ReadU16LE(in);
            value[0] = (c & 0x1F) << 3;
            value[1] = ((c >> 5) & 0x1F) << 3;
            value[2] = ((c >> 10) & 0x1F) << 3;
            value[3] = ((c >> 15) & 1) << 7;
        } else {
            const uint32_t width = 32u >> vl;
            for (uint32_t c = 0; c <= vn; ++c) {
                uint32_t x;
                if (width == 32) x = ReadU32LE(in + 4 * c);
                else if (width == 16) {
                    x = ReadU16LE(in + 2 * c);
                    if (!unsignedData) x = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(x)));
                } else {
                    x = in[c];
                    if (!unsignedData) x = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(x)));
                }
                value[c] = x;
            }
            if (vn == 0) value[1] = value[2] = value[3] = value[0];  // a scalar fills the vector
        }
    }
    uint8_t* dst = vu.DataQuad(addr);
    for (int c = 0; c < 4; ++c) {
        uint32_t m = masked ? (v.mask >> (cycle * 8 + c * 2)) & 3 : 0;
        if (in == nullptr && m == 0) m = 1;  // a fill vector has no data of its own
        uint32_t out;
        if (m == 3) continue;
        if (m == 1) out = v.row[c];
        else if (m == 2) out = v.col[cycle];
        else if (v.mode == 1) out = value[c] + v.row[c];
        else if (v.mode == 2) out = v.row[c] = v.row[c] + value[c];
        else out = value[c];
        WriteU32LE(dst + 4 * c, out);
    }
}

void ChainWalker::Kick(VuUnit& unit, uint32_t qwAddress) {
    GifPathState& g = m_gif[0];
    const uint64_t packets = g.packets;
    const uint32_t limit = unit.dataBytes / 16;
    // The packet is read in stretches up to the end of data memory (where
    // its address wraps round), each stopping where the packet ends: the
    // sink sees the same data as quadword by quadword, in fewer pieces.
    for (uint32_t n = 0; n < limit && g.packets == packets;) {
        const uint32_t at = (qwAddress + n) & (limit - 1);
        const uint32_t stretch = std::min(limit - n, limit - at);
        n += FeedGif(1, unit.DataQuad(at), stretch * 16, true) / 16;
    }
    if (g.packets == packets)
        FatalStopf("XGKICK at 0x%03X: no end of packet within VU%d data memory", qwAddress, unit.index);
}

uint32_t ChainWalker::FeedGif(int path, const uint8_t* p, uint32_t bytes, bool toPacketEnd) {
    GifPathState& g = m_gif[path - 1];
    if (bytes % 16 != 0) FatalStopf("GIF path %d: %u bytes is not a whole number of quadwords", path, bytes);
    const uint32_t given = bytes;
    const uint64_t packets = g.packets;
    while (bytes > 0) {
        if (toPacketEnd && g.packets != packets) break;
        if (g.remaining > 0) {
            uint32_t n = std::min(g.remaining, bytes);
            Tell([&](auto& sink) { sink.GifData(path, g.tag, g.offset, p, n); });
            g.offset += n;
            g.remaining -= n;
            p += n;
            bytes -= n;
            if (g.remaining == 0 && g.tag.eop) {
                g.inPacket = false;
                ++g.packets;
            }
            continue;
        }
        const uint64_t lo = ReadU64LE(p), hi = ReadU64LE(p + 8);
        GifTagInfo& t = g.tag;
        t.nloop = static_cast<uint32_t>(lo & 0x7FFF);
        t.eop = (lo >> 15) & 1;
        t.pre = (lo >> 46) & 1;
        t.prim = static_cast<uint32_t>((lo >> 47) & 0x7FF);
        t.format = static_cast<uint8_t>((lo >> 58) & 3);
        t.nreg = static_cast<uint32_t>(lo >> 60);
        if (t.nreg == 0) t.nreg = 16;
        t.regs = hi;
        if (t.format == kGifPacked) t.dataBytes = t.nloop * t.nreg * 16;
        else if (t.format == kGifReglist) t.dataBytes = (t.nloop * t.nreg * 8 + 15) / 16 * 16;
        else t.dataBytes = t.nloop * 16;
        g.remaining = t.dataBytes;
        g.offset = 0;
        g.inPacket = !t.eop || g.remaining > 0;
        Tell([&](auto& sink) { sink.GifTag(path, t); });
        if (!g.inPacket) ++g.packets;
        p += 16;
        bytes -= 16;
    }
    return given - bytes;
}

}  // namespace platform
