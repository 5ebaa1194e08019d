/*
 * Runs a small paint script over one RGBA canvas and packs the result with WritePim. Statements
 * act at once in file order, so a later one paints over an earlier one, and painting is refused
 * until a size has made the canvas. The word "indexed" merely sets a flag: the colour table is
 * built after the last line from the finished texels, so that word may stand anywhere in the text.
 * On failure *error is set and *pim is left as it was.
 */
#include "tools/mkprim/TextureText.h"

#include <algorithm>
#include <sstream>

#include "gfx/PimWriter.h"

namespace mkprim {

bool PaintTexture(const std::string& text, const std::string& fileName, std::vector<uint8_t>* pim, std::string* error) {
    uint32_t w = 0, h = 0;
    bool indexed = false;
    std::vector<uint8_t> texels;
    std::istringstream in(text);
    int number = 0;
    // Returns false so that a statement can report and leave in one return; `number` is captured
    // by reference and so names the line being read.
    auto fail = [&](const std::string& why) {
        *error = fileName + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        if (!(words >> word)) continue;
        std::vector<long> n;
        std::string dir;
        // DIR is the one argument that is not a number, so it is taken before the loop below,
        // which would refuse it.
        if (word == "stripes" && !(words >> dir)) return fail("stripes takes DIR WIDTH R G B A");
        for (std::string a; words >> a;) {
            char* end = nullptr;
            const long v = std::strtol(a.c_str(), &end, 10);
            // strtol stops at the first character it cannot use, so "12x" and "1.5" are refused
            // instead of being read as 12 and 1.
            if (end == a.c_str() || *end != 0) return fail("\"" + a + "\" is not a whole number");
            n.push_back(v);
        }
        // Reads n[at] to n[at + 3] with no length check of its own: callers test n.size() first in
        // the same condition.
        auto colour = [&](size_t at, uint8_t out[4]) {
            for (int k = 0; k < 4; ++k) {
                if (n[at + k] < 0 || n[at + k] > 255) return false;
                out[k] = uint8_t(n[at + k]);
            }
            return true;
        };
        auto put = [&](uint32_t x, uint32_t y, const uint8_t c[4]) {
            std::copy(c, c + 4, texels.begin() + (size_t(y) * w + x) * 4);
        };
        uint8_t c[4];
        if (word == "size") {
            if (n.size() != 2) return fail("size takes W H");
            // v & (v - 1) drops the lowest set bit, which leaves 0 for a power of two: 64 & 63 is
            // 0, 96 & 95 is 64.
            for (long v : n)
                if (v < 8 || v > 256 || (v & (v - 1)) != 0) return fail("sizes are powers of two from 8 to 256");
            w = uint32_t(n[0]), h = uint32_t(n[1]);
            // A second size throws away what was painted and starts from zeros, alpha included.
            texels.assign(size_t(w) * h * 4, 0);
            continue;
        }
        if (word == "indexed") {
            if (!n.empty()) return fail("indexed takes nothing");
            indexed = true;
            continue;
        }
        if (w == 0) return fail("painting before the size");
        if (word == "fill") {
            if (n.size() != 4 || !colour(0, c)) return fail("fill takes R G B A");
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) put(x, y, c);
        } else if (word == "stripes") {
            if (n.size() != 5 || n[0] < 1 || !colour(1, c) || (dir != "across" && dir != "down"))
                return fail("stripes takes across|down WIDTH R G B A");
            // The first band keeps what was there: with WIDTH 4, texels 0 to 3 stay and 4 to 7 are
            // painted.
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    if (((dir == "across" ? x : y) / uint32_t(n[0])) % 2 == 1) put(x, y, c);
        } else if (word == "checks") {
            if (n.size() != 5 || n[0] < 1 || !colour(1, c)) return fail("checks takes SIZE R G B A");
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    if ((x / uint32_t(n[0]) + y / uint32_t(n[0])) % 2 == 1) put(x, y, c);
        } else if (word == "rect") {
            if (n.size() != 8 || !colour(4, c)) return fail("rect takes X Y W H R G B A");
            // Clipped to the canvas: X -2 with W 5 paints columns 0 to 2, and a negative W or H
            // paints nothing.
            for (long y = std::max(0L, n[1]); y < std::min<long>(h, n[1] + n[3]); ++y)
                for (long x = std::max(0L, n[0]); x < std::min<long>(w, n[0] + n[2]); ++x) put(uint32_t(x), uint32_t(y), c);
        } else if (word == "noise") {
            if (n.size() != 2 || n[0] < 0 || n[0] > 255) return fail("noise takes AMOUNT SEED");
            uint32_t state = uint32_t(n[1]) * 2654435761u + 1;
            for (size_t i = 0; i < texels.size(); ++i) {
                // Alpha is skipped before the generator steps, so it neither changes nor uses up a
                // number.
                if (i % 4 == 3) continue;
                state = state * 1664525u + 1013904223u;
                // AMOUNT 3 gives a remainder from 0 to 6, less 3 a step from -3 to 3; the clamp
                // below keeps 250 + 10 at 255 instead of wrapping.
                const long d = long(state >> 16) % (2 * n[0] + 1) - n[0];
                texels[i] = uint8_t(std::clamp<long>(long(texels[i]) + d, 0, 255));
            }
        } else {
            return fail("unknown statement \"" + word + "\"");
        }
    }
    if (w == 0) {
        *error = fileName + ": no size";
        return false;
    }
    PimImage image;
    image.width = uint16_t(w);
    image.height = uint16_t(h);
    image.clutCount = 0;
    image.levels = {texels};
    if (indexed) {
        // Each colour's index in the order first painted; the rest of the
        // table black.
        std::vector<uint8_t> indices(size_t(w) * h);
        image.clut.assign(256 * 4, 0);
        int colours = 0;
        for (size_t i = 0; i < indices.size(); ++i) {
            const uint8_t* c = &texels[4 * i];
            int k = 0;
            while (k < colours && !std::equal(c, c + 4, &image.clut[4 * size_t(k)])) ++k;
            if (k == colours) {
                // An index must fit a byte, so the 257th distinct colour fails. All four channels
                // are compared: one RGB with two alphas takes two entries.
                if (colours == 256) {
                    *error = fileName + ": an indexed texture has more than 256 colours";
                    return false;
                }
                std::copy(c, c + 4, &image.clut[4 * size_t(colours++)]);
            }
            indices[i] = uint8_t(k);
        }
        image.formatCode = 3;
        image.clutCount = 1;
        image.levels = {indices};
    }
    *pim = WritePim(image);
    return true;
}

}  // namespace mkprim
