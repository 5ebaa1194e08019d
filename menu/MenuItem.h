#pragma once
// Stand-in for the menu item until the menus land: only what the cursors
// read of an item, its owning menu and the place of its strings.
class Menu;

class MenuItem {
public:
    virtual ~MenuItem() = default;

    // The menu that owns the item; null for a menu inside no other.
    Menu* m_parent = nullptr;
    // Where the owning menu's layout put the item's strings.
    float m_x = 0.0f, m_y = 0.0f;
};
