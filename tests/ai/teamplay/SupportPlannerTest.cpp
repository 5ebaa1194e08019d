// The support planner and the player rotation in a harness match: the
// situation bands with their hysteresis, the fill order, the entries' reuse
// delay, who may support, and a keeper holding the ball stopping it all.
#include <gtest/gtest.h>

#include <memory>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/SupportPlanner.h"
#include "ai/teamplay/TeamFormation.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::SupportPlanner;
using Ai::SupportSlot;

class SupportPlannerInMatch : public testing::Test {
protected:
    void SetUp() override {
        m_match = std::make_unique<test::MatchHarness>();
        m_match->StartMatchWithoutState();
        Ai::Game& game = m_match->GameRef();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &game))->Activate();
        m_home = game.GetTeam(0);
        m_match->Run(2);
        ASSERT_NE(m_home->GetSupportPlanner(), nullptr);
        ASSERT_NE(m_home->GetRotation(), nullptr);
    }
    SupportPlanner& Planner() { return *m_home->GetSupportPlanner(); }
    // A ball position at a fraction of the pitch length from the home
    // team's own goal line and a fraction of the half-width from the axis.
    Vector3 BallAt(float along, float across) const {
        const float length = Ai::Pitch::m_pInstance->GetLength();
        const float half = 0.5f * Ai::Pitch::m_pInstance->GetWidth();
        const float s = m_home->GetDefendingSign();
        return Vector3(s * (along * length - 0.5f * length), 0.11f, across * half, 1.0f);
    }

    std::unique_ptr<test::MatchHarness> m_match;
    Ai::Team* m_home = nullptr;
};

TEST(SupportFillOrder, SequencesAndDecisionDelays) {
    const struct {
        int32_t strategy, band, lateral;
        const char* kinds;
    } cases[] = {
        {4, 3, 1, "RRRRRR"}, {0, 0, 0, "CCW"}, {3, 3, 0, "RRWCCW"}, {5, 3, 1, "CCRCW"}, {1, 2, 1, "WWRCR"},
    };
    for (const auto& c : cases) {
        int32_t length = 0;
        const int8_t* sequence = SupportPlanner::GetFillSequence(c.strategy, c.band, c.lateral, length);
        ASSERT_EQ(length, int32_t(std::char_traits<char>::length(c.kinds))) << c.kinds;
        for (int32_t i = 0; i < length; ++i) {
            const int32_t want = c.kinds[i] == 'C' ? SupportSlot::kClose : c.kinds[i] == 'W' ? SupportSlot::kWing
                                                                                             : SupportSlot::kRunning;
            EXPECT_EQ(sequence[i], want) << c.kinds << " at " << i;
        }
    }
    float lo = 0.0f, hi = 0.0f;
    SupportPlanner::GetDecisionDelay(4, lo, hi);
    EXPECT_FLOAT_EQ(lo, 0.1f);
    EXPECT_FLOAT_EQ(hi, 0.25f);
    SupportPlanner::GetDecisionDelay(5, lo, hi);
    EXPECT_FLOAT_EQ(lo, 1.0f);
    EXPECT_FLOAT_EQ(hi, 2.0f);
}

// The length band changes only once the ball is 0.05 of a band (1/80 of the
// length) past a border; the lateral band has its own two thresholds.
TEST_F(SupportPlannerInMatch, SituationBandsHaveHysteresis) {
    SupportPlanner& planner = Planner();
    planner.Reset();
    const struct {
        float along, across;
        int32_t band, lateral;
    } steps[] = {
        {0.49f, 0.34f, 1, 1},      // unset: taken at once; wide above 0.33
        {0.5f + 0.01f, 0.30f, 1, 1},  // 2.04 bands: not yet past the border
        {0.5f + 0.0135f, 0.26f, 2, 1},  // 2.054: past it
        {0.5f - 0.007f, 0.24f, 2, 0},   // 1.972: back but within the margin; central below 0.25
        {0.5f - 0.0135f, 0.40f, 1, 0},  // 1.946: back over; still central up to 0.41
        {0.5f - 0.0135f, 0.42f, 1, 1},
        {0.999f, 0.0f, 3, 0},
    };
    for (const auto& s : steps) {
        planner.UpdateSituation(BallAt(s.along, s.across));
        EXPECT_EQ(planner.GetLengthBand(), s.band) << s.along;
        EXPECT_EQ(planner.GetLateralBand(), s.lateral) << s.along << " " << s.across;
    }
}

// An entry vacated 1.5 s ago is not offered; after 2 s it is. Occupying an
// entry blocks its neighbours and counts in its slot.
TEST_F(SupportPlannerInMatch, EntriesComeBackTwoSecondsAfterTheyAreVacated) {
    SupportPlanner& planner = Planner();
    SupportSlot& close = planner.GetSlot(SupportSlot::kClose);
    ASSERT_EQ(close.GetEntryCount(), 6);
    ASSERT_EQ(planner.GetSlot(SupportSlot::kWing).GetEntryCount(), 6);
    ASSERT_EQ(planner.GetSlot(SupportSlot::kRunning).GetEntryCount(), 9);
    Ai::Clock* clock = Ai::Clock::m_pInstance;
    ASSERT_NE(clock, nullptr);
    const float start = clock->GetMatchClock() + 100.0f;
    clock->SetMatchClockForTest(start);
    Ai::Player* player = m_home->GetPlayer(4);
    planner.AddMember(&close, 0, player);
    EXPECT_EQ(close.GetOccupiedCount(), 1);
    EXPECT_EQ(planner.GetCurrentCount(), 1);
    EXPECT_EQ(close.GetEntry(0).occupant, player);
    // Entry 0's neighbours are 4 and 2.
    EXPECT_EQ(close.GetEntry(4).blocked, 1);
    EXPECT_EQ(close.GetEntry(2).blocked, 1);
    EXPECT_EQ(close.GetEntry(1).blocked, 0);
    int32_t free[9];
    auto offered = [&](float now) {
        const int32_t n = close.CollectFreeEntries(free, now);
        for (int32_t i = 0; i < n; ++i)
            if (free[i] == 0) return true;
        return false;
    };
    EXPECT_FALSE(offered(start));
    planner.RemoveMember(&close, 0, player);
    EXPECT_EQ(close.GetOccupiedCount(), 0);
    EXPECT_EQ(close.GetEntry(4).blocked, 0);
    EXPECT_FALSE(offered(start + 1.5f));
    EXPECT_TRUE(offered(start + 2.01f));
    // A second removal changes nothing.
    planner.RemoveMember(&close, 0, player);
    EXPECT_EQ(close.GetOccupiedCount(), 0);
}

// A change of state forgets the situation, not the members: a supporter
// whose role outlives it (the attacking team role keeps support roles) is
// still counted and still blocks his neighbours until his role gives the
// entry back.
TEST_F(SupportPlannerInMatch, AStateChangeKeepsTheMembersThatStillSupport) {
    SupportPlanner& planner = Planner();
    SupportSlot& close = planner.GetSlot(SupportSlot::kClose);
    Ai::Player* player = m_home->GetPlayer(4);
    planner.AddMember(&close, 0, player);
    planner.UpdateSituation(BallAt(0.6f, 0.0f));
    ASSERT_GE(planner.GetLengthBand(), 0);
    m_home->OnStateChanged();
    EXPECT_EQ(planner.GetLengthBand(), -1);
    EXPECT_EQ(planner.GetCurrentCount(), 1);
    EXPECT_EQ(close.GetEntry(0).occupant, player);
    EXPECT_EQ(close.GetEntry(4).blocked, 1);
    planner.RemoveMember(&close, 0, player);
    EXPECT_EQ(planner.GetCurrentCount(), 0);
    EXPECT_EQ(close.GetEntry(4).blocked, 0);
}

// With the team's keeper holding the ball nobody gets a rotation score and
// no support position is filled; with an outfield holder the scores are the
// weighted components.
TEST_F(SupportPlannerInMatch, AKeeperHoldingTheBallStopsTheRotationAndTheFill) {
    Ai::Game& game = m_match->GameRef();
    Ai::Player* keeper = m_home->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    game.GetBall().PlaceAt(keeper->GetPosition() + Vector3(0.3f, 1.0f, 0.0f, 0.0f));
    game.GetBall().SetHolder(keeper);
    ASSERT_TRUE(keeper->HasBall());
    Ai::AbilityRotation& rotation = *m_home->GetRotation();
    for (int32_t i = 0; i < m_home->GetPlayerCount(); ++i) rotation.Evaluate();
    for (int32_t i = 0; i < m_home->GetPlayerCount(); ++i)
        EXPECT_LT(m_home->GetPlayer(i)->GetRotationRecord().m_fScore, -1e20f) << i;
    EXPECT_FALSE(Planner().FillSlots(nullptr));
    EXPECT_EQ(Planner().GetCurrentCount(), 0);
    EXPECT_FALSE(Planner().IsEligible(Planner().GetSlot(SupportSlot::kClose), *keeper));

    Ai::Player* holder = m_home->GetPlayer(9);
    game.GetBall().SetHolder(holder);
    for (int32_t i = 0; i < m_home->GetPlayerCount(); ++i) rotation.Evaluate();
    const Ai::PlayerRotationRecord& r = m_home->GetPlayer(3)->GetRotationRecord();
    EXPECT_NEAR(r.m_fScore, Ai::AbilityRotation::Total(r.m_fAbilityScore, r.m_fRoleValue, r.m_fRecency, r.m_fDistanceScore),
                1e-5f);
    EXPECT_GE(r.m_fScore, 0.0f);
    // The holder was just selected.
    EXPECT_NEAR(holder->GetRotationRecord().m_fRecency, 1.0f, 1e-5f);
    Ai::Player* order[11];
    const int32_t n = rotation.GetOrder(order, 11);
    ASSERT_EQ(n, m_home->GetPlayerCount());
    for (int32_t i = 1; i < n; ++i)
        EXPECT_GE(order[i - 1]->GetRotationRecord().m_fScore, order[i]->GetRotationRecord().m_fScore);
}

TEST(AbilityRotationScores, ComponentsAreClamped) {
    const struct {
        float since, recency;
    } recencies[] = {{-1.0f, 1.0f}, {0.0f, 1.0f}, {2.5f, 0.5f}, {5.0f, 0.0f}, {9.0f, 0.0f}};
    for (const auto& c : recencies) EXPECT_NEAR(Ai::AbilityRotation::RecencyScore(c.since), c.recency, 1e-6f);
    const struct {
        float distance, score;
    } distances[] = {{0.0f, 1.0f}, {5.0f, 1.0f}, {15.0f, 0.5f}, {25.0f, 0.0f}, {40.0f, 0.0f}};
    for (const auto& c : distances) EXPECT_NEAR(Ai::AbilityRotation::DistanceScore(c.distance), c.score, 1e-6f);
}

// Only a default attacking (or transitionary support) outfield player may
// support; a back-line player never runs.
TEST_F(SupportPlannerInMatch, WhoMaySupport) {
    SupportPlanner& planner = Planner();
    Ai::Player* back = nullptr;
    Ai::Player* forward = nullptr;
    for (int32_t i = 1; i < m_home->GetPlayerCount(); ++i) {
        Ai::Player* p = m_home->GetPlayer(i);
        const Ai::FormationPosition* position = p->GetFormationPos();
        if (!position) continue;
        if (position->GetDefaultThird() == 0 && !back) back = p;
        if (position->GetDefaultThird() == 2 && !forward) forward = p;
    }
    ASSERT_NE(back, nullptr);
    ASSERT_NE(forward, nullptr);
    EXPECT_FALSE(planner.IsEligible(planner.GetSlot(SupportSlot::kRunning), *back));
    if (forward->GetCurrentAction()) forward->FinishAction();
    ASSERT_TRUE(forward->ChangeRole(Ai::CLASS_PRDEFAULTATT));
    EXPECT_EQ(forward->GetActivityId(), Ai::CLASS_PRDEFAULTATT);
    EXPECT_TRUE(planner.IsEligible(planner.GetSlot(SupportSlot::kRunning), *forward));
    ASSERT_TRUE(forward->ChangeRole(Ai::CLASS_PRDEFAULTDEF));
    EXPECT_FALSE(planner.IsEligible(planner.GetSlot(SupportSlot::kClose), *forward));
}

}  // namespace
