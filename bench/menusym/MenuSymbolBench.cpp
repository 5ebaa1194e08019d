// Reading every symbol of the sample's front-end set (compiled from
// content/menus/symbols/ as the disc build does) into graphic lists, against
// copying the same bytes with memcpy, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "menu/graphics/CInputScript.h"
#include "menu/graphics/MenuGraphicList.h"
#include "tools/mksym/SymbolText.h"

namespace {

// Compares the cost of parsing compiled symbols with that of merely moving their bytes. Movies
// compiles every source file once, on first use, and keeps the results in memory. Both benchmarks
// fetch that set before their loops start, so neither file access nor compiling is timed, and both
// work through the same bytes in the same order.
struct Movie {
    std::string name;
    std::vector<uint8_t> bytes;
};

const std::vector<Movie>& Movies() {
    static const std::vector<Movie> movies = [] {
        std::vector<Movie> out;
        std::vector<std::filesystem::path> paths;
        for (const auto& entry : std::filesystem::directory_iterator(FOOTBALL_SYMBOL_SOURCES))
            if (entry.path().extension() == ".sym") paths.push_back(entry.path());
        // Directory iteration has no specified order; sorting makes the order of the movies the
        // same from run to run.
        std::sort(paths.begin(), paths.end());
        for (const auto& path : paths) {
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            Movie m{path.stem().string(), {}};
            std::string error;
            if (!mksym::CompileSymbol(text.str(), path.string(), &m.bytes, &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                // One source that fails to compile ends the whole program, so no figures are
                // printed for a partial set.
                std::exit(1);
            }
            out.push_back(std::move(m));
        }
        return out;
    }();
    return movies;
}

size_t TotalBytes() {
    size_t n = 0;
    for (const Movie& m : Movies()) n += m.bytes.size();
    return n;
}

void BM_ReadSymbols(benchmark::State& state) {
    const std::vector<Movie>& movies = Movies();
    int graphics = 0;
    for (auto _ : state) {
        // Reset on each pass, so the "placed" counter holds one pass's total and doesn't grow with
        // the iterations.
        graphics = 0;
        for (const Movie& m : movies) {
            // A fresh list and reader for each movie; destroying them is part of the measured
            // time.
            MenuGraphicList list;
            CInputScript reader;
            reader.ParseBuffer(m.bytes.data(), uint32_t(m.bytes.size()), list, m.name.c_str(), m.name.c_str());
            graphics += list.Count();
        }
        benchmark::ClobberMemory();
    }
    state.counters["symbols"] = double(movies.size());
    state.counters["bytes"] = double(TotalBytes());
    state.counters["placed"] = graphics;
}
BENCHMARK(BM_ReadSymbols);

// The reference: the same movies' bytes copied with memcpy.
void BM_MemcpySymbols(benchmark::State& state) {
    const std::vector<Movie>& movies = Movies();
    std::vector<uint8_t> to(TotalBytes());
    for (auto _ : state) {
        size_t at = 0;
        for (const Movie& m : movies) {
            // The movies are packed end to end: sizes of 100 and 60 go to offsets 0 and 100,
            // ending at 160, exactly the size of the buffer.
            std::memcpy(to.data() + at, m.bytes.data(), m.bytes.size());
            at += m.bytes.size();
        }
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(TotalBytes());
}
BENCHMARK(BM_MemcpySymbols);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_ReadSymbols", "BM_MemcpySymbols", "ns");
    return 0;
}
