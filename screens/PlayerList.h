#pragma once
// Squads as lists: one row per player (name, shirt number, the position's
// short name on its colour), eleven rows shown at once and coloured by the
// player's part in the match, a player marked with SQUARE and compared with
// the one under the cursor; the player's information and season figures
// follow the cursor where the screen has them.
#include <cstdint>

#include "menu/PopupMenu.h"
#include "menu/graphics/MenuCursor.h"

class FormationDisplayMarkers;
class PlayerComparisonPopupMenu;
class TeamManagementMenu;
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

    // Row colours: light, grey, and the bench's orange.
    static constexpr RGBA32 kLight{230, 230, 230, 128};
    static constexpr RGBA32 kGrey{195, 195, 195, 128};
    static constexpr RGBA32 kBench{252, 204, 124, 128};

    PlayerListPopupMenu(TextID title, MenuItemControl* control, Predicate predicate, TeamManager* team);
    ~PlayerListPopupMenu() override;
    PlayerListPopupMenu(const PlayerListPopupMenu&) = delete;
    PlayerListPopupMenu& operator=(const PlayerListPopupMenu&) = delete;

    void DisplayMenu() override;
    void ProcessMenu(Controller** controllers) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(XmlNode* node) override;
    void PostClose(Menu* menu, bool useDelay, bool withSound) override;
    void Open() override;
    void Close() override;
    void CursorUp() override;
    void CursorDown() override;
    // The second player's list cursor and marker.
    void UsePlayer2Cursor() override;
    // The rows laid out and coloured by their part in the match.
    void StandardDisplay(ViewPort* viewPort) override;

    // One row per squad entry with a player, below the players to list.
    virtual void AddPlayersToMenu();
    // The row of one player (the plain list's: available by PlayerAvailable).
    virtual PlayerMenuItem* CreateRow(const StaticPlayerData* player);
    // Re-binds (in a match) and re-formats every row.
    void RefreshItems();
    void ClearMarkedPlayer();
    // The marked player against the one under the cursor (himself: against
    // nobody); false without a mark, a row or a comparison popup.
    bool ComparePlayers();
    // SQUARE on a row: marks him when nobody is, then opens the comparison.
    void Compare(PlayerMenuItem* row);
    // The information and season figures of the player under the cursor.
    void UpdateCompanionPopups();
    // The enclosing screen's compare entry, dimmed while false.
    void SetCompareLegend(bool available);
    // The nearest team-management half among the parents; null without one.
    TeamManagementMenu* EnclosingTeamManagementMenu() const;
    // The row's colour: by his squad place, substitution and availability.
    RGBA32 RowColour(PlayerMenuItem* row, bool* substitutedOff) const;
    PlayerComparisonPopupMenu* ComparisonPopup() const { return m_comparisonPopup; }
    PopupMenu* InfoPopup() const { return m_infoPopup; }
    PopupMenu* SeasonStatsPopup() const { return m_seasonStatsPopup; }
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
    MenuMarkerCursorControl m_marker;

protected:
    void DeleteCompanions();
    PlayerComparisonPopupMenu* m_comparisonPopup = nullptr;
    // The menu module's companions; null without the module or the context.
    PopupMenu* m_infoPopup = nullptr;
    PopupMenu* m_seasonStatsPopup = nullptr;
};
