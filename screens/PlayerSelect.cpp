/*
 * Runs a scrolling list of one team's players in which picking a row raises a yes/no question
 * before the pick counts. Setup fills the rows and then builds the scroll bar, whose thumb is
 * sized from the row count. ProcessMenu carries the choice across frames: the select key opens the
 * question over the list, a later frame finds it answered, and a yes stores the id in m_chosenId
 * and posts the close. m_questionRow ties those frames together while the question holds the
 * selection. The scroll bar and the question belong to this menu and are deleted here.
 */
#include "screens/PlayerSelect.h"

#include <algorithm>

#include "core/Xml.h"
#include "data/StaticTeamData.h"
#include "data/StatsDatabase.h"
#include "manage/match/MatchManager.h"
#include "menu/ScrollBar.h"
#include "menu/TablePopupMenuWithScrollBar.h"
#include "screens/ModuleMenus.h"

// MenuBase is named here although it is no direct base, which C++ allows only for a virtual one:
// the most derived class constructs it, so the record passed is this class's own.
PlayerSelectPopupMenu::PlayerSelectPopupMenu(TextID title, MenuItemControl* control, Predicate predicate,
                                             TeamManager* team)
    : MenuBase(&m_Info), PlayerListPopupMenu(title, control, predicate, team) {
    m_cursorName = "listcursor";
}

PlayerSelectPopupMenu::~PlayerSelectPopupMenu() {
    delete m_scrollBar;
    delete m_confirmPopup;
}

void PlayerSelectPopupMenu::ReadDefaultValues(XmlNode* node) {
    PlayerListPopupMenu::ReadDefaultValues(node);
    if (node == nullptr) return;
    // Both elements are optional; one that is missing leaves the member's default in place.
    if (node->SelectSingleNode("SCROLLBARPOSITION") != nullptr) m_scrollBarPosition.Read(node, "SCROLLBARPOSITION");
    if (node->SelectSingleNode("TEAMNAMEPOS") != nullptr) m_teamName.Read(node, "TEAMNAMEPOS");
}

void PlayerSelectPopupMenu::AddPlayersToMenu() {
    const StaticTeamData* team = m_team != nullptr ? m_team->GetTeamData() : nullptr;
    if (team != nullptr) m_teamName.m_text.BuildFromZelString(team->fullName);
    m_teamName.m_textId = 0;
    m_teamName.Setup();
    // These can point at rows that DeleteAllItems is about to remove, so they are cleared before
    // it runs.
    m_selected = nullptr;
    m_markedItem = nullptr;
    m_questionRow = nullptr;
    DeleteAllItems();
    PlayerListPopupMenu::AddPlayersToMenu();
}

void PlayerSelectPopupMenu::Setup() {
    // The list without its companions: no comparison here.
    Menu::Setup();
    m_marker.SetParent(this);
    m_marker.m_markerShown = false;
    m_marker.m_markerItem = nullptr;
    AddPlayersToMenu();
    CreateScrollBar();
}

void PlayerSelectPopupMenu::CreateScrollBar() {
    // Setup may run more than once, so the last bar goes first; deleting null does nothing.
    delete m_scrollBar;
    const int32_t n = ItemCount();
    const int32_t v = m_windowSize;
    // The default width is a static of ScrollBar, so the value set here outlives this menu.
    ScrollBar::m_defaultVerticalWidth = m_scrollBarWidth = kScrollBarWidth;
    m_scrollBar = new ScrollBar(this, n, v);
    const TablePopupMenuWithScrollBar::ThumbLayout layout = TablePopupMenuWithScrollBar::LayOutThumb(n, v, m_lineSpacing);
    m_scrollBar->Setup();
    // The thumb's length and its steps: one step per position of the first
    // shown row, the last putting it at the track's end.
    const float thumb = m_scrollBar->Height();
    m_scrollBar->m_count = layout.stepCount;
    // A track of 0.5 with a thumb of 0.3 and 4 steps moves 0.05 a step. A thumb longer than the
    // track gives 0 instead of a negative step, and no steps at all avoids the division by zero.
    m_scrollBar->m_step = layout.stepCount > 0
                              ? std::max(0.0f, (m_scrollBar->m_trackLength - thumb) / float(layout.stepCount))
                              : 0.0f;
    m_scrollBar->m_colour = {230, 230, 230, 128};
    m_thumb = layout;
    UpdateScrollBar();
}

void PlayerSelectPopupMenu::UpdateScrollBar() {
    if (m_scrollBar == nullptr) return;
    m_scrollBar->SetXY(m_scrollBarPosition.x, m_scrollBarPosition.y);
    // The thumb is placed from the first shown row's index each time, not nudged by one: with row
    // 3 at the top it moves down 3 from the bar's fresh position.
    const int first = m_firstDisplayed != nullptr ? GetItemPositionInMenu(m_firstDisplayed) : 0;
    if (first > 0) m_scrollBar->MoveDown(first);
}

void PlayerSelectPopupMenu::DisplayMenu() {
    PlayerListPopupMenu::DisplayMenu();
    if (m_scrollBar != nullptr) m_graphicList.Add(m_scrollBar);
    m_graphicList.Add(&m_teamName);
}

void PlayerSelectPopupMenu::Exit() {
    // The rows go with the list's exit.
    m_questionRow = nullptr;
    // The question may still be the selection; it is let go before the list's exit and before the
    // popup is deleted.
    if (m_selected == m_confirmPopup) m_selected = nullptr;
    PlayerListPopupMenu::Exit();
    delete m_confirmPopup;
    m_confirmPopup = nullptr;
}

UnicodeString PlayerSelectPopupMenu::Question(const PlayerMenuItem& row, int16_t replaced) const {
    UnicodeString text(GetText(replaced == -1 ? kBringInQuestion : kReplaceQuestion));
    auto name = [](const NameText& n) {
        UnicodeString s;
        s.BuildFromZelString(n.c_str());
        return s;
    };
    // A replaced id of -1 means nobody leaves, so there is no surname to look up for %p2.
    if (replaced != -1) text.ReplaceAllInstances("%p2", name(gStatsDatabase.GetPlayerSurname(replaced)));
    const StaticPlayerData* player = row.GetPlayer();
    UnicodeString surname;
    // Without player data the surname stays empty and %p1 is replaced by nothing.
    if (player != nullptr) surname.BuildFromZelString(player->surname);
    text.ReplaceAllInstances("%p1", surname);
    // The squad's own team: the one the chosen player would come from.
    const StaticTeamData* team = m_team != nullptr ? m_team->GetTeamData() : nullptr;
    UnicodeString teamName;
    if (team != nullptr) teamName.BuildFromZelString(team->fullName);
    text.ReplaceAllInstances("%t", teamName);
    return text;
}

void PlayerSelectPopupMenu::ProcessMenu(Controller** controllers) {
    if (!ReadyToProcess(controllers)) return;
    if (m_confirmPopup != nullptr && m_confirmPopup->m_answered != 0) {
        // The question, closing, left itself as the selection: the row it
        // asked about takes its place again.
        if (m_questionRow != nullptr) SetSelected(m_questionRow);
        if (m_confirmPopup->YesSelected()) {
            if (m_questionRow != nullptr) m_chosenId = int16_t(m_questionRow->GetPlayerId());
            m_state = kClosing;
            if (!IsAlwaysDisplayed()) TriggerCloseTransition(true);
            PostClose(this, false, false);
            if (Menu* replace = module_menus::CurrentReplacePlayerMenu()) module_menus::ReplacementConfirmed(replace);
            m_confirmPopup->ResetSelected();
            // Answered once: the next frames wait for the close.
            m_confirmPopup->m_answered = 0;
        } else {
            // A no drops the question and leaves the list open; with m_confirmPopup null again,
            // the select key can ask about another row.
            delete m_confirmPopup;
            m_confirmPopup = nullptr;
            m_questionRow = nullptr;
        }
        return;
    }
    const uint32_t keys = GetKeys(controllers);
    if ((keys & MenuItemControl::MenuKeyBack) != 0) {
        // Back is ignored while a player is marked or m_backMode is set. Otherwise it closes the
        // list and leaves m_chosenId as it was.
        if (m_markedId != -1 || m_backMode != 0) return;
        ClearMarkedPlayer();
        m_state = kClosing;
        PostClose(this, false, true);
        SetProcessDelay();
        // Selection, marker and first shown row all go back to the top of the list.
        SetSelected(m_firstItem);
        m_marker.Reset();
        m_firstDisplayed = m_firstItem;
        if (Menu* replace = module_menus::CurrentReplacePlayerMenu()) {
            module_menus::ReplacementAbandoned(replace);
            for (TextID entry : {TextID{915}, TextID{916}})
                if (MenuGraphicLegendItem* item = replace->m_legend.FindItem(entry))
                    item->SetDrawType(MenuGraphicLegendItem::kNormal);
        }
        return;
    }
    if ((keys & MenuItemControl::MenuKeyUp) != 0) {
        CursorUp();
        // Moving the cursor can change the first shown row, so the thumb is placed again.
        UpdateScrollBar();
    }
    if ((keys & MenuItemControl::MenuKeyDown) != 0) {
        CursorDown();
        UpdateScrollBar();
    }
    // A question still held blocks a second one. After a yes the popup is kept until Exit, so
    // select does nothing while the close is pending.
    if ((keys & MenuItemControl::MenuKeySelect) == 0 || m_selected == nullptr || m_confirmPopup != nullptr) return;
    if (!IsKindOf(m_selected, menu_records::PlayerMenuItem)) return;
    const UnicodeString question =
        Question(*static_cast<PlayerMenuItem*>(m_selected), module_menus::PlayerToReplace());
    // Remembered before the popup opens, because the question then takes over m_selected.
    m_questionRow = static_cast<PlayerMenuItem*>(m_selected);
    m_confirmPopup = new ConfirmPopup(TextID{0}, m_control, m_predicate);
    m_confirmPopup->SetParent(this);
    m_confirmPopup->m_question = question;
    m_confirmPopup->m_reposition = 0;
    PostOpen(m_confirmPopup, true, true);
}
