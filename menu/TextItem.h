#pragma once
// A line that only shows a fixed text: it cannot be chosen and ignores every
// key.
#include "menu/MenuItem.h"

class TextItem : public MenuItem {
public:
    static constexpr const MenuInfo& m_Info = menu_records::TextItem;

    TextItem(TextID text, MenuItemControl* control, Predicate predicate)
        : MenuBase(&m_Info), MenuItem(text, control, predicate) {}
    TextItem(const UnicodeString& text, MenuItemControl* control, Predicate predicate)
        : MenuBase(&m_Info), MenuItem(text, control, predicate) {}

    void Execute(Controller**) override {}

    // Empty at creation; the screens that use it fill it.
    MenuString m_secondString;
};
