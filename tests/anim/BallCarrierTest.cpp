/*
 * Checks that a held ball places itself from the card tree its holder is playing. The fixture
 * writes a pack in memory in which the holder's clip "carry" names the ball's clip "ball_carry"
 * and "plain" names none, then registers a hierarchy for the ball. One test runs whole frames:
 * place and evaluate the holder, update the ball, end the frame, read the position. The other
 * calls the card mirroring directly and compares weight and time. The cards play the fixture's
 * animations, so each test destroys its blend before TearDown frees them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/QuatAnimationCard.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "ball/BallPhysics.h"
#include "tests/anim/SkeletonFixture.h"
#include "tools/animtool/AnimWriter.h"

namespace {

// A still clip of `joints` joints whose joint 1 sits `x` metres along x; the
// holder's clip names the ball's clip.
animtool::PackAnimation Clip(const char* name, float x, const char* ball) {
    animtool::PackAnimation a;
    a.name = name;
    a.frames = 3;
    a.loop = true;
    a.rotationMask = 0x3u;
    a.translationMask = 0x3u;
    a.keys.resize(3);
    // Frames 0 and 2 get the same key below, so the pose does not change with the playback time.
    a.hasKey = {true, false, true};
    for (int f : {0, 2}) {
        a.keys[f].rotations = {0, 0};
        // Three floats for each of the two joints in the mask: joint 0 at the origin, joint 1 at
        // (x, 0, 0).
        a.keys[f].translations = {0.0f, 0.0f, 0.0f, x, 0.0f, 0.0f};
    }
    if (ball != nullptr) a.ballAnimation = ball;
    return a;
}

class BallCarrierTest : public testing::Test {
protected:
    void SetUp() override {
        test::SetUpSkeletonLayer();
        std::string error;
        ASSERT_TRUE(animtool::WritePack({{"BALL_SKEL", {Clip("ball_carry", 0.2f, nullptr)}},
                                         {"SKEL", {Clip("carry", 0.0f, "ball_carry"), Clip("plain", 0.0f, nullptr)}}},
                                        &packBytes, &error))
            << error;
        pack.SetBuffer(packBytes.data(), static_cast<uint32_t>(packBytes.size()));
        animtool::HirFile hir;
        animtool::HirJoint joint;
        joint.name = "ball";
        hir.joints.push_back(joint);
        ASSERT_TRUE(animtool::WriteHierarchy(hir, &hirBytes, &error)) << error;
        AddSkeletonHierarchy(hirBytes.data(), hirBytes.size(), BallPhysics::kSkeletonFile, false);
        holderAnimations = IAL0_Animation::AllocateArray(2);
        ASSERT_TRUE(AnimPack::LoadAnimationByName(pack, &holderAnimations[0], "carry"));
        ASSERT_TRUE(AnimPack::LoadAnimationByName(pack, &holderAnimations[1], "plain"));
    }
    void TearDown() override {
        IAL0_Animation::Free(holderAnimations);
        ReleaseAllHierarchies();
        ShutdownAnimationLayer();
    }
    std::vector<uint8_t> packBytes, hirBytes;
    AnimPack pack;
    IAL0_Animation* holderAnimations = nullptr;
    test::HandHierarchy holderHierarchy{{0, 0}, {{0, 0, 0}, {0, 0, 0}}};
};

TEST_F(BallCarrierTest, AHeldBallFollowsItsBallAnimationAtTheHoldersRoot) {
    BallPhysics ball;
    ASSERT_TRUE(ball.LoadResources(pack));
    IAL0_AnimatedSkeleton holder;
    holder.SetHierarchy(&holderHierarchy.h);
    AL0_QuatAnimationCard* carry = AL0_QuatAnimationCard::Create(&holderAnimations[0], 100.0f);
    AL0_QuatAnimationCard* plain = AL0_QuatAnimationCard::Create(&holderAnimations[1], 100.0f);
    auto* blend = new IAL0_BlendCard(0.5f);
    blend->childA = carry;
    blend->childB = plain;
    holder.SetCard(blend);
    ball.AttachToSkeleton(&holder, 10);
    EXPECT_EQ(ball.Skeleton()->attachedToJoint, 1);

    for (float x : {3.0f, 4.5f}) {
        IAL0_AnimatedSkeleton::BeginAnimationFrame();
        // The entity places its skeleton first (1/10000 m), then evaluates.
        holder.worldMatrix = Matrix44::RotY(0.0f);
        // For x = 3 the root stands at 30000 and the ball joint is expected at (3 + 0.2) x 10000 =
        // 32000; z = 50000 comes back as 5 m.
        holder.worldMatrix.SetRow(3, {x * 10000.0f, 0.0f, 50000.0f, 1.0f});
        holder.Evaluate(IAL0_AnimatedSkeleton::kWorldJoints, true);
        ball.UpdateHeld();
        // Read before the frame ends and in skeleton units, while the position below is read after
        // it and in metres.
        EXPECT_NEAR(ball.HeldJointTranslation().x, (x + 0.2f) * 10000.0f, 0.5f);
        IAL0_AnimatedSkeleton::EndAnimationFrame();
        // The ball clip holds the ball joint 0.2 m along x from the root;
        // only one leaf names a ball animation, so the blend is not mirrored.
        EXPECT_NEAR(ball.GetPosition().x, x + 0.2f, 1e-3f);
        EXPECT_NEAR(ball.GetPosition().z, 5.0f, 1e-3f);
        EXPECT_NEAR(ball.GetPosition().y, BallPhysics::kRadius, 1e-3f);
        ASSERT_NE(ball.Skeleton()->card, nullptr);
        EXPECT_EQ(ball.Skeleton()->card->GetType(), IAL0_FrameCard::kAnimationCard);
    }
    // The ball lets go while the blend still exists, and must keep no card, attachment or holder
    // from it.
    ball.DetachFromSkeleton();
    EXPECT_EQ(ball.Skeleton()->card, nullptr);
    EXPECT_EQ(ball.Skeleton()->attachment, nullptr);
    EXPECT_EQ(ball.HolderSkeleton(), nullptr);
    blend->Destroy();
}

TEST_F(BallCarrierTest, BlendsOfTwoBallLeavesMirrorIntoReusedCards) {
    BallPhysics ball;
    ASSERT_TRUE(ball.LoadResources(pack));
    auto* blend = new IAL0_BlendCard(0.25f);
    blend->childA = AL0_QuatAnimationCard::Create(&holderAnimations[0], 100.0f);
    blend->childB = AL0_QuatAnimationCard::Create(&holderAnimations[0], 100.0f);
    // 40 ms is short of the clip's length (two frame steps at 30 fps, about 66.7 ms), so the time
    // does not wrap and must reach the mirrored child unchanged.
    blend->childB->Advance(40.0f);
    IAL0_FrameCard* mirror = ball.MirrorHolderCards(blend);
    ASSERT_NE(mirror, nullptr);
    ASSERT_EQ(mirror->GetType(), IAL0_FrameCard::kBlendCard);
    auto* m = static_cast<IAL0_BlendCard*>(mirror);
    EXPECT_EQ(m->weight, 0.25f);
    EXPECT_NEAR(m->childB->time, 40.0f, 1e-3f);
    // Takes its two leaves with it. The mirrored tree is not destroyed here: its cards stay with
    // the ball.
    blend->Destroy();
}

}  // namespace
