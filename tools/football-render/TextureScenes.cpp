/*
 * Builds three test frames for the texture manager, chosen by name: many streamed textures, a
 * texture rendered by callback, and a mipmapped floor under a changing level-of-detail bias.
 * BuildTextureScene sets up the screen and texture memory, opens the list and hands it to one of
 * the three. Each of them calls a texture's Draw and then Sprite, an order that matters because
 * the sprite itself names no texture and samples whatever was last set. The screen, viewport and
 * rendered texture stay in a shared state until ReleaseTextureScene.
 */
#include "tools/football-render/TextureScenes.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "gfx/BitMap.h"
#include "gfx/RenderedTexture.h"
#include "gfx/TexManager.h"
#include "platform/ByteOrder.h"
#include "platform/GsMemory.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/ScreenPrimitives.h"
#include "render/View.h"
#include "render/ViewPort.h"

namespace render_tool {
namespace {

// The viewport refers to the screen and the rendered texture to the viewport, so the members are
// declared in that order and destroyed in reverse.
struct SceneState {
    std::unique_ptr<FrameBuffer> screen;
    std::unique_ptr<ViewPort> whole;
    std::unique_ptr<RenderedTexture> rendered;
};
SceneState& State() {
    static SceneState s;
    return s;
}

// Each channel is cut to eight bits so that it cannot spill into its neighbour; alpha is fixed at
// 0x80.
uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b) { return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16 | 0x80u << 24; }

// A 32-bit bitmap of w x h (and levels below) whose texels the function
// gives; registered under the name, streamed on path 3.
template <typename Texel>
Texture* MakeTexture(const char* name, uint32_t w, uint32_t h, uint32_t levels, Texel texel,
                     const ShaderTexEnvAttribs* attribs = nullptr) {
    BitMap* b = new BitMap(false);
    b->m_width = static_cast<uint16_t>(w);
    b->m_height = static_cast<uint16_t>(h);
    b->m_pixelFormat = kPsmCt32;
    b->m_clutFormat = kNoClut;
    b->m_mipLevels = static_cast<uint8_t>(levels);
    b->AllocateTextureData();
    // The count leaves out the top level, hence the <=: 64 x 64 with 3 levels fills 64, 32, 16 and
    // 8. Rows have no padding, so in the 32-wide level texel (3, 2) lies (2 * 32 + 3) * 4 = 268
    // bytes in.
    for (uint32_t k = 0; k <= levels; ++k)
        for (uint32_t y = 0; y < (h >> k); ++y)
            for (uint32_t x = 0; x < (w >> k); ++x)
                platform::WriteU32LE(b->m_texels + b->LevelOffset(k) + (y * (w >> k) + x) * 4, texel(k, x, y));
    const int id = TexManager::AddTex(b, name, Texture::kPath3, Texture::kPath3, attribs, true);
    return TexManager::GetTexture(id);
}

// A sprite of the texture over the pixel rectangle (screen pixels from the
// top left), sampling the whole texture.
void Sprite(DrawList& list, const Texture& t, int x, int y, int w, int h) {
    list.OpenDirect();
    // The screen is centred on 2048 in the drawing space, so its left edge is 1728 and its top
    // 1824. Values carry four fraction bits: x 8 becomes 1736 * 16 = 27776.
    const GsPoint at(GsValue((2048 - int(kTextureSceneWidth) / 2 + x) * 16), GsValue((2048 - int(kTextureSceneHeight) / 2 + y) * 16));
    // The packet is constructed directly in the list's memory. Colour 0x80 leaves the texels at
    // their own brightness.
    new (list.Reserve(sizeof(TileUvRgba))) TileUvRgba(at, GsValue(w * 16), GsValue(h * 16), 0, GsTextureUv(0, 0),
                                                      GsValue(t.m_width * 16), GsValue(t.m_height * 16), 0x80, 0x80,
                                                      0x80, 0x80);
    list.CloseDirect();
}

// Coordinates are relative to the target's centre. Unlike Sprite, this needs the caller to have a
// direct packet open.
void Rect(DrawList& list, int x, int y, int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    new (list.Reserve(sizeof(CentredRect))) CentredRect(0, GsPoint(GsValue(x * 16), GsValue(y * 16)),
                                                        GsValue(width * 16), GsValue(height * 16), 0, r, g, b, 0x80);
}

// Height is taken to equal width. At 128 pixels h is 64, so the quadrants meet at the centre and
// the white square covers -16 to 16.
void Quadrants(void*, RenderedTexture& rt, DrawList& list, int) {
    const int h = int(rt.Width()) / 2;
    list.OpenDirect();
    Rect(list, -h, -h, h, h, 0xE0, 0x30, 0x30);
    Rect(list, 0, -h, h, h, 0x30, 0xE0, 0x30);
    Rect(list, -h, 0, h, h, 0x30, 0x30, 0xE0);
    Rect(list, 0, 0, h, h, 0xE0, 0xE0, 0x30);
    Rect(list, -h / 4, -h / 4, h / 2, h / 2, 0xF0, 0xF0, 0xF0);
    list.CloseDirect();
}

void Streamed(DrawList& list) {
    std::vector<Texture*> textures;
    for (int i = 0; i < 120; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "grid%03d.pim", i);
        // Each its own hue, with a diagonal stripe that shows its corner.
        textures.push_back(MakeTexture(name, 32, 32, 0, [i](uint32_t, uint32_t x, uint32_t y) {
            // The stripe is two texels wide and runs from the top left corner.
            if (x == y || x + 1 == y) return Rgba(0xF0, 0xF0, 0xF0);
            return Rgba(40 + (i % 12) * 18, 40 + (i / 12) * 20, 200 - int(x + y) * 2);
        }));
    }
    // Each Draw stays next to its sprite, since a later upload may take the same place in the
    // ring. The grid ends at y 404, just above the repeated row at 410.
    for (int i = 0; i < 120; ++i) {
        textures[i]->Draw(list);
        Sprite(list, *textures[i], 8 + (i % 12) * 52, 8 + (i / 12) * 40, 48, 36);
    }
    // The first row again, at the foot: uploaded again after their half was left.
    for (int i = 0; i < 12; ++i) {
        textures[i]->Draw(list);
        Sprite(list, *textures[i], 8 + i * 52, 410, 48, 32);
    }
}

void Rendered(DrawList& list) {
    SceneState& s = State();
    // Kept in the shared state because the texture manager still refers to it after this function
    // returns.
    s.rendered = std::make_unique<RenderedTexture>("scene_screen", 128, 128, kPsmCt32, 2, false);
    s.rendered->SetClearColour(0x10, 0x10, 0x10, 0x80);
    s.rendered->SetDrawCallback(&Quadrants, nullptr);
    s.rendered->SetRestoreViewPort(s.whole.get());
    const int id = s.rendered->AddToTexManager();
    Texture* top = TexManager::GetTexture(id);
    top->Draw(list);
    Sprite(list, *top, 32, 32, 128, 128);
    // Sprites have no depth: the level is K alone (LCM 1), nearest level.
    for (int level = 1; level <= 2; ++level) {
        ShaderTexEnvAttribs a = DefaultTexEnvAttribs();
        a.tex1 = texreg::Put(a.tex1, 1, texreg::kLcm, 1);
        a.tex1 = texreg::Put(a.tex1, 4, texreg::kMmin, 3);
        // K has four fraction bits, so level 1 is stored as 16 and level 2 as 32.
        a.tex1 = texreg::Put(a.tex1, uint64_t(level * 16), texreg::kK, 12);
        Texture* v = TexManager::AddTexVariant(id, a);
        v->Draw(list);
        Sprite(list, *v, 192 + (level - 1) * 160, 32, 128, 128);
    }
}

void MipFloor(DrawList& list) {
    static const uint32_t kLevelColours[4] = {Rgba(0x30, 0xA0, 0x30), Rgba(0xE0, 0xC0, 0x30), Rgba(0x30, 0x60, 0xE0),
                                              Rgba(0xE0, 0x40, 0xA0)};
    ShaderTexEnvAttribs a = DefaultTexEnvAttribs();
    a.tex1 = texreg::Put(a.tex1, 1, texreg::kLcm, 1);
    a.tex1 = texreg::Put(a.tex1, 4, texreg::kMmin, 3);
    // K starts at zero, so the bias alone decides the level.
    a.tex1 = texreg::Put(a.tex1, 0, texreg::kK, 12);
    Texture* floor = MakeTexture("floor.pim", 64, 64, 3, [](uint32_t k, uint32_t x, uint32_t y) {
        // The level's colour in a chequer so that the scale shows too.
        const uint32_t c = kLevelColours[k];
        // The dark squares drop the top bit of each colour channel and keep alpha: 0xE0 becomes
        // 0x60, while 0x30 stays as it is.
        return ((x / 4 + y / 4) & 1) ? c : (c & 0xFF7F7F7Fu);
    }, &a);
    // Called once the floor is registered and before the first bias update.
    TexManager::CollectMipTextures();
    // A zoom a over 3.5: -log2(a / 3.5) is added to K, so 3.5 x 2 picks
    // level 0 (clamped), 3.5 level 0, 3.5 / 2 level 1, 3.5 / 4 level 2,
    // 3.5 / 8 level 3.
    const float zooms[5] = {7.0f, 3.5f, 1.75f, 0.875f, 0.4375f};
    for (int band = 0; band < 5; ++band) {
        // The bias is changed before Draw so that each band is drawn with its own.
        TexManager::UpdateLodBias(zooms[band], 3.5f);
        floor->Draw(list);
        Sprite(list, *floor, 16, 16 + band * 84, 608, 76);
    }
}

}  // namespace

// Keep these names in step with the choice in BuildTextureScene, where any name but the first two
// draws the floor.
bool IsTextureScene(const std::string& name) { return name == "streamed" || name == "rendered" || name == "mipfloor"; }

DmaList BuildTextureScene(const std::string& name) {
    DisplaySettings display = GetDisplaySettings();
    display.displayWidth = kTextureSceneWidth;
    display.displayHeight = kTextureSceneHeight;
    SetDisplaySettings(display);
    View::ms_doubleBufferIndex = 0;
    SceneState& s = State();
    s.screen = std::make_unique<FrameBuffer>(0, kTextureSceneWidth, kTextureSceneHeight, platform::kPsmCt32, false, false);
    s.whole = std::make_unique<ViewPort>(s.screen.get());
    s.whole->SetClearColour(0x80302820);
    // Texture memory begins where the screen's buffer ends, so the screen has to exist first.
    TexManager::Init(s.screen->GetSizeInBytes(), 0, 0);
    TexManager::SetVramMode(0);

    DrawList list;
    list.OpenOnPacketHeap();
    list.OpenDirect();
    s.screen->AddRegisterPacket(list);
    s.whole->AddDrawEnvironment(list, true, true);
    list.CloseDirect();
    if (name == "streamed") Streamed(list);
    else if (name == "rendered") Rendered(list);
    else MipFloor(list);
    return list.Close();
}

// Textures leave the manager before the rendered texture it knows is destroyed; then come the
// viewport that texture restores and, last, the screen under it.
void ReleaseTextureScene() {
    TexManager::RemoveAllTextures();
    SceneState& s = State();
    s.rendered.reset();
    s.whole.reset();
    s.screen.reset();
}

}  // namespace render_tool
