#pragma once
// The reach check of preparation (categories 0 and 5): the action's motion
// is chosen once, while the plan is prepared; keeper saves are then turned
// and offset towards the ball, other actions store their contact time or the
// offset of an action without a contact.
#include <cstdint>

namespace MotionUnit {

class CMotionTrack;
class CParamIdList;
class CServerSidePlan;
struct SMotionRecord;

// The category-0 builder of a plan type; types 9 and 13 take a request over
// "ACTION_STAND" without criteria; null for types without one.
CParamIdList* BuildReachRequest(CServerSidePlan* plan, const SMotionRecord& handOver);
// True when a motion of the plan's type can be found.
bool ReachCheck(CServerSidePlan* plan, CMotionTrack* track, SMotionRecord& handOver);
// The save quality the keeper save check leaves in plan parameter 15; a
// save the check cannot turn (its entry has no angle or reach range)
// leaves none, which the keeper reads as a stretched one.
constexpr int32_t kSaveQualityStretched = 1;
constexpr int32_t kSaveQualityClean = 2;
// The keeper save check (type 6).
bool KeeperSaveCheck(CServerSidePlan* plan, CMotionTrack* track, SMotionRecord& handOver);

}  // namespace MotionUnit
