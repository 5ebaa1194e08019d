#include <gtest/gtest.h>

#include <cmath>

#include "camera/GameCamera.h"
#include "scene/AiAnimEntity.h"

namespace {

// A camera at the origin looking along +z whose view is 2 wide and 1 high for
// every metre ahead: its edges at depth 10 are x = +-10 and y = +-5.
void MakePlain(GameCamera& camera) {
    camera.LookAt(Vector3(0.0f, 0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 10.0f, 1.0f));
    camera.SetFieldOfView(2.0f * std::atan(0.5f), 2.0f);
}

TEST(GameCameraView, PointsInFrontBehindAndOffEachSide) {
    GameCamera camera;
    MakePlain(camera);
    struct Case {
        const char* name;
        Vector3 point;
        bool inView;
    };
    const Case cases[] = {
        {"ahead", {0.0f, 0.0f, 10.0f, 1.0f}, true},
        {"far ahead", {0.0f, 0.0f, 5000.0f, 1.0f}, true},
        {"behind", {0.0f, 0.0f, -10.0f, 1.0f}, false},
        {"behind inside the mirrored view", {1.0f, 1.0f, -10.0f, 1.0f}, false},
        {"at the camera", {0.0f, 0.0f, 0.0f, 1.0f}, false},
        {"off +x", {10.5f, 0.0f, 10.0f, 1.0f}, false},
        {"off -x", {-10.5f, 0.0f, 10.0f, 1.0f}, false},
        {"off the top", {0.0f, 5.5f, 10.0f, 1.0f}, false},
        {"off the bottom", {0.0f, -5.5f, 10.0f, 1.0f}, false},
        {"just inside the +x edge", {9.99f, 0.0f, 10.0f, 1.0f}, true},
        {"just inside the -x edge", {-9.99f, 0.0f, 10.0f, 1.0f}, true},
        {"just inside the top edge", {0.0f, 4.99f, 10.0f, 1.0f}, true},
        {"just inside a corner", {9.99f, -4.99f, 10.0f, 1.0f}, true},
        {"just past the +x edge", {10.01f, 0.0f, 10.0f, 1.0f}, false},
        {"just past the bottom edge", {0.0f, -5.01f, 10.0f, 1.0f}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(camera.IsPointInView(c.point), c.inView) << c.name;
}

// A body whose position is just off the picture is still seen while part of
// his volume is in it; hidden, he is never on screen; never culled, he
// counts as seen.
TEST(GameCameraView, BodiesAreCulledByTheirVolume) {
    GameCamera camera;
    MakePlain(camera);
    EXPECT_FALSE(camera.IsPointInView(Vector3(10.5f, 0.0f, 10.0f, 1.0f)));
    EXPECT_TRUE(camera.IsBoxInView(Vector3(9.5f, -1.0f, 9.0f, 1.0f), Vector3(11.5f, 1.0f, 11.0f, 1.0f)));
    EXPECT_FALSE(camera.IsBoxInView(Vector3(12.0f, -1.0f, 9.0f, 1.0f), Vector3(14.0f, 1.0f, 11.0f, 1.0f)));
    // A box beside the camera reaching into the view.
    EXPECT_TRUE(camera.IsBoxInView(Vector3(-1.0f, -1.0f, -1.0f, 1.0f), Vector3(1.0f, 1.0f, 1.0f, 1.0f)));

    AiAnimEntity entity(nullptr);
    EXPECT_TRUE(entity.IsOnScreen());
    struct Case {
        Vector3 position;
        bool onScreen;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 20.0f, 1.0f}, true},
        {{20.5f, 0.0f, 20.0f, 1.0f}, true},  // the position off the edge, the body across it
        {{23.0f, 0.0f, 20.0f, 1.0f}, false},
        {{0.0f, 0.0f, -20.0f, 1.0f}, false},
    };
    for (const Case& c : cases) {
        entity.SetPosition(c.position);
        entity.CullTest(camera);
        EXPECT_EQ(entity.IsOnScreen(), c.onScreen) << c.position.x << "," << c.position.z;
    }
    entity.SetPosition(Vector3(0.0f, 0.0f, 20.0f, 1.0f));
    entity.Hide();
    entity.CullTest(camera);
    EXPECT_FALSE(entity.IsOnScreen());
}

// The broadcast camera: it starts on the centre spot, snaps to the ball on
// its first frame, then closes on a moved ball without reaching it at once
// (its view direction, which turns the sticks, turning with it); a reset
// brings back the first view.
TEST(GameCameraView, TheBroadcastCameraFollowsTheBall) {
    GameCamera camera;
    EXPECT_GT(camera.GetViewDirection().z, 0.0f);
    EXPECT_NEAR(camera.GetViewDirection().x, 0.0f, 1e-6f);
    const Vector3 ball(30.0f, 0.1f, 10.0f, 1.0f);
    camera.Follow(ball, 1.0f / 60.0f);
    EXPECT_NEAR((camera.GetLookPoint() - ball).Length(), 0.0f, 1e-5f);
    const Vector3 moved(-30.0f, 0.1f, -10.0f, 1.0f);
    camera.Follow(moved, 1.0f / 60.0f);
    const float gap = (camera.GetLookPoint() - moved).Length();
    EXPECT_GT(gap, 50.0f);
    EXPECT_LT(gap, (ball - moved).Length());
    for (int i = 0; i < 180; ++i) camera.Follow(moved, 1.0f / 60.0f);
    EXPECT_NEAR((camera.GetLookPoint() - moved).Length(), 0.0f, 0.05f);
    EXPECT_LT(camera.GetViewDirection().x, 0.0f);
    // Back on the centre spot the picture holds the middle of the pitch, not
    // the goal mouths.
    camera.Reset();
    EXPECT_TRUE(camera.IsPointInView(Vector3(0.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(camera.IsPointInView(Vector3(0.0f, 0.0f, 34.0f, 1.0f)));
    for (const float x : {-52.5f, 52.5f}) EXPECT_FALSE(camera.IsPointInView(Vector3(x, 0.0f, 0.0f, 1.0f))) << x;
    camera.Follow(ball, 1.0f / 60.0f);
    EXPECT_NEAR((camera.GetLookPoint() - ball).Length(), 0.0f, 1e-5f);
    // A look point on the camera and a bad field of view are refused.
    camera.LookAt(GameCamera::kBroadcastPosition, GameCamera::kBroadcastPosition);
    EXPECT_NEAR((camera.GetLookPoint() - ball).Length(), 0.0f, 1e-5f);
    const float fieldOfView = camera.GetFieldOfView();
    camera.SetFieldOfView(std::nanf(""), 1.0f);
    camera.SetFieldOfView(0.5f, 0.0f);
    EXPECT_EQ(camera.GetFieldOfView(), fieldOfView);
}

// The built-in camera has no dynamics: its own Update and Snap leave the
// broadcast view as it was.
TEST(GameCameraView, TheBuiltInCameraKeepsItsView) {
    GameCamera camera;
    EXPECT_STREQ(camera.GetName(), "internal cam");
    EXPECT_EQ(camera.GetDynamics(), nullptr);
    EXPECT_EQ(camera.GetId(), GameCamera::kDefaultId);
    const Vector3 look = camera.GetLookPoint();
    camera.Snap();
    EXPECT_NEAR((camera.GetLookPoint() - look).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR((camera.GetPosition() - GameCamera::kBroadcastPosition).Length(), 0.0f, 1e-6f);
}

}  // namespace
