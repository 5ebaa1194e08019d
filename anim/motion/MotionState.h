#pragma once
// Motion states: the links of the queue a character's motion track plays.
// A state says how long the character stays in one motion, which animation
// request starts that motion, with which tuning profile, and how the motion
// record moves each frame while the state is current. The root-motion state
// moves the character by the running animation's own root displacement and,
// for impact selections, bends it so that the contact point meets its target;
// the step-sequence state derives from it and steers instead.
#include <cstdint>

#include "anim/layer/ObjectPool.h"
#include "anim/motion/MotionVector.h"

namespace MotionUnit {

class CMotionTrack;
class CParamIdList;
class CSelectAnim;
class MotionProfile;
struct SMotionRecord;

class CMotionState {
public:
    // Look kinds: a ground point (z, x) read through the look data, the
    // inline look point, a 3-D point read through the look data, none.
    enum LookKind : int32_t { kLookGroundPoint = 0, kLookInline = 1, kLookPoint = 2, kLookNone = 3 };
    // The flag that lets a timed state end by its duration in IsTimeUp.
    static constexpr uint32_t kFlagTimeUpByDuration = 8;

    CMotionState() = default;
    CMotionState(const CMotionState&) = delete;
    CMotionState& operator=(const CMotionState&) = delete;

    // Destroys the chain that follows, unlinks from the one before, releases
    // the request and the profile.
    virtual ~CMotionState();                                                                          // 1
    // The state `stop` replaces this one: every state from here to the one
    // before `stop` lets go of its request and profile, and the link into
    // `stop` is cut.
    virtual void Detach(CMotionState* stop);                                                          // 2
    virtual int32_t SetProfile(MotionProfile* profile);                                               // 3
    virtual bool IsTimeUp(float extraTime);                                                           // 4
    virtual void Begin(CMotionTrack* track);                                                          // 5
    virtual int32_t Predict(float time, MotionVector& position, MotionVector& velocity, float& distance,
                            float& distanceSum) = 0;                                                  // 6
    virtual void FrameUpdate(CSelectAnim* selection) = 0;                                             // 7
    // 1 root-motion state, 2 step-sequence state.
    virtual int32_t GetStateKind() const = 0;                                                         // 8
    virtual bool IsFinished() = 0;                                                                    // 9
    virtual void EndNow() = 0;                                                                        // 10

    // Hooks the step-sequence state fills in: the point it steers to (ground
    // order z, x) while its flag bit 0 is set, and the stop the keep-away step
    // asks for when the character must not walk on into a contact.
    virtual bool GetTargetPoint(MotionVector& out) const {
        (void)out;
        return false;
    }
    virtual void StopForKeepAway() {}

    void SetTimed(int32_t flag) { m_timed = flag; }
    int32_t IsTimed() const { return m_timed; }
    // Takes a reference on the request (when not null); the previous one is
    // released, and with it the selection it started but nobody took.
    void SetRequest(CParamIdList* request);
    // The request restarts its selection with a timed cross-fade when the
    // state becomes current.
    void SetRestartRequest(CParamIdList* request);
    // Lets go of the request (after the track took over its selection).
    void ReleaseRequest();
    // Takes over a step-sequence state's look target when this one has none.
    void CopyLookTarget(const CMotionState& other);
    // The point to look at (x, height, z, 1); false for look kind none.
    bool GetLookPoint(float out[4]) const;
    void SetLookInline(float x, float height, float z);
    void SetLookData(int32_t kind, const float* data) { m_lookKind = kind, m_pLookData = data; }

    float GetDuration() const { return m_duration; }
    void SetDuration(float duration) { m_duration = duration; }
    MotionProfile* GetProfile() const { return m_pProfile; }
    // The profile's body scale; 1 without a profile.
    float GetBodyScale() const;
    CMotionState* GetNext() const { return m_pNext; }
    CMotionState* GetPrevious() const { return m_pPrevious; }
    // Links `next` after this state (the old follower is not touched).
    void LinkNext(CMotionState* next);
    // Destroys the chain that follows this state.
    void DestroyFollowers();
    CMotionTrack* GetTrack() const { return m_pTrack; }
    CParamIdList* GetRequest() const { return m_pRequest; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    bool IsDone() const { return m_done != 0; }
    int32_t GetLookKind() const { return m_lookKind; }
    const float* GetContactTarget() const { return m_contactTarget; }
    void SetContactTarget(float x, float height, float z) {
        m_contactTarget[0] = x, m_contactTarget[1] = height, m_contactTarget[2] = z, m_contactTarget[3] = 1.0f;
    }

protected:
    // The track's state time; 0 before the state began.
    float StateTime() const;

    float m_duration = 0.0f;
    MotionProfile* m_pProfile = nullptr;
    CMotionState* m_pNext = nullptr;
    CMotionState* m_pPrevious = nullptr;
    CMotionTrack* m_pTrack = nullptr;
    CParamIdList* m_pRequest = nullptr;
    uint32_t m_flags = 1;
    int32_t m_timed = 1;
    int32_t m_done = 0;
    int32_t m_word = 0;
    float m_contactTarget[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_word2 = 0;
    int32_t m_lookKind = kLookNone;
    const float* m_pLookData = nullptr;
    float m_lookPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

class CRootMotionState : public CMotionState, public AL0_Pooled<CRootMotionState> {
public:
    static constexpr const char* kPoolName = "MotionUnit::CRootMotionState";
    static constexpr uint32_t kPoolRequest = 75;
    using AL0_Pooled<CRootMotionState>::operator new;
    using AL0_Pooled<CRootMotionState>::operator delete;

    // Step modes: the running selection's step; while cross-fading, the
    // outgoing selection's step alone; the steps mixed by the fade weights.
    enum StepMode : int32_t { kStepCurrent = 0, kStepOutgoing = 1, kStepMixed = 2 };

    // A new state from the pool.
    static CRootMotionState* Create() { return new CRootMotionState; }

    int32_t Predict(float time, MotionVector& position, MotionVector& velocity, float& distance,
                    float& distanceSum) override;
    void FrameUpdate(CSelectAnim* selection) override;
    int32_t GetStateKind() const override { return 1; }
    bool IsFinished() override;
    void EndNow() override;
    // A timed state ends at its clip's blend-out point (whole frames, state
    // time), whatever its duration says: false when the state is not timed
    // or the track runs no clip.
    bool ClipExitTime(float& time) const;
    // Moves the record by the selection's step (or towards the contact
    // target); its velocity becomes the move times the frame rate.
    virtual int32_t MoveCharacter(CSelectAnim* selection, SMotionRecord& record, float timeLeft);  // 11

    // While an impact selection with contact timing plays near its contact:
    // the fraction towards the reference height and that height.
    bool GetContactTiming(float& fraction, float& height) const;

    // The step of a selection by the step mode (ground order z, x).
    static void TakeStep(const CSelectAnim* selection, int32_t stepMode, float& a, float& b);

    uint8_t contactPlacement = 0;
    uint8_t secondFlag = 0;
    // The action is played on his feet: its homing keeps to his top speed
    // (a keeper's dive flies further than he runs).
    uint8_t onFoot = 0;
    int32_t stepMode = kStepCurrent;

private:
    // However far behind his homing is, a player on his feet covers no more
    // than the profile's top speed in a frame: a contact too far for the time
    // left is run towards at that speed, and met late or missed.
    void KeepToTopSpeed(float p0x, float p0y, MotionVector& position) const;
};

}  // namespace MotionUnit
