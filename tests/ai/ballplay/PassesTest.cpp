#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/ballplay/BallUserRoles.h"
#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/PassLine.h"
#include "ai/ballplay/ReceiverRoles.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamTactics.h"
#include "ball/BallLaunchCategory.h"
#include "ball/BallPhysics.h"
#include "core/EventManager.h"
#include "tests/common/MatchHarness.h"
#include "tests/common/SampleDisc.h"

namespace {

constexpr float kFps = 60.0f;

float Frames(float seconds) { return std::floor(kFps * seconds + 0.5f) / kFps + 1e-6f; }

// ---- Flight-time curves and launches ------------------------------------------------

TEST(PassCurves, GroundPassCurve) {
    struct Case {
        float shape, distance, minimum, expected;
        const char* why;
    };
    const float slow7 = 0.9f * 0.7f;
    const Case cases[] = {
        {0.0f, 7.0f, 0.0f, Frames(0.27f), "7 m at shape 0: the fast point"},
        {0.0f, 3.0f, 0.0f, Frames(0.27f), "shorter passes take the 7 m time"},
        {0.5f, 7.0f, 0.0f, Frames(0.9f * 0.527f), "shape 0.5: the middle point"},
        {1.0f, 7.0f, 0.0f, Frames(slow7), "shape 1: the slow point"},
        {0.0f, 7.0f, 0.5f, Frames(0.5f), "a minimum above the curve wins"},
        {0.0f, 7.0f, 5.0f, Frames(slow7), "but never beyond the slow point"},
        {0.0f, 40.0f, 0.0f, Frames(0.9f * 1.3f * 1.3f), "40 m: x = 1"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Ai::GroundPassFlightTime(c.shape, c.distance, c.minimum, kFps), c.expected, 1e-5f) << c.why;
    // Whole frames plus the millionth.
    const float t = Ai::GroundPassFlightTime(0.3f, 18.0f, 0.0f, kFps);
    EXPECT_NEAR((t - 1e-6f) * kFps, std::round((t - 1e-6f) * kFps), 1e-3f);
    // The pace bound: 18 m/s without "KickPower" makes 7 m take 7/18 s,
    // above the fast point; 27 m/s at full power leaves the fast point.
    EXPECT_NEAR(Ai::GroundPassTime(0.0f, false, 7.0f, 0.0f, kFps), Frames(7.0f / 18.0f), 1e-5f);
    EXPECT_NEAR(Ai::GroundPassTime(1.0f, false, 7.0f, 0.0f, kFps), Frames(0.27f), 1e-5f);
}

// A ground pass's flight time leaves the foot no faster than the kick's top
// speed: from the curve's fast point a 25 m pass asked about 39 m/s and a
// 40 m one 44 m/s (a 38 m/s ground pass went into its passer's own goal).
// A pass the curve already plays within the speed keeps its time; one that
// no time up to the slow point brings within it gets the slow point.
TEST(PassCurves, AGroundPassLeavesTheFootNoFasterThanTheKick) {
    test::SampleDisc::Mount();
    LaunchSolverSets::ms_instance.Load();
    BallPhysics ball(nullptr, BallTiming{kFps, 1.0f / kFps});
    ball.m_position = BallVec(0.0f, 0.108f, 0.0f, 1.0f);
    struct Case {
        float distance, shape, top;
        bool kept;  // the curve's time is already within the top speed
    };
    const Case cases[] = {
        {8.0f, 0.0f, 27.0f, true},  {20.0f, 1.0f, 27.0f, true},  {25.0f, 0.0f, 27.0f, false},
        {30.0f, 0.0f, 27.0f, false}, {40.0f, 0.5f, 27.0f, false}, {25.0f, 0.0f, 16.0f, false},
    };
    for (const Case& c : cases) {
        const float curve = Ai::GroundPassFlightTime(c.shape, c.distance, 0.0f, kFps);
        const float slow = Ai::GroundPassFlightTime(1.0f, c.distance, 0.0f, kFps);
        const float t = Ai::GroundPassTimeWithinSpeed(ball, c.distance, curve, slow, c.top, kFps);
        EXPECT_EQ(t == curve, c.kept) << c.distance << " m at " << c.shape;
        EXPECT_GE(t, curve) << c.distance;
        EXPECT_LE(t, slow + 1e-5f) << c.distance;
        const float speed = Ai::GroundPassLaunchSpeed(ball, c.distance, t);
        if (t < slow) {
            EXPECT_LE(speed, c.top) << c.distance << " m at " << c.shape;
            // The shortest such time: a frame sooner is too fast.
            if (!c.kept) {
                EXPECT_GT(Ai::GroundPassLaunchSpeed(ball, c.distance, t - 1.0f / kFps), c.top) << c.distance;
            }
        }
        EXPECT_NEAR((t - 1e-6f) * kFps, std::round((t - 1e-6f) * kFps), 1e-3f) << c.distance;
    }
    // Nothing to pass: the time as given.
    EXPECT_EQ(Ai::GroundPassTimeWithinSpeed(ball, 0.0f, 0.5f, 1.0f, 27.0f, kFps), 0.5f);
    LaunchSolverSets::ms_instance.Release();
}

TEST(PassCurves, LaneOpenness) {
    EXPECT_EQ(Ai::LaneOpenness(0.0f), 0.0f);
    EXPECT_EQ(Ai::LaneOpenness(3.0f), 0.0f);
    EXPECT_NEAR(Ai::LaneOpenness(6.5f), 0.5f, 1e-6f);
    EXPECT_EQ(Ai::LaneOpenness(10.0f), 1.0f);
    EXPECT_EQ(Ai::LaneOpenness(9e20f), 1.0f);
    const Vector3 a(0.0f, 0.0f, 0.0f, 1.0f), b(10.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(Ai::SquaredDistanceToSegment(Vector3(5.0f, 0.0f, 2.0f, 1.0f), a, b), 4.0f, 1e-5f);
    EXPECT_NEAR(Ai::SquaredDistanceToSegment(Vector3(-3.0f, 0.0f, 4.0f, 1.0f), a, b), 25.0f, 1e-4f);
    EXPECT_NEAR(Ai::SquaredDistanceToSegment(Vector3(13.0f, 0.0f, 4.0f, 1.0f), a, b), 25.0f, 1e-4f);
}

TEST(PassCurves, AirPassCurveAndDistanceTable) {
    // Short passes are pushed to shape 1 whatever the shape asked.
    EXPECT_NEAR(Ai::AirPassFlightTime(0.0f, 12.0f, kFps), Frames(0.012f * 12.0f + 1.1f), 1e-5f);
    EXPECT_NEAR(Ai::AirPassFlightTime(1.0f, 12.0f, kFps), Frames(1.244f), 1e-5f);
    EXPECT_NEAR(Ai::AirPassFlightTime(0.0f, 30.0f, kFps), Frames(0.03f * 30.0f + 1.4f), 1e-5f);
    EXPECT_NEAR(Ai::AirPassFlightTime(0.5f, 30.0f, kFps), Frames(0.025f * 30.0f + 1.2f), 1e-5f);
    struct Case {
        float distance;
        bool low;
        float expected;
    };
    const Case table[] = {
        {5.0f, true, 0.5f},   {7.5f, true, 0.7f},    {50.0f, true, 2.5f}, {50.0f, false, 3.41f},
        // Beyond the table's columns: the last; before them: the first.
        {60.0f, false, 3.41f}, {55.0f, true, 2.5f}, {2.0f, false, 0.9f}, {47.5f, false, 3.3f},
    };
    for (const Case& c : table)
        EXPECT_NEAR(Ai::FlightTimeFromTable(c.distance, c.low), c.expected, 1e-5f) << c.distance << " " << c.low;
}

TEST(PassCurves, ThrowsAndDirectLaunch) {
    EXPECT_NEAR(Ai::ThrowInFlightTime(20.0f, true), 400.0f / 450.0f + 0.35f, 1e-5f);
    EXPECT_NEAR(Ai::ThrowInFlightTime(20.0f, false), 1.25f, 1e-5f);
    const Vector3 v = Ai::DirectLaunchVelocity(Vector3(0.0f, 0.0f, 1.0f, 0.0f), 1.0f, 0.0f, false);
    EXPECT_NEAR(v.Length(), 40.0f, 1e-3f);
    EXPECT_NEAR(std::asin(v.y / v.Length()), 0.524f, 1e-4f);
    EXPECT_NEAR(v.x, 0.0f, 1e-5f);
    // The strength is squared, then its square taken: half strength adds
    // 25 x 0.0625.
    EXPECT_NEAR(Ai::DirectLaunchVelocity(Vector3(1.0f, 0.0f, 0.0f, 0.0f), 0.5f, 0.0f, true).Length(),
                15.0f + 25.0f * 0.0625f, 1e-3f);
}

TEST(PassCurves, LaunchVelocityAndSpin) {
    const float frame = 1.0f / kFps;
    const Vector3 o(0.0f, 0.0f, 0.0f, 1.0f);
    // Along the ground: d / T.
    const Vector3 ground = Ai::LaunchVelocity(o, Vector3(20.0f, 0.0f, 0.0f, 1.0f), 1.0f, false, frame);
    EXPECT_NEAR(ground.x, 20.0f, 1e-4f);
    EXPECT_EQ(ground.y, 0.0f);
    // Lofted: lands after T under gravity.
    const Vector3 air = Ai::LaunchVelocity(o, Vector3(20.0f, 0.0f, 0.0f, 1.0f), 2.0f, true, frame);
    EXPECT_NEAR(air.x, 10.0f, 1e-4f);
    EXPECT_NEAR(air.y, 9.81f, 0.15f);
    // Neither a zero time nor a zero distance divides by nothing.
    const Vector3 still = Ai::LaunchVelocity(o, o, 0.0f, true, frame);
    EXPECT_TRUE(std::isfinite(still.x) && std::isfinite(still.y) && std::isfinite(still.z));
    EXPECT_NEAR(Ai::LaunchVelocity(o, Vector3(1.0f, 0.0f, 0.0f, 1.0f), 0.0f, false, frame).x, kFps, 1e-2f);
    for (float x : {-3.0f, -1.0f, -0.3f, 0.0f, 0.5f, 1.0f, 4.0f})
        EXPECT_NEAR(Ai::FastArcTangent(x), std::atan(x), 0.01f) << x;
    // The spin is pulled to within the ability's reach of the natural one.
    const Vector3 natural(0.0f, 0.0f, 0.0f, 1.0f);
    const Vector3 limited = Ai::LimitSpinDeviation(Vector3(0.0f, 2.0f, 0.0f, 1.0f), natural, 1.0f, 0.5f, 0.0f);
    EXPECT_NEAR(limited.y, 0.5f, 1e-5f);
    EXPECT_NEAR(Ai::LimitSpinDeviation(Vector3(0.3f, 0.0f, 0.1f, 1.0f), natural, 1.0f, 1.0f, 0.0f).x, 0.0f, 1e-6f);
}

TEST(PassCurves, RangeTailoringAndTurn) {
    // Full strength, top skill: the narrowed range's far end, its widest.
    const Ai::DistanceRange r = Ai::TailorAirRange({10.0f, 60.0f}, 1.0f, 1.0f);
    const float hi = 60.0f - (0.115f + 0.035f) * 25.0f;
    EXPECT_NEAR((r.min + r.max) * 0.5f, hi, 1e-3f);
    EXPECT_NEAR(r.max - r.min, 0.15f * 50.0f, 1e-3f);
    // No strength, no skill: the near end, narrow.
    const Ai::DistanceRange s = Ai::TailorAirRange({10.0f, 60.0f}, 0.0f, 0.0f);
    EXPECT_NEAR((s.min + s.max) * 0.5f, 10.0f + 0.016f * 25.0f, 1e-3f);
    // Straight back against the run: 0.77; along it (or half turned): full.
    EXPECT_NEAR(Ai::TurnedStrengthLimit(3.14159265f), 0.77f, 1e-6f);
    EXPECT_NEAR(Ai::TurnedStrengthLimit(1.5707963f), 1.0f, 1e-6f);
    EXPECT_NEAR(Ai::TurnedStrengthLimit(0.0f), 1.0f, 1e-6f);
}

// ---- Crosses ---------------------------------------------------------------------------

TEST(CrossTables, TypesRowsAndTables) {
    struct TypeCase {
        bool setPiece;
        float strength;
        bool known;
        float lateral;
        int32_t type;
    };
    const TypeCase types[] = {
        {true, 0.9f, true, 0.0f, 2}, {true, 0.8f, true, 0.0f, 1}, {false, 0.0f, false, -0.9f, 1},
        {false, 0.0f, true, -0.5f, 2}, {false, 0.0f, true, 0.5f, 0}, {false, 0.0f, true, 0.2f, 1},
    };
    for (const TypeCase& c : types) EXPECT_EQ(Ai::CrossTypeFor(c.setPiece, c.strength, c.known, c.lateral), c.type);
    int32_t row = -1;
    float fraction = -1.0f;
    Ai::CrossSkillRows(0.5f, row, fraction);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(fraction, 0.0f);
    Ai::CrossSkillRows(0.25f, row, fraction);
    EXPECT_EQ(row, 0);
    EXPECT_NEAR(fraction, 0.5f, 1e-6f);
    EXPECT_EQ(Ai::CrossKickedKind(-6.0f), 21);
    EXPECT_EQ(Ai::CrossKickedKind(13.0f), 1);
    EXPECT_EQ(Ai::CrossKickedKind(0.0f), 16);
    // A short type-2 delivery cannot be played.
    EXPECT_EQ(Ai::CrossFlightTime(2, 0, 0.0f, 10.0f, true, kFps), Ai::PaOneTime::kUnset);
    // Grid: 10 m on row 1 of type 1, 12.5 m halfway to 15 m.
    EXPECT_NEAR(Ai::CrossFlightTime(1, 1, 0.0f, 10.0f, false, kFps), Frames(1.4f), 1e-5f);
    EXPECT_NEAR(Ai::CrossFlightTime(1, 1, 0.0f, 12.5f, false, kFps), Frames(1.5f), 1e-5f);
    // Header table: between the breakpoints 7 and 12 of type 1 row 1.
    EXPECT_NEAR(Ai::CrossFlightTime(1, 1, 0.0f, 9.5f, true, kFps), Frames(1.05f), 1e-5f);
    // Beyond the last breakpoint: the last column; far beyond the grid too.
    EXPECT_NEAR(Ai::CrossFlightTime(1, 0, 0.0f, 90.0f, true, kFps), Frames(3.3f), 1e-5f);
    EXPECT_NEAR(Ai::CrossFlightTime(0, 0, 0.0f, 200.0f, false, kFps), Frames(3.7f), 1e-5f);
}

// ---- Inside a match --------------------------------------------------------------------

class PassInMatch : public testing::Test {
protected:
    void SetUp() override {
        m_match.StartMatch();
        m_team = m_match.GameRef().GetTeam(0);
        m_passer = m_team->GetPlayer(5);
    }
    float Ability(const Ai::Player* p, int32_t id) const { return Ai::GetBaseAbility(*p->GetAbilities(), id); }

    test::MatchHarness m_match;
    Ai::Team* m_team = nullptr;
    Ai::Player* m_passer = nullptr;
};

TEST_F(PassInMatch, RangesAndKickedKindsByClassAndContact) {
    Ai::PaAirPass air(m_passer);
    EXPECT_EQ(air.GetEventKind(), 26);
    air.SetContactKind(0);
    EXPECT_EQ(air.GetRange(0).min, 5.0f);
    EXPECT_EQ(air.GetRange(1).max, 17.0f);
    EXPECT_EQ(air.GetEventKind(), 16);
    air.SetContactKind(3);
    EXPECT_EQ(air.GetRange(0).max, 60.0f);
    EXPECT_EQ(air.GetEventKind(), 15);
    Ai::PaGroundPass ground(m_passer);
    EXPECT_EQ(ground.GetEventKind(), 2);
    EXPECT_EQ(ground.GetRange(0).max, 27.0f);
    Ai::PaThroughGroundPass through(m_passer);
    EXPECT_EQ(through.GetEventKind(), 0);
    EXPECT_EQ(through.GetRange(1).max, 35.0f);
    Ai::PaThrowIn throwIn(m_passer);
    EXPECT_EQ(throwIn.GetEventKind(), 8);
    EXPECT_EQ(throwIn.GetContactKind(), 22);
    EXPECT_EQ(throwIn.GetRange(0).max, 30.0f);
    Ai::PaCross cross(m_passer);
    EXPECT_EQ(cross.GetLoftKind(), 2);
    EXPECT_EQ(cross.GetRange(0).max, 50.0f);
}

TEST_F(PassInMatch, KnockDownHeaderIsPlannedForSeventeenMetres) {
    Ai::PaKnockDown knockDown(m_passer);
    knockDown.SetContactKind(0);
    knockDown.SetReceiver(m_team->GetPlayer(6));
    knockDown.SetTargetPoint(Vector3(20.0f, 0.0f, 0.0f, 1.0f));
    const float t = knockDown.SetUpLaunch(20.0f);
    EXPECT_EQ(knockDown.GetLaunchDistance(), 17.0f);
    // The low row (played to somebody) at 17 m, shortened for the head.
    EXPECT_NEAR(t, Ai::FlightTimeFromTable(17.0f, true) * 0.8f, 1e-5f);
}

TEST_F(PassInMatch, CrossTakesTheHeaderTableForAHighTarget) {
    // Without a formation point the cross is of the standard type, which
    // has both tables at 20 m.
    if (Ai::FormationPosition* position = m_passer->GetFormationPos())
        position->SetTarget(Vector3(-9e20f, -9e20f, -9e20f, 1.0f));
    Ai::PaCross cross(m_passer);
    cross.SetContactKind(2);
    cross.SetReceiver(m_team->GetPlayer(9));
    const float skill = cross.GetSkill();
    int32_t row = 0;
    float fraction = 0.0f;
    Ai::CrossSkillRows(skill, row, fraction);
    cross.ChooseCrossType(0.0f);
    const int32_t type = cross.GetCrossType();
    cross.SetTargetPoint(Vector3(20.0f, 2.0f, 0.0f, 1.0f));
    EXPECT_NEAR(cross.SetUpLaunch(20.0f), Ai::CrossFlightTime(type, row, fraction, 20.0f, true, kFps), 1e-5f);
    cross.SetTargetPoint(Vector3(20.0f, 1.2f, 0.0f, 1.0f));
    EXPECT_NEAR(cross.SetUpLaunch(20.0f), Ai::CrossFlightTime(type, row, fraction, 20.0f, false, kFps), 1e-5f);
}

struct KickCounter {
    int32_t kicks = 0;
    BallKickedEvent last{};
    void On(const BallKickedEvent& e) { ++kicks, last = e; }
};

TEST_F(PassInMatch, NoBallKickedEventWithoutAKind) {
    KickCounter counter;
    EventManager::ms_instance.Connect(&counter, &KickCounter::On);
    int32_t& kicks = counter.kicks;
    Ai::PaPass pass(m_passer);
    EXPECT_EQ(pass.GetEventKind(), Ai::PaPass::kNoEvent);
    pass.EmitBallKicked();
    EXPECT_EQ(kicks, 0);
    Ai::PaGroundPass ground(m_passer);
    ground.SetReceiver(m_team->GetPlayer(6));
    ground.EmitBallKicked();
    EXPECT_EQ(kicks, 1);
    EXPECT_EQ(counter.last.kickKind, 2);
    EXPECT_EQ(counter.last.noReceiver, 0);
    EXPECT_EQ(counter.last.receiverId, m_team->GetPlayer(6)->GetPlayerId());
    EventManager::ms_instance.Disconnect(&counter, &KickCounter::On);
}

TEST_F(PassInMatch, NoReceiverAimsAlongTheDirectionAtMidRange) {
    Ai::PaAirPass pass(m_passer);
    pass.SetContactKind(4);
    pass.SetOrigin(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    pass.SetDirection(Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    Vector3 target;
    pass.ChooseTarget(target);
    // Along the direction, at least as far as the range's near end.
    EXPECT_NEAR(target.x, 0.0f, 1.5f);
    EXPECT_GT(target.z, 0.0f);
}

// Whether a pass's line runs on into a goal: towards its line, between the
// posts or a margin beside them.
TEST_F(PassInMatch, APassLineRunsIntoTheGoalOnlyTowardsItsMouth) {
    const Ai::PitchGoal& goal = *m_team->GetOwnGoal();
    const float line = goal.GetGoalLineX(), back = line > 0.0f ? 1.0f : -1.0f;
    const float half = goal.GetMouthWidth() * 0.5f, length = std::fabs(line);
    // From 10 m across, 10 m back along a line that reaches the goal line
    // just inside the far post.
    const float farPost = 10.0f + (-half + 0.1f - 10.0f) * 10.0f / (length - 30.0f);
    struct Case {
        const char* why;
        float fromX, fromZ, toX, toZ;  // x: metres from the middle towards this goal
        bool in;
    } cases[] = {
        {"straight back to the middle", 30.0f, 0.0f, 45.0f, 0.0f, true},
        {"back at an angle, inside the far post", 30.0f, 10.0f, 40.0f, farPost, true},
        {"back, 1.5 m wide of the post", 30.0f, half + 1.5f, 45.0f, half + 1.5f, false},
        {"across the pitch", 30.0f, 0.0f, 30.0f, 20.0f, false},
        {"forward", 30.0f, 0.0f, 10.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        const Vector3 from(back * c.fromX, 0.0f, c.fromZ, 1.0f), to(back * c.toX, 0.0f, c.toZ, 1.0f);
        EXPECT_EQ(Ai::PassLineRunsIntoGoal(from, to, goal, 1.0f), c.in) << c.why;
    }
}

// A ground pass back to the keeper in line with his goal is played softly
// though an opponent presses its lane; the same pass across the pitch is
// struck harder (as hard as the passer's kick leaves it).
TEST_F(PassInMatch, APassBackTowardsHisOwnGoalIsPlayedSoftly) {
    const float line = m_team->GetOwnGoal()->GetGoalLineX(), back = line > 0.0f ? 1.0f : -1.0f;
    Ai::Player* keeper = m_team->GetKeeper();
    Ai::Player* presser = m_match.GameRef().GetTeam(1)->GetPlayer(9);
    auto flight = [&](const Vector3& from, const Vector3& to) {
        m_passer->SetPosition(from);
        keeper->SetPosition(to);
        presser->SetPosition((from + to) * 0.5f + Vector3(0.0f, 0.0f, 1.0f, 0.0f));
        Ai::PaGroundPass pass(m_passer);
        pass.SetOrigin(from);
        pass.SetReceiver(keeper);
        pass.SetTargetPoint(to);
        return pass.SetUpLaunch((to - from).Length());
    };
    const float d = 20.0f;
    const Vector3 from(back * (line * back - 30.0f), 0.0f, 0.0f, 1.0f);
    const float toGoal = flight(from, from + Vector3(back * d, 0.0f, 0.0f, 0.0f));
    const float across = flight(from, from + Vector3(0.0f, 0.0f, d, 0.0f));
    EXPECT_GE(toGoal, Ai::GroundPassFlightTime(Ai::kOwnGoalLinePassShape, d, 0.0f, kFps) - 1e-4f);
    EXPECT_LT(across, toGoal - 1.0f / kFps);
}

TEST_F(PassInMatch, LaneTurnsToTheNearestFreeDirection) {
    // The arcs live on the AI heap: inside a match.
    // One player straight on blocks 0.1 rad either side: the pass turns by
    // that much.
    const float centre[] = {0.0f}, half[] = {0.1f};
    EXPECT_NEAR(std::fabs(Ai::TurnToFreeLane(0.0f, centre, half, 1)), 0.1f, 1e-4f);
    // A player off the line leaves the pass alone.
    const float aside[] = {1.0f};
    EXPECT_EQ(Ai::TurnToFreeLane(0.0f, aside, half, 1), 0.0f);
    // A player half a metre ahead blocks 0.7 rad either side: a pass turned
    // that far misses its receiver, so it keeps its line beyond the limit
    // and turns within it.
    const float near[] = {0.7f};
    EXPECT_EQ(Ai::TurnToFreeLane(0.0f, centre, near, 1, 0.35f), 0.0f);
    EXPECT_NEAR(std::fabs(Ai::TurnToFreeLane(0.0f, centre, half, 1, 0.35f)), 0.1f, 1e-4f);
}

}  // namespace

namespace {

// A passer on the ball in normal play with his receiver 15 m ahead, nobody
// else near; the pass is the passer's action as the possessor starts it.
class PassPlayed : public testing::Test {
protected:
    void Start() {
        m_match.reset();
        m_match = std::make_unique<test::MatchHarness>();
        m_match->StartMatchWithoutState();
        Ai::Game& game = m_match->GameRef();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &game))->Activate();
        for (int32_t side = 0; side < 2; ++side) {
            Ai::Team& team = *game.GetTeam(side);
            for (int32_t i = 0; i < team.GetPlayerCount(); ++i)
                team.GetPlayer(i)->SetPosition(Vector3(-40.0f + 6.0f * float(i), 0.0f, side ? 33.0f : -33.0f, 1.0f));
        }
        m_sign = game.GetTeam(0)->GetPitchEnd() == 0 ? 1.0f : -1.0f;
        m_passer = game.GetTeam(0)->GetPlayer(7);
        m_receiver = game.GetTeam(0)->GetPlayer(9);
        m_passer->SetPosition(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
        m_passer->SetOrientation(Vector3(m_sign, 0.0f, 0.0f, 0.0f));
        m_receiver->SetPosition(Vector3(15.0f * m_sign, 0.0f, 2.0f, 1.0f));
        game.GetBall().PlaceAt(Vector3(0.3f * m_sign, 0.11f, 0.0f, 1.0f));
        ASSERT_TRUE(m_passer->ChangeRole(Ai::CLASS_PRPOSSESSOR));
    }
    Vector3 Ball() {
        const BallVec b = m_match->GameRef().GetBall().GetPhysics().GetPosition();
        return Vector3(b.x, b.y, b.z, 1.0f);
    }

    std::unique_ptr<test::MatchHarness> m_match;
    Ai::Player* m_passer = nullptr;
    Ai::Player* m_receiver = nullptr;
    float m_sign = 1.0f;
};

// In open play a cross takes its type from where the crosser's formation
// point lies across the pitch, seen from the side he stands on: towards the
// far side type 2, his own side type 0, the middle and an unset point type 1.
TEST_F(PassPlayed, AnOpenPlayCrossTakesItsTypeFromThePassersFormationPoint) {
    Start();
    const float half = Ai::Pitch::m_pInstance->GetWidth() * 0.5f;
    Ai::FormationPosition* position = m_passer->GetFormationPos();
    ASSERT_NE(position, nullptr);
    const struct {
        float standZ;     // where the crosser stands across the pitch
        float homeZ;      // his formation point's lateral fraction; 9: unset
        int32_t type;
    } cases[] = {{20.0f, -0.5f, 2}, {20.0f, 0.5f, 0}, {20.0f, 0.2f, 1}, {-20.0f, 0.5f, 2}, {-20.0f, -0.5f, 0},
                 {20.0f, 9.0f, 1}};
    for (const auto& c : cases) {
        m_passer->SetPosition(Vector3(30.0f * m_sign, 0.0f, c.standZ, 1.0f));
        position->SetTarget(c.homeZ > 1.0f ? Vector3(-9e20f, -9e20f, -9e20f, 1.0f)
                                           : Vector3(25.0f * m_sign, 0.0f, c.homeZ * half, 1.0f));
        Ai::PaCross cross(m_passer);
        cross.ChooseCrossType(0.5f);
        EXPECT_EQ(cross.GetCrossType(), c.type) << c.standZ << " " << c.homeZ;
    }
}

// A pass asked to start a one-two starts the team's tracker as it begins:
// the passer runs on for the return, the receiver is to play it back; a
// plain pass leaves the tracker alone, and a running pair makes the runner's
// own requests wait while the return passer's go on.
TEST_F(PassPlayed, AOneTwoPassStartsTheTrackerWithThePasserAsRunner) {
    for (const bool oneTwo : {false, true}) {
        Start();
        auto* pass = static_cast<Ai::PaPass*>(Ai::CreateById(Ai::CLASS_PAGROUNDPASS, m_passer));
        ASSERT_NE(pass, nullptr);
        pass->SetContactKind(2);
        if (oneTwo) pass->AskForOneTwo(1);
        ASSERT_EQ(pass->PassTo(m_receiver), 1);
        EXPECT_EQ(pass->IsOneTwoStarted(), oneTwo);
        m_passer->StartAction(pass);
        m_match->Run(1);
        const Ai::OneTwoTracker& tracker = m_passer->GetTeam()->GetOneTwoTracker();
        EXPECT_EQ(tracker.IsActive() != 0, oneTwo);
        if (!oneTwo) continue;
        EXPECT_EQ(tracker.GetRunner(), m_passer);
        EXPECT_EQ(tracker.GetReturnPasser(), m_receiver);
        EXPECT_EQ(tracker.GetKind(), 1);
        ASSERT_TRUE(m_receiver->GetCurrentRole() && m_receiver->GetCurrentRole()->IsA(Ai::CLASS_PRBALLUSER));
        EXPECT_TRUE(static_cast<Ai::PrBallUser*>(m_receiver->GetCurrentRole())->IsOneTwoLockFree());
        m_passer->GetTeam()->GetOneTwoTracker().Stop(0);
    }
}

// A pass whose contact is never timed is never struck: it gives its passer
// up after a few seconds rather than hold him, and the ball at his feet that
// nobody else may play, for the rest of the half.
TEST_F(PassPlayed, APassThatNeverComesToItsStrikeLetsThePasserGo) {
    Start();
    auto* pass = static_cast<Ai::PaPass*>(Ai::CreateById(Ai::CLASS_PAGROUNDPASS, m_passer));
    ASSERT_NE(pass, nullptr);
    pass->AddReference();
    pass->SetContactKind(2);
    ASSERT_EQ(pass->PassTo(m_receiver), 1);
    m_passer->StartAction(pass);
    const float started = Ai::GetAiTime();
    float released = -1.0f;
    while (released < 0.0f && Ai::GetAiTime() - started < 2.0f * Ai::PaPass::kUnstruckLimit) {
        pass->SetContactTime(-1.0f);
        m_match->Run(1);
        if (m_passer->GetCurrentAction() != pass) released = Ai::GetAiTime();
    }
    EXPECT_EQ(m_match->GameRef().GetBall().GetPassTally().Get(0, Ai::PassTally::RowFor(Ai::CLASS_PAGROUNDPASS),
                                                              Ai::PassTally::kTried),
              0);
    ASSERT_GT(released, 0.0f);
    EXPECT_NEAR(released - started, Ai::PaPass::kUnstruckLimit, 0.1f);
    pass->ReleaseReference();
}

// The ball of a possessor whose pass is given up unstruck is let go: he
// chose again, met the same ball (lying under him, say), failed the same way
// and held it for the rest of the half. A reception starts for it.
TEST_F(PassPlayed, APassGivenUpUnstruckLetsItsPossessorsBallGo) {
    Start();
    Ai::Ball& ball = m_match->GameRef().GetBall();
    auto* pass = static_cast<Ai::PaPass*>(Ai::CreateById(Ai::CLASS_PAGROUNDPASS, m_passer));
    ASSERT_NE(pass, nullptr);
    pass->AddReference();
    pass->SetContactKind(2);
    ASSERT_EQ(pass->PassTo(m_receiver), 1);
    // His role takes the ball with an action of its own; the pass replaces it.
    ball.SetHolder(m_passer);
    m_passer->StartAction(pass);
    ASSERT_EQ(m_passer->GetCurrentAction(), pass);
    ASSERT_TRUE(ball.GetHolder() == m_passer || ball.GetSecondHolder() == m_passer);
    const float started = Ai::GetAiTime();
    while (m_passer->GetCurrentAction() == pass && Ai::GetAiTime() - started < 2.0f * Ai::PaPass::kUnstruckLimit) {
        pass->SetContactTime(-1.0f);
        m_match->Run(1);
    }
    ASSERT_NE(m_passer->GetCurrentAction(), pass);
    EXPECT_GE(Ai::GetAiTime() - started, Ai::PaPass::kUnstruckLimit);
    EXPECT_EQ(ball.GetHolder(), nullptr);
    EXPECT_EQ(ball.GetSecondHolder(), nullptr);
    bool reception = false;
    for (int32_t frame = 0; frame < 60 && !reception; ++frame) {
        m_match->Run(1);
        reception = Ai::GameServices::BallPlay().IsReceptionActive() || ball.GetHolder() || ball.GetSecondHolder();
    }
    EXPECT_TRUE(reception);
    pass->ReleaseReference();
}

TEST_F(PassPlayed, TheReceiverIsToldUntilTheStrikeAndTheBallHeadsForHim) {
    struct Case {
        int32_t classId;
        float maxSpeed;  // the launch no faster than this (m/s)
    };
    for (const Case& c : {Case{Ai::CLASS_PAGROUNDPASS, 27.0f}, Case{Ai::CLASS_PAAIRPASS, 25.0f}}) {
        Start();
        auto* pass = static_cast<Ai::PaPass*>(Ai::CreateById(c.classId, m_passer));
        ASSERT_NE(pass, nullptr);
        pass->SetContactKind(2);
        ASSERT_EQ(pass->PassTo(m_receiver), 1);
        EXPECT_EQ(pass->GetReceiver(), m_receiver);
        m_passer->StartAction(pass);
        m_match->Run(1);
        // Told at the first update, he keeps his receiving role until the
        // strike.
        const Ai::PassTally& tally = m_match->GameRef().GetBall().GetPassTally();
        bool struck = false;
        for (int32_t frame = 0; frame < 120 && !struck; ++frame) {
            struck = tally.Get(0, Ai::PassTally::RowFor(c.classId), Ai::PassTally::kTried) == 1;
            if (struck) break;
            ASSERT_NE(m_receiver->GetCurrentRole(), nullptr) << frame;
            EXPECT_TRUE(m_receiver->GetCurrentRole()->IsA(Ai::CLASS_PRRECEIVER)) << frame;
            m_match->Run(1);
        }
        ASSERT_TRUE(struck) << c.classId;
        const Vector3 from = Ball();
        m_match->Run(2);
        const BallVec v = m_match->GameRef().GetBall().GetPhysics().GetVelocity();
        const Vector3 velocity(v.x, v.y, v.z, 0.0f);
        EXPECT_LT(velocity.Length(), c.maxSpeed) << c.classId;
        const Vector3 to = m_receiver->GetPosition() - from;
        EXPECT_GT(Vector3(velocity.x, 0.0f, velocity.z, 0.0f).Normalised().Dot(Vector3(to.x, 0.0f, to.z, 0.0f).Normalised()),
                  0.9f)
            << c.classId;
    }
}

}  // namespace
