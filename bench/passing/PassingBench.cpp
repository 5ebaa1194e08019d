// The passes' cost, in one run inside a harness match: a ground pass set up
// to one receiver (the receiver's target assessed against the 11 opponents,
// the flight time planned, the launch solved) against the launch solve
// alone. The AI heap's peak of live blocks is printed beside the times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "ai/ballplay/PaPass.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "bench/RatioReporter.h"
#include "tests/common/MatchHarness.h"

namespace {

int32_t gPeakLiveBlocks = 0;

void NotePeak() {
    const int32_t live = Ai::MemMngr::m_pInstance->GetLiveBlockCount();
    if (live > gPeakLiveBlocks) gPeakLiveBlocks = live;
}

std::unique_ptr<test::MatchHarness> harness;

test::MatchHarness& Match() {
    if (!harness) {
        harness = std::make_unique<test::MatchHarness>(1.0f / 60.0f);
        harness->StartMatchWithoutState();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &harness->GameRef()))->Activate();
        harness->Run(1);
        // The passer on the ball in midfield, his receiver 18 m ahead.
        Ai::Team* team = harness->GameRef().GetTeam(0);
        team->GetPlayer(5)->SetPosition(Vector3(-0.5f, 0.0f, 0.0f, 1.0f));
        team->GetPlayer(9)->SetPosition(Vector3(18.0f, 0.0f, 4.0f, 1.0f));
        harness->GameRef().GetBall().PlaceAt(Vector3(0.0f, 0.108f, 0.0f, 1.0f));
    }
    return *harness;
}

Ai::Player* Passer() { return Match().GameRef().GetTeam(0)->GetPlayer(5); }
Ai::Player* Receiver() { return Match().GameRef().GetTeam(0)->GetPlayer(9); }

void BM_PassSetUpToReceiver(benchmark::State& state) {
    Match();
    float flight = 0.0f;
    for (auto _ : state) {
        auto* pass = new Ai::PaGroundPass(Passer());
        pass->SetContactKind(2);
        pass->PassTo(Receiver());
        pass->m_fFlightTime = pass->SetUpLaunch(0.0f);
        flight += pass->m_fFlightTime;
        pass->OnStrike();
        NotePeak();
        pass->AddReference();
        pass->ReleaseReference();
    }
    benchmark::DoNotOptimize(flight);
}
BENCHMARK(BM_PassSetUpToReceiver);

void BM_LaunchSolveAlone(benchmark::State& state) {
    Match();
    Ai::Ball& ball = Match().GameRef().GetBall();
    const BallVec target(18.0f, 0.0f, 4.0f, 1.0f);
    int32_t valid = 0;
    for (auto _ : state) {
        BallLaunch launch;
        launch.SetupGroundPass(ball.GetPhysics(), target, 1.2f, BallVec(), 0);
        valid += launch.valid;
    }
    benchmark::DoNotOptimize(valid);
}
BENCHMARK(BM_LaunchSolveAlone);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double setUp = reporter.Time("BM_PassSetUpToReceiver");
    const double solve = reporter.Time("BM_LaunchSolveAlone");
    // The reporter's times are nanoseconds per iteration.
    std::printf("pass set-up %.3f us, launch solve alone %.3f us, ratio %.2f; AI heap peak %d live blocks "
                "(767 allowed)\n",
                setUp / 1000.0, solve / 1000.0, solve > 0.0 ? setUp / solve : 0.0, int(gPeakLiveBlocks));
    harness.reset();
    benchmark::Shutdown();
    return 0;
}
