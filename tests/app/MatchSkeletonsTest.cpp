// The game's match evaluates a skeleton for every player and official once a
// match frame and reports it at the match's end.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/common/TestPaths.h"

namespace {

TEST(MatchSkeletons, EveryPlayerAndOfficialIsEvaluatedOnceAMatchFrame) {
    std::string card = ::testing::TempDir() + "football-skeletons.XXXXXX";
    ASSERT_NE(mkdtemp(card.data()), nullptr);
    const std::string command = test::BuildDir() + "/football --disc " + test::DiscDir() +
                                " --clock 2026-01-01T12:00:00 --memcard " + card + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    std::system(("rm -rf '" + card + "'").c_str());
    EXPECT_TRUE(WIFEXITED(status));
    // 22 players and 3 officials, and the ball's own skeleton.
    EXPECT_NE(output.find("(25 players and officials), 25.00 evaluations a frame over"), std::string::npos) << output;
}

}  // namespace
