#include "menu/PadMenu.h"

bool PadMenu::m_ConfigModified = false;
