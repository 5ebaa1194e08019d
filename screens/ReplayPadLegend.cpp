/*
 * Draws two strips cut from one texture near the bottom of the screen. The constructor finds the
 * texture or loads it, and notes in m_ownsTexture whether the loading was its own, so that the
 * destructor removes only that. Draw takes the strips' pixel rectangles from Layout and queues the
 * texture, the blend settings and one textured rectangle per strip.
 */
#include "screens/ReplayPadLegend.h"

#include "core/FileSystem.h"

#include <new>

#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "platform/GsRegs.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/ScreenPrimitives.h"

ReplayPadLegend* ReplayPadLegend::ms_instance = nullptr;

ReplayPadLegend::ReplayPadLegend() {
    m_texture = TexManager::GetTexId(kTextureFile);
    // A match built without the disc's pictures (the harness) has no legend
    // to draw; it is not a reason to stop the match.
    if (m_texture < 0 && FileSystem::FileExists(kTextureFile)) {
        m_texture = TexManager::LoadTexture(kTextureFile, Texture::kPath3, Texture::kPath3, nullptr, 0);
        m_ownsTexture = m_texture >= 0;
    }
    ms_instance = this;
}

ReplayPadLegend::~ReplayPadLegend() {
    // The id is looked up again because the texture may already have been removed elsewhere.
    if (m_ownsTexture && TexManager::GetTexture(m_texture) != nullptr) TexManager::RemoveTex(m_texture);
    if (ms_instance == this) ms_instance = nullptr;
}

void ReplayPadLegend::Layout(uint32_t width, uint32_t height, ReplayPadSprite out[2]) {
    // On a 640 by 448 display v is 0.875: the left strip is 73 pixels high (73.5 cut) and starts
    // at 448 - 82 = 366.
    const float w = float(width) / 640.0f, v = float(height) / 512.0f;
    const int32_t bottom = int32_t(height);
    out[0] = {52, 76, 10, bottom - int32_t(float(kLeftHeight + 10) * v), int32_t(256.0f * w),
              int32_t(float(kLeftHeight) * v)};
    out[1] = {0, 51, int32_t(374.0f * w), bottom - int32_t(float(kRightHeight + 10) * v), int32_t(256.0f * w),
              int32_t(float(kRightHeight) * v)};
}

void ReplayPadLegend::Draw(DrawList& list) {
    Texture* texture = TexManager::GetTexture(m_texture);
    if (texture == nullptr) return;
    const DisplaySettings& display = GetDisplaySettings();
    ReplayPadSprite sprites[2];
    Layout(display.displayWidth, display.displayHeight, sprites);
    texture->Draw(list);
    list.OpenDirect();
    // Room for the tag and two register writes, 16 bytes each; the 2 in the tag must match the
    // writes that follow.
    uint8_t* p = list.Reserve(3 * 16);
    gsword::PutAdTag(p, 2);
    gsword::PutAd(p + 16, platform::kGsRegTest_1, 0x30000);
    gsword::PutAd(p + 32, platform::kGsRegAlpha_1, 0x44);  // (Cs - Cd) x As + Cd
    // Strip positions count from the screen's top left, the drawing origin is its centre, and
    // units are sixteenths of a pixel: on a 640-wide display left 10 becomes (-320 + 10) * 16 =
    // -4960.
    const int32_t left = -int32_t(display.displayWidth) / 2, top = -int32_t(display.displayHeight) / 2;
    for (const ReplayPadSprite& s : sprites) {
        const GsPoint corner(static_cast<GsValue>(gs::kOrigin.x + (left + s.left) * 16),
                             static_cast<GsValue>(gs::kOrigin.y + (top + s.y) * 16));
        new (list.Reserve(sizeof(TileUvRgba)))
            TileUvRgba(corner, static_cast<GsValue>(s.width * 16), static_cast<GsValue>(s.height * 16), 1,
                       GsTextureUv(gs::kHalf, static_cast<GsValue>(s.top * 16)), 256 * 16,
                       static_cast<GsValue>(s.rows * 16), 128, 128, 128, 128);
    }
    list.CloseDirect();
    ++m_draws;
}
