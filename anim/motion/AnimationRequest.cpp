/*
 * Turns a request's targets into lengths and angles, searches for the animation entry that suits
 * them best and starts it with a fade-in. Setup creates the propositions, SetTarget names the
 * sources, and the ComputeTargets methods write the words that criteria can point at.
 * SelectFromGroup and SelectFromList then let the current proposition judge the candidates and
 * leave their result in selectedEntry and selectedMirrored. StartSelected and StartNow read that
 * pair, so a selection has to come before them. UpdateFacing works apart from the target slots,
 * from its own rule and target, but also reads selectedMirrored.
 */
#include "anim/motion/AnimationRequest.h"

#include <cmath>
#include <new>

#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionPools.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/SelectTemplate.h"

namespace MotionUnit {

// Ends of the list of live requests, linked through each request's own next and previous. The
// constructor appends at the end and the destructor unlinks, so both ends are null when no request
// is alive.
CParamIdList* CParamIdList::s_pFirst = nullptr;
CParamIdList* CParamIdList::s_pLast = nullptr;

namespace {

// The timed cross-fade lasts 1/12 s.
constexpr float kFadeSeconds = 1.0f * 0.0833333f;
// Facing rules 5 to 8 latch a new target beyond this, and turn at most this
// much per sixtieth of a second.
constexpr float kFacingLatch = 0.35f;
constexpr float kFacingTurnPerTick = 0.06f;
// The dynamic-move groups.
constexpr int32_t kFirstDynamicGroup = 111;
constexpr int32_t kLastDynamicGroup = 127;
constexpr int32_t kLinesmanGroup = 119;
constexpr int32_t kCollisionGroup = 125;

// A null database counts as an empty group. GroupEntry makes no such test, so the count or the
// database has to be checked before an entry is fetched.
int32_t GroupCount(const IMotionGroups* db, int32_t group) { return db != nullptr ? db->GetEntryCount(group) : 0; }

CSelectTemplate* GroupEntry(const IMotionGroups* db, int32_t group, int32_t i) { return db->GetEntry(group, i); }

// Falls back to a sixtieth of a second while the frame length is zero or less, so the time limits
// built on it do not collapse to zero.
float FrameTime() { return gMotionSecondsPerFrame > 0.0f ? gMotionSecondsPerFrame : 1.0f / 60.0f; }

// The polar form of (a, b): length and the direction, wrapped.
void Polar(float a, float b, ParamWord& value, ParamWord& angle) {
    float length = 0.0f, direction = 0.0f;
    MotionVector::PolarFromXY(a, b, length, direction);
    value = FloatWord(length);
    angle = FloatWord(WrapAngle(direction));
}

// A record's length and angle; the angle normalised (1000 or more counts 0)
// and wrapped.
void RecordPolar(const float* record, ParamWord& value, ParamWord& angle) {
    if (record == nullptr) {
        value = angle = FloatWord(0.0f);
        return;
    }
    value = FloatWord(record[2]);
    angle = FloatWord(WrapAngle(NormaliseAngle(record[3])));
}

// The vector is taken by value, so resolving it here leaves the record's own vector as it was. One
// with no polar form gives 0 for both words.
void VectorPolar(MotionVector v, ParamWord& value, ParamWord& angle) {
    v.Resolve();
    if (!v.HasPolar()) {
        value = angle = FloatWord(0.0f);
        return;
    }
    value = FloatWord(v.length);
    angle = FloatWord(WrapAngle(NormaliseAngle(v.angle)));
}

bool IsDynamicGroup(int32_t group) { return group >= kFirstDynamicGroup && group <= kLastDynamicGroup; }

}  // namespace

// On false the phase is left untouched, which lets callers try a second parameter or use their own
// default. An entry without a list, without the parameter or with an unset value all count as
// having none.
bool EntryFootPhase(const CSelectTemplate* entry, int32_t param, float& phase) {
    if (entry == nullptr || entry->paramList == nullptr) return false;
    const SParamValue* v = entry->paramList->Find(param);
    if (v == nullptr || v->value == kParamUnset) return false;
    phase = PhaseOfFootEvent(static_cast<int32_t>(v->value));
    return true;
}

// ---- Life ----

CParamIdList::CParamIdList() {
    previous = s_pLast;
    if (s_pLast != nullptr) s_pLast->next = this;
    s_pLast = this;
    if (s_pFirst == nullptr) s_pFirst = this;
    for (int32_t i = 0; i < kMaxTargets; ++i) targetAngles[i] = targetValues[i] = FloatWord(0.0f);
}

void CParamIdList::ReleasePropositions() {
    if (propositions == nullptr) return;
    // Criteria are released by hand on each element because the delete below runs the destructor
    // of the first element only.
    for (int32_t i = 0; i < propositionCount; ++i) propositions[i].ReleaseCriteria();
    // The run goes back whole: its first element's delete frees the rest.
    delete propositions;
    // Clearing the pointers and the count makes a second call harmless; Setup and the destructor
    // both rely on that.
    propositions = currentProposition = nullptr;
    propositionCount = 0;
}

CParamIdList::~CParamIdList() {
    ReleasePropositions();
    // The neighbours and the list ends are joined up while next and previous still hold their
    // values; clearing the links has to come last.
    if (previous != nullptr) previous->next = next;
    if (next != nullptr) next->previous = previous;
    if (s_pFirst == this) s_pFirst = next;
    if (s_pLast == this) s_pLast = previous;
    next = previous = nullptr;
}

// A new request starts at 0 references, so a Release without an AddReference destroys it at once.
// With two holders the count goes 2, 1, 0 and the second call deletes. A caller must not touch the
// request after giving up its reference.
void CParamIdList::Release() {
    if (--references <= 0) delete this;
}

void CParamIdList::Setup(int32_t n, IMotionGroups* db, int32_t count, float scale) {
    database = db;
    bodyScale = scale;
    // Clamped to the slot arrays before it is narrowed to a byte: 12 becomes 10 and -1 becomes 0.
    targetCount = static_cast<uint8_t>(count < 0 ? 0 : count > kMaxTargets ? kMaxTargets : count);
    // A request set up again gives its earlier propositions back first.
    ReleasePropositions();
    // With no propositions the current one stays null, and both searches then return 0.
    if (n <= 0) return;
    propositions = CParamIdProposition::PoolAllocate(static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        ::new (&propositions[i]) CParamIdProposition;
        propositions[i].SetBodyScale(scale);
    }
    propositionCount = static_cast<uint16_t>(n);
    currentProposition = &propositions[0];
}

CParamIdProposition* CParamIdList::GetProposition(int32_t i) const {
    return i >= 0 && i < propositionCount ? &propositions[i] : nullptr;
}

void CParamIdList::SetCurrentProposition(int32_t i) {
    // An index out of range keeps the present proposition instead of clearing it.
    if (CParamIdProposition* p = GetProposition(i)) currentProposition = p;
}

void CParamIdList::SetTarget(int32_t slot, const void* source, int32_t kind) {
    if (slot < 0 || slot >= kMaxTargets) return;
    // Only the pointer is stored and it is read again at every computation, so the source must
    // outlive its use here. A slot at or beyond the target count is stored but not computed.
    targetSources[slot] = source;
    targetKinds[slot] = kind;
}

void CParamIdList::SetEndRuleByDistance(MotionVector& v, float distance) {
    v.Resolve();
    endRule = v.HasPolar() && distance < v.length ? 2 : 3;
}

// ---- Targets ----

void CParamIdList::ComputeTarget(int32_t slot, IRequestPlan* plan, const SMotionRecord* record) {
    ParamWord& value = targetValues[slot];
    ParamWord& angle = targetAngles[slot];
    const int32_t kind = targetKinds[slot];
    const void* source = targetSources[slot];

    // The character's ground position.
    float p0 = 0.0f, p1 = 0.0f;
    // A plan takes precedence over a motion record. With neither, or without a usable position,
    // the offsets are measured from (0, 0).
    if (plan != nullptr) {
        if (const float* pos = plan->GetPositionRecord()) p0 = pos[0], p1 = pos[1];
    } else if (record != nullptr) {
        MotionVector p = record->position;
        p.Resolve();
        if (p.HasXY()) p0 = p.x, p1 = p.y;
    }

    // For kinds 0 to 3 a null source leaves the slot's earlier words in place, whereas a missing
    // plan record further down sets both to 0.
    switch (kind) {
        case 0: {
            const auto* q = static_cast<const float*>(source);
            // The ground plane pairs z with the first coordinate and x with the second, and the
            // height is ignored. A point (4, 0, 5) seen from a character at (1, 1) gives the
            // offset (4, 3), so the length is 5.
            if (q != nullptr) Polar(q[2] - p0, q[0] - p1, value, angle);
            return;
        }
        case 1: {
            const auto* q = static_cast<const float*>(source);
            if (q != nullptr) Polar(q[2], q[0], value, angle);
            return;
        }
        case 2: {
            const auto* q = static_cast<const float*>(source);
            if (q != nullptr) Polar(q[0] - p0, q[1] - p1, value, angle);
            return;
        }
        case 3: {
            // The record's angle is normalised in place.
            auto* q = static_cast<float*>(const_cast<void*>(source));
            if (q == nullptr) return;
            // This writes through the const pointer that SetTarget stored, so the source of a kind
            // 3 slot must be writable memory.
            q[3] = NormaliseAngle(q[3]);
            value = FloatWord(q[2]);
            angle = FloatWord(WrapAngle(q[3]));
            return;
        }
        default: break;
    }
    if (plan != nullptr) {
        if (kind >= 4 && kind <= 17) {
            // The plan is not asked for kind 11, which gives 0 here; it carries an angle only when
            // computed from a motion record.
            if (kind == 11) {
                Polar(0.0f, 0.0f, value, angle);
                return;
            }
            RecordPolar(plan->GetTargetRecord(kind), value, angle);
            return;
        }
        if (kind >= 18 && kind <= 22) {
            float v = 0.0f;
            // When the plan has no such value the slot keeps its earlier word. The angle is not
            // written in either case.
            if (plan->GetTargetValue(kind, v)) value = FloatWord(v);
            return;
        }
        Polar(0.0f, 0.0f, value, angle);
        return;
    }
    if (record != nullptr) {
        switch (kind) {
            case 8: VectorPolar(record->position, value, angle); return;
            case 9: VectorPolar(record->velocity, value, angle); return;
            case 10: VectorPolar(record->facing, value, angle); return;
            case 11: {
                ParamWord length = 0;
                VectorPolar(record->origin, length, angle);
                value = FloatWord(kUnsetFloat);
                return;
            }
            default: break;
        }
    }
    Polar(0.0f, 0.0f, value, angle);
}

void CParamIdList::ComputeTargetsFromPlan(IRequestPlan* plan) {
    for (int32_t i = 0; i < targetCount; ++i) ComputeTarget(i, plan, nullptr);
}

void CParamIdList::ComputeTargetsFromMotion(const SMotionRecord& record) {
    for (int32_t i = 0; i < targetCount; ++i) ComputeTarget(i, nullptr, &record);
}

void CParamIdList::RefreshTargets() {
    // All ten slots are zeroed, including those beyond the target count. A request that uses no
    // slots skips this and only has its proposition compute.
    if (targetCount != 0)
        for (int32_t i = 0; i < kMaxTargets; ++i) targetValues[i] = targetAngles[i] = FloatWord(0.0f);
    if (currentProposition != nullptr) currentProposition->ComputeTargets();
}

// ---- Selection ----

int32_t CParamIdList::SelectFromGroup(int32_t force) {
    // Counted before the early returns, so a call that finds nothing to search still adds to the
    // frame's total.
    ++motionUnit.selectionsThisFrame;
    CParamIdProposition* p = currentProposition;
    if (p == nullptr || database == nullptr) return 0;
    p->ResetScores();
    const int32_t g = p->GetGroup();
    const int32_t n = GroupCount(database, g);
    CSelectTemplate* best = nullptr;
    bool bestMirrored = false;
    const bool current = selectedMirrored != 0;
    for (int32_t i = 0; i < n; ++i) {
        CSelectTemplate* e = GroupEntry(database, g, i);
        if (e == nullptr || e->motionTemplate == nullptr) continue;
        bool same = false;
        // Each entry is tried plain and then mirrored, and a non-zero result makes that form the
        // best so far. The test also receives the selection held now and its form.
        if (p->TestCandidate(e->paramList, false, e, best, bestMirrored, selectedEntry, current, same) != 0) {
            best = e;
            bestMirrored = false;
        }
        // When the plain test sets this flag the mirrored form is not tried at all.
        if (same) continue;
        if (p->TestCandidate(e->paramList, true, e, best, bestMirrored, selectedEntry, current, same) != 0) {
            best = e;
            bestMirrored = true;
        }
    }
    if (best == nullptr) return 0;
    // Entries are compared without their form: unforced, finding the selected entry again returns
    // 0 and keeps the old mirrored flag, even if the other form won.
    if (best == selectedEntry && force == 0) return 0;
    selectedEntry = best;
    selectedMirrored = bestMirrored ? 1 : 0;
    return 1;
}

int32_t CParamIdList::SelectFromList(int32_t force, const CSelectTemplate& from) {
    ++motionUnit.selectionsThisFrame;
    int32_t flip = 0;
    // Only the low 16 bits of parameter 57 count, and any value other than 1 means no flip.
    if (from.paramList != nullptr)
        if (const SParamValue* v = from.paramList->Find(57))
            flip = static_cast<int16_t>(v->value & 0xFFFFu) == 1 ? 1 : 0;
    CParamIdProposition* p = currentProposition;
    if (p == nullptr) return 0;
    p->ResetScores();
    const int32_t g = p->GetGroup();
    // Unlike the group search, only one form is tested for each follow-on. A plain selection with
    // a flip looks for mirrored candidates, and a mirrored one with a flip looks for plain ones.
    const bool form = (selectedMirrored ^ flip) != 0;
    const bool current = selectedMirrored != 0;
    CSelectTemplate* best = nullptr;
    for (int32_t i = 0; i < from.followOnCount; ++i) {
        CSelectTemplate* e = from.GetFollowOn(i);
        if (e == nullptr || e->motionTemplate == nullptr) continue;
        // An entry without a parameter list has no group to compare, so it is passed over unless
        // the proposition accepts any group.
        if (g != kAnyGroup && (e->paramList == nullptr || e->paramList->group != g)) continue;
        bool same = false;
        if (p->TestCandidate(e->paramList, form, e, best, current, selectedEntry, current, same) != 0) best = e;
    }
    if (best == nullptr) return 0;
    // Leaving here also leaves the form unflipped; the flip takes effect only together with a
    // selection that returns 1.
    if (best == selectedEntry && force == 0) return 0;
    selectedEntry = best;
    selectedMirrored = static_cast<uint8_t>(selectedMirrored ^ flip);
    return 1;
}

// ---- Starting ----

int32_t CParamIdList::StartSelected(ISelectionTrack* track, CSelectAnim* current) {
    if (selectedEntry == nullptr || selectedEntry->motionTemplate == nullptr) return 0;
    CMotionTemplate* t = selectedEntry->motionTemplate;
    const int32_t k = t->GetKind();
    const CMotion* currentMotion = current != nullptr ? current->motion : nullptr;
    const bool currentMirrored = currentMotion != nullptr && currentMotion->IsMirrored();
    // The template wanted is already playing. A clip may start again if it is long enough, while
    // other kinds restart only to change between plain and mirrored, and only when they turn by at
    // least 0.5 either way.
    if (current != nullptr && current->entry != nullptr && current->entry->motionTemplate == t) {
        if (k == CMotionTemplate::kClip) {
            // A clip shorter than two frames is not restarted.
            if (static_cast<const CClipTemplate*>(t)->GetDuration() < 2.0f * FrameTime()) return 0;
        } else {
            if ((selectedMirrored != 0) == currentMirrored) return 0;
            if (std::fabs(t->GetTurnAngle()) < 0.5f) return 0;
        }
    }

    CMotionState* state = track != nullptr ? track->GetCurrentState() : nullptr;
    const float time = track != nullptr ? track->GetStateTime() : 0.0f;
    CSelectAnim* s = selectedEntry->Start(state, track, this, time);
    // A failed start returns before startedSelection and restart change, so the earlier selection
    // and any pending restart remain.
    if (s == nullptr) return 0;

    SelectFade& f = s->fade;
    if (fadeMode == kFadeNone) {
        f.SwitchOff();
    } else if (fadeMode == kFadeTimed || fadeMode == kFadeSynchronised) {
        // The start phase that keeps the feet in step, left at 0 when a clip is started. From a
        // cycle at phase 0.7 whose parameter 16 gives 0.2, to an entry whose own gives 0.1 in the
        // other form, it is 0.7 - 0.2 + 0.1 + 0.5 = 1.1. It is not wrapped here.
        float h = 0.0f;
        if (k != CMotionTemplate::kClip && currentMotion != nullptr && current->entry != nullptr &&
            current->entry->motionTemplate != nullptr) {
            const int32_t c = current->entry->motionTemplate->GetKind();
            float phase = 0.0f;
            if (c != CMotionTemplate::kClip) {
                h = currentMotion->GetPhase() - (EntryFootPhase(current->entry, 16, phase) ? phase : 0.0f);
            } else {
                // A clip has no running phase to carry over, so parameter 17 supplies the foot
                // phase instead.
                h = EntryFootPhase(current->entry, 17, phase) ? phase : 0.0f;
            }
            if (EntryFootPhase(selectedEntry, 16, phase)) h += phase;
            if ((selectedMirrored != 0) != currentMirrored) h += 0.5f;
        }
        f.fraction = 0.0f;
        f.elapsed = 0.0f;
        f.start = h;
        if (fadeMode == kFadeTimed) {
            f.mode = 1;
            f.length = kFadeSeconds;
            const float d = s->motion != nullptr ? s->motion->GetMotionDuration() : 0.0f;
            // The span is the fade as a share of the motion: 1/12 s of a 0.5 s motion is about
            // 0.167. An unknown or zero duration gives 0 instead of a division by zero.
            f.span = d > 0.0f ? kFadeSeconds / d : 0.0f;
        } else {
            f.mode = 2;
            f.length = -1.0f;
            f.span = 0.5f;
        }
    }
    startedSelection = s;
    restart = 0;
    return 1;
}

CParamIdList* CParamIdList::StartNow(CParamIdList* previousRequest, CMotionState* state, int32_t mode) {
    restart = 0;
    // Starts without a track, at time 0 and without the restart checks of StartSelected. With no
    // selected entry the result is null and SetFadeIn does nothing.
    startedSelection = selectedEntry != nullptr ? selectedEntry->Start(state, nullptr, this, 0.0f) : nullptr;
    SetFadeIn(previousRequest, state, mode);
    return this;
}

void CParamIdList::SetFadeIn(CParamIdList* previousRequest, CMotionState* state, int32_t mode) {
    (void)state;
    CSelectAnim* s = startedSelection;
    if (s == nullptr) return;
    SelectFade& f = s->fade;
    if (mode == kFadeNone) {
        f.SwitchOff();
        return;
    }
    // A synchronised fade is not handled here; the fade stays as the entry's Start left it.
    if (mode != kFadeTimed) return;
    float h = 0.0f;
    if (previousRequest != nullptr && selectedEntry != nullptr && selectedEntry->motionTemplate != nullptr &&
        selectedEntry->motionTemplate->GetKind() == CMotionTemplate::kSpeedSet) {
        float phase = 0.0f;
        // Parameter 17 of the previous entry is preferred and 16 is the fallback; with neither,
        // the start phase stays 0. This applies only when the new entry is a speed set.
        if (EntryFootPhase(previousRequest->selectedEntry, 17, phase) ||
            EntryFootPhase(previousRequest->selectedEntry, 16, phase))
            h = phase;
    }
    f.mode = 1;
    f.elapsed = 0.0f;
    float t = kFadeSeconds;
    if (s->IsImpact() == 1) {
        // The fade must end two frames before the contact. At 60 frames per second a contact in
        // 0.1 s leaves about 0.067 s, shorter than the usual 0.083 s, while one in 0.02 s leaves
        // less than nothing and switches the fade off.
        const float d = static_cast<CSelectAnimImpact*>(s)->timeToContact - 2.0f * FrameTime();
        if (d < kFadeSeconds) t = d;
        if (d < 0.0f) {
            // The contact comes too soon for any fade.
            f.SwitchOff();
            return;
        }
    }
    if (previousRequest == nullptr && s->motion != nullptr && s->entry != nullptr &&
        s->entry->motionTemplate != nullptr) {
        const int32_t k = s->entry->motionTemplate->GetKind();
        if (k == CMotionTemplate::kClip || k == CMotionTemplate::kDynamic) {
            // With no previous request the length is scaled by the playback rate, so a rate of 2
            // halves it. The cast is made only for the two kinds tested above.
            const float rate = static_cast<const CClipMotion*>(s->motion)->playbackRate;
            if (rate > 0.0f) t /= rate;
        }
    }
    // The span is worked out last because the contact and the playback rate may both have changed
    // the length.
    const float d = s->motion != nullptr ? s->motion->GetMotionDuration() : 0.0f;
    f.length = t;
    f.span = d > 0.0f ? t / d : 0.0f;
    f.start = h;
    f.fraction = 0.0f;
}

// ---- Facing ----

void CParamIdList::UpdateFacing(const MotionVector& offset, MotionVector& facing, const CMotionTemplate* t) {
    // A rule out of range or a missing target leaves the facing exactly as the caller passed it.
    if (facingRule <= 0 || facingRule > 8 || facingTarget == nullptr) return;
    float m = 0.0f;
    if (t != nullptr)
        m = t->GetKind() != CMotionTemplate::kClip ? t->startDirection
                                                    : static_cast<const CClipTemplate*>(t)->GetFacingTurn();
    // A mirrored motion turns the other way, so its own turn changes sign.
    if (selectedMirrored != 0) m = -m;

    MotionVector o = offset;
    o.Resolve();
    // Rules 1, 2, 5 and 6 aim at a place and subtract this offset; the other four take the target
    // as a direction and ignore it.
    const float ox = o.HasXY() ? o.x : 0.0f, oy = o.HasXY() ? o.y : 0.0f;
    const float* q = facingTarget;
    MotionVector target;
    switch (facingRule) {
        case 1:
        case 5: target = MotionVector::Cartesian(q[2] - ox, q[0] - oy); break;
        case 2:
        case 6: {
            MotionVector r(q[0], q[1], q[2], q[3]);
            r.Resolve();
            target = MotionVector::Cartesian(r.x - ox, r.y - oy);
            break;
        }
        case 3:
        case 7: target = MotionVector::Cartesian(q[2], q[0]); break;
        default: target = MotionVector(q[0], q[1], q[2], q[3]); break;
    }
    if (!target.HasPolar()) target.UpdatePolar();
    // Only the direction matters from here on. The facing offset is added to it before the
    // motion's own turn is taken off.
    target.length = 1.0f;
    if (facingOffset != 0.0f) target.angle += facingOffset;
    target.angle = NormaliseAngle(target.angle);

    if (facingRule <= 4) {
        // The result is the facing from which the motion's turn ends on the target: a target of
        // 1.2 and a turn of 0.5 give 0.7, or 1.7 when mirrored.
        facing = MotionVector::Polar(1.0f, NormaliseAngle(target.angle - m));
        facing.UpdateXY();
        return;
    }
    facing.Resolve();
    const float current = facing.HasPolar() ? facing.angle : 0.0f;
    // A new target is latched only when it moves far enough; the first call
    // latches whatever it finds.
    if (latchedFacing == 0 || std::fabs(WrapAngle(target.angle - (current + m))) > kFacingLatch) {
        latchedAngle = target.angle;
        latchedFacing = 1;
    }
    // The facing turns towards the latched target less the motion's own turn,
    // as rules 1 to 4 would place it.
    const float wanted = latchedAngle - m;
    // Scaled by the frame length so the turning speed does not depend on the frame rate: 0.06 at
    // 60 frames per second, 0.12 at 30.
    const float limit = FrameTime() * 60.0f * kFacingTurnPerTick;
    const float error = WrapAngle(wanted - current);
    // The wrapped error picks the shorter way round. The last step lands exactly on the wanted
    // angle, so the facing does not swing past it and back.
    const float angle = std::fabs(error) <= limit ? wanted : current + (error > 0.0f ? limit : -limit);
    facing = MotionVector::Polar(1.0f, NormaliseAngle(angle));
    facing.UpdateXY();
}

// ---- Contact callbacks ----

void CParamIdList::SingleContactCallback(CParamIdList* request, ISelectionTrack* track) {
    (void)track;
    if (request == nullptr || request->database == nullptr) return;
    // An empty group changes nothing.
    if (GroupCount(request->database, kLinesmanGroup) <= 0) return;
    // Takes the group's first entry without any scoring and leaves the mirrored flag alone.
    request->selectedEntry = GroupEntry(request->database, kLinesmanGroup, 0);
}

void CParamIdList::PairedContactCallback(CParamIdList* request, ISelectionTrack* track) {
    if (request == nullptr || track == nullptr || request->selectedEntry == nullptr) return;
    // Only requests whose current proposition searches one of the groups 111 to 127 are handled;
    // for others, as at every early return here, the selection stays as it was.
    if (request->currentProposition == nullptr || !IsDynamicGroup(request->currentProposition->GetGroup())) return;
    ISelectionTrack* paired = track->GetPairedTrack();
    SMotionRecord* own = track->GetMotionRecord();
    if (paired == nullptr || own == nullptr || paired->GetMotionRecord() == nullptr) return;

    MotionVector here = own->position, there = paired->GetMotionRecord()->position;
    here.Resolve();
    there.Resolve();
    if (!here.HasXY() || !there.HasXY()) return;
    MotionVector d = MotionVector::Cartesian(there.x - here.x, there.y - here.y);
    d.UpdatePolar();
    MotionVector e;
    MotionVector point;
    // The heading is taken towards the state's target point when there is one, otherwise from the
    // character's own velocity.
    if (track->GetStateTargetPoint(point) && point.HasXY()) {
        e = MotionVector::Cartesian(point.x - here.x, point.y - here.y);
    } else {
        e = own->velocity;
    }
    e.Resolve();
    const float eAngle = e.HasPolar() ? e.angle : 0.0f;

    // The search runs on a temporary request, so the caller's propositions and scores are not
    // disturbed.
    auto* n = new CParamIdList;
    n->Setup(1, request->database, 0, request->bodyScale);
    // Seeded with what the track is playing, so the search weighs candidates against the running
    // entry and not against the one the caller had picked.
    if (CSelectAnim* running = track->GetRunningSelection()) {
        n->selectedEntry = running->entry;
        n->selectedMirrored = running->motion != nullptr && running->motion->IsMirrored() ? 1 : 0;
    }
    CParamIdProposition* p = n->currentProposition;
    p->Init(2, kCollisionGroup);
    // Adding pi turns the direction round, so the criterion gets the direction from the paired
    // character to this one.
    p->SetValueCriterion(0, 48, 0, 0, d.angle + kMotionPi);
    p->SetReferenceValue(1, 1, 0, 0, eAngle);
    p->ComputeTargets();
    // Forced, because the running entry may be the best match again and must still be handed to
    // the caller.
    if (n->SelectFromGroup(1) != 0) {
        request->selectedEntry = n->selectedEntry;
        request->selectedMirrored = n->selectedMirrored;
    }
    // Nobody took a reference, so it is deleted directly. This also gives back its proposition and
    // takes it off the live list.
    delete n;
}

}  // namespace MotionUnit
