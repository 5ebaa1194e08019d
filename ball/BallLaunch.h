#pragma once
// A request to launch the ball: where it starts, where it should arrive,
// when, with what spin, and the solved state it starts from. Solving fills
// the initial state; the ball physics only copies and follows it.
#include <cstdint>

#include "ball/BallState.h"

class BallPhysics;
struct BallLaunchCategory;
struct LaunchSolverEntry;

// The band a shot should leave the path in where its target was.
struct LaunchHeightBand {
    int32_t flag = 0;
    float minimum = 0.0f;
    float maximum = 0.0f;
    int32_t direction = 0;
};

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

    // Stores start, offset and horizontal distance.
    virtual void SetEndpoints(const BallVec& start, const BallVec& target);
    // A zero launch with no solver and no initial spin, ready to be solved.
    void InitSolved();

    // Requests of the match AI; each builds the whole launch with its solved
    // initial state. The launch networks must be loaded (LaunchSolverSets).
    void SetupAirPass(const BallPhysics& ball, const BallVec& target, float time, const BallVec& aim);
    void SetupAirPassByHeight(const BallPhysics& ball, const BallVec& target, float time, const BallVec& aim);
    void SetupAirPassTimed(const BallPhysics& ball, const BallVec& target, float time, const BallVec& aim);
    void SetupGroundPass(const BallPhysics& ball, const BallVec& target, float time, const BallVec& aim,
                         int32_t callerFlag);
    void SetupFixedGroundPass(const BallPhysics& ball, const BallVec& target, float time, float endSpeedFraction);
    void SetupShot(const BallPhysics& ball, const BallVec& target, const BallVec& aim, bool directShot,
                   const LaunchHeightBand& band, float speed);
    void SetupShotAtElevation(const BallPhysics& ball, const BallVec& target, const BallVec& aim,
                              const LaunchHeightBand& band, float elevation, float speed);
    void SetupRolling(const BallPhysics& ball, const BallVec& velocity, const BallVec& extraSpin);
    void SetupFromVelocity(const BallPhysics& ball, const BallVec& velocity, const BallVec& spinRequest,
                           bool goalNet = false);

    // The solving steps around the networks, shared with the tool that
    // trains them: Prepare clamps and maps the request for a category, the
    // network inputs are read off the launch, and Finish builds the initial
    // state from the networks' raw outputs.
    void PrepareAirPass(const BallPhysics& ball, const BallVec& target, float time, const BallVec& aim,
                        const LaunchSolverEntry* entry);
    int AirPassInputs(float* inputs) const;
    void FinishAirPass(const BallPhysics& ball, float speed, float elevation);
    void PrepareGroundPass(const BallPhysics& ball, const BallVec& target, float time, const BallVec& aim,
                           int32_t callerFlag, const LaunchSolverEntry* entry);
    void FinishGroundPass(const BallPhysics& ball, float speed);
    void PrepareShot(const BallPhysics& ball, const BallVec& target, const BallVec& aim, bool directShot,
                     const LaunchHeightBand& band, float speed, const LaunchSolverEntry* entry);
    void FinishShot(const BallPhysics& ball, float elevation);
    void BeginShot(const BallPhysics& ball, const BallVec& target, const LaunchHeightBand& band, float speed);
    void SolveShot(const BallPhysics& ball);

    // The greatest horizontal distance a shot of this speed reaches at this
    // height above its start.
    static float MaxShotDistance(float speed, float height);
    // The ground-pass category for a distance: the first of 0 to 5 that holds it, else 5.
    static int GroundPassCategory(float distance);
    // Category of an air pass by the target's height above the start.
    static int AirPassCategoryForHeight(float height);
    // The elevation of the straight line to the offset, by the launch's own
    // arc tangent.
    static float StraightLineElevation(const BallVec& offset);
    static float AnalyticGroundPassSpeed(float distance, float time);

    void ClampToCategory(const BallLaunchCategory& category, float framesPerSecond);
    void MapAimToSpin(const BallLaunchCategory& category);
    float Heading() const;
    // Speed along the x axis raised by elevation, turned by extraYaw - heading about the vertical.
    static BallVec Direction(float speed, float elevation, float extraYaw, float heading);
    // The launch spin turned into the world; momentum from it.
    void ApplySpin(float heading, float extraYaw);
    // Takes the ball's position and orientation and classifies the state.
    void ClassifyInitialState(const BallPhysics& ball);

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
    const LaunchSolverEntry* solverEntry = nullptr;
};
