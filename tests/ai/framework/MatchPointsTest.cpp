#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/MatchPoints.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/Team.h"
#include "ball/BallLaunch.h"
#include "core/EventManager.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"
#include "manage/match/PlayerMatchStats.h"
#include "tests/ai/framework/TestStates.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::MatchScoreCounters;
using test::MatchHarness;

// An action that only names its class: a pass played, or a first touch.
class ClassAction : public Ai::PlayerAction {
public:
    ClassAction(Ai::Player* player, int32_t classId) : PlayerAction(player) {
        SetClassRecord(*Ai::GetClassRecord(classId));
    }
};

// A harness match of the given type, its points made for it.
class PointsMatch : public testing::Test {
protected:
    void Start(int32_t matchType) {
        m_savedType = gMatchData.matchType;
        gMatchData.matchType = matchType;
        m_match = std::make_unique<MatchHarness>(0.25f);
        m_match->StartMatch();
    }
    void TearDown() override {
        m_match.reset();
        gMatchData.matchType = m_savedType;
    }
    Ai::MatchPoints& Points() { return *Ai::MatchPoints::m_pInstance; }
    Ai::Player& P(int32_t side, int32_t index) { return *m_match->GameRef().GetTeam(side)->GetPlayer(index); }
    uint32_t Stat(int32_t side, int32_t index, int32_t type) {
        const PlayerMatchStats* stats =
            gMatchManager.GetTeamManager(side).GetPlayerMatchStats(P(side, index).GetPlayerId());
        return stats ? stats->GetStat(type) : 99999u;
    }
    void Emit(const auto& event) { EventManager::ms_instance.Emit(event); }
    // A pass as the game plays it: the passer strikes while his pass uses
    // the ball, the ball is kicked, and the pass has ended before the ball
    // arrives.
    void Pass(Ai::Player& passer, int32_t classId) {
        Ai::Ball& ball = m_match->GameRef().GetBall();
        ball.PlaceAt(Vector3(0.0f, 0.11f, 0.0f, 1.0f));
        ClassAction* pass = new ClassAction(&passer, classId);
        ball.AddBallUser(pass);
        passer.EmitStrikeEvent(pass, 0);
        BallLaunch launch;
        launch.SetupFromVelocity(ball.GetPhysics(), BallVec(0.0f, 0.0f, 5.0f, 0.0f), BallVec());
        ball.Kick(pass, launch);
        ball.RemoveBallUser(pass);
    }
    // The player's first touch: a control.
    void Control(Ai::Player& player) {
        ClassAction* touch = new ClassAction(&player, Ai::CLASS_PACONTROL);
        touch->AddReference();
        player.EmitStrikeEvent(touch, 0);
        touch->ReleaseReference();
    }
    // The passer's passes and crosses, completed and lost.
    std::array<uint32_t, 4> PassRecord(int32_t side, int32_t index) {
        return {Stat(side, index, PlayerMatchStats::kGoodPasses), Stat(side, index, PlayerMatchStats::kBadPasses),
                Stat(side, index, PlayerMatchStats::kGoodCrosses), Stat(side, index, PlayerMatchStats::kBadCrosses)};
    }

    std::unique_ptr<MatchHarness> m_match;
    int32_t m_savedType = 1;
};

TEST_F(PointsMatch, OutsideTypeFourNoPointsButStatistics) {
    Start(1);
    EXPECT_EQ(Points().GetScoreCounters(), nullptr);
    Emit(ShotEvent{P(0, 9).GetPlayerId(), 0, 9, 3, 0});
    EXPECT_EQ(Points().GetPoints(), 0);
    EXPECT_EQ(Stat(0, 9, PlayerMatchStats::kGoals), 1u);
    EXPECT_EQ(Stat(0, 9, PlayerMatchStats::kShotsOnTarget), 1u);
    EXPECT_EQ(Stat(1, 0, PlayerMatchStats::kGoalsConceded), 1u);
}

// An empty type-4 match scores the two bonuses: (8 + 5) x 100.
TEST_F(PointsMatch, EmptyTypeFourMatchScoresTheBonuses) {
    Start(4);
    ASSERT_NE(Points().GetScoreCounters(), nullptr);
    EXPECT_EQ(Points().GetPoints(), 1300);
    // Four points a second of side 1's possession: 8 frames of a quarter
    // second.
    gMatchAdmin.m_possessionFrames[1] = 8;
    EXPECT_EQ(Points().GetPoints(), 1308);
    // A negative total gives 0.
    for (int i = 0; i < 10; ++i) ++Points().GetScoreCounters()->Row(15, 0);
    EXPECT_EQ(Points().GetPoints(), 0);
}

// Each normal-play frame counts the ball's third for the territory: the
// third the home side attacks, the away side's, the middle; other states
// count nothing.
TEST_F(PointsMatch, TerritoryCountsTheBallsThirdInNormalPlay) {
    Start(1);
    Ai::Game& game = m_match->GameRef();
    const float attack = game.GetTeam(0)->GetPitchEnd() == 0 ? 1.0f : -1.0f;
    for (uint32_t& frames : gMatchAdmin.m_territoryFrames) frames = 0;
    Points().Update();  // the kick-off: not counted
    EXPECT_EQ(gMatchAdmin.m_territoryFrames[0] + gMatchAdmin.m_territoryFrames[1] +
                  gMatchAdmin.m_territoryFrames[2], 0u);
    (new test::TestState(&game, Ai::CLASS_GSNORMALPLAY))->Activate();
    const struct {
        float x;
        int third;
    } cases[] = {{40.0f, 0}, {-40.0f, 1}, {0.0f, 2}, {10.0f, 2}};
    uint32_t expected[3] = {0, 0, 0};
    for (const auto& c : cases) {
        game.GetBall().PlaceAt(Vector3(c.x * attack, 0.11f, 5.0f, 1.0f));
        Points().Update();
        ++expected[c.third];
        for (int t = 0; t < 3; ++t) EXPECT_EQ(gMatchAdmin.m_territoryFrames[t], expected[t]) << c.x << " " << t;
    }
}

// A challenge the referee judged no foul (outcome 0) is announced but is no
// foul in the records; a foul played on (advantage, 1), a free kick (2) and
// a card are fouls, for a tackle, a deliberate foul or a keeper's offence.
TEST_F(PointsMatch, OnlyChallengesJudgedFoulsCountAsFouls) {
    Start(1);
    const struct {
        int32_t cause, outcome;
        uint32_t fouls;
    } cases[] = {{4, 0, 0}, {4, 1, 1}, {4, 2, 1}, {4, 3, 1}, {5, 0, 0}, {5, 5, 1}, {8, 0, 0}, {8, 2, 1}};
    int32_t index = 1;  // one offender a case
    for (const auto& c : cases) {
        Emit(RefereeIncidentEvent{P(1, index).GetPlayerId(), 1, c.cause, c.outcome, 0, 0});
        EXPECT_EQ(Stat(1, index, PlayerMatchStats::kFouls), c.fouls) << c.cause << " " << c.outcome;
        ++index;
    }
}

TEST_F(PointsMatch, CautionsStopAt127) {
    Start(1);
    PlayerMatchStats* stats = gMatchManager.GetTeamManager(1).GetPlayerMatchStats(P(1, 4).GetPlayerId());
    ASSERT_NE(stats, nullptr);
    stats->SetStat(PlayerMatchStats::kYellows, 127);
    Emit(RefereeIncidentEvent{P(1, 4).GetPlayerId(), 1, 4, 3, 0, 0});
    EXPECT_EQ(stats->GetStat(PlayerMatchStats::kYellows), 127u);
    EXPECT_EQ(stats->GetStat(PlayerMatchStats::kFouls), 1u);
}

TEST_F(PointsMatch, NoStatisticsInTheShootout) {
    Start(1);
    static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSPENALTYSHOOTOUT, &m_match->GameRef()))->Activate();
    Emit(ShotEvent{P(0, 9).GetPlayerId(), 0, 9, 3, 1});
    EXPECT_EQ(Stat(0, 9, PlayerMatchStats::kGoals), 0u);
}

// A run with the ball counts only beyond 4 m.
TEST_F(PointsMatch, RunsLongerThanFourMetres) {
    Start(1);
    for (float run : {4.0f, 4.01f}) {
        Ai::Player& striker = P(0, 7);
        striker.SetPosition(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
        Emit(PlayerStrikeEvent{P(0, 6).GetPlayerId(), 0, 0, 1, 10, striker.GetPlayerId(), 0});
        EXPECT_EQ(Points().GetRecordedBallPlayer(), &striker);
        striker.SetPosition(Vector3(run, 0.0f, 0.0f, 1.0f));
        Emit(BallKickedEvent{.playerId = striker.GetPlayerId(), .team = 0, .kickKind = 1, .ballSpeed = 10.0f});
        EXPECT_EQ(Stat(0, 7, PlayerMatchStats::kGoodDribbles), run > 4.0f ? 1u : 0u) << run;
    }
}

// Row 13 counts an opponent's pass taken by a control only.
TEST_F(PointsMatch, InterceptionsCountOnlyForControls) {
    Start(4);
    MatchScoreCounters& counters = *Points().GetScoreCounters();
    m_match->GameRef().GetBall().PlaceAt(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    Emit(PlayerStrikeEvent{P(0, 6).GetPlayerId(), 0, 1, 4, 10, P(1, 6).GetPlayerId(), 1});
    EXPECT_EQ(counters.Row(13, 2), 0);
    Emit(PlayerStrikeEvent{P(0, 6).GetPlayerId(), 0, 1, 1, 10, P(1, 6).GetPlayerId(), 1});
    EXPECT_EQ(counters.Row(13, 2), 1);
    EXPECT_EQ(Stat(0, 6, PlayerMatchStats::kBadPasses), 2u);
}

// A pass counts once, when somebody else first strikes the ball after it:
// completed when he is a team-mate, lost when an opponent; not when it is
// struck, nor again at his next strike.
TEST_F(PointsMatch, PassesCountAtTheNextPlayersTouch) {
    Start(1);
    enum { kGood, kBad, kGoodCross, kBadCross };
    const struct {
        int32_t classId, receiverSide, counted;
    } cases[] = {
        {Ai::CLASS_PAGROUNDPASS, 0, kGood},   {Ai::CLASS_PAGROUNDPASS, 1, kBad},
        {Ai::CLASS_PATHROUGHGROUNDPASS, 0, kGood}, {Ai::CLASS_PAAIRPASS, 0, kGood},
        {Ai::CLASS_PAAIRPASS, 1, kBad},       {Ai::CLASS_PAKEEPERAIRPASS, 0, kGood},
        {Ai::CLASS_PACROSS, 0, kGoodCross},   {Ai::CLASS_PACROSS, 1, kBadCross},
    };
    for (const auto& c : cases) {
        std::array<uint32_t, 4> expected = PassRecord(0, 6);
        ++expected[c.counted];
        Pass(P(0, 6), c.classId);
        Control(P(c.receiverSide, 7));
        Control(P(c.receiverSide, 7));  // his next strike: the pass is settled
        EXPECT_EQ(PassRecord(0, 6), expected) << c.classId << " to side " << c.receiverSide;
    }
}

// A pass that comes back to its passer reached nobody; one that the
// other side's keeper caught is his, not the next player's to settle.
TEST_F(PointsMatch, APassBackToItsPasserOrCaughtFirst) {
    Start(1);
    std::array<uint32_t, 4> expected = PassRecord(0, 6);
    Pass(P(0, 6), Ai::CLASS_PAGROUNDPASS);
    Control(P(0, 6));
    EXPECT_EQ(PassRecord(0, 6), expected);
    Pass(P(0, 6), Ai::CLASS_PAGROUNDPASS);
    m_match->GameRef().GetBall().SetPossession(1, &P(1, 0));
    Control(P(0, 7));
    EXPECT_EQ(PassRecord(0, 6), expected);
    Control(P(1, 0));
    ++expected[1];
    EXPECT_EQ(PassRecord(0, 6), expected);
}

// A player followed with the ball who is sent off is deleted at once: the
// next kick must not read him.
TEST_F(PointsMatch, APlayerSentOffIsNoLongerFollowed) {
    Start(1);
    Ai::Player& striker = P(0, 7);
    Emit(PlayerStrikeEvent{P(0, 6).GetPlayerId(), 0, 0, 1, 10, striker.GetPlayerId(), 0});
    ASSERT_EQ(Points().GetRecordedBallPlayer(), &striker);
    striker.SetDisciplineStatus(Ai::Player::kSentOffSecondBooking);
    m_match->GameRef().GetTeam(0)->RemoveDismissedPlayers();
    EXPECT_EQ(Points().GetRecordedBallPlayer(), nullptr);
    Emit(BallKickedEvent{.playerId = P(0, 6).GetPlayerId(), .team = 0, .kickKind = 1, .ballSpeed = 10.0f});
}

// Full time: everyone still on the pitch plays to the match's last minute
// (not the half's), a substitute from his entry, a player sent off keeps
// his; the keeper of a side that conceded nothing keeps a clean sheet.
TEST_F(PointsMatch, FullTimeMinutesAndCleanSheets) {
    Start(1);
    gMatchAdmin.AdvanceMatchPeriod();
    gMatchAdmin.AdvanceMatchPeriod();
    ASSERT_EQ(gMatchAdmin.m_minutesPlayed, 90);
    gMatchAdmin.m_homeGoals = 1;
    gMatchManager.GetTeamManager(0).GetPlayerMatchStats(P(0, 5).GetPlayerId())->SetEntryMinute(60);
    P(0, 3).SetDisciplineStatus(Ai::Player::kSentOffSecondBooking);
    gMatchManager.GetTeamManager(0).GetPlayerMatchStats(P(0, 3).GetPlayerId())->SetMinutesPlayed(30);
    Emit(MatchPhaseEvent{14});
    EXPECT_EQ(Stat(0, 1, PlayerMatchStats::kMinutes), 90u);
    EXPECT_EQ(Stat(0, 5, PlayerMatchStats::kMinutes), 30u);
    EXPECT_EQ(Stat(0, 3, PlayerMatchStats::kMinutes), 30u);
    EXPECT_EQ(Stat(0, 0, PlayerMatchStats::kCleanSheets), 1u);
    EXPECT_EQ(Stat(1, 0, PlayerMatchStats::kCleanSheets), 0u);
    EXPECT_EQ(Stat(0, 1, PlayerMatchStats::kCleanSheets), 0u);
}

// Zones as seen from side 1; points on a border fall in zone 2.
TEST(MatchScoreCountersTest, Zones) {
    struct Case {
        float x, z;
        int32_t end;
        int32_t zone;
    };
    const Case cases[] = {
        {-40.0f, 0.0f, 0, 0}, {-10.0f, 20.0f, 0, 1}, {10.0f, 20.0f, 0, 3}, {40.0f, 0.0f, 0, 4},
        {40.0f, 0.0f, 1, 0},  {0.0f, 20.0f, 0, 2},   {10.0f, 9.3301f, 0, 2}, {27.84111f, 0.0f, 0, 2},
        {0.0f, 0.0f, 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchScoreCounters::GetZone(Vector3(c.x, 0.0f, c.z, 1.0f), c.end), c.zone) << c.x << " " << c.z;
}

// The record's fields by the layout table: word, first bit, width.
TEST(PlayerMatchStatsTest, FieldsByTheTable) {
    struct Case {
        int32_t type, word, bit, width;
    };
    const Case cases[] = {{0, 0, 0, 14},  {1, 5, 15, 10}, {3, 0, 27, 5},  {5, 5, 25, 7},
                          {18, 6, 24, 4}, {22, 1, 12, 10}, {24, 8, 11, 7}};
    for (const Case& c : cases) {
        PlayerMatchStats stats(int16_t(123));
        stats.SetStat(c.type, 1);
        EXPECT_EQ(stats.GetWord(c.word) & ~(c.word == 5 ? 0x7FFFu : 0u), 1u << c.bit) << c.type;
        EXPECT_EQ(PlayerMatchStats::GetMaximum(c.type), (1u << c.width) - 1) << c.type;
        stats.SetStat(c.type, 1u << c.width);  // cut to the width
        EXPECT_EQ(stats.GetStat(c.type), 0u) << c.type;
    }
    PlayerMatchStats stats(int16_t(77));
    EXPECT_EQ(stats.GetPlayerId(), 77);
    stats.SetStat(0, 30);
    stats.SetMinutesPlayed(29);
    EXPECT_EQ(stats.GetStat(0), 1u);  // at least one minute
    EXPECT_EQ(stats.GetStat(30), 0u);
}

}  // namespace
