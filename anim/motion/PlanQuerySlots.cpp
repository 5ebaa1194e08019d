// The plan's own query slots: each wraps the plan in its query view for the
// call and answers with the motion queries.
#include "anim/motion/PlanQueries.h"
#include "anim/motion/ServerSidePlan.h"
#include "anim/motion/ServerSidePlanQueries.h"

namespace MotionUnit {

int32_t CServerSidePlan::GetMotionValue(int32_t id, float& out, int32_t argument, float time) {
    (void)argument;  // no motion value reads it
    CServerSidePlanQuery view(*this);
    return MotionUnit::GetMotionValue(view, id, out, time);
}

int32_t CServerSidePlan::QueryMotionInfo(int32_t kind, SMotionInfo& out, const SMotionInfoArg& arg) {
    CServerSidePlanQuery view(*this);
    return MotionUnit::QueryMotionInfo(view, kind, out, arg);
}

int32_t CServerSidePlan::GetContactWindow(int32_t argument) {
    CServerSidePlanQuery view(*this);
    return MotionUnit::GetContactWindow(view, argument);
}

int32_t CServerSidePlan::GetStrikeFoot() {
    CServerSidePlanQuery view(*this);
    return MotionUnit::GetStrikeFoot(view);
}

}  // namespace MotionUnit
