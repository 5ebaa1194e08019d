/*
 * Runs the menu rows that step through values between two arrows. Execute reads the keys and calls
 * the virtual Next or Previous, which change a MenuVariable or the current popup; a step that
 * succeeds sets m_needsUpdate. Display then refills m_list and calls DisplayCurrentItem, where a
 * variable-bound row rebuilds its text if needed. Layout goes in a fixed order:
 * SelectionBase::Update places the arrows and computes m_valueCentre, then the text is set, then
 * AdjustArrows positions it. The menu's m_selectionWidth and m_valueColumnWidth are shared by its
 * rows and drive that layout.
 */
#include "menu/SelectionItem.h"

#include <cstdio>

#include "data/Currency.h"
#include "manage/season/Date.h"
#include "menu/Menu.h"
#include "menu/PopupMenu.h"
#include "platform/RealTimeClock.h"

float SelectionBase::DefaultOffset = 20.0f / 640.0f;

namespace {

// 20 pixels of the screen's width.
float TwentyPixels() { return 20.0f / float(MenuGraphic::ms_displayWidth > 0 ? MenuGraphic::ms_displayWidth : 640); }
// Layout is in fractions of the screen's width. A display width of zero or less falls back to 640,
// which also avoids dividing by zero.
float OnePixel() { return 1.0f / float(MenuGraphic::ms_displayWidth > 0 ? MenuGraphic::ms_displayWidth : 640); }

UnicodeString Ascii(const char* text) {
    UnicodeString s;
    s.BuildFromAsciiString(text);
    return s;
}

// Each nibble is one decimal digit: 0x27 gives 2 * 10 + 7 = 27.
int FromBcd(uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); }

}  // namespace

// ---- SelectionBase ----

SelectionBase::SelectionBase(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), MenuItem(title, control, predicate) {
    Construct();
}

SelectionBase::SelectionBase(const UnicodeString& title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), MenuItem(title, control, predicate) {
    Construct();
}

// Shared by both constructors. The members added to m_list are fields of this item, so the list
// must not own them. The bar takes the first standard colour with its alpha lowered to 32.
void SelectionBase::Construct() {
    // The list only points at the item's own graphics.
    m_list.RemoveFlag(MenuGraphic::kOwnsMembers);
    m_leftArrow.SetLabel("left_arrow");
    m_rightArrow.SetLabel("right_arrow");
    RGBA32 bar = MenuGraphic::m_StandardColours[0];
    bar.a = 32;
    m_highlightBar.m_colour = bar;
}

// An arrow whose symbol is not found counts as zero wide, so the layout closes up instead of
// failing.
float SelectionBase::ArrowWidth(MenuGraphicInstance& arrow) {
    MenuGraphic* symbol = arrow.GetGraphic();
    return symbol != nullptr ? symbol->Width() * arrow.m_scale : 0.0f;
}

float SelectionBase::ArrowHeight(MenuGraphicInstance& arrow) {
    MenuGraphic* symbol = arrow.GetGraphic();
    return symbol != nullptr ? symbol->Height() * arrow.m_scale : 0.0f;
}

float SelectionBase::MenuSelectionWidth() const { return m_parent != nullptr ? m_parent->m_selectionWidth : 0.0f; }

float SelectionBase::MenuValueColumn() const { return m_parent != nullptr ? m_parent->m_valueColumnWidth : 0.0f; }

void SelectionBase::Execute(Controller** controllers) {
    // Cleared before the early return, so that LastKeys and the derived Execute do not see the
    // keys of an earlier call.
    m_lastKeys = 0;
    if (m_control == nullptr || controllers == nullptr) return;
    const int pad = m_parent != nullptr ? m_parent->m_controllerId : 0;
    // The mask keeps the index within 0 to 7; the caller's array needs an entry for the menu's
    // controller.
    const uint32_t keys = m_control->ProcessKeys(controllers[pad & 7]);
    m_lastKeys = keys;
    const uint32_t anyKey = MenuItemControl::MenuKeySelect | MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight;
    if (!IsAvailable() || !IsEditable()) {
        if ((keys & anyKey) != 0) TriggerSFX(kSfxRefused);
        return;
    }
    // Next and Previous decide whether the step is possible. On success the flag makes the next
    // display lay the row out again; on failure the value and the layout stay as they were.
    auto step = [&](bool forward) {
        if (forward ? Next() : Previous()) {
            TriggerSFX(kSfxStep);
            (forward ? m_rightArrow : m_leftArrow).Trigger(m_parent, 0);
            m_needsUpdate = 1;
        } else {
            TriggerSFX(kSfxRefused);
        }
    };
    // If both direction bits are set, the forward step wins. Select is tested on its own, so it
    // can follow a step in the same call.
    if ((keys & 0x2000) != 0) {
        step(true);
    } else if ((keys & 0x8000) != 0) {
        step(false);
    }
    if ((keys & MenuItemControl::MenuKeySelect) != 0) SelectPressed();
}

// Example: m_x 0.1, column 0.3, DefaultOffset 0.03125 and selection width 0.2 put the left arrow
// at 0.43125 and the right one at 0.63125. With arrows 0.02 wide, the bar starts at 0.45125, is
// 0.18 wide, and the value is centred at 0.54125. A menu without a value column starts the left
// arrow two pixels before m_x instead.
void SelectionBase::Update() {
    const float column = MenuValueColumn();
    float left = 0.0f;
    if (column == 0.0f) {
        left = m_x - 2.0f * OnePixel();
    } else if (m_arrowsAtOffset != 0) {
        left = m_x + column;
    } else {
        left = m_x + DefaultOffset + column;
    }
    m_leftArrow.SetXY(left, m_y);
    const float right = left + MenuSelectionWidth();
    m_rightArrow.SetXY(right, m_y);
    const float arrowWidth = ArrowWidth(m_leftArrow), arrowHeight = ArrowHeight(m_leftArrow);
    m_highlightBar.SetXY(left + arrowWidth, m_y - arrowHeight + MenuGraphic::pixelY);
    m_highlightBar.SetWH(right - (left + arrowWidth), arrowHeight);
    m_valueCentre.x = ((left + arrowWidth) + right) / 2.0f;
    m_valueCentre.y = m_y;
    UpdateHighlight();
}

void SelectionBase::UpdateHighlight() {
    // The standard highlight goes off when all three flags are set, and comes back as soon as one
    // of them is clear. m_highlightAllowed starts at zero in this class, and the SelectionItem
    // constructors set it.
    SetIsAllowHighlighted(!(m_arrowsFirst != 0 && m_highlighted != 0 && m_highlightAllowed != 0));
}

void SelectionBase::SetArrowsFirst(bool on) {
    m_arrowsFirst = on ? 1 : 0;
    SetIsAllowHighlighted(!on);
}

void SelectionBase::SetAvailableColour(bool available) {
    MenuItem::SetAvailableColour(available);
    const bool selected = m_parent != nullptr && m_parent->m_selected == this;
    // Selected implies a parent, so IsCurrentMenu can be called here without another null check.
    // UpdateHighlight later reads the flag stored here.
    m_highlighted = available && selected && m_parent->IsCurrentMenu() ? 1 : 0;
    const bool bright = m_highlighted != 0 || (m_lookFlags & kAlwaysHighlighted) != 0;
    const RGBA32& standard = MenuGraphic::m_StandardColours[bright ? kColourHighlight : kColourNormal];
    CXFORM c;
    c.rAdd = standard.r;
    c.gAdd = standard.g;
    c.bAdd = standard.b;
    // The list starts from the title's colour transform and the standard colour is combined on top
    // as the add terms, so the arrows and the value follow the title's colouring.
    CXFORM own = m_titleString.GetColourCXF();
    m_list.SetColourCXF(&own);
    m_list.CombineCXF(&c);
}

void SelectionBase::Display(MenuGraphicList& list) {
    MenuItem::Display(list);
    if (m_parent != nullptr && m_parent->m_selected == this && m_parent->IsCurrentMenu() && m_arrowsShown != 0 &&
        !m_highlightBar.HasFlag(MenuGraphic::kHidden))
        list.Add(&m_highlightBar);
    // The list is emptied and refilled on each display, because the arrows can be switched off and
    // the derived class supplies the value.
    m_list.Reset();
    if (m_arrowsShown != 0) {
        m_list.Add(&m_leftArrow);
        m_list.Add(&m_rightArrow);
    }
    DisplayCurrentItem(m_list);
    list.Add(&m_list);
    // Comes after DisplayCurrentItem because SelectionItem refreshes m_highlighted there through
    // SetAvailableColour.
    UpdateHighlight();
}

// ---- SelectionItem ----

SelectionItem::SelectionItem(TextID title, MenuItemControl* control, Predicate predicate, MenuVariable* variable,
                             const TextID* names, Callback callback, int32_t callbackOnChange)
    : MenuBase(&m_Info), SelectionBase(title, control, predicate), m_variable(variable), m_nameIds(names),
      m_callback(callback), m_callbackOnChange(callbackOnChange) {
    m_highlightAllowed = 1;
}

// The names array is kept by pointer, so it must outlive the item. The constructors set either
// m_nameStrings or m_nameIds and leave the other null, which is how ValueText tells them apart.
SelectionItem::SelectionItem(const UnicodeString& title, MenuItemControl* control, Predicate predicate,
                             MenuVariable* variable, const UnicodeString* names, Callback callback,
                             int32_t callbackOnChange)
    : MenuBase(&m_Info), SelectionBase(title, control, predicate), m_variable(variable), m_nameStrings(names),
      m_callback(callback), m_callbackOnChange(callbackOnChange) {
    m_highlightAllowed = 1;
}

SelectionItem::SelectionItem(const UnicodeString& title, MenuItemControl* control, Predicate predicate,
                             MenuVariable* variable, const TextID* names, Callback callback, int32_t callbackOnChange)
    : MenuBase(&m_Info), SelectionBase(title, control, predicate), m_variable(variable), m_nameIds(names),
      m_callback(callback), m_callbackOnChange(callbackOnChange) {
    m_highlightAllowed = 1;
}

SelectionItem::SelectionItem(TextID title, MenuItemControl* control, Predicate predicate, MenuVariable* variable,
                             const UnicodeString* names, Callback callback, int32_t callbackOnChange)
    : MenuBase(&m_Info), SelectionBase(title, control, predicate), m_variable(variable), m_nameStrings(names),
      m_callback(callback), m_callbackOnChange(callbackOnChange) {
    m_highlightAllowed = 1;
}

void SelectionItem::Execute(Controller** controllers) {
    // Has to run first: it fills m_lastKeys, which the test below reads. When m_callbackOnChange
    // is set, Next and Previous make the call instead, so select does not repeat it.
    SelectionBase::Execute(controllers);
    if (m_callbackOnChange == 0 && m_callback != nullptr && (m_lastKeys & MenuItemControl::MenuKeySelect) != 0 &&
        IsAvailable() && IsEditable())
        m_callback(this);
}

// m_ownSelection makes the item's own setting override the menu's flag. Without it, an item that
// has no parent shows unavailable values too.
bool SelectionItem::IsDisplayAvailableOnly() const {
    if (m_ownSelection != 0) return m_showAvailableOnly != 0;
    return m_parent != nullptr && (m_parent->m_menuFlags & Menu::kSkipUnavailable) != 0;
}

// In available-only mode the variable's Next is used and the text is left to DisplayCurrentItem,
// which rebuilds it on each display. Otherwise NextRaw is used and the text is rebuilt at once.
// The callback comes last, so it sees the new value. A variable without a range returns false,
// which Execute answers with the refused sound.
bool SelectionItem::Next() {
    if (m_variable == nullptr || !m_variable->HasRange()) return false;
    if (IsDisplayAvailableOnly()) {
        m_variable->Next();
    } else {
        m_variable->NextRaw();
        Update();
    }
    if (m_callbackOnChange != 0 && m_callback != nullptr) m_callback(this);
    return true;
}

// The mirror of Next, with the same split between the two modes and the same late callback.
bool SelectionItem::Previous() {
    if (m_variable == nullptr || !m_variable->HasRange()) return false;
    if (IsDisplayAvailableOnly()) {
        m_variable->Previous();
    } else {
        m_variable->PreviousRaw();
        Update();
    }
    if (m_callbackOnChange != 0 && m_callback != nullptr) m_callback(this);
    return true;
}

// Advances the variable without the range test, the raw mode or the callback that Next has, then
// rebuilds the text in either mode.
void SelectionItem::UpdateValue() {
    if (m_variable != nullptr) m_variable->Next();
    UpdateValueString();
}

// Names are indexed from the variable's minimum: with a minimum of 5, the value 7 reads entry 2.
// There is no upper check, so the array needs a name for each value up to the maximum. Names take
// precedence over the none text for zero, and a value below the minimum falls through to the none
// text or the number.
UnicodeString SelectionItem::ValueText(int64_t value) const {
    const int64_t index = value - (m_variable != nullptr ? m_variable->GetMin() : 0);
    if (m_nameStrings != nullptr && index >= 0) return m_nameStrings[index];
    if (m_nameIds != nullptr && index >= 0) return GetText(m_nameIds[index]);
    if (m_zeroMeansNone != 0 && value == 0) return GetText(kNone);
    char number[32];
    // The trailing space separates the number from the unit appended below; without a unit it is
    // left out.
    std::snprintf(number, sizeof number, m_unit.IsEmpty() ? "%lld" : "%lld ", static_cast<long long>(value));
    UnicodeString text = Ascii(number);
    if (!m_unit.IsEmpty()) text.Append(m_unit);
    return text;
}

void SelectionItem::PrepareValueString() {
    bool hidden = false;
    // The arrows and the bar are hidden for an integer variable without a range, and then only if
    // the row puts its arrows first and has no title. The loop below also clears the flag, so they
    // return when this no longer holds.
    if (m_variable != nullptr && !m_variable->IsFloat() && !m_variable->HasRange())
        hidden = m_arrowsFirst != 0 && m_titleString.m_text.IsEmpty();
    for (MenuGraphic* g : {static_cast<MenuGraphic*>(&m_leftArrow), static_cast<MenuGraphic*>(&m_rightArrow),
                           static_cast<MenuGraphic*>(&m_highlightBar)}) {
        if (hidden) {
            g->SetFlag(MenuGraphic::kHidden);
        } else {
            g->RemoveFlag(MenuGraphic::kHidden);
        }
    }
    // Named explicitly because the virtual Update leads to UpdateValueString, which calls this
    // method, and would recurse without end.
    SelectionBase::Update();
}

// In available-only mode the colour is left alone. Otherwise an available value is white and an
// unavailable one black, both at alpha 128.
void SelectionItem::ColourValueString(int64_t value) {
    if (IsDisplayAvailableOnly() || m_variable == nullptr) return;
    m_valueString.m_colour = m_variable->IsValueAvailable(value) ? RGBA32{255, 255, 255, 128} : RGBA32{0, 0, 0, 128};
}

void SelectionItem::UpdateValueString() {
    // Must come before AdjustArrows, since it computes the m_valueCentre at which the text is
    // placed.
    PrepareValueString();
    const int64_t value = m_variable != nullptr ? m_variable->Get() : 0;
    m_valueString.m_text = ValueText(value);
    AdjustArrows();
    ColourValueString(value);
}

void SelectionItem::AdjustArrows() {
    m_valueString.m_alignment = MenuString::kCentre;
    m_valueString.SetXY(m_valueCentre.x, m_valueCentre.y);
    // Setup follows the new text, alignment and position, so callers must set m_text before
    // calling AdjustArrows.
    m_valueString.Setup();
    m_valueString.SetFlag(MenuGraphic::kPlacementChanged);
}

// Measures the widest value text, so the result does not change with the current choice. A
// variable from 0 to 1000 has its values 0 to 255 measured. If the maximum is not bounded, the
// current text's width is returned without the 20 pixel margin.
float SelectionItem::RightWidth() {
    if (m_variable == nullptr) return m_valueString.Width();
    if (!m_variable->IsBounded(m_variable->GetMax())) return m_valueString.Width();
    float widest = 0.0f;
    MenuString measure;
    measure.Format(m_valueString);
    const bool availableOnly = IsDisplayAvailableOnly();
    const int64_t lo = m_variable->GetMin(), hi = m_variable->GetMax();
    // A wide range is measured by its ends and a few values: the names run
    // out long before.
    for (int64_t v = lo; v <= hi && v - lo < 256; ++v) {
        // Values that stepping passes over in this mode must not widen the row.
        if (availableOnly && !m_variable->IsValueAvailable(v)) continue;
        measure.m_text = ValueText(v);
        measure.Setup();
        if (measure.Width() > widest) widest = measure.Width();
    }
    return widest + TwentyPixels();
}

// Must agree with SelectionBase::Update: the offset is added in the same case as there. With
// column 0.3, selection width 0.2, arrow 0.02 and offset 0.03125 the result is 0.55125.
float SelectionItem::FullWidth() {
    const float column = MenuValueColumn();
    float width = column + MenuSelectionWidth() + ArrowWidth(m_rightArrow);
    if (m_arrowsAtOffset == 0 && column != 0.0f) width += DefaultOffset;
    return width;
}

void SelectionItem::DisplayCurrentItem(MenuGraphicList& list) {
    // Available-only rows are rebuilt on each display, others when m_needsUpdate asks for it. The
    // flag starts at 1, so the first display builds the text.
    if (IsDisplayAvailableOnly() || m_needsUpdate != 0) {
        Update();
        m_needsUpdate = 0;
    }
    SetAvailableColour(IsAvailable());
    list.Add(&m_valueString);
}

// ---- time, date, currency ----

TimeSelectionItem::TimeSelectionItem(TextID title, MenuItemControl* control, Predicate predicate,
                                     MenuVariable* variable, float selectionWidth)
    : MenuBase(&m_Info), SelectionItem(title, control, predicate, variable, static_cast<const TextID*>(nullptr)),
      m_selectionWidth(selectionWidth) {}

void TimeSelectionItem::UpdateValueString() {
    // Written to the menu before PrepareValueString, whose layout reads it back. The width belongs
    // to the menu, so it affects its other rows as well.
    if (m_parent != nullptr) m_parent->m_selectionWidth = m_selectionWidth;
    const int64_t v = m_variable != nullptr ? m_variable->Get() : 0;
    // 19 gives 9 hours and 30 minutes, shown as 09:30; 20 gives 10 and 0, shown as 10:00. The zero
    // added after the minutes works because they are either 0 or 30.
    const int hours = int(v / 2), minutes = int(v % 2) * 30;
    char text[16];
    std::snprintf(text, sizeof text, "%s%d:%d%s", hours < 10 ? "0" : "", hours, minutes, minutes < 10 ? "0" : "");
    PrepareValueString();
    m_valueString.m_text = Ascii(text);
    AdjustArrows();
    if (m_variable != nullptr)
        m_valueString.m_colour = m_variable->IsValueAvailable(v) ? RGBA32{255, 255, 255, 128} : RGBA32{0, 0, 0, 128};
}

DateSelectionItem::DateSelectionItem(TextID title, MenuItemControl* control, Predicate predicate,
                                     MenuVariable* variable, float selectionWidth, int8_t minimumOffset,
                                     int8_t maximumOffset)
    : MenuBase(&m_Info), SelectionItem(title, control, predicate, variable, static_cast<const TextID*>(nullptr)),
      m_selectionWidth(selectionWidth), m_minimumOffset(minimumOffset), m_maximumOffset(maximumOffset) {}

void DateSelectionItem::UpdateValueString() {
    if (m_parent != nullptr) m_parent->m_selectionWidth = m_selectionWidth;
    int64_t offset = m_variable != nullptr ? m_variable->Get() : 0;
    // With bounds 0 and 6, an offset of 7 becomes 0 and -1 becomes 6. The variable is written back
    // below if this changed the offset, so the next step starts from the shown day.
    if (offset > m_maximumOffset) {
        offset = m_minimumOffset;
    } else if (offset < m_minimumOffset) {
        offset = m_maximumOffset;
    }
    if (m_variable != nullptr && m_variable->Get() != offset) m_variable->Set(offset);
    uint8_t clock[8] = {};
    // 1 January 2000 is used when the clock cannot be read.
    unsigned year = 2000, month = 1, day = 1;
    if (platform::ReadRealTimeClock(clock)) {
        day = unsigned(FromBcd(clock[5]));
        month = unsigned(FromBcd(clock[6]));
        year = 2000u + unsigned(FromBcd(clock[7]));
    }
    // The month is checked first because DaysInMonth is called with it on the next line.
    if (month < 1 || month > 12) month = 1;
    if (day < 1 || day > Date::DaysInMonth(year, month)) day = 1;
    const Date today(year, month, day);
    // A Date converts to a 16-bit day number. The sum is made in int so that a negative offset
    // works, then narrowed back.
    const Date shown(static_cast<uint16_t>(int(uint16_t(today)) + int(offset)));
    unsigned y = 0, m = 1, d = 1;
    shown.GetYmd(y, m, d);
    PrepareValueString();
    // Day of week and month count from 1, hence the minus one: weekday 1 gives id 1605 and month 3
    // gives 1540.
    UnicodeString text = GetText(TextID(kFirstWeekday + shown.GetDayOfWeek() - 1));
    char number[16];
    std::snprintf(number, sizeof number, " %u ", d);
    text.Append(number);
    text.Append(GetText(TextID(kFirstMonth + m - 1)));
    m_valueString.m_text = text;
    AdjustArrows();
}

CurrencySelectionItem::CurrencySelectionItem(TextID title, MenuItemControl* control, Predicate predicate,
                                             MenuVariable* variable, float selectionWidth)
    : MenuBase(&m_Info), SelectionItem(title, control, predicate, variable, static_cast<const TextID*>(nullptr)),
      m_selectionWidth(selectionWidth) {}

void CurrencySelectionItem::UpdateValueString() {
    if (m_parent != nullptr) m_parent->m_selectionWidth = m_selectionWidth;
    const int64_t v = m_variable != nullptr ? m_variable->Get() : 0;
    PrepareValueString();
    // The value is narrowed to 32 unsigned bits, so the variable should hold an amount from 0 to
    // 4294967295.
    m_valueString.m_text = Ascii(CurrencyLogic::GetDisplayValue(uint32_t(v), false).c_str());
    AdjustArrows();
}

// ---- PopupMenuSelectionItem ----

PopupMenuSelectionItem::PopupMenuSelectionItem(const UnicodeString& title, MenuItemControl* control,
                                               Predicate predicate)
    : MenuBase(&m_Info), SelectionItem(title, control, predicate, nullptr, static_cast<const TextID*>(nullptr)) {
    Construct();
}

PopupMenuSelectionItem::PopupMenuSelectionItem(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), SelectionItem(title, control, predicate, nullptr, static_cast<const TextID*>(nullptr)) {
    Construct();
}

// There is no variable behind this item. The none text stands until Update puts the current
// popup's title in its place.
void PopupMenuSelectionItem::Construct() {
    m_valueString.SetText(kNone);
    m_showPending = 1;
    SetArrowsFirst(true);
}

int PopupMenuSelectionItem::SlotOf(const PopupMenu* popup) const {
    for (int i = 0; i < kSlots; ++i)
        if (m_slots[i] == popup) return i;
    return -1;
}

// Takes the first free slot and keeps the pointer, so the popup must not be null and must outlive
// its use here. The first popup added becomes the current one.
bool PopupMenuSelectionItem::AddMenu(PopupMenu* popup) {
    for (int i = 0; i < kSlots; ++i) {
        if (m_slots[i] != nullptr) continue;
        m_slots[i] = popup;
        popup->SetParent(m_parent);
        if (m_count == 0) {
            m_current = popup;
            m_index = i;
        }
        ++m_count;
        return true;
    }
    return false;
}

void PopupMenuSelectionItem::SetControllerID(unsigned char id) {
    for (PopupMenu* popup : m_slots)
        if (popup != nullptr) popup->SetControllerID(id);
}

bool PopupMenuSelectionItem::Next() {
    if (m_count <= 1 || Menu::mMenuState == 1 || Menu::mMenuState == 2) return false;
    int slot = SlotOf(m_current);
    // More than one slot is filled at this point, so the search ends. With slots 0 to 2 filled and
    // 2 current, it passes 3 to 9 and wraps to 0.
    do {
        slot = (slot + 1) % kSlots;
    } while (m_slots[slot] == nullptr);
    SwitchTo(m_slots[slot]);
    m_index = slot;
    return true;
}

bool PopupMenuSelectionItem::Previous() {
    if (m_count <= 1 || Menu::mMenuState == 1 || Menu::mMenuState == 2) return false;
    int slot = SlotOf(m_current);
    do {
        // Adding kSlots - 1 steps back without a negative remainder: from slot 0 it gives 9.
        slot = (slot + kSlots - 1) % kSlots;
    } while (m_slots[slot] == nullptr);
    SwitchTo(m_slots[slot]);
    m_index = slot;
    return true;
}

// The outgoing popup is faded out while m_current still points at it. Update comes last because it
// takes the row's text from the new m_current.
void PopupMenuSelectionItem::SwitchTo(PopupMenu* next) {
    if (m_current != nullptr) {
        m_current->SetOutTransition("fade_out_transition");
        m_current->TriggerCloseTransition(true);
        m_current->SetAlwaysDisplayOff(0);
    }
    m_current = next;
    if (next->m_parent == nullptr) next->SetParent(m_parent);
    next->SetInTransition("fade_in_transition");
    next->SetAlwaysDisplay(true);
    Update();
}

void PopupMenuSelectionItem::Update() {
    if (m_current != nullptr) m_valueString.m_text = m_current->GetTitleText();
    // With one popup or none there is nothing to step to, and Next and Previous refuse, so the
    // arrows and the bar are hidden.
    const bool single = m_count <= 1;
    for (MenuGraphic* g : {static_cast<MenuGraphic*>(&m_leftArrow), static_cast<MenuGraphic*>(&m_rightArrow),
                           static_cast<MenuGraphic*>(&m_highlightBar)}) {
        if (single) {
            g->SetFlag(MenuGraphic::kHidden);
        } else {
            g->RemoveFlag(MenuGraphic::kHidden);
        }
    }
    // Computes the value's centre that AdjustArrows then uses, so the two calls must stay in this
    // order.
    SelectionBase::Update();
    AdjustArrows();
}

void PopupMenuSelectionItem::DisplayCurrentItem(MenuGraphicList& list) {
    list.Add(&m_valueString);
    // Showing the first popup waits for the first display with a current popup, and happens once.
    // The parent is passed again because AddMenu may have run before this item had one.
    if (m_showPending == 0 || m_current == nullptr) return;
    m_current->SetParent(m_parent);
    m_current->SetAlwaysDisplay(true);
    Update();
    m_showPending = 0;
}

void PopupMenuSelectionItem::SelectPressed() {
    if (m_current == nullptr) return;
    m_current->Open();
    TriggerSFX(kSfxMenuOpened);
}

// Measures the titles of all filled slots, so the width stays the same whichever popup is current.
float PopupMenuSelectionItem::RightWidth() {
    float widest = 0.0f;
    MenuString measure;
    measure.Format(m_valueString);
    for (PopupMenu* popup : m_slots) {
        if (popup == nullptr) continue;
        measure.m_text = popup->GetTitleText();
        measure.Setup();
        if (measure.Width() > widest) widest = measure.Width();
    }
    return widest + TwentyPixels();
}

// ---- TextBoxSelectionItem ----

TextBoxSelectionItem::TextBoxSelectionItem(TextID title, MenuItemControl* control, Predicate predicate,
                                           MenuVariable* variable, const TextID* names)
    : MenuBase(&m_Info), SelectionItem(title, control, predicate, variable, names) {
    m_textBox.SetDocument("TextBoxCP");
    m_arrowsShown = 1;
}

// Can be called again for another look: the document is replaced and the box reset before the
// title is added, and Setup comes after the text, position and menu are set.
void TextBoxSelectionItem::FillTextBox(const char* label) {
    m_textBox.SetDocument(label);
    m_textBox.Reset();
    m_textBox.AddString(GetTitleText());
    // Where the menu's first line goes: the look may have moved it since the
    // item was added.
    if (m_parent != nullptr && m_parent->FirstItem() == this) {
        m_textBox.SetXY(m_parent->m_itemFormat.m_position.x, m_parent->m_itemFormat.m_position.y);
    } else {
        m_textBox.SetXY(m_x, m_y);
    }
    m_textBox.SetMenu(m_parent);
    m_textBox.Setup();
    m_leftArrow.SetAlpha(128);
    m_rightArrow.SetAlpha(128);
}

void TextBoxSelectionItem::UpdateValueString() {
    // The base call builds the text and lays the arrows out as in a normal row; the code below
    // then overrides their places and the bar's. With the value at 0.5, RightWidth 0.2 and arrows
    // 0.02 wide, the arrows go to 0.38 and 0.6 and the bar spans 0.4 to 0.6.
    SelectionItem::UpdateValueString();
    // The value stays where the dialog put it; the arrows stand either side.
    const float half = RightWidth() / 2.0f;
    const float vx = m_valueString.m_position.x, vy = m_valueString.m_position.y;
    const float arrowWidth = ArrowWidth(m_leftArrow), arrowHeight = ArrowHeight(m_leftArrow);
    const float left = vx - half - arrowWidth, right = vx + half;
    m_leftArrow.SetXY(left, vy);
    m_rightArrow.SetXY(right, vy);
    m_highlightBar.SetXY(left + arrowWidth, vy - arrowHeight + MenuGraphic::pixelY);
    m_highlightBar.SetWH(right - (left + arrowWidth), arrowHeight);
}

void TextBoxSelectionItem::AdjustArrows() {
    // The dialog's field position holds the value; without one it goes a
    // line below the item.
    m_valueString.m_alignment = MenuString::kCentre;
    // Called through the base UpdateValueString in place of the centring version, so a position
    // set by the dialog is not overwritten by m_valueCentre.
    if (m_fieldPlaced == 0)
        m_valueString.SetXY(m_x, m_y + (m_parent != nullptr ? m_parent->m_lineSpacing : 0.0f));
    m_valueString.Setup();
    m_valueString.SetFlag(MenuGraphic::kPlacementChanged);
}

void TextBoxSelectionItem::SetAvailableColour(bool available) { SelectionBase::SetAvailableColour(available); }

void TextBoxSelectionItem::Display(MenuGraphicList& list) {
    // Without the text box the item displays as a normal row. With it, MenuItem::Display is not
    // called and the box shows the title instead.
    if (m_useTextBox == 0) {
        SelectionBase::Display(list);
        return;
    }
    SetAvailableColour(IsAvailable());
    list.Add(&m_textBox);
    if (m_parent != nullptr && m_parent->m_selected == this && m_arrowsShown != 0) list.Add(&m_highlightBar);
    m_list.Reset();
    if (m_arrowsShown != 0) {
        m_list.Add(&m_leftArrow);
        m_list.Add(&m_rightArrow);
    }
    DisplayCurrentItem(m_list);
    list.Add(&m_list);
}
