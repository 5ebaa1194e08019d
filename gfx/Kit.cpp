/*
 * Paints kit textures from layer masks and measures how far the colours of two kits overlap.
 * CreateKitPart picks the colour blocks, chains their layers and hands the chain to LayerTexture,
 * which tints the template's shading into m_working. Sponsor and badge pictures are blended into
 * that same buffer before NeuQuant reduces it to 256 colours, so the colour table takes them into
 * account. KitsDistance works apart from this, on RGB pictures it is given: it gathers the pixels
 * of each kit into colour clusters and compares the two lists.
 */
#include "gfx/Kit.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "data/StaticTeamData.h"
#include "gfx/BitMap.h"
#include "gfx/KitPalette.h"
#include "gfx/TexManager.h"

// ---- Layer composition ----

void Kit::ShadeLayerColour(const uint8_t colour[3], int f, uint8_t out[3]) {
    // Shading scales the colour by f / 256, so 200 at f = 128 gives 100. Above 192 a share of the
    // distance to white is added: 100 at f = 255 gives 99 + 37 = 136.
    for (int c = 0; c < 3; ++c) {
        const int x = colour[c];
        int v = x * f / 256;
        // Bright shading lightens the colour towards white.
        if (f > 192) v += (f - 192) * (255 - x) / 258;
        out[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
}

LayerTexture::LayerTexture(const LayerTemplate& templ, const LayerInfoType* layers, int type, uint8_t* output)
    : m_shading(templ.shading), m_pixels(templ.Pixels()), m_width(templ.width), m_height(templ.height) {
    m_mask = static_cast<uint8_t*>(MallocAligned(16, m_pixels));
    m_working = static_cast<uint8_t*>(MallocAligned(16, m_pixels * 3));
    // The plain shading is the ground of the picture, so pixels that no layer covers keep it.
    // Layers are painted in chain order, later ones over earlier ones, and a layer whose mask
    // cannot be decoded is skipped.
    std::memcpy(m_working, m_shading, m_pixels * 3);
    for (const LayerInfoType* layer = layers; layer != nullptr; layer = layer->next) {
        if (!DecodeLayerMask(templ, layer->design, layer->layerId, m_mask)) continue;
        const uint8_t colour[3] = {layer->r, layer->g, layer->b};
        for (uint32_t i = 0; i < m_pixels; ++i) {
            const int e = m_mask[i];
            if (e == 0) continue;
            const uint8_t* s = m_shading + 3 * i;
            uint8_t target[3];
            // The tint takes its brightness from the template's shading and not from the pixel
            // painted so far, so stacked layers do not darken each other's folds.
            Kit::ShadeLayerColour(colour, (s[0] + s[1] + s[2]) / 3, target);
            uint8_t* p = m_working + 3 * i;
            // A mask of 255 replaces the pixel, a lower one mixes. The weights add up to 255 but
            // the divisor is 256, so mixing darkens slightly: 200 under a target of 100 at mask
            // 128 gives 149.
            for (int c = 0; c < 3; ++c)
                p[c] = e == 255 ? target[c] : static_cast<uint8_t>((p[c] * (255 - e) + e * target[c]) / 256);
            // Black is the transparent key of sponsor and badge pictures.
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) p[0] = p[1] = p[2] = 1;
        }
    }
    // Type 1 needs room for two smaller levels behind the top one: 256 x 256 takes 65536 + 16384 +
    // 4096 pixels, three bytes each. A caller's own buffer must be that large, and the destructor
    // does not free it.
    const uint32_t outputPixels = type == 1 ? m_pixels + m_pixels / 4 + m_pixels / 16 : m_pixels;
    m_ownsOutput = output == nullptr;
    m_output = output != nullptr ? output : static_cast<uint8_t*>(MallocAligned(16, outputPixels * 3));
    std::memcpy(m_output, m_working, m_pixels * 3);
    // A grey ramp stands in the table until CreateKitPart replaces it with the reduced colours.
    if (type == 8) {
        for (int i = 0; i < 256; ++i) m_clut[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 128};
    } else if (type == 1) {
        // Two box-filtered levels after the top one.
        const uint8_t* src = m_output;
        uint8_t* dst = m_output + m_pixels * 3;
        uint32_t w = m_width, h = m_height;
        for (int level = 0; level < 2; ++level) {
            const uint32_t nw = w / 2, nh = h / 2;
            for (uint32_t y = 0; y < nh; ++y)
                for (uint32_t x = 0; x < nw; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const uint32_t sum = src[3 * ((2 * y) * w + 2 * x) + c] + src[3 * ((2 * y) * w + 2 * x + 1) + c] +
                                             src[3 * ((2 * y + 1) * w + 2 * x) + c] +
                                             src[3 * ((2 * y + 1) * w + 2 * x + 1) + c];
                        dst[3 * (y * nw + x) + c] = static_cast<uint8_t>(sum / 4);
                    }
            // The second level is filtered from the first, so source and size move on together.
            src = dst;
            dst += nw * nh * 3;
            w = nw;
            h = nh;
        }
    }
}

LayerTexture::~LayerTexture() {
    if (m_ownsOutput && m_output != nullptr) Free(m_output);
    if (m_mask != nullptr) Free(m_mask);
    if (m_working != nullptr) Free(m_working);
}

// ---- Kit parts ----

namespace {

// Groups 1 and 3 trade places in storage: layer 2 of group 1 is colours[3 * 8 + 2], entry 26.
constexpr int kGroupStorage[5] = {0, 3, 2, 1, 4};  // group -> position in the block
constexpr int kCollarByte = 12;                      // options[12]: byte 172
// The largest chain is 3 groups of 8 layers, 24 records; the other part has at most 16 and a
// number, so the array cannot overflow.
constexpr int kMaxLayerRecords = 41;
constexpr int kSponsorSide = 256;
constexpr int kBadgeSide = 32;
constexpr const char* kSponsorFolder = "resources/global/SPONSORS/SPONSOR_";

// The blend of an 8-bit ".pim" (CLUT in storage order) into the RGB picture:
// the window (x0, y0, w, h) of the source lands at (dx, dy).
void BlendPicture(const BitMap& pic, uint8_t* rgb, int width, int height, int x0, int y0, int w, int h, int dx, int dy) {
    if (pic.m_pixelFormat != kPsmT8 || pic.m_clut == nullptr || pic.m_clutFormat != kPsmCt32) return;
    const uint8_t* clut = reinterpret_cast<const uint8_t*>(pic.m_clut);
    // The window is clipped to the source here and to the target below, so a picture may hang over
    // an edge.
    for (int y = y0; y < y0 + h && y < pic.m_height; ++y)
        for (int x = x0; x < x0 + w && x < pic.m_width; ++x) {
            const int tx = dx + x - x0, ty = dy + y - y0;
            if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
            const uint8_t* c = clut + 4 * Csm1Index(pic.m_texels[y * pic.m_width + x]);
            // Only black with alpha 128 is skipped; black with another alpha is blended like other
            // colours.
            if (c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 128) continue;  // the key
            uint8_t* p = rgb + 3 * (ty * width + tx);
            // Alpha 128 is full cover: 64 moves a value of 100 halfway towards 200, to 150.
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(p[k] + c[3] * (c[k] - p[k]) / 128);
        }
}

// Loads an 8-bit picture of the given side; false (nothing loaded) when the
// file is missing or is not such a picture.
bool LoadPicture(BitMap& pic, const char* path, int side) {
    if (!FileSystem::FileExists(path)) return false;
    pic.InitPim(path);
    return pic.m_pixelFormat == kPsmT8 && pic.m_width == side && pic.m_height == side && pic.m_clut != nullptr;
}

bool Format(char* out, size_t size, const char* format, const char* a, const char* b, const char* c, const char* d,
            const char* e) {
    // A path that does not fit counts as a failure, so a truncated name is never looked up.
    const int n = std::snprintf(out, size, format, a, b, c, d, e);
    return n > 0 && size_t(n) < size;
}

struct Sponsors {
    std::vector<KitRect> rects;
};

void ApplySponsors(const Kit::KitPartParams& p, const bool flags[3], uint8_t* rgb, int width, int height,
                   Sponsors& out) {
    const StaticTeamData* team = p.team;
    // The positions below are fixed for a 256 x 256 picture; another size gets neither sponsors
    // nor badge.
    if (width != kSponsorSide || height != kSponsorSide) return;
    const bool positions = team != nullptr && (team->fileNameFlags & TeamFileName::kUniqueKit);
    if (positions) {
        static const KitRect kShirt[] = {{22, 35, 55, 28}, {53, 23, 24, 12}, {95, 228, 30, 24}};
        static const KitRect kSleeve[] = {{35, 48, 41, 29},  {104, 178, 41, 28}, {200, 133, 34, 17},
                                          {200, 190, 33, 16}, {202, 6, 33, 17},   {205, 62, 33, 15}};
        // These areas are listed for the colour reduction even when no sponsor picture is found
        // below.
        if (p.part == 0) out.rects.assign(std::begin(kShirt), std::end(kShirt));
        else out.rects.assign(std::begin(kSleeve), std::end(kSleeve));
    }
    const char* name = team != nullptr ? team->fileName : nullptr;
    if (positions && name != nullptr && name[0] != '\0' && p.part >= 0 && p.part <= 1) {
        const char* kind = p.partType == 0 ? "K" : "O";
        const char* tag = p.part == 0 ? "SHIRT_SHORT" : "SLEEVE_SOCK";
        // Each picture holds two garments that may come from different blocks. Region 0 follows
        // the shirt flag; region 1 follows the shorts flag on part 0 and the socks flag on part 1.
        const bool home[2] = {flags[0], p.part == 0 ? flags[1] : flags[2]};
        for (int region = 0; region < 2; ++region) {
            const char* side = home[region] ? "H_" : "A_";
            char path[256];
            bool found = false;
            // Some editions carry a variant without drink advertising.
            if (p.gameVersion == 1 || p.gameVersion == 9)
                found = Format(path, sizeof path, "%s%s%s_%s_%s_nobeer.pim", kSponsorFolder, side, kind, tag, name) &&
                        FileSystem::FileExists(path);
            if (!found)
                found = Format(path, sizeof path, "%s%s%s_%s_%s.pim", kSponsorFolder, side, kind, tag, name) &&
                        FileSystem::FileExists(path);
            if (!found) continue;
            BitMap pic(false);
            if (!LoadPicture(pic, path, kSponsorSide)) continue;
            if (p.part == 0) {
                // Part 0 is divided by rows: 0 to 153 for the first region, 154 to 255 for the
                // second. Part 1 is divided by columns instead, at 180. Each region copies just
                // its own share, so two different files can meet in one picture.
                const int y0 = region == 0 ? 0 : 154, h = region == 0 ? 154 : 102;
                BlendPicture(pic, rgb, width, height, 0, y0, kSponsorSide, h, 0, y0);
            } else {
                const int x0 = region == 0 ? 0 : 180, w = region == 0 ? 180 : 76;
                BlendPicture(pic, rgb, width, height, x0, 0, w, kSponsorSide, x0, 0);
            }
            if (region == 0) out.rects.push_back({24, 62, 78, 54});
        }
    }
    if (p.part != 0 || p.teamId == -1) return;
    // The badge.
    static const int kBadgeX[3] = {69, 48, 26};
    // The style indexes kBadgeX, so one above 2 ends here without a badge; sponsors already
    // blended stay.
    if (p.badgeStyle > 2) return;
    char path[256];
    bool named;
    const bool unique = team != nullptr && (team->fileNameFlags & TeamFileName::kUniqueBadge);
    if (unique && p.gameVersion == 1 && (p.teamId == 797 || p.teamId == 900))
        named = Format(path, sizeof path, "%s%s%s%s%s", "resources/global/badges/textures/unique/BADGE_FRANCE_SKU.pim",
                       "", "", "", "");
    else if (unique && p.gameVersion == 3 && (p.teamId == 822 || p.teamId == 878))
        named = Format(path, sizeof path, "%s%s%s%s%s", "resources/global/badges/textures/unique/BADGE_BELGIUM_SKU.pim",
                       "", "", "", "");
    else if (unique && name != nullptr)
        named = Format(path, sizeof path, "%s%s%s%s%s", "resources/global/badges/textures/unique/BADGE_", name, ".pim",
                       "", "");
    else
        named = std::snprintf(path, sizeof path, "resources/global/badges/textures/generic/BADGE%02d.pim",
                              p.genericBadge) < int(sizeof path);
    if (!named) return;
    // The bitmap is on the heap because TexManager may take it over below; on the other paths it
    // is deleted here.
    BitMap* badge = new BitMap(false);
    if (!LoadPicture(*badge, path, kBadgeSide)) {
        delete badge;
        return;
    }
    const int x = kBadgeX[p.badgeStyle], y = 32;
    BlendPicture(*badge, rgb, width, height, 0, 0, kBadgeSide, kBadgeSide, x, y);
    // The badge is blended a second time, below row 154 in the second region; only the first place
    // is listed for the colour reduction.
    BlendPicture(*badge, rgb, width, height, 0, 0, kBadgeSide, kBadgeSide, 74, 224);
    out.rects.push_back({x, y, kBadgeSide, kBadgeSide});
    char texName[32];
    std::snprintf(texName, sizeof texName, "badge%d.pim", p.teamId);
    // One badge texture is registered for each team id. When the name is already known, this copy
    // has served its purpose once blended.
    if (TexManager::GetTexId(texName) == -1)
        TexManager::AddTex(badge, texName, Texture::kPath3, Texture::kPath3, nullptr, true);
    else
        delete badge;
}

}  // namespace

LayerTexture* Kit::CreateKitPart(const KitPartParams& p) {
    if (p.partType < 0 || p.partType > 2 || p.templ == nullptr || p.firstKit == nullptr) return nullptr;
    if (p.part != 0 && p.part != 1) return nullptr;
    // A kit with a single block uses it for both choices, so the flags then change no colours,
    // only the sponsor file names.
    const SingleKitData* second = p.secondKit != nullptr ? p.secondKit : p.firstKit;
    // 1. Which block each group takes: shirt, shorts and socks flags.
    bool flags[3] = {true, true, true};
    // The selection holds a pair for each garment, indexed by part type: socks with type 1 read
    // entry 5. Type 2 and a missing team keep the first block throughout.
    if (p.team != nullptr && p.partType < 2)
        for (int i = 0; i < 3; ++i) flags[i] = p.team->kitSelection[2 * i + p.partType] != 0;
    // 2. The layer chain.
    static const int kPartGroups[2][3] = {{0, 1, 2}, {3, 4, -1}};
    LayerInfoType chain[kMaxLayerRecords];
    int records = 0;
    for (int gi = 0; gi < 3; ++gi) {
        const int group = kPartGroups[p.part][gi];
        if (group < 0) break;
        const bool useFirst = group == 1 ? flags[1] : group == 4 ? flags[2] : flags[0];
        const SingleKitData& block = useFirst ? *p.firstKit : *second;
        const uint8_t collar = block.options[kCollarByte];
        for (int l = 0; l < 8; ++l) {
            const RawColour& c = block.colours[kGroupStorage[group] * 8 + l];
            int id = c.code;
            // A collar layer that does not suit the collar type becomes id 0, which the next line
            // drops unless it is the group's base layer.
            if (group == 2 && !CollarTypeIsAvailable(collar, static_cast<unsigned short>(id))) id = 0;
            if (id == 0 && l != 0) continue;
            // The design is the group's position within this part, not the group number: group 4
            // is design 1 of part 1.
            chain[records++] = {gi, id, c.r, c.g, c.b, nullptr};
        }
    }
    // The number uses the last id of design 0 and is appended last, so it is painted over the
    // other layers.
    if (p.part == 1 && p.number)
        chain[records++] = {0, NumberIdsInTemplate(*p.templ, 0) - 1, p.numberColour[0], p.numberColour[1],
                            p.numberColour[2], nullptr};
    // The links are set once the records are complete. LayerTexture walks the chain inside its
    // constructor, so an array on the stack lives long enough.
    for (int i = 0; i + 1 < records; ++i) chain[i].next = &chain[i + 1];
    // 3. Composition.
    LayerTexture* texture = new LayerTexture(*p.templ, records > 0 ? chain : nullptr, 8, nullptr);
    // 4. Sponsors and badge.
    Sponsors sponsors;
    if (p.teamId != -1 || p.team != nullptr)
        ApplySponsors(p, flags, texture->m_working, texture->m_width, texture->m_height, sponsors);
    if (p.keepColours) {
        // m_output was filled before the sponsors were blended, so it has to be copied again.
        std::memcpy(texture->m_output, texture->m_working, texture->m_pixels * 3);
        return texture;
    }
    // 5. 256 colours.
    const int sampleFactor = (p.teamId == 392 && p.partType == 1 && p.part == 0) ? 2 : 5;
    NeuQuant network(texture->m_working, texture->m_width, texture->m_height, sampleFactor);
    network.Run(sponsors.rects.data(), static_cast<int>(sponsors.rects.size()));
    for (int i = 0; i < 256; ++i) {
        uint8_t c[3];
        network.Colour(i, c);
        texture->m_clut[i] = {c[0], c[1], c[2], 128};
    }
    // From here m_output holds one index byte for each pixel, in the first third of a buffer sized
    // for RGB; m_indexed tells the two layouts apart.
    for (uint32_t i = 0; i < texture->m_pixels; ++i) {
        const uint8_t* px = texture->m_working + 3 * i;
        texture->m_output[i] = static_cast<uint8_t>(network.Search(px[0], px[1], px[2]));
    }
    texture->m_indexed = true;
    return texture;
}

// ---- The clash test ----

namespace {

struct Cluster {
    int count;
    int r, g, b;
};

int SquaredDistance(const Cluster& c, int r, int g, int b) {
    return (c.r - r) * (c.r - r) + (c.g - g) * (c.g - g) + (c.b - b) * (c.b - b);
}

void Present(std::vector<Cluster>& clusters, const uint8_t* px) {
    // Squared distance below which a pixel joins a cluster. A difference of 45 in all three
    // channels gives 6075 and joins; 46 gives 6348 and starts a new cluster.
    constexpr int kNear = 6145;
    const int r = px[0], g = px[1], b = px[2];
    int best = -1, second = -1, bestD = kNear, secondD = kNear;
    for (int i = 0; i < int(clusters.size()); ++i) {
        const int d = SquaredDistance(clusters[i], r, g, b);
        if (d < bestD) {
            second = best, secondD = bestD;
            best = i, bestD = d;
        } else if (d < secondD) {
            second = i, secondD = d;
        }
    }
    if (best < 0) {
        clusters.push_back({1, r, g, b});
        return;
    }
    Cluster& c = clusters[best];
    // The centre moves a sixteenth of the way: from 100 towards 132 it goes to 102. The shift
    // rounds down, so a pixel up to 15 higher moves nothing while one slightly lower still moves
    // it by 1.
    c.r += (r - c.r) >> 4;
    c.g += (g - c.g) >> 4;
    c.b += (b - c.b) >> 4;
    ++c.count;
    if (second < 0) return;
    Cluster& s = clusters[second];
    // The move may have brought the centre close to its runner-up. If so the two merge, weighted
    // by count: 120 with count 3 and 100 with count 1 give 115 with count 4.
    if (SquaredDistance(s, c.r, c.g, c.b) >= kNear - 1) return;
    const int sum = c.count + s.count;
    s.r += static_cast<int>(int64_t(c.r - s.r) * c.count / sum);
    s.g += static_cast<int>(int64_t(c.g - s.g) * c.count / sum);
    s.b += static_cast<int>(int64_t(c.b - s.b) * c.count / sum);
    s.count = sum;
    // Erasing comes last because it invalidates references into the vector and shifts the later
    // indices.
    clusters.erase(clusters.begin() + best);
}

// Every pixel of rows first..last, in the order of a prime step.
void PresentRows(std::vector<Cluster>& clusters, const uint8_t* image, int side, int first, int last) {
    const int pixels = side * (last - first + 1);
    const int bytes = pixels * 3;
    static const int kPrimes[4] = {499, 491, 487, 503};
    int prime = kPrimes[3];
    // A prime that does not divide the byte count does not divide the pixel count either, so
    // stepping by it modulo the pixel count visits each pixel once. The scattered order matters
    // because clusters depend on the order in which pixels arrive.
    for (int i = 0; i < 3; ++i)
        if (bytes % kPrimes[i] != 0) {
            prime = kPrimes[i];
            break;
        }
    const uint8_t* region = image + 3 * side * first;
    int at = 0;
    for (int i = 0; i < pixels; ++i) {
        Present(clusters, region + 3 * at);
        at = (at + prime) % pixels;
    }
}

// A quarter of the pixels of columns x0..x1 - 1: every second pixel of
// every second row.
void PresentQuarter(std::vector<Cluster>& clusters, const uint8_t* image, int side, int x0, int x1) {
    for (int y = 0; y < side; y += 2)
        for (int x = x0; x < x1; x += 2) Present(clusters, image + 3 * (y * side + x));
}

}  // namespace

int Kit::KitsDistance(const uint8_t* kitAFirst, const uint8_t* kitASecond, const uint8_t* kitBFirst,
                      const uint8_t* kitBSecond, KitClashTest test, bool halfSize) {
    const int side = halfSize ? 128 : 256, split = halfSize ? 88 : 176;
    const int firstRow = halfSize ? 4 : 7, lastRow = halfSize ? 76 : 153;
    std::vector<Cluster> a, b;
    const uint8_t* firsts[2] = {kitAFirst, kitBFirst};
    const uint8_t* seconds[2] = {kitASecond, kitBSecond};
    std::vector<Cluster>* lists[2] = {&a, &b};
    // The shirt test takes the chosen rows of the first picture and the left columns of the
    // second; the other test takes only the right columns of the second. A null picture adds
    // nothing, and an empty list scores 0.
    for (int k = 0; k < 2; ++k) {
        if (test == kClashShirts) {
            if (firsts[k] != nullptr) PresentRows(*lists[k], firsts[k], side, firstRow, lastRow);
            if (seconds[k] != nullptr) PresentQuarter(*lists[k], seconds[k], side, 0, split);
        } else if (seconds[k] != nullptr) {
            PresentQuarter(*lists[k], seconds[k], side, split, side);
        }
    }
    double score = 0;
    // A higher result means kits more alike. Each pair of clusters closer than 12288 adds the
    // smaller count, and one cluster may count in several pairs. Two full-size kits in the same
    // single colour score 37632 + 11264 = 48896 in the shirt test.
    for (const Cluster& x : a)
        for (const Cluster& y : b)
            if (double(SquaredDistance(x, y.r, y.g, y.b)) < 12288.0) score += x.count < y.count ? x.count : y.count;
    return static_cast<int>(score);
}

bool Kit::CollarTypeIsAvailable(unsigned char t, unsigned short n) {
    // Id 0 passes for types 0 to 5, and id 20 only for type 5. Type 4, for example, refuses 11 to
    // 15 but takes 16. An unknown type refuses all ids, which leaves CreateKitPart just the base
    // layer of the collar group.
    switch (t) {
    case 0: return n != 16 && n != 20;
    case 1: return n < 11 || n == 15 || (n >= 17 && n != 20);
    case 2: return n < 11 || n == 16 || (n >= 18 && n != 20);
    case 3: return n != 17 && n != 20;
    case 4: return (n < 11 || n > 15) && n != 17 && n != 20;
    case 5: return n < 11 || n > 16;
    default: return false;
    }
}
