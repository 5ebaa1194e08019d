#pragma once
// Textures: images the graphics chip can sample. A texture is a texture
// environment (its register packet and video-memory layout, gfx/TexEnv.h)
// over a source record that one image's variants share: the bitmap (or
// rendered texture), its name, size, translucency and id. Textures are
// made and registered by the texture manager (gfx/TexManager.h); the
// start-up screens make their own over a bitmap they keep and send it at
// once.
//
// How a texture reaches video memory is its streaming classification:
// permanent textures are placed at registration and uploaded once by the
// manager's flush; streamed ones are placed in a ring when drawn while not
// resident, and uploaded in the draw list itself (path 3 and path 2 alike:
// the host runs one DMA path at a time, so an upload in the list is the one
// order that finishes it before the texture is sampled and after the draws
// that sampled what it overwrites).
#include <cstdint>

#include "gfx/TexEnv.h"

class DmaStream;
class DrawList;
class IPURGBBlockImage;
class RenderedTexture;

// One image, shared by all textures made from it.
struct TexSource {
    int32_t id = -1;
    int32_t groupId = -1;
    uint16_t refCount = 1;
    uint8_t ownsSource = 0;
    uint8_t translucency = 1;
    // Room for a disc path with its folders: textures loaded from a file are
    // named by their path.
    char name[128] = {};
    uint16_t width = 0, height = 0;
    BitMap* bitmap = nullptr;
    RenderedTexture* rendered = nullptr;
    IPURGBBlockImage* ipuImage = nullptr;
    uint16_t frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0;
};

class Texture : public TexEnv {
public:
    enum StreamingClassification : uint8_t { kPermanent = 0, kPath3 = 1, kPath2 = 2 };
    using TexGroupId = int32_t;

    // Over a bitmap the caller keeps, at the bitmap's stored addresses.
    Texture(const char* name, BitMap& bitmap, const ShaderTexEnvAttribs* attribs = nullptr,
            StreamingClassification texelClass = kPermanent, StreamingClassification clutClass = kPermanent);
    // Over a bitmap the texture's source record owns.
    Texture(const char* name, BitMap* bitmap, const ShaderTexEnvAttribs* attribs,
            StreamingClassification texelClass, StreamingClassification clutClass);
    // From a ".pim" file; when it has no mip levels, mipLevels are made.
    Texture(const char* fileName, int mipLevels, const ShaderTexEnvAttribs* attribs,
            StreamingClassification texelClass, StreamingClassification clutClass);
    // Over a rendered texture, whose video memory is its own.
    Texture(const char* name, RenderedTexture& rendered, StreamingClassification texelClass,
            StreamingClassification clutClass);
    // Over a picture of the image-processing unit that the caller keeps
    // (translucency 5); it places itself when the texture is allocated, and
    // its upload sends its blocks.
    Texture(const char* name, IPURGBBlockImage& image, const ShaderTexEnvAttribs* attribs = nullptr,
            StreamingClassification texelClass = kPermanent, StreamingClassification clutClass = kPermanent);
    // A variant: another texture's source and addresses with other attributes.
    Texture(const Texture& other, const ShaderTexEnvAttribs* attribs);
    ~Texture() override;
    Texture& operator=(const Texture&) = delete;

    // Places texels and CLUT from a byte address: the CLUT at its layout
    // offset. kNotResident makes the texture not resident.
    void PlaceAt(uint32_t byteAddress);
    // Takes the addresses the source holds (a bitmap's stored ones; a
    // rendered texture or a unit's picture places itself with the
    // allocator first).
    void AllocVram(BitMap::VramAllocator& texels);

    // Streams the texture when it needs it, then its register packet.
    void Draw(DrawList& list, int path = 0);
    // The register packet (registers + 2 quadwords).
    void AddTexEnv(DmaStream& list) const;
    // As Draw, with the registers unpacked into vector-unit memory at
    // vuAddress for a micro-program to send. Returns the bytes written.
    uint32_t DrawToVuMemory(DrawList& list, uint32_t vuAddress, bool endOfPacket);
    // Uploads at once through the GIF channel on the temporary heap and
    // waits for the transfer.
    void SendToVramImmediately();
    void StreamForDraw(DrawList& list);

    // The upload in the GIF form of the bitmap's packets (CLUT first, then
    // every level); false when there is nothing to upload. A part that is
    // not resident is never uploaded: it is skipped with one message.
    bool AppendUpload(DmaStream& stream);
    // The same upload written into a VIF1 list (each GIF packet behind a
    // DIRECT code), followed by a TEXFLUSH.
    bool AppendListUpload(DmaStream& list);

    const char* Name() const { return m_source->name; }
    TexSource& Source() const { return *m_source; }
    BitMap* Bitmap() const { return m_source->bitmap; }
    uint32_t LevelBlockOffset(uint32_t level) const { return m_layout.level[level].Offset() / 256; }
    uint32_t LevelBufferWidth(uint32_t level) const { return m_layout.level[level].tbw; }
    // Re-reads L and K from TEX1 (after attributes change).
    void TakeLk();

    uint8_t m_uploadNeeded = 1;
    uint8_t m_uploadEveryDraw = 0;
    uint8_t m_hasClut = 0;
    uint8_t m_texelClass = kPermanent;
    uint8_t m_clutClass = kPermanent;
    uint8_t m_ringClass = 0;
    // 1 when a shader draws it with the chip's second context.
    uint8_t m_drawContext = 0;
    uint8_t m_l = 0;
    int16_t m_k = 0;
    uint32_t m_topVramBytes = 0;
    uint32_t m_uploadBytes = 0;
    uint32_t m_pageRoundedBytes = 0;
    uint32_t m_streamStamp = kNotResident;

private:
    void Init(TexSource* source, const ShaderTexEnvAttribs* attribs, uint8_t texelClass, uint8_t clutClass);
    void ComputeSizes();
    bool CheckResident(bool texels, bool clut);
    bool AppendIpuImageUpload(DmaStream& stream, bool list);

    TexSource* m_source = nullptr;
    bool m_reported = false;  // the not-resident message was given
};
