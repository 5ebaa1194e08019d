// The out-of-game menu module. Stand-in until the front-end screens land:
// it plays the front end's movie with the front end's looks over it, and
// after a few frames it sets up the next match and asks the program manager
// for the match phase.
#include <string>

#include "app/CommandLine.h"
#include "app/FrontEndLooks.h"
#include "app/GameSettings.h"
#include "app/Log.h"
#include "app/MenuMovie.h"
#include "app/OutGameProgram.h"
#include "app/ProgramManager.h"
#include "app/StandInFrontEnd.h"
#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "manage/match/MatchManager.h"
#include "menu/Menu.h"
#include "menu/MenuSetup.h"
#include "menu/PadMenu.h"

namespace {

constexpr int kFramesBeforeMatch = 30;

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
        LogPrintf(kLogInfo, "ogmenus: unloaded\n");
    }
} gLife;

}  // namespace

// The main menu: the framework asks the module for it as the front end
// starts. Stand-in: the title and one line.
class MainMenu : public Menu {
public:
    explicit MainMenu(MenuItemControl* control) : Menu(TextID{1}, control, TrueFunc, "MainMenu") {
        AddItem(new FunctionItem(TextID{2}, control, TrueFunc, nullptr));
    }
    void Setup() override {
        Menu::Setup();
        // Every screen shows its icon in the corner of the top bar.
        SetScreenIconLabel(m_ScreenIconLabel);
    }
};

extern "C" __attribute__((visibility("default"))) Menu* OgMenusCreateMainMenu(MenuItemControl* control) {
    return new MainMenu(control);
}

namespace {

void LogTeam(int side) {
    TeamManager& team = gMatchManager.GetTeamManager(side);
    int32_t lines[3] = {0, 0, 0};
    team.GetFormation(lines);
    std::string ids;
    for (int i = 0; i < TeamManager::kOnPitch; ++i) {
        const StaticPlayerData* p = team.GetPlayer(i, false);
        ids += (i ? " " : "") + std::to_string(p != nullptr ? p->playerId : -1);
    }
    LogPrintf(kLogInfo, "ogmenus: %s line-up %s, formation %d-%d-%d, strategy %d\n", side == 0 ? "home" : "away",
              ids.c_str(), lines[0], lines[1], lines[2], team.GetStrategy());
}

// The last step of the sides' screens: what was chosen goes to the log and
// the match is asked for.
class KickOffMenu : public Menu {
public:
    explicit KickOffMenu(MenuItemControl* control) : Menu(TextID{kNoTitle}, control, TrueFunc, "KickOffMenu") {}
    void Setup() override {
        Menu::Setup();
        std::string sides;
        for (int pad = 0; pad < MatchData::kNumControllers; ++pad) {
            const int side = gMatchData.GetControllerSide(pad);
            if (side == MatchData::kSideNotPlaying) continue;
            sides += " pad " + std::to_string(pad) + (side == MatchData::kSideHome ? " home" : " away") + " (user " +
                     std::to_string(gMatchData.GetControllerUser(pad)) + ")";
        }
        LogPrintf(kLogInfo, "ogmenus: sides chosen:%s%s\n", sides.empty() ? " none" : sides.c_str(),
                  PadMenu::m_ConfigModified ? ", changed" : "");
        LogTeam(0);
        LogTeam(1);
        gProgramManager.RequestPhase(kPhaseMatch);
    }
};

// The controller screen, then team management, then the match.
void OpenSidesScreens() {
    static MenuControl control;
    LogPrintf(kLogInfo, "ogmenus: choosing sides\n");
    if (!OpenSidesScreens(&control, new KickOffMenu(&control))) gProgramManager.RequestPhase(kPhaseMatch);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void OgMenusFrame(int frame) {
    // The front end's movie plays behind its looks until the match is asked
    // for.
    if (frame == 0) MenuMovieStart();
    MenuMovieFrame();
    FrontEndLooksFrame();
    if (frame != kFramesBeforeMatch) return;
    MenuMovieStop();
    FrontEndLooksRelease();
    StandInSetUpNextMatch();
    if (NextMatchChoosesSides())
        OpenSidesScreens();
    else
        gProgramManager.RequestPhase(kPhaseMatch);
}

// The menus' kit pictures: the front-end program calls this as it ends.
class __attribute__((visibility("default"))) MenuKits {
public:
    static void ResetMenuPlayerTextures();
};

void MenuKits::ResetMenuPlayerTextures() {}
