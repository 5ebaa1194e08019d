// The movement request in a harness match with the sample disc's animations:
// every argument reaches the plan as the value the motion unit reads, and
// the roles that fill them (markers, a side-stepping player, the keeper's
// run) hand their arguments on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/KeeperData.h"
#include "ai/teamplay/DefensiveCover.h"
#include "ai/teamplay/MarkerRoles.h"
#include "ai/teamplay/TeamMateAvoid.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/MotionDatabase.h"
#include "tests/anim/SampleDiscAnimations.h"
#include "tests/anim/SkeletonFixture.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::MovementRequest;
using MotionUnit::CServerSidePlan;

// The sample disc's animations, so that movement plans are planned.
using Animations = test::SampleDiscAnimations;

// A plan value, or -1 when the plan lacks it.
int32_t Value(const CServerSidePlan& plan, int32_t id) {
    int32_t v = -1;
    return plan.GetParam(id, v) ? v : -1;
}
float FloatValue(const CServerSidePlan& plan, int32_t id) {
    float v = -1.0f;
    return plan.GetFloatParam(id, v) ? v : -1.0f;
}

class MovementInMatch : public testing::Test {
protected:
    void SetUp() override {
        m_animations = std::make_unique<Animations>();
        m_match = std::make_unique<test::MatchHarness>();
        m_match->StartMatchWithoutState();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()))->Activate();
        m_home = Game().GetTeam(0);
        m_away = Game().GetTeam(1);
        // Everybody well apart in two rows, the ball with an away player.
        for (int32_t i = 0; i < m_home->GetPlayerCount(); ++i) Place(m_home->GetPlayer(i), -45.0f + 9.0f * float(i), -20.0f);
        for (int32_t i = 0; i < m_away->GetPlayerCount(); ++i) Place(m_away->GetPlayer(i), -45.0f + 9.0f * float(i), 25.0f);
        Ai::Player* carrier = m_away->GetPlayer(9);
        Game().GetBall().PlaceAt(carrier->GetPosition() + Vector3(0.5f, 0.11f, 0.0f, 0.0f));
        Game().GetBall().SetHolder(carrier);
        m_match->Run(2);
    }
    void TearDown() override {
        m_match.reset();
        m_animations.reset();
    }
    Ai::Game& Game() { return m_match->GameRef(); }
    static void Place(Ai::Player* player, float x, float z) {
        player->PlaceWithMotion(Vector3(x, 0.0f, z, 1.0f), Vector3(1.0f, 0.0f, 0.0f, 0.0f), 0);
    }
    // The plan the player's last request submitted: his running plan's
    // successor, or his running plan once it has started. Fails the test
    // when the request left no new plan.
    static const CServerSidePlan* Submitted(const Ai::Player* player, const CServerSidePlan* before) {
        const CServerSidePlan* current = player->GetMotionHandle();
        const CServerSidePlan* plan = current ? current->successor : nullptr;
        EXPECT_NE(plan, nullptr);
        EXPECT_NE(plan, before);
        return plan != before ? plan : nullptr;
    }
    static const CServerSidePlan* Pending(const Ai::Player* player) {
        const CServerSidePlan* current = player->GetMotionHandle();
        return current ? current->successor : nullptr;
    }

    std::unique_ptr<Animations> m_animations;
    std::unique_ptr<test::MatchHarness> m_match;
    Ai::Team* m_home = nullptr;
    Ai::Team* m_away = nullptr;
};

// Each argument of the request against the plan value it becomes (after the
// motion unit has planned it: a gait class of 1 or none is its preparation's
// 3 or 4).
TEST_F(MovementInMatch, EachArgumentReachesThePlan) {
    Ai::Player* mover = m_home->GetPlayer(5);
    Ai::Player* other = m_home->GetPlayer(6);
    mover->SetTargetPosition(mover->GetPosition() + Vector3(8.0f, 0.0f, 3.0f, 0.0f), 0.0f);
    const Vector3 lookAt(10.0f, 0.0f, 10.0f, 1.0f);
    struct Case {
        const char* name;
        void (*fill)(MovementRequest&, Ai::Player* other, const Vector3& lookAt);
        int32_t facing, key, gait, moveFlag, motion;
        float speed, time;
    };
    const Case cases[] = {
        {"plain", [](MovementRequest&, Ai::Player*, const Vector3&) {}, -1, -1, 4, -1, 0, 1.0f, -1.0f},
        {"facing a character",
         [](MovementRequest& r, Ai::Player* o, const Vector3&) {
             r.facingMode = MovementRequest::kFaceCharacter;
             r.facingCharacter = o;
         },
         0, -1, 4, -1, 0, 1.0f, -1.0f},
        {"facing a point",
         [](MovementRequest& r, Ai::Player*, const Vector3& p) {
             r.facingMode = MovementRequest::kFacePoint;
             r.facingPoint = p;
         },
         1, -1, 4, -1, 0, 1.0f, -1.0f},
        {"facing the ball", [](MovementRequest& r, Ai::Player*, const Vector3&) { r.facingMode = MovementRequest::kFaceBall; },
         2, -1, 4, -1, 0, 1.0f, -1.0f},
        {"key flag", [](MovementRequest& r, Ai::Player*, const Vector3&) { r.key = 1; }, -1, 2, 4, -1, 0, 1.0f, -1.0f},
        {"gait 1", [](MovementRequest& r, Ai::Player*, const Vector3&) { r.gait = 1; }, -1, -1, 3, -1, 0, 1.0f, -1.0f},
        {"gait 5", [](MovementRequest& r, Ai::Player*, const Vector3&) { r.gait = 5; }, -1, -1, 5, -1, 0, 1.0f, -1.0f},
        {"flag 47 clear", [](MovementRequest& r, Ai::Player*, const Vector3&) { r.moveFlag = 0; }, -1, -1, 4, 0, 0, 1.0f, -1.0f},
        {"flag 47 set", [](MovementRequest& r, Ai::Player*, const Vector3&) { r.moveFlag = 1; }, -1, -1, 4, 1, 0, 1.0f, -1.0f},
        {"side-stepping",
         [](MovementRequest& r, Ai::Player*, const Vector3&) {
             r.moveFlag = 0;
             r.avoiding = 1;
         },
         -1, -1, 4, 1, 0, 1.0f, -1.0f},
        {"motion id", [](MovementRequest& r, Ai::Player*, const Vector3&) { r.motionId = 7; }, -1, -1, 4, -1, 7, 1.0f, -1.0f},
        {"plain speed above 1", [](MovementRequest& r, Ai::Player*, const Vector3&) { r.speedFactor = 1.7f; }, -1, -1, 4, -1, 0, 1.0f, -1.0f},
        {"plain speed below 0.15", [](MovementRequest& r, Ai::Player*, const Vector3&) { r.speedFactor = 0.05f; }, -1, -1, 4, -1, 0, 0.15f, -1.0f},
        {"options keep the speed",
         [](MovementRequest& r, Ai::Player*, const Vector3&) {
             r.options = 1;
             r.speedFactor = 1.3f;
         },
         -1, -1, 4, -1, 0, 1.3f, -1.0f},
        {"arrival time", [](MovementRequest& r, Ai::Player*, const Vector3&) { r.arrivalTime = 2.5f; }, -1, -1, 4, -1, 0, 1.0f, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A target of its own: the same target at the same speed would keep
        // the plan of the case before.
        mover->SetTargetPosition(mover->GetTargetPosition() + Vector3(0.0f, 0.0f, 1.0f, 0.0f), 0.0f);
        MovementRequest request;
        request.target = mover->GetTargetPosition();
        c.fill(request, other, lookAt);
        const CServerSidePlan* before = Pending(mover);
        mover->RequestMovement(request);
        const CServerSidePlan* plan = Submitted(mover, before);
        if (!plan) continue;
        EXPECT_EQ(plan->GetType(), MotionUnit::kPlanMovement);
        EXPECT_EQ(Value(*plan, MotionUnit::kParamFacingMode), c.facing);
        EXPECT_EQ(Value(*plan, MotionUnit::kParamActionFacingMode), c.key);
        EXPECT_EQ(Value(*plan, MotionUnit::kParamGait), c.gait);
        EXPECT_EQ(Value(*plan, MotionUnit::kParamMoveFlag), c.moveFlag);
        EXPECT_EQ(Value(*plan, MotionUnit::kParamMotionId), c.motion);
        EXPECT_FLOAT_EQ(FloatValue(*plan, MotionUnit::kParamSpeedFactor), c.speed);
        EXPECT_FLOAT_EQ(FloatValue(*plan, MotionUnit::kParamTime), c.time);
        Vector3 target;
        ASSERT_TRUE(plan->GetVectorParam(MotionUnit::kParamTarget, target));
        EXPECT_NEAR(target.x, mover->GetTargetPosition().x, 1e-4f);
        EXPECT_NEAR(target.z, mover->GetTargetPosition().z, 1e-4f);
        // A facing character is held by the plan, so that the motion unit
        // follows him; a facing point is the point itself.
        EXPECT_EQ(plan->GetCharacterParam(MotionUnit::kParamFacingCharacter), c.facing == 0 ? other : nullptr);
        Vector3 point;
        EXPECT_EQ(plan->GetVectorParam(MotionUnit::kParamFacingPoint, point), c.facing == 1);
        if (c.facing == 1) {
            EXPECT_NEAR(point.x, lookAt.x, 1e-4f);
        }
    }
    // A hurt player limps whatever he asks for.
    mover->SetHurt(true);
    mover->SetTargetPosition(mover->GetTargetPosition() + Vector3(0.0f, 0.0f, 1.0f, 0.0f), 0.0f);
    MovementRequest sprint;
    sprint.target = mover->GetTargetPosition();
    sprint.options = 1;
    sprint.speedFactor = 1.3f;
    sprint.sprint = 1;
    sprint.motionId = 7;
    const CServerSidePlan* before = Pending(mover);
    mover->RequestMovement(sprint);
    if (const CServerSidePlan* plan = Submitted(mover, before)) {
        EXPECT_EQ(Value(*plan, MotionUnit::kParamMotionId), 21);
        EXPECT_FLOAT_EQ(FloatValue(*plan, MotionUnit::kParamSpeedFactor), 0.15f);
    }
    mover->SetHurt(false);
}

// A request on the way the newest plan already goes (within 0.33 m² of its
// target, at its speed and sprint) keeps that plan; any difference plans
// afresh.
TEST_F(MovementInMatch, ARequestTheRunningPlanAlreadyServesKeepsIt) {
    Ai::Player* mover = m_home->GetPlayer(5);
    const Vector3 target = mover->GetPosition() + Vector3(10.0f, 0.0f, 2.0f, 0.0f);
    auto ask = [&](const Vector3& to, float speed, int32_t sprint) {
        MovementRequest r;
        r.target = to;
        r.speedFactor = speed;
        r.sprint = sprint;
        mover->RequestMovement(r);
        return Pending(mover);
    };
    const CServerSidePlan* first = ask(target, 0.7f, 0);
    ASSERT_NE(first, nullptr);
    const struct {
        const char* name;
        Vector3 offset;
        float speed;
        int32_t sprint;
        bool kept;
    } cases[] = {
        {"the same request", Vector3(0.0f, 0.0f, 0.0f, 0.0f), 0.7f, 0, true},
        {"0.5 m off", Vector3(0.5f, 0.0f, 0.25f, 0.0f), 0.7f, 0, true},
        {"1 m off", Vector3(0.0f, 0.0f, 1.0f, 0.0f), 0.7f, 0, false},
        {"another speed", Vector3(0.0f, 0.0f, 0.0f, 0.0f), 0.8f, 0, false},
        {"sprinting", Vector3(0.0f, 0.0f, 0.0f, 0.0f), 0.7f, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CServerSidePlan* plan = ask(target + c.offset, c.speed, c.sprint);
        EXPECT_EQ(plan == first, c.kept);
        // Back to the first plan's way, planned afresh when it was left.
        first = ask(target, 0.7f, 0);
    }
    // Once started, the running plan is kept just the same.
    m_match->Run(1);
    const CServerSidePlan* running = mover->GetMotionHandle();
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(running->GetType(), MotionUnit::kPlanMovement);
    ask(target, 0.7f, 0);
    EXPECT_EQ(Pending(mover), nullptr);
    EXPECT_EQ(mover->GetMotionHandle(), running);
}

// The sprint flags say whether the player sprints or runs flat out: set by a
// sprint or a full-speed request, cleared by a slower one and by a one-off
// motion.
TEST_F(MovementInMatch, TheSprintFlagsFollowTheRequests) {
    Ai::Player* mover = m_home->GetPlayer(5);
    Vector3 target = mover->GetPosition() + Vector3(10.0f, 0.0f, 2.0f, 0.0f);
    const struct {
        const char* name;
        float speed;
        int32_t sprint;
        bool flag;
    } cases[] = {
        {"sprint", 0.7f, 1, true}, {"jog", 0.7f, 0, false}, {"full speed", 1.0f, 0, true}, {"walk", 0.3f, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        target = target + Vector3(0.0f, 0.0f, 1.0f, 0.0f);
        MovementRequest r;
        r.target = target;
        r.speedFactor = c.speed;
        r.sprint = c.sprint;
        mover->RequestMovement(r);
        EXPECT_EQ(mover->IsSprintFlagSet(), c.flag);
    }
    MovementRequest r;
    r.target = target + Vector3(0.0f, 0.0f, 5.0f, 0.0f);
    r.sprint = 1;
    mover->RequestMovement(r);
    ASSERT_TRUE(mover->IsSprintFlagSet());
    mover->RequestMotion(6);
    EXPECT_FALSE(mover->IsSprintFlagSet());
}

// A one-off motion's flags: the key flag keeps the ball in view (plan value
// 20 = 2), the face-ball flag turns him to the ball (a facing point where it
// lies) and asks for the motion again even while it runs; without it the
// same running one-off motion is left alone.
TEST_F(MovementInMatch, AOneOffMotionCarriesItsKeyAndFaceBallFlags) {
    Ai::Player* player = m_home->GetPlayer(3);
    const BallVec ball = Game().GetBall().GetPhysics().GetPosition();
    const struct {
        int32_t key, faceBall;
        int32_t actionFacing, facing;
    } cases[] = {{0, 0, -1, -1}, {1, 0, 2, -1}, {0, 1, -1, 1}, {1, 1, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " face-ball " << c.faceBall);
        // Moving first, so that the one-off motion is new.
        player->RequestMovement(1.0f, 0, 0, 0);
        player->SetTargetPosition(player->GetPosition() + Vector3(3.0f, 0.0f, 0.0f, 0.0f), 0.0f);
        player->RequestMovement(0.5f, 0, 0, 0);
        const CServerSidePlan* before = Pending(player);
        player->RequestMotion(7, c.key, c.faceBall);
        const CServerSidePlan* plan = Submitted(player, before);
        if (!plan) continue;
        EXPECT_EQ(plan->GetType(), MotionUnit::kPlanOneOffMotion);
        EXPECT_EQ(Value(*plan, MotionUnit::kParamMotionId), 7);
        EXPECT_EQ(Value(*plan, MotionUnit::kParamActionFacingMode), c.actionFacing);
        EXPECT_EQ(Value(*plan, MotionUnit::kParamFacingMode), c.facing);
        if (c.faceBall) {
            Vector3 point;
            ASSERT_TRUE(plan->GetVectorParam(MotionUnit::kParamFacingPoint, point));
            EXPECT_NEAR(point.x, ball.x, 1e-3f);
            EXPECT_NEAR(point.z, ball.z, 1e-3f);
        }
    }
    // Once the motion runs: asked again without the face-ball flag, nothing
    // new; with it, a new plan.
    m_match->Run(1);
    ASSERT_EQ(player->GetPlanType(), MotionUnit::kPlanOneOffMotion);
    ASSERT_TRUE(player->IsPlayingMotion(7));
    player->RequestMotion(7, 1, 0);
    EXPECT_EQ(Pending(player), nullptr);
    player->RequestMotion(7, 0, 1);
    EXPECT_NE(Pending(player), nullptr);
}

// A marker's request by his state: the facing (the ball near his point or
// while shadowing, none on a long run), the motion, the speed, the key flag
// and his movement option as the gait class.
class ProbeMarker : public Ai::PrMarker {
public:
    explicit ProbeMarker(Ai::Player* player) : PrMarker(player) {}
    void Request(Ai::DefensiveCover& cover, int32_t state, bool close, bool near, bool key) {
        m_state = state, m_close = close, m_near = near, m_key = key, m_movementOption = 5;
        RequestMovementForState(cover);
    }
    void Shadow(bool key) { RepeatShadowMotion(key); }
};

TEST_F(MovementInMatch, AMarkerKeepsTheBallInViewNearHisManAndPassesHisKeyFlag) {
    Ai::Player* marker = m_home->GetPlayer(4);
    Ai::DefensiveCover* cover = marker->GetDefensiveCover();
    ASSERT_NE(cover, nullptr);
    auto* role = new ProbeMarker(marker);
    marker->SetRole(role);
    marker->SetTargetPosition(marker->GetPosition() + Vector3(6.0f, 0.0f, 2.0f, 0.0f), 0.0f);
    const float v = cover->GetMarkingSpeed();
    using M = Ai::PrMarker;
    const struct {
        int32_t state;
        bool close, near, key;
        int32_t facing, motion;
        float speed;
    } cases[] = {
        {M::kFollowing, true, true, true, 2, 0, v},
        {M::kFollowing, true, false, false, -1, 0, v},
        {M::kGoalSide, true, false, true, 2, 8, 0.5f * v},
        {M::kGoalSide, false, true, false, 2, 0, 0.5f * v},
        {M::kPlain, true, true, false, 2, 8, v},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " close " << c.close << " near " << c.near);
        // A target of its own, so that no case keeps the plan of the one
        // before.
        marker->SetTargetPosition(marker->GetTargetPosition() + Vector3(0.0f, 0.0f, 1.0f, 0.0f), 0.0f);
        const CServerSidePlan* before = Pending(marker);
        role->Request(*cover, c.state, c.close, c.near, c.key);
        const CServerSidePlan* plan = Submitted(marker, before);
        if (!plan) continue;
        EXPECT_EQ(Value(*plan, MotionUnit::kParamFacingMode), c.facing);
        EXPECT_EQ(Value(*plan, MotionUnit::kParamMotionId), c.motion);
        EXPECT_EQ(Value(*plan, MotionUnit::kParamActionFacingMode), c.key ? 2 : -1);
        EXPECT_EQ(Value(*plan, MotionUnit::kParamGait), 5);
        const float expected = c.speed < 0.15f ? 0.15f : c.speed > 1.0f ? 1.0f : c.speed;
        EXPECT_FLOAT_EQ(FloatValue(*plan, MotionUnit::kParamSpeedFactor), expected);
    }
}

// Shadowing his man on the spot, the marker of the key attacker keeps the
// ball in view (plan value 20 = 2); any other marker does not.
TEST_F(MovementInMatch, TheKeyAttackersShadowKeepsTheBallInView) {
    Ai::Player* marker = m_home->GetPlayer(4);
    auto* role = new ProbeMarker(marker);
    marker->SetRole(role);
    for (const bool key : {true, false}) {
        SCOPED_TRACE(key);
        marker->SetTargetPosition(marker->GetPosition() + Vector3(6.0f, 0.0f, 2.0f, 0.0f), 0.0f);
        marker->RequestMovement(0.5f, 0, 0, 0);
        const CServerSidePlan* before = Pending(marker);
        role->Shadow(key);
        const CServerSidePlan* plan = Submitted(marker, before);
        if (!plan) continue;
        EXPECT_EQ(plan->GetType(), MotionUnit::kPlanOneOffMotion);
        EXPECT_EQ(Value(*plan, MotionUnit::kParamMotionId), 7);
        EXPECT_EQ(Value(*plan, MotionUnit::kParamActionFacingMode), key ? 2 : -1);
    }
}

// A team-mate moving across the runner's way inside the attempt-evade
// radius: the runner's own request side-steps him, passing through the
// side-step point (plan flag 47) rather than pulling up there.
TEST_F(MovementInMatch, ASideStepCarriesTheAvoidFlag) {
    Ai::TeamMateAvoidTuning tuning = Ai::GetTeamMateAvoidTuning();
    const Ai::TeamMateAvoidTuning saved = tuning;
    for (Ai::AvoidanceZones& z : tuning.zones) {
        z.exclusion = 1.0f, z.exclusionSq = 1.0f;
        z.backOff = 2.0f, z.backOffSq = 4.0f;
        z.stopStanding = 3.0f, z.stopStandingSq = 9.0f;
        z.attemptEvade = 2.5f, z.attemptEvadeSq = 6.25f;
        z.considerSq = 16.0f;
        z.meanBackOffEvade = 2.25f;
    }
    tuning.evadeUpdatePeriod = 0.0f;
    tuning.significantMovementOtherSq = 0.09f;
    Ai::SetTeamMateAvoidTuning(tuning);
    Ai::Player* runner = m_home->GetPlayer(5);
    Ai::Player* other = m_home->GetPlayer(6);
    runner->GetCurrentRole()->SetAvoidancePriority(0);
    other->GetCurrentRole()->SetAvoidancePriority(2);
    const Vector3 start = runner->GetPosition();
    const Vector3 target = start + Vector3(20.0f, 0.0f, 4.0f, 0.0f);
    auto request = [&](const Vector3& at) {
        other->SetPosition(start + at);
        other->SetOrientation(Vector3(1.0f, 0.0f, 0.0f, 1.0f));
        other->SetDirection(Vector3(0.0f, 0.0f, 1.0f, 1.0f));
        MovementRequest r;
        r.target = target;
        r.moveFlag = 0;
        runner->RequestMovement(r);
        return runner->GetTeamMateAvoid()->GetEvadeState();
    };
    // Seen standing first, then moving on across his path: he slows, then
    // side-steps.
    request(Vector3(1.8f, 0.0f, -0.4f, 0.0f));
    request(Vector3(1.8f, 0.0f, 0.2f, 0.0f));
    const CServerSidePlan* before = Pending(runner);
    const int32_t state = request(Vector3(1.8f, 0.0f, 0.6f, 0.0f));
    EXPECT_TRUE(state == Ai::TeamMateAvoid::kSideStepA || state == Ai::TeamMateAvoid::kSideStepB) << state;
    if (const CServerSidePlan* plan = Submitted(runner, before)) {
        EXPECT_EQ(Value(*plan, MotionUnit::kParamMoveFlag), 1);
        Vector3 point;
        ASSERT_TRUE(plan->GetVectorParam(MotionUnit::kParamTarget, point));
        EXPECT_GT(std::hypot(point.x - target.x, point.z - target.z), 1.0f);
    }
    Ai::SetTeamMateAvoidTuning(saved);
}

// The keeper's run: in his area (guarding) it is urgent and keeps the ball
// in view; far out of it, with no shot on, it is plain. Either way it is his
// own plan, at his stance, with no avoidance.
TEST_F(MovementInMatch, TheKeepersUrgentRunKeepsTheBallInView) {
    Ai::Player* keeper = m_home->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    Ai::KeeperData* data = keeper->GetKeeperData();
    const float gx = m_home->GetOwnGoal()->GetGoalLineX();
    const float in = gx > 0.0f ? -1.0f : 1.0f;
    const struct {
        float out;
        int32_t facing;
    } cases[] = {{3.0f, 2}, {40.0f, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        Place(keeper, gx + in * c.out, 0.0f);
        keeper->SetTargetPosition(keeper->GetPosition(), 0.0f);
        m_match->Run(1);
        const CServerSidePlan* before = Pending(keeper);
        data->UpdateMovement(keeper->GetPosition() + Vector3(in * 4.0f, 0.0f, 3.0f, 0.0f));
        const CServerSidePlan* plan = Submitted(keeper, before);
        if (!plan) continue;
        EXPECT_EQ(Value(*plan, MotionUnit::kParamFacingMode), c.facing);
        EXPECT_EQ(Value(*plan, MotionUnit::kParamActionFacingMode), -1);
        EXPECT_EQ(Value(*plan, MotionUnit::kParamMoveFlag), -1);
    }
}

}  // namespace
