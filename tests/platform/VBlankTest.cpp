#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
