#pragma once
// The game's bitmap fonts in 17 numbered slots. A font is one ".fnt" file: a
// 4-bit glyph texture, 256 glyph records indexed by the character code and,
// for the menu fonts, a kerning matrix, kept packed to two bits a pair. A
// slot that holds no font falls back to slot 2, the main menu font, so every
// slot number is drawable.
//
// ".fnt" file, little endian:
//   0   u32  texture width in texels     4  u32  texture height
//   8   u32  a value kept with the slot  12 u32  D, the bytes of texels
//   16  D    texels, 4 bits each, even column in the low nibble
//   16+D u32 G, the bytes of the glyph block
//   20+D G   256 glyph records of 32 bytes; with kerning, then the 224 x 224
//            kerning matrix (pair p, c at (p - 32) x 224 + c - 32; 0 none,
//            else the kerning + 1: 0xFF for -2, 2 for +1)
// Glyph record: u16 texel left, top, right, bottom (1/16 texel); s16 left,
// top, right, bottom edges around the pen (1/16 pixel of a 640-wide screen;
// vertical edges are doubled when drawn); 8 reserved bytes; s16 advance at
// 24; 6 reserved bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "menu/text/UnicodeString.h"

class BitMap;
class Texture;

constexpr int kFontSlots = 17;
constexpr int kMainFontSlot = 2;
constexpr int kLedFontSlot = 9;
constexpr int kSlotNotLoaded = 27;
constexpr uint32_t kGlyphRecordBytes = 32;
constexpr uint32_t kGlyphBlockBytes = 256 * kGlyphRecordBytes;
constexpr uint32_t kKerningMatrixBytes = 224 * 224;
constexpr uint32_t kFontColour = 0x7F7F7F;
constexpr const char* kFontFolder = "/Menus/Fonts/";

struct FontGlyph {
    uint16_t texLeft = 0, texTop = 0, texRight = 0, texBottom = 0;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    int16_t advance = 0;
};

class FontGlyphTable {
public:
    FontGlyph glyphs[256];

    // Cuts the 50,176-byte matrix to its non-zero stretch and packs it.
    void ReadKerning(const uint8_t* matrix);
    // The packed code of the pair: 2 for -2 pixels, 1 for +1, 0 none.
    int KerningCode(uint16_t previous, uint16_t current) const;
    // The same in sixteenths of a pixel: -32, 16 or 0.
    int Kerning(uint16_t previous, uint16_t current) const;
    int First() const { return m_first; }
    int Last() const { return m_last; }
    size_t KerningBytes() const { return m_kerning.size(); }

private:
    std::vector<uint8_t> m_kerning;
    int m_first = 0;
    int m_last = -1;
};

class FontSlot {
public:
    FontSlot() = default;
    ~FontSlot();
    FontSlot(const FontSlot&) = delete;
    FontSlot& operator=(const FontSlot&) = delete;

    // Builds the slot from a font file's bytes; a file whose blocks pass its
    // end, or whose glyph block is short, stops the program naming it.
    void Load(const char* name, const uint8_t* data, size_t size, bool withKerning, uint32_t colour);
    void Unload();

    bool IsEmpty() const { return m_empty != 0; }
    const FontGlyphTable* Glyphs() const { return m_table; }
    int16_t SpaceAdvance() const { return m_spaceAdvance; }
    uint32_t KeptValue() const { return m_value; }
    Texture* GetTexture() const { return m_texture; }
    // The 4-bit texel at (x, y) of the glyph texture.
    uint8_t Texel(int x, int y) const;
    int TextureWidth() const { return m_width; }
    int TextureHeight() const { return m_height; }

private:
    FontGlyphTable* m_table = nullptr;
    uint32_t m_value = 0;
    int16_t m_spaceAdvance = 0;
    int m_empty = 1;
    Texture* m_texture = nullptr;
    BitMap* m_bitmap = nullptr;
    int m_width = 0, m_height = 0;
};

class FontManager {
public:
    static FontManager m_fm;
    // The vertical stretch of text: 1.14 on a 512-line display, 1.0 on 448.
    static float PAL_SCALER;
    static void SetDisplayLines(int lines) { PAL_SCALER = lines == 512 ? 1.14f : 1.0f; }

    // Reads "/Menus/Fonts/<name>" into the slot (the file must be readable).
    void LoadFont(int slot, const char* shortName, const char* path, uint32_t colour, bool withKerning);
    // The same from a font file's bytes.
    void LoadFontData(int slot, const char* name, const uint8_t* data, size_t size, uint32_t colour,
                      bool withKerning);
    void UnloadFont(int slot);
    void LoadLedFont();
    void UnloadLedFont();
    // The front end's hooks: nothing to do.
    void LoadFrontEndFonts() {}
    void UnloadFrontEndFonts() {}

    // The slot a look-up of `slot` uses: itself when loaded, else slot 2.
    int UsableSlot(unsigned slot) const;
    const FontSlot& Slot(unsigned slot) const { return m_slots[UsableSlot(slot)]; }
    bool IsLoaded(int slot) const { return slot >= 0 && slot < kFontSlots && m_slotMap[slot] == slot; }
    float GetLetterWidth(unsigned slot) const { return m_letterWidths[UsableSlot(slot)]; }
    float GetLetterHeight(unsigned slot) const { return m_letterHeights[UsableSlot(slot)]; }
    // The slot and glyph of a double-byte character.
    void GetDoubleByteGlyph(uint8_t low, uint8_t high, int* slot, int* glyph) const;
    // The 26 capitals as one-character strings, filled once (left as it is
    // in versions 10 and 11).
    const std::vector<UnicodeString>& GetUnicodeAlphabet();
    // The running game version: 10 and 11 have their own fonts.
    static int ms_gameVersion;
    // Empties every slot (the run's end, and tests).
    void Reset();
    // Whether the menus' keys this frame held R1 (the menus set it as they
    // read their keys).
    bool m_menuKeyR1 = false;

    // The screen size the metrics are scaled to (640 x 512 until set).
    static void SetScreenSize(int width, int height);
    static float ScreenWidth();
    static float ScreenHeight();

private:
    int m_slotMap[kFontSlots] = {27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27};
    float m_letterWidths[kFontSlots] = {};
    float m_letterHeights[kFontSlots] = {};
    std::vector<UnicodeString> m_alphabet;
    FontSlot m_slots[kFontSlots];
};

// 16-entry colour tables of 4-bit text images.
void MakeAlphaRampClut(uint32_t* clut, uint32_t colour);
void MakeColourRampClut(uint32_t* clut, uint8_t red, uint8_t green, uint8_t blue);

// Start-up: the menu fonts (2, 4 except in versions 10 and 11, and the
// Japanese or Korean fonts of those versions) and the shirt fonts (5 to 7).
// Each returns the names loaded, for the log.
std::vector<const char*> LoadMenuFonts(int gameVersion);
std::vector<const char*> LoadPlayerFonts();
