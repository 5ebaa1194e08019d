/*
 * Builds the source of a layer template from a text description, and paints a sample picture of a
 * kit part from a finished template. The parser goes line by line: the size fixes the dimensions
 * of the buffers, shading fills three bytes a pixel, and a layer line paints its shapes into one
 * mask of a byte a pixel, appended to the latest design. The first error stops it, with the file
 * and line in the message. The picture side fills a kit with plain colours, has the game's own
 * compositor merge it with the template, and samples the result down to a square paletted image.
 */
#include "tools/mklyr/MkLyr.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "core/Utils.h"
#include "data/StatsRecords.h"
#include "gfx/Kit.h"
#include "gfx/PimWriter.h"
#include "platform/Png.h"

namespace {

// Keeps the place in the text for error messages. The parser raises the line count before it looks
// at a line, so messages count from 1.
struct Reader {
    const char* name;
    int line = 0;
    std::string* error;

    // Answers false so that the parser can report and leave in one return statement.
    bool Fail(const std::string& why) {
        *error = std::string(name) + ":" + std::to_string(line) + ": " + why;
        return false;
    }
};

bool Number(const std::string& word, long long high, int* out) {
    long long v = 0;
    if (!Utils::ParseWholeNumber(word.c_str(), 0, high, &v)) return false;
    *out = static_cast<int>(v);
    return true;
}

// The size check matters to the callers: they index the pixels by the template's dimensions
// without looking at the picture's own.
bool ReadPng(const std::string& path, uint16_t width, uint16_t height, std::vector<uint8_t>& rgba, std::string* why) {
    uint32_t w = 0, h = 0;
    if (!platform::ReadPngRgba(path.c_str(), rgba, w, h, why)) return false;
    if (w != width || h != height) {
        *why = path + " is " + std::to_string(w) + " x " + std::to_string(h) + ", not the template's size";
        return false;
    }
    return true;
}

// Shading with soft folds: greys around 160 with highlights above 192.
void ClothShading(uint16_t width, uint16_t height, std::vector<uint8_t>& out) {
    out.resize(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double fold = std::sin(x * 0.11) * std::sin(y * 0.07 + 0.5);
            // The three terms keep the value between 112 and 224 (168 less or plus 56), so the
            // clamp below takes effect only if these amplitudes are raised.
            const double v = 168 + 44 * fold + 12 * std::sin((x + y) * 0.05);
            const uint8_t g = static_cast<uint8_t>(v < 40 ? 40 : v > 250 ? 250 : v);
            uint8_t* p = &out[(size_t(y) * width + x) * 3];
            p[0] = p[1] = p[2] = g;
        }
}

}  // namespace

// The result is reset first and filled as lines are read, so after a failure it holds a partial
// template that should not be used.
bool ParseLayerDescription(const std::string& text, const std::string& directory, const char* name,
                           LayerTemplateSource* out, std::string* error) {
    Reader r{name, 0, error};
    *out = LayerTemplateSource();
    std::istringstream lines(text);
    std::string line;
    const auto path = [&](const std::string& file) { return directory.empty() ? file : directory + "/" + file; };
    while (std::getline(lines, line)) {
        ++r.line;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty() || w[0][0] == '#') continue;
        // Stays 0 until a size line is read, which is how the check below finds a line that came
        // too early.
        const uint32_t pixels = uint32_t(out->width) * out->height;
        if (w[0] == "size") {
            int x = 0, y = 0;
            if (w.size() != 3 || !Number(w[1], 4096, &x) || !Number(w[2], 4096, &y) || x == 0 || y == 0)
                return r.Fail("size wants a width and a height from 1 to 4096");
            out->width = uint16_t(x), out->height = uint16_t(y);
            continue;
        }
        if (pixels == 0) return r.Fail("the size comes first");
        if (w[0] == "shading") {
            if (w.size() == 2 && w[1] == "cloth") {
                ClothShading(out->width, out->height, out->shading);
            } else if (w.size() == 3 && w[1] == "grey") {
                int v = 0;
                if (!Number(w[2], 255, &v)) return r.Fail("grey wants a value from 0 to 255");
                out->shading.assign(size_t(pixels) * 3, uint8_t(v));
            } else if (w.size() == 3 && w[1] == "png") {
                std::vector<uint8_t> rgba;
                std::string why;
                if (!ReadPng(path(w[2]), out->width, out->height, rgba, &why)) return r.Fail(why);
                out->shading.resize(size_t(pixels) * 3);
                for (uint32_t i = 0; i < pixels; ++i)
                    for (int c = 0; c < 3; ++c) out->shading[3 * i + c] = rgba[4 * i + c];
            } else {
                return r.Fail("shading is cloth, grey V or png FILE");
            }
        } else if (w[0] == "transposed") {
            // This just sets the flag: the masks painted here are still stored row by row.
            if (out->width != out->height) return r.Fail("only a square template stores its masks by columns");
            out->transposed = true;
        } else if (w[0] == "design") {
            out->designs.emplace_back();
        } else if (w[0] == "layer") {
            if (out->designs.empty()) return r.Fail("a layer before any design");
            // Shapes of one layer are painted in order into this mask, so where two overlap the
            // later one's value replaces the earlier one's.
            std::vector<uint8_t> mask(pixels, 0);
            size_t i = 1;
            while (i < w.size()) {
                const std::string shape = w[i++];
                std::vector<int> n;
                std::string file;
                int value = 255;
                // The count of numbers a shape takes. It is 0 for png, for empty and for an
                // unknown word, which the next test tells apart.
                const size_t counts = shape == "rect" ? 4 : shape == "stripes" || shape == "hoops" ? 6 : shape == "sash" ? 5 : 0;
                if (shape == "png") {
                    if (i >= w.size()) return r.Fail("png wants a file");
                    file = w[i++];
                } else if (shape != "empty" && counts == 0) {
                    return r.Fail("unknown shape " + shape);
                }
                for (size_t k = 0; k < counts; ++k) {
                    int v = 0;
                    if (i >= w.size() || !Number(w[i++], 4096, &v)) return r.Fail(shape + " wants " + std::to_string(counts) + " numbers");
                    n.push_back(v);
                }
                // The value belongs to the shape just read, not to the whole layer. Without a
                // number after it, the word falls through to the "+" test and is refused.
                if (i + 1 < w.size() && w[i] == "value") {
                    if (!Number(w[i + 1], 255, &value)) return r.Fail("value wants 0 to 255");
                    i += 2;
                }
                if (i < w.size()) {
                    if (w[i] != "+") return r.Fail("shapes are joined by +");
                    ++i;
                }
                if (shape == "png") {
                    std::vector<uint8_t> rgba;
                    std::string why;
                    if (!ReadPng(path(file), out->width, out->height, rgba, &why)) return r.Fail(why);
                    // Black pixels leave the mask as the earlier shapes painted it, so a picture
                    // can be laid over them.
                    for (uint32_t p = 0; p < pixels; ++p)
                        if (rgba[4 * p] != 0) mask[p] = rgba[4 * p];
                    continue;
                }
                if (counts == 0) continue;
                // Rectangles are clipped at the right and bottom edges; one that lies wholly
                // outside paints nothing.
                for (int y = n[1]; y < n[1] + n[3] && y < out->height; ++y)
                    for (int x = n[0]; x < n[0] + n[2] && x < out->width; ++x) {
                        bool on = true;
                        // Bands are counted from the rectangle's left edge: with X 10, PERIOD 8
                        // and WIDTH 3, columns 10 to 12 are on, then 18 to 20. The test on the
                        // period comes first so that a period of 0 paints nothing instead of
                        // dividing by zero.
                        if (shape == "stripes") on = n[4] > 0 && (x - n[0]) % n[4] < n[5];
                        if (shape == "hoops") on = n[4] > 0 && (y - n[1]) % n[4] < n[5];
                        if (shape == "sash") {
                            // Distance from the rectangle's diagonal, across.
                            const double along = double(n[3]) / n[2];
                            // The vertical gap to the diagonal, divided to give the distance at
                            // right angles. In a rectangle 30 wide and 40 high the slope is 4/3
                            // and the divisor 5/3, so a point 5 below the top left corner is 3
                            // away: inside a sash of WIDTH 8, outside one of WIDTH 6. A width of 0
                            // can't reach the slope's division, as the x loop is then empty.
                            const double d = std::fabs((y - n[1]) - along * (x - n[0])) / std::sqrt(1 + along * along);
                            on = d < n[4] / 2.0;
                        }
                        if (on) mask[size_t(y) * out->width + x] = uint8_t(value);
                    }
            }
            out->designs.back().push_back(std::move(mask));
        } else {
            return r.Fail("unknown keyword " + w[0]);
        }
    }
    if (out->width == 0) return r.Fail("no size");
    // Without a shading line the template gets a flat mid grey.
    if (out->shading.empty()) out->shading.assign(size_t(out->width) * out->height * 3, 160);
    return true;
}

// When the part can't be composed the answer is a picture without levels, which the caller has to
// test for.
PimImage ComposeKitPicture(const LayerTemplate& templ, int part, const uint8_t groups[5][3], int side) {
    // A kit block holds its groups in the order 0, 3, 2, 1, 4.
    static const int kStorage[5] = {0, 3, 2, 1, 4};
    SingleKitData kit;
    for (int g = 0; g < 5; ++g)
        for (int l = 0; l < 8; ++l) {
            // All eight shades of a group get the same colour. Group 1 is stored fourth, so its
            // shades fill entries 24 to 31.
            RawColour& c = kit.colours[kStorage[g] * 8 + l];
            c.code = 0;
            c.r = groups[g][0], c.g = groups[g][1], c.b = groups[g][2];
        }
    Kit::KitPartParams p;
    p.partType = 2;
    p.firstKit = p.secondKit = &kit;
    p.templ = &templ;
    p.part = part;
    PimImage pim;
    LayerTexture* composed = Kit::CreateKitPart(p);
    if (composed == nullptr) return pim;
    pim.formatCode = 3;
    pim.width = pim.height = uint16_t(side);
    pim.clut.resize(256 * 4);
    for (int c = 0; c < 256; ++c) {
        pim.clut[4 * c] = composed->m_clut[c].r;
        pim.clut[4 * c + 1] = composed->m_clut[c].g;
        pim.clut[4 * c + 2] = composed->m_clut[c].b;
        pim.clut[4 * c + 3] = 0x80;
    }
    std::vector<uint8_t> texels(size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Multiplying before dividing keeps the samples spread over the whole part: from a
            // width of 512 to a side of 128, column 5 reads column 20. A part smaller than the
            // side has texels repeated.
            const int sx = x * composed->m_width / side, sy = y * composed->m_height / side;
            texels[size_t(y) * side + x] = composed->m_output[size_t(sy) * composed->m_width + sx];
        }
    pim.levels.push_back(std::move(texels));
    // The composed part belongs to this function; its palette and texels have been copied by now.
    delete composed;
    return pim;
}
