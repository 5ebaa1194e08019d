#include "app/modules/ogmenus/MainMenu.h"

#include "app/CareerSession.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/ProgramManager.h"
#include "app/modules/ogmenus/CareerMenus.h"
#include "app/modules/ogmenus/EditMenu.h"
#include "app/modules/ogmenus/ExtrasMenu.h"
#include "app/modules/ogmenus/FriendlyMenus.h"
#include "app/modules/ogmenus/MemoryCardMenu.h"
#include "app/modules/ogmenus/TitleMenu.h"
#include "data/MatchData.h"
#include "data/UserProfile.h"
#include "manage/season/Career.h"
#include "menu/text/TextTable.h"
#include "screens/OptionScreens.h"

const MenuInfo MainMenu::m_Info(241, &menu_records::Menu);

namespace {

enum : TextID {
    kFriendly = 4,
    kSeason = 1738,
    kOptions = 12,
    kChallenge = 1701,
    kEdit = 1702,
    kMemoryCard = 1703,
    kExtras = 1704,
    kQuit = 1705,
    kKeyboard = 1737,
};

}  // namespace

MainMenu::MainMenu(int section, TextID title, MenuItemControl* control, bool (*predicate)(MenuItem*))
    : MenuBase(&m_Info), Menu(title, control, predicate, kDocument), m_section(section) {
    // The title greets a game that has just started, not one coming back
    // from a match.
    m_wantsTitle = gProgramManager.LastPhase() != kPhaseMatch;
    AddItem(new ogmenus::FriendlyTeamsMenu(TextID{kFriendly}, control, TrueFunc));
    m_hub = new ogmenus::CareerMenu(TextID{kSeason}, control, TrueFunc);
    AddItem(m_hub);
    // The career's fixture comes back to its hub, the season's competitions
    // menu (its result is applied as the front end starts).
    m_wantsHub = gProgramManager.LastPhase() == kPhaseMatch && CareerTakeFixturePlayed() && gCareer.IsRunning();
    // The Memory card screen's career lines save, load and delete the
    // career the Season screens run.
    ogmenus::InstallCareerCardHooks();
    AddItem(new FunctionItem(TextID{kChallenge}, control, TrueFunc, Challenge));
    AddItem(new EditMenu(TextID{kEdit}, control, TrueFunc));
    AddItem(new ogmenus::OptionsMenu(TextID{kOptions}, control, TrueFunc));
    AddItem(new MemoryCardMenu(TextID{kMemoryCard}, control, TrueFunc));
    AddItem(new ExtrasMenu(TextID{kExtras}, control, TrueFunc));
    AddItem(new FunctionItem(TextID{kQuit}, control, TrueFunc, Quit));
}

MainMenu::~MainMenu() {
    // The screens opened from here go before the items they were opened
    // over.
    m_kickOffScreens.reset();
    m_title.reset();
}

void MainMenu::Setup() {
    Menu::Setup();
    ms_CurrentMenuSection = m_section;
    // Every screen shows its icon in the corner of the top bar.
    SetScreenIconLabel(m_ScreenIconLabel);
    SetSelected(FirstItem());
}

void MainMenu::OpenTitle() {
    m_wantsTitle = false;
    m_title = std::make_unique<ogmenus::TitleMenu>(m_control);
    m_title->SetParent(this);
    PostOpen(m_title.get(), false, false);
}

void MainMenu::ReturnToCareerHub() {
    m_wantsHub = false;
    LogPrintf(kLogInfo, "ogmenus: back to the season's hub\n");
    // The cursor on the Season line when the hub closes.
    SetSelected(m_hub);
    Menu::ms_competitionsMenu = m_hub;
    Menu::mMenuState = Menu::kBackToCompetitions;
}

void MainMenu::Challenge(FunctionItem* item) {
    auto* menu = static_cast<MainMenu*>(item->m_parent);
    ogmenus::MatchChoice choice;
    choice.home = gUserProfile.defaultTeamA;
    choice.away = gUserProfile.defaultTeamB;
    // The challenge is a game type of its own: its result screen, code and
    // high scores follow the match.
    choice.matchType = 4;
    choice.halfMinutes = gMatchData.halfMinutes;
    ogmenus::PrepareMatch(choice);
    menu->OpenKickOffScreens();
}

void MainMenu::Quit(FunctionItem*) {
    LogPrintf(kLogInfo, "ogmenus: quit\n");
    gProgramManager.RequestPhase(kPhaseLauncher);
}

namespace ogmenus {

const MenuInfo OptionsMenu::m_Info(242, &menu_records::Menu);

OptionsMenu::OptionsMenu(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), Menu(title, control, predicate, kDocument) {}

void OptionsMenu::Setup() {
    Menu::Setup();
    ms_CurrentMenuSection = 4;
    DeleteAllItems();
    AddItem(new CameraMenu(TextID{328}, m_control, TrueFunc));
    AddItem(new KzVisualMenu(TextID{327}, m_control, TrueFunc));
    AddItem(new KzAudioMenu(TextID{326}, m_control, TrueFunc));
    AddItem(new KeyboardMenu(TextID{kKeyboard}, m_control, TrueFunc));
    AddItem(new CentreScreen(TextID{77}, m_control, TrueFunc));
    SetSelected(FirstItem());
}

void OptionsMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
}

}  // namespace ogmenus
