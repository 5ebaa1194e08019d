/*
 * Drives server-side plans through the plan manager and watches what reaches the character. Figure
 * receives the client callbacks and counts them, MakePlan creates a typed plan for it, and manager
 * updates of 1/60 s move time on. The figure is registered before a plan is submitted, and
 * unregistering it drops the plans still running. The parameter test needs no manager, since it
 * never submits its plan.
 */
#include <gtest/gtest.h>

#include "anim/MotionUnit.h"

namespace {

class Figure : public MotionUnit::Client {
public:
    void OnPlaced(const Vector3& position, const Vector3& facing) override {
        placed = position;
        faced = facing;
        ++placements;
    }
    void OnMotionFinished() override { ++ended; }
    Vector3 placed, faced;
    int placements = 0;
    int ended = 0;
};

// The caller holds no counted reference yet: whoever keeps the plan past its end pairs one
// AddReference with one Release.
MotionUnit::CServerSidePlan* MakePlan(Figure& figure, int32_t type) {
    MotionUnit::CServerSidePlan* plan = MotionUnit::CreateServerSidePlan(&figure);
    plan->SetParam(MotionUnit::kParamPlanType, float(type));
    return plan;
}

TEST(MotionUnit, ParametersKeepTheirPresenceBits) {
    Figure figure;
    MotionUnit::CServerSidePlan* plan = MakePlan(figure, MotionUnit::kPlanMovement);
    float value = -1.0f;
    EXPECT_FALSE(plan->GetParam(MotionUnit::kParamOutOfPosition, value));
    EXPECT_EQ(plan->QueryValue(MotionUnit::kParamOutOfPosition, value), 0);
    // Zero is stored as a present value, so presence has to be kept apart from the value itself.
    plan->SetParam(MotionUnit::kParamSpeed, 0.0f);
    EXPECT_TRUE(plan->GetParam(MotionUnit::kParamSpeed, value));
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(plan->GetType(), MotionUnit::kPlanMovement);
    plan->SetParam(MotionUnit::kParamCount, 1.0f);  // out of range: ignored
    EXPECT_FALSE(plan->HasParam(MotionUnit::kParamCount));
    EXPECT_FALSE(plan->HasFacing());
    plan->AddReference();
    plan->Release();  // the last reference deletes it
}

TEST(MotionUnit, OneOffMotionsEndByThemselvesAndPlacementsMoveAtOnce) {
    MotionUnit::CPlanManager manager;
    Figure figure;
    MotionUnit::RegisterCharacter(&figure);
    EXPECT_TRUE(manager.IsRegistered(&figure));
    struct Case {
        int32_t type;
        bool ends;
    };
    const Case cases[] = {{MotionUnit::kPlanOneOffMotion, true},   {MotionUnit::kPlanSingleMotion15, true},
                          {MotionUnit::kPlanSingleMotion20, true}, {MotionUnit::kPlanSingleMotion23, true},
                          {MotionUnit::kPlanRefereeSignal, true},  {MotionUnit::kPlanLinesmanSignal, true},
                          {MotionUnit::kPlanMovement, false},      {MotionUnit::kPlanUserMovement, false}};
    for (const Case& c : cases) {
        figure.ended = 0;
        MotionUnit::CServerSidePlan* plan = MakePlan(figure, c.type);
        // Keeps the plan alive past its end, because IsFinished is still asked after the updates.
        plan->AddReference();  // the character's handle
        EXPECT_TRUE(plan->Submit(0.0f));
        EXPECT_EQ(plan->GetSpeed(), 0.0f);
        // 29 updates make 0.483 s and 31 make 0.517 s, so the end must fall about half a second
        // after Submit; the gap absorbs rounding in the summed times.
        for (int frame = 0; frame < 29; ++frame) manager.Update(1.0f / 60.0f);
        EXPECT_EQ(figure.ended, 0) << c.type;
        for (int frame = 0; frame < 2; ++frame) manager.Update(1.0f / 60.0f);
        EXPECT_EQ(figure.ended, c.ends ? 1 : 0) << c.type;
        EXPECT_EQ(plan->IsFinished(), c.ends) << c.type;
        plan->Release();
    }
    EXPECT_EQ(manager.GetPlanCount(), 2);  // the two movements run on
    MotionUnit::CServerSidePlan* placement = MakePlan(figure, MotionUnit::kPlanOneOffMotion);
    placement->SetPosition(Vector3(3.0f, 0.0f, -2.0f, 1.0f));
    placement->SetFacing(Vector3(0.0f, 0.0f, 1.0f));
    placement->Submit(0.0f);
    // No Update has run since Submit, so the position is delivered inside it. The count is never
    // reset, so 1 also shows that the eight plans without a position placed nothing.
    EXPECT_EQ(figure.placements, 1);
    EXPECT_EQ(figure.placed.x, 3.0f);
    EXPECT_EQ(figure.faced.z, 1.0f);
    MotionUnit::UnregisterCharacter(&figure);  // cancels its plans too
    EXPECT_FALSE(manager.IsRegistered(&figure));
    EXPECT_EQ(manager.GetPlanCount(), 0);
}

}  // namespace
