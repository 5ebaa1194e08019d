/*
 * Keeps a fixed table of textures for marks drawn on and around the pitch, and turns sprite
 * records into textured quads on a draw list. Loading fills gOverlayIds, whose ids are checked
 * against the texture manager by name before use. Drawing has two stages: OverlaySpriteQuad works
 * out corners and depth without touching the list, and only when it succeeds is the texture looked
 * up, sent and followed by the quad. World sprites are projected and dropped when too near or
 * wholly outside the window; screen sprites skip both tests.
 */
#include "gfx/OverlaySprite.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <cmath>
#include <new>
#include <string>

#include "camera/camera/CameraGraphics.h"
#include "gfx/BitMap.h"
#include "gfx/TexManager.h"
#include "platform/GsRegs.h"
#include "platform/Print.h"
#include "render/DrawList.h"
#include "render/ScreenPrimitives.h"

namespace {

constexpr const char* kFolder = "/Resources/General_Textures/";

// The name is what the texture is registered under and later compared with; the file is what is
// read from the folder. They differ for the zonal icons: "ziconpass_cross.pim" is read from
// "zonaliconpass_cross.pim".
struct OverlaySlot {
    const char* name;  // null: empty
    const char* file;
};

// The index is the slot number a sprite carries, so entries must keep their places; the two empty
// ones hold the numbering.
constexpr OverlaySlot kSlots[kOverlayTextureSlots] = {
    {"PlayerMarker.pim", "PlayerMarker.pim"},
    {"PlayerMarker2.pim", "PlayerMarker2.pim"},
    {"PlayerMarkercz.pim", "PlayerMarkercz.pim"},
    {"iconpass_cross.pim", "iconpass_cross.pim"},
    {"iconpass_circle.pim", "iconpass_circle.pim"},
    {"iconpass_square.pim", "iconpass_square.pim"},
    {"iconpass_triangle.pim", "iconpass_triangle.pim"},
    {"iconpass_background.pim", "iconpass_background.pim"},
    {nullptr, nullptr},
    {"radarplayer1.pim", "radarplayer1.pim"},
    {"radarplayer2.pim", "radarplayer2.pim"},
    {"radarball.pim", "radarball.pim"},
    {nullptr, nullptr},
    {"offscreen.pim", "offscreen.pim"},
    {"ballshadow.pim", "ballshadow.pim"},
    {"arrow.pim", "arrow.pim"},
    {"arrowcol.pim", "arrowcol.pim"},
    {"ziconpass_cross.pim", "zonaliconpass_cross.pim"},
    {"ziconpass_circle.pim", "zonaliconpass_circle.pim"},
    {"ziconpass_square.pim", "zonaliconpass_square.pim"},
    {"ziconpass_triangle.pim", "zonaliconpass_triangle.pim"},
    {"ziconpass_backgnd.pim", "zonaliconpass_background.pim"},
    {"ball_target.pim", "ball_target.pim"},
    {"offsideline.pim", "offsideline.pim"},
    {"skid.pim", "skid.pim"},
};

// The table: texture ids, -1 when empty; whether an unusable slot was named
// in the log.
int gOverlayIds[kOverlayTextureSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
bool gOverlayReported[kOverlayTextureSlots] = {};

// Depth in centimetres at or below which a world sprite is not drawn, and
// the scene's centimetres to its metres.
constexpr float kNearLimit = 50.0f;
constexpr float kCentimetres = 100.0f, kToMetres = 0.01f;
// The window a world sprite must reach into, pixels.
constexpr float kWindowLeft = 1536.0f, kWindowRight = 2560.0f, kWindowTop = 1792.0f, kWindowBottom = 2304.0f;
// 4095 whole pixels x 16 = 65520, which still fits the GS's 16-bit coordinates.
constexpr float kHighestCoordinate = 65520.0f;  // 1/16 pixel
constexpr float kDegrees = 3.14159265f / 180.0f;

// Corner offsets in strip order: top left, top right, bottom left, bottom
// right of the texture.
constexpr float kSignX[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
constexpr float kSignY[4] = {-1.0f, -1.0f, 1.0f, 1.0f};

struct Projected {
    float x, y, depth, w;  // pixels, depth value, depth in centimetres
};

// Takes centimetres: 250 becomes 2.5 for the matrix, and the resulting w is scaled back by 100 so
// that callers can compare it with kNearLimit.
Projected Project(const CameraGraphics& camera, float x, float y, float z) {
    const Vector3 s = camera.matrices[CameraGraphics::kWorldToScreen].Transform(
        Vector3(x * kToMetres, y * kToMetres, z * kToMetres, 1.0f));
    const float w = s.w;
    // Written as a negation so that a NaN also ends here. Position and depth are zeros then;
    // callers must test w first.
    if (!(w > 0.0f)) return {0.0f, 0.0f, 0.0f, w * kCentimetres};
    return {s.x / w, s.y / w, s.z / w, w * kCentimetres};
}

// True when all four points lie beyond one edge of the window.
bool OutsideWindow(const float px[4], const float py[4]) {
    const auto all = [&](auto test) {
        for (int i = 0; i < 4; ++i)
            if (!test(i)) return false;
        return true;
    };
    // The four corners must share one edge: a quad with corners left of and above the window
    // passes if no single edge excludes all four. A corner exactly on an edge counts as inside.
    return all([&](int i) { return px[i] < kWindowLeft; }) || all([&](int i) { return px[i] > kWindowRight; }) ||
           all([&](int i) { return py[i] < kWindowTop; }) || all([&](int i) { return py[i] > kWindowBottom; });
}

// A pixel size held between its limits (negative limits are none).
float Limited(float size, float minimum, float maximum, bool* applied) {
    *applied = false;
    // The minimum is tested first, so it wins should it exceed the maximum.
    if (minimum >= 0.0f && size < minimum) {
        *applied = true;
        return minimum;
    }
    if (maximum >= 0.0f && size > maximum) {
        *applied = true;
        return maximum;
    }
    return size;
}

// World corners of a ground or camera-facing sprite, projected; false when
// one lies at the near limit or nearer.
bool ProjectCorners(const CameraGraphics& camera, const float wx[4], const float wy[4], const float wz[4],
                    float px[4], float py[4], float* nearestDepth) {
    *nearestDepth = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const Projected p = Project(camera, wx[i], wy[i], wz[i]);
        // One corner too near rejects the whole sprite, since nothing here clips a quad. At
        // exactly 50 cm it is rejected too.
        if (!(p.w > kNearLimit)) return false;
        px[i] = p.x;
        py[i] = p.y;
        *nearestDepth = std::max(*nearestDepth, p.depth);
    }
    return true;
}

}  // namespace

void LoadOverlayTextures() {
    // Releases what an earlier load registered before its ids are overwritten.
    UnloadOverlayTextures();
    for (int slot = 0; slot < kOverlayTextureSlots; ++slot) {
        // A fresh load lets each slot be reported once more.
        gOverlayReported[slot] = false;
        if (kSlots[slot].name == nullptr) continue;
        const std::string path = std::string(kFolder) + kSlots[slot].file;
        BitMap* bitmap = new BitMap(true);
        bitmap->InitPim(path.c_str());
        gOverlayIds[slot] =
            TexManager::AddTex(bitmap, kSlots[slot].name, Texture::kPath3, Texture::kPath3, nullptr, true);
    }
}

Texture* GetOverlayTexture(int slot) {
    if (slot < 0 || slot >= kOverlayTextureSlots || gOverlayIds[slot] < 0) return nullptr;
    // The manager may have dropped every texture (and handed the id on)
    // since the table was loaded: the slot answers only for its own.
    Texture* texture = TexManager::GetTexture(gOverlayIds[slot]);
    // Names compare without regard to case. Empty slots never get here with their null name, as
    // their id stays -1.
    return texture != nullptr && strcasecmp(texture->Name(), kSlots[slot].name) == 0 ? texture : nullptr;
}

void UnloadOverlayTextures() {
    for (int slot = 0; slot < kOverlayTextureSlots; ++slot) {
        // Going through GetOverlayTexture means an id the manager has since given to another
        // texture is not removed by mistake.
        if (GetOverlayTexture(slot) != nullptr) TexManager::RemoveTex(gOverlayIds[slot]);
        gOverlayIds[slot] = -1;
    }
}

const char* OverlayTextureName(int slot) {
    return slot >= 0 && slot < kOverlayTextureSlots ? kSlots[slot].name : nullptr;
}

OverlaySprite::OverlaySprite(uint32_t c, uint8_t s, uint8_t m, float px, float py, float pz, float hw, float hh)
    : x(px), y(py), z(pz), halfWidth(hw), halfHeight(hh), colour(c), slot(s), mode(m) {}

OverlaySprite::OverlaySprite(uint32_t c, uint8_t s, uint8_t m, float px, float py, float pz, float hw, float hh,
                             float minW, float minH, float maxW, float maxH)
    : x(px), y(py), z(pz), halfWidth(hw), halfHeight(hh), minHalfWidth(minW), minHalfHeight(minH),
      maxHalfWidth(maxW), maxHalfHeight(maxH), colour(c), slot(s), mode(m) {}

// Copies the eight corner values, so the caller's array need not outlive the call. Position and
// size keep their defaults.
OverlaySprite::OverlaySprite(uint32_t c, uint8_t s, uint8_t m, const float cornerValues[8], uint32_t v)
    : colour(c), slot(s), mode(m), explicitCorners(true), value(v) {
    std::copy(cornerValues, cornerValues + 8, corners);
}

bool OverlaySpriteQuad(const OverlaySprite& sprite, const CameraGraphics& camera, OverlayQuad* quad) {
    if (sprite.explicitCorners) return false;
    float px[4], py[4];
    float depth = 0.0f;
    const float r = sprite.rotation * kDegrees;
    const float c = std::cos(r), s = std::sin(r);
    switch (sprite.mode) {
    case OverlaySprite::kScreen:
        for (int i = 0; i < 4; ++i) {
            const float dx = kSignX[i] * sprite.halfWidth, dy = kSignY[i] * sprite.halfHeight;
            if (sprite.rotation == 0.0f) {
                px[i] = sprite.x + dx;
                py[i] = sprite.y + dy;
            } else {
                // The screen's pixels are twice as tall as wide on the
                // interlaced field: turned as if square, then halved.
                px[i] = sprite.x + dx * c - 2.0f * dy * s;
                // With dx 10, dy 5 and a turn of 90 degrees, the corner moves 10 pixels left and 5
                // down: the vertical 5 counts as 10 when turned sideways, and the horizontal 10 as
                // 5 when turned upright.
                py[i] = sprite.y + (dx * s + 2.0f * dy * c) / 2.0f;
            }
        }
        // The far end of the camera's depth range, whatever the sprite's z.
        depth = camera.DepthRange();
        break;
    case OverlaySprite::kGround: {
        float wx[4], wy[4], wz[4];
        for (int i = 0; i < 4; ++i) {
            const float dx = kSignX[i] * sprite.halfWidth, dz = kSignY[i] * sprite.halfHeight;
            // A turn about the vertical axis through the sprite's centre. For half sizes 100 and
            // 50 at 90 degrees, the top left offset (-100, -50) becomes (50, -100) in x and z.
            wx[i] = sprite.x + dx * c - dz * s;
            wy[i] = sprite.y;
            wz[i] = sprite.z + dx * s + dz * c;
        }
        // The whole quad takes the greatest depth value found among its four corners.
        if (!ProjectCorners(camera, wx, wy, wz, px, py, &depth) || OutsideWindow(px, py)) return false;
        break;
    }
    case OverlaySprite::kCameraFacing: {
        float wx[4], wy[4], wz[4];
        for (int i = 0; i < 4; ++i) {
            wx[i] = sprite.x + kSignX[i] * sprite.halfWidth;
            wy[i] = sprite.y - kSignY[i] * sprite.halfHeight;  // the texture's top is up
            wz[i] = sprite.z;
        }
        float unused = 0.0f;
        // These world corners only decide whether the sprite is shown; px and py are overwritten
        // below with a size taken from the centre's depth, so the drawn quad stays upright and
        // rectangular.
        if (!ProjectCorners(camera, wx, wy, wz, px, py, &unused) || OutsideWindow(px, py)) return false;
        const Projected centre = Project(camera, sprite.x, sprite.y, sprite.z);
        if (!(centre.w > kNearLimit)) return false;
        bool applied = false;
        // A half width of 100 at 1000 cm gives 100 x 512 / 1000 = 51.2 pixels, before the limits.
        const float halfWidth = Limited(sprite.halfWidth * 512.0f / centre.w, sprite.minHalfWidth,
                                        sprite.maxHalfWidth, &applied);
        // A height limit is met by the full-scale height and gives half
        // itself on screen.
        const float fullHeight =
            Limited(sprite.halfHeight * 512.0f / centre.w, sprite.minHalfHeight, sprite.maxHalfHeight, &applied);
        // Limited clears the flag on each call, so only the height's outcome counts here. A half
        // height of 100 at 1000 cm has full scale 51.2 and draws as 25.6; with a minimum of 60 it
        // draws as 30.
        const float halfHeight = applied ? fullHeight / 2.0f : sprite.halfHeight * 256.0f / centre.w;
        for (int i = 0; i < 4; ++i) {
            px[i] = centre.x + kSignX[i] * halfWidth;
            py[i] = centre.y + kSignY[i] * halfHeight;
        }
        depth = centre.depth;
        break;
    }
    default:
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        const float fx = px[i] * 16.0f, fy = py[i] * 16.0f;
        // The negated test also rejects NaN, before the conversion to integer. Corners ahead of
        // the failing one are already written, so the quad must not be used after false.
        if (!(fx >= 0.0f && fx <= kHighestCoordinate && fy >= 0.0f && fy <= kHighestCoordinate)) return false;
        quad->x[i] = int32_t(fx);
        quad->y[i] = int32_t(fy);
    }
    // Clamped before the conversion because a negative float has no defined unsigned value.
    quad->depth = uint32_t(std::clamp(depth, 0.0f, camera.DepthRange()));
    return true;
}

bool DrawOverlaySprite(const OverlaySprite& sprite, DrawList& list, const CameraGraphics& camera) {
    OverlayQuad quad;
    // Tested before the texture, so a sprite out of view neither changes the current texture nor
    // reports an empty slot.
    if (!OverlaySpriteQuad(sprite, camera, &quad)) return false;
    Texture* texture = GetOverlayTexture(sprite.slot);
    if (texture == nullptr) {
        // A slot number past the table draws nothing and is not logged, as it has no flag to
        // remember it by.
        if (sprite.slot < kOverlayTextureSlots && !gOverlayReported[sprite.slot])
            platform::Printf("Overlay sprite: texture slot %u is empty\n", unsigned(sprite.slot));
        if (sprite.slot < kOverlayTextureSlots) gOverlayReported[sprite.slot] = true;
        return false;
    }
    // The texture must go into the list ahead of the quad, which is drawn with whatever texture is
    // current by then.
    texture->Draw(list);
    GsPoint p[4];
    for (int i = 0; i < 4; ++i) p[i] = GsPoint(GsValue(quad.x[i]), GsValue(quad.y[i]));
    list.OpenDirect();
    // Built in place in the list's own memory, between OpenDirect and CloseDirect.
    new (list.Reserve(sizeof(TexturedQuad))) TexturedQuad(platform::kGsPrimAbe, sprite.colour, p[0], p[1], p[2], p[3],
                                                          int(quad.depth), sprite.s0, sprite.s1, sprite.t0, sprite.t1);
    list.CloseDirect();
    return true;
}
