#pragma once
// The display the last-resort screens draw on (core/DebugDraw.h), on the
// host graphics chip: their packets go through the DMA path like every
// other, and the display circuits show the result, so frame shots catch the
// crash and fatal screens. Installed by start-up when the run shows its
// pictures; the screen ends after enough frames for a shot of its final
// state (the host has no one to read it for ever).
#include <cstdint>

// Frames a last-resort screen draws before it hands back.
constexpr uint32_t kViewDebugDisplayFrames = 604;

void InstallViewDebugDisplay();
