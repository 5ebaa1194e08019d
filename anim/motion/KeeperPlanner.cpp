#include "anim/motion/KeeperPlanner.h"

#include <cmath>

#include "anim/motion/AnimationRequest.h"
#include "anim/motion/ContactPlanner.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/MovementPlanner.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/PlanPreparation.h"
#include "anim/motion/PlanQueries.h"
#include "anim/motion/RequestBuilders.h"
#include "anim/motion/SelectTemplate.h"
#include "anim/motion/ServerSidePlan.h"
#include "anim/motion/SteeringController.h"

namespace MotionUnit {

namespace {

// The entry's time to its contact.
constexpr int32_t kAnimContactTime = 49;
constexpr int32_t kAnimFacing = 7;
// Below this the keeper counts as standing.
constexpr float kStandingSpeed = 0.01f;

float EntryContactTime(const CSelectTemplate* entry) {
    float value = 0.0f, lo = 0.0f, hi = 0.0f;
    if (!EntryParam(entry, kAnimContactTime, value, lo, hi) || IsUnset(value)) return kNoKeeperContactTime;
    return value;
}

}  // namespace

float BrakingTime(float speed, float decelerationLimit, float fps) {
    const float d = std::fabs(decelerationLimit);
    // A profile that cannot slow down never stops.
    if (!(d > 0.0f) || !(fps > 0.0f)) return kUnsetFloat;
    return std::round(speed / d * fps) / fps;
}

int32_t PlanKeeperHandling(CServerSidePlan* plan, CServerSidePlan* current, CMotionTrack* track, SMotionRecord& h) {
    (void)current;
    // 1.
    CRootMotionState* a = CRootMotionState::Create();
    a->stepMode = CRootMotionState::kStepMixed;
    // 2.
    CParamIdList* r = BuildContactRequest(plan, h);
    if (r != nullptr) {
        if (r->reselect == nullptr) r->reselect = &ReselectFromMotion;
        r->ComputeTargetsFromMotion(h);
        r->RefreshTargets();
        r->SelectFromGroup(1);
        r->AddReference();
    }
    CParamIdList*& slot = plan->workRequests[plan->workIndex & 1];
    if (slot != nullptr) slot->Release();
    slot = r;
    if (r == nullptr || r->selectedEntry == nullptr || r->selectedEntry->motionTemplate == nullptr) {
        if (r != nullptr) r->Release();
        slot = nullptr;
        delete a;
        return 0;
    }
    plan->motionGroup = r->selectedEntry->paramList != nullptr ? r->selectedEntry->paramList->group : -1;
    // 3. The time to wait before the motion starts.
    float t = 0.0f;
    plan->GetFloatParam(kParamTime, t);
    t -= EntryContactTime(r->selectedEntry);
    // 4. A moving keeper brakes first when there is time.
    const MotionVector v = Resolved(h.velocity);
    const float speed = v.HasPolar() ? v.length : 0.0f;
    if (track != nullptr && plan->placement == 0 && speed > kStandingSpeed && plan->profile != nullptr) {
        const float fps = gMotionSecondsPerFrame > 0.0f ? 1.0f / gMotionSecondsPerFrame : 50.0f;
        const float b = BrakingTime(speed, plan->profile->deceleration, fps);
        if (t > b && StartBlendedMove(plan, nullptr, track, h, 0.0f) != 0) t -= b;
    }
    // 5.
    if (t > 0.0f) StartTimedWait(plan, nullptr, track, h, t);
    // 6, 7. Turned against the ball's offset. A plan without one (a miss
    // watching the ball go by) has no way to turn him: his motion starts the
    // way he faces, not at the world's heading 0 that a zero offset gives.
    if (r->selectedEntry->IsImpact() != 0) a->contactPlacement = 1;
    bool aligned = false;
    if (plan->IsParamPresent(kParamBallOffset)) {
        const float* off = plan->Params().vectors[kParamBallOffset - 25];
        MotionVector against = MotionVector::Cartesian(-off[2], -off[0]);
        against.UpdatePolar();
        aligned = StartAligned(r, a, h, kAnimFacing, against.angle);
    } else {
        aligned = StartAsHeFaces(r, a, h);
    }
    if (!aligned) a->SetRestartRequest(r);
    // 8.
    a->SetProfile(plan->profile);
    SFacingTarget f;
    if (GetFacingTarget(*plan, f) && f.kind != kFaceNone) a->SetLookInline(f.point[0], f.point[1], f.point[2]);
    plan->startRecord.AppendState(a);
    return 1;
}

}  // namespace MotionUnit
