// The keeper's save in one run inside a harness match: a save set up against
// a 20 m shot at goal (its trajectory from the cache and the contact search
// with the motion unit's evaluations) against the same shot's 800-sample
// ball prediction; and the keeper's shot response on every frame of a 20 m
// shot's flight against the nearest-sample search on the same prediction.
// Prints microseconds each and the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "ai/ballplay/PaShot.h"

#include "ai/ballplay/BallTrajectoryCache.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/KeeperActions.h"
#include "ai/setpieces/KeeperData.h"
#include "ball/BallLaunch.h"
#include "bench/RatioReporter.h"
#include "tests/common/MatchHarness.h"

namespace {

std::unique_ptr<test::MatchHarness> harness;
Ai::Player* keeper = nullptr;
BallLaunch shot;
// The frames of the last timed flight.
int64_t flightFrames = 0;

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

// A shot already struck by its player: the ball's newest touch.
class StruckShot : public Ai::PaShot {
public:
    explicit StruckShot(Ai::Player* player) : Ai::PaShot(player) { m_bStruck = 1; }
};

// The 20 m shot struck again by an opponent (its action the newest touch),
// then stepped frame by frame along its prediction; at each frame `call`
// is timed alone. The flight's frames are counted into `frames`.
template <typename Call>
double TimeFlight(Call call, int64_t& frames) {
    Match();
    Ai::Ball& ball = harness->GameRef().GetBall();
    BallPhysics& physics = ball.GetPhysics();
    Ai::Team* team = harness->GameRef().GetTeam(0);
    const float gx = team->GetOwnGoal()->GetGoalLineX();
    const float s = gx > 0.0f ? 1.0f : -1.0f;
    Ai::Player* shooter = harness->GameRef().GetTeam(1)->GetPlayer(9);
    ball.SetHolder(nullptr);
    ball.PlaceAt(Vector3(gx - s * 20.0f, 0.108f, 2.0f, 1.0f));
    BallLaunch launch;
    launch.SetupFromVelocity(physics, BallVec(s * 24.0f, 2.5f, 1.0f, 0.0f), BallVec());
    ball.Kick(new StruckShot(shooter), launch);
    double seconds = 0.0;
    const int64_t flightStart = frames;
    // Until it reaches the goal line.
    for (int32_t f = 0; f < 120 && (physics.GetPosition().x - gx) * s < 0.0f; ++f) {
        ball.CalculatePrediction();
        const auto start = std::chrono::steady_clock::now();
        call();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++frames;
        physics.Update(false);
    }
    flightFrames = frames - flightStart;
    // A match frame lets go what the AI keeps for a frame.
    harness->Run(1);
    return seconds;
}

void BM_ShotResponse(benchmark::State& state) {
    int64_t frames = 0, actions = 0;
    for (auto _ : state) {
        const double seconds = TimeFlight(
            [&] {
                Ai::KeeperData* d = keeper->GetKeeperData();
                Ai::PlayerAction* out = nullptr;
                d->ChooseShotResponse(out, true);
                if (out) {
                    ++actions;
                    out->AddReference();
                    out->ReleaseReference();
                }
            },
            frames);
        state.SetIterationTime(seconds);
    }
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["actions"] = double(actions) / double(state.iterations());
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_ShotResponse)->UseManualTime()->Iterations(20);

void BM_ClosestSample(benchmark::State& state) {
    int64_t frames = 0;
    for (auto _ : state) {
        const double seconds = TimeFlight(
            [&] {
                const BallPhysics& physics = harness->GameRef().GetBall().GetPhysics();
                const Vector3 k = keeper->GetPosition();
                int index = -1;
                float distance = 0.0f;
                physics.FindClosestSample(BallVec(k.x, k.y, k.z, 1.0f), &index, &distance, true);
                benchmark::DoNotOptimize(index);
            },
            frames);
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_ClosestSample)->UseManualTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double save = reporter.Time("BM_SaveSetUp");
    const double predict = reporter.Time("BM_ShotPrediction");
    std::printf("keeper save set-up %.3f us, the shot's ball prediction %.3f us, ratio %.2f\n", save / 1000.0,
                predict / 1000.0, predict > 0.0 ? save / predict : 0.0);
    // Per call: each iteration is one flight.
    const double frames = flightFrames > 0 ? double(flightFrames) : 1.0;
    const double response = reporter.Time("BM_ShotResponse/iterations:20/manual_time") / frames;
    const double closest = reporter.Time("BM_ClosestSample/iterations:20/manual_time") / frames;
    std::printf("keeper shot response %.3f us a frame, the nearest sample %.3f us, ratio %.2f\n", response / 1000.0,
                closest / 1000.0, closest > 0.0 ? response / closest : 0.0);
    harness.reset();
    benchmark::Shutdown();
    return 0;
}
