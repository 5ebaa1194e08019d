/*
 * Loads bitmap fonts into numbered slots and answers look-ups on them. The bytes of a font file
 * pass through FontManager::LoadFontData to FontSlot::Load, which checks the blocks, then builds
 * the bitmap, its colour table, the texture and the glyph table. The manager then marks the slot
 * as loaded and stores its letter sizes as fractions of the screen. Screen size and PAL_SCALER are
 * shared state read at that moment, so they must be set before the fonts are loaded.
 */
#include "menu/text/Fonts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "gfx/BitMap.h"
#include "gfx/Texture.h"
#include "platform/ByteOrder.h"

FontManager FontManager::m_fm;
float FontManager::PAL_SCALER = 1.0f;
int FontManager::ms_gameVersion = 0;

namespace {

float gScreenWidth = 640.0f;
float gScreenHeight = 512.0f;

constexpr int kPairs = static_cast<int>(kKerningMatrixBytes);

// Decoding field by field keeps the result independent of the host's byte order and struct
// padding.
FontGlyph ReadGlyph(const uint8_t* record) {
    FontGlyph g;
    g.texLeft = platform::ReadU16LE(record + 0);
    g.texTop = platform::ReadU16LE(record + 2);
    g.texRight = platform::ReadU16LE(record + 4);
    g.texBottom = platform::ReadU16LE(record + 6);
    g.left = platform::ReadS16LE(record + 8);
    g.top = platform::ReadS16LE(record + 10);
    g.right = platform::ReadS16LE(record + 12);
    g.bottom = platform::ReadS16LE(record + 14);
    g.advance = platform::ReadS16LE(record + 24);
    return g;
}

}  // namespace

void FontGlyphTable::ReadKerning(const uint8_t* matrix) {
    m_kerning.clear();
    m_first = 0;
    m_last = -1;
    int first = 0;
    while (first < kPairs && matrix[first] == 0) ++first;
    // An all-zero matrix keeps the range 0 to -1, so every index fails the range test in
    // KerningCode before the empty vector is touched.
    if (first == kPairs) return;
    // The walk back needs no bound: the byte at `first` is non-zero and stops it.
    int last = kPairs - 1;
    while (matrix[last] == 0) --last;
    auto code = [matrix](int i) {
        // The signed cast recovers negative values: 0xFF less 1 is 0xFE, which reads as -2 and
        // gives code 2. A byte of 2 gives +1 and code 1; other values count as no kerning.
        const int value = matrix[i] == 0 ? 0 : static_cast<int8_t>(matrix[i] - 1);
        return value == -2 ? 2 : value == 1 ? 1 : 0;
    };
    m_first = first;
    m_last = last;
    // Four pairs to a byte, rounded up: pairs 10 to 14 are five, and (4 + 4) / 4 gives 2 bytes.
    m_kerning.assign(static_cast<size_t>((last - first + 4) / 4), 0);
    for (size_t k = 0; k < m_kerning.size(); ++k) {
        uint8_t byte = 0;
        for (int j = 0; j < 4; ++j) {
            // Past the last pair the last value fills the byte.
            const int pair = std::min(first + static_cast<int>(k) * 4 + j, last);
            // The lowest pair takes the lowest bits: codes 2, 0, 1, 0 pack to 2 + 16 = 18.
            byte = static_cast<uint8_t>(byte | (code(pair) << (2 * j)));
        }
        m_kerning[k] = byte;
    }
}

int FontGlyphTable::KerningCode(uint16_t previous, uint16_t current) const {
    // The matrix has rows and columns for codes 32 to 255 only; others would index a wrong pair.
    if (previous < 32 || previous > 255 || current < 32 || current > 255) return 0;
    const int index = (previous - 32) * 224 + (current - 32);
    if (index < m_first || index > m_last) return 0;
    // Traced for 'A' then 'V': the index is 33 * 224 + 54 = 7446. If m_first is 7400, the pair is
    // the 46th after it, in byte 11 at bits 4 and 5.
    const int at = index - m_first;
    return (m_kerning[static_cast<size_t>(at / 4)] >> (2 * (at % 4))) & 3;
}

int FontGlyphTable::Kerning(uint16_t previous, uint16_t current) const {
    const int code = KerningCode(previous, current);
    return code == 2 ? -32 : code == 1 ? 16 : 0;
}

FontSlot::~FontSlot() { Unload(); }

void FontSlot::Load(const char* name, const uint8_t* data, size_t size, bool withKerning, uint32_t colour) {
    if (size < 16) FatalErrorf("%s: a font file of %zu bytes has no header", name, size);
    const uint32_t width = platform::ReadU32LE(data) & 0xFFFF;
    const uint32_t height = platform::ReadU32LE(data + 4) & 0xFFFF;
    const uint32_t value = platform::ReadU32LE(data + 8);
    const uint32_t texelBytes = platform::ReadU32LE(data + 12);
    // Each block is checked against the file's end before it is read.
    if (texelBytes > size - 16 || size - 16 - texelBytes < 4)
        FatalErrorf("%s: the texels (%u bytes) pass the end of the font file (%zu bytes)", name, texelBytes, size);
    // Two texels share a byte: 256 x 128 texels need 16384 bytes.
    if (width == 0 || height == 0 || (width * height + 1) / 2 > texelBytes)
        FatalErrorf("%s: %u x %u texels do not fit in %u bytes", name, width, height, texelBytes);
    const uint8_t* glyphBlock = data + 20 + texelBytes;
    const uint32_t glyphBytes = platform::ReadU32LE(data + 16 + texelBytes);
    if (glyphBytes > size - 20 - texelBytes)
        FatalErrorf("%s: the glyph block (%u bytes) passes the end of the font file", name, glyphBytes);
    if (glyphBytes < kGlyphBlockBytes)
        FatalErrorf("%s: a glyph block of %u bytes, less than %u", name, glyphBytes, kGlyphBlockBytes);

    // Releases what the slot held before its pointers are overwritten, so a slot can be loaded
    // again.
    Unload();
    m_bitmap = new BitMap();
    m_bitmap->m_width = static_cast<uint16_t>(width);
    m_bitmap->m_height = static_cast<uint16_t>(height);
    m_bitmap->m_pixelFormat = kPsmT4;
    m_bitmap->m_clutFormat = kPsmCt32;
    m_bitmap->AllocateTextureData();
    MakeAlphaRampClut(m_bitmap->m_clut, colour);
    // Bounded by both sides: neither the file's texels nor the bitmap's first level is overrun.
    std::memcpy(m_bitmap->m_texels, data + 16, std::min<size_t>(texelBytes, m_bitmap->LevelBytes(0)));
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);
    // Built once the colour table and texels are in place. The bitmap is kept beside the texture
    // because Texel reads from it.
    m_texture = new Texture(name, *m_bitmap, nullptr, Texture::kPath3, Texture::kPath3);

    m_table = new FontGlyphTable();
    // The size check above guarantees all 256 records.
    for (int c = 0; c < 256; ++c) m_table->glyphs[c] = ReadGlyph(glyphBlock + c * kGlyphRecordBytes);
    // A glyph block without the whole matrix has no kerning.
    if (withKerning && glyphBytes >= kGlyphBlockBytes + kKerningMatrixBytes)
        m_table->ReadKerning(glyphBlock + kGlyphBlockBytes);
    m_empty = 0;
    m_value = value;
    // The space takes its advance from the letter 'n', not from the glyph record of code 32.
    m_spaceAdvance = m_table->glyphs['n'].advance;
}

// Works on an empty slot too, since deleting null does nothing. The texture goes before the bitmap
// it was built from, and the zero sizes make Texel return 0.
void FontSlot::Unload() {
    delete m_table;
    m_table = nullptr;
    delete m_texture;
    m_texture = nullptr;
    delete m_bitmap;
    m_bitmap = nullptr;
    m_empty = 1;
    m_width = m_height = 0;
}

uint8_t FontSlot::Texel(int x, int y) const {
    if (m_bitmap == nullptr || x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    // Each row takes half the width in bytes: at width 256, texel (5, 2) is in byte 2 * 128 + 2 =
    // 258, and the odd column selects its high nibble.
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>((m_width + 1) / 2) + static_cast<size_t>(x / 2);
    const uint8_t byte = m_bitmap->m_texels[at];
    return (x & 1) ? byte >> 4 : byte & 0x0F;
}

void FontManager::LoadFont(int slot, const char* shortName, const char* path, uint32_t colour, bool withKerning) {
    int size = 0;
    void* data = LoadFile_func(nullptr, path, &size);
    (void)shortName;
    LoadFontData(slot, path, static_cast<const uint8_t*>(data), static_cast<size_t>(size), colour, withKerning);
    // The file buffer can go now: the slot has copied the texels and decoded the glyphs.
    Free(data);
}

void FontManager::LoadFontData(int slot, const char* name, const uint8_t* data, size_t size, uint32_t colour,
                               bool withKerning) {
    if (slot < 0 || slot >= kFontSlots) FatalErrorf("%s: font slot %d is not 0 to %d", name, slot, kFontSlots - 1);
    FontSlot& s = m_slots[slot];
    s.Load(name, data, size, withKerning, colour);
    // A slot counts as loaded when it maps to its own number; IsLoaded and UsableSlot test just
    // that.
    m_slotMap[slot] = slot;
    const FontGlyph& a = s.Glyphs()->glyphs['A'];
    // Sixteenths of a pixel are scaled to the screen, cut to whole pixels by the shift and divided
    // by the screen width: an advance of 200 at width 640 gives 12 pixels, or 0.01875.
    m_letterWidths[slot] = static_cast<float>(static_cast<int>(a.advance * (gScreenWidth / 640.0f)) >> 4) / gScreenWidth;
    // PAL_SCALER is applied here, so a later SetDisplayLines leaves the stored heights of loaded
    // fonts unchanged.
    m_letterHeights[slot] = static_cast<float>(static_cast<int>(a.top * PAL_SCALER) >> 4) / gScreenHeight;
}

void FontManager::UnloadFont(int slot) {
    if (slot < 0 || slot >= kFontSlots) return;
    m_slots[slot].Unload();
    // The marker 27 lies outside the slot numbers, so it can equal none of them.
    m_slotMap[slot] = kSlotNotLoaded;
}

void FontManager::LoadLedFont() {
    // The temporary path string lives until the whole call ends, which keeps its c_str() valid for
    // LoadFont.
    LoadFont(kLedFontSlot, "led", (std::string(kFontFolder) + "led.fnt").c_str(), kFontColour, false);
}

void FontManager::UnloadLedFont() { UnloadFont(kLedFontSlot); }

// Slot 2 is returned even when nothing is loaded there; Slot() then gives an empty FontSlot whose
// glyph table is null.
int FontManager::UsableSlot(unsigned slot) const {
    return slot < static_cast<unsigned>(kFontSlots) && m_slotMap[slot] == static_cast<int>(slot) ? static_cast<int>(slot)
                                                                                                 : kMainFontSlot;
}

void FontManager::GetDoubleByteGlyph(uint8_t low, uint8_t high, int* slot, int* glyph) const {
    // The low byte is the glyph number: 0x3042 gives glyph 0x42 of slot 10, or the same number in
    // the main font when slot 10 is not loaded. Codes matching neither test become glyph 32.
    if (high == 0x30 && low >= 0x41 && low <= 0xF6) {
        *slot = IsLoaded(10) ? 10 : kMainFontSlot;
        *glyph = low;
    } else if (high == 0x21 && low == 0x22) {
        *slot = kMainFontSlot;
        *glyph = 153;
    } else {
        *slot = kMainFontSlot;
        *glyph = 32;
    }
}

const std::vector<UnicodeString>& FontManager::GetUnicodeAlphabet() {
    if (ms_gameVersion == 10 || ms_gameVersion == 11) return m_alphabet;
    // The result refers to the manager's own list, which stays filled until Reset clears it.
    if (m_alphabet.empty()) {
        for (char c = 'A'; c <= 'Z'; ++c) {
            const char letter[2] = {c, 0};
            m_alphabet.emplace_back();
            m_alphabet.back().BuildFromAsciiString(letter);
        }
    }
    return m_alphabet;
}

void FontManager::Reset() {
    for (int slot = 0; slot < kFontSlots; ++slot) {
        UnloadFont(slot);
        // UnloadFont leaves the letter sizes as they were, so they are cleared here.
        m_letterWidths[slot] = m_letterHeights[slot] = 0.0f;
    }
    m_alphabet.clear();
}

// Slots loaded before this call keep letter sizes worked out from the earlier screen size.
void FontManager::SetScreenSize(int width, int height) {
    gScreenWidth = static_cast<float>(width);
    gScreenHeight = static_cast<float>(height);
}

float FontManager::ScreenWidth() { return gScreenWidth; }
float FontManager::ScreenHeight() { return gScreenHeight; }

void MakeAlphaRampClut(uint32_t* clut, uint32_t colour) {
    // The colour is constant and the alpha climbs: entry 0 has alpha 0, entry 8 has 63 and entry
    // 15 has 119. The top byte of `colour` is dropped.
    for (uint32_t i = 0; i < 16; ++i) clut[i] = (colour & 0xFFFFFF) | (((i * 127) / 16) << 24);
}

void MakeColourRampClut(uint32_t* clut, uint8_t red, uint8_t green, uint8_t blue) {
    // Here the alpha stays at 0x7F and the colour climbs from black: a red of 160 gives 80 at
    // entry 8 and 150 at entry 15.
    for (uint32_t i = 0; i < 16; ++i)
        clut[i] = (red * i / 16) | ((green * i / 16) << 8) | ((blue * i / 16) << 16) | (0x7Fu << 24);
}

namespace {

// Returns the pointer it was given, so `file` must outlive the list; the callers pass string
// literals.
const char* LoadNamed(int slot, const char* file, bool withKerning) {
    FontManager::m_fm.LoadFont(slot, file, (std::string(kFontFolder) + file).c_str(), kFontColour, withKerning);
    return file;
}

}  // namespace

std::vector<const char*> LoadMenuFonts(int gameVersion) {
    std::vector<const char*> loaded;
    // Loaded in every version, because UsableSlot falls back to this slot.
    loaded.push_back(LoadNamed(2, "copylarge.fnt", true));
    if (gameVersion != 10 && gameVersion != 11) loaded.push_back(LoadNamed(4, "title.fnt", true));
    if (gameVersion == 10) {
        loaded.push_back(LoadNamed(10, "hirakata.fnt", false));
        loaded.push_back(LoadNamed(11, "kanji1.fnt", false));
        loaded.push_back(LoadNamed(12, "kanji2.fnt", false));
        loaded.push_back(LoadNamed(13, "kanji3.fnt", false));
    }
    if (gameVersion == 11) {
        loaded.push_back(LoadNamed(14, "korean1.fnt", false));
        loaded.push_back(LoadNamed(15, "korean2.fnt", false));
        loaded.push_back(LoadNamed(16, "korean3.fnt", false));
    }
    return loaded;
}

std::vector<const char*> LoadPlayerFonts() {
    // A braced list is evaluated left to right, so the slots load in the order written.
    return {LoadNamed(5, "playerNumbers.fnt", false), LoadNamed(6, "PlayerNamesBig.fnt", false),
            LoadNamed(7, "PlayerNamesSmall.fnt", false)};
}
