/*
 * Checks the steps that change a skeleton's joint matrices after the animation has filled its
 * current buffer: blending stored manual joints in, and aiming two joints at another skeleton. It
 * also covers the global table of joint mappings that attachments draw their entries from. The
 * layer, the mapping table and the scratchpad are shared state, so the fixture sets up the first
 * two before each test, and a test that disturbs the scratchpad or fills the table by hand puts it
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/ManualJoints.h"
#include "tests/anim/SkeletonFixture.h"

namespace {

// Matrices here act on row vectors, so the offset sits in row 3.
Matrix44 Translation(float x, float y, float z) {
    Matrix44 m;
    m.SetRow(3, {x, y, z, 1.0f});
    return m;
}

class ManualJointsTest : public testing::Test {
protected:
    void SetUp() override {
        test::SetUpSkeletonLayer();
        ResetJointMappings();
    }
    void TearDown() override { ShutdownAnimationLayer(); }

    // A skeleton whose current buffer holds joint 1 at x = 100 (joint 0 at
    // the origin), with one manual joint on joint 1 stored at the origin.
    AL0_ManualJoint* Prepare(IAL0_AnimatedSkeleton& s, float duration, bool held) {
        // The hierarchy has to be set first, since the buffer and flags indexed below are sized
        // for its joints.
        s.SetHierarchy(&hier.h);
        s.CurrentBuffer()[1] = Translation(100, 0, 0);
        auto* m = new AL0_ManualJoint;
        m->joint = 1;
        m->parentJoint = 0;
        m->duration = duration;
        s.manualJoints.push_back(m);
        if (held) s.jointFlags[1] |= IAL0_AnimatedSkeleton::kManual;
        return m;
    }
    test::HandHierarchy hier{{0, 0}, {{0, 0, 0}, {0, 0, 0}}};
};

TEST_F(ManualJointsTest, HeldAndReleasedBlendsFollowTheFrameSpeed) {
    struct Case {
        float frameMs;
        bool held;
        float expectedX;  // stored joint starts at 0, the animation at 100
    };
    // Speed 1: held moves 65%; released keeps 80% of the stored pose.
    // Speed 0.5: 0.325 and 0.9.
    const Case cases[] = {{20, true, 65}, {10, true, 32.5f}, {20, false, 20}, {10, false, 10}};
    // Speed is the frame time over 20 ms. Held, the stored x moves by 0.65 * speed towards 100, so
    // 10 ms gives 32.5; released, it moves by 0.2 * speed, so 10 ms gives 10.
    for (const Case& c : cases) {
        IAL0_AnimatedSkeleton s;
        AL0_ManualJoint* m = Prepare(s, 1000.0f, c.held);
        ApplyManualJoints(&s, c.frameMs);
        EXPECT_NEAR(m->matrix.m[3][0], c.expectedX, 1e-3f) << c.frameMs << " " << c.held;
        EXPECT_NEAR(s.CurrentBuffer()[1].m[3][0], c.expectedX, 1e-3f);
        EXPECT_EQ(s.jointFlags[1] & IAL0_AnimatedSkeleton::kManual, 0);  // asked for every frame
        // The pass must hand back all the scratchpad it took, or the next pass would find it in
        // use.
        EXPECT_EQ(ScratchPad::m_uiCurrentAddress, ScratchPad::Start());
    }
}

TEST_F(ManualJointsTest, ZeroDurationEndsAtTheFirstFreeFrameAndAHeldObjectGetsJoint6) {
    IAL0_AnimatedSkeleton s;
    // With no duration and no hold flag the manual joint is dropped before it can blend, so the
    // joint keeps x = 100.
    Prepare(s, 0.0f, false);
    ApplyManualJoints(&s, 20.0f);
    EXPECT_TRUE(s.manualJoints.empty());
    EXPECT_EQ(s.CurrentBuffer()[1].m[3][0], 100.0f);  // the animation untouched

    // Seven joints are the fewest that include index 6, the joint whose rotation is passed on to
    // the held object.
    test::HandHierarchy seven{{0, 0, 0, 0, 0, 0, 0}, std::vector<Vector3>(7)};
    IAL0_AnimatedSkeleton h;
    h.SetHierarchy(&seven.h);
    JointTransform held;
    h.heldObject = &held;
    auto* m = new AL0_ManualJoint;
    m->joint = 6;
    m->duration = 100.0f;
    h.manualJoints.push_back(m);
    h.CurrentBuffer()[6] = Matrix44::RotY(1.0f);
    h.jointFlags[6] |= IAL0_AnimatedSkeleton::kManual;
    ApplyManualJoints(&h, 20.0f);
    EXPECT_EQ(held.flags, 1u);
    EXPECT_GT(std::fabs(held.rotation.y), 0.1f);
}

TEST_F(ManualJointsTest, MappingEntriesAreReusedLowestFirstAndTheLastCanBeTaken) {
    std::vector<SkeletonAttachment*> owners;
    for (int i = 0; i < 12; ++i) {
        owners.push_back(new SkeletonAttachment);
        SkeletonAttachment::AddJointMapping(owners.back(), i, i + 1);
    }
    EXPECT_EQ(g_nFirstFreeMapping, 12);
    delete owners[5];
    // Freeing an entry below the first free index moves that index down to it. Taking entry 5
    // again makes the search pass the used entries 6 to 11 and stop at 12.
    EXPECT_EQ(g_nFirstFreeMapping, 5);
    SkeletonAttachment again;
    SkeletonAttachment::AddJointMapping(&again, 1, 2);
    EXPECT_EQ(again.mappings[0], &g_aJointMappings[5]);
    EXPECT_EQ(g_nFirstFreeMapping, 12);
    for (int i = 0; i < 12; ++i)
        if (i != 5) delete owners[i];

    // Every entry but one used: the last one is taken, a further one stops.
    for (int i = 0; i < 32; ++i) g_auJointMappingUsed[i] = ~0u;
    // Entry 999 is bit 7 of word 31. The first free index must be set by hand as well, because
    // writing the bits directly does not update it.
    g_auJointMappingUsed[999 / 32] &= ~(1u << (999 % 32));
    g_nFirstFreeMapping = 999;
    SkeletonAttachment last;
    SkeletonAttachment::AddJointMapping(&last, 1, 1);
    EXPECT_EQ(last.mappings[0], &g_aJointMappings[999]);
    EXPECT_DEATH(SkeletonAttachment::AddJointMapping(&last, 2, 2), "joint-mapping table is full");
    ResetJointMappings();
}

TEST_F(ManualJointsTest, AimUpDirectionsAndTheAimedRows) {
    struct Case {
        float dy;
        Vector3 up;
    };
    // Close to vertical, the y axis is nearly parallel to the aim and cannot fix a sideways axis,
    // so z takes over with its sign opposite to dy. At exactly 0.9 y is still used.
    const Case cases[] = {{0.95f, {0, 0, -1, 0}}, {-0.95f, {0, 0, 1, 0}}, {0.9f, {0, 1, 0, 0}}, {0.0f, {0, 1, 0, 0}}};
    for (const Case& c : cases) {
        const Vector3 up = AimUpDirection({0.0f, c.dy, std::sqrt(1.0f - c.dy * c.dy), 0.0f});
        EXPECT_EQ(up.y, c.up.y) << c.dy;
        EXPECT_EQ(up.z, c.up.z) << c.dy;
    }

    // The aim writes joints 21 and 22, so the actor needs 23 joints. The two-joint skeleton
    // further down is refused and left unchanged.
    test::HandHierarchy big{std::vector<int>(23, 0), std::vector<Vector3>(23)};
    IAL0_AnimatedSkeleton actor, target, small;
    actor.SetHierarchy(&big.h);
    target.SetHierarchy(&hier.h);
    actor.CurrentBuffer()[21] = Translation(0, 100, 0);
    // The tilt must vanish, as joint 22 takes over joint 21's three rotation rows; its own
    // position at height 120 has to survive.
    actor.CurrentBuffer()[22] = Matrix44::RotX(0.3f) * Translation(5, 120, 0);
    actor.worldMatrix = Translation(1000, 0, 0);
    // Joint 21 stands at (1000, 100, 0) in the world, so the direction to the target is exactly
    // +z.
    target.worldMatrix = Translation(1000, 100, 500);  // straight ahead of joint 21
    ASSERT_TRUE(AimJointsAtSkeleton(&actor, &target));
    const Matrix44& a = actor.CurrentBuffer()[21];
    const Matrix44& b = actor.CurrentBuffer()[22];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(a.m[r][c], b.m[r][c]);
        EXPECT_NEAR(a.Row(r).LengthSquared(), 1.0f, 1e-5f);
        EXPECT_NEAR(a.Row(r).Dot(a.Row((r + 1) % 3)), 0.0f, 1e-5f);
    }
    EXPECT_NEAR(a.m[2][2], 1.0f, 1e-5f);  // looks along +z
    EXPECT_EQ(a.m[3][1], 100.0f);
    EXPECT_EQ(b.m[3][1], 120.0f);
    EXPECT_EQ(b.m[3][3], 1.0f);

    small.SetHierarchy(&hier.h);
    const Matrix44 before = small.CurrentBuffer()[1];
    EXPECT_FALSE(AimJointsAtSkeleton(&small, &target));
    EXPECT_EQ(small.CurrentBuffer()[1], before);
}

TEST_F(ManualJointsTest, ManualJointPassNeedsTheWholeScratchpad) {
    IAL0_AnimatedSkeleton s;
    Prepare(s, 100.0f, true);
    // Any address other than the start counts as in use. It is restored below so that later tests
    // begin with an empty scratchpad.
    ScratchPad::m_uiCurrentAddress = ScratchPad::Start() + 0x100;
    EXPECT_DEATH(ApplyManualJoints(&s, 20.0f), "ApplyManualJoints: the scratchpad is in use");
    ScratchPad::m_uiCurrentAddress = ScratchPad::Start();
}

}  // namespace
