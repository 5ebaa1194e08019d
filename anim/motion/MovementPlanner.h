#pragma once
// The movement planner (plan types 5 and 12): carries a character to a
// target, or lets him stand, turn and face, with a speed and optionally an
// arrival time. It builds a step-sequence state that steers the character
// and blends the locomotion animations by speed and heading, puts a turn in
// front when a runner must turn sharply, waits when he would arrive early,
// and queues it in the plan's start record. It also holds two operations
// every planner uses: the direct-approach test and the timed wait.
#include <cstdint>

namespace MotionUnit {

class CMotionState;
class CMotionStateList;
class CMotionTrack;
class CServerSidePlan;
struct SMotionRecord;

// Arrival kinds (option flags of the step-sequence state).
enum ArrivalKind : uint32_t {
    kArrivalNone = 0,
    kArrivalTimed = 8,       // parameter 40
    kArrivalTimedFit = 24,   // parameter 40 with parameter 48 = 1
    kArrivalEarliest = 128,  // parameter 41
};
// A wait no longer than this is not worth starting (1/12 s).
constexpr float kShortestWait = 1.0f / 12.0f;
// Within this distance of the hand-over point a character acts in place.
constexpr float kInPlaceDistance = 0.6f;
// A runner above this fraction of his top speed checks for sharp turns.
constexpr float kSharpTurnSpeedFraction = 0.7f;
// A turn beyond this needs a turn entry first (117 degrees).
constexpr float kSharpTurnAngle = 2.042035f;
// In-place movement of motion id 18 (the wall) cruises at this fraction of
// parameter 28's length.
constexpr float kWallStepFraction = 0.5f;

// The arrival kind of the plan and its arrival time (-1 when none).
uint32_t GetArrivalKind(const CServerSidePlan& plan, float& time);
// The speed to arrive with, into the target record's velocity (its heading
// left as it is), with its flag bits added to `flags`.
void SetUpArrivalSpeed(const CServerSidePlan& plan, SMotionRecord& target, uint32_t& flags);

// The movement planner; answers 1 in every case.
int32_t PlanMovement(CServerSidePlan* plan, CMotionTrack* track, SMotionRecord& handOver, CServerSidePlan* current);
// A step-sequence state in place, queued in the plan's start record.
int32_t ComposeMovement(CServerSidePlan* plan, CMotionTrack* track, uint32_t flags, SMotionRecord& target,
                        SMotionRecord& handOver, uint32_t modeBits, float time);
// The direct-approach test: the target lies within 0.6 m of the hand-over
// point (and is snapped to it when the character stands).
bool CanActInPlace(const CServerSidePlan& plan, const SMotionRecord& handOver, SMotionRecord& action,
                   CMotionState* actionState);
// Queues a standing motion for `time` seconds into `states` (the plan's
// start record when null). Answers 1.
int32_t StartTimedWait(CServerSidePlan* plan, CMotionStateList* states, CMotionTrack* track,
                       SMotionRecord& handOver, float time);
// The movement request dispatch: builds the locomotion blend into the plan's
// blend record. Answers the count of blend entries (0 when no request could
// be built).
int32_t BuildMovementBlend(CServerSidePlan* plan, SMotionRecord& handOver, SMotionRecord& target,
                           CMotionTrack* track, uint32_t flags);
// The run blend, with a turn entry from "ACTION_MOVE_TURN" in front when a
// turn beyond 2.042035 rad is needed.
int32_t BuildRunBlend(CServerSidePlan* plan, SMotionRecord& handOver, SMotionRecord& target, CMotionTrack* track,
                      uint32_t flags);
// The face-while-moving blend: the dispatch form faces along the hand-over
// velocity, the given-facing form along `facing` (radians).
int32_t BuildFaceWhileMovingBlend(CServerSidePlan* plan, SMotionRecord& handOver, SMotionRecord& target,
                                  CMotionTrack* track, uint32_t flags, bool givenFacing, float facing);

// Whether a turn from heading to target heading needs a turn entry, for a
// character at speed `speed` of top speed `top` whose animation is `name`
// (null: none).
bool NeedsTurnEntry(float speed, float top, float heading, float targetHeading, const char* name);

}  // namespace MotionUnit
