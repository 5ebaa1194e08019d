// 300 sprites a frame over 120 textures of 64 x 64 32-bit texels: streamed
// through ring 0 (16 KB each, sixteen to a half, so the frame keeps moving
// to the other half and uploading again) against the same textures placed
// permanently and uploaded once. Then TexManager::GetTexId over 1,000 names
// against a hash map of case-folded names. Both ratios are printed.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/RatioReporter.h"
#include "core/FrameHeaps.h"
#include "core/MemPool.h"
#include "gfx/BitMap.h"
#include "gfx/PimWriter.h"
#include "gfx/TexManager.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/ScreenPrimitives.h"
#include "render/ViewPort.h"

namespace {

// Compares streamed with resident textures in a drawn scene, then texture look-up by name with a
// hash map. Scene does the first pair: Make sets up the DMA sink, heaps, texture manager and
// textures, Frame builds and sends one draw list, and Free undoes it all. The heaps and the
// manager are global, so only one Scene may exist at a time and each benchmark must clean up
// before the next starts. The look-up benchmark sets up its own heap and manager, while the hash
// map needs neither.
constexpr int kTextures = 120;
constexpr int kSprites = 300;

struct Scene {
    std::vector<Texture*> textures;
    std::vector<void*> images;
    FrameBuffer* target = nullptr;
    ViewPort* viewport = nullptr;

    void Make(Texture::StreamingClassification c) {
        // The sink, the heaps and the manager come before the target and textures that depend on
        // them.
        platform::SetDmaSink(&platform::GsSink());
        CreatePHeap(0x100000);
        THeap::Create(true);
        TexManager::Init(0x100000, 0, 0);
        if (c != Texture::kPermanent) TexManager::SetVramMode(0);
        target = new FrameBuffer(0, 640, 448, 0, false, false);
        viewport = new ViewPort(target);
        for (int i = 0; i < kTextures; ++i) {
            PimImage p;
            p.width = p.height = 64;
            p.clutCount = 0;
            // 64 * 64 * 4 is 16384 bytes a texture. The fill value reaches 119 * 2 = 238, which
            // fits a byte, so each texture has its own.
            p.levels = {std::vector<uint8_t>(64 * 64 * 4, static_cast<uint8_t>(i * 2))};
            const std::vector<uint8_t> bytes = WritePim(p);
            void* image = MallocAligned(64, static_cast<unsigned>(bytes.size()));
            std::memcpy(image, bytes.data(), bytes.size());
            // The bitmap is initialised from this memory, so the scene keeps the pointer and frees
            // it only after the textures are removed.
            images.push_back(image);
            BitMap* b = new BitMap(false);
            char name[32];
            std::snprintf(name, sizeof name, "t%03d.pim", i);
            b->InitPim(image, static_cast<uint32_t>(bytes.size()), name);
            textures.push_back(TexManager::GetTexture(TexManager::AddTex(b, name, c, c, nullptr, true)));
        }
        // Done once all textures are added, so that pending uploads are not left to the first
        // timed frame.
        TexManager::FlushTextureUploads();
    }
    void Frame() {
        // The heaps are swapped before the list is opened, because the list takes its space from
        // the packet heap.
        SwapPHeap();
        THeap::Swap();
        DrawList list;
        list.OpenOnPacketHeap();
        list.OpenDirect();
        target->AddRegisterPacketUnchanged(list);
        viewport->AddDrawEnvironment(list, false, true);
        list.CloseDirect();
        // 7 and 120 share no factor, so the index goes 0, 7, 14 and so on through all 120 textures
        // before one repeats. 300 sprites make two and a half passes.
        for (int i = 0; i < kSprites; ++i) {
            // Sprites walk the textures in runs, as a scene's meshes would.
            Texture* t = textures[(i * 7) % kTextures];
            // The texture's commands go into the list ahead of the direct block holding the sprite
            // that uses it.
            t->Draw(list);
            list.OpenDirect();
            // Positions are in sixteenths of a pixel. The origin is 2048 - 320 = 1728 across and
            // 2048 - 224 = 1824 down, which centres the 640 x 448 screen on 2048. Twenty sprites
            // to a row make 15 rows; the last starts at 2298, 2216, so with its 32 pixels it still
            // fits on the screen.
            const GsPoint at(static_cast<GsValue>((1728 + (i % 20) * 30) * 16), static_cast<GsValue>((1824 + (i / 20) * 28) * 16));
            // Built in place in the list's own memory, so it is never deleted.
            new (list.Reserve(sizeof(TileUvRgba)))
                TileUvRgba(at, 32 * 16, 32 * 16, 0, GsTextureUv(0, 0), 64 * 16, 64 * 16, 0x80, 0x80, 0x80, 0x80);
            list.CloseDirect();
        }
        SendRenderLists(list.Close(), nullptr, true);
    }
    void Free() {
        TexManager::RemoveAllTextures();
        // The :: is needed because the member Free hides the global one.
        for (void* p : images) ::Free(p);
        delete viewport;
        delete target;
        THeap::Free();
        FreePHeap();
        platform::SetDmaSink(nullptr);
    }
};

void BM_StreamedSprites(benchmark::State& state) {
    Scene s;
    s.Make(Texture::kPath3);
    // Read after Make, so uploads made during set-up are not counted.
    const uint32_t before = TexManager::StreamedUploads();
    for (auto _ : state) s.Frame();
    state.counters["uploads/frame"] =
        double(TexManager::StreamedUploads() - before) / double(state.iterations() ? state.iterations() : 1);
    s.Free();
}

void BM_ResidentSprites(benchmark::State& state) {
    Scene s;
    s.Make(Texture::kPermanent);
    for (auto _ : state) s.Frame();
    s.Free();
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) names.push_back("Stadium_Texture_" + std::to_string(i) + ".pim");
    return names;
}

std::string Folded(std::string s) {
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void BM_GetTexId(benchmark::State& state) {
    THeap::Create(true);
    TexManager::Init(0x100000, 0, 0);
    const std::vector<std::string> names = Names();
    static PimImage p;
    p.width = p.height = 8;
    p.clutCount = 0;
    // 8 * 8 * 4 is 256 bytes.
    p.levels = {std::vector<uint8_t>(256, 1)};
    const std::vector<uint8_t> bytes = WritePim(p);
    void* image = MallocAligned(64, static_cast<unsigned>(bytes.size()));
    std::memcpy(image, bytes.data(), bytes.size());
    // Registered in upper case, asked for as written.
    for (const std::string& name : names) {
        std::string n = name;
        for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        BitMap* b = new BitMap(false);
        // All 1,000 bitmaps share one image, so it is freed once, after every texture has been
        // removed.
        b->InitPim(image, static_cast<uint32_t>(bytes.size()), n.c_str());
        TexManager::AddTex(b, n.c_str(), Texture::kPath3, Texture::kPath3, nullptr, false);
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TexManager::GetTexId(names[i].c_str()));
        // 389 and 1000 share no factor, so the walk (0, 389, 778, 167 and on) asks for every name
        // once before repeating, in an order unlike that of registration.
        i = (i + 389) % names.size();
    }
    TexManager::RemoveAllTextures();
    ::Free(image);
    THeap::Free();
}

void BM_HashMapId(benchmark::State& state) {
    const std::vector<std::string> names = Names();
    std::unordered_map<std::string, int> ids;
    for (size_t k = 0; k < names.size(); ++k) ids[Folded(names[k])] = static_cast<int>(k);
    size_t i = 0;
    for (auto _ : state) {
        // Folding is timed along with the find, because GetTexId is also given the name as written
        // and has to cope with case itself.
        auto it = ids.find(Folded(names[i]));
        benchmark::DoNotOptimize(it == ids.end() ? -1 : it->second);
        i = (i + 389) % names.size();
    }
}

BENCHMARK(BM_StreamedSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetTexId)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HashMapId)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The names must match the registered benchmark functions exactly.
    return bench::RunWithRatios(argc, argv, {
        {"BM_StreamedSprites", "BM_ResidentSprites", "milliseconds per frame"},
        {"BM_GetTexId", "BM_HashMapId", "microseconds per look-up"}
    });
}
