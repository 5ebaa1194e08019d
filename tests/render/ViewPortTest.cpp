/*
 * Checks the GS packets that a viewport builds for its rectangle, and then the pixels those
 * packets produce. Most tests make a frame buffer and a viewport over it, emit into a list or onto
 * the packet heap, and compare single quadwords by position, so they fix the packet layout as well
 * as the values. Later tests send whole chains to the emulated chip, read its memory, and check
 * reads back from it. The death tests cover refused arguments and a missing packet heap. The
 * display settings, buffer index, heaps and DMA sink are global, so the fixture resets them around
 * each test.
 */
#include <gtest/gtest.h>

#include <new>

#include "core/FrameHeaps.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaRecording.h"
#include "platform/Gs.h"
#include "platform/GsMemory.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/ScreenPrimitives.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "tests/common/GsCompare.h"
#include "tests/common/TestHeapBlocks.h"

namespace view_port_test {

using namespace platform;
// The bitmap's formats share these names outside any namespace.
using platform::kPsmCt16;
using platform::kPsmCt16s;
using platform::kPsmCt32;

// These helpers index a packet in quadwords. In an address-and-data quadword the low 8 bytes are
// the value and the next word is the GS register number.
uint64_t Value(const uint8_t* p, int quad) { return ReadU64LE(p + 16 * quad); }
uint32_t Reg(const uint8_t* p, int quad) { return ReadU32LE(p + 16 * quad + 8); }
// A GIF tag keeps its loop count in the low 15 bits, below the end-of-packet flag.
uint32_t Loops(const uint8_t* p, int quad) { return ReadU32LE(p + 16 * quad) & 0x7FFF; }
// Packs the bounds as the GS SCISSOR register does: left, right, top, bottom, 16 bits apart, with
// both far edges inclusive.
uint64_t Scissor(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
    return x0 | uint64_t(x1) << 16 | uint64_t(y0) << 32 | uint64_t(y1) << 48;
}

class ViewPortTest : public testing::Test {
protected:
    void SetUp() override {
        SetDisplaySettings(DisplaySettings{});  // a 640 x 512 screen
        View::ms_doubleBufferIndex = 0;
        CreatePHeap(0x10000);
        THeap::Create(true);
        buf = memory.Alloc(0x2000, 16);
        list.Open(buf, nullptr, 0x2000);
        // Rewinds to the start of the buffer, so that the first quadword a test adds is quad 0 of
        // buf.
        list.m_cursor = list.m_start;
    }
    void TearDown() override {
        // Tests may install sinks that are their own locals, so the global pointer is cleared
        // first.
        platform::SetDmaSink(nullptr);
        THeap::Free();
        FreePHeap();
        View::ms_doubleBufferIndex = 0;
        SetDisplaySettings(DisplaySettings{});
    }
    test::TestHeapBlocks memory;
    uint8_t* buf = nullptr;
    DrawList list;
};

TEST_F(ViewPortTest, TheRectanglesCentreLandsOnTheOriginAndItsScissorOnTheScreen) {
    // Offsets are in sixteenths of a pixel, with 0x8000 standing for 2048, the middle of the GS's
    // coordinate space.
    FrameBuffer screen(0, 640, 512, kPsmCt32, kPsmZ24, 2, true, true);
    struct Case {
        uint16_t x, y, w, h;
        bool toViewPort;
        uint32_t ofx, ofy;
        // The cases cover a full screen, an odd size, a rectangle over the edge with and without
        // its own scissor, and wrapping. The odd width 101 at x 10 has its centre at 10 + 50 = 60,
        // the half dropped. In the last case the centre is 4000, so the offset goes negative and
        // wraps to 0x8600, and the left edge 3000 keeps 11 bits, 952.
        uint64_t scissor;
    } cases[] = {
        {0, 0, 640, 512, true, 0x8000 - 320 * 16, 0x8000 - 256 * 16, Scissor(0, 639, 0, 511)},
        {10, 20, 101, 51, true, 0x8000 - 60 * 16, 0x8000 - 45 * 16, Scissor(10, 110, 20, 70)},
        {600, 500, 100, 100, true, 0x8000 - 650 * 16, 0x8000 - 550 * 16, Scissor(600, 639, 500, 511)},
        {600, 500, 100, 100, false, 0x8000 - 650 * 16, 0x8000 - 550 * 16, Scissor(0, 639, 0, 511)},
        {3000, 0, 2000, 8, true, (0x8000 - ((4000u << 4) & 0xFFF0)) & 0xFFFF, 0x8000 - 4 * 16,
         Scissor(3000 & 0x7FF, 639, 0, 7)},
    };
    for (const Case& c : cases) {
        ViewPort vp(&screen, c.x, c.y, c.w, c.h);
        vp.SetScissorToViewPort(c.toViewPort);
        // There is one packet set for each of the two display buffers, and the rectangle is the
        // same in both.
        for (int set = 0; set < 2; ++set) {
            const uint8_t* s = vp.Set(set);
            ASSERT_EQ(Loops(s, 0), 4u);
            EXPECT_EQ(Value(s, 1), c.ofx | uint64_t(c.ofy) << 32) << c.x;
            // Quads 1 and 2 hold the offset and scissor of context 1, and quads 3 and 4 repeat
            // them for context 2, whose registers are 0x19 and 0x41.
            EXPECT_EQ(Value(s, 3), Value(s, 1));
            EXPECT_EQ(Value(s, 2), c.scissor) << c.x << " " << c.toViewPort;
            EXPECT_EQ(Value(s, 4), c.scissor);
            EXPECT_EQ(Reg(s, 3), 0x19u);
            EXPECT_EQ(Reg(s, 4), 0x41u);
        }
        int ofx = 0, ofy = 0;
        vp.GetOffsets(&ofx, &ofy);
        EXPECT_EQ(uint32_t(ofx), c.ofx);
        EXPECT_EQ(uint32_t(ofy), c.ofy);
        // The edges keep the half pixel that the centre drops: a width of 101 gives 808
        // sixteenths, or 50.5 pixels.
        EXPECT_EQ(vp.m_left, 0x8000 - c.w * 8);
        EXPECT_EQ(vp.m_bottom, 0x8000 + c.h * 8);
    }
}

TEST_F(ViewPortTest, SubPacketsClearTheRectangleAndSetTheDepthTest) {
    struct Case {
        uint8_t ztst;
        // Bit 16 enables the depth test and the two bits above it are the method. Method 0 would
        // reject every pixel, so it is replaced by 1, always.
        uint64_t test;
    } cases[] = {{0, 0x30000}, {2, 0x50000}, {3, 0x70000}};
    for (const Case& c : cases) {
        FrameBuffer fb(0, 640, 512, kPsmCt32, kPsmZ32, c.ztst, true, false);
        ViewPort vp(&fb, 10, 20, 100, 50);
        for (int set = 0; set < 2; ++set) {
            const uint8_t* s = vp.Set(set);
            // A 640 x 512 buffer of 4-byte pixels fills 160 pages of 8192 bytes, so the second
            // buffer starts at page 160. The 10 from bit 16 is the width, 640 / 64.
            const uint32_t page = set == 0 ? 0 : 160;
            EXPECT_EQ(Loops(s, 5), 1u);
            EXPECT_EQ(Value(s, 6), uint64_t(page | 10 << 16)) << "unmask";
            // The mask is lifted so that the clear can write alpha too, and is put back after it,
            // with alpha protected again.
            EXPECT_EQ(Value(s, 16), uint64_t(page | 10 << 16) | 0xFF000000ull << 32) << "remask";
            ASSERT_EQ(Loops(s, 8), 6u);
            const uint32_t regs[6] = {0x47, 0x00, 0x01, 0x05, 0x05, 0x47};
            // The clear is a sprite with the depth test set to always, followed by the target's
            // own test. Its corners lie around 2048, where the offset puts the rectangle's centre:
            // 2048 - 50 = 1998 to 2098 across, and 2023 to 2073 down.
            const uint64_t values[6] = {0x30000, 6, 0x3F80000080000000ull, (1998u << 4) | (2023ull << 4) << 16,
                                        (2098u << 4) | (2073ull << 4) << 16, c.test};
            for (int i = 0; i < 6; ++i) {
                EXPECT_EQ(Reg(s, 9 + i), regs[i]) << i;
                EXPECT_EQ(Value(s, 9 + i), values[i]) << i << " ztst " << int(c.ztst);
            }
            EXPECT_EQ(Loops(s, 18), 1u);
            // The same test also stands in a packet of its own, for use without the clear.
            EXPECT_EQ(Value(s, 19), c.test) << int(c.ztst);
        }
    }
}

TEST_F(ViewPortTest, DrawEmitsItsEnvironmentThenItsQueuedLists) {
    FrameBuffer fb(0, 640, 512, kPsmCt32, kPsmZ24, 2, true, false);
    ViewPort vp(&fb, 0, 100, 640, 200);
    for (bool clear : {true, false}) {
        if (!clear) vp.DisableClear();
        // A queued list: a bare chain of its own end tag.
        uint8_t* queued = memory.Alloc(16, 16);
        WriteU32LE(queued, kDmaTagEnd);
        // The end tag's address is its own, so the list's head and its end are the same quadword.
        WriteU32LE(queued + 4, DmaAddress(queued));
        vp.QueueLists(DmaList(queued), DmaList());
        // The packet heap pointer moves as Draw emits, so the start of the environment has to be
        // noted before the call.
        uint8_t* start = gPHeap;
        DmaList frame, second;
        vp.m_y = 110;  // moved since it was built: set 1 is re-centred
        vp.Draw(&frame, &second, 1, 0);
        // Counts the quadwords after the DMA tag: the offset and scissor (3), the unmask (2), the
        // clear (7), the remask (2) and the depth test (2). With the clear off only the first and
        // last remain, 16 against 5.
        const uint32_t n = clear ? 3 + 2 + 7 + 2 + 2 : 3 + 2;
        EXPECT_EQ(ReadU32LE(start), kDmaTagCnt | n) << clear;
        // The same count appears in the VIF DIRECT code, and the two must agree.
        EXPECT_EQ(ReadU32LE(start + 12), 0x50000000u | n);
        // The centre follows the moved rectangle: 110 + 200 / 2 = 210.
        EXPECT_EQ(Value(start, 2) >> 32, 0x8000u - 210 * 16);  // OFY from y 110
        EXPECT_EQ(Reg(start, n), 0x47u);                      // the depth test last
        EXPECT_EQ(Value(start, n), 0x50000ull);
        if (clear) {
            EXPECT_EQ(Value(start, 5) & 0x1FF, 160u);  // buffer 1
        }
        // The environment's end tag now leads to the queued list, which ends the frame.
        EXPECT_EQ(frame.Head(), DmaAddress(start));
        EXPECT_EQ(frame.EndTag(), queued);
        EXPECT_TRUE(second.Empty());
        // The queue is emptied by drawing, so the lists do not appear again in the next frame.
        EXPECT_TRUE(vp.m_pendingFrame.Empty());
        // The heap advances by the DMA tag, the n quadwords and the end tag.
        EXPECT_EQ(gPHeap, start + (n + 2) * 16);
    }
}

TEST_F(ViewPortTest, DrawEnvironmentTakesTheListsTestAndDepthMask) {
    FrameBuffer fb(0, 640, 512, kPsmCt32, kPsmZ24, 3, true, true);
    ViewPort vp(&fb, 0, 0, 320, 256);
    View::ms_doubleBufferIndex = 1;
    // The test state is merged from two sources: the alpha bits 0xF come from the list, and the
    // depth method 3 from the target replaces the list's 2, giving 0x7000F.
    list.m_test = 0x5000F;  // alpha test bits and ZTST 2 in the list
    list.m_depthMasked = 1;
    const uint32_t n = vp.AddDrawEnvironment(list, true, true);
    ASSERT_EQ(n, 8u + 5 + 3 + 7 + 3 + 3);
    EXPECT_EQ(list.BytesUsed(), n * 16);
    EXPECT_EQ(Value(buf, 4) & 0x1FF, 160u);   // buffer 1's FRAME_1
    EXPECT_EQ(Value(buf, 5) >> 32, 1u);       // ZMSK from the list
    // The last packet is a tag and two registers, TEST_1 and then TEST_2, so it starts 3 quads
    // from the end.
    const uint8_t* t = buf + 16 * (n - 3);
    EXPECT_EQ(Loops(t, 0), 2u);
    EXPECT_EQ(Value(t, 1), 0x7000Full);  // the list's test with the target's ZTST 3
    EXPECT_EQ(Reg(t, 2), 0x48u);
    EXPECT_EQ(Value(t, 2), 0x7000Full);
    // The other forms: the packet and sub-packet 18 verbatim; context 2 only.
    list.m_cursor = list.m_start;
    EXPECT_EQ(vp.AddDrawEnvironmentKeepDepthTest(list, false, false), 8u + 5 + 3);
    // The list still has its depth mask set, but this form does not take it over.
    EXPECT_EQ(Value(buf, 5) >> 32, 0u);
    EXPECT_EQ(Value(buf, 14), 0x70000ull);
    list.m_cursor = list.m_start;
    EXPECT_EQ(vp.AddSecondContextDrawEnvironment(list, true, false), 6u + 3 + 2 + 7 + 2 + 2);
    const uint32_t regs[] = {0x19, 0x41};
    // Registers 0x19, 0x41, 0x4D and 0x48 are the offset, scissor, frame and test of context 2, so
    // context 1 is left as it was.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Reg(buf, 7 + i), regs[i]);
    EXPECT_EQ(Reg(buf, 10), 0x4Du);
    EXPECT_EQ(Reg(buf, 21), 0x48u);
    EXPECT_EQ(Value(buf, 21), 0x70000ull);
}

TEST_F(ViewPortTest, ATargetWithoutDepthDrawsItsListsWithTheTestAlways) {
    // This constructor form has flags in place of a depth format and method.
    FrameBuffer fb(0, 64, 64, kPsmCt32, false, false);
    ViewPort vp(&fb);
    list.m_test = gsword::Test(2);
    const uint32_t n = vp.AddDrawEnvironment(list, false, true);
    EXPECT_EQ(Value(buf, n - 1), 0x30000ull);  // not ZTST 0, which would draw nothing
}

TEST_F(ViewPortTest, MaskedClearWritesOnlyTheChosenChannels) {
    struct Case {
        uint8_t psm;
        bool depth;
        uint32_t flags;
        // A set bit in the mask protects that bit of the pixel, so the channels to clear are the
        // zero bits. For 16-bit formats the mask still has the 32-bit layout, but covers only the
        // bits that are stored: 0xF8 for a colour and 0x80 for alpha.
        uint32_t fbmsk;
        uint32_t quads;
    } cases[] = {
        {kPsmCt32, true, ViewPort::kClearAll, 0x00000000, 2 + 9},
        {kPsmCt32, true, ViewPort::kClearRed | ViewPort::kClearAlpha, 0x00FFFF00, 2 + 11},
        {kPsmCt16, true, ViewPort::kClearRed, 0x80F8F800, 2 + 11},
        {kPsmCt16s, false, ViewPort::kClearGreen | ViewPort::kClearBlue, 0x800000F8, 2 + 9},
        {kPsmCt32, true, ViewPort::kClearGreen | ViewPort::kClearKeepDepthState, 0xFFFF00FF, 2 + 9},
    };
    for (const Case& c : cases) {
        FrameBuffer fb(0, 256, 128, c.psm, c.depth ? kPsmZ24 : 0, c.depth ? 2 : 0, false, false);
        ViewPort vp(&fb, 0, 0, 128, 64);
        // The list is shared by the cases, so its cursor and depth state are put back each time.
        list.m_cursor = list.m_start;
        list.m_depthMasked = 0;
        list.m_test = gsword::Test(1);
        ASSERT_EQ(vp.AddMaskedClear(list, c.flags, 0x1234), c.quads) << c.flags;
        // The DMA tag's count leaves out the tag itself, and the GIF loop count leaves out the GIF
        // tag as well.
        EXPECT_EQ(ReadU32LE(buf), kDmaTagCnt | (c.quads - 1));
        EXPECT_EQ(ReadU32LE(buf + 8), 0x11000000u);
        EXPECT_EQ(ReadU32LE(buf + 12), 0x50000000u | (c.quads - 1));
        EXPECT_EQ(Loops(buf, 1), c.quads - 2);
        EXPECT_EQ(Value(buf, 2) >> 32, c.fbmsk) << int(c.psm) << " " << c.flags;
        const bool touch = c.depth && !(c.flags & ViewPort::kClearKeepDepthState);
        // When depth is touched, ZBUF is written with bit 32 set, which stops depth writes, and
        // again without it after the sprite. These two registers move the first corner from quad 6
        // to quad 7.
        if (touch) {
            EXPECT_EQ(Value(buf, 3), fb.m_depthPage | 1u << 24 | 1ull << 32);
            EXPECT_EQ(Value(buf, c.quads - 3), uint64_t(fb.m_depthPage | 1u << 24));
        }
        const int xyz = touch ? 7 : 6;
        EXPECT_EQ(Value(buf, xyz) >> 32, 0x1234u);
        // The clear ends by restoring the target's own FRAME value and a depth test, so later
        // drawing is not affected by the mask.
        EXPECT_EQ(Value(buf, c.quads - 2), fb.Frame(0));
        EXPECT_EQ(Value(buf, c.quads - 1), gsword::Test(c.depth ? 2 : 1));
    }
}

TEST_F(ViewPortTest, ScissorPacketsAndFrameMask) {
    FrameBuffer fb(0, 640, 512, kPsmCt32, true, true);
    ViewPort vp(&fb, 10, 20, 100, 50);
    alignas(16) uint8_t packet[48];
    ASSERT_EQ(vp.ScissorReset(packet), 48u);
    // One loop of two registers with the end-of-packet flag, both of them address-and-data, as the
    // 0xEE says.
    EXPECT_EQ(Value(packet, 0), 0x2000000000008001ull);
    EXPECT_EQ(ReadU64LE(packet + 8), 0xEEull);
    EXPECT_EQ(Value(packet, 1), Scissor(10, 109, 20, 69));
    EXPECT_EQ(Value(packet, 2), Scissor(10, 109, 20, 69));
    EXPECT_EQ(Reg(packet, 2), 0x41u);
    ASSERT_EQ(vp.SubRectangleScissor(packet, 5, 6, 30, 40), 48u);
    // The rectangle is relative to the viewport: x runs from 10 + 5 = 15 to 15 + 30 = 45, and y
    // from 26 to 66.
    EXPECT_EQ(Value(packet, 1), Scissor(15, 45, 26, 66));  // far edges not reduced by 1
    ASSERT_EQ(vp.SubRectangleScissor(packet, 2040, 0, 0, 0), 48u);
    // 10 + 2040 = 2050 does not fit the 11-bit field and wraps to 2.
    EXPECT_EQ(Value(packet, 1), Scissor(2050 & 0x7FF, 2050 & 0x7FF, 20, 20));

    vp.SetFrameBufferMask(0x00FF0000);
    for (int set = 0; set < 2; ++set) {
        EXPECT_EQ(Value(vp.Set(set), 16) >> 32, 0x00FF0000u) << set;
        EXPECT_EQ(Value(vp.Set(set), 17) >> 32, 0x00FF0000u) << set;
        EXPECT_EQ(Value(vp.Set(set), 6) >> 32, 0u) << "unmask stays";
        // The mask is stored in the target too, so it also holds for other users of this frame
        // buffer.
        EXPECT_EQ(fb.Frame(set) >> 32, 0x00FF0000u);
    }
}

// Two viewports side by side on a 640 x 448 screen, each cleared to its
// colour; a sprite far larger than the screen queued on the right one is
// cut to its rectangle; a third viewport with its clear off leaves memory
// alone. The host chip and the reference chip draw the same chain.
TEST_F(ViewPortTest, TwoViewportsClearAndScissorThroughTheChip) {
    DisplaySettings screen;
    screen.displayWidth = 640;
    screen.displayHeight = 448;
    SetDisplaySettings(screen);
    FrameBuffer fb(0, 640, 448, kPsmCt32, kPsmZ24, 2, false, false);
    ViewPort left(&fb, 0, 0, 320, 448), right(&fb, 320, 0, 320, 224), idle(&fb, 320, 224, 320, 224);
    left.SetClearColour(0x800000FF);
    right.SetClearColour(0x80FF0000);
    idle.DisableClear();

    DrawList target;
    // The target's registers go first in the chain, since the clears that follow draw into the
    // buffer they select.
    target.OpenOnPacketHeap();
    target.OpenDirect();
    fb.AddRegisterPacket(target);
    target.CloseDirect();
    DmaList frame = target.Close();

    DrawList sprite;
    sprite.OpenOnPacketHeap();
    sprite.OpenDirect();
    // The sprite is centred on the viewport's centre at (480, 112), so uncut it would cover x from
    // 80 to 880 and y from -188 to 412, reaching into both neighbours.
    new (sprite.Reserve(sizeof(CentredRect)))
        CentredRect(0, GsPoint(GsValue(-400 * 16), GsValue(-300 * 16)), 800 * 16, 600 * 16, 0, 0, 0xFF, 0, 0x80);
    sprite.CloseDirect();
    right.QueueLists(sprite.Close(), DmaList());

    DmaList second;
    // Each Draw appends to the same frame chain, so the viewports are drawn in this order.
    for (ViewPort* vp : {&left, &right, &idle}) vp->Draw(&frame, &second, 0, 0);

    Gs().Reset();
    // Memory starts at zero, which is what the probes in the idle viewport expect to find.
    Gs().Memory().Clear();
    DmaRecorderSink recorder;
    // The one send goes both to the host chip and into the recording that is replayed below.
    TeeDmaSink both(GsSink(), recorder);
    SetDmaSink(&both);
    SendRenderLists(frame, nullptr, true);
    // Both sinks are locals, so the global pointer must not keep them.
    SetDmaSink(nullptr);

    struct Probe {
        uint32_t x, y, pixel;
    } probes[] = {{0, 0, 0x800000FF},     {319, 447, 0x800000FF}, {320, 0, 0x8000FF00}, {639, 223, 0x8000FF00},
                  {320, 224, 0},          {639, 447, 0},          {500, 100, 0x8000FF00}};
    for (const Probe& p : probes)
        EXPECT_EQ(Gs().Memory().ReadPixel(kPsmCt32, 0, 10, p.x, p.y), p.pixel) << p.x << ", " << p.y;
    const test::ChipAgainstReference both2 =
        test::DrawBothAndCompare(recorder.Take(), 0, 0, 0, 640, 448, 0, true);
    EXPECT_EQ(both2.difference.overTolerance, 0u) << test::DescribeDifference(both2.difference);
}

// A pixel that tells where it came from.
uint32_t Marked(uint32_t x, uint32_t y, uint32_t buffer) { return (buffer << 28) | (y << 12) | x; }

TEST_F(ViewPortTest, ReadBackReturnsTheDrawnPixelsInOneOrTwoPasses) {
    // The read back needs a chip at the other end of the DMA, so the sink is set before any
    // viewport is used.
    SetDmaSink(&GsSink());
    Gs().Reset();
    // A megabyte: two passes of 256 rows of a 512 x 512 screen.
    FrameBuffer big(0, 512, 512, kPsmCt32, false, false);
    for (uint32_t y = 0; y < 512; ++y)
        for (uint32_t x = 0; x < 512; ++x) Gs().Memory().WritePixel(kPsmCt32, 0, 8, x, y, Marked(x, y, 0));
    ViewPort whole(&big);
    uint8_t* out = memory.Alloc(0x100000, 16);
    whole.ReadBack(out, 0x100000);
    // Mismatches are counted, so a failure gives one message, not up to 262144.
    uint32_t wrong = 0;
    for (uint32_t y = 0; y < 512; ++y)
        for (uint32_t x = 0; x < 512; ++x) wrong += ReadU32LE(out + 4 * (y * 512 + x)) != Marked(x, y, 0);
    EXPECT_EQ(wrong, 0u);

    // A rectangle of buffer 1 of a double-buffered 16-bit screen, one pass.
    FrameBuffer screen(0x40000, 128, 64, kPsmCt16, true, false);  // buffers at pages 128 and 130
    // The base is in blocks, 32 to a page, and the width is 128 / 64 = 2. With y below 64 the
    // value stays under 0x4000 and fits a 16-bit pixel.
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 128; ++x) Gs().Memory().WritePixel(kPsmCt16, 130 * 32, 2, x, y, (y << 8 | x) & 0xFFFF);
    // ReadBack takes its pixels from the buffer this index selects.
    View::ms_doubleBufferIndex = 1;
    ViewPort rect(&screen, 24, 10, 16, 8);
    rect.ReadBack(out, 16 * 8 * 2);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            EXPECT_EQ(ReadU16LE(out + 2 * (y * 16 + x)), ((y + 10) << 8) | (x + 24)) << x << ", " << y;
}

using ViewPortDeathTest = ViewPortTest;

TEST_F(ViewPortDeathTest, ReadBackRefusesWhatItCannotCarry) {
    FrameBuffer fb(0, 512, 512, kPsmCt32, false, false);
    ViewPort vp(&fb);
    uint8_t* out = memory.Alloc(0x100020, 16);
    // The exit happens in a child process, so the same viewport can serve for all three checks.
    // This size is a multiple of 16, so only the limit of 2 * 0x80000 refuses it.
    EXPECT_EXIT(vp.ReadBack(out, 0x100010), testing::ExitedWithCode(1),
                "ViewPort: a read back of 0x100010 bytes is more than two passes of 0x80000");
    // 0x108 is 264 bytes, which leaves 8 after 16 whole quadwords.
    EXPECT_EXIT(vp.ReadBack(out, 0x108), testing::ExitedWithCode(1),
                "ViewPort: a read back of 0x108 bytes is not whole quadwords");
    // The size is acceptable here, so only the destination, 8 bytes off a quadword boundary, is at
    // fault.
    EXPECT_EXIT(vp.ReadBack(out + 8, 0x100), testing::ExitedWithCode(1),
                "ViewPort: a read back into an unaligned destination");
}

TEST_F(ViewPortDeathTest, DrawingWithoutAPacketHeapStops) {
    FrameBuffer fb(0, 64, 64, kPsmCt32, false, false);
    ViewPort vp(&fb);
    FreePHeap();
    DmaList frame, second;
    EXPECT_EXIT(vp.Draw(&frame, &second, 0, 0), testing::ExitedWithCode(1), "ViewPort: drawn with no packet heap");
    // TearDown frees the packet heap, so one has to exist again by then.
    CreatePHeap(0x10000);
}

}  // namespace view_port_test
