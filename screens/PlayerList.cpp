/*
 * Turns a team's squad into a scrolling list of player rows, marks one player and opens a
 * comparison with the row under the cursor. Setup makes the companion popups, AddPlayersToMenu
 * fills the list with rows from CreateRow, and Open shows the companions and selects the first
 * row. ProcessMenu then turns keys into cursor moves, marks, comparisons or calls to the row's
 * Execute. The mark is shared state, held as an id, a row pointer and a marker, so it must be
 * dropped before the rows are deleted, as Exit does.
 */
#include "screens/PlayerList.h"

#include "core/Xml.h"
#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "manage/match/MatchManager.h"
#include "menu/TablePopupMenu.h"
#include "menu/text/TextTable.h"
#include "screens/FormationDisplay.h"
#include "screens/ModuleMenus.h"
#include "screens/PlayerComparison.h"
#include "screens/TeamManagementMenu.h"

// Indexed by position code. The text ids do not run in step with the codes: code 3 gives 579 and
// code 4 gives 578, so a name cannot be worked out as 575 plus the code.
const TextID PlayerMenuItem::kPositionNames[6] = {575, 576, 577, 579, 578, 580};

// MenuBase is a virtual base, so this initialiser counts only when a plain PlayerMenuItem is
// built. A derived row has to pass its own record, as ShirtNumberMenuItem does.
PlayerMenuItem::PlayerMenuItem(const UnicodeString& title, MenuItemControl* control, Predicate predicate,
                               const StaticPlayerData* player, TeamManager* team, bool showShirtNumber)
    : MenuBase(&m_Info), MenuItem(title, control, predicate), m_team(team), m_player(player),
      m_showShirtNumber(showShirtNumber ? 1 : 0) {}

int64_t PlayerMenuItem::GetPlayerId() const { return m_player != nullptr ? int64_t(m_player->playerId) : -1; }

// Codes 1 and 2 share a colour, and so do 3 and 4. For other codes the caller's colour stays as it
// was and the result is false; Update ignores the result, so such a row keeps its previous box
// colour.
bool PlayerMenuItem::PositionColour(int position, RGBA32& colour) {
    switch (position) {
        case 0: colour = {204, 102, 0, 128}; return true;
        case 1: case 2: colour = {102, 153, 0, 128}; return true;
        case 3: case 4: colour = {44, 87, 131, 128}; return true;
        case 5: colour = {0, 39, 79, 128}; return true;
        default: return false;
    }
}

// The column's x is kept apart from the string because Display overwrites the string's position on
// each call, adding this offset to the row's own x. The shirt number and position setters work the
// same way.
void PlayerMenuItem::SetPlayerNameFormat(const MenuString& f) {
    m_valueString.Format(f);
    m_nameX = f.m_position.x;
}

void PlayerMenuItem::SetShirtNumberFormat(const MenuString& f) {
    m_shirtNumber.Format(f);
    m_shirtX = f.m_position.x;
}

void PlayerMenuItem::SetPlayerTypeFormat(const MenuString& f) {
    m_positionString.Format(f);
    m_typeX = f.m_position.x;
}

// Rebuilds the row's texts from the squad entry, so it must be called again after the entry or the
// formats change. With no player the strings keep what they last held.
void PlayerMenuItem::Update() {
    if (m_player == nullptr) return;
    // Zero-filled, so the text is terminated whatever length the name has. The size handed to
    // GetFullName counts 16-bit units, not bytes.
    uint16_t name[StaticPlayerData::kNameChars * 2 + 2] = {};
    m_player->GetFullName(name, sizeof name / sizeof name[0]);
    m_valueString.m_text.BuildFromZelString(name);
    m_shirtNumber.m_text.BuildFromNumber(m_player->shirtNumber);
    const int position = m_player->ability.position;
    // The bound protects the six-entry name table; a higher code leaves the old position text in
    // place.
    if (position < 6) m_positionString.SetText(kPositionNames[position]);
    PositionColour(position, m_positionColour);
    // Puts the strings back to the plain light colour. StandardDisplay then recolours the name of
    // a row in the window by the player's part in the match.
    for (MenuString* s : {&m_shirtNumber, &m_positionString, &m_valueString}) s->m_colour = {230, 230, 230, 128};
}

// Column offsets are relative to the row: with m_x at 0.2 and m_nameX at 0.1 the name lands at
// 0.3. All three strings share the row's y, and the number is positioned even when it is not
// added.
void PlayerMenuItem::Display(MenuGraphicList& list) {
    m_valueString.SetPosition(m_x + m_nameX, m_y);
    m_shirtNumber.SetPosition(m_x + m_shirtX, m_y);
    m_positionString.SetPosition(m_x + m_typeX, m_y);
    list.Add(&m_valueString);
    list.Add(&m_positionString);
    if (m_showShirtNumber != 0) list.Add(&m_shirtNumber);
}

// A plain row has nothing to step, so LEFT and RIGHT just give the refusal sound. The mask keeps
// the controller index within 0 to 7.
void PlayerMenuItem::Execute(Controller** controllers) {
    if (m_control == nullptr || controllers == nullptr) return;
    const int pad = m_parent != nullptr ? m_parent->m_controllerId : 0;
    const uint32_t keys = m_control->ProcessKeys(controllers[pad & 7]);
    if ((keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) != 0) TriggerSFX(kSfxRefused);
}

// ---- ShirtNumberMenuItem ----

const MenuInfo ShirtNumberMenuItem::m_Info(204, &menu_records::PlayerMenuItem);

// The row owns both arrows and its destructor deletes them, which is why copying is disabled in
// the class. Passing true for the shirt number makes the base add m_shirtNumber, which Display
// takes out again.
ShirtNumberMenuItem::ShirtNumberMenuItem(const UnicodeString& title, MenuItemControl* control, Predicate predicate,
                                         const StaticPlayerData* player, TeamManager* team)
    : MenuBase(&m_Info), PlayerMenuItem(title, control, predicate, player, team, true) {
    m_leftArrow = CreateIcon("left_arrow", 1.0f, nullptr);
    m_rightArrow = CreateIcon("right_arrow", 1.0f, nullptr);
    // Measured for the label column like any row.
    m_stateFlags = uint16_t(m_stateFlags & ~kNotMeasured);
}

ShirtNumberMenuItem::~ShirtNumberMenuItem() {
    // Each arrow leaves the animation manager before it is deleted; the other order would hand the
    // manager a dangling pointer.
    for (MenuGraphicInstance* arrow : {m_leftArrow, m_rightArrow}) {
        Menu::mStaticAnimManager.Remove(arrow, nullptr);
        delete arrow;
    }
}

void ShirtNumberMenuItem::Update() {
    PlayerMenuItem::Update();
    if (m_player == nullptr) return;
    // The number borrows the look of the name string, which the base Update has just refreshed.
    // Text, centring and colour are set after Format so that they have the last word.
    m_number.Format(m_valueString);
    m_number.m_text.BuildFromNumber(m_player->shirtNumber);
    m_number.m_alignment = MenuString::kCentre;
    m_number.m_colour = {230, 230, 230, 128};
}

// The base call adds the plain shirt number; it is removed further down because m_number, drawn
// between the arrows, takes its place.
void ShirtNumberMenuItem::Display(MenuGraphicList& list) {
    PlayerMenuItem::Display(list);
    SetAvailableColour(IsAvailable());
    const auto* editor = IsKindOf(m_parent, menu_records::PlayerListPopupMenu)
                             ? static_cast<const PlayerListPopupMenu*>(m_parent)
                             : nullptr;
    // The marked row is drawn at full menu alpha, 128, and other rows take the title's alpha. That
    // is read after SetAvailableColour so that it reflects the row's present availability. The
    // parent's kind is checked first because m_markedItem exists only in a player list.
    const uint8_t alpha = editor != nullptr && editor->m_markedItem == this ? 128 : m_titleString.m_colour.a;
    list.Remove(&m_shirtNumber);
    const float x0 = m_x + m_shirtX;
    float arrowWidth = 0.0f;
    if (m_leftArrow != nullptr) {
        m_leftArrow->SetPosition(x0, m_y);
        m_leftArrow->SetAlpha(alpha);
        arrowWidth = m_leftArrow->Width();
        list.Add(m_leftArrow);
    }
    if (m_rightArrow != nullptr) {
        m_rightArrow->SetPosition(x0 + kArrowGap, m_y);
        m_rightArrow->SetAlpha(alpha);
        list.Add(m_rightArrow);
    }
    // Centres the number between the right edge of the left arrow and the left edge of the right
    // one. With x0 at 0.40 and an arrow 0.02 wide, the edges are 0.42 and 0.45 and the number sits
    // at 0.435. Without a left arrow the width counts as 0.
    m_number.SetPosition((x0 + arrowWidth + x0 + kArrowGap) / 2.0f, m_y);
    m_number.SetAlpha(alpha);
    list.Add(&m_number);
}

// Replaces the base row's refusal with a step down for LEFT and up for RIGHT. If both keys arrive
// together, LEFT wins.
void ShirtNumberMenuItem::Execute(Controller** controllers) {
    if (m_control == nullptr || controllers == nullptr) return;
    const int pad = m_parent != nullptr ? m_parent->m_controllerId : 0;
    const uint32_t keys = m_control->ProcessKeys(controllers[pad & 7]);
    if ((keys & MenuItemControl::MenuKeyLeft) != 0)
        StepNumber(false);
    else if ((keys & MenuItemControl::MenuKeyRight) != 0)
        StepNumber(true);
}

bool ShirtNumberMenuItem::StepNumber(bool up) {
    // The player's own entry, not the list's copy.
    const int index = m_team != nullptr && m_player != nullptr
                          ? m_team->FindPlayerByAbsoluteId(int32_t(m_player->playerId), false)
                          : -1;
    StaticPlayerData* entry = index >= 0 ? m_team->GetPlayer(index, false) : nullptr;
    if (entry == nullptr) {
        TriggerSFX(kSfxRefused);
        return false;
    }
    const int start = entry->shirtNumber;
    int n = start;
    // 99 steps reach every other number once.
    for (int step = 0; step < 99; ++step) {
        // Wraps at both ends: up from 99 gives 1, down from 1 gives 99. Stepping up from 10 while
        // 11 and 12 are worn stops at 13. Coming back to the starting number means that no other
        // is free.
        n = up ? (n + 1 > 99 ? 1 : n + 1) : (n - 1 < 1 ? 99 : n - 1);
        if (n == start || m_team->IsShirtNumberFree(n, entry->playerId)) break;
    }
    // The loop can also run out without meeting its start, when the old number lies outside 1 to
    // 99, for example 0. The last number tried may then be taken, so it is tested once more before
    // being stored.
    if (n == start || !m_team->IsShirtNumberFree(n, entry->playerId)) {
        TriggerSFX(kSfxRefused);
        return false;
    }
    // The cast loses nothing, as n is between 1 and 99 here. The number is stored before Update
    // rebuilds the row's texts.
    entry->shirtNumber = uint8_t(n);
    if (MenuGraphicInstance* arrow = up ? m_rightArrow : m_leftArrow) arrow->Trigger(m_parent, 0);
    TriggerSFX(2);
    Update();
    return true;
}

// ---- PlayerListPopupMenu ----

PlayerListPopupMenu::PlayerListPopupMenu(TextID title, MenuItemControl* control, Predicate predicate,
                                         TeamManager* team)
    : MenuBase(&m_Info), PopupMenu(title, control, predicate, "DefaultPopupMenu"), m_team(team) {
    m_menuFlags = 0;
    m_windowSize = kRowsShown;
    m_cursorName = "listcursor";
    m_marker.Set("listcursor", "markercursor");
}

// Exit deletes the companions too. Their pointers are nulled there, so this call then finds
// nothing left to delete.
PlayerListPopupMenu::~PlayerListPopupMenu() { DeleteCompanions(); }

// The cursor itself is set as well as its name, because Setup calls this after PopupMenu::Setup
// has already run.
void PlayerListPopupMenu::UsePlayer2Cursor() {
    m_marker.Set("listcursorp2", "markercursorp2");
    m_cursorName = "listcursorp2";
    m_cursor.Set(m_cursorName);
}

void PlayerListPopupMenu::DeleteCompanions() {
    // A list that goes while its comparison is up takes it off the stack
    // first.
    if (m_comparisonPopup != nullptr && m_comparisonPopup->IsCurrentMenu()) PopMenu(m_comparisonPopup->m_stream);
    // Taken off the display list before the delete, so that the list does not keep a pointer to a
    // dead popup.
    if (m_comparisonPopup != nullptr) RemoveFromDisplayList(m_comparisonPopup);
    delete m_comparisonPopup;
    m_comparisonPopup = nullptr;
    // Walks the addresses of the members rather than their values, so that the null written at the
    // end reaches the members themselves. A popup still on permanent display is switched off
    // before it goes.
    for (PopupMenu** popup : {&m_infoPopup, &m_seasonStatsPopup}) {
        if (*popup == nullptr) continue;
        if ((*popup)->IsAlwaysDisplayed()) (*popup)->SetAlwaysDisplayOff(0);
        delete *popup;
        *popup = nullptr;
    }
}

TeamManagementMenu* PlayerListPopupMenu::EnclosingTeamManagementMenu() const {
    // The first pass wants the exact record and the second accepts derived kinds. An exact match
    // further out therefore beats a derived menu that is nearer.
    for (Menu* m = m_parent; m != nullptr; m = m->GetParent())
        if (m->GetMenuInfo() == &TeamManagementMenu::m_Info) return static_cast<TeamManagementMenu*>(m);
    for (Menu* m = m_parent; m != nullptr; m = m->GetParent())
        if (IsKindOf(m, TeamManagementMenu::m_Info)) return static_cast<TeamManagementMenu*>(m);
    return nullptr;
}

void PlayerListPopupMenu::SetCompareLegend(bool available) {
    TeamManagementMenu* half = EnclosingTeamManagementMenu();
    if (half == nullptr) return;
    if (MenuGraphicLegendItem* entry = half->m_legend.FindItem(TeamManagementMenu::kCompareLegend))
        entry->SetDrawType(available ? MenuGraphicLegendItem::kNormal : MenuGraphicLegendItem::kDimmed);
}

// Handed to each plain row as its predicate. Both casts are unchecked, so it may be used only on
// player rows whose parent, if set, is a player list. The list's team is preferred and the row's
// own serves only when there is no parent.
bool PlayerListPopupMenu::PlayerAvailable(MenuItem* item) {
    if (Menu::m_IsOutGame || item == nullptr) return true;
    auto* row = static_cast<PlayerMenuItem*>(item);
    auto* list = static_cast<PlayerListPopupMenu*>(item->GetParent());
    TeamManager* team = list != nullptr ? list->m_team : row->m_team;
    if (team == nullptr) return true;
    for (const TeamManager::SubstitutionSlot* slot : team->GetRequestedSubstitutions())
        if (slot->ready == 0 && slot->playerOff == row->GetPlayerId()) return false;
    return true;
}

// The title stays empty because the name is shown through m_valueString. Derived lists can
// override this to supply their own kind of row, which must still be a PlayerMenuItem since the
// list casts its items to that.
PlayerMenuItem* PlayerListPopupMenu::CreateRow(const StaticPlayerData* player) {
    return new PlayerMenuItem(UnicodeString(), m_control, PlayerAvailable, player, m_team, true);
}

// m_playersToList starts at 0, so nothing is listed until it is set. It limits the squad slots
// looked at, not the rows made: with 20 slots to look at and two of them empty, 18 rows appear.
void PlayerListPopupMenu::AddPlayersToMenu() {
    if (m_team == nullptr) return;
    for (int i = 0; i < m_playersToList && i < TeamManager::kMaxSlots; ++i) {
        const StaticPlayerData* player = m_team->GetPlayer(i, false);
        // An id of -1 stands for an empty slot. The same value means nobody in m_markedId, so a
        // listed player must not carry it.
        if (player == nullptr || player->playerId == -1) continue;
        PlayerMenuItem* row = CreateRow(player);
        AddItem(row);
        row->SetPlayerNameFormat(m_nameFormat);
        row->SetShirtNumberFormat(m_shirtFormat);
        row->SetPlayerTypeFormat(m_typeFormat);
        // Comes after the formats, so that the texts are built on strings that already have their
        // look. The formats must have been read by now; RefreshItems can apply later ones.
        row->Update();
    }
}

void PlayerListPopupMenu::RefreshItems() {
    int i = 0;
    for (MenuItem* item = m_firstItem; item != nullptr; item = item->m_next, ++i) {
        auto* row = static_cast<PlayerMenuItem*>(item);
        // In a match the rows are bound again by their place in the squad. Out of a match they
        // keep their players and only the formats and texts are renewed.
        if (!m_IsOutGame && m_team != nullptr) row->SetPlayer(m_team->GetPlayer(i, false));
        row->SetPlayerNameFormat(m_nameFormat);
        row->SetShirtNumberFormat(m_shirtFormat);
        row->SetPlayerTypeFormat(m_typeFormat);
        row->Update();
    }
}

PlayerMenuItem* PlayerListPopupMenu::SelectedRow() { return static_cast<PlayerMenuItem*>(m_selected); }

// Updates the formerly marked row and the selected one, so both pointers must still refer to
// living rows. This has to run before the items are deleted.
void PlayerListPopupMenu::ClearMarkedPlayer() {
    m_markedId = m_secondId = -1;
    if (m_marker.m_markerShown) m_marker.HideMarker();
    if (m_markedItem != nullptr) m_markedItem->Update();
    m_markedItem = nullptr;
    if (m_selected != nullptr) m_selected->Update();
    if (m_formationDisplay != nullptr) m_formationDisplay->SetCaptainIndex(-1);
}

// The row must not be null and its availability is not checked here. Unlike the marking done in
// Compare, this one plays a sound and moves the captain marker rather than the highlight.
void PlayerListPopupMenu::MarkPlayer(PlayerMenuItem* row) {
    m_markedId = row->GetPlayerId();
    m_markedItem = row;
    m_marker.SetMarker(row);
    if (m_formationDisplay != nullptr) m_formationDisplay->SetCaptainPlayer(m_markedId);
    MenuItem::TriggerSFX(kSfxMark);
}

void PlayerListPopupMenu::Setup() {
    PopupMenu::Setup();
    m_marker.SetParent(this);
    m_marker.m_markerShown = false;
    m_marker.m_markerItem = nullptr;
    TeamManagementMenu* half = EnclosingTeamManagementMenu();
    // The lists of the half the second player drives (a picker made by an
    // editor too) show his cursor.
    if (half != nullptr && half->UsesPlayer2Cursor()) UsePlayer2Cursor();
    // Left out of the parent's label column.
    m_stateFlags = uint16_t(m_stateFlags | kNotMeasured);
    // The context decides which popups are made. Context 0 gets the player comparison and any
    // other the ability comparison; 1, 2 and 3 add the information popup, and 1 alone adds the
    // season figures. Context 2 thus has an ability comparison and information, but no season
    // figures.
    const int context = TeamManagementMenu::m_Context;
    // A list without its screen has no points to put companions at: it
    // compares at its own window and makes no companions.
    const float originX = half != nullptr ? half->m_windowX : m_windowX;
    const float originY = half != nullptr ? half->m_windowY : m_windowY;
    // Each popup is made only while its pointer is null, so a second Setup without an Exit between
    // keeps the existing ones, along with the context they were made for.
    if (m_comparisonPopup == nullptr) {
        if (context == 0)
            m_comparisonPopup = new PlayerComparisonPopupMenu(TextID{5}, m_control, m_predicate);
        else
            m_comparisonPopup = new AbilityComparisonPopupMenu(TextID{5}, m_control, m_predicate);
        m_comparisonPopup->SetParent(this);
        m_comparisonPopup->m_reposition = 0;
        if (half != nullptr)
            m_comparisonPopup->SetWindowXY(originX + half->m_comparisonPos.x, originY + half->m_comparisonPos.y);
        else
            m_comparisonPopup->SetWindowXY(m_windowX, m_windowY);
        m_comparisonPopup->m_windowWidth = m_comparisonPopup->m_windowHeight = 1.0f;
        if (const StaticTeamData* team = m_team != nullptr ? m_team->GetTeamData() : nullptr) {
            UnicodeString name;
            name.BuildFromZelString(team->fullName);
            name.UpperCase();
            m_comparisonPopup->SetTeamName(name);
        }
    }
    if (half != nullptr && (context == 1 || context == 2 || context == 3) && m_infoPopup == nullptr) {
        m_infoPopup = module_menus::MakePlayerInfoPopup(TextID{592}, m_control, m_predicate, m_team);
        if (m_infoPopup != nullptr) {
            m_infoPopup->m_detached = 1;
            m_infoPopup->SetParent(this);
            m_infoPopup->m_reposition = 0;
            m_infoPopup->SetWindowXY(originX + half->m_playerInfoStart.x, originY + half->m_playerInfoStart.y);
            m_infoPopup->m_windowWidth = m_infoPopup->m_windowHeight = 1.0f;
            m_infoPopup->m_documentName =
                context == 2 || context == 3 ? "CustomPlayerInfoPopupMenu" : "PlayerInfoPopupMenu";
            // Its look's columns are "INFOCOLUMNPOS…", its box a symbol; the
            // rows start at the window's corner.
            if (IsKindOf(m_infoPopup, menu_records::TablePopupMenu)) {
                auto* table = static_cast<TablePopupMenu*>(m_infoPopup);
                table->SetKeyPrefix("INFO");
                table->m_readSymbols = 1;
                table->m_noMargin = 1;
            }
            m_infoPopup->SetInTransition("fade_in_transition");
            m_infoPopup->SetOutTransition("fade_out_transition");
        }
    }
    if (half != nullptr && context == 1 && m_seasonStatsPopup == nullptr) {
        m_seasonStatsPopup = module_menus::MakeSeasonStatsPopup(TextID{592}, m_control, m_predicate);
        if (m_seasonStatsPopup != nullptr) {
            m_seasonStatsPopup->m_detached = 1;
            m_seasonStatsPopup->SetParent(this);
            m_seasonStatsPopup->m_reposition = 0;
            m_seasonStatsPopup->SetWindowXY(originX + half->m_seasonStatsStart.x,
                                            originY + half->m_seasonStatsStart.y);
            m_seasonStatsPopup->m_windowWidth = m_seasonStatsPopup->m_windowHeight = 1.0f;
            m_seasonStatsPopup->m_documentName = "PlayerSeasonStatsPopupMenu";
            // "STATSCOLUMNPOS…", its box a symbol, the rows from the first
            // column's height.
            if (IsKindOf(m_seasonStatsPopup, menu_records::TablePopupMenu)) {
                auto* table = static_cast<TablePopupMenu*>(m_seasonStatsPopup);
                table->SetKeyPrefix("STATS");
                table->m_readSymbols = 1;
                table->m_originFromFirstCol = 1;
            }
            m_seasonStatsPopup->SetInTransition("fade_in_transition");
            m_seasonStatsPopup->SetOutTransition("fade_out_transition");
        }
    }
    m_itemFormat.m_maxWidth = m_nameFormat.m_maxWidth;
}

// Order matters. The mark is cleared while the rows still exist, then the marker and the selection
// let go of them, and the rows are deleted last. The companions go too, so the next Setup makes
// new ones for the context of that time.
void PlayerListPopupMenu::Exit() {
    ClearMarkedPlayer();
    PopupMenu::Exit();
    m_markedItem = nullptr;
    m_marker.Reset();
    m_marker.m_markerShown = false;
    m_marker.m_markerItem = nullptr;
    m_selected = nullptr;
    DeleteCompanions();
    DeleteAllItems();
}

void PlayerListPopupMenu::Open() {
    PopupMenu::Open();
    // The companions start on the player in squad slot 0, or on id -1 when there is none, before
    // the first row is selected.
    const StaticPlayerData* first = m_team != nullptr ? m_team->GetPlayer(0, false) : nullptr;
    const int firstId = first != nullptr ? first->playerId : -1;
    if (m_infoPopup != nullptr) {
        m_infoPopup->SetAlwaysDisplay(true);
        module_menus::SetInfoPlayer(m_infoPopup, firstId);
        module_menus::CreateInfoTable(m_infoPopup, false);
    }
    if (m_seasonStatsPopup != nullptr) {
        m_seasonStatsPopup->SetAlwaysDisplay(true);
        module_menus::SetSeasonStatsPlayer(m_seasonStatsPopup, int16_t(firstId));
        module_menus::CreateSeasonStatsTable(m_seasonStatsPopup, true);
    }
    SetSelected(m_firstItem);
}

void PlayerListPopupMenu::Close() {
    PopupMenu::Close();
    HideCursor();
    // The companions are hidden, not deleted, so that Open can show them again. The scroll
    // position goes back to the top for the next opening.
    for (PopupMenu* popup : {m_infoPopup, m_seasonStatsPopup})
        if (popup != nullptr) popup->SetAlwaysDisplayOff(0);
    m_firstDisplayed = m_firstItem;
}

void PlayerListPopupMenu::CursorUp() {
    // The base call moves the selection first; the companions then read the new row. CursorDown
    // keeps the same order.
    PopupMenu::CursorUp();
    UpdateCompanionPopups();
}

void PlayerListPopupMenu::CursorDown() {
    PopupMenu::CursorDown();
    UpdateCompanionPopups();
}

void PlayerListPopupMenu::UpdateCompanionPopups() {
    PlayerMenuItem* row = SelectedRow();
    if (row == nullptr) return;
    const int64_t id = row->GetPlayerId();
    if (m_seasonStatsPopup != nullptr) {
        module_menus::SetSeasonStatsPlayer(m_seasonStatsPopup, int16_t(id));
        module_menus::CreateSeasonStatsTable(m_seasonStatsPopup, true);
    }
    if (m_infoPopup != nullptr) {
        module_menus::SetInfoPlayer(m_infoPopup, int(id));
        module_menus::CreateInfoTable(m_infoPopup, true);
    }
}

// Needs a mark and a selected row. If player 12 is marked and the cursor is on 12 too, the popup
// gets 12 and null; with the cursor on 30 it gets both. Ids are narrowed to 16 bits for the team
// lookup, so they must fit.
bool PlayerListPopupMenu::ComparePlayers() {
    PlayerMenuItem* row = SelectedRow();
    if (row == nullptr || m_markedId == -1) return false;
    m_secondId = row->GetPlayerId();
    if (m_comparisonPopup == nullptr || m_team == nullptr) return false;
    const StaticPlayerData* marked = m_team->GetPlayerById(int16_t(m_markedId));
    if (marked == nullptr) return false;
    const StaticPlayerData* second = m_secondId == m_markedId ? nullptr : m_team->GetPlayerById(int16_t(m_secondId));
    m_comparisonPopup->SetPlayers(marked, second);
    return true;
}

// The tests run in order of priority: starters, then players in a substitution, then the bench.
// With 11 starters and a match squad of 18, index 3 is light, or grey when unavailable, index 14
// is orange and index 20 is grey. A player not found has index -1 and is grey unless a
// substitution names him.
RGBA32 PlayerListPopupMenu::RowColour(PlayerMenuItem* row, bool* substitutedOff) const {
    if (substitutedOff != nullptr) *substitutedOff = false;
    if (row == nullptr || m_team == nullptr) return kLight;
    const int64_t id = row->GetPlayerId();
    const int index = m_team->FindPlayerByAbsoluteId(int32_t(id), false);
    const TeamManager::SubstitutionSlot* sub =
        m_IsOutGame ? nullptr : m_team->FindSubstitution(int16_t(id), false);
    const int starters = TeamManager::GetStartersCount();
    if (index >= 0 && index < starters) return row->IsAvailable() ? kLight : kGrey;
    if (sub != nullptr) {
        if (sub->playerOff == id && substitutedOff != nullptr) *substitutedOff = true;
        return kLight;
    }
    return index >= 0 && index < m_team->GetMatchSquadSize() ? kBench : kGrey;
}

// Colours are applied after the base call so that they replace what it or Update left. Only the
// rows inside the window are visited.
void PlayerListPopupMenu::StandardDisplay(ViewPort* viewPort) {
    PopupMenu::StandardDisplay(viewPort);
    bool markerShown = false;
    MenuItem* item = FirstDisplayedItem();
    for (int line = 0; item != nullptr && line < m_windowSize; ++line, item = item->m_next) {
        if (item == m_marker.m_markerItem) markerShown = true;
        if (!IsKindOf(item, menu_records::PlayerMenuItem)) continue;
        bool off = false;
        RGBA32 colour = RowColour(static_cast<PlayerMenuItem*>(item), &off);
        // Half of the usual alpha of 128, so a player who went off stands apart from others in the
        // same light colour.
        if (off) colour.a = 64;
        item->m_titleString.m_colour = colour;
        item->m_valueString.m_colour = colour;
    }
    // A marked row scrolled out of the window hides its marker.
    if (markerShown)
        m_marker.m_marker.RemoveFlag(0x400);
    else
        m_marker.m_marker.SetFlag(0x400);
}

void PlayerListPopupMenu::DisplayMenu() {
    PopupMenu::DisplayMenu();
    m_graphicList.Add(&m_marker);
}

// A key missing from the node leaves that format as it was, so a layout may give only some
// columns. The substitution column falls back to the card column's place when the node has CARDPOS
// but no SUBPOS.
void PlayerListPopupMenu::ReadDefaultValues(XmlNode* node) {
    PopupMenu::ReadDefaultValues(node);
    if (node == nullptr) return;
    struct Key {
        MenuString* format;
        const char* name;
    };
    const Key keys[] = {{&m_cardFormat, "CARDPOS"},     {&m_subFormat, "SUBPOS"},     {&m_nameFormat, "NAMEPOS"},
                        {&m_shirtFormat, "SHIRTNUMPOS"}, {&m_fatigueFormat, "FATIGUEPOS"},
                        {&m_typeFormat, "PLAYERTYPEPOS"}, {&m_ratingFormat, "PLAYERRATINGPOS"}};
    for (const Key& k : keys)
        if (node->SelectSingleNode(k.name) != nullptr) k.format->Read(node, k.name);
    if (node->SelectSingleNode("SUBPOS") == nullptr && node->SelectSingleNode("CARDPOS") != nullptr)
        m_subFormat.Read(node, "CARDPOS");
}

// ClearMarkedPlayer resets the captain marker but not the highlight, so the highlight that
// followed the cursor is cleared here.
void PlayerListPopupMenu::PostClose(Menu* menu, bool useDelay, bool withSound) {
    PopupMenu::PostClose(menu, useDelay, withSound);
    ClearMarkedPlayer();
    if (m_formationDisplay != nullptr) {
        m_formationDisplay->SetCaptainIndex(-1);
        m_formationDisplay->SetHighlightIndex(-1);
    }
}

void PlayerListPopupMenu::ProcessMenu(Controller** controllers) {
    if (!ReadyToProcess(controllers)) return;
    const uint32_t keys = GetKeys(controllers);
    if ((keys & MenuItemControl::MenuKeyBack) != 0) {
        // Back closes the list only when nobody is marked and m_backMode is 0. With a player
        // marked, the first press drops the mark and a second one closes. After dropping the mark
        // the method carries on, so cursor keys in the same call still count.
        if (m_markedId == -1 && m_backMode == 0) {
            m_state = kClosing;
            PostClose(this, true, true);
            SetProcessDelay();
            return;
        }
        if (m_formationDisplay != nullptr) m_formationDisplay->SetCaptainIndex(-1);
        ClearMarkedPlayer();
        MenuItem::TriggerSFX(kSfxUnmark);
    }
    if ((keys & MenuItemControl::MenuKeyUp) != 0) CursorUp();
    if ((keys & MenuItemControl::MenuKeyDown) != 0) CursorDown();
    PlayerMenuItem* row = SelectedRow();
    if (row == nullptr) return;
    if (m_formationDisplay != nullptr) m_formationDisplay->SetHighlightPlayer(row->GetPlayerId());
    // Handled before Execute and followed by a return, so a press that compares does not also
    // reach the row.
    if ((keys & MenuItemControl::MenuKeySpecialFunction2) != 0) {
        Compare(row);
        return;
    }
    if (m_state != kClosing) m_selected->Execute(controllers);
}

void PlayerListPopupMenu::Compare(PlayerMenuItem* row) {
    // The first press marks the player under the cursor, a later one
    // compares the mark with him.
    if (m_markedId == -1 && row->IsAvailable()) {
        m_markedId = row->GetPlayerId();
        if (m_formationDisplay != nullptr) m_formationDisplay->SetHighlightPlayer(m_markedId);
        m_marker.SetMarker(row);
        m_markedItem = row;
    }
    // Right after the first press the mark and the cursor are on the same row, so the popup opens
    // with that player alone. An unavailable row cannot become the mark; with nobody marked the
    // method ends here.
    if (!ComparePlayers()) return;
    PostOpen(m_comparisonPopup, false, true);
    if (m_seasonStatsPopup != nullptr) {
        m_seasonStatsPopup->SetAlwaysDisplay(true);
        // Moving the cursor has switched these figures to the player under it, so they are set
        // back to the marked one for the comparison.
        module_menus::SetSeasonStatsPlayer(m_seasonStatsPopup, int16_t(m_markedId));
        module_menus::CreateSeasonStatsTable(m_seasonStatsPopup, true);
    }
}
