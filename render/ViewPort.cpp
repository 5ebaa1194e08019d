/*
 * Turns a rectangle of a frame buffer into ready-made register packets and copies them into draw
 * streams. Construction builds one set per buffer, the setters patch single registers inside the
 * sets, and the drawing methods copy sub-packets in a fixed order: offset and scissor, optional
 * clear, then depth test. Draw makes a separate list on the packet heap and puts the queued lists
 * behind it, while the Add methods write into a list the caller has open. Since the sets are
 * snapshots, a change to the target or the rectangle reaches the chip only after the matching
 * setter has patched them.
 */
#include "render/ViewPort.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "core/DmaStream.h"
#include "core/CrashScreen.h"
#include "core/FrameHeaps.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/GsMemory.h"
#include "platform/GsRegs.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"

using namespace platform;

namespace {

constexpr uint32_t kVifNop = 0;
constexpr uint32_t kVifFlush = 0x11000000u;
// The low 16 bits take the number of quadwords that follow, which is why the count is simply ORed
// in.
constexpr uint32_t kVifDirect = 0x50000000u;

// Both ends are inclusive pixel positions, and each is cut to the register's 11 bits.
uint64_t ScissorValue(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
    return uint64_t(x0 & 0x7FF) | (uint64_t(x1 & 0x7FF) << 16) | (uint64_t(y0 & 0x7FF) << 32) |
           (uint64_t(y1 & 0x7FF) << 48);
}

// Offset in 1/16 pixel that puts primitive coordinate 2048 on the middle of the span. Start 0 and
// size 512 give 0x8000 - 0x1000 = 0x7000, or 1792 pixels, so 2048 lands on window pixel 256.
uint32_t Centred(uint32_t start, uint32_t size) { return (0x8000 - (((start + size / 2) << 4) & 0xFFF0)) & 0xFFFF; }

// The write mask is the upper half of FRAME; zeroing it opens every channel for writing.
uint64_t WithoutFrameMask(uint64_t frame) { return frame & 0xFFFFFFFFull; }

}  // namespace

ViewPort::ViewPort(FrameBuffer* target) { Init(target, 0, 0, target->m_width, target->m_height); }

ViewPort::ViewPort(FrameBuffer* target, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    Init(target, x, y, width, height);
}

void ViewPort::Init(FrameBuffer* target, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    m_target = target;
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    m_flag = 1;
    m_clearEnabled = 1;
    m_scissorToViewPort = 1;
    // The edges are in 1/16 pixel around 0x8000, so half a width is width * 8: 512 gives 0x7000 to
    // 0x9000.
    m_left = 0x8000 - width * 8;
    m_top = 0x8000 - height * 8;
    m_right = 0x8000 + width * 8;
    m_bottom = 0x8000 + height * 8;
    std::memset(m_sets, 0, sizeof(m_sets));
    // The sets must exist before the scissor is set, because BuildSet leaves zero in the scissor
    // registers. Without a double buffer the second set stays zero here, and drawing uses set 0
    // alone.
    BuildSet(0);
    if (m_target->m_doubleBuffered) BuildSet(1);
    SetScissorToViewPort(true);
    m_pendingFrame = DmaList();
    m_pendingSecond = DmaList();
}

uint64_t ViewPort::XyOffset() const { return Centred(m_x, m_width) | (uint64_t(Centred(m_y, m_height)) << 32); }

// Writes the whole set of one buffer from the present rectangle and target. The sub-packets keep
// their fixed places even when a single context leaves gaps, and the tag counts tell the copying
// code how much of each is real. Running it again would zero the scissor, so SetScissorToViewPort
// has to follow.
void ViewPort::BuildSet(int index) {
    uint8_t* s = m_sets[index];
    const bool two = m_target->m_twoContexts != 0;
    const uint64_t frame = m_target->Frame(index);
    const uint32_t depthTest = m_target->HasDepth() ? m_target->m_depthTest : 1;

    gsword::PutAdTag(s, two ? 4 : 2);
    gsword::PutAd(s + 16, kGsRegXyoffset_1, XyOffset());
    gsword::PutAd(s + 32, kGsRegScissor_1, 0);
    if (two) {
        gsword::PutAd(s + 48, kGsRegXyoffset_2, XyOffset());
        gsword::PutAd(s + 64, kGsRegScissor_2, 0);
    }

    auto frames = [&](uint8_t* at, uint64_t value) {
        gsword::PutAdTag(at, two ? 2 : 1);
        gsword::PutAd(at + 16, kGsRegFrame_1, value);
        if (two) gsword::PutAd(at + 32, kGsRegFrame_2, value);
    };
    frames(s + kUnmask * 16, WithoutFrameMask(frame));
    frames(s + kRemask * 16, frame);

    uint8_t* c = s + kClear * 16;
    // The same halving as in Centred, so the sprite's corner meets the rectangle's corner for odd
    // sizes too: width 5 gives 2046 both here and as the offset.
    const uint32_t x0 = 2048 - m_width / 2, y0 = 2048 - m_height / 2;
    gsword::PutAdTag(c, 6);
    gsword::PutAd(c + 16, kGsRegTest_1, 0x30000);
    gsword::PutAd(c + 32, kGsRegPrim, kGsSprite);
    gsword::PutAd(c + 48, kGsRegRgbaq, 0x80000000ull | (uint64_t(std::bit_cast<uint32_t>(1.0f)) << 32));
    gsword::PutAd(c + 64, kGsRegXyz2, uint64_t((x0 << 4) & 0xFFFF) | (uint64_t((y0 << 4) & 0xFFFF) << 16));
    gsword::PutAd(c + 80, kGsRegXyz2,
                  uint64_t(((x0 + m_width) << 4) & 0xFFFF) | (uint64_t(((y0 + m_height) << 4) & 0xFFFF) << 16));
    gsword::PutAd(c + 96, kGsRegTest_1, gsword::Test(depthTest));

    uint8_t* t = s + kDepthTest * 16;
    gsword::PutAdTag(t, two ? 2 : 1);
    gsword::PutAd(t + 16, kGsRegTest_1, gsword::Test(depthTest));
    if (two) gsword::PutAd(t + 32, kGsRegTest_2, gsword::Test(depthTest));
}

void ViewPort::SetScissorToViewPort(bool toViewPort) {
    const DisplaySettings& screen = GetDisplaySettings();
    const uint32_t sw = screen.displayWidth, sh = screen.displayHeight;
    // Far edges are size less one because the scissor is inclusive. At x 600 and width 100 on a
    // 640-wide screen, 699 is clipped to 639.
    const uint64_t scissor =
        toViewPort ? ScissorValue(m_x, std::min<uint32_t>(m_x + m_width - 1u, sw - 1), m_y,
                                  std::min<uint32_t>(m_y + m_height - 1u, sh - 1))
                   : ScissorValue(0, sw - 1, 0, sh - 1);
    for (int i = 0; i < (m_target->m_doubleBuffered ? 2 : 1); ++i) {
        gsword::PutAd(m_sets[i] + 32, kGsRegScissor_1, scissor);
        if (m_target->m_twoContexts) gsword::PutAd(m_sets[i] + 64, kGsRegScissor_2, scissor);
    }
    m_scissorToViewPort = toViewPort ? 1 : 0;
}

uint64_t ViewPort::Scissor() const { return gsword::AdValue(m_sets[0] + 32); }

void ViewPort::RefreshDepthTest() {
    const uint64_t test = gsword::Test(m_target->HasDepth() ? m_target->m_depthTest : 1);
    const bool two = m_target->m_twoContexts != 0;
    // Both sets are patched even for a single buffer, which is harmless as set 1 is then not
    // drawn. The clear's sixth register must change too, or a clear would bring the old test back.
    for (uint8_t* s : {m_sets[0], m_sets[1]}) {
        gsword::PutAd(s + kClear * 16 + 96, kGsRegTest_1, test);
        gsword::PutAd(s + kDepthTest * 16 + 16, kGsRegTest_1, test);
        if (two) gsword::PutAd(s + kDepthTest * 16 + 32, kGsRegTest_2, test);
    }
}

// Replaces only OFY, in XYOFFSET_1 at quadword 1 and XYOFFSET_2 at quadword 3, and keeps OFX. A
// new m_x, the scissor and the clear sprite are not picked up here.
void ViewPort::Recentre(int index) {
    uint8_t* s = m_sets[index & 1];
    const uint64_t ofy = uint64_t(Centred(m_y, m_height)) << 32;
    for (int q = 1; q <= (m_target->m_twoContexts ? 3 : 1); q += 2)
        WriteU64LE(s + q * 16, (ReadU64LE(s + q * 16) & 0xFFFFull) | ofy);
}

void ViewPort::SetClearColour(uint32_t rgba) {
    for (uint8_t* s : {m_sets[0], m_sets[1]})
        WriteU32LE(s + (kClear + 3) * 16, rgba);
}

namespace {

// A sub-packet of a set copied whole.
uint32_t CopySub(DmaStream& out, const uint8_t* set, uint32_t at) {
    const uint32_t quads = gsword::AdTagLoops(set + at * 16) + 1;
    out.Write(set + at * 16, quads * 16);
    return quads;
}

// The second-context registers of a sub-packet (every other one from the
// second), under a tag of their own.
uint32_t CopySecondContext(DmaStream& out, const uint8_t* set, uint32_t at) {
    // The tag counts both contexts' registers, so half of them belong to the second. A set built
    // for one context holds none, and callers must not come here with it.
    const uint32_t loops = gsword::AdTagLoops(set + at * 16);
    const uint32_t half = loops / 2;
    uint8_t* p = out.Reserve((half + 1) * 16);
    gsword::PutAdTag(p, half);
    // Offset and scissor keep their pairs together: XYOFFSET_2, SCISSOR_2.
    if (at == ViewPort::kOffsetScissor) {
        std::memcpy(p + 16, set + 16 * 3, 32);
    } else {
        for (uint32_t i = 0; i < half; ++i) std::memcpy(p + 16 * (i + 1), set + (at + 2 + 2 * i) * 16, 16);
    }
    return half + 1;
}

}  // namespace

// Picks the set of the buffer the target is drawing now. Only the first use in a frame needs the
// recentring, and a single buffer skips it.
int ViewPort::Index(bool firstOfFrame) {
    if (!m_target->m_doubleBuffered) return 0;
    const int index = m_target->CurrentBuffer();
    if (firstOfFrame) Recentre(index);
    return index;
}

// The order matters: the unmask comes before the clear so that a frame mask can't shield channels
// from it, and the remask after it restores the mask for later drawing. The return value counts
// GIF tags as well as registers, as the enclosing transfer's length needs.
uint32_t ViewPort::PutSubPackets(DmaStream& out, int index, bool withClear, int context) const {
    const uint8_t* set = m_sets[index];
    uint32_t quads = 0;
    if (context == 2) {
        quads += CopySecondContext(out, set, kOffsetScissor);
        if (withClear) {
            quads += CopySecondContext(out, set, kUnmask);
            quads += CopySub(out, set, kClear);
            quads += CopySecondContext(out, set, kRemask);
        }
        return quads;
    }
    quads += CopySub(out, set, kOffsetScissor);
    if (withClear) {
        quads += CopySub(out, set, kUnmask);
        quads += CopySub(out, set, kClear);
        quads += CopySub(out, set, kRemask);
    }
    return quads;
}

void ViewPort::Draw(DmaList* frameOut, DmaList* secondOut, uint8_t bufferIndex, int32_t) {
    const int index = m_target->m_doubleBuffered ? (bufferIndex & 1) : 0;
    Recentre(index);
    uint8_t* end = PHeapHalfEnd();
    if (end == nullptr) FatalErrorScreen("ViewPort: drawn with no packet heap");
    DmaStream stream(gPHeap, end, &AdvancePHeap);
    // The tag is reserved first and filled last, since the length is known only after the copies.
    // It counts the quadwords behind it, not itself: with clear, one context gives 3 + 2 + 7 + 2 +
    // 2 = 16 and two give 21.
    uint8_t* tag = stream.Reserve(16);
    uint32_t quads = PutSubPackets(stream, index, m_clearEnabled != 0, 0);
    quads += CopySub(stream, m_sets[index], kDepthTest);
    WriteU32LE(tag, kDmaTagCnt | quads);
    WriteU32LE(tag + 4, 0);
    WriteU32LE(tag + 8, kVifNop);
    WriteU32LE(tag + 12, kVifDirect | quads);
    DmaList own(stream.CloseAsDmaList());
    frameOut->Append(own);
    // The environment goes in ahead of the queued lists, which rely on its offset, scissor and
    // depth test.
    frameOut->Append(m_pendingFrame);
    secondOut->Append(m_pendingSecond);
    ResetPendingLists();
}

uint32_t ViewPort::AddDrawEnvironment(DrawList& list, bool withClear, bool firstOfFrame) {
    uint32_t quads = m_target->AddRegisterPacket(list);
    const int index = Index(firstOfFrame);
    quads += PutSubPackets(list, index, withClear, 0);
    // The list's own test with the target's depth test; a target without
    // depth tests always, as its depth-test sub-packet does.
    const uint64_t ztst = uint64_t(m_target->HasDepth() ? (m_target->m_depthTest & 3) : 1) << 17;
    const uint64_t test = (list.m_test & ~gsword::kTestZtstMask) | ztst;
    const bool two = m_target->m_twoContexts != 0;
    uint8_t* p = list.Reserve((two ? 3 : 2) * 16);
    // The prebuilt tag already has the right register count, so only the TEST values are written
    // anew. They come after any clear, whose last register sets the target's own test.
    std::memcpy(p, m_sets[index] + kDepthTest * 16, 16);
    gsword::PutAd(p + 16, kGsRegTest_1, test);
    if (two) gsword::PutAd(p + 32, kGsRegTest_2, test);
    return quads + (two ? 3 : 2);
}

uint32_t ViewPort::AddDrawEnvironmentKeepDepthTest(DrawList& list, bool withClear, bool firstOfFrame) {
    uint32_t quads = m_target->AddRegisterPacketUnchanged(list);
    const int index = Index(firstOfFrame);
    quads += PutSubPackets(list, index, withClear, 0);
    return quads + CopySub(list, m_sets[index], kDepthTest);
}

uint32_t ViewPort::AddSecondContextDrawEnvironment(DrawList& list, bool withClear, bool firstOfFrame) {
    uint32_t quads = m_target->AddSecondContextPacket(list);
    const int index = Index(firstOfFrame);
    if (!m_target->m_twoContexts) return quads;  // the sets hold no second-context registers
    quads += PutSubPackets(list, index, withClear, 2);
    return quads + CopySecondContext(list, m_sets[index], kDepthTest);
}

// Builds a complete transfer: FRAME with the chosen mask, the six prebuilt clear registers, then
// the state put back. Tag and GIF tag are reserved ahead and filled once the registers are
// counted. That is 9 registers, or 11 when ZBUF is switched too, and the result adds the two tags:
// 11 or 13 quadwords.
uint32_t ViewPort::AddMaskedClear(DrawList& list, uint32_t flags, uint32_t z) {
    list.Align16();
    uint8_t* tag = list.Reserve(16);
    uint8_t* gif = list.Reserve(16);
    uint32_t loops = 0;
    auto put = [&](uint8_t reg, uint64_t value) {
        gsword::PutAd(list.Reserve(16), reg, value);
        ++loops;
    };
    const uint64_t frame = m_target->Frame(m_target->CurrentBuffer());
    // A set mask bit protects its frame buffer bit, so channels not asked for get ones: red alone
    // gives 0xFFFFFF00. For 16-bit formats only the bits those pixels keep remain, here
    // 0x80F8F800.
    uint32_t mask = ((flags & kClearRed) ? 0 : 0xFFu) | ((flags & kClearGreen) ? 0 : 0xFF00u) |
                    ((flags & kClearBlue) ? 0 : 0xFF0000u) | ((flags & kClearAlpha) ? 0 : 0xFF000000u);
    if (m_target->m_pixelFormat == kPsmCt16 || m_target->m_pixelFormat == kPsmCt16s) mask &= 0x80F8F8F8u;
    put(kGsRegFrame_1, WithoutFrameMask(frame) | (uint64_t(mask) << 32));
    const bool touchDepth = m_target->HasDepth() && !(flags & kClearKeepDepthState);
    const uint64_t zbuf = m_target->m_depthPage | (uint64_t(m_target->m_depthFormat & 0xF) << 24);
    // ZMSK stops depth writes during the clear, so z is stored only when kClearKeepDepthState is
    // given and the current state lets depth through. Afterwards the list's own mask is restored.
    if (touchDepth) put(kGsRegZbuf_1, zbuf | gsword::kZbufZmsk);
    const uint8_t* clear = m_sets[0] + kClear * 16;
    for (int i = 1; i <= 6; ++i) {
        uint64_t value = gsword::AdValue(clear + 16 * i);
        // Registers 4 and 5 are the sprite's corners; X and Y in the low word stay and z replaces
        // the upper word. Set 0 serves either buffer, as only FRAME differs between them.
        if (i == 4 || i == 5) value = (value & 0xFFFFFFFFull) | (uint64_t(z) << 32);
        put(uint8_t(ReadU64LE(clear + 16 * i + 8)), value);
    }
    if (touchDepth) put(kGsRegZbuf_1, zbuf | (uint64_t(list.m_depthMasked & 1) << 32));
    put(kGsRegFrame_1, frame);
    const uint64_t ztst = uint64_t(m_target->HasDepth() ? (m_target->m_depthTest & 3) : 1) << 17;
    put(kGsRegTest_1, (list.m_test & ~gsword::kTestZtstMask) | ztst);
    gsword::PutAdTag(gif, loops);
    const uint32_t quads = loops + 1;
    WriteU32LE(tag, kDmaTagCnt | quads);
    WriteU32LE(tag + 4, 0);
    WriteU32LE(tag + 8, kVifFlush);
    WriteU32LE(tag + 12, kVifDirect | quads);
    return quads + 1;
}

namespace {

uint32_t PutScissorPacket(uint8_t* out, uint64_t scissor) {
    // One loop of two A+D registers with end-of-packet set, hence 0xEE as the register list.
    WriteU64LE(out, 1 | 0x8000 | (uint64_t(2) << 60));
    WriteU64LE(out + 8, 0xEE);
    gsword::PutAd(out + 16, kGsRegScissor_1, scissor);
    gsword::PutAd(out + 32, kGsRegScissor_2, scissor);
    return 48;
}

}  // namespace

uint32_t ViewPort::ScissorReset(uint8_t* out) const { return PutScissorPacket(out, Scissor()); }

uint32_t ViewPort::SubRectangleScissor(uint8_t* out, uint32_t x, uint32_t y, uint32_t width, uint32_t height) const {
    const uint64_t s = Scissor();
    const uint32_t x0 = GsBits(s, 0, 11), y0 = GsBits(s, 32, 11);
    // The position is relative to the scissor's near corner and isn't clipped to its far one. From
    // a scissor starting at 100, x 10 and width 50 give 110 to 160.
    return PutScissorPacket(out, ScissorValue(x0 + x, x0 + x + width, y0 + y, y0 + y + height));
}

void ViewPort::SetFrameBufferMask(uint32_t mask) {
    // The target takes the mask first because Frame(i) below has to return it. The unmask
    // sub-packets stay as they are, so clears still reach all channels.
    m_target->SetFrameMask(mask);
    for (int i = 0; i < (m_target->m_doubleBuffered ? 2 : 1); ++i) {
        uint8_t* r = m_sets[i] + kRemask * 16;
        gsword::PutAd(r + 16, kGsRegFrame_1, m_target->Frame(i));
        if (m_target->m_twoContexts) gsword::PutAd(r + 32, kGsRegFrame_2, m_target->Frame(i));
    }
}

void ViewPort::GetOffsets(int* ofx, int* ofy) const {
    *ofx = int(Centred(m_x, m_width));
    *ofy = int(Centred(m_y, m_height));
}

// The caller's byte count decides the passes and must match the rectangle and pixel format. For
// 512 x 448 at 4 bytes, 0xE0000 bytes become two passes of 0x70000 with 224 rows each.
void ViewPort::ReadBack(uint8_t* dest, uint32_t bytes) {
    constexpr uint32_t kPassBytes = 0x80000;
    const bool twoPasses = bytes > kPassBytes;
    const uint32_t passBytes = twoPasses ? bytes / 2 : bytes;
    const uint32_t rows = twoPasses ? m_height / 2 : m_height;
    char message[128];
    if (passBytes > kPassBytes) {
        std::snprintf(message, sizeof message, "ViewPort: a read back of 0x%X bytes is more than two passes of 0x%X",
                      bytes, kPassBytes);
        FatalErrorScreen(message);
    }
    if (bytes % 16 != 0) {
        std::snprintf(message, sizeof message, "ViewPort: a read back of 0x%X bytes is not whole quadwords", bytes);
        FatalErrorScreen(message);
    }
    if (reinterpret_cast<uintptr_t>(dest) % 16 != 0)
        FatalErrorScreen("ViewPort: a read back into an unaligned destination");
    uint8_t* end = PHeapHalfEnd();
    if (end == nullptr) FatalErrorScreen("ViewPort: read back with no packet heap");
    // The second buffer lies directly behind the first, so its start is one buffer size further
    // on.
    const uint32_t page = m_target->m_page + (m_target->CurrentBuffer() == 1 ? m_target->GetSizeInPages() : 0);
    // The buffer's width, at least one unit of 64 pixels.
    const uint32_t sbw = std::max<uint32_t>(1, m_target->m_width >> 6);
    for (uint32_t pass = 0; pass < (twoPasses ? 2u : 1u); ++pass) {
        DmaStream stream(gPHeap, PHeapHalfEnd(), &AdvancePHeap);
        uint8_t* start = stream.m_cursor;
        // Masks PATH3 and waits for running transfers before the DIRECT, so no other path's data
        // mixes with the read back. The mask stays on until the quadword sent after the last pass.
        stream.AppendQuad(kVifNop, 0x06008000u, 0x13000000u, kVifDirect | 6);
        uint8_t* p = stream.Reserve(6 * 16);
        gsword::PutAdTag(p, 5);
        gsword::PutAd(p + 16, kGsRegBitbltbuf,
                      uint64_t(page * 32) | (uint64_t(sbw) << 16) | (uint64_t(m_target->m_pixelFormat & 0x3F) << 24));
        gsword::PutAd(p + 32, kGsRegTrxpos, uint64_t(m_x & 0x7FF) | (uint64_t((m_y + pass * rows) & 0x7FF) << 16));
        gsword::PutAd(p + 48, kGsRegTrxreg, uint64_t(m_width & 0xFFF) | (uint64_t(rows & 0xFFF) << 32));
        gsword::PutAd(p + 64, kGsRegFinish, 0);
        // Writing TRXDIR starts the transfer, so it has to follow the buffer, position and size
        // registers.
        gsword::PutAd(p + 80, kGsRegTrxdir, 1);
        stream.Close();
        // Seven quadwords: the VIF codes, the GIF tag and five registers. The receive comes after
        // it, when the chip has been told what to send.
        DmaSendNormal(DmaChannel::Vif1, DmaAddress(start), 7);
        DmaReceiveVif1(dest + pass * passBytes, passBytes / 16);
    }
    alignas(16) uint8_t unmask[16] = {};
    // Lifts the PATH3 mask set by the passes; the remaining zero words are VIF NOPs.
    WriteU32LE(unmask, 0x06000000u);
    DmaFifoWrite(DmaChannel::Vif1, unmask, 16);
}

void ViewPort::QueueLists(const DmaList& frame, const DmaList& second) {
    m_pendingFrame.Append(frame);
    m_pendingSecond.Append(second);
}

// Also drops lists that were queued but not drawn.
void ViewPort::ResetPendingLists() {
    m_pendingFrame = DmaList();
    m_pendingSecond = DmaList();
}
