#pragma once
// The contact-action planners (categories 2 and 3: strikes, one-off motions,
// free kicks, reactions, shot blocks, special moves, collisions, incidental
// actions, signals): build the plan type's request, let the selector choose,
// start the chosen entry aligned with the plan's directions on a queued
// root-motion state, with a blended speed change or a preparatory turn in
// front when needed. Also the keeper's pass kept inside his area, the
// blended speed change and the facing point every planner reads.
#include <cstdint>

namespace MotionUnit {

class CMotionState;
class CMotionStateList;
class CMotionTrack;
class CParamIdList;
class CSelectTemplate;
class CServerSidePlan;
struct SMotionRecord;

// Whether the plan type has a request builder of its own; the others take
// the request of the current motion state.
bool HasContactBuilder(int32_t type);
// The request builder of a contact-action or keeper-handling plan type; null
// for the types that take the current motion state's request.
CParamIdList* BuildContactRequest(CServerSidePlan* plan, const SMotionRecord& handOver);

// Categories 2 (mode 0) and 3 (mode 1). 1 on success, 0 when nothing could be
// chosen (what was made is released).
int32_t PlanContactAction(CServerSidePlan* plan, CServerSidePlan* current, CMotionTrack* track,
                          SMotionRecord& handOver, int32_t mode);
// A keeper's pass (type 1, parameter 10 = 4): a step back inside the own area
// when the hand-over point is too near its edge towards halfway, then the
// pass. Answers 1.
int32_t PlanKeeperPassInArea(CServerSidePlan* plan, CMotionTrack* track, SMotionRecord& handOver,
                             CMotionState* actionState, float entrySpeed);
// A step-sequence state changing the speed from the present one to `speed`;
// 1 on success, 0 on failure.
int32_t StartBlendedMove(CServerSidePlan* plan, CMotionStateList* states, CMotionTrack* track,
                         SMotionRecord& handOver, float speed);
// The point a plan faces, by facing mode (parameter 5): the ball for 2, the
// track position of the character in parameter 36 for 0, parameter 32
// otherwise. False when the point cannot be found. out is (x, y, z, 1).
bool GetFacingPoint(const CServerSidePlan& plan, float out[4]);
// Starts the request's selected entry at once for the state (which takes
// the request) and turns it so that the entry's direction parameter
// `param` (negated for a mirrored entry) points along `heading`; the motion
// starts at the hand-over position. False when nothing could be started.
bool StartAligned(CParamIdList* request, CMotionState* state, const SMotionRecord& handOver, int32_t param,
                  float heading);
// Starts the request's selected entry at once for the state (which takes
// the request), its motion turned to carry on from the way the character
// faces at the hand-over; it starts at the hand-over position. False when
// nothing could be started.
bool StartAsHeFaces(CParamIdList* request, CMotionState* state, const SMotionRecord& handOver);
// The side value (parameter 62, mirrored for a mirrored entry) of an entry;
// 0 when it has none.
int32_t EntrySideValue(const CSelectTemplate* entry, bool mirrored);
// The side value of the entry the track plays now: 2 without a track.
int32_t CurrentSideValue(CMotionTrack* track);

}  // namespace MotionUnit
