/*
 * Lets a squad be edited from popups: swapping two players, exchanging or stepping shirt numbers,
 * and choosing the formation, the layout of each third and the strategy. The two list popups work
 * in two steps: a first select marks a row and a second acts on the pair through TeamManager,
 * after which the mark is cleared. The choosers write each step to the team at once, so there is
 * nothing to confirm or undo on closing. Changes to places, numbers, formation or thirds are
 * followed by a refresh of the pitch display when one is set.
 */
#include "screens/LineupEditors.h"

#include <cstdio>

#include "ai/teamplay/FormationCatalogue.h"
#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "manage/match/MatchManager.h"
#include "platform/Trace.h"
#include "screens/FormationDisplay.h"

namespace {

// A swap of places plays this sound, and so does an exchange between two players whose shirt
// numbers were already equal.
constexpr int kSfxSwapped = 17;
constexpr int kSfxNumbersChanged = 4;

}  // namespace

// ---- StartingLineupPopupMenu ----

StartingLineupPopupMenu::StartingLineupPopupMenu(TextID title, MenuItemControl* control, Predicate predicate,
                                                 TeamManager* team)
    : MenuBase(&m_Info), PlayerListPopupMenu(title, control, predicate, team) {}

// The base Setup runs first, then its rows are dropped and built again once m_playersToList holds
// this popup's own count. In a match that is the match squad; out of a game, or with no team, it
// is every slot.
void StartingLineupPopupMenu::Setup() {
    PlayerListPopupMenu::Setup();
    m_playersToList = m_IsOutGame || m_team == nullptr ? TeamManager::kMaxSlots : m_team->GetMatchSquadSize();
    DeleteAllItems();
    AddPlayersToMenu();
}

// Paired with Close, which turns the compare legend off again; a change to one needs the same
// change in the other.
void StartingLineupPopupMenu::Open() {
    PlayerListPopupMenu::Open();
    SetCompareLegend(true);
}

void StartingLineupPopupMenu::Close() {
    PlayerListPopupMenu::Close();
    SetCompareLegend(false);
}

// A marked id of -1 means that nothing is marked yet. With players 12 and 15, the first call marks
// 12, the second stores 15 in m_secondId and goes to DoSwap; choosing 12 again instead only
// removes the mark. Rows that are not available are ignored at both steps.
void StartingLineupPopupMenu::Choose(PlayerMenuItem* row) {
    if (row == nullptr || !row->IsAvailable()) return;
    if (m_markedId == -1) {
        MarkPlayer(row);
        return;
    }
    m_secondId = row->GetPlayerId();
    if (m_secondId == m_markedId) {
        ClearMarkedPlayer();
        MenuItem::TriggerSFX(kSfxUnmark);
        return;
    }
    if (!m_IsOutGame && m_team != nullptr) {
        // Picking both players of a ready substitution calls it off.
        const TeamManager::SubstitutionSlot* slot = m_team->FindSubstitution(int16_t(m_secondId), true);
        // Both ids must belong to the same slot. If the second player is in a ready substitution
        // with somebody other than the marked one, this test fails and the choice goes on to an
        // ordinary swap.
        if (slot != nullptr && (slot->playerOff == m_markedId || slot->playerOn == m_markedId)) {
            // CancelSubstitution takes an index while FindSubstitution gave a pointer, so the slot
            // is looked up again by its address.
            for (int i = 0; i < TeamManager::kMaxSubstitutionSlots; ++i)
                if (&m_team->GetSlot(i) == slot) m_team->CancelSubstitution(i);
            ClearMarkedPlayer();
            return;
        }
    }
    DoSwap();
}

// Ids are turned into squad places first, because the team and the markers both work by place. The
// mark is cleared on the way out whether or not the team accepted the swap.
bool StartingLineupPopupMenu::DoSwap() {
    bool swapped = false;
    if (m_team != nullptr && m_markedId >= 0 && m_secondId >= 0) {
        const int a = m_team->FindPlayerByAbsoluteId(int32_t(m_markedId), false);
        const int b = m_team->FindPlayerByAbsoluteId(int32_t(m_secondId), false);
        // A player the squad lacks is never an index.
        if (a >= 0 && b >= 0 && m_team->SwapPlayers(a, b)) {
            swapped = true;
            platform::Tracef(platform::kTraceMenus, "menus: side %d players %d and %d swapped, squad places %d and %d\n",
                             int(m_team->GetSide()), int(m_markedId), int(m_secondId), a, b);
            MenuItem::TriggerSFX(kSfxSwapped);
            if (a != b) {
                if (m_formationDisplay != nullptr) m_formationDisplay->SwapMarkers(a, b);
                MenuItem* selected = m_selected;
                // The position is taken while the old rows still exist, as it is what finds the
                // cursor's place in the rebuilt list.
                const int at = GetItemPositionInMenu(selected);
                // The rows go: nothing may keep pointing at them.
                m_markedItem = nullptr;
                // Cleared before DeleteAllItems so that no step of the rebuild can follow a
                // pointer to a deleted row.
                m_selected = nullptr;
                DeleteAllItems();
                AddPlayersToMenu();
                MenuItem* item = m_firstItem;
                // Walks `at` links from the first row: 0 stays on it, 3 ends on the fourth. If the
                // new list is shorter the walk ends on null and the first row is selected instead.
                for (int i = 0; item != nullptr && i < at; ++i) item = item->m_next;
                m_selected = item != nullptr ? item : m_firstItem;
            }
            if (m_formationDisplay != nullptr) m_formationDisplay->SetupAll();
            RefreshItems();
        }
    }
    ClearMarkedPlayer();
    return swapped;
}

// The base handles the keys first and may change the state or the selection, so the state is
// tested after it and the row passed to Choose is the one selected by then.
void StartingLineupPopupMenu::ProcessMenu(Controller** controllers) {
    PlayerListPopupMenu::ProcessMenu(controllers);
    if (m_state != kOpen || !IsEditable() || controllers == nullptr || m_processDelay != 0) return;
    const uint32_t keys = GetKeys(controllers);
    if ((keys & MenuItemControl::MenuKeySelect) != 0) Choose(SelectedRow());
}

// ---- ShirtNumberEditPopupMenu ----

const MenuInfo ShirtNumberEditPopupMenu::m_Info(203, &menu_records::PlayerListPopupMenu);

ShirtNumberEditPopupMenu::ShirtNumberEditPopupMenu(TextID title, MenuItemControl* control, Predicate predicate,
                                                   TeamManager* team)
    : MenuBase(&m_Info), PlayerListPopupMenu(title, control, predicate, team) {}

// Shirt numbers are edited for every slot of the squad, in a match as well, unlike the line-up
// popup, which then lists only the match squad.
void ShirtNumberEditPopupMenu::Setup() {
    PlayerListPopupMenu::Setup();
    m_playersToList = TeamManager::kMaxSlots;
    DeleteAllItems();
    AddPlayersToMenu();
}

// Swaps the numbers directly in the two players' records, and the result is the sound to play.
// Numbers 7 and 10 become 10 and 7 and give kSfxNumbersChanged; two players both wearing 9 give
// kSfxSwapped. If either player or record can't be found, nothing is changed and kSfxRefused comes
// back.
int ShirtNumberEditPopupMenu::ExchangeNumbers(int64_t a, int64_t b) {
    const int ia = m_team != nullptr ? m_team->FindPlayerByAbsoluteId(int32_t(a), false) : -1;
    const int ib = m_team != nullptr ? m_team->FindPlayerByAbsoluteId(int32_t(b), false) : -1;
    // A player the squad lacks is never used as an index.
    if (ia < 0 || ib < 0) return kSfxRefused;
    StaticPlayerData* pa = m_team->GetPlayer(ia, false);
    StaticPlayerData* pb = m_team->GetPlayer(ib, false);
    if (pa == nullptr || pb == nullptr) return kSfxRefused;
    const bool equal = pa->shirtNumber == pb->shirtNumber;
    std::swap(pa->shirtNumber, pb->shirtNumber);
    RefreshItems();
    if (m_formationDisplay != nullptr) {
        m_formationDisplay->SwapMarkers(ia, ib);
        m_formationDisplay->SetupAll();
    }
    return equal ? kSfxSwapped : kSfxNumbersChanged;
}

PlayerMenuItem* ShirtNumberEditPopupMenu::CreateRow(const StaticPlayerData* player) {
    return new ShirtNumberMenuItem(UnicodeString(), m_control, PlayerAvailable, player, m_team);
}

// Left and right step the number within the base's processing, while select is handled here: the
// first press marks a row, the second exchanges numbers with it. ExchangeNumbers only returns its
// sound, so it is played here after the mark is gone.
void ShirtNumberEditPopupMenu::ProcessMenu(Controller** controllers) {
    // The keys are read before the list's processing hands them to the row.
    const uint32_t keys = m_state == kOpen && m_processDelay == 0 && controllers != nullptr ? GetKeys(controllers) : 0;
    PlayerListPopupMenu::ProcessMenu(controllers);
    // Tested again because the base call may have closed the popup or started a delay, in which
    // case the keys read earlier must not act.
    if (m_state != kOpen || !IsEditable() || controllers == nullptr || m_processDelay != 0) return;
    // A stepped number shows on the pitch's markers at once.
    if ((keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) != 0 && m_formationDisplay != nullptr)
        m_formationDisplay->SetupAll();
    PlayerMenuItem* row = SelectedRow();
    if ((keys & MenuItemControl::MenuKeySelect) == 0 || row == nullptr) return;
    if (m_markedId == -1) {
        MarkPlayer(row);
        return;
    }
    const int sound = ExchangeNumbers(m_markedId, row->GetPlayerId());
    ClearMarkedPlayer();
    MenuItem::TriggerSFX(sound);
}

// ---- choosers ----

FormationSelectionItem::FormationSelectionItem(TextID title, MenuItemControl* control, Predicate predicate,
                                               TeamManager* team, FormationDisplayMarkers* display)
    : MenuBase(&SelectionBase::m_Info), SelectionBase(title, control, predicate), m_team(team), m_display(display) {}

// With no team the three counts stay 0 and the label reads "0 - 0 - 0". A label longer than the
// buffer is cut short by snprintf, never written past its end.
void FormationSelectionItem::Label(char* out, int size) const {
    int32_t lines[3] = {0, 0, 0};
    if (m_team != nullptr) m_team->GetFormation(lines);
    std::snprintf(out, size_t(size), "%d - %d - %d", lines[0], lines[1], lines[2]);
}

void FormationSelectionItem::Update() {
    SelectionBase::Update();
    char label[32];
    Label(label, sizeof label);
    m_valueString.Append(label);
}

namespace {

// A chooser's value in its title's look, centred between its arrows.
void AddCentredValue(SelectionBase& item, MenuGraphicList& list) {
    // The list receives the address of the item's own string, not a copy, so the item has to
    // outlive the list's use of it.
    MenuString& value = item.m_valueString;
    value.Format(item.GetTitleString());
    value.m_alignment = MenuString::kCentre;
    value.SetXY(item.ValueCentre().x, item.ValueCentre().y);
    value.Setup();
    list.Add(&value);
}

}  // namespace

void FormationSelectionItem::DisplayCurrentItem(MenuGraphicList& list) { AddCentredValue(*this, list); }

// StepFormation both changes the team and fills in the new line counts. When it refuses, neither
// the label nor the markers are touched.
bool FormationSelectionItem::Step(bool forward) {
    int32_t lines[3];
    if (m_team == nullptr || !m_team->StepFormation(forward, lines)) return false;
    platform::Tracef(platform::kTraceMenus, "menus: side %d formation %d-%d-%d\n", int(m_team->GetSide()),
                     int(lines[0]), int(lines[1]), int(lines[2]));
    Update();
    if (m_display != nullptr) m_display->Refresh(FormationDisplayMarkers::kMoveFrames);
    return true;
}

ThirdSelectionItem::ThirdSelectionItem(TextID title, MenuItemControl* control, Predicate predicate, TeamManager* team,
                                       int third, FormationDisplayMarkers* display)
    : MenuBase(&SelectionBase::m_Info), SelectionBase(title, control, predicate), m_team(team), m_third(third),
      m_display(display) {}

// Only layouts for the same third with the same number of players are accepted, so stepping here
// can't alter the formation's line counts. A third of four players, for instance, passes over the
// catalogue's layouts of three or five.
bool ThirdSelectionItem::Step(bool forward) {
    if (m_team == nullptr) return false;
    FormationSettings& f = m_team->GetFormationSettings();
    const LineLayout* current = f.GetLineLayout(m_third);
    if (current == nullptr) return false;
    // The next sub-formation of the same third and size.
    const LineLayout* next = current;
    for (int i = 0; i < FormationCatalogue::kMaxLineLayouts; ++i) {
        next = gFormationCatalogue.CycleLineLayout(next, forward);
        // Coming back to the starting layout means the catalogue has no other that fits, and the
        // team is left as it was.
        if (next == nullptr || next == current) return false;
        if (next->third == current->third && next->size == current->size) break;
    }
    if (!f.SetThirdFlags(next, m_third)) return false;
    if (m_display != nullptr) m_display->Refresh(FormationDisplayMarkers::kMoveFrames);
    return true;
}

// Indexed by strategy together with kTexts, so the two tables must keep the same order. Strategy
// 3, for example, has the symbol "ss4" and text 24.
const char* const StrategySelectionItem::kSymbols[6] = {"ss5", "ss3", "ss6", "ss4", "ss1", "ss2"};
const TextID StrategySelectionItem::kTexts[6] = {23, 25, 26, 24, 27, 28};

StrategySelectionItem::StrategySelectionItem(TextID title, MenuItemControl* control, Predicate predicate,
                                             TeamManager* team)
    : MenuBase(&SelectionBase::m_Info), SelectionBase(title, control, predicate), m_team(team) {
    // Starts from the team's present strategy so that the first step moves on from it; without a
    // team the index stays 0.
    if (m_team != nullptr) m_strategy = m_team->GetStrategy();
}

void StrategySelectionItem::StrategyText(int index, MenuString& out) {
    if (index < 0 || index > 5)
        out.Append("Error");
    else
        out.SetText(kTexts[index]);
}

void StrategySelectionItem::Update() {
    SelectionBase::Update();
    StrategyText(m_strategy, m_valueString);
}

void StrategySelectionItem::DisplayCurrentItem(MenuGraphicList& list) { AddCentredValue(*this, list); }

bool StrategySelectionItem::Next() {
    // Wraps from 5 to 0, as Previous wraps from 0 to 5. The limit tests also bring an index
    // outside 0 to 5 back into range.
    m_strategy = m_strategy >= 5 ? 0 : m_strategy + 1;
    if (m_team != nullptr) m_team->SetStrategy(m_strategy);
    Update();
    return true;
}

bool StrategySelectionItem::Previous() {
    m_strategy = m_strategy <= 0 ? 5 : m_strategy - 1;
    if (m_team != nullptr) m_team->SetStrategy(m_strategy);
    Update();
    return true;
}

// ---- TeamFormationPopupMenu ----

void (*TeamFormationPopupMenu::ms_refreshTeamFormation)(int32_t side) = nullptr;

TeamFormationPopupMenu::TeamFormationPopupMenu(TextID title, MenuItemControl* control, Predicate predicate,
                                               TeamManager* team)
    : MenuBase(&PopupMenu::m_Info), PopupMenu(title, control, predicate, "DefaultPopupMenu"), m_team(team) {}

void TeamFormationPopupMenu::Setup() {
    PopupMenu::Setup();
    DeleteAllItems();
    // The display pointer is copied into the items here, so SetFormationDisplay must be called
    // before Setup for the markers to follow the choices.
    AddItem(new FormationSelectionItem(TextID{22}, m_control, m_predicate, m_team, m_display));
    // The thirds are listed from 2 down to 0, and only the first of these rows has a title.
    AddItem(new ThirdSelectionItem(TextID{581}, m_control, m_predicate, m_team, 2, m_display));
    AddItem(new ThirdSelectionItem(TextID{kNoTitle}, m_control, m_predicate, m_team, 1, m_display));
    AddItem(new ThirdSelectionItem(TextID{kNoTitle}, m_control, m_predicate, m_team, 0, m_display));
    AddItem(new StrategySelectionItem(TextID{1488}, m_control, m_predicate, m_team));
    for (MenuItem* item = m_firstItem; item != nullptr; item = item->m_next) item->Update();
    SelectFirstAvailable();
}

// Goes straight to Menu's processing, passing over PopupMenu's.
void TeamFormationPopupMenu::ProcessMenu(Controller** controllers) { Menu::ProcessMenu(controllers); }

// The refresh hook runs only in a match, and once for the whole visit rather than at each step.
// Out of a game, without a team or with no hook set, closing does nothing more.
void TeamFormationPopupMenu::PostClose(Menu* menu, bool useDelay, bool withSound) {
    PopupMenu::PostClose(menu, useDelay, withSound);
    if (!m_IsOutGame && m_team != nullptr && ms_refreshTeamFormation != nullptr)
        ms_refreshTeamFormation(m_team->GetSide());
}
