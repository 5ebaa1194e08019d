#pragma once
// Windows BMP pictures (mostly run-length compressed) and ".act" palettes,
// kept in named collections until the head builders combine them into
// textures (BitMap::InitFromRleBitmap, ApplyPalette, Overlay).
//
// BMP layout (little-endian): a 14-byte file header (type "BM", file size,
// two reserved words, pixel-data offset) and a 40-byte info header (header
// size, width, height - positive for bottom-up rows -, planes, bits per
// pixel, compression 0 none / 1 RLE8 / 2 RLE4, image size, two
// resolutions, colours used, colours important); the palette follows at
// byte 54, four bytes a colour (blue, green, red, reserved).
//
// ".act" palettes are r, g, b triplets, the colour count being bytes / 3.
#include <cstdint>

#include "core/ResourceManager.h"

class XmlNode;

class RleBitmap {
public:
    static constexpr uint32_t kHeaderBytes = 54;
    static constexpr uint32_t kInfoHeaderBytes = 40;
    enum Compression : uint32_t { kNone = 0, kRle8 = 1, kRle4 = 2 };

    struct FileHeader {
        uint16_t type = 0;
        uint32_t fileSize = 0;
        uint16_t reserved1 = 0, reserved2 = 0;
        uint32_t dataOffset = 0;
    };
    struct InfoHeader {
        uint32_t size = 0;
        int32_t width = 0, height = 0;
        uint16_t planes = 0, bitCount = 0;
        uint32_t compression = 0, imageSize = 0;
        int32_t xResolution = 0, yResolution = 0;
        uint32_t coloursUsed = 0, coloursImportant = 0;
    };

    RleBitmap() = default;
    // Loaded through the resource loader; the bitmap owns the image.
    explicit RleBitmap(const char* path);
    RleBitmap(void* image, uint32_t size, bool ownsImage, const char* name);
    virtual ~RleBitmap();
    RleBitmap(const RleBitmap&) = delete;
    RleBitmap& operator=(const RleBitmap&) = delete;

    // Reads the headers and sets the palette and pixel pointers. A picture
    // that is too short for its headers, has another info-header size or
    // whose pixels lie outside the image keeps no pixel pointer (it has no
    // data), with a message naming it.
    virtual bool Init(void* image, uint32_t size, bool ownsImage, const char* name);

    bool HasData() const { return m_pixels != nullptr; }
    int Width() const { return m_info.width; }
    int Height() const { return m_info.height < 0 ? -m_info.height : m_info.height; }
    // Bytes in one stored row of an uncompressed picture (padded to 4).
    uint32_t RowBytes() const;
    // Colour count: colours used, else 2 to the power of the bits.
    uint32_t ColourCount() const;
    // Bytes of palette the image holds between its headers and its pixels.
    uint32_t PaletteBytes() const;

    uint8_t* m_image = nullptr;
    uint32_t m_size = 0;
    FileHeader m_file;
    InfoHeader m_info;
    uint8_t* m_palette = nullptr;
    uint8_t* m_pixels = nullptr;
    bool m_ownsImage = false;
};

// Decodes an RLE8 or RLE4 picture into a new uncompressed one (rows padded
// to 4 bytes; headers copied, compression 0, sizes adjusted) that owns its
// image. Null for another compression, and - with a message naming the
// picture - for codes that run past the image or past the file.
RleBitmap* DecodeRleBitmap(const RleBitmap& source, const char* name);

class ActPalette {
public:
    ActPalette() = default;
    // Loaded through the resource loader (owned).
    explicit ActPalette(const char* path);
    // The first `size` bytes of the file (owned).
    ActPalette(const char* path, uint32_t size);
    ActPalette(void* data, uint32_t size, bool ownsData);
    virtual ~ActPalette();
    ActPalette(const ActPalette&) = delete;
    ActPalette& operator=(const ActPalette&) = delete;

    uint32_t m_count = 0;
    uint8_t* m_colours = nullptr;  // r, g, b triplets
    bool m_ownsData = false;
};

// The bitmap collection (the picture list): BMP pictures by name in groups.
class BitMapCollection : public ResourceManager {
public:
    // Deletes the picture when the collection owns it (the picture frees its
    // image only when it owns that).
    void DestroyResource(void* handle) override;
    // Reads an "RLE_BITMAPS" element: every "FILENAME" under "PATH", in the
    // group "LABEL"; the collection owns these pictures and their images.
    int LoadFromXml(const XmlNode* element);
    RleBitmap* AddFromFile(const char* path, const char* group);
    // A picture over data it does not own; null (and nothing added) when
    // the name is already registered.
    RleBitmap* AddFromMemory(void* data, uint32_t size, const char* name, const char* group);
    RleBitmap* FindBitmap(const char* name) { return static_cast<RleBitmap*>(Find(name)); }

    // The run-length source decoded, registered as the source's name
    // followed by "*" in its group followed by "*" (the caller removes it
    // when done; a second call before that finds the same picture). Null
    // when the source is not RLE8 or RLE4 or cannot be decoded.
    RleBitmap* GetBitmap(const RleBitmap* source);
};

// The palette collection (the animation list).
class ActPaletteCollection : public ResourceManager {
public:
    void DestroyResource(void* handle) override;
    // Reads an "ACT_PALETTES" element as LoadFromXml of the bitmaps does.
    int LoadFromXml(const XmlNode* element);
    ActPalette* AddFromFile(const char* path, const char* group);
    ActPalette* AddFromFile(const char* path, uint32_t size, const char* group);
    ActPalette* AddFromMemory(void* data, uint32_t size, const char* name, const char* group);
    ActPalette* FindPalette(const char* name) { return static_cast<ActPalette*>(Find(name)); }
};
