/*
 * Checks the DMA chains a draw list builds, word by word in memory and then by sending some of
 * them to a sink. A list is opened on the packet heap, on a given buffer or inside another stream,
 * filled with tags and data, and closed into a chain that can be joined to others or sent. Heap
 * pointers and the sink are global, so the fixture creates and releases them around each test.
 * Chains hold addresses, not copies, so the memory they name must stay alive until the send.
 */
#include <gtest/gtest.h>

#include <string>

#include "camera/camera/CameraGraphics.h"
#include "core/FrameHeaps.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaSink.h"
#include "platform/Gs.h"
#include "render/DrawList.h"
#include "tests/common/TestHeapBlocks.h"

namespace {

using platform::ReadU32LE;

class DrawListTest : public testing::Test {
protected:
    void SetUp() override {
        CreatePHeap(0x10000);
        THeap::Create(true);
        platform::SetDmaSink(&trace);
    }
    // The sink is detached first, as it points at a member of this fixture, which is destroyed
    // after TearDown.
    void TearDown() override {
        platform::SetDmaSink(nullptr);
        THeap::Free();
        FreePHeap();
    }
    // Chains are laid out in 16-byte quadwords, so tests address them by quadword and by 32-bit
    // word within it.
    static uint32_t W(const uint8_t* p, int qw, int word) { return ReadU32LE(p + 16 * qw + 4 * word); }
    platform::TraceDmaSink trace;
};

TEST_F(DrawListTest, OpenAndCloseMakeThePreambleTheHeadAndTheEndTag) {
    // Both heap tops are taken before opening, since opening and closing move them.
    uint8_t* start = gPHeap;
    uint8_t* tStart = THeap::gTHeap;
    DrawList list;
    list.OpenOnPacketHeap();
    const DmaList closed = list.Close();
    // Head: ref, QWC 0, VIF NOP and FLUSHA.
    EXPECT_EQ(W(start, 0, 0), 0x30000000u);
    EXPECT_EQ(W(start, 0, 2), 0u);
    EXPECT_EQ(W(start, 0, 3), 0x13001234u);
    // The four cnt tags of the preamble, with their VIF codes.
    const uint32_t tags[4][4] = {{1, 1, 0x03000032, 0x020000F1}, {3, 3, 0x11000000, 0x50000003},
                                 {7, 1, 0x01000101, 0x6C010018}, {9, 2, 0x01000101, 0x6C020019}};
    // The columns are quadword index, data quadwords and the two VIF codes. A cnt tag is followed
    // by its own data, so the next index is index + count + 1: 1, 3, 7, 9, and then 12 for the end
    // tag.
    for (const auto& t : tags) {
        EXPECT_EQ(W(start, int(t[0]), 0), 0x10000000u | t[1]) << t[0];
        EXPECT_EQ(W(start, int(t[0]), 2), t[2]) << t[0];
        EXPECT_EQ(W(start, int(t[0]), 3), t[3]) << t[0];
    }
    EXPECT_EQ(W(start, 5, 0), 0x00008080u);  // TEXA
    EXPECT_EQ(W(start, 5, 1), 0x40u);
    // The end tag names the head; the heap moved past exactly 13 quadwords.
    EXPECT_EQ(closed.EndTag(), start + 12 * 16);
    EXPECT_EQ(W(start, 12, 0), 0x70000000u);
    EXPECT_EQ(closed.Head(), DmaAddress(start));
    EXPECT_EQ(gPHeap, start + 13 * 16);
    // The texture stream closed with its end tag alone.
    EXPECT_EQ(THeap::gTHeap, tStart + 16);
    // The walker takes the chain.
    SendRenderLists(closed, nullptr, true);
    EXPECT_NE(trace.Text().find("vif FLUSHA 0x1234"), std::string::npos);
    EXPECT_NE(trace.Text().find("UNPACK V4-32 2 at 0x019"), std::string::npos) << trace.Text();
}

TEST_F(DrawListTest, AListClosedInAStreamLeavesNoEndTag) {
    test::TestHeapBlocks memory;
    uint8_t* buf = memory.Alloc(256, 16);
    DmaStream outer(buf, buf + 256);
    // The outer tag takes quadword 0, the inner head 1 and the inner tag 2, so closing leaves the
    // outer cursor at byte 48.
    outer.AppendQuad(0x10000000u, 0, 0, 0);
    DrawList inner;
    inner.OpenInDmaStream(outer);
    inner.AppendQuad(0x10000000u, 0, 0, 0);
    inner.CloseInDmaStream();
    EXPECT_EQ(outer.m_cursor, buf + 48);
    EXPECT_EQ(W(buf, 1, 0), 0x30000000u);  // the inner head, rewritten
    // Closing must hand the cursor back: this write lands right after the inner list, not over it.
    outer.AppendQuad(0xAB, 0, 0, 0);
    EXPECT_EQ(W(buf, 3, 0), 0xABu);
}

TEST_F(DrawListTest, CameraMatricesTakeSeventeenQuadwordsAndAreSkipped) {
    CameraGraphics camera;
    camera.matrices[1].m[3][0] = 5.0f;
    DrawList list;
    list.OpenOnPacketHeap();
    uint8_t* at = list.m_cursor;
    list.AddCameraMatrices(camera);
    // One next tag and four matrices of four quadwords: 1 + 16. The tag jumps over the matrices,
    // so they lie in the list for later reference without being sent here.
    EXPECT_EQ(list.m_cursor, at + 17 * 16);
    EXPECT_EQ(W(at, 0, 0), 0x20000000u);
    EXPECT_EQ(W(at, 0, 1), DmaAddress(at + 17 * 16));
    EXPECT_EQ(list.IdentityMatrixAddress(), DmaAddress(at + 16));
    EXPECT_EQ(list.CameraMatrixAddress(), DmaAddress(at + 13 * 16));
    EXPECT_EQ(W(at, 1, 0), 0x3F800000u);
    // The identity takes quadwords 1 to 4 and matrix 0 takes 5 to 8, so matrix 1 starts at 9.
    // 0x40A00000 is 5.0f.
    EXPECT_EQ(W(at, 9 + 3, 0), 0x40A00000u);  // matrix 1, row 3
    list.AddClipMatrices(camera);
    // Ten more quadwords: a tag and the nine that the trace shows being unpacked.
    EXPECT_EQ(list.m_cursor, at + 27 * 16);
    const DmaList closed = list.Close();
    trace.Clear();
    SendRenderLists(closed, nullptr, false);
    // After the next tag the walk goes on with the clip upload.
    const std::string& t = trace.Text();
    const size_t next = t.find("NEXT qwc 0");
    ASSERT_NE(next, std::string::npos) << t;
    // Searching from the jump onwards proves the order, not just that the upload occurs somewhere.
    EXPECT_NE(t.find("UNPACK V4-32 9 at 0x00F", next), std::string::npos) << t;
}

TEST_F(DrawListTest, DmaListsAppendInConstantTime) {
    test::TestHeapBlocks memory;
    uint8_t* a = memory.Alloc(64, 16);
    uint8_t* b = memory.Alloc(64, 16);
    DmaStream sa(a, a + 64), sb(b, b + 64);
    sa.AppendQuad(0x10000000u, 0, 0, 0);
    sb.AppendQuad(0x10000000u, 0, 0, 0);
    DmaList chain(sa.CloseAsDmaList());
    const DmaList second(sb.CloseAsDmaList());
    DmaList empty;
    empty.Append(chain);
    // An empty list takes over the other's head and end tag.
    EXPECT_EQ(empty.EndTag(), chain.EndTag());
    chain.Append(DmaList());
    EXPECT_EQ(chain.EndTag(), a + 16);
    // The end tag is rewritten in place as a jump to the second list, with no walk along the
    // chain. This is why a list has to remember where its end tag lies.
    chain.Append(second);
    EXPECT_EQ(chain.EndTag(), b + 16);
    EXPECT_EQ(chain.Head(), DmaAddress(a));
    EXPECT_EQ(W(a, 1, 0), 0x20000000u);  // a's end became a next tag to b
    EXPECT_EQ(W(a, 1, 1), DmaAddress(b));
}

TEST_F(DrawListTest, ALargeTextureGoesInChunksOfAtMost0x7fffQuadwords) {
    test::TestHeapBlocks memory;
    // 512 x 512 pixels of 4 bytes are 0x10000 quadwords. NLOOP has 15 bits, so the upload splits
    // into 0x7FFF + 0x7FFF + 2.
    uint8_t* texels = memory.Alloc(0x10000 * 16, 16);
    uint8_t* buf = memory.Alloc(1024, 16);
    DmaStream s(buf, buf + 1024);
    TextureUpload t;
    t.texels = texels;
    t.width = 512;
    t.height = 512;
    t.psm = platform::kPsmCt32;
    t.gsAddress = 0x100000;
    AppendTextureUpload(s, t);
    // Set-up (6 quadwords), three chunks of a GIF tag pair and a ref tag,
    // the end (2 quadwords).
    EXPECT_EQ(s.BytesUsed(), (6 + 3 * 3 + 2) * 16u);
    // The destination half of BITBLTBUF is its upper word, with the base counted in blocks of 256
    // bytes.
    EXPECT_EQ(W(buf, 2, 1) & 0x3FFF, 0x100000u / 256);  // BITBLTBUF: base block
    EXPECT_EQ(W(buf, 2, 1) >> 16 & 0x3F, 8u);           // width 512 / 64
    const uint32_t chunks[3] = {0x7FFF, 0x7FFF, 2};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(W(buf, 7 + 3 * i, 0), chunks[i]) << i;               // GIF IMAGE NLOOP
        EXPECT_EQ(W(buf, 8 + 3 * i, 0), 0x30000000u | chunks[i]) << i;  // ref tag
        // The ref tags point straight into the texels, so that memory must stay valid and
        // unchanged until the list has been sent.
        EXPECT_EQ(W(buf, 8 + 3 * i, 1), DmaAddress(texels + 0x7FFF * 16 * i)) << i;
    }
}

TEST_F(DrawListTest, ATextureUploadReachesLocalMemory) {
    test::TestHeapBlocks memory;
    uint8_t* texels = memory.Alloc(8 * 8 * 4, 16);
    for (uint32_t i = 0; i < 64; ++i) platform::WriteU32LE(texels + 4 * i, 0xC0000000u | i);
    platform::Gs().Reset();
    // Replaces the fixture's trace with the emulated chip, so the transfer is really carried out.
    platform::SetDmaSink(&platform::GsSink());
    DrawList list;
    list.OpenOnPacketHeap();
    TextureUpload t;
    t.texels = texels;
    t.width = t.height = 8;
    t.psm = platform::kPsmCt32;
    t.gsAddress = 64 * 256;
    AppendTextureUpload(list, t);
    SendRenderLists(list.Close(), nullptr, true);
    // Pixel (3, 5) of an 8-wide image is number 5 x 8 + 3 = 43. The base is block 64, from 64 *
    // 256 bytes, and the set top bits show that alpha arrives too.
    EXPECT_EQ(platform::Gs().Memory().ReadPixel(platform::kPsmCt32, 64, 1, 3, 5), 0xC0000000u | 43);
}

using DrawListDeathTest = DrawListTest;

TEST_F(DrawListDeathTest, AnExactlyFullHeapSendsOneByteOverStops) {
    DrawList list;
    list.OpenOnPacketHeap();
    const DmaList closed = list.Close();
    // The heap top is moved by hand to reach the limit without filling the heap; a top exactly at
    // the half's end is still accepted.
    gPHeap = PHeapHalfEnd();
    SendRenderLists(closed, nullptr, false);
    EXPECT_EQ(RenderListOverflows(), 0u);
    gPHeap = PHeapHalfEnd() + 1;
    // The exit happens in a child process, so the test itself goes on to TearDown.
    EXPECT_EXIT(SendRenderLists(closed, nullptr, false), testing::ExitedWithCode(1),
                "SendRenderLists: the packet heap overflowed by 1 bytes");
}

TEST_F(DrawListDeathTest, AWritePastTheListStopsAtOnce) {
    test::TestHeapBlocks memory;
    uint8_t* buf = memory.Alloc(256, 16);
    DrawList list;
    // The head and preamble take 12 of the 13 quadwords, leaving room for one. The buffer really
    // has 256 bytes, so the stop comes from the given size of 208, not from the end of the memory.
    list.Open(buf, nullptr, 13 * 16);
    list.AppendQuad(0, 0, 0, 0);  // the last quadword
    EXPECT_EXIT(list.AppendQuad(0, 0, 0, 0), testing::ExitedWithCode(1),
                "DmaStream: a write of 16 bytes at byte 208 runs past the end of a 208-byte stream");
}

}  // namespace
