/*
 * Connects an item's state to what is drawn and what its keys do. On the drawing side, Display
 * asks the predicate for availability, lets SetAvailableColour tint the title and value strings,
 * then places the title and adds it to the graphic list. On the input side, Execute picks the
 * parent menu's pad, has the item's key control turn it into a key mask, and answers with a
 * callback or a refusal sound. Both sides work without a parent: pad 0 is read and the item counts
 * as highlighted.
 */
#include "menu/MenuItem.h"

#include "app/Launcher.h"
#include "menu/Menu.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuGraphicList.h"

namespace {

// A colour as a transform: the colour added to zero multipliers, so every
// pixel takes it; the alpha is kept.
CXFORM TintOf(const RGBA32& colour) {
    CXFORM c;
    // With zero multipliers the source colour drops out: a red of 255 and a colour.r of 90 give
    // 255 * 0 + 90 = 90, and a black pixel gives 90 too.
    c.rMul = c.gMul = c.bMul = 0;
    c.rAdd = colour.r;
    c.gAdd = colour.g;
    c.bAdd = colour.b;
    return c;
}

}  // namespace

// m_titleText stays empty here, which is how GetTitleText knows to look the title up by its id.
MenuItem::MenuItem(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), m_titleId(title), m_control(control), m_predicate(predicate) {
    m_titleString.SetText(title);
}

MenuItem::MenuItem(const UnicodeString& title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), m_titleString(title), m_titleText(title), m_control(control), m_predicate(predicate) {}

void MenuItem::LowLight(bool on) {
    CXFORM c = on ? TintOf(MenuGraphic::m_StandardColours[kColourLowLight]) : CXFORM::Identity();
    m_titleString.SetColourCXF(&c);
    m_valueString.SetColourCXF(&c);
}

// Only the title goes into the list; the value string is tinted along with it but not added here.
void MenuItem::Display(MenuGraphicList& list) {
    SetAvailableColour(IsAvailable());
    m_titleString.SetXY(m_x, m_y);
    list.Add(&m_titleString);
}

ViewPort* MenuItem::GetViewPort() { return m_parent != nullptr ? m_parent->GetViewPort() : nullptr; }

void MenuItem::Format(MenuString& look) {
    m_titleString.Format(look);
    m_valueString.Format(look);
}

void MenuItem::SetAvailableColour(bool available) {
    // This has to come first: LowLight replaces the transform of both strings, so run later it
    // would wipe out the colour combined below.
    LowLight(!available);
    const bool showEditability = (m_stateFlags & kShowEditability) != 0;
    if (showEditability) {
        const bool editable = IsEditable() || (m_parent != nullptr && m_parent->IsEditable());
        CXFORM c = IsHighlighted() && editable ? CXFORM::Identity()
                                               : TintOf(MenuGraphic::m_StandardColours[kColourNotEditable]);
        m_titleString.SetColourCXF(&c);
        m_valueString.SetColourCXF(&c);
    }
    // Only the selected item of a menu on top of its stream is highlighted;
    // an item inside no menu always is.
    int colour = kColourNormal;
    if (m_parent == nullptr || (m_parent->m_selected == this && m_parent->IsCurrentMenu())) colour = kColourHighlight;
    // The later test wins. A selected item of the current menu gets colour 2 with look flags 0x1
    // and colour 3 with 0x0, while 0x2 gives colour 2 even to an unselected item.
    if ((m_lookFlags & kAllowHighlight) == 0) colour = kColourNormal;
    if ((m_lookFlags & kAlwaysHighlighted) != 0) colour = kColourHighlight;
    CXFORM c = TintOf(MenuGraphic::m_StandardColours[colour]);
    // A low-lit item stays low-lit unless its editability look replaces it.
    if (showEditability) {
        m_titleString.SetColourCXF(&c);
        m_valueString.SetColourCXF(&c);
    } else {
        m_titleString.CombineCXF(&c);
        m_valueString.CombineCXF(&c);
    }
}

const UnicodeString& MenuItem::GetTitleText() const {
    return !m_titleText.IsEmpty() ? m_titleText : GetText(m_titleId);
}

// The text is stored twice: m_titleText answers GetTitleText, and the title string holds the copy
// that is drawn. An empty title makes GetTitleText fall back to the text of m_titleId.
void MenuItem::ResetTitle(const UnicodeString& title) {
    m_titleText = title;
    m_titleString.SetText(1303);
    m_titleString.m_text = title;
    m_titleString.Setup();
}

void MenuItem::TriggerSFX(int type) { Menu::mStaticAnimManager.Add(new MenuSFX(0, 1, type)); }

void MenuItem::ResetControl() {
    if (m_control != nullptr) m_control->Reset();
}

MenuGraphicInstance* MenuItem::CreateIcon(const char* symbol, float scale, const RGBA32* colour) {
    auto* icon = new MenuGraphicInstance();
    icon->SetLabel(symbol);
    icon->SetXY(0.0f, 0.0f);
    icon->SetScale(scale);
    icon->Setup();
    if (colour != nullptr) {
        CXFORM c = TintOf(*colour);
        icon->CombineCXF(&c);
    }
    return icon;
}

// MenuBase is a virtual base, so the most derived class constructs it: the record given here is
// used, and the one in MenuItem's own initialiser is skipped.
FunctionItem::FunctionItem(TextID title, MenuItemControl* control, Predicate predicate, Callback callback,
                           int64_t argument)
    : MenuBase(&m_Info), MenuItem(title, control, predicate), m_callback(callback), m_argument(argument) {}

FunctionItem::FunctionItem(const UnicodeString& title, MenuItemControl* control, Predicate predicate,
                           Callback callback, int64_t argument)
    : MenuBase(&m_Info), MenuItem(title, control, predicate), m_callback(callback), m_argument(argument) {}

void FunctionItem::Execute(Controller** controllers) {
    if (!IsAvailable() || m_control == nullptr || controllers == nullptr) return;
    const int pad = m_parent != nullptr ? m_parent->m_controllerId : 0;
    // The mask keeps the index within 0 to 7, so the caller's array needs eight entries; an id of
    // 9 reads entry 1.
    const uint32_t keys = m_control->ProcessKeys(controllers[pad & 7]);
    // Select is tested first, so pressing it together with left or right runs the callback without
    // the refusal sound. Nothing touches the item after the callback returns.
    if ((keys & MenuItemControl::MenuKeySelect) != 0) {
        if (m_callback != nullptr) m_callback(this);
    } else if ((keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) != 0) {
        TriggerSFX(kSfxRefused);
    }
}

// The keys are read before availability is checked, unlike in FunctionItem, so the control sees
// the pad in both cases. Select is refused aloud on an unavailable item and does nothing on an
// available one.
void DumbItem::Execute(Controller** controllers) {
    if (m_control == nullptr || controllers == nullptr) return;
    const int pad = m_parent != nullptr ? m_parent->m_controllerId : 0;
    const uint32_t keys = m_control->ProcessKeys(controllers[pad & 7]);
    if (!IsAvailable() && (keys & MenuItemControl::MenuKeySelect) != 0) TriggerSFX(kSfxRefused);
}

// A null predicate makes an item unavailable, so an item that is to be usable at all times needs
// this one.
bool TrueFunc(MenuItem*) { return true; }
bool FalseFunc(MenuItem*) { return false; }
bool AvailableInDemo(MenuItem*) { return true; }
// A kiosk's demo hides these; a game with no launcher behind it is no demo.
bool NotAvailableInDemo(MenuItem*) { return LauncherAbsent(); }
