// The first touch: the touch chosen from stick and sprint, the event's codes,
// the frame-whole flight times, the chain angles, and the immediate touch in
// a match.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/ballplay/PaControl.h"
#include "ai/ballplay/TouchError.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ball/BallLaunch.h"
#include "core/EventManager.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::ControlTouch;

TEST(BallControl, TouchFromSprintAndStrength) {
    struct Case {
        bool sprint;
        float strength;
        int32_t kind;
        float touchStrength;
    };
    const Case cases[] = {
        {false, 0.0f, Ai::kTouchStop, 0.0f},
        {false, -0.5f, Ai::kTouchStop, 0.0f},
        {false, 1e-6f, Ai::kTouchSoft, 0.585f},
        {false, 3.0f, Ai::kTouchSoft, 0.585f},
        // A sprint touch needs more than 1e-5 to be a push.
        {true, 0.0f, Ai::kTouchStop, 0.0f},
        {true, 1e-5f, Ai::kTouchStop, 0.0f},
        {true, 2e-5f, Ai::kTouchPush, 1.0f},
        {true, 0.65f, Ai::kTouchPush, 1.0f},
    };
    for (const Case& c : cases) {
        const ControlTouch touch = Ai::ChooseControlTouch(c.sprint, c.strength);
        EXPECT_EQ(touch.kind, c.kind) << c.sprint << " " << c.strength;
        EXPECT_FLOAT_EQ(touch.strength, c.touchStrength) << c.sprint << " " << c.strength;
    }
}

TEST(BallControl, EventBodyPartAndTouchCode) {
    const float h = 1.778f;
    const float chestTop = 0.9f * h;
    struct Case {
        bool forced, repeated, mark;
        int32_t contactKind;
        float ball;
        int32_t part;
    };
    const Case cases[] = {
        {false, false, false, 4, 0.5f * h, 0},
        {false, false, false, 4, std::nextafter(0.5f * h, 2.0f), 1},
        {false, false, false, 4, chestTop, 1},
        {false, false, false, 4, std::nextafter(chestTop, 3.0f), 2},
        // Only an air contact reads the height.
        {false, false, false, 66, 2.5f, 0},
        {false, false, false, 2, 2.5f, 0},
        {true, true, false, 4, 2.5f, 5},
        {false, true, false, 4, 2.5f, 4},
        {false, true, true, 66, 0.1f, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ai::ControlBodyPart(c.forced, c.repeated, c.mark, c.contactKind, c.ball, h), c.part)
            << c.contactKind << " at " << c.ball;
    const int32_t codes[][2] = {{Ai::kTouchStop, 1}, {Ai::kTouchDribble, 0}, {Ai::kTouchSoft, 2}, {Ai::kTouchPush, 3}};
    for (const auto& c : codes) EXPECT_EQ(Ai::ControlTouchCode(c[0]), c[1]) << c[0];
}

TEST(BallControl, FlightTimesAreWholeFramesPlusAMicrosecond) {
    const float cases[][3] = {
        // seconds, frames per second, whole frames
        {0.5f, 60.0f, 30.0f}, {0.508f, 60.0f, 30.0f}, {0.509f, 60.0f, 31.0f},
        {1.2f, 50.0f, 60.0f}, {0.0f, 60.0f, 0.0f},    {0.33f, 30.0f, 10.0f},
    };
    for (const auto& c : cases) {
        const float snapped = Ai::SnapFlightTime(c[0], c[1]);
        EXPECT_NEAR(snapped, c[2] / c[1] + 1e-6f, 1e-7f) << c[0] << " at " << c[1];
        EXPECT_GT(snapped, c[2] / c[1]) << c[0];
    }
}

TEST(BallControl, ChainAnglesForPassesAndKnockAheads) {
    const Vector3 toBall(1.0f, 0.0f, 0.0f, 0.0f);
    struct Case {
        bool knockAhead;
        float degrees;
        bool chains;
    };
    const Case cases[] = {
        {false, 0.0f, true}, {false, 149.0f, true}, {false, 150.0f, false}, {false, 180.0f, false},
        {true, 99.0f, true}, {true, 100.0f, false}, {true, 149.0f, false},
    };
    for (const Case& c : cases)
        for (float side : {1.0f, -1.0f}) {
            const float a = c.degrees * 0.01745329f;
            const Vector3 request(std::cos(a), 0.0f, side * std::sin(a), 0.0f);
            EXPECT_EQ(Ai::ChainAngleAllows(c.knockAhead, toBall, request), c.chains)
                << (c.knockAhead ? "knock-ahead " : "pass ") << c.degrees << " side " << side;
        }
}

TEST(BallControl, TechniqueLevelsAtTheirBounds) {
    const int32_t cases[][3] = {
        // dribbling, ball control, level: q = 0.1 d + 0.9 c in hundredths
        {20, 20, 0}, {30, 20, 1}, {35, 35, 1}, {45, 35, 2}, {65, 65, 2},
        {75, 65, 3}, {85, 85, 3}, {95, 85, 4}, {0, 100, 4}, {100, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Ai::TouchTechniqueLevel(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

TEST(BallControl, PressureAndRoomTurn) {
    const Vector3 ball(0.0f, 0.0f, 0.0f, 1.0f), target(4.0f, 0.0f, 0.0f, 1.0f);
    auto at = [](float degrees, float distance) {
        // Round the midpoint (2, 0), measured from the touch line's way.
        const float a = degrees * 0.01745329f;
        return Vector3(2.0f - distance * std::cos(a), 0.0f, distance * std::sin(a), 1.0f);
    };
    struct Case {
        std::vector<Vector3> opponents;
        float score;
    };
    const Case cases[] = {
        {{}, 0.0f},
        {{at(90.0f, 1.0f)}, 0.02f},
        {{at(130.0f, 1.0f)}, 0.08f},
        {{at(170.0f, 2.0f)}, 0.22f},
        {{at(170.0f, 3.5f)}, 0.0f},
        {{at(170.0f, 2.0f), at(0.0f, 1.0f)}, 0.24f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Ai::TouchPressureScore(ball, target, c.opponents.data(), int32_t(c.opponents.size()), 3.0f),
                    c.score, 1e-5f)
            << c.opponents.size();
    const float turns[][2] = {{1.0f, 0.0f},    {0.9914f, 0.0f}, {0.99f, 15.0f}, {0.7071f, 15.0f},
                              {0.5f, 30.0f},   {0.0f, 30.0f},   {-0.1f, 45.0f}, {-0.5f, 45.0f},
                              {-0.6f, 180.0f}, {-1.0f, 180.0f}};
    for (const auto& t : turns) EXPECT_NEAR(Ai::TouchRoomTurn(t[0]), t[1] * 0.01745329f, 1e-5f) << t[0];
}

class ControlInMatch : public testing::Test {
protected:
    void SetUp() override {
        m_match.StartMatchWithoutState();
        m_game = &m_match.GameRef();
        m_player = m_game->GetTeam(0)->GetPlayer(9);
        m_player->RequestMotion(0, 0);
        m_match.Run(1);
        m_player->SetPosition(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
        m_player->SetOrientation(Vector3(1.0f, 0.0f, 0.0f, 0.0f));
        EventManager::ms_instance.Connect(this, &ControlInMatch::OnControl);
        // The touches here are clean unless a test says otherwise: the
        // kick-off's players stand round the centre spot, close enough to
        // press.
        m_savedTouchError = Ai::GetTouchErrorTuning();
        Ai::TouchErrorTuning clean = m_savedTouchError;
        for (float& chance : clean.chance) chance = 0.0f;
        Ai::SetTouchErrorTuning(clean);
    }
    void TearDown() override {
        Ai::SetTouchErrorTuning(m_savedTouchError);
        EventManager::ms_instance.Disconnect(this, &ControlInMatch::OnControl);
        if (m_pad) {
            m_player->DetachController();
            delete m_pad;
        }
    }
    void OnControl(const BallControlEvent& e) { m_events.push_back(e); }
    Ai::Controller& Pad() {
        if (!m_pad) {
            m_pad = new Ai::Controller(0);
            m_player->AttachController(m_pad);
        }
        return *m_pad;
    }

    test::MatchHarness m_match;
    Ai::Game* m_game = nullptr;
    Ai::Player* m_player = nullptr;
    Ai::Controller* m_pad = nullptr;
    std::vector<BallControlEvent> m_events;
    Ai::TouchErrorTuning m_savedTouchError;
};

TEST_F(ControlInMatch, StickReadsAsFullOrStop) {
    const float sticks[][2] = {{0.0f, 0.0f}, {0.01f, 0.0f}, {0.0f, -0.3f}, {0.6f, 0.8f}};
    for (const auto& s : sticks) {
        Pad().m_adjustedLeft[0] = s[0];
        Pad().m_adjustedLeft[1] = s[1];
        Ai::PaControl control(m_player);
        control.ReadTouchInput();
        const bool pushed = s[0] != 0.0f || s[1] != 0.0f;
        EXPECT_FLOAT_EQ(control.GetInputStrength(), pushed ? 1.0f : 0.0f) << s[0] << "," << s[1];
        // A requested touch takes its kind from the stick: soft for any
        // push without sprint, a stop for none.
        Ai::PaControl configured(m_player);
        configured.Configure(true, false, 1, 2);
        EXPECT_EQ(configured.GetTouchKind(), pushed ? Ai::kTouchSoft : Ai::kTouchStop) << s[0] << "," << s[1];
    }
}

TEST_F(ControlInMatch, ImmediateTouchLaunchesOnEntryAndEndsNextUpdate) {
    Ai::Ball& ball = m_game->GetBall();
    ball.PlaceAt(Vector3(0.3f, 0.108f, 0.0f, 1.0f));
    auto* control = new Ai::PaControl(m_player);
    control->SetTouch(Vector3(1.0f, 0.0f, 0.0f, 0.0f), true, 1.0f);
    control->SetLaunch(Vector3(6.0f, 0.0f, 0.0f, 1.0f), 1.2f);
    control->Configure(true, false, 1, 2);
    control->Start();
    ASSERT_EQ(m_player->GetCurrentAction(), control);
    EXPECT_EQ(ball.GetPossessionState(), Ai::Ball::kLoose);
    const BallVec v = ball.GetPhysics().GetVelocity();
    EXPECT_GT(v.x, 1.0f);
    EXPECT_FLOAT_EQ(control->GetFlightTime(), Ai::SnapFlightTime(1.2f, 60.0f));
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].playerId, m_player->GetPlayerId());
    EXPECT_EQ(m_events[0].controlType, 0);
    EXPECT_EQ(m_events[0].touchCode, 3);
    m_match.Run(1);
    EXPECT_NE(m_player->GetCurrentAction(), static_cast<Ai::PlayerAction*>(control));
    EXPECT_EQ(m_player->GetLastActionId(), Ai::CLASS_PACONTROL);
}

}  // namespace

namespace {

TEST_F(ControlInMatch, TouchAtTheFeetSendsTheBallOnAndReports) {
    struct Case {
        bool sprint;
        float strength;
        int32_t touchCode;
    };
    const Case cases[] = {{false, 0.5f, 2}, {false, 0.0f, 1}, {true, 1.0f, 3}};
    Ai::Ball& ball = m_game->GetBall();
    m_player->AcquireBallUserContext();
    for (const Case& c : cases) {
        m_events.clear();
        m_player->SetPosition(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
        ball.PlaceAt(Vector3(0.4f, 0.108f, 0.0f, 1.0f));
        auto* control = new Ai::PaControl(m_player);
        control->AddReference();
        control->SetTouch(Vector3(0.0f, 0.0f, 1.0f, 0.0f), c.sprint, c.strength);
        control->Configure(true, false, 2, 1);
        control->Start();
        for (int32_t frames = 0; m_player->GetCurrentAction() == control && frames < 60; ++frames) m_match.Run(1);
        EXPECT_NE(m_player->GetCurrentAction(), static_cast<Ai::PlayerAction*>(control)) << c.touchCode;
        ASSERT_EQ(m_events.size(), 1u) << c.touchCode;
        EXPECT_EQ(m_events[0].touchCode, c.touchCode);
        EXPECT_EQ(m_events[0].controlType, 0);
        EXPECT_EQ(control->GetTouchCount(), 1);
        // Sent on along the touch, a whole number of frames away.
        EXPECT_GT(ball.GetPhysics().GetVelocity().z, 0.5f) << c.touchCode;
        EXPECT_GT(control->GetLaunchTarget().z, 0.5f) << c.touchCode;
        const float frames = (control->GetFlightTime() - 1e-6f) * 60.0f;
        EXPECT_NEAR(frames, std::round(frames), 1e-3f) << c.touchCode;
        control->ReleaseReference();
    }
    m_player->ReleaseBallUserContext();
}

}  // namespace

namespace {

TEST_F(ControlInMatch, TouchWithoutContactMotionEndsAtOnceAndLeavesTheBall) {
    Ai::Ball& ball = m_game->GetBall();
    ball.PlaceAt(Vector3(30.0f, 0.108f, 20.0f, 1.0f));
    auto* control = new Ai::PaControl(m_player);
    control->AddReference();
    control->Configure(true, false, 1, 1);
    ASSERT_FALSE(control->IsContactMotionPending());
    control->Start();
    m_match.Run(1);
    EXPECT_NE(m_player->GetCurrentAction(), static_cast<Ai::PlayerAction*>(control));
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(control->GetTouchCount(), 0);
    const BallVec at = ball.GetPhysics().GetPosition();
    EXPECT_NEAR(at.x, 30.0f, 1e-4f);
    EXPECT_NEAR(at.z, 20.0f, 1e-4f);
    control->ReleaseReference();
}

// A control made by the loser of an air duel contests the winner's ball;
// normal play then only restarts the reception.
TEST_F(ControlInMatch, AControlAgainstTheAirDuelsWinnerIsContested) {
    Ai::BallPlayServices& play = Ai::GameServices::BallPlay();
    Ai::PaControl control(m_player);
    EXPECT_FALSE(play.IsContestedControl(&control));
    control.GetReceptionHints().handedHeight = 1.4f;
    EXPECT_TRUE(play.IsContestedControl(&control));
    EXPECT_FALSE(play.IsContestedControl(nullptr));
}

}  // namespace

namespace {

// How often a first touch gets away, and where the ball goes then.
TEST(BallControl, TouchErrorByPacePressureAndLevel) {
    Ai::TouchErrorTuning t;
    t.chance[0] = 0.5f, t.chance[1] = 0.3f, t.chance[2] = 0.2f, t.chance[3] = 0.1f;
    t.paceEasy = 5.0f, t.paceHard = 15.0f, t.pressureNear = 3.0f, t.pressureClose = 1.0f, t.paceShare = 0.5f;
    struct Case {
        int32_t level;
        float pace, opponent, chance;
    };
    const Case cases[] = {
        {0, 4.0f, 9e20f, 0.0f},     // slow, nobody near: never
        {0, 15.0f, 9e20f, 0.25f},   // fast, nobody near: half the level's
        {0, 4.0f, 0.5f, 0.25f},     // slow, an opponent at his shoulder
        {0, 20.0f, 1.0f, 0.5f},     // both at their worst
        {3, 20.0f, 1.0f, 0.1f},     // the best touch
        {2, 10.0f, 2.0f, 0.1f},     // half and half
        {1, 10.0f, 3.0f, 0.075f},   // the opponent just out of reach
        {7, 15.0f, 9e20f, 0.05f},   // a level past the table is the best
        {-1, 15.0f, 9e20f, 0.25f},  // and one below it the worst
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Ai::TouchErrorChance(t, c.level, c.pace, c.opponent), c.chance, 1e-6f)
            << c.level << " " << c.pace << " " << c.opponent;

    // With the pace weighed a quarter, a fast ball with nobody near gets
    // away a third as often as a slow one with an opponent at his shoulder.
    t.paceShare = 0.25f;
    EXPECT_NEAR(Ai::TouchErrorChance(t, 0, 15.0f, 9e20f), 0.125f, 1e-6f);
    EXPECT_NEAR(Ai::TouchErrorChance(t, 0, 4.0f, 0.5f), 0.375f, 1e-6f);

    // The ball comes in along -x; he touches it along +z; the pressing
    // opponent, when there is one, stands on its +x side.
    t.pokedShare = 0.6f, t.runPastShare = 0.5f, t.turnMax = 40.0f, t.speedKept = 0.5f, t.speedLeast = 3.0f;
    const Vector3 touch(0.0f, 0.0f, 1.0f, 0.0f), travel(-12.0f, 0.0f, 0.0f, 0.0f);
    const Vector3 nobody(0.0f, 0.0f, 0.0f, 0.0f), pressed(-0.6f, 0.0f, -0.8f, 0.0f);
    struct Way {
        float pace;
        const Vector3* opponent;
        float lineDraw, turnDraw;
        float x, z, speed;
    };
    const float s40 = std::sin(40.0f * 0.01745329f), c40 = std::cos(40.0f * 0.01745329f);
    const Way ways[] = {
        {12.0f, &nobody, 0.2f, 0.5f, -1.0f, 0.0f, 6.0f},   // runs on past him at half its pace
        {12.0f, &nobody, 0.7f, 0.5f, 0.0f, 1.0f, 6.0f},    // off along his touch
        {12.0f, &nobody, 0.7f, 1.0f, -s40, c40, 6.0f},     // turned the most one way
        {12.0f, &nobody, 0.2f, 0.0f, -c40, s40, 6.0f},     // and the other
        {4.0f, &nobody, 0.2f, 0.5f, -1.0f, 0.0f, 3.0f},    // a slow ball leaves at the least pace
        {12.0f, &pressed, 0.5f, 0.5f, -0.6f, -0.8f, 6.0f}, // poked away from the opponent
        {12.0f, &pressed, 0.7f, 0.5f, -1.0f, 0.0f, 6.0f},  // past the poke: the rest shared as before
        {12.0f, &pressed, 0.9f, 0.5f, 0.0f, 1.0f, 6.0f},
    };
    for (const Way& w : ways) {
        const Ai::AstrayTouch a = Ai::PlanAstrayTouch(t, touch, travel, w.pace, *w.opponent, w.lineDraw, w.turnDraw);
        EXPECT_NEAR(a.direction.x, w.x, 1e-4f) << w.pace << " " << w.lineDraw << " " << w.turnDraw;
        EXPECT_NEAR(a.direction.z, w.z, 1e-4f) << w.pace << " " << w.lineDraw << " " << w.turnDraw;
        EXPECT_NEAR(a.speed, w.speed, 1e-4f) << w.pace;
    }
}

// A fast ball met with an opponent at his shoulder: with a touch that
// always gets away it runs off him at half its pace, loose, and nobody
// holds it; with one that never does the same touch goes where he meant.
TEST_F(ControlInMatch, AFirstTouchOfAFastBallUnderPressureGetsAway) {
    const Ai::TouchErrorTuning saved = m_savedTouchError;
    Ai::Player* opponent = m_game->GetTeam(1)->GetPlayer(5);
    Ai::Ball& ball = m_game->GetBall();
    m_player->AcquireBallUserContext();
    for (const bool away : {true, false}) {
        Ai::TouchErrorTuning t = saved;
        for (float& chance : t.chance) chance = away ? 1.0f : 0.0f;
        t.pokedShare = 0.0f, t.runPastShare = 0.0f, t.turnMax = 0.0f, t.speedKept = 0.5f;
        Ai::SetTouchErrorTuning(t);
        m_player->SetPosition(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
        // At his shoulder, on the side away from the touch.
        opponent->SetPosition(Vector3(0.6f, 0.0f, -0.9f, 1.0f));
        ball.PlaceAt(Vector3(0.4f, 0.108f, 0.0f, 1.0f));
        ball.GetLastTouchers().Clear();
        BallLaunch pass;
        pass.SetupGroundPass(ball.GetPhysics(), BallVec(-16.0f, 0.0f, 0.0f, 1.0f), 1.0f, BallVec(), 0);
        ball.Kick(nullptr, pass);
        const float pace = std::fabs(ball.GetPhysics().GetVelocity().x);
        ASSERT_GT(pace, 10.0f);
        auto* control = new Ai::PaControl(m_player);
        control->AddReference();
        control->SetTouch(Vector3(0.0f, 0.0f, 1.0f, 0.0f), false, 0.5f);
        control->SetLaunch(Vector3(0.0f, 0.0f, 0.5f, 1.0f), 0.3f);
        control->Configure(true, false, 1, 2);
        control->Start();
        EXPECT_EQ(ball.GetPossessionState(), Ai::Ball::kLoose) << away;
        // Gone astray, nobody is left with it, the toucher neither.
        if (away) {
            EXPECT_EQ(ball.GetSecondHolder(), nullptr);
        }
        EXPECT_EQ(control->GetTouchCount(), 1) << away;
        m_match.Run(12);
        const BallVec at = ball.GetPhysics().GetPosition();
        if (away) {
            // A fifth of a second on at about half the pass's pace, off
            // along his touch: a couple of metres, where the touch he meant
            // sets it half a metre ahead of him.
            EXPECT_GT(at.z, 0.05f * pace) << at.x << "," << at.z;
        } else {
            EXPECT_GT(at.z, 0.1f) << at.x << "," << at.z;
            EXPECT_LT(at.z, 0.6f) << at.x << "," << at.z;
        }
        control->ReleaseReference();
    }
    m_player->ReleaseBallUserContext();
}

}  // namespace
