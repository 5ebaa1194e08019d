#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolRun.h"
#include "platform/DmaRecording.h"
#include "platform/Png.h"
#include "tests/common/GsCompare.h"
#include "tests/common/TestPaths.h"

// The primitives scene's chain, recorded by the tool, drawn again by a fresh
// host chip and by the independent reference: the two pictures agree but
// for a few edge pixels where the chip's public description leaves a choice.
TEST(RenderTool, PrimitivesSceneMatchesTheReference) {
    const std::string png = TempPath("primitives.png"), dmar = TempPath("primitives.dmar");
    std::string err;
    ASSERT_EQ(RunTool(std::string(FOOTBALL_RENDER_PATH) + " --disc " + test::DiscDir() + " --record " + dmar +
                          " primitives " + png,
                      err),
              0)
        << err;
    const std::string bytes = ReadFile(dmar);
    platform::DmaRecording recording;
    std::string error;
    ASSERT_TRUE(platform::ReadDmaRecording(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &recording,
                                           &error))
        << error;
    const test::ChipAgainstReference both = test::DrawBothAndCompare(recording, 0, 0, 0, 640, 448, 8);
    const test::ImageDifference& d = both.difference;
    ASSERT_TRUE(d.sameSize);
    std::printf("chip against reference: %s\n", test::DescribeDifference(d).c_str());
    EXPECT_LT(d.meanChannel, 0.5) << test::DescribeDifference(d);
    EXPECT_LT(d.overTolerance, d.pixels / 200) << test::DescribeDifference(d);
    if (HasFailure()) {
        std::string why;
        test::WriteComparisonPng(TempPath("primitives-compare.png").c_str(), both.chip, both.reference, &why);
    }
}

// The viewports scene: each viewport's clear fills its rectangle, its
// scissors cut the sprites queued on it, and the masked clear changes green
// alone; the reference draws the same chain to the pixel.
TEST(RenderTool, ViewportsSceneClearsAndCutsEachViewport) {
    const std::string png = TempPath("viewports.png"), dmar = TempPath("viewports.dmar");
    std::string err;
    ASSERT_EQ(RunTool(std::string(FOOTBALL_RENDER_PATH) + " --disc " + test::DiscDir() + " --record " + dmar +
                          " viewports " + png,
                      err),
              0)
        << err;
    const std::string bytes = ReadFile(dmar);
    platform::DmaRecording recording;
    std::string error;
    ASSERT_TRUE(platform::ReadDmaRecording(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &recording,
                                           &error))
        << error;
    const test::ChipAgainstReference both = test::DrawBothAndCompare(recording, 0, 0, 0, 640, 448, 0, true);
    EXPECT_EQ(both.difference.overTolerance, 0u) << test::DescribeDifference(both.difference);
    struct Probe {
        uint32_t x, y, rgba;  // R in the low byte
    } probes[] = {
        {5, 5, 0x80201810},     {320, 200, 0x80201810}, {639, 447, 0x80201810},  // between and around: the screen's clear
        {24, 24, 0x80206020},   {311, 423, 0x80206020},                          // the left viewport's corners
        {300, 30, 0x8030D0F0},  {24, 330, 0x80F0F0F0},                           // its sprites, cut at its edges
        {328, 24, 0x80803020},  {367, 100, 0x80803020}, {368, 64, 0x803030E0},   // the right one; the sub-rectangle
        {488, 144, 0x803030E0}, {489, 144, 0x80803020}, {488, 145, 0x80803020},  // ends one past its size
        {470, 423, 0x80F030F0},                                                  // white with green cleared
    };
    for (const Probe& p : probes) {
        const uint8_t* px = &both.chip.pixels[(size_t(p.y) * 640 + p.x) * 4];
        const uint32_t rgba = px[0] | px[1] << 8 | px[2] << 16 | uint32_t(px[3]) << 24;
        EXPECT_EQ(rgba, p.rgba) << p.x << ", " << p.y;
    }
}

// The depth-copy scene: the sprites meet under the depth test, and the
// copy lands each pixel's depth (its middle byte) in the alpha byte, which
// the read back brings to main memory and the picture shows as grey.
TEST(RenderTool, DepthCopySceneShowsTheDepthReadBack) {
    const std::string png = TempPath("depthcopy.png");
    std::string err;
    ASSERT_EQ(RunTool(std::string(FOOTBALL_RENDER_PATH) + " --disc " + test::DiscDir() + " depthcopy " + png, err), 0)
        << err;
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(platform::ReadPngRgba(png.c_str(), rgba, width, height, &error)) << error;
    ASSERT_EQ(width, 640u);
    struct Probe {
        uint32_t x, y;
        uint8_t grey;
    } probes[] = {
        {10, 10, 0},      // the margin above the read back
        {10, 100, 0},     // cleared: depth 0
        {180, 140, 0x60}, // the far sprite alone
        {350, 250, 0xC0}, // the near one over both others
        {600, 400, 0xB0}, // the middle one alone
    };
    for (const Probe& p : probes) {
        const uint8_t* px = &rgba[(size_t(p.y) * width + p.x) * 4];
        EXPECT_EQ(px[0], p.grey) << p.x << ", " << p.y;
        EXPECT_EQ(px[2], p.grey) << p.x << ", " << p.y;
    }
}
