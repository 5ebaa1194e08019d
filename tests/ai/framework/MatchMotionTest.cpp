// A match on the sample disc's animations watched frame by frame as a viewer
// would: nobody moves further in one frame than his top speed carries him (a
// tackler included: a tackle's clip starts where he stands; the steering may
// overshoot by a few per cent, as in the walking test). Nobody standing or
// walking whips round: a new motion no planner faced starts from the way he
// faces, not from the world's heading 0; a cross-fade into a motion its
// planner faced elsewhere draws out so that it turns him within the turn
// limit (it carried up to half a turn over five frames, two and a half times
// the limit), and a plan that starts and is stepped in one frame is turned
// by the limit once (it was turned twice, twice the limit in that frame); a
// cross-fade starting the frame after the steering turned him by the whole
// limit waits for that turn to show (a receiver backing off into a ball
// control turned 1.3 to 1.75 limits).
// The worst turn is printed against the limit. The long form (20,000
// frames) is `bench_motionframe --watch=20000`.
#include <gtest/gtest.h>

#include <memory>

#include "camera/CutsceneManager.h"
#include "tests/ai/ballplay/AnimationLayerUp.h"
#include "tests/common/MatchHarness.h"
#include "tests/common/MotionWatch.h"

namespace {

constexpr int kFrames = 3000;
// A fast run (plan type 5) whose stepped speed factor is 1.01 or more asks
// for 1.03 times the top speed (the plan's target speed, a sprint), so a
// runner's steps reach 1.03 of the top speed's frame in this match; a
// tackle's first frame jumped up to 23 times it.
constexpr float kTopSpeedMargin = 1.04f;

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
    // No standing or walking turn beyond the limit (the fade from heading 0
    // made turns of up to 3 rad, the fades into motions faced elsewhere up
    // to 2.5 limits, a plan limited twice in a frame 2).
    EXPECT_EQ(watch.SharpTurns(), 0) << watch.WorstTurn().clip << " at frame " << watch.WorstTurn().frame;
}

}  // namespace
