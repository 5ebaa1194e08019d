#include <gtest/gtest.h>

#include <cstring>

#include "camera/camera/CameraGraphics.h"
#include "core/FrameHeaps.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "render/DrawList.h"
#include "render/View.h"
#include "scene/stadium/PitchManager.h"
#include "scene/stadium/PitchStripes.h"
#include "tests/common/RenderFixtures.h"
#include "tests/common/ViewSetUp.h"

namespace pitch_manager_test {

// The 16th and 32nd matches since start-up take patterns 3 and 4; rain and
// snow turn the circular pattern into the diagonal one; the counter wraps.
TEST(PitchManager, StripePatternsByMatchCountAndWeather) {
    const struct {
        uint8_t counter;
        int32_t weather, pattern;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {2, 2, 1}, {2, 3, 1}, {2, 1, 2},
                 {15, 0, 3}, {15, 2, 3}, {31, 0, 4}, {30, 0, 0}, {29, 2, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(PitchManager::StripePattern(c.counter, c.weather), c.pattern) << int(c.counter) << " " << c.weather;

    PitchManager::SetCounter(0);
    int32_t patterns[32];
    for (int32_t& p : patterns) p = PitchManager::LoadResources(0, 4, 1).pattern;
    EXPECT_EQ(patterns[15], 3);
    EXPECT_EQ(patterns[31], 4);
    EXPECT_EQ(PitchManager::GetCounter(), 0);
    PitchManager::SetCounter(2);
    const PitchManager::Choice rain = PitchManager::LoadResources(2, 4, 3);
    EXPECT_EQ(rain.pattern, 1);
    EXPECT_STREQ(rain.stripes[0], "PITCH_STRIPES_DIAG_NXNZ");
    EXPECT_EQ(rain.stripes[2], nullptr);
    EXPECT_EQ(rain.mud, 1);
    EXPECT_EQ(rain.wear, "PITCH_WEAR_MUD_3");
    EXPECT_STREQ(rain.markings, "PITCH_MARKINGS");
}

// A stadium of kind 2 gets grass only.
TEST(PitchManager, AGrassOnlyStadiumHasNoStripesOrMarkings) {
    PitchManager::SetCounter(2);
    const PitchManager::Choice c = PitchManager::LoadResources(0, PitchManager::kGrassOnlyKind, 2);
    for (const char* label : c.stripes) EXPECT_EQ(label, nullptr);
    EXPECT_EQ(c.markings, nullptr);
    EXPECT_EQ(c.wear, "PITCH_WEAR_DRY_2");
    EXPECT_EQ(c.mud, 0);
}

// In rain the wear fades from 70 before its start minute to 128 after its
// end minute; in dry weather it stays at the counter's level.
TEST(PitchManager, WearFadesOverTheMatchClock) {
    const PitchManager::WearFade rain = PitchManager::MakeWearFade(0, 2, 55, 99);
    EXPECT_EQ(rain.startMinute, 25.0f);
    EXPECT_EQ(rain.endMinute, 79.0f);
    const struct {
        int32_t minutes, seconds, intensity;
    } cases[] = {{0, 0, 70}, {25, 0, 70}, {52, 0, 99}, {79, 0, 128}, {90, 0, 128}, {51, 30, 98}};
    for (const auto& c : cases)
        EXPECT_EQ(rain.Intensity(c.minutes, c.seconds), c.intensity) << c.minutes << ":" << c.seconds;
    const int32_t steady[4] = {60, 80, 110, 110};
    for (uint8_t counter = 0; counter < 4; ++counter) {
        const PitchManager::WearFade dry = PitchManager::MakeWearFade(counter, 0, 0, 0);
        EXPECT_EQ(dry.Intensity(0, 0), steady[counter]);
        EXPECT_EQ(dry.Intensity(90, 0), steady[counter]);
    }
}

// Each of a pattern's meshes lightens its own cells: vertical and
// horizontal bands make a chequer of 0, 1 and 2.
TEST(PitchStripes, CellsLieInThePatternsBands) {
    const PitchStripes chequer(0, 52.5f, 34.0f);
    EXPECT_EQ(chequer.BandsAt(0, 0), 2);
    EXPECT_EQ(chequer.BandsAt(1, 0), 1);
    EXPECT_EQ(chequer.BandsAt(1, 1), 0);
    const PitchStripes vertical(3, 52.5f, 34.0f);
    EXPECT_EQ(vertical.BandsAt(2, 5), 1);
    EXPECT_EQ(vertical.BandsAt(3, 5), 0);
    EXPECT_EQ(PitchStripes(-1, 52.5f, 34.0f).BandsAt(0, 0), 0);
    EXPECT_EQ(PitchStripes(5, 52.5f, 34.0f).BandsAt(0, 0), 0);
}

// The bands lighten the grass where they lie: seen from 3 m straight above,
// a 6 m x 4 m pitch of vertical bands alternates every 32 pixels.
TEST(PitchStripes, AreDrawnOverTheGrass) {
    test::InitDrawingTest();
    CameraGraphics camera;
    camera.SetNearFar(0.1f, camera.FarDistance());
    Matrix44 clip;
    clip.m[1][1] = 0, clip.m[2][2] = 0, clip.m[2][1] = 1, clip.m[1][3] = -1, clip.m[3][3] = 3, clip.m[3][2] = 1;
    Matrix44 screen;
    screen.m[0][0] = 320, screen.m[1][1] = 224, screen.m[2][2] = 16777215.0f;
    screen.m[3][0] = screen.m[3][1] = CameraGraphics::kScreenCentre;
    camera.matrices[CameraGraphics::kWorldToScreen] = clip * screen;
    DrawList list;
    test::OpenClearedScreenList(list);
    EXPECT_EQ(PitchStripes(3, 3.0f, 2.0f).Draw(camera, list), 20);  // 10 bands in two runs
    SendRenderLists(list.Close(), nullptr, true);
    const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
    const auto pixel = [&](uint32_t x, uint32_t y) {
        return platform::Gs().Memory().ReadPixel(platform::kPsmCt32, uint32_t(frame & 0x1FF) * 32,
                                                 uint32_t(frame >> 16 & 0x3F), x, y) &
               0xFFFFFF;
    };
    EXPECT_NE(pixel(16, 224), 0u);
    EXPECT_EQ(pixel(48, 224), 0u);
    EXPECT_NE(pixel(80, 200), 0u);
    platform::SetDmaSink(nullptr);
    THeap::Free();
    FreePHeap();
}

}  // namespace pitch_manager_test
