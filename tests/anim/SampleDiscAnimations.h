#pragma once

#include "anim/motion/MotionDatabase.h"
#include "tests/anim/SkeletonFixture.h"
#include "tests/common/SampleDisc.h"

namespace test {

// The sample disc's animations and motion database, for scenes whose
// players walk and plan their motions.
struct SampleDiscAnimations {
    SampleDiscAnimations() {
        SampleDisc::Mount();
        SetUpSkeletonLayer();
        LoadMotionDatabase();
    }
    ~SampleDiscAnimations() {
        UnloadMotionDatabase();
        ShutdownAnimationLayer();
        ReleaseAllHierarchies();
    }
};

}  // namespace test
