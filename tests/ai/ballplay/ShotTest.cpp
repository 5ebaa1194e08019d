#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ai/ballplay/BallPlayEvaluation.h"
#include "ai/ballplay/BallPlayEvents.h"
#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaShot.h"
#include "ai/ballplay/TouchError.h"
#include "ai/ballplay/ShotOpening.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/ShotTally.h"
#include "ai/framework/Team.h"
#include "core/EventManager.h"
#include "tests/common/MatchHarness.h"

namespace {

constexpr float kDeg = 0.017453292f;

// ---- Curves -------------------------------------------------------------------------------

TEST(ShotCurves, AimSpreadBySkillAndSide) {
    struct Case {
        float skill;
        bool human;
        float spread;
    };
    const Case cases[] = {
        {0.0f, true, 1.8f}, {0.4f, true, 1.8f}, {0.6f, true, 1.5f}, {0.8f, true, 1.2f},
        {1.0f, true, 1.2f}, {0.0f, false, 1.2f}, {0.5f, false, 1.2f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Ai::PaShot::AimSpread(c.skill, c.human), c.spread, 1e-5f) << c.skill << " " << c.human;
    // Straight ahead is the middle, 90 degrees the post, beyond it clamps;
    // a reverse shot folds its angle about the back and spreads over 55.
    EXPECT_EQ(Ai::PaShot::LateralFraction(0.0f, false), 0.0f);
    EXPECT_NEAR(Ai::PaShot::LateralFraction(45.0f * kDeg, false), 0.5f, 1e-5f);
    EXPECT_EQ(Ai::PaShot::LateralFraction(-120.0f * kDeg, false), -1.0f);
    EXPECT_NEAR(Ai::PaShot::LateralFraction(150.0f * kDeg, true), 30.0f / 55.0f, 1e-4f);
    EXPECT_NEAR(Ai::PaShot::LateralFraction(-150.0f * kDeg, true), -30.0f / 55.0f, 1e-4f);
}

TEST(ShotCurves, PowerSpeedAndElevation) {
    struct Case {
        float power, low, degrees, factor;
    };
    const Case cases[] = {
        {0.0f, 6.0f, 2.5f, 0.85f},   // a placed shot at power 0
        {0.2f, 6.0f, 3.2f, 0.97f},   // still placed
        {0.25f, 4.0f, 4.0f, 1.0f},   // driven from here: the low elevation
        {1.0f, 5.0f, 25.0f, 1.0f},   // full power: the high one
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Ai::PaShot::PowerElevation(c.power, c.low), c.degrees, 1e-4f) << c.power;
        EXPECT_NEAR(Ai::PaShot::PlacedSpeedFactor(c.power), c.factor, 1e-5f) << c.power;
    }
    // 24 m/s at 5 m (and nearer), the kicker's full pace from 35 m on.
    EXPECT_NEAR(Ai::PaShot::DistanceSpeed(2.0f, 1.0f), 24.0f, 1e-5f);
    EXPECT_NEAR(Ai::PaShot::DistanceSpeed(35.0f, 1.0f), 40.0f, 1e-5f);
    EXPECT_NEAR(Ai::PaShot::DistanceSpeed(60.0f, 0.0f), 33.0f, 1e-5f);
    EXPECT_NEAR(Ai::PaShot::DistanceSpeed(20.0f, 0.0f), 28.5f, 1e-5f);
}

TEST(ShotCurves, DirectionErrorBounds) {
    struct Case {
        float accuracy, foot, turn, goalSide;
        bool keeperOut;
        float footSide, otherSide;  // degrees
        const char* why;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 1.0f, false, 7.5f, 3.75f, "towards the goal's far side: the other side halves"},
        {0.0f, 1.0f, 0.0f, -1.0f, false, 3.75f, 7.5f, "else the foot's side halves"},
        {0.0f, 1.0f, 0.0f, 1.0f, true, 1.5f, 0.75f, "a keeper far off his goal: a fifth"},
        {0.0f, -1.0f, -180.0f * kDeg, -1.0f, false, 10.5f, 3.75f, "struck right across the body: 10.5"},
        {0.0f, 1.0f, 120.0f * kDeg, 1.0f, false, 9.0f, 3.75f, "half way to the widest"},
        {1.0f, 1.0f, 120.0f * kDeg, 1.0f, false, 0.0f, 0.0f, "a perfect shot has none"},
    };
    for (const Case& c : cases) {
        float foot = -1.0f, other = -1.0f;
        Ai::PaShot::DirectionErrorBounds(c.accuracy, c.foot, c.turn, c.goalSide, c.keeperOut, foot, other);
        EXPECT_NEAR(foot / kDeg, c.footSide, 1e-3f) << c.why;
        EXPECT_NEAR(other / kDeg, c.otherSide, 1e-3f) << c.why;
    }
}

TEST(ShotCurves, ShootingRangeByContactKind) {
    struct Case {
        int32_t kind;
        float distance;
        bool inRange;
    };
    const Case cases[] = {
        {5, 2.9f, false}, {5, 3.0f, true},  {5, 20.0f, true},  {5, 20.1f, false},
        {6, 3.4f, false}, {6, 3.5f, true},  {6, 22.0f, true},  {6, 22.1f, false},
        {2, 0.5f, true},  {2, 60.0f, true}, {0, 40.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ai::PaShot::IsInShootingRange(c.kind, c.distance), c.inRange) << c.kind << " at " << c.distance;
}

TEST(ShotCurves, EffectiveSpeedIsContinuous) {
    struct Case {
        float v, effective;
    };
    const Case cases[] = {{0.0f, 4.0f},   {15.0f, 16.0f}, {25.0f, 22.0f}, {30.0f, 24.5f},
                          {35.0f, 26.0f}, {45.0f, 28.5f}, {55.0f, 31.5f}};
    for (const Case& c : cases) EXPECT_NEAR(Ai::ShotOpening::EffectiveSpeed(c.v), c.effective, 1e-4f) << c.v;
    for (float joint : {15.0f, 25.0f, 30.0f, 35.0f, 45.0f})
        EXPECT_NEAR(Ai::ShotOpening::EffectiveSpeed(joint - 1e-3f), Ai::ShotOpening::EffectiveSpeed(joint), 2e-3f)
            << joint;
}

TEST(ShotCurves, LobElevationClearsTheReachAndDipsUnderTheBar) {
    // The keeper 10 m out of a 20 m shot, reaching 2.6 m: a 15 m/s ball needs
    // some lift to pass over him, and comes down under the bar.
    const float e = Ai::PaShot::BisectLobElevation(15.0f, 0.0f, 10.0f, 2.8f, 20.0f, 2.2f);
    ASSERT_GT(e, 0.0f);
    const auto height = [](float v, float a, float x) {
        const float t = x / (v * std::cos(a));
        return v * std::sin(a) * t - 4.905f * t * t;
    };
    EXPECT_NEAR(height(15.0f, e, 10.0f), 2.8f, 1e-3f);
    EXPECT_LE(height(15.0f, e, 20.0f), 2.2f);
    // Already high enough: the shot's own elevation stands.
    EXPECT_NEAR(Ai::PaShot::BisectLobElevation(20.0f, 0.5f, 10.0f, 2.8f, 20.0f, 9.0f), 0.5f, 1e-6f);
    // Too fast to come down under the bar at the line; too slow to clear him.
    EXPECT_LT(Ai::PaShot::BisectLobElevation(20.0f, 0.0f, 10.0f, 2.8f, 20.0f, 2.2f), 0.0f);
    EXPECT_LT(Ai::PaShot::BisectLobElevation(40.0f, 0.0f, 10.0f, 2.8f, 20.0f, 2.2f), 0.0f);
    EXPECT_LT(Ai::PaShot::BisectLobElevation(5.0f, 0.0f, 10.0f, 2.8f, 20.0f, 2.2f), 0.0f);
}

TEST(ShotTallyTest, ReportsAndTouchesSettleTheOpenShot) {
    EXPECT_EQ(Ai::ShotTally::OutcomeFor(9), Ai::ShotTally::kGoal);
    EXPECT_EQ(Ai::ShotTally::OutcomeFor(2), Ai::ShotTally::kGoal);
    EXPECT_EQ(Ai::ShotTally::OutcomeFor(4), Ai::ShotTally::kSaved);
    EXPECT_EQ(Ai::ShotTally::OutcomeFor(3), Ai::ShotTally::kWide);
    EXPECT_EQ(Ai::ShotTally::OutcomeFor(6), Ai::ShotTally::kBlocked);
    EXPECT_EQ(Ai::ShotTally::OutcomeFor(1), -1);
}

// ---- Inside a match -----------------------------------------------------------------------

class ShotScene : public testing::Test {
protected:
    void SetUp() override {
        m_match.StartMatchWithoutState();
        Ai::Game& game = m_match.GameRef();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &game))->Activate();
        // Everybody out of the way on the touchlines.
        for (int32_t side = 0; side < 2; ++side) {
            Ai::Team& team = *game.GetTeam(side);
            for (int32_t i = 0; i < team.GetPlayerCount(); ++i)
                team.GetPlayer(i)->SetPosition(Vector3(-40.0f + 6.0f * float(i), 0.0f, side ? 33.0f : -33.0f, 1.0f));
        }
        m_sign = game.GetTeam(0)->GetPitchEnd() == 0 ? 1.0f : -1.0f;
        m_shooter = game.GetTeam(0)->GetPlayer(9);
        m_keeper = game.GetTeam(1)->GetKeeper();
        m_goal = Ai::Pitch::m_pInstance->GetLength() * 0.5f;
        Place(m_keeper, m_goal - 1.0f, 0.0f);
        // The strikes' own error is what these tests weigh: no touch of the
        // ball between the shots draws on the generator they share.
        m_savedTouchError = Ai::GetTouchErrorTuning();
        Ai::TouchErrorTuning clean = m_savedTouchError;
        for (float& chance : clean.chance) chance = 0.0f;
        Ai::SetTouchErrorTuning(clean);
    }
    void TearDown() override { Ai::SetTouchErrorTuning(m_savedTouchError); }
    Ai::TouchErrorTuning m_savedTouchError;
    void Place(Ai::Player* player, float x, float z) { player->SetPosition(Vector3(x * m_sign, 0.0f, z, 1.0f)); }
    // The shooter with the ball at his feet, x metres up the pitch (along
    // the attack), facing the goal.
    void ShooterAt(float x, float z) {
        Place(m_shooter, x, z);
        m_shooter->SetOrientation(Vector3(m_sign, 0.0f, 0.0f, 0.0f));
        m_match.GameRef().GetBall().PlaceAt(Vector3((x + 0.3f) * m_sign, 0.11f, z, 1.0f));
        ASSERT_TRUE(m_shooter->ChangeRole(Ai::CLASS_PRPOSSESSOR));
    }
    float Ability(int32_t id) const { return Ai::GetBaseAbility(*m_shooter->GetAbilities(), id); }

    test::MatchHarness m_match;
    Ai::Player* m_shooter = nullptr;
    Ai::Player* m_keeper = nullptr;
    float m_sign = 1.0f;
    float m_goal = 52.5f;  // the goal line's distance from halfway
};

TEST_F(ShotScene, AimSpeedAndElevationOfTheSetUp) {
    struct Case {
        float targetX, targetZ, power;
        const char* why;
    };
    const Case cases[] = {
        {52.5f, 0.0f, 0.0f, "placed at the middle"},
        {30.0f, 40.0f, 0.0f, "far off to the side: beyond the post, clamped to 0.95"},
        {-20.0f, 6.0f, 0.6f, "behind him: a reverse shot"},
    };
    for (const Case& c : cases) {
        ShooterAt(30.0f, 0.0f);
        Ai::PaShot shot(m_shooter);
        shot.SetContactKind(2);
        EXPECT_EQ(shot.SetTarget(Vector3(c.targetX * m_sign, 0.0f, c.targetZ, 1.0f), c.power, 0), 1) << c.why;
        const Vector3 aim = shot.GetAim();
        EXPECT_NEAR(std::fabs(aim.x), m_goal, 1e-3f) << c.why;
        EXPECT_LE(std::fabs(aim.z), 0.95f * 3.66f + 1e-4f) << c.why;
        if (c.targetZ > 20.0f) {
            EXPECT_NEAR(std::fabs(aim.z), 0.95f * 3.66f, 1e-4f) << c.why;
        }
        if (c.targetX < 0.0f) {
            EXPECT_TRUE(shot.IsReverse()) << c.why;
            EXPECT_NEAR(shot.GetElevation(), 30.0f * kDeg, 1e-5f) << c.why;
            continue;
        }
        EXPECT_FALSE(shot.IsReverse()) << c.why;
        // Power 0: 0.85 of the distance speed, 2.5 degrees and the
        // accuracy's lift on top.
        const float distance = std::fabs(m_goal - 30.3f);
        EXPECT_NEAR(shot.GetSpeed(), 0.85f * Ai::PaShot::DistanceSpeed(distance, Ability(Ai::kKickPower)), 1e-3f)
            << c.why;
        EXPECT_GE(shot.GetElevation(), 2.5f * kDeg - 1e-6f) << c.why;
        EXPECT_LE(shot.GetElevation(), (2.5f + (1.0f - shot.GetAccuracy()) * 3.0f) * kDeg + 1e-5f) << c.why;
    }
}

TEST_F(ShotScene, HeadedAndVolleyKindsOutOfRangeAreRefused) {
    struct Case {
        int32_t kind;
        float x;
        int32_t accepted;
    };
    // Without the ball at his feet the shot meets a coming ball; kinds 5
    // and 6 only within their band from the goal.
    for (const Case& c : {Case{5, 20.0f, 0}, Case{6, 25.0f, 0}, Case{5, 50.0f, 0}}) {
        Place(m_shooter, c.x, 0.0f);
        m_match.GameRef().GetBall().PlaceAt(Vector3(c.x * m_sign, 0.11f, 0.0f, 1.0f));
        Ai::PaShot shot(m_shooter);
        shot.SetContactKind(c.kind);
        EXPECT_EQ(shot.SetTarget(Vector3(m_goal * m_sign, 0.0f, 0.0f, 1.0f), 1.0f, 0), c.accepted)
            << c.kind << " at " << c.x;
    }
}

TEST_F(ShotScene, TheLobOverAnOutKeeperOnAReachRecord) {
    ShooterAt(32.0f, 0.0f);
    Ai::PaShot shot(m_shooter);
    shot.SetBallStart(Vector3(32.0f * m_sign, 0.11f, 0.0f, 1.0f));
    shot.SetAim(Vector3(m_goal * m_sign, 0.0f, 0.0f, 1.0f));
    shot.SetElevation(-1.0f);
    Ai::KeeperReach reach;
    reach.canReach = true;
    for (int32_t i = 0; i < 8; ++i) reach.r[i] = 0.3f * float(i + 1);  // top reach 2.4 m
    struct Case {
        float keeperX, speed;
        bool settled;
        float speedAfter;
        const char* why;
    };
    const Case cases[] = {
        {42.0f, 18.0f, true, 18.0f, "10 m out: lifted at the shot's own speed"},
        {42.0f, 30.0f, true, 18.0f, "too fast to dip under the bar: slowed to 60%"},
        {50.0f, 18.0f, false, 18.0f, "on his line: no lob"},
        {25.0f, 18.0f, false, 18.0f, "not between ball and goal"},
    };
    for (const Case& c : cases) {
        shot.SetSpeed(c.speed);
        shot.SetElevation(-1.0f);
        EXPECT_EQ(shot.SolveLob(Vector3(c.keeperX * m_sign, 0.0f, 0.0f, 1.0f), Vector3(), reach), c.settled) << c.why;
        if (!c.settled) continue;
        EXPECT_NEAR(shot.GetSpeed(), c.speedAfter, 1e-3f) << c.why;
        EXPECT_GT(shot.GetElevation(), 0.0f) << c.why;
    }
    Ai::KeeperReach none;
    EXPECT_FALSE(shot.SolveLob(Vector3(42.0f * m_sign, 0.0f, 0.0f, 1.0f), Vector3(), none));
}

TEST_F(ShotScene, DangerFactors) {
    struct Case {
        float ballX;
        int32_t onLine;     // players put on the line, nearer than the aim
        int32_t pressing;   // opponents within 2 m of the ball
        float distance, block, pressure;
    };
    const Case cases[] = {
        {-0.5f, 0, 0, 1.0f, 0.0f, 0.0f},       // 53 m: the distance factor is whole
        {30.0f, 2, 0, -1.0f, 1.0f, 0.0f},
        {30.0f, 1, 1, -1.0f, 1.0f, 0.5f},  // the presser stands on the line too
    };
    Ai::Game& game = m_match.GameRef();
    for (const Case& c : cases) {
        SetUp();
        const Vector3 ball(c.ballX * m_sign, 0.11f, 0.0f, 1.0f);
        const Vector3 aim(m_goal * m_sign, 0.0f, 0.0f, 1.0f);
        Place(m_keeper, 60.0f, 30.0f);
        for (int32_t i = 0; i < c.onLine; ++i) Place(game.GetTeam(i % 2)->GetPlayer(3), c.ballX + 5.0f + 3.0f * i, 1.0f);
        for (int32_t i = 0; i < c.pressing; ++i) Place(game.GetTeam(1)->GetPlayer(5), c.ballX + 1.0f, 0.5f);
        const Ai::ShotDanger danger = Ai::RateShotDanger(m_shooter, ball, aim);
        EXPECT_NEAR(danger.distance, c.distance < 0.0f ? (m_goal - c.ballX) / 52.0f : c.distance, 1e-4f) << c.ballX;
        EXPECT_NEAR(danger.angle, 0.0f, 1e-5f) << c.ballX;
        EXPECT_NEAR(danger.block, c.block, 1e-5f) << c.onLine;
        EXPECT_NEAR(danger.pressure, c.pressure, 1e-5f) << c.pressing;
    }
}

TEST_F(ShotScene, OpenAimWithAndWithoutOpenArcs) {
    ShooterAt(36.0f, 0.0f);
    auto* tactics = static_cast<Ai::BallUserTactics*>(m_shooter->GetBallUserContext());
    ASSERT_NE(tactics, nullptr);
    tactics->Refresh();
    Ai::ShotOpening opening(tactics, nullptr);
    const Vector3 target(m_goal * m_sign, 1.0f, 2.0f, 1.0f);
    // Nothing worked out yet: no open arc, the target stands.
    const Vector3 kept = opening.ChooseOpenAim(target);
    EXPECT_EQ(kept.x, target.x);
    EXPECT_EQ(kept.z, target.z);
    EXPECT_EQ(opening.GetOpenShare(), 0.0f);
    // Nobody near: the whole mouth is open and the aim goes to its middle.
    opening.Update();
    EXPECT_NEAR(opening.GetOpenShare(), 1.0f, 1e-4f);
    const Vector3 middle = opening.ChooseOpenAim(target);
    EXPECT_NEAR(middle.x, m_goal * m_sign, 1e-3f);
    EXPECT_NEAR(middle.z, 0.0f, 0.05f);
    EXPECT_NEAR(middle.y, target.y, 1e-6f);
}

struct ShotRecorder {
    int32_t count = 0;
    ShotEvent last{};
    void On(const ShotEvent& e) {
        ++count;
        last = e;
    }
};

TEST_F(ShotScene, AShotIsStruckTowardsGoalAndTallied) {
    ShooterAt(36.0f, 0.0f);
    Place(m_keeper, 60.0f, 30.0f);  // an open goal
    auto* shot = new Ai::PaShot(m_shooter);
    shot->SetContactKind(2);
    ASSERT_EQ(shot->SetTarget(Vector3(m_goal * m_sign, 0.0f, 0.0f, 1.0f), 0.9f, 0), 1);
    m_shooter->StartAction(shot);
    const Ai::ShotTally& tally = m_match.GameRef().GetBall().GetShotTally();
    for (int32_t frame = 0; frame < 90 && tally.Get(0, Ai::ShotTally::kTaken) == 0; ++frame) m_match.Run(1);
    ASSERT_EQ(tally.Get(0, Ai::ShotTally::kTaken), 1);
    m_match.Run(2);
    const BallVec v = m_match.GameRef().GetBall().GetPhysics().GetVelocity();
    EXPECT_GT(v.x * m_sign, 10.0f);
    EXPECT_LT(std::fabs(v.z), std::fabs(v.x) * 0.3f);
}

TEST_F(ShotScene, ReportsFillTheEventAndSettleTheTally) {
    ShotRecorder recorder;
    EventManager::ms_instance.Connect(&recorder, &ShotRecorder::On);
    Ai::ShotTally& tally = m_match.GameRef().GetBall().GetShotTally();
    struct Case {
        int32_t code;
        Vector3 point;
        int32_t zone;
        float wideBy, overBy;
        int32_t outcome;
    };
    const Case cases[] = {
        {9, Vector3(52.6f, 0.3f, 0.5f, 1.0f), 3, 0.0f, 0.0f, Ai::ShotTally::kGoal},
        {3, Vector3(53.0f, 1.0f, 5.0f, 1.0f), 2, 1.34f, 0.0f, Ai::ShotTally::kWide},
        {3, Vector3(53.0f, 3.34f, 1.0f, 1.0f), 0, 0.0f, 1.0f, Ai::ShotTally::kWide},
    };
    for (const Case& c : cases) {
        tally.OnShotStruck(m_shooter, 20.0f, 25.0f);
        if (c.code == 9)
            Ai::ReportShotOutcome(c.code, m_shooter, false, c.point, 25.0f);
        else
            Ai::EmitShotReportAt(c.code, 25.0f, c.point);
        EXPECT_FALSE(tally.HasOpenShot()) << c.code;
        EXPECT_EQ(recorder.last.outcome, c.code);
        EXPECT_EQ(recorder.last.zone, c.zone) << c.code;
        EXPECT_NEAR(recorder.last.wideBy, c.wideBy, 1e-3f) << c.code;
        EXPECT_NEAR(recorder.last.overBy, c.overBy, 1e-3f) << c.code;
        EXPECT_EQ(recorder.last.value, 25.0f);
    }
    EXPECT_EQ(tally.Get(0, Ai::ShotTally::kGoal), 1);
    EXPECT_EQ(tally.Get(0, Ai::ShotTally::kWide), 2);
    // Off the post (wide for now) and in: a goal; a keeper's touch: saved; an
    // outfield player's: blocked.
    tally.OnShotStruck(m_shooter, 20.0f, 25.0f);
    tally.OnReport(10);
    EXPECT_TRUE(tally.HasOpenShot());
    tally.OnReport(9);
    EXPECT_EQ(tally.Get(0, Ai::ShotTally::kGoal), 2);
    tally.OnShotStruck(m_shooter, 20.0f, 25.0f);
    tally.OnTouched(m_keeper);
    tally.OnShotStruck(m_shooter, 20.0f, 25.0f);
    tally.OnTouched(m_match.GameRef().GetTeam(1)->GetPlayer(4));
    EXPECT_EQ(tally.Get(0, Ai::ShotTally::kSaved), 1);
    EXPECT_EQ(tally.Get(0, Ai::ShotTally::kBlocked), 1);
    EventManager::ms_instance.Disconnect(&recorder, &ShotRecorder::On);
}

TEST_F(ShotScene, SetPieceShotWithoutAReachingKeeperIsAPlainVelocityLaunch) {
    struct Case {
        float offsetX;
        const char* why;
    };
    for (const Case& c : {Case{20.0f, "towards goal, the keeper cannot reach"}, Case{-20.0f, "away from the goal"}}) {
        ShooterAt(30.0f, 5.0f);
        Place(m_keeper, 60.0f, 30.0f);  // over 20 m off his goal: out of reach
        Ai::PaSetPieceShot shot(m_shooter);
        shot.SetUpShot(Vector3(c.offsetX * m_sign, 0.0f, -5.0f, 0.0f), 1.0f, 0.5f, 0.5f);
        const Vector3 v = shot.GetShotVelocity();
        EXPECT_GE(v.Length(), 26.0f - 1e-3f) << c.why;
        shot.ComputeShot();
        const BallVec launched = shot.GetLaunch().initialState.m_velocity;
        EXPECT_NEAR(launched.x, v.x, 1e-3f) << c.why;
        EXPECT_NEAR(launched.y, v.y, 1e-3f) << c.why;
        EXPECT_NEAR(launched.z, v.z, 1e-3f) << c.why;
    }
    // Away from the goal of the ball's half, either end.
    EXPECT_TRUE(Ai::PaSetPieceShot::HeadsAwayFromGoal(Vector3(30, 0, 0, 1), Vector3(-1, 0, 0, 0)));
    EXPECT_TRUE(Ai::PaSetPieceShot::HeadsAwayFromGoal(Vector3(-30, 0, 0, 1), Vector3(0, 0, 1, 0)));
    EXPECT_FALSE(Ai::PaSetPieceShot::HeadsAwayFromGoal(Vector3(-30, 0, 0, 1), Vector3(-1, 0, 0, 0)));
    EXPECT_NEAR(Ai::PaSetPieceShot::SetUpSpeed(1.0f, 0.0f, 0.0f), 36.0f, 1e-4f);
    EXPECT_NEAR(Ai::PaSetPieceShot::SetUpSpeed(0.0f, 1.0f, 1.0f), 26.0f, 1e-4f);
}

namespace shot_test {

// Where a shot crosses the goal line (y and z of the ball's centre); y is
// far below the ground when it never gets there.
struct Crossing {
    float y = -9e20f, z = 0.0f;
};

// Plays up to 150 frames of the struck ball until it crosses the goal line
// at `goal` metres along the attack (`sign` its direction).
Crossing FollowToTheGoalLine(test::MatchHarness& match, float sign, float goal) {
    Crossing at;
    BallVec last = match.GameRef().GetBall().GetPhysics().GetPosition();
    for (int32_t frame = 0; frame < 150 && at.y < -1e20f; ++frame) {
        match.Run(1);
        const BallVec b = match.GameRef().GetBall().GetPhysics().GetPosition();
        if (b.x * sign >= goal && last.x * sign < goal) {
            const float t = (goal - last.x * sign) / ((b.x - last.x) * sign);
            at.y = last.y + (b.y - last.y) * t;
            at.z = last.z + (b.z - last.z) * t;
        }
        last = b;
    }
    return at;
}

}  // namespace shot_test

// The chooser's shots at an open goal from 8 to 20 m, struck at the power the
// ball-play evaluation finds under the bar (the sample teams' 0.6 at most):
// from 12 m and more 0.6 cleared the bar or dropped short every time.
TEST_F(ShotScene, ShotsStruckAtThePowerUnderTheBarScoreFromEveryDistance) {
    const float under = 2.44f - 0.108f, wide = 3.66f - 0.108f;
    for (float distance : {8.0f, 12.0f, 16.0f, 20.0f}) {
        int32_t in = 0;
        float power = 0.0f;
        for (int32_t kick = 0; kick < 4; ++kick) {
            ShooterAt(m_goal - distance - 0.3f, 0.0f);
            Place(m_keeper, 60.0f, 30.0f);
            Ai::BallPlayEvaluation e;
            ASSERT_EQ(Ai::EvaluateBallPlay(0, e), 1);
            power = std::fmin(0.6f, e.shotPower);
            auto* shot = new Ai::PaShot(m_shooter);
            shot->SetContactKind(2);
            ASSERT_EQ(shot->SetTarget(Vector3(m_goal * m_sign, 0.0f, 0.0f, 1.0f), power, 0), 1);
            m_shooter->StartAction(shot);
            const shot_test::Crossing at = shot_test::FollowToTheGoalLine(m_match, m_sign, m_goal);
            in += at.y > 0.0f && at.y < under && std::fabs(at.z) < wide;
        }
        EXPECT_GE(in, 3) << distance << " m at power " << power;
        if (distance <= 8.0f) {
            EXPECT_FLOAT_EQ(power, 0.6f);
        }
    }
}

// Shots aimed as the computer aims them, four fifths of the half width
// across on the far post's side, at the power that comes under the bar when
// struck cleanly, the keeper beside his goal out of the ball's way: the
// sample strikers' own error sends some wide and some over the bar, and
// the rest into the goal.
TEST_F(ShotScene, ShotsAimedAtThePostsSideGoInWideAndOver) {
    const float under = 2.44f - 0.108f, wide = 3.66f - 0.108f;
    int32_t in = 0, over = 0, outside = 0;
    for (int32_t index : {6, 7, 8, 9, 10}) {
        m_shooter = m_match.GameRef().GetTeam(0)->GetPlayer(index);
        for (float distance : {10.0f, 14.0f, 18.0f, 22.0f})
            for (float across : {-8.0f, 0.0f, 8.0f}) {
                ShooterAt(m_goal - distance - 0.3f, across);
                // Near enough to his goal that the strike does not take him
                // for a keeper who has come out (whose presence narrows it).
                Place(m_keeper, m_goal + 8.0f, 8.0f);
                Ai::BallPlayEvaluation e;
                // The keeper still on the last ball leaves nobody on this one.
                if (Ai::EvaluateBallPlay(0, e) != 1) {
                    m_match.Run(60);
                    continue;
                }
                const float power = std::fmin(0.6f, e.shotPowerClean);
                EXPECT_GE(e.shotPowerClean, e.shotPower);
                // The chooser's target: the direction turned from the goal's
                // centre by as much as brings the strike to the far post's side.
                const float side = across > 0.0f ? -1.0f : 1.0f;
                const float turn = 0.8f * 3.66f * side / e.shotAimSpread;
                const float heading = std::atan2(-across, distance) + turn * m_sign;
                const float x = (m_goal - distance) + 10.0f * std::cos(heading);
                const float z = across + 10.0f * std::sin(heading);
                auto* shot = new Ai::PaShot(m_shooter);
                shot->SetContactKind(2);
                ASSERT_EQ(shot->SetTarget(Vector3(x * m_sign, 0.0f, z, 1.0f), power, 0), 1);
                m_shooter->StartAction(shot);
                const shot_test::Crossing at = shot_test::FollowToTheGoalLine(m_match, m_sign, m_goal);
                m_match.Run(30);
                if (at.y < -1e20f) continue;
                if (std::fabs(at.z) >= wide)
                    ++outside;
                else if (at.y >= under)
                    ++over;
                else
                    ++in;
            }
    }
    const int32_t crossed = in + over + outside;
    const std::string tally = std::to_string(in) + " in, " + std::to_string(outside) + " wide, " +
                              std::to_string(over) + " over";
    EXPECT_GE(crossed, 30) << tally;
    EXPECT_GE(outside * 6, crossed) << tally;
    EXPECT_GE(over * 20, crossed) << tally;
    EXPECT_GE(in * 3, crossed) << tally;
}

// A shot aimed inside the post as the computer aims it (0.95 of the half
// width across): the strike's direction error alone sends a share of it
// wide, favouring the side away from the goal's centre. The shares are
// those of 400 seeded strikes; the sample strikers' accuracy runs about
// 0.25 (turned, weaker foot) to 0.65 (clean, near). A keeper far off his
// line narrows the error to a fifth.
TEST_F(ShotScene, TheDirectionErrorSendsAShareOfShotsAimedInsideThePostWide) {
    const struct {
        const char* what;
        float accuracy, distance;
        bool keeperOut;
        float least, most;
    } cases[] = {
        {"a clean strike from 10 m", 0.65f, 10.0f, false, 0.22f, 0.48f},
        {"a sample striker's strike from 16 m", 0.45f, 16.0f, false, 0.40f, 0.66f},
        {"a turned strike with the weaker foot from 16 m", 0.25f, 16.0f, false, 0.45f, 0.72f},
        {"a sample striker's strike from 22 m", 0.40f, 22.0f, false, 0.45f, 0.72f},
        {"the keeper 14 m off his line", 0.45f, 16.0f, true, 0.04f, 0.25f},
    };
    const float post = 3.66f + 0.108f;
    for (const auto& c : cases) {
        ShooterAt(m_goal - c.distance - 0.3f, 0.0f);
        Place(m_keeper, c.keeperOut ? m_goal - 14.0f : m_goal - 1.0f, 0.0f);
        Ai::PaShot shot(m_shooter);
        shot.SetContactKind(2);
        ASSERT_EQ(shot.SetTarget(Vector3(m_goal * m_sign, 0.0f, 0.0f, 1.0f), 0.4f, 0), 1) << c.what;
        const Vector3 aim(m_goal * m_sign, 0.0f, 0.95f * 3.66f, 1.0f);
        int32_t wide = 0, inward = 0;
        constexpr int32_t kStrikes = 400;
        for (int32_t i = 0; i < kStrikes; ++i) {
            shot.SetAccuracy(c.accuracy);
            shot.SetAim(aim);
            shot.ApplyDirectionError();
            wide += std::fabs(shot.GetAim().z) > post;
            inward += shot.GetAim().z < aim.z;
        }
        const float share = float(wide) / float(kStrikes);
        EXPECT_GE(share, c.least) << c.what;
        EXPECT_LE(share, c.most) << c.what;
        // Two errors in three go away from the centre.
        EXPECT_LT(inward, kStrikes / 2) << c.what;
    }
}

}  // namespace
