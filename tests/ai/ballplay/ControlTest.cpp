// The first touch: the touch chosen from stick and sprint, the event's codes,
// the frame-whole flight times, the chain angles, and the immediate touch in
// a match.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/ballplay/PaControl.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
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
    }
    void TearDown() override {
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
