#include <gtest/gtest.h>

#include "ai/framework/GameServices.h"

#include <memory>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/FormationReseater.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamPhase.h"
#include "tests/common/MatchHarness.h"

namespace {

using test::MatchHarness;

// The home side's formation in normal play, every player standing on his
// slot point; the AI does not run.
class FormationReseaterTest : public testing::Test {
protected:
    void SetUp() override {
        m_match = std::make_unique<MatchHarness>(1.0f / 60.0f);
        m_match->StartMatch();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()))->Activate();
        // The team roles give the players their default roles.
        m_match->Run(2);
        StandOnSlots();
    }
    Ai::Game& Game() { return m_match->GameRef(); }
    Ai::Team& Home() { return *Game().GetTeam(0); }
    Ai::TeamFormation& Formation() { return *Home().GetFormation(); }
    Ai::FormationReseater& Reseater() { return *Formation().GetReseater(); }
    int32_t Shape() { return Formation().GetCurrentShape(); }
    float S() { return Formation().GetSideSign(); }
    void StandOnSlots() {
        for (int32_t line = 0; line < 3; ++line)
            for (int32_t slot = 0; slot < 9; ++slot)
                if (Ai::Player* p = Formation().GetLine(line).GetOccupant(slot))
                    p->SetPosition(Vector3(Formation().GetLineDepth(line, Shape()), 0.0f,
                                           Formation().GetLine(line).GetSlotLateral(slot, Shape()), 1.0f));
    }
    // Off formation duty until later: neither test ever sees him bound.
    void Release(Ai::Player* player) {
        player->GetFormationPos()->SetNextUpdateTime(Ai::Clock::m_pInstance->GetMatchClock() + 100.0f);
    }
    Ai::Player* FirstIn(int32_t line) {
        for (int32_t slot = 0; slot < 9; ++slot)
            if (Ai::Player* p = Formation().GetLine(line).GetOccupant(slot)) return p;
        return nullptr;
    }
    int32_t Third(Ai::Player* p) { return p->GetFormationPos()->GetCurrentThird(); }

    std::unique_ptr<MatchHarness> m_match;
};

// A forward who drops behind his midfield while a midfielder stands in front
// of the midfield line: they exchange lines in the pass.
TEST_F(FormationReseaterTest, AForwardBehindHisMidfieldSwapsAtOnce) {
    Ai::Player* forward = FirstIn(2);
    ASSERT_NE(forward, nullptr);
    const float z = forward->GetPosition().z;
    const float h1 = Formation().GetLineDepth(1, Shape());
    // Nearest midfielder to the forward's slot point: put him there, 4 m in
    // front of the midfield line; the forward 4 m behind it.
    Ai::Player* midfielder = FirstIn(1);
    ASSERT_NE(midfielder, nullptr);
    Release(forward);
    Release(midfielder);
    midfielder->SetPosition(Vector3(h1 - S() * 4.0f, 0.0f, z, 1.0f));
    forward->SetPosition(Vector3(h1 + S() * 4.0f, 0.0f, z + 1.0f, 1.0f));
    const int32_t code = Reseater().TestVertical(forward);
    EXPECT_EQ(code, midfielder->GetFormationPos()->GetCurrentCode());
    Reseater().SwapPass();
    EXPECT_EQ(Third(forward), 1);
    EXPECT_EQ(Third(midfielder), 2);
    EXPECT_TRUE(Reseater().IsChanged());
}

// Two defenders bound to duty who swapped slots are back at theirs at the
// next rebuild, at most half a second later.
TEST_F(FormationReseaterTest, BoundPlayersReturnToTheirDefaultSlots) {
    // The stacking shuffle trades middle players' default places at random
    // once they are seated: a first rebuild seats the bound ones there.
    Ai::GameServices::BallPlay().StopReception();
    Reseater().CheckRebuild(true);
    StandOnSlots();
    Ai::FormationLine& defence = Formation().GetLine(0);
    int32_t slots[2], found = 0;
    // Two defenders on formation duty: the receiver core may have sent one
    // for the loose ball, and he keeps the slot he stands in.
    for (int32_t slot = 0; slot < 9 && found < 2; ++slot)
        if (Ai::Player* p = defence.GetOccupant(slot))
            if (p->GetFormationPos()->IsFormationBound(false) &&
                p->GetFormationPos()->GetCurrentCode() == p->GetFormationPos()->GetDefaultCode())
                slots[found++] = slot;
    ASSERT_EQ(found, 2);
    Ai::Player* a = defence.GetOccupant(slots[0]);
    Ai::Player* b = defence.GetOccupant(slots[1]);
    ASSERT_TRUE(Reseater().ApplyCode(a, 0 * 16 + slots[1]));
    EXPECT_EQ(defence.GetOccupant(slots[1]), a);
    Reseater().ClearChanged();
    Reseater().CheckRebuild(true);
    EXPECT_EQ(a->GetFormationPos()->GetCurrentCode(), a->GetFormationPos()->GetDefaultCode());
    EXPECT_EQ(b->GetFormationPos()->GetCurrentCode(), b->GetFormationPos()->GetDefaultCode());
    // A player off duty keeps the slot he took.
    ASSERT_TRUE(Reseater().ApplyCode(a, 0 * 16 + slots[1]));
    Release(a);
    Reseater().CheckRebuild(true);
    EXPECT_EQ(a->GetFormationPos()->GetCurrentCode(), 0 * 16 + slots[1]);
}

TEST_F(FormationReseaterTest, AFullLineRefusesAndMovesKeepEveryPlayerSeated) {
    int32_t moved = 0;
    for (int32_t line : {0, 2})
        while (Ai::Player* p = FirstIn(line)) {
            if (!Reseater().MoveToLine(p, 1)) break;
            ++moved;
        }
    EXPECT_EQ(Formation().GetLine(1).GetNumPlayers(), 9);
    Ai::Player* last = FirstIn(2) ? FirstIn(2) : FirstIn(0);
    ASSERT_NE(last, nullptr);
    const int32_t code = last->GetFormationPos()->GetCurrentCode();
    EXPECT_FALSE(Reseater().MoveToLine(last, 1));
    EXPECT_EQ(last->GetFormationPos()->GetCurrentCode(), code);
    int32_t seated = 0;
    for (int32_t line = 0; line < 3; ++line) seated += Formation().GetLine(line).GetNumPlayers();
    EXPECT_EQ(seated, 10);
    EXPECT_GT(moved, 0);
}

// The balancer's choice: among the bound players of the line, the one of
// the highest default third (moving up), and nobody off duty.
TEST_F(FormationReseaterTest, TheBalancerMovesABoundPlayerOfTheRightThird) {
    Ai::LineBalancer& balancer = *Formation().GetBalancer();
    Ai::Player* forward = FirstIn(2);
    ASSERT_TRUE(Reseater().MoveToLine(forward, 1));
    StandOnSlots();
    EXPECT_EQ(balancer.ChoosePlayerToMoveUp(1), forward);
    Release(forward);
    Ai::Player* up = balancer.ChoosePlayerToMoveUp(1);
    ASSERT_NE(up, nullptr);
    EXPECT_NE(up, forward);
    EXPECT_EQ(up->GetFormationPos()->GetDefaultThird(), 1);
    // Moving back from the attack prefers the lowest default third.
    Ai::Player* back = balancer.ChoosePlayerToMoveBack(2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFormationPos()->GetCurrentThird(), 2);
}

}  // namespace
