/*
 * Turns the skid events of player clips into log lines and counts. RegisterSkidHandlers hooks two
 * static handlers onto a skeleton; having no object of their own, they count on the one shared
 * instance, to which EndSkid adds an end without logging. Nothing pairs starts with ends, so the
 * two counts may differ.
 */
#include "scene/DynamicPitchSkidManager.h"

#include "anim/layer/AnimatedSkeleton.h"
#include "platform/Print.h"
#include "scene/PlayerEntity.h"

DynamicPitchSkidManager DynamicPitchSkidManager::m_instance;

namespace {
void LogSkid(const char* what, void* user) {
    // The cast is unchecked, so the pointer given at registration must be a PlayerEntity or null;
    // null logs side -1 and player -1.
    const auto* entity = static_cast<const PlayerEntity*>(user);
    platform::Printf("Scene: skid %s, side %d player %d\n", what, entity != nullptr ? entity->GetSide() : -1,
                     entity != nullptr ? entity->GetIndex() : -1);
}
}  // namespace

void DynamicPitchSkidManager::StartSkidHandler(IAL0_AnimatedSkeleton* skeleton, IAL0_FrameCard*, IAL0_EventStruct&,
                                               void* user) {
    if (skeleton == nullptr) return;  // a blend's merge notice
    ++m_instance.m_started;
    LogSkid("starts", user);
}

void DynamicPitchSkidManager::EndSkidHandler(IAL0_AnimatedSkeleton* skeleton, IAL0_FrameCard*, IAL0_EventStruct&,
                                             void* user) {
    if (skeleton == nullptr) return;
    ++m_instance.m_ended;
    LogSkid("ends", user);
}

void DynamicPitchSkidManager::RegisterSkidHandlers(IAL0_AnimatedSkeleton& skeleton, void* user) {
    skeleton.AddEventHandler(kStartSkidEvent, &StartSkidHandler, user);
    skeleton.AddEventHandler(kEndSkidEvent, &EndSkidHandler, user);
}

void DynamicPitchSkidManager::UnregisterSkidHandlers(IAL0_AnimatedSkeleton& skeleton) {
    skeleton.RemoveEventHandler(kStartSkidEvent, &StartSkidHandler);
    skeleton.RemoveEventHandler(kEndSkidEvent, &EndSkidHandler);
}

void DynamicPitchSkidManager::EndSkid(int16_t) { ++m_ended; }
