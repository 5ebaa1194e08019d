/*
 * Builds the option screens' rows over fields of the user profile and turns a change into its
 * effect. In the menus with rows, Setup empties the menu, then creates the variables and the rows
 * that point at them; Exit empties it again. The camera rows edit two static numbers instead,
 * which are combined into one camera name for AudioVisualSelectCamera. An audio level is rounded
 * and sent to its fader at once, while a new output mode waits for a countdown. The centring
 * screen adds no rows and moves the picture straight from the keys.
 */
#include "screens/OptionScreens.h"

#include <cmath>
#include <cstdio>

#include "app/GameSettings.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "camera/CameraControl.h"
#include "camera/CameraDirector.h"
#include "camera/GameCamera.h"
#include "data/UserProfile.h"
#include "menu/graphics/MenuGraphicLegend.h"
#include "render/View.h"
#include "sound/SoundInterface.h"

// ---- Small functions ----

void AudioVisualSelectCamera(int32_t cameraName) {
    LogPrintf(kLogInfo, "Options: camera %d\n", int(cameraName));
    // Stored before the early return below, so a choice made outside a match is kept. The overhead
    // flag comes after that return and stays as it was.
    gUserProfile.camera = cameraName;
    CameraControl* cameras = CameraControl::Get();
    // ms_inMatch holds what the last Setup of the camera menu or the visual menu put there.
    if (!CameraMenu::ms_inMatch || cameras == nullptr) return;
    cameras->SelectCamera(cameraName);
    if (CameraDirector* director = CameraDirector::Get()) director->SelectCamera(cameraName);
    const GameCamera* chosen = cameras->FindCamera(cameraName);
    // A name that finds no camera stores 0.
    gUserProfile.cameraOverhead = chosen != nullptr && chosen->IsOverhead() ? 1 : 0;
}

// The factor is a touch above 1/12, so whole feet do not drop by one when the fraction is cut: 72
// gives 6 and 0, while 71 gives 5 (from 5.92) and 11. Either pointer may be null.
uint8_t FeetAndInches(uint8_t inches, uint8_t* feet, uint8_t* remainder) {
    const uint8_t f = uint8_t(float(inches) * 0.083333336f);
    if (feet != nullptr) *feet = f;
    if (remainder != nullptr) *remainder = uint8_t(inches % 12);
    return f;
}

bool InterviewAvailable(MenuItem*) { return KzGameSettings::m_GameVersion != 9 && KzGameSettings::m_Language == 4; }

// ---- CameraMenu ----

int32_t CameraMenu::ms_kind = 1;
int32_t CameraMenu::ms_distance = 2;
bool CameraMenu::ms_inMatch = false;

CameraMenu::CameraMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {
    m_backMode = 0;
}

// Kind 0 counts down from 15, so distances 0 to 2 give 15, 14 and 13, widescreen or not. Kind 1
// has separate widescreen names for distances 0 and 1: distance 1 gives 10 in widescreen and 9
// otherwise. Distance 2 gives 8 in both.
int32_t CameraMenu::CameraName(int32_t kind, int32_t distance, bool wideScreen) {
    if (kind == 0) return 15 - distance;
    switch (distance) {
        case 0: return wideScreen ? 12 : 11;
        case 1: return wideScreen ? 10 : 9;
        default: return 8;
    }
}

bool CameraMenu::KindAndDistance(int32_t name, int32_t* kind, int32_t* distance) {
    // The row is the name minus 8. Names 9 and 10, and 11 and 12, share their pairs because they
    // differ just in widescreen. Name 14 reads row 6, kind 0 and distance 1, from which CameraName
    // makes 14 again.
    static constexpr int8_t kTable[8][2] = {{1, 2}, {1, 1}, {1, 1}, {1, 0}, {1, 0}, {0, 2}, {0, 1}, {0, 0}};
    // Guards the table index. On failure the outputs are left untouched, which Setup relies on.
    if (name < 8 || name > 15) return false;
    *kind = kTable[name - 8][0];
    *distance = kTable[name - 8][1];
    return true;
}

// Both rows call this. A camera name needs kind and distance together, so both are read whichever
// row changed.
void CameraMenu::Changed(SelectionItem*) {
    AudioVisualSelectCamera(CameraName(ms_kind, ms_distance, gUserProfile.wideScreen != 0));
}

void CameraMenu::Setup() {
    Menu::Setup();
    // The result is ignored on purpose of the fallback: a profile name outside 8 to 15 leaves the
    // last kind and distance in place.
    KindAndDistance(gUserProfile.camera, &ms_kind, &ms_distance);
    ms_inMatch = !m_IsOutGame;
    // The old rows hold plain pointers to the variables replaced below, so they must go first.
    DeleteAllItems();
    static constexpr TextID kKinds[2] = {82, 83};
    static constexpr TextID kDistances[3] = {84, 85, 86};
    m_kindVariable = std::make_unique<CyclicMenuVariable>(MenuVariable::kS32, &ms_kind, 0, 1);
    m_distanceVariable = std::make_unique<CyclicMenuVariable>(MenuVariable::kS32, &ms_distance, 0, 2);
    AddItem(new SelectionItem(TextID{71}, m_control, AvailableInDemo, m_kindVariable.get(), kKinds, Changed, 1));
    AddItem(new SelectionItem(TextID{72}, m_control, AvailableInDemo, m_distanceVariable.get(), kDistances, Changed, 1));
}

void CameraMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
}

// ---- KzVisualMenu ----

KzVisualMenu::KzVisualMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {}

// Gives scattered profile fields one index, shared by the rows' variables and the log line. An
// index outside 0 to 6 gives null, which VisualChanged checks.
int32_t* KzVisualMenu::Option(int index) {
    // A to C the score bar's clock, score and names, D the game states'
    // replays, E the information panels, F widescreen, G stored only.
    int32_t* const options[kOptions] = {&gUserProfile.infoPanels[0], &gUserProfile.infoPanels[1],
                                        &gUserProfile.infoPanels[2], &gUserProfile.autoReplays,
                                        &gUserProfile.announcements, &gUserProfile.wideScreen,
                                        &gUserProfile.options124[0]};
    return index >= 0 && index < kOptions ? options[index] : nullptr;
}

namespace {
void VisualChanged(SelectionItem* item) {
    const int32_t* option = KzVisualMenu::Option(item->m_userValue);
    if (option != nullptr) LogPrintf(kLogInfo, "Options: visual option %c %s\n", 'A' + item->m_userValue, *option ? "on" : "off");
}
}  // namespace

void KzVisualMenu::Setup() {
    Menu::Setup();
    CameraMenu::ms_inMatch = !m_IsOutGame;
    DeleteAllItems();
    // Cleared after the rows that point at these variables are gone, never before.
    m_variables.clear();
    static constexpr TextID kOnOff[2] = {32, 31};
    static constexpr TextID kTitles[kOptions] = {66, 67, 68, 69, 70, 74, 76};
    for (int i = 0; i < kOptions; ++i) {
        m_variables.push_back(std::make_unique<CyclicMenuVariable>(MenuVariable::kBool, Option(i), 0, 1));
        // Row 5, widescreen, is offered in the demo too; the other six are not.
        auto* row = new SelectionItem(kTitles[i], m_control, i == 5 ? TrueFunc : NotAvailableInDemo,
                                      m_variables.back().get(), kOnOff, VisualChanged, 1);
        // VisualChanged has just the row to go by, so the row carries its option index: 5 leads to
        // the widescreen field and the letter F.
        row->m_userValue = i;
        AddItem(row);
    }
    m_centreScreen = new CentreScreen(TextID{77}, m_control, AvailableInDemo);
    AddItem(m_centreScreen);
}

void KzVisualMenu::Exit() {
    Menu::Exit();
    if (m_IsOutGame) gUserProfile.LoadKeyboardLayout();
    // Rows first, then the variables they point at. The centre screen's pointer is dropped as
    // well, so the legend is not compared with an item that has left the menu.
    DeleteAllItems();
    m_centreScreen = nullptr;
    m_variables.clear();
}

void KzVisualMenu::UpdateSelectLegend() {
    // Select is lit just on the centre screen row, the one that opens something. The null test
    // matters because two null pointers would otherwise count as a match.
    if (MenuGraphicLegendItem* select = m_legend.FindItem(TextID{348}))
        select->SetDrawType(m_selected != nullptr && m_selected == m_centreScreen ? MenuGraphicLegendItem::kNormal
                                                                                 : MenuGraphicLegendItem::kDimmed);
}

void KzVisualMenu::CreateLegend() {
    // The base legend comes first: the draw type is set on an entry that must already be there.
    Menu::CreateLegend();
    UpdateSelectLegend();
}

void KzVisualMenu::CursorUp() {
    // The base moves m_selected, which the legend update then reads; the same order holds in
    // CursorDown.
    Menu::CursorUp();
    UpdateSelectLegend();
}

void KzVisualMenu::CursorDown() {
    Menu::CursorDown();
    UpdateSelectLegend();
}

// ---- AudioSlider and KzAudioMenu ----

AudioSlider::AudioSlider(TextID title, MenuItemControl* control, Predicate predicate, float* level, int fader)
    : MenuBase(&Slider::m_Info), Slider(title, control, predicate, &m_value, FloatStep(0.1f)),
      m_value(level, 0.0f, 1.0f), m_level(level), m_fader(fader) {}

// A thousandth of a step comes off before rounding up, so a float error such as 0.4000001 stays
// 0.4, while a real fraction such as 0.34 becomes 0.4.
float AudioSlider::RoundUpToTenths(float value) {
    // A hair under a whole tenth is that tenth: 0.3 + 0.1 is not 0.5.
    return std::ceil(value * 10.0f - 1e-3f) / 10.0f;
}

// Rounds to the nearest tenth, so a float slightly below 0.7 still shows 7.
int AudioSlider::DisplayedTenths(float value) { return int(std::floor(value * 10.0f + 0.5f)); }

void AudioSlider::Execute(Controller** controllers) {
    if (!IsAvailable() || !IsEditable()) return;
    const uint32_t keys = ReadKeys(controllers);
    // The arrows answer the key itself, before it is known whether the level can move.
    if ((keys & MenuItemControl::MenuKeyLeft) != 0) m_leftArrow.Trigger(m_parent, 0);
    if ((keys & MenuItemControl::MenuKeyRight) != 0) m_rightArrow.Trigger(m_parent, 0);
    bool up = false, down = false;
    if (ApplyKeys(keys, &up, &down)) TriggerSFX(kSfxChanged);
    // Without a step the level is left unrounded, so a profile value off the tenths survives until
    // it is first adjusted.
    if (!up && !down) return;
    *m_level = RoundUpToTenths(*m_level);
    // The fader gets the rounded level, the same number the profile now holds. A negative index
    // means there is no fader to move.
    if (m_fader >= 0) Sound::FaderSet::Instance().SetLevel(m_fader, *m_level);
}

void AudioSlider::DefaultDisplay(MenuString* text, float value, float, float) {
    std::snprintf(m_text, sizeof m_text, "%d", DisplayedTenths(value));
    if (text != nullptr) text->m_text.Append(m_text);
}

KzAudioMenu::KzAudioMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {
    m_backMode = 0;
}

void KzAudioMenu::Setup() {
    Menu::Setup();
    DeleteAllItems();
    // Drops a countdown left from an earlier visit.
    m_countdown = 0;
    Sound::FaderSet& faders = Sound::FaderSet::Instance();
    AddItem(new AudioSlider(TextID{80}, m_control, NotAvailableInDemo, &gUserProfile.commentaryVolume,
                            faders.Find("COMMENTARY")));
    // The main volume uses fader index 0 directly; the other levels look theirs up by name.
    AddItem(new AudioSlider(TextID{78}, m_control, m_predicate, &gUserProfile.mainVolume, 0));
    // The menu music level is left out during a match.
    if (m_IsOutGame)
        AddItem(new AudioSlider(TextID{79}, m_control, AvailableInDemo, &gUserProfile.menuMusicVolume,
                                faders.Find("MENUMUSIC")));
    static constexpr TextID kModes[3] = {30, 88, 87};
    m_modeVariable = std::make_unique<CyclicMenuVariable>(MenuVariable::kS32, &gUserProfile.soundMode, 0, 2);
    m_modeItem = new SelectionItem(TextID{81}, m_control, m_predicate, m_modeVariable.get(), kModes);
    AddItem(m_modeItem);
}

void KzAudioMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
    m_modeItem = nullptr;
}

void KzAudioMenu::ProcessMenu(Controller** controllers) {
    // These frames pass before the countdown is looked at, so they do not shorten it.
    if (m_processDelay != 0) {
        --m_processDelay;
        return;
    }
    // The new output mode waits a few frames; no input meanwhile.
    if (m_countdown > 0) {
        // The row has already written the mode to the profile. A key press sets the count to 10,
        // the next ten calls run it down, and the tenth applies the mode.
        if (--m_countdown == 0) Sound::SetOutputMode(gUserProfile.soundMode);
        return;
    }
    Menu::ProcessMenu(controllers);
    // Tested after the base call, which may move the cursor. The null test keeps an empty
    // selection from matching a missing row.
    if (m_modeItem == nullptr || m_selected != m_modeItem) return;
    const uint32_t keys = static_cast<SelectionItem*>(m_modeItem)->LastKeys();
    // Left or right starts the wait; the value itself is not compared with the old one.
    if ((keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) != 0) m_countdown = kOutputModeDelay;
}

// ---- KeyboardMenu ----

const TextID gKeyboardLanguages[14] = {99, 97, 294, 92, 90, 297, 93, 95, 94, 2131, 295, 98, 91, 293};

KeyboardMenu::KeyboardMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {
    m_backMode = 0;
}

void KeyboardMenu::Setup() {
    Menu::Setup();
    DeleteAllItems();
    // The upper bound 13 is the last index of gKeyboardLanguages and must follow that table's
    // length.
    m_layout = std::make_unique<CyclicMenuVariable>(MenuVariable::kS32, &gUserProfile.keyboardLayout, 0, 13);
    m_second = std::make_unique<CyclicMenuVariable>(MenuVariable::kS32, &gUserProfile.keyboardLayout2, 0, 13);
    AddItem(new SelectionItem(TextID{2252}, m_control, NotAvailableInDemo, m_layout.get(), gKeyboardLanguages));
    AddItem(new SelectionItem(TextID{2253}, m_control, NotAvailableInDemo, m_second.get(), gKeyboardLanguages));
}

void KeyboardMenu::Exit() {
    Menu::Exit();
    // The layout chosen here is the one typed with from now on.
    gUserProfile.LoadKeyboardLayout();
    DeleteAllItems();
}

// ---- CentreScreen ----

CentreScreen::CentreScreen(TextID title, MenuItemControl*, Predicate predicate, const char* document)
    : MenuBase(&m_Info), Menu(title, &FastScrollMenuControl::ms_instance, predicate, document) {
    m_backMode = 0;
}

void CentreScreen::Setup() {
    Menu::Setup();
    static constexpr const char* kArrows[4] = {"arrow_up_anim", "arrow_down_anim", "arrow_left_anim",
                                               "arrow_right_anim"};
    // This order, up, down, left, right, is the one ProcessMenu's trigger calls count on.
    for (int i = 0; i < 4; ++i) m_arrows[i] = m_symbols.Get(kArrows[i], 1);
}

void CentreScreen::Exit() {
    Menu::Exit();
    DeleteAllItems();
    for (MenuGraphic*& arrow : m_arrows) arrow = nullptr;
}

void CentreScreen::CreateLegend() {
    // Replaces the base legend instead of adding to it.
    m_legend.Reset();
    m_legend.Add(TextID{477}, MenuItemControl::MenuKeySelect);
    m_legend.Add(TextID{33}, MenuItemControl::MenuKeyBack);
}

void CentreScreen::ProcessMenu(Controller** controllers) {
    if (m_processDelay != 0) {
        --m_processDelay;
        return;
    }
    // Keeps keys from moving the picture or closing the screen again once it is closing.
    if (m_state != kOpen) return;
    const uint32_t keys = GetKeys(controllers);
    const int32_t defaultX = DefaultDisplayOffsetX(), defaultY = DefaultDisplayOffsetY();
    // Back does not leave here: it returns the picture to its default place, in the view and the
    // profile alike. The keys below are still handled in the same frame.
    if ((keys & MenuItemControl::MenuKeyBack) != 0) {
        View::SetDisplayOffset(unsigned(defaultX), unsigned(defaultY));
        gUserProfile.screenX = defaultX;
        gUserProfile.screenY = defaultY;
        TriggerSFX(13);
    }
    // Leaving needs a parent and an entry on this stream's menu stack to return to.
    if ((keys & MenuItemControl::MenuKeyGotoNextMenu) != 0 && m_parent != nullptr && mStackPtr[m_stream] > 0) {
        TriggerSFX(kSfxMenuOpened);
        m_state = kClosing;
        TriggerCloseTransition(true);
        PostClose(this, true, false);
        return;
    }
    int x = 0, y = 0;
    // Read after a possible reset, so the limits below are tested against the new place.
    View::GetDisplayOffset(&x, &y);
    auto trigger = [this](int i) {
        if (m_arrows[i] != nullptr) m_arrows[i]->Trigger(this, 0);
    };
    if ((keys & MenuItemControl::MenuKeyUp) != 0) {
        trigger(0);
        // Up stops at 60 above the default or at 0, whichever comes first: with a default of 40 it
        // stops at 0, not at -20. Vertical steps are 2 and horizontal ones 1, and the profile
        // moves by the same amount as the view.
        if (y > defaultY - kRangeY && y > 0) {
            View::AdjustDisplayOffset(0, -2);
            gUserProfile.screenY -= 2;
        }
    }
    if ((keys & MenuItemControl::MenuKeyDown) != 0) {
        trigger(1);
        if (y < defaultY + kRangeY) {
            View::AdjustDisplayOffset(0, 2);
            gUserProfile.screenY += 2;
        }
    }
    if ((keys & MenuItemControl::MenuKeyLeft) != 0) {
        trigger(2);
        if (x > defaultX - kRangeX) {
            View::AdjustDisplayOffset(-1, 0);
            gUserProfile.screenX -= 1;
        }
    }
    if ((keys & MenuItemControl::MenuKeyRight) != 0) {
        trigger(3);
        if (x < defaultX + kRangeX) {
            View::AdjustDisplayOffset(1, 0);
            gUserProfile.screenX += 1;
        }
    }
}
