#pragma once
// The match AI's side of the motion unit: what the plan manager reads of the
// game (the ball, the clock, the random generator, the ball's receivers) and
// where it reports two characters touching (the current game state).
namespace Ai {

// Hands the AI's side to the plan manager, when there is one; the AI's
// start-up calls it once the game exists.
void ConnectMotionUnit();
// The plan manager sees the AI no more.
void DisconnectMotionUnit();

}  // namespace Ai
