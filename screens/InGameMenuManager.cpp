#include "screens/InGameMenuManager.h"

#include "core/Controller.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"

InGameMenuManager::RootMenu InGameMenuManager::ms_root;

void InGameMenuManager::CreateMenus(int32_t type) {
    ms_type = type;
    ms_state = 1;
    ms_root = RootMenu{};
}

void InGameMenuManager::Destroy() {
    ms_type = 0;
    ms_state = 0;
    ms_root = RootMenu{};
    ms_restart = false;
    ms_osdMenuFlag = false;
}

void InGameMenuManager::SelectValidController(RootMenu& root) {
    Controller* pad = GetController(root.controllingPad < 0 ? 0 : root.controllingPad);
    if (pad != nullptr && pad->Mode() != kControllerModeNone) return;
    for (int i = 0; i < kControllerCount; ++i)
        if (gController[i]->Mode() != kControllerModeNone) {
            root.controllingPad = i;
            return;
        }
}

int32_t InGameMenuManager::SelectValidController(Menu* menu) {
    auto** pads = const_cast<Controller**>(gController);
    if (IsControllerConnected(pads[menu->GetControllerID() & 7])) return menu->GetControllerID() & 7;
    const int pad = Menu::FindFirstConnectedController(pads);
    if (pad >= 0) menu->SetControllerID(uint8_t(pad));
    return pad;
}
