// The plan's motion queries as they stand until the queries land: no plan
// has a motion value, a contact window or a striking foot to report, so the
// AI falls back on its own estimates.
#include "anim/motion/ServerSidePlan.h"

namespace MotionUnit {

int32_t CServerSidePlan::GetMotionValue(int32_t id, float& out, int32_t argument, float time) {
    (void)id, (void)out, (void)argument, (void)time;
    return 0;
}

int32_t CServerSidePlan::GetContactWindow(int32_t argument) {
    (void)argument;
    return 0;
}

int32_t CServerSidePlan::GetStrikeFoot() { return 0; }

}  // namespace MotionUnit
