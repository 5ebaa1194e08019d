// Measuring and drawing a 40-character string against a plain loop summing
// the same glyph advances, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/RatioReporter.h"
#include "menu/text/Fonts.h"
#include "menu/text/UnicodeString.h"
#include "tools/mkfont/MkFont.h"

namespace {

// Times measuring and drawing one string in a font built in memory, with a bare sum over the same
// glyph table as the reference. Each benchmark calls LoadFont first, which fills font slot 2 once
// and returns at once on later calls. The font stays loaded until main resets the manager after
// the last run.
const char kText[] = "The quick brown fox jumps over Lazy Dogs";  // 40 characters

void LoadFont() {
    static bool loaded = false;
    if (loaded) return;
    std::vector<mkfont::Glyph> glyphs(256);
    // Glyphs below 33, the space included, keep their default values. The fifth value varies from
    // 6 to 10 ('T' is 84, giving 10), and the 96 bytes are 8 x 12.
    for (int c = 33; c < 256; ++c) glyphs[size_t(c)] = {8, 12, 0, 10, 6 + c % 5, std::vector<uint8_t>(96, 9)};
    // Of the two pairs, only "Th" occurs in the text; the plain sum ignores pairs.
    const std::vector<uint8_t> file = mkfont::BuildFontFile(glyphs, 256, 0, true, {{'A', 'V', -2}, {'T', 'h', -2}});
    FontManager::m_fm.LoadFontData(2, "bench.fnt", file.data(), file.size(), kFontColour, true);
    loaded = true;
}

UnicodeString Text() {
    UnicodeString s;
    s.BuildFromAsciiString(kText);
    return s;
}

void BM_GetDimensions(benchmark::State& state) {
    LoadFont();
    const UnicodeString s = Text();
    for (auto _ : state) {
        int width = 0, top = 0;
        s.GetDimensions(2, 1.0f, 1.0f, &width, &top);
        benchmark::DoNotOptimize(width);
    }
}
BENCHMARK(BM_GetDimensions);

void BM_DrawToPacket(benchmark::State& state) {
    LoadFont();
    const UnicodeString s = Text();
    // Room for 6 + 2 * 40 = 86 pairs of 64-bit words, 172 in all. A longer kText needs a larger
    // packet.
    std::vector<uint64_t> packet(2 * (6 + 2 * 40));
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.DrawToPacket(packet.data(), 2, 0x8000, 0x8000, 0x80FFFFFF, 1.0f, 1.0f));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawToPacket);

// The reference: the advances of the same glyphs summed in a plain loop.
void BM_PlainAdvanceSum(benchmark::State& state) {
    LoadFont();
    const FontGlyphTable& table = *FontManager::m_fm.Slot(2).Glyphs();
    for (auto _ : state) {
        int width = 0;
        // The cast keeps the index from going negative for characters above 127. The 16 added per
        // glyph comes to 640 over the 40 characters.
        for (const char* c = kText; *c != 0; ++c) width += table.glyphs[static_cast<unsigned char>(*c)].advance + 16;
        benchmark::DoNotOptimize(width);
    }
}
BENCHMARK(BM_PlainAdvanceSum);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_GetDimensions", "BM_PlainAdvanceSum", "ns");
    reporter.PrintRatio("BM_DrawToPacket", "BM_PlainAdvanceSum", "ns");
    FontManager::m_fm.Reset();
    return 0;
}
