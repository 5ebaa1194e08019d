#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "core/FrameHeaps.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "platform/GsMemory.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/View.h"
#include "tests/common/TestHeapBlocks.h"

namespace frame_buffer_test {

using namespace platform;
// The chip's formats, not the texture code's names of the same values, when
// both are in view.
using platform::kPsmCt16, platform::kPsmCt16s, platform::kPsmCt24, platform::kPsmCt32, platform::kPsmT4,
    platform::kPsmT4hh, platform::kPsmT8, platform::kPsmZ16, platform::kPsmZ16s, platform::kPsmZ24, platform::kPsmZ32;

uint64_t Value(const uint8_t* p, int quad) { return ReadU64LE(p + 16 * quad); }
uint32_t Reg(const uint8_t* p, int quad) { return ReadU32LE(p + 16 * quad + 8); }

// Pages 0-159 and 160-319 for the two colour buffers, the depth buffer at 320.
FrameBuffer Screen() { return FrameBuffer(0, 640, 512, kPsmCt32, kPsmZ24, 2, true, true); }

class FrameBufferTest : public testing::Test {
protected:
    void SetUp() override {
        buf = memory.Alloc(0x4000, 16);
        list.Open(buf, nullptr, 0x4000);
        list.m_cursor = list.m_start;  // no preamble needed here
        View::ms_doubleBufferIndex = 0;
    }
    void TearDown() override { View::ms_doubleBufferIndex = 0; }
    test::TestHeapBlocks memory;
    uint8_t* buf = nullptr;
    DrawList list;
};

TEST_F(FrameBufferTest, SizesInPagesAndBytesFollowTheFormat) {
    struct Case {
        uint16_t w, h;
        uint8_t psm, zpsm, ztst;
        bool doubleBuffered;
        uint32_t pages, bytes;
    } cases[] = {
        {640, 512, kPsmCt32, 0, 0, false, 160, 640 * 512 * 4},
        {640, 512, kPsmCt16, 0, 0, false, 80, 640 * 512 * 2},
        {640, 512, kPsmCt32, kPsmZ24, 2, true, 160, 640 * 512 * 4 * 3},
        {640, 448, kPsmCt16s, kPsmZ16, 2, true, 70, 640 * 448 * 2 * 3},
        {100, 33, kPsmCt24, 0, 0, true, 2 * 2, 100 * 33 * 4 * 2},
        {128, 128, kPsmT8, 0, 0, false, 2 * 2, 128 * 128},
        {128, 128, kPsmT4, 0, 0, false, 2 * 4, 0},  // half a byte rounds to nothing
        {64, 64, 7, 0, 0, false, 1, 0},             // an unknown code (bit 1 set)
    };
    for (const Case& c : cases) {
        const FrameBuffer fb(0, c.w, c.h, c.psm, c.zpsm, c.ztst, c.doubleBuffered, false);
        EXPECT_EQ(fb.GetSizeInPages(), c.pages) << c.w << "x" << c.h << " psm " << int(c.psm);
        EXPECT_EQ(fb.GetSizeInBytes(), c.bytes) << c.w << "x" << c.h << " psm " << int(c.psm);
    }
}

TEST_F(FrameBufferTest, RegisterPacketsNameEachBufferAndTheSharedDepthBuffer) {
    const FrameBuffer fb = Screen();
    EXPECT_EQ(fb.m_page, 0u);
    EXPECT_EQ(fb.m_depthPage, 320u);
    const uint64_t frame0 = 0xFF000000ull << 32 | 10 << 16, zbuf = 320 | 1 << 24;
    for (int b = 0; b < 2; ++b) {
        const uint8_t* p = fb.m_packets[b];
        EXPECT_EQ(Value(p, 0), 0x1000000000008007ull);
        const uint32_t regs[7] = {0x1A, 0x46, 0x45, 0x4C, 0x4E, 0x4D, 0x4F};
        const uint64_t values[7] = {1, 1, 0, frame0 + 160 * b, zbuf, frame0 + 160 * b, zbuf};
        for (int q = 0; q < 7; ++q) {
            EXPECT_EQ(Reg(p, q + 1), regs[q]) << b << " " << q;
            EXPECT_EQ(Value(p, q + 1), values[q]) << b << " " << q;
        }
    }
    // One context, no depth, a 16-bit format at word address 0x64000.
    const FrameBuffer flat(0x64000, 320, 256, kPsmCt16, false, false);
    EXPECT_EQ(flat.m_page, 200u);
    EXPECT_EQ(flat.m_depthPage, 0u);
    EXPECT_EQ(Value(flat.m_packets[0], 0) & 0x7FFF, 5u);
    EXPECT_EQ(Value(flat.m_packets[0], 4), 0x80000000ull << 32 | 2 << 24 | 5 << 16 | 200);
    EXPECT_EQ(Value(flat.m_packets[0], 5), 1ull << 32);  // ZMSK 1, page 0
    EXPECT_EQ(FrameBuffer(0, 64, 32, kPsmCt24, false, false).Frame(0) >> 32, 0u);
}

TEST_F(FrameBufferTest, ThePacketFormsTakeTheCurrentBufferAndTheListsDepthMask) {
    const FrameBuffer fb = Screen();
    View::ms_doubleBufferIndex = 1;
    list.m_depthMasked = 1;
    ASSERT_EQ(fb.AddRegisterPacket(list), 8u);
    EXPECT_EQ(Value(buf, 4) & 0x1FF, 160u);
    EXPECT_EQ(Value(buf, 5), (1ull << 32) | 320 | 1 << 24);
    EXPECT_EQ(Value(buf, 7), (1ull << 32) | 320 | 1 << 24);
    list.m_depthMasked = 0;
    ASSERT_EQ(fb.AddRegisterPacket(list), 8u);
    EXPECT_EQ(Value(buf + 128, 5) >> 32, 0u);
    // Unchanged: the packet as built.
    ASSERT_EQ(fb.AddRegisterPacketUnchanged(list), 8u);
    EXPECT_EQ(std::memcmp(buf + 256, fb.m_packets[1], 128), 0);
    // Second context only.
    ASSERT_EQ(fb.AddSecondContextPacket(list), 6u);
    const uint8_t* s = buf + 384;
    EXPECT_EQ(Value(s, 0) & 0x7FFF, 5u);
    EXPECT_EQ(Reg(s, 4), 0x4Du);
    EXPECT_EQ(Reg(s, 5), 0x4Fu);
    EXPECT_EQ(Value(s, 4) & 0x1FF, 160u);
    // A single buffer ignores the view's index.
    const FrameBuffer single(0x2000, 64, 64, kPsmCt32, false, false);
    EXPECT_EQ(single.CurrentBuffer(), 0);
}

TEST_F(FrameBufferTest, ATargetWithoutDepthKeepsItsDepthWritesMasked) {
    // Its ZBUF names page 0: an unmasked depth write would land on a colour
    // buffer there.
    const FrameBuffer fb(0, 64, 64, kPsmCt32, false, false);
    list.m_depthMasked = 0;
    ASSERT_EQ(fb.AddRegisterPacket(list), 6u);
    EXPECT_EQ(Value(buf, 5), 1ull << 32);
}

TEST_F(FrameBufferTest, FrameMaskReachesBothContextsOfBothBuffers) {
    FrameBuffer fb = Screen();
    fb.SetFrameMask(0x00FF00FF);
    for (int b = 0; b < 2; ++b)
        for (int q : {4, 6}) EXPECT_EQ(Value(fb.m_packets[b], q) >> 32, 0x00FF00FFu) << b << q;
    EXPECT_EQ(fb.Frame(1) & 0xFFFFFFFF, 160u | 10 << 16);
}

TEST_F(FrameBufferTest, BlockOffsetsFollowEachArrangement) {
    struct Case {
        uint8_t psm;
        uint32_t column, row, block;
    } cases[] = {
        {kPsmCt32, 0, 0, 0},   {kPsmCt32, 1, 0, 1},   {kPsmCt32, 0, 1, 2},   {kPsmCt32, 2, 0, 4},
        {kPsmCt32, 7, 3, 31},  {kPsmCt24, 4, 2, 24},  {kPsmT8, 3, 1, 7},     {kPsmT4hh, 6, 0, 20},
        {kPsmZ32, 0, 0, 24},   {kPsmZ24, 7, 3, 7},    {kPsmCt16, 1, 0, 2},   {kPsmCt16, 0, 1, 1},
        {kPsmT4, 3, 7, 31},    {kPsmCt16s, 0, 4, 4},  {kPsmCt16s, 3, 0, 18}, {kPsmZ16, 0, 0, 24},
        {kPsmZ16s, 3, 7, 7},   {7, 1, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetGsBlockOffset(c.psm, c.column, c.row), c.block << 8)
            << "psm " << int(c.psm) << " (" << c.column << ", " << c.row << ")";
        // Local memory places the block's first pixel in the same block.
        if (!GsPsmKnown(c.psm)) continue;
        const uint32_t bw = GsPageWidth(c.psm) / 64;
        const uint32_t bx = GsPageWidth(c.psm) / (c.psm == kPsmCt16 || c.psm == kPsmCt16s || c.psm == kPsmZ16 ||
                                                          c.psm == kPsmZ16s || c.psm == kPsmT4
                                                      ? 4
                                                      : 8);
        const uint32_t by = GsPageHeight(c.psm) / (bx == GsPageWidth(c.psm) / 4 ? 8 : 4);
        EXPECT_EQ(GsNibbleAddress(c.psm, 0, bw, c.column * bx, c.row * by) / 512, c.block) << int(c.psm);
    }
}

TEST_F(FrameBufferTest, DepthCopyDrawsEverySixteenthColumnPairInOneOrTwoPasses) {
    const FrameBuffer small(0, 64, 100, kPsmCt32, kPsmZ24, 2, false, false);  // depth at page 4
    small.AddDepthCopy(list);
    // cnt tag and DIRECT 19: 9 + 4 + 4 x 4 + 2 quadwords.
    const uint32_t n = 9 + 4 + 16 + 2;
    EXPECT_EQ(ReadU32LE(buf), 0x10000000u | n);
    EXPECT_EQ(ReadU32LE(buf + 12), 0x50000000u | n);
    const uint8_t* g = buf + 16;
    EXPECT_EQ(Value(g, 1), 4u | 1u << 24 | 1ull << 32);                              // ZBUF_1
    EXPECT_EQ(Value(g, 3), (0x8000u - 64 * 8) | uint64_t(0x8000 - 100 * 8) << 32);  // XYOFFSET_1
    EXPECT_EQ(Value(g, 4), 63ull << 16 | 199ull << 48);                            // SCISSOR_1 of 2h rows
    EXPECT_EQ(Value(g, 8), 4u * 32 | 1u << 14 | 0x32ull << 20 | 10ull << 26 | 10ull << 30 | 3ull << 34);
    const uint8_t* d = g + 9 * 16;
    EXPECT_EQ(Value(d, 0) & 0x7FFF, 3u + 4 * 4);
    EXPECT_EQ(Value(d, 1), 0x3FFFull << 32 | 2 << 24 | 1 << 16);
    const uint32_t left = 0x8000 - 64 * 8, top = 0x8000 - 100 * 8;
    const uint8_t* k3 = d + (4 + 12) * 16;  // sprite k = 3
    EXPECT_EQ(Value(k3, 0), uint64_t(256 * 3 + 8) | 8 << 16);
    EXPECT_EQ(Value(k3, 1), uint64_t(left + 128 + 768) | uint64_t(top) << 16);
    EXPECT_EQ(Value(k3, 2), uint64_t(256 * 3 + 136) | uint64_t(200 * 16 + 8) << 16);
    EXPECT_EQ(Value(k3, 3), uint64_t(left + 256 + 768) | uint64_t(top + 200 * 16) << 16);
    EXPECT_EQ(Value(d, 21), 63ull << 16 | 99ull << 48);  // the scissor back to h rows

    // 640 x 512, buffer 1 current: two passes of h rows, the second 80 pages
    // (half the buffer) on in both the depth and the colour buffer.
    list.m_cursor = list.m_start;
    View::ms_doubleBufferIndex = 1;
    Screen().AddDepthCopy(list);
    const uint32_t m = 9 + 4 + 4 * 40 + 2;
    for (int pass = 0; pass < 2; ++pass) {
        const uint8_t* p = buf + pass * (m + 1) * 16;
        ASSERT_EQ(ReadU32LE(p), 0x10000000u | m) << pass;
        EXPECT_EQ(Value(p + 16, 8) & 0x3FFF, (320u + 80 * pass) * 32) << pass;
        EXPECT_EQ(Value(p + 16, 9 + 1) & 0x1FF, 160u + 80 * pass) << pass;
        EXPECT_EQ(Value(p + 16, 9 + 6) >> 16 & 0xFFFF, 512u * 16 + 8) << pass;  // v of the far corner: h rows
    }
}

// Through the chip: seen as a 16-bit buffer, columns 8-15 of every 16 take
// the top byte of the depth buffer's 16-bit texel eight columns to their
// left (FBMSK 0x3fff masks red and the low six bits of green, which in 16
// bits is the low byte), over twice the rows; everything else is left alone.
TEST_F(FrameBufferTest, DepthCopyMovesTheTopBitsOfTheDepthIntoTheColourBuffer) {
    CreatePHeap(0x10000);
    THeap::Create(true);
    SetDmaSink(&GsSink());
    struct Case {
        uint16_t height;
        bool doubleBuffered;
        uint8_t index;
    } cases[] = {{100, false, 0}, {512, true, 1}};
    for (const Case& c : cases) {
        const FrameBuffer fb(0, 64, c.height, kPsmCt32, kPsmZ24, 2, c.doubleBuffered, false);
        View::ms_doubleBufferIndex = c.index;
        Gs().Reset();
        uint32_t seed = 12345;
        for (uint32_t i = 0; i < kGsMemoryBytes; i += 4) {
            seed = seed * 1664525u + 1013904223u;
            WriteU32LE(Gs().Memory().Bytes() + i, seed);
        }
        const std::vector<uint8_t> before(Gs().Memory().Bytes(), Gs().Memory().Bytes() + kGsMemoryBytes);
        GsMemory old;
        std::memcpy(old.Bytes(), before.data(), kGsMemoryBytes);
        DrawList copy;
        copy.OpenOnPacketHeap();
        copy.OpenDirect();
        fb.AddRegisterPacket(copy);  // as every frame starts: PRMODECONT 1 among others
        copy.CloseDirect();
        fb.AddDepthCopy(copy);
        SendRenderLists(copy.Close(), nullptr, true);

        const uint32_t colour = (fb.m_page + (c.index ? fb.GetSizeInPages() : 0)) * 32, depth = fb.m_depthPage * 32;
        uint32_t wrong = 0, changed = 0;
        for (uint32_t y = 0; y < 2u * c.height; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                const uint32_t was = old.ReadPixel(kPsmCt16, colour, 1, x, y);
                const uint32_t want =
                    (x % 16) >= 8 ? (was & 0x00FF) | (old.ReadPixel(kPsmZ16, depth, 1, x - 8, y) & 0xFF00) : was;
                const uint32_t now = Gs().Memory().ReadPixel(kPsmCt16, colour, 1, x, y);
                wrong += now != want;
                changed += now != was;
            }

        EXPECT_EQ(wrong, 0u) << c.height;
        EXPECT_GT(changed, 64u * c.height / 8) << c.height;  // the copy did write
        // Nothing outside the colour buffer moved (the depth is masked).
        const uint32_t from = colour * 256, to = from + fb.GetSizeInPages() * 8192;
        uint32_t outside = 0;
        for (uint32_t i = 0; i < kGsMemoryBytes; ++i)
            outside += (i < from || i >= to) && Gs().Memory().Bytes()[i] != before[i];
        EXPECT_EQ(outside, 0u) << c.height;
    }
    SetDmaSink(nullptr);
    THeap::Free();
    FreePHeap();
}

}  // namespace frame_buffer_test
