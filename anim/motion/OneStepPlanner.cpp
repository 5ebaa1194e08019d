#include "anim/motion/OneStepPlanner.h"

#include <cmath>

#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/ContactGeometry.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/MovementPlanner.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/PlanCharacter.h"
#include "anim/motion/PlanManager.h"
#include "anim/motion/PlanPreparation.h"
#include "anim/motion/PlanQueries.h"
#include "anim/motion/SelectTemplate.h"
#include "anim/motion/ServerSidePlan.h"
#include "anim/motion/ServerSidePlanQueries.h"
#include "anim/motion/StepSequenceState.h"

namespace MotionUnit {

namespace {

float BodyScaleOf(const CServerSidePlan& plan) { return plan.profile != nullptr ? plan.profile->bodyScale : 1.0f; }

float Fps() { return gMotionFramesPerSecond > 0 ? static_cast<float>(gMotionFramesPerSecond) : 60.0f; }
float FrameSeconds() { return 1.0f / Fps(); }
// A time rounded to the nearest whole frame.
float RoundedToFrames(float seconds) { return static_cast<float>(RoundToFrames(seconds, Fps())) * FrameSeconds(); }

bool HasNonZero(const CServerSidePlan& plan, int32_t id) {
    int32_t v = 0;
    return plan.GetParam(id, v) && v != 0;
}
bool HasValue(const CServerSidePlan& plan, int32_t id, int32_t value) {
    int32_t v = 0;
    return plan.GetParam(id, v) && v == value;
}

float GroundDistance(const MotionVector& a, const MotionVector& b) {
    const MotionVector p = Resolved(a), q = Resolved(b);
    if (!p.HasXY() || !q.HasXY()) return 0.0f;
    return std::hypot(p.x - q.x, p.y - q.y);
}

void SetVector(CMotionState& state, const float q[4]) { state.SetContactTarget(q[0], q[1], q[2]); }

CServerSidePlan* CurrentPlanOf(CServerSidePlan& plan) {
    const CPlanCharacter* c = plan.GetCharacter();
    CServerSidePlan* current = c != nullptr ? c->GetMotionHandle() : nullptr;
    return current != nullptr ? current : &plan;
}

const CSelectTemplateImpact* ImpactOf(const CParamIdList* r) {
    const CSelectTemplate* e = r != nullptr ? r->selectedEntry : nullptr;
    return e != nullptr && e->IsImpact() != 0 ? static_cast<const CSelectTemplateImpact*>(e) : nullptr;
}

CSelectAnimImpact* StartedImpact(const CParamIdList* r) {
    CSelectAnim* s = r != nullptr ? r->startedSelection : nullptr;
    return s != nullptr && s->IsImpact() != 0 ? static_cast<CSelectAnimImpact*>(s) : nullptr;
}

// Plays the started save's clip faster so that its contact comes within the
// whole frames left (seconds); false when no rate up to the limit does.
bool HurrySave(CParamIdList* r, CMotionState* state, float left) {
    CSelectAnimImpact* s = StartedImpact(r);
    const CSelectTemplateImpact* entry = ImpactOf(r);
    const CMotionTemplate* t = entry != nullptr ? entry->motionTemplate : nullptr;
    if (s == nullptr || s->GetMotion() == nullptr || t == nullptr ||
        (t->GetKind() != CMotionTemplate::kClip && t->GetKind() != CMotionTemplate::kDynamic))
        return false;
    const float frames = std::floor(left * Fps() + 1e-4f) * FrameSeconds();
    if (!(frames > 0.0f)) return false;
    const float rate = s->timeToContact / frames;
    if (rate <= 1.0f || rate > kMostSaveRate) return false;
    auto* clip = static_cast<CClipMotion*>(s->GetMotion());
    clip->playbackRate = rate;
    clip->cycleScale = 1.0f / rate;
    s->timeToContact = frames;
    r->SetFadeIn(nullptr, state, r->fadeMode);
    return true;
}

// The value an entry's clip ends with (its exit speed); 0 for other kinds.
float EntryEndValue(const CSelectTemplate* e) {
    const CMotionTemplate* t = e != nullptr ? e->motionTemplate : nullptr;
    if (t == nullptr || (t->GetKind() != CMotionTemplate::kClip && t->GetKind() != CMotionTemplate::kDynamic))
        return 0.0f;
    return static_cast<const CClipTemplate*>(t)->GetEndValue();
}

// A timed wait queued in the plan's start record, its vector the target.
void QueueWait(CServerSidePlan* plan, CMotionTrack* track, SMotionRecord& handOver, float time, const float q[4]) {
    StartTimedWait(plan, nullptr, track, handOver, time);
    if (plan->startRecord.last != nullptr) SetVector(*plan->startRecord.last, q);
}

// Below these the ball lies ahead of (or behind) the contact and the
// contact motion's side does not matter.
constexpr float kBallSideMargin = 0.3f;
constexpr float kContactSideMargin = 0.02f;

bool IsMovingStrikeType(int32_t type) {
    return type == 2 || type == 3 || type == 4 || type == 7 || type == 10 || type == 11 || type == 19;
}

// Where the approach hands a target ball over to its contact motion: the
// clip starts where its contact point, carried by the clip's own way to the
// contact, meets the target (the contact from the clip's start, turned by
// the facing at contact). Keeper saves and plans whose reach check set an
// offset of their own already place the body, and an arc approach aims
// with its own offsets. A character already nearer the target than the
// clip's own way to its contact starts it where he stands (its root path is
// shortened to fit) rather than stepping back first.
MotionVector ContactMotionStart(const CServerSidePlan& plan, const CParamIdList& request, const SMotionRecord& h,
                                const float q[4]) {
    MotionVector at = GroundVectorOf(q);
    if (!plan.IsParamPresent(kParamTarget) || plan.GetType() == kPlanKeeperSave || IsArcApproach(request)) return at;
    const CServerSidePlan::SWorkValues& w = plan.workValues[plan.workIndex & 1];
    if (w.offsetVector[0] != 0.0f || w.offsetVector[1] != 0.0f) return at;
    const CSelectAnimImpact* s = StartedImpact(&request);
    if (s == nullptr || !s->WalksIn()) return at;
    float a = 0.0f, b = 0.0f;
    s->StartToContact(a, b);
    const MotionVector from = Resolved(h.position);
    if (from.HasXY() && std::hypot(at.x - from.x, at.y - from.y) <= std::hypot(a, b)) return from;
    const float angle = request.latchedAngle, ca = std::cos(angle), sa = std::sin(angle);
    at = MotionVector::Cartesian(at.x - (a * ca - b * sa), at.y - (a * sa + b * ca));
    at.UpdatePolar();
    return at;
}

// A rolling ball is met on the side it comes from: a ball crossing in front
// of the character then reaches the contact foot first rather than passing
// the standing leg on its way to it. The contact motion plays mirrored when
// its contact lies on the other side of its start.
void MeetOnTheBallsSide(const CServerSidePlan& plan, CParamIdList& request, const float q[4]) {
    if (!plan.IsParamPresent(kParamTarget) || plan.GetType() == kPlanKeeperSave || IsArcApproach(request)) return;
    CSelectAnimImpact* s = StartedImpact(&request);
    const CPlanManager* m = CPlanManager::m_pInstance;
    const IPlanWorld* world = m != nullptr ? m->GetWorld() : nullptr;
    if (s == nullptr || world == nullptr || s->GetMotion() == nullptr || !s->WalksIn()) return;
    const Vector3 ball = world->GetBallPosition();
    const float bz = ball.z - q[2], bx = ball.x - q[0];
    // The ball's side across the facing at contact (ground (z, x) order).
    const float angle = request.latchedAngle;
    const float side = bx * std::cos(angle) - bz * std::sin(angle);
    float forward = 0.0f, lateral = 0.0f;
    s->StartToContact(forward, lateral);
    if (std::fabs(side) < kBallSideMargin || std::fabs(lateral) < kContactSideMargin || side * lateral > 0.0f) return;
    auto* entry = static_cast<CSelectTemplateImpact*>(request.selectedEntry);
    const bool mirrored = request.selectedMirrored == 0;
    s->Restart(entry, mirrored);
    // The entry counts as started in the form it plays (the tie-break of
    // later choices).
    int32_t& was = mirrored ? entry->normalUses : entry->mirroredUses;
    if (was > 0) --was;
    ++(mirrored ? entry->mirroredUses : entry->normalUses);
}

// A timed contact with the ball still to come to its point: the character
// must be able to get there by its time, his run from the hand-over at his
// top speed and acceleration (the contact motion's own way and homing carry
// him no faster) ending where his body stands at the contact, the motion's
// contact reach short of the point, with this much left to the homing. A
// contact the run cannot reach was planned all the same: the motion played
// late or short of the ball, and the ball went by while the player, chosen
// to meet it there, was held to that meeting.
constexpr float kHomingSlack = 0.1f;
// The ball within this of the contact point (at rest, or about to arrive)
// has no way left to travel: a late arrival there is no missed meeting.
constexpr float kBallStillToCome = 1.0f;

// The plans that meet the ball with the feet or the body: passes, shots,
// strikes, ground and air controls (type 7, the air-control builder's).
bool IsBallContactType(int32_t type) {
    constexpr int32_t kAirControl = 7;
    return type == kPlanPass || type == kPlanShot || type == kPlanStrike || type == kPlanBallControl ||
           type == kAirControl;
}

}  // namespace

bool RunsToContactInTime(CServerSidePlan& plan, const MotionVector& from, const float target[4], float contactTime,
                         float reach) {
    const CPlanManager* m = CPlanManager::m_pInstance;
    const IPlanWorld* world = m != nullptr ? m->GetWorld() : nullptr;
    if (world == nullptr) return true;
    const Vector3 ball = world->GetBallPosition();
    if (std::hypot(ball.x - target[0], ball.z - target[2]) <= kBallStillToCome) return true;
    const MotionVector h = Resolved(from);
    if (!h.HasXY()) return true;
    // Ground (z, x) order, as the motion records keep it.
    const float dz = target[2] - h.x, dx = target[0] - h.y, way = std::hypot(dz, dx);
    if (way <= reach) return true;
    const float k = (way - reach) / way;
    const float point[4] = {h.y + dx * k, 0.0f, h.x + dz * k, 1.0f};
    CServerSidePlanQuery view(plan);
    return EstimateTimeToDistance(view, point, 0, 1.0f) <= contactTime + kHomingSlack;
}

bool IsArcApproach(const CParamIdList& request) { return (request.plannerWords[0] & kArcApproachBit) != 0; }

void SetArcApproach(CParamIdList& request, bool arc) {
    if (arc)
        request.plannerWords[0] |= kArcApproachBit;
    else
        request.plannerWords[0] &= ~kArcApproachBit;
}

bool GetActionTargetPoint(CServerSidePlan* plan, CParamIdList* request, const SMotionRecord& handOver, float out[4]) {
    if (plan->IsParamPresent(kParamTarget)) {
        const float* t = plan->Params().vectors[kParamTarget - 25];
        out[0] = t[0], out[1] = t[1], out[2] = t[2], out[3] = 1.0f;
        return true;
    }
    const CSelectTemplateImpact* e = ImpactOf(request);
    const MotionVector h = Resolved(handOver.position);
    if (e == nullptr || !h.HasXY()) return false;
    MotionVector c = Resolved(e->contactVector);
    if (!c.HasXY()) return false;
    const float s = BodyScaleOf(*plan);
    const float cy = request->selectedMirrored != 0 ? -c.y : c.y;
    const float a = request->latchedAngle, ca = std::cos(a), sa = std::sin(a);
    const float gz = h.x + s * (c.x * ca - cy * sa), gx = h.y + s * (c.x * sa + cy * ca);
    out[0] = gx, out[1] = 0.0f, out[2] = gz, out[3] = 1.0f;
    return true;
}

void QueueActionState(CServerSidePlan* plan, bool impact, CParamIdList* request, CMotionState* actionState,
                      SMotionRecord& action, const float target[4]) {
    CSelectAnim* started = request != nullptr ? request->startedSelection : nullptr;
    if (impact) {
        request->endRule = 6;
        request->endValue = 0.0f;
        if (started != nullptr) started->startVector = action.position;
    } else if (started != nullptr) {
        started->startVector = GroundVectorOf(target);
    }
    SetVector(*actionState, target);
    TakeFacingTarget(*plan, *actionState);
    plan->startRecord.AppendState(actionState);
}

bool FitContactTiming(CServerSidePlan* plan, SMotionRecord& action, float& contactTime, const float target[4],
                      CServerSidePlan* current, CParamIdList* request, CMotionState* actionState,
                      float* approachSpeed) {
    (void)action;
    float p40 = 0.0f;
    if (!HasValue(*plan, kParamSteppedSpeed, 1) || !plan->GetFloatParam(kParamTime, p40) || !(p40 > 0.0f)) return true;
    CServerSidePlan* from = current != nullptr ? current : plan;
    const CServerSidePlan::SWorkValues& w = plan->CurrentWorkValues();
    const MotionVector h = Resolved(from->GetHandOverState().position);
    const MotionVector q = GroundVectorOf(target);
    const float dz = q.x + w.contactOffset[0] - (h.HasXY() ? h.x : 0.0f);
    const float dx = q.y + w.contactOffset[1] - (h.HasXY() ? h.y : 0.0f);
    float az = dz, ax = dx;
    if (const CSelectAnimImpact* s = StartedImpact(request)) {
        const MotionVector c = Resolved(s->contactVector);
        if (c.HasXY()) {
            const float a = request->latchedAngle, ca = std::cos(a), sa = std::sin(a);
            az += c.x * ca - c.y * sa;
            ax += c.x * sa + c.y * ca;
        }
    }
    const float timeLeft = p40 - from->endTime;
    const CSelectTemplateImpact* entry = ImpactOf(request);
    const float c = entry != nullptr ? entry->contactTime : 0.0f;
    const ContactRateFit fit =
        FitContactRate(c, timeLeft, std::hypot(dz, dx), std::hypot(az, ax), contactTime, Fps());
    if (fit.fitted) {
        if (CSelectAnimImpact* s = StartedImpact(request); s != nullptr && entry != nullptr) {
            s->timeToContact = fit.timeToContact;
            const CMotionTemplate* t = entry->motionTemplate;
            if (s->GetMotion() != nullptr && t != nullptr &&
                (t->GetKind() == CMotionTemplate::kClip || t->GetKind() == CMotionTemplate::kDynamic)) {
                auto* clip = static_cast<CClipMotion*>(s->GetMotion());
                clip->playbackRate = fit.rate;
                clip->cycleScale = 1.0f / fit.rate;
            }
            request->SetFadeIn(nullptr, actionState, request->fadeMode);
        }
        contactTime = fit.contactTime;
    }
    if (approachSpeed != nullptr && timeLeft > 0.1f * FrameSeconds() && fit.approachSpeed > 0.0f)
        *approachSpeed = fit.approachSpeed;
    return !(contactTime < -0.001f);
}

int32_t StartApproachAndAction(CServerSidePlan* plan, const float target[4], CServerSidePlan* current,
                               CMotionTrack* track, CMotionState* actionState, SMotionRecord& handOver,
                               SMotionRecord& action, uint32_t options, float speed, float contactTime,
                               CParamIdList* request, bool impact) {
    // 1.
    StepSequenceState* s = StepSequenceState::Create();
    s->SetProfile(plan->profile);
    TakeFacingTarget(*plan, *s);
    SetVector(*actionState, target);
    SetVector(*s, target);
    const auto fail = [&]() {
        StepSequenceState::Release(s);
        delete actionState;
        return 0;
    };
    // 2. An action that avoids a tackle finishes its approach in time for it.
    const CParamIdProposition* p = request->GetCurrentProposition();
    if ((options & kOptionTimed) != 0 && p != nullptr && p->GetGroup() >= 0 &&
        p->GetGroup() == FindMotionGroup("ACTION_TACKLE_AVOID")) {
        options |= kOptionTackleAvoid;
        float v = 0.0f, lo = 0.0f, hi = 0.0f;
        EntryParam(request->selectedEntry, 49, v, lo, hi);
        s->finishTime = contactTime - v;
    }
    // 3.
    BuildMovementBlend(plan, handOver, action, track, options);
    plan->blend.CopyInto(*s);
    // 4.
    float cruise = speed;
    if (!FitContactTiming(plan, action, contactTime, target, current, request, actionState, &cruise)) return fail();
    if (plan->blend.count > 0 && plan->blend.entries[0].request != nullptr) {
        plan->blend.entries[0].request->endRule = 2;
        plan->blend.entries[0].request->endValue = 0.0f;
    }
    const int32_t type = plan->GetType();
    const float turn = GetTurnAngle(type);
    const CServerSidePlan::SWorkValues& w = plan->CurrentWorkValues();
    // 5. Along an arc.
    if (IsArcApproach(*request)) {
        const float x = w.arcOffset[0], y = w.arcOffset[1], a = w.arcAngle;
        if (plan->blend.count <= 0 ||
            s->SetupArc(options, SteeringVectorsOf(handOver), &contactTime, SteeringVectorsOf(action), x * std::sin(a) + y * std::cos(a),
                        x * std::cos(a) - y * std::sin(a), a, cruise, turn) == 0)
            return fail();
        s->MarkTimedPlan(type);
        SetVector(*actionState, target);
        if (impact) {
            request->endRule = 6;
            request->endValue = 0.0f;
        }
        plan->startRecord.AppendState(s);
        TakeFacingTarget(*plan, *actionState);
        plan->startRecord.AppendState(actionState);
        return 1;
    }
    // 6. Straight: the end point moves by the offset, a stepped plan's never
    // past its target.
    MotionVector l = Resolved(action.position);
    if (l.HasXY()) {
        l = MotionVector::Cartesian(l.x + w.offsetVector[0], l.y + w.offsetVector[1]);
        l.UpdatePolar();
        action.position = l;
    }
    if (HasNonZero(*plan, kParamSteppedSpeed) && plan->IsParamPresent(kParamTarget)) {
        const float length = std::hypot(w.offsetVector[0], w.offsetVector[1]);
        const MotionVector h = Resolved(handOver.position);
        const MotionVector g = GroundVectorOf(plan->Params().vectors[kParamTarget - 25]);
        const float d = h.HasXY() ? std::hypot(g.x - h.x, g.y - h.y) : 0.0f;
        if (h.HasXY() && length >= d && d > 0.0f) {
            action.position = MotionVector::Cartesian(h.x + (g.x - h.x) * length / d, h.y + (g.y - h.y) * length / d);
            action.position.UpdatePolar();
        }
    }
    if (CanActInPlace(*plan, handOver, action, actionState)) {
        StepSequenceState::Release(s);
        if (contactTime > 0.0f) QueueWait(plan, track, handOver, contactTime, target);
        QueueActionState(plan, impact, request, actionState, action, target);
        return 1;
    }
    if (plan->blend.count <= 0 ||
        s->SetupTarget(options, SteeringVectorsOf(handOver), &contactTime, SteeringVectorsOf(action), cruise, turn) == 0)
        return fail();
    s->MarkTimedPlan(type);
    plan->startRecord.AppendState(s);
    QueueActionState(plan, impact, request, actionState, action, target);
    return 1;
}

int32_t PlanOneStepAction(CServerSidePlan* plan, CMotionTrack* track, SMotionRecord& handOver) {
    CParamIdList* r = plan->workRequests[plan->workIndex & 1];
    if (r == nullptr || r->selectedEntry == nullptr) return 0;
    CServerSidePlan* current = CurrentPlanOf(*plan);
    if (const CParamIdProposition* p = r->GetCurrentProposition()) plan->motionGroup = p->GetGroup();
    // 1. The target, and the action started on its state at once.
    float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!GetActionTargetPoint(plan, r, handOver, q)) {
        // Neither a target nor a contact: the action is played where the
        // character stands.
        const MotionVector h = Resolved(handOver.position);
        if (h.HasXY()) q[0] = h.y, q[2] = h.x;
    }
    // A timed contact the run cannot reach is refused before anything is
    // started for it: the request looks for a later one.
    float time = 0.0f;
    if (plan->GetFloatParam(kParamTime, time) && time > 0.0f && IsBallContactType(plan->GetType()) &&
        plan->IsParamPresent(kParamTarget) && !HasNonZero(*plan, kParamTimedArrival)) {
        float reach = 0.0f;
        if (const CSelectTemplateImpact* e = ImpactOf(r)) {
            const MotionVector c = Resolved(e->contactVector);
            if (c.HasXY()) reach = std::hypot(c.x, c.y) * BodyScaleOf(*plan);
        }
        if (!RunsToContactInTime(*plan, handOver.position, q, time, reach)) return 0;
    }
    CRootMotionState* a = CRootMotionState::Create();
    a->contactPlacement = 1;
    a->secondFlag = 1;
    a->onFoot = plan->GetType() == kPlanKeeperSave ? 0 : 1;
    a->stepMode = CRootMotionState::kStepCurrent;
    r->StartNow(nullptr, a, CParamIdList::kFadeTimed);
    a->SetRequest(r);
    a->SetProfile(plan->profile);
    if (r->startedSelection != nullptr)
        r->startedSelection->endFacing =
            MotionVector(std::cos(r->latchedAngle), std::sin(r->latchedAngle), 1.0f, r->latchedAngle);
    // 2. The action record.
    MeetOnTheBallsSide(*plan, *r, q);
    SMotionRecord l;
    l.position = ContactMotionStart(*plan, *r, handOver, q);
    l.velocity = MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
    l.facing = handOver.facing;
    const float v = TargetSpeed(*plan);
    const bool impact = r->selectedEntry->IsImpact() != 0;
    uint32_t options = kOptionArrive | kOptionFace;
    SetUpArrivalSpeed(*plan, l, options);
    // 3.
    float p40 = 0.0f;
    if (HasNonZero(*plan, kParamOneTime)) {
        l.velocity = MotionVector::Polar(EntryEndValue(r->selectedEntry), 0.0f);
        l.velocity.UpdateXY();
    } else if (plan->GetFloatParam(kParamTime, p40) && p40 == -1.0f) {
        l.velocity = MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // 4. The contact time.
    float t = -1.0f, p41 = 0.0f;
    if (plan->GetFloatParam(kParamTime, p40) && p40 > 0.0f) {
        t = p40;
        options |= kOptionTimed;
        if (const CSelectAnimImpact* s = StartedImpact(r); impact && s != nullptr) {
            const float left = p40 - current->endTime;
            if (plan->GetType() == kPlanKeeperSave && RoundedToFrames(s->timeToContact) > left) HurrySave(r, a, left);
            t -= RoundedToFrames(s->timeToContact);
        }
        t -= current->endTime;
        // A contact asked for without a time (a tackle on a held ball) was
        // timed by the approach alone: the impact starts now and its contact
        // comes when its clip brings it.
        if (HasNonZero(*plan, kParamTimedArrival) && t < 0.0f) t = 0.0f;
        if (!HasValue(*plan, kParamSteppedSpeed, 1) && t < -0.001f) {
            delete a;
            return 0;
        }
        if (IsMovingStrikeType(plan->GetType())) {
            if (ResolvedLength(l.velocity) > 0.0f && HasNonZero(*plan, kParamSteppedSpeed)) options |= kOptionStepped;
            if (HasValue(*plan, kParamOneTime, 1)) options |= kOptionFitTiming;
        }
    } else if (plan->GetFloatParam(kParamSecondTime, p41) && p41 > 0.0f) {
        t = p41;
        options |= kOptionEarliest;
    }
    // 5. How far the action reaches from the hand-over point.
    {
        float value = 0.0f, lo = 0.0f, hi = 0.0f;
        if (!EntryParam(r->selectedEntry, 13, value, lo, hi)) value = 0.0f;
        plan->CurrentWorkValues().reachDistance =
            std::fmin(GroundDistance(handOver.position, l.position), BodyScaleOf(*plan) * value);
    }
    // 6. An early arrival waits first.
    if ((options & kOptionFitTiming) != 0 && !HasNonZero(*plan, kParamSteppedSpeed)) {
        const float w = p40 - plan->travelTime;
        if (w > kShortestWait) {
            float wait = 0.0f;
            if (ResolvedLength(handOver.velocity) == 0.0f)
                wait = w;
            else if (plan->travelTime < w)
                wait = w - plan->travelTime;
            wait = std::floor(wait * Fps() + 1e-4f) * FrameSeconds();
            if (wait > 0.0f) {
                QueueWait(plan, track, handOver, wait, q);
                t -= wait;
            }
        }
    }
    // 7. Waits, then acts in place.
    if (HasValue(*plan, kParamMotionId, 3)) {
        if (t > 0.0f) QueueWait(plan, track, handOver, t, q);
        QueueActionState(plan, impact, r, a, l, q);
        return 1;
    }
    // 8. The contact is due now.
    if ((options & kOptionTimed) != 0 && t <= 0.001f && t != -1.0f) {
        r->endRule = 6;
        r->endValue = 0.0f;
        if (r->startedSelection != nullptr) r->startedSelection->startVector = l.position;
        SetVector(*a, q);
        TakeFacingTarget(*plan, *a);
        plan->startRecord.AppendState(a);
        return 1;
    }
    return StartApproachAndAction(plan, q, current == plan ? nullptr : current, track, a, handOver, l, options, v, t,
                                  r, impact);
}

}  // namespace MotionUnit
