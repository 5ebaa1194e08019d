// A match a person plays: the game runs headless on the sample disc with
// pad 0 on the home side ("--match human", two 1-minute halves) and a pad
// script that pauses, pulls the pad out and plugs it back, presses buttons
// through the whistles and skips what waits for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/common/TestPaths.h"

namespace {

struct GameRun {
    std::string output;
    int status = -1;
};

// A directory of the test's own, gone with the object.
class TempDir {
public:
    explicit TempDir(const char* stem) {
        m_dir = ::testing::TempDir() + stem + ".XXXXXX";
        EXPECT_NE(mkdtemp(m_dir.data()), nullptr);
    }
    ~TempDir() { std::system(("rm -rf '" + m_dir + "'").c_str()); }
    const std::string& Path() const { return m_dir; }

private:
    std::string m_dir;
};

// The game on the sample disc at the tests' clock; a run that outlives the
// limit is stopped (status -1), so a hang fails instead of blocking the suite.
GameRun RunGame(const std::string& card, const std::string& options, int limitSeconds) {
    const std::string command = "timeout -k 10 " + std::to_string(limitSeconds) + " " + test::BuildDir() +
                                "/football --disc " + test::DiscDir() + " --clock 2026-01-01T12:00:00 --memcard " +
                                card + " " + options + " 2>&1";
    GameRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (run.status == 124 || run.status == 137) run.status = -1;
    return run;
}

// True when every text appears in the output in the given order.
::testing::AssertionResult InOrder(const std::string& output, const std::vector<std::string>& texts) {
    size_t at = 0;
    for (const std::string& text : texts) {
        const size_t found = output.find(text, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << text << "\" missing or out of order";
        at = found + text.size();
    }
    return ::testing::AssertionSuccess();
}

// The output between the first "from" and the next "to" after it.
std::string Between(const std::string& output, const std::string& from, const std::string& to) {
    const size_t start = output.find(from);
    if (start == std::string::npos) return "";
    const size_t end = output.find(to, start + from.size());
    return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Pad 0 runs and passes, pauses the match in open play and resumes it, is
// pulled out and plugged back (on the controller screen it goes back to the
// home column with LEFT and TRIANGLE leaves the screen), holds
// SQUARE (a block tackle) on and off across the first half's whistle, and
// presses START every 150 frames around half time and from late in the
// second half on: in live play a press pauses or resumes, in a state that
// waits for the person it skips. The frames leave room for the halves to
// end some hundreds of frames earlier or later.
std::string PadScript() {
    std::string script =
        "300  stick   0 left 128 0\n"
        "+60  stick   0 left 128 128\n"
        "+10  press   0 CROSS\n"
        "+3   release 0 CROSS\n"
        "600  press   0 START\n"
        "+2   release 0 START\n"
        "+60  press   0 START\n"
        "+2   release 0 START\n"
        "1200 unplug  0\n"
        "+60  plug    0 analogue\n"
        "+60  press   0 LEFT\n"
        "+2   release 0 LEFT\n"
        "+20  press   0 TRIANGLE\n"
        "+2   release 0 TRIANGLE\n";
    char line[64];
    for (int frame = 3000; frame < 4800; frame += 6) {
        std::snprintf(line, sizeof line, "%d press 0 SQUARE\n+3 release 0 SQUARE\n", frame);
        script += line;
    }
    for (int frame = 3750; frame < 6000; frame += 150) {
        std::snprintf(line, sizeof line, "%d press 0 START\n+2 release 0 START\n", frame);
        script += line;
    }
    for (int frame = 9300; frame < 20000; frame += 150) {
        std::snprintf(line, sizeof line, "%d press 0 START\n+2 release 0 START\n", frame);
        script += line;
    }
    return script;
}

TEST(PlayedMatch, APadPlaysThroughHalfTimeAPauseAndAReplugToTheLauncher) {
    TempDir card("played-card");
    TempDir scripts("played-pads");
    const std::string pads = scripts.Path() + "/match.pads";
    std::ofstream(pads) << PadScript();
    const GameRun run = RunGame(card.Path(), "--match human --pads " + pads, 600);
    const std::string tail = run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
    ASSERT_EQ(run.status, 5) << tail;
    EXPECT_NE(run.output.find("halves of 1 min"), std::string::npos);
    // Paused and resumed in open play; the pad pulled out opens the
    // controller menu, and back in it takes its side again.
    EXPECT_TRUE(InOrder(run.output, {"AI: state GSKICKOFF -> GSNORMALPLAY", "Match: mode 1 -> 64",
                                     "Match: mode 64 -> 1", "Match menus: type 23", "Match: mode 1 -> 64",
                                     "Match: the controller screen re-assigns the pads",
                                     "AI input: pad 0 back on the home side", "Match: mode 64 -> 1",
                                     "AI: state GSNORMALPLAY -> GSENDOFPERIOD"}))
        << run.output.substr(0, 6000);
    // The second half starts on the person's START (a press there reaches
    // the skip, never the pause menu), and a computer side would not wait
    // for it: the pad plays for the home side again.
    EXPECT_TRUE(InOrder(run.output, {"AI: state GSENDOFPERIOD -> GSSTARTOFPERIOD",
                                     "AI: skip by side 0 in GSSTARTOFPERIOD",
                                     "AI: state GSSTARTOFPERIOD -> GSKICKOFF", "AI: state GSKICKOFF -> GSNORMALPLAY",
                                     "AI: state GSNORMALPLAY -> GSENDOFMATCH", "AI: skip by side 0 in GSENDOFMATCH",
                                     "Match: final score", "ReturnToLauncher: end code 5"}))
        << tail;
    const std::string periodStart =
        Between(run.output, "AI: state GSENDOFPERIOD -> GSSTARTOFPERIOD", "AI: state GSSTARTOFPERIOD ->");
    EXPECT_EQ(periodStart.find("Match: mode 1 -> 64"), std::string::npos) << periodStart;
    // After the whistle the pad starts nothing: no tackle of the home side
    // while the end of the period is presented.
    const std::string halfTime =
        Between(run.output, "AI: state GSNORMALPLAY -> GSENDOFPERIOD", "AI: state GSENDOFPERIOD ->");
    ASSERT_FALSE(halfTime.empty());
    EXPECT_EQ(halfTime.find("(team 0) at"), std::string::npos) << halfTime;
}

// A FIFO where the profile's save should be: start-up says so and goes on
// with the default profile instead of waiting for a writer.
TEST(PlayedMatch, AFifoOnTheCardIsNamedAndTheGameRunsOn) {
    TempDir card("fifo-card");
    const std::string save = card.Path() + "/profile.sav";
    ASSERT_EQ(mkfifo(save.c_str(), 0600), 0);
    const GameRun run = RunGame(card.Path(), "--match demo --frames 40", 120);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("memory card file \"" + save + "\": not a regular file"), std::string::npos)
        << run.output;
}

}  // namespace
