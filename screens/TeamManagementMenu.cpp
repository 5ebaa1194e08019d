#include "screens/TeamManagementMenu.h"

#include "menu/PopupMenu.h"

TeamManagementMenu::TeamManagementMenu(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), Menu(title, control, predicate, kDocument) {}

TeamManagementMenu::TeamManagementMenu(const UnicodeString& title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), Menu(title, control, predicate, kDocument) {}

TeamManagementMenu::~TeamManagementMenu() { delete m_invalidTeamPopup; }

void TeamManagementMenu::OpenInvalidTeamPopup() {
    if (m_invalidTeamPopup == nullptr) {
        auto* popup = new NonconfirmBoxPopup(TextID{kInvalidTeamText}, m_control, m_predicate, false);
        popup->SetParent(this);
        popup->SetInTransition("fade_in_transition");
        popup->SetOutTransition("fade_out_transition");
        m_invalidTeamPopup = popup;
    }
    PostOpen(m_invalidTeamPopup, false, true);
}
