// The pose program over a 27-joint skeleton, one clip and a three-leaf blend,
// against the same arithmetic done directly (key decode, interpolation,
// slerp, matrix build) in the same run; prints nanoseconds per joint and the
// ratio, then runs the registered benchmarks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "anim/layer/PoseMath.h"
#include "core/MathUtil.h"
#include "tests/anim/PoseFixture.h"

namespace {

constexpr int kJoints = 27;

struct Scene {
    test::ChannelBuilder ch;
    std::vector<uint8_t> channels;
    IAL0_Animation anim;
    test::PoseBench bench{kJoints};
    std::vector<uint32_t> oneClip, threeLeaves;

    Scene() {
        // Sets bits 0 to 26, one for each joint. The shift is done in 32 bits, so kJoints has to
        // stay below 32.
        ch.rotMask = (1u << kJoints) - 1;
        ch.transMask = 1;
        for (int k = 0; k < 2; ++k) {
            std::vector<uint32_t> block;
            // Block k = 1 differs from block k = 0 by only 1, 5 and 7 in the three key values, so
            // each joint turns a little between the two. Joint 2 packs (326, 194, 80), then (327,
            // 199, 87).
            for (int j = 0; j < kJoints; ++j) block.push_back(PoseMath::PackKey(300 + 13 * j + k, 97 * j + 5 * k, 40 * j + 7 * k));
            for (float v : {0.0f, 0.0f, 0.1f * k}) block.push_back(test::FloatWord(v));
            ch.blocks.push_back(block);
        }
        ch.table = {0, 0, 1, 1, 1};
        channels = ch.Build();
        anim = test::MakeAnimation(channels, 3);
        for (int j = 0; j < kJoints; ++j) bench.binds[j] = Matrix44::RotY(0.1f * j);
        bench.Upload();
        // Only this first result is kept. The program below writes 0.5f and 0.75f by hand for the
        // other two samples, so a change to these times must be carried into those words and into
        // RunPlain's fractions.
        const float h = bench.AddSample(anim, 0.5f);
        oneClip = {kPoseSample, test::FloatWord(h), kPoseFinish, kPoseEnd};
        bench.AddSample(anim, 1.0f);
        bench.AddSample(anim, 1.5f);
        // The words read in postfix order: two samples, a blend by 0.3, a third sample, then a
        // blend of that result by 0.6. RunPlain nests its slerps the same way, which keeps the two
        // timings comparable.
        threeLeaves = {kPoseSample, test::FloatWord(h),  kPoseSample, test::FloatWord(0.5f), kPoseBlend,
                       test::FloatWord(0.3f), kPoseSample, test::FloatWord(0.75f), kPoseBlend, test::FloatWord(0.6f),
                       kPoseFinish, kPoseEnd};
    }

    void RunPose(const std::vector<uint32_t>& words) { bench.Run(words); }

    // The same three leaves and two blends, computed directly per joint.
    void RunPlain(Matrix44* out) const {
        for (int j = 0; j < kJoints; ++j) {
            // A block holds its rotation keys first, so the joint number indexes them directly.
            // The three translation floats after them are not read here.
            const uint32_t a = ch.blocks[0][j], b = ch.blocks[1][j];
            const Vector3 ka = PoseMath::DecodeKey(a), kb = PoseMath::DecodeKey(b);
            const Vector3 l1 = PoseMath::InterpolateKeys(ka, kb, 0.25f);
            const Vector3 l2 = PoseMath::InterpolateKeys(ka, kb, 0.5f);
            const Vector3 l3 = PoseMath::InterpolateKeys(ka, kb, 0.75f);
            const Vector3 q = PoseMath::BlendSlerp(PoseMath::BlendSlerp(l1, l2, 0.3f, 0.999f), l3, 0.6f, 0.999f);
            Vector3 rows[3];
            MathUtil::QuaternionToRows(rows, q);
            Matrix44 m;
            // Fills rows 0 to 2 only; row 3 stays as the Matrix44 constructor left it.
            for (int r = 0; r < 3; ++r) m.SetRow(r, rows[r]);
            out[j] = m * bench.binds[j];
        }
    }
};

Scene& TheScene() {
    // Built on the first call and shared by every benchmark. main makes that call before it starts
    // a clock, so the set-up is in none of the timings.
    static Scene scene;
    return scene;
}

void BM_PoseProgramOneClip(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) s.RunPose(s.oneClip);
    // The library divides this joint count by the elapsed time and then inverts it, giving seconds
    // per joint: 1000 iterations in 2.7 ms come out as 100n.
    state.counters["ns_per_joint"] = benchmark::Counter(double(state.iterations()) * kJoints,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PoseProgramOneClip);

void BM_PoseProgramThreeLeafBlend(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) s.RunPose(s.threeLeaves);
    state.counters["ns_per_joint"] = benchmark::Counter(double(state.iterations()) * kJoints,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PoseProgramThreeLeafBlend);

void BM_PlainThreeLeafBlend(benchmark::State& state) {
    Scene& s = TheScene();
    Matrix44 out[kJoints];
    for (auto _ : state) {
        s.RunPlain(out);
        benchmark::DoNotOptimize(out);
    }
    state.counters["ns_per_joint"] = benchmark::Counter(double(state.iterations()) * kJoints,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainThreeLeafBlend);

template <class F>
double NsPerJoint(F f) {
    const int reps = 2000;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) f();
    const auto t1 = std::chrono::steady_clock::now();
    // Divides by 2000 * 27 = 54000 joint evaluations, so a total of 5.4 ms gives 100 ns.
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / (double(reps) * kJoints);
}

}  // namespace

int main(int argc, char** argv) {
    Scene& s = TheScene();
    Matrix44 out[kJoints];
    // Both sides are timed here, before the library reads the command line, so the ratio is
    // printed whatever benchmark filter is given.
    const double pose = NsPerJoint([&] { s.RunPose(s.threeLeaves); });
    const double plain = NsPerJoint([&] {
        s.RunPlain(out);
        benchmark::DoNotOptimize(out);
    });
    std::printf("three-leaf blend over %d joints: pose program %.1f ns a joint, plain decode + slerp + matrix %.1f ns a joint, ratio %.2f\n",
                kJoints, pose, plain, pose / plain);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
