#pragma once
// Rendered textures: textures whose texels the graphics chip draws at run
// time into a frame buffer of their own (with an optional depth buffer and
// mip levels), registered with the texture manager like any image. When a
// draw needs one that is not resident it is placed (permanently or in a
// streaming ring) and its content is drawn on the spot, inside the draw
// list, by the owner's callback; each mip level is then drawn as a scaled
// copy of the top level.
#include <cstdint>
#include <string>

#include "gfx/BitMap.h"
#include "gfx/TexEnv.h"

class DrawList;
class FrameBuffer;
class ViewPort;
class XmlNode;

class RenderedTexture {
public:
    using DrawCallback = void (*)(void* user, RenderedTexture& texture, DrawList& list, int path);

    // Height before width. psm: 0 PSMCT32, 2 PSMCT16 or 10 PSMCT16S.
    RenderedTexture(const char* name, uint32_t height, uint32_t width, uint8_t psm, uint32_t mipLevels,
                    bool useDepth);
    // From a "RENDERED_TEXTURE" element: NAME, WIDTH, HEIGHT, PIXEL_FORMAT,
    // MIPMAP_LEVELS, USE_Z_BUFFER. A missing or unreadable required key stops
    // the program naming the element's file.
    RenderedTexture(const XmlNode* element, const char* fileName);
    ~RenderedTexture();
    RenderedTexture(const RenderedTexture&) = delete;
    RenderedTexture& operator=(const RenderedTexture&) = delete;

    // Registers under the name with ".pim" appended, streamed on path 3.
    int AddToTexManager();
    void SetClearEnabled(bool on);
    void SetClearColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void SetFrameBufferMask(uint32_t mask);
    void SetDrawCallback(DrawCallback callback, void* user) {
        m_callback = callback;
        m_user = user;
    }
    // Where drawing goes back to after the content; null: nothing is set
    // again (the caller's list sets its own target next).
    void SetRestoreViewPort(ViewPort* viewport) { m_restore = viewport; }

    // Permanent placement from an allocator (kNotResident when it does not
    // fit), then the addresses spread.
    void Place(BitMap::VramAllocator& allocator);
    // Placement at a byte address (a ring's), then the addresses spread.
    void PlaceAt(uint32_t byteAddress);
    void MarkNotResident();
    // The content is drawn again at the next draw that uses the texture,
    // where it is placed now (its owner's picture changed).
    void RequestRedraw() { m_state[0] = m_state[1] = 0; }
    void DrawContent(DrawList& list, int path);
    bool Drawn() const { return m_state[0] != 0; }

    const TexEnv& Env() const { return m_env; }
    const std::string& Name() const { return m_name; }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint8_t PixelFormat() const { return m_psm; }
    uint8_t DepthFormat() const { return m_depthFormat; }
    bool UsesDepth() const { return m_useDepth; }
    uint32_t MipLevels() const { return m_mipLevels; }
    uint32_t TexelAddress() const { return m_texelAddress; }
    uint32_t DepthAddress() const { return m_depthAddress; }
    uint32_t VramBytes() const { return m_vramBytes; }
    int TextureId() const { return m_textureId; }
    FrameBuffer* Target() const { return m_frameBuffer; }
    ViewPort* View() const { return m_viewport; }
    ViewPort* LevelView(uint32_t level) const { return level >= 1 && level <= m_mipLevels ? m_levelViews[level - 1] : nullptr; }
    const TexEnv* MipSampler() const { return m_mipEnv; }

    // "QOB_GS_PSMCT32" 0, "QOB_GS_PSMCT16S" 10, anything else 2.
    static uint8_t PixelFormatFromText(const char* text);

private:
    void Build(const char* name, uint32_t height, uint32_t width, uint8_t psm, uint32_t mipLevels, bool useDepth);
    void SpreadAddresses();
    void MakeViews();

    std::string m_name;
    uint32_t m_vramBytes = 0;
    uint32_t m_height = 0, m_width = 0;
    uint8_t m_psm = 0;
    uint32_t m_mipLevels = 0;
    uint32_t m_state[2] = {};
    ViewPort* m_restore = nullptr;
    TexEnv m_env{32, 32, kNotResident, 0, kNotResident, 0xFF, 0};
    TexEnv* m_mipEnv = nullptr;
    FrameBuffer* m_levelBuffers[kMaxMipLevels] = {};
    ViewPort* m_levelViews[kMaxMipLevels] = {};
    FrameBuffer* m_frameBuffer = nullptr;
    ViewPort* m_viewport = nullptr;
    uint32_t m_texelAddress = kNotResident;
    uint32_t m_depthAddress = kNotResident;
    bool m_useDepth = false;
    uint8_t m_depthFormat = 48;
    int m_textureId = -1;
    DrawCallback m_callback = nullptr;
    void* m_user = nullptr;
    bool m_clearEnabled = true;
    uint32_t m_clearColour = 0;
    uint32_t m_frameMask = 0;
};
