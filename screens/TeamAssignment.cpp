/*
 * Runs the editor in which a team's five special roles are handed to players, as two linked popup
 * menus. The roles menu builds one row per role and owns a single picker; selecting a row passes
 * the role and its holder to the picker, opens it and starts the roles menu's own close
 * transition. The picker lists the starting players, writes the choice into the team manager, then
 * brings the roles menu back. The team manager is the shared state: role rows ask it for the
 * holder instead of being told of a change.
 */
#include "screens/TeamAssignment.h"

#include "core/Xml.h"
#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "manage/match/MatchManager.h"
#include "manage/match/PlayerMatchStats.h"
#include "screens/FormationDisplay.h"
#include "screens/TeamManagementMenu.h"

namespace {

constexpr int kSfxPickerOpened = 16;
constexpr int kSfxRoleGiven = 4;

}  // namespace

// ---- TeamAssignmentMenuItem ----

const MenuInfo TeamAssignmentMenuItem::m_Info(205, &menu_records::PlayerMenuItem);
// Indexed by role code, and the text ids do not rise with it: role 1 takes 468 while role 4 takes
// 469. Reordering the entries would put the wrong name on a role.
const TextID TeamAssignmentMenuItem::kRoleTexts[kRoles] = {472, 468, 471, 470, 469};

TeamAssignmentMenuItem::TeamAssignmentMenuItem(const UnicodeString& title, MenuItemControl* control,
                                               Predicate predicate, int role, TeamManager* team)
    : MenuBase(&m_Info), PlayerMenuItem(title, control, predicate, nullptr, team, true), m_role(role) {}

void TeamAssignmentMenuItem::Update() {
    // The holder is looked up before the base update, which then works with the current player.
    // Without a team the row has no holder.
    m_player = m_team != nullptr ? m_team->GetPlayerById(m_team->GetSetPieceTaker(m_role)) : nullptr;
    PlayerMenuItem::Update();
    // Set after the base update, so the role's name stands whatever the base wrote to the title.
    // The bounds test guards the table; a role outside 0 to 4 keeps the title it has.
    if (m_role >= 0 && m_role < kRoles) m_titleString.SetText(kRoleTexts[m_role]);
}

void TeamAssignmentMenuItem::Display(MenuGraphicList& list) {
    // A holder changed elsewhere shows at the next draw.
    const StaticPlayerData* holder = m_team != nullptr ? m_team->GetPlayerById(m_team->GetSetPieceTaker(m_role)) : nullptr;
    if (holder != m_player) Update();
    // The second line lies one parent line spacing below the first; a row without a parent draws
    // both at the same height.
    const float spacing = m_parent != nullptr ? m_parent->m_lineSpacing : 0.0f;
    m_titleString.SetPosition(m_x, m_y);
    list.Add(&m_titleString);
    // A role that nobody holds shows its name alone.
    if (m_player != nullptr) {
        m_valueString.SetPosition(m_x + kNameX, m_y + spacing);
        m_positionString.SetPosition(m_x + kBoxX, m_y + spacing);
        m_positionString.m_alignment = MenuString::kCentre;
        list.Add(&m_valueString);
        list.Add(&m_positionString);
    }
    SetAvailableColour(IsAvailable());
}

void TeamAssignmentMenuItem::Execute(Controller** controllers) { PlayerMenuItem::Execute(controllers); }

// ---- TeamAssignmentPlayerPopupMenu ----

const MenuInfo TeamAssignmentPlayerPopupMenu::m_Info(206, &menu_records::PlayerListPopupMenu);

TeamAssignmentPlayerPopupMenu::TeamAssignmentPlayerPopupMenu(TextID title, MenuItemControl* control,
                                                             Predicate predicate, TeamManager* team)
    : MenuBase(&m_Info), PlayerListPopupMenu(title, control, predicate, team) {
    m_playersToList = gMatchData.startingPlayers;
    SetInTransition("fade_in_transition");
    SetOutTransition("fade_out_transition");
}

// Serves as the availability predicate of the picker's rows. A null item, or one outside a player
// list, passes at once, because the casts below are valid only for a row whose parent is such a
// list.
bool TeamAssignmentPlayerPopupMenu::CanTakeRole(MenuItem* item) {
    if (item == nullptr || !IsKindOf(item->GetParent(), menu_records::PlayerListPopupMenu)) return true;
    auto* row = static_cast<PlayerMenuItem*>(item);
    TeamManager* team = static_cast<PlayerListPopupMenu*>(item->GetParent())->GetTeamManager();
    const int64_t id = row->GetPlayerId();
    // A negative id means no player, so it is refused before being narrowed to 16 bits for the
    // team's lookups.
    if (team == nullptr || id < 0) return false;
    if (team->IsPlayerInjured(int16_t(id)) || team->IsPlayerSuspended(int16_t(id))) return false;
    if (Menu::m_IsOutGame) return true;
    // Sent off: the same statistics that show the red card in the line-up.
    const PlayerMatchStats* stats = team->GetPlayerMatchStats(int16_t(id));
    // Either counter alone bars the player: values 0 and 1 add up to 1 and refuse him. A player
    // without statistics is accepted.
    return stats == nullptr || stats->GetStat(3) + stats->GetStat(4) == 0;
}

// The row gets CanTakeRole in place of the menu's own predicate, which is what makes IsAvailable
// in SetSelected and GiveRole test fitness for the role.
PlayerMenuItem* TeamAssignmentPlayerPopupMenu::CreateRow(const StaticPlayerData* player) {
    return new PlayerMenuItem(UnicodeString(), m_control, CanTakeRole, player, m_team, true);
}

void TeamAssignmentPlayerPopupMenu::Setup() {
    PlayerListPopupMenu::Setup();
    m_playersToList = gMatchData.startingPlayers;
    DeleteAllItems();
    AddPlayersToMenu();
    // Cleared before the call because SetSelected looks for the role's holder only while nothing
    // is selected; the first row is the fallback.
    m_selected = nullptr;
    SetSelected(m_firstItem);
}

void TeamAssignmentPlayerPopupMenu::ReadDefaultValues(XmlNode* node) {
    PlayerListPopupMenu::ReadDefaultValues(node);
    // Without this node the text keeps the position it already had.
    if (node != nullptr && node->SelectSingleNode("ASSIGNMENTTEXTPOS") != nullptr)
        m_assignmentText.Read(node, "ASSIGNMENTTEXTPOS");
}

void TeamAssignmentPlayerPopupMenu::DisplayMenu() {
    PlayerListPopupMenu::DisplayMenu();
    m_graphicList.Add(&m_assignmentText);
}

void TeamAssignmentPlayerPopupMenu::SetRole(int role) {
    m_role = role;
    if (role >= 0 && role < TeamAssignmentMenuItem::kRoles)
        m_assignmentText.SetText(TeamAssignmentMenuItem::kRoleTexts[role]);
}

// Replaces the requested row with the holder's only while nothing is selected; later cursor moves
// pass straight through. If the holder is not listed or is unavailable, the requested row is used.
void TeamAssignmentPlayerPopupMenu::SetSelected(MenuItem* item) {
    if (m_selected == nullptr) {
        // The first selection after opening: the role's holder, when he is
        // among the rows and can be chosen.
        for (MenuItem* row = m_firstItem; row != nullptr; row = row->m_next)
            if (static_cast<PlayerMenuItem*>(row)->GetPlayerId() == m_holder && row->IsAvailable()) {
                item = row;
                break;
            }
    }
    PlayerListPopupMenu::SetSelected(item);
}

void TeamAssignmentPlayerPopupMenu::Open() {
    PlayerListPopupMenu::Open();
    SetCompareLegend(true);
}

void TeamAssignmentPlayerPopupMenu::Close() {
    PlayerListPopupMenu::Close();
    SetCompareLegend(false);
}

void TeamAssignmentPlayerPopupMenu::ProcessMenu(Controller** controllers) {
    if (m_processDelay != 0 || m_state == kClosing) {
        if (m_processDelay != 0) --m_processDelay;
        return;
    }
    // State, keys and mark are sampled before the base processes the input, since that call can
    // change the state and the mark that the tests below compare with.
    const bool open = m_state == kOpen && IsEditable();
    const uint32_t keys = open && controllers != nullptr ? GetKeys(controllers) : 0;
    const bool marked = m_markedId != -1;
    PlayerListPopupMenu::ProcessMenu(controllers);
    // Back counts as leaving only if no player was marked beforehand and the base has really begun
    // closing.
    bool closed = (keys & MenuItemControl::MenuKeyBack) != 0 && !marked && m_state == kClosing;
    // Select gives the role only if no player is marked after the base has run; a press that
    // leaves a mark therefore assigns nothing.
    if (!closed && open && m_state == kOpen && (keys & MenuItemControl::MenuKeySelect) != 0 && m_markedId == -1)
        closed = GiveRole(SelectedRow());
    if (!closed) return;
    // Reached after leaving or after giving a role. The roles menu is reopened only if it is the
    // parent, identified by its exact menu record.
    if (IsKindOf(m_parent, menu_records::PopupMenu) && m_parent->GetMenuInfo() == &TeamAssignmentPopupMenu::m_Info) {
        m_parent->TriggerOpenTransition(true);
        TriggerCloseTransition(true);
    }
}

bool TeamAssignmentPlayerPopupMenu::GiveRole(PlayerMenuItem* row) {
    // Every refusal comes before the first change, so a false result leaves the team and the
    // picker untouched.
    if (row == nullptr || !row->IsAvailable() || m_team == nullptr) return false;
    m_team->SetSetPieceTaker(m_role, int16_t(row->GetPlayerId()));
    ClearMarkedPlayer();
    if (m_formationDisplay != nullptr) {
        m_formationDisplay->SetCaptainIndex(-1);
        m_formationDisplay->SetHighlightIndex(-1);
    }
    m_state = kClosing;
    PostClose(this, true, true);
    // With the selection emptied, the next SetSelected searches for the holder again.
    m_selected = nullptr;
    MenuItem::TriggerSFX(kSfxRoleGiven);
    return true;
}

// ---- TeamAssignmentPopupMenu ----

const MenuInfo TeamAssignmentPopupMenu::m_Info(207, &menu_records::PopupMenu);

TeamAssignmentPopupMenu::TeamAssignmentPopupMenu(TextID title, MenuItemControl* control, Predicate predicate,
                                                 TeamManager* team)
    : MenuBase(&m_Info), PopupMenu(title, control, predicate, "DefaultPopupMenu"), m_team(team) {}

// Exit can already have run by now; it nulls the picker after deleting it, so a second call does
// not delete it twice.
TeamAssignmentPopupMenu::~TeamAssignmentPopupMenu() { Exit(); }

void TeamAssignmentPopupMenu::Setup() {
    Menu::Setup();
    DeleteAllItems();
    for (int role = 0; role < TeamAssignmentMenuItem::kRoles; ++role) {
        auto* row = new TeamAssignmentMenuItem(UnicodeString(), m_control, m_predicate, role, m_team);
        row->Update();
        AddItem(row);
    }
    SelectFirstAvailable();
    // The rows are rebuilt on each Setup, but the picker is made once and kept until Exit. A
    // formation display set after that does not reach it, so SetFormationDisplay must come before
    // the first Setup.
    if (m_picker != nullptr) return;
    m_picker = new TeamAssignmentPlayerPopupMenu(TextID{363}, m_control, m_predicate, m_team);
    m_picker->SetParent(this);
    m_picker->m_reposition = 0;
    m_picker->SetFormationDisplay(m_formationDisplay);
    m_picker->m_documentName = "PlayerSelectPopupMenu";
    if (m_player2Cursor) m_picker->UsePlayer2Cursor();
    // The picker's place comes from the team-management half; under any other parent it sits at 0,
    // 0.
    const auto* half = IsKindOf(m_parent, TeamManagementMenu::m_Info) ? static_cast<TeamManagementMenu*>(m_parent)
                                                                       : nullptr;
    m_picker->SetWindow(half != nullptr ? half->m_playerSelectPos.x : 0.0f,
                        half != nullptr ? half->m_playerSelectPos.y : 0.0f, 1.0f, 1.0f);
}

void TeamAssignmentPopupMenu::UsePlayer2Cursor() {
    PopupMenu::UsePlayer2Cursor();
    // Remembered because the picker may not exist yet; Setup then applies it on creation.
    m_player2Cursor = true;
    if (m_picker != nullptr) m_picker->UsePlayer2Cursor();
}

void TeamAssignmentPopupMenu::Exit() {
    if (m_picker != nullptr) {
        m_picker->SetAlwaysDisplayOff(0);
        delete m_picker;
        m_picker = nullptr;
    }
    Menu::Exit();
    DeleteAllItems();
}

TeamAssignmentMenuItem* TeamAssignmentPopupMenu::SelectedRole() {
    // The exact record match is what makes the cast valid; no selection, or another kind of row,
    // gives null.
    return m_selected != nullptr && m_selected->GetMenuInfo() == &TeamAssignmentMenuItem::m_Info
               ? static_cast<TeamAssignmentMenuItem*>(m_selected)
               : nullptr;
}

void TeamAssignmentPopupMenu::ProcessMenu(Controller** controllers) {
    if (!ReadyToProcess(controllers) || !IsEditable()) return;
    const uint32_t keys = GetKeys(controllers);
    if ((keys & MenuItemControl::MenuKeyBack) != 0 && m_backMode == 0) {
        m_state = kClosing;
        PostClose(this, true, true);
        return;
    }
    if ((keys & MenuItemControl::MenuKeyUp) != 0) CursorUp();
    if ((keys & MenuItemControl::MenuKeyDown) != 0) CursorDown();
    // Read after the cursor moves, so Down and Select in the same frame open the picker for the
    // newly reached role.
    TeamAssignmentMenuItem* row = SelectedRole();
    if ((keys & MenuItemControl::MenuKeySelect) != 0 && row != nullptr && m_picker != nullptr) {
        // Role and holder are handed over before the picker is opened, so its title and first
        // selection belong to this row.
        m_picker->SetRole(row->GetRole());
        m_picker->SetCurrentHolder(row->GetPlayerId());
        PostOpen(m_picker, true, false);
        MenuItem::TriggerSFX(kSfxPickerOpened);
        m_picker->TriggerOpenTransition(true);
        TriggerCloseTransition(false);
        return;
    }
    // While the menu stays open, the formation display follows the selected role's holder on each
    // processed frame.
    if (row != nullptr && m_state != kClosing) {
        row->Execute(controllers);
        if (m_formationDisplay != nullptr) m_formationDisplay->SetHighlightPlayer(row->GetPlayerId());
    }
}

void TeamAssignmentPopupMenu::Open() {
    PopupMenu::Open();
    // The parent's cursor is hidden while this menu is open; Close shows it again and removes the
    // highlight.
    if (m_parent != nullptr) m_parent->HideCursor();
}

void TeamAssignmentPopupMenu::Close() {
    PopupMenu::Close();
    if (m_parent != nullptr) m_parent->ShowCursor();
    if (m_formationDisplay != nullptr) m_formationDisplay->SetHighlightIndex(-1);
}

void TeamAssignmentPopupMenu::TriggerOpenTransition(bool forward) {
    PopupMenu::TriggerOpenTransition(forward);
    // Comes after the base transition, so the cursor ends up hidden whatever the base did with it.
    HideCursor();
}
