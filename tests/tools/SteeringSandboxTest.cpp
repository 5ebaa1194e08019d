#include <gtest/gtest.h>

#include <string>

#include "tests/common/TestPaths.h"
#include "tests/tools/ToolRun.h"

namespace {

// The steering script: a run of 20 m from standing over the sample's
// forward running speed set stops on its point, never faster than the
// cruise speed and always within the running motion's speed range.
TEST(SteeringSandboxTest, SteeredRunStopsOnItsTarget) {
    const std::string out = TempPath("steer.out");
    std::string err;
    const std::string command = std::string(FOOTBALL_MOTION_PATH) + " " + test::SourceDir() +
                                "/tools/football-motion/steer-run-stop.motion " + test::DiscDir() + " >" + out;
    ASSERT_EQ(RunTool(command, err), 0) << err << ReadFile(out);
    const std::string text = ReadFile(out);
    EXPECT_NE(text.find("A: steers to (0.00, 20.00)"), std::string::npos) << text;
    EXPECT_NE(text.find("A: cross-fades to mvFnormalFast"), std::string::npos) << text;
    EXPECT_NE(text.find("fastest 6.00 m/s, 0 frames outside the running range"), std::string::npos) << text;
    EXPECT_NE(text.find("A: cross-fades to stand"), std::string::npos) << text;
}

TEST(SteeringSandboxTest, BadSteerStatementsNameTheLine) {
    for (const char* script : {"character A 0 0 0\nsteer A 0\n", "character A 0 0 0\nsteer A 0 5 cruise 0\n"}) {
        const std::string path = TempPath("badsteer.motion");
        WriteFile(path, script);
        std::string err;
        EXPECT_NE(RunTool(std::string(FOOTBALL_MOTION_PATH) + " " + path + " " + test::DiscDir(), err), 0);
        EXPECT_NE(err.find("line 2: cannot read"), std::string::npos) << err;
    }
}

}  // namespace
