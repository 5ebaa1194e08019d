#pragma once
// The planners' tests on the sample disc's motion database: one walker in
// the plan manager's table and the plans a test makes for him, released
// after it.
#include <gtest/gtest.h>

#include "anim/layer/AnimationLayer.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/PlanManager.h"
#include "anim/motion/ServerSidePlan.h"
#include "tests/anim/PlanWalker.h"
#include "tests/common/SampleDisc.h"

namespace test {

class PlannerFixture : public testing::Test {
protected:
    void SetUp() override {
        InitAnimationLayer(1.0f / 60.0f);
        SetMotionFrameRate(60, 1.0f / 60.0f);
        SampleDisc::Mount();
        LoadMotionDatabase();
        ASSERT_NE(gMotionDatabase, nullptr);
        manager = new MotionUnit::CPlanManager;
        if (MotionUnit::IPlanWorld* world = PlanWorld()) manager->SetWorld(world);
        MotionUnit::RegisterCharacter(&walker);
    }
    void TearDown() override {
        for (int32_t i = 0; i < heldCount; ++i) held[i]->Release();
        heldCount = 0;
        walker.SetMotionHandle(nullptr);
        delete manager;
        UnloadMotionDatabase();
        ShutdownAnimationLayer();
    }
    // The world the manager asks; none unless a test gives one.
    virtual MotionUnit::IPlanWorld* PlanWorld() { return nullptr; }

    MotionUnit::CServerSidePlan* NewPlan(int32_t type) {
        MotionUnit::CServerSidePlan* p = MotionUnit::CreateServerSidePlan(&walker);
        p->SetParam(MotionUnit::kParamPlanType, type);
        p->AddReference();
        held[heldCount++] = p;
        return p;
    }

    MotionUnit::CPlanManager* manager = nullptr;
    Walker walker;
    MotionUnit::CServerSidePlan* held[16] = {};
    int32_t heldCount = 0;
};

}  // namespace test
