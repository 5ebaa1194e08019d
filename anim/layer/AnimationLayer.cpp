#include "anim/layer/AnimationLayer.h"

#include "anim/layer/AnimPack.h"

int32_t g_bAnimEventsEnabled = 0;
float g_fAnimFrameTimeMs = 1000.0f / 50.0f;
int32_t g_nJointAngleLimitCalls = 0;

void InitAnimationLayer(float secondsPerFrame) {
    // A second initialisation without a shutdown would leak the first pools.
    ShutdownAnimationLayer();
    IAL0_Animation::CreatePool(IAL0_Animation::kPoolRequest);
    g_bAnimEventsEnabled = 1;
    g_fAnimFrameTimeMs = secondsPerFrame * 1000.0f;
}

void ShutdownAnimationLayer() {
    if (IAL0_Animation::g_Pool != nullptr) IAL0_Animation::DestroyPool();
}

void SetJointAngleLimits() { ++g_nJointAngleLimitCalls; }

bool IsAnimationLayerUp() { return IAL0_Animation::g_Pool != nullptr; }
