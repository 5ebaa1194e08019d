#include <gtest/gtest.h>

#include <memory>

#include "ai/framework/AiGame.h"
#include "ai/framework/CollisionResponse.h"
#include "ai/framework/GameState.h"
#include "ai/framework/IncidentalActions.h"
#include "ai/framework/OfficialGroup.h"
#include "ai/framework/Player.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/Team.h"
#include "tests/common/MatchHarness.h"
#include "tests/common/RunningPlan.h"

namespace {

using test::MatchHarness;

class IncidentalTest : public testing::Test {
protected:
    void SetUp() override {
        m_savedLastSwitch = gMatchData.lastSwitch;
        gMatchData.lastSwitch = 1;
        m_match = std::make_unique<MatchHarness>(1.0f / 60.0f);
        m_match->StartMatch();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()))->Activate();
        m_match->Run(2);
    }
    void TearDown() override {
        Ai::ClearIncidentalReactions();
        m_match.reset();
        gMatchData.lastSwitch = m_savedLastSwitch;
    }
    Ai::Game& Game() { return m_match->GameRef(); }
    Ai::Player& P(int32_t side, int32_t index) { return *Game().GetTeam(side)->GetPlayer(index); }
    // A tackle foul by away player 5 on home player 5.
    std::unique_ptr<Ai::TackleDecision> Foul() {
        return std::unique_ptr<Ai::TackleDecision>(
            new Ai::TackleDecision(&P(0, 5), &P(1, 5), Vector3(0.0f, 0.0f, 0.0f, 1.0f), -1, 0.0f, 0.0f, false));
    }

    std::unique_ptr<MatchHarness> m_match;
    int32_t m_savedLastSwitch = 1;
};

TEST_F(IncidentalTest, TheDrawDecidesWhetherAFoulIsProtested) {
    const struct {
        float x;
        int32_t stateId;
        int32_t made;
    } cases[] = {
        {0.7f, Ai::CLASS_GSFREEKICK, 1},  {0.70001f, Ai::CLASS_GSFREEKICK, 0}, {0.9f, Ai::CLASS_GSPENALTY, 1},
        {0.96f, Ai::CLASS_GSPENALTY, 0},  {0.1f, Ai::CLASS_GSFREEKICK, 0},     {0.10001f, Ai::CLASS_GSFREEKICK, 1},
    };
    auto foul = Foul();
    for (const auto& c : cases) {
        Ai::ClearIncidentalReactions();
        EXPECT_EQ(Ai::StartIncidentalReactionsWithDraw(*foul, c.stateId, c.x), c.made) << c.x;
        ASSERT_EQ(Ai::GetIncidentalCount(), c.made);
        if (!c.made) continue;
        const Ai::PaIncidental& protest = *Ai::GetIncidental(0);
        EXPECT_TRUE(protest.IsA(Ai::CLASS_PAINCFOULPROTEST));
        EXPECT_EQ(protest.GetPlayer(), &P(1, 5));
        EXPECT_EQ(protest.GetMotionId(), 59);
        // With officials the protest is at the referee.
        EXPECT_EQ(protest.GetTargetCharacter(), Game().GetOfficials()->GetMember(0));
    }
}

// A player already reacting keeps the next reaction pending until the first
// has finished.
TEST_F(IncidentalTest, ABusyPlayerKeepsTheNextReactionPending) {
    auto foul = Foul();
    ASSERT_EQ(Ai::StartIncidentalReactionsWithDraw(*foul, Ai::CLASS_GSFREEKICK, 0.5f), 1);
    ASSERT_EQ(Ai::StartIncidentalReactionsWithDraw(*foul, Ai::CLASS_GSFREEKICK, 0.5f), 1);
    Ai::PaIncidental* first = Ai::GetIncidental(0);
    Ai::PaIncidental* second = Ai::GetIncidental(1);
    m_match->Run(1);
    EXPECT_EQ(P(1, 5).GetCurrentAction(), first);
    ASSERT_EQ(Ai::GetIncidentalCount(), 1);
    EXPECT_EQ(Ai::GetIncidental(0), second);
    // The reaction's motion starts and runs to its end; then the second.
    m_match->Run(35);
    EXPECT_EQ(P(1, 5).GetCurrentAction(), second);
    EXPECT_EQ(Ai::GetIncidentalCount(), 0);
}

// Pushing aside: the mover runs along +x at the speed; the other stands at
// the offset.
TEST_F(IncidentalTest, RunningIntoAPlayerPushesHimAsideOnlyWithinReach) {
    const struct {
        float speed;
        float ahead, side;
        int32_t pushed;
    } cases[] = {
        {1.0f, 0.5f, 0.0f, 1},    // walking: reach 0.58
        {1.0f, 0.65f, 0.0f, 0},   //
        {5.0f, 0.85f, 0.2f, 1},   // 5 m/s: reach 0.9
        {8.0f, 0.88f, 0.0f, 1},   // the closing speed counts up to 5
        {5.0f, 0.5f, 0.71f, 0},   // passes more than 0.7 m to the side
        {5.0f, -0.3f, 0.0f, 0},   // already level: behind him
        {0.0f, 0.3f, 0.0f, 0},    // a standing mover pushes nobody
    };
    for (const auto& c : cases) {
        Ai::Player& mover = P(0, 3);
        Ai::Player& other = P(1, 3);
        while (other.GetCurrentAction()) other.FinishAction();
        mover.SetPosition(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
        other.SetPosition(Vector3(c.ahead, 0.0f, c.side, 1.0f));
        // A new AI time, so that the speed is asked of the new plan.
        m_match->Run(1);
        mover.SetTargetPosition(Vector3(10.0f, 0.0f, 0.0f, 1.0f), 0.0f);
        test::RunningPlan run(&mover, c.speed);
        run.Run();
        mover.SetDirection(Vector3(1.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(Ai::Player::CheckRunIntoPlayer(&mover, &other), c.pushed) << c.speed << " " << c.ahead;
        const Ai::PlayerBehaviour* activity = other.GetActivity();
        EXPECT_EQ(activity && activity->IsA(Ai::CLASS_PAPUSHEDASIDE), c.pushed != 0) << c.ahead;
    }
    // The keeper is never pushed.
    Ai::Player& keeper = *Game().GetTeam(1)->GetKeeper();
    keeper.SetPosition(Vector3(0.5f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(Ai::Player::CheckRunIntoPlayer(&P(0, 3), &keeper), 0);
}

TEST(CollisionResponse, AStepAsideKeepsTheOfficialClearOfTheOther) {
    const struct {
        Vector3 official, other, velocity;
    } cases[] = {
        {Vector3(0.0f, 0.0f, 0.0f, 1.0f), Vector3(0.2f, 0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 0.0f, 0.0f)},
        {Vector3(0.0f, 0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 0.0f, 0.0f)},
        {Vector3(0.0f, 0.0f, 0.1f, 1.0f), Vector3(-2.0f, 0.0f, 0.0f, 1.0f), Vector3(5.0f, 0.0f, 0.0f, 0.0f)},
        {Vector3(3.0f, 0.0f, -0.3f, 1.0f), Vector3(0.0f, 0.0f, 0.0f, 1.0f), Vector3(3.0f, 0.0f, 0.0f, 0.0f)},
    };
    const float clear = 2.0f * Ai::EaCollisionResponse::kBodyRadius;
    for (const auto& c : cases) {
        const Vector3 step = Ai::EaCollisionResponse::StepAside(c.official, c.other, c.velocity);
        Vector3 d = step - c.other;
        d.y = 0.0f;
        d.w = 0.0f;
        if (c.velocity.LengthSquared() > 0.0f) {
            // Clear of the other's whole path, not only of where he is.
            const Vector3 along = c.velocity.Normalised();
            const float sideways = std::fabs(d.x * along.z - d.z * along.x);
            EXPECT_GE(sideways, clear - 1e-4f);
        } else {
            EXPECT_GE(d.Length(), clear - 1e-4f);
        }
    }
}

// An official in a collision responds; the same collision re-aims the
// response, and it ends four frames after the last re-aim.
TEST_F(IncidentalTest, AnOfficialsCollisionResponseLastsFourFramesAfterItsLastReaim) {
    Ai::Extra& referee = *Game().GetOfficials()->GetMember(0);
    Ai::Player& player = P(0, 4);
    Ai::GameState& state = *Game().GetCurrentState();
    state.OnCharacterCollision({&player, &referee, 0});
    ASSERT_NE(referee.GetAction(), nullptr);
    auto* response = static_cast<Ai::EaCollisionResponse*>(referee.GetAction());
    EXPECT_TRUE(response->IsA(Ai::CLASS_EACOLLISIONRESPONSE));
    EXPECT_EQ(referee.GetNearestContact(), &player);
    EXPECT_NE(Ai::EaCollisionResponse::GetShared(), nullptr);
    for (int32_t i = 0; i < 3; ++i) {
        referee.Update(0);
        state.OnCharacterCollision({&player, &referee, 0});
        EXPECT_EQ(referee.GetAction(), response);
    }
    for (int32_t i = 0; i < 4; ++i) referee.Update(0);
    EXPECT_EQ(referee.GetAction(), response);
    referee.Update(0);
    EXPECT_EQ(referee.GetAction(), nullptr);
}

}  // namespace
