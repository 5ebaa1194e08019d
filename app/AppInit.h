#pragma once
// The one-time start-up, in its binding order, and what it leaves behind.
#include <cstdint>

// Runs the start-up steps; returns to main, which then discards the run-once
// section and enters the frame loop.
void AppInit(int argc, char** argv);

// The first menu-music track (0..4), kept for the sound modules.
extern uint8_t gMenuMusicTrack;
extern int gShowAttackingControllerScreen;
// The camera-face game type was asked for on the command line.
extern bool gCameraFaceGameType;
extern int gCommandLineLanguage;
// The launcher's aspect argument (1: wide screen).
extern uint16_t gLauncherAspect;

// The first byte of local memory after the screen's buffers (a page
// boundary): where textures may go.
extern uint32_t gTextureMemoryStart;

// The number of start-up steps, each logged at the "steps" level.
constexpr int kStartUpSteps = 44;
