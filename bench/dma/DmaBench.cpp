// The chain walker with the null sink over a frame-sized chain (about 1 MB of
// packets: unpacked vertex batches, GS register packets and a texture
// upload per batch), against a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/Arena.h"
#include "platform/ByteOrder.h"
#include "platform/ChainWalker.h"
#include "platform/Dma.h"
#include "platform/DmaAddress.h"

namespace {

using platform::VifCode;

struct Frame {
    uint8_t* base = nullptr;
    uint32_t bytes = 0;
    uint32_t chain = 0;
};

// Built at the arena's top, which nothing else in this program uses.
Frame BuildFrame() {
    constexpr uint32_t kRoom = 2u << 20;
    Frame f;
    f.base = platform::ArenaBase() + platform::ArenaSize() - kRoom;
    uint8_t* p = f.base;
    auto quad = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        platform::WriteU32LE(p, a);
        platform::WriteU32LE(p + 4, b);
        platform::WriteU32LE(p + 8, c);
        platform::WriteU32LE(p + 12, d);
        p += 16;
    };
    while (p - f.base < (1 << 20)) {
        // Data follows: cycle, 64 vertices of V4-16, then 20 loops of three
        // registers by DIRECT, then a 4 KiB image by DIRECT.
        const uint32_t qwc = 1 + 32 + 1 + 61 + 1 + 1 + 256;
        quad(0x10000000 | qwc, 0, 0, 0);
        quad(VifCode(platform::kVifStcycl, 0, 0x0404), 0, 0, VifCode(0x6D, 64, 0));
        for (int i = 0; i < 32; ++i) quad(i, i + 1, i + 2, i + 3);
        quad(0, 0, 0, VifCode(platform::kVifDirect, 0, 61));
        quad(20, 3u << 28, 0x412, 0);  // PACKED, three registers
        for (int i = 0; i < 60; ++i) quad(i, 0, i, 0);
        quad(0, 0, 0, VifCode(platform::kVifDirect, 0, 257));
        quad(256 | 0x8000, 2u << 26, 0, 0);  // IMAGE, end of packet
        for (int i = 0; i < 256; ++i) quad(i, i, i, i);
    }
    quad(0x70000000, 0, 0, 0);
    f.bytes = static_cast<uint32_t>(p - f.base);
    f.chain = platform::DmaAddressOf(f.base);
    return f;
}

const Frame& TheFrame() {
    static Frame f = BuildFrame();
    return f;
}

void BM_WalkFrameChain(benchmark::State& state) {
    const Frame& f = TheFrame();
    platform::NullDmaSink sink;
    platform::SetDmaSink(&sink);
    for (auto _ : state) platform::DmaSendChain(platform::DmaChannel::Vif1, f.chain);
    platform::SetDmaSink(nullptr);
    state.SetBytesProcessed(int64_t(state.iterations()) * f.bytes);
    state.counters["gif_tags_per_walk"] = double(sink.counts.gifTags) / double(state.iterations());
}
BENCHMARK(BM_WalkFrameChain);

void BM_MemcpyFrame(benchmark::State& state) {
    const Frame& f = TheFrame();
    std::vector<uint8_t> to(f.bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), f.base, f.bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * f.bytes);
}
BENCHMARK(BM_MemcpyFrame);

}  // namespace

BENCHMARK_MAIN();
