/*
 * Builds one draw list that shows each loaded shader as a row of four sprites, and provides the
 * start-up and register-write helpers that go with it. StartShadedView has to come first, because
 * the list takes its frame and depth registers from the view and its passes from the shader
 * manager. The list then carries the permanent textures, a known register state, the striped
 * backdrop and the strips, in that order. The scene keeps no state of its own: what it loads stays
 * in the managers until ReleaseShaderScene empties them.
 */
#include "tools/football-render/ShaderScene.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/CrashScreen.h"
#include "gfx/TexManager.h"
#include "platform/GsMemory.h"
#include "render/DrawList.h"
#include "render/ShaderManager.h"
#include "render/ShaderState.h"
#include "render/View.h"
#include "tools/football-render/PrimitivesScene.h"

namespace render_tool {
namespace {

constexpr uint64_t kPrim = 0x00, kRgbaq = 0x01, kUv = 0x03, kXyz2 = 0x05, kXyoffset1 = 0x18, kScissor1 = 0x40,
                   kPrmodecont = 0x1A, kColclamp = 0x46, kDthe = 0x45;
constexpr uint64_t kPrimTme = 1 << 4, kPrimAbe = 1 << 6, kPrimFst = 1 << 8;
constexpr uint64_t kSprite = 6;

// The colour fills the low word and 0x3F800000, which is 1.0f, goes in the high word as Q.
// Rgba(0x10, 0x50, 0x20, 0x80) has the low word 0x80205010.
uint64_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | uint64_t(a) << 24 | uint64_t(0x3F800000) << 32;
}
// Positions are fixed point with four fraction bits and a depth of zero: Xyz(16, 8) is 0x00800100.
uint64_t Xyz(uint32_t x, uint32_t y) { return uint64_t(x * 16) | uint64_t(y * 16) << 16; }
uint64_t Uv(uint32_t u, uint32_t v) { return uint64_t(u * 16) | uint64_t(v * 16) << 16; }

// A strip is textured only if the pass has both a texture and the texture flag. The four sprites
// are 152 pixels wide and touch, running from x 16 to 624.
void Strip(DrawList& list, const ShaderPass& pass, uint32_t y0, uint32_t y1) {
    const uint64_t prim = kSprite | (pass.primFlags & (kPrimTme | kPrimAbe | kPrimFst));
    const bool textured = pass.texture != nullptr && (prim & kPrimTme);
    const uint32_t tw = textured ? pass.texture->m_width : 1, th = textured ? pass.texture->m_height : 1;
    const uint8_t* c = pass.flatColour;
    // Zero in red, green and blue together counts as no flat colour. The 0x80 grey used instead
    // leaves a modulated texture at its own brightness. The alpha comes from the table either way.
    const bool flat = c[0] | c[1] | c[2];
    const uint32_t alphas[4] = {0x20, 0x50, 0x70, 0x80};
    for (int i = 0; i < 4; ++i) {
        const uint32_t x0 = 16 + 152 * i, x1 = x0 + 152;
        // Coordinates are sent as UV in texels, so a textured strip needs the UV flag even if the
        // pass lacks it.
        Registers(list, {{kPrim, textured ? prim | kPrimFst : prim & ~kPrimTme},
                         {kRgbaq, flat ? Rgba(c[0], c[1], c[2], alphas[i]) : Rgba(0x80, 0x80, 0x80, alphas[i])},
                         {kUv, Uv(0, 0)},
                         {kXyz2, Xyz(x0, y0)},
                         {kUv, Uv(tw, th)},
                         {kXyz2, Xyz(x1, y1)}});
    }
}

}  // namespace

void Registers(DrawList& list, std::initializer_list<std::pair<uint64_t, uint64_t>> writes) {
    list.OpenDirect();
    // The tag describes one A+D register (0xE) looped once for each write, with its end-of-packet
    // bit clear. The empty tag after the data, 0x8000, carries that bit and ends the packet.
    list.AppendQuad(uint32_t(writes.size()), 0x10000000u, 0xE, 0);
    for (const auto& [reg, value] : writes) list.AppendQuad(uint32_t(value), uint32_t(value >> 32), uint32_t(reg), 0);
    list.AppendQuad(0x8000, 0, 0, 0);
    list.CloseDirect();
}

void StartShadedView(uint8_t depthPsm) {
    View::Init(640, 512, 640, 512, 3, platform::kPsmCt32, depthPsm, 2, View::kLayoutDoubleBuffered, 0, 0);
    View::ms_doubleBufferIndex = 0;
    const uint64_t frame = View::m_instance.Frame(0);
    // FRAME holds the page in its low nine bits and, from bit 16, the width in units of 64 pixels,
    // so this expects page 0 and width 10.
    if ((frame & 0x1FF) != kFramePage || (frame >> 16 & 0x3F) != kFrameWidth / 64)
        FatalErrorf("football-render: the view's first buffer is not the scene's screen");
    TexManager::Init(View::GetFrameBufferMemorySize(), 0, 0);
    // Two small rings for the streamed textures; the rest of video memory
    // for the permanent ones.
    TexManager::SetVramMode(1);
    ShaderManager::LoadShaders("globalshaders.xml", "resources\\", "InGame");
    ShaderManager::GenerateIds();
}

DmaList BuildShaderScene() {
    // A 16-bit depth buffer leaves room for the textures.
    StartShadedView(platform::kPsmZ16);
    const uint64_t frame = View::m_instance.Frame(0);
    std::vector<Shader*> shaders = ShaderManager::Shaders();
    // The vector is a copy, so the manager's own order is untouched; shaders with equal ids keep
    // their relative order.
    std::stable_sort(shaders.begin(), shaders.end(), [](const Shader* a, const Shader* b) { return a->sortId < b->sortId; });

    DrawList list;
    list.OpenOnPacketHeap();
    list.m_test = 0x30000;  // depth test on, always passing
    // Bit 32 of ZBUF masks depth writes; clearing it turns them on.
    list.m_zbuf = View::m_instance.Zbuf() & ~(uint64_t(1) << 32);
    // Every permanent texture the shaders sample, uploaded in the list itself.
    std::vector<Texture*> uploaded;
    for (const Shader* s : shaders)
        for (int k = 0; k < s->PassCount(); ++k) {
            // A texture shared by several passes goes up once. Streamed ones are noted here but
            // not uploaded.
            Texture* t = s->PassAt(k)->texture;
            if (t != nullptr && std::find(uploaded.begin(), uploaded.end(), t) == uploaded.end()) {
                uploaded.push_back(t);
                if (t->m_texelClass == Texture::kPermanent) t->AppendListUpload(list);
            }
        }
    // A zero offset lets Xyz take screen pixels directly. Scissor limits are inclusive, hence 639
    // and 447.
    Registers(list, {{kPrmodecont, 1},
                     {kColclamp, 1},
                     {kDthe, 0},
                     {ShaderRegisterState().At(5).reg, 0},
                     {kGsRegAlpha1, kDefaultAlpha1},
                     {kGsRegFba1, 0},
                     {kGsRegFrame1, frame},
                     {kGsRegZbuf1, list.m_zbuf},
                     {kGsRegTest1, list.m_test},
                     {kXyoffset1, 0},
                     {kScissor1, uint64_t(kFrameWidth - 1) << 16 | uint64_t(kFrameHeight - 1) << 48}});
    // The backdrop: stripes 16 pixels wide, dark green opaque and pale grey
    // faint.
    for (uint32_t x = 0; x < kFrameWidth; x += 16) {
        // The blend flag is not set, so each stripe's alpha reaches the frame buffer as given.
        const bool odd = (x / 16) % 2;
        Registers(list, {{kPrim, kSprite},
                         {kRgbaq, odd ? Rgba(0xB0, 0xB0, 0xA8, 0x10) : Rgba(0x10, 0x50, 0x20, 0x80)},
                         {kXyz2, Xyz(x, 0)},
                         {kXyz2, Xyz(x + 16, kFrameHeight)}});
    }
    const uint32_t n = static_cast<uint32_t>(shaders.size());
    // With 24 shaders a row is 18 pixels: 16 of sprite and a gap of 2. No shaders means no
    // division and no rows.
    const uint32_t height = n ? (kFrameHeight - 16) / n : 0;
    for (uint32_t i = 0; i < n; ++i) {
        const ShaderStage* stage = shaders[i]->CurrentStage();
        const uint32_t y0 = 8 + i * height, y1 = y0 + height - 2;
        for (const auto& pass : stage->passes) {
            AddShaderTestState(*pass, list);
            // Streamed textures come into their ring here.
            if (pass->texture != nullptr) pass->texture->Draw(list);
            Strip(list, *pass, y0, y1);
            AddShaderFogState(*pass, list);
        }
        if (stage->restorePass) AddShaderRegisterBlock(*stage->restorePass, list);
    }
    return list.Close();
}

// Textures go last because the shaders' passes point at them.
void ReleaseShaderScene() {
    ShaderManager::ReleaseDocuments();
    ShaderManager::ReleaseShaders();
    TexManager::RemoveAllTextures();
}

}  // namespace render_tool
