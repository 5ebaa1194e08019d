#pragma once
// The full-screen pictures shown outside the frame loop: the intro screens at
// start-up, the loading screen for the rest of start-up, and the features
// screen on the way out to the launcher. Each picture is read once, sent to
// video memory and shown straight by the display circuits; a vertical-blank
// callback steps the display's alpha ramp and raises the caller's completion
// flag, which the main thread polls on the vertical blank.
#include <cstdint>
#include <string>

// The display offset's difference from the frame-rate table's display
// position; every screen places its picture there.
extern int64_t gScreenShiftX;
extern int64_t gScreenShiftY;
void SetScreenShift(int64_t x, int64_t y);
// The shift from the view's display offset: 0 until the picture is moved.
void RefreshScreenShift();

// The intro picture holds its screens stacked: each slice's height in lines
// and the half-height used to centre it.
struct IntroSlice {
    int height;
    int halfHeight;
};
constexpr int kIntroSlices = 3;
extern const IntroSlice kIntroSliceTable[kIntroSlices];

// Picture names by game version and the language's text label.
std::string ScreenPictureLabel(int gameVersion, const char* textLabel);
std::string IntroPictureName(int gameVersion, const char* textLabel);
// `variant` (1 to 3) is used by version 1 only.
std::string LoadingPictureName(int gameVersion, const char* textLabel, unsigned variant);
std::string FeaturesPictureName(int gameVersion, const char* textLabel);
// The loading variant: the random generator seeded from the real-time clock,
// stepped once, its state mod 3 + 1.
unsigned LoadingPictureVariant();

// The intro movie, played before the intro pictures when the disc holds it
// (outside the pack); START on any pad skips it once it has shown a few
// pictures. Returns when it has ended.
inline constexpr const char* kIntroMovieFile = "cdrom0:movies/intro.pss";
void PlayIntroMovie();
// The movie's volume: the "MENUMUSIC" fader's share of full when the fader
// set holds one, else full.
int MovieVolume();

// Starts the intro screens and returns at once; `done` becomes 1 when the
// last slice has faded out.
void ShowIntroScreens(volatile int* done);
void RemoveIntroCallback();
// Show the picture and return at once; `done` becomes 1 when its fade-in has
// finished. They share one callback.
void ShowLoadingScreen(volatile int* done);
void ShowFeaturesScreen(volatile int* done);
void RemoveLoadingCallback();

// The loading screen's words: text `kLoadingTextId` of the language's table
// in the main menu font, across the bottom of the loading picture. Start-up
// draws it once the fonts and the text table are in, while the picture
// still shows; answers the glyphs drawn (0 when the text is empty or no
// picture is shown).
constexpr int kLoadingTextId = 2200;
constexpr int kLoadingTextBaseline = 460;
uint32_t DrawLoadingScreenText();

// The intro callback's position, for diagnostics and tests.
int IntroSliceShown();
int IntroFrameBufferLine();
