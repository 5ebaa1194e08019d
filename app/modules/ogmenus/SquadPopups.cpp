/*
 * Fills two-column popups with a player's details or season figures, and runs the exchange of a
 * player with one from another team. For the tables, SetPlayerId only stores the id, so
 * CreateTable has to follow it. For the exchange, Setup lists the teams, choosing one loads its
 * squad into this menu's own members and opens a player list over them, and ProcessMenu completes
 * the swap once that list has closed with the state at 1.
 */
#include "app/modules/ogmenus/SquadPopups.h"

#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/modules/ogmenus/EditMenu.h"
#include "data/StatsDatabase.h"
#include "manage/match/PlayerMatchStats.h"
#include "manage/season/SeasonStatistics.h"
#include "menu/text/TextTable.h"
#include "screens/PlayerList.h"
#include "screens/PlayerSelect.h"

namespace {

UnicodeString Name(const uint16_t* text) {
    UnicodeString s;
    s.BuildFromZelString(text);
    return s;
}

}  // namespace

// ---- PlayerInfoPopupMenu ----

const MenuInfo PlayerInfoPopupMenu::m_Info(247, &menu_records::TablePopupMenu);

PlayerInfoPopupMenu::PlayerInfoPopupMenu(TextID title, MenuItemControl* control, Predicate predicate,
                                         TeamManager* team)
    : MenuBase(&m_Info), TablePopupMenu(title, control, predicate, false, 0, 2), m_team(team) {
    // Its look's columns are INFOCOLUMNPOS1 to 3, its box among its symbols.
    SetKeyPrefix("INFO");
    m_readSymbols = 1;
    m_noMargin = 1;
}

PlayerInfoPopupMenu* PlayerInfoPopupMenu::Make(TextID title, MenuItemControl* control, Predicate predicate,
                                               TeamManager* team) {
    return new PlayerInfoPopupMenu(title, control, predicate, team);
}

void PlayerInfoPopupMenu::SetPlayerId(int player) { m_player = player; }

void PlayerInfoPopupMenu::CreateTable(bool refresh) {
    // Rows only: the two columns keep the widths their look gave them.
    DeleteAllRows();
    // Without a team or with a negative id the lookup is skipped, and the table stays empty
    // because its rows are already gone.
    const StaticPlayerData* player =
        m_team != nullptr && m_player >= 0 ? m_team->GetPlayerById(int16_t(m_player)) : nullptr;
    if (player == nullptr) return;
    // Room for two names of kNameChars units and two units more; the size passed on counts
    // elements, not bytes.
    uint16_t full[StaticPlayerData::kNameChars * 2 + 2] = {};
    player->GetFullName(full, sizeof full / sizeof full[0]);
    const int position = player->ability.position;
    struct Row {
        TextID label;
        UnicodeString value;
    };
    // Positions 0 to 5 index kPositionNames and higher ones fall back to text 363. The rating is
    // divided as an integer, so 7850 shows as 78.
    const Row rows[] = {
        {squad_texts::kName, Name(full)},
        {squad_texts::kPosition,
         UnicodeString(GetText(position < 6 ? PlayerMenuItem::kPositionNames[position] : TextID{363}))},
        {squad_texts::kAge, NumberText(player->ability.age)},
        {squad_texts::kRating, NumberText(player->ability.rating / 100)},
    };
    for (const Row& r : rows) {
        AddRow();
        AddString(0, r.label);
        AddString(1, r.value);
    }
    if (refresh) FormatItems();
}

// ---- KzSeasonStatsPopupMenu ----

const MenuInfo KzSeasonStatsPopupMenu::m_Info(248, &menu_records::TablePopupMenu);

KzSeasonStatsPopupMenu::KzSeasonStatsPopupMenu(TextID title, MenuItemControl* control, Predicate predicate,
                                               bool headerRow, bool /*unused*/)
    : MenuBase(&m_Info), TablePopupMenu(title, control, predicate, headerRow, 0, 2) {
    // Its look's columns are STATSCOLUMNPOS1 to 3, its box among its symbols.
    SetKeyPrefix("STATS");
    m_readSymbols = 1;
    m_originFromFirstCol = 1;
}

KzSeasonStatsPopupMenu* KzSeasonStatsPopupMenu::Make(TextID title, MenuItemControl* control, Predicate predicate,
                                                     bool headerRow, bool unused) {
    return new KzSeasonStatsPopupMenu(title, control, predicate, headerRow, unused);
}

void KzSeasonStatsPopupMenu::SetPlayerId(int16_t player) { m_player = player; }

void KzSeasonStatsPopupMenu::CreateTable(bool refresh) {
    // Rows only: the two columns keep the widths their look gave them.
    DeleteAllRows();
    // Zeroed before the early return, so that with no player chosen the figures of the last one do
    // not linger.
    for (uint32_t& f : m_figures) f = 0;
    if (m_player < 0) return;
    const int16_t team = gStatsDatabase.GetPlayersTeam(m_player);
    // The team is passed unsigned: a player without one (-1) would turn into 65535, so 0 is passed
    // instead.
    const PlayerMatchStats stats = gSeasonStatistics.GetPlayerMatchStats(m_player, uint16_t(team < 0 ? 0 : team));
    m_figures[0] = stats.GetStat(PlayerMatchStats::kMinutes);
    m_figures[1] = stats.GetStat(PlayerMatchStats::kGoals);
    m_figures[2] = stats.GetStat(PlayerMatchStats::kAssists);
    m_figures[3] = stats.GetStat(PlayerMatchStats::kYellows);
    // Straight reds and second-yellow reds are separate counts, and the sendings-off row is their
    // sum: 1 and 2 show as 3.
    m_figures[4] = stats.GetStat(PlayerMatchStats::kReds) + stats.GetStat(PlayerMatchStats::kSecondYellowReds);
    // The labels pair with m_figures by index, so both orders have to change together.
    const TextID labels[kRows] = {squad_texts::kMinutes, squad_texts::kGoals, squad_texts::kAssists,
                                  squad_texts::kBookings, squad_texts::kSendingsOff};
    for (int i = 0; i < kRows; ++i) {
        AddRow();
        AddString(0, labels[i]);
        AddString(1, NumberText(int(m_figures[i])));
    }
    if (refresh) FormatItems();
}

// ---- TeamListPopup ----

void TeamListPopup::Choose(int16_t team) {
    // Selected and highlighted teams are separate lists, each with its own clear. Nothing checks
    // for duplicates, so a caller wanting a single choice clears both first, as OpenSquad does.
    m_selected.push_back(team);
    m_highlighted.push_back(team);
}

void TeamListPopup::SetFlag(int flag) { m_flag = flag; }

void TeamListPopup::ClearSelectedTeamIds() { m_selected.clear(); }
void TeamListPopup::ClearHighlightedStatusOfTeams() { m_highlighted.clear(); }

bool TeamListPopup::IsHighlighted(int16_t team) const {
    for (int16_t t : m_highlighted)
        if (t == team) return true;
    return false;
}

// ---- TeamSelectPopupMenu ----

const MenuInfo TeamSelectPopupMenu::m_Info(249, &menu_records::PopupMenu);

TeamSelectPopupMenu::TeamSelectPopupMenu(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), PopupMenu(title, control, predicate, "TeamSelectPopupMenu") {
    m_windowSize = kRowsShown;
    m_menuFlags = 0;
    SetInTransition("fade_in_transition");
    SetOutTransition("fade_out_transition");
}

// The call is qualified because virtual dispatch no longer reaches further-derived classes here.
// It takes down the player list while m_squad and m_squadManager, which that list was built on,
// still exist.
TeamSelectPopupMenu::~TeamSelectPopupMenu() { TeamSelectPopupMenu::Exit(); }

// Keeps the low two bits, so 5 is stored as 1. ProcessMenu acts on the value 1 alone.
void TeamSelectPopupMenu::SetState(int state) { m_stateBits = uint8_t(state & 3); }

TeamListPopup* TeamSelectPopupMenu::GetPtrTeamListPopup() { return &m_teamList; }

void TeamSelectPopupMenu::Setup() {
    PopupMenu::Setup();
    // Dropped before the items are deleted, so the selection never points at a freed line.
    m_selected = nullptr;
    DeleteAllItems();
    m_stateBits = 0;
    m_teamList.SetFlag(0);
    for (int16_t team = 0; team < gStatsDatabase.NumTeams(); ++team) {
        // The team being edited is left out, so a line's position is not its team id: with team 3
        // skipped, the fourth line is team 4. The id therefore travels as the item's argument.
        if (team == EditMenu::ms_team) continue;
        AddItem(new FunctionItem(Name(gStatsDatabase.GetTeamTeamName(team).c_str()), m_control, TrueFunc, TeamChosen,
                                 team));
    }
    SetSelected(FirstItem());
}

void TeamSelectPopupMenu::Exit() {
    // The player list is closed and destroyed before this menu's own exit, since it has this menu
    // as its parent.
    if (m_playerSelect != nullptr) m_playerSelect->Exit();
    m_playerSelect.reset();
    PopupMenu::Exit();
    m_selected = nullptr;
    DeleteAllItems();
}

void TeamSelectPopupMenu::TeamChosen(FunctionItem* item) {
    auto* menu = static_cast<TeamSelectPopupMenu*>(item->m_parent);
    menu->OpenSquad(int16_t(item->m_argument));
}

void TeamSelectPopupMenu::OpenSquad(int16_t team) {
    if (team < 0 || team >= gStatsDatabase.NumTeams()) return;
    m_teamList.ClearSelectedTeamIds();
    m_teamList.ClearHighlightedStatusOfTeams();
    m_teamList.Choose(team);
    gStatsDatabase.LoadTeamFullData(team, m_squad);
    // The manager is reset and then given m_squad, which was filled just above. Both are members,
    // so they outlast the player list that receives the manager's address.
    m_squadManager.Reset(false);
    m_squadManager.SetTeam(&m_squad);
    // A list left from an earlier choice gets its Exit before make_unique's assignment destroys
    // it.
    if (m_playerSelect != nullptr) m_playerSelect->Exit();
    m_playerSelect = std::make_unique<PlayerSelectPopupMenu>(TextID{edit_texts::kPlayer}, m_control, TrueFunc,
                                                             &m_squadManager);
    m_playerSelect->m_playersToList = kNumSquadSlots;
    m_playerSelect->m_documentName = "PlayerSelectPopupMenu";
    m_playerSelect->SetParent(this);
    m_playerSelect->SetInTransition("fade_in_transition");
    m_playerSelect->SetOutTransition("fade_out_transition");
    LogPrintf(kLogInfo, "Edit: squad of team %d listed\n", team);
    // The squad's list has the keys now; its BACK lights the entries again.
    if (ReplacePlayerMenu* replace = ReplacePlayerMenu::m_pCurrentInstance) replace->DimListLegend(true);
    // m_playerSelect keeps ownership of the list; ProcessMenu reads the choice from it after it
    // has closed.
    PostOpen(m_playerSelect.get(), false, true);
}

void TeamSelectPopupMenu::ProcessMenu(Controller** controllers) {
    // A player confirmed in the squad: the two change places.
    if (m_stateBits == 1 && m_state == kOpen && m_playerSelect != nullptr && !m_playerSelect->IsOpen()) {
        // Reset first, so one confirmation is handled once, whether or not the exchange succeeds.
        m_stateBits = 0;
        const int16_t chosen = m_playerSelect->ChosenId();
        const int16_t replaced = KzSelectPlayerMenu::GetSelectedId();
        Menu* replace = ReplacePlayerMenu::m_pCurrentInstance;
        // The tests run in order, so Exchange is reached only with a choice made and a player to
        // replace. If any of them fails, the message appears and this menu stays open for another
        // try.
        if (chosen == PlayerSelectPopupMenu::kNoChoice || replaced < 0 ||
            !ReplacePlayerMenu::Exchange(int16_t(EditMenu::ms_team), replaced, chosen)) {
            ShowMessage(this, edit_texts::kCannotReplace);
            return;
        }
        // The selection follows the newcomer: with player 120 replaced by 455, the selected id
        // becomes 455.
        KzSelectPlayerMenu::SetSelectedId(chosen);
        // This popup closes before the replace screen, whose pointer was taken before the
        // exchange. Returning here skips the normal input processing for a menu that is already
        // closing.
        CloseSelf(this);
        if (replace != nullptr) CloseSelf(replace);
        return;
    }
    PopupMenu::ProcessMenu(controllers);
}
