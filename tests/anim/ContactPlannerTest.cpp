// The contact-action and keeper-handling planners on the sample disc's
// groups: what they queue in front of the action, and when not.
#include <gtest/gtest.h>

#include "anim/layer/AnimationLayer.h"
#include "anim/motion/AnimationRequest.h"
#include "anim/motion/ContactPlanner.h"
#include "anim/motion/KeeperPlanner.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/PlanManager.h"
#include "anim/motion/PlanQueries.h"
#include "anim/motion/SelectTemplate.h"
#include "anim/motion/ServerSidePlan.h"
#include "anim/motion/StepSequenceState.h"
#include "tests/anim/PlannerFixture.h"
#include "tests/common/SampleDisc.h"

using namespace MotionUnit;
using test::Walker;

namespace {

// The own area of a side defending the negative end: along -52.5 (goal
// line) .. -36 (edge towards halfway), across +-20.16.
class AreaWorld : public IPlanWorld {
public:
    Vector3 GetBallPosition() const override { return Vector3(0.0f, 0.0f, 0.0f, 1.0f); }
    float GetAiTime() const override { return 0.0f; }
    int32_t GetRandomInt(int32_t) override { return 0; }
    bool IsReceiver(const CPlanCharacter*) const override { return false; }
    const CPlanCharacter* GetReceiverWinner() const override { return nullptr; }
    void OnCharacterCollision(CPlanCharacter*, CPlanCharacter*) override {}
    bool GetOwnPenaltyArea(const CPlanCharacter*, float out[4]) const override {
        out[0] = -36.0f, out[1] = 20.16f, out[2] = -52.5f, out[3] = -20.16f;
        return true;
    }
};

class ContactPlanner : public test::PlannerFixture {
protected:
    MotionUnit::IPlanWorld* PlanWorld() override { return &world; }
    // The walker stands at (x, z) as his current plan.
    CServerSidePlan* Place(float x, float z, int32_t motion = -1) {
        CServerSidePlan* p = NewPlan(kPlanOneOffMotion);
        if (motion >= 0) p->SetParam(kParamMotionId, motion);
        p->SetVectorParam(kParamPlacement, Vector3(x, 0.0f, z, 1.0f));
        EXPECT_TRUE(p->Plan());
        p->Submit();
        manager->Update();
        EXPECT_EQ(walker.GetMotionHandle(), p);
        return p;
    }
    // Ready for choice, with the current plan's profile and hand-over point.
    CServerSidePlan* Prepared(int32_t type) {
        CServerSidePlan* p = NewPlan(type);
        CServerSidePlan* current = walker.GetMotionHandle();
        if (current != nullptr) current->ComputeHandOver(type);
        if (current != nullptr && current->profile != nullptr) {
            current->profile->AddReference();
            p->profile = current->profile;
        }
        return p;
    }
    static SMotionRecord Moving(const CServerSidePlan& current, float speed) {
        SMotionRecord h = current.GetHandOverState();
        h.velocity = MotionVector::Polar(speed, 0.0f);
        h.velocity.UpdateXY();
        return h;
    }

    AreaWorld world;
};

TEST_F(ContactPlanner, BlendedSpeedChangeOnlyForARunnerInModeOne) {
    const struct {
        float speed;
        int32_t mode;
        bool blended;
    } cases[] = {{0.9f, 1, false}, {3.0f, 1, true}, {3.0f, 0, false}};
    for (const auto& c : cases) {
        CServerSidePlan* current = Place(0.0f, 0.0f);
        CServerSidePlan* p = Prepared(kPlanOneOffMotion);
        SMotionRecord h = Moving(*current, c.speed);
        ASSERT_EQ(PlanContactAction(p, current, current->track, h, c.mode), 1) << c.speed;
        ASSERT_NE(p->startRecord.first, nullptr);
        EXPECT_EQ(p->startRecord.first->GetStateKind() == 2, c.blended) << c.speed << " mode " << c.mode;
        // The action comes last, a root-motion state.
        EXPECT_EQ(p->startRecord.last->GetStateKind(), 1);
        EXPECT_EQ(p->startRecord.count, c.blended ? 2 : 1);
    }
}

TEST_F(ContactPlanner, KeeperStepsBackInsideHisAreaBeforeAPass) {
    const struct {
        float x, z;
        bool step;
    } cases[] = {
        {-37.0f, 0.0f, true},    // 1 m inside the edge towards halfway
        {-30.0f, 0.0f, true},    // outside the area
        {-51.0f, 0.0f, false},   // by the goal line: not moved along the pitch
        {-45.0f, 19.5f, false},  // by the side: moved across only, no step
    };
    for (const auto& c : cases) {
        CServerSidePlan* current = Place(c.x, c.z, 4);
        CServerSidePlan* p = Prepared(kPlanPass);
        p->SetParam(kParamMotionId, 4);
        p->SetVectorParam(kParamBallSecond, Vector3(0.0f, 0.0f, -10.0f, 1.0f));
        SMotionRecord h = current->GetHandOverState();
        ASSERT_EQ(PlanContactAction(p, current, current->track, h, 0), 1) << c.x;
        ASSERT_NE(p->startRecord.last, nullptr);
        EXPECT_EQ(p->startRecord.count, c.step ? 2 : 1) << c.x << ", " << c.z;
        if (!c.step) continue;
        // He steps to the margin inside the edge: M = 1.1 x contact x scale + 2.
        MotionVector to;
        ASSERT_TRUE(p->startRecord.first->GetTargetPoint(to));
        const auto* entry = static_cast<const CSelectTemplateImpact*>(p->workRequests[0]->selectedEntry);
        MotionVector k = entry->contactVector;
        k.Resolve();
        const float margin = 1.1f * k.length * current->track->GetBodyScale() + 2.0f;
        EXPECT_NEAR(Resolved(to).y, -36.0f - margin, 1e-3f);
    }
}

TEST_F(ContactPlanner, LinesmanTurnsOnlyWhenHisSideChanges) {
    EXPECT_EQ(CurrentSideValue(nullptr), 2);
    walker.classId = 10;
    CServerSidePlan* current = Place(10.0f, 34.0f, 15);
    for (int32_t kind = 0; kind < 3; ++kind) {
        for (CMotionTrack* track : {static_cast<CMotionTrack*>(nullptr), current->track}) {
            CServerSidePlan* p = Prepared(kPlanLinesmanSignal);
            p->SetParam(kParamLinesmanSignal, kind);
            SMotionRecord h = current->GetHandOverState();
            ASSERT_EQ(PlanContactAction(p, current, track, h, 0), 1);
            const CParamIdList* r = p->workRequests[0];
            ASSERT_NE(r, nullptr);
            const bool same = CurrentSideValue(track) == EntrySideValue(r->selectedEntry, r->selectedMirrored != 0);
            EXPECT_EQ(p->startRecord.count, same ? 1 : 2) << kind;
            p->Release();
            --heldCount;
        }
    }
}

TEST(KeeperBraking, TimeToStopInWholeFrames) {
    const struct {
        float speed, limit, fps, expected;
    } cases[] = {
        {4.0f, -4.0f, 50.0f, 1.0f},
        {3.0f, 4.0f, 50.0f, 0.76f},  // 37.5 frames round to 38; the sign is not relied on
        {1.0f, -3.0f, 60.0f, 20.0f / 60.0f},
        {2.0f, 0.0f, 50.0f, 1e20f},  // a limit of 0 never stops
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(BrakingTime(c.speed, c.limit, c.fps), c.expected) << c.speed;
}

TEST_F(ContactPlanner, KeeperWaitsForHisContactTime) {
    const struct {
        float time, speed;
        int32_t count;
        int32_t firstKind;
    } cases[] = {
        {0.0f, 0.0f, 1, 1},  // at once
        {0.1f, 0.0f, 1, 1},  // asked before the throw's own time to its release: at once
        {1.5f, 0.0f, 2, 2},  // a timed wait first
        {3.0f, 4.0f, 3, 2},  // braking, then the wait
    };
    for (const auto& c : cases) {
        CServerSidePlan* current = Place(0.0f, -50.0f, 4);
        CServerSidePlan* p = Prepared(kPlanKeeperHandlingSecond);
        p->SetParam(kParamMotionId, 4);
        p->SetParam(kParamActionDetail, 1);  // a throw
        p->SetFloatParam(kParamTime, c.time);
        p->SetVectorParam(kParamBallOffset, Vector3(0.0f, 0.0f, -1.0f, 0.0f));
        SMotionRecord h = Moving(*current, c.speed);
        ASSERT_EQ(PlanKeeperHandling(p, current, current->track, h), 1) << c.time;
        // The disc's throw carries its time to the contact (parameter 49).
        float toContact = 0.0f, lo = 0.0f, hi = 0.0f;
        const CParamIdList* r = p->workRequests[p->workIndex & 1];
        ASSERT_TRUE(r != nullptr && EntryParam(r->selectedEntry, 49, toContact, lo, hi)) << c.time;
        EXPECT_GT(toContact, 0.1f);
        EXPECT_EQ(p->startRecord.count, c.count) << c.time;
        EXPECT_EQ(p->startRecord.first->GetStateKind(), c.firstKind) << c.time;
        EXPECT_EQ(p->startRecord.last->GetStateKind(), 1);
    }
}

}  // namespace
