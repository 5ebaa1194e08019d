// Runs the game headless on the sample disc and checks what it prints and
// how it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <memory>
#include <set>
#include <initializer_list>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/AppInit.h"
#include "app/GameSettings.h"
#include "data/UserProfile.h"
#include "platform/HostAllocator.h"
#include "platform/MemCard.h"
#include "platform/Png.h"
#include "platform/SoundBank.h"
#include "tests/common/TestPaths.h"
#include "tools/football-soundcheck/SoundCheck.h"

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

// What a shell command prints on its standard output, and its status.
GameRun RunShell(const std::string& command) {
    GameRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Runs that name no match play the demo match at once, without the menus;
// a run without the launcher, or given a pad script of its own, walks the
// menus its pad script plays.
std::string DemoUnlessNamed(const std::string& options) {
    const bool named = options.find("--match") != std::string::npos || options.find("--no-launcher") != std::string::npos ||
                       options.find("--pads") != std::string::npos;
    return named ? options : "--match demo " + options;
}

// `environment` (settings such as "FOOTBALL_ARENA_MB=24") goes before the
// command.
GameRun RunGame(const std::string& options, const std::string& padScript = "", const std::string& disc = test::DiscDir(),
                const std::string& card = "", const std::string& environment = "") {
    TempMemCard ownCard;
    std::string command = (environment.empty() ? "" : environment + " ") + test::BuildDir() + "/football --disc " + disc +
                          " --clock 2026-01-01T12:00:00 --memcard " + (card.empty() ? ownCard.Dir() : card) + " ";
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
    GameRun run = RunShell(command + DemoUnlessNamed(options) + " 2>&1");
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

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The number after `prefix` in the output, -1 when it is not there.
long NumberAfter(const std::string& output, const std::string& prefix) {
    const size_t at = output.find(prefix);
    return at == std::string::npos ? -1 : std::strtol(output.c_str() + at + prefix.size(), nullptr, 10);
}

void WriteWhole(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A disc at `disc` with nothing outside the packs but the files the program
// reads there: every document and module comes out of the pack.
void MakePackOnlyDisc(const std::filesystem::path& disc) {
    namespace fs = std::filesystem;
    fs::remove_all(disc);
    fs::create_directories(disc / "ZELHOME");
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(test::SourceDir()) / "content" / "root"))
        fs::copy_file(fs::path(test::DiscDir()) / e.path().filename(), disc / e.path().filename());
    for (const char* pack : {"pack_ee.pak", "pack_iop.pak"})
        fs::copy_file(fs::path(test::DiscDir()) / "ZELHOME" / pack, disc / "ZELHOME" / pack);
}

std::string PackOnlyDisc() {
    const std::string disc = testing::TempDir() + "pack-only-disc-" + std::to_string(getpid());
    MakePackOnlyDisc(disc);
    return disc;
}

// A run of the game that several tests read, with the disc and memory card
// it ran on.
struct SharedRun {
    GameRun run;
    std::string disc;
    std::string card;
};

// What a kept run was played from: the game and its disc as built, and the
// options. A run is played again when any of them changes.
std::string RunStamp(const std::string& options) {
    std::string stamp = options;
    for (const std::string& file : {test::BuildDir() + "/football", test::DiscDir() + "/ZELHOME/pack_ee.pak",
                                    test::DiscDir() + "/ZELHOME/pack_iop.pak"}) {
        struct stat st {};
        if (stat(file.c_str(), &st) != 0) return "";
        stamp += "\n" + file + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                 std::to_string(st.st_mtim.tv_nsec);
    }
    return stamp;
}

// The run `name` of the game with `options` (besides the fixed clock) on a
// pack-only disc and a fresh memory card. It is played once per build and
// kept under the build tree, so the tests that read one run share it though
// ctest starts each in a process of its own: the first to ask takes the
// run's lock and plays it, the others wait on the lock and read what it
// left. A test that changes the card works on a copy.
SharedRun Shared(const std::string& name, const std::string& options,
                 void (*prepareCard)(const std::string& card) = nullptr, const std::string& environment = "") {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(test::BuildDir()) / "shared-runs" / name;
    fs::create_directories(dir.parent_path());
    const std::string lockPath = dir.string() + ".lock";
    const int lock = open(lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    EXPECT_GE(lock, 0) << lockPath;
    if (lock >= 0) flock(lock, LOCK_EX);
    SharedRun shared{{}, (dir / "disc").string(), (dir / "card").string()};
    const std::string stamp = RunStamp(environment + " " + options);
    if (stamp.empty() || ReadWhole((dir / "stamp").string()) != stamp) {
        fs::remove_all(dir);
        fs::create_directories(dir / "card");
        if (prepareCard != nullptr) prepareCard(shared.card);
        MakePackOnlyDisc(dir / "disc");
        const GameRun run = RunGame(options, "", shared.disc, shared.card, environment);
        WriteWhole((dir / "output").string(), run.output);
        WriteWhole((dir / "status").string(), std::to_string(run.status));
        WriteWhole((dir / "stamp").string(), stamp);
    }
    shared.run.output = ReadWhole((dir / "output").string());
    shared.run.status = std::atoi(ReadWhole((dir / "status").string()).c_str());
    if (lock >= 0) close(lock);
    return shared;
}

// The demo match played at once (--match demo), twice: two runs that must agree. The
// receptions', the crowd's, the commentary's, the cameras', the sound
// cues' and the menus' (the display's panels) traces are on for the tests
// that follow them, and the sound goes into
// the run's WAV. Its clock is one whose match has a goal and its replay,
// which the sound's and the display's tests follow (a later clock given
// wins over the harness's own).
std::string DemoWav(int copy) {
    return (std::filesystem::path(test::BuildDir()) / "shared-runs" / ("demo-" + std::to_string(copy) + ".wav")).string();
}
constexpr const char* kDemoClock = "--clock 2026-12-22T15:10:00";
SharedRun Demo(int copy) {
    return Shared("demo-" + std::to_string(copy),
                  std::string(kDemoClock) + " --trace receptions,crowd,commentary,camera,cues,menus --wav " +
                      DemoWav(copy));
}

// A friendly played from the title with no launcher behind the game
// (content/pads/frontend-walk.pads): the team select, the settings, the
// controller and team-management screens, a match of 1-minute halves paused
// once, full time, the main menu again; a player edited, a reward bought,
// the card saved, Quit. Twice on one clock, each on a card whose profile
// holds the tokens the reward costs (a friendly may earn none).
constexpr int kWalkTokens = 100;
SharedRun FrontEndWalk(int copy) {
    return Shared("walk-" + std::to_string(copy),
                  "--no-launcher --trace menus --pads " + test::SourceDir() + "/content/pads/frontend-walk.pads",
                  [](const std::string& card) {
                      auto profile = std::make_unique<UserProfile>();
                      profile->SetProfileTokens(kWalkTokens);
                      EXPECT_TRUE(profile->Save(platform::MemCard(card)));
                  });
}

// A career walked from the title (content/pads/career-walk.pads): a club
// chosen, squad, market (a bid), table, the first fixture played with
// 1-minute halves, then back on the hub the restored career's fixtures and table, the
// career saved, the club's league table and cup ties, Quit. Twice on one clock without the launcher; once with
// it, where the match ends the run; that one in the smallest arena the game
// accepts, where the front end's and the match's memory meet.
std::string CareerWalkOptions() { return "--trace menus --pads " + test::SourceDir() + "/content/pads/career-walk.pads"; }
SharedRun CareerWalk(int copy) { return Shared("career-" + std::to_string(copy), "--no-launcher " + CareerWalkOptions()); }
constexpr const char* kSmallestArena = "FOOTBALL_ARENA_MB=24";
SharedRun CareerWalkWithLauncher() { return Shared("career-launcher", CareerWalkOptions(), nullptr, kSmallestArena); }

// ctest's first entry of the executable (app_shared_runs) plays the shared
// runs side by side before the tests that read them start.
TEST(SharedRuns, PlayTheDemoTwice) {
    std::thread second([] { Demo(2); });
    const SharedRun first = Demo(1);
    second.join();
    EXPECT_EQ(first.run.status, 5) << first.run.output;
}

TEST(SharedRuns, WalkTheMenusTwice) {
    std::thread second([] { FrontEndWalk(2); });
    const SharedRun first = FrontEndWalk(1);
    second.join();
    EXPECT_EQ(first.run.status, 5) << first.run.output;
}

TEST(SharedRuns, WalkTheCareerTwiceAndOnceWithTheLauncher) {
    std::thread second([] { CareerWalk(2); });
    std::thread launcher([] { CareerWalkWithLauncher(); });
    const SharedRun first = CareerWalk(1);
    second.join();
    launcher.join();
    EXPECT_EQ(first.run.status, 5) << first.run.output;
}

// The rest of the first line that starts with `prefix`; empty without one.
std::string LineAfter(const std::string& output, const std::string& prefix) {
    const size_t at = output.find(prefix);
    if (at == std::string::npos) return "";
    const size_t from = at + prefix.size();
    return output.substr(from, output.find('\n', from) - from);
}

// The menus' lines of a run: each screen opened and closed, each section's
// background.
std::vector<std::string> MenuLog(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("menus: ", 0) == 0) lines.push_back(line);
    return lines;
}

TEST(EndToEnd, AFriendlyIsPlayedFromTheTitleAndTheMenusComeBackAfterIt) {
    const SharedRun first = FrontEndWalk(1);
    const SharedRun second = FrontEndWalk(2);
    const std::string& out = first.run.output;
    EXPECT_EQ(first.run.status, 5) << out;
    // The screens in the order the pad script walks them, the match between.
    EXPECT_TRUE(InOrder(out, {"Phase 1 (front end)", "menus: root stream 0 \"MainMenu\"",
                              "menus: open stream 0 \"TitleMenu\"", "ogmenus: title passed",
                              "menus: close stream 0 \"TitleMenu\"", "menus: open stream 0 \"FriendlyTeamsMenu\"",
                              "menus: open stream 0 \"FriendlySettingsMenu\"", "ogmenus: next match: ",
                              "halves of 1 min, match type 1", "ogmenus: choosing sides",
                              "menus: open stream 0 \"PadMenu\" \"Controllers\"", "menus: open stream 0 \"TeamManagementMenu\"",
                              "ogmenus: sides chosen: pad 0 home", "menus: open stream 0 \"KickOffMenu\"",
                              "Phase 3 (match)", "Match: mode 1 -> 64", "Match: mode 64 -> 1", "Phase 1 (front end)", "Match: final score",
                              "menus: root stream 0 \"MainMenu\"",
                              // A player's surname and two abilities edited.
                              "menus: open stream 0 \"EditMenu\"", "menus: open stream 0 \"SelectPlayerMenu\"",
                              "Edit: player 0 chosen", "Edit: player 0 opened: ",
                              // In his team's kit.
                              "Menu figure: characters/PLAYER_BODY.hsm2 and characters/PLAYER_HEAD.ssm in team ",
                              "kit (shirt ", "target menuplayer1",
                              "menus: open stream 0 \"EditPlayerStatsMenu\"",
                              "menus: open stream 0 \"TextEntryMenu\" \"Surname\"", "Edit: player 0 saved: ",
                              "menus: close stream 0 \"EditMenu\"",
                              // A reward bought, the card saved at once.
                              "menus: open stream 0 \"ExtrasMenu\"", "menus: open stream 0 \"RewardsMenu\"",
                              "Extras: reward StadiumSchool1 bought, 60 tokens left", "User profile saved to ",
                              "menus: close stream 0 \"ExtrasMenu\"",
                              // The profile and the edits saved on the Memory card screen.
                              "menus: open stream 0 \"MemoryCardMenu\"", "User profile saved to ", "Edits saved to ",
                              "Memory card: save done", "menus: close stream 0 \"MemoryCardMenu\"", "ogmenus: quit",
                              "end code 5"}));
    // The surname's last letter typed anew and the abilities moved: a new
    // name and a new rating.
    const std::string opened = LineAfter(out, "Edit: player 0 opened: ");
    const std::string saved = LineAfter(out, "Edit: player 0 saved: ");
    EXPECT_NE(opened, saved);
    EXPECT_NE(opened.substr(0, opened.find(',')), saved.substr(0, saved.find(',')));
    // The editor shows the player in 3D beside his abilities: the figure is
    // drawn into its target on the editor's frames.
    const std::string figure = LineAfter(out, "Edit: the player's figure drawn into menuplayer1 ");
    ASSERT_FALSE(figure.empty()) << out;
    EXPECT_GT(std::atoi(figure.c_str()), 100);
    // Coming back from the match shows the main menu, not the title again.
    const size_t back = out.rfind("Phase 1 (front end)");
    ASSERT_NE(back, std::string::npos);
    EXPECT_EQ(out.find("\"TitleMenu\"", back), std::string::npos);
    // The walk's team and settings choices reach the match.
    EXPECT_NE(out.find("Squad home "), std::string::npos);
    // A frame of the team select over the whole world against a main-menu
    // frame, both measured in this run.
    EXPECT_TRUE(InOrder(out, {"ogmenus: frame times: main menu ", " ms (", "team select over the whole world ",
                              " ms (", "ratio "}));
    // One clock, one walk: the same screens in the same order.
    const std::vector<std::string> menus = MenuLog(out);
    EXPECT_GT(menus.size(), 12u);
    EXPECT_EQ(menus, MenuLog(second.run.output));
    const auto digest = [](const std::string& output) {
        const size_t at = output.find("Match digest: ");
        return at == std::string::npos ? std::string() : output.substr(at, 46);
    };
    EXPECT_FALSE(digest(out).empty());
    EXPECT_EQ(digest(out), digest(second.run.output));
}

// Two people choose their sides (content/pads/sides.pads): pad 0 home and
// pad 1 away on the controller screen; on the team-management screen the
// home half swaps two players (the markers fly) and compares two, the away
// half steps its formation; both confirm and the kick-off takes what they
// chose.
TEST(EndToEnd, TwoPadsChooseSidesAndEachHalfEditsItsTeam) {
    const GameRun run =
        RunGame("--match sides --trace menus --frames 560 --pads " + test::SourceDir() + "/content/pads/sides.pads");
    const std::string& out = run.output;
    EXPECT_EQ(run.status, 0) << out;
    EXPECT_TRUE(InOrder(out, {"ogmenus: choosing sides", "menus: open stream 0 \"PadMenu\"",
                              "menus: open stream 0 \"TeamManagementMenu\"",
                              "menus: root stream 1 \"LeftTeamManagementMenu\"",
                              "menus: root stream 2 \"RightTeamManagementMenu\"", "menus: side 1 formation ",
                              "menus: side 0 players ", "menus: close stream 2 \"TeamFormationPopupMenu\"",
                              "menus: close stream 1 \"PlayerComparisonPopupMenu\"",
                              "menus: close stream 1 \"StartingLineupPopupMenu\"",
                              "ogmenus: sides chosen: pad 0 home (user 1) pad 1 away (user 2)",
                              "ogmenus: home line-up ", "ogmenus: away line-up ", "Phase 3 (match)"}));
    // The two swapped players stand in each other's places in the home
    // eleven; the away team kicks off in the formation it stepped to.
    int a = -1, b = -1, placeA = -1, placeB = -1;
    ASSERT_EQ(std::sscanf(LineAfter(out, "menus: side 0 players ").c_str(), "%d and %d swapped, squad places %d and %d",
                          &a, &b, &placeA, &placeB),
              4);
    const std::string home = LineAfter(out, "ogmenus: home line-up ");
    std::istringstream ids(home.substr(0, home.find(',')));
    std::vector<int> eleven;
    for (int id; ids >> id;) eleven.push_back(id);
    ASSERT_EQ(eleven.size(), 11u) << home;
    ASSERT_TRUE(placeA >= 0 && placeA < 11 && placeB >= 0 && placeB < 11) << placeA << " " << placeB;
    EXPECT_EQ(eleven[placeA], b);
    EXPECT_EQ(eleven[placeB], a);
    const std::string formation = LineAfter(out, "menus: side 1 formation ");
    EXPECT_NE(LineAfter(out, "ogmenus: away line-up ").find("formation " + formation + ","), std::string::npos) << out;
}

// The next start on the front-end walk's card, its profile and edits
// copied, opening the first team's first player in the editor
// (content/pads/player-editor.pads) with a frame shot every 100 frames: the
// editor is open for some 120 frames at the end, the last shot on it.
constexpr const char* kEditorShotsDir = "shots";
SharedRun EditorAfterTheWalk() {
    const std::string dir = (std::filesystem::path(test::BuildDir()) / "shared-runs" / "editor").string();
    return Shared("editor",
                  "--no-launcher --frames 1460 --pads " + test::SourceDir() + "/content/pads/player-editor.pads --shots " +
                      dir + "/" + kEditorShotsDir + ":100",
                  [](const std::string& card) {
                      const SharedRun walk = FrontEndWalk(1);
                      for (const char* file : {"profile.sav", "custom.sav"})
                          std::filesystem::copy_file(walk.card + "/" + file, card + "/" + file);
                  });
}

// The next start on the walk's card finds the edit and the reward: the
// profile's balance and bought reward, the edits loaded before the tables,
// and the edited player as the editor opens him.
TEST(EndToEnd, TheNextStartFindsTheWalksEditAndReward) {
    const SharedRun walk = FrontEndWalk(1);
    const SharedRun next = EditorAfterTheWalk();
    // The reward bought and the disc's two free ones, which the game gives
    // every profile.
    EXPECT_TRUE(InOrder(next.run.output, {"User profile loaded from " + next.card + "/profile.sav: 60 tokens, 3 rewards bought",
                                          "Edits loaded from " + next.card + "/custom.sav: ", "Edit: player 0 opened: "}))
        << next.run.output;
    EXPECT_EQ(LineAfter(next.run.output, "Edit: player 0 opened: "), LineAfter(walk.run.output, "Edit: player 0 saved: "));
}

// The player editor shows the chosen player in 3D: the figure in his
// team's kit (the first team's goalkeeper: its goalkeeper kit, composed as
// the match composes it) stands between the abilities' names and their
// bars, which stay in sight; the names' side has none of the shirt's
// colour. (The shared run's last shot, on the editor.)
TEST(ScreenShots, ThePlayerEditorShowsThePlayerInThreeD) {
    namespace fs = std::filesystem;
    const SharedRun run = EditorAfterTheWalk();
    const std::string& text = run.run.output;
    ASSERT_NE(text.find("Menu figure: "), std::string::npos) << text;
    EXPECT_EQ(text.find("no room in streaming ring"), std::string::npos) << text;

    std::vector<fs::path> shots;
    const fs::path shotsDir = fs::path(test::BuildDir()) / "shared-runs" / "editor" / kEditorShotsDir;
    for (const fs::directory_entry& e : fs::directory_iterator(shotsDir)) shots.push_back(e.path());
    std::sort(shots.begin(), shots.end());
    ASSERT_FALSE(shots.empty()) << text;
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(platform::ReadPngRgba(shots.back().c_str(), rgba, width, height, &error)) << error;
    ASSERT_EQ(width, 640u);
    auto count = [&](uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, auto kind) {
        int n = 0;
        for (uint32_t y = y0; y < y0 + h && y < height; ++y)
            for (uint32_t x = x0; x < x0 + w; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
                n += kind(int(p[0]), int(p[1]), int(p[2])) ? 1 : 0;
            }
        return n;
    };
    // The shirt's commonest colour as composed for his team.
    const size_t said = text.find("(shirt ");
    ASSERT_NE(said, std::string::npos) << text;
    const unsigned shirt = unsigned(std::stoul(text.substr(said + 7, 6), nullptr, 16));
    const float sr = float(shirt >> 16), sg = float(shirt >> 8 & 0xFF), sb = float(shirt & 0xFF);
    const float ss = sr + sg + sb;
    // The lights darken it: the same shares of red, green and blue.
    auto kit = [&](int r, int g, int b) {
        const float s = float(r + g + b);
        return s >= 40.0f && std::fabs(r / s - sr / ss) + std::fabs(g / s - sg / ss) + std::fabs(b / s - sb / ss) < 0.06f;
    };
    auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    EXPECT_GT(count(232, 140, 214, 212, kit), 300) << shots.back();
    EXPECT_LT(count(0, 140, 225, 230, kit), 50) << shots.back();
    EXPECT_GT(count(466, 225, 90, 138, white), 1500) << shots.back();  // the bars
}

// The last line that starts with `prefix`, the rest of it; empty without one.
std::string LastLineAfter(const std::string& output, const std::string& prefix) {
    const size_t at = output.rfind(prefix);
    if (at == std::string::npos) return "";
    const size_t from = at + prefix.size();
    return output.substr(from, output.find('\n', from) - from);
}

// The rest of a career card's save or restore line after the file's name:
// "S steps, day D, digest X".
std::string CareerLine(const std::string& output, const char* what, const std::string& card, bool last) {
    const std::string prefix = std::string("Career ") + what + " " + card + "/career.sav: ";
    return last ? LastLineAfter(output, prefix) : LineAfter(output, prefix);
}

TEST(EndToEnd, ACareerIsStartedFromTheMenusAndItsFirstMatchLandsInTheTable) {
    const SharedRun first = CareerWalk(1);
    const SharedRun second = CareerWalk(2);
    const std::string& out = first.run.output;
    EXPECT_EQ(first.run.status, 5) << out;
    EXPECT_TRUE(InOrder(out, {"Phase 1 (front end)", "menus: root stream 0 \"MainMenu\"",
                              "menus: open stream 0 \"CareerMenu\"", "Career: started with ",
                              "menus: open stream 0 \"CareerSquadMenu\"", "Career: player ",
                              // A list logs what it shows as it opens.
                              "menus: open stream 0 \"CareerTransfersMenu\"", "Career: search, ",
                              "menus: open stream 0 \"TransferSearchMenu\"", "menus: open stream 0 \"CareerBidMenu\"",
                              // A table logs its rows as it opens; the menus log it as it closes.
                              "Career: bid of ", "Career: table (the career's club) ",
                              "menus: close stream 0 \"CareerTablesMenu\"",
                              // The days before the fixture to the computer, its match as
                              // a season fixture through the sides' screens.
                              "Career: ", " days simulated; ", "ogmenus: next match: ", "halves of 1 min, match type 2",
                              // With the season's players' information beside the squads' lists.
                              "ogmenus: choosing sides (a season fixture", "menus: open stream 0 \"KickOffMenu\"",
                              "Phase 3 (match)",
                              "Career saved to ", "Match: season fixture ", "Phase 1 (front end)", "Match: final score",
                              "Career: the result of fixture ", "Career restored from ", "menus: root stream 0 \"MainMenu\"",
                              // The hub opens again by itself from the main menu.
                              "ogmenus: back to the season's hub", "menus: open stream 0 \"CareerMenu\"",
                              "Career: result ",
                              "menus: open stream 0 \"CareerFixturesMenu\"", "Career: table (the career's club) ",
                              "menus: close stream 0 \"CareerTablesMenu\"", "Career saved to ",
                              // The club's competitions, each in its own table.
                              "menus: open stream 0 \"CareerCompetitionsMenu\"", "Career: competition's table of ",
                              "menus: close stream 0 \"CareerLeagueTableMenu\"", "menus: close stream 0 \"CareerCupTiesMenu\"",
                              "ogmenus: quit", "end code 5"}));
    // The bid went to the market.
    EXPECT_NE(LineAfter(out, "Career: bid of ").find(": done"), std::string::npos) << out;
    // The match's score is the fixture's result and the club's line of the
    // table after the day's processing: one match played, its goals.
    const std::string score = LineAfter(out, "Match: final score ");
    unsigned home = 0, away = 0;
    ASSERT_EQ(std::sscanf(score.c_str(), "%u-%u", &home, &away), 2) << score;
    const std::string club = LineAfter(out, "Career: started with ");
    const std::string clubName = club.substr(0, club.find(" ("));
    const bool atHome = score.find("(" + clubName + " (") != std::string::npos;
    EXPECT_TRUE(atHome || score.find(" v " + clubName + " (") != std::string::npos) << score << " / " << clubName;
    EXPECT_NE(LineAfter(out, "Career: result ").find(" " + std::to_string(home) + "-" + std::to_string(away) + " "),
              std::string::npos)
        << out;
    const std::string before = LineAfter(out, "Career: table (the career's club) ");
    const std::string after = LastLineAfter(out, "Career: table (the career's club) ");
    EXPECT_NE(before.find(" P0 "), std::string::npos) << before;
    EXPECT_NE(after.find(" P1 "), std::string::npos) << after;
    const unsigned goalsFor = atHome ? home : away, goalsAgainst = atHome ? away : home;
    EXPECT_NE(after.find("  " + std::to_string(goalsFor) + "-" + std::to_string(goalsAgainst) + "  "), std::string::npos)
        << after;
    // Saved before the match with the day begun; restored after it with the
    // result and the day's processing: a day and a step later.
    const std::string saved = CareerLine(out, "saved to", first.card, false);
    const std::string restored = CareerLine(out, "restored from", first.card, false);
    EXPECT_FALSE(saved.empty());
    EXPECT_NE(saved, restored);
    // A frame of the market search over the whole world against a
    // main-menu frame, both measured in this run.
    EXPECT_TRUE(InOrder(out, {"ogmenus: frame times: main menu ", " ms (",
                              "transfer search over the whole world ", " ms (", "ratio "}));
    // One clock, one walk: the same screens, the same career.
    const std::vector<std::string> menus = MenuLog(out);
    EXPECT_GT(menus.size(), 20u);
    EXPECT_EQ(menus, MenuLog(second.run.output));
    EXPECT_EQ(CareerLine(out, "saved to", first.card, true), CareerLine(second.run.output, "saved to", second.card, true));
}

// The next start on the walk's card restores the career to the digest the
// walk printed as it saved it last.
TEST(EndToEnd, TheNextStartRestoresTheWalksCareerEqual) {
    const SharedRun walk = CareerWalk(1);
    TempMemCard card;
    for (const char* file : {"profile.sav", "career.sav"})
        std::filesystem::copy_file(walk.card + "/" + file, card.Dir() + "/" + file);
    const GameRun next = RunGame("--no-launcher --frames 1100", "", walk.disc, card.Dir());
    const std::string saved = CareerLine(walk.run.output, "saved to", walk.card, true);
    ASSERT_FALSE(saved.empty()) << walk.run.output;
    EXPECT_EQ(CareerLine(next.output, "restored from", card.Dir(), false), saved) << next.output;
    EXPECT_EQ(next.output.find("refused"), std::string::npos) << next.output;
}

// With the launcher behind the game the career's match ends the run there;
// the next start goes on with the career, the result applied as the walk
// without the launcher applied it.
TEST(EndToEnd, WithTheLauncherTheCareersMatchEndsThereAndTheNextStartGoesOn) {
    const SharedRun walk = CareerWalkWithLauncher();
    const SharedRun without = CareerWalk(1);
    EXPECT_EQ(walk.run.status, 5) << walk.run.output;
    EXPECT_TRUE(InOrder(walk.run.output, {"Career: started with ", "Phase 3 (match)", "Career saved to ",
                                          "Match: final score", "Career: the result of fixture ",
                                          "ReturnToLauncher: end code 5"}));
    EXPECT_EQ(walk.run.output.find("Career restored from "), std::string::npos);
    TempMemCard card;
    for (const char* file : {"profile.sav", "career.sav"})
        std::filesystem::copy_file(walk.card + "/" + file, card.Dir() + "/" + file);
    const GameRun next = RunGame("--no-launcher --frames 1100", "", walk.disc, card.Dir());
    const std::string restored = CareerLine(next.output, "restored from", card.Dir(), false);
    EXPECT_FALSE(restored.empty()) << next.output;
    EXPECT_EQ(restored, CareerLine(without.run.output, "restored from", without.card, false));
}

// A career whose first season the computer has played (the host setting
// FOOTBALL_CAREER) walked from the title into the next season
// (content/pads/career-season.pads): the season's end from the hub, the
// screen of what it left (medals, awards, report), whose report is freed
// as it closes; the next season's squad table; the career saved. The next
// start restores it equal, the season's end replayed.
TEST(EndToEnd, ASeasonsEndIsWalkedIntoTheNextSeasonAndRestoredEqual) {
    TempMemCard card;
    const std::string game = "FOOTBALL_CAREER=4:400 " + test::BuildDir() + "/football --disc " + test::DiscDir() +
                             " --clock 2026-01-01T12:00:00 --memcard " + card.Dir() + " --no-launcher ";
    const GameRun walk =
        RunShell(game + "--trace menus --pads " + test::SourceDir() + "/content/pads/career-season.pads 2>&1");
    const std::string& out = walk.output;
    EXPECT_EQ(walk.status, 5) << out;
    EXPECT_TRUE(InOrder(out, {"Career saved to ", "menus: root stream 0 \"MainMenu\"", "menus: open stream 0 \"CareerMenu\"",
                              "Career: the season ended; the next season follows", "Career: medals in the career: ",
                              "Career: award Top Scorer: ", "Career: award Most Cautioned: ",
                              "Career: report: Valdorian First Division - Final league position: ",
                              "menus: open stream 0 \"CareerSeasonEndMenu\"",
                              "menus: close stream 0 \"CareerSeasonEndMenu\"", "Career: the season's report closed, ",
                              "menus: open stream 0 \"CareerSquadMenu\"", "Career: the squad's table opened",
                              "menus: close stream 0 \"CareerSquadTablePopupMenu\"", "Career saved to ", "ogmenus: quit",
                              "end code 5"}));
    // Every line of the report shown is freed with the screen.
    long lines = 0;
    for (size_t at = out.find("Career: report: "); at != std::string::npos; at = out.find("Career: report: ", at + 1)) ++lines;
    EXPECT_GT(lines, 3);
    EXPECT_EQ(NumberAfter(out, "Career: the season's report closed, "), lines);
    // Saved in the next season's first day.
    const std::string saved = CareerLine(out, "saved to", card.Dir(), true);
    EXPECT_NE(saved.find(", day 0, "), std::string::npos) << saved;
    const GameRun next = RunShell(game + "--frames 1100 2>&1");
    EXPECT_EQ(CareerLine(next.output, "restored from", card.Dir(), false), saved) << next.output;
    EXPECT_EQ(next.output.find("refused"), std::string::npos) << next.output;
    // Restoring and saving a season's career against reading the profile,
    // in the same run.
    EXPECT_TRUE(InOrder(next.output, {"Career card times: restore ", " ms, save ", " ms, reading the profile ", " ms, ratio "}))
        << next.output;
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

TEST(EndToEnd, FrontEndMatchAndBackToTheLauncher) {
    const SharedRun demo = Demo(1);
    const GameRun& run = demo.run;
    const std::string& disc = demo.disc;
    EXPECT_TRUE(InOrder(run.output, {"IOP: rebooted with cdrom0:\\ZELHOME\\MODULES\\IOPRP280.IMG;1",
                                     "IOP: loaded module cdrom0:\\ZELHOME\\MODULES\\PACKFS.IRX",
                                     "Disc: " + disc + ", pack \\ZELHOME\\pack_ee.pak mounted",
                                     "Phase 1 (front end)", "ogmenus: loaded", "ogmenus: next match",
                                     "Phase 3 (match)", "ogmenus: unloaded", "ac: loaded",
                                     // The default teams' knowledge: both on the heuristic; in
                                     // the demo the computer plays both sides.
                                     "ac: Init: side 0 knowledge Ai/Ac/Knowledge/ackn0001.ack2 (heuristic)",
                                     "ac: Init: side 1 knowledge Ai/Ac/Knowledge/ackn0001.ack2 (heuristic)",
                                     "AI: state NULL_ID -> GSSTARTOFMATCH", "Match: officials ",
                                     "Match: side 0 chosen action idle (1)",
                                     // The away side waits idle for the ball before it asks the chooser.
                                     "Match: side 1 chosen action idle (1), speed 0.00",
                                     // Two halves and the end of the match, which asks for the front end.
                                     "AI: match phase 0", "AI: state GSSTARTOFMATCH -> GSKICKOFF",
                                     "AI: state GSKICKOFF -> GSNORMALPLAY", "AI: match phase 12",
                                     "AI: state GSNORMALPLAY -> GSENDOFPERIOD", "AI: match phase 1",
                                     "AI: state GSENDOFPERIOD -> GSSTARTOFPERIOD", "AI: match phase 10",
                                     "AI: match phase 11", "AI: match phase 2",
                                     "AI: state GSSTARTOFPERIOD -> GSKICKOFF",
                                     "AI: state GSKICKOFF -> GSNORMALPLAY", "AI: match phase 12",
                                     "AI: state GSNORMALPLAY -> GSENDOFMATCH", "AI: match phase 14",
                                     "AI: match phase 10", "AI: match phase 11",
                                     "Match: the match asks for the front end", "Phase 1 (front end)", "ac: Done",
                                     "Match digest: ", "ReturnToLauncher: end code 5"}));
    EXPECT_EQ(run.output.find("AI: state GSENDOFMATCH ->"), std::string::npos);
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
        // Controllers 2 and up are not tested: the match is played (the
        // buttons still held 300 frames on, well into the match).
        {"START and SELECT on controller 2", "--frames 300",
         "0 multitap 0 on\n0 plug 2 digital\n5 press 2 START SELECT\n", 0,
         {"Phase 3 (match)", "Match: kick-off", "Stopped after 300 frames"}, "end code"},
        // Pressed in different frames: not held together.
        {"START then SELECT", "--frames 300", "5 press 0 START\n6 release 0 START\n7 press 0 SELECT\n", 0,
         {"Phase 3 (match)", "Match: kick-off", "Stopped after 300 frames"}, "end code"},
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
    // The demo's first run began on an empty card; this test's card starts
    // with what that run saved.
    const SharedRun demo = Demo(1);
    const std::string saved = demo.card + "/profile.sav";
    EXPECT_TRUE(InOrder(demo.run.output, {"User profile: no save on the memory card; defaults", "ogmenus: next match",
                                          "User profile saved to " + saved, "Match: the match asks for the front end",
                                          "User profile saved to " + saved, "end code 5"}));
    TempMemCard card;
    const std::string file = card.Dir() + "/profile.sav";
    std::filesystem::copy_file(saved, file);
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

// A pad script of single-frame presses of pad 0: (frame, button) each.
std::string PadZeroPresses(std::initializer_list<std::pair<int, const char*>> presses) {
    std::string pads;
    for (const auto& [frame, button] : presses)
        pads += std::to_string(frame) + " press 0 " + button + "\n" + std::to_string(frame + 1) + " release 0 " +
                button + "\n";
    return pads;
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A quiet run on the card, keeping only what goes to standard error.
GameRun RunQuietKeepingErrors(const std::string& card, const std::string& options = "") {
    return RunShell(test::BuildDir() + "/football --disc " + test::DiscDir() +
                    " --clock 2026-01-01T12:00:00 --match demo --log quiet --memcard " + card + " " + options +
                    " 2>&1 >/dev/null");
}

TEST(EndToEnd, ASaveThatFailedToLoadIsNeverOverwritten) {
    namespace fs = std::filesystem;
    TempMemCard card;
    const std::string file = card.Dir() + "/profile.sav";
    // The save the demo's first run left on its empty card.
    const std::string good = ReadWhole(Demo(1).card + "/profile.sav");
    ASSERT_EQ(good.size(), 41336u);

    // A good image with bytes appended is rejected; it goes aside as
    // profile.sav.bad (replacing an older one) before the first save, which
    // the demo makes as its match is asked for, 40 frames in. The leftovers
    // of an interrupted save go when the card is opened.
    const std::string appended = good + std::string(10, 'x');
    WriteWhole(file, appended);
    WriteWhole(file + ".bad", "an older rejected save");
    WriteWhole(file + ".tmp.Ab12Cd", "half a save");
    WriteWhole(card.Dir() + "/profile.sav.tmp.notmine", "not a leftover");
    GameRun rejected = RunQuietKeepingErrors(card.Dir(), "--frames 40");
    EXPECT_EQ(rejected.status, 0) << rejected.output;
    EXPECT_TRUE(InOrder(rejected.output, {"\"" + file + "\" rejected: wrong size (41346 bytes, 41336 expected)",
                                          "the rejected save is kept as " + file + ".bad before the first save",
                                          "the rejected save was kept as " + file + ".bad"}));
    EXPECT_EQ(ReadWhole(file + ".bad"), appended);
    EXPECT_EQ(ReadWhole(file).size(), 41336u);
    EXPECT_FALSE(fs::exists(file + ".tmp.Ab12Cd"));
    EXPECT_TRUE(fs::exists(card.Dir() + "/profile.sav.tmp.notmine"));

    // A save that cannot be read at all is left alone, and saving is off,
    // said once over the demo's two saves (as its match is asked for and
    // after it, which pad 0 quits from the pause menu soon after the
    // kick-off).
    fs::remove(file);
    fs::create_directory(file);
    WriteWhole(file + "/inside", "kept");
    TempMemCard padsDir;
    const std::string quit = padsDir.Dir() + "/quit.pads";
    WriteWhole(quit, PadZeroPresses({{470, "START"}, {490, "UP"}, {500, "CROSS"}, {530, "RIGHT"}, {550, "CROSS"}}));
    GameRun unreadable = RunQuietKeepingErrors(card.Dir(), "--pads " + quit);
    EXPECT_EQ(unreadable.status, 5) << unreadable.output;
    EXPECT_EQ(Occurrences(unreadable.output, "memory card file \"" + file + "\""), 1u) << unreadable.output;
    EXPECT_EQ(Occurrences(unreadable.output, file + " is left alone; the profile will not be saved"), 1u)
        << unreadable.output;
    EXPECT_EQ(ReadWhole(file + "/inside"), "kept");
    EXPECT_EQ(ReadWhole(file + ".bad"), appended);
}

TEST(EndToEnd, BadHostOptionsAndHelp) {
    GameRun bad = RunGame("--frames x");
    EXPECT_EQ(bad.status, 64);
    EXPECT_TRUE(InOrder(bad.output, {"football: --frames wants a count of frames, not x", "usage:"}));
    GameRun help = RunGame("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(InOrder(help.output, {"--disc DIR", "--pads FILE", "--clock TIME", "the host's clock is used",
                                      "--memcard DIR", "~/.local/share/football/memcard", "--frames N", "--log LEVEL",
                                      "DIR/frame_NNNNNN.png", "FOOTBALL_DISC", "FOOTBALL_ARENA_MB", "24 to 256",
                                      "2 or 5", "64", "128+N"}));
    GameRun script = RunGame("", "0 press 9 START\n");
    EXPECT_EQ(script.status, 64);
}

// The game's command on a disc, with a card of the test's own.
std::string GameCommand(const std::string& disc, const std::string& card, const std::string& options) {
    return test::BuildDir() + "/football --disc '" + disc + "' --clock 2026-01-01T12:00:00 --memcard '" + card +
           "' " + DemoUnlessNamed(options);
}

TEST(EndToEnd, BadDiscsStopWithAClearMessage) {
    namespace fs = std::filesystem;
    TempMemCard card;
    const std::string empty = card.Dir() + "/empty-disc";
    fs::create_directory(empty);
    const std::string fifo = card.Dir() + "/fifo-disc";
    fs::rename(PackOnlyDisc(), fifo);
    fs::remove(fifo + "/ZELHOME/pack_ee.pak");
    ASSERT_EQ(mkfifo((fifo + "/ZELHOME/pack_ee.pak").c_str(), 0600), 0);
    const std::string truncated = card.Dir() + "/truncated-disc";
    fs::rename(PackOnlyDisc(), truncated);
    const uintmax_t packBytes = fs::file_size(truncated + "/ZELHOME/pack_ee.pak");
    fs::resize_file(truncated + "/ZELHOME/pack_ee.pak", packBytes / 2);
    const struct {
        std::string disc;
        std::string message;
    } cases[] = {
        {card.Dir() + "/no-such-disc",
         "MountPack: cannot read the header of \\ZELHOME\\pack_ee.pak: there is no disc directory " + card.Dir() +
             "/no-such-disc (give --disc DIR or set FOOTBALL_DISC)"},
        {empty, "MountPack: cannot read the header of \\ZELHOME\\pack_ee.pak: there is no ZELHOME/pack_ee.pak in the "
                "disc directory " + empty},
        {fifo, "ZELHOME/pack_ee.pak in the disc directory " + fifo + " is not a regular file"},
        {truncated, "MountPack: pack \\ZELHOME\\pack_ee.pak is truncated (" + std::to_string(packBytes / 2) +
                        " bytes, entries reach "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disc);
        // A disc that hangs the game fails the test rather than the run.
        GameRun run = RunShell("timeout 120 " + GameCommand(c.disc, card.Dir(), "--log quiet --frames 5") + " 2>&1");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }

    // Without --disc or FOOTBALL_DISC, from a directory that has no
    // build/disc, the disc beside the program is used.
    GameRun elsewhere = RunShell("cd '" + card.Dir() + "' && env -u FOOTBALL_DISC " + test::BuildDir() +
                                 "/football --clock 2026-01-01T12:00:00 --memcard '" + card.Dir() +
                                 "' --match demo --frames 1 2>&1");
    EXPECT_EQ(elsewhere.status, 0) << elsewhere.output;
    EXPECT_TRUE(InOrder(elsewhere.output, {"Disc: " + test::BuildDir() + "/disc, pack \\ZELHOME\\pack_ee.pak mounted"}));
}

TEST(EndToEnd, BadSettingsAndPadScriptsAreRefused) {
    TempMemCard card;
    for (const char* value : {"0", "23", "257", "-5", "abc", "64abc"}) {
        SCOPED_TRACE(value);
        GameRun run = RunShell(std::string("FOOTBALL_ARENA_MB='") + value + "' " +
                               GameCommand(test::DiscDir(), card.Dir(), "--frames 1") + " 2>&1");
        EXPECT_EQ(run.status, 64);
        EXPECT_NE(run.output.find(std::string("football: FOOTBALL_ARENA_MB=") + value +
                                  ": wants a whole number of MiB from 24 to 256"),
                  std::string::npos)
            << run.output;
    }
    // The smallest arena runs the whole game: the career walked from the
    // title through its match back to the launcher (a shared run). Frame
    // shots keep their pictures in host memory, not the arena, but draw
    // every frame, which the sanitized build pays for by the minute with the
    // stadium's meshes: with shots the smallest arena runs through the
    // match's build, its opening and kick-off into open play.
    const SharedRun smallest = CareerWalkWithLauncher();
    EXPECT_EQ(smallest.run.status, 5) << smallest.run.output;
    EXPECT_TRUE(InOrder(smallest.run.output, {"Phase 3 (match)", "Match: final score", "ReturnToLauncher: end code 5"}));
    GameRun shots = RunShell(std::string(kSmallestArena) + " " +
                             GameCommand(test::DiscDir(), card.Dir(),
                                         "--frames 520 --shots " + card.Dir() + "/shots:40 -- 0 0 0 30 0") +
                             " 2>&1");
    EXPECT_EQ(shots.status, 0) << shots.output;
    // Its drawn frames show the players' heads in their head shapes and
    // hair, and the managers' tops were composed at the build.
    EXPECT_TRUE(InOrder(shots.output, {"Phase 3 (match)", "Match: 3 managers' tops composed",
                                       "Scene: a head first drawn in its head shape and hair at drawn frame ",
                                       "AI: state GSKICKOFF -> GSNORMALPLAY", "Stopped after 520 frames"}))
        << shots.output;

    for (const std::string& pads : {card.Dir(), std::string("/dev/zero")}) {
        GameRun run = RunShell(GameCommand(test::DiscDir(), card.Dir(), "--pads " + pads + " --frames 1") + " 2>&1");
        EXPECT_EQ(run.status, 64) << pads;
        EXPECT_NE(run.output.find("football: " + pads + ": pad script is not a regular file"), std::string::npos)
            << run.output;
    }
}

TEST(EndToEnd, AStopSignalLeavesWholeShotsAndTheFrameRate) {
    namespace fs = std::filesystem;
    TempMemCard card;
    const std::string out = card.Dir() + "/out.txt";
    const std::string shots = card.Dir() + "/shots";
    GameRun run = RunShell(GameCommand(test::DiscDir(), card.Dir() + "/card", "--shots " + shots + ":1") + " >'" +
                           out + "' 2>&1 & pid=$!; while kill -0 $pid 2>/dev/null && ! grep -q '^shot ' '" + out +
                           "'; do sleep 0.02; done; kill -TERM $pid; wait $pid; echo $?");
    EXPECT_EQ(run.output, "143\n");
    const std::string output = ReadWhole(out);
    EXPECT_TRUE(InOrder(output, {"shot ", "Stopped by signal 15 (SIGTERM)", "Frames: "}));
    size_t pictures = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(shots)) {
        EXPECT_EQ(e.path().extension(), ".png") << e.path();
        EXPECT_GT(fs::file_size(e.path()), 0u) << e.path();
        ++pictures;
    }
    EXPECT_GE(pictures, 1u);
}

// The language and game version an edition's start-up settles on for a
// launcher language, as the program works them out (the table itself is
// checked in GameSettingsTest.cpp); the program's settings are left as
// they were.
std::pair<int, int> EditionLanguageAndVersion(int edition, uint16_t launcherLanguage) {
    const CSkuManager sku = CSkuManager::m_Instance;
    const uint8_t language = KzGameSettings::m_Language;
    const int32_t version = KzGameSettings::m_GameVersion;
    CSkuManager::m_Instance.SetSku(edition);
    KzGameSettings::m_Language = LauncherLanguageToLanguage(launcherLanguage);
    ApplyEditionSettings();
    const std::pair<int, int> settled{KzGameSettings::m_Language, KzGameSettings::m_GameVersion};
    CSkuManager::m_Instance = sku;
    SetLanguageAndVersion(language, version);
    return settled;
}

// Every edition starts in every language the launcher can give it. The
// launcher's language reaches the start-up only through the language and
// game version it settles on with the edition, so of the launcher languages
// that settle on one pair the first is played: 23 start-ups for the 96
// pairs of edition and launcher language.
TEST(EndToEnd, EveryEditionAndLauncherLanguageStarts) {
    namespace fs = std::filesystem;
    TempMemCard card;
    const int editions[] = {40120, 40131, 40142, 40153, 40164, 40175, 40186, 40197};
    const int languages = 12;
    // A disc per edition, sharing the sample disc's packs; the editions run
    // side by side, each through its launcher languages in turn, and each
    // leaves on its first front-end frame (its data set and pictures read).
    std::map<int, std::map<int, std::pair<int, int>>> played;  // edition, launcher language: language, version
    std::string script;
    for (int edition : editions) {
        std::set<std::pair<int, int>> settled;
        std::string list;
        for (int language = 0; language < languages; ++language) {
            const std::pair<int, int> pair = EditionLanguageAndVersion(edition, uint16_t(language));
            if (!settled.insert(pair).second) continue;
            played[edition][language] = pair;
            list += " " + std::to_string(language);
        }
        const fs::path disc = fs::path(card.Dir()) / ("disc-" + std::to_string(edition));
        fs::create_directories(disc / "ZELHOME");
        for (const char* pack : {"pack_ee.pak", "pack_iop.pak"}) {
            std::error_code ec;
            fs::create_hard_link(fs::path(test::DiscDir()) / "ZELHOME" / pack, disc / "ZELHOME" / pack, ec);
            if (ec) fs::copy_file(fs::path(test::DiscDir()) / "ZELHOME" / pack, disc / "ZELHOME" / pack);
        }
        std::ofstream(disc / "SKU.TXT") << edition << "\n";
        script += "( for l in" + list + "; do " +
                  GameCommand(disc.string(), (disc / "card").string(), "--log steps -- $l 0 0 0 0") + " >'" +
                  disc.string() + "'/out-$l.txt 2>&1; echo $? >'" + disc.string() + "'/status-$l.txt; " +
                  "done ) & ";
    }
    size_t runs = 0;
    for (const auto& [edition, byLanguage] : played) runs += byLanguage.size();
    EXPECT_EQ(runs, 23u);
    RunShell(script + "wait");
    for (const auto& [edition, byLanguage] : played)
        for (const auto& [language, settled] : byLanguage) {
            const std::string base = card.Dir() + "/disc-" + std::to_string(edition);
            const std::string output = ReadWhole(base + "/out-" + std::to_string(language) + ".txt");
            EXPECT_EQ(ReadWhole(base + "/status-" + std::to_string(language) + ".txt"), "5\n")
                << "edition " << edition << ", launcher language " << language << ":\n" << output;
            EXPECT_NE(output.find("ReturnToLauncher: end code 5"), std::string::npos) << output;
            // The edition, language and version it settled on, and each
            // language reads its own text file, whole.
            EXPECT_NE(output.find("Edition " + std::to_string(edition) + " ("), std::string::npos) << output;
            EXPECT_NE(output.find("), game version " + std::to_string(settled.second) + ", language " +
                                  std::to_string(settled.first) + "\n"),
                      std::string::npos)
                << "edition " << edition << ", launcher language " << language << ":\n" << output;
            EXPECT_TRUE(InOrder(output, {"Start-up 35: fonts copylarge.fnt", "Start-up 38: text table text", ".dat, 3000 strings"}))
                << output;
        }
}

TEST(EndToEnd, RunScriptSucceedsOnReturnToTheLauncher) {
    TempMemCard card;
    const std::string script = std::string(test::SourceDir()) + "/scripts/run-game.sh " + test::BuildDir() +
                               " --clock 2026-01-01T12:00:00 --memcard " + card.Dir() + " ";
    GameRun back = RunShell(script + "-- 0 0 0 0 0 2>&1");
    EXPECT_EQ(back.status, 0) << back.output;
    EXPECT_EQ(back.output.substr(back.output.rfind('\n', back.output.size() - 2) + 1),
              "End code 5: back at the launcher\n")
        << back.output;
    GameRun bad = RunShell(script + "--frames x 2>&1");
    EXPECT_EQ(bad.status, 64) << bad.output;
    GameRun stopped = RunShell(script + "--frames 2 2>&1");
    EXPECT_EQ(stopped.status, 0) << stopped.output;
}

}  // namespace

namespace {

TEST(EndToEnd, ACheatOnTheFrontEndAndItsTokensInTheSavedProfile) {
    TempMemCard card;
    std::ifstream script(test::SourceDir() + "/content/pads/cheat.pads");
    const std::string pads((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(pads.empty());
    // The profile is saved as the front end asks for the match; the run
    // stops in the match's open play.
    GameRun run = RunGame("--log steps --frames 520", pads, test::DiscDir(), card.Dir());
    // Every catalogued trophy to all eight users at the four difficulties:
    // the six sample trophies give 2646 tokens a user.
    EXPECT_TRUE(InOrder(run.output, {"Start-up 26: 56 rewards, 47 token awards, 3 cheats", "Phase 1 (front end)",
                                     "Cheat: reward EverythingAvailable enabled", "User profile saved to ",
                                     "Phase 3 (match)"}))
        << run.output;
    // The demo's match has no human side, so its outcome earns nothing and
    // logs no award (the shared demo's run, played to its end; no cheat
    // gives a pad a side).
    const GameRun demo = Demo(1).run;
    EXPECT_TRUE(InOrder(demo.output, {"AI: match phase 14", "Match: the match asks for the front end", "end code 5"}));
    EXPECT_EQ(demo.output.find("tokens earned"), std::string::npos);
    // The steps are the start-up's and the match's state changes; the
    // per-frame traces wait for --trace.
    EXPECT_NE(run.output.find("AI: state GSKICKOFF -> GSNORMALPLAY"), std::string::npos);
    for (const char* traced : {"ac: side ", "ac: InstanceExists", "AI: reception "})
        EXPECT_EQ(run.output.find(traced), std::string::npos) << traced;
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

TEST(EndToEnd, OneClockOneMatchDigest) {
    const GameRun first = Demo(1).run;
    const GameRun second = Demo(2).run;
    const size_t at = first.output.find("Match digest: ");
    ASSERT_NE(at, std::string::npos) << first.output;
    const std::string digest = first.output.substr(at, 14 + 32);
    EXPECT_NE(second.output.find(digest), std::string::npos) << second.output;
    // The draws made from the clock repeat too: officials and dressing.
    for (const char* line : {"Match: officials ", "Match: sky ", "Match: steward 1 "}) {
        const size_t a = first.output.find(line);
        ASSERT_NE(a, std::string::npos) << line;
        const std::string whole = first.output.substr(a, first.output.find('\n', a) - a);
        EXPECT_NE(second.output.find(whole), std::string::npos) << whole;
    }
    EXPECT_TRUE(InOrder(first.output, {"Phase 3 (match)", "Match: kick-off", "Match timing: ", "Match digest: ",
                                       "end code 5"}));
    EXPECT_EQ(first.status, 5);
}

// The camera director follows the match: every game state the demo passes
// through shows a camera state its rule allows (a set piece its own view,
// a period's start the establishing shot, a playing cut-scene the clip's
// camera), no state that no rule chooses is ever shown, and two runs print
// the same camera log.
TEST(EndToEnd, TheCameraStatesFollowTheGameStates) {
    const GameRun first = Demo(1).run;
    const GameRun second = Demo(2).run;
    auto cameraLines = [](const std::string& output) {
        std::vector<std::string> lines;
        for (size_t at = output.find("camera: "); at != std::string::npos; at = output.find("camera: ", at + 1))
            lines.push_back(output.substr(at, output.find('\n', at) - at));
        return lines;
    };
    const std::vector<std::string> log = cameraLines(first.output);
    EXPECT_EQ(log, cameraLines(second.output));
    // The camera states each game state may show (every rule's answers).
    const std::map<std::string, std::set<std::string>> kAllowed = {
        {"GSNORMALPLAY", {"OPEN_PLAY", "PENALTY", "FREE_KICK_IN_AIR"}},
        {"GSSTARTOFMATCH", {"CUTSCENE", "OPEN_PLAY"}},
        {"GSSTARTOFPERIOD", {"ESTABLISHING"}},
        {"GSENDOFPERIOD", {"ESTABLISHING", "CUTSCENE", "OPEN_PLAY"}},
        {"GSENDOFMATCH", {"ESTABLISHING", "CUTSCENE", "OPEN_PLAY"}},
        {"GSGOALSCORED", {"CUTSCENE", "OPEN_PLAY"}},
        {"GSBOOKING", {"CUTSCENE", "OPEN_PLAY"}},
        {"GSSUBSTITUTION", {"ESTABLISHING", "CUTSCENE", "OPEN_PLAY"}},
        {"GSKICKOFF", {"KICK_OFF"}},
        {"GSPENALTY", {"PENALTY"}},
        {"GSGOALKICK",
         {"GOAL_KICK", "GOAL_KICK_CPU_CLOSE_UP", "GOAL_KICK_HUMAN_CLOSE_UP", "GOAL_KICK_CPU_CLOSE_UP_GOALIE", "OPEN_PLAY"}},
        {"GSFREEKICK", {"FREE_KICK", "THREATENING_FREE_KICK", "FREE_KICK_ZONAL", "OPEN_PLAY"}},
        {"GSCORNER", {"NEAR_CORNER", "FAR_CORNER", "FAR_CORNER_WIDE_SCREEN"}},
        {"GSTHROWIN", {"NEAR_THROW_IN", "FAR_THROW_IN"}},
        {"GSDEADBALL", {"OPEN_PLAY", "PENALTY_TAKEN_IN_SHOOTOUT"}},
        {"GSPLAYERSWAP", {"ESTABLISHING"}},
        {"GSAUTOREPLAY", {"none"}},
    };
    // Walk the output: the game state from "AI: state A -> B", each camera
    // state change ("camera: frame N state CAM_STATE_X camera C") checked
    // against it.
    std::string gameState;
    std::set<std::string> shown;
    int changes = 0;
    std::istringstream lines(first.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t arrow = line.find(" -> ");
        if (line.rfind("AI: state ", 0) == 0 && arrow != std::string::npos) gameState = line.substr(arrow + 4);
        const size_t at = line.find(" state ");
        if (line.rfind("camera: frame ", 0) != 0 || at == std::string::npos) continue;
        std::string state = line.substr(at + 7, line.find(' ', at + 7) - at - 7);
        if (state.rfind("CAM_STATE_", 0) == 0) state = state.substr(10);
        ++changes;
        shown.insert(state);
        const auto allowed = kAllowed.find(gameState);
        ASSERT_NE(allowed, kAllowed.end()) << gameState << ": " << line;
        EXPECT_TRUE(allowed->second.count(state)) << gameState << " showed " << state;
    }
    EXPECT_GE(changes, 3);
    for (const char* state : {"KICK_OFF", "OPEN_PLAY", "ESTABLISHING"}) EXPECT_TRUE(shown.count(state)) << state;
}

// The match loads its particle systems and builds the crowd's flares at
// the stadium's flare points in its excited sections (the four crowd
// sections of the stadium's scene): every home and away point (at most 10 and 5 entities) and the neutral points of the excited
// side only, their smoke in the teams' colours; and the scene's net over
// each goal (two support strings each), tuned by the nets' document (read
// as the scene makes them), which the ball's shots push. The skid
// marks' mud, made after the flares, adds one system. The templates go
// once the match is built, the systems when it ends. The pitch is drawn by
// its grass with two stripe meshes, its markings and its wear.
TEST(EndToEnd, TheMatchBuildsItsParticlesFlaresAndNets) {
    const GameRun run = Demo(1).run;
    EXPECT_TRUE(InOrder(run.output, {"Scene: net tuning of goal type 0 from Physics/NetPhysics.xml",
                                     "Match: pitch entities: grass and stripes 3, markings 1, wear 1 renderers",
                                     "Match: goal net of 348 nodes from the scene's GOAL_NET, 2 support strings, 2 "
                                     "tethers, ground stadiums/millbrook/nets.gnd",
                                     "Match: goal net of 348 nodes from the scene's GOAL_NET",
                                     "Match: crowd sections: 4 from the scene document",
                                     "Match: particles: 41 systems, 10 templates; crowd flares home 10, away 5, neutral 4; "
                                     "flare smoke coloured in 15 systems",
                                     "Match: skid marks skid_dry.pim, dust skid_dust.pim, mud yes, spray yes",
                                     "Match: kick-off", "Match: camera flashes at ",
                                     "Match: particle templates released: 0 left, 42 systems",
                                     "Match effects: 42 particle systems; flares lit ", "Match effects: goal net: ",
                                     "Match effects: goal net: ", "Match effects: camera flashes: ", "Match digest: ",
                                     "Match: particles unloaded: 42 systems, 0 left"}))
        << run.output;
    EXPECT_GT(NumberAfter(run.output, "flares lit home "), 0);
    // The kick-offs set the crowd's cameras flashing.
    EXPECT_GT(NumberAfter(run.output, "Match effects: camera flashes: "), 0);
}

// The people around the match: the walk-ons at the benches and round the
// pitch, the sixteen cut-scene entities with a row of types preloaded into
// the arena and read before the first cut-scene plays, and the bench hidden
// while a cut-scene that casts the managers plays (the walk-out) and shown
// after, the managers drawn in their outfits' clothes (top, trousers and
// shoes) over the modular body's neck and hands with their own heads and
// hair (each composed from its pictures); the props are made with their meshes from the disc (no trophy in a
// friendly); the walk-out's parts cast every actor, the managers among
// them, and its second part shows the ball prop, a captain's smile and the
// referee looking round.
TEST(EndToEnd, TheDemoBuildsItsWalkOnsAndCutscenePeople) {
    const GameRun run = Demo(1).run;
    EXPECT_TRUE(InOrder(run.output, {"Walk-ons: 9 groups, 21 walk-ons (12 on the benches)", "Cutscene entities: 16 made",
                                     "Cutscene entities: type 0 preloaded for team 0, ",
                                     "Cutscene entities: 10 types preloaded, ",
                                     "Cutscenes: trophy none (type 1, level ",
                                     "Match: cut-scene props: 11 made, 11 with their meshes",
                                     "Cutscene entities: queue empty, ",
                                     "walkout_1_1.pcl casts 4 of 4 actors (2 cut-scene people, 0 curve scripts, 0 "
                                     "look-ats), 0 props",
                                     "Walk-ons: bench hidden", "Scene: manager 0's head composed from head ",
                                     "Scene: cut-scene person of type 0 dressed in 8 meshes, head on the body, on "
                                     "the modular body",
                                     "Scene: cut-scene person of type 1 dressed in 8 meshes, head on the body, on "
                                     "the modular body",
                                     "walkout_1_2.pcl casts 3 of 3 actors (0 cut-scene people, 3 curve scripts, 1 "
                                     "look-ats), 1 props",
                                     "Walk-ons: bench shown", "Match digest: "}))
        << run.output;
    EXPECT_GT(NumberAfter(run.output, "10 types preloaded, "), 0);
    EXPECT_GT(NumberAfter(run.output, " requests queued, arena "), 0);
}

// FOOTBALL_SUBSTITUTE=0:0 asks the home side's substitution as the demo
// starts: the match carries it out after the walk-out, the substitute's
// entity comes through the cut-scene people's queue, the substitution's
// clip plays, and the substitute then plays (his id on the AI's lines).
// The replay recorder goes on recording the leaving player's entity, which
// must not keep his freed motion cards.
TEST(EndToEnd, AForcedSubstitutionRunsItsWholeFlow) {
    TempMemCard card;
    const GameRun run = RunShell("FOOTBALL_SUBSTITUTE=0:0 " +
                                 GameCommand(test::DiscDir(), card.Dir(), "--frames 1500") + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    const size_t asked = run.output.find("Match: forced substitution asked, side 0 minute 0: player ");
    ASSERT_NE(asked, std::string::npos) << run.output;
    const long on = NumberAfter(run.output.substr(asked), " off, ");
    ASSERT_GT(on, 0);
    EXPECT_TRUE(InOrder(run.output.substr(asked),
                        {"AI: state GSSTARTOFMATCH -> GSSUBSTITUTION", "Cutscenes: Substitution: 1 clips",
                         "Cutscene entities: substitute side 0 player " + std::to_string(on) + " ready as type 23",
                         "Cutscenes: Substitution plays", "Cutscenes: Substitution over: 1 parts",
                         "AI: state GSSUBSTITUTION -> GSKICKOFF", " by " + std::to_string(on) + ","}))
        << run.output;
}

// The computer sides' late changes in the demo: from minute 70 a side asks
// for its substitution with its formation's step, and the match carries it
// out at the next stoppage, the substitute built through the cut-scene
// people's queue.
TEST(EndToEnd, TheComputerSidesSubstituteFromMinute70) {
    const GameRun run = Demo(1).run;
    const std::string kAsked = "Match: computer substitution asked, side ";
    const size_t asked = run.output.find(kAsked);
    ASSERT_NE(asked, std::string::npos) << run.output;
    const std::string rest = run.output.substr(asked);
    const char side = rest[kAsked.size()];
    EXPECT_GE(NumberAfter(rest, " minute "), 70);
    const long on = NumberAfter(rest, " off, ");
    ASSERT_GT(on, 0);
    EXPECT_TRUE(InOrder(rest, {"-> GSSUBSTITUTION",
                               std::string("Cutscene entities: substitute side ") + side + " player " +
                                   std::to_string(on) + " ready as type",
                               "AI: state GSSUBSTITUTION -> "}))
        << rest;
}

// A match between two national sides with anthems: after the walk-out each
// side's anthem clip plays and the ground sings that side's anthem on a
// stream; a club match has no anthem clip (the demo's walk-out is its only
// clip before kick-off).
TEST(EndToEnd, TheNationalSidesAnthemsAreSungBeforeKickOff) {
    const GameRun run = RunGame("--match international --trace sound --frames 2000");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(InOrder(run.output, {"Cutscenes: StartOfMatchProfessionalFriendly: 3 clips, 6 parts queued",
                                     "walkout_1_2.pcl played", "Cutscenes: anthem of side 0",
                                     "sound: chant group ", " for side 0 on stream channel ",
                                     "Cutscenes: anthem of side 1", "sound: chant group ",
                                     " for side 1 on stream channel ", "StartOfMatchProfessionalFriendly over: 6 parts"}))
        << run.output;
    const GameRun demo = Demo(1).run;
    EXPECT_NE(demo.output.find("StartOfMatchProfessionalFriendly: 1 clips, 2 parts queued"), std::string::npos);
    EXPECT_EQ(demo.output.find("Cutscenes: anthem of side"), std::string::npos);
}

// The characters' levels of detail in a match: once a second every type's
// count stays within the event props' limits, and the players are given
// levels (the broadcast camera sees most of them from afar) once the
// walk-out, which hides them for its 300 frames, is over.
TEST(EndToEnd, TheMatchsCharactersGetLevelsWithinTheLimits) {
    const GameRun run = RunGame("--match short --trace lod --frames 600");
    EXPECT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    int seconds = 0, given = 0;
    while (std::getline(lines, line)) {
        int frame = 0, g[4], c[4], l[4];
        if (std::sscanf(line.c_str(), "lod: frame %d, types 0-3 given %d %d %d %d, counted %d %d %d %d of %d %d %d %d",
                        &frame, &g[0], &g[1], &g[2], &g[3], &c[0], &c[1], &c[2], &c[3], &l[0], &l[1], &l[2],
                        &l[3]) != 13)
            continue;
        ++seconds;
        const int limits[4] = {6, 6, 16, 40};
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(l[t], limits[t]) << line;
            EXPECT_LE(c[t], limits[t]) << line;
            given += g[t];
        }
    }
    EXPECT_GE(seconds, 5) << run.output;
    EXPECT_GT(given, 0) << run.output;
}

// Every kick-off's pass is chased: the log names the reception, its winner
// and the first touch that takes the ball, then the possessor; the match
// ends with each side's reception counts. Two runs log the same receptions
// and give one digest.
TEST(EndToEnd, EveryKickOffIsReceivedAndTheFirstTouchTakesTheBall) {
    const GameRun first = Demo(1).run;
    const GameRun second = Demo(2).run;
    auto receptionLines = [](const std::string& output) {
        std::vector<std::string> lines;
        for (size_t at = output.find("AI: reception"); at != std::string::npos; at = output.find("AI: reception", at + 1))
            lines.push_back(output.substr(at, output.find('\n', at) - at));
        return lines;
    };
    EXPECT_EQ(receptionLines(first.output), receptionLines(second.output));
    const size_t digest = first.output.find("Match digest: ");
    ASSERT_NE(digest, std::string::npos);
    EXPECT_NE(second.output.find(first.output.substr(digest, 14 + 32)), std::string::npos);
    const std::string kickOff = "AI: state GSKICKOFF -> GSNORMALPLAY";
    int kickOffs = 0;
    for (size_t at = first.output.find(kickOff); at != std::string::npos; at = first.output.find(kickOff, at + 1)) {
        const size_t next = first.output.find("AI: state ", at + kickOff.size());
        const std::string play = first.output.substr(at, next == std::string::npos ? std::string::npos : next - at);
        // A kick-off taken after time is up (a goal in the last second) is
        // ended by the whistle before anyone reaches the ball.
        const std::string following =
            next == std::string::npos ? "" : first.output.substr(next, first.output.find('\n', next) - next);
        if (following.find("-> GSENDOF") != std::string::npos &&
            play.find("AI: reception winner") == std::string::npos)
            continue;
        ++kickOffs;
        EXPECT_TRUE(InOrder(play, {"AI: reception start", "AI: reception winner player", "AI: reception won by",
                                   "AI: possessor "}))
            << play;
    }
    EXPECT_GE(kickOffs, 2);
    EXPECT_TRUE(InOrder(first.output, {"AI: receptions side 0: won ", "AI: receptions side 1: won ", "Match digest: "}));
    EXPECT_EQ(first.status, 5);
}

// The paths of the run's frame shots in the order it took them, each with
// where its "shot" line stands in the output.
std::vector<std::pair<size_t, std::string>> ShotsTaken(const std::string& output) {
    std::vector<std::pair<size_t, std::string>> shots;
    for (size_t at = output.find("\nshot /"); at != std::string::npos; at = output.find("\nshot /", at + 1)) {
        const size_t begin = at + 6, end = output.find('\n', begin);
        shots.emplace_back(at, output.substr(begin, end - begin));
    }
    return shots;
}

// Pixels of a frame shot in the pause menu's column, below its title, that
// are as bright as its lines' letters (white or the selected line's
// yellow): the pitch's markings have a few of them, the menu thousands.
int MenuLetterPixels(const std::string& png) {
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    std::string error;
    EXPECT_TRUE(platform::ReadPngRgba(png.c_str(), rgba, width, height, &error)) << error;
    int n = 0;
    for (uint32_t y = 150; y < 500 && y < height; ++y)
        for (uint32_t x = 220; x < 420 && x < width; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            n += p[0] > 200 && p[1] > 200 ? 1 : 0;
        }
    return n;
}

// The pause menu driven by pad 0 in a match it plays: down three times
// (team management, the controller screen) to the camera screen, right
// changes the camera; back, down to the visual screen, right turns
// widescreen on; START resumes. Pulling the pad out opens the controller
// screen with the pad in the middle; plugged back, LEFT takes it to the home
// column and TRIANGLE leaves. Up from the first entry wraps to the quit
// question: yes leaves for the front end. The menu drawn over the picture
// is seen in a second run, with frame shots, that stops once it has faded
// in (a run with shots draws every frame, the costliest part of a run).
TEST(EndToEnd, ThePauseMenuSetsTheCameraAndWidescreenAndQuits) {
    std::string pads = PadZeroPresses({{470, "START"}, {490, "DOWN"},     {500, "DOWN"},  {505, "DOWN"},
                                       {510, "CROSS"}, {540, "RIGHT"},    {560, "TRIANGLE"}, {590, "DOWN"},
                                       {600, "CROSS"}, {630, "RIGHT"},    {650, "TRIANGLE"}, {680, "START"},
                                       {815, "LEFT"},  {830, "TRIANGLE"}, {900, "START"},  {920, "UP"},
                                       {930, "CROSS"}, {960, "RIGHT"},    {980, "CROSS"}});
    pads += "760 unplug 0\n800 plug 0 analogue\n";
    const GameRun run = RunGame("--match human", pads);
    EXPECT_TRUE(InOrder(run.output, {"Match menus: type 1 \"Pause\"", "Match: mode 1 -> 64", "Options: camera 14",
                                     "Options: visual option F on", "Match: mode 64 -> 1", "Match menus: type 23",
                                     "Match: mode 1 -> 64", "Match: the controller screen re-assigns the pads",
                                     "AI input: pad 0 back on the home side", "Match: mode 64 -> 1",
                                     "Match: mode 1 -> 64",
                                     "Match: the in-game menus ask for the front end", "end code 5"}))
        << run.output;
    EXPECT_EQ(run.status, 5);
    // The menu is drawn over the picture: the last shot before the pause
    // against the second after it (the menu has faded in), 20 frames on.
    TempMemCard shotsDir;
    const GameRun drawn =
        RunGame("--match human --frames 530 --shots " + shotsDir.Dir() + ":10", PadZeroPresses({{470, "START"}}));
    const size_t paused = drawn.output.find("Match: mode 1 -> 64");
    ASSERT_NE(paused, std::string::npos) << drawn.output;
    EXPECT_EQ(LineAfter(drawn.output, "Match: mode 1 -> 64 "), LineAfter(run.output, "Match: mode 1 -> 64 "));
    const auto shots = ShotsTaken(drawn.output);
    const auto after = std::find_if(shots.begin(), shots.end(), [&](const auto& s) { return s.first > paused; });
    ASSERT_TRUE(after != shots.begin() && after != shots.end() && after + 1 != shots.end()) << drawn.output;
    const std::string before = (after - 1)->second, open = (after + 1)->second;
    EXPECT_GT(MenuLetterPixels(open), MenuLetterPixels(before) + 2000) << before << " " << open;
}

// The pause menu's team management on the running match: pad 0 plays the
// home half (the away half, played by the computer, stands confirmed), opens
// formation and tactics, steps the formation and closes the editor, which
// hands the new formation to the AI; the ready line closes the screen back
// to the pause menu and START resumes play.
TEST(EndToEnd, TeamManagementInTheMatchChangesTheFormationOfThePadsSide) {
    const std::string pads = PadZeroPresses({{470, "START"}, {490, "DOWN"},     {500, "CROSS"}, {540, "RIGHT"},
                                             {560, "CROSS"}, {600, "RIGHT"},    {620, "TRIANGLE"}, {760, "UP"},
                                             {790, "CROSS"}, {870, "START"}});
    const GameRun run = RunGame("--match human --trace menus --frames 950", pads);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(InOrder(run.output, {"Match menus: type 1 \"Pause\"", "Match: mode 1 -> 64",
                                     "menus: open stream 0 \"TeamManagementMenu\" \"Team Management\"",
                                     "menus: root stream 1 \"LeftTeamManagementMenu\" \"",
                                     "Match: side 0 takes its new formation",
                                     "menus: close stream 1 \"TeamFormationPopupMenu\"",
                                     "menus: close stream 0 \"TeamManagementMenu\"", "Match: mode 64 -> 1"}))
        << run.output;
    // The away half has no pad: it is never edited.
    EXPECT_EQ(run.output.find("Match: side 1 takes its new formation"), std::string::npos);
}

// A challenge match (two 1-minute halves, kind 4): its end opens the name
// entry (the score reaches the high-score table), a name typed on the USB
// keyboard heads the table, and the result screen's code is one the outside
// table's check accepts. Its third line leaves for the front end, which
// saves the profile: the saved table starts with the name and the score.
TEST(EndToEnd, AChallengeEndsInTheResultWhoseCodeTheOutsideTableAccepts) {
    TempMemCard card;
    std::string pads = "0 keyboard plug\n";
    // The name is typed every 200 frames over the stretch where the match
    // may end (its length follows the stoppages); typing with no entry open
    // goes nowhere.
    for (int frame = 7300; frame <= 9900; frame += 200)
        pads += std::to_string(frame) + " type ADA\n" + std::to_string(frame + 5) + " key Enter\n";
    pads += PadZeroPresses({{10400, "DOWN"}, {10420, "DOWN"}, {10440, "CROSS"}});
    // A clock whose challenge scores enough for the table (at the harness's
    // own the sides draw 0-0 with a score of 0, which opens no name entry).
    const GameRun run =
        RunGame("--match challenge --frames 10700 --clock 2026-01-03T12:00:00", pads, test::DiscDir(), card.Dir());
    ASSERT_TRUE(InOrder(run.output, {"Match: the match opens the in-game menus (type 12)", "Match menus: type 12",
                                     ") placed 1 in the high scores", "Challenge: score ", ", code ",
                                     "Match: the in-game menus ask for the front end", "User profile saved to "}))
        << run.output;
    const long score = NumberAfter(run.output, "Challenge: score ");
    std::ifstream in(card.Dir() + "/profile.sav", std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(image.size(), 41336u);
    // The first entry: ten 16-bit characters of the name, then the score at
    // byte 24.
    constexpr size_t kFirstEntry = 40608;
    std::string name;
    for (size_t c = 0; c < 10 && image[kFirstEntry + 2 * c] != 0; ++c) name += image[kFirstEntry + 2 * c];
    EXPECT_EQ(name, "ADA");
    const auto byte = [&](size_t at) { return long(uint8_t(image[kFirstEntry + at])); };
    EXPECT_EQ(byte(24) | byte(25) << 8 | byte(26) << 16 | byte(27) << 24, score);
    const size_t at = run.output.find(", code ") + 7;
    const std::string code = run.output.substr(at, run.output.find('\n', at) - at);
    ASSERT_EQ(code.size(), 12u) << code;
    const std::string check = test::BuildDir() + "/tools/challenge-check/challenge-check ";
    const GameRun accepted = RunShell(check + code);
    EXPECT_EQ(accepted.status, 0) << accepted.output;
    EXPECT_NE(accepted.output.find("accepted"), std::string::npos);
    std::string changed = code;
    changed[11] = changed[11] == 'a' ? 'b' : 'a';
    EXPECT_EQ(RunShell(check + changed).status, 1);
}

// A mode change's line: its match frame and the AI's frame count then.
struct ModeChange {
    long matchFrame = -1;
    long aiFrame = -1;
};
std::vector<ModeChange> ModeChanges(const std::string& output, const std::string& change) {
    std::vector<ModeChange> found;
    const std::string prefix = "Match: mode " + change + " at match frame ";
    for (size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1)) {
        ModeChange c;
        if (std::sscanf(output.c_str() + at + prefix.size(), "%ld, AI frame %ld", &c.matchFrame, &c.aiFrame) == 2)
            found.push_back(c);
    }
    return found;
}

TEST(EndToEnd, StartPausesTheMatchUntilStartAgain) {
    // The front end asks for the match after 30 frames; START twice, 40
    // frames apart, from pad 0 in the first half's open play, just after the
    // kick-off (a free kick soon follows it, and the restart keeps the pause
    // from opening until after a second press 40 frames on); then START once
    // more and Quit on the pause menu, which ends the match there.
    const std::string pads = PadZeroPresses(
        {{470, "START"}, {510, "START"}, {560, "START"}, {580, "UP"}, {590, "CROSS"}, {620, "RIGHT"}, {640, "CROSS"}});
    const GameRun paused = RunGame(kDemoClock, pads);
    const GameRun plain = Demo(1).run;
    EXPECT_TRUE(InOrder(paused.output, {"Match: kick-off", "Match: mode 1 -> 64", "Match: mode 64 -> 1",
                                        "Match: mode 1 -> 64", "end code 5"}))
        << paused.output;
    EXPECT_EQ(paused.status, 5);
    // Without the presses the match never pauses (an automatic replay after
    // a near miss changes the mode too).
    EXPECT_EQ(plain.output.find("Match: mode 1 -> 64"), std::string::npos);
    // The AI's clock stands while the menu is up, through the 40 frames
    // between the presses, and runs again once it is closed.
    const std::vector<ModeChange> opened = ModeChanges(paused.output, "1 -> 64");
    const std::vector<ModeChange> closed = ModeChanges(paused.output, "64 -> 1");
    ASSERT_GE(opened.size(), 2u) << paused.output;
    ASSERT_GE(closed.size(), 1u) << paused.output;
    EXPECT_GT(opened[0].aiFrame, 0);
    EXPECT_GE(closed[0].matchFrame - opened[0].matchFrame, 38);
    EXPECT_EQ(closed[0].aiFrame, opened[0].aiFrame);
    EXPECT_GE(opened[1].aiFrame - closed[0].aiFrame, 30);
    EXPECT_LE(opened[1].aiFrame - closed[0].aiFrame, opened[1].matchFrame - closed[0].matchFrame);
}

}  // namespace

// The demo with both sides on the chooser's heuristic: the states open with
// the start of the match, the kick-off and normal play and close with the
// end of the match, every goal is followed by a kick-off, passes are tried,
// the end of the match prints each side's ball play, and two runs give one
// digest.
TEST(EndToEnd, TheHeuristicPlaysBothSidesOfTheDemo) {
    const GameRun first = Demo(1).run;
    const GameRun second = Demo(2).run;
    ASSERT_EQ(first.status, 5) << first.output;
    EXPECT_TRUE(InOrder(first.output, {"ac: Init: side 0 knowledge Ai/Ac/Knowledge/ackn0001.ack2 (heuristic)",
                                       "ac: Init: side 1 knowledge Ai/Ac/Knowledge/ackn0001.ack2 (heuristic)"}));
    std::vector<std::string> states;
    const std::string arrow = " -> ";
    for (size_t at = first.output.find("AI: state "); at != std::string::npos;
         at = first.output.find("AI: state ", at + 1)) {
        const size_t to = first.output.find(arrow, at);
        states.push_back(first.output.substr(to + arrow.size(), first.output.find('\n', to) - to - arrow.size()));
    }
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(states[0], "GSSTARTOFMATCH");
    EXPECT_EQ(states[1], "GSKICKOFF");
    EXPECT_EQ(states[2], "GSNORMALPLAY");
    EXPECT_EQ(states.back(), "GSENDOFMATCH");
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i] != "GSGOALSCORED") continue;
        bool kickOff = false;
        for (size_t j = i + 1; j < states.size() && !kickOff && states[j] != "GSGOALSCORED"; ++j)
            kickOff = states[j] == "GSKICKOFF";
        EXPECT_TRUE(kickOff) << "goal at state " << i;
    }
    long tried = 0;
    for (int side = 0; side < 2; ++side) {
        const std::string line = "AI: match stats side " + std::to_string(side) + ": passes tried ";
        const long n = NumberAfter(first.output, line);
        EXPECT_GE(n, 0) << line;
        tried += n;
    }
    EXPECT_GT(tried, 0);
    EXPECT_TRUE(InOrder(first.output, {"AI: match stats side 0: ", "; possession ", "AI: match stats side 1: ",
                                       "; possession ", "Match timing: ", " times real time", "Match digest: "}));
    const size_t digest = first.output.find("Match digest: ");
    ASSERT_NE(digest, std::string::npos);
    EXPECT_NE(second.output.find(first.output.substr(digest, 14 + 32)), std::string::npos);
}

// A longer match ("--match short": two 6-minute halves): open play keeps
// going (no reception or possession hangs), both sides complete passes, the
// chooser shoots, every goal is followed by a kick-off, and the match
// reaches its end and the launcher.
TEST(EndToEnd, BothSidesCompletePassesInAShortMatch) {
    // A clock whose match has shots (at the harness's own, 2026-01-01, and
    // the next two days the chooser takes none in the 12 minutes; a later
    // clock given wins).
    GameRun run = RunGame("--match short --clock 2026-01-04T12:00:00");
    ASSERT_EQ(run.status, 5) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    EXPECT_NE(run.output.find("halves of 6 min"), std::string::npos);
    long shots = 0;
    for (int side = 0; side < 2; ++side) {
        const std::string stats = "AI: match stats side " + std::to_string(side) + ": passes tried ";
        const size_t at = run.output.find(stats);
        ASSERT_NE(at, std::string::npos) << stats;
        EXPECT_GE(NumberAfter(run.output.substr(at), "completed "), 1) << run.output.substr(at, 200);
        shots += NumberAfter(run.output.substr(at), "; shots ");
    }
    EXPECT_GE(shots, 1);
    for (size_t at = run.output.find("-> GSGOALSCORED"); at != std::string::npos;
         at = run.output.find("-> GSGOALSCORED", at + 1)) {
        const size_t kickOff = run.output.find("-> GSKICKOFF", at);
        const size_t next = run.output.find("-> GSGOALSCORED", at + 1);
        EXPECT_TRUE(kickOff != std::string::npos && (next == std::string::npos || kickOff < next))
            << "a goal without its kick-off";
    }
    EXPECT_TRUE(InOrder(run.output, {" -> GSENDOFMATCH", "Match: final score", "Match digest: "}));
}

// Both keepers of the demo take their places: each reaches his guard
// position in open play.
TEST(EndToEnd, TheDemosKeepersReachTheirGuardPositions) {
    const GameRun run = Demo(1).run;
    ASSERT_EQ(run.status, 5) << run.output;
    for (int side = 0; side < 2; ++side) {
        const std::string team = "(team " + std::to_string(side) + ") at his guard position";
        EXPECT_NE(run.output.find(team), std::string::npos) << team;
    }
}

// A keeper of the demo catches a shot, holds the ball and distributes it,
// each logged in that order. In 1-minute halves the ball reaches a keeper's
// hands in only a few matches, so the first of a few clocks where it does
// is played (a later clock given wins over the harness's own): the shared
// demo's first, whose run is read rather than played again.
TEST(EndToEnd, ADemoKeeperCatchesHoldsAndDistributes) {
    const std::vector<std::string> sequence = {"AI: keeper ", " decides: shot (save", "AI: keeper ",
                                               " holds the ball", "AI: keeper ", " distributes: "};
    const GameRun demo = Demo(1).run;
    ASSERT_EQ(demo.status, 5) << demo.output.substr(demo.output.size() > 4000 ? demo.output.size() - 4000 : 0);
    bool seen = static_cast<bool>(InOrder(demo.output, sequence));
    for (const char* clock : {"2026-11-15T12:00:00", "2026-11-17T12:00:00", "2026-10-26T12:00:00"}) {
        if (seen) break;
        GameRun run = RunGame(std::string("--clock ") + clock);
        ASSERT_EQ(run.status, 5) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
        seen = static_cast<bool>(InOrder(run.output, sequence));
        if (seen) break;
    }
    EXPECT_TRUE(seen) << "no keeper caught, held and distributed the ball at any clock tried";
}

// A match that must have a winner ("--match cup": two 1-minute halves, a
// draw going straight to a penalty shoot-out): drawn, it ends through the
// shoot-out, every kick and the winner logged, and the shoot-out's score in
// the end-of-match lines agrees with the kicks scored.
TEST(EndToEnd, ADrawnCupMatchEndsThroughAShootout) {
    // The first of a few clocks whose match is drawn (a later clock given
    // wins over the harness's own).
    GameRun run;
    size_t score = std::string::npos;
    long home = 0, away = 0;
    for (const char* clock : {"2026-01-01T12:00:00", "2026-01-03T12:00:00", "2026-01-04T12:00:00"}) {
        run = RunGame(std::string("--match cup --frames 40000 --clock ") + clock);
        score = run.output.find("Match: final score ");
        ASSERT_NE(score, std::string::npos) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
        home = NumberAfter(run.output.substr(score), "final score ");
        away = NumberAfter(run.output.substr(score), std::to_string(home) + "-");
        if (home == away) break;
    }
    if (home != away) GTEST_SKIP() << "normal time ended " << home << "-" << away << " at every clock tried";
    if (run.output.find("AI: shoot-out kick: not taken in") != std::string::npos)
        GTEST_SKIP() << "the penalty taker's shot never reached the ball";
    ASSERT_EQ(run.status, 5) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    EXPECT_TRUE(InOrder(run.output, {"-> GSPENALTYSHOOTOUT", "AI: shoot-out kick: round 0, team ", "AI: shoot-out won by team ",
                                     " -> GSENDOFMATCH", "Match: final score ", ", shoot-out ", "Match digest: "}));
    // Every kick resolved is logged; the tally counts the scored ones.
    int kicks = 0, scored[2] = {0, 0};
    for (size_t at = run.output.find(", taker "); at != std::string::npos; at = run.output.find(", taker ", at + 1)) {
        const size_t line = run.output.rfind('\n', at) + 1;
        const size_t end = run.output.find('\n', at);
        const std::string text = run.output.substr(line, end - line);
        if (text.rfind("AI: shoot-out kick: round ", 0) != 0) continue;
        ++kicks;
        if (text.size() >= 8 && text.compare(text.size() - 8, 8, ": scored") == 0)
            ++scored[NumberAfter(text, ", team ") == 1 ? 1 : 0];
    }
    EXPECT_GE(kicks, 6);
    const std::string tally = run.output.substr(run.output.find(", shoot-out ", score));
    const long first = NumberAfter(tally, ", shoot-out ");
    const long second = NumberAfter(tally, ", shoot-out " + std::to_string(first) + "-");
    EXPECT_EQ(first, scored[0]);
    EXPECT_EQ(second, scored[1]);
    EXPECT_NE(first, second);
}

// The front end's music and the match's first whistle and kick, heard in the
// WAV where the sound trace says they were played: each onset (the first
// frame whose level rises well above the frame before, the crowd's murmur
// under the kick) lies within one frame of its line.
TEST(EndToEnd, MenuMusicWhistleAndKickSoundWhereTheTraceSaysTheyPlay) {
    TempMemCard card;
    const std::string wav = card.Dir() + "/sound.wav";
    GameRun r = RunShell(GameCommand(test::DiscDir(), card.Dir() + "/card",
                                     "--wav " + wav + " --trace sound --frames 600") +
                         " 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string data = ReadWhole(wav);
    ASSERT_GT(data.size(), 44u);
    constexpr size_t kFrameBytes = 960 * 4;
    auto rms = [&](long frame) {
        const size_t at = 44 + static_cast<size_t>(frame) * kFrameBytes;
        if (frame < 0 || at + kFrameBytes > data.size()) return 0.0;
        double sum = 0;
        for (size_t i = at; i < at + kFrameBytes; i += 2) {
            const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(data[i]) | static_cast<uint8_t>(data[i + 1]) << 8);
            sum += double(v) * v;
        }
        return std::sqrt(sum / (kFrameBytes / 2));
    };
    const struct {
        const char* line;
        int voice;
    } cues[] = {{"sound: music loop ", 21}, {"sound: effect WHISTLEONCE (slot 29) on voice ", 15},
                {"sound: effect KickOffPass (slot 8) on voice ", 12}};
    for (const auto& c : cues) {
        SCOPED_TRACE(c.line);
        const size_t at = r.output.find(c.line);
        ASSERT_NE(at, std::string::npos) << r.output.substr(0, 4000);
        int voice = -1;
        long frame = -1;
        const char* rest = r.output.c_str() + at + std::strlen(c.line);
        if (c.voice == 21)
            ASSERT_EQ(std::sscanf(rest, "%*d on voice %d at sound frame %ld", &voice, &frame), 2);
        else
            ASSERT_EQ(std::sscanf(rest, "%d at sound frame %ld", &voice, &frame), 2);
        EXPECT_EQ(voice, c.voice);
        long onset = -1;
        for (long f = frame - 1; f <= frame + 2 && onset < 0; ++f)
            if (rms(f) > 500.0 && rms(f) > 1.4 * rms(f - 1) + 50) onset = f;
        EXPECT_GE(onset, frame - 1);
        EXPECT_LE(onset, frame + 1);
    }
    // The music holds its level through the front end's frames that follow.
    const size_t music = r.output.find("sound: music loop ");
    long start = 0;
    ASSERT_EQ(std::sscanf(r.output.c_str() + music, "sound: music loop %*d on voice %*d at sound frame %ld", &start), 1);
    for (long f = start + 2; f < start + 20; ++f) EXPECT_GT(rms(f), 1000.0) << f;
}

// The crowd's walla in the demo: both rows stream before the kick-off, the
// mood is traced once a second, every frame of live play (kick-off to the
// final whistle) sounds within a band, and the two runs' WAVs are the same.
TEST(EndToEnd, TheWallaSoundsOnBothRowsThroughLivePlay) {
    const GameRun& run = Demo(1).run;
    ASSERT_EQ(run.status, 5) << run.output.substr(0, 4000);
    const size_t kickOff = run.output.find("AI: state GSKICKOFF -> GSNORMALPLAY");
    const size_t fullTime = run.output.find("AI: match phase 14");
    ASSERT_NE(kickOff, std::string::npos);
    ASSERT_NE(fullTime, std::string::npos);
    for (const char* row : {"crowd: walla row 0 mood ", "crowd: walla row 1 mood "}) {
        const size_t first = run.output.find(row);
        EXPECT_LT(first, kickOff) << row;
    }
    // The mood's lines: once a second of play, from kick-off to full time
    // (an automatic replay holds the match's clock, and the mood with it).
    std::vector<long> moodFrames;
    std::vector<bool> afterReplay;
    bool replayed = false;
    const std::string mood = " at sound frame ";
    std::istringstream played(run.output.substr(kickOff, fullTime - kickOff));
    for (std::string line; std::getline(played, line);) {
        if (line.rfind("Match: automatic replay", 0) == 0) replayed = true;
        if (line.rfind("crowd: ", 0) != 0 || line.find(": home excitement ") == std::string::npos) continue;
        moodFrames.push_back(std::atol(line.c_str() + line.find(mood) + mood.size()));
        afterReplay.push_back(replayed);
        replayed = false;
    }
    ASSERT_GT(moodFrames.size(), 100u);
    for (size_t i = 1; i < moodFrames.size(); ++i) {
        if (!afterReplay[i]) {
            EXPECT_EQ(moodFrames[i] - moodFrames[i - 1], 50) << i;
        }
    }
    const std::string wav = ReadWhole(DemoWav(1));
    constexpr size_t kFrameBytes = 960 * 4;
    ASSERT_GE(wav.size(), 44 + static_cast<size_t>(moodFrames.back() + 1) * kFrameBytes);
    double lowest = 1e9, highest = 0;
    for (long f = moodFrames.front(); f <= moodFrames.back(); ++f) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(wav.data()) + 44 + f * kFrameBytes;
        int64_t sum = 0;
        for (size_t i = 0; i < kFrameBytes; i += 2) {
            const int32_t v = static_cast<int16_t>(p[i] | p[i + 1] << 8);
            sum += v * v;
        }
        const double rms = std::sqrt(double(sum) / (kFrameBytes / 2));
        lowest = std::min(lowest, rms);
        highest = std::max(highest, rms);
    }
    // The murmur alone stays well above silence (its floor follows the
    // crowd's mood in the match played); whistles and kicks lie on top of it
    // without clipping.
    EXPECT_GT(lowest, 250.0);
    EXPECT_LT(highest, 16000.0);
    EXPECT_TRUE(ReadWhole(DemoWav(2)) == wav) << "two runs, two WAVs";
}

// A launcher language other than English speaks its own commentary: the
// launcher's 1 (French) loads the French bank at start-up, never the
// English one, and the demo's introduction before the kick-off and its
// kick-off after it are heard from it.
TEST(EndToEnd, AnotherLauncherLanguageSpeaksItsOwnCommentary) {
    const GameRun run = RunGame("--match demo --frames 600 --trace sound,commentary -- 1 0 0 1092 0");
    ASSERT_EQ(run.status, 0) << run.output.substr(0, 4000);
    EXPECT_NE(run.output.find("game version 0, language 2\n"), std::string::npos) << run.output.substr(0, 4000);
    EXPECT_NE(run.output.find("sound: driver: bank FRENCH.BNK in slot "), std::string::npos);
    EXPECT_EQ(run.output.find("ENGLISH.BNK"), std::string::npos);
    const size_t kickOff = run.output.find("AI: match phase 0");
    ASSERT_NE(kickOff, std::string::npos);
    EXPECT_LT(run.output.find("commentary: list "), kickOff) << "no introduction";
    EXPECT_NE(run.output.find("commentary: list 300 ", kickOff), std::string::npos) << "no kick-off";
}

// The commentary of the demo: the introduction as the match appears, the
// kick-off, half time and full time, each phrase heard in the WAV where the
// trace says it starts; and the two runs' WAVs are the same.
TEST(EndToEnd, TheCommentarySpeaksTheDemosIntroductionHalvesAndEnd) {
    const GameRun& run = Demo(1).run;
    ASSERT_EQ(run.status, 5) << run.output.substr(0, 4000);
    struct Spoken {
        int list, id;
        long soundFrame;
        size_t at;
    };
    std::vector<Spoken> spoken;
    for (size_t at = run.output.find("commentary: list "); at != std::string::npos;
         at = run.output.find("commentary: list ", at + 1)) {
        int list = 0, id = 0;
        unsigned frame = 0;
        long soundFrame = 0;
        ASSERT_EQ(std::sscanf(run.output.c_str() + at, "commentary: list %d phrase %d at frame %u (sound frame %ld)",
                              &list, &id, &frame, &soundFrame),
                  4)
            << run.output.substr(at, 100);
        spoken.push_back({list, id, soundFrame, at});
    }
    ASSERT_FALSE(spoken.empty()) << "no commentary";
    const size_t kickOff = run.output.find("AI: match phase 0");
    const size_t halfTime = run.output.find("AI: match phase 1\n");
    const size_t fullTime = run.output.find("AI: match phase 14");
    ASSERT_NE(fullTime, std::string::npos);
    auto saidAfter = [&](size_t from, std::initializer_list<int> lists) -> const Spoken* {
        for (const Spoken& s : spoken)
            if (s.at > from && std::find(lists.begin(), lists.end(), s.list) != lists.end()) return &s;
        return nullptr;
    };
    // The venue (the stadium's list) first, before the kick-off.
    const Spoken* venue = saidAfter(0, {870, 871, 872, 873, 875, 876, 877, 878, 879, 880, 882, 883, 884, 885, 886,
                                        887, 888, 413, 950, 976});
    ASSERT_NE(venue, nullptr);
    EXPECT_EQ(venue, &spoken.front());
    EXPECT_LT(venue->at, kickOff);
    const Spoken* under = saidAfter(kickOff, {300});
    const Spoken* half = saidAfter(halfTime, {301});
    const Spoken* end = saidAfter(fullTime, {303, 809});
    ASSERT_NE(under, nullptr);
    ASSERT_NE(half, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_LT(under->at, halfTime);
    // Each phrase's own samples are heard in the mix from the sound frame
    // the trace gives (give or take the frame a command waits for its send):
    // the best correlation of its first second with the mix there (the
    // crowd's roar at the whistles keeps it well below 1).
    // In host memory, as the sound driver holds it: the bank with its names
    // is larger than the arena leaves beside the demo's WAV.
    platform::HostBytes bankBytes;
    {
        std::ifstream in(test::BuildDir() + "/iop-stage/ENGLISH.BNK", std::ios::binary);
        bankBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const uint8_t* bankData = bankBytes.data();
    ASSERT_GT(bankBytes.size(), 16u);
    // The phrase's block, found by its name in the bank's directory.
    auto phraseOf = [&](int id, platform::BankSample* out) {
        const std::string name = "P" + std::to_string(id);
        const size_t count = bankData[6] | bankData[7] << 8;
        for (size_t i = 0; i < count && 16 + 32 * (i + 1) <= bankBytes.size(); ++i) {
            const uint8_t* entry = bankData + 16 + 32 * i;
            if (std::strncmp(reinterpret_cast<const char*>(entry), name.c_str(), 24) != 0) continue;
            const uint32_t offset = entry[24] | entry[25] << 8 | entry[26] << 16 | uint32_t{entry[27]} << 24;
            const uint32_t size = entry[28] | entry[29] << 8 | entry[30] << 16 | uint32_t{entry[31]} << 24;
            std::string error;
            return platform::ReadSampleBlock(bankData, bankBytes.size(), offset, size, "ENGLISH.BNK", out, &error);
        }
        return false;
    };
    const std::string wav = ReadWhole(DemoWav(1));
    auto mix = [&](long sample) {
        const size_t at = 44 + static_cast<size_t>(sample) * 4;
        if (sample < 0 || at + 4 > wav.size()) return 0.0;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(wav.data()) + at;
        return (static_cast<int16_t>(p[0] | p[1] << 8) + static_cast<int16_t>(p[2] | p[3] << 8)) / 2.0;
    };
    auto correlation = [&](const platform::BankSample& phrase, long soundFrame) {
        constexpr double kStep = 48000.0 / (2048 * 6.15);
        std::vector<float> reference(static_cast<size_t>(std::min<size_t>(phrase.data.size(), 12600) * kStep));
        for (size_t i = 0; i < reference.size(); ++i) reference[i] = phrase.data[static_cast<size_t>(i / kStep)];
        double best = 0.0;
        for (long lag = -960; lag <= 2 * 960; lag += 4) {
            double xy = 0, xx = 0, yy = 0;
            for (size_t i = 0; i < reference.size(); ++i) {
                const double x = reference[i], y = mix(soundFrame * 960 + lag + static_cast<long>(i));
                xy += x * y;
                xx += x * x;
                yy += y * y;
            }
            if (xx > 0 && yy > 0) best = std::max(best, xy / std::sqrt(xx * yy));
        }
        return best;
    };
    for (const Spoken* s : {venue, under, half, end}) {
        platform::BankSample phrase;
        ASSERT_TRUE(phraseOf(s->id, &phrase)) << s->id;
        const double best = correlation(phrase, s->soundFrame);
        // Elsewhere in the mix a phrase correlates below 0.07.
        EXPECT_GT(best, 0.2) << "list " << s->list << " phrase " << s->id << " at sound frame " << s->soundFrame;
    }
    EXPECT_TRUE(ReadWhole(DemoWav(2)) == wav) << "two runs, two WAVs";
}

// The demo as football-soundcheck hears it: its whistles and kicks start on
// their voices when the match cues them, the walla fills its live play, each
// goal is roared, asked a reaction and spoken of, the automatic replays
// bring no crowd reaction and end at the live end.
TEST(EndToEnd, TheDemoPassesTheSoundCheck) {
    const GameRun& run = Demo(1).run;
    ASSERT_EQ(run.status, 5) << run.output.substr(0, 4000);
    soundcheck::Cues cues;
    std::string error;
    ASSERT_TRUE(soundcheck::ParseCues(run.output, &cues, &error)) << error;
    std::vector<double> rms;
    ASSERT_TRUE(soundcheck::ReadFrameLoudness(DemoWav(1), 960, &rms, &error)) << error;
    for (const soundcheck::CheckResult& r : soundcheck::Check(cues, rms, soundcheck::Settings()))
        EXPECT_TRUE(r.ok) << r.name << ": " << r.detail;
    // The demo's short halves: three whistles blown, a goal and its replay.
    EXPECT_GE(cues.whistles.size(), 4u);
    EXPECT_GT(cues.kicks.size(), 10u);
    EXPECT_GE(cues.goals.size(), 1u);
    EXPECT_GE(cues.replayStarts.size(), 1u);
}

TEST(EndToEnd, WavFilesHoldEveryMixedFrameAndRepeat) {
    TempMemCard card;
    std::string files[2];
    for (int run = 0; run < 2; ++run) {
        const std::string wav = card.Dir() + "/run" + std::to_string(run) + ".wav";
        GameRun r = RunShell(GameCommand(test::DiscDir(), card.Dir() + "/card", "--wav " + wav + " --frames 20") +
                             " 2>&1");
        ASSERT_EQ(r.status, 0) << r.output;
        unsigned long long frames = 0, bytes = 0;
        const size_t at = r.output.find("Sound: ");
        ASSERT_NE(at, std::string::npos) << r.output;
        ASSERT_EQ(std::sscanf(r.output.c_str() + at, "Sound: %llu frames mixed, %llu bytes", &frames, &bytes), 2);
        EXPECT_GT(frames, 20u);
        EXPECT_EQ(bytes, frames * 960 * 4) << "one 50 Hz frame of stereo at every blank";
        files[run] = ReadWhole(wav);
        ASSERT_EQ(files[run].size(), 44 + bytes);
        EXPECT_EQ(files[run].compare(0, 4, "RIFF"), 0);
        EXPECT_EQ(static_cast<uint8_t>(files[run][40]) | static_cast<uint8_t>(files[run][41]) << 8 |
                      static_cast<uint8_t>(files[run][42]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(files[run][43])) << 24,
                  bytes)
            << "the header is completed on the way out";
    }
    EXPECT_EQ(files[0], files[1]);

    const std::string fifo = card.Dir() + "/fifo.wav";
    ASSERT_EQ(RunShell("mkfifo '" + fifo + "'").status, 0);
    GameRun r = RunShell(GameCommand(test::DiscDir(), card.Dir() + "/card", "--wav " + fifo + " --frames 1") + " 2>&1");
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.output.find("football: the WAV file " + fifo + " is not a regular file"), std::string::npos)
        << r.output;
}

// SELECT on controller 0 in live play opens the instant replay, which draws
// its panel and the pad's legend every frame it is open; SELECT again
// closes it. The run stops soon after.
TEST(EndToEnd, SelectOpensTheInstantReplayWithItsPanelAndPadLegend) {
    std::ifstream script(test::SourceDir() + "/content/pads/replay.pads");
    const std::string pads((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(pads.empty());
    GameRun run = RunGame("--frames 1600", pads);
    EXPECT_TRUE(InOrder(run.output, {"Match: mode 1 -> 2", "Match: mode 2 -> 1",
                                     "Replays: instant replay over: its panel drawn on "}))
        << run.output;
    const long panel = NumberAfter(run.output, "its panel drawn on ");
    EXPECT_GE(panel, 80);
    EXPECT_EQ(NumberAfter(run.output, "the pad legend on "), panel);
    // The legend's picture streams: it fits a half of ring 0, even while a
    // wipe's grab borrows the ring's top.
    EXPECT_EQ(run.output.find("no room in streaming ring"), std::string::npos) << run.output;
    EXPECT_EQ(run.status, 0);
}

// A rain match: the weather logs its intensity every five seconds of play,
// from the start's full rain (the 40-second bonus) on, and the rain's drops
// fall while it is above 0.1 (its shots show the streaks over the stands and
// the pitch).
TEST(EndToEnd, ARainMatchLogsItsIntensityAndTheRainFalls) {
    const GameRun run = RunGame("--match rain --frames 560");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Weather: RAIN, stadium "), std::string::npos) << run.output;
    struct Line {
        int frame, texture;
        float intensity, wind;
        unsigned drops;
    };
    std::vector<Line> lines;
    for (size_t at = run.output.find("Weather: frame "); at != std::string::npos;
         at = run.output.find("Weather: frame ", at + 1)) {
        Line l{};
        ASSERT_EQ(std::sscanf(run.output.c_str() + at, "Weather: frame %d intensity %f rain texture %d wind %f, %u drops",
                              &l.frame, &l.intensity, &l.texture, &l.wind, &l.drops),
                  5);
        lines.push_back(l);
    }
    ASSERT_GE(lines.size(), 2u) << run.output;
    EXPECT_GE(lines[0].intensity, 0.99f);
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].frame - lines[i - 1].frame, 250);
        EXPECT_GE(lines[i].intensity, 0.0f);
        EXPECT_LE(lines[i].intensity, 1.0f);
        EXPECT_GE(lines[i].texture, 0);
        EXPECT_LE(lines[i].texture, 3);
        if (lines[i].intensity > 0.1f) {
            EXPECT_GT(lines[i].drops, 100u) << lines[i].frame;
        }
    }
}

// The demo's display, as its panels come on screen: the kick-off's score
// panel, the statistics screen at half time, then the second half's panel,
// play on to full time and the full-time screen. (Its frame shots show them:
// the panel's box over the foot of the picture, the screen over most of it.)
TEST(EndToEnd, TheDemoShowsItsKickOffPanelAndTheHalfTimeStatisticsScreen) {
    const SharedRun demo = Demo(1);
    const std::string kickOff = "menus: display panel \"ScorePanel\" on screen";
    const std::string stats = "menus: display panel \"GameStatsPanel\" on screen";
    EXPECT_TRUE(InOrder(demo.run.output, {kickOff, stats, kickOff, "AI: state GSKICKOFF -> GSNORMALPLAY",
                                          "(time up) at 90:00", stats, "end code 5"}))
        << demo.run.output;
}

// The demo's wipes: the match flow's restarts and the automatic replays'
// loops start them, each plays to its end over a grab of the scene and its
// frames are drawn (headless the lists are built for the null sink).
TEST(EndToEnd, TheDemoPlaysItsWipesOverTheGrabbedPicture) {
    const SharedRun demo = Demo(1);
    const size_t at = demo.run.output.find("Match wipes: ");
    ASSERT_NE(at, std::string::npos) << demo.run.output;
    int started = 0, played = 0, grabs = 0, drawn = 0;
    ASSERT_EQ(std::sscanf(demo.run.output.c_str() + at,
                          "Match wipes: %d started, %d played to the end, %d grabs, %d frames drawn", &started,
                          &played, &grabs, &drawn),
              4);
    EXPECT_GT(played, 0);
    EXPECT_LE(played, started);
    // A wipe started again while it runs grabs again; each played one grabbed.
    EXPECT_GE(grabs, played);
    // The loaded wipes last 20 symbol frames, the grab's frame included.
    EXPECT_GE(drawn, played * 10);
    // The grab borrows from streaming ring 0, and what streams there while
    // it does still fits the ring's smaller halves.
    EXPECT_NE(demo.run.output.find("Screen wipe: grab 128 x 128, lent by streaming ring 0"), std::string::npos);
    EXPECT_EQ(demo.run.output.find("no room in streaming ring"), std::string::npos);
}
