// football-ballplay on the scenes of tests/ai/scenes: each prints the ball
// user's decision, the free arcs and the solved discs; a bad scene names its
// file and line.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/TestPaths.h"
#include "ToolRun.h"

namespace {

struct SceneCase {
    const char* scene;
    const char* decision;
};

TEST(BallPlayTool, ScenesPrintDecisionArcsAndDiscs) {
    const SceneCase cases[] = {{"press", "decision: PAGROUNDPASS by rule 5"},
                               {"shoot", "decision: PASHOT by rule 3"},
                               {"ownthird", "decision: DRIBBLE by rule 4"},
                               {"keeper", "decision: PAAIRPASS by rule 4"}};
    for (const SceneCase& c : cases) {
        const std::string out = TempPath(std::string(c.scene) + ".out");
        std::string err;
        ASSERT_EQ(RunTool(std::string(FOOTBALL_BALLPLAY_PATH) + " --scene " + test::SourceDir() + "/tests/ai/scenes/" +
                              c.scene + ".txt >" + out,
                          err),
                  0)
            << err;
        const std::string text = ReadFile(out);
        EXPECT_NE(text.find(c.decision), std::string::npos) << c.scene << "\n" << text;
        EXPECT_NE(text.find("free arcs"), std::string::npos) << c.scene;
        EXPECT_NE(text.find("solved disc"), std::string::npos) << c.scene;
    }
}

TEST(BallPlayTool, BadScenesNameTheFileAndLine) {
    const std::string scene = TempPath("bad.scene");
    WriteFile(scene, "ball 0 0\nuser 0 9\nplayer 0 12 1 1\n");
    std::string err;
    EXPECT_EQ(RunTool(std::string(FOOTBALL_BALLPLAY_PATH) + " --scene " + scene + " >/dev/null", err), 1);
    EXPECT_NE(err.find("bad.scene:3"), std::string::npos) << err;
    EXPECT_EQ(RunTool(std::string(FOOTBALL_BALLPLAY_PATH) + " --scene " + TempPath("missing.scene") + " >/dev/null", err),
              1);
    EXPECT_NE(err.find("missing.scene"), std::string::npos) << err;
    EXPECT_EQ(RunTool(std::string(FOOTBALL_BALLPLAY_PATH) + " --nonsense >/dev/null", err), 2);
}

}  // namespace
