#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaPass.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/Corner.h"
#include "ai/setpieces/FreeKickTaker.h"
#include "ai/setpieces/GoalKick.h"
#include "ai/setpieces/TargetSelectors.h"
#include "ai/setpieces/ThrowIn.h"
#include "ai/setpieces/ThrowInTaker.h"
#include "ai/setpieces/ZoneReaders.h"
#include "ai/teamplay/TeamFormation.h"
#include "data/MatchData.h"
#include "ai/setpieces/RestartGeometry.h"
#include "camera/GameCamera.h"
#include "scene/AiAnimEntity.h"
#include "tests/common/MatchHarness.h"

namespace restarts_test {

using test::MatchHarness;

constexpr float kFrame = 0.1f;

using Ai::Restart::GroundDistance;

// A harness match with no state of its own: each test enters its restart,
// directly (the ball kept where it lies) or through the referee.
class Restarts : public testing::Test {
protected:
    void SetUp() override {
        m_savedLastSwitch = gMatchData.lastSwitch;
        gMatchData.lastSwitch = 0;  // no officials: shorter dead balls
        m_match = std::make_unique<MatchHarness>(kFrame);
        m_match->StartMatchWithoutState();
        Ai::Random::FloatGenerator().Seed(11);
        Ai::Random::IntGenerator().Seed(11);
    }
    void TearDown() override {
        m_match.reset();
        gMatchData.lastSwitch = m_savedLastSwitch;
    }

    Ai::Game& Game() { return m_match->GameRef(); }
    Ai::Team& T(int32_t side) { return *Game().GetTeam(side); }
    Ai::Player& P(int32_t side, int32_t index) { return *T(side).GetPlayer(index); }
    Vector3 BallAt() {
        const BallVec b = Game().GetBall().GetPhysics().GetPosition();
        return Vector3(b.x, b.y, b.z, 1.0f);
    }
    float Length() const { return Ai::Pitch::m_pInstance->GetLength(); }
    float Width() const { return Ai::Pitch::m_pInstance->GetWidth(); }

    // The restart for the team with the ball lying at (x, z) as given.
    Ai::GsSetPiece* EnterDirectly(int32_t id, int32_t side, float x, float z) {
        Game().GetBall().PlaceAt(Vector3(x, 0.108f, z, 1.0f));
        auto* state = static_cast<Ai::GsSetPiece*>(Ai::CreateById(id, &Game()));
        state->SetKeepBallPosition(true);
        state->SetIncident(&T(side));
        state->Activate();
        return state;
    }
    template <typename Role>
    Role* RoleOf(int32_t side, int32_t classId) {
        Ai::TeamRole* role = T(side).GetFrontRole();
        return role && role->IsA(classId) ? static_cast<Role*>(role) : nullptr;
    }
    // The ball out of play at (x, z), last touched by a player of the side:
    // the referee's restart after its dead ball.
    int32_t PutOut(int32_t toucherSide, float x, float z) {
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()))->Activate();
        m_match->Run(1);
        Ai::Ball& ball = Game().GetBall();
        ball.AddTouch(Ai::GetClassRecord(Ai::CLASS_PACONTROL), &P(toucherSide, 7));
        ball.SetLastPlayedBy(&P(toucherSide, 7));
        ball.GetPhysics().SetPosition(BallVec(x, 0.2f, z, 1.0f));
        Ai::RefereeDecision::Make(new Ai::OutOfPlayDecision);
        for (int i = 0; i < 400 && !Game().GetCurrentState()->IsA(Ai::CLASS_GSSETPIECE); ++i) m_match->Run(1);
        return Game().GetStateId();
    }

    std::unique_ptr<MatchHarness> m_match;
    int32_t m_savedLastSwitch = 1;
};

// ---- Kick-off ----

// Each side's kick-off line names the shape it stands in and that shape's
// three depths, never the unused shape's unset or stale ones.
TEST_F(Restarts, TheKickOffLogsTheShapeInUse) {
    testing::internal::CaptureStdout();
    static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSKICKOFF, &Game()))->Activate();
    m_match->Run(1);
    const std::string out = testing::internal::GetCapturedStdout();
    for (int32_t side = 0; side < 2; ++side) {
        const std::string head = "AI: kick-off shape, team " + std::to_string(side) + ": ";
        const size_t at = out.find(head);
        ASSERT_NE(at, std::string::npos) << out;
        const std::string line = out.substr(at, out.find('\n', at) - at);
        const Ai::TeamFormation* formation = T(side).GetFormation();
        ASSERT_NE(formation, nullptr);
        const bool attacking = formation->GetCurrentShape() == Ai::kShapeAttacking;
        EXPECT_NE(line.find(attacking ? " attacking depths " : " defending depths "), std::string::npos) << line;
        EXPECT_EQ(line.find(attacking ? "defending" : "attacking"), std::string::npos) << line;
        EXPECT_EQ(line.find("unset"), std::string::npos) << line;
        char depth[16];
        std::snprintf(depth, sizeof depth, " %.1f", double(formation->GetCurrentLineDepth(0)));
        EXPECT_NE(line.find(std::string("depths") + depth), std::string::npos) << line;
    }
}

// ---- Goal kick ----

TEST(GoalKickSpot, LiesOnTheGoalAreaFrontLineOneMetreInsideItsSide) {
    struct Case {
        float x, z, wantX, wantZ;
    };
    // A front line at x -46.4 and a half-width of 9.33.
    const Case cases[] = {
        {-53.0f, -5.0f, -46.4f, -8.33f},    // out on the negative-z half
        {-53.0f, 12.0f, -46.4f, 8.33f},
        {-53.0f, 0.0f, -46.4f, 8.33f},      // z 0 counts as positive
        {-46.45f, -8.36f, -46.45f, -8.36f},  // within 0.1 m: stays
        {-46.6f, -8.30f, -46.4f, -8.30f},    // only x is off
    };
    for (const Case& c : cases) {
        const Vector3 spot = Ai::GsGoalKick::GoalKickSpot(Vector3(c.x, 0.0f, c.z, 1.0f), -46.4f, 9.33f);
        EXPECT_FLOAT_EQ(spot.x, c.wantX) << c.x << " " << c.z;
        EXPECT_FLOAT_EQ(spot.z, c.wantZ) << c.x << " " << c.z;
        EXPECT_FLOAT_EQ(spot.y, 0.108f);
    }
}

TEST_F(Restarts, TheKeeperTakesAGoalKickUnlessInjured) {
    struct Case {
        int32_t hurt;  // players 0 .. hurt-1 injured
        int32_t taker;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{3, 3}}) {
        for (int32_t i = 0; i < 11; ++i) P(0, i).SetHurt(i < c.hurt);
        Ai::TrSetPiece* role = Ai::TrSetPiece::Make(&T(0), Ai::CLASS_TRGOALKICK);
        EXPECT_EQ(role->ChooseTaker(), &P(0, c.taker)) << c.hurt;
        delete role;
    }
    for (int32_t i = 0; i < 11; ++i) P(0, i).SetHurt(false);
}

TEST_F(Restarts, AGoalKickClearsThePenaltyAreaAndKicksAfterItsWait) {
    // Home defends the negative-x end.
    EnterDirectly(Ai::CLASS_GSGOALKICK, 0, -53.0f, -5.0f);
    const Ai::PitchGoalArea* area = T(0).GetOwnGoalArea();
    const Vector3 ball = BallAt();
    EXPECT_NEAR(ball.x, area->GetFrontLineX(), 1e-4f);
    EXPECT_NEAR(ball.z, -(std::fabs(area->GetHalfWidth()) - 1.0f), 1e-4f);
    auto* home = RoleOf<Ai::TrGoalKick>(0, Ai::CLASS_TRGOALKICK);
    auto* away = RoleOf<Ai::TrGoalKick>(1, Ai::CLASS_TRGOALKICK);
    ASSERT_NE(home, nullptr);
    ASSERT_NE(away, nullptr);
    EXPECT_EQ(home->GetSetPieceTaker(), T(0).GetKeeper());
    const float inner = std::fabs(T(0).GetOwnPenaltyArea()->GetFrontLineX()) - 0.2f;
    for (Ai::TrGoalKick* role : {home, away}) {
        Vector3 inside(-45.0f, 0.0f, 6.0f, 1.0f);
        EXPECT_FALSE(role->KeepOnPitch(inside, true));
        EXPECT_FLOAT_EQ(inside.x, -inner);
        Vector3 outside(-20.0f, 0.0f, 6.0f, 1.0f);
        EXPECT_TRUE(role->KeepOnPitch(outside, true));
        EXPECT_FLOAT_EQ(outside.x, -20.0f);
    }
    // The computer keeper kicks long after 1.5 s and play goes on; the
    // game's goal kick counts as taken once he has passed his wait, not
    // before.
    Ai::Interface& facade = *Ai::Interface::m_pInstance;
    EXPECT_EQ(facade.IsGoalKickTaken(), 0);
    Ai::Player* keeper = T(0).GetKeeper();
    float kickedAt = -1.0f, takenAt = -1.0f;
    for (int i = 0; i < 80 && kickedAt < 0.0f; ++i) {
        m_match->Run(1);
        if (takenAt < 0.0f && facade.IsGoalKickTaken()) takenAt = home->GetElapsedTime(Ai::GetAiTime());
        if (keeper->GetCurrentAction() && keeper->GetCurrentAction()->IsA(Ai::CLASS_PAGOALKICK))
            kickedAt = home->GetElapsedTime(Ai::GetAiTime());
    }
    ASSERT_GT(kickedAt, 0.0f);
    EXPECT_GT(kickedAt, Ai::PrGoalKickTaker::kComputerRunUp);
    EXPECT_GT(takenAt, 0.7f);
    EXPECT_LE(takenAt, kickedAt);
    for (int i = 0; i < 80 && Game().GetStateId() == Ai::CLASS_GSGOALKICK; ++i) m_match->Run(1);
    EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSNORMALPLAY);
    // It stays taken in play; the next goal kick begins untaken.
    EXPECT_EQ(facade.IsGoalKickTaken(), 1);
    EnterDirectly(Ai::CLASS_GSGOALKICK, 1, 53.0f, 5.0f);
    EXPECT_EQ(facade.IsGoalKickTaken(), 0);
}

// ---- Corner ----

TEST(CornerSpot, LiesInsideBothLinesOnTheArc) {
    const float l = 103.8037f, w = 72.2712f, inset = 0.7f * std::cos(0.25f * Ai::kPi);
    struct Case {
        float x, z, sx, sz;
    };
    for (const Case c : {Case{53.0f, -5.0f, 1, -1}, Case{-53.0f, 2.0f, -1, 1}, Case{52.5f, 0.0f, 1, 1}}) {
        const Vector3 spot = Ai::GsCorner::CornerSpot(Vector3(c.x, 0.0f, c.z, 1.0f), l, w);
        EXPECT_NEAR(spot.x, c.sx * (0.5f * l - 0.495f), 1e-3f);
        EXPECT_NEAR(spot.z, c.sz * (0.5f * w - 0.495f), 1e-3f);
        EXPECT_NEAR(std::fabs(spot.x), 0.5f * l - inset, 1e-5f);
    }
}

TEST(CornerSpots, CountFollowsTheSideStrengthAndStrategy) {
    struct Case {
        int32_t n;
        bool taking;
        int32_t missing, strategy, attackLine, players, want;
    };
    const Case cases[] = {
        {5, true, 0, 2, 1, 11, 4},   // one fewer unless strategy 4
        {5, true, 0, 4, 1, 11, 5},
        {5, true, 2, 2, 1, 9, 2},    // nine players: two fewer, and one more
        {5, true, 2, 4, 1, 9, 3},
        {5, true, 2, 2, 3, 9, 3},    // never below the attack line
        {11, true, 0, 4, 2, 11, 9},  // never above 9
        {5, false, 0, 4, 0, 11, 4},  // defending: one fewer at strategy 4
        {5, false, 0, 2, 0, 11, 5},
        {8, false, 0, 2, 0, 6, 5},   // at most the role's players minus one
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ai::TrCorner::AdjustSpotCount(c.n, c.taking, c.missing, c.strategy, c.attackLine, c.players), c.want)
            << c.n << " " << c.taking << " " << c.missing << " " << c.strategy;
}

TEST(CornerRunUp, SpotAndSideByQuadrantAndFoot) {
    struct Case {
        float x, z;
        bool foot;
        float wantX, wantZ;
        int32_t side;
    };
    const Case cases[] = {
        {-51.0f, -35.0f, false, -53.48f, -36.68f, 0}, {-51.0f, -35.0f, true, -50.2f, -37.38f, 1},
        {-51.0f, 35.0f, false, -50.2f, 37.38f, 1},    {-51.0f, 35.0f, true, -53.48f, 36.68f, 0},
        {51.0f, -35.0f, false, 50.2f, -37.38f, 1},    {51.0f, -35.0f, true, 53.48f, -36.68f, 0},
        {51.0f, 35.0f, false, 53.48f, 36.68f, 0},     {51.0f, 35.0f, true, 50.2f, 37.38f, 1},
    };
    for (const Case& c : cases) {
        int32_t side = -1;
        const Vector3 at = Ai::PrCornerTaker::RunUpSpot(Vector3(c.x, 0.0f, c.z, 1.0f), c.foot, &side);
        EXPECT_FLOAT_EQ(at.x, c.wantX);
        EXPECT_FLOAT_EQ(at.z, c.wantZ);
        EXPECT_EQ(side, c.side) << c.x << " " << c.z << " " << c.foot;
    }
}

// Through the referee: the ball over the home goal line off an away player
// gives the home side... a goal kick; over the away goal line off an away
// player, a corner to home with its markers on every attacking spot.
TEST_F(Restarts, ACornerMarksEveryAttackingSpotAndKeepsItsDistances) {
    ASSERT_EQ(PutOut(1, 53.5f, -5.0f), Ai::CLASS_GSCORNER);
    auto* taking = RoleOf<Ai::TrCorner>(0, Ai::CLASS_TRCORNER);
    auto* defending = RoleOf<Ai::TrCorner>(1, Ai::CLASS_TRCORNER);
    ASSERT_NE(taking, nullptr);
    ASSERT_NE(defending, nullptr);
    const Vector3 ball = BallAt();
    EXPECT_NEAR(ball.x, 0.5f * Length() - 0.495f, 1e-3f);
    EXPECT_NEAR(ball.z, -(0.5f * Width() - 0.495f), 1e-3f);
    ASSERT_NE(taking->GetSetPieceTaker(), nullptr);
    EXPECT_GT(taking->GetSpotCount(), 0);
    int32_t involved = 0;
    for (int32_t i = 0; i < 11; ++i) {
        Vector3 spot;
        if (!taking->GetSpotPosition(&P(0, i), spot)) continue;
        ++involved;
        int32_t markers = 0;
        for (int32_t j = 0; j < 11; ++j) {
            const Ai::SpotRecord& record = defending->GetSpotRecord(j);
            if (record.marked != &P(0, i)) continue;
            ++markers;
            EXPECT_EQ(record.roleClassId, Ai::CLASS_PRCORNERMARKER);
            EXPECT_EQ(record.priority, 2);
            EXPECT_EQ(record.kind, 5);
            EXPECT_FLOAT_EQ(record.position.x, spot.x);
            EXPECT_FLOAT_EQ(record.position.z, spot.z);
        }
        EXPECT_EQ(markers, 1) << "player " << i;
    }
    EXPECT_EQ(involved, taking->GetSpotCount());
    // Defenders are pushed out to 10 m from the ball, attackers to 5 m.
    struct Case {
        Ai::TrCorner* role;
        float r;
    };
    for (const Case c : {Case{defending, 10.0f}, Case{taking, 5.0f}}) {
        Vector3 near(ball.x - 2.0f, 0.0f, ball.z + 2.0f, 1.0f);
        EXPECT_FALSE(c.role->KeepOnPitch(near, true));
        EXPECT_NEAR(GroundDistance(near, ball), c.r, 1e-3f);
        Vector3 far(ball.x - 12.0f, 0.0f, ball.z + 12.0f, 1.0f);
        EXPECT_TRUE(c.role->KeepOnPitch(far, true));
    }
}

// A corner's icons score a team-mate out of the game camera's picture at
// nothing; a goal kick's count everybody on the pitch as present.
TEST_F(Restarts, ACornersIconsNameOnlyTeamMatesInThePicture) {
    struct Case {
        int32_t state, teamRole;
        float x;
        bool scoredOutOfPicture;
    };
    for (const Case c : {Case{Ai::CLASS_GSCORNER, Ai::CLASS_TRCORNER, 53.0f, false},
                         Case{Ai::CLASS_GSGOALKICK, Ai::CLASS_TRGOALKICK, -53.0f, true}}) {
        EnterDirectly(c.state, 0, c.x, -5.0f);
        auto* role = RoleOf<Ai::TrSetPiece>(0, c.teamRole);
        ASSERT_NE(role, nullptr) << c.state;
        Ai::Player* taker = role->GetSetPieceTaker();
        ASSERT_NE(taker, nullptr) << c.state;
        for (int32_t i = 0; i < 100 && !taker->GetCurrentRole()->IsA(Ai::CLASS_PRSETPIECETAKER); ++i) m_match->Run(1);
        ASSERT_TRUE(taker->GetCurrentRole()->IsA(Ai::CLASS_PRSETPIECETAKER)) << c.state;
        const auto* owner = static_cast<const Ai::PrSetPieceTaker*>(taker->GetCurrentRole());
        Ai::Player* mate = &P(0, taker == &P(0, 5) ? 6 : 5);
        // Behind the main stand's camera.
        mate->SetPosition(Vector3(0.0f, 0.0f, -75.0f, 1.0f));
        m_match->Run(1);  // his entity takes the place
        GameCamera camera;
        camera.Follow(BallAt(), 1.0f / 60.0f);
        AiAnimEntity::CullAll(camera);
        ASSERT_FALSE(mate->IsOnScreen()) << c.state;
        EXPECT_EQ(owner->ScoreTeamMate(mate) > 0.0f, c.scoredOutOfPicture) << c.state;
        mate->SetPosition(Vector3(BallAt().x * 0.85f, 0.0f, BallAt().z * 0.8f, 1.0f));
        m_match->Run(1);
        camera.Follow(BallAt(), 1.0f / 60.0f);
        AiAnimEntity::CullAll(camera);
        ASSERT_TRUE(mate->IsOnScreen()) << c.state;
        EXPECT_GT(owner->ScoreTeamMate(mate), 0.0f) << c.state;
    }
}

// Computer tactics that are never ready to choose.
class UnreadyTactics : public Ai::CpuBallUserTactics {
public:
    using CpuBallUserTactics::CpuBallUserTactics;
    int32_t CanChoose() override { return 0; }
};

// Ball play that remakes a player's tactics as unready ones.
struct UnreadyBallPlay : Ai::BallPlayServices {
    Ai::BallUserContext* RemakeBallUserContext(Ai::Player* player, Ai::BallUserContext& old) override {
        auto& from = static_cast<Ai::BallUserTactics&>(old);
        auto* made = new UnreadyTactics(player);
        made->Assign(from);
        made->TakeReferencesFrom(from);
        made->TakeListPlaceFrom(from);
        return made;
    }
};

// The computer corner and free-kick takers step up past their waits only
// once their ball-use tactics are ready, and then kick.
TEST_F(Restarts, TheTakersWaitForTheirTactics) {
    struct Case {
        const char* name;
        int32_t state, role;
        float wait;
    };
    const Case cases[] = {
        {"corner", Ai::CLASS_GSCORNER, Ai::CLASS_PRCORNERTAKER, Ai::PrCornerTaker::kComputerRunUp},
        {"free kick", Ai::CLASS_GSFREEKICK, Ai::CLASS_PRFREEKICKTAKER, Ai::PrFreeKickTaker::kComputerRunUpAfter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.state == Ai::CLASS_GSCORNER) {
            ASSERT_EQ(PutOut(1, 53.5f, -5.0f), Ai::CLASS_GSCORNER);
        } else {
            EnterDirectly(Ai::CLASS_GSFREEKICK, 0, 20.0f, 10.0f);
            m_match->Run(1);
        }
        auto* role = RoleOf<Ai::TrSetPiece>(0, Ai::CLASS_TRSETPIECE);
        ASSERT_NE(role, nullptr);
        Ai::Player* taker = role->GetSetPieceTaker();
        ASSERT_NE(taker, nullptr);
        for (int i = 0; i < 5 && taker->GetCurrentRoleId() != c.role; ++i) m_match->Run(1);
        ASSERT_EQ(taker->GetCurrentRoleId(), c.role);
        ASSERT_NE(taker->GetBallUserContext(), nullptr);
        // His tactics remade unready, as a change of side control remakes
        // them.
        auto remake = [&](Ai::BallPlayServices* services) {
            Ai::BallPlayServices* saved = &Ai::GameServices::BallPlay();
            if (services) Ai::GameServices::Register(services);
            taker->OnSideControlChanged(true, false);
            Ai::GameServices::Register(saved);
        };
        UnreadyBallPlay unready;
        remake(&unready);
        Ai::PlayerRole* takerRole = taker->GetCurrentRole();
        auto hasRunUp = [&] {
            return c.role == Ai::CLASS_PRCORNERTAKER ? static_cast<Ai::PrCornerTaker*>(takerRole)->HasRunUp()
                                                    : static_cast<Ai::PrFreeKickTaker*>(takerRole)->HasRunUp();
        };
        const int frames = int(2.0f * c.wait / kFrame) + 10;
        for (int i = 0; i < frames; ++i) m_match->Run(1);
        ASSERT_EQ(taker->GetCurrentRole(), takerRole);
        EXPECT_GT(takerRole->GetElapsedTime(Ai::GetAiTime()), 2.0f * c.wait);
        EXPECT_FALSE(hasRunUp());
        EXPECT_EQ(Game().GetStateId(), c.state);
        EXPECT_EQ(role->GetPhase(), 0);
        // Ready again: he steps up and kicks.
        remake(nullptr);
        for (int i = 0; i < 40 && Game().GetStateId() == c.state; ++i) m_match->Run(1);
        EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSNORMALPLAY);
        EXPECT_EQ(Game().GetBall().GetLastPlayedBy(), taker);
    }
}

// ---- Throw-in ----

TEST(ThrowInSpot, OneMetreOutsideAndTwoFromTheGoalLines) {
    const float l = 103.8037f, w = 72.2712f;
    struct Case {
        float x, z, wantX, wantZ;
    };
    const Case cases[] = {
        {0.5f * l - 0.5f, 36.5f, 0.5f * l - 2.0f, 0.5f * w + 1.0f},
        {-(0.5f * l - 0.5f), -36.5f, -(0.5f * l - 2.0f), -(0.5f * w + 1.0f)},
        {10.0f, 0.0f, 10.0f, 0.5f * w + 1.0f},
    };
    for (const Case& c : cases) {
        const Vector3 spot = Ai::GsThrowIn::ThrowInSpot(Vector3(c.x, 0.0f, c.z, 1.0f), l, w);
        EXPECT_FLOAT_EQ(spot.x, c.wantX);
        EXPECT_FLOAT_EQ(spot.z, c.wantZ);
    }
}

TEST_F(Restarts, ThrowInShortOptionsByThird) {
    struct Case {
        float x;
        int32_t count;
        int32_t straight;  // the option standing straight in
    };
    // Home attacks +x: -40 is its own third and half, 40 the other.
    for (const Case c : {Case{0.0f, 3, 1}, Case{-40.0f, 2, 0}, Case{40.0f, 2, 1}}) {
        EnterDirectly(Ai::CLASS_GSTHROWIN, 0, c.x, 36.5f);
        auto* role = RoleOf<Ai::TrThrowIn>(0, Ai::CLASS_TRTHROWIN);
        auto* markers = RoleOf<Ai::TrThrowIn>(1, Ai::CLASS_TRTHROWIN);
        ASSERT_NE(role, nullptr);
        ASSERT_NE(markers, nullptr);
        const Vector3 ball = role->GetSpot();
        ASSERT_EQ(role->GetShortOptionCount(), c.count) << c.x;
        for (int32_t i = 0; i < c.count; ++i) {
            Ai::Player* option = role->GetShortOption(i);
            ASSERT_NE(option, nullptr) << c.x << " option " << i;
            EXPECT_NE(option, role->GetSetPieceTaker());
            const Vector3 spot = role->GetSpotRecord(option->GetIndex()).position;
            EXPECT_NEAR(GroundDistance(spot, ball), Ai::TrThrowIn::kOptionDistance, 1e-3f);
            if (i == c.straight) {
                EXPECT_NEAR(spot.x, ball.x, 1e-3f) << c.x;
            }
            // Its marker stands on the same spot.
            Ai::Player* marker = markers->GetShortOption(i);
            ASSERT_NE(marker, nullptr);
            const Ai::SpotRecord& record = markers->GetSpotRecord(marker->GetIndex());
            EXPECT_EQ(record.marked, option);
            EXPECT_FLOAT_EQ(record.position.x, spot.x);
        }
        EXPECT_EQ(role->GetHighlightedOption(), c.straight);
        // A spot 3 m from the ball at its x is moved to W/2 - 5.
        Vector3 near(ball.x, 0.0f, 0.5f * Width() - 2.0f, 1.0f);
        EXPECT_FALSE(role->KeepOnPitch(near, true));
        EXPECT_NEAR(near.z, 0.5f * Width() - 5.0f, 1e-3f);
    }
}

TEST_F(Restarts, AnInjuredOutermostDefenderStillThrows) {
    Ai::TeamFormation* formation = T(0).GetFormation();
    Ai::Player* outermost = formation->GetOutermostPlayerOnSide(0, 36.0f);
    ASSERT_NE(outermost, nullptr);
    outermost->SetHurt(true);
    EnterDirectly(Ai::CLASS_GSTHROWIN, 0, -40.0f, 36.5f);
    auto* role = RoleOf<Ai::TrThrowIn>(0, Ai::CLASS_TRTHROWIN);
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->GetSetPieceTaker(), outermost);
    for (int32_t i = 0; i < role->GetShortOptionCount(); ++i) EXPECT_NE(role->GetShortOption(i), outermost);
    outermost->SetHurt(false);
}

// A side with nobody seated in its back or middle line (no shape read, or
// players lost) still has a thrower: a throw-in with none was never taken,
// and play went on with the ball off the pitch, out again at once.
TEST_F(Restarts, AThrowInWithNobodyInTheBackOrMiddleLineStillHasATaker) {
    Ai::TeamFormation* formation = T(0).GetFormation();
    for (int32_t line = 0; line < 2; ++line) {
        formation->GetLine(line).ClearManagement();
        formation->GetLine(line).ClearAllSlots();
    }
    ASSERT_EQ(formation->GetOutermostPlayerOnSide(0, 36.0f), nullptr);
    ASSERT_EQ(formation->GetOutermostPlayerOnSide(1, 36.0f), nullptr);
    EnterDirectly(Ai::CLASS_GSTHROWIN, 0, 20.0f, 36.5f);
    auto* role = RoleOf<Ai::TrThrowIn>(0, Ai::CLASS_TRTHROWIN);
    ASSERT_NE(role, nullptr);
    const Ai::Player* taker = role->GetSetPieceTaker();
    ASSERT_NE(taker, nullptr);
    EXPECT_FALSE(taker->IsKeeper());
    EXPECT_EQ(taker->GetTeam(), &T(0));
}

// For a human thrower the straight-in option is highlighted first and the
// highlight follows the arrow once it turns more than 0.629 rad off him.
TEST_F(Restarts, TheHighlightFollowsTheArrow) {
    struct Case {
        float x;
        float turn;  // radians, towards +x (the opponents' goal line)
        int32_t first, then;
    };
    const Case cases[] = {
        {0.0f, 0.5f, 1, 1},     {0.0f, 0.7f, 1, 2},     {0.0f, -0.7f, 1, 0},  // three options
        {-40.0f, 0.7f, 0, 1},   {-40.0f, -0.7f, 0, 0},                          // own half: 1 ahead
        {40.0f, -0.7f, 1, 0},   {40.0f, 0.7f, 1, 1},                            // other half: 0 behind
    };
    Ai::Controller pad(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << " turned " << c.turn);
        auto* state = EnterDirectly(Ai::CLASS_GSTHROWIN, 0, c.x, 36.5f);
        auto* role = RoleOf<Ai::TrThrowIn>(0, Ai::CLASS_TRTHROWIN);
        ASSERT_NE(role, nullptr);
        EXPECT_EQ(role->GetHighlightedOption(), c.first);
        T(0).AddController(&pad);
        role->SetPhase(0);
        // The thrower stands at the ball.
        const Vector3 taker(role->GetSpot().x, 0.0f, role->GetSpot().z, 1.0f);
        role->GetSetPieceTaker()->SetPosition(taker);
        Ai::Player* first = role->GetShortOption(c.first);
        const Vector3 spot = role->GetSpotRecord(first->GetIndex()).position;
        const float dx = spot.x - taker.x, dz = spot.z - taker.z, r = std::sqrt(dx * dx + dz * dz);
        const float ux = dx / r, uz = dz / r, cs = std::cos(c.turn), sn = std::sin(c.turn);
        const Vector3 aim(ux * cs - uz * sn, 0.0f, ux * sn + uz * cs, 1.0f);
        state->SetDirection(aim);
        EXPECT_GT(aim.x * std::copysign(1.0f, c.turn), 0.0f);
        Vector3 position = spot;
        ASSERT_TRUE(role->GetSpotPosition(first, position));
        EXPECT_EQ(role->GetHighlightedOption(), c.then);
        // The highlighted option walks into the arrow's line.
        Ai::Player* now = role->GetShortOption(c.then);
        position = role->GetSpotRecord(now->GetIndex()).position;
        ASSERT_TRUE(role->GetSpotPosition(now, position));
        const Vector3& ball = role->GetSpot();
        EXPECT_NEAR((position.x - ball.x) * aim.z - (position.z - ball.z) * aim.x, 0.0f, 1e-3f);
        T(0).RemoveController(&pad);
    }
}

// ---- The thrower ----

TEST(ThrowInArrow, LimitsOnEachLineAndNearAGoalLine) {
    const float l = 103.8037f, half = 0.5f * l;
    Vector3 left, right;
    auto degrees = [](const Vector3& v) { return std::atan2(v.x, v.z) / Ai::kDegreesToRadians; };
    Ai::PrThrowInTaker::ArrowLimits(Vector3(0.0f, 0.0f, 37.0f, 1.0f), l, left, right);
    EXPECT_NEAR(degrees(left), 120.01f, 0.01f);
    EXPECT_NEAR(degrees(right) + 360.0f, 239.99f, 0.01f);
    Ai::PrThrowInTaker::ArrowLimits(Vector3(0.0f, 0.0f, -37.0f, 1.0f), l, left, right);
    EXPECT_NEAR(degrees(left), -59.99f, 0.02f);
    EXPECT_NEAR(degrees(right), 59.99f, 0.02f);
    // 3 m from a goal line the limit towards it ends on the line.
    struct Case {
        float x, z;
        bool left;  // the limit pulled in
    };
    for (const Case c : {Case{half - 3.0f, 37.0f, true}, Case{-(half - 3.0f), -37.0f, true},
                         Case{-(half - 3.0f), 37.0f, false}, Case{half - 3.0f, -37.0f, false}}) {
        const Vector3 ball(c.x, 0.0f, c.z, 1.0f);
        Ai::PrThrowInTaker::ArrowLimits(ball, l, left, right);
        const Vector3& pulled = c.left ? left : right;
        EXPECT_NEAR(std::fabs(ball.x + Ai::PrThrowInTaker::kArrowReach * pulled.x), half, 1e-3f) << c.x;
        EXPECT_NEAR(pulled.x * pulled.x + pulled.z * pulled.z, 1.0f, 1e-4f);
    }
}

TEST(ThrowInScores, IconsAndTheIntoSpaceDraw) {
    struct Score {
        float d, draw, want;
    };
    for (const Score s : {Score{1.5f, 0.1f, -1.0f}, Score{30.0f, 0.1f, -1.0f}, Score{2.0f, 0.2f, 1.2f},
                          Score{16.0f, 0.0f, 0.5f}})
        EXPECT_FLOAT_EQ(Ai::PrThrowInTaker::ScoreByDistance(s.d, s.draw), s.want) << s.d;
    struct Draw {
        float weights[Ai::PrThrowInTaker::kSamples];
        float v;
        int32_t want;
    };
    const Draw draws[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0f, 0},                        // all 0: sample 0
        {{0.1f, 0.5f, 0.2f, 0.9f, 0, 0, 0, 0, 0, 0, 0}, 0.05f, 0},          // falls at once
        {{0.1f, 0.5f, 0.2f, 0.9f, 0, 0, 0, 0, 0, 0, 0}, 0.7f, 1},           // the best walked, not the last
        {{0.1f, 0.5f, 0.2f, 0.9f, 0, 0, 0, 0, 0, 0, 0}, 1.5f, 3},
        {{0.3f, 0.3f, 0.3f, 0, 0, 0, 0, 0, 0, 0, 0}, 0.8f, 0},              // the earliest on ties
    };
    for (const Draw& d : draws) EXPECT_EQ(Ai::PrThrowInTaker::DrawSample(d.weights, d.v), d.want) << d.v;
    EXPECT_NEAR(Ai::PrThrowInTaker::SampleDirection(10).x, -1.0f, 1e-5f);
}

TEST_F(Restarts, ThroughBallThrowsAtOnceAndTheComputerWaits) {
    EnterDirectly(Ai::CLASS_GSTHROWIN, 1, 0.0f, -36.5f);
    auto* role = RoleOf<Ai::TrThrowIn>(1, Ai::CLASS_TRTHROWIN);
    ASSERT_NE(role, nullptr);
    Ai::Player* thrower = role->GetSetPieceTaker();
    ASSERT_NE(thrower, nullptr);
    // Started at 0.8 s, not yet thrown before 1.5 s.
    for (int i = 0; i < 11; ++i) m_match->Run(1);
    ASSERT_EQ(thrower->GetCurrentRoleId(), Ai::CLASS_PRTHROWINTAKER);
    auto* taker = static_cast<Ai::PrThrowInTaker*>(thrower->GetCurrentRole());
    ASSERT_TRUE(taker->IsStarted());
    EXPECT_FALSE(taker->HasThrown());
    EXPECT_FALSE(taker->IsHoldPending());  // the ball is in his hands
    EXPECT_EQ(taker->OnThroughBallThrow(nullptr), 1);
    EXPECT_TRUE(taker->HasThrown());
    EXPECT_TRUE(taker->IsQuickThrow());
    ASSERT_NE(thrower->GetCurrentAction(), nullptr);
    EXPECT_TRUE(thrower->GetCurrentAction()->IsA(Ai::CLASS_PATHROWIN));
}

// A throw set up into the receiver's run aims the lead ahead of him along
// it and follows him there until the strike; without a receiver or a run
// it is refused.
TEST_F(Restarts, AThrowIntoTheRunLeadsTheReceiver) {
    EnterDirectly(Ai::CLASS_GSTHROWIN, 0, 0.0f, 36.5f);
    auto* role = RoleOf<Ai::TrThrowIn>(0, Ai::CLASS_TRTHROWIN);
    ASSERT_NE(role, nullptr);
    Ai::Player* thrower = role->GetSetPieceTaker();
    Ai::Player* receiver = role->GetShortOption(1);
    ASSERT_NE(thrower, nullptr);
    ASSERT_NE(receiver, nullptr);
    struct Case {
        float runX, runZ, lead;
        bool accepted;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 5.0f, true},     // ahead along the touch line
        {-0.6f, -0.8f, 5.0f, true},   // back and into the pitch
        {3.0f, 0.0f, 5.0f, true},     // the run need not be a unit
        {0.0f, 0.0f, 5.0f, false},    // no run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "run " << c.runX << " " << c.runZ);
        receiver->SetPosition(Vector3(4.0f, 0.0f, 26.0f, 1.0f));
        std::unique_ptr<Ai::PaThrowIn> made(new Ai::PaThrowIn(thrower));
        Ai::PaThrowIn& thrown = *made;
        ASSERT_EQ(thrown.SetUpToReceiverAlong(receiver, Vector3(c.runX, 0.0f, c.runZ, 0.0f), c.lead, 1.0f) != 0,
                  c.accepted);
        if (!c.accepted) continue;
        const float n = std::sqrt(c.runX * c.runX + c.runZ * c.runZ);
        const float ux = c.runX / n, uz = c.runZ / n;
        EXPECT_EQ(thrown.GetReceiver(), receiver);
        EXPECT_TRUE(thrown.IsAlongRun());
        EXPECT_NEAR(thrown.GetTarget().x, 4.0f + c.lead * ux, 1e-4f);
        EXPECT_NEAR(thrown.GetTarget().z, 26.0f + c.lead * uz, 1e-4f);
        // He has moved on by the strike: the target keeps its lead on him.
        receiver->SetPosition(Vector3(6.0f, 0.0f, 25.0f, 1.0f));
        thrown.AimAtStrike();
        EXPECT_NEAR(thrown.GetTarget().x, 6.0f + c.lead * ux, 1e-4f);
        EXPECT_NEAR(thrown.GetTarget().z, 25.0f + c.lead * uz, 1e-4f);
    }
    std::unique_ptr<Ai::PaThrowIn> nobody(new Ai::PaThrowIn(thrower));
    EXPECT_EQ(nobody->SetUpToReceiverAlong(nullptr, Vector3(1.0f, 0.0f, 0.0f, 0.0f), 5.0f, 1.0f), 0);
    EXPECT_EQ(nobody->SetUpToReceiverAlong(thrower, Vector3(1.0f, 0.0f, 0.0f, 0.0f), 5.0f, 1.0f), 0);
}

// A throw into space lands where a receiver getting going from a stand can
// be by the time it comes down: his run over the throw's flight, within the
// sampled 5 m. Thrown a full 5 m ahead of him it landed before he got there
// and skipped on past him or fell to his marker.
TEST(ThrowIntoSpace, TheLeadIsHisRunOverTheFlight) {
    const Vector3 thrower(0.0f, 0.0f, 36.5f, 1.0f);
    struct Case {
        const char* name;
        Vector3 receiver, run;
        float runPace, leadMost;
    };
    const Case cases[] = {
        {"short option, run up the line", Vector3(0.0f, 0.0f, 26.3f, 1.0f), Vector3(1.0f, 0.0f, 0.0f, 0.0f), 3.0f, 5.0f},
        {"short option, run away", Vector3(0.0f, 0.0f, 26.3f, 1.0f), Vector3(0.0f, 0.0f, -1.0f, 0.0f), 3.0f, 5.0f},
        {"far man, run back", Vector3(15.0f, 0.0f, 20.0f, 1.0f), Vector3(-0.6f, 0.0f, 0.8f, 0.0f), 3.0f, 5.0f},
        {"a sprinter: the most", Vector3(0.0f, 0.0f, 26.3f, 1.0f), Vector3(1.0f, 0.0f, 0.0f, 0.0f), 12.0f, 5.0f},
        {"no run: to his feet", Vector3(0.0f, 0.0f, 26.3f, 1.0f), Vector3(1.0f, 0.0f, 0.0f, 0.0f), 0.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float lead =
            Ai::PrThrowInTaker::LeadAlongRun(thrower, c.receiver, c.run, Ai::ThrowIntoSpaceTuning{c.runPace, c.leadMost});
        EXPECT_GE(lead, 0.0f);
        EXPECT_LE(lead, c.leadMost);
        // Where it lands he arrives with it, to within a few centimetres.
        const Vector3 at(c.receiver.x + lead * c.run.x, 0.0f, c.receiver.z + lead * c.run.z, 1.0f);
        const float dx = at.x - thrower.x, dz = at.z - thrower.z;
        const float flight = Ai::ThrowInFlightTime(std::sqrt(dx * dx + dz * dz), false);
        EXPECT_NEAR(lead, std::min(c.leadMost, c.runPace * flight), 0.05f);
    }
    // A 10 m throw flies 0.65 s: he makes some 2 m of the 5.
    const float shortLead = Ai::PrThrowInTaker::LeadAlongRun(thrower, Vector3(0.0f, 0.0f, 26.3f, 1.0f),
                                                             Vector3(1.0f, 0.0f, 0.0f, 0.0f), Ai::ThrowIntoSpaceTuning{});
    EXPECT_GT(shortLead, 1.8f);
    EXPECT_LT(shortLead, 2.5f);
}

// A computer throw records its receiver with the team role and throws to
// his feet or into his run, as far ahead of him as he runs in its flight.
TEST_F(Restarts, AComputerThrowRecordsItsReceiver) {
    int32_t intoSpace = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Ai::Random::FloatGenerator().Seed(seed);
        ASSERT_EQ(PutOut(0, 10.0f * float(seed) - 30.0f, -36.5f), Ai::CLASS_GSTHROWIN);
        auto* role = RoleOf<Ai::TrThrowIn>(1, Ai::CLASS_TRTHROWIN);
        ASSERT_NE(role, nullptr);
        Ai::Player* thrower = role->GetSetPieceTaker();
        ASSERT_NE(thrower, nullptr);
        const Ai::PaPass* thrown = nullptr;
        for (int i = 0; i < 60 && !thrown; ++i) {
            m_match->Run(1);
            const Ai::PlayerAction* action = thrower->GetCurrentAction();
            if (action && action->IsA(Ai::CLASS_PATHROWIN)) thrown = static_cast<const Ai::PaPass*>(action);
        }
        ASSERT_NE(thrown, nullptr);
        Ai::Player* receiver = thrown->GetReceiver();
        ASSERT_NE(receiver, nullptr);
        EXPECT_NE(receiver, thrower);
        EXPECT_EQ(role->GetThrowReceiver(), receiver);
        if (thrown->IsAlongRun()) {
            ++intoSpace;
            // Along one of the eleven sample directions, as far from him as
            // he runs over the flight.
            const Vector3 at = receiver->GetPosition(), target = thrown->GetTarget();
            const float dx = target.x - at.x, dz = target.z - at.z;
            const float lead = std::sqrt(dx * dx + dz * dz);
            ASSERT_GT(lead, 0.0f);
            const Vector3 from = thrower->GetPosition();
            const float tx = target.x - from.x, tz = target.z - from.z;
            const Ai::ThrowIntoSpaceTuning& tuning = Ai::GetThrowIntoSpaceTuning();
            EXPECT_NEAR(lead, std::min(tuning.leadMost, tuning.runPace * Ai::ThrowInFlightTime(std::sqrt(tx * tx + tz * tz), false)),
                        0.1f);
            EXPECT_LT(lead, Ai::PrThrowInTaker::kSampleDistance);
            float best = -2.0f;
            for (int32_t k = 0; k < Ai::PrThrowInTaker::kSamples; ++k) {
                const Vector3 d = Ai::PrThrowInTaker::SampleDirection(k);
                best = std::max(best, (dx * d.x + dz * d.z) / lead);
            }
            EXPECT_NEAR(best, 1.0f, 1e-4f);
        }
        for (int i = 0; i < 60 && Game().GetStateId() == Ai::CLASS_GSTHROWIN; ++i) m_match->Run(1);
        ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSNORMALPLAY);
    }
    EXPECT_GT(intoSpace, 0);
}

// A human thrower's throw names the team-mate nearest its target as the
// receiver, who is handed the pad for the ball's flight and keeps it.
TEST_F(Restarts, AHumanThrowHandsTheReceiverThePad) {
    Ai::Controller pad(0);
    T(0).AddController(&pad);
    EnterDirectly(Ai::CLASS_GSTHROWIN, 0, 0.0f, 36.5f);
    auto* role = RoleOf<Ai::TrThrowIn>(0, Ai::CLASS_TRTHROWIN);
    ASSERT_NE(role, nullptr);
    Ai::Player* thrower = role->GetSetPieceTaker();
    ASSERT_NE(thrower, nullptr);
    for (int i = 0; i < 12 && thrower->GetCurrentRoleId() != Ai::CLASS_PRTHROWINTAKER; ++i) m_match->Run(1);
    ASSERT_EQ(thrower->GetCurrentRoleId(), Ai::CLASS_PRTHROWINTAKER);
    auto* taker = static_cast<Ai::PrThrowInTaker*>(thrower->GetCurrentRole());
    for (int i = 0; i < 12 && !taker->IsStarted(); ++i) m_match->Run(1);
    ASSERT_TRUE(taker->IsStarted());
    EXPECT_EQ(pad.GetPlayer(), thrower);
    EXPECT_EQ(role->GetThrowReceiver(), nullptr);
    ASSERT_EQ(taker->OnGroundPassThrow(nullptr), 1);
    const Ai::PlayerAction* action = thrower->GetCurrentAction();
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->IsA(Ai::CLASS_PATHROWIN));
    const Vector3 target = static_cast<const Ai::PaPass*>(action)->GetTarget();
    Ai::Player* receiver = role->GetThrowReceiver();
    ASSERT_NE(receiver, nullptr);
    for (int32_t i = 0; i < T(0).GetPlayerCount(); ++i) {
        Ai::Player& mate = P(0, i);
        if (&mate == thrower) continue;
        EXPECT_LE(GroundDistance(receiver->GetPosition(), target), GroundDistance(mate.GetPosition(), target))
            << "player " << i;
    }
    // Handed over while the throw is under way, and not taken back.
    int32_t held = 0, frames = 0;
    for (; frames < 40 && Game().GetStateId() == Ai::CLASS_GSTHROWIN; ++frames) {
        m_match->Run(1);
        if (pad.GetPlayer() == receiver) ++held;
    }
    EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSNORMALPLAY);
    EXPECT_EQ(pad.GetPlayer(), receiver);
    EXPECT_GE(held, frames - 1);
    T(0).RemoveController(&pad);
}

// ---- Every line, both teams ----

// The ball over each line off each team gives the right restart with its
// layout; it is taken within its waits and normal play follows.
TEST_F(Restarts, EveryLineGivesItsRestartAndPlayGoesOn) {
    struct Case {
        int32_t toucher;
        float x, z;
        int32_t restart;
        int32_t taking;
    };
    // Home (0) attacks +x.
    const Case cases[] = {
        {0, 10.0f, 36.5f, Ai::CLASS_GSTHROWIN, 1},   {1, -20.0f, -36.5f, Ai::CLASS_GSTHROWIN, 0},
        {1, 52.5f, 8.0f, Ai::CLASS_GSCORNER, 0},     {0, -52.5f, -8.0f, Ai::CLASS_GSCORNER, 1},
        {0, 52.5f, -8.0f, Ai::CLASS_GSGOALKICK, 1},  {1, -52.5f, 8.0f, Ai::CLASS_GSGOALKICK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "restart " << c.restart << " at " << c.x << " " << c.z);
        ASSERT_EQ(PutOut(c.toucher, c.x, c.z), c.restart);
        auto* state = static_cast<Ai::GsSetPiece*>(Game().GetCurrentState());
        EXPECT_EQ(state->GetTakingTeam(), &T(c.taking));
        auto* role = static_cast<Ai::TrSetPiece*>(T(c.taking).GetFrontRole());
        ASSERT_TRUE(role->IsA(Ai::CLASS_TRSETPIECE));
        Ai::Player* taker = role->GetSetPieceTaker();
        ASSERT_NE(taker, nullptr);
        const float spotZ = state->GetRestartPoint().z;
        EXPECT_EQ(spotZ < 0.0f, c.z < 0.0f);
        int32_t frames = 0;
        while (Game().GetStateId() == c.restart && frames < 120) {
            m_match->Run(1);
            ++frames;
        }
        EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSNORMALPLAY);
        // Taken by its taker within the waits, not the set pieces' timer.
        EXPECT_LT(frames * kFrame, 6.0f);
        EXPECT_GT(frames * kFrame, 1.5f);
        EXPECT_EQ(Game().GetBall().GetLastPlayedBy(), taker);
    }
}

// The zone documents give the corner and goal-kick tables.
TEST_F(Restarts, ZoneTablesAreRead) {
    Ai::Interface::LoadZoneFiles();
    EXPECT_GE(Ai::ZoneReaders::GetTable(Ai::ZoneReaders::kCorners).count, 3);
    EXPECT_GE(Ai::ZoneReaders::GetTable(Ai::ZoneReaders::kGoalKicks).count, 2);
    const Ai::TakerZone& zone = Ai::ZoneReaders::GetTable(Ai::ZoneReaders::kCorners).zones[0];
    EXPECT_GT(zone.topX, zone.bottomX);
}

// The corner's and the goal kick's takers share their run-up role: each
// stays only under his own restart and offers its own zone table.
TEST_F(Restarts, RunUpTakersKeepTheirOwnRestartAndZones) {
    Ai::Interface::LoadZoneFiles();
    struct Case {
        int32_t takerClass, ownRole, otherRole, zoneKind;
    };
    for (const Case c : {Case{Ai::CLASS_PRCORNERTAKER, Ai::CLASS_TRCORNER, Ai::CLASS_TRGOALKICK, Ai::ZoneReaders::kCorners},
                         Case{Ai::CLASS_PRGOALKICKTAKER, Ai::CLASS_TRGOALKICK, Ai::CLASS_TRCORNER,
                              Ai::ZoneReaders::kGoalKicks}}) {
        std::unique_ptr<Ai::PrRunUpTaker> taker(
            static_cast<Ai::PrRunUpTaker*>(Ai::CreateById(c.takerClass, &P(0, 9))));
        std::unique_ptr<Ai::TrSetPiece> own(Ai::TrSetPiece::Make(&T(0), c.ownRole));
        std::unique_ptr<Ai::TrSetPiece> other(Ai::TrSetPiece::Make(&T(0), c.otherRole));
        EXPECT_EQ(taker->OnTeamRoleChange(own.get()), 1) << c.takerClass;
        EXPECT_EQ(taker->OnTeamRoleChange(other.get()), 0) << c.takerClass;
        Ai::IconTargetSelector offered(taker.get()), expected(taker.get());
        taker->AddZones(offered);
        const Ai::TakerZoneTable& table = Ai::ZoneReaders::GetTable(c.zoneKind);
        expected.AddZones(table.zones, table.count);
        ASSERT_EQ(offered.GetCandidates().size(), expected.GetCandidates().size()) << c.takerClass;
        for (size_t i = 0; i < offered.GetCandidates().size(); ++i) {
            EXPECT_EQ(offered.GetCandidates()[i].lowX, expected.GetCandidates()[i].lowX) << c.takerClass;
            EXPECT_EQ(offered.GetCandidates()[i].highZ, expected.GetCandidates()[i].highZ) << c.takerClass;
        }
    }
}

}  // namespace restarts_test
