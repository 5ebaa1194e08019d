#pragma once
// A texture over a bitmap, as far as the start-up pictures need one: its
// place in video memory and its upload. The register packet, the texture
// manager's placement and streaming come with the texture manager; until then
// every mip level takes its own page group after the one before, and the CLUT
// the page after the last level.
//
// A texture that has not been placed lies at video address 0, where the
// start-up screens want their full-screen pictures: an upload of an unplaced
// picture lands in the frame buffer.
#include <cstdint>

#include "gfx/BitMap.h"

class DmaStream;

class Texture {
public:
    // A texture over a bitmap the caller keeps; not resident.
    Texture(const char* name, BitMap& bitmap);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Places the texels at this video byte address (a multiple of 256).
    void SetVramAddress(uint32_t byteAddress);

    // Appends the upload (CLUT first, then every level) to a stream; false
    // when there is nothing to upload.
    bool AppendUpload(DmaStream& stream);
    // Uploads at once through the GIF channel on the temporary heap and waits
    // for the transfer.
    void SendToVramImmediately();

    const char* Name() const { return m_name; }
    uint32_t TexelBlockAddress() const { return m_texelBlock; }
    uint32_t ClutBlockAddress() const { return m_clutBlock; }
    // Block offset of a level from the texels' address, and its buffer width.
    uint32_t LevelBlockOffset(uint32_t level) const { return m_levelBlocks[level]; }
    uint32_t LevelBufferWidth(uint32_t level) const;

    uint8_t m_uploadNeeded = 1;
    uint8_t m_uploadEveryDraw = 0;

private:
    char m_name[32] = {};
    BitMap* m_source;
    uint32_t m_texelBlock = 0;
    uint32_t m_clutBlock = 0;
    uint32_t m_levelBlocks[kMaxMipLevels + 1] = {};
    uint32_t m_clutBlockOffset = 0;
};
