// The program carries a career on its memory card: a career started by the
// host setting is saved as the front end starts and leaves; the next start
// restores it to the digest the save printed, and saves it again.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/common/TestPaths.h"

namespace career_card_program_test {

std::string RunProgram(const std::string& environment, const std::string& card) {
    const std::string command = environment + " " + test::BuildDir() + "/football --disc " + test::DiscDir() +
                                " --clock 2026-01-01T12:00:00 --memcard " + card + " --frames 40 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// The rest of the line after `prefix`, empty when it is not there.
std::string LineAfter(const std::string& output, const std::string& prefix) {
    const size_t at = output.find(prefix);
    if (at == std::string::npos) return "";
    return output.substr(at + prefix.size(), output.find('\n', at) - at - prefix.size());
}

TEST(CareerCardProgram, TheNextStartRestoresTheSavedCareerToItsDigest) {
    std::string card = ::testing::TempDir() + "career-card.XXXXXX";
    ASSERT_NE(mkdtemp(card.data()), nullptr);
    const std::string file = card + "/career.sav";

    const std::string first = RunProgram("FOOTBALL_CAREER=4:3", card);
    const std::string saved = LineAfter(first, "Career saved to " + file + ": ");
    EXPECT_NE(saved.find("3 steps, day 3, digest "), std::string::npos) << first;

    const std::string second = RunProgram("FOOTBALL_CAREER=", card);
    EXPECT_EQ(LineAfter(second, "Career restored from " + file + ": "), saved) << second;
    EXPECT_EQ(LineAfter(second, "Career saved to " + file + ": "), saved) << second;
    EXPECT_EQ(second.find("refused"), std::string::npos) << second;
    std::system(("rm -rf '" + card + "'").c_str());
}

}  // namespace career_card_program_test
