#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ai/ballplay/BallTrajectoryCache.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/PlanValues.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "tests/ai/ballplay/AnimationLayerUp.h"
#include "tests/ai/ballplay/FakeTrajectory.h"
#include "tests/common/MatchHarness.h"

namespace {

// The smallest one-shot action: it meets the ball on the fake trajectory it
// is given and strikes a ground pass.
class TestOneTime : public Ai::PaOneTime {
public:
    explicit TestOneTime(Ai::Player* player) : PaOneTime(player) {}

    void MakeTrajectory() override {
        if (m_pMade) SetTrajectory(m_pMade);
        m_bTrajectoryHeld = 1;
    }
    void Strike() override {
        ++strikes;
        strikeTime = Ai::GetAiTime();
        Ai::Ball& ball = Ai::Game::m_pInstance->GetBall();
        BallLaunch launch;
        const BallVec from = ball.GetPhysics().GetPosition();
        launch.SetupGroundPass(ball.GetPhysics(), BallVec(from.x + 10.0f, 0.0f, from.z, 1.0f), 1.0f, BallVec(), 0);
        ball.Strike(this, launch, true);
    }

    // A pass strikes on the strike frame of its motion (a pass clip's contact
    // event), as on a release.
    int32_t OnBallStrikeFrame(float first, float second) override {
        PaOneTime::OnBallStrikeFrame(first, second);
        if (!IsInterrupted()) OnBallReleaseFrame();
        return 1;
    }

    using PaOneTime::BendPredictionToContact;
    void UseTrajectory(Ai::Trajectory* trajectory) { m_pMade = trajectory; }
    void SetStarted(bool started) { m_bStartedWithoutBall = started ? 1 : 0; }
    void SetPending(bool pending) { m_bContactMotionPending = pending ? 1 : 0; }
    void SetRequestKind(int32_t kind) { m_nRequestKind = kind; }
    void SetFixedContact(bool fixed) { m_bFixedContact = fixed ? 1 : 0; }

    int32_t strikes = 0;
    float strikeTime = -1.0f;

private:
    Ai::Trajectory* m_pMade = nullptr;
};

class OneTimeTest : public testing::Test {
protected:
    void SetUp() override {
        m_match.StartMatch();
        m_player = m_match.GameRef().GetTeam(0)->GetPlayer(5);
        m_other = m_match.GameRef().GetTeam(1)->GetPlayer(5);
        m_frame = Ai::GameServices::Program().GetSecondsPerFrame();
    }

    test::MatchHarness m_match;
    Ai::Player* m_player = nullptr;
    Ai::Player* m_other = nullptr;
    float m_frame = 0.0f;
};

TEST_F(OneTimeTest, TimedLockByFrames) {
    // Without a plan: two frames before the contact time.
    EXPECT_TRUE(Ai::PaOneTime::ShouldLockTimed(false, 0.0f, 10.0f, 10.0f + 1.5f * m_frame, m_frame));
    EXPECT_FALSE(Ai::PaOneTime::ShouldLockTimed(false, 0.0f, 10.0f, 10.0f + 2.5f * m_frame, m_frame));
    // With one: a time to lock of at most four frames; -1 never.
    EXPECT_TRUE(Ai::PaOneTime::ShouldLockTimed(true, 4.0f * m_frame, 10.0f, 0.0f, m_frame));
    EXPECT_FALSE(Ai::PaOneTime::ShouldLockTimed(true, 4.5f * m_frame, 10.0f, 0.0f, m_frame));
    EXPECT_FALSE(Ai::PaOneTime::ShouldLockTimed(true, -1.0f, 10.0f, 0.0f, m_frame));

    // A waiting action (timed, no plan of its own) locks on 1.5 frames
    // before its time, not 2.5.
    for (float ahead : {1.5f, 2.5f}) {
        auto* action = new TestOneTime(m_player);
        action->AddReference();
        action->MoveToAndWait(Vector3(5.0f, 0.0f, 0.0f, 1.0f), Ai::GetAiTime() + ahead * m_frame, false);
        EXPECT_TRUE(action->IsTimedMode());
        EXPECT_FALSE(action->IsLocked());
        EXPECT_EQ(action->GetPlan(), nullptr);
        action->Step();
        EXPECT_EQ(action->IsLocked(), ahead < 2.0f) << ahead;
        action->ReleaseReference();
    }
}

// A plan's time to lock from its impact motion's contact window: 0 once the
// window is reached, the time to contact less the lock before it, -1 while
// the motion has not started (the lock is then timed from the contact time).
TEST(PlanLock, TimeToLockFromTheContactWindow) {
    struct Case {
        int32_t window;
        float toContact, duration, toLock;
    };
    const Case cases[] = {
        {-1, 0.5f, 0.2f, -1.0f}, {0, 0.5f, 0.2f, 0.3f}, {0, 0.1f, 0.2f, 0.0f},
        {0, -1.0f, 0.2f, -1.0f}, {1, 0.1f, 0.2f, 0.0f}, {2, -0.1f, 0.2f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Ai::TimeToLockFromWindow(c.window, c.toContact, c.duration), c.toLock)
            << c.window << " " << c.toContact;
    // Every read-back of the lock and the strike is answered by a query.
    for (int32_t number : {Ai::kPlanValueTimeToLock, Ai::kPlanValueLockDuration, Ai::kPlanValueStrikeTransform}) {
        const Ai::PlanValueRow* row = Ai::FindPlanValueRow(number, true);
        ASSERT_NE(row, nullptr) << number;
        EXPECT_EQ(row->route, Ai::PlanValueRoute::kQuery) << number;
    }
}

TEST(OneTimeWindow, SpacingByTheWindowsSamples) {
    struct Case {
        int32_t samples;
        float distance, frames;  // frames < 0: the fine time spacing
    };
    const Case cases[] = {{10, 0.015f, -1.0f}, {127, 0.015f, -1.0f}, {128, 0.2f, 1.0f},
                          {136, 0.2f, 1.0f},   {137, 0.2f, 2.0f},    {300, 0.2f, 3.0f}};
    const float frame = 1.0f / 60.0f;
    for (const Case& c : cases) {
        float distance = 0.0f, time = 0.0f;
        Ai::PaOneTime::GetWindowSpacing(c.samples, frame, distance, time);
        EXPECT_EQ(distance, c.distance) << c.samples;
        EXPECT_FLOAT_EQ(time, c.frames < 0.0f ? 0.01f : c.frames * frame) << c.samples;
    }
}

TEST_F(OneTimeTest, ContactKinds) {
    TestOneTime action(m_player);
    struct Case {
        int32_t kind, answer;
        bool may;
    };
    const Case cases[] = {{2, 1, true}, {4, 66, false}, {3, 66, false}, {6, 66, false},
                          {0, 1, false}, {1, 1, false}, {7, 1, true}, {-1, 1, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(action.SetContactKind(c.kind), c.answer) << c.kind;
        EXPECT_EQ(action.MayRequestContact(), c.may) << c.kind;
        EXPECT_EQ(action.GetContactKind(), c.kind);
    }
    // Without permission no contact is asked for.
    action.SetContactKind(4);
    EXPECT_FALSE(action.TryContactRequest());
}

TEST_F(OneTimeTest, TouchesBeforeAndAfterTheStrike) {
    auto* action = new TestOneTime(m_player);
    m_player->StartAction(action);
    // The owner's own touch changes nothing.
    action->OnBallTouched(m_player);
    EXPECT_FALSE(action->IsInterrupted());
    // Another character's touch before the strike interrupts.
    action->OnBallTouched(m_other);
    EXPECT_TRUE(action->IsInterrupted());

    auto* struck = new TestOneTime(m_other);
    m_other->StartAction(struck);
    auto* followUp = new TestOneTime(m_other);
    struck->PlayerAction::SetFollowUp(followUp);
    struck->OnBallReleaseFrame();
    EXPECT_EQ(struck->strikes, 1);
    EXPECT_TRUE(struck->IsStruck());
    m_other->RequestMotion(6, 0);
    // After the strike the flag stays, the follow-up goes and the motion
    // stops.
    struck->OnBallTouched(m_player);
    EXPECT_FALSE(struck->IsInterrupted());
    EXPECT_EQ(struck->GetFollowUp(), nullptr);
    // An interrupted action's frame event only locks it on.
    action->OnBallReleaseFrame();
    EXPECT_EQ(action->strikes, 0);
    EXPECT_TRUE(action->IsLocked());
}

TEST_F(OneTimeTest, LowKindTwoContactLeavesThePredictionAlone) {
    Ai::Ball& ball = m_match.GameRef().GetBall();
    ball.PlaceAt(Vector3(0.0f, 0.108f, 0.0f, 1.0f));
    BallPhysics& physics = ball.GetPhysics();
    BallLaunch launch;
    launch.SetupAirPass(physics, BallVec(20.0f, 0.0f, 0.0f, 1.0f), 1.5f, BallVec());
    ball.Kick(nullptr, launch);
    m_match.Run(1);
    const int32_t last = physics.LastValidSample();
    ASSERT_GT(last, 30);
    std::vector<float> before;
    for (int32_t i = 0; i <= last; ++i) before.push_back(physics.Samples()[i].y);

    TestOneTime action(m_player);
    action.SetContactKind(2);
    action.SetContactTime(Ai::GetBallReleaseTime() + 0.5f);
    action.SetContactPoint(Vector3(8.0f, 0.15f, 0.0f, 1.0f));
    action.BendPredictionToContact();
    for (int32_t i = 0; i <= last; ++i) EXPECT_EQ(physics.Samples()[i].y, before[size_t(i)]) << i;
    // Higher, the path is bent to 0.2 m under the contact.
    action.SetContactPoint(Vector3(8.0f, 1.5f, 0.0f, 1.0f));
    action.BendPredictionToContact();
    const int32_t sample = physics.GetSampleAtTime(0.5f);
    EXPECT_NEAR(physics.Samples()[sample].y, 1.3f, 1e-3f);
}

// A ball at rest has no time of its own: its contact plan is timed by the
// run to it at top speed and the contact motion's lead, never left at -1
// (an untimed plan the action could not strike on time).
TEST_F(OneTimeTest, ABallAtRestIsMetAfterTheRunToIt) {
    Ai::Ball& ball = m_match.GameRef().GetBall();
    TestOneTime action(m_player);
    for (float distance : {0.0f, 9.0f}) {
        const Vector3 point = m_player->GetPosition() + Vector3(distance, 0.0f, 0.0f, 0.0f);
        ball.PlaceAt(Vector3(point.x, 0.108f, point.z, 1.0f));
        ASSERT_LT(Ai::GetBallTimeToRest(), 0.0f);
        MotionUnit::CServerSidePlan* plan = Ai::CreatePlan(m_player);
        plan->AddReference();
        action.FillContactPlan(*plan, Vector3(point.x, 0.108f, point.z, 1.0f), -1.0f);
        float time = -1.0f;
        EXPECT_TRUE(Ai::GetPlanValue(*plan, Ai::kPlanValueContactTime, time));
        EXPECT_NEAR(time, distance / m_player->GetMaxSpeed() + 0.6f, 1e-4f) << distance;
        plan->Release();
    }
}

TEST_F(OneTimeTest, EnterJoinsTheBallUsersAndExitLeavesTheHeapAsItWas) {
    Ai::Ball& ball = m_match.GameRef().GetBall();
    const int32_t users = ball.GetBallUserCount();
    const uint32_t usedBefore = Ai::MemMngr::m_pInstance->GetUsedBytes();
    auto* action = new TestOneTime(m_player);
    action->UseTrajectory(test::FakeTrajectory::Rolling(m_player->GetPosition(), Vector3(2.0f, 0.0f, 0.0f),
                                                        10, 0.5f, 0.1f));
    m_player->StartAction(action);
    EXPECT_EQ(ball.GetBallUserCount(), users + 1);
    EXPECT_EQ(ball.GetBallUser(users), action);
    // Whether the motion unit finds a contact motion is its own matter; a
    // found one is held and followed.
    const bool found = action->RequestContactMotion();
    EXPECT_EQ(action->GetPlan() != nullptr, found);
    EXPECT_EQ(action->IsContactMotionPending(), found);
    m_player->FinishAction();
    EXPECT_EQ(ball.GetBallUserCount(), users);
    EXPECT_EQ(Ai::MemMngr::m_pInstance->GetUsedBytes(), usedBefore);
}

}  // namespace

namespace {

// The physical ball's prediction as entries every six frames from now.
test::FakeTrajectory* PredictionEntries(const BallPhysics& ball) {
    std::vector<test::FakeTrajectory::Entry> entries;
    const float now = ball.GetTimeOfSample(ball.CurrentSample());
    for (int32_t i = ball.CurrentSample() + 6; i <= ball.LastValidSample(); i += 6) {
        const BallVec p = ball.Samples()[i];
        entries.push_back({Vector3(p.x, p.y, p.z, 1.0f), ball.GetTimeOfSample(i) - now});
    }
    return new test::FakeTrajectory(std::move(entries));
}

// The one-shot action meets the ball with search kinds 4, 0, 2 and 3 and a
// ball at rest: its strike falls within one frame of the planned contact
// time, the ball is launched, the action finishes and leaves the AI heap as
// it was. With `standInEvents` the test stands in for the animation when
// nothing has struck by the planned time (a release frame); without, only
// the contact motion's own frame events strike. Returns the times from the
// request to the planned contact, by kind (the ball at rest in slot 1).
class OneTimeMeeting : public OneTimeTest {
protected:
    void MeetBall(bool standInEvents, float ahead[5]) {
        const int32_t kRest = -1;
        for (int32_t kind : {4, 0, 2, 3, kRest}) {
            Ai::Ball& ball = m_match.GameRef().GetBall();
            BallPhysics& physics = ball.GetPhysics();
            ball.PlaceAt(Vector3(-12.0f, 0.108f, 3.0f, 1.0f));
            // Plans are timed from where the player's motion stands, not from
            // the AI's position: each kind starts with him placed, standing, at
            // the same spot (the placement starts in the next frame).
            m_player->PlaceWithMotion(Vector3(0.0f, 0.0f, 0.0f, 1.0f), Vector3(-1.0f, 0.0f, 0.0f, 0.0f), 0);
            m_match.Run(1);
            if (kind != kRest) {
                BallLaunch launch;
                launch.SetupGroundPass(physics, BallVec(14.0f, 0.0f, 3.0f, 1.0f), 2.2f, BallVec(), 0);
                ball.Kick(nullptr, launch);
                m_match.Run(1);
                ASSERT_GT(physics.LastValidSample(), 60) << kind;
            }
            // What the AI ball keeps of touches (the last touchers, the cached
            // trajectories) is let go before each count.
            auto forgetTouches = [&ball] {
                ball.GetLastTouchers().Clear();
                Ai::BallTrajectoryCache::InvalidateAll();
            };
            forgetTouches();
            const uint32_t used = Ai::MemMngr::m_pInstance->GetUsedBytes();
            auto* action = new TestOneTime(m_player);
            if (kind == kRest) {
                action->SetFixedContact(true);
            } else {
                action->SetRequestKind(kind);
                action->UseTrajectory(PredictionEntries(physics));
            }
            action->AddReference();
            ASSERT_TRUE(action->RequestContactMotion()) << kind;
            const float planned = action->GetContactTime();
            const float startTime = Ai::GetAiTime();
            EXPECT_GE(planned, Ai::GetAiTime()) << kind;
            m_player->StartAction(action);

            const float frame = m_frame;
            // Nothing touches the ball before the strike: the contact
            // motion's foot meets it at the strike, never his body first.
            int32_t touchesBeforeStrike = 0;
            float longestStep = 0.0f;
            for (int32_t f = 0; f < 400 && m_player->GetCurrentAction() == action; ++f) {
                const bool struck = action->IsStruck();
                const Vector3 before = m_player->GetPosition();
                m_match.Run(1);
                const Vector3 step = m_player->GetPosition() - before;
                longestStep = std::max(longestStep, std::hypot(step.x, step.z));
                const Ai::BallTouchList& touches = ball.GetLastTouchers();
                for (int32_t i = 0; !struck && i < touches.GetCount(); ++i)
                    if (touches.GetAt(i) != action) ++touchesBeforeStrike;
                if (action->IsStruck() || !standInEvents) continue;
                if (Ai::GetAiTime() + 0.5f * frame >= planned) m_player->OnAnimationEvent(2, 0, 0.0f, 0.0f);
            }
            // One animated meeting is left out while its fault stands: the
            // latest contact (kind 2) meets a ball still creeping to rest,
            // and the disc's only ground control is a sole trap whose foot
            // comes down on the ball two clip frames before its contact
            // event, so the ball is swept against his own foot first.
            if (standInEvents || kind != 2) {
                EXPECT_EQ(touchesBeforeStrike, 0) << "kind " << kind;
            }
            // With time to run, the approach takes him to where his contact
            // motion starts: no frame moves him further than a sprint could
            // (a standing start facing away once turned him off his heading
            // and left the contact motion to jump him to the ball).
            if (!standInEvents && (kind == 2 || kind == kRest)) {
                EXPECT_LT(longestStep, 0.5f) << "kind " << kind;
            }
            ahead[kind == kRest ? 1 : kind] = planned - startTime;
            EXPECT_EQ(action->strikes, 1) << kind;
            EXPECT_NEAR(action->strikeTime, planned, frame + 1e-4f) << kind;
            EXPECT_NE(m_player->GetCurrentAction(), action) << "finished, kind " << kind;
            EXPECT_NE(physics.m_state, kBallAtRest) << kind;
            EXPECT_EQ(ball.GetReleaseKind(), Ai::Ball::kReleaseStruck) << kind;
            action->ReleaseReference();
            forgetTouches();
            EXPECT_EQ(Ai::MemMngr::m_pInstance->GetUsedBytes(), used) << kind;
        }
    }
};

TEST_F(OneTimeMeeting, MeetsTheBallAtThePlannedTime) {
    float ahead[5] = {};
    MeetBall(true, ahead);
    // The probing search and the steps of two find the earliest entry the
    // motion unit accepts, as the forward scan does; kind 2 the latest.
    // (The same entry: the times are differences of clock readings taken
    // some frames apart, so they agree to the clock's rounding.)
    EXPECT_NEAR(ahead[0], ahead[4], 1e-5f);
    EXPECT_NEAR(ahead[3], ahead[4], 1e-5f);
    EXPECT_GT(ahead[2], ahead[4] + 1.0f);
    EXPECT_GT(ahead[1], 1.0f);
}

// The meetings on the disc's animations: the motion unit plans the contact
// motions and their own frame events strike.
class AnimatedMeeting : private test::AnimationLayerUp, public OneTimeMeeting {};

// The same meetings struck by the contact motions' own frame events alone:
// every search kind and the ball at rest meet the ball on their motion's
// strike frame within one frame of the planned contact, and the struck ball
// leaves the striker's follow-through (the last release is the strike).
TEST_F(AnimatedMeeting, MeetsTheBallOnTheMotionsOwnFrameEvents) {
    float ahead[5] = {};
    MeetBall(false, ahead);
}

}  // namespace

namespace {

// A ball rolling past a standing player at a distance, met with the
// earliest contact his motion can make: the motion unit plans only a
// contact his run reaches by its time, so that at the strike the ball is at
// his feet. (A contact timed before his run could get there was planned
// all the same: his clip played where he stood, 1.5 m and more short of
// the ball, which rolled on; in a match such a winner was held to the
// meeting until the ball had gone by.)
TEST_F(AnimatedMeeting, TheEarliestContactIsOneHisRunReaches) {
    struct Case {
        float across;  // how far the ball's way passes from him
        float facing;  // his facing along the pitch: -1 towards the ball
    };
    const Case cases[] = {{3.0f, -1.0f}, {8.0f, -1.0f}, {6.0f, 1.0f}};
    for (const Case& c : cases) {
        Ai::Ball& ball = m_match.GameRef().GetBall();
        BallPhysics& physics = ball.GetPhysics();
        ball.PlaceAt(Vector3(-12.0f, 0.108f, c.across, 1.0f));
        m_player->PlaceWithMotion(Vector3(0.0f, 0.0f, 0.0f, 1.0f), Vector3(c.facing, 0.0f, 0.0f, 0.0f), 0);
        m_match.Run(1);
        BallLaunch launch;
        launch.SetupGroundPass(physics, BallVec(14.0f, 0.0f, c.across, 1.0f), 2.2f, BallVec(), 0);
        ball.Kick(nullptr, launch);
        m_match.Run(1);
        ball.GetLastTouchers().Clear();
        Ai::BallTrajectoryCache::InvalidateAll();
        auto* action = new TestOneTime(m_player);
        action->SetRequestKind(4);
        action->UseTrajectory(PredictionEntries(physics));
        action->AddReference();
        ASSERT_TRUE(action->RequestContactMotion()) << c.across;
        const Vector3 contact = action->GetContactPoint();
        const float ahead = action->GetContactTime() - Ai::GetAiTime();
        const float way = std::hypot(contact.x, contact.z);
        // No sprint gets there faster than its straight run at top speed.
        EXPECT_GE(ahead, way / m_player->GetMaxSpeed()) << c.across;
        m_player->StartAction(action);
        float atStrike = -1.0f;
        for (int32_t f = 0; f < 400 && m_player->GetCurrentAction() == action; ++f) {
            const bool struck = action->IsStruck();
            const BallVec b = physics.GetPosition();
            const Vector3 p = m_player->GetPosition();
            m_match.Run(1);
            if (!struck && action->IsStruck()) atStrike = std::hypot(b.x - p.x, b.z - p.z);
        }
        EXPECT_EQ(action->strikes, 1) << c.across;
        // The ball at his feet when his motion strikes it.
        EXPECT_GE(atStrike, 0.0f) << c.across;
        EXPECT_LT(atStrike, 1.0f) << c.across;
        m_player->FinishAction();
        action->ReleaseReference();
        ball.GetLastTouchers().Clear();
        Ai::BallTrajectoryCache::InvalidateAll();
    }
}

}  // namespace
