// Plan preparation and choice on the plans themselves: the ten steps of
// Prepare, Choose, and the small plan operations the planners share.
#include "anim/motion/PlanPreparation.h"

#include <cmath>

#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/ContactPlanner.h"
#include "anim/motion/KeeperPlanner.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/MovementPlanner.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/OneStepPlanner.h"
#include "anim/motion/PlacementPlanner.h"
#include "anim/motion/PlanCharacter.h"
#include "anim/motion/PlanManager.h"
#include "anim/motion/PlanQueries.h"
#include "anim/motion/SelectTemplate.h"
#include "anim/motion/ReachCheck.h"
#include "anim/motion/ServerSidePlan.h"
#include "anim/motion/TuningProfiles.h"
#include "core/CrashScreen.h"

namespace MotionUnit {

namespace {

// Null also when the plan is itself the current one. Callers then use the plan as its own source,
// so the running plan and the new one are never the same object under two names.
CServerSidePlan* CurrentPlanOf(const CServerSidePlan& plan) {
    const CPlanCharacter* c = plan.GetCharacter();
    CServerSidePlan* current = c != nullptr ? c->GetMotionHandle() : nullptr;
    return current != &plan ? current : nullptr;
}

uint32_t ManagerFrame() {
    const CPlanManager* m = CPlanManager::m_pInstance;
    return m != nullptr ? m->GetFrameCounter() : 0u;
}

// An absent parameter counts as zero.
bool NonZero(const CServerSidePlan& plan, int32_t id) {
    int32_t v = 0;
    return plan.GetParam(id, v) && v != 0;
}

// Type 19 counts whatever its action kind; types 2 and 3 need kind 66 or 2. An absent kind stays
// -1 and matches neither.
bool IsStrike(const CServerSidePlan& plan) {
    int32_t kind = -1;
    plan.GetParam(kParamActionKind, kind);
    const int32_t type = plan.GetType();
    return ((kind == 66 || kind == 2) && (type == 2 || type == 3)) || type == 19;
}

TuningInputs InputsOf(const CPlanCharacter& c) {
    TuningInputs in;
    SPlanPlayerData data;
    // Without player data the abilities, height and variance keep the defaults of TuningInputs;
    // the height scaling and speeds are filled either way.
    in.hasPlayerData = c.GetPlanPlayerData(data);
    if (in.hasPlayerData) {
        for (int32_t i = 0; i < 4; ++i) in.abilities[i] = data.abilities[i];
        in.heightCm = data.height;
        in.varianceUpper = data.skillVarianceUpper;
        in.varianceLower = data.skillVarianceLower;
    }
    in.heightScaling = c.GetHeightScaling() != 0;
    c.GetSpeedValues(in.speeds[0], in.speeds[1]);
    return in;
}

// The travel time from the hand-over point to the target at `speed`, with
// the turn allowance for a change of heading.
float TravelTime(const SMotionRecord& h, const float* target, float speed) {
    // World z becomes the motion vector's x and world x its y, the same frame as the record's
    // positions, so the two can be subtracted.
    MotionVector d = MotionVector::Cartesian(target[2], target[0]);
    const MotionVector p = Resolved(h.position);
    if (p.HasXY()) d.Subtract(p);
    d.UpdatePolar();
    // Guards the division below: without a speed, a target at any distance gets kAiUnset, and one
    // already reached costs no time.
    if (!(speed > 0.0f)) return d.length > 0.0f ? kAiUnset : 0.0f;
    const MotionVector v = Resolved(h.velocity);
    const float turn = v.HasPolar() && v.length > 0.0f && d.length > 0.0f ? std::fabs(WrapAngle(d.angle - v.angle))
                                                                          : 0.0f;
    // For 10 m at 5 m/s this gives 2 s, plus the allowance times the angle between the present
    // heading and the way to the target. A standing character pays nothing for turning.
    return d.length / speed + kTravelTurnAllowance * turn;
}

// The run alone.
float SaveApproachTime(const CServerSidePlan& plan, const SMotionRecord& h, const float* target, float fallbackSpeed) {
    const MotionProfile* profile = plan.profile;
    const float top = TargetSpeed(plan);
    MotionVector d = MotionVector::Cartesian(target[2], target[0]);
    const MotionVector p = Resolved(h.position);
    if (p.HasXY()) d.Subtract(p);
    d.UpdatePolar();
    const float a = profile != nullptr ? std::fabs(profile->acceleration) : 0.0f;
    // The magnitudes are taken first, so the profile's own sign does not matter: RunTime is given
    // a negative brake and a positive acceleration.
    const float brake = profile != nullptr ? -std::fabs(profile->deceleration) : 0.0f;
    // Without a profile, or with a zero rate or top speed, the run cannot be computed and the
    // plain travel estimate is used.
    if (!(top > 0.0f) || !(a > 0.0f) || !(brake < 0.0f)) return TravelTime(h, target, fallbackSpeed);
    const MotionVector v = Resolved(h.velocity);
    float along = 0.0f, turn = 0.0f;
    if (v.HasPolar() && v.length > 0.0f && d.length > 0.0f) {
        const float off = WrapAngle(d.angle - v.angle);
        // Only the part of the speed that leads towards the target helps: 4 m/s at 60 degrees off
        // counts as 2, and running away counts as 0, not as a negative start.
        along = std::fmax(v.length * std::cos(off), 0.0f);
        turn = std::fabs(off);
    }
    const float run = RunTime(along, d.length, top, top, brake, a);
    // A negative result is taken as no answer from RunTime, not as a time.
    if (run < 0.0f) return TravelTime(h, target, fallbackSpeed);
    return run + kTravelTurnAllowance * turn;
}

// The time a keeper's save needs before its contact: the run to where his
// save starts, then the save's clip up to its contact, played at its
// fastest. On the run, from his speed along the way (none for a keeper
// standing, facing the shot or stepping across it) he speeds up at his
// profile's acceleration to its top speed and goes into the save from the
// run, so he need not slow down; the turn allowance as for any travel.
// Timed as a run at top speed from the first frame, with the clip's own
// time left out, a standing keeper reached shots far beyond his dive: the
// timed approach has no speed cap and ran him there whatever the time.
float SaveRunTime(const CServerSidePlan& plan, const SMotionRecord& h, const float* target, float fallbackSpeed) {
    // Stays 0 when no entry is selected or the entry is not an impact one. The IsImpact test must
    // come before the cast, because contactTime belongs to the impact type.
    float clip = 0.0f;
    const CParamIdList* r = plan.workRequests[plan.workIndex & 1];
    if (r != nullptr && r->selectedEntry != nullptr && r->selectedEntry->IsImpact() != 0)
        clip = static_cast<const CSelectTemplateImpact*>(r->selectedEntry)->contactTime / kMostSaveRate;
    return clip + SaveApproachTime(plan, h, target, fallbackSpeed);
}

// The point a keeper's save is run to: the target moved by the save check's
// offset, or, without one, brought towards the hand-over position by the
// entry's reach (never past it).
void ApplySaveReach(const CServerSidePlan::SWorkValues& w, const SMotionRecord& h, float target[4]) {
    // The offset's first component runs along world z and its second along world x. Both being
    // zero means that no offset was left, and the reach is used instead.
    if (w.offsetVector[0] != 0.0f || w.offsetVector[1] != 0.0f) {
        target[2] += w.offsetVector[0];
        target[0] += w.offsetVector[1];
        return;
    }
    const MotionVector p = Resolved(h.position);
    if (!(w.reachDistance > 0.0f) || !p.HasXY()) return;
    const float dz = target[2] - p.x, dx = target[0] - p.y;
    const float d = std::hypot(dz, dx);
    // At distance 5 with reach 2, keep is 0.6 and the point lies 3 m along the way. At distance
    // 1.5 the target falls on the keeper's own position. The division happens only when d exceeds
    // a positive reach, so d is not zero.
    const float keep = d > w.reachDistance ? (d - w.reachDistance) / d : 0.0f;
    target[2] = p.x + dz * keep;
    target[0] = p.y + dx * keep;
}

}  // namespace

// A stepped speed takes slot 4 ahead of any gait; a plan without a gait is treated as gait 2.
int32_t GetPlanProfileIndex(const CServerSidePlan& plan) {
    if (NonZero(plan, kParamSteppedSpeed)) return 4;
    int32_t gait = 2;
    plan.GetParam(kParamGait, gait);
    return GetProfileIndexForGait(gait);
}

// Clears the flag first, so that each early return leaves it at 0. Both plans need a target, and
// both must be stepped or both strikes: a plan that is neither never matches. The targets
// themselves are compared last.
bool RunSameRequestTest(CServerSidePlan& plan, const CServerSidePlan* current) {
    plan.sameRequest = 0;
    if (current == nullptr || !plan.IsParamPresent(kParamTarget) || !current->IsParamPresent(kParamTarget))
        return false;
    if (NonZero(plan, kParamSteppedSpeed)) {
        if (!NonZero(*current, kParamSteppedSpeed)) return false;
    } else if (plan.IsParamPresent(kParamActionKind)) {
        if (!current->IsParamPresent(kParamActionKind) || !IsStrike(plan) || !IsStrike(*current)) return false;
    } else {
        return false;
    }
    if (!AreSameTargets(plan.Params().vectors[kParamTarget - 25], current->Params().vectors[kParamTarget - 25]))
        return false;
    plan.sameRequest = 1;
    return true;
}

void ComputePlanProfiles(CServerSidePlan& plan, uint32_t frame) {
    const CPlanCharacter* c = plan.GetCharacter();
    TuningInputs in;
    if (c != nullptr) in = InputsOf(*c);
    MotionProfile* fresh[kTuningProfileCount];
    ComputeTuningProfiles(in, frame, fresh);
    for (int32_t i = 0; i < kTuningProfileCount; ++i) {
        // The old reference is dropped before the slot is overwritten. The fresh profiles are
        // stored without a further AddReference, so the plan takes over those it was given.
        MotionProfile::Release(plan.profiles[i]);
        plan.profiles[i] = fresh[i];
    }
}

void RefreshProfilesAtSubmission(CServerSidePlan& plan, CServerSidePlan& current, uint32_t frame) {
    // The frame of the first profile stands for the whole set, so the five are shared or
    // recomputed together.
    if (current.profiles[0] == nullptr || ProfilesNeedRefresh(frame, current.profiles[0]->frame)) {
        ComputePlanProfiles(plan, frame);
        return;
    }
    for (int32_t i = 0; i < kTuningProfileCount; ++i) {
        // The new reference is taken before the old one is released: if both slots hold the same
        // profile, the other order could free it in between.
        if (current.profiles[i] != nullptr) current.profiles[i]->AddReference();
        MotionProfile::Release(plan.profiles[i]);
        plan.profiles[i] = current.profiles[i];
    }
}

// The action's own facing mode goes before the general one, unless it is absent or kFaceNone.
// out.kind is written even when the answer is false, while the point is filled only on true.
bool GetFacingTarget(const CServerSidePlan& plan, SFacingTarget& out) {
    int32_t kind = kFaceNone, pointId = 0, characterId = 0;
    if (int32_t v = kFaceNone; plan.GetParam(kParamActionFacingMode, v) && v != kFaceNone) {
        kind = v, pointId = kParamActionFacingPoint, characterId = kParamActionFacingCharacter;
    } else if (plan.GetParam(kParamFacingMode, v)) {
        kind = v, pointId = kParamFacingPoint, characterId = kParamFacingCharacter;
    }
    out.kind = kind;
    switch (kind) {
        case kFacePoint: {
            // Vector parameters are numbered from 25, so the id less 25 is the row.
            const float* p = plan.Params().vectors[pointId - 25];
            out.point[0] = p[0], out.point[1] = p[1], out.point[2] = p[2], out.point[3] = 1.0f;
            return true;
        }
        case kFaceCharacter: {
            const CPlanCharacter* c = plan.GetCharacterParam(characterId);
            const CServerSidePlan* other = c != nullptr ? c->GetMotionHandle() : nullptr;
            const CMotionTrack* t = other != nullptr ? other->track : nullptr;
            const SMotionRecord* r = t != nullptr ? t->GetRecord() : nullptr;
            // A character can be faced only through his current plan's track; a gap anywhere in
            // that chain, or an unknown position, means no target.
            if (r == nullptr || !Resolved(r->position).HasXY()) return false;
            const MotionVector p = Resolved(r->position);
            // Back from the motion frame to world axes: y is world x and x is world z, at height
            // 0.
            out.point[0] = p.y, out.point[1] = 0.0f, out.point[2] = p.x, out.point[3] = 1.0f;
            return true;
        }
        case kFaceBall: {
            const CPlanManager* m = CPlanManager::m_pInstance;
            const IPlanWorld* world = m != nullptr ? m->GetWorld() : nullptr;
            if (world == nullptr) return false;
            const Vector3 b = world->GetBallPosition();
            out.point[0] = b.x, out.point[1] = b.y, out.point[2] = b.z, out.point[3] = 1.0f;
            return true;
        }
        default: return false;
    }
}

// Leaves the state's look target untouched when the plan names no facing or it cannot be resolved.
void TakeFacingTarget(const CServerSidePlan& plan, CMotionState& state) {
    SFacingTarget f;
    if (GetFacingTarget(plan, f) && f.kind != kFaceNone) state.SetLookInline(f.point[0], f.point[1], f.point[2]);
}

// Without a profile the top speed passed on is 0, so callers have to be ready for an answer that
// is not positive.
float TargetSpeed(const CServerSidePlan& plan) {
    float factor = 1.0f;
    plan.GetFloatParam(kParamSpeedFactor, factor);
    const float top = plan.profile != nullptr ? plan.profile->topSpeed : 0.0f;
    return TargetSpeedFor(factor, top, NonZero(plan, kParamSteppedSpeed));
}

// Replaces the plan's target with a point ahead of where the running motion will hand over, and
// its time with that motion's end. The hand-over must be computed first, as the time, the position
// and the speed are all read from it.
bool Retarget(CServerSidePlan& plan) {
    CServerSidePlan* current = CurrentPlanOf(plan);
    CServerSidePlan& source = current != nullptr ? *current : plan;
    source.ComputeHandOver(kPlanBallControl);
    plan.SetFloatParam(kParamTime, source.endTime);
    const SMotionRecord& h = source.GetHandOverState();
    MotionVector p = Resolved(h.position);
    MotionVector v = Resolved(h.velocity);
    float speed = source.GetSpeed();
    Vector3 target(0.0f, 0.0f, 0.0f, 1.0f);
    if (p.HasXY()) target = Vector3(p.y, 0.0f, p.x, 1.0f);
    if (v.HasPolar() && v.length > 0.0f) {
        const float reach = kRetargetSpeedFraction * speed;
        // Angles are measured from world z, so the sine goes to x and the cosine to z: at angle 0
        // and speed 6 the target moves along z by 6 times the fraction. Without a velocity it
        // stays at the hand-over position.
        target.x += reach * std::sin(v.angle);
        target.z += reach * std::cos(v.angle);
    }
    plan.SetVectorParam(kParamTarget, target);
    return true;
}

bool Resteer(CServerSidePlan& plan) {
    CMotionTrack* t = plan.track;
    if (t == nullptr || t->GetRecord() == nullptr) return false;
    // Copied, so the planner works on its own record and not on the one the track holds.
    SMotionRecord here = *t->GetRecord();
    // Anything still waiting in the start record is removed first, because the test after planning
    // takes a non-null first state as proof of a new plan.
    delete plan.startRecord.first;
    plan.startRecord.Clear();
    PlanMovement(&plan, t, here, nullptr);
    if (plan.startRecord.first == nullptr) return false;
    t->QueueState(plan.startRecord, 1, 0.0f);
    return true;
}

// Queues one of the running entry's listed follow-ons for the moment the present motion ends. It
// answers false, with nothing queued, when there is no running entry, it lists no follow-ons, or
// none can be selected.
bool FollowOn(CServerSidePlan& plan) {
    CMotionTrack* t = plan.track;
    const CSelectAnim* running = t != nullptr ? t->GetSelection() : nullptr;
    const CSelectTemplate* entry = running != nullptr ? running->GetEntry() : nullptr;
    if (entry == nullptr || entry->GetFollowOnCount() <= 0) return false;
    plan.ComputeHandOver(plan.GetType());
    auto* r = new CParamIdList;
    r->Setup(1, gMotionDatabase, 0, plan.profile != nullptr ? plan.profile->bodyScale : 1.0f);
    r->SetCurrentProposition(0);
    // A proposition with no criteria rejects nothing on score or range, which leaves TestCandidate
    // with just its use-count tie-break.
    r->GetProposition(0)->Init(0, CParamIdList::kAnyGroup);
    r->ComputeTargetsFromMotion(plan.GetHandOverState());
    r->RefreshTargets();
    r->SelectFromList(1, *entry);
    if (r->selectedEntry == nullptr) {
        // The new request has no holder yet, so a reference is taken and given back to let Release
        // dispose of it.
        r->AddReference();
        r->Release();
        return false;
    }
    CRootMotionState* state = CRootMotionState::Create();
    state->stepMode = CRootMotionState::kStepMixed;
    state->SetRestartRequest(r);
    state->SetProfile(plan.profile);
    CMotionStateList list;
    list.AppendState(state);
    // An end time that is negative or unset becomes 0, so the follow-on is never queued for a
    // moment in the past.
    t->QueueState(list, 0, plan.endTime > 0.0f ? plan.endTime : 0.0f);
    return true;
}

bool InstallContactCallback(CServerSidePlan& plan) {
    CServerSidePlan* current = CurrentPlanOf(plan);
    // The callback goes on the running plan's track when there is one, since that is the track now
    // playing.
    CMotionTrack* t = current != nullptr ? current->track : plan.track;
    if (t == nullptr) return false;
    int32_t mode = 0;
    plan.GetParam(kParamContactMode, mode);
    if (mode == 1) {
        const CPlanCharacter* other = plan.GetCharacterParam(kParamContactCharacter);
        const CServerSidePlan* otherPlan = other != nullptr ? other->GetMotionHandle() : nullptr;
        // A partner without a plan leaves the paired track null, yet the paired callback is
        // installed all the same.
        t->pairedTrack = otherPlan != nullptr ? otherPlan->track : nullptr;
        t->contactCallback = &CParamIdList::PairedContactCallback;
        return true;
    }
    if (mode == 2) {
        t->contactCallback = &CParamIdList::SingleContactCallback;
        return true;
    }
    return false;
}

// Decides whether the plan can go on to Choose. It returns true only after setting kStateReady; a
// failed check leaves the plan at kStatePrepared and, for reach or timing, records the reason with
// the manager.
bool CServerSidePlan::Prepare() {
    CPlanManager* manager = CPlanManager::m_pInstance;
    CServerSidePlan* current = CurrentPlanOf(*this);
    CPlanCharacter* character = GetCharacter();
    // 1. Feedback, same request, clock.
    if (manager != nullptr) {
        // Cleared before any check, so that a failure recorded further down belongs to this plan.
        manager->ClearContactRequest();
        if (const IPlanWorld* world = manager->GetWorld()) planningClock = world->GetAiTime();
    }
    RunSameRequestTest(*this, current);
    // 2. Gait default.
    int32_t motion = -1, gait = -1;
    const bool hasGait = GetParam(kParamGait, gait);
    // The motion id is read even when a gait is given, because the timing step looks at it again.
    if (GetParam(kParamMotionId, motion) && motion == 6) {
        if (!hasGait) SetParam(kParamGait, 2);
    } else if (character == nullptr || character->GetGaitOverride() == 0) {
        // A missing gait or gait 2 becomes 4, and gait 1 becomes 3. Motion 6 and characters with a
        // gait override are not remapped.
        if (!hasGait || gait == 2)
            SetParam(kParamGait, 4);
        else if (gait == 1)
            SetParam(kParamGait, 3);
    }
    // 3.
    SetStateWord(kStatePrepared);
    contactTime = kUnsetTime;
    endTime = 0.0f;
    endTimeFlag = 0;
    // 4. Profile.
    if (current != nullptr && profile == nullptr) {
        // The running plan's set is shared by reference. If it has none for this slot, profile
        // stays null and Choose fills it.
        MotionProfile* p = current->profiles[GetPlanProfileIndex(*this)];
        if (NonZero(*this, kParamSteppedSpeed)) p = current->profiles[4];
        if (p != nullptr) {
            p->AddReference();
            profile = p;
        }
    }
    // 5. Placement.
    if (IsParamPresent(kParamPlacement)) {
        // Leaves before the track and timing checks, so a placement plan can be ready without a
        // track.
        placement = 1;
        SetStateWord(kStateReady);
        return true;
    }
    // 6.
    placement = 0;
    if (GetEffectiveTrack() == nullptr) return false;
    // 7. Hand-over point.
    CServerSidePlan& from = current != nullptr ? *current : *this;
    // Must come before the reach check and the timing, which work from the hand-over state and the
    // running plan's end time.
    from.ComputeHandOver(GetType());
    // 8. By category.
    const int32_t category = PlanCategory(GetType());
    // These categories are ready as they stand; the reach and arrival checks below do not apply to
    // them.
    if (category == kCategoryContact || category == kCategoryContactStep || category == kCategoryKeeper) {
        SetStateWord(kStateReady);
        return true;
    }
    if ((category == kCategoryOneStep || category == kCategoryOther) && gMotionDatabase != nullptr) {
        planningFrame = ManagerFrame();
        SMotionRecord h = from.GetHandOverState();
        // Runs before the timing on purpose: for a save, the offset, the reach and the chosen
        // entry it leaves behind are read there.
        if (!ReachCheck(this, GetEffectiveTrack(), h)) {
            if (manager != nullptr) manager->RecordContactFailure(1);
            return false;
        }
    }
    // 9. Timing.
    float t40 = -1.0f, t41 = -1.0f;
    const bool timed56 = NonZero(*this, kParamTimedArrival);
    const bool has40 = GetFloatParam(kParamTime, t40) && t40 >= 0.0f;
    const bool has41 = GetFloatParam(kParamSecondTime, t41) && t41 >= 0.0f;
    // Nothing fixes an arrival, so there is nothing to check; a negative time counts as not given.
    if (!timed56 && !has40 && !has41) {
        startTime = -1.0f;
        SetStateWord(kStateReady);
        return true;
    }
    const float currentEnd = current != nullptr ? current->endTime : 0.0f;
    if (motion == 3) {
        // Motion 3 is judged on time alone: with the running motion ending at 0.5, a requested 0.8
        // is accepted and 0.3 is not.
        if (!has40 || currentEnd <= t40) SetStateWord(kStateReady);
    } else if (!IsParamPresent(kParamTarget)) {
        SetStateWord(kStateReady);
    } else {
        const SMotionRecord& h = from.GetHandOverState();
        float speed = 0.0f;
        if (const CMotionTrack* t = GetEffectiveTrack(); t != nullptr && t->GetRecord() != nullptr)
            speed = Resolved(t->GetRecord()->velocity).HasPolar() ? Resolved(t->GetRecord()->velocity).length : 0.0f;
        if (float f = 1.0f; GetFloatParam(kParamSpeedFactor, f)) speed *= f;
        int32_t kind = 23;
        // For ball control without an action kind, or with kind 23, the speed is a share of the
        // top speed. An absent share gives 0, which the fallback below replaces with the target
        // speed.
        if (GetType() == kPlanBallControl && (!GetParam(kParamActionKind, kind) || kind == 23)) {
            float second = 0.0f;
            GetFloatParam(kParamSecondSpeed, second);
            speed = second * (profile != nullptr ? profile->topSpeed : 0.0f);
        }
        // A positive second time discards the measured speed, so the estimate uses the target
        // speed instead.
        if (has41 && t41 > 0.0f) speed = 0.0f;
        // A standing character makes for the target at the speed asked of him.
        if (!(speed > 0.0f)) speed = TargetSpeed(*this);
        // A keeper's save is played from where his dive's reach meets the
        // ball: the reach check left that as the offset from the target (the
        // save check) or as the entry's reach: only the way to that point is
        // run, not the way to the ball.
        float target[4];
        // A copy, because the save adjustment moves the point and the plan's own target must stay
        // on the ball.
        for (int32_t i = 0; i < 4; ++i) target[i] = Params().vectors[kParamTarget - 25][i];
        const bool save = GetType() == kPlanKeeperSave && category == kCategoryOneStep;
        if (save) ApplySaveReach(CurrentWorkValues(), h, target);
        float travel = save ? SaveRunTime(*this, h, target, speed) : TravelTime(h, target, speed);
        startTime = travel;
        // A timed arrival takes the estimate as its requested time, overwriting any time given
        // before.
        if (timed56) SetFloatParam(kParamTime, travel), t40 = travel;
        const bool asked = GetFloatParam(kParamTime, t40) && t40 >= 0.0f;
        if (!asked) {
            SetStateWord(kStateReady);
        } else {
            // Both times count from now, while the run starts only at the hand-over. With the
            // hand-over at 0.4, a request for 1.2 leaves 0.8; a negative remainder means the
            // moment passes before he is free, and the plan fails.
            const float left = t40 - currentEnd;
            if (left >= 0.0f) {
                MotionVector d = MotionVector::Cartesian(target[2], target[0]);
                const MotionVector p = Resolved(h.position);
                if (p.HasXY()) d.Subtract(p);
                d.UpdatePolar();
                const float fitted = FitTravelTime(d.length, travel, speed);
                // The fitted run is moved back onto the clock of the request: 0.7 after a
                // hand-over at 0.4 is compared as 1.1.
                const float reachable = currentEnd + fitted;
                if (IsTimingReachable(t40, reachable, startTime)) SetStateWord(kStateReady);
            }
        }
    }
    // 10.
    if (GetState() == kStatePrepared && manager != nullptr) manager->RecordContactFailure(2);
    return GetState() == kStateReady;
}

// Builds the motion that Prepare allowed and leaves it in startRecord. The outcome is written to
// both the planned flag and the state word, and a start that is still queued is a fatal error, as
// a second one would be added to it.
bool CServerSidePlan::Choose() {
    // 1.
    if (startRecord.first != nullptr)
        FatalErrorf("Motion plan of type %d planned again while its start is still queued", GetType());
    // 2. The planning frame is the manager's frame counter.
    planningFrame = ManagerFrame();
    SetPlanned(false);
    CServerSidePlan* current = CurrentPlanOf(*this);
    // 3. A character's first plan computes his profiles; so does a plan that
    // found none to share.
    if (current == nullptr || profile == nullptr) {
        // A filled slot 1 shows that a set was already shared or computed at submission, so it is
        // not computed twice.
        if (profiles[1] == nullptr) ComputePlanProfiles(*this, planningFrame);
        if (profile == nullptr) {
            // A first plan takes slot 1 whatever its gait; later ones go by stepped speed and
            // gait. The reference taken next is separate from the one the array holds.
            profile = profiles[current == nullptr ? 1 : GetPlanProfileIndex(*this)];
            if (profile != nullptr) profile->AddReference();
        }
    }
    bool ok = false;
    if (placement != 0) {
        // 4. The placement planner answers 0; the plan is still one to
        // submit, so it counts as chosen.
        PlanPlacement(this);
        ok = true;
    } else {
        // 5.
        CServerSidePlan& from = current != nullptr ? *current : *this;
        // Computed again instead of relying on the result from Prepare, so that the planners start
        // from the running motion as it is now.
        from.ComputeHandOver(GetType());
        SMotionRecord h = from.GetHandOverState();
        CMotionTrack* t = from.track;
        // The category picks exactly one planner, and only an answer of 1 counts as success.
        const int32_t category = PlanCategory(GetType());
        if (category == kCategoryMovement)
            ok = PlanMovement(this, t, h, current) == 1;
        // Without the motion database (the AI's harness runs without the
        // animation layer) the action planners have nothing to choose from:
        // the stand-in outcome keeps those plans going.
        else if ((category == kCategoryOneStep || category == kCategoryOther) && gMotionDatabase != nullptr)
            ok = PlanOneStepAction(this, t, h) == 1;
        else if ((category == kCategoryContact || category == kCategoryContactStep) && gMotionDatabase != nullptr)
            ok = PlanContactAction(this, current, t, h, category == kCategoryContactStep ? 1 : 0) == 1;
        else if (category == kCategoryKeeper && gMotionDatabase != nullptr)
            ok = PlanKeeperHandling(this, current, t, h) == 1;
        else
            ok = ChooseStandIn(*this);
    }
    // 6.
    SetPlanned(ok);
    SetStateWord(ok ? kStatePlanned : kStateFailed);
    return ok;
}

}  // namespace MotionUnit

namespace MotionUnit {

namespace {
// How long an action planned without the motion database stands.
constexpr float kStandInSeconds = 0.5f;
}  // namespace

// Queues a plain standing motion and always succeeds. Movement plans get a duration of -1, the
// others half a second, so an action still comes to an end.
bool ChooseStandIn(CServerSidePlan& plan) {
    const int32_t type = plan.GetType();
    const bool endsByItself = type != kPlanMovement && type != kPlanUserMovement;
    CRootMotionState* state = CRootMotionState::Create();
    state->SetTimed(0);
    state->SetDuration(endsByItself ? kStandInSeconds : -1.0f);
    const int32_t group = FindMotionGroup("ACTION_STAND");
    plan.motionGroup = group;
    // Without a database, a matching group or an entry in it, the state is still queued, only with
    // no request to play.
    if (const MotionDatabase* db = gMotionDatabase; db != nullptr && group >= 0) {
        const int32_t count = db->GetEntryCount(group);
        if (count > 0) {
            auto* request = new CParamIdList;
            request->database = gMotionDatabase;
            // The remainder keeps the index inside the group: variation 7 with three entries takes
            // entry 1. The variation must not be negative.
            request->selectedEntry = db->GetEntry(group, plan.variation % count);
            state->SetRestartRequest(request);
        }
    }
    state->SetProfile(plan.profile);
    plan.startRecord.AppendState(state);
    return true;
}

}  // namespace MotionUnit
