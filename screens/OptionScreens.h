#pragma once
// The option screens: the match camera, the visual options, the audio
// levels and output mode, the keyboard languages and the picture's place on
// the television. Their items edit the user profile directly; the camera,
// the faders, the output mode and the picture move at once.
#include <cstdint>
#include <memory>
#include <vector>

#include "menu/Menu.h"
#include "menu/MenuVariable.h"
#include "menu/SelectionItem.h"
#include "menu/Slider.h"

// Makes the camera current in a match (and the director's user camera) and
// stores it in the profile with its flag; outside a match only stores it.
void AudioVisualSelectCamera(int32_t cameraName);
// Feet and inches of a height in inches; the feet are also returned.
uint8_t FeetAndInches(uint8_t inches, uint8_t* feet, uint8_t* remainder);
// The interview entry: not in game version 9, only in language 4.
bool InterviewAvailable(MenuItem* item);

class CameraMenu : public Menu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::CameraMenu;
    static constexpr const char* kDocument = "CameraMenu";
    // Process-wide: kind 0 or 1, distance 0 to 2, whether in a match.
    static int32_t ms_kind;
    static int32_t ms_distance;
    static bool ms_inMatch;

    CameraMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document = kDocument);
    void Setup() override;
    void Exit() override;

    // The camera name of a kind and distance, widescreen or not; the kind
    // and distance a name gives back (false for a name outside 8 to 15).
    static int32_t CameraName(int32_t kind, int32_t distance, bool wideScreen);
    static bool KindAndDistance(int32_t name, int32_t* kind, int32_t* distance);

private:
    static void Changed(SelectionItem* item);
    std::unique_ptr<MenuVariable> m_kindVariable, m_distanceVariable;
};

class KzVisualMenu : public Menu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::KzVisualMenu;
    static constexpr const char* kDocument = "VisualMenu";
    static constexpr int kOptions = 7;

    KzVisualMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document = kDocument);
    void Setup() override;
    void Exit() override;
    void CreateLegend() override;
    void CursorUp() override;
    void CursorDown() override;
    // The profile's field of option A (0) to G (6).
    static int32_t* Option(int index);

private:
    void UpdateSelectLegend();
    std::vector<std::unique_ptr<MenuVariable>> m_variables;
    Menu* m_centreScreen = nullptr;
};

class AudioSlider : public Slider {
public:
    // fader: the fader set's index, or -1 for none.
    AudioSlider(TextID title, MenuItemControl* control, Predicate predicate, float* level, int fader);
    void Execute(Controller** controllers) override;
    void DefaultDisplay(MenuString* text, float value, float minimum, float maximum) override;
    // The level rounded up to whole tenths, and the tenths a value shows.
    static float RoundUpToTenths(float value);
    static int DisplayedTenths(float value);

private:
    MenuVariable m_value;
    float* m_level;
    int m_fader;
};

class KzAudioMenu : public Menu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::KzAudioMenu;
    static constexpr const char* kDocument = "KzAudioMenu";
    static constexpr int kOutputModeDelay = 10;

    KzAudioMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document = kDocument);
    void Setup() override;
    void Exit() override;
    void ProcessMenu(Controller** controllers) override;
    int32_t Countdown() const { return m_countdown; }

private:
    std::unique_ptr<MenuVariable> m_modeVariable;
    MenuItem* m_modeItem = nullptr;
    int32_t m_countdown = 0;
};

// The keyboard languages' names by layout number (their files are
// UserProfile::KeyboardLayoutFile's).
extern const TextID gKeyboardLanguages[14];

class KeyboardMenu : public Menu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::KeyboardMenu;
    static constexpr const char* kDocument = "DefaultMenu";

    KeyboardMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document = kDocument);
    void Setup() override;
    void Exit() override;

private:
    std::unique_ptr<MenuVariable> m_layout, m_second;
};

class CentreScreen : public Menu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::CentreScreen;
    static constexpr const char* kDocument = "CentreScreen";
    static constexpr int32_t kRangeX = 200;
    static constexpr int32_t kRangeY = 60;

    // The key control given is not used: held directions repeat through
    // the fast-scroll control.
    CentreScreen(TextID title, MenuItemControl* control, Predicate predicate, const char* document = kDocument);
    void Setup() override;
    void Exit() override;
    void ProcessMenu(Controller** controllers) override;
    void CreateLegend() override;
    MenuGraphic* Arrow(int i) const { return m_arrows[i]; }

private:
    MenuGraphic* m_arrows[4] = {};
};
