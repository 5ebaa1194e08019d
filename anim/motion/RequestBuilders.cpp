/*
 * Turns a motion plan and its hand-over record into a request: a group of catalogue motions plus
 * the criteria that rank the entries in it. A dispatcher maps the plan type to a builder; the
 * builder reads the plan's numbered parameters, picks a group, writes criteria one after another
 * and ends by storing how many it wrote. Criteria about another player, the ball or a target refer
 * to slots in the request, so their values have to be computed from the motion before a selection
 * is made. Strikes run in two steps, since the strike vector and reference heading must be
 * prepared before any criteria are filled in. The re-selection functions at the end take a
 * finished request, bring its targets up to date and select again. Groups without entries are
 * logged once each through counters shared by all builders.
 */
#include "anim/motion/RequestBuilders.h"

#include <algorithm>
#include <cmath>

#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionGroupSource.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/Quantisers.h"
#include "anim/motion/SelectTemplate.h"
#include "platform/Print.h"

namespace MotionUnit {

namespace {

// Group ids of the catalogue the builders name.
enum Group : int32_t {
    // The values are indexes into the catalogue: CheckGroup looks up kMotionGroups[group].name
    // with them and the group source is asked for entries by the same number. They have to follow
    // the catalogue's numbering, not the order of this list.
    kMove = 0,
    kControlGround = 18,
    kControlAir = 19,
    kControlAirBouncing = 20,
    kPassGroundUrgent = 11,
    kPassGroundClose = 12,
    kOutfieldBlock = 46,
    kStand = 26,
    kStandBall = 27,
    kStandWall = 28,
    kStandReceiver = 29,
    kStandSetPiece = 30,
    kStandKeeper = 31,
    kStandKeeperCpu = 32,
    kStandLinesman = 33,
    kPassLong = 35,
    kPassThrowIn = 36,
    kPassGround = 37,
    kShotGround = 38,
    kBallCollide = 56,
    kDeliberateDive = 57,
    kDeliberateDiveGetUp = 58,
    kKeeperDrop = 65,
    kKeeperThrow = 66,
    kKeeperKick = 67,
    kKeeperCrossGrab = 71,
    kKeeperGrab = 76,
    kKeeperParry = 77,
    kKeeperBlock = 78,
    kKeeperPass = 86,
    kWallJump = 88,
    kWallJumpHigh = 90,
    kWallJumpMid = 91,
    kControlGroundStand = 96,
    kDynDefenceFast = 111,
    kDynDefenceSlow = 112,
    kDynDribbler = 113,
    kDynKeeperBall = 114,
    kDynKeeperRush = 117,
    kDynLinesman = 119,
    kDynInjured = 120,
    kDynWall = 121,
    kDynNormalFast = 122,
    kDynNormalSlow = 123,
    // BuildIncidentalRequest adds plan parameter 2 to this id, so 133 to 141 must stay one
    // unbroken run.
    kIncidentalFirst = 133,
    kIncidentalCelebrate = 139,
    kIncidentalLast = 141,
    kLinesmanSignal = 142,
    kMoveLinesman = 146,
    kRefereePlayOn = 148,
    kRefereeSignal = 149,
    kRefereeWhistleKickOff = 150,
    kRefereeWhistleLong = 151,
    kRefereeWhistleShort = 152,
    kRefereeCheckWatch = 153,
    kSpecialStumble = 162,
};

// Target slots the builders point criteria at.
enum Slot : int32_t { kSlotTarget = 0, kSlotOther = 1, kSlotBall = 2 };

// One bit per group id, 64 to a word. Three words cover ids 0 to 191; a catalogue with more groups
// needs another word here and in ResetMissingGroupLog.
uint64_t g_missingLogged[3] = {0, 0, 0};
// Counts distinct groups, not failed requests: it grows only when a bit in g_missingLogged is
// newly set.
int32_t g_missingCount = 0;

// Groups the disc lacks: told once each, so that a planner failing on them
// is explained without flooding the log.
void CheckGroup(IMotionGroups* groups, int32_t group) {
    // Builders may pass -1 for "no group", as BuildStrikeRequestPlain does. Returning here keeps
    // such ids away from the bit array and the name table.
    if (group < 0 || group >= kMotionGroupCount) return;
    // A null group source counts as having no entries, so the message appears in that case as
    // well.
    if (groups != nullptr && groups->GetEntryCount(group) > 0) return;
    // Group 149, for example, lands in word 2 (149 / 64) at bit 21 (149 % 64).
    uint64_t& word = g_missingLogged[group / 64];
    const uint64_t bit = uint64_t{1} << (group % 64);
    if ((word & bit) != 0) return;
    word |= bit;
    ++g_missingCount;
    platform::Printf("Motion request: the disc holds no entries of group %s; requests on it select nothing\n",
                     kMotionGroups[group].name);
}

// The builders here start with no targets and let PointTarget raise the count. The request is
// returned without a reference taken here; ReachCheck, for one, calls AddReference when it stores
// the request in the plan.
CParamIdList* NewRequest(IQueryPlan& plan, int32_t propositions, int32_t targets) {
    auto* r = new CParamIdList;
    r->Setup(propositions, plan.GetGroups(), targets, plan.BodyScale());
    r->SetCurrentProposition(0);
    return r;
}

// The count is an upper limit for the criteria the builder may write. Builders that skip absent
// parameters write fewer and correct the number with SetCount at the end.
CParamIdProposition& Begin(IQueryPlan& plan, CParamIdList& r, int32_t index, int32_t count, int32_t group) {
    CParamIdProposition& p = *r.GetProposition(index);
    p.Init(count, group);
    CheckGroup(plan.GetGroups(), group);
    return p;
}

// A target slot pointed at a 3-D point; the request's target count grows
// to cover it.
void PointTarget(CParamIdList& r, int32_t slot, const float* point) {
    r.SetTarget(slot, point, 0);
    // The count never shrinks: pointing slot 2 raises it to 3, and pointing slot 0 afterwards
    // leaves it at 3.
    r.targetCount = static_cast<uint8_t>(std::max<int32_t>(r.targetCount, slot + 1));
}

// The ground plane takes z as its x and x as its y, and drops the height. The point (3, 1, 20)
// becomes (20, 3).
MotionVector Ground(const float* p) { return MotionVector::Cartesian(p[2], p[0]); }

// The vector is passed by value, so resolving it leaves the caller's record unchanged. A length of
// 1e-4 or less has no usable direction and gives the fallback.
float HeadingOf(MotionVector v, float fallback) {
    v.Resolve();
    return v.HasPolar() && v.length > 1e-4f ? v.angle : fallback;
}

// Tries the facing first, then the direction of movement, and settles for 0 when neither has a
// direction.
float FacingHeading(const SMotionRecord& h) { return HeadingOf(h.facing, HeadingOf(h.velocity, 0.0f)); }

// An unresolvable velocity counts as standing still.
float SpeedOf(MotionVector v) {
    v.Resolve();
    return v.HasPolar() ? v.length : 0.0f;
}

// The heading from the hand-over position to a point.
float HeadingTo(const SMotionRecord& h, const float* point) {
    // The point starts as a vector from the origin and becomes one from the player once his
    // position is subtracted. If the two coincide there is no direction left, and the current
    // facing is returned.
    MotionVector d = Ground(point);
    MotionVector pos = h.position;
    pos.Resolve();
    if (pos.HasXY()) d.Subtract(pos);
    return HeadingOf(d, FacingHeading(h));
}

bool Int(IQueryPlan& plan, int32_t id, int32_t& v) { return plan.GetIntParam(id, v); }

// The test for a positive value also rejects the -2 that PrepareStrike treats specially. The value
// may have been written even when the result is false, so use it only after a true result.
bool PositiveTime(IQueryPlan& plan, float& t) { return plan.GetFloatParam(40, t) && t > 0.0f; }

}  // namespace

// Bits and count are cleared together so that they stay in step. A group still without entries is
// logged again on its next request.
void ResetMissingGroupLog() {
    g_missingLogged[0] = g_missingLogged[1] = g_missingLogged[2] = 0;
    g_missingCount = 0;
}

int32_t MissingGroupsLogged() { return g_missingCount; }

// ---- Strikes ----

void PrepareStrike(IQueryPlan& plan, const SMotionRecord& h, CParamIdList& r, SStrikeContext& out) {
    // Works out what the criteria fillers share: the vector from where the strike starts to where
    // it goes, and the heading it is measured against. The start is parameter 26 for a placed
    // strike, else parameter 25, else the hand-over position. The flag named shot holds for types
    // 2 and 3, while BuildStrikeRequest sets pass for 1 and 3, so type 3 has both.
    const int32_t type = plan.Type();
    const bool shot = type == 2 || type == 3;
    // An absent parameter 4 reads as 0, so types 2 and 3 get timing 1 unless the parameter is
    // exactly 1.
    r.timing = shot && plan.IntOr(4, 0) != 1 ? 1 : 0;
    out.placement = plan.GetPlacementFlag() != 0 || plan.HasParam(26);
    // An absent parameter 40 reads as 0 here and so still takes the approach heading. That heading
    // must be in the plan before the request is built; ReachCheck calls PlanApproachHeading first.
    if (shot && plan.FloatOr(40, 0.0f) != -2.0f)
        out.referenceHeading = plan.GetApproachHeading();
    else
        out.referenceHeading = out.placement ? 0.0f : FacingHeading(h);

    float* p29 = plan.VectorParam(29);
    // Without parameter 29 the strike is aimed at the ground origin. The zeros are written through
    // the plan's own pointer, and FillOtherStrike later reads the height from the same place.
    if (!plan.HasParam(29)) p29[0] = p29[1] = p29[2] = p29[3] = 0.0f;
    MotionVector s = Ground(p29);
    if (out.placement) {
        s.Subtract(Ground(plan.VectorParam(26)));
    } else if (plan.HasParam(25)) {
        float* p25 = plan.VectorParam(25);
        s.Subtract(Ground(p25));
        PointTarget(r, 0, p25);
        r.targetCount = 1;
    } else {
        // With neither a placement nor parameter 25, the strike starts at the player and is
        // lengthened along ground x by 1.4 body scales. A target at ground x 20, a player at 10
        // and a scale of 1 give 11.4.
        MotionVector pos = h.position;
        pos.Resolve();
        if (pos.HasXY()) s.Subtract(pos);
        s.x += 1.4f * plan.BodyScale();
    }
    // Building a strike changes the plan: the strike vector overwrites parameter 28. The order is
    // the reverse of Ground, with ground y at index 0 and ground x at index 2.
    float* p28 = plan.VectorParam(28);
    p28[0] = s.y, p28[1] = 0.0f, p28[2] = s.x, p28[3] = 1.0f;
    // The fillers read the length and angle of the strike, so the polar form has to be there
    // before the vector is handed out.
    s.Resolve();
    out.strike = s;
}

// For a pass, parameter 57 picks the group: absent or 0 gives 37, 1 gives 11 and any other value
// 12. Other strikes ignore it.
static int32_t GroundStrikeGroup(IQueryPlan& plan, bool pass) {
    if (!pass) return kShotGround;
    int32_t p57 = 0;
    if (!Int(plan, 57, p57) || p57 == 0) return kPassGround;
    return p57 == 1 ? kPassGroundUrgent : kPassGroundClose;
}

// Writes criteria at index i, which advances only for those actually set, so skipped ones leave no
// gaps. At most 7 are used for a pass and 8 otherwise, within the 8 and 9 given to Init. Needs the
// context that PrepareStrike filled, with pass and foot set by the caller.
void FillGroundStrike(IQueryPlan& plan, CParamIdProposition& p, const SStrikeContext& c) {
    const int32_t group = GroundStrikeGroup(plan, c.pass);
    p.Init(c.pass ? 8 : 9, group);
    CheckGroup(plan.GetGroups(), group);
    int32_t i = 0;
    float t40 = 0.0f;
    const bool timed = PositiveTime(plan, t40);
    // The time counts here only when the plan repeats the same request; FillOtherStrike uses a
    // positive time regardless of that flag.
    if (plan.GetSameRequestFlag() == 1 && timed) p.SetValueCriterion(i++, 15, 1, 2, t40);
    int32_t motion = 0;
    const bool hasMotion = Int(plan, 10, motion);
    // Without parameter 10 the criterion falls back to the class of motion 5 and passes 4 where a
    // given motion passes 0.
    if (hasMotion)
        p.SetIntCriterion(i++, 32, static_cast<int32_t>(LookupC(motion)), 0, 2);
    else
        p.SetIntCriterion(i++, 32, static_cast<int32_t>(LookupC(5)), 4, 2);
    int32_t detail = 0;
    // Detail 12 adds no criterion, and parameter 2 is not even read unless a motion is given and
    // FootFlag accepted it.
    if (hasMotion && c.foot && Int(plan, 2, detail) && detail != 12) p.SetIntCriterion(i++, 22, LookupA(detail), 0, 0);
    p.SetValueCriterion(i++, 31, 0, 0, c.strike.length);
    if (float v = 0.0f; plan.GetFloatParam(44, v)) p.SetIntCriterion(i++, 34, QuantiseI(v), 4, 0);
    // A placed strike gets neither this direction nor the reference heading below; it is matched
    // without regard to where the player faces.
    if (!c.placement) p.SetValueCriterion(i++, 19, 1, timed ? 3 : 0, c.strike.angle);
    // A pass that is not placed skips parameter 42 even when the plan has it.
    if (float v = 0.0f; plan.GetFloatParam(42, v) && (c.placement || !c.pass))
        p.SetIntCriterion(i++, 35, QuantiseH(v), 0, 0);
    if (!c.placement) p.SetReferenceValue(i++, 7, 0, 0, c.referenceHeading);
    // Cuts the count given to Init down to the criteria really written.
    p.SetCount(i);
}

namespace {

// Close to FillGroundStrike but with a fixed group. The direction and the reference heading are
// written for placed passes too, and parameters 42 and 44 are not used.
void FillLongPass(IQueryPlan& plan, CParamIdProposition& p, const SStrikeContext& c) {
    p.Init(7, kPassLong);
    CheckGroup(plan.GetGroups(), kPassLong);
    int32_t i = 0;
    float t40 = 0.0f;
    const bool timed = PositiveTime(plan, t40);
    if (plan.GetSameRequestFlag() == 1 && timed) p.SetValueCriterion(i++, 15, 1, 2, t40);
    // The 5 is what gets looked up when parameter 10 is absent, which relies on GetIntParam
    // leaving its output alone when it fails.
    int32_t motion = 5;
    const bool hasMotion = Int(plan, 10, motion);
    p.SetIntCriterion(i++, 32, static_cast<int32_t>(LookupC(motion)), hasMotion ? 0 : 4, 0);
    int32_t detail = 0;
    if (hasMotion && c.foot && Int(plan, 2, detail) && detail != 12) p.SetIntCriterion(i++, 22, LookupA(detail), 0, 0);
    p.SetValueCriterion(i++, 31, 0, 0, c.strike.length);
    p.SetValueCriterion(i++, 19, 1, timed ? 3 : 0, c.strike.angle);
    p.SetReferenceValue(i++, 7, 0, 0, c.referenceHeading);
    p.SetCount(i);
}

// The other strikes, on the caller's group: the form over 15, 34, 31, 19
// (ref 7) for kinds 1, 3, 6, the eight-criterion form for 0 and 5, the
// six-criterion form for the remaining strike details.
void FillOtherStrike(IQueryPlan& plan, CParamIdProposition& p, const SStrikeContext& c, int32_t group, int32_t form) {
    // The form is both the upper limit of criteria and the choice between them: 8 adds parameter 2
    // and the target height, 5 adds parameter 44, and 6 adds neither.
    p.Init(form, group);
    CheckGroup(plan.GetGroups(), group);
    int32_t i = 0;
    float t40 = 0.0f;
    const bool timed = PositiveTime(plan, t40);
    if (timed) p.SetValueCriterion(i++, 15, 1, 0, t40);
    if (form == 8) {
        if (int32_t v = 0; Int(plan, 2, v)) p.SetIntCriterion(i++, 64, LookupD(v), 0, 0);
    } else if (float v = 0.0f; form == 5 && plan.GetFloatParam(44, v)) {
        p.SetIntCriterion(i++, 34, QuantiseI(v), 4, 0);
    }
    p.SetValueCriterion(i++, 31, 0, 0, c.strike.length);
    if (!c.placement) p.SetValueCriterion(i++, 19, 1, 0, c.strike.angle);
    // The height comes from parameter 29, which PrepareStrike has set to zero if the plan lacked
    // it, so the criterion then asks for height 0.
    if (form == 8)
        if (float* p29 = plan.VectorParam(29); p29 != nullptr) p.SetValueCriterion(i++, 12, 0, 0, p29[1]);
    if (!c.placement) p.SetReferenceValue(i++, 7, 0, 0, c.referenceHeading);
    p.SetCount(i);
}

// Decides whether parameter 2 may become criterion 22 in the ground and long fillers. Motion 13
// qualifies for both kinds of strike, motion 12 only when the strike is not a pass; without
// parameter 10 the answer is no.
bool FootFlag(IQueryPlan& plan, bool pass) {
    int32_t m = 0;
    if (!Int(plan, 10, m)) return false;
    if (pass) return m == 1 || m == 2 || m == 4 || m == 9 || m == 10 || m == 11 || m == 13;
    return m == 12 || m == 13;
}

}  // namespace

// Prepares the strike, then fills a single proposition. Certain motions in parameter 10 decide
// first; otherwise the action in parameter 1 chooses the filler. The caller's group is used where
// the plan itself does not name one.
CParamIdList* BuildStrikeRequest(IQueryPlan& plan, const SMotionRecord& h, int32_t callerGroup) {
    CParamIdList* r = NewRequest(plan, 1, 0);
    SStrikeContext c;
    PrepareStrike(plan, h, *r, c);
    CParamIdProposition& p = *r->GetProposition(0);
    // A plan without parameter 1 is treated as action 2, the branch that goes on to look at
    // parameter 19.
    const int32_t action = plan.IntOr(1, 2);
    const int32_t type = plan.Type();
    c.pass = type == 1 || type == 3;
    c.foot = FootFlag(plan, c.pass);
    int32_t motion = -1;
    const bool hasMotion = Int(plan, 10, motion);
    // Motions 11 and 4, and motion 10 for a pass, are tested before the action, so parameter 1 has
    // no effect on them.
    if (hasMotion && motion == 11) {
        p.Init(1, kPassThrowIn);
        CheckGroup(plan.GetGroups(), kPassThrowIn);
        p.SetValueCriterion(0, 31, 0, 0, c.strike.length);
    } else if (hasMotion && motion == 4) {
        p.Init(2, kKeeperPass);
        CheckGroup(plan.GetGroups(), kKeeperPass);
        int32_t n = 0;
        p.SetValueCriterion(n++, 31, 0, 0, c.strike.length);
        if (int32_t d = 0; Int(plan, 2, d)) p.SetIntCriterion(n++, 22, LookupA(d), 0, 0);
        p.SetCount(n);
    } else if (hasMotion && motion == 10 && c.pass) {
        // Init reserves one criterion; when parameter 2 is absent the count is set back to 0 so
        // that no unwritten criterion is left in the proposition.
        p.Init(1, callerGroup);
        CheckGroup(plan.GetGroups(), callerGroup);
        if (int32_t d = 0; Int(plan, 2, d)) p.SetIntCriterion(0, 22, LookupA(d), 0, 0);
        else p.SetCount(0);
    } else if (action == 0 || action == 5) {
        FillOtherStrike(plan, p, c, callerGroup, 8);
    } else if (action == 1 || action == 3 || action == 6) {
        FillOtherStrike(plan, p, c, callerGroup, 5);
    } else if (action == 2) {
        // Values 1 and 3 go to the ground filler for any strike. Value 2 splits: a pass becomes a
        // long pass, anything else a ground strike. Absent or 0 ends in the six-criterion form on
        // the caller's group.
        const int32_t detail = plan.IntOr(19, 0);
        if (detail == 1 || detail == 3 || (detail != 0 && !c.pass))
            FillGroundStrike(plan, p, c);
        else if (detail == 2 && c.pass)
            FillLongPass(plan, p, c);
        else
            FillOtherStrike(plan, p, c, callerGroup, 6);
    } else {
        p.Init(0, -1);  // kinds 4 and 7 on: no proposition, nothing selects
    }
    r->SetCurrentProposition(0);
    return r;
}

CParamIdList* BuildStrikeRequestPlain(IQueryPlan& plan, const SMotionRecord& h) {
    // Gives the strike builder the two-argument shape the dispatch table needs. Branches that rely
    // on the caller's group are initialised with -1, which CheckGroup passes over silently.
    return BuildStrikeRequest(plan, h, -1);
}

// ---- Stands and one-off motions ----

int32_t StandGroupOf(IQueryPlan& plan) {
    int32_t motion = -1;
    if (!Int(plan, 10, motion)) return kStand;
    switch (motion) {
        case 4: return plan.IntOr(53, 0) != 0 ? kStandKeeperCpu : kStandKeeper;
        case 10:
        case 13:
        case 17:
        // The variation makes the set-piece stand an occasional one: 0, 10 or 20 give it, 7 gives
        // the plain stand.
        case 25: return plan.GetVariation() % 10 == 0 ? kStandSetPiece : kStand;
        case 11: return kStandBall;
        case 18: return kStandWall;
        case 15:
        case 16: return kStandLinesman;
        // FillStandProposition points a target at character 34 for the receiver group without
        // testing it again, so this check is what keeps a null position out.
        case 6: return plan.CharacterPosition(34) != nullptr ? kStandReceiver : kStand;
        default: return kStand;
    }
}

// Fills one of three forms depending on the group: facing another player, a linesman holding his
// side, or a plain stand by motion class. It does its own Init and SetCount, so callers pass in an
// untouched proposition.
void FillStandProposition(IQueryPlan& plan, CParamIdList& r, CParamIdProposition& p) {
    const int32_t group = StandGroupOf(plan);
    const int32_t motion = plan.IntOr(10, 0);
    const float* other = plan.CharacterPosition(34);
    CheckGroup(plan.GetGroups(), group);
    int32_t i = 0;
    if (group == kStandReceiver) {
        p.Init(3, group);
        PointTarget(r, kSlotOther, other);
        // A pointer criterion refers to the request's slot instead of a number fixed now. The
        // value follows the other player whenever the targets are recomputed before a selection.
        p.SetPointerCriterion(i++, 41, r.TargetValueWord(kSlotOther), 0, 0);
        p.SetPointerCriterion(i++, 51, r.TargetAngleWord(kSlotOther), 0, 0);
        // No hand-over is passed in, so the facing is read from the running track; without a track
        // or a record it is 0.
        CMotionTrack* t = plan.QueryTrack();
        const float facing = t != nullptr && t->GetRecord() != nullptr ? FacingHeading(*t->GetRecord()) : 0.0f;
        p.SetReferenceValue(i++, 7, 0, 0, facing);
    } else if (group == kStandLinesman) {
        p.Init(3, group);
        p.SetIntCriterion(i++, 32, static_cast<int32_t>(LookupC(motion)), 0, 0);
        // The sides are copied from the entry now playing, so that the new stand matches them. A
        // side the entry does not carry is left out instead of being asked for as 0.
        const CSelectTemplate* current = CurrentEntry(plan);
        for (int32_t id : {61, 62})
            if (int32_t side = 0; EntryParamInt(current, id, side)) p.SetIntCriterion(i++, id, side, 0, 0);
    } else {
        p.Init(2, group);
        p.SetIntCriterion(i++, 32, static_cast<int32_t>(LookupC(motion)), 0, 0);
        // The other player is optional here: without one the stand is matched on its motion class
        // alone.
        if (other != nullptr) {
            PointTarget(r, kSlotOther, other);
            p.SetPointerCriterion(i++, 41, r.TargetValueWord(kSlotOther), 0, 0);
        }
    }
    p.SetCount(i);
}

// The hand-over is ignored, because the stand proposition takes the facing it needs from the
// track.
CParamIdList* BuildOneOffRequest(IQueryPlan& plan, const SMotionRecord&) {
    CParamIdList* r = NewRequest(plan, 1, 0);
    FillStandProposition(plan, *r, *r->GetProposition(0));
    r->SetCurrentProposition(0);
    return r;
}

// ---- Contacts between players ----

CParamIdList* BuildTackleRequest(IQueryPlan& plan, const SMotionRecord& h) {
    // Tested before the request is created, so the early return leaves nothing to release.
    if (!plan.HasParam(25)) return nullptr;
    CParamIdList* r = NewRequest(plan, 1, 0);
    CParamIdProposition& p = Begin(plan, *r, 0, 4, GetGroupForAction(plan.IntOr(1, -1)));
    PointTarget(*r, kSlotTarget, plan.VectorParam(25));
    int32_t i = 0;
    if (float t = 0.0f; PositiveTime(plan, t)) p.SetValueCriterion(i++, 15, 1, 0, t);
    // Both criteria read the same slot, one its value and one its angle, so the player to be
    // tackled is matched from a single target.
    p.SetPointerCriterion(i++, 28, r->TargetValueWord(kSlotTarget), 0, 0);
    p.SetPointerCriterion(i++, 51, r->TargetAngleWord(kSlotTarget), 0, 0);
    p.SetReferenceValue(i++, 7, 0, 0, FacingHeading(h));
    p.SetCount(i);
    return r;
}

CParamIdList* BuildReactionRequest(IQueryPlan& plan, const SMotionRecord& h) {
    const int32_t group = GetGroupForReaction(plan.IntOr(1, -1));
    CParamIdList* r = NewRequest(plan, 1, 0);
    // These three groups are chosen without criteria; the other player and the facing play no part
    // in them.
    if (group == kDeliberateDive || group == kDeliberateDiveGetUp || group == kSpecialStumble) {
        Begin(plan, *r, 0, 0, group);
        return r;
    }
    CParamIdProposition& p = Begin(plan, *r, 0, 2, group);
    int32_t i = 0;
    // Without a character 34 the reaction is matched on the facing alone.
    if (const float* other = plan.CharacterPosition(34)) {
        PointTarget(*r, kSlotOther, other);
        p.SetPointerCriterion(i++, 48, r->TargetAngleWord(kSlotOther), 0, 0);
    }
    p.SetReferenceValue(i++, 7, 0, 0, FacingHeading(h));
    p.SetCount(i);
    return r;
}

// Builds two propositions on the same group: the first for the approach, by angle and speed, the
// second for what follows the contact. ReselectByStage switches from one to the other, so their
// order matters.
CParamIdList* BuildCollisionRequest(IQueryPlan& plan, const SMotionRecord& h) {
    CParamIdList* r = NewRequest(plan, 2, 0);
    const float* other = plan.CharacterPosition(34);
    const float facing = FacingHeading(h);
    CParamIdProposition& p = Begin(plan, *r, 0, 4, kBallCollide);
    int32_t i = 0;
    if (other != nullptr) {
        PointTarget(*r, kSlotOther, other);
        p.SetPointerCriterion(i++, 18, r->TargetAngleWord(kSlotOther), 0, 0);
    }
    p.SetIntCriterion(i++, 47, QuantiseG(SpeedOf(h.velocity)), 0, 0);
    p.SetReferenceValue(i++, 7, 0, 0, facing);
    p.SetCount(i);
    // The second proposition reads the slot already pointed above, so both stages follow the same
    // character.
    CParamIdProposition& q = Begin(plan, *r, 1, 2, kBallCollide);
    int32_t j = 0;
    if (other != nullptr) q.SetPointerCriterion(j++, 48, r->TargetAngleWord(kSlotOther), 0, 0);
    q.SetReferenceValue(j++, 7, 0, 0, facing);
    q.SetCount(j);
    r->SetCurrentProposition(0);
    return r;
}

// ---- Ball control and special moves ----

CParamIdList* BuildGroundControlRequest(IQueryPlan& plan, const SMotionRecord& h) {
    if (!plan.HasParam(28)) return nullptr;
    MotionProfile* profile = plan.GetProfile();
    // The fallback of 8 also covers a profile whose top speed is 0, which keeps the division below
    // valid. A speed of 4 without a profile gives a ratio of 0.5.
    const float top = profile != nullptr && profile->topSpeed > 0.0f ? profile->topSpeed : 8.0f;
    const int32_t speedClass = QuantiseC(SpeedOf(h.velocity) / top);
    // The same speed class picks the group and is then matched as criterion 24, so the two cannot
    // disagree.
    const int32_t group = speedClass == 0 ? kControlGroundStand : kControlGround;
    CParamIdList* r = NewRequest(plan, 1, 0);
    CParamIdProposition& p = Begin(plan, *r, 0, 10, group);
    PointTarget(*r, kSlotBall, plan.VectorParam(28));
    const float facing = FacingHeading(h);
    int32_t i = 0;
    if (float t = 0.0f; PositiveTime(plan, t)) p.SetValueCriterion(i++, 15, 1, 0, t);
    // Criterion 19 takes the heading itself, while criterion 8 below is relative to the facing.
    // The difference there is wrapped because headings 3 and -3 differ by 6, although the
    // directions are only about 0.28 apart.
    if (plan.HasParam(29)) p.SetValueCriterion(i++, 19, 1, 0, HeadingTo(h, plan.VectorParam(29)));
    if (plan.HasParam(32))
        p.SetValueCriterion(i++, 8, 0, 0, WrapAngle(HeadingTo(h, plan.VectorParam(32)) - facing));
    p.SetPointerCriterion(i++, 13, r->TargetValueWord(kSlotBall), 0, 0);
    p.SetIntCriterion(i++, 24, speedClass, 0, 0);
    p.SetReferenceValue(i++, 66, 0, 0, facing);
    p.SetCount(i);
    return r;
}

CParamIdList* BuildAirControlRequest(IQueryPlan& plan, const SMotionRecord& h) {
    if (!plan.HasParam(28)) return nullptr;
    // Any value of parameter 47 other than 0 selects the bouncing group; absent counts as 0.
    const int32_t group = plan.IntOr(47, 0) != 0 ? kControlAirBouncing : kControlAir;
    CParamIdList* r = NewRequest(plan, 1, 0);
    CParamIdProposition& p = Begin(plan, *r, 0, 7, group);
    const float* ball = plan.VectorParam(28);
    int32_t i = 0;
    // Matches the ball's height as given in parameter 28, not its height relative to the player.
    p.SetValueCriterion(i++, 12, 0, 0, ball[1]);
    if (float v = 0.0f; plan.GetFloatParam(39, v)) p.SetIntCriterion(i++, 39, QuantiseG(v), 0, 0);
    // The ball is used by value and no slot is pointed at it, so this heading stays as it was at
    // the hand-over until the request is built anew.
    p.SetValueCriterion(i++, 19, 1, 0, HeadingTo(h, ball));
    MotionProfile* profile = plan.GetProfile();
    const float top = profile != nullptr && profile->topSpeed > 0.0f ? profile->topSpeed : 8.0f;
    p.SetIntCriterion(i++, 24, QuantiseC(SpeedOf(h.velocity) / top), 0, 0);
    p.SetReferenceValue(i++, 18, 0, 0, FacingHeading(h));
    p.SetCount(i);
    return r;
}

CParamIdList* BuildSpecialMoveRequest(IQueryPlan& plan, const SMotionRecord&) {
    const int32_t group = GetGroupForSpecial(plan.IntOr(1, -1));
    // An action without a group ends here, before a request exists that would have to be released.
    if (group < 0) return nullptr;
    CParamIdList* r = NewRequest(plan, 1, 0);
    CParamIdProposition& p = Begin(plan, *r, 0, 1, group);
    // One criterion is reserved above; without parameter 50 the count returns to 0 and the group
    // is chosen from without criteria.
    if (int32_t v = 0; Int(plan, 50, v))
        p.SetIntCriterion(0, 56, v, 0, 0);
    else
        p.SetCount(0);
    return r;
}

// ---- Keepers ----

// The contact kinds (plan parameter 1) of a keeper save that catches: 7, 8
// for a reversed shot passing high, 10 the uncertain one; the parries' are
// 11, 12 and 14.
constexpr int32_t kContactCatch = 7;
constexpr int32_t kContactCatchReverseHigh = 8;
constexpr int32_t kContactCatchUncertain = 10;

CParamIdList* BuildKeeperSaveRequest(IQueryPlan& plan, const SMotionRecord& h) {
    // Parameter 25 is the point and parameter 30 the offset from it; the height and the reach need
    // both.
    if (!plan.HasParam(25) || !plan.HasParam(30)) return nullptr;
    const float* target = plan.VectorParam(25);
    const float* offset = plan.VectorParam(30);
    // The reach is measured along the ground only. An offset of 0.3 in x and 0.4 in z gives 0.5
    // whatever its height, which is under 1 and so takes the grab group for any contact kind.
    const float reach = std::hypot(offset[0], offset[2]);
    // A catch is taken at his body, after a run to the ball when it passes
    // beyond his grab; a ball he can reach only by diving is parried, the
    // save answering a catch out of reach with a parry. Dived for, a catch
    // at full stretch held every hard shot into a corner.
    const int32_t contact = plan.IntOr(1, -1);
    const bool catchKind =
        contact == kContactCatch || contact == kContactCatchReverseHigh || contact == kContactCatchUncertain;
    int32_t group = catchKind || reach < 1.0f ? kKeeperGrab : kKeeperParry;
    // This overrides the choice above for catches and parries alike. A target height of 0.2 with
    // an offset of 1.7 makes 1.9 and passes the 1.8 limit, provided parameters 4 and 48 are both
    // 1.
    if (plan.IntOr(4, 0) == 1 && plan.IntOr(48, 0) == 1 && target[1] + offset[1] > 1.8f) group = kKeeperCrossGrab;
    CParamIdList* r = NewRequest(plan, 1, 0);
    CParamIdProposition& p = Begin(plan, *r, 0, 5, group);
    PointTarget(*r, kSlotTarget, target);
    int32_t i = 0;
    p.SetValueCriterion(i++, 27, 0, 0, target[1] + offset[1]);
    p.SetPointerCriterion(i++, 18, r->TargetAngleWord(kSlotTarget), 0, 0);
    // KeeperSaveCheck later reads the chosen entry's range under the same id, 29, to judge whether
    // the ball lies within the dive.
    p.SetValueCriterion(i++, 29, 0, 0, reach);
    p.SetReferenceValue(i++, 14, 0, 0, FacingHeading(h));
    p.SetCount(i);
    return r;
}

namespace {

// Each of the three details is optional and is translated through its own table. With none present
// the count becomes 0.
void FillKeeperDetails(IQueryPlan& plan, CParamIdProposition& p) {
    int32_t i = 0;
    if (int32_t v = 0; Int(plan, 14, v)) p.SetIntCriterion(i++, 44, LookupD(v), 0, 0);
    if (int32_t v = 0; Int(plan, 15, v)) p.SetIntCriterion(i++, 42, LookupE(v), 0, 0);
    if (int32_t v = 0; Int(plan, 16, v)) p.SetIntCriterion(i++, 43, LookupF(v), 0, 0);
    p.SetCount(i);
}

}  // namespace

CParamIdList* BuildKeeperBlockRequest(IQueryPlan& plan, const SMotionRecord&) {
    CParamIdList* r = NewRequest(plan, 1, 0);
    FillKeeperDetails(plan, Begin(plan, *r, 0, 3, kKeeperBlock));
    return r;
}

CParamIdList* BuildKeeperHandlingRequest(IQueryPlan& plan, const SMotionRecord&) {
    const int32_t detail = plan.IntOr(2, 0);
    // Detail 1 throws and 2 kicks; any other value, or none, drops the ball.
    const int32_t group = detail == 1 ? kKeeperThrow : detail == 2 ? kKeeperKick : kKeeperDrop;
    CParamIdList* r = NewRequest(plan, 1, 0);
    FillKeeperDetails(plan, Begin(plan, *r, 0, 3, group));
    return r;
}

// ---- Incidental actions, set pieces, officials ----

CParamIdList* BuildIncidentalRequest(IQueryPlan& plan, const SMotionRecord& h) {
    // Parameter 2 counts from the first incidental group: 0 gives 133 and 8 gives 141. A value
    // outside that range, such as 9, or a missing one keeps 139.
    int32_t group = kIncidentalCelebrate;
    if (int32_t v = 0; Int(plan, 2, v) && v >= 0 && v <= kIncidentalLast - kIncidentalFirst)
        group = kIncidentalFirst + v;
    CParamIdList* r = NewRequest(plan, 1, 0);
    CParamIdProposition& p = Begin(plan, *r, 0, 2, group);
    int32_t i = 0;
    if (plan.HasParam(25)) {
        PointTarget(*r, kSlotTarget, plan.VectorParam(25));
        p.SetPointerCriterion(i++, 58, r->TargetAngleWord(kSlotTarget), 0, 0);
    }
    p.SetReferenceValue(i++, 7, 0, 0, FacingHeading(h));
    p.SetCount(i);
    return r;
}

int32_t SetPieceMotionGroup(IQueryPlan& plan) {
    // Parameter 9 names a group directly and wins over parameter 3. The range check matters
    // because the number comes straight from the plan.
    if (int32_t v = 0; Int(plan, 9, v) && v >= 0 && v < kMotionGroupCount) return v;
    switch (plan.IntOr(3, -1)) {
        case 0: return kWallJump;
        case 1: return kWallJumpHigh;
        case 2: return kWallJumpMid;
        case 3: return kOutfieldBlock;
        default: return kStandSetPiece;
    }
}

CParamIdList* BuildFreeKickRequest(IQueryPlan& plan, const SMotionRecord& h) {
    const int32_t group = SetPieceMotionGroup(plan);
    CParamIdList* r = NewRequest(plan, 1, 0);
    // A shot block that names where the ball passes him stretches the leg on
    // that side: the side from his facing (58), which picks the plain or the
    // mirrored lunge.
    const bool side = group == kOutfieldBlock && plan.HasParam(28);
    CParamIdProposition& p = Begin(plan, *r, 0, side ? 1 : 0, group);
    if (side) {
        // No reference criterion is written in this request, so the facing is taken off the
        // heading here.
        p.SetValueCriterion(0, 58, 0, 0, WrapAngle(HeadingTo(h, plan.VectorParam(28)) - FacingHeading(h)));
        p.SetCount(1);
    }
    return r;
}

int32_t RefereeSignalGroup(int32_t kind, bool& withCriteria) {
    // Cleared first so that the kinds with a group of their own need no further step. The
    // remaining kinds share one group and need criteria to tell the signals apart.
    withCriteria = false;
    switch (kind) {
        case 4: return kRefereePlayOn;
        case 16: return kRefereeCheckWatch;
        case 17: return kRefereeWhistleShort;
        case 18: return kRefereeWhistleKickOff;
        case 19: return kRefereeWhistleLong;
        default: withCriteria = true; return kRefereeSignal;
    }
}

namespace {

// The signal criteria: the kind's bit (63), the pointing direction from
// the facing (58), and the facing as the reference.
void FillSignal(IQueryPlan& plan, CParamIdProposition& p, int32_t kind, int32_t referenceId, const SMotionRecord& h) {
    // The AI gives the facing as a point (32) and the pointing as a point
    // (31) or a direction (28).
    const float facing = plan.HasParam(32) ? HeadingTo(h, plan.VectorParam(32)) : FacingHeading(h);
    // A point in parameter 31 wins over a direction in 28. The direction is used as it stands,
    // without subtracting the player's position, and with neither present criterion 58 is left
    // out.
    bool pointed = true;
    float pointing = 0.0f;
    if (plan.HasParam(31))
        pointing = HeadingTo(h, plan.VectorParam(31));
    else if (plan.HasParam(28))
        pointing = HeadingOf(Ground(plan.VectorParam(28)), 0.0f);
    else
        pointed = false;
    int32_t i = 0;
    // Each kind is one bit: kind 5 gives 32. The mask keeps the shift within 0 to 31, so kind 33
    // would share the bit of kind 1.
    p.SetIntCriterion(i++, 63, static_cast<int32_t>(1u << (static_cast<uint32_t>(kind) & 31u)), 0, 0);
    if (pointed) p.SetValueCriterion(i++, 58, 0, 0, WrapAngle(pointing - facing));
    p.SetReferenceValue(i++, referenceId, 0, 0, facing);
    p.SetCount(i);
}

}  // namespace

CParamIdList* BuildRefereeSignalRequest(IQueryPlan& plan, const SMotionRecord& h) {
    const int32_t kind = plan.IntOr(6, 0);
    bool criteria = false;
    const int32_t group = RefereeSignalGroup(kind, criteria);
    CParamIdList* r = NewRequest(plan, 1, 0);
    CParamIdProposition& p = Begin(plan, *r, 0, criteria ? 3 : 0, group);
    // Groups with a single purpose were initialised with no criteria and are left that way.
    if (criteria) FillSignal(plan, p, kind, 7, h);
    return r;
}

CParamIdList* BuildLinesmanSignalRequest(IQueryPlan& plan, const SMotionRecord& h) {
    CParamIdList* r = NewRequest(plan, 1, 0);
    // Unlike the referee's, this request has criteria for every kind. The kind comes from
    // parameter 7 and the facing is stored under reference id 8 instead of 7.
    FillSignal(plan, Begin(plan, *r, 0, 3, kLinesmanSignal), plan.IntOr(7, 0), 8, h);
    return r;
}

// ---- Movement ----

int32_t MovementGroupOf(IQueryPlan& plan, int32_t form) {
    const int32_t kind = plan.GetCharacterKind();
    // The fixed forms are settled here; the dynamic form falls through to the choice by character
    // kind, gait and motion.
    switch (form) {
        case kMoveTurn: return kGroupMoveTurn;
        case kMoveStep: return kind == IQueryPlan::kLinesman ? kMoveLinesman : kMove;
        case kMoveLinesmanStand: return kStandLinesman;
        case kMoveStand: return StandGroupOf(plan);
        default: break;
    }
    // A missing gait reads as 2 and counts as slow; 3 and above are fast.
    const int32_t gait = plan.IntOr(22, 2);
    const bool fast = gait >= 3;
    const int32_t motion = plan.IntOr(10, -1);
    switch (kind) {
        case IQueryPlan::kLinesman: return kDynLinesman;
        case IQueryPlan::kReferee: return fast ? kDynNormalFast : kDynNormalSlow;
        case IQueryPlan::kKeeper:
            if (motion == 11) return kDynKeeperBall;
            return fast ? kDynKeeperRush : kDynNormalSlow;
        default: break;
    }
    // These motions are tested before the facing mode and have one group each, so neither the gait
    // nor a kept facing changes them.
    if (motion == 21) return kDynInjured;
    if (motion == 18) return kDynWall;
    if (motion == 11) return kDynDribbler;
    int32_t facing = 3;
    // Mode 3 means no kept facing, as in KeptFacingHeading; any other mode moves the player to the
    // defence groups.
    if (plan.GetIntParam(5, facing) && facing != 3) return fast ? kDynDefenceFast : kDynDefenceSlow;
    return fast ? kDynNormalFast : kDynNormalSlow;
}

// Finds the heading to whatever the player must keep looking at: the ball for mode 2, character 36
// for mode 0, the point in parameter 32 for the rest. The output is written only on success;
// BuildMovementRequest depends on that, as it passes in a facing it wants to keep otherwise.
bool KeptFacingHeading(IQueryPlan& plan, const SMotionRecord& h, float& out) {
    int32_t mode = 3;
    if (!plan.GetIntParam(5, mode) || mode == 3) return false;
    float ball[4];
    const float* point = nullptr;
    switch (mode) {
        case 2: point = plan.GetBallPosition(ball) ? ball : nullptr; break;
        case 0: point = plan.CharacterPosition(36); break;
        default: point = plan.HasParam(32) ? plan.VectorParam(32) : nullptr; break;
    }
    if (point == nullptr) return false;
    MotionVector d = Ground(point);
    MotionVector pos = h.position;
    pos.Resolve();
    // There is no fallback here, unlike in HeadingTo: without a position the caller keeps the
    // ordinary facing.
    if (!pos.HasXY()) return false;
    d.Subtract(pos);
    // Length and angle are read directly below, so the polar form must be recomputed after the
    // subtraction.
    d.UpdatePolar();
    // Standing on the point itself there is nothing to face.
    if (!(d.length > 1e-3f)) return false;
    out = d.angle;
    return true;
}

// Picks the group, then writes the criteria for the given form. The speed, heading and facing are
// worked out once before the switch, so the forms share the same values.
CParamIdList* BuildMovementRequest(IQueryPlan& plan, const SMotionRecord& h, int32_t form) {
    CParamIdList* r = NewRequest(plan, 1, 0);
    CParamIdProposition& p = *r->GetProposition(0);
    // The stand filler initialises the proposition, checks its group and sets its count itself, so
    // nothing further down may touch it.
    if (form == kMoveStand) {
        FillStandProposition(plan, *r, p);
        return r;
    }
    const int32_t group = MovementGroupOf(plan, form);
    // A move that keeps facing the ball, a point or a character picks its
    // entry (forward, side-step or back-pedal) by its travel relative to that
    // facing, not to the way the body happens to face as it sets off.
    float facing = FacingHeading(h);
    // Only the dynamic form keeps a facing. On success the call replaces the facing set above,
    // which then serves as the reference for all the headings below.
    const bool kept = form == kMoveDynamic && KeptFacingHeading(plan, h, facing);
    const CSelectTemplate* current = CurrentEntry(plan);
    MotionProfile* profile = plan.GetProfile();
    // Without a profile the top speed is 0, so the speed criteria ask for 0; the ball control
    // builders assume 8 instead.
    const float top = profile != nullptr ? profile->topSpeed : 0.0f;
    const float* target = plan.HasParam(25) ? plan.VectorParam(25) : nullptr;
    // Without a target the heading equals the facing, which makes the relative heading 0: straight
    // ahead.
    const float heading = target != nullptr ? HeadingTo(h, target) : facing;
    int32_t i = 0;
    switch (form) {
        case kMoveTurn: {
            p.Init(4, group);
            // Parameter 38 is a share of the top speed, full speed when absent. A share of 0.5
            // with a top speed of 8 asks for 4.
            p.SetValueCriterion(i++, 5, 0, 0, plan.FloatOr(38, 1.0f) * top);
            if (target != nullptr) p.SetValueCriterion(i++, 7, 0, 0, WrapAngle(heading - facing));
            p.SetReferenceValue(i++, 8, 0, 0, WrapAngle(heading - facing));
            break;
        }
        case kMoveStep: {
            p.Init(1, group);
            if (int32_t side = 0; EntryParamInt(current, 61, side)) p.SetIntCriterion(i++, 61, side, 0, 0);
            break;
        }
        case kMoveLinesmanStand: {
            p.Init(3, group);
            p.SetIntCriterion(i++, 32, static_cast<int32_t>(LookupC(plan.IntOr(10, 15))), 0, 0);
            for (int32_t id : {61, 62})
                if (int32_t side = 0; EntryParamInt(current, id, side)) p.SetIntCriterion(i++, id, side, 0, 0);
            break;
        }
        default: {
            p.Init(5, group);
            p.SetValueCriterion(i++, 0, 0, 0, plan.FloatOr(38, 1.0f) * top);
            if (target != nullptr) {
                PointTarget(*r, kSlotTarget, target);
                p.SetPointerCriterion(i++, 2, r->TargetAngleWord(kSlotTarget), 0, 0);
            }
            // Carries the side of the entry now playing into the next move, when that entry has
            // one.
            if (int32_t side = 0; EntryParamInt(current, 61, side)) p.SetIntCriterion(i++, 61, side, 0, 0);
            // The proposition takes the reference off a heading-relative
            // criterion: a kept facing gives the travel heading itself.
            p.SetValueCriterion(i++, 66, 0, 0, kept ? heading : WrapAngle(heading - facing));
            p.SetReferenceValue(i++, 1, 0, 0, facing);
            break;
        }
    }
    // The forms call Init directly instead of Begin, so the check for an empty group is made here
    // for all of them.
    CheckGroup(plan.GetGroups(), group);
    p.SetCount(i);
    return r;
}

CParamIdList* BuildBlendMoveRequest(IQueryPlan& plan, const SMotionRecord& h, int32_t group) {
    CParamIdList* r = NewRequest(plan, 1, 0);
    CParamIdProposition& p = Begin(plan, *r, 0, 3, group);
    // A blend follows the way the player is moving and uses his facing only when he has no usable
    // velocity, the opposite preference to FacingHeading.
    const float facing = HeadingOf(h.velocity, FacingHeading(h));
    int32_t i = 0;
    // Stays equal to the facing when there is no target, which gives a relative heading of 0.
    float heading = facing;
    if (plan.HasParam(25)) {
        PointTarget(*r, kSlotTarget, plan.VectorParam(25));
        p.SetPointerCriterion(i++, 2, r->TargetAngleWord(kSlotTarget), 0, 0);
        heading = HeadingTo(h, plan.VectorParam(25));
    }
    p.SetValueCriterion(i++, 66, 0, 0, WrapAngle(heading - facing));
    p.SetReferenceValue(i++, 1, 0, 0, facing);
    p.SetCount(i);
    return r;
}

// Fixes the form so that the movement builder fits the two-argument shape of the dispatch table.
static CParamIdList* BuildDynamicMove(IQueryPlan& plan, const SMotionRecord& h) {
    return BuildMovementRequest(plan, h, kMoveDynamic);
}

// ---- Dispatch ----

RequestBuilderFn BuilderForPlanType(int32_t type, const char*& name) {
    // Sets the name in every case, including "none" beside a null builder, so callers can print it
    // without a test. The table differs from BuildReachRequest: types 9 and 13 get a plain stand
    // there, but a strike and a free kick here.
    switch (type) {
        case 0: case 1: case 2: case 3: case 9: name = "BuildStrikeRequest"; return BuildStrikeRequestPlain;
        case 8: case 14: case 17: name = "BuildOneOffRequest"; return BuildOneOffRequest;
        case 11: case 16: name = "BuildTackleRequest"; return BuildTackleRequest;
        case 10: case 15: name = "BuildReactionRequest"; return BuildReactionRequest;
        case 4: name = "BuildGroundControlRequest"; return BuildGroundControlRequest;
        case 7: name = "BuildAirControlRequest"; return BuildAirControlRequest;
        case 18: case 19: name = "BuildSpecialMoveRequest"; return BuildSpecialMoveRequest;
        case 6: name = "BuildKeeperSaveRequest"; return BuildKeeperSaveRequest;
        case 20: name = "BuildCollisionRequest"; return BuildCollisionRequest;
        case 21: name = "BuildKeeperBlockRequest"; return BuildKeeperBlockRequest;
        case 22: name = "BuildKeeperHandlingRequest"; return BuildKeeperHandlingRequest;
        case 23: case 24: name = "BuildIncidentalRequest"; return BuildIncidentalRequest;
        case 25: case 26: name = "BuildRefereeSignalRequest"; return BuildRefereeSignalRequest;
        case 27: name = "BuildLinesmanSignalRequest"; return BuildLinesmanSignalRequest;
        case 13: name = "BuildFreeKickRequest"; return BuildFreeKickRequest;
        case 5: case 12: name = "BuildMovementRequest"; return BuildDynamicMove;
        default: name = "none"; return nullptr;
    }
}

CParamIdList* BuildRequestForPlan(IQueryPlan& plan, const SMotionRecord& h, const char*& name) {
    // The name is filled in even when the type has no builder and the result is null.
    RequestBuilderFn fn = BuilderForPlanType(plan.Type(), name);
    return fn != nullptr ? fn(plan, h) : nullptr;
}

// ---- Re-selection ----

int32_t ReselectFromMotion(CParamIdList* request, CMotionState* state) {
    if (request == nullptr) return 0;
    CMotionTrack* track = state != nullptr ? state->GetTrack() : nullptr;
    // Without a track or a record this step is skipped, and the selection goes ahead without new
    // values from the motion. The step has to come before the selection, since pointer criteria
    // read the target slots.
    if (track != nullptr && track->GetRecord() != nullptr) request->ComputeTargetsFromMotion(*track->GetRecord());
    request->RefreshTargets();
    return request->SelectFromGroup(0);
}

int32_t ReselectByStage(CParamIdList* request, CMotionState* state) {
    if (request == nullptr) return 0;
    // Of the requests built here, only the collision request has a second proposition; the others
    // go straight on to the ordinary re-selection.
    if (request->propositionCount > 1 && state != nullptr && state->GetTrack() != nullptr) {
        const CSelectAnim* s = state->GetTrack()->GetSelection();
        // The impact test comes first because it guards the cast. The comparison is strict: with
        // contact at 0.4, a state time of 0.5 takes the second proposition, while exactly 0.4
        // still takes the first.
        const bool pastContact = s != nullptr && s->IsImpact() &&
                                 state->GetTrack()->GetStateTime() >
                                     static_cast<const CSelectAnimImpact*>(s)->timeToContact;
        request->SetCurrentProposition(pastContact ? 1 : 0);
    }
    return ReselectFromMotion(request, state);
}

}  // namespace MotionUnit
