// One full 800-sample prediction and one frame step among the sample
// stadium's volumes, against a plain Euler integration of 800 steps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "ball/BallPhysics.h"
#include "ball/CollisionSet.h"

namespace {

// A constant random value keeps each run's path the same. The collision set is borrowed, so it
// must outlive this object.
class BenchEnvironment : public BallEnvironment {
public:
    explicit BenchEnvironment(const CollisionSet* set) : m_set(set) {}
    float Random01() override { return 0.5f; }
    const CollisionSet* ResolveCollisionVolume() override { return m_set; }

private:
    const CollisionSet* m_set;
};

CollisionSet LoadStadium() {
    std::ifstream in(std::string(FOOTBALL_SOURCE_DIR) + "/content/stadiums/millbrook/collisions.txt");
    std::stringstream text;
    text << in.rdbuf();
    CollisionSetDesc desc = ParseCollisionText(text.str(), "collisions.txt");
    // The parsed text goes through the binary form because the set is built from bytes. The
    // callers do this before their timed loop.
    std::vector<uint8_t> bytes = WriteCollisionSet(desc);
    return CollisionSet::FromBytes(bytes.data(), bytes.size(), "collisions.bin");
}

BallLaunch Kick(int state, const BallVec& p, const BallVec& v, const BallVec& spin) {
    BallLaunch launch;
    launch.type = kLaunchDirect;
    launch.initialState.m_position = WithW(p, 1.0f);
    launch.initialState.m_velocity = v;
    launch.initialState.m_angularVelocity = spin;
    // Momentum is derived from the spin here so that the two agree at launch.
    launch.initialState.m_angularMomentum = spin * BallPhysics::kInertia;
    launch.initialState.m_state = state;
    launch.initialState.m_surface = nullptr;
    return launch;
}

// A path that never lands fills every sample: the worst case.
void BM_FullPrediction800(benchmark::State& state) {
    BallPhysics ball;
    BallLaunch launch = Kick(kBallStateUnused, BallVec(0, 40, 0), BallVec(25, 10, 3), BallVec(0, 30, 0));
    for (auto _ : state) {
        ball.Launch(launch);
        benchmark::DoNotOptimize(ball.Samples()[ball.LastValidSample()]);
    }
    // LastValidSample is an index, hence the + 1. It describes the last launch, and every
    // iteration launches the same kick.
    state.counters["samples"] = ball.LastValidSample() + 1;
}
BENCHMARK(BM_FullPrediction800);

// A long kick that bounces, slides, rolls and stops.
void BM_BouncingKickPrediction(benchmark::State& state) {
    BallPhysics ball;
    BallLaunch launch = Kick(kBallFlying, BallVec(-40, 0.108f, 0), BallVec(24, 16, 2), BallVec(0, 0, -20));
    for (auto _ : state) {
        ball.Launch(launch);
        benchmark::DoNotOptimize(ball.Samples()[ball.LastValidSample()]);
    }
    state.counters["samples"] = ball.LastValidSample() + 1;
    state.counters["bounces"] = ball.BounceCount();
}
BENCHMARK(BM_BouncingKickPrediction);

// The frame step with the stadium's whole collision set searched every frame.
void BM_FrameStepInStadium(benchmark::State& state) {
    CollisionSet set = LoadStadium();
    // The ball uses env and env points at set, so this declaration order destroys them in the
    // right order: ball, env, set.
    BenchEnvironment env(&set);
    BallPhysics ball(&env);
    BallLaunch launch = Kick(kBallFlying, BallVec(40, 1.0f, 0), BallVec(20, 3, 1), BallVec());
    ball.Launch(launch);
    for (auto _ : state) {
        // A ball at rest is kicked again so that later iterations still step a moving one. The
        // prediction made by that launch falls inside the timed loop and is spread over the
        // frames.
        if (ball.m_state == kBallAtRest) ball.Launch(launch);
        ball.Update(false);
    }
    state.counters["faces"] = static_cast<double>(set.FaceCount());
}
BENCHMARK(BM_FrameStepInStadium);

// Plain Euler with the same quadratic drag, 800 steps of one frame.
void BM_PlainEuler800(benchmark::State& state) {
    const float dt = 1.0f / 60.0f;
    for (auto _ : state) {
        // Same start position and velocity as BM_FullPrediction800, reset in each iteration, but
        // without spin.
        float p[3] = {0, 40, 0}, v[3] = {25, 10, 3};
        for (int i = 0; i < 800; ++i) {
            float s = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            // The speed is taken once, before any axis changes, so all three are slowed by the
            // same fraction. At the start s is about 27.09 and k about 0.0132, which takes the
            // first component from 25 to about 24.67.
            float k = 0.012f * s / 0.41f * dt;
            for (int a = 0; a < 3; ++a) {
                // The position moves with the old velocity, before drag and gravity change it;
                // swapping the steps would give a different integrator.
                p[a] += v[a] * dt;
                v[a] -= v[a] * k;
            }
            v[1] -= 9.81f * dt;
        }
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_PlainEuler800);

}  // namespace

BENCHMARK_MAIN();
