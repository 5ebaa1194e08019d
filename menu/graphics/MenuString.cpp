/*
 * Lays out, measures and draws menu text, one line at a time or as a block of lines. Setup applies
 * the letter case, measures the text and shortens it, and Draw relies on the width found there for
 * its alignment, so Setup has to follow a change of text, font or scale. Draw either writes glyph
 * packets at once or stores the string in a shared list that DrawStoredStrings empties later.
 * MultiLineString owns one MenuString for each line and moves it into place only while drawing.
 */
#include "menu/graphics/MenuString.h"

#include <algorithm>
#include <cstdio>

#include "core/Xml.h"
#include "gfx/Texture.h"
#include "menu/text/Fonts.h"
#include "render/DrawList.h"
#include "render/ViewPort.h"

std::vector<MenuString*> MenuString::m_StoredStrings;
bool MenuString::ms_drawingStored = false;

namespace {

void StringDefaults(MenuString& s) {
    s.m_colour = {220, 0, 0, 128};
}

}  // namespace

MenuString::MenuString() {
    SetGraphicInfo(menu_graphic_id::kMenuString);
    StringDefaults(*this);
}

MenuString::MenuString(const UnicodeString& text) : m_text(text) {
    SetGraphicInfo(menu_graphic_id::kMenuString);
    StringDefaults(*this);
}

MenuString::MenuString(int capacity) : m_text(capacity) {
    SetGraphicInfo(menu_graphic_id::kMenuString);
    StringDefaults(*this);
}

void MenuString::SetText(TextID id) {
    m_textId = id;
    m_text = GetText(id);
}

void MenuString::Append(const char* text) { m_text.BuildFromAsciiString(text); }

void MenuString::ResetString() {
    m_text.Erase();
    m_textId = 0;
}

// The base reset runs first so that the values set here stand. They differ from a new string's:
// light grey instead of red, right-aligned instead of left, font 0 instead of 2.
void MenuString::Reset() {
    MenuGraphic::Reset();
    m_colour = {230, 230, 230, 128};
    m_text.Erase();
    m_font = 0;
    m_alignment = kRight;
    m_textId = 0;
}

void MenuString::Format(const MenuString& other) {
    m_alignment = other.m_alignment;
    m_font = other.m_font;
    // Both case flags are copied whether set or clear, so an old case of this string can't outlive
    // the call. Other flags, such as the vertical and shadow ones, stay as they were.
    for (uint32_t flag : {uint32_t(kCapitals), uint32_t(kSmallLetters)}) {
        if (other.HasFlag(flag)) {
            SetFlag(flag);
        } else {
            RemoveFlag(flag);
        }
    }
    m_textScale = other.m_textScale;
    m_colour = other.m_colour;
    m_maxWidth = other.m_maxWidth;
    if (m_text.Length() != 0) Setup();
}

void MenuString::Read(XmlNode* node) {
    MenuGraphic::Read(node);
    char word[64];
    if (ReadValue(node, "JUST", word, sizeof word)) {
        if (word[0] == 'L') m_alignment = kLeft;
        if (word[0] == 'C') m_alignment = kCentre;
        if (word[0] == 'R') m_alignment = kRight;
    }
    if (ReadValue(node, "FONT", word, sizeof word)) {
        int font = 0;
        // A FONT value that doesn't start with a number selects font 0, while a node without FONT
        // leaves the font alone.
        m_font = std::sscanf(word, "%d", &font) == 1 ? font : 0;
    }
    // The case flags are cleared before CASE is looked up, so a node without it leaves the text's
    // letters as they are.
    RemoveFlag(kCapitals | kSmallLetters);
    if (ReadValue(node, "CASE", word, sizeof word)) {
        if (word[0] == 'U') SetFlag(kCapitals);
        if (word[0] == 'L') SetFlag(kSmallLetters);
    }
    m_textScale = 1.0f;
    ReadValue(node, "SCALE", m_textScale);
    ReadValue(node, "MAXWIDTH", m_maxWidth);
}

void MenuString::Read(XmlNode* node, const char* child) { Read(node != nullptr ? node->SelectSingleNode(child) : nullptr); }

// Capitals win when both flags are set.
void MenuString::ApplyCase() {
    if (HasFlag(kCapitals)) {
        m_text.UpperCase();
    } else if (HasFlag(kSmallLetters)) {
        m_text.LowerCase();
    }
}

void MenuString::Measure() {
    if (m_text.Length() == 0) {
        m_width = m_height = 0.0f;
        return;
    }
    int w = 0, top = 0;
    const float scale = m_textScale * m_scale;
    m_text.GetDimensions(unsigned(m_font), scale, scale, &w, &top);
    // The font code measures in sixteenths of a pixel, and the width becomes a fraction of the
    // display: 1024 / 16 = 64 pixels, which is 0.1 of a 640 pixel display. The height is divided
    // by half the display height instead.
    m_width = float(w) / 16.0f / float(ms_displayWidth);
    m_height = float(top) / 16.0f / (float(ms_displayHeight) / 2.0f);
}

void MenuString::Setup() {
    if (m_text.Length() != 0) ApplyCase();
    Measure();
    // A maximum of 0 or less means no limit. The width tested here is that of the text without a
    // full stop.
    if (m_maxWidth <= 0.0f || m_maxWidth >= m_width) return;
    m_text.Append(".");
    while (m_maxWidth < m_width && m_text.Length() >= 2) {
        // Two characters go, the full stop and the letter before it, and a new full stop comes, so
        // each pass is one shorter: "HELLO." becomes "HELL.", then "HEL.". The loop ends at the
        // latest with "." alone. The cut is made in m_text itself, so a larger maximum set later
        // doesn't bring the letters back.
        m_text.Truncate(uint16_t(m_text.Length() - 2));
        m_text.Append(".");
        Measure();
    }
}

uint32_t MenuString::StringColour() const {
    auto channel = [](int c, uint8_t mul, uint8_t add) { return std::clamp(c * int(mul) / 256 + int(add), 0, 255); };
    const int r = channel(m_colour.r, m_cxform.rMul, m_cxform.rAdd);
    const int g = channel(m_colour.g, m_cxform.gMul, m_cxform.gAdd);
    const int b = channel(m_colour.b, m_cxform.bMul, m_cxform.bAdd);
    // Alpha 128 stands for opaque, so it is doubled for the transform and halved again. With
    // multiplier 255 and addend 0, 256 x 255 / 256 = 255, and half of that is 127, which the next
    // line lifts back to 128.
    int a = channel(m_colour.a * 2, m_cxform.aMul, m_cxform.aAdd) / 2;
    if (a == 127) a = 128;
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

void MenuString::Draw(ViewPort* viewPort, DrawList& list, TextureList*) {
    FontManager& fonts = FontManager::m_fm;
    // Holding comes before the tests for empty and hidden text, so for a held string those are
    // made in the second pass, with its state at that time.
    if (HoldForSecondPass()) return;
    if (m_text.Length() == 0 || HasFlag(kHidden)) return;
    float x = m_position.x, y = m_position.y;
    if (m_parent != nullptr) {
        x += m_parent->m_position.x;
        y += m_parent->m_position.y;
    }
    const float shift = m_alignment == kCentre ? m_width / 2.0f : m_alignment == kRight ? m_width : 0.0f;
    // Vertical text runs along y, so its alignment moves it along y, and in the opposite
    // direction.
    if (HasFlag(kVertical)) {
        y += shift;
    } else {
        x -= shift;
    }
    // A font that isn't loaded falls back to slot 2, which is why HoldForSecondPass doesn't hold
    // such strings.
    const unsigned slot = fonts.IsLoaded(m_font) ? unsigned(m_font) : 2u;
    if (Texture* texture = fonts.Slot(slot).GetTexture()) texture->Draw(list, 0);
    const uint32_t colour = StringColour();
    ApplyCase();
    const float scale = m_textScale * m_scale;
    const int vpW = viewPort != nullptr ? viewPort->m_width : ms_displayWidth;
    const int vpH = viewPort != nullptr ? viewPort->m_height : ms_displayHeight;
    // Screen fractions become sixteenths of a pixel around the viewport's centre, which lies at
    // 2048 x 16 = 32768. With display and viewport both 640 wide, 0.5 gives 32768 and 0 gives
    // 27648.
    const auto gsX = [&](float px) { return int((px * float(ms_displayWidth) - float(vpW) / 2.0f) * 16.0f) + 32768; };
    const auto gsY = [&](float py) { return int((py * float(ms_displayHeight) - float(vpH) / 2.0f) * 16.0f) + 32768; };
    // Room for the longest packet the glyph writer makes of this text.
    const uint32_t bound = (6u + 2u * uint32_t(m_text.Length())) * 16u;
    list.OpenDirect();
    // Twice the bound, because a drop shadow writes the whole text a second time. Ten characters
    // need (6 + 20) x 16 = 416 bytes, so 832 are reserved.
    uint8_t* start = list.Reserve(bound * 2);
    uint32_t units = 0;
    uint64_t* out = reinterpret_cast<uint64_t*>(start);
    if (HasFlag(kVertical)) {
        units = m_text.DrawRotatedToPacket(out, slot, gsX(x), gsY(y), colour, scale, scale, false);
    } else {
        if (HasFlag(kDropShadow)) {
            // The shadow takes the text's alpha so that both fade together, and it is written
            // first so that the text covers it.
            const uint32_t shadow = 0x202020u | (colour & 0xFF000000u);
            units = m_text.DrawToPacket(out, slot, gsX(x + 1.0f / float(ms_displayWidth)),
                                        gsY(y + 1.0f / float(ms_displayHeight)), shadow, scale, scale);
        }
        // Units are 16 bytes and the pointer steps by 8, hence the doubling to continue behind the
        // shadow.
        units += m_text.DrawToPacket(out + units * 2, slot, gsX(x), gsY(y), colour, scale, scale);
    }
    // The cursor goes back to the end of what was really written, giving up the unused part of the
    // reservation.
    list.m_cursor = start + units * 16;
    list.CloseDirect();
}

void MenuString::SplitString(float limit, Lines& lines) const {
    if (limit <= 0.0f || m_text.Length() == 0) return;
    std::vector<uint16_t> chars(m_text.Length() + 1u, 0);
    m_text.GetWholeString(chars.data());
    chars.back() = 0;
    const auto isSeparator = [&](size_t i) { return chars[i] == 32 || chars[i] == 10; };
    const auto nextSeparator = [&](size_t i) {
        while (chars[i] != 0 && !isSeparator(i)) ++i;
        return i;
    };
    // A new line has no maximum width, so its Setup measures without ever shortening. Alignment,
    // colour and case flags are not passed on.
    const auto newLine = [&] {
        auto* line = new MenuString();
        line->m_font = m_font;
        line->m_textScale = m_textScale;
        line->Setup();
        return line;
    };
    MenuString* line = newLine();
    // The measured range also stays in the line as its text, so after a trial that is too wide the
    // accepted range must be measured again.
    const auto measure = [&](size_t from, size_t to) {
        line->m_text.Erase();
        line->m_text.AppendChars(chars.data() + from, uint32_t(to - from));
        line->Setup();
        return line->Width();
    };
    size_t cursor = 0;
    for (;;) {
        while (chars[cursor] == 32) ++cursor;
        size_t end = nextSeparator(cursor);
        float width = measure(cursor, end);
        bool placed = false;
        // Words are added only across spaces; a line feed or the end of the text closes the line.
        while (width < limit && chars[end] == 32) {
            const size_t next = nextSeparator(end + 1);
            if (measure(cursor, next) >= limit) {
                // The last word goes to the next line.
                measure(cursor, end);
                placed = true;
                break;
            }
            end = next;
            width = line->Width();
        }
        if (!placed && width >= limit) {
            // One word wider than the line: its longest start that fits.
            if (measure(cursor, cursor + 1) >= limit) {
                // Not even one character fits, so the cursor could never advance; the unfinished
                // line is freed because the caller hasn't received it.
                delete line;
                return;
            }
            size_t n = cursor + 1;
            while (n < end && measure(cursor, n + 1) < limit) ++n;
            measure(cursor, n);
            end = n;
        }
        lines.push_back(line);
        if (chars[end] == 0) return;
        // The separator at the break is dropped, but after a broken word the cursor stays on the
        // first character left over. A line feed at the very end therefore yields one more, empty
        // line.
        cursor = isSeparator(end) ? end + 1 : end;
        line = newLine();
    }
}

bool MenuString::HoldForSecondPass() {
    if (m_font == 2 || !FontManager::m_fm.IsLoaded(m_font) || ms_drawingStored) return false;
    // Only the pointer is kept, so the string must stay alive until DrawStoredStrings has run.
    m_StoredStrings.push_back(this);
    return true;
}

void MenuString::DrawStoredStrings(ViewPort* viewPort, DrawList& list, TextureList* textures) {
    // The flag makes Draw go through instead of storing the string again, which would also grow
    // the vector while it is being walked.
    ms_drawingStored = true;
    for (MenuString* s : m_StoredStrings) s->Draw(viewPort, list, textures);
    m_StoredStrings.clear();
    ms_drawingStored = false;
    UnicodeString::FlushDeferredGlyphs(list);
}

MultiLineString::~MultiLineString() { DeleteLines(); }

void MultiLineString::DeleteLines() {
    for (MenuString* line : m_lines) delete static_cast<MenuGraphicBase*>(line);
    m_lines.clear();
}

void MultiLineString::Setup() {
    DeleteLines();
    UnicodeString rest = m_text;
    float widest = 0.0f;
    for (;;) {
        uint16_t p = 0;
        const bool found = rest.FindNewLineOrCarriageReturn(p);
        // Without a further break the rest is the last line, so even an empty text makes one line
        // and front() below is valid.
        if (!found) p = uint16_t(rest.Length());
        auto* line = new MenuString(rest.Left(p));
        // The maximum width is passed on too, so each line is shortened by itself.
        line->Format(*this);
        m_lines.push_back(line);
        widest = std::max(widest, line->Width());
        if (!found) break;
        // The break itself is left out: "AB", a break and "CD" have length 5 with p = 2, so the
        // last 5 - 2 - 1 = 2 characters remain. A 13 followed by a 10 counts as two breaks with an
        // empty line between.
        rest = rest.Right(uint16_t(rest.Length() - p - 1));
    }
    m_width = widest;
    m_height = float(m_lines.size()) * m_lineSpacing * m_lines.front()->Height();
}

// The transform reaches only the lines that exist now, so it has to be set after Setup has built
// them.
void MultiLineString::SetColourCXF(CXFORM* c) {
    MenuGraphic::SetColourCXF(c);
    for (MenuString* line : m_lines) line->SetColourCXF(c);
}

void MultiLineString::Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) {
    // Held back whole: lines held back one by one would be drawn in the
    // second pass after their positions were put back.
    if (HoldForSecondPass()) return;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        MenuString* line = m_lines[i];
        // The line's own position is kept and put back after drawing; otherwise the block's
        // position would be added again on every draw.
        const NDCPoint own = line->m_position;
        line->SetParent(m_parent);
        // Heights are negative, so later lines move down.
        line->SetPosition(m_position.x + own.x, m_position.y - float(i) * m_lineSpacing * line->Height());
        line->m_colour = m_colour;
        line->Draw(viewPort, list, textures);
        line->SetPosition(own.x, own.y);
    }
}
