// The AI ball's per-frame cost and the trajectory cache's worth, in one run
// inside a harness match: the post-update with exit prediction of a flying
// ball against the physical ball's step alone, and 22 identical trajectory
// requests in a frame through the cache against 22 fresh computations.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "ai/ballplay/BallTrajectory.h"
#include "ai/ballplay/BallTrajectoryCache.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameState.h"
#include "bench/RatioReporter.h"
#include "ball/BallLaunch.h"
#include "tests/common/MatchHarness.h"

namespace {

constexpr int kRequests = 22;

test::MatchHarness& Harness() {
    static std::unique_ptr<test::MatchHarness> harness;
    if (!harness) {
        harness = std::make_unique<test::MatchHarness>(1.0f / 60.0f);
        harness->StartMatchWithoutState();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &harness->GameRef()))->Activate();
        harness->Run(1);
    }
    return *harness;
}

// A long lofted flight out over a touch line, fresh every 60 frames.
void Relaunch(Ai::Ball& ball) {
    ball.PlaceAt(Vector3(-30.0f, 0.11f, -20.0f, 1.0f));
    BallLaunch launch;
    launch.SetupFromVelocity(ball.GetPhysics(), BallVec(14.0f, 9.0f, 9.0f, 0.0f), BallVec());
    ball.Kick(nullptr, launch);
}

void BM_AiBallPostUpdate(benchmark::State& state) {
    Ai::Ball& ball = Harness().GameRef().GetBall();
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % 60 == 0) {
            state.PauseTiming();
            Relaunch(ball);
            state.ResumeTiming();
        }
        ball.PostUpdate();
    }
}
BENCHMARK(BM_AiBallPostUpdate);

void BM_PhysicsUpdateAlone(benchmark::State& state) {
    Ai::Ball& ball = Harness().GameRef().GetBall();
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % 60 == 0) {
            state.PauseTiming();
            Relaunch(ball);
            state.ResumeTiming();
        }
        ball.GetPhysics().Update(false, BallVec(0.0f, 0.0f, 0.0f, 1.0f));
    }
}
BENCHMARK(BM_PhysicsUpdateAlone);

void BM_CachedRequests(benchmark::State& state) {
    Ai::Ball& ball = Harness().GameRef().GetBall();
    Relaunch(ball);
    Ai::BallTrajectoryCache& cache = *Ai::BallTrajectoryCache::m_pInstance;
    int64_t entries = 0;
    for (auto _ : state) {
        // A new frame's touch empties the cache; then every player asks.
        Ai::BallTrajectoryCache::InvalidateAll();
        for (int i = 0; i < kRequests; ++i) entries += cache.GetDefaultTrajectory(0.0f, 9e20f, -9e20f, 9e20f)->GetCount();
    }
    benchmark::DoNotOptimize(entries);
}
BENCHMARK(BM_CachedRequests);

void BM_FreshComputations(benchmark::State& state) {
    Ai::Ball& ball = Harness().GameRef().GetBall();
    Relaunch(ball);
    int64_t entries = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            auto* t = new Ai::BallTrajectory(ball);
            t->AddReference();
            t->SetTimes(0.0f, 9e20f);
            t->Compute(-9e20f, 9e20f);
            entries += t->GetCount();
            t->ReleaseReference();
        }
    }
    benchmark::DoNotOptimize(entries);
}
BENCHMARK(BM_FreshComputations);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double post = reporter.Time("BM_AiBallPostUpdate");
    const double physics = reporter.Time("BM_PhysicsUpdateAlone");
    const double cached = reporter.Time("BM_CachedRequests");
    const double fresh = reporter.Time("BM_FreshComputations");
    // The reporter's times are nanoseconds per iteration.
    std::printf("AI ball post-update %.3f us, physics step alone %.3f us, ratio %.2f\n", post / 1000.0,
                physics / 1000.0, physics > 0.0 ? post / physics : 0.0);
    std::printf("%d requests: through the cache %.3f us, fresh %.3f us, ratio %.2f\n", kRequests, cached / 1000.0,
                fresh / 1000.0, cached > 0.0 ? fresh / cached : 0.0);
    benchmark::Shutdown();
    return 0;
}
