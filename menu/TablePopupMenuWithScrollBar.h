#pragma once
// Tables that scroll: `TablePopupMenuWithScrollBar`, a table with a
// vertical scroll bar whose thumb follows the first shown row;
// `SimpleTablePopupMenuWithScrollBar`, a scroll-bar table whose cursor is a
// whole row (up and down skip rows whose first cell fails the menu's
// predicate, the page keys jump a page); `SortableTablePopupMenu`, a table
// whose row contents rotate up or down by one row, with `SortStats`, which
// orders player ids by a statistic, and `StatString`, a statistic's text.
#include <cstdint>

#include "menu/ScrollBar.h"
#include "menu/TablePopupMenu.h"

class StatsDatabase;

class TablePopupMenuWithScrollBar : public TablePopupMenu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::TablePopupMenuWithScrollBar;

    TablePopupMenuWithScrollBar(TextID title, MenuItemControl* control, Predicate predicate, bool headerRow,
                                unsigned short rows, unsigned char columns);
    TablePopupMenuWithScrollBar(TextID title, MenuItemControl* control, Predicate predicate, bool headerRow,
                                unsigned char columns);
    ~TablePopupMenuWithScrollBar() override;

    void DisplayMenu() override;
    void ProcessMenu(Controller** controllers) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(XmlNode* node) override;
    void Open() override;
    void Close() override;

    void UpdateScrollBar();
    void SetScrollBarGreyedOut(bool greyed);
    void SetIsScrollBarHighlighted(bool highlighted) { m_highlighted = highlighted ? 1 : 0; }
    void RecreateScrollBar() { CreateScrollBar(); }

    // What the scroll bar was made with: the steps, the thumb's size in
    // steps and the height of one.
    struct ThumbLayout {
        int32_t stepCount;
        int32_t thumbSize;
        float stepHeight;
        float thumbLength;  // step height x thumb size - 0.014
    };
    // n rows (data rows) of which v are shown, rows `spacing` apart. v of 0
    // or below (every row shown) counts as v >= n.
    static ThumbLayout LayOutThumb(int32_t n, int32_t v, float spacing);

    ScrollBar* m_scrollBar = nullptr;
    NDCPoint m_scrollBarPosition{0.0f, 0.0f, 0.5f, 1.0f};
    float m_scrollBarWidth = ScrollBar::m_defaultVerticalWidth;
    RGBA32 m_colour1{230, 230, 230, 128};
    RGBA32 m_colour2{100, 100, 100, 128};
    int32_t m_greyedOut = 1;
    int32_t m_highlighted = 0;
    ThumbLayout m_thumb{0, 0, 0.0f, 0.0f};

protected:
    void CreateScrollBar();
    void DeleteScrollBar();
};

class SimpleTablePopupMenuWithScrollBar : public TablePopupMenuWithScrollBar {
public:
    static constexpr const MenuInfo& m_Info = menu_records::SimpleTablePopupMenuWithScrollBar;

    SimpleTablePopupMenuWithScrollBar(TextID title, MenuItemControl* control, Predicate predicate, bool headerRow,
                                      unsigned short rows, unsigned char columns);
    SimpleTablePopupMenuWithScrollBar(TextID title, MenuItemControl* control, Predicate predicate, bool headerRow,
                                      unsigned char columns);

    void ProcessMenu(Controller** controllers) override;
    void TriggerOpenTransition(bool forward) override { PopupMenu::TriggerOpenTransition(forward); }
    void Open() override;
    void ReOpen() override;

    void Init();
    void RefreshSelectedRow(bool refreshCursor);
    // Up and down; false (with sound 3) when the row stays.
    bool PreviousRow();
    bool NextRow();
    void PageUp();
    void PageDown();
    bool IsRowSelectable(int row);
    int LastSelectableRow() const;
    uint16_t SelectedRow() const { return m_selectedRow; }

    uint16_t m_selectedRow = 0;
    int32_t m_firstDataRow = 0;
    int32_t m_rowLimit = 0;
    int32_t m_forwardOtherKeys = 0;
    int32_t m_pageKeys = 1;

private:
    void Cancel();
    void SelectRowCell();
};

class SortableTablePopupMenu : public TablePopupMenu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::SortableTablePopupMenu;

    SortableTablePopupMenu(TextID title, MenuItemControl* control, Predicate predicate, bool headerRow,
                           unsigned short rows, unsigned char columns);

    void StandardDisplay(ViewPort* viewPort) override { TablePopupMenu::StandardDisplay(viewPort); }
    // Graphic contents move one row: up drops row 0's and empties the last
    // row, down drops the last row's and empties row 0. Item contents stay.
    void ScrollUp();
    void ScrollDown();

    // The player statistics a sortable table orders by
    // (`PlayerListMenu::PStats`).
    enum PStats : int {
        kStatNone = -1,
        kStatKeepOrder = 0,
        kStatValue = 1,
        kStatRating = 2,
        kStatPosition = 3,
        kStatFlag = 4,
        kStatAge = 5,
        kStatAbility = 6,
        kStatTransferStatus = 32,
    };
    static constexpr int kNoAbility = 26;

    // Orders player ids: true when a sorts before b. Equal values (and key
    // -1) go by the surname index, smaller first.
    struct SortStats {
        SortStats(StatsDatabase* database, int key) : m_database(database), m_key(key) {}
        SortStats(StatsDatabase* database, int key, bool descending)
            : m_database(database), m_key(key), m_descending(descending) {}
        // By one ability (key 6).
        static SortStats ByAbility(StatsDatabase* database, int ability, bool descending) {
            SortStats s(database, kStatAbility, descending);
            s.m_ability = ability;
            return s;
        }
        bool operator()(const short& a, const short& b) const;

        StatsDatabase* m_database;
        int m_key;
        int m_ability = kNoAbility;
        bool m_descending = false;
    };

    class StatString : public MenuString {
    public:
        explicit StatString(const UnicodeString& text) : MenuString(text) {}
    };

    // Left to the owner.
    int32_t m_ownerValue = 0;
    uint16_t m_ownerShort1 = 0;
    uint16_t m_ownerShort2 = 0;
};
