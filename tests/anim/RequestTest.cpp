/*
 * Exercises a request from choosing an entry to starting it. Selection, by group, by follow-on
 * list or by contact callback, sets selectedEntry and selectedMirrored; StartSelected and StartNow
 * then turn that choice into startedSelection and set up its fade. Other tests cover the targets
 * and the facing a request works out on the way. The tests own what they start and what they
 * request, and must release it, because requests and propositions come from shared pools and live
 * requests are chained in one list.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "anim/motion/MotionInstances.h"
#include "tests/anim/SelectionFixture.h"

using namespace MotionUnit;
using test::Value;

namespace request_test {

constexpr float kPi = 3.1415927f;
// The length of a full timed fade in seconds, a twelfth. EXPECT_FLOAT_EQ allows a few units in the
// last place, so the digits can't be rounded further.
constexpr float kFade = 0.0833333f;

class RequestTest : public testing::Test {
protected:
    // Runs after each test, while world still exists. A test that releases current itself must
    // clear it or play something new, or it would be released twice here.
    void TearDown() override {
        if (current != nullptr) CSelectAnim::Release(current);
        request->Release();
    }
    // Starts the entry as the playing selection.
    void Play(CSelectTemplate& e, bool mirrored) {
        // Overwrites the request's choice, so a test sets the entry and form it wants to start
        // next after calling Play. The old value of current is replaced without a release.
        request->selectedEntry = &e;
        request->selectedMirrored = mirrored ? 1 : 0;
        current = e.Start(&track.state, &track, request, 0.0f);
        track.running = current;
    }
    // Builds a speed set of two clips, 1 s long at speed 1 and 0.8 s long at speed 2, which share
    // one start direction. It is placed in the clips' arena and so is never deleted by itself.
    CSpeedSetTemplate* SpeedSet(float turn) {
        test::ClipSet& clips = world.clips;
        CClipTemplate* a = world.Clip(1.0f);
        CClipTemplate* b = world.Clip(0.8f);
        a->startDirection = b->startDirection = turn;
        auto* set = new (clips.arena.ArenaTake(sizeof(CSpeedSetTemplate), 16)) CSpeedSetTemplate;
        set->Allocate(clips.arena, 2);
        set->SetMember(0, a, 0, 1.0f);
        set->SetMember(1, b, 0, 2.0f);
        set->Finish();
        return set;
    }

    test::SelectionWorld world;
    test::PlainTrack track;
    // Initialised from world, so it has to stay declared after it.
    CParamIdList* request = world.Request(37);
    CSelectAnim* current = nullptr;
};

// Choosing what is already selected returns 0 in either form, unless the argument 1 forces it. The
// second entry gives the group an alternative, which is not taken.
TEST_F(RequestTest, ReselectingThePlayingEntryWithoutForceChangesAndStartsNothing) {
    CSelectTemplate& a = world.Entry(37, world.Clip(1.0f));
    world.Entry(37, world.Clip(1.0f));
    for (bool mirrored : {false, true}) {
        request->selectedEntry = &a;
        request->selectedMirrored = mirrored ? 1 : 0;
        // The counter is global, so the test compares it with its earlier value. It goes up even
        // when the selection changes nothing.
        const int32_t before = motionUnit.selectionsThisFrame;
        EXPECT_EQ(request->SelectFromGroup(0), 0) << mirrored;
        EXPECT_EQ(motionUnit.selectionsThisFrame, before + 1);
        EXPECT_EQ(request->selectedEntry, &a);
        EXPECT_EQ(request->selectedMirrored, mirrored ? 1 : 0);
        EXPECT_EQ(request->startedSelection, nullptr);
        EXPECT_EQ(request->SelectFromGroup(1), 1);  // forced: the same entry again
        EXPECT_EQ(request->selectedEntry, &a);
    }
    // A group without entries, or without templates, selects nothing.
    request->GetCurrentProposition()->Init(0, 38);
    world.Entry(38, nullptr);
    // Forcing doesn't help here: without a template there is nothing to select.
    EXPECT_EQ(request->SelectFromGroup(1), 0);
}

// A speed set that is already playing is restarted just when its form changes and it turns far
// enough: 0.7 rad passes the limit of 0.5 and 0.3 does not. A clip starts again unless it is too
// short, as 0.03 s is against two frames of 0.02 s.
TEST_F(RequestTest, StartSelectedRefusesPointlessRestarts) {
    EXPECT_EQ(request->StartSelected(&track, nullptr), 0);  // nothing selected

    CSelectTemplate& straight = world.Entry(37, SpeedSet(0.3f));
    CSelectTemplate& turning = world.Entry(37, SpeedSet(0.7f));
    CSelectTemplate& blip = world.Entry(37, world.Clip(0.03f));  // shorter than two frames
    CSelectTemplate& clip = world.Entry(37, world.Clip(0.5f));
    struct Case {
        CSelectTemplate* entry;
        bool mirrored;
        int32_t started;
    } cases[] = {
        {&straight, false, 0},  // the same speed set in the same form
        {&straight, true, 0},   // the other form, but it turns less than 0.5 rad
        {&turning, false, 0},
        {&turning, true, 1},
        {&blip, false, 0},
        {&clip, false, 1},      // a clip is restarted
    };
    for (const Case& c : cases) {
        Play(*c.entry, false);
        // Set after Play, which has just marked the request as unmirrored: the playing form stays
        // unmirrored and the wanted one differs.
        request->selectedMirrored = c.mirrored ? 1 : 0;
        request->fadeMode = CParamIdList::kFadeNone;
        request->restart = 1;
        EXPECT_EQ(request->StartSelected(&track, current), c.started) << (c.entry - &straight);
        if (c.started != 0) {
            ASSERT_NE(request->startedSelection, nullptr);
            EXPECT_EQ(request->restart, 0);
            EXPECT_EQ(request->startedSelection->fade.fraction, 1.0f);  // no fade: full weight at once
            // The started selection belongs to the test; clearing the pointer lets the next case
            // begin with none.
            CSelectAnim::Release(request->startedSelection);
            request->startedSelection = nullptr;
        }
        // Released here because the next Play overwrites the pointer, and cleared so that TearDown
        // does not release it again.
        CSelectAnim::Release(current);
        current = nullptr;
    }
}

// Phases are counted in cycles. An entry's parameters 16 and 17 name foot events, and
// PhaseOfFootEvent gives their place in the cycle. Which of the two counts depends on the motion
// being replaced: 16 for a playing speed set, 17 for a clip or for a previous request.
TEST_F(RequestTest, FadeInsKeepTheFootPhaseOfTheMotionTheyReplace) {
    CSelectTemplate& from = world.Entry(37, SpeedSet(0.0f), {Value(16, 1), Value(17, 11)});
    CSelectTemplate& to = world.Entry(37, SpeedSet(0.0f), {Value(16, 8)});
    CSelectTemplate& clipFrom = world.Entry(37, world.Clip(1.0f), {Value(17, 11)});

    // Speed set to speed set in the other form: the playing phase less its
    // foot phase, plus the new entry's, plus half a cycle.
    Play(from, false);
    current->GetMotion()->SetPhase(0.6f);
    request->selectedEntry = &to;
    request->selectedMirrored = 1;
    request->fadeMode = CParamIdList::kFadeTimed;
    ASSERT_EQ(request->StartSelected(&track, current), 1);
    CSelectAnim* s = request->startedSelection;
    // Event 1 is parameter 16 of the old entry and event 8 that of the new one. The half cycle is
    // there because the new form is mirrored, which swaps the feet.
    EXPECT_NEAR(s->fade.start, 0.6f - PhaseOfFootEvent(1) + PhaseOfFootEvent(8) + 0.5f, 1e-6f);
    EXPECT_EQ(s->fade.mode, 1);
    EXPECT_FLOAT_EQ(s->fade.length, kFade);
    // The span is the fade as a share of the motion's duration: a motion of 1 s would give about
    // 0.083.
    EXPECT_FLOAT_EQ(s->fade.span, kFade / s->GetMotion()->GetMotionDuration());
    EXPECT_EQ(s->fade.fraction, 0.0f);
    CSelectAnim::Release(s);
    // The clip played next takes over current, so the speed set has to be let go first.
    CSelectAnim::Release(current);

    // From a clip, synchronised: the clip's parameter 17 phase.
    Play(clipFrom, false);
    request->selectedEntry = &to;
    request->selectedMirrored = 0;
    request->fadeMode = CParamIdList::kFadeSynchronised;
    ASSERT_EQ(request->StartSelected(&track, current), 1);
    s = request->startedSelection;
    // The clip's own phase plays no part, and with both forms unmirrored no half cycle is added.
    EXPECT_NEAR(s->fade.start, PhaseOfFootEvent(11) + PhaseOfFootEvent(8), 1e-6f);
    EXPECT_EQ(s->fade.mode, 2);
    // A synchronised fade has no length in seconds, shown as -1; its span is a fixed 0.5.
    EXPECT_EQ(s->fade.length, -1.0f);
    EXPECT_EQ(s->fade.span, 0.5f);
    CSelectAnim::Release(s);

    // StartNow with a previous request: a speed set takes the previous
    // entry's parameter 17 phase.
    CParamIdList* previous = world.Request(37);
    // Only the entry is filled in and nothing is played for this request, so the phase can come
    // from the entry's parameters alone.
    previous->selectedEntry = &from;
    request->selectedEntry = &to;
    EXPECT_EQ(request->StartNow(previous, &track.state, CParamIdList::kFadeTimed), request);
    s = request->startedSelection;
    // Unlike the two starts above, the new entry's own foot event is not added.
    EXPECT_NEAR(s->fade.start, PhaseOfFootEvent(11), 1e-6f);
    EXPECT_FLOAT_EQ(s->fade.length, kFade);
    CSelectAnim::Release(s);
    previous->Release();
}

// The fade must be over two frames before contact. At 0.02 s a frame, a contact at 0.1 s leaves
// 0.06 s, one at 0.02 s leaves nothing, and one at 1 s leaves more than the full fade, which is
// then used whole.
TEST_F(RequestTest, AContactSelectionShortensItsFade) {
    CSelectTemplateImpact& e = world.Impact(40, world.Clip(1.0f));
    request->selectedEntry = &e;
    struct Case {
        float contactTime;
        int32_t mode;
        float length;
    } cases[] = {
        {0.02f, 0, 0.0f},      // one frame away: no fade, full weight
        {0.1f, 1, 0.06f},      // the contact less two frames
        {1.0f, 1, kFade},      // far enough for the whole fade
    };
    for (const Case& c : cases) {
        // The time is changed on the shared template, so it has to be written before StartNow
        // reads it.
        e.contactTime = c.contactTime;
        request->StartNow(nullptr, &track.state, CParamIdList::kFadeTimed);
        CSelectAnim* s = request->startedSelection;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->fade.mode, c.mode) << c.contactTime;
        EXPECT_NEAR(s->fade.length, c.length, 1e-6f);
        EXPECT_EQ(s->fade.fraction, c.mode == 0 ? 1.0f : 0.0f);
        CSelectAnim::Release(s);
    }
}

// A plan that answers just enough for the target test: its position, a record for kind 5 and a
// value for kind 18. For other kinds it returns null or false.
struct Plan : IRequestPlan {
    const float* GetPositionRecord() override { return position; }
    const float* GetTargetRecord(int32_t kind) override { return kind == 5 ? record : nullptr; }
    bool GetTargetValue(int32_t kind, float& value) override {
        // The value is left unwritten on failure, so a caller has to look at the result first.
        if (kind != 18) return false;
        value = 0.75f;
        return true;
    }
    // The ground position (1, 0), against which points are measured.
    float position[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    // The last two words are a length of 2 and an angle of -4.
    float record[4] = {0.0f, 0.0f, 2.0f, -4.0f};
};

// The last argument of SetTarget is the kind, which decides how a source is read. Kinds 0 and 2
// are points taken relative to the position, kind 1 is a free vector, kind 3 is a caller's length
// and angle, and kinds such as 5 and 18 are asked of the plan.
TEST_F(RequestTest, TargetsByKind) {
    const float point3[3] = {1.0f, 0.0f, 2.0f};   // ground (2, 1)
    const float vector3[3] = {0.0f, 5.0f, -1.0f};  // ground (-1, 0)
    const float point2[2] = {3.0f, 4.0f};
    float far[4] = {0.0f, 0.0f, 5.0f, 1000.5f};
    float turned[4] = {0.0f, 0.0f, 6.0f, 7.0f};
    CParamIdList* r = world.Request(37);
    // No propositions but ten targets, as this test selects nothing.
    r->Setup(0, &world.db, 10, 1.0f);
    r->SetTarget(0, point3, 0);
    r->SetTarget(1, vector3, 1);
    r->SetTarget(2, point2, 2);
    r->SetTarget(3, far, 3);
    r->SetTarget(4, turned, 3);
    r->SetTarget(5, nullptr, 5);
    r->SetTarget(6, nullptr, 18);
    r->SetTarget(7, nullptr, 23);
    r->SetTarget(8, nullptr, 11);
    r->SetTarget(9, nullptr, 6);  // a record the plan does not keep
    // Put in beforehand to show that kind 18 replaces the value and leaves this angle alone.
    r->targetAngles[6] = FloatWord(0.3f);
    Plan plan;
    r->ComputeTargetsFromPlan(&plan);
    struct Expect {
        float value, angle;
    } expected[10] = {
        {std::sqrt(2.0f), kPi / 4}, {1.0f, kPi}, {std::sqrt(20.0f), std::atan2(4.0f, 2.0f)},
        {5.0f, 0.0f},               // an angle of 1000 or more counts 0
        {6.0f, 7.0f - 2 * kPi},     {2.0f, -4.0f + 2 * kPi},
        {0.75f, 0.3f},              // a plan value leaves the angle
        {0.0f, 0.0f},               {0.0f, 0.0f}, {0.0f, 0.0f},
    };
    // For target 0, (2, 1) less (1, 0) is (1, 1): length sqrt(2), angle pi / 4. Target 2 gives (2,
    // 4) in the same way. Angles are brought within half a turn: 7 becomes about 0.72 and -4 about
    // 2.28. Kinds the plan can't answer give 0.
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(r->TargetValue(i), expected[i].value, 1e-5f) << i;
        EXPECT_NEAR(r->TargetAngle(i), expected[i].angle, 1e-5f) << i;
    }
    // The caller's own array is written to, so the source of a kind 3 target must be writable.
    EXPECT_EQ(far[3], 0.0f);  // normalised in place
    EXPECT_NEAR(turned[3], 7.0f - 2 * kPi, 1e-6f);

    // From a motion record: against its position; kinds 8 and 11 from its
    // vectors.
    SMotionRecord record = track.record;
    record.position = MotionVector::Cartesian(2.0f, 2.0f);
    record.origin = MotionVector::Polar(3.0f, 0.5f);
    // Slots 1 and 5 are given new kinds; the other targets keep their sources.
    r->SetTarget(1, nullptr, 8);
    r->SetTarget(5, nullptr, 11);
    r->ComputeTargetsFromMotion(record);
    EXPECT_NEAR(r->TargetValue(0), 1.0f, 1e-6f);  // (2, 1) - (2, 2)
    EXPECT_NEAR(r->TargetAngle(0), -kPi / 2, 1e-6f);
    EXPECT_NEAR(r->TargetValue(1), std::sqrt(8.0f), 1e-5f);
    EXPECT_NEAR(r->TargetAngle(1), kPi / 4, 1e-5f);
    // Kind 11 takes just the direction of the origin vector, 0.5, and leaves the length of 3 out.
    EXPECT_TRUE(IsUnset(r->TargetValue(5)));
    EXPECT_NEAR(r->TargetAngle(5), 0.5f, 1e-6f);

    r->RefreshTargets();
    // RefreshTargets is given no position, and the length of 1 worked out above does not survive
    // it.
    EXPECT_EQ(r->TargetValue(0), 0.0f);

    MotionVector v = MotionVector::Cartesian(3.0f, 4.0f);
    // The vector is 5 long: beyond a limit of 4 the rule is 2, within a limit of 6 it is 3.
    r->SetEndRuleByDistance(v, 4.0f);
    EXPECT_EQ(r->endRule, 2);
    r->SetEndRuleByDistance(v, 6.0f);
    EXPECT_EQ(r->endRule, 3);
    r->Release();
}

// UpdateFacing writes the new facing into its second argument. The clip's own turn of 0.2 is taken
// off the wanted direction, so that facing plus turn ends up there. Rules 3 and 4 use the target's
// direction as it stands; rules 1 and 2 measure it from the offset.
TEST_F(RequestTest, FacingRules) {
    CClipTemplate* clip = world.Clip(1.0f);
    clip->SetFacingTurn(0.2f);
    request->selectedMirrored = 0;
    const float point[3] = {1.0f, 0.0f, 0.0f};  // ground (0, 1): pi / 2
    // A record with its Cartesian words unset, so the result must come from the length 2 and angle
    // 1. Rule 4 adds the facing offset: 1 + 0.5 = 1.5.
    const float polar[4] = {kUnsetFloat, kUnsetFloat, 2.0f, 1.0f};
    MotionVector offset = MotionVector::Cartesian(0.0f, -1.0f);
    MotionVector facing = MotionVector::Polar(1.0f, 0.0f);
    struct Case {
        int32_t rule;
        const float* target;
        float offset;
        float expected;
    } cases[] = {
        {3, point, 0.0f, kPi / 2 - 0.2f},
        {1, point, 0.0f, kPi / 2 - 0.2f},  // (0, 2) from the offset: the same direction
        {4, polar, 0.5f, 1.5f - 0.2f},
        {2, polar, 0.0f, std::atan2(2 * std::sin(1.0f) + 1.0f, 2 * std::cos(1.0f)) - 0.2f},
    };
    for (const Case& c : cases) {
        request->facingRule = c.rule;
        request->facingTarget = c.target;
        request->facingOffset = c.offset;
        request->UpdateFacing(offset, facing, clip);
        EXPECT_NEAR(facing.angle, c.expected, 1e-5f) << c.rule;
        EXPECT_NEAR(facing.length, 1.0f, 1e-6f);
    }
    request->selectedMirrored = 1;  // a mirrored motion turns the other way
    request->facingRule = 3;
    request->facingOffset = 0.0f;
    request->facingTarget = point;
    request->UpdateFacing(offset, facing, clip);
    EXPECT_NEAR(facing.angle, kPi / 2 + 0.2f, 1e-5f);

    // Rules 5 to 8 turn by at most 0.06 rad per sixtieth of a second (0.072
    // per 50 Hz frame) and latch a new target only beyond 0.35 rad.
    request->selectedMirrored = 0;
    request->facingRule = 8;
    float record[4] = {kUnsetFloat, kUnsetFloat, 1.0f, 0.3f};
    request->facingTarget = record;
    // Rule 8 steps from the present facing, so it must start again from 0.
    facing = MotionVector::Polar(1.0f, 0.0f);
    // Has no facing turn, so the steps show the rate limit alone.
    CClipTemplate* still = world.Clip(1.0f);
    // Four full steps reach 0.288. A fifth would give 0.36, so it stops at the target of 0.3 and
    // stays there.
    const float steps[] = {0.072f, 0.144f, 0.216f, 0.288f, 0.3f, 0.3f};
    for (float expected : steps) {
        request->UpdateFacing(offset, facing, still);
        EXPECT_NEAR(facing.angle, expected, 1e-5f);
    }
    record[3] = 0.6f;  // moved by 0.3: not latched
    request->UpdateFacing(offset, facing, still);
    EXPECT_NEAR(facing.angle, 0.3f, 1e-5f);
    // The change is measured from the latched 0.3, not from the 0.6 read last. From 0.6 it would
    // be 0.1 and would not latch.
    record[3] = 0.7f;  // moved by 0.4: latched
    request->UpdateFacing(offset, facing, still);
    EXPECT_NEAR(facing.angle, 0.372f, 1e-5f);
    EXPECT_NEAR(request->latchedAngle, 0.7f, 1e-6f);
}

// SelectFromList picks among the follow-ons of a given entry but keeps to the group in the
// request's proposition, here 37.
TEST_F(RequestTest, FollowOnsAreChosenFromTheProposedGroupAndFlippedByParameter57) {
    CSelectTemplate& x = world.Entry(37, world.Clip(1.0f));
    CSelectTemplate& y = world.Entry(37, world.Clip(1.0f));
    CSelectTemplate& elsewhere = world.Entry(50, world.Clip(1.0f));
    // Makes y the worse choice although it stands first in the list.
    y.normalUses = y.mirroredUses = 1;
    for (int32_t flip : {0, 1}) {
        // The value 0x10000 is not zero and still must not flip, so testing parameter 57 for
        // non-zero would be wrong.
        CSelectTemplate& from = world.Entry(60, world.Clip(1.0f), {Value(57, flip == 1 ? 1u : 0x10000u)});
        from.AllocFollowOns(world.clips.arena, 4);
        from.followOns[0] = &y;
        from.followOns[1] = &elsewhere;
        from.followOns[2] = &x;
        // Cleared so that the first call finds a new entry and returns 1, even in the second
        // round, where x was the last choice.
        request->selectedEntry = nullptr;
        request->selectedMirrored = 0;
        EXPECT_EQ(request->SelectFromList(0, from), 1);
        EXPECT_EQ(request->selectedEntry, &x);  // less used than y; the other group is not a candidate
        EXPECT_EQ(request->selectedMirrored, flip);
        EXPECT_EQ(request->SelectFromList(0, from), 0);  // the same entry again
    }
}

TEST_F(RequestTest, ContactCallbacks) {
    // The single callback takes entry 0 of group 119; an empty group
    // changes nothing.
    CSelectTemplate& playing = world.Entry(115, world.Clip(1.0f));
    request->selectedEntry = &playing;
    CParamIdList::SingleContactCallback(request, &track);
    EXPECT_EQ(request->selectedEntry, &playing);
    CSelectTemplate& linesman = world.Entry(119, world.Clip(1.0f));
    CParamIdList::SingleContactCallback(request, &track);
    EXPECT_EQ(request->selectedEntry, &linesman);

    // The paired callback reselects from group 125 for a dynamic move.
    request->GetCurrentProposition()->Init(0, 115);
    request->selectedEntry = &playing;
    test::PlainTrack other;
    other.record.position = MotionVector::Cartesian(0.0f, 3.0f);
    // The paired callback needs the other track, which stands at (0, 3).
    track.paired = &other;
    Play(playing, false);
    request->selectedEntry = &playing;
    CParamIdList::PairedContactCallback(request, &track);
    EXPECT_EQ(request->selectedEntry, &playing);  // the group is empty
    CSelectTemplate& collide = world.Entry(125, world.Clip(1.0f), {Value(48, FloatWord(-kPi / 2))});
    // Taken just before the call, as the callback makes a request of its own and must give it
    // back.
    const uint32_t requests = CParamIdList::g_Pool->used();
    CParamIdList::PairedContactCallback(request, &track);
    EXPECT_EQ(request->selectedEntry, &collide);
    EXPECT_EQ(CParamIdList::g_Pool->used(), requests);  // the temporary request is gone
    // Not a dynamic move: nothing.
    request->GetCurrentProposition()->Init(0, 37);
    request->selectedEntry = &playing;
    CParamIdList::PairedContactCallback(request, &track);
    EXPECT_EQ(request->selectedEntry, &playing);
}

// New requests join the end of the list. The fixture's own request is the first, so the closing
// checks hold just when no other request is left alive.
TEST_F(RequestTest, RequestsLiveInTheirListUntilTheLastReferenceGoes) {
    CParamIdList* a = world.Request(37);
    CParamIdList* b = world.Request(37);
    EXPECT_EQ(CParamIdList::LastLive(), b);
    EXPECT_EQ(b->previous, a);
    const uint32_t propositions = CParamIdProposition::g_Pool->used();
    b->Setup(3, &world.db, 0, 1.5f);  // a further set-up gives the first one back
    // One proposition goes back to the pool and three are taken, a net gain of two.
    EXPECT_EQ(CParamIdProposition::g_Pool->used(), propositions + 2);
    EXPECT_EQ(b->GetProposition(2)->GetBodyScale(), 1.5f);
    a->AddReference();
    a->Release();
    // A request starts with one reference, so the added one and its release leave it alive.
    EXPECT_EQ(a->references, 1);
    a->Release();
    // Releasing a from the middle closes the gap: b now follows the fixture's request.
    EXPECT_EQ(b->previous, request);
    b->Release();
    EXPECT_EQ(CParamIdList::LastLive(), request);
    EXPECT_EQ(CParamIdList::FirstLive(), request);
}

}  // namespace request_test
