#pragma once
// The out-of-game menu module's classes that the squad screens call: the
// player's information and season figures beside a list, and the
// replace-player screen that the player select answers. Reached by symbol,
// only while the module is loaded; without it each call does nothing and
// each maker answers null.
#include <cstdint>

#include "menu/MenuItem.h"

class Menu;
class PopupMenu;
class TeamManager;

namespace module_menus {

// Every symbol of the module these calls look up.
extern const char* const kSymbols[];
extern const int kSymbolCount;

// PlayerInfoPopupMenu (title, control, predicate, the squad).
PopupMenu* MakePlayerInfoPopup(TextID title, MenuItemControl* control, MenuItem::Predicate predicate,
                               TeamManager* team);
void SetInfoPlayer(PopupMenu* popup, int player);
void CreateInfoTable(PopupMenu* popup, bool refresh);
// KzSeasonStatsPopupMenu (title, control, predicate, false, false).
PopupMenu* MakeSeasonStatsPopup(TextID title, MenuItemControl* control, MenuItem::Predicate predicate);
void SetSeasonStatsPlayer(PopupMenu* popup, int16_t player);
void CreateSeasonStatsTable(PopupMenu* popup, bool refresh);

// ReplacePlayerMenu::m_pCurrentInstance; null while none is open.
Menu* CurrentReplacePlayerMenu();
// The player the replace-player screen replaces (KzSelectPlayerMenu's
// choice); -1 without one.
int16_t PlayerToReplace();
// A player confirmed: the screen's team select hears of it (state 1, its
// team list's flag 1).
void ReplacementConfirmed(Menu* replaceMenu);
// The choice given up: the team list's chosen and highlighted teams clear.
void ReplacementAbandoned(Menu* replaceMenu);

}  // namespace module_menus
