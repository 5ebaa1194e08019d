#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaControl.h"
#include "ai/ballplay/PossessorRoles.h"
#include "ai/ballplay/ReceiverRoles.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TeamMarking.h"
#include "core/EventManager.h"
#include "data/MatchData.h"
#include "platform/Pad.h"
#include "tests/ai/ballplay/AnimationLayerUp.h"
#include "tests/common/MatchHarness.h"
#include "tests/core/PadFixture.h"

namespace {

using Ai::PrPossessor;

// ---- The steady stick -----------------------------------------------------------

TEST(PossessorStick, DribblesOnlyFromAStickHeldSteadyForATenth) {
    struct Step {
        float x, y;
        bool sprint;
        float time;
        float power;  // 0: no dribble yet
    };
    const float c35 = std::cos(35.0f * 3.14159265f / 180.0f), s35 = std::sin(35.0f * 3.14159265f / 180.0f);
    const float c30 = std::cos(30.0f * 3.14159265f / 180.0f), s30 = std::sin(30.0f * 3.14159265f / 180.0f);
    const Step steps[] = {
        {0.5f, 0.0f, false, 0.0f, 0.0f},      // a change only starts the wait
        {0.5f, 0.0f, false, 0.05f, 0.0f},     // not yet steady
        {0.5f, 0.0f, false, 0.1f, 0.325f},    // 0.65 of the stick's length
        {0.5f * c35, 0.5f * s35, false, 0.12f, 0.0f},  // turned 35 degrees: waits again
        {0.5f * c35, 0.5f * s35, false, 0.2f, 0.0f},
        {0.5f * c35, 0.5f * s35, false, 0.22f, 0.325f},
        // Turned 30 degrees from the last change still counts as steady.
        {0.5f * (c35 * c30 - s35 * s30), 0.5f * (s35 * c30 + c35 * s30), false, 0.23f, 0.325f},
        {0.5f * c35, 0.5f * s35, true, 0.24f, 0.0f},   // the sprint flag changed
        {0.69f * c35, 0.69f * s35, true, 0.4f, 0.4485f},  // 0.19 longer: steady
        {0.89f * c35, 0.89f * s35, true, 0.41f, 0.0f},    // 0.2 longer: a change
    };
    PrPossessor::StickState state;
    for (const Step& s : steps) {
        Vector3 direction;
        EXPECT_NEAR(PrPossessor::StepStick(state, s.x, s.y, s.sprint, s.time, direction), s.power, 1e-5f)
            << "at " << s.time;
        if (s.power > 0.0f) {
            EXPECT_NEAR(direction.Dot(Vector3(s.x, 0.0f, s.y, 0.0f).Normalised()), 1.0f, 1e-5f);
        }
    }
}

TEST(PossessorStick, PowerBarFractionIsCappedAndZeroUnstarted) {
    const struct {
        float elapsed, maximum;
        bool started;
        float fraction;
    } cases[] = {{0.5f, 1.0f, true, 0.5f}, {1.5f, 1.0f, true, 1.0f}, {0.5f, 1.0f, false, 0.0f}, {0.5f, 0.0f, true, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(PrPossessor::BarFraction(c.elapsed, c.maximum, c.started), c.fraction) << c.elapsed;
}

TEST(ReceiverMovement, ARepeatKeepsTurnPowerAndSprint) {
    const Vector3 ahead(1.0f, 0.0f, 0.0f, 0.0f);
    const float a = 17.0f * 3.14159265f / 180.0f, b = 19.0f * 3.14159265f / 180.0f;
    const struct {
        Vector3 target;
        float power;
        bool sprint;
        bool repeat;
    } cases[] = {
        {Vector3(std::cos(a), 0.0f, std::sin(a), 0.0f), 1.0f, false, true},
        {Vector3(std::cos(b), 0.0f, std::sin(b), 0.0f), 1.0f, false, false},  // over 18 degrees
        {ahead, 0.81f, false, true},
        {ahead, 0.79f, false, false},
        {ahead, 1.0f, true, false},
    };
    const Ai::BallUseRequest pending(ahead, 1.0f, false);
    for (const auto& c : cases)
        EXPECT_EQ(Ai::PrReceiver::IsRepeatMove(pending, Ai::BallUseRequest(c.target, c.power, c.sprint)), c.repeat)
            << c.power << " " << c.sprint;
}

// ---- In a match ---------------------------------------------------------------------

// Open play with one player on the ball and everybody else well away from
// him; the ball control events counted.
class PossessorInMatch : public testing::Test {
protected:
    void SetUp() override {
        ResetPadsForTest();
        m_savedSide = gMatchData.GetControllerSide(0);
        EventManager::ms_instance.Connect(this, &PossessorInMatch::OnControl);
    }
    void TearDown() override {
        EventManager::ms_instance.Disconnect(this, &PossessorInMatch::OnControl);
        gMatchData.SetControllerSide(0, m_savedSide);
        m_match.reset();  // its controllers go before the pads they read
        ReleasePadsAfterTest();
    }
    // A touch plays the ball at the player's feet, towards the target it
    // was given.
    void OnControl(const BallControlEvent& e) {
        if (!m_player || e.playerId != m_player->GetPlayerId()) return;
        ++m_controlEvents;
        m_touchedFrom = std::fmax(m_touchedFrom, Ground(m_touchBall - m_player->GetPosition()));
        Ai::PlayerAction* action = m_player->GetCurrentAction();
        if (action && action->IsA(Ai::CLASS_PACONTROL)) {
            m_touchPoint = m_touchBall;
            m_touchReach = Ground(static_cast<Ai::PaControl*>(action)->GetLaunchTarget() - m_touchPoint);
            m_touched = true;
        }
    }
    static float Ground(const Vector3& d) { return std::sqrt(d.x * d.x + d.z * d.z); }

    // Starts the match in open play (pads: a script for the home side's pad
    // 0, or none) and gives player 7 of the home side the ball x metres
    // from the centre spot towards the goal he attacks.
    void Start(const char* pads, float x) {
        if (pads) {
            gMatchData.SetControllerSide(0, MatchData::kSideHome);
            std::string error;
            ASSERT_TRUE(platform::GetPadHost().LoadScriptText(pads, "test.pads", &error)) << error;
        }
        m_match = std::make_unique<test::MatchHarness>();
        if (pads) m_match->RunPadsOnly(10);
        m_match->StartMatchWithoutState();
        Ai::Game& game = m_match->GameRef();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &game))->Activate();
        // Everybody else stands along the touchlines, far from the ball.
        for (int32_t side = 0; side < 2; ++side) {
            Ai::Team& team = *game.GetTeam(side);
            for (int32_t i = 0; i < team.GetPlayerCount(); ++i)
                team.GetPlayer(i)->SetPosition(Vector3(-40.0f + 6.0f * float(i), 0.0f, side ? 33.0f : -33.0f, 1.0f));
        }
        m_player = game.GetTeam(0)->GetPlayer(7);
        x *= AttackSign();
        m_player->SetPosition(Vector3(x, 0.0f, 0.0f, 1.0f));
        m_player->SetOrientation(Vector3(AttackSign(), 0.0f, 0.0f, 0.0f));
        game.GetBall().PlaceAt(Vector3(x + 0.3f * AttackSign(), 0.11f, 0.0f, 1.0f));
        if (pads) m_player->AttachController(Ai::ControllerManager::m_controllers[0]);
        ASSERT_TRUE(m_player->ChangeRole(Ai::CLASS_PRPOSSESSOR));
    }
    float AttackSign() const { return m_match->GameRef().GetTeam(0)->GetPitchEnd() == 0 ? 1.0f : -1.0f; }
    Vector3 BallPosition() {
        const BallVec b = m_match->GameRef().GetBall().GetPhysics().GetPosition();
        return Vector3(b.x, b.y, b.z, 1.0f);
    }
    // Frames, counting the touches the player starts; the ball's position
    // before each frame is where a touch in it met the ball.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            m_touchBall = BallPosition();
            m_match->Run(1);
            // How far the ball ran on beyond the target of the last touch.
            if (m_touched)
                m_overrun = std::fmax(m_overrun, Ground(BallPosition() - m_touchPoint) - m_touchReach);
            Ai::PlayerAction* action = m_player->GetCurrentAction();
            if (action && action != m_lastAction && action->IsA(Ai::CLASS_PACONTROL)) ++m_touches;
            m_lastAction = action;
        }
    }

    std::unique_ptr<test::MatchHarness> m_match;
    Ai::Player* m_player = nullptr;
    Ai::PlayerAction* m_lastAction = nullptr;
    int m_touches = 0;
    int m_controlEvents = 0;
    Vector3 m_touchBall;
    float m_touchedFrom = 0.0f;
    // The last touch: where it met the ball and how far it sent it.
    bool m_touched = false;
    Vector3 m_touchPoint;
    float m_touchReach = 0.0f;
    float m_overrun = 0.0f;
    int m_savedSide = 0;
};

// The touches meet the ball this close to the player. The ball then goes as
// far as the touch sends it and stops there, never more than the touch ahead
// (a touch of at most the player's sprint over 0.7 s, and a fifth more); the
// players stand where they are until their movement plans move them, so
// each test sees the first touch.
constexpr float kAtTheFeet = 1.5f;
constexpr float kOverrun = 0.05f;
constexpr float kLongestTouch = 9.0f;

TEST_F(PossessorInMatch, AComputerPossessorAloneDribblesTowardsGoal) {
    Start(nullptr, 0.0f);
    const Vector3 ball = BallPosition();
    Run(300);
    EXPECT_GE(m_touches, 1);
    // Each touch reports itself; the last may still be on its way.
    EXPECT_GE(m_controlEvents, m_touches - 1);
    EXPECT_LE(m_controlEvents, m_touches);
    EXPECT_GT((BallPosition().x - ball.x) * AttackSign(), 1.0f);
    EXPECT_LT(m_touchedFrom, kAtTheFeet);
    EXPECT_TRUE(m_touched);
    EXPECT_LT(m_overrun, kOverrun);
    EXPECT_LT(m_touchReach, kLongestTouch);
}

TEST_F(PossessorInMatch, ThePadsPlayerDribblesAlongTheStick) {
    // Pad 0 pushed fully to one side from frame 10.
    Start("0 plug 0 analogue\n10 stick 0 left 255 128\n", 0.0f);
    const Vector3 ball = BallPosition();
    Run(300);
    const Ai::Controller* pad = Ai::ControllerManager::m_controllers[0];
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(m_player->GetController(), pad);
    const Vector3 stick = Vector3(pad->m_adjustedLeft[0], 0.0f, pad->m_adjustedLeft[1], 0.0f).Normalised();
    const Vector3 moved = BallPosition() - ball;
    EXPECT_GE(m_touches, 1);
    EXPECT_GE(m_controlEvents, m_touches - 1);
    EXPECT_LE(m_controlEvents, m_touches);
    EXPECT_GT(moved.x * stick.x + moved.z * stick.z, 1.0f);
    EXPECT_LT(m_touchedFrom, kAtTheFeet);
    EXPECT_TRUE(m_touched);
    EXPECT_LT(m_overrun, kOverrun);
    EXPECT_LT(m_touchReach, kLongestTouch);
}

// Near goal and deep in the own third with an opponent close: a pass, cross,
// clearance or shot decided is set up and played at once (the ball leaves
// the player, and only one ball is played).
TEST_F(PossessorInMatch, ADecidedShotOrPassIsPlayedAtOnce) {
    const struct {
        float x;
        bool opponentClose;
    } cases[] = {{45.0f, false}, {-42.0f, true}};
    for (const auto& c : cases) {
        m_match.reset();
        Start(nullptr, c.x);
        Ai::Game& game = m_match->GameRef();
        if (c.opponentClose)
            game.GetTeam(1)->GetPlayer(5)->SetPosition(m_player->GetPosition() + Vector3(0.0f, 0.0f, 3.0f, 0.0f));
        const Ai::PassTally& passes = game.GetBall().GetPassTally();
        const Ai::ShotTally& shots = game.GetBall().GetShotTally();
        auto played = [&passes, &shots]() {
            int32_t n = 0;
            for (int32_t side = 0; side < 2; ++side) {
                for (int32_t row = 0; row < Ai::PassTally::kRows; ++row)
                    n += passes.Get(side, row, Ai::PassTally::kTried);
                n += shots.Get(side, Ai::ShotTally::kTaken);
            }
            return n;
        };
        for (int32_t frame = 0; frame < 90 && played() == 0; ++frame) Run(1);
        ASSERT_EQ(played(), 1) << c.x;
        Run(5);
        EXPECT_NE(game.GetBall().GetHolder(), m_player) << c.x;
        EXPECT_EQ(played(), 1) << c.x;
    }
}

// A dribbler pushed aside while his last touch still runs ahead of him (he
// is the ball's second holder) loses the ball: it is loose for anybody and
// a reception starts. While he kept it, nobody could play it, and a ball he
// had pushed towards the goal line lay there for the rest of the half.
TEST_F(PossessorInMatch, ADribblerPushedAsideLetsTheBallGo) {
    Start(nullptr, 0.0f);
    Ai::Ball& ball = m_match->GameRef().GetBall();
    for (int32_t frame = 0; frame < 300 && ball.GetSecondHolder() != m_player; ++frame) Run(1);
    ASSERT_EQ(ball.GetSecondHolder(), m_player);
    Ai::Player* mover = m_match->GameRef().GetTeam(1)->GetPlayer(5);
    ASSERT_EQ(Ai::Player::PushAside(mover, m_player, Vector3(0.0f, 0.0f, 1.0f, 0.0f)), 1);
    EXPECT_EQ(ball.GetSecondHolder(), nullptr);
    EXPECT_NE(ball.GetHolder(), m_player);
    Run(1);
    EXPECT_TRUE(Ai::GameServices::BallPlay().IsReceptionActive());
    EXPECT_NE(m_player->GetCurrentRoleId(), Ai::CLASS_PRPOSSESSOR);
}

// A held pass button whose bar ran past its maximum by more than five frames
// fires by itself while the button is still down.
TEST_F(PossessorInMatch, AnOverrunPowerBarFiresTheHeldButton) {
    Start("0 plug 0 analogue\n", 0.0f);
    Ai::TimedActivity& bar = m_match->GameRef().GetTeam(0)->GetPowerBar(PrPossessor::kPassPowerBar);
    bar.Start(m_player);
    const float frame = m_match->GetSecondsPerFrame();
    const int32_t within = int32_t((PrPossessor::kPowerBarFullTime + 4.0f * frame) / frame);
    Run(within);
    ASSERT_NE(m_player->GetController(), nullptr);
    ASSERT_EQ(m_player->GetCurrentRoleId(), Ai::CLASS_PRPOSSESSOR);
    ASSERT_EQ(m_player->GetCurrentAction(), nullptr);
    EXPECT_TRUE(bar.IsRunning());
    Run(3);
    EXPECT_FALSE(bar.IsRunning());
}

// A one-two's return passer given the ball out of his reach: the return
// cannot be played, and it is tried once, not every frame for the rest of
// the half; he fetches the ball and plays on with it.
TEST_F(PossessorInMatch, AReturnThatCannotBePlayedDoesNotHoldThePossessor) {
    Start(nullptr, 0.0f);
    Ai::Game& game = m_match->GameRef();
    Ai::Player* runner = game.GetTeam(0)->GetPlayer(9);
    runner->SetPosition(m_player->GetPosition() + Vector3(15.0f * AttackSign(), 0.0f, 5.0f, 0.0f));
    ASSERT_TRUE(m_player->ChangeRole(Ai::CLASS_PRRECEIVER));
    game.GetTeam(0)->GetOneTwoTracker().Start(0, runner, m_player);
    game.GetBall().PlaceAt(m_player->GetPosition() + Vector3(-4.0f * AttackSign(), 0.11f, 0.0f, 0.0f));
    ASSERT_TRUE(m_player->ChangeRole(Ai::CLASS_PRPOSSESSOR));
    ASSERT_TRUE(static_cast<PrPossessor*>(m_player->GetCurrentRole())->IsOneTwoReturnPending());
    Run(int(8.0f / m_match->GetSecondsPerFrame()));
    EXPECT_GE(m_touches, 1);
    game.GetTeam(0)->GetOneTwoTracker().Stop();
}

// Without an entry a receiver hands the player back to his default role
// once 5 s in the role have passed, unless a one-two is pending.
TEST_F(PossessorInMatch, AnIdleReceiverGoesBackAfterFiveSecondsUnlessInAOneTwo) {
    for (const bool oneTwo : {false, true}) {
        m_match.reset();
        Start(nullptr, 0.0f);
        Ai::Player* receiver = m_match->GameRef().GetTeam(0)->GetPlayer(6);
        ASSERT_TRUE(receiver->ChangeRole(Ai::CLASS_PRRECEIVER));
        if (oneTwo) m_match->GameRef().GetTeam(0)->GetOneTwoTracker().Start(0, m_player, receiver);
        Run(int(4.8f / m_match->GetSecondsPerFrame()));
        EXPECT_EQ(receiver->GetCurrentRoleId(), Ai::CLASS_PRRECEIVER) << oneTwo;
        Run(int(0.5f / m_match->GetSecondsPerFrame()));
        EXPECT_EQ(receiver->GetCurrentRoleId() == Ai::CLASS_PRRECEIVER, oneTwo) << oneTwo;
        m_match->GameRef().GetTeam(0)->GetOneTwoTracker().Stop();
    }
}

// ---- On the disc's animations -------------------------------------------------------

// The same match with the animation layer and the disc's motions up: each
// touch is played by the motion unit's ground-control motion and struck on
// its strike frame, and the player runs on to the ball between touches.
class AnimatedPossessor : private test::AnimationLayerUp, public PossessorInMatch {
protected:
    // At each touch: whether the motion's strike frame played it.
    void OnTouch(const BallControlEvent& e) {
        if (!m_player || e.playerId != m_player->GetPlayerId()) return;
        Ai::PlayerAction* action = m_player->GetCurrentAction();
        if (!action || !action->IsA(Ai::CLASS_PACONTROL)) return;
        ++m_struck;
        m_withoutEvent += static_cast<Ai::PaControl*>(action)->IsStruckWithoutEvent() ? 1 : 0;
    }
    void SetUp() override {
        PossessorInMatch::SetUp();
        EventManager::ms_instance.Connect(this, &AnimatedPossessor::OnTouch);
    }
    void TearDown() override {
        EventManager::ms_instance.Disconnect(this, &AnimatedPossessor::OnTouch);
        PossessorInMatch::TearDown();
    }
    int m_struck = 0;
    int m_withoutEvent = 0;
};

// A computer possessor alone runs 20 m with the ball: every touch is a
// control event struck on its motion's strike frame with the ball at his
// feet, the ball stops where the touch sends it, and he stays on the ball
// (never further from it than one touch sends it).
TEST_F(AnimatedPossessor, AComputerPossessorRunsTwentyMetresWithTheBall) {
    Start(nullptr, -10.0f);
    const Vector3 start = BallPosition();
    const float frame = m_match->GetSecondsPerFrame();
    float gap = 0.0f;
    int32_t frames = 0;
    for (; frames < int32_t(15.0f / frame) && Ground(BallPosition() - start) < 20.0f; ++frames) {
        Run(1);
        gap = std::fmax(gap, Ground(BallPosition() - m_player->GetPosition()));
        ASSERT_EQ(m_player->GetCurrentRoleId(), Ai::CLASS_PRPOSSESSOR) << "frame " << frames;
    }
    EXPECT_GE(Ground(BallPosition() - start), 20.0f) << "after " << frames << " frames";
    EXPECT_GE(m_struck, 3);
    EXPECT_EQ(m_withoutEvent, 0);
    EXPECT_LT(m_touchedFrom, kAtTheFeet);
    EXPECT_LT(m_overrun, kOverrun);
    EXPECT_LT(gap, kLongestTouch);
}

}  // namespace
