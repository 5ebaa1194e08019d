/*
 * Checks the tackle, foul and attackingness classes against fixed expected values. The first two
 * tests create no match: one compares goal-difference tables, the other walks the registered
 * tuning sections. The rest share a fixture that starts a match before taking a player, because
 * the tuning they compare is read at that start. Post-contact state is set by hand on the tackle
 * objects, so no tackle has to be played out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/framework/AiMaths.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/framework/TuningFiles.h"
#include "ai/teamplay/PlayerDefence.h"
#include "ai/teamplay/ShotReactions.h"
#include "ai/teamplay/Tackles.h"
#include "ai/teamplay/TeamAssessments.h"
#include "ai/teamplay/TeamTactics.h"
#include "anim/motion/PlanManager.h"
#include "tests/common/MatchHarness.h"

namespace {

TEST(Attackingness, ScoreDifferenceValues) {
    const Ai::AttackingAttackingnessAssessment attacking;
    const Ai::DefensiveAttackingnessAssessment defensive;
    // Goal difference -4 (and beyond) to 4 (and beyond).
    const float attackingValues[] = {0.5f, 0.7f, 1.0f, 0.9f, 0.5f, 0.0f, 0.6f, 0.8f, 1.0f};
    const float defensiveValues[] = {0.25f, 0.5f, 0.8f, 0.9f, 0.85f, 0.8f, 0.7f, 0.5f, 0.25f};
    // The index g + 4 maps -4 to entry 0 and 4 to entry 8; a goal difference of -3 reads entry 1
    // and expects 0.7 attacking, 0.5 defensive.
    for (int32_t g = -4; g <= 4; ++g) {
        EXPECT_EQ(attacking.GetScoreDifferenceValue(g), attackingValues[g + 4]) << g;
        EXPECT_EQ(defensive.GetScoreDifferenceValue(g), defensiveValues[g + 4]) << g;
    }
    // Beyond four goals the end entries hold: 7 answers as 4 does and -7 as -4 does, so the
    // look-up has to limit its range.
    EXPECT_EQ(attacking.GetScoreDifferenceValue(7), 1.0f);
    EXPECT_EQ(defensive.GetScoreDifferenceValue(7), 0.25f);
    EXPECT_EQ(attacking.GetScoreDifferenceValue(-7), 0.5f);
    EXPECT_EQ(defensive.GetScoreDifferenceValue(-7), 0.25f);
    EXPECT_EQ(attacking.GetCurveCount(), 5);
    EXPECT_EQ(attacking.GetVarianceFactor(2), 0.0f);
}

TEST(TuningReaders, RegisteredInTheirOrder) {
    const std::vector<std::string> expected = {"CoverAssessment",
                                               "AttackingAttackingnessAssessment",
                                               "DefensiveAttackingnessAssessment",
                                               "PaDeliberateFoul",
                                               "PaBlockTackle",
                                               "PaHookTackle",
                                               "PaSlideTackle",
                                               "PaKeeperGrab",
                                               "PaKeeperKnockAway",
                                               "TacklingAngerAssessment"};
    std::vector<std::string> registered;
    for (int32_t i = 0; i < Ai::GetTuningSectionCount(); ++i) {
        // Names outside the expected list are skipped, so further sections may be registered in
        // between. A missing, repeated or swapped one makes the two lists differ.
        const std::string name = Ai::GetTuningSectionName(i);
        for (const std::string& e : expected)
            if (name == e) registered.push_back(name);
    }
    EXPECT_EQ(registered, expected);
}

class TeamPlayInMatch : public testing::Test {
protected:
    void SetUp() override {
        m_match.StartMatch();
        m_player = m_match.GameRef().GetTeam(0)->GetPlayer(4);
    }

    // As a fixture member the match outlives the tackles that each test body builds on its
    // players.
    test::MatchHarness m_match;
    Ai::Player* m_player = nullptr;
};

// The match start read the sample disc's sections.
TEST_F(TeamPlayInMatch, SectionsReadAtMatchStart) {
    const Ai::TackleTuning& slide = Ai::GetTackleTuning(Ai::kTackleSlide);
    // Angles are held in radians, 40 degrees being about 0.698, so the comparison allows for
    // rounding; the distances are compared exactly.
    EXPECT_NEAR(slide.cones.slowMirroredAngle, 40.0f * Ai::kDegreesToRadians, 1e-5f);
    EXPECT_NEAR(slide.cones.fastMirroredAngle, 25.0f * Ai::kDegreesToRadians, 1e-5f);
    EXPECT_EQ(slide.distances.slowMin, 1.5f);
    EXPECT_EQ(slide.distances.fastMax, 4.5f);
    EXPECT_EQ(Ai::GetTackleTuning(Ai::kTackleKeeperGrab).distances.slowMax, 2.0f);

    Ai::Team& team = *m_match.GameRef().GetTeam(0);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_NE(team.GetAttackingness().GetAttackingAssessment().GetCurves()[i], nullptr) << i;
        EXPECT_NE(team.GetAttackingness().GetDefensiveAssessment().GetCurves()[i], nullptr) << i;
        // A newly built assessment must have its curves at once, with no further call on the
        // object.
        EXPECT_NE(Ai::TacklingAngerAssessment().GetCurves()[i], nullptr) << i;
    }
    EXPECT_NE(Ai::CoverAssessment().GetCurves()[1], nullptr);
}

TEST_F(TeamPlayInMatch, TacklesAnswerTheirTuningAndContacts) {
    Ai::PaSlideTackle slide(m_player);
    // The addresses are compared, not the numbers: a tackle has to hand out the shared tuning
    // entry itself, and an equal copy would fail.
    EXPECT_EQ(slide.GetTackleCones(), &Ai::GetTackleTuning(Ai::kTackleSlide).cones);
    EXPECT_EQ(slide.GetTackleDistances(), &Ai::GetTackleTuning(Ai::kTackleSlide).distances);
    EXPECT_GE(slide.GetMaxTimeAfterReceiver(), 0.2f);
    Ai::PaKeeperGrab grab(m_player);
    EXPECT_EQ(grab.GetTackleCones(), &Ai::GetTackleTuning(Ai::kTackleKeeperGrab).cones);
    EXPECT_EQ(grab.GetMaxTimeAfterReceiver(), 0.0f);
    Ai::PaShotBlock block(m_player);
    // A shot block has neither cones nor distances, so whoever asks a tackle for them must be
    // ready for null.
    EXPECT_EQ(block.GetTackleCones(), nullptr);
    EXPECT_EQ(block.GetTackleDistances(), nullptr);
    // The 7 is a marker: a refused candidate, here the tackler himself, must leave the output
    // value as it was.
    float untouched = 7.0f;
    EXPECT_EQ(slide.TestContactCandidate(m_player, untouched), 0);
    EXPECT_EQ(untouched, 7.0f);

    // Before the contact frame nothing has failed; after it the motion says.
    EXPECT_EQ(slide.HasContactFailed(), 0);
    slide.SetPostContact(true);
    EXPECT_EQ(slide.HasContactFailed(), 0);
    EXPECT_EQ(block.HasContactFailed(), 0);
    // With the same flag set the shot block goes from 0 to 1, while the slide above stays at 0.
    block.SetPostContact(true);
    EXPECT_EQ(block.HasContactFailed(), 1);

    // The keeper's touch without taking hold marks the contact frame.
    EXPECT_EQ(grab.IsPostContactFrame(), 0);
    grab.OnContactFrameWithoutHold();
    EXPECT_EQ(grab.IsPostContactFrame(), 1);
}

// A plan whose contact window answers what the test sets.
struct ContactPlan : MotionUnit::CServerSidePlan {
    int32_t GetContactWindow(int32_t argument) override {
        (void)argument;
        // The same answer is given whatever argument the tackle passes, so the test depends on the
        // answer alone.
        return answer;
    }
    int32_t answer = 0;
};

TEST_F(TeamPlayInMatch, AimedTackleAsksTheMotionPlan) {
    ContactPlan plan;  // the test's own: held throughout, never released to 0
    // The plan lives on the stack, so a count falling to 0 when the player lets go of it must not
    // happen.
    plan.AddReference();
    MotionUnit::CServerSidePlan* running = m_player->GetMotionHandle();
    // This reference keeps the player's own plan alive while another takes its place; it is given
    // back once the plan is restored.
    if (running) running->AddReference();
    m_player->SetMotionHandle(&plan);
    Ai::PaHookTackle hook(m_player);
    hook.SetPostContact(true);
    // Only the plan's answer changes between the two checks: 2 means the contact failed, 1 that it
    // did not, so the tackle must ask again on each call.
    plan.answer = 2;
    EXPECT_EQ(hook.HasContactFailed(), 1);
    plan.answer = 1;
    EXPECT_EQ(hook.HasContactFailed(), 0);
    // Restored before the test's plan goes out of scope, or the player would be left pointing at a
    // dead object.
    m_player->SetMotionHandle(running);
    if (running) running->Release();
}

TEST_F(TeamPlayInMatch, InterruptHoldsTheTimerOnlyBeforeContact) {
    Ai::PaBlockTackle block(m_player);
    m_player->ResetTimer(1.0f);
    EXPECT_FALSE(m_player->IsTimerHeld());
    block.Interrupt(1);
    EXPECT_TRUE(m_player->IsTimerHeld());
    EXPECT_TRUE(block.IsInterrupted());

    // A second player is needed because the first one's timer is already held.
    Ai::Player* other = m_match.GameRef().GetTeam(1)->GetPlayer(4);
    Ai::PaShotProtect protect(other);
    other->ResetTimer(1.0f);
    // Set before the interrupt, which then changes neither the timer nor the tackle's own
    // interrupted state.
    protect.SetPostContact(true);
    protect.Interrupt(1);
    EXPECT_FALSE(other->IsTimerHeld());
    EXPECT_FALSE(protect.IsInterrupted());
}

TEST_F(TeamPlayInMatch, FoulsByChanceButADeliberateFoulAlways) {
    Ai::PaHookTackle hook(m_player);
    Ai::PaShotBlock block(m_player);
    Ai::PaDeliberateFoul foul(m_player);
    // A fixed seed gives the same draws on each run, so the rate check cannot fail now and then by
    // chance.
    Ai::Random::FloatGenerator().Seed(12345);
    constexpr int32_t kDraws = 300000;
    int32_t fouls = 0;
    // Two rolls a pass make 600,000 in all. A rate of 0.0033 is about 1,980 fouls, and the
    // tolerance accepts roughly 1,620 to 2,340.
    for (int32_t i = 0; i < kDraws; ++i) fouls += hook.RollFoul() + block.RollFoul();
    const double rate = double(fouls) / (2.0 * kDraws);
    EXPECT_NEAR(rate, 0.0033, 0.0006);
    for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(foul.RollFoul(), 1);
}

TEST_F(TeamPlayInMatch, FactoriesOfTheTackles) {
    for (int32_t id : {Ai::CLASS_PABLOCKTACKLE, Ai::CLASS_PAHOOKTACKLE, Ai::CLASS_PASLIDETACKLE,
                       Ai::CLASS_PADELIBERATEFOUL, Ai::CLASS_PAKEEPERGRAB, Ai::CLASS_PAKEEPERKNOCKAWAY}) {
        Ai::Object* made = Ai::CreateById(id, m_player);
        // A fatal check, since the lines below use the pointer.
        ASSERT_NE(made, nullptr) << id;
        EXPECT_TRUE(made->IsA(Ai::CLASS_PAAIMEDTACKLE));
        // IsA also accepts a base class, so the class record's id is what proves the exact class
        // was made.
        EXPECT_EQ(made->GetClassRecord().GetId(), id);
        delete made;
    }
    for (int32_t id : {Ai::CLASS_PAREACTTACKLED, Ai::CLASS_PARIDETACKLED, Ai::CLASS_PAFOULED,
                       Ai::CLASS_PADELIBERATEDIVE, Ai::CLASS_PASTUMBLETACKLED}) {
        Ai::Object* made = Ai::CreateById(id, m_player);
        ASSERT_NE(made, nullptr) << id;
        EXPECT_TRUE(made->IsA(Ai::CLASS_PATACKLED));
        EXPECT_EQ(made->GetClassRecord().GetId(), id);
        delete made;
    }
    // These ids create nothing, even the shot block, which the tests above build directly through
    // its constructor.
    for (int32_t id : {Ai::CLASS_PATACKLED, Ai::CLASS_PATACKLE, Ai::CLASS_PAOUTFIELDTACKLE, Ai::CLASS_PAKEEPERTACKLE,
                       Ai::CLASS_PASHOTREACTION, Ai::CLASS_PASHOTBLOCK})
        EXPECT_EQ(Ai::CreateById(id, m_player), nullptr) << id;
}

}  // namespace
