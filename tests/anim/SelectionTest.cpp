#include <gtest/gtest.h>

#include <cmath>

#include "anim/layer/FrameCard.h"
#include "anim/motion/MotionInstances.h"
#include "tests/anim/SelectionFixture.h"

using namespace MotionUnit;

namespace selection_test {

constexpr float kPi = 3.1415927f;

uint32_t LiveSelections() { return CSelectAnim::AL0_Pooled<CSelectAnim>::g_Pool->used(); }

class SelectionTest : public testing::Test {
protected:
    CSelectAnim* Start(CSelectTemplate& e, bool mirrored) {
        request->selectedEntry = &e;
        request->selectedMirrored = mirrored ? 1 : 0;
        return e.Start(&track.state, &track, request, track.time);
    }
    void TearDown() override { request->Release(); }

    test::SelectionWorld world;
    test::PlainTrack track;
    CParamIdList* request = world.Request(26);
};

TEST_F(SelectionTest, StartsCountUsesByFormAndTheTieBreakPrefersTheLeastUsedForm) {
    CSelectTemplate& other = world.Entry(26, world.Clip(1.0f));
    CSelectTemplate& e = world.Entry(26, world.Clip(1.0f));
    other.normalUses = other.mirroredUses = 2;
    track.record.position = MotionVector(3.0f, 4.0f, 5.0f, 0.9f);
    track.time = 0.25f;
    for (bool mirrored : {false, true, false, false}) {
        CSelectAnim* s = Start(e, mirrored);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetMotion()->IsMirrored(), mirrored);
        EXPECT_EQ(s->GetStartVector().x, 3.0f);
        EXPECT_EQ(s->startTime, 0.25f);
        EXPECT_EQ(s->IsImpact(), 0);
        EXPECT_EQ(request->references, 2);  // the test's and the selection's
        CSelectAnim::Release(s);
    }
    EXPECT_EQ(e.normalUses, 3);
    EXPECT_EQ(e.mirroredUses, 1);
    EXPECT_EQ(request->references, 1);

    // A full tie (no criteria): the entry's mirrored form, used once, beats
    // the other entry's forms, used twice each.
    request->selectedEntry = nullptr;
    EXPECT_EQ(request->SelectFromGroup(0), 1);
    EXPECT_EQ(request->selectedEntry, &e);
    EXPECT_EQ(request->selectedMirrored, 1);
}

TEST_F(SelectionTest, ImpactStartScalesAndMirrorsTheContactGeometry) {
    CSelectTemplateImpact& e = world.Impact(40, world.Clip(1.0f));
    e.contactVector = MotionVector::Cartesian(1.0f, 0.25f);
    e.contactVector.UpdatePolar();
    e.contactOffset[0] = 0.3f, e.contactOffset[1] = 0.5f, e.contactOffset[2] = 0.8f;
    e.contactTime = 0.4f;
    ContactTimingRecord timing;
    e.contactTiming = &timing;
    request->bodyScale = 2.0f;

    for (bool mirrored : {false, true}) {
        auto* s = static_cast<CSelectAnimImpact*>(Start(e, mirrored));
        ASSERT_EQ(s->IsImpact(), 1);
        const float m = mirrored ? -1.0f : 1.0f;
        EXPECT_FLOAT_EQ(s->contactOffset[0], 0.6f * m);  // x negated when mirrored
        EXPECT_FLOAT_EQ(s->contactOffset[1], 1.0f);
        EXPECT_FLOAT_EQ(s->contactOffset[2], 1.6f);
        EXPECT_FLOAT_EQ(s->contactVector.x, 2.0f);
        EXPECT_FLOAT_EQ(s->contactVector.y, 0.5f * m);
        EXPECT_FLOAT_EQ(s->timeToContact, 0.4f);
        EXPECT_EQ(s->timingFlag, 1);
        EXPECT_EQ(s->waiting, 0);
        EXPECT_EQ(s->impactWeight, 1.0f);
        // O = (offset z, offset x), C the contact vector.
        const float ox = 1.6f, oy = 0.6f * m, cx = 2.0f, cy = 0.5f * m;
        const float cl = std::sqrt(cx * cx + cy * cy);
        const float cross = cx * oy - cy * ox;
        EXPECT_EQ(s->sideFlag, cross >= 0.0f ? 1 : 0);
        const float forward = (cx * ox + cy * oy) / cl;
        EXPECT_NEAR(s->forwardReach, forward, 1e-5f);
        EXPECT_NEAR(std::fabs(s->lateralReach), std::fabs(cross) / cl, 1e-5f);
        EXPECT_EQ(s->lateralReach < 0.0f, cross < 0.0f);
        CSelectAnim::Release(s);
    }

    // An unset contact vector leaves side flag and reaches as constructed.
    e.contactVector = MotionVector();
    request->timing = 0;
    auto* s = static_cast<CSelectAnimImpact*>(Start(e, true));
    EXPECT_EQ(s->sideFlag, 0);
    EXPECT_EQ(s->forwardReach, 0.0f);
    EXPECT_EQ(s->lateralReach, 0.0f);
    EXPECT_EQ(s->timingFlag, 0);  // the request's timing word is 0
    EXPECT_FLOAT_EQ(s->contactOffset[0], -0.6f);
    CSelectAnim::Release(s);
}

TEST_F(SelectionTest, TheCardCrossFadesTheNewMotionInOverTheOldTree) {
    CSelectTemplate& a = world.Entry(26, world.Clip(1.0f));
    CSelectTemplate& b = world.Entry(26, world.Clip(1.0f));
    CSelectAnim* old = Start(a, false);
    EXPECT_EQ(old->GetCard(), old->GetMotion()->GetCard());  // no previous: the motion's own card

    CSelectAnim* pending = Start(b, false);
    CSelectAnim* s = LinkPendingSelection(pending, old);
    EXPECT_EQ(pending, nullptr);
    EXPECT_EQ(s->fade.previous, old);
    EXPECT_EQ(old->successorFade, &s->fade);
    EXPECT_EQ(s->fade.previousSpan, -1.0f);

    // Fraction 0.25: input 0 the new motion, input 1 the old, weight 1 - 0.25
    // (weight 0 is all input 0), so the new motion has 0.25 of the pose.
    s->fade.SetFraction(0.25f);
    auto* blend = static_cast<IAL0_BlendCard*>(s->GetCard());
    ASSERT_EQ(blend->GetType(), IAL0_FrameCard::kBlendCard);
    EXPECT_EQ(blend->childA, s->GetMotion()->GetCard());
    EXPECT_EQ(blend->childB, old->GetMotion()->GetCard());
    EXPECT_FLOAT_EQ(blend->weight, 0.75f);
    EXPECT_EQ(s->GetCard(), blend);  // one blend card per selection, rewired

    // Completing the fade destroys the previous selection.
    const uint32_t live = LiveSelections();
    s->fade.SetFraction(1.0f);
    EXPECT_EQ(s->fade.previous, nullptr);
    EXPECT_EQ(LiveSelections(), live - 1);
    EXPECT_EQ(s->GetCard(), s->GetMotion()->GetCard());
    CSelectAnim::Release(s);
    EXPECT_EQ(LiveSelections(), 0u);
}

TEST_F(SelectionTest, FadesAdvanceByTimeOrByPhaseAndDriveTheOutgoingSelection) {
    CSelectTemplate& a = world.Entry(26, world.Clip(2.0f));
    CSelectTemplate& b = world.Entry(26, world.Clip(1.0f));
    CSelectAnim* old = Start(a, false);
    old->GetMotion()->SetPhase(0.3f);
    CSelectAnim* pending = Start(b, false);
    CSelectAnim* s = LinkPendingSelection(pending, old);

    // Phase-driven over half a phase from 0.1: the first update captures the
    // outgoing phase; the outgoing motion then moves through the same
    // fraction of the same span.
    s->fade.mode = 2, s->fade.start = 0.1f, s->fade.span = 0.5f;
    s->GetMotion()->SetPhase(0.35f);
    s->Update(0.02f);
    EXPECT_FLOAT_EQ(s->fade.previousStart, 0.3f);
    EXPECT_FLOAT_EQ(s->fade.previousSpan, 0.5f);
    EXPECT_FLOAT_EQ(s->fade.fraction, 0.5f);
    EXPECT_FLOAT_EQ(old->GetMotion()->GetPhase(), 0.3f + 0.5f * 0.5f);
    old->SetPhase(1.5f);  // outside [0, 1]: ignored
    EXPECT_FLOAT_EQ(old->GetMotion()->GetPhase(), 0.55f);

    // Time-driven: the outgoing motion plays on with the same step.
    s->fade.mode = 1, s->fade.length = 0.1f, s->fade.elapsed = 0.0f;
    s->Update(0.02f);
    EXPECT_FLOAT_EQ(s->fade.fraction, 0.2f);
    EXPECT_NEAR(old->GetMotion()->GetPhase(), 0.55f + 0.02f / 2.0f, 1e-5f);
    EXPECT_TRUE(s->IsCrossFading());
    for (int i = 0; i < 5; ++i) s->Update(0.02f);
    EXPECT_FALSE(s->IsCrossFading());
    EXPECT_EQ(s->fade.previous, nullptr);

    // Neither a length nor a span: the fade completes at once.
    s->fade.mode = 1, s->fade.length = 0.0f, s->fade.fraction = 0.0f;
    s->Update(0.02f);
    EXPECT_EQ(s->fade.fraction, 1.0f);
    CSelectAnim::Release(s);
}

TEST_F(SelectionTest, AtMostThreeOutgoingGenerationsAreKept) {
    CSelectTemplate& e = world.Entry(26, world.Clip(1.0f));
    CSelectAnim* chain[5] = {};
    chain[0] = Start(e, false);
    for (int i = 1; i < 5; ++i) {
        CSelectAnim* pending = Start(e, false);
        chain[i] = LinkPendingSelection(pending, chain[i - 1]);
        EXPECT_EQ(LiveSelections(), static_cast<uint32_t>(i < 4 ? i + 1 : 4)) << i;
    }
    // The fifth link trimmed the first: three outgoing selections remain.
    EXPECT_EQ(chain[1]->fade.previous, nullptr);
    EXPECT_EQ(chain[2]->fade.previous, chain[1]);
    CSelectAnim::Release(chain[4]);
    EXPECT_EQ(LiveSelections(), 0u);
}

TEST_F(SelectionTest, EndFacingRules) {
    CClipTemplate* clip = world.Clip(1.0f);
    clip->startDirection = 0.5f;  // heading offset
    clip->endDirection = 0.25f;   // value 635
    clip->SetFacingTurn(0.125f);  // value 615
    clip->SetValues(0.0f, -0.375f);  // exit heading
    CSelectTemplate& e = world.Entry(26, clip);
    SMotionRecord frame = track.record;
    frame.velocity = MotionVector::Polar(2.0f, 1.0f);
    frame.position = MotionVector::Cartesian(1.0f, 1.0f);
    const float target[4] = {2.0f, 0.0f, 1.0f, 1.0f};  // ground (z, x) = (1, 2): straight along y

    struct Case {
        int32_t rule;
        bool mirrored;
        float expected;
    } cases[] = {
        {4, true, 3.5f - 2.0f * kPi},  // 3.0 + 0.5, brought into [-pi, pi]
        {4, false, 2.5f},
        {2, false, 1.0f + 3.0f - 0.25f - 2.0f * kPi},
        {5, true, 3.25f - 2.0f * kPi},
        {7, false, 2.875f},
        {8, true, 2.625f},
        {9, false, kPi / 2 + 3.0f - 0.5f - 2.0f * kPi},
        {10, true, kPi / 2 + 3.125f - 2.0f * kPi},
    };
    for (const Case& c : cases) {
        CSelectAnim* s = Start(e, c.mirrored);
        request->endFacingRule = c.rule;
        request->facingAngle = 3.0f;
        s->ComputeEndFacing(frame, target);
        EXPECT_NEAR(s->endFacing.angle, c.expected, 1e-5f) << c.rule;
        EXPECT_EQ(s->endFacing.length, 1.0f);
        EXPECT_NEAR(s->endFacing.x, std::cos(c.expected), 1e-4f);
        EXPECT_NEAR(request->endFacingAngle, c.expected, 1e-5f);
        CSelectAnim::Release(s);
    }

    // Rule 0 keeps the facing but normalises it; 1 leaves it untouched; an
    // angle of 1000 or more counts 0.
    CSelectAnim* s = Start(e, false);
    request->endFacingRule = 0;
    s->endFacing = MotionVector::Polar(1.0f, 4.0f);
    s->ComputeEndFacing(frame, target);
    EXPECT_NEAR(s->endFacing.angle, 4.0f - 2.0f * kPi, 1e-5f);
    request->endFacingRule = 1;
    s->endFacing = MotionVector::Polar(1.0f, 4.0f);
    s->ComputeEndFacing(frame, target);
    EXPECT_EQ(s->endFacing.angle, 4.0f);
    request->endFacingRule = 3;
    request->facingAngle = 1000.0f;
    s->ComputeEndFacing(frame, target);
    EXPECT_EQ(s->endFacing.angle, 0.0f);
    CSelectAnim::Release(s);
}

TEST_F(SelectionTest, AnImpactFacesForItsContactByContactMode) {
    CSelectTemplateImpact& e = world.Impact(40, world.Clip(1.0f));
    e.contactVector = MotionVector::Cartesian(1.0f, 0.0f);
    e.contactVector.UpdatePolar();
    e.contactOffset[0] = 0.0f, e.contactOffset[2] = 1.0f;  // straight ahead, no lateral reach
    SMotionRecord frame = track.record;
    frame.position = MotionVector::Cartesian(0.0f, 0.0f);
    frame.facing = MotionVector::Polar(1.0f, 0.5f);
    const float target[4] = {2.0f, 0.3f, 2.0f, 1.0f};  // ground (2, 2): 45 degrees

    request->endFacingRule = 6;
    request->contactMode = CParamIdList::kContactStretch;
    auto* s = static_cast<CSelectAnimImpact*>(Start(e, false));
    s->ComputeEndFacing(frame, target);
    EXPECT_NEAR(s->endFacing.angle, kPi / 4, 1e-4f);
    EXPECT_NEAR(s->endFacing.length, 1.0f, 1e-5f);
    EXPECT_NEAR(s->impactWeight, std::sqrt(8.0f), 1e-3f);  // the target's distance over the contact length
    EXPECT_EQ(s->GetStartVector().x, 0.0f);

    // A contact that cannot reach sideways falls back to the straight
    // approach and the request's facing record: a fixed angle, relative to
    // the motion's heading, plus the offset.
    s->lateralReach = 5.0f;
    request->facingRecord = SFacingRecord{1, 1, SFacingRecord::kAngle, nullptr, 0.25f};
    request->facingOffset = 0.125f;
    s->ComputeEndFacing(frame, target);
    EXPECT_EQ(request->contactMode, CParamIdList::kContactStraight);
    EXPECT_NEAR(s->endFacing.angle, 0.875f, 1e-5f);
    // A point facing: the direction to it.
    request->facingRecord = SFacingRecord{1, 0, SFacingRecord::kPoint, target, 0.0f};
    s->ComputeEndFacing(frame, target);
    EXPECT_NEAR(s->endFacing.angle, kPi / 4 + 0.125f, 1e-4f);
    // Plain mode keeps the facing; the contact correction follows it.
    request->contactMode = CParamIdList::kContactPlain;
    s->endFacing = MotionVector::Polar(1.0f, kPi / 2);
    s->ComputeEndFacing(frame, target);
    EXPECT_NEAR(s->endFacing.angle, kPi / 2, 1e-6f);
    EXPECT_NEAR(s->contactCorrection.x, 0.0f, 1e-5f);  // (1 - 1, 0) turned: nothing to add
    CSelectAnim::Release(s);
}

TEST_F(SelectionTest, RestartRepointsAnImpactAtAnotherEntry) {
    CSelectTemplateImpact& a = world.Impact(40, world.Clip(1.0f));
    CSelectTemplateImpact& b = world.Impact(40, world.Clip(2.0f));
    b.contactOffset[0] = 0.5f;
    b.contactTime = 0.7f;
    auto* s = static_cast<CSelectAnimImpact*>(Start(a, false));
    s->Restart(&b, true);
    EXPECT_EQ(s->GetEntry(), &b);
    EXPECT_EQ(request->selectedMirrored, 1);
    EXPECT_TRUE(s->GetMotion()->IsMirrored());
    EXPECT_EQ(s->GetMotion()->GetMotionDuration(), 2.0f);
    EXPECT_FLOAT_EQ(s->contactOffset[0], -0.5f);
    EXPECT_FLOAT_EQ(s->timeToContact, 0.7f);
    CSelectAnim::Release(s);
}

}  // namespace selection_test
