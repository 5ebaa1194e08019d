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

// What the chip receives, gathered per path: an IMAGE packet on path 3 whose
// data comes in two pieces with a path-1 packet between them is kept whole,
// after the packet that completed first; the tags are rebuilt bit for bit
// (NREG 16 as 0) and the recording replays them without vector units.
TEST(DmaRecording, GifPacketsAreGatheredPerPathAndReplayed) {
    auto tagBytes = [](uint64_t lo, uint64_t hi) {
        std::vector<uint8_t> b(16);
        platform::WriteU64LE(b.data(), lo);
        platform::WriteU64LE(b.data() + 8, hi);
        return b;
    };
    // Path 1: PACKED, one A+D (FRAME_1), EOP, PRE with PRIM 0x55.
    const uint64_t packedLo = 1 | 1ull << 15 | 1ull << 46 | 0x55ull << 47 | 1ull << 60;
    platform::GifTagInfo packed;
    packed.nloop = 1, packed.eop = true, packed.pre = true, packed.prim = 0x55, packed.format = platform::kGifPacked;
    packed.nreg = 1, packed.regs = 0xE, packed.dataBytes = 16;
    const std::vector<uint8_t> ad = tagBytes(0x42, 0x4C);
    // Path 3: IMAGE of two quadwords; then a REGLIST tag of 16 registers
    // and no loops (no data).
    const uint64_t imageLo = 2 | 2ull << 58 | 1ull << 60;
    platform::GifTagInfo image;
    image.nloop = 2, image.format = platform::kGifImage, image.nreg = 1, image.dataBytes = 32;
    const uint64_t reglistLo = 1ull << 15 | 1ull << 58;
    platform::GifTagInfo reglist;
    reglist.eop = true, reglist.format = platform::kGifReglist, reglist.nreg = 16, reglist.regs = 0xFEDCBA9876543210ull;
    std::vector<uint8_t> pixels(32);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);

    platform::GifPacketRecorderSink recorder;
    recorder.GifTag(3, image);
    recorder.GifData(3, image, 0, pixels.data(), 16);
    recorder.GifTag(1, packed);
    recorder.GifData(1, packed, 0, ad.data(), 16);
    recorder.GifData(3, image, 16, pixels.data() + 16, 16);
    recorder.GifTag(3, reglist);

    std::vector<uint8_t> expected = tagBytes(packedLo, 0xE);
    expected.insert(expected.end(), ad.begin(), ad.end());
    const std::vector<uint8_t> imageTag = tagBytes(imageLo, 0);
    expected.insert(expected.end(), imageTag.begin(), imageTag.end());
    expected.insert(expected.end(), pixels.begin(), pixels.end());
    const std::vector<uint8_t> reglistTag = tagBytes(reglistLo, reglist.regs);
    expected.insert(expected.end(), reglistTag.begin(), reglistTag.end());
    EXPECT_EQ(recorder.Packets(), expected);

    const platform::DmaRecording r = recorder.Take();
    EXPECT_TRUE(recorder.Packets().empty());
    EXPECT_EQ(r.channel, DmaChannel::Gif);
    platform::TraceDmaSink replayed;
    platform::ReplayDmaRecording(r, replayed);
    for (const char* line : {"gif3 PACKED nloop 1 eop 1 prim 0x055 regs E", "A+D 0x4C 0x0000000000000042",
                             "gif3 IMAGE nloop 2 eop 0 regs 0", "gif3 REGLIST nloop 0 eop 1 regs 0123456789ABCDEF"})
        EXPECT_NE(replayed.Text().find(line), std::string::npos) << line << "\n" << replayed.Text();
}

}  // namespace

