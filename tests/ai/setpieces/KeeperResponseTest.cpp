#include <gtest/gtest.h>

#include <cmath>

#include "ai/ballplay/BallTrajectoryCache.h"
#include "ai/ballplay/PaShot.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Player.h"
#include "ai/setpieces/KeeperActions.h"
#include "ai/setpieces/KeeperData.h"
#include "ball/BallLaunch.h"
#include "manage/match/MatchAdmin.h"
#include "tests/ai/setpieces/KeeperFixture.h"

namespace {

using Ai::KeeperData;

TEST(KeeperResponsePieces, GoalPointClasses) {
    // The goal mouth 7.32 m by 2.44 m: 0.4 m of grace beside the posts and
    // 0.6 m over the bar still count as on target.
    struct Case {
        float y, z;
        int32_t shotClass;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 4},  {3.04f, 4.06f, 4},  // the corner of the grace
        {3.3f, 0.0f, 2},  {10.0f, 1.0f, 1}, {12.0f, 1.0f, 0},
        {1.0f, 4.8f, 2},  {1.0f, 7.5f, 1},  {1.0f, 7.6f, 0},
        {0.0f, -4.8f, 2},  // either side
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeeperData::ClassifyGoalPoint(Vector3(52.0f, c.y, c.z, 1.0f)), c.shotClass) << c.y << " " << c.z;
}

TEST(KeeperResponsePieces, FailureRollQualityAndThreshold) {
    // Three goals behind adds 6 points of quality, which lowers the failure
    // threshold by 75 x 0.06 = 4.5.
    const float level = KeeperData::SaveFailureQuality(0.5f, 0.5f, 0);
    EXPECT_NEAR(level, 0.85f * 0.5f + 0.1f, 1e-5f);
    EXPECT_NEAR(KeeperData::SaveFailureQuality(0.5f, 0.5f, 3), level + 0.06f, 1e-5f);
    EXPECT_NEAR(KeeperData::SaveFailureQuality(0.5f, 0.5f, -2), level - 0.04f, 1e-5f);
    EXPECT_EQ(KeeperData::SaveFailureQuality(1.0f, 1.0f, 10), 1.0f);
    EXPECT_EQ(KeeperData::SaveFailureQuality(0.0f, 0.0f, -10), 0.0f);
    // Danger 80, quality 0.525: failure below 100 - (5 + 39.375) - 0.1.
    EXPECT_TRUE(KeeperData::IsSaveFailure(80.0f, 0.525f, 55.5f));
    EXPECT_FALSE(KeeperData::IsSaveFailure(80.0f, 0.525f, 55.6f));
    EXPECT_TRUE(KeeperData::IsSaveFailure(80.0f, 0.525f, 52.0f));
    EXPECT_FALSE(KeeperData::IsSaveFailure(80.0f, 0.525f + 0.06f, 52.0f));
    // No danger, no failure, whatever the draw.
    EXPECT_FALSE(KeeperData::IsSaveFailure(0.01f, 0.0f, 0.0f));
}

// A set keeper saves what comes within arm's reach of him; the failure
// chance grows with the stretch the ball's line asks of him, to the whole
// of it at full stretch; a keeper caught moving keeps all of it.
TEST(KeeperResponsePieces, FailureShareByTheBallsLine) {
    struct Case {
        float distance;
        bool set;
        float share;
    };
    const Case cases[] = {
        {0.0f, true, 0.0f}, {0.6f, true, 0.0f}, {1.6f, true, 0.5f}, {2.6f, true, 1.0f},
        {4.0f, true, 1.0f}, {0.3f, false, 1.0f}, {2.0f, false, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(KeeperData::FailureShare(c.distance, c.set), c.share, 1e-5f) << c.distance << " " << c.set;
    // Danger 80, quality 0.525: half the share halves the threshold
    // 55.625 - 0.1.
    EXPECT_TRUE(KeeperData::IsSaveFailure(80.0f, 0.525f, 27.0f, 0.5f));
    EXPECT_FALSE(KeeperData::IsSaveFailure(80.0f, 0.525f, 28.0f, 0.5f));
    EXPECT_FALSE(KeeperData::IsSaveFailure(100.0f, 0.0f, 0.0f, 0.0f));
}

TEST(KeeperResponsePieces, ExitBackedOffOntoTheLine) {
    struct Case {
        Vector3 velocity;
        float seconds;  // how far back along the velocity
    };
    const Case cases[] = {
        {Vector3(20.0f, 0.0f, 1.0f, 0.0f), 0.125f / 20.0f},   // rolling: 0.125 m along the pitch
        {Vector3(-25.0f, 0.3f, 0.0f, 0.0f), 0.125f / 25.0f},  // nearly flat
        {Vector3(20.0f, -5.0f, 0.0f, 0.0f), 0.125f / 5.0f},   // dipping: as the rise or fall gives
        {Vector3(0.0f, 0.0f, 3.0f, 0.0f), 0.0f},              // across the line: no backing off
    };
    const Vector3 exit(52.0f, 0.108f, 1.0f, 1.0f);
    for (const Case& c : cases) {
        const Vector3 p = KeeperData::BackOffExit(exit, c.velocity);
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.velocity.x;
        EXPECT_NEAR(p.x, exit.x - c.velocity.x * c.seconds, 1e-5f) << c.velocity.x;
        EXPECT_NEAR(p.y, exit.y - c.velocity.y * c.seconds, 1e-5f) << c.velocity.x;
        EXPECT_EQ(p.w, 1.0f);
    }
}

TEST(KeeperResponsePieces, CrossMarginsByContactHeight) {
    struct Case {
        float height;
        bool aimAway;
        float catchMargin, punchMargin;  // negative: never
    };
    // A 1.0 body scale: 1.5 and 2.24 body heights bound the hurried catch.
    const Case cases[] = {
        {2.3f, false, 0.01f, 0.01f}, {2.3f, true, 0.01f, 0.01f},  {2.0f, false, 0.3f, 0.3f},
        {1.6f, true, 0.3f, -1.0f},   {1.4f, false, -1.0f, 0.3f},  {1.0f, false, -1.0f, 99.0f},
        {0.4f, false, -1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(KeeperData::CrossCatchMargin(c.height, 1.0f), c.catchMargin) << c.height;
        EXPECT_FLOAT_EQ(KeeperData::CrossPunchMargin(c.height, c.aimAway ? 1.0f : 1.0f, c.aimAway), c.punchMargin)
            << c.height << " " << c.aimAway;
    }
    // The earlier receiver's size scales the bands; nobody there (0) lets
    // any height be caught.
    EXPECT_FLOAT_EQ(KeeperData::CrossCatchMargin(2.0f, 0.8f), 0.01f);
    EXPECT_FLOAT_EQ(KeeperData::CrossCatchMargin(0.2f, 0.0f), 0.01f);
}

TEST(KeeperResponsePieces, FarPunchAfterTheFirstHundredSeconds) {
    struct Case {
        float own, opp, now;
        bool refused;
    };
    const Case cases[] = {
        {4.5e20f, 151.0f, 150.0f, false},  // an opponent due: punched, 150 s into the match
        {4.5e20f, 11.0f, 10.0f, false},
        {150.5f, 151.0f, 150.0f, true},    // his own receiver 0.5 s ahead
        {150.9f, 151.0f, 150.0f, false},
        {9e20f, 9e20f, 150.0f, true},      // nobody due at all
        {9e20f, 9e20f, 10.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeeperData::RefusesFarPunch(c.own, c.opp, std::fmin(c.own, c.opp), c.now), c.refused)
            << c.own << " " << c.opp << " " << c.now;
}

// ---- Shots in the match ---------------------------------------------------------

// A shot already struck by its player: the ball's newest touch.
class StruckShot : public Ai::PaShot {
public:
    explicit StruckShot(Ai::Player* player) : Ai::PaShot(player) { m_bStruck = 1; }
};

class KeeperResponse : public test::KeeperFixture {
protected:
    void TearDown() override {
        gMatchAdmin.m_homeGoals = gMatchAdmin.m_awayGoals = 0;
    }
    // An opponent at (x, z) strikes the ball from there at `height` with
    // the velocity given in metres a second towards the goal (x), up (y)
    // and across (z).
    void Shoot(float x, float z, float height, float towards, float up, float across, bool byOpponent = true) {
        Ai::Player& shooter = byOpponent ? Opponent(9) : *m_team->GetPlayer(5);
        Place(shooter, x + 0.5f, z);
        Ai::Ball& ball = Game().GetBall();
        ball.SetHolder(nullptr);
        PutBall(x, z, height);
        auto* shot = new StruckShot(&shooter);
        shot->SetOrigin(At(x, z, height));
        BallLaunch launch;
        launch.SetupFromVelocity(ball.GetPhysics(), BallVec(towards * m_s, up, across, 0.0f), BallVec());
        ball.Kick(shot, launch);
        static_cast<Ai::PaOneTime*>(shot)->SetTargetPoint(LineCrossing());
    }
    Ai::Ball& TheBall() { return Game().GetBall(); }
};

TEST_F(KeeperResponse, ShotClassesInTheMatch) {
    struct Case {
        const char* what;
        float keeperOut, keeperAcross;
        float x, z, height, towards, up, across;
        bool byOpponent;
        int32_t shotClass;
    };
    const Case cases[] = {
        // A rolling ball into the goal: nothing divides by its flat exit.
        {"rolling into the goal", 1.0f, -3.0f, 12.0f, 1.0f, 0.108f, 15.0f, 0.0f, 0.0f, true, 4},
        // Rising now, its straight line clears the bar by metres, while
        // the ball dips under it: from 22 m (beyond 20 m of the keeper)
        // the exit alone counts.
        {"dipping from 22 m", 1.0f, -3.0f, 22.0f, 1.0f, 1.0f, 18.0f, 4.0f, 0.0f, true, 4},
        // Within 20 m of him the straight line counts too, but never
        // against an exit inside the frame: read by its line (well over),
        // a ball dipping under the bar was no shot at goal or a close one,
        // and he let it in untried.
        {"dipping from 15 m", 1.0f, -3.0f, 15.0f, 1.0f, 1.0f, 12.0f, 5.5f, 0.0f, true, 4},
        // A low shot from 20 m inside the post, struck rising a little so
        // that it comes in at knee height: its line clears the bar.
        {"low from 20 m inside the post", 1.0f, 0.0f, 19.8f, 0.0f, 0.108f, 25.94f, 4.52f, -3.8f, true, 4},
        {"6 m wide", 1.0f, 0.0f, 18.0f, 0.0f, 0.4f, 20.0f, 1.0f, 10.0f / 18.0f * 20.0f, true, 0},
        // Going 1.3 m wide close past the keeper, who stands off his line
        // in its path: at him.
        {"close past him", 2.5f, 3.5f, 5.0f, 2.0f, 0.4f, 20.0f, 0.0f, 12.0f, true, 3},
        // A team-mate's ball going wide is no shot at goal.
        {"a team-mate's wide ball", 1.0f, 0.0f, 18.0f, 0.0f, 0.4f, 20.0f, 1.0f, 7.0f / 18.0f * 20.0f, false, -1},
    };
    for (const Case& c : cases) {
        Place(*m_keeper, c.keeperOut, c.keeperAcross);
        Shoot(c.x, c.z, c.height, c.towards, c.up, c.across, c.byOpponent);
        EXPECT_EQ(m_data->ClassifyShot(), c.shotClass) << c.what;
        EXPECT_TRUE(std::isfinite(m_data->GetShotDanger())) << c.what;
    }
}

// A shot going well wide ends the decision at once.
TEST_F(KeeperResponse, WideShotIsLeftAlone) {
    Shoot(18.0f, 0.0f, 0.4f, 20.0f, 1.0f, 12.0f);
    Ai::PlayerAction* out = nullptr;
    EXPECT_FALSE(m_data->ChooseShotResponse(out, true));
    EXPECT_EQ(out, nullptr);
}

// A conceded goal earns one rescue credit; the credit turns a failing save
// into a save with chance 1 - danger/100, once; the goal he expected when
// failing earns none.
TEST_F(KeeperResponse, RescueCreditsAfterConceding) {
    m_data->UpdateRescueCredits();
    EXPECT_EQ(m_data->m_nGoalsConceded, 0);
    gMatchAdmin.m_awayGoals = 1;
    m_data->UpdateRescueCredits();
    m_data->UpdateRescueCredits();
    EXPECT_EQ(m_data->m_nGoalsConceded, 1);
    // Only on target, only early, only a failure.
    EXPECT_TRUE(m_data->Rescue(true, true, KeeperData::kShotAtKeeper, 0.0f));
    EXPECT_TRUE(m_data->Rescue(true, false, KeeperData::kShotOnTarget, 0.0f));
    EXPECT_FALSE(m_data->Rescue(false, true, KeeperData::kShotOnTarget, 0.0f));
    EXPECT_EQ(m_data->m_nGoalsConceded, 1);
    // The failures above each raised the goals he expects.
    EXPECT_EQ(m_data->m_nLastConceded, 3);
    Ai::Random::FloatGenerator().Seed(7);
    int32_t rescued = 0;
    const int32_t trials = 1000;
    for (int32_t i = 0; i < trials; ++i) {
        m_data->m_nGoalsConceded = 1;
        if (!m_data->Rescue(true, true, KeeperData::kShotOnTarget, 30.0f)) {
            ++rescued;
            EXPECT_EQ(m_data->m_nGoalsConceded, 0);
        }
    }
    EXPECT_NEAR(float(rescued) / float(trials), 0.7f, 0.05f);
    // Once used, the next failure stands.
    m_data->m_nGoalsConceded = 1;
    m_data->m_nLastConceded = 1;
    int32_t rescues = 0;
    for (int32_t i = 0; i < 50; ++i) rescues += m_data->Rescue(true, true, KeeperData::kShotOnTarget, 0.0f) ? 0 : 1;
    EXPECT_EQ(rescues, 1);
    // An expected goal that goes in earns no credit.
    m_data->m_nLastConceded = 1;
    m_data->Rescue(true, true, KeeperData::kShotOnTarget, 100.0f);
    gMatchAdmin.m_awayGoals = 2;
    m_data->m_nGoalsConceded = 0;
    m_data->UpdateRescueCredits();
    EXPECT_EQ(m_data->m_nGoalsConceded, 0);
}

// One shot is rolled for once: the frames after the first answer as the
// first did, and a new flight (a new release) rolls afresh.
TEST_F(KeeperResponse, FailureRollOncePerShot) {
    Ai::Random::FloatGenerator().Seed(3);
    // Well off the ball's line: the whole failure chance is his.
    Place(*m_keeper, 1.0f, -3.0f);
    int32_t failures = 0, flips = 0;
    for (int32_t shot = 0; shot < 40; ++shot) {
        Shoot(12.0f, 0.0f, 0.4f, 25.0f, 1.0f, 3.0f);
        m_match.Run(1);
        const bool first = m_data->RollSaveFailureOnce(90.0f);
        failures += first ? 1 : 0;
        for (int32_t again = 0; again < 5; ++again) flips += m_data->RollSaveFailureOnce(90.0f) != first ? 1 : 0;
    }
    EXPECT_EQ(flips, 0);
    // Not every shot the same: the roll is made for each.
    EXPECT_GT(failures, 0);
    EXPECT_LT(failures, 40);
    EXPECT_FALSE(m_data->RollSaveFailureOnce(0.0f));
}

}  // namespace

namespace {

// The decision's actions let go leave the AI heap as it was.
TEST_F(KeeperResponse, DecisionsLeaveTheHeapAsItWas) {
    Shoot(18.0f, 0.0f, 0.4f, 20.0f, 2.0f, 1.0f);
    m_match.Run(1);
    auto forget = [] { Ai::BallTrajectoryCache::InvalidateAll(); };
    forget();
    const uint32_t used = Ai::MemMngr::m_pInstance->GetUsedBytes();
    for (int i = 0; i < 3; ++i) {
        Ai::PlayerAction* out = nullptr;
        m_data->ChooseShotResponse(out, true);
        if (out) {
            out->AddReference();
            out->ReleaseReference();
        }
        forget();
        EXPECT_EQ(Ai::MemMngr::m_pInstance->GetUsedBytes(), used) << i;
    }
}

}  // namespace
