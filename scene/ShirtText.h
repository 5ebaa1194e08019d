#pragma once
// The text on a player's shirt: the name above the back number (his surname
// in capitals, told apart from a squad-mate's of the same surname by his
// first name's initial or first two letters) fitted to the name texture's
// width, and the squad number. Both are drawn with the menu framework's
// text into bitmaps (font slots 5 to 7) into 8-bit textures whose palette
// runs from the shirt's colour to the text's.
#include <cstdint>
#include <string>

#include "menu/text/UnicodeString.h"

class BitMap;
struct StaticTeamData;

namespace ShirtText {

constexpr unsigned kNumberFont = 5;     // "playerNumbers.fnt"
constexpr unsigned kNameBigFont = 6;    // "PlayerNamesBig.fnt"
constexpr unsigned kNameSmallFont = 7;  // "PlayerNamesSmall.fnt"
constexpr int kNameSpacing = 32;        // between characters, 1/16 texel
constexpr int kShortNameSpacing = 80;   // a name narrower than half the texture
constexpr int kDigitSpacing = 64;       // between a number's two digits
// The name and number textures.
constexpr int kNameWidth = 128, kNameHeight = 32;
constexpr int kNumberWidth = 64, kNumberHeight = 32;

// The shirt's text of the squad's slot and the length of the first-name
// prefix it carries (0, 2 for "J SURNAME", 3 for "Jo SURNAME"). An empty
// surname shows the first name.
struct Name {
    std::u16string text;
    int prefix = 0;
};
Name NameOf(const StaticTeamData& squad, int slot);

// What measures a text (its width in 1/16 texel with the extra spacing
// between characters) in a font slot; the fonts' own by default.
class Measure {
public:
    virtual ~Measure() = default;
    virtual int Width(const std::u16string& text, unsigned slot, int spacing) const;
};

// The fitted name: the text, its font slot and character spacing.
struct Fitted {
    std::u16string text;
    unsigned slot = kNameBigFont;
    int spacing = kNameSpacing;
};
// Fits a name to a texture `width` texels wide (at most 90 % of it): font
// 6, else font 7, else the surname's first word shrunk to its initial and a
// dot, then characters dropped from the end; a name that fits at once and
// is narrower than half the width is spaced wider.
Fitted Fit(const Name& name, int width, const Measure& measure);

UnicodeString ToUnicode(const std::u16string& text);

// Draws the text centred into an 8-bit texture of `width` x `height`
// texels: index 0 the background, 1-15 the font's coverage towards the
// text's colour (0xRRGGBB both). Null when the font slot is empty.
BitMap* DrawText(const std::u16string& text, unsigned slot, int spacing, int width, int height, uint32_t background,
                 uint32_t colour);
// The squad number (1 or 2 digits) in font 5; null for a number outside
// 0-99 or without the font.
BitMap* DrawNumber(int number, int width, int height, uint32_t background, uint32_t colour);

// A kit's name or number template in the strip's colour: a copy of the
// picture (an 8-bit indexed "NAME.pim" or "NUMBER.pim") whose every palette
// entry takes the 0xRRGGBB colour, its alpha kept. Null for a picture that
// is not 8-bit indexed or has no image.
BitMap* Recolour(const BitMap& source, uint32_t colour);
// The colour a recoloured template carries (its first palette entry).
uint32_t TemplateColour(const BitMap& source);

}  // namespace ShirtText
