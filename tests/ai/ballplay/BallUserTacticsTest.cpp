// The ball user's picture: the pass geometry solver on its own, then the
// position memory, the interval list, the turns and the computer's decisions
// inside a match of the sample disc, on the scenes in tests/ai/scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/IntervalList.h"
#include "ai/ballplay/PassRegionSolver.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "tests/common/BallPlayScene.h"
#include "tests/common/MatchHarness.h"
#include "tests/common/TestPaths.h"

namespace {

using Disc = Ai::PassRegionSolver::Disc;

constexpr float kDeg = 0.017453292f;
const Vector3 kOrigin(0.0f, 0.0f, 0.0f, 1.0f);

Disc MakeDisc(float x, float z, float r) { return Disc{Vector3(x, 0.0f, z, 1.0f), r}; }

float Ground(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// ---- The pass geometry solver ---------------------------------------------------

struct SolveCase {
    const char* name;
    Disc target;
    float a0, a1, r0, r1;
    int32_t solved;
    float radius;  // expected best radius (when solved), -1: only bounds checked
};

TEST(PassRegionSolver, ClassificationsAndConstructionsByTheTable) {
    const SolveCase cases[] = {
        {"inside the sector", MakeDisc(15, 0, 2), -30 * kDeg + Ai::kTwoPi, 30 * kDeg, 5, 27, 1, 2.0f},
        {"beyond the outer circle", MakeDisc(40, 0, 2), 0, 60 * kDeg, 5, 27, 0, 0},
        {"within the inner circle", MakeDisc(1, 1, 1), 0, 90 * kDeg, 5, 27, 0, 0},
        {"behind ray 0", MakeDisc(10, -5, 2), 0, 90 * kDeg, 5, 27, 0, 0},
        {"behind ray 1", MakeDisc(-5, 10, 2), 0, 90 * kDeg, 5, 27, 0, 0},
        // Straddling both circles with the full circle: the annulus itself.
        {"full circle, the annulus", MakeDisc(16, 0, 30), 0, Ai::kTwoPi, 5, 27, 1, 11.0f},
        // Cut by ray 0 only: the half-disc's largest circle.
        {"cut by ray 0", MakeDisc(15, 1, 3), 0, 90 * kDeg, 5, 27, 1, 2.0f},
    };
    for (const SolveCase& c : cases) {
        Ai::PassRegionSolver solver;
        solver.Init(&c.target, kOrigin, c.a0, c.a1, c.r0, c.r1, c.target.centre);
        const int32_t solved = solver.Solve();
        EXPECT_EQ(solved, c.solved) << c.name;
        if (!solved) continue;
        const Disc& best = solver.GetBest();
        EXPECT_TRUE(std::isfinite(best.centre.x) && std::isfinite(best.centre.z)) << c.name;
        if (c.radius > 0.0f) {
            EXPECT_NEAR(best.radius, c.radius, 1e-4f) << c.name;
        }
        // Every answer lies inside the annulus.
        EXPECT_GE(Ground(best.centre, kOrigin) - best.radius, c.r0 - 1e-3f) << c.name;
        EXPECT_LE(Ground(best.centre, kOrigin) + best.radius, c.r1 + 1e-3f) << c.name;
    }
}

TEST(PassRegionSolver, OuterCircleInsideTheTargetGivesAtMostItsShrunkSelf) {
    // A target disc that swallows the whole outer circle.
    const Disc target = MakeDisc(3.0f, 0.0f, 100.0f);
    for (float r0 : {0.0f, 2.0f}) {
        Ai::PassRegionSolver solver;
        solver.Init(&target, kOrigin, 0.0f, Ai::kTwoPi, r0, 10.0f, target.centre);
        ASSERT_EQ(solver.Solve(), 1);
        EXPECT_LE(solver.GetBest().radius, 0.99f * 10.0f + 1e-4f);
        EXPECT_GT(solver.GetBest().radius, 0.0f);
    }
}

TEST(PassRegionSolver, RadiiWithinTheToleranceTieAndTheNearerCentreWins) {
    const Disc target = MakeDisc(10.0f, 0.0f, 5.0f);
    Ai::PassRegionSolver solver;
    solver.Init(&target, kOrigin, 0.0f, 1.0f, 5.0f, 27.0f, target.centre);
    solver.Offer(Vector3(13.0f, 0.0f, 0.0f, 1.0f), 2.0f);
    solver.Offer(Vector3(11.0f, 0.0f, 0.0f, 1.0f), 2.000005f);
    EXPECT_FLOAT_EQ(solver.GetBest().centre.x, 11.0f);
    // The farther one does not displace it, however it ties.
    solver.Offer(Vector3(14.0f, 0.0f, 0.0f, 1.0f), 2.0f);
    EXPECT_FLOAT_EQ(solver.GetBest().centre.x, 11.0f);
    // A clearly larger one does; nothing of no radius ever does.
    solver.Offer(Vector3(14.0f, 0.0f, 0.0f, 1.0f), 2.1f);
    EXPECT_FLOAT_EQ(solver.GetBest().centre.x, 14.0f);
    solver.Offer(Vector3(10.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(solver.GetBest().centre.x, 14.0f);
}

TEST(PassRegionSolver, DegenerateSectorsGiveNoNaN) {
    // Half-angle 90 degrees (a half-plane), opposite rays, a hair-thin wedge
    // and a reflex sector: always a finite answer or none.
    const float arcs[][2] = {{0.0f, Ai::kPi}, {Ai::kPi * 0.5f, Ai::kPi * 1.5f}, {0.0f, 1e-4f}, {0.5f, 0.5f + 5.0f}};
    const Disc targets[] = {MakeDisc(-3.0f, 12.0f, 6.0f), MakeDisc(12.0f, 0.5f, 4.0f), MakeDisc(0.0f, -20.0f, 9.0f)};
    for (const auto& arc : arcs)
        for (const Disc& target : targets) {
            Ai::PassRegionSolver solver;
            solver.Init(&target, kOrigin, arc[0], Ai::WrapAngleAdd(arc[1], 0.0f), 5.0f, 27.0f,
                        Vector3(-1e-3f, 0.0f, 0.0f, 1.0f));
            if (solver.Solve()) {
                EXPECT_TRUE(std::isfinite(solver.GetBest().radius));
                EXPECT_GT(solver.GetBest().radius, 0.0f);
                EXPECT_LE(Ground(solver.GetBest().centre, target.centre) + solver.GetBest().radius,
                          target.radius + 1e-3f);
            }
        }
}

TEST(PassRegionSolver, ReflexSectorFindsTheDiscOnEitherSide) {
    // The sector from 30 to 360 degrees holds everything but the first 30.
    const Disc below = MakeDisc(12.0f, -5.0f, 3.0f);
    Ai::PassRegionSolver solver;
    solver.Init(&below, kOrigin, 30 * kDeg, Ai::kTwoPi - 1e-6f, 5.0f, 27.0f, below.centre);
    ASSERT_EQ(solver.Solve(), 1);
    EXPECT_NEAR(solver.GetBest().radius, 3.0f, 1e-4f);
}

// ---- The interval list's pure parts ---------------------------------------------

TEST(IntervalList, SidewaysReachOfAStandingOpponent) {
    // Standing still, 8 m/s top speed, +-4 m/s^2, the ball 0.5 s away: 0.5 m
    // each way plus the 1 m margin.
    float plus = 0.0f, minus = 0.0f;
    Ai::IntervalList::SidewaysReach(0.0f, 8.0f, 4.0f, -4.0f, 10.0f / 20.0f, plus, minus);
    EXPECT_NEAR(plus, 1.5f, 1e-5f);
    EXPECT_NEAR(minus, -1.5f, 1e-5f);
    // Running sideways at his top speed: no acceleration left that way.
    Ai::IntervalList::SidewaysReach(20.0f, 8.0f, 4.0f, -4.0f, 0.5f, plus, minus);
    EXPECT_NEAR(plus, 8.0f * 0.5f + 1.0f, 1e-5f);
}

// ---- In a match -----------------------------------------------------------------

class TacticsInMatch : public testing::Test {
protected:
    void SetUp() override {
        m_match.StartMatchWithoutState();
        m_game = &m_match.GameRef();
    }
    void TearDown() override {
        for (Ai::Player* player : m_acquired) player->ReleaseBallUserContext();
    }

    void LoadScene(const char* name) {
        ASSERT_TRUE(m_scene.Load((test::SourceDir() + "/tests/ai/scenes/" + name).c_str())) << m_scene.error;
        m_scene.Apply(*m_game);
    }
    Ai::Player* Player(int side, int index) { return m_game->GetTeam(side)->GetPlayer(index); }
    void Place(int side, int index, float x, float z) {
        Player(side, index)->SetPosition(Vector3(x, 0.0f, z, 1.0f));
    }
    Ai::BallUserTactics* Acquire(Ai::Player* player) {
        m_acquired.push_back(player);
        return static_cast<Ai::BallUserTactics*>(player->AcquireBallUserContext());
    }
    // The view, the scene's movements, then the decision tree.
    Ai::CpuBallUserTactics* Decide(Ai::Player* user) {
        auto* tactics = static_cast<Ai::CpuBallUserTactics*>(user->GetBallUserContext());
        if (!tactics) tactics = static_cast<Ai::CpuBallUserTactics*>(Acquire(user));
        tactics->EvaluateShared();
        m_scene.ObserveVelocities(*tactics);
        tactics->Decide();
        return tactics;
    }
    void StepClock(int frames) {
        for (int i = 0; i < frames; ++i) Ai::Clock::m_pInstance->Update(*m_game);
    }

    test::MatchHarness m_match;
    Ai::Game* m_game = nullptr;
    test::BallPlayScene m_scene;
    std::vector<Ai::Player*> m_acquired;
};

TEST_F(TacticsInMatch, ContextIsTheTacticsAndGoesWithItsLastReference) {
    Ai::Player* player = Player(0, 9);
    Ai::BallUserTactics* tactics = Acquire(player);
    ASSERT_NE(tactics, nullptr);
    EXPECT_TRUE(tactics->IsCpu());
    EXPECT_EQ(player->AcquireBallUserContext(), tactics);
    EXPECT_EQ(tactics->GetReferenceCount(), 2);
    EXPECT_EQ(Ai::BallUserTactics::GetInstanceCount(), 1);
    player->ReleaseBallUserContext();
    EXPECT_EQ(player->GetBallUserContext(), tactics);
    // The side's control changes: the remade context keeps the picture and
    // every holder's reference.
    tactics->GetMemory().Observe(3, 1, Vector3(5.0f, 0.0f, 5.0f, 1.0f), Vector3(), 7.0f, 0.7f);
    player->OnSideControlChanged(true, false);
    auto* remade = static_cast<Ai::BallUserTactics*>(player->GetBallUserContext());
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(remade->GetReferenceCount(), 1);
    EXPECT_EQ(remade->GetMemory().GetRecord(1, 3).valid, 1);
    EXPECT_EQ(remade->GetMemory().GetOwner(), remade);
    EXPECT_EQ(Ai::BallUserTactics::GetInstanceCount(), 1);
    EXPECT_EQ(remade->GetListIndex(), 0);
    m_acquired.clear();
    player->ReleaseBallUserContext();
    EXPECT_EQ(player->GetBallUserContext(), nullptr);
    EXPECT_EQ(Ai::BallUserTactics::GetInstanceCount(), 0);
    EXPECT_FALSE(Ai::BallUserTactics::HasTurnClock());
}

TEST_F(TacticsInMatch, BasicAreasAreReadFromTheSampleDisc) {
    EXPECT_EQ(Ai::BallUserTactics::GetAreaOptionCount(Ai::BallUserTactics::kWD), 3);
    EXPECT_EQ(Ai::BallUserTactics::GetAreaOptionCount(Ai::BallUserTactics::kGO), 1);
    // A pass names its area, a shot always aims at the goal, the others stay.
    const auto* pass = Ai::BallUserTactics::GetAreaOption(Ai::BallUserTactics::kWD, 0);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->type, Ai::BallUserTactics::kPass);
    EXPECT_EQ(pass->area, Ai::BallUserTactics::kWM);
    EXPECT_FLOAT_EQ(pass->rating, 0.6f);
    const auto* shot = Ai::BallUserTactics::GetAreaOption(Ai::BallUserTactics::kCA, 0);
    EXPECT_EQ(shot->type, Ai::BallUserTactics::kShoot);
    EXPECT_EQ(shot->area, Ai::BallUserTactics::kGO);
    const auto* keep = Ai::BallUserTactics::GetAreaOption(Ai::BallUserTactics::kWD, 2);
    EXPECT_EQ(keep->type, Ai::BallUserTactics::kKeepBall);
    EXPECT_EQ(keep->area, Ai::BallUserTactics::kWD);
    EXPECT_EQ(Ai::BallUserTactics::AreaIndex("XX"), -1);
    // Start-up empties the lists, the turn list and its clock.
    Acquire(Player(0, 9));
    Ai::BallUserTactics::StaticInit();
    EXPECT_EQ(Ai::BallUserTactics::GetAreaOptionCount(Ai::BallUserTactics::kWD), 0);
    EXPECT_EQ(Ai::BallUserTactics::GetInstanceCount(), 0);
    EXPECT_FALSE(Ai::BallUserTactics::HasTurnClock());
}

TEST_F(TacticsInMatch, TurnsComeEveryTwoNFramesAndIdleObjectsDoNotMoveTheClock) {
    Ai::BallUserTactics* objects[3];
    for (int i = 0; i < 3; ++i) objects[i] = Acquire(Player(0, 6 + i));
    m_game->GetBall().Drop(true);
    // Three active objects, each updated every frame: 2 x 3 = 6 frames a turn.
    for (int frame = 0; frame < 60; ++frame) {
        StepClock(1);
        for (Ai::BallUserTactics* object : objects) object->Update();
    }
    for (Ai::BallUserTactics* object : objects) EXPECT_EQ(object->GetEvaluationCount(), 10);
    const int32_t ticks = Ai::BallUserTactics::GetTickCount();
    EXPECT_EQ(ticks, 30);
    for (Ai::BallUserTactics* object : objects) object->SetActive(false);
    for (int frame = 0; frame < 20; ++frame) {
        StepClock(1);
        for (Ai::BallUserTactics* object : objects) object->Update();
    }
    EXPECT_EQ(Ai::BallUserTactics::GetTickCount(), ticks);
    EXPECT_EQ(objects[0]->GetEvaluationCount(), 10);
}

TEST_F(TacticsInMatch, AThirteenthObjectTakesNoTurnAndGoesQuietly) {
    std::vector<std::unique_ptr<Ai::CpuBallUserTactics>> made;
    for (int i = 0; i < 13; ++i) made.emplace_back(new Ai::CpuBallUserTactics(Player(i % 2, i % 11)));
    EXPECT_EQ(Ai::BallUserTactics::GetInstanceCount(), 12);
    EXPECT_EQ(made[12]->GetListIndex(), -1);
    for (int frame = 0; frame < 60; ++frame) {
        StepClock(1);
        made[12]->Update();
    }
    EXPECT_EQ(made[12]->GetEvaluationCount(), 0);
    EXPECT_EQ(made[12]->GetDecision().m_classId, 0);
    // Removing from the middle moves the later ones down.
    Ai::BallUserTactics* fourth = made[4].get();
    made[3].reset();
    EXPECT_EQ(fourth->GetListIndex(), 3);
    made.clear();
    EXPECT_EQ(Ai::BallUserTactics::GetInstanceCount(), 0);
}

TEST_F(TacticsInMatch, ARemadeContextKeepsItsTurnInAFullList) {
    Ai::Player* player = Player(0, 9);
    Acquire(player);
    std::vector<std::unique_ptr<Ai::CpuBallUserTactics>> others;
    for (int i = 0; i < 11; ++i) others.emplace_back(new Ai::CpuBallUserTactics(Player(1, i)));
    ASSERT_EQ(Ai::BallUserTactics::GetInstanceCount(), 12);
    player->OnSideControlChanged(true, false);
    auto* remade = static_cast<Ai::BallUserTactics*>(player->GetBallUserContext());
    EXPECT_EQ(remade->GetListIndex(), 0);
    EXPECT_EQ(Ai::BallUserTactics::GetInstanceCount(), 12);
    others.clear();
    EXPECT_EQ(Ai::BallUserTactics::GetInstanceCount(), 1);
}

TEST_F(TacticsInMatch, TouchesCountForTheOwnerAndResetForOthers) {
    Ai::Player* owner = Player(0, 9);
    Ai::BallUserTactics* tactics = Acquire(owner);
    owner->SetPosition(Vector3(30.0f, 0.0f, 0.0f, 1.0f));
    tactics->OnBallTouched(owner);
    owner->SetPosition(Vector3(35.0f, 0.0f, 0.0f, 1.0f));
    tactics->OnBallTouched(owner);
    EXPECT_EQ(tactics->GetConsecutiveTouches(), 2);
    EXPECT_NEAR(tactics->GetTouchGoalDistance(0), owner->GetDistanceToGoal(), 1e-4f);
    EXPECT_NEAR(tactics->GetTouchGoalDistance(1), owner->GetDistanceToGoal() + 5.0f, 1e-3f);
    EXPECT_EQ(tactics->GetUpdatesSinceTouch(), 0);
    tactics->OnBallTouched(nullptr);
    EXPECT_EQ(tactics->GetConsecutiveTouches(), 2);
    tactics->OnBallTouched(Player(1, 4));
    EXPECT_EQ(tactics->GetConsecutiveTouches(), 0);
    // The first update after the owner's touch asks for reconsidering.
    tactics->ClearReconsider();
    tactics->SetSpecialMoveAsked(true);
    tactics->OnBallTouched(owner);
    tactics->Update();
    EXPECT_EQ(tactics->GetReconsider(), 1);
    EXPECT_EQ(tactics->GetSpecialMoveAsked(), 0);
}

TEST_F(TacticsInMatch, MemoryExtrapolatesAndStopsOpponentsAtTheGoalLine) {
    Place(0, 9, 0.0f, 0.0f);
    Ai::BallUserTactics* tactics = Acquire(Player(0, 9));
    Ai::PlayerPositionMemory& memory = tactics->GetMemory();
    memory.SetBallUse(kOrigin, 0.0f);
    EXPECT_NEAR(memory.GetGoalDistance(), 51.90185f, 1e-3f);

    // Never reported: missing.
    EXPECT_GE(memory.GetPerceivedPosition(7, 1, 0.0f).x, 9e20f);
    // A team-mate seen once: where he was while fresh, then drifting on.
    memory.Observe(4, 0, Vector3(-10.0f, 0.0f, 5.0f, 1.0f), Vector3(2.0f, 0.0f, 0.0f, 0.0f), 11.0f, 2.7f);
    EXPECT_FLOAT_EQ(memory.GetPerceivedPosition(4, 0, 0.0f).x, -10.0f);
    StepClock(30);
    const float age = memory.GetAge(memory.GetRecord(0, 4));
    EXPECT_NEAR(memory.GetPerceivedPosition(4, 0, 0.0f).x, -10.0f + 2.0f * age, 1e-4f);
    EXPECT_NEAR(memory.GetPerceivedPosition(4, 0, 1.0f).x, -10.0f + 2.0f * (1.0f + age), 1e-4f);
    // A team-mate runs across the line unhindered.
    memory.Observe(5, 0, Vector3(10.0f, 0.0f, 3.0f, 1.0f), Vector3(0.0f, 0.0f, -4.0f, 0.0f), 10.4f, 0.3f);
    EXPECT_NEAR(memory.GetPerceivedPosition(5, 0, 1.0f).z, -1.0f, 1e-4f);

    // An opponent within 15 m running across the line to goal stops on it.
    memory.Observe(5, 1, Vector3(10.0f, 0.0f, 3.0f, 1.0f), Vector3(0.0f, 0.0f, -4.0f, 0.0f), 10.4f, 0.3f);
    Vector3 p = memory.GetPerceivedPosition(5, 1, 1.0f);
    EXPECT_NEAR(p.x, 10.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    Vector3 position, velocity;
    memory.GetPerceivedState(position, velocity, 5, 1, 1.0f);
    EXPECT_NEAR(position.z, 0.0f, 1e-4f);
    EXPECT_LT(velocity.Length(), 4.0f);
    // 15.5 m away he is not tested and runs on.
    memory.Observe(6, 1, Vector3(15.5f, 0.0f, 0.5f, 1.0f), Vector3(0.0f, 0.0f, -4.0f, 0.0f), 15.5f, 0.03f);
    EXPECT_NEAR(memory.GetPerceivedPosition(6, 1, 1.0f).z, -3.5f, 1e-4f);
    // The keeper always is.
    memory.Observe(0, 1, Vector3(40.0f, 0.0f, 3.0f, 1.0f), Vector3(0.0f, 0.0f, -4.0f, 0.0f), 40.1f, 0.07f);
    EXPECT_NEAR(memory.GetPerceivedPosition(0, 1, 1.0f).z, 0.0f, 1e-4f);
    // Walking away from the line he is held where he was seen.
    memory.Observe(7, 1, Vector3(5.0f, 0.0f, 1.0f, 1.0f), Vector3(0.0f, 0.0f, 4.0f, 0.0f), 5.1f, 0.2f);
    EXPECT_NEAR(memory.GetPerceivedPosition(7, 1, 1.0f).z, 1.0f, 1e-4f);
}

TEST_F(TacticsInMatch, NearestOpponentCountsOnlyReportsFromWithin15Metres) {
    Ai::BallUserTactics* tactics = Acquire(Player(0, 9));
    Ai::PlayerPositionMemory& memory = tactics->GetMemory();
    memory.SetBallUse(kOrigin, 0.0f);
    memory.Observe(2, 1, Vector3(16.0f, 0.0f, 0.0f, 1.0f), Vector3(), 16.0f, 0.0f);
    EXPECT_GE(memory.GetNearestOpponentNow().x, 9e20f);
    memory.Observe(3, 1, Vector3(0.0f, 0.0f, 14.0f, 1.0f), Vector3(), 14.0f, 1.57f);
    memory.Observe(4, 1, Vector3(0.0f, 0.0f, -9.0f, 1.0f), Vector3(), 9.0f, 4.71f);
    EXPECT_FLOAT_EQ(memory.GetNearestOpponentNow().z, -9.0f);
    Ai::PlayerPositionMemory::Forget(memory.GetRecord(1, 4));
    EXPECT_FLOAT_EQ(memory.GetNearestOpponentNow().z, 14.0f);
}

TEST_F(TacticsInMatch, IntervalListBlocksReachesAndMergesCloseArcs) {
    Place(0, 9, 0.0f, 0.0f);
    Ai::BallUserTactics* tactics = Acquire(Player(0, 9));
    Ai::PlayerPositionMemory& memory = tactics->GetMemory();
    memory.SetBallUse(kOrigin, 0.0f);
    Ai::IntervalList list;
    const Ai::Arc search(0.0f, 1.0f);
    // Nobody near: the search arc is free.
    list.Init(tactics, search, 0.0f, 0.0f, nullptr, 9e20f, 20.0f);
    EXPECT_EQ(list.BuildBlockedArcs(), 0);
    list.BuildFreeArcs();
    Ai::Arc free[4];
    ASSERT_EQ(list.GetFreeArcs().GetArcs(free, 4), 1);
    EXPECT_EQ(free[0], search);
    // An opponent 0.3 m away blocks nothing.
    memory.Observe(3, 1, Vector3(0.3f, 0.0f, 0.05f, 1.0f), Vector3(), 0.3f, 0.17f);
    list.Init(tactics, search, 0.0f, 0.0f, nullptr, 9e20f, 20.0f);
    EXPECT_EQ(list.BuildBlockedArcs(), 0);
    EXPECT_EQ(list.GetEntryCount(), 1);
    // One 10 m out in the middle of the arc blocks about his reach, and a
    // ball of no speed counts as a slow one rather than dividing by zero.
    memory.Observe(3, 1, Vector3(10.0f * std::cos(0.5f), 0.0f, 10.0f * std::sin(0.5f), 1.0f), Vector3(), 10.0f,
                   0.5f);
    for (float speed : {20.0f, 0.0f}) {
        list.Init(tactics, search, 0.0f, 0.0f, nullptr, 9e20f, speed);
        ASSERT_EQ(list.BuildBlockedArcs(), 1);
        Ai::Arc blocked[2];
        list.GetBlockedArcs().GetArcs(blocked, 2);
        EXPECT_TRUE(blocked[0].Contains(0.5f));
        EXPECT_TRUE(std::isfinite(blocked[0].GetStart()) && std::isfinite(blocked[0].GetEnd()));
        list.BuildFreeArcs();
        EXPECT_EQ(list.FindFreeArc(0.5f), Ai::Arc());
        EXPECT_EQ(list.FindFreeArc(0.01f).GetStart(), 0.0f);
    }
    // The excluded player (the receiver) blocks nothing.
    list.Init(tactics, search, 0.0f, 0.0f, Player(1, 3), 9e20f, 20.0f);
    EXPECT_EQ(list.BuildBlockedArcs(), 0);
    Ai::PlayerPositionMemory::Forget(memory.GetRecord(1, 3));

    // Two arcs half a degree apart become one.
    list.Init(tactics, Ai::Arc::FullCircle(), 0.0f, 0.0f, nullptr, 9e20f, 20.0f);
    list.AddBlockedArc(Ai::Arc(10 * kDeg, 20 * kDeg));
    list.AddBlockedArc(Ai::Arc(20.5f * kDeg, 40 * kDeg));
    EXPECT_EQ(list.BuildBlockedArcs(), 1);
    // Merged to all but half a degree, the one arc left becomes the full
    // circle: nothing free.
    list.Reset();
    list.Init(tactics, Ai::Arc::FullCircle(), 0.0f, 0.0f, nullptr, 9e20f, 20.0f);
    list.AddBlockedArc(Ai::Arc(1 * kDeg, 180 * kDeg));
    list.AddBlockedArc(Ai::Arc(180.5f * kDeg, 0.5f * kDeg));
    EXPECT_EQ(list.BuildBlockedArcs(), 1);
    list.BuildFreeArcs();
    EXPECT_TRUE(list.GetFreeArcs().IsEmpty());
    // With the zero-width search arc any angle is free.
    list.Reset();
    EXPECT_TRUE(list.FindFreeArc(2.0f).IsFullCircle());
}

TEST_F(TacticsInMatch, FreeArcsAroundAnArcAcrossTheStart) {
    Ai::BallUserTactics* tactics = Acquire(Player(0, 9));
    tactics->GetMemory().SetBallUse(kOrigin, 0.0f);
    Ai::IntervalList list;
    list.Init(tactics, Ai::Arc::FullCircle(), 0.0f, 0.0f, nullptr, 9e20f, 20.0f);
    list.AddBlockedArc(Ai::Arc(340 * kDeg, 20 * kDeg));
    list.AddBlockedArc(Ai::Arc(90 * kDeg, 100 * kDeg));
    EXPECT_EQ(list.BuildBlockedArcs(), 2);
    list.BuildFreeArcs();
    Ai::Arc free[4];
    ASSERT_EQ(list.GetFreeArcs().GetArcs(free, 4), 2);
    // Widest first: 100 to 340, then 20 to 90.
    EXPECT_NEAR(free[0].GetStart(), 100 * kDeg, 1e-4f);
    EXPECT_NEAR(free[0].GetEnd(), 340 * kDeg, 1e-4f);
    EXPECT_NEAR(free[1].GetStart(), 20 * kDeg, 1e-4f);
    EXPECT_NEAR(free[1].GetEnd(), 90 * kDeg, 1e-4f);
    list.BuildFreeArcs(1);
    EXPECT_EQ(list.GetFreeArcs().GetCount(), 1);
}

struct DecisionCase {
    const char* scene;
    int32_t classId;
    int32_t rule;
};

TEST_F(TacticsInMatch, ScenesDecideByTheRules) {
    const DecisionCase cases[] = {
        {"press.txt", Ai::CLASS_PAGROUNDPASS, 5},
        {"shoot.txt", Ai::CLASS_PASHOT, 3},
        {"ownthird.txt", 0, 4},
        {"keeper.txt", Ai::CLASS_PAAIRPASS, 4},
    };
    for (const DecisionCase& c : cases) {
        m_scene = test::BallPlayScene();
        LoadScene(c.scene);
        Ai::CpuBallUserTactics* tactics = Decide(m_scene.GetUser(*m_game));
        EXPECT_EQ(tactics->GetDecision().m_classId, c.classId) << c.scene;
        EXPECT_EQ(tactics->GetDecisionRule(), c.rule) << c.scene;
        Ai::BallUseRequest out;
        EXPECT_EQ(tactics->ChooseAction(out, true), c.classId == Ai::CLASS_PASHOT || c.classId == 0 ? 0 : 1)
            << c.scene;
        EXPECT_EQ(out.m_classId, c.classId);
    }
}

TEST_F(TacticsInMatch, ShootingDistanceAndTheGoalSideOpponent) {
    LoadScene("shoot.txt");
    Ai::Player* user = m_scene.GetUser(*m_game);
    Ai::CpuBallUserTactics* tactics = Decide(user);
    EXPECT_NEAR(tactics->GetNearestOpponentAhead(), 1.9f, 1e-4f);
    EXPECT_NEAR(tactics->GetMemory().GetGoalDistance(), 24.0f, 1e-3f);
    const Vector3 shot = tactics->GetDecision().m_target;
    EXPECT_GT(shot.x, 0.0f);
    EXPECT_NEAR(shot.Length(), 1.0f, 1e-5f);
    // 2 m away, and the keeper 7 m from the ball-use point: a dribble.
    Place(1, 3, 29.90185f, 0.0f);
    Place(1, 0, 34.90185f, 0.0f);
    tactics = Decide(user);
    EXPECT_NEAR(tactics->GetNearestOpponentAhead(), 2.0f, 1e-4f);
    EXPECT_EQ(tactics->GetDecision().m_classId, 0);
    EXPECT_NEAR(tactics->GetDecision().m_target.Length(), 1.0f, 1e-5f);
    // The keeper 5 m away: a shot again.
    Place(1, 0, 32.90185f, 0.0f);
    EXPECT_EQ(Decide(user)->GetDecision().m_classId, Ai::CLASS_PASHOT);
}

TEST_F(TacticsInMatch, OwnThirdKeeperLooksLongAtTheRangeBoundOrClears) {
    LoadScene("keeper.txt");
    Ai::Player* keeper = m_scene.GetUser(*m_game);
    Ai::CpuBallUserTactics* tactics = Decide(keeper);
    // The team-mate exactly 60.0 m away is an air-pass option.
    ASSERT_EQ(tactics->GetDecision().m_classId, Ai::CLASS_PAAIRPASS);
    ASSERT_NE(tactics->GetDecision().m_pTargetPlayer, nullptr);
    EXPECT_EQ(tactics->GetDecision().m_pTargetPlayer->GetIndex(), 10);
    EXPECT_NEAR(tactics->GetDecision().m_aimPoint.x, 20.0f, 1e-4f);
    // Beyond the range and no other team-mate far enough upfield: he clears.
    Place(0, 10, 15.01f, 0.0f);
    for (int i = 5; i <= 9; ++i) Place(0, i, -40.0f, 20.0f + float(i));
    tactics = Decide(keeper);
    EXPECT_EQ(tactics->GetDecision().m_classId, Ai::CLASS_PADEFENSIVECLEARANCE);
    EXPECT_FLOAT_EQ(tactics->GetDecision().m_power, 1.0f);
    // An outfield player in the same spot dribbles when nobody is within 5 m.
    LoadScene("ownthird.txt");
    tactics = Decide(m_scene.GetUser(*m_game));
    EXPECT_EQ(tactics->GetDecision().m_classId, 0);
    EXPECT_EQ(tactics->GetDecision().m_sprint, 1);
}

TEST_F(TacticsInMatch, CrossingZoneCrossesAndDribbleHeadsBetweenAheadAndGoal) {
    LoadScene("press.txt");
    Ai::Player* user = m_scene.GetUser(*m_game);
    Place(0, 9, 40.0f, 28.0f);
    Ai::CpuBallUserTactics* tactics = Decide(user);
    EXPECT_EQ(tactics->GetDecisionRule(), 1);
    EXPECT_EQ(tactics->GetDecision().m_classId, Ai::CLASS_PACROSS);
    EXPECT_GE(tactics->GetDecision().m_power, 0.35f);
    EXPECT_LT(tactics->GetDecision().m_power, 0.55f);
    // Facing back towards his own goal the dribble turns between straight
    // ahead and the goal, widened by 0.1 rad.
    Place(0, 9, 0.0f, 10.0f);
    user->SetOrientation(Vector3(-1.0f, 0.0f, 0.0f, 0.0f));
    tactics->EvaluateShared();
    const float g = std::atan2(-10.0f, 51.90185f);
    for (int i = 0; i < 50; ++i) {
        const float heading = tactics->ChooseDribbleHeading();
        EXPECT_GE(heading, g - 0.1f - 1e-5f);
        EXPECT_LE(heading, 0.0f + 1e-5f);
    }
}

}  // namespace
