#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/Interrupts.h"
#include "platform/VBlank.h"

namespace {

std::string gOrder;
std::atomic<int> gTicks{0};
std::atomic<bool> gOffMainThread{false};
std::thread::id gMainThread;

int OnStart(int cause) {
    gOrder += 'S';
    return cause;
}
int OnEnd(int cause) {
    gOrder += 'E';
    return cause;
}
int OnTick(int) {
    ++gTicks;
    if (std::this_thread::get_id() != gMainThread) gOffMainThread = true;
    return 0;
}

class VBlankTest : public testing::Test {
protected:
    void SetUp() override {
        platform::ResetInterrupts();
        platform::ResetVBlankCount();
        gOrder.clear();
    }
    void TearDown() override {
        platform::StopRealTimeVBlank();
        platform::ResetInterrupts();
    }
};

TEST_F(VBlankTest, VirtualWaitsAdvanceTheCountAndRunStartThenEnd) {
    platform::SetGsVBlankStartCallback(OnStart);
    platform::AddInterruptHandler(platform::kIntcVBlankEnd, OnEnd);
    // A disabled cause keeps its handlers quiet.
    EXPECT_EQ(platform::WaitVBlank(), 1);
    EXPECT_EQ(gOrder, "S");
    platform::EnableInterrupt(platform::kIntcVBlankEnd);
    EXPECT_EQ(qobGsSyncV(0), 0);
    EXPECT_EQ(platform::WaitVBlank(), 1);
    EXPECT_EQ(gOrder, "SSESE");
    EXPECT_EQ(platform::VBlankCount(), 3u);
    EXPECT_EQ(platform::VBlankField(), 1);
    EXPECT_FALSE(platform::RealTimeVBlank());
}

TEST_F(VBlankTest, DisplayResetDropsTheStartCallback) {
    platform::SetGsVBlankStartCallback(OnStart);
    platform::ResetGsDisplay({0, 1, 3, 1});
    EXPECT_EQ(platform::GsVBlankStartCallback(), nullptr);
    EXPECT_EQ(platform::CurrentDisplayMode().videoMode, 3);
    platform::WaitVBlank();
    EXPECT_EQ(gOrder, "");
}

TEST_F(VBlankTest, RealTimeModeTicksOnItsOwnThread) {
    EXPECT_FALSE(platform::StartRealTimeVBlank(55));
    gMainThread = std::this_thread::get_id();
    gTicks = 0;
    gOffMainThread = false;
    platform::SetGsVBlankStartCallback(OnTick);
    ASSERT_TRUE(platform::StartRealTimeVBlank(60));
    EXPECT_TRUE(platform::RealTimeVBlank());
    const uint64_t before = platform::VBlankCount();
    for (int i = 0; i < 3; ++i) platform::WaitVBlank();
    EXPECT_GE(platform::VBlankCount(), before + 3);
    platform::StopRealTimeVBlank();
    EXPECT_FALSE(platform::RealTimeVBlank());
    EXPECT_GE(gTicks.load(), 3);
    EXPECT_TRUE(gOffMainThread.load());
    // Back in virtual time, the wait makes the blank itself.
    const int ticks = gTicks;
    platform::WaitVBlank();
    EXPECT_EQ(gTicks.load(), ticks + 1);
}

// The game's frame pacing as its view does it: blanks counted by a
// blank-start callback, a wait while fewer than one has come since the last
// frame, then the frame's blank handed to the game's count.
std::atomic<uint32_t> gCounted{0};
int CountBlank(int) {
    ++gCounted;
    return 0;
}
struct Pacing {
    uint32_t last = gCounted.load();
    void Sync() {
        while (gCounted.load() < last + 1) platform::WaitVBlank();
        last = gCounted.load();
        platform::CountFrameBlanks(1);
    }
};

// In virtual time the game's count is the blank count, whatever a frame
// waits besides its pacing (a fade waited out) or when its blank had come
// with such a wait. In real time frames slower than a blank still count one
// blank each: the blanks beyond are the ones the game fell behind by, and a
// frame that keeps up waits for its blank as before.
TEST_F(VBlankTest, TheGamesCountGoesOnAFrameAtATimeHoweverLateItsFrames) {
    platform::SetGsVBlankStartCallback(CountBlank);
    {
        Pacing pacing;
        for (int extraWaits : {0, 0, 3, 1, 0}) {
            for (int i = 0; i < extraWaits; ++i) platform::WaitVBlank();
            pacing.Sync();
            EXPECT_EQ(platform::GameBlankCount(), platform::VBlankCount()) << extraWaits;
            EXPECT_EQ(platform::GameBlankOfDisplay(), platform::GameBlankCount() + 1);
        }
    }
    ASSERT_TRUE(platform::StartRealTimeVBlank(50));
    Pacing pacing;
    pacing.Sync();
    const uint64_t blanks = platform::VBlankCount(), game = platform::GameBlankCount();
    // 45 ms of work spans two or three blanks, one of them the frame's own;
    // a frame with little or no work waits for its blank.
    uint64_t count = game;
    for (int workMs : {45, 45, 0, 45, 5, 0}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(workMs));
        pacing.Sync();
        EXPECT_EQ(platform::GameBlankCount(), ++count) << workMs;
    }
    EXPECT_GE(platform::VBlankCount() - blanks, count - game + 2);
    platform::StopRealTimeVBlank();
}

// A program built between two phases works for many blanks that no run in
// virtual time has and nothing waits on: dropped, they leave the game's count
// where a headless run has it (the fade after the build waits its own
// blanks), and they are counted as blanks the game fell behind by. Kept, the
// next wait took them all as the game's, and every picture after the build
// was named that many blanks late. No effect in virtual time.
TEST_F(VBlankTest, BlanksWorkedThroughABuildThatNothingWaitsOnLeaveTheGamesCount) {
    platform::SetGsVBlankStartCallback(CountBlank);
    for (bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "dropped" : "kept");
        ASSERT_TRUE(platform::StartRealTimeVBlank(50));
        Pacing pacing;
        pacing.Sync();
        const uint64_t blanks = platform::VBlankCount(), game = platform::GameBlankCount();
        // 150 ms of building: seven blanks or more at 50 Hz.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        if (drop) platform::DropWorkedBlanks();
        platform::WaitVBlank();
        const uint64_t came = platform::VBlankCount() - blanks;
        ASSERT_GE(came, 7u);
        if (drop)
            EXPECT_EQ(platform::GameBlankCount(), game + 1);
        else
            EXPECT_GE(platform::GameBlankCount(), game + 7);
        platform::StopRealTimeVBlank();
    }
    // Virtual time: nothing to drop, the count goes on with the blanks.
    const uint64_t blanks = platform::VBlankCount(), game = platform::GameBlankCount();
    platform::WaitVBlank();
    platform::DropWorkedBlanks();
    platform::WaitVBlank();
    EXPECT_EQ(platform::VBlankCount(), blanks + 2);
    EXPECT_EQ(platform::GameBlankCount(), game + 2);
}

}  // namespace
