#include <gtest/gtest.h>

#include "anim/layer/FrameEvents.h"
#include "anim/motion/PlanManager.h"
#include "camera/camera/CameraGraphics.h"
#include "core/EventManager.h"
#include "render/ClothMesh.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "scene/AiAnimEntity.h"
#include "scene/HeldModelEntity.h"

namespace held_model_entity_test {

// The swap event's hand value: joint 18 when nonzero, else 12; a mirrored
// animation swaps into the other hand.
TEST(HeldModelEntityTest, SwapEventTakesTheMirroredHand) {
    AiAnimEntity linesman(nullptr);
    HeldModelEntity flag(0, &linesman, 3);
    struct Case {
        int32_t hand;
        bool mirrored;
        int32_t joint;
    };
    for (const Case& c : {Case{1, false, 18}, Case{1, true, 12}, Case{0, false, 12}, Case{0, true, 18},
                          Case{5, false, 18}}) {
        flag.SwapHands(c.hand, c.mirrored);
        EXPECT_EQ(flag.GetHandJoint(), c.joint) << c.hand << " " << c.mirrored;
    }
    // Through the handler: a merge notice (no skeleton) or a state other
    // than the final dispatch changes nothing.
    IAL0_EventStruct event;
    const uint8_t one[4] = {1, 0, 0, 0};
    event.SetPayload(one, 4);
    flag.SwapHands(0, false);
    HeldModelEntity::SwapHandsHandler(nullptr, nullptr, event, &flag);
    EXPECT_EQ(flag.GetHandJoint(), 12);
}

// The motion unit's hand value runs the other way: 0 is joint 18, 1 joint
// 12; another value or another holder changes nothing.
TEST(HeldModelEntityTest, MotionUnitHandValues) {
    AiAnimEntity linesman(nullptr), other(nullptr);
    HeldModelEntity flag(1, &linesman, 0);
    auto emit = [](int32_t value, AiAnimEntity* entity) {
        EventManager::ms_instance.Emit(MotionUnit::SMotionUnitEvent{value, entity});
    };
    emit(1, &linesman);
    EXPECT_EQ(flag.GetHandJoint(), 12);
    emit(0, &other);
    EXPECT_EQ(flag.GetHandJoint(), 12);
    emit(7, &linesman);
    EXPECT_EQ(flag.GetHandJoint(), 12);
    emit(0, &linesman);
    EXPECT_EQ(flag.GetHandJoint(), 18);
}

// A replay shows the hand of the nearer recorded frame.
TEST(HeldModelEntityTest, ReplayShowsTheRecordedHand) {
    AiAnimEntity linesman(nullptr);
    HeldModelEntity flag(0, &linesman, 0);
    uint32_t first[4] = {}, second[4] = {};
    flag.SwapHands(0, false);
    flag.RecordState(first);
    flag.SwapHands(1, false);
    flag.RecordState(second);
    EXPECT_EQ(first[0], 12u);
    EXPECT_EQ(second[0], 18u);
    flag.PlaybackState(first, second, 0.25f, 0.02f);
    EXPECT_EQ(flag.GetHandJoint(), 12);
    flag.PlaybackState(first, second, 0.75f, 0.02f);
    EXPECT_EQ(flag.GetHandJoint(), 18);
    // A record that names no hand leaves the hand as it is.
    const uint32_t junk[4] = {99, 0, 0, 0};
    flag.PlaybackState(junk, junk, 0.5f, 0.02f);
    EXPECT_EQ(flag.GetHandJoint(), 18);
}

// A held model without a holder has no cloth and is never seen; a holder
// that is hidden shows none.
TEST(HeldModelEntityTest, NoHolderNeverSeen) {
    const int32_t cloths = ClothCount();
    HeldModelEntity stray(0, nullptr, 0);
    EXPECT_EQ(stray.GetCloth(), nullptr);
    EXPECT_EQ(ClothCount(), cloths);
    stray.Update();
    CameraGraphics camera;
    ViewPort viewport{&View::m_instance};
    EXPECT_EQ(stray.CullTest(viewport, camera), ZelEntity::kCulled);

    AiAnimEntity linesman(nullptr);
    linesman.Hide();
    HeldModelEntity flag(1, &linesman, 2);
    ASSERT_NE(flag.GetCloth(), nullptr);
    flag.Update();
    EXPECT_FALSE(flag.GetCloth()->enabled);
    EXPECT_EQ(flag.CullTest(viewport, camera), ZelEntity::kCulled);
}

}  // namespace held_model_entity_test
