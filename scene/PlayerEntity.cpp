#include "scene/PlayerEntity.h"

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/motion/MotionDatabase.h"
#include "platform/Print.h"
#include "scene/stadium/DynamicPitchSkidManager.h"

PlayerEntity::PlayerEntity(int32_t side, int32_t index)
    : AiAnimEntity(gMotionSkeleton), m_side(side), m_index(index) {
    // A player's slides mark the pitch (officials, side -1, do not slide).
    if (side >= 0 && GetSkeleton() != nullptr) DynamicPitchSkidManager::RegisterSkidHandlers(*GetSkeleton(), this);
}

void ResetCaptain(int32_t side, int16_t captainId) {
    platform::Printf("Scene: side %d captain armband to player %d\n", side, captainId);
}
