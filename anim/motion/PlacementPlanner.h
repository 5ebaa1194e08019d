#pragma once
// The placement planner: a plan with a placement position (parameter 26)
// puts its character there when it starts. Strikes (types 0 and 1) and
// one-off motions (type 8) start their chosen entry at the placement
// position; other types build nothing and the character simply stands there.
#include <cstdint>

namespace MotionUnit {

class CServerSidePlan;

// Always 0: the plan's state is set when the manager starts it.
int32_t PlanPlacement(CServerSidePlan* plan);

}  // namespace MotionUnit
