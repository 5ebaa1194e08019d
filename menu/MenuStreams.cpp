// The three menu streams and the frame driver: the stacks of open menus and
// the lists of menus drawn, the queued opens and closes, opening, closing and
// their transitions, the pending changes of the main stack and the idle
// counts.
#include <algorithm>
#include <vector>

#include "app/ApplicationSettings.h"
#include "app/Launcher.h"
#include "app/ProgramManager.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "core/CrashScreen.h"
#include "menu/Menu.h"
#include "menu/PopupMenu.h"
#include "menu/graphics/BitMapStore.h"
#include "menu/graphics/MenuAnimStream.h"
#include "menu/graphics/MenuObjectManager.h"
#include "platform/Trace.h"

namespace {

// What is drawn is kept apart from the stacks: a menu covered by a newer one leaves this list but
// keeps its stack entry. Callers get a reference and change the list in place.
std::vector<Menu*>& DisplayListOf(int stream) {
    static std::vector<Menu*> lists[Menu::kStreamCount];
    return lists[stream];
}

// ResetStream installs this as the command handler and Shutdown takes it out again. True means the
// action was carried out here; a null menu or an action not listed gives false.
bool HandleControlAction(Menu* menu, int action) {
    if (menu == nullptr) return false;
    switch (action) {
        case MenuControlAnim::kReselect:
        case MenuControlAnim::kDeselect:
        case MenuControlAnim::kUpdateCursor:
        case MenuControlAnim::kOpen:
        case MenuControlAnim::kClose:
        case MenuControlAnim::kClearStream:
        case MenuControlAnim::kCloseState1:
        case MenuControlAnim::kCloseState3:
        case MenuControlAnim::kCloseState4:
        case MenuControlAnim::kCloseState5:
        case MenuControlAnim::kAfterCloseTransition:
            Menu::PerformControlAction(menu, action);
            return true;
        case MenuControlAnim::kAlwaysDisplayOff:
            // The cast below is only valid for a popup, so a menu of another kind is turned down
            // first.
            if (!IsKindOf(menu, menu_records::PopupMenu)) return false;
            static_cast<PopupMenu*>(menu)->SetAlwaysDisplayOff(0);
            return true;
        default:
            // The popups' and the on-screen display's commands wait for them.
            return false;
    }
}

}  // namespace

void Menu::TraceMenu(const char* what, Menu* menu) {
    // Leaving here spares the title's conversion to ASCII when menu tracing is off.
    if (!platform::IsTracing(platform::kTraceMenus)) return;
    platform::Tracef(platform::kTraceMenus, "menus: %s stream %d \"%s\" \"%s\"\n", what, int(menu->m_stream),
              menu->m_documentName != nullptr ? menu->m_documentName : "",
              menu->GetTitleText().ToAscii().c_str());
}

// ---- the frame driver ----

void Menu::Process(Controller* const controllers[kControllerCount]) {
    // The items' operations take the pads as a plain array.
    auto** pads = const_cast<Controller**>(controllers);
    // The queued opens and closes wait in this manager. It runs before the loop, so a stack
    // changed by it is already in its new state when CurrentMenu is read.
    mStaticAnimManager.Update();
    bool active = false;
    bool anyMenu = false;
    for (int s = 0; s < kStreamCount; ++s) {
        if (CurrentMenu[s] == nullptr) continue;
        anyMenu = true;
        CurrentMenu[s]->ProcessMenu(pads);
        // A menu that changed its stack at once is replaced by the new top.
        Menu* current = CurrentMenu[s];
        if (current != nullptr && current->m_control != nullptr &&
            current->m_control->ProcessKeys(pads[current->m_controllerId & 7]) != 0)
            active = true;
    }
    // Before any menu is on a stream, a button on any pad counts as input.
    if (!anyMenu)
        for (int i = 0; i < kControllerCount; ++i)
            if (controllers[i] != nullptr && controllers[i]->Pressed() != 0) active = true;
    // One active stream is enough to restart the count. The count keeps growing past the timeout,
    // so the quit request is repeated each frame until there is input.
    ms_idleFrames = active ? 0 : ms_idleFrames + 1;
    if (ms_idleFrames >= gLauncherIdleTimeout && !LauncherAbsent()) gQuitToLauncher = 1;
    UpdateRootKeyIdle(pads);
    // Pending changes wait until every stream has been processed, because they may close several
    // menus of stream 0 in one go. kStoredOnly matches no branch and so stays set.
    if (mMenuState == kBackToMain)
        ResetMenus();
    else if (mMenuState == kBackToMarked)
        ClearStack();
    else if (mMenuState == kBackToCompetitions)
        ReturnToCompetitionsMenu();
}

// Both passes walk copies of the lists, so a menu may open or close others meanwhile without
// upsetting the loop. Animations advance only after all streams are drawn, and higher streams are
// drawn after lower ones.
void Menu::DisplayAll() {
    for (int s = 0; s < kStreamCount; ++s)
        for (Menu* menu : std::vector<Menu*>(DisplayListOf(s))) menu->DisplayMenu();
    for (int s = 0; s < kStreamCount; ++s)
        for (Menu* menu : std::vector<Menu*>(DisplayListOf(s))) menu->m_AnimManager.Update();
}

// This count is separate from ms_idleFrames: it looks at the root menu's keys alone and feeds
// ProcessPossibleIdleState. Without a root it stands still.
void Menu::UpdateRootKeyIdle(Controller** controllers) {
    if (ms_rootMenu == nullptr) return;
    ms_rootIdleFrames = ms_rootMenu->GetAggregateKeys(controllers) != 0 ? 0 : ms_rootIdleFrames + 1;
}

void Menu::ProcessPossibleIdleState() {
    // Thirty seconds' worth of frames: at 60 frames per second the limit is 1800 and frame 1801
    // passes it. The count restarts even when no phase is requested, so the next attempt comes a
    // full period later.
    if (ms_rootIdleFrames > uint32_t(30 * ApplicationSettings::ms_framesPerSecond)) {
        // Idle menus go back to a launcher; without one there is nowhere to go.
        if (m_IsOutGame && gProgramManager.LastPhase() != kPhaseLauncher && !LauncherAbsent())
            gProgramManager.RequestPhase(kPhaseLauncher);
        ms_rootIdleFrames = 0;
    }
}

// ---- stacks and display lists ----

void Menu::PushMenu(Menu* menu) {
    const int s = menu->m_stream;
    // mStackPtr is the index of the top entry, not a count. With a depth of 8, a top index of 7
    // means full, as 7 + 1 reaches the depth.
    if (mStackPtr[s] + 1 >= kStackDepth)
        FatalErrorf("menu stack %d is full (%d menus) opening \"%s\"", s, kStackDepth,
                   menu->m_documentName != nullptr ? menu->m_documentName : "");
    // Slot 0 belongs to the menu placed by ResetStream, so the first menu pushed after it lands in
    // slot 1.
    mStack[s][++mStackPtr[s]] = menu;
    CurrentMenu[s] = menu;
}

void Menu::PopMenu(int stream) {
    // The bottom entry stays: there is nothing below it to go back to.
    if (mStackPtr[stream] > 0) --mStackPtr[stream];
    // CurrentMenu is read back from the stack even when the index did not move, which keeps the
    // two in step.
    CurrentMenu[stream] = mStack[stream][mStackPtr[stream]];
}

// Makes the menu the only entry of its stream. Unlike NonConfirmedOpen it neither reads the
// document nor formats the menu, and it needs m_stream to be set already.
void Menu::ResetStream(Menu* menu) {
    MenuCommandSeam::Instance().SetHandler(HandleControlAction);
    const int s = menu->m_stream;
    mStackPtr[s] = 0;
    mStack[s][0] = menu;
    CurrentMenu[s] = menu;
    AddToDisplayList(menu);
    menu->m_state = kOpen;
    menu->m_backMode = 1;
    menu->SetProcessDelay();
    menu->OpenViewPort();
    TraceMenu("root", menu);
}

void Menu::SetRootMenu(Menu* menu) {
    ms_rootMenu = menu;
    ms_rootIdleFrames = 0;
    if (menu == nullptr) return;
    // This has to precede ResetStream, which picks the stack and the display list by m_stream.
    menu->m_stream = 0;
    ResetStream(menu);
    for (int s = 1; s < kStreamCount; ++s) {
        CurrentMenu[s] = nullptr;
        mStackPtr[s] = 0;
    }
    // A change still pending was meant for the old stack and must not be applied to the new one.
    mMenuState = kNoChange;
}

// Drops the stream without calling Exit on its open menus; only those caught while closing get it,
// in ClearDisplayList. CloseStream is the way to shut down each menu in turn.
void Menu::ClearStream(int stream) {
    mStackPtr[stream] = 0;
    CurrentMenu[stream] = nullptr;
    ClearDisplayList(stream);
}

void Menu::ClearDisplayList(int stream) {
    std::vector<Menu*>& list = DisplayListOf(stream);
    if (!list.empty()) list.front()->CloseViewPort();
    // A menu still in its closing state would not be drawn again after this, so its exit is
    // completed here.
    for (Menu* menu : list)
        if (menu->m_state == kClosing) {
            menu->Exit();
            menu->m_state = kClosed;
        }
    list.clear();
}

// Exit is used instead of Close, so no parent is reopened on the way and no close callback runs.
// With a root and two menus above it, the loop exits the upper two and the line after it exits the
// root, which PopMenu never removes.
void Menu::CloseStream(int stream) {
    while (mStackPtr[stream] != 0) {
        if (CurrentMenu[stream] != nullptr) CurrentMenu[stream]->Exit();
        PopMenu(stream);
    }
    if (CurrentMenu[stream] != nullptr) CurrentMenu[stream]->Exit();
    ClearStream(stream);
}

// Takes everything down in dependency order. The root pointer is cleared before the delete, so
// ms_rootMenu never names a menu that is being destroyed.
void Menu::Shutdown() {
    for (int s = 0; s < kStreamCount; ++s) ClearStream(s);
    Menu* root = ms_rootMenu;
    ms_rootMenu = nullptr;
    delete root;
    mStaticAnimManager.KillAll();
    // The theme removes its background from mGeneralSymbols and its labels from mMenuReferences,
    // so it goes before either of them is emptied.
    ClearMenuTheme();
    ReleaseScreenIcon();
    mGeneralSymbols.Reset();
    m_ScreenIcon = nullptr;
    ReleaseSymbols(GeneralObjects());
    ReleaseSymbols(MenuGraphicLegend::ObjectManager());
    FreeMenuDocuments();
    FreeMenuPictures();
    mMenuReferences.ClearLabels();
    mMenuState = kNoChange;
    ms_mainMenu = nullptr;
    ms_competitionsMenu = nullptr;
    // ClearStream reset the indexes only; the slots are wiped as well so that none keeps a pointer
    // to a deleted menu.
    for (int s = 0; s < kStreamCount; ++s) {
        mStackPtr[s] = 0;
        std::fill(std::begin(mStack[s]), std::end(mStack[s]), nullptr);
    }
    MenuCommandSeam::Instance().SetHandler(nullptr);
}

// A menu is listed once at most, since a second entry would draw it and advance its animations
// twice in a frame.
void Menu::AddToDisplayList(Menu* menu) {
    std::vector<Menu*>& list = DisplayListOf(menu->m_stream);
    if (std::find(list.begin(), list.end(), menu) == list.end()) list.push_back(menu);
}

// All streams are searched because m_stream is rewritten when a menu opens and may no longer match
// the list it was put in.
void Menu::RemoveFromDisplayList(Menu* menu) {
    for (int s = 0; s < kStreamCount; ++s) {
        std::vector<Menu*>& list = DisplayListOf(s);
        list.erase(std::remove(list.begin(), list.end(), menu), list.end());
    }
}

int Menu::DisplayListCount(int stream) { return static_cast<int>(DisplayListOf(stream).size()); }

Menu* Menu::DisplayListEntry(int stream, int index) {
    const std::vector<Menu*>& list = DisplayListOf(stream);
    return index >= 0 && index < int(list.size()) ? list[size_t(index)] : nullptr;
}

// ---- queued actions ----

void Menu::PostOpen(Menu* menu, bool useDelay, bool withSound) {
    // The request belongs to the stream of this menu's parent if it has one; the menu to be opened
    // is not asked.
    const int s = m_parent != nullptr ? m_parent->m_stream : m_stream;
    Menu* current = CurrentMenu[s];
    if (current != nullptr) current->SetProcessDelay();
    if (s != 0 && CurrentMenu[0] != nullptr) CurrentMenu[0]->SetProcessDelay();
    const unsigned delay = useDelay && current != nullptr ? current->m_transitionLength : 0;
    // The action goes to the shared manager, not to a menu's own m_AnimManager, which Exit and
    // TriggerOpenTransition empty. If the current menu's transition length is 12, the open is
    // queued with a delay of 12.
    mStaticAnimManager.Add(new MenuControlAnim(menu, delay, 1, MenuControlAnim::kOpen));
    // The popups' own open sound comes with them.
    if (withSound) TriggerSFX(kSfxMenuOpened);
}

void Menu::PostClose(Menu* menu, bool useDelay, bool withSound) {
    const int s = m_stream;
    if (CurrentMenu[s] != nullptr) CurrentMenu[s]->SetProcessDelay();
    // A stream without a current menu borrows its timing from stream 0.
    Menu* timing = (s == 0 || CurrentMenu[s] == nullptr) ? CurrentMenu[0] : CurrentMenu[s];
    const unsigned delay = useDelay && timing != nullptr ? timing->m_transitionLength : 0;
    mStaticAnimManager.Add(new MenuControlAnim(menu, delay, 1, MenuControlAnim::kClose));
    if (withSound) TriggerSFX(kSfxMenuClosed);
    // This menu need not be the current one of its stream, so it gets the delay itself when it is
    // the one closing.
    if (menu == this) SetProcessDelay();
}

// Works on the stream of the given menu, not of this one, and waits for the transition in every
// case. The menu only identifies the stream: when the action runs, the whole stream is cleared.
void Menu::PostClearStream(Menu* menu) {
    const int s = menu->m_stream;
    if (CurrentMenu[s] != nullptr) CurrentMenu[s]->SetProcessDelay();
    Menu* timing = (s == 0 || CurrentMenu[s] == nullptr) ? CurrentMenu[0] : CurrentMenu[s];
    const unsigned delay = timing != nullptr ? timing->m_transitionLength : 0;
    mStaticAnimManager.Add(new MenuControlAnim(menu, delay, 1, MenuControlAnim::kClearStream));
}

void Menu::PerformControlAction(Menu* menu, int action) {
    switch (action) {
        case MenuControlAnim::kReselect:
            // The present selection is dropped and set again; a menu without one gets its first
            // displayed item.
            if (MenuItem* selected = menu->m_selected) {
                menu->ResetSelected();
                menu->SetSelected(selected);
            } else if (MenuItem* first = menu->FirstDisplayedItem()) {
                menu->SetSelected(first);
            }
            break;
        case MenuControlAnim::kDeselect:
            if (menu->FirstDisplayedItem() != nullptr) menu->SetSelected(nullptr);
            break;
        case MenuControlAnim::kUpdateCursor: menu->UpdateCursor(); break;
        case MenuControlAnim::kOpen: menu->Open(); break;
        case MenuControlAnim::kClose: menu->Close(); break;
        case MenuControlAnim::kClearStream: ClearStream(menu->m_stream); break;
        // The four kCloseState actions record the pending state and close just this menu. For the
        // first three, Process closes the remaining menus at the end of the frame.
        case MenuControlAnim::kCloseState1: mMenuState = kBackToMain, menu->Close(); break;
        case MenuControlAnim::kCloseState3: mMenuState = kBackToMarked, menu->Close(); break;
        case MenuControlAnim::kCloseState4: mMenuState = kBackToCompetitions, menu->Close(); break;
        case MenuControlAnim::kCloseState5: mMenuState = kStoredOnly, menu->Close(); break;
        case MenuControlAnim::kAfterCloseTransition: menu->AfterCloseTransition(); break;
        default: break;
    }
}

// ---- opening ----

void Menu::Open() {
    DeSelect();
    SetProcessDelay();
    NonConfirmedOpen();
}

void Menu::NonConfirmedOpen() {
    // Only menus inside another are opened this way; a menu without parent
    // is a stream's root.
    if (m_parent == nullptr) return;
    // The stream is inherited before anything else, as the stack, the display list and the VRAM
    // reset below all depend on it.
    m_stream = m_parent->m_stream;
    if (m_IsOutGame && m_stream == 0) ResetMenuVRAM();
    // The menu being covered must be taken off the list before PushMenu overwrites CurrentMenu. It
    // stays on the stack, so closing this one finds it again.
    if (Menu* current = CurrentMenu[m_stream]) RemoveFromDisplayList(current);
    PushMenu(this);
    AddToDisplayList(this);
    m_parent->CloseViewPort();
    OpenViewPort();
    m_controllerId = m_parent->m_controllerId;
    // The order matters: the document is read, the items are laid out, and only then can the
    // transition select the first displayed item.
    Setup();
    Format();
    UpdateCursor();
    TriggerOpenTransition(true);
    m_state = kOpen;
    TraceMenu("open", this);
    // The callback comes last and finds the menu set up, on its stack and marked open.
    if (m_onOpen != nullptr) m_onOpen(this);
}

void Menu::Setup() {
    m_cursor.SetParent(this);
    // Reset and the cursor's font below use m_itemFormat as it stands after the document has been
    // read.
    ReadXml(m_documentName);
    Reset();
    UpdateTitleString();
    m_graphicList.Reset();
    // From here on the list only refers to its graphics. The reset above still ran under the
    // earlier ownership.
    m_graphicList.RemoveFlag(MenuGraphic::kOwnsMembers);
    m_cursor.SetFont(unsigned(m_itemFormat.m_font));
}

// Clearing m_selected makes TriggerOpenTransition choose the first displayed item. Only the first
// item is given a position here.
void Menu::Reset() {
    m_cursor.Reset();
    m_firstDisplayed = m_firstItem;
    if (m_firstItem != nullptr) {
        m_firstItem->m_x = m_itemFormat.m_position.x;
        m_firstItem->m_y = m_itemFormat.m_position.y;
    }
    m_selected = nullptr;
    m_x = m_y = 0.0f;
}

// Returning to a menu skips Setup and Format, so its items and selection are kept. The transition
// is the out transition played backwards.
void Menu::ReOpen() {
    if (m_IsOutGame && m_stream == 0) ResetMenuVRAM();
    TriggerOpenTransition(false);
    SetProcessDelay();
}

void Menu::ShowTitleSquare(bool opening) {
    auto* square = static_cast<MenuGraphic*>(mGeneralSymbols.Get("title_square", 1));
    // A menu without a title hides the square and leaves the title string as it is.
    if (m_titleId == kNoTitle) {
        if (square != nullptr) square->SetFlag(MenuGraphic::kHidden);
        return;
    }
    if (square != nullptr) {
        square->RemoveFlag(MenuGraphic::kHidden);
        // When opening, the square starts left of the title. With a format position of 0.5, a
        // title 0.3 wide and a square 0.05 wide, it starts at 0.5 - 0.3 - 0.1 = 0.1; when closing
        // it starts at 0.5.
        const float x = opening ? mTitleFormatString.m_position.x - m_menuTitleString.Width() - 2.0f * square->Width()
                                : mTitleFormatString.m_position.x;
        square->SetPosition(x, square->m_position.y);
        square->Trigger(this, 0);
    }
    if (opening)
        m_menuTitleString.RemoveFlag(MenuGraphic::kHidden);
    else
        m_menuTitleString.SetFlag(MenuGraphic::kHidden);
}

void Menu::PlayTransition(MenuAnimStream* transition, uint16_t flags) {
    if (transition == nullptr) return;
    // Symbols and graphic list each get an animation over the same stream and length, so they move
    // together.
    for (MenuGraphic* graphic : {static_cast<MenuGraphic*>(&m_symbols), static_cast<MenuGraphic*>(&m_graphicList)}) {
        auto* anim = new MenuTriggerAnim(graphic, 0, transition->Size(), transition);
        anim->SetFlags(flags);
        m_AnimManager.Add(anim);
    }
}

void Menu::TriggerOpenTransition(bool useIn) {
    // The match's menus have their own background.
    if (m_IsOutGame) UpdateMenuTheme();
    // What is left of an interrupted transition must go before new animations are added, or both
    // would drive the same graphics.
    m_AnimManager.KillAll();
    // The legend is made again below: a screen returned to would otherwise
    // show its keys twice.
    m_legend.ResetList();
    if (m_stream == 0) {
        // A menu with section title 0 keeps the title of the menu before it.
        if (m_sectionTitleId != 0 && !mIsSectionTitleLocked) mSectionTitleString.SetText(m_sectionTitleId);
        ShowTitleSquare(true);
    }
    m_graphicList.Reset();
    // A first opening plays the in transition forwards; a return plays the out transition in
    // reverse, undoing what was shown on leaving.
    PlayTransition(useIn ? m_inTransition : m_outTransition, useIn ? 0 : kMenuAnimReverse);
    // The legend has one transition for both directions: reversed here, forwards in
    // TriggerCloseTransition.
    if (m_legendTransition != nullptr) {
        auto* legend = new MenuTriggerAnim(&m_legend, 0, m_legendTransition->Size(), m_legendTransition);
        legend->SetFlags(kMenuAnimReverse);
        m_AnimManager.Add(legend);
    }
    // A menu returned to still has its selection, which must not jump back to the first item.
    if (m_selected == nullptr) SetSelected(FirstDisplayedItem());
    // The selection is made once more when the transition's length has passed.
    m_AnimManager.Add(new MenuControlAnim(this, m_transitionLength, 1, MenuControlAnim::kReselect));
    if (m_transitionLength != 0)
        m_AnimManager.Add(new MenuAlphaAnim(&m_cursor, 0, m_transitionLength, 0, 0, MenuAnim::kPriorityLow));
    SetProcessDelay();
    CreateLegend();
    for (MenuItem* item = m_firstItem; item != nullptr; item = item->m_next)
        if (PopupMenu* popup = EmbeddedPopup(item)) popup->TriggerOpenTransition(useIn);
}

// The counterpart of TriggerOpenTransition: going forward plays the out transition, backing out
// plays the in transition in reverse. Popups embedded in the items follow in the same direction.
void Menu::TriggerCloseTransition(bool forward) {
    if (m_stream == 0) ShowTitleSquare(false);
    PlayTransition(forward ? m_outTransition : m_inTransition, forward ? 0 : kMenuAnimReverse);
    if (m_legendTransition != nullptr)
        m_AnimManager.Add(new MenuTriggerAnim(&m_legend, 0, m_legendTransition->Size(), m_legendTransition));
    if (m_transitionLength != 0)
        m_AnimManager.Add(new MenuAlphaAnim(&m_cursor, 0, m_transitionLength, 0, 0, MenuAnim::kPriorityLow));
    for (MenuItem* item = m_firstItem; item != nullptr; item = item->m_next)
        if (PopupMenu* popup = EmbeddedPopup(item)) popup->TriggerCloseTransition(forward);
}

// The slot is emptied first, so an unknown name, a graphic of another kind or an empty list all
// leave the menu without this transition. Of a list, only the first graphic's stream is used.
void Menu::SetTransition(MenuAnimStream*& slot, const char* name) {
    slot = nullptr;
    auto* list = static_cast<MenuGraphic*>(mMenuReferences.ResolveReference(name));
    if (list == nullptr || !list->Is(menu_graphic_id::kMenuGraphicList)) return;
    auto* group = static_cast<MenuGraphicList*>(list);
    if (group->Count() == 0) {
        // A name that resolves to an empty list gives no transition.
        LogPrintf(kLogInfo, "menus: transition \"%s\" has no symbol\n", name);
        return;
    }
    slot = group->Front()->GetAnimStream();
}

// The length is the longer of the two transitions, so delays based on it cover either one: 12 in
// and 20 out give 20. Both setters work it out again, so they can be called in either order.
void Menu::SetInTransition(const char* name) {
    SetTransition(m_inTransition, name);
    m_transitionLength = uint8_t(std::max(m_inTransition != nullptr ? m_inTransition->Size() : 0u,
                                          m_outTransition != nullptr ? m_outTransition->Size() : 0u));
}

void Menu::SetOutTransition(const char* name) {
    SetTransition(m_outTransition, name);
    m_transitionLength = uint8_t(std::max(m_inTransition != nullptr ? m_inTransition->Size() : 0u,
                                          m_outTransition != nullptr ? m_outTransition->Size() : 0u));
}

// The legend's transition does not count towards m_transitionLength.
void Menu::SetLegendTransition(const char* name) { SetTransition(m_legendTransition, name); }

// ---- closing ----

void Menu::Close() {
    DeSelect();
    m_selected = nullptr;
    m_graphicList.Reset();
    NonConfirmedClose();
}

// PopMenu removes the top entry whichever menu that is, so this menu has to be the top of its
// stream.
void Menu::NonConfirmedClose() {
    const int s = m_stream;
    PopMenu(s);
    RemoveFromDisplayList(this);
    // The bottom menu is not popped and is still current after closing itself; the second test
    // keeps it from being listed again.
    if (CurrentMenu[s] != nullptr && CurrentMenu[s] != this) AddToDisplayList(CurrentMenu[s]);
    TraceMenu("close", this);
    // The callback runs before Exit and can still use the title, the symbols and the message
    // popup.
    if (m_onClose != nullptr) m_onClose(this);
    Exit();
    CloseViewPort();
    // The parent returns only after this menu has let go of everything. The flag suppresses that
    // while a run of menus is closed; ClearStack resets it.
    if (m_bClearMenuStackNoReOpen == 0 && m_parent != nullptr) m_parent->ReOpen();
}

// Frees what the menu shows but keeps the menu itself, so a later Setup can fill it again.
void Menu::Exit() {
    for (MenuItem* item = m_firstItem; item != nullptr; item = item->m_next)
        if (PopupMenu* popup = EmbeddedPopup(item)) popup->SetAlwaysDisplayOff(0);
    m_state = kClosed;
    m_AnimManager.KillAll();
    m_cursor.Reset();
    m_legend.ResetList();
    m_menuTitleString.ResetString();
    m_menuTitleString.RemoveFlag(0x8);
    m_symbols.Reset();
    m_extraSymbols.Reset();
    // Only a menu without a parent deletes its viewport here; the others just have theirs closed.
    if (m_parent == nullptr) DeleteViewPort();
    delete m_messagePopup;
    m_messagePopup = nullptr;
}

// ---- pending states of stream 0 ----

void Menu::ResetMenus() {
    // The root stands in when no main menu is registered. The closing stops at the bottom of the
    // stack even if the target is not on it.
    Menu* main = ms_mainMenu != nullptr ? ms_mainMenu : ms_rootMenu;
    while (mStackPtr[0] > 0 && CurrentMenu[0] != nullptr && CurrentMenu[0] != main) CurrentMenu[0]->Close();
    mMenuState = kNoChange;
    CurrentMenu[0] = mStack[0][mStackPtr[0]];
}

// Closes down to a marked menu or, without a mark, to the one whose title is m_ClearToMenuTextId.
// With root, A, B and C open and A marked, C and B are closed; if no menu matches, the root
// remains.
void Menu::ClearStack() {
    if (ms_pClearMenuStackEndsHere != nullptr) {
        while (mStackPtr[0] > 0 && CurrentMenu[0] != ms_pClearMenuStackEndsHere) CurrentMenu[0]->Close();
        // A mark serves one clearing only; the next goes by title again unless a new mark is set.
        ms_pClearMenuStackEndsHere = nullptr;
    } else {
        while (mStackPtr[0] > 0 && CurrentMenu[0]->m_titleId != m_ClearToMenuTextId) CurrentMenu[0]->Close();
    }
    mMenuState = kNoChange;
    m_bClearMenuStackNoReOpen = 0;
    CurrentMenu[0] = mStack[0][mStackPtr[0]];
}

void Menu::ReturnToCompetitionsMenu() {
    while (mStackPtr[0] > 0 && CurrentMenu[0]->m_titleId != 1) {
        CurrentMenu[0]->m_AnimManager.KillAll();
        CurrentMenu[0]->Close();
    }
    Menu* top = CurrentMenu[0] = mStack[0][mStackPtr[0]];
    mMenuState = kNoChange;
    if (top == nullptr) return;
    // Closing the menu above may have started this one's return transition, which is pointless as
    // another menu opens over it at once.
    top->m_AnimManager.KillAll();
    if (ms_competitionsMenu != nullptr) {
        // A competitions menu that is already one of the main menu's lines
        // (the season's hub) stays where it is: added again it would link
        // to itself and cut the lines after it off the list.
        bool listed = false;
        for (MenuItem* item = top->FirstItem(); item != nullptr && !listed; item = item->m_next)
            listed = item == ms_competitionsMenu;
        if (!listed) top->AddItem(ms_competitionsMenu);
        // Open takes the stream from the menu's parent and does nothing for a menu without one.
        ms_competitionsMenu->Open();
    }
}
