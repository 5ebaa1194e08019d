#include "menu/Menu.h"

#include "app/Launcher.h"

int Menu::ms_idleFrames = 0;
BitMap* Menu::m_ScreenIconBitmap = nullptr;
MenuVramArea Menu::m_VramAreas[2];
uint32_t Menu::m_VramBases[2] = {};

void Menu::ResetMenuVRAM() {
    for (MenuVramArea& area : m_VramAreas) area.current = area.mark;
}

void Menu::Process(Controller* const controllers[kControllerCount]) {
    bool input = false;
    for (int i = 0; i < kControllerCount; ++i)
        if (controllers[i] != nullptr && controllers[i]->Pressed() != 0) input = true;
    ms_idleFrames = input ? 0 : ms_idleFrames + 1;
    if (ms_idleFrames >= gLauncherIdleTimeout) gQuitToLauncher = 1;
}
