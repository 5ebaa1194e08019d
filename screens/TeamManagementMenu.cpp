/*
 * Runs the screen on which both teams of a match are edited: a twin menu that owns two half menus
 * and one pitch display per team. The twin's Setup makes the halves, hands each its team manager
 * and display, and only then sets up the base; each half makes its editors around that same
 * display. AssignPads decides which pad drives which half, CheckPads redoes this when a pad is
 * lost, and ProcessMenu acts once both sides are confirmed. Some arrays go by team (0 home) and
 * others by screen side, and either team can be on the left.
 */
#include "screens/TeamManagementMenu.h"

#include <vector>

#include "app/GameSettings.h"
#include "core/Xml.h"
#include "menu/text/TextTable.h"
#include "data/MatchData.h"
#include "data/StatsDatabase.h"
#include "manage/match/MatchManager.h"
#include "manage/season/SeasonAdmin.h"
#include "menu/PadMenu.h"
#include "menu/PopupMenu.h"
#include "menu/SelectionItem.h"
#include "screens/FormationDisplay.h"
#include "screens/InGameMenus.h"
#include "screens/LineupEditors.h"
#include "screens/TeamAssignment.h"

// Shared by both halves and read in their Setup. The twin's constructor sets it to 0, so a caller
// that wants another context must write it after constructing the twin and before setting it up.
int32_t TeamManagementMenu::m_Context = 0;
const TextID TeamManagementMenu::kColumnHeaders[3] = {808, 807, 809};

// The match type is tested before the edits, so a match of type 2 with an edited team still gives
// 1 and not 2. One edited team of the two is enough for 2.
int32_t TeamManagementMenu::ContextOfMatch() {
    if (gMatchData.matchType == 2) return 1;
    if (gMatchData.matchType == 4) return 3;
    const CustomisationBuffer& edits = gStatsDatabase.Overlay();
    for (int side = 0; side < 2; ++side)
        if (edits.IsTeamCustomised(gMatchData.Team(side).teamId)) return 2;
    return 0;
}

TeamManagementMenu::TeamManagementMenu(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), Menu(title, control, predicate, kDocument) {}

TeamManagementMenu::TeamManagementMenu(const UnicodeString& title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), Menu(title, control, predicate, kDocument) {}

TeamManagementMenu::~TeamManagementMenu() {
    // Exit has to run first: it takes open editors off their streams and deletes them with the
    // items. The popup is not one of the chooser's editors, so it is deleted separately.
    Exit();
    delete m_invalidTeamPopup;
}

void TeamManagementMenu::OpenInvalidTeamPopup() {
    if (m_invalidTeamPopup == nullptr) {
        auto* popup = new NonconfirmBoxPopup(TextID{kInvalidTeamText}, m_control, m_predicate, false);
        popup->SetParent(this);
        popup->SetInTransition("fade_in_transition");
        popup->SetOutTransition("fade_out_transition");
        popup->m_documentName = m_rightHalf ? "RightInvalidTeamPopup" : "LeftInvalidTeamPopup";
        m_invalidTeamPopup = popup;
    }
    // The popup is kept after closing and opened again on later calls, so its document name stays
    // that of the side the half had when it was first made.
    PostOpen(m_invalidTeamPopup, false, true);
}

void TeamManagementMenu::ReadDefaultValues(XmlNode* node) {
    Menu::ReadDefaultValues(node);
    // Without a node the positions keep the values they already had, at first the defaults from
    // the class.
    if (node == nullptr) return;
    m_popupStart.Read(node, "POPUPSTARTPOS");
    m_popupEnd.Read(node, "POPUPENDPOS");
    m_comparisonPos.Read(node, "COMPARISONPOS");
    m_playerSelectPos.Read(node, "PLAYERSELECTPOS");
    m_seasonStatsStart.Read(node, "SEASONSTATSSTART");
    m_playerInfoStart.Read(node, "PLAYERINFOSTART");
    const char* corners[2][2] = {{"TEAMCOLOUR1TOPLEFT", "TEAMCOLOUR1BOTTOMRIGHT"},
                                 {"TEAMCOLOUR2TOPLEFT", "TEAMCOLOUR2BOTTOMRIGHT"}};
    for (int i = 0; i < 2; ++i) m_teamColours[i].ReadCorners(node, corners[i][0], corners[i][1]);
}

void TeamManagementMenu::Setup() {
    Menu::Setup();
    // The colours are read again at each Setup, even when the editors already exist. Without a
    // manager or team record the rectangles keep their former colours.
    if (const StaticTeamData* team = m_teamManager != nullptr ? m_teamManager->GetTeamData() : nullptr) {
        m_teamColours[0].m_colour = {team->mainShirtColour[0], team->mainShirtColour[1], team->mainShirtColour[2], 128};
        m_teamColours[1].m_colour = {team->contrastColour[0], team->contrastColour[1], team->contrastColour[2], 128};
    }
    // The editors are made once and live until Exit clears the chooser. A second Setup without an
    // Exit between would otherwise make a second set.
    if (m_chooser != nullptr) return;
    // The editors take the half's control. Every editor must be choosable
    // (an always-false predicate would lock them all).
    m_chooser = new PopupMenuSelectionItem(UnicodeString(), m_control, AvailableInDemo);
    struct Editor {
        PopupMenu* popup;
        const char* name;
        float extraHeight;
    };
    auto* lineup = new StartingLineupPopupMenu(TextID{5}, m_control, AvailableInDemo, m_teamManager);
    auto* formation = new TeamFormationPopupMenu(TextID{TeamFormationPopupMenu::kTitle}, m_control, AvailableInDemo,
                                                 m_teamManager);
    // The display pointer is passed on here, so SetFormationDisplay on the half must come before
    // Setup; a later call does not reach editors that already exist.
    lineup->SetFormationDisplay(m_formationDisplay);
    formation->SetFormationDisplay(m_formationDisplay);
    auto* roles = new TeamAssignmentPopupMenu(TextID{458}, m_control, AvailableInDemo, m_teamManager);
    roles->SetFormationDisplay(m_formationDisplay);
    // The roles' list is a little taller: two lines a role.
    std::vector<Editor> editors = {{lineup, "StartingLineupPopupMenu", 0.0f},
                                   {formation, "TeamFormationPopupMenu", 0.0f},
                                   {roles, "TeamAssignmentPopupMenu", 0.05f}};
    if (m_Context == 1 || m_Context == 2) {
        auto* numbers = new ShirtNumberEditPopupMenu(TextID{381}, m_control, AvailableInDemo, m_teamManager);
        numbers->SetFormationDisplay(m_formationDisplay);
        editors.push_back({numbers, "ShirtNumberEditPopupMenu", 0.0f});
    }
    for (const Editor& e : editors) {
        e.popup->m_documentName = e.name;
        // A second player's cursor chosen before the editors existed was only remembered in the
        // flag, and is applied to them here.
        if (m_player2Cursor) e.popup->UsePlayer2Cursor();
        // The popup positions are relative to the half's window. With the default corners an
        // editor is 0.45 - 0.05 = 0.40 wide and 0.75 - 0.20 = 0.55 high, the roles' editor 0.60;
        // in a window starting at x 0.5 it begins at 0.55.
        e.popup->SetWindow(m_windowX + m_popupStart.x, m_windowY + m_popupStart.y, m_popupEnd.x - m_popupStart.x,
                           m_popupEnd.y - m_popupStart.y + e.extraHeight);
        m_chooser->AddMenu(e.popup);
    }
    // The editors' chooser comes before the ready line.
    PrependItem(m_chooser);
    SelectFirstAvailable();
}

// Takes the half apart in a fixed order: open editors leave their streams, the items go, then the
// editors are deleted. It can be called repeatedly, as a null chooser leads to the short path at
// the end.
void TeamManagementMenu::Exit() {
    if (m_chooser != nullptr) {
        // An editor that is still the current menu of its stream is popped first, so that the
        // stream isn't left with a menu that is deleted below.
        for (PopupMenu* popup : m_chooser->m_slots)
            if (popup != nullptr && popup->IsCurrentMenu()) PopMenu(popup->m_stream);
        // The slots are copied because DeleteAllItems destroys the chooser, which is one of the
        // items, and the editors must still be reachable afterwards to be deleted.
        PopupMenu* slots[PopupMenuSelectionItem::kSlots];
        for (int i = 0; i < PopupMenuSelectionItem::kSlots; ++i) slots[i] = m_chooser->m_slots[i];
        Menu::Exit();
        DeleteAllItems();
        m_chooser = nullptr;
        for (PopupMenu* popup : slots) delete popup;
        return;
    }
    Menu::Exit();
    DeleteAllItems();
}

// The flag covers editors made later in Setup, the loop those that already exist, so the call
// works before and after Setup.
void TeamManagementMenu::UsePlayer2Cursor() {
    Menu::UsePlayer2Cursor();
    m_player2Cursor = true;
    if (m_chooser == nullptr) return;
    for (PopupMenu* popup : m_chooser->m_slots)
        if (popup != nullptr) popup->UsePlayer2Cursor();
}

void TeamManagementMenu::SetControllerID(uint8_t id) {
    Menu::SetControllerID(id);
    if (m_chooser != nullptr) m_chooser->SetControllerID(id);
}

void TeamManagementMenu::DisplayMenu() {
    Menu::DisplayMenu();
    for (MenuRect& r : m_teamColours) m_graphicList.Add(&r);
}

void TeamManagementMenu::CreateLegend() {
    m_legend.SetMenu(this);
    m_legend.Add(348, MenuItemControl::MenuKeySelect);
    // The back entry is left out for any back mode other than 0.
    if (m_backMode == 0) m_legend.Add(349, MenuItemControl::MenuKeyBack);
    m_legend.Add(kCompareLegend, MenuItemControl::MenuKeySpecialFunction2);
    m_legend.Setup();
}

// ---- TeamManagementTwinMenu ----

void (*TeamManagementTwinMenu::ms_onConfirmed)() = nullptr;

TeamManagementTwinMenu::TeamManagementTwinMenu(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), TwinMenu(title, control, predicate, kDocument) {
    TeamManagementMenu::m_Context = 0;
}

// Exit deletes the displays and clears the halves' pointers to them while the halves still exist;
// only then are the halves deleted.
TeamManagementTwinMenu::~TeamManagementTwinMenu() {
    Exit();
    for (TeamManagementMenu*& half : m_halves) {
        delete half;
        half = nullptr;
    }
}

// A name of 19 characters is returned unchanged; one of 25 becomes its first 19 characters and a
// point, 20 in all.
UnicodeString TeamManagementTwinMenu::HalfTitle(const UnicodeString& name) {
    if (name.Length() <= kNameLimit) return name;
    UnicodeString cut;
    cut.AppendChars(name.GetBuffer(), kNameLimit);
    cut.Append(".");
    return cut;
}

void TeamManagementTwinMenu::ReadDefaultValues(XmlNode* node) {
    TwinMenu::ReadDefaultValues(node);
    if (node == nullptr) return;
    // The results are kept because Setup must tell a position given by the document from one that
    // was not, and then uses its own fallback.
    m_homePitchRead = m_homePitchPos.Read(node, "HOMEPITCHPOS");
    m_awayPitchRead = m_awayPitchPos.Read(node, "AWAYPITCHPOS");
    if (node->SelectSingleNode("HOMENAMEPOS") != nullptr) m_titles[0].Read(node, "HOMENAMEPOS");
    if (node->SelectSingleNode("AWAYNAMEPOS") != nullptr) m_titles[1].Read(node, "AWAYNAMEPOS");
}

// Halves and displays are made anew on each call, and those of an earlier Setup are deleted first.
// Pointers got from Half or Display before the call are therefore no longer valid after it.
void TeamManagementTwinMenu::Setup() {
    const TextID confirm = m_IsOutGame ? 646 : 647;
    const bool homeFirst = KzGameSettings::GetIsHomeTeamFirst();
    for (int team = 0; team < 2; ++team) {
        if (m_halves[team] != nullptr) {
            // The old half is taken down before its display is deleted, since its editors were
            // given that display.
            m_halves[team]->Exit();
            delete m_halves[team];
        }
        delete m_displays[team];
        // True when this team stands on the left. With the home team first, team 0 gives true and
        // team 1 false; with the away team first, team 0 gives false and team 1 true.
        const bool first = (team == 0) == homeFirst;
        TeamManager* manager = &gMatchManager.GetTeamManager(team);
        UnicodeString name;
        // The team's record for the match names it; the database only when
        // the record has no name.
        if (const StaticTeamData* data = manager->GetTeamData()) {
            if (data->fullName[0] != 0)
                name.BuildFromZelString(data->fullName);
            else
                name.BuildFromZelString(gStatsDatabase.GetTeamTeamName(data->teamId).c_str());
        }
        auto* half = new TeamManagementMenu(HalfTitle(name), m_control, m_predicate);
        half->SetTeamManager(manager);
        half->m_rightHalf = !first;
        half->m_documentName = first ? "LeftTeamManagementMenu" : "RightTeamManagementMenu";
        half->SetWindow(first ? 0.0f : 0.5f, 0.0f, 0.5f, 1.0f);
        auto* display = new FormationDisplayMarkers(half);
        display->SetTeamManager(manager);
        display->SetMirrored(!first);
        half->SetFormationDisplay(display);
        auto* ready = new TwinConfirmItem(UnicodeString(GetText(confirm)), m_control, m_predicate, nullptr,
                                          first ? kLeft : kRight, this);
        // The ready line is the half's first item; the half's own Setup later puts the editors'
        // chooser in front of it.
        half->AddItem(ready);
        m_halves[team] = half;
        m_displays[team] = display;
        // The title on the screen keeps the full name; only the half's menu title is shortened.
        m_titles[team].m_text = name;
    }
    TeamManagementMenu* left = homeFirst ? m_halves[0] : m_halves[1];
    TeamManagementMenu* right = homeFirst ? m_halves[1] : m_halves[0];
    SetTwins(left, right);
    TwinMenu::Setup();
    for (int team = 0; team < 2; ++team) {
        const bool first = (team == 0) == homeFirst;
        // Despite their names the two positions go by screen side: the home position is used for
        // whichever team is on the left.
        NDCPoint at = first ? m_homePitchPos : m_awayPitchPos;
        if (!(first ? m_homePitchRead : m_awayPitchRead)) at = team == 0 ? NDCPoint{0.425f, 0.425f, 0.5f, 1.0f}
                                                                         : NDCPoint{0.425f, 0.625f, 0.5f, 1.0f};
        m_displays[team]->SetupMarkers();
        m_displays[team]->SetPosition(at);
        m_displays[team]->Refresh(0);
    }
    // Comes last because it locks and unlocks the halves, which must exist by then.
    AssignPads();
}

// The halves themselves survive Exit, until the destructor or the next Setup. They lose their
// display pointers here because the displays are gone.
void TeamManagementTwinMenu::Exit() {
    TwinMenu::Exit();
    for (FormationDisplayMarkers*& display : m_displays) {
        delete display;
        display = nullptr;
    }
    for (TeamManagementMenu* half : m_halves)
        if (half != nullptr) half->SetFormationDisplay(nullptr);
    m_ownPad = -1;
}

void TeamManagementTwinMenu::SetControllerID(uint8_t id) {
    TwinMenu::SetControllerID(id);
    m_ownPad = id;
}

// Starts from both sides confirmed and both halves locked, then opens a half for each team that
// has a connected pad. Running it again withdraws a confirmation already given on a side with a
// pad.
void TeamManagementTwinMenu::AssignPads() {
    const bool homeFirst = KzGameSettings::GetIsHomeTeamFirst();
    m_okConfirmed[kLeft] = m_okConfirmed[kRight] = 1;
    for (TeamManagementMenu* half : m_halves)
        if (half != nullptr) half->SetEditable(false);
    m_ownPad = -1;
    m_halfPads[0] = m_halfPads[1] = -1;
    for (int pad = 0; pad < kControllerCount; ++pad) {
        const int side = gMatchData.GetControllerSide(pad);
        if (side == MatchData::kSideNotPlaying) continue;
        if (!IsControllerConnected(gController[pad])) {
            // A disconnected pad is taken off its side in the match data itself, so the later
            // counts in CheckPads no longer see it.
            gMatchData.SetControllerSide(pad, MatchData::kSideNotPlaying);
            continue;
        }
        const int team = side == MatchData::kSideHome ? 0 : 1;
        TeamManagementMenu* half = m_halves[team];
        if (half == nullptr) continue;
        const unsigned screenSide = (team == 0) == homeFirst ? kLeft : kRight;
        // The half's first pad drives it.
        if (m_okConfirmed[screenSide] != 0) {
            half->SetControllerID(uint8_t(pad));
            half->SetEditable(true);
            m_halfPads[team] = pad;
        }
        m_okConfirmed[screenSide] = 0;
        // The first playing pad of either team becomes the screen's own pad.
        if (m_ownPad < 0) {
            m_ownPad = pad;
            m_controllerId = uint8_t(pad);
        }
    }
}

void TeamManagementTwinMenu::CloseAll() {
    m_state = kClosing;
    // Streams 1 and 2 hold whatever is on top of each half, the half or an editor, and these are
    // closed along with the twin.
    for (int s = 1; s <= 2; ++s)
        if (Menu* top = CurrentMenu[s]) {
            top->m_state = kClosing;
            top->TriggerCloseTransition(false);
        }
    TriggerCloseTransition(false);
    PostClose(this, true, true);
    if (Menu* parent = m_parent; parent != nullptr && IsKindOf(parent, menu_records::PadMenu))
        static_cast<PadMenu*>(parent)->ResetRowsReady();
}

bool TeamManagementTwinMenu::CheckPads(Controller** controllers) {
    bool anyOnSide = false;
    for (int pad = 0; pad < kControllerCount; ++pad)
        anyOnSide = anyOnSide || gMatchData.GetControllerSide(pad) != MatchData::kSideNotPlaying;
    // With no pad on either side there is none to lose, so the screen is left alone.
    if (!anyOnSide || controllers == nullptr) return false;
    bool lost = false, anyConnected = false;
    for (int team = 0; team < 2; ++team) {
        const int32_t pad = m_halfPads[team];
        if (pad < 0 || pad >= kControllerCount) continue;
        if (IsControllerConnected(controllers[pad])) {
            anyConnected = true;
            continue;
        }
        const int side = team == 0 ? MatchData::kSideHome : MatchData::kSideAway;
        // The lost pad is still on its side in the match data and is counted too, so a count of 2
        // means one other pad.
        int onSide = 0;
        for (int other = 0; other < kControllerCount; ++other)
            onSide += gMatchData.GetControllerSide(other) == side ? 1 : 0;
        // Another pad of the side takes the half over, editor and all.
        if (onSide >= 2) {
            // False is returned so that the frame goes on as usual with the new pad in place.
            AssignPads();
            return false;
        }
        // The side's only pad: an editor it left open is closed first, one
        // a frame, and the half waits locked until the computer takes it.
        TeamManagementMenu* half = m_halves[team];
        Menu* top = half != nullptr && half->m_stream < kStreamCount ? CurrentMenu[half->m_stream] : nullptr;
        if (top != nullptr && top != half) {
            // The close is posted once; on later frames the editor is already closing and the call
            // only waits, returning true so that the twin does no processing.
            if (top->m_state != kClosing) top->PostClose(top, false, false);
            half->SetEditable(false);
            half->SetSelected(half->FirstDisplayedItem());
            return true;
        }
        lost = true;
    }
    if (!lost) return false;
    // Takes the lost pads off their sides, which leaves a side without a pad locked and confirmed.
    AssignPads();
    bool padLeft = false;
    for (int pad = 0; pad < kControllerCount; ++pad)
        padLeft = padLeft || gMatchData.GetControllerSide(pad) != MatchData::kSideNotPlaying;
    if (!padLeft && !anyConnected) {
        CloseAll();
        // In a match every pad that played went: the pause menu's controller
        // screen follows, to choose sides again.
        if (Menu* parent = m_parent; !m_IsOutGame && parent != nullptr && IsKindOf(parent, menu_records::PauseMenu))
            if (Menu* pads = static_cast<PauseMenu*>(parent)->m_controllerMenu) parent->PostOpen(pads, true, false);
        return true;
    }
    return false;
}

void TeamManagementTwinMenu::ProcessMenu(Controller** controllers) {
    // Skipped while the screen is opening, closing or delayed, so a close already under way is not
    // started again.
    if (m_processDelay == 0 && m_state == kOpen && CheckPads(controllers)) return;
    const bool bothConfirmed = m_okConfirmed[kLeft] != 0 && m_okConfirmed[kRight] != 0;
    if (bothConfirmed && m_processDelay == 0 && m_state == kOpen) {
        if (!m_IsOutGame) {
            // In a match the closing takes several frames: an editor still open over a half is
            // closed first, and the screen only once both halves are on top of their streams.
            if (m_twins[kLeft] != nullptr && m_twins[kLeft]->IsCurrentMenu() && m_twins[kRight] != nullptr &&
                m_twins[kRight]->IsCurrentMenu()) {
                CloseAll();
            } else {
                for (int s = 1; s <= 2; ++s)
                    if (Menu* top = CurrentMenu[s]; top != nullptr && top != m_twins[s - 1]) top->PostClose(top, false, false);
            }
            return;
        }
        // The line-ups are saved and the callback called before the base processes the frame;
        // without a next menu neither happens.
        if (m_nextMenu != nullptr) {
            // Outside friendlies the line-ups are kept for the season.
            if (gMatchData.matchType != 1)
                for (TeamManagementMenu* half : m_halves)
                    if (const StaticTeamData* team = half->GetTeamManager()->GetTeamData())
                        team->SaveLineupToCustomisationBuffer();
            if (ms_onConfirmed != nullptr) ms_onConfirmed();
        }
    }
    TwinMenu::ProcessMenu(controllers);
}

void TeamManagementTwinMenu::DisplayMenu() {
    TwinMenu::DisplayMenu();
    for (int team = 0; team < 2; ++team) {
        // The displays are null between Exit and the next Setup, while the titles are members and
        // can be added without a test.
        if (m_displays[team] != nullptr) m_graphicList.Add(m_displays[team]);
        m_graphicList.Add(&m_titles[team]);
    }
}
