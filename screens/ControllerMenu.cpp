#include "menu/PadMenu.h"
#include "screens/InGameMenuManager.h"

// The controller screen of a match: the pause menu's entry and the screen the
// in-game program opens on its own when a pad in use goes.
Menu* CreateControllerMenu(MenuItemControl* control) {
    return new PadMenu(TextID{InGameMenuManager::kControllerTitle}, control, TrueFunc);
}
