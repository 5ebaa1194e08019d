// A match on the sample disc's animations watched frame by frame as a viewer
// would: nobody moves further in one frame than his top speed carries him (a
// tackler included: a tackle's clip starts where he stands; the steering may
// overshoot by a few per cent, as in the walking test). The worst turn of a
// standing or walking player is printed against the turn limit (cross-fades
// still whip some round: a new selection no planner faced starts at the
// world's heading 0). The long form (20,000 frames) is
// `bench_motionframe --watch=20000`.
#include <gtest/gtest.h>

#include <memory>

#include "camera/CutsceneManager.h"
#include "tests/ai/ballplay/AnimationLayerUp.h"
#include "tests/common/MatchHarness.h"
#include "tests/common/MotionWatch.h"

namespace {

constexpr int kFrames = 3000;
constexpr float kTopSpeedMargin = 1.03f;

TEST(MatchMotion, NobodyStepsFurtherInAFrameThanHisTopSpeed) {
    test::AnimationLayerUp animations;
    auto match = std::make_unique<test::MatchHarness>();
    match->StartMatch();
    // The program plays the opening cut-scene as the match appears.
    CutsceneManager::Instance().Play();
    test::MotionWatch watch(*match, Ai::GameServices::Program().GetSecondsPerFrame());
    match->Run(kFrames);
    watch.Print("Match motion");
    // Play went on long enough to see tackles.
    EXPECT_GT(watch.TackleFrames(), 0);
    EXPECT_LE(watch.WorstTackleJump().value, kTopSpeedMargin) << watch.WorstTackleJump().clip;
    EXPECT_LE(watch.WorstJump().value, kTopSpeedMargin) << watch.WorstJump().clip;
}

}  // namespace
