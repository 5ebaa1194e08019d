/*
 * Lets the user pick a team and a player, change his abilities and names, exchange him with a
 * player of another squad, or search the whole database. The screens pass their choices on through
 * two statics, EditMenu::ms_team and KzSelectPlayerMenu::ms_selectedId, which the editing and
 * exchange screens read as they open. Changes are written to gStatsDatabase through its Customise
 * calls, after which the ratings of the teams concerned are worked out again. Each screen makes
 * its items in Setup and deletes them in Exit, before the variables and names those items point
 * to. The search offers nationalities once InitialiseNationalityData has run.
 */
#include "app/modules/ogmenus/EditMenu.h"
#include "app/modules/ogmenus/SquadPopups.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/modules/ogmenus/MenuKits.h"
#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "menu/MenuItem.h"
#include "menu/SelectionItem.h"
#include "menu/Slider.h"
#include "menu/TextEntry.h"
#include "menu/TextItem.h"
#include "menu/graphics/MenuPlayer.h"
#include "menu/text/TextTable.h"

namespace {

// The names and ids the screens show, in the database's own order.
UnicodeString FromName(const NameText& name) {
    UnicodeString text;
    text.BuildFromZelString(name.c_str());
    return text;
}

// The space is added after a first name that is not empty, so a player without one shows as his
// surname alone.
UnicodeString PlayerName(int16_t player) {
    UnicodeString text = FromName(gStatsDatabase.GetPlayerFirstName(player));
    if (text.Length() != 0) text.Append(" ");
    text.Append(FromName(gStatsDatabase.GetPlayerSurname(player)));
    return text;
}

// The text with its "%d" or "%s" filled in.
UnicodeString Filled(TextID id, const char* token, const UnicodeString& value) {
    // The token is replaced in a copy, so the table's text still has it the next time.
    UnicodeString text = GetText(id);
    text.Replace(token, value);
    return text;
}

// 16-bit names copied into a screen's fixed field, always terminated.
void CopyName(uint16_t* out, int room, const NameText& name) {
    // `out` needs room + 1 places, because the terminator lands on out[room] when the name fills
    // the room. With a room of 3, "Smith" becomes "Smi" and the zero goes to index 3.
    int i = 0;
    for (; i < room && name.chars[i] != 0; ++i) out[i] = name.chars[i];
    out[i] = 0;
}

// The characters a customised name keeps: its entry's bytes, two a
// character, less the terminator; never more than the field.
int NameRoom(uint16_t type, int field) {
    // An entry of 32 bytes holds 16 characters, 15 of them for the name; a field of 12 would cut
    // that to 12. An entry too short for even one character still gives 1.
    const int room = int(gStatsDatabase.Overlay().DataLength(type) / 2) - 1;
    return room < 1 ? 1 : room > field ? field : room;
}

// The loop stops at the end of the shorter name, and the last comparison then holds only if both
// end there. "Ann" against "Anna" compares a zero with "a" and fails.
bool SameName(const uint16_t* a, const NameText& b) {
    int i = 0;
    for (; a[i] != 0 && b.chars[i] != 0; ++i)
        if (a[i] != b.chars[i]) return false;
    return a[i] == b.chars[i];
}

// Gives -1 when the player is not in the squad, which Exchange takes as a refusal.
int SlotOf(const TeamStats& team, int16_t player) {
    for (int slot = 0; slot < kNumSquadSlots; ++slot)
        if (team.squad[slot] == player) return slot;
    return -1;
}

}  // namespace

// ---- EditMenu ----

const MenuInfo EditMenu::m_Info(181, &menu_records::Menu);
// The team's index in the database. It outlives the screen, so the last choice is there at the
// next opening, and Setup puts it back to 0 if it no longer fits the number of teams.
int32_t EditMenu::ms_team = 0;

EditMenu::EditMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {}

// The team line's variable is bound to ms_team itself, so this reads the choice from there.
// Setting the player to -1 also makes the predicates of the edit and replace lines false until
// somebody is chosen again.
void EditMenu::TeamChanged(SelectionItem* item) {
    // A player of another team is not this team's to edit.
    KzSelectPlayerMenu::SetSelectedId(-1);
    LogPrintf(kLogInfo, "Edit: team %d\n", ms_team);
    if (auto* menu = static_cast<EditMenu*>(item->m_parent)) menu->RefreshPlayerLine();
}

void EditMenu::Setup() {
    Menu::Setup();
    DeleteAllItems();
    const int teams = gStatsDatabase.NumTeams();
    if (ms_team < 0 || ms_team >= teams) ms_team = 0;
    // The team line is given a bare pointer to this vector's data. The names are therefore
    // complete before the line is made, and the vector must not change while the line exists.
    m_teamNames.clear();
    m_teamNames.reserve(size_t(teams));
    for (int16_t team = 0; team < teams; ++team) m_teamNames.push_back(FromName(gStatsDatabase.GetTeamTeamName(team)));
    // Without teams the variable's range would run from 0 to -1, so the line is left out.
    if (teams > 0) {
        m_teamVariable = std::make_unique<CyclicMenuVariable>(MenuVariable::kS32, &ms_team, 0, teams - 1);
        AddItem(new SelectionItem(TextID{edit_texts::kTeam}, m_control, TrueFunc, m_teamVariable.get(),
                                  m_teamNames.data(), TeamChanged, 1));
    }
    // The item list owns this line; the pointer is kept so that RefreshPlayerLine can change its
    // title.
    m_playerLine = new KzSelectPlayerMenu(TextID{edit_texts::kPlayer}, m_control, TrueFunc);
    AddItem(m_playerLine);
    // The predicate reads the selected id when it is called, so this line and the next follow the
    // player choice without being made again.
    AddItem(new KzEditPlayerStatsMenu(TextID{edit_texts::kEditPlayer}, m_control,
                                      [](MenuItem*) { return KzSelectPlayerMenu::GetSelectedId() >= 0; }));
    AddItem(new ReplacePlayerMenu(TextID{edit_texts::kReplacePlayer}, m_control,
                                  [](MenuItem*) { return KzSelectPlayerMenu::GetSelectedId() >= 0; }));
    AddItem(new PlayerSearchMenu(TextID{edit_texts::kPlayerSearch}, m_control, TrueFunc));
    RefreshPlayerLine();
    SetSelected(FirstItem());
}

// The title starts from the plain text each time, so names do not pile up behind it. Before Setup
// and after Exit there is no line and nothing is done.
void EditMenu::RefreshPlayerLine() {
    if (m_playerLine == nullptr) return;
    const int16_t player = KzSelectPlayerMenu::GetSelectedId();
    UnicodeString title = GetText(edit_texts::kPlayer);
    if (player >= 0) {
        title.Append(": ");
        title.Append(PlayerName(player));
    }
    m_playerLine->ResetTitle(title);
    Format();
}

void EditMenu::ReOpen() {
    Menu::ReOpen();
    // Back from choosing a player, or from an exchange that moved him.
    RefreshPlayerLine();
}

void EditMenu::Exit() {
    Menu::Exit();
    // The items go before the variable and the names, since the team line points to both.
    DeleteAllItems();
    m_playerLine = nullptr;
    m_teamVariable.reset();
    m_teamNames.clear();
}

// ---- KzSelectPlayerMenu ----

const MenuInfo KzSelectPlayerMenu::m_Info(182, &menu_records::Menu);
// The database id of the chosen player, or -1 for none. EditMenu resets it on a change of team,
// and an exchange sets it to the player who came in.
int16_t KzSelectPlayerMenu::ms_selectedId = -1;

KzSelectPlayerMenu::KzSelectPlayerMenu(TextID title, MenuItemControl* control, Predicate predicate,
                                       const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {
    m_windowSize = 12;
}

int16_t KzSelectPlayerMenu::GetSelectedId() { return ms_selectedId; }

void KzSelectPlayerMenu::Setup() {
    Menu::Setup();
    DeleteAllItems();
    // The list is made from a copy of the team chosen in EditMenu.
    const TeamStats team = gStatsDatabase.GetTeamStats(int16_t(EditMenu::ms_team));
    MenuItem* chosen = nullptr;
    for (int slot = 0; slot < kNumSquadSlots; ++slot) {
        const int16_t player = team.squad[slot];
        // A negative number marks an empty slot.
        if (player < 0) continue;
        auto* row = new FunctionItem(PlayerName(player), m_control, TrueFunc,
                                     [](FunctionItem* item) {
                                         // Each row carries its player's id as its argument.
                                         // Storing it and closing this screen is enough, because
                                         // EditMenu shows the new name when it reopens.
                                         ms_selectedId = int16_t(item->m_argument);
                                         LogPrintf(kLogInfo, "Edit: player %d chosen\n", ms_selectedId);
                                         CloseSelf(static_cast<Menu*>(item->m_parent));
                                     },
                                     player);
        AddItem(row);
        if (player == ms_selectedId) chosen = row;
    }
    // The cursor starts on the player already chosen, or on the first row if he is not in this
    // squad.
    SetSelected(chosen != nullptr ? chosen : FirstItem());
}

void KzSelectPlayerMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
}

// ---- KzEditPlayerStatsMenu ----

const MenuInfo KzEditPlayerStatsMenu::m_Info(180, &menu_records::Menu);
// Kept by CalcSkillRemaining for the one open editing screen; 0 when none is open.
int32_t KzEditPlayerStatsMenu::m_RemainingSkill = 0;
// The static functions reach the screen through this pointer. Setup sets it; Exit and the
// destructor clear it.
KzEditPlayerStatsMenu* KzEditPlayerStatsMenu::ms_open = nullptr;

KzEditPlayerStatsMenu::KzEditPlayerStatsMenu(TextID title, MenuItemControl* control, Predicate predicate,
                                             const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {
    m_windowSize = 12;
}

KzEditPlayerStatsMenu::~KzEditPlayerStatsMenu() {
    // Cleared only by the screen it points to, so destroying one screen cannot unhook another that
    // has opened meanwhile.
    if (ms_open == this) ms_open = nullptr;
}

namespace {

// The figure stands between the abilities' names and their bars, a quarter
// turned to show his kit, in the front end's player lights.
constexpr NDCPoint kFigurePlace{0.36f, 0.27f, 0.5f, 1.0f};
constexpr float kFigureWidth = 0.34f, kFigureHeight = 0.42f, kFigureTurn = 25.0f;

}  // namespace

// What is left is the sum of the abilities as the player was opened less their sum now. Lower one
// ability by 5 and leave the others alone, and 5 points are left to give out.
void KzEditPlayerStatsMenu::CalcSkillRemaining() {
    if (ms_open == nullptr) {
        m_RemainingSkill = 0;
        return;
    }
    int32_t spent = 0;
    for (uint8_t value : ms_open->m_stats.abilities) spent += value;
    m_RemainingSkill = ms_open->m_budget - spent;
}

void KzEditPlayerStatsMenu::Setup() {
    Menu::Setup();
    DeleteAllItems();
    m_variables.clear();
    // Set before RefreshLines is called at the end, because CalcSkillRemaining works on ms_open
    // and would otherwise report 0.
    ms_open = this;
    m_player = KzSelectPlayerMenu::GetSelectedId();
    m_team = int16_t(EditMenu::ms_team);
    m_nameLine = new TextItem(TextID{edit_texts::kNoPlayer}, m_control, TrueFunc);
    AddItem(m_nameLine);
    m_skillLine = nullptr;
    // With nobody chosen the screen keeps its single line saying so. RefreshLines, ProcessMenu and
    // SaveChanges make the same test on m_player.
    if (m_player < 0) return;
    // This is a working copy. The sliders write into it, and the database keeps its own figures
    // until SaveChanges.
    m_stats = gStatsDatabase.GetPlayerAbilityStats(m_player);
    // The budget is fixed here from the figures as loaded, so moving points between abilities
    // leaves it as it is.
    m_budget = 0;
    for (uint8_t value : m_stats.abilities) m_budget += value;
    CopyName(m_firstName, kNameChars, gStatsDatabase.GetPlayerFirstName(m_player));
    CopyName(m_surname, kNameChars, gStatsDatabase.GetPlayerSurname(m_player));
    // The entries below are handed these flags, and SaveChanges skips a name whose flag is still
    // false.
    m_namesEdited[0] = m_namesEdited[1] = false;
    LogPrintf(kLogInfo, "Edit: player %d opened: %s, rating %d\n", m_player, PlayerName(m_player).ToTerminalText().c_str(),
              m_stats.rating);

    const TextID nameTitles[2] = {edit_texts::kFirstName, edit_texts::kSurname};
    // The field takes no more than the database keeps, so what was typed is
    // what is saved.
    const int rooms[2] = {NameRoom(Customisation::kFirstName, kNameChars), NameRoom(Customisation::kSurname, kNameChars)};
    uint16_t* const names[2] = {m_firstName, m_surname};
    for (int i = 0; i < 2; ++i) {
        auto* entry = new TextEntryMenu(nameTitles[i], m_control, TrueFunc, &m_namesEdited[i], nullptr);
        entry->SetString(names[i], 0);
        entry->SetStringLen(rooms[i], 0);
        AddItem(entry);
    }
    m_skillLine = new TextItem(TextID{edit_texts::kSkillLeft}, m_control, TrueFunc);
    AddItem(m_skillLine);
    for (int i = 0; i < kNumAbilities; ++i) {
        // The variable points straight at the ability's byte in m_stats. It is held by a
        // unique_ptr, so its address stays the same as the vector grows and the slider can keep a
        // plain pointer to it.
        m_variables.push_back(
            std::make_unique<MenuVariable>(MenuVariable::kU8, &m_stats.abilities[i], kLowest, kHighest));
        UnicodeString title;
        title.BuildFromAsciiString(AbilityStats::DisplayName(i));
        auto* slider = new StatSlider(title, m_control, TrueFunc, m_variables.back().get(), 1);
        slider->SetSize(Slider::kDiddy);
        // One line an ability, the bar after the name.
        slider->m_inline = 1;
        slider->m_userValue = i;
        AddItem(slider);
    }
    AddItem(new FunctionItem(TextID{edit_texts::kSaveChanges}, m_control, TrueFunc, SaveChosen));
    // Only where the front end has made the figures' targets.
    if (m_figure == nullptr && MenuPlayer::GetRenderedTexture(0) != nullptr && MenuKits::Load()) {
        auto figure = std::make_unique<MenuPlayer>(kFigurePlace, kFigureWidth, kFigureHeight, "MENU_LIGHTS_PLAYER",
                                                   nullptr, false);
        // In his own team's kit, a goalkeeper in theirs, and with his own face.
        const int16_t team = gStatsDatabase.GetPlayersTeam(m_player);
        // A player without a team wears the kit of the team being edited. If the figure cannot be
        // dressed, the local pointer frees it and the screen goes on without one.
        if (MenuKits::DressMenuPlayer(*figure, team >= 0 ? team : m_team, m_stats.position == 0, m_player)) {
            figure->SetUsingAnimation(MenuPlayer::kPose);
            figure->m_targetRotation.y = kFigureTurn;
            m_figure = std::move(figure);
        }
    }
    m_shownRemaining = -1;
    RefreshLines();
    // The cursor starts on the item after the name line, which is the entry for the first name.
    SetSelected(m_nameLine->m_next);
}

// The name is put together from the edited fields, not from the database, so a typed name shows
// before it is saved. The amount of skill shown is remembered for ProcessMenu to compare with.
void KzEditPlayerStatsMenu::RefreshLines() {
    if (m_player < 0) return;
    UnicodeString name;
    name.BuildFromZelString(m_firstName);
    if (name.Length() != 0) name.Append(" ");
    UnicodeString surname;
    surname.BuildFromZelString(m_surname);
    name.Append(surname);
    m_nameLine->ResetTitle(name);
    CalcSkillRemaining();
    m_shownRemaining = m_RemainingSkill;
    if (m_skillLine != nullptr) m_skillLine->ResetTitle(Filled(edit_texts::kSkillLeft, "%d", NumberText(m_RemainingSkill)));
    Format();
}

void KzEditPlayerStatsMenu::ReOpen() {
    Menu::ReOpen();
    // Back from typing a name.
    RefreshLines();
}

void KzEditPlayerStatsMenu::ProcessMenu(Controller** controllers) {
    // The base class handles the input first, so a slider moved in this call is already counted
    // below. The lines are made again only when the amount left has changed.
    Menu::ProcessMenu(controllers);
    if (m_figure != nullptr) m_figure->UpdateModel();
    if (ms_open != this || m_player < 0) return;
    CalcSkillRemaining();
    if (m_RemainingSkill != m_shownRemaining) RefreshLines();
}

// Runs the save and tells the user how it went; the screen stays open with its edited figures
// either way.
void KzEditPlayerStatsMenu::SaveChosen(FunctionItem* item) {
    auto* menu = static_cast<KzEditPlayerStatsMenu*>(item->m_parent);
    const bool saved = menu->SaveChanges();
    ShowMessage(menu, saved ? edit_texts::kChangesSaved : edit_texts::kChangesRefused);
}

bool KzEditPlayerStatsMenu::SaveChanges() {
    if (m_player < 0) return false;
    AbilityStats stats = m_stats;
    // The rating follows from the abilities, so it is worked out on the copy before that is
    // compared with the database. Unchanged figures then lead to no write.
    stats.rating = StatsRatings::CalculateRating(stats);
    // Each write below stands to the left of "&& ok", so it is tried even after an earlier one was
    // refused, and a single refusal still makes the result false.
    bool ok = true;
    if (!(stats == gStatsDatabase.GetPlayerAbilityStats(m_player)) ||
        stats.rating != gStatsDatabase.GetPlayerAbilityStats(m_player).rating)
        ok = gStatsDatabase.CustomiseAbilityStats(m_team, m_player, stats) && ok;
    // A name is written if its entry was edited and the text really differs, so typing the same
    // name again adds no customisation.
    if (m_namesEdited[0] && !SameName(m_firstName, gStatsDatabase.GetPlayerFirstName(m_player)))
        ok = gStatsDatabase.CustomiseFirstName(m_team, m_player, m_firstName) && ok;
    if (m_namesEdited[1] && !SameName(m_surname, gStatsDatabase.GetPlayerSurname(m_player)))
        ok = gStatsDatabase.CustomiseSurname(m_team, m_player, m_surname) && ok;
    // Done even after a refusal, since another of the writes may have gone through.
    gStatsDatabase.ReCalculateTeamRating(m_team);
    LogPrintf(kLogInfo, "Edit: player %d %s: %s, rating %d\n", m_player, ok ? "saved" : "refused",
              PlayerName(m_player).ToTerminalText().c_str(), gStatsDatabase.GetPlayerAbilityStats(m_player).rating);
    return ok;
}

void KzEditPlayerStatsMenu::DisplayMenu() {
    Menu::DisplayMenu();
    // The list gets a plain pointer; m_figure still owns the figure.
    if (m_figure != nullptr) m_graphicList.Add(m_figure.get());
}

// Does nothing when there is no figure, so Exit may call it after ReleaseFigure. The log counts
// the targets from 1: slot 0 is written as menuplayer1.
void KzEditPlayerStatsMenu::DropFigure() {
    if (m_figure == nullptr) return;
    LogPrintf(kLogInfo, "Edit: the player's figure drawn into menuplayer%d %u times\n", int(m_figure->Slot() + 1),
              unsigned(m_figure->RenderCount()));
    m_figure.reset();
}

// For callers that have no pointer to the screen. The screen can stay open afterwards, because
// ProcessMenu and DisplayMenu both test for a missing figure.
void KzEditPlayerStatsMenu::ReleaseFigure() {
    if (ms_open != nullptr) ms_open->DropFigure();
}

void KzEditPlayerStatsMenu::Exit() {
    Menu::Exit();
    // The figure and the items go before the variables, because the sliders point to those.
    DropFigure();
    DeleteAllItems();
    m_variables.clear();
    m_nameLine = m_skillLine = nullptr;
    if (ms_open == this) ms_open = nullptr;
}

// ---- ReplacePlayerMenu ----

const MenuInfo ReplacePlayerMenu::m_Info(183, &menu_records::Menu);
// The screen that is set up now, or null. Setup sets it; Exit and the destructor clear it if it is
// still their own.
ReplacePlayerMenu* ReplacePlayerMenu::m_pCurrentInstance = nullptr;

ReplacePlayerMenu::ReplacePlayerMenu(TextID title, MenuItemControl* control, Predicate predicate,
                                     const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {
    m_windowSize = 12;
}

ReplacePlayerMenu::~ReplacePlayerMenu() {
    if (m_pCurrentInstance == this) m_pCurrentInstance = nullptr;
}

// Swaps two players between squads, with both changes made or neither. It refuses when the
// incoming player has no team or is already in this one, when the team is out of range, or when
// either player is missing from his squad.
bool ReplacePlayerMenu::Exchange(int16_t team, int16_t outgoing, int16_t incoming) {
    const int16_t other = gStatsDatabase.GetPlayersTeam(incoming);
    if (other < 0 || other == team || team < 0 || team >= gStatsDatabase.NumTeams()) return false;
    // The old squads are kept whole, so that the first write can be undone if the second is
    // refused.
    const TeamStats oldOurs = gStatsDatabase.GetTeamStats(team);
    const TeamStats oldTheirs = gStatsDatabase.GetTeamStats(other);
    const int ourSlot = SlotOf(oldOurs, outgoing);
    const int theirSlot = SlotOf(oldTheirs, incoming);
    if (ourSlot < 0 || theirSlot < 0) return false;
    // Each takes the other's place and shirt number.
    TeamStats ours = oldOurs, theirs = oldTheirs;
    // If player 40 stands in our slot 3 and player 75 in their slot 9, our slot 3 now holds 75 and
    // their slot 9 holds 40. Both squads keep their size.
    ours.squad[ourSlot] = incoming;
    theirs.squad[theirSlot] = outgoing;
    // A refusal here needs no undoing, since nothing has been written yet.
    if (!gStatsDatabase.CustomiseTeamStats(team, ours)) return false;
    if (!gStatsDatabase.CustomiseTeamStats(other, theirs)) {
        // Our squad is already written, so it is put back; otherwise the incoming player would
        // stand in two squads and the outgoing one in none.
        gStatsDatabase.CustomiseTeamStats(team, oldOurs);
        return false;
    }
    // Run once both squads are in place, so it works on the finished exchange, as do the two team
    // ratings after it.
    gStatsDatabase.ApplyCustomisationsForQuickerSimulation();
    gStatsDatabase.ReCalculateTeamRating(team);
    gStatsDatabase.ReCalculateTeamRating(other);
    LogPrintf(kLogInfo, "Edit: player %d of team %d exchanged with player %d of team %d\n", outgoing, team, incoming,
              other);
    return true;
}

void ReplacePlayerMenu::Chosen(FunctionItem* item) {
    auto* menu = static_cast<ReplacePlayerMenu*>(item->m_parent);
    const int16_t incoming = int16_t(item->m_argument);
    // A refused exchange shows a message and leaves the list open for another choice.
    if (!Exchange(int16_t(EditMenu::ms_team), KzSelectPlayerMenu::GetSelectedId(), incoming)) {
        ShowMessage(menu, edit_texts::kCannotReplace);
        return;
    }
    // The outgoing player has left the edited team, so the newcomer takes over as the chosen one,
    // and EditMenu shows his name when it reopens.
    KzSelectPlayerMenu::SetSelectedId(incoming);
    CloseSelf(menu);
}

// Null before Setup, after Exit, and when Setup found no player chosen.
TeamSelectPopupMenu* ReplacePlayerMenu::GetTeamSelectPopup() { return m_teamSelect; }

void ReplacePlayerMenu::CreateLegend() {
    m_legend.SetMenu(this);
    m_legend.Add(edit_texts::kReplaceLegend, MenuItemControl::MenuKeySelect);
    m_legend.Add(edit_texts::kBrowseLegend, MenuItemControl::MenuKeyUp);
    // The entry for going back is added only in back mode 0. The legend is set up after the last
    // entry is in.
    if (m_backMode == 0) m_legend.Add(349, MenuItemControl::MenuKeyBack);
    m_legend.Setup();
}

// Changes the look of the entries for replacing and browsing and leaves the one for going back
// alone. An entry the legend does not have is passed over.
void ReplacePlayerMenu::DimListLegend(bool dimmed) {
    for (int text : {edit_texts::kReplaceLegend, edit_texts::kBrowseLegend})
        if (MenuGraphicLegendItem* entry = m_legend.FindItem(TextID(text)))
            entry->SetDrawType(dimmed ? MenuGraphicLegendItem::kDimmed : MenuGraphicLegendItem::kNormal);
}

void ReplacePlayerMenu::Setup() {
    Menu::Setup();
    // Cleared before the items are deleted, so it is not left pointing at a deleted row.
    m_selected = nullptr;
    DeleteAllItems();
    m_pCurrentInstance = this;
    const int16_t player = KzSelectPlayerMenu::GetSelectedId();
    m_teamSelect = nullptr;
    // With nobody to replace the screen stays empty, without even the team line.
    if (player < 0) return;

    // Players of the same position group and rating band in other squads.
    const AbilityStats stats = gStatsDatabase.GetPlayerAbilityStats(player);
    SearchCriteria& criteria = gStatsDatabase.Criteria();
    // The criteria are the database's own and are shared with other searches, so they are saved
    // here and put back straight after the search. The result is read separately and is not
    // touched by that.
    const SearchCriteria saved = criteria;
    gStatsDatabase.ResetSearchCriteria();
    criteria.positionGroup = uint8_t(StatsDatabase::PositionGroup(stats.position));
    criteria.ratingBand = uint8_t(StatsDatabase::RatingBand(stats.rating));
    // The edited team is left out of the search, since Exchange refuses a player who is already in
    // it.
    criteria.excludedTeam = int16_t(EditMenu::ms_team);
    gStatsDatabase.Search();
    criteria = saved;
    int rows = 0;
    for (int16_t found : gStatsDatabase.SearchResult()) {
        if (rows == kMaxRows) break;
        // A player without a team is skipped because Exchange needs a squad to send the outgoing
        // one to. Skipped players do not count towards kMaxRows.
        if (found == player || gStatsDatabase.GetPlayersTeam(found) < 0) continue;
        UnicodeString title = PlayerName(found);
        title.Append(" (");
        title.Append(FromName(gStatsDatabase.GetTeamTeamName(gStatsDatabase.GetPlayersTeam(found))));
        title.Append(")");
        AddItem(new FunctionItem(title, m_control, TrueFunc, Chosen, found));
        ++rows;
    }
    // A line of text stands in for the rows when nobody fits; the team line below still lets the
    // user choose from a squad.
    if (rows == 0) AddItem(new TextItem(TextID{edit_texts::kCannotReplace}, m_control, TrueFunc));
    // The last line: any team, then a player of its squad.
    m_teamSelect = new TeamSelectPopupMenu(TextID{squad_texts::kChooseFromSquad}, m_control, TrueFunc);
    AddItem(m_teamSelect);
    SetSelected(FirstItem());
}

void ReplacePlayerMenu::Exit() {
    Menu::Exit();
    m_selected = nullptr;
    DeleteAllItems();
    m_teamSelect = nullptr;
    if (m_pCurrentInstance == this) m_pCurrentInstance = nullptr;
}

// ---- PlayerSearchMenu ----

const MenuInfo PlayerSearchMenu::m_Info(184, &menu_records::Menu);
// The search's three choices are static and so survive closing the screen. Here 4 means any
// position, the fifth entry of kGroups.
int32_t PlayerSearchMenu::ms_positionGroup = 4;
// 5 means any rating, the last entry of kBands.
int32_t PlayerSearchMenu::ms_ratingBand = 5;
// A place in the list of names, not a nationality's id; 0 is any. NationalityAt turns it into the
// id.
int32_t PlayerSearchMenu::ms_nationality = 0;

namespace {

// The search's nationalities: the ids in the order of their names, and the
// names the line shows, "Any" first.
struct NationalityList {
    std::vector<int16_t> ids;
    std::vector<UnicodeString> names;
};
// One list for the whole program, made empty at the first call. The search line points into its
// names, so it must not be rebuilt or released while that screen is open.
NationalityList& Nationalities() {
    static NationalityList list;
    return list;
}

}  // namespace

PlayerSearchMenu::PlayerSearchMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {
    m_windowSize = 12;
}

void PlayerSearchMenu::Setup() {
    Menu::Setup();
    DeleteAllItems();
    // These rows were items of the menu and have just been deleted, so their pointers are dropped.
    m_rows.clear();
    // Keepers, defenders, midfielders, strikers, then any.
    static constexpr TextID kGroups[5] = {1786, 1787, 1788, 1789, edit_texts::kAnyChoice};
    static constexpr TextID kBands[6] = {1781, 1782, 1783, 1784, 1785, edit_texts::kAnyChoice};
    // The ranges 0 to 4 and 0 to 5 match the lengths of the two text tables, so a choice can be
    // used directly as an index.
    m_positionVariable = std::make_unique<CyclicMenuVariable>(MenuVariable::kS32, &ms_positionGroup, 0, 4);
    m_ratingVariable = std::make_unique<CyclicMenuVariable>(MenuVariable::kS32, &ms_ratingBand, 0, 5);
    AddItem(new SelectionItem(TextID{edit_texts::kPosition}, m_control, TrueFunc, m_positionVariable.get(), kGroups));
    AddItem(new SelectionItem(TextID{edit_texts::kRating}, m_control, TrueFunc, m_ratingVariable.get(), kBands));
    NationalityList& nationalities = Nationalities();
    // If the lists have not been made, "Any" alone is put in, which gives the variable below the
    // valid range 0 to 0.
    if (nationalities.names.empty()) nationalities.names.push_back(GetText(edit_texts::kAnyChoice));
    const int32_t last = int32_t(nationalities.names.size()) - 1;
    // The stored choice may come from a longer list, so one beyond the end falls back to any.
    if (ms_nationality < 0 || ms_nationality > last) ms_nationality = 0;
    m_nationalityVariable = std::make_unique<CyclicMenuVariable>(MenuVariable::kS32, &ms_nationality, 0, last);
    AddItem(new SelectionItem(TextID{edit_texts::kNationality}, m_control, TrueFunc, m_nationalityVariable.get(),
                              nationalities.names.data()));
    AddItem(new FunctionItem(TextID{edit_texts::kSearch}, m_control, TrueFunc, RunSearch));
    // Empty until a search has counted.
    m_countLine = new TextItem(UnicodeString(), m_control, TrueFunc);
    AddItem(m_countLine);
    SetSelected(FirstItem());
}

void PlayerSearchMenu::RunSearch(FunctionItem* item) {
    static_cast<PlayerSearchMenu*>(item->m_parent)->ShowResults();
}

void PlayerSearchMenu::ShowResults() {
    // The rows of the last search are removed one by one, so the choices and the count line above
    // them stay.
    for (MenuItem* row : m_rows) DeleteItem(row);
    m_rows.clear();
    // Every group in turn when any is asked: the database's search takes one.
    std::vector<int16_t> found;
    SearchCriteria& criteria = gStatsDatabase.Criteria();
    // As in ReplacePlayerMenu, the shared criteria are saved and put back after the last search.
    const SearchCriteria saved = criteria;
    for (int group = 0; group < 4; ++group) {
        // With 4 chosen the four groups are all searched; with 2, groups 0, 1 and 3 are skipped.
        if (ms_positionGroup != 4 && group != ms_positionGroup) continue;
        gStatsDatabase.ResetSearchCriteria();
        criteria.positionGroup = uint8_t(group);
        criteria.ratingBand = uint8_t(ms_ratingBand);
        // NationalityAt gives -1 for "Any", and that is what the search is handed.
        criteria.nationality = NationalityAt(ms_nationality);
        gStatsDatabase.Search();
        // Gathered after each search, before the next group's search replaces the result.
        found.insert(found.end(), gStatsDatabase.SearchResult().begin(), gStatsDatabase.SearchResult().end());
    }
    criteria = saved;
    // The players came group by group; sorting by id puts them in the database's order.
    std::sort(found.begin(), found.end());
    // This is the full number found, which can be larger than the number of rows shown below.
    m_countLine->ResetTitle(Filled(edit_texts::kFound, "%d", NumberText(int(found.size()))));
    LogPrintf(kLogInfo, "Edit: search group %d band %d nationality %d: %zu players\n", ms_positionGroup, ms_ratingBand,
              NationalityAt(ms_nationality), found.size());
    // At most kShownRows players get a row. The rating is cut to whole points, not rounded: 7890
    // shows as 78.
    for (size_t i = 0; i < found.size() && i < size_t(kShownRows); ++i) {
        UnicodeString title = PlayerName(found[i]);
        title.Append("  ");
        // Ratings are kept in hundredths.
        title.Append(NumberText(gStatsDatabase.GetPlayerAbilityStats(found[i]).rating / 100));
        auto* row = new TextItem(title, m_control, TrueFunc);
        AddItem(row);
        m_rows.push_back(row);
    }
    Format();
}

// The nationality list is left alone, as it belongs to the pair of functions below and not to one
// opening of the screen.
void PlayerSearchMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
    m_rows.clear();
    m_countLine = nullptr;
    m_positionVariable.reset();
    m_ratingVariable.reset();
    m_nationalityVariable.reset();
}

// Goes through the players once to mark which nationalities occur, so the search does not offer
// one that nobody has. Calling it again builds the list anew.
void PlayerSearchMenu::InitialiseNationalityData() {
    NationalityList& list = Nationalities();
    list = NationalityList{};
    bool present[kNumNationalities] = {};
    for (int player = 0; player < gStatsDatabase.NumPlayers(); ++player) {
        const int nationality = gStatsDatabase.GetPlayerLikenessStats(int16_t(player)).Nationality();
        // A number beyond the table is ignored, since it would write past the end of `present`.
        if (nationality < kNumNationalities) present[nationality] = true;
    }
    struct Named {
        std::string key;
        int16_t id;
        UnicodeString name;
    };
    std::vector<Named> named;
    for (int id = 0; id < kNumNationalities; ++id) {
        if (!present[id]) continue;
        UnicodeString name;
        gStatsDatabase.GetNationalityString(name, id);
        // A nationality the database cannot name would be one more
        // "Unknown" among many: its players are found under any.
        if (name == GetText(StatsDatabase::kUnknownNationalityText)) continue;
        // The ASCII form of the name is kept beside the original, as the key to sort by.
        named.push_back({name.ToAscii(), int16_t(id), name});
    }
    // By name; one name for two nationalities keeps their ids' order.
    std::stable_sort(named.begin(), named.end(), [](const Named& a, const Named& b) { return a.key < b.key; });
    // "Any" makes the names one longer than the ids, so the name at place n belongs to the id at n
    // - 1.
    list.names.push_back(GetText(edit_texts::kAnyChoice));
    for (const Named& n : named) {
        list.ids.push_back(n.id);
        list.names.push_back(n.name);
    }
    // An old choice could stand for a different nationality in the new list, so it goes back to
    // any.
    ms_nationality = 0;
    LogPrintf(kLogInfo, "ogmenus: nationality lists made: %zu nationalities\n", list.ids.size());
}

// Empties both lists and resets the choice with them, so that it does not point past their end.
void PlayerSearchMenu::UninitialiseNationalityData() {
    Nationalities() = NationalityList{};
    ms_nationality = 0;
    LogPrintf(kLogInfo, "ogmenus: nationality lists released\n");
}

// Takes one off the choice to step over "Any". With three ids, choice 3 gives the id at index 2,
// while 0 and 4 both give -1.
int16_t PlayerSearchMenu::NationalityAt(int32_t choice) {
    const NationalityList& list = Nationalities();
    return choice >= 1 && size_t(choice) <= list.ids.size() ? list.ids[size_t(choice - 1)] : int16_t(-1);
}

// Has C linkage, so the module exports it under its plain name. The caller receives a newly
// allocated menu that has not been set up yet.
extern "C" OGMENUS_EXPORT Menu* OgMenusCreateEditMenu(MenuItemControl* control) {
    return new EditMenu(TextID{edit_texts::kEdit}, control, TrueFunc, "EditMenu");
}
