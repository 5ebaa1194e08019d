#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Character.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MatchFlowStates.h"
#include "ai/framework/OfficialGroup.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "manage/match/MatchAdmin.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::RefereeDecision;
using test::MatchHarness;

constexpr float kFrame = 0.25f;

// A harness match in normal play with eleven players a side whose ids are
// the squads' own, every match option saved and restored.
class RefereeMatch : public testing::Test {
protected:
    void SetUp() override {
        m_savedSettings = gMatchData.settings;
        m_savedHalfMinutes = gMatchData.halfMinutes;
        gMatchData.settings.fouls = 1;
        gMatchData.settings.offside = 1;
        gMatchData.settings.bookings = 1;
        gMatchData.settings.refereeLevel = 1;
        m_savedLastSwitch = gMatchData.lastSwitch;
        gMatchData.lastSwitch = 1;  // with officials
        m_match = std::make_unique<MatchHarness>(kFrame);
        m_match->StartMatchWithoutState();
        EventManager::ms_instance.Connect(this, &RefereeMatch::OnIncident);
        ASSERT_GE(Game().GetTeam(0)->GetPlayerCount(), 11);
        ASSERT_GE(Game().GetTeam(1)->GetPlayerCount(), 11);
        Ai::Random::FloatGenerator().Seed(7);
        Enter(Ai::CLASS_GSNORMALPLAY);
    }
    void TearDown() override {
        EventManager::ms_instance.Disconnect(this, &RefereeMatch::OnIncident);
        m_match.reset();
        gMatchData.settings = m_savedSettings;
        gMatchData.halfMinutes = m_savedHalfMinutes;
        gMatchData.lastSwitch = m_savedLastSwitch;
    }

    Ai::Game& Game() { return m_match->GameRef(); }
    Ai::DecisionList& List() { return *Ai::DecisionList::m_pInstance; }
    void Enter(int32_t id) { static_cast<Ai::GameState*>(Ai::CreateById(id, &Game()))->Activate(); }
    // Two frames make one processing pass.
    void Pass() { m_match->Run(2); }
    Ai::Player& P(int32_t side, int32_t index) { return *Game().GetTeam(side)->GetPlayer(index); }
    // Both sides in two lines across the halfway line, the defending keeper on
    // his goal line, the passer on the centre spot with the ball and the
    // runner 30 m upfield beyond every defender: offside as the ball is played.
    void LayOutOffsideRun(Ai::Player& passer, Ai::Player& runner) {
        const float k = Game().GetTeam(0)->GetDefendingSign();
        const float goalX =
            Ai::Pitch::m_pInstance->GetGoal(Game().GetTeam(1)->GetPitchEnd() ? 1 : 0).GetGoalLineX();
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t i = 0; i < Game().GetTeam(side)->GetPlayerCount(); ++i)
                P(side, i).SetPosition(Vector3(side ? k * 10.0f : -k * 10.0f, 0, -20.0f + 4.0f * float(i), 1));
        P(1, 0).SetPosition(Vector3(goalX, 0, 0, 1));
        passer.SetPosition(Vector3(0, 0, 0, 1));
        runner.SetPosition(Vector3(k * 30.0f, 0, 5.0f, 1));
        Game().GetBall().PlaceAt(Vector3(0, 0.11f, 0, 1));
    }
    void OnIncident(const RefereeIncidentEvent& e) { m_incidents.push_back(e); }

    std::unique_ptr<MatchHarness> m_match;
    std::vector<RefereeIncidentEvent> m_incidents;
    MatchSettings m_savedSettings;
    int32_t m_savedHalfMinutes = 0;
    int32_t m_savedLastSwitch = 1;
};

// A period whose time is up ends through a judged time-up decision.
TEST_F(RefereeMatch, TimeUpEndsThePeriodThroughItsDecision) {
    m_match.reset();
    gMatchData.halfMinutes = 1;
    m_match = std::make_unique<MatchHarness>(kFrame);
    m_match->StartMatchWithoutState();
    Enter(Ai::CLASS_GSNORMALPLAY);
    Game().GetBall().PlaceAt(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    for (int i = 0; i < 300 && Game().GetStateId() == Ai::CLASS_GSNORMALPLAY; ++i) m_match->Run(1);
    EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSENDOFPERIOD);
    std::vector<int32_t> phases;
    for (const auto& e : m_match->Events())
        if (e.kind == MatchHarness::Event::kMatchPhase) phases.push_back(e.first);
    ASSERT_GE(phases.size(), 2u);
    EXPECT_EQ(phases[0], 12);
    EXPECT_EQ(phases[1], 1);
    const auto* judged = List().Find(RefereeDecision::kEndOfPeriod);
    ASSERT_NE(judged, nullptr);
    // The end of the period moves on to the start of the second half and
    // its kick-off.
    for (int i = 0; i < 200 && Game().GetStateId() != Ai::CLASS_GSKICKOFF; ++i) m_match->Run(1);
    EXPECT_EQ(Game().GetPreviousStateId(), Ai::CLASS_GSSTARTOFPERIOD);
    EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSKICKOFF);
    // The kick-off is taken when its taker's pass leaves.
    for (int i = 0; i < int(12.0f / kFrame) && Game().GetStateId() == Ai::CLASS_GSKICKOFF; ++i) m_match->Run(1);
    EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSNORMALPLAY);
}

TEST(RefereePhases, PhaseKindByPeriodCode) {
    const int32_t expected[][2] = {{1, 1}, {2, 3}, {3, 5}, {4, 5}, {6, 5}, {5, 7}, {7, 7}, {8, 14}, {9, 9}, {0, 14}};
    for (const auto& row : expected) EXPECT_EQ(Ai::EndOfPeriodDecision::PhaseForPeriod(row[0]), row[1]) << row[0];
}

// A goal notice in normal play leads to the goal-scored state with the goal
// recorded, the incident naming the scorer and his side.
TEST_F(RefereeMatch, GoalNoticeLeadsToTheGoalScoredState) {
    Game().GetBall().SetLastPlayedBy(&P(1, 9));
    Game().GetBall().GetPhysics().SetPosition(BallVec(-52.5f, 0.5f, 0.0f, 1.0f));
    Game().GetBall().OnGoalLineCrossed(0);
    m_match->Run(2);
    EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSNORMALPLAY);  // 0.2 s to wait
    m_match->Run(2);
    ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSGOALSCORED);
    EXPECT_EQ(gMatchAdmin.m_awayGoals, 1);
    EXPECT_EQ(gMatchAdmin.m_homeGoals, 0);
    auto* goal = static_cast<Ai::GsGoalScored*>(Game().GetCurrentState());
    EXPECT_EQ(goal->GetScorer(), &P(1, 9));
    EXPECT_FALSE(goal->IsOwnGoal());
    // The replay goes in front of the kick-off.
    ASSERT_EQ(Game().GetCurrentState()->GetNextStateId(), Ai::CLASS_GSAUTOREPLAY);
    EXPECT_EQ(Game().GetCurrentState()->GetNextState()->GetNextStateId(), Ai::CLASS_GSKICKOFF);
    ASSERT_EQ(m_incidents.size(), 1u);
    EXPECT_EQ(m_incidents[0].cause, 7);
    EXPECT_EQ(m_incidents[0].outcome, 10);
    EXPECT_EQ(m_incidents[0].side, 1);
    EXPECT_EQ(m_incidents[0].mainPlayer, P(1, 9).GetPlayerId());
}

// An own goal: the incident shows the benefiting side, the statistics credit
// the other team with the own-goal bit, the referee points to the scorer's
// own end.
TEST_F(RefereeMatch, OwnGoal) {
    Game().GetBall().SetLastPlayedBy(&P(0, 4));
    Game().GetBall().GetPhysics().SetPosition(BallVec(-52.5f, 0.5f, 0.0f, 1.0f));
    Game().GetBall().OnGoalLineCrossed(0);
    m_match->Run(4);
    ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSGOALSCORED);
    EXPECT_TRUE(static_cast<Ai::GsGoalScored*>(Game().GetCurrentState())->IsOwnGoal());
    EXPECT_EQ(gMatchAdmin.m_awayGoals, 1);
    EXPECT_NE(gMatchAdmin.m_awayGoalRecords[0] & ~0u, 0u);
    ASSERT_EQ(m_incidents.size(), 1u);
    EXPECT_EQ(m_incidents[0].side, 1);
    ASSERT_NE(Game().GetOfficials(), nullptr);
    EXPECT_EQ(Game().GetOfficials()->GetLastRefereeSignal().code, 17);
    EXPECT_EQ(Game().GetOfficials()->GetLastRefereeSignal().end, Game().GetTeam(0)->GetPitchEnd());
}

// In the shoot-out a goal only counts in the shoot-out counters.
TEST_F(RefereeMatch, ShootoutGoalOnlyCounts) {
    Enter(Ai::CLASS_GSPENALTYSHOOTOUT);
    const Ai::Team* kicking = static_cast<Ai::GsSetPiece*>(Game().GetCurrentState())->GetTakingTeam();
    ASSERT_NE(kicking, nullptr);
    const int32_t side = kicking->GetIndex();
    Ai::RefereeDecision::Make(new Ai::GoalDecision(&P(side, 9)));
    m_match->Run(4);
    EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSPENALTYSHOOTOUT);
    EXPECT_EQ(gMatchAdmin.m_shootoutGoals[side], 1);
    EXPECT_EQ(gMatchAdmin.m_homeGoals, 0);
    ASSERT_EQ(m_incidents.size(), 1u);
    EXPECT_EQ(m_incidents[0].flag, 1);
}

// Two tackles in one pass: the second is rejected, the first may no longer
// play advantage.
TEST_F(RefereeMatch, SecondTackleOfAPassIsRejected) {
    auto* first = new Ai::TackleDecision(&P(1, 5), &P(0, 5), Vector3(0, 0, 0, 1), -1, 0.5f, 0.5f, false);
    first->SetRatingOverride(50.0f);
    Ai::RefereeDecision::Make(first);
    auto* second = new Ai::TackleDecision(&P(1, 6), &P(0, 6), Vector3(1, 0, 0, 1), -1, 0.5f, 0.5f, false);
    second->SetRatingOverride(50.0f);
    Ai::RefereeDecision::Make(second);
    Pass();
    EXPECT_EQ(List().GetCount(), 1);
    EXPECT_TRUE(first->IsNoAdvantage());
}

// A goal while a foul by the scoring team waits is rejected; a goal by the
// fouled team cancels the foul. The foul lies in the offenders' own area,
// where no advantage is played, so the ball crossing the line does not end
// it as well.
TEST_F(RefereeMatch, GoalAgainstAWaitingFoul) {
    const float ownGoalX = Ai::Pitch::m_pInstance->GetGoal(Game().GetTeam(0)->GetPitchEnd() ? 1 : 0).GetGoalLineX();
    for (int32_t scorerSide : {0, 1}) {
        List().Reset();
        Enter(Ai::CLASS_GSNORMALPLAY);
        auto* foul = new Ai::TackleDecision(&P(1, 5), &P(0, 5), Vector3(0.85f * ownGoalX, 0, 0, 1), -1, 0.5f, 0.5f,
                                            false);
        foul->SetRatingOverride(50.0f);
        Ai::RefereeDecision::Make(foul);
        Pass();
        Game().GetBall().GetPhysics().SetPosition(BallVec(scorerSide == 0 ? 52.5f : -52.5f, 0.5f, 0.0f, 1.0f));
        Ai::RefereeDecision::Make(new Ai::GoalDecision(&P(scorerSide, 9)));
        Pass();
        ASSERT_EQ(List().GetCount(), 1) << scorerSide;
        EXPECT_EQ(List().HasPending(RefereeDecision::kTackle), scorerSide == 0) << scorerSide;
        EXPECT_EQ(List().HasPending(RefereeDecision::kGoal), scorerSide == 1) << scorerSide;
    }
}

// A judgement that changes the state drops what else was pending at the end
// of the same pass.
TEST_F(RefereeMatch, JudgedStateChangeDropsThePending) {
    Ai::RefereeDecision::Make(new Ai::EndOfPeriodDecision);
    Ai::RefereeDecision::Make(new Ai::GoalDecision(&P(0, 9)));
    Pass();
    EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSENDOFPERIOD);
    EXPECT_EQ(List().GetCount(), 0);
    // Outside normal play a new decision is rejected.
    Ai::RefereeDecision::Make(new Ai::GoalDecision(&P(0, 9)));
    Pass();
    EXPECT_EQ(List().GetCount(), 0);
    EXPECT_EQ(List().Find(RefereeDecision::kGoal), nullptr);
}

// With bookings off an admitted foul is a free kick without a card.
TEST_F(RefereeMatch, BookingsOffGiveNoCard) {
    gMatchData.settings.bookings = 0;
    auto* foul = new Ai::TackleDecision(&P(1, 5), &P(0, 5), Vector3(10, 0, 0, 1), -1, 1.0f, 1.0f, false);
    foul->SetRatingOverride(99.0f);
    foul->SetNoAdvantage();
    Ai::RefereeDecision::Make(foul);
    m_match->Run(8);
    EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSDEADBALL);
    EXPECT_EQ(Game().GetCurrentState()->GetNextStateId(), Ai::CLASS_GSFREEKICK);
    EXPECT_EQ(P(0, 5).GetDisciplineStatus(), -1);
    ASSERT_FALSE(m_incidents.empty());
    EXPECT_EQ(m_incidents.back().outcome, 2);
    EXPECT_EQ(m_incidents.back().cause, 4);
}

// A dive rated between the seen and the success thresholds is seen: play
// goes on (outcome 1) without a restart.
TEST_F(RefereeMatch, DiveBetweenTheThresholdsPlaysOn) {
    auto* dive = new Ai::DiveDecision(&P(1, 3), &P(0, 9), false);
    dive->SetRatingOverride(30.0f);  // level 1: seen 20, success 35
    Ai::RefereeDecision::Make(dive);
    m_match->Run(8);
    EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSNORMALPLAY);
    ASSERT_EQ(m_incidents.size(), 1u);
    EXPECT_EQ(m_incidents[0].cause, 3);
    EXPECT_EQ(m_incidents[0].outcome, 1);
}

// Out of play: a throw-in on the touch line, a corner or goal kick on the
// goal line by which end the restarting team attacks.
TEST_F(RefereeMatch, OutOfPlayRestartsByLineAndEnd) {
    struct Case {
        float x, z;
        int32_t toucherSide;
        int32_t restart, outcome;
    };
    const Case cases[] = {
        {10.0f, 35.0f, 0, Ai::CLASS_GSTHROWIN, 7},
        {53.5f, 5.0f, 1, Ai::CLASS_GSCORNER, 6},   // home attacks positive x
        {53.5f, 5.0f, 0, Ai::CLASS_GSGOALKICK, 8},
        {-53.5f, 5.0f, 0, Ai::CLASS_GSCORNER, 6},
    };
    for (const Case& c : cases) {
        List().Reset();
        m_incidents.clear();
        Enter(Ai::CLASS_GSNORMALPLAY);
        Game().GetBall().AddTouch(Ai::GetClassRecord(Ai::CLASS_PACONTROL), &P(c.toucherSide, 7));
        Game().GetBall().SetLastPlayedBy(&P(c.toucherSide, 7));
        Game().GetBall().GetPhysics().SetPosition(BallVec(c.x, 0.2f, c.z, 1.0f));
        Ai::RefereeDecision::Make(new Ai::OutOfPlayDecision);
        m_match->Run(6);
        ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSDEADBALL) << c.x << " " << c.z;
        EXPECT_EQ(Game().GetCurrentState()->GetNextStateId(), c.restart) << c.x << " " << c.z;
        ASSERT_EQ(m_incidents.size(), 1u);
        EXPECT_EQ(m_incidents[0].outcome, c.outcome);
        EXPECT_EQ(m_incidents[0].cause, 0);
    }
}

TEST(RefereeOffside, ToleranceByLevel) {
    EXPECT_FLOAT_EQ(Ai::OffsideDecision::Tolerance(0, 0.0f), 0.3f);
    EXPECT_FLOAT_EQ(Ai::OffsideDecision::Tolerance(0, 1.0f), 0.6f);
    EXPECT_FLOAT_EQ(Ai::OffsideDecision::Tolerance(1, 0.5f), 0.35f);
    EXPECT_FLOAT_EQ(Ai::OffsideDecision::Tolerance(2, 1.0f), 0.35f);
    EXPECT_FLOAT_EQ(Ai::OffsideDecision::Tolerance(7, 0.0f), 0.2f);  // clamped
}

// Offside goes to whoever plays the ball next: a team-mate standing offside
// when the ball was played is penalised when he is the next to touch it; a
// defender's touch first, or the passer's own, ends the question however near
// the ball he comes afterwards.
TEST_F(RefereeMatch, OffsideGoesToWhoeverPlaysTheBallNext) {
    Ai::Player* passer = &P(0, 5);
    Ai::Player* runner = &P(0, 9);
    const struct {
        Ai::Player* next;
        int32_t verdict;
    } cases[] = {{runner, Ai::RefereeDecision::kGoOn}, {&P(1, 5), Ai::RefereeDecision::kDrop},
                 {passer, Ai::RefereeDecision::kDrop}};
    for (const auto& c : cases) {
        LayOutOffsideRun(*passer, *runner);
        m_match->Run(1);
        ASSERT_TRUE(runner->IsInOffsidePosition());
        Ai::OffsideDecision offside(passer, 0);
        ASSERT_EQ(offside.Admit(), Ai::RefereeDecision::kGoOn);
        EXPECT_EQ(offside.Watch(), Ai::RefereeDecision::kKeepWaiting);  // nobody has played it since
        m_match->Run(1);
        Game().GetBall().SetHolder(c.next, true);
        EXPECT_EQ(offside.Watch(), c.verdict) << c.next->GetPlayerId();
        EXPECT_EQ(offside.GetInvolvedPlayer(), c.verdict == Ai::RefereeDecision::kGoOn ? runner : nullptr);
    }
}

TEST(RefereeOptions, LevelIsClamped) {
    const int32_t saved = gMatchData.settings.refereeLevel;
    for (int32_t level : {-3, 0, 2, 9}) {
        gMatchData.settings.refereeLevel = level;
        EXPECT_EQ(Ai::RefereeOptions::FromMatchData().level, level < 0 ? 0 : level > 2 ? 2 : level);
    }
    gMatchData.settings.refereeLevel = saved;
}

// The tackle verdict table by rating and discipline, level 1 {45, 50, 55, 75}.
TEST_F(RefereeMatch, TackleVerdictTable) {
    struct Case {
        float rating;
        int32_t discipline;
        int32_t verdict;
    };
    const Case cases[] = {
        {80, -1, 3}, {60, -1, 1}, {60, 1, 2}, {52, -1, 1}, {52, 1, -1},
        {47, -1, 0}, {47, 0, 1},  {47, 1, -1}, {40, -1, -1},
    };
    for (const Case& c : cases) {
        Ai::Player& offender = P(0, 5);
        offender.SetDisciplineStatus(c.discipline);
        Ai::TackleDecision foul(&P(1, 5), &offender, Vector3(0, 0, 0, 1), -1, 0.5f, 0.5f, false);
        foul.SetRatingOverride(c.rating);
        foul.Watch();
        foul.Assess();
        EXPECT_EQ(foul.GetVerdict(), c.verdict) << c.rating << " " << c.discipline;
    }
}

// The same seed gives the same dive ratings.
TEST_F(RefereeMatch, SameSeedSameRatings) {
    float ratings[2];
    for (float& rating : ratings) {
        Ai::Random::FloatGenerator().Seed(99);
        Ai::TackleDecision foul(&P(1, 5), &P(0, 5), Vector3(0, 0, 0, 1), -1, 0.6f, 0.5f, false);
        foul.Watch();
        rating = foul.GetRating();
    }
    EXPECT_EQ(ratings[0], ratings[1]);
}

// Side 0's players for a foul by P(0, 5) on P(1, 5) at the centre spot: the
// victim half a metre ahead, both facing along +x unless told; the
// offender's team-mates between him and his goal, or, for a last man, all
// but the keeper upfield.
void PlaceFoul(Ai::Game& game, bool lastMan) {
    const float goalX = Ai::Pitch::m_pInstance->GetGoal(game.GetTeam(0)->GetPitchEnd() ? 1 : 0).GetGoalLineX();
    Ai::Team& offenders = *game.GetTeam(0);
    for (int32_t i = 0; i < offenders.GetPlayerCount(); ++i) {
        const float z = -20.0f + 4.0f * float(i);
        const float x = i == 0 ? goalX : lastMan ? -0.5f * goalX : 0.5f * goalX;
        offenders.GetPlayer(i)->SetPosition(Vector3(x, 0, i == 0 ? 0.0f : z, 1));
    }
    offenders.GetPlayer(5)->SetPosition(Vector3(0, 0, 0, 1));
    game.GetTeam(1)->GetPlayer(5)->SetPosition(Vector3(0.5f, 0, 0, 1));
    for (Ai::Player* p : {offenders.GetPlayer(5), game.GetTeam(1)->GetPlayer(5)}) {
        p->SetOrientation(Vector3(1, 0, 0, 1));
        p->SetDirection(Vector3(1, 0, 0, 1));
    }
}

// The referee rates a tackle by how the two players face: where they run
// changes nothing, turning the victim round does.
TEST_F(RefereeMatch, TackleRatingReadsTheFacings) {
    PlaceFoul(Game(), false);
    auto rate = [&](float victimFacingX, float victimRunningX) {
        P(1, 5).SetOrientation(Vector3(victimFacingX, 0, 0, 1));
        P(1, 5).SetDirection(Vector3(victimRunningX, 0, 0, 1));
        Ai::Random::FloatGenerator().Seed(11);
        Ai::TackleDecision foul(&P(1, 5), &P(0, 5), Vector3(0, 0, 0, 1), -1, 0.8f, 0.0f, false);
        foul.Watch();
        return foul.GetRating();
    };
    const float fromBehind = rate(1, 1);
    EXPECT_EQ(rate(1, -1), fromBehind);
    EXPECT_NE(rate(-1, 1), fromBehind);
}

// The sample disc's foul curves at level 1 (foul from 35, caution from 50,
// sending-off from 75): the tackling foot's distance from the ball, a
// tackle from behind and the last man decide; every band holds for the
// whole random spread of the rating.
TEST_F(RefereeMatch, SampleDiscFoulRatings) {
    enum Facing { kBehind, kFaceToFace, kSide };
    struct Case {
        float contact;
        Facing facing;
        bool lastMan;
        float low, high;
    };
    const Case cases[] = {
        {0.1f, kFaceToFace, false, 0, 35},  // at the ball, face to face: no foul
        {0.2f, kSide, false, 0, 35},        // near the ball from the side: no foul
        {1.5f, kSide, false, 35, 50},       // a clumsy one from the side: a free kick
        {1.0f, kBehind, false, 35, 50},     // a clumsy one from behind: a free kick
        {1.8f, kBehind, false, 45, 75},     // nowhere near the ball: a caution
        {1.8f, kBehind, true, 75, 999},     // the last man: sent off
    };
    for (const Case& c : cases) {
        PlaceFoul(Game(), c.lastMan);
        if (c.facing == kFaceToFace) P(1, 5).SetOrientation(Vector3(-1, 0, 0, 1));
        if (c.facing == kSide) P(1, 5).SetOrientation(Vector3(0, 0, 1, 1));
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            Ai::Random::FloatGenerator().Seed(seed);
            Ai::TackleDecision foul(&P(1, 5), &P(0, 5), Vector3(0, 0, 0, 1), -1, c.contact, 0.0f, false);
            foul.Watch();
            EXPECT_GE(foul.GetRating(), c.low) << c.contact << " " << c.lastMan << " seed " << seed;
            EXPECT_LT(foul.GetRating(), c.high) << c.contact << " " << c.lastMan << " seed " << seed;
        }
    }
}

// Ball play whose race to the ball is won by a given player.
struct WinnerBallPlay : Ai::BallPlayServices {
    Ai::Character* winner = nullptr;
    Ai::Character* GetReceptionWinner() override { return winner; }
};

// Advantage goes with the player who has the ball now: a fouled side that
// lost the loose ball to the offenders gets its free kick.
TEST_F(RefereeMatch, AdvantageFollowsTheBallWinner) {
    PlaceFoul(Game(), false);
    Game().GetBall().SetPossession(1, &P(1, 5));
    WinnerBallPlay ballPlay;
    Ai::BallPlayServices* saved = &Ai::GameServices::BallPlay();
    Ai::GameServices::Register(&ballPlay);
    struct Case {
        Ai::Character* winner;
        int32_t advantage;
    };
    const Case cases[] = {{nullptr, 1}, {&P(1, 7), 1}, {&P(0, 7), 0}};
    for (const Case& c : cases) {
        if (c.winner) c.winner->SetPosition(Vector3(2, 0, 0, 1));
        ballPlay.winner = c.winner;
        Ai::TackleDecision foul(&P(1, 5), &P(0, 5), Vector3(0, 0, 0, 1), -1, 1.0f, 0.0f, false);
        EXPECT_EQ(foul.PlayAdvantage(), c.advantage) << (c.winner ? c.winner->GetTeamIndex() : -1);
    }
    Ai::GameServices::Register(saved);
}

// Half a second after the pass, with nobody having played the ball since,
// the team-mate offside when it was played is involved once the race to the
// ball is his: he plays for it and the linesman flags without waiting for his
// touch. Anybody else winning the race leaves the question open.
TEST_F(RefereeMatch, AnOffsideTeamMateWinningTheRaceToTheBallIsInvolved) {
    Ai::Player* passer = &P(0, 5);
    Ai::Player* runner = &P(0, 9);
    WinnerBallPlay ballPlay;
    Ai::BallPlayServices* saved = &Ai::GameServices::BallPlay();
    Ai::GameServices::Register(&ballPlay);
    const struct {
        const char* name;
        Ai::Character* winner;
        int32_t verdict;
    } cases[] = {{"the offside runner", runner, Ai::RefereeDecision::kGoOn},
                 {"an onside team-mate", &P(0, 6), Ai::RefereeDecision::kKeepWaiting},
                 {"a defender", &P(1, 5), Ai::RefereeDecision::kKeepWaiting},
                 {"nobody", nullptr, Ai::RefereeDecision::kKeepWaiting}};
    for (const auto& c : cases) {
        LayOutOffsideRun(*passer, *runner);
        ballPlay.winner = nullptr;
        m_match->Run(1);
        ASSERT_TRUE(runner->IsInOffsidePosition()) << c.name;
        Ai::OffsideDecision offside(passer, 0);
        ASSERT_EQ(offside.Admit(), Ai::RefereeDecision::kGoOn) << c.name;
        ballPlay.winner = c.winner;
        // Within the half second the race may still change hands.
        EXPECT_EQ(offside.Watch(), Ai::RefereeDecision::kKeepWaiting) << c.name;
        m_match->Run(int32_t(0.6f / kFrame) + 1);
        EXPECT_EQ(offside.Watch(), c.verdict) << c.name;
        EXPECT_EQ(offside.GetInvolvedPlayer(), c.verdict == Ai::RefereeDecision::kGoOn ? runner : nullptr) << c.name;
    }
    Ai::GameServices::Register(saved);
}

// What follows the current state, in order.
std::vector<int32_t> ChainAfter(const Ai::GameState* state) {
    std::vector<int32_t> ids;
    for (const Ai::GameState* s = state ? state->GetNextState() : nullptr; s; s = s->GetNextState())
        ids.push_back(s->GetClassRecord().GetId());
    return ids;
}

// A bookable foul on the shooter just after his strike at an open goal,
// inside the defenders' area: the referee waits for the shot, the goal
// stands and the booking follows before the kick-off; no penalty.
TEST_F(RefereeMatch, AFoulJustAfterTheStrikeWaitsForTheShotAndTheGoalStandsWithItsCard) {
    Ai::Ball& ball = Game().GetBall();
    Ai::Player& shooter = P(1, 9);
    Ai::Player& defender = P(0, 5);
    // Everybody else far up the pitch, so nobody reaches the ball before it
    // goes in; the shooter and the defender just inside the area.
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t i = 0; i < Game().GetTeam(side)->GetPlayerCount(); ++i)
            P(side, i).SetPosition(Vector3(20.0f + float(i), 0, -20.0f + 20.0f * float(side), 1));
    shooter.SetPosition(Vector3(-37.5f, 0, 0, 1));
    defender.SetPosition(Vector3(-37.0f, 0, 0.5f, 1));
    // The strike, as a shot's release leaves it: his touch, the ball off
    // him (here already near the line), the offside watch every kick starts.
    m_match->Run(2);
    ball.GetPhysics().SetPosition(BallVec(-51.5f, 0.5f, 0.0f, 1.0f));
    ball.SetPossessionState(Ai::Ball::kLoose);
    ball.SetHolder(&shooter, true);
    ball.AddTouch(Ai::GetClassRecord(Ai::CLASS_PASHOT), &shooter);
    Ai::RefereeDecision::Make(new Ai::OffsideDecision(&shooter, 1));
    Pass();
    auto* foul = new Ai::TackleDecision(&shooter, &defender, shooter.GetPosition(), -1, 1.0f, 0.0f, false);
    foul->SetRatingOverride(60.0f);  // a booking at level 1
    Ai::RefereeDecision::Make(foul);
    m_match->Run(6);  // past the foul's own delay: the ball is still on its way
    EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSNORMALPLAY);
    ball.SetLastPlayedBy(&shooter);
    ball.GetPhysics().SetPosition(BallVec(-52.5f, 0.5f, 0.0f, 1.0f));
    ball.OnGoalLineCrossed(0);
    m_match->Run(4);
    ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSGOALSCORED);
    EXPECT_EQ(gMatchAdmin.m_awayGoals, 1);
    const std::vector<int32_t> next = ChainAfter(Game().GetCurrentState());
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next.back(), Ai::CLASS_GSKICKOFF);
    EXPECT_NE(std::find(next.begin(), next.end(), Ai::CLASS_GSBOOKING), next.end());
    EXPECT_EQ(std::find(next.begin(), next.end(), Ai::CLASS_GSPENALTY), next.end());
    EXPECT_EQ(defender.GetDisciplineStatus(), 1);
    bool booked = false;
    for (const RefereeIncidentEvent& e : m_incidents)
        booked |= e.outcome == 3 && e.cause == 4 && e.mainPlayer == defender.GetPlayerId();
    EXPECT_TRUE(booked);
}

// A bookable foul where advantage is played keeps its card: the offender is
// booked when play stops, the booking going in front of the restart.
TEST_F(RefereeMatch, AdvantagePlayedKeepsTheCardForTheNextStoppage) {
    PlaceFoul(Game(), false);
    P(0, 5).SetDisciplineStatus(-1);
    Game().GetBall().SetPossession(1, &P(1, 5));
    auto* foul = new Ai::TackleDecision(&P(1, 5), &P(0, 5), Vector3(0, 0, 0, 1), -1, 1.0f, 0.0f, false);
    foul->SetRatingOverride(60.0f);
    Ai::RefereeDecision::Make(foul);
    m_match->Run(8);
    ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSNORMALPLAY);  // play on
    EXPECT_EQ(P(0, 5).GetDisciplineStatus(), 1);
    // Play stops for a later foul without a card: the kept booking, then
    // the free kick.
    auto* later = new Ai::TackleDecision(&P(1, 6), &P(0, 6), Vector3(1, 0, 0, 1), -1, 1.0f, 0.0f, false);
    later->SetRatingOverride(40.0f);
    later->SetNoAdvantage();
    Ai::RefereeDecision::Make(later);
    m_match->Run(8);
    ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSDEADBALL);
    const std::vector<int32_t> next = ChainAfter(Game().GetCurrentState());
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next.front(), Ai::CLASS_GSBOOKING);
    EXPECT_EQ(next.back(), Ai::CLASS_GSFREEKICK);
    bool booked = false;
    for (const RefereeIncidentEvent& e : m_incidents)
        booked |= e.outcome == 3 && e.mainPlayer == P(0, 5).GetPlayerId();
    EXPECT_TRUE(booked);
}

// A foul in the offenders' own area is a penalty, anywhere else a free
// kick; a caution goes through the booking first.
TEST_F(RefereeMatch, FoulRestartByPlaceAndCard) {
    const float ownGoalX = Ai::Pitch::m_pInstance->GetGoal(Game().GetTeam(0)->GetPitchEnd() ? 1 : 0).GetGoalLineX();
    struct Case {
        float x;  // a fraction of the offenders' goal line x
        float rating;
        int32_t state, restart, discipline;
    };
    const Case cases[] = {
        {0.0f, 40, Ai::CLASS_GSDEADBALL, Ai::CLASS_GSFREEKICK, -1},
        {0.85f, 40, Ai::CLASS_GSDEADBALL, Ai::CLASS_GSPENALTY, -1},
        {-0.85f, 40, Ai::CLASS_GSDEADBALL, Ai::CLASS_GSFREEKICK, -1},
        {0.85f, 60, Ai::CLASS_GSBOOKING, Ai::CLASS_GSPENALTY, 1},
    };
    for (const Case& c : cases) {
        List().Reset();
        Enter(Ai::CLASS_GSNORMALPLAY);
        P(0, 5).SetDisciplineStatus(-1);
        auto* foul =
            new Ai::TackleDecision(&P(1, 5), &P(0, 5), Vector3(c.x * ownGoalX, 0, 0, 1), -1, 1.0f, 0.0f, false);
        foul->SetRatingOverride(c.rating);
        foul->SetNoAdvantage();
        Ai::RefereeDecision::Make(foul);
        m_match->Run(8);
        EXPECT_EQ(Game().GetStateId(), c.state) << c.x << " " << c.rating;
        // A booking may show a replay before the restart.
        Ai::GameState* restart = Game().GetCurrentState()->GetNextState();
        while (restart && restart->GetNextState()) restart = restart->GetNextState();
        ASSERT_NE(restart, nullptr) << c.x << " " << c.rating;
        EXPECT_TRUE(restart->IsA(c.restart)) << c.x << " " << c.rating;
        EXPECT_EQ(P(0, 5).GetDisciplineStatus(), c.discipline) << c.x << " " << c.rating;
    }
}

}  // namespace
