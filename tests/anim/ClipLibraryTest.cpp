// The sample disc's generated clips as the game loads them: evaluated on the
// player skeleton with the engine's cards, held against what their
// generators meant (planted feet, loop seams, speeds, contact points), and
// played mirrored and with the ball in the hands.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/QuatAnimationCard.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "ball/BallPhysics.h"
#include "tests/anim/SkeletonFixture.h"
#include "tests/common/TestPaths.h"
#include "tools/animtool/ClipGen.h"

namespace {

// A file that can't be opened gives an empty vector, not an error, because the iterator of a
// failed stream already equals the end.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Stage() { return test::BuildDir() + "/disc-stage/animation/"; }
std::string Sources() { return test::SourceDir() + "/content/animation/"; }

// The pack the build made, and what the generators say of its clips.
class ClipLibraryTest : public testing::Test {
protected:
    // The pack and the skeletons come from the build's output, while the facts are generated
    // afresh from the text sources, so the tests compare two separate results of the same clip
    // list.
    void SetUp() override {
        packBytes = ReadBytes(Stage() + "anim-pack.taf");
        playerHir = ReadBytes(Stage() + "PLAYER01_SKEL.hir");
        ballHir = ReadBytes(Stage() + "BALL_SKEL.hir");
        // A missing pack reads as empty, so the test stops here instead of failing later clip by
        // clip.
        ASSERT_FALSE(packBytes.empty());
        std::string error;
        std::vector<animtool::ClipSpec> specs;
        animtool::SkeletonSource player;
        ASSERT_TRUE(animtool::ReadClipList(Sources() + "library.clips.txt", &specs, &error)) << error;
        ASSERT_TRUE(animtool::ReadSkeletonSource(Sources() + "PLAYER01_SKEL.skel.txt", &player, &error)) << error;
        std::vector<animtool::ClipSource> clips;
        // Only the facts are kept. The generated clips are dropped, as the tests take the motion
        // from the pack.
        ASSERT_TRUE(animtool::GenerateClips(specs, player, &clips, &facts, &error)) << error;
    }
    const animtool::ClipFacts& Facts(const std::string& name) const {
        for (const animtool::ClipFacts& f : facts)
            if (f.name == name) return f;
        // ADD_FAILURE doesn't leave the function, so an unknown name still needs something to
        // return. A static object keeps the reference valid after the call.
        static const animtool::ClipFacts none;
        ADD_FAILURE() << "no clip " << name;
        return none;
    }
    // Filled in SetUp and not resized afterwards, so the pointers into them that go to the pack
    // and the hierarchies stay valid for the whole test.
    std::vector<uint8_t> packBytes, playerHir, ballHir;
    std::vector<animtool::ClipFacts> facts;
};

TEST_F(ClipLibraryTest, RepresentativeClipsKeepTheirFeetSeamsSpeedsAndContacts) {
    std::string error;
    animtool::ClipEvaluator evaluator(playerHir, "PLAYER01_SKEL.hir", &error);
    ASSERT_TRUE(evaluator.Ok()) << error;
    AnimPack pack;
    pack.SetBuffer(packBytes.data(), uint32_t(packBytes.size()));
    struct Row {
        const char* clip;
        float speed;  // metres a second over the clip, -1 unchecked
    };
    for (const Row& row : {Row{"mvFjog", 3.5f}, Row{"mvFsprint", 7.5f}, Row{"tnL090", 0.0f}, Row{"psGL30", -1.0f},
                           Row{"kpCatchChest", 0.0f}}) {
        SCOPED_TRACE(row.clip);
        const animtool::ClipFacts& f = Facts(row.clip);
        animtool::ClipFrames e;
        ASSERT_TRUE(evaluator.Evaluate(pack, row.clip, &e, &error)) << error;
        // The world positions lie flat, one block of joints per frame. The last index is also the
        // number of steps between frames: 31 frames span 30 steps, one second at 30 a second.
        const int frames = int(e.world.size()) / e.joints, last = frames - 1;
        // The loop below indexes the planted flags by frame, so a length mismatch has to stop the
        // test here.
        ASSERT_EQ(size_t(frames), f.planted[0].size());
        // A planted foot stays within 2 cm of where it landed.
        for (int s = 0; s < 2; ++s)
            for (int from = -1, i = 0; i < frames; ++i) {
                // A lifted foot ends the stretch, and the next planted frame starts a new one with
                // its own reference point.
                if (!f.planted[s][size_t(i)]) {
                    from = -1;
                    continue;
                }
                if (from < 0) from = i;
                // Joint 22 is the left foot and 26 the right. The distance is taken from the
                // landing frame and not from the frame before, so a slow slide adds up and is
                // caught.
                EXPECT_LT((e.Pos(i, 22 + 4 * s) - e.Pos(from, 22 + 4 * s)).Length(), 0.02f) << "frame " << i;
            }
        if (row.speed >= 0.0f) {
            const float seconds = float(last) / 30.0f;
            // Net travel of joint 0 in a straight line. The tolerance is 1% of the speed plus 1
            // mm/s, about 0.036 for 3.5 m/s, and the constant part keeps the check usable for
            // clips that stay in place.
            EXPECT_NEAR((e.Pos(last, 0) - e.Pos(0, 0)).Length() / seconds, row.speed, 0.01f * row.speed + 1e-3f);
        }
        if (f.cycle) {
            // Joint 0 is left out because it carries the clip's travel, so it needn't return to
            // where it began. The other joints must close the loop from the last frame to frame 0.
            for (int j = 1; j < e.joints; ++j)
                EXPECT_LT((e.local[size_t(last * e.joints + j)] - e.local[size_t(j)]).Length(), 0.005f) << "joint " << j;
        }
        // A negative contact frame marks a clip without a contact point.
        if (f.contactFrame >= 0) {
            const Vector3 contact(f.contact[0], f.contact[1], f.contact[2]);
            EXPECT_LT((e.Pos(f.contactFrame, f.strikeJoint) - contact).Length(), 0.108f);
        }
    }
}

class ClipPlayback : public ClipLibraryTest {
protected:
    // The base loads the bytes first, since the pack and both hierarchies are built from them, and
    // the layer is set up before a hierarchy is added.
    void SetUp() override {
        ClipLibraryTest::SetUp();
        test::SetUpSkeletonLayer();
        pack.SetBuffer(packBytes.data(), uint32_t(packBytes.size()));
        player = AddSkeletonHierarchy(playerHir.data(), playerHir.size(), "PLAYER01_SKEL.hir", false);
        AddSkeletonHierarchy(ballHir.data(), ballHir.size(), BallPhysics::kSkeletonFile, false);
    }
    // Undoes SetUp in reverse: the hierarchies go before the layer they were added to.
    void TearDown() override {
        ReleaseAllHierarchies();
        ShutdownAnimationLayer();
    }
    // The clip at the frame, evaluated once in a new animation frame.
    AL0_QuatAnimationCard* Play(IAL0_AnimatedSkeleton& s, IAL0_Animation* a, const char* clip, int frame, bool mirrored) {
        // A fatal ASSERT needs a function returning void, so this one can only record the failure
        // and go on.
        EXPECT_TRUE(AnimPack::LoadAnimationByName(pack, a, clip));
        AL0_QuatAnimationCard* card = AL0_QuatAnimationCard::Create(a, 100.0f);
        card->mirrored = mirrored ? 1 : 0;
        // The parameter is a time in milliseconds: frame 15 becomes 500.
        card->SetParameter(0, float(frame) * 1000.0f / 30.0f);
        // The skeleton now refers to the card, so the caller has to take it off again before
        // destroying the card, and free the animation last.
        s.SetCard(card);
        return card;
    }
    // Takes the translation row of the joint's matrix and scales it to metres, 10000 units to one.
    static Vector3 World(const IAL0_AnimatedSkeleton& s, int joint) {
        const Matrix44 m = s.JointWorld(joint, false);
        return Vector3(m.m[3][0], m.m[3][1], m.m[3][2]) * 0.0001f;
    }
    AnimPack pack;
    SkeletonHierarchy* player = nullptr;
};

TEST_F(ClipPlayback, TheMirroredLeftFootPassStrikesWithTheRightFoot) {
    const animtool::ClipFacts& f = Facts("psGL00");
    // The loop reads the feet by fixed joint numbers, so the clip must really strike with the left
    // foot, joint 22.
    ASSERT_EQ(f.strikeJoint, 22);
    Vector3 feet[2][2];  // [mirrored][left, right]
    for (int mirrored = 0; mirrored < 2; ++mirrored) {
        IAL0_AnimatedSkeleton s;
        s.SetHierarchy(player);
        IAL0_Animation* a = IAL0_Animation::Allocate();
        AL0_QuatAnimationCard* card = Play(s, a, "psGL00", f.contactFrame, mirrored != 0);
        IAL0_AnimatedSkeleton::BeginAnimationFrame();
        // The skeleton's own matrix is left alone and the root is placed by the clip, so the feet
        // can be compared directly with the generator's contact point.
        s.Evaluate(IAL0_AnimatedSkeleton::kAbsoluteRoot | IAL0_AnimatedSkeleton::kPlaceRoot, true);
        feet[mirrored][0] = World(s, 22);
        feet[mirrored][1] = World(s, 26);
        IAL0_AnimatedSkeleton::EndAnimationFrame();
        s.SetCard(nullptr);
        card->Destroy();
        IAL0_Animation::Free(a);
    }
    const Vector3 contact(f.contact[0], f.contact[1], f.contact[2]);
    EXPECT_LT((feet[0][0] - contact).Length(), 0.108f);
    // Mirrored: the right foot meets the contact point reflected across x.
    const Vector3 reflected(-contact.x, contact.y, contact.z);
    EXPECT_LT((feet[1][1] - reflected).Length(), 0.108f);
    // Compares the two passes with each other to 1 cm, far tighter than the contact check, so a
    // mirror that is slightly off still shows.
    EXPECT_NEAR(feet[1][1].x, -feet[0][0].x, 0.01f);
    EXPECT_NEAR(feet[1][1].z, feet[0][0].z, 0.01f);
}

TEST_F(ClipPlayback, ACaughtBallStaysBetweenTheHandsPlainAndMirrored) {
    BallPhysics ball;
    ASSERT_TRUE(ball.LoadResources(pack));
    for (int mirrored = 0; mirrored < 2; ++mirrored)
        for (int frame : {14, 20, 30}) {
            SCOPED_TRACE(testing::Message() << "mirrored " << mirrored << " frame " << frame);
            IAL0_AnimatedSkeleton holder;
            holder.SetHierarchy(player);
            // The holder stands at (3, 0, 4) facing +x.
            holder.worldMatrix.SetRow(0, {0, 0, -1, 0});
            // Row 2 is where local +z goes, here world +x, and row 0 sends local +x to -z, which
            // together make a quarter turn about y.
            holder.worldMatrix.SetRow(2, {1, 0, 0, 0});
            holder.worldMatrix.SetRow(3, {30000.0f, 0, 40000.0f, 1});
            IAL0_Animation* a = IAL0_Animation::Allocate();
            AL0_QuatAnimationCard* card = Play(holder, a, "kpCatchChest", frame, mirrored != 0);
            ball.AttachToSkeleton(&holder, 0);
            IAL0_AnimatedSkeleton::BeginAnimationFrame();
            holder.Evaluate(IAL0_AnimatedSkeleton::kWorldJoints, true);
            // Comes after Evaluate, when the holder's joints already have this frame's pose.
            ball.UpdateHeld();
            const Vector3 hands = (World(holder, 10) + World(holder, 16)) * 0.5f;
            const BallVec b = ball.GetPosition();
            EXPECT_LT((Vector3(b.x, b.y, b.z) - hands).Length(), 0.03f);
            // Keeps the hands between 0.176 and 0.256 m apart. Without it the midpoint check would
            // also pass with the arms spread wide.
            EXPECT_NEAR((World(holder, 10) - World(holder, 16)).Length(), 2 * 0.108f, 0.04f);
            IAL0_AnimatedSkeleton::EndAnimationFrame();
            // The ball outlives the holder, which ends with this pass of the loop, so it must let
            // go of it first.
            ball.DetachFromSkeleton();
            holder.SetCard(nullptr);
            card->Destroy();
            IAL0_Animation::Free(a);
        }
}

// The shot block's lunge steps out and stretches the leg of its side a fifth
// of a second in and holds it: the plain clip the right ankle far out to
// the right (-x), the mirrored one the left ankle to the left, the other
// foot well short of it.
TEST_F(ClipPlayback, TheLungeStretchesTheLegOnItsSideAndMirrorsToTheOther) {
    // At 30 frames a second these are 0.2, 0.3 and 0.5 s: the moment the stretch is reached and
    // two points in the hold.
    for (const int frame : {6, 9, 15}) {
        for (int mirrored = 0; mirrored < 2; ++mirrored) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " mirrored " << mirrored);
            IAL0_AnimatedSkeleton s;
            s.SetHierarchy(player);
            IAL0_Animation* a = IAL0_Animation::Allocate();
            AL0_QuatAnimationCard* card = Play(s, a, "sbLungeR", frame, mirrored != 0);
            IAL0_AnimatedSkeleton::BeginAnimationFrame();
            s.Evaluate(IAL0_AnimatedSkeleton::kAbsoluteRoot | IAL0_AnimatedSkeleton::kPlaceRoot, true);
            // Towards the side the clip plays to: right plain, left mirrored.
            const float out = mirrored ? 1.0f : -1.0f;
            // Multiplying by the side makes outward positive in both passes: a right ankle at x =
            // -0.8 reads 0.8 plain. Joint 21 is the left ankle and 25 the right.
            const float stretched = out * World(s, mirrored ? 21 : 25).x, other = out * World(s, mirrored ? 25 : 21).x;
            EXPECT_GT(stretched, 0.7f);
            // With the stretched ankle 0.8 m out, the other must be less than 0.3 m out, so a body
            // that merely shifts sideways fails.
            EXPECT_LT(other, stretched - 0.5f);
            IAL0_AnimatedSkeleton::EndAnimationFrame();
            s.SetCard(nullptr);
            card->Destroy();
            IAL0_Animation::Free(a);
        }
    }
}

}  // namespace
