// The players' animated entities in a running match: one skeleton each on
// the player hierarchy, evaluated once a frame where the AI puts the player,
// the joint and reach queries that read it, and the ball held in a player's
// hands.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/OfficialGroup.h"
#include "ai/framework/Officials.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/SelectTemplate.h"
#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/QuatAnimationCard.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "scene/PlayerEntity.h"
#include "tests/anim/SkeletonFixture.h"
#include "tests/common/MatchHarness.h"

namespace {

// The match's animations must be there before the teams make their players.
struct MatchAnimations {
    MatchAnimations() {
        test::SampleDisc::Mount();
        test::SetUpSkeletonLayer();
        LoadMotionDatabase();
    }
    ~MatchAnimations() {
        UnloadMotionDatabase();
        ShutdownAnimationLayer();
        ReleaseAllHierarchies();
    }
};

class CharacterSkeletonTest : public testing::Test {
protected:
    void SetUp() override {
        // No presentation: the start of match's cut-scene would move the players and the ball.
        match.StartMatchWithoutState();
        player = match.GameRef().GetTeam(0)->GetPlayer(3);
    }
    // Puts the player there facing the direction and runs one frame.
    void PlaceAndRun(const Vector3& position, const Vector3& facing) {
        player->SetPosition(position);
        player->SetOrientation(facing);
        match.Run(1);
    }
    MatchAnimations animations;
    test::MatchHarness match;
    Ai::Player* player = nullptr;
};

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(CharacterSkeletonTest, EveryPlayerHasASkeletonEvaluatedOnceAFrame) {
    const Ai::Game& game = match.GameRef();
    const int32_t players = game.GetTeam(0)->GetPlayerCount() + game.GetTeam(1)->GetPlayerCount();
    ASSERT_EQ(players, 22);
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t i = 0; i < game.GetTeam(side)->GetPlayerCount(); ++i) {
            const AiAnimEntity* entity = game.GetTeam(side)->GetPlayer(i)->GetAnimEntity();
            ASSERT_NE(entity, nullptr);
            ASSERT_NE(entity->GetSkeleton(), nullptr);
            EXPECT_EQ(entity->GetSkeleton()->hierarchy, gMotionSkeleton);
        }
    // The officials, when the match has them, are evaluated too.
    int32_t officials = 0;
    if (const Ai::OfficialGroup* group = game.GetOfficials())
        for (int32_t i = 0; i < Ai::Group::kMembers; ++i)
            if (const Ai::Extra* member = group->GetMember(i)) {
                ASSERT_NE(member->GetAnimEntity(), nullptr);
                EXPECT_NE(member->GetAnimEntity()->GetSkeleton(), nullptr);
                ++officials;
            }
    const uint64_t before = IAL0_AnimatedSkeleton::g_nEvaluations;
    match.Run(3);
    EXPECT_EQ(IAL0_AnimatedSkeleton::g_nEvaluations - before, uint64_t(3 * (players + officials)));
}

// The bind pose (no card yet) turned to the facing: the skeleton's forward
// (+z) along the facing, its left (+x) to the facing's left. Joint offsets
// from the player hierarchy: left foot 9 cm left, 2 cm up, 12 cm forward;
// left hand 18 cm left, 92 cm up; head 1.6 m up.
TEST_F(CharacterSkeletonTest, JointsStandWhereThePlayerStandsTurnedToHisFacing) {
    struct Case {
        Vector3 facing;
        Vector3 forward, left;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 1}, {1, 0, 0}},
        {{1, 0, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, -3}, {0, 0, -1}, {-1, 0, 0}},
    };
    const Vector3 at(12.0f, 0.0f, -7.5f, 1.0f);
    for (const Case& c : cases) {
        PlaceAndRun(at, c.facing);
        const Vector3 p = player->GetPosition();
        ExpectNear(player->GetJointPosition(22), p + c.forward * 0.12f + c.left * 0.09f + Vector3(0, 0.02f, 0));
        ExpectNear(player->GetJointPosition(26), p + c.forward * 0.12f - c.left * 0.09f + Vector3(0, 0.02f, 0));
        ExpectNear(player->GetJointPosition(10), p + c.left * 0.18f + Vector3(0, 0.92f, 0));
        ExpectNear(player->GetJointPosition(5), p + Vector3(0, 1.60f, 0));
    }
}

TEST_F(CharacterSkeletonTest, AMirroredAnimationSwapsTheLimbsAndReachIsTheFarthestLimb) {
    PlaceAndRun(Vector3(0, 0, 0, 1), Vector3(0, 0, 1));
    // The bind pose's limbs all lie within the least reach.
    EXPECT_FLOAT_EQ(player->GetReachRadiusSq(), AiAnimEntity::kMinReachSq);

    // The left hand held a metre in front of its forearm for one pose.
    IAL0_AnimatedSkeleton* skeleton = player->GetAnimEntity()->GetSkeleton();
    Matrix44 reaching = skeleton->hierarchy->matrices[10];
    reaching.m[3][2] = 10000.0f;
    skeleton->SetJointMatrix(10, reaching);
    match.Run(1);
    const Vector3 hand = player->GetJointPosition(10);
    EXPECT_NEAR(hand.z - player->GetPosition().z, 1.0f, 1e-3f);
    EXPECT_NEAR(player->GetReachRadiusSq(), 0.18f * 0.18f + 1.0f, 1e-3f);

    // Played mirrored, the body is turned over: the left hand does what the
    // right hand did, on its own side, and its index reads it there (a
    // caller naming an animation's authored side mirrors it itself). The
    // entity takes its card from the running selection every frame and keeps
    // the mirroring with the pose: the placed player stands on a clip, whose
    // card plays the walk's first frame (the left arm swung back, the right
    // forward: a stand is the same both ways, where an unmirrored pose would
    // pass for a mirrored one) turned over for one frame, then as authored.
    player->PlaceWithMotion(player->GetPosition(), Vector3(0, 0, 1), 0);
    match.Run(3);
    MotionUnit::CMotionTrack* track = player->GetMotionTrack();
    ASSERT_NE(track, nullptr);
    MotionUnit::CSelectAnim* selection = track->GetSelection();
    ASSERT_TRUE(selection != nullptr && selection->GetMotion() != nullptr && selection->entry != nullptr &&
                selection->entry->motionTemplate != nullptr);
    ASSERT_EQ(selection->entry->motionTemplate->GetKind(), MotionUnit::CMotionTemplate::kClip);
    AL0_QuatAnimationCard* card = static_cast<MotionUnit::CClipMotion*>(selection->GetMotion())->GetClipCard();
    ASSERT_NE(card, nullptr);
    const int32_t wasMirrored = card->mirrored;
    IAL0_Animation* const stand = card->animation;
    const float standValue = card->animationValue;
    IAL0_Animation* walk = IAL0_Animation::Allocate();
    ASSERT_TRUE(AnimPack::LoadAnimationByName(*gMotionAnimPack, walk, "walk_fwd"));
    card->SetAnimation(walk, standValue);
    card->mirrored = 1;
    card->SetParameter(0, 0.0f);
    match.Run(1);
    const Vector3 mirroredLeft = player->GetJointPosition(10);
    card->mirrored = 0;
    card->SetParameter(0, 0.0f);
    match.Run(1);
    const Vector3 plainLeft = player->GetJointPosition(10), plainRight = player->GetJointPosition(16);
    card->SetAnimation(stand, standValue);
    card->mirrored = wasMirrored;
    IAL0_Animation::Free(walk);
    // The hands swing apart: a pose that is not its own mirror image.
    ASSERT_GT(std::fabs(plainLeft.z - plainRight.z), 0.05f);
    const Vector3 at = player->GetPosition();
    EXPECT_GT(mirroredLeft.x - at.x, 0.0f);
    EXPECT_GT(plainLeft.x - at.x, 0.0f);
    // Facing +z, the mirror reflects x: the left hand stands where the right
    // one stood, reflected.
    EXPECT_NEAR(mirroredLeft.x - at.x, at.x - plainRight.x, 2e-3f);
    EXPECT_NEAR(mirroredLeft.y, plainRight.y, 2e-3f);
    EXPECT_NEAR(mirroredLeft.z, plainRight.z, 2e-3f);
}

TEST_F(CharacterSkeletonTest, AHeldBallFollowsItsHolderAndIsLetGoOnRelease) {
    Ai::Ball& ball = match.GameRef().GetBall();
    ASSERT_TRUE(ball.LoadResources(*gMotionAnimPack));
    IAL0_AnimatedSkeleton* skeleton = player->GetAnimEntity()->GetSkeleton();
    // A clip that names a ball animation; the ball's skeleton mirrors it.
    IAL0_Animation* kick = IAL0_Animation::Allocate();
    ASSERT_TRUE(AnimPack::LoadAnimationByName(*gMotionAnimPack, kick, "kick_events"));
    AL0_QuatAnimationCard* card = AL0_QuatAnimationCard::Create(kick, 100.0f);
    skeleton->SetCard(card);

    PlaceAndRun(Vector3(5.0f, 0.0f, 3.0f, 1.0f), Vector3(1, 0, 0));
    player->HoldBall();
    EXPECT_EQ(ball.GetHolder(), player);
    EXPECT_EQ(ball.GetPossessionState(), Ai::Ball::kHeld);
    EXPECT_EQ(ball.GetPhysics().HolderSkeleton(), skeleton);
    for (const Vector3& at : {Vector3(5.0f, 0.0f, 3.0f, 1.0f), Vector3(-20.0f, 0.0f, 10.0f, 1.0f)}) {
        PlaceAndRun(at, Vector3(0, 0, -1));
        // The ball animation holds the ball joint 11 cm above the root.
        const BallVec b = ball.GetPhysics().GetPosition();
        const Vector3 p = player->GetPosition();
        EXPECT_NEAR(b.x, p.x, 1e-3f);
        EXPECT_NEAR(b.y, 0.11f, 1e-3f);
        EXPECT_NEAR(b.z, p.z, 1e-3f);
    }

    ball.LosePossession(player);
    EXPECT_EQ(ball.GetPhysics().HolderSkeleton(), nullptr);
    EXPECT_EQ(ball.GetPhysics().Skeleton()->attachment, nullptr);
    skeleton->SetCard(nullptr);
    card->Destroy();
    IAL0_Animation::Free(kick);
}

}  // namespace
