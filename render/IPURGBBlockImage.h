#pragma once
// A picture as the image-processing unit makes it: 16 x 16-pixel blocks in
// raster order, each block's pixels contiguous, in main memory; with the
// ready flag that a decode sets when its last block has arrived.
#include <cstdint>

constexpr uint32_t kIpuImageNotResident = 0xfbadff00u;

class IPURGBBlockImage {
public:
    // Width and height in pixels (cut to whole blocks); pixels of the block
    // layout, or null to own a fresh buffer.
    IPURGBBlockImage(int width, int height, int pixelFormat, uint8_t* pixels = nullptr);
    ~IPURGBBlockImage();
    IPURGBBlockImage(const IPURGBBlockImage&) = delete;
    IPURGBBlockImage& operator=(const IPURGBBlockImage&) = delete;

    // The block chain: for every block a GIF tag writing TRXPOS (x0 + 16c,
    // y0 + 16r) and TRXDIR, an IMAGE tag and a reference to the block's
    // pixels; a return at the end. Made at (0, 0) with the image.
    void BuildBlockChain(int x0, int y0);
    // The upload set-up: a call of the block chain after BITBLTBUF (the
    // destination at gsByteAddress, bufferWidth pixels wide, the image's
    // format) and TRXREG 16 x 16; with flush, TEXFLUSH after it. Answers its
    // DMA address, for the GIF channel.
    uint32_t BuildUpload(bool flush, uint32_t gsByteAddress, uint32_t bufferWidth);

    uint32_t DataBytes() const { return uint32_t(m_widthBlocks) * uint32_t(m_heightBlocks) * m_blockBytes; }

    // Video-memory placement. Each answers the DMA address of the upload
    // (BuildUpload with a flush at the new place), or 0 when the image is
    // left not resident (0xfbadff00) because it does not fit.
    //   AllocateVram: at the cursor rounded up to a page (8,192 bytes); the
    //     cursor moves past the image's whole pages in its format; past
    //     `limit` the image does not fit.
    //   AllocateVramWithPalette: also the colour table at the palette
    //     cursor rounded up to 256, which moves on by 32.
    //   AllocateVramAtPalette: the colour table at the given address.
    //   PlaceInPage: `pages` pages at the page allocator's cursor, skipping
    //     over its start mark and wrapping to its base past its limit.
    //   PlaceAt: at the given addresses.
    uint32_t AllocateVram(uint32_t& cursor, uint32_t limit);
    uint32_t AllocateVramWithPalette(uint32_t& cursor, uint32_t limit, uint32_t& paletteCursor,
                                     uint32_t paletteLimit);
    uint32_t AllocateVramAtPalette(uint32_t& cursor, uint32_t limit, uint32_t paletteAddress);
    struct PageAllocator {
        uint32_t cursor = 0;
        uint32_t start = 0;
        uint32_t limit = 0;
        uint32_t base = 0;
    };
    uint32_t PlaceInPage(PageAllocator& allocator, uint32_t pages);
    uint32_t PlaceAt(uint32_t address, uint32_t paletteAddress);
    // Not resident any more.
    void Evict();
    bool Resident() const { return m_imageAddress != kIpuImageNotResident; }
    // Pixels the image covers in video memory: its size rounded up to whole
    // pages of its format, in bytes.
    uint32_t VramBytes() const;

    // Set to 1 by the decode that fills the pixels; the owner clears it.
    volatile int32_t m_ready = 0;
    int32_t m_ownsPixels = 0;
    uint8_t* m_pixels = nullptr;
    int m_pixelFormat = 0;
    int m_widthBlocks = 0;
    int m_heightBlocks = 0;
    // 1024 (32-bit), 512 (16-bit), 128 (4-bit indexed); 0 for other formats.
    uint32_t m_blockBytes = 0;
    // The 4-bit kind's colour table: 16 colours of 16 bits.
    alignas(16) uint8_t m_colourTable[32] = {};
    uint32_t m_paletteAddress = 0xfbadff00u;
    uint32_t m_imageAddress = 0xfbadff00u;
    // width x height x 6 + 1 quadwords, owned.
    uint8_t* m_blockChain = nullptr;
    alignas(16) uint8_t m_upload[7 * 16] = {};
};

// Bytes of a block by pixel format (0 for formats the unit does not make).
uint32_t IpuBlockBytes(int pixelFormat);
