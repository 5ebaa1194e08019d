/*
 * Calls into the out-of-game menu module by looking up its exported C++ symbols at each call, so
 * no address is kept while the module comes and goes. Popups are made by the module and handed
 * back as PopupMenu pointers, which the setters then pass in as the object. The replace-player
 * calls start from the open replace menu and reach its team select, then that popup's team list,
 * stopping where a symbol or object is absent.
 */
#include "screens/ModuleMenus.h"

#include "core/DllManager.h"
#include "menu/PopupMenu.h"

namespace module_menus {

namespace {

// The module's symbols: members take the object first, as their calls do.
constexpr const char* kMakeInfo = "_ZN19PlayerInfoPopupMenu4MakeEiP15MenuItemControlPFbP8MenuItemEP11TeamManager";
constexpr const char* kSetInfoPlayer = "_ZN19PlayerInfoPopupMenu11SetPlayerIdEi";
constexpr const char* kCreateInfoTable = "_ZN19PlayerInfoPopupMenu11CreateTableEb";
constexpr const char* kMakeSeason = "_ZN22KzSeasonStatsPopupMenu4MakeEiP15MenuItemControlPFbP8MenuItemEbb";
// The ending gives the parameter type: s is a short here, i an int in kSetInfoPlayer. The function
// pointer type at the call must agree with it.
constexpr const char* kSetSeasonPlayer = "_ZN22KzSeasonStatsPopupMenu11SetPlayerIdEs";
constexpr const char* kCreateSeasonTable = "_ZN22KzSeasonStatsPopupMenu11CreateTableEb";
// Names a static variable, not a function, so its lookup gives the address of a pointer.
constexpr const char* kCurrentReplace = "_ZN17ReplacePlayerMenu18m_pCurrentInstanceE";
constexpr const char* kSelectedId = "_ZN18KzSelectPlayerMenu13GetSelectedIdEv";
constexpr const char* kTeamSelect = "_ZN17ReplacePlayerMenu18GetTeamSelectPopupEv";
constexpr const char* kSetState = "_ZN19TeamSelectPopupMenu8SetStateEi";
constexpr const char* kTeamList = "_ZN19TeamSelectPopupMenu19GetPtrTeamListPopupEv";
constexpr const char* kSetFlag = "_ZN13TeamListPopup7SetFlagEi";
constexpr const char* kClearIds = "_ZN13TeamListPopup20ClearSelectedTeamIdsEv";
constexpr const char* kClearHighlights = "_ZN13TeamListPopup29ClearHighlightedStatusOfTeamsEv";

}  // namespace

// A symbol added above must be added here too; the count follows from the array's size.
const char* const kSymbols[] = {kMakeInfo,     kSetInfoPlayer, kCreateInfoTable, kMakeSeason,   kSetSeasonPlayer,
                                kCreateSeasonTable, kCurrentReplace, kSelectedId, kTeamSelect, kSetState,
                                kTeamList,     kSetFlag,       kClearIds,        kClearHighlights};
const int kSymbolCount = int(sizeof kSymbols / sizeof kSymbols[0]);

namespace {

// F is taken on trust: nothing checks it against the symbol, and a wrong signature would make the
// call undefined. Callers test the result for null before using it.
template <typename F>
F Find(const char* symbol) {
    return DllManager::FunctionAs<F>(DllManager::kOgMenus, symbol);
}

// The replace screen's team list, or null.
void* TeamList(Menu* replaceMenu, void** teamSelect) {
    auto getSelect = Find<void* (*)(Menu*)>(kTeamSelect);
    auto getList = Find<void* (*)(void*)>(kTeamList);
    void* select = replaceMenu != nullptr && getSelect != nullptr ? getSelect(replaceMenu) : nullptr;
    // Written even when it is null, and before the list is looked up, so a caller can still use
    // the team select when there is no list.
    if (teamSelect != nullptr) *teamSelect = select;
    return select != nullptr && getList != nullptr ? getList(select) : nullptr;
}

}  // namespace

PopupMenu* MakePlayerInfoPopup(TextID title, MenuItemControl* control, MenuItem::Predicate predicate,
                               TeamManager* team) {
    auto make = Find<PopupMenu* (*)(TextID, MenuItemControl*, MenuItem::Predicate, TeamManager*)>(kMakeInfo);
    return make != nullptr ? make(title, control, predicate, team) : nullptr;
}

void SetInfoPlayer(PopupMenu* popup, int player) {
    // The symbol is looked up before the popup is tested; either being null makes this do nothing.
    if (auto f = Find<void (*)(PopupMenu*, int)>(kSetInfoPlayer); f != nullptr && popup != nullptr) f(popup, player);
}

void CreateInfoTable(PopupMenu* popup, bool refresh) {
    if (auto f = Find<void (*)(PopupMenu*, bool)>(kCreateInfoTable); f != nullptr && popup != nullptr)
        f(popup, refresh);
}

PopupMenu* MakeSeasonStatsPopup(TextID title, MenuItemControl* control, MenuItem::Predicate predicate) {
    auto make = Find<PopupMenu* (*)(TextID, MenuItemControl*, MenuItem::Predicate, bool, bool)>(kMakeSeason);
    return make != nullptr ? make(title, control, predicate, false, false) : nullptr;
}

void SetSeasonStatsPlayer(PopupMenu* popup, int16_t player) {
    if (auto f = Find<void (*)(PopupMenu*, int16_t)>(kSetSeasonPlayer); f != nullptr && popup != nullptr)
        f(popup, player);
}

void CreateSeasonStatsTable(PopupMenu* popup, bool refresh) {
    if (auto f = Find<void (*)(PopupMenu*, bool)>(kCreateSeasonTable); f != nullptr && popup != nullptr)
        f(popup, refresh);
}

Menu* CurrentReplacePlayerMenu() {
    auto* current = static_cast<Menu**>(DllManager::Function(DllManager::kOgMenus, kCurrentReplace));
    // Two levels can be null: the variable's address when the symbol isn't found, and its value
    // when no menu is open.
    return current != nullptr ? *current : nullptr;
}

int16_t PlayerToReplace() {
    auto f = Find<int16_t (*)()>(kSelectedId);
    return f != nullptr ? f() : int16_t(-1);
}

// The two halves are independent: the select's state is set even if its list can't be reached.
void ReplacementConfirmed(Menu* replaceMenu) {
    void* select = nullptr;
    void* list = TeamList(replaceMenu, &select);
    if (auto f = Find<void (*)(void*, int)>(kSetState); f != nullptr && select != nullptr) f(select, 1);
    if (auto f = Find<void (*)(void*, int)>(kSetFlag); f != nullptr && list != nullptr) f(list, 1);
}

void ReplacementAbandoned(Menu* replaceMenu) {
    void* list = TeamList(replaceMenu, nullptr);
    if (list == nullptr) return;
    // Selected ids and highlights are separate state in the list, and each is cleared if its own
    // symbol is found.
    if (auto f = Find<void (*)(void*)>(kClearIds)) f(list);
    if (auto f = Find<void (*)(void*)>(kClearHighlights)) f(list);
}

}  // namespace module_menus
