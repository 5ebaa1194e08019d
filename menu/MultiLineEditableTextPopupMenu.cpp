/*
 * Wraps one text into lines that fit a box, moves a cursor through it and edits it in place. The
 * text and a linear cursor position are the master state; the lines, their starts and the cursor's
 * line and x are derived from them. An edit sets m_needsWrap, and the next PlaceCursor or
 * DisplayMenu runs FormatString before it uses the lines. ProcessMenu turns keys into moves and
 * edits, while DisplayMenu scrolls and fills the graphic list.
 */
#include "menu/MultiLineEditableTextPopupMenu.h"

#include <algorithm>
#include <cmath>

#include "core/Controller.h"
#include "core/Xml.h"
#include "menu/XmlStore.h"
#include "menu/graphics/MenuAnim.h"

namespace {

// The half-open range from `from` to `to`, cut in two steps: for 3 and 5 the first five characters
// are taken, then the last two of those. An empty or reversed range gives an empty string.
UnicodeString Slice(const UnicodeString& text, int from, int to) {
    if (to <= from) return UnicodeString();
    return text.Left(uint16_t(to)).Right(uint16_t(to - from));
}

}  // namespace

MultiLineEditableTextPopupMenuWithCursor::MultiLineEditableTextPopupMenuWithCursor(
    TextID title, MenuItemControl* control, Predicate predicate, const char* document, const char* valuesNode)
    : MenuBase(&m_Info), PopupMenu(title, control, predicate, document),
      m_valuesNode(valuesNode != nullptr ? valuesNode : "") {
    Reset();
}

MultiLineEditableTextPopupMenuWithCursor::~MultiLineEditableTextPopupMenuWithCursor() {
    // The blink animation points at m_cursorGraphic, a member of this object, so it has to end
    // before the members are destroyed.
    m_AnimManager.KillAll();
}

// Leaves m_text alone. The line starts are emptied too, so nothing may index them until
// FormatString has run; m_needsWrap makes PlaceCursor see to that.
void MultiLineEditableTextPopupMenuWithCursor::Reset() {
    Menu::Reset();
    m_lines.clear();
    m_lineStarts.clear();
    m_cursorPos = 0;
    m_cursorX = 0.0f;
    m_firstLine = 0;
    m_cursorLine = 0;
    m_cursorGraphic.m_text = UnicodeString();
    m_cursorGraphic.m_text.AppendChars(&kCursorChar, 1);
    m_cursorGraphic.m_textScale = m_cursorScale;
    m_cursorGraphic.m_colour = MenuGraphic::m_StandardColours[1];
    m_cursorGraphic.SetFlag(MenuGraphic::kPlacementChanged);
    m_cursorGraphic.Setup();
    m_needsWrap = true;
    m_compare = false;
    m_showCursor = true;
    m_keepInView = true;
}

// The text is emptied here, so SetString and SetStringLength take effect only when called after
// Setup.
void MultiLineEditableTextPopupMenuWithCursor::Setup() {
    Reset();
    Menu::Setup();
    m_text = UnicodeString();
}

void MultiLineEditableTextPopupMenuWithCursor::Exit() { Menu::Exit(); }

void MultiLineEditableTextPopupMenuWithCursor::SetString(const UnicodeString& text) {
    m_text = text;
    m_needsWrap = true;
}

void MultiLineEditableTextPopupMenuWithCursor::SetStringLength(int length) {
    m_text = UnicodeString();
    // The clamp comes before the narrowing to 16 bits: -5 gives 0 and 40000 gives 32767.
    m_text.SetSize(uint16_t(std::clamp(length, 0, 0x7FFF)));
    m_needsWrap = true;
}

// Clamps against the present text, so set the text first and the position afterwards.
void MultiLineEditableTextPopupMenuWithCursor::SetLinearCursorPos(int position) {
    m_cursorPos = std::clamp(position, 0, int(m_text.GetLength()));
}

// A null document, or one that can't be resolved, leaves the present values in place. The symbols
// are read only if SetDrawSymbols(true) was called before.
void MultiLineEditableTextPopupMenuWithCursor::ReadXml(const char* document) {
    if (document == nullptr) return;
    auto* store = static_cast<XmlStore*>(mMenuReferences.ResolveReference(document));
    if (store == nullptr || store->RootNode() == nullptr) return;
    XmlNode* root = store->RootNode();
    if (XmlNode* defaults = root->SelectSingleNode("DEFAULTVALUES")) ReadDefaultValues(defaults);
    m_cursor.Set(m_cursorName);
    if (m_drawSymbols) ReadList(m_symbols, root->SelectSingleNode("SYMBOLS"));
}

void MultiLineEditableTextPopupMenuWithCursor::ReadDefaultValues(XmlNode* node) {
    // The popup's own node replaces DEFAULTVALUES as a whole: a value missing there is not looked
    // up in the parent.
    if (!m_valuesNode.empty())
        if (XmlNode* own = node->SelectSingleNode(m_valuesNode.c_str())) node = own;
    NDCPoint size{m_boxWidth, m_boxHeight, 0.5f, 1.0f};
    if (XmlNode* n = node->SelectSingleNode("POPUP_WIDTH_HEIGHT"); n != nullptr && size.Read(n)) {
        m_boxWidth = size.x;
        m_boxHeight = size.y;
    }
    if (XmlNode* n = node->SelectSingleNode("VERTICAL_TEXT_SPACING"))
        if (XmlNode* f = n->SelectSingleNode("FLOAT")) m_textSpacing = f->NodeFloatValue();
    if (XmlNode* n = node->SelectSingleNode("POPUP_TEXT_FORMAT")) m_textFormat.Read(n);
    if (XmlNode* n = node->SelectSingleNode("TEXT_CURSOR_OFFSET")) m_cursorOffset.Read(n);
    if (XmlNode* n = node->SelectSingleNode("TEXT_CURSOR_SCALE"))
        if (XmlNode* f = n->SelectSingleNode("FLOAT")) m_cursorScale = f->NodeFloatValue();
}

// Whole lines only: the default height 0.3 over spacing 0.048 is 6.25, so 6 lines. A spacing of
// zero or less gives 0, and no line is drawn.
int MultiLineEditableTextPopupMenuWithCursor::GetMaxNumDisplayLines() const {
    return m_textSpacing > 0.0f ? int(m_boxHeight / m_textSpacing) : 0;
}

// Measures through a temporary string with the popup's own text format, so the result matches the
// lines FormatString builds.
float MultiLineEditableTextPopupMenuWithCursor::Width(int from, int to) const {
    if (to <= from) return 0.0f;
    MenuString s(Slice(m_text, from, to));
    s.Format(m_textFormat);
    s.Setup();
    return s.Width();
}

// Greedy wrap: each line takes whole words while it stays narrower than the box. m_lineStarts ends
// up with one entry more than m_lines, the last being where the final line ends; an empty text
// gives no lines and the single start 0. Text beyond kMaxLines lines is not laid out.
void MultiLineEditableTextPopupMenuWithCursor::FormatString() {
    m_lines.clear();
    m_lineStarts.assign(1, 0);
    const int n = int(m_text.GetLength());
    const auto at = [&](int i) { return m_text.At(size_t(i)); };
    int start = 0;
    while (start < n && int(m_lines.size()) < kMaxLines) {
        int end = start;
        for (;;) {
            // The next word: its leading spaces, the characters up to a
            // space, a line feed or the end, and that space or line feed.
            const int limit = std::min(n, std::max(kWordSearchLimit, end));
            int w = end;
            while (w < limit && at(w) == ' ') ++w;
            while (w < limit && at(w) != ' ' && at(w) != '\n') ++w;
            // The line feed counts as the last character of the line it ends: "ab\ncd" gives
            // "ab\n" and "cd", with starts 0 and 3.
            const bool lineFeed = w < n && at(w) == '\n';
            if (w < n && w < limit) ++w;
            if (w == end) break;  // past the search limit: nothing found
            if (Width(start, w) < m_boxWidth) {
                end = w;
                if (lineFeed || end >= n) break;
                continue;
            }
            // With nothing accepted yet the line is filled by characters below. Otherwise it ends
            // here, after taking the spaces that led the rejected word: of "ab  cd" the line keeps
            // both spaces and the next one starts at "c".
            if (end == start) break;  // not even the first word fits
            // The spaces after the last word, while the line stays narrower.
            while (end < n && at(end) == ' ' && Width(start, end) < m_boxWidth) ++end;
            break;
        }
        if (end == start) {
            // Character by character, at least one; a space after the part
            // that fits goes with it.
            int e = start + 1;
            while (e < n && Width(start, e + 1) < m_boxWidth) ++e;
            // Since e starts at start + 1, the outer loop advances even when the box is narrower
            // than one character.
            if (e < n && at(e) == ' ') ++e;
            end = e;
        }
        auto line = std::make_unique<MenuString>(Slice(m_text, start, end));
        line->Format(m_textFormat);
        line->SetXY(m_textFormat.m_position.x, m_textFormat.m_position.y + float(m_lines.size()) * m_textSpacing);
        line->Setup();
        m_lines.push_back(std::move(line));
        m_lineStarts.push_back(end);
        start = end;
    }
    m_needsWrap = false;
    // Kept for DisplayMenu, which with m_compare set notices a text changed without m_needsWrap
    // being raised.
    m_wrapped = m_text;
}

int MultiLineEditableTextPopupMenuWithCursor::LineEnd(int line) const {
    return line + 1 < int(m_lineStarts.size()) ? m_lineStarts[size_t(line + 1)] : int(m_text.GetLength());
}

void MultiLineEditableTextPopupMenuWithCursor::PlaceCursor() {
    if (m_needsWrap) FormatString();
    m_cursorLine = 0;
    for (int line = 0; line < LineCount(); ++line)
        if (m_lineStarts[size_t(line)] <= m_cursorPos) m_cursorLine = line;
    const int start = LineCount() > 0 ? m_lineStarts[size_t(m_cursorLine)] : 0;
    m_cursorPlaceX = Width(start, m_cursorPos);
}

// Finds the position whose x is closest to m_cursorX, the column remembered from the last sideways
// move or edit. That column is not changed, so passing over a short line does not lose it. The
// line must exist and the wrap be current, hence the PlaceCursor calls before it.
void MultiLineEditableTextPopupMenuWithCursor::MoveToNearest(int line) {
    const int start = m_lineStarts[size_t(line)];
    const int end = LineEnd(line);
    const bool last = line == LineCount() - 1;
    // Positions within the line: its last one before the next line's start,
    // the text's end on the last line.
    const int lastPos = last ? end : std::max(start, end - 1);
    int best = start;
    float bestDistance = std::fabs(m_cursorX);
    for (int p = start + 1; p <= lastPos; ++p) {
        const float d = std::fabs(Width(start, p) - m_cursorX);
        // On a tie the later position wins.
        if (d <= bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    m_cursorPos = std::clamp(best, 0, int(m_text.GetLength()));
}

void MultiLineEditableTextPopupMenuWithCursor::CursorUp() {
    PlaceCursor();
    if (m_cursorLine == 0) return;
    MoveToNearest(m_cursorLine - 1);
    PlaceCursor();
}

// On the last line the cursor goes to the text's end. Without lines LineCount() - 1 is -1, so this
// branch is taken as well and MoveToNearest is never given a missing line.
void MultiLineEditableTextPopupMenuWithCursor::CursorDown() {
    PlaceCursor();
    if (m_cursorLine >= LineCount() - 1) {
        m_cursorPos = int(m_text.GetLength());
    } else {
        MoveToNearest(m_cursorLine + 1);
    }
    PlaceCursor();
}

// Rebuilds the text around the cursor: "abc" at position 1 becomes "a", the character, "bc", and
// the cursor moves to 2.
void MultiLineEditableTextPopupMenuWithCursor::Insert(uint16_t character) {
    const int length = int(m_text.GetLength());
    UnicodeString text = m_text.Left(uint16_t(m_cursorPos));
    text.AppendChars(&character, 1);
    text.Append(m_text.Right(uint16_t(length - m_cursorPos)));
    m_text = text;
    ++m_cursorPos;
    m_needsWrap = true;
}

void MultiLineEditableTextPopupMenuWithCursor::ProcessMenu(Controller** controllers) {
    // The menu's own step moves the cursor up and down (through CursorUp
    // and CursorDown) and handles Back.
    const bool waiting = m_processDelay != 0 || m_state != kOpen;
    // `waiting` is taken before this call, which may change the delay or state, so a frame that
    // began waiting edits nothing. The state is tested again afterwards in case the step closed
    // the menu.
    Menu::ProcessMenu(controllers);
    if (waiting || m_state != kOpen || !IsEditable()) return;
    const uint32_t keys = GetKeys(controllers);
    bool moved = false;
    if ((keys & MenuItemControl::MenuKeyLeft) != 0 && m_cursorPos > 0) --m_cursorPos, moved = true;
    if ((keys & MenuItemControl::MenuKeyRight) != 0 && m_cursorPos < int(m_text.GetLength())) ++m_cursorPos, moved = true;
    if ((keys & kPadCross) != 0) Insert('x'), moved = true;
    if ((keys & MenuItemControl::MenuKeyPageSearchUp) != 0) Insert(' '), moved = true;
    if ((keys & kPadCircle) != 0 && m_cursorPos > 0) {
        const int length = int(m_text.GetLength());
        // "abc" with the cursor at 2 keeps "a" and the last character "c", and the cursor goes to
        // 1.
        UnicodeString text = m_text.Left(uint16_t(m_cursorPos - 1));
        text.Append(m_text.Right(uint16_t(length - m_cursorPos)));
        m_text = text;
        --m_cursorPos;
        m_needsWrap = true;
        moved = true;
    }
    if ((keys & kPadSquare) != 0) Insert('\n'), moved = true;
    if (moved) {
        PlaceCursor();
        // Sideways moves and edits set the column that later up and down moves aim for.
        m_cursorX = m_cursorPlaceX;
    }
}

void MultiLineEditableTextPopupMenuWithCursor::TriggerOpenTransition(bool forward) {
    PopupMenu::TriggerOpenTransition(forward);
    auto* blink = new MenuAlphaAnim(&m_cursorGraphic, 0, 20, 0, 255, MenuAnim::kPriorityLow);
    blink->SetFlags(kMenuAnimLoop);
    m_AnimManager.Add(blink);
}

void MultiLineEditableTextPopupMenuWithCursor::DisplayMenu() {
    PopupMenu::DisplayMenu();
    if (m_needsWrap || (m_compare && !(m_text == m_wrapped))) FormatString();
    PlaceCursor();
    const int visible = GetMaxNumDisplayLines();
    if (m_showCursor && m_keepInView) {
        if (m_cursorLine < m_firstLine) m_firstLine = m_cursorLine;
        if (visible > 0 && m_cursorLine > m_firstLine + visible - 1) m_firstLine = m_cursorLine - visible + 1;
    }
    const float x = m_textFormat.m_position.x, y = m_textFormat.m_position.y;
    for (int k = 0; k < visible && m_firstLine + k < LineCount(); ++k) {
        MenuString* line = m_lines[size_t(m_firstLine + k)].get();
        // FormatString placed the line by its number in the text; here it is placed by its row in
        // the view.
        line->SetXY(x, y + float(k) * m_textSpacing);
        m_graphicList.Add(line);
    }
    if (m_showCursor && m_cursorLine >= m_firstLine && m_cursorLine < m_firstLine + visible) {
        m_cursorGraphic.SetXY(x + m_cursorOffset.x + m_cursorPlaceX,
                              y + m_cursorOffset.y + float(m_cursorLine - m_firstLine) * m_textSpacing);
        m_graphicList.Add(&m_cursorGraphic);
    }
}
