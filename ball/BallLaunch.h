#pragma once
// A request to launch the ball: where it starts, where it should arrive,
// when, with what spin, and the solved state it starts from. Solving fills
// the initial state; the ball physics only copies and follows it.
#include <cstdint>

#include "ball/BallState.h"

enum BallLaunchType : int32_t {
    kLaunchNone = 0,
    kLaunchAirPass = 1,
    kLaunchShot = 2,
    kLaunchGroundPass = 3,
    kLaunchNothing = 4,
    kLaunchDirect = 5,
    kLaunchUnused = 6,
};

class BallLaunch {
public:
    BallLaunch() = default;
    BallLaunch(const BallLaunch& other) { *this = other; }
    virtual ~BallLaunch() = default;
    // Copies everything but the solver entry.
    BallLaunch& operator=(const BallLaunch& other);

    BallVec start;
    BallVec offset;
    float distance = 0.0f;
    BallVec spin;
    BallVec aim;
    float time = 0.0f;
    int32_t frames = 2;
    float speed = 0.0f;
    float endSpeedFraction = 0.0f;
    int32_t subKind = 0;
    int32_t targetAboveStart = 0;
    int32_t onGround = 0;
    int32_t timed = 0;
    int32_t horizontalCorrectionOnly = 0;
    int32_t callerFlag = 0;
    int32_t noCorrection = 0;
    int32_t fixedDuration = 0;
    int32_t heightBand = 0;
    float heightBandMin = 0.0f;
    float heightBandMax = 0.0f;
    int32_t heightBandDirection = 0;
    BallVec reserved;
    int32_t type = kLaunchNone;
    BallState initialState;
    int32_t valid = 0;
    const void* solverEntry = nullptr;
};
