#pragma once
// The keeper-handling planner (category 4: types 21 and 22): brakes to a
// stop when there is time, waits, then starts the keeper's motion aligned
// against the ball's offset (parameter 30).
#include <cstdint>

namespace MotionUnit {

class CMotionTrack;
class CServerSidePlan;
struct SMotionRecord;

// An entry without parameter 49 (the time to its contact) counts 0.
constexpr float kNoKeeperContactTime = 0.0f;

// 1 on success, 0 when nothing could be chosen.
int32_t PlanKeeperHandling(CServerSidePlan* plan, CServerSidePlan* current, CMotionTrack* track,
                           SMotionRecord& handOver);
// The time to brake to a stop from `speed` with a deceleration limit (a
// negative number; its sign is not relied on), rounded to the nearest whole
// frame; 1e20 (never) when the limit is 0.
float BrakingTime(float speed, float decelerationLimit, float fps);

}  // namespace MotionUnit
