#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/Corner.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/SetPieceRoles.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/MotionDatabase.h"
#include "data/MatchData.h"
#include "manage/match/MatchAdmin.h"
#include "tests/anim/SampleDiscAnimations.h"
#include "tests/anim/SkeletonFixture.h"
#include "ai/setpieces/RestartGeometry.h"
#include "tests/common/MatchHarness.h"
#include "tests/common/SampleDisc.h"

namespace set_piece_routes_test {

using test::MatchHarness;

constexpr float kFrame = 0.1f;

using Ai::Restart::GroundDistance;

// The sample disc's locomotion, for players who walk.
using Animations = test::SampleDiscAnimations;

// A harness match with no state of its own and no officials; each test
// enters its restart directly.
class SetPieceRoutes : public testing::Test {
protected:
    virtual bool Animated() const { return false; }
    void SetUp() override {
        // The animations must be there before the teams make their players.
        if (Animated()) m_animations = std::make_unique<Animations>();
        m_savedLastSwitch = gMatchData.lastSwitch;
        gMatchData.lastSwitch = 0;
        m_match = std::make_unique<MatchHarness>(kFrame);
        m_match->StartMatchWithoutState();
        Ai::Random::FloatGenerator().Seed(7);
        Ai::Random::IntGenerator().Seed(7);
    }
    void TearDown() override {
        m_match.reset();
        m_animations.reset();
        gMatchData.lastSwitch = m_savedLastSwitch;
    }

    Ai::Game& Game() { return m_match->GameRef(); }
    Ai::Team& T(int32_t side) { return *Game().GetTeam(side); }
    Ai::GsSetPiece* Enter(int32_t id, int32_t side, float x, float z) {
        Game().GetBall().PlaceAt(Vector3(x, 0.108f, z, 1.0f));
        auto* state = static_cast<Ai::GsSetPiece*>(Ai::CreateById(id, &Game()));
        state->SetKeepBallPosition(true);
        state->SetTakingTeam(&T(side));
        // The play file is read ahead, as behind the dead ball that comes
        // before a restart in a match.
        for (int32_t i = 0; i < 600 && !state->IsSetPieceDataLoaded(); ++i) state->LoadSetPieceData();
        state->Activate();
        m_match->Run(2);
        return state;
    }
    // The ball out of play at (x, z), last touched by a player of the side:
    // the referee's restart after its dead ball.
    int32_t PutOut(int32_t toucherSide, float x, float z) {
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()))->Activate();
        m_match->Run(1);
        Ai::Ball& ball = Game().GetBall();
        ball.AddTouch(Ai::GetClassRecord(Ai::CLASS_PACONTROL), T(toucherSide).GetPlayer(7));
        ball.SetLastPlayedBy(T(toucherSide).GetPlayer(7));
        ball.GetPhysics().SetPosition(BallVec(x, 0.2f, z, 1.0f));
        Ai::RefereeDecision::Make(new Ai::OutOfPlayDecision);
        for (int i = 0; i < 400 && !Game().GetCurrentState()->IsA(Ai::CLASS_GSSETPIECE); ++i) m_match->Run(1);
        return Game().GetStateId();
    }
    Ai::TrSetPiece* RoleOf(int32_t side) {
        Ai::TeamRole* role = T(side).GetFrontRole();
        return role && role->IsA(Ai::CLASS_TRSETPIECE) ? static_cast<Ai::TrSetPiece*>(role) : nullptr;
    }
    static Ai::PrSetPieceInvolved* InvolvedRole(Ai::Player& player) {
        Ai::PlayerRole* role = player.GetCurrentRole();
        return role && role->IsA(Ai::CLASS_PRSETPEICEINVOLVED) ? static_cast<Ai::PrSetPieceInvolved*>(role) : nullptr;
    }

    std::unique_ptr<Animations> m_animations;
    std::unique_ptr<MatchHarness> m_match;
    int32_t m_savedLastSwitch = 1;
};

class WalkingSetPieceRoutes : public SetPieceRoutes {
protected:
    bool Animated() const override { return true; }
};

// Every involved player of the corner's play file holds his spot's class;
// players off the file's spots hold none of the involved roles.
TEST_F(SetPieceRoutes, TheSpotsClassReachesTheInvolvedRole) {
    Enter(Ai::CLASS_GSCORNER, 0, 53.5f, 30.0f);
    Ai::TrSetPiece* role = RoleOf(0);
    ASSERT_NE(role, nullptr);
    int32_t involved = 0;
    for (int32_t i = 0; i < T(0).GetPlayerCount(); ++i) {
        Ai::Player& player = *T(0).GetPlayer(i);
        const Ai::SpotRecord& record = role->GetSpotRecord(player.GetIndex());
        Ai::PrSetPieceInvolved* walker = InvolvedRole(player);
        if (!walker) continue;
        ++involved;
        EXPECT_EQ(walker->GetSpotClass(), Ai::TrSetPiece::SpotKindClass(record.kind)) << "player " << i;
        EXPECT_NE(walker->GetSpotClass(), -1) << "player " << i << " kind " << record.kind;
        EXPECT_FALSE(walker->HasNewTarget());
        EXPECT_LT(GroundDistance(walker->GetSpotTarget(), record.position), 1e-3f) << "player " << i;
    }
    EXPECT_GT(involved, 0);
}

// Once the kick is taken an involved player walks his route point by point:
// each new point is his role's new target (the flag is set, then taken up),
// he sets off for it and is within 1 m before the next comes; having stood
// at the end for more than a second he goes back to the route's first point.
TEST_F(WalkingSetPieceRoutes, ARouteIsWalkedInOrderAndBackToItsFirstPoint) {
    Enter(Ai::CLASS_GSCORNER, 0, 53.5f, 30.0f);
    auto* role = static_cast<Ai::TrCorner*>(RoleOf(0));
    ASSERT_TRUE(role && role->IsA(Ai::CLASS_TRCORNER));
    // A walker on a kind that walks (not a post's man).
    Ai::Player* walker = nullptr;
    for (int32_t i = 0; i < T(0).GetPlayerCount() && !walker; ++i) {
        Ai::Player& player = *T(0).GetPlayer(i);
        const int32_t kind = role->GetSpotRecord(player.GetIndex()).kind;
        if (InvolvedRole(player) && kind != 1 && kind != 2) walker = &player;
    }
    ASSERT_NE(walker, nullptr);
    Ai::SpotRecord& record = role->GetSpotRecord(walker->GetIndex());
    const Vector3 start = record.position;
    const Vector3 route[3] = {Vector3(start.x - 4.0f, 0.0f, start.z, 1.0f),
                              Vector3(start.x - 4.0f, 0.0f, start.z - 4.0f, 1.0f),
                              Vector3(start.x, 0.0f, start.z - 4.0f, 1.0f)};
    delete[] record.route;
    record.route = new Vector3[3]{route[0], route[1], route[2]};
    record.routeLength = 3;
    record.routeIndex = -1;
    walker->SetPosition(start);
    role->SetPhase(2);

    struct Step {
        Vector3 target;
        int32_t mode;
        float distanceBefore;  // from the previous target when it came
    };
    std::vector<Step> steps;
    Vector3 last = record.position;
    float stoodSince = -1.0f;
    int32_t takenUp = -1;  // frames since the last new point, -1 once taken up
    for (int32_t frame = 0; frame < 120 && (steps.size() < 4 || takenUp >= 0); ++frame) {
        m_match->Run(1);
        Ai::PrSetPieceInvolved* involved = InvolvedRole(*walker);
        ASSERT_NE(involved, nullptr) << "frame " << frame;
        if (walker->GetSpeed() < Ai::TrSetPiece::kStillSpeed) {
            if (stoodSince < 0.0f) stoodSince = Ai::GetAiTime();
        } else {
            stoodSince = -1.0f;
        }
        if (GroundDistance(record.position, last) > 1e-4f) {
            steps.push_back({record.position, involved->GetMode(), GroundDistance(walker->GetPosition(), last)});
            if (steps.size() == 4) {
                EXPECT_GT(Ai::GetAiTime() - stoodSince, Ai::TrSetPiece::kRouteEndWait - kFrame);
            }
            last = record.position;
            takenUp = 0;
        }
        if (takenUp < 0) continue;
        // The role takes the new point up on its next update (a player
        // updated at half rate may wait a frame) and sets off for it.
        if (involved->HasNewTarget()) {
            EXPECT_LT(++takenUp, 2) << "frame " << frame;
            continue;
        }
        EXPECT_LT(GroundDistance(involved->GetSpotTarget(), record.position), 1e-3f) << "frame " << frame;
        EXPECT_LT(GroundDistance(walker->GetTargetPosition(), record.position), 1.0f) << "frame " << frame;
        takenUp = -1;
    }
    ASSERT_EQ(steps.size(), 4u);
    const Vector3 want[4] = {route[0], route[1], route[2], route[0]};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        EXPECT_LT(GroundDistance(steps[i].target, want[i]), 1e-4f);
        EXPECT_EQ(steps[i].mode, i == 3 ? Ai::PrSetPieceInvolved::kBackToFirst : Ai::PrSetPieceInvolved::kWalkingRoute);
        // He reached each point before the next came.
        if (i > 0) {
            EXPECT_LT(steps[i].distanceBefore, 1.0f);
        }
    }
    // Back at the first point he stays there.
    EXPECT_EQ(record.routeIndex, 3);
    for (int32_t frame = 0; frame < 40; ++frame) m_match->Run(1);
    EXPECT_LT(GroundDistance(record.position, route[0]), 1e-4f);
}

// The defending team's walkers and the posts' men keep their places; the
// route waits for the kick.
TEST_F(SetPieceRoutes, NoRouteBeforeTheKickNorForThePostsMen) {
    Enter(Ai::CLASS_GSCORNER, 0, 53.5f, 30.0f);
    Ai::TrSetPiece* role = RoleOf(0);
    ASSERT_NE(role, nullptr);
    std::vector<Ai::Player*> walkers;
    for (int32_t i = 0; i < T(0).GetPlayerCount(); ++i) {
        Ai::Player& player = *T(0).GetPlayer(i);
        Ai::SpotRecord& record = role->GetSpotRecord(player.GetIndex());
        if (!InvolvedRole(player)) continue;
        delete[] record.route;
        record.route = new Vector3[1]{Vector3(record.position.x - 3.0f, 0.0f, record.position.z, 1.0f)};
        record.routeLength = 1;
        record.routeIndex = -1;
        walkers.push_back(&player);
    }
    ASSERT_FALSE(walkers.empty());
    m_match->Run(10);  // still phase 0 or 1: nobody sets off
    for (Ai::Player* player : walkers) EXPECT_EQ(role->GetSpotRecord(player->GetIndex()).routeIndex, -1);
    role->SetPhase(2);
    m_match->Run(5);
    for (Ai::Player* player : walkers) {
        const Ai::SpotRecord& record = role->GetSpotRecord(player->GetIndex());
        const bool post = record.kind == 1 || record.kind == 2;
        EXPECT_EQ(record.routeIndex, post ? -1 : 1) << "kind " << record.kind;
    }
}

// Every restart marks the players: the taker 2 with the taker byte, the
// other players of the taking team 0 and all of the defending team 1. The
// ball's holder when the ball is touched is nobody's taker any more.
TEST_F(SetPieceRoutes, EveryRestartMarksTheTakerAndBothTeams) {
    gMatchAdmin.m_shootoutGoals[0] = gMatchAdmin.m_shootoutGoals[1] = 0;
    gMatchAdmin.m_shootoutFirstSide = 0;
    gMatchAdmin.m_kickingSide = 1;
    gMatchAdmin.m_shootoutRound = -1;
    struct Case {
        int32_t id, side;
        float x, z;
    };
    const Case cases[] = {
        {Ai::CLASS_GSCORNER, 0, 53.5f, 30.0f},
        {Ai::CLASS_GSCORNER, 1, 53.5f, -30.0f},
        {Ai::CLASS_GSFREEKICK, 1, 10.0f, 5.0f},
        {Ai::CLASS_GSTHROWIN, 0, 20.0f, 36.0f},
        {Ai::CLASS_GSKICKOFF, 0, 0.0f, 0.0f},
        {Ai::CLASS_GSPENALTYSHOOTOUT, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "restart " << c.id << " for side " << c.side);
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t i = 0; i < T(side).GetPlayerCount(); ++i) T(side).GetPlayer(i)->SetSetPieceMarks(7, true);
        Ai::GsSetPiece* state = Enter(c.id, c.side, c.x, c.z);
        const Ai::Team* taking = state->GetTakingTeam();
        ASSERT_NE(taking, nullptr);
        const Ai::TrSetPiece* role = RoleOf(taking->GetIndex());
        ASSERT_NE(role, nullptr);
        const Ai::Player* taker = role->GetSetPieceTaker();
        ASSERT_NE(taker, nullptr);
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t i = 0; i < T(side).GetPlayerCount(); ++i) {
                const Ai::Player& player = *T(side).GetPlayer(i);
                const int32_t want = &player == taker ? 2 : &T(side) == taking ? 0 : 1;
                EXPECT_EQ(player.GetSetPieceMark(), want) << "side " << side << " player " << i;
                EXPECT_EQ(player.IsSetPieceTaker(), &player == taker) << "side " << side << " player " << i;
            }
    }
}

// A human side's taker is given the side's set-piece controllers in turn,
// the first one first, whoever held which before; the other controller
// drives somebody else.
TEST_F(SetPieceRoutes, AHumanTakerGetsTheSidesSetPieceControllers) {
    Ai::Controller first(0), second(1);
    T(0).AddController(&first);
    T(0).AddController(&second);
    Ai::Controller* const want[3] = {&first, &second, &first};
    for (int32_t turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(testing::Message() << "turn " << turn);
        // The ball goes out over the away side's goal line off an away player.
        ASSERT_EQ(PutOut(1, 53.5f, turn % 2 ? 5.0f : -5.0f), Ai::CLASS_GSCORNER);
        m_match->Run(3);
        const Ai::TrSetPiece* role = RoleOf(0);
        ASSERT_NE(role, nullptr);
        Ai::Player* taker = role->GetSetPieceTaker();
        ASSERT_NE(taker, nullptr);
        EXPECT_EQ(taker->GetController(), want[turn]);
        EXPECT_EQ(want[turn]->GetPlayer(), taker);
        Ai::Controller* other = want[turn] == &first ? &second : &first;
        EXPECT_NE(other->GetPlayer(), nullptr);
        EXPECT_NE(other->GetPlayer(), taker);
    }
    T(0).RemoveController(&second);
    T(0).RemoveController(&first);
}

// A goal kick whose taker, a human's, waits (12 s at most): the other
// players hold the set-piece player role on their places.
class WaitingGoalKick : public WalkingSetPieceRoutes {
protected:
    void SetUp() override {
        WalkingSetPieceRoutes::SetUp();
        T(0).AddController(&m_pad);
        Enter(Ai::CLASS_GSGOALKICK, 0, -47.0f, -9.0f);
        m_match->Run(3);
    }
    void TearDown() override {
        T(0).RemoveController(&m_pad);
        WalkingSetPieceRoutes::TearDown();
    }
    // A waiting player of the defending side with his place, the ball, and
    // the ground directions from his place to the ball and across that.
    struct Waiting {
        Ai::Player* player;
        Ai::PrSetPiece* role;
        Vector3 place, toBall, across;
        BallVec ball;
    };
    Waiting WaitingDefender(int32_t index) {
        Waiting w{T(1).GetPlayer(index), nullptr, {}, {}, {}, Game().GetBall().GetPhysics().GetPosition()};
        w.role = WaitingRole(*w.player);
        if (w.role == nullptr) return w;
        w.place = w.role->GetTargetPosition();
        w.toBall = Vector3(w.ball.x - w.place.x, 0.0f, w.ball.z - w.place.z, 0.0f).Normalised();
        w.across = Vector3(-w.toBall.z, 0.0f, w.toBall.x, 0.0f);
        return w;
    }
    static Ai::PrSetPiece* WaitingRole(Ai::Player& player) {
        Ai::PlayerRole* role = player.GetCurrentRole();
        return role && role->GetClassRecord().GetId() == Ai::CLASS_PRGOALKICK ? static_cast<Ai::PrSetPiece*>(role)
                                                                               : nullptr;
    }
    Ai::Controller m_pad{0};
};

// Moved 5 m off his place, across the line to the ball or straight back
// from it, a set-piece player walks back to it and turns to the ball there.
TEST_F(WaitingGoalKick, APlayerMovedOffHisPlaceWalksBack) {
    const Waiting w = WaitingDefender(6);
    ASSERT_NE(w.role, nullptr);
    Ai::Player& player = *w.player;
    Ai::PrSetPiece* role = w.role;
    const Vector3 &place = w.place, &toBall = w.toBall, &across = w.across;
    const BallVec b = w.ball;
    for (const Vector3& off : {across * 5.0f, toBall * -5.0f}) {
        SCOPED_TRACE(testing::Message() << "moved by " << off.x << ", " << off.z);
        player.PlaceWithMotion(place + off, toBall, Ai::PrSetPiece::kStandMotion);
        float nearest = 1e9f;
        for (int32_t frame = 0; frame < 40 && nearest >= 1.0f; ++frame) {
            m_match->Run(1);
            ASSERT_EQ(WaitingRole(player), role);
            nearest = std::fmin(nearest, GroundDistance(player.GetPosition(), place));
        }
        EXPECT_LT(nearest, 1.0f);
        m_match->Run(10);
        Vector3 ball(b.x - player.GetPosition().x, 0.0f, b.z - player.GetPosition().z, 0.0f);
        ball = ball.Normalised();
        const Vector3 facing = player.GetOrientation();
        EXPECT_GT(facing.x * ball.x + facing.z * ball.z, std::cos(0.5f));
    }
}

// Moved 5 m off his place, with his place beside him, behind him (he was
// moved towards the ball) or ahead of him, a set-piece player walks back
// facing the ball: once under way (his first 0.3 s turn him) the ball stays
// within 50 degrees of his facing until he is back within a metre of his
// place, which he reaches.
TEST_F(WaitingGoalKick, APlayerWalksBackToHisPlaceFacingTheBall) {
    const Waiting w = WaitingDefender(6);
    ASSERT_NE(w.role, nullptr);
    Ai::Player& player = *w.player;
    Ai::PrSetPiece* role = w.role;
    const Vector3 &place = w.place, &toBall = w.toBall, &across = w.across;
    const BallVec b = w.ball;
    for (const Vector3& off : {across * 5.0f, across * -5.0f, toBall * 5.0f, toBall * -5.0f}) {
        SCOPED_TRACE(testing::Message() << "moved by " << off.x << ", " << off.z);
        player.PlaceWithMotion(place + off, toBall, Ai::PrSetPiece::kStandMotion);
        float nearest = 1e9f, worst = 0.0f;
        int32_t moving = 0;
        for (int32_t frame = 0; frame < 40 && nearest >= 1.0f; ++frame) {
            m_match->Run(1);
            ASSERT_EQ(WaitingRole(player), role);
            nearest = std::fmin(nearest, GroundDistance(player.GetPosition(), place));
            if (player.GetSpeed() < Ai::TrSetPiece::kStillSpeed || ++moving <= 3 || nearest < 1.0f) continue;
            Vector3 ball(b.x - player.GetPosition().x, 0.0f, b.z - player.GetPosition().z, 0.0f);
            ball = ball.Normalised();
            const Vector3 facing = player.GetOrientation();
            worst = std::fmax(worst, std::acos(std::fmin(1.0f, facing.x * ball.x + facing.z * ball.z)));
        }
        EXPECT_LT(nearest, 1.0f);
        EXPECT_GT(moving, 3);
        EXPECT_LT(worst, 50.0f * 3.14159265f / 180.0f) << worst * 180.0f / 3.14159265f << " degrees";
        m_match->Run(10);
    }
}

// Waiting on their places the players shuffle about: each now and then
// steps to another point within 2 m of his place in x and z (a metre more
// for his arrival), and some do so within the wait.
TEST_F(WaitingGoalKick, ThePlayersShuffleWithinTwoMetresOfTheirPlaces) {
    struct Watched {
        Ai::Player* player;
        Vector3 place;
        float farthest = 0.0f;  // in x or z
        bool shuffled = false;
    };
    std::vector<Watched> watched;
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t i = 0; i < T(side).GetPlayerCount(); ++i)
            if (Ai::PrSetPiece* role = WaitingRole(*T(side).GetPlayer(i))) {
                Vector3 place = role->GetTargetPosition();
                RoleOf(side)->KeepOnPitch(place, true);
                watched.push_back({T(side).GetPlayer(i), place});
            }
    ASSERT_GT(watched.size(), 10u);
    const float limit = Ai::PrSetPiece::kShuffleRange + 1.0f;
    for (int32_t frame = 0; frame < 100; ++frame) {
        m_match->Run(1);
        for (Watched& w : watched) {
            ASSERT_NE(WaitingRole(*w.player), nullptr) << "frame " << frame;
            const Vector3 at = w.player->GetPosition();
            w.farthest = std::fmax(w.farthest, std::fmax(std::fabs(at.x - w.place.x), std::fabs(at.z - w.place.z)));
            if (GroundDistance(w.player->GetTargetPosition(), w.place) > 0.5f) w.shuffled = true;
        }
    }
    int32_t shuffled = 0;
    for (const Watched& w : watched) {
        EXPECT_LT(w.farthest, limit) << "player " << w.player->GetPlayerId();
        shuffled += w.shuffled ? 1 : 0;
    }
    EXPECT_GT(shuffled, 0);
}

}  // namespace set_piece_routes_test


