#pragma once
// Which menu is the root of a match's menus: the pause menu (START), the
// statistics, the end-of-match question, the challenge result and the
// controller screen (a pad pulled out). Each CreateMenus makes the type's
// menu and installs it as the in-game root, replacing the last one. The
// program's side of it (closing the menus, changing the match mode, going
// back to the front end) reaches the in-game program through the host hooks
// the program installs.
#include <cstdint>

class Menu;
class MenuItemControl;

class InGameMenuManager {
public:
    enum InGameMenuType : int32_t {
        kNoMenu = 0,
        kPauseMenu = 1,
        kStatsMenu = 3,
        kRestartQuestion = 10,
        kChallengeResult = 12,
        kControllerMenu = 23,
    };
    // The title of each menu.
    static constexpr int32_t kPauseTitle = 1581;
    static constexpr int32_t kStatsTitle = 651;
    static constexpr int32_t kRestartTitle = 332;
    static constexpr int32_t kChallengeTitle = 1570;
    static constexpr int32_t kNameEntryTitle = 713;
    static constexpr int32_t kControllerTitle = 3;

    // What the menus ask of the program running the match.
    struct Host {
        void (*closeMenu)() = nullptr;
        void (*requestMode)(int32_t mode) = nullptr;
        void (*requestMenus)() = nullptr;
    };
    static void SetHost(const Host& host) { ms_host = host; }
    static void CloseMenu();
    static void RequestPlay();
    static void RequestMenus();

    static InGameMenuManager& Instance();
    static void Destroy();

    // Makes the type's menu (any unknown type as the pause menu; the pause
    // menu is not made again while it is current) and installs it. Type 0
    // installs none: the streams are emptied at once and the old root is
    // deleted only after the frame's menu processing (FinishFrame), since
    // the call may come from inside a menu the old root owns.
    static void CreateMenus(int32_t type);
    // Deletes what a type-0 call retired; the in-game menus component calls
    // it after Menu::Process returns.
    static void FinishFrame();
    // The in-game root made last (null after type 0).
    static Menu* GetRootMenu();
    static int32_t GetMenuType() { return ms_type; }
    // The menu's pad when it is connected; else the first connected pad
    // becomes the menu's; -1 when no pad is connected.
    static int32_t SelectValidController(Menu* menu);
    // 1 while menus made by CreateMenus are up; 0 after Destroy.
    static int32_t GetState() { return ms_state; }
    static void SetState(int32_t state) { ms_state = state; }
    // Set by the restart message; the in-game program clears it.
    static bool IsRestartRequested() { return ms_restart; }
    static void SetRestartRequested(bool on) { ms_restart = on; }
    // The on-screen display's menu flag.
    static bool IsOsdMenuFlagSet() { return ms_osdMenuFlag; }
    static void SetOsdMenuFlag(bool on) { ms_osdMenuFlag = on; }
    // The match performance points stored for the challenge result.
    static int32_t GetChallengePoints() { return ms_challengePoints; }
    static void SetChallengePoints(int32_t points) { ms_challengePoints = points; }
    // The pad of the in-game menus (set when START opens them).
    static uint8_t ms_menuPad;

private:
    static MenuItemControl* Control();
    static InGameMenuManager* ms_instance;
    static Host ms_host;
    static Menu* ms_retired;
    static inline int32_t ms_type = 0;
    static inline int32_t ms_state = 0;
    static inline bool ms_restart = false;
    static inline bool ms_osdMenuFlag = false;
    static inline int32_t ms_challengePoints = 0;
};

// The controller screen the pause menu and an unplugged pad open.
Menu* CreateControllerMenu(MenuItemControl* control);
