#pragma once
// The career's squad and the end of its seasons. The squad screen lists the
// club's players and, first, opens the squad's table: a player list whose
// player information and season figures stand beside it and follow the
// cursor (the team-management lists' companions, in the season's context).
// The end-of-season screen shows what the finished season left: the club's
// medals over the career, the season's award winners and its report, whose
// items it frees as it goes.
#include <cstdint>
#include <memory>

#include "data/StaticTeamData.h"
#include "manage/match/MatchManager.h"
#include "screens/PlayerList.h"
#include "screens/TeamManagementMenu.h"

#include "app/modules/ogmenus/ModuleQuestions.h"

class CompetitionResultsItem;

namespace ogmenus {

// The club's squad in a player list, read only: SQUARE compares two of his
// players, the companions show the one under the cursor.
class OGMENUS_EXPORT CareerSquadTablePopupMenu : public PlayerListPopupMenu {
public:
    static const MenuInfo m_Info;
    static constexpr const char* kDocument = "CareerSquadTablePopupMenu";
    CareerSquadTablePopupMenu(TextID title, MenuItemControl* control, TeamManager* team);
    void Setup() override;
};

// The squad: the table's line, then a line for each player (his figures and
// his season in a box). It stands where the team-management halves stand
// for the list, so that the list finds the companions' places in its look.
class OGMENUS_EXPORT CareerSquadMenu : public TeamManagementMenu {
public:
    static const MenuInfo m_Info;
    static constexpr const char* kDocument = "CareerSquadMenu";
    CareerSquadMenu(TextID title, MenuItemControl* control, Predicate predicate);
    ~CareerSquadMenu() override;
    void Setup() override;
    void Exit() override;
    // The table closed: the players' lines again.
    void ReOpen() override;

    CareerSquadTablePopupMenu* Table() const { return m_table.get(); }

private:
    static void OpenTable(FunctionItem* item);
    // The table closed: the players' lines again, the cursor on the table's
    // line (a closing popup is no ReOpen of its parent, and leaves itself as
    // the parent's choice).
    static void TableClosed(Menu* table);
    void Clear();

    StaticTeamData m_squad;
    TeamManager m_manager;
    std::unique_ptr<CareerSquadTablePopupMenu> m_table;
};

// What the finished season left, opened over the hub as the season ends.
class OGMENUS_EXPORT CareerSeasonEndMenu : public Menu {
public:
    static const MenuInfo m_Info;
    static constexpr const char* kDocument = "CareerSeasonEndMenu";
    // `nextSeason`: the career goes on (else it is over).
    CareerSeasonEndMenu(MenuItemControl* control, bool nextSeason);
    ~CareerSeasonEndMenu() override;
    void Setup() override;
    void Exit() override;

    CompetitionResultsItem* Medals() const { return m_medals; }

private:
    void AddLine(const UnicodeString& text);

    bool m_nextSeason;
    CompetitionResultsItem* m_medals = nullptr;
};

}  // namespace ogmenus
