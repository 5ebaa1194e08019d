// One menu: its items, selection and cursor moves, the scrolling window, the
// layout and the per-frame keys. The streams, opening and closing are in
// MenuStreams.cpp.
#include "menu/Menu.h"
#include "menu/PopupMenu.h"

#include "menu/MenuViewPort.h"
#include "menu/text/Fonts.h"
#include "render/View.h"

// Shared by all menus: the item a wrapping window laid out last, by which StandardDisplay notices
// that the window has turned. It is a plain pointer, so the code that deletes or unlinks items
// clears it.
MenuItem* Menu::s_lastDisplayed = nullptr;
void (*Menu::ms_controllerChanged)(uint8_t pad) = nullptr;

namespace {

// The highlight moves with the selection; an item newly highlighted starts
// its key repeats afresh.
void Highlight(MenuItem* item, bool on) {
    if (item == nullptr) return;
    if (on && !item->IsHighlighted()) item->ResetControl();
    item->SetHighlighted(on);
    item->UpdateHighlight();
}

}  // namespace

Menu::Menu(TextID title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), MenuItem(title, control, predicate) {
    Construct(control, document);
}

Menu::Menu(const UnicodeString& title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), MenuItem(title, control, predicate) {
    Construct(control, document);
}

// Common part of both constructors. The control is already held by the MenuItem base. Only the
// pointer to the document name is kept, so the string must live as long as the menu.
void Menu::Construct(MenuItemControl*, const char* document) {
    // Copied once: a later change of the default reaches only menus made after it.
    m_menuFlags = ms_menuFlagsDefault;
    m_lineSpacing = kDefaultLineSpacing;
    m_documentName = document;
    m_legend.SetMenu(this);
    // The item strings are the items' own: the list only points at them.
    m_graphicList.RemoveFlag(MenuGraphic::kOwnsMembers);
    SetInTransition("in_transition");
    SetOutTransition("out_transition");
    SetLegendTransition("legend_transition");
    m_symbols.RemoveFlag(MenuGraphic::kFramesToMembers);
    m_extraSymbols.RemoveFlag(MenuGraphic::kFramesToMembers);
    m_graphicList.RemoveFlag(MenuGraphic::kFramesToMembers);
}

// Teardown runs from what points at the menu's parts to the parts themselves: anims first, then
// items, popup and viewport, and last the static pointers to the menu. Virtual calls made here
// reach Menu's own versions, since a derived class is already gone by now.
Menu::~Menu() {
    mStaticAnimManager.Remove(this);
    // The menu's own anims point at its graphics, which go before the
    // manager does.
    m_AnimManager.KillAll();
    if (m_viewPort != nullptr) CloseViewPort();
    delete m_nextMenu;
    m_nextMenu = nullptr;
    // Exit comes before the items are deleted, so it still finds them in place.
    if (m_state != kClosed) Exit();
    DeleteAllItems();
    delete m_messagePopup;
    m_messagePopup = nullptr;
    // A menu without parent owns its viewport.
    if (m_parent == nullptr) DeleteViewPort();
    // Nothing may point at a menu that is gone.
    for (int s = 0; s < kStreamCount; ++s) {
        if (CurrentMenu[s] == this) CurrentMenu[s] = nullptr;
        RemoveFromDisplayList(this);
    }
    if (ms_rootMenu == this) ms_rootMenu = nullptr;
}

// ---- as an item ----

void Menu::SetEditable(bool editable) {
    // A submenu is itself an item, so the setting travels down through nested menus.
    MenuItem::SetEditable(editable);
    for (MenuItem* item = m_firstItem; item != nullptr; item = item->m_next) item->SetEditable(editable);
}

// Runs while the parent menu is processed, so the parent's pad is read, not this menu's own. The
// parent's leaving transition is started before the opening is posted, because the opening waits
// for that transition. An available menu without a parent does nothing on select.
void Menu::Execute(Controller** controllers) {
    if (m_control == nullptr || controllers == nullptr) return;
    const int pad = m_parent != nullptr ? m_parent->m_controllerId : m_controllerId;
    const uint32_t keys = m_control->ProcessKeys(controllers[pad & 7]);
    if ((keys & MenuItemControl::MenuKeySelect) == 0) return;
    if (IsAvailable()) {
        if (m_parent != nullptr) {
            m_parent->TriggerCloseTransition(true);
            m_parent->PostOpen(this, true, true);
        }
    } else {
        TriggerSFX(kSfxRefused);
    }
}

// Climbs from parent to parent until a menu has a viewport; null when none up the chain has one.
ViewPort* Menu::GetViewPort() {
    if (m_viewPort != nullptr) return m_viewPort;
    return m_parent != nullptr ? m_parent->GetViewPort() : nullptr;
}

// ---- items ----

void Menu::AddItem(MenuItem* item) {
    // Old links are dropped first, so an item taken from another menu by RemoveAllItems brings no
    // stale neighbours.
    item->m_next = nullptr;
    item->m_prev = nullptr;
    if (m_firstItem == nullptr) {
        m_firstItem = item;
        m_firstDisplayed = item;
        item->m_x = m_itemFormat.m_position.x;
        item->m_y = m_itemFormat.m_position.y;
        // Only the highlight is set; m_selected is left alone, so choosing the selection is a
        // separate step, as in SelectFirstAvailable.
        Highlight(item, true);
    } else {
        MenuItem* last = m_firstItem;
        while (last->m_next != nullptr) last = last->m_next;
        last->m_next = item;
        item->m_prev = last;
    }
    item->SetParent(this);
    FormatText(item);
    // The value column keeps the widest RightWidth seen. It grows here and in InsertItem, and
    // deleting an item does not narrow it.
    if (item->RightWidth() > m_valueColumnWidth) m_valueColumnWidth = item->RightWidth();
    item->SetStateFlag(kShowEditability, m_editabilityLook != 0);
    ++m_itemCount;
    // An embedded popup is drawn together with its menu.
    if (PopupMenu* popup = EmbeddedPopup(item)) popup->SetAlwaysDisplay(true);
}

// The window's start moves to the new item as well, while the selection and the highlight stay
// where they were.
void Menu::PrependItem(MenuItem* item) {
    item->m_prev = nullptr;
    item->m_next = m_firstItem;
    if (m_firstItem != nullptr) m_firstItem->m_prev = item;
    m_firstItem = item;
    m_firstDisplayed = item;
    item->SetParent(this);
    FormatText(item);
    ++m_itemCount;
}

// With five items, n = 3 walks two links to the item at index 2 and the new item becomes index 3.
// Both 0 and 1 give index 1, so the head of the list changes here only when the menu is empty and
// AddItem takes over.
int Menu::InsertItem(MenuItem* item, int n) {
    if (n >= m_itemCount || m_firstItem == nullptr) {
        AddItem(item);
        return m_itemCount;
    }
    // Linked after the item at n - 1; position 0 counts as 1, as callers
    // have always had it.
    MenuItem* after = m_firstItem;
    for (int i = 0; i < n - 1 && after->m_next != nullptr; ++i) after = after->m_next;
    item->m_prev = after;
    item->m_next = after->m_next;
    if (after->m_next != nullptr) after->m_next->m_prev = item;
    after->m_next = item;
    item->SetParent(this);
    FormatText(item);
    if (item->RightWidth() > m_valueColumnWidth) m_valueColumnWidth = item->RightWidth();
    item->SetStateFlag(kShowEditability, m_editabilityLook != 0);
    ++m_itemCount;
    return m_itemCount;
}

bool Menu::GetAreAnyItemsAvailable() {
    for (MenuItem* item = m_firstItem; item != nullptr; item = item->m_next)
        if (item->IsAvailable()) return true;
    return false;
}

// Unlinks the item, clears or moves each pointer this menu keeps to it, finds a new selection if
// it was the selected one, and deletes it last. The item must belong to this menu, since the count
// drops without a search.
void Menu::DeleteItem(MenuItem* item) {
    if (item == nullptr) return;
    const bool wasSelected = m_selected == item;
    MenuItem* next = item->m_next;
    MenuItem* prev = item->m_prev;
    if (prev != nullptr) prev->m_next = next;
    if (next != nullptr) next->m_prev = prev;
    // When the window starts at this item, the start passes to the next item, or to the previous
    // one at the list's end.
    if (m_firstDisplayed == item) m_firstDisplayed = next != nullptr ? next : prev;
    if (s_lastDisplayed == item) s_lastDisplayed = nullptr;
    if (m_cursor.m_lastItem == item) m_cursor.m_lastItem = nullptr;
    if (m_cursor.m_cursor.m_item == item) m_cursor.m_cursor.m_item = nullptr;
    --m_itemCount;
    if (item == m_firstItem) {
        m_firstItem = next;
        m_firstDisplayed = next;
        if (wasSelected) {
            // Cleared before SetSelected, which hands the old selection to the cursor as its
            // starting point; the cursor must not start from an item about to be deleted. If no
            // item is available, the selection stays null.
            m_selected = nullptr;
            SetSelected(m_firstItem);
        }
    } else if (wasSelected) {
        m_selected = nullptr;
        // Deleting a selected item in the middle sends the selection back to the first item;
        // deleting the last one selects its predecessor.
        SetSelected(next != nullptr ? m_firstItem : prev);
    }
    delete item;
}

void Menu::DeleteAllItems() {
    m_cursor.Reset();
    // The graphic list points at the items' strings, so it is emptied before the items go.
    m_graphicList.Reset();
    MenuItem* item = m_firstItem;
    while (item != nullptr) {
        MenuItem* next = item->m_next;
        if (s_lastDisplayed == item) s_lastDisplayed = nullptr;
        delete item;
        item = next;
    }
    m_firstItem = m_selected = m_firstDisplayed = nullptr;
    m_cursor.m_lastItem = nullptr;
    m_cursor.m_cursor.m_item = nullptr;
    m_itemCount = 0;
}

void Menu::RemoveAllItems() {
    m_graphicList.Reset();
    MenuItem* item = m_firstItem;
    while (item != nullptr) {
        // Read before the links are cleared, or the walk would stop after one item.
        MenuItem* next = item->m_next;
        item->m_next = item->m_prev = nullptr;
        item->ClearParent();
        if (s_lastDisplayed == item) s_lastDisplayed = nullptr;
        item = next;
    }
    m_firstItem = m_selected = m_firstDisplayed = nullptr;
    m_cursor.m_lastItem = nullptr;
    m_cursor.m_cursor.m_item = nullptr;
    m_itemCount = 0;
}

// An item that is not in the menu also gives 0, the same answer as the first item.
int Menu::GetItemPositionInMenu(MenuItem* item) const {
    int n = 0;
    for (MenuItem* it = m_firstItem; it != nullptr; it = it->m_next, ++n)
        if (it == item) return n;
    return 0;
}

// Counts from the window's start without wrapping, so an item before the start gives 0, just like
// the item at the start.
int Menu::GetItemRelativePositionInMenu(MenuItem* item) const {
    int n = 0;
    for (MenuItem* it = m_firstDisplayed; it != nullptr; it = it->m_next, ++n)
        if (it == item) return n;
    return 0;
}

MenuItem* Menu::FirstAvailableItem() {
    for (MenuItem* item = m_firstItem; item != nullptr; item = item->m_next)
        if (item->IsAvailable()) return item;
    return nullptr;
}

uint16_t Menu::GetNumAvailableItems() {
    uint16_t n = 0;
    for (MenuItem* item = m_firstItem; item != nullptr; item = item->m_next)
        if (item->IsAvailable()) ++n;
    return n;
}

void Menu::SelectFirstAvailable() {
    // AddItem highlighted the first item, so that highlight is taken off before another item gets
    // it. When nothing is available it is put back and the selection is left unchanged.
    Highlight(m_firstItem, false);
    MenuItem* first = FirstAvailableItem();
    if (first == nullptr) {
        Highlight(m_firstItem, true);
        return;
    }
    SetSelected(first);
    Highlight(first, true);
}

// FalseFunc as the predicate keeps the cursor from choosing the line.
MenuItem* Menu::GetSpacer() {
    auto* spacer = new DumbItem(kNoTitle, m_control, FalseFunc, 0);
    // A blank line: the no-title id would show its placeholder text.
    spacer->ResetTitle(UnicodeString());
    // Without this a menu with kSkipUnavailable and kShowUnavailable would drop the line, as
    // IsLaidOut asks for it.
    spacer->SetDisplayWhenNotAvailable(true);
    return spacer;
}

// ---- selection ----

void Menu::MoveSelectionTo(MenuItem* from, MenuItem* to) {
    // The last step of both SetSelected and SetSelectedBackwards: the cursor is told both ends of
    // the move, so the old selection has to be read before this overwrites it.
    m_selected = to;
    m_cursor.Update(from, to);
}

// An unavailable item passes the selection on to the next available one: with A, B, C and B
// unavailable, asking for B selects C. The search does not wrap, and if it finds nothing the old
// selection stays. Null clears the selection without touching the cursor.
void Menu::SetSelected(MenuItem* item) {
    if (item == nullptr) {
        m_selected = nullptr;
        return;
    }
    MenuItem* target = item;
    if (!item->IsAvailable() && (m_menuFlags & kStopOnUnavailable) == 0) {
        target = item;
        while (target != nullptr && !target->IsAvailable()) target = target->m_next;
        if (target == nullptr || target == m_selected) return;
    }
    MoveSelectionTo(m_selected, target);
}

// The same rule as SetSelected, searching towards the head of the list; CursorUp uses it so that
// an upward move keeps its direction.
void Menu::SetSelectedBackwards(MenuItem* item) {
    if (item == nullptr) {
        m_selected = nullptr;
        return;
    }
    MenuItem* target = item;
    if (!item->IsAvailable() && (m_menuFlags & kStopOnUnavailable) == 0) {
        while (target != nullptr && !target->IsAvailable()) target = target->m_prev;
        if (target == nullptr || target == m_selected) return;
    }
    MoveSelectionTo(m_selected, target);
}

// Steps one item at a time, moving the highlight, the window and m_selected together until an item
// can take the cursor. At the end m_selected is put back to the starting item, so that SetSelected
// makes the whole move at once and the cursor gets the true starting point.
void Menu::CursorDown() {
    if (m_selected == nullptr) return;
    if ((m_menuFlags & kSkipUnavailable) != 0 && (m_menuFlags & kWrap) == 0) {
        // Looks ahead before anything moves: without wrap, having no available item below means a
        // refusal, with window and highlight untouched.
        bool any = false;
        for (MenuItem* it = m_selected->m_next; it != nullptr && !any; it = it->m_next) any = it->IsAvailable();
        if (!any) {
            TriggerSFX(kSfxRefused);
            return;
        }
    }
    MenuItem* const remembered = m_selected;
    // Steps may scroll the window, so its start is kept for putting back when the move fails or
    // ends where it began.
    MenuItem* const rememberedFirst = m_firstDisplayed;
    MenuItem* item = m_selected;
    // One full turn at most: with wrap and every item unavailable the walk
    // would otherwise never end.
    for (int steps = 0;; ++steps) {
        // Checked before the step, while m_selected is still the item being left: the window
        // scrolls only if that item is its last one.
        if (m_windowSize != 0) CheckForScrollUp();
        MenuItem* next = item->m_next;
        if (next == nullptr && (m_menuFlags & kWrap) != 0) next = m_firstItem;
        if (next == nullptr || steps > m_itemCount) {
            m_selected = remembered;
            m_firstDisplayed = rememberedFirst;
            TriggerSFX(kSfxRefused);
            return;
        }
        Highlight(item, false);
        Highlight(next, true);
        item = next;
        m_selected = item;
        // Coming back to the starting item, as in a wrapping menu with one available item, sounds
        // as a refusal.
        TriggerSFX(item != remembered ? kSfxCursorMoved : kSfxRefused);
        if (item->IsAvailable() || (m_menuFlags & kStopOnUnavailable) != 0) break;
    }
    if (item != remembered) {
        // Without this SetSelected would take the new item as the old selection too, and the
        // cursor would have no distance to move.
        m_selected = remembered;
        SetSelected(item);
    } else {
        m_selected = remembered;
        m_firstDisplayed = rememberedFirst;
    }
}

// The mirror of CursorDown: it walks the previous links, scrolls the window towards the head and
// finishes through SetSelectedBackwards.
void Menu::CursorUp() {
    if (m_selected == nullptr) return;
    if ((m_menuFlags & kSkipUnavailable) != 0 && (m_menuFlags & kWrap) == 0) {
        bool any = false;
        for (MenuItem* it = m_selected->m_prev; it != nullptr && !any; it = it->m_prev) any = it->IsAvailable();
        if (!any) {
            TriggerSFX(kSfxRefused);
            return;
        }
    }
    // The list keeps no tail pointer, so the item that a wrap from the top lands on is found by
    // walking.
    MenuItem* last = m_firstItem;
    while (last != nullptr && last->m_next != nullptr) last = last->m_next;
    MenuItem* const remembered = m_selected;
    MenuItem* const rememberedFirst = m_firstDisplayed;
    MenuItem* item = m_selected;
    // The step limit ends the turn for wrapping menus, as in CursorDown.
    for (int steps = 0;; ++steps) {
        if (m_windowSize != 0) CheckForScrollDown();
        MenuItem* prev = item->m_prev;
        if (prev == nullptr && (m_menuFlags & kWrap) != 0) prev = last;
        if (prev == nullptr || steps > m_itemCount) {
            m_selected = remembered;
            m_firstDisplayed = rememberedFirst;
            TriggerSFX(kSfxRefused);
            return;
        }
        Highlight(item, false);
        Highlight(prev, true);
        item = prev;
        m_selected = item;
        TriggerSFX(item != remembered ? kSfxCursorMoved : kSfxRefused);
        if (item->IsAvailable() || (m_menuFlags & kStopOnUnavailable) != 0) break;
    }
    if (item != remembered) {
        m_selected = remembered;
        SetSelectedBackwards(item);
    } else {
        m_selected = remembered;
        m_firstDisplayed = rememberedFirst;
    }
}

// ---- window ----

bool Menu::IsLaidOut(MenuItem* item) {
    // Without kSkipUnavailable each item gets a line. With it, an unavailable item needs both the
    // menu's kShowUnavailable and its own wish to be displayed.
    return item->IsAvailable() || (m_menuFlags & kSkipUnavailable) == 0 ||
           ((m_menuFlags & kShowUnavailable) != 0 && item->IsDisplayWhenNotAvailable());
}

// May answer a later item than m_firstDisplayed when that one is unavailable and passed over;
// m_firstDisplayed itself is not changed. Null means nothing from there on is available.
MenuItem* Menu::FirstDisplayedItem() {
    if ((m_menuFlags & kSkipUnavailable) == 0 || (m_menuFlags & kShowUnavailable) != 0) return m_firstDisplayed;
    for (MenuItem* item = m_firstDisplayed; item != nullptr; item = item->m_next)
        if (item->IsAvailable()) return item;
    return nullptr;
}

// Counts items from the window's start until the window is full. In a wrapping menu of five with a
// window of 3 starting at index 3, the items are 3, 4 and 0, so index 0 is the answer. Without
// wrap, a window size of 0 means no limit and the list's last item is returned.
MenuItem* Menu::LastDisplayedItem() {
    MenuItem* first = m_firstDisplayed;
    if (first == nullptr) return nullptr;
    const bool skip = (m_menuFlags & kSkipUnavailable) != 0;
    if ((m_menuFlags & kWrap) != 0 && m_windowSize != 0) {
        MenuItem* item = first;
        int counted = (!skip || item->IsAvailable()) ? 1 : 0;
        // The step limit matters when fewer items are available than the window holds; the count
        // would then never reach the window size.
        for (int steps = 0; counted < m_windowSize && steps < m_itemCount; ++steps) {
            item = item->m_next != nullptr ? item->m_next : m_firstItem;
            if (!skip || item->IsAvailable()) ++counted;
        }
        return item;
    }
    int counted = 0;
    MenuItem* item = first;
    for (;; item = item->m_next) {
        if (IsLaidOut(item)) ++counted;
        if ((m_windowSize != 0 && counted >= m_windowSize) || item->m_next == nullptr) return item;
    }
}

// Called by CursorDown: the items scroll up as the window's start moves down the list. With six
// items, a window of 4 starting at 0 and the selection at 3, the start becomes 1 and leaves room
// for item 4. Nothing happens when all items fit.
void Menu::CheckForScrollUp() {
    if (m_windowSize >= m_itemCount || m_selected == nullptr) return;
    if (LastDisplayedItem() != m_selected) return;
    const bool wrap = (m_menuFlags & kWrap) != 0;
    auto step = [&](MenuItem* item) -> MenuItem* {
        if (item->m_next != nullptr) return item->m_next;
        return wrap ? m_firstItem : item;
    };
    // On the last item without wrap there is nothing further to show.
    if (m_selected->m_next == nullptr && !wrap) return;
    m_firstDisplayed = step(m_firstDisplayed);
    // The start goes on to an available item, so that a scroll does not spend itself on a
    // passed-over one. The limit keeps a wrapping menu from circling forever.
    if ((m_menuFlags & kSkipUnavailable) != 0)
        for (int i = 0; i < m_itemCount && !m_firstDisplayed->IsAvailable(); ++i) m_firstDisplayed = step(m_firstDisplayed);
}

// Called by CursorUp: only when the selection is the window's first item does the start move back
// by one. At the head without wrap, the step returns the same item and the window stays.
void Menu::CheckForScrollDown() {
    if (m_windowSize >= m_itemCount || m_selected == nullptr) return;
    if (m_selected != m_firstDisplayed) return;
    const bool wrap = (m_menuFlags & kWrap) != 0;
    MenuItem* last = m_firstItem;
    while (last->m_next != nullptr) last = last->m_next;
    auto step = [&](MenuItem* item) -> MenuItem* {
        if (item->m_prev != nullptr) return item->m_prev;
        return wrap ? last : item;
    };
    m_firstDisplayed = step(m_firstDisplayed);
    if ((m_menuFlags & kSkipUnavailable) != 0)
        for (int i = 0; i < m_itemCount && !m_firstDisplayed->IsAvailable(); ++i) m_firstDisplayed = step(m_firstDisplayed);
}

bool Menu::IsWrapJump(MenuItem* a, MenuItem* b) {
    // With two items a step to the neighbour and a wrap join the same pair, so the move counts as
    // an ordinary step.
    if (m_itemCount == 2) return false;
    MenuItem* first = FirstDisplayedItem();
    MenuItem* last = LastDisplayedItem();
    return (a == first && b == last) || (a == last && b == first);
}

// ---- layout and display ----

void Menu::Format() {
    // Measured afresh, so the column can also become narrower once a wide label has left the
    // window.
    m_labelColumnWidth = 0.0f;
    MenuItem* item = FirstDisplayedItem();
    MenuItem* last = LastDisplayedItem();
    const bool wraps = (m_menuFlags & kWrap) != 0 && m_windowSize != 0;
    // In a wrapping menu the walk could go round without end; the count stops it after one turn.
    for (int n = 0; item != nullptr && n < m_itemCount; ++n) {
        FormatText(item);
        if ((item->m_stateFlags & kNotMeasured) == 0 && item->LeftWidth() > m_labelColumnWidth)
            m_labelColumnWidth = item->LeftWidth();
        if (item == last) break;
        item = item->m_next != nullptr ? item->m_next : (wraps ? m_firstItem : nullptr);
    }
    // Values get what the labels leave: with the right edge at 0.9, the items at 0.1 and a label
    // column of 0.3, the value column is 0.5.
    if (m_fitValues) m_valueColumnWidth = m_rightEdge - (m_itemFormat.m_position.x + m_labelColumnWidth);
}

// Gives the window's items their places and adds their graphics to m_graphicList. DisplayMenu
// empties that list beforehand; otherwise each frame would add the same strings again.
void Menu::StandardDisplay(ViewPort*) {
    const float x0 = m_itemFormat.m_position.x;
    const float y0 = m_itemFormat.m_position.y;
    const bool wraps = (m_menuFlags & kWrap) != 0 && m_windowSize != 0;
    int line = 0;
    // Starts one line above the first, so that in a menu with nothing laid out the confirm text
    // lands exactly at y0.
    float lastY = y0 - m_lineSpacing;
    MenuItem* item = FirstDisplayedItem();
    MenuItem* last = LastDisplayedItem();
    MenuItem* shownLast = nullptr;
    for (int n = 0; item != nullptr && n < m_itemCount; ++n) {
        // A wrapping window is filled by lines, not items, so an item of two lines uses up two
        // places.
        if (wraps && line >= m_windowSize) break;
        if (IsLaidOut(item)) {
            item->m_x = x0;
            item->m_y = y0 + m_lineSpacing * float(line);
            lastY = item->m_y + m_lineSpacing * float(item->NumLines() - 1);
            item->Display(m_graphicList);
            line += item->NumLines();
            shownLast = item;
        }
        if (!wraps && item == last) break;
        item = item->m_next != nullptr ? item->m_next : (wraps ? m_firstItem : nullptr);
    }
    // A confirm position given by the look keeps its place.
    if ((m_stateFlags & 0x20) == 0) {
        m_confirmString.SetXY(x0, lastY + m_lineSpacing);
        m_confirmString.SetFlag(MenuGraphic::kPlacementChanged);
    }
    // The turned window has given the items new places, so the cursor is set again, and only after
    // the layout, when those places are known.
    if (wraps && shownLast != s_lastDisplayed) {
        s_lastDisplayed = shownLast;
        UpdateCursor();
    }
}

void Menu::DisplayMenu() {
    ViewPort* vp = GetViewPort();
    m_graphicList.Reset();
    // Null for no viewport or one of another kind; the items are still laid out, but the menu's
    // graphics join no viewport list.
    auto* target = dynamic_cast<MenuViewPort*>(vp);
    if (target != nullptr) {
        MenuGraphicList& draw = target->List();
        // Streams 1 and 2 are halves of one screen, so the shared background symbols come from
        // stream 0 only.
        if (m_stream == 0) draw.Add(&mGeneralSymbols);
        draw.Add(&m_extraSymbols);
        draw.Add(&m_legend);
        draw.Add(&m_symbols);
        if (IsEditable()) draw.Add(&m_cursor);
    }
    if (!m_infoString.m_text.IsEmpty()) m_graphicList.Add(&m_infoString);
    if (target != nullptr) {
        MenuGraphicList& draw = target->List();
        // The list goes in before StandardDisplay has filled it; it is added by pointer, so the
        // items that join later are still drawn.
        draw.Add(&m_graphicList);
        if (m_stream == 0) {
            draw.Add(&m_menuTitleString);
            draw.Add(&mSectionTitleString);
        } else {
            // A half of a twin menu carries its title inside its own list, as the shared section
            // title is not shown for it.
            DisplayTitle(m_graphicList);
        }
    } else if (m_stream != 0) {
        DisplayTitle(m_graphicList);
    }
    StandardDisplay(vp);
}

// Only a menu without a parent makes a viewport; a submenu finds its parent's through GetViewPort.
// A second call keeps the viewport already open.
void Menu::OpenViewPort() {
    if (m_parent != nullptr) {
        m_viewPort = nullptr;
        return;
    }
    if (m_viewPort != nullptr) return;
    View& view = View::m_instance;
    const float screenW = float(view.m_visibleWidth), screenH = float(view.m_visibleHeight);
    const float frameW = float(view.m_width), frameH = float(view.m_height);
    // The window is given in fractions of the visible area, which is centred in the frame: with
    // 640 visible of 720 and m_windowX 0.25, x is 160 + 40 = 200.
    const auto x = uint16_t(m_windowX * screenW + (frameW - screenW) / 2.0f);
    const auto y = uint16_t(m_windowY * screenH + (frameH - screenH) / 2.0f);
    const auto w = uint16_t(m_windowWidth * screenW);
    const auto h = uint16_t(m_windowHeight * screenH);
    auto* vp = new MenuViewPort(&view, x, y, w, h);
    // Grey 200 with no alpha: the menus clear to nothing visible.
    vp->SetClearColour(200u | 200u << 8 | 200u << 16);
    vp->SetScissorToViewPort(true);
    if ((m_stateFlags & kClearEnabled) == 0) vp->DisableClear();
    View::AddViewPort(vp);
    m_viewPort = vp;
}

void Menu::DeleteViewPort() {
    if (m_viewPort == nullptr || m_parent != nullptr) return;
    // Taken off the view's list before it is deleted, so the view keeps no pointer to a freed
    // viewport.
    View::RemoveViewPort(m_viewPort);
    delete m_viewPort;
    m_viewPort = nullptr;
}

void Menu::SetWindow(float x, float y, float width, float height) {
    m_windowX = x;
    m_windowY = y;
    m_windowWidth = width;
    m_windowHeight = height;
}

// Each graphic fades from the alpha it has now, so a fade begun halfway through another does not
// jump. The title of a stream-0 menu is not among these graphics, since DisplayMenu adds it to the
// viewport's list separately.
void Menu::AlphaMenu(unsigned delay, unsigned length, uint8_t alpha) {
    auto fade = [&](MenuGraphic& graphic) {
        m_AnimManager.Add(new MenuAlphaAnim(&graphic, delay, length, graphic.m_colour.a, alpha, MenuAnim::kPriorityLow));
    };
    fade(m_graphicList);
    fade(m_symbols);
    fade(m_extraSymbols);
    m_cursor.AlphaDown(m_AnimManager, delay, length, alpha);
    fade(m_legend);
}

// Here all five graphics start from the same given alpha, whatever they show at the moment.
void Menu::AlphaMenu(unsigned delay, unsigned length, uint8_t from, uint8_t to) {
    for (MenuGraphic* graphic : {static_cast<MenuGraphic*>(&m_graphicList), static_cast<MenuGraphic*>(&m_symbols),
                                 static_cast<MenuGraphic*>(&m_extraSymbols), static_cast<MenuGraphic*>(&m_cursor),
                                 static_cast<MenuGraphic*>(&m_legend)})
        m_AnimManager.Add(new MenuAlphaAnim(graphic, delay, length, from, to, MenuAnim::kPriorityLow));
}

void Menu::UsePlayer2Cursor() {
    m_cursorName = "cursorp2";
    m_cursor.Set(m_cursorName);
}

void Menu::HideCursor() { m_cursor.m_cursor.SetFlag(MenuGraphic::kHidden); }

// Besides showing the cursor, places it on the current selection.
void Menu::ShowCursor() {
    m_cursor.m_cursor.RemoveFlag(MenuGraphic::kHidden);
    UpdateCursor();
}

bool Menu::IsCursorHidden() const { return m_cursor.m_cursor.HasFlag(MenuGraphic::kHidden); }

// ---- texts ----

void Menu::SetInfoString(const UnicodeString& text) {
    m_infoString.ResetString();
    m_infoString.m_textId = 0;
    m_infoString.m_text = text;
    m_infoString.Setup();
    m_infoString.SetFlag(MenuGraphic::kPlacementChanged);
}

void Menu::SetInfoString(TextID id) { SetInfoString(GetText(id)); }

// Replaces the words only: unlike SetInfoString, it leaves the text id alone and does not mark the
// placement as changed.
void Menu::SetInfoString2(const UnicodeString& text) {
    m_infoString.m_text = text;
    m_infoString.Setup();
}

void Menu::SetInfoString2(TextID id) { SetInfoString2(GetText(id)); }

void Menu::UpdateTitleString() {
    // An id of 0 means the title was given as a string, so the stored text is used.
    if (m_titleId != 0)
        m_menuTitleString.SetText(m_titleId);
    else
        m_menuTitleString.m_text = m_titleText;
    m_menuTitleString.Setup();
}

// The back entry needs the same two conditions as the back key in ProcessMenu, a zero m_backMode
// and a menu beneath on the stack. Change both together, or the legend will offer a key that does
// nothing.
void Menu::CreateLegend() {
    if (m_stream != 0) return;
    m_legend.SetMenu(this);
    if (m_firstItem != nullptr && m_selectLegend != 0) m_legend.Add(348, MenuItemControl::MenuKeySelect);
    if (m_backMode == 0 && mStackPtr[0] > 0) m_legend.Add(349, MenuItemControl::MenuKeyBack);
    m_legend.Setup();
}

void Menu::RecreateLegend() {
    // CreateLegend only adds entries, so the old ones must go first or they would appear twice.
    m_legend.ResetList();
    CreateLegend();
}

// ---- input ----

uint16_t Menu::GetKeys(Controller** controllers) {
    if ((m_menuFlags & kAllPads) != 0) return GetAggregateKeys(controllers);
    uint16_t keys = 0;
    if (m_control != nullptr && controllers != nullptr) {
        Controller* pad = controllers[m_controllerId & 7];
        if (IsControllerConnected(pad)) keys = m_control->ProcessKeys(pad);
    }
    // Written on each call, so the font manager's flag also drops when the key is released or no
    // pad is connected.
    FontManager::m_fm.m_menuKeyR1 = (keys & MenuItemControl::MenuKeyFontManager) != 0;
    return keys;
}

// Joins the keys of all connected pads; a key counts when at least one of them gives it.
uint16_t Menu::GetAggregateKeys(Controller** controllers) {
    uint16_t keys = 0;
    if (m_control != nullptr && controllers != nullptr)
        for (int i = 0; i < kControllerCount; ++i)
            if (IsControllerConnected(controllers[i])) keys = uint16_t(keys | m_control->ProcessKeys(controllers[i]));
    FontManager::m_fm.m_menuKeyR1 = (keys & MenuItemControl::MenuKeyFontManager) != 0;
    return keys;
}

// The delay is counted before the state is looked at: a delay of 3 refuses three calls, and the
// fourth goes on to the checks. The legend runs even for a menu that is not editable, which then
// still answers false.
bool Menu::ReadyToProcess(Controller** controllers) {
    if (m_processDelay != 0) {
        --m_processDelay;
        return false;
    }
    if (m_state != kOpen) return false;
    if (m_stream == 0) m_legend.Process(GetAggregateKeys(controllers));
    return IsEditable();
}

// One frame of input, in order of precedence: back, then the next menu, then the cursor, then the
// selected item. Back and next menu return at once, so the selected item does not act on the same
// keys.
void Menu::ProcessMenu(Controller** controllers) {
    if (!ReadyToProcess(controllers)) return;
    if (!m_IsOutGame) CheckControllerConnected();
    const uint32_t keys = GetKeys(controllers);
    if ((keys & MenuItemControl::MenuKeyBack) != 0 && m_backMode == 0 && mStackPtr[0] > 0) {
        // Set immediately, though the close itself is queued: from the next frame ReadyToProcess
        // refuses keys, so back cannot be posted twice.
        m_state = kClosing;
        TriggerCloseTransition(false);
        PostClose(this, true, true);
        return;
    }
    if ((keys & MenuItemControl::MenuKeyGotoNextMenu) != 0 && m_nextMenu != nullptr) {
        TriggerCloseTransition(true);
        PostOpen(m_nextMenu, true, true);
        // This menu stays open until the queued opening runs, so the delay stops a held key from
        // posting it again during the transition.
        SetProcessDelay();
        return;
    }
    if ((keys & MenuItemControl::MenuKeyUp) != 0) CursorUp();
    if ((keys & MenuItemControl::MenuKeyDown) != 0) CursorDown();
    // Runs after the cursor moves, so the item just reached gets this frame's keys, not the one
    // left behind.
    if (m_selected != nullptr && m_state != kClosing) m_selected->Execute(controllers);
}

// Expects an array with an entry for each pad in the order list; -1 means no pad is connected.
int Menu::FindFirstConnectedController(Controller** controllers) {
    static constexpr int kOrder[kControllerCount] = {0, 4, 1, 2, 3, 5, 6, 7};
    for (int pad : kOrder)
        if (IsControllerConnected(controllers[pad])) return pad;
    return -1;
}

void Menu::CheckControllerConnected() {
    auto** pads = const_cast<Controller**>(gController);
    if (IsControllerConnected(pads[m_controllerId & 7])) return;
    const int pad = FindFirstConnectedController(pads);
    // With no pad connected the menu keeps its old one, and GetKeys then reads no keys from it
    // until one is plugged in.
    if (pad < 0) return;
    SetControllerID(uint8_t(pad));
    if (!m_IsOutGame && ms_controllerChanged != nullptr) ms_controllerChanged(uint8_t(pad));
}
