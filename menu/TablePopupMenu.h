#pragma once
// Tables: a popup laid out as a grid of rows and columns. Every cell is a
// `TableMenuItem`, an item of the popup (so the menu's cursor moves over
// the cells) holding a graphic (usually a string) or another menu item. The
// table keeps one text format per column from its look ("%sCOLUMNPOS%i"
// with its key prefix), the column widths and x starts, a header row that
// stays at the top, a window of rows and columns that scrolls, frozen
// leading columns, colours by cell, row, column and table, and three owner
// callbacks on Select and the two special-function keys.
#include <cstdint>

#include <memory>
#include <vector>

#include "menu/PopupMenu.h"

class MenuGraphic;

// One cell.
class TableMenuItem : public MenuItem {
public:
    static constexpr const MenuInfo& m_Info = menu_records::TableMenuItem;
    static constexpr TextID kCellTitle = 363;
    enum ContentKind : int32_t { kGraphic = 0, kItem = 1 };

    explicit TableMenuItem(MenuItemControl* control);
    ~TableMenuItem() override;

    // Left or right: a graphic cell refuses (sound 3), an item cell hands the
    // pads to its item.
    void Execute(Controller** controllers) override;
    void Display(MenuGraphicList& list) override;
    float LeftWidth() override;
    float RightWidth() override;
    float FullWidth() override;
    // Places the content at the cell's place (m_x, m_y) and offsets.
    void Update() override;
    bool HasValueString() override { return true; }
    virtual void CellHook() {}

    // The old content goes; the cell owns the new one.
    void SetMenuGraphic(MenuGraphic* graphic);
    void SetMenuGraphic(MenuItem* item);
    // The content without deleting it; the caller owns it.
    MenuGraphic* TakeGraphic();
    void DeleteContent();
    void SetXYOffset(float x, float y) { m_xOffset = x, m_yOffset = y; }
    // The colour of string content, or of item content's title.
    void SetItemColour(RGBA32 colour);
    // The string the cell shows: string content, or item content's title;
    // null for other content.
    MenuString* CellString();

    MenuGraphic* Graphic() const { return m_kind == kGraphic ? m_graphic : nullptr; }
    MenuItem* Item() const { return m_kind == kItem ? m_item : nullptr; }
    bool HasContent() const { return m_graphic != nullptr || m_item != nullptr; }

    MenuGraphic* m_graphic = nullptr;
    MenuItem* m_item = nullptr;
    int32_t m_kind = kGraphic;
    float m_yOffset = 0.0f;
    float m_xOffset = 0.0f;
};

class TablePopupMenu : public PopupMenu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::TablePopupMenu;
    using CellCallback = void (*)(TableMenuItem*);
    static constexpr float kDefaultColumnWidth = 0.25f;
    // The width of a column whose look gives none.
    static constexpr float kFallbackColumnWidth = 0.2f;
    // An x of 10 marks a column position the look does not give.
    static constexpr float kAbsent = 10.0f;

    TablePopupMenu(TextID title, MenuItemControl* control, Predicate predicate, bool headerRow);
    TablePopupMenu(TextID title, MenuItemControl* control, Predicate predicate, bool headerRow, unsigned char columns);
    TablePopupMenu(TextID title, MenuItemControl* control, Predicate predicate, bool headerRow, unsigned short rows,
                   unsigned char columns);
    TablePopupMenu(const UnicodeString& title, MenuItemControl* control, Predicate predicate, bool headerRow,
                   unsigned short rows, unsigned char columns);
    ~TablePopupMenu() override;

    void ProcessMenu(Controller** controllers) override;
    void Setup() override;
    void Exit() override;
    void ReadXml(const char* document) override;
    void ReadDefaultValues(XmlNode* node) override;
    void TriggerCloseTransition(bool forward) override;
    void Open() override;
    void SetSelected(MenuItem* item) override;
    void StandardDisplay(ViewPort* viewPort) override;
    virtual bool IsMoreScrollDown();
    virtual bool IsMoreScrollUp();

    // ---- the grid ----
    void initTable(unsigned short rows, unsigned char columns);
    void AddRow();
    void InsertRow(unsigned short row);
    void DeleteRow(unsigned short row);
    void DeleteAllRows();
    // Every cell and row, and both column arrays.
    void DeleteAllItems();
    // The cells' contents go; rows and cells stay.
    void ClearAllItems();
    TableMenuItem* GetTableMenuItem(unsigned short row, unsigned char column);
    int16_t GetNumRows() const { return int16_t(m_rows.size()); }
    // Kept: the count is read as a signed 8-bit value.
    int8_t GetNumCols() const { return int8_t(m_numCols); }
    uint8_t GetFirstCol() const { return m_firstCol; }

    // ---- filling ----
    TableMenuItem* AddGraphic(unsigned short row, unsigned char column, MenuGraphic* graphic);
    TableMenuItem* AddString(unsigned short row, unsigned char column, const UnicodeString& text);
    TableMenuItem* AddString(unsigned short row, unsigned char column, TextID text);
    TableMenuItem* AddString(unsigned short row, unsigned char column, const char* text);
    TableMenuItem* AddVerticalString(unsigned short row, unsigned char column, TextID text);
    // The column-only forms act on the last row.
    TableMenuItem* AddString(unsigned char column, const UnicodeString& text);
    TableMenuItem* AddString(unsigned char column, TextID text);
    TableMenuItem* AddString(unsigned char column, const char* text);
    TableMenuItem* AddGraphic(unsigned char column, MenuGraphic* graphic);
    TableMenuItem* AddVerticalString(unsigned char column, TextID text);
    TableMenuItem* AddTableItem(unsigned short row, unsigned char column, MenuItem* item);

    // ---- columns and colours ----
    void SetupColStructs();
    void SetColWidth(unsigned char column, float width);
    void SetColWidth(float width);
    float GetColWidth(unsigned char column) const { return column < m_colWidths.size() ? m_colWidths[column] : 0.0f; }
    float GetColX(unsigned char column) const { return column < m_colX.size() ? m_colX[column] : 0.0f; }
    bool HasColStructs() const { return !m_colWidths.empty(); }
    void SetNumDisplayRows(unsigned short rows);
    void SetNumDisplayCols(unsigned char columns);
    void SetRowHeight(float height) { m_rowHeight = height; }
    void SetColour(unsigned short row, unsigned char column, RGBA32 colour);
    void SetRowColour(unsigned short row, RGBA32 colour);
    void SetColColour(unsigned char column, RGBA32 colour);
    void SetTableColour(RGBA32 colour);
    void FormatItems();
    void FormatString(MenuString* string, unsigned int unused, MenuString& format);
    size_t ColumnFormatCount() const { return m_columnFormats.size(); }
    MenuString* ColumnFormat(size_t column) { return column < m_columnFormats.size() ? m_columnFormats[column].get() : nullptr; }

    // ---- callbacks, selection, scrolling ----
    void AddSelectCallback(CellCallback callback) { m_selectCallback = callback; }
    void AddSpecialFunctionCallback(CellCallback callback) { m_specialCallback1 = callback; }
    void AddSpecialFunction2Callback(CellCallback callback) { m_specialCallback2 = callback; }
    void SetSelected(unsigned short row, unsigned char column);
    bool ScrollUp();
    bool ScrollDown();
    void ReinitCursor();
    void ProcessSelection(Controller** controllers, uint32_t keys);
    void SetKeyPrefix(const char* prefix);

    // ---- the table's state (the flags word as fields) ----
    std::vector<std::vector<TableMenuItem*>> m_rows;
    std::vector<std::unique_ptr<MenuString>> m_columnFormats;
    uint8_t m_open = 0;
    uint8_t m_headerRow = 0;
    uint8_t m_firstCol = 0;
    uint8_t m_readSymbols = 0;
    uint8_t m_cursorMode = 1;
    uint8_t m_cursorRefresh = 0;
    uint8_t m_frozenCols = 0;
    uint8_t m_noMargin = 0;
    uint8_t m_originFromFirstCol = 0;
    uint16_t m_numCols = 0;
    uint16_t m_displayCols = 0;
    uint16_t m_firstRow = 0;
    uint16_t m_displayRows = 0;
    std::vector<float> m_colWidths;
    std::vector<float> m_colX;
    float m_rowHeight;
    float m_defaultColWidth = kDefaultColumnWidth;
    CellCallback m_selectCallback = nullptr;
    CellCallback m_specialCallback1 = nullptr;
    CellCallback m_specialCallback2 = nullptr;
    char m_keyPrefix[32] = {};
    int32_t m_closeOnSelect = 1;
    int32_t m_closeParentToo = 0;
    int32_t m_useMenuItemFormat = 1;
    // Kept for the owners' subclasses; nothing here reads them.
    NDCPoint m_ownerPoint{0.0f, 0.0f, 0.5f, 1.0f};
    UnicodeString m_ownerText;
    int32_t m_ownerWord = 0;

protected:
    std::vector<TableMenuItem*> NewRow();
    void ComputeColX();
    void FormatCell(TableMenuItem* cell, unsigned char column);
    // Back's and a closing select's common close. `removeAnims` false keeps
    // the shared anims: a table that cancels itself while it opens runs
    // inside one of them.
    void CloseTable(bool closeTransition, bool transitionForward, bool withSound, bool callbackFirst,
                    bool removeAnims = true);

private:
    void ResetTable(bool headerRow);
};
