#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/ballplay/PaBallCollision.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionVector.h"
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

// Struck by a ball flying across him, a player is knocked the way the ball
// flies, whichever way he faced: his reaction turns to the ball's flight.
TEST(BallCollisionMotion, TheReactionTurnsToTheBallsFlight) {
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
        // The ball's velocity (x, z); he faces +z (heading 0) when it strikes.
        const float flights[][2] = {{25.0f, 0.0f}, {-18.0f, -18.0f}, {0.0f, -25.0f}};
        for (const auto& v : flights) {
            struck->SetOrientation(Vector3(0.0f, 0.0f, 1.0f, 0.0f));
            match.GameRef().GetBall().GetPhysics().m_velocity = BallVec(v[0], 3.0f, v[1], 0.0f);
            auto* reaction = static_cast<Ai::PaBallCollision*>(Ai::CreateById(Ai::CLASS_PABALLCOLLISION, struck));
            ASSERT_EQ(reaction->PlayReaction(0), 1);
            reaction->Start();
            match.Run(20);
            ASSERT_EQ(struck->GetCurrentAction(), reaction) << "the reaction ended early";
            MotionUnit::MotionVector facing = struck->GetMotionRecord()->facing;
            facing.Resolve();
            ASSERT_TRUE(facing.HasPolar());
            const float flight = std::atan2(v[0], v[1]);
            EXPECT_NEAR(MotionUnit::WrapAngle(facing.angle - flight), 0.0f, 0.2f) << "ball flying " << v[0] << " " << v[1];
            for (int frames = 0; struck->GetCurrentAction() == reaction && frames < 300; ++frames) match.Run(1);
            ASSERT_NE(struck->GetCurrentAction(), reaction) << "the reaction never ended";
        }
    }
    UnloadMotionDatabase();
    ShutdownAnimationLayer();
    ReleaseAllHierarchies();
}

}  // namespace
