#pragma once
// The full-screen pictures of start-up and of the way out: the intro screens,
// the loading screen and the features screen. Stand-ins until they land:
// each raises its completion flag from a vertical-blank callback after its
// time on screen, so the waits on the flags move on with the blanks.

// Seconds each is shown, counted in blanks of the current frame rate.
constexpr int kIntroScreenSeconds = 3;
constexpr int kLoadingScreenSeconds = 1;
constexpr int kFeaturesScreenSeconds = 2;

void StartIntroScreens(volatile int* done);
void RemoveIntroScreens();
void ShowLoadingScreen(volatile int* done);
void RemoveLoadingScreen();
void ShowFeaturesScreen(volatile int* done);
void RemoveFeaturesScreen();
