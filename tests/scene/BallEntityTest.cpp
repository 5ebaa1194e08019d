#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "camera/camera/CameraGraphics.h"
#include "core/FrameHeaps.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "render/DrawList.h"
#include "render/View.h"
#include "core/FileSystem.h"
#include "scene/stadium/BallEntity.h"
#include "tests/common/SampleDisc.h"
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

BallEntity::AiBallState AiBall(const Vector3& position, const Vector3& velocity = Vector3()) {
    BallEntity::AiBallState ai;
    ai.position = position;
    ai.velocity = velocity;
    return ai;
}

float Word(const uint32_t* record, int word) { return std::bit_cast<float>(record[word]); }

// The AI ball's metres become centimetres; the held state is the AI's
// possession state 2; only a live update copies the AI ball again.
TEST(BallEntity, CopiesTheAiBallInCentimetres) {
    static BallEntity::AiBallState source;
    source = AiBall(Vector3(1.5f, 0.25f, -3.0f, 1.0f), Vector3(3.0f, 0.0f, 4.0f, 0.0f));
    source.spin = Vector3(0.0f, 2.0f, 0.0f, 0.0f);
    source.orientation = {0.0f, 1.0f, 0.0f, 0.0f};
    source.possessionState = 2;
    BallEntity::SetAiBallSource([](BallEntity::AiBallState& s) {
        s = source;
        return true;
    });
    BallEntity ball;
    EXPECT_FLOAT_EQ(ball.GetPosition().x, 150.0f);
    EXPECT_FLOAT_EQ(ball.GetPosition().y, 25.0f);
    EXPECT_FLOAT_EQ(ball.GetPosition().z, -300.0f);
    EXPECT_FLOAT_EQ(ball.GetVelocity().z, 400.0f);
    EXPECT_FLOAT_EQ(ball.GetSpeed(), 500.0f);
    EXPECT_FLOAT_EQ(ball.GetHeading().x, 60.0f);
    EXPECT_FLOAT_EQ(ball.GetHeading().z, 80.0f);
    EXPECT_FLOAT_EQ(ball.GetSpin().y, 2.0f);
    EXPECT_FLOAT_EQ(ball.GetOrientation().x, 1.0f);
    EXPECT_TRUE(ball.IsHeld());

    source.position = Vector3(2.0f, 0.11f, 0.0f, 1.0f);
    source.possessionState = 1;
    ball.Update();  // not live: nothing
    EXPECT_FLOAT_EQ(ball.GetPosition().x, 150.0f);
    EXPECT_EQ(ball.GetUpdateCount(), 0);
    ball.SetLive(true);
    ball.Update();
    EXPECT_FLOAT_EQ(ball.GetPosition().x, 200.0f);
    EXPECT_FALSE(ball.IsHeld());
    EXPECT_EQ(ball.GetUpdateCount(), 1);
    BallEntity::SetAiBallSource(nullptr);
}

// The record's words: position, spin, orientation (x y z w), speed, held,
// velocity, at their byte offsets; the gaps are left alone.
TEST(BallEntity, WritesItsRecordAtTheFixedOffsets) {
    BallEntity ball;
    BallEntity::AiBallState ai = AiBall(Vector3(1.0f, 2.0f, 3.0f, 1.0f), Vector3(0.0f, 0.0f, 2.0f, 0.0f));
    ai.spin = Vector3(0.5f, 0.0f, 0.0f, 0.0f);
    ai.orientation = {0.5f, 0.5f, 0.5f, 0.5f};
    ai.possessionState = 2;
    ball.UpdateFromAiBall(ai);
    uint32_t record[BallEntity::kRecordBytes / 4];
    std::fill(std::begin(record), std::end(record), 0xDEADBEEFu);
    ball.RecordState(record);
    const struct {
        int byte;
        float value;
    } floats[] = {{0, 100.0f}, {4, 200.0f}, {8, 300.0f}, {12, 1.0f},  {32, 0.5f},   {48, 0.5f},
                  {60, 0.5f},  {64, 200.0f}, {88, 200.0f}, {92, 0.0f}};
    for (const auto& f : floats) EXPECT_FLOAT_EQ(Word(record, f.byte / 4), f.value) << "byte " << f.byte;
    EXPECT_EQ(record[68 / 4], 1u);
    for (int byte : {16, 20, 24, 28, 72, 76, 96, 284}) EXPECT_EQ(record[byte / 4], 0xDEADBEEFu) << "byte " << byte;
}

// Between two frames the position and speed are linear; the orientation
// turns by record a's spin over the part of a frame, or, when either frame
// holds the ball, is interpolated between the two orientations.
TEST(BallEntity, PlaysBackBetweenTwoRecords) {
    BallEntity ball;
    ball.SetSecondsPerFrame(0.02f);
    uint32_t a[BallEntity::kRecordBytes / 4] = {}, b[BallEntity::kRecordBytes / 4] = {};
    BallEntity::AiBallState ai = AiBall(Vector3(0.0f, 0.11f, 0.0f, 1.0f), Vector3(10.0f, 0.0f, 0.0f, 0.0f));
    ai.spin = Vector3(0.0f, 50.0f, 0.0f, 0.0f);
    ball.UpdateFromAiBall(ai);
    ball.RecordState(a);
    ai = AiBall(Vector3(2.0f, 0.11f, 0.0f, 1.0f), Vector3(20.0f, 0.0f, 0.0f, 0.0f));
    ai.orientation = QuatFromAxisAngle(BallVec(1.0f, 0.0f, 0.0f), 1.0f);
    ball.UpdateFromAiBall(ai);
    ball.RecordState(b);

    ball.PlaybackState(a, b, 0.5f, 0.02f);
    EXPECT_FLOAT_EQ(ball.GetPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(ball.GetSpeed(), 1500.0f);
    EXPECT_FLOAT_EQ(ball.GetVelocity().x, 1500.0f);
    // 50 rad/s x 0.5 x 0.02 s = 0.5 rad about y.
    EXPECT_NEAR(ball.GetOrientation().w, std::cos(0.25f), 1e-5f);
    EXPECT_NEAR(ball.GetOrientation().y, std::sin(0.25f), 1e-5f);
    EXPECT_NEAR(ball.GetOrientation().x, 0.0f, 1e-6f);

    a[17] = 1;  // held
    ball.PlaybackState(a, b, 0.5f, 0.02f);
    EXPECT_NEAR(ball.GetOrientation().w, std::cos(0.25f), 1e-5f);
    EXPECT_NEAR(ball.GetOrientation().x, std::sin(0.25f), 1e-5f);
    EXPECT_NEAR(ball.GetOrientation().y, 0.0f, 1e-6f);
    EXPECT_FALSE(ball.IsHeld());  // the held flag is not played back
}

TEST(BallEntity, ChoosesItsEnvironmentAndSkinByWeatherAndLanguage) {
    const struct {
        int32_t weather, timeOfDay, language;
        const char* envmap;
        const char* skin;
    } cases[] = {
        {0, 0, 0, "_ball_env_day1.pim", nullptr},
        {0, 1, 0, "_ball_env_night1.pim", nullptr},
        {2, 0, 0, "_ball_env_night1.pim", nullptr},
        {3, 0, 0, "_ball_env_day1.pim", "ballsnow.pim"},
        {3, 0, 3, "_ball_env_day1.pim", "ball_spanish_snow.pim"},
        {1, 0, 3, "_ball_env_day1.pim", "ball_spanish.pim"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(BallEntity::EnvmapName(c.weather, c.timeOfDay), c.envmap) << c.weather << " " << c.timeOfDay;
        const char* skin = BallEntity::SkinName(c.weather, c.language);
        if (c.skin == nullptr)
            EXPECT_EQ(skin, nullptr) << c.weather;
        else
            EXPECT_STREQ(skin, c.skin) << c.weather << " " << c.language;
    }
    static std::vector<std::string> loaded;
    loaded.clear();
    const auto load = [](const char* path, const char* name) {
        loaded.push_back(std::string(path) + " as " + name);
        return true;
    };
    EXPECT_TRUE(BallEntity::LoadEnvmapTexture("resources", 3, 0, 0, load));
    EXPECT_EQ(loaded, (std::vector<std::string>{"resources/ball/_ball_env_day1.pim as ball_envmap.pim",
                                                "resources/ball/ballsnow.pim as ball.pim"}));
    EXPECT_FALSE(BallEntity::LoadEnvmapTexture("resources", 0, 0, 0, load));
}

// Every picture the table can ask for is on the sample disc, so that no
// edition or weather falls back to the plain ball.
TEST(BallEntity, TheSampleDiscHasEverySkinAndEnvironment) {
    test::SampleDisc::Mount();
    char path[96];
    for (int32_t weather = 0; weather < 4; ++weather) {
        for (int32_t timeOfDay : {0, 1}) {
            std::snprintf(path, sizeof path, "resources/ball/%s", BallEntity::EnvmapName(weather, timeOfDay));
            EXPECT_TRUE(FileSystem::FileExists(path)) << path;
        }
        for (int32_t language : {0, 3})
            if (const char* skin = BallEntity::SkinName(weather, language)) {
                std::snprintf(path, sizeof path, "resources/ball/%s", skin);
                EXPECT_TRUE(FileSystem::FileExists(path)) << path;
            }
    }
}

// The ball drawn where the camera projects it, its size the radius's; one
// reaching behind the camera, or hidden, is not drawn.
TEST(BallEntity, IsDrawnAsASphereAtItsProjection) {
    test::InitDrawingTest();
    const CameraGraphics camera = TestCamera();
    BallEntity ball;
    ball.UpdateFromAiBall(AiBall(Vector3(0.5f, 0.0f, 3.0f, 1.0f)));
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

    ball.UpdateFromAiBall(AiBall(Vector3(0.0f, 0.0f, 0.05f, 1.0f)));
    DrawList behind;
    behind.OpenOnPacketHeap();
    EXPECT_FALSE(ball.Draw(camera, behind));
    behind.Close();
    EXPECT_EQ(ball.GetDrawCount(), 1);

    // Hidden (a cut-scene's prop stands for it), it draws nothing where it
    // would, yet still follows the AI ball.
    ball.SetHidden(true);
    ball.UpdateFromAiBall(AiBall(Vector3(0.5f, 0.0f, 3.0f, 1.0f)));
    EXPECT_FLOAT_EQ(ball.GetPosition().x, 50.0f);
    DrawList hidden;
    hidden.OpenOnPacketHeap();
    EXPECT_FALSE(ball.Draw(camera, hidden));
    hidden.Close();
    EXPECT_EQ(ball.GetDrawCount(), 1);
    ball.SetHidden(false);
    platform::SetDmaSink(nullptr);
    THeap::Free();
    FreePHeap();
}

}  // namespace ball_entity_test
