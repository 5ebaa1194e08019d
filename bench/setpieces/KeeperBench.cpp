// The keeper's save in one run inside a harness match: a save set up against
// a 20 m shot at goal (its trajectory from the cache and the contact search
// with the motion unit's evaluations) against the same shot's 800-sample
// ball prediction. Prints microseconds each and the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "ai/ballplay/BallTrajectoryCache.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/KeeperActions.h"
#include "ball/BallLaunch.h"
#include "bench/RatioReporter.h"
#include "tests/common/MatchHarness.h"

namespace {

std::unique_ptr<test::MatchHarness> harness;
Ai::Player* keeper = nullptr;
BallLaunch shot;

// The match in normal play; team 0's keeper on his line and the ball struck
// from 20 m out at the goal's far corner.
test::MatchHarness& Match() {
    if (!harness) {
        harness = std::make_unique<test::MatchHarness>(1.0f / 60.0f);
        harness->StartMatchWithoutState();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &harness->GameRef()))->Activate();
        harness->Run(1);
        Ai::Team* team = harness->GameRef().GetTeam(0);
        keeper = team->GetKeeper();
        const float gx = team->GetOwnGoal()->GetGoalLineX();
        const float s = gx > 0.0f ? 1.0f : -1.0f;
        keeper->SetPosition(Vector3(gx - s * 1.0f, 0.0f, 0.0f, 1.0f));
        Ai::Ball& ball = harness->GameRef().GetBall();
        ball.PlaceAt(Vector3(gx - s * 20.0f, 0.108f, 2.0f, 1.0f));
        shot.SetupFromVelocity(ball.GetPhysics(), BallVec(s * 24.0f, 2.5f, 1.0f, 0.0f), BallVec());
        // Struck through the AI ball, so that its flight's clock starts.
        ball.Kick(nullptr, shot);
        harness->Run(1);
        keeper->SetPosition(Vector3(gx - s * 1.0f, 0.0f, 0.0f, 1.0f));
        ball.CalculatePrediction();
    }
    return *harness;
}

void BM_SaveSetUp(benchmark::State& state) {
    Match();
    int32_t feasible = 0;
    for (auto _ : state) {
        // Every touch empties the cache: each set-up computes its trajectory.
        Ai::BallTrajectoryCache::InvalidateAll();
        auto* save = new Ai::PaKeeperSave(keeper);
        save->AddReference();
        save->SetUp(Ai::PaKeeperSave::kParry, false, 50.0f, 9e20f);
        feasible += save->IsFeasible() ? 1 : 0;
        save->ReleaseReference();
    }
    benchmark::DoNotOptimize(feasible);
    state.counters["feasible"] = double(feasible) / double(state.iterations());
}
BENCHMARK(BM_SaveSetUp);

void BM_ShotPrediction(benchmark::State& state) {
    Match();
    BallPhysics& physics = harness->GameRef().GetBall().GetPhysics();
    for (auto _ : state) {
        physics.Launch(shot);
        benchmark::DoNotOptimize(physics.LastValidSample());
    }
}
BENCHMARK(BM_ShotPrediction);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double save = reporter.Time("BM_SaveSetUp");
    const double predict = reporter.Time("BM_ShotPrediction");
    std::printf("keeper save set-up %.3f us, the shot's ball prediction %.3f us, ratio %.2f\n", save / 1000.0,
                predict / 1000.0, predict > 0.0 ? save / predict : 0.0);
    harness.reset();
    benchmark::Shutdown();
    return 0;
}
