/*
 * Runs the two screens of a friendly. The teams screen keeps one MatchChoice; its group and team
 * choosers write the two teams into it, and its last item, the settings screen, holds a pointer to
 * that same choice. The settings screen's kick-off line completes the choice and passes it to
 * PrepareMatch and then OpenKickOffScreens. Both screens build their items in Setup and delete
 * them in Exit. The items point at variables and name arrays owned by the menus, so items must be
 * deleted before what they point at is replaced.
 */
#include "app/modules/ogmenus/FriendlyMenus.h"

#include <string>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "data/Stadiums.h"
#include "data/StatsDatabase.h"
#include "data/UserProfile.h"
#include "menu/text/TextTable.h"

namespace ogmenus {

const MenuInfo FriendlyTeamsMenu::m_Info(243, &menu_records::Menu);
const MenuInfo FriendlySettingsMenu::m_Info(244, &menu_records::Menu);

namespace {

// The texts of the friendly's screens.
enum : TextID {
    kHomeGroup = 1707,
    kHomeTeam = 1708,
    kAwayGroup = 1709,
    kAwayTeam = 1710,
    kWholeWorld = 1711,
    kSettings = 1712,
    kHalfLength = 1713,
    kDifficulty = 1714,
    kWeather = 1715,
    kTimeOfDay = 1716,
    kStadium = 1717,
    kDrawDecided = 1718,
    kKickOff = 1719,
    kHomeGround = 1731,
    kRandomStadium = 1728,
    kMinutes = 1736,
};
constexpr TextID kDifficulties[4] = {1720, 1721, 1722, 1723};
// Indexed by the value stored in the choice, so the order matters. Text 1728 ends this list and
// the next one and also names the random stadium.
constexpr TextID kWeathers[5] = {1724, 1725, 1726, 1727, 1728};
constexpr TextID kTimesOfDay[3] = {1729, 1730, 1728};
// Runs parallel to FriendlySettingsMenu::kDrawRules: the name at index 2 stands for rule 5.
constexpr TextID kDrawNames[4] = {1732, 1733, 1734, 1735};

// How far apart a chooser's arrows stand, in display widths: the longest
// team and stadium names fit between them.
constexpr float kArrowsApart = 0.34f;

UnicodeString Ascii(const std::string& text) {
    UnicodeString s;
    s.BuildFromAsciiString(text.c_str());
    return s;
}

// The range includes `last`, so callers pass the count minus one. The variable works on the
// caller's integer through the pointer, which is why the values are menu members and not locals.
std::unique_ptr<MenuVariable> Cyclic(int32_t* value, int32_t last) {
    return std::make_unique<CyclicMenuVariable>(MenuVariable::kS32, value, 0, last);
}

}  // namespace

// ---- TeamGroups ----

void TeamGroups::Load() {
    // Loads once. Later calls leave the lists alone, so name pointers already handed to items stay
    // valid.
    if (!m_groups.empty()) return;
    for (const WorldDivision& d : LoadWorldDivisions()) {
        m_groups.emplace_back(d.teams.begin(), d.teams.end());
        m_groupNames.push_back(Ascii(d.name));
    }
    std::vector<int16_t> world;
    // Team numbers without a name are left out, so a place in this list is not a team number.
    for (int team = 0; team < gStatsDatabase.NumTeams(); ++team)
        if (!gStatsDatabase.GetTeamTeamName(int16_t(team)).Empty()) world.push_back(int16_t(team));
    // The whole world must stay the last group: Find falls back to it and ShowsWholeWorld
    // recognises it by the index Count() - 1.
    m_groups.push_back(std::move(world));
    m_groupNames.push_back(GetText(TextID{kWholeWorld}));
    m_teamNames.resize(m_groups.size());
}

// The names follow the order of Teams(group), so one index serves both. The returned array belongs
// to this object and is not rebuilt once filled.
const UnicodeString* TeamGroups::TeamNames(int group) {
    std::vector<UnicodeString>& names = m_teamNames[group];
    if (names.empty()) {
        names.reserve(m_groups[group].size());
        for (int16_t team : m_groups[group]) {
            UnicodeString name;
            name.BuildFromZelString(gStatsDatabase.GetTeamTeamName(team).c_str());
            names.push_back(std::move(name));
        }
    }
    return names.data();
}

// Searches in group order, so a team of a division is shown there and not in the whole world. A
// team found nowhere gives the last group and index 0: with 10 groups, group 9, place 0.
void TeamGroups::Find(int16_t team, int32_t* group, int32_t* index) const {
    for (int g = 0; g < Count(); ++g)
        for (size_t i = 0; i < m_groups[g].size(); ++i)
            if (m_groups[g][i] == team) {
                *group = g;
                *index = int32_t(i);
                return;
            }
    *group = Count() - 1;
    *index = 0;
}

// ---- FriendlyTeamsMenu ----

FriendlyTeamsMenu::FriendlyTeamsMenu(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), Menu(title, control, predicate, kDocument) {}

// This class's members are destroyed before the base class, so the items go here, while the
// variables, names and choice they point to still exist.
FriendlyTeamsMenu::~FriendlyTeamsMenu() { DeleteAllItems(); }

bool FriendlyTeamsMenu::ShowsWholeWorld() const {
    return IsOpen() && (m_sides[0].group == m_groups.Count() - 1 || m_sides[1].group == m_groups.Count() - 1);
}

void FriendlyTeamsMenu::ShowGroup(int side) {
    Side& s = m_sides[side];
    const int last = int(m_groups.Teams(s.group).size()) - 1;
    // An index left from a longer list restarts at the first team: index 20 in a group of 16
    // becomes 0.
    if (s.index > last) s.index = 0;
    // The range is fixed when a variable is made, so a group of another size needs a new one. The
    // assignment destroys the old variable, and the item is pointed at the new one just below.
    s.teamVariable = Cyclic(&s.index, last);
    // There is no item yet when Setup calls this; the item is then constructed with the new
    // variable and names.
    if (s.teamItem != nullptr) {
        s.teamItem->m_variable = s.teamVariable.get();
        s.teamItem->m_nameStrings = m_groups.TeamNames(s.group);
        s.teamItem->UpdateValueString();
    }
    TakeTeam(side);
}

// Translates the side's group and index into a team number, the only form in which the choice
// keeps a team.
void FriendlyTeamsMenu::TakeTeam(int side) {
    const Side& s = m_sides[side];
    (side == 0 ? m_choice.home : m_choice.away) = m_groups.Teams(s.group)[s.index];
}

// The callbacks are static, so the menu comes from the item's parent and the side from its user
// value. The group variable works directly on the side's `group`; the old place means nothing in
// another group, so the index goes back to 0.
void FriendlyTeamsMenu::GroupChanged(SelectionItem* item) {
    auto* menu = static_cast<FriendlyTeamsMenu*>(item->m_parent);
    menu->m_sides[item->m_userValue].index = 0;
    menu->ShowGroup(item->m_userValue);
}

// The team's own variable is stepping: it stays, only the choice follows.
void FriendlyTeamsMenu::TeamChanged(SelectionItem* item) {
    static_cast<FriendlyTeamsMenu*>(item->m_parent)->TakeTeam(item->m_userValue);
}

void FriendlyTeamsMenu::Setup() {
    Menu::Setup();
    ms_CurrentMenuSection = 1;
    m_selectionWidth = kArrowsApart;
    m_groups.Load();
    // Only the first Setup takes these starting values. Later ones keep the player's groups, teams
    // and settings, because m_sides and m_choice outlive the items.
    if (!m_chosen) {
        // The profile's teams, the ones last played, to begin with.
        m_groups.Find(gUserProfile.defaultTeamA, &m_sides[0].group, &m_sides[0].index);
        m_groups.Find(gUserProfile.defaultTeamB, &m_sides[1].group, &m_sides[1].index);
        m_choice.halfMinutes = gMatchData.halfMinutes;
        m_choice.difficulty = gMatchData.difficulty;
        m_chosen = true;
    }
    // Must come before the loop, which replaces the variables the old items point to.
    DeleteAllItems();
    static constexpr TextID kGroupTitles[2] = {kHomeGroup, kAwayGroup};
    static constexpr TextID kTeamTitles[2] = {kHomeTeam, kAwayTeam};
    for (int side = 0; side < 2; ++side) {
        Side& s = m_sides[side];
        s.groupVariable = Cyclic(&s.group, m_groups.Count() - 1);
        // Keeps ShowGroup from touching the item just deleted.
        s.teamItem = nullptr;
        // Has to run before the team item is made, since it creates the variable that item takes
        // and brings the index into range.
        ShowGroup(side);
        s.groupItem = new SelectionItem(kGroupTitles[side], m_control, TrueFunc, s.groupVariable.get(),
                                        m_groups.GroupNames(), GroupChanged, 1);
        s.groupItem->m_userValue = side;
        s.teamItem = new SelectionItem(kTeamTitles[side], m_control, TrueFunc, s.teamVariable.get(),
                                       m_groups.TeamNames(s.group), TeamChanged, 1);
        s.teamItem->m_userValue = side;
        AddItem(s.groupItem);
        AddItem(s.teamItem);
    }
    // The settings screen edits this menu's own choice, so its settings survive when the item is
    // deleted and made again.
    AddItem(new FriendlySettingsMenu(TextID{kSettings}, m_control, TrueFunc, &m_choice));
    SetSelected(FirstItem());
}

void FriendlyTeamsMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
    // The items are gone, so the pointers to them are cleared as well.
    for (Side& s : m_sides) s.groupItem = s.teamItem = nullptr;
}

// ---- FriendlySettingsMenu ----

FriendlySettingsMenu::FriendlySettingsMenu(TextID title, MenuItemControl* control, Predicate predicate,
                                           MatchChoice* choice)
    : MenuBase(&m_Info), Menu(title, control, predicate, kDocument), m_choice(choice) {}

void FriendlySettingsMenu::Setup() {
    Menu::Setup();
    ms_CurrentMenuSection = 1;
    m_selectionWidth = kArrowsApart;
    // Items first, then the variables and names they use.
    DeleteAllItems();
    m_variables.clear();
    m_halfNames.clear();
    const UnicodeString& minutes = GetText(TextID{kMinutes});
    m_halfIndex = 0;
    for (int i = 0; i < kHalfLengthCount; ++i) {
        m_halfNames.push_back(Ascii(std::to_string(kHalfLengths[i]) + " " + minutes.ToAscii()));
        // The lengths ascend, so the last match is the longest one not above the choice: 12
        // minutes selects 10, at index 5. A value below 1 leaves index 0.
        if (kHalfLengths[i] <= m_choice->halfMinutes) m_halfIndex = i;
    }
    // The home team's ground, every stadium of the list, a random one.
    m_stadiumNames.clear();
    m_stadiumNames.push_back(GetText(TextID{kHomeGround}));
    const Stadiums* stadiums = Stadiums::m_instance;
    // Without a stadium list the chooser offers the home ground alone.
    const int count = stadiums != nullptr ? stadiums->Count() : 0;
    for (int i = 0; i < count; ++i) {
        UnicodeString name;
        const std::u16string longName = stadiums->At(i).GetLongName();
        name.BuildFromZelString(reinterpret_cast<const uint16_t*>(longName.c_str()));
        m_stadiumNames.push_back(std::move(name));
    }
    if (count > 0) m_stadiumNames.push_back(GetText(TextID{kRandomStadium}));
    // The list is shifted by one because the home ground, stored as -1, comes first. With 20
    // stadiums, stadium 0 is at index 1 and the random one, stored as 20, at index 21.
    m_stadiumIndex = m_choice->stadium < 0 ? 0 : m_choice->stadium + 1;
    // A stadium beyond the present list falls back to the home ground.
    if (m_stadiumIndex >= int(m_stadiumNames.size())) m_stadiumIndex = 0;
    // A rule that is not in kDrawRules shows as the first entry.
    m_drawIndex = 0;
    for (int i = 0; i < 4; ++i)
        if (kDrawRules[i] == m_choice->gameEndRule) m_drawIndex = i;

    // Exactly one of `ids` and `names` is given. The variables are held by unique_ptr, so growing
    // the vector does not move the ones earlier items point to.
    auto add = [this](TextID title, int32_t* value, int32_t last, const TextID* ids, const UnicodeString* names) {
        m_variables.push_back(Cyclic(value, last));
        AddItem(ids != nullptr ? new SelectionItem(title, m_control, TrueFunc, m_variables.back().get(), ids)
                               : new SelectionItem(title, m_control, TrueFunc, m_variables.back().get(), names));
    };
    // The name vectors are complete by now; adding to them later could move the arrays the items
    // read. Half length, stadium and draw step through indices that KickOff translates, while
    // difficulty, weather and time of day change the choice directly.
    add(TextID{kHalfLength}, &m_halfIndex, kHalfLengthCount - 1, nullptr, m_halfNames.data());
    add(TextID{kDifficulty}, &m_choice->difficulty, 3, kDifficulties, nullptr);
    add(TextID{kWeather}, &m_choice->weather, 4, kWeathers, nullptr);
    add(TextID{kTimeOfDay}, &m_choice->timeOfDay, 2, kTimesOfDay, nullptr);
    add(TextID{kStadium}, &m_stadiumIndex, int32_t(m_stadiumNames.size()) - 1, nullptr, m_stadiumNames.data());
    add(TextID{kDrawDecided}, &m_drawIndex, 3, kDrawNames, nullptr);
    AddItem(new FunctionItem(TextID{kKickOff}, m_control, TrueFunc, KickOff));
    SetSelected(FirstItem());
}

void FriendlySettingsMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
    m_variables.clear();
}

void FriendlySettingsMenu::KickOff(FunctionItem* item) {
    auto* menu = static_cast<FriendlySettingsMenu*>(item->m_parent);
    MatchChoice& choice = *menu->m_choice;
    choice.matchType = 1;
    choice.halfMinutes = kHalfLengths[menu->m_halfIndex];
    // Undoes the shift made in Setup: index 0 gives -1, the home ground, and index 1 gives stadium
    // 0.
    choice.stadium = menu->m_stadiumIndex - 1;
    choice.gameEndRule = kDrawRules[menu->m_drawIndex];
    PrepareMatch(choice);
    // The match must be prepared before this, as the screens opened here work on it. This menu
    // owns the chain.
    OpenKickOffScreens(menu, menu->m_kickOffScreens, menu->m_control);
}

}  // namespace ogmenus
