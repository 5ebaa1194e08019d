// Each side's ball play at the end of the match: tricks and knock-aheads,
// contested headers and the balls a side takes over.
#include <gtest/gtest.h>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MatchBallStats.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/Player.h"
#include "ai/framework/ShotTally.h"
#include "ai/framework/Team.h"
#include "core/EventManager.h"
#include "tests/common/MatchHarness.h"

namespace {

class BallStatsMatch : public testing::Test {
protected:
    void SetUp() override { m_match.StartMatchWithoutState(); }
    Ai::MatchBallStats& Stats() { return *Ai::MatchBallStats::m_pInstance; }
    Ai::Player* P(int side, int index) { return m_match.GameRef().GetTeam(side)->GetPlayer(index); }
    void Enter(int32_t id) { static_cast<Ai::GameState*>(Ai::CreateById(id, &m_match.GameRef()))->Activate(); }

    test::MatchHarness m_match;
};

TEST_F(BallStatsMatch, EventsCountForTheirSide) {
    const struct {
        int32_t side, kind;
    } moves[] = {{0, 0}, {0, 1}, {0, 3}, {0, 4}, {1, 4}, {5, 1}};
    for (const auto& m : moves) EventManager::ms_instance.Emit(SpecialMoveEvent{0, 0, m.side, m.kind, 0});
    // A header nobody contests is no duel.
    EventManager::ms_instance.Emit(BallControlEvent{0, 1, 2, 0});
    const Ai::MatchBallStats::Side& home = Stats().Get(0);
    const Ai::MatchBallStats::Side& away = Stats().Get(1);
    EXPECT_EQ(home.tricks, 3);
    EXPECT_EQ(home.knockAheads, 1);
    EXPECT_EQ(away.knockAheads, 1);
    EXPECT_EQ(away.tricks, 0);
    EXPECT_EQ(away.headerDuels, 0);
}

// The first holder wins no loose ball; a change of side does, a pass along
// the side does not.
TEST_F(BallStatsMatch, LooseBallsAreChangesOfTheHoldingSide) {
    Ai::Ball& ball = m_match.GameRef().GetBall();
    const struct {
        int side, index;
        int home, away;  // loose balls after the frame
    } steps[] = {{0, 4, 0, 0}, {0, 7, 0, 0}, {1, 9, 0, 1}, {1, 2, 0, 1}, {0, 3, 1, 1}, {0, 3, 1, 1}};
    for (const auto& s : steps) {
        ball.SetHolder(P(s.side, s.index));
        Stats().Update();
        EXPECT_EQ(Stats().Get(0).looseBalls, s.home) << s.side << "/" << s.index;
        EXPECT_EQ(Stats().Get(1).looseBalls, s.away) << s.side << "/" << s.index;
    }
    ball.SetHolder(nullptr);
}

// Where a shot was struck from and whether it was a penalty kick are kept
// beside its outcome; a shoot-out's kicks are no match figures.
TEST_F(BallStatsMatch, ShotsFromOutsideTheAreaAndPenaltiesAreTallied) {
    using T = Ai::ShotTally;
    T tally;
    Ai::Player* shooter = P(0, 9);
    Ai::Player* defender = P(1, 4);
    Ai::Player* keeper = m_match.GameRef().GetTeam(1)->GetKeeper();
    Enter(Ai::CLASS_GSNORMALPLAY);
    const struct {
        float x, z;
        bool outside;
    } spots[] = {
        {10.0f, 0.0f, true},     // the centre circle
        {45.0f, 5.0f, false},    // inside either end's area
        {-45.0f, -5.0f, false},
        {40.0f, 25.0f, true},    // level with the area, wide of it
        {34.0f, 0.0f, true},     // just short of its line
        {37.0f, 0.0f, false},    // just inside it
    };
    int32_t outside = 0;
    for (const auto& s : spots) {
        shooter->SetPosition(Vector3(s.x, 0.0f, s.z, 1.0f));
        tally.OnShotStruck(shooter, 20.0f, 25.0f);
        EXPECT_EQ(tally.GetFromOutside(0, T::kTaken), outside + (s.outside ? 1 : 0)) << s.x << " " << s.z;
        outside = tally.GetFromOutside(0, T::kTaken);
        tally.OnTouched(defender);
    }
    EXPECT_EQ(tally.GetFromOutside(0, T::kBlocked), 3);
    EXPECT_EQ(tally.Get(0, T::kBlocked), 6);

    shooter->SetPosition(Vector3(41.5f, 0.0f, 0.0f, 1.0f));
    Enter(Ai::CLASS_GSPENALTY);
    tally.OnShotStruck(shooter, 11.0f, 25.0f);
    tally.OnTouched(keeper);
    tally.OnShotStruck(shooter, 11.0f, 25.0f);
    tally.OnReport(9);
    EXPECT_EQ(tally.GetPenalties(0, T::kTaken), 2);
    EXPECT_EQ(tally.GetPenalties(0, T::kSaved), 1);
    EXPECT_EQ(tally.GetPenalties(0, T::kGoal), 1);
    EXPECT_EQ(tally.GetPenalties(1, T::kTaken), 0);

    Enter(Ai::CLASS_GSPENALTYSHOOTOUT);
    tally.OnShotStruck(shooter, 11.0f, 25.0f);
    EXPECT_FALSE(tally.HasOpenShot());
    tally.OnReport(9);
    EXPECT_EQ(tally.Get(0, T::kTaken), 8);
    EXPECT_EQ(tally.Get(0, T::kGoal), 1);
    EXPECT_EQ(tally.GetPenalties(0, T::kTaken), 2);
}

}  // namespace
