#include "scene/PlayerEntity.h"

#include "anim/motion/MotionDatabase.h"
#include "platform/Print.h"

PlayerEntity::PlayerEntity(int32_t side, int32_t index)
    : AiAnimEntity(gMotionSkeleton), m_side(side), m_index(index) {}

void ResetCaptain(int32_t side, int16_t captainId) {
    platform::Printf("Scene: side %d captain armband to player %d\n", side, captainId);
}
