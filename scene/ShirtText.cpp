/*
 * Makes the names and numbers on shirts. NameOf picks the wording from the squad, Fit chooses
 * font, spacing and any shortening for a given width, and DrawText renders the result into a
 * 256-colour bitmap whose palette runs from background to text colour. Recolour takes the other
 * route, copying a ready-made picture under a new colour. Text widths are in sixteenths of a
 * pixel, bitmap sizes in whole pixels, and the functions returning a BitMap hand it to the caller.
 */
#include "scene/ShirtText.h"

#include <algorithm>
#include <vector>

#include "data/StaticTeamData.h"
#include "gfx/BitMap.h"
#include "gfx/KitPalette.h"
#include "menu/text/Fonts.h"

namespace {

// Stops at the capacity too, so a name filling its whole array needs no terminator.
std::u16string Text(const uint16_t* chars, int capacity) {
    std::u16string out;
    for (int i = 0; i < capacity && chars[i] != 0; ++i) out.push_back(char16_t(chars[i]));
    return out;
}

std::u16string Upper(std::u16string text) {
    for (char16_t& c : text) c = char16_t(UniToUpper(uint16_t(c)));
    return text;
}

bool SameLetter(char16_t a, char16_t b) { return UniToUpper(uint16_t(a)) == UniToUpper(uint16_t(b)); }

// A 16-entry ramp from the background to the text's colour, the rest the
// text's colour: the font's coverage is the index.
void FillRamp(BitMap& bitmap, uint32_t background, uint32_t colour) {
    uint8_t* clut = reinterpret_cast<uint8_t*>(bitmap.m_clut);
    for (uint32_t i = 0; i < 256; ++i) {
        // Coverage only reaches 15, so entries from 15 up simply repeat the full text colour.
        const uint32_t k = std::min<uint32_t>(i, 15);
        // Csm1Index gives the place where the palette stores entry i.
        uint8_t* e = clut + 4 * Csm1Index(i);
        for (int c = 0; c < 3; ++c) {
            const int shift = 16 - 8 * c;
            const int from = int(background >> shift) & 0xFF, to = int(colour >> shift) & 0xFF;
            // Signed arithmetic lets a channel fall as well as rise: from 255 to 0 at k = 5 gives
            // 255 - 85 = 170.
            e[c] = uint8_t(from + (to - from) * int(k) / 15);
        }
        e[3] = 0x80;
    }
}

}  // namespace

namespace ShirtText {

// A surname shared within the squad gets a prefix from the first name. Alan and Brian Smith become
// \"A SMITH\" and \"B SMITH\" (prefix 2, the space included); Alan and Andrew become \"Al SMITH\"
// and \"An SMITH\" (prefix 3). Alan and Alex both stay \"SMITH\", as two letters would not tell
// them apart. A player without a surname wears his first name.
Name NameOf(const StaticTeamData& squad, int slot) {
    Name name;
    if (slot < 0 || slot >= kNumSquadSlots) return name;
    const StaticPlayerData& player = squad.players[slot];
    const std::u16string surname = Text(player.surname, StaticPlayerData::kNameChars);
    const std::u16string first = Text(player.firstName, StaticPlayerData::kNameChars);
    if (surname.empty()) {
        name.text = Upper(first);
        return name;
    }
    name.text = Upper(surname);
    bool namesake = false, sameInitial = false, sameTwo = false;
    for (int i = 0; i < kNumSquadSlots; ++i) {
        const StaticPlayerData& other = squad.players[i];
        // Slots with a negative playerId are skipped, as is the player himself.
        if (i == slot || other.playerId < 0 || Upper(Text(other.surname, StaticPlayerData::kNameChars)) != name.text)
            continue;
        namesake = true;
        const std::u16string otherFirst = Text(other.firstName, StaticPlayerData::kNameChars);
        if (first.empty() || otherFirst.empty() || !SameLetter(first[0], otherFirst[0])) continue;
        sameInitial = true;
        if (first.size() > 1 && otherFirst.size() > 1 && SameLetter(first[1], otherFirst[1])) sameTwo = true;
    }
    // Without a first name there is nothing to tell him apart by.
    if (!namesake || first.empty() || sameTwo) return name;
    if (!sameInitial) {
        name.text = std::u16string(1, char16_t(UniToUpper(uint16_t(first[0])))) + u" " + name.text;
        name.prefix = 2;
    } else if (first.size() > 1) {
        name.text = std::u16string{char16_t(UniToUpper(uint16_t(first[0]))), char16_t(UniToLower(uint16_t(first[1])))} +
                    u" " + name.text;
        name.prefix = 3;
    }
    return name;
}

UnicodeString ToUnicode(const std::u16string& text) {
    UnicodeString out;
    std::vector<uint16_t> chars(text.begin(), text.end());
    if (!chars.empty()) out.AppendChars(chars.data(), uint32_t(chars.size()));
    return out;
}

int Measure::Width(const std::u16string& text, unsigned slot, int spacing) const {
    int width = 0, ascent = 0, descent = 0;
    ToUnicode(text).GetBitMapDimensions(slot, spacing, &width, &ascent, &descent, false, 1.0f, 1.0f);
    return width;
}

// Tries the big font, then the small one, then abbreviates, then cuts letters off the end until
// the text fits.
Fitted Fit(const Name& name, int width, const Measure& measure) {
    // Nine tenths of the width, in sixteenths: a width of 64 gives 1024 * 0.9, cut to 921.
    const int limit = int(float(width) * 16.0f * 0.9f);
    Fitted out{name.text, kNameBigFont, kNameSpacing};
    int measured = measure.Width(out.text, out.slot, out.spacing);
    if (measured > limit) {
        out.slot = kNameSmallFont;
        measured = measure.Width(out.text, out.slot, out.spacing);
    }
    if (measured <= limit) {
        // A name under half the width takes the short-name spacing, in either font; at width 64
        // that is below 512.
        if (measured < width * 16 / 2) out.spacing = kShortNameSpacing;
        return out;
    }
    // The search starts after the prefix, so its space is not taken for the one inside the
    // surname. \"VAN BERG\" becomes \"V. BERG\", and \"A VAN BERG\" with prefix 2 becomes \"A V.
    // BERG\".
    const size_t space = out.text.find(u' ', size_t(name.prefix));
    if (space != std::u16string::npos && size_t(name.prefix) + 1 <= space) {
        out.text = out.text.substr(0, size_t(name.prefix) + 1) + u"." + out.text.substr(space);
        measured = measure.Width(out.text, out.slot, out.spacing);
    }
    while (measured > limit && !out.text.empty()) {
        out.text.pop_back();
        measured = measure.Width(out.text, out.slot, out.spacing);
    }
    return out;
}

BitMap* DrawText(const std::u16string& text, unsigned slot, int spacing, int width, int height, uint32_t background,
                 uint32_t colour) {
    if (FontManager::m_fm.Slot(slot).IsEmpty() || width <= 0 || height <= 0) return nullptr;
    const UnicodeString string = ToUnicode(text);
    int textWidth = 0, ascent = 0, descent = 0;
    string.GetBitMapDimensions(slot, spacing, &textWidth, &ascent, &descent, false, 1.0f, 1.0f);
    // Four-bit coverage, two texels a byte, as the fonts draw.
    std::vector<uint8_t> coverage(size_t((width + 1) / 2) * size_t(height), 0);
    // Dividing by 32 both halves the free space and turns sixteenths into pixels: width 64 and a
    // text of 800 give (1024 - 800) / 32 = 7.
    const int x = (width * 16 - textWidth) / 32;
    // Centres the span from ascent to descent: height 32, ascent 320 and descent 64 put the
    // baseline at row 24, leaving 4 rows above and below.
    const int baseline = (height * 16 + ascent - descent) / 32;
    string.DrawToBitMap(coverage.data(), width, height, slot, x, baseline, spacing);

    BitMap* bitmap = new BitMap(false);
    bitmap->m_width = uint16_t(width);
    bitmap->m_height = uint16_t(height);
    bitmap->m_pixelFormat = kPsmT8;
    bitmap->m_clutFormat = kPsmCt32;
    bitmap->AllocateTextureData();
    bitmap->m_colourCount = 256;
    for (int y = 0; y < height; ++y)
        for (int px = 0; px < width; ++px) {
            // Rows are rounded up to whole bytes, and the even pixel sits in the low half: pixel 5
            // is the high half of byte 2.
            const uint8_t byte = coverage[size_t(y) * size_t((width + 1) / 2) + size_t(px / 2)];
            bitmap->m_texels[size_t(y) * size_t(width) + size_t(px)] = uint8_t((px & 1) ? byte >> 4 : byte & 15);
        }
    FillRamp(*bitmap, background, colour);
    // Comes last, once texels and palette are both filled in.
    bitmap->RebuildUploadPackets();
    return bitmap;
}

// One digit below 10, without a leading zero; outside 0-99 there is no bitmap.
BitMap* DrawNumber(int number, int width, int height, uint32_t background, uint32_t colour) {
    if (number < 0 || number > 99) return nullptr;
    std::u16string text;
    if (number >= 10) text.push_back(char16_t(u'0' + number / 10));
    text.push_back(char16_t(u'0' + number % 10));
    return DrawText(text, kNumberFont, kDigitSpacing, width, height, background, colour);
}

// The shape lies in the texels and the palette's alpha, which are copied; only the red, green and
// blue of the entries change. The source's palette is read as 256 entries of four bytes. Entries
// keep their places, so no Csm1Index is needed.
BitMap* Recolour(const BitMap& source, uint32_t colour) {
    if (source.m_pixelFormat != kPsmT8 || source.m_texels == nullptr || source.m_clut == nullptr ||
        source.m_width == 0 || source.m_height == 0)
        return nullptr;
    BitMap* copy = new BitMap(false);
    copy->m_width = source.m_width;
    copy->m_height = source.m_height;
    copy->m_pixelFormat = kPsmT8;
    copy->m_clutFormat = kPsmCt32;
    copy->AllocateTextureData();
    copy->m_colourCount = 256;
    std::copy(source.m_texels, source.m_texels + size_t(source.m_width) * source.m_height, copy->m_texels);
    const uint8_t* from = reinterpret_cast<const uint8_t*>(source.m_clut);
    uint8_t* to = reinterpret_cast<uint8_t*>(copy->m_clut);
    for (int i = 0; i < 256; ++i) {
        to[4 * i] = uint8_t(colour >> 16);
        to[4 * i + 1] = uint8_t(colour >> 8);
        to[4 * i + 2] = uint8_t(colour);
        to[4 * i + 3] = from[4 * i + 3];
    }
    copy->RebuildUploadPackets();
    return copy;
}

// Reads entry 0 alone as 0xRRGGBB. For a bitmap from Recolour that is the colour it was given, as
// its entries all share it.
uint32_t TemplateColour(const BitMap& source) {
    if (source.m_clut == nullptr) return 0;
    const uint8_t* e = reinterpret_cast<const uint8_t*>(source.m_clut);
    return uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
}

}  // namespace ShirtText
