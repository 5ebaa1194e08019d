#include <gtest/gtest.h>

#include <cmath>

#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameState.h"
#include "ai/framework/TeamRole.h"
#include "ai/ballplay/PlanValues.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/KeeperActions.h"
#include "ai/setpieces/KeeperData.h"
#include "ai/setpieces/KeeperRole.h"
#include "ball/BallLaunch.h"
#include "tests/ai/setpieces/KeeperFixture.h"
#include "tests/common/MatchHarness.h"

namespace keeper_test {

using Ai::KeeperData;
using Ai::PaKeeperBlock;
using test::KeeperFixture;

using KeeperPositioning = KeeperFixture;

// Requests come and go with the frames that post them; the mode follows
// the last kind and where the keeper stands.
TEST_F(KeeperPositioning, RequestsGiveTheModes) {
    struct Case {
        float x;   // the keeper's distance out
        int kind;  // the kind posted, -1 none
        int mode;
    };
    const Case cases[] = {
        {1.0f, 0, KeeperData::kModeGuard},      {1.0f, 1, KeeperData::kModeComeOut},
        {12.0f, 0, KeeperData::kModeReturning},  // still off his line after coming out
        {3.0f, -1, KeeperData::kModeGuard},     // back within 5 m: on his line again
        {25.0f, 0, KeeperData::kModeFarOut},
    };
    for (const Case& c : cases) {
        Place(*m_keeper, c.x, 0.0f);
        if (c.kind >= 0) m_data->PostRequest(c.kind);
        EXPECT_EQ(m_data->GetMode(true), c.mode) << c.x << " " << c.kind;
    }
    // A kind posted again counts on; another kind starts the count again.
    m_data->PostRequest(1);
    m_data->PostRequest(1);
    EXPECT_EQ(m_data->m_nRequestCount, 1);
    m_data->PostRequest(0);
    EXPECT_EQ(m_data->m_nRequestCount, 0);
}

TEST_F(KeeperPositioning, GuardPositionsOfWideAndBehindBalls) {
    // Level with the goal line out wide: by the near post, 0.8 m off the line.
    for (float z : {20.0f, -20.0f}) {
        PutBall(0.0f, z);
        const Vector3 p = m_data->GetGuardPosition(false);
        EXPECT_NEAR(p.x, m_gx - m_s * 0.8f, 1e-4f) << z;
        EXPECT_NEAR(p.z, z > 0.0f ? m_halfMouth : -m_halfMouth, 1e-4f) << z;
    }
    // Behind the line counts as 2 m in front of it.
    PutBall(-3.0f, 6.0f);
    const Vector3 behind = m_data->GetGuardPosition(false);
    PutBall(2.0f, 6.0f);
    const Vector3 front = m_data->GetGuardPosition(false);
    EXPECT_NEAR(behind.x, front.x, 1e-4f);
    EXPECT_NEAR(behind.z, front.z, 1e-4f);
}

TEST_F(KeeperPositioning, GuardDepthOnTheAxisFollowsTheBallAndPossession) {
    const float f = 0.5f * Ai::Pitch::m_pInstance->GetLength();
    struct Case {
        int32_t state;
        float divide;
    };
    for (const Case& c : {Case{Ai::Team::kDefending, 3.2f}, Case{Ai::Team::kInPossession, 2.0f}}) {
        m_team->SetPossessionState(c.state, false);
        PutBall(16.0f, 0.0f);
        const Vector3 p = m_data->GetGuardPosition(false);
        const float depth = 1.9f + 13.5f * 16.0f / f / c.divide;
        EXPECT_NEAR(p.x, m_gx - m_s * depth, 1e-3f) << c.state;
        EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    }
}

// A carrier standing on the guard point pushes the keeper 1.5 m towards
// the middle (z of 1.5 or more) or 2 m back towards his line.
TEST_F(KeeperPositioning, CarrierOnTheGuardPointMovesIt) {
    for (float z : {0.0f, 9.0f}) {
        PutBall(11.0f, z);
        const Vector3 clear = m_data->GetGuardPosition(false);
        Ai::Player& carrier = Opponent(9);
        carrier.SetPosition(clear);
        carrier.SetTargetPosition(At(11.0f, z), 0.0f);
        Game().GetBall().SetHolder(&carrier);
        const Vector3 moved = m_data->GetGuardPosition(false);
        if (clear.z >= 1.5f) {
            EXPECT_NEAR(moved.z, clear.z - 1.5f, 1e-4f) << z;
            EXPECT_NEAR(moved.x, clear.x, 1e-4f) << z;
        } else {
            EXPECT_NEAR(moved.x, clear.x + 2.0f * m_s, 1e-4f) << z;
        }
        Game().GetBall().SetHolder(nullptr);
    }
}

// Along the edge of the area the guard point follows the ball: on its side,
// further across as the ball goes wider, never behind the line.
TEST_F(KeeperPositioning, GuardFollowsABallAlongTheAreaEdge) {
    float last = -1e9f;
    for (float z = -15.0f; z <= 15.0f; z += 3.0f) {
        PutBall(16.5f, z);
        const Vector3 p = m_data->GetGuardPosition(false);
        EXPECT_GT(p.z, last) << z;
        if (std::fabs(z) > 0.5f) {
            EXPECT_EQ(p.z > 0.0f, z > 0.0f) << z;
        }
        EXPECT_GT((m_gx - p.x) * m_s, 0.3f) << z;
        last = p.z;
    }
}

TEST_F(KeeperPositioning, ReachByBallSpeedAndDistance) {
    struct Case {
        float keeperOut, ballOut, speed;
        bool reach;
        float fifth;  // the fifth value in body heights
    };
    const Case cases[] = {
        {1.0f, 24.0f, 10.0f, true, 1.1f},   // slow counts as 20 m/s: 25 m
        {1.0f, 27.0f, 10.0f, false, 0.0f},
        {1.0f, 30.2f, -5.0f, true, 1.8f},   // negative counts as 30 m/s; beyond 30 m the far values
        {1.0f, 30.5f, -5.0f, false, 0.0f},
        {1.0f, 32.5f, 40.0f, true, 1.8f},   // fast counts as 35 m/s: 33 m
        {1.0f, 33.5f, 40.0f, false, 0.0f},
        {21.0f, 25.0f, 25.0f, false, 0.0f}, // too far from his goal
    };
    for (const Case& c : cases) {
        Place(*m_keeper, c.keeperOut, 0.0f);
        PutBall(c.keeperOut + c.ballOut, 0.0f);
        float reach[8] = {};
        ASSERT_EQ(m_data->GetReach(c.speed, reach), c.reach) << c.ballOut << " " << c.speed;
        if (!c.reach) continue;
        const float h = reach[7] / 2.0f;
        EXPECT_FLOAT_EQ(reach[0], 0.106f);
        EXPECT_NEAR(reach[2], 0.7f * h, 1e-5f);
        EXPECT_NEAR(reach[4], c.fifth * h, 1e-5f) << c.ballOut;
        EXPECT_NEAR(reach[6], 1.8f * h, 1e-5f);
    }
}

TEST_F(KeeperPositioning, ComesOutAtOnceAgainstAClosingDribbler) {
    Dribbler(4.0f, 1.0f);
    m_data->m_nComeOutDelay = 7;
    EXPECT_TRUE(m_data->ShouldComeOut());
    // In possession he stays.
    m_team->SetPossessionState(Ai::Team::kInPossession, false);
    EXPECT_FALSE(m_data->ShouldComeOut());
}

// The reception's winner of a shot at him is the keeper himself: with
// himself as the carrier close to his goal he came out at once, away from
// the shot. Nobody comes at him, so he stays; an opponent there still brings
// him out.
TEST_F(KeeperPositioning, NeverComesOutToHimself) {
    Place(*m_keeper, 1.0f, 0.5f);
    PutBall(1.0f, 0.5f, 1.0f);
    Game().GetBall().SetHolder(m_keeper);
    m_team->SetPossessionState(Ai::Team::kDefending, false);
    m_data->m_nComeOutDelay = -1;
    EXPECT_FALSE(m_data->ShouldComeOut());
    Game().GetBall().SetHolder(nullptr);
    Dribbler(4.0f, 1.0f);
    EXPECT_TRUE(m_data->ShouldComeOut());
}

// Farther out the delay runs down first: 0 commits on the second qualifying
// frame, 7 on the ninth.
TEST_F(KeeperPositioning, ComeOutDelayCountsDown) {
    for (int16_t delay : {int16_t(0), int16_t(7)}) {
        Dribbler(9.0f, 2.0f);
        m_data->PostRequest(KeeperData::kRequestStay);
        m_data->m_nComeOutDelay = delay;
        int frame = 0;
        while (frame < 20 && !m_data->ShouldComeOut()) ++frame;
        EXPECT_EQ(frame + 1, delay + 2) << delay;
    }
    // Running away from goal: no, and the delay is kept.
    Ai::Player& o = Dribbler(9.0f, 2.0f);
    o.SetDirection(Vector3(-m_s, 0.0f, 0.0f, 0.0f));
    m_data->m_nComeOutDelay = 3;
    EXPECT_FALSE(m_data->ShouldComeOut());
    EXPECT_EQ(m_data->m_nComeOutDelay, 3);
}

TEST_F(KeeperPositioning, InterceptionOfACarrierAtRestIsTheBall) {
    Ai::Player& o = Dribbler(14.0f, 3.0f);
    o.SetDirection(Vector3(0.0f, 0.0f, 0.0f, 0.0f));
    Vector3 point;
    float time = -1.0f;
    ASSERT_TRUE(KeeperData::EstimateInterception(m_keeper, &o, point, time));
    EXPECT_NEAR(point.x, At(14.0f, 3.0f).x, 1e-4f);
    EXPECT_FALSE(std::isnan(time));
    // A player off the pitch has no point.
    m_keeper->SetPosition(At(-5.0f, 0.0f));
    EXPECT_FALSE(KeeperData::EstimateInterception(m_keeper, &o, point, time));
    EXPECT_EQ(time, 999.0f);
}

// ---- Saves, crosses, blocks and misses -----------------------------------------

using KeeperActions = KeeperFixture;

TEST_F(KeeperActions, HandsRuleAndFailingAim) {
    struct Area {
        float x, z, lineGap;
        bool inside;
    };
    const Area areas[] = {
        {10.0f, 0.0f, 0.2f, true},    {0.1f, 0.0f, 0.2f, false}, {0.25f, 0.0f, 0.2f, true},
        {10.0f, 19.9f, 0.2f, false},  // beyond its side
        {-0.05f, 0.0f, -0.108f, true},  // the goal mouth allows the ball's radius behind the line
    };
    for (const Area& a : areas)
        EXPECT_EQ(Ai::IsInHandsArea(m_keeper, At(a.x, a.z, 1.0f), 0.3f, a.lineGap), a.inside) << a.x << " " << a.z;
    // Inside the area's line by less than the 0.3 m inset.
    const float front = std::fabs(m_team->GetOwnPenaltyArea()->GetFrontLineX());
    const float depth = std::fabs(m_gx) - front;
    EXPECT_FALSE(Ai::IsInHandsArea(m_keeper, At(depth - 0.2f, 0.0f, 1.0f), 0.3f, 0.2f));
    EXPECT_TRUE(Ai::IsInHandsArea(m_keeper, At(depth - 0.4f, 0.0f, 1.0f), 0.3f, 0.2f));

    struct Aim {
        float distance, height, back, snapped;
    };
    const Aim aims[] = {{2.0f, 0.2f, 0.5f, 0.108f}, {2.65f, 0.6f, 0.75f, 0.7f}, {3.0f, 1.2f, 1.0f, 1.15f},
                        {5.0f, 2.0f, 1.0f, 1.9f}};
    const Vector3 k = At(1.0f, 0.0f);
    for (const Aim& a : aims) {
        const Vector3 ball = At(1.0f, a.distance, a.height);
        const Vector3 p = Ai::ShortenFailingPoint(k, ball);
        EXPECT_NEAR(std::fabs(p.z), a.distance - a.back, 1e-4f) << a.distance;
        EXPECT_FLOAT_EQ(p.y, a.snapped) << a.height;
    }
}

TEST_F(KeeperActions, DeflectionsLeaveFastEnough) {
    for (float speed : {0.0f, 5.0f, 14.9f, 22.0f}) {
        const Vector3 v = Ai::PaKeeperSave::DeflectionVelocity(Vector3(1.0f, 0.5f, 2.0f, 0.0f), speed);
        EXPECT_NEAR(v.Length(), std::fmax(speed, 15.0f), 1e-3f) << speed;
    }
    for (float draw : {0.0f, 2.5f, 4.999f}) {
        const float s = Ai::PaKeeperCrossPunch::PunchSpeed(draw);
        EXPECT_GE(s, 20.0f);
        EXPECT_LT(s, 25.0f);
    }
}

// Fixed directions are never into the keeper's own goal.
TEST_F(KeeperActions, ValidatedDeflectionsMissTheGoal) {
    PutBall(1.0f, 0.0f, 1.0f);
    Ai::KeeperDeflection deflection(m_keeper, nullptr);
    Vector3 intoGoal(m_s, 0.0f, 0.1f, 0.0f);
    EXPECT_FALSE(deflection.Validate(intoGoal, false));
    EXPECT_TRUE(deflection.Validate(intoGoal, true));
    EXPECT_TRUE(deflection.WasFixed());
    Vector3 away(-m_s, 0.2f, 0.3f, 0.0f);
    EXPECT_TRUE(deflection.Validate(away, false));
    for (int i = 0; i < 20; ++i) {
        Vector3 d = deflection.ChooseOverBar(true);
        EXPECT_TRUE(deflection.Validate(d, false)) << i;
        float v = 0.0f;
        d = deflection.ChooseLow(v, true);
        EXPECT_TRUE(deflection.Validate(d, false)) << i;
        EXPECT_EQ(v, 10.0f);
    }
}

TEST_F(KeeperActions, CrossReachSpeeds) {
    struct Case {
        bool punch, corner, aimAway;
        float a, b, add;
    };
    const Case cases[] = {{true, false, false, 0.65f, 0.4f, 0.0f}, {false, false, false, 0.65f, 0.3f, 0.0f},
                          {true, true, false, 0.9f, 0.8f, 0.0f},   {false, true, false, 0.9f, 0.7f, 0.0f},
                          {true, false, true, 0.65f, 0.4f, 1.0f},  {false, false, true, 0.65f, 0.3f, 0.0f}};
    for (const Case& c : cases)
        for (float cc : {0.0f, 0.5f, 1.0f})
            EXPECT_NEAR(Ai::PaKeeperCross::ReachSpeed(cc, 8.0f, c.punch, c.corner, c.aimAway),
                        (c.b + cc * (c.a - c.b)) * 8.0f + c.add, 1e-5f)
                << c.punch << c.corner << c.aimAway << cc;
}

// A catch is never taken outside the area.
TEST_F(KeeperActions, CrossCatchRefusesPointsOutsideTheArea) {
    Ai::PaKeeperCrossCatch catcher(m_keeper);
    MotionUnit::CServerSidePlan* plan = Ai::CreatePlan(m_keeper);
    plan->AddReference();
    catcher.PrimePlan(*plan);
    Ai::ContactClient::Try attempt;
    attempt.point = At(18.0f, 0.0f, 2.0f);
    attempt.time = 6.0f;  // time enough to reach it
    attempt.direction = Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    MotionUnit::CServerSidePlan* out = nullptr;
    EXPECT_NE(catcher.FillPlan(*plan, attempt, out), Ai::ContactClient::kFits);
    EXPECT_EQ(out, nullptr);
    plan->Release();
}

TEST_F(KeeperActions, BlockSidesByHeightAndOffset) {
    struct Case {
        float height, z;
        bool reflex;
        int draw;
        bool inside, body;
        int code, band, diveSide, side;
    };
    const Case cases[] = {
        {0.2f, 0.0f, true, 0, true, false, 6, 0, 0, 0},     // a reflex block always dives
        {0.2f, 0.0f, true, 1, true, false, 6, 0, 1, 1},
        {0.2f, 1.0f, false, -1, true, false, 5, 0, 0, 0},   // low, beyond reach: dives
        {0.2f, -0.5f, false, -1, true, false, 0, 0, 2, 1},  // low, within reach
        {1.2f, 0.2f, false, -1, true, false, 2, 3, 2, 0},   // chest high within reach: next band up
        {1.2f, 0.0f, false, -1, true, false, 2, 3, 2, 2},
        {2.0f, -0.6f, false, -1, true, false, 9, 3, 1, 1},
        {1.2f, 3.0f, false, -1, false, false, 2, 2, 2, 2},  // outside his area: sides 2 and 2
        {0.2f, 0.5f, false, -1, true, true, 1, 0, 2, 0},    // a body block's codes run one higher
        {0.6f, 0.1f, false, -1, true, true, 2, 3, 2, 0},
    };
    for (const Case& c : cases) {
        const PaKeeperBlock::Sides s = PaKeeperBlock::ChooseSides(c.height, c.z, c.reflex, c.draw, c.inside, c.body);
        EXPECT_EQ(s.code, c.code) << c.height << " " << c.z;
        EXPECT_EQ(s.band, c.band) << c.height << " " << c.z;
        EXPECT_EQ(s.diveSide, c.diveSide) << c.height << " " << c.z;
        EXPECT_EQ(s.side, c.side) << c.height << " " << c.z;
    }
}

// A ball rolling at him: the body block's low code; the rebound leaves at
// 15 m/s or more, and only once.
TEST_F(KeeperActions, BodyBlockReboundsOnce) {
    PutBall(8.0f, 0.0f);
    BallLaunch launch;
    Ai::Ball& ball = Game().GetBall();
    launch.SetupFromVelocity(ball.GetPhysics(), BallVec(4.0f * m_s, 0.0f, 0.0f, 0.0f), BallVec());
    ball.Kick(nullptr, launch);
    m_match.Run(1);
    Place(*m_keeper, 1.0f, 0.0f);
    auto* block = PaKeeperBlock::Make(m_keeper, PaKeeperBlock::kBodyBlock, 0.0f);
    block->AddReference();
    ASSERT_EQ(block->GetBlockMotion(), 1);
    Vector3 v(3.0f * m_s, 0.0f, 0.0f, 0.0f);
    block->DeflectOffBody(v, At(1.0f, 0.0f, 0.3f));
    EXPECT_NEAR(v.Length(), 15.0f, 1e-3f);
    Vector3 again(3.0f, 0.0f, 0.0f, 0.0f);
    block->DeflectOffBody(again, At(1.0f, 0.0f, 0.3f));
    EXPECT_FLOAT_EQ(again.x, 3.0f);
    block->ReleaseReference();
}

TEST_F(KeeperActions, WideMissTurnsAndArrivals) {
    struct Case {
        float height, s, post, turn;
    };
    const Case cases[] = {{0.2f, 1.0f, 1.0f, -1.649336f}, {0.2f, -1.0f, 1.0f, 1.649336f},
                          {1.0f, 1.0f, -1.0f, 1.492257f}, {1.0f, 1.0f, 1.0f, -1.492257f},
                          {2.0f, 1.0f, 1.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Ai::PaKeeperMiss::WideLateTurn(c.height, c.s, c.post), c.turn) << c.height;
    EXPECT_FLOAT_EQ(Ai::PaKeeperMiss::WideArrival(0.35f, true), 0.2f);
    EXPECT_NEAR(Ai::PaKeeperMiss::WideArrival(0.35f, false), 0.05f, 1e-6f);
    EXPECT_NEAR(Ai::PaKeeperMiss::WideArrival(2.0f, true), 1.7f, 1e-6f);
}

TEST_F(KeeperActions, DiveMissCountsAFailedSave) {
    PutBall(12.0f, 2.0f, 1.0f);
    auto* miss = new Ai::PaKeeperMiss(m_keeper);
    miss->SetMiss(4, At(1.0f, 2.5f, 1.0f), Vector3(0.0f, 0.0f, 1.0f, 0.0f), 0.5f);
    miss->SetUp();
    EXPECT_EQ(m_data->m_bFailingSave, 1);
    const uint16_t failed = m_data->m_anSaveCounts[KeeperData::kSaveFailed];
    miss->Start();
    m_keeper->FinishAction();
    EXPECT_EQ(m_data->m_anSaveCounts[KeeperData::kSaveFailed], failed + 1);
}

}  // namespace keeper_test

namespace keeper_test {

// A shot already struck by its player, for the keeper's close-shot check.
class StruckShot : public Ai::PaShot {
public:
    explicit StruckShot(Ai::Player* player) : Ai::PaShot(player) { m_bStruck = 1; }
};

using KeeperInPlay = KeeperFixture;

TEST_F(KeeperInPlay, HisRoleBlocksACloseShot) {
    Ai::Player& shooter = Dribbler(5.0f, 0.5f);
    auto* shot = new StruckShot(&shooter);
    shot->SetOrigin(shooter.GetPosition());
    shot->SetTargetPoint(At(0.0f, 1.0f, 0.5f), false);
    shooter.StartAction(shot);
    Ai::PrKeeper role(m_keeper);
    role.Update();
    const Ai::PlayerAction* action = m_keeper->GetCurrentAction();
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->IsA(Ai::CLASS_PAKEEPERBLOCK));
    EXPECT_EQ(static_cast<const PaKeeperBlock*>(action)->GetBlockKind(), PaKeeperBlock::kShotBlock);
    // Busy with the block, he makes no second one.
    EXPECT_EQ(m_data->CheckCloseShotBlock(), nullptr);
}

TEST_F(KeeperInPlay, NormalPlayKeepsHisRole) {
    Ai::PrKeeper role(m_keeper);
    Ai::Object* normal = Ai::CreateById(Ai::CLASS_TRNORMALPLAYDEF, m_team);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(role.OnTeamRoleChange(static_cast<Ai::TeamRole*>(normal)), 1);
    EXPECT_EQ(role.OnTeamRoleChange(nullptr), 0);
    delete normal;
    // Outside his area but on the pitch.
    Place(*m_keeper, 20.0f, 0.0f);
    EXPECT_TRUE(role.IsOutsideArea());
    Place(*m_keeper, 5.0f, 0.0f);
    EXPECT_FALSE(role.IsOutsideArea());
}

// A shot from 18 m at the goal: the save finds a contact on its path inside
// his area and plays it.
TEST_F(KeeperInPlay, SavesAShotFrom18Metres) {
    static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()))->Activate();
    m_match.Run(1);
    Place(*m_keeper, 1.0f, 0.0f);
    Ai::Ball& ball = Game().GetBall();
    ball.SetHolder(nullptr);
    PutBall(18.0f, 0.5f);
    BallLaunch launch;
    launch.SetupFromVelocity(ball.GetPhysics(), BallVec(18.0f * m_s, 2.0f, 0.3f, 0.0f), BallVec());
    ball.Kick(nullptr, launch);
    m_match.Run(1);
    Place(*m_keeper, 1.0f, 0.0f);
    auto* save = new Ai::PaKeeperSave(m_keeper);
    save->AddReference();
    save->SetUp(Ai::PaKeeperSave::kParry, false, 60.0f, 9e20f);
    ASSERT_TRUE(save->IsFeasible());
    save->Start();
    const Vector3 contact = save->GetContactPoint();
    EXPECT_TRUE(Ai::IsInHandsArea(m_keeper, contact, 0.3f, -1e9f));
    // He plays it: the save is his action with its contact motion.
    EXPECT_EQ(m_keeper->GetCurrentAction(), save);
    EXPECT_NE(save->GetPlan(), nullptr);
    EXPECT_GT(save->GetContactTime(), Ai::GetAiTime());
    save->ReleaseReference();
}

}  // namespace keeper_test

namespace keeper_test {

// In normal play both keepers take their role and make for their guard
// positions: each is sent there with a movement plan.
TEST(KeeperInMatch, KeepersMakeForTheirGuardPositions) {
    test::MatchHarness match;
    match.StartMatchWithoutState();
    static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &match.GameRef()))->Activate();
    match.GameRef().GetBall().PlaceAt(Vector3(8.0f, 0.108f, 10.0f, 1.0f));
    // Each keeper 6 m out and 4 m aside of his goal.
    for (int32_t side = 0; side < 2; ++side) {
        Ai::Team* team = match.GameRef().GetTeam(side);
        const float gx = team->GetOwnGoal()->GetGoalLineX();
        team->GetKeeper()->SetPosition(Vector3(gx - (gx > 0.0f ? 6.0f : -6.0f), 0.0f, -4.0f, 1.0f));
    }
    match.Run(2);
    for (int32_t side = 0; side < 2; ++side) {
        Ai::Player* keeper = match.GameRef().GetTeam(side)->GetKeeper();
        ASSERT_NE(keeper, nullptr);
        ASSERT_EQ(keeper->GetCurrentRoleId(), Ai::CLASS_PRKEEPER) << side;
        const Vector3 guard = keeper->GetKeeperData()->GetGuardPosition(false);
        EXPECT_LT(Ai::reception::GroundDistance(keeper->GetTargetPosition(), guard), 0.31f) << side;
        EXPECT_GT(Ai::reception::GroundDistance(keeper->GetPosition(), guard), 0.3f) << side;
        EXPECT_EQ(keeper->GetPlanType(), MotionUnit::kPlanMovement) << side;
    }
}

}  // namespace keeper_test
