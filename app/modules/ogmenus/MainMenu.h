#pragma once
// The main menu, the root of the front end's screens: Friendly, Season,
// Challenge, Edit, Options, Memory card, Extras and Quit. The title opens
// over it when the game starts (not when a match comes back to it); after
// the career's fixture the career's hub opens from it again.
#include <memory>

#include "app/modules/ogmenus/KickOff.h"
#include "menu/Menu.h"

class __attribute__((visibility("default"))) MainMenu : public Menu {
public:
    static const MenuInfo m_Info;
    static constexpr const char* kDocument = "MainMenu";

    // `section` is the menu section whose background the screen shows.
    MainMenu(int section, TextID title, MenuItemControl* control, bool (*predicate)(MenuItem*));
    ~MainMenu() override;
    void Setup() override;

    // Whether the title is still to open over the menu.
    bool WantsTitle() const { return m_wantsTitle; }
    void OpenTitle();
    // From the title's opening until it is passed.
    bool TitleShowing() const { return m_title != nullptr && !m_titlePassed; }
    void TitlePassed() { m_titlePassed = true; }
    // The controller and team-management screens, then the kick-off, over
    // this menu.
    void OpenKickOffScreens() { ogmenus::OpenKickOffScreens(this, m_kickOffScreens, m_control); }
    // Back from the career's fixture: the hub is still to open again.
    bool WantsCareerHub() const { return m_wantsHub; }
    // Posts the return to the competitions menu, the hub (once).
    void ReturnToCareerHub();

private:
    static void Challenge(FunctionItem* item);
    static void Quit(FunctionItem* item);

    int32_t m_section;
    bool m_wantsTitle = false;
    bool m_titlePassed = false;
    bool m_wantsHub = false;
    Menu* m_hub = nullptr;
    std::unique_ptr<Menu> m_title;
    std::unique_ptr<Menu> m_kickOffScreens;
};

namespace ogmenus {

// The five option screens: camera, visual, audio, keyboard and the
// picture's centring.
class OptionsMenu : public Menu {
public:
    static const MenuInfo m_Info;
    static constexpr const char* kDocument = "OptionsMenu";
    OptionsMenu(TextID title, MenuItemControl* control, Predicate predicate);
    void Setup() override;
    void Exit() override;
};

}  // namespace ogmenus
