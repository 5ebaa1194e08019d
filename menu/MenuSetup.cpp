#include "menu/MenuSetup.h"

#include "app/GameSettings.h"
#include "core/ChunkFile.h"
#include "core/DllManager.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "data/MatchData.h"
#include "gfx/TexManager.h"
#include "menu/Menu.h"
#include "menu/XmlStore.h"
#include "menu/graphics/BitMapStore.h"

MenuSetup gMenuSetup;

namespace {

constexpr const char* kCustomChunkSets[3] = {"genericheadtextures", "managertextures", "sharedheadtextures"};

void FreeChunkSet(void*& set) {
    Free(set);
    set = nullptr;
}

}  // namespace

MenuSetup::~MenuSetup() {
    delete m_inGameMenu;
    m_inGameMenu = nullptr;
}

const char* MenuSetup::OptionsDocument(int gameVersion) {
    if (gameVersion == 3) return "menus/menuoptions_kwad.xml";
    if (gameVersion == 1) return "menus/menuoptions_vor.xml";
    return "menus/menuoptions.xml";
}

void MenuSetup::SetupOutGame() {
    m_inGameMenu = nullptr;
    Menu::m_IsOutGame = true;
    Menu::ms_menuFlagsDefault = m_frontEndMenuFlags;
    // The first menu opened loads its section's background afresh.
    Menu::ClearMenuTheme();
    Menu::FreeMenuDocuments();
    Menu::FreeMenuPictures();
    {
        XmlFile options(OptionsDocument(KzGameSettings::m_GameVersion));
        Menu::ReadStandardColours(options.RootNode());
        Menu::ReadFormats(options.RootNode());
    }
    // The top bar's picture is there before the chunk set's "top_bar" symbol
    // looks for it; each section loads its own into the same picture.
    Menu::SetMenuTopBar("glass_bar");
    m_mainChunkSet = ChunkFile::Load("outgame");
    m_trophiesChunkSet = ChunkFile::Load("trophies");
    CreateMainMenu();
}

void MenuSetup::CreateMainMenu() {
    auto make = DllManager::FunctionAs<OgMenusCreateMainMenuFunction>(DllManager::kOgMenus,
                                                                      kOgMenusCreateMainMenuSymbol);
    Menu* main = make != nullptr ? make(&m_menuControl) : nullptr;
    if (main == nullptr) main = new Menu(TextID{1}, &m_menuControl, TrueFunc, "MainMenu");
    m_mainMenu = main;
    Menu::ms_mainMenu = main;
    main->m_stream = 0;
    ReadGeneralSymbols(main->m_documentName);
    main->Setup();
    main->TriggerOpenTransition(true);
    gMatchData.ResetTwoPlayer();
    Menu::SetRootMenu(main);
}

void MenuSetup::ReadGeneralSymbols(const char* document) {
    // The symbols behind every front-end screen (the top bar, the title
    // square, the screen icon) come from the main menu's document, as the
    // first in-game menu read gives the match's.
    if (document == nullptr || Menu::mGeneralSymbols.Get("top_bar", 1) != nullptr) return;
    auto* store = static_cast<XmlStore*>(Menu::mMenuReferences.ResolveReference(document));
    if (store == nullptr || store->RootNode() == nullptr) return;
    XmlNode* symbols = store->RootNode()->SelectSingleNode("GENERALSYMBOLS");
    if (symbols == nullptr) return;
    // The section's background, put first when it loads, stays behind them.
    Menu::ReadList(Menu::mGeneralSymbols, symbols);
    if (auto* icon = Menu::mGeneralSymbols.Get("screen_icon", 1)) Menu::m_ScreenIcon = icon;
}

void MenuSetup::SetupInGame(Menu* inGameMenu) {
    Menu::m_IsOutGame = false;
    Menu::ms_menuFlagsDefault = m_inGameMenuFlags;
    Menu::FreeMenuPictures();
    Menu::FreeMenuDocuments();
    m_mainChunkSet = ChunkFile::Load("ingame");
    SetInGameMenu(inGameMenu);
    m_customDataLoaded = false;
}

void MenuSetup::SetInGameMenu(Menu* menu) {
    for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
    if (m_inGameMenu != menu) delete m_inGameMenu;
    m_inGameMenu = menu;
    if (menu == nullptr) return;
    menu->m_stream = 0;
    menu->Setup();
    menu->CreateLegend();
    Menu::SetRootMenu(menu);
}

void MenuSetup::SetupCustomMenus() {
    if (m_customDataLoaded) return;
    TexManager::m_CurrentTexGroupId = 0;
    BitMapStore::m_CurrentGroupId = 0;
    for (int i = 0; i < 3; ++i)
        if (m_customChunkSets[i] == nullptr) m_customChunkSets[i] = ChunkFile::Load(kCustomChunkSets[i]);
    TexManager::m_CurrentTexGroupId = -1;
    BitMapStore::m_CurrentGroupId = -1;
    m_customDataLoaded = true;
}

void MenuSetup::ClearCustomData() {
    for (void*& set : m_customChunkSets) FreeChunkSet(set);
    TexManager::RemoveTexGroup(0);
    Menu::ClearBitmapsWithId(0);
    m_customDataLoaded = false;
}

void MenuSetup::ClearOnlineMenuData() {}

void MenuSetup::ClearOutGame() {
    // The main menu goes with the streams (Menu::Shutdown deletes the root).
    m_mainMenu = nullptr;
    Menu::ms_mainMenu = nullptr;
    FreeChunkSet(m_mainChunkSet);
    FreeChunkSet(m_trophiesChunkSet);
    ClearOnlineMenuData();
}

void MenuSetup::ClearInGame() {
    for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
    Menu* menu = m_inGameMenu;
    m_inGameMenu = nullptr;
    // The in-game menu is the root; after Menu::Shutdown it is already gone.
    if (menu != nullptr && Menu::GetRootMenu() == menu) {
        Menu::SetRootMenu(nullptr);
        delete menu;
    }
    Menu::FreeMenuDocuments();
    Menu::FreeMenuPictures();
    FreeChunkSet(m_mainChunkSet);
}
