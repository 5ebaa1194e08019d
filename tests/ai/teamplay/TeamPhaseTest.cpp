#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/FormationCatalogue.h"
#include "ai/teamplay/TeamPhase.h"
#include "ai/teamplay/TeamSituation.h"
#include "tests/common/MatchHarness.h"

namespace {

using test::MatchHarness;

TEST(FormationThird, SampleTablesAndTheManagementsNumbers) {
    MatchHarness match;
    match.StartMatch();
    // The disc's tables: each triple fills the ten outfield places.
    for (int32_t t = 0; t < Ai::kFormationThirdTables; ++t) {
        int32_t sum = 0;
        for (int32_t l = 0; l < 3; ++l) {
            EXPECT_GE(Ai::GetFormationThirdValue(t, l), 1) << Ai::GetFormationThirdKey(t, l);
            sum += Ai::GetFormationThirdValue(t, l);
        }
        EXPECT_EQ(sum, 10) << t;
    }
    EXPECT_EQ(std::string(Ai::GetFormationThirdKey(0, 0)), "NumInLine_AllOutAttack_FullAttack_Defence");
    EXPECT_EQ(std::string(Ai::GetFormationThirdKey(5, 2)), "NumInLine_NormalStrategy_FullDefend_Attack");
    const struct {
        int32_t strategy, mode, table;  // -1: the management's numbers
    } cases[] = {
        {4, Ai::kPhaseFullAttack, 0},   {4, Ai::kPhaseNormalAttack, 1}, {4, Ai::kPhaseNormalDefend, -1},
        {5, Ai::kPhaseFullDefend, 2},   {5, Ai::kPhaseNormalDefend, 3}, {5, Ai::kPhaseNormalAttack, -1},
        {5, Ai::kPhaseFullAttack, -1},  {0, Ai::kPhaseFullAttack, 4},   {2, Ai::kPhaseFullDefend, 5},
        {1, Ai::kPhaseNormalAttack, -1}, {3, Ai::kPhaseNormalDefend, -1},
    };
    for (const auto& c : cases)
        for (int32_t l = 0; l < 3; ++l) {
            const int32_t expected = c.table < 0 ? 7 : Ai::GetFormationThirdValue(c.table, l);
            EXPECT_EQ(Ai::GetWantedPlayersInLine(c.strategy, c.mode, l, 7), expected)
                << c.strategy << " " << c.mode << " " << l;
        }
}

// The disc's formation files: every third and size a formation uses has a
// line layout.
TEST(FormationFiles, EveryThirdAndSizeOfTheFormationsHasALayout) {
    MatchHarness match;  // mounts the disc and reads the files
    const FormationCatalogue& catalogue = gFormationCatalogue;
    ASSERT_GT(catalogue.GetFormationCount(), 0);
    for (int32_t i = 0; i < catalogue.GetFormationCount(); ++i) {
        const FormationDetail& formation = catalogue.GetFormation(i);
        int32_t outfield = 0;
        for (int32_t third = 0; third < 3; ++third) {
            const int32_t size = formation.lines[third];
            outfield += size;
            EXPECT_NE(catalogue.FindDefaultLineLayout(third, size), nullptr)
                << "formation " << i << " third " << third << " size " << size;
        }
        EXPECT_EQ(outfield, 10) << i;
    }
}

TEST(TeamPhase, DelaysByStrategy) {
    const float attack[6] = {3.0f, 3.0f, 3.0f, 1.0f, 1.0f, 5.0f};
    const float defend[6] = {1.5f, 1.5f, 1.5f, 1.0f, 3.0f, 0.5f};
    for (int32_t s = 0; s < 6; ++s) {
        EXPECT_EQ(Ai::TeamPhase::GetDelayBeforeAttacking(s), attack[s]) << s;
        EXPECT_EQ(Ai::TeamPhase::GetDelayBeforeDefending(s), defend[s]) << s;
    }
}

// A tracker of the home side, driven frame by frame with the ball and
// possession set by the test; the AI itself does not run.
class PhaseTrackerTest : public testing::Test {
protected:
    void SetUp() override {
        m_match = std::make_unique<MatchHarness>(1.0f / 60.0f);
        m_match->StartMatch();
        auto* state = static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()));
        state->Activate();
        m_tracker.BindTeam(&Home());
        m_tracker.Reset();
    }
    Ai::Game& Game() { return m_match->GameRef(); }
    Ai::Team& Home() { return *Game().GetTeam(0); }
    float Length() { return Ai::Pitch::m_pInstance->GetLength(); }
    float S() { return Home().GetPitchEnd() == 1 ? 1.0f : -1.0f; }
    // The ball at fraction f of the length from the home side's goal line.
    void BallAt(float f) {
        const float x = S() * (Length() / 2.0f - f * Length());
        Game().GetBall().PlaceAt(Vector3(x, 0.0f, 0.0f, 1.0f));
    }
    // Set outside normal play, where the group follows possession, with the
    // ball at fraction f; then normal play.
    void Start(int32_t possession, float f) {
        auto* state = static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSKICKOFF, &Game()));
        state->Activate();
        Home().SetPossessionState(possession, false);
        BallAt(f);
        m_tracker.Update();
        auto* play = static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()));
        play->Activate();
        Home().SetPossessionState(possession, false);
        BallAt(f);
    }
    void Frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            Ai::Clock::m_pInstance->Update(Game());
            m_tracker.Update();
        }
    }
    float Now() { return Ai::GetAiTime(); }

    std::unique_ptr<MatchHarness> m_match;
    Ai::TeamPhase m_tracker;
};

TEST_F(PhaseTrackerTest, NothingHappensInNormalPlayUntilSet) {
    Frames(3);
    EXPECT_EQ(m_tracker.GetPhaseMode(), Ai::kPhaseNone);
    Start(Ai::Team::kInPossession, 0.5f);
    EXPECT_TRUE(m_tracker.IsAttacking());
}

// Winning the ball deep with a normal strategy: attack only after 3 s of
// holding it, and the shape then changes over 2 s.
TEST_F(PhaseTrackerTest, WinningTheBallDeepAttacksAfterThreeSeconds) {
    Start(Ai::Team::kDefending, 0.2f);
    EXPECT_EQ(m_tracker.GetPhaseMode(), Ai::kPhaseFullDefend);
    Frames(30);
    EXPECT_EQ(m_tracker.GetPhaseMode(), Ai::kPhaseFullDefend);
    Home().SetPossessionState(Ai::Team::kInPossession, false);
    Ai::Player* holder = Home().GetPlayer(4);
    holder->SetPosition(Vector3(S() * (Length() / 2.0f - 0.2f * Length()), 0.0f, 0.0f, 1.0f));
    Game().GetBall().SetHolder(holder);
    Home().SetPossessionState(Ai::Team::kInPossession, false);
    const float won = Now();
    int32_t frames = 0;
    while (!m_tracker.IsAttacking() && frames < 400) Frames(1), ++frames;
    ASSERT_TRUE(m_tracker.IsAttacking());
    EXPECT_NEAR(Now() - won, 3.0f, 0.05f);
    EXPECT_EQ(m_tracker.GetTransitionTime(), 2.0f);
    EXPECT_NEAR(m_tracker.GetGroupChangeTime(), Now(), 1e-4f);
}

TEST_F(PhaseTrackerTest, AKeepersCatchSwitchesToAttackAtOnce) {
    Start(Ai::Team::kDefending, 0.05f);
    Frames(2);
    Home().SetPossessionState(Ai::Team::kInPossession, false);
    Game().GetBall().SetHolder(Home().GetKeeper());
    Home().SetPossessionState(Ai::Team::kInPossession, false);
    Frames(1);
    EXPECT_EQ(m_tracker.GetPhaseMode(), Ai::kPhaseNormalAttack);
    EXPECT_EQ(m_tracker.GetTransitionTime(), 1.0f);
}

// Normal defend turns full within half the length and back beyond 60 %
// (the rule; a team at 55 % stays in normal defend).
TEST_F(PhaseTrackerTest, FullAndNormalDefendHaveAHysteresis) {
    Start(Ai::Team::kDefending, 0.7f);
    EXPECT_EQ(m_tracker.GetPhaseMode(), Ai::kPhaseNormalDefend);
    const struct {
        float f;
        int32_t mode;
    } steps[] = {{0.55f, Ai::kPhaseNormalDefend}, {0.45f, Ai::kPhaseFullDefend}, {0.55f, Ai::kPhaseFullDefend},
                 {0.59f, Ai::kPhaseFullDefend},   {0.61f, Ai::kPhaseNormalDefend}};
    for (const auto& step : steps) {
        BallAt(step.f);
        Frames(1);
        EXPECT_EQ(m_tracker.GetPhaseMode(), step.mode) << step.f;
    }
}

TEST_F(PhaseTrackerTest, FullAndNormalAttack) {
    Start(Ai::Team::kInPossession, 0.3f);
    const struct {
        float f;
        int32_t mode;
    } steps[] = {{0.45f, Ai::kPhaseNormalAttack}, {0.55f, Ai::kPhaseFullAttack}, {0.42f, Ai::kPhaseFullAttack},
                 {0.38f, Ai::kPhaseNormalAttack}};
    for (const auto& step : steps) {
        BallAt(step.f);
        Frames(1);
        EXPECT_EQ(m_tracker.GetPhaseMode(), step.mode) << step.f;
    }
}

// Losing the ball in the own half: the switch-to-defence test answers at
// once (within half the length).
TEST_F(PhaseTrackerTest, LosingTheBallInTheOwnHalfDefendsAtOnce) {
    Start(Ai::Team::kInPossession, 0.3f);
    Home().SetPossessionState(Ai::Team::kDefending, false);
    Frames(1);
    EXPECT_EQ(m_tracker.GetPhaseMode(), Ai::kPhaseFullDefend);
    EXPECT_EQ(m_tracker.GetTransitionTime(), 1.0f);
}

}  // namespace
