// Pack look-ups against a hash map of the same names, and whole-file loads
// through the device layer against plain read() of the same files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "core/Device.h"
#include "core/MemPool.h"
#include "core/FileSystem.h"
#include "core/Pack.h"
#include "core/PackWriter.h"
#include "platform/Disc.h"

namespace fs = std::filesystem;

namespace {

// Compares the pack index and the device layer with their plain counterparts, each pair working on
// one shared data set. The look-up set lives in memory: generated names go into both a pack image
// and a map. The load set is written to a temporary directory, once as loose files and once inside
// a pack, before the device layer is started on it. Each benchmark fetches its set ahead of its
// timed loop and steps through the names in order, wrapping at the end.
constexpr int kNames = 20000;

struct LookupData {
    std::vector<uint8_t> image;
    PackIndex pack;
    std::vector<std::string> paths;
    std::unordered_map<std::string, uint32_t> map;
};

// Built by the lambda on the first call and never deleted, so the pack and the image it was
// attached to last until the process ends.
LookupData& Lookups() {
    static LookupData* d = [] {
        auto* data = new LookupData;
        static const char* const kDirs[] = {"ai", "config", "stats", "animation", "menus", "sound", "textures", "scene"};
        static const char* const kExts[] = {".cml", ".pim", ".dat", ".hsm", ".txt", ".bin"};
        std::vector<PackSourceFile> files;
        uint32_t x = 12345;
        for (int i = 0; i < kNames; ++i) {
            // A fixed seed and 32-bit wrap-around give the same names on every run. Separate bits
            // pick each part: the first x is 3554416254, which gives directory 6, group 38 and
            // extension 2, so "textures/group38/item_0.dat".
            x = x * 1103515245u + 12345u;
            std::string name = std::string(kDirs[x % 8]) + "/group" + std::to_string((x >> 8) % 40) + "/item_" +
                               std::to_string(i) + kExts[(x >> 16) % 6];
            // One byte of content is enough, as just the look-up is timed. The index in the name
            // keeps the paths unique, so no map entry collides with an earlier one.
            files.push_back({name, {uint8_t(i)}});
            data->paths.push_back(name);
        }
        std::string error;
        if (!BuildPack(files, PackWriterOptions(), &data->image, &error)) std::abort();
        // Attach reports success with a null pointer, hence the abort on anything else.
        if (data->pack.Attach(data->image.data(), data->image.size()) != nullptr) std::abort();
        for (int i = 0; i < kNames; ++i) data->map.emplace(data->paths[size_t(i)], uint32_t(i));
        return data;
    }();
    return *d;
}

void BM_PackLookup(benchmark::State& state) {
    LookupData& d = Lookups();
    size_t i = 0;
    PackFileInfo info;
    for (auto _ : state) {
        bool found = d.pack.Lookup(d.paths[i].c_str(), &info);
        benchmark::DoNotOptimize(found);
        if (++i == d.paths.size()) i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PackLookup);

void BM_UnorderedMapLookup(benchmark::State& state) {
    LookupData& d = Lookups();
    size_t i = 0;
    for (auto _ : state) {
        // The key is already a std::string, so no temporary string is built inside the timed loop.
        auto it = d.map.find(d.paths[i]);
        benchmark::DoNotOptimize(it);
        if (++i == d.paths.size()) i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_UnorderedMapLookup);

constexpr int kFiles = 32;
// 32 files of 512 KiB make 16 MiB in each of the two copies.
constexpr size_t kFileBytes = 512 * 1024;

struct LoadData {
    fs::path root;
    std::vector<std::string> names;
    void* buffer = nullptr;
};

LoadData& Loads() {
    static LoadData* d = [] {
        auto* data = new LoadData;
        // The process id keeps runs going on at the same time out of each other's directory.
        data->root = fs::temp_directory_path() / ("bench-disc-" + std::to_string(getpid()));
        fs::create_directories(data->root / "loose");
        std::vector<PackSourceFile> files;
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "data/file" + std::to_string(i) + ".bin";
            std::vector<uint8_t> bytes(kFileBytes, uint8_t(i));
            files.push_back({name, bytes});
            data->names.push_back(name);
            // The loose copy drops the "data/" prefix: "data/file3.bin" in the pack is
            // loose/file3.bin here, with the same bytes.
            std::ofstream(data->root / "loose" / ("file" + std::to_string(i) + ".bin"), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        std::vector<uint8_t> image;
        std::string error;
        if (!BuildPack(files, PackWriterOptions(), &image, &error)) std::abort();
        fs::create_directories(data->root / "ZELHOME");
        std::ofstream(data->root / "ZELHOME" / "pack_ee.pak", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        // The pack has to be on disk and the disc directory set before DeviceStartUp runs.
        platform::SetDiscDirectory(data->root.c_str());
        DeviceStartUpParams params;
        params.iopPack = nullptr;
        // The start-up logs would land in the benchmark's table.
        std::fflush(stdout);
        // Keeps a second descriptor for the real stdout, so that it can be put back after
        // descriptor 1 has been pointed at /dev/null.
        int saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        DeviceStartUp(params);
        // Flushed while descriptor 1 is still /dev/null; text left in the buffer would otherwise
        // come out once stdout is restored.
        std::fflush(stdout);
        dup2(saved, 1);
        close(null);
        close(saved);
        // Room for exactly one file, shared by both load benchmarks so that they write to the same
        // memory.
        data->buffer = MallocAligned(64, kFileBytes);
        // atexit takes a plain function, so the lambda captures nothing and finds the root through
        // Loads(), which is already built by then.
        std::atexit([] { fs::remove_all(Loads().root); });
        return data;
    }();
    return *d;
}

void BM_LoadFileThroughPack(benchmark::State& state) {
    LoadData& d = Loads();
    size_t i = 0;
    for (auto _ : state) {
        int size = LoadFile_func(nullptr, d.names[i].c_str(), d.buffer);
        benchmark::DoNotOptimize(size);
        if (++i == d.names.size()) i = 0;
    }
    // Counts a whole file per pass, which gives a throughput that can be set beside the plain
    // read's.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_LoadFileThroughPack);

void BM_PlainRead(benchmark::State& state) {
    LoadData& d = Loads();
    size_t i = 0;
    for (auto _ : state) {
        // Building the path, opening and closing are all inside the timed loop, so the plain
        // figure is for a complete load and not for read() alone.
        std::string path = (d.root / "loose" / ("file" + std::to_string(i) + ".bin")).string();
        int fd = open(path.c_str(), O_RDONLY);
        ssize_t n = read(fd, d.buffer, kFileBytes);
        close(fd);
        benchmark::DoNotOptimize(n);
        if (++i == d.names.size()) i = 0;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_PlainRead);

}  // namespace

BENCHMARK_MAIN();
