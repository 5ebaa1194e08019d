/*
 * Manages a texture whose texels are drawn by the GS instead of loaded. Build sets up the buffers
 * and views with no real address; Place or PlaceAt then gives them video memory, and
 * SpreadAddresses passes that address to the texture environments, frame buffers and views.
 * DrawContent appends the owner's drawing through a callback, derives the mip levels from it and
 * returns to the restore view. Clear and mask settings are kept in the object because the views
 * are rebuilt whenever an address is set.
 */
#include "gfx/RenderedTexture.h"

#include <strings.h>

#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <new>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "gfx/TexManager.h"
#include "platform/ByteOrder.h"
#include "platform/GsRegs.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/ScreenPrimitives.h"
#include "render/ViewPort.h"

namespace {

constexpr uint32_t kPage = 8192;
constexpr uint32_t kQOne = 0x3F800000u;  // 1.0f

uint32_t RoundUp(uint64_t v, uint32_t to) { return static_cast<uint32_t>((v + to - 1) / to * to); }

// Wraps the flush in its own DMA tag, so it may only be appended while no direct block is open.
// The 2 in the first quad's tag and in its last word both count the two quads that follow.
void AppendTexflush(DmaStream& list) {
    list.AppendQuad(kDmaTagCnt | 2, 0, 0, 0x50000002u);
    list.AppendQuad(1 | 0x8000, 0x10000000u, 0xE, 0);
    list.AppendQuad(0, 0, platform::kGsRegTexflush, 0);
}

const char* RequiredText(const XmlNode* element, const char* key, const char* fileName) {
    const XmlNode* n = element ? element->SelectSingleNode(key) : nullptr;
    const char* v = n ? n->NodeStringValue() : nullptr;
    // A missing element, a missing node and empty text all end in the same fatal error.
    if (v == nullptr || v[0] == 0) FatalErrorf("%s: a RENDERED_TEXTURE has no %s", fileName, key);
    return v;
}

uint32_t RequiredNumber(const XmlNode* element, const char* key, const char* fileName) {
    const char* text = RequiredText(element, key, fileName);
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // The text must be a number to its very end: "64" passes, "64px" does not. An overflowing
    // number comes back as a huge value and fails the upper bound.
    if (end == text || *end != 0 || v <= 0 || v > 1024)
        FatalErrorf("%s: RENDERED_TEXTURE %s \"%s\" is not a size from 1 to 1024", fileName, key, text);
    return static_cast<uint32_t>(v);
}

}  // namespace

uint8_t RenderedTexture::PixelFormatFromText(const char* text) {
    if (text != nullptr && std::strcmp(text, "QOB_GS_PSMCT32") == 0) return kPsmCt32;
    if (text != nullptr && std::strcmp(text, "QOB_GS_PSMCT16S") == 0) return kPsmCt16s;
    // Null or unknown text falls back to 16 bits without an error.
    return kPsmCt16;
}

RenderedTexture::RenderedTexture(const char* name, uint32_t height, uint32_t width, uint8_t psm, uint32_t mipLevels,
                                 bool useDepth) {
    Build(name, height, width, psm, mipLevels, useDepth);
}

RenderedTexture::RenderedTexture(const XmlNode* element, const char* fileName) {
    const char* name = RequiredText(element, "NAME", fileName);
    const uint32_t width = RequiredNumber(element, "WIDTH", fileName);
    const uint32_t height = RequiredNumber(element, "HEIGHT", fileName);
    const uint8_t psm = PixelFormatFromText(RequiredText(element, "PIXEL_FORMAT", fileName));
    uint32_t levels = 0;
    if (const XmlNode* n = element->SelectSingleNode("MIPMAP_LEVELS")) levels = static_cast<uint32_t>(std::atoi(n->NodeStringValue()));
    // Presence alone turns depth on; the element's text is not read.
    const bool depth = element->SelectSingleNode("USE_Z_BUFFER") != nullptr;
    Build(name, height, width, psm, levels, depth);
}

void RenderedTexture::Build(const char* name, uint32_t height, uint32_t width, uint8_t psm, uint32_t mipLevels,
                            bool useDepth) {
    m_name = name;
    m_height = height;
    m_width = width;
    m_psm = psm;
    // Only levels that keep a pixel: a 1-pixel level has nothing below it.
    while (mipLevels > 0 && ((width >> mipLevels) == 0 || (height >> mipLevels) == 0)) --mipLevels;
    // A 64 x 16 texture asked for 6 levels keeps 4, since 16 >> 5 is 0; the cap then holds the
    // count to the size of the level arrays.
    m_mipLevels = mipLevels > kMaxMipLevels ? kMaxMipLevels : mipLevels;
    // The table counts nibbles per pixel, hence the halving: 64 x 64 at 8 nibbles is 16384 bytes.
    // Mip levels and depth are not included.
    m_vramBytes = width * height * gVramNibbleSizeArray[psm & 63] / 2;
    m_useDepth = useDepth;
    m_depthFormat = psm == kPsmCt16 ? 50 : 48;
    m_env = TexEnv(width, height, psm, m_mipLevels, useDepth ? m_depthFormat : 0xFF);
    if (m_mipLevels > 0) {
        // A second, single-level view of the same top texels, used as the source when the levels
        // are drawn. Decal mode passes texels through unchanged by the vertex colour.
        m_mipEnv = new TexEnv(width, height, kNotResident, psm, kNotResident, 0xFF, 0);
        ShaderTexEnvAttribs decal = DefaultTexEnvAttribs();
        decal.tex0 = texreg::Put(texreg::Put(0, 0, texreg::kTcc, 1), 1, texreg::kTfx, 2);
        decal.tex1 = texreg::Put(decal.tex1, 0, texreg::kK, 12);
        m_mipEnv->ApplyAttribs(decal);
    }
    // Address 0 only fills the place until SpreadAddresses initialises the buffer again with the
    // real one.
    m_frameBuffer = new FrameBuffer(0, static_cast<uint16_t>(width), static_cast<uint16_t>(height), psm,
                                    useDepth ? m_depthFormat : 0, useDepth ? 2 : 0, false, true);
    for (uint32_t k = 1; k <= m_mipLevels; ++k)
        m_levelBuffers[k - 1] = new FrameBuffer(0, static_cast<uint16_t>(width >> k), static_cast<uint16_t>(height >> k),
                                                psm, false, true);
    // Comes last because each view is made over a buffer created above.
    MakeViews();
}

RenderedTexture::~RenderedTexture() {
    // A texture still registered over this one goes with it, so nothing
    // draws from freed memory.
    if (m_textureId >= 0)
        if (Texture* t = TexManager::GetTexture(m_textureId); t != nullptr && t->Source().rendered == this)
            TexManager::RemoveTex(m_textureId);
    // Runs over the full arrays, so entries of unused levels must be null. Views go before the
    // buffers they were made over.
    for (uint32_t k = 0; k < kMaxMipLevels; ++k) {
        delete m_levelViews[k];
        delete m_levelBuffers[k];
    }
    delete m_viewport;
    delete m_frameBuffer;
    delete m_mipEnv;
}

// Replaces the view objects, so pointers to the old ones are dead after a placement. Settings made
// on a view directly are lost; only those kept in members are applied again.
void RenderedTexture::MakeViews() {
    delete m_viewport;
    m_viewport = new ViewPort(m_frameBuffer);
    m_viewport->m_clearEnabled = m_clearEnabled ? 1 : 0;
    SetClearColour(m_clearColour & 0xFF, (m_clearColour >> 8) & 0xFF, (m_clearColour >> 16) & 0xFF, m_clearColour >> 24);
    m_viewport->SetFrameBufferMask(m_frameMask);
    for (uint32_t k = 0; k < m_mipLevels; ++k) {
        delete m_levelViews[k];
        m_levelViews[k] = new ViewPort(m_levelBuffers[k]);
        m_levelViews[k]->DisableClear();
        // The levels are copies of the top: they write what it writes.
        m_levelViews[k]->SetFrameBufferMask(m_frameMask);
    }
}

int RenderedTexture::AddToTexManager() {
    const std::string name = m_name + ".pim";
    // The id is kept so that the destructor can find and remove the registration.
    m_textureId = TexManager::AddTex(*this, name.c_str(), Texture::kPath3, Texture::kPath3, nullptr);
    return m_textureId;
}

void RenderedTexture::SetClearEnabled(bool on) {
    m_clearEnabled = on;
    m_viewport->m_clearEnabled = on ? 1 : 0;
}

void RenderedTexture::SetClearColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Red is the lowest byte: 0x10, 0x20, 0x30 and alpha 0x80 give 0x80302010. MakeViews takes the
    // value apart in the same order.
    m_clearColour = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    m_viewport->SetClearColour(m_clearColour);
    // Patches both packet sets of the view directly, so this offset must follow any change to the
    // ViewPort's packet layout.
    for (uint8_t* set : {m_viewport->m_sets[0], m_viewport->m_sets[1]})
        platform::WriteU32LE(set + (ViewPort::kClear + 3) * 16 + 4, kQOne);
}

void RenderedTexture::SetFrameBufferMask(uint32_t mask) {
    m_frameMask = mask;
    m_viewport->SetFrameBufferMask(mask);
    for (uint32_t k = 0; k < m_mipLevels; ++k) m_levelViews[k]->SetFrameBufferMask(mask);
}

void RenderedTexture::Place(BitMap::VramAllocator& allocator) {
    // Targets begin on whole pages: from 10000 the next start is 16384.
    const uint64_t address = RoundUp(allocator.next, kPage);
    const uint64_t end = address + uint64_t(m_env.Layout().pages) * kPage;
    allocator.next = static_cast<uint32_t>(end > 0xFFFFFFFFu ? 0xFFFFFFFFu : end);
    // When the end passes the limit the texture becomes not resident, though allocator.next has
    // moved on all the same.
    PlaceAt(end > allocator.limit ? kNotResident : static_cast<uint32_t>(address));
}

void RenderedTexture::PlaceAt(uint32_t byteAddress) {
    // Nothing has been drawn at the new address yet, so the state starts over.
    m_state[0] = m_state[1] = 0;
    m_texelAddress = byteAddress;
    SpreadAddresses();
}

// The frame buffers and views keep their old address; DrawContent tests m_texelAddress and leaves
// before using them.
void RenderedTexture::MarkNotResident() {
    m_state[0] = m_state[1] = 0;
    m_texelAddress = m_depthAddress = kNotResident;
    m_env.SetVramAddress(kNotResident);
    if (m_mipEnv) m_mipEnv->SetVramAddress(kNotResident);
}

void RenderedTexture::SpreadAddresses() {
    m_env.SetVramAddress(m_texelAddress);
    if (m_mipEnv) m_mipEnv->SetVramAddress(m_texelAddress);
    if (m_texelAddress == kNotResident) {
        m_depthAddress = kNotResident;
        return;
    }
    const TexLayout& layout = m_env.Layout();
    m_depthAddress = m_useDepth ? m_texelAddress + layout.depthOffset : kNotResident;
    // Frame buffers count in 32-bit words, hence the division by 4: byte address 32768 becomes
    // 8192.
    m_frameBuffer->Init(m_texelAddress / 4, static_cast<uint16_t>(m_width), static_cast<uint16_t>(m_height), m_psm,
                        m_useDepth ? m_depthFormat : 0, m_useDepth ? 2 : 0, false, true);
    if (m_useDepth) {
        // The depth buffer lies where the layout put it, after the levels.
        const uint64_t zbuf = ((m_depthAddress / kPage) & 0x1FF) | (uint64_t(m_depthFormat & 0xF) << 24);
        // Depth at byte 262144 is page 32. The register value holds the page in its low 9 bits and
        // the format's low 4 bits from bit 24, so format 50 is stored as 2. These writes must
        // follow Init to replace the depth address it was given no way to know.
        m_frameBuffer->m_depthPage = m_depthAddress / kPage;
        gsword::PutAd(m_frameBuffer->m_packets[0] + 80, platform::kGsRegZbuf_1, zbuf);
        gsword::PutAd(m_frameBuffer->m_packets[0] + 112, platform::kGsRegZbuf_2, zbuf);
    }
    for (uint32_t k = 1; k <= m_mipLevels; ++k)
        m_levelBuffers[k - 1]->Init((m_texelAddress + layout.level[k].pageBase) / 4,
                                    static_cast<uint16_t>(m_width >> k), static_cast<uint16_t>(m_height >> k), m_psm,
                                    0, 0, false, true);
    // The existing views were made from the buffers' former addresses.
    MakeViews();
}

void RenderedTexture::DrawContent(DrawList& list, int path) {
    // The callback is not run either, so owners cannot count on it every frame.
    if (m_texelAddress == kNotResident) return;
    // 1. The texture's own target, cleared when asked.
    list.OpenDirect();
    list.AppendQuad(1 | 0x8000, 0x10000000u, 0xE, 0);
    list.AppendQuad(0, 0, platform::kGsRegTexflush, 0);
    m_viewport->AddDrawEnvironment(list, m_clearEnabled, true);
    list.CloseDirect();
    // 2. The owner's drawing.
    if (m_callback) m_callback(m_user, *this, list, path);
    // 3. What was drawn becomes readable as texels.
    AppendTexflush(list);
    // 4. Each level a scaled copy of the top one.
    if (m_mipLevels > 0) {
        // Every level samples the top texels, not the level before it, so the one flush above
        // serves them all.
        m_mipEnv->AppendPacket(list);
        for (uint32_t k = 1; k <= m_mipLevels; ++k) {
            const uint32_t w = m_width >> k, h = m_height >> k;
            list.OpenDirect();
            m_levelViews[k - 1]->AddDrawEnvironment(list, false, true);
            // 0x8000 is 2048 x 16, the centre of the drawing area in 1/16 pixel, and w * 8 is half
            // the width in the same unit. A level 32 wide starts at 32768 - 256 = 32512, pixel
            // 2032, and spans 512 units.
            const GsPoint corner(static_cast<GsValue>(0x8000 - w * 8), static_cast<GsValue>(0x8000 - h * 8));
            new (list.Reserve(sizeof(TileUvRgba)))
                TileUvRgba(corner, static_cast<GsValue>(w * 16), static_cast<GsValue>(h * 16), 0, GsTextureUv(0, 0),
                           static_cast<GsValue>(m_width * 16), static_cast<GsValue>(m_height * 16), 0x80, 0x80, 0x80,
                           0x80);
            list.CloseDirect();
        }
        // Makes the new levels readable as texels too.
        AppendTexflush(list);
    }
    // 5. Back to where the list was drawing.
    if (m_restore != nullptr) {
        list.OpenDirect();
        m_restore->AddDrawEnvironment(list, false, false);
        list.CloseDirect();
    }
    // Set only once the drawing is in the list; PlaceAt and MarkNotResident clear it.
    m_state[0] = 1;
}
