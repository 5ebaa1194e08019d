/*
 * Runs the image processing unit's jobs: decoding a picture, packing macroblocks, and loading the
 * colour table and thresholds. A decode or pack job starts its input, registers where the output
 * goes and only then writes the command that produces it. Finish is for when that output is
 * complete: it marks the image ready, uploads it or copies it into raster order. Jobs chain
 * through m_result, the output address that a following pack job reads.
 */
#include "render/IPUJobs.h"

#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/MemPool.h"
#include "platform/Ipu.h"
#include "render/IPURGBBlockImage.h"

namespace {

const uint8_t* MemoryAt(uint32_t dmaAddress, size_t bytes) {
    const uint8_t* p = platform::DmaMemory(dmaAddress, bytes);
    if (p == nullptr) FatalErrorScreen("IPU: a job's output lies outside memory");
    return p;
}

// Sends `bytes` to the unit through channel 4, in one transfer when they
// fit, else block by block through the manager's feeder.
using InputFeed = IPUPackJob::Feed;

void FeedNextBlock(const uint8_t** data, uint32_t* size, void* argument) {
    auto* feed = static_cast<InputFeed*>(argument);
    *data = nullptr;
    *size = 0;
    if (feed->left == 0) return;
    const uint32_t n = feed->left < kIpuChunkBytes ? feed->left : kIpuChunkBytes;
    *data = feed->next;
    *size = n;
    feed->next += n;
    feed->left -= n;
}

// Lengths go out in whole quadwords, so 40 bytes are sent as 3. The feed is read after this
// returns and must outlive the transfer, which is why it is a member of the job.
void SendInput(const uint8_t* input, uint32_t bytes, InputFeed* feed) {
    IPUManager::SetFed();
    platform::IpuWriteCtrl(0);
    const uint32_t first = bytes < kIpuChunkBytes ? bytes : kIpuChunkBytes;
    platform::IpuDmaStart(platform::kIpuToChannel, DmaAddress(input), (first + 15) / 16);
    if (first < bytes) {
        *feed = {input + first, bytes - first};
        IPUManager::SetFeeder(FeedNextBlock, feed);
    }
}

}  // namespace

IPUOutputJob::~IPUOutputJob() {
    // A pack job that reads this job's result has to be done with it before this.
    if (m_ownBuffer) Free(m_ownBuffer);
}

void IPUOutputJob::RegisterOutput() {
    const uint32_t macroblocks = uint32_t(m_out.m_columns) * uint32_t(m_out.m_rows);
    uint32_t address, bytes;
    if (m_out.m_image) {
        address = DmaAddress(m_out.m_image->m_pixels);
        bytes = m_out.m_image->DataBytes();
    } else if (m_out.m_outputImage && m_out.m_direct) {
        address = DmaAddress(m_out.m_outputImage);
        bytes = macroblocks * m_out.m_bytesPerMacroblock;
    } else {
        // Neither a record nor a direct output: the macroblocks land in a
        // buffer of the job's own, which the raster copy, the upload or the
        // pack job that follows reads.
        bytes = macroblocks * m_out.m_bytesPerMacroblock;
        // Made on the first run and used again by later ones; an empty picture still gets 16
        // bytes.
        if (m_ownBuffer == nullptr) m_ownBuffer = static_cast<uint8_t*>(MallocAligned(64, bytes ? bytes : 16));
        address = DmaAddress(m_ownBuffer);
    }
    // The output before this one has to be complete before its registration is replaced.
    IPUManager::WaitForOutput();
    IPUManager::RegisterOutput(address, bytes);
    m_result = address;
}

void IPUOutputJob::RasterCopy(const uint8_t* source) const {
    const uint32_t l = m_out.m_bytesPerLine;
    const uint32_t rowBytes = uint32_t(m_out.m_columns) * l;
    for (int r = 0; r < m_out.m_rows; ++r)
        for (int c = 0; c < m_out.m_columns; ++c)
            for (int i = 0; i < 16; ++i) {
                std::memcpy(m_out.m_outputImage + size_t(r) * 16 * rowBytes + size_t(c) * l + size_t(i) * rowBytes,
                            source, l);
                source += l;
            }
}

// One destination is served, in this order: image record, local memory, raster copy. A direct
// output is already in place and needs nothing.
void IPUOutputJob::Finish() {
    if (m_out.m_image) {
        m_out.m_image->m_ready = 1;
        return;
    }
    const size_t bytes = size_t(m_out.m_columns) * size_t(m_out.m_rows) * m_out.m_bytesPerMacroblock;
    if (m_out.m_gsAddress != kIpuNoGsAddress) {
        IPUManager::UploadMacroblocks(MemoryAt(m_result, bytes), m_out.m_gsAddress, m_out.m_columns, m_out.m_rows,
                                      m_out.m_pixelFormat, m_out.m_bytesPerMacroblock);
    } else if (m_out.m_outputImage && !m_out.m_direct) {
        RasterCopy(MemoryAt(m_result, bytes));
    }
}

void IPUDecodeJob::Run() {
    if (m_input) {
        IPUManager::SetFed();
        platform::IpuWriteCtrl(0);
        // A larger input without a feeder is refused when it is requested.
        if (m_inputSize <= kIpuChunkBytes)
            platform::IpuDmaStart(platform::kIpuToChannel, DmaAddress(m_input), (m_inputSize + 15) / 16);
    } else {
        IPUManager::SetFed();
    }
    if (m_feeder) IPUManager::SetFeeder(m_feeder, m_feederArgument);
    RegisterOutput();
    // The picture's control byte sets the coding fields.
    platform::IpuWriteCmd(platform::kIpuCmdFdec);
    // The first FDEC skips no bits and only shows the next 32, of which the top 8 are the control
    // byte; the second steps past it. Bit 2 goes into the decode command and the rest into the
    // control register: 0x86 gives 0x82 there and sets command bit 24.
    const uint32_t b = platform::IpuReadCmd() >> 24;
    platform::IpuWriteCmd(platform::kIpuCmdFdec | 8);
    platform::IpuWriteCtrl((b & 0xFB) << 16);
    platform::IpuWriteCmd(platform::kIpuCmdIdec | 0x00010000u | ((b >> 2) & 1) << 24 |
                          uint32_t(m_out.m_rgb16 & 1) << 27);
}

void IPUPackJob::Run() {
    const uint32_t macroblocks = uint32_t(m_out.m_columns) * uint32_t(m_out.m_rows);
    // An indexed image needs its colour table in the unit before packing starts. Its 32 bytes use
    // the same channel as the pixels, so they go first.
    if (m_out.m_image) {
        IPUManager::SetFed();
        platform::IpuWriteCtrl(0);
        platform::IpuDmaStart(platform::kIpuToChannel, DmaAddress(m_out.m_image->m_colourTable), 2);
        platform::IpuWriteCmd(platform::kIpuCmdSetvq);
    }
    // 16 x 16 pixels of 4 bytes each.
    const uint32_t bytes = macroblocks * 1024;
    const uint8_t* input = m_input;
    if (input == nullptr && m_inputJob) {
        // The earlier job's buffer is complete only after this wait.
        IPUManager::WaitForOutput();
        input = MemoryAt(m_inputJob->m_result, bytes);
    }
    if (input == nullptr) FatalErrorScreen("IPU: a pack job has no input");
    SendInput(input, bytes, &m_feed);
    RegisterOutput();
    platform::IpuWriteCmd(platform::kIpuCmdPack | (macroblocks & 0x7FF) | uint32_t(m_out.m_rgb16 & 1) << 27);
}

// Loads a table by itself, for pack jobs without an image record; those with one load their own.
void IPUSetColourTableJob::Run() {
    IPUManager::SetFed();
    platform::IpuWriteCtrl(0);
    platform::IpuDmaStart(platform::kIpuToChannel, DmaAddress(m_table), 2);
    platform::IpuWriteCmd(platform::kIpuCmdSetvq);
}

void IPUSetThresholdJob::Run() {
    // Each threshold is cut to nine bits, the first going to bits 16 to 24 and the second to bits
    // 0 to 8.
    platform::IpuWriteCmd(platform::kIpuCmdSetth | (m_threshold0 & 0x1FF) << 16 | (m_threshold1 & 0x1FF));
}
