// Marking in a harness match: a computer side defending against a dribbler
// near its goal marks him and covers the other forwards, lets go when it wins
// the ball, and the pieces the markers steer by (danger, marking point,
// assist) behave in play.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/DefensiveCover.h"
#include "ai/teamplay/TeamMarking.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::DefensiveCover;

class MarkingInMatch : public testing::Test {
protected:
    // Open play with the away side's player 9 on the ball `distance` metres
    // out from the centre of the home goal; the home side stands between
    // him and its goal, the other away players spread upfield.
    void Start(float distance) {
        m_match = std::make_unique<test::MatchHarness>();
        m_match->StartMatchWithoutState();
        Ai::Game& game = Game();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &game))->Activate();
        m_home = game.GetTeam(0);
        m_away = game.GetTeam(1);
        const float length = Ai::Pitch::m_pInstance->GetLength();
        // Towards the pitch from the home goal line.
        m_in = m_home->GetPitchEnd() == 1 ? -1.0f : 1.0f;
        m_goalX = -m_in * 0.5f * length;
        for (int32_t i = 1; i < m_home->GetPlayerCount(); ++i)
            Place(m_home->GetPlayer(i), 12.0f + 2.0f * float(i % 4), -20.0f + 4.0f * float(i));
        for (int32_t i = 1; i < m_away->GetPlayerCount(); ++i)
            Place(m_away->GetPlayer(i), 30.0f + 3.0f * float(i), -25.0f + 5.0f * float(i));
        m_dribbler = m_away->GetPlayer(9);
        Place(m_dribbler, distance, 0.0f);
        m_dribbler->SetOrientation(Vector3(-m_in, 0.0f, 0.0f, 0.0f));
        game.GetBall().PlaceAt(Vector3(m_goalX + m_in * (distance - 0.4f), 0.11f, 0.0f, 1.0f));
        ASSERT_TRUE(m_dribbler->ChangeRole(Ai::CLASS_PRPOSSESSOR));
    }
    void Place(Ai::Player* player, float out, float z) {
        player->SetPosition(Vector3(m_goalX + m_in * out, 0.0f, z, 1.0f));
    }
    Ai::Game& Game() { return m_match->GameRef(); }
    Ai::TeamMarking& Marking() { return *m_home->GetMarking(); }
    // The home player marking the opponent in a marker role, or null.
    Ai::Player* MarkerOf(const Ai::Player* opponent) {
        for (int32_t i = 0; i < m_home->GetPlayerCount(); ++i) {
            Ai::Player* p = m_home->GetPlayer(i);
            const DefensiveCover* cover = p->GetDefensiveCover();
            const Ai::PlayerRole* role = p->GetCurrentRole();
            if (cover && cover->GetMarkTarget() == opponent && role && role->IsA(Ai::CLASS_PRMARKER)) return p;
        }
        return nullptr;
    }
    int32_t CountMarkerRoles() {
        int32_t n = 0;
        for (int32_t i = 0; i < m_home->GetPlayerCount(); ++i) {
            const Ai::PlayerRole* role = m_home->GetPlayer(i)->GetCurrentRole();
            n += role && role->IsA(Ai::CLASS_PRMARKER) ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<test::MatchHarness> m_match;
    Ai::Team* m_home = nullptr;
    Ai::Team* m_away = nullptr;
    Ai::Player* m_dribbler = nullptr;
    float m_in = 1.0f;
    float m_goalX = 0.0f;
};

TEST_F(MarkingInMatch, ADribblerNearGoalIsMarkedCoveredAndReleased) {
    Start(25.0f);
    Ai::Player* marker = nullptr;
    int32_t frames = 0;
    for (; frames < 120 && !marker; ++frames) {
        m_match->Run(1);
        marker = MarkerOf(m_dribbler);
    }
    ASSERT_NE(marker, nullptr) << "no marker within 2 s";
    const int32_t role = marker->GetCurrentRoleId();
    EXPECT_TRUE(role == Ai::CLASS_PRPWBMARKER || role == Ai::CLASS_PRMARKER) << role;
    EXPECT_EQ(Marking().GetKeyAttacker(), m_dribbler);
    // A side that has not had the ball marks the other forwards too.
    m_match->Run(60);
    int32_t covered = 0;
    for (int32_t i = 1; i < m_away->GetPlayerCount(); ++i)
        if (m_away->GetPlayer(i) != m_dribbler && MarkerOf(m_away->GetPlayer(i))) ++covered;
    EXPECT_GE(covered, 1);
    EXPECT_LT(Marking().GetThreshold(), 0.0f);
    // Nobody marks the opposing keeper, who is not the key attacker.
    EXPECT_LT(Marking().GetDanger(m_away->GetKeeper()), 0.0f);
    EXPECT_EQ(MarkerOf(m_away->GetKeeper()), nullptr);

    // The home side wins the ball upfield: markers of men far from goal let
    // go, the dribbler's marker (within a quarter length of goal) stays.
    Ai::Player* winner = m_home->GetPlayer(5);
    Place(winner, 40.0f, 20.0f);
    Game().GetBall().PlaceAt(winner->GetPosition() + Vector3(0.0f, 0.11f, 0.0f, 0.0f));
    m_dribbler->RefreshRole();
    Game().GetBall().SetHolder(winner);
    m_match->Run(90);
    EXPECT_EQ(m_home->GetPossessionState(), Ai::Team::kInPossession);
    for (int32_t i = 1; i < m_away->GetPlayerCount(); ++i) {
        Ai::Player* opponent = m_away->GetPlayer(i);
        const float out = std::fabs(opponent->GetPosition().x - m_goalX);
        if (opponent != m_dribbler && out > 0.25f * Ai::Pitch::m_pInstance->GetLength() + 5.0f) {
            EXPECT_EQ(MarkerOf(opponent), nullptr) << i;
        }
    }
}

TEST_F(MarkingInMatch, MarkingPointsOfTheModes) {
    Start(30.0f);
    m_match->Run(2);
    Ai::Player* defender = m_home->GetPlayer(3);
    DefensiveCover& cover = *defender->GetDefensiveCover();
    Ai::Player* target = m_away->GetPlayer(6);
    ASSERT_EQ(defender->GetCurrentAction(), nullptr);
    ASSERT_TRUE(defender->ChangeRole(Ai::CLASS_PRDEFAULTDEF));
    const Vector3 goal(m_goalX, 0.0f, 0.0f, 1.0f);
    for (int32_t mode : {DefensiveCover::kModeOther, DefensiveCover::kModeAssist}) {
        cover.SetMarkTarget(target, mode);
        ASSERT_EQ(cover.GetMarkTarget(), target) << mode;
        const Vector3 point = cover.GetMarkingPoint();
        const Vector3 at = target->GetPosition();
        // Goal-side of the man: nearer the goal than he is.
        EXPECT_LT(std::hypot(point.x - goal.x, point.z - goal.z), std::hypot(at.x - goal.x, at.z - goal.z)) << mode;
        float n = 0.0f, f = 0.0f;
        DefensiveCover::GetDistanceRange(mode, false, n, f);
        EXPECT_GE(cover.GetMarkingDistance(), n - 1e-4f) << mode;
        EXPECT_LE(cover.GetMarkingDistance(), f + 1e-4f) << mode;
        if (mode == DefensiveCover::kModeAssist) {
            // Straight goal-side of the standing man at the mode's distance.
            EXPECT_NEAR(cover.GetTargetDistance(), cover.GetMarkingDistance(), 0.05f);
            EXPECT_EQ(cover.GetMarkingSpeed(), 1.0f);
        }
        EXPECT_TRUE(defender->GetCurrentRole()->IsA(Ai::CLASS_PRMARKER)) << mode;
    }
    // A role that does not mark clears the target.
    ASSERT_TRUE(defender->ChangeRole(Ai::CLASS_PRDEFAULTDEF));
    EXPECT_EQ(cover.GetMarkTarget(), nullptr);
}

TEST_F(MarkingInMatch, TheAssistEndsWhenReleasedOrTheCarrierChanges) {
    Start(30.0f);
    Game().GetBall().SetHolder(m_dribbler);
    m_match->Run(2);
    Ai::TeamMarking& marking = Marking();
    marking.RequestDefensiveAssist(true);
    Ai::Player* assister = marking.GetAssister();
    ASSERT_NE(assister, nullptr);
    EXPECT_EQ(marking.GetAssistedCarrier(), m_dribbler);
    EXPECT_FALSE(assister->IsKeeper());
    EXPECT_EQ(assister->GetCurrentRoleId(), Ai::CLASS_PRDEFENSIVEASSISTER);
    marking.RequestDefensiveAssist(false);
    EXPECT_EQ(marking.GetAssister(), nullptr);
    marking.RequestDefensiveAssist(true);
    ASSERT_NE(marking.GetAssister(), nullptr);
    Game().GetBall().SetHolder(m_away->GetPlayer(7));
    marking.RequestDefensiveAssist(true);
    EXPECT_EQ(marking.GetAssistedCarrier(), m_away->GetPlayer(7));
    ASSERT_NE(marking.GetAssister(), nullptr);
    EXPECT_EQ(marking.GetAssister()->GetDefensiveCover()->GetMarkTarget(), m_away->GetPlayer(7));
}

TEST_F(MarkingInMatch, AKeeperHoldingTheBallIsNeitherMarkedNorPressed) {
    Start(40.0f);
    Ai::Player* keeper = m_away->GetKeeper();
    ASSERT_TRUE(keeper->ChangeRole(Ai::CLASS_PRKEEPERPOSSESSOR));
    Game().GetBall().SetHolder(keeper);
    m_match->Run(1);
    ASSERT_TRUE(keeper->GetActivity()->IsA(Ai::CLASS_PRKEEPERPOSSESSOR));
    // A keeper on the ball is never rated, key attacker or not.
    Marking().RefreshDanger(keeper);
    EXPECT_LT(Marking().GetDanger(keeper), 0.0f);
    EXPECT_EQ(MarkerOf(keeper), nullptr);
    Marking().RequestDefensiveAssist(true);
    EXPECT_EQ(Marking().GetAssister(), nullptr);
}

}  // namespace
