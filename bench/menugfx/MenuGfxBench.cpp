// One full menu frame through MenuGraphicList::DrawGraphics (160 instances of
// eight shared symbols and 40 strings of 40 characters, eight of them in a
// second loaded font) against copying the same number of quadwords with
// memcpy, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/RatioReporter.h"
#include "core/FrameHeaps.h"
#include "gfx/TexManager.h"
#include "menu/Menu.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuGraphicList.h"
#include "menu/graphics/MenuString.h"
#include "menu/text/Fonts.h"
#include "platform/GsMemory.h"
#include "render/DisplaySettings.h"
#include "render/FrameBuffer.h"
#include "render/ViewPort.h"
#include "tools/mkfont/MkFont.h"

namespace {

// Measures what building a menu's draw packets costs beyond the bare memory writes. Frame holds a
// complete menu scene, built once and shared by both benchmarks; its Draw rewinds the frame heaps,
// draws the scene and returns how many packet bytes that took. The first benchmark times Draw,
// while the second calls it once, untimed, to learn the size and then times a plain copy of as
// many bytes.
const char kText[] = "The quick brown fox jumps over Lazy Dogs";  // 40 characters

struct Frame {
    Frame() : screen(0, 640, 512, platform::kPsmCt32, platform::kPsmZ24, 2, true, false), vp(&screen, 0, 0, 640, 512) {
        SetDisplaySettings(DisplaySettings{});
        CreateMenuPHeap();
        THeap::Create(true);
        TexManager::Init(0x300000, 0, 0);
        TexManager::SetVramMode(0);
        FontManager::SetScreenSize(640, 512);
        std::vector<mkfont::Glyph> glyphs(256);
        for (int c = 33; c < 256; ++c) glyphs[size_t(c)] = {6, 8, 0, 8, 6 + c % 3, std::vector<uint8_t>(48, 9)};
        const std::vector<uint8_t> file = mkfont::BuildFontFile(glyphs, 64, 0, false, {});
        for (int slot : {2, 5}) FontManager::m_fm.LoadFontData(slot, "bench.fnt", file.data(), file.size(), kFontColour, false);
        for (int i = 0; i < 8; ++i) {
            symbols[i] = std::make_unique<MenuGraphicList>();
            auto* label = new MenuString();
            label->Append("Symbol");
            label->Setup();
            symbols[i]->Add(label);
            char name[24];
            std::snprintf(name, sizeof name, "symbol%d", i);
            // The table is given a bare pointer; the list itself stays owned by the symbols array.
            Menu::mMenuReferences.AddLabel(name, symbols[i].get());
        }
        // Every fifth entry, starting with 4, is a string, and the rest are instances. With the
        // label taken from i % 8, each symbol is placed 20 times.
        for (int i = 0; i < 200; ++i) {
            if (i % 5 == 4) {
                auto* s = new MenuString();
                s->Append(kText);
                // True for 4, 29, 54 and so on up to 179: those 8 strings use font slot 5, the
                // other 32 slot 2.
                s->m_font = i % 25 == 4 ? 5 : 2;
                s->SetPosition(0.05f, 0.0045f * float(i));
                s->Setup();
                looks.Add(s);
            } else {
                auto* instance = new MenuGraphicInstance();
                char name[24];
                std::snprintf(name, sizeof name, "symbol%d", i % 8);
                instance->SetLabel(name);
                instance->SetPosition(0.001f * float(i), 0.0045f * float(i));
                instance->Setup();
                looks.Add(instance);
            }
        }
    }
    // This body runs before the members are destroyed, so the labels are cleared while the symbols
    // they point at still exist.
    ~Frame() {
        looks.Reset();
        Menu::mMenuReferences.ClearLabels();
        FontManager::m_fm.Reset();
        THeap::Free();
        FreePHeap();
    }
    // One menu frame from the start of the packet heap's half; the bytes it wrote.
    uint32_t Draw() {
        // Both heaps restart at the front of their current half and nothing here swaps halves, so
        // each call writes over the previous call's packets and memory use doesn't grow with the
        // iteration count.
        uint8_t* start = gPHeapBuffer != 0 ? gPHeap2 : gPHeap1;
        gPHeap = start;
        THeap::gTHeap = THeap::gTHeapBuffer != 0 ? THeap::gTHeap2 : THeap::gTHeap1;
        looks.DrawGraphics(&vp);
        vp.ResetPendingLists();
        return static_cast<uint32_t>(gPHeap - start);
    }

    // Must stay declared before vp, whose constructor takes its address: members are built in
    // order of declaration.
    FrameBuffer screen;
    ViewPort vp;
    std::unique_ptr<MenuGraphicList> symbols[8];
    MenuGraphicList looks;
};

Frame& TheFrame() {
    static Frame frame;
    return frame;
}

void BM_DrawGraphics(benchmark::State& state) {
    Frame& frame = TheFrame();
    uint32_t bytes = 0;
    for (auto _ : state) {
        bytes = frame.Draw();
        benchmark::ClobberMemory();
    }
    // A quadword is 16 bytes, so 4096 bytes would show as 256.
    state.counters["quadwords"] = bytes / 16.0;
}
BENCHMARK(BM_DrawGraphics);

// The reference: the frame's quadwords copied with memcpy.
void BM_MemcpyQuadwords(benchmark::State& state) {
    const uint32_t bytes = TheFrame().Draw();
    // Both buffers are allocated and filled ahead of the loop, which keeps allocation and the
    // first touch of their pages out of the timing.
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.counters["quadwords"] = bytes / 16.0;
}
BENCHMARK(BM_MemcpyQuadwords);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_DrawGraphics", "BM_MemcpyQuadwords", "ns");
    return 0;
}
