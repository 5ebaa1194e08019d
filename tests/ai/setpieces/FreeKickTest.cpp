#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/FreeKick.h"
#include "ai/setpieces/FreeKickRoles.h"
#include "ai/setpieces/FreeKickTaker.h"
#include "ai/setpieces/FreeKickWall.h"
#include "ai/setpieces/RestartGeometry.h"
#include "ai/setpieces/TargetSelectors.h"
#include "ai/teamplay/TeamSituation.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/ServerSidePlan.h"
#include "camera/GameCamera.h"
#include "data/MatchData.h"
#include "scene/AiAnimEntity.h"
#include "tests/ai/ballplay/AnimationLayerUp.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::FreeKickWall;
using Ai::PrFreeKickTaker;

using Ai::Restart::GroundDistance;

// ---- Pure rules ----

// The wall's size by the kick's distance and angle to the goal's centre
// (goal at +52.5): 18 m straight in front 6, 20 m 5, 30 m at 45 degrees 3,
// from 37 m only the minimum, and none when the kick does not threaten.
TEST(FreeKickRules, WallSizeByDistanceAndAngle) {
    const Vector3 goal(52.5f, 0.0f, 0.0f, 1.0f);
    const float diagonal = 30.0f / std::sqrt(2.0f);
    struct Case {
        Vector3 ball;
        bool threatening;
        int32_t size;
    };
    const Case cases[] = {
        {{34.5f, 0.0f, 0.0f, 1.0f}, true, 6},
        {{32.5f, 0.0f, 0.0f, 1.0f}, true, 5},
        {{52.5f - diagonal, 0.0f, diagonal, 1.0f}, true, 3},
        {{15.5f, 0.0f, 0.0f, 1.0f}, true, 2},
        {{34.5f, 0.0f, 0.0f, 1.0f}, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreeKickWall::ComputeWallSize(c.ball, goal, c.threatening, 2), c.size) << c.ball.x << "," << c.ball.z;
}

// The centre lies 9.144 m from the ball on the line to the point 1.464 m
// from the goal's centre on the ball's side, facing the ball.
TEST(FreeKickRules, WallPlaceTowardsTheNearSideOfTheGoal) {
    for (const float z : {6.0f, -6.0f}) {
        const Vector3 ball(30.0f, 0.0f, z, 1.0f);
        Vector3 centre, facing;
        FreeKickWall::PlaceWall(ball, Vector3(52.5f, 0.0f, 0.0f, 1.0f), 7.32f, centre, facing);
        EXPECT_NEAR(GroundDistance(centre, ball), 9.144f, 1e-3f);
        const Vector3 aim(52.5f, 0.0f, z > 0.0f ? 1.464f : -1.464f, 1.0f);
        // Centre, ball and aim point on one line.
        const float cross = (centre.x - ball.x) * (aim.z - ball.z) - (centre.z - ball.z) * (aim.x - ball.x);
        EXPECT_NEAR(cross, 0.0f, 1e-2f);
        EXPECT_NEAR(facing.x * (ball.x - centre.x) + facing.z * (ball.z - centre.z), 9.144f, 1e-3f);
    }
}

// The computer's pass chance in percent: SetPieceShooting 1 at 20 m straight
// on passes about 16.7 % of the time; at 20 degrees the angle adds nothing;
// from 26 m he always passes.
TEST(FreeKickRules, DirectFreeKickPassChance) {
    const Vector3 goal(52.5f, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(PrFreeKickTaker::DirectFreeKickPassChance(1.0f, Vector3(32.5f, 0.0f, 0.0f, 1.0f), goal, 52.5f),
                16.67f, 0.01f);
    const float a = 0.34901f;
    const Vector3 angled(52.5f - 20.0f, 0.0f, 20.0f * std::tan(a), 1.0f);
    EXPECT_NEAR(PrFreeKickTaker::DirectFreeKickPassChance(1.0f, angled, goal, 52.5f), 6.67f, 0.05f);
    EXPECT_GE(PrFreeKickTaker::DirectFreeKickPassChance(1.0f, Vector3(26.5f, 0.0f, 0.0f, 1.0f), goal, 52.5f), 100.0f);
    EXPECT_FLOAT_EQ(PrFreeKickTaker::DirectShotSpeed(1.0f), 29.0f);
    EXPECT_FLOAT_EQ(PrFreeKickTaker::DirectShotSpeed(0.0f), 25.375f);
}

// The top corner away from the keeper 81, its bottom corner 9, the top
// corner on his side 6, its bottom corner 4; a keeper between the posts (or
// none) gives 6, 81, 4, 9.
TEST(FreeKickRules, CornerWeightsAndReachBands) {
    int32_t w[4];
    PrFreeKickTaker::CornerWeights(7.0f, 1.0f, w);
    EXPECT_EQ(std::vector<int32_t>(w, w + 4), (std::vector<int32_t>{81, 6, 9, 4}));
    PrFreeKickTaker::CornerWeights(3.66f, 3.66f, w);
    EXPECT_EQ(std::vector<int32_t>(w, w + 4), (std::vector<int32_t>{6, 81, 4, 9}));
    const float reach[8] = {0.106f, 0.6f, 1.0f, 1.4f, 1.8f, 2.2f, 2.5f, 2.8f};
    struct Case {
        float y, out;
    };
    const Case cases[] = {{0.0f, 0.106f}, {2.6f, 2.6f}, {2.3f, 2.2f}, {2.0f, 2.0f}, {1.7f, 1.8f},
                          {1.5f, 1.4f},   {1.2f, 1.2f}, {0.9f, 1.0f}, {0.7f, 0.6f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(PrFreeKickTaker::AvoidReachBands(c.y, reach), c.out) << c.y;
}

// The curl of a direct shot: outside the wall the jitter alone plus 0.1;
// a right-footed taker of accuracy 1 crossing the wall 0.5 m from its last
// member curls -0.7 .. -0.5; 2 m from the last and 0.3 m from the first,
// +0.3 .. +0.5.
TEST(FreeKickRules, DirectShotCurl) {
    Ai::Random random;
    random.Seed(7);
    for (int32_t i = 0; i < 200; ++i) {
        const Vector3 outside = PrFreeKickTaker::DirectShotSpin(true, false, 0.0f, 0.0f, 1.0f, false, random);
        EXPECT_GE(outside.y, -0.2f - 1e-5f);
        EXPECT_LE(outside.y, 0.0f + 1e-5f);
        EXPECT_EQ(outside.z, 0.0f);
        const Vector3 left = PrFreeKickTaker::DirectShotSpin(false, false, 0.0f, 0.0f, 1.0f, false, random);
        EXPECT_GE(left.y, 0.0f - 1e-5f);
        EXPECT_LE(left.y, 0.2f + 1e-5f);
        const Vector3 near = PrFreeKickTaker::DirectShotSpin(true, true, 0.5f, 2.0f, 1.0f, true, random);
        EXPECT_GE(near.y, -0.7f - 1e-5f);
        EXPECT_LE(near.y, -0.5f + 1e-5f);
        EXPECT_GT(near.z, 0.0f);
        const Vector3 far = PrFreeKickTaker::DirectShotSpin(true, true, 2.0f, 0.3f, 1.0f, false, random);
        EXPECT_GE(far.y, 0.3f - 1e-5f);
        EXPECT_LE(far.y, 0.5f + 1e-5f);
    }
}

// Near a touch line the limit towards it ends where a 13 m arrow meets the
// line; away from it both limits are 1.05 rad off the way to goal.
TEST(FreeKickRules, ArrowLimitsNearATouchLine) {
    const Vector3 goal(52.5f, 0.0f, 0.0f, 1.0f);
    Vector3 left, right;
    const Vector3 spot(0.0f, 0.0f, 33.0f, 1.0f);
    PrFreeKickTaker::ArrowLimits(spot, goal, 1.0f, 34.0f, left, right);
    EXPECT_NEAR(spot.z + 13.0f * left.z, 34.0f, 1e-3f);
    EXPECT_GT(left.x, 0.0f);
    // The same for a team attacking -x at the other touch line.
    const Vector3 mirrored(0.0f, 0.0f, -33.0f, 1.0f);
    PrFreeKickTaker::ArrowLimits(mirrored, Vector3(-52.5f, 0.0f, 0.0f, 1.0f), -1.0f, 34.0f, left, right);
    EXPECT_NEAR(mirrored.z + 13.0f * left.z, -34.0f, 1e-3f);
    EXPECT_LT(left.x, 0.0f);
    const Vector3 middle(20.0f, 0.0f, 0.0f, 1.0f);
    PrFreeKickTaker::ArrowLimits(middle, goal, 1.0f, 34.0f, left, right);
    EXPECT_NEAR(std::acos(left.x), 1.05f, 1e-3f);
    EXPECT_NEAR(std::acos(right.x), 1.05f, 1e-3f);
    EXPECT_GT(left.z, 0.0f);
    EXPECT_LT(right.z, 0.0f);
}

// The keeper 1 m off his line: straight on at +0.59 m, wide on the ball's
// side at 1.96 m.
TEST(FreeKickRules, KeeperPlace) {
    const Vector3 straight = Ai::PrFreeKickKeeper::KeeperPlace(Vector3(32.5f, 0.0f, 0.0f, 1.0f), 52.5f, -52.5f, 7.32f);
    EXPECT_NEAR(straight.x, 51.5f, 1e-4f);
    EXPECT_NEAR(straight.z, 0.5856f, 1e-3f);
    const Vector3 wide = Ai::PrFreeKickKeeper::KeeperPlace(Vector3(45.0f, 0.0f, 20.0f, 1.0f), 52.5f, -52.5f, 7.32f);
    EXPECT_NEAR(wide.z, 1.96f, 1e-3f);
    const Vector3 other = Ai::PrFreeKickKeeper::KeeperPlace(Vector3(-45.0f, 0.0f, -20.0f, 1.0f), -52.5f, 52.5f, 7.32f);
    EXPECT_NEAR(other.x, -51.5f, 1e-4f);
    EXPECT_NEAR(other.z, -1.96f, 1e-3f);
}

}  // namespace

namespace {

// ---- The selectors ----

// A taker with two team-mate icons and six zones paged two at a time, with
// its arrow between fixed limits.
class PagedTaker : public Ai::PrSetPieceTaker {
public:
    explicit PagedTaker(Ai::Player* player, int32_t icons = 2, int32_t zones = 6)
        : PrSetPieceTaker(player, Ai::CLASS_PRCORNERTAKER), m_icons(icons), m_zones(zones) {}
    int32_t GetChoiceCount() const override { return m_icons; }
    void AddZones(Ai::IconTargetSelector& selector) override {
        for (int32_t i = 0; i < m_zones; ++i) {
            Ai::IconTargetSelector::ZoneCandidate zone;
            zone.lowX = 30.0f + 2.0f * float(i), zone.highX = zone.lowX + 2.0f;
            zone.lowZ = -2.0f, zone.highZ = 2.0f;
            zone.page = m_icons < 4 ? i / (4 - m_icons) : -1;
            selector.AddCandidate(zone);
        }
    }
    void GetArrowLimits(Vector3& left, Vector3& right) const override {
        left = Vector3(0.0f, 0.0f, 1.0f, 0.0f);   // angle 0
        right = Vector3(1.0f, 0.0f, 0.0f, 0.0f);  // angle pi/2
    }

private:
    int32_t m_icons, m_zones;
};

class Selectors : public testing::Test {
protected:
    void SetUp() override {
        m_match.StartMatch();
        Ai::Team* team = Game().GetTeam(0);
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t i = 0; i < Game().GetTeam(side)->GetPlayerCount(); ++i)
                Game().GetTeam(side)->GetPlayer(i)->SetPosition(Vector3(-40.0f + 2.0f * float(i), 0.0f, side ? -30.0f : 30.0f, 1.0f));
        m_taker = team->GetPlayer(5);
        m_taker->SetPosition(Vector3(-1.0f, 0.0f, 0.0f, 1.0f));
        Game().GetBall().PlaceAt(Vector3(0.0f, 0.108f, 0.0f, 1.0f));
    }
    Ai::Game& Game() { return m_match.GameRef(); }

    test::MatchHarness m_match;
    Ai::Player* m_taker = nullptr;
};

// Two team-mate icons and six zones: the zone buttons show the zones two at a
// time, page after page, and wrap after the last page; with all four icons
// on team-mates there are no zone pages and cycling does nothing.
TEST_F(Selectors, CycleShowsZonesPageByPageAndWraps) {
    PagedTaker owner(m_taker);
    Ai::IconTargetSelector icons(&owner);
    icons.Start();
    std::vector<std::vector<int32_t>> seen;
    for (int32_t i = 0; i < 5; ++i) {
        seen.push_back(icons.GetDisplayedZones());
        icons.Cycle();
    }
    const std::vector<std::vector<int32_t>> expected = {{0, 1}, {2, 3}, {4, 5}, {0, 1}, {2, 3}};
    EXPECT_EQ(seen, expected);
    EXPECT_NE(icons.GetIconPlayer(0), nullptr);
    EXPECT_NE(icons.GetIconPlayer(1), nullptr);
    EXPECT_EQ(icons.GetIconPlayer(2), nullptr);

    PagedTaker full(m_taker, 4, 0);
    Ai::IconTargetSelector allMates(&full);
    allMates.Start();
    allMates.Cycle();
    EXPECT_EQ(allMates.GetZoneButtonCount(), 0);
    EXPECT_TRUE(allMates.GetDisplayedZones().empty());
    // A file with fewer zones than buttons shows what it has and stops.
    PagedTaker few(m_taker, 1, 1);
    Ai::IconTargetSelector sparse(&few);
    sparse.Start();
    sparse.Cycle();
    EXPECT_EQ(sparse.GetDisplayedZones(), std::vector<int32_t>{0});
}

// A team-mate icon whose player is 25 m from the ball cannot be chosen until
// he has come within 23 m.
TEST_F(Selectors, AFarIconPlayerIsNotSelectableUntilWithin23Metres) {
    Ai::Player* mate = Game().GetTeam(0)->GetPlayer(7);
    mate->SetPosition(Vector3(25.0f, 0.0f, 0.0f, 1.0f));
    PagedTaker owner(m_taker, 1, 0);
    Ai::IconTargetSelector icons(&owner);
    icons.Start();
    ASSERT_EQ(icons.GetIconPlayer(0), mate);
    EXPECT_FALSE(icons.IsSelectable(mate));
    // He is called in towards the ball.
    EXPECT_NEAR(GroundDistance(mate->GetTargetPosition(), Vector3(0.0f, 0.0f, 0.0f, 1.0f)), 21.0f, 0.01f);
    mate->SetPosition(Vector3(22.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(icons.IsSelectable(mate));
    // Somebody on no icon is always selectable.
    EXPECT_TRUE(icons.IsSelectable(Game().GetTeam(0)->GetPlayer(8)));
}

// The arrow starts halfway, stays on the limit it is pushed past, and a held
// air pass's charge limit is 0.4 + 0.2 x PassingAccuracy.
TEST_F(Selectors, ArrowClampsToTheLimitPassedAndChargesByAccuracy) {
    PagedTaker owner(m_taker);
    Ai::ArrowTargetSelector arrow(&owner);
    arrow.Start();
    EXPECT_NEAR(std::atan2(arrow.GetAim().x, arrow.GetAim().z), 0.7853982f, 1e-4f);
    for (int32_t i = 0; i < 120; ++i) arrow.ApplyInput(1.0f, 0.0f);
    EXPECT_NEAR(arrow.GetAim().x, 1.0f, 1e-4f);
    EXPECT_NEAR(arrow.GetAim().z, 0.0f, 1e-4f);
    arrow.TurnAim(3.0f);
    EXPECT_NEAR(arrow.GetAim().x, 1.0f, 1e-4f);
    for (int32_t i = 0; i < 200; ++i) arrow.ApplyInput(-1.0f, 0.0f);
    EXPECT_NEAR(arrow.GetAim().z, 1.0f, 1e-4f);
    arrow.Select(Ai::SetPieceTargetSelector::kAirPass);
    EXPECT_TRUE(arrow.IsFixed());
    EXPECT_NEAR(arrow.GetChargeLimit(),
                0.4f + 0.2f * Ai::GetBaseAbility(m_taker, Ai::kPassingAccuracy, 0.5f), 1e-5f);
    // Fixed, the stick turns it no more.
    arrow.ApplyInput(1.0f, 0.0f);
    EXPECT_NEAR(arrow.GetAim().z, 1.0f, 1e-4f);
}

// ---- The free kick in the harness ----

class FreeKickMatch : public testing::Test {
protected:
    void SetUp() override { m_match.StartMatchWithoutState(); }
    Ai::Game& Game() { return m_match.GameRef(); }

    // The goal line team 0 attacks.
    float GoalX() { return Game().GetTeam(1)->GetOwnGoal()->GetGoalLineX(); }
    // A free kick for team 0 (attacking +x) with the ball d metres out from
    // the goal line, at z: the defenders around their box, the attackers
    // behind the ball.
    Ai::GsSetPiece* Award(float d, float z) {
        const float x = GoalX() - d;
        Ai::Team* taking = Game().GetTeam(0);
        Ai::Team* defending = Game().GetTeam(1);
        for (int32_t i = 0; i < taking->GetPlayerCount(); ++i)
            taking->GetPlayer(i)->SetPosition(Vector3(x - 8.0f - float(i), 0.0f, -10.0f + 2.0f * float(i), 1.0f));
        taking->GetPlayer(0)->SetPosition(Vector3(-51.0f, 0.0f, 0.0f, 1.0f));
        for (int32_t i = 0; i < defending->GetPlayerCount(); ++i)
            defending->GetPlayer(i)->SetPosition(Vector3(GoalX() - 12.0f + 0.5f * float(i), 0.0f, -12.0f + 2.4f * float(i), 1.0f));
        defending->GetKeeper()->SetPosition(Vector3(GoalX() - 0.5f, 0.0f, 2.0f, 1.0f));
        taking->GetPlayer(9)->SetPosition(Vector3(x - 1.0f, 0.0f, z, 1.0f));
        Game().GetBall().PlaceAt(Vector3(x, 0.108f, z, 1.0f));
        auto* freeKick = static_cast<Ai::GsSetPiece*>(Ai::CreateById(Ai::CLASS_GSFREEKICK, &Game()));
        freeKick->SetTakingTeam(taking);
        freeKick->SetKeepBallPosition(true);
        freeKick->Activate();
        m_match.Run(1);
        return freeKick;
    }
    Ai::TrFreeKick* Role(int32_t side) {
        Ai::TeamRole* role = Game().GetTeam(side)->GetFrontRole();
        return role && role->IsA(Ai::CLASS_TRFREEKICK) ? static_cast<Ai::TrFreeKick*>(role) : nullptr;
    }

    // 18 m straight out: a wall of 6 centred 9.144 m from the ball, its
    // members 0.54 to 0.66 m apart, in the wall flag's role; 20 m out: 5;
    // 35.5 m out: none.
    void CheckWall(float d, int32_t size) {
        Award(d, 0.0f);
        const float x = GoalX() - d;
        Ai::TrFreeKick* defending = Role(1);
        ASSERT_NE(defending, nullptr) << x;
        ASSERT_NE(Role(0), nullptr);
        FreeKickWall* wall = defending->GetWall();
        if (size == 0) {
            EXPECT_EQ(wall, nullptr);
            return;
        }
        ASSERT_NE(wall, nullptr) << x;
        EXPECT_EQ(wall->GetMemberCount(), size) << x;
        EXPECT_NEAR(GroundDistance(wall->GetCentre(), Vector3(x, 0.0f, 0.0f, 1.0f)), 9.144f, 1e-3f);
        for (int32_t i = 1; i < wall->GetMemberCount(); ++i) {
            const float gap = GroundDistance(wall->GetMemberRecord(i).place, wall->GetMemberRecord(i - 1).place);
            EXPECT_GE(gap, 0.54f - 1e-4f);
            EXPECT_LE(gap, 0.66f + 1e-4f);
        }
        m_match.Run(2);
        for (int32_t i = 0; i < wall->GetMemberCount(); ++i) {
            const Ai::PlayerRole* role = wall->GetMember(i)->GetCurrentRole();
            ASSERT_NE(role, nullptr);
            EXPECT_TRUE(role->IsA(Ai::CLASS_PRFREEKICK)) << role->GetClassRecord().GetId();
            EXPECT_TRUE(role->GetFourthFlag());
            // A wall member is not taken over by a controller.
            EXPECT_FALSE(wall->GetMember(i)->CanBeControlled());
        }
        const Ai::Player* keeper = Game().GetTeam(1)->GetKeeper();
        ASSERT_NE(keeper, nullptr);
        EXPECT_TRUE(keeper->GetCurrentRole()->IsA(Ai::CLASS_PRFREEKICKKEEPER));
        // A metre off his line, straight on at +0.59 m.
        EXPECT_NEAR(keeper->GetPosition().x, GoalX() - 1.0f, 0.05f);
        EXPECT_NEAR(keeper->GetPosition().z, 0.5856f, 0.05f);
    }

    test::MatchHarness m_match;
};

TEST_F(FreeKickMatch, AWallOfSixAt18Metres) { CheckWall(18.0f, 6); }
TEST_F(FreeKickMatch, AWallOfFiveAt20Metres) { CheckWall(20.0f, 5); }
TEST_F(FreeKickMatch, NoWallFrom35Metres) { CheckWall(35.5f, 0); }

// The kick is taken where the foul was, only brought onto the pitch; the
// wall stands on the pitch, on the goal line between the posts when its
// distance from the ball would put it behind the line.
TEST_F(FreeKickMatch, TheSpotIsTheFoulsAndTheWallStaysOnThePitch) {
    const float halfWidth = 0.5f * Ai::Pitch::m_pInstance->GetWidth();
    const float post = 0.5f * Game().GetTeam(1)->GetOwnGoal()->GetMouthWidth();
    struct Case {
        float d, z;          // the foul: metres out from the goal line, across
        float wantD, wantZ;  // the ball's spot
    };
    const Case cases[] = {
        {25.0f, halfWidth - 1.0f, 25.0f, halfWidth - 1.0f},  // a metre from a touch line
        {25.0f, halfWidth + 0.5f, 25.0f, halfWidth},         // over it: onto it
        {3.0f, 6.0f, 3.0f, 6.0f},                            // 3 m out
        {7.0f, -2.0f, 7.0f, -2.0f},
        {-0.4f, 2.0f, 0.0f, 2.0f},                           // over the goal line: onto it
    };
    for (const Case& c : cases) {
        Award(c.d, c.z);
        const BallVec b = Game().GetBall().GetPhysics().GetPosition();
        EXPECT_NEAR(b.x, GoalX() - c.wantD, 1e-3f) << c.d << " " << c.z;
        EXPECT_NEAR(b.z, c.wantZ, 1e-3f) << c.d << " " << c.z;
        const FreeKickWall* wall = Role(1) ? Role(1)->GetWall() : nullptr;
        if (!wall) continue;
        const bool tooNear = c.d < FreeKickWall::kDistance;
        for (int32_t i = 0; i < wall->GetMemberCount(); ++i) {
            const Vector3 at = wall->GetMemberRecord(i).place;
            EXPECT_LE(std::fabs(at.x), std::fabs(GoalX()) + 1e-3f) << c.d << " " << c.z << " member " << i;
            EXPECT_LE(std::fabs(at.z), halfWidth + 1e-3f) << c.d << " " << c.z << " member " << i;
            if (!tooNear) continue;
            EXPECT_NEAR(at.x, GoalX(), 0.05f) << c.d << " " << c.z << " member " << i;
            EXPECT_LT(std::fabs(at.z), post) << c.d << " " << c.z << " member " << i;
        }
    }
}

// Neither side stands offside at a free kick: a defender left upfield keeps
// a metre onside of the taking side's line, as the takers keep onside of
// the defenders' line.
TEST_F(FreeKickMatch, BothSidesKeepOnsideOfTheOthersLine) {
    Award(25.0f, 0.0f);
    struct Case {
        int32_t side;  // whose role is asked
        float beyond;  // metres beyond the other side's line, the way the side attacks
        bool acceptable;
    };
    const Case cases[] = {{1, 5.0f, false}, {1, 0.1f, false}, {1, -3.0f, true},
                          {0, 5.0f, false}, {0, 0.1f, false}, {0, -3.0f, true}};
    for (const Case& c : cases) {
        Ai::TrFreeKick* role = Role(c.side);
        ASSERT_NE(role, nullptr);
        Ai::Team* other = Game().GetTeam(1 - c.side);
        const float line = other->GetAttackingness().GetOffsideLine();
        // Team 0 attacks +x.
        const float s = c.side == 0 ? 1.0f : -1.0f;
        // Clear of the ball, the wall and the touch lines.
        Vector3 p(line + s * c.beyond, 0.0f, 25.0f, 1.0f);
        EXPECT_EQ(role->KeepOnPitch(p, true), c.acceptable) << c.side << " " << c.beyond;
        EXPECT_NEAR(p.x, c.acceptable ? line + s * c.beyond : line - s, 1e-4f) << c.side << " " << c.beyond;
    }
}

// The computer taker shoots or passes; the computer wall reads the kick; the
// free kick ends in normal play and the wall's players go back to it.
TEST_F(FreeKickMatch, TheComputerTakerKicksAndNormalPlayFollows) {
    Award(18.0f, 0.0f);
    Ai::TrFreeKick* taking = Role(0);
    ASSERT_NE(taking, nullptr);
    Ai::Player* taker = taking->GetSetPieceTaker();
    ASSERT_NE(taker, nullptr);
    ASSERT_TRUE(taker->GetCurrentRole()->IsA(Ai::CLASS_PRFREEKICKTAKER));
    int32_t action = 0;
    for (int32_t f = 0; f < 600 && !action; ++f) {
        m_match.Run(1);
        if (const Ai::PlayerAction* running = taker->GetCurrentAction()) action = running->GetClassRecord().GetId();
    }
    ASSERT_NE(action, 0);
    EXPECT_TRUE(action == Ai::CLASS_PASETPIECESHOT || Ai::GetClassRecord(action)->IsA(Ai::CLASS_PAPASS)) << action;
    for (int32_t f = 0; f < 600 && Game().GetStateId() == Ai::CLASS_GSFREEKICK; ++f) m_match.Run(1);
    EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSNORMALPLAY);
    // Once released, nobody stays in a free-kick role for long.
    m_match.Run(120);
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t i = 0; i < Game().GetTeam(side)->GetPlayerCount(); ++i) {
            const Ai::PlayerRole* role = Game().GetTeam(side)->GetPlayer(i)->GetCurrentRole();
            EXPECT_FALSE(role && role->IsA(Ai::CLASS_PRFREEKICK) && role->GetFourthFlag()) << side << " " << i;
        }
}

// A computer wall of sure readers: every defender's DecisionMaking maps to 1
// (raw 100 at the top skill level), so the wall's call is always right. The
// seed picks the taker's own choice.
class FreeKickReadingWall : public FreeKickMatch {
protected:
    void SetUp() override {
        m_savedDifficulty = gMatchData.difficulty;
        gMatchData.difficulty = 3;
        for (StaticPlayerData& player : gMatchData.AwayTeam().players) player.ability.abilities[Ai::kDecisionMaking] = 100;
        FreeKickMatch::SetUp();
    }
    void TearDown() override { gMatchData.difficulty = m_savedDifficulty; }

    // 18 m straight out: the taker's kick is read when it starts; every
    // member leaves the ground before the ball reaches the wall exactly when
    // the kick is a shot aimed above 1.4 m; normal play follows.
    void CheckReaction(uint32_t seed, int32_t kickId, bool high) {
        Ai::Random::FloatGenerator().Seed(seed);
        Ai::Random::IntGenerator().Seed(seed);
        Award(18.0f, 0.0f);
        const Vector3 spot = Ai::Restart::BallPosition();
        Ai::TrFreeKick* defending = Role(1);
        Ai::TrFreeKick* taking = Role(0);
        ASSERT_TRUE(defending && taking && defending->GetWall());
        FreeKickWall* wall = defending->GetWall();
        std::vector<Ai::Player*> members;
        for (int32_t i = 0; i < wall->GetMemberCount(); ++i) members.push_back(wall->GetMember(i));
        ASSERT_EQ(members.size(), 6u);
        Ai::Player* taker = taking->GetSetPieceTaker();
        ASSERT_NE(taker, nullptr);
        const Ai::PlayerAction* kick = nullptr;
        for (int32_t f = 0; f < 600 && !kick; ++f) {
            m_match.Run(1);
            kick = taker->GetCurrentAction();
        }
        ASSERT_NE(kick, nullptr);
        const int32_t id = kick->GetClassRecord().GetId();
        // The seeded draw no longer gives the kick this case is about.
        ASSERT_TRUE(id == kickId || (kickId == Ai::CLASS_PAPASS && Ai::GetClassRecord(id)->IsA(Ai::CLASS_PAPASS))) << id;
        ASSERT_EQ(Ai::TrFreeKick::IsHighShot(kick), high);
        m_match.Run(1);
        EXPECT_EQ(wall->IsJumpRequested(), high);
        // Until the ball is within half a metre of the wall's line.
        std::vector<bool> jumped(members.size(), false);
        bool reached = false;
        for (int32_t f = 0; f < 300 && !reached; ++f) {
            m_match.Run(1);
            for (size_t i = 0; i < members.size(); ++i)
                jumped[i] = jumped[i] || members[i]->GetPlanType() == MotionUnit::kPlanSetPieceMotion;
            reached = GroundDistance(Ai::Restart::BallPosition(), spot) > FreeKickWall::kDistance - 0.5f;
        }
        EXPECT_TRUE(reached);
        for (size_t i = 0; i < members.size(); ++i) EXPECT_EQ(jumped[i], high) << "member " << i;
        for (int32_t f = 0; f < 600 && Game().GetStateId() == Ai::CLASS_GSFREEKICK; ++f) m_match.Run(1);
        EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSNORMALPLAY);
    }

    decltype(gMatchData.difficulty) m_savedDifficulty{};
};

TEST_F(FreeKickReadingWall, JumpsForADirectShotOverIt) { CheckReaction(3, Ai::CLASS_PASETPIECESHOT, true); }
TEST_F(FreeKickReadingWall, StaysDownForALowShot) { CheckReaction(42, Ai::CLASS_PASETPIECESHOT, false); }
TEST_F(FreeKickReadingWall, StaysDownForAPass) { CheckReaction(5, Ai::CLASS_PAPASS, false); }

// A human side's wall: "MOVEWALLRIGHT" sidesteps it, at most once every 10
// frames, and its release stops it; "JUMP" gives every member a jump of kind
// 0 or 1, each leaving the ground on a frame of his own.
TEST_F(FreeKickMatch, AHumanWallStepsAndJumps) {
    Award(18.0f, 0.0f);
    Ai::TrFreeKick* defending = Role(1);
    ASSERT_NE(defending, nullptr);
    FreeKickWall* wall = defending->GetWall();
    ASSERT_NE(wall, nullptr);
    Ai::InputTrigger* trigger = Ai::ButtonTrigger::Make("TEST");
    ASSERT_NE(trigger, nullptr);
    const float d[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    trigger->SetStage(Ai::kStageOnStart, d, Ai::GetAiTime());
    defending->OnMoveWallRight(trigger);
    EXPECT_EQ(defending->GetWallMoveDirection(), 1);
    m_match.Run(1);
    EXPECT_TRUE(wall->IsSidestepping());
    EXPECT_EQ(wall->GetLastStepDirection(), 1);
    // Within 10 frames the other way changes nothing.
    EXPECT_FALSE(wall->Step(0));
    trigger->SetStage(Ai::kStageOnStop, d, Ai::GetAiTime());
    defending->OnMoveWallRight(trigger);
    EXPECT_EQ(defending->GetWallMoveDirection(), -1);
    m_match.Run(11);
    EXPECT_FALSE(wall->IsSidestepping());
    EXPECT_EQ(wall->GetLastStepDirection(), -1);
    defending->OnJump(trigger);
    EXPECT_TRUE(wall->IsJumpDone());
    for (int32_t i = 0; i < wall->GetMemberCount(); ++i) EXPECT_LE(wall->GetMemberRecord(i).jumpRequest, 1);
    m_match.Run(60);
    int32_t pending = 0;
    for (int32_t i = 0; i < wall->GetMemberCount(); ++i) pending += wall->GetMemberRecord(i).jumpRequest >= 0;
    std::printf("wall members still to jump after 60 frames: %d\n", int(pending));
    delete trigger;
}

// On the disc's animations each member's jump plays the jump of his kind
// (0 the plain one, 1 the high one) where he stands, and once it has played
// he is out of his jump, so that the wall may step again.
class AnimatedFreeKick : private test::AnimationLayerUp, public FreeKickMatch {};

TEST_F(AnimatedFreeKick, EachWallJumpPlaysItsKind) {
    Award(18.0f, 0.0f);
    Ai::TrFreeKick* defending = Role(1);
    ASSERT_NE(defending, nullptr);
    FreeKickWall* wall = defending->GetWall();
    ASSERT_NE(wall, nullptr);
    Ai::InputTrigger* trigger = Ai::ButtonTrigger::Make("TEST");
    ASSERT_NE(trigger, nullptr);
    const size_t n = size_t(wall->GetMemberCount());
    std::vector<int32_t> kinds(n, -1), played(n, -1);
    std::vector<Vector3> from(n);
    for (size_t i = 0; i < n; ++i) from[i] = wall->GetMemberRecord(int32_t(i)).player->GetPosition();
    defending->OnJump(trigger);
    const int32_t groups[2] = {MotionUnit::FindMotionGroup("ACTION_WALL_JUMP"),
                               MotionUnit::FindMotionGroup("ACTION_WALL_JUMP_HIGH")};
    for (int32_t frame = 0; frame < 150; ++frame) {
        for (size_t i = 0; i < n; ++i)
            if (wall->GetMemberRecord(int32_t(i)).jumpRequest >= 0) kinds[i] = wall->GetMemberRecord(int32_t(i)).jumpRequest;
        m_match.Run(1);
        for (size_t i = 0; i < n; ++i) {
            const MotionUnit::CServerSidePlan* plan = wall->GetMemberRecord(int32_t(i)).player->GetMotionHandle();
            if (plan && plan->GetType() == MotionUnit::kPlanSetPieceMotion && played[i] < 0) played[i] = plan->motionGroup;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        EXPECT_NE(wall->GetMemberRecord(int32_t(i)).player->GetPlanType(), MotionUnit::kPlanSetPieceMotion) << i;
        // A member who left the ground at the press has no kind seen here.
        if (kinds[i] >= 0)
            EXPECT_EQ(played[i], groups[kinds[i]]) << i;
        else
            EXPECT_TRUE(played[i] == groups[0] || played[i] == groups[1]) << i << " " << played[i];
        const Vector3 at = wall->GetMemberRecord(int32_t(i)).player->GetPosition();
        EXPECT_LT(Ai::Restart::GroundDistance(at, from[i]), 0.3f) << i;
    }
    delete trigger;
}

// The involved role's return to open play: within 7 m of the spot at once;
// from a kick in the taking team's own half everybody at once; near goal and
// 20 m into the other half a far attacker stays while his side keeps the
// ball, nobody is offside and the ball lies at the spot.
TEST_F(FreeKickMatch, InvolvedPlayersLeaveByTheSpot) {
    struct Case {
        float d;       // the spot's distance from the goal line
        float back;    // the attacker this far behind the spot
        int32_t leaves;
    };
    const float length = 2.0f * GoalX();
    const Case cases[] = {
        {18.0f, 5.0f, 1}, {18.0f, 20.0f, 0}, {0.5f * length - 20.0f, 20.0f, 0}, {0.5f * length + 20.0f, 20.0f, 1},
    };
    for (const Case& c : cases) {
        Award(c.d, 0.0f);
        Ai::Player* attacker = Game().GetTeam(0)->GetPlayer(7);
        attacker->SetPosition(Vector3(GoalX() - c.d - c.back, 0.0f, 3.0f, 1.0f));
        Ai::PrFreeKickInvolved involved(attacker);
        EXPECT_EQ(involved.CanLeaveTeamRole(Ai::CLASS_TRNORMALPLAY, 0.0f), c.leaves) << c.d << " " << c.back;
    }
}

// ---- The icons and the picture ----

// A free kick 40 m out (two team-mate icons, for team-mates ahead of the
// taker) seen by the broadcast camera on the ball. Ahead of the taker stand
// three team-mates: the nearest (42 m) by the near corner flag, out of the
// picture, and two farther ones on the far side, in it. The rest stand
// behind the ball.
class FreeKickIcons : public FreeKickMatch {
protected:
    void SetUp() override {
        FreeKickMatch::SetUp();
        Award(40.0f, 0.0f);
        ASSERT_NE(Role(0), nullptr);
        m_taker = Role(0)->GetSetPieceTaker();
        ASSERT_NE(m_taker, nullptr);
        ASSERT_TRUE(m_taker->GetCurrentRole()->IsA(Ai::CLASS_PRFREEKICKTAKER));
        m_owner = static_cast<PrFreeKickTaker*>(m_taker->GetCurrentRole());
        Ai::Team* team = Game().GetTeam(0);
        Ai::Player** const order[3] = {&m_far, &m_second, &m_first};
        int32_t n = 0;
        for (int32_t i = team->GetPlayerCount() - 1; i > 0 && n < 3; --i)
            if (team->GetPlayer(i) != m_taker) *order[n++] = team->GetPlayer(i);
        ASSERT_EQ(n, 3);
        const float ballX = Ai::Restart::BallPosition().x;
        m_far->SetPosition(Vector3(ballX + 32.5f, 0.0f, -25.0f, 1.0f));
        m_first->SetPosition(Vector3(ballX + 37.5f, 0.0f, 20.0f, 1.0f));
        m_second->SetPosition(Vector3(ballX + 39.5f, 0.0f, 30.0f, 1.0f));
        m_match.Run(1);
        m_camera.Follow(Ai::Restart::BallPosition(), 1.0f / 60.0f);
        Cull();
        ASSERT_FALSE(m_far->IsOnScreen());
        ASSERT_TRUE(m_first->IsOnScreen());
        ASSERT_TRUE(m_second->IsOnScreen());
    }
    void Cull() { AiAnimEntity::CullAll(m_camera); }
    int32_t SlotOf(const Ai::IconTargetSelector& icons, const Ai::Player* player) {
        for (int32_t b = 0; b < icons.GetFixedChoiceCount(); ++b)
            if (icons.GetIconPlayer(b) == player) return b;
        return -1;
    }

    GameCamera m_camera;
    Ai::Player* m_taker = nullptr;
    PrFreeKickTaker* m_owner = nullptr;
    Ai::Player *m_far = nullptr, *m_first = nullptr, *m_second = nullptr;
};

// Out of the picture the nearest team-mate ahead scores nothing and the two
// icons go to the two in it, frame after frame; seen, he would rank first.
TEST_F(FreeKickIcons, ATeamMateOutOfThePictureIsGivenNoIcon) {
    EXPECT_EQ(m_owner->ScoreTeamMate(m_far), 0.0f);
    EXPECT_GT(m_owner->ScoreTeamMate(m_second), 0.0f);
    Ai::IconTargetSelector icons(m_owner);
    icons.Start();
    ASSERT_EQ(icons.GetFixedChoiceCount(), 2);
    EXPECT_EQ(icons.GetIconPlayer(0), m_first);
    EXPECT_EQ(icons.GetIconPlayer(1), m_second);
    for (int32_t frame = 0; frame < 180; ++frame) {
        icons.Update();
        ASSERT_EQ(SlotOf(icons, m_far), -1) << frame;
    }
    m_camera.LookAt(m_camera.GetPosition(), m_far->GetPosition());
    Cull();
    ASSERT_TRUE(m_far->IsOnScreen());
    EXPECT_GT(m_owner->ScoreTeamMate(m_far), m_owner->ScoreTeamMate(m_first));
}

// An icon's player who leaves the picture hides his icon (he cannot be
// chosen); back within the hide time he shows again with a fresh timer; gone
// for the whole 2 s his slot goes to another team-mate.
TEST_F(FreeKickIcons, AnIconWhosePlayerLeavesThePictureExpires) {
    Ai::IconTargetSelector icons(m_owner);
    icons.Start();
    const int32_t slot = SlotOf(icons, m_second);
    ASSERT_GE(slot, 0);
    AiAnimEntity* entity = m_second->GetAnimEntity();
    ASSERT_NE(entity, nullptr);
    const Vector3 seen = entity->GetPosition();
    const Vector3 unseen(Ai::Restart::BallPosition().x - 45.0f, 0.0f, 0.0f, 1.0f);
    const int32_t frames = int32_t(std::lround(Ai::IconTargetSelector::kHideTime * 60.0f));
    auto frame = [&](const Vector3& at) {
        entity->SetPosition(at);
        Cull();
        icons.Update();
    };
    frame(unseen);
    EXPECT_FALSE(icons.GetIconSlot(slot)->shown);
    EXPECT_FALSE(icons.IsSelectable(m_second));
    for (int32_t f = 1; f < frames / 2; ++f) frame(unseen);
    EXPECT_EQ(icons.GetIconPlayer(slot), m_second);
    frame(seen);
    EXPECT_TRUE(icons.GetIconSlot(slot)->shown);
    EXPECT_FLOAT_EQ(icons.GetIconSlot(slot)->hideTimer, Ai::IconTargetSelector::kHideTime);
    for (int32_t f = 0; f < frames - 2; ++f) frame(unseen);
    EXPECT_EQ(icons.GetIconPlayer(slot), m_second);
    for (int32_t f = 0; f < 3; ++f) frame(unseen);
    const Ai::Player* next = icons.GetIconPlayer(slot);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, m_second);
    EXPECT_TRUE(icons.GetIconSlot(slot)->shown);
}

}  // namespace
