#pragma once
// Animation cards: a skeleton is driven by a tree of them. Every card has a
// playback time, a mirror flag and 15 virtual operations (below, in slot
// order) through which time is advanced, frame events gathered, the pose
// program emitted, root motion reported and the tree written into replay
// streams. Leaves are animation cards (AL0_QuatAnimationCard); inner cards
// blend two children, add one onto another, or hold a child's pose.
#include <cstdint>

#include "anim/layer/FrameEvents.h"
#include "anim/layer/JointTransform.h"
#include "anim/layer/ObjectPool.h"

class BitStream;
class BitStreamReader;
class IAL0_Animation;
class PoseCommandStream;

// The animations a card stream names by index (the motion database's array),
// and the value animation cards are made with (the player skeleton's scale).
struct AL0_AnimationTable {
    IAL0_Animation* animations = nullptr;
    int32_t count = 0;
    float value = 100.0f;
};

class IAL0_FrameCard {
public:
    enum Type : int32_t { kAnimationCard = 0, kBlendCard = 1, kAddCard = 2, kHoldPositionCard = 4 };

    IAL0_FrameCard() = default;
    IAL0_FrameCard(const IAL0_FrameCard&) = delete;
    IAL0_FrameCard& operator=(const IAL0_FrameCard&) = delete;

    virtual void ClearEvents() = 0;                                     // 1
    virtual void RegisterEventId(int32_t eventId) = 0;                  // 2
    virtual float GetDuration() = 0;                                    // 3
    virtual void Advance(float dtMs) { time += dtMs; }                  // 4
    virtual bool CollectEvents(IAL0_EventManager*, IAL0_EventVector&) { return false; }  // 5
    // Appends the card's opcodes to the stream and its data at `data` (in
    // the scratchpad); returns the data pointer after it (the data pointer
    // itself when it emits nothing).
    virtual uint8_t* EmitPose(uint64_t jointMask, uint8_t* data, PoseCommandStream& stream) = 0;  // 6
    virtual void GetRootTransforms(JointTransform&, JointTransform&) {}              // 7
    virtual void GetRootTransformsAt(JointTransform&, JointTransform&, float) {}     // 8
    virtual float GetTime() { return time; }                            // 9
    virtual int32_t GetType() = 0;                                      // 10
    virtual void SetParameter(int32_t, float value) { time = value; }   // 11
    virtual ~IAL0_FrameCard() = default;                                // 12
    // 13, 14: the card's own data after its type; false when it does not
    // fit (nothing of the card is then left in the stream).
    virtual bool WriteData(uint8_t*& cursor, uint8_t* end, const AL0_AnimationTable& table) = 0;
    virtual bool WriteBitsData(BitStream& stream, const AL0_AnimationTable& table) = 0;
    virtual void Destroy() { delete this; }                             // 15

    // The type as one byte (bits: its low bit), then the card's data.
    static bool Write(IAL0_FrameCard* card, uint8_t*& cursor, uint8_t* end, const AL0_AnimationTable& table);
    static bool WriteBits(IAL0_FrameCard* card, BitStream& stream, const AL0_AnimationTable& table);

    float time = 0.0f;
    int32_t mirrored = 0;
};

// Whether the tree plays mirrored as a viewer sees it: the leaf that weighs
// most (a blend's heavier input, the input of a one-input card), its mirror
// flag crossed with every flag on the way down. False for no card.
bool PlaysMirrored(IAL0_FrameCard* card);

// Rebuilds a card tree from its byte or bit form: animation cards by index
// from the table (AL0_QuatAnimationCard::Create with the table's value, then
// SetParameter(1, time)), blend cards in place with their yaw. Null for a
// stream that ends early or names a bad type or index (nothing is leaked).
IAL0_FrameCard* ReadCardTree(const uint8_t*& cursor, const uint8_t* end, const AL0_AnimationTable& table);
IAL0_FrameCard* ReadCardTreeBits(BitStreamReader& stream, const AL0_AnimationTable& table);

// Two children (the blend card's base).
class IAL0_TwoChildCard : public IAL0_FrameCard {
public:
    void ClearEvents() override;
    void RegisterEventId(int32_t eventId) override;
    void Advance(float dtMs) override;
    bool CollectEvents(IAL0_EventManager*, IAL0_EventVector&) override { return false; }
    void Destroy() override;

    IAL0_FrameCard* childA = nullptr;
    IAL0_FrameCard* childB = nullptr;
};

class IAL0_BlendCard : public IAL0_TwoChildCard, public AL0_Pooled<IAL0_BlendCard> {
public:
    static constexpr const char* kPoolName = "IAL0_BlendCard";
    static constexpr uint32_t kPoolRequest = 100;
    using AL0_Pooled<IAL0_BlendCard>::operator new;
    using AL0_Pooled<IAL0_BlendCard>::operator delete;

    explicit IAL0_BlendCard(float blendWeight = 0.0f) { weight = blendWeight; }

    float GetDuration() override;
    bool CollectEvents(IAL0_EventManager* manager, IAL0_EventVector& out) override;
    uint8_t* EmitPose(uint64_t jointMask, uint8_t* data, PoseCommandStream& stream) override;
    void GetRootTransforms(JointTransform& delta, JointTransform& absolute) override;
    void GetRootTransformsAt(JointTransform& delta, JointTransform& absolute, float timeMs) override;
    int32_t GetType() override { return kBlendCard; }
    bool WriteData(uint8_t*& cursor, uint8_t* end, const AL0_AnimationTable& table) override;
    bool WriteBitsData(BitStream& stream, const AL0_AnimationTable& table) override;
    // Stores the angle (radians) and the sine and cosine of half of it.
    void SetYawOffset(float angle);

    float weight = 0.0f;  // 0 all child A, 1 all child B
    float yawOffset = 0.0f;
    float yawSin = 0.0f;
    float yawCos = 1.0f;

private:
    void RootTransforms(JointTransform& delta, JointTransform& absolute, const float* timeMs);
};

// One input (the base of the add and hold-position cards).
class IAL0_SingleInputCard : public IAL0_FrameCard {
public:
    void ClearEvents() override;
    void RegisterEventId(int32_t eventId) override;
    float GetDuration() override;
    void Advance(float dtMs) override;
    bool CollectEvents(IAL0_EventManager* manager, IAL0_EventVector& out) override;
    uint8_t* EmitPose(uint64_t jointMask, uint8_t* data, PoseCommandStream& stream) override;
    void GetRootTransforms(JointTransform& delta, JointTransform& absolute) override;
    void GetRootTransformsAt(JointTransform& delta, JointTransform& absolute, float timeMs) override;
    // Neither card has a stream form.
    bool WriteData(uint8_t*&, uint8_t*, const AL0_AnimationTable&) override { return false; }
    bool WriteBitsData(BitStream&, const AL0_AnimationTable&) override { return false; }
    void Destroy() override;

    IAL0_FrameCard* child = nullptr;
};

// The additive card's rotations onto the child's pose; time, events and root
// motion reach the child only.
class IAL0_AddCard : public IAL0_SingleInputCard, public AL0_Pooled<IAL0_AddCard> {
public:
    static constexpr const char* kPoolName = "IAL0_AddCard";
    static constexpr uint32_t kPoolRequest = 16;
    using AL0_Pooled<IAL0_AddCard>::operator new;
    using AL0_Pooled<IAL0_AddCard>::operator delete;

    uint8_t* EmitPose(uint64_t jointMask, uint8_t* data, PoseCommandStream& stream) override;
    int32_t GetType() override { return kAddCard; }
    void Destroy() override;

    IAL0_FrameCard* additive = nullptr;
};

// Captures its child's pose at its first emission and replays it after.
class IAL0_HoldPositionCard : public IAL0_SingleInputCard, public AL0_Pooled<IAL0_HoldPositionCard> {
public:
    static constexpr const char* kPoolName = "IAL0_HoldPositionCard";
    static constexpr uint32_t kPoolRequest = 16;
    using AL0_Pooled<IAL0_HoldPositionCard>::operator new;
    using AL0_Pooled<IAL0_HoldPositionCard>::operator delete;

    // A pose record (64 bytes) for each joint of the skeleton it drives.
    explicit IAL0_HoldPositionCard(int32_t jointCount);
    ~IAL0_HoldPositionCard() override;

    uint8_t* EmitPose(uint64_t jointMask, uint8_t* data, PoseCommandStream& stream) override;
    int32_t GetType() override { return kHoldPositionCard; }

    JointTransform* holdBuffer = nullptr;  // in the arena: opcodes 10 and 11 name it by offset
    int32_t holdJoints = 0;
    int32_t captured = 0;
};

// Mirrors a transform: rotation (x, -y, -z, w), translation x negated.
void MirrorTransform(JointTransform& record);
// Turns a rotation by a yaw offset given as the sine and cosine of its half:
// y' = c y - s w, w' = c w + s y.
void ApplyYawOffset(JointTransform& record, float yawSin, float yawCos);
// A card's yaw offset and the sine and cosine of its half.
void SetYawOffsetAngle(float angle, float& yawOffset, float& yawSin, float& yawCos);
