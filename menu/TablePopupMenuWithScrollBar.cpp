/*
 * Gives a table a scroll bar that tracks its first shown row, builds on that a table whose cursor
 * is a whole row, and separately rotates a table's graphics by one row. Selection and window share
 * m_selectedRow and m_firstRow: when m_displayRows is set, the shown data rows run from m_firstRow
 * + m_firstDataRow to m_firstRow + m_displayRows - 1. Code that changes m_firstRow calls
 * UpdateScrollBar afterwards. The bar takes its row counts when it is created, so Setup and Open
 * build it anew, and a change in the number of rows while the table is open needs
 * RecreateScrollBar.
 */
#include "menu/TablePopupMenuWithScrollBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Xml.h"
#include "menu/graphics/MenuAnim.h"

// ---- TablePopupMenuWithScrollBar ----

TablePopupMenuWithScrollBar::TablePopupMenuWithScrollBar(TextID title, MenuItemControl* control, Predicate predicate,
                                                         bool headerRow, unsigned short rows, unsigned char columns)
    : MenuBase(&m_Info), TablePopupMenu(title, control, predicate, headerRow, rows, columns) {}

TablePopupMenuWithScrollBar::TablePopupMenuWithScrollBar(TextID title, MenuItemControl* control, Predicate predicate,
                                                         bool headerRow, unsigned char columns)
    : MenuBase(&m_Info), TablePopupMenu(title, control, predicate, headerRow, columns) {}

// Frees the bar when the table is destroyed without a preceding Exit.
TablePopupMenuWithScrollBar::~TablePopupMenuWithScrollBar() { DeleteScrollBar(); }

// The table owns the bar. The pointer is cleared so that Exit, the destructor and CreateScrollBar
// can each call this in any order, and so that UpdateScrollBar and DisplayMenu can test it.
void TablePopupMenuWithScrollBar::DeleteScrollBar() {
    delete m_scrollBar;
    m_scrollBar = nullptr;
}

TablePopupMenuWithScrollBar::ThumbLayout TablePopupMenuWithScrollBar::LayOutThumb(int32_t n, int32_t v, float spacing) {
    ThumbLayout t{};
    if (v <= 0 || v >= n) {
        // Every row shown: one thumb over the whole list. Display rows 0
        // means all rows, never a thumb of no rows.
        t.thumbSize = v <= 0 ? std::max(n, 1) : v;
        t.stepCount = t.thumbSize - 1;
        t.stepHeight = spacing;
    } else if (n == v + 1) {
        // With exactly one row hidden the figures are fixed instead of rounded from the share. For
        // 9 shown rows spaced 0.05 apart the step height is 0.05 x 9 x 4 / 3 = 0.6.
        t.stepCount = 2;
        t.thumbSize = 1;
        t.stepHeight = spacing * float(v) * 4.0f / 3.0f;
    } else {
        // One step for each position the first shown row can take after the top one. 20 rows with
        // 10 shown give 10 steps and a thumb of 10 / 20 x 10 = 5 steps.
        t.stepCount = n - v;
        // In floating point: with whole numbers v / n is 0.
        const double size = double(v) / double(n) * double(n - v);
        t.thumbSize = std::max(1, int32_t(std::lround(size)));
        // Dividing by the rounded size makes step height x thumb size come back to the height of
        // the shown rows, whichever way the rounding went.
        t.stepHeight = spacing * float(v) / float(t.thumbSize);
    }
    // For 10 of 20 rows spaced 0.05 apart this is 0.1 x 5 - 0.014 = 0.486.
    t.thumbLength = t.stepHeight * float(t.thumbSize) - 0.014f;
    return t;
}

// Replaces any existing bar, so a pointer to the old one must not be kept across this call.
void TablePopupMenuWithScrollBar::CreateScrollBar() {
    DeleteScrollBar();
    // This width is a static of ScrollBar, so it is stored before the bar is built. It stays in
    // force afterwards: a table constructed later starts its own m_scrollBarWidth from it.
    ScrollBar::m_defaultVerticalWidth = m_scrollBarWidth;
    int32_t n = GetNumRows();
    int32_t v = m_displayRows;
    if (m_headerRow != 0) {
        // The header is not scrolled.
        --n;
        --v;
    }
    // Display rows 0 show every row: the track is the whole list.
    m_scrollBar = new ScrollBar(this, n, v > 0 ? v : std::max(n, 1));
    m_thumb = LayOutThumb(n, v, m_lineSpacing);
    // The bar's own rule sizes the thumb as the shown share of the rows; it
    // then steps once per position of the first shown row, so that the
    // last step puts the thumb at the track's end.
    const float thumb = m_scrollBar->Height();
    m_scrollBar->m_count = m_thumb.stepCount;
    // A track of 0.6 with a thumb of 0.3 and 10 steps moves 0.03 per step. The test avoids
    // dividing by zero when a single row leaves no steps, and a thumb longer than the track gives
    // 0, not a negative step.
    m_scrollBar->m_step =
        m_thumb.stepCount > 0 ? std::max(0.0f, (m_scrollBar->m_trackLength - thumb) / float(m_thumb.stepCount)) : 0.0f;
    UpdateScrollBar();
}

// Brings position and colour in line with m_firstRow and the two state flags. It does nothing
// while there is no bar, so it may be called before Setup or after Exit.
void TablePopupMenuWithScrollBar::UpdateScrollBar() {
    if (m_scrollBar == nullptr) return;
    m_scrollBar->SetXY(m_scrollBarPosition.x, m_scrollBarPosition.y);
    m_scrollBar->MoveDown(m_firstRow);
    // Greyed out wins over highlighted, so a highlight set on a closed table shows only once the
    // grey is lifted.
    if (m_greyedOut != 0) {
        m_scrollBar->m_colour = m_colour2;
    } else if (m_highlighted != 0) {
        m_scrollBar->m_colour = MenuGraphic::m_StandardColours[2];
    } else {
        m_scrollBar->m_colour = m_colour1;
    }
}

void TablePopupMenuWithScrollBar::SetScrollBarGreyedOut(bool greyed) {
    m_greyedOut = greyed ? 1 : 0;
    UpdateScrollBar();
}

namespace {

// "r, g, b, a" of an element's COLOUR child; false when absent or short.
bool ReadScrollBarColour(XmlNode* node, const char* name, RGBA32& out) {
    XmlNode* element = node->SelectSingleNode(name);
    XmlNode* colour = element != nullptr ? element->SelectSingleNode("COLOUR") : nullptr;
    const char* text = colour != nullptr ? colour->NodeValue() : nullptr;
    int r = 0, g = 0, b = 0, a = 0;
    // All four numbers are required. On failure the output is left untouched, which lets the
    // callers ignore the result and keep the colour they had.
    if (text == nullptr || std::sscanf(text, "%d, %d, %d, %d", &r, &g, &b, &a) != 4) return false;
    // Values outside 0 to 255 wrap in the cast: 256 becomes 0.
    out = RGBA32{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
    return true;
}

}  // namespace

// Elements that are absent leave the current position, width and colours as they are. A bar that
// already exists keeps its width until it is created again.
void TablePopupMenuWithScrollBar::ReadDefaultValues(XmlNode* node) {
    TablePopupMenu::ReadDefaultValues(node);
    if (XmlNode* position = node->SelectSingleNode("SCROLLBAR_POSITION")) m_scrollBarPosition.Read(position);
    if (XmlNode* width = node->SelectSingleNode("SCROLLBAR_WIDTH")) {
        if (XmlNode* value = width->SelectSingleNode("FLOAT")) m_scrollBarWidth = value->NodeFloatValue();
    }
    ReadScrollBarColour(node, "SCROLLBAR_COLOUR1", m_colour1);
    ReadScrollBarColour(node, "SCROLLBAR_COLOUR2", m_colour2);
}

void TablePopupMenuWithScrollBar::Setup() {
    TablePopupMenu::Setup();
    CreateScrollBar();
}

void TablePopupMenuWithScrollBar::Open() {
    TablePopupMenu::Open();
    // Rows may have been added or removed since Setup, so the bar is sized again from the present
    // counts.
    CreateScrollBar();
    m_greyedOut = 0;
    m_highlighted = IsCursorHidden() ? 1 : 0;
    // CreateScrollBar has already coloured the bar from the old flags, so it is updated again now
    // that both have changed.
    UpdateScrollBar();
}

// The bar is kept, greyed out, after closing; Exit is what deletes it.
void TablePopupMenuWithScrollBar::Close() {
    PopupMenu::Close();
    SetScrollBarGreyedOut(true);
}

void TablePopupMenuWithScrollBar::Exit() {
    TablePopupMenu::Exit();
    DeleteScrollBar();
}

void TablePopupMenuWithScrollBar::ProcessMenu(Controller** controllers) {
    // The delay and the keys are taken before the base class handles the input, so the test below
    // refers to the state this call began with. The bar is updated after it, once the base has had
    // its chance to scroll.
    const bool waiting = m_processDelay != 0;
    const uint32_t keys = waiting ? 0 : GetKeys(controllers);
    TablePopupMenu::ProcessMenu(controllers);
    if ((keys & (MenuItemControl::MenuKeyUp | MenuItemControl::MenuKeyDown)) != 0) UpdateScrollBar();
}

void TablePopupMenuWithScrollBar::DisplayMenu() {
    PopupMenu::DisplayMenu();
    if (m_scrollBar != nullptr) m_graphicList.Add(m_scrollBar);
}

// ---- SimpleTablePopupMenuWithScrollBar ----

SimpleTablePopupMenuWithScrollBar::SimpleTablePopupMenuWithScrollBar(TextID title, MenuItemControl* control,
                                                                     Predicate predicate, bool headerRow,
                                                                     unsigned short rows, unsigned char columns)
    : MenuBase(&m_Info), TablePopupMenuWithScrollBar(title, control, predicate, headerRow, rows, columns) {
    Init();
}

SimpleTablePopupMenuWithScrollBar::SimpleTablePopupMenuWithScrollBar(TextID title, MenuItemControl* control,
                                                                     Predicate predicate, bool headerRow,
                                                                     unsigned char columns)
    : MenuBase(&m_Info), TablePopupMenuWithScrollBar(title, control, predicate, headerRow, columns) {
    Init();
}

// Runs from both constructors. m_firstDataRow must be set before m_selectedRow, which starts on
// it: row 1 below a header, otherwise row 0. A m_rowLimit of 0 means no limit.
void SimpleTablePopupMenuWithScrollBar::Init() {
    m_menuFlags = uint8_t(m_menuFlags & ~kWrap);
    m_firstDataRow = m_headerRow != 0 ? 1 : 0;
    m_selectedRow = uint16_t(m_firstDataRow);
    m_pageKeys = 1;
    m_rowLimit = 0;
    m_forwardOtherKeys = 0;
}

// The menu's predicate judges the row by its cell in column 0. Rows out of range are refused
// first, and without a predicate no row is selectable.
bool SimpleTablePopupMenuWithScrollBar::IsRowSelectable(int row) {
    if (row < 0 || row >= GetNumRows()) return false;
    TableMenuItem* cell = GetTableMenuItem(uint16_t(row), 0);
    return cell != nullptr && m_predicate != nullptr && m_predicate(cell);
}

int SimpleTablePopupMenuWithScrollBar::LastSelectableRow() const {
    // The limit counts data rows: 5 below a header makes row 5 the last. Without a limit an empty
    // table gives -1, which callers must allow for.
    return m_rowLimit != 0 ? m_firstDataRow + m_rowLimit - 1 : int(m_rows.size()) - 1;
}

void SimpleTablePopupMenuWithScrollBar::SelectRowCell() {
    TablePopupMenu::SetSelected(GetTableMenuItem(m_selectedRow, 0));
}

// Brings the selection back into range and into view, for use after the rows or the limit changed.
// It only scrolls down and does not ask whether the row is selectable.
void SimpleTablePopupMenuWithScrollBar::RefreshSelectedRow(bool refreshCursor) {
    const int last = LastSelectableRow();
    if (int(m_selectedRow) > last && last >= 0) m_selectedRow = uint16_t(last);
    // With 10 rows shown from 0 and row 14 selected, m_firstRow climbs to 5, as 5 + 10 - 1 = 14.
    // Display rows 0 show everything, so there is nothing to scroll.
    while (m_displayRows != 0 && int(m_firstRow) + int(m_displayRows) - 1 < int(m_selectedRow)) {
        ++m_firstRow;
        UpdateScrollBar();
    }
    SelectRowCell();
    // Set after the selection so that the argument has the last word.
    m_cursorRefresh = refreshCursor ? 1 : 0;
}

bool SimpleTablePopupMenuWithScrollBar::PreviousRow() {
    if (int(m_selectedRow) <= m_firstDataRow) {
        TriggerSFX(kSfxRefused);
        return false;
    }
    // The search uses a local row, so the selection and the window stay put when no row above
    // qualifies.
    int row = int(m_selectedRow) - 1;
    while (row >= m_firstDataRow && !IsRowSelectable(row)) --row;
    if (row < m_firstDataRow) {
        TriggerSFX(kSfxRefused);
        return false;
    }
    m_selectedRow = uint16_t(row);
    // Below a header the first visible data row is m_firstRow + 1. Moving to row 4 with m_firstRow
    // at 5 therefore scrolls back to 3.
    while (m_firstRow > 0 && int(m_firstRow) + m_firstDataRow > row) {
        --m_firstRow;
        UpdateScrollBar();
    }
    SelectRowCell();
    TriggerSFX(kSfxCursorMoved);
    return true;
}

bool SimpleTablePopupMenuWithScrollBar::NextRow() {
    const int last = LastSelectableRow();
    if (int(m_selectedRow) >= last) {
        TriggerSFX(kSfxRefused);
        return false;
    }
    int row = int(m_selectedRow) + 1;
    while (row <= last && !IsRowSelectable(row)) ++row;
    if (row > last) {
        TriggerSFX(kSfxRefused);
        if (m_displayRows != 0 && GetNumRows() > int(m_displayRows)) {
            m_firstRow = uint16_t(GetNumRows() - m_displayRows - 1);
            UpdateScrollBar();
        }
        return false;
    }
    m_selectedRow = uint16_t(row);
    // Scrolls just far enough to make the new row the last one shown: with 10 rows shown from 0,
    // moving to row 10 sets m_firstRow to 1.
    while (m_displayRows != 0 && int(m_firstRow) + int(m_displayRows) - 1 < row) {
        ++m_firstRow;
        UpdateScrollBar();
    }
    SelectRowCell();
    TriggerSFX(kSfxCursorMoved);
    return true;
}

void SimpleTablePopupMenuWithScrollBar::PageUp() {
    // A page is the number of visible data rows, cut short at the first data row. With a header,
    // 10 display rows and row 15 selected, the step is 9 and lands on row 6.
    const int step = std::min(int(m_displayRows) - m_firstDataRow, int(m_selectedRow) - m_firstDataRow);
    if (step > 0) {
        m_selectedRow = uint16_t(m_selectedRow - step);
        if (m_firstRow >= m_selectedRow) {
            // Puts the selected row directly below the header: for row 6 m_firstRow becomes 5.
            m_firstRow = uint16_t(std::max(0, int(m_selectedRow) - m_firstDataRow));
            UpdateScrollBar();
        }
    }
    SelectRowCell();
    TriggerSFX(kSfxCursorMoved);
    // The landing row is not tested for being selectable; the predicate is called on its cell and
    // the result is not used.
    if (m_predicate != nullptr) m_predicate(GetTableMenuItem(m_selectedRow, 0));
}

void SimpleTablePopupMenuWithScrollBar::PageDown() {
    const int limit = m_rowLimit != 0 ? m_rowLimit : GetNumRows();
    const int step = std::min(int(m_displayRows) - m_firstDataRow, limit - int(m_selectedRow) - 1);
    if (step > 0) {
        m_selectedRow = uint16_t(m_selectedRow + step);
        // Counts how far the selection lies past the window. With 21 rows, 10 shown from 6 and row
        // 15 selected, the step is 5, the new row 20, and 21 - 16 = 5 moves m_firstRow to 11.
        const int overshoot = int(m_selectedRow) + 1 - (int(m_firstRow) + std::min(limit, int(m_displayRows)));
        if (overshoot > 0) {
            m_firstRow = uint16_t(m_firstRow + overshoot);
            UpdateScrollBar();
        }
    }
    SelectRowCell();
    TriggerSFX(kSfxCursorMoved);
    if (m_predicate != nullptr) m_predicate(GetTableMenuItem(m_selectedRow, 0));
}

void SimpleTablePopupMenuWithScrollBar::Cancel() {
    if (m_state != kOpen || m_open == 0) return;
    // Opening and re-opening run inside the shared anims' update, which
    // must not lose the anim that runs them.
    CloseTable(true, false, true, false, false);
}

void SimpleTablePopupMenuWithScrollBar::Open() {
    TablePopupMenuWithScrollBar::Open();
    const int lastRow = GetNumRows() - 1;
    // The selection survives from the last time the table was open, so it is cut back to the rows
    // there are now.
    if (int(m_selectedRow) > lastRow && lastRow >= 0) m_selectedRow = uint16_t(lastRow);
    // The order matters, as each call moves the selection when it succeeds: rows below are tried
    // first, then rows above. If neither has a selectable row, the table closes itself.
    if (!IsRowSelectable(m_selectedRow) && !NextRow() && !PreviousRow()) {
        Cancel();
        return;
    }
    const int overshoot = int(m_selectedRow) + 1 - (int(m_firstRow) + std::min(GetNumRows(), int16_t(m_displayRows)));
    if (m_displayRows != 0 && overshoot > 0) {
        m_firstRow = uint16_t(m_firstRow + overshoot);
        UpdateScrollBar();
    }
    SelectRowCell();
    m_cursorRefresh = 0;
}

void SimpleTablePopupMenuWithScrollBar::ReOpen() {
    Menu::ReOpen();
    // Rows may have stopped being selectable in the meantime. A selection beyond the end also
    // fails the first test, and PreviousRow then walks up from it to a remaining row.
    if (IsRowSelectable(m_selectedRow) || NextRow() || PreviousRow()) return;
    TriggerSFX(0);
    Cancel();
}

// Handles all input itself without calling the base versions. At most one key acts per call, in
// the order of the tests below.
void SimpleTablePopupMenuWithScrollBar::ProcessMenu(Controller** controllers) {
    if (m_processDelay != 0) {
        --m_processDelay;
        return;
    }
    if (m_state == kClosing) return;
    ShowCursor();
    const uint32_t keys = GetKeys(controllers);
    // Worked out before the select callback runs, so the callback does not alter this decision. A
    // stream out of range reads entry 0 of the stack pointers.
    const bool canClose = m_state == kOpen && mStackPtr[m_stream < kStreamCount ? m_stream : 0] > 0 && m_open != 0;
    if ((keys & MenuItemControl::MenuKeyBack) != 0) {
        if (canClose) CloseTable(true, false, true, false);
        return;
    }
    if ((keys & MenuItemControl::MenuKeySelect) != 0) {
        // The callback runs before the table closes, while the selected cell is still in place.
        // The cast relies on the selection being a table cell.
        if (m_selectCallback != nullptr) m_selectCallback(static_cast<TableMenuItem*>(m_selected));
        if (m_closeOnSelect != 0 && canClose) CloseTable(false, false, false, false);
        return;
    }
    if ((keys & MenuItemControl::MenuKeyUp) != 0) {
        PreviousRow();
    } else if ((keys & MenuItemControl::MenuKeyDown) != 0) {
        NextRow();
    } else if (m_pageKeys != 0 && (keys & MenuItemControl::MenuKeyPageSearchUp) != 0) {
        PageUp();
    } else if (m_pageKeys != 0 && (keys & MenuItemControl::MenuKeyPageSearchDown) != 0) {
        PageDown();
    } else if ((keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) != 0) {
        // Left and right do nothing in a row table.
    } else if (m_forwardOtherKeys != 0 && m_parent != nullptr) {
        // Reached even when no key is down, so the parent then runs on every such call. With
        // m_pageKeys at 0 the page keys arrive here too.
        m_parent->ProcessMenu(controllers);
    }
}

// ---- SortableTablePopupMenu ----

SortableTablePopupMenu::SortableTablePopupMenu(TextID title, MenuItemControl* control, Predicate predicate,
                                               bool headerRow, unsigned short rows, unsigned char columns)
    : MenuBase(&m_Info), TablePopupMenu(title, control, predicate, headerRow, rows, columns) {}

// Hides the non-virtual ScrollUp of TablePopupMenu, so a call through a pointer to that class
// reaches the other method.
void SortableTablePopupMenu::ScrollUp() {
    const size_t rows = m_rows.size();
    if (rows == 0) return;
    for (unsigned c = 0; c < m_numCols; ++c) {
        // Row 0's graphic is deleted first, since nothing moves it on. The cast picks the graphic
        // overload, as a bare nullptr would fit both.
        if (TableMenuItem* first = m_rows[0][c]; first != nullptr && first->Graphic() != nullptr)
            first->SetMenuGraphic(static_cast<MenuGraphic*>(nullptr));
        // Going from the top down, each target was emptied by the move before it: 1 to 0, 2 to 1,
        // 3 to 2, which leaves the last row empty.
        for (size_t r = 1; r < rows; ++r) {
            TableMenuItem* from = m_rows[r][c];
            TableMenuItem* to = m_rows[r - 1][c];
            if (from == nullptr || to == nullptr || from->m_kind != TableMenuItem::kGraphic ||
                to->m_kind != TableMenuItem::kGraphic)
                continue;
            // TakeGraphic gives up ownership without deleting and SetMenuGraphic takes it over, so
            // the graphic has one owner throughout.
            to->SetMenuGraphic(from->TakeGraphic());
        }
    }
}

void SortableTablePopupMenu::ScrollDown() {
    const size_t rows = m_rows.size();
    if (rows == 0) return;
    for (unsigned c = 0; c < m_numCols; ++c) {
        if (TableMenuItem* last = m_rows[rows - 1][c]; last != nullptr && last->Graphic() != nullptr)
            last->SetMenuGraphic(static_cast<MenuGraphic*>(nullptr));
        // Runs from the bottom up. In the other direction row 0's graphic would be carried down
        // the whole column, deleting the others as it went.
        for (size_t r = rows - 1; r > 0; --r) {
            TableMenuItem* from = m_rows[r - 1][c];
            TableMenuItem* to = m_rows[r][c];
            if (from == nullptr || to == nullptr || from->m_kind != TableMenuItem::kGraphic ||
                to->m_kind != TableMenuItem::kGraphic)
                continue;
            to->SetMenuGraphic(from->TakeGraphic());
        }
    }
}
