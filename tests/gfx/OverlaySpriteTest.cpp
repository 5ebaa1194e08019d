#include <gtest/gtest.h>

#include <algorithm>

#include "camera/camera/CameraGraphics.h"
#include "gfx/OverlaySprite.h"

namespace overlay_sprite_test {

// The camera at the origin looking along +z: (x, y, z) metres on pixel
// (2048 + 320 x / z, 2048 + 224 y / z), depth z.
CameraGraphics TestCamera() {
    CameraGraphics camera;
    Matrix44 clip;
    clip.m[2][2] = 0, clip.m[2][3] = 1, clip.m[3][2] = 1, clip.m[3][3] = 0;
    Matrix44 screen;
    screen.m[0][0] = 320, screen.m[1][1] = 224, screen.m[2][2] = 16777215.0f;
    screen.m[3][0] = screen.m[3][1] = CameraGraphics::kScreenCentre;
    camera.matrices[CameraGraphics::kWorldToScreen] = clip * screen;
    return camera;
}

// The quad's extent in pixels.
struct Extent {
    float width, height;
};
Extent ExtentOf(const OverlayQuad& q) {
    const auto [x0, x1] = std::minmax_element(q.x, q.x + 4);
    const auto [y0, y1] = std::minmax_element(q.y, q.y + 4);
    return {float(*x1 - *x0) / 16.0f, float(*y1 - *y0) / 16.0f};
}

TEST(OverlaySprite, ACameraFacingSpriteKeepsItsPixelLimits) {
    // Half-size 35 cm, limits: width 6 to 14 pixels, height 8 to 28 (the
    // height limit gives half itself on screen).
    struct Case {
        float depthMetres, halfWidth, halfHeight;
    } cases[] = {
        {100.0f, 6.0f, 4.0f},    // far: held at its minimum
        {20.0f, 8.96f, 4.48f},   // between: as projected (512 and 256 over the depth)
        {2.0f, 14.0f, 14.0f},    // near: held at its maximum
    };
    const CameraGraphics camera = TestCamera();
    for (const Case& c : cases) {
        const OverlaySprite sprite(0x80808080u, 0, OverlaySprite::kCameraFacing, 0.0f, 0.0f, c.depthMetres * 100.0f,
                                   35.0f, 35.0f, 6.0f, 8.0f, 14.0f, 28.0f);
        OverlayQuad quad;
        ASSERT_TRUE(OverlaySpriteQuad(sprite, camera, &quad)) << c.depthMetres;
        const Extent e = ExtentOf(quad);
        EXPECT_NEAR(e.width, 2.0f * c.halfWidth, 0.2f) << c.depthMetres;
        EXPECT_NEAR(e.height, 2.0f * c.halfHeight, 0.2f) << c.depthMetres;
        EXPECT_NEAR(float(quad.x[0] + quad.x[3]) / 32.0f, 2048.0f, 0.1f);
    }
}

TEST(OverlaySprite, SpritesThatCannotBeShownAreNotDrawn) {
    const CameraGraphics camera = TestCamera();
    const float corners[8] = {0, 0, 10, 0, 0, 10, 10, 10};
    struct Case {
        const char* what;
        OverlaySprite sprite;
        bool drawn;
    } cases[] = {
        {"ground sprite well ahead", {0x80808080u, 14, OverlaySprite::kGround, 0.0f, -150.0f, 300.0f, 20.0f, 20.0f}, true},
        {"ground sprite with a corner at 40 cm",
         {0x80808080u, 14, OverlaySprite::kGround, 0.0f, -150.0f, 60.0f, 20.0f, 20.0f}, false},
        {"ground sprite with corners behind the camera",
         {0x80808080u, 14, OverlaySprite::kGround, 0.0f, -150.0f, 0.0f, 20.0f, 20.0f}, false},
        {"camera-facing sprite wholly right of the window",
         {0x80808080u, 0, OverlaySprite::kCameraFacing, 5000.0f, 0.0f, 1000.0f, 35.0f, 35.0f}, false},
        {"camera-facing sprite at 40 cm", {0x80808080u, 0, OverlaySprite::kCameraFacing, 0.0f, 0.0f, 40.0f, 5.0f, 5.0f}, false},
        {"screen sprite inside the range", {0x80808080u, 3, OverlaySprite::kScreen, 2048.0f, 2048.0f, 0.0f, 10.0f, 10.0f}, true},
        {"screen sprite partly below 0", {0x80808080u, 3, OverlaySprite::kScreen, 2.0f, 2048.0f, 0.0f, 10.0f, 10.0f}, false},
        {"screen sprite partly beyond 65,520", {0x80808080u, 3, OverlaySprite::kScreen, 2048.0f, 4094.0f, 0.0f, 10.0f, 10.0f}, false},
        {"mode 2", {0x80808080u, 3, 2, 2048.0f, 2048.0f, 0.0f, 10.0f, 10.0f}, false},
        {"explicit corners", {0x80808080u, 3, OverlaySprite::kScreen, corners, 7u}, false},
    };
    for (const Case& c : cases) {
        OverlayQuad quad;
        EXPECT_EQ(OverlaySpriteQuad(c.sprite, camera, &quad), c.drawn) << c.what;
    }
}

TEST(OverlaySprite, GroundAndScreenSpritesTurnByTheirRotation) {
    const CameraGraphics camera = TestCamera();
    // A screen sprite twice as wide as tall keeps its size turned by 90
    // degrees: its height is doubled before the turn and halved after.
    OverlaySprite screen(0x80808080u, 3, OverlaySprite::kScreen, 2048.0f, 2048.0f, 0.0f, 20.0f, 10.0f);
    for (float rotation : {0.0f, 90.0f}) {
        screen.rotation = rotation;
        OverlayQuad quad;
        ASSERT_TRUE(OverlaySpriteQuad(screen, camera, &quad));
        const Extent e = ExtentOf(quad);
        EXPECT_NEAR(e.width, 40.0f, 0.2f) << rotation;
        EXPECT_NEAR(e.height, 20.0f, 0.2f) << rotation;
    }
    // A long ground sprite lying across the view turned by 90 degrees lies
    // along it: narrower on screen.
    OverlaySprite ground(0x80808080u, 23, OverlaySprite::kGround, 0.0f, -150.0f, 1000.0f, 200.0f, 20.0f);
    OverlayQuad across, along;
    ASSERT_TRUE(OverlaySpriteQuad(ground, camera, &across));
    ground.rotation = 90.0f;
    ASSERT_TRUE(OverlaySpriteQuad(ground, camera, &along));
    EXPECT_GT(ExtentOf(across).width, 4.0f * ExtentOf(along).width);
}

TEST(OverlaySprite, EmptySlotsHaveNoTextureAndDrawNothing) {
    for (int slot : {8, 12}) EXPECT_EQ(OverlayTextureName(slot), nullptr) << slot;
    EXPECT_STREQ(OverlayTextureName(17), "ziconpass_cross.pim");
    EXPECT_STREQ(OverlayTextureName(14), "ballshadow.pim");
    int named = 0;
    for (int slot = 0; slot < kOverlayTextureSlots; ++slot) named += OverlayTextureName(slot) != nullptr;
    EXPECT_EQ(named, 23);
    EXPECT_EQ(GetOverlayTexture(8), nullptr);
    EXPECT_EQ(GetOverlayTexture(99), nullptr);
}

}  // namespace overlay_sprite_test
