#pragma once
// The one-step action planner (categories 0 and 5): the action chosen by the
// reach check is fitted to its contact point and time by up to three steps:
// a timed wait, a step-sequence approach (direct or along an arc) and the
// action itself.
#include <cstdint>

namespace MotionUnit {

class CMotionState;
class CMotionTrack;
class CParamIdList;
class CServerSidePlan;
struct SMotionRecord;

// Option flags of the action record.
enum OneStepOption : uint32_t {
    kOptionArrive = 1,
    kOptionFace = 4,
    kOptionTimed = 8,
    kOptionFitTiming = 0x10,
    kOptionTackleAvoid = 0x20,
    kOptionStepped = 0x40,
    kOptionEarliest = 0x80,
};

// 1 on success, 0 when the timing cannot be met or the approach fails.
int32_t PlanOneStepAction(CServerSidePlan* plan, CMotionTrack* track, SMotionRecord& handOver);
// Parameter 25 when present; else an impact entry's contact point placed from
// the hand-over state. out is (x, y, z, 1); false when neither.
bool GetActionTargetPoint(CServerSidePlan* plan, CParamIdList* request, const SMotionRecord& handOver, float out[4]);
int32_t StartApproachAndAction(CServerSidePlan* plan, const float target[4], CServerSidePlan* current,
                               CMotionTrack* track, CMotionState* actionState, SMotionRecord& handOver,
                               SMotionRecord& action, uint32_t options, float speed, float contactTime,
                               CParamIdList* request, bool impact);
bool FitContactTiming(CServerSidePlan* plan, SMotionRecord& action, float& contactTime, const float target[4],
                      CServerSidePlan* current, CParamIdList* request, CMotionState* actionState);
void QueueActionState(CServerSidePlan* plan, bool impact, CParamIdList* request, CMotionState* actionState,
                      SMotionRecord& action, const float target[4]);

}  // namespace MotionUnit
