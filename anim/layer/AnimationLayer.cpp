#include "anim/layer/AnimationLayer.h"

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/ManualJoints.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/FrameEvents.h"
#include "anim/layer/QuatAnimationCard.h"

int32_t g_bAnimEventsEnabled = 0;
float g_fAnimFrameTimeMs = 1000.0f / 50.0f;
float g_fAnimBaseFrameTimeMs = 1000.0f / 50.0f;
int32_t g_nJointAngleLimitCalls = 0;

void InitAnimationLayer(float secondsPerFrame) {
    // A second initialisation without a shutdown would leak the first pools.
    ShutdownAnimationLayer();
    // In the layer's order; the skeleton's and the manual joints' pools come
    // with their classes. The add and hold-position cards get pools too.
    IAL0_Animation::CreatePool(IAL0_Animation::kPoolRequest);
    AL0_QuatAnimationCard::CreatePool(AL0_QuatAnimationCard::kPoolRequest);
    IAL0_BlendCard::CreatePool(IAL0_BlendCard::kPoolRequest);
    IAL0_EventStruct::CreatePool(IAL0_EventStruct::kPoolRequest);
    IAL0_EventManager::CreatePool(IAL0_EventManager::kPoolRequest);
    AL0_EventElem::CreatePool(AL0_EventElem::kPoolRequest);
    IAL0_AddCard::CreatePool(IAL0_AddCard::kPoolRequest);
    IAL0_HoldPositionCard::CreatePool(IAL0_HoldPositionCard::kPoolRequest);
    IAL0_AnimatedSkeleton::CreatePool(IAL0_AnimatedSkeleton::kPoolRequest);
    AL0_ManualJoint::CreatePool(AL0_ManualJoint::kPoolRequest);
    // The pools that held the last skeletons are gone (no destructors ran):
    // the table must not keep pointers to them.
    IAL0_AnimatedSkeleton::ResetTable();
    g_bAnimEventsEnabled = 1;
    g_fAnimFrameTimeMs = secondsPerFrame * 1000.0f;
    g_fAnimBaseFrameTimeMs = g_fAnimFrameTimeMs;
}

void ShutdownAnimationLayer() {
    if (IAL0_Animation::g_Pool != nullptr) IAL0_Animation::DestroyPool();
    if (AL0_QuatAnimationCard::g_Pool != nullptr) AL0_QuatAnimationCard::DestroyPool();
    if (IAL0_BlendCard::g_Pool != nullptr) IAL0_BlendCard::DestroyPool();
    if (IAL0_EventStruct::g_Pool != nullptr) IAL0_EventStruct::DestroyPool();
    if (IAL0_EventManager::g_Pool != nullptr) IAL0_EventManager::DestroyPool();
    if (AL0_EventElem::g_Pool != nullptr) AL0_EventElem::DestroyPool();
    if (IAL0_AddCard::g_Pool != nullptr) IAL0_AddCard::DestroyPool();
    if (IAL0_HoldPositionCard::g_Pool != nullptr) IAL0_HoldPositionCard::DestroyPool();
    if (IAL0_AnimatedSkeleton::g_Pool != nullptr) IAL0_AnimatedSkeleton::DestroyPool();
    if (AL0_ManualJoint::g_Pool != nullptr) AL0_ManualJoint::DestroyPool();
}

void SetJointAngleLimits() { ++g_nJointAngleLimitCalls; }

bool IsAnimationLayerUp() { return IAL0_Animation::g_Pool != nullptr; }
