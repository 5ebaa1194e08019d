#pragma once
// A looping clip's time, for the animation cards and their event tracks.

// The time brought inside the clip's length d (> 0) as lap after lap of
// subtraction would bring it: a time past the end into (0, d], one before the
// start into [0, d). Without the loop, which never ends once d is below the
// time's rounding step.
float WrapTime(float time, float d);

// How many laps of a looping clip's events one step fires at most.
constexpr int kMaxLapsPerStep = 8;
