/*
 * Scores how much two kits clash by composing both parts of each kit as RGB pictures and passing
 * the four pictures to the pixel-based KitsDistance. The templates come from two file-wide
 * pointers that SetClashTemplates fills. A part whose pointer is null, or whose template is not
 * 256 x 256, uses a plain template instead, which is built in memory once in the file format and
 * parsed by the normal reader.
 */
#include "gfx/KitClash.h"

#include <cstring>
#include <vector>

#include "data/StatsRecords.h"
#include "gfx/Kit.h"

namespace {

const LayerTemplate* gClashTemplates[2] = {};

constexpr int kSide = 256;
constexpr int kShortsRow = 154;
constexpr int kSplitColumn = 176;

// Layer 0 of each design: shirt rows, shorts rows and nothing for the trim
// (part 0); sleeve columns and sock columns (part 1).
std::vector<uint8_t> PlainTemplateFile(int part) {
    LayerTemplateSource s;
    s.width = s.height = kSide;
    s.shading.assign(size_t(kSide) * kSide * 3, 192);
    // The trim design of part 0 still gets a layer, with an all-zero mask, so layer 0 exists for
    // each design.
    const int designs = part == 0 ? 3 : 2;
    s.designs.resize(designs);
    for (int d = 0; d < designs; ++d) {
        std::vector<uint8_t> mask(size_t(kSide) * kSide, 0);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                bool on = false;
                if (part == 0) on = d == 0 ? y < kShortsRow : d == 1 ? y >= kShortsRow : false;
                else on = d == 0 ? x < kSplitColumn : x >= kSplitColumn;
                mask[size_t(y) * kSide + x] = on ? 255 : 0;
            }
        s.designs[d].push_back(std::move(mask));
    }
    return WriteLayerTemplate(s);
}

}  // namespace

const LayerTemplate& Kit::PlainKitTemplate(int part) {
    // A LayerTemplate points into the bytes it was read from, so the bytes are static too and are
    // built before the templates.
    static const std::vector<uint8_t> files[2] = {PlainTemplateFile(0), PlainTemplateFile(1)};
    static const LayerTemplate templates[2] = {
        LayerTemplate::Read(files[0].data(), uint32_t(files[0].size()), "plain shirt template"),
        LayerTemplate::Read(files[1].data(), uint32_t(files[1].size()), "plain sleeve template")};
    return templates[part == 0 ? 0 : 1];
}

void Kit::SetClashTemplates(const LayerTemplate* shirtShorts, const LayerTemplate* sleeveSocks) {
    gClashTemplates[0] = shirtShorts;
    gClashTemplates[1] = sleeveSocks;
}

int Kit::KitsDistance(const SingleKitData& a, const SingleKitData& b) {
    const SingleKitData* kits[2] = {&a, &b};
    LayerTexture* parts[2][2] = {};
    for (int k = 0; k < 2; ++k)
        for (int part = 0; part < 2; ++part) {
            const LayerTemplate* t = gClashTemplates[part];
            // The measure reads 256 x 256 parts.
            if (t == nullptr || t->width != kSide || t->height != kSide) t = &PlainKitTemplate(part);
            KitPartParams p;
            p.firstKit = kits[k];
            p.templ = t;
            p.part = part;
            p.keepColours = true;
            // The part type stays 0 and the kit and template are both set, so none of the cases
            // that give null applies.
            parts[k][part] = CreateKitPart(p);
        }
    const int score = KitsDistance(parts[0][0]->m_output, parts[0][1]->m_output, parts[1][0]->m_output,
                                   parts[1][1]->m_output, kClashShirts, false);
    // The textures own their pictures, so they go only after the score is taken.
    for (auto& kit : parts)
        for (LayerTexture* part : kit) delete part;
    return score;
}
