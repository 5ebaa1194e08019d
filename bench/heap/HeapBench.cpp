// The engine's heaps against the C library's malloc on the same workload: a
// frame's worth of allocations and releases with game-like sizes and
// lifetimes (many short-lived small blocks, fewer long-lived large ones).
// Each pair's time ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "core/MemPool.h"
#include "core/SmallBlockAllocator.h"

namespace {

constexpr uint32_t kSlots = 4096;      // blocks alive at once
constexpr uint32_t kHotSlots = 512;    // slots that turn over every frame
constexpr uint32_t kOpsPerFrame = 1000;
constexpr uint32_t kScriptOps = 1 << 16;

struct Op {
    uint32_t slot;
    uint32_t size;
};

uint32_t NextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Sizes: 70% 8-128 bytes (nodes, strings), 22% up to 2 KB (records), 7% up
// to 32 KB (buffers), 1% up to 256 KB (loaded files). Nine in ten operations
// land on the hot slots, so small blocks mostly live a frame or two while the
// cold slots keep their blocks for many frames.
std::vector<Op> MakeScript(bool smallOnly) {
    std::vector<Op> ops(kScriptOps);
    uint32_t state = 0x1234567u;
    for (Op& op : ops) {
        const uint32_t kind = NextRandom(state) % 100;
        const uint32_t r = NextRandom(state);
        if (smallOnly || kind < 70)
            op.size = 1 + r % 128;
        else if (kind < 92)
            op.size = 129 + r % 1920;
        else if (kind < 99)
            op.size = 2048 + r % 30720;
        else
            op.size = 32768 + r % 229376;
        const bool hot = NextRandom(state) % 10 != 0;
        op.slot = hot ? NextRandom(state) % kHotSlots : kHotSlots + NextRandom(state) % (kSlots - kHotSlots);
    }
    return ops;
}

const std::vector<Op>& Script(bool smallOnly) {
    static const std::vector<Op> mixed = MakeScript(false);
    static const std::vector<Op> small = MakeScript(true);
    return smallOnly ? small : mixed;
}

struct MainHeap {
    static void* Alloc(uint32_t size) { return Malloc(size); }
    static void Release(void* p, uint32_t) { Free(p); }
};
struct SmallBlocks {
    static void* Alloc(uint32_t size) { return SmallBlockAllocator::Alloc(size); }
    static void Release(void* p, uint32_t size) { SmallBlockAllocator::OutlineFree(p, size); }
};
struct CLibrary {
    static void* Alloc(uint32_t size) { return std::malloc(size); }
    static void Release(void* p, uint32_t) { std::free(p); }
};

template <class Heap>
void RunFrames(benchmark::State& state, bool smallOnly) {
    const std::vector<Op>& ops = Script(smallOnly);
    std::vector<void*> blocks(kSlots, nullptr);
    std::vector<uint32_t> sizes(kSlots, 0);
    size_t next = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kOpsPerFrame; ++i) {
            const Op& op = ops[next];
            next = (next + 1) % ops.size();
            if (blocks[op.slot] != nullptr) Heap::Release(blocks[op.slot], sizes[op.slot]);
            void* p = Heap::Alloc(op.size);
            static_cast<char*>(p)[0] = 1;  // touch it, as a user would
            blocks[op.slot] = p;
            sizes[op.slot] = op.size;
        }
        benchmark::ClobberMemory();
    }
    for (uint32_t s = 0; s < kSlots; ++s)
        if (blocks[s] != nullptr) Heap::Release(blocks[s], sizes[s]);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kOpsPerFrame);
}

void BM_MainHeap_Mixed(benchmark::State& s) { RunFrames<MainHeap>(s, false); }
void BM_Glibc_Mixed(benchmark::State& s) { RunFrames<CLibrary>(s, false); }
void BM_SmallBlock_Mixed(benchmark::State& s) { RunFrames<SmallBlocks>(s, false); }
void BM_SmallBlock_Small(benchmark::State& s) { RunFrames<SmallBlocks>(s, true); }
void BM_Glibc_Small(benchmark::State& s) { RunFrames<CLibrary>(s, true); }

BENCHMARK(BM_MainHeap_Mixed);
BENCHMARK(BM_Glibc_Mixed);
BENCHMARK(BM_SmallBlock_Mixed);
BENCHMARK(BM_SmallBlock_Small);
BENCHMARK(BM_Glibc_Small);

// The summary's ratio of two runs' times per frame.
void PrintRatio(const bench::RatioReporter& reporter, const char* ours, const char* theirs) {
    const double a = reporter.Time(ours), b = reporter.Time(theirs);
    if (a <= 0 || b <= 0) return;
    std::printf("ratio %s / %s: %.2f (time per frame of %u operations)\n", ours, theirs, a / b, kOpsPerFrame);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio(reporter, "BM_MainHeap_Mixed", "BM_Glibc_Mixed");
    PrintRatio(reporter, "BM_SmallBlock_Mixed", "BM_Glibc_Mixed");
    PrintRatio(reporter, "BM_SmallBlock_Small", "BM_Glibc_Small");
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
