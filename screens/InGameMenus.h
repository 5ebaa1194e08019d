#pragma once
// The menus of a match on the InGameMenu base: the pause menu, the
// statistics between or after periods, the end-of-match question, the
// message menus and the restart message.
#include <cstdint>
#include <memory>

#include "screens/InGameMenu.h"
#include "screens/TextBox.h"

class ConfirmPopup;

class PauseMenu : public InGameMenu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::PauseMenu;
    static constexpr int32_t kResume = 331;
    static constexpr int32_t kReplay = 69;
    static constexpr TextID kRestartQuestion = 332;
    static constexpr TextID kQuitQuestion = 333;
    static constexpr TextID kLegendSelect = 348;
    // Set when the player quits a match from the pause menu.
    static int32_t m_HasQuitExhibition;

    PauseMenu(TextID title, MenuItemControl* control, Predicate predicate);
    void ProcessMenu(Controller** controllers) override;
    void Setup() override;
    void CreateLegend() override;

    ConfirmPopup* m_quitQuestion = nullptr;
    // Null in the match kinds that cannot be restarted.
    ConfirmPopup* m_restartQuestion = nullptr;
    Menu* m_controllerMenu = nullptr;

private:
    void QuitMatch();
};

class GameStatsPanelMenu : public InGameMenu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::GameStatsPanelMenu;
    GameStatsPanelMenu(TextID title, MenuItemControl* control, Predicate predicate);
    ~GameStatsPanelMenu() override;
    void ProcessMenu(Controller** controllers) override;
    void Setup() override;
    void Exit() override;
    void CreateLegend() override { Menu::CreateLegend(); }

private:
    class GameStatsPanel* m_panel = nullptr;
};

// A yes-or-no question opened over the menu, which draws nothing itself.
class InGameQuestionMenu : public InGameMenu {
public:
    InGameQuestionMenu(TextID title, MenuItemControl* control, Predicate predicate);
    ~InGameQuestionMenu() override;
    void DisplayMenu() override {}
    void Setup() override;
    ConfirmPopup* Question() const { return m_question; }

protected:
    ConfirmPopup* m_question = nullptr;
};

// At the end of a season match: play it again, or back to the front end.
class InGameRestartMenu : public InGameQuestionMenu {
public:
    using InGameQuestionMenu::InGameQuestionMenu;
    void DisplayMenu() override;
    void ProcessMenu(Controller** controllers) override;
};

// The menu's title shown in a text box, without items.
class InGameMessageMenu : public InGameMenu {
public:
    InGameMessageMenu(TextID title, MenuItemControl* control, Predicate predicate);
    void DisplayMenu() override;
    void Setup() override;
    void CreateLegend() override;
    TextBox& Box() { return m_textBox; }

protected:
    TextBox m_textBox;
    UnicodeString m_text;
};

// "Restarting": asks for the restart as soon as it has opened.
class InGameRestartMessage : public InGameMessageMenu {
public:
    static constexpr TextID kText = 1603;
    using InGameMessageMenu::InGameMessageMenu;
    void ProcessMenu(Controller** controllers) override;
    void Setup() override;
};

// Opens a restart message as the menu's next menu.
void OpenRestartMessage(Menu* menu);
