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

}  // namespace
