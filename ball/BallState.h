#pragma once
// The kinematic state of the match ball and the planes it can lie on.
// Units: metres, seconds, kilograms, radians; y is up, the ground is y = 0.
#include <cstdint>

#include "ball/BallVec.h"

// A plane: p lies on it when Dot(p, normal) == distance.
struct BallSurface {
    BallVec normal{0.0f, 1.0f, 0.0f, 1.0f};
    float distance = 0.0f;

    // The plane of the ball centre while the ball touches the ground.
    static const BallSurface& Ground();
    // The ground itself, y = 0; launches measure heights against it.
    static const BallSurface& ZeroPlane();
};

// Ball state codes; the values stand in files and launch records.
enum BallStateCode : int32_t {
    kBallStateNone = 0,
    kBallAtRest = 1,
    kBallRolling = 2,
    kBallSliding = 3,
    kBallFlying = 4,
    kBallStateUnused = 5,
};

inline bool IsFlightState(int32_t state) { return state == 0 || state == 4 || state == 5; }

class BallState {
public:
    BallState();
    BallState(const BallState&) = default;
    BallState& operator=(const BallState&) = default;
    virtual ~BallState() = default;

    virtual void SetPosition(const BallVec& p) { m_position = WithW(p, 1.0f); }
    BallVec GetPosition() const { return m_position; }
    BallVec GetVelocity() const { return m_velocity; }

    BallVec m_position{0.0f, 0.0f, 0.0f, 1.0f};
    BallQuat m_orientation;
    BallVec m_velocity{0.0f, 1.0f, 0.0f};
    BallVec m_spare;
    BallVec m_angularVelocity;
    BallVec m_angularMomentum;
    int32_t m_state = kBallAtRest;
    // Not owned; null while flying.
    const BallSurface* m_surface = &BallSurface::Ground();
    uint32_t m_spareWord = 0;
    float m_stepTime;
};

// Frame timing of the ball. The application settings own the frame rate once
// they exist; until then the ball keeps its own copy, 60 Hz by default.
struct BallTiming {
    float framesPerSecond = 60.0f;
    float secondsPerFrame = 1.0f / 60.0f;
};
