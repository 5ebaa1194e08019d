/*
 * Checks the request records behind a ball user's actions: their default and constructed values,
 * how a receiver request is cleared and a previous one brought back, and how a timing fraction
 * follows from a reception's three times. The first tests work on bare records. The last one
 * starts a match, because the ground question and the timing also read the live ball state, the
 * ReceiverCore instance and the AI clock.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ai/ballplay/BallUseRequest.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/framework/AiClock.h"
#include "tests/common/MatchHarness.h"

namespace {

TEST(BallUseRequest, DefaultsAndConstructors) {
    const Ai::BallUseRequest plain;
    EXPECT_EQ(plain.m_classId, 0);
    EXPECT_EQ(plain.m_aimPoint.x, -9e20f);
    EXPECT_EQ(plain.m_aimPoint.w, 1.0f);
    const Ai::BallUseRequest pass(124, Vector3(3.0f, 0.0f, 4.0f, 1.0f), 0.5f);
    EXPECT_EQ(pass.m_classId, 124);
    EXPECT_EQ(pass.m_power, 0.5f);
    const Ai::BallUseRequest run(Vector3(1.0f, 0.0f, 0.0f, 0.0f), 0.8f, true);
    EXPECT_EQ(run.m_sprint, 1);
    EXPECT_EQ(run.m_classId, 0);
    Ai::BallUseRequest copy;
    copy.Assign(pass);
    EXPECT_EQ(copy.m_target.z, 4.0f);
    // Freed through the main heap by its deleting destructor.
    Ai::BallUseRequest* made = new Ai::ReceiverRequest;
    delete made;
}

TEST(ReceiverRequest, ClearAndReinstate) {
    Ai::ReceiverRequest request;
    EXPECT_EQ(request.m_timingFraction, -9e20f);
    EXPECT_EQ(request.m_signed[0], -1);
    EXPECT_EQ(request.m_oneTwoReceiver, 0);
    request.m_taken = 1;
    request.m_classId = 129;
    request.Clear();
    EXPECT_EQ(request.m_classId, 0);
    EXPECT_EQ(request.m_taken, 0);
    // Clear does not restore the constructed state here: a fresh request holds 0, a cleared one
    // -1.
    EXPECT_EQ(request.m_oneTwoReceiver, -1);

    Ai::ReceiverRequestPair pair;
    pair.previous = &pair.records[1];
    pair.previous->m_taken = 1;
    pair.previous->m_attempts = 3;
    pair.previous->m_signed[1] = 4;
    // Only previous was set by hand, so Reinstate makes that same record current and resets its
    // marks: taken 1 to 0, attempts 3 to 0, m_signed[1] 4 to -1.
    pair.Reinstate();
    ASSERT_EQ(pair.current, &pair.records[1]);
    EXPECT_EQ(pair.previous, nullptr);
    EXPECT_EQ(pair.current->m_taken, 0);
    EXPECT_EQ(pair.current->m_attempts, 0);
    EXPECT_EQ(pair.current->m_signed[1], -1);
    EXPECT_EQ(pair.current->m_active, 1);
    // With a current request only its taken mark goes.
    pair.current->m_taken = 1;
    pair.current->m_attempts = 2;
    pair.Reinstate();
    EXPECT_EQ(pair.current->m_taken, 0);
    // The attempts keep their 2, which tells this path from the one above that resets them.
    EXPECT_EQ(pair.current->m_attempts, 2);
}

TEST(ReceiverRequest, TimingFractionAcrossTheWindow) {
    struct Case {
        float now, a, b, c, fraction;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 2.0f, 3.0f, 0.0f},  // before the window
        {1.5f, 1.0f, 2.0f, 3.0f, 0.5f},  // half-way from A to B
        {2.0f, 1.0f, 2.0f, 3.0f, 0.0f},  // at B it starts again
        {2.5f, 1.0f, 2.0f, 3.0f, 0.5f},
        {3.0f, 1.0f, 2.0f, 3.0f, 1.0f},  // from C on
        {9.0f, 1.0f, 2.0f, 3.0f, 1.0f},
        // Collapsed parts: 0 before their end, 1 at it, never NaN.
        {0.5f, 1.0f, 1.0f, 3.0f, 0.0f},
        {1.0f, 1.0f, 1.0f, 3.0f, 0.0f},  // at B = A: the second part's start
        {0.5f, 2.0f, 2.0f, 2.0f, 0.0f},
        {2.0f, 2.0f, 2.0f, 2.0f, 1.0f},
        {2.5f, 1.0f, 2.0f, 2.0f, 1.0f},
        // The unset window of a reception not yet planned.
        {4.0f, -1.0f, -1.0f, -1.0f, 1.0f},
    };
    // Inside a part the fraction is the time since its start over its length: 2.5 in 1, 2, 3 is
    // (2.5 - 2) / (3 - 2) = 0.5.
    for (const Case& c : cases) {
        const float f = Ai::ReceiverRequest::TimingFraction(c.now, c.a, c.b, c.c);
        // A collapsed part has length zero, so a plain division could give 0 / 0; this check names
        // that cause apart from a merely wrong value.
        EXPECT_FALSE(std::isnan(f));
        EXPECT_FLOAT_EQ(f, c.fraction) << c.now << " in " << c.a << ", " << c.b << ", " << c.c;
    }
}

TEST(ReceiverRequest, GroundRequestsAndTheirTiming) {
    test::MatchHarness match;
    match.StartMatch();
    Ai::Ball& ball = match.GameRef().GetBall();
    Ai::ReceiverCore* core = Ai::ReceiverCore::m_pInstance;
    ASSERT_NE(core, nullptr);
    core->SetActive(true);
    core->SetReception(Ai::ReceiverCore::kAirReception, 0.0f, 1.0f, 2.0f);
    // Rolling: a ground request whatever the reception.
    ball.GetPhysics().m_state = kBallRolling;
    EXPECT_TRUE(Ai::ReceiverRequest::CalculateIsGroundRequest());
    // In the air during an air reception: not one.
    ball.GetPhysics().m_state = kBallFlying;
    EXPECT_FALSE(Ai::ReceiverRequest::CalculateIsGroundRequest());
    // The ball is still flying, so the kind of reception alone turns the answer.
    core->SetReception(Ai::ReceiverCore::kUndecided, 0.0f, 1.0f, 2.0f);
    EXPECT_TRUE(Ai::ReceiverRequest::CalculateIsGroundRequest());

    Ai::ReceiverRequest request;
    request.m_ground = 1;
    request.CalculateTiming();
    // A ground request gets no timing, so the fraction keeps its default.
    EXPECT_EQ(request.m_timingFraction, -9e20f);
    request.m_ground = 0;
    const float now = Ai::GetAiTime();
    // No frames run before the calculation, so now is 1 into a first part of length 2: 1 / 2 =
    // 0.5.
    core->SetReception(Ai::ReceiverCore::kAirReception, now - 1.0f, now + 1.0f, now + 2.0f);
    request.CalculateTiming();
    EXPECT_FLOAT_EQ(request.m_timingFraction, 0.5f);
    ball.GetPhysics().m_state = kBallAtRest;
}

}  // namespace
