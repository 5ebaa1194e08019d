/*
 * Runs the career's menus: a club chooser while no career runs, the hub once one does, and behind
 * it the lists, the transfer market and the bids. Hub and list lines open a child menu or call a
 * static callback, which finds its menu through item->m_parent, acts through gCareer, logs the
 * outcome and renews the lines it may have changed. Choosers hold plain pointers to the variables
 * a menu keeps, and these point at the menu's own fields, so lines are deleted before variables.
 * Popups belong to a unique_ptr in the menu that opens them.
 */
#include "app/modules/ogmenus/CareerMenus.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "app/CareerSession.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/modules/ogmenus/CareerCompetitionScreens.h"
#include "app/modules/ogmenus/CareerSeasonScreens.h"
#include "app/modules/ogmenus/EditMenu.h"
#include "app/modules/ogmenus/KickOff.h"
#include "app/modules/ogmenus/MemoryCardMenu.h"
#include "data/Currency.h"
#include "data/MatchData.h"
#include "data/StatsDatabase.h"
#include "manage/competitions/CompDesc.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"
#include "manage/season/Career.h"
#include "manage/season/News.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/transfers/HumanManagerMarket.h"
#include "manage/transfers/TransfersManager.h"
#include "menu/SelectionItem.h"
#include "menu/TablePopupMenuWithScrollBar.h"
#include "menu/TextItem.h"
#include "menu/text/TextTable.h"

namespace ogmenus {

const MenuInfo CareerMenu::m_Info(250, &menu_records::Menu);
const MenuInfo CareerListMenu::m_Info(251, &menu_records::Menu);
const MenuInfo CareerTransfersMenu::m_Info(252, &menu_records::Menu);
const MenuInfo CareerBidMenu::m_Info(253, &menu_records::Menu);

// Takes an int so that the fixtures' unsigned ids and the database's signed ones can both be
// passed; either is narrowed to the database's int16_t.
std::string CareerTeamName(int team) { return gStatsDatabase.GetTeamTeamName(int16_t(team)).Ascii(); }

std::string CareerDateText(const Date& date) {
    unsigned y = 0, m = 0, d = 0;
    date.GetYmd(y, m, d);
    // A month outside 1 to 12 would pick a text beside the months' names, so such a date reads as
    // a dash. March, month 3, takes kFirstMonth + 2.
    if (m < 1 || m > 12) return "-";
    return std::to_string(d) + " " + GetText(TextID(DateSelectionItem::kFirstMonth + m - 1)).ToAscii() + " " +
           std::to_string(y);
}

// The value appears only where the text has a %s, so the texts used here must keep that
// placeholder in the text table.
UnicodeString CareerTextWith(TextID text, const std::string& value) {
    UnicodeString s = GetText(text);
    s.Replace("%s", AsciiText(value));
    return s;
}

// A competition without a description is named by its id: number 12 reads #12.
std::string CareerCompetitionName(const Competition& competition) {
    const CompDesc* description = competition.GetDescription();
    if (description != nullptr) return description->GetName().ToAscii();
    std::string name = "#";
    name += std::to_string(competition.GetCompId());
    return name;
}

namespace {

using namespace career_texts;

// The half lengths a career's match is offered in, in minutes.
constexpr int kHalfLengths[] = {1, 2, 3, 4, 5, 10, 15, 20, 45};
// Counted from the array, so a length added there widens the hub's chooser without another change.
constexpr int kHalfLengthCount = int(sizeof kHalfLengths / sizeof kHalfLengths[0]);
// The market search shows at most this many players, the best first.
constexpr size_t kSearchRows = 60;
// How far apart a chooser's arrows stand (the longest club name fits).
constexpr float kArrowsApart = 0.34f;
// The market search's choosers above its players.
constexpr int kSearchChoosers = 2;
// Rows a long list shows at once.
constexpr uint16_t kListWindow = 12;

std::string PlayerName(int16_t player) {
    return gStatsDatabase.GetPlayerFirstName(player).Ascii() + " " + gStatsDatabase.GetPlayerSurname(player).Ascii();
}

std::string Money(uint32_t amount) { return CurrencyLogic::GetDisplayValue(amount, false); }

// The log's form of an amount: plain digits, whatever the currency's symbol.
std::string Amount(uint32_t amount) { return std::to_string(amount); }

// The index must be a real fixture; callers rule out a negative one first. A played match reads
// "Home 2-1 Away", one still to come "Home v Away".
std::string FixtureText(int fixture) {
    const Match& m = gAllMatches[unsigned(fixture)];
    std::string text = CareerTeamName(m.GetHomeTeam());
    if (m.IsPlayed()) {
        text += ' ';
        text += std::to_string(m.GetHomeGoals());
        text += '-';
        text += std::to_string(m.GetAwayGoals());
        text += ' ';
    } else {
        text += " v ";
    }
    text += CareerTeamName(m.GetAwayTeam());
    return text;
}

// The position groups of the market search: keepers, defenders,
// midfielders, strikers, any.
constexpr TextID kGroupNames[5] = {1786, 1787, 1788, 1789, edit_texts::kAnyChoice};
// The search's orders: rating, value and age, then each ability (the
// abilities' names follow one another from the first).
constexpr int kFixedSorts = 3;
constexpr int kSortCount = kFixedSorts + kNumAbilities;
constexpr TextID kFirstAbilityName = 2850;
constexpr std::array<TextID, kSortCount> SortNames() {
    std::array<TextID, kSortCount> names{};
    names[0] = kSortRating;
    names[1] = kSortValue;
    names[2] = kSortAge;
    for (int i = 0; i < kNumAbilities; ++i) names[size_t(kFixedSorts + i)] = TextID(kFirstAbilityName + i);
    return names;
}
constexpr std::array<TextID, kSortCount> kSortNames = SortNames();
// Entry i must mean the same order as names[i] in SortNames, because the chooser shows the one and
// SearchOrder uses the other for the same line.
constexpr int kSortKeys[kFixedSorts] = {SortableTablePopupMenu::kStatRating, SortableTablePopupMenu::kStatValue,
                                        SortableTablePopupMenu::kStatAge};

// The order of a sort line: the best first, the youngest first by age.
SortableTablePopupMenu::SortStats SearchOrder(int sortLine) {
    if (sortLine >= kFixedSorts)
        return SortableTablePopupMenu::SortStats::ByAbility(&gStatsDatabase, sortLine - kFixedSorts, true);
    return SortableTablePopupMenu::SortStats(&gStatsDatabase, kSortKeys[sortLine], true);
}

const char* AnswerLog(HumanManagerMarket::Answer answer) { return HumanManagerMarket::AnswerText(answer); }

// The market's records of the human's side.
TransfersManager* Market() { return TransfersMarket::m_manager; }

// The player's first record decides. No market, or no record of him, means he is not on the short
// list.
bool IsShortListed(int16_t player) {
    if (const TransfersManager* market = Market())
        for (const PlayerTransferInfo& info : market->PlayerTransferInfos())
            if (info.player == player) return info.shortListed != 0;
    return false;
}

// A record's status of 0 stands for listed; a player without a record is not listed.
bool IsListed(int16_t player) {
    if (const TransfersManager* market = Market())
        for (const PlayerTransferInfo& info : market->PlayerTransferInfos())
            if (info.player == player) return info.status == 0;
    return false;
}

// An amount stepped in the currency's bid steps: up and down move by the
// step of the amount's size, so a bid is chosen in a few presses.
class BidAmountVariable : public MenuVariable {
public:
    // The variable works directly on the caller's amount, so that amount has to live at least as
    // long as the variable.
    BidAmountVariable(uint32_t* value, uint32_t maximum) : MenuVariable(kU32, value, 0, maximum) {}
    bool NextRaw() override { return Increase(1); }
    bool PreviousRaw() override { return Decrease(1); }
    // The amount asked for is ignored: one press is one step, and the size of the step comes from
    // the bid itself.
    bool Increase(int64_t) override { return Step(true); }
    bool Decrease(int64_t) override { return Step(false); }

private:
    bool Step(bool up) {
        const int64_t v = Get();
        // Going down, the step is sized from just below the amount, so that it undoes the step up
        // across a power of ten. From 95000 the step up is 5000 and reaches 100000; from there
        // down it is sized from 99999, again 5000. Sized from 100000 it would be 50000.
        const int64_t step = StepAt(up ? v : v - 1);
        const int64_t next = up ? v + step : v - step;
        // A step out of range is refused, not cut short: from 800 a step down would give -200, so
        // the bid stays at 800.
        if (next < GetMin() || next > GetMax()) return false;
        return Set(next);
    }
    // A twentieth of the amount's order, at least 1000.
    static int64_t StepAt(int64_t amount) {
        // order ends as the largest power of ten not above the amount, and the step is half of it:
        // 250000 gives 100000 and a step of 50000, 30000 gives 5000. Below 10000 the minimum of
        // 1000 applies, also for zero.
        int64_t order = 1;
        while (order * 10 <= amount) order *= 10;
        return std::max<int64_t>(1000, order / 2);
    }
};

// The menus' Memory card lines for the career.
bool HookSave() { return CareerSaveToCard(); }
bool HookLoad() { return CareerLoadFromCard(); }
bool HookRemove() { return CareerRemoveFromCard(); }

}  // namespace

// Puts the career's three functions into the card menu's static hooks; running it again only
// writes the same three.
void InstallCareerCardHooks() {
    MemoryCardMenu::ms_career.save = HookSave;
    MemoryCardMenu::ms_career.load = HookLoad;
    MemoryCardMenu::ms_career.remove = HookRemove;
}

// ---- CareerMenu ----

CareerMenu::CareerMenu(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), Menu(title, control, predicate, kDocument) {
    m_windowSize = 14;
}

CareerMenu::~CareerMenu() {
    // The screens opened over the hub go first, while the hub and the lines they were opened from
    // still exist.
    m_kickOffScreens.reset();
    m_seasonEnd.reset();
    m_table.reset();
    DeleteAllItems();
    // Cleared only while it still names this menu, so that another career menu which has set
    // itself there since keeps its place.
    if (Menu::ms_competitionsMenu == this) Menu::ms_competitionsMenu = nullptr;
}

void CareerMenu::Setup() {
    Menu::Setup();
    ms_CurrentMenuSection = kCareerSection;
    m_selectionWidth = kArrowsApart;
    // The competitions' pending state comes back here.
    Menu::ms_competitionsMenu = this;
    Refresh();
}

void CareerMenu::Exit() {
    Menu::Exit();
    // Lines go before the variables their choosers point at. The item pointers below are cleared
    // as well, since they named lines that are now gone.
    DeleteAllItems();
    m_variables.clear();
    m_clubItem = nullptr;
    for (MenuItem*& line : m_infoLines) line = nullptr;
}

void CareerMenu::ReOpen() {
    Menu::ReOpen();
    // A bid, an answer or a load on the screens above may have changed the
    // club's money or the day. The lines stay (the screen closing above is
    // one of them): only the information lines are written again.
    RefreshInfo();
}

// Deletes every line and builds them anew, including the one whose callback may be running. After
// calling this a callback must not touch its item again; the menu pointer taken beforehand remains
// good.
void CareerMenu::Refresh() {
    DeleteAllItems();
    m_variables.clear();
    m_clubItem = nullptr;
    for (MenuItem*& line : m_infoLines) line = nullptr;
    if (gCareer.IsRunning())
        BuildHub();
    else
        BuildClubChooser();
    Format();
}

void CareerMenu::BuildClubChooser() {
    m_groups.Load();
    // The chosen group and club outlast a rebuild, so each is put back to 0 when the lists have
    // become shorter than the choice.
    if (m_group >= m_groups.Count()) m_group = 0;
    // The group's variable has to be the first in m_variables and the club's the second:
    // ClubGroupChanged replaces entry 1 by its number.
    m_variables.push_back(std::make_unique<CyclicMenuVariable>(MenuVariable::kS32, &m_group, 0, m_groups.Count() - 1));
    auto* group = new SelectionItem(TextID{kClubGroup}, m_control, TrueFunc, m_variables.back().get(),
                                    m_groups.GroupNames(), ClubGroupChanged, 1);
    // The highest index, not the count: a group of 20 clubs gives 0 to 19.
    const int last = int(m_groups.Teams(m_group).size()) - 1;
    if (m_club > last) m_club = 0;
    m_variables.push_back(std::make_unique<CyclicMenuVariable>(MenuVariable::kS32, &m_club, 0, last));
    m_clubItem = new SelectionItem(TextID{kClub}, m_control, TrueFunc, m_variables.back().get(),
                                   m_groups.TeamNames(m_group));
    AddItem(new TextItem(TextID{kNewCareer}, m_control, FalseFunc));
    AddItem(group);
    AddItem(m_clubItem);
    AddItem(new FunctionItem(TextID{kStart}, m_control, TrueFunc, StartCareer));
    SetSelected(group);
}

// Runs after the group's field has changed. The club line stays in place and gets a new range, new
// names and the group's first club; rebuilding the menu here would delete the chooser that is
// calling.
void CareerMenu::ClubGroupChanged(SelectionItem* item) {
    auto* menu = static_cast<CareerMenu*>(item->m_parent);
    menu->m_club = 0;
    // The assignment destroys the old variable while the club line still points at it, so the line
    // must get the new pointer before anything else uses it.
    menu->m_variables[1] = std::make_unique<CyclicMenuVariable>(
        MenuVariable::kS32, &menu->m_club, 0, int(menu->m_groups.Teams(menu->m_group).size()) - 1);
    menu->m_clubItem->m_variable = menu->m_variables[1].get();
    menu->m_clubItem->m_nameStrings = menu->m_groups.TeamNames(menu->m_group);
    menu->m_clubItem->UpdateValueString();
}

void CareerMenu::StartCareer(FunctionItem* item) {
    auto* menu = static_cast<CareerMenu*>(item->m_parent);
    // Both fields index the lists the choosers were built from, so the group and club shown are
    // the ones taken.
    const int16_t club = menu->m_groups.Teams(menu->m_group)[size_t(menu->m_club)];
    SeasonDriver::CareerSettings settings;
    settings.humans = {uint16_t(club)};
    gCareer.Start(settings);
    LogPrintf(kLogInfo, "Career: started with %s (%d), %s\n", CareerTeamName(club).c_str(), club,
              CareerDateText(gSeason.GetCurrentDate()).c_str());
    // The career now runs, so this replaces the chooser's lines with the hub's.
    menu->Refresh();
}

std::string CareerMenu::InfoText(int line) {
    if (line == 0) {
        const int16_t club = HumanManagerMarket::Club();
        return CareerTeamName(club) + ", " + Money(gStatsDatabase.GetTeamBankBalance(club));
    }
    if (line == 1) return CareerTextWith(kToday, CareerDateText(gSeason.GetCurrentDate())).ToAscii();
    const int next = gSeason.GetNextHumanMatchId();
    // A negative id means the club has no match left, and it must not reach the fixture lookup
    // below.
    if (next < 0) return GetText(TextID{kNoMatchLeft}).ToAscii();
    return CareerTextWith(kNextMatch, FixtureText(next) + ", " + CareerDateText(gSeason.GetDateOfMatch(uint16_t(next)))).ToAscii();
}

// Rewrites titles in place, so the cursor and the other lines stay. Without a running career the
// menu shows the club chooser, which has no such lines.
void CareerMenu::RefreshInfo() {
    if (!gCareer.IsRunning()) return;
    for (int line = 0; line < kInfoLines; ++line)
        if (m_infoLines[line] != nullptr) m_infoLines[line]->ResetTitle(AsciiText(InfoText(line)));
    Format();
}

void CareerMenu::BuildHub() {
    for (int line = 0; line < kInfoLines; ++line) {
        m_infoLines[line] = new TextItem(AsciiText(InfoText(line)), m_control, FalseFunc);
        AddItem(m_infoLines[line]);
    }
    MenuItem* first = nullptr;
    // A finished season has nothing to play: its end takes the place of the match, half length and
    // simulation lines. The lines further down are offered in both cases.
    if (gCareer.IsSeasonOver()) {
        first = new FunctionItem(TextID{kEndOfSeason}, m_control, TrueFunc, EndSeason);
        AddItem(first);
    } else {
        m_halfNames.clear();
        m_halfIndex = 0;
        const std::string minutes = GetText(TextID{kMinutes}).ToAscii();
        for (int i = 0; i < kHalfLengthCount; ++i) {
            m_halfNames.push_back(AsciiText(std::to_string(kHalfLengths[i]) + " " + minutes));
            // The lengths rise, so the last one not above the match's setting wins: a setting of 7
            // ends on 5, index 4, and 20 is met exactly. A setting below 1 leaves index 0.
            if (kHalfLengths[i] <= gMatchData.halfMinutes) m_halfIndex = i;
        }
        m_variables.push_back(
            std::make_unique<CyclicMenuVariable>(MenuVariable::kS32, &m_halfIndex, 0, kHalfLengthCount - 1));
        first = new FunctionItem(TextID{kPlayNext}, m_control, TrueFunc, PlayNext);
        AddItem(first);
        // The chooser gets a plain pointer into m_halfNames, so the names must be complete by now
        // and stay unchanged while the line lives.
        AddItem(new SelectionItem(TextID{kHalfLength}, m_control, TrueFunc, m_variables.back().get(),
                                  m_halfNames.data()));
        AddItem(new FunctionItem(TextID{kSimulateDay}, m_control, TrueFunc, SimulateDay));
    }
    AddItem(new CareerSquadMenu(TextID{kSquad}, m_control, TrueFunc));
    AddItem(new CareerTransfersMenu(TextID{kTransfers}, m_control, TrueFunc));
    AddItem(new CareerListMenu(TextID{kFixtures}, m_control, TrueFunc, CareerListMenu::kFixtureList));
    AddItem(new FunctionItem(TextID{kTables}, m_control, TrueFunc, OpenTable));
    AddItem(new CareerListMenu(TextID{kNews}, m_control, TrueFunc, CareerListMenu::kNewsList));
    AddItem(new CareerListMenu(TextID{kStatistics}, m_control, TrueFunc, CareerListMenu::kStatisticsList));
    AddItem(new CareerListMenu(TextID{kFinances}, m_control, TrueFunc, CareerListMenu::kFinanceList));
    AddItem(new FunctionItem(TextID{kSaveCareer}, m_control, TrueFunc, Save));
    AddItem(new CareerListMenu(TextID{kCompetitions}, m_control, TrueFunc, CareerListMenu::kCompetitionsList));
    // The cursor starts on the line that moves the career on: the next match, or the season's end.
    SetSelected(first);
}

// Simulates up to the club's next match and opens its kick-off screens. The loop stops at a
// fixture today, at one already pending, or when no further day can be simulated. SimulateDay is
// asked last, so the day of the match itself is left to the player.
void CareerMenu::PlayNext(FunctionItem* item) {
    auto* menu = static_cast<CareerMenu*>(item->m_parent);
    // The days before the match go to the computer.
    int days = 0;
    while (!gCareer.HasHumanFixtureToday() && gCareer.PendingHumanFixture() < 0 && gCareer.SimulateDay()) ++days;
    const int fixture = gCareer.BeginHumanDay();
    // A negative fixture means the days ran out without a match for the club.
    if (fixture < 0) {
        LogPrintf(kLogInfo, "Career: %d days simulated, no match left\n", days);
        // The simulated days may have ended the season, so the lines are rebuilt before the
        // message opens over them.
        menu->Refresh();
        ShowMessage(menu, TextID{kSeasonOver});
        return;
    }
    const Match& match = gAllMatches[unsigned(fixture)];
    LogPrintf(kLogInfo, "Career: %d days simulated; %s, fixture %d: %s\n", days,
              CareerDateText(gSeason.GetCurrentDate()).c_str(), fixture, FixtureText(fixture).c_str());
    MatchChoice choice;
    choice.home = int16_t(match.GetHomeTeam());
    choice.away = int16_t(match.GetAwayTeam());
    choice.matchType = 2;
    // m_halfIndex is the field the hub's half length chooser steps, so the choice made there
    // counts without a further press.
    choice.halfMinutes = kHalfLengths[menu->m_halfIndex];
    choice.difficulty = gMatchData.difficulty;
    choice.fixture = fixture;
    // Pad 0 plays for the career's club.
    choice.padSide = gSeason.IsHumanTeam(match.GetHomeTeam()) ? 0 : 1;
    // A cup tie level at full time goes to extra time and penalties; a
    // league match stands.
    const Competition* competition = gSeason.GetCompetition(match.GetCompId());
    // A competition that is not found, or has no description, counts as a cup here.
    const bool league = competition != nullptr && competition->GetDescription() != nullptr &&
                        competition->GetDescription()->IsLeagueKind();
    choice.gameEndRule = league ? 1 : 6;
    // The choice has to be complete before this call; the screens opened next are kept by the hub
    // in m_kickOffScreens.
    PrepareMatch(choice);
    OpenKickOffScreens(menu, menu->m_kickOffScreens, menu->m_control);
}

void CareerMenu::SimulateDay(FunctionItem* item) {
    auto* menu = static_cast<CareerMenu*>(item->m_parent);
    // Taken before the simulation moves the season on, so that the log names the day that was
    // simulated.
    const std::string day = CareerDateText(gSeason.GetCurrentDate());
    const bool done = gCareer.SimulateDay();
    LogPrintf(kLogInfo, "Career: %s %s\n", day.c_str(), done ? "left to the computer" : "not simulated");
    // Day after day: the cursor stays on the line, until the season's end
    // takes the first line.
    const int at = menu->GetItemPositionInMenu(item);
    // The pressed line is deleted here; only its position, noted just before, leads back to it.
    menu->Refresh();
    if (gCareer.IsSeasonOver()) return;
    // While the season goes on the hub is rebuilt with the same lines in the same order, so the
    // same number of steps from the first line reaches the same entry.
    MenuItem* line = menu->FirstItem();
    for (int i = 0; line != nullptr && i < at; ++i) line = line->m_next;
    if (line != nullptr && line->IsAvailable()) menu->SetSelected(line);
}

// Ends the season, rebuilds the hub for what follows and then opens the closing screen over it.
// Rebuilding comes before PostOpen, so that the lines beneath the popup are already the ones to
// return to.
void CareerMenu::EndSeason(FunctionItem* item) {
    auto* menu = static_cast<CareerMenu*>(item->m_parent);
    // The screen of an earlier season's end is let go before the season changes.
    menu->m_seasonEnd.reset();
    const SeasonDriver::EndOfSeasonOutcome outcome = gCareer.EndSeason();
    LogPrintf(kLogInfo, "Career: the season ended; %s\n", outcome.hasNextSeason ? "the next season follows" : "the career is over");
    menu->Refresh();
    // The hub has the next season's lines; what the season left opens
    // over it.
    menu->m_seasonEnd = std::make_unique<CareerSeasonEndMenu>(menu->m_control, outcome.hasNextSeason);
    menu->m_seasonEnd->SetParent(menu);
    menu->PostOpen(menu->m_seasonEnd.get(), false, true);
}

void CareerMenu::OpenTable(FunctionItem* item) {
    auto* menu = static_cast<CareerMenu*>(item->m_parent);
    // The marker kClubsLeague is passed instead of an id, so the division is looked up as the
    // table fills and follows the club into another league.
    OpenCareerTable(menu, menu->m_table,
                    std::make_unique<CareerLeagueTableMenu>(TextID{kTables}, menu->m_control, "CareerTablesMenu",
                                                            kClubsLeague, "table"));
}

void CareerMenu::Save(FunctionItem* item) {
    const bool saved = CareerSaveToCard();
    // The message tells only whether the save worked; the hub's lines are left alone because
    // saving changes nothing they show.
    ShowMessage(item->m_parent, TextID{saved ? kCareerSaved : kCardRefused});
}

// ---- CareerListMenu ----

const char* CareerListMenu::DocumentOf(Kind kind) {
    // Indexed by kind, so the names must stand in the enum's order. The array has kKinds places: a
    // kind added without a name would get a null pointer.
    static constexpr const char* kDocuments[kKinds] = {
        "CareerFixturesMenu", "CareerNewsMenu",      "CareerStatisticsMenu", "CareerFinancesMenu",
        "TransferSearchMenu", "CareerShortListMenu", "CareerBidsMenu",       "CareerListingsMenu",
        "CareerCompetitionsMenu"};
    return kDocuments[kind];
}

CareerListMenu::CareerListMenu(TextID title, MenuItemControl* control, Predicate predicate, Kind kind)
    : MenuBase(&m_Info), Menu(title, control, predicate, DocumentOf(kind)), m_kind(kind) {
    m_windowSize = kListWindow;
}

CareerListMenu::~CareerListMenu() {
    // The popup opened from this list has it as its parent, so it goes before the list's own
    // lines.
    m_next.reset();
    DeleteAllItems();
}

void CareerListMenu::Setup() {
    Menu::Setup();
    ms_CurrentMenuSection = kCareerSection;
    m_selectionWidth = kArrowsApart;
    Fill();
}

void CareerListMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
    m_variables.clear();
}

// Only the short list, the bids and the listings are filled again. The other kinds keep their
// lines and with them the cursor, which Fill would put back on the first line.
void CareerListMenu::ReOpen() {
    Menu::ReOpen();
    // A bid or an answer changes the lists.
    if (m_kind == kShortListList || m_kind == kBidsList || m_kind == kListingsList) Fill();
}

// With a callback the line can be pressed, and the callback finds the argument in
// item->m_argument. Without one it is plain text, but TrueFunc keeps it available, so the cursor
// can still stop on it.
void CareerListMenu::AddLine(const std::string& text, FunctionItem::Callback callback, int64_t argument) {
    if (callback != nullptr)
        AddItem(new FunctionItem(AsciiText(text), m_control, TrueFunc, callback, argument));
    else
        AddItem(new TextItem(AsciiText(text), m_control, TrueFunc));
}

void CareerListMenu::Fill() {
    // As in the hub, the lines go before the variables, since the search's choosers point at them.
    DeleteAllItems();
    m_variables.clear();
    m_players.clear();
    switch (m_kind) {
    case kFixtureList: FillFixtures(); break;
    case kNewsList: FillNews(); break;
    case kStatisticsList: FillStatistics(); break;
    case kFinanceList: FillFinances(); break;
    case kSearchList: FillSearch(); break;
    case kShortListList: FillShortList(); break;
    case kBidsList: FillBids(); break;
    case kListingsList: FillListings(); break;
    case kCompetitionsList: FillCompetitions(); break;
    case kKinds: break;
    }
    // A list that found nothing still gets one line, so that the selection below has something to
    // land on.
    if (FirstItem() == nullptr) AddItem(new TextItem(TextID{kNothingYet}, m_control, TrueFunc));
    Format();
    SelectFirstAvailable();
}

namespace {

// One code for each position number from 0 to 5: 1 and 2 share DF, 3 and 4 share MF.
// CareerPlayerLine tests the number before it indexes this.
const char* kPositionCodes[6] = {"GK", "DF", "DF", "MF", "MF", "FW"};

}  // namespace

std::string CareerPlayerLine(int16_t player, bool withClub) {
    const AbilityStats stats = gStatsDatabase.GetPlayerAbilityStats(player);
    // The age is taken at the season's current date, so it moves on with the career.
    const int age = gStatsDatabase.GetPlayerStats(player).GetAge(uint16_t(gSeason.GetCurrentDate()));
    char line[160];
    std::snprintf(line, sizeof line, "%s %s, %d, rated %d, %s", stats.position < 6 ? kPositionCodes[stats.position] : "--",
                  PlayerName(player).c_str(), age, stats.rating,
                  Money(gStatsDatabase.GetPlayerValue(player)).c_str());
    std::string text = line;
    // Added to the string after the fixed buffer, so a long name cut by snprintf does not take the
    // club with it.
    if (withClub) text += " (" + CareerTeamName(gStatsDatabase.GetPlayersTeam(player)) + ")";
    return text;
}

// The player's figures and his season so far, in a box.
void CareerListMenu::PlayerInfo(FunctionItem* item) {
    const auto player = int16_t(item->m_argument);
    const PlayerMatchStats season = gSeasonStatistics.GetPlayerMatchStats(player, 0xFFFF);
    std::string text = CareerPlayerLine(player, true);
    text += "\nSeason: " + std::to_string(season.GetStat(PlayerMatchStats::kMinutes)) + " minutes, " +
            std::to_string(season.GetGoals()) + " goals, " + std::to_string(season.GetAssists()) + " assists";
    // Asked of the market at each press, so the box shows the listing as it is now and not as it
    // was when the list was filled.
    if (IsListed(player)) {
        text += '\n';
        text += GetText(TextID{kListed}).ToAscii();
    }
    // The log has the value in plain digits (the box shows the currency's
    // symbol, a font code).
    LogPrintf(kLogInfo, "Career: player %d: %s, value %s; %u minutes, %u goals, %u assists this season%s\n", player,
              PlayerName(player).c_str(), Amount(gStatsDatabase.GetPlayerValue(player)).c_str(),
              season.GetStat(PlayerMatchStats::kMinutes), season.GetGoals(), season.GetAssists(),
              IsListed(player) ? ", listed" : "");
    ShowMessage(item->m_parent, AsciiText(text));
}

void CareerListMenu::FillFixtures() {
    const int16_t club = HumanManagerMarket::Club();
    int shown = 0;
    for (int f = 0; f < gAllMatches.used; ++f) {
        const Match& m = gAllMatches[unsigned(f)];
        // Fixtures of other clubs are passed over; those that remain keep the order they have in
        // gAllMatches.
        if (m.GetHomeTeam() != uint16_t(club) && m.GetAwayTeam() != uint16_t(club)) continue;
        const std::string line = CareerDateText(gSeason.GetDateOfMatch(uint16_t(f))) + ": " + FixtureText(f);
        AddLine(line);
        // The list shows each fixture of the club, but the log gets a line only for those with a
        // result.
        if (m.IsPlayed()) LogPrintf(kLogInfo, "Career: result %s\n", line.c_str());
        ++shown;
    }
    LogPrintf(kLogInfo, "Career: %d fixtures of %s\n", shown, CareerTeamName(club).c_str());
}

namespace {

bool IsLeague(const Competition& competition) {
    return competition.GetDescription() != nullptr && competition.GetDescription()->IsLeagueKind();
}

}  // namespace

// The competitions the club plays in this season, its league first: each
// line opens the competition's own screen.
void CareerListMenu::FillCompetitions() {
    const int16_t club = HumanManagerMarket::Club();
    if (club < 0) return;
    // A copy, so that the sorting below leaves the season's own order alone.
    std::vector<Competition*> competitions = gSeason.GetCompHumans();
    // Stable, so the leagues move to the front while leagues and cups each keep the season's order
    // among themselves.
    std::stable_partition(competitions.begin(), competitions.end(),
                          [](const Competition* c) { return IsLeague(*c); });
    int shown = 0;
    for (Competition* c : competitions) {
        if (c == nullptr || !c->HoldsTeam(uint16_t(club))) continue;
        // The id travels as the line's argument rather than a pointer, and OpenCompetition looks
        // it up again when pressed.
        AddLine(CareerCompetitionName(*c), OpenCompetition, c->GetCompId());
        ++shown;
    }
    LogPrintf(kLogInfo, "Career: %d competitions of %s\n", shown, CareerTeamName(club).c_str());
}

// Opens a league as a table and anything else as ties. An id the season no longer knows opens
// nothing.
void CareerListMenu::OpenCompetition(FunctionItem* item) {
    auto* menu = static_cast<CareerListMenu*>(item->m_parent);
    const auto compId = uint16_t(item->m_argument);
    const Competition* competition = gSeason.GetCompetition(compId);
    if (competition == nullptr) return;
    const std::string name = CareerCompetitionName(*competition);
    std::unique_ptr<CareerTableMenu> table;
    if (IsLeague(*competition))
        table = std::make_unique<CareerLeagueTableMenu>(TextID{kCompetitions}, menu->m_control,
                                                        CareerLeagueTableMenu::kDocument, compId,
                                                        "competition's table of " + name);
    else
        table = std::make_unique<CareerCupTiesMenu>(TextID{kCompetitions}, menu->m_control, compId);
    // The competition's name heads the table.
    table->ResetTitle(AsciiText(name));
    table->m_titleId = 0;
    // m_next holds the popup, whether a table or a bid, and opening another one destroys the one
    // before.
    OpenCareerTable(menu, menu->m_next, std::move(table));
}

// The stories are grouped by source, not by day: team and competition news, finances, the big
// competition news, then the market's messages.
void CareerListMenu::FillNews() {
    int count = 0;
    for (const NewsManager::StoryList* list :
         {&NewsManager::GetTeamAndCompNews(), &NewsManager::GetFinancialNews(), &NewsManager::GetCompetitionBigNews()})
        for (const NewsStory* story : *list) {
            AddItem(new TextItem(story->GetText(), m_control, TrueFunc));
            ++count;
        }
    if (const TransfersManager* market = Market())
        for (const auto& message : market->TransferNews()) {
            AddLine(HumanManagerMarket::NewsText(*message));
            ++count;
        }
    LogPrintf(kLogInfo, "Career: %d news stories\n", count);
}

void CareerListMenu::FillStatistics() {
    const auto top = gSeasonStatistics.GetTopPlayers(10, SeasonStatistics::kRankGoals,
                                                     SeasonStatistics::kHumansMainCompetition, 0);
    for (const SeasonStatistics::TopPlayerEntry& entry : top) {
        // Players without a goal are left out, so the list may be shorter than the ten asked for.
        // The log counts the ranked entries before this skip.
        if (entry.value == 0) continue;
        AddLine(std::to_string(entry.value) + "  " + PlayerName(entry.player) + " (" + CareerTeamName(entry.team) + ")",
                PlayerInfo, entry.player);
    }
    LogPrintf(kLogInfo, "Career: statistics, %zu scorers ranked\n", top.size());
}

void CareerListMenu::FillFinances() {
    const int16_t club = HumanManagerMarket::Club();
    const FinancialInfo& money = TransfersManager::m_financialInfo;
    // Each name stands beside the index of its amount in money.fields, so a further figure needs
    // only a new pair.
    const struct {
        const char* name;
        int field;
    } lines[] = {
        {"Gate income this season", FinancialInfo::kSeasonGateIncome},
        {"Prize money this season", FinancialInfo::kSeasonPrizeMoney},
        {"Bonuses this season", FinancialInfo::kSeasonBonus},
        {"Transfer income this season", FinancialInfo::kSeasonTransferIncome},
        {"Wages this season", FinancialInfo::kSeasonWages},
        {"Transfer spending this season", FinancialInfo::kSeasonTransferSpending},
    };
    // Without a club the balance reads 0 and the database is not asked for a negative team.
    const uint32_t balance = club >= 0 ? gStatsDatabase.GetTeamBankBalance(club) : 0;
    AddLine(GetText(TextID{kBalance}).ToAscii() + ": " + Money(balance));
    for (const auto& line : lines) AddLine(std::string(line.name) + ": " + Money(money.fields[line.field]));
    const int today = gSeason.GetCurrentDayIndex();
    const int transferDay = HumanManagerMarket::NextTransferDay(today);
    UnicodeString days = GetText(TextID{kTransferDay});
    // Both are day indexes of the season: with today at 40 and the next transfer day at 45 the
    // line says 5.
    days.Replace("%d", NumberText(transferDay - today));
    AddItem(new TextItem(days, m_control, TrueFunc));
    LogPrintf(kLogInfo, "Career: finances, balance %s, next transfer day in %d days\n", Amount(balance).c_str(),
              transferDay - today);
}

// A chooser changed: the players' lines go and come again; the choosers
// stay (the one stepping is in the middle of its own key).
void CareerListMenu::SearchChanged(SelectionItem* item) {
    auto* menu = static_cast<CareerListMenu*>(item->m_parent);
    MenuItem* line = menu->FirstItem();
    // Steps over the choosers by count, so FillSearch must add exactly kSearchChoosers lines
    // before the first player.
    for (int i = 0; line != nullptr && i < kSearchChoosers; ++i) line = line->m_next;
    while (line != nullptr) {
        // Read before the deletion, because the link goes with the line.
        MenuItem* next = line->m_next;
        menu->DeleteItem(line);
        line = next;
    }
    // Adds the players behind the choosers by the new settings. Fill would not do here: it deletes
    // the choosers as well, and one of them is calling.
    menu->FillSearchPlayers();
    menu->Format();
}

void CareerListMenu::FillSearch() {
    // The choosers' values are the menu's own fields, kept across refills.
    m_variables.push_back(std::make_unique<CyclicMenuVariable>(MenuVariable::kS32, &m_positionGroup, 0, 4));
    // The chooser gets the address of the variable itself, not of its place in the vector, so the
    // second push_back below does not disturb it.
    AddItem(new SelectionItem(TextID{edit_texts::kPosition}, m_control, TrueFunc, m_variables.back().get(), kGroupNames,
                              SearchChanged, 1));
    m_variables.push_back(std::make_unique<CyclicMenuVariable>(MenuVariable::kS32, &m_sortKey, 0, kSortCount - 1));
    AddItem(new SelectionItem(TextID{kSortBy}, m_control, TrueFunc, m_variables.back().get(), kSortNames.data(),
                              SearchChanged, 1));
    FillSearchPlayers();
}

void CareerListMenu::FillSearchPlayers() {
    // Every player of the world in another club.
    const int16_t club = HumanManagerMarket::Club();
    std::vector<int16_t> players;
    for (int16_t team = 0; team < gStatsDatabase.NumTeams(); ++team) {
        // Leaves out the player's own club, whose men he cannot bid for, and the teams that are
        // not clubs.
        if (team == club || !gStatsDatabase.IsClubTeam(team)) continue;
        for (int16_t player : gStatsDatabase.GetTeamStats(team).squad) {
            // A negative entry is an empty place in the squad.
            if (player < 0) continue;
            // Group 4 is the choice of any position, so the test is passed over for it.
            if (m_positionGroup != 4 &&
                StatsDatabase::PositionGroup(gStatsDatabase.GetPlayerAbilityStats(player).position) != m_positionGroup)
                continue;
            players.push_back(player);
        }
    }
    // Stable, so players who rank equal stay in team and squad order and the same search gives the
    // same list.
    std::stable_sort(players.begin(), players.end(), SearchOrder(m_sortKey));
    // Cut only after sorting, so the rows left are the best of all the players found. The size is
    // tested first because resize would fill a shorter list up with zeros, and 0 would be taken as
    // a player's id.
    if (players.size() > kSearchRows) players.resize(kSearchRows);
    for (int16_t player : players) AddLine(CareerPlayerLine(player, true), OpenBid, player);
    m_players = players;
    LogPrintf(kLogInfo, "Career: search, group %d, sorted by %d: %zu players, first %s\n", m_positionGroup, m_sortKey,
              players.size(), players.empty() ? "none" : PlayerName(players.front()).c_str());
}

void CareerListMenu::FillShortList() {
    // Records are walked in the market's order. A short-listed player who has no team is left out,
    // as there is nobody to bid to.
    if (const TransfersManager* market = Market())
        for (const PlayerTransferInfo& info : market->PlayerTransferInfos())
            if (info.shortListed != 0 && gStatsDatabase.GetPlayersTeam(info.player) >= 0)
                AddLine(CareerPlayerLine(info.player, true), OpenBid, info.player);
}

void CareerListMenu::FillBids() {
    const int16_t club = HumanManagerMarket::Club();
    if (const TransfersManager* market = Market())
        for (const auto& bid : market->Bids()) {
            // Keeps the bids of other clubs for the career club's players; the club's own bids are
            // not answered here.
            if (bid->sellingClub != club || bid->biddingClub == club) continue;
            // The argument carries both ids, the player in the low 16 bits and the bidding club
            // above them: player 300 and club 12 make 12 * 65536 + 300 = 786732. The player's id
            // must not be negative, or its sign would fill the club's bits. OpenBid takes the two
            // apart.
            AddLine(PlayerName(bid->player) + ": " + Money(bid->amount) + " from " + CareerTeamName(bid->biddingClub), OpenBid,
                    int64_t(bid->player) | int64_t(uint16_t(bid->biddingClub)) << 16);
        }
}

void CareerListMenu::FillListings() {
    const int16_t club = HumanManagerMarket::Club();
    // Without a club there is no squad to look up.
    if (club < 0) return;
    for (int16_t player : gStatsDatabase.GetTeamStats(club).squad) {
        if (player < 0) continue;
        AddLine(CareerPlayerLine(player, false) + "  " + GetText(TextID{IsListed(player) ? kListed : kNotListed}).ToAscii(),
                ToggleListing, player);
    }
}

void CareerListMenu::ToggleListing(FunctionItem* item) {
    auto* menu = static_cast<CareerListMenu*>(item->m_parent);
    const auto player = int16_t(item->m_argument);
    // The line is a switch: it asks for the opposite of the state the market holds now, not of the
    // text on the line.
    const bool listed = !IsListed(player);
    const HumanManagerMarket::Answer answer = gCareer.SetListed(player, listed);
    LogPrintf(kLogInfo, "Career: %s %s: %s\n", PlayerName(player).c_str(), listed ? "listed" : "taken off the list",
              AnswerLog(answer));
    // Noted before Fill deletes the pressed line. The squad is listed in its own order, so the
    // same position leads back to the player and the cursor does not jump to the top.
    const int at = menu->GetItemPositionInMenu(item);
    menu->Fill();
    MenuItem* line = menu->FirstItem();
    for (int i = 0; line != nullptr && i < at; ++i) line = line->m_next;
    if (line != nullptr) menu->SetSelected(line);
    // Shown only on a refusal, and after the rebuild; a success is seen in the line's changed
    // text.
    if (answer != HumanManagerMarket::Answer::Done) ShowMessage(menu, CareerTextWith(kRefused, AnswerLog(answer)));
}

void CareerListMenu::OpenBid(FunctionItem* item) {
    auto* menu = static_cast<CareerListMenu*>(item->m_parent);
    // The low 16 bits are the player in both forms of the argument, the plain id and the packed
    // pair of the bids list.
    const auto player = int16_t(item->m_argument & 0xFFFF);
    // Only the bids list packs a club. For the other lists the shift would give 0, which could be
    // taken for a team, so -1 says that no one is bidding.
    const int16_t bidder = menu->m_kind == kBidsList ? int16_t(item->m_argument >> 16) : int16_t(-1);
    menu->m_next = std::make_unique<CareerBidMenu>(menu->m_control, player, bidder);
    menu->m_next->SetParent(menu);
    menu->PostOpen(menu->m_next.get(), false, true);
}

// ---- CareerTransfersMenu ----

CareerTransfersMenu::CareerTransfersMenu(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), Menu(title, control, predicate, kDocument) {}

void CareerTransfersMenu::Setup() {
    Menu::Setup();
    ms_CurrentMenuSection = kCareerSection;
    // The four lists are made anew each time the menu opens, after clearing what an earlier
    // opening may have left.
    DeleteAllItems();
    AddItem(new CareerListMenu(TextID{kSearch}, m_control, TrueFunc, CareerListMenu::kSearchList));
    AddItem(new CareerListMenu(TextID{kShortList}, m_control, TrueFunc, CareerListMenu::kShortListList));
    AddItem(new CareerListMenu(TextID{kBidsForPlayers}, m_control, TrueFunc, CareerListMenu::kBidsList));
    AddItem(new CareerListMenu(TextID{kListings}, m_control, TrueFunc, CareerListMenu::kListingsList));
    SetSelected(FirstItem());
}

void CareerTransfersMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
}

// ---- CareerBidMenu ----

CareerBidMenu::CareerBidMenu(MenuItemControl* control, int16_t player, int16_t biddingClub)
    : MenuBase(&m_Info), Menu(TextID{kBidAmount}, control, TrueFunc, kDocument), m_player(player),
      m_biddingClub(biddingClub) {}

// One menu with two uses, told apart by the bidding club: with one, its offer is shown to be
// accepted or refused; with a negative one, the player bids himself or changes the short list.
void CareerBidMenu::Setup() {
    Menu::Setup();
    ms_CurrentMenuSection = kCareerSection;
    m_selectionWidth = kArrowsApart;
    DeleteAllItems();
    AddItem(new TextItem(AsciiText(CareerPlayerLine(m_player, true)), m_control, FalseFunc));
    if (m_biddingClub >= 0) {
        if (const TransfersManager* market = Market())
            for (const auto& bid : market->Bids())
                if (bid->player == m_player && bid->biddingClub == m_biddingClub)
                    AddItem(new TextItem(AsciiText(CareerTeamName(m_biddingClub) + ": " + Money(bid->amount)), m_control,
                                         FalseFunc));
        // The argument is the answer itself: 1 accepts and 0 refuses, read back by Answer.
        AddItem(new FunctionItem(TextID{kAccept}, m_control, TrueFunc, Answer, 1));
        AddItem(new FunctionItem(TextID{kRefuse}, m_control, TrueFunc, Answer, 0));
        SelectFirstAvailable();
        // The amount and its variable belong to the player's own bid only, so an answer leaves
        // without making them.
        return;
    }
    // The player's value to begin with, within the club's balance.
    const uint32_t balance = gStatsDatabase.GetTeamBankBalance(HumanManagerMarket::Club());
    // A player worth 900000 with 400000 in the bank starts the bid at 400000; one worth 250000
    // starts at his value.
    m_amount = std::min(gStatsDatabase.GetPlayerValue(m_player), balance);
    // The amount was just cut to the balance, so the upper limit comes out as the balance. It is
    // set before the variable is made, since the variable's range has to include it.
    m_amountVariable = std::make_unique<BidAmountVariable>(&m_amount, std::max<uint32_t>(balance, m_amount));
    AddItem(new CurrencySelectionItem(TextID{kBidAmount}, m_control, TrueFunc, m_amountVariable.get(), kArrowsApart));
    AddItem(new FunctionItem(TextID{kPlaceBid}, m_control, TrueFunc, PlaceBid));
    // The title names what a press will do, so it depends on whether he is on the short list now.
    AddItem(new FunctionItem(TextID{IsShortListed(m_player) ? kTakeOffShortList : kAddToShortList}, m_control, TrueFunc,
                             ShortList));
    SelectFirstAvailable();
}

void CareerBidMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
    // Let go after the lines, because the amount line points at it.
    m_amountVariable.reset();
}

void CareerBidMenu::PlaceBid(FunctionItem* item) {
    auto* menu = static_cast<CareerBidMenu*>(item->m_parent);
    // Sends the amount as it stands in the chooser. The market may still refuse it; its reason is
    // then put into the message, and the menu stays as it is for another try.
    const HumanManagerMarket::Answer answer = gCareer.PlaceBid(menu->m_player, menu->m_amount);
    LogPrintf(kLogInfo, "Career: bid of %s for %s (%d) of %s: %s\n", Amount(menu->m_amount).c_str(),
              PlayerName(menu->m_player).c_str(), menu->m_player,
              CareerTeamName(gStatsDatabase.GetPlayersTeam(menu->m_player)).c_str(), AnswerLog(answer));
    if (answer == HumanManagerMarket::Answer::Done)
        ShowMessage(menu, TextID{kBidPlaced});
    else
        ShowMessage(menu, CareerTextWith(kRefused, AnswerLog(answer)));
}

void CareerBidMenu::ShortList(FunctionItem* item) {
    auto* menu = static_cast<CareerBidMenu*>(item->m_parent);
    // As with the listings, the wanted state is the opposite of what the market holds at this
    // moment.
    const bool on = !IsShortListed(menu->m_player);
    const HumanManagerMarket::Answer answer = gCareer.SetShortListed(menu->m_player, on);
    LogPrintf(kLogInfo, "Career: %s %s the short list: %s\n", PlayerName(menu->m_player).c_str(), on ? "onto" : "off",
              AnswerLog(answer));
    // Only the title changes, and only on success: after adding him the line offers to take him
    // off. The line itself must stay, as it is the one being pressed.
    if (answer == HumanManagerMarket::Answer::Done) item->ResetTitle(GetText(TextID{on ? kTakeOffShortList : kAddToShortList}));
    ShowMessage(menu, answer == HumanManagerMarket::Answer::Done ? GetText(TextID{kDone}) : CareerTextWith(kRefused, AnswerLog(answer)));
}

void CareerBidMenu::Answer(FunctionItem* item) {
    auto* menu = static_cast<CareerBidMenu*>(item->m_parent);
    const bool accept = item->m_argument != 0;
    // The bid is named by player and bidding club, since several clubs may have bid for the same
    // player.
    const HumanManagerMarket::Answer answer = gCareer.AnswerBid(menu->m_player, menu->m_biddingClub, accept);
    LogPrintf(kLogInfo, "Career: the bid of %s for %s %s: %s\n", CareerTeamName(menu->m_biddingClub).c_str(),
              PlayerName(menu->m_player).c_str(), accept ? "accepted" : "refused", AnswerLog(answer));
    ShowMessage(menu, answer == HumanManagerMarket::Answer::Done ? GetText(TextID{kDone}) : CareerTextWith(kRefused, AnswerLog(answer)));
}

}  // namespace ogmenus

// C linkage gives the function a plain exported name that can be looked up in the module. The menu
// comes from new and is returned as a bare pointer, so its deletion falls to whoever receives it.
extern "C" OGMENUS_EXPORT Menu* OgMenusCreateCareerMenu(MenuItemControl* control) {
    return new ogmenus::CareerMenu(TextID{career_texts::kCareer}, control, TrueFunc);
}
