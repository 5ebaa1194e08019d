#pragma once
// Two players side by side: the marked player of a list and the one under
// its cursor, six abilities a page over five pages (or, for the extended
// look, thirteen over two), values of 85 and above in blue.
#include <cstdint>

#include "menu/PopupMenu.h"

struct StaticPlayerData;

// The text of an ability's name (0 to 25); other indices answer the dash.
TextID GetSkillNameTextID(int ability);

class PlayerComparisonMenuItem : public MenuItem {
public:
    static constexpr const MenuInfo& m_Info = menu_records::PlayerComparisonMenuItem;
    // A row's ability stat: a blank row, and the yes/no property's row.
    static constexpr int32_t kBlankAbility = 26;
    static constexpr int32_t kYesNoRow = 1000;
    // A season row's blank.
    static constexpr int32_t kBlankSeasonStat = 25;
    // Values from here are drawn in the high colour.
    static constexpr int kHighValue = 85;
    static constexpr RGBA32 kLight{230, 230, 230, 128};
    static constexpr RGBA32 kHigh{155, 207, 243, 128};

    PlayerComparisonMenuItem(MenuItemControl* control, Predicate predicate, int unused);

    void Execute(Controller** controllers) override;
    void Display(MenuGraphicList& list) override;
    void Update() override;

    void SetStatNameFormat(const MenuString& f);
    void SetRatingOneFormat(const MenuString& f);
    void SetRatingTwoFormat(const MenuString& f);

    MenuString m_statName, m_ratingOne, m_ratingTwo;
    float m_ratingOneX = 0, m_ratingTwoX = 0, m_statNameX = 0;
    int32_t m_yesNoRow = 0;
    int32_t m_abilityMode = 1;
    int32_t m_abilityStat = 0;
    int32_t m_seasonStat = 0;

private:
    void UpdateAbility();
    void UpdateSeason();
    void Blank();
};

class PlayerComparisonPopupMenu : public PopupMenu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::PlayerComparisonPopupMenu;
    static constexpr const char* kDocument = "PlayerComparisonPopupMenu";
    static constexpr int kRows = 6;
    static constexpr int kPages = 5;
    // The ability of row r (0 to 5) on page p (1 to 5).
    static const int32_t kPageTable[kPages][kRows];

    PlayerComparisonPopupMenu(TextID title, MenuItemControl* control, Predicate predicate,
                              const char* document = kDocument);

    void DisplayMenu() override;
    void ProcessMenu(Controller** controllers) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(XmlNode* node) override;

    virtual void Init();
    virtual void CreateItems();
    virtual void UpdateItems();
    virtual void SetPlayers(const StaticPlayerData* one, const StaticPlayerData* two);

    // "J.S": the first name's and the surname's first letters, the stop only
    // between two.
    static UnicodeString ShortName(const StaticPlayerData& player);
    void SetTeamName(const UnicodeString& name) { m_teamName.m_text = name; }
    // The rows' ability stat on the current page.
    int32_t PageAbility(int row) const;

    const StaticPlayerData* m_playerOne = nullptr;
    const StaticPlayerData* m_playerTwo = nullptr;
    int32_t m_page = 1;
    int32_t m_pageCount = kPages;
    int32_t m_rowsPerPage = kRows;
    MenuString m_pageNumber, m_statNameFormat, m_ratingOneFormat, m_ratingTwoFormat, m_nameOne, m_nameTwo,
        m_teamName, m_statsTitle;

protected:
    void AddRow(int32_t ability);
};

// The extended look's comparison: every ability, thirteen a page.
class AbilityComparisonPopupMenu : public PlayerComparisonPopupMenu {
public:
    static const MenuInfo m_Info;
    static constexpr int kRows = 13;
    static constexpr int kPages = 2;

    AbilityComparisonPopupMenu(TextID title, MenuItemControl* control, Predicate predicate,
                               const char* document = "ExtendedPlayerComparisonPopupMenu");

    void Init() override;
    void CreateItems() override;
};
