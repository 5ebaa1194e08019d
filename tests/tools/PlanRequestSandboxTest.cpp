#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/common/TestPaths.h"
#include "tests/tools/ToolRun.h"

namespace plan_request_sandbox_test {

std::string Sandbox(const std::string& script) {
    return std::string(FOOTBALL_MOTION_PATH) + " " + script + " " + test::DiscDir();
}

// The sample table of plans: builder, group and entry of movements, stands,
// signals, a wall's jumps and a defender's shot reactions on the disc's
// groups and of strikes on the test pack.
TEST(PlanRequestSandboxTest, SampleTablePrintsBuilderGroupAndEntry) {
    const std::string out = TempPath("plans.out");
    std::string err;
    ASSERT_EQ(RunTool(Sandbox(test::SourceDir() + "/tools/football-motion/plan-requests.motion") + " >" + out, err), 0)
        << err;
    const std::string text = ReadFile(out);
    for (const char* line : {
             "plan K type 5: BuildMovementRequest, group ACTION_MOVE_DYN_KEEPER_RUSH",
             "plan L type 5: BuildMovementRequest, group ACTION_MOVE_DYN_LINESMAN",
             "plan K type 8: BuildOneOffRequest, group ACTION_STAND_KEEPER (1 criteria), entry 0 sdKeeperStand",
             "plan P type 8: BuildOneOffRequest, group ACTION_STAND_SET_PIECE",
             "plan P type 8: BuildOneOffRequest, group ACTION_STAND_RECEIVER (3 criteria)",
             "plan R type 26: BuildRefereeSignalRequest, group ACTION_REFEREE_WHISTLE_SHORT (0 criteria), entry 0 "
             "ofWhistleShort",
             "plan R type 26: BuildRefereeSignalRequest, group ACTION_REFEREE_CHECK_WATCH (0 criteria), entry 0 "
             "ofWatchRef",
             "plan P type 13: BuildFreeKickRequest, group ACTION_WALL_JUMP (0 criteria), entry 0 wjJumpWall",
             "plan P type 13: BuildFreeKickRequest, group ACTION_WALL_JUMP_HIGH (0 criteria), entry 0 wjJumpHighWall",
             "plan P type 13: BuildFreeKickRequest, group ACTION_WALL_JUMP_MID (0 criteria), entry 0 wjJumpMidWall",
             "plan P type 13: BuildFreeKickRequest, group ACTION_OUTFIELD_BLOCK (0 criteria), entry 0 sbLungeRBlock",
             "plan P type 16: BuildTackleRequest, group ACTION_OUTFIELD_BLOCK_PROTECT",
             "sbProtectTurn",
             "plan L type 27: BuildLinesmanSignalRequest, group ACTION_LINESMAN_SIGNAL (3 criteria), entry",
             "plan P type 1: BuildStrikeRequest, group ACTION_PASS_GROUND (4 criteria), entry 0 pgAhead",
             "plan P type 1: BuildStrikeRequest, group ACTION_PASS_GROUND (4 criteria), entry 4 pgRight60",
             "plan P type 1: BuildStrikeRequest, group ACTION_PASS_GROUND_URGENT",
             "plan P type 1: BuildStrikeRequest, group ACTION_PASS_LONG",
             "plan P type 2: BuildStrikeRequest, group ACTION_SHOT_GROUND",
             "plan P type 1: BuildStrikeRequest, group none (0 criteria), entry: nothing selected",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// On the disc's own ground passes the strike's direction picks the motion:
// ahead, a 30 or 60 degree turn either way (a mirrored entry turns the other
// way), and a pass behind the striker still finds one. A pass played for its
// planned contact strikes on that frame.
TEST(PlanRequestSandboxTest, StrikeDirectionPicksTheDiscsGroundPass) {
    const std::string out = TempPath("directions.out");
    std::string err;
    ASSERT_EQ(RunTool(Sandbox(test::SourceDir() + "/tools/football-motion/strike-directions.motion") + " >" + out, err),
              0)
        << err;
    const std::string text = ReadFile(out);
    EXPECT_NE(text.find("S: strike event at 1.500 s, planned contact 1.500 s"), std::string::npos) << text;
    EXPECT_NE(text.find("S: strike within a frame of its planned contact"), std::string::npos) << text;
    std::vector<std::string> entries;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(", entry ");
        if (line.rfind("plan ", 0) == 0 && at != std::string::npos) entries.push_back(line.substr(at + 8));
    }
    const std::vector<std::string> expected = {
        "4 psGR00Pass mirrored",  // ahead
        "7 psGRm30Pass mirrored", // 30 degrees to +x
        "6 psGR60Pass",           // 60 degrees to +x
        "7 psGRm30Pass",          // 30 degrees to -x
        "6 psGR60Pass mirrored",  // 60 degrees to -x
        "6 psGR60Pass mirrored",  // behind
        "4 psGR00Pass mirrored",  // ahead of a striker facing +x
    };
    EXPECT_EQ(entries, expected);
}

// The keeper's catches and throws on the disc's keeper groups: each catch
// height picks its own grab and holds the ball between the hands (their
// place evaluated on the clip's pose) at its contact frame, on the planned
// contact; each throw releases on its planned time, its hands moving towards
// the target. A ball above every catch's reach is not held, and fails.
TEST(PlanRequestSandboxTest, KeeperCatchesHoldTheBallAndThrowsReleaseOnTime) {
    const std::string out = TempPath("keeper.out");
    std::string err;
    ASSERT_EQ(RunTool(Sandbox(test::SourceDir() + "/tools/football-motion/keeper-hands.motion") + " >" + out, err), 0)
        << err;
    const std::string text = ReadFile(out);
    for (const char* line : {"L catches with kpCatchLowGrab", "C catches with kpCatchChestGrab",
                             "H catches with kpCatchHighGrab", "L: catch contact at 1.200 s, planned contact 1.200 s",
                             "H: catch contact at 2.000 s, planned contact 2.000 s", "L: the ball between his hands",
                             "C: the ball between his hands", "H: the ball between his hands",
                             "T throws with kpThrowOut", "T: release within a frame of its planned release",
                             "U: release within a frame of its planned release", "T: thrown towards its target",
                             "U: thrown towards its target"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    const std::string path = TempPath("toohigh.motion");
    WriteFile(path, "character K 0 0 0\ncatch K 0 3.5 2 at 1.5\nrun 2\n");
    EXPECT_EQ(RunTool(Sandbox(path) + " >" + out, err), 1);
    EXPECT_NE(ReadFile(out).find("K: the ball not between his hands"), std::string::npos) << ReadFile(out);
}

TEST(PlanRequestSandboxTest, BadPlanStatementsNameTheLine) {
    struct Case {
        const char* script;
        const char* message;
    };
    for (const Case& c : {Case{"character A 0 0 0\nplan A 5 p99=1\n", "line 2: cannot use \"p99=1\""},
                          Case{"character A 0 0 0\nplan A 5 v25=1,2\n", "cannot use \"v25=1,2\""},
                          Case{"character A 0 0 0\nplan A 8 other=B\n", "line 2: no character B"},
                          Case{"character A 0 0 0\nplan A 28\n", "line 2: cannot read"},
                          Case{"character A 0 0 0\nstrike A 0 10 at 0.2\n", "line 2: the contact comes before A"},
                          Case{"character A 0 0 0\nstrike A 0 10 at\n", "line 2: cannot read"},
                          Case{"character A 0 0 0\ncatch A 0 -1 2 at 1\n", "line 2: cannot read"},
                          Case{"character A 0 0 0\ncatch A 0 1 2 at 0.2\n", "line 2: the catch comes before A"},
                          Case{"character A 0 0 0\nthrow A 0 10 at 0.3\n", "line 2: the throw comes before A"},
                          Case{"catch B 0 1 2 at 1\n", "line 1: no character B"},
                          Case{"groups /nonexistent.groups.txt\n", "/nonexistent.groups.txt: cannot be read"}}) {
        const std::string path = TempPath("badplan.motion");
        WriteFile(path, c.script);
        std::string err;
        EXPECT_EQ(RunTool(Sandbox(path) + " >/dev/null", err), 1) << c.script;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

}  // namespace plan_request_sandbox_test
