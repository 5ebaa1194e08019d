#include "ball/BallLaunch.h"

BallLaunch& BallLaunch::operator=(const BallLaunch& o) {
    if (this == &o) return *this;
    start = o.start;
    offset = o.offset;
    distance = o.distance;
    spin = o.spin;
    aim = o.aim;
    time = o.time;
    frames = o.frames;
    speed = o.speed;
    endSpeedFraction = o.endSpeedFraction;
    subKind = o.subKind;
    targetAboveStart = o.targetAboveStart;
    onGround = o.onGround;
    timed = o.timed;
    horizontalCorrectionOnly = o.horizontalCorrectionOnly;
    callerFlag = o.callerFlag;
    noCorrection = o.noCorrection;
    fixedDuration = o.fixedDuration;
    heightBand = o.heightBand;
    heightBandMin = o.heightBandMin;
    heightBandMax = o.heightBandMax;
    heightBandDirection = o.heightBandDirection;
    reserved = o.reserved;
    type = o.type;
    initialState = o.initialState;
    valid = o.valid;
    return *this;
}
