/*
 * Turns a plan for a contact action into motion states queued on the plan's start record.
 * PlanContactAction leads: it selects a request, stores it in the plan's current work record and
 * starts it aligned to a heading chosen from the plan's type and parameters. A keeper's pass takes
 * its own path. A blended speed change, a step back or a linesman's turn may have to come first,
 * so those states are appended before the action's own. Outside the keeper's path, a request that
 * could not be started aligned is handed to the state as a restart request.
 */
#include "anim/motion/ContactPlanner.h"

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
#include "anim/motion/PlanManager.h"
#include "anim/motion/PlanPreparation.h"
#include "anim/motion/RequestBuilders.h"
#include "anim/motion/SelectTemplate.h"
#include "anim/motion/ServerSidePlan.h"
#include "anim/motion/ServerSidePlanQueries.h"
#include "anim/motion/StepSequenceState.h"

namespace MotionUnit {

namespace {

// Animation parameters the planners align by.
constexpr int32_t kAnimFacing = 7;
constexpr int32_t kAnimTurn = 8;
constexpr int32_t kAnimTackle = 14;
// The action kind of a defender's turn away from a shot (its group is
// "ACTION_OUTFIELD_BLOCK_PROTECT").
constexpr int32_t kShotProtectKind = 30;
constexpr int32_t kAnimExitHeading = 19;
constexpr int32_t kAnimReaction = 48;
constexpr int32_t kAnimIncidental = 58;
constexpr int32_t kAnimCurrentSide = 61;
constexpr int32_t kAnimSide = 62;

// A character moves above this speed at the hand-over point before a
// blended speed change is worth starting, and the entry's speed must differ
// by more than the tolerance.
constexpr float kBlendMinimumSpeed = 1.0f;
constexpr float kBlendSpeedTolerance = 0.01f;

// The heading from a ground point (z, x) to a 3-D point (x, y, z).
float HeadingFrom(float z, float x, const float* to) {
    // Ground vectors put z first, so index 2 of the 3-D point pairs with the first component and
    // index 0 with the second. Swapping them would mirror the headings.
    MotionVector g = MotionVector::Cartesian(to[2] - z, to[0] - x);
    g.UpdatePolar();
    return g.angle;
}

int32_t IntParam(const CServerSidePlan& plan, int32_t id, int32_t fallback) {
    int32_t v = fallback;
    // The second test returns the fallback itself on failure, whatever the failed lookup may have
    // left in v.
    return plan.GetParam(id, v) ? v : fallback;
}

float TopSpeedOf(const CServerSidePlan& plan) { return plan.profile != nullptr ? plan.profile->topSpeed : 0.0f; }
float BodyScaleOf(const CServerSidePlan& plan) { return plan.profile != nullptr ? plan.profile->bodyScale : 1.0f; }

// The character's ground position (z, x): the AI's, else the hand-over's.
void CharacterGround(const CServerSidePlan& plan, const SMotionRecord& h, float& z, float& x) {
    if (const CPlanCharacter* c = plan.GetCharacter()) {
        const Vector3 p = c->GetAiPosition();
        z = p.z, x = p.x;
        return;
    }
    const MotionVector p = Resolved(h.position);
    z = p.HasXY() ? p.x : 0.0f;
    x = p.HasXY() ? p.y : 0.0f;
}

// A parameter's value as the entry plays (negated when mirrored); 0 when
// the entry has none.
float EntryDirection(const CSelectTemplate* entry, bool mirrored, int32_t param) {
    float value = 0.0f, lo = 0.0f, hi = 0.0f;
    // An entry without the parameter and one whose value is unset both count as direction 0, so
    // aligning by it turns the clip's own start straight onto the heading.
    if (!EntryParam(entry, param, value, lo, hi) || IsUnset(value)) return 0.0f;
    return mirrored ? -value : value;
}

// The request goes into the plan's current work record (which holds one
// reference); the old one is released.
void StoreWorkRequest(CServerSidePlan& plan, CParamIdList* r) {
    CParamIdList*& slot = plan.workRequests[plan.workIndex & 1];
    // The new reference is taken before the old one is dropped. Storing the request that already
    // sits in the slot would otherwise risk freeing it between the two calls.
    if (r != nullptr) r->AddReference();
    if (slot != nullptr) slot->Release();
    slot = r;
}

// The entry's speed: its clip's end value (0 for other kinds).
float EntrySpeed(const CSelectTemplate* entry) {
    const CMotionTemplate* t = entry != nullptr ? entry->motionTemplate : nullptr;
    // The kind is checked before the cast below, because only these two kinds are read as clip
    // templates. Other kinds, and a missing entry or template, give speed 0.
    if (t == nullptr || (t->GetKind() != CMotionTemplate::kClip && t->GetKind() != CMotionTemplate::kDynamic))
        return 0.0f;
    return static_cast<const CClipTemplate*>(t)->GetEndValue();
}

int32_t EntryGroup(const CSelectTemplate* entry) {
    return entry != nullptr && entry->paramList != nullptr ? entry->paramList->group : -1;
}

// The request of the plan type, stored and selected; null (and nothing
// stored) when none selects an entry.
CParamIdList* SelectedContactRequest(CServerSidePlan& plan, CMotionTrack* track, const SMotionRecord& h) {
    CParamIdList* r = nullptr;
    // Types with a builder get a fresh request. For the others, the request of the track's current
    // state is used again, with whatever selection it already carries.
    if (HasContactBuilder(plan.GetType())) {
        r = BuildContactRequest(&plan, h);
        if (r != nullptr) {
            // A builder may have set its own reselect callback, so the default goes in only where
            // there is none. The targets must be computed and refreshed before the selection that
            // works from them.
            if (r->reselect == nullptr) r->reselect = &ReselectFromMotion;
            r->ComputeTargetsFromMotion(h);
            r->RefreshTargets();
            r->SelectFromGroup(1);
        }
    } else if (CMotionState* s = track != nullptr ? track->GetCurrent() : nullptr) {
        r = s->GetRequest();
    }
    if (r == nullptr) return nullptr;
    StoreWorkRequest(plan, r);
    if (r->selectedEntry == nullptr || r->selectedEntry->motionTemplate == nullptr) {
        // The request was stored before its entry was checked, so a failure has to empty the slot
        // again. This also drops the plan's reference; the caller must not use the request after a
        // null return.
        StoreWorkRequest(plan, nullptr);
        return nullptr;
    }
    return r;
}

// A ball-facing selection keeps facing the ball as the manager sees it.
void KeepFacingBall(CParamIdList* r, float offset) {
    CPlanManager* m = CPlanManager::m_pInstance;
    if (r == nullptr || m == nullptr) return;
    // The rule stays on the request along with a copy of the ball point pointer or value and an
    // angle offset. Callers pass the negated turn of the entry, so that the clip's built-in turn
    // is allowed for in the same way as in StartAligned.
    r->facingRule = 1;
    r->facingTarget = m->ballPoint;
    r->facingOffset = offset;
}

// The linesman's turn onto the side his signal starts from, queued in front
// of the signal; the signal's state then follows it with a cross-fade.
void QueueLinesmanTurn(CServerSidePlan& plan, const SMotionRecord& h, int32_t current, int32_t selected,
                       float heading) {
    auto* r2 = new CParamIdList;
    r2->Setup(1, gMotionDatabase, 0, BodyScaleOf(plan));
    r2->SetCurrentProposition(0);
    CParamIdProposition* p = r2->GetProposition(0);
    p->Init(2, FindMotionGroup("ACTION_STAND_LINESMAN"));
    // The criteria ask for an entry that leads from the side he stands on now to the side the
    // signal begins with; exchanging the two would ask for the opposite turn.
    p->SetIntCriterion(0, kAnimCurrentSide, current, 0, 0);
    p->SetIntCriterion(1, kAnimSide, selected, 0, 0);
    r2->reselect = &ReselectFromMotion;
    r2->ComputeTargetsFromMotion(h);
    r2->RefreshTargets();
    r2->SelectFromGroup(1);
    plan.blend.Clear();
    CRootMotionState* turn = CRootMotionState::Create();
    turn->stepMode = CRootMotionState::kStepMixed;
    turn->SetProfile(plan.profile);
    // StartAligned hands the request to the state only when something started. Otherwise the turn
    // gets it as a restart request, the same fallback that the signal's state uses.
    if (!StartAligned(r2, turn, h, kAnimTurn, heading)) turn->SetRestartRequest(r2);
    // The state holds the request now (or none was selected).
    r2->AddReference();
    // The extra reference and its release bracket the hand-over: a request the state holds keeps
    // its count.
    r2->Release();
    TakeFacingTarget(plan, *turn);
    // Appended here, before the caller appends the signal's state, which puts the turn in front of
    // it.
    plan.startRecord.AppendState(turn);
}

}  // namespace

// This list must match the switch in BuildContactRequest. A type listed here but not there would
// get a null request and fail to plan; one listed only there would never reach its builder.
bool HasContactBuilder(int32_t type) {
    switch (type) {
        case 0: case 1: case 8: case 9: case 13: case 15: case 16: case 17: case 18: case 20: case 21: case 22:
        case 24: case 26: case 27: return true;
        default: return false;
    }
}

CParamIdList* BuildContactRequest(CServerSidePlan* plan, const SMotionRecord& h) {
    if (plan == nullptr || !HasContactBuilder(plan->GetType())) return nullptr;
    CServerSidePlanQuery view(*plan);
    switch (plan->GetType()) {
        case 0:
        case 1:
        case 9: return BuildStrikeRequest(view, h);
        case 8:
        case 17: return BuildOneOffRequest(view, h);
        case 13: return BuildFreeKickRequest(view, h);
        case 15: return BuildReactionRequest(view, h);
        case 16: return BuildTackleRequest(view, h);
        case 18: return BuildSpecialMoveRequest(view, h);
        case 20: return BuildCollisionRequest(view, h);
        case 21: return BuildKeeperBlockRequest(view, h);
        case 22: return BuildKeeperHandlingRequest(view, h);
        case 24: return BuildIncidentalRequest(view, h);
        case 26: return BuildRefereeSignalRequest(view, h);
        case 27: return BuildLinesmanSignalRequest(view, h);
        default: return nullptr;
    }
}

// Writes the point as x, y, z and 1, and leaves out untouched when it returns false. Ball and
// character modes do not fall back to the point parameter when their source is missing: they fail,
// and the caller must supply a heading of its own.
bool GetFacingPoint(const CServerSidePlan& plan, float out[4]) {
    int32_t mode = kFaceNone;
    plan.GetParam(kParamFacingMode, mode);
    if (mode == kFaceBall) {
        const CPlanManager* m = CPlanManager::m_pInstance;
        const IPlanWorld* world = m != nullptr ? m->GetWorld() : nullptr;
        if (world == nullptr) return false;
        const Vector3 b = world->GetBallPosition();
        out[0] = b.x, out[1] = b.y, out[2] = b.z, out[3] = 1.0f;
        return true;
    }
    if (mode == kFaceCharacter) {
        const CPlanCharacter* c = plan.GetCharacterParam(kParamFacingCharacter);
        const CServerSidePlan* other = c != nullptr ? c->GetMotionHandle() : nullptr;
        const CMotionTrack* t = other != nullptr ? other->track : nullptr;
        const SMotionRecord* r = t != nullptr ? t->GetRecord() : nullptr;
        const MotionVector p = r != nullptr ? Resolved(r->position) : MotionVector();
        if (!p.HasXY()) return false;
        // The record holds (z, x), so the components swap back to 3-D order here, with the height
        // set to 0.
        out[0] = p.y, out[1] = 0.0f, out[2] = p.x, out[3] = 1.0f;
        return true;
    }
    if (!plan.IsParamPresent(kParamFacingPoint)) return false;
    // The vector array begins at parameter 25, so a parameter's vector sits at its id minus 25.
    // The same subtraction appears wherever this code reads a vector.
    const float* p = plan.Params().vectors[kParamFacingPoint - 25];
    out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 1.0f;
    return true;
}

int32_t EntrySideValue(const CSelectTemplate* entry, bool mirrored) {
    int32_t v = 0;
    // A missing parameter and an unset one both give 0, before the mirror map is applied.
    if (!EntryParamInt(entry, kAnimSide, v) || v == static_cast<int32_t>(kParamUnset)) return 0;
    return MirroredSideValue(v, mirrored);
}

int32_t CurrentSideValue(CMotionTrack* track) {
    // No track at all gives 2, while a track without a selection gives 0. The linesman's case
    // compares this result with the entry's side, so the two defaults can lead to different plans.
    if (track == nullptr) return 2;
    const CSelectAnim* s = track->GetSelection();
    if (s == nullptr) return 0;
    const bool mirrored = s->motion != nullptr && s->motion->IsMirrored();
    return EntrySideValue(s->GetEntry(), mirrored);
}

// Starts the request and turns it so that the direction stored in param points along heading.
// Returns false if nothing was selected or started; the state then has no request from here, and
// the caller has to arrange another start.
bool StartAligned(CParamIdList* r, CMotionState* state, const SMotionRecord& h, int32_t param, float heading) {
    if (r == nullptr || state == nullptr || r->selectedEntry == nullptr) return false;
    // StartNow has to come first, since startedSelection is read from the request right after it
    // and tells whether the start worked.
    r->StartNow(nullptr, state, CParamIdList::kFadeTimed);
    CSelectAnim* s = r->startedSelection;
    if (s == nullptr) return false;
    state->SetRequest(r);
    const float own = EntryDirection(r->selectedEntry, r->selectedMirrored != 0, param);
    // The entry's own direction is taken off the wanted heading. For heading 1.0 and an own
    // direction of 0.25 the end facing is 0.75, and 0.75 + 0.25 gives 1.0 again. Mirrored, the own
    // direction is -0.25 and the end facing 1.25.
    s->endFacing = MotionVector::Polar(1.0f, WrapAngle(heading - own));
    s->endFacing.UpdateXY();
    s->startVector = Resolved(h.position);
    return true;
}

bool StartAsHeFaces(CParamIdList* r, CMotionState* state, const SMotionRecord& h) {
    if (r == nullptr || state == nullptr || r->selectedEntry == nullptr) return false;
    r->StartNow(nullptr, state, CParamIdList::kFadeTimed);
    CSelectAnim* s = r->startedSelection;
    if (s == nullptr) return false;
    state->SetRequest(r);
    // The end facing is blanked before StartFromFacing so that an old value cannot pass for a
    // result. If it is still blank afterwards, angle 0 stands in, which gives later code a usable
    // direction.
    s->endFacing = MotionVector();
    s->StartFromFacing(h);
    if (!s->endFacing.HasXY() && !s->endFacing.HasPolar()) {
        s->endFacing = MotionVector::Polar(1.0f, 0.0f);
        s->endFacing.UpdateXY();
    }
    s->startVector = Resolved(h.position);
    return true;
}

// Queues a state that changes his speed to v and gives it a single blended step. A null states
// list means the plan's start record. Returns 0, with nothing queued, when the steering target
// cannot be set up.
int32_t StartBlendedMove(CServerSidePlan* plan, CMotionStateList* states, CMotionTrack* track, SMotionRecord& h,
                         float v) {
    StepSequenceState* s = StepSequenceState::Create();
    s->SetProfile(plan->profile);
    TakeFacingTarget(*plan, *s);
    // The look target of the current state is copied only when the plan's facing parameters gave
    // none, so an explicit target takes priority.
    if (s->GetLookKind() == CMotionState::kLookNone && track != nullptr && track->GetCurrent() != nullptr)
        s->CopyLookTarget(*track->GetCurrent());
    SteeringVectors target;
    // The speed changes but the direction does not: it follows the velocity, then the facing when
    // there is no velocity angle, then 0.
    target.first = MotionVector::Polar(v, ResolvedAngleOr(h.velocity, ResolvedAngleOr(h.facing, 0.0f)));
    const float time = -1.0f;
    if (s->SetupTarget(kSteerStopDistance, SteeringVectorsOf(h), &time, target, TopSpeedOf(*plan),
                       GetTurnAngle(plan->GetType())) == 0) {
        StepSequenceState::Release(s);
        return 0;
    }
    s->MarkTimedPlan(plan->GetType());
    (states != nullptr ? *states : plan->startRecord).AppendState(s);
    CServerSidePlanQuery view(*plan);
    const int32_t group = MovementGroupOf(view, kMoveDynamic);
    CParamIdList* r = BuildBlendMoveRequest(view, h, group);
    MotionStep step;
    step.kind = 1;
    step.subKind = 3;
    step.state = 1;
    step.request = r;
    step.moveFlag = 1;
    step.startMode = 0;
    const float present = ResolvedLength(h.velocity);
    const MotionProfile* p = plan->profile;
    const float rate = p == nullptr ? 0.0f : v > present ? std::fabs(p->acceleration) : -std::fabs(p->deceleration);
    // The time the change takes, positive both ways because the rate carries the sign of the
    // change. From 2 to 5 at acceleration 3 it is 1 s; from 5 to 2 at deceleration 6 it is -3 / -6
    // = 0.5 s. A rate of 0 gives 0 rather than a division by zero.
    step.threshold = rate != 0.0f ? (v - present) / rate : 0.0f;
    if (r != nullptr) {
        r->reselect = &ReselectFromMotion;
        r->ComputeTargetsFromMotion(h);
        r->RefreshTargets();
        r->SelectFromGroup(1);
    }
    const float lo = gMotionDatabase != nullptr ? gMotionDatabase->GetRangeStart(group) : -1.0f;
    const float hi = gMotionDatabase != nullptr ? gMotionDatabase->GetRangeEnd(group) : -1.0f;
    // The group's speed range is scaled by body size. A missing database or a bound that is not
    // positive becomes 0.
    step.minMovingSpeed = lo > 0.0f ? lo * BodyScaleOf(*plan) : 0.0f;
    step.maxSpeed = hi > 0.0f ? hi * BodyScaleOf(*plan) : 0.0f;
    plan->blend.Clear();
    plan->blend.Add(step);
    // The copy comes last, once the blend holds its finished step; changes made to the plan's
    // blend after this line are not written to the state by this call.
    plan->blend.CopyInto(*s);
    return 1;
}

// Reads the request from the plan's current work slot, so SelectedContactRequest must have stored
// it first. The step back is appended here, but the pass state a is not: the caller appends it
// afterwards, which keeps the step in front of the pass.
int32_t PlanKeeperPassInArea(CServerSidePlan* plan, CMotionTrack* track, SMotionRecord& h, CMotionState* a,
                             float entrySpeed) {
    CParamIdList* r = plan->workRequests[plan->workIndex & 1];
    // 1. The margin from the area's edge.
    float contact = 0.0f;
    if (r != nullptr && r->selectedEntry != nullptr && r->selectedEntry->IsImpact() != 0) {
        // Works on a copy, so resolving the vector leaves the shared entry as it was.
        MotionVector c = static_cast<const CSelectTemplateImpact*>(r->selectedEntry)->contactVector;
        c.Resolve();
        contact = c.HasPolar() ? c.length : 0.0f;
    }
    const float scale = track != nullptr ? track->GetBodyScale() : BodyScaleOf(*plan);
    const float margin = KeeperPassMargin(contact, scale);
    // 2, 3. The release point inside the own area.
    const MotionVector here = Resolved(h.position);
    KeeperPassRelease release;
    // Without a world or a penalty area, the release stays at the hand-over point and no step is
    // asked for.
    release.point = {here.HasXY() ? here.x : 0.0f, here.HasXY() ? here.y : 0.0f};
    const CPlanManager* m = CPlanManager::m_pInstance;
    const IPlanWorld* world = m != nullptr ? m->GetWorld() : nullptr;
    float area[4];
    if (world != nullptr && world->GetOwnPenaltyArea(plan->GetCharacter(), area))
        release = KeeperPassReleasePoint(release.point, area[1], area[3], area[0], area[2], margin);
    // 4. From the release point to the pass's target.
    const float* to = plan->Params().vectors[kParamBallSecond - 25];
    // Aimed from the corrected release point, not from where he stands now, so the pass still
    // points at its target after the step back.
    MotionVector e = MotionVector::Cartesian(to[2] - release.point.x, to[0] - release.point.y);
    e.UpdatePolar();
    // 5. The step back, at half top speed, facing the pass.
    if (release.step) {
        StepSequenceState* s = StepSequenceState::Create();
        s->SetProfile(plan->profile);
        TakeFacingTarget(*plan, *s);
        SMotionRecord goal;
        goal.velocity = MotionVector::Polar(entrySpeed, ResolvedAngleOr(h.velocity, ResolvedAngleOr(h.facing, 0.0f)));
        goal.position = MotionVector::Cartesian(release.point.x, release.point.y);
        goal.position.UpdatePolar();
        goal.facing = h.facing;
        constexpr uint32_t kFlags = kSteerToPoint | kSteerMarkHandOver | kSteerStopDistance;
        const float time = -1.0f;
        if (s->SetupTarget(kFlags, SteeringVectorsOf(h), &time, SteeringVectorsOf(goal), 0.5f * TopSpeedOf(*plan),
                           GetTurnAngle(plan->GetType())) == 0) {
            // Only the step is given up here. The pass below is still started, and it keeps the
            // heading worked out from the release point.
            StepSequenceState::Release(s);
        } else {
            s->MarkTimedPlan(plan->GetType());
            plan->startRecord.AppendState(s);
            // Passes the pass heading on as the facing for the movement; the plan's blend is then
            // copied into the step's state.
            BuildFaceWhileMovingBlend(plan, h, goal, track, kFlags, true, e.angle);
            plan->blend.CopyInto(*s);
        }
    }
    // 6. The pass itself, from there, along the pass.
    if (r != nullptr) {
        r->StartNow(nullptr, a, CParamIdList::kFadeTimed);
        a->SetRequest(r);
        if (CSelectAnim* started = r->startedSelection) {
            const float own = EntryDirection(r->selectedEntry, r->selectedMirrored != 0, kAnimExitHeading);
            // The clip's exit heading is lined up with the pass, not its start: for a pass heading
            // of 0.5 and an exit heading of 0.2, the end facing is 0.3.
            started->endFacing = MotionVector::Polar(1.0f, WrapAngle(e.angle - own));
            started->endFacing.UpdateXY();
        }
        r->contactMode = CParamIdList::kContactPlain;
        r->endRule = 1;
        r->endValue = 0.0f;
    }
    return 1;
}

// Returns 0 only when no request with a usable entry is found; nothing is queued in that case.
// Otherwise the action's state goes onto the plan's start record, after whichever states must play
// before it.
int32_t PlanContactAction(CServerSidePlan* plan, CServerSidePlan* current, CMotionTrack* track, SMotionRecord& h,
                          int32_t mode) {
    (void)current;
    // 1.
    CRootMotionState* a = CRootMotionState::Create();
    a->stepMode = CRootMotionState::kStepMixed;
    TakeFacingTarget(*plan, *a);
    // 2.
    CParamIdList* r = SelectedContactRequest(*plan, track, h);
    if (r == nullptr) {
        // The state has not been appended yet, so it still belongs to this function and has to be
        // freed here.
        delete a;
        return 0;
    }
    const CSelectTemplate* entry = r->selectedEntry;
    plan->motionGroup = EntryGroup(entry);
    // 3.
    const float entrySpeed = EntrySpeed(entry);
    const float speed = ResolvedLength(h.velocity);
    if (entry->IsImpact() != 0) {
        // Impact entries get a zeroed contact target and placement settings, and their step mode
        // replaces the mixed one set above.
        a->SetContactTarget(0.0f, 0.0f, 0.0f);
        a->contactPlacement = 1;
        a->onFoot = 1;
        a->stepMode = CRootMotionState::kStepCurrent;
    }
    const int32_t type = plan->GetType();
    // 4. A keeper's pass stays inside his area.
    if (type == kPlanPass && IntParam(*plan, kParamMotionId, -1) == 4) {
        // This path returns early, so neither the blended speed change nor the alignment cases
        // below apply to a keeper's pass.
        PlanKeeperPassInArea(plan, track, h, a, entrySpeed);
        a->SetProfile(plan->profile);
        plan->startRecord.AppendState(a);
        return 1;
    }
    // 5.
    if (mode == 1 && track != nullptr && plan->placement == 0 && speed > kBlendMinimumSpeed &&
        std::fabs(entrySpeed - speed) > kBlendSpeedTolerance)
        StartBlendedMove(plan, nullptr, track, h, entrySpeed);
    // 6. The aligned start, by the first case that applies.
    const float* p27 = plan->Params().vectors[27 - 25];
    const float* p28 = plan->Params().vectors[kParamBallFirst - 25];
    const bool has5 = plan->IsParamPresent(kParamFacingMode);
    const bool has27 = plan->IsParamPresent(27);
    const bool has28 = plan->IsParamPresent(kParamBallFirst);
    const int32_t motion = IntParam(*plan, kParamMotionId, -1);
    const float facing = ResolvedAngleOr(h.facing, 0.0f);
    // Two flags decide the fallback at the end: aligned tells whether a start succeeded, handled
    // whether a case applied that needs no later start. Unless both are true, the state gets a
    // restart request.
    bool aligned = false;
    bool handled = true;
    // The order of the cases matters. A referee's signal with parameter 27 takes that direction
    // even if a facing mode is present, and a one-off motion with a facing mode never reaches the
    // case for its ball vector.
    if (type == kPlanRefereeSignal && has27) {
        aligned = StartAligned(r, a, h, kAnimFacing, GroundVectorOf(p27).angle);
    } else if ((type == kPlanOneOffMotion || type == 24 || type == kPlanRefereeSignal) && has5) {
        float point[4], z = 0.0f, x = 0.0f;
        CharacterGround(*plan, h, z, x);
        // If no facing point can be found, he keeps his present facing as the heading to align to.
        const float heading = GetFacingPoint(*plan, point) ? HeadingFrom(z, x, point) : facing;
        aligned = StartAligned(r, a, h, kAnimTurn, heading);
        const bool ballFacing = motion == 1 || motion == 2 || motion == 3 || motion == 19 || motion == 22 ||
                                motion == 23 || motion == 24 || IntParam(*plan, kParamSteppedSpeed, 0) == 1;
        if (aligned && ballFacing)
            KeepFacingBall(r, -EntryDirection(r->selectedEntry, r->selectedMirrored != 0, kAnimTurn));
        else if (aligned && type == kPlanOneOffMotion)
            SetStartFacing(plan, r->startedSelection);
    } else if (type == kPlanOneOffMotion && has28) {
        aligned = StartAligned(r, a, h, kAnimTurn, GroundVectorOf(p28).angle);
    } else if (type == kPlanShotBlock && IntParam(*plan, kParamActionKind, -1) == kShotProtectKind && has28) {
        // A defender turning from a shot holds the ball's place, not a
        // direction: his motion ends with his back to it.
        float z = 0.0f, x = 0.0f;
        CharacterGround(*plan, h, z, x);
        const float toBall = HeadingFrom(z, x, p28);
        // Half a turn from the ball's heading: with the ball at 0.5 the sum is about 3.64, which
        // wraps to about -2.64. This case stands before the general shot block, which would read
        // the same vector as a direction.
        aligned = StartAligned(r, a, h, kAnimTackle, WrapAngle(toBall + kMotionPi));
    } else if (type == kPlanShotBlock) {
        aligned = StartAligned(r, a, h, kAnimTackle, GroundVectorOf(p28).angle);
        float weight = 0.0f;
        if (aligned && plan->GetFloatParam(42, weight)) {
            // Parameter 42 switches the contact to stretching, but the weight itself is stored
            // only on an impact selection, since the cast is valid for no other.
            r->contactMode = CParamIdList::kContactStretch;
            if (r->startedSelection != nullptr && r->startedSelection->IsImpact() != 0)
                static_cast<CSelectAnimImpact*>(r->startedSelection)->impactWeight = weight;
        }
    } else if (type == kPlanSpecialMove && has27) {
        aligned = StartAligned(r, a, h, kAnimFacing, GroundVectorOf(p27).angle);
    } else if (type == kPlanReaction || type == kPlanPushedAside) {
        int32_t kind = 0;
        if (plan->GetParam(kParamActionKind, kind)) {
            // A moving character is aligned to his direction of travel. Standing still, or with
            // kind 45, he is aligned to his facing, which also serves when the velocity has no
            // angle.
            const bool moving = speed > 0.0f && kind != 45;
            aligned = StartAligned(r, a, h, kAnimFacing, moving ? ResolvedAngleOr(h.velocity, facing) : facing);
        } else if (has28) {
            aligned = StartAligned(r, a, h, kAnimReaction, GroundVectorOf(p28).angle);
        } else {
            aligned = StartAligned(r, a, h, kAnimFacing, facing);
        }
    } else if (type == 24 && IntParam(*plan, kParamActionKind, -1) == 57) {
        float z = 0.0f, x = 0.0f;
        CharacterGround(*plan, h, z, x);
        aligned = StartAligned(r, a, h, kAnimIncidental, HeadingFrom(z, x, plan->Params().vectors[kParamTarget - 25]));
    } else if (type == kPlanLinesmanSignal) {
        const MotionVector here = Resolved(h.position);
        const GroundPoint d = LinesmanSignalDirection({here.HasXY() ? here.x : 0.0f, here.HasXY() ? here.y : 0.0f});
        // The direction is (1, 0) or (-1, 0), so the heading is 0 or pi. A first component of -20
        // gives 0; 20, and also exactly 0, gives pi.
        const float heading = std::atan2(d.y, d.x);
        const int32_t c = CurrentSideValue(track);
        const int32_t e = EntrySideValue(r->selectedEntry, r->selectedMirrored != 0);
        if (c == e) {
            aligned = StartAligned(r, a, h, kAnimTurn, heading);
        } else {
            // On different sides the turn goes first and is started at once. The signal is
            // deliberately left unstarted, so that it begins through the restart request when its
            // state becomes current.
            QueueLinesmanTurn(*plan, h, c, e, heading);
            handled = false;
        }
    } else if (type == kPlanOneOffMotion && (motion == 15 || motion == 16)) {
        const MotionVector here = Resolved(h.position);
        const GroundPoint d = LinesmanSignalDirection({here.HasXY() ? here.x : 0.0f, here.HasXY() ? here.y : 0.0f});
        aligned = StartAligned(r, a, h, kAnimTurn, std::atan2(d.y, d.x));
    } else {
        handled = false;
    }
    // Every other case (and an aligned start that started nothing): the track
    // starts the request with a cross-fade when the state becomes current.
    if (!handled || !aligned) a->SetRestartRequest(r);
    a->SetProfile(plan->profile);
    // Appended last, behind any speed change or turn queued above.
    plan->startRecord.AppendState(a);
    // 7.
    return 1;
}

}  // namespace MotionUnit
