#pragma once
// The team-assignment editor of a team-management half: the five special
// roles (the set-piece takers and the captain) with the player holding each;
// choosing a role opens a list of the starting players, and choosing one
// there makes him the holder.
#include <cstdint>

#include "screens/PlayerList.h"

class TeamManager;

// One role: its name on the first line, its holder on the second.
class TeamAssignmentMenuItem : public PlayerMenuItem {
public:
    static const MenuInfo m_Info;
    static constexpr int kRoles = 5;
    // The role's name by role code 0 to 4.
    static const TextID kRoleTexts[kRoles];
    // The holder's name and position box, from the row's place.
    static constexpr float kNameX = 0.08f, kBoxX = 0.025f;

    TeamAssignmentMenuItem(const UnicodeString& title, MenuItemControl* control, Predicate predicate, int role,
                           TeamManager* team);

    void Update() override;
    void Display(MenuGraphicList& list) override;
    void Execute(Controller** controllers) override;
    int NumLines() override { return 2; }
    int GetRole() const { return m_role; }

private:
    int m_role;
};

// The player picker: the starting players, the role's name over them, the
// cursor first on the role's holder.
class TeamAssignmentPlayerPopupMenu : public PlayerListPopupMenu {
public:
    static const MenuInfo m_Info;

    TeamAssignmentPlayerPopupMenu(TextID title, MenuItemControl* control, Predicate predicate, TeamManager* team);

    void Setup() override;
    void ReadDefaultValues(XmlNode* node) override;
    void DisplayMenu() override;
    void ProcessMenu(Controller** controllers) override;
    void SetSelected(MenuItem* item) override;
    // The screen's compare entry is live while the picker is open.
    void Open() override;
    void Close() override;
    // A row that only a player who can take the role may be chosen on.
    PlayerMenuItem* CreateRow(const StaticPlayerData* player) override;

    // A code outside 0 to 4 keeps the role's name as it was.
    void SetRole(int role);
    int GetRole() const { return m_role; }
    void SetCurrentHolder(int64_t id) { m_holder = id; }
    // Neither injured nor suspended, nor in a match sent off.
    static bool CanTakeRole(MenuItem* item);
    // The row's player takes the role and the picker closes (sound 4);
    // false, with nothing changed, for a row that cannot take it.
    bool GiveRole(PlayerMenuItem* row);

    MenuString m_assignmentText;

private:
    int m_role = 0;
    int64_t m_holder = -1;
};

// The roles' list (document "TeamAssignmentPopupMenu" in a team-management
// half).
class TeamAssignmentPopupMenu : public PopupMenu {
public:
    static const MenuInfo m_Info;

    TeamAssignmentPopupMenu(TextID title, MenuItemControl* control, Predicate predicate, TeamManager* team);
    ~TeamAssignmentPopupMenu() override;

    void Setup() override;
    void Exit() override;
    void ProcessMenu(Controller** controllers) override;
    void Open() override;
    void Close() override;
    void TriggerOpenTransition(bool forward) override;
    // The second player's cursor, for the roles and the picker.
    void UsePlayer2Cursor() override;

    void SetFormationDisplay(FormationDisplayMarkers* display) { m_formationDisplay = display; }
    TeamAssignmentPlayerPopupMenu* Picker() const { return m_picker; }
    TeamAssignmentMenuItem* SelectedRole();

private:
    TeamManager* m_team;
    TeamAssignmentPlayerPopupMenu* m_picker = nullptr;
    FormationDisplayMarkers* m_formationDisplay = nullptr;
    bool m_player2Cursor = false;
};
