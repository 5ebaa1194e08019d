#pragma once
// The set-up of the menus for the front end and for a match: the chunk sets
// of looks, symbols and pictures, the standard colours, the root menus, and
// clearing them again. One instance, gMenuSetup.
#include <cstdint>

#include "menu/MenuItemControl.h"

class Menu;

class MenuSetup {
public:
    MenuSetup() : m_sliderControl(10, 3) {}
    ~MenuSetup();
    MenuSetup(const MenuSetup&) = delete;
    MenuSetup& operator=(const MenuSetup&) = delete;

    // When the front-end program is made: the options document of the game
    // version, the standard colours, the "outgame" and "trophies" chunk
    // sets, and the main menu as the root of stream 0.
    void SetupOutGame();
    // The main menu comes from the front-end module while it is loaded; a
    // plain menu of the main menu's look stands in without it.
    void CreateMainMenu();
    // GENERALSYMBOLS of the main menu's document into Menu::mGeneralSymbols
    // (once; "screen_icon" becomes the screen icon).
    static void ReadGeneralSymbols(const char* document);
    // When the in-game menus component is made: the "ingame" chunk set and
    // the given in-game menu as the root.
    void SetupInGame(Menu* inGameMenu);
    void SetInGameMenu(Menu* menu);
    // The customisation screens' texture sets, all in group 0.
    void SetupCustomMenus();
    void ClearCustomData();
    void ClearOnlineMenuData();
    // Frees the front end's chunk sets.
    void ClearOutGame();
    // Frees the match's chunk set and its root menu.
    void ClearInGame();

    // The options document the game version reads.
    static const char* OptionsDocument(int gameVersion);

    Menu* m_mainMenu = nullptr;
    Menu* m_inGameMenu = nullptr;
    uint8_t m_inGameMenuFlags = 17;
    uint8_t m_frontEndMenuFlags = 9;
    SliderKeyControl m_sliderControl;
    MenuControl m_menuControl;
    bool m_customDataLoaded = false;
    void* m_mainChunkSet = nullptr;
    void* m_trophiesChunkSet = nullptr;
    void* m_customChunkSets[3] = {};
};

extern MenuSetup gMenuSetup;

// The front-end module's main menu maker, by its symbol name.
constexpr const char* kOgMenusCreateMainMenuSymbol = "OgMenusCreateMainMenu";
using OgMenusCreateMainMenuFunction = Menu* (*)(MenuItemControl* control);
