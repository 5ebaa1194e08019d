// The menus' flags and shared statics, apart from the idle count so that code
// reading them does not pull in the launcher's globals.
#include "menu/Menu.h"

bool Menu::m_IsOutGame = true;
PrivateReferences Menu::mMenuReferences;
Menu* Menu::CurrentMenu[Menu::kStreamCount] = {};
MenuAnimManager Menu::mStaticAnimManager;
SliderKeyControl Menu::mSliderControl(30, 0);

ViewPort* Menu::GetViewPort() {
    if (m_viewPort != nullptr) return m_viewPort;
    return m_parent != nullptr ? m_parent->GetViewPort() : nullptr;
}
