// The out-of-game menu module: the front end's screens (the title, the main
// menu and what opens from it), built on the framework's classes. Without
// the host's --match the title and the menus come up; with it the module
// plays the front end's movie with the front end's looks over it, sets that
// match up after a few frames and asks for it, as the tools and the tests
// that play one match want.
#include <chrono>
#include <string>

#include "app/FrontEndLooks.h"
#include "app/GameSettings.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/MenuMovie.h"
#include "app/NextMatch.h"
#include "app/OutGameProgram.h"
#include "app/ProgramManager.h"
#include "app/modules/ogmenus/CareerMenus.h"
#include "app/modules/ogmenus/FriendlyMenus.h"
#include "app/modules/ogmenus/KickOff.h"
#include "app/modules/ogmenus/MainMenu.h"
#include "app/modules/ogmenus/TitleMenu.h"
#include "menu/Menu.h"
#include "menu/MenuSetup.h"

namespace {

constexpr int kFramesBeforeMatch = 30;

// The wall time of whole front-end frames (from one call of the module's
// frame to the next), kept apart for the main menu, the team select showing
// the whole world and the career's transfer search over the whole world;
// reported as the module goes.
class FrameTimes {
public:
    enum Kind { kMainMenu, kWholeWorld, kTransferSearch, kKinds };
    void Frame(int kind) {
        const auto now = std::chrono::steady_clock::now();
        if (m_lastKind >= 0 && m_started) {
            m_seconds[m_lastKind] += std::chrono::duration<double>(now - m_last).count();
            ++m_frames[m_lastKind];
        }
        m_started = true;
        m_last = now;
        m_lastKind = kind;
    }
    void Report() const {
        if (m_frames[kMainMenu] == 0) return;
        const double main = Milliseconds(kMainMenu);
        static constexpr const char* kNames[kKinds] = {"", "team select over the whole world",
                                                       "transfer search over the whole world"};
        for (int kind : {kWholeWorld, kTransferSearch}) {
            if (m_frames[kind] == 0) continue;
            const double other = Milliseconds(kind);
            LogPrintf(kLogInfo, "ogmenus: frame times: main menu %.3f ms (%d frames), %s %.3f ms (%d frames), ratio %.2f\n",
                      main, m_frames[kMainMenu], kNames[kind], other, m_frames[kind], main > 0 ? other / main : 0.0);
        }
    }

private:
    double Milliseconds(int kind) const { return 1000.0 * m_seconds[kind] / m_frames[kind]; }

    std::chrono::steady_clock::time_point m_last;
    bool m_started = false;
    int m_lastKind = -1;
    double m_seconds[kKinds] = {};
    int m_frames[kKinds] = {};
};

struct ModuleLife {
    ModuleLife() {
        // Our front end has its music: the front-end program starts it once
        // the module is in.
        KzGameSettings::m_CanPlayMenuMusic = 1;
        LogPrintf(kLogInfo, "ogmenus: loaded\n");
    }
    ~ModuleLife() {
        MenuMovieStop();
        FrontEndLooksRelease();
        frameTimes.Report();
        LogPrintf(kLogInfo, "ogmenus: unloaded\n");
    }
    FrameTimes frameTimes;
} gLife;

// The match the host named: the movie and the looks for a few frames, then
// that match, through the controller and team-management screens when its
// document asks for them.
void NamedMatchFrame(int frame) {
    if (frame == 0) MenuMovieStart();
    MenuMovieFrame();
    FrontEndLooksFrame();
    if (frame != kFramesBeforeMatch) return;
    MenuMovieStop();
    FrontEndLooksRelease();
    SetUpNextMatchFromDocument();
    auto* main = static_cast<MainMenu*>(gMenuSetup.m_mainMenu);
    if (NextMatchChoosesSides() && main != nullptr)
        main->OpenKickOffScreens();
    else
        gProgramManager.RequestPhase(kPhaseMatch);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) Menu* OgMenusCreateMainMenu(MenuItemControl* control) {
    return new MainMenu(0, TextID{1}, control, TrueFunc);
}

extern "C" __attribute__((visibility("default"))) void OgMenusFrame(int frame) {
    if (NextMatchNamed()) {
        NamedMatchFrame(frame);
        return;
    }
    auto* main = static_cast<MainMenu*>(gMenuSetup.m_mainMenu);
    if (main == nullptr) return;
    // The front end's movie plays behind the title.
    if (main->WantsTitle()) {
        main->OpenTitle();
        MenuMovieStart();
    }
    // Back from the career's fixture, on the main menu's first frame.
    if (main->WantsCareerHub() && Menu::CurrentMenu[0] == main) main->ReturnToCareerHub();
    if (main->TitleShowing()) {
        MenuMovieFrame();
        FrontEndLooksFrame();
    } else {
        MenuMovieStop();
        FrontEndLooksRelease();
    }
    Menu* current = Menu::CurrentMenu[0];
    int kind = -1;
    if (current == main) kind = FrameTimes::kMainMenu;
    auto* teams = current != nullptr && current->GetMenuInfo() == &ogmenus::FriendlyTeamsMenu::m_Info
                      ? static_cast<ogmenus::FriendlyTeamsMenu*>(current)
                      : nullptr;
    if (teams != nullptr && teams->ShowsWholeWorld()) kind = FrameTimes::kWholeWorld;
    if (current != nullptr && current->GetMenuInfo() == &ogmenus::CareerListMenu::m_Info &&
        static_cast<ogmenus::CareerListMenu*>(current)->ShowsWholeWorld())
        kind = FrameTimes::kTransferSearch;
    gLife.frameTimes.Frame(kind);
}

