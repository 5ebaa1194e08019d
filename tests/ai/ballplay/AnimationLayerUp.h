#pragma once
// The animation layer and the sample disc's motions, up before a match (its
// players' entities are made with skeletons then) and down after it: a
// fixture inherits it privately ahead of its match fixture.
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/MotionDatabase.h"
#include "tests/anim/SkeletonFixture.h"
#include "tests/common/SampleDisc.h"

namespace test {

struct AnimationLayerUp {
    AnimationLayerUp() {
        SampleDisc::Mount();
        SetUpSkeletonLayer();
        LoadMotionDatabase();
    }
    ~AnimationLayerUp() {
        UnloadMotionDatabase();
        ShutdownAnimationLayer();
        ReleaseAllHierarchies();
    }
    AnimationLayerUp(const AnimationLayerUp&) = delete;
    AnimationLayerUp& operator=(const AnimationLayerUp&) = delete;
};

}  // namespace test
