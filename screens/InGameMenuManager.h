#pragma once
// The in-game menus as the match program drives them. Stand-in until the
// in-game display lands: the menu type made (1 pause, 23 controllers), the
// root menu's open, shown and closed state with its controlling pad, the
// manager's state and the restart-requested flag. Nothing is drawn.
#include <cstdint>

class Menu;

class InGameMenuManager {
public:
    static constexpr int32_t kPauseMenu = 1;
    static constexpr int32_t kControllerMenu = 23;

    struct RootMenu {
        bool open = false;
        bool shown = false;
        int32_t controllingPad = -1;
        void Open() { open = true; }
        void Show(int32_t on) { shown = on != 0; }
        void SetControllingPad(int32_t pad) { controllingPad = pad; }
        void Close(int32_t) {
            open = false;
            shown = false;
        }
    };

    static void CreateMenus(int32_t type);
    static void Destroy();
    // The root menu of the menus made last (one exists from construction on).
    static RootMenu& GetRootMenu() { return ms_root; }
    // Picks a controller that is connected to steer the menu.
    static void SelectValidController(RootMenu& root);
    // The menu's pad when it is connected; else the first connected pad
    // becomes the menu's; -1 when no pad is connected.
    static int32_t SelectValidController(Menu* menu);
    static int32_t GetMenuType() { return ms_type; }
    // 1 while menus made by CreateMenus are up; 0 after Destroy.
    static int32_t GetState() { return ms_state; }
    static void SetState(int32_t state) { ms_state = state; }
    // Set by the pause menu's restart entry; the in-game program clears it.
    static bool IsRestartRequested() { return ms_restart; }
    static void SetRestartRequested(bool on) { ms_restart = on; }

    // The on-screen display's menu flag.
    static bool IsOsdMenuFlagSet() { return ms_osdMenuFlag; }
    static void SetOsdMenuFlag(bool on) { ms_osdMenuFlag = on; }

private:
    static RootMenu ms_root;
    static inline int32_t ms_type = 0;
    static inline int32_t ms_state = 0;
    static inline bool ms_restart = false;
    static inline bool ms_osdMenuFlag = false;
};
