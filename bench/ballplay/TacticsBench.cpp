// The ball user's picture, timed on the pressed-midfielder scene of the
// sample disc: a full computer evaluation (the view, the memory's update and
// the decision) with 21 other players, and the free arcs plus ten solved
// target discs; against them a brute-force nearest-opponent scan for the
// same team-mates. Prints microseconds, the ratio, and the AI heap's peak
// live blocks (the heap holds 767 at most besides its own).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/IntervalList.h"
#include "ai/ballplay/PassRegionSolver.h"
#include "ai/framework/MemMngr.h"
#include "bench/RatioReporter.h"
#include "tests/common/BallPlayScene.h"
#include "tests/common/MatchHarness.h"
#include "tests/common/TestPaths.h"

namespace {

// Times three workloads on one match scene and prints how the two tactics workloads compare with
// the plain scan. The benchmarks share a single Fixture, built once from the scene file: the match
// starts first, the scene is applied to it, and the user and his tactics context are then taken
// from that match. Two of the benchmarks also record the AI heap's block count in the fixture, and
// main prints it after the run along with the times the reporter collected.
struct Fixture {
    Fixture() {
        match.StartMatchWithoutState();
        if (!scene.Load((test::SourceDir() + "/tests/ai/scenes/press.txt").c_str())) {
            std::fprintf(stderr, "%s\n", scene.error.c_str());
            return;
        }
        scene.Apply(match.GameRef());
        user = scene.GetUser(match.GameRef());
        tactics = static_cast<Ai::CpuBallUserTactics*>(user->AcquireBallUserContext());
        // Ten discs on a diagonal, growing as they go: i = 0 is centred at (-20, 0, -25) with
        // radius 2.0, i = 9 at (25, 0, 20) with radius 3.8.
        for (int i = 0; i < 10; ++i)
            targets[i] = Ai::PassRegionSolver::Disc{Vector3(-20.0f + 5.0f * float(i), 0.0f, -25.0f + 5.0f * float(i), 1.0f),
                                                    2.0f + 0.2f * float(i)};
    }
    ~Fixture() { user->ReleaseBallUserContext(); }
    // Keeps the largest count seen at the moments it is called, so where it is called decides what
    // is counted.
    void NotePeak() {
        const int32_t live = Ai::MemMngr::m_pInstance->GetLiveBlockCount();
        if (live > peakBlocks) peakBlocks = live;
    }

    test::MatchHarness match;
    test::BallPlayScene scene;
    Ai::Player* user = nullptr;
    Ai::CpuBallUserTactics* tactics = nullptr;
    Ai::PassRegionSolver::Disc targets[10];
    int32_t peakBlocks = 0;
};

// A function-local static, so the first call builds the scene and later calls return the same
// object.
Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_CpuEvaluation(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        f.tactics->EvaluateShared();
        // Decide follows EvaluateShared in each pass, as it works from what that call has just
        // refreshed.
        f.tactics->Decide();
        benchmark::DoNotOptimize(f.tactics->GetDecision().m_classId);
    }
    f.NotePeak();
}
BENCHMARK(BM_CpuEvaluation)->Unit(benchmark::kMicrosecond);

void BM_IntervalsAndTenSolves(benchmark::State& state) {
    Fixture& f = TheFixture();
    // Read once before the loop, so the lookup is not timed and each pass solves from the same
    // point.
    const Vector3 origin = f.tactics->GetMemory().GetBallUsePoint();
    for (auto _ : state) {
        Ai::IntervalList list;
        list.Init(f.tactics, Ai::Arc::FullCircle(), 0.0f, 0.0f, nullptr, 60.0f, 20.0f);
        // The order matters: Init, then the blocked arcs, then the free arcs, and only then the
        // FindFreeArc queries below.
        list.BuildBlockedArcs();
        list.BuildFreeArcs();
        // Sampled while the list is still in scope, so heap blocks it holds are counted.
        f.NotePeak();
        int32_t solved = 0;
        for (const auto& target : f.targets) {
            const Ai::Arc arc = list.FindFreeArc(Ai::GetHeading(target.centre - origin));
            // A heading with no free arc of positive width is skipped, so a pass may run fewer
            // than ten solves.
            if (arc.GetWidth() <= 0.0f) continue;
            Ai::PassRegionSolver solver;
            // A full circle is handed over as 0 to kTwoPi rather than by the arc's own start and
            // end.
            solver.Init(&target, origin, arc.IsFullCircle() ? 0.0f : arc.GetStart(),
                        arc.IsFullCircle() ? Ai::kTwoPi : arc.GetEnd(), 5.0f, 60.0f, target.centre);
            solved += solver.Solve();
        }
        benchmark::DoNotOptimize(solved);
    }
}
BENCHMARK(BM_IntervalsAndTenSolves)->Unit(benchmark::kMicrosecond);

// Every team-mate's nearest opponent by their true positions.
void BM_BruteForceNearest(benchmark::State& state) {
    Fixture& f = TheFixture();
    Ai::Game& game = f.match.GameRef();
    const Ai::Team* own = game.GetTeam(f.scene.userSide);
    // Sides are numbered 0 and 1, so 1 - userSide gives the opponents.
    const Ai::Team* other = game.GetTeam(1 - f.scene.userSide);
    for (auto _ : state) {
        float total = 0.0f;
        for (int32_t i = 0; i < own->GetPlayerCount(); ++i) {
            const Vector3 p = own->GetPlayer(i)->GetPosition();
            float best = 9e20f;
            for (int32_t k = 0; k < other->GetPlayerCount(); ++k) {
                const Vector3 d = other->GetPlayer(k)->GetPosition() - p;
                // Squared ground distance, leaving out height and the square root: offsets of 3 in
                // x and 4 in z give 25, and the nearest opponent stays the same.
                const float l = d.x * d.x + d.z * d.z;
                if (l < best) best = l;
            }
            total += best;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_BruteForceNearest)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Builds the fixture up front rather than inside whichever benchmark happens to run first.
    TheFixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double evaluation = reporter.Time("BM_CpuEvaluation");
    const double solves = reporter.Time("BM_IntervalsAndTenSolves");
    const double brute = reporter.Time("BM_BruteForceNearest");
    // Both ratios divide by the brute-force time, so the summary needs three positive times; 50 us
    // against 2 us prints 25.0.
    if (evaluation > 0 && solves > 0 && brute > 0)
        std::printf("CPU evaluation %.2f us, free arcs and ten solves %.2f us, brute-force nearest %.2f us; "
                    "ratios %.1f and %.1f\n",
                    evaluation, solves, brute, evaluation / brute, solves / brute);
    // The scan never calls NotePeak, so this stays 0 when a filter leaves out the other two
    // benchmarks.
    std::printf("AI heap peak live blocks %d (767 allowed)\n", int(TheFixture().peakBlocks));
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
