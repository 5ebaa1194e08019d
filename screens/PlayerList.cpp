#include "screens/PlayerList.h"

#include "core/Xml.h"
#include "data/StaticTeamData.h"
#include "manage/match/MatchManager.h"
#include "screens/FormationDisplay.h"

const TextID PlayerMenuItem::kPositionNames[6] = {575, 576, 577, 579, 578, 580};

PlayerMenuItem::PlayerMenuItem(const UnicodeString& title, MenuItemControl* control, Predicate predicate,
                               const StaticPlayerData* player, TeamManager* team, bool showShirtNumber)
    : MenuBase(&m_Info), MenuItem(title, control, predicate), m_team(team), m_player(player),
      m_showShirtNumber(showShirtNumber ? 1 : 0) {}

int64_t PlayerMenuItem::GetPlayerId() const { return m_player != nullptr ? int64_t(m_player->playerId) : -1; }

bool PlayerMenuItem::PositionColour(int position, RGBA32& colour) {
    switch (position) {
        case 0: colour = {204, 102, 0, 128}; return true;
        case 1: case 2: colour = {102, 153, 0, 128}; return true;
        case 3: case 4: colour = {44, 87, 131, 128}; return true;
        case 5: colour = {0, 39, 79, 128}; return true;
        default: return false;
    }
}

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

void PlayerMenuItem::Update() {
    if (m_player == nullptr) return;
    uint16_t name[StaticPlayerData::kNameChars * 2 + 2] = {};
    m_player->GetFullName(name, sizeof name / sizeof name[0]);
    m_valueString.m_text.BuildFromZelString(name);
    m_shirtNumber.m_text.BuildFromNumber(m_player->shirtNumber);
    const int position = m_player->ability.position;
    if (position < 6) m_positionString.SetText(kPositionNames[position]);
    PositionColour(position, m_positionColour);
    for (MenuString* s : {&m_shirtNumber, &m_positionString, &m_valueString}) s->m_colour = {230, 230, 230, 128};
}

void PlayerMenuItem::Display(MenuGraphicList& list) {
    m_valueString.SetPosition(m_x + m_nameX, m_y);
    m_shirtNumber.SetPosition(m_x + m_shirtX, m_y);
    m_positionString.SetPosition(m_x + m_typeX, m_y);
    list.Add(&m_valueString);
    list.Add(&m_positionString);
    if (m_showShirtNumber != 0) list.Add(&m_shirtNumber);
}

void PlayerMenuItem::Execute(Controller** controllers) {
    if (m_control == nullptr || controllers == nullptr) return;
    const int pad = m_parent != nullptr ? m_parent->m_controllerId : 0;
    const uint32_t keys = m_control->ProcessKeys(controllers[pad & 7]);
    if ((keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) != 0) TriggerSFX(kSfxRefused);
}

// ---- ShirtNumberMenuItem ----

const MenuInfo ShirtNumberMenuItem::m_Info(204, &menu_records::PlayerMenuItem);

ShirtNumberMenuItem::ShirtNumberMenuItem(const UnicodeString& title, MenuItemControl* control, Predicate predicate,
                                         const StaticPlayerData* player, TeamManager* team)
    : MenuBase(&m_Info), PlayerMenuItem(title, control, predicate, player, team, true) {
    m_leftArrow = CreateIcon("left_arrow", 1.0f, nullptr);
    m_rightArrow = CreateIcon("right_arrow", 1.0f, nullptr);
    // Measured for the label column like any row.
    m_stateFlags = uint16_t(m_stateFlags & ~kNotMeasured);
}

ShirtNumberMenuItem::~ShirtNumberMenuItem() {
    for (MenuGraphicInstance* arrow : {m_leftArrow, m_rightArrow}) {
        Menu::mStaticAnimManager.Remove(arrow, nullptr);
        delete arrow;
    }
}

void ShirtNumberMenuItem::Update() {
    PlayerMenuItem::Update();
    if (m_player == nullptr) return;
    m_number.Format(m_valueString);
    m_number.m_text.BuildFromNumber(m_player->shirtNumber);
    m_number.m_alignment = MenuString::kCentre;
    m_number.m_colour = {230, 230, 230, 128};
}

void ShirtNumberMenuItem::Display(MenuGraphicList& list) {
    PlayerMenuItem::Display(list);
    SetAvailableColour(IsAvailable());
    const auto* editor = IsKindOf(m_parent, menu_records::PlayerListPopupMenu)
                             ? static_cast<const PlayerListPopupMenu*>(m_parent)
                             : nullptr;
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
    m_number.SetPosition((x0 + arrowWidth + x0 + kArrowGap) / 2.0f, m_y);
    m_number.SetAlpha(alpha);
    list.Add(&m_number);
}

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
        n = up ? (n + 1 > 99 ? 1 : n + 1) : (n - 1 < 1 ? 99 : n - 1);
        if (n == start || m_team->IsShirtNumberFree(n, entry->playerId)) break;
    }
    if (n == start || !m_team->IsShirtNumberFree(n, entry->playerId)) {
        TriggerSFX(kSfxRefused);
        return false;
    }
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
}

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

PlayerMenuItem* PlayerListPopupMenu::CreateRow(const StaticPlayerData* player) {
    return new PlayerMenuItem(UnicodeString(), m_control, PlayerAvailable, player, m_team, true);
}

void PlayerListPopupMenu::AddPlayersToMenu() {
    if (m_team == nullptr) return;
    for (int i = 0; i < m_playersToList && i < TeamManager::kMaxSlots; ++i) {
        const StaticPlayerData* player = m_team->GetPlayer(i, false);
        if (player == nullptr || player->playerId == -1) continue;
        PlayerMenuItem* row = CreateRow(player);
        AddItem(row);
        row->SetPlayerNameFormat(m_nameFormat);
        row->SetShirtNumberFormat(m_shirtFormat);
        row->SetPlayerTypeFormat(m_typeFormat);
        row->Update();
    }
}

void PlayerListPopupMenu::RefreshItems() {
    int i = 0;
    for (MenuItem* item = m_firstItem; item != nullptr; item = item->m_next, ++i) {
        auto* row = static_cast<PlayerMenuItem*>(item);
        if (!m_IsOutGame && m_team != nullptr) row->SetPlayer(m_team->GetPlayer(i, false));
        row->SetPlayerNameFormat(m_nameFormat);
        row->SetShirtNumberFormat(m_shirtFormat);
        row->SetPlayerTypeFormat(m_typeFormat);
        row->Update();
    }
}

PlayerMenuItem* PlayerListPopupMenu::SelectedRow() { return static_cast<PlayerMenuItem*>(m_selected); }

void PlayerListPopupMenu::ClearMarkedPlayer() {
    m_markedId = m_secondId = -1;
    if (m_markedItem != nullptr) m_markedItem->Update();
    m_markedItem = nullptr;
    if (m_selected != nullptr) m_selected->Update();
    if (m_formationDisplay != nullptr) m_formationDisplay->SetCaptainIndex(-1);
}

void PlayerListPopupMenu::MarkPlayer(PlayerMenuItem* row) {
    m_markedId = row->GetPlayerId();
    m_markedItem = row;
    if (m_formationDisplay != nullptr) m_formationDisplay->SetCaptainPlayer(m_markedId);
    MenuItem::TriggerSFX(kSfxMark);
}

void PlayerListPopupMenu::Setup() {
    PopupMenu::Setup();
    m_itemFormat.m_maxWidth = m_nameFormat.m_maxWidth;
}

void PlayerListPopupMenu::Exit() {
    ClearMarkedPlayer();
    PopupMenu::Exit();
    DeleteAllItems();
}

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
    if (m_formationDisplay != nullptr)
        if (PlayerMenuItem* row = SelectedRow()) m_formationDisplay->SetHighlightPlayer(row->GetPlayerId());
    if (m_selected != nullptr && m_state != kClosing) m_selected->Execute(controllers);
}
