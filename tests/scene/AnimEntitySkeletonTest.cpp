#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "anim/curves/AnimCurvePlayer.h"
#include "anim/curves/AnimCurveScript.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/ManualJoints.h"
#include "scene/character/AnimEntity.h"
#include "tests/anim/SkeletonFixture.h"
#include "tests/common/CompiledDocument.h"
#include "tools/mkcurves/CurveText.h"

namespace anim_entity_skeleton_test {

// A body of a root, pelvis 1000 up, spine, neck, head joint 4 and two joints
// above it; skeleton units are centimetres x 100.
struct Body : test::HandHierarchy {
    Body()
        : HandHierarchy({0, 0, 1, 2, 3, 4, 5},
                        {{0, 0, 0}, {0, 1000, 0}, {0, 200, 0}, {0, 300, 0}, {0, 100, 0}, {0, 100, 0}, {0, 50, 0}}) {
        h.scale = 100.0f;
    }
};

// A head: joints 1-3 copy the body's 4-6; the jaw (4) 100 below and 50
// before joint 3, an eyelid (5) beside it.
test::HandHierarchy Head() {
    return test::HandHierarchy{{0, 0, 1, 2, 3, 3}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, -100, 50}, {30, 0, 40}}};
}

// Curves from their description, cached as "face.fcv3" over `bytes` (the
// caller keeps them while the cache holds them).
testing::AssertionResult CacheFaceCurves(const char* text, std::vector<uint8_t>& bytes) {
    mkcurves::CurveDesc desc;
    std::string error;
    if (!mkcurves::ParseCurveText(text, "face", &desc, &error) || !mkcurves::BuildCurves(desc, &bytes, &error))
        return testing::AssertionFailure() << error;
    AddCachedFile(bytes.data(), "face.fcv3", false, bytes.size());
    return testing::AssertionSuccess();
}

// An entity standing where its skeleton's world matrix puts it.
class Standing : public AnimEntity {
public:
    explicit Standing(SkeletonHierarchy* h) : AnimEntity(nullptr, h) {}
    void Update(float xCm, float zCm) {
        GetSkeleton()->worldMatrix.SetRow(3, {xCm * GetScale(), 0.0f, zCm * GetScale(), 1.0f});
        GetSkeleton()->Evaluate(IAL0_AnimatedSkeleton::kLocalPose | IAL0_AnimatedSkeleton::kWorldJoints, true);
        UpdateSkeletonParts();
    }

protected:
    Vector3 GetScenePositionCm() const override { return Vector3(0.0f, 0.0f, 0.0f, 1.0f); }
};

class AnimEntitySkeletonTest : public testing::Test {
protected:
    void SetUp() override {
        test::SetUpSkeletonLayer();
        ResetJointMappings();
    }
    void TearDown() override {
        ReleaseAllCachedFiles();
        ShutdownAnimationLayer();
    }
};

// The "Done when" case: a face script's expression played on a head part
// moves the jaw by half its curve, on the body's head joint wherever the
// body stands.
TEST_F(AnimEntitySkeletonTest, FaceCurvesOnAHeadPartMoveItsJoints) {
    Body body;
    test::HandHierarchy head = Head();
    const char kCurves[] =
        "channel 3 0 translation y   # expression 0 opens the jaw (record 3: joint 4) 40 units in 2 s\n"
        "  0 0\n"
        "  2 -40\n";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(CacheFaceCurves(kCurves, bytes));
    {
        Standing entity(&body.h);
        ASSERT_NE(entity.GetSkeleton(), nullptr);
        EXPECT_EQ(entity.GetScale(), 100.0f);
        SkeletonPart* part = entity.AddSkeletonPart(0, &head.h, 4, AnimEntity::kHeadPart);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->attachment->mappings.size(), 3u);
        ASSERT_TRUE(entity.AddAnimCurvesToPart(part, "face.fcv3"));
        EXPECT_EQ(part->curves->GetExpressionCount(), 17);
        part->curves->SetTime(0, 1.0f);

        IAL0_AnimatedSkeleton::BeginAnimationFrame();
        entity.Update(10.0f, 20.0f);
        entity.DrawLevel(0);
        // The part's root is the body's joint 4 (1600 up) where the body stands.
        const Matrix44& root = part->skeleton->worldMatrix;
        EXPECT_NEAR(root.m[3][0], 1000.0f, 1e-2f);
        EXPECT_NEAR(root.m[3][1], 1600.0f, 1e-2f);
        EXPECT_NEAR(root.m[3][2], 2000.0f, 1e-2f);
        // Joints 2 and 3 copy the body's 5 and 6 (100 and 150 above 4); the
        // jaw hangs 100 below joint 3, 20 more by the curve at 1 s of 2.
        const Matrix44* joints = part->skeleton->CurrentBuffer();
        EXPECT_NEAR(joints[2].m[3][1], 100.0f, 1e-2f);
        EXPECT_NEAR(joints[3].m[3][1], 150.0f, 1e-2f);
        EXPECT_NEAR(joints[4].m[3][1], 30.0f, 1e-2f);
        EXPECT_NEAR(joints[4].m[3][2], 50.0f, 1e-2f);
        EXPECT_NEAR(joints[5].m[3][1], 150.0f, 1e-2f);
        // Drawn, the part's matrices are in centimetres.
        EXPECT_NEAR(part->partRootMatrix.m[3][1], 16.0f, 1e-4f);
        EXPECT_NEAR(part->partMatrix.m[1][1], 0.01f, 1e-6f);
        EXPECT_NEAR(entity.GetRootMatrix().m[3][2], 20.0f, 1e-4f);
        IAL0_AnimatedSkeleton::EndAnimationFrame();

        // The expression back to 0: the jaw at rest the next frame.
        part->curves->SetTime(0, 0.0f);
        IAL0_AnimatedSkeleton::BeginAnimationFrame();
        entity.Update(10.0f, 20.0f);
        EXPECT_NEAR(part->skeleton->CurrentBuffer()[4].m[3][1], 50.0f, 1e-2f);
        IAL0_AnimatedSkeleton::EndAnimationFrame();
    }
    EXPECT_EQ(IAL0_AnimatedSkeleton::LiveCount(), 0);
    EXPECT_EQ(g_nFirstFreeMapping, 0);  // the attachment's mappings went back
}

// A face script drives the part's expressions frame by frame: track 0 runs
// the jaw's expression from 0 to 2 s of curve time over the first script
// second, track 1 holds its one point; the jaw's place is worked out by hand
// from the keys (40 units down over 2 s, 20 forward over 2 s).
TEST_F(AnimEntitySkeletonTest, AFaceScriptMovesTheHeadJointsFrameByFrame) {
    Body body;
    test::HandHierarchy head = Head();
    const char kCurves[] =
        "channel 3 0 translation y\n"
        "  0 0\n"
        "  2 -40\n"
        "channel 3 1 translation z\n"
        "  0 0\n"
        "  2 20\n";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(CacheFaceCurves(kCurves, bytes));
    auto word = [](float f) {
        uint32_t w;
        std::memcpy(&w, &f, sizeof w);
        return w;
    };
    // Four header words (no extra ones, three points), then {track, script
    // time, curve time}.
    const uint32_t script[] = {0, 0, 3, 0, 0, word(0.0f), word(0.0f), 0, word(1.0f), word(2.0f),
                               1, word(0.0f), word(1.0f)};
    Standing entity(&body.h);
    SkeletonPart* part = entity.AddSkeletonPart(0, &head.h, 4, AnimEntity::kHeadPart);
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(entity.AddAnimCurvesToPart(part, "face.fcv3"));
    AnimCurveScript face;
    face.Init(part->curves->GetExpressionCount(), 0.5f);
    ASSERT_TRUE(face.SetScript(script, std::size(script)));
    struct Frame {
        float jawY, jawZ;
    };
    // Half a second a frame: curve times 1, 2 (the last point), 2 held.
    const Frame frames[] = {{30.0f, 60.0f}, {10.0f, 60.0f}, {10.0f, 60.0f}};
    for (const Frame& f : frames) {
        face.Play(*part->curves);
        IAL0_AnimatedSkeleton::BeginAnimationFrame();
        entity.Update(0.0f, 0.0f);
        const Matrix44& jaw = part->skeleton->CurrentBuffer()[4];
        EXPECT_NEAR(jaw.m[3][1], f.jawY, 1e-2f) << face.GetElapsed();
        EXPECT_NEAR(jaw.m[3][2], f.jawZ, 1e-2f) << face.GetElapsed();
        // The eyelid takes no expression: it stays where its joint puts it.
        EXPECT_NEAR(part->skeleton->CurrentBuffer()[5].m[3][2], 40.0f, 1e-2f);
        IAL0_AnimatedSkeleton::EndAnimationFrame();
    }
}

// Parts by level and id: hands take two mappings and no curves; find and
// remove take the first of an id; releasing the levels leaves none.
TEST_F(AnimEntitySkeletonTest, PartsFoundRemovedAndReleased) {
    Body body;
    test::HandHierarchy head = Head();
    Standing entity(&body.h);
    SkeletonPart* left = entity.AddSkeletonPart(0, &head.h, 2, AnimEntity::kLeftHandPart);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->attachment->mappings.size(), 2u);
    EXPECT_FALSE(entity.AddAnimCurvesToPart(left, "none.fcv3"));
    EXPECT_EQ(left->curves, nullptr);
    SkeletonPart* head1 = entity.AddSkeletonPart(1, &head.h, 4, AnimEntity::kHeadPart);
    EXPECT_EQ(entity.AddSkeletonPart(4, &head.h, 4, AnimEntity::kHeadPart), nullptr);  // no level 4
    EXPECT_EQ(entity.FindSkeletonPart(0, AnimEntity::kLeftHandPart), left);
    EXPECT_EQ(entity.FindSkeletonPart(1, AnimEntity::kHeadPart), head1);
    EXPECT_EQ(entity.FindSkeletonPart(0, AnimEntity::kHeadPart), nullptr);
    entity.RemoveSkeletonPart(0, AnimEntity::kHeadPart);  // absent: nothing
    entity.RemoveSkeletonPart(0, AnimEntity::kLeftHandPart);
    EXPECT_EQ(entity.FindSkeletonPart(0, AnimEntity::kLeftHandPart), nullptr);
    entity.AddSkeletonPart(3, &head.h, 2, 0);
    EXPECT_EQ(IAL0_AnimatedSkeleton::LiveCount(), 3);
    entity.InitialiseModels();
    entity.ReleaseLevels();
    EXPECT_EQ(IAL0_AnimatedSkeleton::LiveCount(), 1);
    EXPECT_FALSE(entity.AreModelsInitialised());
    const int32_t channels[][2] = {{0, 12}, {3, 12}, {1, 4}, {4, 4}, {6, 17}, {2, 0}, {5, 0}, {7, 0}};
    for (const auto& c : channels) EXPECT_EQ(AnimEntity::CurveChannelsForPart(c[0]), c[1]) << c[0];
}

// The hands are evaluated for the level drawn last frame only: every level
// before the entity is first drawn, the drawn level's afterwards, none once
// the cull leaves it out of view; the heads at every level.
TEST_F(AnimEntitySkeletonTest, OnlyTheDrawnLevelsHandsAreEvaluated) {
    Body body;
    test::HandHierarchy head = Head();
    Standing entity(&body.h);
    SkeletonPart* near = entity.AddSkeletonPart(0, &head.h, 4, 0);
    SkeletonPart* mid = entity.AddSkeletonPart(1, &head.h, 4, 1);
    SkeletonPart* face = entity.AddSkeletonPart(0, &head.h, 4, AnimEntity::kHeadPart);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(mid, nullptr);
    ASSERT_NE(face, nullptr);
    auto frame = [&](float xCm) {
        IAL0_AnimatedSkeleton::BeginAnimationFrame();
        entity.Update(xCm, 0.0f);
        IAL0_AnimatedSkeleton::EndAnimationFrame();
    };
    frame(10.0f);
    EXPECT_NEAR(near->skeleton->worldMatrix.m[3][0], 1000.0f, 1e-2f);
    EXPECT_NEAR(mid->skeleton->worldMatrix.m[3][0], 1000.0f, 1e-2f);
    entity.DrawLevel(1);
    frame(50.0f);
    EXPECT_NEAR(near->skeleton->worldMatrix.m[3][0], 1000.0f, 1e-2f);
    EXPECT_NEAR(mid->skeleton->worldMatrix.m[3][0], 5000.0f, 1e-2f);
    EXPECT_NEAR(face->skeleton->worldMatrix.m[3][0], 5000.0f, 1e-2f);
    entity.SetVisible(false);
    frame(90.0f);
    EXPECT_NEAR(mid->skeleton->worldMatrix.m[3][0], 5000.0f, 1e-2f);
    EXPECT_NEAR(face->skeleton->worldMatrix.m[3][0], 9000.0f, 1e-2f);
}

// Without the layer's pools, or a hierarchy, an entity has no skeleton and
// takes no parts; the description names its skeleton or takes the default.
TEST(AnimEntityDescriptionTest, SkeletonNames) {
    test::Document named("<ANIM_ENTITY><SKELETON>OFFICIAL_SKEL.hir</SKELETON><LOD ID=\"0\"/></ANIM_ENTITY>");
    test::Document bare("<ANIM_ENTITY><LOD ID=\"0\"/></ANIM_ENTITY>");
    EXPECT_STREQ(AnimEntity::SkeletonNameOf(named.Root()), "OFFICIAL_SKEL.hir");
    EXPECT_STREQ(AnimEntity::SkeletonNameOf(bare.Root()), "PLAYER01_SKEL.hir");
    Body body;
    test::HandHierarchy head = Head();
    Standing entity(&body.h);  // no pools
    EXPECT_EQ(entity.GetSkeleton(), nullptr);
    EXPECT_EQ(entity.AddSkeletonPart(0, &head.h, 4, AnimEntity::kHeadPart), nullptr);
    entity.SetActor(nullptr);
}

}  // namespace anim_entity_skeleton_test
