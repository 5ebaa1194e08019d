#include <gtest/gtest.h>

#include <string>

#include "tests/common/TestPaths.h"
#include "tests/tools/ToolRun.h"

namespace {

std::string Sandbox(const std::string& script) {
    return std::string(FOOTBALL_MOTION_PATH) + " " + script + " " + test::DiscDir();
}

// The sample script: stand, walk, turn and stand, cross-faded, every frame
// on the running clip's root step.
TEST(MotionSandboxTest, SampleScriptFollowsTheRootSteps) {
    const std::string out = TempPath("sandbox.out");
    std::string err;
    ASSERT_EQ(RunTool(Sandbox(test::SourceDir() + "/tools/football-motion/stand-walk-stand.motion") + " >" + out, err),
              0)
        << err;
    const std::string text = ReadFile(out);
    EXPECT_NE(text.find("A: plays stand"), std::string::npos);
    EXPECT_NE(text.find("A: cross-fades to walk_fwd"), std::string::npos);
    EXPECT_NE(text.find("A: cross-fades to tnL090"), std::string::npos);
    EXPECT_NE(text.find("A at (0.000, 2.100)"), std::string::npos) << text;
    EXPECT_NE(text.find("A: 250 frames checked"), std::string::npos) << text;
}

// Entries of the motion database's groups: a stand, two turns, a stand.
TEST(MotionSandboxTest, TurnGroupEntriesCrossFade) {
    const std::string out = TempPath("turns.out");
    std::string err;
    ASSERT_EQ(RunTool(Sandbox(test::SourceDir() + "/tools/football-motion/stand-turn-stand.motion") + " >" + out, err), 0)
        << err;
    const std::string text = ReadFile(out);
    for (const char* line : {"A: plays ACTION_STAND 0", "A: cross-fades to tnL045Turn", "A: cross-fades to tnL090Turn",
                             "A: cross-fades to sdIdleStand", "A: 150 frames checked"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// The check follows the clips' own root paths, not the state's step: a play
// turned at once to another heading turns the character round during the
// cross-fade (drawn out to within the turn limit, 10.74 degrees a frame,
// where it whipped him 21 degrees a frame) while the standing clips turn
// him not at all, and fails the run; the same play kept to his heading
// passes.
TEST(MotionSandboxTest, ASnappedHeadingFailsTheCheck) {
    struct Case {
        const char* facing;
        int status;
        const char* report;
    };
    for (const Case& c : {Case{"90", 1, "A: 75 frames checked, largest deviation from the root path 0.0000 mm and 10.74 deg"},
                          Case{"0", 0, "A: 75 frames checked, largest deviation from the root path 0.0000 mm and 0.00 deg"}}) {
        const std::string path = TempPath("snap.motion"), out = TempPath("snap.out");
        WriteFile(path, std::string("character A 0 0 0\nplay A clip stand for 0.5\nplay A clip stand for 0.5 facing ") +
                            c.facing + "\nrun 1.5\n");
        std::string err;
        EXPECT_EQ(RunTool(Sandbox(path) + " >" + out, err), c.status) << c.facing << err;
        EXPECT_NE(ReadFile(out).find(c.report), std::string::npos) << ReadFile(out);
    }
}

TEST(MotionSandboxTest, BadScriptsNameTheLine) {
    struct Case {
        const char* script;
        const char* message;
    };
    for (const Case& c : {Case{"character A 0 0 0\nplay A clip nosuchclip\nrun 1\n", "the pack has no animation nosuchclip"},
                          Case{"character A 0 0\n", "line 1: cannot read"},
                          Case{"play B clip stand\n", "line 1: no character B"},
                          Case{"character A 0 0 0\nplay A group ACTION_MOVE_TURN 999\n", "no entry 999 in group"}}) {
        const std::string path = TempPath("bad.motion");
        WriteFile(path, c.script);
        std::string err;
        EXPECT_EQ(RunTool(Sandbox(path) + " >/dev/null", err), 1) << c.script;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

}  // namespace
