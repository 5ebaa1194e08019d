#pragma once
// The step-sequence motion state: a motion state that steers its character
// with the speed and steering controller instead of moving it by the
// animation's root, and that carries up to three steps. Each step names the
// animation request to play once it ends and its end condition (a time, a
// speed, the end of a clip, a turn that cannot be made); one state can so
// run, slow down and hand over to the next motion at the right moment. A
// running state is diverted in place when the plan re-steers.
#include <cstdint>

#include "anim/layer/ObjectPool.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/SteeringController.h"

namespace MotionUnit {

class CMotionTemplate;

// Three vectors handed to the set-ups: the target record (end velocity,
// target point, a third vector) and the limit record (its second, first and
// third vectors become the steering's limit vectors).
struct SteeringVectors {
    MotionVector first;
    MotionVector second;
    MotionVector third;
};
// A motion record's velocity, position and facing, in that order.
SteeringVectors SteeringVectorsOf(const SMotionRecord& r);

class StepSequenceState : public CRootMotionState, public AL0_Pooled<StepSequenceState> {
public:
    static constexpr const char* kPoolName = "StepSequenceState";
    static constexpr uint32_t kPoolRequest = 75;
    using AL0_Pooled<StepSequenceState>::operator new;
    using AL0_Pooled<StepSequenceState>::operator delete;
    using AL0_Pooled<StepSequenceState>::CreatePool;
    using AL0_Pooled<StepSequenceState>::DestroyPool;
    using AL0_Pooled<StepSequenceState>::g_Pool;

    // Hand-over flags.
    enum HandOver : uint32_t {
        kSlowTimed = 0x01,     // slower than the minimum speed with a timed arrival
        kTooFast = 0x04,       // too fast for the running motion, or about to move
        kMarked = 0x10,        // option bit 1
        kMayHandOver = 0x40,   // a clip at its blend-out, a duration-limited state, no selection
        kTooSlow = 0x80,       // slower than the running motion's lowest speed
        kSpeedRefused = 0x100  // the request's speed check said no
    };
    // Mode bits: the speed clamps of the steering update.
    enum ModeBit : uint32_t { kModeNoCap = 1, kModeStepCap = 2 };

    // A constructed state from the pool: step mode 2, empty steps, every
    // flag 0, no diversion.
    static StepSequenceState* Create();
    static void Release(StepSequenceState* state);

    StepSequenceState();
    // Drops the step requests.
    ~StepSequenceState() override;

    void Begin(CMotionTrack* track) override;                                      // 5
    // Runs the steering on copies: the real motion record does not move.
    int32_t Predict(float time, MotionVector& position, MotionVector& velocity, float& distance,
                    float& distanceSum) override;                                  // 6
    int32_t GetStateKind() const override { return 2; }                            // 8
    bool IsFinished() override;                                                    // 9
    void EndNow() override;                                                        // 10
    int32_t MoveCharacter(CSelectAnim* selection, SMotionRecord& record, float timeLeft) override;  // 11
    bool GetTargetPoint(MotionVector& out) const override;
    void StopForKeepAway() override { stopFlag = 1; }

    // Steering towards a target (12) or along an arc aimed at a contact (13);
    // time is read with option bit 3 (duration) and bit 7 (earliest finish).
    int32_t SetupTarget(uint32_t flags, const SteeringVectors& limits, const float* time,
                        const SteeringVectors& targets, float cruiseSpeed, float alignTolerance);
    int32_t SetupArc(uint32_t flags, const SteeringVectors& limits, const float* time, SteeringVectors targets,
                     float offsetX, float offsetY, float angle, float cruiseSpeed, float alignTolerance);
    // The frame's update (14): diversion, aim, the current step's request,
    // then the clip, fixed-time or steering update and the move.
    int32_t Update(CSelectAnim* selection, SMotionRecord& motion, SteeringRecord& record, float timeLeft);
    // The aim and target update, a clip's blend-out restart, then the root move.
    int32_t UpdateAndEnd(CSelectAnim* selection, SMotionRecord& motion, SteeringRecord& record, float timeLeft);

    // Stores the option flags and chooses the four operations.
    void SetFlags(uint32_t flags);
    void InitSteps();
    // Adds a step (false when three are there); the state takes a reference
    // on its request.
    bool AddStep(const MotionStep& step);
    void StartStep();
    // Marks the current step ended when its condition holds.
    void StepEnded();
    void AdvanceStep(CSelectAnim* selection);
    void TryHandOver(CSelectAnim* selection);
    // The plan manager's per-frame call for a current step-sequence state:
    // StepEnded, AdvanceStep and, unless skipped, TryHandOver, on the
    // running selection.
    void RunStepMachine();
    // The AI's push of the sequence (the plan's slots 14 and 15): the current
    // step ends now when `force` is set, else when its own condition holds;
    // an ended step moves the sequence on. 0 nothing moved (no step, or it
    // has not ended), 1 the next step started, 2 the ended step was the last:
    // the sequence is then over (EndSequence).
    int32_t AdvanceSequence(bool force);
    // The end marker 128 and no current step any more: no step runs, starts
    // or hands over, and the state reports itself finished.
    void EndSequence();
    bool ArrivalTest(float& headingError);
    // The stand a timed arrival plays when he arrives before his time: once
    // he has slowed to the running motion's lowest speed at the point, the
    // stand takes over and he waits there (the running motion could not go
    // slower, so he ran on past the point). The state keeps a reference.
    void SetWaitRequest(CParamIdList* request);
    bool IsWaiting() const { return m_waiting != 0; }
    // With plan type 6 the steps' maximum speed caps.
    void MarkTimedPlan(int32_t planType) {
        if (planType == 6) modeBits |= kModeNoCap | kModeStepCap;
    }

    // The re-steer's diversion: the velocity is saved (unless a diversion
    // already runs), the motion record takes the new one and the state goes
    // straight on until the time (seconds from now; below 0 none) is up or
    // the point is passed.
    void Divert(float time, const MotionVector& point, const MotionVector& newVelocity);
    void EndDiversion();

    // The steering update for speed sets, dynamic moves and blends.
    void SteerUpdate(CSelectAnim* selection, SMotionRecord& motion, SteeringRecord& record, MotionStep& step);
    // The same under option bit 6: heading step, fixed speed.
    void FixedTimeUpdate(SteeringRecord& record, MotionStep& step);
    // Moves the target point with the contact target while the aim flag is set.
    void RefreshAimTarget(SteeringRecord& record);
    // While diverted, bends a velocity away from the contact character round
    // him; otherwise out = v.
    void KeepNearContact(MotionVector& out, const MotionVector& v, const MotionVector& position) const;

    SteeringRecord& Steering() { return m_steer; }
    const SteeringRecord& Steering() const { return m_steer; }
    const SteeringOperations& Operations() const { return m_ops; }

    uint32_t modeBits = 0;
    float aimValues[2] = {0.0f, 0.0f};
    float aimOffset[2] = {0.0f, 0.0f};
    float aimAngle = 0.0f;
    uint8_t aimFlag = 0;
    uint8_t turnFlag = 0;
    uint8_t stopFlag = 0;
    uint32_t handOver = 0;
    uint32_t previousHandOver = 0;
    // 0 while the sequence runs; kSequenceEnded once the AI advanced it past
    // its last step.
    int32_t endMarker = 0;
    static constexpr int32_t kSequenceEnded = 128;
    float handOverHeading = 0.0f;
    float finishTime = 0.0f;
    float earliestFinish = 0.0f;
    int32_t diversionMode = 0;
    float diversionEnd = 0.0f;
    MotionVector diversionPoint;
    MotionVector diversionVector;
    MotionVector savedVelocity;

private:
    void ClipUpdate(CSelectAnim* selection, SMotionRecord& motion, SteeringRecord& record, float timeLeft,
                    bool solverRan);
    void DiversionUpdate(SMotionRecord& motion, SteeringRecord& record);
    // StartSelected on the track's first slot, switching the slot to what it
    // started or handing the running selection the request.
    void PlayOnFirstSlot(CParamIdList* request);
    // The running motion's lowest speed (clips: the dynamic moves' lowest)
    // times the body scale.
    float LowestSpeed(const CSelectAnim* selection) const;
    // Starts the wait of an early arrival when its moment has come.
    bool StartWaitingIfEarly();
    const CMotionTemplate* RunningTemplate(const CSelectAnim* selection) const;

    SteeringOperations m_ops;
    SteeringRecord m_steer;
    CParamIdList* m_waitRequest = nullptr;
    uint8_t m_waiting = 0;
};

}  // namespace MotionUnit
