// A front-end frame: a main menu of 8 items processed (Menu::Process) and
// drawn (Menu::DisplayAll, then the view's frame walked by the null sink as a
// headless run does), against the same frame-loop pass of the view without
// menus, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/RatioReporter.h"
#include "core/Controller.h"
#include "core/FrameHeaps.h"
#include "gfx/TexManager.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"
#include "menu/graphics/MenuGraphic.h"
#include "menu/text/Fonts.h"
#include "platform/Dma.h"
#include "platform/GsMemory.h"
#include "render/DisplaySettings.h"
#include "render/View.h"
#include "tools/mkfont/MkFont.h"

namespace {

// Times two loops over one shared front end to show what the menu calls add to a frame. The
// constructor sets up the heaps, the view, texture memory, a made-up font and the root menu, in
// that order. Both benchmarks reach it through TheFrontEnd, so the first to run builds it, ahead
// of its timed loop. Each pass swaps the heaps, refreshes the pads with nothing held and renders
// the view into a sink that counts the bytes it reads; main prints those counts beside the
// reporter's times.
struct FrontEnd {
    FrontEnd() {
        SetDisplaySettings(DisplaySettings{});
        CreatePHeap(1u << 21);
        THeap::Create(true);
        View::Init(640, 512, 640, 512, 3, platform::kPsmCt32, platform::kPsmZ24, 2, View::kLayoutDoubleBuffered, 0, 0);
        View::MakeMainAreaViewPort();
        // The view has to be set up first, because the size of its frame buffers is passed on
        // here.
        TexManager::Init(View::GetFrameBufferMemorySize(), 0, 0);
        TexManager::SetVramMode(2);
        MenuGraphic::ms_displayWidth = 640;
        MenuGraphic::ms_displayHeight = 512;
        FontManager::SetScreenSize(640, 512);
        std::vector<mkfont::Glyph> glyphs(256);
        // Codes 33 to 255 get a 6 by 8 glyph, hence the 48 bytes; the space and the codes below it
        // keep an empty one. The fifth number cycles through 6, 7 and 8: 65 % 3 is 2, so 'A' gets
        // 8.
        for (int c = 33; c < 256; ++c) glyphs[size_t(c)] = {6, 8, 0, 8, 6 + c % 3, std::vector<uint8_t>(48, 9)};
        const std::vector<uint8_t> file = mkfont::BuildFontFile(glyphs, 64, 0, false, {});
        FontManager::m_fm.LoadFontData(2, "bench.fnt", file.data(), file.size(), kFontColour, false);
        for (int i = 0; i < kControllerCount; ++i) {
            pads[i].Reset();
            slots[i] = &pads[i];
        }
        pads[0].SetMode(kControllerModeDigital);
        Menu::m_IsOutGame = false;
        menu = new Menu(TextID{0}, &control, TrueFunc, nullptr);
        static const char* kNames[8] = {"Friendly Match", "Competitions", "Online", "Options",
                                        "Custom Teams",   "Records",      "Extras", "Credits"};
        for (const char* name : kNames) {
            UnicodeString title;
            title.BuildFromAsciiString(name);
            menu->AddItem(new FunctionItem(title, &control, TrueFunc, nullptr));
        }
        menu->Setup();
        Menu::SetRootMenu(menu);
        menu->SetSelected(menu->FirstItem());
    }
    Controller** Pads() {
        for (Controller& pad : pads) {
            pad.BeginFrame();
            pad.SetHeld(0);
            pad.EndFrame();
        }
        return slots;
    }
    void Swap() {
        SwapPHeap();
        THeap::Swap();
    }
    Controller pads[kControllerCount];
    Controller* slots[kControllerCount];
    MenuControl control;
    Menu* menu = nullptr;
};

// Lives until the program exits, so the control handed to the menu and its items still exists when
// main calls Menu::Shutdown.
FrontEnd& TheFrontEnd() {
    static FrontEnd frontEnd;
    return frontEnd;
}

// Bytes the null sink walked a frame, with and without the menus.
uint64_t gMenuBytes = 0, gPlainBytes = 0;

void BM_FrontEndFrame(benchmark::State& state) {
    FrontEnd& f = TheFrontEnd();
    platform::NullDmaSink sink;
    platform::SetDmaSink(&sink);
    for (auto _ : state) {
        f.Swap();
        Menu::Process(f.Pads());
        Menu::DisplayAll();
        ViewRenderFrame();
    }
    // The sink is a local, so it must be detached before this function returns.
    platform::SetDmaSink(nullptr);
    // The library may call this function several times with growing iteration counts; the sink
    // counts from zero in each call, and the last call's average stays.
    gMenuBytes = sink.counts.bytesRead / std::max<uint64_t>(1, state.iterations());
}
BENCHMARK(BM_FrontEndFrame);

void BM_FramePassWithoutMenus(benchmark::State& state) {
    FrontEnd& f = TheFrontEnd();
    platform::NullDmaSink sink;
    platform::SetDmaSink(&sink);
    for (auto _ : state) {
        f.Swap();
        // Refreshed here too, with the result unused, so that the two loops differ only in
        // Menu::Process and Menu::DisplayAll.
        f.Pads();
        ViewRenderFrame();
    }
    platform::SetDmaSink(nullptr);
    gPlainBytes = sink.counts.bytesRead / std::max<uint64_t>(1, state.iterations());
}
BENCHMARK(BM_FramePassWithoutMenus);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The menus and the font's texture go while the texture manager is here.
    Menu::Shutdown();
    FontManager::m_fm.Reset();
    // Nanoseconds become microseconds: 25000 is printed as 25.0.
    const double menus = reporter.Time("BM_FrontEndFrame") / 1000.0;
    const double plain = reporter.Time("BM_FramePassWithoutMenus") / 1000.0;
    std::printf("front-end frame with a main menu of 8 items: %.1f us (%llu bytes walked); the frame pass without "
                "menus %.1f us (%llu bytes); ratio %.1f\n",
                menus, static_cast<unsigned long long>(gMenuBytes), plain,
                static_cast<unsigned long long>(gPlainBytes), plain > 0 ? menus / plain : 0.0);
    return 0;
}
