/*
 * Captures DMA transfers, stores them as bytes and plays them back. DmaRecorderSink copies each
 * range as it is read, and its Take sorts and merges the copies into a DmaRecording, which the
 * write and read functions carry to and from the file layout. ReplayDmaRecording walks a recording
 * with units of its own, answering memory reads from the segments instead of the arena.
 * GifPacketRecorderSink works at the other end: it rebuilds GIF tags with their data and has
 * GifPacketsAsRecording wrap them as a chain that the same replay accepts.
 */
#include "platform/DmaRecording.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"
#include "platform/ChainWalker.h"
#include "platform/DmaAddress.h"

namespace platform {
namespace {

// Four bytes of magic and six u32 fields.
constexpr size_t kHeaderBytes = 28;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    size_t at = out.size();
    out.resize(at + 4);
    WriteU32LE(&out[at], v);
}

}  // namespace

std::vector<uint8_t> WriteDmaRecording(const DmaRecording& r) {
    std::vector<uint8_t> out = {'D', 'M', 'A', 'R'};
    PutU32(out, kDmaRecordingVersion);
    PutU32(out, static_cast<uint32_t>(r.channel));
    PutU32(out, r.chain ? 0 : 1);
    PutU32(out, r.address);
    PutU32(out, r.quadwords);
    PutU32(out, static_cast<uint32_t>(r.segments.size()));
    for (const DmaSegment& s : r.segments) {
        PutU32(out, s.address);
        PutU32(out, static_cast<uint32_t>(s.bytes.size()));
        out.insert(out.end(), s.bytes.begin(), s.bytes.end());
    }
    return out;
}

bool ReadDmaRecording(const uint8_t* data, size_t size, DmaRecording* out, std::string* error) {
    auto fail = [&](const char* why) {
        *error = why;
        return false;
    };
    if (size < kHeaderBytes) return fail("shorter than its 28-byte header");
    if (std::memcmp(data, "DMAR", 4) != 0) return fail("no \"DMAR\" magic");
    if (ReadU32LE(data + 4) != kDmaRecordingVersion) return fail("unknown version");
    const uint32_t channel = ReadU32LE(data + 8), mode = ReadU32LE(data + 12);
    if (channel > 2) return fail("unknown channel");
    if (mode > 1) return fail("unknown mode");
    // Filled apart from *out, which stays untouched when a later check fails.
    DmaRecording r;
    r.channel = static_cast<DmaChannel>(channel);
    r.chain = mode == 0;
    r.address = ReadU32LE(data + 16);
    r.quadwords = ReadU32LE(data + 20);
    const uint32_t count = ReadU32LE(data + 24);
    size_t at = kHeaderBytes;
    for (uint32_t i = 0; i < count; ++i) {
        // at never exceeds size, so the subtraction cannot wrap, here or in the check on the
        // segment's bytes.
        if (size - at < 8) return fail("truncated segment header");
        DmaSegment s;
        s.address = ReadU32LE(data + at);
        const uint32_t n = ReadU32LE(data + at + 4);
        at += 8;
        if (size - at < n) return fail("truncated segment bytes");
        s.bytes.assign(data + at, data + at + n);
        at += n;
        r.segments.push_back(std::move(s));
    }
    if (at != size) return fail("bytes after the last segment");
    *out = std::move(r);
    return true;
}

void DmaRecorderSink::Begin(DmaChannel channel, uint32_t addr, bool chain, uint32_t qwc) {
    // Transfers started while this one runs (a GIF chain from the VIF1
    // interrupt) are part of its replay, not recordings of their own.
    if (!m_started) {
        m_started = true;
        m_recording.channel = channel;
        m_recording.chain = chain;
        m_recording.address = addr;
        m_recording.quadwords = chain ? 0 : qwc;
    }
    ++m_depth;
}

void DmaRecorderSink::Read(uint32_t dmaAddr, uint32_t bytes) {
    const uint8_t* p = DmaMemory(dmaAddr, bytes);
    if (p == nullptr) return;
    DmaSegment s;
    s.address = dmaAddr;
    // Copied now, since the memory may hold something else by the time Take is called.
    s.bytes.assign(p, p + bytes);
    m_reads.push_back(std::move(s));
}

// Merges reads that overlap or touch, because RecordedMemory answers a request only from a single
// segment. Reads of 32 bytes at 0x1000 and at 0x1010 become one segment: the first ends at 0x1020,
// so only the last 16 bytes of the second are appended, giving 48.
DmaRecording DmaRecorderSink::Take() {
    std::sort(m_reads.begin(), m_reads.end(), [](const DmaSegment& a, const DmaSegment& b) { return a.address < b.address; });
    for (DmaSegment& s : m_reads) {
        if (!m_recording.segments.empty()) {
            DmaSegment& last = m_recording.segments.back();
            // Held in 64 bits so that the end of a range near the top of the 32-bit space does not
            // wrap to a small number.
            const uint64_t lastEnd = uint64_t(last.address) + last.bytes.size();
            const bool sameSpace = (last.address & kDmaScratchpadBit) == (s.address & kDmaScratchpadBit);
            if (sameSpace && s.address <= lastEnd) {
                const uint64_t end = uint64_t(s.address) + s.bytes.size();
                if (end > lastEnd) last.bytes.insert(last.bytes.end(), s.bytes.begin() + (lastEnd - s.address), s.bytes.end());
                continue;
            }
        }
        m_recording.segments.push_back(std::move(s));
    }
    m_reads.clear();
    m_started = false;
    m_depth = 0;
    // The move empties the segment list and the next Begin overwrites the other fields, so the
    // recorder can be used again.
    return std::move(m_recording);
}

namespace {

// Takes the place of DmaMemory during a replay: the context is the recording, and a range not
// wholly inside one segment gives null.
uint8_t* RecordedMemory(void* context, uint32_t addr, uint32_t bytes) {
    auto* r = static_cast<const DmaRecording*>(context);
    for (const DmaSegment& s : r->segments) {
        if (addr >= s.address && uint64_t(addr) + bytes <= uint64_t(s.address) + s.bytes.size())
            return const_cast<uint8_t*>(s.bytes.data()) + (addr - s.address);
    }
    return nullptr;
}

}  // namespace

void ReplayDmaRecording(const DmaRecording& recording, DmaSink& sink) {
    // Fresh, zeroed memory for both units, so a replay starts without anything that transfers
    // before the recorded one had loaded.
    std::vector<uint8_t> micro0(512 * kVuInstructionBytes), data0(4096), micro1(2048 * kVuInstructionBytes), data1(16384);
    VuUnit vu0, vu1;
    vu0.index = 0;
    vu0.microInstructions = 512;
    vu0.dataBytes = 4096;
    vu0.micro = micro0.data();
    vu0.data = data0.data();
    vu1.microInstructions = 2048;
    vu1.dataBytes = 16384;
    vu1.micro = micro1.data();
    vu1.data = data1.data();
    ChainWalker walker(vu0, vu1);
    walker.SetSink(&sink);
    walker.SetMemory(RecordedMemory, const_cast<DmaRecording*>(&recording));
    if (recording.chain) walker.Chain(recording.channel, recording.address);
    else walker.Normal(recording.channel, recording.address, recording.quadwords);
}

DmaRecording GifPacketsAsRecording(const std::vector<uint8_t>& packets) {
    constexpr uint32_t kBase = 0x00100000;
    DmaRecording r;
    r.channel = DmaChannel::Gif;
    r.chain = true;
    r.address = kBase;
    DmaSegment seg;
    seg.address = kBase;
    std::vector<uint8_t>& out = seg.bytes;
    const size_t quads = packets.size() / 16;
    // Room for the data, its CNT tags and the END tag. For 70000 quadwords that is 70003: CNT tags
    // of 65535 and 4465 quadwords, then END.
    out.reserve((quads + quads / 0xFFFF + 2) * 16);
    auto tag = [&](uint32_t qwc, uint32_t id) {
        const size_t at = out.size();
        out.resize(at + 16, 0);
        // The count fills the low 16 bits, hence the limit of 0xFFFF per tag, and the id starts at
        // bit 28; the other 12 bytes stay zero.
        WriteU32LE(out.data() + at, qwc | id << 28);
    };
    size_t done = 0;
    while (done < quads) {
        const uint32_t n = uint32_t(std::min<size_t>(quads - done, 0xFFFF));
        tag(n, kTagCnt);
        out.insert(out.end(), packets.begin() + done * 16, packets.begin() + (done + n) * 16);
        done += n;
    }
    tag(0, kTagEnd);
    r.segments.push_back(std::move(seg));
    return r;
}

void GifPacketRecorderSink::GifTag(int path, const GifTagInfo& tag) {
    Pending& p = m_paths[(path - 1) % 3];
    // A tag while data is still owed: the walker started the path afresh
    // (a reset); what came of the cut packet is dropped.
    p.bytes.assign(16, 0);
    // Packs the fields back into the low 64 bits of the tag. With nloop 3, eop set, nreg 1 and the
    // rest zero this gives 0x1000000000008003.
    const uint64_t lo = uint64_t(tag.nloop & 0x7FFF) | uint64_t(tag.eop) << 15 | uint64_t(tag.pre) << 46 |
                        uint64_t(tag.prim & 0x7FF) << 47 | uint64_t(tag.format & 3) << 58 |
                        uint64_t(tag.nreg & 0xF) << 60;
    WriteU64LE(p.bytes.data(), lo);
    WriteU64LE(p.bytes.data() + 8, tag.regs);
    p.remaining = tag.dataBytes;
    if (p.remaining == 0) Complete(p);
}

void GifPacketRecorderSink::GifData(int path, const GifTagInfo&, uint32_t, const uint8_t* data, uint32_t bytes) {
    Pending& p = m_paths[(path - 1) % 3];
    // An empty buffer means no tag is open on this path, so the data belongs to no packet.
    if (p.bytes.empty()) return;
    // Takes no more than the tag still owes; remaining is unsigned and would wrap otherwise.
    const uint32_t n = std::min(bytes, p.remaining);
    p.bytes.insert(p.bytes.end(), data, data + n);
    p.remaining -= n;
    if (p.remaining == 0) Complete(p);
}

// Clearing the buffer marks the path as idle, which is what GifData tests.
void GifPacketRecorderSink::Complete(Pending& p) {
    m_packets.insert(m_packets.end(), p.bytes.begin(), p.bytes.end());
    p.bytes.clear();
}

DmaRecording GifPacketRecorderSink::Take() {
    DmaRecording r = GifPacketsAsRecording(m_packets);
    m_packets.clear();
    // Packets still short of data are thrown away with the state of their paths.
    for (Pending& p : m_paths) p = Pending{};
    return r;
}

}  // namespace platform
