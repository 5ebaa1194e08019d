/*
 * Holds a texture in main memory and keeps ready-made DMA packets that send its texels and CLUT to
 * the GS. A bitmap is filled from a PIM image, a BMP picture, another bitmap or a fresh
 * allocation; SetSizes then derives the byte sizes, and the packets are built last because they
 * store the addresses and sizes of the data. Whatever moves the texels or CLUT, or changes the
 * level count, must therefore rebuild them. Ownership and copy flags decide which blocks are
 * freed, since texels and CLUT may be own blocks, parts of a file image or views of another
 * bitmap. The editing methods change pixel data in place, so the packets stay valid.
 */
#include "gfx/BitMap.h"

#include <cstring>
#include <new>

#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "gfx/RleBitmap.h"
#include "platform/ByteOrder.h"

namespace {

constexpr uint32_t kMaxImageQuadwords = 32767;  // the GIF tag's NLOOP
constexpr uint32_t kMaxTexelBytes = 64u << 20;
constexpr unsigned char kDeferFrames = 2;

// GIF tag words: NLOOP bits 0-14, FLG bits 58-59, NREG bits 60-63.
constexpr uint64_t kGifPackedAd = (uint64_t(1) << 60);  // PACKED, one register
constexpr uint64_t kGifImage = (uint64_t(2) << 58);
constexpr uint64_t kRegAd = 0xE;
constexpr uint64_t kRegBitbltbuf = 0x50, kRegTrxpos = 0x51, kRegTrxreg = 0x52, kRegTrxdir = 0x53;

// Appends quadwords at a moving position without checking for the end of the buffer, so the
// builders must size the packet exactly beforehand.
struct PacketWriter {
    uint8_t* at;
    void Quad(uint64_t lo, uint64_t hi) {
        platform::WriteU64LE(at, lo);
        platform::WriteU64LE(at + 8, hi);
        at += 16;
    }
    // The tag id and quadword count share the low 32 bits and the address takes the high 32; the
    // second half of the quadword stays zero.
    void Tag(uint32_t id, uint32_t qwc, uint32_t address) { Quad(uint64_t(id | qwc) | (uint64_t(address) << 32), 0); }
};

// The transfer set-up of one rectangle: cnt tag, PACKED A+D tag and four
// registers, then the first IMAGE tag when there is data. Returns where the
// BITBLTBUF data word was written.
uint8_t* WriteTransferHead(PacketWriter& w, uint32_t width, uint32_t height, uint32_t firstChunkQuadwords) {
    const bool data = firstChunkQuadwords > 0;
    // The count covers what follows the tag: one PACKED tag and four registers make 5, and the
    // IMAGE tag makes 6. With the cnt tag itself the head takes 6 or 7 quadwords, numbers that
    // BuildTexelUploadPacket relies on.
    w.Tag(kDmaTagCnt, data ? 6 : 5, 0);
    w.Quad(4 | kGifPackedAd, kRegAd);
    // Taken before the next write, so it points at the data half of the BITBLTBUF quadword. That
    // word is written as zero, and the builders keep the pointer so the word can still be reached
    // inside the finished packet.
    uint8_t* bitbltbuf = w.at;
    w.Quad(0, kRegBitbltbuf);
    w.Quad(0, kRegTrxpos);
    w.Quad(uint64_t(width) | (uint64_t(height) << 32), kRegTrxreg);
    w.Quad(0, kRegTrxdir);
    if (data) w.Quad(firstChunkQuadwords | kGifImage, 0);
    return bitbltbuf;
}

// The data of one rectangle in chunks: a ref tag per chunk, and before every
// chunk after the first a one-quadword cnt carrying its IMAGE tag.
void WriteTransferData(PacketWriter& w, const uint8_t* data, uint32_t quadwords) {
    bool first = true;
    while (quadwords > 0) {
        // NLOOP has 15 bits, so a larger transfer must be split. A 512 x 512 32-bit image is 65536
        // quadwords and goes out as 32767, 32767 and 2.
        const uint32_t n = quadwords < kMaxImageQuadwords ? quadwords : kMaxImageQuadwords;
        if (!first) {
            w.Tag(kDmaTagCnt, 1, 0);
            w.Quad(n | kGifImage, 0);
        }
        // The ref tag holds only the address of the texels or CLUT, not a copy. The block must
        // stay where it is for as long as the packet is in use.
        w.Tag(kDmaTagRef, n, DmaAddress(data));
        data += n * 16;
        quadwords -= n;
        first = false;
    }
}

// Rounds up, and gives 0 for 0 quadwords; 65536 quadwords give 3.
uint32_t Chunks(uint32_t quadwords) { return (quadwords + kMaxImageQuadwords - 1) / kMaxImageQuadwords; }
uint32_t RoundQuad(uint32_t bytes) { return (bytes + 15) & ~15u; }

bool Indexed(uint8_t format) {
    return format == kPsmT8 || format == kPsmT4 || format == kPsmT8h || format == kPsmT4hl || format == kPsmT4hh;
}

// Used for texels and CLUTs, not for packets. A request for zero bytes still gets a 16-byte block,
// and each block is registered with the global heap for a deferred free of kDeferFrames.
void* AllocData(uint32_t alignment, uint32_t bytes) {
    void* p = MallocAligned(alignment, bytes == 0 ? 16 : bytes);
    CMemPoolGlobal::globalHeap.SetDeferredFree(p, kDeferFrames);
    return p;
}

}  // namespace

// Size of a texel in main memory by pixel format number, in nibbles so that 4-bit formats stay
// whole numbers. Callers multiply by the texel count first and halve afterwards. Zero marks a
// number that is no known format.
const uint8_t gMemNibbleSizeArray[64] = {
    8, 6, 4, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0,
    0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 8, 6, 4, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0};
// The same for video memory, where 24-bit texels and the T8H, T4HL and T4HH formats take up a full
// 32-bit word, hence 8 where the table above has 6, 2 or 1.
const uint8_t gVramNibbleSizeArray[64] = {
    8, 8, 4, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0,
    0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 8, 8, 4, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0};
// Width and height of the CLUT each indexed format needs: 16 x 16 for 256 entries, 8 x 2 for 16.
// Other formats have 0 x 0, which makes any size computed from them zero.
const uint8_t gVramClutDimensionsInPixelsArray[64][2] = {
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {16, 16}, {8, 2}, {}, {}, {},
    {}, {}, {}, {16, 16}, {}, {}, {}, {}, {}, {}, {}, {}, {8, 2}, {}, {}, {}, {}, {}, {}, {}, {8, 2}};

// Returns null for a number that is not listed, so the result has to be tested before it is
// printed.
const char* GetPixelFormatName(unsigned char format) {
    switch (format) {
    case 0: return "QOB_GS_PSMCT32";
    case 1: return "QOB_GS_PSMCT24";
    case 2: return "QOB_GS_PSMCT16";
    case 10: return "QOB_GS_PSMCT16S";
    case 19: return "QOB_GS_PSMT8";
    case 20: return "QOB_GS_PSMT4";
    case 27: return "QOB_GS_PSMT8H";
    case 36: return "QOB_GS_PSMT4HL";
    case 44: return "QOB_GS_PSMT4HH";
    case 48: return "QOB_GS_PSMZ32";
    case 49: return "QOB_GS_PSMZ24";
    case 50: return "QOB_GS_PSMZ16";
    case 58: return "QOB_GS_PSMZ16S";
    default: return nullptr;
    }
}

// The flag says whether an image handed in by pointer is to be freed with the bitmap. Images
// loaded by name are freed in any case, through m_loadedImage.
BitMap::BitMap(bool ownsFileImage) : m_ownsFileImage(ownsFileImage) {}

BitMap::~BitMap() { FreeDeepData(); }

// Must run after each change of width, height or format, because allocation, level offsets and
// packets all use its results. A 64 x 32 4-bit texture has 2048 texels of one nibble, so 1024
// bytes; its 32-bit CLUT has 8 x 2 entries of 8 nibbles, so 64 bytes.
void BitMap::SetSizes() {
    const uint8_t f = m_pixelFormat & 63;
    m_texelSize = uint32_t(m_width) * m_height * gMemNibbleSizeArray[f] / 2;
    if (!Indexed(m_pixelFormat) || m_clutFormat == kNoClut) {
        m_clutSize = 0;
        return;
    }
    m_clutSize = uint32_t(gVramClutDimensionsInPixelsArray[f][0]) * gVramClutDimensionsInPixelsArray[f][1] *
                 gMemNibbleSizeArray[m_clutFormat & 63] / 2;
}

// Each level halves both sides and so takes a quarter of the bytes. With odd sides this can exceed
// what the level's texels need, but it is never less, since the halved sides are rounded down.
uint32_t BitMap::LevelBytes(uint32_t level) const { return m_texelSize >> (2 * level); }

// Levels lie one after another, each padded to a quadword because DMA counts in quadwords. A 16 x
// 16 4-bit texture has levels of 128, 32 and 8 bytes, so level 3 starts at 128 + 32 + 16 = 176.
uint32_t BitMap::LevelOffset(uint32_t level) const {
    uint32_t offset = 0;
    for (uint32_t k = 0; k < level; ++k) offset += RoundQuad(LevelBytes(k));
    return offset;
}

void BitMap::InitPim(const char* name) {
    FreeDeepData();
    // The file layer stops the program itself when the file is missing.
    int size = 0;
    uint8_t* image = static_cast<uint8_t*>(LoadFile_func(nullptr, name, &size));
    // Set after FreeDeepData, which can clear it while releasing the old image. It makes
    // DeallocateTextureData free this buffer even when the bitmap was constructed as not owning
    // its image.
    m_loadedImage = true;
    SetFromPim(image, static_cast<uint32_t>(size), name);
}

// The bitmap points into the caller's buffer rather than copying it, so the buffer must outlive
// the bitmap's use of it. Whether it is freed here depends on the constructor's flag.
void BitMap::InitPim(void* image, uint32_t size, const char* name) {
    FreeDeepData();
    SetFromPim(static_cast<uint8_t*>(image), size, name);
}

// Reads the header, checks that the buffer holds all the data the header promises, then points
// m_clut and m_texels into it. The CLUTs are reordered in place, so the buffer must be writable,
// and a second pass over the same buffer would undo the reordering.
void BitMap::SetFromPim(uint8_t* image, uint32_t size, const char* name) {
    if (size < kPimHeaderBytes) FatalErrorf("Image %s is truncated: %u bytes, less than its header", name, size);
    // The ref tags point straight into the image, and DMA source addresses have to be quadword
    // aligned.
    if (reinterpret_cast<uintptr_t>(image) & 15) FatalErrorf("Image %s does not start on a quadword", name);

    static const uint8_t kFormats[5] = {kPsmCt32, kPsmCt24, kPsmCt16, kPsmT8, kPsmT4};
    const uint8_t code = image[4];
    const uint16_t width = platform::ReadU16LE(image + 6), height = platform::ReadU16LE(image + 8);
    const uint8_t levels = image[11];
    // Level 0 comes on top of the count, so a count of 4 means five images. The smallest must
    // still have a texel on each side: 64 x 16 allows 4 levels, as 16 >> 4 is 1, but not 5.
    if (width == 0 || height == 0 || levels > kMaxMipLevels || (width >> levels) == 0 || (height >> levels) == 0)
        FatalErrorf("Image %s is corrupt: %u x %u with %u mip levels", name, width, height, levels);

    m_width = width;
    m_height = height;
    // An unknown format code is read as 32-bit colour rather than rejected; the size check below
    // then works with that format.
    m_pixelFormat = code < 5 ? kFormats[code] : uint8_t(kPsmCt32);
    m_clutFormat = image[5] == 1 ? kPsmCt16 : kPsmCt32;
    m_mipLevels = levels;
    m_translucency = image[10];
    m_alphaFlags = image[12];
    m_ta0 = image[13];
    m_ta1 = image[14];
    SetSizes();
    // The limit is compared with the number of texels. At 2^26 texels of up to 8 nibbles, the
    // product in SetSizes reaches 2^29 and cannot wrap in 32 bits, so the sizes used from here on
    // are true.
    if (uint64_t(width) * height > kMaxTexelBytes) FatalErrorf("Image %s is corrupt: %u x %u", name, width, height);

    const bool indexed = Indexed(m_pixelFormat);
    uint32_t cluts = 0;
    // Eight CLUTs are accepted only for a 128 x 128 image. With 32-bit entries and 8-bit texels
    // that means 8 x 1024 bytes of CLUT before 16384 bytes of texels.
    if (indexed) cluts = (image[15] == 8 && width == 128 && height == 128) ? 8 : 1;
    // The upload packet sends every level padded to a quadword, the last one
    // too: the image must hold what the packet will send.
    const uint64_t needed =
        kPimHeaderBytes + uint64_t(cluts) * m_clutSize + LevelOffset(levels) + RoundQuad(LevelBytes(levels));
    if (needed > size)
        FatalErrorf("Image %s is truncated: %u bytes where its header needs %llu", name, size,
                    static_cast<unsigned long long>(needed));

    m_fileImage = image;
    m_texelsOwned = m_clutOwned = 0;
    uint8_t* data = image + kPimHeaderBytes;
    m_clut = nullptr;
    if (indexed) {
        if (image[15] == 88) image[15] = 0;
        for (uint32_t i = 0; i < cluts; ++i) {
            // The reordering works on m_clut, so the member serves as a moving pointer here and is
            // set back to the first CLUT after the loop. At the end of the loop, data has reached
            // the texels.
            m_clut = reinterpret_cast<uint32_t*>(data);
            CorrectIdtex8Csm1Cluts();
            data += m_clutSize;
        }
        m_clut = reinterpret_cast<uint32_t*>(image + kPimHeaderBytes);
    }
    m_texels = data;
    m_source = 1;
    RebuildUploadPackets();
}

// Swaps entries 8-15 with 16-23 in every group of 32, which turns a linear 256-entry CLUT into the
// GS's CSM1 storage order. Entry 8 trades places with 16, and 40 with 48. Running it twice
// restores the start, so the same call converts both ways, and callers must know which order the
// CLUT is in. Other formats are left alone.
void BitMap::CorrectIdtex8Csm1Cluts() {
    if ((m_pixelFormat != kPsmT8 && m_pixelFormat != kPsmT8h) || m_clut == nullptr) return;
    const uint32_t entry = m_clutFormat == kPsmCt16 ? 2 : 4;
    uint8_t* clut = reinterpret_cast<uint8_t*>(m_clut);
    uint8_t run[8 * 4];
    for (uint32_t group = 0; group < 256; group += 32) {
        uint8_t* a = clut + (group + 8) * entry;
        uint8_t* b = clut + (group + 16) * entry;
        std::memcpy(run, a, 8 * entry);
        std::memmove(a, b, 8 * entry);
        std::memcpy(b, run, 8 * entry);
    }
}

// Clears the pointer it is given even when the block is not owned. Callers here pass a local copy,
// so they still have to clear the member themselves.
void BitMap::FreeBlock(void*& p, bool owned) {
    if (owned && p != nullptr) Free(p);
    p = nullptr;
}

// Width, height, formats and level count must be set beforehand, since the sizes come from them.
// The new texels and CLUT are not initialised.
void BitMap::AllocateTextureData() {
    DeallocateTextureData();
    SetSizes();
    m_texels = static_cast<uint8_t*>(AllocData(64, LevelOffset(m_mipLevels) + RoundQuad(LevelBytes(m_mipLevels))));
    m_texelsOwned = 1;
    if (Indexed(m_pixelFormat) && m_clutSize > 0) {
        m_clut = static_cast<uint32_t*>(AllocData(64, m_clutSize));
        m_clutOwned = 1;
    }
    RebuildUploadPackets();
}

// Frees texels, CLUT and file image each by its own flag. Texels inside a file image have no
// ownership flag set, so they go only with the image and are not freed twice.
void BitMap::DeallocateTextureData() {
    m_vramTexelAddress = m_vramClutAddress = kNotResident;
    // Texels or a CLUT the bitmap made itself (mip levels of a loaded image,
    // for one) lie outside the file image and are freed on their own.
    void* texels = m_texels;
    void* clut = m_clut;
    FreeBlock(texels, m_texelsOwned);
    FreeBlock(clut, m_clutOwned);
    if (m_fileImage != nullptr) {
        void* image = m_fileImage;
        FreeBlock(image, m_ownsFileImage || m_loadedImage);
    }
    m_loadedImage = false;
    m_texels = nullptr;
    m_clut = nullptr;
    m_fileImage = nullptr;
    FreeUploadPackets();
}

// Releases what this bitmap holds and empties it. A CLUT variant frees only its CLUT and a deep
// copy only its texels, because the other block is borrowed from the source bitmap; any other
// bitmap goes by its ownership flags. The copy flags must be cleared afterwards, or the next call
// would take the wrong branch.
uint32_t BitMap::FreeDeepData() {
    if (m_clutCopy) {
        void* clut = m_clut;
        FreeBlock(clut, true);
    } else if (m_texelCopy) {
        void* texels = m_texels;
        FreeBlock(texels, true);
    } else {
        DeallocateTextureData();
    }
    FreeUploadPackets();
    m_texels = nullptr;
    m_clut = nullptr;
    m_fileImage = nullptr;
    m_vramTexelAddress = m_vramClutAddress = kNotResident;
    m_mipLevels = 0;
    m_clutCopy = m_texelCopy = 0;
    return kNotResident;
}

// The previous CLUT is not freed and m_clutSize is not changed, so the new block must hold at
// least that many bytes in the current CLUT format.
void BitMap::SetClutInfo(uint32_t* clut, bool owned) {
    m_clut = clut;
    m_clutOwned = owned;
    BuildClutUploadPacket();
}

// As with the CLUT, the old block is left to the caller. The new one must hold each level padded
// to a quadword, because the packet built here covers them all.
void BitMap::SetTexelInfo(uint8_t* texels, bool owned) {
    m_texels = texels;
    m_texelsOwned = owned;
    BuildTexelUploadPacket();
}

// Clears the top level only; smaller levels keep their contents.
void BitMap::ClearTexels() {
    if (m_texels != nullptr) std::memset(m_texels, 0, m_texelSize);
}

// Moves the texels into a new block with room for all levels and fills each smaller level. Only
// 32-bit, 16-bit and 8-bit indexed textures are handled; for others just the packets are rebuilt.
// The count is lowered until both sides keep a texel: asked for 5 levels, a 64 x 8 texture gets 3.
void BitMap::GenerateMipmaps(int levels) {
    if (levels < 0 || levels > int(kMaxMipLevels) || m_texels == nullptr) return;
    const uint8_t f = m_pixelFormat;
    if (f != kPsmCt32 && f != kPsmCt16 && f != kPsmT8) {
        RebuildUploadPackets();
        return;
    }
    while (levels > 0 && ((m_width >> levels) == 0 || (m_height >> levels) == 0)) --levels;
    // LevelOffset and LevelBytes do not depend on the count, but the packets do, so it is stored
    // before they are rebuilt.
    m_mipLevels = static_cast<uint8_t>(levels);
    uint8_t* block = static_cast<uint8_t*>(AllocData(128, LevelOffset(m_mipLevels) + RoundQuad(LevelBytes(m_mipLevels))));
    std::memcpy(block, m_texels, m_texelSize);
    const uint32_t bytesPerTexel = gMemNibbleSizeArray[f] / 2;
    for (int k = 0; k < levels; ++k) {
        const uint32_t w = m_width >> k, h = m_height >> k;
        // Each level is made from the one above it, already finished in the same block.
        const uint8_t* src = block + LevelOffset(k);
        uint8_t* dst = block + LevelOffset(k + 1);
        for (uint32_t y = 0; y < (h >> 1); ++y) {
            for (uint32_t x = 0; x < (w >> 1); ++x) {
                const uint8_t* q[4] = {src + ((2 * y) * w + 2 * x) * bytesPerTexel,
                                       src + ((2 * y) * w + 2 * x + 1) * bytesPerTexel,
                                       src + ((2 * y + 1) * w + 2 * x) * bytesPerTexel,
                                       src + ((2 * y + 1) * w + 2 * x + 1) * bytesPerTexel};
                uint8_t* out = dst + ((y * (w >> 1)) + x) * bytesPerTexel;
                if (f == kPsmCt32) {
                    // The average is rounded down: 255, 255, 255 and 254 sum to 1019 and give 254.
                    for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((q[0][c] + q[1][c] + q[2][c] + q[3][c]) >> 2);
                } else if (f == kPsmCt16) {
                    uint32_t v[4], r = 0;
                    for (int i = 0; i < 4; ++i) v[i] = platform::ReadU16LE(q[i]);
                    // The three 5-bit channels are summed apart so that no carry runs from one
                    // into the next. Four times 31 is 124, which comes back to 31 after the shift.
                    for (int s = 0; s < 15; s += 5) {
                        uint32_t sum = 0;
                        for (int i = 0; i < 4; ++i) sum += (v[i] >> s) & 0x1F;
                        r |= (sum >> 2) << s;
                    }
                    // The top bit survives only if all four source texels have it.
                    if (v[0] & v[1] & v[2] & v[3] & 0x8000) r |= 0x8000;
                    platform::WriteU16LE(out, static_cast<uint16_t>(r));
                } else {
                    // 8-bit: point samples of the top level at steps of 2^(k+1).
                    const uint32_t step = 1u << (k + 1);
                    *out = m_texels[(y * step) * m_width + x * step];
                }
            }
        }
    }
    void* old = m_texels;
    // Freed only now because the 8-bit case reads the old top level throughout the loop. Texels
    // that lie in a file image are not owned and stay until the image goes.
    FreeBlock(old, m_texelsOwned);
    m_texels = block;
    m_texelsOwned = 1;
    RebuildUploadPackets();
}

// Makes a bitmap that shares the texels of t but has its own copy of the CLUT, so colours can
// differ while the texels are stored once. The bitmap t must keep its texels for as long as this
// one uses them, and it must be another object, as this one is emptied first.
void BitMap::MakeClutVariant(const BitMap& t) {
    FreeDeepData();
    m_width = t.m_width;
    m_height = t.m_height;
    m_alphaFlags = t.m_alphaFlags;
    m_ta0 = t.m_ta0;
    m_ta1 = t.m_ta1;
    m_translucency = t.m_translucency;
    m_pixelFormat = t.m_pixelFormat;
    m_clutFormat = t.m_clutFormat;
    m_mipLevels = t.m_mipLevels;
    m_colourCount = t.m_colourCount;
    SetSizes();
    m_texels = t.m_texels;
    m_texelsOwned = 0;
    if (t.m_clut != nullptr && m_clutSize > 0) {
        m_clut = static_cast<uint32_t*>(AllocData(64, m_clutSize));
        std::memcpy(m_clut, t.m_clut, m_clutSize);
        m_clutOwned = 1;
        // Tells FreeDeepData to free the CLUT alone and leave the borrowed texels.
        m_clutCopy = 1;
    }
    RebuildUploadPackets();
}

// Takes the next range in video memory, aligned to 256 bytes, the unit of GS CLUT addresses. With
// next at 1000, a 256-entry 32-bit CLUT gets address 1024 and next becomes 2048.
void BitMap::AllocClutVram(VramAllocator& allocator) {
    const uint8_t f = m_pixelFormat & 63;
    const uint32_t bytes = uint32_t(gVramClutDimensionsInPixelsArray[f][0]) * gVramClutDimensionsInPixelsArray[f][1] *
                           gVramNibbleSizeArray[m_clutFormat & 63] / 2;
    // Worked out in 64 bits so that neither the rounding nor the comparison with the limit can
    // wrap.
    const uint64_t address = (uint64_t(allocator.next) + 255) & ~uint64_t(255);
    // Moves on before the limit is tested, so a request that does not fit also uses up its range.
    allocator.next = static_cast<uint32_t>(address + bytes);
    m_vramClutAddress = address + bytes > allocator.limit ? kNotResident : static_cast<uint32_t>(address);
}

// The BITBLTBUF pointers lead into the packets, so they are cleared together with them.
void BitMap::FreeUploadPackets() {
    if (m_texelPacket != nullptr) Free(m_texelPacket);
    if (m_clutPacket != nullptr) Free(m_clutPacket);
    m_texelPacket = m_clutPacket = nullptr;
    m_texelPacketQuadwords = 0;
    m_clutBitbltbuf = nullptr;
    for (uint8_t*& p : m_levelBitbltbuf) p = nullptr;
}

void BitMap::RebuildUploadPackets() {
    BuildTexelUploadPacket();
    BuildClutUploadPacket();
}

// Two passes: the first counts quadwords, the second writes them, and both must agree because the
// writer does not check bounds.
void BitMap::BuildTexelUploadPacket() {
    if (m_texelPacket != nullptr) Free(m_texelPacket);
    m_texelPacket = nullptr;
    m_texelPacketQuadwords = 0;
    for (uint8_t*& p : m_levelBitbltbuf) p = nullptr;
    if (m_texels == nullptr) return;
    uint32_t quadwords = 0;
    for (uint32_t k = 0; k <= m_mipLevels; ++k) {
        const uint32_t q = RoundQuad(LevelBytes(k)) / 16;
        // A level with data takes a head of 7 and one ref tag, then 3 more per further chunk: cnt,
        // IMAGE tag, ref. Three chunks need 8 + 6 = 14 quadwords. An empty level is counted apart,
        // since Chunks(0) - 1 would wrap.
        quadwords += q == 0 ? 6 : 8 + 3 * (Chunks(q) - 1);
    }
    m_texelPacket = static_cast<uint8_t*>(MallocAligned(64, quadwords * 16));
    m_texelPacketQuadwords = quadwords;
    PacketWriter w{m_texelPacket};
    for (uint32_t k = 0; k <= m_mipLevels; ++k) {
        const uint32_t q = RoundQuad(LevelBytes(k)) / 16;
        m_levelBitbltbuf[k] = WriteTransferHead(w, m_width >> k, m_height >> k, q < kMaxImageQuadwords ? q : kMaxImageQuadwords);
        WriteTransferData(w, m_texels + LevelOffset(k), q);
    }
}

void BitMap::BuildClutUploadPacket() {
    if (m_clutPacket != nullptr) Free(m_clutPacket);
    m_clutPacket = nullptr;
    m_clutBitbltbuf = nullptr;
    if (m_clut == nullptr || m_clutSize == 0) return;
    const uint8_t f = m_pixelFormat & 63;
    m_clutPacket = static_cast<uint8_t*>(MallocAligned(64, kClutPacketQuadwords * 16));
    PacketWriter w{m_clutPacket};
    // At most 256 entries of 4 bytes, so 64 quadwords. That is a single chunk, and the packet
    // takes 8 quadwords.
    const uint32_t q = RoundQuad(m_clutSize) / 16;
    m_clutBitbltbuf = WriteTransferHead(w, gVramClutDimensionsInPixelsArray[f][0], gVramClutDimensionsInPixelsArray[f][1], q);
    WriteTransferData(w, reinterpret_cast<const uint8_t*>(m_clut), q);
}

// ---- CLUT cursors ----

void ClutCursor32::Set(uint8_t r, uint8_t g, uint8_t b) {
    m_entry[0] = r;
    m_entry[1] = g;
    m_entry[2] = b;
    m_entry[3] = 128;
}

void ClutCursor24::Set(uint8_t r, uint8_t g, uint8_t b) {
    m_entry[0] = r;
    m_entry[1] = g;
    m_entry[2] = b;
}

// The top bit is alpha and does not count, so black is recognised with or without it.
bool ClutCursor16::IsBlack() const { return (platform::ReadU16LE(m_entry) & 0x7FFF) == 0; }

// Keeps the top bit and the upper five bits of each channel: 255, 128, 8 becomes 31 | 16 << 5 | 1
// << 10, or 0x061F. A colour with all channels below 8 turns into black.
void ClutCursor16::Set(uint8_t r, uint8_t g, uint8_t b) {
    const uint16_t top = platform::ReadU16LE(m_entry) & 0x8000;
    platform::WriteU16LE(m_entry, static_cast<uint16_t>(top | (r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10)));
}

// ---- Copies ----

namespace {

// A cursor on the CLUT's first entry in the CLUT's own format.
class AnyClutCursor {
public:
    AnyClutCursor(uint32_t* clut, uint8_t format) {
        if (format == kPsmCt16)
            m_cursor = new (m_space) ClutCursor16(clut);
        else if (format == kPsmCt24)
            m_cursor = new (m_space) ClutCursor24(clut);
        else
            m_cursor = new (m_space) ClutCursor32(clut);
    }
    ~AnyClutCursor() { m_cursor->~ClutCursor(); }
    ClutCursor* operator->() { return m_cursor; }

private:
    alignas(ClutCursor32) unsigned char m_space[sizeof(ClutCursor32) > sizeof(ClutCursor16) ? sizeof(ClutCursor32)
                                                                                            : sizeof(ClutCursor16)];
    ClutCursor* m_cursor;
};

uint32_t ClutEntries(uint8_t format) { return format == kPsmT4 ? 16 : 256; }
uint32_t ClutEntryBytes(uint8_t clutFormat) { return clutFormat == kPsmCt16 ? 2 : 4; }

}  // namespace

// Makes this bitmap a view: it shares texels, CLUT and video memory addresses with src but builds
// its own packets. The source must be a different bitmap and must keep its data while the view is
// in use.
void BitMap::CopyHeader(const BitMap& src) {
    FreeDeepData();
    m_width = src.m_width;
    m_height = src.m_height;
    m_alphaFlags = src.m_alphaFlags;
    m_ta0 = src.m_ta0;
    m_ta1 = src.m_ta1;
    m_translucency = src.m_translucency;
    m_vramTexelAddress = src.m_vramTexelAddress;
    m_vramClutAddress = src.m_vramClutAddress;
    m_pixelFormat = src.m_pixelFormat;
    m_clutFormat = src.m_clutFormat;
    m_mipLevels = src.m_mipLevels;
    m_clutCopy = src.m_clutCopy;
    m_texelCopy = src.m_texelCopy;
    m_clutSize = src.m_clutSize;
    m_texelSize = src.m_texelSize;
    m_colourCount = src.m_colourCount;
    m_source = src.m_source;
    m_texels = src.m_texels;
    m_clut = src.m_clut;
    m_fileImage = src.m_fileImage;
    // Two bitmaps owning one block would free it twice: the copy views it.
    m_texelsOwned = m_clutOwned = 0;
    m_clutCopy = m_texelCopy = 0;
    m_ownsFileImage = m_loadedImage = false;
    RebuildUploadPackets();
}

// Gives this bitmap its own texels, while the CLUT stays that of src, so src must outlive it and a
// change to the CLUT shows in both.
void BitMap::DeepCopy(const BitMap& src) {
    FreeDeepData();
    CopyHeader(src);
    // The new texels have not been uploaded, so the addresses taken over from src do not apply to
    // them.
    m_vramTexelAddress = m_vramClutAddress = kNotResident;
    m_fileImage = nullptr;
    m_clutCopy = 0;
    if (src.m_texels != nullptr) {
        // Every level, so that the texel packet never reads past the copy.
        const uint32_t bytes = LevelOffset(m_mipLevels) + RoundQuad(LevelBytes(m_mipLevels));
        m_texels = static_cast<uint8_t*>(AllocData(16, bytes));
        std::memcpy(m_texels, src.m_texels, bytes);
        m_texelCopy = 1;
    }
    // Needed again because the packets made by CopyHeader point at the texels of src.
    RebuildUploadPackets();
}

// Copies the top level only. The block stays in place, so the packet needs no rebuild.
void BitMap::TexelInfoOverwrite(const uint8_t* src) {
    if (m_texels != nullptr && src != nullptr) std::memcpy(m_texels, src, m_texelSize);
}

void BitMap::ClutInfoOverwrite(const uint8_t* src) {
    if (m_clut != nullptr && src != nullptr) std::memcpy(m_clut, src, m_clutSize);
}

// ---- From BMP pictures ----

bool BitMap::InitFromRleBitmap(const RleBitmap& bmp, bool allocate) {
    if (!bmp.HasData() || bmp.m_info.compression != RleBitmap::kNone) return false;
    const uint32_t bits = bmp.m_info.bitCount;
    uint8_t format, clutFormat;
    switch (bits) {
    case 4: format = kPsmT4, clutFormat = kPsmCt32; break;
    case 8: format = kPsmT8, clutFormat = kPsmCt32; break;
    case 24: format = kPsmCt24, clutFormat = kNoClut; break;
    case 32: format = kPsmCt32, clutFormat = kNoClut; break;
    default: return false;
    }
    const uint32_t width = uint32_t(bmp.Width()), height = uint32_t(bmp.Height());
    if (!allocate) {
        // Writing into memory the bitmap has: only over a picture of the same shape.
        if (m_texels == nullptr || m_width != width || m_height != height || m_pixelFormat != format ||
            (clutFormat != kNoClut && (m_clut == nullptr || m_clutFormat != clutFormat)))
            return false;
    } else {
        FreeDeepData();
        m_width = static_cast<uint16_t>(width);
        m_height = static_cast<uint16_t>(height);
        m_pixelFormat = format;
        m_clutFormat = clutFormat;
        m_mipLevels = 0;
        AllocateTextureData();
    }
    m_colourCount = bmp.ColourCount();
    SetSizes();

    if (clutFormat != kNoClut) {
        const uint32_t entries = ClutEntries(format);
        std::memset(m_clut, 0, entries * 4);
        // At most the CLUT's entries, and only what the picture holds.
        uint32_t copy = m_colourCount < entries ? m_colourCount : entries;
        if (copy > bmp.PaletteBytes() / 4) copy = bmp.PaletteBytes() / 4;
        for (uint32_t i = 0; i < copy; ++i) {
            uint32_t v = platform::ReadU32LE(bmp.m_palette + i * 4);
            if (bits == 4) {
                v = (v >> 8) | (v << 24);
            } else {
                // Exchanges the first and third colour bytes, as BMP stores blue first and the GS
                // red first. The value 0x00FF8040 becomes 0x004080FF, and the next line sets the
                // top alpha bit, giving 0x804080FF.
                v = (v & 0xFF00FF00u) | ((v & 0xFF) << 16) | ((v >> 16) & 0xFF);
                v |= 0x80000000u;
            }
            platform::WriteU32LE(reinterpret_cast<uint8_t*>(m_clut) + i * 4, v);
        }
        CorrectIdtex8Csm1Cluts();
    }

    // Texel rows are packed without gaps, whereas BMP rows are padded to four bytes. An 8-bit
    // picture 6 wide has 6 bytes per row here and a stride of 8 there.
    const uint32_t rowBytes = width * bits / 8;
    const uint32_t stride = bmp.RowBytes();
    const bool bottomUp = bmp.m_info.height > 0;
    for (uint32_t y = 0; y < height; ++y) {
        // A positive BMP height means the last row is stored first: with 4 rows, row 0 comes from
        // stored row 3.
        const uint32_t from = bottomUp ? height - 1 - y : y;
        std::memcpy(m_texels + y * rowBytes, bmp.m_pixels + from * stride, rowBytes);
    }
    RebuildUploadPackets();
    return true;
}

// ---- Editing ----

int BitMap::MirrorHalf(int mode) {
    if (m_texels == nullptr || (mode != 0 && mode != 1)) return 0;
    if (m_pixelFormat != kPsmT8 && !(m_pixelFormat == kPsmT4 && (m_width & 1) == 0)) return 0;
    const bool four = m_pixelFormat == kPsmT4;
    const uint32_t rowBytes = four ? m_width / 2u : m_width;
    for (uint32_t y = 0; y < m_height; ++y) {
        uint8_t* row = m_texels + y * rowBytes;
        for (uint32_t i = 0; i < rowBytes / 2; ++i) {
            const uint32_t from = mode == 0 ? i : rowBytes - 1 - i, to = mode == 0 ? rowBytes - 1 - i : i;
            const uint8_t v = row[from];
            // A byte holds two 4-bit texels, so reversing the row also means exchanging its
            // nibbles. This is why the width must be even.
            row[to] = four ? uint8_t((v >> 4) | (v << 4)) : v;
        }
    }
    return 1;
}

namespace {

// The cursor does not check for the end of the CLUT, so a palette with more colours than entries
// has to be turned away before writing.
bool PaletteFits(const BitMap& b, const ActPalette& palette) {
    if (b.m_clut == nullptr || (b.m_pixelFormat != kPsmT8 && b.m_pixelFormat != kPsmT4)) return false;
    return palette.m_count <= ClutEntries(b.m_pixelFormat) && (palette.m_count == 0 || palette.m_colours != nullptr);
}

}  // namespace

int BitMap::ApplyPalette(const ActPalette& palette) {
    if (!PaletteFits(*this, palette)) return 0;
    AnyClutCursor cursor(m_clut, m_clutFormat);
    for (uint32_t i = 0; i < palette.m_count; ++i) {
        const uint8_t* c = palette.m_colours + 3 * i;
        cursor->Set(c[0], c[1], c[2]);
        cursor->Next();
    }
    // The colours were written in linear order; this puts an 8-bit texture's CLUT into storage
    // order, so palette colour 8 ends up in entry 16.
    CorrectIdtex8Csm1Cluts();
    return 1;
}

int BitMap::ApplyPaletteSkipBlack(const ActPalette& palette) {
    if (!PaletteFits(*this, palette)) return 0;
    // Back to linear order first, so that a skipped black colour leaves alone the entry with the
    // same index. The call after the loop restores storage order.
    CorrectIdtex8Csm1Cluts();
    AnyClutCursor cursor(m_clut, m_clutFormat);
    for (uint32_t i = 0; i < palette.m_count; ++i) {
        const uint8_t* c = palette.m_colours + 3 * i;
        if (c[0] != 0 || c[1] != 0 || c[2] != 0) cursor->Set(c[0], c[1], c[2]);
        cursor->Next();
    }
    CorrectIdtex8Csm1Cluts();
    return 1;
}

// Puts the colours of src in front and moves the own ones up, then raises each texel to match.
// With 50 added colours, own entry 0 becomes 50 and texel 7 becomes 57. Both CLUTs must be in
// linear order, which Overlay sees to, and of the same format, as entries are copied byte for
// byte.
int BitMap::MergeCluts(const BitMap& src) {
    if ((m_pixelFormat != kPsmT8 && m_pixelFormat != kPsmT4) || m_clut == nullptr || src.m_clut == nullptr ||
        m_texels == nullptr)
        return 0;
    const uint32_t room = ClutEntries(m_pixelFormat);
    const uint32_t added = src.m_colourCount, own = m_colourCount;
    if (added > room || own > room || added + own > room) return 0;
    const uint32_t entry = ClutEntryBytes(m_clutFormat);
    uint8_t* clut = reinterpret_cast<uint8_t*>(m_clut);
    // The own entries must move before the copy below overwrites the front. The check on room
    // above keeps the moved block inside the CLUT.
    std::memmove(clut + added * entry, clut, own * entry);
    std::memcpy(clut, src.m_clut, added * ClutEntryBytes(src.m_clutFormat) < added * entry
                                      ? added * ClutEntryBytes(src.m_clutFormat)
                                      : added * entry);
    // Both nibbles of a 4-bit texel rise; their sum stays below 16, so no
    // carry leaves either nibble.
    const uint8_t step = m_pixelFormat == kPsmT4 ? uint8_t(added * 0x11) : uint8_t(added);
    for (uint32_t i = 0; i < m_texelSize; ++i) m_texels[i] = static_cast<uint8_t>(m_texels[i] + step);
    m_colourCount = own + added;
    return 1;
}

// Lays src over this bitmap, with black texels of src letting the old ones show through. Both need
// the same format and size, and without a merge also the same number of colours.
int BitMap::Overlay(const BitMap& src, bool mergeCluts) {
    if (src.m_pixelFormat != m_pixelFormat || src.m_width != m_width || src.m_height != m_height) return 0;
    if (m_texels == nullptr || src.m_texels == nullptr) return 0;
    if (m_clut == nullptr) {
        OverlayDirect(src);
        return 1;
    }
    if (!mergeCluts && src.m_colourCount != m_colourCount) return 0;
    // Both CLUTs in linear order while they are compared and merged; the
    // source's is put back as it was.
    BitMap& source = const_cast<BitMap&>(src);
    CorrectIdtex8Csm1Cluts();
    // If src is this same bitmap, a second swap would undo the first, hence the test here and
    // below.
    if (&source != this) source.CorrectIdtex8Csm1Cluts();
    if (mergeCluts) MergeCluts(src);
    // After a merge the colours of src stand at the front under their old indices, so its texels
    // can be copied unchanged.
    OverlayIndexed(src);
    CorrectIdtex8Csm1Cluts();
    if (&source != this) source.CorrectIdtex8Csm1Cluts();
    return 1;
}

// Tests blackness by this bitmap's CLUT, not that of src. The table is indexed by texel value, so
// an 8-bit CLUT must be in linear order when this runs.
void BitMap::OverlayIndexed(const BitMap& src) {
    if (m_clut == nullptr || m_texels == nullptr || src.m_texels == nullptr) return;
    const uint32_t entries = ClutEntries(m_pixelFormat);
    bool black[256] = {};
    bool any = false;
    AnyClutCursor cursor(m_clut, m_clutFormat);
    for (uint32_t i = 0; i < entries; ++i) {
        black[i] = cursor->IsBlack();
        any = any || black[i];
        cursor->Next();
    }
    if (!any) {
        std::memcpy(m_texels, src.m_texels, m_texelSize);
        return;
    }
    const uint32_t bytes = m_texelSize < src.m_texelSize ? m_texelSize : src.m_texelSize;
    if (m_pixelFormat == kPsmT4) {
        // Nibble by nibble: each 4-bit texel on its own.
        for (uint32_t i = 0; i < bytes; ++i) {
            const uint8_t s = src.m_texels[i];
            uint8_t d = m_texels[i];
            // Each nibble is decided alone: over 0x57, a source byte 0x3A whose index 10 is black
            // changes only the high nibble and gives 0x37.
            if (!black[s & 0x0F]) d = uint8_t((d & 0xF0) | (s & 0x0F));
            if (!black[s >> 4]) d = uint8_t((d & 0x0F) | (s & 0xF0));
            m_texels[i] = d;
        }
        return;
    }
    for (uint32_t i = 0; i < bytes; ++i)
        if (!black[src.m_texels[i]]) m_texels[i] = src.m_texels[i];
}

// The version for textures without a CLUT, where the colour is read from the texel itself. Formats
// below one byte per texel give size 0 and are left unchanged.
void BitMap::OverlayDirect(const BitMap& src) {
    if (m_texels == nullptr || src.m_texels == nullptr) return;
    const uint32_t size = gMemNibbleSizeArray[m_pixelFormat & 63] / 2;
    if (size == 0) return;
    const uint32_t bytes = m_texelSize < src.m_texelSize ? m_texelSize : src.m_texelSize;
    for (uint32_t i = 0; i + size <= bytes; i += size) {
        const uint8_t* s = src.m_texels + i;
        // Alpha is ignored in the test but copied along with a visible texel.
        const bool isBlack = size == 2 ? (platform::ReadU16LE(s) & 0x7FFF) == 0 : (s[0] == 0 && s[1] == 0 && s[2] == 0);
        if (!isBlack) std::memcpy(m_texels + i, s, size);
    }
}
