#pragma once
// A recorded DMA transfer: how it was started and every range of memory the
// walker read for it, with the bytes it found there. tools/dmatrace replays a
// recording through a walker of its own and prints the trace.
//
// File layout (little-endian; tools/dmatrace/README.md has the table):
//   0  "DMAR"              4  u32 version (1)
//   8  u32 channel (0 VIF0, 1 VIF1, 2 GIF)
//   12 u32 mode (0 chain, 1 normal)
//   16 u32 start address (DMA form)
//   20 u32 quadword count (normal mode; 0 for a chain)
//   24 u32 segment count
//   28 segments, each: u32 address (DMA form), u32 byte count, the bytes
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DmaSink.h"

namespace platform {

struct DmaSegment {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
};

struct DmaRecording {
    DmaChannel channel = DmaChannel::Vif1;
    bool chain = true;
    uint32_t address = 0;
    uint32_t quadwords = 0;
    std::vector<DmaSegment> segments;  // sorted, not overlapping
};

constexpr uint32_t kDmaRecordingVersion = 1;

std::vector<uint8_t> WriteDmaRecording(const DmaRecording& recording);
// False with a message for a truncated or malformed file.
bool ReadDmaRecording(const uint8_t* data, size_t size, DmaRecording* out, std::string* error);

// Records the first transfer it sees, with every range read for it (the
// ranges are merged when the recording is taken).
class DmaRecorderSink : public DmaSink {
public:
    void Begin(DmaChannel channel, uint32_t addr, bool chain, uint32_t qwc) override;
    void End(DmaChannel) override { m_depth = m_depth > 0 ? m_depth - 1 : 0; }
    void Read(uint32_t dmaAddr, uint32_t bytes) override;
    DmaRecording Take();

private:
    DmaRecording m_recording;
    bool m_started = false;
    int m_depth = 0;
    std::vector<DmaSegment> m_reads;
};

// Walks a recording with its own walker and vector units, feeding the sink.
void ReplayDmaRecording(const DmaRecording& recording, DmaSink& sink);

// GIF packets (tags followed by their data, whole quadwords) as a recorded
// GIF-channel chain: CNT tags of at most 0xFFFF quadwords carrying them, then
// an END tag. Replaying it feeds any sink the same GIF tags and data, with no
// vector unit involved.
DmaRecording GifPacketsAsRecording(const std::vector<uint8_t>& packets);

// Records what the graphics chip receives: every GIF tag of every path with
// its data, in the order each tag's data completes (a path whose data comes
// in pieces is gathered on its own, so packets of two paths never mix).
// What micro programs kicked is kept as the plain packets they made, so the
// recording can be drawn by a chip that runs no vector unit.
class GifPacketRecorderSink : public DmaSink {
public:
    void GifTag(int path, const GifTagInfo& tag) override;
    void GifData(int path, const GifTagInfo& tag, uint32_t offset, const uint8_t* data, uint32_t bytes) override;
    const std::vector<uint8_t>& Packets() const { return m_packets; }
    // The packets as a GIF-channel chain; the recorder starts empty again.
    DmaRecording Take();

private:
    struct Pending {
        std::vector<uint8_t> bytes;  // the tag, then the data so far
        uint32_t remaining = 0;
    };
    void Complete(Pending& p);
    Pending m_paths[3];
    std::vector<uint8_t> m_packets;
};

}  // namespace platform
