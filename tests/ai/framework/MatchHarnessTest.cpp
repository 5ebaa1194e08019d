// The match harness leaves the process as it found it: the motion database's
// load reads the motion frame rate, so a harness run at a quarter second a
// frame must not hand its rate to the next test's load (that test's match then
// played differently in one process than alone).
#include <gtest/gtest.h>

#include <vector>

#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionTemplates.h"
#include "tests/ai/ballplay/AnimationLayerUp.h"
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

// The blend-out time of every clip the loaded database built (a contact
// clip's ends a frame after its contact).
std::vector<float> ClipBlendOuts() {
    std::vector<float> out;
    for (int32_t g = 0; gMotionDatabase != nullptr && g < gMotionDatabase->GetGroupCapacity(); ++g)
        for (int32_t i = 0; i < gMotionDatabase->GetEntryCount(g); ++i) {
            const MotionUnit::CMotionTemplate* t = gMotionDatabase->GetTemplate(g, i);
            if (t != nullptr && t->GetKind() == MotionUnit::CMotionTemplate::kClip)
                out.push_back(static_cast<const MotionUnit::CClipTemplate*>(t)->GetBlendOutTime());
        }
    return out;
}

// The tests' animation layer builds the motions at the match's frame rate,
// as the program does, even in a process whose rate was never set (-1); the
// rate found comes back when it goes.
TEST(MatchHarnessState, TheTestLayersMotionsAreBuiltAtTheMatchRate) {
    const int32_t foundFps = gMotionFramesPerSecond;
    const float foundSeconds = gMotionSecondsPerFrame;
    std::vector<float> atTheRate, fromUnset;
    SetMotionFrameRate(60, 1.0f / 60.0f);
    {
        test::AnimationLayerUp animations;
        atTheRate = ClipBlendOuts();
    }
    SetMotionFrameRate(-1, -1.0f);
    {
        test::AnimationLayerUp animations;
        EXPECT_EQ(gMotionFramesPerSecond, 60);
        fromUnset = ClipBlendOuts();
    }
    EXPECT_EQ(gMotionFramesPerSecond, -1);
    ASSERT_FALSE(atTheRate.empty());
    EXPECT_EQ(fromUnset, atTheRate);
    SetMotionFrameRate(foundFps, foundSeconds);
}

}  // namespace match_harness_test
