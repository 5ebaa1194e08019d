/*
 * Runs popup menus through opening, drawing, input and closing, each in a viewport of its own.
 * PrepareToOpen does the shared opening work: it takes the parent's stream, builds the viewport,
 * sets up the items and starts the transition; NonConfirmedOpen then pushes the popup on the
 * stream's stack. Closing pops it, and FinishClose tears down what was prepared. An
 * always-displayed popup splits these halves, so it can stay drawn while off the stack. The two
 * dialogs replace input and set-up, making their single item anew at each opening and deleting it
 * in Exit.
 */
#include "menu/PopupMenu.h"

#include "core/Xml.h"
#include "menu/MenuViewPort.h"
#include "menu/SelectionItem.h"
#include "menu/graphics/MenuAnim.h"
#include "menu/graphics/MenuAnimStream.h"
#include "menu/text/TextTable.h"
#include "render/View.h"

// Both are fractions of a 640 by 512 screen: 0.28125 across and about 0.0977 down. Init reads them
// at construction, so a change reaches only popups built afterwards.
float PopupMenu::DefaultIndent = 180.0f / 640.0f;
float PopupMenu::DefaultYStart = 50.0f / 512.0f;

// ---- PopupMenu ----

PopupMenu::PopupMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {
    Init();
}

PopupMenu::PopupMenu(const UnicodeString& title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {
    Init();
}

void PopupMenu::Init() {
    m_windowX = 0.125f;
    m_windowY = 0.375f;
    m_windowWidth = m_windowHeight = 0.5f;
    m_itemFormat.SetXY(DefaultIndent, DefaultYStart);
    // The list is given the address of m_infoString, a member of this object, so it must not
    // delete what it holds.
    m_infoList.RemoveFlag(MenuGraphic::kOwnsMembers);
}

PopupMenu::~PopupMenu() {
    // NonConfirmedOpen puts a cursor animation in the static manager, which is shared and outlives
    // this popup, so it has to go before m_cursor does.
    mStaticAnimManager.Remove(&m_cursor, nullptr);
    m_infoList.Reset();
    DeleteViewPort();
}

void PopupMenu::Execute(Controller** controllers) {
    if (!IsAvailable() || m_control == nullptr || controllers == nullptr) return;
    // As an item, the popup listens to its parent's controller. The mask below keeps the index
    // within 0 to 7; an id of 9, for instance, reads entry 1.
    const int pad = m_parent != nullptr ? m_parent->m_controllerId : m_controllerId;
    const uint32_t keys = m_control->ProcessKeys(controllers[pad & 7]);
    // Left and right have nothing to change on a plain popup item, so they only sound a refusal.
    if ((keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) != 0) TriggerSFX(kSfxRefused);
    if ((keys & MenuItemControl::MenuKeySelect) != 0) PostOpen(this, true, true);
}

// Draws the popup as an item of the menu that holds it: only the title, coloured by availability.
// The popup's own contents come from DisplayMenu.
void PopupMenu::Display(MenuGraphicList& list) {
    SetAvailableColour(IsAvailable());
    m_titleString.SetXY(m_x, m_y);
    list.Add(&m_titleString);
}

// Empties both lists before filling them, so an info string cleared since the last call drops out.
// Without a MenuViewPort nothing is handed over for drawing, but StandardDisplay still runs.
void PopupMenu::DisplayMenu() {
    m_infoList.Reset();
    m_graphicList.Reset();
    if (!m_infoString.m_text.IsEmpty()) m_infoList.Add(&m_infoString);
    if (auto* target = dynamic_cast<MenuViewPort*>(m_viewPort)) {
        MenuGraphicList& draw = target->List();
        draw.Add(&m_symbols);
        draw.Add(&m_cursor);
        draw.Add(&m_infoList);
        draw.Add(&m_graphicList);
    }
    StandardDisplay(nullptr);
}

void PopupMenu::ReadDefaultValues(XmlNode* node) {
    // START has to be read first, because the fallback positions and the spacing below are all
    // worked out from m_itemFormat.
    if (XmlNode* start = node->SelectSingleNode("START")) m_itemFormat.Read(start);
    if (XmlNode* info = node->SelectSingleNode("INFOSTRING")) {
        m_infoString.Read(info);
    } else {
        // One spacing above the first item, with the spacing held before
        // this look's own is read.
        m_infoString.SetXY(m_itemFormat.m_position.x, m_itemFormat.m_position.y - m_lineSpacing);
        m_infoString.SetFlag(0x10000);
    }
    if (XmlNode* confirm = node->SelectSingleNode("CONFIRMPOS")) {
        m_confirmString.Read(confirm);
        m_stateFlags = uint16_t(m_stateFlags | 0x20);
    } else {
        m_confirmString.SetXYZ(m_itemFormat.m_position.x, m_itemFormat.m_position.y, m_itemFormat.m_position.z);
        m_confirmString.SetFlag(0x10000);
    }
    NDCPoint point{0.0f, 0.0f, 0.5f, 1.0f};
    if (XmlNode* width = node->SelectSingleNode("SELECTIONWIDTH")) {
        point.Read(width);
        m_selectionWidth = point.x;
    }
    point = NDCPoint{0.0f, 0.0f, 0.5f, 1.0f};
    // SPACING is given as a position, not a distance: the y where the second line would go. With
    // START at y 0.30 and SPACING at y 0.35, the line spacing becomes 0.05.
    if (XmlNode* spacing = node->SelectSingleNode("SPACING")) point.Read(spacing);
    m_lineSpacing = point.y - m_itemFormat.m_position.y;
}

void PopupMenu::OpenViewPort() {
    // An existing viewport is kept as it is, so later changes to the window fields have no effect
    // until it has been deleted and opened again.
    if (m_viewPort != nullptr) return;
    View& view = View::m_instance;
    const float screenW = float(view.m_visibleWidth), screenH = float(view.m_visibleHeight);
    // The window fields are fractions of the visible screen, and the casts drop any part of a
    // pixel. On a 640 by 512 view the default 0.125, 0.375 and 0.5 by 0.5 give x 80, y 192, width
    // 320 and height 256.
    auto* vp = new MenuViewPort(&view, uint16_t(m_windowX * screenW), uint16_t(m_windowY * screenH),
                                uint16_t(m_windowWidth * screenW), uint16_t(m_windowHeight * screenH));
    // The first component sits in the lowest byte, so 50, 50, 80 packs to 0x503232. It matters
    // only if kClearEnabled leaves clearing on below.
    vp->SetClearColour(50u | 50u << 8 | 80u << 16);
    vp->SetScissorToViewPort(true);
    if ((m_stateFlags & kClearEnabled) == 0) vp->DisableClear();
    View::AddViewPort(vp);
    m_viewPort = vp;
}

void PopupMenu::DeleteViewPort() {
    // A popup's viewport is always its own, parent or not.
    if (m_viewPort == nullptr) return;
    // Unregistered before the delete, so that View is not left holding a dead pointer. Clearing
    // the member afterwards makes a second call harmless and lets OpenViewPort build a new one.
    View::RemoveViewPort(m_viewPort);
    delete m_viewPort;
    m_viewPort = nullptr;
}

void PopupMenu::PositionPopupWindow() {
    // Kept: the parent's offset is added again on every preparation.
    if (m_reposition != 0 && m_parent != nullptr)
        SetWindowXY(m_parent->m_windowX + m_windowX, m_parent->m_windowY + m_windowY);
}

// The order matters. The stream comes first, as the legend and stack code use it; the window is
// placed before OpenViewPort turns it into pixels; and m_onOpen runs after Setup, when the items
// exist, but before Format.
void PopupMenu::PrepareToOpen(bool forward) {
    if (m_parent != nullptr) m_stream = m_parent->m_stream;
    Reset();
    AddToDisplayList(this);
    PositionPopupWindow();
    OpenViewPort();
    Setup();
    TriggerOpenTransition(forward);
    if (m_parent != nullptr) SetControllerID(m_parent->m_controllerId);
    if (m_onOpen != nullptr) m_onOpen(this);
    Format();
}

void PopupMenu::NonConfirmedOpen() {
    // An always-displayed popup was already prepared by SetAlwaysDisplay, so here it only gains
    // the stack entry and input.
    if (m_alwaysDisplay == 0) PrepareToOpen(true);
    m_state = kOpen;
    PushMenu(this);
    const unsigned delay = m_transitionLength;
    mStaticAnimManager.Add(new MenuControlAnim(this, delay, 1, MenuControlAnim::kReselect));
    mStaticAnimManager.Add(new MenuAlphaAnim(&m_cursor, 0, delay, 0, 0, MenuAnim::kPriorityLow));
}

// Opening forward plays the in transition; opening backward plays the out transition in reverse.
// Only the symbols and the info list are animated, and without a stream nothing is queued.
void PopupMenu::TriggerOpenTransition(bool forward) {
    MenuAnimStream* stream = forward ? m_inTransition : m_outTransition;
    const uint16_t flags = forward ? 0 : kMenuAnimReverse;
    if (stream == nullptr) return;
    for (MenuGraphic* target : {static_cast<MenuGraphic*>(&m_symbols), static_cast<MenuGraphic*>(&m_infoList)}) {
        auto* anim = new MenuTriggerAnim(target, 0, stream->Size(), stream);
        anim->SetFlags(flags);
        m_AnimManager.Add(anim);
    }
}

// The mirror of opening: forward plays the out transition, otherwise the in transition runs in
// reverse.
void PopupMenu::TriggerCloseTransition(bool forward) {
    MenuAnimStream* stream = forward ? m_outTransition : m_inTransition;
    const uint16_t flags = forward ? 0 : kMenuAnimReverse;
    if (stream == nullptr) return;
    for (MenuGraphic* target : {static_cast<MenuGraphic*>(&m_symbols), static_cast<MenuGraphic*>(&m_infoList)}) {
        auto* anim = new MenuTriggerAnim(target, 0, stream->Size(), stream);
        anim->SetFlags(flags);
        m_AnimManager.Add(anim);
    }
}

void PopupMenu::Close() {
    // Must come before NonConfirmedClose, since the dialogs delete their items in Exit and
    // m_selected would then point at a deleted one.
    if (m_selected != nullptr) m_selected->DeSelect();
    if (m_parent != nullptr) {
        m_parent->ResetSelected();
        // Leaves the parent with this popup as its selected item, so the user returns to where
        // they opened it.
        m_parent->SetSelected(this);
    }
    NonConfirmedClose();
}

void PopupMenu::NonConfirmedClose() {
    PopMenu(m_stream);
    TraceMenu("close", this);
    // An always-displayed popup leaves the stack but keeps its viewport and items;
    // SetAlwaysDisplayOff does the rest of the teardown.
    if (m_alwaysDisplay == 0) {
        FinishClose();
        m_selected = nullptr;
    }
}

void PopupMenu::FinishClose() {
    RemoveFromDisplayList(this);
    // Called before Exit, so the callback can still reach the items that the dialogs delete there.
    if (m_onClose != nullptr) m_onClose(this);
    Exit();
    CloseViewPort();
}

void PopupMenu::SetAlwaysDisplay(bool forward) {
    if (m_alwaysDisplay != 0) return;
    m_alwaysDisplay = 1;
    // Cleared before PrepareToOpen, so the window stays at its own coordinates and the parent's
    // are not added.
    m_reposition = 0;
    PrepareToOpen(forward);
}

void PopupMenu::SetAlwaysDisplayOff(unsigned frames) {
    if (m_alwaysDisplay == 0) return;
    // With a wait, only the animation is queued. m_alwaysDisplay stays set here, so the popup
    // still counts as displayed in the meantime.
    if (frames > 0) {
        mStaticAnimManager.Add(new MenuControlAnim(this, frames, 1, MenuControlAnim::kAlwaysDisplayOff));
        return;
    }
    m_alwaysDisplay = 0;
    m_reposition = 1;
    FinishClose();
}

void PopupMenu::PostOpen(Menu* menu, bool useDelay, bool withSound) {
    Menu::PostOpen(menu, useDelay, withSound);
    if (m_state == 0) return;
    // Hide first, then show: if the menu being opened is this popup itself, its cursor must end up
    // visible.
    HideCursor();
    menu->ShowCursor();
}

void PopupMenu::PostClose(Menu* menu, bool useDelay, bool withSound) {
    Menu::PostClose(menu, useDelay, withSound);
    Menu* parent = menu->m_parent;
    // The cursor returns only to a parent that has a parent of its own; a top-level menu is left
    // alone.
    if (parent != nullptr && parent->m_parent != nullptr) {
        parent->ShowCursor();
        menu->HideCursor();
    }
}

PopupMenu* EmbeddedPopup(MenuItem* item) {
    // The record check is what makes the static_cast below valid. As m_detached starts at 1, a
    // popup counts as embedded only after its holder has set it to 0.
    if (item == nullptr || !IsKindOf(item, menu_records::PopupMenu)) return nullptr;
    auto* popup = static_cast<PopupMenu*>(item);
    return popup->m_detached == 0 ? popup : nullptr;
}

// ---- ConfirmPopup ----

ConfirmPopup::ConfirmPopup(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), PopupMenu(title, control, predicate) {
    // Init is virtual, but during construction this call runs ConfirmPopup's own version, even for
    // a derived class.
    Init();
}

ConfirmPopup::ConfirmPopup(const UnicodeString& title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), PopupMenu(title, control, predicate) {
    Init();
}

// Runs after PopupMenu's constructor and replaces some of its choices: the window moves from
// (0.125, 0.375) to (0, 0), while its half-screen size stays until the look gives WIDTH or HEIGHT.
void ConfirmPopup::Init() {
    m_documentName = "ConfirmPopup";
    SetInTransition("fade_in_transition");
    SetOutTransition("fade_out_transition");
    SetWindowXY(0.0f, 0.0f);
}

ConfirmPopup::~ConfirmPopup() { m_choiceItem = nullptr; }

namespace {

// The parent's legend while a dialog is open: select only.
void ShowSelectLegend(Menu* popup) {
    Menu* parent = popup->m_parent;
    // Only stream 0 swaps the legend. The dialogs undo this in Exit by having the parent recreate
    // its own.
    if (popup->m_stream != 0 || parent == nullptr) return;
    parent->m_legend.ResetList();
    parent->m_legend.Add(348, MenuItemControl::MenuKeySelect);
    parent->m_legend.Setup();
}

// Answers the dialog's select as an item of its parent: open it once the
// current menu's delay has passed, else refuse.
void ExecuteDialog(Menu* dialog, Controller** controllers, bool refuseUnavailable) {
    if (dialog->m_control == nullptr || controllers == nullptr) return;
    const int pad = dialog->m_parent != nullptr ? dialog->m_parent->m_controllerId : dialog->m_controllerId;
    // Keys are read before the availability check, because an unavailable dialog may still answer
    // select with the refusal sound. ConfirmPopup asks for that; NonconfirmBoxPopup stays silent.
    const uint32_t keys = dialog->m_control->ProcessKeys(controllers[pad & 7]);
    if (!dialog->IsAvailable()) {
        if (refuseUnavailable && (keys & MenuItemControl::MenuKeySelect) != 0) MenuItem::TriggerSFX(MenuItem::kSfxRefused);
        return;
    }
    if ((keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) != 0)
        MenuItem::TriggerSFX(MenuItem::kSfxRefused);
    if ((keys & MenuItemControl::MenuKeySelect) == 0) return;
    Menu* current = Menu::CurrentMenu[dialog->m_parent != nullptr ? dialog->m_parent->m_stream : 0];
    if (current != nullptr) current->SetProcessDelay();
    const unsigned delay = current != nullptr ? current->m_transitionLength : 0;
    Menu::mStaticAnimManager.Add(new MenuControlAnim(dialog, delay, 1, MenuControlAnim::kOpen));
    MenuItem::TriggerSFX(MenuItem::kSfxPopupOpened);
}

// The dialogs read their window size and field position after the popup's
// own keys; INFOSTRING again, one spacing above START in font 2 without it.
void ReadDialogValues(PopupMenu& popup, XmlNode* node, MenuString& field, TextBoxSelectionItem* item) {
    // Preset with the current size, so a missing key leaves that dimension unchanged.
    float width = popup.m_windowWidth, height = popup.m_windowHeight;
    if (MenuGraphic::ReadValue(node, "WIDTH", width)) popup.m_windowWidth = width;
    if (MenuGraphic::ReadValue(node, "HEIGHT", height)) popup.m_windowHeight = height;
    if (XmlNode* info = node->SelectSingleNode("INFOSTRING")) {
        popup.m_infoString.Read(info);
    } else {
        // Unlike the fallback in PopupMenu::ReadDefaultValues, this one uses the spacing just
        // read: START at y 0.30 with a spacing of 0.05 puts the string at 0.25.
        popup.m_infoString.SetXY(popup.m_itemFormat.m_position.x,
                                 popup.m_itemFormat.m_position.y - popup.m_lineSpacing);
        popup.m_infoString.m_font = 2;
    }
    if (XmlNode* position = node->SelectSingleNode("FIELDPOS")) {
        field.Read(position);
        // The item is null until Setup has made it. The position is kept in the field as well, and
        // NonConfirmedOpen formats the value string from there.
        if (item != nullptr) {
            item->m_valueString.SetPosition(field.m_position);
            item->m_fieldPlaced = 1;
        }
    }
}

}  // namespace

void ConfirmPopup::Execute(Controller** controllers) { ExecuteDialog(this, controllers, true); }

// Differs from the base in leaving out the cursor and in letting m_showInfo suppress the info
// string.
void ConfirmPopup::DisplayMenu() {
    m_infoList.Reset();
    m_graphicList.Reset();
    if (auto* target = dynamic_cast<MenuViewPort*>(m_viewPort)) {
        MenuGraphicList& draw = target->List();
        draw.Add(&m_symbols);
        draw.Add(&m_infoList);
        draw.Add(&m_graphicList);
    }
    StandardDisplay(nullptr);
    if (!m_infoString.m_text.IsEmpty() && m_showInfo != 0) m_infoList.Add(&m_infoString);
}

void ConfirmPopup::ProcessMenu(Controller** controllers) {
    const uint32_t keys = GetKeys(controllers);
    // Keys pressed during the delay are read and dropped, not saved for later.
    if (m_processDelay != 0) {
        --m_processDelay;
        return;
    }
    if (m_state != kOpen) return;
    if ((keys & MenuItemControl::MenuKeyGotoNextMenu) != 0 && mStackPtr[m_stream] > 0) {
        // Leaving kOpen stops later calls at the state check, so one question cannot be answered
        // twice. m_answered must be set before the close, since Close asks YesSelected and
        // NoSelected.
        m_state = kClosing;
        m_answered = 1;
        TriggerCloseTransition(true);
        PostClose(this, true, false);
        // PostClose was told to make no sound because the answer picks its own: 1 (Yes) sounds
        // like a menu opening, anything else like one closing.
        TriggerSFX(m_choice == 1 ? kSfxMenuOpened : kSfxMenuClosed);
        return;
    }
    if (m_selected != nullptr && m_state != kClosing) m_selected->Execute(controllers);
}

void ConfirmPopup::Setup() {
    ShowSelectLegend(this);
    // The old item was given a raw pointer to m_choiceVariable, so it has to be deleted before the
    // variable is replaced below.
    DeleteAllItems();
    m_choiceItem = nullptr;
    // The range is 0 to 1 for a question and 0 to 0 for an acknowledgement, which matches the
    // lengths of the two name tables. Setup does not reset m_choice, so the caller can set it
    // beforehand.
    m_choiceVariable = std::make_unique<CyclicMenuVariable>(MenuVariable::kU8, &m_choice, 0, m_mode == 0 ? 1 : 0);
    // Static because the item receives a pointer to the table and lives on after Setup returns.
    static constexpr TextID kAcknowledgeNames[1] = {kAcknowledge};
    auto* item = new TextBoxSelectionItem(m_titleId, m_control, m_predicate, m_choiceVariable.get(),
                                          m_mode == 0 ? gYesNo : kAcknowledgeNames);
    if (!m_question.IsEmpty()) item->ResetTitle(m_question);
    item->SetAlwaysHighlighted();
    AddItem(item);
    m_choiceItem = item;
    if (m_mode != 0) {
        item->SetArrowsShown(false);
        item->UpdateValueString();
        item->m_valueString.m_text = GetText(kAcknowledge);
    }
    SetInfoTextId(m_infoText);
    Menu::Setup();
    // Forgets the last answer: YesSelected and NoSelected are both false until select is pressed
    // again.
    m_answered = 0;
    m_infoString.Setup();
    item->UpdateValueString();
    if (m_textBox != 0) {
        item->m_useTextBox = m_textBox;
        item->FillTextBox(m_textBoxLabel);
    }
}

// Items go before the variable they point to. m_choice and m_answered are left alone, so the
// answer can still be read after the popup has closed.
void ConfirmPopup::Exit() {
    Menu::Exit();
    DeleteAllItems();
    m_choiceItem = nullptr;
    m_choiceVariable.reset();
    if (m_parent != nullptr) m_parent->RecreateLegend();
}

void ConfirmPopup::ReadDefaultValues(XmlNode* node) {
    // The base must read first, as the dialog values build on its START and SPACING.
    PopupMenu::ReadDefaultValues(node);
    ReadDialogValues(*this, node, m_fieldPosition, m_choiceItem);
}

void ConfirmPopup::NonConfirmedOpen() {
    if (m_alwaysDisplay == 0) PrepareToOpen(true);
    if (m_choiceItem != nullptr) m_choiceItem->m_valueString.Format(m_fieldPosition);
    m_state = kOpen;
    PushMenu(this);
    TraceMenu("open", this);
}

void ConfirmPopup::TriggerOpenTransition(bool forward) {
    // PopupMenu::NonConfirmedOpen would queue this reselect, but this class overrides it without
    // calling the base, so it is queued here.
    if (m_alwaysDisplay == 0)
        mStaticAnimManager.Add(new MenuControlAnim(this, m_transitionLength, 1, MenuControlAnim::kReselect));
    PopupMenu::TriggerOpenTransition(forward);
}

void ConfirmPopup::Open() {
    if (m_parent != nullptr) m_parent->m_cursor.AlphaDown(m_AnimManager, 0, m_transitionLength, 0);
    PopupMenu::Open();
}

void ConfirmPopup::Close() {
    // Reselects the parent's item once the transition is over, if the flag for the given answer is
    // set; both are by default. A close without an answer matches neither test, and an
    // acknowledgement with m_choice at 0 counts as No.
    if ((m_reselectOnNo != 0 && NoSelected()) || (m_reselectOnYes != 0 && YesSelected()))
        if (m_parent != nullptr)
            mStaticAnimManager.Add(new MenuControlAnim(m_parent, m_transitionLength, 1, MenuControlAnim::kReselect));
    PopupMenu::Close();
}

void ConfirmPopup::SetInfoTextId(TextID id) {
    // Stored as well as shown, because Setup applies it again at every opening.
    m_infoText = id;
    SetInfoString(id);
}

// ---- NonconfirmBoxPopup ----

NonconfirmBoxPopup::NonconfirmBoxPopup(TextID title, MenuItemControl* control, Predicate predicate, bool mixedCase)
    : MenuBase(&m_Info), PopupMenu(title, control, predicate, mixedCase ? kMixedCaseDocument : "ConfirmPopup"),
      m_textBoxLabel(mixedCase ? kMixedCaseDocument : "ConfirmPopup"), m_mixedCase(mixedCase ? 1 : 0) {
    SetWindowXY(0.0f, 0.0f);
    // With repositioning off, the window stays at the screen's corner wherever the parent's window
    // is.
    m_reposition = 0;
}

NonconfirmBoxPopup::~NonconfirmBoxPopup() { m_messageItem = nullptr; }

void NonconfirmBoxPopup::Execute(Controller** controllers) { ExecuteDialog(this, controllers, false); }

void NonconfirmBoxPopup::DisplayMenu() { PopupMenu::DisplayMenu(); }

void NonconfirmBoxPopup::ProcessMenu(Controller** controllers) {
    const uint32_t keys = GetKeys(controllers);
    if (m_processDelay != 0) {
        --m_processDelay;
        return;
    }
    // m_state is not changed here when closing starts, so m_closing is what keeps a second key
    // press from closing the box twice. Setup clears it.
    if (m_state != kOpen || m_closing != 0) return;
    if ((keys & MenuItemControl::MenuKeyGotoNextMenu) != 0 && mStackPtr[m_stream] > 0) {
        m_closing = 1;
        TriggerCloseTransition(true);
        PostClose(this, true, true);
        return;
    }
    if ((keys & MenuItemControl::MenuKeyBack) != 0 && m_state != kClosing) {
        // Back returns the selection to the first displayed item before closing, which select does
        // not do.
        if (MenuItem* first = FirstDisplayedItem()) SetSelected(first);
        m_closing = 1;
        // The way in, played backwards.
        TriggerCloseTransition(false);
        PostClose(this, true, true);
    }
}

void NonconfirmBoxPopup::Setup() {
    DeleteAllItems();
    m_messageItem = nullptr;
    // The range is 0 to 0: there is one value to show and nothing to choose, hence no arrows.
    m_valueVariable = std::make_unique<CyclicMenuVariable>(MenuVariable::kU8, &m_value, 0, 0);
    static constexpr TextID kNames[1] = {ConfirmPopup::kAcknowledge};
    auto* item = new TextBoxSelectionItem(m_titleId, m_control, m_predicate, m_valueVariable.get(), kNames);
    item->SetArrowsShown(false);
    // The message is read only here, so it must be set before the box opens; a later
    // SetModifiedString shows at the next opening.
    if (!m_message.IsEmpty()) item->ResetTitle(m_message);
    Menu::Setup();
    ShowSelectLegend(this);
    HideCursor();
    AddItem(item);
    m_messageItem = item;
    m_closing = 0;
    item->UpdateValueString();
    if (m_textBox != 0) {
        item->m_useTextBox = m_textBox;
        item->FillTextBox(m_textBoxLabel);
    }
}

void NonconfirmBoxPopup::Exit() {
    Menu::Exit();
    // As in ConfirmPopup, the item goes before the variable it points to.
    DeleteAllItems();
    m_messageItem = nullptr;
    m_valueVariable.reset();
    if (m_parent != nullptr) m_parent->RecreateLegend();
}

void NonconfirmBoxPopup::ReadDefaultValues(XmlNode* node) {
    PopupMenu::ReadDefaultValues(node);
    ReadDialogValues(*this, node, m_fieldPosition, m_messageItem);
}

void NonconfirmBoxPopup::NonConfirmedOpen() {
    if (m_alwaysDisplay == 0) PrepareToOpen(true);
    if (m_messageItem != nullptr) m_messageItem->m_valueString.Format(m_fieldPosition);
    m_state = kOpen;
    PushMenu(this);
    TraceMenu("open", this);
}

void NonconfirmBoxPopup::SetModifiedString(const UnicodeString& message) {
    m_message = message;
    if (m_mixedCase == 0) return;
    // Capitals come first because the replacement below searches for the name in capitals, and so
    // finds it however the caller wrote it.
    m_message.UpperCase();
    // The console's name keeps its mixed case.
    UnicodeString name;
    name.BuildFromAsciiString("Zorvex");
    m_message.ReplaceAllInstances("ZORVEX", name);
}

// ---- the menu's message popup ----

NonconfirmBoxPopup* Menu::CreateMessagePopup(const UnicodeString& text, bool flag, bool mixedCase) {
    // The menu keeps one message popup at a time and owns it. A pointer returned by an earlier
    // call is dead from here on, and callers must not delete the new one.
    delete m_messagePopup;
    // Built without a title; the message takes the title's place when Setup makes the item.
    auto* popup = new NonconfirmBoxPopup(TextID{kNoTitle}, m_control, m_predicate, mixedCase);
    popup->m_textBox = flag ? 1 : 0;
    popup->SetParent(this);
    popup->SetInTransition("fade_in_transition");
    popup->SetOutTransition("fade_out_transition");
    popup->SetModifiedString(text);
    // Replaces only the document name chosen by the constructor; the text box label keeps the
    // mixed-case one.
    if (mixedCase) popup->m_documentName = kMessagePopupDocument;
    m_messagePopup = popup;
    return popup;
}
