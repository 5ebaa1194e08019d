#pragma once
// The menus' keys: which pad button selects, goes on to the next menu, goes
// back and calls a menu's special function. The game settings assign them
// for the game version; the menus and the start-up language screen read
// them.
#include <cstdint>

class MenuItemControl {
public:
    static uint16_t MenuKeySelect;
    static uint16_t MenuKeyGotoNextMenu;
    static uint16_t MenuKeyBack;
    static uint16_t MenuKeySpecialFunction;
    // Set together with the select key.
    static uint16_t MenuKeyAccept;
};
