#pragma once
// Motion templates: the read-only description of one playable motion in the
// motion database. A clip plays one animation; a speed set blends locomotion
// cycles by speed; a dynamic move plays a clip at the speed a plan asks for;
// a blend mixes two or three of these. Templates live in the database arena
// (made as a prototype and copy-constructed into place), are filled by the
// entry readers, and create the instances that play them.
//
// What the entry readers store where (a clip template's fields in order):
//   start direction  the entry's heading offset (value 614)
//   end direction    value 635
//   root displacement  the clip's root travel from its start to its end
//                    time, in metres (ground order z, x)
//   exit velocity    length = exit speed (value A, 633), angle = exit heading
//                    (value B, 622), Cartesian form unset (SetValues)
//   blend-out time   the end time: when a following motion may start
//   duration         (frames - 1) / frame rate
//   end value        value 634 (a dynamic move's authored speed)
//   facing turn      value 615
//   looping          the animation's phase value (chunk 102)
#include <cstdint>

#include "anim/motion/MotionVector.h"

class IAL0_Animation;

namespace MotionUnit {

class CMotion;
class CMotionState;
class CMotionTrack;
class MotionArena;

class CMotionTemplate {
public:
    enum Kind : int32_t { kClip = 0, kSpeedSet = 1, kDynamic = 2, kBlend = 3 };

    CMotionTemplate() = default;
    CMotionTemplate(const CMotionTemplate&) = default;
    CMotionTemplate& operator=(const CMotionTemplate&) = delete;

    // The instance that plays this template for one character in one mirror
    // form; null where the kind needs a motion state (or a step-sequence
    // state) and none is given. The track stands for the character's motion
    // record: its wanted speed picks a speed set's first segment.
    virtual CMotion* CreateInstance(CMotionState* state, const CMotionTrack* track, bool mirrored) = 0;  // 1
    virtual ~CMotionTemplate() = default;                                                                // 2
    virtual int32_t GetKind() const = 0;                                                                 // 3
    virtual void Clear() {}                                                                              // 4

    // The motion's turn: start - end, wrapped.
    float GetTurnAngle() const { return WrapAngle(startDirection - endDirection); }

    float startDirection = 0.0f;
    float endDirection = 0.0f;
    const char* name = nullptr;
};

class CClipTemplate : public CMotionTemplate {
public:
    CMotion* CreateInstance(CMotionState* state, const CMotionTrack* track, bool mirrored) override;
    int32_t GetKind() const override { return kClip; }
    virtual float GetValueB() const { return exitVelocity.angle; }   // 5
    virtual float GetValueA() const { return exitVelocity.length; }  // 6

    void SetAnimation(IAL0_Animation* a) { animation = a; }
    IAL0_Animation* GetAnimation() const { return animation; }
    void SetDuration(float d) { duration = d; }
    float GetDuration() const { return duration; }
    void SetBlendOutTime(float t) { blendOutTime = t; }
    float GetBlendOutTime() const { return blendOutTime; }
    // Value A and value B: the exit speed and heading.
    void SetValues(float a, float b) { exitVelocity = MotionVector(kUnsetFloat, kUnsetFloat, a, b); }
    void SetEndValue(float v) { endValue = v; }
    float GetEndValue() const { return endValue; }
    void SetFacingTurn(float t) { facingTurn = t; }
    float GetFacingTurn() const { return facingTurn; }
    void SetLooping(int16_t phase) { looping = phase; }
    int16_t GetLooping() const { return looping; }
    int32_t IsNotLooping() const { return looping == 0 ? 1 : 0; }

    MotionVector rootDisplacement{0.0f, 0.0f, 0.0f, 0.0f};
    MotionVector exitVelocity{kUnsetFloat, kUnsetFloat, 0.0f, 0.0f};
    IAL0_Animation* animation = nullptr;
    float blendOutTime = 0.0f;
    float duration = 0.0f;
    float endValue = 0.0f;
    float facingTurn = 0.0f;
    int16_t looping = 0;
};

// A clip played at the speed a plan asks for; its authored speed is the
// clip's end value.
class CDynamicTemplate : public CClipTemplate {
public:
    CMotion* CreateInstance(CMotionState* state, const CMotionTrack* track, bool mirrored) override;
    int32_t GetKind() const override { return kDynamic; }
    // The entry reader's numbers: the phase, the distance one pass covers,
    // the authored speed (also the end value) and the speed range.
    virtual void SetDynamicValues(int32_t phase, float stride, float speed, float low, float high);  // 7
    virtual void Unused8() {}                                                                        // 8

    float GetAuthoredSpeed() const { return endValue; }
    float GetSpeedLow() const { return speedLow; }
    float GetSpeedHigh() const { return speedHigh; }

    float durationCopy = 0.0f;
    float stride = 0.0f;
    float speed = 0.0f;
    float speedLow = 0.0f;
    float speedHigh = 0.0f;
    int32_t dynamicPhase = 0;
};

// Templates with members.
class CMultiTemplate : public CMotionTemplate {
public:
    // Takes the member array (n references) from the arena.
    virtual void Allocate(MotionArena& arena, int32_t n);  // 5
    virtual void Finish() {}                               // 6
    void Clear() override { members = nullptr; }

    CMotionTemplate* GetMember(int32_t i) const { return members[i]; }
    int32_t GetCount() const { return count; }

    CMotionTemplate** members = nullptr;
    int32_t count = 0;
};

// Locomotion cycles blended by speed, speeds ascending.
class CSpeedSetTemplate : public CMultiTemplate {
public:
    // The speed-set instance has five member slots.
    static constexpr int32_t kMaxMembers = 5;

    CMotion* CreateInstance(CMotionState* state, const CMotionTrack* track, bool mirrored) override;
    int32_t GetKind() const override { return kSpeedSet; }
    // Also takes the six per-member arrays; more than five members stops the
    // program.
    void Allocate(MotionArena& arena, int32_t n) override;
    // The line a d + b s = 1 through each adjacent pair's (duration, stride).
    void Finish() override;

    // Member i: its clip, an integer and the distance one cycle covers.
    void SetMember(int32_t i, CClipTemplate* clip, int32_t value, float memberStride);
    // -1 below the first speed, i for speed[i] <= r < speed[i + 1], count - 1
    // above the last (r the speed over the body scale).
    int32_t FindSegment(float speed, float bodyScale) const;
    // The weight of member i + 1 at which the blended stride over the blended
    // duration equals r.
    float BlendWeight(int32_t i, float r) const;

    CClipTemplate* GetClip(int32_t i) const { return static_cast<CClipTemplate*>(members[i]); }

    float* cycleDuration = nullptr;
    float* stride = nullptr;
    float* speed = nullptr;
    int32_t* memberValue = nullptr;
    float* lineA = nullptr;
    float* lineB = nullptr;
};

class CBlendTemplate : public CMotionTemplate {
public:
    static constexpr int32_t kMaxChildren = 3;

    CMotion* CreateInstance(CMotionState* state, const CMotionTrack* track, bool mirrored) override;
    int32_t GetKind() const override { return kBlend; }
    virtual CMotionTemplate* GetChild(int32_t i) const { return children[i]; }  // 5

    // A child beyond the third stops the program.
    void SetChild(int32_t i, CMotionTemplate* child, uint8_t flag);
    void SetChildCount(int32_t n);
    uint8_t GetChildFlag(int32_t i) const { return childFlags[i]; }
    int32_t GetChildCount() const { return childCount; }
    // The speeds the children cover together.
    void UpdateRange();

    CMotionTemplate* children[kMaxChildren] = {};
    uint8_t childFlags[kMaxChildren] = {};
    float blendValues[kMaxChildren] = {};
    int32_t blendParam = 69;
    float rangeLow = kUnsetFloat;
    float rangeHigh = -1.0f;
    int32_t childCount = 2;
};

}  // namespace MotionUnit
