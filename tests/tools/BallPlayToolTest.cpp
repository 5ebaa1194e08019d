// football-ballplay on the scenes of tests/ai/scenes: each prints the ball
// user's decision, the free arcs and the solved discs, or for a kicked scene
// the reception; a bad scene names its file and line.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/TestPaths.h"
#include "ToolRun.h"

namespace {

// Runs the football-ballplay program on scene files and looks for expected phrases in what it
// prints. The redirection in each command sends the printed text to a temporary file, while
// RunTool gives back the exit status and fills in the error text. Decision scenes and kicked
// scenes take the same path and differ in the phrases sought. The last test gives the tool input
// it must refuse, so there the status and the error text are checked and the printed text is
// thrown away.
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
        // A fatal check, because after a failed run the file may hold nothing worth searching; it
        // also ends the test, so later scenes are not tried.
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

// A kicked scene prints its reception: the mode and window, the candidates,
// the chosen entries, the header duel and the claim chances (seeded draws).
TEST(BallPlayTool, KickedScenesPrintTheirReception) {
    struct ReceptionCase {
        const char* scene;
        // Every case must fill all six entries: a shorter list leaves null pointers, and the loop
        // below passes each entry to find, which needs a real string.
        const char* expected[6];
    };
    const ReceptionCase cases[] = {
        {"throughball",
         {"reception mode: ground", "window: unset", "player 9, contact at", "primary, run-direction",
          "team 0 chooses player 9", "team 1 chooses player 7"}},
        {"cross",
         {"reception mode: air (bounce segment 0)", "window: start 0.43 s, middle 1.23 s, end 1.71 s, landing 1.89 s",
          "step 2 plans on the ground trajectory", "header candidate: team 0 player 9",
          "entry 1: player 1, intercept at", "claim chances: team 0 30 %, team 1 70 %"}},
        {"loose",
         {"reception mode: ground", "team 0 candidates (4):", "team 0 chooses player 6", "team 1 chooses player 7",
          "entry 0: player 6, intercept at 1.00 s", "claim chances: team 0 49 %, team 1 51 %"}},
    };
    for (const ReceptionCase& c : cases) {
        const std::string out = TempPath(std::string(c.scene) + ".out");
        std::string err;
        ASSERT_EQ(RunTool(std::string(FOOTBALL_BALLPLAY_PATH) + " --scene " + test::SourceDir() + "/tests/ai/scenes/" +
                              c.scene + ".txt >" + out,
                          err),
                  0)
            << err;
        const std::string text = ReadFile(out);
        // Each phrase is sought on its own anywhere in the text, so neither the order of the
        // phrases nor the lines between them are checked.
        for (const char* line : c.expected) EXPECT_NE(text.find(line), std::string::npos) << c.scene << ": " << line << "\n" << text;
    }
}

TEST(BallPlayTool, BadScenesNameTheFileAndLine) {
    const std::string scene = TempPath("bad.scene");
    WriteFile(scene, "ball 0 0\nuser 0 9\nplayer 0 12 1 1\n");
    std::string err;
    EXPECT_EQ(RunTool(std::string(FOOTBALL_BALLPLAY_PATH) + " --scene " + scene + " >/dev/null", err), 1);
    EXPECT_NE(err.find("bad.scene:3"), std::string::npos) << err;
    // This file is never written. Its name differs from the first scene's, so an error about
    // bad.scene cannot satisfy the check that follows.
    EXPECT_EQ(RunTool(std::string(FOOTBALL_BALLPLAY_PATH) + " --scene " + TempPath("missing.scene") + " >/dev/null", err),
              1);
    EXPECT_NE(err.find("missing.scene"), std::string::npos) << err;
    // A wrong option ends with status 2, apart from the 1 given for a scene that cannot be used.
    EXPECT_EQ(RunTool(std::string(FOOTBALL_BALLPLAY_PATH) + " --nonsense >/dev/null", err), 2);
}

}  // namespace
