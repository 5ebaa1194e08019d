#pragma once
// The base of the match's menus: one shared look ("InGameMenu"), the
// edition's background symbol faded to the menu's background alpha, and a
// fade in on every open. The general symbols of a match come from the first
// in-game menu read, so every in-game menu after it shares them.
#include <cstdint>

#include "menu/Menu.h"
#include "menu/graphics/MenuGraphicInstance.h"

class InGameMenu : public Menu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::InGameMenu;
    static constexpr const char* kDocument = "InGameMenu";
    static constexpr uint8_t kDefaultBackgroundAlpha = 40;

    InGameMenu(TextID title, MenuItemControl* control, Predicate predicate);

    void DisplayMenu() override { Menu::DisplayMenu(); }
    void ReadXml(const char* document) override;
    void ReadDefaultValues(XmlNode* node) override;
    void TriggerOpenTransition(bool useIn) override;
    void ReOpen() override;

    void SetBackgroundAlpha(uint8_t alpha) { m_backgroundAlpha = alpha; }
    uint8_t GetBackgroundAlpha() const { return m_backgroundAlpha; }
    // The background symbol's label for a game version.
    static const char* BackgroundSymbol(int gameVersion);

    MenuString m_confirmEndString;
    MenuGraphicInstance m_box;

private:
    uint8_t m_backgroundAlpha = kDefaultBackgroundAlpha;
};
