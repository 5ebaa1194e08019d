#include "anim/motion/MotionDatabase.h"

#include <cmath>

#include "anim/layer/SkeletonHierarchy.h"

int32_t gMotionFramesPerSecond = -1;
float gMotionSecondsPerFrame = -1.0f;
float gMotionDynSpeedMin = 1e8f;
float gMotionDynSpeedMax = -1.0f;
SkeletonHierarchy* gMotionSkeleton = nullptr;

void SetMotionFrameRate(int32_t framesPerSecond, float secondsPerFrame) {
    gMotionFramesPerSecond = framesPerSecond;
    gMotionSecondsPerFrame = secondsPerFrame;
}

namespace MotionUnit {

float MotionSkeletonScale() { return gMotionSkeleton != nullptr ? gMotionSkeleton->scale : 100.0f; }

int32_t MotionFrames(float seconds) {
    return static_cast<int32_t>(std::floor((seconds + 0.001f) * static_cast<float>(gMotionFramesPerSecond)));
}

}  // namespace MotionUnit
