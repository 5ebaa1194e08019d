#pragma once
// The animation layer's life: its per-class pools are made when the in-game
// or the out-of-game program is built and destroyed when it is torn down.
#include <cstdint>

// 1 after InitAnimationLayer; replay playback clears it while it plays.
extern int32_t g_bAnimEventsEnabled;
// The layer's frame time in milliseconds.
extern float g_fAnimFrameTimeMs;
// The game's own frame time in milliseconds (replay playback leaves it):
// manual joints compare the layer's frame time with it.
extern float g_fAnimBaseFrameTimeMs;
// How many times SetJointAngleLimits was called since start-up.
extern int32_t g_nJointAngleLimitCalls;

// Creates the pools of the layer's pooled classes, in their order, sets the
// events flag and the frame time (the game's seconds per frame, which the
// application settings hold; the layer sits below them).
void InitAnimationLayer(float secondsPerFrame);
// Destroys every pool that exists, with its chain; objects still in them are
// not destroyed.
void ShutdownAnimationLayer();
// The joint angle limits: nothing reads them yet; the call is recorded.
void SetJointAngleLimits();
// Whether the pools exist (between Init and Shutdown).
bool IsAnimationLayerUp();
