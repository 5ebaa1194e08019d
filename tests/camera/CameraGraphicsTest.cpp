/*
 * Checks the matrices and scales that CameraGraphics derives from its lens, view size and display,
 * and that its picture agrees with a GameCamera. Setters store or refuse a value, and Update then
 * works out the zoom, pixel ratios, focal scale and projection. Expected numbers are mostly
 * written as the formula itself, so a failing row shows which factor moved. The last case works in
 * screen and clip space to catch a mirrored or upside-down picture, which the scale checks alone
 * would miss.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "camera/GameCamera.h"
#include "camera/camera/CameraGraphics.h"

namespace camera_graphics_test {

TEST(CameraGraphics, DefaultsAndDepthRangesByFormat) {
    const CameraGraphics bare;
    EXPECT_TRUE(bare.IsAspectCorrect());
    EXPECT_FLOAT_EQ(bare.FocalLength(), 3.5f);
    EXPECT_FLOAT_EQ(bare.ZoomFactor(), 1.0f);
    EXPECT_FLOAT_EQ(bare.NearDistance(), 1.0f);
    EXPECT_FLOAT_EQ(bare.FarDistance(), 65535.0f);
    struct Case {
        uint8_t format;
        // Exact comparison is fair here: each of these ranges fits a float without rounding, the
        // largest odd one being 16777215 = 2^24 - 1.
        float range;
    } cases[] = {{48, 268435456.0f}, {50, 65535.0f}, {58, 65535.0f}, {49, 16777215.0f}, {0, 16777215.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(CameraGraphics(nullptr, 640, 448, c.format).DepthRange(), c.range) << int(c.format);
}

// The focal length sets the zoom; a length or view size the scales would
// divide by is refused.
TEST(CameraGraphics, FocalLengthAndRefusedSettings) {
    CameraGraphics camera;
    // Zoom is the default length over the set one: 3.5 / 7 = 0.5.
    camera.SetFocalLength(7.0f);
    camera.Update();
    EXPECT_FLOAT_EQ(camera.ZoomFactor(), 0.5f);
    // Both lengths are ignored, so the 7 set above stays and the zoom remains 0.5 after the next
    // Update.
    camera.SetFocalLength(0.0f);
    camera.SetFocalLength(-2.0f);
    camera.DisableScreenAspectRatio(0.0f, 448.0f);
    // Near beyond far is refused as a pair, so near keeps its default of 1 instead of becoming 10.
    camera.SetNearFar(10.0f, 5.0f);
    camera.Update();
    EXPECT_FLOAT_EQ(camera.ZoomFactor(), 0.5f);
    EXPECT_TRUE(camera.IsAspectCorrect());
    EXPECT_FLOAT_EQ(camera.NearDistance(), 1.0f);
    EXPECT_TRUE(std::isfinite(camera.Projection().m[0][0]));
}

// Pixel ratios and focal scale: aspect-correct against the display (a wide
// screen squeezes x), or against an explicit view size.
TEST(CameraGraphics, ScalesFollowTheDisplayOrTheExplicitView) {
    const float kPlane = CameraGraphics::kViewPlaneWidth;
    // For a 320 x 224 picture on the 640 x 448 display, rx is 0.5 and ry is 0.5 * 1.3333 / 1.4286,
    // about 0.467. A wide screen changes only rx, to 0.375. An explicit 512 x 448 view gives 0.625
    // and 0.5, and its focal scale uses the picture's width of 320 instead of the display's 640.
    struct Case {
        const char* name;
        bool wide;
        float viewWidth, viewHeight;  // 0: aspect-correct
        float rx, ry, focalScale;
    } cases[] = {
        {"display", false, 0, 0, 320.0f / 640.0f, 224.0f / 448.0f * (1.3333334f / (640.0f / 448.0f)),
         3.5f * 640.0f / kPlane},
        {"wide display", true, 0, 0, 0.5f * 0.75f, 0.5f * (1.3333334f / (640.0f / 448.0f)), 3.5f * 640.0f / kPlane},
        {"explicit 512 x 448", false, 512, 448, 320.0f / 512.0f, 224.0f / 448.0f, 3.5f * 320.0f / kPlane},
    };
    for (const Case& c : cases) {
        CameraGraphics camera(nullptr, 320, 224, CameraGraphics::kDepth32);
        ScreenGeometry display;
        display.wideScreen = c.wide;
        camera.SetDisplay(display);
        if (c.viewWidth > 0) camera.DisableScreenAspectRatio(c.viewWidth, c.viewHeight);
        camera.Update();
        EXPECT_FLOAT_EQ(camera.PixelRatioX(), c.rx) << c.name;
        EXPECT_FLOAT_EQ(camera.PixelRatioY(), c.ry) << c.name;
        EXPECT_FLOAT_EQ(camera.FocalScale(), c.focalScale) << c.name;
        EXPECT_FLOAT_EQ(camera.Projection().m[0][0], c.rx * c.focalScale / 2047.0f) << c.name;
    }
}

TEST(CameraGraphics, ProjectionTimesItsInverseIsTheIdentity) {
    CameraGraphics camera(nullptr, 640, 448, CameraGraphics::kDepth16);
    // Lens, depth range and view size all differ from their defaults, so an inverse that ignored
    // one of them would fail.
    camera.SetFocalLength(5.0f);
    camera.SetNearFar(2.0f, 900.0f);
    camera.DisableScreenAspectRatio(512.0f, 448.0f);
    camera.Update();
    const Matrix44 product = camera.Projection() * camera.InverseProjection();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f) << i << j;
}

// The broadcast camera's picture: the point it looks at is the screen's
// centre, the pitch's -x end (its right as it faces +z) lies right of it,
// up is up, and its clip test agrees with the game camera's view.
TEST(CameraGraphics, TheGameCamerasPictureStandsTheRightWayUp) {
    GameCamera game;
    CameraGraphics camera;
    camera.SetFromGameCamera(game, 640, 448);
    const Matrix44& screen = camera.matrices[CameraGraphics::kWorldToScreen];
    // Divides by w to get from homogeneous to screen coordinates; without it the offsets would
    // grow with depth.
    auto onScreen = [&](const Vector3& p, float* x, float* y) {
        const Vector3 s = screen.Transform(Vector3(p.x, p.y, p.z, 1.0f));
        *x = s.x / s.w;
        *y = s.y / s.w;
    };
    float x = 0, y = 0;
    onScreen(game.GetLookPoint(), &x, &y);
    EXPECT_NEAR(x, 2048.0f, 0.01f);
    EXPECT_NEAR(y, 2048.0f, 0.01f);
    onScreen(Vector3(-10.0f, 0.0f, 0.0f), &x, &y);
    EXPECT_GT(x, 2100.0f);
    onScreen(Vector3(0.0f, 5.0f, 0.0f), &x, &y);
    // Screen y grows downwards, so a higher point must have a smaller y than the centre's 2048.
    EXPECT_LT(y, 2000.0f);
    EXPECT_GT(camera.ViewDirection().z, 0.9f);

    const Matrix44& clip = camera.matrices[CameraGraphics::kClipTest];
    const Vector3 points[] = {{0, 0, 0},   {30, 0, 10}, {-45, 0, -20}, {60, 0, 0},  {-80, 0, 0},
                              {0, 30, 0},  {0, 0, -70}, {20, 5, 25},   {0, -40, 0}, {52, 0, 34}};
    for (const Vector3& p : points) {
        const Vector3 c = clip.Transform(Vector3(p.x, p.y, p.z, 1.0f));
        // A point with negative w fails by itself, since no absolute value can be below it. Only
        // the far side of z is tested.
        const bool inside = std::fabs(c.x) <= c.w && std::fabs(c.y) <= c.w && c.z <= c.w;
        EXPECT_EQ(inside, game.IsPointInView(Vector3(p.x, p.y, p.z, 1.0f))) << p.x << "," << p.y << "," << p.z;
    }
}

}  // namespace camera_graphics_test
