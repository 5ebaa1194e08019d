// Each side's ball play at the end of the match: tricks and knock-aheads,
// contested headers and the balls a side takes over.
#include <gtest/gtest.h>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/MatchBallStats.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "core/EventManager.h"
#include "tests/common/MatchHarness.h"

namespace {

class BallStatsMatch : public testing::Test {
protected:
    void SetUp() override { m_match.StartMatchWithoutState(); }
    Ai::MatchBallStats& Stats() { return *Ai::MatchBallStats::m_pInstance; }
    Ai::Player* P(int side, int index) { return m_match.GameRef().GetTeam(side)->GetPlayer(index); }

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

}  // namespace
