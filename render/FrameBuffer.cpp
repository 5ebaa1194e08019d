/*
 * Describes a drawing target in GS memory as prebuilt GIF packets, one for each buffer, that point
 * the chip's frame and depth registers at it. Init lays out the pages and has the packets built;
 * the register-packet methods then copy the one the view's double-buffer index selects into a
 * stream. The order inside a packet is fixed, with the tag at quadword 0, FRAME_1 at 4, ZBUF_1 at
 * 5 and the second context's pair at 6 and 7, because other methods read and patch by position.
 */
#include "render/FrameBuffer.h"

#include <bit>
#include <cstring>

#include "core/DmaStream.h"
#include "platform/ByteOrder.h"
#include "platform/GsMemory.h"
#include "platform/GsRegs.h"
#include "render/DrawList.h"
#include "render/View.h"

using namespace platform;

namespace gsword {

void PutAdTag(uint8_t* at, uint32_t nloop) {
    WriteU64LE(at, (nloop & 0x7FFF) | 0x8000 | (uint64_t(1) << 60));
    WriteU64LE(at + 8, 0xE);
}
void PutAd(uint8_t* at, uint8_t reg, uint64_t value) {
    WriteU64LE(at, value);
    WriteU64LE(at + 8, reg);
}
uint32_t AdTagLoops(const uint8_t* tag) { return ReadU32LE(tag) & 0x7FFF; }
uint64_t AdValue(const uint8_t* quad) { return ReadU64LE(quad); }

}  // namespace gsword

// Doubled so that the 4-bit format's half byte is a whole number. Formats that occupy only part of
// a 32-bit word count as the full word; an unknown format gives 0.
uint32_t GsTwiceBytesPerPixel(uint8_t psm) {
    switch (psm) {
    case kPsmCt32: case kPsmCt24: case kPsmT8h: case kPsmT4hl: case kPsmT4hh: case kPsmZ32: case kPsmZ24: return 8;
    case kPsmCt16: case kPsmCt16s: case kPsmZ16: case kPsmZ16s: return 4;
    case kPsmT8: return 2;
    case kPsmT4: return 1;
    default: return 0;
    }
}

uint32_t GetGsBlockOffset(uint8_t psm, uint32_t column, uint32_t row) { return GsBlockInPage(psm, column, row) << 8; }

namespace {

// The frame-buffer mask a format keeps by default: the 32-bit format does not
// write alpha, the 24-bit one has none, the others keep their top bit.
uint32_t DefaultFrameMask(uint8_t psm) {
    if (psm == kPsmCt32) return 0xFF000000u;
    if (psm == kPsmCt24) return 0;
    return 0x80000000u;
}

uint64_t FrameValue(uint32_t page, uint32_t width, uint8_t psm, uint32_t mask) {
    return page | (uint64_t((width >> 6) & 0x3F) << 16) | (uint64_t(psm & 0x3F) << 24) | (uint64_t(mask) << 32);
}

}  // namespace

FrameBuffer::FrameBuffer(uint32_t gsWordAddress, uint16_t width, uint16_t height, uint8_t psm, bool doubleBuffered,
                         bool twoContexts) {
    Init(gsWordAddress, width, height, psm, 0, 0, doubleBuffered, twoContexts);
}

FrameBuffer::FrameBuffer(uint32_t gsWordAddress, uint16_t width, uint16_t height, uint8_t psm, uint8_t depthFormat,
                         uint8_t depthTest, bool doubleBuffered, bool twoContexts) {
    Init(gsWordAddress, width, height, psm, depthFormat, depthTest, doubleBuffered, twoContexts);
}

void FrameBuffer::Init(uint32_t gsWordAddress, uint16_t width, uint16_t height, uint8_t psm, uint8_t depthFormat,
                       uint8_t depthTest, bool doubleBuffered, bool twoContexts) {
    // A page is 8192 bytes, or 2048 words: word address 0x8000 is page 16.
    m_page = gsWordAddress >> 11;
    m_depthPage = 0;
    m_width = width;
    m_height = height;
    m_pixelFormat = psm;
    m_depthFormat = depthFormat;
    m_depthTest = depthTest;
    m_doubleBuffered = doubleBuffered ? 1 : 0;
    m_twoContexts = twoContexts ? 1 : 0;
    std::memset(m_packets, 0, sizeof(m_packets));
    BuildPacket(0);
    if (m_doubleBuffered) BuildPacket(1);
}

// Buffer 1 follows buffer 0 directly, and one depth buffer shared by both comes after the colour
// buffers. Two 640 x 448 buffers of 32 bits take 140 pages each, so the second starts at m_page +
// 140 and depth at m_page + 280.
void FrameBuffer::BuildPacket(int buffer) {
    uint8_t* p = m_packets[buffer];
    const uint64_t frame = FrameValue(m_page + (buffer == 1 ? GetSizeInPages() : 0), m_width, m_pixelFormat,
                                      DefaultFrameMask(m_pixelFormat));
    uint64_t zbuf = gsword::kZbufZmsk;
    if (m_depthTest != 0) {
        m_depthPage = m_page + GetSizeInPages() * (m_doubleBuffered ? 2 : 1);
        zbuf = m_depthPage | (uint64_t(m_depthFormat & 0xF) << 24);
    }
    gsword::PutAdTag(p, m_twoContexts ? 7 : 5);
    gsword::PutAd(p + 16, kGsRegPrmodecont, 1);
    gsword::PutAd(p + 32, kGsRegColclamp, 1);
    gsword::PutAd(p + 48, kGsRegDthe, 0);
    gsword::PutAd(p + 64, kGsRegFrame_1, frame);
    gsword::PutAd(p + 80, kGsRegZbuf_1, zbuf);
    if (m_twoContexts) {
        gsword::PutAd(p + 96, kGsRegFrame_2, frame);
        gsword::PutAd(p + 112, kGsRegZbuf_2, zbuf);
    }
}

uint32_t FrameBuffer::GetSizeInPages() const {
    // Pages are 64 pixels wide and 32 rows high for 32-bit and 24-bit colour, but 64 rows high for
    // the 16-bit formats, whose numbers have bit 1 set. Partial pages count as whole ones.
    const uint32_t pageHeight = (m_pixelFormat & 2) ? 64 : 32;
    return ((m_width + 63u) / 64) * ((m_height + pageHeight - 1) / pageHeight);
}

uint32_t FrameBuffer::GetSizeInBytes() const {
    const uint32_t pixels = uint32_t(m_width) * m_height;
    uint32_t bytes = pixels * (GsTwiceBytesPerPixel(m_pixelFormat) / 2) * (m_doubleBuffered ? 2 : 1);
    if (m_depthTest != 0) bytes += pixels * (GsTwiceBytesPerPixel(m_depthFormat) / 2);
    return bytes;
}

int FrameBuffer::CurrentBuffer() const { return m_doubleBuffered ? (View::ms_doubleBufferIndex & 1) : 0; }

uint64_t FrameBuffer::Frame(int buffer) const { return gsword::AdValue(m_packets[buffer & 1] + 64); }
uint64_t FrameBuffer::Zbuf() const { return gsword::AdValue(m_packets[0] + 80); }

uint32_t FrameBuffer::AddRegisterPacket(DrawList& list) const {
    const uint8_t* packet = m_packets[CurrentBuffer()];
    const uint32_t quads = gsword::AdTagLoops(packet) + 1;
    uint8_t* out = list.Reserve(quads * 16);
    std::memcpy(out, packet, quads * 16);
    // A target without depth keeps its depth writes masked whatever the list
    // asks: its ZBUF names page 0, which may well be a colour buffer.
    if (m_depthTest != 0) {
        // Only the list's copy is patched, at quadword 5 and, with two contexts, 7; the stored
        // packet keeps its own value.
        const uint64_t zmsk = uint64_t(list.m_depthMasked & 1) << 32;
        for (uint32_t q = 5; q < quads; q += 2)
            WriteU64LE(out + q * 16, (ReadU64LE(out + q * 16) & ~gsword::kZbufZmsk) | zmsk);
    }
    return quads;
}

uint32_t FrameBuffer::AddRegisterPacketUnchanged(DmaStream& stream) const {
    const uint8_t* packet = m_packets[CurrentBuffer()];
    const uint32_t quads = gsword::AdTagLoops(packet) + 1;
    stream.Write(packet, quads * 16);
    return quads;
}

// Sends context 1's frame and depth values under the context 2 register numbers, so it works
// whether or not the target was built for two contexts.
uint32_t FrameBuffer::AddSecondContextPacket(DmaStream& stream) const {
    const uint8_t* packet = m_packets[CurrentBuffer()];
    uint8_t* out = stream.Reserve(6 * 16);
    gsword::PutAdTag(out, 5);
    std::memcpy(out + 16, packet + 16, 3 * 16);
    gsword::PutAd(out + 64, kGsRegFrame_2, gsword::AdValue(packet + 64));
    gsword::PutAd(out + 80, kGsRegZbuf_2, gsword::AdValue(packet + 80));
    return 6;
}

// Changes the stored packets of each buffer in use, so the mask lasts until the next call; packets
// already copied into a list keep the old one.
void FrameBuffer::SetFrameMask(uint32_t mask) {
    for (int b = 0; b < (m_doubleBuffered ? 2 : 1); ++b)
        for (int q = 4; q <= (m_twoContexts ? 6 : 4); q += 2) {
            uint8_t* at = m_packets[b] + q * 16;
            WriteU64LE(at, (ReadU64LE(at) & 0xFFFFFFFFull) | (uint64_t(mask) << 32));
        }
}

// With 24-bit depth and 32-bit colour, copies bits 8 to 15 of each depth value into the alpha byte
// of the same pixel. Both buffers are addressed as 16-bit ones with twice the rows, where each
// group of 16 columns holds the lower pixel halves in its first 8 and the upper halves in its last
// 8. Each sprite therefore moves a strip 8 columns to the right.
void FrameBuffer::AddDepthCopy(DrawList& list) const {
    const uint32_t w = m_width, h = m_height;
    const uint32_t colourPage = m_page + (CurrentBuffer() == 1 ? GetSizeInPages() : 0);
    struct Pass {
        uint32_t texturePage, framePage, rows;
    };
    Pass passes[2];
    int count = 1;
    if (h < 512) {
        passes[0] = {m_depthPage, colourPage, 2 * h};
    } else {
        // Texture height is limited to 1024 rows: the top and bottom halves
        // of the buffer go separately, each from its own pages.
        const uint32_t pw = GsPageWidth(m_pixelFormat), ph = GsPageHeight(m_pixelFormat);
        // Half the buffer in pages; the shift by 14 undoes the doubled byte count and divides by
        // 8192. For 640 x 512 in a 32-bit format this is 640 * 256 * 8 >> 14 = 80.
        const uint32_t half = (pw == 0 || ph == 0)
                                  ? 0
                                  : (((w + pw - 1) / pw * pw) * (((h / 2) + ph - 1) / ph * ph) *
                                     GsTwiceBytesPerPixel(m_pixelFormat)) >> 14;
        passes[0] = {m_depthPage, colourPage, h};
        passes[1] = {m_depthPage + half, colourPage + half, h};
        count = 2;
    }
    const uint32_t left = 0x8000 - w * 8, top = 0x8000 - h * 8;
    for (int i = 0; i < count; ++i) {
        const Pass& pass = passes[i];
        list.OpenDirect();
        uint8_t* p = list.Reserve(9 * 16);
        gsword::PutAdTag(p, 8);
        gsword::PutAd(p + 16, kGsRegZbuf_1, m_depthPage | (uint64_t(kPsmZ24 & 0xF) << 24) | gsword::kZbufZmsk);
        gsword::PutAd(p + 32, kGsRegTest_1, 0x30000);
        gsword::PutAd(p + 48, kGsRegXyoffset_1, uint64_t(left) | (uint64_t(top) << 32));
        // Twice the height, to match the rows of the 16-bit view; the last packet of the pass sets
        // it back to h rows.
        gsword::PutAd(p + 64, kGsRegScissor_1, (uint64_t(w - 1) << 16) | (uint64_t(2 * h - 1) << 48));
        gsword::PutAd(p + 80, kGsRegTexflush, 0);
        // TA0 0 and TA1 0x80 carry the texel's top bit through as alpha, so that it reaches the
        // pixel's top bit.
        gsword::PutAd(p + 96, kGsRegTexa, 0x8000000000ull);
        gsword::PutAd(p + 112, kGsRegTex1_1, 0);
        gsword::PutAd(p + 128, kGsRegTex0_1,
                      uint64_t(pass.texturePage * 32) | (uint64_t(w / 64) << 14) | (uint64_t(kPsmZ16) << 20) |
                          (uint64_t(10) << 26) | (uint64_t(10) << 30) | (uint64_t(1) << 34) | (uint64_t(1) << 35));
        const uint32_t sprites = w / 16;
        p = list.Reserve((4 + 4 * sprites) * 16);
        gsword::PutAdTag(p, 3 + 4 * sprites);
        // Mask 0x3FFF protects red and the lower green bits, so only bits 8 to 15 of the 16-bit
        // pixel are written.
        gsword::PutAd(p + 16, kGsRegFrame_1, FrameValue(pass.framePage, w, kPsmCt16, 0x3FFF));
        gsword::PutAd(p + 32, kGsRegPrim, 0x116);
        gsword::PutAd(p + 48, kGsRegRgbaq, 0x80808080ull | (uint64_t(std::bit_cast<uint32_t>(1.0f)) << 32));
        p += 64;
        for (uint32_t k = 0; k < sprites; ++k, p += 64) {
            // In sixteenths: sprite k reads from texel 16k + 0.5 to 16k + 8.5 and draws columns
            // 16k + 8 up to 16k + 16.
            gsword::PutAd(p, kGsRegUv, uint64_t(256 * k + 8) | (uint64_t(8) << 16));
            gsword::PutAd(p + 16, kGsRegXyz2, uint64_t((left + 128 + 256 * k) & 0xFFFF) | (uint64_t(top) << 16));
            gsword::PutAd(p + 32, kGsRegUv, uint64_t(256 * k + 136) | (uint64_t(pass.rows * 16 + 8) << 16));
            const uint32_t bottom = (top + pass.rows * 16) & 0xFFFF;
            gsword::PutAd(p + 48, kGsRegXyz2, uint64_t((left + 256 + 256 * k) & 0xFFFF) | (uint64_t(bottom) << 16));
        }
        p = list.Reserve(2 * 16);
        gsword::PutAdTag(p, 1);
        // Only the scissor is put back; later drawing in context 1 has to set its own frame,
        // depth, test, offset and texture registers.
        gsword::PutAd(p + 16, kGsRegScissor_1, (uint64_t(w - 1) << 16) | (uint64_t(h - 1) << 48));
        list.CloseDirect();
    }
}
