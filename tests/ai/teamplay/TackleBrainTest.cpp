#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/MatchPoints.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TackleBrain.h"
#include "ai/teamplay/TackleEvent.h"
#include "ai/teamplay/TackleSupport.h"
#include "ai/teamplay/Tackles.h"
#include "ai/teamplay/TacklingAnger.h"
#include "core/EventManager.h"
#include "data/MatchData.h"
#include "tests/ai/ballplay/AnimationLayerUp.h"
#include "tests/common/MatchHarness.h"

namespace tackle_brain_test {

using namespace Ai;

// ---- Tables ----------------------------------------------------------------------------

TEST(TackleBrainRules, RowsWillingnessAndDistances) {
    // The brain never fouls on its own: the rows a keeper's consideration
    // picks (0, 1, 2, 7) lack the foul, and an outfield player's willingness
    // for it is 0 at any tackling.
    for (int32_t row : {0, 1, 2, 7}) EXPECT_FALSE(TackleBrain::IsTypeAllowed(row, kTackleDeliberateFoul)) << row;
    for (float tackling : {0.0f, 0.5f, 1.0f})
        EXPECT_EQ(TackleBrain::GetTypeWillingness(kTackleDeliberateFoul, tackling), 0.0f);
    const int32_t counts[TackleBrain::kRowCount] = {0, 1, 2, 4, 3, 2, 6, 5};
    for (int32_t row = 0; row < TackleBrain::kRowCount; ++row)
        EXPECT_EQ(TackleBrain::GetAllowedCount(row), counts[row]) << row;
    // Rows 1 and 2 hold only the keeper's grab and knock-away.
    for (int32_t t = 0; t < kTackleKeeperGrab; ++t) {
        EXPECT_FALSE(TackleBrain::IsTypeAllowed(1, t));
        EXPECT_FALSE(TackleBrain::IsTypeAllowed(2, t));
    }
    EXPECT_FALSE(TackleBrain::IsTypeAllowed(8, kTackleBlock));
    EXPECT_FLOAT_EQ(TackleBrain::GetTypeWillingness(kTackleSlide, 0.5f), 0.7f);
    EXPECT_FLOAT_EQ(TackleBrain::GetTypeWillingness(kTackleBlock, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(TackleBrain::GetMaxBallDistance(TackleBrain::kModeKeeper), 15.0f);
    EXPECT_FLOAT_EQ(TackleBrain::GetMaxBallDistance(TackleBrain::kModeComputerOnly), 6.5f);
    EXPECT_EQ(TackleBrain::GetMaxBallDistance(TackleBrain::kModeUnset), 0.0f);
    EXPECT_EQ(TackleBrain::Ramp(0.5f, 0.0f), 1.0f);
    EXPECT_EQ(TackleBrain::Ramp(-0.5f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(TackleBrain::Ramp(0.5f, 2.0f), 0.25f);
    EXPECT_FLOAT_EQ(TackleBrain::Ramp(5.0f, 2.0f), 1.0f);
}

TEST(TacklingAngerRules, ContestGeometry) {
    const Vector3 at(0.0f, 0.0f, 0.0f, 1.0f);
    const Vector3 east(3.0f, 0.0f, 0.0f, 0.0f), north(0.0f, 0.0f, 3.0f, 0.0f);
    const Vector3 still(0.0f, 0.0f, 0.0f, 0.0f);
    struct Case {
        float apart;
        Vector3 va, vb;
        bool keep, contest;
    } cases[] = {
        {0.8f, east, north, false, true},
        {0.85f, east, north, false, false},  // beyond 0.84 m to start
        {1.05f, east, north, true, true},    // kept up to 1.1 m
        {1.15f, east, north, true, false},
        {0.5f, east, east, false, false},    // the same way
        {0.5f, east, still, false, false},   // a standing player
        {0.5f, still, north, true, false},
        {0.5f, east, Vector3(-3.0f, 0.0f, 0.1f, 0.0f), false, true},  // head on
    };
    for (const Case& c : cases) {
        const Vector3 other(c.apart, 0.0f, 0.0f, 1.0f);
        EXPECT_EQ(TacklingAnger::TestContestMotion(at, c.va, other, c.vb, c.keep), c.contest)
            << c.apart << " keep " << c.keep;
    }
}

// ---- In a match ------------------------------------------------------------------------

class TackleBrainScene : public testing::Test {
protected:
    void SetUp() override {
        m_savedDifficulty = gMatchData.difficulty;
        Random::FloatGenerator().Seed(11);
        Random::IntGenerator().Seed(11);
        m_match.StartMatch();
        static_cast<GameState*>(CreateById(CLASS_GSNORMALPLAY, &m_match.GameRef()))->Activate();
        m_match.Run(2);
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t i = 0; i < Team0(side).GetPlayerCount(); ++i) Team0(side).GetPlayer(i)->DetachController();
    }
    void TearDown() override { gMatchData.difficulty = m_savedDifficulty; }
    Team& Team0(int32_t side) { return *m_match.GameRef().GetTeam(side); }
    Player& P(int32_t side, int32_t index) { return *Team0(side).GetPlayer(index); }
    Ball& TheBall() { return m_match.GameRef().GetBall(); }
    float Now() const { return GetAiTime(); }

    // The carrier holds the ball at his feet; his side has it.
    void Carry(Player& carrier, const Vector3& at) {
        carrier.SetPosition(at);
        TheBall().PlaceAt(at + Vector3(0.4f, 0.0f, 0.0f, 0.0f));
        TheBall().SetPossession(1, &carrier);
        const int32_t side = carrier.GetTeamIndex();
        Team0(side).SetPossessionState(Team::kInPossession, false);
        Team0(1 - side).SetPossessionState(Team::kDefending, false);
    }
    // A fresh brain of the mode for the player.
    TackleBrain& FreshBrain(Player& player, int32_t mode) {
        player.SetUpTackleBrain(-1);
        player.SetUpTackleBrain(mode);
        return *player.GetTackleBrain();
    }

    test::MatchHarness m_match;
    int32_t m_savedDifficulty = 1;
};

// Each refusal of the brain's eligibility in a small situation: a carrier
// of side 1 at the centre, a defender of side 0 two metres away.
TEST_F(TackleBrainScene, ReasonsForSmallSituations) {
    Player& defender = P(0, 6);
    Player& carrier = P(1, 9);
    const Vector3 centre(0.0f, 0.0f, 0.0f, 1.0f);
    struct Case {
        const char* name;
        int32_t mode;
        std::function<void()> arrange;
        int32_t reason;
    } cases[] = {
        {"eligible", 0, [] {}, TackleBrain::kEligible},
        {"team-mate on the ball", 0, [&] { Carry(P(0, 9), centre); }, TackleBrain::kNoTarget},
        {"ball high", 0, [&] { TheBall().GetPhysics().SetPosition(BallVec(0.4f, 0.8f, 0.0f, 1.0f)); },
         TackleBrain::kBallHigh},
        {"own possession", 0, [&] { Team0(0).SetPossessionState(Team::kInPossession, false); },
         TackleBrain::kOwnPossession},
        {"paused", 0, [&] { defender.ExtendTacklePause(Now() + 1.0f); }, TackleBrain::kPaused},
        {"team-mate tackling", 0, [&] { GetComputerTackleCount(0) = 1; }, TackleBrain::kTeamMateTackling},
        {"injured", 0, [&] { defender.SetHurt(true); }, TackleBrain::kInjured},
        {"beyond 6.5 m", TackleBrain::kModeComputerOnly,
         [&] { defender.SetPosition(Vector3(-7.0f, 0.0f, 0.0f, 1.0f)); }, TackleBrain::kBallTooFar},
        {"unset mode", TackleBrain::kModeUnset, [] {}, TackleBrain::kNoTarget},
    };
    for (const Case& c : cases) {
        Carry(carrier, centre);
        defender.SetPosition(Vector3(-2.0f, 0.0f, 0.0f, 1.0f));
        defender.SetHurt(false);
        GetComputerTackleCount(0) = 0;
        TackleBrain& brain = FreshBrain(defender, 0);
        c.arrange();
        brain.SetMode(c.mode);
        brain.Update();
        // A new target always costs the first frame.
        if (c.reason != TackleBrain::kNoTarget && c.mode >= 0) {
            EXPECT_EQ(brain.GetReason(), c.reason == TackleBrain::kInjured ? TackleBrain::kInjured
                                                                            : TackleBrain::kNewTarget)
                << c.name;
        }
        brain.Update();
        EXPECT_EQ(brain.GetReason(), c.reason) << c.name;
        // A refused frame leaves the chooser waiting.
        if (c.reason != TackleBrain::kEligible) {
            EXPECT_EQ(brain.GetChooser().state, TackleBrain::kChooserWaiting) << c.name;
        }
    }
    GetComputerTackleCount(0) = 0;
    defender.SetHurt(false);
}

// A keeper never fouls; inside his area he only grabs or knocks away, and a
// computer keeper at the lowest skill level does not tackle there at all.
TEST_F(TackleBrainScene, KeeperRowsInsideAndOutsideHisArea) {
    Player& keeper = *Team0(0).GetKeeper();
    Player& carrier = P(1, 9);
    const float inward = Team0(0).GetPitchEnd() == 1 ? -1.0f : 1.0f;
    const float goal = -inward * 0.5f * Pitch::m_pInstance->GetLength();
    struct Case {
        float fromGoal;
        int32_t level;
        bool inside;
    } cases[] = {{8.0f, 1, true}, {8.0f, 0, true}, {30.0f, 0, false}, {30.0f, 2, false}};
    for (const Case& c : cases) {
        gMatchData.difficulty = c.level;
        Carry(carrier, Vector3(goal + inward * c.fromGoal, 0.0f, 0.0f, 1.0f));
        keeper.SetPosition(Vector3(goal + inward * (c.fromGoal - 3.0f), 0.0f, 0.0f, 1.0f));
        TackleBrain& brain = FreshBrain(keeper, TackleBrain::kModeKeeper);
        brain.Update();
        brain.Update();
        ASSERT_EQ(brain.GetReason(), TackleBrain::kEligible) << c.fromGoal;
        EXPECT_EQ(brain.GetDesire(), 1.0f);
        const int32_t row = brain.GetRow();
        if (!c.inside) {
            EXPECT_EQ(row, 7);
        } else if (c.level == 0) {
            EXPECT_EQ(row, 0) << "a computer keeper at level 0 leaves a target in his area alone";
            EXPECT_EQ(brain.GetAvailableCount(), 0);
        } else {
            EXPECT_TRUE(row == 1 || row == 2) << row;
            for (int32_t t = 0; t < kTackleKeeperGrab; ++t) EXPECT_FALSE(brain.IsAvailable(t)) << t;
        }
        EXPECT_FALSE(brain.IsAvailable(kTackleDeliberateFoul));
    }
}

// Around a kick-off (fewer than two counted touches) a considered tackle
// waits at least 2 s after the target's role began; later only
// 1 - desire x 0.5 s.
TEST_F(TackleBrainScene, KickOffWaitsTwoSecondsAfterTheTargetsRole) {
    Player& defender = P(0, 6);
    Player& carrier = P(1, 9);
    Carry(carrier, Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    defender.SetPosition(Vector3(-2.0f, 0.0f, 0.0f, 1.0f));
    // A fresh configuration: no touch counted yet, as at a kick-off.
    GameServices::TeamPlay().CreateTackleSupport();
    ASSERT_NE(TackleConfig::m_pInstance, nullptr);
    ASSERT_EQ(TackleConfig::m_pInstance->GetTouchCount(), 0);
    TackleBrain& brain = FreshBrain(defender, 0);
    brain.Update();
    PlayerRole* role = carrier.GetCurrentRole();
    ASSERT_NE(role, nullptr);
    struct Case {
        int32_t touches;
        float roleAge;
        bool starts;
    } cases[] = {{0, 1.5f, false}, {1, 1.99f, false}, {1, 2.05f, true}, {2, 0.4f, false}, {2, 0.6f, true}};
    for (const Case& c : cases) {
        while (TackleConfig::m_pInstance->GetTouchCount() < c.touches) TackleConfig::m_pInstance->CountTouch();
        role->SetStartTime(Now() - c.roleAge);
        // The open-play timer has just fired; only the target's change may
        // start a consideration now.
        brain.EditChooser().startTime = Now();
        brain.EditChooser().state = TackleBrain::kChooserTargetChanged;
        brain.SetDesire(1.0f, Now());
        brain.Update();
        ASSERT_EQ(brain.GetReason(), TackleBrain::kEligible);
        const int32_t state = brain.GetChooser().state;
        if (c.starts)
            EXPECT_GE(state, TackleBrain::kChooserCountdown) << c.touches << " " << c.roleAge;
        else
            EXPECT_EQ(state, TackleBrain::kChooserWaited) << c.touches << " " << c.roleAge;
    }
}

// A made tackle counts for the team and pauses the player's considered
// tackles for 3 s; the pause refuses the next frames until it runs out.
TEST_F(TackleBrainScene, TackleCountsAndPausesThreeSeconds) {
    Player& defender = P(0, 6);
    Player& carrier = P(1, 9);
    Carry(carrier, Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    defender.SetPosition(Vector3(-1.5f, 0.0f, 0.0f, 1.0f));
    defender.SetOrientation(Vector3(1.0f, 0.0f, 0.0f, 0.0f));
    uint16_t* counters = MatchPoints::m_pInstance->GetTackleCounters(0);
    const uint16_t total = counters[1], slides = counters[2 + kTackleSlide];
    PaTackle* tackle = TackleBrain::CreateTackle(&defender, &carrier, kTackleSlide, TackleBrain::kCheckFree);
    ASSERT_NE(tackle, nullptr);
    EXPECT_EQ(counters[1], total + 1);
    EXPECT_EQ(counters[2 + kTackleSlide], slides + 1);
    EXPECT_NEAR(defender.GetTacklePause(), Now() + TackleBrain::kTacklePause, 1e-4f);
    delete tackle;
    // A shorter pause never shortens a running one.
    defender.ExtendTacklePause(Now() + 1.0f);
    EXPECT_NEAR(defender.GetTacklePause(), Now() + TackleBrain::kTacklePause, 1e-4f);
    TackleBrain& brain = FreshBrain(defender, 0);
    brain.Update();
    brain.Update();
    EXPECT_EQ(brain.GetReason(), TackleBrain::kPaused);
    // A check that fails makes nothing and pauses nothing.
    Player& other = P(0, 7);
    other.SetPosition(Vector3(-30.0f, 0.0f, 20.0f, 1.0f));
    EXPECT_EQ(TackleBrain::CreateTackle(&other, &carrier, kTackleSlide, TackleBrain::kCheckApproach), nullptr);
    EXPECT_LT(other.GetTacklePause(), Now());
}

// A tackle that knocks the ball off its victim makes the ball wait for the
// tackle's winner; the wait ends with the next touch of the ball or with the
// tackle itself, else no reception would ever start again.
TEST_F(TackleBrainScene, TheWaitForATacklesWinnerEndsWithATouchOrTheTackle) {
    Player& defender = P(0, 6);
    Player& carrier = P(1, 9);
    Carry(carrier, Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    defender.SetPosition(Vector3(-1.5f, 0.0f, 0.0f, 1.0f));
    defender.SetOrientation(Vector3(1.0f, 0.0f, 0.0f, 0.0f));
    TeamPlayServices& teamPlay = GameServices::TeamPlay();
    ASSERT_NE(TackleConfig::m_pInstance, nullptr);
    for (const bool byTouch : {true, false}) {
        PaTackle* tackle = TackleBrain::CreateTackle(&defender, &carrier, kTackleSlide, TackleBrain::kCheckFree);
        ASSERT_NE(tackle, nullptr);
        tackle->AddReference();
        defender.StartAction(tackle);
        TackleConfig::m_pInstance->HoldBallForWinner(Now());
        ASSERT_TRUE(teamPlay.IsTackleWinnerPending());
        if (byTouch)
            teamPlay.OnBallTouched(&P(0, 7));
        else
            defender.FinishAction();
        EXPECT_FALSE(teamPlay.IsTackleWinnerPending()) << (byTouch ? "after a touch" : "after the tackle");
        if (defender.GetCurrentAction() == tackle) defender.FinishAction();
        tackle->ReleaseReference();
    }
    // Whatever keeps a tackle running, the wait ends after 3 s.
    TackleConfig& config = *TackleConfig::m_pInstance;
    config.HoldBallForWinner(100.0f);
    EXPECT_TRUE(config.IsBallHeldForWinner(102.9f));
    EXPECT_FALSE(config.IsBallHeldForWinner(103.1f));
    config.ReleaseBallHold();
    EXPECT_FALSE(config.IsBallHeldForWinner(100.5f));
}

// A hook tackle that meets the victim's body before its contact motion has
// begun, while the tackler's running motion has no contact window, can never
// touch the ball: it must end within a second and free the loose ball, or
// nobody receives it again (a match stood still until half time).
TEST_F(TackleBrainScene, ATackleWithBodyContactAndNoContactWindowLeftFreesTheBall) {
    Player& defender = P(0, 6);
    Player& carrier = P(1, 9);
    Carry(carrier, Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    defender.SetPosition(Vector3(-1.5f, 0.0f, 0.0f, 1.0f));
    defender.SetOrientation(Vector3(1.0f, 0.0f, 0.0f, 0.0f));
    TeamPlayServices& teamPlay = GameServices::TeamPlay();
    ASSERT_NE(TackleConfig::m_pInstance, nullptr);
    PaTackle* tackle = TackleBrain::CreateTackle(&defender, &carrier, kTackleHook, TackleBrain::kCheckFree);
    ASSERT_NE(tackle, nullptr);
    tackle->AddReference();
    defender.StartAction(tackle);
    tackle->GetChallenge().RecordContact(&carrier);
    // The contact knocked the ball loose; it waits for the tackle's winner.
    TheBall().SetLoose(0.0f);
    TackleConfig::m_pInstance->HoldBallForWinner(Now());
    int32_t frames = 0;
    for (; frames < 90 && teamPlay.IsTackleWinnerPending(); ++frames) {
        // The tackler's motion keeps running but offers no contact window.
        defender.RequestMotion(0, 0);
        m_match.Run(1);
    }
    EXPECT_FALSE(teamPlay.IsTackleWinnerPending()) << "the ball still waits for the tackle after 1.5 s";
    EXPECT_LE(frames, 75);
    EXPECT_NE(defender.GetCurrentAction(), static_cast<PlayerAction*>(tackle));
    EXPECT_NE(tackle->GetChallenge().GetOutcome(), kOutcomeNone);
    if (defender.GetCurrentAction() == tackle) defender.FinishAction();
    tackle->ReleaseReference();
}

// The intercept tackle: an armed defender refused after two frames, and a
// started one paused for 2.5 s.
TEST_F(TackleBrainScene, InterceptStatesAndPause) {
    Player& defender = P(0, 6);
    Player& carrier = P(1, 9);
    Carry(carrier, Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    defender.SetPosition(Vector3(-2.0f, 0.0f, 0.0f, 1.0f));
    TackleBrain& brain = FreshBrain(defender, 0);
    brain.Update();
    // Armed longer than two frames ago: too late.
    brain.EditIntercept().state = TackleBrain::kInterceptArmed;
    brain.EditIntercept().stateTime = Now() - 0.2f;
    brain.Update();
    EXPECT_EQ(brain.GetIntercept().state, TackleBrain::kInterceptRefused);
    // Reset leaves a started intercept alone, any other goes idle.
    brain.Reset();
    EXPECT_EQ(brain.GetIntercept().state, TackleBrain::kInterceptIdle);
    EXPECT_EQ(defender.GetTackleAssistCounter(), 2);
    brain.EditIntercept().state = TackleBrain::kInterceptStarted;
    brain.Reset();
    EXPECT_EQ(brain.GetIntercept().state, TackleBrain::kInterceptStarted);
}

// ---- Tackling anger ----------------------------------------------------------------------

TEST_F(TackleBrainScene, AngerListKeepsOrderAndAssessesTheOpponentsTackling) {
    TeamTacklingAnger& list = Team0(0).GetTacklingAnger();
    Player& a = P(0, 4);
    Player& b = P(0, 5);
    Player& c = P(0, 6);
    for (Player* p : {&a, &b, &c}) p->SetUpTackleBrain(-1);
    const int32_t before = list.GetCount();
    // The opponents have tackled hard: the newcomers get an anger value.
    uint16_t* theirs = MatchPoints::m_pInstance->GetTackleCounters(1);
    theirs[0] = 6, theirs[2 + kTackleSlide] = 8, theirs[2 + kTackleDeliberateFoul] = 2;
    for (Player* p : {&a, &b, &c}) p->SetUpTackleBrain(0);
    ASSERT_EQ(list.GetCount(), before + 3);
    EXPECT_EQ(list.GetPlayer(before), &a);
    EXPECT_EQ(list.GetPlayer(before + 2), &c);
    EXPECT_GT(a.GetTacklingAnger(), 0.0f);
    b.SetUpTackleBrain(-1);
    EXPECT_EQ(b.GetTacklingAnger(), 0.0f);
    ASSERT_EQ(list.GetCount(), before + 2);
    EXPECT_EQ(list.GetPlayer(before), &a);
    EXPECT_EQ(list.GetPlayer(before + 1), &c);
    // Room grows past the reserve.
    list.Reserve(1);
    EXPECT_EQ(list.GetPlayer(before + 1), &c);
}

// The scene with the sample disc's motions: players run and report their
// speed.
class TackleBrainMovingScene : private test::AnimationLayerUp, public TackleBrainScene {};

// A considered tackle's approach test asks the motion unit for the tackle's
// own motion (plan kind 11), not for a ball control: each outfield tackle
// in front of a carrier gets it.
TEST_F(TackleBrainMovingScene, ApproachTestGetsTheTackleMotion) {
    Player& defender = P(0, 6);
    Player& carrier = P(1, 9);
    Carry(carrier, Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    struct Case {
        int32_t type;
        float apart;
    } cases[] = {{kTackleBlock, 1.6f}, {kTackleHook, 1.6f}, {kTackleSlide, 2.5f}};
    for (const Case& c : cases) {
        defender.SetPosition(Vector3(0.4f + c.apart, 0.0f, 0.0f, 1.0f));
        defender.SetOrientation(Vector3(-1.0f, 0.0f, 0.0f, 0.0f));
        PaTackle* tackle = Ai::CreateTackle(c.type, &defender, &carrier);
        ASSERT_NE(tackle, nullptr);
        ASSERT_TRUE(tackle->TestApproach()) << c.type;
        ASSERT_NE(tackle->GetPlan(), nullptr) << c.type;
        EXPECT_EQ(GetPlanType(*tackle->GetPlan()), kBallPlayPlanTackle) << c.type;
        delete tackle;
    }
}

TEST_F(TackleBrainMovingScene, ContestPairRules) {
    TacklingAnger& anger = TacklingAnger::GetInstance();
    anger.Stop();
    Player& a = P(0, 6);
    Player& b = P(1, 6);
    // Standing players never start a contest; team-mates never pair.
    a.SetPosition(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    b.SetPosition(Vector3(0.5f, 0.0f, 0.0f, 1.0f));
    if (a.GetSpeed() < 1e-3f || b.GetSpeed() < 1e-3f) {
        EXPECT_EQ(anger.TryStart(&a, &b), 0);
    }
    EXPECT_EQ(anger.TryStart(&a, &P(0, 7)), 0);
    EXPECT_FALSE(anger.IsActive());
    // Find two opponents on the move and bring them together, crossing.
    Player* runner[2] = {nullptr, nullptr};
    for (int32_t frame = 0; frame < 240 && !(runner[0] && runner[1]); ++frame) {
        m_match.Run(1);
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t i = 1; i < Team0(side).GetPlayerCount() && !runner[side]; ++i)
                if (Team0(side).GetPlayer(i)->GetSpeed() > 1.0f) runner[side] = Team0(side).GetPlayer(i);
    }
    if (!runner[0] || !runner[1]) GTEST_SKIP() << "nobody ran in the first four seconds";
    Player& first = *runner[0];
    Player& second = *runner[1];
    // The match's own play may have paired two others meanwhile.
    anger.Stop();
    first.SetPosition(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    second.SetPosition(Vector3(0.5f, 0.0f, 0.0f, 1.0f));
    first.SetDirection(Vector3(1.0f, 0.0f, 0.0f, 0.0f));
    second.SetDirection(Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    ASSERT_EQ(anger.TryStart(&first, &second), 1);
    EXPECT_TRUE(anger.IsActive());
    // While active: only the same pair in the same order.
    EXPECT_EQ(anger.TryStart(&first, &second), 1);
    EXPECT_EQ(anger.TryStart(&second, &first), 0);
    EXPECT_EQ(anger.TryStart(&first, &P(1, 3)), 0);
    EXPECT_TRUE(anger.IsPair(&second, &first));
    // A game-state entry ends it.
    static_cast<GameState*>(CreateById(CLASS_GSNORMALPLAY, &m_match.GameRef()))->Activate();
    EXPECT_FALSE(anger.IsActive());
    EXPECT_EQ(anger.GetFirst(), nullptr);
}


// ---- Two computer sides ----------------------------------------------------------------

struct TackleOutcomes {
    void OnTackle(const TackleEvent& e) { ++counts[e.outcome >= 0 && e.outcome < 5 ? e.outcome : 0]; }
    // The referee's calls on tackles (causes 4, a tackle, and 5, a
    // deliberate foul), whether he gives the foul or not.
    void OnIncident(const RefereeIncidentEvent& e) { judged += e.cause == 4 || e.cause == 5 ? 1 : 0; }
    int32_t counts[5] = {};
    int32_t judged = 0;
};

// Two computer sides play ten match minutes from the kick-off (at 30
// frames a second, to stay quick under the sanitizers): their tackle brains
// make tackles that win the ball, miss, or foul, and a foul becomes a free
// kick or a penalty. Until the reception brings a loose ball under control
// in the harness, a ball left loose for a second goes to the nearest
// outfield player, who carries it on.
// The sample disc's motions are loaded: the tackles ask the motion unit for
// their own motions.
TEST(TackleBrainMatch, ComputerSidesTackleWinMissAndFoul) {
    test::AnimationLayerUp animations(1.0f / 30.0f);
    test::MatchHarness match(1.0f / 30.0f);
    match.StartMatch();
    // Straight to the kick-off (the start-of-match scene waits for the
    // presentation).
    static_cast<GameState*>(CreateById(CLASS_GSKICKOFF, &match.GameRef()))->Activate();
    TackleOutcomes outcomes;
    EventManager::ms_instance.Connect(&outcomes, &TackleOutcomes::OnTackle);
    EventManager::ms_instance.Connect(&outcomes, &TackleOutcomes::OnIncident);
    Game& game = match.GameRef();
    for (int32_t side = 0; side < 2; ++side) ASSERT_FALSE(game.GetTeam(side)->HasHumanControllers());
    constexpr int32_t kFrames = 10 * 60 * 30;
    int32_t looseFrames = 0;
    for (int32_t f = 0; f < kFrames; ++f) {
        match.Run(1);
        Ball& ball = game.GetBall();
        const bool loose = !ball.GetHolder() && !ball.GetSecondHolder() && ball.GetBallUserCount() == 0;
        looseFrames = loose && game.GetStateId() == CLASS_GSNORMALPLAY ? looseFrames + 1 : 0;
        if (looseFrames < 30) continue;
        looseFrames = 0;
        Player* nearest = nullptr;
        float best = 9e20f;
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t i = 1; i < game.GetTeam(side)->GetPlayerCount(); ++i) {
                Player* p = game.GetTeam(side)->GetPlayer(i);
                const Vector3 d = p->GetPosition() - reception::BallPosition();
                const float dd = d.x * d.x + d.z * d.z;
                if (dd < best) best = dd, nearest = p;
            }
        if (!nearest) continue;
        ball.PlaceAt(nearest->GetPosition() + nearest->GetOrientation() * 0.4f);
        ball.SetPossession(1, nearest);
        nearest->ChangeRole(CLASS_PRPOSSESSOR);
    }
    EventManager::ms_instance.Disconnect(&outcomes, &TackleOutcomes::OnTackle);
    EventManager::ms_instance.Disconnect(&outcomes, &TackleOutcomes::OnIncident);
    int32_t attempts = 0, fouls = 0;
    for (int32_t side = 0; side < 2; ++side) {
        const uint16_t* c = MatchPoints::m_pInstance->GetTackleCounters(side);
        attempts += c[1];
        fouls += c[0];
        // The brain never fouls on purpose.
        EXPECT_EQ(c[2 + kTackleDeliberateFoul], 0) << side;
    }
    int32_t freeKicks = 0;
    for (const test::MatchHarness::Event& e : match.Events())
        if (e.kind == test::MatchHarness::Event::kStateChanged && (e.second == CLASS_GSFREEKICK || e.second == CLASS_GSPENALTY))
            ++freeKicks;
    std::printf("tackles: %d attempts, %d won, %d missed, %d fouls (%d counted), %d free kicks or penalties\n",
                attempts, outcomes.counts[2] + outcomes.counts[4], outcomes.counts[3],
                outcomes.counts[0] + outcomes.counts[1], fouls, freeKicks);
    EXPECT_GT(attempts, 0);
    EXPECT_GT(outcomes.counts[2] + outcomes.counts[4], 0) << "a tackle won the ball";
    EXPECT_GT(outcomes.counts[3], 0) << "a tackle missed";
    EXPECT_GT(outcomes.counts[0] + outcomes.counts[1], 0) << "a tackle fouled";
    // Every foul goes to the referee; he may judge it no foul, so a free
    // kick is not certain.
    if (outcomes.counts[0] + outcomes.counts[1] > 0) {
        EXPECT_GT(outcomes.judged, 0);
    }
}

}  // namespace tackle_brain_test
