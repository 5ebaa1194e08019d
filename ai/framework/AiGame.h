#pragma once
// Building the AI for a match and tearing it down. Until the match-level game
// object exists, start-up makes what the AI's evaluators share (random
// generators, the pitch, the tuning sections read from the disc) and shut-down
// gives it back.

namespace Ai {

// Builds the AI for a new match; the AI heap must exist.
void StartUp();
// Destroys what StartUp made; before the AI heap goes.
void ShutDown();
// Whether StartUp has run without a ShutDown since.
bool IsStarted();

}  // namespace Ai
