#pragma once
// One team's squad to choose a player from for the replace-player screen:
// a scroll bar, the team's name, and a yes/no question before the choice is
// handed back.
#include <cstdint>

#include "menu/TablePopupMenuWithScrollBar.h"
#include "menu/graphics/MenuShapes.h"
#include "screens/PlayerList.h"

class ConfirmPopup;
class ScrollBar;

class PlayerSelectPopupMenu : public PlayerListPopupMenu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::PlayerSelectPopupMenu;
    static constexpr int16_t kNoChoice = 0x7FFF;
    static constexpr float kScrollBarWidth = 0.014f;
    // The questions: bring a player in, or replace one with him.
    static constexpr TextID kBringInQuestion = 1526;
    static constexpr TextID kReplaceQuestion = 1527;

    PlayerSelectPopupMenu(TextID title, MenuItemControl* control, Predicate predicate, TeamManager* team);
    ~PlayerSelectPopupMenu() override;

    void DisplayMenu() override;
    void ProcessMenu(Controller** controllers) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(XmlNode* node) override;
    void AddPlayersToMenu() override;

    // The question for the row's player: %p1 him, %p2 the player replaced
    // (1527; 1526 without one), %t his team.
    UnicodeString Question(const PlayerMenuItem& row, int16_t replaced) const;
    // The player confirmed; kNoChoice until one is.
    int16_t ChosenId() const { return m_chosenId; }
    ScrollBar* GetScrollBar() const { return m_scrollBar; }
    ConfirmPopup* GetConfirmPopup() const { return m_confirmPopup; }
    const MenuString& TeamName() const { return m_teamName; }

    int16_t m_chosenId = kNoChoice;
    // The thumb's steps and size as last laid out.
    TablePopupMenuWithScrollBar::ThumbLayout m_thumb{0, 0, 0.0f, 0.0f};

private:
    void CreateScrollBar();
    void UpdateScrollBar();

    ConfirmPopup* m_confirmPopup = nullptr;
    // The row the question is about.
    PlayerMenuItem* m_questionRow = nullptr;
    MenuString m_teamName;
    ScrollBar* m_scrollBar = nullptr;
    NDCPoint m_scrollBarPosition{0.0f, 0.0f, 0.5f, 1.0f};
    float m_scrollBarWidth = kScrollBarWidth;
};
