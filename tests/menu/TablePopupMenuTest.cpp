// Table popups: the grid and what a frame draws of it (header row, scrolled
// rows, frozen columns, the display window), the columns' widths from the
// look, selection and its cursor refresh, the select callback; the scroll
// bar's thumb; the row table's selectable rows and page keys.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Controller.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"
#include "menu/TablePopupMenu.h"
#include "menu/TablePopupMenuWithScrollBar.h"
#include "menu/graphics/MenuAnim.h"
#include "tests/common/CompiledDocument.h"
#include "tests/menu/MenuPads.h"

namespace table_popup_menu_test {

// Holds copies of the text and place, so a test can keep one frame's cells while it draws the
// next; Frame resets the graphic list they came from.
struct Drawn {
    std::string text;
    float x, y;
};

// What one frame of the table lays out: each string cell, in order.
std::vector<Drawn> Frame(TablePopupMenu& table) {
    // Emptied first, so that the strings read back come from this one display call and not from an
    // earlier frame.
    table.m_graphicList.Reset();
    table.StandardDisplay(nullptr);
    std::vector<Drawn> out;
    for (const MenuGraphic* g : table.m_graphicList.GetMembers())
        if (g->Is(menu_graphic_id::kMenuString)) {
            // The id check before it makes this downcast valid; graphics of other kinds in the
            // list are skipped.
            const auto* s = static_cast<const MenuString*>(g);
            out.push_back({s->m_text.ToAscii(), s->m_position.x, s->m_position.y});
        }
    return out;
}

// Each call draws a new frame through Frame, so it also uses up a pending cursor refresh; it is
// not a plain read of the table.
std::vector<std::string> Texts(TablePopupMenu& table) {
    std::vector<std::string> out;
    for (const Drawn& d : Frame(table)) out.push_back(d.text);
    return out;
}

// Cell (r, c) holds "r.c".
void Fill(TablePopupMenu& table) {
    // The bounds come from the table itself, so the helper fits any shape: one row of eight
    // columns gets "0.0" to "0.7". A text names the cell it was put in, which lets a list of drawn
    // texts prove which cells were shown and in what order.
    for (int r = 0; r < table.GetNumRows(); ++r)
        for (int c = 0; c < table.GetNumCols(); ++c)
            table.AddString(uint16_t(r), uint8_t(c), (std::to_string(r) + "." + std::to_string(c)).c_str());
}

// Menus keep their streams, animations, root and current menu in statics that outlive a test, so
// the fixture clears streams, animations and root both before and after each one. Tests either
// call a table directly or open it over the root and drive it with key frames.
class TablePopupMenuTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
        Menu::mStaticAnimManager.KillAll();
        Menu::SetRootMenu(nullptr);
    }
    // Sends one frame with the key down, then idle frames with no key. The idle frames end the
    // press, so the same key can be pressed again, and let queued opens and closes run before the
    // caller checks the result.
    void Press(uint32_t key, int idle = 4) {
        Menu::Process(pads.Frame(key));
        for (int i = 0; i < idle; ++i) Menu::Process(pads.Frame(0));
    }
    // Opens the table over the root menu.
    void Open(TablePopupMenu& table) {
        // The parent and root are set before the open is posted. The open is queued, so three
        // frames without a key follow (one plus two idle) before the table is expected to be
        // current.
        table.SetParent(&root);
        Menu::SetRootMenu(&root);
        root.PostOpen(&table, false, false);
        Press(0, 2);
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
        ASSERT_EQ(Menu::CurrentMenu[0], &table);
    }
    test::MenuPads pads;
    MenuControl control;
    // Declared after control because it takes its address, and members are built in the order of
    // declaration.
    Menu root{TextID{1}, &control, TrueFunc, nullptr};
};

TEST_F(TablePopupMenuTest, AHeaderStaysOnTopWhileTheRowsBelowScroll) {
    // With a header, three display rows leave two for the data rows 1 to 4. The first of the two
    // can be row 1, 2 or 3, so just two steps down succeed and the third is refused.
    TablePopupMenu table(TextID{1}, &control, TrueFunc, true, 5, 1);
    Fill(table);
    table.SetNumDisplayRows(3);
    EXPECT_EQ(Texts(table), (std::vector<std::string>{"0.0", "1.0", "2.0"}));
    EXPECT_TRUE(table.ScrollDown());
    const std::vector<Drawn> drawn = Frame(table);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].text, "0.0");
    EXPECT_EQ(drawn[1].text, "2.0");
    EXPECT_EQ(drawn[2].text, "3.0");
    // Row 2 stands directly under the header: a cell's height on the screen follows its place in
    // the window, not its row number.
    EXPECT_FLOAT_EQ(drawn[1].y - drawn[0].y, table.m_rowHeight);
    EXPECT_TRUE(table.ScrollDown());
    EXPECT_FALSE(table.ScrollDown()) << "rows 3 and 4 are the last";
    EXPECT_TRUE(table.ScrollUp());
    EXPECT_TRUE(table.ScrollUp());
    EXPECT_FALSE(table.ScrollUp());
    EXPECT_EQ(Texts(table), (std::vector<std::string>{"0.0", "1.0", "2.0"}));
}

TEST_F(TablePopupMenuTest, FrozenColumnsStayLeftOfTheScrolledOnes) {
    TablePopupMenu table(TextID{1}, &control, TrueFunc, false, 1, 8);
    Fill(table);
    table.m_frozenCols = 2;
    table.SetNumDisplayCols(4);
    // Counted in columns past the frozen ones: of the four shown, two are frozen, and the other
    // two start at 2 + 3 = 5, which gives columns 5 and 6.
    table.m_firstCol = 3;
    EXPECT_EQ(Texts(table), (std::vector<std::string>{"0.0", "0.1", "0.5", "0.6"}));
    // A new window width starts from the left again.
    table.SetNumDisplayCols(4);
    EXPECT_EQ(table.GetFirstCol(), 0);
}

TEST_F(TablePopupMenuTest, FewerRowsThanShownDrawOnlyTheRows) {
    TablePopupMenu table(TextID{1}, &control, TrueFunc, false, 2, 2);
    Fill(table);
    // The window is larger than the table, so drawing has to stop at the table's own two rows, and
    // there is nothing left to scroll to.
    table.SetNumDisplayRows(5);
    EXPECT_EQ(Texts(table), (std::vector<std::string>{"0.0", "0.1", "1.0", "1.1"}));
    EXPECT_FALSE(table.IsMoreScrollDown());
}

TEST_F(TablePopupMenuTest, SetupTakesTheRowHeightFromTheLineSpacing) {
    TablePopupMenu table(TextID{1}, &control, TrueFunc, false, 2, 1);
    // Set before Setup, this height is lost, since Setup replaces it with the line spacing. A
    // table that wants its own height has to set it after Setup, as the second call does.
    table.SetRowHeight(0.2f);
    table.Setup();
    EXPECT_FLOAT_EQ(table.m_rowHeight, table.m_lineSpacing);
    table.SetRowHeight(0.2f);
    Fill(table);
    const std::vector<Drawn> drawn = Frame(table);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_FLOAT_EQ(drawn[1].y - drawn[0].y, 0.2f);
}

TEST_F(TablePopupMenuTest, ColumnWidthsComeFromTheColumnPositions) {
    // The elements are the column part of a look; the widths are those expected for a table of
    // three columns.
    struct Case {
        const char* elements;
        float widths[3];
    };
    // A column's width is the next position's x less its own, and 0.2 when either is absent;
    // position 4 serves as the right edge of three columns. In the last case 0.35 - 0.1 = 0.25 and
    // 0.5 - 0.35 = 0.15, while the third column has no edge to measure to.
    const Case cases[] = {
        // Only 1 and 3: the first two fall back to 0.2, the last too.
        {"<COLUMNPOS1><POSITION>0.1,0.2</POSITION></COLUMNPOS1>"
         "<COLUMNPOS3><POSITION>0.6,0.2</POSITION></COLUMNPOS3>",
         {0.2f, 0.2f, 0.2f}},
        // ... and with the right edge the last is measured to it.
        {"<COLUMNPOS1><POSITION>0.1,0.2</POSITION></COLUMNPOS1>"
         "<COLUMNPOS3><POSITION>0.6,0.2</POSITION></COLUMNPOS3>"
         "<COLUMNPOS4><POSITION>0.9,0.2</POSITION></COLUMNPOS4>",
         {0.2f, 0.2f, 0.3f}},
        // A right edge without the last column's own position: the fallback,
        // never the edge less the absent position's 10.
        {"<COLUMNPOS1><POSITION>0.1,0.2</POSITION></COLUMNPOS1>"
         "<COLUMNPOS2><POSITION>0.3,0.2</POSITION></COLUMNPOS2>"
         "<COLUMNPOS4><POSITION>0.9,0.2</POSITION></COLUMNPOS4>",
         {0.2f, 0.2f, 0.2f}},
        {"<COLUMNPOS1><POSITION>0.1,0.2</POSITION></COLUMNPOS1>"
         "<COLUMNPOS2><POSITION>0.35,0.2</POSITION></COLUMNPOS2>"
         "<COLUMNPOS3><POSITION>0.5,0.2</POSITION></COLUMNPOS3>",
         {0.25f, 0.15f, 0.2f}},
    };
    for (const Case& c : cases) {
        test::Document doc(std::string("<DEFAULTVALUES>") + c.elements + "</DEFAULTVALUES>");
        // A new table for each case, so no position read from an earlier look can stand in for an
        // absent one.
        TablePopupMenu table(TextID{1}, &control, TrueFunc, false, 1, 3);
        table.ReadDefaultValues(doc.Root());
        ASSERT_EQ(table.ColumnFormatCount(), 3u);
        // A column's x is the sum of the widths before it and starts from 0, not from the first
        // position's 0.1. In the last case the columns lie at 0, 0.25 and 0.4.
        float x = 0.0f;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(table.GetColWidth(uint8_t(i)), c.widths[i], 1e-6) << c.elements << " column " << i;
            EXPECT_NEAR(table.GetColX(uint8_t(i)), x, 1e-6);
            x += c.widths[i];
        }
    }
}

TEST_F(TablePopupMenuTest, ReplacingTheSelectedCellRefreshesTheCursorOnce) {
    TablePopupMenu table(TextID{1}, &control, TrueFunc, false, 2, 2);
    Fill(table);
    table.SetSelected(1, 1);
    // Drawing clears a refresh that the selection may have left pending, so the checks below start
    // from 0.
    Frame(table);
    EXPECT_EQ(table.m_cursorRefresh, 0);
    table.AddString(0, 0, "other cell");
    EXPECT_EQ(table.m_cursorRefresh, 0);
    table.AddString(1, 1, "new text");
    EXPECT_EQ(table.m_cursorRefresh, 1);
    Frame(table);
    EXPECT_EQ(table.m_cursorRefresh, 0);
}

TEST_F(TablePopupMenuTest, RowsAndItemCellsComeAndGoWithTheItemList) {
    TablePopupMenu table(TextID{1}, &control, TrueFunc, false, 2, 2);
    Fill(table);
    EXPECT_EQ(table.ItemCount(), 4);
    auto* item = new DumbItem(TextID{2}, &control, TrueFunc, 0);
    // The item is added to the cell's own entry instead of replacing it: four cells and the item
    // make five. The pointer is handed over here and the test uses it no further.
    table.AddTableItem(0, 1, item);
    EXPECT_EQ(table.ItemCount(), 5);
    // The old row 1 moves down to row 2 with its text. The new row brings two cells, so the list
    // holds seven; deleting row 0 then takes its two cells and the item, which leaves four.
    table.InsertRow(1);
    EXPECT_EQ(table.GetNumRows(), 3);
    EXPECT_EQ(table.GetTableMenuItem(2, 0)->CellString()->m_text.ToAscii(), "1.0");
    // The row with the item cell goes with the item itself.
    table.DeleteRow(0);
    EXPECT_EQ(table.GetNumRows(), 2);
    EXPECT_EQ(table.ItemCount(), 4);
    table.DeleteAllItems();
    EXPECT_EQ(table.GetNumRows(), 0);
    EXPECT_EQ(table.ItemCount(), 0);
    // Emptying the table drops the column structures as well as the rows, and SetupColStructs
    // makes them again.
    EXPECT_FALSE(table.HasColStructs());
    table.SetupColStructs();
    EXPECT_TRUE(table.HasColStructs());
}

TEST_F(TablePopupMenuTest, SelectCallsBackAndClosesOnlyWhenAsked) {
    // Static, so the lambda can write to it without a capture. It is reset on the next line
    // because a static keeps its value if the test runs again in the same process.
    static TableMenuItem* chosen = nullptr;
    chosen = nullptr;
    TablePopupMenu table(TextID{1}, &control, TrueFunc, true, 3, 2);
    Fill(table);
    table.AddSelectCallback([](TableMenuItem* cell) { chosen = cell; });
    // With 0 the callback runs and the table stays open and current; with 1 the same key also
    // closes it and the root becomes current again.
    table.m_closeOnSelect = 0;
    Open(table);
    EXPECT_EQ(table.GetSelected(), table.GetTableMenuItem(1, 0)) << "the first cell under the header";
    Press(MenuItemControl::MenuKeySelect);
    EXPECT_EQ(chosen, table.GetTableMenuItem(1, 0));
    EXPECT_EQ(Menu::CurrentMenu[0], &table);
    EXPECT_EQ(table.m_open, 1);
    table.m_closeOnSelect = 1;
    Press(MenuItemControl::MenuKeySelect);
    EXPECT_EQ(Menu::CurrentMenu[0], &root);
    EXPECT_EQ(table.m_open, 0);
}

// ---- scroll bars ----

TEST_F(TablePopupMenuTest, TheThumbOfOneRowMoreThanShownTakesTwoLargeSteps) {
    const float spacing = 0.05f;
    // The arguments are the rows in the list, the rows shown and the line spacing. Here 6 - 5 is a
    // single step, yet the layout gives two.
    const auto one = TablePopupMenuWithScrollBar::LayOutThumb(6, 5, spacing);
    EXPECT_EQ(one.thumbSize, 1);
    EXPECT_EQ(one.stepCount, 2);
    EXPECT_FLOAT_EQ(one.stepHeight, spacing * 5 * 4.0f / 3.0f);
    // Long lists: the thumb's size in floating point (v / n is 0 in whole
    // numbers), never 0, so the step height is finite.
    const auto many = TablePopupMenuWithScrollBar::LayOutThumb(40, 5, spacing);
    EXPECT_EQ(many.stepCount, 35);
    EXPECT_EQ(many.thumbSize, 4);  // 5 / 40 x 35 = 4.375
    EXPECT_FLOAT_EQ(many.stepHeight, spacing * 5 / 4);
    // Every row shown, and display rows 0 of a header table (v = -1).
    for (int v : {5, 0, -1}) {
        // All three inputs must give the same layout, a thumb of 5 and 4 steps. The finite check
        // catches a division by a row count of 0.
        const auto all = TablePopupMenuWithScrollBar::LayOutThumb(5, v, spacing);
        EXPECT_EQ(all.thumbSize, 5) << v;
        EXPECT_EQ(all.stepCount, 4) << v;
        EXPECT_TRUE(std::isfinite(all.thumbLength)) << v;
    }
}

TEST_F(TablePopupMenuTest, GreyedOutWinsOverHighlightedAndClosingGreys) {
    TablePopupMenuWithScrollBar table(TextID{1}, &control, TrueFunc, false, 10, 1);
    table.SetNumDisplayRows(4);
    // The two colours differ in red, so the checks below can tell by that one channel which was
    // applied.
    table.m_colour1 = RGBA32{1, 1, 1, 128};
    table.m_colour2 = RGBA32{2, 2, 2, 128};
    // The checks read m_scrollBar directly, so the bar is made before any of them.
    table.RecreateScrollBar();
    table.SetIsScrollBarHighlighted(true);
    table.SetScrollBarGreyedOut(true);
    EXPECT_EQ(table.m_scrollBar->m_colour.r, 2);
    table.SetScrollBarGreyedOut(false);
    // The highlight was still set beneath the grey, so lifting the grey brings out the highlight
    // colour and not the normal one.
    EXPECT_EQ(table.m_scrollBar->m_colour.r, MenuGraphic::m_StandardColours[2].r);
    table.SetIsScrollBarHighlighted(false);
    table.UpdateScrollBar();
    EXPECT_EQ(table.m_scrollBar->m_colour.r, 1);
    Open(table);
    EXPECT_EQ(table.m_greyedOut, 0);
    Press(MenuItemControl::MenuKeyBack);
    EXPECT_EQ(Menu::CurrentMenu[0], &root);
    EXPECT_EQ(table.m_greyedOut, 1);
}

// Rows whose first cell says "-" cannot be chosen.
bool RowChoosable(MenuItem* item) {
    if (!IsKindOf(item, TableMenuItem::m_Info)) return true;
    MenuString* s = static_cast<TableMenuItem*>(item)->CellString();
    return s == nullptr || s->m_text.ToAscii() != "-";
}

TEST_F(TablePopupMenuTest, TheRowTableSkipsRowsThatCannotBeChosen) {
    SimpleTablePopupMenuWithScrollBar table(TextID{1}, &control, RowChoosable, true, 8, 1);
    Fill(table);
    table.AddString(2, 0, "-");
    table.AddString(3, 0, "-");
    table.SetNumDisplayRows(4);
    Open(table);
    EXPECT_EQ(table.SelectedRow(), 1);
    Press(MenuItemControl::MenuKeyUp);
    EXPECT_EQ(table.SelectedRow(), 1) << "the first data row is the top";
    // Rows 2 and 3 are refused, so one press goes from row 1 to row 4.
    Press(MenuItemControl::MenuKeyDown);
    EXPECT_EQ(table.SelectedRow(), 4);
    EXPECT_EQ(table.GetSelected(), table.GetTableMenuItem(4, 0));
    // Rows 1 to 3 show under the header at first; row 4 scrolls the view.
    EXPECT_EQ(table.m_firstRow, 1);
    Press(MenuItemControl::MenuKeyDown);
    Press(MenuItemControl::MenuKeyDown);
    Press(MenuItemControl::MenuKeyDown);
    EXPECT_EQ(table.SelectedRow(), 7);
    Press(MenuItemControl::MenuKeyDown);
    EXPECT_EQ(table.SelectedRow(), 7) << "the last row";
    // Three data rows fit under the header, so with the last row at the bottom the view holds rows
    // 5 to 7, and four rows are scrolled past.
    EXPECT_EQ(table.m_firstRow, 4);
    // Four presses cover six rows: 7 to 6, 5, 4, and then over the refused 3 and 2 to row 1, which
    // scrolls the view back to the top.
    for (int up = 0; up < 4; ++up) Press(MenuItemControl::MenuKeyUp);
    EXPECT_EQ(table.SelectedRow(), 1);
    EXPECT_EQ(table.m_firstRow, 0);
}

TEST_F(TablePopupMenuTest, PageUpFromTheSecondDataRowShowsTheTop) {
    SimpleTablePopupMenuWithScrollBar table(TextID{1}, &control, TrueFunc, true, 12, 1);
    Fill(table);
    table.SetNumDisplayRows(5);
    Open(table);
    // A page is the four data rows under the header: 1 + 4 = 5, then 5 + 4 = 9. Row 5 at the
    // bottom of the view puts rows 2 to 5 on screen, hence first row 1.
    Press(MenuItemControl::MenuKeyPageSearchDown);
    EXPECT_EQ(table.SelectedRow(), 5);
    EXPECT_EQ(table.m_firstRow, 1);
    Press(MenuItemControl::MenuKeyPageSearchDown);
    EXPECT_EQ(table.SelectedRow(), 9);
    // Puts the selection on row 2 with row 1 hidden above the view. A whole page up would pass the
    // top, so the move has to stop at row 1 and bring it back into view.
    table.m_selectedRow = 2;
    table.m_firstRow = 1;
    Press(MenuItemControl::MenuKeyPageSearchUp);
    EXPECT_EQ(table.SelectedRow(), 1);
    EXPECT_EQ(table.m_firstRow, 0);
    EXPECT_EQ(Texts(table)[1], "1.0");
}

TEST_F(TablePopupMenuTest, ARowTableWithNothingToChooseCancelsItself) {
    SimpleTablePopupMenuWithScrollBar table(TextID{1}, &control, RowChoosable, false, 3, 1);
    for (int r = 0; r < 3; ++r) table.AddString(uint16_t(r), 0, "-");
    // Opened by hand because Open asserts that the table becomes current, and this one closes
    // itself before the seven frames are over.
    table.SetParent(&root);
    Menu::SetRootMenu(&root);
    root.PostOpen(&table, false, false);
    Press(0, 6);
    EXPECT_EQ(Menu::CurrentMenu[0], &root);
    EXPECT_EQ(table.m_state, Menu::kClosed);
}

// ---- sortable rows ----

TEST_F(TablePopupMenuTest, SortableRowsRotateTheirGraphics) {
    SortableTablePopupMenu table(TextID{1}, &control, TrueFunc, false, 3, 2);
    Fill(table);
    // Each row's graphics move up one row: row 0's drop out and the last row is left empty. Frame
    // lists strings only, so the empty row adds nothing to the texts.
    table.ScrollUp();
    EXPECT_EQ(Texts(table), (std::vector<std::string>{"1.0", "1.1", "2.0", "2.1"}));
    EXPECT_FALSE(table.GetTableMenuItem(2, 0)->HasContent());
    table.AddString(2, 0, "3.0");
    // Moving down pushes the new "3.0" off the end and empties row 0. The texts read the same as
    // before, but now they stand in rows 1 and 2.
    table.ScrollDown();
    EXPECT_EQ(Texts(table), (std::vector<std::string>{"1.0", "1.1", "2.0", "2.1"}));
    EXPECT_FALSE(table.GetTableMenuItem(0, 0)->HasContent());
}

}  // namespace table_popup_menu_test
