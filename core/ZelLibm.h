#pragma once
// Fast single-precision trigonometry and exponential: polynomial and rational
// fits that trade a few units in the sixth decimal for speed. Game state
// depends on their exact results, so they are used wherever the game asks for
// them, never the C library's functions.

namespace ZelLibm {

float Cosf(float x);
float Sinf(float x);
// Arc tangent, -pi/2..pi/2.
float Atanf(float x);
// Arc cosine, 0..pi. Arguments are clamped into [-1, 1].
float Acosf(float x);
float Expf(float x);

// sin(2 pi t) for t in [-0.25, 0.25] with the given odd polynomial's
// coefficients (x, x^3, x^5, x^7, x^9); shared with the vector-unit form.
float SinTurnPoly(float t, const float (&c)[5]);
// Reduces an angle in radians to t in [-0.25, 0.25] such that
// sin(2 pi t) = cos(x).
float CosTurn(float x);

}  // namespace ZelLibm
