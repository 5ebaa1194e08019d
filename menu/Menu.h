#pragma once
// Stand-in for the menu until its operations land: an item itself (class
// record 50), the launcher's idle count of Menu::Process (a frame in which
// any controller pressed a button counts as input), what the items read of
// their owning menu (selected item, pad, stream, the stream's current menu)
// and the menus' shared anims and slider control.
#include <cstdint>

#include "core/Controller.h"
#include "menu/MenuItem.h"
#include "menu/MenuItemControl.h"
#include "menu/graphics/MenuAnim.h"
#include "render/References.h"

class BitMap;

// A picture-memory area of the menus: video-memory byte addresses.
struct MenuVramArea {
    uint32_t current = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t mark = 0;
};

class Menu : public MenuItem {
public:
    static constexpr const MenuInfo& m_Info = menu_records::Menu;

    Menu() : MenuBase(&m_Info), MenuItem(TextID{0}, nullptr, nullptr) {}
    ~Menu() override = default;

    // The menu's own input handling lands with its operations.
    void Execute(Controller**) override {}
    // The menu's own viewport, else its parent's.
    ViewPort* GetViewPort() override;

    static constexpr int kStreamCount = 3;
    // Per stream: the current (top) menu, or null.
    static Menu* CurrentMenu[kStreamCount];
    // The shared anims: queued opens and closes and menu sounds.
    static MenuAnimManager mStaticAnimManager;
    // The sliders' control: repeats from frame 30 of a hold, every frame.
    static SliderKeyControl mSliderControl;

    // True when the menu is the current menu of its stream.
    bool IsCurrentMenu() const { return m_stream < kStreamCount && CurrentMenu[m_stream] == this; }

    // The selected item, or null.
    MenuItem* m_selected = nullptr;
    // The viewport the menu draws into, or null.
    ViewPort* m_viewPort = nullptr;
    // The pad that drives the menu (0 to 7) and the stream it lives in.
    uint8_t m_controllerId = 0;
    uint8_t m_stream = 0;

    // Counts frames without input; raises gQuitToLauncher when the count
    // reaches gLauncherIdleTimeout (so a time-out of 0 leaves at once).
    static void Process(Controller* const controllers[kControllerCount]);
    static void ResetIdleCount() { ms_idleFrames = 0; }
    // Per-frame display of the menus: nothing to draw yet.
    static void DisplayAll() {}

    // The screen icon's picture, made by the front end.
    static BitMap* m_ScreenIconBitmap;

    // The menus' two picture-memory areas, given by the front end from what
    // the texture manager's colour-table and texel memory have left, and
    // where each started.
    static MenuVramArea m_VramAreas[2];
    static uint32_t m_VramBases[2];
    // Every area's current point back to its mark.
    static void ResetMenuVRAM();
    static int IdleFrames() { return ms_idleFrames; }

    // True while the front end and the management screens run: squad,
    // formation and set-piece questions are then answered from the stored
    // team data; false during a match, when the squads' match copies answer.
    static bool m_IsOutGame;

    // The shared symbols of the menu resources, found by label by the
    // graphic instances.
    static PrivateReferences mMenuReferences;

    // The menu's own anims, stepped with its frames.
    MenuAnimManager m_AnimManager;

    // The menu's flags: 0x40 hides its cursor.
    static constexpr uint32_t kMenuNoCursor = 0x40;
    uint32_t m_menuFlags = 0;

private:
    static int ms_idleFrames;
};
