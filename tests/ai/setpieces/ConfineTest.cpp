#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/FreeKick.h"
#include "ai/setpieces/FreeKickRoles.h"
#include "ai/setpieces/FreeKickWall.h"
#include "ai/setpieces/GsSetPiece.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/ServerSidePlan.h"
#include "data/MatchData.h"
#include "tests/ai/ballplay/AnimationLayerUp.h"
#include "ai/setpieces/RestartGeometry.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::Player;
using MotionUnit::CMotionTrack;

// Short enough that a run's step (under 0.3 m) never passes the reach within
// which the motion unit holds a character at a rectangle's edge.
constexpr float kFrame = 0.04f;

using Ai::Restart::GroundDistance;

// Runs flat out to a fixed point, whatever the team role wants.
class RunToRole : public Ai::PlayerRole {
public:
    RunToRole(Player* player, const Vector3& target) : PlayerRole(player), m_target(target) {
        SetClassRecord(*Ai::GetClassRecord(Ai::CLASS_PRDEFAULT));
    }
    int32_t UpdateUserControlled() override { return 0; }
    void Update() override {
        GetPlayer()->SetTargetPosition(m_target, 0.0f);
        GetPlayer()->RequestMovement(1.0f, 0, 0, 0);
    }
    int32_t OnTeamRoleChange(Ai::TeamRole*) override { return 1; }
    int32_t CanLeaveTeamRole(int32_t, float) override { return 0; }
    int32_t CanChangeRole(int32_t) override { return 0; }

private:
    Vector3 m_target;
};

// A match on the disc's animations, so that plans play on motion tracks;
// each test enters its own restart or places its players.
class Confine : private test::AnimationLayerUp, public testing::Test {
protected:
    void SetUp() override {
        m_savedLastSwitch = gMatchData.lastSwitch;
        gMatchData.lastSwitch = 0;  // no officials: shorter dead balls
        m_match = std::make_unique<test::MatchHarness>(kFrame);
        m_match->StartMatchWithoutState();
        Ai::Random::FloatGenerator().Seed(5);
        Ai::Random::IntGenerator().Seed(5);
    }
    void TearDown() override {
        m_match.reset();
        gMatchData.lastSwitch = m_savedLastSwitch;
    }

    Ai::Game& Game() { return m_match->GameRef(); }
    Ai::Team& T(int32_t side) { return *Game().GetTeam(side); }
    float HalfLength() const { return 0.5f * Ai::Pitch::m_pInstance->GetLength(); }
    float HalfWidth() const { return 0.5f * Ai::Pitch::m_pInstance->GetWidth(); }

    // The restart for side 0 (attacking +x) with the ball kept at (x, z),
    // run until both sides' set-piece roles have placed their players.
    Ai::TrSetPiece* Enter(int32_t id, float x, float z) {
        Game().GetBall().PlaceAt(Vector3(x, 0.108f, z, 1.0f));
        auto* state = static_cast<Ai::GsSetPiece*>(Ai::CreateById(id, &Game()));
        state->SetKeepBallPosition(true);
        state->SetIncident(&T(0));
        state->Activate();
        m_state = state;
        m_match->Run(10);
        Ai::TeamRole* role = T(0).GetFrontRole();
        return role && role->IsA(Ai::CLASS_TRSETPIECE) ? static_cast<Ai::TrSetPiece*>(role) : nullptr;
    }
    // The first outfield player of the side other than `not`.
    Player* Outfield(int32_t side, const Player* other) {
        for (int32_t i = 0; i < T(side).GetPlayerCount(); ++i)
            if (Player* p = T(side).GetPlayer(i); p != other && !p->IsKeeper()) return p;
        return nullptr;
    }
    // What the plan slot leaves on the player's track for a new movement.
    static const CMotionTrack* Confined(Player& player) {
        MotionUnit::CServerSidePlan* plan = MotionUnit::CreateServerSidePlan();
        plan->AddReference();
        plan->SetParam(MotionUnit::kParamPlanType, MotionUnit::kPlanMovement);
        plan->SetCharacterParam(MotionUnit::kParamCharacter, &player);
        player.ConfinePlan(*plan);
        plan->Release();
        return player.GetMotionTrack();
    }
    static const MotionUnit::SKeepOutRect* FindRect(const CMotionTrack& track, int32_t kind) {
        for (const MotionUnit::SKeepOutRect& rect : track.keepOut)
            if (rect.used && rect.kind == kind) return &rect;
        return nullptr;
    }
    static float ExclusionRadius(const CMotionTrack& track) { return track.keepAway[1] ? track.ballRadius : 0.0f; }

    std::unique_ptr<test::MatchHarness> m_match;
    Ai::GsSetPiece* m_state = nullptr;
    int32_t m_savedLastSwitch = 1;
};

// Every restart keeps its distances on the players' tracks, from the ball
// where it lies, never for the taker, and drops them once it is over: a
// free kick and a corner 9.144 m for the taker's opponents and 4.572 m for
// his team-mates, a throw-in 4.572 m for both, a goal kick the taking team's
// penalty area for both.
TEST_F(Confine, RestartDistancesByKindAndSide) {
    struct Case {
        int32_t state;
        float x, z;
        float opponent, mate;
        bool goalKickArea;
    };
    const Case cases[] = {
        {Ai::CLASS_GSFREEKICK, 30.0f, 8.0f, 9.144f, 4.572f, false},
        {Ai::CLASS_GSCORNER, 51.4f, 35.6f, 9.144f, 4.572f, false},
        {Ai::CLASS_GSTHROWIN, 10.0f, 37.1f, 4.572f, 4.572f, false},
        {Ai::CLASS_GSGOALKICK, -53.0f, -5.0f, 0.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Ai::TrSetPiece* taking = Enter(c.state, c.x, c.z);
        ASSERT_NE(taking, nullptr);
        Player* key = taking->GetSetPieceTaker();
        ASSERT_NE(key, nullptr);
        Player* mate = Outfield(0, key);
        Player* opponent = Outfield(1, nullptr);
        const BallVec ball = Game().GetBall().GetPhysics().GetPosition();
        struct Who {
            Player* player;
            float radius;
            bool area;
        };
        for (const Who w : {Who{opponent, c.opponent, c.goalKickArea}, Who{mate, c.mate, c.goalKickArea},
                            Who{key, 0.0f, false}}) {
            const CMotionTrack* track = Confined(*w.player);
            ASSERT_NE(track, nullptr) << w.player->GetPlayerId();
            EXPECT_FLOAT_EQ(ExclusionRadius(*track), w.radius) << w.player->GetPlayerId();
            if (w.radius > 0.0f) {
                EXPECT_NEAR(track->ballPosition[0], ball.x, 1e-3f);
                EXPECT_NEAR(track->ballPosition[2], ball.z, 1e-3f);
            }
            const MotionUnit::SKeepOutRect* area = FindRect(*track, Player::kGoalKickKind);
            ASSERT_EQ(area != nullptr, w.area) << w.player->GetPlayerId();
            if (area) {
                // The home penalty area itself, holding everybody out.
                const Ai::PitchPenaltyArea& box = *T(0).GetOwnPenaltyArea();
                const float front = box.GetFrontLineX(), goalLine = T(0).GetOwnGoal()->GetGoalLineX();
                EXPECT_FLOAT_EQ(std::fmin(area->corners[0][0], area->corners[2][0]), std::fmin(front, goalLine));
                EXPECT_FLOAT_EQ(std::fmax(area->corners[0][0], area->corners[2][0]), std::fmax(front, goalLine));
                EXPECT_FLOAT_EQ(std::fabs(area->corners[0][2]), std::fabs(box.GetHalfWidth()));
                EXPECT_EQ(area->side, MotionUnit::SKeepOutRect::kKeepsOut);
            }
        }
        // Taken by its timer, which clears nobody's distance: normal play
        // frees everybody though the players still stand in the restart's
        // team role.
        m_state->TakeNow();
        m_match->Run(1);
        ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSNORMALPLAY);
        for (Player* p : {opponent, mate}) {
            const CMotionTrack* track = Confined(*p);
            EXPECT_EQ(track->keepAway[1], 0) << p->GetPlayerId();
            EXPECT_EQ(FindRect(*track, Player::kGoalKickKind), nullptr) << p->GetPlayerId();
        }
    }
}

// A player running for a point beyond the playing area stops at its edge:
// 4 m beyond the goal line, 3.4 m beyond the touch line.
TEST_F(Confine, ARunBeyondThePlayingAreaStopsAtItsEdge) {
    const float edgeX = HalfLength() + Player::kAreaBeyondGoalLines;
    const float edgeZ = HalfWidth() + Player::kAreaBeyondTouchLines;
    struct Case {
        Vector3 from, to;
    };
    const Case cases[] = {
        {{edgeX - 6.0f, 0.0f, 25.0f, 1.0f}, {edgeX + 10.0f, 0.0f, 25.0f, 1.0f}},   // over the goal line
        {{-10.0f, 0.0f, -edgeZ + 6.0f, 1.0f}, {-10.0f, 0.0f, -edgeZ - 10.0f, 1.0f}},  // over the touch line
    };
    Player* runner = Outfield(0, nullptr);
    for (const Case& c : cases) {
        runner->PlaceWithMotion(c.from, c.to - c.from, 17);
        runner->SetRole(new RunToRole(runner, c.to));
        float farthest = -1e9f;
        for (int i = 0; i < 100; ++i) {
            m_match->Run(1);
            const Vector3 at = runner->GetPosition();
            farthest = std::fmax(farthest, std::fmax(std::fabs(at.x) - edgeX, std::fabs(at.z) - edgeZ));
        }
        EXPECT_LT(farthest, 0.05f) << c.to.x << " " << c.to.z;
        // He did run: he stands by the edge, not where he began.
        EXPECT_GT(GroundDistance(runner->GetPosition(), c.from), 4.0f) << c.to.x << " " << c.to.z;
    }
}

// At a goal kick nobody outside the taking team's penalty area enters it,
// whether he comes at it from in front, from beside it or over its corner:
// he stops on its line and slides along it. Players of both sides take
// turns; the taker, a human's, waits (for 12 s at most).
TEST_F(Confine, NobodyEntersTheGoalKicksAreaFromAnySide) {
    Ai::Controller pad(0);
    T(0).AddController(&pad);
    ASSERT_NE(Enter(Ai::CLASS_GSGOALKICK, -53.0f, -5.0f), nullptr);
    const Ai::PitchPenaltyArea& box = *T(0).GetOwnPenaltyArea();
    const float goalLine = T(0).GetOwnGoal()->GetGoalLineX(), front = box.GetFrontLineX();
    const float in = goalLine < 0.0f ? 1.0f : -1.0f;  // from the goal line into the pitch
    const float halfWidth = std::fabs(box.GetHalfWidth());
    const auto inside = [&](const Vector3& p) {
        return (p.x - goalLine) * in > 0.0f && (p.x - front) * in < 0.0f && std::fabs(p.z) < halfWidth;
    };
    const Vector3 spot(goalLine + in * 11.0f, 0.0f, 0.0f, 1.0f);
    struct Case {
        const char* what;
        Vector3 from;
    };
    const Case cases[] = {
        {"beside", Vector3(goalLine + in * 8.0f, 0.0f, halfWidth + 4.0f, 1.0f)},
        {"beside, near the goal line", Vector3(goalLine + in * 1.0f, 0.0f, -halfWidth - 3.0f, 1.0f)},
        {"over the corner", Vector3(front + in * 3.0f, 0.0f, halfWidth + 3.0f, 1.0f)},
        {"in front", Vector3(front + in * 5.0f, 0.0f, 2.0f, 1.0f)},
    };
    int32_t side = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        side = 1 - side;
        {
            Player* runner = Outfield(side, T(side).GetKeeper());
            ASSERT_NE(runner, nullptr);
            runner->PlaceWithMotion(c.from, spot - c.from, 17);
            runner->SetRole(new RunToRole(runner, spot));
            float nearest = 1e9f;
            for (int i = 0; i < 45; ++i) {
                m_match->Run(1);
                const Vector3 at = runner->GetPosition();
                ASSERT_FALSE(inside(at)) << "frame " << i << " at " << at.x << ", " << at.z;
                nearest = std::fmin(nearest, GroundDistance(at, spot));
            }
            // He did run at it.
            EXPECT_LT(nearest, GroundDistance(c.from, spot) - 2.0f);
            runner->ChangeRole(Ai::CLASS_PRGOALKICK);
        }
    }
    T(0).RemoveController(&pad);
}

// An opponent running at the ball of a free kick stops 9.544 m from it (the
// distance and his body).
TEST_F(Confine, AnOpponentRunningAtAFreeKicksBallStopsAtTheDistance) {
    ASSERT_NE(Enter(Ai::CLASS_GSFREEKICK, 0.0f, 10.0f), nullptr);
    const BallVec b = Game().GetBall().GetPhysics().GetPosition();
    const Vector3 ball(b.x, 0.0f, b.z, 1.0f);
    Player* runner = Outfield(1, nullptr);
    runner->PlaceWithMotion(ball + Vector3(-15.0f, 0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f, 0.0f), 17);
    runner->SetRole(new RunToRole(runner, ball));
    float nearest = 1e9f;
    for (int i = 0; i < 60; ++i) {
        m_match->Run(1);
        nearest = std::fmin(nearest, GroundDistance(runner->GetPosition(), ball));
    }
    EXPECT_GT(nearest, Player::kFarDistance + 0.35f);
    EXPECT_LT(nearest, Player::kFarDistance + 1.0f) << "he never came close";
}

// The keeper holding the ball is bounded by his penalty area (kind 2) until
// he lets it go.
TEST_F(Confine, TheKeeperHoldingTheBallIsBoundedByHisArea) {
    Player* keeper = T(0).GetKeeper();
    ASSERT_NE(keeper, nullptr);
    static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()))->Activate();
    const float goalX = T(0).GetOwnGoal()->GetGoalLineX();
    const Vector3 at(goalX + (goalX < 0.0f ? 6.0f : -6.0f), 0.0f, 3.0f, 1.0f);
    keeper->PlaceWithMotion(at, Vector3(-goalX, 0.0f, 0.0f, 0.0f), 17);
    m_match->Run(3);
    Ai::Ball& ball = Game().GetBall();
    ball.PlaceAt(keeper->GetPosition() + Vector3(0.0f, 1.0f, 0.0f, 0.0f));
    ball.SetHolder(keeper);
    ASSERT_TRUE(keeper->ChangeRole(Ai::CLASS_PRKEEPERPOSSESSOR));
    const CMotionTrack* track = Confined(*keeper);
    ASSERT_NE(track, nullptr);
    const MotionUnit::SKeepOutRect* area = FindRect(*track, Player::kKeeperAreaKind);
    ASSERT_NE(area, nullptr);
    const Ai::PitchPenaltyArea* box = T(0).GetOwnPenaltyArea();
    EXPECT_FLOAT_EQ(area->corners[0][0], box->GetFrontLineX());
    EXPECT_FLOAT_EQ(area->corners[2][0], goalX);
    EXPECT_FLOAT_EQ(std::fabs(area->corners[0][2]), std::fabs(box->GetHalfWidth()));
    ASSERT_TRUE(keeper->ChangeRole(Ai::CLASS_PRKEEPER));
    EXPECT_EQ(FindRect(*keeper->GetMotionTrack(), Player::kKeeperAreaKind), nullptr);
    EXPECT_EQ(FindRect(*Confined(*keeper), Player::kKeeperAreaKind), nullptr);
}

// A shot into the wall comes back mirrored at the wall's line within the
// small error, at the speed the ball's contact gave it; a defender of the
// free kick outside the wall leaves the ball alone.
TEST_F(Confine, AShotIntoTheWallIsReflectedOffItsLine) {
    ASSERT_NE(Enter(Ai::CLASS_GSFREEKICK, 30.0f, 6.0f), nullptr);
    Ai::TeamRole* defending = T(1).GetFrontRole();
    ASSERT_TRUE(defending && defending->IsA(Ai::CLASS_TRFREEKICK));
    const Ai::FreeKickWall* wall = static_cast<Ai::TrFreeKick*>(defending)->GetWall();
    ASSERT_NE(wall, nullptr);
    ASSERT_GE(wall->GetMemberCount(), 2);
    Player* member = wall->GetMember(0);
    ASSERT_TRUE(member->GetCurrentRole() && member->GetCurrentRole()->IsA(Ai::CLASS_PRFREEKICK));
    EXPECT_EQ(member->GetCollisionPriority(), 3);
    // The wall's normal: from the restart point to its middle.
    const Vector3 first = wall->GetMemberRecord(0).place;
    const Vector3 last = wall->GetMemberRecord(wall->GetMemberCount() - 1).place;
    const Vector3 spot = static_cast<Ai::TrSetPiece*>(defending)->GetSpot();
    const Vector3 n = Vector3(0.5f * (first.x + last.x) - spot.x, 0.0f, 0.5f * (first.z + last.z) - spot.z, 0.0f)
                          .Normalised();
    const Vector3 along(-n.z, 0.0f, n.x, 0.0f);
    // Straight on, and 25 degrees either way; the contact's own answer goes
    // up and back at 12 m/s.
    for (const float angle : {0.0f, 0.436f, -0.436f}) {
        const Vector3 m = n * std::cos(angle) + along * std::sin(angle);
        BallVec out(-m.x * 10.0f, 6.633f, -m.z * 10.0f, 0.0f);
        member->GetBody().DeflectBall(BallVec(m.x * 25.0f, 2.0f, m.z * 25.0f, 0.0f), BallVec(0, 1, 0, 1), out, 1);
        const Vector3 v(out.x, out.y, out.z, 0.0f);
        EXPECT_NEAR(std::sqrt(v.LengthSquared()), 12.0f, 1e-3f) << angle;
        EXPECT_FLOAT_EQ(v.y, 0.0f);
        // Mirrored: the part along the wall kept, the part into it turned.
        const Vector3 mirror = m - n * (2.0f * m.Dot(n));
        const Vector3 u = v * (1.0f / 12.0f);
        EXPECT_GT(u.Dot(mirror), std::cos(2.0f * 0.075f + 1e-3f)) << angle;
        EXPECT_LT(u.Dot(n), 0.0f) << angle;
    }
    // The error's bounds: 0.075 either way along the normal.
    const Vector3 straight = Player::ReflectOffWallLine(n, n, 0.075f, 1.0f);
    EXPECT_NEAR(straight.Dot(n), -1.0f, 1e-5f);
    const Vector3 slanted(0.6f, 0.0f, 0.8f, 0.0f), x(1.0f, 0.0f, 0.0f, 0.0f);
    for (const float error : {-0.075f, 0.075f}) {
        const Vector3 v = Player::ReflectOffWallLine(slanted, x, error, 2.0f);
        const float vx = -0.6f + 2.0f * error;
        EXPECT_NEAR(v.x, 2.0f * vx / std::sqrt(vx * vx + 0.64f), 1e-5f) << error;
        EXPECT_GT(v.z, 0.0f);
    }
    // A free-kick defender outside the wall.
    for (int32_t i = 0; i < T(1).GetPlayerCount(); ++i) {
        Player* p = T(1).GetPlayer(i);
        Ai::PlayerRole* role = p->GetCurrentRole();
        if (!role || !role->IsA(Ai::CLASS_PRFREEKICK) || wall->IsInWall(p)) continue;
        BallVec out(1.0f, 2.0f, 3.0f, 0.0f);
        p->GetBody().DeflectBall(BallVec(10.0f, 0.0f, 0.0f, 0.0f), BallVec(0, 1, 0, 1), out, 1);
        EXPECT_FLOAT_EQ(out.x, 1.0f);
        EXPECT_FLOAT_EQ(out.z, 3.0f);
        EXPECT_NE(p->GetCollisionPriority(), 3);
        break;
    }
}

}  // namespace
