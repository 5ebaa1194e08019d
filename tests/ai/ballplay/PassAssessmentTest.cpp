// The pass target assessment: its geometry on hand-made discs (the rim cut by
// a reach disc, the forward arc, the off-pitch rim, the carried interval
// arcs, the fallbacks), then whole assessments and the human pass's receiver
// choice on the scenes in tests/ai/scenes inside a match of the sample disc.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/PassAssessment.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "tests/common/BallPlayScene.h"
#include "tests/common/MatchHarness.h"
#include "tests/common/TestPaths.h"

namespace pass_assessment_test {

constexpr float kDeg = 0.017453292f;

Vector3 At(float x, float z) { return Vector3(x, 0.0f, z, 1.0f); }
float Ground(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

std::vector<Ai::Arc> ArcsOf(const Ai::ArcSet& set) {
    Ai::Arc arcs[32];
    const int32_t n = set.GetArcs(arcs, 32);
    return std::vector<Ai::Arc>(arcs, arcs + (n < 32 ? n : 32));
}

bool Blocked(const Ai::ArcSet& set, float angle) {
    for (const Ai::Arc& arc : ArcsOf(set))
        if (arc.Contains(angle)) return true;
    return false;
}

// The assessment with its working parts opened for the geometry tests.
class Probe : public Ai::PassAssessment {
public:
    using PassAssessment::PassAssessment;
    using PassAssessment::BlockRegions;
    using PassAssessment::GetFlightWindow;
    void SetUserOnly(Ai::Player* player, const Vector3& position) {
        m_pUser = player;
        m_userPosition = position;
    }
    void SetEnd(const Vector3& end) { m_endPoint = end; }
    void SetCommonTiming(int32_t flag) { m_commonTiming = flag; }
    void AddObstacle(const Vector3& centre, float radius) {
        Obstacle& o = m_obstacles[m_obstacleCount++];
        o.reach.centre = centre;
        o.reach.radius = radius;
        o.position = centre;
        o.status = kUntested;
    }
    Ai::IntervalList& Intervals() { return m_intervals; }
    void Working() { CopyBlockedToWorking(); }
    void Collect() { CollectObstacles(); }
};

// ---- In a match -------------------------------------------------------------------

class AssessmentInMatch : public testing::Test {
protected:
    void SetUp() override {
        m_match.StartMatchWithoutState();
        m_game = &m_match.GameRef();
    }
    void TearDown() override {
        for (Ai::Player* player : m_acquired) player->ReleaseBallUserContext();
    }
    void LoadScene(const char* name) {
        m_scene = test::BallPlayScene();
        ASSERT_TRUE(m_scene.Load((test::SourceDir() + "/tests/ai/scenes/" + name).c_str())) << m_scene.error;
        m_scene.Apply(*m_game);
    }
    Ai::Player* Player(int side, int index) { return m_game->GetTeam(side)->GetPlayer(index); }
    // The passer's context, looking at the scene.
    Ai::BallUserTactics* Look(Ai::Player* passer) {
        auto* tactics = static_cast<Ai::BallUserTactics*>(passer->GetBallUserContext());
        if (!tactics) {
            m_acquired.push_back(passer);
            tactics = static_cast<Ai::BallUserTactics*>(passer->AcquireBallUserContext());
        }
        tactics->EvaluateShared();
        m_scene.ObserveVelocities(*tactics);
        return tactics;
    }

    test::MatchHarness m_match;
    Ai::Game* m_game = nullptr;
    test::BallPlayScene m_scene;
    std::vector<Ai::Player*> m_acquired;
};

// ---- The rim and the discs ------------------------------------------------------

TEST_F(AssessmentInMatch, ReachDiscCutsTheRimFacingTheOpponent) {
    // R = 2 with an opponent's reach disc of radius 2 whose centre lies 3 m
    // away: cut at a = 1.5 m, h = sqrt(4 - 2.25) either side.
    Probe probe;
    probe.SetTargetDisc(Ai::Circle{At(20.0f, 0.0f), 2.0f});
    probe.AddObstacle(At(23.0f, 0.0f), 2.0f);
    probe.TestCandidates();
    ASSERT_EQ(probe.GetRegionCount(), 1);
    EXPECT_EQ(probe.GetObstacle(0).status, Ai::TargetAssessment::kCuts);
    const Ai::CircleCrossing& cut = probe.GetRegion(0).crossing;
    for (const Vector3& p : cut.points) {
        EXPECT_NEAR(p.x, 21.5f, 1e-4f);
        EXPECT_NEAR(std::fabs(p.z), std::sqrt(1.75f), 1e-4f);
    }
    probe.BlockRegions();
    EXPECT_TRUE(Blocked(probe.GetBlockedArcs(), 0.0f));
    EXPECT_FALSE(Blocked(probe.GetBlockedArcs(), Ai::kPi));
    EXPECT_FALSE(Blocked(probe.GetBlockedArcs(), Ai::kPi * 0.5f));

    // A reach disc wholly inside the target disc blocks nothing by itself.
    Probe inner;
    inner.SetTargetDisc(Ai::Circle{At(20.0f, 0.0f), 4.0f});
    inner.AddObstacle(At(21.0f, 0.0f), 1.0f);
    inner.TestCandidates();
    EXPECT_EQ(inner.GetObstacle(0).status, Ai::TargetAssessment::kClear);
    EXPECT_EQ(inner.GetRegionCount(), 0);
}

TEST_F(AssessmentInMatch, OpponentsNearTheDiscAreObstacles) {
    // Taken up to 2.6 R from C: at 2.5 R he is, at 2.7 R he is not.
    struct Case {
        float distanceInR;
        int32_t taken;
    };
    const Case cases[] = {{2.5f, 1}, {2.7f, 0}};
    for (const Case& c : cases) {
        Probe probe;
        probe.SetUserOnly(Player(0, 9), At(0.0f, 0.0f));
        probe.SetTargetDisc(Ai::Circle{At(0.0f, 0.0f), 2.0f});
        probe.SetTimeScale(1.0f);
        for (int32_t i = 0; i < 11; ++i) Player(1, i)->SetPosition(At(40.0f, -30.0f + 3.0f * float(i)));
        Player(1, 4)->SetPosition(At(2.0f * c.distanceInR, 0.0f));
        probe.Collect();
        EXPECT_EQ(probe.GetObstacleCount(), c.taken) << c.distanceInR;
    }
}

TEST_F(AssessmentInMatch, PowerIsAtLeastTheRunToTheBall) {
    // 0.1 s with the passer 1 m from the ball: 0.2; 3.9 m away: 3.9 / 13.
    struct Case {
        float away, given, expected;
    };
    const Case cases[] = {{1.0f, 0.1f, 0.2f}, {3.9f, 0.1f, 0.3f}, {1.0f, 0.7f, 0.7f}};
    Ai::Player* passer = Player(0, 6);
    passer->SetPosition(At(0.0f, 0.0f));
    for (const Case& c : cases) {
        m_game->GetBall().PlaceAt(Vector3(c.away, 0.108f, 0.0f, 1.0f));
        Ai::PassAssessment assessment(Look(passer));
        assessment.SetPower(c.given);
        EXPECT_NEAR(assessment.GetPower(), c.expected, 1e-5f) << c.away;
    }
}

TEST_F(AssessmentInMatch, CommonTimingShapeFromPositionAndPassing) {
    Ai::Player* passer = Player(0, 6);
    const float passing = 0.25f * Ai::GetBaseAbility(*passer->GetAbilities(), Ai::kPassingAccuracy) +
                          0.25f * Ai::GetBaseAbility(*passer->GetAbilities(), Ai::kPassingVision);
    const struct {
        uint8_t position;
        float base;
    } cases[] = {{3, 0.5f}, {4, 0.5f}, {5, 0.25f}, {2, 0.0f}};
    for (const auto& c : cases) {
        passer->SetPositionCode(c.position);
        EXPECT_NEAR(Ai::OptionAssessment::CommonTimingShape(passer), c.base + passing, 1e-6f) << int(c.position);
    }
}

TEST_F(AssessmentInMatch, ToleranceOfAnOptionAtTwentyMetres) {
    // 4 / 20 rad without a preferred angle, 1 / 20 with one: an aim at the
    // arc's start moves in by that much.
    Probe probe;
    probe.SetTargetDisc(Ai::Circle{At(20.0f, 0.0f), 2.0f});
    probe.SetReferenceDistance(20.0f);
    const Ai::Arc arc(0.0f, 1.0f);
    struct Case {
        bool preferred;
        float expected;
    };
    for (const Case& c : {Case{false, 0.2f}, Case{true, 0.05f}}) {
        probe.SetPreferredAngle(c.preferred ? 0.0f : Ai::kUnsetLow);
        Ai::PassOption option;
        // Without a preferred angle the option aims at the goal (straight
        // along +x from C, the arc's start).
        ASSERT_TRUE(probe.MakeOptionAtArc(arc, true, option));
        const float angle = Ai::GetHeading(option.target - At(20.0f, 0.0f));
        EXPECT_NEAR(angle, c.expected, 1e-4f) << c.preferred;
        EXPECT_NEAR(Ground(option.target, At(20.0f, 0.0f)), 2.0f, 1e-4f);
    }
}

TEST_F(AssessmentInMatch, ForwardArcByGoalAndPlay) {
    // Home attacks +x. The goal's cone (g +- 60) meets the direction of
    // play's (+-70): their common part, at least 50 degrees wide.
    const float goalX = Ai::Pitch::m_pInstance->GetGoal(1 - Player(0, 9)->GetTeam()->GetPitchEnd()).GetGoalLineX();
    struct Case {
        const char* name;
        float goalDegrees;  // direction from the end point to the goal
        float start, end;
    };
    const Case cases[] = {
        {"goal straight ahead", 0.0f, 300.0f, 60.0f},
        {"goal at 100 degrees", 100.0f, 30.0f, 80.0f},
        {"goal behind", 180.0f, 120.0f, 240.0f},
    };
    for (const Case& c : cases) {
        Probe probe;
        probe.SetUserOnly(Player(0, 9), At(0.0f, 0.0f));
        const float a = c.goalDegrees * kDeg;
        probe.SetEnd(At(goalX - 10.0f * std::cos(a), -10.0f * std::sin(a)));
        const Ai::Arc arc = probe.GetForwardArc();
        EXPECT_NEAR(arc.GetStart() / kDeg, c.start, 0.01f) << c.name;
        EXPECT_NEAR(arc.GetEnd() / kDeg, c.end, 0.01f) << c.name;
    }
}

TEST_F(AssessmentInMatch, RimOutsideTheForwardArcIsBlocked) {
    // The end point inside the disc with the goal straight ahead: the 240
    // degrees from g + 60 round to g - 60 are blocked.
    Probe inside;
    inside.SetUserOnly(Player(0, 9), At(0.0f, 0.0f));
    inside.SetTargetDisc(Ai::Circle{At(0.0f, 0.0f), 3.0f});
    inside.SetEnd(At(0.0f, 0.0f));
    inside.BlockOutsideForwardArc();
    ASSERT_EQ(ArcsOf(inside.GetBlockedArcs()).size(), 1u);
    EXPECT_NEAR(ArcsOf(inside.GetBlockedArcs())[0].GetWidth() / kDeg, 240.0f, 0.1f);
    EXPECT_FALSE(Blocked(inside.GetBlockedArcs(), 0.0f));
    EXPECT_TRUE(Blocked(inside.GetBlockedArcs(), Ai::kPi));

    // The end point 10 m behind a disc of radius 9.5 with both edges of
    // the forward arc cutting it: only the rim beyond each edge (at 150 and
    // 210 degrees round C); the near rim facing the end point and the far
    // rim between the edges stay free.
    Probe outside;
    outside.SetUserOnly(Player(0, 9), At(0.0f, 0.0f));
    outside.SetTargetDisc(Ai::Circle{At(0.0f, 0.0f), 9.5f});
    outside.SetEnd(At(-10.0f, 0.0f));
    outside.BlockOutsideForwardArc();
    EXPECT_EQ(ArcsOf(outside.GetBlockedArcs()).size(), 2u);
    for (float degrees : {150.0f, 210.0f}) EXPECT_TRUE(Blocked(outside.GetBlockedArcs(), degrees * kDeg)) << degrees;
    for (float degrees : {0.0f, 90.0f, 180.0f, 270.0f})
        EXPECT_FALSE(Blocked(outside.GetBlockedArcs(), degrees * kDeg)) << degrees;
}

TEST_F(AssessmentInMatch, IntervalArcsCarriedOntoTheRim) {
    // Directions from O between -3 and +3 degrees are blocked: the lines
    // both cut a disc 20 m away, so the near and the far rim between them go
    // and the rim outside the lines stays free.
    Probe probe;
    probe.SetOrigin(At(0.0f, 0.0f));
    probe.SetTargetDisc(Ai::Circle{At(20.0f, 0.0f), 2.0f});
    probe.Intervals().AddBlockedArc(Ai::Arc(357.0f * kDeg, 3.0f * kDeg));
    probe.CarryIntervalArcs();
    EXPECT_EQ(ArcsOf(probe.GetBlockedArcs()).size(), 2u);
    EXPECT_TRUE(Blocked(probe.GetBlockedArcs(), 0.0f));
    EXPECT_TRUE(Blocked(probe.GetBlockedArcs(), Ai::kPi));
    EXPECT_FALSE(Blocked(probe.GetBlockedArcs(), Ai::kPi * 0.5f));
    EXPECT_FALSE(Blocked(probe.GetBlockedArcs(), Ai::kPi * 1.5f));

    // A blocked arc that holds the whole disc between lines that miss it.
    Probe whole;
    whole.SetOrigin(At(0.0f, 0.0f));
    whole.SetTargetDisc(Ai::Circle{At(20.0f, 0.0f), 2.0f});
    whole.Intervals().AddBlockedArc(Ai::Arc(330.0f * kDeg, 30.0f * kDeg));
    whole.CarryIntervalArcs();
    EXPECT_TRUE(whole.IsWholeRimBlocked());
}

TEST_F(AssessmentInMatch, OffPitchRimAndTheFallbacks) {
    const float halfWidth = Ai::Pitch::m_pInstance->GetWidth() * 0.5f;
    // A disc lying wholly beyond the line 2 m inside the touchline: whole
    // rim blocked, so no second fallback.
    Probe beyond;
    beyond.SetOrigin(At(0.0f, 0.0f));
    beyond.SetTargetDisc(Ai::Circle{At(0.0f, halfWidth - 0.5f), 1.0f});
    beyond.BlockOffPitchRim(false);
    EXPECT_TRUE(beyond.IsWholeRimBlocked());
    beyond.Working();
    Ai::PassOption option;
    EXPECT_FALSE(beyond.MakeSafeOption(option));

    // Straddling the line: only the rim beyond it.
    Probe straddle;
    straddle.SetOrigin(At(0.0f, 0.0f));
    straddle.SetTargetDisc(Ai::Circle{At(0.0f, halfWidth - 2.0f), 1.0f});
    straddle.BlockOffPitchRim(false);
    EXPECT_TRUE(Blocked(straddle.GetBlockedArcs(), Ai::kPi * 0.5f));
    EXPECT_FALSE(Blocked(straddle.GetBlockedArcs(), Ai::kPi * 1.5f));
    EXPECT_FALSE(straddle.IsWholeRimBlocked());

    // With nobody between O and the disc, the second fallback is the rim
    // point nearest O.
    Probe open;
    open.SetOrigin(At(0.0f, 0.0f));
    open.SetTargetDisc(Ai::Circle{At(20.0f, 0.0f), 2.0f});
    open.Working();
    ASSERT_TRUE(open.MakeSafeOption(option));
    EXPECT_NEAR(option.target.x, 18.0f, 1e-4f);
    EXPECT_NEAR(option.target.z, 0.0f, 1e-4f);
    // An opponent on that line: a side point is covered least.
    open.AddObstacle(At(9.0f, 0.0f), 1.0f);
    ASSERT_TRUE(open.MakeSafeOption(option));
    EXPECT_NEAR(std::fabs(option.target.z), 2.0f, 1e-4f);
}

TEST_F(AssessmentInMatch, StretchReachesFarBeyondForAFastReceiver) {
    // The receiver's top speed (x 0.9) beats the ball's mean speed: the far
    // side of the stretched disc lies D + 1.8 R from O.
    Ai::Player* receiver = Player(0, 9);
    receiver->SetPosition(At(10.0f, 0.0f));
    Ai::PassAssessment assessment;
    assessment.SetModeValue(Ai::OptionAssessment::kGround);
    assessment.SetOrigin(At(0.0f, 0.0f));
    assessment.SetUser(receiver);
    ASSERT_NEAR(assessment.GetReferenceDistance(), 10.0f, 1e-4f);
    assessment.SetTimeScale(5.0f);  // 2 m/s

    Ai::TargetAssessment::Obstacle own;
    own.player = receiver;
    own.position = assessment.GetUserPosition();
    own.velocity = assessment.GetUserVelocity();
    assessment.ComputeReach(own, 5.0f, 0.75f);
    const float D = Ground(own.reach.centre, At(0.0f, 0.0f));
    const float R = own.reach.radius;
    assessment.RefreshTargetDisc();
    const Ai::Circle& disc = assessment.GetTargetDisc();
    EXPECT_NEAR(Ground(disc.centre, At(0.0f, 0.0f)) + disc.radius, D + 1.8f * R, 1e-3f);
    EXPECT_NEAR(assessment.GetReferenceDistance(), Ground(disc.centre, At(0.0f, 0.0f)), 1e-4f);
}

TEST_F(AssessmentInMatch, LoftedWindowFromABallAboveReachHeight) {
    // The ball 2.5 m up: y0 is 2 m, one root is 0 and the window is
    // (0, vh vy / 4.905).
    Probe probe;
    probe.SetOrigin(At(0.0f, 0.0f));
    probe.SetTargetDisc(Ai::Circle{At(20.0f, 0.0f), 2.0f});
    probe.SetCommonTiming(1);
    probe.SetTimeScale(1.5f);
    m_game->GetBall().PlaceAt(Vector3(0.0f, 2.5f, 0.0f, 1.0f));
    float from = -1.0f, to = -1.0f;
    probe.GetFlightWindow(from, to);
    const float vh = 20.0f / 1.5f, vy = (0.108f - 2.0f) / 1.5f + 4.905f * 1.5f;
    EXPECT_NEAR(from, 0.0f, 1e-4f);
    EXPECT_NEAR(to, vh * vy / 4.905f, 1e-3f);
    // A ground pass has no window.
    probe.SetCommonTiming(0);
    probe.GetFlightWindow(from, to);
    EXPECT_EQ(from, 0.0f);
    EXPECT_EQ(to, 0.0f);
}

// ---- Whole assessments on the scenes ----------------------------------------------

struct ClassCase {
    const char* name;
    int32_t classId;
    float targetDistance;  // the pass's own target, for its loft
    int32_t ground, through;  // whether options come
    bool throughFirst;
};

TEST_F(AssessmentInMatch, OptionsByPassClass) {
    LoadScene("assess.txt");
    Ai::Player* passer = Player(0, 6);
    Ai::Player* receiver = Player(0, 9);
    Ai::BallUserTactics* context = Look(passer);
    const ClassCase cases[] = {
        {"through ground pass", Ai::CLASS_PATHROUGHGROUNDPASS, 15.0f, 0, 1, true},
        {"ground pass", Ai::CLASS_PAGROUNDPASS, 15.0f, 1, 0, false},
        {"lofted air pass", Ai::CLASS_PAAIRPASS, 35.0f, 1, 1, true},
    };
    for (const ClassCase& c : cases) {
        auto* pass = static_cast<Ai::PaPass*>(Ai::CreateById(c.classId, passer));
        ASSERT_NE(pass, nullptr) << c.name;
        pass->SetOrigin(At(0.5f, 0.0f));
        pass->SetTargetPoint(At(0.5f + c.targetDistance, 0.0f));
        Ai::PassAssessment* assessment = Ai::PassAssessment::CreateFor(pass, receiver, context, 0.5f);
        EXPECT_EQ(assessment->GetGroundOptionCount() > 0, c.ground != 0) << c.name;
        EXPECT_EQ(assessment->GetThroughOptionCount() > 0, c.through != 0) << c.name;
        EXPECT_LE(assessment->GetThroughOptionCount(), 2) << c.name;
        const Ai::PassOption* chosen = assessment->GetReceiverOption();
        ASSERT_NE(chosen, nullptr) << c.name;
        EXPECT_EQ(chosen == &assessment->GetThroughOption(0), c.throughFirst) << c.name;
        // Every option lies on the pitch, inside or on the target disc.
        const Ai::Circle& disc = assessment->GetTargetDisc();
        for (int32_t i = 0; i < assessment->GetGroundOptionCount(); ++i)
            EXPECT_LE(Ground(assessment->GetGroundOption(i).target, disc.centre), disc.radius + 1e-3f) << c.name;
        EXPECT_GT(assessment->GetTimeScale(), 0.0f) << c.name;
        delete assessment;
        delete pass;
    }
}

TEST_F(AssessmentInMatch, DefenderOnTheRimBlocksTheRimFacingHim) {
    LoadScene("assess.txt");
    Ai::Player* passer = Player(0, 6);
    Ai::Player* receiver = Player(0, 9);
    auto* pass = static_cast<Ai::PaPass*>(Ai::CreateById(Ai::CLASS_PAGROUNDPASS, passer));
    pass->SetOrigin(At(0.5f, 0.0f));
    Ai::PassAssessment* open = Ai::PassAssessment::CreateFor(pass, receiver, Look(passer), 0.5f);
    const Ai::Circle disc = open->GetTargetDisc();
    delete open;
    // A defender standing on the disc's rim, on its far side from O: the
    // rim facing him is blocked, the near rim is not.
    const float away = Ai::GetHeading(disc.centre - At(0.5f, 0.0f));
    Player(1, 2)->SetPosition(disc.centre + Vector3(std::cos(away), 0.0f, std::sin(away), 0.0f) * disc.radius);
    Ai::BallUserTactics* context = Look(passer);
    Ai::PassAssessment* first = Ai::PassAssessment::CreateFor(pass, receiver, context, 0.5f);
    EXPECT_GE(first->GetObstacleCount(), 1);
    EXPECT_GE(first->GetRegionCount(), 1);
    EXPECT_TRUE(Blocked(first->GetBlockedArcs(), away));
    EXPECT_FALSE(Blocked(first->GetBlockedArcs(), Ai::WrapAngleAdd(away, Ai::kPi)));
    // The same picture gives the same answer.
    Ai::PassAssessment* second = Ai::PassAssessment::CreateFor(pass, receiver, context, 0.5f);
    ASSERT_EQ(first->GetGroundOptionCount(), second->GetGroundOptionCount());
    for (int32_t i = 0; i < first->GetGroundOptionCount(); ++i) {
        EXPECT_EQ(first->GetGroundOption(i).target.x, second->GetGroundOption(i).target.x);
        EXPECT_EQ(first->GetGroundOption(i).target.z, second->GetGroundOption(i).target.z);
    }
    delete first;
    delete second;
    delete pass;
}

TEST_F(AssessmentInMatch, NothingToTimeByBlocksTheWholeRim) {
    // A zero reference distance or time scale: the whole rim is blocked and
    // no option is made, rather than dividing by either.
    struct Case {
        float reference, timeScale;
    };
    for (const Case& c : {Case{0.0f, 1.0f}, Case{10.0f, 0.0f}}) {
        Probe probe;
        probe.Setup(nullptr, Player(0, 9), 0, 0.5f);
        probe.SetModeValue(Ai::OptionAssessment::kGround);
        probe.SetTargetDisc(Ai::Circle{At(10.0f, 0.0f), 2.0f});
        probe.SetReferenceDistance(c.reference);
        probe.SetTimeScale(c.timeScale);
        probe.Evaluate();
        EXPECT_TRUE(probe.IsWholeRimBlocked()) << c.reference;
        EXPECT_EQ(probe.GetReceiverOption(), nullptr) << c.reference;
        // The stretch leaves the disc as it is.
        probe.RefreshTargetDisc();
        EXPECT_TRUE(std::isfinite(probe.GetTargetDisc().centre.x)) << c.reference;
        EXPECT_EQ(probe.GetStretchShift(), 0.0f) << c.reference;
    }
}

TEST_F(AssessmentInMatch, ValidityOfTheReceiver) {
    Ai::PassAssessment assessment;
    EXPECT_FALSE(assessment.IsValid());
    assessment.Setup(nullptr, Player(0, 9), 0, 0.5f);
    EXPECT_TRUE(assessment.IsValid());
    Player(0, 9)->SetHurt(true);
    EXPECT_FALSE(assessment.IsValid());
    Player(0, 9)->SetHurt(false);
    // The human's variant also needs a valid pass direction.
    Ai::UserPassAssessment user;
    user.Setup(nullptr, Player(0, 9), 0, 0.5f);
    EXPECT_FALSE(user.IsValid());
}

// ---- The human pass's receiver ------------------------------------------------------

TEST_F(AssessmentInMatch, HumanPassReceiverAlongTheStick) {
    LoadScene("assess.txt");
    Ai::Player* passer = Player(0, 6);
    Look(passer);
    auto* tactics = new Ai::UserBallUserTactics(passer);
    tactics->EvaluateShared();
    auto* pass = static_cast<Ai::PaPass*>(Ai::CreateById(Ai::CLASS_PAGROUNDPASS, passer));
    pass->SetOrigin(At(0.5f, 0.0f));
    struct Case {
        const char* name;
        Vector3 stick;
        int32_t expected;  // -1: nobody; -2: somebody in front
    };
    const Case cases[] = {
        {"towards the striker", Vector3(15.0f, 0.0f, 5.0f, 0.0f), 9},
        {"towards the left winger", Vector3(2.0f, 0.0f, 12.0f, 0.0f), 7},
        {"nobody in front", Vector3(-1.0f, 0.0f, 0.0f, 0.0f).Normalised(), -2},
    };
    const int32_t liveBefore = Ai::MemMngr::m_pInstance->GetLiveBlockCount();
    for (const Case& c : cases) {
        Vector3 target(-1.0f, -1.0f, -1.0f, 1.0f);
        const int32_t chosen = tactics->ChooseHumanPassReceiver(pass, c.stick, 0.5f, target);
        if (c.expected >= 0) {
            EXPECT_EQ(chosen, c.expected) << c.name;
            EXPECT_TRUE(Ai::Pitch::m_pInstance->Contains(target, 0.0f, true)) << c.name;
        } else if (chosen >= 0) {
            // Somebody behind the passer counts only in front of the stick.
            const Vector3 to = Player(0, chosen)->GetPosition() - At(0.5f, 0.0f);
            EXPECT_GT(to.Dot(c.stick), 0.0f) << c.name;
        }
        // Every assessment is given back.
        EXPECT_EQ(Ai::MemMngr::m_pInstance->GetLiveBlockCount(), liveBefore) << c.name;
    }
    // With nobody in front of the stick: -1.
    for (int32_t i = 0; i < 11; ++i)
        if (i != 6) Player(0, i)->SetPosition(At(-30.0f, -30.0f + 5.0f * float(i)));
    Vector3 target;
    EXPECT_EQ(tactics->ChooseHumanPassReceiver(pass, Vector3(1.0f, 0.0f, 0.0f, 0.0f), 0.5f, target), -1);
    delete pass;
    delete tactics;
}

}  // namespace pass_assessment_test
