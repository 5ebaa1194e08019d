/*
 * Runs a popup menu laid out as a grid, whose cells hold either a graphic or another menu item.
 * The cells live in m_rows and are also entered in the base menu's item list, so code that frees
 * them has to keep both in step. The column count must be known before rows are made or the XML is
 * read, since both take their sizes from it. In use, ProcessMenu turns keys into selection,
 * closing or scrolling, and StandardDisplay places the visible cells and passes them to the
 * graphic list. Changes of selection only raise a flag, and the cursor moves at the end of the
 * next drawing.
 */
#include "menu/TablePopupMenu.h"

#include <cstdio>
#include <cstring>

#include "core/Xml.h"
#include "menu/XmlStore.h"
#include "menu/graphics/MenuAnim.h"
#include "menu/graphics/MenuShapes.h"

namespace {

// Compares addresses only and never reads through the item looked for.
bool InItemList(const Menu* menu, const MenuItem* item) {
    for (const MenuItem* it = menu->FirstItem(); it != nullptr; it = it->m_next)
        if (it == item) return true;
    return false;
}

// An item content goes with its cell; one still in a menu's list is taken
// off it first, so that the list never keeps a deleted item.
void DeleteContentItem(MenuItem* item) {
    // DeleteItem also frees the item, hence the return: falling through to the delete below would
    // free it twice.
    Menu* owner = item->GetParent();
    if (owner != nullptr && InItemList(owner, item)) {
        owner->DeleteItem(item);
        return;
    }
    delete item;
}

}  // namespace

// ---- TableMenuItem ----

TableMenuItem::TableMenuItem(MenuItemControl* control) : MenuBase(&m_Info), MenuItem(kCellTitle, control, TrueFunc) {}

TableMenuItem::~TableMenuItem() { DeleteContent(); }

// The cell owns its content. Clearing both pointers lets this run again harmlessly, as happens
// when DeleteRow calls it and the cell's destructor follows.
void TableMenuItem::DeleteContent() {
    if (m_graphic != nullptr) delete m_graphic;
    if (m_item != nullptr) DeleteContentItem(m_item);
    m_graphic = nullptr;
    m_item = nullptr;
}

void TableMenuItem::SetMenuGraphic(MenuGraphic* graphic) {
    // Setting the same graphic again must stop here, because DeleteContent would free the very
    // object about to be stored.
    if (graphic == m_graphic && m_kind == kGraphic) return;
    DeleteContent();
    m_graphic = graphic;
    m_kind = kGraphic;
}

void TableMenuItem::SetMenuGraphic(MenuItem* item) {
    if (item == m_item && m_kind == kItem) return;
    DeleteContent();
    m_item = item;
    m_kind = kItem;
}

// Hands ownership to the caller; with the pointer cleared, a later DeleteContent no longer frees
// the graphic.
MenuGraphic* TableMenuItem::TakeGraphic() {
    MenuGraphic* g = m_graphic;
    m_graphic = nullptr;
    return g;
}

// Gives the text that formats and colours apply to: the graphic itself if it is a string, or the
// title of a nested item. Null for other content, which is how SetItemColour leaves pictures
// alone.
MenuString* TableMenuItem::CellString() {
    if (m_kind == kGraphic && m_graphic != nullptr && m_graphic->Is(menu_graphic_id::kMenuString))
        return static_cast<MenuString*>(m_graphic);
    if (m_kind == kItem && m_item != nullptr) return &m_item->m_titleString;
    return nullptr;
}

void TableMenuItem::SetItemColour(RGBA32 colour) {
    if (MenuString* s = CellString()) s->m_colour = colour;
}

// Only left and right concern a cell. A nested item gets the controllers and reads its own keys
// from them, while a cell without one answers with the refusal sound.
void TableMenuItem::Execute(Controller** controllers) {
    if (m_control == nullptr || controllers == nullptr) return;
    const int pad = m_parent != nullptr ? m_parent->GetControllerID() : 0;
    const uint32_t keys = m_control->ProcessKeys(controllers[pad & 7]);
    if ((keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) == 0) return;
    if (m_kind == kItem && m_item != nullptr) {
        m_item->Execute(controllers);
    } else {
        TriggerSFX(kSfxRefused);
    }
}

void TableMenuItem::Update() {
    if (m_kind == kGraphic && m_graphic != nullptr) {
        if (m_graphic->Is(menu_graphic_id::kMenuRect)) {
            // A rectangle is raised by its own height so that it ends at the cell's line, and
            // m_yOffset is not applied to it.
            m_graphic->SetXY(m_x + m_xOffset, m_y - m_graphic->Height());
        } else {
            m_graphic->SetXY(m_x + m_xOffset, m_y + m_yOffset);
        }
        m_valueString.SetXY(m_x - m_xOffset, m_y);
    } else if (m_kind == kItem && m_item != nullptr) {
        m_item->m_x = m_x + m_xOffset;
        m_item->m_y = m_y + m_yOffset;
        m_valueString.SetXY(m_x - m_xOffset, m_y);
    } else {
        // With no content, the value follows directly after the cell's own title.
        m_valueString.SetXY(m_x + LeftWidth(), m_y);
    }
}

void TableMenuItem::Display(MenuGraphicList& list) {
    if (m_kind == kGraphic) {
        if (m_graphic != nullptr) list.Add(m_graphic);
    } else if (m_item != nullptr) {
        // The nested item's value string starts at the item's origin; an item such as Slider
        // places it anew in its own Display.
        m_item->m_valueString.SetXY(m_item->m_x, m_item->m_y);
        m_item->Display(list);
    }
}

// The three widths come from the nested item if there is one. For a graphic cell they measure the
// cell's own title and value strings, not the graphic.
float TableMenuItem::LeftWidth() { return m_kind == kItem && m_item != nullptr ? m_item->LeftWidth() : m_titleString.Width(); }

float TableMenuItem::RightWidth() {
    return m_kind == kItem && m_item != nullptr ? m_item->RightWidth() : m_valueString.Width();
}

float TableMenuItem::FullWidth() {
    return m_kind == kItem && m_item != nullptr ? m_item->FullWidth() : m_titleString.Width() + m_valueString.Width();
}

// ---- TablePopupMenu: construction ----

TablePopupMenu::TablePopupMenu(TextID title, MenuItemControl* control, Predicate predicate, bool headerRow)
    : MenuBase(&m_Info), PopupMenu(title, control, predicate) {
    ResetTable(headerRow);
}

TablePopupMenu::TablePopupMenu(TextID title, MenuItemControl* control, Predicate predicate, bool headerRow,
                               unsigned char columns)
    : MenuBase(&m_Info), PopupMenu(title, control, predicate) {
    ResetTable(headerRow);
    m_numCols = columns;
    SetupColStructs();
}

TablePopupMenu::TablePopupMenu(TextID title, MenuItemControl* control, Predicate predicate, bool headerRow,
                               unsigned short rows, unsigned char columns)
    : MenuBase(&m_Info), PopupMenu(title, control, predicate) {
    ResetTable(headerRow);
    initTable(rows, columns);
}

TablePopupMenu::TablePopupMenu(const UnicodeString& title, MenuItemControl* control, Predicate predicate,
                               bool headerRow, unsigned short rows, unsigned char columns)
    : MenuBase(&m_Info), PopupMenu(title, control, predicate) {
    ResetTable(headerRow);
    initTable(rows, columns);
}

// Has to run before initTable or SetupColStructs: it sets the default width they use and empties
// the width vectors, and SetupColStructs sizes those only when they are empty.
void TablePopupMenu::ResetTable(bool headerRow) {
    m_headerRow = headerRow ? 1 : 0;
    m_cursorMode = 1;
    m_open = m_firstCol = m_readSymbols = m_cursorRefresh = m_frozenCols = m_noMargin = m_originFromFirstCol = 0;
    // Zero for either display count means no limit, so the whole table is drawn.
    m_displayCols = 0;
    m_displayRows = 0;
    m_firstRow = 0;
    m_rowHeight = m_lineSpacing;
    m_defaultColWidth = kDefaultColumnWidth;
    m_colWidths.clear();
    m_colX.clear();
    m_selectCallback = m_specialCallback1 = m_specialCallback2 = nullptr;
    m_keyPrefix[0] = '\0';
    m_closeOnSelect = 1;
    m_closeParentToo = 0;
    m_useMenuItemFormat = 1;
    // Inside another menu the table takes that menu's transitions and exit.
    m_detached = 0;
    m_labelColumnWidth = m_valueColumnWidth = m_selectionWidth = 0.0f;
}

TablePopupMenu::~TablePopupMenu() {
    Menu::RemoveAllItems();
    DeleteAllItems();
    m_columnFormats.clear();
}

// ---- the grid ----

void TablePopupMenu::initTable(unsigned short rows, unsigned char columns) {
    // Set before the rows are made, because NewRow takes its length from it.
    m_numCols = columns;
    for (unsigned short r = 0; r < rows; ++r) AddRow();
    SetupColStructs();
}

// Each new cell goes into the base menu's list at once, but the row joins m_rows only when the
// caller stores it.
std::vector<TableMenuItem*> TablePopupMenu::NewRow() {
    std::vector<TableMenuItem*> row(m_numCols);
    for (TableMenuItem*& cell : row) {
        cell = new TableMenuItem(m_control);
        Menu::AddItem(cell);
    }
    return row;
}

void TablePopupMenu::AddRow() { m_rows.push_back(NewRow()); }

void TablePopupMenu::InsertRow(unsigned short row) {
    // A position past the end appends: with 3 rows, inserting at 9 becomes inserting at 3.
    if (row > m_rows.size()) row = uint16_t(m_rows.size());
    m_rows.insert(m_rows.begin() + row, NewRow());
}

void TablePopupMenu::DeleteRow(unsigned short row) {
    if (row >= m_rows.size()) return;
    for (TableMenuItem* cell : m_rows[row]) {
        if (cell == nullptr) continue;
        // The content first, so that an item content leaves the list too.
        cell->DeleteContent();
        // Cells may be in the grid but off the list, as after ClearAllItems. DeleteItem frees a
        // listed cell, and one off the list is deleted directly.
        if (InItemList(this, cell)) {
            Menu::DeleteItem(cell);
        } else {
            delete cell;
        }
    }
    // The erase comes last, as the loop above still reads the row's pointers.
    m_rows.erase(m_rows.begin() + row);
}

// Column widths and positions survive this, so new rows keep the layout; DeleteAllItems drops them
// as well.
void TablePopupMenu::DeleteAllRows() {
    Menu::RemoveAllItems();
    for (auto& row : m_rows)
        for (TableMenuItem* cell : row) delete cell;
    m_rows.clear();
}

void TablePopupMenu::DeleteAllItems() {
    // The cells leave the item list before they go, so that it never holds
    // a deleted cell.
    Menu::RemoveAllItems();
    for (auto& row : m_rows)
        for (TableMenuItem* cell : row) delete cell;
    m_rows.clear();
    // With both vectors empty, the next SetupColStructs sizes them afresh from m_numCols.
    m_colWidths.clear();
    m_colX.clear();
}

// Empties the cells but leaves them in m_rows, where they can be filled again. They are not put
// back on the item list here.
void TablePopupMenu::ClearAllItems() {
    Menu::RemoveAllItems();
    for (auto& row : m_rows)
        for (TableMenuItem* cell : row)
            if (cell != nullptr) cell->DeleteContent();
}

TableMenuItem* TablePopupMenu::GetTableMenuItem(unsigned short row, unsigned char column) {
    // Checks the row's own length rather than m_numCols, which may have changed since the row was
    // made. The fill methods rely on null for a place outside the grid.
    if (row >= m_rows.size() || column >= m_rows[row].size()) return nullptr;
    return m_rows[row][column];
}

// ---- filling ----

TableMenuItem* TablePopupMenu::AddGraphic(unsigned short row, unsigned char column, MenuGraphic* graphic) {
    TableMenuItem* cell = GetTableMenuItem(row, column);
    if (cell == nullptr) {
        // The table takes the graphic over even when there is no such cell, so the caller must not
        // touch it after a null result.
        delete graphic;
        return nullptr;
    }
    if (graphic != nullptr) graphic->SetXY(0.0f, 0.0f);
    // Has to be worked out before the old graphic is replaced: if the selected cell already showed
    // something, the cursor must be fitted to the new content.
    const bool refresh = cell == m_selected && cell->Graphic() != nullptr;
    cell->SetMenuGraphic(graphic);
    if (refresh) m_cursorRefresh = 1;
    return cell;
}

void TablePopupMenu::FormatCell(TableMenuItem* cell, unsigned char column) {
    MenuString* s = cell != nullptr ? cell->CellString() : nullptr;
    if (s == nullptr) return;
    // ResetTable turns the common item format on, so column formats apply only after that flag is
    // cleared. A column without a format of its own still gets the common one.
    if (m_useMenuItemFormat != 0 || column >= m_columnFormats.size()) {
        s->Format(m_itemFormat);
    } else {
        FormatString(s, column, *m_columnFormats[column]);
    }
}

TableMenuItem* TablePopupMenu::AddString(unsigned short row, unsigned char column, const UnicodeString& text) {
    // If the cell is missing, AddGraphic has already deleted the string, and FormatCell accepts
    // the null cell.
    TableMenuItem* cell = AddGraphic(row, column, new MenuString(text));
    FormatCell(cell, column);
    return cell;
}

TableMenuItem* TablePopupMenu::AddString(unsigned short row, unsigned char column, TextID text) {
    return AddString(row, column, GetText(text));
}

TableMenuItem* TablePopupMenu::AddString(unsigned short row, unsigned char column, const char* text) {
    UnicodeString u;
    u.BuildFromAsciiString(text != nullptr ? text : "");
    return AddString(row, column, u);
}

TableMenuItem* TablePopupMenu::AddVerticalString(unsigned short row, unsigned char column, TextID text) {
    auto* s = new MenuString(GetText(text));
    s->SetFlag(MenuString::kVertical);
    // Vertical text bypasses FormatCell and so gets no item or column format at this point.
    return AddGraphic(row, column, s);
}

TableMenuItem* TablePopupMenu::AddString(unsigned char column, const UnicodeString& text) {
    // The forms without a row number fill the last row, and with no rows they return null.
    return m_rows.empty() ? nullptr : AddString(uint16_t(m_rows.size() - 1), column, text);
}

TableMenuItem* TablePopupMenu::AddString(unsigned char column, TextID text) {
    return m_rows.empty() ? nullptr : AddString(uint16_t(m_rows.size() - 1), column, text);
}

TableMenuItem* TablePopupMenu::AddString(unsigned char column, const char* text) {
    return m_rows.empty() ? nullptr : AddString(uint16_t(m_rows.size() - 1), column, text);
}

TableMenuItem* TablePopupMenu::AddGraphic(unsigned char column, MenuGraphic* graphic) {
    if (m_rows.empty()) {
        // Ownership passes to the table here too, so the graphic is freed although no row exists
        // to take it.
        delete graphic;
        return nullptr;
    }
    return AddGraphic(uint16_t(m_rows.size() - 1), column, graphic);
}

TableMenuItem* TablePopupMenu::AddVerticalString(unsigned char column, TextID text) {
    return m_rows.empty() ? nullptr : AddVerticalString(uint16_t(m_rows.size() - 1), column, text);
}

TableMenuItem* TablePopupMenu::AddTableItem(unsigned short row, unsigned char column, MenuItem* item) {
    TableMenuItem* cell = GetTableMenuItem(row, column);
    // Unlike AddGraphic, a missing cell leaves the item with the caller, who sees null. A null
    // item leaves the cell's content as it was.
    if (cell == nullptr || item == nullptr) return cell;
    item->m_x = item->m_y = 0.0f;
    cell->SetMenuGraphic(item);
    // The item is now both in its cell and on the menu's list, the case DeleteContentItem checks
    // for when the content goes.
    Menu::AddItem(item);
    return cell;
}

// ---- columns and colours ----

void TablePopupMenu::ComputeColX() {
    float x = 0.0f;
    for (size_t c = 0; c < m_colWidths.size(); ++c) {
        m_colX[c] = x;
        x += m_colWidths[c];
    }
}

void TablePopupMenu::SetupColStructs() {
    if (m_colWidths.empty() && m_colX.empty()) {
        m_colWidths.resize(m_numCols);
        m_colX.resize(m_numCols);
    }
    // Every call puts all widths back to the default, discarding those set by SetColWidth for one
    // column or read from XML.
    for (float& w : m_colWidths) w = m_defaultColWidth;
    ComputeColX();
}

void TablePopupMenu::SetColWidth(unsigned char column, float width) {
    if (column >= m_colWidths.size()) return;
    m_colWidths[column] = width;
    // One changed width shifts the columns to its right, so the positions are computed again.
    ComputeColX();
}

void TablePopupMenu::SetColWidth(float width) {
    m_defaultColWidth = width;
    SetupColStructs();
}

void TablePopupMenu::SetNumDisplayRows(unsigned short rows) {
    m_displayRows = rows;
    // Back to the top, since the old first row may not suit the new window size.
    m_firstRow = 0;
}

void TablePopupMenu::SetNumDisplayCols(unsigned char columns) {
    m_displayCols = columns;
    m_firstCol = 0;
}

void TablePopupMenu::SetColour(unsigned short row, unsigned char column, RGBA32 colour) {
    TableMenuItem* cell = GetTableMenuItem(row, column);
    if (cell == nullptr) return;
    MenuGraphic* g = cell->Graphic();
    // Looks at the cell's graphic only. SetRowColour goes through CellString and so reaches the
    // titles of nested items as well.
    if (g != nullptr && g->Is(menu_graphic_id::kMenuString)) g->m_colour = colour;
}

void TablePopupMenu::SetRowColour(unsigned short row, RGBA32 colour) {
    if (row >= m_rows.size()) return;
    for (TableMenuItem* cell : m_rows[row])
        if (cell != nullptr) cell->SetItemColour(colour);
}

void TablePopupMenu::SetColColour(unsigned char column, RGBA32 colour) {
    if (column >= m_columnFormats.size()) return;
    // The format changes along with the cells, so that text given this column's format later has
    // the same colour. A column without a format is left alone altogether.
    m_columnFormats[column]->m_colour = colour;
    for (auto& row : m_rows)
        if (column < row.size() && row[column] != nullptr) row[column]->SetItemColour(colour);
}

void TablePopupMenu::SetTableColour(RGBA32 colour) {
    for (unsigned c = 0; c < m_numCols; ++c) SetColColour(uint8_t(c), colour);
}

// Applies column formats whatever m_useMenuItemFormat says, and skips nested items, whose titles
// FormatCell would format.
void TablePopupMenu::FormatItems() {
    for (auto& row : m_rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (row[c] == nullptr) continue;
            MenuGraphic* g = row[c]->Graphic();
            if (g == nullptr || !g->Is(menu_graphic_id::kMenuString)) continue;
            auto* s = static_cast<MenuString*>(g);
            if (c < m_columnFormats.size()) {
                FormatString(s, unsigned(c), *m_columnFormats[c]);
            } else {
                s->Format(m_itemFormat);
            }
        }
    }
}

void TablePopupMenu::FormatString(MenuString* string, unsigned int, MenuString& format) {
    if (string != nullptr) string->Format(format);
}

void TablePopupMenu::SetKeyPrefix(const char* prefix) {
    // A prefix too long for the buffer is cut and still terminated; null clears it. It goes into
    // the element names, so it must be set before ReadXml.
    std::snprintf(m_keyPrefix, sizeof m_keyPrefix, "%s", prefix != nullptr ? prefix : "");
}

// ---- looks ----

void TablePopupMenu::Setup() {
    Menu::Setup();
    // Takes the line spacing as it stands after the base setup, replacing the height ResetTable
    // took at construction.
    m_rowHeight = m_lineSpacing;
    if (m_cursorMode != 0) {
        ShowCursor();
    } else {
        HideCursor();
    }
}

void TablePopupMenu::ReadXml(const char* document) {
    if (document == nullptr) return;
    auto* store = static_cast<XmlStore*>(mMenuReferences.ResolveReference(document));
    // A reference that does not resolve, or has no root node, leaves the table as it was.
    if (store == nullptr || store->RootNode() == nullptr) return;
    XmlNode* root = store->RootNode();
    if (XmlNode* defaults = root->SelectSingleNode("DEFAULTVALUES")) ReadDefaultValues(defaults);
    m_cursor.Set(m_cursorName);
    if (m_readSymbols != 0) ReadList(m_symbols, root->SelectSingleNode("SYMBOLS"));
}

void TablePopupMenu::ReadDefaultValues(XmlNode* node) {
    PopupMenu::ReadDefaultValues(node);
    const unsigned columns = m_numCols;
    // The x positions start as kAbsent, which lets the width steps below tell a missing column
    // from one placed at 0.
    std::vector<NDCPoint> points(columns, NDCPoint{kAbsent, kAbsent, 0.5f, 1.0f});
    m_columnFormats.clear();
    // Without columns there is no last point to measure from, and the code below indexes columns -
    // 1.
    if (columns == 0) return;
    if (m_colWidths.size() != columns) {
        m_colWidths.assign(columns, m_defaultColWidth);
        m_colX.assign(columns, 0.0f);
    }
    char name[64];
    for (unsigned i = 1; i <= columns; ++i) {
        // Elements count from 1: a prefix "A" and three columns read ACOLUMNPOS1 to ACOLUMNPOS3,
        // then ACOLUMNPOS4 for the right edge.
        std::snprintf(name, sizeof name, "%sCOLUMNPOS%u", m_keyPrefix, i);
        auto format = std::make_unique<MenuString>();
        if (XmlNode* element = node->SelectSingleNode(name)) {
            points[i - 1].Read(element);
            format->Read(element);
        } else {
            // A column with no element of its own borrows the menu title's format, so
            // m_columnFormats still gets one entry per column.
            format->Format(m_menuTitleString);
        }
        m_columnFormats.push_back(std::move(format));
        if (i >= 2) {
            const NDCPoint& a = points[i - 2];
            const NDCPoint& b = points[i - 1];
            // A width is known once the next column has been read: positions 0.10 and 0.35 make
            // the first column 0.25 wide.
            m_colWidths[i - 2] = a.x != kAbsent && b.x != kAbsent ? b.x - a.x : kFallbackColumnWidth;
        }
    }
    // The element after the last column is the table's right edge. A last
    // column without a position of its own takes the fallback width rather
    // than a width measured from nowhere.
    std::snprintf(name, sizeof name, "%sCOLUMNPOS%u", m_keyPrefix, columns + 1);
    NDCPoint edge{kAbsent, kAbsent, 0.5f, 1.0f};
    XmlNode* edgeNode = node->SelectSingleNode(name);
    if (edgeNode != nullptr) edge.Read(edgeNode);
    const NDCPoint& last = points[columns - 1];
    m_colWidths[columns - 1] = edgeNode != nullptr && last.x != kAbsent ? edge.x - last.x : kFallbackColumnWidth;
    ComputeColX();
}

// ---- opening and closing ----

void TablePopupMenu::Open() {
    PopupMenu::Open();
    m_open = 1;
    if (m_selected == nullptr) {
        // The header row is passed over, so a table holding nothing but a header opens without a
        // selection.
        const size_t row = m_headerRow != 0 ? 1 : 0;
        if (row < m_rows.size() && !m_rows[row].empty()) SetSelected(m_rows[row][0]);
    }
}

void TablePopupMenu::Exit() {
    // With the list emptied first, the base class's DeleteAllItems finds no cells to free. They
    // stay in m_rows until the table's own DeleteAllItems or destructor.
    Menu::RemoveAllItems();
    Menu::DeleteAllItems();
    Menu::Exit();
}

void TablePopupMenu::TriggerCloseTransition(bool forward) {
    PopupMenu::TriggerCloseTransition(forward);
    // The parent follows only on the way back, not when a selection leads forward.
    if (m_closeParentToo != 0 && !forward && m_parent != nullptr) m_parent->TriggerCloseTransition(false);
    m_AnimManager.Add(new MenuAlphaAnim(&m_cursor, 0, m_transitionLength, 0, 0, MenuAnim::kPriorityLow));
}

void TablePopupMenu::ReinitCursor() {
    m_AnimManager.Add(new MenuControlAnim(this, m_transitionLength, 1, MenuControlAnim::kReselect));
    m_AnimManager.Add(new MenuAlphaAnim(&m_cursor, 0, m_transitionLength, 0, 0, MenuAnim::kPriorityLow));
}

void TablePopupMenu::SetSelected(MenuItem* item) {
    Menu::SetSelected(item);
    // The cursor is not moved here, because cells get their places in StandardDisplay, which fits
    // it once they are set.
    m_cursorRefresh = 1;
}

void TablePopupMenu::SetSelected(unsigned short row, unsigned char column) {
    TablePopupMenu::SetSelected(GetTableMenuItem(row, column));
}

// ---- scrolling ----

bool TablePopupMenu::IsMoreScrollUp() { return m_firstRow > 0; }

// With 8 rows and 5 shown, a first row of 2 gives 7 < 8 and may scroll on; at 3 it gives 8 < 8 and
// stops.
bool TablePopupMenu::IsMoreScrollDown() { return uint16_t(m_firstRow + m_displayRows) < m_rows.size(); }

bool TablePopupMenu::ScrollUp() {
    // Only a table that is not open scrolls this way; in an open one the keys go to the base
    // menu's navigation.
    if (m_open != 0 || m_displayRows == 0 || !IsMoreScrollUp()) return false;
    --m_firstRow;
    return true;
}

bool TablePopupMenu::ScrollDown() {
    if (m_open != 0 || m_displayRows == 0 || !IsMoreScrollDown()) return false;
    ++m_firstRow;
    return true;
}

// ---- input ----

void TablePopupMenu::CloseTable(bool closeTransition, bool transitionForward, bool withSound, bool callbackFirst,
                                bool removeAnims) {
    if (callbackFirst && m_onClose != nullptr) m_onClose(this);
    if (removeAnims) mStaticAnimManager.Remove(this);
    // Set before the transition starts, and ProcessMenu ignores input from then on.
    m_state = kClosing;
    if (closeTransition && !IsAlwaysDisplayed()) TriggerCloseTransition(transitionForward);
    PostClose(this, true, withSound);
    // Cleared before the callback below, which therefore finds the table no longer open.
    m_open = 0;
    if (m_onClose != nullptr) m_onClose(this);
}

void TablePopupMenu::ProcessSelection(Controller**, uint32_t keys) {
    // A stream number out of range uses the first stack entry.
    const bool canClose = m_state == kOpen && mStackPtr[m_stream < kStreamCount ? m_stream : 0] > 0 && m_open != 0;
    if ((keys & MenuItemControl::MenuKeyBack) != 0 && canClose) {
        CloseTable(true, false, true, false);
        return;
    }
    if ((keys & MenuItemControl::MenuKeySelect) != 0) {
        if (m_selectCallback != nullptr) m_selectCallback(static_cast<TableMenuItem*>(m_selected));
        // The callback has already run, so it saw the selection with the table still open. Closing
        // here also skips the special keys of the same call.
        if (m_closeOnSelect != 0 && canClose) {
            CloseTable(true, true, true, true);
            return;
        }
    }
    if ((keys & MenuItemControl::MenuKeySpecialFunction) != 0 && m_specialCallback1 != nullptr)
        m_specialCallback1(static_cast<TableMenuItem*>(m_selected));
    if ((keys & MenuItemControl::MenuKeySpecialFunction2) != 0 && m_specialCallback2 != nullptr)
        m_specialCallback2(static_cast<TableMenuItem*>(m_selected));
}

void TablePopupMenu::ProcessMenu(Controller** controllers) {
    // Swallows input for as many calls as the counter holds: a delay of 3 ignores three.
    if (m_processDelay != 0) {
        --m_processDelay;
        return;
    }
    if (m_state == kClosing) return;
    const uint32_t keys = GetKeys(controllers);
    ProcessSelection(controllers, keys);
    // ProcessSelection may have just closed the table, and its keys must not go on to move
    // anything.
    if (m_state == kClosing) return;
    if (m_open == 0) {
        // With 6 columns and 4 shown, the first column runs from 0 to 2, as 2 + 4 is no longer
        // below 6.
        if ((keys & MenuItemControl::MenuKeyRight) != 0 && m_displayCols != 0 && m_firstCol + m_displayCols < m_numCols)
            ++m_firstCol;
        if ((keys & MenuItemControl::MenuKeyLeft) != 0 && m_firstCol > 0) --m_firstCol;
        if ((keys & MenuItemControl::MenuKeyUp) != 0 && m_displayRows != 0 && IsMoreScrollUp()) --m_firstRow;
        if ((keys & MenuItemControl::MenuKeyDown) != 0 && m_displayRows != 0 && IsMoreScrollDown()) ++m_firstRow;
        return;
    }
    Menu::ProcessMenu(controllers);
}

// ---- drawing ----

void TablePopupMenu::StandardDisplay(ViewPort*) {
    const bool haveFormats = !m_columnFormats.empty();
    // The first column's format sets the left edge; without formats the margin is 0.1, or nothing
    // when m_noMargin is set.
    const float originX = haveFormats ? m_columnFormats[0]->m_position.x : (m_noMargin != 0 ? 0.0f : 0.1f);
    float originY = m_noMargin != 0 ? m_rowHeight : m_rowHeight + 0.1f;
    if (m_originFromFirstCol != 0 && haveFormats) originY = m_columnFormats[0]->m_position.y;
    const size_t rowCount = m_rows.size();
    size_t rowLimit = m_displayRows != 0 ? size_t(m_firstRow) + m_displayRows : rowCount;
    // Clamped because a window near the end, or one larger than the table, would index past the
    // last row.
    if (rowLimit > rowCount) rowLimit = rowCount;
    size_t colLimit = m_displayCols != 0 ? size_t(m_firstCol) + m_displayCols : m_numCols;
    if (colLimit > m_numCols) colLimit = m_numCols;
    for (size_t r = m_firstRow; r < rowLimit; ++r) {
        // The top line shows row 0 whatever the scroll: with m_firstRow at 3 and 5 lines, rows 0,
        // 4, 5, 6 and 7 are drawn and row 3 is hidden.
        const size_t sourceRow = m_headerRow != 0 && r == m_firstRow ? 0 : r;
        const std::vector<TableMenuItem*>& row = m_rows[sourceRow];
        for (size_t c = m_firstCol; c < colLimit; ++c) {
            const size_t slot = c - m_firstCol;
            // Frozen columns hold their place the same way: with one frozen and m_firstCol at 2,
            // the slots show columns 0, 3 and 4.
            const size_t sourceCol = m_frozenCols != 0 && slot < m_frozenCols ? slot : c;
            if (sourceCol >= row.size() || row[sourceCol] == nullptr) continue;
            TableMenuItem* cell = row[sourceCol];
            // Formats, positions and widths go by the slot on screen, not by the source column, so
            // the layout stays put as the contents scroll.
            MenuString* format = slot < m_columnFormats.size() ? m_columnFormats[slot].get() : nullptr;
            if (MenuString* s = cell->CellString(); s != nullptr && format != nullptr) {
                // Saved because Format would replace the cell's own colour, such as one given by
                // SetRowColour.
                const RGBA32 colour = s->m_colour;
                s->Format(*format);
                s->m_colour = colour;
            }
            float x = originX + GetColX(uint8_t(slot));
            if (format != nullptr) {
                const float width = GetColWidth(uint8_t(slot));
                // The anchor follows the alignment: in a column 0.2 wide it lies at 0 for left,
                // 0.1 for centre and 0.2 for right.
                x += format->m_alignment == MenuString::kLeft     ? 0.0f
                     : format->m_alignment == MenuString::kCentre ? width * 0.5f
                                                                  : width;
            }
            cell->m_x = x;
            cell->m_y = originY + float(r - m_firstRow) * m_rowHeight;
            // Moves the content to the position just set, so it must come before Display adds that
            // content to the list.
            cell->Update();
            cell->Display(m_graphicList);
        }
    }
    if (m_cursorRefresh != 0) {
        // Done after the loop, when the visible cells have their new positions for the cursor to
        // fit.
        m_cursor.Update(m_selected, m_selected);
        m_cursorRefresh = 0;
    }
}
