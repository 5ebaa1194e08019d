/*
 * Takes a finished MatchChoice to the start of the match. PrepareMatch copies it into gMatchData
 * and sets up the teams; OpenKickOffScreens then links the controller screen, the team-management
 * screen and KickOffMenu into a chain and opens the first. KickOffMenu offers no lines of its own:
 * being set up is its action, which logs the result and requests the match phase.
 */
#include "app/modules/ogmenus/KickOff.h"

#include <string>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/NextMatch.h"
#include "app/ProgramManager.h"
#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "manage/match/MatchManager.h"
#include "menu/PadMenu.h"
#include "screens/TeamManagementMenu.h"

namespace ogmenus {

const MenuInfo KickOffMenu::m_Info(245, &menu_records::Menu);

namespace {

void LogTeam(int side) {
    TeamManager& team = gMatchManager.GetTeamManager(side);
    int32_t lines[3] = {0, 0, 0};
    team.GetFormation(lines);
    std::string ids;
    for (int i = 0; i < TeamManager::kOnPitch; ++i) {
        const StaticPlayerData* p = team.GetPlayer(i, false);
        if (i > 0) ids += ' ';
        // An empty place is logged as -1, so the list keeps one entry for each position on the
        // pitch.
        ids += std::to_string(p != nullptr ? p->playerId : -1);
    }
    LogPrintf(kLogInfo, "ogmenus: %s line-up %s, formation %d-%d-%d, strategy %d\n", side == 0 ? "home" : "away",
              ids.c_str(), lines[0], lines[1], lines[2], team.GetStrategy());
}

}  // namespace

void PrepareMatch(const MatchChoice& choice) {
    // The resets come first, as they would otherwise wipe the values copied below.
    gMatchData.ResetValues();
    gMatchData.ResetTwoPlayer();
    gMatchData.matchType = choice.matchType;
    gMatchData.halfMinutes = choice.halfMinutes;
    gMatchData.difficulty = choice.difficulty;
    gMatchData.matchOption = choice.gameEndRule;
    // Both the chosen and the current value are set, so neither keeps a value from before.
    gMatchData.settings.weather.chosen = gMatchData.settings.weather.current = choice.weather;
    gMatchData.settings.timeOfDay.chosen = gMatchData.settings.timeOfDay.current = choice.timeOfDay;
    // Only pad 0 is placed here. With -1 the side set by the reset stands.
    if (choice.padSide >= 0)
        gMatchData.SetControllerSide(0, choice.padSide == 0 ? MatchData::kSideHome : MatchData::kSideAway);
    // Comes last, once gMatchData holds the match type and settings of this choice.
    PrepareNextMatch(choice.home, choice.away, choice.stadium, choice.fixture);
}

void OpenKickOffScreens(Menu* from, std::unique_ptr<Menu>& chain, MenuItemControl* control) {
    PadMenu::SetHomeAwayCpuAvail(true, true, true);
    // Frees the earlier chain, all three screens of it, before a new one is built.
    chain.reset();
    // Titled as the match's controller screen; 1576 heads its user-record column.
    auto* pads = new PadMenu(TextID{3}, control, TrueFunc);
    auto* teams = new TeamManagementTwinMenu(TextID{7}, control, TrueFunc);
    // After the screen is made (which puts the context back to 0).
    TeamManagementMenu::m_Context = TeamManagementMenu::ContextOfMatch();
    static const char* const kBeside[4] = {"", " (a season fixture: each player's information beside the lists)",
                                           " (an edited team: each player's information beside the lists)",
                                           " (the challenge: each player's information beside the lists)"};
    // The context indexes kBeside directly, so it must lie between 0 and 3; a new context needs a
    // new text.
    LogPrintf(kLogInfo, "ogmenus: choosing sides%s\n", kBeside[TeamManagementMenu::m_Context]);
    auto* last = new KickOffMenu(control);
    pads->m_nextMenu = teams;
    teams->m_nextMenu = last;
    // A menu opens inside its parent's stream.
    pads->SetParent(from);
    teams->SetParent(pads);
    last->SetParent(teams);
    // Only the first screen is handed over. The other two are owned through the m_nextMenu links,
    // so they must not be deleted separately.
    chain.reset(pads);
    from->PostOpen(pads, false, true);
}

KickOffMenu::KickOffMenu(MenuItemControl* control)
    : MenuBase(&m_Info), Menu(TextID{kKickOff}, control, TrueFunc, kDocument) {}

// Runs when the player has passed the two screens before it, so the sides and line-ups logged are
// the final ones.
void KickOffMenu::Setup() {
    Menu::Setup();
    std::string sides;
    for (int pad = 0; pad < MatchData::kNumControllers; ++pad) {
        const int side = gMatchData.GetControllerSide(pad);
        // Pads that take no part are skipped; if that leaves none, the log says "none". A playing
        // pad reads like " pad 0 home (user 2)".
        if (side == MatchData::kSideNotPlaying) continue;
        sides += " pad " + std::to_string(pad) + (side == MatchData::kSideHome ? " home" : " away") + " (user " +
                 std::to_string(gMatchData.GetControllerUser(pad)) + ")";
    }
    LogPrintf(kLogInfo, "ogmenus: sides chosen:%s%s\n", sides.empty() ? " none" : sides.c_str(),
              PadMenu::m_ConfigModified ? ", changed" : "");
    LogTeam(0);
    LogTeam(1);
    // Requested last, after everything about the match has been logged.
    gProgramManager.RequestPhase(kPhaseMatch);
}

}  // namespace ogmenus
