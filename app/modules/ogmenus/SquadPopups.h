#pragma once
// The squad screens' companions that the module keeps: a player's
// information and his season figures beside the team-management lists, and
// the replace-player screen's choice of a team and then a player of its
// squad (the program's player select asks the question and answers here).
#include <cstdint>
#include <memory>
#include <vector>

#include "data/StaticTeamData.h"
#include "manage/match/MatchManager.h"
#include "menu/TablePopupMenu.h"

#include "app/modules/ogmenus/ModuleQuestions.h"

class PlayerSelectPopupMenu;

// The texts of the squad companions and the team choice.
namespace squad_texts {
enum : int {
    kName = 2876,
    kPosition = 2877,
    kAge = 2878,
    kRating = 2879,
    kChooseFromSquad = 2880,
    kMinutes = 2881,
    kGoals = 2882,
    kAssists = 2883,
    kBookings = 2884,
    kSendingsOff = 2885,
};
}  // namespace squad_texts

// Who the player is: name, position, age and rating, two columns.
class OGMENUS_EXPORT PlayerInfoPopupMenu : public TablePopupMenu {
public:
    static const MenuInfo m_Info;
    PlayerInfoPopupMenu(TextID title, MenuItemControl* control, Predicate predicate, TeamManager* team);
    static PlayerInfoPopupMenu* Make(TextID title, MenuItemControl* control, Predicate predicate, TeamManager* team);

    void SetPlayerId(int player);
    // The rows for the player; `refresh` lays them out again at once.
    void CreateTable(bool refresh);
    int PlayerId() const { return m_player; }

private:
    TeamManager* m_team;
    int m_player = -1;
};

// His season so far for his team: minutes, goals, assists and cards.
class OGMENUS_EXPORT KzSeasonStatsPopupMenu : public TablePopupMenu {
public:
    static const MenuInfo m_Info;
    KzSeasonStatsPopupMenu(TextID title, MenuItemControl* control, Predicate predicate, bool headerRow, bool unused);
    static KzSeasonStatsPopupMenu* Make(TextID title, MenuItemControl* control, Predicate predicate, bool headerRow,
                                        bool unused);

    void SetPlayerId(int16_t player);
    void CreateTable(bool refresh);
    // The figures shown, in row order.
    static constexpr int kRows = 5;
    uint32_t Figure(int row) const { return row >= 0 && row < kRows ? m_figures[row] : 0; }

private:
    int16_t m_player = -1;
    uint32_t m_figures[kRows] = {};
};

// The team list's state: the teams chosen and highlighted, and whether a
// player of one was confirmed.
class OGMENUS_EXPORT TeamListPopup {
public:
    void Choose(int16_t team);
    void ClearSelectedTeamIds();
    void ClearHighlightedStatusOfTeams();
    void SetFlag(int flag);
    int Flag() const { return m_flag; }
    int16_t SelectedTeam() const { return m_selected.empty() ? int16_t(-1) : m_selected.back(); }
    bool IsHighlighted(int16_t team) const;

private:
    std::vector<int16_t> m_selected;
    std::vector<int16_t> m_highlighted;
    int m_flag = 0;
};

// The replace-player screen's line: every other team, one chosen opens its
// squad in the player select; a confirmed player is exchanged with the one
// being replaced.
class OGMENUS_EXPORT TeamSelectPopupMenu : public PopupMenu {
public:
    static const MenuInfo m_Info;
    static constexpr int kRowsShown = 11;
    TeamSelectPopupMenu(TextID title, MenuItemControl* control, Predicate predicate);
    ~TeamSelectPopupMenu() override;

    void Setup() override;
    void Exit() override;
    void ProcessMenu(Controller** controllers) override;

    // 0 browsing, 1 a player confirmed (two bits).
    void SetState(int state);
    int State() const { return m_stateBits; }
    TeamListPopup* GetPtrTeamListPopup();
    PlayerSelectPopupMenu* PlayerSelect() const { return m_playerSelect.get(); }
    // The squad of `team` in the player select, opened over the list.
    void OpenSquad(int16_t team);

private:
    static void TeamChosen(FunctionItem* item);

    uint8_t m_stateBits = 0;
    TeamListPopup m_teamList;
    StaticTeamData m_squad;
    TeamManager m_squadManager;
    std::unique_ptr<PlayerSelectPopupMenu> m_playerSelect;
};
