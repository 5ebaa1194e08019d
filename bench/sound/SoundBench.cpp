// The host mixer's frame with all 48 voices playing (looping tones at
// different pitches and levels, pitch stepping, interpolation, envelopes)
// against a plain reference mix that adds 48 pre-resampled 16-bit buffers
// with saturation: microseconds a frame, the multiple of real time at 50 Hz,
// their ratio and the share of a 20 ms frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/SoundMixer.h"

namespace {

constexpr int kVoices = platform::kMixerVoices;
constexpr int kPairs = platform::MixSamplesPerFrame(50);

const std::vector<int8_t>& Tone() {
    static const std::vector<int8_t> tone = [] {
        std::vector<int8_t> d(20000);
        for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<int8_t>(std::lround(90 * std::sin(i * 0.21)));
        return d;
    }();
    return tone;
}

void BM_MixFrame48Voices(benchmark::State& state) {
    platform::SoundMixer mixer(50);
    platform::MixerSound s;
    s.data = Tone().data();
    s.count = static_cast<uint32_t>(Tone().size());
    s.loop = true;
    s.loopStart = 1000;
    for (int v = 0; v < kVoices; ++v) mixer.Start(v, s, 2000 + 97 * v, 0x3FFF - 200 * v, 200 * v, v % 16, 8);
    std::vector<int16_t> out(2 * kPairs);
    for (auto _ : state) {
        mixer.MixFrame(out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    int sounding = 0;
    for (int v = 0; v < kVoices; ++v) sounding += mixer.Sounding(v);
    state.counters["voices_sounding"] = sounding;
}
BENCHMARK(BM_MixFrame48Voices);

void BM_ReferenceMix48Buffers(benchmark::State& state) {
    std::vector<std::vector<int16_t>> buffers(kVoices, std::vector<int16_t>(2 * kPairs));
    for (int v = 0; v < kVoices; ++v)
        for (int k = 0; k < 2 * kPairs; ++k) buffers[v][k] = static_cast<int16_t>(Tone()[(k * 3 + v) % 20000] * 200);
    std::vector<int32_t> acc(2 * kPairs);
    std::vector<int16_t> out(2 * kPairs);
    for (auto _ : state) {
        std::fill(acc.begin(), acc.end(), 0);
        for (const std::vector<int16_t>& b : buffers)
            for (int k = 0; k < 2 * kPairs; ++k) acc[k] += b[k];
        for (int k = 0; k < 2 * kPairs; ++k) out[k] = static_cast<int16_t>(std::clamp(acc[k], -32768, 32767));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReferenceMix48Buffers);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter's times are nanoseconds per iteration (one frame).
    const double ours = reporter.Time("BM_MixFrame48Voices") / 1000.0;
    const double plain = reporter.Time("BM_ReferenceMix48Buffers") / 1000.0;
    std::printf("48 voices: %.1f us a frame (%.0f times real time at 50 Hz, %.2f %% of a 20 ms frame); "
                "plain mix of 48 buffers %.1f us; ratio %.1f\n",
                ours, ours > 0 ? 20000.0 / ours : 0.0, ours / 200.0, plain, plain > 0 ? ours / plain : 0.0);
    return 0;
}
