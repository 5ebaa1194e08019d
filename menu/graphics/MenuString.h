#pragma once
// One line of menu text in a loaded font, with an alignment, a letter case,
// a scale and an optional maximum width at which the text is shortened with
// a full stop. Strings in loaded fonts other than the main one are held back
// and drawn in a second pass, after everything their list draws.
#include <cstdint>
#include <list>
#include <vector>

#include "core/SmallBlockAllocator.h"

#include "menu/graphics/MenuGraphic.h"
#include "menu/text/TextTable.h"
#include "menu/text/UnicodeString.h"

class MenuString : public MenuGraphic {
public:
    enum Alignment : int32_t { kLeft = 0, kCentre = 1, kRight = 2 };
    enum StringFlags : uint32_t { kSmallLetters = 0x8, kCapitals = 0x10, kVertical = 0x20, kDropShadow = 0x100, kGlyphFlag = 0x200 };

    MenuString();
    explicit MenuString(const UnicodeString& text);
    explicit MenuString(int capacity);

    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;
    void Reset() override;
    // Applies the letter case to the text and measures it, shortening it
    // with "." to the maximum width.
    void Setup() override;
    void SetXY(float x, float y) override { MenuGraphic::SetXY(x, y); }
    void SetXYZ(float x, float y, float z) override { MenuGraphic::SetXYZ(x, y, z); }
    // POSITION and COLOUR, then JUST, FONT, CASE, SCALE and MAXWIDTH.
    void Read(XmlNode* node) override;
    void Read(XmlNode* node, const char* child);

    void SetText(TextID id);
    // Replaces the text (despite the name) with the 8-bit text widened.
    void Append(const char* text);
    void ResetString();
    // Takes over the other string's layout; measures itself when it has text.
    void Format(const MenuString& other);

    using Lines = std::list<MenuString*, SmallBlockAllocTemplate<MenuString*>>;
    // Word-wraps the text into new strings (this one's font and scale) that
    // each fit the width, appended to `lines`; the caller owns them. A word
    // wider than the width is broken; when not even one character fits the
    // wrapping stops with the lines made so far.
    void SplitString(float width, Lines& lines) const;

    // The second drawing pass: every held-back string in the order held,
    // then the deferred double-byte glyphs.
    static void DrawStoredStrings(ViewPort* viewPort, DrawList& list, TextureList* textures);
    static size_t StoredStringCount() { return m_StoredStrings.size(); }
    // Room for the held-back strings of a frame, made once at start-up.
    static void ReserveStoredStrings(size_t count) { m_StoredStrings.reserve(count); }

    // The colour through the transform, strings' rule: each channel times
    // its multiplier / 256 plus its addend; the alpha on 0..255 and back.
    uint32_t StringColour() const;

    UnicodeString m_text;
    TextID m_textId = 0;
    int32_t m_alignment = kLeft;
    int32_t m_font = 2;
    float m_maxWidth = 0.0f;
    float m_textScale = 1.0f;

protected:
    // True when the string waits for the second pass: it was stored now.
    bool HoldForSecondPass();

private:
    void ApplyCase();
    void Measure();

    static std::vector<MenuString*> m_StoredStrings;
    static bool ms_drawingStored;
};

// A string whose text may hold line breaks (10 or 13), laid out as one
// MenuString a line. It carries the MenuString class record.
class MultiLineString : public MenuString {
public:
    MultiLineString() = default;
    ~MultiLineString() override;

    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;
    // Rebuilds the lines from the text; width the widest line's, height the
    // line count x spacing x the first line's height.
    void Setup() override;
    void SetColourCXF(CXFORM* c) override;

    const std::vector<MenuString*>& Lines() const { return m_lines; }

    float m_lineSpacing = 1.5f;

private:
    void DeleteLines();

    std::vector<MenuString*> m_lines;
};
