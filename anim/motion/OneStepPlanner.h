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
struct MotionVector;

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

// The request's arc flag: bit 8 of its first planner word (bit 0 is the
// reach byte of the travel estimators). Set, the approach is an arc through
// the work record's offsets (x, y) and angle instead of a straight run.
constexpr int32_t kArcApproachBit = 0x100;
bool IsArcApproach(const CParamIdList& request);
void SetArcApproach(CParamIdList& request, bool arc);

// A keeper's dive whose clip brings its contact later than the ball comes
// is played faster, at most this much: the ball of a penalty or a shot from
// close in reaches him before any of the disc's dives would get there at
// their own pace, and he could never save it.
constexpr float kMostSaveRate = 1.5f;

// Whether the character's run from `from` (his hand-over) at top speed with
// his profile's acceleration (no turn) brings him within `reach` of the
// contact point `target` (x, y, z, 1) by `contactTime` (seconds from now),
// give or take a tenth of a second for the contact motion's homing. True
// when the ball lies within 1 m of the point: a ball at rest, or one
// arriving now, is no meeting to miss.
bool RunsToContactInTime(CServerSidePlan& plan, const MotionVector& from, const float target[4], float contactTime,
                         float reach);
// 1 on success, 0 when the timing cannot be met, the run cannot reach a
// timed contact of a ball that is still to come, or the approach fails.
int32_t PlanOneStepAction(CServerSidePlan* plan, CMotionTrack* track, SMotionRecord& handOver);
// Parameter 25 when present; else an impact entry's contact point placed from
// the hand-over state. out is (x, y, z, 1); false when neither.
bool GetActionTargetPoint(CServerSidePlan* plan, CParamIdList* request, const SMotionRecord& handOver, float out[4]);
int32_t StartApproachAndAction(CServerSidePlan* plan, const float target[4], CServerSidePlan* current,
                               CMotionTrack* track, CMotionState* actionState, SMotionRecord& handOver,
                               SMotionRecord& action, uint32_t options, float speed, float contactTime,
                               CParamIdList* request, bool impact);
// Only for a stepped plan (parameter 52 = 1) with a contact time (parameter
// 40 above 0); true at once otherwise. Fits the action's playback rate
// (0.78 to 1.3) so that the approach and the action meet parameter 40, moves
// the contact time by the frames gained or lost and, when `approachSpeed` is
// given, writes the speed the approach needs into it (untouched without time
// for the fit). False when the contact time ends below -0.001.
bool FitContactTiming(CServerSidePlan* plan, SMotionRecord& action, float& contactTime, const float target[4],
                      CServerSidePlan* current, CParamIdList* request, CMotionState* actionState,
                      float* approachSpeed = nullptr);
void QueueActionState(CServerSidePlan* plan, bool impact, CParamIdList* request, CMotionState* actionState,
                      SMotionRecord& action, const float target[4]);

}  // namespace MotionUnit
