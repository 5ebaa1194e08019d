#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/HostWindow.h"
#include "platform/Pad.h"
#include "platform/VBlank.h"

namespace host_window_test {

using platform::GetPadHost;

uint16_t Bit(const char* name) { return platform::PadButtonBit(name); }

// The window library's own off-screen driver: a real window and renderer
// with no display, so the window's paths run in every test run.
class HostWindowTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        GetPadHost().Reset();
        platform::ResetVBlankCount();
        m_dir = std::filesystem::temp_directory_path() / ("window_test_" + std::to_string(getpid()));
        platform::HostWindowOptions options;
        options.shotDir = m_dir.string();
        std::string error;
        ASSERT_TRUE(platform::OpenHostWindow(options, &error)) << error;
    }
    void TearDown() override {
        platform::CloseHostWindow();
        GetPadHost().Reset();
        std::filesystem::remove_all(m_dir);
    }
    static void Push(uint32_t type, SDL_Keycode key = 0, uint8_t windowEvent = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
            e.key.keysym.sym = key;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        }
        if (type == SDL_WINDOWEVENT) e.window.event = windowEvent;
        SDL_PushEvent(&e);
    }
    std::filesystem::path m_dir;
};

TEST_F(HostWindowTest, EachBlankShowsTheNewestFrameAndNamesIt) {
    EXPECT_TRUE(platform::HostWindowIsOpen());
    for (int i = 0; i < 3; ++i) platform::WaitVBlank();
    EXPECT_EQ(platform::HostWindowFramesShown(), 3u);
    EXPECT_EQ(platform::HostWindowLastBlankShown(), platform::VBlankCount());
    Push(SDL_KEYDOWN, SDLK_F12);
    platform::WaitVBlank();
    char name[32];
    std::snprintf(name, sizeof name, "window_%06llu.png", 3ull);
    EXPECT_TRUE(std::filesystem::is_regular_file(m_dir / name)) << (m_dir / name);
}

TEST_F(HostWindowTest, KeysHoldButtonsAndPlugTheSecondPadThroughAMultitap) {
    const auto& pad0 = GetPadHost().GetPad(0, 0);
    const auto& pad1 = GetPadHost().GetPad(0, 1);
    Push(SDL_KEYDOWN, SDLK_x);
    Push(SDL_KEYDOWN, SDLK_LEFT);
    platform::WaitVBlank();
    EXPECT_EQ(pad0.held, Bit("CROSS") | Bit("LEFT"));
    Push(SDL_KEYUP, SDLK_x);
    platform::WaitVBlank();
    EXPECT_EQ(pad0.held, Bit("LEFT"));

    EXPECT_FALSE(pad1.plugged);
    Push(SDL_KEYDOWN, SDLK_n);
    platform::WaitVBlank();
    EXPECT_TRUE(GetPadHost().HasMultitap(0));
    EXPECT_TRUE(pad1.plugged);
    EXPECT_EQ(pad1.held, Bit("CROSS"));

    // Losing the focus lets go of what the keyboard held, and only that.
    Push(SDL_WINDOWEVENT, 0, SDL_WINDOWEVENT_FOCUS_LOST);
    platform::WaitVBlank();
    EXPECT_EQ(pad0.held, 0);
    EXPECT_EQ(pad1.held, 0);
}

TEST_F(HostWindowTest, ClosingTheWindowHoldsStartAndSelect) {
    Push(SDL_QUIT);
    platform::WaitVBlank();
    EXPECT_EQ(GetPadHost().GetPad(0, 0).held, Bit("START") | Bit("SELECT"));
}

TEST(HostWindowScale, OneToFourOnly) {
    int scale = 0;
    EXPECT_TRUE(platform::ParseWindowScale("3", &scale));
    EXPECT_EQ(scale, 3);
    for (const char* bad : {"0", "5", "12", "", "x"}) EXPECT_FALSE(platform::ParseWindowScale(bad, &scale)) << bad;
}

// Real time keeps the television's rate over many blanks (the thread
// schedules each blank from the last one's due time, so a late wake-up does
// not slow the count), and follows the video mode the game sets.
TEST(RealTimePacing, MeanPeriodWithinOnePercentAtFiftyAndSixty) {
    for (int mode : {3, 2}) {
        platform::ResetGsDisplay({mode, 1, 0, 1});
        ASSERT_TRUE(platform::StartRealTimeVBlank(0));
        platform::WaitVBlank();
        const uint64_t first = platform::VBlankCount();
        const auto start = std::chrono::steady_clock::now();
        while (platform::VBlankCount() < first + 100) platform::WaitVBlank();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        platform::StopRealTimeVBlank();
        const double hz = mode == 2 ? 60.0 : 50.0;
        const double period = seconds / double(platform::VBlankCount() - first);
        EXPECT_NEAR(period, 1.0 / hz, 0.01 / hz) << "mode " << mode;
    }
    platform::ResetGsDisplay({});
}

}  // namespace host_window_test
