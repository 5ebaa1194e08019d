#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/DeadBallState.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/KickOff.h"
#include "ai/setpieces/MatchStartOptions.h"
#include "ai/setpieces/SetPieceTakers.h"
#include "ai/teamplay/TeamFormation.h"
#include "tests/common/MatchHarness.h"
#include "tests/manage/ManageFixture.h"

namespace {

class SetPieceData : public testing::Test {
protected:
    void SetUp() override { m_match.StartMatchWithoutState(); }
    Ai::Game& Game() { return m_match.GameRef(); }
    Ai::MatchStartOptions& Options() { return *Ai::MatchStartOptions::m_pInstance; }

    // Asks until the list is read; the frames it took are printed.
    std::string Choose(int32_t stateId, const Vector3& spot, const Ai::Team* team, int16_t& index) {
        char name[64];
        int32_t frames = 0;
        while (!Options().ChoosePlayFile(stateId, spot, team, index, name, int32_t(sizeof(name))) && frames < 600)
            ++frames;
        std::printf("the play-file list took %d frames\n", int(frames));
        return name;
    }

    test::MatchHarness m_match;
};

// The list by the restart and the zone of its spot: a stored index is kept,
// one past the list's files or a restart without a list gives no file.
TEST_F(SetPieceData, ChoosesThePlayFileByKindZoneAndIndex) {
    Ai::Team* home = Game().GetTeam(0);  // attacks positive x
    Ai::Team* away = Game().GetTeam(1);  // attacks negative x
    ASSERT_EQ(home->GetPitchEnd(), 0);
    struct Case {
        int32_t state;
        Vector3 spot;
        Ai::Team* team;
        int16_t index;
        const char* file;
    };
    const Case cases[] = {
        {Ai::CLASS_GSFREEKICK, {20.0f, 0.0f, 5.0f, 1.0f}, home, 0, "Ai/SetPieces/FreeKick3.xml"},
        {Ai::CLASS_GSFREEKICK, {20.0f, 0.0f, -5.0f, 1.0f}, home, 0, "Ai/SetPieces/FreeKick3.xml"},
        {Ai::CLASS_GSFREEKICK, {-20.0f, 0.0f, 5.0f, 1.0f}, away, 0, "Ai/SetPieces/FreeKick3.xml"},
        {Ai::CLASS_GSFREEKICK, {45.0f, 0.0f, 30.0f, 1.0f}, home, 0, "Ai/SetPieces/FreeKick2.xml"},
        {Ai::CLASS_GSFREEKICK, {80.0f, 0.0f, 5.0f, 1.0f}, home, 0, "Ai/SetPieces/FreeKick1.xml"},
        {Ai::CLASS_GSTHROWIN, {30.0f, 0.0f, 34.0f, 1.0f}, home, 0, "Ai/SetPieces/ThrowIn3.xml"},
        {Ai::CLASS_GSTHROWIN, {30.0f, 0.0f, 34.0f, 1.0f}, away, 0, "Ai/SetPieces/ThrowIn1.xml"},
        {Ai::CLASS_GSKICKOFF, {0.0f, 0.0f, 0.0f, 1.0f}, home, 1, "Ai/SetPieces/KickOff2.xml"},
        {Ai::CLASS_GSCORNER, {52.0f, 0.0f, 33.5f, 1.0f}, home, 5, ""},
        {Ai::CLASS_GSPENALTYSHOOTOUT, {11.0f, 0.0f, 0.0f, 1.0f}, home, 0, ""},
    };
    for (const Case& c : cases) {
        int16_t index = c.index;
        EXPECT_EQ(Choose(c.state, c.spot, c.team, index), c.file) << c.state << " at " << c.spot.x;
        EXPECT_EQ(index, c.index);
    }
    // No index yet: one is drawn and kept.
    int16_t index = -1;
    const std::string drawn = Choose(Ai::CLASS_GSKICKOFF, Vector3(0.0f, 0.0f, 0.0f, 1.0f), home, index);
    ASSERT_TRUE(index == 0 || index == 1);
    EXPECT_EQ(drawn, index == 0 ? "Ai/SetPieces/KickOff1.xml" : "Ai/SetPieces/KickOff2.xml");
}

TEST_F(SetPieceData, OptionTextsParse) {
    struct Case {
        const char *state, *homeOrAway, *direction, *side;
        int32_t stateId, starting, end, sideValue;
    };
    const Case cases[] = {
        {"KickOff", "Away", "RightToLeft", "Left", Ai::CLASS_GSKICKOFF, 1, 1, 0},
        {"NormalPlay", "Home", "LeftToRight", "Right", Ai::CLASS_GSNORMALPLAY, 0, 0, 1},
        {"Nonsense", "Nonsense", "Nonsense", "Nonsense", Ai::CLASS_GSSTARTOFMATCH, 0, 0, 1},
        {"PenaltyShootout", "Home", "LeftToRight", "Left", Ai::CLASS_GSPENALTYSHOOTOUT, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Ai::MatchStartOptions options;
        options.SetStateText(c.state);
        options.SetHomeOrAwayText(c.homeOrAway);
        options.SetDirectionText(c.direction);
        options.SetSideText(c.side);
        options.ParseOptions();
        EXPECT_EQ(options.GetStateId(), c.stateId) << c.state;
        EXPECT_EQ(options.GetStartingSide(), c.starting) << c.homeOrAway;
        EXPECT_EQ(options.GetStartingSideEnd(), c.end) << c.direction;
        EXPECT_EQ(options.GetSide(), c.sideValue) << c.side;
        EXPECT_EQ(options.GetPlayerCount(0), 11);
    }
}

// With the default texts the match starts in the start of match, the side
// and its end a coin toss repeatable under one seed.
TEST_F(SetPieceData, DefaultTextsTossForTheStartUnderTheSeed) {
    bool seen[2][2] = {};
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        int32_t first[2] = {};
        for (int32_t run = 0; run < 2; ++run) {
            Ai::Random::FloatGenerator().Seed(seed * 0x9E3779B9u);
            Ai::MatchStartOptions options;
            options.ParseOptions();
            EXPECT_EQ(options.GetStateId(), Ai::CLASS_GSSTARTOFMATCH);
            if (run == 0) {
                first[0] = options.GetStartingSide(), first[1] = options.GetStartingSideEnd();
                seen[0][first[0]] = seen[1][first[1]] = true;
            } else {
                EXPECT_EQ(options.GetStartingSide(), first[0]) << seed;
                EXPECT_EQ(options.GetStartingSideEnd(), first[1]) << seed;
            }
        }
    }
    EXPECT_TRUE(seen[0][0] && seen[0][1] && seen[1][0] && seen[1][1]);
}

// A match started in a corner, goal kick or penalty puts the ball towards
// its end by the direction and side; PlaceBallAtSpot makes it the spot.
TEST_F(SetPieceData, StartingSetPieceBallsFollowDirectionAndSide) {
    struct Case {
        const char *state, *direction, *side;
        float x, z;
    };
    const Case cases[] = {
        {"Corner", "RightToLeft", "Right", -1.0f, 1.0f},
        {"GoalKick", "LeftToRight", "Left", 1.0f, -1.0f},
        {"Penalty", "LeftToRight", "Right", 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        Ai::MatchStartOptions options;
        options.SetStateText(c.state);
        options.SetDirectionText(c.direction);
        options.SetSideText(c.side);
        options.ParseOptions();
        const Vector3 ball = options.GetBallPosition(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(ball.x, c.x) << c.state;
        EXPECT_EQ(ball.z, c.z) << c.state;
    }
}

TEST_F(SetPieceData, ZonesMirrorForTheTeamAndFallBackToTheFirst) {
    const Ai::MatchStartOptions& options = Options();
    ASSERT_EQ(options.GetFreeKickZoneCount(), 4);
    ASSERT_EQ(options.GetThrowInZoneCount(), 3);
    const Ai::Team* home = Game().GetTeam(0);
    const Ai::Team* away = Game().GetTeam(1);
    EXPECT_EQ(options.GetFreeKickZone(Vector3(45.0f, 0.0f, -5.0f, 1.0f), home), 4);
    EXPECT_EQ(options.GetFreeKickZone(Vector3(-45.0f, 0.0f, 5.0f, 1.0f), away), 4);
    EXPECT_EQ(options.GetFreeKickZone(Vector3(-45.0f, 0.0f, 5.0f, 1.0f), home), 1);
    EXPECT_EQ(options.GetFreeKickZone(Vector3(99.0f, 0.0f, 0.0f, 1.0f), home), 1);
    EXPECT_EQ(options.GetThrowInZone(Vector3(0.0f, 0.0f, 34.0f, 1.0f), home), 2);
    EXPECT_EQ(options.GetThrowInZone(Vector3(-40.0f, 0.0f, 34.0f, 1.0f), away), 3);
}

// Zone counts and spot priorities are whole numbers in the documents; one
// past an int's range (or not a number) has no int to become and stops
// naming the file.
TEST(SetPieceDocuments, CountsAndPrioritiesOutsideTheirRangeStopNamingTheFile) {
    struct Case {
        const char* value;
        int32_t zones, priority;  // -9: a stop
    };
    const Case cases[] = {{"4", 4, 3}, {"-3", 0, -4}, {"40", 30, 39}, {"1e10", -9, -9}, {"-1e10", -9, -9}};
    for (const Case& c : cases) {
        const test::Document zones(std::string("<ZONES><NUM_ZONES value=\"") + c.value + "\"/></ZONES>");
        const test::Document play(std::string("<PLAY><SPOT role=\"FarPost\" pri=\"") + c.value + "\"/></PLAY>");
        const XmlNode* spot = play.Root()->FirstChild();
        if (c.zones == -9) {
            EXPECT_DEATH(Ai::ReadZoneCount(zones.Root(), 30, "Ai/freekickzones.xml"),
                         "\"Ai/freekickzones.xml\": NUM_ZONES .* is not a number of zones")
                << c.value;
            EXPECT_DEATH(Ai::ReadSpotPriority(spot, "Ai/SetPieces/FreeKick1.xml"),
                         "\"Ai/SetPieces/FreeKick1.xml\": a spot's pri .* is not a priority")
                << c.value;
            continue;
        }
        EXPECT_EQ(Ai::ReadZoneCount(zones.Root(), 30, "Ai/freekickzones.xml"), c.zones) << c.value;
        EXPECT_EQ(Ai::ReadSpotPriority(spot, "Ai/SetPieces/FreeKick1.xml"), c.priority) << c.value;
    }
}

// A role whose players' suitability a test gives.
class RatedRole : public Ai::TrSetPiece {
public:
    explicit RatedRole(Ai::Team* team) : TrSetPiece(team, Ai::CLASS_TRFREEKICK) {}
    float GetTakerSuitability(const Ai::Player* player) const override { return m_rating[player->GetIndex()]; }
    float m_rating[11] = {};
};

// A nearer but clearly worse player (by more than 0.1) does not take the
// kick; a farther but strictly better one does; the injured never do.
TEST_F(SetPieceData, TheTakerIsTheNearestUnlessClearlyWorse) {
    Ai::Team* team = Game().GetTeam(0);
    Game().GetBall().PlaceAt(Vector3(0.0f, 0.108f, 0.0f, 1.0f));
    struct Case {
        float firstDistance, firstRating, secondDistance, secondRating;
        bool firstHurt;
        int32_t taker;
    };
    const Case cases[] = {
        {10.0f, 0.8f, 2.0f, 0.6f, false, 1},  // nearer, 0.2 worse: kept
        {10.0f, 0.6f, 2.0f, 0.55f, false, 2}, // nearer, a little worse: wins
        {2.0f, 0.5f, 10.0f, 0.55f, false, 2}, // farther, strictly better: wins
        {2.0f, 0.5f, 10.0f, 0.5f, false, 1},  // farther, as good: kept
        {2.0f, 0.9f, 10.0f, 0.1f, true, 2},   // the injured are left out
    };
    for (const Case& c : cases) {
        RatedRole role(team);
        for (int32_t i = 1; i < team->GetPlayerCount(); ++i) {
            team->GetPlayer(i)->SetPosition(Vector3(0.0f, 0.0f, 30.0f, 1.0f));
            team->GetPlayer(i)->SetHurt(false);
        }
        team->GetPlayer(1)->SetPosition(Vector3(c.firstDistance, 0.0f, 0.0f, 1.0f));
        team->GetPlayer(2)->SetPosition(Vector3(-c.secondDistance, 0.0f, 0.0f, 1.0f));
        team->GetPlayer(1)->SetHurt(c.firstHurt);
        role.m_rating[1] = c.firstRating;
        role.m_rating[2] = c.secondRating;
        EXPECT_EQ(role.ChooseTaker(), team->GetPlayer(c.taker)) << c.firstDistance << " " << c.secondRating;
    }
    team->GetPlayer(1)->SetHurt(false);
}

// More spots than free players: the lowest priority numbers stay, ties by
// the higher kind.
TEST_F(SetPieceData, TrimmingKeepsTheHighestPriorities) {
    RatedRole role(Game().GetTeam(0));
    Ai::SpotRecord list[5];
    const int32_t priorities[5] = {3, 0, 4, 1, 1};
    const int32_t kinds[5] = {0, 1, 2, 3, 4};
    for (int32_t i = 0; i < 5; ++i) list[i].priority = priorities[i], list[i].kind = kinds[i];
    ASSERT_EQ(role.TrimSpotRecords(list, 5, 3), 3);
    EXPECT_EQ(list[0].priority, 0);
    EXPECT_EQ(list[1].kind, 4);
    EXPECT_EQ(list[2].kind, 3);
    EXPECT_EQ(role.TrimSpotRecords(list, 3, 5), 3);
}

TEST_F(SetPieceData, SpotKindsGiveTheirClasses) {
    const int32_t expected[10] = {2, 4, 4, 4, 3, 3, -1, -1, -1, -1};
    for (int32_t kind = -1; kind < 9; ++kind)
        EXPECT_EQ(Ai::TrSetPiece::SpotKindClass(kind), kind < 0 ? -1 : expected[kind]) << kind;
}

// The fall-back lines of a set piece without a play file, for both teams,
// and mirrored when the taking team defends the positive end.
TEST_F(SetPieceData, FallBackLinesMirrorWithTheTakingTeam) {
    for (bool mirrored : {false, true}) {
        if (mirrored)
            for (int32_t side = 0; side < 2; ++side) Game().GetTeam(side)->TogglePitchEnd();
        auto* freeKick = static_cast<Ai::GsSetPiece*>(Ai::CreateById(Ai::CLASS_GSFREEKICK, &Game()));
        freeKick->SetTakingTeam(Game().GetTeam(0));
        freeKick->Activate();
        m_match.Run(1);
        const float sign = mirrored ? -1.0f : 1.0f;
        const auto* taking = static_cast<const Ai::TrSetPiece*>(Game().GetTeam(0)->GetFrontRole());
        const auto* defending = static_cast<const Ai::TrSetPiece*>(Game().GetTeam(1)->GetFrontRole());
        ASSERT_TRUE(taking->IsA(Ai::CLASS_TRFREEKICK));
        EXPECT_FLOAT_EQ(taking->GetLines()[0], -27.0f * sign);
        EXPECT_FLOAT_EQ(taking->GetLines()[2], -0.1f * sign);
        EXPECT_FLOAT_EQ(defending->GetLines()[0], 26.0f * sign);
        EXPECT_FLOAT_EQ(defending->GetLines()[1], 12.0f * sign);
        EXPECT_NE(taking->GetSetPieceTaker(), nullptr);
        EXPECT_EQ(defending->GetSetPieceTaker(), nullptr);
    }
}

TEST_F(SetPieceData, LongPassScores) {
    const Vector3 ball(0.0f, 0.0f, 0.0f, 1.0f), toGoal(1.0f, 0.0f, 0.0f, 0.0f);
    struct Case {
        Vector3 mate;
        float score;
    };
    const Case cases[] = {
        {{45.0f, 0.0f, 0.0f, 1.0f}, 1.0f},   {{20.0f, 0.0f, 0.0f, 1.0f}, 0.45f}, {{5.0f, 0.0f, 0.0f, 1.0f}, 0.0f},
        {{70.0f, 0.0f, 0.0f, 1.0f}, 0.0f},   {{0.0f, 0.0f, 45.0f, 1.0f}, 0.0f},  {{-45.0f, 0.0f, 0.0f, 1.0f}, -1.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(Ai::LongPassScore(ball, toGoal, c.mate), c.score, 1e-5f) << c.mate.x;
}

// The computer taker's kick: from 50 m out with a team-mate 45 m straight
// ahead, a long air pass to him; at a corner, a cross or a pass. The kick
// ends the set piece.
TEST_F(SetPieceData, TheComputerTakersKick) {
    struct Case {
        int32_t state;
        Vector3 ball;
        int32_t action;  // the exact class, or 0 for any pass
    };
    const Case cases[] = {
        {Ai::CLASS_GSFREEKICK, {2.5f, 0.108f, 0.0f, 1.0f}, Ai::CLASS_PASETPIECEAIRPASS},
        {Ai::CLASS_GSCORNER, {52.0f, 0.108f, 33.5f, 1.0f}, 0},
    };
    Ai::Team* team = Game().GetTeam(0);  // attacks positive x
    for (const Case& c : cases) {
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i)
            team->GetPlayer(i)->SetPosition(Vector3(-10.0f - float(i), 0.0f, 25.0f, 1.0f));
        team->GetPlayer(5)->SetPosition(Vector3(c.ball.x - 1.0f, 0.0f, c.ball.z, 1.0f));
        team->GetPlayer(9)->SetPosition(Vector3(c.ball.x + 45.0f, 0.0f, c.ball.z, 1.0f));
        Game().GetBall().PlaceAt(c.ball);
        auto* setPiece = static_cast<Ai::GsSetPiece*>(Ai::CreateById(c.state, &Game()));
        setPiece->SetTakingTeam(team);
        setPiece->SetKeepBallPosition(true);
        setPiece->Activate();
        m_match.Run(1);
        const auto* role = static_cast<const Ai::TrSetPiece*>(team->GetFrontRole());
        Ai::Player* taker = role->GetSetPieceTaker();
        ASSERT_NE(taker, nullptr) << c.state;
        if (c.state == Ai::CLASS_GSCORNER) {
            // The corner has its designated taker of the ball's side.
            const int16_t id = Ai::GameServices::Management().GetSetPieceTaker(0, 3);
            Ai::Player* designated = team->FindPlayerById(id, 0);
            ASSERT_EQ(taker, designated ? designated : team->GetPlayer(team->GetPlayerCount() - 1));
        } else if (taker != team->GetPlayer(5)) {
            // The free kick's taker away from his own half is the team's
            // designated one: the long pass's receiver is somebody else.
            Ai::Player* receiver = team->GetPlayer(taker == team->GetPlayer(9) ? 8 : 9);
            team->GetPlayer(5)->SetPosition(Vector3(-10.0f - 5.0f, 0.0f, 25.0f, 1.0f));
            receiver->SetPosition(Vector3(c.ball.x + 45.0f, 0.0f, c.ball.z, 1.0f));
        }
        // Its play file is read from the compiled twin of the listed name.
        for (int32_t f = 0; f < 30 && !setPiece->IsSetPieceDataLoaded(); ++f) m_match.Run(1);
        const std::string file = setPiece->GetPlayFileName();
        ASSERT_GT(file.size(), 4u);
        EXPECT_EQ(file.substr(file.size() - 4), ".cml");
        EXPECT_NE(setPiece->GetPlayDocument(), nullptr) << file;
        int32_t action = 0;
        // The free-kick taker runs up after 4 s.
        for (int32_t f = 0; f < 400 && !action; ++f) {
            m_match.Run(1);
            if (const Ai::PlayerAction* running = taker->GetCurrentAction()) action = running->GetClassRecord().GetId();
        }
        if (c.action)
            EXPECT_EQ(action, c.action) << c.state;
        else
            EXPECT_TRUE(action && Ai::GetClassRecord(action)->IsA(Ai::CLASS_PAPASS)) << c.state << ": " << action;
        for (int32_t f = 0; f < 240 && Game().GetStateId() == c.state; ++f) m_match.Run(1);
        EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSNORMALPLAY) << c.state;
    }
}

// Management that has substitutions waiting.
class WaitingSubstitutions : public Ai::ManagementServices {
public:
    bool HasPendingSubstitutions() override { return true; }
};

// While the taking team waits for the kick: substitutions waiting bring a
// substitution, then the same set piece with the same taking team and play
// file; a better taker brings a dead ball that hands the kick over.
TEST_F(SetPieceData, TheRestartCheck) {
    Ai::Team* team = Game().GetTeam(0);
    WaitingSubstitutions waiting;
    Ai::ManagementServices& management = Ai::GameServices::Management();
    for (bool substitutions : {true, false}) {
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i)
            team->GetPlayer(i)->SetPosition(Vector3(-40.0f, 0.0f, 30.0f - 3.0f * float(i), 1.0f));
        Game().GetBall().PlaceAt(Vector3(10.0f, 0.108f, 5.0f, 1.0f));
        team->GetPlayer(5)->SetPosition(Vector3(9.0f, 0.0f, 5.0f, 1.0f));
        auto* freeKick = static_cast<Ai::GsSetPiece*>(Ai::CreateById(Ai::CLASS_GSFREEKICK, &Game()));
        freeKick->SetTakingTeam(team);
        freeKick->SetKeepBallPosition(true);
        freeKick->SetPlayFileIndex(0);
        freeKick->Activate();
        m_match.Run(1);
        auto* role = static_cast<Ai::TrSetPiece*>(team->GetFrontRole());
        Ai::Player* taker = role->GetSetPieceTaker();
        ASSERT_NE(taker, nullptr);
        role->SetPhase(0);
        Ai::Player* better = nullptr;
        if (substitutions) {
            Ai::GameServices::Register(&waiting);
        } else {
            // The taker is hurt: somebody else must take it.
            taker->SetHurt(true);
            better = role->WhoWouldTake();
            ASSERT_NE(better, taker);
        }
        m_match.Run(1);
        Ai::GameServices::Register(&management);
        const Ai::GameState* state = Game().GetCurrentState();
        EXPECT_EQ(state->GetClassRecord().GetId(), substitutions ? Ai::CLASS_GSSUBSTITUTION : Ai::CLASS_GSDEADBALL);
        ASSERT_EQ(state->GetNextStateId(), Ai::CLASS_GSFREEKICK);
        const auto* again = static_cast<const Ai::GsSetPiece*>(state->GetNextState());
        EXPECT_EQ(again->GetTakingTeam(), team);
        EXPECT_EQ(again->GetPlayFileIndex(), 0);
        taker->SetHurt(false);
        if (!substitutions) {
            const auto* deadBall = static_cast<const Ai::GsDeadBall*>(state);
            EXPECT_TRUE(deadBall->IsTakerChange());
            EXPECT_EQ(deadBall->GetNewTaker(), better);
            EXPECT_EQ(deadBall->GetOldTaker(), taker);
        }
    }
}

TEST_F(SetPieceData, AnInjuredStrikerRanksAfterAFitDefender) {
    Ai::Team* team = Game().GetTeam(0);
    Ai::Player* striker = nullptr;
    Ai::Player* defender = nullptr;
    for (int32_t i = 1; i < team->GetPlayerCount(); ++i) {
        const Ai::FormationPosition* position = team->GetPlayer(i)->GetFormationPos();
        if (!position) continue;
        if (position->GetDefaultThird() == 2 && !striker) striker = team->GetPlayer(i);
        if (position->GetDefaultThird() == 0 && !defender) defender = team->GetPlayer(i);
    }
    ASSERT_TRUE(striker && defender);
    striker->SetHurt(true);
    for (bool corner : {false, true}) {
        EXPECT_TRUE(Ai::CompareSetPieceAttackers(defender, striker, corner));
        EXPECT_FALSE(Ai::CompareSetPieceAttackers(striker, defender, corner));
        EXPECT_TRUE(Ai::CompareSetPieceAttackers(striker, team->GetPlayer(0), corner)) << "keepers rank last";
        EXPECT_TRUE(Ai::CompareSetPieceDefenders(defender, striker, corner));
    }
    striker->SetHurt(false);
}

// ---- The kick-off ----

TEST_F(SetPieceData, TheKickOffTeam) {
    Ai::Team* home = Game().GetTeam(0);
    Ai::Team* away = Game().GetTeam(1);
    ASSERT_EQ(Game().GetStartingSide(), 0);
    Game().GetBall().PlaceAt(Vector3(52.0f, 0.108f, 0.0f, 1.0f));
    const Ai::GoalDecision goal(home->GetPlayer(9));  // at the end home attacks
    Game().GetBall().PlaceAt(Vector3(-52.0f, 0.108f, 0.0f, 1.0f));
    const Ai::GoalDecision ownGoal(home->GetPlayer(4));  // at home's own end
    ASSERT_FALSE(goal.IsOwnGoal());
    ASSERT_TRUE(ownGoal.IsOwnGoal());
    struct Case {
        const Ai::GoalDecision* goal;
        Ai::Team* given;
        int32_t period;
        Ai::Team* expected;
    };
    const Case cases[] = {
        {&goal, nullptr, 1, away}, {&ownGoal, away, 1, home}, {nullptr, away, 1, away}, {nullptr, nullptr, 1, home},
        {nullptr, nullptr, 2, away}, {nullptr, nullptr, 3, home}, {nullptr, nullptr, 4, home},
        {nullptr, nullptr, 5, away}, {nullptr, nullptr, 6, home},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ai::GsKickOff::ChooseKickOffTeam(Game(), c.goal, c.given, c.period), c.expected) << c.period;
}

// With fewer than two players in the attack third the two outfield players
// placed nearest the attacked goal stand at the ball; the injured are
// passed over.
TEST_F(SetPieceData, TheKickOffPair) {
    Ai::Team* team = Game().GetTeam(0);  // attacks positive x
    int32_t codes[11] = {};
    for (int32_t i = 1; i < team->GetPlayerCount(); ++i) codes[i] = team->GetPlayer(i)->GetFormationPos()->GetDefaultCode();
    // Nobody is an attacker; player i's place lies i metres upfield.
    for (int32_t i = 1; i < team->GetPlayerCount(); ++i) {
        Ai::FormationPosition* position = team->GetPlayer(i)->GetFormationPos();
        ASSERT_NE(position, nullptr);
        position->SetDefaultCode(0x10 | (i % 9));
        position->SetTarget(Vector3(float(i), 0.0f, 0.0f, 1.0f));
    }
    struct Case {
        int32_t hurt;
        int32_t taker, receiver;
    };
    const Case cases[] = {{-1, 10, 9}, {10, 9, 8}, {9, 10, 8}};
    for (const Case& c : cases) {
        if (c.hurt > 0) team->GetPlayer(c.hurt)->SetHurt(true);
        Ai::TrKickOff role(team);
        role.ChooseKickOffPair();
        EXPECT_EQ(role.GetSetPieceTaker(), team->GetPlayer(c.taker)) << c.hurt;
        EXPECT_EQ(role.GetKickOffReceiver(), team->GetPlayer(c.receiver)) << c.hurt;
        if (c.hurt > 0) team->GetPlayer(c.hurt)->SetHurt(false);
    }
    // Two attackers: the attack third's slots in their order.
    team->GetPlayer(3)->GetFormationPos()->SetDefaultCode(0x20 | 5);
    team->GetPlayer(7)->GetFormationPos()->SetDefaultCode(0x20 | 4);
    Ai::TrKickOff role(team);
    role.ChooseKickOffPair();
    EXPECT_EQ(role.GetSetPieceTaker(), team->GetPlayer(7));
    EXPECT_EQ(role.GetKickOffReceiver(), team->GetPlayer(3));
    for (int32_t i = 1; i < team->GetPlayerCount(); ++i) team->GetPlayer(i)->GetFormationPos()->SetDefaultCode(codes[i]);
}

TEST_F(SetPieceData, KickOffPlacesFollowTheTeamsEnd) {
    Ai::Team* team = Game().GetTeam(0);
    for (int32_t end = 0; end < 2; ++end) {
        const float s = end == 1 ? 1.0f : -1.0f;
        const Vector3 taker = Ai::TrKickOff::TakerPosition(team);
        const Vector3 receiver = Ai::TrKickOff::ReceiverPosition(team);
        const Vector3 target = Ai::TrKickOff::PassTarget(team);
        EXPECT_FLOAT_EQ(taker.z, 0.55f * s);
        EXPECT_FLOAT_EQ(receiver.x, 0.5f * s);  // inside his own half
        EXPECT_FLOAT_EQ(receiver.z, -1.5f * s);
        EXPECT_FLOAT_EQ(target.x, -1.6f * s);  // into the other half
        EXPECT_FLOAT_EQ(target.z, -2.0f * s);
        team->TogglePitchEnd();
    }
}

}  // namespace
