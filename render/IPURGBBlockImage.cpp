/*
 * Keeps a picture as 16 x 16 blocks, one after another in memory, with the DMA chains that send it
 * to GS memory. The constructor builds a chain with one entry per block; placing the image writes
 * a short second chain that sets the destination and calls the first. Both refer to the pixels by
 * address, so new pixels need no rebuilding. The allocation routines differ only in how they
 * choose an address; a successful one returns the upload chain's DMA address, a failed one returns
 * 0 and marks the image as not resident.
 */
#include "render/IPURGBBlockImage.h"

#include <cstring>

#include "core/DmaStream.h"
#include "core/MemPool.h"
#include "platform/ByteOrder.h"
#include "platform/GsRegs.h"
#include "render/FrameBuffer.h"

uint32_t IpuBlockBytes(int pixelFormat) {
    switch (pixelFormat) {
    case 0: return 1024;
    case 2: return 512;
    case 20: return 128;
    default: return 0;
    }
}

// Pixels passed in stay the caller's and must outlive the image, since the chain points at them.
IPURGBBlockImage::IPURGBBlockImage(int width, int height, int pixelFormat, uint8_t* pixels)
    : m_pixelFormat(pixelFormat), m_widthBlocks(width / 16), m_heightBlocks(height / 16),
      m_blockBytes(IpuBlockBytes(pixelFormat)) {
    if (pixels) {
        m_pixels = pixels;
    } else {
        // An unknown format or an empty picture still gets 16 bytes, so the pointer and the clear
        // remain valid.
        const uint32_t bytes = DataBytes();
        m_pixels = static_cast<uint8_t*>(MallocAligned(128, bytes ? bytes : 16));
        std::memset(m_pixels, 0, bytes ? bytes : 16);
        m_ownsPixels = 1;
    }
    // Six quadwords a block and one for the closing tag: 2 x 2 blocks take 25 quadwords, or 400
    // bytes.
    m_blockChain = static_cast<uint8_t*>(MallocAligned(16, (size_t(m_widthBlocks) * m_heightBlocks * 6 + 1) * 16));
    BuildBlockChain(0, 0);
}

void IPURGBBlockImage::BuildBlockChain(int x0, int y0) {
    uint8_t* q = m_blockChain;
    const uint32_t quads = m_blockBytes / 16;
    for (int r = 0; r < m_heightBlocks; ++r)
        for (int c = 0; c < m_widthBlocks; ++c) {
            std::memset(q, 0, 6 * 16);
            platform::WriteU64LE(q, uint64_t(kDmaTagCnt | 4));
            gsword::PutAdTag(q + 16, 2);
            gsword::PutAd(q + 32, platform::kGsRegTrxpos,
                          uint64_t(uint32_t(x0 + 16 * c) & 0x7FF) << 32 | uint64_t(uint32_t(y0 + 16 * r) & 0x7FF) << 48);
            gsword::PutAd(q + 48, platform::kGsRegTrxdir, 0);
            // IMAGE tag: NLOOP, EOP, FLG 2.
            platform::WriteU64LE(q + 64, uint64_t(quads) | uint64_t(1) << 15 | uint64_t(2) << 58);
            // Blocks lie row by row. In an image 40 blocks wide, row 1, column 2 is block 42,
            // which at 1024 bytes a block starts at byte 43,008.
            const uint8_t* block = m_pixels + (size_t(r) * size_t(m_widthBlocks) + size_t(c)) * m_blockBytes;
            platform::WriteU64LE(q + 80, uint64_t(kDmaTagRef | quads) | uint64_t(DmaAddress(block)) << 32);
            q += 6 * 16;
        }
    std::memset(q, 0, 16);
    // Goes back to the calling chain, which carries on after its three set-up quadwords.
    platform::WriteU64LE(q, uint64_t(0x60000000u));  // ret
}

// Writes into the image's one upload buffer, so an earlier upload must have been sent before the
// next is built.
uint32_t IPURGBBlockImage::BuildUpload(bool flush, uint32_t gsByteAddress, uint32_t bufferWidth) {
    uint8_t* q = m_upload;
    std::memset(q, 0, sizeof m_upload);
    // call: three quadwords of set-up, then the block chain.
    platform::WriteU64LE(q, uint64_t(0x50000000u | 3) | uint64_t(DmaAddress(m_blockChain)) << 32);
    gsword::PutAdTag(q + 16, 2);
    // Indexed formats have pages 128 pixels wide, so their width must be an even number of
    // 64-pixel units: 320 pixels become 384, or 6, where a 32-bit image gets 5.
    const uint32_t align = (m_pixelFormat == 19 || m_pixelFormat == 20) ? 128 : 64;
    const uint32_t width = ((bufferWidth + align - 1) / align * align) / 64;
    gsword::PutAd(q + 32, platform::kGsRegBitbltbuf,
                  uint64_t((gsByteAddress >> 8) & 0x3FFF) << 32 | uint64_t(width & 0x3F) << 48 |
                      uint64_t(m_pixelFormat & 0x3F) << 56);
    gsword::PutAd(q + 48, platform::kGsRegTrxreg, uint64_t(16) | uint64_t(16) << 32);
    // The flush makes the GS drop cached texels, so drawing does not use what lay at this address
    // before.
    if (flush) {
        platform::WriteU64LE(q + 64, uint64_t(kDmaTagEnd | 2));
        gsword::PutAdTag(q + 80, 1);
        gsword::PutAd(q + 96, platform::kGsRegTexflush, 0);
    } else {
        platform::WriteU64LE(q + 64, uint64_t(kDmaTagEnd));
    }
    return DmaAddress(m_upload);
}

namespace {

struct PageSize {
    uint32_t width, height;
};

// Pixels of a page by GS format.
PageSize PageOf(int psm) {
    switch (psm) {
    case 2: case 10: case 50: case 58: return {64, 64};
    case 19: return {128, 64};
    case 20: return {128, 128};
    default: return {64, 32};
    }
}

uint32_t RoundUp(uint32_t v, uint32_t to) { return (v + to - 1) / to * to; }

}  // namespace

// Both sides are rounded up to whole pages. A 4-bit image of 320 x 240 takes 384 x 256 pixels, or
// 49,152 bytes: six pages of 8192.
uint32_t IPURGBBlockImage::VramBytes() const {
    const PageSize page = PageOf(m_pixelFormat);
    const uint64_t pixels = uint64_t(RoundUp(uint32_t(m_widthBlocks) * 16, page.width)) *
                            RoundUp(uint32_t(m_heightBlocks) * 16, page.height);
    return uint32_t(pixels * GsTwiceBytesPerPixel(uint8_t(m_pixelFormat)) / 2);
}

uint32_t IPURGBBlockImage::PlaceAt(uint32_t address, uint32_t paletteAddress) {
    m_imageAddress = address;
    m_paletteAddress = paletteAddress;
    if (address == kIpuImageNotResident) return 0;
    return BuildUpload(true, address, uint32_t(m_widthBlocks) * 16);
}

void IPURGBBlockImage::Evict() { m_imageAddress = m_paletteAddress = kIpuImageNotResident; }

uint32_t IPURGBBlockImage::AllocateVram(uint32_t& cursor, uint32_t limit) {
    return AllocateVramAtPalette(cursor, limit, kIpuImageNotResident);
}

uint32_t IPURGBBlockImage::AllocateVramAtPalette(uint32_t& cursor, uint32_t limit, uint32_t paletteAddress) {
    const uint64_t address = RoundUp(cursor, 8192);
    const uint64_t end = address + VramBytes();
    // The cursor moves on even when the image does not fit.
    cursor = uint32_t(end > 0xFFFFFFFFu ? 0xFFFFFFFFu : end);
    if (end > limit) {
        Evict();
        return 0;
    }
    return PlaceAt(uint32_t(address), paletteAddress);
}

uint32_t IPURGBBlockImage::AllocateVramWithPalette(uint32_t& cursor, uint32_t limit, uint32_t& paletteCursor,
                                                   uint32_t paletteLimit) {
    // Palettes start on 256-byte bounds but use 32 bytes: a cursor of 300 gives address 512 and a
    // new cursor of 544. Without room for the palette the image is still placed, its palette
    // marked not resident.
    const uint32_t palette = RoundUp(paletteCursor, 256);
    paletteCursor = palette + 32;
    return AllocateVramAtPalette(cursor, limit, paletteCursor > paletteLimit ? kIpuImageNotResident : palette);
}

// With a cursor of 32768 and two pages, the span ends at 49152. A start of 40960 falls inside it,
// so the image moves there and ends at 57344; if that passes the limit, it goes to the base
// instead. The pages asked for must cover VramBytes().
uint32_t IPURGBBlockImage::PlaceInPage(PageAllocator& a, uint32_t pages) {
    const uint32_t bytes = pages * 8192;
    const uint32_t cursor = RoundUp(a.cursor, 8192);
    uint32_t end = cursor + bytes;
    const uint32_t start = RoundUp(a.start, 8192);
    if (start > cursor && start < end) end = start + bytes;
    if (end > a.limit) end = RoundUp(a.base, 8192) + bytes;
    a.cursor = end;
    return PlaceAt(end - bytes, kIpuImageNotResident);
}

IPURGBBlockImage::~IPURGBBlockImage() {
    if (m_ownsPixels) Free(m_pixels);
    Free(m_blockChain);
}
