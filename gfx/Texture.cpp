/*
 * Builds a texture over one of three kinds of picture (a bitmap, a rendered texture or an image in
 * 16x16 blocks), works out its sizes and writes its pixels and registers into DMA streams.
 * Variants share one reference-counted source, while each holds its own registers and places. A
 * place comes either from PlaceAt or from AllocVram; the upload routines then write what has a
 * place. Uploads take two forms: bare GIF data, which SendToVramImmediately sends itself, and VIF1
 * list data wrapped in DIRECT codes. Drawing streams the texture first if needed and writes its
 * registers after that.
 */
#include "gfx/Texture.h"

#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/FrameHeaps.h"
#include "gfx/RenderedTexture.h"
#include "gfx/TexManager.h"
#include "platform/ByteOrder.h"
#include "platform/GsRegs.h"
#include "platform/Print.h"
#include "render/DrawList.h"
#include "render/IPURGBBlockImage.h"

namespace {

constexpr uint32_t kVifDirect = 0x50000000u;
constexpr uint64_t kGifEop = uint64_t(1) << 15;
constexpr uint64_t kGifOneAd = uint64_t(1) << 60;
constexpr uint64_t kGifImage = uint64_t(2) << 58;
// NLOOP in a GIF tag has 15 bits, so one IMAGE tag carries at most 32767 quadwords. The same count
// also fits the 16-bit fields of the DMA tag and the DIRECT code.
constexpr uint32_t kMaxImageQuadwords = 0x7FFF;

// Only the destination half of BITBLTBUF is filled: the block in units of 256 bytes, the buffer
// width in units of 64 pixels. Byte address 0x200000 is block 0x2000. The masks would turn an
// out-of-range block into some other valid one without notice, so the callers test for residency
// first.
uint64_t Bitbltbuf(uint32_t block, uint32_t width, uint8_t format) {
    return (uint64_t(block & 0x3FFF) << 32) | (uint64_t(width & 63) << 48) | (uint64_t(format & 63) << 56);
}

// Works for any nonzero step, not only powers of two: 100 to a step of 64 gives 128, and 0 stays
// 0.
uint32_t RoundUp(uint32_t v, uint32_t to) { return (v + to - 1) / to * to; }

void AppendU64Pair(DmaStream& s, uint64_t lo, uint64_t hi) {
    s.AppendQuad(static_cast<uint32_t>(lo), static_cast<uint32_t>(lo >> 32), static_cast<uint32_t>(hi),
                 static_cast<uint32_t>(hi >> 32));
}

// One rectangle's transfer into local memory, written into a VIF1 list: the
// transfer registers behind a DIRECT code, then the data by reference in
// IMAGE chunks.
void AppendListTransfer(DmaStream& s, const uint8_t* data, uint32_t bytes, uint32_t dbp, uint32_t dbw, uint8_t psm,
                        uint32_t w, uint32_t h) {
    // Five quadwords follow: a GIF tag for four address-and-data pairs, then the four registers.
    // The tag has no EOP, so the caller must end the packet.
    s.AppendQuad(kDmaTagCnt | 5, 0, 0, kVifDirect | 5);
    AppendU64Pair(s, 4 | kGifOneAd, 0xE);
    AppendU64Pair(s, Bitbltbuf(dbp, dbw, psm), platform::kGsRegBitbltbuf);
    AppendU64Pair(s, 0, platform::kGsRegTrxpos);
    AppendU64Pair(s, w | (uint64_t(h) << 32), platform::kGsRegTrxreg);
    // Writing TRXDIR starts the transfer, so the place, position and size must be set before it.
    AppendU64Pair(s, 0, platform::kGsRegTrxdir);
    // A partial last quadword is sent whole. A level of 1048576 bytes is 65536 quadwords and goes
    // out as chunks of 32767, 32767 and 2.
    uint32_t left = (bytes + 15) / 16;
    while (left > 0) {
        const uint32_t n = left < kMaxImageQuadwords ? left : kMaxImageQuadwords;
        s.AppendQuad(kDmaTagCnt | 1, 0, 0, kVifDirect | 1);
        AppendU64Pair(s, n | kGifImage, 0);
        // The pixels are referenced, not written into the list, so they must stay in memory
        // unchanged until the DMA has read them.
        s.AppendQuad(kDmaTagRef | n, DmaAddress(data), 0, kVifDirect | n);
        data += size_t(n) * 16;
        left -= n;
    }
}

void FillSource(TexSource& s, const char* name, uint16_t width, uint16_t height, uint8_t translucency) {
    // A name cut short would never be found again by the name it was given.
    if (name != nullptr && std::strlen(name) >= sizeof s.name)
        platform::Printf("Texture: the name \"%s\" is longer than %u characters; it is known by its first %u only\n",
                         name, unsigned(sizeof s.name - 1), unsigned(sizeof s.name - 1));
    std::snprintf(s.name, sizeof s.name, "%s", name);
    s.width = s.frameWidth = width;
    s.height = s.frameHeight = height;
    s.translucency = translucency;
}

// The texture that receives this source takes it over. `owned` decides whether the bitmap is
// deleted together with the source or left to the caller.
TexSource* BitmapSource(const char* name, BitMap& bitmap, bool owned) {
    TexSource* s = new TexSource;
    FillSource(*s, name, bitmap.m_width, bitmap.m_height, bitmap.m_translucency);
    s->bitmap = &bitmap;
    s->ownsSource = owned ? 1 : 0;
    return s;
}

}  // namespace

Texture::Texture(const char* name, BitMap& bitmap, const ShaderTexEnvAttribs* attribs,
                 StreamingClassification texelClass, StreamingClassification clutClass)
    : TexEnv(bitmap, attribs) {
    Init(BitmapSource(name, bitmap, false), attribs, texelClass, clutClass);
}

Texture::Texture(const char* name, BitMap* bitmap, const ShaderTexEnvAttribs* attribs,
                 StreamingClassification texelClass, StreamingClassification clutClass)
    : TexEnv(*bitmap, attribs) {
    Init(BitmapSource(name, *bitmap, true), attribs, texelClass, clutClass);
}

Texture::Texture(const char* fileName, int mipLevels, const ShaderTexEnvAttribs* attribs,
                 StreamingClassification texelClass, StreamingClassification clutClass)
    : TexEnv(32, 32, kNotResident, kPsmCt32, kNotResident, 0xFF, 0) {
    // The base was built with placeholder values because the size and format are known only once
    // the file is loaded; the real environment replaces it below. Mip levels are generated only
    // when the file brings none of its own.
    BitMap* bitmap = new BitMap(true);
    bitmap->InitPim(fileName);
    if (bitmap->m_mipLevels == 0 && mipLevels > 0) bitmap->GenerateMipmaps(mipLevels);
    static_cast<TexEnv&>(*this) = TexEnv(*bitmap, attribs);
    Init(BitmapSource(fileName, *bitmap, true), attribs, texelClass, clutClass);
}

Texture::Texture(const char* name, RenderedTexture& rendered, StreamingClassification texelClass,
                 StreamingClassification clutClass)
    : TexEnv(rendered.Env()) {
    TexSource* s = new TexSource;
    FillSource(*s, name, static_cast<uint16_t>(rendered.Width()), static_cast<uint16_t>(rendered.Height()), 5);
    s->rendered = &rendered;
    Init(s, nullptr, texelClass, clutClass);
    // The rendered texture's environment keeps its own filtering.
    static_cast<TexEnv&>(*this) = rendered.Env();
    // Init read L and K before the environment was assigned again, so they are taken once more
    // from the final registers.
    TakeLk();
}

Texture::Texture(const char* name, IPURGBBlockImage& image, const ShaderTexEnvAttribs* attribs,
                 StreamingClassification texelClass, StreamingClassification clutClass)
    : TexEnv(image, attribs) {
    TexSource* s = new TexSource;
    // Sizes are given in blocks of 16 pixels: 20 by 14 blocks make a picture of 320x224.
    FillSource(*s, name, static_cast<uint16_t>(image.m_widthBlocks * 16), static_cast<uint16_t>(image.m_heightBlocks * 16),
               5);
    s->ipuImage = &image;
    Init(s, attribs, texelClass, clutClass);
}

Texture::Texture(const Texture& other, const ShaderTexEnvAttribs* attribs) : TexEnv(other) {
    // The variant joins the other texture's source instead of copying the picture. The destructor
    // gives this reference back, and the last texture to go deletes the source.
    ++other.m_source->refCount;
    m_source = other.m_source;
    ApplyAttribs(attribs ? *attribs : DefaultTexEnvAttribs());
    m_hasClut = other.m_hasClut;
    m_texelClass = other.m_texelClass;
    m_clutClass = other.m_clutClass;
    m_ringClass = other.m_ringClass;
    m_uploadNeeded = other.m_uploadNeeded;
    // ApplyAttribs may have changed the filtering registers, so L and K are read after it.
    TakeLk();
    ComputeSizes();
}

void Texture::Init(TexSource* source, const ShaderTexEnvAttribs* attribs, uint8_t texelClass, uint8_t clutClass) {
    (void)attribs;
    m_source = source;
    // This must be settled before ComputeSizes, which adds the colour table's bytes by it. A
    // rendered source has neither a bitmap nor a block image and so counts as having no table.
    m_hasClut = (source->bitmap != nullptr && source->bitmap->m_clut != nullptr) ||
                (source->ipuImage != nullptr && source->ipuImage->m_pixelFormat == kPsmT4);
    m_texelClass = texelClass;
    m_clutClass = clutClass;
    TakeLk();
    ComputeSizes();
}

Texture::~Texture() {
    // The manager holds plain pointers to textures in its rings and lists, so they must go before
    // the object does.
    TexManager::ForgetTexture(this);
    TexSource* s = m_source;
    // A bitmap the caller keeps outlives this texture, so its recorded places are reset before the
    // reference count decides about deletion.
    if (s->bitmap != nullptr) s->bitmap->m_vramTexelAddress = s->bitmap->m_vramClutAddress = kNotResident;
    if (--s->refCount == 0) {
        if (s->ownsSource && s->bitmap != nullptr) delete s->bitmap;
        delete s;
    }
}

void Texture::TakeLk() {
    const uint64_t t1 = Tex1();
    m_l = static_cast<uint8_t>(texreg::Field(t1, texreg::kL, 2));
    const uint32_t k = static_cast<uint32_t>(texreg::Field(t1, texreg::kK, 12));
    // K is a signed 12-bit number with four fraction bits, so the sign is extended by hand: 0xFF0
    // is 4080 - 4096 = -16, a bias of -1.0.
    m_k = static_cast<int16_t>(k & 0x800 ? int32_t(k) - 0x1000 : int32_t(k));
}

// The format table counts nibbles per pixel, hence the halving: 128x64 at 4 bits is 8192 * 1 / 2 =
// 4096 bytes. m_hasClut and the layout must be set before this runs.
void Texture::ComputeSizes() {
    const GsFormatGeometry g = FormatGeometry(m_psm);
    const uint32_t nib = gVramNibbleSizeArray[m_psm & 63];
    m_topVramBytes = uint32_t(m_width) * m_height * nib / 2;
    m_uploadBytes = 0;
    for (uint32_t k = 0; k < m_layout.levels; ++k) {
        // A side never shrinks below one pixel: level 6 of a 64x32 texture is 1x1, although 32 >>
        // 6 is 0.
        const uint32_t w = m_width >> k ? m_width >> k : 1, h = m_height >> k ? m_height >> k : 1;
        m_uploadBytes += w * h * nib / 2;
    }
    // Whole pages are counted in both directions. At 32 bits a page is 64x32, so a 100x50 picture
    // takes 128x64 pixels, 32768 bytes instead of 20000.
    m_pageRoundedBytes = RoundUp(m_width, g.pageW) * RoundUp(m_height, g.pageH) * nib / 2;
    if (m_hasClut) {
        const uint8_t* dims = gVramClutDimensionsInPixelsArray[m_psm & 63];
        const uint32_t cnib = gVramNibbleSizeArray[m_clutFormat & 63];
        const GsFormatGeometry c = FormatGeometry(m_clutFormat);
        m_uploadBytes += uint32_t(dims[0]) * dims[1] * cnib / 2;
        m_pageRoundedBytes += RoundUp(dims[0], c.pageW) * RoundUp(dims[1], c.pageH) * cnib / 2;
    }
}

// Moves texels and colour table together; kNotResident takes the place away from both. The texel
// address is set first because Resident() is asked about it for the table, whose address is cut
// down to a 256-byte block boundary.
void Texture::PlaceAt(uint32_t byteAddress) {
    SetVramAddress(byteAddress);
    if (!m_hasClut) return;
    SetClutVramAddress(Resident() ? (byteAddress + m_layout.clutOffset) & ~255u : kNotResident);
}

// A rendered texture and a block image take their memory from `texels` here. A bitmap takes
// nothing: its addresses are only copied, so it must have been placed beforehand.
void Texture::AllocVram(BitMap::VramAllocator& texels) {
    if (m_source->rendered != nullptr) {
        m_source->rendered->Place(texels);
        SetVramAddress(m_source->rendered->TexelAddress());
    } else if (IPURGBBlockImage* image = m_source->ipuImage) {
        if (m_hasClut) image->AllocateVramWithPalette(texels.next, texels.limit, texels.next, texels.limit);
        else image->AllocateVram(texels.next, texels.limit);
        SetVramAddress(image->m_imageAddress);
        if (m_hasClut) SetClutVramAddress(image->m_paletteAddress);
    } else if (m_source->bitmap != nullptr) {
        SetVramAddress(m_source->bitmap->m_vramTexelAddress);
        if (m_hasClut) SetClutVramAddress(m_source->bitmap->m_vramClutAddress);
    }
    m_streamStamp = kNotResident;
}

// Reports a missing place once per texture, so that a texture uploaded every frame does not flood
// the output. The upload routines ignore the result and test each part themselves.
bool Texture::CheckResident(bool texels, bool clut) {
    if (texels && clut) return true;
    if (!m_reported) {
        platform::Printf("Texture %s: its %s not in video memory; the upload skips it\n", Name(),
                         !texels && !clut ? "texels and colour table are"
                         : !texels        ? "texels are"
                                          : "colour table is");
        m_reported = true;
    }
    return false;
}

// A unit's picture block by block: the transfer's registers, then per block
// its place and its pixels (and the 4-bit kind's colour table first).
bool Texture::AppendIpuImageUpload(DmaStream& stream, bool list) {
    const IPURGBBlockImage& image = *m_source->ipuImage;
    CheckResident(Resident(), !m_hasClut || m_clutBlock != kNotResidentBlock);
    // Without a place for the texels nothing is written, not even a colour table that has one.
    if (!Resident()) return false;
    // Outside a VIF1 list the code word in each DMA tag stays 0; in a list it is a DIRECT code
    // whose count must equal the quadwords behind the tag.
    const uint32_t vif = list ? kVifDirect : 0;
    auto transfer = [&](uint32_t block, uint32_t width, uint8_t psm, uint32_t w, uint32_t h) {
        stream.AppendQuad(kDmaTagCnt | 5, 0, 0, vif | (list ? 5 : 0));
        AppendU64Pair(stream, 4 | kGifOneAd, 0xE);
        AppendU64Pair(stream, Bitbltbuf(block, width, psm), platform::kGsRegBitbltbuf);
        AppendU64Pair(stream, 0, platform::kGsRegTrxpos);
        AppendU64Pair(stream, w | (uint64_t(h) << 32), platform::kGsRegTrxreg);
        AppendU64Pair(stream, 0, platform::kGsRegTrxdir);
    };
    if (m_hasClut && m_clutBlock != kNotResidentBlock) {
        // Sixteen 16-bit colours, 8x2 pixels, are 32 bytes: two quadwords of data and one GIF tag
        // make the three counted below.
        transfer(m_clutBlock, 1, kPsmCt16, 8, 2);
        stream.AppendQuad(kDmaTagCnt | 3, 0, 0, vif | (list ? 3 : 0));
        AppendU64Pair(stream, 2 | kGifImage, 0);
        stream.Write(image.m_colourTable, 32);
    }
    const uint32_t quads = image.m_blockBytes / 16;
    // Destination, format and the 16x16 size stay in the registers for all blocks, so the loop
    // sets only the position and starts each transfer again through TRXDIR.
    transfer(m_texelBlock, LevelBufferWidth(0), m_psm, 16, 16);
    for (int r = 0; r < image.m_heightBlocks; ++r)
        for (int c = 0; c < image.m_widthBlocks; ++c) {
            const uint8_t* pixels = image.m_pixels + (size_t(r) * image.m_widthBlocks + size_t(c)) * image.m_blockBytes;
            stream.AppendQuad(kDmaTagCnt | 4, 0, 0, vif | (list ? 4 : 0));
            AppendU64Pair(stream, 2 | kGifOneAd, 0xE);
            // The destination x goes to bit 32 and y to bit 48: the block in row 2, column 3 lands
            // at x 48, y 32. Blocks are stored row by row.
            AppendU64Pair(stream, uint64_t(16 * c) << 32 | uint64_t(16 * r) << 48, platform::kGsRegTrxpos);
            AppendU64Pair(stream, 0, platform::kGsRegTrxdir);
            AppendU64Pair(stream, quads | kGifImage, 0);
            stream.AppendQuad(kDmaTagRef | quads, DmaAddress(pixels), 0, vif | (list ? quads : 0));
        }
    if (list) {
        // The transfers above leave the packet open; this tag carries the EOP. TEXFLUSH makes the
        // GS drop texels it has buffered, which could otherwise be drawn in place of the new ones.
        stream.AppendQuad(kDmaTagCnt | 2, 0, 0, kVifDirect | 2);
        AppendU64Pair(stream, 1 | kGifEop | kGifOneAd, 0xE);
        AppendU64Pair(stream, 0, platform::kGsRegTexflush);
    }
    return true;
}

// Uses the packets prepared in the bitmap. Variants share them but may lie at different places, so
// the destinations are patched in just before each packet is written. The result is true as soon
// as one part was written, and false for a rendered texture, which has no pixels to send.
bool Texture::AppendUpload(DmaStream& stream) {
    if (m_source->ipuImage != nullptr) return AppendIpuImageUpload(stream, false);
    BitMap* b = m_source->bitmap;
    if (b == nullptr) return false;
    const bool clutHere = m_hasClut && b->m_clutPacket != nullptr && m_clutBlock != kNotResidentBlock;
    const bool texelsHere = b->m_texelPacket != nullptr && Resident();
    CheckResident(Resident(), !m_hasClut || m_clutBlock != kNotResidentBlock);
    bool any = false;
    if (clutHere) {
        platform::WriteU64LE(b->m_clutBitbltbuf, Bitbltbuf(m_clutBlock, 1, m_clutFormat));
        stream.Write(b->m_clutPacket, BitMap::kClutPacketQuadwords * 16);
        any = true;
    }
    if (texelsHere) {
        // m_mipLevels counts the levels below the top one, so a value of 3 means levels 0 to 3.
        for (uint32_t k = 0; k <= b->m_mipLevels && k < m_layout.levels; ++k)
            platform::WriteU64LE(b->m_levelBitbltbuf[k],
                                 Bitbltbuf(m_texelBlock + LevelBlockOffset(k), LevelBufferWidth(k), m_psm));
        stream.Write(b->m_texelPacket, b->m_texelPacketQuadwords * 16);
        any = true;
    }
    return any;
}

// Unlike AppendUpload, this builds the transfers from the bitmap's raw pixels, one per level, and
// closes the packet itself. If no part has a place the list is left untouched.
bool Texture::AppendListUpload(DmaStream& list) {
    if (m_source->ipuImage != nullptr) return AppendIpuImageUpload(list, true);
    BitMap* b = m_source->bitmap;
    if (b == nullptr || b->m_texels == nullptr) return false;
    const bool clutHere = m_hasClut && m_clutBlock != kNotResidentBlock;
    CheckResident(Resident(), !m_hasClut || clutHere);
    bool any = false;
    if (clutHere) {
        const uint8_t* dims = gVramClutDimensionsInPixelsArray[m_psm & 63];
        AppendListTransfer(list, reinterpret_cast<const uint8_t*>(b->m_clut), b->m_clutSize, m_clutBlock, 1,
                           m_clutFormat, dims[0], dims[1]);
        any = true;
    }
    if (Resident()) {
        for (uint32_t k = 0; k <= b->m_mipLevels && k < m_layout.levels; ++k) {
            const uint32_t w = m_width >> k ? m_width >> k : 1, h = m_height >> k ? m_height >> k : 1;
            AppendListTransfer(list, b->m_texels + b->LevelOffset(k), b->LevelBytes(k),
                               m_texelBlock + LevelBlockOffset(k), LevelBufferWidth(k), m_psm, w, h);
        }
        any = true;
    }
    if (any) {
        list.AppendQuad(kDmaTagCnt | 2, 0, 0, kVifDirect | 2);
        AppendU64Pair(list, 1 | kGifEop | kGifOneAd, 0xE);
        AppendU64Pair(list, 0, platform::kGsRegTexflush);
    }
    return any;
}

void Texture::AddTexEnv(DmaStream& list) const { AppendPacket(list); }

void Texture::Draw(DrawList& list, int path) {
    (void)path;
    // Streaming may give the texture a new address, so it has to come before the registers are
    // written; otherwise the draw would read from the old place.
    if (m_texelClass != kPermanent || m_uploadEveryDraw) StreamForDraw(list);
    if (!m_uploadEveryDraw) m_uploadNeeded = 0;
    AddTexEnv(list);
}

uint32_t Texture::DrawToVuMemory(DrawList& list, uint32_t vuAddress, bool endOfPacket) {
    if (m_texelClass != kPermanent || m_uploadEveryDraw) StreamForDraw(list);
    if (!m_uploadEveryDraw) m_uploadNeeded = 0;
    const uint32_t n = m_registers;
    // The tag carries two VIF codes: STCYCL 1:1, then an UNPACK of n + 1 quadwords of four 32-bit
    // values. vuAddress counts quadwords, while the return value counts bytes: with 6 registers, 7
    // quadwords are unpacked and 112 is returned.
    list.AppendQuad(kDmaTagCnt | (n + 1), 0, 0x01000101u, 0x6C000000u | ((n + 1) & 0xFF) << 16 | (vuAddress & 0x3FF));
    AppendU64Pair(list, n | (endOfPacket ? kGifEop : 0) | kGifOneAd, 0xE);
    list.Write(m_packet + 32, n * 16);
    // The bytes placed in VU memory (the GIF tag and the registers): the next
    // block goes right behind them, so that the program's kick finds no gap.
    return (n + 1) * 16;
}

void Texture::StreamForDraw(DrawList& list) { TexManager::StreamForDraw(*this, list); }

void Texture::SendToVramImmediately() {
    if (THeap::gTHeap == nullptr) FatalErrorf("Texture %s: no temporary heap to upload it from", Name());
    // The stream may use the whole temporary heap from its start, so nothing still needed may lie
    // there.
    DmaStream stream(THeap::gTHeap, THeap::gTHeap + THeap::gTHeapSize);
    const bool any = AppendUpload(stream);
    if (any) {
        // End of packet: a GIF tag with EOP and no data.
        stream.AppendQuad(kDmaTagCnt | 1, 0, 0, 0);
        stream.AppendQuad(0x8000, 0x10000000, 0xF, 0);
    }
    uint8_t* start = stream.m_start;
    stream.CloseAsDmaList();
    if (any) {
        SendGifChain(DmaAddress(start));
        SynchroniseGsPaths();
    }
    if (!m_uploadEveryDraw) m_uploadNeeded = 0;
}
