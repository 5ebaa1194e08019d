/*
 * Turns RGBA pixels into the levels and colour table of a PimImage. MakePim checks the size,
 * converts alpha to the chip's scale and packs each pixel into one word with red in the low byte;
 * the helpers work on such words. Direct-colour formats write the words out and average them down
 * for the smaller levels. Indexed formats number the distinct colours first and then pick indices
 * from the top level.
 */
#include "tools/mkpim/MkPim.h"

#include <map>

namespace {

// Integer scaling that reaches the ends exactly: 255 gives 128, 254 gives 127, 1 gives 1 and 0
// gives 0. MakePim's opaque and clear tests rely on just 255 and 0 landing there.
uint8_t GsAlpha(uint8_t a) { return static_cast<uint8_t>((a * 128 + 127) / 255); }

// Keeps the top five bits of each colour. Alpha is already on the 0 to 128 scale, so 64 is its
// midpoint: opaque pure red becomes 0x801F.
uint16_t Colour16(uint32_t rgba) {
    const uint32_t r = rgba & 0xFF, g = (rgba >> 8) & 0xFF, b = (rgba >> 16) & 0xFF, a = rgba >> 24;
    return static_cast<uint16_t>((r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10) | (a >= 64 ? 0x8000 : 0));
}

void PutColour(std::vector<uint8_t>& out, uint32_t rgba, uint8_t formatCode, bool clut16) {
    if (formatCode == 2 || clut16) {
        const uint16_t c = Colour16(rgba);
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
        return;
    }
    // Low byte first gives red, green, blue, alpha; format 1 stops before alpha.
    for (int k = 0; k < (formatCode == 1 ? 3 : 4); ++k) out.push_back(static_cast<uint8_t>(rgba >> (8 * k)));
}

// One level down: each pixel the mean of the 2 x 2 below it.
std::vector<uint32_t> Halve(const std::vector<uint32_t>& px, uint32_t w, uint32_t h) {
    std::vector<uint32_t> out(size_t(w / 2) * (h / 2));
    for (uint32_t y = 0; y < h / 2; ++y)
        for (uint32_t x = 0; x < w / 2; ++x) {
            uint32_t v = 0;
            for (int k = 0; k < 4; ++k) {
                uint32_t sum = 0;
                for (uint32_t dy = 0; dy < 2; ++dy)
                    for (uint32_t dx = 0; dx < 2; ++dx) sum += (px[(2 * y + dy) * w + 2 * x + dx] >> (8 * k)) & 0xFF;
                // The four channels, alpha included, are summed apart, so none carries into its
                // neighbour: at most 4 * 255 >> 2 = 255. The mean rounds down, and an odd last row
                // or column is left out.
                v |= (sum >> 2) << (8 * k);
            }
            out[y * (w / 2) + x] = v;
        }
    return out;
}

}  // namespace

int PimFormatCode(const std::string& name) {
    static const char* const kNames[5] = {"ct32", "ct24", "ct16", "t8", "t4"};
    // The position in kNames is the format code, so the order must not change.
    for (int i = 0; i < 5; ++i)
        if (name == kNames[i]) return i;
    return -1;
}

bool MakePim(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, const MkPimOptions& o, PimImage& out,
             std::string& error) {
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || rgba.size() < size_t(width) * height * 4) {
        error = "bad picture size";
        return false;
    }
    // The smallest level must keep a pixel each way: 16 x 4 allows two levels (4 x 1) but not
    // three.
    if (o.mipLevels > 6 || (width >> o.mipLevels) == 0 || (height >> o.mipLevels) == 0) {
        error = "too many mip levels for the picture's size";
        return false;
    }
    std::vector<uint32_t> px(size_t(width) * height);
    bool opaque = false, semi = false, clear = false;
    for (size_t i = 0; i < px.size(); ++i) {
        const uint8_t a = GsAlpha(rgba[4 * i + 3]);
        px[i] = rgba[4 * i] | (uint32_t(rgba[4 * i + 1]) << 8) | (uint32_t(rgba[4 * i + 2]) << 16) | (uint32_t(a) << 24);
        opaque |= a == 128;
        clear |= a == 0;
        semi |= a > 0 && a < 128;
    }
    out = PimImage{};
    out.formatCode = o.formatCode;
    out.clutFormatCode = o.clut16 ? 1 : 0;
    out.width = static_cast<uint16_t>(width);
    out.height = static_cast<uint16_t>(height);
    // Bit 0 for opaque, bit 1 for partly clear, bit 2 for fully clear pixels; a cut-out with hard
    // edges gives 5.
    out.translucency = static_cast<uint8_t>((opaque ? 1 : 0) | (semi ? 2 : 0) | (clear ? 4 : 0));
    out.mipLevels = o.mipLevels;
    out.ta0 = o.ta0;
    out.ta1 = o.ta1;
    out.clutCount = 1;

    const bool indexed = o.formatCode == 3 || o.formatCode == 4;
    if (!indexed) {
        out.clutCount = 0;
        std::vector<uint32_t> level = px;
        for (uint32_t k = 0; k <= o.mipLevels; ++k) {
            std::vector<uint8_t> bytes;
            for (uint32_t c : level) PutColour(bytes, c, o.formatCode, false);
            out.levels.push_back(std::move(bytes));
            // width >> k is the size of the level just written, which Halve needs as its row
            // length.
            if (k < o.mipLevels) level = Halve(level, width >> k, height >> k);
        }
        return true;
    }

    const uint32_t room = o.formatCode == 3 ? 256 : 16;
    std::map<uint32_t, uint32_t> index;
    std::vector<uint32_t> colours;
    std::vector<uint8_t> top(px.size());
    // Colours are compared after the alpha conversion, so PNG alphas 127 and 128, both 64 here,
    // share an entry.
    for (size_t i = 0; i < px.size(); ++i) {
        auto it = index.find(px[i]);
        if (it == index.end()) {
            if (colours.size() == room) {
                error = "the picture has more than " + std::to_string(room) + " colours";
                return false;
            }
            it = index.emplace(px[i], static_cast<uint32_t>(colours.size())).first;
            colours.push_back(px[i]);
        }
        top[i] = static_cast<uint8_t>(it->second);
    }
    // The table is written at full size whatever the picture uses; spare entries are zero.
    colours.resize(room, 0);
    for (uint32_t c : colours) PutColour(out.clut, c, 0, o.clut16);
    for (uint32_t k = 0; k <= o.mipLevels; ++k) {
        const uint32_t w = width >> k, h = height >> k, step = 1u << k;
        std::vector<uint8_t> bytes;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                // Indices cannot be averaged, so a smaller level takes every step-th pixel: at k =
                // 1, pixel (3, 2) comes from (6, 4).
                const uint8_t v = top[size_t(y * step) * width + x * step];
                // PSMT4 puts the even pixel in the low half of a byte and the odd one in the high
                // half. A row starts on a fresh byte, so 5 pixels take 3.
                if (o.formatCode == 3) bytes.push_back(v);
                else if (x % 2 == 0) bytes.push_back(v);
                else bytes.back() = static_cast<uint8_t>(bytes.back() | (v << 4));
            }
        out.levels.push_back(std::move(bytes));
    }
    return true;
}
