/*
 * Runs skeletons through animation frames and compares their joint and world matrices with
 * positions worked out by hand. A frame goes from BeginAnimationFrame through Evaluate to
 * EndAnimationFrame, with Advance moving the clip where a card plays. Results are in CurrentBuffer
 * until the frame ends and in FinishedBuffer after it. SkeletonTableTest works from the bind pose
 * alone, and SkeletonCardTest adds two clips built in memory. The skeleton table, the scratchpad
 * address and the event switch are global, so a test that changes one must not leave it changed
 * for the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/PoseMath.h"
#include "anim/layer/QuatAnimationCard.h"
#include "tests/anim/SkeletonFixture.h"
#include "tools/animtool/AnimWriter.h"

namespace {

// Row 3 holds the translation; the other rows stay as the default constructor leaves them.
Matrix44 Translation(float x, float y, float z) {
    Matrix44 m;
    m.SetRow(3, {x, y, z, 1.0f});
    return m;
}

// Looks at row 3 only, so a wrong rotation shows only through the child joints it moves.
void ExpectTranslation(const Matrix44& m, float x, float y, float z, float tolerance = 1e-3f) {
    EXPECT_NEAR(m.m[3][0], x, tolerance);
    EXPECT_NEAR(m.m[3][1], y, tolerance);
    EXPECT_NEAR(m.m[3][2], z, tolerance);
}

// Joint 1 hangs on the root, joint 2 on joint 1; the root's bind matrix moves
// 7 units along x, so placing it accumulates 7 a frame.
class SkeletonTableTest : public testing::Test {
protected:
    void SetUp() override { test::SetUpSkeletonLayer(); }
    void TearDown() override { ShutdownAnimationLayer(); }
    // The parent of each joint, then its bind translation. The root names itself as its parent.
    test::HandHierarchy hier{{0, 0, 1}, {{7, 0, 0}, {0, 1000, 0}, {500, 0, 0}}};
};

TEST_F(SkeletonTableTest, IdsReuseTheLowestFreeSlotAndInitClearsTheTable) {
    auto* a = new IAL0_AnimatedSkeleton;
    auto* b = new IAL0_AnimatedSkeleton;
    auto* c = new IAL0_AnimatedSkeleton;
    // The three skeletons take ids 0, 1 and 2, so deleting b leaves a gap below c, which d must
    // fill instead of taking 3.
    EXPECT_EQ(b->id, 1);
    delete b;
    EXPECT_EQ(IAL0_AnimatedSkeleton::g_acState[1], 0);
    auto* d = new IAL0_AnimatedSkeleton;
    EXPECT_EQ(d->id, 1);
    EXPECT_EQ(IAL0_AnimatedSkeleton::LiveCount(), 3);
    (void)a;
    (void)c;
    // The pools go without destructors; a new layer must not see them.
    ShutdownAnimationLayer();
    test::SetUpSkeletonLayer();
    EXPECT_EQ(IAL0_AnimatedSkeleton::g_nTable, 0);
    EXPECT_EQ(IAL0_AnimatedSkeleton::g_apTable[1], nullptr);
    // Must find the table empty: a, c and d were never deleted, and an entry left over would point
    // into the old pools.
    IAL0_AnimatedSkeleton::ReleaseAllSkeletonCards();
    auto* e = new IAL0_AnimatedSkeleton;
    EXPECT_EQ(e->id, 0);
    delete e;
}

// The skeletons are made in the death test's child process, so the table of the parent process
// does not fill up.
TEST_F(SkeletonTableTest, A501stSkeletonStops) {
    EXPECT_DEATH(
        {
            for (int i = 0; i < 501; ++i) new IAL0_AnimatedSkeleton;
        },
        "more than 500 skeletons at once");
}

TEST_F(SkeletonTableTest, BindPoseResolvesWorldJointsSkippingTheRootAndOverridesHoldOnce) {
    IAL0_AnimatedSkeleton s;
    s.SetHierarchy(&hier.h);
    EXPECT_EQ(s.jointFlags[0], 0x17F);
    // Stages 2 alone: the root keeps its matrix, and its children are not
    // multiplied by it.
    s.SetJointMatrix(2, Translation(0, 0, 9));
    IAL0_AnimatedSkeleton::BeginAnimationFrame();
    s.Evaluate(IAL0_AnimatedSkeleton::kWorldJoints, true);
    ExpectTranslation(s.CurrentBuffer()[0], 7, 0, 0);
    ExpectTranslation(s.CurrentBuffer()[1], 0, 1000, 0);
    ExpectTranslation(s.CurrentBuffer()[2], 0, 1000, 9);  // the override, once
    EXPECT_EQ(s.jointFlags[2] & IAL0_AnimatedSkeleton::kOverride, 0);
    IAL0_AnimatedSkeleton::EndAnimationFrame();
    // Ending the frame swaps the two buffers, so the one just evaluated is now the finished one.
    EXPECT_EQ(s.bufferIndex, 1);
    ExpectTranslation(s.FinishedBuffer()[2], 0, 1000, 9);

    // Stages 4 place the root into the world matrix frame after frame.
    for (int frame = 1; frame <= 2; ++frame) {
        IAL0_AnimatedSkeleton::BeginAnimationFrame();
        s.Evaluate(IAL0_AnimatedSkeleton::kPlaceRoot, true);
        s.Evaluate(IAL0_AnimatedSkeleton::kPlaceRoot, true);  // done already: nothing moves
        IAL0_AnimatedSkeleton::EndAnimationFrame();
        ExpectTranslation(s.worldMatrix, 7.0f * frame, 0, 0);
        // The root's movement has gone into worldMatrix, so its own joint matrix is the identity
        // and the movement is not counted twice.
        EXPECT_EQ(s.FinishedBuffer()[0], Matrix44::Identity());
        ExpectTranslation(s.FinishedBuffer()[2], 500, 1000, 0);
    }
    // 0x10 without an attachment replaces the world matrix.
    IAL0_AnimatedSkeleton::BeginAnimationFrame();
    s.Evaluate(IAL0_AnimatedSkeleton::kPlaceRoot | IAL0_AnimatedSkeleton::kAbsoluteRoot, true);
    ExpectTranslation(s.worldMatrix, 7, 0, 0);
    // A skeleton not evaluated in a frame keeps its buffer.
    const int before = s.bufferIndex;
    IAL0_AnimatedSkeleton::EndAnimationFrame();
    IAL0_AnimatedSkeleton::BeginAnimationFrame();
    IAL0_AnimatedSkeleton::EndAnimationFrame();
    EXPECT_EQ(s.bufferIndex, before ^ 1);
}

TEST_F(SkeletonTableTest, AWorkAreaNotAtTheScratchpadStartStops) {
    IAL0_AnimatedSkeleton s;
    s.SetHierarchy(&hier.h);
    // Evaluate needs the scratchpad from its first byte, so any other current address counts as in
    // use.
    ScratchPad::m_uiCurrentAddress = ScratchPad::Start() + 0x40;
    EXPECT_DEATH(s.Evaluate(IAL0_AnimatedSkeleton::kPlaceRoot, true), "Evaluate: the scratchpad is in use");
    // Evaluate died in a child process, so here the address is still moved and has to be put back.
    ScratchPad::m_uiCurrentAddress = ScratchPad::Start();
}

// Clips of 31 frames at 30 fps: "root" moves joint 0 forward 100 units a frame
// and carries an event 128 at frame 3; "still" moves nothing.
std::vector<uint8_t> MakePack() {
    // 31 frames are 30 steps, so a clip lasts 1 s. Joint 2 is in neither mask and keeps its bind
    // matrix.
    auto clip = [](const char* name, bool root) {
        animtool::PackAnimation a;
        a.name = name;
        a.frames = 31;
        a.loop = true;
        a.rotationMask = 0x3u;
        a.translationMask = root ? 0x3u : 0x2u;
        a.keys.resize(31);
        a.hasKey.assign(31, false);
        // Only even frames have keys. Frame 3, reached after 100 ms, lies between the root's keys
        // at 0.02 and 0.04 m, so the 300 units expected there depend on interpolation.
        for (uint32_t f = 0; f < 31; f += 2) {
            a.hasKey[f] = true;
            a.keys[f].rotations = {0, 0};
            // Translations follow each other in joint order without gaps, so the root's three
            // floats must come before those of joint 1. 0.01 m is 100 units.
            if (root) a.keys[f].translations = {0.0f, 0.0f, 0.01f * f};
            // Joint 1 sits 0.1 m along x from the root.
            a.keys[f].translations.insert(a.keys[f].translations.end(), {0.1f, 0.0f, 0.0f});
        }
        if (root) a.events = {{128, 3, {5}}};
        return a;
    };
    std::vector<uint8_t> out;
    std::string error;
    animtool::WritePack({{"SKEL", {clip("root", true), clip("still", false)}}}, &out, &error);
    return out;
}

class SkeletonCardTest : public SkeletonTableTest {
protected:
    // The layer has to be up before animations can be allocated from it. The animations point into
    // bytes, so bytes is a member and outlives them.
    void SetUp() override {
        SkeletonTableTest::SetUp();
        bytes = MakePack();
        pack.SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        animations = IAL0_Animation::AllocateArray(2);
        ASSERT_TRUE(AnimPack::LoadAnimationByName(pack, &animations[0], "root"));
        ASSERT_TRUE(AnimPack::LoadAnimationByName(pack, &animations[1], "still"));
    }
    void TearDown() override {
        IAL0_Animation::Free(animations);
        SkeletonTableTest::TearDown();
    }
    // Each call makes a new card on a shared animation, so several skeletons can play one clip
    // independently. The caller destroys the card unless it is pushed as an override.
    AL0_QuatAnimationCard* Card(int i) { return AL0_QuatAnimationCard::Create(&animations[i], 100.0f); }
    std::vector<uint8_t> bytes;
    AnimPack pack;
    IAL0_Animation* animations = nullptr;
};

// user is the pointer given to AddEventHandler, here the list to fill. An event without a payload
// is recorded as -1.
void CountEvent(IAL0_AnimatedSkeleton*, IAL0_FrameCard*, IAL0_EventStruct& event, void* user) {
    auto* seen = static_cast<std::vector<int>*>(user);
    seen->push_back(event.payloadSize > 0 ? event.payload[0] : -1);
}

// The root's bind offset of 7 does not enter while the card plays: joint 2 comes to x = 1500, not
// 1507.
TEST_F(SkeletonCardTest, TwoJointClipWithStages4GivesHandComputedWorldJoints) {
    IAL0_AnimatedSkeleton s;
    s.SetHierarchy(&hier.h);
    AL0_QuatAnimationCard* card = Card(1);
    s.SetCard(card);
    s.worldMatrix = Translation(0, 0, 3000);
    IAL0_AnimatedSkeleton::BeginAnimationFrame();
    s.Evaluate(IAL0_AnimatedSkeleton::kPlaceRoot, true);
    // Joint 1: the clip's 0.1 m (1000 units) onto its bind 1000 up; joint 2
    // its bind 500 along x below it; the world places them 3000 along z.
    ExpectTranslation(s.CurrentBuffer()[1], 1000, 1000, 0, 0.5f);
    ExpectTranslation(s.CurrentBuffer()[2], 1500, 1000, 0, 0.5f);
    ExpectTranslation(s.JointWorld(2, false), 1500, 1000, 3000, 0.5f);
    card->Destroy();
}

TEST_F(SkeletonCardTest, RootMotionAccumulatesOrIsTakenAbsoluteAndIsPlacedOncePerFrame) {
    IAL0_AnimatedSkeleton walker, actor, split;
    for (IAL0_AnimatedSkeleton* s : {&walker, &actor, &split}) {
        s->SetHierarchy(&hier.h);
        s->SetCard(Card(0));
    }
    for (int frame = 1; frame <= 3; ++frame) {
        IAL0_AnimatedSkeleton::BeginAnimationFrame();
        for (IAL0_AnimatedSkeleton* s : {&walker, &actor, &split}) s->Advance(100.0f);  // 3 frames: 300 units
        walker.Evaluate(IAL0_AnimatedSkeleton::kPlaceRoot, true);
        // The absolute root takes the clip's whole root position, while walker adds the movement
        // since its last frame. Both give 300 units a frame here because the 300 ms played stay
        // within the 1 s clip.
        actor.Evaluate(IAL0_AnimatedSkeleton::kPlaceRoot | IAL0_AnimatedSkeleton::kAbsoluteRoot, true);
        split.Evaluate(IAL0_AnimatedSkeleton::kLocalPose, true);
        split.card->Advance(100.0f);  // the local pose and root motion are already taken
        split.Evaluate(IAL0_AnimatedSkeleton::kPlaceRoot, true);
        IAL0_AnimatedSkeleton::EndAnimationFrame();
        EXPECT_NEAR(walker.worldMatrix.m[3][2], 300.0f * frame, 0.5f) << frame;
        EXPECT_NEAR(actor.worldMatrix.m[3][2], 300.0f * frame, 0.5f) << frame;
        EXPECT_NEAR(split.worldMatrix.m[3][2], walker.worldMatrix.m[3][2], 0.5f) << frame;
        // Takes back the extra 100 ms, so split starts the next frame at the same clip time as the
        // others.
        split.card->Advance(-100.0f);
    }
    // The absolute root does not accumulate: the same time again gives the same place.
    IAL0_AnimatedSkeleton::BeginAnimationFrame();
    actor.Evaluate(IAL0_AnimatedSkeleton::kPlaceRoot | IAL0_AnimatedSkeleton::kAbsoluteRoot, true);
    // 300 ms is frame 9 of the clip, at 100 units a frame.
    EXPECT_NEAR(actor.worldMatrix.m[3][2], 900.0f, 0.5f);
    for (IAL0_AnimatedSkeleton* s : {&walker, &actor, &split}) s->card->Destroy();
}

TEST_F(SkeletonCardTest, EventsReachTheirHandlersOnlyWhileEnabled) {
    IAL0_AnimatedSkeleton s;
    s.SetHierarchy(&hier.h);
    std::vector<int> seen;
    s.AddEventHandler(128, &CountEvent, &seen);
    AL0_QuatAnimationCard* card = Card(0);
    s.SetCard(card);  // registers 128 with the card
    IAL0_AnimatedSkeleton::BeginAnimationFrame();
    s.Advance(150.0f);  // past frame 3
    s.Evaluate(IAL0_AnimatedSkeleton::kWorldJoints, true);
    EXPECT_EQ(seen, std::vector<int>{5});
    g_bAnimEventsEnabled = 0;
    // 150 + 1000 ms is once round the 1 s clip to frame 4.5 again, so frame 3 is crossed once
    // more.
    s.Advance(1000.0f);  // round the loop, past frame 3 again
    IAL0_AnimatedSkeleton::BeginAnimationFrame();
    s.Evaluate(IAL0_AnimatedSkeleton::kWorldJoints, true);
    EXPECT_EQ(seen.size(), 1u);
    // The switch is global, and later tests need events on.
    g_bAnimEventsEnabled = 1;
    card->Destroy();
}

TEST_F(SkeletonCardTest, OverridesPushAndPopAndReleaseAllEndsThem) {
    IAL0_AnimatedSkeleton s;
    s.SetHierarchy(&hier.h);
    AL0_QuatAnimationCard* own = Card(1);
    s.SetCard(own);
    // Without an override there is nothing to pop, and the skeleton's own card stays in place.
    EXPECT_EQ(s.PopCardOverride(), nullptr);
    EXPECT_EQ(s.card, own);
    s.PushCardOverride(Card(0));
    s.PushCardOverride(Card(0));  // the first override tree is destroyed
    // Getting own back shows that the second push did not save the first override as the card to
    // return to.
    EXPECT_EQ(s.PopCardOverride(), own);
    EXPECT_EQ(s.overrideActive, 0);
    std::vector<int> seen;
    s.AddEventHandler(128, &CountEvent, &seen);
    s.PushCardOverride(Card(0));
    IAL0_AnimatedSkeleton::ReleaseAllSkeletonCards();
    EXPECT_EQ(s.card, nullptr);
    EXPECT_EQ(s.overrideActive, 0);
    EXPECT_TRUE(s.eventManager.Elements().empty());
    // The release took this card from the skeleton without destroying it, so the test still has
    // to.
    own->Destroy();
}

}  // namespace
