#pragma once
// The built-in vector font of the last-resort screens: it needs no texture,
// no heap and no renderer, only lines.
#include <cstdint>

// A glyph is a list of strokes in a 16 by 16 pixel cell. A stroke is two
// bytes, its start and end point; each point byte holds the row in its high
// nibble and the column in its low nibble.
struct DebugGlyph {
    const uint8_t* strokes;  // 2 * strokeCount bytes
    int strokeCount;
};

// The glyph of a character, or null when it has none (it then leaves an
// empty cell). Lower-case letters share the upper-case glyphs; 0xA5 is a
// triangle.
const DebugGlyph* FindDebugGlyph(char c);

inline int StrokeRow(uint8_t point) { return point >> 4; }
inline int StrokeColumn(uint8_t point) { return point & 0x0F; }
