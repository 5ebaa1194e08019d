/*
 * Checks the functions that answer questions about a plan: remaining time, contact window and
 * foot, summaries over entries, approach heading, travel time estimates, contact height and speed
 * ranges. No manager runs here; the fixture wires one plan to a track and a motion record, and
 * each test sets the parameters, requests and entries its query reads. PlayImpact makes an impact
 * entry count as the one being played. Expected values are mostly worked out by hand, and several
 * of them carry the figure's body scale of 1.1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/PlanQueries.h"
#include "tests/anim/QueryPlanFixture.h"

using namespace MotionUnit;
using test::Value;

namespace {

// Builds a parameter from its value followed by its lower and upper bound. Queries differ in which
// of the three they read, so tests give them distinct numbers.
SParamValue Range(int32_t id, float v, float lo, float hi) { return {id, FloatWord(v), FloatWord(lo), FloatWord(hi)}; }

class PlanQueryTest : public testing::Test {
protected:
    PlanQueryTest() {
        track.SetPlanRecord(&record);
        // At rest in the origin, so distances to a target equal its coordinates; tests that need a
        // moving figure overwrite the velocity.
        record.position = MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
        record.velocity = MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
        record.facing = MotionVector(1.0f, 0.0f, 1.0f, 0.0f);
        CRootMotionState* s = CRootMotionState::Create();
        s->SetProfile(w.profile);
        // The 2 s are the base of the remaining times checked below.
        s->SetDuration(2.0f);
        track.SetCurrentState(s);
        w.plan.track = &track;
    }
    ~PlanQueryTest() override {
        if (selection != nullptr) {
            // The request is still alive here, since members are destroyed after this body. Its
            // pointer is cleared first so that it does not refer to a released selection.
            if (w.request != nullptr) w.request->startedSelection = nullptr;
            CSelectAnimImpact::Release(selection);
        }
    }
    // The plan's current request plays the impact entry.
    void PlayImpact(CSelectTemplateImpact& e, bool mirrored = false) {
        CParamIdList* r = w.Keep(w.Request(e.paramList->group));
        r->Release();  // Request took one reference already
        r->selectedEntry = &e;
        r->selectedMirrored = mirrored ? 1 : 0;
        selection = CSelectAnimImpact::Create();
        selection->entry = &e;
        r->startedSelection = selection;
        w.plan.currentRequest = r;
    }

    test::QueryWorld w;
    SMotionRecord record;
    CMotionTrack track;
    CSelectAnimImpact* selection = nullptr;
};

TEST_F(PlanQueryTest, FrameQuantisationDropsTheFraction) {
    EXPECT_NEAR(FrameQuantise(0.0999f), 0.1f, 1e-6f);  // 0.1009 s is 5 frames at 50 Hz
    // A millisecond is added before the fraction is dropped: 0.118 becomes 0.119, or 5.95 frames,
    // and gives 5. One millisecond more reaches 0.12 and the sixth frame.
    EXPECT_NEAR(FrameQuantise(0.118f), 0.1f, 1e-6f);
    EXPECT_NEAR(FrameQuantise(0.119f), 0.12f, 1e-6f);
}

TEST_F(PlanQueryTest, RemainingTimeOfTheQueue) {
    CRootMotionState* next = CRootMotionState::Create();
    next->SetDuration(0.5f);
    track.GetCurrent()->LinkNext(next);
    track.stateTime = 0.2f;
    float out = 0.0f;
    // Value 10 covers the whole queue: 2.0 - 0.2 of the current state plus 0.5 of the next is 2.3.
    // Value 9 stops at the current state, 1.8.
    ASSERT_EQ(GetMotionValue(w.plan, 10, out, 0.0f), 1);
    EXPECT_NEAR(out, 2.3f, 1e-5f);
    ASSERT_EQ(GetMotionValue(w.plan, 9, out, 0.0f), 1);
    EXPECT_NEAR(out, 1.8f, 1e-5f);
    next->SetDuration(-1.0f);  // unknown
    ASSERT_EQ(GetMotionValue(w.plan, 10, out, 0.0f), 1);
    // One unknown duration makes the whole sum unknown. The query still reports success, so
    // callers have to look for -1.
    EXPECT_EQ(out, -1.0f);
    // Only the present is answered.
    EXPECT_EQ(GetMotionValue(w.plan, 10, out, 0.5f), 0);
}

TEST_F(PlanQueryTest, ContactWindowByElapsedTime) {
    // Only the bounds of parameter 68 matter for this group. Parameter 67 has a later window,
    // which would show if the wrong one were read.
    CSelectTemplateImpact& e = w.Impact(37, w.Clip(1.0f), {Range(68, 0.2f, 0.1f, 0.3f), Range(67, 0.0f, 0.5f, 0.6f)});
    PlayImpact(e);
    const struct {
        float t;
        int32_t expected;
    } cases[] = {{0.0f, 0},
                 {FrameQuantise(0.1f) - 0.0011f, 0},
                 {FrameQuantise(0.1f) - 0.001f, 1},
                 {FrameQuantise(0.3f) - 0.0011f, 1},
                 {FrameQuantise(0.3f) - 0.001f, 2},
                 {1.0f, 2}};
    for (const auto& c : cases) {
        track.stateTime = c.t;
        EXPECT_EQ(GetContactWindow(w.plan, 0), c.expected) << c.t;
    }
    // The poke groups use parameter 67 when asked with 0.
    CSelectTemplateImpact& poke =
        w.Impact(40, w.Clip(1.0f), {Range(68, 0.2f, 0.1f, 0.3f), Range(67, 0.0f, 0.5f, 0.6f)});
    CSelectAnimImpact::Release(selection);
    PlayImpact(poke);
    track.stateTime = 0.2f;
    // At 0.2 s the window of parameter 67, from 0.5 s, is still ahead, while that of parameter 68
    // is open. Asking with 1 picks the latter.
    EXPECT_EQ(GetContactWindow(w.plan, 0), 0);
    EXPECT_EQ(GetContactWindow(w.plan, 1), 1);
}

// The foot, and the skeleton joint that plays it: 22 the left, 26 the right.
TEST_F(PlanQueryTest, StrikeFootFromParameter22) {
    const struct {
        ParamWord value;
        int32_t expected, joint;
    } cases[] = {{0, 10, 22}, {1, 11, 26}, {2, 0, -1}, {0x10001, 11, 26}};
    for (const auto& c : cases) {
        CSelectTemplateImpact& e = w.Impact(38, w.Clip(1.0f), {Value(22, c.value)});
        if (selection != nullptr) CSelectAnimImpact::Release(selection), selection = nullptr;
        PlayImpact(e);
        EXPECT_EQ(GetStrikeFoot(w.plan), c.expected) << c.value;
        EXPECT_EQ(StrikeFootJoint(GetStrikeFoot(w.plan)), c.joint) << c.value;
    }
    // Mirrored, the foot goes through side map 1.
    CSelectTemplateImpact& e = w.Impact(38, w.Clip(1.0f), {Value(22, 0)});
    CSelectAnimImpact::Release(selection), selection = nullptr;
    PlayImpact(e, true);
    ParamWord in = 0, out = 0;
    // The expected foot comes from the map itself, so this checks that the query applies the map,
    // not what the map contains.
    MirrorMapSide1(out, in, 1.0f);
    EXPECT_EQ(GetStrikeFoot(w.plan), (out & 0xFFFF) <= 1 ? 10 + static_cast<int32_t>(out & 0xFFFF) : 0);
}

TEST_F(PlanQueryTest, ContactTimeOfTheCurrentEntry) {
    float out = 0.0f;
    w.plan.track = nullptr;  // no current entry anywhere
    // Having no entry still counts as answered; it is the unset value that tells the caller there
    // is no contact time.
    ASSERT_EQ(GetMotionValue(w.plan, 16, out, 0.0f), 1);
    EXPECT_EQ(out, kAiUnset);
    w.plan.track = &track;
    CSelectTemplateImpact& e = w.Impact(38, w.Clip(1.0f), {Value(15, FloatWord(0.44f)), Value(13, FloatWord(2.0f))});
    PlayImpact(e);
    ASSERT_EQ(GetMotionValue(w.plan, 16, out, 0.0f), 1);
    EXPECT_FLOAT_EQ(out, 0.44f);
    // Query numbers and parameter ids do not match: value 16 reads parameter 15 as it is, while
    // value 15 reads parameter 13 times the body scale, 2.0 * 1.1 = 2.2.
    ASSERT_EQ(GetMotionValue(w.plan, 15, out, 0.0f), 1);
    EXPECT_FLOAT_EQ(out, 2.0f * 1.1f);
}

TEST_F(PlanQueryTest, GroupSummaryLeavesOutEntriesWithoutTheirParameters) {
    CSelectTemplateImpact& a = w.Impact(40, w.Clip(1.0f), {Range(31, 2.0f, 1.0f, 3.0f), Range(19, 0.0f, -1.0f, 1.0f)});
    CSelectTemplateImpact& b = w.Impact(40, w.Clip(1.0f), {Range(31, 4.0f, 3.0f, 5.0f), Range(19, 0.0f, -0.5f, 0.5f)});
    // Has no parameter 19 and must drop out completely. Its 9s and 100s would visibly shift every
    // mean if it were counted.
    CSelectTemplateImpact& c = w.Impact(40, w.Clip(1.0f), {Range(31, 9.0f, 9.0f, 9.0f)});
    a.contactVector = MotionVector::Cartesian(1.0f, 2.0f);
    b.contactVector = MotionVector::Cartesian(3.0f, 4.0f);
    c.contactVector = MotionVector::Cartesian(100.0f, 100.0f);
    SMotionInfo out;
    SMotionInfoArg arg;
    arg.actionKind = 28;  // ACTION_TACKLE_POKE
    ASSERT_EQ(QueryMotionInfo(w.plan, 8, out, arg), 1);
    // Means over a and b: the lower bounds of parameter 31 give (1 + 3) / 2 = 2 and the upper ones
    // (3 + 5) / 2 = 4, and parameter 19 gives -0.75 and 0.75. The contact vectors average to 2 and
    // 3. The summary starts at index 4.
    const float expected[] = {2.0f, 4.0f, -0.75f, 0.75f, 2.0f, 0.0f, 3.0f, 0.0f};
    for (int32_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(out.values[4 + i], expected[i]) << i;
}

TEST_F(PlanQueryTest, SampleRowsByActionKindAndVariant) {
    SMotionInfo out;
    SMotionInfoArg arg;
    arg.actionKind = 0, arg.variant = 1;
    // The result is the number of samples filled in, and 0 means there is no row for the request.
    // Variant 1 scales the samples by the body scale, variant 6 returns them unscaled.
    ASSERT_EQ(QueryMotionInfo(w.plan, 0, out, arg), 12);
    EXPECT_FLOAT_EQ(out.values[0], 0.969f * 1.1f);
    EXPECT_FLOAT_EQ(out.values[11], 2.31f * 1.1f);
    arg.variant = 6;
    ASSERT_EQ(QueryMotionInfo(w.plan, 0, out, arg), 12);
    EXPECT_FLOAT_EQ(out.values[0], 0.969f);
    arg.variant = 0;
    EXPECT_EQ(QueryMotionInfo(w.plan, 0, out, arg), 7);  // table B
    arg.variant = 4;
    EXPECT_EQ(QueryMotionInfo(w.plan, 0, out, arg), 0);
    arg.actionKind = 2, arg.variant = 1;
    EXPECT_EQ(QueryMotionInfo(w.plan, 0, out, arg), 0);  // no row
    arg.actionKind = 21;
    EXPECT_EQ(QueryMotionInfo(w.plan, 0, out, arg), 10);  // row 19
}

TEST_F(PlanQueryTest, ApproachHeadingByPlanType) {
    const float pi = 3.1415927f;
    CQueryPlanRecord& p = w.plan;
    p.SetVector(25, 3.0f, 0.0f, 0.0f);  // ground (0, 3): heading pi/2, 3 m away
    p.SetFloat(38, 0.5f);
    // Values no case expects, so the checks below show that the call writes both fields.
    p.approachHeading = 9.0f, p.approachFlag = 7;
    p.SetInt(0, 11);
    PlanApproachHeading(p, record);
    EXPECT_NEAR(p.approachHeading, -pi / 2.0f, 1e-5f);
    EXPECT_EQ(p.approachFlag, 0u);
    // Twice the 3 m over half the top speed of 8 m/s: 6 / 4 = 1.5 s.
    EXPECT_NEAR(p.travelTime, 2.0f * 3.0f / (0.5f * 8.0f), 1e-5f);

    p.SetInt(0, 2), p.SetInt(5, 1);
    p.SetVector(32, 3.0f, 0.0f, 5.0f);  // faces along the pitch's z from the target
    PlanApproachHeading(p, record);
    EXPECT_NEAR(p.approachHeading, 0.0f, 1e-5f);

    // The plan keeps its parameters from step to step, so each case sets only what differs from
    // the one before.
    p.SetInt(0, 6), p.SetInt(48, 1);
    PlanApproachHeading(p, record);
    EXPECT_EQ(p.approachFlag, 1u);

    p.SetInt(0, 4);
    p.Clear(40);  // speed class 0: the hand-over's facing
    PlanApproachHeading(p, record);
    EXPECT_NEAR(p.approachHeading, 0.0f, 1e-5f);
    // Parameter 48 is still 1 from the case before, yet the flag is back at 0: this type does not
    // take it over.
    EXPECT_EQ(p.approachFlag, 0u);
}

// The estimate against a frame-by-frame run: accelerate to the cruise
// speed, brake in time for the end speed.
float SimulateRun(float L, float s0, float V, float a, float d, float e) {
    const float f = 0.02f;
    // Even a standing start moves at 1.2 m/s at once.
    float v = std::max(s0, 1.2f), x = 0.0f, t = 0.0f;
    while (x < L && t < 60.0f) {
        // Distance needed to slow from v to e, with d negative. From 8 to 1.2 m/s at -6 it is (64
        // - 1.44) / 12, about 5.2 m. At or below the end speed there is nothing to brake.
        const float brake = v > e ? (v * v - e * e) / (2.0f * -d) : 0.0f;
        if (L - x <= brake)
            v = std::max(e, v + d * f);
        else
            v = std::min(V, v + a * f);
        x += v * f;
        t += f;
    }
    return t;
}

TEST_F(PlanQueryTest, TimeToDistanceMatchesARunFromStandingAndFromAJog) {
    for (float start : {0.0f, 3.0f}) {
        for (int32_t mode : {0, 1}) {
            for (float L : {5.0f, 10.0f, 20.0f, 40.0f}) {
                record.velocity = MotionVector(start, 0.0f, start, 0.0f);
                const float target[4] = {0.0f, 0.0f, L, 1.0f};
                const float estimate = EstimateTimeToDistance(w.plan, target, mode, 1.0f);
                // Mode 1 arrives almost at a stop, mode 0 at full speed. In mode 0 the end speed
                // equals the cruise speed, so the simulated run does not brake.
                const float e = mode == 1 ? 1.2f : 8.0f;
                const float run = SimulateRun(L, start, 8.0f, 4.0f, -6.0f, e);
                EXPECT_NEAR(estimate, run, 0.1f * run) << "start " << start << " mode " << mode << " L " << L;
            }
        }
    }
    // A plan with no track anywhere has no answer.
    w.plan.track = nullptr;
    const float target[4] = {0.0f, 0.0f, 10.0f, 1.0f};
    // The missing answer is 0 here, not the -1 that marks an unreachable target.
    EXPECT_EQ(EstimateTimeToDistance(w.plan, target, 0, 1.0f), 0.0f);
}

TEST_F(PlanQueryTest, EstimatorsChoiceAndUnreachableTargets) {
    CQueryPlanRecord& p = w.plan;
    EXPECT_EQ(ChooseEstimator(p), 0);
    p.SetFloat(40, 1.0f), p.SetInt(52, 1);
    EXPECT_EQ(ChooseEstimator(p), 2);
    // Parameter 5 takes precedence over parameters 40 and 52, which are both still set.
    p.SetInt(5, 2);
    EXPECT_EQ(ChooseEstimator(p), 1);
    p.Clear(5);
    // Estimator 2: distance over speed from the hand-over.
    const float target[4] = {0.0f, 0.0f, 10.0f, 1.0f};
    EXPECT_NEAR(Estimator2(p, target, 5.0f), 2.0f, 1e-5f);
    p.sameRequest = 1;
    EXPECT_FLOAT_EQ(Estimator2(p, target, 5.0f), 1.0f);  // the same request answers parameter 40
    p.sameRequest = 0;
    // Estimator 0 straight ahead: a run; behind a fast runner inside his
    // turning circle: unreachable.
    const float t0 = Estimator0(p, target, 8.0f, 0.0f, false);
    // A loose bracket: 10 m at a steady 8 m/s already takes 1.25 s, and getting up to speed from a
    // stand adds to that.
    EXPECT_GT(t0, 1.0f);
    EXPECT_LT(t0, 4.0f);
    record.velocity = MotionVector(8.0f, 0.0f, 8.0f, 0.0f);
    w.profile->turnValue = 0.5f;
    const float beside[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(Estimator0(p, beside, 8.0f, 0.0f, false), -1.0f);
    // Category 0 with a work request but nothing selected: unreachable.
    p.SetInt(0, 2);
    CParamIdList* r = w.Keep(w.Request(38));
    r->Release();
    p.workRequest = r;
    // The same call answered 2 s above; only the plan type and the request without a selected
    // entry have changed.
    EXPECT_EQ(Estimator2(p, target, 5.0f), -1.0f);
}

TEST_F(PlanQueryTest, RampTimeCases) {
    CQueryPlanRecord& p = w.plan;
    const MotionVector still(0.0f, 0.0f, 0.0f, 0.0f);
    // Below 1 mm: 0.
    EXPECT_EQ(RampTime(p, still, MotionVector::Cartesian(0.0005f, 0.0f), false, 0.0f, 8.0f, -6.0f, 4.0f), 0.0f);
    // A long run: cruise time plus the ramps.
    const float t = RampTime(p, still, MotionVector::Cartesian(40.0f, 0.0f), false, 8.0f, 8.0f, -6.0f, 4.0f);
    // Reaching 8 m/s at 4 m/s² takes 2 s and covers 8 m, which cruising would cover in 1 s. The
    // ramp thus adds 1 s to the 5 s of cruising.
    EXPECT_NEAR(t, 40.0f / 8.0f + 1.0f, 0.1f);
    // Faster than the cruise speed: braking covers the distance.
    const MotionVector fast(9.0f, 0.0f, 9.0f, 0.0f);
    const float b = RampTime(p, fast, MotionVector::Cartesian(2.0f, 0.0f), false, 1.2f, 6.0f, -6.0f, 4.0f);
    // Braking at 6 m/s² over 2 m leaves the root of 81 - 24, about 7.55 m/s, and takes (9 - 7.55)
    // / 6, about 0.24 s.
    EXPECT_GT(b, 0.2f);
    EXPECT_LT(b, 0.3f);
    // The reach byte shortens the run by the stored reach.
    CParamIdList* r = w.Keep(w.Request(38));
    r->Release();
    r->plannerWords[0] = 1;
    p.workRequest = r;
    // Leaves 0.0005 m of the 40 m, below the 1 mm limit, so the time is 0.
    p.reachDistance = 39.9995f;
    EXPECT_EQ(RampTime(p, still, MotionVector::Cartesian(40.0f, 0.0f), true, 8.0f, 8.0f, -6.0f, 4.0f), 0.0f);
}

TEST_F(PlanQueryTest, ContactHeightIsClampedIntoTheEntrysRange) {
    CSelectTemplateImpact& e = w.Impact(38, w.Clip(1.0f), {Range(27, 0.5f, 0.2f, 1.0f)});
    e.contactOffset[1] = 0.3f;
    PlayImpact(e);
    w.plan.workRequest = w.plan.currentRequest;
    w.plan.state = 2;
    const struct {
        // The range of 0.2 to 1.0 is scaled by 1.1 to 0.22 to 1.1. Heights outside move to the
        // nearer bound, and 0.5 stays as it is.
        float height, expected;
    } cases[] = {{2.0f, 1.1f}, {0.1f, 0.22f}, {0.5f, 0.5f}};
    for (const auto& c : cases) {
        w.plan.SetVector(25, 1.0f, c.height, 2.0f);
        SMotionInfo out;
        ASSERT_EQ(QueryMotionInfo(w.plan, 11, out, SMotionInfoArg{}), 1);
        EXPECT_NEAR(out.values[1], c.expected, 1e-5f) << c.height;
        // The query also writes the clamped height back into the plan's vector, which is why each
        // round sets it anew.
        EXPECT_NEAR(w.plan.VectorParam(25)[1], c.expected, 1e-5f) << c.height;
    }
    // Without parameter 27: the entry's own contact height, scaled.
    CSelectTemplateImpact& plain = w.Impact(38, w.Clip(1.0f));
    plain.contactOffset[1] = 0.3f;
    w.plan.workRequest->selectedEntry = &plain;
    SMotionInfo out;
    ASSERT_EQ(QueryMotionInfo(w.plan, 11, out, SMotionInfoArg{}), 1);
    EXPECT_NEAR(out.values[1], 0.33f, 1e-5f);
    // Not an impact entry: no answer.
    CSelectTemplate& stand = w.Entry(26, w.Clip(1.0f));
    w.plan.workRequest->selectedEntry = &stand;
    EXPECT_EQ(QueryMotionInfo(w.plan, 11, out, SMotionInfoArg{}), 0);
}

TEST_F(PlanQueryTest, SpeedRangesBlendByBodyScaleAndSpeedFactor) {
    // Body scale 1.1 (t = 5/7), top speed 8 m/s (speed factor 0.5).
    const float t = (1.1f - 0.85f) / 0.35f;
    auto blend = [t](float a, float b, float c, float d) {
        // The speed factor of 0.5 picks the middle of each pair, then the body scale picks between
        // the two middles.
        const float lo = a + (b - a) * 0.5f, hi = c + (d - c) * 0.5f;
        return lo + (hi - lo) * t;
    };
    float out[4] = {};
    w.plan.SetInt(0, 4);
    ASSERT_EQ(FillSpeedRanges(w.plan, out), 2);
    // The middles are 0.8 and 0.99, and 5/7 of the way between them is about 0.936, so the first
    // range starts near 3.74 m/s.
    const float S = blend(0.75f, 0.85f, 0.98f, 1.0f);
    EXPECT_NEAR(out[0], 4.0f * S, 1e-5f);
    EXPECT_NEAR(out[1], 7.0f * S, 1e-5f);
    EXPECT_NEAR(out[2], blend(0.8f, 0.8f, 0.825f, 0.775f), 1e-5f);
    w.plan.SetInt(0, 18);
    ASSERT_EQ(FillSpeedRanges(w.plan, out), 2);
    // This type scales by the plain body scale instead of the blended factor, and type 7 below
    // gives 5.0 unscaled.
    EXPECT_NEAR(out[0], 4.0f * 1.1f, 1e-5f);
    EXPECT_NEAR(out[2], 0.9f, 1e-6f);
    w.plan.SetInt(0, 7);
    ASSERT_EQ(FillSpeedRanges(w.plan, out), 2);
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[2], 1.2f);
    EXPECT_EQ(out[3], 1.8f);
    w.plan.SetInt(0, 5);
    // The result counts the ranges, two numbers each, so here only the first pair is filled.
    EXPECT_EQ(FillSpeedRanges(w.plan, out), 1);
}

}  // namespace
