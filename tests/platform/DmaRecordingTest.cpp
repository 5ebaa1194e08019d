#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaAddress.h"
#include "platform/DmaRecording.h"
#include "tests/common/TestHeapBlocks.h"

namespace {

using platform::DmaChannel;

TEST(DmaRecording, FixtureBytesReadAsTheirTableSays) {
    // Header, then one segment of 16 bytes at 0x00001000.
    const uint8_t file[] = {
        'D', 'M', 'A', 'R', 1, 0, 0, 0,   // magic, version
        2, 0, 0, 0,                       // channel GIF
        1, 0, 0, 0,                       // normal mode
        0x00, 0x10, 0, 0,                 // start 0x1000
        1, 0, 0, 0,                       // one quadword
        1, 0, 0, 0,                       // one segment
        0x00, 0x10, 0, 0, 16, 0, 0, 0,    // at 0x1000, 16 bytes
        0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    platform::DmaRecording r;
    std::string error;
    ASSERT_TRUE(platform::ReadDmaRecording(file, sizeof file, &r, &error)) << error;
    EXPECT_EQ(r.channel, DmaChannel::Gif);
    EXPECT_FALSE(r.chain);
    EXPECT_EQ(r.address, 0x1000u);
    EXPECT_EQ(r.quadwords, 1u);
    ASSERT_EQ(r.segments.size(), 1u);
    EXPECT_EQ(r.segments[0].bytes[1], 0x80);
    EXPECT_EQ(platform::WriteDmaRecording(r), std::vector<uint8_t>(file, file + sizeof file));

    struct Bad {
        size_t size;
        const char* error;
    };
    const Bad bad[] = {{20, "shorter than its 28-byte header"}, {30, "truncated segment header"},
                       {40, "truncated segment bytes"}};
    for (const Bad& b : bad) {
        EXPECT_FALSE(platform::ReadDmaRecording(file, b.size, &r, &error));
        EXPECT_EQ(error, b.error);
    }
}

TEST(DmaRecording, RecordedChainReplaysToTheSameTrace) {
    test::TestHeapBlocks memory;
    uint8_t* m = memory.Alloc(0x100);
    const uint32_t b = platform::DmaAddressOf(m);
    // REF to a packet placed after an END tag: two segments, one of them read
    // twice, must merge into what the replay needs.
    platform::WriteU32LE(m, 0x30000002);
    platform::WriteU32LE(m + 4, b + 0x40);
    platform::WriteU32LE(m + 16, 0x70000000);
    platform::WriteU32LE(m + 0x40, 0x8001);                // GIF tag: nloop 1, eop
    platform::WriteU32LE(m + 0x44, 0x10000000);            // PACKED, one register
    platform::WriteU32LE(m + 0x48, 0xE);                   // A+D
    platform::WriteU32LE(m + 0x50, 0x42);
    platform::WriteU32LE(m + 0x58, 0x4C);

    platform::TraceDmaSink live;
    platform::DmaRecorderSink recorder;
    platform::TeeDmaSink both(live, recorder);
    platform::SetDmaSink(&both);
    platform::DmaSendChain(DmaChannel::Gif, b);
    platform::SetDmaSink(nullptr);

    const std::vector<uint8_t> bytes = platform::WriteDmaRecording(recorder.Take());
    platform::DmaRecording back;
    std::string error;
    ASSERT_TRUE(platform::ReadDmaRecording(bytes.data(), bytes.size(), &back, &error)) << error;
    EXPECT_EQ(back.segments.size(), 2u);
    platform::TraceDmaSink replayed;
    platform::ReplayDmaRecording(back, replayed);
    EXPECT_EQ(replayed.Text(), live.Text());
    EXPECT_NE(live.Text().find("A+D 0x4C 0x0000000000000042"), std::string::npos);
}

}  // namespace
