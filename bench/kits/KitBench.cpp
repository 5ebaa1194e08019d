// A striped kit part composed on a 256 x 256 template and reduced to 256
// colours: the colour network (sample factor 5, as kits are made) against
// the octree quantiser on the same picture, both ending with every pixel
// mapped; then Kit::KitsDistance of two composed kits (both parts each).
// The ratio network / octree is printed.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/RatioReporter.h"
#include "data/StatsRecords.h"
#include "gfx/FastQuantizer.h"
#include "gfx/Kit.h"
#include "gfx/KitClash.h"

namespace {

// Composes one kit picture and times two ways of reducing it to 256 colours, then times a
// comparison of two kits. Striped fills a kit's colour slots; Picture writes a layer template in
// memory, reads it back and has CreateKitPart compose it with such a kit. ThePicture keeps the
// result for both quantiser benchmarks, which fetch it before their timed loops, so composing
// isn't measured. BM_KitsDistance takes its kits straight from Striped and uses no picture.
SingleKitData Striped(uint8_t r, uint8_t g, uint8_t b) {
    SingleKitData kit;
    kit.colours[0] = {0, r, g, b};
    kit.colours[1] = {1, 250, 250, 250};
    kit.colours[8] = {0, r, g, b};
    kit.colours[24] = {0, 20, 20, 20};
    kit.colours[32] = {0, r, g, b};
    kit.colours[33] = {1, 250, 250, 250};
    return kit;
}

// A template with stripes over the plain one's shirt.
struct Picture {
    std::vector<uint8_t> file;
    LayerTemplate templ;
    std::vector<uint8_t> rgb;
    Picture() {
        LayerTemplateSource s;
        s.width = s.height = 256;
        s.shading.resize(256 * 256 * 3);
        // Grey shading, equal in all three channels, that varies from 120 to 216: pixel 0 gets
        // 120, pixel 1 gets 182 and pixel 2 gets 147. The largest product, 65535 * 7919, still
        // fits an int.
        for (int i = 0; i < 256 * 256; ++i) s.shading[3 * i] = s.shading[3 * i + 1] = s.shading[3 * i + 2] = uint8_t(120 + (i * 7919 % 97));
        std::vector<uint8_t> body(256 * 256, 0), stripes(256 * 256, 0), shorts(256 * 256, 0);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // Rows 0 to 153 belong to the body and rows 154 to 255 to the shorts, so each
                // pixel is covered by exactly one of the two.
                body[y * 256 + x] = y < 154 ? 255 : 0;
                // Columns 0 to 11 of every 32 are striped, which gives eight stripes across the
                // width, on the body rows only.
                stripes[y * 256 + x] = y < 154 && x % 32 < 12 ? 255 : 0;
                shorts[y * 256 + x] = y >= 154 ? 255 : 0;
            }
        s.designs = {{body, stripes}, {shorts}};
        file = WriteLayerTemplate(s);
        templ = LayerTemplate::Read(file.data(), uint32_t(file.size()), "bench template");
        const SingleKitData kit = Striped(200, 30, 40);
        Kit::KitPartParams p;
        p.firstKit = &kit;
        p.templ = &templ;
        p.keepColours = true;
        LayerTexture* part = Kit::CreateKitPart(p);
        // The 196608 bytes, three a pixel, are copied out before the part is deleted, so rgb
        // doesn't depend on the part's lifetime.
        rgb.assign(part->m_output, part->m_output + 256 * 256 * 3);
        delete part;
    }
};

const Picture& ThePicture() {
    static const Picture picture;
    return picture;
}

void BM_NeuQuant(benchmark::State& state) {
    const Picture& pic = ThePicture();
    std::vector<uint8_t> indices(256 * 256);
    for (auto _ : state) {
        // Built and run anew in each iteration, so the measured time holds the network's learning
        // as well as the 65536 searches.
        NeuQuant network(pic.rgb.data(), 256, 256, 5);
        network.Run(nullptr, 0);
        for (int i = 0; i < 256 * 256; ++i)
            indices[i] = uint8_t(network.Search(pic.rgb[3 * i], pic.rgb[3 * i + 1], pic.rgb[3 * i + 2]));
        benchmark::DoNotOptimize(indices.data());
    }
}

void BM_Octree(benchmark::State& state) {
    const Picture& pic = ThePicture();
    std::vector<uint8_t> indices(256 * 256);
    Rgba32 palette[256];
    for (auto _ : state) {
        CFastQuantizer q(256, 8);
        // The picture must be fed in before the colours are asked for. The palette isn't read
        // afterwards, but producing it counts in the time, as does the mapping by ReduceColours.
        q.ProcessImage(pic.rgb.data(), 256, 256);
        q.GetColorTable(palette);
        q.ReduceColours(pic.rgb.data(), 256 * 256, indices.data(), q.GetColorCount());
        benchmark::DoNotOptimize(indices.data());
    }
}

void BM_KitsDistance(benchmark::State& state) {
    // The two kits differ in slots 0, 8 and 32 and share the light and dark colours.
    const SingleKitData a = Striped(200, 30, 40), b = Striped(30, 40, 200);
    for (auto _ : state) benchmark::DoNotOptimize(Kit::KitsDistance(a, b));
}

}  // namespace

BENCHMARK(BM_NeuQuant)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Octree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitsDistance)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // BM_KitsDistance is in no pair, so it has no part in the ratio.
    return bench::RunWithRatios(argc, argv, {{"BM_NeuQuant", "BM_Octree", "milliseconds per 256 x 256 part"}});
}
