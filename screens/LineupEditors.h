#pragma once
// The editors a team-management half opens as popups: the starting line-up
// (swap two players), the shirt numbers, and the formation, the thirds'
// flags and the strategy.
#include <cstdint>

#include "menu/SelectionItem.h"
#include "screens/PlayerList.h"

class FormationDisplayMarkers;
class TeamManager;
struct LineLayout;

class StartingLineupPopupMenu : public PlayerListPopupMenu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::StartingLineupPopupMenu;
    static constexpr const char* kDocument = "StartingLineupPopupMenu";

    StartingLineupPopupMenu(TextID title, MenuItemControl* control, Predicate predicate, TeamManager* team);

    void Setup() override;
    void ProcessMenu(Controller** controllers) override;
    // The screen's compare entry is live while the line-up is open.
    void Open() override;
    void Close() override;
    // CROSS on a row: the first marks, the second swaps (or, in a match,
    // cancels the ready substitution of the two).
    void Choose(PlayerMenuItem* row);
    // Swaps the marked player and the second one through the team; the
    // selection is cleared in every case. True when the team took it.
    bool DoSwap();
};

class ShirtNumberEditPopupMenu : public PlayerListPopupMenu {
public:
    static const MenuInfo m_Info;
    ShirtNumberEditPopupMenu(TextID title, MenuItemControl* control, Predicate predicate, TeamManager* team);
    void Setup() override;
    void ProcessMenu(Controller** controllers) override;
    // A number row.
    PlayerMenuItem* CreateRow(const StaticPlayerData* player) override;
    // The two players exchange shirt numbers; the sound says whether they
    // were equal (17) or not (4).
    int ExchangeNumbers(int64_t a, int64_t b);
};

class FormationSelectionItem : public SelectionBase {
public:
    FormationSelectionItem(TextID title, MenuItemControl* control, Predicate predicate, TeamManager* team,
                           FormationDisplayMarkers* display);
    void Update() override;
    bool Previous() override { return Step(false); }
    bool Next() override { return Step(true); }
    void DisplayCurrentItem(MenuGraphicList& list) override;
    // "4 - 4 - 2".
    void Label(char* out, int size) const;

private:
    bool Step(bool forward);
    TeamManager* m_team;
    FormationDisplayMarkers* m_display;
    MenuString m_value;
};

class ThirdSelectionItem : public SelectionBase {
public:
    ThirdSelectionItem(TextID title, MenuItemControl* control, Predicate predicate, TeamManager* team, int third,
                       FormationDisplayMarkers* display);
    bool Previous() override { return Step(false); }
    bool Next() override { return Step(true); }
    int Third() const { return m_third; }

private:
    bool Step(bool forward);
    TeamManager* m_team;
    int m_third;
    FormationDisplayMarkers* m_display;
};

class StrategySelectionItem : public SelectionBase {
public:
    // Picture and text by strategy index 0 to 5.
    static const char* const kSymbols[6];
    static const TextID kTexts[6];

    StrategySelectionItem(TextID title, MenuItemControl* control, Predicate predicate, TeamManager* team);
    void Update() override;
    bool Previous() override;
    bool Next() override;
    void DisplayCurrentItem(MenuGraphicList& list) override;
    int Strategy() const { return m_strategy; }
    // The index's text, or "Error" outside 0 to 5.
    static void StrategyText(int index, MenuString& out);

private:
    TeamManager* m_team;
    int m_strategy = 0;
    MenuString m_value;
};

class TeamFormationPopupMenu : public PopupMenu {
public:
    static constexpr TextID kTitle = 1528;
    TeamFormationPopupMenu(TextID title, MenuItemControl* control, Predicate predicate, TeamManager* team);

    void Setup() override;
    void ProcessMenu(Controller** controllers) override;
    void PostClose(Menu* menu, bool useDelay, bool withSound) override;
    void SetFormationDisplay(FormationDisplayMarkers* display) { m_display = display; }

    // In a match the AI rebuilds the team's formation lines as it leaves.
    static void (*ms_refreshTeamFormation)(int32_t side);

private:
    TeamManager* m_team;
    FormationDisplayMarkers* m_display = nullptr;
};
