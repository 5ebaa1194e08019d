// A match-like frame at 640 x 448 (a textured pitch, 40,000 textured Gouraud
// triangles with depth, 200 blended sprites; tests/common/GsMatchFrame.h),
// sent as one GIF chain to the host chip's sink and to the reference chip's
// in the same run: frames per second of each and their ratio, then how far
// the two pictures differ, and a digest of the host chip's picture (which
// speed work must leave as it is). FOOTBALL_BENCH_GS_PNG names a PNG to write
// the two frames and their difference to; FOOTBALL_BENCH_GS_SCENES=N prints
// one digest over N random scenes (tests/common/GsRandomScenes.h), the wider
// check that speed work changed no pixel in any drawing state.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/RatioReporter.h"
#include "platform/DmaRecording.h"
#include "platform/Gs.h"
#include "tests/common/GsCompare.h"
#include "tests/common/GsMatchFrame.h"
#include "tests/common/GsRandomScenes.h"
#include "tests/common/ReferenceGs.h"

namespace {

const platform::DmaRecording& Frame() {
    static const platform::DmaRecording frame = test::BuildMatchFrame(test::MatchFrameOptions{});
    return frame;
}

void BM_HostChipFrame(benchmark::State& state) {
    auto chip = std::make_unique<platform::GsChip>();
    platform::GsDmaSink sink(*chip);
    for (auto _ : state) platform::ReplayDmaRecording(Frame(), sink);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HostChipFrame)->Unit(benchmark::kMillisecond);

// The same frame with drawing threads beside the caller's, each frame
// drawn to its end: by the clock, as the threads' work is not the caller's.
void BM_HostChipFrameThreads(benchmark::State& state) {
    auto chip = std::make_unique<platform::GsChip>();
    chip->SetDrawThreads(int(state.range(0)));
    platform::GsDmaSink sink(*chip);
    for (auto _ : state) {
        platform::ReplayDmaRecording(Frame(), sink);
        chip->FinishDrawing();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HostChipFrameThreads)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The frame's parts on the host chip, so that a change shows where it
// helped: the clear and the pitch alone, with the players' triangles, with
// the sprites.
const platform::DmaRecording& PartFrame(int part) {
    static const platform::DmaRecording background = test::BuildMatchFrame({.triangles = 0, .sprites = 0});
    static const platform::DmaRecording players = test::BuildMatchFrame({.sprites = 0});
    static const platform::DmaRecording sprites = test::BuildMatchFrame({.triangles = 0});
    return part == 0 ? background : (part == 1 ? players : sprites);
}

void BM_HostChipPart(benchmark::State& state) {
    const platform::DmaRecording& frame = PartFrame(int(state.range(0)));
    auto chip = std::make_unique<platform::GsChip>();
    platform::GsDmaSink sink(*chip);
    for (auto _ : state) platform::ReplayDmaRecording(frame, sink);
}
BENCHMARK(BM_HostChipPart)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ReferenceFrame(benchmark::State& state) {
    auto ref = std::make_unique<test::ReferenceGs>();
    for (auto _ : state) test::ReplayIntoReference(Frame(), *ref);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pixels"] = double(ref->PixelsWritten()) / double(state.iterations());
}
BENCHMARK(BM_ReferenceFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter gives each time per iteration in its unit, milliseconds here.
    const double ours = reporter.Time("BM_HostChipFrame"), reference = reporter.Time("BM_ReferenceFrame");
    if (ours > 0 && reference > 0)
        std::printf("host chip %.1f frames/s, reference %.1f frames/s, host chip %.2f times the reference's speed\n",
                    1e3 / ours, 1e3 / reference, reference / ours);

    const double background = reporter.CpuTime("BM_HostChipPart/0");
    if (background > 0)
        std::printf("host chip's processor time: clear and pitch %.2f ms, players' triangles %.2f ms, sprites %.2f ms\n",
                    background, reporter.CpuTime("BM_HostChipPart/1") - background,
                    reporter.CpuTime("BM_HostChipPart/2") - background);

    // One frame from fresh chips, compared.
    const test::ChipAgainstReference both =
        test::DrawBothAndCompare(Frame(), 0, 0, 0, test::kMatchFrameWidth, test::kMatchFrameHeight, 8);
    std::printf("host chip against reference (tolerance 8): %s\n", test::DescribeDifference(both.difference).c_str());
    // A faster host chip must draw the very same picture: its digest stays.
    uint64_t digest = 14695981039346656037ull;
    for (const uint8_t byte : both.chip.pixels) digest = (digest ^ byte) * 1099511628211ull;
    std::printf("host chip picture digest: %016llx\n", static_cast<unsigned long long>(digest));
    if (const char* scenes = std::getenv("FOOTBALL_BENCH_GS_SCENES")) {
        const uint32_t count = uint32_t(std::strtoul(scenes, nullptr, 10));
        std::printf("random scenes 0-%u digest: %016llx (with four drawing threads %016llx)\n",
                    count > 0 ? count - 1 : 0, static_cast<unsigned long long>(test::RandomScenesDigest(0, count)),
                    static_cast<unsigned long long>(test::RandomScenesDigest(0, count, 4)));
    }
    if (const char* png = std::getenv("FOOTBALL_BENCH_GS_PNG")) {
        std::string error;
        if (!test::WriteComparisonPng(png, both.chip, both.reference, &error)) std::printf("%s: %s\n", png, error.c_str());
    }
    benchmark::Shutdown();
    return 0;
}
