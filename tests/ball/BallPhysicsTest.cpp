/*
 * Drives the ball simulation directly and checks its state, velocity and spin after resets,
 * bounces, rolling, drag and contacts. Some tests set the ball's fields by hand and run a single
 * step or contact; others launch it, which predicts a path of samples, and then call Update frame
 * by frame to replay that path. Contacts set by hand go through SetPendingContact and then
 * ResolveContact, in that order. Where surroundings matter, a TestBallEnvironment supplies
 * characters or collision volumes and records what the ball reports.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BallTestEnv.h"
#include "ball/BallPhysics.h"

namespace {

// A pending contact with the pitch, as the step finds it.
BallPendingContact GroundContact() {
    // Both the surface pointer and the surface copy are filled, with the ground's own friction and
    // restitution, so ResolveContact can be called without running the step that would normally
    // find the contact.
    BallPendingContact ground;
    ground.ground = true;
    ground.surface = &BallSurface::Ground();
    ground.surfaceCopy = BallSurface::Ground();
    ground.friction = BallPhysics::kGroundFriction;
    ground.restitution = BallPhysics::kGroundRestitution;
    return ground;
}

constexpr float kR = BallPhysics::kRadius;
constexpr float kDt = 1.0f / 60.0f;

// The orientation set at construction is compared with the one after Reset. The environment's
// random numbers start from a fixed seed, so the inequality gives the same result on each run.
TEST(BallPhysicsTest, ResetPutsTheBallAtRestOnTheCentreSpotWithRandomOrientation) {
    TestBallEnvironment env;
    BallPhysics ball(&env);
    BallQuat first = ball.m_orientation;
    ball.Reset();
    BallQuat second = ball.m_orientation;
    EXPECT_EQ(ball.m_state, kBallAtRest);
    EXPECT_FLOAT_EQ(ball.m_position.y, kR);
    EXPECT_EQ(ball.m_position.x, 0.0f);
    EXPECT_NEAR(QuatLength(second), 1.0f, 1e-6f);
    EXPECT_NE(first.w, second.w);

    // A height of -2 lies below the pitch, so y comes back as the ball's radius while x is kept.
    ball.SetPosition(BallVec(3, -2, 1));
    EXPECT_FLOAT_EQ(ball.m_position.y, kR);
    EXPECT_FLOAT_EQ(ball.m_position.x, 3.0f);
}

TEST(BallPhysicsTest, GroundBounceKeepsSixTenthsOfTheNormalSpeedAndNoSpin) {
    BallPhysics ball;
    ball.m_state = kBallFlying;
    ball.m_surface = nullptr;
    // A purely vertical fall has no skid, so friction adds neither sideways speed nor spin. The
    // rebound is 0.6 * 4.18 = 2.508 m/s.
    ball.m_velocity = BallVec(0, -4.18f, 0);
    ball.SetPendingContact(GroundContact());
    ball.ResolveContact();
    EXPECT_FLOAT_EQ(ball.m_velocity.y, 0.6f * 4.18f);
    EXPECT_EQ(ball.m_velocity.x, 0.0f);
    EXPECT_EQ(LengthSq(ball.m_angularVelocity), 0.0f);
    EXPECT_EQ(ball.m_state, kBallFlying);

    // The same through the prediction: a drop from 1 m leaves the bounce at
    // 0.6 of its arrival speed, which lies within one step's gravity of the
    // speed of the step that arrived.
    BallPhysics dropped;
    // Launched from 1 m with no velocity, so gravity alone brings the ball down and the first
    // bounce in the list is the one checked.
    dropped.Launch(DirectLaunch(BallVec(0, 1, 0), BallVec()));
    ASSERT_GE(dropped.BounceCount(), 1);
    int bounce = dropped.BounceList()[0];
    EXPECT_FLOAT_EQ(dropped.Samples()[bounce].y, kR);
    float arriving = -dropped.GetVelocityAtSample(bounce - 1).y;
    BallVec leaving = dropped.GetVelocityAtSample(bounce);
    EXPECT_GE(leaving.y, 0.6f * arriving);
    // Velocity changes once per two-frame step, so the true arrival speed can exceed the one read
    // a sample earlier by up to 9.81 * 2 / 60 = 0.327 m/s. The allowed window for the rebound is
    // therefore about 0.196 m/s wide.
    EXPECT_LE(leaving.y, 0.6f * (arriving + 9.81f * 2 * kDt));
    EXPECT_EQ(leaving.x, 0.0f);
    EXPECT_EQ(LengthSq(dropped.SpinSamples()[bounce].angularVelocity), 0.0f);
}

TEST(BallPhysicsTest, RollingResistanceThresholdAndStop) {
    // Resistance is lower at 4.5 m/s than at 4.0 m/s, so the switch lies between these two. The
    // last row is slow enough for one step to stop the ball.
    struct Case {
        float speed;
        int stateAfter;
        float resistance;  // 0: comes to rest
    } cases[] = {
        {4.5f, kBallRolling, 0.22f},
        {4.0f, kBallRolling, 0.55f},
        {1.0f, kBallRolling, 0.55f},
        {0.0505f, kBallAtRest, 0.0f},
    };
    for (const Case& k : cases) {
        BallPhysics ball;
        ball.m_state = kBallRolling;
        ball.m_velocity = BallVec(k.speed, 0, 0);
        // The prediction advances two frames per step, so the single step here uses the same
        // length.
        ball.m_stepTime = 2 * kDt;
        ball.StepVelocity();
        EXPECT_EQ(ball.m_state, k.stateAfter) << k.speed;
        if (k.resistance > 0) {
            // The loss is proportional to speed: speed * resistance / mass * step time. The same
            // formula serves both resistance values.
            float expected = k.speed - k.speed * (k.resistance * BallPhysics::kInverseMass * 2 * kDt);
            EXPECT_FLOAT_EQ(ball.m_velocity.x, expected) << k.speed;
            // Rolling without slipping ties spin to speed: motion along +x turns the ball about -z
            // at v / radius, so the spin must follow the reduced speed and not the old one.
            EXPECT_FLOAT_EQ(ball.m_angularVelocity.z, -expected / kR) << k.speed;
        } else {
            // Coming to rest sets the velocity to exactly zero, so no slow creep is left over.
            EXPECT_EQ(LengthSq(ball.m_velocity), 0.0f);
        }
    }
}

TEST(BallPhysicsTest, RollingBallPredictionStopsAndTheReplayComesToRest) {
    BallPhysics ball;
    // The launch height is the ball's radius, which puts it in contact with the ground from the
    // first sample, so no bounce is expected.
    ball.Launch(DirectLaunch(BallVec(0, kR, 0), BallVec(6, 0, 0), kBallRolling));
    ASSERT_TRUE(ball.EndsAtRest());
    int last = ball.LastValidSample();
    ASSERT_LT(last, 700);
    EXPECT_EQ(ball.BounceCount(), 0);
    // Resistance may slow the ball but must not reverse it, so x never decreases from one sample
    // to the next.
    for (int i = 1; i <= last; ++i) ASSERT_GE(ball.Samples()[i].x, ball.Samples()[i - 1].x);
    // The limit of a few frames past the last sample ends the loop even if the ball fails to reach
    // rest; the checks after it then report that.
    for (int frame = 0; frame < last + 5 && ball.m_state != kBallAtRest; ++frame) {
        ball.Update(false);
        // Exact equality is intended: the replay takes positions from the samples and does not
        // integrate them a second time.
        ASSERT_EQ(ball.m_position.x, ball.Samples()[ball.CurrentSample()].x);
    }
    EXPECT_EQ(ball.m_state, kBallAtRest);
    EXPECT_EQ(ball.CurrentSample(), last);
}

TEST(BallPhysicsTest, DragDipAroundTwentyEightMetresASecond) {
    // Turns the speed lost in one frame into a force (dv * mass / dt) and divides it by speed
    // squared. The motion is horizontal, so gravity does not enter the x component.
    auto dragPerSpeedSquared = [](float s) {
        BallPhysics ball;
        ball.m_state = kBallFlying;
        ball.m_velocity = BallVec(s, 0, 0);
        ball.m_stepTime = kDt;
        float dv = s - ball.FlightVelocity().x;
        return dv * BallPhysics::kMass / kDt / (s * s);
    };
    float at20 = dragPerSpeedSquared(20), at28 = dragPerSpeedSquared(28), at35 = dragPerSpeedSquared(35);
    EXPECT_LT(at28, at20);
    EXPECT_LT(at28, at35);
    // Multiplying by 28 squared gives back the force: 0.012 * 784 - 8.1 = 1.308. The two
    // comparisons above show that the coefficient is lower here than on either side.
    EXPECT_NEAR(at28 * 28 * 28, 0.012f * 28 * 28 - 8.1f, 0.01f);
}

TEST(BallPhysicsTest, BackspinAtTheBounceFailsTheStickTest) {
    BallPhysics ball;
    ball.m_state = kBallFlying;
    ball.m_surface = nullptr;
    ball.m_velocity = BallVec(10, -3, 0);
    // With travel along +x, spin about +z moves the ball's lowest point forward as well. The
    // contact point therefore slides at 10 + 300 * radius, too fast for friction to stop within
    // the bounce.
    ball.m_angularVelocity = BallVec(0, 0, 300);
    // Momentum is stored beside angular velocity, so setting the spin by hand means setting both
    // to agree.
    ball.m_angularMomentum = ball.m_angularVelocity * BallPhysics::kInertia;
    ball.SetPendingContact(GroundContact());
    ball.ResolveContact();
    // The normal impulse has to stop the 3 m/s fall and return 0.6 of it, hence the factor 1.6.
    // Friction is then limited to its coefficient times this impulse.
    float jn = 1.6f * BallPhysics::kMass * 3.0f;
    float jt = BallPhysics::kGroundFriction * jn;
    // The full Coulomb impulse against the skid, no rolling.
    EXPECT_NEAR(ball.m_velocity.x, 10.0f - jt / BallPhysics::kMass, 1e-4f);
    // The friction impulse acts at one radius from the centre, so the same impulse that slows the
    // travel also takes off spin, scaled by the inertia.
    EXPECT_NEAR(ball.m_angularVelocity.z, 300.0f - kR * jt / BallPhysics::kInertia, 1e-2f);
    EXPECT_NEAR(ball.m_velocity.y, 1.8f, 1e-5f);
    EXPECT_EQ(ball.m_state, kBallFlying);
}

// A character whose body is a single upright column of joints at x.
class Column : public BallCharacter {
public:
    explicit Column(float x) : m_x(x) {}
    BallVec GetPosition() const override { return BallVec(m_x, 0, 0); }
    // Joints are stacked 0.1 m apart from the ground up, so a ball at moderate height meets the
    // column wherever it crosses x.
    void GetBallJoints(BallVec joints[kJointCount]) const override {
        for (int i = 0; i < kJointCount; ++i) joints[i] = BallVec(m_x, 0.1f * i, 0);
    }
    BallVec GetMovementVelocity() const override { return BallVec(); }
    // Records the last argument of each query, so a test can check how often and in which phase it
    // was asked. The answer decides whether the contact is carried out.
    bool HandleBallContact(int, int, int after) override {
        asked.push_back(after);
        return accept;
    }
    float m_x;
    // Set to false to make a body that is found by the ball but lets it through.
    bool accept = true;
    std::vector<int> asked;
};

// A ball that comes slower than the lift is not turned upwards: one
// dropping against a chest at under a metre a second leaves it still
// dropping (lifted at every touch, it hung against the body for seconds).
TEST(BallPhysicsTest, BodyDeflectionIsLiftedAndNeverFasterThanItCame) {
    // At 10 m/s the ball is lifted to 3 m/s upwards. At 3.5 m/s the outcome is checked as overall
    // speed instead: 0.75 * 3.5 = 2.625 m/s.
    struct Case {
        float inSpeed;
        float fall;                 // its downward speed, part of inSpeed
        float outY, outHorizontal;  // 0: 0.75 of the incoming speed overall
    } cases[] = {{10.0f, 0.0f, 3.0f, 3.0f}, {3.5f, 0.0f, 0.0f, 0.0f}, {0.6f, 0.5f, 0.0f, 0.0f}};
    for (const Case& k : cases) {
        TestBallEnvironment env;
        Column body(0.0f);
        BallPhysics ball(&env);
        const bool falling = k.fall > 0.0f;
        ball.m_state = falling ? kBallFlying : kBallRolling;
        if (falling) ball.m_surface = nullptr;
        // The sideways part is what remains once the fall is taken out, so the total equals
        // inSpeed: for 0.6 with a fall of 0.5 it is sqrt(0.36 - 0.25), about 0.33 m/s.
        const float across = std::sqrt(k.inSpeed * k.inSpeed - k.fall * k.fall);
        ball.m_velocity = BallVec(-across, -k.fall, 0);
        BallPendingContact c;
        c.character = &body;
        c.kind = BallPendingContact::kCharacter;
        // The normal points along +x, against the ball's motion along -x, so a proper deflection
        // must leave with positive x.
        c.surfaceCopy.normal = BallVec(1, 0, 0, 1);
        c.friction = ball.CurrentFriction();
        c.restitution = BallPhysics::kBodyRestitution;
        ball.SetPendingContact(c);
        ball.ResolveContact();
        float horizontal = std::hypot(ball.m_velocity.x, ball.m_velocity.z);
        if (k.outY > 0) {
            EXPECT_FLOAT_EQ(ball.m_velocity.y, k.outY) << k.inSpeed;
            EXPECT_GE(horizontal, k.outHorizontal - 1e-5f) << k.inSpeed;
        } else {
            EXPECT_NEAR(Length(ball.m_velocity), 0.75f * k.inSpeed, 1e-5f) << k.inSpeed;
        }
        if (falling) {
            EXPECT_LT(ball.m_velocity.y, 0.0f) << k.inSpeed;
        }
        EXPECT_GT(ball.m_velocity.x, 0.0f) << k.inSpeed;
        // Even a ball that arrived rolling leaves the body in flight.
        EXPECT_EQ(ball.m_state, kBallFlying) << k.inSpeed;
    }
}

TEST(BallPhysicsTest, BodyContactFoundInFlightAskedTwiceAndCooledDown) {
    TestBallEnvironment env;
    Column body(2.0f);
    env.characters.push_back(&body);
    BallPhysics ball(&env);
    // At 8 m/s the ball covers about 0.13 m per frame, so it reaches the body 2 m away well within
    // the 30 frames allowed.
    ball.Launch(DirectLaunch(BallVec(0, 0.8f, 0), BallVec(8, 0, 0)));
    int contactFrame = -1;
    for (int frame = 0; frame < 30 && contactFrame < 0; ++frame) {
        ball.Update(false);
        if (ball.ContactThisFrame()) contactFrame = frame;
    }
    ASSERT_GE(contactFrame, 0);
    // One contact asks the character twice, first with 0 and then with 1, and both answers must be
    // yes here for the deflection to happen.
    EXPECT_EQ(body.asked, (std::vector<int>{0, 1}));
    EXPECT_EQ(ball.BodyCooldown(), 3);
    EXPECT_LT(ball.m_velocity.x, 0.0f);
    EXPECT_TRUE(ball.TrajectoryRebuilt());
    // The deflection makes the old prediction invalid. A new one starts at the contact, so replay
    // is back at its first sample.
    EXPECT_EQ(ball.CurrentSample(), 0);
    // The rebuild is that frame's news only: the next frame without a
    // contact keeps the prediction its readers made from it.
    ball.Update(false);
    EXPECT_FALSE(ball.ContactThisFrame());
    EXPECT_FALSE(ball.TrajectoryRebuilt());

    // A character that declines is passed through.
    TestBallEnvironment env2;
    Column ghost(2.0f);
    ghost.accept = false;
    env2.characters.push_back(&ghost);
    BallPhysics through(&env2);
    through.Launch(DirectLaunch(BallVec(0, 0.8f, 0), BallVec(8, 0, 0)));
    for (int frame = 0; frame < 30; ++frame) through.Update(false);
    // Thirty frames at 8 m/s are 4 m without drag, so 3 m leaves room for slowing down while still
    // lying beyond the body.
    EXPECT_GT(through.m_position.x, 3.0f);
    // Shows that the contact was found and declined, since a contact that was never detected would
    // also let the ball through.
    EXPECT_FALSE(ghost.asked.empty());
}

TEST(BallPhysicsTest, PostIsNotHitTwiceInSuccessiveFrames) {
    TestBallEnvironment env;
    BallPhysics ball(&env);
    const BallGoalFrame& g = ball.Goals();
    // A carrier pushes the ball into the near post of the goal at +x frame
    // after frame.
    BallVec post(g.goalLineX, 1.0f, -0.5f * g.width);
    ball.SetPosition(post - BallVec(0.3f, 0, 0));
    std::vector<int> hitsPerFrame;
    for (int frame = 0; frame < 4; ++frame) {
        size_t before = env.events.size();
        // The ball is put back 0.3 m short of the post before each push, so the four frames differ
        // only in what the ball remembers of earlier hits.
        ball.SetPosition(post - BallVec(0.3f, 0, 0));
        // The held position is passed multiplied by 10000. It lies 0.05 m short of the post's
        // centre, close enough for the ball to touch.
        ball.UpdateHeld((post - BallVec(0.05f, 0, 0)) * 10000.0f);
        hitsPerFrame.push_back(static_cast<int>(env.events.size() - before));
    }
    // A hit suppresses the next frame's hit, and that quiet frame allows the following one, which
    // gives the alternating pattern.
    EXPECT_EQ(hitsPerFrame, (std::vector<int>{1, 0, 1, 0}));
    ASSERT_FALSE(env.events.empty());
    EXPECT_EQ(env.events[0].kind, BallContactEvent::kGoalPost);
    // The event carries the position before the push, not the target inside the post.
    EXPECT_FLOAT_EQ(env.events[0].position.x, post.x - 0.3f);
    EXPECT_EQ(env.frameContacts.front(), BallPendingContact::kPost);
}

TEST(BallPhysicsTest, GoalLineNotificationOnlyBetweenThePostsAndUnderTheBar) {
    const float L = BallGoalFrame().goalLineX;
    // Goal 1 is at +x and goal 0 at -x. The last row crosses the line from behind, which must not
    // count, so direction matters as well as place.
    struct Case {
        const char* name;
        BallVec start, velocity;
        std::vector<int> goals;
    } cases[] = {
        {"into the east goal", {L - 4, 0.5f, 1}, {15, 2, 0}, {1}},
        {"into the west goal", {-L + 4, 0.5f, -2}, {-15, 2, 0}, {0}},
        {"wide of the post", {L - 4, 0.5f, 4.5f}, {15, 2, 0}, {}},
        {"over the bar", {L - 4, 2.6f, 0}, {15, 3, 0}, {}},
        {"out of the goal", {L + 1, 0.5f, 0}, {-15, 2, 0}, {}},
    };
    for (const Case& k : cases) {
        TestBallEnvironment env;
        BallPhysics ball(&env);
        ball.Launch(DirectLaunch(k.start, k.velocity));
        // The start is 4 m or less from the line at 15 m/s, roughly 16 frames away, so 60 frames
        // cover the crossing.
        for (int frame = 0; frame < 60; ++frame) ball.Update(false);
        EXPECT_EQ(env.goals, k.goals) << k.name;
        // No row may touch the frame, otherwise a missing goal could be due to a rebound.
        EXPECT_TRUE(env.events.empty()) << k.name;
    }
}

TEST(BallPhysicsTest, StaticVolumeBouncesTheBallBackWithAnEvent) {
    // The wall stands in the plane x = 6, 3 m high and 6 m wide. Its footprint is larger than the
    // face, so the ball enters the region before it reaches the wall.
    CollisionSet set(ParseCollisionText("region\nfootprint 5 -5 9 -5 9 5 5 5\nfacelist\n"
                                        "face 6 0 -3  6 0 3  6 3 3  6 3 -3\n",
                                        "wall.txt"));
    TestBallEnvironment env;
    env.collisions = &set;
    BallPhysics ball(&env);
    ball.Launch(DirectLaunch(BallVec(0, 1.5f, 0), BallVec(12, 3, 0)));
    int frames = 0;
    // Stops at the first event, so the velocity checked below is that of the fresh rebound. The
    // frame limit keeps a miss from looping forever.
    while (env.events.empty() && frames < 60) {
        ball.Update(false);
        ++frames;
    }
    ASSERT_EQ(env.events.size(), 1u);
    EXPECT_EQ(env.events[0].kind, BallContactEvent::kStaticVolume);
    EXPECT_LT(ball.m_velocity.x, 0.0f);
    EXPECT_LE(ball.m_position.x, 6.0f);
    // Half a second more shows that the ball stays on its side of the wall and that one impact
    // does not report again.
    for (int i = 0; i < 30; ++i) ball.Update(false);
    EXPECT_LT(ball.m_position.x, 6.0f);
    EXPECT_EQ(env.events.size(), 1u);
}

}  // namespace
