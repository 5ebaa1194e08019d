// Runs the game headless on the sample disc and checks what it prints and
// how it ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/AppInit.h"
#include "tests/common/TestPaths.h"

namespace {

struct GameRun {
    std::string output;
    int status = -1;
};

// A memory card of the test's own: runs never touch the user's card.
class TempMemCard {
public:
    TempMemCard() {
        m_dir = ::testing::TempDir() + "football-card.XXXXXX";
        EXPECT_NE(mkdtemp(m_dir.data()), nullptr);
    }
    ~TempMemCard() { std::system(("rm -rf '" + m_dir + "'").c_str()); }
    const std::string& Dir() const { return m_dir; }

private:
    std::string m_dir;
};

GameRun RunGame(const std::string& options, const std::string& padScript = "", const std::string& disc = test::DiscDir(),
                const std::string& card = "") {
    TempMemCard ownCard;
    std::string command = test::BuildDir() + "/football --disc " + disc + " --clock 2026-01-01T12:00:00 --memcard " +
                          (card.empty() ? ownCard.Dir() : card) + " ";
    std::string scriptPath;
    if (!padScript.empty()) {
        char name[] = "/tmp/football-padsXXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        close(fd);
        scriptPath = name;
        std::ofstream(scriptPath) << padScript;
        command += "--pads " + scriptPath + " ";
    }
    command += options + " 2>&1";
    GameRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (!scriptPath.empty()) unlink(scriptPath.c_str());
    return run;
}

// True when every line appears in the output in the given order.
::testing::AssertionResult InOrder(const std::string& output, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = output.find(line, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << line << "\" missing or out of order in:\n" << output;
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}

TEST(EndToEnd, StartUpStepsAreLoggedInOrder) {
    GameRun run = RunGame("--log steps --frames 1");
    std::vector<std::string> steps;
    char line[32];
    for (int i = 1; i <= kStartUpSteps; ++i) {
        std::snprintf(line, sizeof line, "Start-up %2d: ", i);
        steps.push_back(line);
    }
    steps.push_back("Phase 1 (front end)");
    EXPECT_TRUE(InOrder(run.output, steps));
    EXPECT_EQ(run.status, 0);
}

// A disc with nothing outside the packs but the files the program reads
// there: every document and module comes out of the pack.
std::string PackOnlyDisc() {
    namespace fs = std::filesystem;
    fs::path disc = fs::path(testing::TempDir()) / ("pack-only-disc-" + std::to_string(getpid()));
    fs::remove_all(disc);
    fs::create_directories(disc / "ZELHOME");
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(test::SourceDir()) / "content" / "root"))
        fs::copy_file(fs::path(test::DiscDir()) / e.path().filename(), disc / e.path().filename());
    for (const char* pack : {"pack_ee.pak", "pack_iop.pak"})
        fs::copy_file(fs::path(test::DiscDir()) / "ZELHOME" / pack, disc / "ZELHOME" / pack);
    return disc.string();
}

TEST(EndToEnd, FrontEndMatchAndBackToTheLauncher) {
    std::string disc = PackOnlyDisc();
    GameRun run = RunGame("", "", disc);
    std::filesystem::remove_all(disc);
    EXPECT_TRUE(InOrder(run.output, {"IOP: rebooted with cdrom0:\\ZELHOME\\MODULES\\IOPRP280.IMG;1",
                                     "IOP: loaded module cdrom0:\\ZELHOME\\MODULES\\PACKFS.IRX",
                                     "Disc: " + disc + ", pack \\ZELHOME\\pack_ee.pak mounted",
                                     "Phase 1 (front end)", "ogmenus: loaded", "ogmenus: next match",
                                     "Phase 3 (match)", "ogmenus: unloaded", "ac: loaded", "Match: kick-off",
                                     "Match: full time", "Phase 1 (front end)", "ReturnToLauncher: end code 5"}));
    EXPECT_EQ(run.status, 5);
}

TEST(EndToEnd, WaysOut) {
    const struct {
        const char* name;
        std::string options;
        std::string pads;
        int status;
        std::vector<std::string> expected;
        const char* absent;
    } cases[] = {
        // Play mode 1 leaves right after the intro screens; no front end.
        {"play mode 1", "-- 0 0 1 900 0", "", 2, {"ReturnToLauncher: end code 2"}, "Phase 1"},
        // An idle time-out of 0 leaves on the first front-end frame.
        {"idle time-out 0", "-- 0 0 0 0 0", "", 5, {"Phase 1 (front end)", "end code 5", "Frames: 1 in"},
         "next match"},
        {"START and SELECT on controller 0", "", "5 press 0 START SELECT\n", 5, {"Phase 1", "end code 5"},
         "Phase 3"},
        {"START and SELECT on controller 1", "", "0 multitap 0 on\n0 plug 1 digital\n5 press 1 START SELECT\n", 5,
         {"Phase 1", "end code 5"}, "Phase 3"},
        // Controllers 2 and up are not tested: the match is played.
        {"START and SELECT on controller 2", "", "0 multitap 0 on\n0 plug 2 digital\n5 press 2 START SELECT\n", 5,
         {"Phase 3 (match)", "Match: full time", "end code 5"}, nullptr},
        // Pressed in different frames: not held together.
        {"START then SELECT", "", "5 press 0 START\n6 release 0 START\n7 press 0 SELECT\n", 5,
         {"Phase 3 (match)", "Match: full time", "end code 5"}, nullptr},
        // Launcher arguments with an argument 9 get the end code back there.
        {"end code in argument 9", "-- 0 0 0 0 0 a b c X d e", "", 5, {"launcher arguments: 0 0 0 0 0 a b c 5 d e"},
         nullptr},
        {"frames", "--frames 40", "", 0, {"Stopped after 40 frames", "Frames: 40 in"}, "end code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun run = RunGame(c.options, c.pads);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_TRUE(InOrder(run.output, c.expected));
        if (c.absent != nullptr) {
            EXPECT_EQ(run.output.find(c.absent), std::string::npos) << run.output;
        }
    }
}

TEST(EndToEnd, TheProfileIsSavedAroundAMatchAndABadSaveGivesDefaults) {
    TempMemCard card;
    const std::string file = card.Dir() + "/profile.sav";
    GameRun first = RunGame("", "", test::DiscDir(), card.Dir());
    EXPECT_TRUE(InOrder(first.output, {"User profile: no save on the memory card; defaults", "ogmenus: next match",
                                       "User profile saved to " + file, "Match: full time",
                                       "User profile saved to " + file, "end code 5"}));
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(static_cast<long>(in.tellg()), 41336);
    in.close();
    GameRun second = RunGame("--frames 5", "", test::DiscDir(), card.Dir());
    EXPECT_TRUE(InOrder(second.output, {"User profile loaded from " + file}));
    // One byte changed behind the checksum's back.
    {
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(1000);
        f.put('\x5A');
    }
    GameRun third = RunGame("--frames 5", "", test::DiscDir(), card.Dir());
    EXPECT_TRUE(InOrder(third.output, {"rejected: checksum mismatch; using defaults"})) << third.output;
    EXPECT_EQ(third.status, 0);
}

TEST(EndToEnd, BadHostOptionsAndHelp) {
    GameRun bad = RunGame("--frames x");
    EXPECT_EQ(bad.status, 64);
    EXPECT_TRUE(InOrder(bad.output, {"football: --frames wants a count of frames, not x", "usage:"}));
    GameRun help = RunGame("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(InOrder(help.output, {"--disc DIR", "--pads FILE", "--clock TIME", "--memcard DIR", "--frames N", "--log LEVEL"}));
    GameRun script = RunGame("", "0 press 9 START\n");
    EXPECT_EQ(script.status, 64);
}

}  // namespace

namespace {

TEST(EndToEnd, ACheatOnTheFrontEndAndItsTokensInTheSavedProfile) {
    TempMemCard card;
    std::ifstream script(test::SourceDir() + "/content/pads/cheat.pads");
    const std::string pads((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(pads.empty());
    GameRun run = RunGame("--log steps", pads, test::DiscDir(), card.Dir());
    // Every catalogued trophy to all eight users at the four difficulties:
    // the six sample trophies give 2646 tokens a user.
    EXPECT_TRUE(InOrder(run.output, {"Start-up 26: 56 rewards, 47 token awards, 3 cheats", "Phase 1 (front end)",
                                     "Cheat: reward EverythingAvailable enabled", "Match: full time",
                                     "Match: 0 tokens earned, balance 21168", "end code 5"}))
        << run.output;
    std::ifstream in(card.Dir() + "/profile.sav", std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(image.size(), 41336u);
    auto word = [&](size_t at) {
        return static_cast<int>(static_cast<uint8_t>(image[at]) | static_cast<uint8_t>(image[at + 1]) << 8 |
                                static_cast<uint8_t>(image[at + 2]) << 16 | static_cast<uint8_t>(image[at + 3]) << 24);
    };
    EXPECT_EQ(word(40892), 21168);  // the balance
    EXPECT_EQ(word(41296), 55);     // every reward but the one Temporary one
}

}  // namespace
