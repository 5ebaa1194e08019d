#include "menu/PadMenu.h"
#include "screens/InGameMenu.h"
#include "screens/InGameMenuManager.h"

namespace {

// Stand-in for the controller screen: the title over the match, and select,
// START or Back going back to play (or to the menu it came from).
class ControllerMenuStandIn : public InGameMenu {
public:
    ControllerMenuStandIn(MenuItemControl* control)
        : MenuBase(&InGameMenu::m_Info),
          InGameMenu(TextID{InGameMenuManager::kControllerTitle}, control, TrueFunc) {}

    void ProcessMenu(Controller** controllers) override {
        if (m_processDelay != 0) {
            --m_processDelay;
            return;
        }
        if (m_state != kOpen) return;
        const uint32_t keys = GetKeys(controllers);
        const uint32_t leave = MenuItemControl::MenuKeySelect | MenuItemControl::MenuKeyBack | MenuItemControl::MenuKeyStart;
        if ((keys & leave) == 0) return;
        if (m_parent != nullptr && mStackPtr[0] > 0) {
            m_state = kClosing;
            TriggerCloseTransition(false);
            PostClose(this, true, true);
            return;
        }
        InGameMenuManager::CloseMenu();
        InGameMenuManager::RequestPlay();
    }
};

}  // namespace

Menu* CreateControllerMenu(MenuItemControl* control) { return new ControllerMenuStandIn(control); }
