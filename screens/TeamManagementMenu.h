#pragma once
// A half of the team-management screen, in its least form until that screen
// lands: the team it edits and the message box it opens when that team's
// starting line-up cannot play (a starter injured or suspended), which the
// half's "ready" line asks for instead of confirming.
#include <cstdint>

#include "menu/Menu.h"

class NonconfirmBoxPopup;
class TeamManager;

class TeamManagementMenu : public Menu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::TeamManagementMenu;
    static constexpr const char* kDocument = "DefaultMenu";
    // The invalid team's message.
    static constexpr TextID kInvalidTeamText = 920;

    TeamManagementMenu(TextID title, MenuItemControl* control, Predicate predicate);
    TeamManagementMenu(const UnicodeString& title, MenuItemControl* control, Predicate predicate);
    ~TeamManagementMenu() override;

    void SetTeamManager(TeamManager* team) { m_teamManager = team; }
    TeamManager* GetTeamManager() const { return m_teamManager; }
    // Posts the open of the half's invalid-team message (made on first use,
    // fading in and out), on the half's stream.
    void OpenInvalidTeamPopup();
    NonconfirmBoxPopup* InvalidTeamPopup() const { return m_invalidTeamPopup; }

    int32_t m_valid = 1;

private:
    TeamManager* m_teamManager = nullptr;
    NonconfirmBoxPopup* m_invalidTeamPopup = nullptr;
};
