#pragma once
// The tackle range bias: written by the tackle generator before it asks for
// a tackle (0 and 1 are its usual values) and read by the motion unit's
// biased range evaluator, which shifts the window it accepts. Nothing writes
// it until tackling lands, so it stays 0. Header-only, so that the motion
// unit, which sits below the AI, can read it without linking team play.

namespace Ai {

inline float gTackleRangeBias = 0.0f;

}  // namespace Ai
