#pragma once
// The animation layer and the sample disc's motions, up before a match (its
// players' entities are made with skeletons then) and down after it: a
// fixture inherits it privately ahead of its match fixture. The motion
// database is built at the match's frame rate, as the program builds it
// after its settings hand the rate over (the build times contact clips by
// the frame); the rate found comes back when the layer goes.
#include <cmath>

#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/MotionDatabase.h"
#include "tests/anim/SkeletonFixture.h"
#include "tests/common/SampleDisc.h"

namespace test {

struct AnimationLayerUp {
    explicit AnimationLayerUp(float secondsPerFrame = 1.0f / 60.0f)
        : m_savedFramesPerSecond(gMotionFramesPerSecond), m_savedSecondsPerFrame(gMotionSecondsPerFrame) {
        SampleDisc::Mount();
        SetUpSkeletonLayer();
        SetMotionFrameRate(static_cast<int32_t>(std::lround(1.0f / secondsPerFrame)), secondsPerFrame);
        LoadMotionDatabase();
    }
    ~AnimationLayerUp() {
        UnloadMotionDatabase();
        ShutdownAnimationLayer();
        ReleaseAllHierarchies();
        SetMotionFrameRate(m_savedFramesPerSecond, m_savedSecondsPerFrame);
    }
    AnimationLayerUp(const AnimationLayerUp&) = delete;
    AnimationLayerUp& operator=(const AnimationLayerUp&) = delete;

private:
    int32_t m_savedFramesPerSecond;
    float m_savedSecondsPerFrame;
};

}  // namespace test
