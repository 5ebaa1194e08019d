#pragma once
// The title: the game's name over the front end's movie and "Press START".
// START or CROSS goes on to the main menu underneath; nothing goes back.
#include "menu/Menu.h"

namespace ogmenus {

class TitleMenu : public Menu {
public:
    static const MenuInfo m_Info;
    static constexpr const char* kDocument = "TitleMenu";
    static constexpr TextID kPressStart = 1700;
    static constexpr TextID kGameName = 1291;

    explicit TitleMenu(MenuItemControl* control);
    void Setup() override;
    void ProcessMenu(Controller** controllers) override;
    void CreateLegend() override;
};

}  // namespace ogmenus
