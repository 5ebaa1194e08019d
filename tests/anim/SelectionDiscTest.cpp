#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/PoseProgram.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/QueryPlanRecord.h"
#include "anim/motion/RequestBuilders.h"
#include "tests/anim/SelectionFixture.h"
#include "tests/common/SampleDisc.h"
#include "core/ScratchPad.h"
#include "core/VuProgramManager.h"

using namespace MotionUnit;

namespace {

// No joint of a standing or turning player moves more than this between two
// 50 Hz frames, cross-fade included (skeleton units, 1/10000 m): 6 cm.
constexpr float kMaxJointStep = 600.0f;

class SelectionDiscTest : public testing::Test {
protected:
    void SetUp() override {
        gVu0SinglePrograms[0] = SkeletonVuProgram();
        gVu0ProgramChoice = -1;
        ScratchPad::m_uiCurrentAddress = ScratchPad::Start();
        test::SampleDisc::Mount();
        LoadMotionDatabase();
        ASSERT_NE(gMotionDatabase, nullptr);
        skeleton.SetHierarchy(gMotionSkeleton);
    }
    void TearDown() override {
        skeleton.SetCard(nullptr);
        UnloadMotionDatabase();
        ReleaseAllHierarchies();
    }
    // One frame as the track and the player's entity run it: the motion and
    // the selection advance, the card tree is evaluated. Returns the largest
    // joint move since the last frame.
    float Frame(CSelectAnim* s) {
        s->elapsedTime += kDt;
        s->GetMotion()->Update(kDt);
        s->Update(kDt);
        skeleton.SetCard(s->GetCard());
        IAL0_AnimatedSkeleton::BeginAnimationFrame();
        skeleton.Evaluate(IAL0_AnimatedSkeleton::kWorldJoints, true);
        float worst = 0.0f;
        // The pose about the root: the root's own travel is the motion's, not
        // a jump of the pose.
        const Matrix44& root = skeleton.CurrentBuffer()[0];
        for (int j = 1; j < skeleton.jointCount; ++j) {
            const Matrix44& m = skeleton.CurrentBuffer()[j];
            const float p[3] = {m.m[3][0] - root.m[3][0], m.m[3][1] - root.m[3][1], m.m[3][2] - root.m[3][2]};
            if (havePrevious) {
                const float dx = p[0] - previous[j][0], dy = p[1] - previous[j][1], dz = p[2] - previous[j][2];
                worst = std::fmax(worst, std::sqrt(dx * dx + dy * dy + dz * dz));
            }
            previous[j][0] = p[0], previous[j][1] = p[1], previous[j][2] = p[2];
        }
        havePrevious = true;
        IAL0_AnimatedSkeleton::EndAnimationFrame();
        return worst;
    }

    static constexpr float kDt = 0.02f;
    test::MotionUnitUp up;
    test::PlainTrack track;
    IAL0_AnimatedSkeleton skeleton;
    float previous[32][3] = {};
    bool havePrevious = false;
};

// A stand for ten frames, then a standing quarter turn started with the
// given fade; the largest joint move of the first turning frame and of the
// whole run.
struct TurnRun {
    const char* name = "";
    float first = 0.0f;
    float worst = 0.0f;
    int blended = 0;
};

TEST_F(SelectionDiscTest, AStandThenATurnCrossFadeSmoothlyOnThePlayerSkeleton) {
    const int32_t stand = FindMotionGroup("ACTION_STAND");
    const int32_t turn = FindMotionGroup("ACTION_MOVE_TURN");
    ASSERT_GT(gMotionDatabase->GetEntryCount(stand), 0);
    ASSERT_GT(gMotionDatabase->GetEntryCount(turn), 0);

    auto play = [&](int32_t fadeMode) {
        TurnRun run;
        havePrevious = false;
        auto* request = new CParamIdList;
        request->AddReference();
        request->Setup(1, gMotionDatabase, 0, 1.0f);
        request->GetCurrentProposition()->Init(0, stand);
        EXPECT_EQ(request->SelectFromGroup(1), 1);
        request->fadeMode = CParamIdList::kFadeNone;
        EXPECT_EQ(request->StartSelected(&track, nullptr), 1);
        CSelectAnim* running = request->startedSelection;
        request->startedSelection = nullptr;
        for (int i = 0; i < 10; ++i) run.worst = std::fmax(run.worst, Frame(running));

        // Parameter 8 the turn, within its range; parameter 5 the exit speed.
        CParamIdProposition* p = request->GetCurrentProposition();
        p->Init(2, turn);
        p->SetValueCriterion(0, 8, 0, 2, 1.5708f);
        p->SetValueCriterion(1, 5, 0, 0, 1.0f);
        p->ComputeTargets();
        EXPECT_EQ(request->SelectFromGroup(1), 1);
        request->fadeMode = fadeMode;
        EXPECT_EQ(request->StartSelected(&track, running), 1);
        run.name = request->selectedEntry->motionTemplate->name;
        CSelectAnim* pending = request->startedSelection;
        request->startedSelection = nullptr;
        running = LinkPendingSelection(pending, running);
        float lastWeight = 2.0f;
        for (int i = 0; i < 30; ++i) {
            const float step = Frame(running);
            if (i == 0) run.first = step;
            run.worst = std::fmax(run.worst, step);
            if (skeleton.card->GetType() == IAL0_FrameCard::kBlendCard) {
                const float w = static_cast<IAL0_BlendCard*>(skeleton.card)->weight;
                EXPECT_LT(w, lastWeight);  // the old tree fades out
                lastWeight = w;
                ++run.blended;
            }
        }
        EXPECT_EQ(running->fade.previous, nullptr);  // the stand is gone
        CSelectAnim::Release(running);
        request->Release();
        return run;
    };

    const TurnRun cut = play(CParamIdList::kFadeNone);
    const TurnRun faded = play(CParamIdList::kFadeTimed);
    // The turn group holds the keeper's and the linesman's quarter turns as
    // well, with the same turn range: any of them answers a 90-degree turn.
    bool quarterTurn = false;
    for (const char* name : {"tnL090Turn", "tnR090Turn", "tnKpL090Turn", "tnKpR090Turn", "tnOfL090Turn", "tnOfR090Turn"})
        quarterTurn = quarterTurn || std::strcmp(faded.name, name) == 0;
    EXPECT_TRUE(quarterTurn) << faded.name;
    EXPECT_EQ(cut.blended, 0);
    EXPECT_GE(faded.blended, 3);
    std::printf("stand to %s: largest joint move between frames %.1f (bound %.0f); first frame %.1f faded, %.1f cut\n",
                faded.name, faded.worst, kMaxJointStep, faded.first, cut.first);
    EXPECT_LT(faded.worst, kMaxJointStep);
    EXPECT_LT(faded.first, cut.first);  // the cross-fade softens the change of motion
}


// A move that keeps facing the ball or a point picks, from the disc's
// defensive groups, the entry that travels the way the target lies relative
// to that facing (forward, side-step left or right, back-pedal), whichever
// way the body faces as it sets off; the entry's own travel direction is the
// one the body keeps to, so that the body stays on what it faces.
TEST_F(SelectionDiscTest, AFacingMovePicksItsEntryByTheTravelRelativeToTheFacing) {
    MotionProfile* profile = MotionProfile::Create();
    profile->AddReference();
    profile->bodyScale = 1.0f;
    profile->topSpeed = 6.0f;
    constexpr float kPi = 3.14159265f;
    const struct {
        float relative;  // the target's heading less the facing's
        float facing;    // the heading of what he faces
        int32_t mode;    // 2 the ball, 1 a point
        int32_t gait;
    } cases[] = {
        {0.0f, 0.7f, 2, 1},      {kPi / 2, 0.7f, 2, 1},  {-kPi / 2, 0.7f, 2, 1}, {kPi, 0.7f, 2, 1},
        {kPi / 2, -2.0f, 1, 1},  {-kPi / 2, 2.5f, 1, 4}, {kPi, -2.0f, 1, 4},     {0.3f, 2.5f, 2, 4},
        {-2.8f, 0.7f, 2, 1},     {1.3f, -2.0f, 1, 4},
    };
    auto point = [](float heading, float distance, float out[3]) {
        out[0] = distance * std::sin(heading), out[1] = 0.0f, out[2] = distance * std::cos(heading);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "relative " << c.relative << ", facing " << c.facing << ", mode "
                                        << c.mode << ", gait " << c.gait);
        CQueryPlanRecord plan;
        plan.profile = profile;
        plan.groups = gMotionDatabase;
        plan.SetInt(0, 5), plan.SetInt(22, c.gait), plan.SetInt(5, c.mode);
        float at[3];
        point(c.facing + c.relative, 5.0f, at);
        plan.SetVector(25, at[0], at[1], at[2]);
        point(c.facing, 20.0f, at);
        if (c.mode == 2) {
            plan.hasBall = true;
            plan.ball[0] = at[0], plan.ball[1] = 0.11f, plan.ball[2] = at[2], plan.ball[3] = 1.0f;
        } else {
            plan.SetVector(32, at[0], at[1], at[2]);
        }
        // Standing still, his body turned well away from what he faces.
        SMotionRecord h;
        h.position = MotionVector::Cartesian(0.0f, 0.0f);
        h.velocity = MotionVector::Cartesian(0.0f, 0.0f);
        h.facing = MotionVector::Polar(1.0f, c.facing + 2.0f);
        h.facing.UpdateXY();
        CParamIdList* r = BuildMovementRequest(plan, h, kMoveDynamic);
        ASSERT_NE(r, nullptr);
        r->AddReference();
        const int32_t group = r->GetProposition(0)->GetGroup();
        EXPECT_EQ(group, FindMotionGroup(c.gait >= 3 ? "ACTION_MOVE_DYN_DEFENCE_FAST" : "ACTION_MOVE_DYN_DEFENCE_SLOW"));
        r->RefreshTargets();
        r->SelectFromGroup(1);
        ASSERT_NE(r->selectedEntry, nullptr);
        const float sign = r->selectedMirrored ? -1.0f : 1.0f;
        const SParamValue* travel = r->selectedEntry->paramList ? r->selectedEntry->paramList->Find(66) : nullptr;
        ASSERT_NE(travel, nullptr);
        auto off = [&](float a) { return std::fabs(std::remainder(a - c.relative, 2.0f * kPi)); };
        const char* name = r->selectedEntry->motionTemplate->name;
        // Within the gaps between the entries' ranges at worst.
        EXPECT_LT(off(sign * WordFloat(travel->value)), 0.8f) << name << (r->selectedMirrored ? " mirrored" : "");
        EXPECT_LT(off(sign * r->selectedEntry->motionTemplate->endDirection), 0.8f) << name;
        r->Release();
    }
    MotionProfile::Release(profile);
}

}  // namespace
