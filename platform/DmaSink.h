#pragma once
// Where the chain walker's findings go. The walker reads every DMA chain the
// game sends, checks it, runs its VIF codes against the vector units and cuts
// its GIF packets; a sink sees each step. The null sink only counts; the trace
// sink writes a readable dump (tests compare it, tools/dmatrace prints it);
// the software graphics chip will be another.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

enum class DmaChannel : uint8_t { Vif0 = 0, Vif1 = 1, Gif = 2 };
const char* DmaChannelName(DmaChannel channel);

// Source-chain tag ids.
enum DmaTagId : uint8_t {
    kTagRefe = 0, kTagCnt = 1, kTagNext = 2, kTagRef = 3,
    kTagRefs = 4, kTagCall = 5, kTagRet = 6, kTagEnd = 7,
};
const char* DmaTagName(uint8_t id);

struct DmaTagInfo {
    uint32_t at = 0;      // DMA address of the tag itself
    uint32_t qwc = 0;
    uint8_t id = 0;
    bool irq = false;
    uint32_t address = 0;  // the tag's address word (DMA form)
    uint32_t vif[2] = {};  // its upper half (VIF codes on the VIF channels)
};

// GIF data formats.
enum GifFormat : uint8_t { kGifPacked = 0, kGifReglist = 1, kGifImage = 2 };

struct GifTagInfo {
    uint32_t nloop = 0;
    bool eop = false;
    bool pre = false;
    uint32_t prim = 0;
    uint8_t format = 0;   // GifFormat; 3 reads as IMAGE
    uint32_t nreg = 0;    // 1 … 16
    uint64_t regs = 0;
    uint32_t dataBytes = 0;  // bytes of data after the tag (REGLIST padded to 16)
    uint8_t Reg(uint32_t i) const { return static_cast<uint8_t>((regs >> (4 * i)) & 0xF); }
};

class DmaSink {
public:
    virtual ~DmaSink() = default;
    // A transfer starts: a chain at addr, or a normal transfer of qwc
    // quadwords (chain false). Fifo writes come with addr 0.
    virtual void Begin(DmaChannel, uint32_t /*addr*/, bool /*chain*/, uint32_t /*qwc*/) {}
    virtual void End(DmaChannel) {}
    // Each range of memory the walker reads, in DMA form.
    virtual void Read(uint32_t /*dmaAddr*/, uint32_t /*bytes*/) {}
    virtual void Tag(DmaChannel, const DmaTagInfo&) {}
    // A VIF code with the bytes of data that follow it.
    virtual void VifCode(DmaChannel, uint32_t /*code*/, uint32_t /*dataBytes*/) {}
    // A GIF tag on path 1, 2 or 3, then its data in one or more pieces
    // (offset counts from the first byte after the tag).
    virtual void GifTag(int /*path*/, const GifTagInfo&) {}
    virtual void GifData(int /*path*/, const GifTagInfo&, uint32_t /*offset*/, const uint8_t* /*data*/,
                         uint32_t /*bytes*/) {}
    // A micro program started: the unit, its micro address, the host image
    // instruction found there and whether a routine was registered for it.
    virtual void MicroCall(int /*unit*/, uint32_t /*address*/, uint16_t /*image*/, uint32_t /*index*/,
                           bool /*routine*/) {}
    // Whether a micro call of vector unit 1 runs its host routine. A sink that
    // draws nothing says no: the call is still checked (it must land on
    // uploaded code) and reported, but the routine and whatever it would kick
    // are skipped. Unit 0's routines always run.
    virtual bool RunsMicroPrograms() const { return true; }
    // A receive on VIF1 with the FIFO and the bus turned round: the pixels of
    // the chip's running local-to-host transfer. Returns the bytes given; a
    // sink without a chip gives zeros.
    virtual uint32_t LocalToHost(uint8_t* out, uint32_t bytes) {
        for (uint32_t i = 0; i < bytes; ++i) out[i] = 0;
        return bytes;
    }
};

// Validates (the walker does that) and counts. Final, so that the walker's
// steps reach it without a virtual call.
class NullDmaSink final : public DmaSink {
public:
    struct Counts {
        uint64_t transfers = 0, tags = 0, vifCodes = 0, gifTags = 0, gifBytes = 0, microCalls = 0, bytesRead = 0;
    };
    void Begin(DmaChannel, uint32_t, bool, uint32_t) override { ++counts.transfers; }
    void Read(uint32_t, uint32_t bytes) override { counts.bytesRead += bytes; }
    void Tag(DmaChannel, const DmaTagInfo&) override { ++counts.tags; }
    void VifCode(DmaChannel, uint32_t, uint32_t) override { ++counts.vifCodes; }
    void GifTag(int, const GifTagInfo&) override { ++counts.gifTags; }
    void GifData(int, const GifTagInfo&, uint32_t, const uint8_t*, uint32_t bytes) override { counts.gifBytes += bytes; }
    void MicroCall(int, uint32_t, uint16_t, uint32_t, bool) override { ++counts.microCalls; }
    bool RunsMicroPrograms() const override { return false; }
    Counts counts;
};

// A readable dump, one line per step. The layout is documented in
// tools/dmatrace/README.md; tests compare it as text.
class TraceDmaSink : public DmaSink {
public:
    void Begin(DmaChannel, uint32_t addr, bool chain, uint32_t qwc) override;
    void End(DmaChannel) override;
    void Tag(DmaChannel, const DmaTagInfo&) override;
    void VifCode(DmaChannel, uint32_t code, uint32_t dataBytes) override;
    void GifTag(int path, const GifTagInfo&) override;
    void GifData(int path, const GifTagInfo&, uint32_t offset, const uint8_t* data, uint32_t bytes) override;
    void MicroCall(int unit, uint32_t address, uint16_t image, uint32_t index, bool routine) override;

    const std::string& Text() const { return m_text; }
    void Clear() { m_text.clear(); }

private:
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::string m_text;
};

// Names a VIF code's command for dumps ("UNPACK V4-32", "DIRECT" …).
std::string VifCodeText(uint32_t code);

// Forwards every step to two sinks (recording while tracing, for instance).
class TeeDmaSink : public DmaSink {
public:
    TeeDmaSink(DmaSink& a, DmaSink& b) : m_a(a), m_b(b) {}
    void Begin(DmaChannel c, uint32_t a, bool ch, uint32_t q) override { m_a.Begin(c, a, ch, q); m_b.Begin(c, a, ch, q); }
    void End(DmaChannel c) override { m_a.End(c); m_b.End(c); }
    void Read(uint32_t a, uint32_t n) override { m_a.Read(a, n); m_b.Read(a, n); }
    void Tag(DmaChannel c, const DmaTagInfo& t) override { m_a.Tag(c, t); m_b.Tag(c, t); }
    void VifCode(DmaChannel c, uint32_t code, uint32_t n) override { m_a.VifCode(c, code, n); m_b.VifCode(c, code, n); }
    void GifTag(int p, const GifTagInfo& t) override { m_a.GifTag(p, t); m_b.GifTag(p, t); }
    void GifData(int p, const GifTagInfo& t, uint32_t o, const uint8_t* d, uint32_t n) override {
        m_a.GifData(p, t, o, d, n);
        m_b.GifData(p, t, o, d, n);
    }
    void MicroCall(int u, uint32_t a, uint16_t i, uint32_t x, bool r) override {
        m_a.MicroCall(u, a, i, x, r);
        m_b.MicroCall(u, a, i, x, r);
    }
    bool RunsMicroPrograms() const override { return m_a.RunsMicroPrograms() || m_b.RunsMicroPrograms(); }
    // The first sink answers; the second is not asked.
    uint32_t LocalToHost(uint8_t* out, uint32_t bytes) override { return m_a.LocalToHost(out, bytes); }

private:
    DmaSink& m_a;
    DmaSink& m_b;
};

}  // namespace platform
