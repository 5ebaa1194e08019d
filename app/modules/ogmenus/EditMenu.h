#pragma once
// The front end's Edit screens: a team and one of its players chosen, the
// player's names typed and his abilities moved within a skill budget, the
// player swapped with one of another squad, and a search over every player.
// What the user changes goes into the stats database's customisation
// buffer; the Memory card screen saves that buffer to the card.
#include <cstdint>
#include <memory>
#include <vector>

#include "data/StatsRecords.h"
#include "menu/Menu.h"
#include "menu/MenuVariable.h"
#include "menu/text/UnicodeString.h"

#include "app/modules/ogmenus/ModuleQuestions.h"

class MenuPlayer;
class SelectionItem;
class TeamSelectPopupMenu;
class TextItem;
class TextEntryMenu;

// The texts of the Edit, Memory card and Extras screens.
namespace edit_texts {
enum : int {
    kEdit = 1760,
    kTeam = 1761,
    kPlayer = 1762,
    kEditPlayer = 1763,
    kReplacePlayer = 1764,
    kPlayerSearch = 1765,
    kFirstName = 1766,
    kSurname = 1767,
    kSkillLeft = 1768,   // "%d"
    kSaveChanges = 1769,
    kChangesSaved = 1770,
    kChangesRefused = 1771,
    kNoPlayer = 1772,
    kPosition = 1773,
    kRating = 1774,
    kSearch = 1775,
    kFound = 1776,       // "%d"
    kReplaceWith = 1777, // "%s"
    kReplaced = 1778,
    kCannotReplace = 1779,
    kAnyChoice = 1780,
    kNationality = 2450,
    // The replace-player screen's legend: choosing and moving among the
    // players found, dimmed while a squad's list has the keys.
    kReplaceLegend = 915,
    kBrowseLegend = 916,
};
}  // namespace edit_texts

// The edit screen's root: the team, the player, and the three editors.
class OGMENUS_EXPORT EditMenu : public Menu {
public:
    static const MenuInfo m_Info;
    EditMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document = "EditMenu");

    void Setup() override;
    void Exit() override;
    void ReOpen() override;

    // The team being edited (a team id of the database).
    static int32_t ms_team;

private:
    static void TeamChanged(SelectionItem* item);
    void RefreshPlayerLine();

    std::unique_ptr<MenuVariable> m_teamVariable;
    std::vector<UnicodeString> m_teamNames;
    MenuItem* m_playerLine = nullptr;
};

// The squad of the chosen team; selecting a player chooses him and goes
// back.
class OGMENUS_EXPORT KzSelectPlayerMenu : public Menu {
public:
    static const MenuInfo m_Info;
    KzSelectPlayerMenu(TextID title, MenuItemControl* control, Predicate predicate,
                       const char* document = "SelectPlayerMenu");

    void Setup() override;
    void Exit() override;

    // The player chosen last; -1 before any.
    static int16_t GetSelectedId();
    static void SetSelectedId(int16_t player) { ms_selectedId = player; }

private:
    static int16_t ms_selectedId;
};

// The player's names and abilities. The budget is the sum of his abilities
// as he was when the screen opened: a slider step that would spend more is
// undone by the slider itself.
class OGMENUS_EXPORT KzEditPlayerStatsMenu : public Menu {
public:
    static const MenuInfo m_Info;
    static constexpr int kNameChars = 20;
    static constexpr int kLowest = 1;
    static constexpr int kHighest = 99;

    KzEditPlayerStatsMenu(TextID title, MenuItemControl* control, Predicate predicate,
                          const char* document = "EditPlayerStatsMenu");
    ~KzEditPlayerStatsMenu() override;

    void Setup() override;
    void Exit() override;
    void ReOpen() override;
    void ProcessMenu(Controller** controllers) override;
    void DisplayMenu() override;

    // The 3D figure beside the abilities (null before a player is chosen or
    // when the disc lacks his clothes).
    MenuPlayer* Figure() const { return m_figure.get(); }
    // The open editor's figure goes before the meshes and pictures it is
    // drawn with (the front end ending with the editor open).
    static void ReleaseFigure();

    // The budget less what the open editor's abilities spend; 0 with no
    // editor open.
    static void CalcSkillRemaining();
    static int32_t m_RemainingSkill;

    // Writes the edited names and abilities (with the rating they make) to
    // the database's customisations; false when the buffer refused one.
    bool SaveChanges();

private:
    static void SaveChosen(FunctionItem* item);
    void RefreshLines();
    void DropFigure();

    static KzEditPlayerStatsMenu* ms_open;
    int16_t m_player = -1;
    int16_t m_team = -1;
    AbilityStats m_stats;
    int32_t m_budget = 0;
    uint16_t m_firstName[kNameChars + 1] = {};
    uint16_t m_surname[kNameChars + 1] = {};
    // Per name: a name the user did not type is never written back (the
    // field may hold less of a long name than the database has).
    bool m_namesEdited[2] = {false, false};
    std::vector<std::unique_ptr<MenuVariable>> m_variables;
    TextItem* m_nameLine = nullptr;
    TextItem* m_skillLine = nullptr;
    int32_t m_shownRemaining = -1;
    std::unique_ptr<MenuPlayer> m_figure;
};

// A player of another squad found by position and rating, and the two
// exchanged between their teams.
class OGMENUS_EXPORT ReplacePlayerMenu : public Menu {
public:
    static const MenuInfo m_Info;
    static constexpr int kMaxRows = 40;
    ReplacePlayerMenu(TextID title, MenuItemControl* control, Predicate predicate,
                      const char* document = "ReplacePlayerMenu");
    ~ReplacePlayerMenu() override;

    void Setup() override;
    void Exit() override;
    // 915 on select, 916 on the up and down keys, then back.
    void CreateLegend() override;
    // The two entries of the screen's own list, dimmed while a squad's list
    // is up (its BACK puts them back).
    void DimListLegend(bool dimmed);

    // The screen while it is open; null otherwise.
    static ReplacePlayerMenu* m_pCurrentInstance;

    // The chosen player and `incoming` change teams (and squad slots):
    // false, changing nothing, when either is not where he should be.
    static bool Exchange(int16_t team, int16_t outgoing, int16_t incoming);
    // The first line: a team, then a player of its squad.
    TeamSelectPopupMenu* GetTeamSelectPopup();

private:
    static void Chosen(FunctionItem* item);
    TeamSelectPopupMenu* m_teamSelect = nullptr;
};

// The search over every player: position group, rating band and
// nationality, the count found and the first of them.
class OGMENUS_EXPORT PlayerSearchMenu : public Menu {
public:
    static const MenuInfo m_Info;
    static constexpr int kShownRows = 20;
    PlayerSearchMenu(TextID title, MenuItemControl* control, Predicate predicate,
                     const char* document = "PlayerSearchMenu");

    void Setup() override;
    void Exit() override;

    // The nationalities the search offers (those of the database's
    // players, by name), made as the front end starts and let go as it ends.
    static void InitialiseNationalityData();
    static void UninitialiseNationalityData();
    // The nationality at a choice of the line; -1 for any (choice 0).
    static int16_t NationalityAt(int32_t choice);

    static int32_t ms_positionGroup;  // 0-3, 4 any
    static int32_t ms_ratingBand;     // 0-4, 5 any
    static int32_t ms_nationality;    // 0 any, else a place in the list

private:
    static void RunSearch(FunctionItem* item);
    void ShowResults();

    std::unique_ptr<MenuVariable> m_positionVariable;
    std::unique_ptr<MenuVariable> m_ratingVariable;
    std::unique_ptr<MenuVariable> m_nationalityVariable;
    TextItem* m_countLine = nullptr;
    std::vector<MenuItem*> m_rows;
};
