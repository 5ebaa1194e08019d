#include "anim/motion/ReachCheck.h"

#include <cmath>

#include "anim/motion/AnimationRequest.h"
#include "anim/motion/ContactGeometry.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/PlanQueries.h"
#include "anim/motion/RequestBuilders.h"
#include "anim/motion/SelectTemplate.h"
#include "anim/motion/ServerSidePlan.h"
#include "anim/motion/ServerSidePlanQueries.h"
#include "anim/motion/SteeringController.h"

namespace MotionUnit {

namespace {

float BodyScaleOf(const CServerSidePlan& plan) { return plan.profile != nullptr ? plan.profile->bodyScale : 1.0f; }

GroundPoint GroundOfPosition(const SMotionRecord& h) {
    const MotionVector p = Resolved(h.position);
    return p.HasXY() ? GroundPoint{p.x, p.y} : GroundPoint{};
}

// The ground point (z, x) of parameter 25; the hand-over point without one.
GroundPoint TargetGround(const CServerSidePlan& plan, const SMotionRecord& h) {
    if (!plan.IsParamPresent(kParamTarget)) return GroundOfPosition(h);
    const float* t = plan.Params().vectors[kParamTarget - 25];
    return {t[2], t[0]};
}

// The facing an action starts with when nothing turned it: towards the
// target, else along the hand-over facing.
float DefaultFacing(const CServerSidePlan& plan, const SMotionRecord& h) {
    const GroundPoint here = GroundOfPosition(h), there = TargetGround(plan, h);
    const float dx = there.x - here.x, dy = there.y - here.y;
    if (dx * dx + dy * dy > 1e-6f) return std::atan2(dy, dx);
    const MotionVector f = Resolved(h.facing);
    return f.HasPolar() ? f.angle : 0.0f;
}

CParamIdList* BuildStandRequest(const CServerSidePlan& plan) {
    const int32_t group = FindMotionGroup("ACTION_STAND");
    if (group < 0 || gMotionDatabase == nullptr) return nullptr;
    auto* r = new CParamIdList;
    r->Setup(1, gMotionDatabase, 0, BodyScaleOf(plan));
    r->SetCurrentProposition(0);
    r->GetProposition(0)->Init(0, group);
    return r;
}

}  // namespace

CParamIdList* BuildReachRequest(CServerSidePlan* plan, const SMotionRecord& handOver) {
    CServerSidePlanQuery view(*plan);
    switch (plan->GetType()) {
        case 0: case 1: case 2: case 3: return BuildStrikeRequest(view, handOver);
        case 4: return BuildGroundControlRequest(view, handOver);
        case 6: return BuildKeeperSaveRequest(view, handOver);
        case 7: return BuildAirControlRequest(view, handOver);
        case 10: return BuildReactionRequest(view, handOver);
        case 11: return BuildTackleRequest(view, handOver);
        case 19: return BuildSpecialMoveRequest(view, handOver);
        case 23: return BuildIncidentalRequest(view, handOver);
        case 25: return BuildRefereeSignalRequest(view, handOver);
        case 9: case 13: return BuildStandRequest(*plan);
        default: return nullptr;
    }
}

bool KeeperSaveCheck(CServerSidePlan* plan, CMotionTrack* track, SMotionRecord& handOver) {
    (void)track;
    CParamIdList* r = plan->workRequests[plan->workIndex & 1];
    if (r == nullptr || r->selectedEntry == nullptr) return false;
    KeeperSaveInput in;
    float v = 0.0f, lo = 0.0f, hi = 0.0f;
    if (!EntryParam(r->selectedEntry, 50, v, lo, hi)) return false;
    in.angleValue = v, in.angleMin = lo, in.angleMax = hi;
    if (!EntryParam(r->selectedEntry, 29, v, lo, hi)) return false;
    in.reachValue = v, in.reachMin = lo, in.reachMax = hi;
    in.mirrored = r->selectedMirrored != 0;
    if (r->selectedEntry->IsImpact() != 0) {
        const auto* e = static_cast<const CSelectTemplateImpact*>(r->selectedEntry);
        const float s = BodyScaleOf(*plan);
        in.contactOffset = {e->contactOffset[2] * s, (in.mirrored ? -e->contactOffset[0] : e->contactOffset[0]) * s};
    }
    in.handOver = GroundOfPosition(handOver);
    in.target = TargetGround(*plan, handOver);
    const KeeperSaveResult out = KeeperSaveGeometry(in);
    if (!out.ok) return false;
    r->latchedAngle = out.facing;
    CServerSidePlan::SWorkValues& w = plan->CurrentWorkValues();
    w.offsetVector[0] = out.offset.x, w.offsetVector[1] = out.offset.y;
    // The save's quality, which the keeper's catch search weighs: a ball
    // met within the dive's ranges is taken cleanly, one met at a turn or a
    // reach beyond them only at a stretch.
    plan->SetParam(kParamKeeperSave, out.withinRanges ? kSaveQualityClean : kSaveQualityStretched);
    return true;
}

bool ReachCheck(CServerSidePlan* plan, CMotionTrack* track, SMotionRecord& handOver) {
    CParamIdList*& slot = plan->workRequests[plan->workIndex & 1];
    if (slot == nullptr) {
        CServerSidePlanQuery view(*plan);
        PlanApproachHeading(view, handOver);
        CParamIdList* r = BuildReachRequest(plan, handOver);
        if (r == nullptr) return false;
        r->AddReference();
        slot = r;
        r->ComputeTargetsFromMotion(handOver);
        // A save's criteria point at the ball's direction from the keeper,
        // which picks the dive to its side: refreshing would clear the
        // targets just computed.
        if (plan->GetType() == kPlanKeeperSave && r->GetCurrentProposition() != nullptr)
            r->GetCurrentProposition()->ComputeTargets();
        else
            r->RefreshTargets();
        r->SelectFromGroup(1);
        // Until a save check turns it, the action faces its target.
        r->latchedAngle = DefaultFacing(*plan, handOver);
    }
    CParamIdList* r = slot;
    if (r->selectedEntry == nullptr) {
        slot = nullptr;
        r->Release();
        return false;
    }
    if (plan->GetType() == kPlanKeeperSave && KeeperSaveCheck(plan, track, handOver)) return true;
    CServerSidePlan::SWorkValues& w = plan->CurrentWorkValues();
    if (r->selectedEntry->IsImpact() != 0) {
        // How far the action reaches for its contact. The design stores this
        // as the plan's contact time, but it is a distance and the AI reads
        // that field in seconds, so it is kept as the reach distance.
        float v = 0.0f, lo = 0.0f, hi = 0.0f;
        float reach = 0.0f;
        if (EntryParam(r->selectedEntry, 28, v, lo, hi))
            reach = hi;
        else if (EntryParam(r->selectedEntry, 13, v, lo, hi))
            reach = v;
        w.reachDistance = BodyScaleOf(*plan) * reach;
        return true;
    }
    const GroundPoint offset = NoContactOffset({w.arcOffset[0], w.arcOffset[1]}, r->latchedAngle,
                                               GroundOfPosition(handOver), TargetGround(*plan, handOver));
    w.offsetVector[0] = offset.x, w.offsetVector[1] = offset.y;
    return true;
}

}  // namespace MotionUnit
