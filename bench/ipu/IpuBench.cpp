// One 640 x 448 intra picture decoded by our unit's decoder into 32-bit
// macroblocks, against the same decode with a plain floating-point inverse
// DCT; milliseconds a picture, pictures a second and the ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/IpuCodec.h"

namespace {

using namespace platform::ipu;

// Both benchmarks run the same Decode loop over one encoded stream and differ only in the flag
// passed to UseReferenceIdct. The stream is encoded once, on first use, from a computed picture,
// so both paths read identical bytes. After the runs, main looks the two times up by benchmark
// name and divides them.
constexpr int kWidth = 640, kHeight = 448;

const std::vector<uint8_t>& Stream() {
    static const std::vector<uint8_t> stream = [] {
        std::vector<uint8_t> p(size_t(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* q = &p[(size_t(y) * kWidth + x) * 4];
                // The swing of 100 around 128 keeps this between 28 and 228, so the cast to a byte
                // can't wrap; the next channel stays within 38 to 218.
                q[0] = uint8_t(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.03));
                q[1] = uint8_t(128 + 90 * std::sin((x + y) * 0.02));
                q[2] = uint8_t((x ^ y) & 0xFF);
                q[3] = 0x80;
            }
        return EncodeIntraStream({p.data()}, kWidth, kHeight, {});
    }();
    return stream;
}

void ToRgba(const YCbCrMacroblock& mb, void* out) {
    MacroblockToRgba32(mb, AlphaThresholds{}, static_cast<uint8_t*>(out));
}

void Decode(benchmark::State& state, bool reference) {
    const std::vector<uint8_t>& stream = Stream();
    IntraDecoder decoder;
    decoder.UseReferenceIdct(reference);
    // Room for one 16 x 16 macroblock at 4 bytes a pixel.
    uint8_t rgba[1024];
    for (auto _ : state) {
        // A new source for each iteration, so that every decode starts at the stream's first byte.
        BitSource bits;
        bits.Append(stream.data(), stream.size());
        bool dct = false;
        // The control byte leads the stream and has to be taken off before DecodePicture, which
        // needs the fields and the dct flag it yields.
        const CodingFields f = ControlByteFields(uint8_t(bits.Get(8)), &dct);
        const char* err = decoder.DecodePicture(bits, f, dct, 1, ToRgba, rgba);
        // A full picture is 40 x 28 = 1120 macroblocks; any other count is treated as a failure
        // even without an error text.
        if (err || decoder.Macroblocks() != (kWidth / 16) * (kHeight / 16)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(rgba);
    }
}

void BM_IpuPicture(benchmark::State& state) { Decode(state, false); }
void BM_IpuPictureFloatIdct(benchmark::State& state) { Decode(state, true); }
BENCHMARK(BM_IpuPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IpuPictureFloatIdct)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Time("BM_IpuPicture"), reference = reporter.Time("BM_IpuPictureFloatIdct");
    if (ours > 0 && reference > 0)
        std::printf("640 x 448 intra picture (%zu bytes): %.2f ms, %.0f pictures a second; float IDCT path %.2f ms; "
                    "ratio %.2f\n",
                    Stream().size(), ours, 1000.0 / ours, reference, reference / ours);
    benchmark::Shutdown();
    return 0;
}
