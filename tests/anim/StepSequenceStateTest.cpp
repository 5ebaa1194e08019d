/*
 * Drives a step-sequence state frame by frame and checks what it does to the character's motion
 * record. The fixture gives a track that record and a slot playing a dynamic move; Start then
 * builds a state and makes it current. Each simulated frame moves the track's time on, lets the
 * state steer the record, and runs the step machine, which may go on to the next step. State,
 * track and test share the one record, so a test sets its velocity or position and reads the
 * outcome from the same place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/SelectTemplate.h"
#include "anim/motion/StepSequenceState.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/MotionDatabase.h"
#include "tests/anim/MotionFixture.h"
#include "tests/common/SampleDisc.h"

using namespace MotionUnit;

namespace step_sequence_state_test {

constexpr float kPi = 3.1415927f;

// Does nothing, so a test can set a contact callback without the contact changing what it
// measures.
void NoContact(CParamIdList*, ISelectionTrack*) {}

// A step-sequence state current on a track whose first slot plays a
// dynamic move covering 2 to 7 m/s (no motion instance: the steering alone
// moves the character).
struct StepMachine : ::testing::Test {
    // The slot gets its selection and entry before it is added to the track. The track works on
    // the record and slot held here, so later changes to them reach it.
    StepMachine() {
        profile = MotionProfile::Create();
        profile->turnValue = 5.0f;
        profile->acceleration = 3.0f;
        profile->deceleration = -4.0f;
        profile->topSpeed = 8.0f;
        dynamic.speedLow = 2.0f;
        dynamic.speedHigh = 7.0f;
        dynamic.name = "M_RUN_DYN";
        entry.motionTemplate = &dynamic;
        record.velocity = MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
        record.position = MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
        record.facing = MotionVector(1.0f, 0.0f, 1.0f, 0.0f);
        track = new CMotionTrack;
        track->SetPlanRecord(&record);
        slot.selection = CSelectAnim::Create();
        slot.selection->entry = &entry;
        track->AddSelectionSlot(&slot);
    }
    // This body runs before the members are destroyed, so the track goes while the record and slot
    // it was given still exist.
    ~StepMachine() override { delete track; }

    // A state set up with the flags, its steps, made current on the track.
    StepSequenceState* Start(uint32_t flags, std::initializer_list<MotionStep> steps, float duration = -1.0f) {
        StepSequenceState* s = StepSequenceState::Create();
        // Profile, target and steps are all in place before the state becomes current, so its
        // first frame finds a complete sequence. The target point is 20 m along +x from the
        // record's starting position.
        s->SetProfile(profile);
        SteeringVectors limits, targets;
        targets.first = MotionVector::Polar(0.0f, 0.0f);
        targets.second = MotionVector::Cartesian(20.0f, 0.0f);
        targets.third = MotionVector::Polar(1.0f, 0.0f);
        s->SetupTarget(flags, limits, &duration, targets, 6.0f, 0.3f);
        for (const MotionStep& step : steps) s->AddStep(step);
        track->SetCurrentState(s);
        return s;
    }
    void Frame(StepSequenceState* s) {
        // Nothing else moves the time on here, since the track's own Advance is not called. The
        // speed changes before the step machine looks at it, so a step can end in the same frame
        // that crosses its threshold.
        track->stateTime += 0.02f;
        s->FrameUpdate(track->GetSelection());
        s->RunStepMachine();
    }
    static MotionStep Step(int32_t kind, int32_t subKind, float threshold, int32_t move = 1) {
        MotionStep step;
        step.kind = kind;
        step.subKind = subKind;
        step.threshold = threshold;
        step.moveFlag = move;
        return step;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    test::MotionUnitUp up;
    MotionProfile* profile = nullptr;
    SMotionRecord record;
    CDynamicTemplate dynamic;
    CSelectTemplate entry;
    SSelectionSlot slot;
    CMotionTrack* track = nullptr;
};

TEST_F(StepMachine, SteerUpdateClampsByModeBits) {
    StepSequenceState* s = Start(0, {Step(2, 0, 0.0f, 0)});
    SteeringRecord& r = s->Steering();
    // No speed change: the clamps alone decide.
    r.accelerationLimit = 0.0f;
    r.decelerationLimit = 0.0f;
    struct Case {
        uint32_t modeBits;
        const char* name;
        float speed, after;
    };
    const Case cases[] = {
        {0, "M_RUN_DYN", 8.0f, 7.0f},   // capped to the range's top
        {0, "M_RUN_DYN", 1.0f, 2.0f},   // raised to its bottom
        {2, "M_RUN_DYN", 1.0f, 1.0f},   // mode bit 1: no bottom, the step's cap
        {0, "M_FAST_DYN", 9.0f, 9.0f},  // F at position 2: never capped
        {3, "M_RUN_DYN", 9.0f, 9.0f},   // both bits: no cap
    };
    for (const Case& c : cases) {
        s->modeBits = c.modeBits;
        dynamic.name = c.name;
        // 10 lies above all the speeds in the table, so the step's own cap does not decide a case.
        s->Steering().steps[0].maxSpeed = 10.0f;
        record.velocity = MotionVector::Polar(c.speed, 0.0f);
        s->SteerUpdate(slot.selection, record, r, r.steps[0]);
        EXPECT_NEAR(Resolved(record.velocity).length, c.after, 1e-5f) << c.modeBits << " " << c.speed;
    }
}

TEST_F(StepMachine, PairedPaceFollowsTheSlowerPartner) {
    StepSequenceState* s = Start(0, {Step(2, 0, 0.0f, 0)});
    SMotionRecord other;
    other.velocity = MotionVector::Polar(4.0f, 0.0f);
    CMotionTrack paired;
    paired.SetPlanRecord(&other);
    track->pairedTrack = &paired;
    track->contactCallback = &NoContact;
    SteeringRecord& r = s->Steering();
    r.accelerationLimit = r.decelerationLimit = 0.0f;
    record.velocity = MotionVector::Polar(6.0f, 0.0f);
    s->SteerUpdate(slot.selection, record, r, r.steps[0]);
    // With both limits at zero the steering cannot change the speed, so the drop from 6 to 5.6
    // comes from the partner moving at 4.
    EXPECT_NEAR(Resolved(record.velocity).length, 5.6f, 1e-5f);
    // The paired track is a local and dies at the end of this test, before the fixture deletes the
    // main track, which must not keep a pointer to it.
    track->pairedTrack = nullptr;
}

TEST_F(StepMachine, SpeedStepEndsOnTheFirstFrameBelowItsThreshold) {
    // Slowing from 2 m/s at -4 m/s^2 (the step's move flag is 0): 0.08 a frame.
    StepSequenceState* s = Start(0, {Step(1, 5, 1.5f, 0), Step(2, 0, 0.0f)});
    s->modeBits = 3;  // neither cap nor floor
    record.velocity = MotionVector::Polar(2.0f, 0.0f);
    int frames = 0;
    // Six frames bring the speed to 1.52, still above the threshold; the seventh gives 1.44 and
    // ends the step. The limit of 100 keeps a step that does not end from hanging the test.
    while (s->Steering().currentStep == 0 && frames < 100) {
        Frame(s);
        ++frames;
        if (s->Steering().currentStep == 0) {
            EXPECT_GE(Resolved(record.velocity).length, 1.5f);
        }
    }
    EXPECT_EQ(s->Steering().currentStep, 1);
    EXPECT_LT(Resolved(record.velocity).length, 1.5f);
    EXPECT_GT(Resolved(record.velocity).length, 1.5f - 0.081f);
    // The last step never advances, however often it ends.
    s->Steering().steps[1].kind = 2;
    s->Steering().steps[1].subKind = 2;
    for (int i = 0; i < 5; ++i) Frame(s);
    EXPECT_EQ(s->Steering().steps[1].state, MotionStep::kEnded);
    EXPECT_EQ(s->Steering().currentStep, 1);
}

TEST_F(StepMachine, DurationEndsTheStateAndMarksEveryAsk) {
    StepSequenceState* s = Start(0, {Step(2, 0, 0.0f)});
    s->SetDuration(0.5f);
    for (const float t : {0.1f, 0.49f, 0.4985f}) {
        track->stateTime = t;
        // Cleared before each call, so the bit seen afterwards was set by that call, even though
        // it answered false.
        s->handOver = 0;
        EXPECT_FALSE(s->IsFinished()) << t;
        EXPECT_EQ(s->handOver & StepSequenceState::kMayHandOver, StepSequenceState::kMayHandOver);
    }
    // The end comes slightly before the full duration: 0.4985 is still running, 0.4995 is
    // finished. This absorbs the rounding of summed frame times.
    track->stateTime = 0.4995f;
    EXPECT_TRUE(s->IsFinished());
}

TEST_F(StepMachine, DiversionEndsPastItsPointAndTheVelocityReturns) {
    StepSequenceState* s = Start(0, {Step(2, 0, 0.0f)});
    record.velocity = MotionVector::Polar(3.0f, 0.0f);
    record.position = MotionVector::Cartesian(0.0f, 0.0f);
    // The diversion runs at 5 m/s along +y, across the original 3 m/s along +x, towards a point
    // 0.5 m away.
    s->Divert(-1.0f, MotionVector::Cartesian(0.0f, 0.5f), MotionVector::Cartesian(0.0f, 5.0f));
    EXPECT_EQ(s->diversionMode, 1);
    EXPECT_FLOAT_EQ(s->diversionEnd, -1.0f);
    int frames = 0;
    while (s->diversionMode == 1 && frames < 50) {
        Frame(s);
        ++frames;
    }
    // 0.1 m a frame: at the point after five frames, past it after the
    // sixth; the seventh ends the diversion.
    EXPECT_EQ(frames, 7);
    // The speed and heading from before the diversion are back, not those of the diversion.
    EXPECT_NEAR(Resolved(record.velocity).length, 3.0f, 1e-5f);
    EXPECT_NEAR(Resolved(record.velocity).angle, 0.0f, 1e-5f);
}

TEST_F(StepMachine, ArrivalWithTheTurnFlagStopsAQuarterTurnOff) {
    StepSequenceState* s = Start(kSteerToPoint, {Step(2, 0, 0.0f)});
    record.velocity = MotionVector::Polar(5.0f, 0.0f);
    float error = 0.0f;
    // A quarter turn is about 1.571 rad, so 1.5 lies just inside it and 1.6 just outside. Without
    // the turn flag the first call does not stop either.
    s->Steering().desired = MotionVector::Polar(10.0f, 1.5f);
    EXPECT_FALSE(s->ArrivalTest(error));
    s->turnFlag = 1;
    EXPECT_FALSE(s->ArrivalTest(error));
    s->Steering().desired = MotionVector::Polar(10.0f, 1.6f);
    EXPECT_TRUE(s->ArrivalTest(error));
    // Besides returning true, the test leaves a stop mark on the state and hands the heading error
    // back through its argument.
    EXPECT_EQ(s->stopFlag, 1);
    EXPECT_NEAR(error, 1.6f, 1e-5f);
}

TEST_F(StepMachine, RunsTwentyMetresFromStandingAndStopsOnTheTarget) {
    // Steering to a point with the stop-distance solver, cruising at 6 m/s,
    // over a dynamic move covering 1 to 7 m/s.
    dynamic.speedLow = 1.0f;
    StepSequenceState* s = Start(kSteerToPoint | kSteerStopDistance, {Step(2, 0, 0.0f)});
    float fastest = 0.0f;
    int frames = 0;
    for (; frames < 500 && !s->IsFinished(); ++frames) {
        Frame(s);
        const float speed = Resolved(record.velocity).length;
        fastest = std::max(fastest, speed);
        // Zero is the one speed allowed outside the move's range, as the run starts and ends
        // standing.
        if (speed > 0.0f) {
            EXPECT_GE(speed, dynamic.speedLow - 1e-5f) << frames;
            EXPECT_LE(speed, dynamic.speedHigh + 1e-5f) << frames;
        }
    }
    const MotionVector at = Resolved(record.position);
    EXPECT_LT(std::fabs(at.x - 20.0f), 0.1f) << frames << " frames";
    EXPECT_LT(std::fabs(at.y), 1e-4f);
    EXPECT_LE(fastest, 6.0f + 1e-5f);
    EXPECT_GT(fastest, 5.9f);
    // Reaching 6 m/s at 3 takes 2 s over 6 m, braking at -4 takes 1.5 s over 4.5 m, and the 9.5 m
    // between take 1.58 s. That is about 254 frames, so 300 leaves some room.
    EXPECT_LT(frames, 300);
}

// The sample disc's forward running speed set ("ACTION_MOVE_DYN_NORMAL_FAST",
// its first entry) playing under the steering, in the plan manager's frame
// order: 20 m from standing to a stop on the target.
TEST_F(StepMachine, SampleDiscRunStopsOnItsTarget) {
    constexpr int32_t kNormalFast = 122;
    // The disc has to be mounted before the database is loaded from it.
    test::SampleDisc::Mount();
    LoadMotionDatabase();
    ASSERT_NE(gMotionDatabase, nullptr);
    ASSERT_GT(gMotionDatabase->GetEntryCount(kNormalFast), 0);
    CSelectTemplate* run = gMotionDatabase->GetEntry(kNormalFast, 0);
    float lo = 0.0f, hi = 0.0f;
    TemplateSpeedRange(lo, hi, run->motionTemplate);
    ASSERT_GT(lo, 0.0f);
    ASSERT_GT(hi, lo);

    StepSequenceState* s = Start(kSteerToPoint | kSteerStopDistance, {Step(2, 0, 0.0f)});
    CParamIdList* request = new CParamIdList;
    // The test holds its own reference while Start uses the request, and gives it up once the
    // selection is in the slot.
    request->AddReference();
    request->selectedEntry = run;
    CSelectAnim* selection = run->Start(s, track, request, 0.0f);
    ASSERT_NE(selection, nullptr);
    // The fixture's placeholder selection is released before its pointer is overwritten, or it
    // would leak.
    CSelectAnim::Release(slot.selection);
    slot.selection = selection;
    request->Release();

    float fastest = 0.0f;
    int frames = 0;
    for (; frames < 500; ++frames) {
        // The track's own Advance takes the place of Frame here. The finish is tested between it
        // and the step machine, so a finished state does not run its steps again.
        track->Advance(0.02f);
        if (s->IsFinished()) break;
        s->RunStepMachine();
        const float speed = Resolved(record.velocity).length;
        fastest = std::max(fastest, speed);
        if (speed > 0.0f) {
            EXPECT_GE(speed, lo - 1e-4f) << frames;
            EXPECT_LE(speed, hi + 1e-4f) << frames;
        }
    }
    const MotionVector at = Resolved(record.position);
    EXPECT_LT(std::fabs(at.x - 20.0f), 0.1f) << frames << " frames";
    // The speed set may top out below the cruise speed of 6, so the lower of the two is the bound.
    EXPECT_LE(fastest, std::min(6.0f, hi) + 1e-4f);
    EXPECT_LT(frames, 400);
    // The slot's selection came from a database entry, so the track goes before the database is
    // unloaded. Clearing the pointer makes the fixture's later delete do nothing.
    delete track;
    track = nullptr;
    UnloadMotionDatabase();
    ReleaseAllHierarchies();
}

TEST_F(StepMachine, PredictionLeavesTheRealRecordAlone) {
    StepSequenceState* s = Start(kSteerToPoint | kSteerStopDistance, {Step(2, 0, 0.0f)});
    record.position = MotionVector::Cartesian(1.0f, 2.0f);
    record.velocity = MotionVector::Cartesian(3.0f, 0.0f);
    MotionVector position, velocity;
    float distance = 0.0f, sum = 0.0f;
    s->Predict(0.5f, position, velocity, distance, sum);
    EXPECT_FLOAT_EQ(record.position.x, 1.0f);
    EXPECT_FLOAT_EQ(record.position.y, 2.0f);
    EXPECT_FLOAT_EQ(record.velocity.x, 3.0f);
    // Half a second at 3 m/s covers 1.5 m; the factor 0.9 leaves room for small speed changes, so
    // x must pass 2.35.
    EXPECT_GT(position.x, 1.0f + 0.5f * 3.0f * 0.9f);  // the copy moved
    EXPECT_GT(distance, 1.0f);
    // The steering carries on from where it was.
    EXPECT_EQ(s->Steering().position, &record.position);
    EXPECT_EQ(s->Steering().velocity, &record.velocity);
}

}  // namespace step_sequence_state_test
