#pragma once
// Frame shots: every N-th displayed frame written as a PNG file, so that a
// headless run leaves its pictures behind. The start-up code parses the host
// option "--shots DIR:EVERY" with ParseFrameShots and passes the result to
// SetFrameShots; from then on every vertical blank counts one displayed frame
// and each EVERY-th is read out of the graphics chip (platform/Gs.h) into
// DIR/frame_NNNNNN.png, NNNNNN being the blank count. Each written path is
// printed. A shot showing the same picture as the last one written is not
// written again: "shot frame N: unchanged since frame M" is printed instead.
#include <cstdint>
#include <string>

namespace platform {

// "DIR:EVERY" with a non-empty directory and EVERY a whole number from 1 up.
// The directory may itself hold ':' (the last one separates). False for
// anything else.
bool ParseFrameShots(const char* text, std::string& dir, uint32_t& every);

// Starts the shots into dir (made when missing) every `every` frames, or
// stops them with every 0. False when the directory cannot be made.
bool SetFrameShots(const std::string& dir, uint32_t every);

// One displayed frame: counts it and writes it when due. The vertical-blank
// source calls it after each blank's work; tests may call it directly.
void FrameShotStep();

// True while shots are being taken (SetFrameShots with a non-zero every).
bool FrameShotsActive();

// Files written since the shots were set (unchanged shots not counted).
uint32_t FrameShotsWritten();

}  // namespace platform
