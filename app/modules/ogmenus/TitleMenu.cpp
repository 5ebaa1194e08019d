/*
 * Shows the title's name and start prompt, without cursor or legend, until START or select is
 * pressed. The press goes to the parent menu first, then this menu closes itself.
 */
#include "app/modules/ogmenus/TitleMenu.h"

#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/modules/ogmenus/MainMenu.h"

namespace ogmenus {

const MenuInfo TitleMenu::m_Info(240, &menu_records::Menu);

TitleMenu::TitleMenu(MenuItemControl* control) : MenuBase(&m_Info), Menu(TextID{kGameName}, control, TrueFunc, kDocument) {
    // The title is the way in, not a screen one leaves backwards.
    m_backMode = 1;
    m_selectLegend = 0;
}

void TitleMenu::Setup() {
    Menu::Setup();
    ms_CurrentMenuSection = 0;
    SetInfoString(TextID{kPressStart});
    HideCursor();
}

// "Press START" says it all.
void TitleMenu::CreateLegend() { m_legend.Reset(); }

void TitleMenu::ProcessMenu(Controller** controllers) {
    if (!ReadyToProcess(controllers)) return;
    const uint32_t keys = GetKeys(controllers);
    // With no parent there is no menu to go on to, so the press is ignored and the title stays.
    if ((keys & (MenuItemControl::MenuKeyStart | MenuItemControl::MenuKeySelect)) == 0 || m_parent == nullptr) return;
    LogPrintf(kLogInfo, "ogmenus: title passed\n");
    // The cast is unchecked: the title must be opened under a MainMenu.
    static_cast<MainMenu*>(m_parent)->TitlePassed();
    m_state = kClosing;
    TriggerCloseTransition(true);
    PostClose(this, true, true);
}

}  // namespace ogmenus
