/*
 * Checks how a DMA stream pads, closes and guards its memory, and what the VIF1 path does with the
 * finished data. The stream tests write into small blocks and compare the cursor and the bytes.
 * The VIF1 tests install a trace sink, send data through the emulated DMA channel and compare the
 * recorded text. The sink and the walker's VIF state are global, so each test that sets a sink
 * takes it out again before its local trace object goes away.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/DmaStream.h"
#include "platform/ByteOrder.h"
#include "platform/ChainWalker.h"
#include "platform/Dma.h"
#include "platform/DmaAddress.h"
#include "tests/common/TestHeapBlocks.h"

namespace {


uint32_t gAdvanced = 0;
// Stands in for the owner of the memory: it records how many bytes the closed stream used and
// offers no further memory.
uint8_t* Advance(uint32_t bytes) {
    gAdvanced = bytes;
    return nullptr;
}

TEST(DmaStream, PaddingWritesZeroWordsToTheBoundary) {
    struct Case {
        uint32_t start;  // cursor offset past a 64-byte boundary
        void (DmaStream::*align)();
        uint32_t words;
    };
    // AlignTo12 stops at the next offset that leaves 12 when divided by 16, so from 4 it writes
    // two words and from 12 none. Align64 from 16 writes 12 words, 48 bytes, to reach 64.
    const Case cases[] = {
        {4, &DmaStream::AlignTo12, 2}, {4, &DmaStream::Align16, 3}, {0, &DmaStream::AlignTo12, 3},
        {12, &DmaStream::AlignTo12, 0}, {0, &DmaStream::Align16, 0}, {16, &DmaStream::Align64, 12},
        {4, &DmaStream::Align64, 15},
    };
    test::TestHeapBlocks memory;
    for (const Case& c : cases) {
        uint8_t* m = memory.Alloc(128);
        // The filler is not zero, so the padding shows up as written and the first byte behind it
        // as untouched.
        std::memset(m, 0xAA, 128);
        DmaStream s(m, m + 128);
        s.m_cursor = m + c.start;
        (s.*c.align)();
        EXPECT_EQ(s.BytesUsed(), c.start + 4 * c.words) << c.start;
        for (uint32_t i = c.start; i < s.BytesUsed(); ++i) ASSERT_EQ(m[i], 0) << c.start;
        EXPECT_EQ(m[s.BytesUsed()], 0xAA);
    }
}

TEST(DmaStream, ClosingFormsAndDmaAddresses) {
    test::TestHeapBlocks memory;
    uint8_t* m = memory.Alloc(256);
    DmaStream s(m, m + 256, Advance);
    s.AppendQuad(1, 2, 3, 4);
    s.Write("abcdefg", 7);  // the cursor moves by 4 only
    EXPECT_EQ(s.BytesUsed(), 20u);
    s.Align16();
    // The cursor stood at 20 and Align16 took it to 32, where the end tag goes. The tag's 16 bytes
    // count as used, which makes the 48 bytes given to Advance.
    uint8_t* tag = s.CloseAsDmaList();
    EXPECT_EQ(tag, m + 32);
    EXPECT_EQ(platform::ReadU32LE(tag), kDmaTagEnd);
    // The second word of the tag carries the address of the stream's start, not of the tag.
    EXPECT_EQ(platform::ReadU32LE(tag + 4), platform::DmaAddressOf(m));
    EXPECT_EQ(gAdvanced, 48u);
    EXPECT_EQ(s.m_start, nullptr);

    uint8_t* spr = platform::ScratchpadBase() + 0x100;
    DmaStream scratch(spr, spr + 64);
    // A scratchpad address is given as its offset with bit 31 set, so offset 0x100 becomes
    // 0x80000100. The stream was empty, so the end tag is its only quadword.
    EXPECT_EQ(scratch.CloseAsDmaChain(), 0x80000100u);
    EXPECT_EQ(platform::ReadU32LE(spr), kDmaTagEnd);
    EXPECT_EQ(scratch.m_closedQuadwords, 1u);
}

// EXPECT_EXIT runs its statement in a child process, so the exit and any change to the stream stay
// there. The block is larger than the stream, which keeps the overrun inside memory the test owns.
TEST(DmaStreamDeathTest, AnOverrunStopsAtClose) {
    test::TestHeapBlocks memory;
    uint8_t* m = memory.Alloc(64);
    DmaStream s(m, m + 16);
    s.AppendQuad(0, 0, 0, 0);
    // A cursor moved on by hand past the end is still caught at the close.
    s.m_cursor += 16;
    EXPECT_EXIT(s.Close(), testing::ExitedWithCode(1), "^DmaStream: 16 bytes written past the end of a 16-byte stream\n$");
}

// A write that would run past the end stops before it touches the bytes
// behind the stream.
TEST(DmaStreamDeathTest, AWritePastTheEndStopsAtOnce) {
    test::TestHeapBlocks memory;
    uint8_t* m = memory.Alloc(64);
    const char* message = "^DmaStream: a write of 16 bytes at byte 16 runs past the end of a 16-byte stream\n$";
    DmaStream quad(m, m + 16);
    quad.AppendQuad(0, 0, 0, 0);
    EXPECT_EXIT(quad.AppendQuad(1, 1, 1, 1), testing::ExitedWithCode(1), message);
    const uint8_t bytes[16] = {};
    DmaStream write(m, m + 16);
    write.Write(bytes, 16);
    EXPECT_EXIT(write.Write(bytes, 16), testing::ExitedWithCode(1), message);
    DmaStream reserve(m, m + 16);
    reserve.AppendWord(0);
    EXPECT_EXIT(reserve.Reserve(16), testing::ExitedWithCode(1),
                "^DmaStream: a write of 16 bytes at byte 4 runs past the end of a 16-byte stream\n$");
    // The refused call ran in the child, so the cursor here is still at 4. Twelve bytes from there
    // end exactly at 16, which is allowed, and the result points to the start of the reserved
    // space.
    EXPECT_EQ(reserve.Reserve(12), m + 4);
}

TEST(DmaStream, ResetVifSendsTheKnownState) {
    platform::TraceDmaSink trace;
    platform::SetDmaSink(&trace);
    // A value other than 4 is set first, so the walker does not already hold the state that the
    // reset sends.
    platform::DmaWalker().Vif(1).cl = 1;
    ResetVif();
    platform::SetDmaSink(nullptr);
    // The two quadwords are eight words: seven codes and the data word that follows STMASK.
    EXPECT_EQ(trace.Text(),
              "VIF1 fifo qwc 2\n  vif STCYCL cl 4 wl 4\n  vif STMASK\n  vif STMOD 0\n  vif MSKPATH3 open\n"
              "  vif BASE 0x000\n  vif OFFSET 0x000\n  vif ITOP 0x000\nVIF1 end\n");
    EXPECT_EQ(platform::DmaWalker().Vif(1).wl, 4);
    EXPECT_TRUE(platform::DmaWalker().Vif(1).errorsMasked);
}

// A VIF1 stream that ends with FLUSHA and the interrupt bit hands over to a
// GIF chain at (MARK << 16) | immediate.
TEST(DmaStream, Vif1InterruptStartsTheGifChainItNames) {
    test::TestHeapBlocks memory;
    // The block is placed so that its address ends in 0x3400, which gives the lower half a known
    // value to look for in the trace.
    uint8_t* gif = memory.Alloc(16, 0x10000, 0x3400);
    const uint32_t gifAddr = platform::DmaAddressOf(gif);
    platform::WriteU32LE(gif, kDmaTagEnd);
    uint8_t* m = memory.Alloc(64);
    DmaStream s(m, m + 64);
    // The address travels in two halves: for 0x00123400, MARK carries 0x0012 and FLUSHA 0x3400.
    // Both codes sit in the upper eight bytes of the end tag itself, so the chain needs no other
    // data. The top bit of the last word asks for the interrupt.
    s.AppendQuad(kDmaTagEnd, 0, platform::VifCode(platform::kVifMark, 0, static_cast<uint16_t>(gifAddr >> 16)),
                 0x80000000u | platform::VifCode(platform::kVifFlusha, 0, static_cast<uint16_t>(gifAddr & 0xFFFF)));
    const uint32_t chain = s.GetDmaAddress();
    // The handler must be in place before the chain is sent, because the interrupt that starts the
    // GIF chain comes during the transfer.
    InstallVif1InterruptHandler();
    platform::TraceDmaSink trace;
    platform::SetDmaSink(&trace);
    testing::internal::CaptureStdout();
    SendDmaChain(chain);
    // A marker NOP is acknowledged quietly; any other interrupting code is reported.
    const uint8_t fifo[8] = {0x34, 0x12, 0x00, 0x80, 0x00, 0x00, 0x00, 0x91};
    // The two words go in separately, so that each interrupt is handled on its own.
    platform::DmaFifoWrite(platform::DmaChannel::Vif1, fifo, 4);
    platform::DmaFifoWrite(platform::DmaChannel::Vif1, fifo + 4, 4);
    const std::string out = testing::internal::GetCapturedStdout();
    platform::SetDmaSink(nullptr);
    EXPECT_EQ(gifAddr & 0xFFFF, 0x3400u);
    EXPECT_NE(trace.Text().find("vif FLUSHA 0x3400 +i\nGIF chain 0x" + [&] {
                  char t[16];
                  std::snprintf(t, sizeof t, "%08X", gifAddr);
                  return std::string(t);
              }()),
              std::string::npos)
        << trace.Text();
    // The exact match shows that neither the chain nor the marker printed anything.
    EXPECT_EQ(out, "Interrupt on invalid instruction\n");
    // Starting the GIF chain from the handler leaves the remembered VIF1 chain unchanged.
    EXPECT_EQ(LastVif1Chain(), chain);
    EXPECT_EQ(platform::Vif1Status() & platform::kVifStatInterrupt, 0u);
}

}  // namespace
