// The goalkeeper with the ball: the handling rule, his receiving role's
// checks, holding and distributing the ball, and his releases.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameState.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/KeeperData.h"
#include "ai/setpieces/KeeperPasses.h"
#include "ai/setpieces/KeeperPossession.h"
#include "ai/setpieces/KeeperReceiving.h"
#include "anim/motion/ServerSidePlan.h"
#include "ball/BallLaunch.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::HandlingFacts;
using Ai::PrKeeperPossessor;

TEST(KeeperHandling, RuleAsATable) {
    auto kicked = [](bool moving, int32_t kind, float height, bool keeperAction) {
        HandlingFacts f;
        f.freeTouch = false;
        f.releaseKind = Ai::Ball::kReleaseKicked;
        f.hasTouch = true;
        f.movingBallTouch = moving;
        f.contactKind = kind;
        f.contactHeight = height;
        f.toucherHeight = 1.8f;
        f.keeperAction = keeperAction;
        return f;
    };
    HandlingFacts opponent;
    HandlingFacts deflection = kicked(false, 2, 0.1f, false);
    deflection.releaseKind = Ai::Ball::kReleaseBodyCollision;
    HandlingFacts loose = kicked(false, 2, 0.1f, false);
    loose.releaseKind = Ai::Ball::kReleaseSetLoose;
    HandlingFacts diving = loose;
    diving.keeperDiving = true;
    HandlingFacts noHistory = kicked(false, 2, 0.1f, false);
    noHistory.hasTouch = false;
    struct Case {
        const char* what;
        HandlingFacts facts;
        bool allowed;
    };
    const Case cases[] = {
        {"an opponent's touch", opponent, true},
        {"a team-mate's pass from his feet", kicked(false, 2, 0.1f, false), false},
        {"a team-mate's first-time pass", kicked(true, 2, 0.1f, false), false},
        {"a team-mate's header at 1.5 m for 1.80 m", kicked(true, 4, 1.5f, false), true},
        {"a team-mate's header at 1.3 m for 1.80 m", kicked(true, 4, 1.3f, false), false},
        {"a volley of a moving ball (kind 0)", kicked(true, 0, 0.5f, false), true},
        {"a chest touch of a moving ball (kind 5)", kicked(true, 5, 1.2f, false), true},
        {"the keeper's own parry", kicked(false, 2, 1.0f, true), true},
        {"a deflection off a team-mate", deflection, true},
        {"a ball set loose", loose, true},
        {"a ball set loose in his dive", diving, false},
        {"a kick without a touch record", noHistory, true},
    };
    for (const Case& c : cases) EXPECT_EQ(Ai::HandlingAllowed(c.facts), c.allowed) << c.what;
}

TEST(KeeperReleases, FlightTimesFollowTheCurve) {
    const float cases[][2] = {{10.0f, 1.0f},   {19.9f, 1.396f}, {20.0f, 1.2f},
                              {39.9f, 1.996f}, {40.0f, 2.5f},   {60.0f, 2.5f}};
    for (const auto& c : cases) EXPECT_NEAR(Ai::KeeperReleaseFlightTime(c[0]), c[1], 1e-4f) << c[0];
}

TEST(KeeperHolding, HoldModesWalksAndTheArea) {
    // The inner line of an area at the positive end lies at x = 35.4.
    struct Case {
        float x;
        bool cross;
        float toSpot;
        bool draw;
        int32_t mode;
    };
    const Case cases[] = {
        {30.0f, true, 10.0f, true, PrKeeperPossessor::kHoldShortWalk},      // well outside his area
        {48.0f, true, 5.0f, false, PrKeeperPossessor::kHoldSpecialThenWalk},  // after a cross
        {41.0f, false, 2.5f, true, PrKeeperPossessor::kHoldSpecialOnly},    // by his penalty spot
        {48.0f, false, 5.0f, true, PrKeeperPossessor::kHoldSpecialThenWalk},
        {48.0f, false, 5.0f, false, PrKeeperPossessor::kHoldLongWalk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrKeeperPossessor::ChooseHoldMode(c.x, 35.4f, c.cross, c.toSpot, c.draw), c.mode) << c.x;

    // A walk goes at most its length towards the point.
    const Vector3 k(48.0f, 0.0f, 0.0f, 1.0f);
    const Vector3 far = PrKeeperPossessor::PullWalkPoint(k, Vector3(42.0f, 0.0f, 8.0f, 1.0f), 3.0f);
    EXPECT_NEAR(Ai::reception::GroundDistance(far, k), 3.0f, 1e-4f);
    const Vector3 near = PrKeeperPossessor::PullWalkPoint(k, Vector3(46.0f, 0.0f, 1.0f, 1.0f), 4.5f);
    EXPECT_NEAR(near.x, 46.0f, 1e-5f);

    // The stick keeps him 1 m inside his area's lines.
    const Ai::KeeperAreaLimits area{35.4f, 51.9f, 20.16f};
    Vector3 step(1.0f, 0.0f, 0.0f, 0.0f);
    float length2 = -1.0f;
    EXPECT_TRUE(PrKeeperPossessor::LimitStep(area, Vector3(45.0f, 0.0f, 0.0f, 1.0f), step, length2));
    step = Vector3(-1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(PrKeeperPossessor::LimitStep(area, Vector3(36.8f, 0.0f, 0.0f, 1.0f), step, length2));
    EXPECT_NEAR(length2, 0.16f, 1e-4f);
    EXPECT_NEAR(step.x, -1.0f, 1e-5f);
    step = Vector3(0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_FALSE(PrKeeperPossessor::LimitStep(area, Vector3(45.0f, 0.0f, 19.16f, 1.0f), step, length2));
    EXPECT_NEAR(length2, 0.0f, 1e-4f);
    // Towards his own goal line a release is turned round.
    EXPECT_NEAR(PrKeeperPossessor::AwayFromOwnGoal(Vector3(0.6f, 0.0f, 0.8f, 0.0f), 45.0f).x, -0.6f, 1e-6f);
    EXPECT_NEAR(PrKeeperPossessor::AwayFromOwnGoal(Vector3(-0.6f, 0.0f, 0.8f, 0.0f), 45.0f).x, -0.6f, 1e-6f);
}

// Team 0's keeper in a started match holding the ball 6 m out from his
// goal, everybody else far away.
class KeeperWithBall : public testing::Test {
protected:
    void SetUp() override {
        m_match.StartMatchWithoutState();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()))->Activate();
        m_team = Game().GetTeam(0);
        m_keeper = m_team->GetKeeper();
        ASSERT_NE(m_keeper, nullptr);
        m_gx = m_team->GetOwnGoal()->GetGoalLineX();
        m_s = m_gx > 0.0f ? 1.0f : -1.0f;
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t i = 0; i < Game().GetTeam(side)->GetPlayerCount(); ++i) {
                Ai::Player* p = Game().GetTeam(side)->GetPlayer(i);
                if (p != m_keeper) Place(*p, 60.0f + float(i), float(side * 4 - 2));
            }
        Place(*m_keeper, 6.0f, 4.0f);
        // A second of play first, so that roles can be given an age.
        Game().GetBall().PlaceAt(At(70.0f, 0.0f, 0.108f));
        m_match.Run(int(1.1f / m_match.GetSecondsPerFrame()));
        Place(*m_keeper, 6.0f, 4.0f);
    }

    Ai::Game& Game() { return m_match.GameRef(); }
    Vector3 At(float x, float z, float y = 0.0f) const { return Vector3(m_gx - m_s * x, y, z, 1.0f); }
    void Place(Ai::Player& p, float x, float z) {
        p.SetPosition(At(x, z));
        p.SetTargetPosition(At(x, z), 0.0f);
        p.SetOrientation(Vector3(-m_s, 0.0f, 0.0f, 0.0f));
    }
    // He holds the ball in his possession role, taken `age` seconds ago.
    PrKeeperPossessor* GiveBall(float age) {
        Ai::Ball& ball = Game().GetBall();
        ball.PlaceAt(m_keeper->GetPosition() + Vector3(0.0f, 1.0f, 0.0f, 0.0f));
        ball.SetHolder(m_keeper);
        if (!m_keeper->ChangeRole(Ai::CLASS_PRKEEPERPOSSESSOR)) return nullptr;
        auto* role = static_cast<PrKeeperPossessor*>(m_keeper->GetCurrentRole());
        role->SetStartTime(Ai::GetAiTime() - age);
        return role;
    }
    // The keeper's running release, or null.
    Ai::PaPass* Release() const {
        Ai::PlayerAction* action = m_keeper->GetCurrentAction();
        return action && action->IsA(Ai::CLASS_PAPASS) ? static_cast<Ai::PaPass*>(action) : nullptr;
    }

    test::MatchHarness m_match;
    Ai::Team* m_team = nullptr;
    Ai::Player* m_keeper = nullptr;
    float m_gx = 0.0f, m_s = 1.0f;
};

TEST_F(KeeperWithBall, EntryHoldsTheBallAndNotesTheHold) {
    PrKeeperPossessor* role = GiveBall(0.0f);
    ASSERT_NE(role, nullptr);
    const Ai::Ball& ball = Game().GetBall();
    EXPECT_EQ(ball.GetHolder(), m_keeper);
    EXPECT_EQ(ball.GetKeeperHoldTeam(), 0);
    EXPECT_NEAR(ball.GetKeeperHoldTime(), Ai::GetAiTime(), 1e-5f);
    EXPECT_FALSE(role->IsDistributing());
    EXPECT_EQ(Release(), nullptr);
}

TEST_F(KeeperWithBall, InputsWithinHalfASecondDoNothing) {
    PrKeeperPossessor* role = GiveBall(0.2f);
    ASSERT_NE(role, nullptr);
    role->ApplyThrowOut(Ai::kStageOnTap, Vector3(-m_s, 0.0f, 0.0f, 0.0f));
    role->ApplyDropToFeet(Ai::kStageOnTap);
    role->ApplyPunt(Ai::kStageOnStart, Vector3(-m_s, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Release(), nullptr);
    EXPECT_FALSE(role->IsDistributing());
    EXPECT_FALSE(m_team->GetPowerBar(1).IsRunning());
}

TEST_F(KeeperWithBall, ThrowOutTapRollsAndHoldThrows) {
    struct Case {
        int32_t stage;
        int32_t classId;
        int32_t kind;
        float min, max;
    };
    const Case cases[] = {
        {Ai::kStageOnTap, Ai::CLASS_PAKEEPERGROUNDPASS, Ai::kDistributionGroundThrow, 5.0f, 20.0f},
        {Ai::kStageOnHold, Ai::CLASS_PAKEEPERAIRPASS, Ai::kDistributionAirThrow, 20.0f, 30.0f},
    };
    for (const Case& c : cases) {
        PrKeeperPossessor* role = GiveBall(1.0f);
        ASSERT_NE(role, nullptr);
        role->ApplyThrowOut(c.stage, Vector3(-m_s, 0.0f, 0.3f, 0.0f));
        Ai::PaPass* pass = Release();
        ASSERT_NE(pass, nullptr) << c.stage;
        EXPECT_EQ(pass->GetClassRecord().GetId(), c.classId);
        EXPECT_EQ(pass->GetEventKind(), c.kind);
        EXPECT_FLOAT_EQ(pass->GetRange(0).min, c.min);
        EXPECT_FLOAT_EQ(pass->GetRange(0).max, c.max);
        EXPECT_TRUE(role->IsDistributing());
        // Upfield, away from his own goal.
        EXPECT_LT((pass->GetTarget().x - m_keeper->GetPosition().x) * m_s, 0.0f);
        // Another press is not taken while the release is under way.
        role->ApplyThrowOut(c.stage, Vector3(-m_s, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(Release(), pass);
        m_keeper->FinishAction();
    }
}

// The release motion's style and spin: an air release is underarm (11) only
// for a keeper whose footedness flag is set, the ground release always; the
// air releases carry the curl the strike will give the ball, the roll none.
TEST_F(KeeperWithBall, ReleaseStyleFollowsHisFlagAndCarriesTheSpin) {
    struct Case {
        bool flag;
        int32_t stage;  // of "THROWOUT"; 0 a drop
        int32_t detail;
        bool spin;
    };
    const Case cases[] = {
        {false, Ai::kStageOnHold, 10, true}, {true, Ai::kStageOnHold, 11, true}, {false, 0, 10, true},
        {true, 0, 11, true},                 {false, Ai::kStageOnTap, 11, false}, {true, Ai::kStageOnTap, 11, false},
    };
    const bool flag = m_keeper->GetFootFlag();
    for (const Case& c : cases) {
        m_keeper->SetFootFlag(c.flag);
        PrKeeperPossessor* role = GiveBall(1.0f);
        ASSERT_NE(role, nullptr);
        if (c.stage) {
            role->ApplyThrowOut(c.stage, Vector3(-m_s, 0.0f, 0.3f, 0.0f));
        } else {
            role->ApplyDropToFeet(Ai::kStageOnTap);
        }
        auto* pass = static_cast<Ai::PaOneTime*>(Release());
        ASSERT_NE(pass, nullptr) << c.flag << " " << c.stage;
        const MotionUnit::CServerSidePlan* plan = pass->GetPlan();
        ASSERT_NE(plan, nullptr) << c.flag << " " << c.stage;
        int32_t detail = -1;
        EXPECT_TRUE(plan->GetParam(MotionUnit::kParamActionDetail, detail));
        EXPECT_EQ(detail, c.detail) << c.flag << " " << c.stage;
        float spin = 0.0f;
        EXPECT_EQ(plan->GetFloatParam(44, spin), c.spin) << c.flag << " " << c.stage;
        if (c.spin) {
            const float curl = static_cast<Ai::PaPass*>(pass)->GetSpin().y;
            EXPECT_FLOAT_EQ(spin, curl);
            // A thrown ball curls.
            if (c.stage) {
                EXPECT_NE(curl, 0.0f);
            }
        }
        m_keeper->FinishAction();
    }
    m_keeper->SetFootFlag(flag);
}

TEST_F(KeeperWithBall, PuntHeldToFullChargeGoesAtOnceAndOnlyOnce) {
    PrKeeperPossessor* role = GiveBall(1.0f);
    ASSERT_NE(role, nullptr);
    const Vector3 up(-m_s, 0.0f, 0.0f, 0.0f);
    role->ApplyPunt(Ai::kStageOnStart, up);
    EXPECT_TRUE(m_team->GetPowerBar(1).IsRunning());
    // Short of the full charge a repeat waits.
    role->ApplyPunt(Ai::kStageOnRepeat, up);
    EXPECT_EQ(Release(), nullptr);
    m_match.Run(int(1.05f / m_match.GetSecondsPerFrame()));
    if (Release()) GTEST_SKIP() << "the computer's update released first";
    role->ApplyPunt(Ai::kStageOnRepeat, up);
    Ai::PaPass* punt = Release();
    ASSERT_NE(punt, nullptr);
    EXPECT_EQ(punt->GetEventKind(), Ai::kDistributionPunt);
    EXPECT_FLOAT_EQ(punt->GetPower(), 1.0f);
    EXPECT_TRUE(role->IsPuntMade());
    // The release of the button does nothing more.
    role->ApplyPunt(Ai::kStageOnStop, up);
    EXPECT_EQ(Release(), punt);
    EXPECT_FALSE(m_team->GetPowerBar(1).IsRunning());
}

TEST_F(KeeperWithBall, DropFallsAtHisFeetAndNamesHim) {
    PrKeeperPossessor* role = GiveBall(1.0f);
    ASSERT_NE(role, nullptr);
    role->ApplyDropToFeet(Ai::kStageOnTap);
    auto* drop = static_cast<Ai::PaKeeperAirPass*>(Release());
    ASSERT_NE(drop, nullptr);
    ASSERT_TRUE(drop->IsA(Ai::CLASS_PAKEEPERAIRPASS));
    EXPECT_TRUE(drop->IsDrop());
    EXPECT_EQ(drop->GetDistributionKind(), Ai::kDistributionDrop);
    // Until the strike the ball stays in his hands, frame after frame.
    const Ai::Ball& ball = Game().GetBall();
    for (int32_t frame = 0; frame < 600 && !drop->IsStruck(); ++frame) {
        ASSERT_EQ(ball.GetHolder(), m_keeper) << frame;
        m_match.Run(1);
        if (Release() != drop) break;
    }
    ASSERT_TRUE(drop->IsStruck());
    EXPECT_EQ(drop->GetReceiver(), m_keeper);
    const Vector3 target = drop->GetTarget();
    EXPECT_NEAR(target.y, Ai::KeeperRelease::kDropDepth, 1e-5f);
    const Vector3 feet = m_keeper->GetPosition();
    EXPECT_NEAR(Ai::reception::GroundDistance(target, feet), Ai::KeeperRelease::kDropAhead, 0.05f);
    const float height = ball.GetPhysics().GetPosition().y;
    EXPECT_NEAR(drop->m_fFlightTime, std::sqrt(2.0f * (height - 0.108f) / Ai::kGravity), 0.02f);
    // It falls from his hands in front of his feet and stays there for him
    // to play on (the solved 0.1 s launch threw it at the ground: it bounced
    // over his head and ran on 7 m in 3 s).
    float highest = 0.0f, farthest = 0.0f;
    for (int32_t frame = 0; frame < 100; ++frame) {
        m_match.Run(1);
        const BallVec p = ball.GetPhysics().GetPosition();
        highest = std::fmax(highest, p.y);
        farthest = std::fmax(farthest, std::hypot(p.x - feet.x, p.z - feet.z));
    }
    EXPECT_LE(highest, height + 0.1f);
    EXPECT_LT(farthest, 2.0f);
}

// A throw or punt from his hands lands near its target: each was solved by
// the launch category of short drops, which holds 7 m at most, and every
// one flew 7 m at 9.5 m/s, most to an opponent near his area.
TEST_F(KeeperWithBall, AThrowOrPuntFromHisHandsCarriesItsDistance) {
    struct Case {
        const char* what;
        bool punt;
    };
    const Case cases[] = {{"air throw", false}, {"punt", true}};
    for (const Case& c : cases) {
        PrKeeperPossessor* role = GiveBall(1.0f);
        ASSERT_NE(role, nullptr) << c.what;
        if (c.punt) {
            ASSERT_TRUE(role->AutoPunt()) << c.what;
        } else {
            role->ApplyThrowOut(Ai::kStageOnHold, Vector3(-m_s, 0.0f, 0.3f, 0.0f));
        }
        auto* release = static_cast<Ai::PaKeeperAirPass*>(Release());
        ASSERT_NE(release, nullptr) << c.what;
        ASSERT_TRUE(release->IsA(Ai::CLASS_PAKEEPERAIRPASS)) << c.what;
        const Ai::Ball& ball = Game().GetBall();
        for (int32_t frame = 0; frame < 600 && !release->IsStruck(); ++frame) {
            m_match.Run(1);
            if (Release() != release) break;
        }
        ASSERT_TRUE(release->IsStruck()) << c.what;
        const Vector3 target = release->GetTarget();
        const BallVec from = ball.GetPhysics().GetPosition();
        const float wanted = std::hypot(target.x - from.x, target.z - from.z);
        EXPECT_GE(wanted, c.punt ? 40.0f : 20.0f) << c.what;
        // Where it first comes down to the ground.
        float landed = 0.0f;
        for (int32_t frame = 0; frame < 400; ++frame) {
            m_match.Run(1);
            const BallVec p = ball.GetPhysics().GetPosition();
            if (frame > 5 && p.y < 0.3f) {
                landed = std::hypot(p.x - from.x, p.z - from.z);
                break;
            }
        }
        EXPECT_NEAR(landed, wanted, 0.2f * wanted) << c.what;
        m_keeper->FinishAction();
    }
}

TEST_F(KeeperWithBall, ComputerKeeperDistributesWithinTenSeconds) {
    ASSERT_NE(GiveBall(0.0f), nullptr);
    const Ai::Ball& ball = Game().GetBall();
    const float start = Ai::GetAiTime();
    const int32_t frames = int(10.5f / m_match.GetSecondsPerFrame());
    bool released = false;
    for (int32_t frame = 0; frame < frames && !released; ++frame) {
        m_match.Run(1);
        released = ball.GetHolder() != m_keeper;

    }
    EXPECT_TRUE(released);
    EXPECT_LE(Ai::GetAiTime() - start, 10.5f);
    // The ball went upfield.
    EXPECT_LT((ball.GetPhysics().GetVelocity().x) * m_s, 0.0f);
}

// The ball in his hands is out of other bodies' reach: a player of either
// side standing into it does not knock it out.
TEST_F(KeeperWithBall, ABodyAgainstTheBallInHisHandsLeavesItThere) {
    for (int32_t side = 0; side < 2; ++side) {
        ASSERT_NE(GiveBall(1.0f), nullptr);
        Ai::Ball& ball = Game().GetBall();
        const BallVec held = ball.GetPhysics().GetPosition();
        Ai::Player* other = Game().GetTeam(side)->GetPlayer(5);
        Place(*other, 6.15f, 4.0f);
        ASSERT_NE(ball.GetPhysics().FindTouchingCharacter(&m_keeper->GetBody(), 0.0f), nullptr) << side;
        for (int32_t frame = 0; frame < 5; ++frame) {
            m_match.Run(1);
            ASSERT_EQ(ball.GetHolder(), m_keeper) << side << " frame " << frame;
        }
        const BallVec v = ball.GetPhysics().GetVelocity();
        EXPECT_LT(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f) << side;
        EXPECT_NEAR(ball.GetPhysics().GetPosition().x, held.x, 0.5f) << side;
        Place(*other, 60.0f, 0.0f);
    }
}

// He takes a ball at his feet only once nobody else's body touches it.
TEST_F(KeeperWithBall, ABallAgainstATeamMateIsNotPickedUp) {
    Ai::Ball& ball = Game().GetBall();
    Ai::Player* mate = m_team->GetPlayer(5);
    ball.SetHolder(nullptr);
    ball.PlaceAt(At(6.6f, 4.0f, 0.108f));
    ASSERT_TRUE(m_keeper->ChangeRole(Ai::CLASS_PRKEEPERRCV));
    auto* role = static_cast<Ai::PrKeeperRcv*>(m_keeper->GetCurrentRole());
    Place(*mate, 6.8f, 4.0f);
    ASSERT_NE(ball.GetPhysics().FindTouchingCharacter(&m_keeper->GetBody(), 0.0f), nullptr);
    ASSERT_FALSE(role->PickUp());
    EXPECT_EQ(ball.GetHolder(), nullptr);
    Place(*mate, 9.0f, 4.0f);
    EXPECT_TRUE(role->PickUp());  // the role is gone now
    EXPECT_EQ(ball.GetHolder(), m_keeper);
    EXPECT_EQ(m_keeper->GetCurrentRoleId(), Ai::CLASS_PRKEEPERPOSSESSOR);
}

// A pass a team-mate played from his feet.
class FootPass : public Ai::PaGroundPass {
public:
    explicit FootPass(Ai::Player* player) : Ai::PaGroundPass(player) { m_bStartedWithoutBall = 0; }
};

TEST_F(KeeperWithBall, TeamMatesBackPassIsNotHandled) {
    Ai::Ball& ball = Game().GetBall();
    for (int32_t side = 0; side < 2; ++side) {
        Ai::Player* passer = Game().GetTeam(side)->GetPlayer(4);
        Place(*passer, 20.0f, 0.0f);
        ball.SetHolder(nullptr);
        ball.PlaceAt(passer->GetPosition() + Vector3(-m_s * 0.5f, 0.108f, 0.0f, 0.0f));
        auto* pass = new FootPass(passer);
        pass->AddReference();
        BallLaunch launch;
        launch.SetupFromVelocity(ball.GetPhysics(), BallVec(m_s * 10.0f, 0.0f, 0.0f, 0.0f), BallVec());
        ball.Kick(pass, launch);
        EXPECT_EQ(Ai::PrKeeperRcv::MayHandleBall(m_keeper), side != 0) << side;
        pass->ReleaseReference();
    }
}

}  // namespace
