/*
 * Puts up to eight controllers on the home side, the away side or in the middle, with one row for
 * each controller. Setup builds the rows from gMatchData, which holds the sides, linked user
 * records and options that rows and menu share. On each open frame ProcessMenu steps the graphics,
 * deals with Back and readiness, and then lets each row read its own pad. A row asks the menu's
 * IsMoveAllowed before it changes side, and the menu's slot table keeps two pads from holding one
 * user record. Outside a match the rows must report ready before the next menu opens; during a
 * match they move at once.
 */
#include "menu/PadMenu.h"

#include <cmath>
#include <cstdio>

#include "app/GameSettings.h"
#include "core/PadDevice.h"
#include "core/Xml.h"
#include "data/MatchData.h"
#include "data/StatsDatabase.h"
#include "data/UserProfile.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"
#include "manage/season/SeasonAdmin.h"
#include "menu/graphics/MenuAnim.h"

namespace {

constexpr int kHome = MatchData::kSideHome;
constexpr int kMiddle = MatchData::kSideNotPlaying;
constexpr int kAway = MatchData::kSideAway;
constexpr int kSfxMoved = 2;
constexpr int kSfxSwitch = 16;

// The pad number is masked to 0 to 7, and a null controller array counts as nothing connected.
bool Connected(Controller** pads, int pad) { return pads != nullptr && IsControllerConnected(pads[pad & 7]); }

// Reads the global controllers, not an array handed to the menu. 0 stands for no controller, and
// callers treat it as disconnected.
int ConnectionKind(int pad) {
    const Controller* c = gController[pad & 7];
    return c != nullptr ? c->Mode() : 0;
}

// t = 0 gives a and t = 1 gives b. The difference is taken in float because it may be negative:
// 128 to 40 at 0.5 gives 84.
RGBA32 Mix(RGBA32 a, RGBA32 b, float t) {
    auto lerp = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(float(x) + (float(y) - float(x)) * t)); };
    return RGBA32{lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

// Record numbers start at 1 and 0 means none, while the profile counts from 0: record 3 is index
// 2. Callers must expect null.
UserRecord* ProfileRecord(int record) {
    UserProfile* profile = gMatchData.Profile();
    return profile != nullptr && record > 0 ? profile->GetUserRecord(record - 1) : nullptr;
}

}  // namespace

const uint8_t gControllerColourTable[kControllerCount][4] = {
    {0, 204, 255, 0},  {246, 246, 100, 0}, {188, 130, 209, 0}, {152, 250, 100, 0},
    {247, 148, 29, 0}, {27, 84, 178, 0},   {217, 53, 33, 0},   {255, 102, 204, 0},
};

bool PadMenu::m_ConfigModified = false;
bool PadMenu::ms_homeAvailable = true;
bool PadMenu::ms_awayAvailable = true;
bool PadMenu::ms_cpuAvailable = true;
// The state StoreInitialConfig recorded, which UpdateConfigModified compares with. Being static,
// it is shared by the class and not tied to one menu object.
int32_t PadMenu::ms_initialSides[kControllerCount] = {1, 1, 1, 1, 1, 1, 1, 1};
uint16_t PadMenu::ms_initialLinks[kControllerCount] = {};
// Optional hooks that Leave calls; a null one is skipped.
void (*PadMenu::ms_applyAssignment)() = nullptr;
void (*PadMenu::ms_closeDirect)() = nullptr;

// ---- PadHighlightBox ----

PadHighlightBox::PadHighlightBox(float width, bool anchoredRight)
    : MenuRect(0.0f, 0.04f), m_fullWidth(width), m_anchoredRight(anchoredRight) {}

// Puts the counter at the far end of the run, so a run starts from its beginning even if the
// previous one had not finished.
void PadHighlightBox::SetAnimating(bool towardsA) {
    m_towardsA = towardsA;
    m_counter = towardsA ? kFrames : 0;
}

void PadHighlightBox::Step() {
    // The counter is the blend from A (0) to B (16).
    if (m_towardsA ? m_counter > 0 : m_counter < kFrames) m_counter += m_towardsA ? -1 : 1;
    // Width and colour both follow the counter, so they are refreshed after it has moved: at 4 of
    // 16 a box of full width 0.24 is 0.06 wide.
    const float w = CurrentWidth();
    SetWH(w, m_height);
    m_colour = CurrentColour();
    // A right-anchored box moves left by its width, so its right edge stays put: anchor 0.5 and
    // width 0.06 give x 0.44.
    SetPosition(m_anchoredRight ? m_anchorX - w : m_anchorX, m_position.y);
}

void PadHighlightBox::SetAnchor(float x, float y, float height) {
    m_anchorX = x;
    m_height = height;
    SetPosition(x, y);
}

float PadHighlightBox::CurrentWidth() const { return m_fullWidth * float(m_counter) / float(kFrames); }

RGBA32 PadHighlightBox::CurrentColour() const {
    const RGBA32 a{230, 230, 230, 128}, b{230, 230, 230, 40};
    return Mix(a, b, float(m_counter) / float(kFrames));
}

// ---- PadControllerMarker ----

PadControllerMarker::PadControllerMarker() {
    // The marker deletes its bitmap itself, so the group must not own it as a member.
    m_flags &= ~kOwnsMembers;
    m_bitmap = MenuItem::CreateIcon("controller_markerpim", 1.0f, nullptr);
    if (m_bitmap != nullptr) Add(m_bitmap);
}

PadControllerMarker::~PadControllerMarker() {
    // The member list is emptied first, so the base destructor finds no pointer to the deleted
    // bitmap.
    m_members.clear();
    delete m_bitmap;
}

void PadControllerMarker::SetAnimating(bool toRest) {
    m_toRest = toRest;
    m_counter = toRest ? kFrames : 0;
}

// Counts one step towards the end chosen by SetAnimating and stops there; position, matrix and
// colour are then all derived from the counter.
void PadControllerMarker::Step() {
    if (m_toRest ? m_counter > 0 : m_counter < kFrames) m_counter += m_toRest ? -1 : 1;
    if (m_bitmap == nullptr) return;
    const NDCPoint corner = Corner();
    const float r = CurrentRotation();
    const float s = CurrentScale();
    m_bitmap->SetPosition(corner.x, corner.y);
    // A rotation by r scaled by s. Corner uses the same two values, so the pair has to be changed
    // together.
    m_bitmap->m_matrix = Matrix22{s * std::cos(r), -s * std::sin(r), s * std::sin(r), s * std::cos(r)};
    const RGBA32 c = CurrentColour();
    m_bitmap->m_colour = c;
    // The symbol's white fill takes the colour through its colour transform
    // (128 is full intensity, so the multipliers are twice the colour).
    auto twice = [](uint8_t v) { return uint8_t(v >= 128 ? 255 : v * 2); };
    CXFORM tint;
    // Doubling stops at 255: 100 gives 200, but 128 would give 256, which a byte wraps to 0.
    tint.rMul = twice(c.r);
    tint.gMul = twice(c.g);
    tint.bMul = twice(c.b);
    tint.aMul = twice(c.a);
    m_bitmap->SetColourCXF(&tint);
}

// Stays 0 up to counter 10, then rises to 1 at 16; 13 gives 0.5. An arriving marker therefore
// appears in its last six steps, and a leaving one is gone after its first six.
float PadControllerMarker::Blend() const { return Clamp01(float(m_counter - 10) / float(16 - 10)); }

float PadControllerMarker::CurrentScale() const { return 0.7f + (1.0f - 0.7f) * Blend(); }

// Radians, straightening as the marker appears: 0.6 at blend 0, 0.3 at 0.5 and 0 at 1.
float PadControllerMarker::CurrentRotation() const { return 0.6f * (1.0f - Blend()); }

RGBA32 PadControllerMarker::CurrentColour() const { return Mix(RGBA32{255, 255, 255, 0}, m_setColour, Blend()); }

// The corner that keeps the bitmap's centre at the anchor plus (0.0275, 0.035) whatever the scale
// and rotation. Half the scaled width and height are turned by the rotation and taken off the
// centre; at rotation 0 that is simply w / 2 and h / 2.
NDCPoint PadControllerMarker::Corner() const {
    const float s = CurrentScale(), r = CurrentRotation();
    const float w = kWidth * s, h = kHeight * s;
    return NDCPoint{m_anchorX + 0.0275f - w / 2 * std::cos(r) - h / 2 * std::sin(r),
                    m_anchorY + 0.035f + w / 2 * std::sin(r) - h / 2 * std::cos(r), 0.5f, 1.0f};
}

// ---- PadSelectionItem ----

const MenuInfo PadSelectionItem::m_Info(202, &menu_records::SelectionItem);

// The cyclic variable is bound to m_side with the range 0 to 2 and is deleted by this row's
// destructor. The moves do not step it: TryMove works out the side itself. Boxes 0 and 3 grow to
// the right, boxes 1 and 2 to the left.
PadSelectionItem::PadSelectionItem(int pad, MenuItemControl* control, Predicate predicate, PadMenu* menu)
    : MenuBase(&m_Info),
      PadSideStore{gMatchData.GetControllerSide(pad)},
      SelectionItem(TextID{Menu::kNoTitle}, control, predicate,
                    new CyclicMenuVariable(MenuVariable::kS32, &m_side, 0, 2), static_cast<const TextID*>(nullptr)),
      m_pad(pad),
      m_menu(menu),
      m_boxes{PadHighlightBox(0.06f, false), PadHighlightBox(0.235f, true), PadHighlightBox(0.062f, true),
              PadHighlightBox(0.24f, false)} {
    // The side and connection of the previous frame, by which ExecuteInGame recognises a pad that
    // has just been unplugged.
    m_lastSide = m_side;
    m_lastConnection = ConnectionKind(pad);
    m_icon = CreateIcon("controller", 1.0f, nullptr);
    m_vibrationIcon = CreateIcon("controller_vibration", 1.0f, nullptr);
}

PadSelectionItem::~PadSelectionItem() {
    // Animations on the icon are removed before it is deleted, or the static manager would go on
    // changing a freed graphic.
    Menu::mStaticAnimManager.Remove(m_icon, nullptr);
    delete m_icon;
    delete m_vibrationIcon;
    delete m_variable;
}

RGBA32 PadSelectionItem::GetControllerColour() const {
    const uint8_t* c = gControllerColourTable[m_pad & 7];
    return RGBA32{c[0], c[1], c[2], c[3]};
}

void PadSelectionItem::SetControllerColour() {
    const RGBA32 c = GetControllerColour();
    // The display's 128 is full intensity.
    const RGBA32 half{uint8_t(c.r / 2), uint8_t(c.g / 2), uint8_t(c.b / 2), 128};
    for (PadControllerMarker& marker : m_markers) marker.SetColour(half);
}

// Both copies have to change together: the row's drawing reads m_side, while the menu's counts and
// validity checks read gMatchData.
void PadSelectionItem::SetSide(int side) {
    m_side = side;
    gMatchData.SetControllerSide(m_pad, side);
}

// Record 0 unlinks the pad. In that case, or when the profile has no such record, the control
// configuration, option and vibration stay as they were.
void PadSelectionItem::Link(int record) {
    m_userRecord = record;
    gMatchData.SetControllerUser(m_pad, record);
    if (::UserRecord* r = ProfileRecord(record)) {
        m_controlConfig = r->controlConfig;
        gMatchData.SetControlConfig(m_pad, r->controlConfig);
        gMatchData.SetControllerOption(m_pad, r->optionWord);
        gMatchData.SetControllerVibration(m_pad, r->vibration != 0, false, false);
    }
}

void PadSelectionItem::SetPadLabel(const char* label) {
    std::snprintf(m_label, sizeof m_label, "%s", label);
    for (MenuString& s : m_numText) s.Append(m_label);
}

void PadSelectionItem::RefreshTexts() {
    const TextID switchText = gMatchData.GetControllerOption(m_pad) != 0 ? 18 : 17;
    for (MenuString& s : m_switchText) s.SetText(switchText);
    if (::UserRecord* r = m_userRecord > 0 ? ProfileRecord(m_userRecord) : nullptr) {
        char name[4] = {};
        // At most three characters are taken and the zeroed array supplies the terminator. Codes
        // of 128 and above become '?'.
        for (int i = 0; i < 3 && r->name[i] != 0; ++i) name[i] = char(r->name[i] < 128 ? r->name[i] : '?');
        m_recordText.Append(name);
    } else {
        m_recordText.SetText(SelectionItem::kNone);
    }
    char label[16];
    PadMenu::ConfigLabel(m_controlConfig, KzGameSettings::m_GameVersion, KzGameSettings::m_Language, label,
                         sizeof label);
    m_configText.Append(label);
    for (MenuString& s : m_waitingText) s.SetText(kWaiting);
}

float PadSelectionItem::ColumnX(int side) const { return m_menu != nullptr ? m_menu->SideX(side) : 0.5f; }

// The layout describes the first row, and each further row is the same set moved down by dy: with
// a spacing of 0.05, pad 2 gets 0.1. The icon is put straight into its side's column, without a
// slide.
void PadSelectionItem::Place(float y) {
    m_y = y;
    m_restX = m_iconX = m_iconTargetX = ColumnX(m_side);
    if (m_icon != nullptr) m_icon->SetPosition(m_iconX, y);
    if (m_menu == nullptr) return;
    const float dy = y - m_menu->m_left.y;
    // The first two boxes and marker are the left column's.
    m_boxes[0].SetAnchor(m_menu->m_leftBar.x, m_menu->m_leftBar.y + dy, 0.04f);
    m_boxes[1].SetAnchor(m_menu->m_leftTab.x, m_menu->m_leftTab.y + dy, 0.04f);
    m_boxes[2].SetAnchor(m_menu->m_rightTab.x, m_menu->m_rightTab.y + dy, 0.04f);
    m_boxes[3].SetAnchor(m_menu->m_rightBar.x, m_menu->m_rightBar.y + dy, 0.04f);
    m_markers[0].SetAnchor(m_menu->m_leftCont.x, m_menu->m_leftCont.y + dy);
    m_markers[1].SetAnchor(m_menu->m_rightCont.x, m_menu->m_rightCont.y + dy);
    const MenuString* templates[2] = {&m_menu->m_leftText, &m_menu->m_rightText};
    const MenuString* numbers[2] = {&m_menu->m_leftNum, &m_menu->m_rightNum};
    // The formats come from the menu, so ReadDefaultValues must have filled them before a row is
    // placed.
    for (int c = 0; c < 2; ++c) {
        m_numText[c].Format(*numbers[c]);
        m_numText[c].SetPosition(numbers[c]->m_position.x, numbers[c]->m_position.y + dy);
        m_switchText[c].Format(*templates[c]);
        m_switchText[c].SetPosition(templates[c]->m_position.x, templates[c]->m_position.y + dy);
        m_waitingText[c].Format(c == 0 ? m_menu->m_leftWaiting : m_menu->m_rightWaiting);
        m_waitingText[c].SetPosition((c == 0 ? m_menu->m_leftWaiting : m_menu->m_rightWaiting).m_position.x,
                                     (c == 0 ? m_menu->m_leftWaiting : m_menu->m_rightWaiting).m_position.y + dy);
    }
    m_recordText.Format(m_menu->m_userRecordText);
    m_recordText.SetPosition(m_menu->m_userRecordText.m_position.x, m_menu->m_userRecordText.m_position.y + dy);
    m_configText.Format(m_menu->m_configText);
    m_configText.SetPosition(m_menu->m_configText.m_position.x, m_menu->m_configText.m_position.y + dy);
}

// Starts the graphics for a change of side; m_side itself is set by the caller. Equal sides mean
// that only readiness changed, so the column's waiting flag copies m_ready, which has to be set
// before the call.
void PadSelectionItem::MoveToColumn(int from, int to, bool animate) {
    const bool leftFirst = m_menu == nullptr || m_menu->IsHomeFirst();
    // The column index (0 left, 1 right) of a side, -1 for the middle.
    auto column = [leftFirst](int side) { return side == kMiddle ? -1 : ((side == kHome) == leftFirst ? 0 : 1); };
    if (from == to) {
        const int c = column(to);
        if (c >= 0) m_waiting[c] = m_ready;
        return;
    }
    // The slide starts from where the icon is now, so a move made during another one does not
    // jump.
    m_iconStartX = m_iconX;
    m_iconTargetX = ColumnX(to);
    m_moveFrame = 0;
    const int leaving = column(from), arriving = column(to);
    if (leaving >= 0) {
        // Column c owns boxes 2c and 2c + 1: leaving the right column (1) folds boxes 2 and 3.
        m_boxes[leaving * 2].SetAnimating(true);
        m_boxes[leaving * 2 + 1].SetAnimating(true);
        m_markers[leaving].SetAnimating(true);
        if (animate) m_panelAlpha[leaving] = 0;
        m_waiting[leaving] = false;
    }
    if (arriving >= 0) {
        m_boxes[arriving * 2].SetAnimating(false);
        m_boxes[arriving * 2 + 1].SetAnimating(false);
        m_markers[arriving].SetAnimating(false);
        if (animate) m_panelAlpha[arriving] = 255;
    }
    // Entry 2 is the record and configuration text, which belongs to neither column and shows
    // whenever the pad is on a side.
    m_panelAlpha[2] = arriving >= 0 ? 255 : 0;
    // Arriving at a side holds the row's record; the middle releases it.
    if (m_menu != nullptr && m_userRecord > 0) {
        if (to != kMiddle)
            m_menu->HoldSlot(m_userRecord, m_pad);
        else
            m_menu->ReleaseSlot(m_userRecord);
    }
}

void PadSelectionItem::ShowPanelOnly() {
    const bool leftFirst = m_menu == nullptr || m_menu->IsHomeFirst();
    m_panelAlpha[0] = m_panelAlpha[1] = m_panelAlpha[2] = 0;
    if (m_side == kMiddle) return;
    // The comparison picks the column for either order: home with home first gives 0, and so does
    // away with away first.
    m_panelAlpha[(m_side == kHome) == leftFirst ? 0 : 1] = 255;
    m_panelAlpha[2] = 255;
}

void PadSelectionItem::ResetGraphics() {
    for (PadHighlightBox& box : m_boxes) box.Restart();
    for (PadControllerMarker& marker : m_markers) marker.Restart();
    m_iconX = m_iconStartX = ColumnX(kMiddle);
    m_iconTargetX = m_iconX;
    // A full frame count means no slide is under way, so the icon rests in the middle until
    // MoveToColumn starts one.
    m_moveFrame = kMoveFrames;
}

void PadSelectionItem::StepGraphics() {
    for (PadHighlightBox& box : m_boxes) box.Step();
    for (PadControllerMarker& marker : m_markers) marker.Step();
    if (m_moveFrame < kMoveFrames) {
        ++m_moveFrame;
        m_iconX = m_iconStartX + (m_iconTargetX - m_iconStartX) * float(m_moveFrame) / float(kMoveFrames);
        // The rest position follows the slide, so StopShake returns the icon to where the slide
        // has got to and not to its old column.
        m_restX = m_iconX;
    }
    float x = m_iconX;
    if (m_shakeFrames != 0) {
        --m_shakeFrames;
        // Raised before use: step 1 goes left, 2 and 3 right, 4 and 5 left. The offset goes into
        // the local x, so m_iconX does not drift.
        ++m_shakeStep;
        // Two frames to one side, two to the other.
        x += (m_shakeStep / 2) % 2 == 0 ? -0.002f : 0.002f;
        if (m_shakeFrames == 0) StopShake();
    }
    if (m_icon != nullptr) m_icon->SetPosition(x, m_y);
    if (m_vibrationIcon != nullptr) m_vibrationIcon->SetPosition(x, m_y);
}

void PadSelectionItem::StartShake() {
    // A shake under way is left to finish and is not started over.
    if (m_shakeFrames != 0) return;
    m_shakeFrames = kShakeFrames;
    m_shakeStep = 0;
}

void PadSelectionItem::StopShake() {
    m_shakeFrames = 0;
    m_iconX = m_restX;
}

void PadSelectionItem::Draw(MenuGraphicList& list, bool outGame) {
    for (PadHighlightBox& box : m_boxes)
        if (box.CurrentWidth() > 0.0f) list.Add(&box);
    for (int c = 0; c < 2; ++c) {
        // A marker at rest is fully transparent: it is not drawn at all.
        if (m_markers[c].Blend() > 0.0f) list.Add(&m_markers[c]);
        list.Add(&m_numText[c]);
        if (m_panelAlpha[c] != 0 && !m_waiting[c]) {
            // Panel alphas run to 255 but are halved for the text: 255 becomes 127.
            m_switchText[c].SetAlpha(uint8_t(m_panelAlpha[c] / 2));
            list.Add(&m_switchText[c]);
        }
        if (outGame && m_waiting[c]) list.Add(&m_waitingText[c]);
    }
    if (m_panelAlpha[2] != 0) {
        list.Add(&m_recordText);
        list.Add(&m_configText);
    }
    if (m_icon != nullptr && ConnectionKind(m_pad) != 0) list.Add(m_icon);
    // Shown only for a pad on a side, even if vibration is on for one in the middle.
    if (m_vibrationIcon != nullptr && gMatchData.GetControllerVibration(m_pad) && m_side != kMiddle)
        list.Add(m_vibrationIcon);
}

void PadSelectionItem::TryMove(uint32_t keys, bool inGame) {
    const bool right = (keys & MenuItemControl::MenuKeyRight) != 0;
    const bool left = (keys & MenuItemControl::MenuKeyLeft) != 0;
    if (!right && !left) return;
    const bool leftFirst = m_menu == nullptr || m_menu->IsHomeFirst();
    // RIGHT goes towards the team listed second.
    const int leftSide = leftFirst ? kHome : kAway, rightSide = leftFirst ? kAway : kHome;
    const int from = m_side;
    int to = from;
    // A pad passes through the middle on its way across. With home first, RIGHT takes home to the
    // middle and the middle to away; from away it gives -1, which is refused below. If both keys
    // are down, the LEFT line runs last and decides.
    if (right) to = from == leftSide ? kMiddle : (from == kMiddle ? rightSide : -1);
    if (left) to = from == rightSide ? kMiddle : (from == kMiddle ? leftSide : -1);
    // When a join during a match is refused, IsMoveAllowed is asked again with inGame off. If that
    // passes, only the limit by players on the pitch stood in the way, and the row returns
    // silently.
    if (to < 0 || m_menu == nullptr || !m_menu->IsMoveAllowed(m_pad, from, to, inGame)) {
        // A match's full team ignores the join without a sound.
        if (inGame && to >= 0 && from == kMiddle && m_menu != nullptr &&
            m_menu->IsMoveAllowed(m_pad, from, to, false))
            return;
        TriggerSFX(kSfxRefused);
        return;
    }
    SetSide(to);
    MoveToColumn(from, to, true);
    TriggerSFX(kSfxMoved);
}

// The new option also goes into the linked user record, if there is one, so Link brings it back
// the next time that record is linked.
void PadSelectionItem::ToggleSwitch() {
    const int option = gMatchData.GetControllerOption(m_pad) != 0 ? 0 : 1;
    gMatchData.SetControllerOption(m_pad, option);
    if (::UserRecord* r = ProfileRecord(m_userRecord)) r->optionWord = option;
    TriggerSFX(kSfxSwitch);
    RefreshTexts();
}

void PadSelectionItem::ToggleVibration() {
    const int kind = ConnectionKind(m_pad);
    // Controllers of another kind ignore the button without a sound.
    if (kind != 2 && kind != 3) return;
    const bool on = !gMatchData.GetControllerVibration(m_pad);
    gMatchData.SetControllerVibration(m_pad, on, true, true);
    if (on)
        StartShake();
    else
        StopShake();
    TriggerSFX(kSfxMoved);
}

// One frame for a row outside a match, driven by the row's own pad. A pad in the middle becomes
// ready by waiting, one on a side by the select key. A ready row on a side is locked until Back.
void PadSelectionItem::Execute(Controller** controllers) {
    if (!IsAvailable() || m_control == nullptr || controllers == nullptr) return;
    const uint32_t keys = m_control->ProcessKeys(controllers[m_pad]);
    const int before = m_side;
    const uint32_t moves = MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight;
    const uint32_t ups = MenuItemControl::MenuKeyUp | MenuItemControl::MenuKeyDown;
    if (before == kMiddle) {
        // A move key clears readiness in this same frame, so the key still gets past the tests
        // below and reaches TryMove. Without one, the row becomes ready after the delay, so an
        // idle pad does not hold up the others.
        if ((keys & moves) != 0) {
            m_readyCounter = 0;
            m_ready = false;
        } else if (!m_ready && ++m_readyCounter >= (m_menu ? m_menu->m_readyDelay : kReadyFrames)) {
            m_ready = true;
        }
    }
    if (m_ready && before != kMiddle) {
        if ((keys & MenuItemControl::MenuKeyBack) != 0) {
            m_ready = false;
            // No move takes place: equal sides just bring the waiting flag in line with m_ready.
            MoveToColumn(before, before, false);
        } else if ((keys & (moves | ups)) != 0) {
            TriggerSFX(kSfxRefused);
        }
        return;
    }
    if (m_ready) return;
    if ((keys & ups) != 0) TriggerSFX(kSfxRefused);
    if (!Connected(controllers, m_pad)) {
        // An unplugged pad loses its vibration and its side, and the move to the middle also
        // releases its user record for other pads.
        gMatchData.SetControllerVibration(m_pad, false, true, false);
        if (m_side != kMiddle) {
            SetSide(kMiddle);
            MoveToColumn(before, kMiddle, true);
        }
        return;
    }
    TryMove(keys, false);
    // Tests the side from before the move, so a pad that has just joined does not act on its other
    // keys in the same frame.
    if (before == kMiddle) return;
    if ((keys & kPadSquare) != 0) ToggleSwitch();
    if ((keys & (kPadL1 | kPadR1 | kPadL2 | kPadR2)) != 0) TriggerSFX(kSfxRefused);
    if ((keys & kPadCircle) != 0) ToggleVibration();
    // Tests the side after the move, so a pad that has just gone to the middle cannot become ready
    // as if on a side.
    if ((keys & MenuItemControl::MenuKeySelect) != 0 && m_side != kMiddle) {
        m_ready = true;
        MoveToColumn(m_side, m_side, false);
    }
}

// One frame for a row during a match. There is no ready step: moves count at once and are tested
// against the team's players on the pitch.
void PadSelectionItem::ExecuteInGame(Controller** controllers) {
    m_ready = false;
    if (m_control == nullptr || controllers == nullptr) return;
    const uint32_t keys = m_control->ProcessKeys(controllers[m_pad]);
    const int kind = ConnectionKind(m_pad);
    if ((keys & (MenuItemControl::MenuKeyUp | MenuItemControl::MenuKeyDown)) != 0) TriggerSFX(kSfxRefused);
    if (m_side == kMiddle && keys != 0) RefreshTexts();
    if (kind == 0) {
        gMatchData.SetControllerVibration(m_pad, false, true, false);
        // Acts in the frame the connection is lost, when the last kind was not 0 and the pad was
        // on a side. The values saved at the end keep it from repeating on later frames.
        if (m_lastConnection != 0 && (m_lastSide == kHome || m_lastSide == kAway)) {
            const int before = m_side;
            SetSide(kMiddle);
            MoveToColumn(before, kMiddle, true);
        }
    } else {
        const int before = m_side;
        TryMove(keys, true);
        if (before != kMiddle) {
            if ((keys & kPadSquare) != 0) ToggleSwitch();
            if ((keys & kPadCircle) != 0) ToggleVibration();
        }
    }
    m_lastSide = m_side;
    m_lastConnection = kind;
}

// ---- PadMenu ----

PadMenu::PadMenu(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), Menu(title, control, predicate, kDocument) {}

PadMenu::~PadMenu() { Exit(); }

void PadMenu::SetHomeAwayCpuAvail(bool home, bool away, bool cpu) {
    ms_homeAvailable = home;
    ms_awayAvailable = away;
    ms_cpuAvailable = cpu;
}

// Takes the sides and links that later changes are measured against, so call it before the menu
// alters them.
void PadMenu::StoreInitialConfig() {
    m_ConfigModified = false;
    for (int pad = 0; pad < kControllerCount; ++pad) {
        ms_initialSides[pad] = gMatchData.GetControllerSide(pad);
        ms_initialLinks[pad] = uint16_t(gMatchData.GetControllerUser(pad));
    }
}

int PadMenu::GetNumGameSlotsUsed() {
    int used = 0;
    for (int pad = 0; pad < kControllerCount; ++pad) used += gMatchData.GetControllerSide(pad) != kMiddle ? 1 : 0;
    return used;
}

// Match type 1 accepts any assignment, type 4 needs pad 0 on the away side, and without a season
// anything goes. Otherwise a human team needs a pad; when both teams are human, one pad on either
// side is enough.
bool PadMenu::IsAssignmentValid() {
    if (gMatchData.matchType == 1) return true;
    if (gMatchData.matchType == 4) return gMatchData.GetControllerSide(0) == kAway;
    if (gpSeason == nullptr) return true;
    const bool home = gpSeason->IsHumanTeam(gMatchData.HomeTeam().teamId);
    const bool away = gpSeason->IsHumanTeam(gMatchData.AwayTeam().teamId);
    bool padHome = false, padAway = false;
    for (int pad = 0; pad < kControllerCount; ++pad) {
        padHome = padHome || gMatchData.GetControllerSide(pad) == kHome;
        padAway = padAway || gMatchData.GetControllerSide(pad) == kAway;
    }
    if (home && away) return padHome || padAway;
    if (home) return padHome;
    if (away) return padAway;
    return true;
}

// Pads 0 to 3 are port 1 and pads 4 to 7 port 2. Pad 5 is "2-B"; pad 4 is "2" without a multitap
// and "2-A" with one.
void PadMenu::PadLabel(int pad, bool multitap1, bool multitap2, char* out, int size) {
    static const char* const kSlot = "ABCD";
    const int port = pad / 4 + 1, slot = pad % 4;
    const bool multitap = port == 1 ? multitap1 : multitap2;
    if (slot == 0 && !multitap)
        std::snprintf(out, size_t(size), "%d", port);
    else
        std::snprintf(out, size_t(size), "%d-%c", port, kSlot[slot]);
}

// The version decides first, and the language counts only for versions without a case of their
// own. Configurations count from 0 but are shown from 1: version 1 with config 0 gives "VOR1".
void PadMenu::ConfigLabel(int config, int version, int language, char* out, int size) {
    const char* format = "ZEL%d";
    switch (version) {
        case 1: format = "VOR%d"; break;
        case 9: format = "QAM%d"; break;
        case 3: case 4: case 10: case 11: format = "ZEL%d"; break;
        // This edition's prefixes are its own.
        case 2: format = "KEP%d"; break;
        default:
            if (language == 3) format = "TAV%d";
            else if (language == 7) format = "BEX%d";
            break;
    }
    std::snprintf(out, size_t(size), format, config + 1);
}

// Match type 4 has a row for pad 0 only, and loops bounded by this count skip the other pads.
int PadMenu::PadCount() const { return gMatchData.matchType == 4 ? 1 : kControllerCount; }

bool PadMenu::IsHomeFirst() const { return KzGameSettings::GetIsHomeTeamFirst(); }

float PadMenu::SideX(int side) const {
    if (side == kMiddle) return m_middle.x;
    // True for home when home is first and for away when away is first, so the team listed first
    // gets the left column.
    return (side == kHome) == IsHomeFirst() ? m_left.x : m_right.x;
}

int PadMenu::PadsOnSides() const {
    int n = 0;
    for (int pad = 0; pad < PadCount(); ++pad) n += gMatchData.GetControllerSide(pad) != kMiddle ? 1 : 0;
    return n;
}

int PadMenu::PadsOnSide(int side) const {
    int n = 0;
    for (int pad = 0; pad < PadCount(); ++pad) n += gMatchData.GetControllerSide(pad) == side ? 1 : 0;
    return n;
}

// Applies when exactly one team can be joined and the CPU can't take over: the last pad on a side
// must then stay there.
bool PadMenu::IsLastPadCase(int pad) const {
    if (ms_homeAvailable == ms_awayAvailable || ms_cpuAvailable) return false;
    for (int other = 0; other < PadCount(); ++other)
        if (other != pad && gMatchData.GetControllerSide(other) != kMiddle) return false;
    return true;
}

// Going to the middle depends only on the last-pad rule. Joining needs a start from the middle, a
// joinable team and room under m_maxPadsOnSides; the player limit is added during a match.
bool PadMenu::IsMoveAllowed(int pad, int from, int to, bool inGame) const {
    if (to == kMiddle) return !IsLastPadCase(pad);
    if (from != kMiddle) return false;
    const bool joinable = to == kHome ? ms_homeAvailable : ms_awayAvailable;
    if (!joinable || PadsOnSides() >= m_maxPadsOnSides) return false;
    if (inGame) {
        // A team has at most one pad fewer than its players on the pitch.
        const TeamManager& team = gMatchManager.GetTeamManager(to == kHome ? 0 : 1);
        const int onPitch = int(gMatchData.startingPlayers) - team.GetSendingOffCount();
        // With 5 starting players and 1 sent off, 4 are on the pitch, so a fourth pad is refused.
        if (PadsOnSide(to) >= onPitch - 1) return false;
    }
    return true;
}

// Slots are indexed by record number from 1, and entry 0 is not used. Numbers out of range,
// including 0 for no record, are ignored.
void PadMenu::HoldSlot(int record, int pad) {
    if (record <= 0 || record >= kSlots) return;
    m_slots[record].held = 1;
    m_slots[record].pad = pad;
}

// The slot keeps its pad number: WriteLinks needs it to find the link to clear, and SetupRows
// tells a slot never given out by its pad of -1.
void PadMenu::ReleaseSlot(int record) {
    if (record > 0 && record < kSlots) m_slots[record].held = 0;
}

// Releases r, then tries the eight records in a circle, starting after r and ending with r itself;
// the one found is held for the pad. Returns 0 if none is usable.
int PadMenu::NextRecord(int pad, int r) {
    ReleaseSlot(r);
    UserProfile* profile = gMatchData.Profile();
    for (int step = 1; step <= 8; ++step) {
        // Wraps within 1 to 8: from r = 0 or r = 8 the first step gives 1, from r = 3 it gives 4
        // and the eighth step gives 3 again.
        const int n = (r + step - 1 + 8) % 8 + 1;
        if (m_slots[n].held != 0 && m_slots[n].pad != pad) continue;
        const UserRecord* record = profile != nullptr ? profile->GetUserRecord(n - 1) : nullptr;
        if (record == nullptr || record->inUse == 0) continue;
        HoldSlot(n, pad);
        return n;
    }
    return 0;
}

void PadMenu::WriteLinks() {
    for (int k = 1; k < kSlots && k <= PadCount(); ++k) {
        const Slot& slot = m_slots[k];
        if (slot.pad < 0 || slot.pad >= kControllerCount) continue;
        // A released slot clears the pad's link only if it still names this record, so a link to
        // another record is not wiped.
        if (slot.held != 0)
            gMatchData.SetControllerUser(slot.pad, k);
        else if (gMatchData.GetControllerUser(slot.pad) == k)
            gMatchData.SetControllerUser(slot.pad, 0);
    }
}

// Raises the flag but does not lower it; StoreInitialConfig does that.
void PadMenu::UpdateConfigModified() {
    for (int pad = 0; pad < kControllerCount; ++pad)
        if (gMatchData.GetControllerSide(pad) != ms_initialSides[pad] ||
            gMatchData.GetControllerUser(pad) != ms_initialLinks[pad])
            m_ConfigModified = true;
}

PadSelectionItem* PadMenu::CreatePadSelectionItem(int pad) {
    auto* row = new PadSelectionItem(pad, m_control, m_predicate, this);
    AddItem(row);
    row->SetControllerColour();
    // A second pointer to the row, indexed by pad. It must be cleared whenever the items are
    // deleted, as Exit does.
    m_rows[pad] = row;
    return row;
}

void PadMenu::SetupRows() {
    const bool tap1 = IsMultitapConnected(0), tap2 = IsMultitapConnected(1);
    for (int pad = 0; pad < PadCount(); ++pad) {
        PadSelectionItem* row = m_rows[pad] != nullptr ? m_rows[pad] : CreatePadSelectionItem(pad);
        row->m_side = gMatchData.GetControllerSide(pad);
        const int wanted = gMatchData.GetControllerUser(pad);
        int record = 0;
        if (wanted != 0) {
            // Walks through the usable records until the wanted one comes up: with records 1 to 3
            // in use and 3 wanted, it holds 1, then 2, then 3, releasing each as it goes on. A
            // record that is unused or held by another pad does not come up, and the row then
            // starts with none.
            for (int step = 0; step < 9 && record != wanted; ++step) record = NextRecord(pad, record);
            if (record != wanted) {
                ReleaseSlot(record);
                record = 0;
            }
        }
        row->Link(record);
        row->RefreshTexts();
        if (record != 0) HoldSlot(record, pad);
        char label[8];
        PadLabel(pad, tap1, tap2, label, sizeof label);
        row->SetPadLabel(label);
        row->Place(m_left.y + float(pad) * m_lineSpacing);
    }
    if (gMatchData.matchType == 4) return;
    // A second pass, after the stored links have claimed their slots. A row still without a record
    // gets the first slot no pad has touched. The slot is marked with the pad but not held;
    // MoveToColumn holds it when the pad joins a side.
    for (int pad = 0; pad < PadCount(); ++pad) {
        PadSelectionItem* row = m_rows[pad];
        if (row->UserRecord() != 0) continue;
        for (int n = 1; n < kSlots; ++n)
            if (m_slots[n].held == 0 && m_slots[n].pad == -1) {
                m_slots[n].pad = pad;
                row->Link(n);
                row->RefreshTexts();
                break;
            }
    }
}

void PadMenu::Setup() {
    // Has to come before SetupRows, which asks about the multitaps to label the pads.
    PollMultitaps();
    for (int pad = 0; pad < kControllerCount; ++pad)
        if (!IsControllerConnected(gController[pad])) gMatchData.SetControllerSide(pad, kMiddle);
    Menu::Setup();
    UserProfile* profile = gMatchData.Profile();
    m_recordsInUse = uint16_t(profile != nullptr ? profile->GetNumUserRecords() : 0);
    // The table must be empty before SetupRows, because the rows claim their records in it.
    for (Slot& slot : m_slots) slot = Slot{};
    SetupRows();
    // Set from the real state, so the first frame does not take pads already on a side for a
    // change and fade the titles.
    m_somePadOnSide = PadsOnSides() != 0 ? 1 : 0;

    const StaticTeamData* teams[2] = {&gMatchData.HomeTeam(), &gMatchData.AwayTeam()};
    const bool homeFirst = IsHomeFirst();
    for (int t = 0; t < 2; ++t) {
        // Rectangles 0 and 1 belong to the team on the left, 2 and 3 to the one on the right; with
        // away first, 1 - t swaps the teams.
        const StaticTeamData& team = *teams[homeFirst ? t : 1 - t];
        m_teamColours[t * 2].m_colour = {team.mainShirtColour[0], team.mainShirtColour[1], team.mainShirtColour[2], 128};
        m_teamColours[t * 2 + 1].m_colour = {team.contrastColour[0], team.contrastColour[1], team.contrastColour[2],
                                             128};
    }
    // The team's record for the match names it; the database only when the
    // record has no name.
    auto name = [](MenuString& out, const StaticTeamData& team) {
        if (team.fullName[0] != 0)
            out.m_text.BuildFromZelString(team.fullName);
        else
            out.Append(gStatsDatabase.GetTeamTeamName(team.teamId).Ascii().c_str());
    };
    name(m_leftTeam, *teams[homeFirst ? 0 : 1]);
    name(m_rightTeam, *teams[homeFirst ? 1 : 0]);
    TextID vs = homeFirst ? 461 : 639;
    if (!homeFirst && gpSeason != nullptr && gMatchData.matchType != 1 && gMatchAdmin.GetRoundType() == 2) vs = 461;
    m_vs.SetText(vs);
    m_userRecordTitle.SetText(1576);
    m_configTitle.SetText(1577);
    const TextID captions[4] = {427, 428, 429, 430};
    for (int i = 0; i < 4; ++i) {
        m_captions[i].SetText(captions[i]);
        m_captions[i].SetAlpha(64);
        // An arrow left from an earlier Setup is used again. A null one is skipped here and when
        // drawing.
        if (m_arrows[i] == nullptr) m_arrows[i] = MenuItem::CreateIcon(i < 2 ? "left_arrowblack" : "right_arrowblack", 1.0f, nullptr);
        if (m_arrows[i] != nullptr) {
            m_arrows[i]->SetPosition(m_arrowPos[i].x, m_arrowPos[i].y);
            m_arrows[i]->SetAlpha(64);
        }
    }
    m_leftText.SetAlpha(64);
    m_rightText.SetAlpha(64);
}

// The row and arrow pointers are nulled after deletion, so a new Setup creates them afresh and the
// destructor's own call to Exit does not delete an arrow twice.
void PadMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
    for (PadSelectionItem*& row : m_rows) row = nullptr;
    for (MenuGraphicInstance*& arrow : m_arrows) {
        delete arrow;
        arrow = nullptr;
    }
}

void PadMenu::ReadDefaultValues(XmlNode* node) {
    Menu::ReadDefaultValues(node);
    if (node == nullptr) return;
    m_left.Read(node, "LEFT");
    m_middle.Read(node, "MIDDLE");
    m_right.Read(node, "RIGHT");
    m_leftBar.Read(node, "LEFTBAR");
    m_rightBar.Read(node, "RIGHTBAR");
    m_leftTab.Read(node, "LEFTTAB");
    m_rightTab.Read(node, "RIGHTTAB");
    m_leftCont.Read(node, "LEFTCONT");
    m_rightCont.Read(node, "RIGHTCONT");
    struct Text {
        MenuString* s;
        const char* key;
    };
    const Text texts[] = {{&m_leftText, "LEFTTEXT"},       {&m_rightText, "RIGHTTEXT"},
                          {&m_leftNum, "LEFTNUM"},         {&m_rightNum, "RIGHTNUM"},
                          {&m_leftTeam, "LEFTTEAM"},       {&m_rightTeam, "RIGHTTEAM"},
                          {&m_vs, "VS"},                   {&m_leftWaiting, "LEFTWAITING"},
                          {&m_rightWaiting, "RIGHTWAITING"}, {&m_userRecordText, "USERRECORD"},
                          {&m_configText, "CONTROLLERCONFIG"}, {&m_userRecordTitle, "USERRECORDTITLE"},
                          {&m_configTitle, "CONTROLLERCONFIGTITLE"}, {&m_captions[0], "L1"},
                          {&m_captions[1], "L2"},          {&m_captions[2], "R1"},
                          {&m_captions[3], "R2"}};
    // A text without a node in the document keeps the format it has.
    for (const Text& t : texts)
        if (node->SelectSingleNode(t.key) != nullptr) t.s->Read(node, t.key);
    const char* arrows[4] = {"L1ARROW", "L2ARROW", "R1ARROW", "R2ARROW"};
    // The order L1, L2, R1, R2 is the same for captions, arrow positions and arrows; Setup relies
    // on it to give the first two the left-pointing icon.
    for (int i = 0; i < 4; ++i) m_arrowPos[i].Read(node, arrows[i]);
    const char* rects[4][2] = {{"LEFTTEAMCOLOUR1TOPLEFT", "LEFTTEAMCOLOUR1BOTTOMRIGHT"},
                               {"LEFTTEAMCOLOUR2TOPLEFT", "LEFTTEAMCOLOUR2BOTTOMRIGHT"},
                               {"RIGHTTEAMCOLOUR1TOPLEFT", "RIGHTTEAMCOLOUR1BOTTOMRIGHT"},
                               {"RIGHTTEAMCOLOUR2TOPLEFT", "RIGHTTEAMCOLOUR2BOTTOMRIGHT"}};
    for (int i = 0; i < 4; ++i) m_teamColours[i].ReadCorners(node, rects[i][0], rects[i][1]);
}

// Rows on a side start from the middle and unfold into their column. ShowPanelOnly has already set
// the panel alphas, so MoveToColumn is told not to animate them. That call also holds the row's
// user record.
void PadMenu::TriggerOpenTransition(bool useIn) {
    Menu::TriggerOpenTransition(useIn);
    for (int pad = 0; pad < PadCount(); ++pad)
        if (PadSelectionItem* row = m_rows[pad]) {
            row->ShowPanelOnly();
            if (row->m_side != kMiddle) {
                row->ResetGraphics();
                row->MoveToColumn(kMiddle, row->m_side, false);
            }
        }
}

void PadMenu::ReOpen() {
    for (int pad = 0; pad < PadCount(); ++pad)
        if (PadSelectionItem* row = m_rows[pad]) {
            row->ResetGraphics();
            // Must follow ResetGraphics, which leaves the icon in the middle column; Place puts it
            // back at its side.
            row->Place(m_left.y + float(pad) * m_lineSpacing);
        }
    Menu::ReOpen();
    for (int pad = 0; pad < PadCount(); ++pad)
        if (PadSelectionItem* row = m_rows[pad]) row->ShowPanelOnly();
}

// UpdateLegendState finds the entries by these same text ids, so change both places together.
void PadMenu::CreateLegend() {
    m_legend.SetMenu(this);
    m_legend.Add(1411, kPadSquare);
    m_legend.Add(75, kPadCircle);
    m_legend.Add(349, MenuItemControl::MenuKeyBack);
    m_legend.Add(348, MenuItemControl::MenuKeySelect);
    m_legend.Setup();
}

bool PadMenu::AllPadsInMiddle() const { return PadsOnSides() == 0; }

bool PadMenu::AnyPadConnected() const {
    for (int pad = 0; pad < PadCount(); ++pad)
        if (IsControllerConnected(gController[pad])) return true;
    return false;
}

// Dims the entries whose keys would have no use now: Back when Leave would refuse the assignment,
// and select when no pad is on a side, except in match type 1.
void PadMenu::UpdateLegendState() {
    auto set = [this](TextID id, bool available) {
        if (MenuGraphicLegendItem* item = m_legend.FindItem(id))
            item->SetDrawType(available ? MenuGraphicLegendItem::kNormal : MenuGraphicLegendItem::kDimmed);
    };
    const bool connected = AnyPadConnected();
    set(1411, m_somePadOnSide != 0);
    set(75, m_somePadOnSide != 0);
    set(349, IsAssignmentValid() && connected);
    set(348, connected && (gMatchData.matchType == 1 || !AllPadsInMiddle()));
}

void PadMenu::FadeTitles(bool in) {
    const uint8_t from = in ? 0 : 255, to = in ? 255 : 0;
    MenuGraphic* faded[] = {&m_userRecordTitle, &m_configTitle, &m_captions[0], &m_captions[1],
                            &m_captions[2],     &m_captions[3], m_arrows[0],    m_arrows[1],
                            m_arrows[2],        m_arrows[3]};
    for (MenuGraphic* g : faded)
        if (g != nullptr)
            m_AnimManager.Add(new MenuAlphaAnim(g, 0, m_transitionLength, from, to, MenuAnim::kPriorityNone));
}

// Reads the links from gMatchData, so WriteLinks has to run first. Pads without a user record keep
// their setting.
void PadMenu::ApplyVibrations() {
    for (int pad = 0; pad < PadCount(); ++pad)
        if (::UserRecord* r = ProfileRecord(gMatchData.GetControllerUser(pad)))
            gMatchData.SetControllerVibration(pad, r->vibration != 0, true, false);
}

void PadMenu::ResetRowsReady() {
    for (PadSelectionItem* row : m_rows)
        if (row != nullptr) row->SetReady(false);
}

// The links are written even if the assignment is then refused. The comparison with the initial
// state follows them, but comes before absent pads are sent to the middle, so that step does not
// count as a change.
void PadMenu::Leave(Controller** controllers) {
    WriteLinks();
    if (!IsAssignmentValid()) {
        MenuItem::TriggerSFX(kSfxRefused);
        return;
    }
    UpdateConfigModified();
    for (int pad = 0; pad < kControllerCount; ++pad)
        if (!Connected(controllers, pad)) gMatchData.SetControllerSide(pad, kMiddle);
    ApplyVibrations();
    if (!m_IsOutGame && ms_applyAssignment != nullptr) ms_applyAssignment();
    // Tells ProcessMenu that the menu is leaving; after a refusal the state stays open and the
    // frame goes on.
    m_state = kClosing;
    if (mStackPtr[0] > 0) {
        TriggerCloseTransition(false);
        PostClose(this, true, true);
    } else if (ms_closeDirect != nullptr) {
        ms_closeDirect();
    }
}

// Lets another pad close the menu when its own pad can't be relied on: it is unplugged, or sits in
// the middle while some pad is on a side. In other cases the function returns at once.
void PadMenu::InGameBackCheck(Controller** controllers) {
    const uint8_t own = m_controllerId & 7;
    const bool ownConnected = Connected(controllers, own);
    if (AllPadsInMiddle() && ownConnected) return;
    if (ownConnected && gMatchData.GetControllerSide(own) != kMiddle) return;
    for (int pad = 0; pad < PadCount(); ++pad) {
        if (!Connected(controllers, pad)) continue;
        // Buttons down now but not in the previous frame, so holding Back does not count again.
        const uint16_t presses = controllers[pad]->Held() & ~controllers[pad]->PreviousHeld();
        if ((presses & MenuItemControl::MenuKeyBack) == 0 || m_backMode != 0 || mStackPtr[0] <= 0) continue;
        m_state = kClosing;
        TriggerCloseTransition(false);
        PostClose(this, true, true);
        // The pad that pressed Back takes over this menu and its parent, so the parent goes on
        // with a pad that is in use.
        SetControllerID(uint8_t(pad));
        if (m_parent != nullptr) m_parent->SetControllerID(uint8_t(pad));
        ApplyVibrations();
        return;
    }
}

// One frame: delay, graphics, Back, the step to the next menu, and then the rows. The readiness
// tested here was set by the rows in an earlier frame, because they run last.
void PadMenu::ProcessMenu(Controller** controllers) {
    if (m_processDelay != 0) {
        --m_processDelay;
        return;
    }
    if (m_state != kOpen || !IsEditable() || controllers == nullptr) return;
    for (int pad = 0; pad < PadCount(); ++pad)
        if (m_rows[pad] != nullptr) m_rows[pad]->StepGraphics();
    const uint32_t keys = GetAggregateKeys(controllers);
    if ((keys & MenuItemControl::MenuKeyBack) != 0) {
        bool unready = false;
        if (m_IsOutGame)
            for (int pad = 0; pad < PadCount(); ++pad) {
                const PadSelectionItem* row = m_rows[pad];
                if (row == nullptr || !Connected(controllers, pad) || !row->IsReady() || row->m_side == kMiddle)
                    continue;
                const uint16_t presses = controllers[pad]->Held() & ~controllers[pad]->PreviousHeld();
                // Back from a ready pad on a side is meant for its row, which drops the ready
                // state in Execute, so the menu must not leave on the same press.
                unready = unready || (presses & MenuItemControl::MenuKeyBack) != 0;
            }
        if (!unready) {
            Leave(controllers);
            if (m_state != kOpen) return;
        }
    }
    // allReady stays true when no pad is connected, which is why AnyPadConnected is tested as
    // well. During a match one connected pad makes it false.
    bool allReady = true, someOnSide = false;
    for (int pad = 0; pad < PadCount(); ++pad) {
        if (!Connected(controllers, pad)) continue;
        const PadSelectionItem* row = m_rows[pad];
        allReady = allReady && (m_IsOutGame ? row != nullptr && row->IsReady() : false);
        someOnSide = someOnSide || gMatchData.GetControllerSide(pad) != kMiddle;
    }
    // Normally at least one pad must be on a side. In match type 1 the menu can also go on with
    // none, but then it takes the key for the next menu.
    if (m_IsOutGame && allReady && AnyPadConnected() && m_nextMenu != nullptr &&
        (someOnSide || ((keys & MenuItemControl::MenuKeyGotoNextMenu) != 0 && gMatchData.matchType == 1))) {
        TriggerCloseTransition(true);
        PostOpen(m_nextMenu, true, true);
        SetProcessDelay();
        // Comes before ApplyVibrations, which looks up each pad's record through the links written
        // here.
        WriteLinks();
        ApplyVibrations();
        return;
    }
    for (int pad = 0; pad < PadCount(); ++pad) {
        PadSelectionItem* row = m_rows[pad];
        if (row == nullptr) continue;
        if (m_IsOutGame)
            row->Execute(controllers);
        else
            row->ExecuteInGame(controllers);
    }
    // Counted after the rows have run, so a move made in this frame starts the fade and updates
    // the legend at once.
    const int32_t some = PadsOnSides() != 0 ? 1 : 0;
    if (some != m_somePadOnSide) FadeTitles(some != 0);
    m_somePadOnSide = some;
    UpdateLegendState();
    if (!m_IsOutGame) InGameBackCheck(controllers);
}

void PadMenu::DisplayMenu() {
    Menu::DisplayMenu();
    m_graphicList.Add(&m_leftTeam);
    m_graphicList.Add(&m_rightTeam);
    for (MenuRect& r : m_teamColours) m_graphicList.Add(&r);
    m_graphicList.Add(&m_vs);
    m_graphicList.Add(&m_userRecordTitle);
    m_graphicList.Add(&m_configTitle);
    for (MenuString& c : m_captions) m_graphicList.Add(&c);
    for (MenuGraphicInstance* a : m_arrows)
        if (a != nullptr) m_graphicList.Add(a);
    // Each row chooses what to add from its own state; the waiting text is added only outside a
    // match.
    for (int pad = 0; pad < PadCount(); ++pad)
        if (m_rows[pad] != nullptr) m_rows[pad]->Draw(m_graphicList, m_IsOutGame);
}
