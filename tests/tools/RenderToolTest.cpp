#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolRun.h"
#include "platform/DmaRecording.h"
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
