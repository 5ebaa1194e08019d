#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "anim/curves/AnimCurveFrameCard.h"
#include "anim/curves/AnimCurvePlayer.h"
#include "anim/curves/AnimCurveScript.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "tests/anim/SkeletonFixture.h"
#include "tools/mkcurves/CurveText.h"

namespace anim_curve_skeleton_test {

// A face script played on a head skeleton: root, head 1000 up, the jaw 100
// below and 50 before the head, an eyelid beside it. Record j drives joint
// j + 1: curve joint 1 the jaw, 2 the eyelid.
TEST(AnimCurveSkeletonTest, AFaceScriptMovesTheHeadsJoints) {
    test::SetUpSkeletonLayer();
    test::HandHierarchy head{{0, 0, 1, 1}, {{0, 0, 0}, {0, 1000, 0}, {0, -100, 50}, {30, 50, 40}}};
    const char kCurves[] =
        "channel 1 0 translation y   # expression 0 opens the jaw 40 units in 2 s\n"
        "  0 0\n"
        "  2 -40\n"
        "channel 2 1 rotation x      # expression 1 closes the eyelid a quarter turn at 2 s\n"
        "  2 1.57079633\n";
    mkcurves::CurveDesc desc;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(mkcurves::ParseCurveText(kCurves, "face", &desc, &error) && mkcurves::BuildCurves(desc, &bytes, &error))
        << error;
    AnimCurvePlayer player;
    player.Init(2, 0, bytes.data(), bytes.size(), "face.fcv3", head.h.jointCount);

    // Track 0 runs the jaw's curve time from 0 to 2 over the first second;
    // track 1 holds the eyelid at 2 s.
    const float points[][3] = {{0, 0.0f, 0.0f}, {0, 1.0f, 2.0f}, {1, 0.0f, 2.0f}};
    std::vector<uint32_t> script{0, 0, 3, 0};
    for (const auto& p : points) {
        uint32_t st, ct;
        std::memcpy(&st, &p[1], 4);
        std::memcpy(&ct, &p[2], 4);
        script.insert(script.end(), {uint32_t(p[0]), st, ct});
    }
    AnimCurveScript face;
    face.Init(2, 0.02f);
    ASSERT_TRUE(face.SetScript(script.data(), script.size()));
    for (int frame = 0; frame < 25; ++frame) face.Play(player);  // half a second
    EXPECT_NEAR(player.GetTime(0), 1.0f, 1e-4f);
    player.Play();

    {
        IAL0_AnimatedSkeleton s;
        s.SetHierarchy(&head.h);
        AnimCurveFrameCard card(&player);
        s.SetCard(&card);
        IAL0_AnimatedSkeleton::BeginAnimationFrame();
        s.Evaluate(IAL0_AnimatedSkeleton::kPlaceRoot, true);
        const Matrix44* joints = s.CurrentBuffer();
        // The jaw: half its opening (-20) on its bind, below the head.
        EXPECT_NEAR(joints[2].m[3][0], 0.0f, 1e-2f);
        EXPECT_NEAR(joints[2].m[3][1], 880.0f, 1e-2f);
        EXPECT_NEAR(joints[2].m[3][2], 50.0f, 1e-2f);
        // The eyelid stays where it hangs and turns a quarter about x: its
        // y axis lies along z.
        EXPECT_NEAR(joints[3].m[3][1], 1050.0f, 1e-2f);
        EXPECT_NEAR(std::fabs(joints[3].m[1][2]), 1.0f, 1e-3f);
        EXPECT_NEAR(joints[3].m[1][1], 0.0f, 1e-3f);
        // The head itself has no curves.
        EXPECT_NEAR(joints[1].m[3][1], 1000.0f, 1e-2f);
        EXPECT_NEAR(joints[1].m[1][1], 1.0f, 1e-5f);

        JointTransform pose;
        AnimCurveFrameCard::ResetPose(pose);
        card.JointPose(2, pose);
        EXPECT_NEAR(pose.translation.y, -20.0f, 1e-3f);
        EXPECT_EQ(pose.flags, uint32_t(JointTransform::kRotation | JointTransform::kTranslation | JointTransform::kScale));
        EXPECT_EQ(card.GetType(), 3);
        s.SetCard(nullptr);
    }
    ShutdownAnimationLayer();
}

}  // namespace anim_curve_skeleton_test
