#pragma once
// Team 0's keeper in a started match of the sample disc, everybody else far
// up the pitch, with helpers that place the ball and the players relative
// to his goal.
#include <gtest/gtest.h>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/KeeperData.h"
#include "ball/BallPhysics.h"
#include "tests/common/MatchHarness.h"

namespace test {

// Team 0's keeper in a started match, with helpers that place the ball and
// the players relative to his goal: x counts metres out from his goal line,
// z across.
class KeeperFixture : public testing::Test {
protected:
    void SetUp() override {
        m_match.StartMatch();
        m_team = Game().GetTeam(0);
        m_keeper = m_team->GetKeeper();
        ASSERT_NE(m_keeper, nullptr);
        m_data = m_keeper->GetKeeperData();
        ASSERT_NE(m_data, nullptr);
        const Ai::PitchGoal* goal = m_team->GetOwnGoal();
        m_gx = goal->GetGoalLineX();
        m_s = m_gx > 0.0f ? 1.0f : -1.0f;
        m_halfMouth = 0.5f * goal->GetMouthWidth();
        // Everybody else far up the pitch, out of the way.
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t i = 0; i < Game().GetTeam(side)->GetPlayerCount(); ++i) {
                Ai::Player* p = Game().GetTeam(side)->GetPlayer(i);
                if (p != m_keeper) Place(*p, 60.0f + float(i), float(side * 4 - 2));
            }
        Place(*m_keeper, 1.0f, 0.0f);
        m_team->SetPossessionState(Ai::Team::kDefending, false);
        Game().GetBall().SetHolder(nullptr);
    }

    Ai::Game& Game() { return m_match.GameRef(); }
    // The point x metres out from the keeper's goal line.
    Vector3 At(float x, float z, float y = 0.0f) const { return Vector3(m_gx - m_s * x, y, z, 1.0f); }
    void Place(Ai::Player& p, float x, float z) {
        p.SetPosition(At(x, z));
        p.SetTargetPosition(At(x, z), 0.0f);
    }
    void PutBall(float x, float z, float y = 0.108f) { Game().GetBall().PlaceAt(At(x, z, y)); }
    // Where the ball's prediction first reaches the keeper's goal line (its
    // last sample when it never does).
    Vector3 LineCrossing() {
        const BallPhysics& physics = Game().GetBall().GetPhysics();
        int32_t i = physics.CurrentSample();
        while (i < physics.LastValidSample() && (physics.Samples()[i].x - m_gx) * m_s < 0.0f) ++i;
        const BallVec p = physics.Samples()[i];
        return Vector3(p.x, p.y, p.z, 1.0f);
    }
    Ai::Player& Opponent(int32_t i) { return *Game().GetTeam(1)->GetPlayer(i); }
    // The opponent on the ball at x, z, running towards the goal.
    Ai::Player& Dribbler(float x, float z) {
        Ai::Player& o = Opponent(9);
        Place(o, x, z);
        PutBall(x, z);
        Game().GetBall().SetHolder(&o);
        o.SetDirection(Vector3(m_s * x, 0.0f, -z, 0.0f).Normalised());
        return o;
    }

    test::MatchHarness m_match;
    Ai::Team* m_team = nullptr;
    Ai::Player* m_keeper = nullptr;
    Ai::KeeperData* m_data = nullptr;
    float m_gx = 0.0f, m_s = 1.0f, m_halfMouth = 3.66f;
};

}  // namespace test
