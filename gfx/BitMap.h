#pragma once
// Bitmaps: images in main memory from which textures are made, with their
// pixel format in the graphics chip's numbering, their colour table (CLUT)
// when indexed, optional mip levels and two ready-made DMA packets that copy
// the texels and the CLUT into video memory.
//
// ".pim" images (little-endian):
//   0  4  not read
//   4  1  texel format code: 1 PSMCT24, 2 PSMCT16, 3 PSMT8, 4 PSMT4, else PSMCT32
//   5  1  CLUT format code: 1 16-bit entries, else 32-bit entries
//   6  2  width            8  2  height
//   10 1  translucency flags (1 opaque, 2 semi-transparent, 4 transparent texels)
//   11 1  mip levels below the top
//   12 1  alpha-expansion flags (bit 1 AEM)   13 1 TA0   14 1 TA1
//   15 1  CLUT count (88 reads as 0 and is written back as 0)
//   16 .. indexed: the CLUT (eight of them for a 128 x 128 image with count
//         8), then the texels of every level, each level starting on a
//         quadword; direct colour: the texels.
// 8-bit CLUTs are stored in linear order and kept in memory in the chip's
// CSM1 order. Texels and CLUT are used in place: the image must outlive the
// bitmap unless the bitmap owns it.
#include <cstdint>

class RleBitmap;
class ActPalette;

// Pixel-format tables, indexed by the format byte.
extern const uint8_t gMemNibbleSizeArray[64];
extern const uint8_t gVramNibbleSizeArray[64];
extern const uint8_t gVramClutDimensionsInPixelsArray[64][2];
// The format's name, or null for a format without one.
const char* GetPixelFormatName(unsigned char format);

enum PixelFormat : uint8_t {
    kPsmCt32 = 0, kPsmCt24 = 1, kPsmCt16 = 2, kPsmCt16s = 10, kPsmT8 = 19, kPsmT4 = 20,
    kPsmT8h = 27, kPsmT4hl = 36, kPsmT4hh = 44,
};
constexpr uint8_t kNoClut = 255;
constexpr uint32_t kNotResident = 0xfbadff00u;
constexpr uint32_t kPimHeaderBytes = 16;
// Mip levels a texture register can name below the top level.
constexpr uint32_t kMaxMipLevels = 6;

// A walk over a CLUT's entries in its own format.
class ClutCursor {
public:
    explicit ClutCursor(void* entry) : m_entry(static_cast<uint8_t*>(entry)) {}
    virtual ~ClutCursor() = default;
    virtual void Next() = 0;
    virtual void Prev() = 0;
    virtual bool IsBlack() const = 0;
    virtual void Set(uint8_t r, uint8_t g, uint8_t b) = 0;

protected:
    uint8_t* m_entry;
};

// 32-bit entries r, g, b, a: Set writes alpha 128.
class ClutCursor32 : public ClutCursor {
public:
    using ClutCursor::ClutCursor;
    void Next() override { m_entry += 4; }
    void Prev() override { m_entry -= 4; }
    bool IsBlack() const override { return m_entry[0] == 0 && m_entry[1] == 0 && m_entry[2] == 0; }
    void Set(uint8_t r, uint8_t g, uint8_t b) override;
};

// 24-bit colours in 32-bit entries: Set keeps the alpha.
class ClutCursor24 : public ClutCursor32 {
public:
    using ClutCursor32::ClutCursor32;
    void Set(uint8_t r, uint8_t g, uint8_t b) override;
};

// 16-bit entries: r in bits 0-4, g 5-9, b 10-14; Set keeps bit 15.
class ClutCursor16 : public ClutCursor {
public:
    using ClutCursor::ClutCursor;
    void Next() override { m_entry += 2; }
    void Prev() override { m_entry -= 2; }
    bool IsBlack() const override;
    void Set(uint8_t r, uint8_t g, uint8_t b) override;
};

class BitMap {
public:
    // A bump allocator of video memory: next free byte address, base, limit.
    struct VramAllocator {
        uint32_t next = 0;
        uint32_t base = 0;
        uint32_t limit = 0;
        uint32_t mark = 0;
    };

    explicit BitMap(bool ownsFileImage = false);
    ~BitMap();
    BitMap(const BitMap&) = delete;
    BitMap& operator=(const BitMap&) = delete;

    // Loads the named ".pim" from the disc and sets the bitmap from it (the
    // bitmap then owns the image). A missing, truncated or corrupt image
    // stops the program with a message naming the file.
    void InitPim(const char* name);
    // The same from an image in memory of `size` bytes (a chunk's data);
    // `name` names it in messages. The image must be quadword-aligned.
    void InitPim(void* image, uint32_t size, const char* name);

    // Texels for every level and, when indexed, a CLUT, owned by the bitmap.
    void AllocateTextureData();
    void DeallocateTextureData();
    // Releases what the bitmap holds; returns kNotResident.
    uint32_t FreeDeepData();

    void SetClutInfo(uint32_t* clut, bool owned);
    void SetTexelInfo(uint8_t* texels, bool owned);
    void ClearTexels();

    // The CSM1 swap of an 8-bit CLUT: in each group of 32 entries, entries
    // 8-15 and 16-23 change places. Its own inverse; nothing for other formats.
    void CorrectIdtex8Csm1Cluts();

    // Makes `levels` mip levels below the top (32-bit, 16-bit and 8-bit
    // images); the bitmap then owns one block holding every level.
    void GenerateMipmaps(int levels);

    void AllocClutVram(VramAllocator& allocator);

    // Shares the template's texels (which must outlive this bitmap) and takes
    // its own copy of the template's CLUT.
    void MakeClutVariant(const BitMap& templ);

    // Takes a copy of the source's header and of its texels (every level),
    // sharing its CLUT, which must outlive this bitmap.
    void DeepCopy(const BitMap& src);
    // Size, formats, flags, sizes and pointers of the source; the copy owns
    // none of the source's memory.
    void CopyHeader(const BitMap& src);
    // Copies texel size (top level) or CLUT size bytes into the bitmap's memory.
    void TexelInfoOverwrite(const uint8_t* src);
    void ClutInfoOverwrite(const uint8_t* src);

    // From an uncompressed BMP: 4 and 8 bits give PSMT4 and PSMT8 with a
    // 32-bit CLUT, 24 and 32 bits direct colour. Without `allocate` it
    // writes into the memory it has (refused when that is not the size the
    // picture needs). False, changing nothing, for a picture without data
    // or a compressed one.
    bool InitFromRleBitmap(const RleBitmap& bmp, bool allocate);

    // Mode 0 mirrors each row's left half onto its right half, mode 1 the
    // right onto the left: PSMT8, and PSMT4 of even width. 1, or 0 refused.
    int MirrorHalf(int mode);

    // Writes the palette's colours over the CLUT from entry 0 (the second
    // form keeps an entry where the new colour is black). 1, or 0 when the
    // bitmap has no CLUT, is not 8- or 4-bit or the palette is too long.
    int ApplyPalette(const ActPalette& palette);
    int ApplyPaletteSkipBlack(const ActPalette& palette);

    // Puts the source's used colours in front of this CLUT's (PSMT8 and
    // PSMT4, both CLUTs in linear order) and raises every texel by their
    // count. 0 when the two counts do not fit the CLUT together.
    int MergeCluts(const BitMap& src);
    // Lays the source over this bitmap: its pixels replace this bitmap's
    // except where they are black (direct colour) or where they use one of
    // this CLUT's black entries (indexed). 0 when formats or sizes differ,
    // or, without merging, when the colour counts of indexed images differ.
    int Overlay(const BitMap& src, bool mergeCluts);
    void OverlayIndexed(const BitMap& src);
    void OverlayDirect(const BitMap& src);

    void RebuildUploadPackets();
    void BuildTexelUploadPacket();
    void BuildClutUploadPacket();
    void FreeUploadPackets();

    // Byte offset of a level's texels from the top level's.
    uint32_t LevelOffset(uint32_t level) const;
    uint32_t LevelBytes(uint32_t level) const;
    uint32_t HasClut() const { return m_clut != nullptr; }

    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint8_t m_alphaFlags = 2;
    uint8_t m_ta0 = 128;
    uint8_t m_ta1 = 28;
    uint8_t m_translucency = 1;
    uint32_t m_vramTexelAddress = kNotResident;
    uint32_t m_vramClutAddress = kNotResident;
    uint8_t m_pixelFormat = 0;
    uint8_t m_clutFormat = 0;
    uint8_t m_mipLevels = 0;
    uint8_t m_clutCopy = 0;
    uint8_t m_texelCopy = 0;
    uint32_t m_clutSize = 0;
    uint32_t m_texelSize = 0;
    uint32_t m_colourCount = 0;
    uint32_t m_texelsOwned = 1;
    uint32_t m_clutOwned = 1;
    uint32_t m_source = 1;
    uint8_t* m_texels = nullptr;
    uint32_t* m_clut = nullptr;
    uint8_t* m_fileImage = nullptr;
    bool m_ownsFileImage = false;
    bool m_loadedImage = false;  // InitPim read the image itself and frees it

    // CLUT upload packet: 8 quadwords (null when there is no CLUT).
    uint8_t* m_clutPacket = nullptr;
    // Texel upload packet: one run of tags per level.
    uint8_t* m_texelPacket = nullptr;
    uint32_t m_texelPacketQuadwords = 0;
    // Each level's BITBLTBUF data word in the texel packet; the CLUT's.
    uint8_t* m_levelBitbltbuf[kMaxMipLevels + 1] = {};
    uint8_t* m_clutBitbltbuf = nullptr;

    static constexpr uint32_t kClutPacketQuadwords = 8;

private:
    void SetFromPim(uint8_t* image, uint32_t size, const char* name);
    void SetSizes();
    void FreeBlock(void*& p, bool owned);
};
