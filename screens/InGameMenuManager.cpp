/*
 * Chooses, builds and installs the root menu of a match, and passes the menus' requests to the
 * program through optional hooks. CreateMenus turns a type into a menu and hands it to gMenuSetup,
 * which holds the current root. Type 0 instead empties the streams and parks the old root in
 * ms_retired, so FinishFrame has to run after menu processing to free it. All state is static, so
 * the instance itself carries no data.
 */
#include "screens/InGameMenuManager.h"

#include "ai/framework/AiInterface.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "core/Controller.h"
#include "data/UserProfile.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"
#include "menu/MenuSetup.h"
#include "menu/TextEntry.h"
#include "screens/ChallengeResultMenu.h"
#include "screens/InGameMenus.h"

InGameMenuManager* InGameMenuManager::ms_instance = nullptr;
InGameMenuManager::Host InGameMenuManager::ms_host;
Menu* InGameMenuManager::ms_retired = nullptr;
uint8_t InGameMenuManager::ms_menuPad = 0;

InGameMenuManager& InGameMenuManager::Instance() {
    if (ms_instance == nullptr) ms_instance = new InGameMenuManager;
    return *ms_instance;
}

void InGameMenuManager::Destroy() {
    delete ms_instance;
    ms_instance = nullptr;
    FinishFrame();
    ms_type = 0;
    ms_state = 0;
    ms_restart = false;
    ms_osdMenuFlag = false;
}

void InGameMenuManager::CloseMenu() {
    if (ms_host.closeMenu != nullptr) ms_host.closeMenu();
}

void InGameMenuManager::RequestPlay() {
    if (ms_host.requestMode != nullptr) ms_host.requestMode(1);
}

void InGameMenuManager::RequestMenus() {
    if (ms_host.requestMenus != nullptr) ms_host.requestMenus();
}

MenuItemControl* InGameMenuManager::Control() { return &gMenuSetup.m_menuControl; }

Menu* InGameMenuManager::GetRootMenu() { return gMenuSetup.m_inGameMenu; }

namespace {

Menu* MakeChallengeResult(MenuItemControl* control, int32_t points) {
    auto* result = new KzChallengeResultMenu(TextID{InGameMenuManager::kChallengeTitle}, control, TrueFunc);
    result->m_backMode = 1;
    // Negative points count as 0 here; cast directly to uint32_t, -5 would become 4294967291 and
    // pass as a huge score.
    if (!gUserProfile.QualifiesForHighScore(uint32_t(points < 0 ? 0 : points))) return result;
    // A score for the table: the player's name first.
    auto* entry = new TextEntryMenu(TextID{InGameMenuManager::kNameEntryTitle}, control, TrueFunc, nullptr, nullptr);
    entry->m_backMode = 1;
    entry->SetString(result->m_name, 0);
    entry->SetStringLen(KzChallengeResultMenu::kNameLength, 0);
    // The entry is returned as the root, and the result waits behind it as its next menu.
    entry->m_nextMenu = result;
    result->m_parent = entry;
    entry->Popup()->SetAllowedPages(false, false, false);
    entry->Popup()->m_backMode = 1;
    return entry;
}

}  // namespace

void InGameMenuManager::CreateMenus(int32_t type) {
    Instance();
    // Kept before ms_type changes, for the default case: an unknown type such as 5 becomes 1, and
    // if the type was already 1 and a root still exists, that menu stays and nothing is built.
    const int32_t previous = ms_type;
    ms_type = type;
    ms_state = 1;
    MenuItemControl* control = Control();
    Menu* menu = nullptr;
    switch (type) {
        case kNoMenu: {
            // The old root may own the menu that is running this call: the
            // streams forget it now, it goes after the frame.
            for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
            Menu::SetRootMenu(nullptr);
            // The test against ms_retired keeps a root from being parked twice, where the delete
            // would free the very menu being stored.
            if (gMenuSetup.m_inGameMenu != nullptr && gMenuSetup.m_inGameMenu != ms_retired) {
                delete ms_retired;
                ms_retired = gMenuSetup.m_inGameMenu;
            }
            gMenuSetup.m_inGameMenu = nullptr;
            return;
        }
        case kStatsMenu: menu = new GameStatsPanelMenu(TextID{kStatsTitle}, control, TrueFunc); break;
        case kRestartQuestion: menu = new InGameRestartMenu(TextID{kRestartTitle}, control, TrueFunc); break;
        case kControllerMenu:
            menu = CreateControllerMenu(control);
            // The factory takes no predicate, so each caller sets its own; the pause menu uses
            // AvailableInDemo for its entry.
            menu->m_predicate = TrueFunc;
            break;
        case kChallengeResult: {
            // Without an AI instance the points stored earlier are used.
            if (Ai::Interface::m_pInstance != nullptr)
                ms_challengePoints = Ai::Interface::m_pInstance->GetMatchPerformancePoints();
            menu = MakeChallengeResult(control, ms_challengePoints);
            break;
        }
        default:
            ms_type = kPauseMenu;
            if (previous == kPauseMenu && gMenuSetup.m_inGameMenu != nullptr) return;
            menu = new PauseMenu(TextID{kPauseTitle}, control, TrueFunc);
            break;
    }
    LogPrintf(kLogInfo, "Match menus: type %d \"%s\"\n", int(ms_type), menu->GetTitleText().ToAscii().c_str());
    gMenuSetup.SetInGameMenu(menu);
}

void InGameMenuManager::FinishFrame() {
    delete ms_retired;
    ms_retired = nullptr;
}

// The mask keeps the index within eight pads, so an ID of 9 looks at pad 1. The menu's ID is
// written only when its own pad is missing and another is found.
int32_t InGameMenuManager::SelectValidController(Menu* menu) {
    auto** pads = const_cast<Controller**>(gController);
    if (IsControllerConnected(pads[menu->GetControllerID() & 7])) return menu->GetControllerID() & 7;
    const int pad = Menu::FindFirstConnectedController(pads);
    if (pad >= 0) menu->SetControllerID(uint8_t(pad));
    return pad;
}
