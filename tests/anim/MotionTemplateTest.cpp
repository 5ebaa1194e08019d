/*
 * Exercises the clip, speed-set, dynamic and blend templates together with the memory under them.
 * A template describes a motion, and CreateInstance turns it into a CMotion from its class's pool,
 * to which deleting the motion returns it. Tests that make instances declare a MotionUnitUp first:
 * it brings the pools up, and being destroyed last it takes them down after the objects that use
 * them. Templates themselves can be placed in an arena, which hands out aligned pieces of one
 * fixed block.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "anim/layer/ObjectPool.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionTrack.h"
#include "tests/anim/MotionFixture.h"

using namespace MotionUnit;

namespace {

TEST(MotionTemplateTest, SpeedSetFindsItsSegmentAndWeights) {
    test::ClipSet clips({1.0f, 1.0f, 1.0f});
    CSpeedSetTemplate* set = clips.SpeedSet({1.0f, 2.0f, 4.0f});
    struct Case {
        float speed, scale;
        int32_t segment;
    };
    // A member's own speed belongs to the segment above it, so 2.0 gives 1, while the slowest
    // speed still counts as below the set (-1) and 5.0, past the fastest, gives the last index.
    // Scale stretches the members: 3.0 at scale 2 lies between 2 and 4, hence segment 0.
    for (const Case& c : {Case{1.0f, 1.0f, -1}, Case{1.5f, 1.0f, 0}, Case{3.0f, 1.0f, 1}, Case{5.0f, 1.0f, 2},
                          Case{2.0f, 1.0f, 1}, Case{3.0f, 2.0f, 0}}) {
        EXPECT_EQ(set->FindSegment(c.speed, c.scale), c.segment) << c.speed << " at scale " << c.scale;
    }
    // Three members make two pairs; the weight is the faster member's share, 0 at the slower speed
    // and 1 at the faster.
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(set->BlendWeight(i, set->speed[i]), 0.0f, 1e-6f);
        EXPECT_NEAR(set->BlendWeight(i, set->speed[i + 1]), 1.0f, 1e-6f);
    }
    // On each pair's line: a d + b s = 1 at both members.
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t m = i; m <= i + 1; ++m)
            EXPECT_NEAR(set->lineA[i] * set->cycleDuration[m] + set->lineB[i] * set->stride[m], 1.0f, 1e-6f);
}

TEST(MotionTemplateTest, BlendRangeSpansItsChildren) {
    test::ClipSet clips({1.0f, 1.0f, 1.0f});
    CSpeedSetTemplate* set = clips.SpeedSet({1.0f, 4.0f});
    CDynamicTemplate dynamic;
    dynamic.SetDuration(1.0f);
    dynamic.SetDynamicValues(1, 5.0f, 5.0f, 3.0f, 7.0f);
    EXPECT_EQ(dynamic.GetAuthoredSpeed(), 5.0f);
    EXPECT_EQ(dynamic.GetEndValue(), 5.0f);
    CBlendTemplate blend;
    blend.SetChild(0, set, 0);
    blend.SetChild(1, &dynamic, 1);
    // The range is taken after both children are set: the low end 1 comes from the speed set, the
    // high end 7 from the dynamic template's last value, not from its authored speed 5.
    blend.UpdateRange();
    EXPECT_EQ(blend.rangeLow, 1.0f);
    EXPECT_EQ(blend.rangeHigh, 7.0f);
    EXPECT_EQ(blend.GetKind(), CMotionTemplate::kBlend);
    EXPECT_EQ(blend.GetChildFlag(1), 1);
}

TEST(MotionTemplateTest, OversizedGroupsStopTheBuild) {
    test::MotionUnitUp up;
    test::ClipSet clips({1.0f});
    // Each death check runs its statement in a child process, so the objects here stay unchanged
    // for the checks that follow.
    EXPECT_DEATH(clips.SpeedSet({1, 2, 3, 4, 5, 6}), "at most 5");
    CBlendTemplate blend;
    EXPECT_DEATH(blend.SetChild(3, clips.clips[0], 0), "at most 3");
    EXPECT_DEATH(blend.SetChildCount(4), "at most 3");
    CSpeedSetTemplate empty;
    // Allocating zero members is accepted; the stop comes when an instance is asked for.
    empty.Allocate(clips.arena, 0);
    test::KindState state;
    EXPECT_DEATH(empty.CreateInstance(&state, nullptr, false), "no members");
}

TEST(MotionTemplateTest, ArenaAlignsAndAdvances) {
    alignas(16) static uint8_t block[256];
    // Starting 2 bytes past a 16-byte boundary forces padding: alignment 4 skips 2 bytes, then 3
    // elements of 16 bytes move the cursor on by 48.
    MotionArena arena(block + 2, sizeof(block) - 2);
    const uintptr_t start = reinterpret_cast<uintptr_t>(block + 2);
    void* p = arena.ArenaTakeArray(3, 16, 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p), start + 2);
    EXPECT_EQ(arena.cursor(), start + 2 + 48);
    EXPECT_EQ(arena.CountBytes(3, 1), 3u);
    EXPECT_EQ(arena.CountBytes(8, 8), 16u);
    EXPECT_STREQ(arena.CopyName("walk_fwd"), "walk_fwd");
    EXPECT_DEATH(arena.ArenaTake(1000, 4), "more than its 254 bytes");

    // Templates are copied into place from a prototype.
    CClipTemplate prototype;
    prototype.SetValues(2.5f, 0.75f);
    CClipTemplate* placed = arena.Place(prototype);
    EXPECT_EQ(placed->GetValueA(), 2.5f);
    EXPECT_EQ(placed->GetValueB(), 0.75f);
    EXPECT_TRUE(IsUnset(placed->exitVelocity.x) && IsUnset(placed->exitVelocity.y));
    EXPECT_EQ(placed->IsNotLooping(), 1);
    // The arena owns the bytes, so the destructor is called by hand; delete would hand the heap
    // memory it never allocated.
    placed->~CClipTemplate();
}

TEST(MotionTemplateTest, PoolsAreMadeInOrderAndDestroyedOnce) {
    // The statistics keep the last match's counts until a plan manager starts
    // the next: start from a new match's values, which the pools leave alone.
    motionUnit = SMotionUnitStats{0, 1000000, 0};
    EXPECT_EQ(AL0_Pool::CapacityFor(2), 16u);
    EXPECT_EQ(AL0_Pool::CapacityFor(64), 80u);
    const MotionPoolRow* rows = MotionPoolTable();
    EXPECT_STREQ(rows[0].className, "MotionUnit::CDynamicMotion");
    EXPECT_STREQ(rows[10].className, "MotionUnit::CServerSidePlan");
    {
        test::MotionUnitUp up;
        EXPECT_EQ(CDynamicMotion::g_Pool->capacity(), 16u);
        EXPECT_EQ(CClipMotion::AL0_Pooled<CClipMotion>::g_Pool->capacity(), 256u);
        EXPECT_EQ(CSpeedSetMotion::g_Pool->capacity(), 64u);
        CreateMotionUnitPools();  // a second plan manager's call finds them made
        EXPECT_EQ(CSpeedSetMotion::g_Pool->capacity(), 64u);
    }
    EXPECT_EQ(CDynamicMotion::g_Pool, nullptr);
    EXPECT_EQ(CSpeedSetMotion::g_Pool, nullptr);
    DestroyMotionUnitPools();  // nothing left to destroy
    EXPECT_EQ(motionUnit.lowest, 1000000);
}

TEST(MotionTemplateTest, CreateInstanceByKind) {
    test::MotionUnitUp up;
    test::ClipSet clips({1.0f, 1.0f, 1.0f});
    CSpeedSetTemplate* set = clips.SpeedSet({1.0f, 2.0f, 4.0f});
    CMotionTrack track;
    track.wantedSpeed = 3.0f;
    test::KindState state;
    // A speed set needs a state to make an instance, whereas the clip further down needs neither
    // state nor track.
    EXPECT_EQ(set->CreateInstance(nullptr, &track, false), nullptr);
    auto* motion = static_cast<CSpeedSetMotion*>(set->CreateInstance(&state, &track, false));
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetSegment(), 1);  // none of 0 .. count - 3 holds 3: count - 2
    delete motion;
    track.wantedSpeed = 1.5f;
    motion = static_cast<CSpeedSetMotion*>(set->CreateInstance(&state, &track, false));
    EXPECT_EQ(motion->GetSegment(), 0);
    delete motion;

    CMotion* clip = clips.clips[0]->CreateInstance(nullptr, nullptr, true);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->IsMirrored());
    delete clip;

    CDynamicTemplate dynamic;
    dynamic.SetDuration(1.0f);
    dynamic.SetDynamicValues(1, 4.0f, 4.0f, 3.0f, 5.0f);
    EXPECT_EQ(dynamic.CreateInstance(nullptr, nullptr, false), nullptr);
    CMotion* moving = dynamic.CreateInstance(&state, &track, false);
    ASSERT_NE(moving, nullptr);
    delete moving;

    CBlendTemplate blend;
    blend.SetChild(0, set, 0);
    blend.SetChild(1, &dynamic, 0);
    EXPECT_EQ(blend.CreateInstance(&state, &track, false), nullptr);  // root-motion state
    // The same blend, refused above, is accepted once the state's kind is 2.
    state.stateKind = 2;
    auto* mix = static_cast<CBlendMotion*>(blend.CreateInstance(&state, &track, false));
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(mix->GetBlendWeight(), 0.5f);
    delete mix;
    // Empty pools show that deleting the blend also returned any child motions it held, and that
    // the refused calls left nothing allocated.
    EXPECT_EQ(CClipMotion::AL0_Pooled<CClipMotion>::g_Pool->used(), 0u);
    EXPECT_EQ(CSpeedSetMotion::g_Pool->used(), 0u);
    EXPECT_EQ(CDynamicMotion::g_Pool->used(), 0u);
}

}  // namespace
