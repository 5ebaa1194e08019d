// The menus' flags, apart from the idle count so that code reading them does
// not pull in the launcher's globals.
#include "menu/Menu.h"

bool Menu::m_IsOutGame = true;
PrivateReferences Menu::mMenuReferences;
