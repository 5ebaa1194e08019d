#include <gtest/gtest.h>

#include <cmath>

#include "anim/layer/AnimationLayer.h"
#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/ContactGeometry.h"
#include "anim/motion/MotionArena.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/MovementPlanner.h"
#include "anim/motion/OneStepPlanner.h"
#include "anim/motion/ParamEvaluators.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/PlacementPlanner.h"
#include "anim/motion/PlanCharacter.h"
#include "anim/motion/PlanManager.h"
#include "anim/motion/PlanPreparation.h"
#include "anim/motion/PlanQueries.h"
#include "anim/motion/ReachCheck.h"
#include "anim/motion/SelectTemplate.h"
#include "anim/motion/ServerSidePlan.h"
#include "anim/motion/StepSequenceState.h"
#include "anim/motion/TuningProfiles.h"
#include "tests/anim/PlannerFixture.h"
#include "tests/common/SampleDisc.h"

using namespace MotionUnit;
using test::Walker;

namespace planner_test {

constexpr float kPi = 3.1415927f;

class Planner : public test::PlannerFixture {
protected:
    // Places the walker at (x, z) facing +z and runs the manager so that the
    // placement becomes his current plan.
    void Place(float x, float z) {
        CServerSidePlan* p = NewPlan(kPlanOneOffMotion);
        p->SetVectorParam(kParamPlacement, Vector3(x, 0.0f, z, 1.0f));
        ASSERT_TRUE(p->Plan());
        p->Submit();
        manager->Update();
        ASSERT_EQ(walker.GetMotionHandle(), p);
    }
    void Frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) manager->Update();
    }

};

// ---- Arrival kind and in-place set-ups ----

TEST_F(Planner, ArrivalKindByTimes) {
    struct Case {
        float p40, p41;
        int32_t p48;
        uint32_t kind;
        float time;
    };
    const Case cases[] = {{2.0f, 0.5f, -1, kArrivalEarliest, 0.5f}, {2.0f, -1.0f, -1, kArrivalTimed, 2.0f},
                          {2.0f, -1.0f, 1, kArrivalTimedFit, 2.0f}, {-1.0f, -1.0f, -1, kArrivalNone, -1.0f},
                          {0.0f, 0.0f, -1, kArrivalNone, -1.0f}};
    for (const Case& c : cases) {
        CServerSidePlan* p = NewPlan(kPlanMovement);
        if (c.p40 >= 0.0f) p->SetFloatParam(kParamTime, c.p40);
        if (c.p41 >= 0.0f) p->SetFloatParam(kParamSecondTime, c.p41);
        if (c.p48 >= 0) p->SetParam(kParamOneTime, c.p48);
        float t = 99.0f;
        EXPECT_EQ(GetArrivalKind(*p, t), c.kind) << c.p40 << " " << c.p41;
        EXPECT_FLOAT_EQ(t, c.time);
    }
}

TEST(PlannerRules, SharpTurnCheckStartsOnFastRunsOrForwardRunners) {
    const float top = 8.0f;
    // A forward runner reversing: only the animation's name starts the check.
    EXPECT_TRUE(NeedsTurnEntry(6.0f, top, 0.0f, kPi, "mvFrun"));
    EXPECT_FALSE(NeedsTurnEntry(6.0f, top, 0.0f, kPi, "mvBjog"));
    EXPECT_FALSE(NeedsTurnEntry(6.0f, top, 0.0f, kPi, nullptr));
    // Within pi/4 of the heading a turn never exceeds 117 degrees.
    EXPECT_FALSE(NeedsTurnEntry(7.0f, top, 0.0f, 0.5f, nullptr));
    // 117 degrees exactly is not beyond.
    EXPECT_FALSE(NeedsTurnEntry(2.0f, top, 0.0f, 2.04f, "mvFwalk"));
    EXPECT_TRUE(NeedsTurnEntry(2.0f, top, 0.0f, -2.1f, "mvFwalk"));
}

// ---- The movement planner ----

TEST_F(Planner, NeitherTargetNorDirectionQueuesNothing) {
    Place(0.0f, 0.0f);
    CServerSidePlan* p = NewPlan(kPlanMovement);
    ASSERT_TRUE(p->Prepare());
    SMotionRecord h = walker.GetMotionHandle()->GetHandOverState();
    EXPECT_EQ(PlanMovement(p, walker.GetMotionHandle()->track, h, walker.GetMotionHandle()), 1);
    EXPECT_EQ(p->startRecord.first, nullptr);
}

TEST_F(Planner, TargetReachableInPlaceWithTheSameMotionQueuesNothing) {
    Place(3.0f, 4.0f);
    CServerSidePlan* p = NewPlan(kPlanMovement);
    p->SetVectorParam(kParamTarget, Vector3(3.3f, 0.0f, 4.2f, 1.0f));
    ASSERT_TRUE(p->Prepare());
    CServerSidePlan* current = walker.GetMotionHandle();
    SMotionRecord h = current->GetHandOverState();
    EXPECT_EQ(PlanMovement(p, current->track, h, current), 1);
    EXPECT_EQ(p->startRecord.first, nullptr);
    // A different motion id moves him there all the same.
    CServerSidePlan* q = NewPlan(kPlanMovement);
    q->SetParam(kParamMotionId, 9);
    q->SetVectorParam(kParamTarget, Vector3(3.3f, 0.0f, 4.2f, 1.0f));
    ASSERT_TRUE(q->Prepare());
    EXPECT_EQ(PlanMovement(q, current->track, h, current), 1);
    EXPECT_NE(q->startRecord.first, nullptr);
}

TEST_F(Planner, ShortWaitsAreNotStarted) {
    Place(0.0f, 0.0f);
    CServerSidePlan* current = walker.GetMotionHandle();
    const float travel = 1.0f;
    const struct {
        float wait;
        bool started;
    } cases[] = {{1.0f / 12.0f - 0.001f, false}, {0.3f, true}};
    for (const auto& c : cases) {
        CServerSidePlan* p = NewPlan(kPlanMovement);
        p->SetVectorParam(kParamTarget, Vector3(0.0f, 0.0f, 6.0f, 1.0f));
        p->SetFloatParam(kParamTime, travel + c.wait);
        p->SetParam(kParamOneTime, 1);
        p->Prepare();
        p->travelTime = travel;
        SMotionRecord h = current->GetHandOverState();
        PlanMovement(p, current->track, h, current);
        ASSERT_NE(p->startRecord.first, nullptr);
        // A wait is a step-sequence state with the stand's flags (12).
        const bool wait = p->startRecord.first->GetFlags() == (kSteerStopDistance | kSteerTimedArrival);
        EXPECT_EQ(wait, c.started) << c.wait;
    }
}

TEST_F(Planner, ArrivalStanceEndsFacingAlongParameter27) {
    Place(0.0f, 0.0f);
    CServerSidePlan* current = walker.GetMotionHandle();
    CServerSidePlan* p = NewPlan(kPlanMovement);
    p->SetVectorParam(kParamTarget, Vector3(5.0f, 0.0f, 5.0f, 1.0f));
    p->SetVectorParam(27, Vector3(1.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(p->Prepare());
    SMotionRecord h = current->GetHandOverState();
    PlanMovement(p, current->track, h, current);
    ASSERT_EQ(p->startRecord.count, 2);
    EXPECT_EQ(p->startRecord.first->GetStateKind(), 2);
    const CMotionState* stance = p->startRecord.last;
    EXPECT_EQ(stance->GetStateKind(), 1);
    ASSERT_NE(stance->GetRequest(), nullptr);
    EXPECT_EQ(stance->GetRequest()->endRule, 7);
    // (1, 0, 0) in ground order (z, x) = (0, 1): heading pi/2.
    EXPECT_NEAR(stance->GetRequest()->endValue, kPi / 2.0f, 1e-5f);
}

TEST_F(Planner, WallStepCruisesAtHalfTheDirectionsLength) {
    Place(0.0f, 0.0f);
    CServerSidePlan* current = walker.GetMotionHandle();
    CServerSidePlan* p = NewPlan(kPlanMovement);
    p->SetParam(kParamMotionId, 18);
    p->SetVectorParam(kParamBallFirst, Vector3(3.0f, 0.0f, 4.0f, 0.0f));
    ASSERT_TRUE(p->Prepare());
    SMotionRecord h = current->GetHandOverState();
    PlanMovement(p, current->track, h, current);
    ASSERT_NE(p->startRecord.first, nullptr);
    ASSERT_EQ(p->startRecord.first->GetStateKind(), 2);
    auto* s = static_cast<StepSequenceState*>(p->startRecord.first);
    EXPECT_NEAR(s->Steering().cruiseSpeed, 2.5f, 1e-4f);
}

TEST_F(Planner, ForwardRunnerReversingTurnsFirst) {
    Place(0.0f, 0.0f);
    // Run up the pitch until he plays a forward run.
    CServerSidePlan* run = NewPlan(kPlanMovement);
    run->SetVectorParam(kParamTarget, Vector3(0.0f, 0.0f, 60.0f, 1.0f));
    ASSERT_TRUE(run->Plan());
    run->Submit();
    Frames(90);
    CServerSidePlan* current = walker.GetMotionHandle();
    ASSERT_EQ(current, run);
    CServerSidePlan* back = NewPlan(kPlanMovement);
    back->SetVectorParam(kParamTarget, Vector3(0.0f, 0.0f, -20.0f, 1.0f));
    ASSERT_TRUE(back->Prepare());
    SMotionRecord h = current->GetHandOverState();
    PlanMovement(back, current->track, h, current);
    ASSERT_EQ(back->blend.count, 2);
    const CParamIdProposition* turn = back->blend.entries[0].request->GetCurrentProposition();
    EXPECT_EQ(turn->GetGroup(), kGroupMoveTurn);
}

// Watched frame by frame, a walker placed facing a point and sent off
// straight ahead never turns faster than the turn limit (a running clip sways his root a little each stride): the motions
// his planner started without a facing of their own start from the way he
// faces, not from the world's heading 0.
TEST_F(Planner, NewMotionsStartFromTheWayHeFaces) {
    struct Case {
        float faceX, faceZ;  // the point he is placed facing
        float toX, toZ;      // where he then runs
    };
    const Case cases[] = {{20.0f, 0.0f, 30.0f, 0.0f}, {-14.0f, -14.0f, -20.0f, -20.0f}, {0.0f, -20.0f, 0.0f, -30.0f}};
    const float limit = CMotionTrack::kTurnRate * gMotionSecondsPerFrame;
    for (const Case& c : cases) {
        CServerSidePlan* place = NewPlan(kPlanOneOffMotion);
        place->SetVectorParam(kParamPlacement, Vector3(0.0f, 0.0f, 0.0f, 1.0f));
        place->SetParam(kParamFacingMode, kFacePoint);
        place->SetVectorParam(kParamFacingPoint, Vector3(c.faceX, 0.0f, c.faceZ, 1.0f));
        ASSERT_TRUE(place->Plan());
        place->Submit();
        manager->Update();
        ASSERT_EQ(walker.GetMotionHandle(), place);
        CServerSidePlan* run = NewPlan(kPlanMovement);
        run->SetVectorParam(kParamTarget, Vector3(c.toX, 0.0f, c.toZ, 1.0f));
        ASSERT_TRUE(run->Plan());
        run->Submit();
        MotionVector before = walker.record.facing;
        before.Resolve();
        // Placed, he faces the point.
        EXPECT_NEAR(WrapAngle(before.angle - std::atan2(c.faceX, c.faceZ)), 0.0f, 0.05f) << c.faceX << " " << c.faceZ;
        float worst = 0.0f;
        int32_t worstFrame = -1;
        for (int32_t frame = 0; frame < 60; ++frame) {
            manager->Update();
            MotionVector after = walker.record.facing;
            after.Resolve();
            ASSERT_TRUE(after.HasPolar());
            const float turn = std::fabs(WrapAngle(after.angle - before.angle));
            if (turn > worst) worst = turn, worstFrame = frame;
            before = after;
        }
        EXPECT_LE(worst, limit) << "frame " << worstFrame << ", facing " << c.faceX << " " << c.faceZ << ", to "
                                << c.toX << " " << c.toZ;
    }
}

// A standing player asked to face about, or to run off behind him, is turned
// by the cross-fade into a motion his planner faced the new way: watched
// frame by frame, the fade turns him no faster than the turn limit (it took
// half a turn in five frames), and he ends facing the new way.
TEST_F(Planner, CrossFadesTurnNoFasterThanTheTurnLimit) {
    struct Case {
        float faceX, faceZ;  // the point he is placed facing
        float toX, toZ;      // the point he then faces, or runs to
        bool run;
    };
    const Case cases[] = {{20.0f, 0.0f, -20.0f, 0.0f, false},
                          {0.0f, 20.0f, 14.0f, -14.0f, false},
                          {-20.0f, 0.0f, 20.0f, 1.0f, true}};
    const float limit = CMotionTrack::kTurnRate * gMotionSecondsPerFrame;
    for (const Case& c : cases) {
        CServerSidePlan* place = NewPlan(kPlanOneOffMotion);
        place->SetVectorParam(kParamPlacement, Vector3(0.0f, 0.0f, 0.0f, 1.0f));
        place->SetParam(kParamFacingMode, kFacePoint);
        place->SetVectorParam(kParamFacingPoint, Vector3(c.faceX, 0.0f, c.faceZ, 1.0f));
        ASSERT_TRUE(place->Plan());
        place->Submit();
        for (int32_t frame = 0; frame < 30; ++frame) manager->Update();
        CServerSidePlan* next = NewPlan(c.run ? kPlanMovement : kPlanOneOffMotion);
        if (c.run) {
            next->SetVectorParam(kParamTarget, Vector3(c.toX, 0.0f, c.toZ, 1.0f));
        } else {
            next->SetParam(kParamFacingMode, kFacePoint);
            next->SetVectorParam(kParamFacingPoint, Vector3(c.toX, 0.0f, c.toZ, 1.0f));
        }
        ASSERT_TRUE(next->Plan());
        next->Submit();
        MotionVector before = walker.record.facing;
        before.Resolve();
        float worst = 0.0f;
        int32_t worstFrame = -1;
        for (int32_t frame = 0; frame < 90; ++frame) {
            manager->Update();
            MotionVector after = walker.record.facing;
            after.Resolve();
            ASSERT_TRUE(after.HasPolar());
            const float turn = std::fabs(WrapAngle(after.angle - before.angle));
            if (turn > worst) worst = turn, worstFrame = frame;
            before = after;
        }
        EXPECT_LE(worst, limit + 1e-4f) << "frame " << worstFrame << ", facing " << c.faceX << " " << c.faceZ
                                        << ", then " << c.toX << " " << c.toZ;
        if (!c.run) {
            EXPECT_NEAR(WrapAngle(before.angle - std::atan2(c.toX, c.toZ)), 0.0f, 0.2f) << c.toX << " " << c.toZ;
        }
    }
}

// A runner's motion record faces the way he runs, whichever way he set out
// from facing +z: the running clip is turned to his heading.
TEST_F(Planner, RunnerFacesTheWayHeRuns) {
    struct Case {
        float x, z;
    };
    const Case cases[] = {{20.0f, 0.0f}, {-20.0f, 0.0f}, {14.0f, 14.0f}, {0.0f, 20.0f}, {-5.0f, -20.0f}};
    for (const Case& c : cases) {
        Place(0.0f, 0.0f);
        CServerSidePlan* run = NewPlan(kPlanMovement);
        run->SetVectorParam(kParamTarget, Vector3(c.x, 0.0f, c.z, 1.0f));
        ASSERT_TRUE(run->Plan());
        run->Submit();
        Frames(100);
        ASSERT_EQ(walker.GetMotionHandle(), run);
        const float speed = std::sqrt(walker.velocity.x * walker.velocity.x + walker.velocity.z * walker.velocity.z);
        ASSERT_GT(speed, 2.0f) << c.x << " " << c.z;
        MotionVector facing = walker.record.facing;
        facing.Resolve();
        ASSERT_TRUE(facing.HasPolar());
        // Ground order (z, x): heading atan2(x, z).
        const float wanted = std::atan2(c.x - walker.position.x, c.z - walker.position.z);
        EXPECT_NEAR(WrapAngle(facing.angle - wanted), 0.0f, 0.25f) << c.x << " " << c.z;
        EXPECT_NEAR(facing.length, 1.0f, 1e-4f);
    }
}

// ---- Placement ----

TEST_F(Planner, PlacementOfAMovementBuildsNoRequest) {
    CServerSidePlan* p = NewPlan(kPlanMovement);
    p->SetVectorParam(kParamPlacement, Vector3(1.0f, 0.0f, 2.0f, 1.0f));
    ASSERT_TRUE(p->Prepare());
    EXPECT_EQ(PlanPlacement(p), 0);
    EXPECT_EQ(p->workRequests[0], nullptr);
    EXPECT_EQ(p->startRecord.first, nullptr);
}

// ---- Preparation ----

TEST_F(Planner, FirstPlanIsReadyOnlyAsAPlacement) {
    CServerSidePlan* move = NewPlan(kPlanMovement);
    move->SetVectorParam(kParamTarget, Vector3(1.0f, 0.0f, 2.0f, 1.0f));
    EXPECT_FALSE(move->Prepare());
    CServerSidePlan* place = NewPlan(kPlanOneOffMotion);
    place->SetVectorParam(kParamPlacement, Vector3(1.0f, 0.0f, 2.0f, 1.0f));
    EXPECT_TRUE(place->Prepare());
    EXPECT_EQ(place->GetState(), CServerSidePlan::kStateReady);
    EXPECT_EQ(place->placement, 1);
}

TEST_F(Planner, TargetWithoutTimeIsReadyAtOnce) {
    Place(0.0f, 0.0f);
    CServerSidePlan* p = NewPlan(kPlanMovement);
    p->SetVectorParam(kParamTarget, Vector3(10.0f, 0.0f, 5.0f, 1.0f));
    EXPECT_TRUE(p->Prepare());
    EXPECT_FLOAT_EQ(p->startTime, -1.0f);
    int32_t gait = 0;
    ASSERT_TRUE(p->GetParam(kParamGait, gait));
    EXPECT_EQ(gait, 4);  // absent becomes 4
}

TEST_F(Planner, StrikesAFewCentimetresApartAreTheSameRequest) {
    Place(0.0f, 0.0f);
    CServerSidePlan* current = walker.GetMotionHandle();
    current->SetParam(kParamActionKind, 2);
    current->SetParam(kParamPlanType, kPlanShot);
    current->SetVectorParam(kParamTarget, Vector3(10.0f, 0.0f, 5.0f, 1.0f));
    const struct {
        float dz;
        uint8_t same;
    } cases[] = {{0.3f, 1}, {0.4f, 0}};
    for (const auto& c : cases) {
        CServerSidePlan* p = NewPlan(kPlanShot);
        p->SetParam(kParamActionKind, 2);
        p->SetVectorParam(kParamTarget, Vector3(10.0f, 0.0f, 5.0f + c.dz, 1.0f));
        EXPECT_EQ(RunSameRequestTest(*p, current), c.same != 0) << c.dz;
        EXPECT_EQ(p->sameRequest, c.same);
    }
}

TEST_F(Planner, ProfilesAreSharedOutsideTheRefreshWindow) {
    Place(0.0f, 0.0f);
    CServerSidePlan* current = walker.GetMotionHandle();
    ASSERT_NE(current->profiles[0], nullptr);
    const struct {
        uint32_t profileFrame, frame;
        bool fresh;
    } cases[] = {{999, 1059, true}, {1000, 1059, false}, {999, 1061, false}};
    for (const auto& c : cases) {
        for (MotionProfile* prof : current->profiles) prof->frame = c.profileFrame;
        CServerSidePlan* p = NewPlan(kPlanMovement);
        RefreshProfilesAtSubmission(*p, *current, c.frame);
        EXPECT_EQ(p->profiles[0] != current->profiles[0], c.fresh) << c.frame;
        if (c.fresh) {
            EXPECT_EQ(p->profiles[0]->frame, c.frame);
        }
    }
}

TEST_F(Planner, AnOfficialsProfileHasTheFixedValues) {
    walker.player = false;
    Place(0.0f, 0.0f);
    const MotionProfile* p = walker.GetMotionHandle()->profile;
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->topSpeed, 8.0f);
    EXPECT_FLOAT_EQ(p->acceleration, 8.0f);
    EXPECT_FLOAT_EQ(p->deceleration, -8.0f);
    EXPECT_FLOAT_EQ(p->turnValue, 9.0f * 1.4f);
}

TEST_F(Planner, ChooseStampsTheFrameCounter) {
    Place(0.0f, 0.0f);
    Frames(5);
    CServerSidePlan* p = NewPlan(kPlanMovement);
    p->SetVectorParam(kParamTarget, Vector3(3.0f, 0.0f, 3.0f, 1.0f));
    ASSERT_TRUE(p->Plan());
    EXPECT_EQ(p->planningFrame, manager->GetFrameCounter());
}

// ---- Follow-ons ----

// A running signal goes on into its follow-on (the stand after it); a plan
// without a track cannot go on.
TEST_F(Planner, FollowOnStartsTheRunningEntrysFollowOn) {
    CServerSidePlan* loose = NewPlan(kPlanOneOffMotion);
    EXPECT_FALSE(FollowOn(*loose));
    Place(0.0f, 0.0f);
    CServerSidePlan* current = walker.GetMotionHandle();
    const int32_t group = FindMotionGroup("ACTION_REFEREE_SIGNAL");
    ASSERT_GE(group, 0);
    CSelectTemplate* signal = gMotionDatabase->GetEntry(group, 0);
    ASSERT_NE(signal, nullptr);
    ASSERT_GT(signal->GetFollowOnCount(), 0);
    auto* r = new CParamIdList;
    r->database = gMotionDatabase;
    r->selectedEntry = signal;
    CRootMotionState* state = CRootMotionState::Create();
    state->SetRestartRequest(r);
    state->SetProfile(current->profile);
    CMotionStateList list;
    list.AppendState(state);
    current->track->QueueState(list, 0, 0.0f);
    Frames(2);
    ASSERT_NE(current->track->GetSelection(), nullptr);
    ASSERT_EQ(current->track->GetSelection()->GetEntry(), signal);
    EXPECT_TRUE(FollowOn(*current));
    Frames(2);
    ASSERT_NE(current->track->GetSelection(), nullptr);
    EXPECT_EQ(current->track->GetSelection()->GetEntry(), signal->GetFollowOn(0));
}

// ---- Pushing the running step sequence on (slots 14 and 15) ----

// Each forced push starts the running sequence's next step (1) until the
// last, whose push ends the sequence (2): end marker 128, no current step,
// and the state finished, so that the walker is told his motion ended; then
// there is nothing to push (0). Any plan of the walker may push it.
TEST_F(Planner, PushingTheRunningSequenceEndsItAfterItsLastStep) {
    Place(0.0f, 0.0f);
    CServerSidePlan* run = NewPlan(kPlanMovement);
    run->SetVectorParam(kParamTarget, Vector3(0.0f, 0.0f, 60.0f, 1.0f));
    ASSERT_TRUE(run->Plan());
    run->Submit();
    Frames(30);
    ASSERT_EQ(walker.GetMotionHandle(), run);
    CMotionState* state = run->track->GetCurrent();
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->GetStateKind(), 2);
    auto* sequence = static_cast<StepSequenceState*>(state);
    const int32_t left = sequence->Steering().stepCount - sequence->Steering().currentStep;
    ASSERT_GE(left, 1);
    CServerSidePlan* asker = NewPlan(kPlanMovement);
    for (int32_t i = 1; i < left; ++i) EXPECT_EQ(asker->AdvanceSelection(1), 1) << i;
    EXPECT_EQ(sequence->endMarker, 0);
    EXPECT_EQ(asker->AdvanceSelection(1), 2);
    EXPECT_EQ(sequence->endMarker, StepSequenceState::kSequenceEnded);
    EXPECT_EQ(sequence->Steering().CurrentStep(), nullptr);
    EXPECT_TRUE(sequence->IsFinished());
    EXPECT_EQ(asker->AdvanceSelection(1), 0);
    const int32_t told = walker.motionEnded;
    Frames(1);
    // He is told, or the motion queued behind the sequence takes over.
    EXPECT_TRUE(walker.motionEnded > told || run->track->GetCurrent() != state);
}

// Slot 14 installs the contact callback of parameter 23 on the current
// track, pushed or not: 1 paired with the track of the character in 34, 2
// alone; other modes install nothing and answer false.
TEST_F(Planner, PushingForAContactInstallsTheContactModesCallback) {
    Place(0.0f, 0.0f);
    CServerSidePlan* current = walker.GetMotionHandle();
    const struct {
        int32_t mode;
        bool answer;
        void (*callback)(CParamIdList*, ISelectionTrack*);
    } cases[] = {
        {0, false, nullptr},
        {1, true, &CParamIdList::PairedContactCallback},
        {2, true, &CParamIdList::SingleContactCallback},
        {3, false, nullptr},
    };
    for (const auto& c : cases) {
        current->track->contactCallback = nullptr;
        current->track->pairedTrack = nullptr;
        CServerSidePlan* p = NewPlan(kPlanTackle);
        if (c.mode != 0) p->SetParam(kParamContactMode, c.mode);
        p->SetCharacterParam(kParamContactCharacter, &walker);
        EXPECT_EQ(p->AdvanceForContact(0), c.answer) << c.mode;
        EXPECT_EQ(current->track->contactCallback, c.callback) << c.mode;
        EXPECT_EQ(current->track->pairedTrack, c.mode == 1 ? current->track : nullptr) << c.mode;
    }
}

// ---- Walking ----

TEST_F(Planner, WalksToHisTargetWithinTopSpeed) {
    Place(0.0f, 0.0f);
    CServerSidePlan* p = NewPlan(kPlanMovement);
    p->SetFloatParam(kParamSpeedFactor, 0.6f);
    p->SetVectorParam(kParamTarget, Vector3(6.0f, 0.0f, 8.0f, 1.0f));
    ASSERT_TRUE(p->Plan());
    p->Submit();
    const float top = walker.speeds[0] + walker.speeds[1];
    float nearest = 1e9f, fastest = 0.0f, walked = 0.0f;
    for (int32_t i = 0; i < 60 * 8; ++i) {
        const Vector3 before = walker.position;
        manager->Update();
        walked += std::sqrt((walker.position.x - before.x) * (walker.position.x - before.x) +
                            (walker.position.z - before.z) * (walker.position.z - before.z));
        const float dx = walker.position.x - 6.0f, dz = walker.position.z - 8.0f;
        nearest = std::fmin(nearest, std::sqrt(dx * dx + dz * dz));
        fastest = std::fmax(fastest, std::sqrt(walker.velocity.x * walker.velocity.x +
                                               walker.velocity.z * walker.velocity.z));
    }
    EXPECT_LT(nearest, 1.0f);
    EXPECT_GT(fastest, 0.5f);
    EXPECT_LE(fastest, 1.03f * top);
    // The way he walked is counted for his team, nobody else's.
    EXPECT_GT(walked, 9.0f);
    EXPECT_NEAR(manager->GetDistanceMoved(0), walked, 0.01f * walked);
    EXPECT_EQ(manager->GetDistanceMoved(2), 0.0f);
}

// A player told to be at a point by a time, watched frame by frame: he never
// runs past the point, and one who gets there early pulls up and stands
// there until his time is up (the running motion could not go below its
// lowest speed, so he ran on past the point at that speed until the time,
// and on beyond it). The plan still ends at the time asked.
TEST_F(Planner, ATimedApproachStopsAtItsPointAndWaitsThere) {
    struct Case {
        float distance, seconds;
        bool fit;  // paced to the time (parameter 48), else as fast as he can
    };
    const Case cases[] = {{6.0f, 4.0f, false}, {3.0f, 4.0f, false}, {10.0f, 3.0f, false}, {6.0f, 4.0f, true}};
    constexpr float kPastTheSpot = 0.05f, kAtTheSpot = 0.1f;
    for (const Case& c : cases) {
        Place(0.0f, 0.0f);
        Frames(30);
        walker.motionEnded = 0;
        CServerSidePlan* p = NewPlan(kPlanMovement);
        p->SetVectorParam(kParamTarget, Vector3(0.0f, 0.0f, c.distance, 1.0f));
        p->SetFloatParam(kParamTime, c.seconds);
        if (c.fit) p->SetParam(kParamOneTime, 1);
        ASSERT_TRUE(p->Plan());
        p->Submit();
        const int32_t due = static_cast<int32_t>(c.seconds * 60.0f);
        float farthest = 0.0f;
        int32_t arrived = -1, endedAt = -1;
        for (int32_t frame = 1; frame <= due + 60; ++frame) {
            manager->Update();
            farthest = std::fmax(farthest, walker.position.z);
            if (arrived < 0 && walker.position.z > c.distance - kAtTheSpot) arrived = frame;
            if (endedAt < 0 && walker.motionEnded > 0) endedAt = frame;
            if (frame == due && !c.fit) {
                // Early, he stands at the point.
                ASSERT_GT(arrived, 0) << c.distance << " m in " << c.seconds << " s";
                EXPECT_LT(arrived, due) << c.distance << " m in " << c.seconds << " s";
                EXPECT_NEAR(walker.position.z, c.distance, kAtTheSpot) << c.distance << " m in " << c.seconds << " s";
                EXPECT_NEAR(walker.position.x, 0.0f, kAtTheSpot) << c.distance << " m in " << c.seconds << " s";
                EXPECT_LT(std::hypot(walker.velocity.x, walker.velocity.z), 0.01f) << c.distance << " m";
            }
        }
        EXPECT_LE(farthest, c.distance + kPastTheSpot) << c.distance << " m in " << c.seconds << " s, fit " << c.fit;
        if (!c.fit) {
            EXPECT_NEAR(endedAt, due, 2) << c.distance << " m in " << c.seconds << " s";
        }
    }
}

// ---- One-step actions and the reach check ----

// A request over a disc group, its first entry selected and nothing else.
CParamIdList* GroupRequest(const char* group) {
    auto* r = new CParamIdList;
    r->Setup(1, gMotionDatabase, 0, 1.0f);
    r->SetCurrentProposition(0);
    r->GetProposition(0)->Init(0, FindMotionGroup(group));
    r->SelectFromGroup(1);
    return r;
}

// The plan's current work record takes the request (and a reference) in
// place of the one preparation built.
void GiveWorkRequest(CServerSidePlan* p, CParamIdList* r) {
    r->AddReference();
    CParamIdList*& slot = p->workRequests[p->workIndex & 1];
    if (slot != nullptr) slot->Release();
    slot = r;
}

TEST_F(Planner, SetPieceStandsAreCheckedOverTheStandGroupWithoutCriteria) {
    Place(1.0f, 2.0f);
    CServerSidePlan* current = walker.GetMotionHandle();
    for (int32_t type : {9, 13}) {
        CServerSidePlan* p = NewPlan(type);
        p->SetParam(kParamMotionId, 4);  // would pick the keeper's stand
        ASSERT_TRUE(p->Prepare());
        SMotionRecord h = current->GetHandOverState();
        ASSERT_TRUE(ReachCheck(p, current->track, h)) << type;
        const CParamIdList* r = p->workRequests[p->workIndex & 1];
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetCurrentProposition()->GetGroup(), FindMotionGroup("ACTION_STAND")) << type;
        EXPECT_EQ(r->GetCurrentProposition()->GetCount(), 0) << type;
        EXPECT_NE(r->selectedEntry, nullptr) << type;
    }
    // A type without a reach builder is not reachable.
    CServerSidePlan* q = NewPlan(kPlanMovement);
    ASSERT_TRUE(q->Prepare());
    SMotionRecord h = current->GetHandOverState();
    EXPECT_FALSE(ReachCheck(q, current->track, h));
}

TEST_F(Planner, ASaveWithoutAnAngleRangeFailsTheSaveCheckButIsStillReachable) {
    Place(0.0f, 0.0f);
    CServerSidePlan* current = walker.GetMotionHandle();
    MotionArena arena(4096);
    const struct {
        float angleMin, angleMax;
        bool saved;
    } cases[] = {{0.4f, 0.4f, false}, {-0.6f, 0.6f, true}};
    for (const auto& c : cases) {
        SParamValueList* list = SParamValueList::Create(arena, 3, 0);
        list->entries[0] = {50, FloatWord(0.0f), FloatWord(c.angleMin), FloatWord(c.angleMax)};
        list->entries[1] = {29, FloatWord(1.0f), FloatWord(0.5f), FloatWord(1.5f)};
        list->entries[2] = {28, FloatWord(1.0f), FloatWord(0.5f), FloatWord(1.25f)};
        CSelectTemplateImpact save;
        save.paramList = list;
        save.contactOffset[0] = 0.0f, save.contactOffset[2] = 1.0f;
        CServerSidePlan* p = NewPlan(kPlanKeeperSave);
        p->SetVectorParam(kParamTarget, Vector3(0.8f, 0.5f, 2.0f, 1.0f));
        p->SetVectorParam(kParamBallOffset, Vector3(0.3f, 0.0f, 0.2f, 0.0f));
        // The disc's saves carry no angle range: reachable all the same.
        ASSERT_TRUE(p->Prepare());
        auto* r = new CParamIdList;
        r->selectedEntry = &save;
        r->latchedAngle = 3.0f;
        GiveWorkRequest(p, r);
        SMotionRecord h = current->GetHandOverState();
        EXPECT_EQ(KeeperSaveCheck(p, current->track, h), c.saved) << c.angleMin;
        r->latchedAngle = 3.0f;
        p->CurrentWorkValues() = {};
        EXPECT_TRUE(ReachCheck(p, current->track, h)) << c.angleMin;
        if (c.saved) {
            EXPECT_NE(r->latchedAngle, 3.0f);
            EXPECT_EQ(p->CurrentWorkValues().reachDistance, 0.0f);
        } else {
            // The contact rule: the reach of parameter 28's maximum.
            EXPECT_FLOAT_EQ(r->latchedAngle, 3.0f);
            EXPECT_NEAR(p->CurrentWorkValues().reachDistance, 1.25f * p->profile->bodyScale, 1e-5f);
        }
        // The entry goes with this scope: the plan must not hold it.
        p->workRequests[p->workIndex & 1] = nullptr;
        r->Release();
    }
}

TEST_F(Planner, ContactTimingFitsTheActionsRateWithinItsLimits) {
    Place(0.0f, 0.0f);
    CServerSidePlan* current = walker.GetMotionHandle();
    // Wanted rate -> the rate played (above 1.3 nothing is fitted).
    const struct {
        float wanted, played;
    } cases[] = {{1.1f, 1.1f}, {0.5f, 0.78f}, {2.0f, 1.0f}};
    for (const auto& c : cases) {
        CServerSidePlan* p = NewPlan(kPlanBallControl);
        p->SetVectorParam(kParamBallFirst, Vector3(0.0f, 0.1f, 1.0f, 1.0f));
        p->SetParam(kParamSteppedSpeed, 1);
        ASSERT_TRUE(p->Prepare());
        CParamIdList* r = GroupRequest("ACTION_PASS_GROUND");
        GiveWorkRequest(p, r);
        auto* entry = static_cast<CSelectTemplateImpact*>(r->selectedEntry);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->IsImpact(), 1);
        CRootMotionState* a = CRootMotionState::Create();
        r->StartNow(nullptr, a, CParamIdList::kFadeTimed);
        a->SetRequest(r);
        auto* started = static_cast<CSelectAnimImpact*>(r->startedSelection);
        ASSERT_NE(started, nullptr);
        MotionVector k = Resolved(started->contactVector);
        ASSERT_GT(k.length, 0.01f);
        // The target lies 2 m on along the contact vector: the approach is
        // (2 + K) long and leaves K / (2 + K) of the time to the action.
        r->latchedAngle = 0.0f;
        const float d = 2.0f, contact = entry->contactTime;
        const float left = contact * (d + k.length) / (k.length * c.wanted);
        p->SetFloatParam(kParamTime, left + current->endTime);
        const float q[4] = {d * k.y / k.length, 0.0f, d * k.x / k.length, 1.0f};
        SMotionRecord l;
        float t = 1.0f;
        EXPECT_TRUE(FitContactTiming(p, l, t, q, current, r, a)) << c.wanted;
        const auto* clip = static_cast<const CClipMotion*>(started->GetMotion());
        EXPECT_NEAR(clip->playbackRate, c.played, 2e-3f) << c.wanted;
        EXPECT_NEAR(started->timeToContact, contact / c.played, 2e-3f) << c.wanted;
        const int32_t moved = RoundToFrames(contact, 60.0f) - RoundToFrames(contact / c.played, 60.0f);
        EXPECT_NEAR(t, 1.0f + static_cast<float>(moved) / 60.0f, 1e-4f) << c.wanted;
        delete a;
    }
}

TEST_F(Planner, ActionsApproachStraightAlongAnArcOrActInPlace) {
    Place(0.0f, 0.0f);
    CServerSidePlan* current = walker.GetMotionHandle();
    const struct {
        bool arc;
        float distance;
        int32_t states;  // queued: an approach and the action, or the action
        uint8_t aim;     // the approach aims along an arc
    } cases[] = {{false, 5.0f, 2, 0}, {true, 5.0f, 2, 1}, {false, 0.3f, 1, 0}};
    for (const auto& c : cases) {
        CServerSidePlan* p = NewPlan(kPlanBallControl);
        p->SetVectorParam(kParamTarget, Vector3(0.0f, 0.0f, c.distance, 1.0f));
        p->SetVectorParam(kParamBallFirst, Vector3(0.0f, 0.1f, c.distance, 1.0f));
        ASSERT_TRUE(p->Prepare());
        CParamIdList* r = GroupRequest("ACTION_CONTROL_GROUND");
        ASSERT_NE(r->selectedEntry, nullptr);
        SetArcApproach(*r, c.arc);
        GiveWorkRequest(p, r);
        p->CurrentWorkValues().arcOffset[0] = 0.5f;
        p->CurrentWorkValues().arcAngle = 0.3f;
        current->ComputeHandOver(p->GetType());
        SMotionRecord h = current->GetHandOverState();
        ASSERT_EQ(PlanOneStepAction(p, current->track, h), 1) << c.arc << c.distance;
        ASSERT_EQ(p->startRecord.count, c.states) << c.arc << c.distance;
        const CMotionState* action = p->startRecord.last;
        EXPECT_EQ(action->GetStateKind(), 1);
        EXPECT_EQ(action->GetRequest(), r);
        EXPECT_NEAR(action->GetContactTarget()[2], c.distance, 1e-5f);
        if (c.states == 2) {
            ASSERT_EQ(p->startRecord.first->GetStateKind(), 2);
            EXPECT_EQ(static_cast<const StepSequenceState*>(p->startRecord.first)->aimFlag, c.aim);
        }
        p->ResetAll();
    }
}

TEST_F(Planner, ABallControlWalksUpToItsTargetAndActs) {
    Place(0.0f, 0.0f);
    Frames(2);
    CServerSidePlan* p = NewPlan(kPlanBallControl);
    p->SetVectorParam(kParamTarget, Vector3(0.0f, 0.0f, 3.0f, 1.0f));
    p->SetVectorParam(kParamBallFirst, Vector3(0.0f, 0.1f, 3.0f, 1.0f));
    ASSERT_TRUE(p->Plan());
    ASSERT_EQ(p->GetState(), CServerSidePlan::kStatePlanned);
    ASSERT_GE(p->startRecord.count, 1);
    EXPECT_EQ(p->startRecord.last->GetStateKind(), 1);
    p->Submit();
    Frames(60 * 4);
    EXPECT_NEAR(walker.position.z, 3.0f, 1.0f);
}


// The sample disc's dives carry their angle and reach ranges: a keeper at
// the -x end facing up the pitch turns his dive onto a ball beside him and
// leaves the save's quality on the plan, a clean save for a ball within the
// dive's reach, a stretched one for a ball beyond it.
TEST_F(Planner, ASampleDiscDiveTurnsTheKeeperOntoTheBallAndRatesTheSave) {
    Place(-45.0f, 0.0f);
    walker.record.facing = MotionVector::Polar(1.0f, kPi / 2);
    const struct {
        float x, z;  // the ball's offset from the keeper
        int32_t quality;
    } cases[] = {{0.5f, 2.0f, kSaveQualityClean},
                 {-0.5f, 2.0f, kSaveQualityClean},
                 {0.5f, -2.0f, kSaveQualityClean},  // the dive to his other side
                 {0.5f, 3.5f, kSaveQualityStretched}};
    for (const auto& c : cases) {
        CServerSidePlan* p = NewPlan(kPlanKeeperSave);
        p->SetVectorParam(kParamTarget, Vector3(-45.0f + c.x, 0.4f, c.z, 1.0f));
        p->SetVectorParam(kParamBallOffset, Vector3(c.x, 0.0f, c.z, 0.0f));
        ASSERT_TRUE(p->Prepare()) << c.z;
        const CParamIdList* r = p->workRequests[p->workIndex & 1];
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->GetCurrentProposition()->GetGroup(), FindMotionGroup("ACTION_KEEPER_PARRY"));
        ASSERT_TRUE(r->selectedEntry != nullptr && r->selectedEntry->IsImpact());
        int32_t quality = 0;
        EXPECT_TRUE(p->GetParam(kParamKeeperSave, quality)) << c.z;
        EXPECT_EQ(quality, c.quality) << c.x << " " << c.z;
        const auto* e = static_cast<const CSelectTemplateImpact*>(r->selectedEntry);
        const float side = r->selectedMirrored ? -e->contactOffset[0] : e->contactOffset[0];
        const float reached = r->latchedAngle + std::atan2(side, e->contactOffset[2]);
        if (c.quality == kSaveQualityClean) {
            // Turned so that the dive's contact points at the ball, and
            // played from where he stands.
            EXPECT_NEAR(WrapAngle(reached - std::atan2(c.x, c.z)), 0.0f, 1e-3f) << c.x << " " << c.z;
            const float* o = p->CurrentWorkValues().offsetVector;
            EXPECT_NEAR(o[0], -c.z, 1e-3f);
            EXPECT_NEAR(o[1], -c.x, 1e-3f);
        } else {
            // Beyond the reach he runs on to where the dive's longest reach
            // meets the ball.
            const float* o = p->CurrentWorkValues().offsetVector;
            EXPECT_LT(std::hypot(o[0] + c.z, o[1] + c.x), std::hypot(c.z, c.x)) << c.z;
        }
    }
}

// A keeper's save is ready only when the ball comes after his run to where
// the dive's reach meets it and the dive up to its contact (played at its
// fastest): from standing he speeds up at his profile's acceleration. Timed as a run at top speed from the first frame and
// without the dive's own time, a standing keeper got to shots far beyond
// his dive.
TEST_F(Planner, ASaveIsReadyOnlyWhenHisRunFromStandingAndHisDiveFitBeforeTheBall) {
    Place(-45.0f, 0.0f);
    walker.record.facing = MotionVector::Polar(1.0f, kPi / 2);
    for (const float aside : {2.0f, 4.5f, 6.0f}) {
        float earliest = -1.0f, clip = 0.0f, run = 0.0f, top = 0.0f, a = 0.0f;
        for (int32_t i = 1; i <= 250 && earliest < 0.0f; ++i) {
            const float t = 0.01f * float(i);
            // A plan a time asked, each released here (the fixture holds
            // only a few).
            CServerSidePlan* p = CreateServerSidePlan(&walker);
            p->AddReference();
            p->SetParam(kParamPlanType, kPlanKeeperSave);
            p->SetVectorParam(kParamTarget, Vector3(-44.5f, 0.4f, aside, 1.0f));
            p->SetVectorParam(kParamBallOffset, Vector3(0.5f, 0.0f, aside, 0.0f));
            p->SetFloatParam(kParamTime, t);
            if (!p->Prepare()) {
                p->Release();
                continue;
            }
            earliest = t;
            const CParamIdList* r = p->workRequests[p->workIndex & 1];
            ASSERT_TRUE(r != nullptr && r->selectedEntry != nullptr && r->selectedEntry->IsImpact()) << aside;
            clip = static_cast<const CSelectTemplateImpact*>(r->selectedEntry)->contactTime;
            const float* o = p->CurrentWorkValues().offsetVector;
            run = std::hypot(aside + o[0], 0.5f + o[1]);
            ASSERT_NE(p->profile, nullptr);
            top = p->profile->topSpeed;
            a = std::fabs(p->profile->acceleration);
            p->Release();
        }
        ASSERT_GT(earliest, 0.0f) << aside;
        ASSERT_GT(clip, 0.0f);
        const float dive = clip / kMostSaveRate;
        if (aside < 2.5f) {
            // Within the dive's reach: no run, only the dive.
            EXPECT_LT(run, 0.01f);
            EXPECT_NEAR(earliest, dive, 0.03f) << aside;
        } else {
            // A run from standing: speeding up all the way, or to top speed
            // and on at it; either way later than at top speed throughout.
            const float ramp = top * top / (2.0f * a);
            const float standing = run < ramp ? std::sqrt(2.0f * run / a) : run / top + top / (2.0f * a);
            EXPECT_NEAR(earliest, dive + standing, 0.05f) << aside;
            EXPECT_GT(earliest, dive + run / top + 0.1f) << aside;
        }
    }
}

}  // namespace planner_test
