// The game's match evaluates a skeleton for every player and official once a
// match frame and reports it at the match's end.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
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
    // Every player (and official, when the match has them) once a frame.
    std::smatch m;
    const std::regex report(R"(Animation: \d+ skeletons \((\d+) players and officials\), (\d+)\.00 evaluations a frame over (\d+) frames)");
    ASSERT_TRUE(std::regex_search(output, m, report)) << output;
    EXPECT_GE(std::stoi(m[1]), 22);
    EXPECT_EQ(m[1], m[2]);
    EXPECT_GT(std::stoi(m[3]), 0);
}

}  // namespace
