#pragma once
// The friendly: the team select (each side's division or the whole world,
// then its team) and the match settings (half length, difficulty, weather,
// time of day, stadium, how a draw is decided), whose kick-off line sets the
// match up and opens the controller and team-management screens.
#include <memory>
#include <vector>

#include "app/WorldDivisions.h"
#include "app/modules/ogmenus/KickOff.h"
#include "menu/Menu.h"
#include "menu/MenuVariable.h"
#include "menu/SelectionItem.h"
#include "menu/text/UnicodeString.h"

namespace ogmenus {

class FriendlySettingsMenu;

// The groups a side picks its team from: the world's divisions, then every
// team of the database.
class TeamGroups {
public:
    void Load();
    int Count() const { return int(m_groups.size()); }
    const UnicodeString* GroupNames() const { return m_groupNames.data(); }
    const std::vector<int16_t>& Teams(int group) const { return m_groups[group]; }
    // The names of a group's teams, made the first time they are asked for.
    const UnicodeString* TeamNames(int group);
    // The first group holding the team (the whole world at the latest) and
    // its place there.
    void Find(int16_t team, int32_t* group, int32_t* index) const;

private:
    std::vector<std::vector<int16_t>> m_groups;
    std::vector<UnicodeString> m_groupNames;
    std::vector<std::vector<UnicodeString>> m_teamNames;
};

class FriendlyTeamsMenu : public Menu {
public:
    static const MenuInfo m_Info;
    static constexpr const char* kDocument = "FriendlyTeamsMenu";

    FriendlyTeamsMenu(TextID title, MenuItemControl* control, Predicate predicate);
    ~FriendlyTeamsMenu() override;
    void Setup() override;
    void Exit() override;

    const MatchChoice& Choice() const { return m_choice; }
    MatchChoice& Choice() { return m_choice; }
    // Which group each side shows (the performance report tells the whole
    // world's frames from the others).
    int32_t Group(int side) const { return m_sides[side].group; }
    bool ShowsWholeWorld() const;

private:
    struct Side {
        int32_t group = 0;
        int32_t index = 0;
        std::unique_ptr<MenuVariable> groupVariable;
        std::unique_ptr<MenuVariable> teamVariable;
        SelectionItem* groupItem = nullptr;
        SelectionItem* teamItem = nullptr;
    };
    static void GroupChanged(SelectionItem* item);
    static void TeamChanged(SelectionItem* item);
    // The team line of a side shows its group's teams (a new variable: never
    // called while the team line's own variable steps).
    void ShowGroup(int side);
    void TakeTeam(int side);

    TeamGroups m_groups;
    Side m_sides[2];
    MatchChoice m_choice;
    bool m_chosen = false;
};

class FriendlySettingsMenu : public Menu {
public:
    static const MenuInfo m_Info;
    static constexpr const char* kDocument = "FriendlySettingsMenu";
    // The half lengths offered, in minutes.
    static constexpr int kHalfLengths[] = {1, 2, 3, 4, 5, 10, 15, 20, 45};
    static constexpr int kHalfLengthCount = int(sizeof kHalfLengths / sizeof kHalfLengths[0]);
    // How a draw after normal time is decided, as game-end rules: it stands,
    // penalties, extra time, extra time and then penalties.
    static constexpr int32_t kDrawRules[] = {1, 2, 5, 6};

    FriendlySettingsMenu(TextID title, MenuItemControl* control, Predicate predicate, MatchChoice* choice);
    void Setup() override;
    void Exit() override;

private:
    static void KickOff(FunctionItem* item);

    MatchChoice* m_choice;
    int32_t m_halfIndex = 0;
    int32_t m_stadiumIndex = 0;
    int32_t m_drawIndex = 0;
    std::vector<std::unique_ptr<MenuVariable>> m_variables;
    std::vector<UnicodeString> m_halfNames;
    std::vector<UnicodeString> m_stadiumNames;
    std::unique_ptr<Menu> m_kickOffScreens;
};

}  // namespace ogmenus
