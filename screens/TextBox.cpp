/*
 * Turns the added texts into word-wrapped lines and places them in the box. BuildLines copies each
 * text into one shared buffer, WrapText cuts it there by writing zeros over word boundaries and
 * measuring what stands before the cut, and LayoutLines positions the resulting line objects. The
 * measuring depends on the style and edges read by ReadDefaultValues, so these must be known
 * before the lines are built. Texts are held by pointer only, and Reset forgets them, so they have
 * to be added again before the next Setup.
 */
#include "screens/TextBox.h"

#include <cstring>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "core/Xml.h"
#include "menu/Menu.h"

namespace {

constexpr uint16_t kSpace = 32;
constexpr uint16_t kLineFeed = 10;

bool IsBoundary(uint16_t c) { return c == 0 || c == kSpace || c == kLineFeed; }

}  // namespace

TextBox::TextBox() {
    SetGraphicInfo(menu_graphic_id::kTextBox);
    m_documentName = kDocument;
}

TextBox::~TextBox() { Reset(); }

void TextBox::AddString(const UnicodeString& text) { m_texts.push_back(&text); }

void TextBox::AddTextID(TextID id) { m_texts.push_back(&GetText(id)); }

void TextBox::ReadDefaultValues(XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    if (XmlNode* start = node->SelectSingleNode("START")) m_template.Read(start);
    if (XmlNode* end = node->SelectSingleNode("END")) m_end.Read(end);
    NDCPoint spacing{0.0f, 0.0f, 0.5f, 1.0f};
    if (XmlNode* child = node->SelectSingleNode("SPACING")) spacing.Read(child);
    m_verticalAlignment = kCentre;
    if (XmlNode* just = node->SelectSingleNode("VERTICAL_JUST")) {
        if (XmlNode* custom = just->SelectSingleNode("CUSTOM")) {
            const char* value = custom->NodeValue();
            const char c = value != nullptr ? value[0] : '\0';
            // Only the first letter counts, and anything but T or B means centred.
            m_verticalAlignment = c == 'T' ? kTop : c == 'B' ? kBottom : kCentre;
        }
    }
    // SPACING names the place of the second line, not a distance: START at y 0.30 and SPACING at
    // 0.35 give 0.05. It must be worked out before the template is moved below.
    m_spacing = spacing.y - m_template.m_position.y;
    // Placed relative to the box, as its symbols are.
    m_template.SetPosition(m_template.m_position.x - m_position.x, m_template.m_position.y - m_position.y);
    // The end moves by the same amount as the template, so the width between them is unchanged.
    m_end.x -= m_position.x;
    m_end.y -= m_position.y;
    m_end.z -= m_position.z;
}

void TextBox::Setup() {
    InfoPanel::Setup();
    BuildLines();
    LayoutLines();
}

void TextBox::FreeLines() {
    // Both lists hold plain pointers to the lines, so each line leaves them before it is
    // destroyed.
    for (auto& line : m_lines) m_alphaList.Remove(line.get()), Remove(line.get());
    m_lines.clear();
}

void TextBox::Reset() {
    m_anims.KillAll();
    FreeLines();
    MenuGraphicList::Reset();
    m_instances.DeleteList();
    m_texts.clear();
    m_alphaList.Reset();
    m_buffer.reset();
    m_cursor = 0;
}

void TextBox::TriggerStart() {
    const unsigned intro = m_instances.AnimLen();
    // Without an intro or a menu nothing is animated and the texts keep the alpha they have.
    if (intro == 0 || m_menu == nullptr) return;
    MenuAnimManager& anims = m_menu->m_AnimManager;
    // The first animation holds the texts at alpha 0, the second raises them to 255 over 8 frames
    // from the end of the intro.
    anims.Add(new MenuAlphaAnim(&m_alphaList, 0, 1, 0, 0, MenuAnim::kPriorityLow));
    anims.Add(new MenuAlphaAnim(&m_alphaList, intro, 8, 0, 255, MenuAnim::kPriorityLow));
    m_instances.SetFromFrame(1);
    if (m_instances.GetAnimStream() != nullptr)
        anims.Add(new MenuTriggerAnim(&m_instances, 0, intro, m_instances.GetAnimStream()));
}

// ---- wrapping ----

int TextBox::Length(int from) const {
    int n = 0;
    while (from + n < kBufferSize && m_buffer[size_t(from + n)] != 0) ++n;
    return n;
}

void TextBox::Measure(MenuString& measure, int from) {
    measure.m_text = UnicodeString();
    measure.m_text.AppendChars(&m_buffer[size_t(from)], uint32_t(Length(from)));
    measure.Setup();
}

// Given the cut after the previous word, it turns that 0 back into a space, so the words join, and
// cuts after the next one. With "AB CD" and a line feed from index 1, the first call cuts at 3; a
// call with 3 restores the space and cuts at 6, telling the line feed.
int TextBox::AddWord(int text, bool* lineFeed) {
    if (text < 0 || text >= kBufferSize) return -1;
    if (m_buffer[size_t(text)] == 0) {
        m_buffer[size_t(text)] = kSpace;
        ++text;
    }
    int p = text;
    while (p < kBufferSize - 1 && !IsBoundary(m_buffer[size_t(p)])) ++p;
    if (lineFeed != nullptr) *lineFeed = m_buffer[size_t(p)] == kLineFeed;
    m_buffer[size_t(p)] = 0;
    return p;
}

// Undoes one AddWord: the cut at `boundary` becomes `c` again and the space before the last word
// becomes the cut. In the same example, 6 gives back 3. For the first word of a line the walk ends
// on the 0 before it.
int TextBox::RemoveWord(int boundary, uint16_t c) {
    if (boundary <= 0 || boundary >= kBufferSize) return -1;
    m_buffer[size_t(boundary)] = c;
    int p = boundary - 1;
    while (p > 0 && m_buffer[size_t(p)] != kSpace && m_buffer[size_t(p)] != 0) --p;
    m_buffer[size_t(p)] = 0;
    return p;
}

void TextBox::InsertCut(int p) {
    // Everything from p moves up one place (the buffer's last character
    // stays its terminator) and p becomes the cut.
    const uint16_t saved = m_buffer[size_t(p)];
    // Copied from the end backwards, so that no character is overwritten before it has moved.
    // "ABCD" cut at C becomes "AB", 0, "CD".
    for (int i = kBufferSize - 2; i > p + 1; --i) m_buffer[size_t(i)] = m_buffer[size_t(i - 1)];
    m_buffer[size_t(p + 1)] = saved;
    m_buffer[size_t(p)] = 0;
}

int TextBox::SplitWord(int after, MenuString& measure, int start) {
    const float room = AvailableWidth();
    // Tries shorter and shorter parts. A word at indices 1 to 6 has `after` 7, so the first cut is
    // at 5, keeping four characters and leaving two; at least one is kept. Each trial cut is
    // undone before the next.
    for (int p = after - 2; p > start; --p) {
        const uint16_t saved = m_buffer[size_t(p)];
        if (saved == 0 || saved == kSpace || saved == kLineFeed) return -1;
        m_buffer[size_t(p)] = 0;
        Measure(measure, start);
        m_buffer[size_t(p)] = saved;
        if (measure.Width() < room) {
            InsertCut(p);
            Measure(measure, start);
            return p;
        }
    }
    return -1;
}

void TextBox::AppendLine(const MenuString& measure, int from) {
    auto line = std::make_unique<MenuString>();
    line->Format(measure);
    line->m_text = UnicodeString();
    line->m_text.AppendChars(&m_buffer[size_t(from)], uint32_t(Length(from)));
    m_lines.push_back(std::move(line));
}

void TextBox::WrapText(int start) {
    const float room = AvailableWidth();
    MenuString m;
    m.Format(m_template);
    // Index 0 is never a line's start: the word steps treat it as no boundary, and its 0 stops the
    // walk back from the first line.
    while (start > 0 && start < kBufferSize) {
        int n = Length(start);
        if (n == 0) {
            Measure(m, start);
            AppendLine(m, start);
            m_cursor = start + 1;
            return;
        }
        bool lineFeed = false;
        int boundary = AddWord(start, &lineFeed);
        Measure(m, start);
        bool final = false;
        if (!lineFeed) {
            // Words are joined until the line is too wide, or until the text or a line feed ends
            // it. A line exactly as wide as the room counts as too wide.
            while (m.Width() < room) {
                if (boundary >= start + n || lineFeed) {
                    final = true;
                    break;
                }
                boundary = AddWord(boundary, &lineFeed);
                Measure(m, start);
            }
        }
        if (!final) {
            while (room <= m.Width()) {
                const int word = boundary;
                const int cut = RemoveWord(boundary, lineFeed ? kLineFeed : kSpace);
                // A cut past the start means at least one word is left on the line. The line feed,
                // if there was one, is back in the buffer and belongs to a later line.
                if (cut > start) {
                    Measure(m, start);
                    boundary = cut;
                    lineFeed = false;
                    continue;
                }
                // One word wider than the box: broken between characters.
                int split = SplitWord(word, m, start);
                if (split < 0) {
                    // Not even one character fits: it goes alone on its line.
                    if (word == start + 1) {
                        m_buffer[size_t(word)] = 0;
                        Measure(m, start);
                        boundary = word;
                        break;
                    }
                    // The cut is forced after the first character, so the line takes some text and
                    // the loop moves on.
                    InsertCut(start + 1);
                    split = start + 1;
                    Measure(m, start);
                }
                ++n;
                boundary = split;
                lineFeed = false;
                break;
            }
        }
        AppendLine(m, start);
        if (final && !lineFeed) {
            m_cursor = start + n + 1;
            return;
        }
        // Skips the cut itself, whether it replaced a space or line feed or was inserted in a
        // word.
        const int rest = boundary + 1;
        if (rest >= kBufferSize) return;
        Measure(m, rest);
        bool hasBreak = false;
        for (int i = rest; i < kBufferSize && m_buffer[size_t(i)] != 0; ++i)
            if (m_buffer[size_t(i)] == kLineFeed || (m_buffer[size_t(i)] == '\\' && m_buffer[size_t(i + 1)] == 'n'))
                hasBreak = true;
        // A rest that fits is taken whole. For the text "AB" the closing line feed was the last
        // cut, so the rest is empty and becomes an empty line after "AB".
        if (m.Width() <= room && !hasBreak) {
            AppendLine(m, rest);
            m_cursor = rest + Length(rest) + 1;
            return;
        }
        start = rest;
    }
}

void TextBox::BuildLines() {
    FreeLines();
    m_buffer = std::make_unique<uint16_t[]>(kBufferSize);
    std::memset(m_buffer.get(), 0, sizeof(uint16_t) * kBufferSize);
    m_cursor = 1;
    for (const UnicodeString* text : m_texts) {
        // The text, its line feed and its terminator; a text past the
        // buffer's end is cut there (and said once).
        const int room = kBufferSize - 2 - m_cursor;
        // The first text starts at 1 and may have 1024 - 2 - 1 = 1021 characters; its line feed
        // then lies at 1022 and its terminator at 1023, the last index.
        if (room <= 0) break;
        int length = int(text->Length());
        if (length > room) {
            if (!m_cutReported)
                LogPrintf(kLogInfo, "TextBox: text of %d characters cut to %d in \"%s\"\n", length, room,
                          m_documentName != nullptr ? m_documentName : "");
            m_cutReported = true;
            length = room;
        }
        const int start = m_cursor;
        for (int i = 0; i < length; ++i) m_buffer[size_t(start + i)] = text->At(size_t(i));
        m_buffer[size_t(start + length)] = kLineFeed;
        m_buffer[size_t(start + length + 1)] = 0;
        WrapText(start);
        // WrapText can return at the buffer's end without moving the cursor; the next text must
        // still not start over this one.
        if (m_cursor <= start) m_cursor = start + Length(start) + 1;
    }
}

void TextBox::LayoutLines() {
    // The x is an anchor for the alignment: with START at 0.1 and END at 0.5 it is 0.1 for left,
    // 0.3 for centred and 0.5 for right.
    float x = m_template.m_position.x;
    if (m_template.m_alignment == MenuString::kCentre) x += (m_end.x - m_template.m_position.x) / 2.0f;
    if (m_template.m_alignment == MenuString::kRight) x += m_end.x - m_template.m_position.x;
    int placed = 0;
    std::vector<MenuString*> shown;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        // Lines before the first shown one take no place, so that one stands at the top; a
        // negative limit shows all that follow.
        if (int(i) < m_firstLine) continue;
        if (m_lineLimit >= 0 && placed >= m_lineLimit) break;
        MenuString& line = *m_lines[i];
        line.Format(m_template);
        line.m_alignment = m_template.m_alignment;
        line.SetPosition(x, m_template.m_position.y + m_spacing * float(placed));
        line.Setup();
        AddToAlphaList(&line);
        shown.push_back(&line);
        ++placed;
    }
    if (placed == 0 || m_verticalAlignment == kTop) return;
    const float h = m_end.y - m_template.m_position.y;
    float down = h - float(placed - 1) * m_spacing;
    if (m_verticalAlignment == kCentre) down /= 2.0f;
    for (MenuString* line : shown) line->SetPosition(line->m_position.x, line->m_position.y + down);
}
