/*
 * Builds the menus of a running or finished match and turns key presses and answers into requests
 * to InGameMenuManager. A question is a popup that keeps its answer in its own fields; the menu
 * that made it polls the answer in ProcessMenu and clears it so that it counts once. A restart
 * goes through a message menu, which sets the restart flag once it is open and then takes the
 * match's menus down. Ownership varies: the pause menu's questions belong to its item list, while
 * a question menu deletes its own.
 */
#include "screens/InGameMenus.h"

#include "ai/framework/AiInterface.h"
#include "data/MatchData.h"
#include "manage/match/MatchAdmin.h"
#include "menu/PopupMenu.h"
#include "menu/text/TextTable.h"
#include "screens/GameStatsPanel.h"
#include "screens/InGameMenuManager.h"
#include "screens/OptionScreens.h"
#include "screens/TeamManagementMenu.h"

int32_t PauseMenu::m_HasQuitExhibition = 0;

namespace {

// The match kinds whose quitting decides the match, and those that cannot
// be restarted.
bool QuitDecidesMatch() { return gMatchData.matchType == 2 || gMatchData.matchType == 3; }
// Kinds 2, 3 and 4 have no restart. Kind 4 still differs from 2 and 3: quitting it awards no
// forfeit.
bool HasRestart() { return gMatchData.matchType < 2 || gMatchData.matchType > 4; }

// The replay entry: never in this edition (the demo predicate fails first).
bool ReplayAvailable(MenuItem* item) { return NotAvailableInDemo(item); }

ConfirmPopup* MakeQuestion(Menu* parent, TextID title, MenuItem::Predicate predicate, int32_t reselectOnYes,
                           int32_t reselectOnNo) {
    auto* question = new ConfirmPopup(title, parent->m_control, predicate);
    question->m_backMode = 1;
    question->m_reselectOnYes = reselectOnYes;
    question->m_reselectOnNo = reselectOnNo;
    question->m_parent = parent;
    return question;
}

// A yes left in place would be found again by the next ProcessMenu and acted on a second time.
void ClearAnswer(ConfirmPopup* question) {
    question->m_answered = 0;
    question->m_choice = 0;
}

}  // namespace

void OpenRestartMessage(Menu* menu) {
    // An earlier message that is not open any more goes first.
    if (menu->m_nextMenu != nullptr && !menu->m_nextMenu->IsCurrentMenu()) {
        delete menu->m_nextMenu;
        // Cleared so that the test below makes a fresh message instead of opening the freed one.
        menu->m_nextMenu = nullptr;
    }
    if (menu->m_nextMenu == nullptr) {
        // Title 0 is not what gets shown: the message's Setup replaces it with kText, 1603, before
        // the text is looked up.
        auto* message = new InGameRestartMessage(TextID{0}, menu->m_control, TrueFunc);
        message->m_parent = menu;
        menu->m_nextMenu = message;
    }
    menu->PostOpen(menu->m_nextMenu, true, false);
}

// ---- PauseMenu ----

PauseMenu::PauseMenu(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), InGameMenu(title, control, predicate) {
    m_cursorName = "cursor";
}

void PauseMenu::Setup() {
    Menu::Setup();
    DeleteAllItems();
    // The questions were items and went with DeleteAllItems. In a match kind without a restart
    // nothing sets m_restartQuestion again, so a stale pointer would be polled by ProcessMenu.
    m_quitQuestion = m_restartQuestion = nullptr;
    // The last argument is the value ProcessMenu compares with m_userValue to recognise this
    // entry, apart from its use as the text.
    AddItem(new DumbItem(TextID{kResume}, m_control, AvailableInDemo, kResume));
    AddItem(new DumbItem(TextID{kReplay}, m_control, ReplayAvailable, kReplay));
    AddItem(new GameStatsPanelMenu(TextID{651}, m_control, NotAvailableInDemo));
    // Substitutions, formation and tactics of the running match.
    AddItem(new TeamManagementTwinMenu(TextID{7}, m_control, AvailableInDemo));
    AddSpacer();
    m_controllerMenu = CreateControllerMenu(m_control);
    m_controllerMenu->m_predicate = AvailableInDemo;
    AddItem(m_controllerMenu);
    AddItem(new CameraMenu(TextID{328}, m_control, TrueFunc, "CameraMenu"));
    AddItem(new KzVisualMenu(TextID{327}, m_control, AvailableInDemo, "VisualMenu"));
    AddItem(new KzAudioMenu(TextID{326}, m_control, NotAvailableInDemo, "AudioMenu"));
    AddSpacer();
    if (HasRestart()) {
        m_restartQuestion = MakeQuestion(this, kRestartQuestion, NotAvailableInDemo, 0, 1);
        m_restartQuestion->m_infoText = ConfirmPopup::kDefaultInfo;
        m_restartQuestion->SetInfoTextId(kRestartQuestion);
        AddItem(m_restartQuestion);
    }
    m_quitQuestion = MakeQuestion(this, kQuitQuestion, AvailableInDemo, 0, 1);
    m_quitQuestion->SetInfoTextId(kQuitQuestion);
    AddItem(m_quitQuestion);
    SetSelected(FirstItem());
    SetControllerID(InGameMenuManager::ms_menuPad);
    Format();
    // The icon the front end chose, once the match's menus have loaded one.
    if (Menu::m_ScreenIconBitmap != nullptr) Menu::SetScreenIconLabel(Menu::m_ScreenIconLabel);
}

void PauseMenu::CreateLegend() {
    // Made again on every opening: the one entry, placed at the legend's
    // start.
    m_legend.ResetList();
    // On any other stream the legend stays empty, since the list has already been reset.
    if (m_stream != 0) return;
    m_legend.SetMenu(this);
    m_legend.Add(TextID{kLegendSelect}, MenuItemControl::MenuKeySelect);
    m_legend.Setup();
}

void PauseMenu::ProcessMenu(Controller** controllers) {
    if (!ReadyToProcess(controllers)) return;
    CheckControllerConnected();
    const uint32_t keys = GetKeys(controllers);
    // Back works only with stream 0's stack pointer above 0. When this menu is the root of the
    // match's menus, the way back to play is the resume entry or START.
    if ((keys & MenuItemControl::MenuKeyBack) != 0 && m_backMode == 0 && mStackPtr[0] > 0) {
        m_state = kClosing;
        TriggerCloseTransition(false);
        PostClose(this, true, true);
        return;
    }
    if ((keys & MenuItemControl::MenuKeyGotoNextMenu) != 0 && m_nextMenu != nullptr) {
        TriggerCloseTransition(true);
        PostOpen(m_nextMenu, true, true);
        return;
    }
    if ((keys & MenuItemControl::MenuKeyUp) != 0) CursorUp();
    if ((keys & MenuItemControl::MenuKeyDown) != 0) CursorDown();
    // The item runs after the cursor has moved, so a key pressed in the same frame meets the new
    // selection, and so does the resume test below.
    if (m_selected != nullptr) m_selected->Execute(controllers);
    const bool resume = m_selected != nullptr && m_selected->m_userValue == kResume &&
                        (keys & MenuItemControl::MenuKeySelect) != 0;
    if (resume || (keys & MenuItemControl::MenuKeyStart) != 0) {
        InGameMenuManager::CloseMenu();
        InGameMenuManager::RequestPlay();
        return;
    }
    // The answer is polled here rather than reported by the popup. Quitting is looked at first and
    // returns, so a restart is not started in the same pass.
    if (m_quitQuestion != nullptr && m_quitQuestion->YesSelected()) {
        QuitMatch();
        return;
    }
    if (m_restartQuestion != nullptr && m_restartQuestion->YesSelected()) {
        ClearAnswer(m_restartQuestion);
        OpenRestartMessage(this);
    }
}

void PauseMenu::QuitMatch() {
    if (QuitDecidesMatch()) {
        // The side that quits loses; a pad beyond the eight counts as side 1.
        const int pad = GetControllerID();
        // The test keeps pad numbers above 7 out of GetControllerSide.
        const int side = pad > 7 ? MatchData::kSideNotPlaying : gMatchData.GetControllerSide(pad);
        // The away side passes 1; every other value of side, including a pad that is not playing,
        // passes 0.
        gMatchAdmin.AwardForfeitResult(side == MatchData::kSideAway ? 1 : 0);
        // At most every period there is, should the code never reach 8.
        for (int i = 0; i < 16 && gMatchAdmin.m_periodCode != kPeriodMatchOver; ++i) gMatchAdmin.AdvanceMatchPeriod();
        // Taken after the loop, when the periods have been advanced, and only for the kinds that
        // quitting decides.
        gMatchAdmin.UpdateFullTimeStats();
    }
    ClearAnswer(m_quitQuestion);
    m_HasQuitExhibition = 1;
    InGameMenuManager::RequestMenus();
    // The static manager is shared between menus, so the question is taken out of it before the
    // menus close and the popup can be freed.
    mStaticAnimManager.Remove(m_quitQuestion);
    InGameMenuManager::CloseMenu();
}

// ---- GameStatsPanelMenu ----

GameStatsPanelMenu::GameStatsPanelMenu(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), InGameMenu(title, control, predicate) {}

// The menu's symbols own the panel.
GameStatsPanelMenu::~GameStatsPanelMenu() = default;

void GameStatsPanelMenu::Setup() {
    Menu::Setup();
    // The symbols own the panel, so it has to leave their list before the delete; otherwise they
    // would keep a freed panel and delete it again. This covers a second Setup without an Exit
    // between.
    if (m_panel != nullptr) m_symbols.Remove(m_panel);
    delete m_panel;
    m_panel = new GameStatsPanel(0, true);
    m_panel->SetDocument("GameStatsPanelMenu");
    m_panel->Setup();
    m_symbols.Add(m_panel);
    SetProcessDelay();
}

void GameStatsPanelMenu::Exit() {
    // The symbols delete the panel.
    Menu::Exit();
    // Without this the next Setup would remove and delete a panel that is already gone.
    m_panel = nullptr;
}

void GameStatsPanelMenu::ProcessMenu(Controller** controllers) {
    if (!ReadyToProcess(controllers)) return;
    const uint32_t keys = GetKeys(controllers);
    // Opened from another menu, Back returns there. As the root, with the stack pointer at 0, it
    // resumes the match instead.
    if ((keys & MenuItemControl::MenuKeyBack) != 0 && m_backMode == 0) {
        if (mStackPtr[0] > 0) {
            m_state = kClosing;
            TriggerCloseTransition(false);
            PostClose(this, true, true);
        } else {
            InGameMenuManager::RequestPlay();
            InGameMenuManager::CloseMenu();
        }
        return;
    }
    // A next menu takes precedence. Without one the key leads to the front end, but only once the
    // AI reports the end of the match; before that, or without an AI instance, it does nothing.
    if ((keys & MenuItemControl::MenuKeyGotoNextMenu) != 0) {
        if (m_nextMenu != nullptr) {
            TriggerCloseTransition(false);
            PostOpen(m_nextMenu, true, true);
            SetProcessDelay();
        } else if (Ai::Interface::m_pInstance != nullptr && Ai::Interface::m_pInstance->IsEndOfMatch()) {
            InGameMenuManager::RequestMenus();
            InGameMenuManager::CloseMenu();
        }
    }
}

// ---- InGameQuestionMenu ----

InGameQuestionMenu::InGameQuestionMenu(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&InGameMenu::m_Info), InGameMenu(title, control, predicate) {}

InGameQuestionMenu::~InGameQuestionMenu() {
    // Removed before the delete, so the shared manager is not left pointing at a freed popup. The
    // question is not an item here, so this destructor has to free it.
    mStaticAnimManager.Remove(m_question);
    delete m_question;
}

void InGameQuestionMenu::Setup() {
    Menu::Setup();
    // Made once and opened again by later Setups. The menu's own title serves as the question, 332
    // for the menu that CreateMenus makes for kRestartQuestion.
    if (m_question == nullptr) m_question = MakeQuestion(this, m_titleId, TrueFunc, 0, 1);
    PostOpen(m_question, false, false);
}

// With stream 0's stack pointer at 0 nothing is drawn, as in the base class.
void InGameRestartMenu::DisplayMenu() {
    if (mStackPtr[0] > 0) InGameMenu::DisplayMenu();
}

void InGameRestartMenu::ProcessMenu(Controller** controllers) {
    Menu::ProcessMenu(controllers);
    if (m_question == nullptr || m_question->m_answered == 0) return;
    // Read before ClearAnswer, which wipes the choice as well as the answered flag.
    const bool yes = m_question->YesSelected();
    ClearAnswer(m_question);
    if (yes)
        OpenRestartMessage(this);
    else
        InGameMenuManager::RequestMenus();
}

// ---- InGameMessageMenu ----

InGameMessageMenu::InGameMessageMenu(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&InGameMenu::m_Info), InGameMenu(title, control, predicate) {}

void InGameMessageMenu::Setup() {
    Menu::Setup();
    m_textBox.SetMenu(this);
    m_textBox.SetDocument("ConfirmPopup");
    // Old content goes before the string is added, so running Setup again does not show the text
    // twice.
    m_textBox.Reset();
    m_textBox.SetXY(m_windowX, m_windowY);
    m_text = GetText(m_titleId);
    m_textBox.AddString(m_text);
    m_textBox.Setup();
}

// The box is a member, not an item or symbol, so it has to be put on the graphic list here.
void InGameMessageMenu::DisplayMenu() {
    InGameMenu::DisplayMenu();
    m_graphicList.Add(&m_textBox);
}

void InGameMessageMenu::CreateLegend() { m_legend.ResetList(); }

void InGameRestartMessage::Setup() {
    // Has to come before the base Setup, which turns m_titleId into the text of the box.
    m_titleId = kText;
    InGameMessageMenu::Setup();
}

// Keys are read but ignored, so the player cannot cancel. With a delay of 2 the first two calls
// only count down, and the third is the first to look at the state; nothing is requested until the
// message is open.
void InGameRestartMessage::ProcessMenu(Controller** controllers) {
    (void)GetKeys(controllers);
    if (m_processDelay != 0) {
        --m_processDelay;
        return;
    }
    if (m_state != kOpen) return;
    InGameMenuManager::SetRestartRequested(true);
    // This runs inside a menu that the root may own. Type 0 only parks the root, so this object
    // stays valid until FinishFrame; deleting the root here would free it during its own call.
    InGameMenuManager::CreateMenus(InGameMenuManager::kNoMenu);
}
