// One solve per launch category: network evaluation, prediction and
// correction, as BallPhysics::Launch runs them. Reported as solves per second.
#include <benchmark/benchmark.h>

#include <string>

#include "ball/BallLaunchCategory.h"
#include "ball/BallPhysics.h"

namespace {

// Solve is registered for each category number from 0 to 11 and picks the set-up call by that
// number. Distance, time and, where used, height are the midpoints of the category's own limits.
// Set-up and Launch are both inside the timed loop, while the solver sets are loaded once, on the
// first call.
constexpr float kR = BallPhysics::kRadius;

void Solve(benchmark::State& state) {
    static bool loaded = false;
    if (!loaded) {
        LaunchSolverSets::ms_instance.LoadFromDirectory((std::string(FOOTBALL_BUILD_DIR) + "/disc-stage").c_str());
        loaded = true;
    }
    const int id = static_cast<int>(state.range(0));
    BallPhysics ball(nullptr, BallTiming{50.0f, 1.0f / 50.0f});
    const BallLaunchCategory& c = GetLaunchCategory(id);
    const float d = 0.5f * (c.distanceMin + c.distanceMax);
    const float t = 0.5f * (c.timeMin + c.timeMax);
    for (auto _ : state) {
        // Set again before each solve so that all of them start from the same place. Categories 8
        // and 9 start at a height of 2, the others at one ball radius.
        ball.m_position = BallVec(0.0f, id == 8 || id == 9 ? 2.0f : kR, 0.0f, 1.0f);
        BallLaunch l;
        if (id <= 5) {
            l.SetupGroundPass(ball, BallVec(d, 0, 0), t, BallVec(), 0);
        } else if (id == 6) {
            l.SetupAirPass(ball, BallVec(d, 0, 0), t, BallVec());
        } else if (id <= 9) {
            // The target height is relative to the start: limits of 1 and 3 from a start at 2 give
            // 4.
            l.SetupAirPassByHeight(ball, BallVec(d, ball.m_position.y + 0.5f * (c.heightMin + c.heightMax), 0), t,
                                   BallVec());
        } else {
            l.SetupShot(ball, BallVec(18.0f, 1.0f, 2.0f), BallVec(), id == 10, LaunchHeightBand(), 25.0f);
        }
        ball.Launch(l);
        benchmark::DoNotOptimize(ball.Samples()[ball.LastValidSample()]);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(Solve)->DenseRange(0, 11)->ArgName("category");
BENCHMARK_MAIN();
