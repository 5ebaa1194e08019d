/*
 * Builds the career's squad screen and its end-of-season screen from the global career and
 * statistics data. Both empty their item list and fill it afresh in Setup. The squad screen loads
 * its own copy of the club into m_squad, wraps it in m_manager and lends that manager to the
 * team-management code and to the popup table, so the table has to go before the copy is reloaded.
 * The end-of-season screen reads medals, awards and report in Setup, and its Exit frees the shared
 * report.
 */
#include "app/modules/ogmenus/CareerSeasonScreens.h"

#include <string>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/modules/ogmenus/CareerMenus.h"
#include "data/StatsDatabase.h"
#include "manage/season/Career.h"
#include "manage/season/EndOfSeasonAwards.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/transfers/HumanManagerMarket.h"
#include "menu/CompetitionResultsItem.h"
#include "menu/TextItem.h"
#include "menu/text/TextTable.h"

namespace ogmenus {

const MenuInfo CareerSquadTablePopupMenu::m_Info(254, &menu_records::PlayerListPopupMenu);
const MenuInfo CareerSquadMenu::m_Info(255, &menu_records::TeamManagementMenu);
const MenuInfo CareerSeasonEndMenu::m_Info(256, &menu_records::Menu);

namespace {

using namespace career_texts;

// The squad's table: its corner and size (fractions of the display),
// under the screen's first line.
constexpr float kTableX = 0.08f, kTableY = 0.34f, kTableWidth = 0.46f, kTableHeight = 0.37f;
// The squad's lines shown at once; only the table's line while the table
// is open.
constexpr int kSquadLines = 12;
// The first award's name; the six follow in award order.
constexpr TextID kFirstAwardName = 503;
// The six award names take texts 503 to 508, so this heading is the text right after them.
constexpr TextID kSeasonAwards = 509;
constexpr int kAwardTypes = 6;

// The number is narrowed to 16 bits, so an award's 0xFFFF would turn into -1 here; Setup tests for
// that mark before asking for the name.
std::string TeamName(int team) { return gStatsDatabase.GetTeamTeamName(int16_t(team)).Ascii(); }

}  // namespace

// ---- CareerSquadTablePopupMenu ----

CareerSquadTablePopupMenu::CareerSquadTablePopupMenu(TextID title, MenuItemControl* control, TeamManager* team)
    : MenuBase(&m_Info), PlayerListPopupMenu(title, control, TrueFunc, team) {
    m_documentName = kDocument;
    SetInTransition("fade_in_transition");
    SetOutTransition("fade_out_transition");
}

void CareerSquadTablePopupMenu::Setup() {
    PlayerListPopupMenu::Setup();
    // The limit is raised after the base Setup and the lines are then made again, so whatever that
    // Setup listed is replaced by a list over the full number of slots.
    m_playersToList = TeamManager::kMaxSlots;
    DeleteAllItems();
    AddPlayersToMenu();
}

// ---- CareerSquadMenu ----

CareerSquadMenu::CareerSquadMenu(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), TeamManagementMenu(title, control, predicate) {
    m_documentName = kDocument;
    m_windowSize = kSquadLines;
}

CareerSquadMenu::~CareerSquadMenu() { Clear(); }

// Setup, Exit and the destructor all come through here, so it must bear being called twice: the
// second time the pointer is null and nothing happens. The table is closed before it is freed.
void CareerSquadMenu::Clear() {
    if (m_table != nullptr) m_table->Exit();
    m_table.reset();
}

void CareerSquadMenu::Setup() {
    // The look and the lines only: a career's squad is not edited here.
    Menu::Setup();
    ms_CurrentMenuSection = kCareerSection;
    // The table works on m_manager, so it goes before the manager and its squad are loaded again.
    Clear();
    DeleteAllItems();
    const int16_t club = HumanManagerMarket::Club();
    if (club >= 0) {
        gStatsDatabase.LoadTeamFullData(club, m_squad);
        // The manager is given the address of m_squad, not a career-wide squad, so both members
        // must stay in place while the manager is lent out. The data is loaded first, then the
        // manager is reset and pointed at it.
        m_manager.Reset(false);
        m_manager.SetTeam(&m_squad);
        SetTeamManager(&m_manager);
    }
    // A season's list keeps the player's information and his season's
    // figures beside it.
    TeamManagementMenu::m_Context = 1;
    m_windowSize = kSquadLines;
    // This line has to stay the first: the one-line window of OpenTable and the cursor of
    // TableClosed both count on it.
    AddItem(new FunctionItem(TextID{kSquadTable}, m_control, TrueFunc, OpenTable));
    int count = 0;
    if (club >= 0)
        for (int16_t player : gStatsDatabase.GetTeamStats(club).squad) {
            // Empty squad slots hold a negative number; they get no line and are not counted.
            if (player < 0) continue;
            AddItem(new FunctionItem(AsciiText(CareerPlayerLine(player, false)), m_control, TrueFunc,
                                     CareerListMenu::PlayerInfo, player));
            ++count;
        }
    LogPrintf(kLogInfo, "Career: squad of %s, %d players\n", TeamName(club).c_str(), count);
    Format();
    SelectFirstAvailable();
}

// The table leaves first because it uses m_manager. The manager is then withdrawn from the base
// class before the base's own Exit runs.
void CareerSquadMenu::Exit() {
    Clear();
    TeamManagementMenu::m_Context = 0;
    SetTeamManager(nullptr);
    TeamManagementMenu::Exit();
}

// The table is made at the first opening and kept until Clear, so later openings reuse it.
// TableClosed finds this screen through the parent set here.
void CareerSquadMenu::OpenTable(FunctionItem* item) {
    auto* menu = static_cast<CareerSquadMenu*>(item->m_parent);
    if (menu->m_table == nullptr) {
        menu->m_table = std::make_unique<CareerSquadTablePopupMenu>(TextID{kSquadTable}, menu->m_control, &menu->m_manager);
        menu->m_table->SetParent(menu);
        menu->m_table->SetWindow(kTableX, kTableY, kTableWidth, kTableHeight);
        menu->m_table->m_onClose = TableClosed;
    }
    LogPrintf(kLogInfo, "Career: the squad's table opened\n");
    // The table stands where the players' lines are.
    menu->m_windowSize = 1;
    menu->Format();
    menu->PostOpen(menu->m_table.get(), false, true);
}

// Undoes the one-line window of OpenTable. Format comes last, so the layout is made with the full
// window and the new cursor.
void CareerSquadMenu::TableClosed(Menu* table) {
    auto* menu = static_cast<CareerSquadMenu*>(table->m_parent);
    if (menu == nullptr) return;
    menu->m_windowSize = kSquadLines;
    menu->ResetSelected();
    menu->SetSelected(menu->FirstItem());
    menu->Format();
}

void CareerSquadMenu::ReOpen() {
    TeamManagementMenu::ReOpen();
    m_windowSize = kSquadLines;
    Format();
}

// ---- CareerSeasonEndMenu ----

CareerSeasonEndMenu::CareerSeasonEndMenu(MenuItemControl* control, bool nextSeason)
    : MenuBase(&m_Info), Menu(TextID{kEndOfSeason}, control, TrueFunc, kDocument), m_nextSeason(nextSeason) {
    m_windowSize = 14;
}

// The report's items are not this screen's to free here: a screen left
// for the next season's goes after that season's report is made.
CareerSeasonEndMenu::~CareerSeasonEndMenu() { DeleteAllItems(); }

void CareerSeasonEndMenu::AddLine(const UnicodeString& text) {
    // A blank line of the report keeps its place.
    AddItem(new TextItem(text.Length() == 0 ? AsciiText(" ") : text, m_control, TrueFunc));
}

void CareerSeasonEndMenu::Setup() {
    Menu::Setup();
    ms_CurrentMenuSection = kCareerSection;
    DeleteAllItems();
    UnicodeString ended = GetText(TextID{kSeasonEnded});
    ended.Replace("%s", GetText(TextID{m_nextSeason ? kNextSeason : kCareerOver}));
    AddLine(ended);

    // Headings are made with FalseFunc and the lines below them with TrueFunc, so a heading does
    // not count as available when a line is selected.
    AddItem(new TextItem(TextID{kMedals}, m_control, FalseFunc));
    const Career::Medals& medals = gCareer.GetMedals();
    m_medals = new CompetitionResultsItem(TextID{kMedals}, m_control, TrueFunc);
    m_medals->m_gold = medals.gold;
    m_medals->m_silver = medals.silver;
    m_medals->m_bronze = medals.bronze;
    // The item is told to update its numbers once the three counts are in place.
    m_medals->UpdateNumbers();
    AddItem(m_medals);
    LogPrintf(kLogInfo, "Career: medals in the career: %u gold, %u silver, %u bronze\n", unsigned(medals.gold),
              unsigned(medals.silver), unsigned(medals.bronze));

    AddItem(new TextItem(TextID{kSeasonAwards}, m_control, FalseFunc));
    for (int type = 0; type < kAwardTypes; ++type) {
        // The first entry of each award type is the one shown. Type 2, for example, takes its name
        // from text 505.
        const EndOfSeasonAward& award = gSeasonStatistics.GetEndOfSeasonAwards(type)[0];
        std::string line = GetText(TextID(kFirstAwardName + type)).ToAscii() + ": ";
        // 0xFFFF as the team means nobody won; it is tested before the surname and the team are
        // looked up.
        if (award.team == 0xFFFF)
            line += GetText(TextID{kNoWinner}).ToAscii();
        else
            line += gStatsDatabase.GetSurname(uint16_t(award.surname)).Ascii() + " (" + TeamName(award.team) + "), " +
                    std::to_string(award.value);
        AddLine(AsciiText(line));
        LogPrintf(kLogInfo, "Career: award %s\n", line.c_str());
    }

    AddItem(new TextItem(TextID{kSeasonReport}, m_control, FalseFunc));
    const auto& report = EndOfSeasonReportItemManager::GetEndOfSeasonReportItems();
    for (const EndOfSeasonReportItem* item : report) {
        if (item == nullptr) continue;
        AddLine(item->GetText());
        LogPrintf(kLogInfo, "Career: report: %s\n", item->GetText().ToTerminalText().c_str());
    }
    Format();
    SelectFirstAvailable();
}

// The item list owns the medals item, so the pointer Medals() hands out is cleared once the items
// are deleted.
void CareerSeasonEndMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
    m_medals = nullptr;
    // Read: the report's items go.
    const size_t items = EndOfSeasonReportItemManager::GetEndOfSeasonReportItems().size();
    // The count was taken just before, so the log can still tell how many items there were.
    EndOfSeasonReportItemManager::DeleteAllEndOfSeasonReportItems();
    LogPrintf(kLogInfo, "Career: the season's report closed, %zu items freed\n", items);
}

}  // namespace ogmenus
