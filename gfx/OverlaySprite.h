#pragma once
// Overlay sprites: the marks drawn as single textured quads over and under
// the players (markers, pass icons, the radar, off-screen arrows, the ball's
// shadow and target). The table of their 25 texture slots, loaded once a
// match from "/Resources/General_Textures/" (slots 8 and 12 stay empty),
// the sprite record that says where and how one quad is drawn, and the
// routine that turns a record into a quad: flat on the ground (mode 0),
// facing the camera in the world (mode 1) or straight on the screen
// (mode 3).
//
// World positions are in centimetres (the scene's metres x 100); screen
// positions are pixels of the chip's drawing area, whose centre is
// (2048, 2048). A sprite that cannot be shown is simply not drawn.
#include <cstdint>

class CameraGraphics;
class DrawList;
class Texture;

// The textures of the table, streamed on path 3 (texture memory is full in
// a match); the 23 files must all be on the disc.
constexpr int kOverlayTextureSlots = 25;
void LoadOverlayTextures();
void UnloadOverlayTextures();
// The slot's texture, null for an empty or unloaded slot.
Texture* GetOverlayTexture(int slot);
// The slot's texture name, null for an empty slot.
const char* OverlayTextureName(int slot);

struct OverlaySprite {
    enum Mode : uint8_t { kGround = 0, kCameraFacing = 1, kScreen = 3 };
    static constexpr float kNoLimit = -1.0f;

    OverlaySprite() = default;
    // No limits, the whole texture.
    OverlaySprite(uint32_t colour, uint8_t slot, uint8_t mode, float x, float y, float z, float halfWidth,
                  float halfHeight);
    // With the four pixel limits of a camera-facing sprite.
    OverlaySprite(uint32_t colour, uint8_t slot, uint8_t mode, float x, float y, float z, float halfWidth,
                  float halfHeight, float minHalfWidth, float minHalfHeight, float maxHalfWidth, float maxHalfHeight);
    // Explicit corners (four x, y pairs) and a value of the caller's. No
    // mode draws such a sprite: it stays undrawn.
    OverlaySprite(uint32_t colour, uint8_t slot, uint8_t mode, const float corners[8], uint32_t value);

    float x = 0.0f, y = 0.0f, z = 0.0f;
    float halfWidth = 0.0f, halfHeight = 0.0f;
    // Pixels; negative: none.
    float minHalfWidth = kNoLimit, minHalfHeight = kNoLimit, maxHalfWidth = kNoLimit, maxHalfHeight = kNoLimit;
    float s0 = 0.0f, s1 = 1.0f, t0 = 0.0f, t1 = 1.0f;
    float rotation = 0.0f;  // degrees
    uint32_t colour = 0x80808080u;
    uint8_t slot = 0;
    uint8_t mode = kScreen;
    bool explicitCorners = false;
    float corners[8] = {};
    uint32_t value = 0;
};

// Where a sprite's quad lies: four corners in strip order (the texture's
// top left, top right, bottom left, bottom right) in 1/16 pixel, and the
// depth it is drawn at.
struct OverlayQuad {
    int32_t x[4] = {}, y[4] = {};
    uint32_t depth = 0;
};

// The quad of a sprite, or false when the sprite is not drawn: a corner at
// 50 cm or nearer, a quad wholly beyond one edge of the window 1536-2560 by
// 1792-2304 pixels, a corner outside 0-65,520 (1/16 pixel), explicit
// corners, or a mode other than 0, 1 and 3.
bool OverlaySpriteQuad(const OverlaySprite& sprite, const CameraGraphics& camera, OverlayQuad* quad);

// The sprite's texture made current and its quad added to the list with
// the sprite's colour and texture rectangle (blended, depth and alpha tests
// as the list has them); false when nothing was drawn. A sprite naming an
// empty or unloaded slot draws nothing, which the log says once per slot.
bool DrawOverlaySprite(const OverlaySprite& sprite, DrawList& list, const CameraGraphics& camera);
