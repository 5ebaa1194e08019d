/*
 * Checks what a side derives from where its players and the ball stand: the offside line, the
 * ranking by distance from the ball, the nearest opponents and the defensive rating. Each test
 * gets its own harness match in normal play, places players and ball by hand, and then reads the
 * tables. Tables filled earlier have to be rebuilt or reset after a move, or they may answer for
 * the old positions. Depths are written as s × x, so the same numbers serve a side at either end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/teamplay/TeamSituation.h"
#include "tests/common/MatchHarness.h"

namespace {

using test::MatchHarness;

// A harness match in normal play; the players are placed by the tests.
class TeamSituationTest : public testing::Test {
protected:
    void SetUp() override {
        m_match = std::make_unique<MatchHarness>(1.0f / 60.0f);
        m_match->StartMatch();
        Enter(Ai::CLASS_GSNORMALPLAY);
    }
    Ai::Game& Game() { return m_match->GameRef(); }
    Ai::Team& TeamOf(int32_t side) { return *Game().GetTeam(side); }
    // The awarded side matters only for set pieces and is handed over before Activate, so that the
    // state already has it when it starts. Other states ignore it.
    void Enter(int32_t id, int32_t awarded = 0) {
        auto* state = static_cast<Ai::GameState*>(Ai::CreateById(id, &Game()));
        if (state->IsA(Ai::CLASS_GSSETPIECE)) static_cast<Ai::GsSetPiece*>(state)->SetIncident(&TeamOf(awarded));
        state->Activate();
    }
    // s of the team: +1 when its own goal lies at positive x.
    float S(int32_t side) { return TeamOf(side).GetPitchEnd() == 1 ? 1.0f : -1.0f; }
    // Every player of the side at depth s × x = depths[i] (more a deeper
    // player), spread across the pitch.
    void PlaceSide(int32_t side, const float* depths) {
        // The array needs an entry for each player of the side. Across the pitch they stand 3 m
        // apart, from z = -15 for index 0 to z = 15 for index 10.
        Ai::Team& team = TeamOf(side);
        for (int32_t i = 0; i < team.GetPlayerCount(); ++i)
            team.GetPlayer(i)->SetPosition(Vector3(S(side) * depths[i], 0.0f, float(i) * 3.0f - 15.0f, 1.0f));
        // Done after the last player is placed, so that the table is not left with a mixture of
        // old and new positions.
        team.GetAttackingness().Rebuild();
    }
    // Takes plain pitch coordinates, unlike PlaceSide; a caller thinking in depths multiplies by
    // S(side) first.
    void PlaceBall(float x, float z) { Game().GetBall().PlaceAt(Vector3(x, 0.0f, z, 1.0f)); }
    float HalfLength() { return Ai::Pitch::m_pInstance->GetLength() / 2.0f; }

    // Null until SetUp has run, and the helpers above dereference it unchecked.
    std::unique_ptr<MatchHarness> m_match;
};

// Keeper deepest, then two defenders, the rest upfield.
constexpr float kDepths[11] = {50.0f, 30.0f, 25.0f, 20.0f, 15.0f, 10.0f, 5.0f, 0.0f, -5.0f, -10.0f, -20.0f};

TEST_F(TeamSituationTest, OffsideLineCases) {
    const float half = HalfLength();
    const struct {
        const char* name;
        float shift;      // added to every depth
        float ballDepth;  // s × x of the ball
        float line;       // expected s × line
    } cases[] = {
        {"second-deepest player", 0.0f, 0.0f, 30.0f},
        {"ball deeper than him", 0.0f, 40.0f, 40.0f},
        {"all defenders upfield", -60.0f, -20.0f, 0.0f},
        {"ball beyond the goal line", 0.0f, 70.0f, half},
    };
    // The line is the deeper of the second-deepest player and the ball, kept between halfway and
    // the goal line. Player 1 at 30 gives 30 with the ball at 0, and a ball at 40 gives 40. A
    // shift of -60 puts him at -30 with the ball at -20, so the line stops at 0; a ball at 70
    // stops at the goal line.
    for (const auto& c : cases) {
        float depths[11];
        for (int32_t i = 0; i < 11; ++i) depths[i] = kDepths[i] + c.shift;
        PlaceSide(0, depths);
        PlaceBall(S(0) * c.ballDepth, 0.0f);
        Ai::TeamAttackingness& situation = TeamOf(0).GetAttackingness();
        EXPECT_NEAR(S(0) * situation.GetOffsideLine(), c.line, 1e-4f) << c.name;
    }
}

TEST_F(TeamSituationTest, RankingDeepestAndExclusions) {
    PlaceSide(0, kDepths);
    Ai::Team& team = TeamOf(0);
    // The ball beside the player of index 5: he ranks first.
    const Vector3 at = team.GetPlayer(5)->GetPosition();
    PlaceBall(at.x, at.z + 0.5f);
    Ai::TeamAttackingness& situation = team.GetAttackingness();
    ASSERT_EQ(situation.GetCount(), team.GetPlayerCount());
    EXPECT_EQ(situation.GetEntry(0), team.GetPlayer(5));
    for (int32_t i = 1; i < situation.GetCount(); ++i)
        EXPECT_LE(situation.GetEntryValue(i - 1), situation.GetEntryValue(i)) << i;
    // Deepest counts from 0, and kDepths falls with the index, so ranks 0, 1 and 2 are the players
    // at 50, 30 and 25.
    EXPECT_EQ(situation.GetDeepest(0), team.GetPlayer(0));
    EXPECT_EQ(situation.GetDeepest(1), team.GetPlayer(1));
    EXPECT_EQ(situation.GetDeepest(2), team.GetPlayer(2));
    EXPECT_EQ(situation.GetMostAdvanced(), team.GetPlayer(10));
    // The x values come back in pitch coordinates, not as depths: for a side whose goal is at
    // negative x, a depth of 30 is x = -30.
    EXPECT_FLOAT_EQ(situation.GetSecondDeepestX(), S(0) * 30.0f);
    EXPECT_FLOAT_EQ(situation.GetMostAdvancedX(), S(0) * -20.0f);
    // Without the second-deepest player the third holds the line.
    EXPECT_FLOAT_EQ(S(0) * situation.GetOffsideLine(team.GetPlayer(1)), 25.0f);
    // Leaving out the keeper does not pass the line on to the player at 25; it stays at 30, just
    // as when player 7, far upfield, is left out.
    EXPECT_FLOAT_EQ(S(0) * situation.GetOffsideLine(team.GetPlayer(0)), 30.0f);
    EXPECT_FLOAT_EQ(S(0) * situation.GetOffsideLine(team.GetPlayer(7)), 30.0f);
    // A computer side: the first player is simply the nearest.
    EXPECT_EQ(situation.GetFirstCpuPlayer(), team.GetPlayer(5));
    EXPECT_EQ(situation.GetFirstUserPlayer(), nullptr);
    // Keyed look-ups.
    EXPECT_NEAR(situation.GetValue(team.GetPlayer(5)), 0.5f, 1e-4f);
    // Two different misses: a player of the other side reads as kAbsent, a null player as 9e20,
    // too large to win a search for the nearest.
    EXPECT_EQ(situation.GetValue(TeamOf(1).GetPlayer(0)), Ai::LazyTable::kAbsent);
    EXPECT_EQ(situation.GetValue(nullptr), 9e20f);
}

TEST_F(TeamSituationTest, InACornerTheLineIsTheOwnGoalLine) {
    PlaceSide(0, kDepths);
    PlaceSide(1, kDepths);
    Enter(Ai::CLASS_GSCORNER, 1);
    for (int32_t side = 0; side < 2; ++side) {
        // The state changed after PlaceSide built the tables, so they are rebuilt. Both sides are
        // checked, not just the one awarded the corner.
        TeamOf(side).GetAttackingness().Rebuild();
        EXPECT_FLOAT_EQ(TeamOf(side).GetAttackingness().GetOffsideLine(), S(side) * HalfLength()) << side;
    }
}

TEST_F(TeamSituationTest, EntriesComeFromTheAiHeapAndGoBackEachFrame) {
    Ai::MemMngr& heap = *Ai::MemMngr::m_pInstance;
    // Fills the table before the baseline is taken; otherwise its first entries would look like a
    // leak in the loop.
    TeamOf(0).GetAttackingness().GetCount();
    const int32_t blocks = heap.GetLiveBlockCount();
    for (int32_t frame = 0; frame < 5; ++frame) {
        TeamOf(0).GetAttackingness().Rebuild();
        TeamOf(0).GetAttackingness().GetCount();
        EXPECT_EQ(heap.GetLiveBlockCount(), blocks) << frame;
    }
}

TEST_F(TeamSituationTest, NearestOpponentScansFromTheLastAndKeepsTheLaterOnATie) {
    float depths[11];
    // Everyone starts 40 m towards his own goal, well away from the spot at x = 0 used below, so
    // only the players moved there count.
    for (int32_t i = 0; i < 11; ++i) depths[i] = 40.0f;
    PlaceSide(0, depths);
    PlaceSide(1, depths);
    // One home player apart from his team-mates (whose z runs -15 to 15).
    Ai::Player* mine = TeamOf(0).GetPlayer(3);
    const Vector3 at(0.0f, 0.0f, 25.0f, 1.0f);
    mine->SetPosition(at);
    // Two opponents at 2 m, one at 4 m.
    TeamOf(1).GetPlayer(2)->SetPosition(at + Vector3(2.0f, 0.0f, 0.0f, 0.0f));
    TeamOf(1).GetPlayer(6)->SetPosition(at + Vector3(0.0f, 0.0f, 2.0f, 0.0f));
    TeamOf(1).GetPlayer(8)->SetPosition(at + Vector3(0.0f, 0.0f, -4.0f, 0.0f));
    Ai::OpponentDistanceTable& table = *Ai::OpponentDistanceTable::m_pInstance;
    table.Reset();
    float distance = 0.0f;
    // Opponents 2 and 6 are both 2 m away. Scanning down from index 10 meets 6 first, and 2 does
    // not replace him because he is no nearer.
    EXPECT_EQ(table.FindNearestOpponent(mine, &distance), TeamOf(1).GetPlayer(6));
    EXPECT_NEAR(distance, 2.0f, 1e-4f);
    // The first index is the home player's, the second the away player's.
    EXPECT_NEAR(table.GetDistance(3, 8), 4.0f, 1e-4f);
    EXPECT_EQ(table.FindNearestOpponent(TeamOf(1).GetPlayer(8), &distance), mine);
    EXPECT_EQ(Ai::GameServices::TeamPlay().FindNearestOpponent(mine), TeamOf(1).GetPlayer(6));
    // Index 11 is one past the last player and answers kAbsent.
    EXPECT_EQ(table.GetDistance(11, 0), Ai::LazyTable::kAbsent);
    // Both sides' players, ranked by their distance from the ball.
    PlaceBall(at.x, at.z);
    TeamOf(0).GetAttackingness().Rebuild();
    TeamOf(1).GetAttackingness().Rebuild();
    // The ball and the players' tables have changed since the queries above, so the table starts
    // afresh.
    table.Reset();
    ASSERT_EQ(table.GetCount(), TeamOf(0).GetPlayerCount() + TeamOf(1).GetPlayerCount());
    EXPECT_EQ(table.GetEntry(0), mine);
    EXPECT_EQ(table.GetBallDistance(mine), 0.0f);
}

TEST_F(TeamSituationTest, TeamQueries) {
    float depths[11];
    for (int32_t i = 0; i < 11; ++i) depths[i] = 20.0f + float(i);
    PlaceSide(1, depths);
    Ai::Team& team = TeamOf(1);
    const Vector3 keeper = team.GetPlayer(0)->GetPosition();
    EXPECT_EQ(Ai::FindNearestTeamPlayer(1, keeper, false), team.GetPlayer(0));
    // The keeper is not free for a duty.
    EXPECT_NE(Ai::FindNearestTeamPlayer(1, keeper, true), team.GetPlayer(0));
    Ai::Player* players[11];
    Vector3 positions[11];
    const Vector3 centre = team.GetPlayer(5)->GetPosition();
    // Neighbours are √(1 + 9), about 3.16 m away, and the next ones about 6.32 m, so a radius of
    // 3.7 takes in players 4, 5 and 6. They come back in index order, not by distance.
    const int32_t count = Ai::FindTeamPlayersWithin(1, centre, 3.7f, players, positions, 11);
    ASSERT_EQ(count, 3);  // neighbours 1 m along and 3 m across
    EXPECT_EQ(players[0], team.GetPlayer(4));
    EXPECT_EQ(players[1], team.GetPlayer(5));
    EXPECT_EQ(players[2], team.GetPlayer(6));
    EXPECT_FLOAT_EQ(positions[1].x, centre.x);
    // The last argument is the arrays' capacity: with three players in range the search stops at
    // 2.
    EXPECT_EQ(Ai::FindTeamPlayersWithin(1, centre, 3.7f, players, positions, 2), 2);
    // There is no side 5, and the answer is null.
    EXPECT_EQ(Ai::FindNearestTeamPlayer(5, centre, false), nullptr);
}

// The defensive rating changes at most once a second, except after a goal.
TEST_F(TeamSituationTest, AGoalReRatesWithinTheSecond) {
    Ai::TeamAttackingness& situation = TeamOf(0).GetAttackingness();
    // The first request makes the rating and sets the time that the later checks compare against.
    situation.GetDefensiveRating();
    const float rated = situation.GetLastRatingTime();
    Ai::Clock& clock = *Ai::Clock::m_pInstance;
    // A single clock update stays within the second, so even a rebuilt table keeps the old rating
    // time.
    clock.Update(Game());
    situation.Rebuild();
    situation.GetDefensiveRating();
    EXPECT_EQ(situation.GetLastRatingTime(), rated);
    Ai::GameServices::Management().RecordGoal(true, TeamOf(0).GetPlayer(9)->GetPlayerId(), 1, false, false);
    // The clock has to move on before the new rating, or its time could not be later than the
    // first.
    clock.Update(Game());
    situation.Rebuild();
    const float rating = situation.GetDefensiveRating();
    EXPECT_GT(situation.GetLastRatingTime(), rated);
    EXPECT_GE(rating, 0.0f);
    EXPECT_LE(rating, 1.0f);
}

}  // namespace
