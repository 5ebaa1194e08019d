/*
 * Checks a clock that its caller ticks once a frame at a given rate, and one that counts vertical
 * blanks from Start to Stop through a blank-start callback.
 */
#include "core/Clock.h"

#include <gtest/gtest.h>

#include "core/VSyncClock.h"
#include "core/VSyncInts.h"
#include "platform/VBlank.h"

namespace {

TEST(ClockTest, TickAdvancesFramesAndFixedPointTime) {
    struct Case {
        int fps;
        uint32_t timeAfterOneSecond;  // fps ticks of 65536 / fps, truncated
    };
    // At 25 a tick is 65536 / 25 = 2621, so a second comes to 65525, 11 short of 65536: the
    // remainder is dropped on each tick.
    for (const Case& c : {Case{60, 60 * 1092}, Case{50, 50 * 1310}, Case{25, 65525}}) {
        Clock clock;
        for (int i = 0; i < c.fps; ++i) clock.Tick(c.fps);
        EXPECT_EQ(clock.GetFrameCount(), uint32_t(c.fps));
        EXPECT_EQ(clock.GetGameTimeFixed(), c.timeAfterOneSecond) << c.fps;
    }
}

TEST(ClockDeathTest, ZeroFrameRateStops) {
    EXPECT_EXIT(Clock::m_Instance.Tick(0), testing::ExitedWithCode(1), "Clock::Tick: frame rate 0");
}

TEST(VSyncClockTest, CountsBlanksWhileRunning) {
    // Starting just after a blank leaves almost a whole frame until the next, so the reading of 0
    // does not race with it.
    platform::WaitVBlank();
    VSyncClock::Start();
    EXPECT_TRUE(VSyncInts::IsVSyncFunctionSet(VSyncInts::kBlankStart, &VSyncClock::OnVBlank));
    EXPECT_EQ(VSyncClock::GetTime(), 0u);
    for (int i = 0; i < 3; ++i) platform::WaitVBlank();
    EXPECT_EQ(VSyncClock::GetTime(), 3u);
    VSyncClock::Stop();
    platform::WaitVBlank();
    EXPECT_EQ(VSyncClock::GetTime(), 3u);
    VSyncClock::Start();
    EXPECT_EQ(VSyncClock::GetTime(), 0u);
    VSyncClock::Stop();
    VSyncInts::RemoveVSyncFunction(VSyncInts::kBlankStart, &VSyncClock::OnVBlank);
}

}  // namespace
