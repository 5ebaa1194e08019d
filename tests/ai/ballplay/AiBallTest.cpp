#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/ballplay/BallTrajectory.h"
#include "ai/ballplay/BallTrajectoryCache.h"
#include "ai/ballplay/PaBallCollision.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/PassTally.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/Team.h"
#include "ai/framework/AiController.h"
#include "ball/BallLaunch.h"
#include "core/EventManager.h"
#include "platform/Pad.h"
#include "tests/common/MatchHarness.h"
#include "tests/core/PadFixture.h"

namespace {

using Ai::Ball;
using test::MatchHarness;

// An action of a given class that does nothing: the touch history's entry.
class TouchAction : public Ai::PlayerAction {
public:
    TouchAction(Ai::Player* player, int32_t classId) : PlayerAction(player) {
        SetClassRecord(*Ai::GetClassRecord(classId));
    }
};

// A harness match in normal play at 60 frames a second, offside off so that
// kicks make no offside watch.
class AiBallMatch : public testing::Test {
protected:
    void SetUp() override {
        m_savedSettings = gMatchData.settings;
        gMatchData.settings.offside = 0;
        m_match = std::make_unique<MatchHarness>(1.0f / 60.0f);
        m_match->StartMatchWithoutState();
        Ai::Random::FloatGenerator().Seed(7);
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()))->Activate();
        m_match->Run(1);
        ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSNORMALPLAY);
        BallRef().PlaceAt(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    }
    void TearDown() override {
        m_match.reset();
        gMatchData.settings = m_savedSettings;
    }

    Ai::Game& Game() { return m_match->GameRef(); }
    Ball& BallRef() { return Game().GetBall(); }
    Ai::Player& P(int32_t side, int32_t index) { return *Game().GetTeam(side)->GetPlayer(index); }
    const Ai::Pitch& PitchRef() { return *Ai::Pitch::m_pInstance; }
    float HalfLength() { return 0.5f * PitchRef().GetLength(); }
    float HalfWidth() { return 0.5f * PitchRef().GetWidth(); }
    // +1 when team 0 attacks the positive-x end.
    float EndA() { return Game().GetTeam(0)->GetPitchEnd() == 0 ? 1.0f : -1.0f; }

    // The ball at the point, launched with the velocity by the action (none:
    // a kick without an action).
    void KickFrom(const Vector3& at, const Vector3& velocity, Ai::PlayerAction* action) {
        BallRef().PlaceAt(at);
        BallLaunch launch;
        launch.SetupFromVelocity(BallRef().GetPhysics(), BallVec(velocity.x, velocity.y, velocity.z, 0.0f), BallVec());
        BallRef().Kick(action, launch);
    }
    // Frames until the ball has made a decision, at most the given number.
    int RunUntilDecision(int frames) {
        const int before = BallRef().GetDecisionCount();
        for (int i = 0; i < frames; ++i) {
            m_match->Run(1);
            if (BallRef().GetDecisionCount() != before) return i + 1;
        }
        return -1;
    }
    // Stops the physical ball at a point; the AI ball keeps its history,
    // holders and flags.
    void MoveBall(float x, float z) {
        BallPhysics& physics = BallRef().GetPhysics();
        physics.Reset();
        physics.SetPosition(BallVec(x, 0.2f, z, 1.0f));
        physics.m_state = kBallAtRest;
    }

    std::unique_ptr<MatchHarness> m_match;
    MatchSettings m_savedSettings;
};

// ---- Exit prediction ----------------------------------------------------------

TEST_F(AiBallMatch, ExitKindsByEndPostsAndLastToucher) {
    struct Case {
        float x, z;      // where the flight leaves: x in half lengths towards end A, z in metres
        float vx, vz;    // its direction
        int toucherTeam;
        int kind;
    };
    const float zWide = 15.0f;
    const Case cases[] = {
        {1.0f, 0.0f, 1.0f, 0.0f, 0, 0},  {1.0f, 0.0f, 1.0f, 0.0f, 1, 0},     // end A between the posts
        {-1.0f, 0.0f, -1.0f, 0.0f, 0, 4}, {-1.0f, 0.0f, -1.0f, 0.0f, 1, 4},  // end B between the posts
        {1.0f, zWide, 1.0f, 0.0f, 0, 7},  {1.0f, zWide, 1.0f, 0.0f, 1, 1},   // end A outside the posts
        {-1.0f, zWide, -1.0f, 0.0f, 0, 5}, {-1.0f, zWide, -1.0f, 0.0f, 1, 3},
        {0.0f, 1.0f, 0.0f, 1.0f, 0, 6},   {0.0f, 1.0f, 0.0f, 1.0f, 1, 2},    // a touch line
    };
    for (const Case& c : cases) {
        const float sign = EndA();
        const float x = c.x * sign * (HalfLength() - 3.0f);
        const float z = c.z == 1.0f && c.vz != 0.0f ? HalfWidth() - 3.0f : c.z;
        BallRef().SetLastPlayedBy(&P(c.toucherTeam, 5));
        KickFrom(Vector3(x, 0.11f, z, 1.0f), Vector3(c.vx * sign * 12.0f, 0.0f, c.vz * 12.0f), nullptr);
        ASSERT_TRUE(BallRef().WillGoOut()) << c.x << " " << c.z;
        EXPECT_EQ(BallRef().GetPredictedExitKind(), c.kind) << "exit at " << x << ", " << z << " team " << c.toucherTeam;
        EXPECT_GT(BallRef().GetPredictedExitTime(), Ai::GetAiTime());
        EXPECT_LT(BallRef().GetPredictedExitTime(), Ai::GetAiTime() + 1.0f);
        // Team 1 sees every exit shifted by four.
        EXPECT_EQ(Ball::ExitKindForTeam(c.kind, 0), c.kind);
        EXPECT_EQ(Ball::ExitKindForTeam(c.kind, 1), (c.kind + 4) % 8);
    }
    EXPECT_EQ(Ball::ExitKindForTeam(-1, 1), -1);
    // A flight that stays in predicts nothing.
    KickFrom(Vector3(0.0f, 0.11f, 0.0f, 1.0f), Vector3(3.0f, 0.0f, 0.0f), nullptr);
    EXPECT_FALSE(BallRef().WillGoOut());
    EXPECT_EQ(BallRef().GetPredictedExitKind(), -1);
    EXPECT_EQ(BallRef().GetPredictedExitSample(), -1);
}

// ---- Goals and decisions ------------------------------------------------------

// A shot between the posts is a goal for the kicker; a kick over a touch line
// an out-of-play decision naming the last toucher.
TEST_F(AiBallMatch, ShotBetweenThePostsIsAGoalForTheKicker) {
    Ai::Player& shooter = P(1, 9);
    const float sign = -EndA();  // team 1 attacks end B
    KickFrom(Vector3(sign * (HalfLength() - 12.0f), 0.11f, 0.0f, 1.0f), Vector3(sign * 25.0f, 1.0f, 0.0f),
             new TouchAction(&shooter, Ai::CLASS_PASHOT));
    EXPECT_EQ(BallRef().GetReleaseKind(), Ball::kReleaseKicked);
    EXPECT_EQ(BallRef().GetPredictedExitKind(), 4);
    ASSERT_GT(RunUntilDecision(120), 0);
    EXPECT_EQ(BallRef().GetDecisionCount(), 1);
    EXPECT_EQ(BallRef().GetLastDecisionKind(), Ai::RefereeDecision::kGoal);
    EXPECT_EQ(BallRef().GetLastDecisionPlayer(), &shooter);
    EXPECT_TRUE(BallRef().IsOutOfPlay());
    m_match->Run(10);
    EXPECT_EQ(BallRef().GetDecisionCount(), 1);
}

TEST_F(AiBallMatch, BallOverATouchLineIsOutOfPlay) {
    Ai::Player& passer = P(0, 6);
    KickFrom(Vector3(5.0f, 0.11f, HalfWidth() - 4.0f, 1.0f), Vector3(0.0f, 0.0f, 10.0f),
             new Ai::PaPass(&passer, Ai::CLASS_PAPASS));
    EXPECT_EQ(BallRef().GetPredictedExitKind(), 6);
    ASSERT_GT(RunUntilDecision(120), 0);
    EXPECT_EQ(BallRef().GetLastDecisionKind(), Ai::RefereeDecision::kOutOfPlay);
    EXPECT_EQ(BallRef().GetLastDecisionPlayer(), &passer);
    EXPECT_TRUE(Game().IsRestartPending());
}

// The goal-mouth entry counts for 0.05 s; a ball whose centre is less than a
// radius beyond the line is still in.
TEST_F(AiBallMatch, GoalMouthWindowAndTheLine) {
    BallRef().SetLastPlayedBy(&P(0, 9));
    MoveBall(HalfLength() + 0.05f, 0.0f);
    BallRef().NoteGoalMouthEntry();
    m_match->Run(3);
    EXPECT_EQ(BallRef().GetDecisionCount(), 0) << "a centre 0.05 m beyond the line is in";
    MoveBall(HalfLength() + 0.5f, 0.0f);
    ASSERT_EQ(RunUntilDecision(1), 1);
    EXPECT_EQ(BallRef().GetLastDecisionKind(), Ai::RefereeDecision::kOutOfPlay) << "3 frames after the entry";

    Game().SetRestartPending(false);
    BallRef().PlaceAt(Vector3(HalfLength() - 1.0f, 0.0f, 0.0f, 1.0f));
    m_match->Run(1);
    BallRef().NoteGoalMouthEntry();
    MoveBall(HalfLength() + 0.5f, 0.0f);
    ASSERT_EQ(RunUntilDecision(1), 1);
    EXPECT_EQ(BallRef().GetLastDecisionKind(), Ai::RefereeDecision::kGoal);
    EXPECT_EQ(BallRef().GetLastDecisionPlayer(), &P(0, 9)) << "nothing in the history: the last toucher";
}

// A defender's body turning the ball towards his own goal scores; a body
// touch on a ball already going in leaves the goal to the shooter.
TEST_F(AiBallMatch, BodyDeflectionCredit) {
    struct Case {
        float velocityTowardsGoal;  // the ball's x velocity at the collision, towards the goal's end when > 0
        bool defenderCredited;
    };
    for (const Case c : {Case{-8.0f, true}, Case{8.0f, false}}) {
        Game().SetRestartPending(false);
        const float goal = EndA();  // team 0 attacks this end; team 1 defends it
        Ai::Player& shooter = P(0, 9);
        Ai::Player& defender = P(1, 4);
        KickFrom(Vector3(goal * (HalfLength() - 10.0f), 0.11f, 0.0f, 1.0f), Vector3(goal * 20.0f, 0.0f, 0.0f),
                 new TouchAction(&shooter, Ai::CLASS_PASHOT));
        BallRef().GetPhysics().m_velocity = BallVec(goal * c.velocityTowardsGoal, 0.0f, 0.0f, 0.0f);
        auto* collision = static_cast<Ai::PaBallCollision*>(Ai::CreateById(Ai::CLASS_PABALLCOLLISION, &defender));
        collision->AddReference();
        BallRef().OnPlayerCollision(collision, false);
        collision->ReleaseReference();
        EXPECT_EQ(BallRef().GetReleaseKind(), Ball::kReleaseBodyCollision);
        EXPECT_EQ(BallRef().GetLastPlayedBy(), &defender);
        BallRef().NoteGoalMouthEntry();
        MoveBall(goal * (HalfLength() + 0.5f), 0.0f);
        ASSERT_EQ(RunUntilDecision(1), 1);
        EXPECT_EQ(BallRef().GetLastDecisionKind(), Ai::RefereeDecision::kGoal);
        EXPECT_EQ(BallRef().GetLastDecisionPlayer(), c.defenderCredited ? &defender : &shooter);
    }
}

// A kick from outside the pitch decides nothing until the ball has been in.
TEST_F(AiBallMatch, KickFromOutsideWaitsUntilTheBallIsIn) {
    BallRef().SetLastPlayedBy(&P(0, 3));
    KickFrom(Vector3(0.0f, 0.11f, HalfWidth() + 0.5f, 1.0f), Vector3(0.0f, 0.0f, 0.5f), nullptr);
    EXPECT_TRUE(BallRef().IsKickedFromOutside());
    m_match->Run(10);
    EXPECT_EQ(BallRef().GetDecisionCount(), 0);
    MoveBall(0.0f, HalfWidth() - 1.0f);
    m_match->Run(1);
    EXPECT_FALSE(BallRef().IsKickedFromOutside());
    MoveBall(0.0f, HalfWidth() + 1.0f);
    EXPECT_EQ(RunUntilDecision(1), 1);
}

// A kick from outside that never comes on (a throw that struck its thrower)
// and lies still there is given up 2 s after its release: out of play off
// the kicker, rather than a match waiting for ever with nobody on the ball.
TEST_F(AiBallMatch, AKickFromOutsideLyingStillThereGoesOutAfresh) {
    BallRef().SetLastPlayedBy(&P(0, 3));
    KickFrom(Vector3(0.0f, 0.11f, HalfWidth() + 0.5f, 1.0f), Vector3(0.0f, 0.0f, 0.1f), nullptr);
    const int frames = RunUntilDecision(180);
    ASSERT_GT(frames, 0) << "no decision within 3 s";
    EXPECT_GE(frames, 100) << "given up before 2 s";
    EXPECT_EQ(BallRef().GetLastDecisionKind(), Ai::RefereeDecision::kOutOfPlay);
    EXPECT_EQ(BallRef().GetLastDecisionPlayer(), &P(0, 3));
}

// A throw starts outside the pitch: its flight leaves only at its second
// crossing. The same flight in normal play leaves at once, over the near line.
TEST_F(AiBallMatch, AThrowInsFlightLeavesAtItsSecondCrossing) {
    struct Case {
        bool throwIn;
        float vx;         // towards end A, m/s
        bool willGoOut;
        bool overGoalLine;  // else over the near touch line
    };
    const Case cases[] = {
        {false, 6.0f, true, false},   // normal play counts the start outside
        {true, 6.0f, true, true},     // in over the touch line, out over the goal line
        {true, 0.0f, false, false},   // in, and it stays in
    };
    for (const Case& c : cases) {
        if (c.throwIn) {
            static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSTHROWIN, &Game()))->Activate();
            m_match->Run(1);
            ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSTHROWIN);
        }
        const float sign = EndA();
        BallRef().SetLastPlayedBy(&P(0, 2));
        KickFrom(Vector3(sign * (HalfLength() - 4.0f), 0.11f, HalfWidth() + 0.3f, 1.0f),
                 Vector3(sign * c.vx, 3.0f, -6.0f), nullptr);
        EXPECT_EQ(BallRef().WillGoOut(), c.willGoOut) << c.throwIn << " " << c.vx;
        if (!c.willGoOut) continue;
        const Vector3& exit = BallRef().GetPredictedExitPoint();
        if (c.overGoalLine) {
            EXPECT_GE(std::fabs(exit.x), HalfLength());
            EXPECT_LT(exit.z, HalfWidth());
            EXPECT_EQ(BallRef().GetPredictedExitKind(), 7) << "end A outside the posts, team 0 last";
            EXPECT_GT(BallRef().GetPredictedExitTime(), Ai::GetAiTime() + 0.3f);
        } else {
            EXPECT_GT(exit.z, HalfWidth());
            EXPECT_EQ(BallRef().GetPredictedExitKind(), 6);
            EXPECT_LT(BallRef().GetPredictedExitTime(), Ai::GetAiTime() + 0.05f);
        }
    }
}

// Once the period's time is up a ball going out ends the period instead of
// giving a restart.
TEST_F(AiBallMatch, TimeUpEndsThePeriodWhenTheBallGoesOut) {
    Ai::Clock& clock = *Ai::Clock::m_pInstance;
    KickFrom(Vector3(30.0f, 0.11f, HalfWidth() - 4.0f, 1.0f), Vector3(0.0f, 0.0f, 10.0f),
             new Ai::PaPass(&P(0, 6), Ai::CLASS_PAPASS));
    clock.SetMatchClockForTest(clock.GetPeriodEnd());
    ASSERT_GT(RunUntilDecision(120), 0);
    EXPECT_TRUE(clock.IsTimeUp());
    EXPECT_EQ(BallRef().GetDecisionCount(), 1);
    EXPECT_EQ(BallRef().GetLastDecisionKind(), Ai::RefereeDecision::kEndOfPeriod);
    EXPECT_EQ(BallRef().GetLastDecisionPlayer(), nullptr);
}

// A dead ball ends what the pass before it played: the next player's touch
// settles nothing. Over a line the pass went out; when the period ends with
// it in flight, by the ball going out or at time up with the ball in play,
// it reached nobody: the kick-off's receiver must not take it as lost.
TEST_F(AiBallMatch, ADeadBallSettlesThePassBeforeIt) {
    struct Listener {
        void On(const PlayerStrikeEvent& e) { kinds.push_back(e.previousKind); }
        std::vector<int32_t> kinds;
    };
    enum End { kOut, kTimeUpOut, kNextPeriod };
    const struct {
        End end;
        int32_t out;
    } cases[] = {{kOut, 1}, {kTimeUpOut, 0}, {kNextPeriod, 0}};
    for (const auto& c : cases) {
        // Each case in a match of its own.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        Ai::PassTally& tally = BallRef().GetPassTally();
        Ai::Player& passer = P(0, 6);
        tally.OnPassStruck(Ai::CLASS_PAGROUNDPASS, &passer, &P(0, 7), 1.0f);
        KickFrom(Vector3(30.0f, 0.11f, c.end == kNextPeriod ? 0.0f : HalfWidth() - 4.0f, 1.0f),
                 Vector3(0.0f, 0.0f, 10.0f), new Ai::PaPass(&passer, Ai::CLASS_PAGROUNDPASS));
        if (c.end == kNextPeriod) {
            m_match->Run(2);
            Game().ResetPlay();
        } else {
            if (c.end == kTimeUpOut) Ai::Clock::m_pInstance->SetMatchClockForTest(Ai::Clock::m_pInstance->GetPeriodEnd());
            ASSERT_GT(RunUntilDecision(120), 0) << c.end;
            ASSERT_EQ(BallRef().GetLastDecisionKind(),
                      c.end == kOut ? Ai::RefereeDecision::kOutOfPlay : Ai::RefereeDecision::kEndOfPeriod);
        }
        Listener listener;
        EventManager::ms_instance.Connect(&listener, &Listener::On);
        TouchAction* touch = new TouchAction(&P(1, 7), Ai::CLASS_PACONTROL);
        touch->AddReference();
        P(1, 7).EmitStrikeEvent(touch, 0);
        touch->ReleaseReference();
        EventManager::ms_instance.Disconnect(&listener, &Listener::On);
        EXPECT_EQ(listener.kinds, std::vector<int32_t>{8}) << c.end;
        BallRef().SetPossession(1, &P(1, 7));
        const int32_t row = Ai::PassTally::RowFor(Ai::CLASS_PAGROUNDPASS);
        EXPECT_EQ(tally.Get(0, row, Ai::PassTally::kTried), 1) << c.end;
        EXPECT_EQ(tally.Get(0, row, Ai::PassTally::kIntercepted), 0) << c.end;
        EXPECT_EQ(tally.Get(0, row, Ai::PassTally::kOut), c.out) << c.end;
        BallRef().SetPossession(0, nullptr);
    }
}

// ---- Releases -----------------------------------------------------------------

TEST_F(AiBallMatch, TwoTouchesInOneAiTimeComputeOneDeflection) {
    KickFrom(Vector3(0.0f, 0.11f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 10.0f), nullptr);
    const float first = BallRef().GetDeflectionAngle();
    const float stamped = BallRef().GetDeflectionTime();
    EXPECT_NEAR(first, Ai::kPi * 0.5f, 1e-3f);  // from the starting direction (1, 0, 0)
    BallLaunch launch;
    launch.SetupFromVelocity(BallRef().GetPhysics(), BallVec(0.0f, 0.0f, -10.0f, 0.0f), BallVec());
    BallRef().Kick(nullptr, launch);
    EXPECT_FLOAT_EQ(BallRef().GetDeflectionAngle(), first);
    EXPECT_FLOAT_EQ(BallRef().GetDeflectionTime(), stamped);
    m_match->Run(1);
    launch.SetupFromVelocity(BallRef().GetPhysics(), BallVec(0.0f, 0.0f, 10.0f, 0.0f), BallVec());
    BallRef().Kick(nullptr, launch);
    EXPECT_NEAR(BallRef().GetDeflectionAngle(), Ai::kPi, 1e-3f);
}

// A kick launched for its action (a throw-in's throw among them) leaves its
// kicker's body for a moment: a throw through his own body must not stick
// to him.
TEST_F(AiBallMatch, AKickLeavesItsKickersBody) {
    Ai::Player& kicker = P(0, 6);
    KickFrom(Vector3(30.0f, 1.5f, HalfWidth() - 1.0f, 1.0f), Vector3(0.0f, 2.0f, -9.0f),
             new Ai::PaPass(&kicker, Ai::CLASS_PAPASS));
    ASSERT_EQ(BallRef().GetReleaseKind(), Ball::kReleaseKicked);
    EXPECT_TRUE(BallRef().IsLeavingKicker(&kicker));
    EXPECT_FALSE(BallRef().IsLeavingKicker(&P(0, 5)));
    m_match->Run(30);
    EXPECT_FALSE(BallRef().IsLeavingKicker(&kicker));
}

TEST_F(AiBallMatch, HoldingDroppingAndReleaseKinds) {
    Ai::Player& keeper = *Game().GetTeam(0)->GetKeeper();
    BallRef().SetPossession(1, &keeper);
    EXPECT_EQ(BallRef().GetPossessionState(), Ball::kHeld);
    EXPECT_EQ(BallRef().GetHolder(), &keeper);
    EXPECT_EQ(BallRef().GetLastPlayedBy(), &keeper);
    EXPECT_EQ(BallRef().GetLastOutfieldToucher(), nullptr);
    BallRef().Drop(false);
    EXPECT_EQ(BallRef().GetPossessionState(), Ball::kLoose);
    EXPECT_EQ(BallRef().GetHolder(), nullptr);
    EXPECT_EQ(BallRef().GetReleaseKind(), Ball::kReleaseKicked);
    // Outside the shoot-out a drop only lets go.
    const BallVec v = BallRef().GetPhysics().GetVelocity();
    EXPECT_LT(std::sqrt(v.x * v.x + v.z * v.z), 0.1f);
    BallRef().SetLoose(1.0f);
    EXPECT_EQ(BallRef().GetReleaseKind(), Ball::kReleaseSetLoose);
    KickFrom(Vector3(0.0f, 0.11f, 0.0f, 1.0f), Vector3(5.0f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(BallRef().GetReleaseKind(), Ball::kReleaseBodyCollision) << "a kick without an action";
}

TEST_F(AiBallMatch, ShootoutDropLeavesAlongTheFacing) {
    static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSPENALTYSHOOTOUT, &Game()))->Activate();
    ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSPENALTYSHOOTOUT);
    Ai::Player& holder = P(0, 7);
    holder.SetDirection(Vector3(0.0f, 0.0f, 1.0f, 1.0f));
    BallRef().SetPossession(1, &holder);
    BallRef().Drop(true);
    const BallVec v = BallRef().GetPhysics().GetVelocity();
    EXPECT_NEAR(v.z, Ball::kShootoutDropSpeed, 0.5f);
    EXPECT_NEAR(v.x, 0.0f, 0.05f);
}

// No field keeps a player who has left the pitch.
TEST_F(AiBallMatch, ForgetsAPlayerTakenOff) {
    Ai::Player& player = P(0, 8);
    KickFrom(Vector3(0.0f, 0.11f, 0.0f, 1.0f), Vector3(5.0f, 0.0f, 0.0f), new Ai::PaPass(&player, Ai::CLASS_PAPASS));
    BallRef().SetPossession(1, &player);
    BallRef().ForgetCharacter(&player);
    EXPECT_EQ(BallRef().GetHolder(), nullptr);
    EXPECT_EQ(BallRef().GetLastPlayedBy(), nullptr);
    EXPECT_EQ(BallRef().GetLastHolder(), nullptr);
    EXPECT_EQ(BallRef().GetLastTouchers().GetCount(), 0);
}

// ---- Trajectories and the cache -----------------------------------------------

TEST_F(AiBallMatch, CacheSharesExactRequestsAndBuildsNearOnesAnew) {
    Ai::BallTrajectoryCache& cache = *Ai::BallTrajectoryCache::m_pInstance;
    KickFrom(Vector3(0.0f, 0.11f, 0.0f, 1.0f), Vector3(8.0f, 3.0f, 2.0f), nullptr);
    Ai::BallTrajectory* a = cache.GetDefaultTrajectory(0.0f, 9e20f, -9e20f, 9e20f);
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->GetCount(), 2);
    EXPECT_EQ(cache.GetDefaultTrajectory(0.0f, 9e20f, -9e20f, 9e20f), a);
    EXPECT_EQ(cache.GetTrajectory(1.0f, 0.3f, 5e-6f, 9e20f, -9e20f, 9e20f), a);
    const int computed = cache.GetComputeCount();
    EXPECT_NE(cache.GetTrajectory(1.0f, 0.3f, 2e-5f, 9e20f, -9e20f, 9e20f), a);
    EXPECT_NE(cache.GetTrajectory(1.0f + 2e-5f, 0.3f, 0.0f, 9e20f, -9e20f, 9e20f), a);
    EXPECT_NE(cache.GetTrajectory(1.0f, 0.3f, 0.0f, 9e20f, 0.0f, 9e20f), a);
    EXPECT_EQ(cache.GetComputeCount(), computed + 3);
    // Band and crossing requests of the same heights are told apart.
    const float heights[] = {0.5f, 1.0f, 1.5f};
    Ai::BallTrajectory* band = cache.GetHeightBandTrajectory(3, heights, -9e20f, 9e20f);
    Ai::BallTrajectory* crossing = cache.GetHeightCrossingTrajectory(3, heights, -9e20f, 9e20f);
    ASSERT_NE(band, nullptr);
    ASSERT_NE(crossing, nullptr);
    EXPECT_NE(band, crossing);
    EXPECT_EQ(cache.GetHeightBandTrajectory(3, heights, -9e20f, 9e20f), band);
    // A touch empties the cache.
    const int invalidations = cache.GetInvalidationCount();
    KickFrom(Vector3(0.0f, 0.11f, 0.0f, 1.0f), Vector3(8.0f, 3.0f, 2.0f), nullptr);
    EXPECT_GT(cache.GetInvalidationCount(), invalidations);
    EXPECT_EQ(cache.GetCachedCount(), 0);
}

// Eight fresh slots: a ninth request is answered, kept out of the slots and
// released at the first look-up of a later frame; a caller that counts it up
// keeps it.
TEST_F(AiBallMatch, NinthFreshRequestIsAnsweredUncachedAndFreedNextFrame) {
    Ai::BallTrajectoryCache& cache = *Ai::BallTrajectoryCache::m_pInstance;
    KickFrom(Vector3(0.0f, 0.11f, 0.0f, 1.0f), Vector3(6.0f, 4.0f, 0.0f), nullptr);
    m_match->Run(1);
    const int32_t blocks = Ai::MemMngr::m_pInstance->GetLiveBlockCount();
    for (int i = 0; i < Ai::BallTrajectoryCache::kSlots; ++i)
        ASSERT_NE(cache.GetTrajectory(1.0f + 0.1f * float(i), 0.3f, 0.0f, 9e20f, -9e20f, 9e20f), nullptr);
    EXPECT_EQ(cache.GetCachedCount(), 8);
    Ai::BallTrajectory* ninth = cache.GetTrajectory(3.0f, 0.3f, 0.0f, 9e20f, -9e20f, 9e20f);
    ASSERT_NE(ninth, nullptr);
    EXPECT_EQ(cache.GetCachedCount(), 8);
    EXPECT_EQ(cache.GetOverflowCount(), 1);
    for (int i = 0; i < 8; ++i) EXPECT_NE(cache.GetSlot(i), ninth);
    Ai::BallTrajectory* kept = cache.GetTrajectory(3.5f, 0.3f, 0.0f, 9e20f, -9e20f, 9e20f);
    ASSERT_NE(kept, nullptr);
    kept->AddReference();
    EXPECT_EQ(Ai::MemMngr::m_pInstance->GetLiveBlockCount(), blocks + 10);
    // A later frame: the overflow goes at the first look-up; the cached
    // trajectories stay (the slots are now old enough to be reused).
    Ai::BallTrajectoryCache::InvalidateAll();
    EXPECT_EQ(cache.GetOverflowCount(), 0);
    EXPECT_EQ(kept->GetReferenceCount(), 1);
    EXPECT_EQ(Ai::MemMngr::m_pInstance->GetLiveBlockCount(), blocks + 1);
    kept->ReleaseReference();
    EXPECT_EQ(Ai::MemMngr::m_pInstance->GetLiveBlockCount(), blocks);
}

TEST_F(AiBallMatch, OverflowGoesAtTheFirstLookUpOfALaterFrame) {
    Ai::BallTrajectoryCache& cache = *Ai::BallTrajectoryCache::m_pInstance;
    KickFrom(Vector3(0.0f, 0.11f, 0.0f, 1.0f), Vector3(6.0f, 4.0f, 0.0f), nullptr);
    for (int i = 0; i < 9; ++i) cache.GetTrajectory(1.0f + 0.1f * float(i), 0.3f, 0.0f, 9e20f, -9e20f, 9e20f);
    EXPECT_EQ(cache.GetOverflowCount(), 1);
    m_match->Run(1);
    cache.GetTrajectory(1.0f, 0.3f, 0.0f, 9e20f, -9e20f, 9e20f);
    EXPECT_EQ(cache.GetOverflowCount(), 0);
}

TEST_F(AiBallMatch, SpacedEntriesStopTenSamplesPastTheExitAndSkipBounceSamples) {
    Ai::BallTrajectoryCache& cache = *Ai::BallTrajectoryCache::m_pInstance;
    // A bouncing ball out over a touch line.
    KickFrom(Vector3(0.0f, 0.11f, HalfWidth() - 12.0f, 1.0f), Vector3(0.0f, 5.0f, 9.0f), nullptr);
    ASSERT_TRUE(BallRef().WillGoOut());
    const BallPhysics& physics = BallRef().GetPhysics();
    ASSERT_GT(physics.BounceCount(), 0);
    Ai::BallTrajectory* every = cache.GetTrajectory(0.0f, 0.0f, -9e20f, 9e20f, -9e20f, 9e20f);
    ASSERT_NE(every, nullptr);
    ASSERT_GT(every->GetCount(), 10);
    EXPECT_LE(every->GetSample(every->GetCount() - 1), BallRef().GetPredictedExitSample() + 10);
    for (int i = 0; i < every->GetCount(); ++i)
        EXPECT_EQ(physics.Samples()[every->GetSample(i)].w, 0.0f) << "entry " << i;
    for (int i = 1; i < every->GetCount(); ++i) EXPECT_GT(every->GetTime(i), every->GetTime(i - 1));
}

TEST_F(AiBallMatch, HeightBandSkipsALoftedKicksClimbOnlyBeforeTheFirstBounce) {
    Ai::BallTrajectoryCache& cache = *Ai::BallTrajectoryCache::m_pInstance;
    const float heights[] = {1.0f, 2.0f};
    const auto climbing = [&](const Ai::BallTrajectory& t) {
        int count = 0;
        const BallVec* s = BallRef().GetPhysics().Samples();
        const int firstBounce = BallRef().GetPhysics().BounceList()[0];
        for (int i = 0; i < t.GetCount(); ++i) {
            const int k = t.GetSample(i);
            if (k > 0 && k < firstBounce && s[k].y - s[k - 1].y >= 0.09f) ++count;
        }
        return count;
    };
    KickFrom(Vector3(0.0f, 0.11f, 0.0f, 1.0f), Vector3(8.0f, 10.0f, 0.0f), new Ai::PaPass(&P(0, 5), Ai::CLASS_PAPASS));
    Ai::BallTrajectory* kicked = cache.GetHeightBandTrajectory(2, heights, -9e20f, 9e20f);
    ASSERT_NE(kicked, nullptr);
    EXPECT_GT(kicked->GetCount(), 0);
    EXPECT_EQ(climbing(*kicked), 0);
    // The same flight after a body deflection keeps its climb.
    auto* collision = static_cast<Ai::PaBallCollision*>(Ai::CreateById(Ai::CLASS_PABALLCOLLISION, &P(1, 5)));
    collision->AddReference();
    BallRef().OnPlayerCollision(collision, true);
    collision->ReleaseReference();
    Ai::BallTrajectory* deflected = cache.GetHeightBandTrajectory(2, heights, -9e20f, 9e20f);
    ASSERT_NE(deflected, nullptr);
    EXPECT_GT(climbing(*deflected), 0);
}

TEST_F(AiBallMatch, CharacterTrajectoryOfAStandingPlayerHasOneEntry) {
    Ai::Player& player = P(0, 3);
    auto* standing = new Ai::CharacterVelocityTrajectory(&player);
    standing->AddReference();
    standing->SetTimes(0.0f, 2.0f);
    ASSERT_TRUE(standing->Compute(-9e20f, 9e20f));
    EXPECT_EQ(standing->GetCount(), 1);
    EXPECT_EQ(standing->GetFirstEntryAhead(), 0);
    // Unset ends keep the count within its bounds.
    standing->SetTimes(-9e20f, 9e20f);
    ASSERT_TRUE(standing->Compute(-9e20f, 9e20f));
    EXPECT_GE(standing->GetCount(), 1);
    EXPECT_LE(standing->GetCount(), Ai::CharacterVelocityTrajectory::kMaxEntries);
    standing->ReleaseReference();
}

// ---- Ball-collision reactions -------------------------------------------------

TEST(BallCollisionReaction, WhoReacts) {
    struct Case {
        int kind;
        float speed;
        bool keeper;
        bool declines;
        bool reacts;
    };
    const Case cases[] = {
        {0, 19.0f, false, false, false},  // too slow for an outfield player
        {0, 21.0f, false, false, true},   {2, 25.0f, false, false, true},
        {0, 25.0f, true, false, false},   // a keeper never
        {1, 30.0f, false, false, false},  // a body contact never
        {0, 30.0f, false, true, false},   // the activity declines
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ai::PaBallCollision::WantsReaction(c.kind, c.speed, c.keeper, c.declines), c.reacts)
            << c.kind << " " << c.speed;
    EXPECT_EQ(Ai::PaBallCollision::ReactionSide(0), 0);
    EXPECT_EQ(Ai::PaBallCollision::ReactionSide(2), 0);
    EXPECT_EQ(Ai::PaBallCollision::ReactionSide(3), 1);
    EXPECT_EQ(Ai::PaBallCollision::ReactionSide(4), 2);
}

TEST_F(AiBallMatch, SlowBallsAndKeepersPlayNoReactionMotion) {
    struct Case {
        bool keeper;
        float speed;
    };
    // Everybody stands along the touchlines, out of the ball's way, so that
    // only the contact the test makes touches it.
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t i = 0; i < Game().GetTeam(side)->GetPlayerCount(); ++i)
            P(side, i).SetPosition(Vector3(-40.0f + 6.0f * float(i), 0.0f, side ? 33.0f : -33.0f, 1.0f));
    m_match->Run(1);
    for (const Case c : {Case{false, 19.0f}, Case{true, 25.0f}}) {
        Ai::Player& player = c.keeper ? *Game().GetTeam(1)->GetKeeper() : P(1, 6);
        KickFrom(Vector3(0.0f, 0.11f, 0.0f, 1.0f), Vector3(c.speed, 0.0f, 0.0f), nullptr);
        m_match->Run(1);
        player.TakeBallContact(0);
        EXPECT_FALSE(player.GetCurrentAction() && player.GetCurrentAction()->IsA(Ai::CLASS_PABALLCOLLISION))
            << (c.keeper ? "keeper" : "outfield");
        ASSERT_GT(BallRef().GetLastTouchers().GetCount(), 0);
        auto* collision = static_cast<Ai::PaBallCollision*>(BallRef().GetLastTouchers().GetAt(0));
        ASSERT_TRUE(collision->IsA(Ai::CLASS_PABALLCOLLISION));
        EXPECT_FALSE(collision->IsMotionStarted());
        EXPECT_EQ(collision->GetKind(), 0);
        EXPECT_NEAR(collision->GetBallVelocity().Length(), c.speed, 1.0f);
        EXPECT_EQ(BallRef().GetReleaseKind(), Ball::kReleaseBodyCollision);
    }
}

// A player knocked into a reaction hands a human's controller on at the
// press of "SWITCHPLAYER" (L1), while the reaction still plays.
TEST(BallCollisionReaction, SwitchPlayerDuringAReactionChangesPlayerAtOnce) {
    int sides[8], options[8];
    for (int i = 0; i < 8; ++i) {
        sides[i] = gMatchData.GetControllerSide(i);
        options[i] = gMatchData.GetControllerOption(i);
        gMatchData.SetControllerSide(i, MatchData::kSideNotPlaying);
    }
    ResetPadsForTest();
    gMatchData.SetControllerSide(0, MatchData::kSideHome);
    gMatchData.SetControllerOption(0, 0);  // no automatic switching
    const int pressFrame = 24;
    const std::string script = "0 plug 0 analogue\n" + std::to_string(pressFrame) + " press 0 L1\n" +
                               std::to_string(pressFrame + 2) + " release 0 L1\n";
    std::string error;
    ASSERT_TRUE(platform::GetPadHost().LoadScriptText(script.c_str(), "test.pads", &error)) << error;
    {
        test::MatchHarness match(1.0f / 60.0f);
        match.RunPadsOnly(2);
        match.StartMatchWithoutState();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &match.GameRef()))->Activate();
        match.Run(20);
        Ai::Team& home = *match.GameRef().GetTeam(0);
        ASSERT_EQ(home.GetControllerCount(), 1);
        Ai::Controller* pad = home.GetController(0);
        Ai::Player* struck = pad->GetPlayer();
        ASSERT_NE(struck, nullptr);
        // The struck player's reaction, whether or not its motion plays.
        auto* reaction = static_cast<Ai::PaBallCollision*>(Ai::CreateById(Ai::CLASS_PABALLCOLLISION, struck));
        // He stands clear of the others, who stand together on the centre
        // spot, so that no body contact but the ball's plays on him.
        struck->SetPosition(Vector3(5.0f, 0.0f, 3.0f, 1.0f));
        reaction->PlayReaction(0);
        reaction->Start();
        ASSERT_EQ(struck->GetCurrentAction(), reaction);
        int frame = 2 + 20;
        while (frame < pressFrame) {
            match.Run(1);
            ++frame;
            ASSERT_EQ(pad->GetPlayer(), struck) << "frame " << frame;
        }
        ASSERT_EQ(struck->GetCurrentAction(), reaction) << "the press comes during the reaction";
        match.Run(2);
        EXPECT_NE(pad->GetPlayer(), struck);
    }
    for (int i = 0; i < 8; ++i) {
        gMatchData.SetControllerSide(i, sides[i]);
        gMatchData.SetControllerOption(i, options[i]);
    }
    ReleasePadsAfterTest();
}

}  // namespace
