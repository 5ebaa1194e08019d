/*
 * Checks the menu system's list editing, cursor movement, scrolling window, submenu stack, idle
 * timer, legend and XML-read layout. Most tests build a Fixture, a stack-allocated Menu filled
 * with heap-allocated named lines, drive it by direct calls or by pad frames, and read the result
 * back as strings of line names. Much of what they exercise is static state on Menu: the current
 * menu and stack, the shared anim manager and the pending menu state. That state outlives a test
 * body, so MenuTest resets it before and after a test, and bodies that point it at local menus
 * mostly detach it themselves. The MenuLooks tests feed compiled XML chunks through the loaders
 * and free those documents afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/ApplicationSettings.h"
#include "app/ProgramManager.h"
#include "core/Controller.h"
#include "core/MemPool.h"
#include "menu/ChunkLoaders.h"
#include "menu/Menu.h"
#include "menu/MenuItem.h"
#include "menu/MenuItemControl.h"
#include "menu/TextItem.h"
#include "menu/graphics/MenuGraphicLegend.h"
#include "menu/graphics/MenuObjectManager.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/SampleDisc.h"
#include "tools/xmlc/XmlCompiler.h"
#include "tests/menu/MenuPads.h"

namespace menu_test {

using Pads = test::MenuPads;

class Line : public MenuItem {
public:
    // MenuBase is named here although it is not a direct base: it is a virtual base, so the most
    // derived class has to construct it.
    explicit Line(std::string name, Predicate predicate = TrueFunc)
        : MenuBase(&m_Info), MenuItem(TextID{0}, nullptr, predicate), name(std::move(name)) {}
    void Execute(Controller**) override { ++executed; }
    std::string name;
    int executed = 0;
};

// A menu of lines named "0", "1", ... (unavailable where `available` says
// so) with the given flags.
struct Fixture {
    // Declared before menu because members are built in declaration order and menu is given this
    // address.
    MenuControl control;
    Menu menu{TextID{0}, &control, TrueFunc, nullptr};
    std::vector<Line*> lines;
    // When `available` is not empty it needs at least `count` entries, since it is indexed without
    // a check. A count of 0 is allowed and leaves the selection call below with a null item.
    Fixture(int count, uint8_t flags, const std::vector<bool>& available = {}) {
        menu.m_menuFlags = flags;
        for (int i = 0; i < count; ++i) {
            const bool on = available.empty() || available[size_t(i)];
            // `lines` keeps plain pointers for the tests to compare against; the fixture itself
            // frees nothing, so an entry must not be used once its item has been deleted.
            lines.push_back(new Line(std::to_string(i), on ? TrueFunc : FalseFunc));
            menu.AddItem(lines.back());
        }
        menu.SetSelected(menu.FirstItem());
    }
    // The cast is unchecked, so call this only while the selection is a Line or null; a submenu, a
    // spacer or a TextItem must not be selected. "-" stands for no selection.
    std::string Selected() const {
        return menu.m_selected != nullptr ? static_cast<Line*>(menu.m_selected)->name : "-";
    }
    // Names are joined without a separator, which stays readable because the tests use
    // one-character names: "0a12" is four items. The list must hold nothing but Line objects.
    std::string Order() const {
        std::string out;
        for (MenuItem* it = menu.FirstItem(); it != nullptr; it = it->m_next) out += static_cast<Line*>(it)->name;
        return out;
    }
    static std::string Name(MenuItem* item) { return item != nullptr ? static_cast<Line*>(item)->name : "-"; }
};

// The shared anims hold the sounds the cursor asked for; each test starts
// and ends with the menu system empty.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Front-end menus opening load their section's background.
        test::SampleDisc::Mount();
        // Runs before the test as well as after it, so a test does not depend on what ran earlier
        // in the process.
        Reset();
    }
    void TearDown() override { Reset(); }
    // Clears the static menu state a test can leave behind. It does not touch ms_mainMenu or
    // ms_competitionsMenu, so a test that sets one of those has to null it itself.
    static void Reset() {
        for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
        Menu::ClearMenuTheme();
        Menu::mStaticAnimManager.KillAll();
        // A request still pending here would otherwise be carried out by the first Menu::Process
        // of the next test.
        Menu::mMenuState = Menu::kNoChange;
        MenuCommandSeam::Instance().SetHandler(nullptr);
        MenuCommandSeam::Instance().Clear();
    }
    // Counts whatever is on the shared manager, not just refusals, so a caller must empty the
    // manager right before the move it wants to measure.
    static int RefusalsQueued() {
        // Each cursor sound is one anim on the shared manager.
        return Menu::mStaticAnimManager.Count();
    }
};

// Starts from 0, 1, 2, grows to 0, a, 1, 2, b, then deletes the selected item at either end to see
// which neighbour takes over the selection.
TEST_F(MenuTest, ItemsInsertAndDeleteKeepTheSelectionOnTheList) {
    Fixture f(3, 0);
    f.menu.InsertItem(new Line("a"), 0);
    EXPECT_EQ(f.Order(), "0a12");  // position 0 on a menu with items is second
    // The position passed is the count before the insert, 4, which appends; the value returned is
    // the count after it, 5.
    EXPECT_EQ(f.menu.InsertItem(new Line("b"), f.menu.ItemCount()), 5);
    EXPECT_EQ(f.Order(), "0a12b");
    // The selected last item gives way to the one before it.
    f.menu.SetSelected(f.menu.FirstItem()->m_next->m_next->m_next->m_next);
    EXPECT_EQ(f.Selected(), "b");
    f.menu.DeleteItem(f.menu.m_selected);
    EXPECT_EQ(f.Selected(), "2");
    // The selected first item gives way to the new first.
    f.menu.SetSelected(f.menu.FirstItem());
    f.menu.DeleteItem(f.menu.FirstItem());
    EXPECT_EQ(f.Selected(), "a");
    // The first displayed item was the deleted one too, so it has to move along with the selection
    // or the menu would keep a pointer to a freed item.
    EXPECT_EQ(Fixture::Name(f.menu.m_firstDisplayed), "a");
    EXPECT_EQ(f.menu.ItemCount(), 3);
    EXPECT_EQ(f.menu.GetItemPositionInMenu(f.menu.m_selected), 0);
    // Removed items are the caller's again.
    std::vector<MenuItem*> back;
    // The pointers are gathered before the removal, because the list can no longer be walked from
    // the menu once it is empty.
    for (MenuItem* it = f.menu.FirstItem(); it != nullptr; it = it->m_next) back.push_back(it);
    f.menu.RemoveAllItems();
    EXPECT_EQ(f.menu.ItemCount(), 0);
    // A null parent shows the menu has let go of the item, and the test must then delete it or it
    // leaks.
    for (MenuItem* it : back) {
        EXPECT_EQ(it->GetParent(), nullptr);
        delete it;
    }
}

// Table of cursor-down runs from item 0, followed by the two situations the table does not cover:
// moving up across the wrap, and a menu with nothing available.
TEST_F(MenuTest, CursorMovesSkipWrapAndRefuse) {
    const uint8_t skip = Menu::kSkipUnavailable, wrap = Menu::kWrap;
    struct Case {
        const char* what;
        int count;
        uint8_t flags;
        std::vector<bool> available;
        int downs;
        const char* expected;
    };
    // Traces from item 0: three downs with wrap go 1, 2, 0; five downs without wrap reach 2 and
    // stay there; with skip and item 1 unavailable, one down lands on 2, unless kStopOnUnavailable
    // lets it rest on 1.
    const Case cases[] = {
        {"down twice", 4, 0, {}, 2, "2"},
        {"stops at the end without wrap", 3, 0, {}, 5, "2"},
        {"wraps to the first", 3, wrap, {}, 3, "0"},
        {"passes over an unavailable item", 3, skip, {true, false, true}, 1, "2"},
        {"nothing available below: refused", 3, skip, {true, false, false}, 1, "0"},
        {"may rest on an unavailable item", 3, uint8_t(skip | Menu::kStopOnUnavailable), {true, false, true}, 1, "1"},
        // Every other item unavailable with wrap: one full turn, then back.
        {"a whole turn finds nothing", 4, wrap, {true, false, false, false}, 1, "0"},
    };
    for (const Case& c : cases) {
        // A fresh menu for each case, so the cursor starts on item 0 again.
        Fixture f(c.count, c.flags, c.available);
        for (int i = 0; i < c.downs; ++i) f.menu.CursorDown();
        EXPECT_EQ(f.Selected(), c.expected) << c.what;
        Menu::mStaticAnimManager.KillAll();
    }
    // One step up from the first of three items wraps to the last, "2".
    Fixture up(3, wrap);
    up.menu.CursorUp();
    EXPECT_EQ(up.Selected(), "2");
    // Every item unavailable under skip without wrap: the refusal, nothing moves.
    Fixture none(3, skip, {false, false, false});
    // Assigned directly rather than through SetSelected, so the cursor is on item 0 whatever
    // SetSelected does with an unavailable item.
    none.menu.m_selected = none.menu.FirstItem();
    // Empties the manager so that the count of 1 below comes from this single CursorDown.
    Menu::mStaticAnimManager.KillAll();
    none.menu.CursorDown();
    EXPECT_EQ(none.Selected(), "0");
    EXPECT_EQ(RefusalsQueued(), 1);
}

// A window of 3 over 10 items moves only when the cursor steps past its edge: it shows 0 to 2
// while the cursor is on 0, 1 or 2, and 1 to 3 once the cursor reaches 3.
TEST_F(MenuTest, TheWindowScrollsWithTheSelection) {
    Fixture f(10, 0);
    f.menu.m_windowSize = 3;
    EXPECT_EQ(Fixture::Name(f.menu.FirstDisplayedItem()), "0");
    EXPECT_EQ(Fixture::Name(f.menu.LastDisplayedItem()), "2");
    f.menu.CursorDown();
    f.menu.CursorDown();
    EXPECT_EQ(Fixture::Name(f.menu.LastDisplayedItem()), "2");
    f.menu.CursorDown();  // from the window's last line
    EXPECT_EQ(f.Selected(), "3");
    EXPECT_EQ(Fixture::Name(f.menu.FirstDisplayedItem()), "1");
    EXPECT_EQ(Fixture::Name(f.menu.LastDisplayedItem()), "3");
    // Going back up from 3, the steps to 2 and 1 stay inside the window 1 to 3; the step to 0
    // pulls the window back to start at 0.
    f.menu.CursorUp();
    f.menu.CursorUp();
    f.menu.CursorUp();  // from the window's first line
    EXPECT_EQ(f.Selected(), "0");
    EXPECT_EQ(Fixture::Name(f.menu.FirstDisplayedItem()), "0");

    // With wrap the cursor goes from the last item to the first; a window
    // wraps with it, showing the last items and the first.
    Fixture all(5, Menu::kWrap);
    for (int i = 0; i < 5; ++i) all.menu.CursorDown();
    EXPECT_EQ(all.Selected(), "0");
    EXPECT_EQ(Fixture::Name(all.menu.FirstDisplayedItem()), "0");
    // The same five downs with a window of 3 end on item 0 again, but now the window holds 3, 4,
    // 0: the cursor is on its last line, as after any downward scroll.
    Fixture w(5, Menu::kWrap);
    w.menu.m_windowSize = 3;
    for (int i = 0; i < 5; ++i) w.menu.CursorDown();
    EXPECT_EQ(w.Selected(), "0");
    EXPECT_EQ(Fixture::Name(w.menu.FirstDisplayedItem()), "3");
    EXPECT_EQ(Fixture::Name(w.menu.LastDisplayedItem()), "0");
    // The first displayed item, 3, lies after the last displayed one, 0, in list order, which is
    // what marks the window as crossing the end of the list.
    EXPECT_TRUE(w.menu.IsWrapJump(w.menu.FirstDisplayedItem(), w.menu.LastDisplayedItem()));
}

// The list is "0", spacer, "b". One CursorDown has to land on "b", while the layout still has to
// leave a full line for the spacer.
TEST_F(MenuTest, ASpacerIsLaidOutButNeverSelected) {
    Fixture f(1, Menu::kSkipUnavailable | Menu::kShowUnavailable);
    f.menu.AddSpacer();
    f.menu.AddItem(new Line("b"));
    f.menu.CursorDown();
    EXPECT_EQ(f.Selected(), "b");
    // The m_y values compared below are read after a display pass, because that is what lays the
    // items out.
    f.menu.StandardDisplay(nullptr);
    MenuItem* spacer = f.menu.FirstItem()->m_next;
    // Blank: the no-title id's own text never shows on it.
    EXPECT_TRUE(spacer->m_titleString.m_text.IsEmpty());
    // Both gaps equal one line spacing, so "b" sits two spacings below "0": a spacer takes exactly
    // the room of an ordinary line.
    EXPECT_FLOAT_EQ(spacer->m_y - f.menu.FirstItem()->m_y, f.menu.m_lineSpacing);
    EXPECT_FLOAT_EQ(f.menu.FirstItem()->m_next->m_next->m_y - spacer->m_y, f.menu.m_lineSpacing);
}

// Follows one submenu through opening, closing and opening again, frame by frame. The order
// matters: a key press only starts a change, and later frames complete it.
TEST_F(MenuTest, SubmenusOpenAfterTheQueueAndGoBack) {
    Pads pads;
    Fixture root(2, 0);
    // A Menu is itself a MenuItem, so the submenu is added to the root like any other line and is
    // opened by selecting that line.
    auto* sub = new Menu(TextID{0}, &root.control, TrueFunc, nullptr);
    sub->AddItem(new Line("s"));
    root.menu.AddItem(sub);
    Menu::SetRootMenu(&root.menu);
    EXPECT_EQ(Menu::CurrentMenu[0], &root.menu);
    EXPECT_EQ(root.menu.m_backMode, 1);

    // Back on the root does nothing, and its legend offers no back entry.
    Menu::Process(pads.Frame(uint16_t(MenuItemControl::MenuKeyBack)));
    Menu::Process(pads.Frame(0));
    EXPECT_EQ(Menu::CurrentMenu[0], &root.menu);
    EXPECT_EQ(root.menu.m_legend.FindItem(349), nullptr);

    // Select on the submenu's line queues its opening; the next frame's
    // shared anims open it.
    root.menu.SetSelected(sub);
    Menu::Process(pads.Frame(uint16_t(MenuItemControl::MenuKeySelect)));
    // The root is still current in the frame of the press, because the opening waits in the shared
    // anim manager until the next Process call.
    EXPECT_EQ(Menu::CurrentMenu[0], &root.menu);
    Menu::Process(pads.Frame(0));
    ASSERT_EQ(Menu::CurrentMenu[0], sub);
    // A depth of 1 is the root waiting beneath the submenu; the display list, however, holds the
    // submenu alone, so the root is not drawn under it.
    EXPECT_EQ(Menu::StackDepth(0), 1);
    EXPECT_EQ(sub->m_state, Menu::kOpen);
    EXPECT_EQ(Menu::DisplayListCount(0), 1);
    EXPECT_EQ(Menu::DisplayListEntry(0, 0), sub);

    // Back on the submenu closes it and the root is current and listed again.
    for (int i = 0; i < 3; ++i) Menu::Process(pads.Frame(0));
    Menu::Process(pads.Frame(uint16_t(MenuItemControl::MenuKeyBack)));
    // Closing is spread over frames too: right after the press the submenu is still kClosing, and
    // after two more frames it is kClosed and the root is current.
    EXPECT_EQ(sub->m_state, Menu::kClosing);
    for (int i = 0; i < 2; ++i) Menu::Process(pads.Frame(0));
    EXPECT_EQ(Menu::CurrentMenu[0], &root.menu);
    EXPECT_EQ(sub->m_state, Menu::kClosed);
    EXPECT_EQ(Menu::DisplayListEntry(0, 0), &root.menu);
    // The root's legend is made again each time it comes back: its keys
    // once each, however often.
    EXPECT_EQ(root.menu.m_legend.Count(), 1);
    root.menu.SetSelected(sub);
    Menu::Process(pads.Frame(uint16_t(MenuItemControl::MenuKeySelect)));
    // Four frames match the first round: one to open the submenu, then three without keys before
    // Back is pressed.
    for (int i = 0; i < 4; ++i) Menu::Process(pads.Frame(0));
    ASSERT_EQ(Menu::CurrentMenu[0], sub);
    Menu::Process(pads.Frame(uint16_t(MenuItemControl::MenuKeyBack)));
    for (int i = 0; i < 2; ++i) Menu::Process(pads.Frame(0));
    ASSERT_EQ(Menu::CurrentMenu[0], &root.menu);
    EXPECT_EQ(root.menu.m_legend.Count(), 1);
    // Detaches the stream while the root still exists; TearDown runs after this body's locals are
    // destroyed.
    Menu::ClearStream(0);
}

TEST_F(MenuTest, AProcessDelayIgnoresInputForItsFrames) {
    Pads pads;
    Fixture f(3, 0);
    Menu::SetRootMenu(&f.menu);
    // Set after SetRootMenu so that 3 is the value in force when the first frame is processed.
    f.menu.m_processDelay = 3;
    // Presses on frames 1 and 3 fall within the delay; the press on frame 5 moves.
    const uint16_t down = uint16_t(MenuItemControl::MenuKeyDown);
    const uint16_t frames[] = {down, 0, down, 0, down};
    const char* expected[] = {"0", "0", "0", "0", "1"};
    for (int i = 0; i < 5; ++i) {
        // ProcessMenu is called directly, once per entry, so the delay is counted over exactly
        // these five frames.
        f.menu.ProcessMenu(pads.Frame(frames[i]));
        EXPECT_EQ(f.Selected(), expected[i]) << "frame " << i + 1;
    }
    Menu::ClearStream(0);
}

// A text line is laid out like any item but no key reaches it.
TEST_F(MenuTest, ATextItemOnlyShowsItsText) {
    Pads pads;
    // An empty fixture: the text item added below is the sole item, so nothing else can react to
    // the key.
    Fixture f(0, 0);
    UnicodeString words;
    words.BuildFromAsciiString("Kick-off at three");
    auto* text = new TextItem(words, &f.control, TrueFunc);
    f.menu.AddItem(text);
    f.menu.SetSelected(text);
    Menu::SetRootMenu(&f.menu);
    // With no delay left, the Select press really reaches the menu, and the lack of a reaction is
    // down to the item.
    f.menu.m_processDelay = 0;
    f.menu.ProcessMenu(pads.Frame(uint16_t(MenuItemControl::MenuKeySelect)));
    EXPECT_EQ(Menu::mStaticAnimManager.Count(), 0);  // no sound, no queued open
    EXPECT_TRUE(text->m_secondString.m_text.IsEmpty());
    MenuGraphicList list;
    // The list would otherwise own what Display adds to it and free graphics that belong to the
    // item when it goes out of scope.
    list.RemoveFlag(MenuGraphic::kOwnsMembers);
    text->Display(list);
    // One member for the title string; the empty second string adds none.
    EXPECT_EQ(list.Count(), 1);
    Menu::ClearStream(0);
}

// With the main menu already on top there is nothing to close, yet the request must still be used
// up and return to kNoChange, or it would be handled again on the next frame.
TEST_F(MenuTest, PendingBackToMainClosesNothingWithTheMainMenuOnTop) {
    Fixture f(1, 0);
    Menu::SetRootMenu(&f.menu);
    Menu::ms_mainMenu = &f.menu;
    Menu::mMenuState = Menu::kBackToMain;
    Pads pads;
    Menu::Process(pads.Frame(0));
    EXPECT_EQ(Menu::CurrentMenu[0], &f.menu);
    EXPECT_EQ(f.menu.m_state, Menu::kOpen);
    EXPECT_EQ(Menu::mMenuState, Menu::kNoChange);
    // Points at the local fixture and is not covered by Reset, so it must be nulled before the
    // fixture goes away.
    Menu::ms_mainMenu = nullptr;
}

// Pending state 4 closes the screens above the main menu (title 1) and
// opens the competitions menu from it: one of the main menu's own lines
// stays in its place (added again it linked to itself and cut the lines
// after it off); one the main menu lacks becomes its last line.
TEST_F(MenuTest, PendingBackToCompetitionsOpensTheCompetitionsMenuFromTheMainMenu) {
    // The first round has the competitions menu in the main menu's list beforehand, the second
    // leaves it out so that the state change has to add it.
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "one of its lines" : "not one of its lines");
        Fixture f(2, 0);
        f.menu.m_titleId = TextID{1};
        auto* competitions = new Menu(TextID{1738}, &f.control, TrueFunc, nullptr);
        auto* other = new Menu(TextID{12}, &f.control, TrueFunc, nullptr);
        if (listed) f.menu.InsertItem(competitions, 0);
        f.menu.AddItem(other);
        auto* deeper = new Menu(TextID{5}, &f.control, TrueFunc, nullptr);
        other->AddItem(deeper);
        Menu::SetRootMenu(&f.menu);
        // Opens two levels above the main menu, so the request has to close both before it opens
        // the competitions menu.
        other->Open();
        deeper->Open();
        ASSERT_EQ(Menu::CurrentMenu[0], deeper);
        Menu::ms_competitionsMenu = competitions;
        Menu::mMenuState = Menu::kBackToCompetitions;
        Pads pads;
        Menu::Process(pads.Frame(0));
        EXPECT_EQ(Menu::CurrentMenu[0], competitions);
        // One entry on the stack: the main menu beneath the competitions menu, with `other` and
        // `deeper` gone.
        EXPECT_EQ(Menu::mStackPtr[0], 1);
        EXPECT_EQ(Menu::mMenuState, Menu::kNoChange);
        std::vector<MenuItem*> lines;
        // The limit of 8 ends the walk even if an item is linked to itself; the comparison below
        // then fails instead of the test hanging.
        for (MenuItem* it = f.menu.FirstItem(); it != nullptr && lines.size() < 8; it = it->m_next) lines.push_back(it);
        const std::vector<MenuItem*> expected =
            listed ? std::vector<MenuItem*>{f.lines[0], competitions, f.lines[1], other}
                   : std::vector<MenuItem*>{f.lines[0], f.lines[1], other, competitions};
        EXPECT_EQ(lines, expected);
        // Four in both rounds: 2 lines, `other` and the competitions menu, whether that was listed
        // before or added by the request.
        EXPECT_EQ(f.menu.ItemCount(), 4);
        Menu::ClearStream(0);
        Menu::ms_competitionsMenu = nullptr;
    }
}

// At 50 frames a second, 30 seconds are 1500 frames. The request must not be there after 1500 idle
// frames and must appear after 1501, so the limit has to be passed, not just reached.
TEST_F(MenuTest, TheRootIdleRequestComesAfterThirtySeconds) {
    Pads pads;
    Fixture f(1, 0);
    Menu::SetRootMenu(&f.menu);
    // The frame rate is a shared static; it is saved here and put back at the end so that later
    // tests keep their own timing.
    const int fps = ApplicationSettings::ms_framesPerSecond;
    ApplicationSettings::ms_framesPerSecond = 50;
    // Clears the pending phase, so the launcher request seen later can only come from the idle
    // check.
    gProgramManager.RequestPhase(kPhaseNone);
    for (int i = 0; i < 1500; ++i) Menu::Process(pads.Frame(0));
    f.menu.ProcessPossibleIdleState();
    EXPECT_EQ(gProgramManager.PendingPhase(), kPhaseNone);
    Menu::Process(pads.Frame(0));
    f.menu.ProcessPossibleIdleState();
    EXPECT_EQ(gProgramManager.PendingPhase(), kPhaseLauncher);
    // The count starts over with the request, so the next one needs a full idle period again.
    EXPECT_EQ(Menu::RootIdleFrames(), 0u);
    gProgramManager.RequestPhase(kPhaseNone);
    ApplicationSettings::ms_framesPerSecond = fps;
    Menu::ClearStream(0);
}

TEST_F(MenuTest, LegendSymbolsAndLayout) {
    EXPECT_STREQ(MenuGraphicLegendItem::SymbolLabel(0x40), "cross");
    EXPECT_STREQ(MenuGraphicLegendItem::SymbolLabel(0x4000), "updown");
    // A label belongs to a single key value; two keys combined have none, and callers get null
    // rather than a string.
    EXPECT_EQ(MenuGraphicLegendItem::SymbolLabel(0x40 | 0x10), nullptr);

    MenuGraphicLegend legend;
    for (TextID id : {TextID(348), TextID(349), TextID(350)}) legend.Add(id, 0x40);
    auto* first = legend.FindItem(348);
    auto* middle = legend.FindItem(349);
    auto* third = legend.FindItem(350);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(legend.FindItem(351), nullptr);
    for (MenuGraphicLegendItem* item : {first, middle, third}) {
        // Widths are set by hand because no text has been measured here; the positions then depend
        // on these numbers alone.
        item->m_text.m_width = 0.1f;  // as if measured
        item->m_spacing = 0.01f;
    }
    legend.Reset();
    const float before = third->m_position.x;
    // Read before the item is hidden, since a hidden item reports a width of 0 and the expected
    // shift would be lost.
    const float middleWidth = middle->GetItemWidth();
    middle->SetDrawType(MenuGraphicLegendItem::kHidden);
    // Hiding the middle item closes the gap: the third moves left by the full width the middle one
    // took up.
    EXPECT_FLOAT_EQ(third->m_position.x, before - middleWidth);
    EXPECT_FLOAT_EQ(middle->GetItemWidth(), 0.0f);
}

}  // namespace menu_test

namespace menu_looks_test {

using Entry = test::CompiledEntry;

// The loaders fill static stores on Menu, so the loaded symbols and documents are released after
// each test to keep names from carrying over.
class MenuLooks : public ::testing::Test {
protected:
    void TearDown() override {
        ReleaseSymbols(Menu::GeneralObjects());
        Menu::FreeMenuDocuments();
    }
};

// Reads two documents, one with just a start and a spacing position and one with the optional
// values, to show both what is read and what the defaults are.
TEST_F(MenuLooks, AMenuReadsItsDefaultValues) {
    Entry plain("<LOOK><DEFAULTVALUES><START><POSITION>0.1,0.3</POSITION></START>"
                "<SPACING><POSITION>0.1,0.35</POSITION></SPACING></DEFAULTVALUES></LOOK>");
    Entry fitted("<LOOK><DEFAULTVALUES><START><POSITION>0.1,0.3</POSITION></START>"
                 "<SELECTIONWIDTH><POSITION>0.25,0</POSITION></SELECTIONWIDTH>"
                 "<RIGHTSELECTIONARROWPOS><POSITION>0.8,0</POSITION></RIGHTSELECTIONARROWPOS>"
                 "<CONFIRMPOS><POSITION>0.5,0.9</POSITION></CONFIRMPOS></DEFAULTVALUES></LOOK>");
    LoadMenuXmlChunk(plain.bytes, "PlainMenu", plain.size, nullptr);
    LoadMenuXmlChunk(fitted.bytes, "FittedMenu", fitted.size, nullptr);
    EXPECT_EQ(Menu::MenuDocumentCount(), 2);

    Menu plainMenu(TextID{0}, nullptr, TrueFunc, "PlainMenu");
    plainMenu.ReadXml("PlainMenu");
    EXPECT_FLOAT_EQ(plainMenu.m_itemFormat.m_position.y, 0.3f);
    // SPACING holds the position of the second line, not a distance: 0.35 less the start's 0.3
    // gives 0.05. The subtraction is inexact in floats, hence the tolerance.
    EXPECT_NEAR(plainMenu.m_lineSpacing, 0.05f, 1e-6f);
    EXPECT_FLOAT_EQ(plainMenu.m_valueColumnWidth, 0.0f);
    EXPECT_FALSE(plainMenu.m_fitValues);
    // Without a confirm position the prompt starts where the items do.
    EXPECT_FLOAT_EQ(plainMenu.m_confirmString.m_position.x, 0.1f);
    EXPECT_EQ(plainMenu.m_stateFlags & 0x20, 0);

    Menu fittedMenu(TextID{0}, nullptr, TrueFunc, "FittedMenu");
    fittedMenu.ReadXml("FittedMenu");
    // SELECTIONWIDTH's x becomes the value column width and turns on fitting; without that element
    // the width stays 0 and fitting stays off, as checked above.
    EXPECT_FLOAT_EQ(fittedMenu.m_valueColumnWidth, 0.25f);
    EXPECT_TRUE(fittedMenu.m_fitValues);
    EXPECT_FLOAT_EQ(fittedMenu.m_rightEdge, 0.8f);
    EXPECT_NE(fittedMenu.m_stateFlags & 0x20, 0);
    EXPECT_FLOAT_EQ(fittedMenu.m_confirmString.m_position.y, 0.9f);

    Menu::FreeMenuDocuments();
    // Freeing the documents also removes their names from the reference table, so a later lookup
    // gives null instead of a stale pointer.
    EXPECT_EQ(Menu::mMenuReferences.ResolveReference("PlainMenu"), nullptr);
}

TEST_F(MenuLooks, StandardColoursAndBothPlayersCursors) {
    test::Document options("<OPTIONS><STANDARDCOLOURS><C>1 2 3</C><C>200 10 10</C></STANDARDCOLOURS></OPTIONS>");
    Menu::ReadStandardColours(options.Root());
    // Colours are stored in document order from 0, so index 1 is the second C element. The text
    // gives three numbers, and alpha comes out as 128.
    const RGBA32 red = MenuGraphic::m_StandardColours[1];
    EXPECT_EQ(red.r, 200);
    EXPECT_EQ(red.g, 10);
    EXPECT_EQ(red.b, 10);
    EXPECT_EQ(red.a, 128);

    Entry cursor("<CURSOR><POSITION>0.5,0.25</POSITION><TAIL><SHAPES/></TAIL></CURSOR>");
    // One chunk registers two separate graphics, one under the given name and one under that name
    // with "p2" added, so each player's cursor can move without the other.
    LoadMenuCursorChunk(cursor.bytes, "cursor", cursor.size, nullptr);
    auto* first = static_cast<MenuGraphic*>(Menu::mMenuReferences.ResolveReference("cursor"));
    auto* second = static_cast<MenuGraphic*>(Menu::mMenuReferences.ResolveReference("cursorp2"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->Is(menu_graphic_id::kMenuCursor));
    EXPECT_FLOAT_EQ(second->m_position.x, 0.5f);
}

}  // namespace menu_looks_test
