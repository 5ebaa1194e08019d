#pragma once
// The pitch-skid marks a sliding player leaves. Stand-in until the pitch's
// wear lands: the skid events of the players' clips (126 at a slide's start,
// 127 at its end) are logged and counted, and a tackle's end of a player's
// skid is counted.
#include <cstdint>

class IAL0_AnimatedSkeleton;
class IAL0_FrameCard;
class IAL0_EventStruct;

class DynamicPitchSkidManager {
public:
    static constexpr int32_t kStartSkidEvent = 126;
    static constexpr int32_t kEndSkidEvent = 127;

    static DynamicPitchSkidManager m_instance;

    // Frame-event handlers; the user pointer is the player's entity.
    static void StartSkidHandler(IAL0_AnimatedSkeleton* skeleton, IAL0_FrameCard* card, IAL0_EventStruct& event,
                                 void* user);
    static void EndSkidHandler(IAL0_AnimatedSkeleton* skeleton, IAL0_FrameCard* card, IAL0_EventStruct& event,
                               void* user);
    // Both handlers on a player's skeleton, and off again.
    static void RegisterSkidHandlers(IAL0_AnimatedSkeleton& skeleton, void* user);
    static void UnregisterSkidHandlers(IAL0_AnimatedSkeleton& skeleton);

    void EndSkid(int16_t playerId);

    int32_t GetStarted() const { return m_started; }
    int32_t GetEnded() const { return m_ended; }
    void Reset() { m_started = m_ended = 0; }

private:
    int32_t m_started = 0;
    int32_t m_ended = 0;
};
