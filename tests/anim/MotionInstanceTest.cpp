/*
 * Builds motions from hand-made templates, drives them through a track's wanted speed or a
 * directly set phase or weight, and checks the phase, turn, duration and animation card that come
 * out. A motion reads its track when updated, so the tests set the speed first, call Update, and
 * only then read the weight or take the card. Motions and their cards live in pools, so each test
 * deletes its motions before the pools are torn down. The last test runs the same path with real
 * animations and feeds the resulting cards to a skeleton.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/QuatAnimationCard.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionTrack.h"
#include "core/ScratchPad.h"
#include "tests/anim/MotionFixture.h"
#include "tests/anim/SkeletonFixture.h"
#include "tests/common/SampleDisc.h"

using namespace MotionUnit;

namespace {

class MotionInstanceTest : public testing::Test {
protected:
    // Declared first so that the pools exist before the track and outlive it. The pools go when
    // this is destroyed, after the test body has ended.
    test::MotionUnitUp up;
    CMotionTrack track;
};

// The motion keeps the phase exactly as set; only the card's time depends on looping. With a 2 s
// clip, phase 1.3 gives 1.3 * 2000 = 2600 ms when it plays once, but 0.3 * 2000 = 600 ms when it
// loops. A looped phase of exactly 2.0 lands on the start, not the end.
TEST_F(MotionInstanceTest, ClipPhaseSetsTheCardByLooping) {
    test::ClipSet once({2.0f}, false);
    test::ClipSet looped({2.0f}, true);
    struct Case {
        CClipTemplate* clip;
        float phase, cardMs;
    };
    for (const Case& c : {Case{once.clips[0], 1.3f, 2600.0f}, Case{looped.clips[0], 1.3f, 600.0f},
                          Case{once.clips[0], 0.25f, 500.0f}, Case{looped.clips[0], 2.0f, 0.0f}}) {
        auto* motion = static_cast<CClipMotion*>(c.clip->CreateInstance(nullptr, &track, false));
        motion->SetPhase(c.phase);
        EXPECT_NEAR(motion->GetCard()->time, c.cardMs, 1e-3f) << c.phase;
        EXPECT_EQ(motion->GetPhase(), c.phase);
        delete motion;
    }
}

TEST_F(MotionInstanceTest, MirroredClipNegatesItsTurnAndValueB) {
    test::ClipSet clips({1.0f});
    CClipTemplate* clip = clips.clips[0];
    clip->SetFacingTurn(0.4f);
    clip->SetValues(3.0f, 0.25f);
    // Scales value A only: 3.0 * 1.1 = 3.3, with its sign kept under mirroring, while value B only
    // changes sign.
    track.bodyScale = 1.1f;
    CMotion* plain = clip->CreateInstance(nullptr, &track, false);
    CMotion* mirrored = clip->CreateInstance(nullptr, &track, true);
    plain->SetTrack(&track);
    mirrored->SetTrack(&track);
    EXPECT_FLOAT_EQ(plain->GetTurn(), 0.4f);
    EXPECT_FLOAT_EQ(mirrored->GetTurn(), -0.4f);
    EXPECT_FLOAT_EQ(mirrored->GetMirroredValueB(), -0.25f);
    EXPECT_FLOAT_EQ(mirrored->GetScaledValueA(), 3.3f);
    EXPECT_EQ(static_cast<CClipMotion*>(mirrored)->GetClipCard()->mirrored, 1);
    // The call returns the card it turned, so the caller can go straight on with it.
    EXPECT_EQ(mirrored->SetCardYawOffset(0.5f), mirrored->GetCard());
    EXPECT_EQ(static_cast<CClipMotion*>(mirrored)->GetClipCard()->yawOffset, 0.5f);
    delete plain;
    delete mirrored;
}

TEST_F(MotionInstanceTest, SpeedSetBlendsInsideAndPlaysOneMemberOutside) {
    test::ClipSet clips({1.0f, 1.5f});
    // Speed is stride over duration: 2.0 / 1.0 = 2 and 6.0 / 1.5 = 4.
    CSpeedSetTemplate* set = clips.SpeedSet({2.0f, 6.0f});  // 2 and 4 m/s
    test::KindState state;
    track.wantedSpeed = 3.0f;
    auto* motion = static_cast<CSpeedSetMotion*>(set->CreateInstance(&state, &track, false));
    motion->SetTrack(&track);
    motion->Update(0.02f);
    ASSERT_EQ(motion->GetSegment(), 0);
    // Strides and durations are mixed separately, so the weight is not the midpoint for 3 m/s: (2
    // + 4w) / (1 + 0.5w) = 3 gives w = 0.4, a stride of 3.6 and a duration of 1.2 s.
    const float w = motion->GetWeight();
    EXPECT_GT(w, 0.0f);
    EXPECT_LT(w, 1.0f);
    // The blended cycle runs at 3 m/s: stride over duration.
    const float d = (1.0f - w) * 1.0f + w * 1.5f;
    EXPECT_NEAR(((1.0f - w) * 2.0f + w * 6.0f) / d, 3.0f, 1e-5f);
    EXPECT_NEAR(motion->GetMotionDuration(), d, 1e-6f);
    EXPECT_NEAR(motion->GetPhase(), 0.02f / d, 1e-6f);
    IAL0_FrameCard* card = motion->AcquireCard();
    ASSERT_EQ(card->GetType(), IAL0_FrameCard::kBlendCard);
    auto* blend = static_cast<IAL0_BlendCard*>(card);
    EXPECT_EQ(blend->childA, motion->GetMember(0)->GetCard());
    EXPECT_EQ(blend->childB, motion->GetMember(1)->GetCard());
    EXPECT_EQ(blend->weight, w);
    // Both members follow the one phase.
    EXPECT_NEAR(motion->GetMember(0)->GetPhase(), motion->GetPhase(), 1e-7f);
    EXPECT_NEAR(motion->GetMember(1)->GetPhase(), motion->GetPhase(), 1e-7f);

    // Above the fastest member's 4 m/s the last member plays alone, sped up to 5 / 6 cycles a
    // second. The reported duration stays at the clip's own 1.5 s.
    track.wantedSpeed = 5.0f;
    const float before = motion->GetPhase();
    motion->Update(0.02f);
    EXPECT_EQ(motion->GetSegment(), 1);
    EXPECT_NEAR(motion->GetPhase() - before, 0.02f * 5.0f / 6.0f, 1e-6f);
    EXPECT_EQ(motion->SetCardYawOffset(0.8f), motion->GetMember(1)->GetCard());
    EXPECT_EQ(motion->GetMember(1)->GetClipCard()->yawOffset, 0.8f);
    EXPECT_EQ(motion->GetMotionDuration(), 1.5f);
    // The blend card is made once and kept; only it is turned, not the
    // member that was turned while it played alone.
    track.wantedSpeed = 3.0f;
    motion->Update(0.02f);
    EXPECT_EQ(motion->SetCardYawOffset(0.8f), card);
    EXPECT_EQ(blend->yawOffset, 0.8f);
    // The member's own offset must be back at zero, or its pose would be turned once by itself and
    // again by the blend card.
    EXPECT_EQ(motion->GetMember(1)->GetClipCard()->yawOffset, 0.0f);
    delete motion;
    // Deleting the motion also has to give its blend card back to the pool.
    EXPECT_EQ(IAL0_BlendCard::g_Pool->used(), 0u);
}

// Exit speeds (value A) mix linearly with the weight, in a speed set and in a
// blend alike: a speed is no angle.
TEST_F(MotionInstanceTest, ExitSpeedsMixLinearly) {
    // The ranges cross pi and 2 pi, so mixing that wrapped the values like angles would miss the
    // expected result.
    for (const auto& speeds : {std::pair{1.5f, 3.5f}, std::pair{5.5f, 7.5f}}) {
        test::ClipSet clips({1.0f, 1.0f});
        clips.clips[0]->SetValues(speeds.first, 0.0f);
        clips.clips[1]->SetValues(speeds.second, 0.0f);
        CSpeedSetTemplate* set = clips.SpeedSet({1.0f, 3.0f});  // 1 and 3 m/s
        CBlendTemplate blend;
        blend.SetChild(0, clips.clips[0], 0);
        blend.SetChild(1, clips.clips[1], 0);
        test::KindState state;
        state.stateKind = 2;
        auto* speedSet = static_cast<CSpeedSetMotion*>(set->CreateInstance(&state, &track, false));
        auto* blended = static_cast<CBlendMotion*>(blend.CreateInstance(&state, &track, false));
        speedSet->SetTrack(&track);
        blended->SetTrack(&track);
        for (float w : {0.1f, 0.25f, 0.5f, 0.75f, 0.9f}) {
            // Both clips last 1 s, so speed is linear in the weight here: w = 0.25 needs 1.5 m/s,
            // and speeds 1.5 and 3.5 then mix to 2.0.
            track.wantedSpeed = 1.0f + 2.0f * w;
            speedSet->Update(0.02f);
            ASSERT_NEAR(speedSet->GetWeight(), w, 1e-5f);
            blended->SetBlendWeight(w);
            const float expected = speeds.first + w * (speeds.second - speeds.first);
            EXPECT_NEAR(speedSet->GetScaledValueA(), expected, 1e-4f) << w;
            EXPECT_NEAR(blended->GetScaledValueA(), expected, 1e-4f) << w;
        }
        delete speedSet;
        delete blended;
    }
}

TEST_F(MotionInstanceTest, BlendMixesChildrenByWeight) {
    test::ClipSet clips({1.0f, 1.0f, 2.0f});
    CSpeedSetTemplate* set = clips.SpeedSet({1.0f, 4.0f});
    CDynamicTemplate dynamic;
    dynamic.SetDuration(2.0f);
    dynamic.SetFacingTurn(0.3f);
    dynamic.SetDynamicValues(1, 10.0f, 5.0f, 3.75f, 6.25f);
    CBlendTemplate blend;
    blend.SetChild(0, set, 0);
    blend.SetChild(1, &dynamic, 1);  // the second child plays mirrored
    test::KindState state;
    state.stateKind = 2;
    track.wantedSpeed = 5.0f;
    auto* motion = static_cast<CBlendMotion*>(blend.CreateInstance(&state, &track, false));
    motion->SetTrack(&track);
    // Full weight on the second child makes the result its values alone: the turn of 0.3 comes out
    // as -0.3 because that child is mirrored.
    motion->SetBlendWeight(1.0f);
    EXPECT_TRUE(motion->GetChild(1)->IsMirrored());
    motion->SetChildIndex(2);  // two children: only the pair 0, 1
    EXPECT_EQ(motion->GetChildIndex(), 0);
    EXPECT_NEAR(motion->GetTurn(), -0.3f, 1e-5f);
    motion->Update(0.02f);
    // All on the dynamic move: 5 m/s over its authored 5 m/s and 2 s.
    EXPECT_NEAR(motion->GetPhase(), 0.02f / 2.0f, 1e-6f);
    // Even at full weight the blend hands out a blend card, unlike a speed set, which uses the
    // member's own card outside its range.
    EXPECT_EQ(motion->AcquireCard()->GetType(), IAL0_FrameCard::kBlendCard);
    EXPECT_NEAR(motion->GetMotionDuration(), 2.0f, 1e-6f);
    delete motion;
    // The blend owns the instances made for its children, so deleting it must empty their pools
    // too.
    EXPECT_EQ(CDynamicMotion::g_Pool->used(), 0u);
    EXPECT_EQ(CSpeedSetMotion::g_Pool->used(), 0u);
}

// The three forward cycles of the sample disc's test pack as one speed set,
// driven from 1 to 8 m/s and evaluated on the player skeleton every frame.
TEST(MotionSampleDiscTest, SpeedSetOverTheForwardCyclesKeepsItsPhaseRate) {
    test::SampleDisc::Mount();
    test::SetUpSkeletonLayer();
    MotionUnit::CreateMotionUnitPools();
    SetMotionFrameRate(50, 0.02f);
    {
        // The inner scope ends the pack, the clip arena and the track before the pools and the
        // layer are shut down below.
        AnimPack pack;
        ASSERT_TRUE(pack.Load("animation/anim-pack.taf"));
        // Starts empty; its arena and list are filled in the loop, and SpeedSet pairs clips with
        // strides by index.
        test::ClipSet clips({});
        float strides[3];
        const char* names[3] = {"walk_fwd", "jog_fwd", "run_fwd"};
        IAL0_Animation* animations[3];
        for (int i = 0; i < 3; ++i) {
            animations[i] = IAL0_Animation::Allocate();
            ASSERT_TRUE(AnimPack::LoadAnimationByName(pack, animations[i], names[i]));
            auto* clip = new (clips.arena.ArenaTake(sizeof(CClipTemplate), 16)) CClipTemplate;
            clip->SetAnimation(animations[i]);
            // The last frame closes the cycle, so n frames span n - 1 intervals: 31 frames at 30 a
            // second last 1 s.
            clip->SetDuration((animations[i]->frameCount - 1) / animations[i]->framesPerSecond);
            clip->SetLooping(static_cast<int16_t>(animations[i]->loopFlag));
            clips.clips.push_back(clip);
            // The stride is the root's travel over one cycle.
            AL0_QuatAnimationCard* card = AL0_QuatAnimationCard::Create(animations[i], 100.0f);
            // Puts the card at the end of the cycle, where the absolute root transform holds the
            // whole travel. The factor below turns a z of 14000 into a stride of 1.4 m.
            card->SetParameter(0, animations[i]->DurationMs());
            JointTransform delta, absolute;
            card->GetRootTransforms(delta, absolute);
            strides[i] = absolute.translation.z * 0.0001f;
            card->Destroy();
        }
        EXPECT_NEAR(strides[0], 1.4f, 1e-3f);
        EXPECT_NEAR(strides[2], 5.5f, 1e-3f);
        CSpeedSetTemplate* set = clips.SpeedSet({strides[0], strides[1], strides[2]});

        SkeletonHierarchy* h = GetSkeletonHierarchy("animation/PLAYER01_SKEL.hir");
        auto* skeleton = new IAL0_AnimatedSkeleton;
        skeleton->SetHierarchy(h);
        test::KindState state;
        CMotionTrack track;
        track.wantedSpeed = 1.0f;
        auto* motion = static_cast<CSpeedSetMotion*>(set->CreateInstance(&state, &track, false));
        motion->SetTrack(&track);
        int checked = 0;
        for (int frame = 0; frame <= 140; ++frame) {
            const float v = 1.0f + 0.05f * frame;
            track.wantedSpeed = v;
            // The difference works across cycles because the phase is not wrapped; the run covers
            // more than two cycles.
            const float before = motion->GetPhase();
            motion->Update(0.02f);
            const int32_t s = motion->GetSegment();
            // A negative segment means slower than the first member and 2 means the last one
            // alone; 0 and 1 blend a neighbouring pair.
            const float stride = s < 0 ? strides[0]
                                 : s >= 2
                                     ? strides[2]
                                     : (1.0f - motion->GetWeight()) * strides[s] + motion->GetWeight() * strides[s + 1];
            const float rate = (motion->GetPhase() - before) / 0.02f;
            // The duration cancels out, leaving speed over stride: 8 m/s on a 5.5 m stride is
            // about 1.45 cycles a second. The tolerance is 1 % of that.
            EXPECT_NEAR(rate, v / stride, 0.01f * v / stride) << "at " << v << " m/s";
            ++checked;

            IAL0_AnimatedSkeleton::BeginAnimationFrame();
            skeleton->SetCard(motion->AcquireCard());
            skeleton->Evaluate(IAL0_AnimatedSkeleton::kWorldJoints, false);
            IAL0_AnimatedSkeleton::EndAnimationFrame();
            // The finished buffer is read only after the animation frame has ended.
            const Matrix44& foot = skeleton->FinishedBuffer()[22];
            ASSERT_TRUE(std::isfinite(foot.m[3][1]) && std::isfinite(foot.m[3][2])) << "at " << v << " m/s";
        }
        // Frames 0 to 140 inclusive, reaching 1 + 0.05 * 140 = 8 m/s.
        EXPECT_EQ(checked, 141);
        // The skeleton lets go of the card before the motion that owns it is deleted, and the
        // animations the clips refer to are freed last.
        skeleton->SetCard(nullptr);
        delete skeleton;
        delete motion;
        for (IAL0_Animation* a : animations) IAL0_Animation::Free(a);
    }
    ReleaseAllHierarchies();
    MotionUnit::DestroyMotionUnitPools();
    ShutdownAnimationLayer();
}

}  // namespace
