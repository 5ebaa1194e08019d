// The match harness leaves the process as it found it: the motion database's
// load reads the motion frame rate, so a harness run at a quarter second a
// frame must not hand its rate to the next test's load (that test's match then
// played differently in one process than alone).
#include <gtest/gtest.h>

#include "anim/motion/MotionDatabase.h"
#include "tests/common/MatchHarness.h"

namespace match_harness_test {

TEST(MatchHarnessState, TheMotionFrameRateComesBackWhenTheHarnessGoes) {
    const int32_t foundFps = gMotionFramesPerSecond;
    const float foundSeconds = gMotionSecondsPerFrame;
    for (const float frame : {0.25f, 0.1f, 1.0f / 60.0f}) {
        SCOPED_TRACE(frame);
        {
            test::MatchHarness match(frame);
            EXPECT_EQ(gMotionSecondsPerFrame, frame);
        }
        EXPECT_EQ(gMotionFramesPerSecond, foundFps);
        EXPECT_EQ(gMotionSecondsPerFrame, foundSeconds);
    }
}

}  // namespace match_harness_test
