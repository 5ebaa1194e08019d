#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/SetPieceTakers.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/MotionDatabase.h"
#include "tests/anim/SkeletonFixture.h"
#include "tests/common/MatchHarness.h"

namespace {

using test::MatchHarness;

// The skeleton's hands.
constexpr int32_t kLeftHand = 10;
constexpr int32_t kRightHand = 16;

float GroundDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// What one kick-off showed: the taker's record once he struck, the state
// after the strike frame and where the ball was when the pass should have
// arrived.
struct KickOffSeen {
    const Ai::PrKickOffTaker* taker = nullptr;
    bool plannedBeforeReady = false;
    int32_t stateAfterStrike = -1;
    float ballToTarget = -1.0f;
    float nearestMateAtPlan = -1.0f;
    float receiverAtPlan = -1.0f;
};

// A match of the sample disc on its animations (each test starts it).
class AnimatedMatch : public testing::Test {
protected:
    void SetUp() override {
        test::SampleDisc::Mount();
        test::SetUpSkeletonLayer();
        LoadMotionDatabase();
        m_match = std::make_unique<MatchHarness>();
        m_frame = Ai::GameServices::Program().GetSecondsPerFrame();
    }
    void TearDown() override {
        m_match.reset();
        UnloadMotionDatabase();
        ShutdownAnimationLayer();
        ReleaseAllHierarchies();
    }

    Ai::PrKickOffTaker* FindTaker() {
        for (int side = 0; side < 2; ++side) {
            Ai::Team& team = *m_match->GameRef().GetTeam(side);
            for (int i = 0; i < team.GetPlayerCount(); ++i)
                if (Ai::PlayerRole* role = team.GetPlayer(i)->GetCurrentRole();
                    role && role->IsA(Ai::CLASS_PRKICKOFFTAKER))
                    return static_cast<Ai::PrKickOffTaker*>(role);
        }
        return nullptr;
    }

    // A kick-off of team 0, to its strike, then on until the pass is due.
    KickOffSeen RunFirstKickOff() {
        m_match->StartMatchWithoutState();
        Ai::Game& game = m_match->GameRef();
        auto* kickOff = static_cast<Ai::GsSetPiece*>(Ai::CreateById(Ai::CLASS_GSKICKOFF, &game));
        kickOff->SetIncident(game.GetTeam(0));
        kickOff->Activate();
        KickOffSeen seen;
        Ai::PrKickOffTaker* taker = nullptr;
        for (int f = 0; f < 60 * 30 && !(taker && taker->IsStruck()); ++f) {
            m_match->Run(1);
            if (!taker && (taker = FindTaker()) != nullptr) continue;
            if (taker && taker->IsPassPlanned() && seen.nearestMateAtPlan < 0.0f) {
                // The receiver is the nearest outfield team-mate when the
                // pass is planned.
                const Ai::Player& passer = *taker->GetPlayer();
                const Ai::Team& team = *passer.GetTeam();
                seen.nearestMateAtPlan = 1e9f;
                for (int i = 0; i < team.GetPlayerCount(); ++i) {
                    const Ai::Player* mate = team.GetPlayer(i);
                    if (mate == &passer || mate->IsKeeper()) continue;
                    seen.nearestMateAtPlan =
                        std::fmin(seen.nearestMateAtPlan, GroundDistance(mate->GetPosition(), passer.GetPosition()));
                }
                if (taker->GetPassReceiver())
                    seen.receiverAtPlan = GroundDistance(taker->GetPassReceiver()->GetPosition(), passer.GetPosition());
            }
        }
        if (!taker || !taker->IsStruck()) return seen;
        seen.taker = taker;
        // The kick-off is taken at the strike: normal play next frame.
        m_match->Run(1);
        seen.stateAfterStrike = game.GetStateId();
        // Where the ball is once its flight time is over.
        const float arrival = taker->GetStrikeTime() + taker->GetPassFlightTime();
        while (Ai::GetAiTime() + 0.5f * m_frame < arrival) m_match->Run(1);
        const BallVec b = game.GetBall().GetPhysics().GetPosition();
        seen.ballToTarget = GroundDistance(Vector3(b.x, 0.0f, b.z, 1.0f), taker->GetPassTarget());
        return seen;
    }

    std::unique_ptr<MatchHarness> m_match;
    float m_frame = 0.0f;
};

// The kick-off's taker passes to his nearest team-mate: the pass is launched
// at the strike, the kick-off is taken there and the ball arrives within 2 m
// of the pass's target.
TEST_F(AnimatedMatch, TheTakerPassesToHisNearestTeamMate) {
    const KickOffSeen seen = RunFirstKickOff();
    ASSERT_NE(seen.taker, nullptr) << "no kick-off was struck";
    EXPECT_NEAR(seen.receiverAtPlan, seen.nearestMateAtPlan, 1e-3f);
    EXPECT_EQ(seen.stateAfterStrike, Ai::CLASS_GSNORMALPLAY);
    const Ai::Ball& ball = m_match->GameRef().GetBall();
    EXPECT_EQ(ball.GetReleaseKind(), Ai::Ball::kReleaseBodyCollision) << "a kick without an action";
    EXPECT_NEAR(ball.GetReleaseTime(), seen.taker->GetStrikeTime(), 1e-4f);
    EXPECT_LT(seen.ballToTarget, 2.0f);
    EXPECT_EQ(ball.GetLastPlayedBy(), seen.taker->GetPlayer());
}

// The strike comes from the pass motion's own strike frame, within one frame
// of the contact the plan asked for, with the striking foot at the ball.
// Disabled until the one-step planner plays type-3 plans: today the plan is
// chosen as a stand and the taker strikes after waiting for the frame.
TEST_F(AnimatedMatch, DISABLED_TheStrikeFrameComesAtThePlannedContactFromTheFoot) {
    const KickOffSeen seen = RunFirstKickOff();
    ASSERT_NE(seen.taker, nullptr) << "no kick-off was struck";
    EXPECT_TRUE(seen.taker->WasStruckByFrameEvent());
    EXPECT_NEAR(seen.taker->GetStrikeTime(), seen.taker->GetPlannedContactTime(), m_frame + 1e-4f);
    EXPECT_LT(GroundDistance(seen.taker->GetFootAtStrike(), seen.taker->GetBallAtStrike()), 0.35f);
}

// A keeper's catch frame gives him the ball, which the AI ball then carries
// between his hands; his throw's release frame lets it go.
TEST_F(AnimatedMatch, AKeepersCatchIsCarriedBetweenHisHandsUntilHisRelease) {
    m_match->StartMatchWithoutState();
    static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &m_match->GameRef()))->Activate();
    m_match->Run(2);
    Ai::Ball& ball = m_match->GameRef().GetBall();
    Ai::Player& keeper = *m_match->GameRef().GetTeam(0)->GetKeeper();
    ball.PlaceAt(keeper.GetJointPosition(kLeftHand));
    keeper.OnAnimationEvent(0, 0, 0.0f, 0.0f);
    ASSERT_EQ(ball.GetHolder(), &keeper);
    EXPECT_EQ(ball.GetPossessionState(), Ai::Ball::kHeld);
    for (int f = 0; f < 10; ++f) {
        m_match->Run(1);
        const Vector3 hands = (keeper.GetJointPosition(kLeftHand) + keeper.GetJointPosition(kRightHand)) * 0.5f;
        const BallVec b = ball.GetPhysics().GetPosition();
        EXPECT_LT((Vector3(b.x, b.y, b.z, 1.0f) - hands).Length(), 0.05f) << "frame " << f;
    }
    keeper.OnAnimationEvent(2, 0, 0.0f, 0.0f);
    EXPECT_EQ(ball.GetHolder(), nullptr);
    EXPECT_EQ(ball.GetPossessionState(), Ai::Ball::kLoose);
}

}  // namespace
