/*
 * Shows two players' values side by side in a popup whose rows are built anew for each page. The
 * popup holds the two player pointers and the page; CreateItems picks an ability for each row, and
 * AddRow makes the row, gives it its look and calls Update, which finds the players through the
 * row's parent. SetPlayers changes the names but not the rows, so it must come before Setup or be
 * followed by CreateItems. The extended popup changes only the page size and the way a row gets
 * its ability, and shares the keys, names and drawing.
 */
#include "screens/PlayerComparison.h"

#include <cstdio>

#include "core/Xml.h"
#include "data/StaticTeamData.h"
#include "manage/match/MatchManager.h"
#include "manage/match/PlayerMatchStats.h"
#include "manage/season/SeasonStatistics.h"
#include "screens/PlayerList.h"

namespace {

// The abilities' names follow one another in the text table.
constexpr TextID kFirstAbilityName = 2850;
constexpr TextID kNoAbilityName = 363;
constexpr TextID kYesNoName = 476;
constexpr TextID kNo = 640;
constexpr TextID kYes = 641;
constexpr TextID kStatsTitle = 1575;

// Clearing the id drops any text-table entry the string showed before, so that the number stands
// as plain text.
void SetNumber(MenuString& s, int value) {
    s.m_text.BuildFromNumber(value);
    s.m_textId = 0;
}

void SetSpace(MenuString& s) {
    s.m_text.BuildFromAsciiString(" ");
    s.m_textId = 0;
}

}  // namespace

// Ability 3 gives 2853. The range check also catches the special row values 26 and 1000, which
// would otherwise land on unrelated texts.
TextID GetSkillNameTextID(int ability) {
    return ability >= 0 && ability < kNumAbilities ? TextID(kFirstAbilityName + ability) : kNoAbilityName;
}

// ---- PlayerComparisonMenuItem ----

PlayerComparisonMenuItem::PlayerComparisonMenuItem(MenuItemControl* control, Predicate predicate, int /*unused*/)
    : MenuBase(&m_Info), MenuItem(UnicodeString(), control, predicate) {}

// The format's x is kept apart as an offset from the row's left edge, because Display overwrites
// the string's own position.
void PlayerComparisonMenuItem::SetStatNameFormat(const MenuString& f) {
    m_statName.Format(f);
    m_statNameX = f.m_position.x;
}

void PlayerComparisonMenuItem::SetRatingOneFormat(const MenuString& f) {
    m_ratingOne.Format(f);
    m_ratingOneX = f.m_position.x;
}

void PlayerComparisonMenuItem::SetRatingTwoFormat(const MenuString& f) {
    m_ratingTwo.Format(f);
    m_ratingTwoX = f.m_position.x;
}

// A row has nothing to change, so left and right just sound the refusal; turning the page is the
// popup's work in ProcessMenu. The mask keeps the index within 0 to 7, so the array must have
// eight entries.
void PlayerComparisonMenuItem::Execute(Controller** controllers) {
    if (m_control == nullptr || controllers == nullptr) return;
    const int pad = m_parent != nullptr ? m_parent->m_controllerId : 0;
    const uint32_t keys = m_control->ProcessKeys(controllers[pad & 7]);
    if ((keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) != 0) TriggerSFX(kSfxRefused);
}

// Positions are worked out from the row's m_x and m_y on each call, so the strings follow when the
// menu moves the row. The format's y is not used.
void PlayerComparisonMenuItem::Display(MenuGraphicList& list) {
    m_statName.SetPosition(m_x + m_statNameX, m_y);
    m_ratingOne.SetPosition(m_x + m_ratingOneX, m_y);
    m_ratingTwo.SetPosition(m_x + m_ratingTwoX, m_y);
    list.Add(&m_statName);
    list.Add(&m_ratingOne);
    list.Add(&m_ratingTwo);
}

// m_abilityMode starts at 1, so a row shows abilities unless its maker sets 0 and a season stat
// before calling Update.
void PlayerComparisonMenuItem::Update() {
    if (m_abilityMode != 0)
        UpdateAbility();
    else
        UpdateSeason();
}

void PlayerComparisonMenuItem::Blank() {
    for (MenuString* s : {&m_statName, &m_ratingOne, &m_ratingTwo}) {
        SetSpace(*s);
        s->Setup();
    }
}

void PlayerComparisonMenuItem::UpdateAbility() {
    if (m_abilityStat == kBlankAbility) {
        Blank();
        return;
    }
    // The flag is not cleared again, so a row that has become the yes/no row stays one. The popups
    // make new rows instead of giving old ones another stat.
    if (m_abilityStat == kYesNoRow) m_yesNoRow = 1;
    // The kind is checked before the cast because a row can sit in another menu; without the popup
    // both players are null and the ratings show a space.
    const auto* popup = IsKindOf(m_parent, menu_records::PlayerComparisonPopupMenu)
                            ? static_cast<const PlayerComparisonPopupMenu*>(m_parent)
                            : nullptr;
    const StaticPlayerData* one = popup != nullptr ? popup->m_playerOne : nullptr;
    const StaticPlayerData* two = popup != nullptr ? popup->m_playerTwo : nullptr;
    m_statName.SetText(m_yesNoRow != 0 ? kYesNoName : GetSkillNameTextID(m_abilityStat));
    m_statName.Setup();
    // The value a rating shows and is coloured by (the yes/no row counts 0).
    auto rate = [this](MenuString& s, const StaticPlayerData* player) {
        int value = 0;
        if (player == nullptr) {
            SetSpace(s);
        } else if (m_yesNoRow != 0) {
            s.SetText(player->playerFlag != 0 ? kYes : kNo);
        } else {
            // An index outside the table shows 0 and does not read past the abilities.
            value = m_abilityStat >= 0 && m_abilityStat < kNumAbilities ? player->ability.abilities[m_abilityStat] : 0;
            SetNumber(s, value);
        }
        // 84 is light and 85 is high. A missing player and the yes/no row keep value 0 and so stay
        // light.
        s.m_colour = value < kHighValue ? kLight : kHigh;
        s.Setup();
    };
    rate(m_ratingOne, one);
    rate(m_ratingTwo, two);
}

void PlayerComparisonMenuItem::UpdateSeason() {
    if (m_seasonStat == kBlankSeasonStat) {
        Blank();
        return;
    }
    const auto* popup = IsKindOf(m_parent, menu_records::PlayerComparisonPopupMenu)
                            ? static_cast<const PlayerComparisonPopupMenu*>(m_parent)
                            : nullptr;
    // The team is reached from the row through the comparison popup to the list popup that opened
    // it. If a link is missing, teamId stays 0 and the stats are asked for with that.
    const Menu* owner = popup != nullptr ? popup->GetParent() : nullptr;
    const auto* list = IsKindOf(owner, menu_records::PlayerListPopupMenu)
                           ? static_cast<const PlayerListPopupMenu*>(owner)
                           : nullptr;
    const StaticTeamData* team =
        list != nullptr && list->m_team != nullptr ? list->m_team->GetTeamData() : nullptr;
    const uint16_t teamId = team != nullptr ? uint16_t(team->teamId) : 0;
    const StaticPlayerData* one = popup != nullptr ? popup->m_playerOne : nullptr;
    const StaticPlayerData* two = popup != nullptr ? popup->m_playerTwo : nullptr;
    auto value = [&](const StaticPlayerData* p) {
        return p != nullptr ? int(gSeasonStatistics.GetPlayerMatchStats(p->playerId, teamId).GetStat(m_seasonStat)) : 0;
    };
    const int a = value(one), b = value(two);
    m_statName.SetText(TextID(PlayerMatchStats::GetStatNameTextId(m_seasonStat)));
    m_statName.Setup();
    SetNumber(m_ratingOne, a);
    // Without a second player the rating is left empty, although b counts as 0, so a real 0 and no
    // player look different.
    if (two != nullptr) {
        SetNumber(m_ratingTwo, b);
    } else {
        m_ratingTwo.m_text = UnicodeString();
        m_ratingTwo.m_textId = 0;
    }
    m_ratingOne.m_colour = m_ratingTwo.m_colour = kLight;
    // The lower value takes the standard colour: 3 against 7 marks the first player, and equal
    // values leave both light.
    if (a < b) m_ratingOne.m_colour = MenuGraphic::m_StandardColours[5];
    if (b < a) m_ratingTwo.m_colour = MenuGraphic::m_StandardColours[5];
    m_ratingOne.Setup();
    m_ratingTwo.Setup();
}

// ---- PlayerComparisonPopupMenu ----

const int32_t PlayerComparisonPopupMenu::kPageTable[kPages][kRows] = {
    {0, 1, 2, 3, 4, 5},
    {6, 7, 8, 9, 10, 11},
    {12, 13, 14, 15, 16, 17},
    {18, 20, 21, 19, PlayerComparisonMenuItem::kYesNoRow, PlayerComparisonMenuItem::kBlankAbility},
    {22, 23, 24, 25, PlayerComparisonMenuItem::kBlankAbility, PlayerComparisonMenuItem::kBlankAbility},
};

// Init is named with its class because a virtual call from a constructor would not reach a derived
// class anyway; AbilityComparisonPopupMenu therefore runs its own Init after this.
PlayerComparisonPopupMenu::PlayerComparisonPopupMenu(TextID title, MenuItemControl* control, Predicate predicate,
                                                     const char* document)
    : MenuBase(&m_Info), PopupMenu(title, control, predicate, document) {
    PlayerComparisonPopupMenu::Init();
}

void PlayerComparisonPopupMenu::Init() {
    m_rowsPerPage = kRows;
    m_windowSize = uint16_t(m_rowsPerPage);
    m_page = 1;
    m_pageCount = kPages;
    m_playerOne = m_playerTwo = nullptr;
    SetInTransition("fade_in_transition");
    SetOutTransition("fade_out_transition");
}

// Pages count from 1 and rows from 0: page 2, row 3 gives ability 9, and page 4, row 4 the yes/no
// row. Anything outside the table is a blank row.
int32_t PlayerComparisonPopupMenu::PageAbility(int row) const {
    if (row < 0 || row >= kRows || m_page < 1 || m_page > kPages) return PlayerComparisonMenuItem::kBlankAbility;
    return kPageTable[m_page - 1][row];
}

// Update comes last, since it needs the ability, the formats and the parent menu. The new row is
// left to the menu's item list, which CreateItems and Exit empty.
void PlayerComparisonPopupMenu::AddRow(int32_t ability) {
    auto* row = new PlayerComparisonMenuItem(m_control, m_predicate, 0);
    AddItem(row);
    row->m_abilityStat = ability;
    row->SetStatNameFormat(m_statNameFormat);
    row->SetRatingOneFormat(m_ratingOneFormat);
    row->SetRatingTwoFormat(m_ratingTwoFormat);
    row->Update();
}

void PlayerComparisonPopupMenu::CreateItems() {
    // Cleared before the rows go, so that m_selected does not point at a deleted one.
    m_selected = nullptr;
    DeleteAllItems();
    for (int row = 0; row < kRows; ++row) AddRow(PageAbility(row));
}

// Used when the page changes, as it also renews the "2 / 5" text. CreateItems is virtual, so the
// extended popup gets its thirteen rows here.
void PlayerComparisonPopupMenu::UpdateItems() {
    m_selected = nullptr;
    DeleteAllItems();
    CreateItems();
    char text[32];
    std::snprintf(text, sizeof text, "%d / %d", int(m_page), int(m_pageCount));
    m_pageNumber.m_text.BuildFromAsciiString(text);
    m_pageNumber.m_textId = 0;
    m_pageNumber.Setup();
}

UnicodeString PlayerComparisonPopupMenu::ShortName(const StaticPlayerData& player) {
    UnicodeString name;
    const uint16_t first = player.firstName[0];
    const uint16_t last = player.surname[0];
    if (first != 0) name.AppendChars(&first, 1);
    if (first != 0 && last != 0) name.Append(".");
    if (last != 0) name.AppendChars(&last, 1);
    return name;
}

// Keeps the pointers themselves, so the player data must outlive its use by the popup. A missing
// first player has an empty name, a missing second one a dash.
void PlayerComparisonPopupMenu::SetPlayers(const StaticPlayerData* one, const StaticPlayerData* two) {
    m_playerOne = one;
    m_nameOne.m_text = one != nullptr ? ShortName(*one) : UnicodeString();
    m_nameOne.m_textId = 0;
    m_playerTwo = two;
    if (two != nullptr) {
        m_nameTwo.m_text = ShortName(*two);
    } else {
        m_nameTwo.m_text.BuildFromAsciiString("-");
    }
    m_nameTwo.m_textId = 0;
    m_nameOne.Setup();
    m_nameTwo.Setup();
}

// Goes back to page 1 but leaves the players alone, so those given before Setup are the ones the
// first rows show.
void PlayerComparisonPopupMenu::Setup() {
    Menu::Setup();
    m_page = 1;
    m_statsTitle.SetText(kStatsTitle);
    m_cursorName = "textcursor";
    m_cursor.Set(m_cursorName);
    UpdateItems();
}

void PlayerComparisonPopupMenu::Exit() {
    Menu::Exit();
    m_selected = nullptr;
    DeleteAllItems();
}

void PlayerComparisonPopupMenu::ReadDefaultValues(XmlNode* node) {
    PopupMenu::ReadDefaultValues(node);
    if (node == nullptr) return;
    struct Key {
        MenuString* string;
        const char* name;
    };
    const Key keys[] = {{&m_statNameFormat, "STATNAME"}, {&m_ratingOneFormat, "RATINGONE"},
                        {&m_ratingTwoFormat, "RATINGTWO"}, {&m_teamName, "TEAMNAME"},
                        {&m_statsTitle, "STATS"},          {&m_nameOne, "NAMEONE"},
                        {&m_nameTwo, "NAMETWO"},           {&m_pageNumber, "PAGENO"}};
    // An element the look lacks leaves its string as it was. A string with neither text nor id
    // takes whatever Read brings. The three row formats are templates that AddRow copies from, so
    // rows already built keep their old look.
    for (const Key& k : keys) {
        if (node->SelectSingleNode(k.name) == nullptr) continue;
        // The look places a string; its text stays what the popup gave it.
        const UnicodeString text = k.string->m_text;
        const TextID id = k.string->m_textId;
        k.string->Read(node, k.name);
        if (text.Length() != 0 || id != 0) {
            k.string->m_text = text;
            k.string->m_textId = id;
        }
    }
}

// The row formats are left out because they are only templates; the rows bring their own strings.
void PlayerComparisonPopupMenu::DisplayMenu() {
    PopupMenu::DisplayMenu();
    for (MenuString* s : {&m_pageNumber, &m_nameOne, &m_nameTwo, &m_teamName, &m_statsTitle}) m_graphicList.Add(s);
}

void PlayerComparisonPopupMenu::ProcessMenu(Controller** controllers) {
    if (!ReadyToProcess(controllers)) return;
    const uint32_t keys = GetKeys(controllers);
    auto* list = IsKindOf(m_parent, menu_records::PlayerListPopupMenu) ? static_cast<PlayerListPopupMenu*>(m_parent)
                                                                        : nullptr;
    // Back also takes the mark off the list's player, whereas Select further down closes and
    // leaves it. The return keeps other keys of the same frame from working on a closing popup.
    if ((keys & (MenuItemControl::MenuKeyBack | MenuItemControl::MenuKeySpecialFunction2)) != 0) {
        if (list != nullptr) list->ClearMarkedPlayer();
        m_state = kClosing;
        PostClose(this, false, true);
        return;
    }
    // The second player follows the list's cursor while the popup is up.
    if ((keys & (MenuItemControl::MenuKeyUp | MenuItemControl::MenuKeyDown)) != 0 && list != nullptr) {
        if ((keys & MenuItemControl::MenuKeyUp) != 0)
            list->CursorUp();
        else
            list->CursorDown();
        // ComparePlayers runs after the cursor has moved and before the rows are rebuilt, because
        // rows read the players as they are made. The page stays the same, so CreateItems is
        // enough.
        list->ComparePlayers();
        CreateItems();
    }
    // Paging does not wrap: the ends sound the refusal, which keeps m_page within 1 to
    // m_pageCount, as the row-to-ability sums expect.
    if ((keys & MenuItemControl::MenuKeyLeft) != 0) {
        if (m_page <= 1) {
            MenuItem::TriggerSFX(MenuItem::kSfxRefused);
        } else {
            --m_page;
            UpdateItems();
            MenuItem::TriggerSFX(2);
        }
    }
    if ((keys & MenuItemControl::MenuKeyRight) != 0) {
        if (m_page < m_pageCount) {
            ++m_page;
            UpdateItems();
            MenuItem::TriggerSFX(2);
        } else {
            MenuItem::TriggerSFX(MenuItem::kSfxRefused);
        }
    }
    if ((keys & MenuItemControl::MenuKeySelect) != 0) {
        m_state = kClosing;
        PostClose(this, false, true);
    }
}

// ---- AbilityComparisonPopupMenu ----

const MenuInfo AbilityComparisonPopupMenu::m_Info(246, &menu_records::PlayerComparisonPopupMenu);

// The base is built with its own document name, which is then replaced by the extended one.
// MenuBase is a virtual base, so the m_Info given here is the one that counts, and its parent kind
// lets the rows accept this popup.
AbilityComparisonPopupMenu::AbilityComparisonPopupMenu(TextID title, MenuItemControl* control, Predicate predicate,
                                                       const char* document)
    : MenuBase(&m_Info), PlayerComparisonPopupMenu(title, control, predicate, PlayerComparisonPopupMenu::kDocument) {
    m_documentName = document;
    AbilityComparisonPopupMenu::Init();
}

// The base's Init must run first, since it sets 6 rows and 5 pages. kRows and kPages here are this
// class's 13 and 2, which hide the base's constants but do not change them inside base methods.
void AbilityComparisonPopupMenu::Init() {
    PlayerComparisonPopupMenu::Init();
    m_rowsPerPage = kRows;
    m_windowSize = kRows;
    m_pageCount = kPages;
}

void AbilityComparisonPopupMenu::CreateItems() {
    m_selected = nullptr;
    DeleteAllItems();
    // Abilities run straight on without the page table: page 2 starts at 13 and its last row is 13
    // + 12 = 25, so two pages hold 0 to 25 with no blank or yes/no row.
    for (int row = 0; row < kRows; ++row) AddRow((m_page - 1) * kRows + row);
}
