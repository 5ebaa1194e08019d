#pragma once
// The team-management screen: both teams of the match side by side, each
// half driven by the pads that play for its team, with the editors of the
// line-up, the formation and tactics, the team assignments and (by context)
// the shirt numbers, a small pitch per team and a ready line per half.
#include <cstdint>

#include "menu/Menu.h"
#include "menu/TwinMenu.h"
#include "menu/graphics/MenuShapes.h"

class FormationDisplayMarkers;
class NonconfirmBoxPopup;
class PopupMenuSelectionItem;
class TeamManager;

class TeamManagementMenu : public Menu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::TeamManagementMenu;
    static constexpr const char* kDocument = "DefaultMenu";
    // The invalid team's message.
    static constexpr TextID kInvalidTeamText = 920;
    // The legend's compare entry (SQUARE).
    static constexpr TextID kCompareLegend = 1575;

    TeamManagementMenu(TextID title, MenuItemControl* control, Predicate predicate);
    TeamManagementMenu(const UnicodeString& title, MenuItemControl* control, Predicate predicate);
    ~TeamManagementMenu() override;

    void Setup() override;
    void Exit() override;
    void DisplayMenu() override;
    void ReadDefaultValues(XmlNode* node) override;
    void SetControllerID(uint8_t id) override;
    void CreateLegend() override;
    // The second player's cursor, for the half and every editor it makes.
    void UsePlayer2Cursor() override;
    bool UsesPlayer2Cursor() const { return m_player2Cursor; }

    // Process-wide: 1 and 2 add the shirt-number editor; 0 after each
    // construction.
    static int32_t m_Context;
    // The context of the front end's next match (gMatchData): 1 a season
    // fixture (each player's information and season figures beside the
    // lists, shirt numbers offered), 2 a friendly with an edited team (the
    // information in its wide look, shirt numbers offered), 3 the challenge
    // (the wide information only), 0 any other match (neither).
    static int32_t ContextOfMatch();

    // The editors in their order (the shirt numbers only by context).
    PopupMenuSelectionItem* EditorChooser() const { return m_chooser; }
    void SetFormationDisplay(FormationDisplayMarkers* display) { m_formationDisplay = display; }
    FormationDisplayMarkers* GetFormationDisplay() const { return m_formationDisplay; }
    // The three column headers of a player list.
    static const TextID kColumnHeaders[3];

    void SetTeamManager(TeamManager* team) { m_teamManager = team; }
    TeamManager* GetTeamManager() const { return m_teamManager; }
    // Posts the open of the half's invalid-team message (made on first use,
    // fading in and out), on the half's stream.
    void OpenInvalidTeamPopup();
    NonconfirmBoxPopup* InvalidTeamPopup() const { return m_invalidTeamPopup; }

    int32_t m_valid = 1;

    NDCPoint m_popupStart{0.05f, 0.2f, 0.5f, 1.0f};
    NDCPoint m_popupEnd{0.45f, 0.75f, 0.5f, 1.0f};
    NDCPoint m_comparisonPos, m_playerSelectPos, m_seasonStatsStart, m_playerInfoStart;
    MenuRect m_teamColours[2];
    bool m_rightHalf = false;

private:
    TeamManager* m_teamManager = nullptr;
    NonconfirmBoxPopup* m_invalidTeamPopup = nullptr;
    PopupMenuSelectionItem* m_chooser = nullptr;
    FormationDisplayMarkers* m_formationDisplay = nullptr;
    bool m_player2Cursor = false;
};

// The two halves as one screen (document "TeamManagementMenu"): the home
// team's half and the away team's, the one listed first on the left.
class TeamManagementTwinMenu : public TwinMenu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::TeamManagementTwinMenu;
    static constexpr const char* kDocument = "TeamManagementMenu";
    static constexpr int kNameLimit = 19;

    TeamManagementTwinMenu(TextID title, MenuItemControl* control, Predicate predicate);
    ~TeamManagementTwinMenu() override;

    void DisplayMenu() override;
    void ProcessMenu(Controller** controllers) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(XmlNode* node) override;
    void SetControllerID(uint8_t id) override;

    // Halves by team: 0 home, 1 away.
    TeamManagementMenu* Half(int team) const { return team == 0 || team == 1 ? m_halves[team] : nullptr; }
    FormationDisplayMarkers* Display(int team) const { return team == 0 || team == 1 ? m_displays[team] : nullptr; }
    // Each playing pad drives its team's half; a half without one stays
    // confirmed (the computer plays it).
    void AssignPads();
    // A team name as a half's title: at most 19 characters, then ".".
    static UnicodeString HalfTitle(const UnicodeString& name);
    // The check of the halves' pads, once a frame before the twin's own
    // processing; true when it closed something (an editor of a half whose
    // only pad went, or the screen when no half's pad is left).
    bool CheckPads(Controller** controllers);
    // The pad driving a team's half, -1 when the computer plays it.
    int32_t HalfPad(int team) const { return team == 0 || team == 1 ? m_halfPads[team] : -1; }
    // Called as the twin closes into its next menu in the front end.
    static void (*ms_onConfirmed)();

    int32_t m_ownPad = -1;

private:
    void CloseAll();
    TeamManagementMenu* m_halves[2] = {nullptr, nullptr};
    int32_t m_halfPads[2] = {-1, -1};
    FormationDisplayMarkers* m_displays[2] = {nullptr, nullptr};
    NDCPoint m_homePitchPos{0.425f, 0.425f, 0.5f, 1.0f}, m_awayPitchPos{0.425f, 0.625f, 0.5f, 1.0f};
    bool m_homePitchRead = false, m_awayPitchRead = false;
    MenuString m_titles[2];
};
