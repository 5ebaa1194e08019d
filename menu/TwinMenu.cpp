/*
 * Runs two child menus next to each other, each with its own stream and pad, and moves on once
 * both are confirmed. SetTwins supplies the halves, Reset hands out pads and editing rights, and
 * Setup places the halves on screen. A TwinConfirmItem marks its half in m_okConfirmed and locks
 * it; ProcessMenu polls those marks and either advances, unlocks a half on Back, or closes the
 * whole screen. The editable flag and the m_okConfirmed entry of a half have to change together,
 * since input and progress depend on different ones.
 */
#include "menu/TwinMenu.h"

#include "core/Xml.h"
#include "data/MatchData.h"
#include "manage/match/MatchManager.h"
#include "menu/graphics/MenuAnim.h"
#include "screens/TeamManagementMenu.h"

namespace {

// Side codes as the match data reports them. They differ from the half indexes 0 and 1, so loops
// over the halves translate through a sides array.
constexpr int kHome = 0;
constexpr int kAway = 2;

}  // namespace

TwinMenu::TwinMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {}

TwinMenu::TwinMenu(const UnicodeString& title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {}

// Both menus must exist, as they are written to at once. The stream numbers match the CurrentMenu
// indexes 1 and 2 used when closing.
void TwinMenu::SetTwins(Menu* left, Menu* right) {
    m_twins[kLeft] = left;
    m_twins[kRight] = right;
    left->m_stream = 1;
    right->m_stream = 2;
    right->UsePlayer2Cursor();
}

void TwinMenu::SetOkConfirmed(unsigned char side, bool confirmed) {
    if (side < 2) m_okConfirmed[side] = confirmed ? 1 : 0;
}

// With several pads on one side the lowest-numbered one wins.
int TwinMenu::FirstPadOfSide(int side) {
    for (int pad = 0; pad < kControllerCount; ++pad)
        if (gMatchData.GetControllerSide(pad) == side) return pad;
    return -1;
}

// A half nobody can edit must not hold up the other one. If neither is editable, both count as
// confirmed and ProcessMenu advances as soon as it runs with a next menu set.
void TwinMenu::MarkConfirmedUnlessEditable() {
    for (unsigned side = 0; side < 2; ++side)
        if (m_twins[side] != nullptr) m_okConfirmed[side] = m_twins[side]->IsEditable() ? 0 : 1;
}

void TwinMenu::Reset() {
    Menu::Reset();
    const int sides[2] = {kHome, kAway};
    for (unsigned half = 0; half < 2; ++half) {
        Menu* twin = m_twins[half];
        if (twin == nullptr) continue;
        // Editing is withdrawn first, so a half whose side has no pad stays locked after the
        // continue below.
        twin->SetEditable(false);
        const int pad = FirstPadOfSide(sides[half]);
        if (pad < 0) continue;
        twin->SetEditable(true);
        // In a match the twin menu's own pad keeps its half when it plays on
        // that side.
        const bool own = !m_IsOutGame && m_controllerId < kControllerCount &&
                         gMatchData.GetControllerSide(m_controllerId) == sides[half];
        // With pads 1 and 4 both on the home side and this menu driven by pad 4 in a match, the
        // left half gets 4; outside a match it gets 1.
        twin->SetControllerID(own ? m_controllerId : uint8_t(pad));
    }
    // Has to follow the loop, because it reads the editable flags set there.
    MarkConfirmedUnlessEditable();
    m_x = m_y = 0.0f;
}

void TwinMenu::Setup() {
    Menu::Setup();
    if (m_twins[kLeft] == nullptr || m_twins[kRight] == nullptr) return;
    // The third and fourth values are sizes, not corners: the left half ends at the middle and the
    // right half at the screen edge. A left x of 0.1 gives a width of 0.4, a right x of 0.55 gives
    // 0.45.
    m_twins[kLeft]->SetWindow(m_leftChild.x, m_leftChild.y, 0.5f - m_leftChild.x, 1.0f - m_leftChild.y);
    m_twins[kRight]->SetWindow(m_rightChild.x, m_rightChild.y, 1.0f - m_rightChild.x, 1.0f - m_rightChild.y);
    for (Menu* twin : m_twins) {
        twin->Setup();
        twin->ResetSelected();
    }
}

void TwinMenu::ReadDefaultValues(XmlNode* node) {
    Menu::ReadDefaultValues(node);
    m_leftChild.Read(node, "LEFTCHILD");
    m_rightChild.Read(node, "RIGHTCHILD");
}

// During a match a new pad is passed on to the half of that pad's side. Outside one the halves
// keep the pads Reset gave them.
void TwinMenu::SetControllerID(uint8_t id) {
    m_controllerId = id;
    if (m_IsOutGame) return;
    if (m_twins[kLeft] != nullptr && gMatchData.GetControllerSide(id) == kHome) m_twins[kLeft]->SetControllerID(id);
    if (m_twins[kRight] != nullptr && gMatchData.GetControllerSide(id) == kAway) m_twins[kRight]->SetControllerID(id);
}

void TwinMenu::Format() {
    Menu::Format();
    for (Menu* twin : m_twins)
        if (twin != nullptr) twin->Format();
}

void TwinMenu::PostClose(Menu* menu, bool useDelay, bool withSound) {
    Menu::PostClose(menu, useDelay, withSound);
    // The halves' current menus ignore input while the twin menu leaves.
    for (int s = 1; s <= 2; ++s)
        if (CurrentMenu[s] != nullptr) CurrentMenu[s]->SetProcessDelay();
}

void TwinMenu::TriggerOpenTransition(bool forward) {
    Menu::TriggerOpenTransition(forward);
    for (Menu* twin : m_twins)
        if (twin != nullptr) twin->TriggerOpenTransition(forward);
}

void TwinMenu::Open() {
    Menu::Open();
    MarkConfirmedUnlessEditable();
    for (Menu* twin : m_twins)
        if (twin != nullptr) ResetStream(twin);
}

void TwinMenu::ReOpen() {
    Menu::ReOpen();
    MarkConfirmedUnlessEditable();
    for (Menu* twin : m_twins)
        if (twin != nullptr) {
            ResetStream(twin);
            twin->ReOpenSpecial();
        }
    SetProcessDelay();
}

void TwinMenu::Close() {
    // The halves' streams are closed before the menu that hosts them.
    CloseStream(1);
    CloseStream(2);
    Menu::Close();
}

void TwinMenu::CreateLegend() {
    if (m_stream != 0) return;
    m_legend.SetMenu(this);
    const bool items = (m_twins[kLeft] != nullptr && m_twins[kLeft]->ItemCount() != 0) ||
                       (m_twins[kRight] != nullptr && m_twins[kRight]->ItemCount() != 0);
    if (items) m_legend.Add(348, MenuItemControl::MenuKeySelect);
    // The same stack and closing conditions that ProcessMenu demands before it accepts Back.
    if ((m_state & kClosing) == 0 && mStackPtr[0] > 0) m_legend.Add(349, MenuItemControl::MenuKeyBack);
    m_legend.Setup();
}

// The order of the checks matters: a pending delay swallows the call, then two confirmed halves
// advance, then Back unlocks a half, and only a Back that unlocked nothing can leave the screen.
void TwinMenu::ProcessMenu(Controller** controllers) {
    if (m_processDelay != 0) {
        --m_processDelay;
        return;
    }
    if (m_state != kOpen || m_twins[kLeft] == nullptr || m_twins[kRight] == nullptr) return;
    const uint32_t keys = GetKeys(controllers);
    if (m_stream == 0) m_legend.Process(GetAggregateKeys(controllers));
    // Without a next menu, two confirmed halves simply stay here, and Back can still unlock them.
    if (m_okConfirmed[kLeft] != 0 && m_okConfirmed[kRight] != 0 && m_nextMenu != nullptr) {
        TriggerCloseTransition(true);
        SetProcessDelay();
        for (int s = 1; s <= 2; ++s)
            if (Menu* top = CurrentMenu[s]) {
                top->TriggerCloseTransition(true);
                top->SetProcessDelay();
                PostClearStream(top);
            }
        Menu::PostOpen(m_nextMenu, true, true);
        return;
    }
    // Back on a confirmed half opens it for editing again.
    const int sides[2] = {kHome, kAway};
    for (unsigned half = 0; half < 2; ++half) {
        Menu* twin = m_twins[half];
        if (twin->m_control == nullptr || controllers == nullptr) continue;
        // The mask keeps the index within the eight pads.
        const uint8_t pad = twin->GetControllerID() & 7;
        const uint32_t halfKeys = twin->m_control->ProcessKeys(controllers[pad]);
        if ((halfKeys & MenuItemControl::MenuKeyBack) != 0 && m_okConfirmed[half] != 0 &&
            gMatchData.GetControllerSide(pad) == sides[half]) {
            SetOkConfirmed(uint8_t(half), false);
            twin->SetEditable(true);
            // Returning here keeps the same Back press from also closing the twin menu below.
            return;
        }
    }
    if ((keys & MenuItemControl::MenuKeyBack) != 0 && (m_state & kClosing) == 0 && mStackPtr[0] > 0 &&
        m_twins[kLeft]->IsCurrentMenu() && m_twins[kRight]->IsCurrentMenu()) {
        // Leaving kOpen makes later calls stop at the state check above, so the close is posted
        // once.
        m_state = kClosing;
        for (Menu* twin : m_twins) {
            twin->m_state = kClosing;
            twin->TriggerCloseTransition(false);
        }
        TriggerCloseTransition(false);
        PostClose(this, true, true);
    }
}

// ---- TwinConfirmItem ----

TwinConfirmItem::TwinConfirmItem(const UnicodeString& label, MenuItemControl* control, Predicate predicate,
                                 Callback callback, unsigned side, TwinMenu* twin)
    : MenuBase(&m_Info), FunctionItem(label, control, predicate, callback, int64_t(side)), m_twin(twin),
      m_label(label) {}

// Reads the pad of the half this line belongs to, so one player cannot confirm for the other.
// Without a parent it falls back to pad 0.
void TwinConfirmItem::Execute(Controller** controllers) {
    if (!IsAvailable() || m_control == nullptr || controllers == nullptr) return;
    const int pad = m_parent != nullptr ? m_parent->m_controllerId : 0;
    const uint32_t keys = m_control->ProcessKeys(controllers[pad & 7]);
    if ((keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) != 0) TriggerSFX(kSfxRefused);
    if ((keys & MenuItemControl::MenuKeySelect) == 0 || m_twin == nullptr) return;
    // Only the lowest bit of the argument counts, which keeps the index valid for both halves.
    const unsigned side = unsigned(m_argument) & 1u;
    Menu* half = m_twin->GetTwin(side);
    // A team-management half whose starting line-up cannot play says so and
    // stays unconfirmed.
    if (half != nullptr && IsKindOf(half, TeamManagementMenu::m_Info)) {
        // The kind check above is what makes this cast valid.
        auto* management = static_cast<TeamManagementMenu*>(half);
        const TeamManager* team = management->GetTeamManager();
        if (team != nullptr && !team->IsStartingLineupValid()) {
            management->OpenInvalidTeamPopup();
            return;
        }
    }
    // Confirming and locking go together; Back in TwinMenu::ProcessMenu reverses both.
    m_twin->SetOkConfirmed(static_cast<unsigned char>(side), true);
    if (half != nullptr) half->SetEditable(false);
    if (m_parent != nullptr) m_parent->SetProcessDelay();
}

// The title is rebuilt on each draw from m_label, which keeps the original wording while the
// waiting text replaces it. Unlocking the half therefore brings the label back without further
// work.
void TwinConfirmItem::Display(MenuGraphicList& list) {
    if (m_parent == nullptr || m_parent->IsEditable()) {
        m_titleString.m_text = m_label.m_text;
    } else {
        m_titleString.m_text = GetText(kWaiting);
        m_titleString.m_text.Append("...");
    }
    m_titleString.Setup();
    MenuItem::Display(list);
}
