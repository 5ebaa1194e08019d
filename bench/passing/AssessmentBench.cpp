// Passing's cost, in one run on scenes of the sample disc: the pass target
// assessment of a ground pass to a pressed striker (all 11 opponents offered,
// the interval list, the region solver, the flight time), and the human
// pass's receiver choice from the goalkeeper with all 10 team-mates in front
// of the stick. Prints microseconds, the ratio of the choice to one
// assessment, the ratio of a pass set-up to its launch solve when this
// folder's other benchmarks ran them, and the AI heap's peak live blocks
// (the heap holds 767 at most).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/PassAssessment.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "bench/RatioReporter.h"
#include "tests/common/BallPlayScene.h"
#include "tests/common/MatchHarness.h"

namespace {

struct Fixture {
    Fixture() {
        match.StartMatchWithoutState();
        if (!scene.Load(FOOTBALL_SOURCE_DIR "/tests/ai/scenes/assesspress.txt")) {
            std::fprintf(stderr, "%s\n", scene.error.c_str());
            return;
        }
        Ai::Game& game = match.GameRef();
        scene.Apply(game);
        passer = game.GetTeam(0)->GetPlayer(6);
        receiver = game.GetTeam(0)->GetPlayer(9);
        tactics = static_cast<Ai::BallUserTactics*>(passer->AcquireBallUserContext());
        tactics->EvaluateShared();
        pass = static_cast<Ai::PaPass*>(Ai::CreateById(Ai::CLASS_PAGROUNDPASS, passer));
        pass->SetOrigin(passer->GetPosition());

        // The keeper's human context, the ball at his feet.
        keeper = game.GetTeam(0)->GetPlayer(0);
        user = new Ai::UserBallUserTactics(keeper);
        user->EvaluateShared();
        keeperPass = static_cast<Ai::PaPass*>(Ai::CreateById(Ai::CLASS_PAGROUNDPASS, keeper));
        keeperPass->SetOrigin(keeper->GetPosition());
    }
    ~Fixture() {
        delete keeperPass;
        delete user;
        delete pass;
        if (passer) passer->ReleaseBallUserContext();
    }
    void NotePeak() {
        const int32_t live = Ai::MemMngr::m_pInstance->GetLiveBlockCount();
        if (live > peakBlocks) peakBlocks = live;
    }

    test::MatchHarness match;
    test::BallPlayScene scene;
    Ai::Player* passer = nullptr;
    Ai::Player* receiver = nullptr;
    Ai::Player* keeper = nullptr;
    Ai::BallUserTactics* tactics = nullptr;
    Ai::UserBallUserTactics* user = nullptr;
    Ai::PaPass* pass = nullptr;
    Ai::PaPass* keeperPass = nullptr;
    int32_t peakBlocks = 0;
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_Assessment(benchmark::State& state) {
    Fixture& f = TheFixture();
    int64_t options = 0;
    for (auto _ : state) {
        Ai::PassAssessment* assessment = Ai::PassAssessment::CreateFor(f.pass, f.receiver, f.tactics, 0.5f);
        f.NotePeak();
        options += assessment->GetGroundOptionCount();
        delete assessment;
    }
    benchmark::DoNotOptimize(options);
}
BENCHMARK(BM_Assessment)->Unit(benchmark::kMicrosecond);

void BM_ChooseHumanPassReceiver(benchmark::State& state) {
    Fixture& f = TheFixture();
    int64_t chosen = 0;
    const Vector3 stick(1.0f, 0.0f, 0.0f, 0.0f);
    for (auto _ : state) {
        Vector3 target;
        chosen += f.user->ChooseHumanPassReceiver(f.keeperPass, stick, 0.5f, target);
    }
    // The choice holds one assessment at a time, so its peak is the
    // assessment's.
    f.NotePeak();
    benchmark::DoNotOptimize(chosen);
}
BENCHMARK(BM_ChooseHumanPassReceiver)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TheFixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter's times are in the benchmarks' units (microseconds).
    const double assessment = reporter.Time("BM_Assessment");
    const double choice = reporter.Time("BM_ChooseHumanPassReceiver");
    std::printf("assessment (11 opponents) %.3f us, human receiver choice (10 team-mates) %.3f us, ratio %.2f\n",
                assessment, choice, assessment > 0.0 ? choice / assessment : 0.0);
    const double setUp = reporter.Time("BM_PassSetUp");
    const double launch = reporter.Time("BM_LaunchSolveOnly");
    if (setUp > 0.0 && launch > 0.0)
        std::printf("pass set-up %.3f us, launch solve alone %.3f us, ratio %.2f\n", setUp, launch, setUp / launch);
    std::printf("AI heap peak live blocks: %d (767 allowed)\n", int(TheFixture().peakBlocks));
    benchmark::Shutdown();
    return 0;
}
