/*
 * Answers numbered questions about a plan's motion: position, speed, time to contact, allowed
 * ranges, and how long a target would take to reach. The queries read the plan's current request
 * first and then its track, which may be borrowed from the plan that CharacterPlan(33) gives. The
 * travel estimators share one path: StartOf finds where the next motion begins, BeginEstimate
 * settles start and end speeds, and RunTime solves the speed ramps. Some queries also write:
 * QueryContactHeight changes the target height, ContactReachTime stores the reach that RampTime
 * later subtracts, and PlanApproachHeading stores its result on the plan. Ground vectors hold the
 * world's z as x and the world's x as y.
 */
#include "anim/motion/PlanQueries.h"

#include <algorithm>
#include <cmath>

#include "anim/motion/AnimParams.h"
#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionGroupSource.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/Quantisers.h"
#include "anim/motion/SelectTemplate.h"
#include "anim/motion/ServerSidePlan.h"

namespace MotionUnit {

namespace {

// A start speed below this counts as a walk-off from standing.
constexpr float kMinRunSpeed = 1.2f;
// Longest turn the estimators integrate before calling a target unreachable.
constexpr float kMaxTurnSeconds = 3.0f;
// Turn rate when the profile gives none, rad/s.
constexpr float kDefaultTurnRate = 6.2831855f;

// The fallbacks of Seconds and Fps agree (0.02 s is 50 frames a second), so times converted to
// frames and back stay consistent when neither global is set. A positive frame time also matters
// to IntegrateTurn, whose loop advances its clock by this value and would not end on a zero step.
float Seconds() { return gMotionSecondsPerFrame > 0.0f ? gMotionSecondsPerFrame : 0.02f; }
float Fps() { return gMotionFramesPerSecond > 0 ? static_cast<float>(gMotionFramesPerSecond) : 50.0f; }

// A 3-D point's ground-plane form (its z, its x).
MotionVector Ground(const float* p) { return MotionVector::Cartesian(p[2], p[0]); }

// The inverse of Ground: the world's x comes from v.y and its z from v.x. The height is lost on
// the ground plane and comes back as 0. The vector must already hold its x and y, so callers
// resolve or update it first.
void PointFromGround(const MotionVector& v, float out[4]) {
    out[0] = v.y, out[1] = 0.0f, out[2] = v.x, out[3] = 1.0f;
}

float Dist(const MotionVector& a, const MotionVector& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The range test comes first because the id indexes the parameter table directly. Int and short
// parameters keep an integer in their word; EntryParam reads the words of the other kinds as
// floats.
bool ParamDescKindIsInt(int32_t id) {
    if (id < 0 || id >= kAnimParamCount) return false;
    const uint32_t k = gAnimParamTable[id].Kind();
    return k == kParamInt || k == kParamShort;
}

// The IsImpact test is what makes the downcast valid. A missing selection and one of another kind
// both give null, so callers need a single check.
CSelectAnimImpact* ImpactSelection(IQueryPlan& plan) {
    CSelectAnim* s = CurrentSelection(plan);
    return s != nullptr && s->IsImpact() ? static_cast<CSelectAnimImpact*>(s) : nullptr;
}

const CSelectTemplateImpact* ImpactEntry(const CSelectTemplate* e) {
    return e != nullptr && e->IsImpact() ? static_cast<const CSelectTemplateImpact*>(e) : nullptr;
}

// Without a profile a and d stay 0, and RunTime then refuses any distance of 1 mm or more with -1;
// only the turn rate has a usable default, one full turn a second.
struct Tuning {
    float top = 0.0f, a = 0.0f, d = 0.0f, turn = kDefaultTurnRate;
};

// Signs are normalised whichever way the profile stores them: a is not negative and d is not
// positive. The ramp formulas depend on this, since a frame count such as (to - from) / r must
// come out positive for a ramp in the right direction.
Tuning TuningOf(const MotionProfile* p) {
    Tuning t;
    if (p == nullptr) return t;
    t.top = p->topSpeed;
    t.a = std::fabs(p->acceleration);
    t.d = -std::fabs(p->deceleration);
    if (p->turnValue > 0.0f) t.turn = p->turnValue;
    return t;
}

// The smaller non-negative root of (r/2) x^2 + s x - L = 0, else the
// non-negative one, else the second; -1 when none is real.
float RampRoot(float r, float s, float L) {
    // Solves for the first time the distance L is covered. With r = -2, s = 4 and L = 3 the roots
    // are 1 and 3, and 1 is the first pass. With L = 5 the discriminant is negative: braking ends
    // before the distance is covered, so the answer is -1. A rate near 0 would divide by nothing
    // and is treated as steady speed.
    if (std::fabs(r) < 1e-6f) return s > 1e-6f ? L / s : -1.0f;
    const float disc = s * s + 2.0f * r * L;
    if (disc < 0.0f) return -1.0f;
    const float root = std::sqrt(disc);
    const float x1 = (-s + root) / r, x2 = (-s - root) / r;
    if (x1 >= 0.0f && x2 >= 0.0f) return std::min(x1, x2);
    return x1 >= 0.0f ? x1 : x2;
}

// The ramp of n whole frames from speed v at rate r: distance and time.
void Ramp(float from, float to, float r, float v, float& dist, float& time) {
    // Speed rises once a frame and the distance is the sum of the frames' steps, hence n(n + 1) /
    // 2. From 2 to 7 m/s at 5 m/s² and 50 frames a second, n is 50, the time 1 s and the distance
    // 2.55 + 2 = 4.55 m. A ramp in the wrong direction gives a negative n, which becomes 0 and
    // costs nothing. The rate r must not be 0; the callers check that beforehand.
    const float f = Seconds();
    float n = std::floor((to - from) / r * Fps());
    if (!(n > 0.0f)) n = 0.0f;
    dist = r * n * (n + 1.0f) / 2.0f * f * f + n * v * f;
    time = n * f;
}

// The start of the character's next motion: the hand-over of its current
// plan, else the query track's record. False without either.
bool StartOf(IQueryPlan& plan, SMotionRecord& start, float& t) {
    // The hand-over comes first, because a plan still playing passes its character on at a later
    // moment and perhaps another place; t then holds that moment. A track record describes the
    // present, so t is set to 0 again, whatever a refused hand-over left in it.
    IQueryPlan* q = plan.CharacterPlan(33);
    t = 0.0f;
    if (q != nullptr && q->GetHandOver(4, start, t)) return true;
    CMotionTrack* track = plan.QueryTrack();
    if (track == nullptr || track->GetRecord() == nullptr) return false;
    start = *track->GetRecord();
    t = 0.0f;
    return true;
}

// Reads whichever form the vector already has, without resolving it; a vector with neither form
// counts as standing still.
float SpeedOf(const MotionVector& v) {
    if (v.HasPolar()) return v.length;
    if (v.HasXY()) return std::hypot(v.x, v.y);
    return 0.0f;
}

// Works on a copy so that the caller's vector is not resolved in passing. A length up to 1e-4 has
// no meaningful angle, so the fallback answers; BeginEstimate chains two calls this way to go from
// velocity to facing to 0.
float HeadingOf(const MotionVector& v, float fallback) {
    MotionVector c = v;
    c.Resolve();
    return c.HasPolar() && c.length > 1e-4f ? c.angle : fallback;
}

}  // namespace

// ---- IQueryPlan helpers ----

int32_t IQueryPlan::Type() const { return IntOr(0, -1); }

int32_t IQueryPlan::IntOr(int32_t id, int32_t fallback) const {
    int32_t v = 0;
    return GetIntParam(id, v) ? v : fallback;
}

float IQueryPlan::FloatOr(int32_t id, float fallback) const {
    float v = 0.0f;
    return GetFloatParam(id, v) ? v : fallback;
}

// The plan's own track wins. The test against this avoids asking the same plan again when it is
// itself the one CharacterPlan(33) returns. Null when neither has a track, so callers must check.
CMotionTrack* IQueryPlan::QueryTrack() {
    if (CMotionTrack* t = GetOwnTrack()) return t;
    IQueryPlan* q = CharacterPlan(33);
    return q != nullptr && q != this ? q->GetOwnTrack() : nullptr;
}

// The profile is asked before the track, and 1 stands in when there is neither. The free function
// GetBodyScale differs: it looks at the track only.
float IQueryPlan::BodyScale() {
    if (MotionProfile* p = GetProfile()) return p->bodyScale;
    CMotionTrack* t = QueryTrack();
    return t != nullptr ? t->GetBodyScale() : 1.0f;
}

// Rounds a time to whole frames and back to seconds, so that contact times and window limits can
// be compared with a clock that advances by frames.
float FrameQuantise(float seconds) { return static_cast<float>(MotionFrames(seconds)) * Seconds(); }

// A selection already started by the current request hides the one on the track. Without it,
// whatever the track is playing answers, which may belong to an earlier request.
CSelectAnim* CurrentSelection(IQueryPlan& plan) {
    if (CParamIdList* r = plan.GetCurrentRequest(); r != nullptr && r->startedSelection != nullptr)
        return r->startedSelection;
    CMotionTrack* t = plan.QueryTrack();
    return t != nullptr ? t->GetSelection() : nullptr;
}

// The request's chosen entry counts even before a selection has been started from it. CurrentEntry
// and CurrentSelection can therefore name different motions for a while, and code that combines
// them has to compare the entries first.
CSelectTemplate* CurrentEntry(IQueryPlan& plan) {
    if (CParamIdList* r = plan.GetCurrentRequest(); r != nullptr && r->selectedEntry != nullptr)
        return r->selectedEntry;
    CSelectAnim* s = CurrentSelection(plan);
    return s != nullptr ? s->GetEntry() : nullptr;
}

static bool CurrentMirrored(IQueryPlan& plan) {
    CParamIdList* r = plan.GetCurrentRequest();
    return r != nullptr && r->selectedMirrored != 0;
}

// Fills gaps from whatever is set: an unset limit takes the value, and an unset value takes the
// middle of the limits. Limits 2 and 4 alone give 3, 2, 4; a value 5 alone gives 5, 5, 5. When the
// entry has no list or lacks the parameter, the outputs are left untouched, so callers can preset
// their defaults.
bool EntryParam(const CSelectTemplate* entry, int32_t id, float& value, float& minimum, float& maximum) {
    if (entry == nullptr || entry->paramList == nullptr) return false;
    const SParamValue* p = entry->paramList->Find(id);
    if (p == nullptr) return false;
    // Integer words go through int32_t first so that negative values keep their sign; reading such
    // a word as float bits would give a meaningless number.
    auto read = [id](ParamWord w) {
        if (w == kParamUnset) return 0.0f;
        return ParamDescKindIsInt(id) ? static_cast<float>(static_cast<int32_t>(w)) : WordFloat(w);
    };
    value = read(p->value);
    minimum = p->min == kParamUnset ? value : read(p->min);
    maximum = p->max == kParamUnset ? value : read(p->max);
    if (p->value == kParamUnset) value = (minimum + maximum) * 0.5f;
    return p->value != kParamUnset || p->min != kParamUnset || p->max != kParamUnset;
}

// Stricter than EntryParam: only a set value counts, limits are not averaged into one, and the
// word is taken as an integer whatever the parameter's kind.
bool EntryParamInt(const CSelectTemplate* entry, int32_t id, int32_t& value) {
    if (entry == nullptr || entry->paramList == nullptr) return false;
    const SParamValue* p = entry->paramList->Find(id);
    if (p == nullptr || p->value == kParamUnset) return false;
    value = static_cast<int32_t>(p->value);
    return true;
}

// ---- Slot 5 ----

int32_t GetMotionPoint(IQueryPlan& plan, int32_t id, float out[4], float time) {
    // Only the present moment can be asked for; any other time is refused. A return of 1 means out
    // is filled, 0 that it should not be used.
    if (time != 0.0f) return 0;
    CMotionTrack* track = plan.QueryTrack();
    switch (id) {
        case 0:
        case 1:
        case 2: {
            if (track == nullptr || track->GetRecord() == nullptr) return 0;
            const SMotionRecord& r = *track->GetRecord();
            // The vector is copied so that resolving it leaves the track's record unchanged.
            // Velocity and facing come back in the same form as the position: height 0 and fourth
            // component 1.
            MotionVector v = id == 0 ? r.position : id == 1 ? r.velocity : r.facing;
            v.Resolve();
            if (!v.HasXY()) return 0;
            PointFromGround(v, out);
            return 1;
        }
        case 4: return plan.GetStepPoint(out) ? 1 : 0;
        case 17:
            if (plan.GetCurrentRequest() == nullptr || track == nullptr) return 0;
            return plan.GetContactPoint(out) ? 1 : 0;
        default: return 0;
    }
}

// ---- Slot 6 ----

int32_t GetMotionValue(IQueryPlan& plan, int32_t id, float& out, float time) {
    if (time != 0.0f) return 0;
    CMotionTrack* track = plan.QueryTrack();
    // Time already spent in the track's current state. Ids 6, 9 and 10 subtract it and so give
    // time remaining, while id 8 gives the whole time to contact from the motion's start.
    const float elapsed = track != nullptr ? track->GetStateTime() : 0.0f;
    switch (id) {
        case 5: {
            if (track == nullptr || track->GetRecord() == nullptr) return 0;
            MotionVector v = track->GetRecord()->velocity;
            v.Resolve();
            if (!v.HasPolar()) return 0;
            out = v.length;
            return 1;
        }
        case 6: {
            CSelectAnimImpact* s = ImpactSelection(plan);
            // The request may have chosen a new entry while the track still plays the old
            // selection. Its contact time would then belong to another motion, so the two entries
            // must match. Once the contact has passed, the answer is negative.
            if (track == nullptr || s == nullptr || s->GetEntry() != CurrentEntry(plan)) return 0;
            out = FrameQuantise(s->timeToContact) - elapsed;
            return 1;
        }
        case 7: {
            float* target = plan.VectorParam(25);
            if (!plan.HasParam(25) || target == nullptr) return 0;
            const Tuning tu = TuningOf(plan.GetProfile());
            float speed = tu.top;
            // The speed factor can lower the speed but not raise it above the top speed: with a
            // top speed of 8, a factor of 0.5 gives 4 and a factor of 1.2 still gives 8.
            if (float k = 0.0f; plan.GetFloatParam(38, k)) speed = std::min(speed, k * tu.top);
            int32_t p47 = 0;
            const bool own = !plan.GetIntParam(47, p47) || p47 == 1;
            const float t = EstimateTravelTime(plan, ChooseEstimator(plan), target, speed, 0.0f, own);
            // The estimators report an unreachable target as a negative time; here that becomes
            // "no answer" and out stays untouched.
            if (t < 0.0f) return 0;
            out = t;
            return 1;
        }
        case 8: {
            CParamIdList* r = plan.GetCurrentRequest();
            if (r == nullptr) return 0;
            // A started impact selection has its own contact time, which may differ from the
            // entry's. Before the start, or when the started selection is not an impact, the
            // chosen entry's time answers instead.
            CSelectAnim* s = r->startedSelection;
            if (s != nullptr && s->IsImpact()) {
                out = FrameQuantise(static_cast<CSelectAnimImpact*>(s)->timeToContact);
                return 1;
            }
            const CSelectTemplateImpact* e = ImpactEntry(r->selectedEntry);
            if (e == nullptr) return 0;
            out = FrameQuantise(e->contactTime);
            return 1;
        }
        case 9: {
            if (track == nullptr || track->GetCurrent() == nullptr) return 0;
            out = track->GetCurrent()->GetDuration() - elapsed;
            return 1;
        }
        case 10: {
            if (track == nullptr || track->GetCurrent() == nullptr) return 0;
            float sum = 0.0f;
            // Adds up the current state and those queued behind it. States of 1.2 s and 0.8 s with
            // 0.5 s elapsed leave 1.5 s. A negative duration marks an open-ended state, so the
            // total has no end: the answer is -1, still returned as a success.
            for (CMotionState* s = track->GetCurrent(); s != nullptr; s = s->GetNext()) {
                if (s->GetDuration() < 0.0f) {
                    out = -1.0f;
                    return 1;
                }
                sum += s->GetDuration();
            }
            out = sum - elapsed;
            return 1;
        }
        case 15: {
            float v = 0.0f, lo = 0.0f, hi = 0.0f;
            if (!EntryParam(CurrentEntry(plan), 13, v, lo, hi)) return 0;
            out = v * plan.BodyScale();
            return 1;
        }
        case 16: {
            float v = 0.0f, lo = 0.0f, hi = 0.0f;
            // Unlike the other ids this one succeeds in either case; callers must compare the
            // result with kAiUnset to learn that the entry has no such parameter.
            out = EntryParam(CurrentEntry(plan), 15, v, lo, hi) ? v : kAiUnset;
            return 1;
        }
        case 19: {
            CParamIdList* r = plan.GetCurrentRequest();
            if (r == nullptr) return 0;
            out = r->endFacingAngle;
            return 1;
        }
        default: return 0;
    }
}

// ---- Slot 7 ----

int32_t TestMotion(IQueryPlan& plan, int32_t id, int32_t& out) {
    CMotionTrack* track = plan.QueryTrack();
    if (track == nullptr) return 0;
    CSelectAnim* s = CurrentSelection(plan);
    const CSelectTemplate* e = CurrentEntry(plan);
    // Without an entry the group is -1, which lies outside the ranges tested below, so ids 12 and
    // 13 then answer 0.
    const int32_t group = e != nullptr && e->paramList != nullptr ? e->paramList->group : -1;
    // Ids 11 to 13 answer through the return value alone and leave out untouched. Id 14 puts the
    // same answer in both, and id 18 returns 1 whenever there is a track, so there only out tells
    // whether the motion is mirrored.
    switch (id) {
        case 11: return s != nullptr ? 1 : 0;
        case 12: return group >= 111 && group <= 127 ? 1 : 0;
        case 13: return (group >= 111 && group <= 127) || (group >= 26 && group <= 33) ? 1 : 0;
        case 14:
            out = s != nullptr && s->GetMotion() != nullptr && s->GetMotion()->GetScaledValueA() > 1.5f ? 1 : 0;
            return out;
        case 18: {
            CParamIdList* r = plan.GetCurrentRequest();
            out = r != nullptr ? r->selectedMirrored : 0;
            return 1;
        }
        default: return 0;
    }
}

// ---- Slot 8 ----

namespace {

// Sample rows: table A (kinds' reach and timing samples, scaled by the body
// scale) and table B (short-range samples). Row 0 of A is the measured one;
// the others are spaced alike from their own first value.
struct SampleTables {
    // The count arrays say how many leading samples of a row are meaningful; the rest stay 0. No
    // count may exceed the row width of 48. The member initialisers run before the constructor's
    // body, so the loops there can already use the counts.
    float a[20][48] = {};
    float b[20][48] = {};
    int32_t countA[20] = {12, 4, 6, 10, 0, 0, 5, 9, 6, 0, 15, 4, 4, 0, 0, 4, 0, 0, 0, 10};
    int32_t countB[20] = {7, 4, 0, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10};

    SampleTables() {
        static const float kRow0[12] = {0.969f, 1.527f, 1.611f, 1.66f, 1.758f, 1.89f,
                                        1.94f,  2.02f,  2.1f,   2.17f, 2.25f,  2.31f};
        for (int32_t i = 0; i < 12; ++i) a[0][i] = kRow0[i];
        // A generated sample depends on its row and place: row 2, sample 3 of table A is 0.8 + 0.1
        // + 0.36 = 1.26, and row 1, sample 2 of table B is 0.4 + 0.03 + 0.2 = 0.63.
        for (int32_t r = 1; r < 20; ++r)
            for (int32_t i = 0; i < countA[r]; ++i) a[r][i] = 0.8f + 0.05f * static_cast<float>(r) + 0.12f * i;
        for (int32_t r = 0; r < 20; ++r)
            for (int32_t i = 0; i < countB[r]; ++i) b[r][i] = 0.4f + 0.03f * static_cast<float>(r) + 0.1f * i;
    }
};

const SampleTables& Samples() {
    // Built once at the first call and shared from then on; callers get it as const, because the
    // pointers SampleRow hands out lead straight into it.
    static const SampleTables kTables;
    return kTables;
}

}  // namespace

// Kinds 2 and 20 have no row, so the kinds after each gap move down: 3 gives row 2, 19 gives row
// 18 and 21 gives row 19. Anything else gives -1, which SampleRowCount and SampleRow accept and
// answer with 0 and null.
int32_t SampleRowOfActionKind(int32_t k) {
    if (k == 0 || k == 1) return k;
    if (k >= 3 && k <= 19) return k - 1;
    if (k == 21) return 19;
    return -1;
}

int32_t SampleRowCount(bool tableB, int32_t row) {
    if (row < 0 || row >= 20) return 0;
    return tableB ? Samples().countB[row] : Samples().countA[row];
}

const float* SampleRow(bool tableB, int32_t row) {
    if (row < 0 || row >= 20) return nullptr;
    return tableB ? Samples().b[row] : Samples().a[row];
}

namespace {

int32_t QuerySamples(IQueryPlan& plan, SMotionInfo& out, const SMotionInfoArg& arg) {
    const int32_t row = SampleRowOfActionKind(arg.actionKind);
    if (row < 0) return 0;
    bool tableB = false;
    bool scaled = true;
    // Variants 0 and 2 read the short-range table. Variants 1, 3 and 7 read table A scaled to the
    // body, and variant 6 reads it unscaled. The return value is the number of samples, so an
    // empty row looks the same to the caller as an unknown kind or variant.
    switch (arg.variant) {
        case 0: case 2: tableB = true; break;
        case 1: case 3: case 7: break;
        case 6: scaled = false; break;
        default: return 0;
    }
    const int32_t n = SampleRowCount(tableB, row);
    const float* values = SampleRow(tableB, row);
    const float s = scaled ? plan.BodyScale() : 1.0f;
    for (int32_t i = 0; i < n; ++i) out.values[i] = values[i] * s;
    return n;
}

int32_t QueryGroupSummary(IQueryPlan& plan, SMotionInfo& out, const SMotionInfoArg& arg) {
    const int32_t group = GetGroupForAction(arg.actionKind);
    // A side effect of the query: the database's current group moves to the group asked about and
    // is not put back.
    if (gMotionDatabase != nullptr) gMotionDatabase->currentGroup = group;
    IMotionGroups* groups = plan.GetGroups();
    const int32_t total = groups != nullptr ? groups->GetEntryCount(group) : 0;
    float sums[6] = {};
    int32_t n = 0;
    for (int32_t i = 0; i < total; ++i) {
        const CSelectTemplateImpact* e = ImpactEntry(groups->GetEntry(group, i));
        float v31 = 0.0f, lo31 = 0.0f, hi31 = 0.0f, v19 = 0.0f, lo19 = 0.0f, hi19 = 0.0f;
        // An entry without both parameters says nothing about the group's
        // reach: it is left out of the sums and of the count.
        if (e == nullptr || !EntryParam(e, 31, v31, lo31, hi31) || !EntryParam(e, 19, v19, lo19, hi19)) continue;
        MotionVector c = e->contactVector;
        c.Resolve();
        sums[0] += lo31, sums[1] += hi31, sums[2] += lo19, sums[3] += hi19;
        sums[4] += c.HasXY() ? c.x : 0.0f, sums[5] += c.HasXY() ? c.y : 0.0f;
        ++n;
    }
    // One counted entry is its own average and no entries leave the sums at 0, so dividing is
    // needed only from two on, which also avoids a division by zero.
    if (n >= 2)
        for (float& s : sums) s /= static_cast<float>(n);
    // Values 4 to 7 are the mean limits of parameters 31 and 19; 8 and 10 are the mean contact
    // vector, ground x and then ground y. Values 0 to 3 are left alone. The call returns 1 even
    // when no entry counted, and the values are then 0.
    for (int32_t i = 0; i < 4; ++i) out.values[4 + i] = sums[i];
    out.values[8] = sums[4], out.values[9] = 0.0f, out.values[10] = sums[5], out.values[11] = 0.0f;
    return 1;
}

// Settles the height at which the work request's impact entry meets the ball and passes it on to
// whatever already depends on it: the answer, parameter 25, the state that plays the motion and
// the selection's contact fractions.
int32_t QueryContactHeight(IQueryPlan& plan, SMotionInfo& out) {
    CParamIdList* r = plan.GetWorkRequest();
    const CSelectTemplateImpact* e = ImpactEntry(r != nullptr ? r->selectedEntry : nullptr);
    if (e == nullptr) return 0;
    CMotionTrack* track = plan.GetOwnTrack();
    const int32_t state = plan.GetState();
    if (track == nullptr && state != 2 && state != 4) return 0;
    const float s = plan.BodyScale();
    float* target = plan.VectorParam(25);
    float h = target != nullptr ? target[1] : 0.0f;
    float v = 0.0f, lo = 0.0f, hi = 0.0f;
    // The entry's limits grow with the body: 0.5 to 1.5 at scale 1.2 becomes 0.6 to 1.8, so a
    // target height of 2.1 is lowered to 1.8. The upper limit is raised to the lower one if need
    // be, because std::clamp requires them in order. An entry without limits uses its own offset
    // and ignores the target's height.
    if (EntryParam(e, 27, v, lo, hi))
        h = std::clamp(h, lo * s, std::max(lo * s, hi * s));
    else
        h = e->contactOffset[1] * s;
    out.values[1] = h;
    // Written back into the plan's own parameter, so later readers of the target see the height
    // the motion can meet. This has happened even when the function goes on to return 0 for want
    // of a selection.
    if (target != nullptr) target[1] = h;
    if (state == 2) return 1;
    CMotionState* playing = nullptr;
    CSelectAnim* selection = nullptr;
    if (track != nullptr) {
        CMotionState* current = track->GetCurrent();
        CSelectAnim* running = track->GetSelection();
        // Finds the state that plays this entry. If the running selection came from it, that is
        // the current state. Otherwise, when something is queued behind the current state, the
        // last state on the track is taken, with the selection its request started.
        if (current != nullptr && running != nullptr && running->GetEntry() == e) {
            playing = current, selection = running;
        } else if (current != nullptr && current->GetNext() != nullptr && track->GetLastState() != nullptr) {
            playing = track->GetLastState();
            CParamIdList* q = playing->GetRequest();
            selection = q != nullptr ? q->startedSelection : nullptr;
        }
    } else if (state == 4 && r->startedSelection != nullptr) {
        // No track yet: the state the plan's start record will play is not
        // reachable from here; the selection keeps its own timing.
        selection = r->startedSelection;
    }
    if (selection == nullptr) return 0;
    if (selection->IsImpact()) {
        auto* impact = static_cast<CSelectAnimImpact*>(selection);
        // Only a selection with its timing flag set is adjusted. The state's contact target keeps
        // its x and z and takes the new height. The contact fractions are computed in the entry's
        // unscaled measure, hence h / s and the guard against a scale of 0.
        if (impact->timingFlag != 0) {
            if (playing != nullptr) {
                const float* ct = playing->GetContactTarget();
                playing->SetContactTarget(ct[0], h, ct[2]);
            }
            if (e->contactTiming != nullptr && e->contactTiming->closeFlag == 0 && s != 0.0f)
                e->ContactFractions(h / s, impact->contactFractions[0], impact->contactFractions[1]);
        }
    }
    return 1;
}

}  // namespace

int32_t QueryMotionInfo(IQueryPlan& plan, int32_t kind, SMotionInfo& out, const SMotionInfoArg& arg) {
    // What the return value means depends on the kind: a number of values for kinds 0 and 9, the
    // code 1 or 2 from FillSpeedRanges for kind 1, and otherwise 1 for answered and 0 for not.
    switch (kind) {
        case 0: return QuerySamples(plan, out, arg);
        case 1: {
            // The ranges go through a zeroed local array, so places the fill function does not set
            // reach the caller as 0 and not as leftovers of an earlier query. Kinds 3 and 4 do the
            // same.
            float r[4] = {};
            const int32_t n = FillSpeedRanges(plan, r);
            for (int32_t i = 0; i < 4; ++i) out.values[i] = r[i];
            return n;
        }
        case 3:
        case 4: {
            float r[8] = {};
            const int32_t n = FillHeadingRanges(plan, kind == 3, r);
            for (int32_t i = 0; i < 8; ++i) out.values[i] = r[i];
            return n;
        }
        case 6: {
            int32_t v = 0;
            // Set before the test so that a refused query still leaves 0. The parameter then runs
            // backwards: 0 gives 3, 1 gives 2, 2 gives 1 and any other value gives 0.
            out.values[0] = 0.0f;
            if (!EntryParamInt(CurrentEntry(plan), 64, v)) return 0;
            out.values[0] = v == 0 ? 3.0f : v == 1 ? 2.0f : v == 2 ? 1.0f : 0.0f;
            return 1;
        }
        case 7: {
            const CSelectTemplate* e = CurrentEntry(plan);
            float v = 0.0f, lo = 0.0f, hi = 0.0f;
            // The first of the three parameters the entry has wins. The order in out is minimum,
            // maximum, value. Parameter 13 is the last resort and fills all three places with its
            // single value.
            for (int32_t id : {28, 29, 30}) {
                if (EntryParam(e, id, v, lo, hi)) {
                    out.values[0] = lo, out.values[1] = hi, out.values[2] = v;
                    return 1;
                }
            }
            if (!EntryParam(e, 13, v, lo, hi)) return 0;
            out.values[0] = out.values[1] = out.values[2] = v;
            return 1;
        }
        case 8: return QueryGroupSummary(plan, out, arg);
        case 9: {
            CSelectTemplate* current = CurrentEntry(plan);
            IMotionGroups* groups = plan.GetGroups();
            if (current == nullptr || current->paramList == nullptr || groups == nullptr) return 0;
            const int32_t g = current->paramList->group;
            // Capped at the room in out. An entry without parameter 15 gets 0 and is not skipped,
            // so the place in out remains the entry's index in its group.
            const int32_t n = std::min(groups->GetEntryCount(g), SMotionInfo::kMaxValues);
            for (int32_t i = 0; i < n; ++i) {
                float v = 0.0f, lo = 0.0f, hi = 0.0f;
                out.values[i] = EntryParam(groups->GetEntry(g, i), 15, v, lo, hi) ? v : 0.0f;
            }
            return n;
        }
        case 10: {
            const CSelectTemplate* e = CurrentEntry(plan);
            int32_t v = 0;
            if (!EntryParamInt(e, 34, v)) return 0;
            // A mirrored motion swaps sides, so the stored side is mapped before it is looked up;
            // the lookups use only the low 16 bits of the word.
            if (CurrentMirrored(plan)) {
                ParamWord in = IntWord(v), o = 0;
                MirrorMapSide1(o, in, 1.0f);
                v = static_cast<int32_t>(o);
            }
            const int32_t low = v & 0xFFFF;
            out.values[0] = static_cast<float>(KindToClass(low));
            out.values[1] = static_cast<float>(LookupB(low));
            return 1;
        }
        case 11: return QueryContactHeight(plan, out);
        default: return 0;  // 2 and 5 have no answer
    }
}

// ---- Slots 16 to 29 ----

int32_t QuerySlot16(IQueryPlan&) { return 0; }
int32_t QuerySlot17(IQueryPlan& plan) { return plan.HasActiveNode() ? 1 : 0; }

int32_t QuerySlot18(IQueryPlan& plan) {
    CParamIdList* r = plan.GetCurrentRequest();
    return r != nullptr && r->selectedEntry != nullptr ? r->selectedEntry->GetFollowOnCount() : 0;
}

// Groups 40 to 43 have a separate window under parameter 67 for a = 0; any other combination,
// including a null entry, uses 68.
int32_t ContactWindowParam(const CSelectTemplate* entry, int32_t a) {
    const int32_t group = entry != nullptr && entry->paramList != nullptr ? entry->paramList->group : -1;
    return group >= 40 && group <= 43 && a == 0 ? 67 : 68;
}

int32_t GetContactWindow(IQueryPlan& plan, int32_t a) {
    CMotionTrack* track = plan.QueryTrack();
    CSelectAnimImpact* s = ImpactSelection(plan);
    if (track == nullptr || s == nullptr) return -1;
    const CSelectTemplate* e = s->GetEntry();
    float v = 0.0f, lo = 0.0f, hi = 0.0f;
    if (!EntryParam(e, ContactWindowParam(e, a), v, lo, hi)) return -1;
    // The answer is 0 before the window, 1 inside, 2 after it and -1 when there is none. With
    // limits of 0.4 and 0.6 s, 0.3 gives 0, 0.4 gives 1 and 0.6 gives 2. The 1 ms tolerance lets a
    // clock that falls short of a frame boundary by a rounding error count as having reached it.
    const float t = track->GetStateTime();
    if (t < FrameQuantise(lo) - 0.001f) return 0;
    if (t < FrameQuantise(hi) - 0.001f) return 1;
    return 2;
}

int32_t GetStrikeFoot(IQueryPlan& plan) {
    CSelectAnimImpact* s = ImpactSelection(plan);
    if (s == nullptr) return 0;
    int32_t v = 0;
    if (!EntryParamInt(s->GetEntry(), 22, v)) return 0;
    // The entry names the foot for the unmirrored motion, so a mirrored one has to be mapped
    // first. The result is 10 or 11, the values StrikeFootJoint accepts; 0 means no foot is known
    // and becomes joint -1 there.
    if (CurrentMirrored(plan)) {
        ParamWord in = IntWord(v), o = 0;
        MirrorMapSide1(o, in, 1.0f);
        v = static_cast<int32_t>(o);
    }
    const int32_t low = v & 0xFFFF;
    if (low != 0 && low != 1) return 0;
    return 10 + low;
}

int32_t StrikeFootJoint(int32_t foot) {
    constexpr int32_t kLeftFoot = 22, kRightFoot = 26;
    return foot == 10 ? kLeftFoot : foot == 11 ? kRightFoot : -1;
}

float GetBodyScale(IQueryPlan& plan) {
    CMotionTrack* t = plan.QueryTrack();
    return t != nullptr ? t->GetBodyScale() : 1.0f;
}

int32_t PredictContact(IQueryPlan& plan, float& time, float point[4]) {
    CParamIdList* r = plan.GetCurrentRequest();
    const CSelectTemplateImpact* e = ImpactEntry(r != nullptr ? r->selectedEntry : nullptr);
    if (e == nullptr) return 0;
    IQueryPlan* current = plan.CharacterPlan(33);
    // The motion can begin only when the character's current plan ends, so that plan's end time is
    // preferred to this plan's own. A negative end time counts as 0, which leaves just the entry's
    // contact time.
    const float end = current != nullptr ? current->GetEndTime() : plan.GetEndTime();
    time = FrameQuantise(e->contactTime + std::max(end, 0.0f));
    MotionVector v = MotionVector::Cartesian(e->contactOffset[2], e->contactOffset[0]);
    // Mirroring comes before the turn because it applies in the entry's own frame. The turn
    // changes only the angle, so UpdateXY must follow before PointFromGround reads x and y. The
    // point is the turned offset itself, without the character's position added.
    if (r->selectedMirrored != 0) v.Mirror();
    v.Resolve();
    v.angle += r->endFacingAngle;
    v.UpdateXY();
    PointFromGround(v, point);
    return 1;
}

int32_t QuerySlot29(IQueryPlan& plan) { return plan.GetConstructionFlag(); }

// ---- Estimates ----

float EstimateTimeToDistance(IQueryPlan& plan, const float target[4], int32_t mode, float k) {
    // Estimates the time to cover the straight distance to the target, without any turning. Here 0
    // means that no estimate was possible, whereas the numbered estimators use -1.
    CMotionTrack* track = plan.QueryTrack();
    SMotionRecord start;
    float endTime = 0.0f;
    if (track == nullptr || !StartOf(plan, start, endTime)) return 0.0f;
    MotionVector pos = start.position;
    pos.Resolve();
    if (!pos.HasXY()) return 0.0f;
    const float f = Seconds();
    const float F = Fps();
    const float s = std::max(SpeedOf(start.velocity), kMinRunSpeed);
    // The track's profile; a track playing states without one answers with
    // the plan's.
    const Tuning tu = TuningOf(track->GetProfile() != nullptr ? track->GetProfile() : plan.GetProfile());
    const float V = k * tu.top;
    const float a = tu.a, d = tu.d;
    if (!(V > 0.0f) || !(a > 0.0f) || !(d < 0.0f)) return 0.0f;
    // Mode 1 arrives slowed down to 1.2 m/s; the other modes run through the target at the full
    // asked speed.
    const float e = mode == 1 ? kMinRunSpeed : std::max(V, kMinRunSpeed);
    const float L = Dist(pos, Ground(target));

    float Ad = 0.0f, At = 0.0f, Dd = 0.0f, Dt = 0.0f;
    Ramp(s, V, a, s, Ad, At);
    Ramp(V, e, d, V, Dd, Dt);
    float time = 0.0f;
    // Far enough to reach V: both ramps, the stretch between them at V, and one frame more. The
    // branch below handles distances too short for that.
    if (L >= Ad + Dd) {
        time = (L - Ad - Dd) / V + At + Dt + f;
    } else {
        const float A = a * (1.0f - a / d);
        const float B = 2.0f * s * (1.0f - a / d) + 2.0f * a * f;
        const float C = 4.0f * s * f - 2.0f * L - (e - s) * (e - s) / d;
        const float disc = B * B - 4.0f * A * C;
        float t = -1.0f;
        if (disc >= 0.0f && A != 0.0f) t = (-B + std::sqrt(disc)) / (2.0f * A);
        // The accelerate-then-brake solution holds only when the peak speed
        // s + a t reaches the end speed; otherwise (an end speed above the
        // peak, as when running on at full speed) its braking time would be
        // negative and the single ramp below answers.
        if (t >= 0.0f && s + a * t >= e) {
            // The sum of t and the braking time from the peak s + a t down to e: that braking time
            // is (e - s) / d - (a / d) t, and adding t gives this form.
            time = t * (1.0f - a / d) + (e - s) / d;
        } else {
            // A single ramp goes directly from the start speed to the end speed, braking or
            // accelerating as needed. If it ends before the target, the rest is run at the end
            // speed; if the target comes first, the time is solved within the ramp.
            const float r = e < s ? d : a;
            const float s1 = std::max(s, kMinRunSpeed), e1 = std::max(e, kMinRunSpeed);
            float n = std::floor((e1 - s1) / r * F);
            if (!(n > 0.0f)) n = 0.0f;
            const float Rd = r * n * (n + 1.0f) / 2.0f * f * f + n * s1 * f;
            const float Rt = n * f;
            if (L < Rd) {
                const float r2 = s < e ? a : d;
                // Ramp's distance solved for the time t = n f: r2 t² + (2 s + r2 f) t = 2 L. The
                // max keeps the square root real when braking would end before the distance is
                // covered.
                const float q = 2.0f * s + r2 * f;
                time = (-q + std::sqrt(std::max(q * q + 8.0f * r2 * L, 0.0f))) / (2.0f * r2);
            } else {
                time = (L - Rd) / e + Rt;
            }
        }
    }
    return std::max(endTime, 0.0f) + time;
}

int32_t ChooseEstimator(IQueryPlan& plan) {
    // The order decides: a plan with parameter 5 gets estimator 1 even when it is also timed and
    // stepped. Only the presence of the parameter counts here, not its value.
    if (plan.HasParam(5)) return 1;
    float p40 = 0.0f;
    int32_t p52 = 0;
    if (plan.GetFloatParam(40, p40) && plan.GetIntParam(52, p52) && p40 > 0.0f && p52 == 1) return 2;
    return 0;
}

float EstimateTravelTime(IQueryPlan& plan, int32_t estimator, const float target[4], float speed, float endSpeed,
                         bool ownSpeed) {
    switch (estimator) {
        case 0: return Estimator0(plan, target, speed, endSpeed, ownSpeed);
        // Estimator 2 assumes steady speed, so it takes neither the end speed nor the choice of
        // own speed. An unknown estimator number gives -1, the same answer as an unreachable
        // target.
        case 1: return Estimator1(plan, target, speed, endSpeed, ownSpeed);
        case 2: return Estimator2(plan, target, speed);
        default: return -1.0f;
    }
}

// Tests whether the work request's entry can meet the target from the start record without a run.
// The answer is the hand-over time plus the entry's contact time, or -1 when the target is out of
// reach or there is no impact entry.
float ContactReachTime(IQueryPlan& plan, const SMotionRecord& start, float startTime, const float target[4]) {
    CParamIdList* r = plan.GetWorkRequest();
    if (r == nullptr || r->selectedEntry == nullptr) return -1.0f;
    const CSelectTemplateImpact* e = ImpactEntry(r->selectedEntry);
    if (e == nullptr) return -1.0f;
    const float s = plan.BodyScale();
    float v = 0.0f, lo = 0.0f, hi = 0.0f;
    float reach = 0.0f;
    if (EntryParam(e, 28, v, lo, hi))
        reach = hi * s;
    else if (EntryParam(e, 13, v, lo, hi))
        reach = v * s;
    MotionVector c = e->contactVector;
    c.Resolve();
    // The reach is the larger of the entry's reach parameter and the length of its contact vector,
    // both scaled to the body.
    if (c.HasPolar()) reach = std::max(reach, c.length * s);
    // Stored before the distance is tested, so it is available even when this function answers -1.
    // RampTime subtracts it later, which is why BeginEstimate has to come before the ramp
    // calculation.
    plan.SetReachDistance(reach);
    MotionVector pos = start.position;
    pos.Resolve();
    if (!pos.HasXY()) return -1.0f;
    if (Dist(pos, Ground(target)) > reach) return -1.0f;
    return startTime + e->contactTime;
}

float Estimator2(IQueryPlan& plan, const float target[4], float v) {
    SMotionRecord start;
    float t = 0.0f;
    if (!StartOf(plan, start, t)) return -1.0f;
    // A plan that asks for the same thing as the current one keeps the time already asked for in
    // parameter 40, so a repeated request does not shift its own timing.
    if (plan.GetSameRequestFlag() == 1) return plan.FloatOr(40, -1.0f);
    t = std::max(t, 0.0f);
    if (PlanCategory(plan.Type()) == 0 && plan.GetWorkRequest() != nullptr) {
        if (plan.GetWorkRequest()->selectedEntry == nullptr) return -1.0f;
        const float reach = ContactReachTime(plan, start, t, target);
        if (reach >= 0.0f) return reach;
    }
    MotionVector pos = start.position;
    pos.Resolve();
    if (!pos.HasXY() || !(v > 0.0f)) return -1.0f;
    // Steady speed with no ramps: a hand-over in 0.5 s and 12 m at 6 m/s give 2.5 s.
    return t + Dist(pos, Ground(target)) / v;
}

namespace {

// Shared start of estimators 0 and 1: the hand-over, the start speed and
// heading, the end speed. False (answer in `early`) when the answer is
// already known.
struct EstimateStart {
    SMotionRecord start;
    float t = 0.0f;
    float speed = 0.0f;
    float heading = 0.0f;
    float end = 0.0f;
    MotionVector pos;
};

bool BeginEstimate(IQueryPlan& plan, const float target[4], float V, float w, bool own, EstimateStart& es,
                   float& early) {
    // False means that the caller must return early as it stands. That is -1 for a failure, but it
    // can also be a valid time, taken from parameter 40 or from a contact already within reach.
    early = -1.0f;
    if (!StartOf(plan, es.start, es.t)) return false;
    if (plan.GetSameRequestFlag() == 1) {
        early = plan.FloatOr(40, -1.0f);
        return false;
    }
    es.t = std::max(es.t, 0.0f);
    es.pos = es.start.position;
    es.pos.Resolve();
    if (!es.pos.HasXY()) return false;
    float c = 0.0f;
    IMotionGroups* groups = plan.GetGroups();
    (void)groups;
    // The lowest speed of the current entry's group, scaled to the body, serves as a floor for
    // both the start and the end speed. Without an entry or a database the floor is 0.
    if (const CSelectTemplate* e = CurrentEntry(plan); e != nullptr && e->paramList != nullptr && gMotionDatabase)
        c = std::max(gMotionDatabase->GetRangeStart(e->paramList->group), 0.0f) * plan.BodyScale();
    es.speed = std::max(SpeedOf(es.start.velocity), c);
    // The direction of travel is used while the character moves; a standing one has none, so its
    // facing answers, and 0 if that is missing too.
    es.heading = HeadingOf(es.start.velocity, HeadingOf(es.start.facing, 0.0f));
    CParamIdList* r = plan.GetWorkRequest();
    if (PlanCategory(plan.Type()) == 0 && r != nullptr) {
        if (r->selectedEntry == nullptr) return false;
        // The end value stays 0 when the entry has no parameter 5, since EntryParam then leaves
        // its outputs alone; the floor c decides in that case.
        float endValue = 0.0f, lo = 0.0f, hi = 0.0f;
        EntryParam(r->selectedEntry, 5, endValue, lo, hi);
        es.end = std::max(endValue, c);
        const float reach = ContactReachTime(plan, es.start, es.t, target);
        if (reach >= 0.0f) {
            early = reach;
            return false;
        }
    } else {
        es.end = own ? c : std::max(w, c);
    }
    // The end speed may not exceed the running speed V, because RunTime plans its last ramp as
    // braking from V down to it.
    es.end = std::min(es.end, V);
    return true;
}

// Integrates the turn from the heading towards the target, moving at the
// speed: the time it takes and where it ends. False when the target lies
// inside the turning circle (it is never faced).
bool IntegrateTurn(float speed, float turnRate, float& heading, MotionVector& pos, const MotionVector& target,
                   float& time) {
    const float f = Seconds();
    // The most the heading can change in one frame. At the default rate and 50 frames a second
    // this is about 0.126 rad, so a half turn on the spot takes about 25 frames, or 0.5 s.
    const float step = turnRate * f;
    time = 0.0f;
    for (; time <= kMaxTurnSeconds; time += f) {
        MotionVector d = MotionVector::Cartesian(target.x - pos.x, target.y - pos.y);
        d.Resolve();
        if (d.length < 1e-3f) return true;
        const float diff = WrapAngle(d.angle - heading);
        // A remaining angle within one step is closed at once and adds no time. Otherwise the
        // heading turns first and the position then moves along the new heading, so the path
        // curves and the target's direction must be computed again each frame.
        if (std::fabs(diff) <= step) {
            heading = d.angle;
            return true;
        }
        heading = WrapAngle(heading + (diff > 0.0f ? step : -step));
        pos.x += std::cos(heading) * speed * f;
        pos.y += std::sin(heading) * speed * f;
    }
    return false;
}

}  // namespace

float Estimator0(IQueryPlan& plan, const float target[4], float V, float w, bool own) {
    EstimateStart es;
    float early = -1.0f;
    if (!BeginEstimate(plan, target, V, w, own, es, early)) return early;
    const Tuning tu = TuningOf(plan.GetProfile() != nullptr ? plan.GetProfile()
                                                            : (plan.QueryTrack() ? plan.QueryTrack()->GetProfile()
                                                                                 : nullptr));
    MotionVector pos = es.pos;
    float heading = es.heading;
    float turnTime = 0.0f;
    // The turn changes heading and pos, so the offset below is measured from where the turn ends
    // and not from the hand-over position. A target still not faced after the turn limit makes the
    // whole estimate -1.
    if (!IntegrateTurn(es.speed, tu.turn, heading, pos, Ground(target), turnTime)) return -1.0f;
    const MotionVector velocity = MotionVector(std::cos(heading) * es.speed, std::sin(heading) * es.speed, es.speed,
                                               heading);
    MotionVector offset = Ground(target);
    offset.Subtract(pos);
    offset.Resolve();
    // Only one-step actions may stop short of the target by the stored reach; a movement has to
    // cover the full distance.
    const bool reach = PlanCategory(plan.Type()) == 0;
    const float run = RampTime(plan, velocity, offset, reach, es.end, V, tu.d, tu.a);
    if (run < 0.0f) return -1.0f;
    return es.t + turnTime + run;
}

float Estimator1(IQueryPlan& plan, const float target[4], float V, float w, bool own) {
    EstimateStart es;
    float early = -1.0f;
    if (!BeginEstimate(plan, target, V, w, own, es, early)) return early;
    const Tuning tu = TuningOf(plan.GetProfile() != nullptr ? plan.GetProfile()
                                                            : (plan.QueryTrack() ? plan.QueryTrack()->GetProfile()
                                                                                 : nullptr));
    // A faced movement does not turn its body towards the target: only the
    // part of the velocity along the path counts, and the run ends where the
    // path meets the circle of the stored reach around the target.
    MotionVector offset = Ground(target);
    offset.Subtract(es.pos);
    offset.Resolve();
    const float along = es.speed * std::cos(WrapAngle(offset.angle - es.heading));
    // Only the part of the speed along the path helps: 5 m/s at 60 degrees to the path counts as
    // 2.5. Moving away from the target gives a negative part, which is treated as standing still.
    const float s = std::max(along, 0.0f);
    const MotionVector velocity(std::cos(offset.angle) * s, std::sin(offset.angle) * s, s, offset.angle);
    const float run = RampTime(plan, velocity, offset, true, es.end, V, tu.d, tu.a);
    if (run < 0.0f) return -1.0f;
    return es.t + run;
}

float RampTime(IQueryPlan& plan, const MotionVector& current, const MotionVector& offset, bool reachFlag, float e,
               float V, float d, float a) {
    MotionVector c = current, o = offset;
    c.Resolve(), o.Resolve();
    // Only the two lengths go into the result and their directions are not compared. Callers must
    // therefore line the velocity up with the offset first, by turning as in Estimator0 or by
    // projecting as in Estimator1.
    const float s = c.HasPolar() ? c.length : 0.0f;
    float L = o.HasPolar() ? o.length : 0.0f;
    if (reachFlag) {
        CParamIdList* r = plan.GetWorkRequest();
        // The reach is subtracted only when the request's lowest planner bit is set as well. If
        // the reach exceeds the distance, L becomes negative and RunTime answers 0.
        if (r != nullptr && (r->plannerWords[0] & 1) != 0) L -= plan.GetReachDistance();
    }
    return RunTime(s, L, e, V, d, a);
}

float RunTime(float s, float L, float e, float V, float d, float a) {
    // The distance is tested before the rates, so a character already at its target gets 0 even
    // without a usable profile. After this, a must be positive, d negative and V positive.
    if (L < 0.001f) return 0.0f;
    if (!(a > 0.0f) || !(d < 0.0f) || !(V > 0.0f)) return -1.0f;
    const float f = Seconds();
    if (s <= V + 0.01f) {
        float Ad = 0.0f, At = 0.0f, Dd = 0.0f, Dt = 0.0f;
        Ramp(s, V, a, s, Ad, At);
        Ramp(V, e, d, V, Dd, Dt);
        // Starting and ending at rest with V = 5, a = 5, d = -5 and 50 frames a second, the ramps
        // take 2.55 m and 2.45 m in 1 s each. A distance of 15 m leaves 10 m at 5 m/s, so the
        // total is 4 s.
        if (L >= Ad + Dd) return (L - Ad - Dd) / V + At + Dt;
        // Too short to reach V: accelerate for t, then brake for u, with the two distances adding
        // up to L. From rest to rest over 1.25 m with a = 5 and d = -5, A is 5, B is 0 and C is
        // -1.25. This gives t = 0.5 and u = 0.5, so 1 s with a peak of 2.5 m/s.
        const float A = a * (1.0f - a / d) / 2.0f;
        const float B = s * (1.0f - a / d);
        const float C = (e * e - s * s) / (2.0f * d) - L;
        const float disc = B * B - 4.0f * A * C;
        if (disc >= 0.0f && A != 0.0f) {
            const float t = (-B + std::sqrt(disc)) / (2.0f * A);
            const float u = (e - s) / d - (a / d) * t;
            // Both phases must have a positive length. If not, no peak lies between the start and
            // end speeds, and one ramp straight towards the end speed answers instead.
            if (t > 0.0f && u > 0.0f) return t + u;
        }
        return RampRoot(s < e ? a : d, s, L);
    }
    // Here the start is faster than V. The character brakes towards the end speed first, and
    // whatever distance is left is counted at V; if the target comes during the braking, RampRoot
    // finds the moment.
    float n = std::floor((e - s) / d * Fps());
    if (!(n > 0.0f)) n = 0.0f;
    const float Rd = d * n * (n + 1.0f) / 2.0f * f * f + n * s * f;
    const float Rt = n * f;
    if (L >= Rd) return (L - Rd) / V + Rt;
    return RampRoot(d, s, L);
}

// ---- Approach ----

bool FaceHeading(IQueryPlan& plan, float& heading) {
    int32_t mode = 3;
    if (!plan.GetIntParam(5, mode)) return false;
    const float* p25 = plan.VectorParam(25);
    if (p25 == nullptr) return false;
    MotionVector from;
    switch (mode) {
        case 0: {
            IQueryPlan* other = plan.CharacterPlan(36);
            CMotionTrack* t = other != nullptr ? other->GetOwnTrack() : nullptr;
            if (t == nullptr || t->GetRecord() == nullptr) return false;
            from = t->GetRecord()->position;
            from.Resolve();
            break;
        }
        case 1: {
            const float* p32 = plan.VectorParam(32);
            if (p32 == nullptr) return false;
            from = Ground(p32);
            break;
        }
        case 2: {
            float ball[4] = {};
            if (!plan.GetBallPosition(ball)) return false;
            from = Ground(ball);
            break;
        }
        default: return false;
    }
    if (!from.HasXY()) return false;
    MotionVector d = from;
    // The direction is taken from the target in parameter 25, not from the present position: it is
    // the way the character has to face once it has arrived. With false, heading is left
    // unchanged.
    d.Subtract(Ground(p25));
    d.Resolve();
    heading = d.angle;
    return true;
}

void PlanApproachHeading(IQueryPlan& plan, const SMotionRecord& x) {
    const float* p25 = plan.VectorParam(25);
    MotionVector pos = x.position;
    pos.Resolve();
    MotionVector d = p25 != nullptr ? Ground(p25) : MotionVector::Cartesian(0.0f, 0.0f);
    if (pos.HasXY()) d.Subtract(pos);
    d.Resolve();
    const float a = d.angle;
    const float top = TuningOf(plan.GetProfile()).top;
    // The travel time is twice what the straight distance takes at k times the top speed: 12 m
    // with a factor of 1 and a top speed of 8 gives 3 s.
    const float k = plan.FloatOr(38, 1.0f);
    // A plan without speed has no travel time rather than a division by 0.
    const float travel = k * top > 0.0f ? 2.0f * d.length / (k * top) : -1.0f;
    // The plan's stored values are the starting point, so a type that sets neither, such as one
    // without a case in the switch, keeps its earlier heading and flag while the travel time is
    // still renewed.
    float heading = plan.GetApproachHeading();
    uint32_t flag = plan.GetApproachFlag();
    int32_t p5 = 3;
    const bool faced = plan.GetIntParam(5, p5) && p5 != 3;
    // When the facing target cannot be resolved, the heading stays as it was and does not fall
    // back to the direction of travel.
    auto face = [&]() {
        float h = 0.0f;
        if (FaceHeading(plan, h)) heading = h;
    };
    switch (plan.Type()) {
        case 2:
        case 3:
            if (faced) {
                face();
            } else {
                flag = 0, heading = a;
            }
            break;
        case 4: {
            // Without parameter 40 the speed is taken as 0. When the speed falls in class 0 the
            // character keeps the facing of the start record; otherwise it takes its facing target
            // or the direction of travel.
            const float speed = plan.HasParam(40) ? k * top : 0.0f;
            const int32_t c = QuantiseF(speed, top);
            flag = 0;
            if (c == 0)
                heading = HeadingOf(x.facing, heading);
            else if (faced)
                face();
            else
                heading = a;
            break;
        }
        case 6: {
            int32_t p48 = 0;
            flag = plan.GetIntParam(48, p48) && p48 != 0 ? 1u : 0u;
            break;
        }
        case 7: {
            if (plan.IntOr(1, -1) == 2) {
                if (plan.HasParam(39)) {
                    const float* p30 = plan.VectorParam(30);
                    MotionVector v = Ground(p30);
                    v.Resolve();
                    // Adding pi reverses the vector of parameter 30, so the character faces
                    // against it. This choice comes before a facing target and before the
                    // direction of travel.
                    heading = WrapAngle(v.angle + kMotionPi);
                } else if (faced) {
                    face();
                } else {
                    heading = a;
                }
            }
            flag = 0;
            break;
        }
        case 10: heading = a; break;
        case 11: heading = -a, flag = 0; break;
        case 19: {
            if (plan.HasParam(27)) {
                MotionVector v = Ground(plan.VectorParam(27));
                v.Resolve();
                heading = v.angle;
            } else {
                heading = a;
            }
            flag = 0;
            break;
        }
        default: break;
    }
    plan.SetApproach(travel, heading, flag);
}

// ---- Ranges ----

namespace {

float Blend(float a, float b, float c, float d, float e, float g) {
    // First e moves between a and b and between c and d, then g moves between the two results. For
    // 0.75, 0.85, 0.98 and 1.0 with both at 0.5, the steps are 0.8 and 0.99, and the answer 0.895.
    const float lo = a + (b - a) * e;
    const float hi = c + (d - c) * e;
    return lo + (hi - lo) * g;
}

// The profile's speed factor: where its top speed lies between a slow (7
// m/s) and a fast (9 m/s) player.
float SpeedFactor(const MotionProfile* p) {
    // Without a profile the middle is assumed, the same factor a top speed of 8 m/s gives.
    if (p == nullptr) return 0.5f;
    return std::clamp((p->topSpeed - 7.0f) / 2.0f, 0.0f, 1.0f);
}

}  // namespace

int32_t FillSpeedRanges(IQueryPlan& plan, float out[4]) {
    const int32_t type = plan.Type();
    // Other types answer 1 and leave out untouched; 2 says that the four values are filled.
    if (type != 4 && type != 7 && type != 18 && type != 19) return 1;
    const float s = plan.BodyScale();
    const float f = SpeedFactor(plan.GetProfile());
    // Body scale 0.85 gives 0 and 1.2 gives 1. The value is not clamped, so scales outside that
    // span extend the blend beyond its end values.
    const float t = (s - 0.85f) / 0.35f;
    float S = s, r = 0.9f;
    int32_t p47 = 0;
    if (type == 4 || type == 17) {
        S = Blend(0.75f, 0.85f, 0.98f, 1.0f, f, t), r = Blend(0.8f, 0.8f, 0.825f, 0.775f, f, t);
    } else if (type != 7 || plan.IntOr(1, -1) == 4) {
        S = s, r = 0.9f;
    } else if (plan.GetIntParam(47, p47) && p47 != 0) {
        S = Blend(0.87f, 0.85f, 0.98f, 1.05f, f, t), r = Blend(1.0f, 0.8f, 0.825f, 0.775f, f, t);
    } else {
        S = Blend(0.9f, 0.85f, 0.98f, 1.1f, f, t), r = Blend(0.8f, 0.8f, 0.825f, 0.7f, f, t);
    }
    const CSelectTemplate* e = CurrentEntry(plan);
    float v = 0.0f, lo = 0.0f, hi = 0.0f;
    const bool has31 = EntryParam(e, 31, v, lo, hi);
    // Type 7 takes the entry's limits unscaled and a second pair from parameter 65. The other
    // types scale their limits by S and put the single factor r in both of the last two places.
    if (type == 7) {
        out[0] = has31 ? lo : 5.0f, out[1] = has31 ? hi : 5.0f;
        if (EntryParam(e, 65, v, lo, hi))
            out[2] = lo, out[3] = hi;
        else
            out[2] = 1.2f, out[3] = 1.8f;
        (void)S, (void)r;
    } else {
        out[0] = has31 ? lo * S : 4.0f * S, out[1] = has31 ? hi * S : 7.0f * S;
        out[2] = out[3] = r;
    }
    return 2;
}

int32_t FillHeadingRanges(IQueryPlan& plan, bool flag, float out[8]) {
    const CSelectTemplate* e = CurrentEntry(plan);
    float v = 0.0f, lo = 0.0f, hi = 0.0f;
    if (!EntryParam(e, flag ? 18 : 19, v, lo, hi)) return 0;
    float heading = 0.0f, hlo = 0.0f, hhi = 0.0f;
    // The result is not tested: an entry without parameter 1 leaves heading at 0, and the ranges
    // are then not turned.
    EntryParam(e, 1, heading, hlo, hhi);
    const float sign = CurrentMirrored(plan) ? -1.0f : 1.0f;
    // The range is turned by the entry's heading, reversed for a mirrored motion, and each end is
    // wrapped on its own. A range across zero can therefore come out with its lower end above its
    // upper one: limits of -0.2 and 0.3 become about 6.08 and 0.3.
    out[0] = WrapAngle2Pi(lo + sign * heading);
    out[1] = WrapAngle2Pi(hi + sign * heading);
    out[2] = WrapAngle2Pi(v + sign * heading);
    if (flag) {
        if (EntryParam(e, 20, v, lo, hi)) out[4] = lo, out[5] = hi, out[6] = v;
    } else {
        const int32_t type = plan.Type();
        // For types 0 and 2 the limits of parameter 35 become tenths: 0 to 9 gives 0.1 to 1.0.
        // Other types, and entries without the parameter, get the full span from 0 to 1.
        if ((type == 0 || type == 2) && EntryParam(e, 35, v, lo, hi)) {
            out[4] = (lo + 1.0f) / 10.0f, out[5] = (hi + 1.0f) / 10.0f;
        } else {
            out[4] = 0.0f, out[5] = 1.0f;
        }
    }
    return 1;
}

}  // namespace MotionUnit
