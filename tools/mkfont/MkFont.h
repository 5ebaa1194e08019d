#pragma once
// The font compiler's steps: a description, the glyphs it rasterises and
// the ".fnt" bytes (layout in menu/text/Fonts.h).
//
// Description, one setting a line ("//" starts a comment):
//   face PATH        the outline font to rasterise
//   size PIXELS      the glyphs' pixel height (em size)
//   kerning          write the kerning matrix (menu fonts)
//   kern P C VALUE   a kerned pair of characters (VALUE -2 or +1 pixels)
//   chars FIRST LAST the codes to draw (default 32 255: code page 1252)
#include <cstdint>
#include <string>
#include <vector>

namespace mkfont {

struct Description {
    std::string face;
    int size = 0;
    bool kerning = false;
    int first = 32, last = 255;
    struct Pair {
        int previous, current, value;
    };
    std::vector<Pair> pairs;
};

// False with "NAME:LINE: what" in `error`.
bool ParseDescription(const std::string& content, const std::string& name, Description& out, std::string& error);

// One glyph to place: its 4-bit coverage, w x h, and its metrics in pixels.
struct Glyph {
    int width = 0, height = 0;
    int left = 0, top = 0;  // bitmap origin: left of the pen, top above the baseline
    int advance = 0;
    std::vector<uint8_t> coverage;  // 0 to 15, row by row
};

// A ".fnt" file of 256 glyphs (missing ones empty), the texture `width`
// texels wide; the kerning matrix when asked.
std::vector<uint8_t> BuildFontFile(const std::vector<Glyph>& glyphs, int width, uint32_t keptValue, bool kerning,
                                   const std::vector<Description::Pair>& pairs);

// Rasterises the description's characters; false with a message.
bool Rasterise(const Description& description, std::vector<Glyph>& glyphs, std::string& error);

}  // namespace mkfont
