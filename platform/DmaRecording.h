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

}  // namespace platform
