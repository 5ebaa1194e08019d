// The option screens: the camera chosen from kind and distance, the picture
// moved within its bounds, the audio levels in tenths and the output mode
// applied late, and the small helpers the front end uses.
#include <gtest/gtest.h>

#include "app/GameSettings.h"
#include "data/UserProfile.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"
#include "menu/graphics/MenuAnim.h"
#include "render/View.h"
#include "screens/OptionScreens.h"
#include "sound/SoundInterface.h"
#include "tests/menu/MenuPads.h"

namespace option_screens_test {

// Each test builds a screen as a local, fills the global profile, usually makes the screen the
// root menu, and then plays pad frames through Menu::Process to see what reaches the profile, the
// display offset or the sound mode. The pure helpers are checked from tables without any menu.
// Profile, menu streams, root and animations are shared statics, so the fixture saves the profile
// before each test and resets them afterwards. Where a screen presets itself from the profile, the
// values must be in place before Setup.
class OptionScreensTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = gUserProfile; }
    void TearDown() override {
        // The streams and the root outlive the test's local screens, so they are emptied here;
        // otherwise the next test's frames could reach a destroyed menu.
        for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
        Menu::SetRootMenu(nullptr);
        Menu::mStaticAnimManager.KillAll();
        MenuCommandSeam::Instance().SetHandler(nullptr);
        gUserProfile = m_saved;
    }
    // Runs one frame with the keys held and then `idle` frames with them released, so Frames(0) is
    // three empty frames. With idle 0 nothing is released before the next call, which lets a test
    // count single frames.
    void Frames(uint32_t held, int idle = 2) {
        Menu::Process(pads.Frame(held));
        for (int i = 0; i < idle; ++i) Menu::Process(pads.Frame(0));
    }
    test::MenuPads pads;
    MenuControl control;
    UserProfile m_saved;
};

TEST_F(OptionScreensTest, TheCameraTableBothWaysWithAndWithoutWidescreen) {
    // Widescreen changes only kind 1 at distances 0 and 1. Both numbers of a pair lead back to the
    // same choice, for example 11 and 12 to kind 1, distance 0, so the way back needs no
    // widescreen flag.
    const struct {
        int32_t kind, distance, narrow, wide;
    } cases[] = {{0, 0, 15, 15}, {0, 1, 14, 14}, {0, 2, 13, 13}, {1, 0, 11, 12}, {1, 1, 9, 10}, {1, 2, 8, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(CameraMenu::CameraName(c.kind, c.distance, false), c.narrow);
        EXPECT_EQ(CameraMenu::CameraName(c.kind, c.distance, true), c.wide);
        for (int32_t name : {c.narrow, c.wide}) {
            int32_t kind = -1, distance = -1;
            ASSERT_TRUE(CameraMenu::KindAndDistance(name, &kind, &distance));
            EXPECT_EQ(kind, c.kind) << name;
            EXPECT_EQ(distance, c.distance) << name;
        }
    }
    // Outside 8 to 15 the screen keeps what it had.
    for (int32_t name : {7, 16}) {
        // 5 and 6 are no kind or distance from the table, so a write on the failing path would
        // show.
        int32_t kind = 5, distance = 6;
        EXPECT_FALSE(CameraMenu::KindAndDistance(name, &kind, &distance));
        EXPECT_EQ(kind, 5);
        EXPECT_EQ(distance, 6);
    }
}

TEST_F(OptionScreensTest, TheCameraScreenPresetsFromTheProfileAndStoresTheNewCamera) {
    for (int32_t wide : {0, 1}) {
        // Camera 8 is the same with and without widescreen, so both passes start from kind 1,
        // distance 2.
        gUserProfile.camera = 8;
        gUserProfile.wideScreen = wide;
        CameraMenu menu(TextID{328}, &control, TrueFunc);
        Menu::SetRootMenu(&menu);
        menu.Setup();
        EXPECT_EQ(CameraMenu::ms_kind, 1);
        EXPECT_EQ(CameraMenu::ms_distance, 2);
        // The distance row: right wraps from 2 to 0, then to 1.
        menu.SetSelected(menu.FirstItem()->m_next);
        Frames(0);
        Frames(MenuItemControl::MenuKeyRight);
        EXPECT_EQ(gUserProfile.camera, wide ? 12 : 11);
        Frames(MenuItemControl::MenuKeyRight);
        EXPECT_EQ(gUserProfile.camera, wide ? 10 : 9);
        // The menu dies at the end of this pass, so the root and its stream let go of it first.
        Menu::SetRootMenu(nullptr);
        Menu::ClearStream(0);
    }
}

TEST_F(OptionScreensTest, ThePictureMovesWithinItsBoundsAndBackPutsItHome) {
    Menu::SetDefaultDisplayOffset(600, 40);
    // The picture starts 200 right of the default, which is the limit: Right leaves it at 800,
    // while one Left gives 799.
    View::SetDisplayOffset(600 + 200, 40);
    gUserProfile.screenX = 800;
    gUserProfile.screenY = 40;
    CentreScreen screen(TextID{77}, nullptr, TrueFunc);
    Menu::SetRootMenu(&screen);
    Frames(0);
    int x = 0, y = 0;
    Frames(MenuItemControl::MenuKeyRight, 20);
    View::GetDisplayOffset(&x, &y);
    EXPECT_EQ(x, 800);
    Frames(MenuItemControl::MenuKeyLeft, 20);
    View::GetDisplayOffset(&x, &y);
    EXPECT_EQ(x, 799);
    EXPECT_EQ(gUserProfile.screenX, 799);
    // Up stops 60 above the default (two a step), and at 0.
    for (int i = 0; i < 40; ++i) Frames(MenuItemControl::MenuKeyUp, 20);
    View::GetDisplayOffset(&x, &y);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(gUserProfile.screenY, 0);
    // Home is the default of 600, 40, not the 800 the screen was opened with, and the profile
    // follows.
    Frames(MenuItemControl::MenuKeyBack, 20);
    View::GetDisplayOffset(&x, &y);
    EXPECT_EQ(x, 600);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(gUserProfile.screenX, 600);
    EXPECT_EQ(Menu::CurrentMenu[0], &screen);  // Back leaves it open
}

TEST_F(OptionScreensTest, LevelsGoUpToWholeTenthsAndShowTheirRoundedTenths) {
    // Anything above a whole tenth goes up to the next, so 0.31 is stored as 0.4, but a sum such
    // as 0.3f + 0.1f has to stay at 0.4.
    const struct {
        float value, stored;
    } rounding[] = {{0.31f, 0.4f}, {0.4f, 0.4f}, {0.3f + 0.1f, 0.4f}, {0.0f, 0.0f}, {0.95f, 1.0f}};
    for (const auto& r : rounding) EXPECT_FLOAT_EQ(AudioSlider::RoundUpToTenths(r.value), r.stored) << r.value;
    // The shown number goes to the nearest tenth instead, halves upward: 0.34 shows 3 and 0.05
    // shows 1.
    const struct {
        float value;
        int shown;
    } shown[] = {{0.36f, 4}, {0.34f, 3}, {1.0f, 10}, {0.05f, 1}};
    for (const auto& s : shown) EXPECT_EQ(AudioSlider::DisplayedTenths(s.value), s.shown) << s.value;
}

TEST_F(OptionScreensTest, AStepOfTheMainLevelIsStoredInWholeTenths) {
    gUserProfile.mainVolume = 0.3f;
    KzAudioMenu menu(TextID{326}, &control, TrueFunc);
    Menu::SetRootMenu(&menu);
    menu.Setup();
    menu.SetSelected(menu.FirstItem()->m_next);
    Frames(0, 40);
    // A single frame without idle ones, so the level moves by exactly one step.
    Frames(MenuItemControl::MenuKeyRight, 0);
    // 0.3 and a step is 0.4, not the 0.5 that rounding up a hair over
    // would give.
    EXPECT_FLOAT_EQ(gUserProfile.mainVolume, 0.4f);
    Frames(MenuItemControl::MenuKeyLeft, 0);
    EXPECT_FLOAT_EQ(gUserProfile.mainVolume, 0.3f);
}

TEST_F(OptionScreensTest, TheOutputModeComesTenFramesLaterAndKeysWaitMeanwhile) {
    gUserProfile.soundMode = 0;
    // The profile and the sound start on the same mode, so a later difference comes only from the
    // key.
    Sound::SetOutputMode(0);
    KzAudioMenu menu(TextID{326}, &control, TrueFunc);
    Menu::SetRootMenu(&menu);
    menu.Setup();
    MenuItem* mode = menu.FirstItem();
    while (mode->m_next != nullptr) mode = mode->m_next;
    menu.SetSelected(mode);
    Frames(0, 2);
    Frames(MenuItemControl::MenuKeyRight, 0);
    EXPECT_EQ(gUserProfile.soundMode, 1);
    EXPECT_EQ(menu.Countdown(), KzAudioMenu::kOutputModeDelay);
    // These nine frames still hear the old mode; the empty frame after the loop is the tenth, and
    // applies the new one.
    for (int i = 0; i < 9; ++i) {
        Frames(MenuItemControl::MenuKeyRight, 0);
        EXPECT_EQ(Sound::Interface::GetOutputMode(), 0) << i;
    }
    EXPECT_EQ(gUserProfile.soundMode, 1);  // the presses meanwhile were ignored
    Frames(0, 0);
    EXPECT_EQ(Sound::Interface::GetOutputMode(), 1);
}

TEST_F(OptionScreensTest, FeetAndInchesAndTheInterviewEntry) {
    // 75 inches are 6 * 12 + 3, so 6 feet 3. The feet come back both as the result and through the
    // pointer, and the 99s show that height 0 still writes both outputs.
    const struct {
        uint8_t height, feet, inches;
    } heights[] = {{75, 6, 3}, {71, 5, 11}, {72, 6, 0}, {0, 0, 0}};
    for (const auto& h : heights) {
        uint8_t feet = 99, inches = 99;
        EXPECT_EQ(FeetAndInches(h.height, &feet, &inches), h.feet);
        EXPECT_EQ(feet, h.feet);
        EXPECT_EQ(inches, h.inches);
    }
    // The fixture does not save these two statics, so the test puts them back itself. The checks
    // between are EXPECTs, since a failed ASSERT would return before the restore.
    const int32_t version = KzGameSettings::m_GameVersion;
    const uint8_t language = KzGameSettings::m_Language;
    // Of these pairs only version 0 with language 4 offers the entry; neither value is enough
    // alone.
    const struct {
        int32_t version;
        uint8_t language;
        bool available;
    } cases[] = {{9, 4, false}, {9, 1, false}, {0, 4, true}, {0, 1, false}};
    for (const auto& c : cases) {
        KzGameSettings::m_GameVersion = c.version;
        KzGameSettings::m_Language = c.language;
        EXPECT_EQ(InterviewAvailable(nullptr), c.available) << c.version << " " << int(c.language);
    }
    KzGameSettings::m_GameVersion = version;
    KzGameSettings::m_Language = language;
}

TEST_F(OptionScreensTest, TheVisualOptionsEditTheProfileAndTheKeyboardScreenHasTwoRows) {
    KzVisualMenu menu(TextID{327}, &control, TrueFunc);
    menu.Setup();
    ASSERT_EQ(menu.ItemCount(), KzVisualMenu::kOptions + 1);
    // Addresses are compared, not values: an option points straight into the global profile, so
    // editing it needs no copying back.
    EXPECT_EQ(KzVisualMenu::Option(4), &gUserProfile.announcements);
    EXPECT_EQ(KzVisualMenu::Option(5), &gUserProfile.wideScreen);
    // Only widescreen and the centring entry are offered in this edition.
    int available = 0;
    for (MenuItem* item = menu.FirstItem(); item != nullptr; item = item->m_next) available += item->IsAvailable();
    EXPECT_EQ(available, 2);
    // The keyboard screen's two rows over the fourteen layouts.
    KeyboardMenu keyboard(TextID{2251}, &control, TrueFunc);
    keyboard.Setup();
    EXPECT_EQ(keyboard.ItemCount(), 2);
    EXPECT_EQ(gKeyboardLanguages[4], 90);
    EXPECT_EQ(gKeyboardLanguages[9], 2131);
}

}  // namespace option_screens_test
