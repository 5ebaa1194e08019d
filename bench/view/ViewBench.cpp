// A frame of the view: ViewRenderFrame over 20 viewports with 10 queued
// lists each (a small GS packet a list), walked by the null sink as a
// headless run does, against copying the bytes the walk reads into one
// buffer with memcpy. The lists are built outside the timed part.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/RatioReporter.h"
#include "core/FrameHeaps.h"
#include "platform/Dma.h"
#include "platform/GsMemory.h"
#include "platform/GsRegs.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/View.h"
#include "render/ViewPort.h"

namespace {

constexpr int kViewPorts = 20;
constexpr int kListsEach = 10;

// Construction sets up the heaps, the view and its main area once; Queue then refills the
// viewports before each frame. viewPorts owns the viewports, while the view is handed bare
// pointers, so they must outlive its use of them.
struct Scene {
    Scene() {
        CreatePHeap(1u << 20);
        THeap::Create(true);
        View::Init(640, 512, 640, 512, 3, platform::kPsmCt32, platform::kPsmZ32, 2, View::kLayoutDoubleBuffered, 0, 0);
        View::MakeMainAreaViewPort();
        for (int i = 0; i < kViewPorts; ++i) {
            // Neighbours are staggered by 16 and 8, so the last viewport, i = 19, gets 304 and
            // 152.
            viewPorts.push_back(std::make_unique<ViewPort>(&View::m_instance, uint16_t(16 * i), uint16_t(8 * i), 200, 150));
            View::AddViewPort(viewPorts.back().get());
        }
    }
    // The frame's lists, on the packet heap's other half.
    void Queue() {
        SwapPHeap();
        THeap::Swap();
        for (auto& vp : viewPorts)
            for (int l = 0; l < kListsEach; ++l) {
                DrawList list;
                list.OpenOnPacketHeap();
                list.OpenDirect();
                // Room for four 16-byte quadwords: the tag, then three register writes at 16, 32
                // and 48. The count of 3 in the tag must match those writes.
                uint8_t* p = list.Reserve(4 * 16);
                gsword::PutAdTag(p, 3);
                gsword::PutAd(p + 16, platform::kGsRegPrim, platform::kGsSprite);
                gsword::PutAd(p + 32, platform::kGsRegXyz2, 0);
                gsword::PutAd(p + 48, platform::kGsRegXyz2, 0x10001000);
                list.CloseDirect();
                vp->QueueLists(list.Close(), DmaList());
            }
    }
    std::vector<std::unique_ptr<ViewPort>> viewPorts;
};

Scene& TheScene() {
    // The library may call a benchmark function several times while it settles on an iteration
    // count; the static keeps the set-up to one run.
    static Scene scene;
    return scene;
}

uint64_t gBytesPerFrame = 0;

void BM_ViewRenderFrame(benchmark::State& state) {
    Scene& scene = TheScene();
    platform::NullDmaSink sink;
    platform::SetDmaSink(&sink);
    for (auto _ : state) {
        state.PauseTiming();
        scene.Queue();
        state.ResumeTiming();
        ViewRenderFrame();
    }
    // The sink is a local, so it is unhooked before it goes out of scope.
    platform::SetDmaSink(nullptr);
    // The sink is new in each call, so its count covers just this run's frames and the division
    // gives one frame's bytes.
    gBytesPerFrame = sink.counts.bytesRead / std::max<uint64_t>(1, state.iterations());
    state.counters["bytes_per_frame"] = double(gBytesPerFrame);
}
BENCHMARK(BM_ViewRenderFrame);

void BM_MemcpyFrameBytes(benchmark::State& state) {
    // Relies on the frame benchmark being registered, and so run, first; if a filter leaves it
    // out, 64 KiB stands in.
    const size_t bytes = gBytesPerFrame != 0 ? gBytesPerFrame : 64 * 1024;
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrameBytes);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Nanoseconds to microseconds.
    const double ours = reporter.Time("BM_ViewRenderFrame") / 1000.0;
    const double plain = reporter.Time("BM_MemcpyFrameBytes") / 1000.0;
    std::printf("ViewRenderFrame with %d viewports of %d lists: %.1f us a frame (%llu bytes walked); memcpy of the "
                "same bytes %.2f us; ratio %.1f\n",
                kViewPorts, kListsEach, ours, static_cast<unsigned long long>(gBytesPerFrame), plain,
                plain > 0 ? ours / plain : 0.0);
    return 0;
}
