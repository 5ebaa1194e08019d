#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/Gs.h"
#include "platform/Interrupts.h"
#include "platform/HostAudio.h"
#include "platform/HostWindow.h"
#include "platform/SoundHost.h"
#include "platform/Pad.h"
#include "platform/Png.h"
#include "platform/UsbKeyboard.h"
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
        // The off-screen window never has the focus, without which the
        // library keeps controllers quiet.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        GetPadHost().Reset();
        platform::ResetVBlankCount();
        m_dir = std::filesystem::temp_directory_path() / ("window_test_" + std::to_string(getpid()));
        platform::HostWindowOptions options;
        options.shotDir = m_dir.string();
        std::string error;
        ASSERT_TRUE(platform::OpenHostWindow(options, &error)) << error;
    }
    void TearDown() override {
        platform::GetHostKeyboard().SetTextTarget(false);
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
    // A wait for the blank once the window's thread has read the events
    // made so far (the game takes them after its wait), and until it has
    // shown the blank's copy.
    static void Blank() {
        platform::HostWindowSettle();
        platform::WaitVBlank();
        platform::HostWindowSettle();
    }
    // One game frame: the game reads its pads, then waits for the blank
    // after which the window takes its events.
    static void Frame() {
        for (int slot = 0; slot < 2; ++slot) {
            uint8_t data[kPadDataBytes];
            qobPadPortOpen(0, slot);
            qobPadRead(0, slot, data);
        }
        Blank();
    }
    static void PushText(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
        SDL_PushEvent(&e);
    }
    std::filesystem::path m_dir;
};

TEST_F(HostWindowTest, EachBlankShowsTheNewestFrameAndNamesIt) {
    EXPECT_TRUE(platform::HostWindowIsOpen());
    for (int i = 0; i < 3; ++i) Blank();
    EXPECT_EQ(platform::HostWindowFramesShown(), 3u);
    EXPECT_EQ(platform::HostWindowLastBlankShown(), platform::VBlankCount());
    Push(SDL_KEYDOWN, SDLK_F12);
    Blank();
    char name[32];
    std::snprintf(name, sizeof name, "window_%06llu.png", 3ull);
    EXPECT_TRUE(std::filesystem::is_regular_file(m_dir / name)) << (m_dir / name);
}

TEST_F(HostWindowTest, PresentingIsTimedAgainstTheFrameLoop) {
    for (int i = 0; i < 5; ++i) Frame();
    const platform::HostWindowPresentTimes t = platform::GetHostWindowPresentTimes();
    EXPECT_EQ(t.copies, 5u);
    EXPECT_EQ(t.shows, 5u);
    EXPECT_EQ(t.passes, 4u);  // the first wait has no pass before it
    EXPECT_EQ(t.blanks, 5u);
    EXPECT_GT(t.copySeconds, 0.0);
    EXPECT_GT(t.showSeconds, 0.0);
    EXPECT_GE(t.passSeconds, t.showSeconds * 4 / 5);
    const std::string line = platform::DescribePresentTimes(t);
    EXPECT_NE(line.find("(copy "), std::string::npos) << line;
    EXPECT_NE(line.find(" ms x 5, "), std::string::npos) << line;
    EXPECT_NE(line.find("a pass (x 4): "), std::string::npos) << line;
    EXPECT_NE(platform::DescribePresentTimes({}).find("presenting 0.000 ms a frame"), std::string::npos);
}

// Real-time blanks while the game is busy with a late frame (no wait for
// the blank): the blanks keep their count, the picture is copied once and
// not again while the display stays as it is; the late frame's flip is
// copied and shown at the next blank.
TEST_F(HostWindowTest, ALateFrameIsShownLateAndTheBlanksKeepCounting) {
    const auto waitBlanks = [](uint64_t n) {
        const uint64_t until = platform::VBlankCount() + n;
        while (platform::VBlankCount() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    ASSERT_TRUE(platform::StartRealTimeVBlank(50));
    waitBlanks(1);
    const auto start = std::chrono::steady_clock::now();
    const uint64_t first = platform::VBlankCount();
    waitBlanks(6);
    platform::HostWindowSettle();
    const platform::HostWindowPresentTimes busy = platform::GetHostWindowPresentTimes();
    EXPECT_EQ(busy.copies, 1u);
    EXPECT_EQ(busy.shows, 1u);

    const uint64_t front = platform::Gs().ReadPrivileged(platform::GsPriv::Dispfb1);
    uint64_t flipped = 0;
    {
        std::lock_guard<std::recursive_mutex> g(platform::HardwareLock());
        platform::GsWritePrivileged(platform::GsPriv::Dispfb1, front ^ 0x20);
        flipped = platform::VBlankCount();
    }
    waitBlanks(2);
    platform::HostWindowSettle();
    const platform::HostWindowPresentTimes late = platform::GetHostWindowPresentTimes();
    EXPECT_EQ(late.copies, 2u);
    EXPECT_EQ(late.shows, 2u);
    EXPECT_GT(platform::VBlankCount(), flipped);
    // The game made no wait: what it set since is its next blank's picture.
    EXPECT_EQ(platform::HostWindowLastBlankShown(), platform::GameBlankCount() + 1);
    const uint64_t blanks = platform::VBlankCount();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    platform::StopRealTimeVBlank();
    platform::GsWritePrivileged(platform::GsPriv::Dispfb1, front);
    EXPECT_NEAR(double(blanks - first), seconds * 50, 2.0);
}

// Frames slower than the blanks in real time, each showing its own colour
// (the background, both read circuits off), paced as the game's view paces
// them: every picture the window shows, written by F12 under the blank it is
// named by, is the picture a run in virtual time shows at that blank. There
// frame f's colour is set after the wait for blank f + 1 and shown at blank
// f + 2.
std::atomic<uint32_t> gCounted{0};
int CountBlank(int) {
    ++gCounted;
    return 0;
}

TEST_F(HostWindowTest, EachPictureIsTheFrameOfTheGamesBlankItIsNamedBy) {
    const auto colour = [](uint64_t frame) { return uint32_t(0x550000 | (frame & 0xFFFF)); };
    const auto setColour = [](uint32_t c) {
        std::lock_guard<std::recursive_mutex> g(platform::HardwareLock());
        platform::GsWritePrivileged(platform::GsPriv::Pmode, 0);
        platform::GsWritePrivileged(platform::GsPriv::Bgcolor, c);
    };
    setColour(colour(0xFFFF));
    platform::SetGsVBlankStartCallback(CountBlank);
    ASSERT_TRUE(platform::StartRealTimeVBlank(50));
    const uint64_t firstBlank = platform::VBlankCount();
    uint32_t last = gCounted.load();
    const int work[] = {45, 45, 0, 30, 45, 10, 0, 45, 45, 45};
    for (uint64_t f = 0; f < std::size(work); ++f) {
        while (gCounted.load() < last + 1) platform::WaitVBlank();
        last = gCounted.load();
        platform::CountFrameBlanks(1);
        setColour(colour(f));
        std::this_thread::sleep_for(std::chrono::milliseconds(work[f]));
        Push(SDL_KEYDOWN, SDLK_F12);
        platform::HostWindowSettle();
    }
    const uint64_t blanks = platform::VBlankCount() - firstBlank;
    platform::StopRealTimeVBlank();
    platform::SetGsVBlankStartCallback(nullptr);
    EXPECT_GE(blanks, std::size(work) + 4) << "the frames kept up: nothing was late";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
        unsigned long long blank = 0;
        ASSERT_EQ(std::sscanf(entry.path().filename().c_str(), "window_%llu.png", &blank), 1) << entry.path();
        std::vector<uint8_t> rgba;
        uint32_t width = 0, height = 0;
        std::string error;
        ASSERT_TRUE(platform::ReadPngRgba(entry.path().c_str(), rgba, width, height, &error)) << error;
        const uint32_t shown = rgba[0] | rgba[1] << 8 | rgba[2] << 16;
        const uint32_t want = blank >= 2 ? colour(blank - 2) : colour(0xFFFF);
        EXPECT_EQ(shown, want) << "blank " << blank;
        ++checked;
    }
    EXPECT_GE(checked, 5);
}

TEST_F(HostWindowTest, KeysHoldButtonsAndPlugTheSecondPadThroughAMultitap) {
    const auto& pad0 = GetPadHost().GetPad(0, 0);
    const auto& pad1 = GetPadHost().GetPad(0, 1);
    Push(SDL_KEYDOWN, SDLK_x);
    Push(SDL_KEYDOWN, SDLK_LEFT);
    Frame();
    EXPECT_EQ(pad0.held, Bit("CROSS") | Bit("LEFT"));
    Push(SDL_KEYUP, SDLK_x);
    Frame();
    EXPECT_EQ(pad0.held, Bit("LEFT"));

    EXPECT_FALSE(pad1.plugged);
    Push(SDL_KEYDOWN, SDLK_n);
    Frame();
    EXPECT_TRUE(GetPadHost().HasMultitap(0));
    EXPECT_TRUE(pad1.plugged);
    EXPECT_EQ(pad1.held, Bit("CROSS"));

    // Losing the focus lets go of what the keyboard held, and only that.
    Push(SDL_WINDOWEVENT, 0, SDL_WINDOWEVENT_FOCUS_LOST);
    Frame();
    EXPECT_EQ(pad0.held, 0);
    EXPECT_EQ(pad1.held, 0);
}

// While a text field listens, typing goes to the USB keyboard and not to the
// pads; a button held before the field opened is still let go.
TEST_F(HostWindowTest, ATextFieldTakesTheTypingFromThePads) {
    const auto& pad0 = GetPadHost().GetPad(0, 0);
    platform::HostKeyboard& keyboard = platform::GetHostKeyboard();
    EXPECT_TRUE(keyboard.Plugged());
    ASSERT_EQ(keyboard.Open(), 0);
    Push(SDL_KEYDOWN, SDLK_UP);
    Frame();
    EXPECT_EQ(pad0.held, Bit("UP"));

    keyboard.SetTextTarget(true);
    Push(SDL_KEYDOWN, SDLK_x);
    PushText("x");
    Push(SDL_KEYDOWN, SDLK_BACKSPACE);
    Push(SDL_KEYDOWN, SDLK_LEFT);
    Push(SDL_KEYDOWN, SDLK_RETURN);
    Push(SDL_KEYDOWN, SDLK_ESCAPE);
    Push(SDL_KEYUP, SDLK_UP);
    Frame();
    EXPECT_EQ(pad0.held, 0);
    uint8_t buffer[kKbdTranslateBufferBytes];
    ASSERT_EQ(keyboard.Translate(buffer), 5);
    auto code = [&](int i) { return platform::ReadU32LE(buffer + 2 + 4 * i); };
    EXPECT_EQ(code(0), uint32_t('x'));
    EXPECT_EQ(code(1), 8u);
    EXPECT_EQ(code(2), kKbdUsageCode | kKbdUsageLeft);
    EXPECT_EQ(code(3), 10u);
    EXPECT_EQ(code(4), kKbdUsageCode | kKbdUsageEscape);

    // The field gone, the same keys drive the pads again and type nothing.
    keyboard.SetTextTarget(false);
    Push(SDL_KEYDOWN, SDLK_x);
    PushText("x");
    Frame();
    EXPECT_EQ(pad0.held, Bit("CROSS"));
    EXPECT_EQ(keyboard.Pending(), 0u);
}

// A tap is held until the game has read the pad once, however many blanks
// pass first (a slow frame waits for several).
TEST_F(HostWindowTest, ATapIsHeldUntilTheGameReadsIt) {
    const auto& pad0 = GetPadHost().GetPad(0, 0);
    auto readPad = [] {
        uint8_t data[kPadDataBytes];
        qobPadRead(0, 0, data);
    };
    qobPadPortOpen(0, 0);
    Push(SDL_KEYDOWN, SDLK_x);
    Push(SDL_KEYUP, SDLK_x);
    Blank();
    Blank();
    EXPECT_EQ(pad0.held, Bit("CROSS"));
    readPad();
    Blank();
    EXPECT_EQ(pad0.held, 0);
    // Read while held, it is let go with the key.
    Push(SDL_KEYDOWN, SDLK_x);
    Blank();
    readPad();
    Push(SDL_KEYUP, SDLK_x);
    Blank();
    EXPECT_EQ(pad0.held, 0);
}

TEST_F(HostWindowTest, ClosingTheWindowHoldsStartAndSelect) {
    Push(SDL_QUIT);
    Blank();
    EXPECT_EQ(GetPadHost().GetPad(0, 0).held, Bit("START") | Bit("SELECT"));
}

// A controller plugged in while the window runs: a virtual one of the
// window library, seen as a game controller.
TEST_F(HostWindowTest, AControllerPlaysTheLowestFreePadAndUnplugsIt) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    Blank();
    SDL_Joystick* joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks() && joystick == nullptr; ++i)
        if (SDL_JoystickIsVirtual(i)) joystick = SDL_JoystickOpen(i);
    ASSERT_NE(joystick, nullptr);
    // Pad 0 goes to the first controller: it is plugged already (the
    // keyboard's), so it stays as it is.
    const auto& pad0 = GetPadHost().GetPad(0, 0);
    EXPECT_TRUE(pad0.plugged);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickUpdate();
    Blank();
    EXPECT_EQ(pad0.held, Bit("CROSS") | Bit("R2"));
    EXPECT_EQ(pad0.sticks[2], 0);    // left X
    EXPECT_EQ(pad0.sticks[3], 128);  // left Y still centred
    EXPECT_EQ(pad0.pressure[11], 255);  // R2
    // A virtual trigger's axis spans the whole range: -16384 is a quarter.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -16384);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickUpdate();
    Blank();
    EXPECT_EQ(pad0.held, Bit("R2"));
    EXPECT_NEAR(pad0.pressure[11], 64, 1);
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
    Blank();
    EXPECT_FALSE(pad0.plugged);
}

TEST(HostWindowController, SticksAndTriggersAsBytes) {
    struct Case {
        int16_t value;
        uint8_t stick, trigger;
    };
    for (const Case& c : {Case{-32768, 0, 0}, Case{0, 128, 0}, Case{32767, 255, 255}, Case{4095, 143, 31},
                          Case{4096, 144, 32}})
    {
        EXPECT_EQ(platform::ControllerStickByte(c.value), c.stick) << c.value;
        EXPECT_EQ(platform::ControllerTriggerPressure(c.value), c.trigger) << c.value;
    }
}

TEST(HostWindowScale, OneToFourOnly) {
    int scale = 0;
    EXPECT_TRUE(platform::ParseWindowScale("3", &scale));
    EXPECT_EQ(scale, 3);
    for (const char* bad : {"0", "5", "12", "", "x"}) EXPECT_FALSE(platform::ParseWindowScale(bad, &scale)) << bad;
}

// Real time keeps the television's rate over 500 blanks (the thread
// schedules each blank from the last one's due time, so a late wake-up does
// not slow the count), and follows the video mode the game sets. Through the
// 50 Hz run's ten seconds every mixed frame reaches the sound device at the
// blank's pace (the library's off-screen audio driver plays in real time
// too). On a loaded machine the blank or the device thread can be held up by
// more than the queue's lead, so a frame or two may be dropped; a starved
// device thread finds the queue empty now and then (16 times in 500 blanks
// with the machine's load at 30), so underruns are held to one frame in
// twenty: a queue that stopped filling would miss nearly every one.
TEST(RealTimePacing, MeanPeriodWithinOnePercentAtFiftyAndSixtyAndTheSoundKeepsUp) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (int mode : {3, 2}) {
        std::string error;
        if (mode == 3) {
            ASSERT_TRUE(platform::OpenHostAudio(&error)) << error;
        }
        platform::ResetGsDisplay({mode, 1, 0, 1});
        ASSERT_TRUE(platform::StartRealTimeVBlank(0));
        platform::WaitVBlank();
        const uint64_t first = platform::VBlankCount();
        const auto start = std::chrono::steady_clock::now();
        while (platform::VBlankCount() < first + 500) platform::WaitVBlank();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        platform::StopRealTimeVBlank();
        const double hz = mode == 2 ? 60.0 : 50.0;
        const double period = seconds / double(platform::VBlankCount() - first);
        EXPECT_NEAR(period, 1.0 / hz, 0.01 / hz) << "mode " << mode;
        if (mode != 3) continue;
        const platform::HostAudioCounts counts = platform::GetHostAudioCounts();
        platform::CloseHostAudio();
        EXPECT_GE(counts.queued, 497u);
        EXPECT_LE(counts.dropped, 3u);
        EXPECT_LE(counts.underruns, 25u);
    }
    platform::ResetGsDisplay({});
}

}  // namespace host_window_test
