/*
 * Checks the animation layer against the sample disc's files, from loading to posed joints. The
 * fixture mounts the disc and starts the layer before each of its tests, which then look up
 * skeletons, read clips from a pack and compare the joint matrices left on a pose bench with ones
 * worked out by hand. The kick test goes one level higher and lets a tree of cards write the pose
 * program. The last two tests need no fixture: they run the dump tool as a separate process and
 * search its text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/QuatAnimationCard.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "tests/anim/PoseFixture.h"
#include "tests/common/SampleDisc.h"

namespace {

// Multiplies degrees into radians: -25 * kDegrees is about -0.436.
constexpr float kDegrees = 3.14159265f / 180.0f;

void ExpectNear(const Matrix44& m, const Matrix44& e, float rotationTol, float translationTol) {
    // Row 3 holds the translation, in the units of the matrices compared, so it gets a tolerance
    // of its own.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], e.m[r][c], r == 3 ? translationTol : rotationTol) << "row " << r << " column " << c;
}

class SampleDiscAnimTest : public testing::Test {
protected:
    void SetUp() override {
        test::SampleDisc::Mount();
        InitAnimationLayer(0.02f);
    }
    void TearDown() override {
        ReleaseAllHierarchies();
        ShutdownAnimationLayer();
    }
};

TEST_F(SampleDiscAnimTest, PlayerSkeletonBindsAsBuilt) {
    SkeletonHierarchy* h = GetSkeletonHierarchy("animation/PLAYER01_SKEL.hir");
    // The count includes the root, so joints run from 0 to 26; it is asserted because the checks
    // below index up to 26.
    ASSERT_EQ(h->jointCount, 27);
    EXPECT_EQ(h->scale, 100.0f);
    // The lookup goes by file name: another directory must give the same object, not a second
    // copy.
    EXPECT_EQ(GetSkeletonHierarchy("other/PLAYER01_SKEL.hir"), h);
    // Parents: the chain from the left foot to the root, and its mirror.
    const int left[] = {22, 21, 20, 19, 1, 0};
    const int right[] = {26, 25, 24, 23, 1, 0};
    // Five steps cover the six entries, because each step also reads the next one as the expected
    // parent.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(h->Parent(left[i]), left[i + 1]);
        EXPECT_EQ(h->Parent(right[i]), right[i + 1]);
    }
    EXPECT_EQ(h->Parent(6), 3);   // the prop hangs on the chest
    EXPECT_EQ(h->Parent(13), 3);  // both clavicles too
    // In 1/10000 m: the left foot at (9, 2, 12) cm, the head joint at 160 cm;
    // the inverse bind matrices undo the skeleton-space offsets.
    EXPECT_FLOAT_EQ(h->inverseBindMatrices[22].m[3][0], -900.0f);
    EXPECT_FLOAT_EQ(h->inverseBindMatrices[22].m[3][1], -200.0f);
    EXPECT_FLOAT_EQ(h->inverseBindMatrices[22].m[3][2], -1200.0f);
    // The right foot mirrors the left in x, at -9 cm, so its inverse offset is positive.
    EXPECT_FLOAT_EQ(h->inverseBindMatrices[26].m[3][0], 900.0f);
    EXPECT_FLOAT_EQ(h->inverseBindMatrices[5].m[3][1], -16000.0f);
    SkeletonHierarchy* ball = GetSkeletonHierarchy("animation/BALL_SKEL.hir");
    ASSERT_EQ(ball->jointCount, 2);
    // This reads the matrix itself, not its inverse, so the sign stays positive: 1100 units are 11
    // cm.
    EXPECT_FLOAT_EQ(ball->matrices[1].m[3][1], 1100.0f);
}

TEST_F(SampleDiscAnimTest, TestPackPlaysThroughThePoseProgram) {
    AnimPack pack;
    ASSERT_TRUE(pack.Load("animation/anim-pack.taf"));
    IAL0_Animation* walk = IAL0_Animation::Allocate();
    ASSERT_TRUE(AnimPack::LoadAnimationByName(pack, walk, "walk_fwd"));
    EXPECT_EQ(walk->frameCount, 31u);
    EXPECT_EQ(walk->loopFlag, 1u);
    IAL0_Animation* kick = IAL0_Animation::Allocate();
    ASSERT_TRUE(AnimPack::LoadAnimationByName(pack, kick, "kick_events"));
    EXPECT_STREQ(BallAnimationName(kick->chunk), "ball_kick");
    int balls = 0;
    // One call returns all the ball clips as an array and reports their number through the
    // pointer; the array is later freed with a single Free.
    IAL0_Animation* ball = LoadBallAnimations(pack, &balls);
    // The hand-written ball clip and the generated library's ten; read
    // backwards, the first child ends up last.
    ASSERT_EQ(balls, 11);
    EXPECT_EQ(ball[balls - 1].frameCount, 25u);

    SkeletonHierarchy* h = GetSkeletonHierarchy("animation/PLAYER01_SKEL.hir");
    test::PoseBench bench(h->jointCount);
    // The binds must be in place before Upload, since the expected matrices below are built from
    // the same ones.
    for (int j = 0; j < h->jointCount; ++j) bench.binds[j] = h->matrices[j];
    bench.Upload();
    bench.skeleton.translationScale = 0.01f;  // to centimetres
    // The value returned for each sample goes into the program as the word after kPoseSample,
    // which is how a run names the sample it plays.
    const float h0 = bench.AddSample(*walk, 0.0f);
    const float h30 = bench.AddSample(*walk, 30.0f);
    bench.Run({kPoseSample, test::FloatWord(h0), kPoseFinish, kPoseEnd});
    // Keys packed within half a degree: 0.01 on rotation entries.
    Matrix44 thigh = Matrix44::FromEuler(-25.0f * kDegrees, 0, 0) * h->matrices[19];
    // Only the three translation entries are scaled, to match translationScale; the corner entry
    // m[3][3] stays as it is.
    for (int c = 0; c < 3; ++c) thigh.m[3][c] *= 0.01f;
    ExpectNear(bench.work[19], thigh, 0.01f, 1e-3f);
    // Mirrored, the right thigh takes the left thigh's key (a turn about x
    // reflects onto itself).
    bench.Run({kPoseBeginMirror, kPoseSample, test::FloatWord(h0), kPoseEndMirror, kPoseFinish, kPoseEnd});
    // The angle keeps its sign, but the bind is that of joint 23, so the offset comes from the
    // right side.
    Matrix44 mirrored = Matrix44::FromEuler(-25.0f * kDegrees, 0, 0) * h->matrices[23];
    for (int c = 0; c < 3; ++c) mirrored.m[3][c] *= 0.01f;
    ExpectNear(bench.work[23], mirrored, 0.01f, 1e-3f);
    // Root motion: 1.4 m forward over the cycle, on joint 0.
    bench.data = bench.data + (bench.cursor - bench.data) / 2;  // the second record
    // Frame 30 is the last of the 31, where the cycle's travel is complete. Halving the written
    // span finds its record only because exactly two samples of equal size were added.
    bench.Run({kPoseSample, test::FloatWord(h30), kPoseFinish, kPoseEnd});
    EXPECT_NEAR(bench.work[0].m[3][2], 140.0f, 1e-3f);
    EXPECT_NEAR(bench.work[0].m[3][0], 0.0f, 1e-3f);
    IAL0_Animation::Free(walk);
    IAL0_Animation::Free(kick);
    IAL0_Animation::Free(ball);
}

// The user pointer is the vector given to AddHandler; it collects the states in the order of the
// calls.
void OnContact(IAL0_AnimatedSkeleton*, IAL0_FrameCard*, IAL0_EventStruct& e, void* user) {
    static_cast<std::vector<int>*>(user)->push_back(e.state);
}

// The kick clip blended at 0.25 with itself mirrored: its right thigh turns
// about x (-30 degrees at frame 0, 50 at 11, 0 at 24); the mirrored copy
// gives the left thigh that turn and the right thigh none. So the right thigh
// turns by 0.75 of the clip's angle and the left by 0.25.
TEST_F(SampleDiscAnimTest, BlendOfTwoCardsPlaysTheKickWithItsContactEvent) {
    AnimPack pack;
    ASSERT_TRUE(pack.Load("animation/anim-pack.taf"));
    IAL0_Animation* kick = IAL0_Animation::Allocate();
    ASSERT_TRUE(AnimPack::LoadAnimationByName(pack, kick, "kick_events"));
    auto* blend = new IAL0_BlendCard(0.25f);
    // Weight 0 would be all childA, so 0.25 leaves the plain clip 0.75 of the pose and gives the
    // mirrored one the rest. Both cards play the same loaded clip.
    blend->childA = AL0_QuatAnimationCard::Create(kick, 100.0f);
    blend->childB = AL0_QuatAnimationCard::Create(kick, 100.0f);
    blend->childB->mirrored = 1;
    blend->RegisterEventId(128);
    IAL0_EventManager manager;
    std::vector<int> states;
    manager.AddHandler(128, OnContact, &states);

    test::PoseBench bench;
    bench.Upload();
    struct Moment {
        float timeMs;
        float angleDegrees;
        bool contact;
    };
    // Times map to frames at 30 per second. 200 ms is frame 6, an angle of about 13.6 degrees, so
    // the right thigh turns 10.2 and the left 3.4. 600 ms is frame 18, 7 frames into the 13 of the
    // return. The contact at frame 11, about 367 ms, falls between these two moments.
    const Moment moments[] = {{0.0f, -30.0f, false}, {200.0f, -30.0f + 80.0f * 6 / 11, false},
                              {600.0f, 50.0f - 50.0f * 7 / 13, true}};
    float now = 0.0f;
    for (const Moment& m : moments) {
        // Advance takes a step, not a time, so the calls pass 0, 200 and 400 ms.
        blend->Advance(m.timeMs - now);
        now = m.timeMs;
        bench.stream.Clear();
        // EmitPose writes sample data and program words and returns the end of the data; the
        // closing finish and end words are left to the caller.
        uint8_t* end = blend->EmitPose(~0ull, bench.data, bench.stream);
        bench.stream.Append(kPoseFinish);
        bench.stream.Append(kPoseEnd);
        RunPoseProgram(bench.skeleton, bench.data, bench.mirror, bench.work, end, bench.stream.Words(),
                       bench.current.data());
        // No skeleton binds were copied into this bench, so the expected matrices are pure
        // rotations without an offset.
        ExpectNear(bench.work[23], Matrix44::RotX(0.75f * m.angleDegrees * kDegrees), 0.01f, 1e-3f);
        ExpectNear(bench.work[19], Matrix44::RotX(0.25f * m.angleDegrees * kDegrees), 0.01f, 1e-3f);
        IAL0_EventVector events;
        const bool fired = blend->CollectEvents(&manager, events);
        EXPECT_EQ(fired, m.contact) << m.timeMs;
        if (m.contact) {
            // Both children play the clip, yet one event is expected, while the handler has been
            // called twice, with state 1 and then 3.
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0]->eventId, 128);
            EXPECT_EQ(events[0]->payload[0], 1);  // the payload "01000000"
            EXPECT_EQ(states, (std::vector<int>{1, 3}));
        }
        // Freed on every pass, since each moment collects into a new vector.
        FreeEvents(events);
    }
    // The card tree goes before the clip that its cards were created from.
    blend->Destroy();
    IAL0_Animation::Free(kick);
}

TEST(AnimTool, DumpPrintsTheSampleDisc) {
    const std::string stage = test::BuildDir() + "/disc-stage/animation/";
    const std::string command = std::string(ANIMTOOL_PATH) + " dump " + stage + "PLAYER01_SKEL.hir " + stage +
                                "BALL_SKEL.hir " + stage + "anim-pack.taf";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    // The loop above has read to the end of the output; pclose then waits for the tool, and 0
    // means it exited without an error.
    EXPECT_EQ(pclose(p), 0);
    // Each text is searched on its own, so their order is not checked. The totals agree: 107
    // player and 11 ball animations make 118.
    for (const char* text : {"26 joints and the root", "22 l_foot      parent 21", "1 ball", "animations (118):",
                             "walk_fwd", "event 128 at 11", "ball ball_kick", "mvFsprint", "ball b_kpCatchChest",
                             "PLAYER01_SKEL            107 animations", "BALL_SKEL                11 animations"})
        EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
}

TEST(AnimTool, DumpClipPrintsTheRootTheFeetAndTheEvents) {
    const std::string stage = test::BuildDir() + "/disc-stage/animation/";
    const std::string command = std::string(ANIMTOOL_PATH) + " dump --clip tkSlideR " + stage + "anim-pack.taf";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    EXPECT_EQ(pclose(p), 0);
    // The spaces are part of the match, so a change of column widths breaks it. Row 30 is the last
    // of 31 frames counted from 0.
    for (const char* text : {"tkSlideR (PLAYER01_SKEL): frames 31", "left foot  right foot", "event 126", "event 127",
                             "event 128 type 2", "   30 "})
        EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
}

}  // namespace
