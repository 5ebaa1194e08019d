#pragma once
// Motion instances: one motion template played for one character in one
// mirror form. An instance owns the animation cards that make the pose,
// keeps the motion's phase (0 to 1 for one pass), advances it each frame at
// the rate the wanted speed requires and answers the track's and the
// selection's queries. Clip, dynamic and speed-set instances come from their
// pools (made with the plan manager); blends from the general heap.
#include <cstdint>

#include "anim/layer/ObjectPool.h"

class IAL0_FrameCard;
class IAL0_BlendCard;
class AL0_QuatAnimationCard;

namespace MotionUnit {

class CMotionTemplate;
class CClipTemplate;
class CDynamicTemplate;
class CSpeedSetTemplate;
class CBlendTemplate;
class CMotionTrack;

class CMotion {
public:
    CMotion() = default;
    CMotion(const CMotion&) = delete;
    CMotion& operator=(const CMotion&) = delete;

    virtual ~CMotion() = default;                                     // 1
    virtual void SetTrack(CMotionTrack* track) { m_pTrack = track; }  // 2
    virtual float GetPhase() const = 0;                               // 3
    virtual void SetPhase(float phase) = 0;                           // 5
    // The ground displacement of the last update (order z, x), metres.
    virtual void GetStep(float& a, float& b) const = 0;                     // 6
    virtual void Bind(CMotionTemplate* motionTemplate, bool mirrored) = 0;  // 7
    virtual void Update(float dt) = 0;                                      // 8
    virtual float GetCycleLength() const = 0;                               // 9
    virtual float GetMotionDuration() const = 0;                            // 10
    // The facing turn, negated when mirrored.
    virtual float GetTurn() const = 0;            // 11
    virtual float GetMirroredValueB() const = 0;  // 12
    virtual float GetScaledValueA() const = 0;    // 13
    // The card to evaluate this frame (a blend is wired and weighted first).
    virtual IAL0_FrameCard* AcquireCard() = 0;    // 14
    virtual IAL0_FrameCard* GetCard() const = 0;  // 15
    // The card to evaluate this frame, turned about the vertical axis by
    // angle (the heading the clip's own root motion starts from).
    IAL0_FrameCard* SetCardYawOffset(float angle);

    // How far the phase moves in dt at the track's wanted speed (the rate a
    // blend mixes).
    virtual float PhaseRate(float dt) const = 0;

    CMotionTrack* GetTrack() const { return m_pTrack; }
    bool IsMirrored() const { return m_mirrored != 0; }

protected:
    float WantedSpeed() const;
    float BodyScale() const;

    CMotionTrack* m_pTrack = nullptr;
    uint8_t m_mirrored = 0;
};

class CClipMotion : public CMotion, public AL0_Pooled<CClipMotion> {
public:
    static constexpr const char* kPoolName = "MotionUnit::CClipMotion";
    static constexpr uint32_t kPoolRequest = 250;
    using AL0_Pooled<CClipMotion>::operator new;
    using AL0_Pooled<CClipMotion>::operator delete;

    ~CClipMotion() override;
    float GetPhase() const override { return m_phase; }
    void SetPhase(float phase) override;
    void GetStep(float& a, float& b) const override;
    void Bind(CMotionTemplate* motionTemplate, bool mirrored) override;
    void Update(float dt) override;
    float GetCycleLength() const override;
    float GetMotionDuration() const override;
    float GetTurn() const override;
    float GetMirroredValueB() const override;
    float GetScaledValueA() const override;
    IAL0_FrameCard* AcquireCard() override;
    IAL0_FrameCard* GetCard() const override;
    float PhaseRate(float dt) const override;

    const CClipTemplate* GetTemplate() const { return m_pTemplate; }
    AL0_QuatAnimationCard* GetClipCard() const { return m_pCard; }
    float rootZ() const { return m_root[0]; }
    float rootX() const { return m_root[1]; }

    float playbackRate = 1.0f;
    float cycleScale = 1.0f;

protected:
    // The card at the given time (ms), the root re-read there.
    void SetCardTime(float timeMs);
    // Samples the card's root at its time: the step since the last sample.
    void ReadRoot(bool keepStep);

    CClipTemplate* m_pTemplate = nullptr;
    float m_phase = 0.0f;
    AL0_QuatAnimationCard* m_pCard = nullptr;
    float m_step[2] = {0.0f, 0.0f};
    float m_root[2] = {0.0f, 0.0f};
};

// Where a clip's root stands at a time (seconds) in its own frame, in the
// given form and unscaled: the ground (z, x), and when asked the way it heads
// (radians). False when the clip has no animation (the root then counts as
// the origin, heading 0).
bool ClipRootAt(const CClipTemplate& clip, bool mirrored, float seconds, float& z, float& x,
                float* heading = nullptr);

// A dynamic-move clip played at the wanted speed: time runs at the wanted
// over the authored speed, and the character moves as the track says.
class CDynamicMotion : public CClipMotion, public AL0_Pooled<CDynamicMotion> {
public:
    static constexpr const char* kPoolName = "MotionUnit::CDynamicMotion";
    static constexpr uint32_t kPoolRequest = 2;
    using AL0_Pooled<CDynamicMotion>::operator new;
    using AL0_Pooled<CDynamicMotion>::operator delete;
    using AL0_Pooled<CDynamicMotion>::CreatePool;
    using AL0_Pooled<CDynamicMotion>::DestroyPool;
    using AL0_Pooled<CDynamicMotion>::g_Pool;

    void Update(float dt) override;
    void GetStep(float& a, float& b) const override;
    float PhaseRate(float dt) const override;

    float dynamicScale = 1.0f;

private:
    // Wanted over authored speed (1 when the clip has no authored speed).
    float SpeedRatio() const;
};

class CSpeedSetMotion : public CMotion, public AL0_Pooled<CSpeedSetMotion> {
public:
    static constexpr const char* kPoolName = "MotionUnit::CSpeedSetMotion";
    static constexpr uint32_t kPoolRequest = 60;
    static constexpr int32_t kMaxMembers = 5;
    using AL0_Pooled<CSpeedSetMotion>::operator new;
    using AL0_Pooled<CSpeedSetMotion>::operator delete;

    ~CSpeedSetMotion() override;
    void SetTrack(CMotionTrack* track) override;
    float GetPhase() const override { return m_phase; }
    void SetPhase(float phase) override;
    void GetStep(float& a, float& b) const override;
    void Bind(CMotionTemplate* motionTemplate, bool mirrored) override;
    void Update(float dt) override;
    float GetCycleLength() const override;
    float GetMotionDuration() const override;
    float GetTurn() const override;
    float GetMirroredValueB() const override;
    float GetScaledValueA() const override;
    IAL0_FrameCard* AcquireCard() override;
    IAL0_FrameCard* GetCard() const override;
    float PhaseRate(float dt) const override;
    // The segment and the upper member's weight for speed v.
    virtual void UpdateSegment(const CMotionTrack* track, float v);  // 16

    int32_t GetSegment() const { return m_segment; }
    void SetSegment(int32_t segment) { m_segment = segment; }
    float GetWeight() const { return m_record[2]; }
    CClipMotion* GetMember(int32_t i) const { return m_members[i]; }
    const CSpeedSetTemplate* GetTemplate() const { return m_pTemplate; }

private:
    bool Blended() const;
    // The member played alone outside the blended segments.
    CClipMotion* SingleMember() const;

    CSpeedSetTemplate* m_pTemplate = nullptr;
    CClipMotion* m_members[kMaxMembers] = {};
    float m_record[3] = {0.0f, 0.0f, 0.5f};
    float m_phase = 0.0f;
    IAL0_BlendCard* m_pBlendCard = nullptr;
    int32_t m_segment = 0;
};

// Two (or three) children mixed by a weight; children index and index + 1
// are in use.
class CBlendMotion : public CMotion {
public:
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    ~CBlendMotion() override;
    void SetTrack(CMotionTrack* track) override;
    float GetPhase() const override { return m_record[1]; }
    void SetPhase(float phase) override;
    void GetStep(float& a, float& b) const override;
    void Bind(CMotionTemplate* motionTemplate, bool mirrored) override;
    void Update(float dt) override;
    float GetCycleLength() const override;
    float GetMotionDuration() const override;
    float GetTurn() const override;
    float GetMirroredValueB() const override;
    float GetScaledValueA() const override;
    IAL0_FrameCard* AcquireCard() override;
    IAL0_FrameCard* GetCard() const override;
    float PhaseRate(float dt) const override;

    void SetBlendWeight(float w) { m_record[2] = w; }
    float GetBlendWeight() const { return m_record[2]; }
    // Children i and i + 1 play; an index past the last pair takes the last.
    void SetChildIndex(int32_t i) {
        const int32_t last = m_childCount >= 2 ? m_childCount - 2 : 0;
        m_childIndex = i < 0 ? 0 : i > last ? last : i;
    }
    int32_t GetChildIndex() const { return m_childIndex; }
    CMotion* GetChild(int32_t i) const { return m_children[i]; }

private:
    CMotion* First() const { return m_children[m_childIndex]; }
    CMotion* Second() const { return m_children[m_childIndex + 1]; }

    CBlendTemplate* m_pTemplate = nullptr;
    float m_record[3] = {0.0f, 0.0f, 0.5f};
    CMotion* m_children[3] = {};
    int32_t m_childCount = 0;
    IAL0_BlendCard* m_pBlendCard = nullptr;
    int32_t m_childIndex = 0;
};

}  // namespace MotionUnit
