/*
 * Checks the start-up path of the game: a frame rate row is chosen, drawing geometry and renderer
 * settings are derived from it, and arguments are exchanged with the launcher that runs around the
 * game. Much of this state lives in globals shared by the whole test process, so tests set what
 * they depend on first, and some put values back at the end. The pure conversions, such as the
 * idle time-out in frames, are checked through small tables of inputs and results.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/ApplicationSettings.h"
#include "app/GameSettings.h"
#include "app/Launcher.h"
#include "menu/Menu.h"
#include "render/DisplaySettings.h"
#include "tests/common/SampleDisc.h"

namespace {

TEST(FrameRate, RowsOfTheTable) {
    // Height comes before width in a row, so the 30 and 60 frame rows are 448 wide and 512 high.
    const FrameRateRow expected[] = {
        {25, 15625.0f, 3, 512, 512, 636, 50},
        {30, 15734.0f, 2, 512, 448, 636, 50},
        {50, 15625.0f, 3, 512, 512, 636, 50},
        {60, 15734.0f, 2, 512, 448, 636, 50},
    };
    for (int i = 0; i < kFrameRateRows; ++i) {
        const FrameRateRow* row = GetFrameRateRow(i);
        // ASSERT rather than EXPECT, because the lines below dereference the row.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->framesPerSecond, expected[i].framesPerSecond);
        EXPECT_EQ(row->lineFrequency, expected[i].lineFrequency);
        EXPECT_EQ(row->videoMode, expected[i].videoMode);
        EXPECT_EQ(row->drawHeight, expected[i].drawHeight);
        EXPECT_EQ(row->drawWidth, expected[i].drawWidth);
        EXPECT_EQ(row->displayX, expected[i].displayX);
        EXPECT_EQ(row->displayY, expected[i].displayY);
    }
    // Indexes just outside 0 to 3 give null, so callers with an unchecked index must test the
    // result.
    EXPECT_EQ(GetFrameRateRow(-1), nullptr);
    EXPECT_EQ(GetFrameRateRow(4), nullptr);
}

TEST(FrameRate, SampleDiscSettingsGiveFiftyFramesASecond) {
    test::SampleDisc::Mount();
    LoadApplicationSettings();
    // This is an index into the table, not a rate: row 2 is the 50 frame row.
    EXPECT_EQ(ApplicationSettings::ms_frameRate, 2);
    EXPECT_EQ(ApplicationSettings::ms_framesPerSecond, 50);
    EXPECT_FLOAT_EQ(ApplicationSettings::ms_secondsPerFrame, 0.02f);
    EXPECT_EQ(gDrawWidth, 512);
    // Whole-number division drops the remainder: 50 / 3 gives 16.
    EXPECT_EQ(gFramesPerThirdSecond, 16);
    EXPECT_EQ(gFramesPerSecondAndAHalf, 75);
    // Coordinates are in sixteenths of a pixel around a centre of 0x8000, so half the width is 512
    // / 2 * 16, or 512 * 8.
    EXPECT_EQ(gDisplayGeometry.drawLeft, 0x8000 - 512 * 8);
}

TEST(FrameRate, DrawingAreaOfTheRendererFollowsTheSettings) {
    test::SampleDisc::Mount();
    SetDisplaySettings(DisplaySettings{});
    LoadApplicationSettings();  // the sample's row: 512 x 512
    // The renderer's width and height hold half the drawing area in sixteenths: 512 pixels become
    // 256 * 16.
    EXPECT_EQ(GetDisplaySettings().gsDrawWidth, 256u * 16);
    EXPECT_EQ(GetDisplaySettings().gsDrawHeight, 256u * 16);
    EXPECT_EQ(GetDisplaySettings().gsDrawLeft, 0x8000u - 256 * 16);
    EXPECT_EQ(GetDisplaySettings().gsDrawTop, 0x8000u - 256 * 16);
    // The 60 Hz row draws 448 across.
    SetFrameRate(3);
    InitDisplayGeometry();
    const DisplaySettings& d = GetDisplaySettings();
    EXPECT_EQ(d.gsDrawWidth, 224u * 16);
    EXPECT_EQ(d.gsDrawHeight, 256u * 16);
    EXPECT_EQ(d.gsDrawLeft, 0x8000u - 224 * 16);
    EXPECT_EQ(d.gsDrawTop, 0x8000u - 256 * 16);
    EXPECT_EQ(d.defaultDisplayX, 636);
    EXPECT_EQ(d.defaultDisplayY, 50);
    EXPECT_EQ(d.displayWidth, 640u);  // the display itself is not the settings' business
    // Row 2 and default display settings are put back, since later tests in the process share
    // them.
    SetFrameRate(2);
    InitDisplayGeometry();
    SetDisplaySettings(DisplaySettings{});
}

TEST(FrameRate, DisplayGeometryOfTheSixtyHertzRow) {
    DisplayGeometry g = ComputeDisplayGeometry(*GetFrameRateRow(3));
    EXPECT_EQ(g.offsetX, 4);
    EXPECT_EQ(g.offsetY, 10);
    EXPECT_EQ(g.drawWidth, 448 * 16);
    EXPECT_EQ(g.drawHeight, 512 * 16);
    EXPECT_EQ(g.drawLeft, 0x8000 - 448 * 8);
    EXPECT_EQ(g.drawRight, 0x8000 + 448 * 8);
    EXPECT_EQ(g.drawTop, 0x8000 - 512 * 8);
    // The indent is a fraction of the drawing width and the menu start a fraction of its height,
    // so they change with the row.
    EXPECT_FLOAT_EQ(g.menuIndent, 180.0f / 448.0f);
    EXPECT_FLOAT_EQ(g.menuYStart, 50.0f / 512.0f);
    EXPECT_FLOAT_EQ(g.selectionOffsets[0], 20.0f / 448.0f);
    EXPECT_FLOAT_EQ(g.selectionOffsets[1], 224.0f);
    EXPECT_FLOAT_EQ(g.fontPalScaler, 1.14f);
}

TEST(BootPaths, BuiltFromTheBootFolder) {
    InitBootPaths();
    EXPECT_STREQ(gModuleFolder, "cdrom0:\\ZELHOME\\MODULES\\");
    EXPECT_STREQ(gIopImagePath, "cdrom0:\\ZELHOME\\MODULES\\IOPRP280.IMG;1");
    EXPECT_STREQ(gEePackPath, "\\ZELHOME\\pack_ee.pak");
    EXPECT_STREQ(gIopPackPath, "\\ZELHOME\\pack_iop.pak");
}

// With a launcher behind the game (the default) an idle time-out of 0 leaves
// from the first menu frame and the demo hides its lines; without one
// (--no-launcher) the menus stay however long they are idle and the lines
// are offered.
TEST(LauncherAbsent, IdleMenusStayAndTheDemoLinesOpen) {
    const uint16_t savedTimeout = gLauncherIdleTimeout;
    // Every controller slot is null, so no pad input can interrupt the idle time.
    Controller* none[kControllerCount] = {};
    for (const bool absent : {false, true}) {
        SetLauncherAbsent(absent);
        gLauncherIdleTimeout = 0;
        // The first round leaves this at 1, so without clearing it the launcher-absent round would
        // fail.
        gQuitToLauncher = 0;
        Menu::ResetIdleCount();
        Menu::Process(none);
        EXPECT_EQ(gQuitToLauncher, absent ? 0 : 1) << absent;
        EXPECT_EQ(NotAvailableInDemo(nullptr), absent);
        EXPECT_TRUE(AvailableInDemo(nullptr));
    }
    SetLauncherAbsent(false);
    gQuitToLauncher = 0;
    gLauncherIdleTimeout = savedTimeout;
}

TEST(LauncherArguments, ReadOnlyWithSixOrMore) {
    std::vector<std::string> text = {"football", "3", "1", "1", "900", "7"};
    std::vector<char*> argv;
    // The pointers refer to the strings' own storage, so text must stay unchanged while argv is in
    // use.
    for (std::string& s : text) argv.push_back(s.data());
    // 11 matches none of the expected results, so any write would show.
    uint16_t v[5] = {11, 11, 11, 11, 11};
    ReadLauncherArguments(5, argv.data(), &v[0], &v[1], &v[2], &v[3], &v[4]);
    for (uint16_t value : v) EXPECT_EQ(value, 11);  // fewer than six: nothing written
    ReadLauncherArguments(6, argv.data(), &v[0], &v[1], &v[2], &v[3], &v[4]);
    const uint16_t expected[5] = {3, 1, 1, 900, 7};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], expected[i]);
}

TEST(LauncherArguments, IdleTimeoutInFramesWrapsAtSixteenBits) {
    // The product is kept modulo 65536: 1311 * 50 = 65550 becomes 14, so a slightly longer
    // time-out can end almost at once.
    const struct {
        uint16_t seconds;
        int fps;
        uint16_t frames;
    } cases[] = {{0, 50, 0}, {900, 50, 45000}, {1310, 50, 65500}, {1311, 50, 14}, {1400, 50, 70000 - 65536},
                 {1092, 60, 65520}};
    for (const auto& c : cases) EXPECT_EQ(IdleTimeoutInFrames(c.seconds, c.fps), c.frames) << c.seconds;
}

TEST(LauncherArguments, EndCodeGoesBackInArgumentNineOfANewVector) {
    const char* twelve[] = {"launcher", "1", "0", "0", "60", "0", "a", "b", "c", "9x", "d", "e"};
    std::vector<std::string> back = LauncherReturnArguments(12, twelve, 5);
    ASSERT_EQ(back.size(), 12u);
    EXPECT_EQ(back[9], "5");
    for (int i = 0; i < 12; ++i) {
        if (i == 9) continue;
        EXPECT_EQ(back[i], twelve[i]);
    }
    EXPECT_STREQ(twelve[9], "9x");  // the caller's argument is left alone
    const char* six[] = {"launcher", "1", "0", "0", "60", "0"};
    // With six arguments there is no index 9, so the end code is dropped and the list is neither
    // extended nor altered.
    EXPECT_EQ(LauncherReturnArguments(6, six, 2), std::vector<std::string>(six, six + 6));
}

}  // namespace

// EXPECT_EXIT runs its statement in a child process, so the redirected output and the exit do not
// touch the test runner. The SKU is set before the name is built because its digits appear in it:
// 40120 gives 401.20. In the pattern, four backslashes match one in the output, and the escaped
// dot matches only a dot.
TEST(LaunchPadDeathTest, StartsTheMainExecutableWithSixArguments) {
    CSkuManager::m_Instance.SetSku(40120);
    BuildDiscExecutableName();
    // The line goes to standard output; the check reads standard error.
    EXPECT_EXIT((dup2(2, 1), LoadElf::RunLaunchPad(3)), testing::ExitedWithCode(0),
                "ExitToExecutable: cdrom0:\\\\KVXP_914\\.27;1 -Language 3 -GameType ZEL "
                "-ElfFilename cdrom0:\\\\FBLE_401\\.20;1");
}
