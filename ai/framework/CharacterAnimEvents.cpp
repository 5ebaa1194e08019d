// The animation's contact events reaching the character: the skeleton's
// handler of event 128 reads the event's record (three floats, then the type)
// and hands it to Ai::Character::OnAnimationEvent. A player's slide events
// (126, 127) go to the skid marks from the first enabling on (a restart
// releases every skeleton's handlers, and this is where they come back);
// they stay while the contact events come and go.
#include "ai/framework/Character.h"
#include "anim/layer/AnimPackFormat.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/FrameEvents.h"
#include "platform/ByteOrder.h"
#include "scene/AiAnimEntity.h"
#include "scene/PlayerEntity.h"
#include "scene/stadium/DynamicPitchSkidManager.h"

namespace Ai {

namespace {

// The record after the frame: first and second launch values, a third float,
// the type.
constexpr int32_t kRecordBytes = 16;

void ContactEventHandler(IAL0_AnimatedSkeleton* skeleton, IAL0_FrameCard*, IAL0_EventStruct& event, void* user) {
    // The merge notifications of blend cards come without a skeleton: only
    // the final dispatch acts.
    if (skeleton == nullptr || user == nullptr) return;
    if (event.payload == nullptr || event.payloadSize < kRecordBytes) return;
    const float first = platform::ReadF32LE(event.payload);
    const float second = platform::ReadF32LE(event.payload + 4);
    const int32_t type = static_cast<int32_t>(platform::ReadU32LE(event.payload + 12));
    static_cast<Character*>(user)->OnAnimationEvent(type, event.state, first, second);
}

IAL0_AnimatedSkeleton* SkeletonOf(AiAnimEntity* entity) { return entity != nullptr ? entity->GetSkeleton() : nullptr; }

}  // namespace

void Character::EnableAnimEvents() {
    if (m_animEventsConnected != 0) return;
    IAL0_AnimatedSkeleton* skeleton = SkeletonOf(m_pAnimEntity);
    if (skeleton == nullptr) return;
    skeleton->AddEventHandler(static_cast<int32_t>(AnimPackFormat::kContactEvents), &ContactEventHandler, this);
    if (const auto* player = dynamic_cast<const PlayerEntity*>(m_pAnimEntity); player && player->GetSide() >= 0)
        DynamicPitchSkidManager::RegisterSkidHandlers(*skeleton, m_pAnimEntity);
    m_animEventsConnected = 1;
}

void Character::DisableAnimEvents() {
    if (m_animEventsConnected == 0) return;
    if (IAL0_AnimatedSkeleton* skeleton = SkeletonOf(m_pAnimEntity))
        skeleton->RemoveEventHandler(static_cast<int32_t>(AnimPackFormat::kContactEvents), &ContactEventHandler);
    m_animEventsConnected = 0;
}

}  // namespace Ai
