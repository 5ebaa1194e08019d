// What ball play adds to a match frame of 22 players, in one run: the frame
// of the loose-ball scene of the sample disc (the ball kicked loose between
// two midfielders, so the receiver core contests it and a tactics turn
// runs) with both sides' ball-play evaluations for the action chooser (each
// made for one of the two midfielders on the ball), against the same frame
// with the ball at rest out of everybody's way and no evaluation. Prints
// microseconds and the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "ai/ballplay/BallPlayEvaluation.h"
#include "ai/ballplay/ReceiverCore.h"
#include "bench/RatioReporter.h"
#include "tests/common/BallPlayScene.h"
#include "tests/common/MatchHarness.h"
#include "tests/common/TestPaths.h"

namespace {

struct Fixture {
    Fixture() {
        match.StartMatchWithoutState();
        if (!scene.Load((test::SourceDir() + "/tests/ai/scenes/loose.txt").c_str()))
            std::fprintf(stderr, "%s\n", scene.error.c_str());
    }
    // The scene again: the players placed, the ball kicked loose.
    void Contested() {
        Ai::Game& game = match.GameRef();
        scene.Apply(game);
        scene.ApplyKick(game);
        for (int side = 0; side < 2; ++side) {
            Ai::Player* player = game.GetTeam(side)->GetPlayer(6);
            if (!player->GetBallUserContext()) player->AcquireBallUserContext();
        }
    }
    // Each side's evaluation with its midfielder on the ball.
    void Evaluate() {
        Ai::Game& game = match.GameRef();
        Ai::BallPlayEvaluation e;
        for (int side = 0; side < 2; ++side) {
            game.GetBall().SetHolder(game.GetTeam(side)->GetPlayer(6));
            evaluated += Ai::EvaluateBallPlay(side, e);
        }
        game.GetBall().SetHolder(nullptr);
    }
    void Quiet() {
        Ai::Game& game = match.GameRef();
        scene.Apply(game);
        if (Ai::ReceiverCore::m_pInstance) Ai::ReceiverCore::m_pInstance->Reset();
        game.GetBall().PlaceAt(Vector3(0.0f, 0.108f, 40.0f, 1.0f));
    }

    test::MatchHarness match;
    test::BallPlayScene scene;
    int32_t evaluated = 0;
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_FrameWithBallPlay(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.Contested();
        state.ResumeTiming();
        f.match.RunFrame(false, nullptr);
        f.Evaluate();
    }
    benchmark::DoNotOptimize(f.evaluated);
}
BENCHMARK(BM_FrameWithBallPlay)->Unit(benchmark::kMicrosecond);

void BM_FrameWithout(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.Quiet();
        state.ResumeTiming();
        f.match.RunFrame(false, nullptr);
    }
}
BENCHMARK(BM_FrameWithout)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TheFixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double with = reporter.Time("BM_FrameWithBallPlay");
    const double without = reporter.Time("BM_FrameWithout");
    if (with > 0 && without > 0)
        std::printf("frame with ball play (tactics turn, both evaluations, contested ball) %.2f us, without %.2f us, "
                    "ratio %.1f; evaluations made %d\n",
                    with, without, with / without, int(TheFixture().evaluated));
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
