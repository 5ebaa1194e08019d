#pragma once
// Squads as lists: one row per player (name, shirt number, the position's
// short name on its colour), eleven rows shown at once, a player marked with
// CROSS and compared with the next.
#include <cstdint>

#include "menu/PopupMenu.h"

class FormationDisplayMarkers;
class TeamManager;
struct StaticPlayerData;

class PlayerMenuItem : public MenuItem {
public:
    static constexpr const MenuInfo& m_Info = menu_records::PlayerMenuItem;
    // The position's short name by position code 0 to 5.
    static const TextID kPositionNames[6];

    PlayerMenuItem(const UnicodeString& title, MenuItemControl* control, Predicate predicate,
                   const StaticPlayerData* player, TeamManager* team, bool showShirtNumber);

    void Execute(Controller** controllers) override;
    void Display(MenuGraphicList& list) override;
    void Update() override;

    // The squad entry's id; -1 without one.
    int64_t GetPlayerId() const;
    const StaticPlayerData* GetPlayer() const { return m_player; }
    void SetPlayer(const StaticPlayerData* player) { m_player = player; }
    void SetPlayerNameFormat(const MenuString& f);
    void SetShirtNumberFormat(const MenuString& f);
    void SetPlayerTypeFormat(const MenuString& f);
    // The position's box colour (unchanged for codes past 5).
    static bool PositionColour(int position, RGBA32& colour);

    TeamManager* m_team;
    const StaticPlayerData* m_player;
    MenuString m_nameString;
    MenuString m_positionString;
    RGBA32 m_positionColour{0, 0, 0, 128};
    MenuString m_shirtNumber;
    float m_cardX = 0, m_ratingX = 0, m_nameX = 0, m_shirtX = 0, m_fatigueX = 0, m_typeX = 0, m_subX = 0;
    int32_t m_showShirtNumber;
};

// A row of the shirt-number editor: LEFT and RIGHT step the player's number
// between two arrows, past the numbers his team-mates wear.
class ShirtNumberMenuItem : public PlayerMenuItem {
public:
    static const MenuInfo m_Info;
    // The gap from the left arrow to the right one.
    static constexpr float kArrowGap = 0.05f;

    ShirtNumberMenuItem(const UnicodeString& title, MenuItemControl* control, Predicate predicate,
                        const StaticPlayerData* player, TeamManager* team);
    ~ShirtNumberMenuItem() override;
    ShirtNumberMenuItem(const ShirtNumberMenuItem&) = delete;
    ShirtNumberMenuItem& operator=(const ShirtNumberMenuItem&) = delete;

    void Execute(Controller** controllers) override;
    void Display(MenuGraphicList& list) override;
    void Update() override;

    // The next number (1 to 99, round at either end) that no team-mate
    // wears; false, with the refusal sound, when every other one is taken.
    bool StepNumber(bool up);
    const MenuString& NumberString() const { return m_number; }

private:
    MenuGraphicInstance* m_leftArrow = nullptr;
    MenuGraphicInstance* m_rightArrow = nullptr;
    MenuString m_number;
};

class PlayerListPopupMenu : public PopupMenu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::PlayerListPopupMenu;
    static constexpr int kRowsShown = 11;
    static constexpr int kSfxMark = 16;
    static constexpr int kSfxUnmark = 17;

    PlayerListPopupMenu(TextID title, MenuItemControl* control, Predicate predicate, TeamManager* team);

    void ProcessMenu(Controller** controllers) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(XmlNode* node) override;
    void PostClose(Menu* menu, bool useDelay, bool withSound) override;

    // One row per squad entry with a player, below the players to list.
    virtual void AddPlayersToMenu();
    // The row of one player (the plain list's: available by PlayerAvailable).
    virtual PlayerMenuItem* CreateRow(const StaticPlayerData* player);
    // Re-binds (in a match) and re-formats every row.
    void RefreshItems();
    void ClearMarkedPlayer();
    // The row's player becomes the marked one (sound 16, the captain marker
    // on him).
    void MarkPlayer(PlayerMenuItem* row);
    PlayerMenuItem* SelectedRow();
    void SetFormationDisplay(FormationDisplayMarkers* display) { m_formationDisplay = display; }
    FormationDisplayMarkers* GetFormationDisplay() const { return m_formationDisplay; }
    TeamManager* GetTeamManager() const { return m_team; }

    // In a match a player waiting to go off in a substitution that is not
    // ready yet cannot be picked.
    static bool PlayerAvailable(MenuItem* item);

    int32_t m_playersToList = 0;
    int64_t m_markedId = -1;
    int64_t m_secondId = -1;
    MenuItem* m_markedItem = nullptr;
    TeamManager* m_team;
    FormationDisplayMarkers* m_formationDisplay = nullptr;
    MenuString m_cardFormat, m_subFormat, m_nameFormat, m_shirtFormat, m_fatigueFormat, m_typeFormat,
        m_ratingFormat;
};
