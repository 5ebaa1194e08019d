#include <gtest/gtest.h>

#include <cmath>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/motion/MotionProfile.h"
#include "tests/anim/MotionStateFixture.h"

using namespace MotionUnit;

namespace {

class MotionTrackTest : public testing::Test {
protected:
    test::MotionUnitUp up;
    test::TrackRig rig;
};

CRootMotionState* Untimed(float duration) {
    CRootMotionState* s = CRootMotionState::Create();
    s->SetTimed(0);
    s->SetDuration(duration);
    return s;
}

TEST_F(MotionTrackTest, QueueingBelowOneFrameStartsAtOnce) {
    for (float blend : {0.0f, -1.0f, 0.0189f}) {
        CMotionStateList first;
        first.AppendState(Untimed(-1.0f));
        rig.track.QueueState(first, 0, blend);
        CMotionStateList list;
        CRootMotionState* p = Untimed(-1.0f);
        list.AppendState(p);
        rig.track.stateTime = 0.3f;
        EXPECT_EQ(rig.track.QueueState(list, 0, blend), 1);
        EXPECT_EQ(rig.track.GetCurrent(), p) << blend;
        EXPECT_EQ(rig.track.GetStateTime(), 0.0f);
        EXPECT_EQ(rig.track.GetQueuedCount(), 1);
        EXPECT_EQ(list.first, nullptr);
    }
}

TEST_F(MotionTrackTest, DurationWalkRoundsToFrames) {
    CMotionStateList first;
    CRootMotionState* current = Untimed(-1.0f);
    first.AppendState(current);
    rig.track.QueueState(first, 0, 0.0f);
    rig.track.stateTime = 0.3f;
    // The current state has no end: it ends on the frame of state time + x.
    CMotionStateList list;
    CRootMotionState* next = Untimed(2.0f);
    list.AppendState(next);
    rig.track.QueueState(list, 0, 0.25f);
    EXPECT_FLOAT_EQ(current->GetDuration(), 27.0f / 50.0f);  // floor((0.55 + 0.001) x 50) frames
    EXPECT_EQ(current->GetNext(), next);
    EXPECT_EQ(rig.track.GetLastState(), next);
    EXPECT_EQ(rig.track.GetQueuedCount(), 2);
    // Mode 1 replaces the followers and ends the current state x from now.
    CMotionStateList other;
    CRootMotionState* third = Untimed(1.0f);
    other.AppendState(third);
    rig.track.QueueState(other, 1, 0.1f);
    EXPECT_EQ(current->GetNext(), third);
    EXPECT_FLOAT_EQ(current->GetDuration(), 20.0f / 50.0f);
    // Steps: the current state ends at 0.4 s, then the queue runs dry.
    rig.track.stateTime = 0.39f;
    EXPECT_EQ(rig.track.Step(), 0);
    rig.track.stateTime = 0.4f;
    EXPECT_EQ(rig.track.Step(), 1);
    EXPECT_EQ(rig.track.GetCurrent(), third);
    EXPECT_EQ(rig.track.GetStateTime(), 0.0f);
    rig.track.stateTime = 1.5f;
    EXPECT_EQ(rig.track.Step(), 2);
}

TEST_F(MotionTrackTest, TheStateProfileGoesToTheTrack) {
    MotionProfile* profile = MotionProfile::Create();
    profile->bodyScale = 1.1f;
    CMotionStateList list;
    CRootMotionState* s = Untimed(-1.0f);
    s->SetProfile(profile);
    list.AppendState(s);
    rig.track.QueueState(list, 0, 0.0f);
    EXPECT_FLOAT_EQ(rig.track.GetBodyScale(), 1.1f);
    EXPECT_EQ(profile->references, 2);
}

// The turn limit: 0.25 rad a frame at 50 frames a second.
TEST_F(MotionTrackTest, LimitTurnMovesByTheLimitOrNotAtAll) {
    test::ClipSet set({1.0f, 1.0f});
    CSelectTemplate entry;
    entry.motionTemplate = set.SpeedSet({1.0f, 2.0f});
    test::KindState* state = new test::KindState;
    state->stateKind = 2;
    CMotionStateList list;
    list.AppendState(state);
    rig.track.QueueState(list, 0, 0.0f);
    struct Case {
        float heading, after;
    };
    for (const Case& c : {Case{1.0f, 0.25f}, Case{0.2f, 0.0f}, Case{-0.5f, -0.25f}}) {
        CSelectAnim* s = rig.Play(entry);
        rig.record.velocity = MotionVector::Polar(2.0f, c.heading);
        rig.track.LimitTurn();
        s->endFacing.Resolve();
        EXPECT_NEAR(s->endFacing.angle, c.after, 1e-6f) << c.heading;
        EXPECT_NEAR(s->endFacing.length, 1.0f, 1e-6f);
    }
    // Standing still: nothing.
    CSelectAnim* s = rig.Play(entry);
    rig.record.velocity = MotionVector::Polar(0.0f, 1.0f);
    rig.track.LimitTurn();
    EXPECT_EQ(s->endFacing.angle, 0.0f);
}

// A new impact selection starts where the character stands, not at the
// hand-over point its planner predicted (a tackle started 3 m off jumped
// there in one frame); the impact that was already running keeps its start.
TEST_F(MotionTrackTest, ANewImpactStartsWhereHeStands) {
    test::ClipEntry running(nullptr, 1.0f, 1.0f, true), next(nullptr, 2.0f, 1.0f, false);
    rig.Play(running.plain);
    rig.record.position = MotionVector::Cartesian(1.0f, 2.0f);
    CMotionStateList list;
    list.AppendState(Untimed(0.0f));
    rig.track.QueueState(list, 0, 0.0f);
    CRootMotionState* timed = CRootMotionState::Create();
    auto* request = new CParamIdList;
    timed->SetRequest(request);
    CSelectAnimImpact* started = CSelectAnimImpact::Create();
    started->Init(&next.impact, next.clip.CreateInstance(nullptr, &rig.track, false), request);
    started->startVector = MotionVector::Cartesian(4.0f, 5.0f);  // the predicted hand-over
    request->startedSelection = started;
    rig.track.AppendState(timed);
    rig.track.stateTime = 0.02f;
    ASSERT_EQ(rig.track.Step(), 1);
    ASSERT_EQ(rig.track.GetSelection(), started);
    MotionVector start = started->startVector;
    start.Resolve();
    EXPECT_FLOAT_EQ(start.x, 1.0f);
    EXPECT_FLOAT_EQ(start.y, 2.0f);
    // He moves on; a state that starts nothing new leaves the running
    // impact's start where it was.
    rig.record.position = MotionVector::Cartesian(1.5f, 2.5f);
    rig.track.AppendState(Untimed(0.0f));
    timed->EndNow();
    rig.track.stateTime = 0.04f;
    ASSERT_EQ(rig.track.Step(), 1);
    ASSERT_EQ(rig.track.GetSelection(), started);
    start = started->startVector;
    start.Resolve();
    EXPECT_FLOAT_EQ(start.x, 1.0f);
    EXPECT_FLOAT_EQ(start.y, 2.0f);
}

// Switching to a clip started at phase 0.4 with a blend-out of 1.0 s gives
// the state what is left of the clip, in whole frames.
TEST_F(MotionTrackTest, SwitchSetsTheStateToTheRestOfTheClip) {
    test::ClipEntry running(nullptr, 1.0f, 1.0f, true), next(nullptr, 2.0f, 1.0f, false);
    rig.Play(running.plain);
    CMotionStateList list;
    list.AppendState(Untimed(0.0f));
    rig.track.QueueState(list, 0, 0.0f);
    CRootMotionState* timed = CRootMotionState::Create();
    auto* request = new CParamIdList;
    timed->SetRequest(request);
    CSelectAnim* started = CSelectAnim::Create();
    CMotion* motion = next.clip.CreateInstance(nullptr, &rig.track, false);
    started->Init(&next.plain, motion, request);
    started->fade.start = 0.4f;
    started->fade.length = 1.0f / 12.0f;
    request->startedSelection = started;
    rig.track.AppendState(timed);
    rig.track.stateTime = 0.02f;
    ASSERT_EQ(rig.track.Step(), 1);
    EXPECT_EQ(rig.track.GetSelection(), started);
    EXPECT_EQ(started->fade.previous->entry, &running.plain);
    EXPECT_EQ(request->startedSelection, nullptr);
    EXPECT_EQ(timed->GetRequest(), nullptr);
    EXPECT_FLOAT_EQ(timed->GetDuration(), 0.6f);
    EXPECT_EQ(MotionFrames(timed->GetDuration()), 30);
    EXPECT_FLOAT_EQ(motion->GetPhase(), 0.4f);
    EXPECT_EQ(started->startTime, 0.0f);  // rebased with the state time
    EXPECT_EQ(started->motion->GetTrack(), &rig.track);
}

// A header's contact: joint 1 reaches the target height at the contact.
TEST_F(MotionTrackTest, ContactHeightMeetsTheTargetAtContact) {
    test::ClipEntry header(nullptr, 1.0f, 1.0f, false);
    ContactTimingRecord timing;
    timing.firstHeight = 1.0f;
    timing.value645 = 0.2f;
    timing.secondHeight = 1.0f;
    timing.value644 = 0.8f;
    timing.endHeight = 1.7f;  // the head's height at the contact
    header.impact.contactTiming = &timing;
    header.impact.contactOffset[1] = 1.75f;
    auto* s = static_cast<CSelectAnimImpact*>(rig.Play(header.impact));
    s->timingFlag = 1;
    s->timeToContact = 0.5f;
    CMotionStateList list;
    CRootMotionState* state = Untimed(-1.0f);
    state->SetContactTarget(0.0f, 2.05f, 1.0f);
    list.AppendState(state);
    rig.track.QueueState(list, 0, 0.0f);
    s->fade.previous = nullptr;

    Matrix44 buffer[4];
    IAL0_AnimatedSkeleton skeleton;
    skeleton.matrices = buffer;
    skeleton.jointCount = 2;
    struct Case {
        float t, height;
    };
    // H = 2.05 + (1.7 - 1.75) = 2.0 at the contact; from 1.0 at 0.2 s; to
    // 1.0 at 0.8 s.
    for (const Case& c : {Case{0.5f, 2.0f}, Case{0.35f, 1.5f}, Case{0.65f, 1.5f}}) {
        rig.track.stateTime = c.t;
        buffer[1].m[3][1] = 12345.0f;
        rig.track.AdjustContactHeight(skeleton);
        EXPECT_NEAR(buffer[1].m[3][1], c.height * 10000.0f, 0.5f) << c.t;
    }
    // Outside the record's times nothing is touched.
    rig.track.stateTime = 0.1f;
    buffer[1].m[3][1] = 12345.0f;
    rig.track.AdjustContactHeight(skeleton);
    EXPECT_EQ(buffer[1].m[3][1], 12345.0f);
    // Close reference heights blend the animated height by the fraction.
    timing.closeFlag = 1;
    s->contactFractions[0] = 0.25f;
    rig.track.stateTime = 0.3f;
    buffer[1].m[3][1] = 20000.0f;  // 2.0 m; towards 1.0 m
    rig.track.AdjustContactHeight(skeleton);
    EXPECT_NEAR(buffer[1].m[3][1], (1.0f + 0.25f * (2.0f - 1.0f)) * 10000.0f, 0.5f);
    skeleton.matrices = nullptr;
}

// Placing an impact's contact: the offset turned by the end facing, the
// character told the point and the frame of contact.
TEST_F(MotionTrackTest, PlaceContactTellsTheCharacter) {
    struct Teller : CMotionCharacter {
        int32_t GetCollisionFlag() const override { return 1; }
        int32_t GetAiClassId() const override { return 6; }
        int32_t GetCollisionPriorityCategory() override { return 0; }
        uint32_t GetActivityFlags() const override { return 0; }
        Vector3 GetAiPosition() const override { return {}; }
        float GetReachRadiusSq() const override { return 0.13f; }
        SMotionRecord* GetMotionRecord() override { return nullptr; }
        void OnKeepAway() override {}
        void OnKeepOutEdge(int32_t, const SKeepOutEdge*, int32_t, int32_t) override {}
        void OnContactPlaced(const float* p, float t) override {
            for (int i = 0; i < 4; ++i) point[i] = p[i];
            time = t;
        }
        float point[4] = {};
        float time = -1.0f;
    } teller;
    rig.record.owner = &teller;
    rig.record.position = MotionVector(2.0f, 3.0f, kUnsetFloat, kUnsetFloat);
    test::ClipEntry kick(nullptr, 1.0f, 1.0f, false);
    auto* s = static_cast<CSelectAnimImpact*>(rig.Play(kick.impact));
    s->endFacing = MotionVector::Polar(1.0f, kMotionPi / 2.0f);  // facing along x
    s->endFacing.Resolve();
    s->contactOffset[0] = 0.0f, s->contactOffset[1] = 0.3f, s->contactOffset[2] = 0.5f;
    s->timeToContact = 0.333f;
    CRootMotionState* state = Untimed(-1.0f);
    rig.track.PlaceContact(rig.record, s, state, 1.0f);
    EXPECT_NEAR(teller.point[0], 3.5f, 1e-5f);  // x
    EXPECT_NEAR(teller.point[1], 0.3f, 1e-6f);
    EXPECT_NEAR(teller.point[2], 2.0f, 1e-5f);  // z
    EXPECT_NEAR(teller.time, 1.0f + 16.0f / 50.0f, 1e-6f);
    EXPECT_NEAR(state->GetContactTarget()[0], 3.5f, 1e-5f);
    delete state;
}

// An impact's cross-fade slowed by a big turn must still be done before its
// contact when the contact is brought closer during the fade: two frames
// before it where there is time, else by the contact (it was moved on at the
// plain rate and still blended the outgoing motion at the contact).
TEST_F(MotionTrackTest, ImpactCrossFadeEndsByItsContact) {
    const float dt = gMotionSecondsPerFrame;
    struct Case {
        float retimed;   // the time to the contact from the tenth frame on
        float doneFrom;  // the fade is done no later than this before it
    };
    const Case cases[] = {{15.0f * dt, 2.0f * dt}, {6.0f * dt, 2.0f * dt}, {3.0f * dt, 2.0f * dt}, {dt, 0.0f}};
    for (const Case& c : cases) {
        test::ClipEntry running(nullptr, 1.0f, 1.0f, true), kick(nullptr, 2.0f, 1.0f, false);
        CSelectAnim* old = rig.Play(running.plain);
        rig.slot.selection = nullptr;
        auto* s = static_cast<CSelectAnimImpact*>(rig.Play(kick.impact));
        s->fade.previous = old;
        s->fade.mode = 1;
        s->fade.length = 0.25f;
        s->fade.fraction = 0.0f;
        s->timeToContact = 1.0f;
        // He faces +z; the kick heads 3 rad round.
        rig.record.facing = MotionVector::Polar(1.0f, 0.0f);
        s->endFacing = MotionVector::Polar(1.0f, 3.0f);
        auto frame = [&] {
            s->fade.Advance(dt, 0.0f, false, s->FadeStep(dt));
            s->elapsedTime += dt;
        };
        for (int i = 0; i < 10; ++i) frame();
        ASSERT_TRUE(s->fade.IsFading());
        ASSERT_LT(s->fade.elapsed, s->elapsedTime - 3.0f * dt);  // the turn held it back
        s->timeToContact = s->elapsedTime + c.retimed;
        while (s->fade.IsFading() && s->elapsedTime < 2.0f) frame();
        EXPECT_LE(s->elapsedTime, s->timeToContact - c.doneFrom + 1e-4f) << c.retimed;
    }
}

// The steering's turn of one frame shows in his facing only the next frame:
// a cross-fade starting then has what is left of that frame's limit (it
// took its own share on top, up to 1.75 limits in the frame). An impact
// whose fade can still end in time at its own pace waits too; one whose
// contact is close keeps hurrying (the contact pose comes first).
TEST_F(MotionTrackTest, CrossFadeLeavesTheSteeringItsTurn) {
    const float dt = gMotionSecondsPerFrame;
    const float limit = CMotionTrack::kTurnRate * dt;
    struct Case {
        bool impact;
        float steered;    // the last frame's steering turn
        float toContact;  // seconds
        bool moves;       // the fade moves on this frame
    };
    const Case cases[] = {{false, 0.0f, 1.0f, true},       {false, limit, 1.0f, false},
                          {false, 0.5f * limit, 1.0f, true}, {true, limit, 30.0f * dt, false},
                          {true, limit, 4.0f * dt, true},    {true, 0.0f, 30.0f * dt, true}};
    for (const Case& c : cases) {
        test::ClipEntry running(nullptr, 1.0f, 1.0f, true), next(nullptr, 2.0f, 1.0f, false);
        CSelectAnim* old = rig.Play(running.plain);
        rig.slot.selection = nullptr;
        CSelectAnim* s = rig.Play(c.impact ? next.impact : next.plain);
        s->fade.previous = old;
        s->fade.mode = 1;
        s->fade.length = 0.25f;
        s->fade.fraction = 0.0f;
        if (c.impact) static_cast<CSelectAnimImpact*>(s)->timeToContact = c.toContact;
        rig.record.facing = MotionVector::Polar(1.0f, 0.0f);
        s->endFacing = MotionVector::Polar(1.0f, 1.5f);
        rig.track.steeredTurn = c.steered;
        const float step = s->FadeStep(dt);
        // Its turn this frame: the rest of the turn times the step over what
        // is left of the fade.
        const float turn = std::fabs(WrapAngle(s->CardHeading())) * step / s->fade.length;
        if (c.moves) {
            EXPECT_GT(step, 0.0f) << c.impact << " " << c.steered << " " << c.toContact;
        } else {
            EXPECT_EQ(step, 0.0f) << c.impact << " " << c.steered << " " << c.toContact;
        }
        if (!c.impact || c.toContact > 10.0f * dt) {
            EXPECT_LE(c.steered + turn, limit + 1e-5f) << c.impact << " " << c.steered << " " << c.toContact;
        }
    }
}

}  // namespace
