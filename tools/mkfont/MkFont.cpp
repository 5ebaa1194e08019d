/*
 * Turns a font description into the bytes of a font file in three steps that run in order. Parsing
 * fills a Description, whose face, size and code range drive the FreeType rasteriser, while its
 * kerning flag and pairs go straight to the file builder. The glyph vector links the last two
 * steps: it is indexed by character code, so the record at position i describes code i. The
 * builder needs no FreeType and works from any such vector.
 */
#include "tools/mkfont/MkFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <sstream>

#include "menu/text/Fonts.h"
#include "platform/ByteOrder.h"
#include "tools/mktext/MkText.h"

namespace mkfont {

// Fills `out` as it reads, so after a failure it still holds the settings of the earlier lines. A
// repeated face, size or chars replaces the earlier one, while kern lines add up.
bool ParseDescription(const std::string& content, const std::string& name, Description& out, std::string& error) {
    std::istringstream in(content);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // Skipped lines are still counted, which keeps the reported numbers true to the file. A
        // comment must start in the first column.
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "face") {
            words >> out.face;
        } else if (key == "size") {
            if (!(words >> out.size) || out.size < 4 || out.size > 64) return fail("size must be 4 to 64 pixels");
        } else if (key == "kerning") {
            out.kerning = true;
        } else if (key == "chars") {
            if (!(words >> out.first >> out.last) || out.first < 32 || out.last > 255 || out.first > out.last)
                return fail("chars must be FIRST LAST within 32 to 255");
        } else if (key == "kern") {
            std::string p, c;
            int value = 0;
            // Size is in bytes, so a character above 127 has to be written in its one-byte code; a
            // two-byte UTF-8 form is refused. Reading by words also means a space cannot be
            // kerned.
            if (!(words >> p >> c >> value) || p.size() != 1 || c.size() != 1)
                return fail("kern takes two single characters and a value");
            if (value != -2 && value != 1) return fail("a kerning of " + std::to_string(value) + ", not -2 or +1");
            // Plain char may be signed: without the cast, byte 233 could become -23 and be refused
            // as below 32.
            const int pc = static_cast<unsigned char>(p[0]), cc = static_cast<unsigned char>(c[0]);
            if (pc < 32 || cc < 32) return fail("a kerned character below 32");
            out.pairs.push_back({pc, cc, value});
        } else {
            return fail("unknown setting \"" + key + "\"");
        }
    }
    if (out.face.empty()) return fail("no face");
    if (out.size == 0) return fail("no size");
    return true;
}

// Lays out a 16-byte header, the texels, a 4-byte glyph block size, the 256 glyph records and, if
// asked, the kerning matrix. The width must be even, as two texels share a byte, and at least two
// more than the widest glyph, because wrapping to a new shelf cannot make a glyph fit.
std::vector<uint8_t> BuildFontFile(const std::vector<Glyph>& glyphs, int width, uint32_t keptValue, bool kerning,
                                   const std::vector<Description::Pair>& pairs) {
    // Shelf packing, one texel of gap around each glyph.
    struct Place {
        int x = 0, y = 0;
    };
    std::vector<Place> places(glyphs.size());
    int x = 1, y = 1, shelf = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        // With a width of 256, a glyph 10 wide still fits at x 245, covering 245 to 254 with 255
        // as its gap. At x 246 the sum is 257 and it opens a new shelf.
        if (x + g.width + 1 > width) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        places[i] = {x, y};
        x += g.width + 1;
        shelf = std::max(shelf, g.height);
    }
    // The height is the smallest power of two that holds the last shelf and its gap: y 40 with a
    // shelf of 12 needs 53 rows and gets 64.
    int height = 1;
    while (height < y + shelf + 1) height *= 2;
    const uint32_t texelBytes = static_cast<uint32_t>(width / 2 * height);
    std::vector<uint8_t> texels(texelBytes, 0);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        for (int r = 0; r < g.height; ++r)
            for (int c = 0; c < g.width; ++c) {
                const int tx = places[i].x + c, ty = places[i].y + r;
                const uint8_t v = g.coverage[size_t(r * g.width + c)] & 15;
                // Even columns take the low four bits and odd ones the high four; the OR keeps the
                // neighbour already stored in the byte. Column 5 with value 9 adds 0x90 to byte 2
                // of its row.
                texels[size_t(ty * width / 2 + tx / 2)] |= static_cast<uint8_t>((tx & 1) ? v << 4 : v);
            }
    }
    const uint32_t glyphBytes = kGlyphBlockBytes + (kerning ? kKerningMatrixBytes : 0);
    std::vector<uint8_t> out(16 + texelBytes + 4 + glyphBytes, 0);
    platform::WriteU32LE(&out[0], static_cast<uint32_t>(width));
    platform::WriteU32LE(&out[4], static_cast<uint32_t>(height));
    platform::WriteU32LE(&out[8], keptValue);
    platform::WriteU32LE(&out[12], texelBytes);
    std::copy(texels.begin(), texels.end(), out.begin() + 16);
    platform::WriteU32LE(&out[16 + texelBytes], glyphBytes);
    uint8_t* block = &out[20 + texelBytes];
    for (size_t i = 0; i < glyphs.size() && i < 256; ++i) {
        const Glyph& g = glyphs[i];
        uint8_t* r = block + i * kGlyphRecordBytes;
        // Texture edges are in sixteenths of a texel, so x 17 is stored as 272.
        platform::WriteU16LE(r + 0, static_cast<uint16_t>(places[i].x * 16));
        platform::WriteU16LE(r + 2, static_cast<uint16_t>(places[i].y * 16));
        platform::WriteU16LE(r + 4, static_cast<uint16_t>((places[i].x + g.width) * 16));
        platform::WriteU16LE(r + 6, static_cast<uint16_t>((places[i].y + g.height) * 16));
        // Vertical edges are stored halved: drawing doubles them.
        platform::WriteS16LE(r + 8, static_cast<int16_t>(g.left * 16));
        // Glyph tops count upwards from the baseline but the file counts downwards, hence the
        // sign. A glyph 15 high with top 12 runs from -96 to 24.
        platform::WriteS16LE(r + 10, static_cast<int16_t>(-g.top * 8));
        platform::WriteS16LE(r + 12, static_cast<int16_t>((g.left + g.width) * 16));
        platform::WriteS16LE(r + 14, static_cast<int16_t>((g.height - g.top) * 8));
        // The pen walk adds 16 to each advance.
        platform::WriteS16LE(r + 24, static_cast<int16_t>(g.advance * 16 - 16));
    }
    if (kerning) {
        // Rows are the previous character and columns the current one, both from 32: A (65) then V
        // (86) lands at 33 * 224 + 54 = 7446. Values are stored plus one, -2 as 255 and +1 as 2;
        // unlisted pairs stay 0.
        uint8_t* matrix = block + kGlyphBlockBytes;
        for (const Description::Pair& p : pairs)
            matrix[(p.previous - 32) * 224 + (p.current - 32)] = static_cast<uint8_t>(p.value + 1);
    }
    return out;
}

bool Rasterise(const Description& d, std::vector<Glyph>& glyphs, std::string& error) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        error = "FreeType does not start";
        return false;
    }
    if (FT_New_Face(library, d.face.c_str(), 0, &face) != 0) {
        error = "cannot read the face \"" + d.face + "\"";
        FT_Done_FreeType(library);
        return false;
    }
    // A width of 0 tells FreeType to use the same value as the height.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(d.size));
    // All 256 entries exist from the start, so a code skipped below keeps an empty glyph and later
    // codes keep their positions.
    glyphs.assign(256, Glyph{});
    for (int code = d.first; code <= d.last; ++code) {
        const uint32_t unicode = mktext::Cp1252ToUnicode(code);
        if (unicode == 0) continue;
        const FT_UInt index = FT_Get_Char_Index(face, unicode);
        // Index 0 is FreeType's answer for a character the face lacks; skipping it avoids drawing
        // the missing-glyph box.
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        // The slot belongs to the face and is overwritten by the next load, so metrics and pixels
        // are copied out here.
        const FT_GlyphSlot slot = face->glyph;
        Glyph& g = glyphs[size_t(code)];
        g.width = static_cast<int>(slot->bitmap.width);
        g.height = static_cast<int>(slot->bitmap.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        // The advance comes in 64ths of a pixel; adding 32 rounds to nearest, so 500 becomes 532
        // >> 6 = 8.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.coverage.resize(size_t(g.width * g.height));
        // Source rows are `pitch` bytes apart, which can exceed the width, while the copy is
        // packed tight. The shift reduces 8-bit coverage to 4 bits: 200 becomes 12.
        for (int r = 0; r < g.height; ++r)
            for (int c = 0; c < g.width; ++c)
                g.coverage[size_t(r * g.width + c)] =
                    static_cast<uint8_t>(slot->bitmap.buffer[r * slot->bitmap.pitch + c] >> 4);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

}  // namespace mkfont
