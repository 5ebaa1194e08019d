/*
 * Defines the shared ball-centre plane at 0.108 m and the zero plane, and gives new states a 60 Hz
 * step.
 */
#include "ball/BallState.h"

namespace {
constexpr BallSurface kGround{{0.0f, 1.0f, 0.0f, 1.0f}, 0.108f};
constexpr BallSurface kZeroPlane{{0.0f, 1.0f, 0.0f, 1.0f}, 0.0f};
}  // namespace

const BallSurface& BallSurface::Ground() { return kGround; }
const BallSurface& BallSurface::ZeroPlane() { return kZeroPlane; }

BallState::BallState() : m_stepTime(1.0f / 60.0f) {}
