/*
 * Turns a movement plan into motion states lined up in the plan's startRecord. PlanMovement reads
 * the parameters, settles the arrival time and speed, may put a timed wait first, and then runs
 * either to a target point or, through ComposeMovement, along a direction. The Build functions
 * choose animation requests and collect them as steps in plan->blend, which is then copied into a
 * StepSequenceState; when no step could be built, a standing state is queued instead. plan->blend
 * is shared working space that each builder clears first, so its steps must be copied into a state
 * before the next builder or StartTimedWait runs.
 */
#include "anim/motion/MovementPlanner.h"

#include <cmath>
#include <cstring>

#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/MotionVector.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/PlanPreparation.h"
#include "anim/motion/ServerSidePlanQueries.h"
#include "anim/motion/RequestBuilders.h"
#include "anim/motion/SelectTemplate.h"
#include "anim/motion/ServerSidePlan.h"
#include "anim/motion/StepSequenceState.h"

namespace MotionUnit {

namespace {

constexpr float kQuarterPi = 0.785398163f;
constexpr float kTenthPi = 0.314159265f;
constexpr int32_t kGroupStand = 26;

// Without a profile the top speed is 0, so every speed taken as a fraction of it becomes 0 as
// well, while the body scale below falls back to 1 and leaves speeds unscaled.
float TopSpeedOf(const CServerSidePlan& plan) { return plan.profile != nullptr ? plan.profile->topSpeed : 0.0f; }

float BodyScaleOf(const CServerSidePlan& plan) { return plan.profile != nullptr ? plan.profile->bodyScale : 1.0f; }

int32_t IntParam(const CServerSidePlan& plan, int32_t id, int32_t fallback) {
    int32_t v = fallback;
    // The answer of GetParam decides, not the content of v, so the fallback holds even if a failed
    // read has written to v.
    return plan.GetParam(id, v) ? v : fallback;
}

bool FloatParam(const CServerSidePlan& plan, int32_t id, float& out) { return plan.GetFloatParam(id, out); }

// The name of the animation the track plays now: the clip itself, the
// member of a speed set that plays at the present speed, a blend's first
// child's animation.
const char* RunningName(const CMotionTrack* track) {
    const CSelectAnim* s = track != nullptr ? track->GetSelection() : nullptr;
    const CSelectTemplate* e = s != nullptr ? s->GetEntry() : nullptr;
    const CMotionTemplate* t = e != nullptr ? e->motionTemplate : nullptr;
    // Blends and speed sets can be nested; the walk goes down at most four levels and then gives
    // the name of whatever template it has reached.
    for (int32_t depth = 0; t != nullptr && depth < 4; ++depth) {
        switch (t->GetKind()) {
            case CMotionTemplate::kSpeedSet: {
                const auto* set = static_cast<const CSpeedSetTemplate*>(t);
                // The track's motion instance belongs to the outermost template, so only at depth
                // 0 can it tell which member is playing. A speed set further down is represented
                // by its first member.
                const auto* playing = depth == 0 ? dynamic_cast<const CSpeedSetMotion*>(s->GetMotion()) : nullptr;
                int32_t i = playing != nullptr ? playing->GetSegment() : 0;
                // A weight above one half means that the upper member of the segment dominates:
                // segment 1 with weight 0.7 gives member 2, held to the last member when the set
                // has only two. An empty set ends with index -1 and answers with its own name.
                if (playing != nullptr && playing->GetWeight() > 0.5f) ++i;
                if (i >= set->GetCount()) i = set->GetCount() - 1;
                if (i < 0) return t->name;
                t = set->GetMember(i);
                break;
            }
            case CMotionTemplate::kBlend: t = static_cast<const CBlendTemplate*>(t)->GetChild(0); break;
            default: return t->name;
        }
    }
    return t != nullptr ? t->name : nullptr;
}

// A step of kind 2 over the request, its speed range from the request's
// chosen group.
MotionStep LocomotionStep(const CServerSidePlan& plan, CParamIdList* request) {
    MotionStep step;
    step.kind = 2;
    step.subKind = 0;
    step.state = 1;
    step.request = request;
    step.moveFlag = 1;
    step.startCallback = nullptr;
    float lo = 0.0f, hi = 0.0f;
    const CParamIdProposition* p = request != nullptr ? request->GetCurrentProposition() : nullptr;
    if (p != nullptr && gMotionDatabase != nullptr) {
        lo = gMotionDatabase->GetRangeStart(p->GetGroup());
        hi = gMotionDatabase->GetRangeEnd(p->GetGroup());
    }
    // The group's speeds are for a body scale of 1 and are multiplied by the character's: 2.0 with
    // a scale of 1.1 gives 2.2. A missing proposition or database, or a bound that is not
    // positive, leaves that bound at 0.
    step.minMovingSpeed = lo > 0.0f ? lo * BodyScaleOf(plan) : 0.0f;
    step.maxSpeed = hi > 0.0f ? hi * BodyScaleOf(plan) : 0.0f;
    return step;
}

// Builds a movement request of the form, its targets from the motion and a
// choice made; null when nothing was selected.
CParamIdList* SelectedMovementRequest(CServerSidePlan& plan, const SMotionRecord& handOver, int32_t form) {
    CServerSidePlanQuery view(plan);
    CParamIdList* r = BuildMovementRequest(view, handOver, form);
    if (r == nullptr) return nullptr;
    r->reselect = &ReselectFromMotion;
    // The targets are worked out from the hand-over motion before the choice, so that
    // SelectFromGroup picks against the motion the step will start from.
    r->ComputeTargetsFromMotion(handOver);
    r->RefreshTargets();
    r->SelectFromGroup(1);
    if (r->selectedEntry == nullptr) {
        // The rejected request is given up through its reference count, one reference taken and
        // then released, instead of being deleted directly.
        r->AddReference();
        r->Release();
        return nullptr;
    }
    return r;
}

// The standing state that replaces a movement that cannot be set up.
void QueueStand(CServerSidePlan& plan, CMotionTrack* track, const SMotionRecord& handOver) {
    auto* r = new CParamIdList;
    r->Setup(1, gMotionDatabase, 0, BodyScaleOf(plan));
    r->SetCurrentProposition(0);
    r->GetProposition(0)->Init(0, kGroupStand);
    // The stand is matched to the motion the track is playing now; the planned hand-over motion
    // serves only when there is no track or it has no record yet.
    const SMotionRecord* record = track != nullptr ? track->GetRecord() : nullptr;
    r->ComputeTargetsFromMotion(record != nullptr ? *record : handOver);
    r->RefreshTargets();
    r->SelectFromGroup(1);
    CRootMotionState* a = CRootMotionState::Create();
    a->stepMode = CRootMotionState::kStepMixed;
    a->SetRestartRequest(r);
    a->SetProfile(plan.profile);
    TakeFacingTarget(plan, *a);
    plan.startRecord.AppendState(a);
}

}  // namespace

// The second time wins over the plain time, and a time that is zero or negative counts as not
// given. The answer shares its bits with the steering flags: PlanMovement starts its flags from
// it. With no usable time, the time becomes -1.
uint32_t GetArrivalKind(const CServerSidePlan& plan, float& time) {
    float t = 0.0f;
    if (FloatParam(plan, kParamSecondTime, t) && t > 0.0f) {
        time = t;
        return kArrivalEarliest;
    }
    if (FloatParam(plan, kParamTime, t) && t > 0.0f) {
        time = t;
        int32_t one = 0;
        return plan.GetParam(kParamOneTime, one) && one == 1 ? kArrivalTimedFit : kArrivalTimed;
    }
    time = -1.0f;
    return kArrivalNone;
}

// Three cases set the arrival speed. A second speed gives that fraction of top speed, 4 for 0.5 of
// 8, and marks the hand-over. Otherwise, with the move flag absent or 0, it is the speed factor's
// share of top speed, or all of it. A non-zero move flag leaves the speed at 0 and sets no flag
// here. The caller must have set the heading in target.velocity, because that is what is kept when
// no point to pass is given.
void SetUpArrivalSpeed(const CServerSidePlan& plan, SMotionRecord& target, uint32_t& flags) {
    const float top = TopSpeedOf(plan);
    const float heading = ResolvedAngleOr(target.velocity, 0.0f);
    float speed = 0.0f, factor = 0.0f;
    int32_t moveFlag = 0;
    if (FloatParam(plan, kParamSecondSpeed, factor)) {
        speed = factor * top;
        flags |= kSteerMarkHandOver | kSteerStopDistance;
    } else if (!plan.GetParam(kParamMoveFlag, moveFlag) || moveFlag == 0) {
        speed = FloatParam(plan, kParamSpeedFactor, factor) ? factor * top : top;
        flags |= kSteerStopDistance;
    }
    float heading2 = heading;
    if (plan.IsParamPresent(27)) {
        // The point to pass: arrive heading for it.
        MotionVector d = GroundVectorOf(plan.Params().vectors[27 - 25]);
        const MotionVector p = Resolved(target.position);
        if (p.HasXY()) d.Subtract(p);
        d.UpdatePolar();
        // When the point to pass coincides with the target there is no direction between them, and
        // the earlier heading stays.
        if (d.length > 0.0f) heading2 = d.angle;
    }
    target.velocity = MotionVector::Polar(speed, heading2);
    target.velocity.UpdateXY();
}

// Tells whether the action is close enough to be done without travelling. It may also move
// action.position, even when the answer is false, so callers must run it before they read the
// target for steering. Parameters that ask for a stepped speed or a one-time fit rule it out, as
// do unknown positions.
bool CanActInPlace(const CServerSidePlan& plan, const SMotionRecord& handOver, SMotionRecord& action,
                   CMotionState* actionState) {
    int32_t v = 0;
    if ((plan.GetParam(kParamSteppedSpeed, v) && v != 0) || (plan.GetParam(kParamOneTime, v) && v != 0)) return false;
    const MotionVector h = Resolved(handOver.position);
    MotionVector l = Resolved(action.position);
    if (!h.HasXY() || !l.HasXY()) return false;
    const auto within = [&](const MotionVector& a, float x, float y) {
        const float dx = a.x - x, dy = a.y - y;
        return dx * dx + dy * dy <= kInPlaceDistance * kInPlaceDistance;
    };
    // A standing character within reach takes his own position as the action's, so that no small
    // leftover distance remains to be covered.
    if (ResolvedLength(handOver.velocity) == 0.0f) {
        if (!within(l, h.x, h.y)) return false;
        action.position = h;
        return true;
    }
    // A running step sequence is never answered as in place. If its own target point is within
    // reach of the new one, the new target is moved onto it, so that the two agree exactly.
    if (actionState != nullptr && actionState->GetStateKind() == 2) {
        MotionVector contact;
        if ((actionState->GetFlags() & kSteerToPoint) != 0 && actionState->GetTargetPoint(contact)) {
            contact = Resolved(contact);
            if (contact.HasXY() && within(l, contact.x, contact.y)) action.position = contact;
        }
        return false;
    }
    return within(l, h.x, h.y);
}

namespace {

// The stand of a wait at `at`, facing the plan's facing target when it has
// one; null when none could be built.
CParamIdList* WaitStandRequest(CServerSidePlan& plan, const SMotionRecord& at) {
    // Unlike SelectedMovementRequest, this hands the request back even when the group gave no
    // selection; it is null only when the builder made none.
    CServerSidePlanQuery view(plan);
    CParamIdList* r = BuildMovementRequest(view, at, kMoveStand);
    if (r == nullptr) return nullptr;
    r->ComputeTargetsFromMotion(at);
    r->RefreshTargets();
    r->SelectFromGroup(1);
    SFacingTarget f;
    // The heading is the direction from the standing place to the target in ground order (z, x):
    // from (2, 1) to (2, 4) the difference is (0, 3), which gives pi / 2.
    if (GetFacingTarget(plan, f) && f.kind != kFaceNone) {
        // Stand facing the target: the end rule 7 takes the heading.
        MotionVector d = MotionVector::Cartesian(f.point[2], f.point[0]);
        const MotionVector p = Resolved(at.position);
        if (p.HasXY()) d.Subtract(p);
        d.UpdatePolar();
        r->endRule = 7;
        r->endValue = d.angle;
    }
    r->reselect = &ReselectFromMotion;
    return r;
}

}  // namespace

// Appends a single step sequence state that stands at the hand-over point for the given time. The
// state goes to the given list or, when that is null, to the plan's startRecord. Since states play
// in the order they are appended, a wait that precedes a movement must be started before the
// movement's state is appended.
int32_t StartTimedWait(CServerSidePlan* plan, CMotionStateList* states, CMotionTrack* track, SMotionRecord& handOver,
                       float time) {
    (void)track;
    StepSequenceState* s = StepSequenceState::Create();
    s->SetProfile(plan->profile);
    TakeFacingTarget(*plan, *s);
    constexpr uint32_t kWaitFlags = kSteerStopDistance | kSteerTimedArrival;
    s->SetFlags(kWaitFlags);
    // This discards whatever steps the plan had collected, so a wait must not be started between
    // building a movement's blend and copying it.
    plan->blend.Clear();
    MotionStep step;
    step.kind = 2;
    step.subKind = 0;
    step.state = 0;
    step.threshold = 0.0f;
    step.moveFlag = 1;
    step.minMovingSpeed = -1.0f;
    step.maxSpeed = -1.0f;
    step.startMode = 0;
    step.request = WaitStandRequest(*plan, handOver);
    plan->blend.Add(step);
    plan->blend.CopyInto(*s);
    const SteeringVectors here = SteeringVectorsOf(handOver);
    // Start and target are the same vectors, so the steering is given a time but no distance to
    // cover.
    s->SetupTarget(kWaitFlags, here, &time, here, TopSpeedOf(*plan), GetTurnAngle(plan->GetType()));
    s->MarkTimedPlan(plan->GetType());
    (states != nullptr ? *states : plan->startRecord).AppendState(s);
    return 1;
}

bool NeedsTurnEntry(float speed, float top, float heading, float targetHeading, const char* name) {
    const float turn = std::fabs(WrapAngle(targetHeading - heading));
    const bool fast = speed > kSharpTurnSpeedFraction * top && turn < kQuarterPi;
    const bool forwardRun = name != nullptr && std::strncmp(name, "mvF", 3) == 0;
    if (!fast && !forwardRun) return false;
    return turn > kSharpTurnAngle;
}

// Lines up an optional turn entry followed by the main movement, and answers the number of steps;
// 0 tells the caller that nothing could be selected. The heading comes from the hand-over
// velocity, then from the facing, then 0.
int32_t BuildRunBlend(CServerSidePlan* plan, SMotionRecord& handOver, SMotionRecord& target, CMotionTrack* track,
                      uint32_t flags) {
    plan->blend.Clear();
    const float v = ResolvedLength(handOver.velocity);
    const float heading = ResolvedAngleOr(handOver.velocity, ResolvedAngleOr(handOver.facing, 0.0f));
    MotionVector d = Resolved(target.position);
    const MotionVector h = Resolved(handOver.position);
    float targetHeading = heading;
    // With a point to reach, the wanted heading is the way from the hand-over point to it; without
    // one it is the heading of the target velocity. A target at the hand-over point keeps the
    // present heading and so asks for no turn.
    if ((flags & kSteerToPoint) != 0 && d.HasXY() && h.HasXY()) {
        d.Subtract(h);
        d.UpdatePolar();
        if (d.length > 0.0f) targetHeading = d.angle;
    } else {
        targetHeading = ResolvedAngleOr(target.velocity, heading);
    }
    if (NeedsTurnEntry(v, TopSpeedOf(*plan), heading, targetHeading, RunningName(track))) {
        if (CParamIdList* turn = SelectedMovementRequest(*plan, handOver, kMoveTurn)) {
            MotionStep step = LocomotionStep(*plan, turn);
            step.kind = 0;
            step.subKind = 1;  // ends with the turn clip's blend-out
            plan->blend.Add(step);
        }
    }
    // The turn-to-face entry plays its clip's own root path: it serves a
    // target within reach; one further off is run to, and the run keeps the
    // second facing through the start facing and the look target.
    int32_t second = 3;
    const MotionVector l = Resolved(target.position);
    // An unknown position on either side counts as near, since no distance can be measured.
    const bool near = !h.HasXY() || !l.HasXY() || std::hypot(l.x - h.x, l.y - h.y) <= kInPlaceDistance;
    const bool faceAfter = near && plan->GetParam(kParamActionFacingMode, second) && second != kFaceNone;
    const int32_t form = faceAfter ? kMoveTurn : (flags & kSteerTimedArrival) != 0 ? kMoveStep : kMoveDynamic;
    CParamIdList* main = SelectedMovementRequest(*plan, handOver, form);
    // Turn and step clips may have no fitting selection, so the dynamic form is tried before the
    // main step is left out.
    if (main == nullptr && form != kMoveDynamic) main = SelectedMovementRequest(*plan, handOver, kMoveDynamic);
    if (main != nullptr) plan->blend.Add(LocomotionStep(*plan, main));
    return plan->blend.count;
}

// Moves while facing elsewhere, in one step or in two. Two are used when the character is faster
// than the lower speed bound and the way differs from his heading by more than a tenth of pi: the
// first step slows him to that bound, the second carries on from there.
int32_t BuildFaceWhileMovingBlend(CServerSidePlan* plan, SMotionRecord& handOver, SMotionRecord& target,
                                  CMotionTrack* track, uint32_t flags, bool givenFacing, float facing) {
    plan->blend.Clear();
    CParamIdList* r1 = SelectedMovementRequest(*plan, handOver, kMoveDynamic);
    if (r1 == nullptr) return 0;
    MotionStep one = LocomotionStep(*plan, r1);
    const float lo0 = one.minMovingSpeed;
    float lo = lo0;
    if (track != nullptr && track->GetCurrent() != nullptr && track->GetCurrent()->GetStateKind() == 2) {
        const CSelectAnim* s = track->GetSelection();
        const CSelectTemplate* e = s != nullptr ? s->GetEntry() : nullptr;
        float low = 0.0f, high = 0.0f;
        TemplateSpeedRange(low, high, e != nullptr ? e->motionTemplate : nullptr);
        // The clip now playing can raise the lower bound but never reduce it. Its speeds are
        // unscaled while lo is already scaled, so the body scale is applied before comparing: 1.5
        // with a scale of 1.1 is 1.65.
        if (low * BodyScaleOf(*plan) > lo) lo = low * BodyScaleOf(*plan);
    }
    MotionVector d;
    if ((flags & kSteerToPoint) != 0) {
        d = Resolved(target.position);
        const MotionVector h = Resolved(handOver.position);
        if (d.HasXY() && h.HasXY()) d.Subtract(h);
    } else {
        d = target.velocity;
    }
    d.Resolve();
    if (!d.HasPolar()) d.UpdatePolar();
    const float phi = givenFacing ? facing : ResolvedAngleOr(handOver.velocity, 0.0f);
    // The difference is wrapped so that headings on either side of pi compare as close together.
    const float e = WrapAngle(phi - (d.HasPolar() ? d.angle : phi));
    const bool offset = (flags & kSteerToPoint) != 0 || IntParam(*plan, kParamMotionId, -1) == 18;
    const bool two = offset && plan->timingValue != -1.0f && ResolvedLength(handOver.velocity) > lo + 0.01f &&
                     std::fabs(e) > kTenthPi;
    one.minMovingSpeed = lo;
    if (!two) {
        one.state = 1;
        plan->blend.Add(one);
        return plan->blend.count;
    }
    // The second step needs a request of its own: the end rule set on it below would otherwise
    // apply to the first step too, and ComposeMovement sets a different rule on the first step's
    // request.
    CParamIdList* r2 = SelectedMovementRequest(*plan, handOver, kMoveDynamic);
    one.kind = 1;
    one.moveFlag = 0;
    // The slowing time is the speed to lose divided by the deceleration, rounded to whole frames:
    // from 5 to 2 at -7 it is 0.4286 s, which at 60 frames per second becomes 26 frames or 0.4333
    // s. Demanding a negative deceleration avoids dividing by zero and, as the speed is above lo
    // here, keeps the time positive.
    if ((flags & kSteerTimedArrival) != 0 && plan->profile != nullptr && plan->profile->deceleration < 0.0f) {
        one.subKind = 2;
        const float fps = 1.0f / (gMotionSecondsPerFrame > 0.0f ? gMotionSecondsPerFrame : 1.0f / 60.0f);
        const float t = (lo - ResolvedLength(handOver.velocity)) / plan->profile->deceleration;
        one.threshold = std::round(t * fps) / fps;
    } else {
        one.subKind = 6;
        one.threshold = 0.0f;
    }
    plan->blend.Add(one);
    if (r2 != nullptr) {
        r2->endRule = 3;
        r2->endValue = 0.0f;
        MotionStep step = LocomotionStep(*plan, r2);
        // The second step takes over at the speed to which the first one slowed, instead of at its
        // own group's lower bound.
        step.minMovingSpeed = lo;
        step.startMode = 2;
        plan->blend.Add(step);
    }
    return plan->blend.count;
}

// Picks the builder by precedence: motions 15 and 16 get a plain dynamic movement whatever else is
// set, then a facing mode, then a given time, and last the run with its optional turn entry. An
// answer of 0 means that no request could be selected, on which PlanMovement falls back to a
// stand.
int32_t BuildMovementBlend(CServerSidePlan* plan, SMotionRecord& handOver, SMotionRecord& target, CMotionTrack* track,
                           uint32_t flags) {
    const int32_t motion = IntParam(*plan, kParamMotionId, -1);
    if (motion == 15 || motion == 16) {
        plan->blend.Clear();
        if (CParamIdList* r = SelectedMovementRequest(*plan, handOver, kMoveDynamic))
            plan->blend.Add(LocomotionStep(*plan, r));
        return plan->blend.count;
    }
    int32_t facing = kFaceNone;
    if (plan->GetParam(kParamFacingMode, facing) && facing != kFaceNone)
        return BuildFaceWhileMovingBlend(plan, handOver, target, track, flags, false, 0.0f);
    float time = -1.0f;
    // A time of -1 stands for no time, the same as a missing parameter.
    if (FloatParam(*plan, kParamTime, time) && time != -1.0f) {
        plan->blend.Clear();
        int32_t second = kFaceNone;
        // A turn or step clip plays its own root path: it serves a target
        // within reach of where the character stands. One further off is run
        // to, or the clip leaves him short of it, or off his heading.
        const MotionVector h = Resolved(handOver.position), l = Resolved(target.position);
        const bool near = !h.HasXY() || !l.HasXY() || std::hypot(l.x - h.x, l.y - h.y) <= kInPlaceDistance;
        const bool turn = near && plan->GetParam(kParamActionFacingMode, second) && second != kFaceNone;
        const int32_t form = turn ? kMoveTurn : near ? kMoveStep : kMoveDynamic;
        CParamIdList* r = SelectedMovementRequest(*plan, handOver, form);
        if (r == nullptr) r = SelectedMovementRequest(*plan, handOver, kMoveDynamic);
        if (r != nullptr) plan->blend.Add(LocomotionStep(*plan, r));
        return plan->blend.count;
    }
    return BuildRunBlend(plan, handOver, target, track, flags);
}

// Builds and queues a movement that follows a velocity and has no point to reach. The flags passed
// in only steer the choice of steps; the state itself is set up with the fixed kInPlace flags. The
// answer is 1 even when a stand had to be queued instead, so callers cannot tell the two apart by
// it.
int32_t ComposeMovement(CServerSidePlan* plan, CMotionTrack* track, uint32_t flags, SMotionRecord& target,
                        SMotionRecord& handOver, uint32_t modeBits, float time) {
    StepSequenceState* s = StepSequenceState::Create();
    s->SetProfile(plan->profile);
    s->modeBits = modeBits;
    const int32_t motion = IntParam(*plan, kParamMotionId, -1);
    int32_t facing = kFaceNone;
    if (motion == 15 || motion == 16) {
        BuildMovementBlend(plan, handOver, target, track, flags);
    } else if (plan->GetParam(kParamFacingMode, facing) && facing != kFaceNone) {
        BuildFaceWhileMovingBlend(plan, handOver, target, track, flags, false, 0.0f);
        // The builder may have found no request, so the first entry is checked before its end rule
        // is set from the hand-over velocity and the step's lower speed bound.
        if (plan->blend.count > 0 && plan->blend.entries[0].request != nullptr) {
            MotionVector v = handOver.velocity;
            plan->blend.entries[0].request->SetEndRuleByDistance(v, plan->blend.entries[0].minMovingSpeed);
        }
    } else if ((flags & kSteerTimedArrival) != 0) {
        plan->blend.Clear();
        // There is no second try with the dynamic form here: if the step form selects nothing, the
        // blend stays empty and the stand below is queued.
        if (CParamIdList* r = SelectedMovementRequest(*plan, handOver, kMoveStep)) {
            r->endRule = 2;
            r->endValue = 0.0f;
            plan->blend.Add(LocomotionStep(*plan, r));
        }
    } else {
        BuildRunBlend(plan, handOver, target, track, flags);
    }
    plan->blend.CopyInto(*s);
    TakeFacingTarget(*plan, *s);
    const float cruise = ResolvedLength(target.velocity);
    constexpr uint32_t kInPlace = kSteerMarkHandOver | kSteerStopDistance;
    // The count is tested first, so SetupTarget runs only for a state that has steps. On either
    // failure the state has not been appended yet and must be released here.
    if (plan->blend.count > 0 &&
        s->SetupTarget(kInPlace, SteeringVectorsOf(handOver), &time, SteeringVectorsOf(target), cruise, GetTurnAngle(plan->GetType()))) {
        s->MarkTimedPlan(plan->GetType());
        s->SetTimed(0);
        plan->startRecord.AppendState(s);
        return 1;
    }
    StepSequenceState::Release(s);
    QueueStand(*plan, track, handOver);
    return 1;
}

// Answers 1 on every path, also when nothing is queued. A target point takes precedence over a
// direction.
int32_t PlanMovement(CServerSidePlan* plan, CMotionTrack* track, SMotionRecord& handOver, CServerSidePlan* current) {
    float t = -1.0f;
    const uint32_t k = GetArrivalKind(*plan, t);
    const float top = TopSpeedOf(*plan);
    if (plan->IsParamPresent(kParamTarget)) {
        SMotionRecord target;
        target.position = GroundVectorOf(plan->Params().vectors[kParamTarget - 25]);
        target.facing = handOver.facing;
        // The arrival speed's heading: along the way from the hand-over point.
        MotionVector way = target.position;
        const MotionVector h = Resolved(handOver.position);
        if (h.HasXY()) way.Subtract(h);
        way.UpdatePolar();
        // Only the heading matters here: SetUpArrivalSpeed reads it and then puts the real speed
        // in place of the 0. From (1, 1) to (4, 5) the way is (3, 4) and the heading about 0.93.
        target.velocity = MotionVector::Polar(0.0f, way.HasPolar() ? way.angle : 0.0f);
        uint32_t flags = k;
        SetUpArrivalSpeed(*plan, target, flags);
        flags |= kSteerToPoint;
        // Told to be there by a time, he pulls up at the point and waits
        // there if he is early, unless he is to pass it at a speed.
        const bool waitsThere = (flags & kSteerTimedArrival) != 0 && (flags & kSteerStopDistance) != 0 &&
                                (flags & kSteerMarkHandOver) == 0;
        if (waitsThere) {
            target.velocity = MotionVector::Polar(0.0f, ResolvedAngleOr(target.velocity, 0.0f));
            target.velocity.UpdateXY();
        }
        const float v = plan->IsParamPresent(kParamSpeedFactor) ? TargetSpeed(*plan) : top;
        // The mask leaves just what kArrivalTimedFit has beyond kArrivalTimed, so a plain timed
        // arrival skips the wait.
        if ((flags & kArrivalTimedFit & ~kArrivalTimed) != 0) {
            float p40 = 0.0f;
            FloatParam(*plan, kParamTime, p40);
            // The spare time is what remains after the travel. With a time of 5 and a travel time
            // of 2 it is 3: a standing character waits all 3, a moving one only 3 - 2 = 1, and one
            // whose travel time is not below the spare time does not wait. Waits up to
            // kShortestWait are dropped.
            const float w = p40 - plan->travelTime;
            if (w > kShortestWait) {
                float wait = 0.0f;
                if (ResolvedLength(handOver.velocity) == 0.0f)
                    wait = w;
                else if (plan->travelTime < w)
                    wait = w - plan->travelTime;
                if (wait > kShortestWait) {
                    StartTimedWait(plan, nullptr, track, handOver, wait);
                    t -= wait;
                }
            }
        }
        CMotionState* actionState = track != nullptr ? track->GetCurrent() : nullptr;
        // This comes before SetupTarget because it may move the target's position. When the action
        // can be done in place, a remaining time is spent waiting, if it is longer than
        // kShortestWait, and no movement follows.
        if (CanActInPlace(*plan, handOver, target, actionState)) {
            if (t > 0.0f) {
                if (t > kShortestWait) StartTimedWait(plan, nullptr, track, handOver, t);
                return 1;
            }
            // With no time to fill, a current plan with the same motion already does what is
            // asked. Presence is compared as well, because a missing motion id reads as -1 and
            // would otherwise equal a given -1.
            if (current != nullptr &&
                IntParam(*current, kParamMotionId, -1) == IntParam(*plan, kParamMotionId, -1) &&
                current->IsParamPresent(kParamMotionId) == plan->IsParamPresent(kParamMotionId))
                return 1;
        }
        StepSequenceState* s = StepSequenceState::Create();
        s->SetProfile(plan->profile);
        TakeFacingTarget(*plan, *s);
        float time = -1.0f;
        FloatParam(*plan, kParamTime, time);
        s->SetupTarget(flags, SteeringVectorsOf(handOver), &time, SteeringVectorsOf(target), v, GetTurnAngle(plan->GetType()));
        // The state is released because it was never appended. A wait queued earlier stays in
        // startRecord, and the stand follows it.
        if (BuildMovementBlend(plan, handOver, target, track, flags) <= 0) {
            StepSequenceState::Release(s);
            QueueStand(*plan, track, handOver);
            return 1;
        }
        s->MarkTimedPlan(plan->GetType());
        plan->blend.CopyInto(*s);
        // The request for waiting at the point is built only after the blend has been copied, and
        // stands at the target, not at the hand-over point.
        if (waitsThere) s->SetWaitRequest(WaitStandRequest(*plan, target));
        const int32_t motion = IntParam(*plan, kParamMotionId, -1);
        if (motion == 7 || motion == 8) s->modeBits |= 3;
        plan->startRecord.AppendState(s);
        // The stance is appended after the movement state, so it follows the arrival. If no
        // request can be built, the movement simply stays the last state.
        if (plan->IsParamPresent(27)) {
            // The arrival stance, ending facing along parameter 27.
            CServerSidePlanQuery view(*plan);
            const SMotionRecord none;
            CParamIdList* r = BuildOneOffRequest(view, none);
            if (r != nullptr) {
                const SMotionRecord* record = track != nullptr ? track->GetRecord() : nullptr;
                r->ComputeTargetsFromMotion(record != nullptr ? *record : handOver);
                r->RefreshTargets();
                r->SelectFromGroup(1);
                const MotionVector along = GroundVectorOf(plan->Params().vectors[27 - 25]);
                r->endRule = 7;
                r->endValue = along.angle;
                CRootMotionState* a = CRootMotionState::Create();
                a->stepMode = CRootMotionState::kStepMixed;
                a->SetRestartRequest(r);
                a->SetProfile(plan->profile);
                TakeFacingTarget(*plan, *a);
                plan->startRecord.AppendState(a);
            }
        }
        return 1;
    }
    // The direction is scaled into a velocity: a unit vector (0, 1) with a top speed of 8 becomes
    // (0, 8). Motion 18 uses its own fixed scale even when a speed factor is given.
    if (plan->IsParamPresent(kParamBallFirst)) {
        SMotionRecord target;
        MotionVector dir = GroundVectorOf(plan->Params().vectors[kParamBallFirst - 25]);
        const int32_t motion = IntParam(*plan, kParamMotionId, -1);
        const float scale = motion == 18                                   ? kWallStepFraction
                            : plan->IsParamPresent(kParamSpeedFactor) ? TargetSpeed(*plan)
                                                                           : top;
        dir.Scale(scale);
        dir.Resolve();
        target.velocity = dir;
        // A direction has no destination, so the target keeps the hand-over position.
        // kSteerToPoint is left out below, which makes the builders take the way from the target
        // velocity.
        target.position = handOver.position;
        target.facing = handOver.facing;
        const uint32_t mode = motion == 7 || motion == 8 ? 3u : 0u;
        return ComposeMovement(plan, track, k | kSteerMarkHandOver | kSteerStopDistance, target, handOver, mode,
                               -1.0f);
    }
    // With neither a target nor a direction there is nothing to queue, and the plan still counts
    // as handled.
    return 1;
}

}  // namespace MotionUnit
