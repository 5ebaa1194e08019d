// The reception plan's cost, in one run inside a harness match with a cross
// in the air: one planning step of both teams (11 players each, the air and
// the ground trajectory in turn, every candidate's contact request solved by
// the motion unit) against the same candidate search with the arrival
// estimate only. The ratio is the share the contact queries take.
// Then the receiver core's update: a frame of a contested ground reception
// (a through ball) and the first frame of the cross's air reception
// (planning on both trajectories), against an idle frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "ai/ballplay/BallTrajectory.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceptionPlan.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "bench/RatioReporter.h"
#include "platform/Print.h"
#include "tests/common/BallPlayScene.h"
#include "tests/common/MatchHarness.h"

namespace {

struct Setup {
    std::unique_ptr<test::MatchHarness> harness;
    test::BallPlayScene scene;
};

Ai::ReceiverPrivateCore& Core() { return *static_cast<Ai::ReceiverPrivateCore*>(Ai::ReceiverCore::m_pInstance); }

Setup& Scene() {
    static Setup setup;
    if (!setup.harness) {
        setup.harness = std::make_unique<test::MatchHarness>(1.0f / 60.0f);
        setup.harness->StartMatchWithoutState();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &setup.harness->GameRef()))->Activate();
        setup.harness->Run(1);
        if (!setup.scene.Load(FOOTBALL_SOURCE_DIR "/tests/ai/scenes/cross.txt")) std::fprintf(stderr, "%s\n", setup.scene.error.c_str());
        setup.scene.Apply(setup.harness->GameRef());
        setup.scene.ApplyKick(setup.harness->GameRef());
        Core().Start();
        Core().UpdateMode();
    }
    return setup;
}

void BM_PlanningStep(benchmark::State& state) {
    Scene();
    Ai::ReceptionPlan* plan = Core().EnsurePlan();
    plan->SetTrajectories(Core().GetAirTrajectory(), Core().GetGroundTrajectory());
    int64_t chosen = 0;
    for (auto _ : state) {
        plan->Plan(false);
        plan->Finish();
        for (int32_t side = 0; side < 2; ++side) chosen += plan->GetTeamPlan(side).GetChosenIndex();
    }
    benchmark::DoNotOptimize(chosen);
}
BENCHMARK(BM_PlanningStep);

void BM_ArrivalSearchOnly(benchmark::State& state) {
    Scene();
    Ai::Game& game = Scene().harness->GameRef();
    Ai::TeamReceptionPlan teams[2];
    for (int32_t side = 0; side < 2; ++side) teams[side].Reset(game.GetTeam(side));
    int32_t step = 0;
    int64_t found = 0;
    for (auto _ : state) {
        Ai::Trajectory* trajectory = (step++ & 1) ? static_cast<Ai::Trajectory*>(Core().GetGroundTrajectory())
                                                  : static_cast<Ai::Trajectory*>(Core().GetAirTrajectory());
        for (int32_t side = 0; side < 2; ++side) {
            teams[side].Clear();
            teams[side].Build(false, false, nullptr, trajectory);
            found += teams[side].GetCandidateCount();
        }
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_ArrivalSearchOnly);

void BM_CoreIdleFrame(benchmark::State& state) {
    Scene();
    Core().Stop();
    for (auto _ : state) Ai::GameServices::BallPlay().UpdateReceiverCore();
}
BENCHMARK(BM_CoreIdleFrame);

void BM_CoreAirFirstFrame(benchmark::State& state) {
    Setup& setup = Scene();
    setup.scene.Apply(setup.harness->GameRef());
    setup.scene.ApplyKick(setup.harness->GameRef());
    int64_t entries = 0;
    for (auto _ : state) {
        Core().Stop();
        Core().Start();
        Core().Update();
        entries += Core().CountEntries();
    }
    benchmark::DoNotOptimize(entries);
}
BENCHMARK(BM_CoreAirFirstFrame);

void BM_CoreGroundFrame(benchmark::State& state) {
    Setup& setup = Scene();
    test::BallPlayScene ground;
    if (!ground.Load(FOOTBALL_SOURCE_DIR "/tests/ai/scenes/throughball.txt")) std::fprintf(stderr, "%s\n", ground.error.c_str());
    ground.Apply(setup.harness->GameRef());
    Core().Stop();
    ground.ApplyKick(setup.harness->GameRef());
    Core().Start();
    Core().Update();
    int64_t entries = 0;
    for (auto _ : state) {
        if (!Core().IsActive()) Core().Start();
        Core().Update();
        entries += Core().CountEntries();
    }
    benchmark::DoNotOptimize(entries);
}
BENCHMARK(BM_CoreGroundFrame);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Each iteration starts and stops receptions: keep their log out.
    platform::SetPrintEnabled(false);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double step = reporter.Time("BM_PlanningStep");
    const double search = reporter.Time("BM_ArrivalSearchOnly");
    // The reporter's times are nanoseconds per iteration.
    std::printf("planning step %.3f us, arrival search alone %.3f us, ratio %.2f (contact queries %.0f %%)\n",
                step / 1000.0, search / 1000.0, search > 0.0 ? step / search : 0.0,
                step > 0.0 ? 100.0 * (step - search) / step : 0.0);
    const double idle = reporter.Time("BM_CoreIdleFrame");
    const double air = reporter.Time("BM_CoreAirFirstFrame");
    const double ground = reporter.Time("BM_CoreGroundFrame");
    std::printf("receiver core: idle frame %.3f us, contested ground frame %.3f us (%.0f x idle), air first frame "
                "%.3f us (%.0f x idle)\n",
                idle / 1000.0, ground / 1000.0, idle > 0.0 ? ground / idle : 0.0, air / 1000.0,
                idle > 0.0 ? air / idle : 0.0);
    Core().Stop();
    Scene().harness.reset();
    benchmark::Shutdown();
    return 0;
}
