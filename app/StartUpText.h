#pragma once
// Texts over the start-up pictures: a string of the text table drawn through
// a menu font's sprites straight into the picture the display shows from
// video address 0, so the words come from the language's text file rather
// than from the picture.
#include <cstdint>

class UnicodeString;

// The picture the display reads: its size and pixel format.
struct ShownPicture {
    int width = 0;
    int height = 0;
    uint8_t format = 0;
};

// Draws `text` in font `slot`, centred across the picture, its baseline
// `baseline` lines from the picture's top; answers the glyphs drawn (0 when
// the text is empty, the picture unknown or the font not loaded).
uint32_t DrawTextOverPicture(const ShownPicture& picture, const UnicodeString& text, unsigned slot, int baseline,
                             uint32_t colour);
