#pragma once
// The leaf of every card tree: plays one IAL0_Animation. It keeps a playback
// time with a rate, wraps (looping) or clamps at the ends, fires the
// animation's frame events as its time passes them, writes the sample record
// that the pose program's opcode 1 reads, and extracts the root joint's
// motion between evaluations.
#include <cstdint>
#include <vector>

#include "anim/layer/FrameCard.h"

class IAL0_Animation;

// The animation card base: slot 16 sets the animation.
class IAL0_AnimationCard : public IAL0_FrameCard {
public:
    virtual void SetAnimation(IAL0_Animation* animation, float value) = 0;  // 16
};

class AL0_QuatAnimationCard : public IAL0_AnimationCard, public AL0_Pooled<AL0_QuatAnimationCard> {
public:
    static constexpr const char* kPoolName = "AL0_QuatAnimationCard";
    static constexpr uint32_t kPoolRequest = 200;
    using AL0_Pooled<AL0_QuatAnimationCard>::operator new;
    using AL0_Pooled<AL0_QuatAnimationCard>::operator delete;

    enum Status : uint8_t {
        kWrapped = 0x01,   // the last time change wrapped (looping)
        kClamped = 0x02,   // the last time change clamped (not looping)
        kJumped = 0x08,    // the time was set by a jump
        kRootCached = 0x10,
    };

    static AL0_QuatAnimationCard* Create(IAL0_Animation* animation, float value);

    AL0_QuatAnimationCard();
    ~AL0_QuatAnimationCard() override;

    void Reset();
    void SetAnimation(IAL0_Animation* animation, float value) override;
    void ClearEvents() override;
    void RegisterEventId(int32_t eventId) override;
    float GetDuration() override;
    void Advance(float dtMs) override;
    bool CollectEvents(IAL0_EventManager* manager, IAL0_EventVector& out) override;
    uint8_t* EmitPose(uint64_t jointMask, uint8_t* data, PoseCommandStream& stream) override;
    void GetRootTransforms(JointTransform& delta, JointTransform& absolute) override;
    void GetRootTransformsAt(JointTransform& delta, JointTransform& absolute, float timeMs) override;
    int32_t GetType() override { return kAnimationCard; }
    // Mode 1 plays through to t (events fire on the way); any other mode jumps.
    void SetParameter(int32_t mode, float t) override;
    bool WriteData(uint8_t*& cursor, uint8_t* end, const AL0_AnimationTable& table) override;
    bool WriteBitsData(BitStream& stream, const AL0_AnimationTable& table) override;
    void SetYawOffset(float angle);

    // The root joint's sample at a frame position (keys as the pose program
    // finds them; the root decode; slerp between keys), unmirrored.
    JointTransform SampleRoot(float framePosition) const;
    const std::vector<AL0_EventTrack>& Tracks() const { return m_tracks; }

    JointTransform rootCurrent;
    // ToMatrix of the root sample it was made from: the next step's inverse
    // starts from the same matrix.
    JointTransform rootSampleOfMatrix;
    Matrix44 rootSampleMatrix;
    bool rootSampleMatrixValid = false;
    JointTransform rootPrevious;
    JointTransform cachedDelta;
    JointTransform cachedAbsolute;
    float rate = 1.0f;
    float animationValue = 1.0f;
    float rootTranslationScale = 1.0f;
    IAL0_Animation* animation = nullptr;
    IAL0_EventVector pendingEvents;
    uint8_t status = 0;
    float yawOffset = 0.0f;
    float yawSin = 0.0f;
    float yawCos = 1.0f;
    int32_t keep = 1;

private:
    void WrapOrClamp();
    void RootStep(float framePosition, JointTransform& out, JointTransform& absolute);
    std::vector<AL0_EventTrack> m_tracks;
};

// The stream's range of card times, milliseconds.
constexpr float kCardStreamMaxTimeMs = 30000.0f;
