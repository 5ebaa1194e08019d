#include <gtest/gtest.h>

#include <cmath>

#include "camera/camera/CameraGraphics.h"
#include "core/FrameHeaps.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "render/DrawList.h"
#include "render/View.h"
#include "scene/BallEntity.h"
#include "tests/common/RenderFixtures.h"
#include "tests/common/ViewSetUp.h"

namespace ball_entity_test {

// The camera at the origin looking along +z: (x, y, z) metres on pixel
// (320 + 320 x / z, 224 + 224 y / z) of the 640 x 448 screen.
CameraGraphics TestCamera() {
    CameraGraphics camera;
    camera.SetNearFar(0.1f, camera.FarDistance());
    Matrix44 clip;
    clip.m[2][2] = 0, clip.m[2][3] = 1, clip.m[3][2] = 1, clip.m[3][3] = 0;
    Matrix44 screen;
    screen.m[0][0] = 320, screen.m[1][1] = 224, screen.m[2][2] = 16777215.0f;
    screen.m[3][0] = screen.m[3][1] = CameraGraphics::kScreenCentre;
    camera.matrices[CameraGraphics::kWorldToScreen] = clip * screen;
    return camera;
}

uint32_t Pixel(uint32_t x, uint32_t y) {
    const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
    return platform::Gs().Memory().ReadPixel(platform::kPsmCt32, uint32_t(frame & 0x1FF) * 32,
                                             uint32_t(frame >> 16 & 0x3F), x, y) &
           0xFFFFFF;
}

// A ball rolling along the ground turns about the axis across its path so
// that its foot stays still; a ball with a spin of its own turns by that.
TEST(BallEntity, TurnsByItsSpinEachUpdate) {
    struct Case {
        const char* what;
        Vector3 velocity, spin;
        bool onGround;
        Vector3 axis;
        float rate;  // radians a second
    } cases[] = {
        {"rolling along +x", {2.0f, 0.0f, 0.0f}, {}, true, {0.0f, 0.0f, -1.0f}, 2.0f / BallEntity::kRadius},
        {"rolling along +z", {0.0f, 0.0f, 3.0f}, {}, true, {1.0f, 0.0f, 0.0f}, 3.0f / BallEntity::kRadius},
        {"spinning in the air", {5.0f, 2.0f, 0.0f}, {0.0f, 4.0f, 0.0f}, false, {0.0f, 1.0f, 0.0f}, 4.0f},
        {"still in the air", {5.0f, 2.0f, 0.0f}, {}, false, {}, 0.0f},
    };
    for (const Case& c : cases) {
        BallEntity ball;
        ball.SetMotion(c.velocity, c.spin, c.onGround, 0.02f);
        ball.Update();
        const BallQuat& q = ball.GetOrientation();
        EXPECT_NEAR(2.0f * std::acos(std::fmin(q.w, 1.0f)), c.rate * 0.02f, 1e-3f) << c.what;
        if (c.rate > 0.0f) {
            const float s = std::sin(c.rate * 0.01f);
            EXPECT_NEAR(q.x / s, c.axis.x, 1e-3f) << c.what;
            EXPECT_NEAR(q.y / s, c.axis.y, 1e-3f) << c.what;
            EXPECT_NEAR(q.z / s, c.axis.z, 1e-3f) << c.what;
        }
        EXPECT_EQ(ball.GetUpdateCount(), 1);
    }
}

// The ball drawn where the camera projects it, its size the radius's; one
// reaching behind the camera is not drawn.
TEST(BallEntity, IsDrawnAsASphereAtItsProjection) {
    test::InitDrawingTest();
    const CameraGraphics camera = TestCamera();
    BallEntity ball;
    ball.SetPosition(Vector3(0.5f, 0.0f, 3.0f, 1.0f));
    DrawList list;
    test::OpenClearedScreenList(list);
    ASSERT_TRUE(ball.Draw(camera, list));
    SendRenderLists(list.Close(), nullptr, true);
    // Centre (373.3, 224); radius 320 x 0.108 / 3 = 11.5 pixels.
    EXPECT_NE(Pixel(373, 224), 0u);
    EXPECT_NE(Pixel(373 + 9, 224), 0u);
    EXPECT_NE(Pixel(373, 224 - 7), 0u);
    EXPECT_EQ(Pixel(373 + 14, 224), 0u);
    EXPECT_EQ(Pixel(373 - 14, 224), 0u);
    EXPECT_EQ(ball.GetDrawCount(), 1);

    ball.SetPosition(Vector3(0.0f, 0.0f, 0.05f, 1.0f));
    DrawList behind;
    behind.OpenOnPacketHeap();
    EXPECT_FALSE(ball.Draw(camera, behind));
    behind.Close();
    EXPECT_EQ(ball.GetDrawCount(), 1);
    platform::SetDmaSink(nullptr);
    THeap::Free();
    FreePHeap();
}

}  // namespace ball_entity_test
