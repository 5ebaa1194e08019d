/*
 * Starts a plan's chosen animation at a given position instead of handing over from a running
 * motion. It makes up a motionless hand-over record there, builds a strike or one-off request from
 * it, selects an entry and queues a root motion state on the plan.
 */
#include "anim/motion/PlacementPlanner.h"

#include "anim/motion/AnimationRequest.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/ServerSidePlanQueries.h"
#include "anim/motion/RequestBuilders.h"
#include "anim/motion/ServerSidePlan.h"

namespace MotionUnit {

int32_t PlanPlacement(CServerSidePlan* plan) {
    const int32_t type = plan->GetType();
    if (type != 0 && type != 1 && type != kPlanOneOffMotion) return 0;
    CRootMotionState* state = CRootMotionState::Create();
    state->stepMode = CRootMotionState::kStepMixed;
    // A zero hand-over state at the placement position.
    SMotionRecord h;
    const float* at = plan->Params().vectors[kParamPlacement - 25];
    // Motion vectors hold world z as x and world x as y, hence the swapped components.
    h.position = MotionVector::Cartesian(at[2], at[0]);
    h.position.UpdatePolar();
    h.velocity = MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
    h.facing = MotionVector(0.0f, 1.0f, 1.0f, 0.0f);
    CServerSidePlanQuery view(*plan);
    CParamIdList* r = type == kPlanOneOffMotion ? BuildOneOffRequest(view, h) : BuildStrikeRequest(view, h);
    if (r == nullptr) {
        delete state;
        return 0;
    }
    CParamIdList*& slot = plan->workRequests[plan->workIndex & 1];
    if (slot != nullptr) slot->Release();
    slot = r;
    r->AddReference();
    r->ComputeTargetsFromMotion(h);
    r->RefreshTargets();
    r->SelectFromGroup(1);
    if (r->selectedEntry == nullptr) {
        // The state is not in any list yet, so it is deleted here; the request stays with its work
        // slot.
        delete state;
        return 0;
    }
    if (type == kPlanOneOffMotion) state->secondFlag = 0;
    state->SetRestartRequest(r);
    state->SetProfile(plan->profile);
    plan->startRecord.AppendState(state);
    return 0;
}

}  // namespace MotionUnit
