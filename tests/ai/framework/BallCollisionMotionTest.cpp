#include <gtest/gtest.h>

#include <memory>

#include "ai/ballplay/PaBallCollision.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/MotionDatabase.h"
#include "camera/CutsceneManager.h"
#include "tests/anim/SkeletonFixture.h"
#include "tests/common/MatchHarness.h"

namespace {

// A player struck by the ball in a match on the disc's animations plays his
// reaction motion: the plan is accepted and the action lasts until that
// motion ends, not a frame.
TEST(BallCollisionMotion, TheReactionPlaysItsMotionToTheEnd) {
    test::SampleDisc::Mount();
    test::SetUpSkeletonLayer();
    LoadMotionDatabase();
    {
        test::MatchHarness match;
        match.StartMatch();
        CutsceneManager::Instance().Play();
        match.Run(30);
        Ai::Player* struck = match.GameRef().GetTeam(0)->GetPlayer(5);
        ASSERT_NE(struck, nullptr);
        auto* reaction = static_cast<Ai::PaBallCollision*>(Ai::CreateById(Ai::CLASS_PABALLCOLLISION, struck));
        for (int kind : {0, 3, 4}) EXPECT_EQ(reaction->PlayReaction(kind), 1) << "kind " << kind;
        EXPECT_TRUE(reaction->IsMotionStarted());
        reaction->Start();
        int frames = 0;
        while (struck->GetCurrentAction() == reaction && frames < 300) {
            match.Run(1);
            ++frames;
        }
        EXPECT_GT(frames, 10) << "the reaction ended before its motion played";
        EXPECT_LT(frames, 300) << "the reaction never ended";
    }
    UnloadMotionDatabase();
    ShutdownAnimationLayer();
    ReleaseAllHierarchies();
}

}  // namespace
