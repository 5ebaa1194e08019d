// The game's match evaluates a skeleton for every player and official once a
// match frame and reports it at the match's end.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/crowd/CrowdManager.h"
#include "tests/common/TestPaths.h"

namespace {

TEST(MatchSkeletons, EveryPlayerAndOfficialIsEvaluatedOnceAMatchFrame) {
    std::string card = ::testing::TempDir() + "football-skeletons.XXXXXX";
    ASSERT_NE(mkdtemp(card.data()), nullptr);
    const std::string command = test::BuildDir() + "/football --disc " + test::DiscDir() +
                                " --clock 2026-01-01T12:00:00 --match demo --memcard " + card + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    std::system(("rm -rf '" + card + "'").c_str());
    EXPECT_TRUE(WIFEXITED(status));
    // Every player (and official, when the match has them) once a frame.
    // Parsed by hand: std::regex draws a false uninitialised warning from the
    // compiler in optimised sanitizer builds.
    const size_t at = output.find("Animation: ");
    ASSERT_NE(at, std::string::npos) << output;
    unsigned skeletons = 0, players = 0, frames = 0;
    double evaluations = 0.0;
    ASSERT_EQ(std::sscanf(output.c_str() + at,
                          "Animation: %u skeletons (%u players and officials), %lf evaluations a frame over %u frames",
                          &skeletons, &players, &evaluations, &frames),
              4)
        << output.substr(at, 120);
    EXPECT_GE(players, 22u);
    // Each of them once a frame with his two head parts once dressed, and
    // the crowd's eight supporters of the side whose turn it is; beyond that
    // only the ball's own skeleton, placed in the frames a player carries it
    // in his hands (a throw-in, a keeper's catch).
    const double crowd = double(CrowdManager::kPeople);
    EXPECT_GE(evaluations, double(players) + crowd - 0.1);
    EXPECT_LT(evaluations, 3.0 * double(players) + crowd + 1.0);
    EXPECT_GT(frames, 0u);
}

}  // namespace
