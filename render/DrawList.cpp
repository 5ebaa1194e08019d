/*
 * Builds the DMA chains of VIF and GS packets that draw a frame, and sends them on VIF1. A list
 * writes through the inherited stream cursor, while the one shared texture-upload stream is
 * started afresh by each open and ended by each close. Where a count or address is known only
 * later, a quadword is set aside and filled in afterwards, as with the list's head or a DIRECT
 * block's tag. A send waits for the GS paths, checks the packet heap and then starts the chain.
 */
#include "render/DrawList.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "camera/camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/FrameHeaps.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "platform/ByteOrder.h"
#include "platform/Gs.h"

using platform::WriteU32LE;

namespace {

constexpr uint32_t kVifNop = 0;
constexpr uint32_t kVifFlushaHead = 0x13001234u;
constexpr uint32_t kDmaTagNext = 0x20000000u;

void WriteFloat(uint8_t* p, float f) { WriteU32LE(p, std::bit_cast<uint32_t>(f)); }

void AppendU64Pair(DmaStream& s, uint64_t lo, uint64_t hi) {
    s.AppendQuad(static_cast<uint32_t>(lo), static_cast<uint32_t>(lo >> 32), static_cast<uint32_t>(hi),
                 static_cast<uint32_t>(hi >> 32));
}

// The DMA form the draw list records, without the scratchpad bit.
uint32_t ListAddress(const uint8_t* p) { return DmaAddress(p) & 0x0FFFFFFFu; }

uint32_t gOverflows = 0;
uint8_t* gPath3[2] = {};

}  // namespace

const uint8_t kGifEndOfPacket[32] = {
    0x01, 0x00, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0x50,  // cnt 1, DIRECT 1
    0x00, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                    // GIF tag: EOP
};

TextureUploadStream& GetTextureUploadStream() {
    static TextureUploadStream s;
    return s;
}

DrawList::DrawList() {
    if (gVu1MicroCode) gVu1MicroCode->ResetCache();
}

DrawList::~DrawList() = default;

void DrawList::OpenTextureStream() {
    TextureUploadStream& t = GetTextureUploadStream();
    if (THeap::gTHeap != nullptr) t.stream.Open(THeap::gTHeap, THeap::HalfEnd(), &THeap::Advance);
    t.stream.m_flags = 0;
    t.needsEndOfPacket = false;
    t.uploads = 0;
    t.stateWords[0] = t.stateWords[1] = 1;
}

void DrawList::CloseTextureStream() {
    TextureUploadStream& t = GetTextureUploadStream();
    if (t.stream.m_cursor != nullptr) {
        if (t.needsEndOfPacket) {
            t.stream.Write(kGifEndOfPacket, sizeof kGifEndOfPacket);
            ++t.uploads;
        }
        t.lastClosed = DmaList(t.stream.CloseAsDmaList());
    }
    t.stateWords[0] = t.stateWords[1] = 1;
    if (t.onClose) t.onClose();
}

void DrawList::Open(void* buffer, AdvanceFunc callback, uint32_t size) {
    uint8_t* b = static_cast<uint8_t*>(buffer);
    DmaStream::Open(b, b + size, callback);
    m_flags = 0;
    OpenTextureStream();
    m_segments.push_back(b);
    // a. The head, rewritten by the close.
    AppendQuad(kDmaTagCnt, 0, kVifNop, kVifNop);
    // b. VU1 double buffering: buffers at 50 and 291.
    AppendQuad(kDmaTagCnt | 1, 0, 0x03000032u, 0x020000F1u);
    AppendQuad(0x05000000u, 0, 0, 0);
    // c. TEXA (TA0 0x80, AEM, TA1 0x40) and CLAMP_1 on path 2.
    AppendQuad(kDmaTagCnt | 3, 0, 0x11000000u, 0x50000003u);
    AppendU64Pair(*this, 2 | 0x8000 | (uint64_t(1) << 60), 0xE);
    AppendU64Pair(*this, 0x4000008080ull, platform::kGsRegTexa);
    AppendU64Pair(*this, 0, platform::kGsRegClamp_1);
    // d. A zero quadword at VU1 address 24.
    AppendQuad(kDmaTagCnt | 1, 0, 0x01000101u, 0x6C010018u);
    AppendQuad(0, 0, 0, 0);
    // e. An XYOFFSET_1 packet at VU1 address 25.
    AppendQuad(kDmaTagCnt | 2, 0, 0x01000101u, 0x6C020019u);
    AppendU64Pair(*this, 1 | 0x8000 | (uint64_t(1) << 60), 0xE);
    AppendU64Pair(*this, 0, platform::kGsRegXyoffset_1);
}

void DrawList::OpenOnPacketHeap() {
    uint8_t* end = PHeapHalfEnd();
    if (end == nullptr) FatalErrorScreen("DrawList: opened on the packet heap with no packet heap");
    Open(gPHeap, &AdvancePHeap, static_cast<uint32_t>(end - gPHeap));
}

// Borrows the outer stream's memory from its cursor on without moving that cursor, so nothing may
// be written to the outer stream until CloseInDmaStream has moved it past this list.
void DrawList::OpenInDmaStream(DmaStream& outer) {
    DmaStream::Open(outer.m_cursor, outer.m_end, nullptr);
    m_flags = 0;
    OpenTextureStream();
    m_segments.push_back(m_start);
    AppendQuad(kDmaTagCnt, 0, kVifNop, kVifNop);
    m_outer = &outer;
}

// Turns the oldest open segment's placeholder into a ref tag with QWC 0. Such a tag transfers no
// data and the DMA goes on with the quadword behind it, so it can simply name its own address.
void DrawList::RewriteHead() {
    if (m_segments.empty()) return;
    uint8_t* head = m_segments.front();
    m_segments.erase(m_segments.begin());
    // Every list starts by waiting for all GIF paths.
    WriteU32LE(head, kDmaTagRef);
    WriteU32LE(head + 4, DmaAddress(head));
    WriteU32LE(head + 8, kVifNop);
    WriteU32LE(head + 12, kVifFlushaHead);
}

DmaList DrawList::Close() {
    RewriteHead();
    if (gVu1MicroCode) gVu1MicroCode->ClearCache();
    CloseTextureStream();
    return DmaList(CloseAsDmaList());
}

void DrawList::CloseInDmaStream() {
    RewriteHead();
    if (gVu1MicroCode) gVu1MicroCode->ClearCache();
    // Rounded down to whole quadwords, so a list has to end on one: 100 bytes used would move the
    // outer cursor by only 96.
    const uint32_t used = BytesUsed() & ~15u;
    if (m_outer) m_outer->m_cursor += used;
    m_outer = nullptr;
    m_start = m_cursor = m_end = nullptr;
    CloseTextureStream();
}

void DrawList::OpenDirect() {
    Align16();
    m_openTag = Reserve(16);
    WriteU32LE(m_openTag, kDmaTagCnt);
    WriteU32LE(m_openTag + 4, 0);
    WriteU32LE(m_openTag + 8, kVifNop);
    // DIRECT sits in the tag's last word so that its data starts on the next quadword.
    m_pendingDirect = m_openTag + 12;
    WriteU32LE(m_pendingDirect, 0x50000000u);
}

void DrawList::CloseDirect() {
    if (m_openTag == nullptr) return;
    Align16();
    // Counts the quadwords behind the tag: 160 bytes from tag to cursor give 160 / 16 - 1 = 9. The
    // number goes into 16-bit fields of both the DMA tag and DIRECT, so a block must stay below
    // 65536 quadwords.
    const uint32_t qwc = static_cast<uint32_t>(m_cursor - m_openTag) / 16 - 1;
    WriteU32LE(m_openTag, kDmaTagCnt | qwc);
    WriteU32LE(m_pendingDirect, 0x50000000u | qwc);
    m_openTag = m_pendingDirect = nullptr;
}

// The tag is reserved first and written last, since its target, the quadword after the four
// matrices, is known only then. Each recorded address is the cursor just before its matrix is
// reserved.
void DrawList::AddCameraMatrices(const CameraGraphics& camera) {
    uint8_t* tag = Reserve(16);
    m_user[0] = ListAddress(m_cursor);
    uint8_t* p = Reserve(64);
    for (int i = 0; i < 16; ++i) WriteFloat(p + 4 * i, (i % 5) == 0 ? 1.0f : 0.0f);
    for (int k = 0; k < 2; ++k) {
        p = Reserve(64);
        for (int i = 0; i < 16; ++i) WriteFloat(p + 4 * i, camera.matrices[k].m[i / 4][i % 4]);
    }
    m_user[1] = ListAddress(m_cursor);
    p = Reserve(64);
    for (int i = 0; i < 16; ++i) WriteFloat(p + 4 * i, camera.matrices[2].m[i / 4][i % 4]);
    // The DMA skips the embedded matrices.
    WriteU32LE(tag, kDmaTagNext);
    WriteU32LE(tag + 4, ListAddress(m_cursor));
    WriteU32LE(tag + 8, 0);
    WriteU32LE(tag + 12, 0);
}

// The nine quadwords fill VU1 addresses 15 to 23: the view result's first row at 15, its matrix at
// 16 to 19 and the guard matrix at 20 to 23. The guard result's first row is not sent.
void DrawList::AddClipMatrices(const CameraGraphics& camera) {
    float view[5][4], guard[5][4];
    camera.BuildClipMatrix(view, camera.ContextWidth(), camera.ContextHeight());
    camera.BuildClipMatrix(guard, 4095, 4095);
    AppendQuad(kDmaTagCnt | 9, 0, 0x01000101u, 0x6C09000Fu);
    uint8_t* p = Reserve(9 * 16);
    for (int i = 0; i < 4; ++i) WriteFloat(p + 4 * i, view[0][i]);
    // Transposed: quadword r holds column r of the matrix.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            WriteFloat(p + 16 * (1 + r) + 4 * c, view[1 + c][r]);
            WriteFloat(p + 16 * (5 + r) + 4 * c, guard[1 + c][r]);
        }
}

uint32_t TextureLevelBytes(uint8_t psm, uint32_t w, uint32_t h) {
    return static_cast<uint32_t>((uint64_t(w) * h * platform::GsTransferBits(psm) + 7) / 8);
}

namespace {

void AppendLevel(DmaStream& s, const uint8_t* data, uint32_t gsAddress, uint32_t w, uint32_t h, uint8_t psm) {
    // Buffer width counts in units of 64 texels, but pages of the 8-bit and 4-bit formats are 128
    // texels wide, so theirs is rounded to an even number: widths 32 and 100 both give 2.
    const uint32_t align = (psm == platform::kPsmT8 || psm == platform::kPsmT4) ? 128 : 64;
    const uint64_t dbw = ((w + align - 1) / align * align) >> 6;
    s.AppendQuad(kDmaTagCnt | 5, 0, kVifNop, 0x51000005u);
    // No EOP here: the packet stays open across the image data until AppendTextureUpload's last
    // tag.
    AppendU64Pair(s, 4 | (uint64_t(1) << 60), 0xE);
    AppendU64Pair(s, (uint64_t(gsAddress / 256) << 32) | (dbw << 48) | (uint64_t(psm) << 56), platform::kGsRegBitbltbuf);
    AppendU64Pair(s, 0, platform::kGsRegTrxpos);
    AppendU64Pair(s, w | (uint64_t(h) << 32), platform::kGsRegTrxreg);
    // Writing TRXDIR starts the host-to-local transfer, so it has to follow the other three
    // registers.
    AppendU64Pair(s, 0, platform::kGsRegTrxdir);
    uint32_t left = (TextureLevelBytes(psm, w, h) + 15) / 16;
    while (left > 0) {
        // NLOOP has 15 bits, so long levels go in pieces: 40000 quadwords become 32767 and 7233.
        const uint32_t n = std::min<uint32_t>(left, 0x7FFF);
        s.AppendQuad(kDmaTagCnt | 1, 0, kVifNop, 0x51000001u);
        AppendU64Pair(s, n | (uint64_t(2) << 58), 0);
        // The ref tag makes the DMA read the texels where they lie, so they must stay in place and
        // unchanged until the chain has been transferred.
        s.AppendQuad(kDmaTagRef | n, DmaAddress(data), kVifNop, 0x51000000u | n);
        data += size_t(n) * 16;
        left -= n;
    }
}

}  // namespace

void AppendTextureUpload(DmaStream& s, const TextureUpload& t) {
    if (t.palette != nullptr) {
        // An 8-bit format has 256 palette entries, sent as 16 x 16; the 4-bit ones have 16, sent
        // as 8 x 2.
        const bool eight = t.psm == platform::kPsmT8 || t.psm == platform::kPsmT8h;
        AppendLevel(s, t.palette, t.paletteGsAddress, eight ? 16 : 8, eight ? 16 : 2, t.cpsm);
    }
    const uint8_t* texels = t.texels;
    uint32_t gs = t.gsAddress, w = t.width, h = t.height;
    for (uint32_t level = 0; level < std::max<uint32_t>(1, t.levels); ++level) {
        AppendLevel(s, texels, gs, w, h, t.psm);
        const uint32_t bytes = TextureLevelBytes(t.psm, w, h);
        // Levels lie back to back in main memory and in local memory alike: 64 x 64 texels of 8
        // bits move both addresses on by 4096.
        texels += bytes;
        gs += bytes;
        w = std::max<uint32_t>(1, w / 2);
        h = std::max<uint32_t>(1, h / 2);
    }
    s.AppendQuad(kDmaTagCnt | 1, 0, kVifNop, 0x51000001u);
    // An empty tag, NLOOP 0, whose EOP ends the packet that the level tags left open.
    AppendU64Pair(s, 0x8000 | (uint64_t(1) << 58) | (uint64_t(1) << 60), 0xF);
}

void SendRenderLists(const DmaList& first, const DmaList* /*second*/, bool wait) {
    SynchroniseGsPaths();
    uint8_t* end = PHeapHalfEnd();
    if (end != nullptr && gPHeap > end) {
        ++gOverflows;
        // The screen shows the failure before the stop.
        platform::GsWritePrivileged(platform::GsPriv::Bgcolor, 0x8080);
        FatalErrorf("SendRenderLists: the packet heap overflowed by %u bytes",
                    static_cast<uint32_t>(gPHeap - end));
    }
    if (first.Empty()) return;
    SendDmaChain(first.Head() & 0x0FFFFFFFu);
    if (wait) SynchroniseGsPaths();
}

uint32_t RenderListOverflows() { return gOverflows; }

void MakePath3Packets() {
    for (int i = 0; i < 2; ++i) {
        if (gPath3[i] == nullptr) gPath3[i] = static_cast<uint8_t*>(MallocAligned(16, 26 * 16));
        uint8_t* p = gPath3[i];
        std::memset(p, 0, 26 * 16);
        WriteU32LE(p, kDmaTagEnd | 25);
        // The last word of the first data quadword is MSKPATH3: packet 0 lets PATH3 through and
        // packet 1 masks it. The zero words around it are NOPs.
        WriteU32LE(p + 28, i == 0 ? 0x06000000u : 0x06008000u);
    }
}

const uint8_t* Path3Packet(int which) { return gPath3[which & 1]; }

void UnmaskPath3(bool wait) {
    if (gPath3[0] == nullptr) MakePath3Packets();
    SynchroniseGsPaths();
    SendDmaChain(DmaAddress(gPath3[0]));
    if (wait) WaitForVif1Chain();
}
